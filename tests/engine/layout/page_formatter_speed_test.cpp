// The formatter's Format entry beyond one full pass: the speed reformat of
// the pages that changed, spliced into the old list, and the full reformat
// that resumes at the first page an edit touched. Both must give what a
// from-scratch layout gives, page for page (layout dumps compared).
#include "formatter_fixture.h"
#include "layout_dump.h"

#include "engine/document/data_cursor.h"
#include "engine/model/attr_codes.h"
#include "engine/model/block_link.h"
#include "engine/model/number_styles.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace verbora;
using namespace verbora::testing;

namespace {

// "abcdefghi " six times: exactly one line of 600 pixels (30 lines a page).
QString Lines(int count) {
    QString s;
    for (int i = 0; i < count * 6; ++i)
        s += QStringLiteral("abcdefghi ");
    return s;
}

// The first record where two dumps differ, for a readable failure.
std::string FirstDifference(const QStringList& a, const QStringList& b) {
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = i < a.size() ? a[i] : QStringLiteral("(none)");
        const QString y = i < b.size() ? b[i] : QStringLiteral("(none)");
        if (x != y) return QStringLiteral("%1: %2 / %3").arg(i).arg(x, y).toStdString();
    }
    return {};
}

constexpr int32_t Marker = -777;

// Marks the pages now in the list, so that a later layout shows which of
// them it kept (a page the formatter makes computes the field anew).
void MarkPages(TWPRTFDataBlock* b) {
    for (int32_t i = 0; i < b->_PageListCount(); ++i)
        b->GetAPage(i)->Fmaxy_on_page_possible = Marker;
}

std::vector<bool> KeptPages(TWPRTFDataBlock* b) {
    std::vector<bool> kept;
    for (int32_t i = 0; i < b->_PageListCount(); ++i)
        kept.push_back(b->GetAPage(i)->Fmaxy_on_page_possible == Marker);
    return kept;
}

// The dump split into pages; the paragraphs' TLine records apart.
struct SplitDump {
    std::vector<QStringList> pages;
    QStringList tlines;
};

SplitDump Split(const QStringList& dump) {
    SplitDump d;
    for (const QString& l : dump) {
        if (l.startsWith(QLatin1String("page "))) d.pages.emplace_back();
        if (l.startsWith(QLatin1String("tline")))
            d.tlines << l;
        else if (!d.pages.empty())
            d.pages.back() << l;
    }
    return d;
}

// The same layout page by page and in the TLine records; a failure names
// the first record that differs.
::testing::AssertionResult SameLayout(const SplitDump& got, const SplitDump& want) {
    if (got.pages.size() != want.pages.size())
        return ::testing::AssertionFailure()
               << got.pages.size() << " pages instead of " << want.pages.size();
    for (size_t i = 0; i < got.pages.size(); ++i) {
        const std::string d = FirstDifference(got.pages[i], want.pages[i]);
        if (!d.empty()) return ::testing::AssertionFailure() << "page " << i << ": " << d;
    }
    const std::string d = FirstDifference(got.tlines, want.tlines);
    if (!d.empty()) return ::testing::AssertionFailure() << "line records: " << d;
    return ::testing::AssertionSuccess();
}

// The layout a from-scratch Format gives the document as it stands.
SplitDump FromScratch(FormatFixture& f) {
    f.body->ClearVirtPages(); // also forgets what was kept for resuming
    f.Format();
    return Split(LayoutDump(f.body));
}

// `pars` paragraphs of `lines` lines each.
void Fill(FormatFixture& f, int pars, int lines) {
    for (int i = 0; i < pars; ++i)
        f.AddPar(Lines(lines));
}

// Types over the first character: the paragraph changes, its length not.
void Retype(TParagraph* p) {
    p->DeleteChars(0, 1);
    p->Insert(0, QStringLiteral("Z"), 0);
}

// Every call is a full reformat while the two-pass keep-with-next is on
// (the default): speed reformats need it off.
void AllowSpeedReformat(FormatFixture& f) {
    TWPFormatOptionsEx2 o = f.doc.FormatOptionsEx2();
    o.erase(wpfNewKeepNSupport);
    f.doc.SetFormatOptionsEx2(o);
}

TParagraph* Par(FormatFixture& f, int index) {
    TParagraph* p = f.body->_FFirstPar();
    for (int i = 0; p && i < index; ++i)
        p = p->NextPar();
    return p;
}

} // namespace

