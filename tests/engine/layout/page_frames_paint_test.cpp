// Headers and footers painted in their frames, frames of blocks that are
// gone, paragraph borders drawn as boxes, numbers in front of numbered
// paragraphs and the objects placed on a page, on the recording canvas.
#include "paint_fixture.h"
#include "table_fixture.h"

#include "engine/document/document_collection.h"
#include "engine/document/format_options.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/gdi_comments.h"
#include "engine/model/number_styles.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;

namespace {

// Adds to PaintFixture what the frame tests share: blocks shown on all pages, a lookup of written
// text by its wording, and the place where a frame's first line has to be written. The tests fill
// the document first, then call Layout(), and read page and frames after that.
class FramesFixture : public PaintFixture {
public:
    FramesFixture() {
        // Set in the constructor, so the distances are in force before a test lays out its
        // document.
        doc.Header()->SetMarginHeader(120);
        doc.Header()->SetMarginFooter(120);
    }
    // Writes the text with default attributes into the first paragraph of the block that is valid
    // on all pages. The tests call it before Layout(), because the page's frames are looked up in
    // the laid-out result.
    TWPRTFDataBlock* Block(TWPPagePropertyKind kind, const QString& text) {
        TWPRTFDataBlock* b = doc.Get(kind, wpraOnAllPages, QString());
        b->FirstPar()->SetText(text, TWPCharAttr{});
        return b;
    }
    // Compares the whole run, so a paragraph that is painted in pieces is not found by its full
    // text. The first match wins, and nullptr means that nothing was written in these words. The
    // record is the canvas's own: keep the canvas while using it.
    static const CanvasRecord* TextRecord(const RecordingCanvas& c, const QString& text) {
        for (const auto* r : Records(c, CanvasOp::Text))
            if (r->placed().run.text == text) return r;
        return nullptr;
    }
    // The baseline a frame's first line is written on, in page pixels.
    int32_t FrameBaseline(TWPPagePropertyKind kind) {
        // Adds three offsets: the frame's top on the page, the line's top inside the block's own
        // page, and the baseline inside the line. With a frame at 50, a line at 0 and a baseline
        // of 80 the text stands at 130. Nothing is checked for null, so the page must be laid out
        // and must have a frame of this kind with at least one line.
        TWPVirtPage* page = body->GetAPage(0);
        const TWPVirtPageRTFDataFrame* f = page->FindRTFData(kind);
        const TWPVirtPageImageLineRef* l = f->RTFData->StandardPage()->LineAt(0);
        return f->Y + l->Y + l->tybase;
    }
};

} // namespace

TEST(PageFramesPaint, HeaderAndFooterAreWrittenInTheirFramesBehindTheBody) {
    FramesFixture f;
    f.Block(wpIsHeader, QStringLiteral("Kopfzeile"));
    f.Block(wpIsFooter, QStringLiteral("Fusszeile"));
    f.AddPar(QStringLiteral("Text"));
    f.Layout();
    TWPVirtPage* page = f.body->GetAPage(0);
    ASSERT_NE(page->FindRTFData(wpIsHeader), nullptr);
    ASSERT_NE(page->FindRTFData(wpIsFooter), nullptr);
    // Texts() lists the runs in the order they were painted, joined by "|", so the string compared
    // below is a check of the layers and not just of the wording.
    auto canvas = f.Paint();
    // Both frames lie in the layer behind the text: painted before it.
    EXPECT_EQ(PaintFixture::Texts(*canvas), QStringLiteral("Kopfzeile|Fusszeile|Text"));
    const CanvasRecord* head = FramesFixture::TextRecord(*canvas, QStringLiteral("Kopfzeile"));
    const CanvasRecord* foot = FramesFixture::TextRecord(*canvas, QStringLiteral("Fusszeile"));
    const CanvasRecord* text = FramesFixture::TextRecord(*canvas, QStringLiteral("Text"));
    // TextRecord() gives nullptr for text that was not painted; stopping here keeps the
    // comparisons below from reading through it.
    ASSERT_TRUE(head && foot && text);
    EXPECT_EQ(head->placed().run.origin.y(), f.FrameBaseline(wpIsHeader));
    EXPECT_EQ(foot->placed().run.origin.y(), f.FrameBaseline(wpIsFooter));
    EXPECT_LT(head->placed().run.origin.y(), text->placed().run.origin.y());
    EXPECT_GT(foot->placed().run.origin.y(), text->placed().run.origin.y());
    // The frame's text starts at the left margin like the body's.
    EXPECT_EQ(head->placed().run.origin.x(), text->placed().run.origin.x());

    // A frame moved to the front layer comes after the body text.
    page->FindRTFData(wpIsFooter)->zorder = 1;
    EXPECT_EQ(PaintFixture::Texts(*f.Paint()), QStringLiteral("Kopfzeile|Text|Fusszeile"));
}

TEST(PageFramesPaint, SpecialTextAreasAndGrayHeaderFooter) {
    FramesFixture f;
    f.Block(wpIsHeader, QStringLiteral("Kopf"));
    f.AddPar(QStringLiteral("Text"));
    f.Layout();
    const TWPVirtPageRTFDataFrame* frame = f.body->GetAPage(0)->FindRTFData(wpIsHeader);
    auto canvas = f.Paint({wppShowSpecialTextAreas});
    // Rectangles with another pen style are passed over, so the count covers the dotted outlines
    // alone. The document has a header and no footer block, which is why one is expected.
    int dotted = 0;
    for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Rectangle))
        if (r->pen.style == kesto::platform::PenStyle::Dot) {
            ++dotted;
            // Inset by one pixel unit (600 / 96 = 6) left and right.
            EXPECT_EQ(r->rect.left(), frame->x + 6);
            EXPECT_EQ(r->rect.top(), frame->Y);
        }
    EXPECT_EQ(dotted, 1);
    // Painting all in grey writes the header in grey as well.
    auto gray = f.Paint({wppGrayAll});
    const CanvasRecord* head = FramesFixture::TextRecord(*gray, QStringLiteral("Kopf"));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->placed().font.color, QColor(0x80, 0x80, 0x80));
}

