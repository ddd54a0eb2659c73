/*
 * Prints small documents to a recording print device and compares the jobs, pages, device modes
 * and calls it noted with what was asked for. Two plain tests first check how page lists and
 * integers are parsed; the rest share a fixture that owns the editor, its measuring device and the
 * recorder. A test usually builds its pages, sets the print parameter or a handler, prints, and
 * reads the recorder back. Page numbers are recovered from the text drawn, so the right sheet and
 * the right content are checked together. Many tests end by checking that no job, counter or lock
 * is left over, because that state is shared through the global environment. The last test prints
 * to a PDF file and inspects its bytes.
 */
#include "rtf_edit_fixture.h"

#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/virt_page.h"
#include "engine/editor/editor_startup.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/print/qt_print_device.h"
#include "platform/print/recording_print_device.h"
#include "platform/string_list.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace verbora {
namespace {

using kesto::platform::DeviceMode;
using kesto::platform::EPrintDeviceError;
using kesto::platform::PaperInfo;
using kesto::platform::RecordingPrintDevice;
using testing::EditingEngineUnit;
using testing::LayoutUnit;
using testing::ShownEditor;

// Whether another thread could take the print lock now (the lock is
// re-entrant, so this thread always could).
bool PrintLockFree() {
    std::recursive_mutex* lock = WPPrintLock();
    // Having no lock at all counts as not free, so ExpectAllClosed fails in that case instead of
    // passing for want of something to test.
    if (!lock) return false;
    std::atomic<bool> got{false};
    std::thread t([&] {
        // The thread that takes a recursive mutex must also release it, so the unlock belongs here
        // and not after the join.
        if (lock->try_lock()) {
            got = true;
            lock->unlock();
        }
    });
    // The thread writes to a local variable by reference, so it has to finish before the function
    // reads the result and returns.
    t.join();
    return got;
}

// A4, A5 and Letter, upright, in tenths of a millimetre.
std::vector<PaperInfo> StockPapers() {
    // Each entry is paper code, size and name. The codes and sizes come back in the device mode
    // when a page matches one of these papers.
    return {{9, QSize(2100, 2970), QStringLiteral("A4")},
            {11, QSize(1480, 2100), QStringLiteral("A5")},
            {1, QSize(2159, 2794), QStringLiteral("Letter")}};
}

// An editor whose document has `pages` pages, page n showing "Seite n",
// on pages of 2 x 2 inches measured with the fixed-metric device, and a
// recording printer that the unit may use.
class PrintTest : public ::testing::Test {
protected:
    // The no-printer flag is cleared before the editor exists and set again after it is gone, so
    // each test has to leave it to TearDown to restore the state between tests.
    void SetUp() override {
        SetWPNoPrinterInstalled(false);
        edit = ShownEditor::Make();
    }
    void TearDown() override {
        edit.reset();
        SetWPNoPrinterInstalled(true);
    }

    // Measured with the fixed-metric device unless realFonts.
    void MakePages(int pages, int32_t width = 2880, int32_t height = 2880, bool realFonts = false) {
        // Sizes are in twips, 1440 to the inch, so the default 2880 is 2 inches. One paragraph is
        // made for each page, and its text carries the page number that Printed later looks for.
        QStringList texts;
        for (int i = 1; i <= pages; ++i)
            texts << QStringLiteral("Seite %1").arg(i);
        testing::FillAndFormat(*edit, texts, width, height, realFonts ? nullptr : &device);
        // The first paragraph is skipped because it already starts page 1. A break before each of
        // the others gives exactly as many pages as paragraphs: three texts need two breaks.
        TParagraph* p = edit->Memo()->Body()->FirstPar();
        for (p = p ? p->Next() : nullptr; p; p = p->Next())
            p->prop.insert(paprNewPage);
        // The breaks are added after FillAndFormat has laid out the text, so the page count is
        // right only after another pass.
        Reformat();
        // A failed assertion here leaves MakePages but not the calling test, which goes on with
        // the wrong number of pages.
        ASSERT_EQ(edit->PageCount(), pages);
    }
    void Reformat() {
        edit->GetRTData()->NeedReformat(true);
        edit->ReformatAll(true, false);
    }
    TWPPrintParameter& Param() { return *edit->PrintParameter(); }
    // Prints pages 1 and 2 of which the second is landscape, and checks
    // the orientation of each and that it was set before page 2 started.
    void PrintFirstTwo(RecordingPrintDevice& printer);
    // The pointer is followed without a check, so the global environment has to exist whenever a
    // test calls this.
    TVerboraBasicEnviroment& Env() { return *GlobalVerboraEnvironment(); }

