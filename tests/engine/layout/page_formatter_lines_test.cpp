// Line building on the page: hyphenation at marked points and through the
// document's handler, and narrow cells (fixed-metric device: 10 pixels a
// character; a hyphen of an 11 pt font is estimated at 46 pixels at 600 dpi).
#include "formatter_fixture.h"

#include "engine/layout/page_formatter_lines.h"
#include "engine/model/attr_codes.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

TEST(FormatHyphenation, BreaksAsACaseTable) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<int> marked;  // hyphenation points before these characters
        bool useHyphenation;      // wpUseHyphenation
        bool disabled;            // paprDisableHyphenation
        std::vector<int> handler; // points the handler gives; none: no handler
        int handlerCount;         // the count the handler claims
        const char* lines;
        bool hyphenated; // the first line ends at a hyphenation point
    };
    const Case cases[] = {
        {"marked point", "abcdefghijklmno", {4}, true, false, {}, 0, "abcd|efghijklmn|o", true},
        {"option off", "abcdefghijklmno", {4}, false, false, {}, 0, "abcdefghij|klmno", false},
        {"disabled", "abcdefghijklmno", {4}, true, true, {}, 0, "abcdefghij|klmno", false},
        // 70 pixels and the hyphen exceed the line.
        {"point too far", "abcdefghijklmno", {7}, true, false, {}, 0, "abcdefghij|klmno", false},
        {"a later blank wins", "abcd efghijklm", {2}, true, false, {}, 0, "abcd |efghijklm", false},
        // No point before a line's first letter.
        {"first letter", "abcdefghijklmno", {0}, true, false, {}, 0, "abcdefghij|klmno", false},
        {"handler", "abcdefghijklmno", {}, true, false, {2, 4, 5, 9}, 4, "abcde|fghijklmno", true},
        {"handler after a blank",
         "ab cdefghijklm",
         {},
         true,
         false,
         {2, 3},
         2,
         "ab cd|efghijklm",
         true},
        {"handler, option off",
         "abcdefghijklmno",
         {},
         false,
         false,
         {5},
         1,
         "abcdefghij|klmno",
         false},
        {"handler lies", "abcdefghijklmno", {}, true, false, {0, 40}, 9, "abcdefghij|klmno", false},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        if (c.useHyphenation) {
            TWPFormatOptions o = f.doc.FormatOptions();
            o.insert(wpUseHyphenation);
            f.doc.SetFormatOptions(o);
        }
        std::vector<std::pair<int32_t, int32_t>> asked;
        if (c.handlerCount > 0) {
            f.doc.OnHyphenate = [&](TWPRTFDataCollectionBase*, TParagraph*, int32_t start,
                                    int32_t length, std::vector<int32_t>& points, int32_t& count) {
                asked.emplace_back(start, length);
                points = c.handler;
                count = c.handlerCount;
            };
        }
        TParagraph* p = f.AddPar(QString::fromLatin1(c.text));
        p->ASet(WPAT_IndentRight, 1200); // 100 pixels: 10 characters
        for (int k : c.marked)
            p->CharAttr[size_t(k)] |= WPCharFlagHyphenPoint;
        if (c.disabled) p->prop.insert(paprDisableHyphenation);
        f.Format();
        EXPECT_EQ(FormatFixture::LineTexts(p).toStdString(), c.lines) << c.name;
        ASSERT_GE(p->LineCount(), 2) << c.name;
        const TWPVirtPageImageLineRef* first = f.Line(0, p->Lines[0].PageLineNr - 1);
        const TWPVirtPageImageLineRef* second = f.Line(0, p->Lines[1].PageLineNr - 1);
        ASSERT_NE(first, nullptr) << c.name;
        ASSERT_NE(second, nullptr) << c.name;
        EXPECT_EQ(first->lineflags & WPLineFlagHyphenated, c.hyphenated ? WPLineFlagHyphenated : 0u)
            << c.name;
        EXPECT_EQ(second->lineflags & WPLineFlagHyphenated, 0u) << c.name;
        EXPECT_EQ(p->prop.contains(paprHasHyphenation), c.hyphenated) << c.name;
        if (c.handlerCount > 0 && c.useHyphenation) {
            ASSERT_FALSE(asked.empty()) << c.name;
            // The word that did not fit, from its start.
            const int32_t start = QString::fromLatin1(c.text).indexOf(' ') + 1;
            EXPECT_EQ(asked[0].first, start) << c.name;
            EXPECT_EQ(asked[0].second, int32_t(strlen(c.text)) - start) << c.name;
        } else {
            EXPECT_TRUE(asked.empty()) << c.name;
        }
    }
}