TEST(PageFramesPaint, AFrameOfABlockTheDocumentNoLongerHoldsIsDropped) {
    FramesFixture f;
    f.AddPar(QStringLiteral("Text"));
    f.Layout();
    // A second document with a laid-out body of its own. It stays alive to the end of the test, so
    // the frame made below points to a real block that simply is not one of f.doc's.
    FramesFixture other;
    other.AddPar(QStringLiteral("Fremd"));
    other.Layout();
    TWPVirtPage* page = f.body->GetAPage(0);
    // Counted after the layout and before the foreign frame is added. The same count after
    // painting means that this frame went and that the page kept those it had.
    const int32_t before = page->RTFDataFrameCount();
    TWPVirtPageRTFDataFrame frame;
    // The foreign body does have text to show: had its frame been painted, "Fremd" would appear in
    // the list of texts at the end.
    frame.RTFData = other.body;
    frame.w = 600;
    frame.h = 100;
    page->AddRTFDataFrame(frame);
    auto canvas = f.Paint();
    EXPECT_EQ(page->RTFDataFrameCount(), before);
    EXPECT_EQ(PaintFixture::Texts(*canvas), QStringLiteral("Text"));
}

// Two paragraphs with borders on all four sides share one box when their borders are equal, and
// get a box each when the widths differ. Horizontal lines are counted at the line tops and
// bottoms, vertical ones at the sides. Joining removes the bottom of the first and the top of the
// second paragraph but leaves the side lines, which are drawn for both.
TEST(PageFramesPaint, ParagraphBordersMakeOneBoxOfEqualNeighbours) {
    struct Case {
        const char* what;
        int32_t secondWidth; // border width of the second paragraph, twips
        TWPPaintModes modes;
        int tops, bottoms; // horizontal border lines at the tops and bottoms
    };
    const Case cases[] = {
        {"equal borders: one box", 10, {}, 1, 1},
        {"other width: two boxes", 15, {}, 2, 2},
        {"no paragraph lines", 10, {wppNoParLines}, 0, 0},
    };
    for (const Case& c : cases) {
        FramesFixture f;
        TParagraph* a = f.AddPar(QStringLiteral("Erster Absatz"));
        TParagraph* b = f.AddPar(QStringLiteral("Zweiter Absatz"));
        // One attribute code taken from the width table, the entry for all lines, sets the width
        // for the whole border. Both paragraphs use the same code, so they differ in nothing but
        // the value given to it.
        const uint8_t widthCode = WPBrdLineWidthCodes[WPBrdAllLinesEntry];
        for (TParagraph* p : {a, b})
            p->ASet(WPAT_BorderFlags, 15);
        a->ASet(widthCode, 10);
        b->ASet(widthCode, c.secondWidth);
        f.Layout();
        // The two paragraphs' lines are fetched after the layout, since their positions are the
        // measure for the painted borders.
        const TWPVirtPageImageLineRef* la = f.Line(0, 0);
        const TWPVirtPageImageLineRef* lb = f.Line(0, 1);
        ASSERT_TRUE(la && lb) << c.what;
        auto canvas = f.Paint(c.modes);
        int tops = 0, bottoms = 0, sides = 0;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Line)) {
            // A line with equal y at both ends is horizontal. A bottom border lies on the last
            // pixel row of its text line: with Y 300 and h 100 that is 399, while a paragraph
            // directly below starts at 400. So the bottom of one and the top of the next are not
            // mixed up.
            if (r->from.y() == r->to.y()) {
                if (r->from.y() == la->Y || r->from.y() == lb->Y) ++tops;
                if (r->from.y() == la->Y + la->h - 1 || r->from.y() == lb->Y + lb->h - 1) ++bottoms;
            } else if (r->from.x() == r->to.x()) {
                ++sides;
                // The sides stand at the text area's edges, the text inside
                // them by the padding that holds the line.
                const int32_t left = la->x - a->PaddingL();
                // The last pixel column inside the box, hence the 1 taken off: a line at x 310
                // that is 580 wide with a padding of 10 on the right ends at 899, not at 900.
                const int32_t right = la->x + la->w + a->PaddingR() - 1;
                EXPECT_GT(a->PaddingL(), 0) << c.what;
                EXPECT_EQ(lb->x - b->PaddingL(), left) << c.what;
                EXPECT_EQ(lb->x + lb->w + b->PaddingR() - 1, right) << c.what;
                EXPECT_TRUE(r->from.x() == left || r->from.x() == right) << c.what;
            }
        }
        EXPECT_EQ(tops, c.tops) << c.what;
        EXPECT_EQ(bottoms, c.bottoms) << c.what;
        // Left and right on every line unless lines are off.
        EXPECT_EQ(sides, c.modes.contains(wppNoParLines) ? 0 : 4) << c.what;
    }
}

