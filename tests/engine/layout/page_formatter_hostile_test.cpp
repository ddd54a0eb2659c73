// Documents built to break the formatter: each run must end, with a sound
// layout or with the formatter's own exception, and leave no run state
// behind.
#include "formatter_fixture.h"

#include "engine/model/attr_codes.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

#include <functional>

using namespace verbora;
using namespace verbora::testing;

namespace {

int32_t TotalLines(TWPRTFDataBlock* b) {
    int32_t n = 0;
    for (int32_t i = 0; i < b->_PageListCount(); ++i)
        n += b->GetAPage(i)->LineCount();
    return n;
}

// Measures a paragraph now and gives its character `i` the size `w` x `h`.
void Resize(FormatFixture& f, TParagraph* p, int32_t i, int32_t w, int32_t h) {
    f.Measure(p);
    p->prop.erase(paprMustInit);
    p->CharPos[size_t(i)].Width = uint16_t(w);
    p->CharPos[size_t(i)].Height = uint16_t(h);
    p->CharPos[size_t(i)].BASE = uint16_t(h * 4 / 5);
}

// An image of w x h twips in the text of `p` at `at` (600 dpi: 1440 twips
// are 600 pixels).
TWPTextObj* PutImage(TParagraph* p, int32_t at, int32_t w, int32_t h) {
    TWPTextObj* obj = p->InsertNewObject(at, wpobjImage, false, false, 0);
    obj->SetWidth(w);
    obj->SetHeight(h);
    return obj;
}

// The line record of a paragraph's line `n`.
const TWPVirtPageImageLineRef* RecordOf(FormatFixture& f, TParagraph* p, int32_t n) {
    if (n < 0 || n >= p->LineCount()) return nullptr;
    const TLine& t = p->Lines[size_t(n)];
    return f.Line(t.PageNum, t.PageLineNr - 1);
}

} // namespace