    // The page numbers printed in each job, read from the text drawn.
    static std::vector<std::vector<int>> Printed(const RecordingPrintDevice& d) {
        // The result has one inner list for each job. {{2, 3}} is one job with two pages, {{2},
        // {3}} would be two jobs, and an empty result means that no job was opened.
        std::vector<std::vector<int>> out;
        static const QRegularExpression number(QStringLiteral("Seite\\s*(\\d+)"));
        for (const RecordingPrintDevice::Job& job : d.Jobs()) {
            std::vector<int> pages;
            for (const RecordingPrintDevice::Page& page : job.Pages) {
                // The texts of a page are joined first, since a line may be drawn in several
                // pieces. The pattern allows any white space, or none, between the word and the
                // number.
                const auto m = number.match(RecordingPrintDevice::PageTexts(page).join(QString()));
                // A page without the expected text is entered as 0 rather than left out, so a
                // blank or wrong sheet shows up in the comparison.
                pages.push_back(m.hasMatch() ? m.captured(1).toInt() : 0);
            }
            out.push_back(pages);
        }
        return out;
    }
    // Nothing of a job is left open anywhere.
    void ExpectAllClosed(const RecordingPrintDevice& d) {
        // These are plain expectations, so one leftover does not hide the others. Only the
        // recorder passed in is asked whether it still prints; the other checks concern the editor
        // and the global state.
        EXPECT_FALSE(d.Printing());
        EXPECT_EQ(Env()._globale_Printing, 0);
        EXPECT_FALSE(Env()._globale_InPrintPages);
        EXPECT_EQ(edit->PrintingCount(), 0);
        EXPECT_EQ(edit->GetRTData()->LockedForPrinting, 0);
        EXPECT_TRUE(PrintLockFree());
    }

    // Members are destroyed from the bottom up, so the editor goes before the measuring device,
    // the layout and the unit it was built on. Keep it declared below them.
    EditingEngineUnit unit;
    LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    RecordingPrintDevice printer;
};

// ---------------------------------------------------------------------------
// Page lists and keywords
// ---------------------------------------------------------------------------

TEST(PageListTest, EntriesOfTheCommaText) {
    struct Row {
        const char* list;
        std::vector<std::tuple<int, int, bool>> entries; // from, to, error
    };
    // A reversed range is turned round: 5-3 becomes 3 to 5. Blanks separate entries unless quoted,
    // so 3 - 5 gives 3, an error and 5. Within quotes a blank may stand before a number but not
    // after it, which is why "3- 5" is a range and "3 -5" an error. A leading minus does not make
    // a negative entry: -5 is an error, while the second number of a range may be negative.
    const Row rows[] = {
        {"2,5-3", {{2, 2, false}, {3, 5, false}}},
        {"1 2\t3", {{1, 1, false}, {2, 2, false}, {3, 3, false}}},
        {"0,-0", {{0, 0, false}, {0, 0, true}}},
        {"0-4", {{0, 4, false}}},
        {"$A,0x3", {{10, 10, false}, {3, 3, false}}},
        {"1,,2", {{1, 1, false}, {0, 0, true}, {2, 2, false}}},
        {"3 - 5", {{3, 3, false}, {0, 0, true}, {5, 5, false}}},
        {"\"3 - 5\"", {{0, 0, true}}},
        {"\"3 -5\"", {{0, 0, true}}},
        {"\"3- 5\"", {{3, 5, false}}},
        {"\"3- -5\"", {{-5, 3, false}}},
        {"-", {{0, 0, true}}},
        {"5-", {{0, 0, true}}},
        {"-5", {{0, 0, true}}},
        {"a-b", {{0, 0, true}}},
        {"x", {{0, 0, true}}},
        {"99999999999", {{0, 0, true}}},
        {"", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.list);
        const auto got = WPParsePageList(QString::fromUtf8(r.list));
        // The sizes must agree before the loop, because it indexes both lists with the same
        // counter.
        ASSERT_EQ(got.size(), r.entries.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const auto [from, to, error] = r.entries[i];
            EXPECT_EQ(got[i].Error, error) << i;
            // The numbers of an error entry carry no meaning here, so the zeros in the table are
            // placeholders and are not compared.
            if (error) continue;
            EXPECT_EQ(got[i].From, from) << i;
            EXPECT_EQ(got[i].To, to) << i;
        }
    }
    // Ten thousand entries are all read; a cap drops the rest.
    QStringList many;
    for (int i = 0; i < 10000; ++i)
        many << QString::number(i % 7 + 1);
    EXPECT_EQ(WPParsePageList(many.join(u',')).size(), 10000u);
    EXPECT_EQ(WPParsePageList(many.join(u','), 10).size(), 10u);
}

TEST(PageListTest, IntegersAsTheListReadsThem) {
    struct Row {
        const char* text;
        bool ok;
        int32_t value;
    };
    // A dollar sign or 0x introduces hexadecimal: $1f is 1 * 16 + 15 = 31. Leading blanks and one
    // sign are accepted, trailing blanks are not. Both ends of the 32-bit range are read, and one
    // past the upper end is refused instead of wrapping round.
    const Row rows[] = {
        {"12", true, 12},
        {"  7", true, 7},
        {"+3", true, 3},
        {"-4", true, -4},
        {"$1f", true, 31},
        {"0X10", true, 16},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"7 ", false, 0},
        {"", false, 0},
        {"$", false, 0},
        {"1a", false, 0},
        {"--1", false, 0},
    };
    for (const Row& r : rows) {
        // The start value is none of the expected ones, so a call that reports success without
        // storing a number is noticed. After a refusal the value is not looked at.
        int32_t v = -99;
        EXPECT_EQ(WPTryStrToInt(QString::fromLatin1(r.text), v), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(v, r.value) << r.text;
        }
    }
}