TEST(FormatHyphenation, HyphenWidthIsHalfTheFontSize) {
    FormatFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("ab"), f.Attr(QString(), 2400));
    // 24 pt at 600 dpi: 200 pixels, half of it 100.
    EXPECT_EQ(WPHyphenWidth(p, 0, 600), 100);
}

TEST(FormatNarrowCell, StopsWrappingAfterSevenLines) {
    struct Case {
        int32_t width; // pixels of the rectangle
        bool cell;     // a table-cell paragraph
        int lines;
        int lastLength;
    };
    // 26 characters without a blank, broken at the character.
    const Case cases[] = {
        {10, true, 7, 20},  // the seventh line starts at 6 (below 14): the rest stays there
        {20, true, 7, 14},  // it starts at 12
        {30, true, 9, 2},   // it starts at 18: breaking goes on
        {20, false, 13, 2}, // not a cell
    };
    for (const Case& c : cases) {
        FormatFixture f;
        const int32_t width = c.width;
        f.doc._InternOnMeasurePage = [width](TWPRTFDataCollectionBase*, TWPMeasurePageParam& p) {
            p.RTFpage->_AbortInit = true;
            p.RTFpage->ClearFreeRects();
            TWPVirtPagePrintRect* r = p.RTFpage->GetFreeRect(0);
            r->x = r->Y = 300;
            r->w = width;
            r->maxh = r->maxhmax = 600;
        };
        TParagraph* p = f.body->FirstPar();
        p->SetText(QStringLiteral("abcdefghijklmnopqrstuvwxyz"), TWPCharAttr{});
        if (c.cell) p->prop.insert(paprIsTable);
        f.Format();
        ASSERT_EQ(p->LineCount(), c.lines) << c.width << c.cell;
        EXPECT_EQ(p->Lines.back().CharPLen, c.lastLength) << c.width << c.cell;
        EXPECT_EQ(p->Lines.back().CharStart + p->Lines.back().CharPLen, 26);
    }
}

namespace {

// An image object of w x h twips at `at` (600 dpi: 1440 twips = 600 pixels).
TWPTextObj* PutImage(TParagraph* p, int32_t at, int32_t w, int32_t h) {
    TWPTextObj* obj = p->InsertNewObject(at, wpobjImage, false, false, 0);
    obj->SetWidth(w);
    obj->SetHeight(h);
    return obj;
}

// An image standing beside the text, relative to its paragraph.
TWPTextObj* PutFloating(TParagraph* p, int32_t at, int32_t w, int32_t h, TTextObjWrap wrap) {
    TWPTextObj* obj = PutImage(p, at, w, h);
    TWPTextObjModes m = obj->Mode();
    m.insert(wpobjRelativeToParagraph);
    obj->SetMode(m);
    obj->SetPositionMode(wpotPar);
    obj->SetWrap(wrap);
    obj->SetRelX(0);
    obj->SetRelY(0);
    return obj;
}

struct Status {
    int32_t code;
    std::string text;
};

void RecordStatus(FormatFixture& f, std::vector<Status>& out) {
    f.doc.OnStatus = [&out](TWPRTFDataCollectionBase*, int32_t code, const QString& msg, uint32_t) {
        if (code != WPStatusReformat) out.push_back({code, msg.toStdString()});
    };
}

} // namespace