TEST(PageFormatterHostile, Cases) {
    struct Case {
        const char* name;
        std::function<void(FormatFixture&)> build;
        const char* error; // the exception's text begins so; nullptr: none
        std::function<void(FormatFixture&)> check;
    };
    const Case cases[] = {
        {"page smaller than one line",
         [](FormatFixture& f) {
             f.doc.Header()->SetPageHeight(24); // 10 pixels
             f.doc.Header()->SetTopMargin(0);
             f.doc.Header()->SetBottomMargin(0);
             f.AddPar(QStringLiteral("x"));
         },
         "Page too small [", [](FormatFixture& f) { EXPECT_TRUE(f.doc._PageSizeToSmallError); }},
        {"text area of width 0",
         [](FormatFixture& f) {
             f.doc.Header()->SetLeftMargin(FormatFixture::PageTw / 2);
             f.doc.Header()->SetRightMargin(FormatFixture::PageTw / 2);
             f.AddPar(QStringLiteral("abc def"));
         },
         nullptr,
         [](FormatFixture& f) {
             // Nothing fits: every character stands on a line of its own,
             // a blank with the character before it.
             EXPECT_EQ(FormatFixture::LineTexts(f.body->_FFirstPar()),
                       QStringLiteral("a|b|c |d|e|f"));
         }},
        {"columns of width 0",
         [](FormatFixture& f) {
             // Two columns without width, three lines high each.
             f.doc._InternOnMeasurePage = [](TWPRTFDataCollectionBase*, TWPMeasurePageParam& p) {
                 p.RTFpage->_AbortInit = true;
                 p.RTFpage->ClearFreeRects();
                 for (int32_t i = 0; i < 2; ++i) {
                     TWPVirtPagePrintRect* r = p.RTFpage->GetFreeRect(i);
                     r->x = 300 + 300 * i;
                     r->Y = 300;
                     r->w = 0;
                     r->maxh = r->maxhmax = 60;
                 }
             };
             f.AddPar(QStringLiteral("abc defg"));
         },
         nullptr,
         [](FormatFixture& f) {
             TParagraph* p = f.body->LastPar();
             EXPECT_EQ(FormatFixture::LineTexts(p), QStringLiteral("a|b|c |d|e|f|g"));
             ASSERT_EQ(p->LineCount(), 7);
             // A character a line: three lines in each column, then the
             // next page.
             const int32_t x[] = {300, 300, 300, 600, 600, 600, 300};
             const int32_t page[] = {0, 0, 0, 0, 0, 0, 1};
             for (int32_t n = 0; n < 7; ++n) {
                 EXPECT_EQ(p->Lines[size_t(n)].PageNum, page[n]) << n;
                 const TWPVirtPageImageLineRef* l = RecordOf(f, p, n);
                 ASSERT_NE(l, nullptr) << n;
                 EXPECT_EQ(l->x, x[n]) << n;
                 EXPECT_EQ(l->w, 0) << n;
             }
         }},
        {"image taller than the page",
         [](FormatFixture& f) {
             TParagraph* p = f.AddPar(QStringLiteral("ab"));
             PutImage(p, 1, 1440, 14400); // 600 x 6000 pixels
             f.AddPar(QStringLiteral("after"));
         },
         nullptr,
         [](FormatFixture& f) {
             TParagraph* p = f.body->FirstPar();
             // Fitted into the text area (600 x 600) less one screen pixel
             // (7 at 600 dpi), keeping its proportions: 593 high, a tenth
             // of that wide.
             EXPECT_EQ(p->CharPos[1].Height, 593);
             EXPECT_EQ(p->CharPos[1].Width, 59);
             ASSERT_EQ(p->LineCount(), 1);
             EXPECT_EQ(p->Lines[0].PageNum, 0);
             // The line: the picture on the base line and the letters'
             // descent (4) below it.
             EXPECT_EQ(RecordOf(f, p, 0)->h, 597);
             EXPECT_EQ(f.body->LastPar()->Lines[0].PageNum, 1);
         }},
        {"object of 0 pixels",
         [](FormatFixture& f) {
             TParagraph* p = f.AddPar(QStringLiteral("ab"));
             PutImage(p, 1, 0, 0);
         },
         nullptr,
         [](FormatFixture& f) {
             TParagraph* p = f.body->LastPar();
             ASSERT_EQ(p->LineCount(), 1);
             EXPECT_EQ(p->Lines[0].CharPLen, 3);
             EXPECT_EQ(p->CharPos[1].Width, 0);
             EXPECT_EQ(RecordOf(f, p, 0)->h, 20);
             EXPECT_EQ(f.body->_PageListCount(), 1);
         }},
        {"object of 65,536 pixels",
         [](FormatFixture& f) {
             TParagraph* p = f.AddPar(QStringLiteral("ab"));
             PutImage(p, 1, 157287, 157287); // 65,536 pixels each way
         },
         nullptr,
         [](FormatFixture& f) {
             TParagraph* p = f.body->LastPar();
             // Measuring takes a size beyond 16 bits for one inch (600
             // pixels); the line fits it to the text area less one screen
             // pixel.
             EXPECT_EQ(p->CharPos[1].Width, 593);
             EXPECT_EQ(p->CharPos[1].Height, 593);
             // Nothing fits beside it: "a", the object on the next page, "b".
             ASSERT_EQ(p->LineCount(), 3);
             EXPECT_EQ(p->Lines[1].CharStart, 1);
             EXPECT_EQ(p->Lines[1].CharPLen, 1);
             EXPECT_EQ(p->Lines[0].PageNum, 0);
             EXPECT_EQ(p->Lines[1].PageNum, 1);
             EXPECT_EQ(RecordOf(f, p, 1)->h, 593);
             EXPECT_EQ(RecordOf(f, p, 1)->Y, 300);
         }},
        {"character taller than the page",
         [](FormatFixture& f) {
             f.AddPar(QStringLiteral("before"));
             TParagraph* p = f.AddPar(QStringLiteral("Xy"));
             Resize(f, p, 0, 100, 30000);
             f.AddPar(QStringLiteral("after"));
         },
         nullptr,
         [](FormatFixture& f) {
             // Taller than 8 inches and the text area (600 pixels): cut to
             // the area less 10 pixels, on a page of its own; the text goes
             // on after it.
             ASSERT_EQ(f.body->_PageListCount(), 3);
             EXPECT_EQ(f.body->GetAPage(1)->LineCount(), 1);
             EXPECT_EQ(f.Line(1, 0)->h, 590);
             EXPECT_EQ(f.body->_FFirstPar()->NextPar()->CharPos[0].Height, 590);
             EXPECT_EQ(f.Line(2, 0)->Par, f.body->LastPar());
         }},
        {"characters of width 0",
         [](FormatFixture& f) {
             TParagraph* p = f.AddPar(QString(500, QChar(u'x')));
             f.Measure(p);
             p->prop.erase(paprMustInit);
             for (TWPCharPos& c : p->CharPos)
                 c.Width = 0;
         },
         nullptr, [](FormatFixture& f) { EXPECT_EQ(f.body->_FFirstPar()->LineCount(), 1); }},
        {"character of 65535 pixels",
         [](FormatFixture& f) {
             TParagraph* p = f.AddPar(QStringLiteral("abWcd"));
             Resize(f, p, 2, 65535, 20);
         },
         nullptr,
         [](FormatFixture& f) {
             EXPECT_EQ(FormatFixture::LineTexts(f.body->_FFirstPar()), QStringLiteral("ab|W|cd"));
         }},
        {"10,000 keep-with-next paragraphs",
         [](FormatFixture& f) {
             TWPFormatOptionsEx2 o = f.doc.FormatOptionsEx2();
             o.erase(wpfNewKeepNSupport); // the chain test of one pass
             f.doc.SetFormatOptionsEx2(o);
             for (int i = 0; i < 10'000; ++i)
                 f.AddPar(QStringLiteral("k"))->ASet(WPAT_ParKeepN, 1);
         },
         nullptr,
         [](FormatFixture& f) {
             // A chain taller than a page never moves: full pages.
             ASSERT_EQ(f.body->_PageListCount(), 334);
             EXPECT_EQ(f.body->GetAPage(0)->LineCount(), 30);
             EXPECT_EQ(f.body->GetAPage(332)->LineCount(), 30);
             EXPECT_EQ(f.body->GetAPage(333)->LineCount(), 10);
         }},
        {"50 nested levels",
         [](FormatFixture& f) {
             TParagraph* p = f.AddPar(QStringLiteral("level 0"));
             for (int i = 1; i <= 50; ++i) {
                 p = f.body->InsertChildPar(p);
                 p->SetText(QStringLiteral("level %1").arg(i), TWPCharAttr{});
             }
         },
         nullptr,
         [](FormatFixture& f) {
             ASSERT_EQ(TotalLines(f.body), 51);
             int level = 0;
             for (TParagraph* p = f.body->_FFirstPar(); p; p = p->Next(), ++level) {
                 ASSERT_EQ(p->LineCount(), 1);
                 // 30 lines a page: the 31st level starts page 2.
                 EXPECT_EQ(p->Lines[0].PageNum, level / 30);
                 EXPECT_EQ(p->Lines[0].PageLineNr, level % 30 + 1);
             }
         }},
        {"200,000 characters without a blank",
         [](FormatFixture& f) { f.AddPar(QString(200'000, QChar(u'x'))); }, nullptr,
         [](FormatFixture& f) {
             TParagraph* p = f.body->_FFirstPar();
             EXPECT_EQ(p->LineCount(), 3334); // 60 characters a line
             EXPECT_EQ(f.body->_PageListCount(), 112);
             EXPECT_EQ(p->Lines.back().CharPLen, 200'000 - 3333 * 60);
         }},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        c.build(f);
        QString error;
        try {
            f.Format();
        } catch (const kesto::platform::EWPException& e) {
            error = e.Message();
        }
        if (c.error)
            EXPECT_TRUE(error.startsWith(QLatin1String(c.error)))
                << c.name << ": " << error.toStdString();
        else
            EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
        c.check(f);
        EXPECT_EQ(f.body->FCurrentFormatPar, nullptr) << c.name;
        for (TParagraph* p = f.body->_FFirstPar(); p; p = p->Next())
            ASSERT_EQ(p->TemporaryParams(), nullptr) << c.name;
    }
}
