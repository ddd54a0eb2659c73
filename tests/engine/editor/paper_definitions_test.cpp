/*
 * Checks the list of paper sizes an editor offers: looking entries up by size or code, copying and
 * displaying them, and filling the list from a printer or from the built-in sizes. Expected and
 * actual lists are both held as plain Paper values, so one helper can compare them entry by entry.
 * The filling tests share a fixture that installs a recording printer as the global print device,
 * and the printer's read count shows whether it was asked at all. Locked entries, an owner editor
 * and the no-printer flag decide what a fill keeps and where it takes its sizes from.
 */
#include "editor_fixture.h"

#include "engine/document/print_parameter.h"
#include "engine/editor/paper_definitions.h"
#include "engine/editor/rtf_edit.h"
#include "platform/print/recording_print_device.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace verbora {
namespace {

using kesto::platform::PaperInfo;
using kesto::platform::RecordingPrintDevice;
using testing::EditingEngineUnit;

// Holds the values the list comparisons look at; the display name is not among them and is tested
// on its own.
struct Paper {
    QString Name;
    int32_t DEFCode, Width, Height;
    bool Locked = false;
};

// Appends without clearing, so repeated calls build up one list, and the position in `papers`
// decides the order of the indexes.
void Fill(TWPPaperDefinitionCollection& c, const std::vector<Paper>& papers) {
    for (const Paper& p : papers) {
        TWPPaperDefinition* item = c.Add();
        item->SetName(p.Name);
        item->SetDEFCode(p.DEFCode);
        item->SetWidth(p.Width);
        item->SetHeight(p.Height);
        item->SetLocked(p.Locked);
    }
}

std::vector<Paper> Contents(const TWPPaperDefinitionCollection& c) {
    std::vector<Paper> out;
    for (int i = 0; i < c.Count(); ++i) {
        const TWPPaperDefinition* p = c.Items(i);
        out.push_back({p->Name(), p->DEFCode(), p->Width(), p->Height(), p->Locked()});
    }
    return out;
}

void ExpectContents(const TWPPaperDefinitionCollection& c, const std::vector<Paper>& want) {
    const std::vector<Paper> got = Contents(c);
    // Ends the helper on a length mismatch, before the loop could index past the shorter list. It
    // returns only from here, so the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].Name, want[i].Name);
        EXPECT_EQ(got[i].DEFCode, want[i].DEFCode);
        EXPECT_EQ(got[i].Width, want[i].Width);
        EXPECT_EQ(got[i].Height, want[i].Height);
        EXPECT_EQ(got[i].Locked, want[i].Locked);
    }
}

// The built-in list: nine entries, "Custom" standing for DIN A4.
const std::vector<Paper> BuiltIn = {
    {"Custom", -1, 11906, 16838},
    {"Letter 8 1/2 x 11 in", 1, 12240, 15840},
    {"Legal 8 1/2 x 14 in", 5, 12240, 20160},
    {"Executive 7.25 x 10.5 in", 7, 10440, 15120},
    {"DIN A1 594 x 840 mm", -1, 33676, 47622},
    {"DIN A2 420 x 594 mm", -1, 23811, 33676},
    {"DIN A3 297 x 420 mm", 8, 16838, 23811},
    {"DIN A5 148 x 210 mm", 11, 8391, 11906},
    {"DIN A6 105 x 148 mm", 70, 5953, 8391},
};