TEST(SpeedReformat, Cases) {
    struct Case {
        const char* name;
        int pars; // paragraphs of 10 lines each: 3 a page
        bool formatFirst;
        std::function<void(FormatFixture&)> edit;
        int32_t from, to; // to -2: the page count
        bool speedAfter;  // _LastReformatWasSpeedReformat afterwards
        std::vector<bool> kept;
        int32_t comparePages; // pages equal to a from-scratch layout; -1 all
    };
    const auto none = [](FormatFixture&) {};
    const Case cases[] = {
        {"no pages yet: in full", 12, false, none, 2, 3, false, {false, false, false, false}, -1},
        {"from page 1 restarts at 0",
         12,
         true,
         none,
         1,
         -2,
         true,
         {false, false, false, false},
         -1},
        {"from page 2",
         12,
         true,
         [](FormatFixture& f) { Retype(Par(f, 7)); },
         2,
         -2,
         true,
         {true, true, false, false},
         -1},
        // 14 paragraphs leave room on the last page for the table's row.
        {"page starting inside a row walks back",
         14,
         true,
         [](FormatFixture& f) {
             TParagraph* table = f.body->CreateTable(f.body->LastPar());
             TParagraph* row = table->AppendNewRow(true);
             TParagraph* cell = row->AppendNewCell(true);
             f.body->GetAPage(3)->SetStartPar(cell);
         },
         3,
         -2,
         true,
         {true, true, false, false, false},
         3},
        {"one page longer: in full",
         12,
         true,
         [](FormatFixture& f) { Par(f, 7)->SetText(Lines(40), TWPCharAttr{}); },
         2,
         -2,
         false,
         {false, false, false, false, false},
         -1},
        {"exactly one page shorter: in full",
         12,
         true,
         [](FormatFixture& f) {
             for (int i : {6, 7, 8, 9})
                 Par(f, i)->SetText(Lines(1), TWPCharAttr{});
         },
         2,
         -2,
         false,
         {false, false, false},
         -1},
        // Reaching the block's end two pages shorter: the old trailing
        // pages must not stay behind the new end.
        {"two pages shorter at the end: in full",
         14,
         true,
         [](FormatFixture& f) {
             for (int i = 7; i < 14; ++i)
                 Par(f, i)->SetText(Lines(1), TWPCharAttr{});
         },
         2,
         -2,
         false,
         {false, false, false},
         -1},
        // The walk ends after page 4; pages from ToPage on stay as they were.
        {"stopped after ToPage",
         24,
         true,
         [](FormatFixture& f) { Retype(Par(f, 7)); },
         2,
         4,
         true,
         {true, true, false, false, true, true, true, true},
         4},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        AllowSpeedReformat(f);
        Fill(f, c.pars, 10);
        if (c.formatFirst) {
            f.Format();
            MarkPages(f.body);
        }
        c.edit(f);
        const int32_t to = c.to == -2 ? f.body->_PageListCount() : c.to;
        f.body->Reformat(c.from, to);
        EXPECT_EQ(f.doc._LastReformatWasSpeedReformat, c.speedAfter) << c.name;
        EXPECT_EQ(KeptPages(f.body), c.kept) << c.name;
        for (int32_t i = 0; i < f.body->_PageListCount(); ++i)
            EXPECT_EQ(f.body->GetAPage(i)->RTFPageNr(), i) << c.name;
        const SplitDump got = Split(LayoutDump(f.body));
        const SplitDump want = FromScratch(f);
        const size_t n = c.comparePages < 0 ? want.pages.size() : size_t(c.comparePages);
        ASSERT_GE(got.pages.size(), n) << c.name;
        if (c.comparePages < 0) {
            EXPECT_EQ(got.pages.size(), want.pages.size()) << c.name;
            EXPECT_EQ(got.tlines, want.tlines) << c.name;
        }
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(got.pages[i], want.pages[i]) << c.name << " page " << i;
    }
}

TEST(SpeedReformat, HardBreakOnTheStartParagraphMakesNoEmptyPage) {
    FormatFixture f;
    AllowSpeedReformat(f);
    Fill(f, 12, 10);
    Par(f, 7)->prop.insert(paprNewPage); // page 3 starts with it
    f.Format();
    ASSERT_EQ(f.body->_PageListCount(), 5);
    ASSERT_EQ(f.body->GetAPage(3)->StartPar(), Par(f, 7));
    MarkPages(f.body);
    f.body->Reformat(3, 5);
    EXPECT_TRUE(f.doc._LastReformatWasSpeedReformat);
    ASSERT_EQ(f.body->_PageListCount(), 5);
    EXPECT_EQ(KeptPages(f.body), (std::vector<bool>{true, true, true, false, false}));
    EXPECT_TRUE(f.body->GetAPage(3)->StartedWithFF());
    EXPECT_EQ(f.Line(3, 0)->Par, Par(f, 7));
    EXPECT_EQ(f.Line(3, 0)->Y, 300);
}

namespace {

// A block that gives one page a number other than its index while it is
// laid out (as a page-measuring block might), once.
class RenumberingBlock : public TWPRTFDataBlock {
public:
    using TWPRTFDataBlock::TWPRTFDataBlock;
    int32_t BeforeFormatPar(TWPVirtPage* page, TParagraph* Par, TReformatProp&, TReformatProp&,
                            bool) override {
        if (Par == Renumber && Times > 0) {
            --Times;
            page->SetRTFPageNr(page->RTFPageNr() + 100);
        }
        ++Asked;
        return 0;
    }
    TParagraph* Renumber = nullptr;
    int Times = 0;
    int Asked = 0;
};

} // namespace

