// Objects positioned beside the text, and the decimal alignment of cell
// paragraphs (600 dpi: 1440 twips = 600 pixels; the page is 1200 pixels
// square, by default with margins of 300).
#include "line_x_fixture.h"

#include "engine/layout/paragraph_objects.h"
#include "engine/layout/tab_stops.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

#include <optional>

using namespace verbora;
using namespace verbora::testing;

namespace {

// An object of w x h twips at `at`, positioned relative to its paragraph
// (or the page) with `extra` in its mode.
TWPTextObj* PutPositioned(TParagraph* p, int32_t at, int32_t w, int32_t h, TTextObjWrap wrap,
                          std::optional<TWPTextObjMode> extra = {}, bool toPage = false) {
    TWPTextObj* obj = p->InsertNewObject(at, wpobjImage, false, false, 0);
    obj->SetWidth(w);
    obj->SetHeight(h);
    TWPTextObjModes m = obj->Mode();
    m.insert(toPage ? wpobjRelativeToPage : wpobjRelativeToParagraph);
    if (extra) m.insert(*extra);
    obj->SetMode(m);
    obj->SetPositionMode(toPage ? wpotPage : wpotPar);
    obj->SetWrap(wrap);
    obj->SetRelX(0);
    obj->SetRelY(0);
    return obj;
}

} // namespace

TEST(FormatPositionedObjects, HorizontalPlaceByTheObjectsMode) {
    struct Case {
        const char* name;
        std::optional<TWPTextObjMode> mode;
        int32_t marginL, marginR; // twips
        int32_t relX;             // after the layout
        int32_t x;                // the image record
    };
    const Case cases[] = {
        {"kept", {}, 720, 720, 100, 342},
        {"centred in the column", wpobjPositionAtCenter, 720, 720, 600, 550},
        {"at the right of the column", wpobjPositionAtRight, 720, 720, 1200, 800},
        // 113 twips are 47 pixels.
        {"equal margins: the right one", wpobjPositionInMargin, 720, 720, 1553, 947},
        {"the wider left margin", wpobjPositionInMargin, 1440, 360, -353, 453},
        {"the wider right margin", wpobjPositionInMargin, 360, 1440, 1193, 647},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        f.doc.Header()->SetLeftMargin(c.marginL);
        f.doc.Header()->SetRightMargin(c.marginR);
        TParagraph* p = f.body->FirstPar();
        p->SetText(QStringLiteral("abc"), TWPCharAttr{});
        TWPTextObj* obj = PutPositioned(p, 0, 240, 240, wpwrRight, c.mode);
        obj->SetRelX(100);
        f.Format();
        const TWPVirtPage* page = f.body->GetAPage(0);
        ASSERT_EQ(page->ImageRefCount(), 1) << c.name;
        EXPECT_EQ(obj->RelX(), c.relX) << c.name;
        EXPECT_EQ(page->GetImageRef(0)->x, c.x) << c.name;
        EXPECT_EQ(page->GetImageRef(0)->w, 100) << c.name;
        // Placing the object changes none of the paragraph's characters:
        // the paragraph is not left awaiting measuring (a header's lines
        // in that state are not painted).
        EXPECT_FALSE(p->prop.contains(paprMustInit)) << c.name;
        // Laid out again, it stays where it is.
        f.Format();
        EXPECT_EQ(obj->RelX(), c.relX) << c.name << " (again)";
    }
}

TEST(FormatPositionedObjects, PageRelativeObjectsStandAtTheirOffsets) {
    FormatFixture f;
    TParagraph* p = f.body->FirstPar();
    p->SetText(QStringLiteral("abc"), TWPCharAttr{});
    TWPTextObj* obj = PutPositioned(p, 1, 240, 480, wpwrBoth, {}, true);
    obj->SetRelX(1440);
    obj->SetRelY(720);
    f.Format();
    const TWPVirtPage* page = f.body->GetAPage(0);
    ASSERT_EQ(page->ImageRefCount(), 1);
    const TWPVirtPageImage* img = page->GetImageRef(0);
    EXPECT_EQ(img->textobj, obj);
    EXPECT_EQ(img->x, 600);
    EXPECT_EQ(img->y, 300);
    EXPECT_EQ(img->w, 100);
    EXPECT_EQ(img->h, 200);
    EXPECT_EQ(img->AnchorX, 300);
    EXPECT_EQ(img->AnchorY, 300); // the paragraph's top
    EXPECT_TRUE(img->Mode.contains(wpImgLeftWrap));
    EXPECT_TRUE(img->Mode.contains(wpImgRightWrap));
}