TEST(PageFramesPaint, NumberIsWrittenWhereTheFirstLineStarts) {
    FramesFixture f;
    // The number comes from a style that the paragraph refers to by its id. Mode 1 and the "."
    // behind the number are set on the style's own text attributes, as is the colour.
    TWPRTFStyleElement* e = f.props()->NumberStyles()->Add(QString());
    e->TextStyle()->ASet(WPAT_NumberMode, 1);
    e->TextStyle()->ASetStringProp(WPAT_NumberTEXTA, QStringLiteral("."));
    // Colour values are written $BBGGRR, so 0x0000FF is red; the record is compared with
    // QColor(0xFF, 0, 0) below.
    e->TextStyle()->ASet(WPAT_CharColor, f.props()->AddColor(0x0000FF));
    TParagraph* p = f.AddPar(QStringLiteral("Punkt eins"));
    p->ASet(WPAT_NumberStyle, e->id());
    // A hanging first line: the number stands 360 twips (150 pixels) left
    // of where the text starts.
    p->ASet(WPAT_IndentLeft, 720);
    p->ASet(WPAT_IndentFirst, -360);
    f.AddPar(QStringLiteral("ohne Nummer"));
    f.Layout();
    ASSERT_GT(p->Number(), 0);
    // The expected text is asked from the paragraph instead of being spelled out here, so the test
    // looks for whatever the numbering gives. An empty text would be no use for the search below,
    // which the assertion after it rules out.
    const QString number = p->GetNumberText();
    ASSERT_FALSE(number.isEmpty());
    auto canvas = f.Paint();
    const CanvasRecord* num = FramesFixture::TextRecord(*canvas, number);
    ASSERT_NE(num, nullptr) << PaintFixture::Texts(*canvas).toStdString();
    // In pixels: 300 of page margin, 300 for the indent of 720 twips at 600 dpi, less 150 for the
    // hanging first line gives 450. The text follows at 450 + 150 = 600, where it would also stand
    // without a number.
    const TWPVirtPageImageLineRef* l = f.Line(0, 0);
    // The line starts where the number stands; its text 150 pixels on.
    EXPECT_EQ(l->x, 300 + 300 - 150);
    EXPECT_EQ(l->txoff, 150);
    // Number and text are separate runs on one baseline. They differ in x by txoff alone.
    EXPECT_EQ(num->placed().run.origin, QPoint(l->x, l->Y + l->tybase));
    const CanvasRecord* text = FramesFixture::TextRecord(*canvas, QStringLiteral("Punkt eins"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->placed().run.origin, QPoint(l->x + l->txoff, l->Y + l->tybase));
    EXPECT_EQ(num->placed().font.color, QColor(0xFF, 0, 0));
    // Only the numbered paragraph has a number in front.
    EXPECT_EQ(PaintFixture::Texts(*canvas).count(number), 1);
}

// One picture is laid out at a fixed place on the page and then painted under different
// conditions. The record of its place exists in each case; whether the picture, a red cross or
// nothing is drawn is decided by the paint.
TEST(PageFramesPaint, ObjectsPlacedOnThePage) {
    struct Case {
        const char* what;
        // Runs after the layout and before the paint; nullptr leaves the object as it was laid
        // out.
        std::function<void(FramesFixture&, TWPTextObj*)> change;
        TWPPaintModes modes;
        // The horizontal band to be painted, with -1 for both when the paint is not limited. The
        // picture starts at 720 twips (300 pixels) and is 480 twips (200 pixels) high, so it ends
        // at 500, well above a band that starts at 900.
        int32_t clipY, clipH;
        bool image; // the picture is drawn into its place
        bool cross; // the red cross of a missing linked picture
    };
    const Case cases[] = {
        {"positioned on the page", nullptr, {}, -1, -1, true, false},
        {"no images", nullptr, {wppNoImages}, -1, -1, false, false},
        {"above the clip band", nullptr, {}, 900, 100, false, false},
        {"lately deleted",
         [](FramesFixture& f, TWPTextObj* o) { f.doc.LatelyDeletedObjects().push_back(o); },
         {},
         -1,
         -1,
         false,
         false},
        {"linked file missing",
         [](FramesFixture&, TWPTextObj* o) { o->SetObjRef(nullptr); },
         {},
         -1,
         -1,
         false,
         true},
    };
    for (const Case& c : cases) {
        FramesFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("Bild"));
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        // The placeholder character goes in before the object, because SetObjectRef() attaches the
        // object to a character position that must exist by then.
        p->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 0);
        auto* obj = new TWPTextObj();
        p->SetObjectRef(0, obj);
        obj->SetWidth(720);
        obj->SetHeight(480);
        obj->SetObjRef(new TWPObject(&f.doc, picture));
        // The source name makes the picture a linked one. The last case takes the picture data
        // away but keeps this name, and that is when the cross is drawn.
        obj->SetSource(QStringLiteral("bild.png"));
        // With this mode RelX and RelY count from the page's edge, so 1440 and 720 twips mean 600
        // and 300 pixels whatever the margins are.
        obj->SetMode({wpobjRelativeToPage});
        obj->SetRelX(1440);
        obj->SetRelY(720);
        f.Layout();
        if (c.change) c.change(f, obj);
        TWPVirtPage* page = f.body->GetAPage(0);
        const TWPVirtPageImage* ref = page->FindImage(obj);
        // The record is still there for the deleted object and for the one without picture data,
        // since both changes were made after the layout.
        ASSERT_NE(ref, nullptr) << c.what;
        // A copy of the place, taken before the paint, so the check does not depend on what
        // painting does to the page's records.
        const QRect place(ref->x, ref->y, ref->w, ref->h);
        auto canvas = f.Paint(c.modes, c.clipY, c.clipH);
        const auto images = PaintFixture::Records(*canvas, CanvasOp::Image);
        EXPECT_EQ(images.size(), c.image ? 1u : 0u) << c.what;
        if (c.image && !images.empty()) {
            EXPECT_EQ(images[0]->rect, place) << c.what;
        }
        // The cross consists of two lines. The picture itself is red too, but it is recorded as an
        // image and does not count here.
        int redLines = 0;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Line))
            if (r->pen.color == QColor(0xFF, 0, 0) && place.contains(r->from)) ++redLines;
        EXPECT_EQ(redLines, c.cross ? 2 : 0) << c.what;
    }
}

