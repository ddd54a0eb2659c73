// Section settings and the document-wide page defaults: which object
// answers, the change step and its update brackets, sizes and margins at
// once, tab rounding and the text form.
#include "cursor_fixture.h"
#include "doc_fixture.h"
#include "engine/document/section_props.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_units.h"
#include "platform/numbers.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Number of messages with this code that the engine has recorded since its list was last cleared.
int Count(const RecordingEngine& e, int32_t code) {
    const auto codes = e.Codes();
    return int(std::count(codes.begin(), codes.end(), code));
}

// A document with a recording engine attached, so that tests can count the messages that changes
// to the settings send.
struct SectionFixture : DocumentFixture {
    SectionFixture() { doc.SetRTFEngine(&engine, true); }
    // The engine is a member here and is destroyed before the document in the base class, so it
    // has to be detached first.
    ~SectionFixture() { doc.SetRTFEngine(&engine, false); }
    TTextHeader& header() { return *doc.Header(); }
    RecordingEngine engine;
};

TEST(SectionProps, DefaultsOfTheDocument) {
    SectionFixture f;
    TTextHeader& h = f.header();
    // Lengths are in twips, 1440 to the inch: 12240 x 15840 is 8.5 x 11 inches.
    EXPECT_EQ(h.PageWidth(), 12240);
    EXPECT_EQ(h.PageHeight(), 15840);
    EXPECT_EQ(h.LeftMargin(), 1880);
    EXPECT_EQ(h.TopMargin(), 1440);
    EXPECT_EQ(h.MarginHeader(), 720);
    EXPECT_EQ(h.DefaultTabstop(), 720);
    EXPECT_EQ(h.UsedUnit(), UnitCm);
    EXPECT_TRUE(h.PrintHeaderFooterInPageMargins());
    EXPECT_EQ(h.Select(), (TWPRTFSectionPropsSelect{wpsec_PageSize, wpsec_Margins, wpsec_TabDefault,
                                                    wpsec_PageMirror}));
    h.SetSelect({});
    EXPECT_FALSE(h.Select().empty()) << "the defaults always answer for themselves";
}

TEST(SectionProps, SectionsFollowTheDefaultsUntilTheySelectAGroup) {
    SectionFixture f;
    TWPRTFSectionProps* a = f.doc.AddSectionProps();
    TWPRTFSectionProps* b = f.doc.GetSectionProps(5);
    EXPECT_TRUE(a->Select().empty());
    EXPECT_EQ(a->LeftMargin(), 1880);
    // With no group selected the section passes the write on to the document defaults, so the
    // header and the other section both show 1000.
    a->SetLeftMargin(1000);
    EXPECT_EQ(f.header().LeftMargin(), 1000);
    EXPECT_EQ(b->LeftMargin(), 1000);
    // From here on the section keeps margins of its own, and 500 reaches neither the header nor b.
    a->SetSelect({wpsec_Margins});
    a->SetLeftMargin(500);
    EXPECT_EQ(a->LeftMargin(), 500);
    EXPECT_EQ(f.header().LeftMargin(), 1000);
    EXPECT_EQ(b->LeftMargin(), 1000);
    // Locked settings write to the defaults even for a selected group.
    a->SetLocked(true);
    a->SetLeftMargin(700);
    EXPECT_EQ(f.header().LeftMargin(), 700);
    // Reading still follows the selection: the locked section answers with its own 500, although
    // the write of 700 went to the defaults.
    EXPECT_EQ(a->LeftMargin(), 500);
}

