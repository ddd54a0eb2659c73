// The mouse in an editor window shown off screen: real mouse events through
// the window (press, move, release, double click), the tick from a manual
// clock, a document measured with the fixed-metric device.
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/object_manager.h"
#include "engine/document/text_block.h"
#include "engine/editor/draw_frame_var.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/clock.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace verbora {
namespace {

using kesto::platform::ManualClock;
using testing::EditingEngineUnit;
using testing::LayoutUnit;
using testing::Pump;
using testing::ShownEditor;

// Characters 60 x 120 pixels at 600 dpi: 9.6 x 19.2 window pixels at 100 %.
kesto::platform::FixedMetrics BigMetrics() {
    kesto::platform::FixedMetrics m;
    m.width = 60;
    m.ascent = 96;
    m.descent = 24;
    return m;
}

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_unique<ManualClock>(1'000'000);
        device.setFixedMetrics(BigMetrics());
        edit = ShownEditor::Make();
        edit->resize(800, 600);
        Pump();
    }
    void TearDown() override {
        QGuiApplication::restoreOverrideCursor();
        edit.reset();
        clock.reset();
    }
    // Pages 8 inches square with half-inch margins: 70 characters a line.
    void Fill(const QStringList& pars) {
        testing::FillAndFormat(*edit, pars, 11520, 11520, &device);
        edit->Memo()->SetLayoutMode(wplayLayout);
        edit->Memo()->InitializePaintPages();
        edit->Resize();
        Pump();
    }
    TParagraph* Par(int i) {
        TParagraph* p = edit->Memo()->Body()->FirstPar();
        for (int k = 0; k < i && p; ++k)
            p = p->NextPar();
        return p;
    }
    TWPRTFDataCursor* Cur() { return edit->Memo()->Cursor(); }
    // The viewport point just inside the character at pos.
    QPoint PointOf(TParagraph* par, int32_t pos) {
        int32_t k = -1, x = 0, y = 0;
        EXPECT_TRUE(edit->Memo()->GetXYPositionAtRTF(nullptr, par, pos, k, x, y,
                                                     {wpUseBaseline, wpCalcScrolling}));
        return QPoint(x + 1, y - 3);
    }
    // Viewport points to points of the window the events go to.
    QWindow* Win() { return edit->window()->windowHandle(); }
    QPoint ToWin(QPoint p) { return edit->viewport()->mapTo(edit->window(), p); }
    void Press(QPoint p, Qt::KeyboardModifiers m = {}) {
        QTest::mousePress(Win(), Qt::LeftButton, m, ToWin(p));
    }
    void Release(QPoint p, Qt::KeyboardModifiers m = {}) {
        QTest::mouseRelease(Win(), Qt::LeftButton, m, ToWin(p));
    }
    void Click(QPoint p, Qt::KeyboardModifiers m = {}) {
        QTest::mouseClick(Win(), Qt::LeftButton, m, ToWin(p));
    }
    void DClick(QPoint p) { QTest::mouseDClick(Win(), Qt::LeftButton, {}, ToWin(p)); }
    void Move(QPoint p) { QTest::mouseMove(Win(), ToWin(p)); }
    QString Selected() { return Cur()->IsSelected(true) ? Cur()->GetSelTextW() : QString(); }

    EditingEngineUnit unit;
    LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<TWPCustomRtfEdit> edit;
};

// ---------------------------------------------------------------------------
// The main road: click, drag, double click
// ---------------------------------------------------------------------------

TEST_F(MouseTest, AClickPutsTheCursorAtThePoint) {
    Fill({QStringLiteral("Erste Zeile mit Text"), QStringLiteral("Zweite Zeile")});
    struct Row {
        int par;
        int32_t pos;
    };
    const Row rows[] = {{0, 0}, {0, 7}, {0, 19}, {1, 3}, {1, 11}, {0, 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.par << ":" << r.pos);
        clock->Advance(1000);
        Click(PointOf(Par(r.par), r.pos));
        EXPECT_EQ(Cur()->active_paragraph, Par(r.par));
        EXPECT_EQ(Cur()->active_posinpar, r.pos);
        EXPECT_FALSE(Cur()->IsSelected(true));
    }
}

TEST_F(MouseTest, DraggingSelectsFromThePressToTheRelease) {
    Fill({QStringLiteral("abcdefghij klmnopqrst"), QStringLiteral("zweite Zeile")});
    struct Row {
        int fromPar;
        int32_t from;
        int toPar;
        int32_t to;
        const char* text;
    };
    const Row rows[] = {
        {0, 2, 0, 8, "cdefgh"},
        {0, 8, 0, 2, "cdefgh"},         // backwards
        {0, 11, 1, 6, "klmnopqrst\rzweite"}, // over a paragraph end
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        clock->Advance(1000);
        const QPoint a = PointOf(Par(r.fromPar), r.from), b = PointOf(Par(r.toPar), r.to);
        Press(a);
        Move(a + QPoint(5, 0));
        Move(b);
        Release(b);
        EXPECT_EQ(Selected(), QString::fromUtf8(r.text));
        EXPECT_TRUE(edit->LastMouseWasDrag());
        // The cursor stands where the mouse was let go.
        EXPECT_EQ(Cur()->active_paragraph, Par(r.toPar));
        EXPECT_EQ(Cur()->active_posinpar, r.to);
        // A plain click elsewhere later takes the selection away.
        clock->Advance(1000);
        Click(PointOf(Par(1), 0));
        EXPECT_EQ(Selected(), QString());
    }
}