// Data bands and groups are marked by filled boxes behind their lines, told apart by colour and
// width. An invalid fill colour stands for the paragraph type that must have no marker at all.
TEST(PageFramesPaint, ReportBandsAndGroupsGetTheirMarkers) {
    struct Case {
        TWPParagraphType type;
        QColor fill;
        bool fullWidth; // a group reaches from the page's left to 32 pixels short of its width
    };
    const Case cases[] = {
        {wpIsReportDataBand, QColor(0xF0, 0xF0, 0xF0), false},
        {wpIsReportGroup, QColor(0x76, 0xDA, 0x83), true},
        {wpIsSTDPar, QColor(), false},
    };
    for (const Case& c : cases) {
        FramesFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("Band"));
        p->SetParagraphType(c.type);
        f.Layout();
        const TWPVirtPageImageLineRef* l = f.Line(0, 0);
        ASSERT_NE(l, nullptr) << int(c.type);
        auto canvas = f.Paint();
        // Collected in paint order. The loop below compares box i with line i, so the markers must
        // be painted in the order of the page's lines.
        std::vector<QRect> boxes;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::FillRect))
            if (c.fill.isValid() && r->color == c.fill) boxes.push_back(r->rect);
        // Without this branch a plain paragraph would be held to the count of boxes below and
        // fail, as it has lines but no markers.
        if (!c.fill.isValid()) {
            // A plain paragraph gets no marker of either kind.
            for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::FillRect))
                EXPECT_TRUE(r->color != QColor(0xF0, 0xF0, 0xF0) &&
                            r->color != QColor(0x76, 0xDA, 0x83));
            continue;
        }
        // Every line of the band or group gets its box: below the line top
        // by one pixel unit (6), above its bottom by two.
        const TWPVirtPage* page = f.body->GetAPage(0);
        // Checked before the loop, since boxes is indexed by line number there.
        ASSERT_EQ(int32_t(boxes.size()), page->LineCount()) << int(c.type);
        for (int32_t i = 0; i < page->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* li = page->LineAt(i);
            const QRect& b = boxes[size_t(i)];
            // A line at Y 300 with h 100 gets a box from 306 to 388. QRect::bottom() is the last
            // row inside the rectangle, so this box is 83 pixels high.
            EXPECT_EQ(b.top(), li->Y + 6) << int(c.type);
            EXPECT_EQ(b.bottom(), li->Y + li->h - 12) << int(c.type);
            if (c.fullWidth) {
                EXPECT_EQ(b.left(), 0);
                // The page is 1200 pixels wide, so the group's last column is 1168, independent of
                // the line's own x and width.
                EXPECT_EQ(b.right(), 1200 - 32);
            } else {
                EXPECT_EQ(b.left(), li->x);
                // As right() is the last column inside the rectangle, the band's box is one pixel
                // wider than the line.
                EXPECT_EQ(b.right(), li->x + li->w);
            }
        }
    }
}

// A selected object gets black squares on its edge, as many as the edit options allow: four at the
// corners for resizing in proportion, two more for the width and two for the height. Selecting
// must be switched on as well, and printed output has none.
TEST(PageFramesPaint, TheSelectedObjectShowsItsHandles) {
    struct Case {
        const char* what;
        TWPEditOptionsSet options;
        TWPPaintModes modes;
        bool select;
        size_t handles;
    };
    // The full set gives 4 + 2 + 2 = 8 handles. The cases below take options away from it or
    // change the paint mode.
    const TWPEditOptionsSet all{wpObjectSelecting, wpObjectResizingKeepRatio, wpObjectResizingWidth,
                                wpObjectResizingHeight};
    const Case cases[] = {
        {"corners, edges and sides", all, {}, true, 8},
        {"corners only", {wpObjectSelecting, wpObjectResizingKeepRatio}, {}, true, 4},
        {"not selected", all, {}, false, 0},
        {"selecting off", {wpObjectResizingKeepRatio}, {}, true, 0},
        {"printed", all, {wppOutputToPrinter}, true, 0},
    };
    for (const Case& c : cases) {
        FramesFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("Bild"));
        p->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 0);
        auto* obj = new TWPTextObj();
        p->SetObjectRef(0, obj);
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        obj->SetObjRef(new TWPObject(&f.doc, picture));
        obj->SetWidth(720);
        obj->SetHeight(480);
        obj->SetMode({wpobjRelativeToPage});
        obj->SetRelX(1440);
        obj->SetRelY(720);
        f.Layout();
        f.engine.SetEditOptions(c.options);
        // The cursor is moved into the body before the object is selected, as the selection is
        // held by the cursor. The assertion below makes sure that a count of 0 in the other cases
        // is due to the options or the mode and not to a selection that failed.
        f.doc.Cursor()->SetRTFData(f.body);
        if (c.select) f.doc.Cursor()->SetSelectedObject(obj);
        ASSERT_EQ(f.doc.Cursor()->SelectedObject(), c.select ? obj : nullptr) << c.what;
        const TWPVirtPageImage* ref = f.body->GetAPage(0)->FindImage(obj);
        ASSERT_NE(ref, nullptr);
        const QRect place(ref->x, ref->y, ref->w, ref->h);
        auto canvas = f.Paint(c.modes);
        // Handles are recognised by their black fill. For a picture from x 600 to 899 and handles
        // 10 pixels wide, a centre has to lie between 590 and 909 but must not be inside the inner
        // rectangle from 610 to 889 by its height less the same margin.
        std::vector<QRect> handles;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::FillRect))
            if (r->color == QColor(Qt::black)) handles.push_back(r->rect);
        EXPECT_EQ(handles.size(), c.handles) << c.what;
        // Each handle sits on the object's edge.
        for (const QRect& h : handles)
            EXPECT_TRUE(place.adjusted(-h.width(), -h.height(), h.width(), h.height())
                            .contains(h.center()) &&
                        !place.adjusted(h.width(), h.height(), -h.width(), -h.height())
                             .contains(h.center()))
                << c.what;
    }
}