TEST(SectionProps, OrientationAndNamedSizes) {
    SectionFixture f;
    TTextHeader& h = f.header();
    h.SetPageSize(wp_DinA4);
    EXPECT_EQ(h.PageSize(), wp_DinA4);
    h.SetLandscape(true);
    // Landscape swaps what PageWidth and PageHeight answer; the stored width, read with
    // LogPageWidth, stays at 11906.
    EXPECT_EQ(h.PageWidth(), 16838);
    EXPECT_EQ(h.PageHeight(), 11906);
    EXPECT_EQ(h.LogPageWidth(), 11906);
    h.SetLandscape(false);
    h.SetPageSize(wp_Letter);
    EXPECT_EQ(h.PageWidth(), 12240);
    EXPECT_EQ(h.PageHeight(), 15840);
    h.SetPageWidth(13000);
    // Choosing the custom size keeps the current dimensions instead of setting new ones.
    h.SetPageSize(wp_Custom);
    EXPECT_EQ(h.PageWidth(), 13000);
    EXPECT_EQ(h.PageSize(), wp_Custom);
    h.SetPageWidth(20000000);
    // Widths above the limit are cut to it, not rejected.
    EXPECT_EQ(h.PageWidth(), WPMaxPageSizeTw);
    // The table of named sizes agrees with the conversion of its lengths.
    for (int s = wp_Letter; s <= wp_DinA6; ++s) {
        const TWPPageSizeInfo& info = WPPageSizeInfo(TWPPageSettings(s));
        // Twips per centimetre or per inch. For 21 cm this gives 21 * 566.929 = 11905.5, rounded
        // to 11906.
        const double perUnit = info.Metric ? 566.929 : 1440.0;
        EXPECT_EQ(info.WidthTW, kesto::platform::RoundHalfEven(info.Width * perUnit)) << info.Name;
        EXPECT_EQ(info.HeightTW, kesto::platform::RoundHalfEven(info.Height * perUnit))
            << info.Name;
    }
}

TEST(SectionProps, RecalcLayoutConvertsPerAxisAndRaisesDistances) {
    SectionFixture f;
    // Different resolutions for the two axes make a mix-up of width and height visible in the
    // results.
    f.doc.RTFProps()->FXPixelsPerInchCache = 300;
    f.doc.RTFProps()->FYPixelsPerInchCache = 600;
    TTextHeader& h = f.header();
    h.SetMarginHeader(100);
    h.SetMarginFooter(2000);
    EXPECT_EQ(h.MarginHeader(), 100) << "stored without the change step";
    f.engine.Messages.clear();
    h.RecalcLayout();
    // Recomputing raises a header distance that is too small, here from 100 to 254, and stores the
    // raised value in the settings themselves.
    EXPECT_EQ(h.MarginHeader(), 254);
    EXPECT_EQ(Count(f.engine, WPMSG_Reformat), 1);
    // 12240 twips at 300 dpi are 2550 pixels. The division drops fractions, so the left margin of
    // 1880 becomes 391 and not 392.
    EXPECT_EQ(h.LayoutPIX.paperw, 12240 * 300 / 1440);
    EXPECT_EQ(h.LayoutPIX.margl, 1880 * 300 / 1440);
    EXPECT_EQ(h.LayoutPIX.paperh, 15840 * 600 / 1440);
    EXPECT_EQ(h.LayoutPIX.marg_header, 254 * 600 / 1440);
    // Twice the left margin can stand for both sides because the right margin has the same
    // default.
    EXPECT_EQ(h.papWidth, h.LayoutPIX.paperw - 2 * h.LayoutPIX.margl);
    h.SetLandscape(true); // the resolutions change roles
    // The pixel layout keeps the unswapped sides, so the paper width now converts with 600 (5100
    // pixels) and the height with 300 (3300 pixels).
    EXPECT_EQ(h.LayoutPIX.paperw, 12240 * 600 / 1440);
    EXPECT_EQ(h.LayoutPIX.paperh, 15840 * 300 / 1440);
    EXPECT_TRUE(h._UpdatedPageSize);
}

TEST(SectionProps, HugeSheetsFromTheTextFormAreCappedAndConvertWithoutOverflow) {
    SectionFixture f;
    f.doc.RTFProps()->FXPixelsPerInchCache = 600;
    f.doc.RTFProps()->FYPixelsPerInchCache = 600;
    TWPRTFSectionProps* s = f.doc.AddSectionProps();
    s->ASetWPSS("paperw:99999999;paperh:2147483647;margl:-5;");
    // Both sizes are cut while the text is read, which also covers the largest 32-bit number given
    // for the height.
    EXPECT_EQ(s->LogPageWidth(), WPMaxPageSizeTw);
    EXPECT_EQ(s->LogPageHeight(), WPMaxPageSizeTw);
    EXPECT_EQ(s->LeftMargin(), -5) << "margins are stored as read";
    s->RecalcLayout();
    // The product 14,400,000 * 600 is 8.64 billion and does not fit into 32 bits, so the
    // conversion has to multiply in a wider type before dividing by 1440.
    EXPECT_EQ(s->LayoutPIX.paperw, 6000000); // 14,400,000 twips at 600 dpi
    EXPECT_EQ(s->LayoutPIX.paperh, 6000000);
}

