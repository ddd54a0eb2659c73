// Painting lines: tab fills, paragraph backgrounds, justified runs, the
// reformat request, the soft hyphen and the formatting marks. The
// fixed-metric layout puts the first line at x = 300, y = 300 with its
// baseline at 316; characters are 10 pixels wide; the Arial font the canvas
// writes with is 92 pixels high at 600 dpi.
#include "paint_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/engine_basis.h"
#include "engine/document/virt_page.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph_modes.h"
#include "engine/model/paragraph_obj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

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
            if (r->placed().run.text == k.ch) {
                ++dots;
                lastX = r->placed().run.origin.x();
                font = r->placed().font;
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

// An indent moves the line, not the stops: the fill of each tab is the one
// of the stop it reaches, counted from the left of the line's rectangle
// (the margin at 300), not from the indented line (at 500).
TEST(LinePaint, TabFillsOfAnIndentedParagraphComeFromTheStopsTheTabsReach) {
    struct Case {
        TTabFill first, second;           // the stops at 600 and 680
        int firstDotsFrom, lastDotBefore; // where the dots may stand; -1: none
    } const cases[] = {
        {tkDots, tkNoFill, 510, 600}, {tkNoFill, tkDots, 610, 680}, {tkNoFill, tkNoFill, -1, -1}};
    for (const Case& k : cases) {
        PaintFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("a\tb\tc"), f.Attr(QStringLiteral("Arial")));
        p->ASet(WPAT_IndentLeft, 480); // 200 pixels
        p->TabstopAdd(720, tkLeft, k.first);
        p->TabstopAdd(912, tkLeft, k.second);
        f.Layout();
        auto c = f.Paint();
        // The tabs end at their stops.
        ASSERT_EQ(p->CharPos[1].Width, 90);
        ASSERT_EQ(p->CharPos[3].Width, 70);
        int dots = 0, minX = INT_MAX, maxX = -1;
        for (const auto* r : PaintFixture::Records(*c, CanvasOp::Text))
            if (r->placed().run.text == QStringLiteral(".")) {
                ++dots;
                minX = std::min(minX, r->placed().run.origin.x());
                maxX = std::max(maxX, r->placed().run.origin.x());
            }
        if (k.firstDotsFrom < 0) {
            EXPECT_EQ(dots, 0) << int(k.second);
            continue;
        }
        EXPECT_GE(dots, 2) << int(k.first);
        EXPECT_GE(minX, k.firstDotsFrom) << int(k.first);
        EXPECT_LT(maxX, k.lastDotBefore) << int(k.first);
        EXPECT_GE(maxX, k.lastDotBefore - 30) << int(k.first);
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
        EXPECT_EQ(texts[0]->placed().font.color, ColorToQColor(k.text)) << std::hex << k.background;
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
    EXPECT_EQ(texts[1]->placed().run.origin.x(), 300 + 20 + 25);
    EXPECT_EQ(texts[2]->placed().run.origin.x(), 300 + 20 + 25 + 50 + 17);
    // Left aligned the same widths stay one run.
    p->ASet(WPAT_Alignment, 0);
    c = f.Paint();
    EXPECT_EQ(PaintFixture::Texts(*c), QStringLiteral("aa bb cc dd"));
}

// A run ends where the attribute word changes, whether the words are held
// as one value for all, in a heap block, or in a block over the first
// characters only with default words past it.
TEST(LinePaint, RunsEndWhereTheAttributeWordChanges) {
    constexpr uint32_t D = 0; // the default word
    struct Case {
        const char* name;
        size_t block;                // heap block over this many words; 0: one value for all
        std::vector<uint32_t> words; // 'B' bold, 'N' Arial, D default
        QString want;
    } const cases[] = {
        {"one word for all", 0, {'N'}, QStringLiteral("abcdef")},
        {"block over all", 6, {'B', 'B', 'B', 'N', 'N', 'N'}, QStringLiteral("abc|def")},
        {"change inside the block", 6, {'N', 'N', 'B', 'B', 'N', 'N'}, QStringLiteral("ab|cd|ef")},
        {"block over three, default words past it", 3, {'B', 'B', 'B'}, QStringLiteral("abc|def")},
        {"block over three, the default word across its end",
         3,
         {D, D, D},
         QStringLiteral("abcdef")},
        {"block over four, the change at its end", 4, {D, D, D, 'B'}, QStringLiteral("abc|d|ef")},
    };
    for (const Case& k : cases) {
        PaintFixture f;
        TWPCharAttr bold = f.Attr(QStringLiteral("Arial"), 1100, 1u << afsBold);
        uint32_t boldWord = 0, arialWord = 0;
        f.props()->Attributes()->SetCharAttr(boldWord, bold);
        f.props()->Attributes()->SetCharAttr(arialWord, f.Attr(QStringLiteral("Arial")));
        const auto word = [&](uint32_t w) {
            return w == 'B' ? boldWord : w == 'N' ? arialWord : w;
        };
        TParagraph* p = f.AddPar(QStringLiteral("abcdef"), f.Attr(QStringLiteral("Arial")));
        f.Layout();
        TWPUniformArray<uint32_t>& attrs = p->CharAttr;
        attrs.clear();
        if (k.block == 0) {
            attrs.assign(6, word(k.words[0]));
        } else {
            attrs.resize(6);
            uint32_t* w = attrs.DataUpTo(k.block);
            for (size_t i = 0; i < k.words.size(); ++i)
                w[i] = word(k.words[i]);
        }
        ASSERT_EQ(std::as_const(attrs).HeapLength(), k.block) << k.name;
        // The word of characters past the array, not of those past the block.
        p->SetLoadedCharAttr(boldWord);
        auto c = f.Paint();
        EXPECT_EQ(PaintFixture::Texts(*c), k.want) << k.name;
    }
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
                if (r->placed().run.text == QStringLiteral("-") &&
                    r->placed().run.origin == QPoint(end, Base))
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

// Where the first line ends at a hyphenation point: the formatter's flag on
// the line, or the mark the readers put on the letter after a soft hyphen,
// here the next line's first letter. A mark on the line's own last
// character stands before that character, not at the line's end.
TEST(LinePaint, SoftHyphenWhereTheNextLineBeginsAtAMark) {
    struct Case {
        const char* name;
        bool flag;  // the line's flag
        int marked; // the character with the mark, -1 none
        bool dash;
    } const cases[] = {
        {"line flag", true, -1, true},
        {"mark on the next line's first letter", false, 60, true},
        {"mark on the line's last character", false, 59, false},
        {"none", false, -1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PaintFixture f;
        TParagraph* p =
            f.AddPar(QStringLiteral("wort ").repeated(15), f.Attr(QStringLiteral("Arial")));
        f.Layout();
        TWPVirtPage* page = f.body->GetAPage(0);
        ASSERT_GE(page->LineCount(), 2);
        if (k.flag) page->LineAt(0)->lineflags |= 0x80000;
        if (k.marked >= 0) {
            p->NeedAttr();
            p->CharAttr[size_t(k.marked)] |= WPCharFlagHyphenPoint;
        }
        auto c = f.Paint();
        EXPECT_EQ(PaintFixture::Records(*c, CanvasOp::Line).size(), k.dash ? 1u : 0u);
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
            if (r.op == CanvasOp::Text && !k.mark.isEmpty() && r.string() == k.mark && !mark)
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
        EXPECT_EQ(mark->placed().run.origin, QPoint(end, Base)) << k.name;
        EXPECT_EQ(mark->placed().font.height, k.twoThirds ? 92 * 2 / 3 : 92) << k.name;
        if (!k.font.isEmpty()) {
            EXPECT_EQ(mark->font().name, k.font) << k.name;
        }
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
        int lines; // lines of the marker drawn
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
    const int32_t x =
        l->x + l->txoff + p->CharPos[0].xoff + p->CharPos[1].xoff + p->CharPos[2].xoff;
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
    // The cursor moved on: the old marker goes, a new one stands there.
    cursor->active_paragraph = p->NextPar();
    cursor->active_posinpar = 0;
    f.Paint({wppInPaintDesktop});
    ASSERT_EQ(page->DynamicObjectCount(), 1);
    EXPECT_EQ(page->DynamicObject(0)->Par, p->NextPar());
    // Markers of another engine are left alone.
    auto other = std::make_unique<TWPDynamicObject>();
    other->Owner = &f.doc;
    page->AddDynamicObject(std::move(other));
    f.Paint({wppInPaintDesktop});
    EXPECT_EQ(page->DynamicObjectCount(), 2);
}

// The symbols of a data-table row: what CellUIOpt asks for, placed from the
// cell line's right end leftwards; the collapse arrow points down while the
// next row is hidden; CELLFlags bit 2 shows none. The symbol under the
// mouse is drawn lighter, the pressed one inverted and lighter.
TEST(LinePaint, RowSymbolsOfADataTable) {
    using S = std::pair<TWPDynmicObjectType, TWPDynmicObjectPaintType>;
    struct Case {
        int32_t ui, cellFlags;
        bool nextHidden;
        std::vector<S> symbols; // from the right
    } const cases[] = {
        {0x01, 0, false, {{wpObjSort, wpObjArrowDown}}},
        {0x03, 0, false, {{wpObjSort, wpObjArrowUp}}},
        {0x2D,
         0,
         true,
         {{wpObjSort, wpObjArrowDown},
          {wpObjCollapse, wpObjArrowDown},
          {wpObjFilter, wpObjDrawFilter},
          {wpObjGroup, wpObjDrawAddGroup}}},
        {0x60, 0, false, {{wpObjCollapse, wpObjArrowUp}}},
        {0x01, 4, false, {}},
        {0, 0, false, {}},
    };
    for (const Case& c : cases) {
        PaintFixture f;
        TParagraph* table = f.body->FirstPar();
        table->SetParagraphType(wpIsTable);
        TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
        cell->InsertQuickly(0, QStringLiteral("Name"), 0);
        if (c.ui) cell->ASet(WPAT_CellUIOpt, c.ui);
        if (c.cellFlags) cell->ASet(WPAT_CELLFlags, c.cellFlags);
        TParagraph* next = table->AppendNewRow(true);
        next->AppendNewCell(true)->InsertQuickly(0, QStringLiteral("Anna"), 0);
        if (c.nextHidden) next->prop.insert(paprHidden);
        f.Layout();
        auto canvas = f.Paint({wppInPaintDesktop});
        TWPVirtPage* page = f.body->GetAPage(0);
        std::vector<const TWPDynamicObject*> found;
        for (int32_t i = 0; i < page->DynamicObjectCount(); ++i)
            if (page->DynamicObject(i)->Par == cell && page->DynamicObject(i)->Used)
                found.push_back(page->DynamicObject(i));
        ASSERT_EQ(found.size(), c.symbols.size()) << c.ui;
        if (found.empty()) continue;
        // The cell's first text line.
        const TWPVirtPageImageLineRef* line = nullptr;
        for (int32_t i = 0; i < page->LineCount(); ++i)
            if (page->LineAt(i)->Par == cell && !(page->LineAt(i)->lineflags & 0x10))
                line = page->LineAt(i);
        ASSERT_NE(line, nullptr);
        const int32_t unit = 600 / 40;
        const int32_t size = std::min({line->h, line->w / 2, 600 / 5});
        int32_t right = line->x + line->w;
        for (size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k]->ObjType, c.symbols[k].first) << c.ui << " " << k;
            EXPECT_EQ(found[k]->PaintType, c.symbols[k].second) << c.ui << " " << k;
            EXPECT_EQ(found[k]->X, right - size - unit) << c.ui << " " << k;
            EXPECT_EQ(found[k]->X1, found[k]->X + size - 2 * unit);
            EXPECT_EQ(found[k]->Y, line->Y + size / 4);
            EXPECT_EQ(found[k]->HotR.top, line->Y);
            EXPECT_EQ(found[k]->HotR.bottom, line->Y + line->h);
            right = found[k]->X;
        }
        // Hover and pressed colours of the first (rightmost) symbol.
        auto colourOf = [&](const kesto::platform::RecordingCanvas& rc) {
            // (Lines of 20 pixels at 600 dpi give symbols narrower than two
            // units: X1 lies left of X.)
            const QRect r(QPoint(std::min(found[0]->X, found[0]->X1), found[0]->Y),
                          QPoint(std::max(found[0]->X, found[0]->X1), found[0]->Y1));
            for (const auto& rec : rc.records())
                if ((rec.op == CanvasOp::Polyline || rec.op == CanvasOp::Polygon) &&
                    !rec.points().empty() && r.contains(rec.points().front()))
                    return rec.pen.color;
            return QColor();
        };
        EXPECT_EQ(colourOf(*canvas), QColor(0x40, 0x40, 0x40)) << c.ui;
        f.link.HoverObject = found[0];
        EXPECT_EQ(colourOf(*f.Paint({wppInPaintDesktop})), QColor(0x7C, 0x7C, 0x7C)) << c.ui;
        f.link.HoverObject = nullptr;
        f.link.PressedObject = found[0];
        EXPECT_EQ(colourOf(*f.Paint({wppInPaintDesktop})), QColor(0xFB, 0xFB, 0xFB)) << c.ui;
    }
}

namespace {

// The edit link of a data table's cells, answering a sort state.
class SortingLink : public TCustomParagraphObj, public IWPEditLinkCheck {
public:
    explicit SortingLink(int32_t state) : TCustomParagraphObj(125), State(state) {}
    int32_t SortState(TParagraph*) override { return State; }
    int32_t State;
};

} // namespace

// A header row whose cells have an edit link (through their template) shows
// a sort symbol, pointing up for the reverse order; a row of a group level
// does not.
TEST(LinePaint, RowSymbolsOfAnEditLink) {
    struct Case {
        int32_t sortState;
        bool header, grouped;
        int symbols;
        TWPDynmicObjectPaintType arrow;
    } const cases[] = {
        {0, true, false, 1, wpObjArrowDown},
        {2, true, false, 1, wpObjArrowUp},
        {0, false, false, 0, wpObjArrowDown},
        {0, true, true, 0, wpObjArrowDown},
    };
    for (const Case& c : cases) {
        PaintFixture f;
        TParagraph* table = f.body->FirstPar();
        table->SetParagraphType(wpIsTable);
        TParagraph* row = table->AppendNewRow(true);
        TParagraph* cell = row->AppendNewCell(true);
        cell->InsertQuickly(0, QStringLiteral("Name"), 0);
        if (c.header) row->prop.insert(paprIsHeader);
        if (c.grouped) row->ASet(WPAT_GROUPLEVEL, 1);
        table->AppendNewRow(true)->AppendNewCell(true)->InsertQuickly(0, QStringLiteral("Anna"), 0);
        TParagraph template_(f.props(), nullptr);
        template_.ParagraphObjAdd(new SortingLink(c.sortState));
        cell->SetSourceTemplate(&template_);
        f.Layout();
        f.Paint({wppInPaintDesktop});
        TWPVirtPage* page = f.body->GetAPage(0);
        std::vector<const TWPDynamicObject*> found;
        for (int32_t i = 0; i < page->DynamicObjectCount(); ++i)
            if (page->DynamicObject(i)->Par == cell && page->DynamicObject(i)->Used)
                found.push_back(page->DynamicObject(i));
        ASSERT_EQ(int(found.size()), c.symbols) << c.sortState << c.header << c.grouped;
        if (c.symbols) {
            EXPECT_EQ(found[0]->ObjType, wpObjSort);
            EXPECT_EQ(found[0]->PaintType, c.arrow);
        }
        cell->SetSourceTemplate(nullptr);
    }
}