TEST(FormatObjects, AnObjectWiderThanTheColumnIsScaledToIt) {
    struct Case {
        int32_t wTw, hTw;
        int32_t w, h; // pixels after the layout
    };
    // The column is 600 pixels; one screen pixel at 600 dpi is 7 pixels.
    const Case cases[] = {
        {2880, 720, 593, 148}, // 1200 x 300 keeps its proportions
        {28800, 10, 593, 3},   // at least 3 pixels high
        {720, 240, 300, 100},  // small enough: unchanged
        {720, 2880, 148, 593}, // taller than the column
    };
    for (const Case& c : cases) {
        FormatFixture f;
        TParagraph* p = f.body->FirstPar();
        p->SetText(QStringLiteral("ab"), TWPCharAttr{});
        PutImage(p, 1, c.wTw, c.hTw);
        f.Format();
        EXPECT_EQ(p->CharPos[1].Width, c.w) << c.wTw << "x" << c.hTw;
        EXPECT_EQ(p->CharPos[1].Height, c.h) << c.wTw << "x" << c.hTw;
        ASSERT_EQ(p->LineCount(), c.w > 580 ? 3 : 1) << c.wTw;
    }
}

TEST(FormatObjects, LinesFlowBesideAFloatingImage) {
    FormatFixture f;
    TParagraph* p = f.body->FirstPar();
    p->SetText(QStringLiteral("abcdefghi ").repeated(30), TWPCharAttr{});
    // 300 x 100 pixels at the paragraph's left edge, text on its right.
    PutFloating(p, 0, 720, 240, wpwrRight);
    f.Format();
    const TWPVirtPage* page = f.body->GetAPage(0);
    ASSERT_EQ(page->ImageRefCount(), 1);
    const TWPVirtPageImage* img = page->GetImageRef(0);
    EXPECT_EQ(img->x, 300);
    EXPECT_EQ(img->y, 300); // at the paragraph's top, beside its first line
    EXPECT_EQ(img->w, 300);
    EXPECT_EQ(img->h, 100);
    EXPECT_TRUE(img->Mode.contains(wpImgRightWrap));
    // Lines meeting the image start right of it and a gap of 1/25 inch.
    for (int32_t i = 0; i < page->LineCount(); ++i) {
        const TWPVirtPageImageLineRef* l = page->LineAt(i);
        const bool beside = l->Y < 400;
        EXPECT_EQ(l->x, beside ? 624 : 300) << i;
        EXPECT_EQ(l->w, beside ? 276 : 600) << i;
        EXPECT_EQ(l->h, 20) << i; // the image takes no room in the line
    }
    EXPECT_EQ(FormatFixture::LineTexts(p).section('|', 0, 0).size(), 21); // object + 2 words
}

// The paragraphs after the picture's own flow beside it too while it
// reaches down, and below it from the left edge again.
TEST(FormatObjects, TheNextParagraphsFlowBesideAnEarlierParagraphsImage) {
    FormatFixture f;
    TParagraph* p = f.body->FirstPar();
    p->SetText(QStringLiteral("abc"), TWPCharAttr{});
    // 300 x 100 pixels at the paragraph's top; the paragraph has one line.
    PutFloating(p, 0, 720, 240, wpwrRight);
    std::vector<TParagraph*> next;
    for (int i = 0; i < 6; ++i)
        next.push_back(f.AddPar(QStringLiteral("abcdefghi")));
    f.Format();
    const TWPVirtPageImage* img = f.body->GetAPage(0)->GetImageRef(0);
    ASSERT_NE(img, nullptr);
    for (TParagraph* q : next) {
        ASSERT_EQ(q->LineCount(), 1);
        const TWPVirtPageImageLineRef* l = f.Line(0, q->Lines[0].PageLineNr - 1);
        ASSERT_NE(l, nullptr);
        const bool beside = l->Y < img->y + img->h;
        EXPECT_EQ(l->x, beside ? 624 : 300) << l->Y;
    }
    // Lines of 20 pixels from 300: 320 to 380 beside, 400 and 420 below.
    EXPECT_EQ(f.Line(0, next[3]->Lines[0].PageLineNr - 1)->x, 624);
    EXPECT_EQ(f.Line(0, next[4]->Lines[0].PageLineNr - 1)->x, 300);
}