TEST(SectionProps, UpdateBracketsRecomputeOnce) {
    SectionFixture f;
    TTextHeader& h = f.header();
    f.engine.Messages.clear();
    // Brackets nest. The ten changes below are held back, and the recompute runs once when the
    // outermost bracket closes.
    h.BeginUpdate();
    h.BeginUpdate();
    for (int i = 0; i < 10; ++i)
        h.SetLeftMargin(1000 + i);
    EXPECT_EQ(Count(f.engine, WPMSG_Reformat), 0);
    // The result tells whether an update was held back, not whether it ran: the inner end also
    // returns true.
    EXPECT_TRUE(h.EndUpdate());
    EXPECT_EQ(Count(f.engine, WPMSG_Reformat), 0) << "still inside the outer bracket";
    EXPECT_TRUE(h.EndUpdate());
    EXPECT_EQ(Count(f.engine, WPMSG_Reformat), 1);
    EXPECT_FALSE(h.EndUpdate()) << "an unmatched end finds nothing held back";
    EXPECT_EQ(Count(f.engine, WPMSG_Reformat), 1);
    // Header and footer distances do not recompute.
    h.SetMarginHeader(900);
    EXPECT_EQ(Count(f.engine, WPMSG_Reformat), 1);
    // An unchanged tab distance does nothing.
    h.SetDefaultTabstop(720);
    EXPECT_EQ(Count(f.engine, WPMSG_Reformat), 1);
    h.SetDefaultTabstop(567);
    EXPECT_EQ(Count(f.engine, WPMSG_Reformat), 2);
}

TEST(SectionProps, SetPageWHWithTolerance) {
    SectionFixture f;
    TTextHeader& h = f.header();
    f.engine.Messages.clear();
    // The width differs by 10, which is within the tolerance of 20, so nothing is stored or
    // announced. A height of 0 and margins of -1 mean "leave as it is".
    EXPECT_FALSE(h.SetPageWH(12250, 0, -1, -1, -1, -1, 20));
    EXPECT_EQ(h.PageWidth(), 12240);
    EXPECT_EQ(Count(f.engine, WPMSG_PageLayoutChanged), 0);
    // A difference of 30 is beyond the tolerance. Width and top margin change together, yet each
    // message is sent once.
    EXPECT_TRUE(h.SetPageWH(12270, 0, -1, -1, 1000, -1, 20));
    EXPECT_EQ(h.PageWidth(), 12270);
    EXPECT_EQ(h.PageHeight(), 15840);
    EXPECT_EQ(h.TopMargin(), 1000);
    EXPECT_EQ(h.LeftMargin(), 1880);
    EXPECT_EQ(Count(f.engine, WPMSG_PageLayoutChanged), 1);
    EXPECT_EQ(Count(f.engine, WPMSG_Reformat), 1) << "one recompute for the bracket";

    EXPECT_TRUE(h.SetPageWHCentimeter(21.0f, 29.7f, 2.0f, 2.0f, 2.5f, 2.5f));
    // At 566.929 twips per centimetre 21 cm give 11906, 29.7 cm give 16838, 2 cm give 1134 and 2.5
    // cm give 1417.
    EXPECT_EQ(h.PageWidth(), 11906);
    EXPECT_EQ(h.PageHeight(), 16838);
    EXPECT_EQ(h.LeftMargin(), 1134);
    EXPECT_EQ(h.TopMargin(), 1417);
    const int res = WPScreenResolution();
    // Pixels count at the screen resolution, so res pixels make one inch and res * 8 make 8 * 1440
    // = 11520 twips.
    EXPECT_TRUE(h.SetPageWHPix(res * 8, res * 10, res, res, res / 2, res / 2, 0));
    EXPECT_EQ(h.PageWidth(), 8 * 1440);
    EXPECT_EQ(h.LeftMargin(), 1440);
    EXPECT_EQ(h.TopMargin(), 720);

    // A locked section sets the defaults.
    TWPRTFSectionProps* s = f.doc.AddSectionProps();
    s->SetSelect({wpsec_PageSize});
    s->SetLocked(true);
    // The lock outweighs the selected page size group, so the new width lands in the header.
    EXPECT_TRUE(s->SetPageWH(9000, 0, -1, -1, -1, -1, 0));
    EXPECT_EQ(h.PageWidth(), 9000);
}

