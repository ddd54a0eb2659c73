// Painting lines: tab fills, paragraph backgrounds, justified runs, the
// reformat request, the soft hyphen and the formatting marks. The
// fixed-metric layout puts the first line at x = 300, y = 300 with its
// baseline at 316; characters are 10 pixels wide; the Arial font the canvas
// writes with is 92 pixels high at 600 dpi.
#include "paint_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/engine_basis.h"
#include "engine/document/virt_page.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/colors_text.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;

namespace {

constexpr int Base = 316;

// An engine of the same document that notes the broadcasts it gets.
class Listener : public TWPRTFEngineBasis {
public:
    void BroadcastMsg(TWPRTFDataCollectionBase*, int32_t Code, void*) override {
        Codes.push_back(Code);
    }
    std::vector<int32_t> Codes;
};

} // namespace

TEST(LinePaint, TabFillsEndOnePixelBeforeTheTabEnd) {
    struct Case {
        TTabFill fill;
        QString ch;
    } const cases[] = {{tkDots, QStringLiteral(".")},    {tkMDots, QStringLiteral(".")},
                       {tkHyphen, QStringLiteral("-")},  {tkUnderline, QStringLiteral("_")},
                       {tkTHyphen, QStringLiteral("-")}, {tkEqualSig, QStringLiteral("=")}};
    for (const Case& k : cases) {
        PaintFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("a\tb"), f.Attr(QStringLiteral("Arial")));
        // The stop the tab reaches: 110 pixels from the line start.
        p->TabstopAdd(264, tkLeft, k.fill);
        f.Layout();
        p->CharPos[2].xoff = 100; // the tab is 100 pixels wide
        auto c = f.Paint();
        int dots = 0, lastX = -1;
        kesto::platform::Font font;
        for (const auto* r : PaintFixture::Records(*c, CanvasOp::Text))
            if (r->placed.run.text == k.ch) {
                ++dots;
                lastX = r->placed.run.origin.x();
                font = r->placed.font;
            }
        kesto::platform::RecordingCanvas probe;
        probe.setFont(font);
        const int cw = probe.textWidth(k.ch);
        ASSERT_GT(cw, 0) << k.ch.toStdString();
        EXPECT_EQ(dots, 100 / cw) << int(k.fill);
        EXPECT_EQ(lastX + cw, 310 + 100 - 1) << int(k.fill);
        // The text after the tab starts at the tab end.
        EXPECT_TRUE(PaintFixture::Texts(*c).endsWith(QStringLiteral("b"))) << int(k.fill);
    }
}

TEST(LinePaint, DarkParagraphBackgroundPaintsDefaultTextWhite) {
    struct Case {
        TColor background;
        TColor text;
    } const cases[] = {{0x0A0A0A, 0xFFFFFF}, {0x101010, 0}, {0x00FFFF, 0}};
    for (const Case& k : cases) {
        PaintFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("Text"), f.Attr(QStringLiteral("Arial")));
        p->ASet(WPAT_BGColor, f.props()->AddColor(k.background));
        f.Layout();
        auto c = f.Paint();
        bool filled = false;
        for (const auto* r : PaintFixture::Records(*c, CanvasOp::FillRect))
            if (r->color == ColorToQColor(k.background) && r->rect.top() == 300) filled = true;
        EXPECT_TRUE(filled) << std::hex << k.background;
        const auto texts = PaintFixture::Records(*c, CanvasOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->placed.font.color, ColorToQColor(k.text)) << std::hex << k.background;
    }
}

