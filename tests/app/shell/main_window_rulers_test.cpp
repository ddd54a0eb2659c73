// The main window's rulers on an A4 page at 100 %: bound to the editor,
// counting from the page's edges, following the cursor into a table, and
// written to PNGs for a look.
#include "main_window_fixture.h"

#include "engine/accessories/rulers.h"
#include "engine/document/data_cursor.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include <QDir>

namespace kesto::test {
namespace {

using namespace verbora;

// Both helpers serve the two tests below: GrabRuler only writes pictures for a look, while Item
// feeds the checks.
class MainWindowRulersTest : public MainWindowFixture {
protected:
    // A close-up of a ruler, three times enlarged.
    void GrabRuler(QWidget* ruler, const QString& name) {
        // QImage::save does not create missing folders, so the folder has to exist first. The
        // result of the save is not checked, so a failed write does not fail the test.
        QDir().mkpath(QStringLiteral("/tmp/mw_png"));
        const QImage img = ruler->grab().toImage();
        img.scaled(img.size() * 3).save(QStringLiteral("/tmp/mw_png/") + name + ".png");
    }
    // Searches the horizontal ruler only and gives the first item of the kind, or null if there is
    // none. Callers therefore assert on the result before reading FValue.
    const TWPRulerItem* Item(TWPRulerItemType typ) {
        for (const TWPRulerItem& it : Window->wpRh()->Items())
            if (it.FTyp == typ) return &it;
        return nullptr;
    }
};

TEST_F(MainWindowRulersTest, BothRulersShowTheA4PageWithIndentsAndTabStops) {
    OpenText({QStringLiteral("Tabulatoren:\tlinks\trechts\tmittig"), QStringLiteral("Zweiter Absatz")});
    ROZUrarEziz* e = Editor();
    e->SetZooming(100);
    TParagraph* par = Par(0);
    par->ASet(WPAT_IndentLeft, 567);
    // Negative, so the first line hangs to the left of the others: 567 - 284 = 283.
    par->ASet(WPAT_IndentFirst, -284);
    par->ASet(WPAT_IndentRight, 1134);
    // TabstopAdd is given no paragraph, so the cursor has to stand in the first one before the
    // three stops are added.
    e->SetCPPosition(0);
    e->TabstopAdd(3402, tkLeft, tkNoFill, 0);
    e->TabstopAdd(6804, tkRight, tkNoFill, 0);
    e->TabstopAdd(9072, tkCenter, tkNoFill, 0);
    e->ReformatAll(true, true);
    e->SetFocusValues(true);
    PumpEvents();
    TWPRuler* rh = Window->wpRh();
    TWPVertRuler* rv = Window->wpRV();
    ASSERT_TRUE(rh->isVisible());
    ASSERT_TRUE(rv->isVisible());
    EXPECT_EQ(rh->Document(), e->GetRTData());
    EXPECT_EQ(rh->PageWidth(), e->GetRTData()->Header()->PageWidth());
    // The ruler's zero is the page's left edge on screen.
    TWPRTFEnginePaint* memo = e->Memo();
    // The page's place in the layout less the scroll offset gives its place in the viewport.
    const QPoint page(memo->GetPaintPageLeft(0) - memo->LeftOffset(),
                      memo->GetPaintPageTop(0) - memo->TopOffset());
    // The rulers and the viewport are separate widgets, so the point goes through global
    // coordinates before it is compared with each ruler's own offset.
    const QPoint global = e->viewport()->mapToGlobal(page);
    EXPECT_EQ(rh->Offset(), rh->mapFromGlobal(global).x());
    EXPECT_EQ(rv->Offset(), rv->mapFromGlobal(global).y());
    int tabs = 0;
    for (const TWPRulerItem& it : rh->Items())
        tabs += it.IsTab();
    EXPECT_EQ(tabs, 3);
    ASSERT_NE(Item(wprulLeftIndent), nullptr);
    EXPECT_EQ(Item(wprulLeftIndent)->FValue, 567);
    Grab(QStringLiteral("rulers_a4"));
    GrabRuler(rh, QStringLiteral("rulers_horizontal_closeup"));
    GrabRuler(rv, QStringLiteral("rulers_vertical_closeup"));
}

TEST_F(MainWindowRulersTest, InsideATableCellTheColumnMarkersShow) {
    OpenText({QStringLiteral("Vor der Tabelle")});
    ROZUrarEziz* e = Editor();
    e->SetZooming(100);
    TParagraph* table = Par(0)->AppendNewTable();
    TParagraph* row = table->AppendNewRow();
    TParagraph* mid = nullptr;
    for (int i = 0; i < 3; ++i) {
        TParagraph* cell = row->AppendNewCell();
        cell->ASet(WPAT_COLWIDTH, 3000);
        cell->SetText(QStringLiteral("Zelle %1").arg(i + 1));
        // The middle cell has a neighbour on each side, so its left edge is not the start of the
        // row.
        if (i == 1) mid = cell;
    }
    mid->ASet(WPAT_IndentLeft, 200);
    e->ReformatAll(true, true);
    e->GetRTData()->Cursor()->MoveTo(mid, 0);
    e->SetFocusValues(true);
    PumpEvents();
    TWPRuler* rh = Window->wpRh();
    ASSERT_TRUE(rh->InTable());
    int columns = 0;
    for (const TWPRulerItem& it : rh->Items())
        columns += it.FTyp == wprulTableColumn;
    // Three cells have two borders between them.
    EXPECT_EQ(columns, 2);
    ASSERT_NE(Item(wprulLeftIndent), nullptr);
    // Inside a cell the marker counts from the cell's left edge, so the indent of 200 is added to
    // CellLeft; in the test above the value is the bare indent, 567.
    EXPECT_EQ(Item(wprulLeftIndent)->FValue, rh->CellLeft() + 200);
    Grab(QStringLiteral("rulers_table"));
    GrabRuler(rh, QStringLiteral("rulers_table_closeup"));
}

} // namespace
} // namespace kesto::test