// A size matches when width and height are each at most 13 twips off. Among the matches the last
// one with a stock code wins, -1 counting as stock; codes 0 and 256 are used only when no stock
// entry matches, and then the last of them. So codes {9, 256, -1, 0} answer position 2.
TEST(PaperDefinitionTest, FindWHComparesWithinThirteenTwipsAndPrefersStockCodes) {
    const int32_t W = 11906, H = 16838;
    struct Case {
        const char* what;
        std::vector<int32_t> codes; // entries of W x H with these codes
        int32_t w, h;
        int want;
    };
    const Case cases[] = {
        {"close enough", {9}, 11900, 16840, 0},
        {"13 twips off both ways", {9}, W + 13, H - 13, 0},
        {"16 twips narrower", {9}, 11890, 16838, -1},
        {"14 twips taller", {9}, W, H + 14, -1},
        {"user-defined code behind a stock one", {9, 256}, W, H, 0},
        {"code 0 behind a stock one", {9, 0}, W, H, 0},
        {"the last stock entry", {9, 256, -1, 0}, W, H, 2},
        {"user-defined only when nothing else", {256}, W, H, 0},
        {"the last of codes 0 and 256", {256, 0}, W, H, 1},
        {"empty list", {}, W, H, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPPaperDefinitionCollection list;
        // The Letter entry in front shifts the tested entries by one, so an answer of 0 cannot
        // pass by accident; this is why the expected index below is want + 1.
        Fill(list, {{"Letter", 1, 12240, 15840}});
        for (int32_t code : c.codes)
            Fill(list, {{"A4", code, W, H}});
        const int got = list.FindWH(c.w, c.h);
        EXPECT_EQ(got, c.want < 0 ? -1 : c.want + 1);
    }
    // Hostile sizes neither overflow nor match.
    TWPPaperDefinitionCollection list;
    // In 32 bits INT32_MIN - INT32_MAX wraps to 1, which would look like a match within 13 twips;
    // the next check shows that a real difference of 5 at the upper limit is still found.
    Fill(list, {{"huge", 9, INT32_MAX, INT32_MAX}});
    EXPECT_EQ(list.FindWH(INT32_MIN, INT32_MIN), -1);
    EXPECT_EQ(list.FindWH(INT32_MAX - 5, INT32_MAX), 0);
}

TEST(PaperDefinitionTest, FindDEFAnswersTheHighestIndex) {
    TWPPaperDefinitionCollection list;
    Fill(list,
         {{"A4", 9, 11906, 16838}, {"Letter", 1, 12240, 15840}, {"A4 quer", 9, 16838, 11906}});
    // Code 9 is held by entries 0 and 2 and the later one is answered; codes not in the list give
    // -1.
    const std::pair<int32_t, int> cases[] = {{9, 2}, {1, 1}, {5, -1}, {0, -1}};
    for (auto [code, want] : cases)
        EXPECT_EQ(list.FindDEF(code), want) << code;
}

TEST(PaperDefinitionTest, DisplayTextAssignAndItemWrite) {
    TWPPaperDefinitionCollection list;
    Fill(list, {{"A4", 9, 11906, 16838, true}, {"B", 2, 1, 2}});
    TWPPaperDefinition* a4 = list.Items(0);
    a4->SetDisplayName("DIN A4");
    EXPECT_EQ(a4->DisplayText(), "A4=DIN A4: 11906 X 16838");
    // An unset display name leaves the place between "=" and ":" empty.
    EXPECT_EQ(list.Items(1)->DisplayText(), "B=: 1 X 2");

    // Writing an item copies all six values.
    list.SetItems(1, *a4);
    TWPPaperDefinition* b = list.Items(1);
    EXPECT_EQ(b->Name(), "A4");
    EXPECT_EQ(b->DisplayName(), "DIN A4");
    EXPECT_EQ(b->Width(), 11906);
    EXPECT_EQ(b->Height(), 16838);
    EXPECT_EQ(b->DEFCode(), 9);
    EXPECT_TRUE(b->Locked());
    list.SetItems(7, *a4); // a bad index does nothing
    EXPECT_EQ(list.Count(), 2);

    // Any other kind of item is refused.
    struct Other : kesto::platform::CollectionItem {};
    Other other;
    EXPECT_THROW(b->Assign(other), EWPException);
}

// A printer whose paper query fails.
class FailingPaperPrinter : public RecordingPrintDevice {
public:
    // Throws before the base class can count a read, so a failed query does not show up in
    // PaperReads().
    std::vector<PaperInfo> Papers() const override {
        throw kesto::platform::EPrintDeviceError("paper query failed");
    }
};

class PaperInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag must be off for Init(true) to ask the printer at all.
        SetWPNoPrinterInstalled(false);
        kesto::platform::SetGlobalPrintDevice(&printer);
    }
    void TearDown() override {
        // The global device points at a member of this fixture, so it is taken back before that
        // member is destroyed.
        kesto::platform::SetGlobalPrintDevice(nullptr);
        SetWPNoPrinterInstalled(true);
    }
    TWPPaperDefinitionCollection& Papers() { return *edit.PaperDefs(); }

    // Members are destroyed in reverse order: the editor goes first, then the printer, and the
    // engine unit last.
    EditingEngineUnit unit;
    RecordingPrintDevice printer;
    TWPCustomRtfEdit edit;
};

TEST_F(PaperInitTest, AnEmptyListGetsTheBuiltInSizesWithoutAskingThePrinter) {
    printer.SetPapers({{9, QSize(2100, 2970), "A4"}});
    Papers().Init(false);
    ExpectContents(Papers(), BuiltIn);
    EXPECT_EQ(printer.PaperReads(), 0);
    // A second Init replaces the unlocked entries, it does not add to them.
    Papers().Init(false);
    ExpectContents(Papers(), BuiltIn);
}

TEST_F(PaperInitTest, ThePrintersPapersFollowTheLockedEntries) {
    // "Alt" is unlocked and disappears on Init, while the two locked entries around it stay and
    // keep their order.
    Fill(Papers(), {{"Eigenes", -1, 1000, 2000, true},
                    {"Alt", 5, 12240, 20160},
                    {"Zweites", -1, 3000, 4000, true}});
    // Sizes are in tenths of a millimetre and end up as rounded twips: 2100 * 1440 / 254 =
    // 11905.5, stored as 11906, and 1000 gives 5669. Papers with a side that is zero, negative or
    // too large are skipped, as is code 0, and the name of 80 letters is cut to 64.
    printer.SetPapers({
        {9, QSize(2100, 2970), "A4"},
        {11, QSize(0, 2100), "leer"},
        {0, QSize(1480, 2100), "ohne Code"},
        {12, QSize(-10, 2500), "negativ"},
        {13, QSize(INT32_MAX, 2500), "zu groß"},
        {14, QSize(1000, 1000), QString(80, QLatin1Char('x'))},
    });
    Papers().Init(true);
    ExpectContents(Papers(), {{"Eigenes", -1, 1000, 2000, true},
                              {"Zweites", -1, 3000, 4000, true},
                              {"A4", 9, 11906, 16838},
                              {QString(64, QLatin1Char('x')), 14, 5669, 5669}});
    EXPECT_EQ(printer.PaperReads(), 1);
}