TEST(SpeedReformat, AMovedPageWithAnotherNumberRepeatsInFull) {
    LayoutStarted layout;
    TWPRTFDataCollectionBase doc([](TWPRTFDataCollectionBase& d) {
        return std::unique_ptr<TWPRTFDataBlock>(std::make_unique<RenumberingBlock>(d));
    });
    doc.MakeRTFProps();
    doc.RTFProps()->FXPixelsPerInchCache = doc.RTFProps()->FYPixelsPerInchCache = 600;
    TWPFormatOptionsEx2 o = doc.FormatOptionsEx2();
    o.erase(wpfNewKeepNSupport);
    doc.SetFormatOptionsEx2(o);
    TestMeasuringEngine engine;
    kesto::platform::FixedMetricMeasureDevice device;
    engine.SetRTFDataOrProps(&doc, nullptr);
    engine.Device = &device;
    TTextHeader* h = doc.Header();
    h->SetPageWidth(FormatFixture::PageTw);
    h->SetPageHeight(FormatFixture::PageTw);
    for (auto set : {&TTextHeader::SetLeftMargin, &TTextHeader::SetRightMargin,
                     &TTextHeader::SetTopMargin, &TTextHeader::SetBottomMargin})
        (h->*set)(FormatFixture::MarginTw);
    h->SetMarginHeader(0);
    h->SetMarginFooter(0);
    auto* body = dynamic_cast<RenumberingBlock*>(doc.Get(wpIsBody, wpraOnAllPages, QString()));
    ASSERT_NE(body, nullptr);
    TParagraph* p = body->FirstPar();
    p->SetText(Lines(10), TWPCharAttr{});
    for (int i = 1; i < 12; ++i)
        body->AppendNewPar(true)->SetText(Lines(10), TWPCharAttr{});
    body->Reformat();
    ASSERT_EQ(body->_PageListCount(), 4);
    TParagraph* startOf2 = body->GetAPage(2)->StartPar();
    body->Renumber = startOf2;
    body->Times = 1;
    body->Asked = 0;
    body->Reformat(2, 4);
    // The speed pass asked for paragraphs 6 to 11, the full one for all 12.
    EXPECT_EQ(body->Asked, 6 + 12);
    EXPECT_FALSE(doc._LastReformatWasSpeedReformat);
    ASSERT_EQ(body->_PageListCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(body->GetAPage(i)->RTFPageNr(), i);
}

// A full reformat after an edit resumes at the page of the first changed
// paragraph; the result must be the from-scratch layout.
TEST(IncrementalReformat, EqualsFromScratchOverATableOfEdits) {
    struct Case {
        const char* name;
        std::function<void(FormatFixture&)> edit;
        int32_t from, to; // a speed reformat when to >= 0; to -2: the page count
        // The first paragraph (index before the edit) changed, deleted or
        // following an insertion: the pages before its page are kept, and
        // its page too when a paragraph began on it before the change (the
        // layout resumes there). -1: `kept` pages instead.
        int changedFrom;
        int kept;
        int32_t comparePages; // -1 all
    };
    // 40 paragraphs of 1 to 12 lines: about 9 pages.
    const Case cases[] = {
        {"typing at the end",
         [](FormatFixture& f) {
             TParagraph* last = f.body->LastPar();
             last->Insert(last->CharCount, QStringLiteral("wraps a line"), 0);
         },
         -1, -1, 39, 0, -1},
        {"typing in the middle",
         [](FormatFixture& f) { Par(f, 20)->Insert(0, QStringLiteral("abcdefg"), 0); }, -1, -1, 20,
         0, -1},
        {"deleting a page of text",
         [](FormatFixture& f) {
             for (int i = 0; i < 5; ++i)
                 Par(f, 16)->DeleteParagraph();
         },
         -1, -1, 16, 0, -1},
        {"deleting the last paragraph",
         [](FormatFixture& f) { f.body->LastPar()->DeleteParagraph(); }, -1, -1, 39, 0, -1},
        {"inserting a numbered paragraph",
         [](FormatFixture& f) {
             TParagraph* p = f.body->InsertParEx(Par(f, 24), false);
             p->SetText(QStringLiteral("numbered"), TWPCharAttr{});
             p->ASet(WPAT_NumberMode, 3);
             p->ASet(WPAT_NumberLevel, 1);
         },
         -1, -1, 25, 0, -1},
        {"a hard page break",
         [](FormatFixture& f) {
             TParagraph* p = Par(f, 22);
             f.body->InsertText(f.body->GetPosition(p, 3), QStringLiteral("\f"));
         },
         -1, -1, 22, 0, -1},
        {"a section break",
         [](FormatFixture& f) {
             TParagraph* p = Par(f, 26);
             p->prop.insert(paprNewSection);
             p->SectionID = f.doc.AddSection();
             p->prop.insert(paprMustReformat); // as the editing command marks it
         },
         -1, -1, 26, 0, -1},
        {"a row into a table",
         [](FormatFixture& f) {
             TParagraph* table = f.body->CreateTable(Par(f, 30));
             TParagraph* row = table->AppendNewRow(true);
             row->AppendNewCell(true)->SetText(QStringLiteral("cell"), TWPCharAttr{});
         },
         -1, -1, 31, 0, -1},
        {"a changed paragraph at the very start",
         [](FormatFixture& f) { Par(f, 0)->Insert(0, QStringLiteral("x"), 0); }, -1, -1, 0, 0, -1},
        {"nothing changed", [](FormatFixture&) {}, -1, -1, 40, 0, -1},
        // A speed reformat: the pages before ToPage as from scratch, the old
        // ones from ToPage on kept.
        {"speed reformat stopping after ToPage", [](FormatFixture& f) { Retype(Par(f, 16)); }, 3, 5,
         -1, 3, 5},
        {"speed reformat ending two pages shorter",
         [](FormatFixture& f) {
             for (int i = 0; i < 10; ++i)
                 Par(f, 20)->DeleteParagraph();
         },
         4, -2, -1, 0, -1},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        if (c.to != -1) AllowSpeedReformat(f);
        TWPFormatOptions o = f.doc.FormatOptions();
        o.insert(wpfAvoidWidows);
        o.insert(wpfAvoidOrphans);
        f.doc.SetFormatOptions(o);
        for (int i = 0; i < 40; ++i) {
            TParagraph* p = f.AddPar(Lines(1 + (i * 7) % 12));
            if (i % 5 == 1) p->ASet(WPAT_SpaceBefore, 48);
            if (i % 7 == 3) p->ASet(WPAT_SpaceAfter, 24);
            if (i == 9) p->prop.insert(paprNewPage);
            if (i % 9 == 4) p->ASet(WPAT_ParKeep, 1);
        }
        f.Format();
        // Laid out twice: the second full reformat resumes with nothing
        // changed, and must still give the same.
        const QStringList first = LayoutDump(f.body);
        f.Format();
        ASSERT_EQ(LayoutDump(f.body), first) << c.name;
        const int32_t before = f.body->_PageListCount();
        int lowKept = c.kept, highKept = c.kept;
        if (c.changedFrom == 0) {
            lowKept = highKept = 0;
        } else if (c.changedFrom > 0) {
            const TParagraph* changed = Par(f, c.changedFrom);
            const int32_t page = changed ? changed->Lines[0].PageNum : before - 1;
            lowKept = page;
            highKept = page + 1;
        }
        MarkPages(f.body);
        c.edit(f);
        if (c.to == -1)
            f.Format();
        else
            f.body->Reformat(c.from, c.to == -2 ? f.body->_PageListCount() : c.to);
        const std::vector<bool> kept = KeptPages(f.body);
        int leading = 0;
        while (leading < int(kept.size()) && kept[size_t(leading)])
            ++leading;
        EXPECT_GE(leading, lowKept) << c.name << " of " << before;
        EXPECT_LE(leading, highKept) << c.name << " of " << before;
        const SplitDump got = Split(LayoutDump(f.body));
        if (c.comparePages >= 0) {
            // The old pages from ToPage on are the ones laid out before.
            for (size_t i = size_t(c.comparePages); i < kept.size(); ++i)
                EXPECT_TRUE(kept[i]) << c.name << " page " << i;
        }
        const SplitDump want = FromScratch(f);
        const size_t n = c.comparePages < 0 ? want.pages.size() : size_t(c.comparePages);
        ASSERT_GE(got.pages.size(), n) << c.name;
        if (c.comparePages < 0) {
            EXPECT_EQ(got.pages.size(), want.pages.size()) << c.name;
            EXPECT_EQ(got.tlines, want.tlines) << c.name;
        }
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(got.pages[i], want.pages[i]) << c.name << " page " << i;
    }
}

TEST(IncrementalReformat, SettingsChangedUnderKeptPagesLayOutFromScratch) {
    struct Case {
        const char* name;
        std::function<void(FormatFixture&)> change;
    };
    const Case cases[] = {
        {"page height", [](FormatFixture& f) { f.doc.Header()->SetPageHeight(2400); }},
        {"left margin", [](FormatFixture& f) { f.doc.Header()->SetLeftMargin(1440); }},
        {"format option",
         [](FormatFixture& f) {
             TWPFormatOptions o = f.doc.FormatOptions();
             o.insert(wpfCenterOnPageVert);
             f.doc.SetFormatOptions(o);
         }},
        {"default tab stop", [](FormatFixture& f) { f.doc.Header()->SetDefaultTabstop(1000); }},
        {"kinds of text hidden",
         [](FormatFixture& f) {
             TWPSpecialCharacterAttrKinds k = f.doc.HiddenAtttrFlags();
             if (k.contains(wpFieldTextObjects))
                 k.erase(wpFieldTextObjects);
             else
                 k.insert(wpFieldTextObjects);
             f.doc.SetHiddenAtttrFlags(k);
         }},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        Fill(f, 12, 10);
        f.Format();
        MarkPages(f.body);
        c.change(f);
        Par(f, 10)->Insert(0, QStringLiteral("x"), 0);
        f.Format();
        for (bool k : KeptPages(f.body))
            EXPECT_FALSE(k) << c.name;
        const QStringList got = LayoutDump(f.body);
        f.body->ClearVirtPages();
        f.Format();
        EXPECT_EQ(got, LayoutDump(f.body)) << c.name;
    }
}

// A header or footer added or deleted changes what every kept page shows:
// the next layout starts from scratch, and a page frame of a deleted text
// is never asked for that text's paragraphs.
TEST(IncrementalReformat, HeadersAddedOrDeletedUnderKeptPagesLayOutFromScratch) {
    for (const bool add : {true, false}) {
        FormatFixture f;
        Fill(f, 12, 10);
        TWPRTFDataBlock* header = nullptr;
        if (!add) {
            header = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
            header->FirstPar()->SetText(QStringLiteral("Kopfzeile"), TWPCharAttr{});
        }
        f.Format();
        MarkPages(f.body);
        if (add)
            f.doc.Get(wpIsFooter, wpraOnAllPages, QString())
                ->FirstPar()
                ->SetText(QStringLiteral("Fußzeile"), TWPCharAttr{});
        else
            f.doc.DeleteRTFData(header);
        Par(f, 10)->Insert(0, QStringLiteral("x"), 0);
        f.Format();
        for (bool k : KeptPages(f.body))
            EXPECT_FALSE(k) << (add ? "added" : "deleted");
        const QStringList got = LayoutDump(f.body);
        f.body->ClearVirtPages();
        f.Format();
        EXPECT_EQ(got, LayoutDump(f.body)) << (add ? "added" : "deleted");
    }
}

TEST(SpeedReformat, AnExceptionSplicesThePagesLaidOutSoFar) {
    FormatFixture f;
    AllowSpeedReformat(f);
    Fill(f, 12, 10);
    f.Format();
    ASSERT_EQ(f.body->_PageListCount(), 4);
    MarkPages(f.body);
    TWPRTFStyleCollection* styles = f.props()->ParStyles();
    // The step counter of a call starts at 100: the third paragraph from
    // page 2 on (paragraph 8) is one step too many.
    const int32_t old = WPReformatStepLimit();
    WPReformatStepLimit() = 102;
    bool raised = false;
    try {
        f.body->Reformat(2, 4);
    } catch (const kesto::platform::EWPException& e) {
        raised = true;
        EXPECT_EQ(e.Message(), QStringLiteral("Problem in Text"));
    }
    WPReformatStepLimit() = old;
    ASSERT_TRUE(raised);
    // Page 2 as far as it was laid out (paragraphs 6 and 7) replaced the old
    // one; the old pages around it stay, with their indexes.
    ASSERT_EQ(f.body->_PageListCount(), 4);
    EXPECT_EQ(KeptPages(f.body), (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(f.body->GetAPage(2)->LineCount(), 20);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(f.body->GetAPage(i)->RTFPageNr(), i);
    EXPECT_EQ(f.body->FCurrentFormatPar, nullptr);
    EXPECT_FALSE(styles->_OptimizedSearch());
    for (TParagraph* p = f.body->_FFirstPar(); p; p = p->Next())
        EXPECT_EQ(p->TemporaryParams(), nullptr);
    // Nothing is kept for resuming from a broken run: the next full
    // reformat lays out from scratch and gives the whole text again.
    f.Format();
    EXPECT_EQ(f.body->_PageListCount(), 4);
    for (bool k : KeptPages(f.body))
        EXPECT_FALSE(k);
}

// Numbered paragraphs before the change: the counters kept with the page
// start carry the numbering on, so the layout resumes and the numbers after
// the change are those a from-scratch layout gives.
TEST(IncrementalReformat, ResumesAfterNumberedParagraphs) {
    FormatFixture f;
    TWPRTFNumberStyleCollection* numbers = f.props()->NumberStyles();
    TWPRTFNumberingStyle* outline = numbers->AddOutlineStyle(1, 1);
    outline->SetStyle(wp_1);
    const int32_t list =
        numbers->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QString(), 0, 0, false, 0, 0);
    for (int i = 0; i < 30; ++i) {
        TParagraph* p = f.AddPar(Lines(1 + (i * 5) % 7));
        if (i % 4 == 0) {
            p->ASet(WPAT_NumberStyle, outline->id());
            p->ASet(WPAT_NumberLevel, 1);
        } else if (i % 4 == 1 || i % 4 == 2) {
            p->ASet(WPAT_NumberStyle, list);
        }
    }
    f.Format();
    ASSERT_GE(f.body->_PageListCount(), 3);
    MarkPages(f.body);
    TParagraph* changed = Par(f, 22);
    const int32_t page = changed->Lines[0].PageNum;
    ASSERT_GE(page, 2);
    changed->Insert(0, QStringLiteral("abcdefg"), 0);
    f.Format();
    const std::vector<bool> kept = KeptPages(f.body);
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(kept[0]);
    std::vector<int32_t> resumed;
    for (TParagraph* p = f.body->_FFirstPar(); p; p = p->NextPar())
        resumed.push_back(p->Number());
    const SplitDump got = Split(LayoutDump(f.body));
    const SplitDump want = FromScratch(f);
    std::vector<int32_t> fresh;
    for (TParagraph* p = f.body->_FFirstPar(); p; p = p->NextPar())
        fresh.push_back(p->Number());
    EXPECT_EQ(resumed, fresh);
    EXPECT_NE(std::count(fresh.begin(), fresh.end(), 0), int(fresh.size()));
    EXPECT_EQ(got.pages, want.pages);
    EXPECT_EQ(got.tlines, want.tlines);
}

// A reformat after an edit lays out from the page the edit touched until
// its layout meets the old one again (a paragraph begins a page as before,
// with everything after it unchanged); from there the old pages are taken
// over. The result must be the from-scratch layout, numbers included.
TEST(IncrementalReformat, StopsWhereTheLayoutMeetsTheOldOne) {
    struct Case {
        const char* name;
        std::function<void(FormatFixture&)> edit;
        // The first page whose old page object must be kept at the end
        // (all after it too); -1: none may be.
        int keptFrom;
    };
    // 60 paragraphs of three full lines and a short one: 4 lines each,
    // 7.5 paragraphs a page; paragraph 40 begins page 6 after a hard break,
    // 9 pages. The first paragraphs begun on pages 2, 3 and 7 are 15, 23
    // and 48.
    const Case cases[] = {
        {"retyped in the middle", [](FormatFixture& f) { Retype(Par(f, 10)); }, 3},
        {"a word moves into the next line",
         [](FormatFixture& f) { Par(f, 10)->Insert(0, QStringLiteral("abcdefghi "), 0); }, 3},
        {"a line more, taken up by a hard break",
         [](FormatFixture& f) { Par(f, 33)->Insert(0, Lines(1), 0); }, 7},
        {"a line more up to the end", [](FormatFixture& f) { Par(f, 47)->Insert(0, Lines(1), 0); },
         -1},
        {"a paragraph after the change deleted",
         [](FormatFixture& f) {
             Retype(Par(f, 10));
             Par(f, 50)->DeleteParagraph();
         },
         -1},
        {"nothing changed", [](FormatFixture&) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatFixture f;
        TWPRTFNumberStyleCollection* numbers = f.props()->NumberStyles();
        const int32_t list = numbers->AddNumberStyle(wp_1, QString(), QStringLiteral("."),
                                                     QString(), 0, 0, false, 0, 0);
        for (int i = 0; i < 60; ++i) {
            TParagraph* p = f.AddPar(Lines(3) + QStringLiteral("abc "));
            if (i % 3 == 0) p->ASet(WPAT_NumberStyle, list);
            if (i == 40) p->prop.insert(paprNewPage);
        }
        f.Format();
        ASSERT_EQ(f.body->_PageListCount(), 9);
        MarkPages(f.body);
        c.edit(f);
        f.Format();
        const std::vector<bool> kept = KeptPages(f.body);
        // Each paragraph's number and the number of its first line.
        auto numbering = [&] {
            std::vector<std::pair<int32_t, int32_t>> n;
            for (TParagraph* p = f.body->_FFirstPar(); p; p = p->NextPar())
                n.emplace_back(p->Number(), p->LineStartNr());
            return n;
        };
        const auto numbered = numbering();
        const SplitDump got = Split(LayoutDump(f.body));
        const SplitDump want = FromScratch(f);
        EXPECT_EQ(numbered, numbering());
        EXPECT_TRUE(SameLayout(got, want));
        ASSERT_FALSE(kept.empty());
        if (c.keptFrom < 0) {
            EXPECT_FALSE(kept.back());
        } else {
            for (size_t i = size_t(c.keptFrom); i < kept.size(); ++i)
                EXPECT_TRUE(kept[i]) << "page " << i;
        }
    }
}

namespace {

// Every paragraph of the block in document order, cells and their
// paragraphs too.
int CountMarkedForLayout(TWPRTFDataBlock* b) {
    int n = 0;
    for (TParagraph* p = b->_FFirstPar(); p; p = p->Next())
        if (p->prop.contains(paprMustReformat) || p->prop.contains(paprMustInit)) ++n;
    return n;
}

// The formatter gives every text paragraph it lays out the page it begins
// on: a mark there shows which paragraphs a layout did not reach.
constexpr int32_t NotLaidOut = -5;

void MarkNotLaidOut(TWPRTFDataBlock* b) {
    for (TParagraph* p = b->_FFirstPar(); p; p = p->Next())
        p->pagenr = NotLaidOut;
}

int CountLaidOut(TWPRTFDataBlock* b) {
    int n = 0;
    for (TParagraph* p = b->_FFirstPar(); p; p = p->Next())
        if (p->pagenr != NotLaidOut) ++n;
    return n;
}

} // namespace

// A key in a long document lays out the paragraphs around it, not the
// document: a line that wraps near the start (or in the middle) of 300
// pages with headings kept with their next paragraph (two-pass keep rules,
// the default) and small tables between the paragraphs. The layout must be
// the one laid out from scratch, and a full layout leaves no paragraph,
// row or cell marked for layout again.
TEST(IncrementalReformat, AKeyInALongDocumentLaysOutOnlyWhatItMoves) {
    struct Case {
        const char* name;
        int group; // the group whose first text paragraph the key goes into
    };
    const Case cases[] = {{"near the start", 1}, {"in the middle", 350}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatFixture f;
        ASSERT_TRUE(f.doc.FormatOptionsEx2().contains(wpfNewKeepNSupport));
        // A group: a heading kept with the paragraph after it, a paragraph
        // filling one line exactly, two of three lines and a short one; a
        // table of two rows after every 25th. 11 lines a group: about 800
        // groups make 300 pages.
        std::vector<TParagraph*> keyed;
        for (int g = 0; g < 820; ++g) {
            TParagraph* h = f.AddPar(QStringLiteral("Heading %1").arg(g));
            h->ASet(WPAT_ParKeepN, 1);
            keyed.push_back(f.AddPar(Lines(1).left(59) + QStringLiteral("j")));
            f.AddPar(Lines(3) + QStringLiteral("abc "));
            f.AddPar(Lines(3) + QStringLiteral("abc "));
            if (g % 25 == 24) {
                TParagraph* table = f.body->CreateTable(f.body->LastPar());
                for (int r = 0; r < 2; ++r) {
                    TParagraph* row = table->AppendNewRow(true);
                    for (int k = 0; k < 2; ++k)
                        row->AppendNewCell(true)->SetText(QStringLiteral("cell %1").arg(k),
                                                          TWPCharAttr{});
                }
            }
        }
        f.Format();
        ASSERT_GE(f.body->_PageListCount(), 300);
        EXPECT_EQ(CountMarkedForLayout(f.body), 0);
        MarkPages(f.body);
        MarkNotLaidOut(f.body);
        // The key: the paragraph's one full line wraps its last word.
        TParagraph* p = keyed[size_t(c.group)];
        ASSERT_EQ(p->LineCount(), 1);
        p->Insert(p->CharCount, QStringLiteral("k"), 0);
        f.Format();
        EXPECT_EQ(p->LineCount(), 2);
        EXPECT_EQ(CountMarkedForLayout(f.body), 0);
        // The paragraphs of about two pages, of some 3,300.
        EXPECT_LE(CountLaidOut(f.body), 40);
        EXPECT_GE(CountLaidOut(f.body), 1);
        const std::vector<bool> kept = KeptPages(f.body);
        ASSERT_FALSE(kept.empty());
        EXPECT_TRUE(kept.back());
        const SplitDump got = Split(LayoutDump(f.body));
        const SplitDump want = FromScratch(f);
        ASSERT_TRUE(SameLayout(got, want));
    }
}

// Sections of two balanced columns between text across the page: an edit
// before, inside and after them lays out as from scratch.
TEST(IncrementalReformat, BalancedColumnsAsFromScratch) {
    struct Case {
        const char* name;
        int par; // the paragraph the edit goes into
    };
    const Case cases[] = {{"before the columns", 2}, {"in the columns", 9}, {"after them", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatFixture f;
        for (int i = 0; i < 60; ++i) {
            TParagraph* p = f.AddPar(Lines(1 + i % 3) + QStringLiteral("abc "));
            // Two sections of columns: paragraphs 6 to 14 and 30 to 33.
            if ((i >= 6 && i <= 14) || (i >= 30 && i <= 33)) {
                p->ASet(WPAT_COLUMNS, 2);
                p->ASet(WPAT_COLUMN_X, 144);
            }
        }
        f.Format();
        MarkPages(f.body);
        Par(f, c.par)->Insert(0, Lines(1), 0);
        f.Format();
        const SplitDump got = Split(LayoutDump(f.body));
        const SplitDump want = FromScratch(f);
        EXPECT_TRUE(SameLayout(got, want));
    }
}

namespace {

// The note frames each page shows.
std::vector<int> NoteFramesPerPage(TWPRTFDataBlock* b) {
    std::vector<int> n;
    for (int32_t i = 0; i < b->_PageListCount(); ++i) {
        int k = 0;
        const TWPVirtPage* pg = b->GetAPage(i);
        for (int32_t r = 0; r < pg->RTFDataFrameCount(); ++r)
            if (const TWPVirtPageRTFDataFrame* fr = pg->RTFDataFrame(r);
                fr && fr->RTFData && fr->RTFData->Kind() == wpIsFootnote)
                ++k;
        n.push_back(k);
    }
    return n;
}

} // namespace

// A text is read for notes only while notes exist: a note added to a text
// laid out without any, keys typed while it stands, and the note deleted
// again each give the layout from scratch, with the note's room and frame
// on its page and on no page once it is gone.
TEST(IncrementalReformat, NotesComeAndGoAsFromScratch) {
    FormatFixture f;
    Fill(f, 40, 3);
    f.Format();
    TParagraph* marked = Par(f, 20);
    TWPTextObj* note = nullptr;
    const struct {
        const char* name;
        std::function<void()> edit;
        int frames; // on all pages together
    } steps[] = {
        {"a note added",
         [&] {
             note = marked->AppendNewObject(wpobjFootnote, false, false, 0);
             note->SetSource(Lines(2));
             marked->prop.insert(paprMustInit);
         },
         1},
        {"a key before the note", [&] { Retype(Par(f, 5)); }, 1},
        {"a key after the note", [&] { Retype(Par(f, 30)); }, 1},
        {"the note deleted",
         [&] {
             marked->DeleteChar(marked->CharCount - 1);
             marked->prop.insert(paprMustInit);
         },
         0},
        {"a key without notes", [&] { Retype(Par(f, 25)); }, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.edit();
        f.Format();
        const SplitDump got = Split(LayoutDump(f.body));
        const std::vector<int> frames = NoteFramesPerPage(f.body);
        const SplitDump want = FromScratch(f);
        EXPECT_EQ(frames, NoteFramesPerPage(f.body));
        int total = 0;
        for (int k : frames)
            total += k;
        EXPECT_EQ(total, s.frames);
        EXPECT_TRUE(SameLayout(got, want));
    }
}

namespace {

// The document of the key tests: 60 paragraphs of three full lines and a
// short one (4 lines, 7.5 paragraphs a page), every third numbered, and
// paragraph 40 after a hard break (it begins page 6). Paragraph 7 runs
// from page 0 onto page 1, 15 begins page 2, 22 runs from page 2 onto 3.
void FillKeyDocument(FormatFixture& f, bool keepRules) {
    if (keepRules) {
        TWPFormatOptions o = f.doc.FormatOptions();
        o.insert(wpfAvoidWidows);
        o.insert(wpfAvoidOrphans);
        f.doc.SetFormatOptions(o);
    }
    TWPRTFNumberStyleCollection* numbers = f.props()->NumberStyles();
    const int32_t list =
        numbers->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QString(), 0, 0, false, 0, 0);
    for (int i = 0; i < 60; ++i) {
        TParagraph* p = f.AddPar(Lines(3) + QStringLiteral("abc "));
        if (i % 3 == 0) p->ASet(WPAT_NumberStyle, list);
        if (i == 40) p->prop.insert(paprNewPage);
    }
}

// Each paragraph's number and the number of its first line.
std::vector<std::pair<int32_t, int32_t>> Numbering(FormatFixture& f) {
    std::vector<std::pair<int32_t, int32_t>> n;
    for (TParagraph* p = f.body->_FFirstPar(); p; p = p->NextPar())
        n.emplace_back(p->Number(), p->LineStartNr());
    return n;
}

// The edit of key `k` (0 to 3) in document `f`.
using KeyEdit = std::function<void(FormatFixture& f, int k)>;

// Four keys into the key document (`prepare` changes it before it is
// laid out), each laid out on the layout of the key before and compared
// with a twin document laid out from scratch: layout, numbers and line
// numbers. From the second key on, at most `laidOut` paragraphs may be laid
// out (-1: not counted).
void TypeKeysAgainstTwin(const KeyEdit& key, int laidOut, bool keepRules,
                         const std::function<void(FormatFixture&)>& prepare = {}) {
    FormatFixture f, twin;
    for (FormatFixture* doc : {&f, &twin}) {
        FillKeyDocument(*doc, keepRules);
        if (prepare) prepare(*doc);
    }
    f.Format();
    ASSERT_EQ(f.body->_PageListCount(), 9);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        key(f, k);
        key(twin, k);
        MarkNotLaidOut(f.body);
        f.Format();
        if (k > 0 && laidOut >= 0) {
            EXPECT_LE(CountLaidOut(f.body), laidOut);
        }
        EXPECT_EQ(CountMarkedForLayout(f.body), 0);
        const auto numbered = Numbering(f);
        const SplitDump got = Split(LayoutDump(f.body));
        twin.body->ClearVirtPages();
        twin.Format();
        const SplitDump want = Split(LayoutDump(twin.body));
        EXPECT_EQ(numbered, Numbering(twin));
        ASSERT_TRUE(SameLayout(got, want));
    }
}

} // namespace

// Keys typed one after another into one paragraph: from the second key on
// the layout resumes at that paragraph (its state kept by the layout of
// the key before) and meets the old layout again at the paragraph after
// it, on the same page or at the next page's start, so that a key lays out
// its own paragraph only. After every key the layout, numbers and line
// numbers must be those laid out from scratch (a twin document laid out
// anew each time), also when paragraphs before the key were deleted or
// inserted between keys, when a line more moves every page after it, and
// with the widow and orphan rules on.
TEST(IncrementalReformat, KeysInOneParagraphLayOutThatParagraph) {
    struct Case {
        const char* name;
        KeyEdit key;
        // The paragraphs the second and later keys may lay out; -1: not
        // counted (every later line moves).
        int laidOut;
    };
    const auto retype = [](int par) {
        return [par](FormatFixture& f, int) { Retype(Par(f, par)); };
    };
    const Case cases[] = {
        {"in the middle of a page", retype(10), 1},
        {"the paragraph that begins a page", retype(15), 1},
        {"a paragraph running onto the next page", retype(22), 1},
        {"a numbered paragraph", retype(12), 1},
        {"the last paragraph", retype(59), 1},
        {"the short last line grows",
         [](FormatFixture& f, int) {
             TParagraph* p = Par(f, 11);
             p->Insert(p->CharCount, QStringLiteral("x"), 0);
         },
         1},
        {"a line more every key", [](FormatFixture& f, int) { Par(f, 10)->Insert(0, Lines(1), 0); },
         -1},
        {"a line more, then a line less",
         [](FormatFixture& f, int k) {
             if (k % 2 == 0)
                 Par(f, 10)->Insert(0, Lines(1), 0);
             else
                 Par(f, 10)->DeleteChars(0, int32_t(Lines(1).size()));
         },
         -1},
        {"a paragraph before it deleted between keys",
         [](FormatFixture& f, int k) {
             if (k == 2) Par(f, 8)->DeleteParagraph();
             Retype(Par(f, 10));
         },
         -1},
        {"a paragraph inserted before it between keys",
         [](FormatFixture& f, int k) {
             if (k == 2) {
                 TParagraph* p = f.body->InsertParEx(Par(f, 9), false);
                 p->SetText(QStringLiteral("inserted"), TWPCharAttr{});
             }
             Retype(Par(f, 10));
         },
         -1},
        {"the key moves between paragraphs of a page",
         [](FormatFixture& f, int k) { Retype(Par(f, 9 + k)); }, 1},
    };
    for (const bool keepRules : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (keepRules ? ", widow and orphan rules" : ""));
            TypeKeysAgainstTwin(c.key, c.laidOut, keepRules);
        }
    }
}

// Keys that each make a paragraph near the start a line longer, with the
// widow and orphan rules: every later line moves, pages that were split
// two lines to two become split one to three, and those paragraphs are
// laid out twice (tried on the page, then moved whole to the next). The
// page numbers the pass runs on and the lines a page's rectangle counts
// must count pages and lines, not attempts: then the layout meets the old
// one at the hard page break (paragraph 40) and keeps the pages after it.
// As from scratch after every key.
TEST(IncrementalReformat, ParagraphsMovedByTheWidowRuleStillMeetTheOldLayout) {
    FormatFixture f, twin;
    FillKeyDocument(f, true);
    FillKeyDocument(twin, true);
    f.Format();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        for (FormatFixture* doc : {&f, &twin})
            Par(*doc, 10)->Insert(0, Lines(1), 0);
        MarkPages(f.body);
        f.Format();
        // A page's rectangle counts the lines the page holds, also where
        // the first try of a moved paragraph put lines on it.
        for (int32_t i = 0; i < f.body->_PageListCount(); ++i) {
            const TWPVirtPage* pg = f.body->GetAPage(i);
            int32_t counted = 0;
            for (const TWPVirtPagePrintRect& r : pg->FreePageRects())
                counted += r.LineCount;
            EXPECT_EQ(counted, pg->LineCount()) << "page " << i;
        }
        const std::vector<bool> kept = KeptPages(f.body);
        const TParagraph* afterBreak = Par(f, 40);
        ASSERT_FALSE(afterBreak->Lines.empty());
        // Its page is made anew (the pass reaches it), the ones after it
        // are the old ones.
        for (size_t i = size_t(afterBreak->Lines[0].PageNum) + 1; i < kept.size(); ++i)
            EXPECT_TRUE(kept[i]) << "page " << i;
        const SplitDump got = Split(LayoutDump(f.body));
        twin.body->ClearVirtPages();
        twin.Format();
        const SplitDump want = Split(LayoutDump(twin.body));
        ASSERT_TRUE(SameLayout(got, want));
    }
}