TEST_F(MouseTest, DoubleClickSelectsTheWordWithItsBlankSelectWordAtXYWithout) {
    Fill({QStringLiteral("eins zwei drei"), QStringLiteral("vier")});
    struct Row {
        int par;
        int32_t pos;
        const char* withBlank;
        const char* without;
    };
    const Row rows[] = {
        {0, 1, "eins ", "eins"},
        {0, 6, "zwei ", "zwei"},
        {0, 12, "drei", "drei"}, // no blank after the last word
        {1, 2, "vier", "vier"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.without);
        clock->Advance(2000);
        DClick(PointOf(Par(r.par), r.pos));
        EXPECT_EQ(Selected(), QString::fromUtf8(r.withBlank));
        clock->Advance(2000);
        Click(PointOf(Par(1), 0));
        ASSERT_EQ(Selected(), QString());
        const QPoint p = PointOf(Par(r.par), r.pos);
        EXPECT_TRUE(edit->SelectWordAtXY(p.x(), p.y(), false));
        EXPECT_EQ(Selected(), QString::fromUtf8(r.without));
        Cur()->HideSelection();
        EXPECT_TRUE(edit->SelectWordAtXY(p.x(), p.y(), true));
        EXPECT_EQ(Selected(), QString::fromUtf8(r.withBlank));
        // On a selection in the paragraph it widens to the line.
        EXPECT_TRUE(edit->SelectWordAtXY(p.x(), p.y(), true));
        EXPECT_EQ(Selected(), Par(r.par)->Text());
        Cur()->HideSelection();
    }
    // Off every page there is no word.
    EXPECT_FALSE(edit->SelectWordAtXY(-50, -5000, false));
}

TEST_F(MouseTest, AClickSoonAfterADoubleClickKeepsItsSelection) {
    Fill({QStringLiteral("eins zwei drei")});
    struct Row {
        int64_t after;
        bool kept;
    };
    const Row rows[] = {{300, true}, {699, true}, {701, false}, {2000, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.after);
        clock->Advance(5000);
        DClick(PointOf(Par(0), 6));
        ASSERT_EQ(Selected(), QStringLiteral("zwei "));
        clock->Advance(r.after);
        Click(PointOf(Par(0), 7));
        EXPECT_EQ(Selected(), r.kept ? QStringLiteral("zwei ") : QString());
    }
}

TEST_F(MouseTest, ShiftClickExtendsTheSelection) {
    Fill({QStringLiteral("abcdefghij klmnopqrst")});
    Click(PointOf(Par(0), 3));
    clock->Advance(1000);
    Click(PointOf(Par(0), 9), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), QStringLiteral("defghi"));
    clock->Advance(1000);
    Click(PointOf(Par(0), 14), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), QStringLiteral("defghij klm"));
}

TEST_F(MouseTest, APressInTheLeftMarginKeepsAFreshSelection) {
    Fill({QStringLiteral("abcdefghij klmnopqrst"), QStringLiteral("zweite Zeile")});
    // Left of the first line, on the page.
    const QPoint margin = PointOf(Par(0), 0) - QPoint(20, 0);
    struct Row {
        int64_t after;
        bool kept;
    };
    const Row rows[] = {{100, true}, {500, true}, {501, false}, {3000, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.after);
        clock->Advance(5000);
        const QPoint a = PointOf(Par(0), 2), b = PointOf(Par(0), 8);
        Press(a);
        Move(b);
        Release(b);
        ASSERT_EQ(Selected(), QStringLiteral("cdefgh"));
        clock->Advance(r.after);
        Press(margin);
        EXPECT_EQ(Selected(), r.kept ? QStringLiteral("cdefgh") : QString());
        Release(margin);
        Cur()->HideSelection();
    }
}

TEST_F(MouseTest, SelectingAboveTheWindowScrollsByAThirdOfTheDistance) {
    QStringList pars;
    for (int i = 0; i < 200; ++i)
        pars << QStringLiteral("Zeile %1").arg(i);
    Fill(pars);
    struct Row {
        int y;
        int32_t step;
    };
    const Row rows[] = {{-2, 1}, {-10, 4}, {-31, 11}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.y);
        edit->Memo()->SetTopOffset(400);
        edit->SetYOffset(edit->Memo()->TopOffset());
        std::vector<int32_t> offsets;
        edit->Memo()->OnChangeScrollPosition = [&](void*, TWPRTFEngineEdit* e, bool horz, bool&) {
            if (!horz) offsets.push_back(e->TopOffset());
        };
        const QPoint a(200, 100);
        Press(a);
        Move(a + QPoint(0, 10));
        const int32_t before = edit->Memo()->TopOffset();
        Move(QPoint(200, r.y));
        Pump(3);
        Release(QPoint(200, r.y));
        Pump(3);
        edit->Memo()->OnChangeScrollPosition = nullptr;
        ASSERT_FALSE(offsets.empty());
        int32_t last = before;
        for (int32_t o : offsets) {
            EXPECT_EQ(last - o, r.step) << before << " " << ::testing::PrintToString(offsets);
            last = o;
        }
        EXPECT_EQ(edit->AutoScrollSpeed(), r.step);
    }
}

} // namespace
} // namespace verbora