TEST_F(PrintTest, ListPrintsEntriesInOrderInOneJob) {
    MakePages(5);
    EXPECT_TRUE(edit->Print(QStringLiteral("2,5-3"), &printer));
    // Page 2 comes first, then the range in rising order although it was written as 5-3.
    // PrintPages with the same two numbers would print downwards instead.
    EXPECT_EQ(Printed(printer), (std::vector<std::vector<int>>{{2, 3, 4, 5}}));
    ExpectAllClosed(printer);
}

TEST_F(PrintTest, KeywordsAndTheDefaultRange) {
    struct Row {
        int pages;
        QString range;
        bool result;
        std::vector<std::vector<int>> printed;
    };
    // A keyword that selects no page, such as the even pages of a one-page document, answers false
    // and opens no job.
    const Row rows[] = {
        {1, QStringLiteral("@@EVEN@@"), false, {}},
        {5, QStringLiteral("@@ODD@@"), true, {{1, 3, 5}}},
        {5, QStringLiteral("@@EVEN@@"), true, {{2, 4}}},
        {3, QStringLiteral("@@DEFAULT@@"), true, {{1, 2, 3}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.range.toStdString() + " on " + std::to_string(r.pages));
        // Each row gets a new editor, but the recorder is the fixture's and has to be cleared by
        // hand.
        edit = ShownEditor::Make();
        MakePages(r.pages);
        printer.ClearRecord();
        EXPECT_EQ(edit->Print(r.range, &printer), r.result);
        EXPECT_EQ(Printed(printer), r.printed);
        EXPECT_EQ(Param().PageSides(), wpsAll); // remembered and restored
        ExpectAllClosed(printer);
    }
    // The default range is the parameter's list when it has one.
    printer.ClearRecord();
    // The document is still the three pages of the last row. The list is used in its own order, so
    // page 3 is printed before page 1.
    Param().SetPageRange(wprPageList);
    Param().SetPageList(QStringLiteral("3,1"));
    EXPECT_TRUE(edit->Print(&printer));
    EXPECT_EQ(Printed(printer), (std::vector<std::vector<int>>{{3, 1}}));
    // The page sides of the parameter choose without a list.
    printer.ClearRecord();
    // The list text 3,1 is still stored, but with the range set back to all pages it no longer
    // counts. Of three pages only page 2 is even.
    Param().SetPageRange(wprAllPages);
    Param().SetPageSides(wpsEven);
    EXPECT_TRUE(edit->Print(&printer));
    EXPECT_EQ(Printed(printer), (std::vector<std::vector<int>>{{2}}));
    EXPECT_EQ(Param().PageSides(), wpsEven);
}

TEST_F(PrintTest, PrintPagesUpDownAndClamped) {
    MakePages(5);
    struct Row {
        int32_t from, to;
        bool result;
        std::vector<int> pages;
    };
    // Pages count from 1, and a falling range prints backwards. An end outside the document is
    // pulled to the nearest page: 9 to 0 becomes 5 down to 1. 0 to 0 still prints page 1, but a
    // range wholly above the last page or wholly below 0 prints nothing.
    const Row rows[] = {
        {5, 2, true, {5, 4, 3, 2}},    {0, 0, true, {1}},        {4, 100, true, {4, 5}},
        {9, 0, true, {5, 4, 3, 2, 1}}, {7, 9, false, {}},        {2, 2, true, {2}},
        {-5, 2, true, {1, 2}},         {3, -4, true, {3, 2, 1}}, {-3, -1, false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.from) + "-" + std::to_string(r.to));
        printer.ClearRecord();
        EXPECT_EQ(edit->PrintPages(r.from, r.to, &printer), r.result);
        // A range without a page opens no job: no blank sheet comes out.
        if (r.pages.empty())
            EXPECT_TRUE(printer.Jobs().empty());
        else
            EXPECT_EQ(Printed(printer), (std::vector<std::vector<int>>{r.pages}));
        ExpectAllClosed(printer);
    }
    // A list whose numbers are all beyond the document prints nothing.
    printer.ClearRecord();
    // The 0 in this list selects nothing, unlike PrintPages(0, 0), which prints page 1.
    EXPECT_FALSE(edit->Print(QStringLiteral("7-9,12,0"), &printer));
    EXPECT_TRUE(printer.Jobs().empty());
    ExpectAllClosed(printer);
    // Ten thousand entries, nearly all beyond the document: one job with the
    // few pages that exist.
    printer.ClearRecord();
    QStringList many;
    // Entries 0, 2500, 5000 and 7500 become pages 1, 2, 3 and 4. The others hold the largest
    // 32-bit number, so the range check must cope with it as well.
    for (int i = 0; i < 10000; ++i)
        many << (i % 2500 == 0 ? QString::number(i / 2500 + 1) : QStringLiteral("2147483647"));
    EXPECT_TRUE(edit->Print(many.join(u','), &printer));
    EXPECT_EQ(Printed(printer), (std::vector<std::vector<int>>{{1, 2, 3, 4}}));
    ExpectAllClosed(printer);
    printer.ClearRecord();
    // Entries beyond the document are passed over, the others printed.
    EXPECT_TRUE(edit->Print(QStringLiteral("9,4-7,1"), &printer));
    // Entry 9 is dropped, 4-7 is cut to the existing pages 4 and 5, and page 1 follows because the
    // order of the list is kept.
    EXPECT_EQ(Printed(printer), (std::vector<std::vector<int>>{{4, 5, 1}}));
}