namespace {

// A table of 2 x 2 cells whose cells have borders on all sides.
class TablePaint : public PaintFixture {
public:
    // Turns the body's first paragraph itself into the table, so no plain paragraph comes before
    // it. The cells are named by row and column, "r1c0" for the second row's first cell, and have
    // their borders set before a test lays out the page.
    TablePaint() {
        table = body->FirstPar();
        table->SetParagraphType(wpIsTable);
        for (int r = 0; r < 2; ++r)
            TableFixture::AddRow(table, 2,
                                 [r](int c) { return QStringLiteral("r%1c%2").arg(r).arg(c); });
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                TableFixture::Cell(table, r, c)->ASet(WPAT_BorderFlags, 15);
    }
    // The cell boxes of the first page.
    std::vector<const TWPVirtPageImageLineRef*> CellBoxes() const {
        // Cell boxes stand in the page's list of lines together with the text lines and are told
        // by their flags. All bits of the mask must be set, so a line that shares just some of
        // them is left out. Without a first page the list stays empty.
        std::vector<const TWPVirtPageImageLineRef*> out;
        const TWPVirtPage* pg = body->GetAPage(0);
        for (int32_t i = 0; pg && i < pg->LineCount(); ++i)
            if ((pg->LineAt(i)->lineflags & kLineFlagCellBox) == kLineFlagCellBox)
                out.push_back(pg->LineAt(i));
        return out;
    }
    TParagraph* table = nullptr;
};

} // namespace

TEST(PageFramesPaint, CellBoxesGetTheirBordersInTheBorderPass) {
    struct Case {
        const char* what;
        std::function<void(TablePaint&)> change;
        TWPPaintModes modes;
        // Four cells give 4 left edges; a merged or hidden cell loses its own and leaves 3.
        int sides; // border lines drawn on the left edges of the cell boxes
    };
    const Case cases[] = {
        {"all cells", nullptr, {}, 4},
        {"no paragraph lines", nullptr, {wppNoParLines}, 0},
        {"a cell merged with its left neighbour shows no line between them",
         [](TablePaint& t) { TableFixture::Cell(t.table, 0, 1)->prop.insert(paprColMerge); },
         {},
         3},
        {"hidden cell",
         [](TablePaint& t) { TableFixture::Cell(t.table, 1, 1)->prop.insert(paprHidden); },
         {},
         3},
    };
    for (const Case& c : cases) {
        TablePaint f;
        f.Layout();
        // Made after the layout, so the page still has all four cell boxes and the painter must
        // look at the cells' properties to leave a border out.
        if (c.change) c.change(f);
        const auto boxes = f.CellBoxes();
        ASSERT_EQ(boxes.size(), 4u) << c.what;
        auto canvas = f.Paint(c.modes);
        // A line counts when it starts in a box's upper left corner and runs straight down from
        // there. Top borders start in the same corner but end at another x.
        int left = 0;
        for (const TWPVirtPageImageLineRef* b : boxes)
            for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Line))
                if (r->from.x() == b->x && r->to.x() == b->x && r->from.y() == b->Y) ++left;
        EXPECT_EQ(left, c.sides) << c.what;
    }
}

TEST(PageFramesPaint, TheCursorsRowIsShownSelected) {
    TablePaint f;
    f.Layout();
    f.engine.SetViewOptionsEx({wpShowCurrentRowAsSelected});
    f.doc.Cursor()->SetRTFData(f.body);
    // The cursor stands in the second cell, yet the first cell of the row has to be filled too:
    // the highlight goes by the row and not by the cell.
    f.doc.Cursor()->active_paragraph = TableFixture::Cell(f.table, 0, 1);
    f.link.HighLightColor = 0x00FF00;
    auto canvas = f.Paint({wppShowSelection});
    // The text lines of the first row are filled in the highlight colour,
    // those of the second are not.
    auto filled = [&](TParagraph* cell) {
        // The lambda holds canvas by reference, so after the second paint below it searches the
        // new records. A fill is matched by colour and by the top of one of the cell's text lines;
        // frame lines such as the cell boxes are skipped.
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::FillRect))
            for (int32_t i = 0; i < f.body->GetAPage(0)->LineCount(); ++i) {
                const TWPVirtPageImageLineRef* l = f.body->GetAPage(0)->LineAt(i);
                if (l->Par == cell && !(l->lineflags & WPLineFlagFrame) &&
                    r->color == QColor(0, 0xFF, 0) && r->rect.top() == l->Y)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(filled(TableFixture::Cell(f.table, 0, 0)));
    EXPECT_TRUE(filled(TableFixture::Cell(f.table, 0, 1)));
    EXPECT_FALSE(filled(TableFixture::Cell(f.table, 1, 0)));
    // Every cell's text is written once: the cell boxes carry no text.
    EXPECT_EQ(PaintFixture::Texts(*canvas), QStringLiteral("r0c0|r0c1|r1c0|r1c1"));
    // Without the view option nothing is highlighted.
    f.engine.SetViewOptionsEx({});
    // Repeated with the same paint mode and cursor, so the view option is the one thing that has
    // changed.
    canvas = f.Paint({wppShowSelection});
    EXPECT_FALSE(filled(TableFixture::Cell(f.table, 0, 0)));
}