TEST(FormatObjects, ALineThatCannotStartBesideAnObjectMovesBelowIt) {
    FormatFixture f;
    TParagraph* p = f.body->FirstPar();
    p->SetText(QStringLiteral("abcdefghi"), TWPCharAttr{});
    PutFloating(p, 0, 720, 240, wpwrUseWholeLine);
    f.Format();
    ASSERT_EQ(f.body->GetAPage(0)->LineCount(), 1);
    // The image covers y 300 to 400; the line starts one pixel below it.
    EXPECT_EQ(f.Line(0, 0)->Y, 401);
    EXPECT_EQ(f.Line(0, 0)->x, 300);
}

TEST(FormatObjects, NoRoomOnThePageShrinksTheObjectAtTheLineStartOrMovesOn) {
    for (bool imageFirst : {true, false}) {
        FormatFixture f;
        std::vector<Status> status;
        RecordStatus(f, status);
        TParagraph* p = f.body->FirstPar();
        p->SetText(QStringLiteral("abcdefghi"), TWPCharAttr{});
        // A whole-line image from y 320 to the page's bottom edge.
        PutFloating(p, 9, 720, 1440, wpwrUseWholeLine);
        if (imageFirst) PutImage(p, 0, 2880, 2880);
        f.Format();
        ASSERT_FALSE(status.empty()) << imageFirst;
        if (imageFirst) {
            EXPECT_EQ(status[0].code, 11);
            EXPECT_EQ(status[0].text, "Image was shrinked on page 1");
            // Scaled to the room left: the width of the column, its height.
            EXPECT_LE(p->CharPos[0].Width, 600);
            EXPECT_EQ(p->CharPos[0].Width, p->CharPos[0].Height);
            EXPECT_EQ(p->Lines[0].PageNum, 0);
        } else {
            EXPECT_EQ(status[0].code, 12);
            EXPECT_EQ(status[0].text, "Internal Reformat Error #1");
            // The text went on to a later page, where it found room.
            ASSERT_EQ(p->LineCount(), 1);
            EXPECT_GE(p->Lines[0].PageNum, 1);
            EXPECT_LE(f.body->_PageListCount(), 3);
        }
    }
}

TEST(FormatLineFlags, SpecialTextKindsOfTheObjectsInALine) {
    struct Case {
        TWPTextObjType type;
        const char* name; // for the table of contents: a merge field so named
        uint32_t flag;
    };
    const Case cases[] = {
        {wpobjHyperlink, "", WPLineFlagHyperlink},
        {wpobjBookmark, "", WPLineFlagBookmark},
        {wpobjTextProtection, "", WPLineFlagProtected},
        {wpobjMergeField, "", WPLineFlagAutomaticText},
        {wpobjMergeField, "_TOC_1", WPLineFlagTableOfContents},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        // Three lines of 60 characters; the pair encloses a word of line 1.
        TParagraph* p = f.body->FirstPar();
        p->SetText(QStringLiteral("abcdefghi ").repeated(18), TWPCharAttr{});
        TParagraph* next = f.AddPar(QStringLiteral("next"));
        TWPTextObj* open = p->InsertNewObject(62, c.type, true, false, 0);
        TWPTextObj* close = p->InsertNewObject(66, c.type, true, true, 0);
        open->SetName(QString::fromLatin1(c.name));
        close->SetName(QString::fromLatin1(c.name));
        f.Format();
        ASSERT_EQ(p->LineCount(), 3) << c.name;
        const uint32_t kinds = 0x400 | 0x800 | 0x1000 | 0x2000 | 0x400000;
        EXPECT_EQ(f.Line(0, 0)->lineflags & kinds, 0u) << int(c.type);
        EXPECT_EQ(f.Line(0, 1)->lineflags & kinds, c.flag) << int(c.type);
        EXPECT_EQ(f.Line(0, 2)->lineflags & kinds, 0u) << int(c.type);
        EXPECT_EQ(f.Line(0, 3)->Par, next);
        EXPECT_EQ(f.Line(0, 3)->lineflags & kinds, 0u) << int(c.type);
    }
}