TEST(LinePaint, JustifiedBlanksWithExtraSpaceEndTheRun) {
    PaintFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("aa bb cc dd"), f.Attr(QStringLiteral("Arial")));
    p->ASet(WPAT_Alignment, 3);
    f.Layout();
    p->CharPos[3].xoff = 25; // the first blank is widened by 15 pixels
    p->CharPos[9].xoff = 17; // and the third by 7
    auto c = f.Paint();
    EXPECT_EQ(PaintFixture::Texts(*c), QStringLiteral("aa |bb cc |dd"));
    const auto texts = PaintFixture::Records(*c, CanvasOp::Text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1]->placed.run.origin.x(), 300 + 20 + 25);
    EXPECT_EQ(texts[2]->placed.run.origin.x(), 300 + 20 + 25 + 50 + 17);
    // Left aligned the same widths stay one run.
    p->ASet(WPAT_Alignment, 0);
    c = f.Paint();
    EXPECT_EQ(PaintFixture::Texts(*c), QStringLiteral("aa bb cc dd"));
}

TEST(LinePaint, ParagraphAwaitingReformatAsksForItAndPaintsNoText) {
    PaintFixture f;
    Listener listener;
    listener.SetRTFDataOrProps(&f.doc, nullptr);
    TParagraph* p = f.AddPar(QStringLiteral("Alt"));
    f.AddPar(QStringLiteral("Neu"));
    f.Layout();
    p->prop.insert(paprMustReformat);
    auto c = f.Paint();
    EXPECT_EQ(PaintFixture::Texts(*c), QStringLiteral("Neu"));
    EXPECT_NE(std::find(listener.Codes.begin(), listener.Codes.end(), WPMSG_ParNeedsReformat),
              listener.Codes.end());
    listener.SetRTFDataOrProps(nullptr, nullptr);
}

TEST(LinePaint, SoftHyphenAtTheLineEnd) {
    for (bool pdf : {false, true}) {
        PaintFixture f;
        f.AddPar(QStringLiteral("wort ").repeated(15), f.Attr(QStringLiteral("Arial")));
        f.Layout();
        TWPVirtPage* page = f.body->GetAPage(0);
        ASSERT_GE(page->LineCount(), 2);
        page->LineAt(0)->lineflags |= 0x80000;
        const auto out =
            pdf ? kesto::platform::CanvasOutput::Pdf : kesto::platform::CanvasOutput::Raster;
        auto c = f.Paint(pdf ? TWPPaintModes{wppOutputToPDF} : TWPPaintModes{}, -1, -1, 0, out);
        const int end = 300 + 600; // 60 characters on the first line
        if (pdf) {
            bool dash = false;
            for (const auto* r : PaintFixture::Records(*c, CanvasOp::Text))
                if (r->placed.run.text == QStringLiteral("-") &&
                    r->placed.run.origin == QPoint(end, Base))
                    dash = true;
            EXPECT_TRUE(dash);
            continue;
        }
        const auto lines = PaintFixture::Records(*c, CanvasOp::Line);
        ASSERT_EQ(lines.size(), 1u);
        // A font-size long line a third of the font height above the base.
        EXPECT_EQ(lines[0]->from, QPoint(end + 6, Base - 92 / 3));
        EXPECT_EQ(lines[0]->to, QPoint(end + 1100 * 600 / 14400 + 1, Base - 92 / 3));
        EXPECT_EQ(lines[0]->pen.width, 92 / 10);
    }
}