TEST(PageFramesPaint, APictureInTheTextIsPaintedWithThePageAtItsCharacter) {
    FramesFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("ab"));
    // Puts the object character between the two letters: "a" at 0, the object at 1, "b" at 2. That
    // is why position 1 is used for the object and for CharPos below.
    p->InsertQuickly(1, QString(QChar(WPObjCharSingle)), 0);
    auto* obj = new TWPTextObj();
    p->SetObjectRef(1, obj);
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    obj->SetObjRef(new TWPObject(&f.doc, picture));
    obj->SetWidth(240);
    obj->SetHeight(240);
    f.Layout();
    TWPVirtPage* page = f.body->GetAPage(0);
    // A record the layout did not make is made by the line's paint.
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass paints with the record from the layout, the second after it was removed.
        // Both must lead to the same place, size and texts.
        if (pass == 1) page->DeleteImageRefs(obj);
        auto canvas = f.Paint();
        // Looked up after the paint, because in the second pass the record is made by it.
        const TWPVirtPageImage* ref = page->FindImage(obj);
        ASSERT_NE(ref, nullptr) << pass;
        const TWPVirtPageImageLineRef* l = f.Line(0, 0);
        // After "a".
        EXPECT_EQ(ref->x, l->x + p->CharPos[1].xoff + p->CharPos[0].xoff) << pass;
        EXPECT_EQ(ref->h, p->CharPos[1].Height) << pass;
        const auto images = PaintFixture::Records(*canvas, CanvasOp::Image);
        ASSERT_EQ(images.size(), 1u) << pass;
        EXPECT_EQ(images[0]->rect, QRect(ref->x, ref->y, ref->w, ref->h)) << pass;
        // The object splits the paragraph into two runs and writes no character of its own.
        EXPECT_EQ(PaintFixture::Texts(*canvas), QStringLiteral("a|b")) << pass;
    }
    // The third paint on this layout; the record made in the second pass is used again.
    auto canvas = f.Paint();
    const auto images = PaintFixture::Records(*canvas, CanvasOp::Image);
    ASSERT_EQ(images.size(), 1u);
    // Painting again adds no second record.
    EXPECT_EQ(page->ImageRefCount(), 1);
}

TEST(PageFramesPaint, TheCursorsRowIsInvertedCellByCell) {
    struct Case {
        const char* what;
        TWPViewOptionsEx options;
        // Set before the layout, as an attribute of the cell; the view options follow after it.
        // The pair of cases with column 1 shows that protection alone changes nothing: it takes
        // the second option to leave such a cell out.
        int protectedCell; // column of a protected cell in the first row, -1 none
        int inverted;
    };
    const Case cases[] = {
        {"both cells of the row", {wpInvertActiveRow}, -1, 2},
        {"protected cells stay", {wpInvertActiveRow, wpInvertActiveRowExceptForProtected}, 1, 1},
        {"protected cells too without the exception", {wpInvertActiveRow}, 1, 2},
        {"off", {}, -1, 0},
    };
    for (const Case& c : cases) {
        TablePaint f;
        if (c.protectedCell >= 0)
            TableFixture::Cell(f.table, 0, c.protectedCell)->ASet(WPAT_ParProtected, 1);
        f.Layout();
        f.engine.SetViewOptionsEx(c.options);
        f.doc.Cursor()->SetRTFData(f.body);
        f.doc.Cursor()->active_paragraph = TableFixture::Cell(f.table, 0, 0);
        auto canvas = f.Paint({wppInPaintDesktop});
        // One inversion is recorded per cell, so a row of two cells gives 2, and 1 when the
        // protected one stays as it is.
        EXPECT_EQ(int(PaintFixture::Records(*canvas, CanvasOp::Invert).size()), c.inverted)
            << c.what;
    }
}

// The event throws out of the middle of a page paint. What the painter changed on its way there,
// the counter of running paints, the canvas state and the current paint mode, must be put back
// although it does not return normally.
TEST(PageFramesPaint, AFrameEventThatThrowsLeavesTheEngineAndCanvasAsTheyWere) {
    FramesFixture f;
    f.Block(wpIsHeader, QStringLiteral("Kopf"));
    f.AddPar(QStringLiteral("Text"));
    f.Layout();
    int calls = 0;
    f.link.BeforePaintLayer = [&](void*, void*, TWPRTFDataBlock*, kesto::platform::Canvas*,
                                  const QRect&, bool, bool) {
        // Throws on the first call alone, so the later paint can use the same handler and run
        // through.
        if (++calls == 1) throw std::runtime_error("layer");
    };
    // The canvas is made here and not by Paint(), because it has to be examined after the
    // exception has left the painter.
    RecordingCanvas canvas(QSize(1200, 1200), 600, 600);
    const int depth = canvas.saveDepth();
    // A mode is passed on purpose: with an empty set, a paint mode left behind after the exception
    // could not be told from one that was restored.
    TWPPagePaintRequest r = f.Request(&canvas, {wppGrayHeaderFooter});
    EXPECT_THROW(TWPPagePainter(f.link).PaintRTFPage(r), std::runtime_error);
    EXPECT_EQ(f.engine.FInPaintRTFPage, 0);
    EXPECT_EQ(canvas.saveDepth(), depth);
    EXPECT_TRUE(f.link._CurrentPaintMode.empty());
    // The next paint runs through and writes the header.
    auto again = f.Paint();
    // The header's layer raises the event once per paint: once for the paint that was broken off
    // and once for this one.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(PaintFixture::Texts(*again), QStringLiteral("Kopf|Text"));
}