TEST_F(PrintTest, PagesArePaintedWithThePrinterModes) {
    MakePages(2);
    TWPPaintModes seen;
    int32_t seenPage = 0;
    edit->OnPrintPage = [&](TWPCustomRtfEdit*, kesto::platform::PrintDevice* p, TWPPaintModes m,
                            int32_t n, int32_t, int32_t, TWPPrintOptions) {
        EXPECT_EQ(p, &printer);
        seen = m;
        seenPage = n;
        // True for page 1 and false for page 2, so the two calls below show that this answer is
        // what PrintPages returns.
        return n == 1;
    };
    Param().SetPrintOptions({wpIgnoreShading, wpNoHeaderFooter, wpDontPrintWatermark});
    // The handler's answer is the result and nothing is painted.
    EXPECT_TRUE(edit->PrintPages(1, 1, &printer));
    EXPECT_EQ(seenPage, 1);
    // The last three modes answer the three options set above; the first two are there for printer
    // output without any option. Comparing the whole bit set also catches a mode too many.
    EXPECT_EQ(seen.bits(), (TWPPaintModes{wppWhiteIsTransparent, wppOutputToPrinter,
                                          wppNoParShading, wppNoHeaderFooter, wppNoWatermarks})
                               .bits());
    EXPECT_FALSE(edit->PrintPages(2, 2, &printer));
    EXPECT_EQ(seenPage, 2);
    for (const auto& job : printer.Jobs())
        for (const auto& page : job.Pages)
            EXPECT_TRUE(RecordingPrintDevice::PageTexts(page).isEmpty());
    // Without a handler the page painter draws the page.
    edit->OnPrintPage = nullptr;
    printer.ClearRecord();
    EXPECT_TRUE(edit->PrintPages(2, 2, &printer));
    EXPECT_EQ(Printed(printer), (std::vector<std::vector<int>>{{2}}));
}

TEST_F(PrintTest, PrintedPageNumbersCountWithinTheJob) {
    MakePages(5);
    std::vector<std::pair<int32_t, int32_t>> seen; // page, number in the job
    // Both flags are overwritten for each page and so hold the state seen at the last one.
    bool numbered = false, jobNumbers = false;
    edit->OnPrintPage = [&](TWPCustomRtfEdit*, kesto::platform::PrintDevice*, TWPPaintModes m,
                            int32_t n, int32_t, int32_t, TWPPrintOptions) {
        // The number is read from the environment inside the handler because it describes the page
        // being printed at that moment.
        seen.emplace_back(n, Env()._globale_PrintingPageNr);
        numbered = m.contains(wppUsePrintPageNumberFromEnviroment);
        jobNumbers =
            TWPPrintOptions::fromBits(Env()._globale_PrintOptions).contains(wpUsePrintPageNumber);
        return true;
    };
    Param().SetPrintOptions({wpUsePrintPageNumber});
    // A job opened by the list keeps the option: pages are numbered as
    // printed.
    EXPECT_TRUE(edit->Print(QStringLiteral("3,5"), &printer));
    // Pages 3 and 5 of the document are the first and second sheet of the job, hence the numbers 1
    // and 2.
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {5, 2}}));
    EXPECT_TRUE(numbered);
    EXPECT_TRUE(jobNumbers);
    // A job that PrintPages opens itself is recorded without it; its own
    // pages still follow the parameter, read before the job opened.
    seen.clear();
    EXPECT_TRUE(edit->PrintPages(4, 5, &printer));
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{4, 1}, {5, 2}}));
    EXPECT_TRUE(numbered);
    EXPECT_FALSE(jobNumbers);
}

// ---------------------------------------------------------------------------
// Jobs and titles
// ---------------------------------------------------------------------------

TEST_F(PrintTest, TitlesBecomeSafeNames) {
    MakePages(1);
    struct Row {
        QString title, expected;
    };
    const Row rows[] = {
        {QStringLiteral("a:b/c"), QStringLiteral("a_b_c")},
        {QStringLiteral("x*y?z\\w"), QStringLiteral("x_y_z_w")},
        {QStringLiteral("Zeugnis 7b"), QStringLiteral("Zeugnis 7b")},
    };
    for (const Row& r : rows) {
        printer.ClearRecord();
        Param().SetPrintTitle(r.title);
        ASSERT_TRUE(edit->Print(&printer));
        ASSERT_EQ(printer.Jobs().size(), 1u);
        EXPECT_EQ(printer.Jobs()[0].Title, r.expected);
    }
    // No title anywhere: "Printing " and the time, made safe as well.
    RecordingPrintDevice fresh;
    Param().SetPrintTitle(QString());
    ASSERT_TRUE(edit->Print(&fresh));
    ASSERT_EQ(fresh.Jobs().size(), 1u);
    // The time differs from run to run, so only its shape is checked. Its colons fall under the
    // same replacement: 12:34:56 appears as 12_34_56.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Printing \\d\\d_\\d\\d_\\d\\d$"))
                    .match(fresh.Jobs()[0].Title)
                    .hasMatch())
        << fresh.Jobs()[0].Title.toStdString();
}