// Keys in and after paragraphs kept with the next one (two-pass keep
// rules): a chain is weighed as a whole, so the layout resumes at the
// chain's first paragraph and lays out the chain up to the key; where the
// chain moved on to the next page, it meets the old layout on that page at
// the paragraph after the key. As from scratch after every key.
TEST(IncrementalReformat, KeysInAKeepWithNextChainLayOutTheChain) {
    struct Case {
        const char* name;
        std::vector<int> keepWithNext; // the paragraphs that keep with the next
        int keyed;                     // the paragraph the keys go into
        int laidOut;                   // the paragraphs the second and later keys may lay out
    };
    const Case cases[] = {
        {"after a paragraph kept with it", {9}, 10, 2},
        {"in the paragraph that keeps with the next", {10}, 10, 1},
        {"in the middle of a chain of three", {9, 10}, 10, 2},
        // 13 begins low on page 1: the chain goes to page 2.
        {"at the end of a chain moved to the next page", {13, 14}, 15, 3},
    };
    for (const bool keepRules : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (keepRules ? ", widow and orphan rules" : ""));
            const int keyed = c.keyed;
            TypeKeysAgainstTwin([keyed](FormatFixture& f, int) { Retype(Par(f, keyed)); },
                                c.laidOut, keepRules,
                                [&c](FormatFixture& f) {
                                    for (int i : c.keepWithNext)
                                        Par(f, i)->ASet(WPAT_ParKeepN, 1);
                                });
        }
    }
}