TEST(SectionProps, RoundTwipsToTheGrid) {
    SectionFixture f;
    f.doc.RTFProps()->FRoundTabsDivForCm = 283;
    TTextHeader& h = f.header();
    // A small distance goes up to one full grid step instead of down to 0, but 3 is too small even
    // for that.
    EXPECT_EQ(h.RoundTwips(10), 283);
    // 425 / 283 is just over 1.5 and goes up to two steps, 566; 424 is just under and goes down to
    // one.
    EXPECT_EQ(h.RoundTwips(425), 566);
    EXPECT_EQ(h.RoundTwips(424), 283);
    EXPECT_EQ(h.RoundTwips(3), 0);
    const int32_t text = h.PageWidth() - h.LeftMargin() - h.RightMargin();
    // Near the right edge of the text the value snaps to the text width itself, which need not be
    // a multiple of the grid.
    EXPECT_EQ(h.RoundTwips(text - 100), text) << "close to the text width";
    h.SetUsedUnit(UnitIn);
    // With inches the steps are 90 twips: 100 goes down to 90, and 140, at 1.56 steps, goes up to
    // 180.
    EXPECT_EQ(h.RoundTwips(100), 90);
    EXPECT_EQ(h.RoundTwips(140), 180);
    // With rounding switched off the value comes back unchanged.
    f.doc.RTFProps()->FRoundTabs = false;
    EXPECT_EQ(h.RoundTwips(425), 425);
}

TEST(SectionProps, ClearTakesDefaultsAndKeepsLandscapeDimensions) {
    SectionFixture f;
    TTextHeader& h = f.header();
    // The two margins add up to 12000, more than the default page width of 10000 set below.
    h.SetDefaultLeftMargin(6000);
    h.SetDefaultRightMargin(6000);
    h.SetDefaultPageWidth(10000);
    h.SetPageFrame({wppag_Enabled});
    h.Clear();
    // Clear widens the default page to the margins plus 100, 12000 + 100 = 12100, so that some
    // text width remains, and then takes it as the current width.
    EXPECT_EQ(h.DefaultPageWidth(), 12100);
    EXPECT_EQ(h.PageWidth(), 12100);
    EXPECT_EQ(h.LeftMargin(), 6000);
    EXPECT_TRUE(h.PageFrame().empty());

    h.SetDefaultLandscape(true);
    h.Clear();
    // The landscape default is applied by exchanging the stored sides: the default height 15840
    // becomes the width, and the flag stays off. Setting the flag as well would turn the page
    // back.
    EXPECT_FALSE(h.Landscape());
    EXPECT_EQ(h.LogPageWidth(), 15840);
    EXPECT_EQ(h.PageWidth(), 15840);

    TWPRTFSectionProps* s = f.doc.AddSectionProps();
    s->SetSelect({wpsec_Margins, wpsec_ResetPageNumber});
    s->SetLeftMargin(111);
    s->Clear();
    EXPECT_TRUE(s->Select().empty());
    // The layout is read directly, because without a selected group LeftMargin would answer from
    // the header and hide what Clear stored. The section's own 111 has been replaced by the
    // default 6000.
    EXPECT_EQ(s->_Layout.margl, 6000);
    EXPECT_EQ(s->_Layout.paperw, 15840);
}

TEST(SectionProps, AssignCopiesLayoutAndSelection) {
    SectionFixture f;
    TWPRTFSectionProps* a = f.doc.AddSectionProps();
    TWPRTFSectionProps* b = f.doc.AddSectionProps();
    a->SetSelect({wpsec_Margins, wpsec_SelectHeaderFooter});
    a->SetTopMargin(333);
    b->Assign(a);
    EXPECT_EQ(b->Select(), a->Select());
    EXPECT_EQ(b->TopMargin(), 333);

    // A header without a document is enough as a source for Assign, which takes over defaults,
    // options and current layout alike.
    TTextHeader other(nullptr);
    other.SetDefaultTopMargin(999);
    other.SetPrintHeaderFooterInPageMargins(false);
    other._Layout.deftabstop = 500;
    f.header().Assign(&other);
    EXPECT_EQ(f.header().DefaultTopMargin(), 999);
    EXPECT_FALSE(f.header().PrintHeaderFooterInPageMargins());
    EXPECT_EQ(f.header().DefaultTabstop(), 500);

    TWPRTFSectionProps landscape(nullptr, nullptr);
    landscape._Layout.landscape = true;
    landscape._Layout.margl = 42;
    // Turns the orientation and margins of the given settings into the document's defaults; the
    // source needs neither document nor header.
    f.header().SetDefaultWH(&landscape);
    EXPECT_TRUE(f.header().DefaultLandscape());
    EXPECT_EQ(f.header().DefaultLeftMargin(), 42);
    EXPECT_TRUE(a->SamePageSize(b));
}