TEST_F(PrintTest, NestedJobsShareOneJob) {
    MakePages(3);
    EXPECT_TRUE(edit->BeginPrint(QStringLiteral("Aussen"), 0, &printer));
    EXPECT_TRUE(edit->PrintPages(1, 1, &printer));
    // False means that no new job was opened, not that the call had no effect. Both counters still
    // rise to 2, so this call needs its own EndPrint.
    EXPECT_FALSE(edit->BeginPrint(QStringLiteral("Innen"), 0, &printer));
    EXPECT_EQ(Env()._globale_Printing, 2);
    EXPECT_EQ(edit->GetRTData()->LockedForPrinting, 2);
    EXPECT_TRUE(edit->PrintPages(3, 3, &printer));
    // The inner end only lowers the counters and answers false. The device job stays open until
    // the outer end, which answers true.
    EXPECT_FALSE(edit->EndPrint(&printer));
    EXPECT_TRUE(printer.Printing());
    EXPECT_TRUE(edit->EndPrint(&printer));
    EXPECT_EQ(Printed(printer), (std::vector<std::vector<int>>{{1, 3}}));
    EXPECT_EQ(printer.Jobs()[0].Title, QStringLiteral("Aussen"));
    ExpectAllClosed(printer);
    // Copies are read and written back when the job ends.
    EXPECT_EQ(printer.Calls().back(), QStringLiteral("copies 1"));
    // An EndPrint without a job answers true and leaves the counters at 0.
    EXPECT_TRUE(edit->EndPrint(&printer));
    ExpectAllClosed(printer);
}

// ---------------------------------------------------------------------------
// Device modes
// ---------------------------------------------------------------------------

TEST_F(PrintTest, LandscapePageGetsItsOrientationBeforeItStarts) {
    // Page 2 is landscape by its section, or without a section by being
    // wider than high.
    for (const bool bySection : {true, false}) {
        SCOPED_TRACE(bySection);
        edit = ShownEditor::Make();
        MakePages(3);
        // This recorder hides the fixture's one, so each pass starts with an unused device and an
        // unchanged mode.
        RecordingPrintDevice printer;
        if (bySection) {
            TWPRTFSectionProps* s = edit->GetRTData()->GetSectionProps(1);
            s->SetSelect({wpsec_PageSize});
            s->SetLandscape(true);
            ASSERT_NE(edit->Memo()->GetPaintPageRTFPage(1), nullptr);
            // Index 1 is the second page here, whereas PrintPages counts from 1. The page has to
            // be linked to the section before its landscape setting can apply to it.
            edit->Memo()->GetPaintPageRTFPage(1)->SetSectionID(1);
        } else {
            // The size is changed on the page already laid out: 2880 twips high and now 5760 wide.
            // No section is involved, so the shape alone must lead to landscape.
            edit->Memo()->_PaintPages[1].WidthTw = 2 * edit->Memo()->_PaintPages[1].HeightTw;
        }
        PrintFirstTwo(printer);
    }
}

void PrintTest::PrintFirstTwo(RecordingPrintDevice& printer) {
    EXPECT_TRUE(edit->PrintPages(1, 2, &printer));
    ASSERT_EQ(printer.Jobs().size(), 1u);
    const auto& pages = printer.Jobs()[0].Pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Mode.Orientation, kesto::platform::OrientationPortrait);
    EXPECT_EQ(pages[1].Mode.Orientation, kesto::platform::OrientationLandscape);
    // The mode was set after the first page and before the second began.
    const auto& calls = printer.Calls();
    // The first page starts with the begin call, so the first "new page" call marks the start of
    // page 2.
    const auto second_page = std::find(calls.begin(), calls.end(), QStringLiteral("new page"));
    ASSERT_NE(second_page, calls.end());
    // The search stops at that call and returns it when nothing is found. The text after "mode "
    // is a number whose bits name the changed fields, so mode calls that leave the orientation
    // alone are passed over.
    const auto mode_before = std::find_if(calls.begin(), second_page, [](const QString& c) {
        return c.startsWith(QStringLiteral("mode")) &&
               (c.mid(5).toULongLong() & (1u << kesto::platform::dmfOrientation));
    });
    EXPECT_NE(mode_before, second_page);
    const auto begin = std::find(calls.begin(), calls.end(), QStringLiteral("begin"));
    // The first orientation change comes after the job began, so the portrait page 1 did not cause
    // one.
    EXPECT_LT(begin - calls.begin(), mode_before - calls.begin());
}