// Numbers are marked in two ways, a light fill for the numbering group and a framed, stronger box
// for the numbering id. Both need the background mode, so the first case expects nothing although
// group and id match.
TEST(PageFramesPaint, HighlightedNumberingGroupAndNumber) {
    struct Case {
        const char* what;
        TWPPaintNumberModes modes;
        bool groupMatches, idMatches;
        int fills, boxes; // 40 % fills and framed 80 % boxes of the two numbers
    } const cases[] = {
        {"no background mode", {wpnumHighlightNumGroup, wpnumHighlightNumId}, true, true, 0, 0},
        {"the group", {wpnumPaintBackground, wpnumHighlightNumGroup}, true, false, 2, 0},
        {"another group", {wpnumPaintBackground, wpnumHighlightNumGroup}, false, false, 0, 0},
        {"the numbering id", {wpnumPaintBackground, wpnumHighlightNumId}, false, true, 0, 2},
    };
    for (const Case& c : cases) {
        FramesFixture f;
        TWPRTFStyleElement* e = f.props()->NumberStyles()->Add(QString());
        e->TextStyle()->ASet(WPAT_NumberMode, 1);
        e->TextStyle()->ASetStringProp(WPAT_NumberTEXTA, QStringLiteral("."));
        std::vector<TParagraph*> pars;
        // Two paragraphs of one style, so a match marks both numbers and the counts are 2 or 0.
        for (int i = 0; i < 2; ++i) {
            TParagraph* p = f.AddPar(QStringLiteral("Punkt"));
            p->ASet(WPAT_NumberStyle, e->id());
            p->ASet(WPAT_IndentLeft, 720);
            p->ASet(WPAT_IndentFirst, -360);
            pars.push_back(p);
        }
        f.Layout();
        for (TParagraph* p : pars)
            p->SetNumGroup(3);            // one numbering group
        f.link.HighLightColor = 0x000080; // dark red ($BBGGRR)
        f.link.PaintNumberMode = c.modes;
        // The group is 3, or 3 + 7 = 10 for a group that no paragraph here belongs to. The id is
        // moved away by 100 below for the same reason.
        f.link.PaintNumberGroup = c.groupMatches ? pars[0]->NumGroup() : pars[0]->NumGroup() + 7;
        if (c.groupMatches) {
            ASSERT_NE(pars[0]->NumGroup(), 0) << c.what;
        }
        f.link.PaintNumberID = c.idMatches ? e->id() : e->id() + 100;
        auto canvas = f.Paint();
        // Red mixed with white at 40 and 80 per cent.
        const QColor light(255 - (255 - 128) * 40 / 100, 255 - 255 * 40 / 100,
                           255 - 255 * 40 / 100);
        // The division is done in whole numbers and cuts off: 127 * 40 / 100 is 50 and 127 * 80 /
        // 100 is 101. That gives (205, 153, 153) for the light colour and (154, 51, 51) for the
        // strong one. Rounding instead would miss the strong red by one.
        const QColor strong(255 - (255 - 128) * 80 / 100, 255 - 255 * 80 / 100,
                            255 - 255 * 80 / 100);
        int fills = 0, boxes = 0;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::FillRect))
            if (r->color == light) ++fills;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Rectangle))
            if (r->brush.color == strong && r->brush.style == kesto::platform::BrushStyle::Solid)
                ++boxes;
        EXPECT_EQ(fills, c.fills) << c.what;
        EXPECT_EQ(boxes, c.boxes) << c.what;
    }
}

TEST(PageFramesPaint, HeaderAndFooterAreLayoutArtifactsOfATaggedPdf) {
    FramesFixture f;
    f.Block(wpIsHeader, QStringLiteral("Kopfzeile"));
    f.Block(wpIsFooter, QStringLiteral("Fusszeile"));
    f.AddPar(QStringLiteral("Text"));
    f.Layout();
    // Set after the layout and before the paint: the tags are written while painting, and the run
    // is switched off again below to compare.
    f.link.FPDFTaggedRun = 1;
    auto canvas = f.Paint({wppOutputToPDF}, -1, -1, 0, kesto::platform::CanvasOutput::Pdf);
    // Gathers the begin and end marks in their order and leaves out other comments, so the indexes
    // below count marks only.
    std::vector<QByteArray> tags;
    for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Comment))
        if (r->kind == gcBeginMarkedContent || r->kind == gcEndMarkedContent)
            tags.push_back(r->bytes());
    // Two frames open "Layout" (sub-kind 12), the layer closes it (4),
    // then the body paragraph's own tag.
    ASSERT_GE(tags.size(), 3u);
    EXPECT_EQ(tags[0], MakeGdiCommentTagRecord(gcBeginMarkedContent, 12, 0, 0, {}, "Layout", {}));
    EXPECT_EQ(tags[1], MakeGdiCommentTagRecord(gcBeginMarkedContent, 12, 0, 0, {}, "Layout", {}));
    EXPECT_EQ(tags[2], MakeGdiCommentTagRecord(gcEndMarkedContent, 4, 0, 0, {}, "Layout", {}));
    // The frame texts come between the artifact records.
    int open = -1, head = -1, close = -1;
    const auto& recs = canvas->records();
    for (int i = 0; i < int(recs.size()); ++i) {
        const auto& r = recs[size_t(i)];
        if (r.op == CanvasOp::Comment && r.bytes() == tags[0] && open < 0) open = i;
        if (r.op == CanvasOp::Text && r.placed().run.text == QStringLiteral("Kopfzeile")) head = i;
        if (r.op == CanvasOp::Comment && r.bytes() == tags[2]) close = i;
    }
    EXPECT_TRUE(open < head && head < close);
    // Untagged output has no artifacts.
    f.link.FPDFTaggedRun = 0;
    auto plain = f.Paint({wppOutputToPDF}, -1, -1, 0, kesto::platform::CanvasOutput::Pdf);
    for (const auto* r : PaintFixture::Records(*plain, CanvasOp::Comment))
        EXPECT_NE(r->kind, gcBeginMarkedContent);
}