TEST(SectionProps, TextFormWrittenAndReadBack) {
    SectionFixture f;
    TWPRTFSectionProps* s = f.doc.AddSectionProps();
    s->SetSelect({wpsec_Margins});
    // Writing to the layout directly bypasses the setters and so their redirection to the defaults
    // and their update step.
    s->_Layout.margr = 1440;
    s->_Layout.margl = 1800;
    s->_Layout.margt = 1440;
    s->_Layout.margb = 1440;
    s->_Layout.marg_header = 720;
    s->_Layout.marg_footer = 720;
    // Just the selected group is written, in this fixed order; page size and tab distance are left
    // out.
    EXPECT_EQ(s->AGetWPSS(),
              QByteArray("margr:1440;margl:1800;margt:1440;margb:1440;marg_header:720;"
                         "marg_footer:720;"));
    s->SetSelect({wpsec_ResetPageNumber});
    EXPECT_EQ(s->AGetWPSS(), QByteArray("resetpagnum:1;"));
    TWPRTFSectionProps* t = f.doc.AddSectionProps();
    t->SetSelect({wpsec_Margins});
    // Reading replaces the selection instead of adding to it: the margins group that t had before
    // is gone afterwards.
    t->ASetWPSS(s->AGetWPSS());
    EXPECT_EQ(t->Select(), TWPRTFSectionPropsSelect{wpsec_ResetPageNumber});

    // Every group, written by settings without defaults, comes back.
    TWPRTFSectionProps all(nullptr, nullptr);
    all._Layout = TWPLayout{20000, 30000, 100,  200,   300,   400,  567,
                            500,   600,   true, false, false, true, wpPageNumberRomanUpperCase};
    const QByteArray text = all.AGetWPSS();
    TWPRTFSectionProps back(nullptr, nullptr);
    back.ASetWPSS(text.toUpper()); // names compare without case
    // Comparing the two texts checks every written value at once.
    EXPECT_EQ(back.AGetWPSS(), text);
    TWPRTFSectionProps part(nullptr, f.doc.Header());
    // Entries that make no sense must do no harm: the unknown name is skipped, and "paperw:abc"
    // leaves the 20000 read earlier in the same text.
    part.ASetWPSS(text + "unknown:5;selectnewhdr:0;paperw:abc;");
    // With a header behind it, each group found in the text becomes selected, so that its values
    // count instead of the defaults.
    EXPECT_EQ(part.Select(),
              (TWPRTFSectionPropsSelect{wpsec_PageSize, wpsec_Margins, wpsec_TabDefault,
                                        wpsec_PageMirror, wpsec_PageNumberingMode,
                                        wpsec_ResetOutlineNums, wpsec_ResetPageNumber}));
    EXPECT_EQ(part.LogPageWidth(), 20000);
    EXPECT_EQ(part.PageNumberingMode(), wpPageNumberRomanUpperCase);
}

TEST(SectionProps, PagesAndTheParagraphOfASection) {
    CursorFixture f;
    f.AddPars({"eins", "zwei", "drei"});
    TWPRTFSectionProps* s = f.doc.AddSectionProps();
    EXPECT_EQ(s->UsedByPar(), nullptr);
    f.Par(1)->SectionID = s->SectionID();
    f.Par(2)->SectionID = s->SectionID();
    f.Par(2)->prop.insert(paprNewSection);
    // Paragraph 1 carries the section id too, but the answer is the paragraph marked
    // paprNewSection, where the section begins.
    EXPECT_EQ(s->UsedByPar(), f.Par(2));
    EXPECT_EQ(s->PageCount(), 0);
    // Asking for pages 0 to 2 makes sure they exist before they are given section ids.
    for (int i = 0; i < 3; ++i)
        f.body->GetPages(i);
    f.body->GetAPage(1)->SetSectionID(s->SectionID());
    f.body->GetAPage(2)->SetSectionID(s->SectionID());
    EXPECT_EQ(s->PageCount(), 2);
    // Page 0 was given no section id and counts for the document defaults.
    EXPECT_EQ(f.doc.Header()->PageCount(), 1);
}

} // namespace