// Paragraph attributes set on a selection through the cursor (as the
// ruler and the paragraph dialog set them on the selected paragraphs) are
// laid out by the next reformat, which keeps the pages before a change:
// the result equals a layout from scratch. Before, the paragraphs were not
// marked, the reformat resumed past them, and their old lines stayed.
TEST(IncrementalReformat, ParagraphAttributesSetOnASelectionAreLaidOutAgain) {
    struct Case {
        const char* name;
        uint8_t code;
        int32_t value;
    } const cases[] = {
        {"left indent", WPAT_IndentLeft, 720},
        {"first-line indent", WPAT_IndentFirst, -360},
        {"space before", WPAT_SpaceBefore, 480},
        {"line height", WPAT_LineHeight, 200},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        Fill(f, 12, 3);
        f.Format();
        f.Format();
        TWPRTFDataCursor* cur = f.doc.Cursor();
        ASSERT_NE(cur, nullptr);
        TWPTextStyleApplyRec set;
        set.Op = wpStyleASet;
        set.AValue = c.value;
        set.CValue = c.code;
        // The three middle paragraphs of the selection, start to end.
        cur->ApplyChangesRec(true, true, wpNoUndoRecording, {set}, -1, Par(f, 4), Par(f, 6), 0,
                             Par(f, 6)->CharCount);
        ASSERT_EQ(Par(f, 5)->AGetDef(c.code, 0), c.value) << c.name;
        f.Format();
        const SplitDump got = Split(LayoutDump(f.body));
        EXPECT_TRUE(SameLayout(got, FromScratch(f))) << c.name;
    }
}