// The number's font: the numbering style's font, colour and size (the
// numbering attributes when the styles control numbering), plain for a
// symbol font and for the bullet, whatever the text's first character is.
TEST(PageFramesPaint, NumberFontComesFromItsStyleAndSymbolsAndBulletsArePlain) {
    struct Case {
        const char* what;
        const char* font;  // of the style's font attribute
        bool symbolFont;   // the font table marks it as a symbol font
        const char* text;  // after the number (mode 1 with this text); "": the bullet alone
        bool byStyles;     // wpfNumberingControlledByStyles: the paragraph numbers itself
        bool bold, italic; // the number written so
    } const cases[] = {
        {"a plain font keeps the text's style", "Times New Roman", false, ".", false, true, true},
        {"a symbol font is plain", "Wingdings", true, ".", false, false, false},
        {"the bullet is plain", "Arial", false, "", false, false, false},
        {"numbering attributes when styles control numbering", "Courier New", false, ".", true,
         true, true},
    };
    for (const Case& c : cases) {
        FramesFixture f;
        if (c.byStyles) {
            TWPFormatOptionsEx o = f.doc.FormatOptionsEx();
            o.insert(wpfNumberingControlledByStyles);
            f.doc.SetFormatOptionsEx(o);
        }
        // AddFontName() gives the font's number in the table, and the attributes below store this
        // number instead of the name.
        const int32_t fontNr = f.props()->AddFontName(QString::fromUtf8(c.font));
        if (c.symbolFont) f.props()->SetFontIsSymbol(fontNr, true);
        const int32_t color = f.props()->AddColor(0x008000);
        const int32_t other = f.props()->AddFontName(QStringLiteral("Tahoma"));
        const int32_t otherColor = f.props()->AddColor(0x0000FF);
        // The text is bold and italic in 11 points of another font, so a number that takes over
        // too much of its paragraph, or too little, shows in the record.
        TParagraph* p = f.AddPar(QStringLiteral("Fett und schräg"),
                                 f.Attr(QStringLiteral("Arial"), 1100, WPSTY_BOLD | WPSTY_ITALIC));
        p->ASet(WPAT_IndentLeft, 720);
        p->ASet(WPAT_IndentFirst, -360);
        // Where the attributes go: to the paragraph itself when styles control the numbering,
        // otherwise to the text attributes of the numbering style made below.
        TWPTextStyle* s = p;
        if (!c.byStyles) {
            auto* e = static_cast<TWPRTFNumberingStyle*>(f.props()->NumberStyles()->Add(QString()));
            s = e->TextStyle();
            p->ASet(WPAT_NumberStyle, e->id());
            if (!*c.text) {
                e->SetStyle(wp_bullet);
                e->SetTextB(QString(QChar(0x2022)));
            }
        }
        // Skipped for the bullet, which has its style and character set above and needs neither a
        // number mode nor a text behind it.
        if (*c.text) {
            s->ASet(WPAT_NumberMode, 1);
            s->ASetStringProp(WPAT_NumberTEXTA, QString::fromUtf8(c.text));
        }
        // The other set of attributes names another font, colour and size:
        // only the one that counts may show. (On the paragraph itself the
        // character set is what its text is not written in.)
        s->ASet(c.byStyles ? WPAT_NumberFONT : WPAT_CharFont, fontNr);
        s->ASet(c.byStyles ? WPAT_NumberFONTColor : WPAT_CharColor, color);
        s->ASet(c.byStyles ? WPAT_NumberFONTSIZE : WPAT_CharFontSize, 1800); // 18 pt
        // From here on the decoys: Tahoma, red and 8 points go to the set of attributes that must
        // be ignored. If the painter read the wrong set, the name, height and colour checked below
        // would all differ.
        s->ASet(c.byStyles ? WPAT_CharFont : WPAT_NumberFONT, other);
        s->ASet(c.byStyles ? WPAT_CharColor : WPAT_NumberFONTColor, otherColor);
        s->ASet(c.byStyles ? WPAT_CharFontSize : WPAT_NumberFONTSIZE, 800);
        f.Layout();
        const QString number = p->GetNumberText();
        ASSERT_FALSE(number.isEmpty()) << c.what;
        // Makes sure the case really tests a bullet and not a number that happens to be written
        // plain.
        if (!*c.text) {
            ASSERT_EQ(number, QString(QChar(0x2022))) << c.what;
        }
        auto canvas = f.Paint();
        const CanvasRecord* num = FramesFixture::TextRecord(*canvas, number);
        ASSERT_NE(num, nullptr) << c.what << ": " << PaintFixture::Texts(*canvas).toStdString();
        EXPECT_EQ(num->placed().font.bold, c.bold) << c.what;
        EXPECT_EQ(num->placed().font.italic, c.italic) << c.what;
        // Font name, height and colour come from the attributes that count, while bold and italic
        // follow the text unless the number is in a symbol font or is a bullet.
        EXPECT_EQ(num->placed().font.name, QString::fromUtf8(c.font)) << c.what;
        EXPECT_EQ(num->placed().font.height, 150) << c.what; // 18 pt at 600 dpi
        EXPECT_EQ(num->placed().font.color, QColor(0, 0x80, 0)) << c.what;
        // The text itself keeps its own style.
        const CanvasRecord* text =
            FramesFixture::TextRecord(*canvas, QStringLiteral("Fett und schräg"));
        ASSERT_NE(text, nullptr) << c.what;
        EXPECT_TRUE(text->placed().font.bold && text->placed().font.italic) << c.what;
    }
}