TEST_F(PaperInitTest, WhenThePrinterGivesNothingTheBuiltInListFillsAnEmptyList) {
    struct Case {
        const char* what;
        bool forbid;   // wpDontReadPapernamesFromPrinter
        bool failing;  // the query raises
        bool noPapers; // the printer lists none
        std::vector<Paper> before;
        int reads;
        std::vector<Paper> after;
    };
    // A locked entry survives the clearing, so the list is not empty afterwards and the built-in
    // sizes stay out.
    const std::vector<Paper> locked = {{"Eigenes", -1, 1000, 2000, true}};
    const Case cases[] = {
        {"printer forbidden", true, false, false, {}, 0, BuiltIn},
        {"query raises", false, true, false, {}, 0, BuiltIn},
        {"no papers", false, false, true, {}, 1, BuiltIn},
        {"only unusable papers count as done", false, false, false, {}, 1, {}},
        {"a locked entry keeps the list from the built-in sizes", true, false, false, locked, 0,
         locked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPCustomRtfEdit e;
        FailingPaperPrinter failing;
        RecordingPrintDevice plain;
        // Both papers are unusable, one for its zero size and one for its code 0. The printer did
        // list something, so the expected list stays empty instead of falling back to the built-in
        // sizes.
        if (!c.noPapers) plain.SetPapers({{9, QSize(0, 0), "leer"}, {0, QSize(2100, 2970), "A4"}});
        kesto::platform::SetGlobalPrintDevice(
            c.failing ? static_cast<RecordingPrintDevice*>(&failing) : &plain);
        if (c.forbid) e.PrintParameter()->SetPrintOptions({wpDontReadPapernamesFromPrinter});
        Fill(*e.PaperDefs(), c.before);
        // Adds an unlocked entry in every case; it must be gone afterwards, even when the printer
        // is forbidden or its query raises.
        Fill(*e.PaperDefs(), {{"weg", 1, 5, 5}});
        EXPECT_NO_THROW(e.PaperDefs()->Init(true));
        ExpectContents(*e.PaperDefs(), c.after);
        // Counts only the plain device, so 0 is also right for the case where the failing one is
        // installed.
        EXPECT_EQ(plain.PaperReads(), c.reads);
        // Both devices of this round die at the end of the loop body, so the global pointer goes
        // back to the fixture's printer first.
        kesto::platform::SetGlobalPrintDevice(&printer);
    }
    // Without an owner editor the printer is not asked.
    TWPPaperDefinitionCollection ownerless;
    printer.SetPapers({{9, QSize(2100, 2970), "A4"}});
    ownerless.Init(true);
    ExpectContents(ownerless, BuiltIn);
    // The loop used its own devices, so the fixture's printer has no reads from earlier in this
    // test.
    EXPECT_EQ(printer.PaperReads(), 0);
}

// Without a printer the page set-up still offers the sizes the program
// knows; a list already filled is left as it is, and nobody asks a printer.
TEST_F(PaperInitTest, WithoutAPrinterAnEmptyListGetsTheBuiltInSizes) {
    SetWPNoPrinterInstalled(true);
    printer.SetPapers({{9, QSize(2100, 2970), "A4"}});
    for (bool fromPrinter : {false, true}) {
        TWPCustomRtfEdit e;
        e.PaperDefs()->Init(fromPrinter);
        ExpectContents(*e.PaperDefs(), BuiltIn);
        // Empties the list so that "Alt" is its only entry. Although unlocked, it survives the
        // next Init, unlike in the tests with a printer.
        e.PaperDefs()->Clear();
        Fill(*e.PaperDefs(), {{"Alt", 5, 12240, 20160}});
        e.PaperDefs()->Init(fromPrinter);
        ExpectContents(*e.PaperDefs(), {{"Alt", 5, 12240, 20160}});
    }
    EXPECT_EQ(printer.PaperReads(), 0);
}

TEST_F(PaperInitTest, TenThousandPrinterPapersAreAllTaken) {
    std::vector<PaperInfo> many;
    for (int i = 1; i <= 10000; ++i)
        many.push_back({int16_t(i), QSize(1000 + i, 2000 + i), QString::number(i)});
    printer.SetPapers(many);
    Papers().Init(true);
    // Stops the test if entries are missing, since the last check reads index 9999. Codes start at
    // 1, so code 10000 sits at that index.
    ASSERT_EQ(Papers().Count(), 10000);
    EXPECT_EQ(Papers().FindDEF(10000), 9999);
    EXPECT_EQ(Papers().Items(9999)->Name(), "10000");
}

} // namespace
} // namespace verbora