TEST(FormatLineFlags, AnOpenKindCarriesToTheFollowingLines) {
    FormatFixture f;
    TParagraph* p = f.body->FirstPar();
    p->SetText(QStringLiteral("abcdefghi ").repeated(12), TWPCharAttr{});
    TParagraph* next = f.AddPar(QStringLiteral("next"));
    // A bookmark opened on the first line and closed in the next paragraph.
    p->InsertNewObject(3, wpobjBookmark, true, false, 0);
    next->InsertNewObject(2, wpobjBookmark, true, true, 0);
    f.Format();
    ASSERT_EQ(f.body->GetAPage(0)->LineCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(f.Line(0, i)->lineflags & WPLineFlagBookmark, WPLineFlagBookmark) << i;
}

// Objects measured on their page: a scanned page in a text area about as
// high as the page keeps its width and only gives up its height beyond the
// page; in a header or footer an object taller than half the page, or any
// object with wpAllowFullWidthImagesInHeaderFooter, may take the page's
// width. The page is 1200 x 1200 pixels; one screen pixel is 7.
TEST(FormatObjects, ObjectsFittedToTheirPage) {
    struct Case {
        const char* name;
        bool header;
        bool noMargins;
        bool fullWidth; // wpAllowFullWidthImagesInHeaderFooter
        int32_t wTw, hTw;
        int32_t w, h;
    };
    const Case cases[] = {
        // 1200 x 1250 pixels.
        {"a scanned page without margins", false, true, false, 2880, 3000, 1200, 1193},
        {"a scanned page with margins is scaled", false, false, false, 2880, 3000, 569, 593},
        // 2400 x 1300 pixels: fitted to the page width and the area height.
        {"in a header, taller than half the page", true, false, false, 5760, 3120, 1094, 593},
        {"in the body the same object", false, false, false, 5760, 3120, 593, 321},
        // 1800 x 300 pixels.
        {"in a header, low", true, false, false, 4320, 720, 593, 98},
        {"in a header, low, full width allowed", true, false, true, 4320, 720, 1200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatFixture f;
        if (c.fullWidth) {
            TWPFormatOptionsEx2 o = f.doc.FormatOptionsEx2();
            o.insert(wpAllowFullWidthImagesInHeaderFooter);
            f.doc.SetFormatOptionsEx2(o);
        }
        const int32_t margin = c.noMargins ? 0 : FormatFixture::MarginTw;
        TParagraph* p = nullptr;
        if (c.header) {
            TWPRTFDataBlock* header = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
            ASSERT_NE(header, nullptr);
            p = header->FirstPar();
            p->SetText(QStringLiteral("ab"), TWPCharAttr{});
            PutImage(p, 1, c.wTw, c.hTw);
            header->ReformatSpecial(600, 600, FormatFixture::PageTw, FormatFixture::PageTw, margin,
                                    margin, margin, margin, false);
        } else {
            for (auto set : {&TTextHeader::SetLeftMargin, &TTextHeader::SetRightMargin,
                             &TTextHeader::SetTopMargin, &TTextHeader::SetBottomMargin})
                (f.doc.Header()->*set)(margin);
            p = f.body->FirstPar();
            p->SetText(QStringLiteral("ab"), TWPCharAttr{});
            PutImage(p, 1, c.wTw, c.hTw);
            f.Format();
        }
        EXPECT_EQ(p->CharPos[1].Width, c.w);
        EXPECT_EQ(p->CharPos[1].Height, c.h);
    }
}