TEST_F(PrintTest, PageSizesChooseStockPapersOrAUserDefinedOne) {
    struct Row {
        int32_t width, height; // twips
        int16_t code, paperWidth, paperLength;
    };
    // 1440 twips are 254 tenths of a millimetre, so 8391 twips give 1480. With 57 twips less the
    // page is 1470 wide, and the stock size 1480 is still reported. With 567 less no paper is near
    // enough, and the page's own 1380 is passed on under the user-defined code.
    const Row rows[] = {
        // A5 exactly and 1 mm narrower: the stock A5.
        {8391, 11906, 11, 1480, 2100},
        {8391 - 57, 11906, 11, 1480, 2100},
        // 10 mm narrower than A5, and nowhere near any other paper.
        {8391 - 567, 11906, kesto::platform::PaperCodeUserDefined, 1380, 2100},
        // Letter within a twip.
        {12241, 15840, 1, 2159, 2794},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
        edit = ShownEditor::Make();
        MakePages(1, r.width, r.height);
        RecordingPrintDevice p;
        p.SetPapers(StockPapers());
        edit->UpdatePrinterProperties(&p, 0);
        const DeviceMode m = p.GetDeviceMode();
        EXPECT_EQ(m.PaperCode, r.code);
        EXPECT_EQ(m.PaperWidth, r.paperWidth);
        EXPECT_EQ(m.PaperLength, r.paperLength);
        // The paper list is read once for a printer.
        edit->UpdatePrinterProperties(&p, 0);
        EXPECT_EQ(p.PaperReads(), 1);
    }
}

TEST_F(PrintTest, DuplexModesMapToTheDevice) {
    MakePages(1);
    struct Row {
        TWPDuplexMode mode;
        bool supported;
        int16_t start, duplex;
    };
    // Except for the mode that must leave duplex alone, the start value differs from the expected
    // one, so a call that changes nothing is noticed. None maps to 1, vertical to 2 and horizontal
    // to 3; without duplex support the result stays 1.
    const Row rows[] = {
        {wpdNone, true, 2, 1},      {wpdHorizontal, true, 2, 3},       {wpdVertical, true, 3, 2},
        {wpdVertical, false, 3, 1}, {wpdDontChangeDuplex, true, 3, 3},
    };
    for (const Row& r : rows) {
        RecordingPrintDevice p;
        p.SetDuplexSupported(r.supported);
        DeviceMode m = p.GetDeviceMode();
        m.Duplex = r.start;
        m.Changed = {kesto::platform::dmfDuplex};
        p.SetDeviceMode(m); // a device without duplex keeps 1
        Param().SetDuplexMode(r.mode);
        edit->UpdatePrinterProperties(&p, 0);
        EXPECT_EQ(p.GetDeviceMode().Duplex, r.duplex) << int(r.mode) << " " << r.supported;
    }
}

TEST_F(PrintTest, FirstSheetComesFromTheFirstPageTray) {
    MakePages(4);
    struct Row {
        TWPDuplexMode duplex;
        int32_t first, all;
        std::vector<int16_t> sources;
    };
    // With duplex the first sheet carries pages 1 and 2, so both take the first tray; without it
    // only page 1 does. A first tray of 0 means no separate one, and page 1 then uses the tray of
    // all pages.
    const Row rows[] = {
        {wpdVertical, 5, 7, {5, 5, 7, 7}}, {wpdHorizontal, 5, 7, {5, 5, 7, 7}},
        {wpdNone, 5, 7, {5, 7, 7, 7}},     {wpdVertical, 5, 0, {5, 5, 0, 0}},
        {wpdNone, 0, 3, {3, 3, 3, 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.duplex) + " " + std::to_string(r.first) + " " +
                     std::to_string(r.all));
        // A new device for each row keeps the tray of the last job from showing up in the next.
        RecordingPrintDevice p;
        p.SetDuplexSupported(true);
        Param().SetDuplexMode(r.duplex);
        Param().SetFirstPagePaperSource(r.first);
        Param().SetAllPagePaperSource(r.all);
        ASSERT_TRUE(edit->PrintPages(1, 4, &p));
        ASSERT_EQ(p.Jobs().size(), 1u);
        std::vector<int16_t> got;
        for (const auto& page : p.Jobs()[0].Pages)
            got.push_back(page.Mode.DefaultSource);
        EXPECT_EQ(got, r.sources);
    }
}

TEST_F(PrintTest, SetupEventSeesThePageAndMayEditTheMode) {
    MakePages(2);
    std::vector<std::pair<int32_t, bool>> told;
    edit->OnSetupPrinterEvent =
        [&](TWPCustomRtfEdit*, TWPPrintParameter* pp, kesto::platform::PrintDevice* p,
            bool notStarted, DeviceMode& mode, int32_t page, TParagraph* first, int32_t,
            const TWPRTFEnginePaintPages&, TWPVirtPage* vpage, TWPSetupPrinterFields& changes) {
            EXPECT_EQ(pp, &Param());
            EXPECT_EQ(p, &printer);
            EXPECT_NE(vpage, nullptr);
            ASSERT_NE(first, nullptr);
            // The event counts pages from 0, so page 0 starts with the paragraph "Seite 1".
            EXPECT_EQ(first->Text(), QStringLiteral("Seite %1").arg(page + 1));
            told.emplace_back(page, notStarted);
            mode.DefaultSource = int16_t(40 + page);
            mode.Changed.insert(kesto::platform::dmfDefaultSource);
            // The tray is the event's choice: the parameter's must not follow.
            changes.erase(wpPaperTay);
        };
    // Even with the printer's defaults kept, the event asks for the setup.
    Param().SetPrintOptions({wpDoNotChangePrinterDefaults});
    EXPECT_TRUE(edit->PrintPages(1, 2, &printer));
    // The event comes once for each page, and only the first call says that the job has not
    // started yet.
    EXPECT_EQ(told, (std::vector<std::pair<int32_t, bool>>{{0, true}, {1, false}}));
    ASSERT_EQ(printer.Jobs()[0].Pages.size(), 2u);
    EXPECT_EQ(printer.Jobs()[0].Pages[0].Mode.DefaultSource, 40);
    EXPECT_EQ(printer.Jobs()[0].Pages[1].Mode.DefaultSource, 41);
}

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------