TEST(FormatPositionedObjects, ObjectsMoveTheTextBelowOrBesideOrTheParagraphOn) {
    struct Case {
        int32_t linesBefore; // of 20 pixels, in the paragraph before
        int32_t heightTw;
        int32_t page; // where the object's paragraph goes
        TTextObjWrap wrap;
    };
    const Case cases[] = {{0, 240, 0, wpwrUseWholeLine},
                          {20, 120, 0, wpwrUseWholeLine},
                          {28, 480, 1, wpwrUseWholeLine},
                          {26, 240, 1, wpwrUseWholeLine},
                          // Any object beside the text that would reach below the page
                          // takes its paragraph on.
                          {26, 240, 1, wpwrRight},
                          {20, 120, 0, wpwrRight}};
    for (const Case& c : cases) {
        FormatFixture f;
        TParagraph* first = f.body->FirstPar();
        first->SetText(QStringLiteral("abcdefghi ").repeated(6 * c.linesBefore), TWPCharAttr{});
        if (c.linesBefore == 0) first->SetText(QString(), TWPCharAttr{});
        TParagraph* p = f.AddPar(QStringLiteral("text"));
        PutPositioned(p, 0, 720, c.heightTw, c.wrap);
        f.Format();
        ASSERT_EQ(p->LineCount(), 1) << c.linesBefore;
        EXPECT_EQ(p->Lines[0].PageNum, c.page) << c.linesBefore;
        const TWPVirtPage* page = f.body->GetAPage(c.page);
        ASSERT_EQ(page->ImageRefCount(), 1) << c.linesBefore;
        const TWPVirtPageImage* img = page->GetImageRef(0);
        const TWPVirtPageImageLineRef* line = f.Line(c.page, p->Lines[0].PageLineNr - 1);
        ASSERT_NE(line, nullptr);
        // The text starts below the object, or beside it.
        if (c.wrap == wpwrUseWholeLine)
            EXPECT_GE(line->Y, img->y + img->h) << c.linesBefore;
        else
            EXPECT_GE(line->x, img->x + img->w) << c.linesBefore;
        if (c.page == 1) {
            EXPECT_EQ(f.body->GetAPage(0)->ImageRefCount(), 0);
        }
    }
}

TEST(PlaceParagraphObjects, WholeLineObjectsAndTheFirstLinesNeeds) {
    FormatFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("ab cd"));
    f.Measure(p);
    PutPositioned(p, 0, 720, 480, wpwrUseWholeLine); // 200 pixels high
    f.Format();
    TWPVirtPage* page = f.body->GetAPage(0);
    struct Case {
        int32_t yoff;
        int32_t relY;       // twips
        int32_t charHeight; // stored for the object's character
        bool next;
        int32_t moveDown;
    };
    // The rectangle is 600 pixels high; the object 200 pixels.
    const Case cases[] = {{0, 0, 20, false, 200}, {500, 0, 20, true, 0}, {399, 0, 20, false, 200},
                          {0, 0, 0, false, 0},    {0, 48, 20, false, 0}, {0, 40, 20, false, 217},
                          {100, 960, 20, true, 0}};
    for (const Case& c : cases) {
        page->FreeImages();
        p->GetObjectRef(0)->SetRelY(c.relY);
        p->CharPos[0].Height = uint16_t(c.charHeight);
        TWPParObjectsContext ctx;
        ctx.page = page;
        ctx.par = p;
        ctx.lineX = 300;
        ctx.y = 320;
        ctx.areaW = 600;
        ctx.yoff = c.yoff;
        ctx.maxh = 600;
        const TWPParObjectsPlacement r = PlaceParagraphObjects(ctx);
        EXPECT_TRUE(r.positioned);
        EXPECT_EQ(r.needsNextRect, c.next) << c.yoff << "/" << c.relY;
        EXPECT_EQ(r.moveDown, c.moveDown) << c.yoff << "/" << c.relY;
        EXPECT_EQ(page->ImageRefCount(), c.next ? 0 : 1) << c.yoff << "/" << c.relY;
        if (c.next) continue;
        EXPECT_EQ(r.firstCharHeight, 20);
        EXPECT_EQ(r.firstWordWidth, 20); // "ab", the object not counted
    }
}