TEST(LinePaint, FormattingMarks) {
    struct Case {
        const char* name;
        TWPViewOptions view;
        bool softBreak;
        bool newPageNext;
        QString mark;
        QString font; // expected font family file part
        bool twoThirds;
    } const cases[] = {
        {"paragraph", {wpShowCR}, false, false, QStringLiteral("\u00B6"), QString(), true},
        {"paragraph full",
         {wpShowCRButNotInCells},
         false,
         false,
         QStringLiteral("\u00B6"),
         QString(),
         false},
        {"new page",
         {wpShowFF, wpShowCR},
         false,
         true,
         QStringLiteral("\u00B6\u00AC"),
         QString(),
         true},
        {"soft break",
         {wpShowNL},
         true,
         false,
         QStringLiteral("\u00C3"),
         QStringLiteral("Wingdings"),
         true},
        {"none", {}, false, false, QString(), QString(), false},
    };
    for (const Case& k : cases) {
        PaintFixture f;
        f.engine.SetViewOptions(k.view);
        TParagraph* p = f.AddPar(k.softBreak ? QStringLiteral("ab\ncd") : QStringLiteral("ab"),
                                 f.Attr(QStringLiteral("Arial")));
        TParagraph* next = f.AddPar(QStringLiteral("x"), f.Attr(QStringLiteral("Arial")));
        if (k.newPageNext) next->prop.insert(paprNewPage);
        f.Layout();
        auto c = f.Paint({wppShowSymbolsOptional});
        const kesto::platform::CanvasRecord* mark = nullptr;
        for (const auto& r : c->records())
            if (r.op == CanvasOp::Text && !k.mark.isEmpty() && r.string == k.mark && !mark)
                mark = &r;
        if (k.mark.isEmpty()) {
            EXPECT_EQ(PaintFixture::Texts(*c).count(QChar(0xB6)), 0) << k.name;
            continue;
        }
        ASSERT_NE(mark, nullptr) << k.name << ": " << PaintFixture::Texts(*c).toStdString();
        // At the end of the first line's text, on the baseline.
        int end = 300;
        for (int32_t i = p->LineOffset(0); i <= p->LineEndOffset(0); ++i)
            if (p->CharItem[size_t(i)] != 10) end += p->CharPos[size_t(i)].Width;
        EXPECT_EQ(mark->placed.run.origin, QPoint(end, Base)) << k.name;
        EXPECT_EQ(mark->placed.font.height, k.twoThirds ? 92 * 2 / 3 : 92) << k.name;
        if (!k.font.isEmpty()) EXPECT_EQ(mark->font.name, k.font) << k.name;
    }
}

TEST(LinePaint, LinesWithoutHeightOrParagraph) {
    PaintFixture f;
    f.AddPar(QStringLiteral("eins"));
    f.AddPar(QStringLiteral("zwei"));
    f.Layout();
    TWPVirtPage* page = f.body->GetAPage(0);
    // A line flagged as possibly empty with height 0 is not painted.
    page->LineAt(0)->lineflags |= 0x20;
    page->LineAt(0)->h = 0;
    // A line record without a paragraph neither.
    page->LineAt(1)->Par = nullptr;
    auto c = f.Paint();
    EXPECT_TRUE(PaintFixture::Records(*c, CanvasOp::Text).empty());
    EXPECT_EQ(f.link._PaintBottomPos, 0);
}

TEST(LinePaint, SectionMarkerOnTheFirstLineOfANewSection) {
    struct Case {
        const char* what;
        TWPPaintModes modes;
        int32_t highlighted;
        int lines;   // lines of the marker drawn
        QColor color;
    };
    const Case cases[] = {
        {"shown", {wppShowSelection}, 0, 5, QColor(Qt::black)},
        {"highlighted section", {wppShowSelection}, 2, 5, QColor(0xFF, 0, 0)},
        {"not without the selection", {}, 0, 0, QColor()},
        {"not on the printer", {wppShowSelection, wppOutputToPrinter}, 0, 0, QColor()},
    };
    for (const Case& c : cases) {
        PaintFixture f;
        f.AddPar(QStringLiteral("eins"));
        TParagraph* p = f.AddPar(QStringLiteral("zwei"));
        f.Layout();
        p->prop.insert(paprNewSection);
        p->SectionID = 2;
        f.link._HighlightedSectionMarker = c.highlighted;
        const TWPVirtPageImageLineRef* l = f.Line(0, 1);
        ASSERT_NE(l, nullptr);
        auto canvas = f.Paint(c.modes);
        // n = 600 / 10: from (n, Y) down 1.5 n, the arrow head, and along
        // the top to 5 n, the last part dotted.
        int marker = 0;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Line)) {
            if (r->from.x() < 60 - 32 || r->to.x() > 300 || r->from.y() < l->Y ||
                r->from.y() > l->Y + 90)
                continue;
            ++marker;
            EXPECT_EQ(r->pen.color, c.color) << c.what;
            if (r->from == QPoint(120, l->Y)) {
                EXPECT_EQ(r->to, QPoint(300, l->Y)) << c.what;
                EXPECT_EQ(r->pen.style, kesto::platform::PenStyle::Dot) << c.what;
            }
        }
        EXPECT_EQ(marker, c.lines) << c.what;
    }
}