TEST_F(PrintTest, RecursivePrintPagesRaisesAndLeavesTheLockFree) {
    MakePages(2);
    int calls = 0;
    edit->OnPrintPage = [&](TWPCustomRtfEdit* e, kesto::platform::PrintDevice* p, TWPPaintModes,
                            int32_t, int32_t, int32_t, TWPPrintOptions) {
        // Counting before the nested call shows that the recursion is refused early: the count
        // stays 1 because the inner PrintPages raises before it reaches the handler again.
        ++calls;
        return e->PrintPages(1, 1, p);
    };
    try {
        edit->Print(&printer);
        // Reached only if Print returns normally, which would mean that the exception was lost on
        // its way through the handler and the print loop.
        ADD_FAILURE() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Illegal Recursion in PrintPages()!"));
    }
    EXPECT_EQ(calls, 1);
    ExpectAllClosed(printer);
}

TEST_F(PrintTest, ListEntryThatIsNoNumberRestoresEverything) {
    MakePages(5);
    struct Row {
        QString list;
        std::vector<std::vector<int>> printed;
    };
    // Entries are printed up to the first bad one, and only then does the call raise. "2,x" has
    // printed page 2 by then, while "a-b,1" fails at once and opens no job, so page 1 is not
    // printed either.
    const Row rows[] = {
        {QStringLiteral("2,x"), {{2}}}, {QStringLiteral("3 - 5"), {{3}}},
        {QStringLiteral("-"), {}},      {QStringLiteral("5-"), {}},
        {QStringLiteral("a-b,1"), {}},  {QStringLiteral("1,,2"), {{1}}},
    };
    TCharacterAttr* markers = edit->GetRTData()->SpecialTextAttr(wpInsertpoints);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.list.toStdString());
        printer.ClearRecord();
        edit->SetWordWrap(true);
        markers->SetHidden(false);
        Param().SetPrintOptions({wpAlwaysHideFieldmarkers});
        // Odd pages are chosen here, yet "2,x" prints page 2: a list is not filtered by the page
        // sides. The value must still be there after the exception.
        Param().SetPageSides(wpsOdd);
        // Both flags start with the opposite of what the job should show, so a setup event that
        // did not come would fail the checks below.
        bool wrapDuringJob = true, hiddenDuringJob = false;
        edit->OnSetupPrinterEvent = [&](TWPCustomRtfEdit* e, TWPPrintParameter*,
                                        kesto::platform::PrintDevice*, bool, DeviceMode&, int32_t,
                                        TParagraph*, int32_t, const TWPRTFEnginePaintPages&,
                                        TWPVirtPage*, TWPSetupPrinterFields&) {
            wrapDuringJob = e->WordWrap();
            hiddenDuringJob = markers->Hidden();
        };
        EXPECT_THROW(edit->Print(r.list, &printer), EWPConvertError);
        EXPECT_EQ(Printed(printer), r.printed);
        for (const auto& job : printer.Jobs())
            EXPECT_TRUE(job.Ended);
        // Without a printed page the setup event has not run, and the flags still hold their start
        // values.
        if (!r.printed.empty()) {
            EXPECT_FALSE(wrapDuringJob);
            EXPECT_TRUE(hiddenDuringJob);
        }
        EXPECT_TRUE(edit->WordWrap());
        EXPECT_FALSE(markers->Hidden());
        EXPECT_EQ(Param().PageSides(), wpsOdd);
        ExpectAllClosed(printer);
    }
}

TEST_F(PrintTest, PrinterFailingDuringTheJobClosesJobAndLock) {
    MakePages(3);
    struct Row {
        RecordingPrintDevice::Step step;
        int after;
    };
    const Row rows[] = {
        {RecordingPrintDevice::Step::NewPage, 1},
        {RecordingPrintDevice::Step::NewPage, 0},
        {RecordingPrintDevice::Step::BeginDoc, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.step) * 10 + r.after);
        // The failure is set on this device, so each row takes its own and the fixture's recorder
        // stays usable for the last check.
        RecordingPrintDevice p;
        p.FailAt(r.step, r.after);
        EXPECT_THROW(edit->Print(QStringLiteral("1-3"), &p), EPrintDeviceError);
        ExpectAllClosed(p);
        for (const auto& job : p.Jobs())
            EXPECT_TRUE(job.Ended);
    }
    // A failing end of the document is swallowed.
    RecordingPrintDevice p;
    p.FailAt(RecordingPrintDevice::Step::EndDoc);
    // The pages are already out when the end fails, so Print still reports success and must
    // release the counters and the lock.
    EXPECT_TRUE(edit->Print(&p));
    ExpectAllClosed(p);
    // The printer works again afterwards.
    EXPECT_TRUE(edit->Print(QStringLiteral("3"), &printer));
    // The same editor prints on another device after four failed jobs, which would not work if one
    // of them had left its state behind.
    EXPECT_EQ(Printed(printer), (std::vector<std::vector<int>>{{3}}));
}