TEST(FormatDecimalInCells, TheFirstLineMovesToTheDecimalStop) {
    struct Case {
        const char* name;
        const char* text;
        char16_t docDecimal;
        bool cell, noAuto;
        int32_t stop; // twips
        int extraStops;
        int32_t x; // of the line
    };
    // The stop at 1440 twips lies at the right edge, 900: 4 pixels before it.
    const Case cases[] = {
        {"a comma", "12,5", 0, true, false, 1440, 0, 876},
        {"the document's comma", "12,5", ',', true, false, 1440, 0, 876},
        {"the decimal character before a comma", "1.5,25", '.', true, false, 1440, 0, 886},
        {"no separator: the whole text", "125", 0, true, false, 1440, 0, 866},
        {"up to the first tab", "12\t,5", 0, true, false, 1440, 0, 876},
        {"wpfNoAutoDecTabInTable", "12,5", 0, true, true, 1440, 0, 300},
        {"two stops", "12,5", 0, true, false, 1440, 1, 300},
        {"not in a cell", "12,5", 0, false, false, 1440, 0, 300},
        {"a tab first", "\t12,5", 0, true, false, 1440, 0, 300},
        // The stop at 1000 twips is x 717: the text before its last blank
        // ends there.
        {"too long: the text before the last blank",
         "aaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", 0, true, false, 1000, 0, 677},
        {"too long, no blank", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0, true, false,
         1000, 0, 300},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        struct Guard {
            char16_t old = DefaultDecimalTabChar();
            ~Guard() { DefaultDecimalTabChar() = old; }
        } guard;
        DefaultDecimalTabChar() = u'.';
        f.doc.Header()->SetDecimalTabChar(c.docDecimal);
        if (c.noAuto) AddOption(f.doc, wpfNoAutoDecTabInTable);
        TParagraph* p = f.AddPar(QString::fromLatin1(c.text));
        if (c.cell) p->prop.insert(paprIsTable);
        p->TabstopAdd(c.stop, tkDecimal);
        if (c.extraStops) p->TabstopAdd(c.stop + 100, tkLeft);
        f.Format();
        ASSERT_GE(p->LineCount(), 1) << c.name;
        const TWPVirtPageImageLineRef* line = f.Line(0, p->Lines[0].PageLineNr - 1);
        ASSERT_NE(line, nullptr) << c.name;
        EXPECT_EQ(line->x, c.x) << c.name;
    }
}

TEST(FormatPositionedObjects, AParagraphMovedToTheNextColumnTakesItsObjectsAlong) {
    FormatFixture f;
    // Two columns of 250 pixels side by side, 600 pixels high.
    f.doc._InternOnMeasurePage = [](TWPRTFDataCollectionBase*, TWPMeasurePageParam& m) {
        m.RTFpage->_AbortInit = true;
        m.RTFpage->ClearFreeRects();
        for (int32_t i = 0; i < 2; ++i) {
            TWPVirtPagePrintRect* r = m.RTFpage->GetFreeRect(i);
            r->x = 300 + 350 * i;
            r->Y = 300;
            r->w = 250;
            r->maxh = r->maxhmax = 600;
        }
    };
    f.body->FirstPar()->SetText(QStringLiteral("a"), TWPCharAttr{});
    for (int i = 1; i < 29; ++i)
        f.AddPar(QStringLiteral("a"));
    // 580 pixels used: the paragraph's first line, 40 pixels high, does not
    // fit; its object, 200 pixels above it, would.
    TParagraph* p = f.AddPar(QStringLiteral("text"));
    TWPTextObj* obj = PutPositioned(p, 0, 240, 240, wpwrRight);
    obj->SetRelY(-480);
    f.Measure(p);
    p->prop.erase(paprMustInit);
    p->CharPos[1].Height = 40;
    p->CharPos[1].BASE = 32;
    f.Format();
    ASSERT_GE(p->LineCount(), 1);
    const TWPVirtPageImageLineRef* line = f.Line(0, p->Lines[0].PageLineNr - 1);
    ASSERT_NE(line, nullptr);
    EXPECT_GE(line->x, 650);
    const TWPVirtPage* page = f.body->GetAPage(0);
    ASSERT_EQ(page->ImageRefCount(), 1);
    EXPECT_EQ(page->GetImageRef(0)->x, 650);
    EXPECT_EQ(page->GetImageRef(0)->y, 100);
}

TEST(FormatPositionedObjects, InAHeaderAnObjectReachingBelowKeepsItsParagraph) {
    // Text beside the object or over it; below it there is no room.
    for (TTextObjWrap wrap : {wpwrRight, wpwrNone}) {
        FormatFixture f;
        TWPRTFDataBlock* header = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
        ASSERT_NE(header, nullptr);
        header->FirstPar()->SetText(QStringLiteral("Grundschule am See"), TWPCharAttr{});
        TParagraph* logo = header->AppendNewPar(true);
        logo->SetText(QStringLiteral("Logo"), TWPCharAttr{});
        // 700 pixels: taller than the header's page of 600.
        PutPositioned(logo, 0, 720, 1680, wrap);
        header->ReformatSpecial(600, 600, FormatFixture::PageTw, FormatFixture::PageTw, 720, 720,
                                720, 720, false);
        EXPECT_EQ(header->StandardPage()->LineCount(), 2) << int(wrap);
        EXPECT_EQ(logo->LineCount(), 1) << int(wrap);
        EXPECT_EQ(header->StandardPage()->ImageRefCount(), 1) << int(wrap);
    }
}