TEST(LinePaint, EndOfDocumentLineUnderTheLastLineOnTheDesktop) {
    struct Case {
        const char* what;
        bool option;
        int32_t layoutMode;
        TWPPaintModes modes;
        bool line;
    };
    const Case cases[] = {
        {"option present, normal layout", true, 0, {wppInPaintDesktop}, true},
        {"option absent", false, 0, {wppInPaintDesktop}, false},
        {"layout mode 3", true, 3, {wppInPaintDesktop}, false},
        {"not on the desktop", true, 0, {}, false},
    };
    for (const Case& c : cases) {
        PaintFixture f;
        f.AddPar(QStringLiteral("eins"));
        f.AddPar(QStringLiteral("zwei"));
        f.Layout();
        f.link.LayoutMode = c.layoutMode;
        if (c.option) f.engine.SetViewOptions({wpNoEndOfDocumentLine});
        f.doc.Cursor()->SetRTFData(f.body); // the body is the block being edited
        const TWPVirtPageImageLineRef* last = f.Line(0, 1);
        ASSERT_NE(last, nullptr);
        auto canvas = f.Paint(c.modes);
        int found = 0;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Line))
            if (r->pen.width == 600 / 40) {
                ++found;
                EXPECT_EQ(r->from, QPoint(300, last->Y + last->h + 10)) << c.what;
                EXPECT_EQ(r->to, QPoint(900, last->Y + last->h + 10)) << c.what;
            }
        EXPECT_EQ(found, c.line ? 1 : 0) << c.what;
    }
}

TEST(LinePaint, DragMarkersOfTheCursorAndTheSelection) {
    PaintFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("abcdef"));
    f.AddPar(QStringLiteral("zweite Zeile"));
    f.Layout();
    TWPRTFDataCursor* cursor = f.doc.Cursor();
    ASSERT_NE(cursor, nullptr);
    cursor->active_paragraph = p;
    cursor->active_posinpar = 2;
    TWPVirtPage* page = f.body->GetAPage(0);
    const TWPVirtPageImageLineRef* l = f.Line(0, 0);
    f.engine.SetViewOptionsEx({wppInteractiveCursor});
    auto c = f.Paint({wppInPaintDesktop});
    ASSERT_EQ(page->DynamicObjectCount(), 1);
    const TWPDynamicObject* m = page->DynamicObject(0);
    EXPECT_EQ(m->ObjType, wpObjCPPos);
    EXPECT_EQ(m->Owner, static_cast<const void*>(&f.engine));
    // Centred on the cursor's character, from the line top to one marker
    // below the line.
    const int32_t x = l->x + l->txoff + p->CharPos[0].xoff + p->CharPos[1].xoff + p->CharPos[2].xoff;
    EXPECT_EQ((m->X + m->X1) / 2, x);
    EXPECT_EQ(m->Y, l->Y);
    EXPECT_EQ(m->Y1, l->Y + l->h + m->relY);
    EXPECT_EQ(m->relY, 125); // 20 screen pixels at 600 dpi
    // Drawn as a ball at the bottom with a stick up to the line.
    const auto balls = PaintFixture::Records(*c, CanvasOp::Ellipse);
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->rect.bottom(), m->Y1 - 1);
    EXPECT_EQ(balls[0]->brush.color, QColor(0x00, 0x99, 0xFF));
    // Off the desktop markers are placed but not drawn.
    auto paper = f.Paint();
    EXPECT_TRUE(PaintFixture::Records(*paper, CanvasOp::Ellipse).empty());
    EXPECT_EQ(page->DynamicObjectCount(), 1);
    // Painted without the interactive cursor the marker goes.
    f.engine.SetViewOptionsEx({});
    f.Paint({wppInPaintDesktop});
    EXPECT_EQ(page->DynamicObjectCount(), 0);
}