TEST_F(PrintTest, WithoutPrinterEveryOperationAnswersFalse) {
    MakePages(2);
    // Set after the pages are made, to override what SetUp cleared. TearDown sets the same value,
    // so nothing has to be undone here.
    SetWPNoPrinterInstalled(true);
    kesto::platform::StringList bins;
    bins.Add(QStringLiteral("bleibt"));
    printer.SetBins({{QStringLiteral("Fach 1"), 1}});
    EXPECT_FALSE(edit->Print(&printer));
    EXPECT_FALSE(edit->Print(QStringLiteral("1"), &printer));
    EXPECT_FALSE(edit->PrintPages(1, 2, &printer));
    EXPECT_FALSE(edit->BeginPrint(QStringLiteral("t"), 0, &printer));
    // With a printer installed, EndPrint without a job answers true; here the missing printer
    // decides first.
    EXPECT_FALSE(edit->EndPrint(&printer));
    EXPECT_FALSE(edit->PrintPage(1, 0, 0, {}, &printer));
    edit->UpdatePrinterProperties(&printer, 0);
    edit->GetPaperBins(&printer, bins, QStringLiteral("Standard"));
    // The old entry is still there and the device's bin was not added, so the list is neither
    // cleared nor filled.
    EXPECT_EQ(bins.Count(), 1);
    // No recorded call means that the printer is not even asked for its mode or copies.
    EXPECT_TRUE(printer.Calls().empty());
    EXPECT_EQ(printer.PaperReads(), 0);
}

TEST_F(PrintTest, PaperBinsWithTheirNumbers) {
    printer.SetBins({{QStringLiteral("Fach 1"), 1}, {QStringLiteral("Manuell"), 4}});
    kesto::platform::StringList bins;
    bins.Add(QStringLiteral("alt"));
    // The list is emptied first, so "alt" disappears. The given name becomes the first entry, and
    // the device's bins follow with their numbers stored beside the names.
    edit->GetPaperBins(&printer, bins, QStringLiteral("Standard"));
    ASSERT_EQ(bins.Count(), 3);
    EXPECT_EQ(bins.Strings(0), QStringLiteral("Standard"));
    EXPECT_EQ(bins.Strings(1), QStringLiteral("Fach 1"));
    EXPECT_EQ(bins.IntObject(1), 1);
    EXPECT_EQ(bins.Strings(2), QStringLiteral("Manuell"));
    EXPECT_EQ(bins.IntObject(2), 4);
    edit->GetPaperBins(&printer, bins);
    // Without a name for the standard entry, only the device's two bins remain, and the earlier
    // three entries are replaced rather than added to.
    EXPECT_EQ(bins.Count(), 2);
}

// ---------------------------------------------------------------------------
// A real printer: three pages into a PDF file
// ---------------------------------------------------------------------------

TEST_F(PrintTest, ThreePagesThroughQPrinterIntoAPdfFile) {
    // The last argument leaves out the fixed-metric device, so the text is measured with real
    // fonts for the real output.
    MakePages(3, 2880, 2880, true);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("drei.pdf"));
    {
        // The device lives only within this block, so it is destroyed before the file is opened
        // and read below.
        auto pdf = kesto::platform::QtPrintDevice::ToPdfFile(file, 300);
        Param().SetPrintTitle(QStringLiteral("Drei: Seiten"));
        EXPECT_TRUE(edit->Print(pdf.get()));
        EXPECT_FALSE(pdf->Printing());
        EXPECT_EQ(pdf->Title(), QStringLiteral("Drei_ Seiten"));
    }
    // The recorder took no part in this job; what counts here are the checks of the environment,
    // the editor and the lock.
    ExpectAllClosed(printer);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("%PDF-"));
    // The last character class keeps the page tree node, /Type /Pages, from being counted as a
    // page.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    // Latin-1 maps each byte to one character, so the binary parts of the file cannot upset the
    // search.
    EXPECT_EQ(QString::fromLatin1(bytes).count(page), 3);
    // The pages have the document's 2-inch size (144 points).
    static const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]"));
    auto it = box.globalMatch(QString::fromLatin1(bytes));
    int boxes = 0;
    while (it.hasNext()) {
        const auto m = it.next();
        // 2 inches of 72 points are 144; one point of tolerance leaves room for rounding to device
        // units.
        EXPECT_NEAR(m.captured(1).toDouble(), 144.0, 1.0);
        EXPECT_NEAR(m.captured(2).toDouble(), 144.0, 1.0);
        ++boxes;
    }
    // The count also catches the case where the pattern matches nothing and the loop above checks
    // no size at all.
    EXPECT_EQ(boxes, 3);
    // To look at the pages: KESTO_KEEP_PRINT_PDF names a copy.
    if (!qEnvironmentVariableIsEmpty("KESTO_KEEP_PRINT_PDF"))
        QFile::copy(file, qEnvironmentVariable("KESTO_KEEP_PRINT_PDF"));
}

} // namespace
} // namespace verbora
