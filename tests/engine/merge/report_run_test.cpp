// The report run: templates built in code (groups, header, data and footer
// bands, tables, merge fields) are run into a destination document, and
// the destination's body, headers and footers are compared as text.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/formats/formats_startup.h"
#include "engine/merge/eval_engine.h"
#include "engine/merge/field_merge_block.h"
#include "engine/merge/merge_startup.h"
#include "engine/merge/report_band.h"
#include "engine/merge/super_merge.h"
#include "engine/model/attr_codes.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_messages.h"
#include "platform/wp_exception.h"
#include "report_fixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "../../qt_printers.h"

#include <memory>

namespace verbora {
namespace {

using kesto::platform::EWPException;

using testing::ReportRunTest;

// Goes through three refusals: no documents bound, an empty template, and one document used as
// both source and destination. The message texts tell the first two apart, since both arrive as
// EWPException.
TEST_F(ReportRunTest, MissingDocumentsAndEmptyTemplates) {
    TWPSuperMerge lone;
    try {
        lone.Execute(true);
        // FAIL records the failure and returns from the test, so a run that wrongly succeeds stops
        // here instead of falling through to the later checks.
        FAIL();
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Source or Destination has not been assigned"));
    }
    // The destination keeps its text when the empty template is refused.
    Body(*dst)->FirstPar()->SetText(QStringLiteral("Alt"));
    try {
        // Execute(false) appends to what the destination already holds, while Execute(true)
        // replaces it. The old text is thus checked in the mode that would keep it in a successful
        // run as well.
        merge->Execute(false);
        FAIL();
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Template Source is empty!"));
    }
    EXPECT_EQ(DestBody(), QStringLiteral("Alt"));
    // The flag marks a document as the target of a run. A refused run has to leave it off, just
    // like a run that ends by an exception further on.
    EXPECT_FALSE(dst->ReportDestination);
    // Source and destination the same document would copy the template
    // into itself.
    merge->SetSourceDest(src.get(), src.get());
    Add(nullptr, wpIsSTDPar, QStringLiteral("x"));
    // Asked to replace the destination, which here is the template itself, the run must refuse
    // before it clears anything; the next check finds the "x" still in place.
    EXPECT_THROW(merge->Execute(true), EWPException);
    EXPECT_EQ(testing::DumpBlock(Body(*src)), QStringLiteral("x"));
}

// A group's run count is decided in BeforeProcessGroup. The same template is run with a handler
// that leaves the decision alone and then with RunsOf, which makes the group repeat n times.
TEST_F(ReportRunTest, GroupRunsAsOftenAsTheApplicationAsks) {
    Add(nullptr, wpIsSTDPar, QStringLiteral("Anfang"));
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    Add(g, wpIsReportDataBand);
    TParagraph* line = Add(g, wpIsSTDPar, QStringLiteral("Zeile "));
    Field(line, QStringLiteral("Nr"));
    Add(nullptr, wpIsSTDPar, QStringLiteral("Ende"));
    std::vector<int32_t> counts;
    // Stack() is the level being processed, and its FCount is the number of the current run,
    // counted from 1. That is why the first line reads "Zeile 1".
    merge->OnMailMergeGetText = [&](void*, const QString& name, TWPMMInsertTextContents* c) {
        if (name == QLatin1String("Nr")) c->SetStringValue(QString::number(merge->Stack()->FCount));
    };
    // The handler records the count and leaves both bool references as they came, so the default
    // shows: one run, with Count equal to 1.
    merge->BeforeProcessGroup = [&](TWPSuperMerge*, TWPBand*, int32_t Count,
                                    std::unique_ptr<TWPReportDataObject>&, bool&,
                                    bool&) { counts.push_back(Count); };
    merge->Execute(true);
    EXPECT_EQ(DestBody(), QStringLiteral("Anfang|Zeile 1|Ende"));
    EXPECT_EQ(counts, (std::vector<int32_t>{1}));
    for (int n : {2, 3, 5}) {
        RunsOf(n);
        // Replacing the destination lets the loop reuse it: after n = 2 the run for n = 3 must
        // give "Anfang", three lines and "Ende", with nothing left of the shorter report.
        merge->Execute(true);
        QStringList want{QStringLiteral("Anfang")};
        for (int i = 1; i <= n; ++i)
            want << QStringLiteral("Zeile %1").arg(i);
        want << QStringLiteral("Ende");
        EXPECT_EQ(DestBody(), want.join(QLatin1Char('|'))) << n;
    }
    // The levels exist while a run is going on. Handlers may go through Stack() during the run,
    // but code that looks at it afterwards has to expect null.
    EXPECT_EQ(merge->Stack(), nullptr);
}

// One template is run three times per case, and the cases change nothing but the header's
// condition and the suppress switch. The footer stays at outside data, so "Summe" comes once,
// after the last "Zeile".
TEST_F(ReportRunTest, GroupHeaderAndFooterBandsByTheirConditions) {
    struct Case {
        const char* name;
        TWPMergeConditions headerCond;
        bool suppress;
        const char* want;
    };
    // The second and third cases differ in the switch alone: a between-data header yields no
    // "Kopf" when suppressed and one "Kopf" at the top when not. With three runs, a header
    // repeated per run would show up as three of them. The last case shows that a condition of 0
    // drops the header even without suppression.
    const Case cases[] = {
        {"outside data: once before the first run", MergeBit(wpmOutsideData), false,
         "Kopf|Zeile|Zeile|Zeile|Summe"},
        {"between data only, suppressed", MergeBit(wpmBetweenData), true,
         "Zeile|Zeile|Zeile|Summe"},
        {"between data, not suppressed", MergeBit(wpmBetweenData), false,
         "Kopf|Zeile|Zeile|Zeile|Summe"},
        {"no condition", 0, false, "Zeile|Zeile|Zeile|Summe"},
    };
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    TParagraph* h = Add(g, wpIsReportHeaderBand);
    Add(g, wpIsSTDPar, QStringLiteral("Kopf"));
    Add(g, wpIsReportDataBand);
    Add(g, wpIsSTDPar, QStringLiteral("Zeile"));
    TParagraph* f = Add(g, wpIsReportFooterBand);
    Add(g, wpIsSTDPar, QStringLiteral("Summe"));
    BandOf(f)->FCond = MergeBit(wpmOutsideData);
    RunsOf(3);
    for (const Case& c : cases) {
        BandOf(h)->FCond = c.headerCond;
        // Set for each case because the engine is kept across the loop and would otherwise carry
        // the switch over from the case before.
        merge->SuppressAutomaticHeaderFooter = c.suppress;
        merge->Execute(true);
        EXPECT_EQ(DestBody(), QString::fromLatin1(c.want)) << c.name;
    }
    // Between-data header paragraphs are marked as repeated headers and,
    // without outside data, folded.
    BandOf(h)->FCond = MergeBit(wpmBetweenData);
    merge->SuppressAutomaticHeaderFooter = false;
    merge->Execute(true);
    TParagraph* kopf = dst->Body()->FirstPar();
    EXPECT_TRUE(kopf->prop.contains(paprIsHeader));
    EXPECT_TRUE(kopf->prop.contains(paprIsCollapsed));
}

// Outside a group, header and footer bands don't print into the body: their paragraphs move to
// header and footer blocks of the destination, and FShowOnPage chooses the page range of the
// block.
TEST_F(ReportRunTest, TopLevelBandsBecomePageHeadersAndFooters) {
    TParagraph* h = Add(nullptr, wpIsReportHeaderBand);
    Add(nullptr, wpIsSTDPar, QStringLiteral("Briefkopf"));
    TParagraph* f = Add(nullptr, wpIsReportFooterBand);
    Add(nullptr, wpIsSTDPar, QStringLiteral("Unterschrift"));
    // A band takes the paragraphs that follow it up to the next band. This data band ends the
    // footer band, so "Text" goes to the body and not below "Unterschrift".
    Add(nullptr, wpIsReportDataBand);
    Add(nullptr, wpIsSTDPar, QStringLiteral("Text"));
    // "All but the first page" takes two blocks: one for all pages with the text, and an empty one
    // for the first page that stands in its place there. Both are checked below.
    BandOf(h)->FShowOnPage = wpmShowAllNotFirst;
    // A hidden band is still copied, but into a block filed as wpraNamed under the band's FName,
    // so the lookup below needs "Schluss" as its key.
    BandOf(f)->FShowOnPage = wpmHide;
    BandOf(f)->FName = QStringLiteral("Schluss");
    merge->Execute(true);
    EXPECT_EQ(DestBody(), QStringLiteral("Text"));
    TWPRTFDataBlock* all = dst->Find(wpIsHeader, wpraOnAllPages, QString(), 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(testing::DumpBlock(all), QStringLiteral("Briefkopf"));
    TWPRTFDataBlock* firstPage = dst->Find(wpIsHeader, wpraOnFirstPage, QString(), 0);
    ASSERT_NE(firstPage, nullptr);
    EXPECT_TRUE(firstPage->Empty());
    TWPRTFDataBlock* named = dst->Find(wpIsFooter, wpraNamed, QStringLiteral("Schluss"), 0);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(testing::DumpBlock(named), QStringLiteral("Unterschrift"));
    // The empty first-page block belongs to the header's setting; the hidden footer must not
    // produce one of its own.
    EXPECT_EQ(dst->Find(wpIsFooter, wpraOnFirstPage, QString(), 0), nullptr);
}

// Neighbouring tables become one destination table unless an option keeps them apart. The first
// part checks the width limit, the second the tables that come from repeated runs of a group.
TEST_F(ReportRunTest, TablesJoinOrSplitByTheirWidths) {
    struct Case {
        int32_t second;
        const char* want;
    };
    // The first table is 9000 wide. A second one of 9036 differs by 36 and still joins; at 9037
    // the difference of 37 starts a new table. The two cases sit on both sides of the limit.
    const Case cases[] = {{9036, "table:| tr:|  a|  b| tr:|  c|  d"},
                          {9037, "table:| tr:|  a|  b|table:| tr:|  c|  d"}};
    for (const Case& c : cases) {
        // Tearing down and setting up again gives fresh documents and a fresh engine, so options
        // and handlers must be set after it. The order keeps the pairs balanced with the calls the
        // test framework makes around the test.
        ReportRunTest::TearDown();
        ReportRunTest::SetUp();
        Table(nullptr, {QStringLiteral("a|b")}, 9000);
        Table(nullptr, {QStringLiteral("c|d")}, c.second);
        merge->Options = SuperMergeBit(wpSplitTablesWithDifferentWidths);
        merge->Execute(true);
        EXPECT_EQ(DestBody(), QString::fromLatin1(c.want)) << c.second;
    }
    // One destination table per run with individual tables.
    ReportRunTest::TearDown();
    ReportRunTest::SetUp();
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    Add(g, wpIsReportDataBand);
    Table(g, {QStringLiteral("x|y")});
    RunsOf(2);
    merge->Execute(true);
    // Without the option the row of the second run is added to the table the first run began: one
    // table with two rows.
    EXPECT_EQ(DestBody(), QStringLiteral("table:| tr:|  x|  y| tr:|  x|  y"));
    // The body is emptied and given a line of its own, since the next run appends: "Vorher" must
    // stay in front, and the first new table must start after it.
    Body(*dst)->Clear(true);
    Body(*dst)->FirstPar()->SetText(QStringLiteral("Vorher"));
    merge->Options = SuperMergeBit(wpCreateIndividualTables);
    merge->Execute(false);
    EXPECT_EQ(DestBody(), QStringLiteral("Vorher|table:| tr:|  x|  y|table:| tr:|  x|  y"));
}

// A copied cell whose width is close to that of the cell above takes over that width, so that
// columns line up. 2010 and 1990 become 2000, while 2015 and 2020 stay as they are: the tolerance
// covers 10 in both directions and ends before 15.
TEST_F(ReportRunTest, CopiedRowsSnapToTheRowAbove) {
    struct Case {
        int32_t offset;
        int32_t want;
    };
    for (const Case& c : {Case{10, 2000}, Case{-10, 2000}, Case{20, 2020}, Case{15, 2015}}) {
        ReportRunTest::TearDown();
        ReportRunTest::SetUp();
        TParagraph* t = Table(nullptr, {QStringLiteral("a|b"), QStringLiteral("c|d")});
        TParagraph* r1 = t->ChildPar();
        TParagraph* r2 = r1->NextPar();
        for (TParagraph* cell :
             {r1->ChildPar(), r1->ChildPar()->NextPar(), r2->ChildPar()->NextPar()})
            cell->ASet(WPAT_COLWIDTH, 2000);
        // Just the first cell of the second row is off; the other three cells are at 2000, so a
        // changed width can come from nowhere but the cell above.
        r2->ChildPar()->ASet(WPAT_COLWIDTH, 2000 + c.offset);
        merge->Execute(true);
        TParagraph* copy = dst->Body()->FirstPar()->ChildPar()->NextPar();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->ChildPar()->AGetDef(WPAT_COLWIDTH, 0), c.want) << c.offset;
    }
}

TEST_F(ReportRunTest, AllColumnWidthsAreFixedBeforeTheSnap) {
    // The second row takes its widths from a row of as many cells once the
    // widths are fixed; only then can the third row snap to it.
    struct Case {
        int32_t options;
        int32_t second[2];
        int32_t third[2];
    };
    // Without options the second row has no widths, read as 0, and the third finds nothing to snap
    // to. With the widths fixed, the second row gets 2000 and 3000, and the third, off by 10 in
    // both cells, follows. With snapping turned off as well, the third keeps 2010 and 2990.
    const Case cases[] = {
        {0, {0, 0}, {2010, 2990}},
        {SuperMergeBit(wpFixAllColumnWidth), {2000, 3000}, {2000, 3000}},
        {SuperMergeBit(wpFixAllColumnWidth) | SuperMergeBit(wpDontSnapColWidths),
         {2000, 3000},
         {2010, 2990}},
    };
    for (const Case& c : cases) {
        ReportRunTest::TearDown();
        ReportRunTest::SetUp();
        TParagraph* t =
            Table(nullptr, {QStringLiteral("a|b"), QStringLiteral("c|d"), QStringLiteral("e|f")});
        TParagraph* r1 = t->ChildPar();
        TParagraph* r2 = r1->NextPar();
        TParagraph* r3 = r2->NextPar();
        r1->ChildPar()->ASet(WPAT_COLWIDTH, 2000);
        r1->ChildPar()->NextPar()->ASet(WPAT_COLWIDTH, 3000);
        r2->prop.insert(paprColMergeFirst);
        // Both cells miss the first row's widths by 10, within the snap's tolerance, and in
        // opposite directions, so the row's total stays 5000.
        r3->ChildPar()->ASet(WPAT_COLWIDTH, 2010);
        r3->ChildPar()->NextPar()->ASet(WPAT_COLWIDTH, 2990);
        merge->Options = c.options;
        merge->Execute(true);
        TParagraph* second = dst->Body()->FirstPar()->ChildPar()->NextPar();
        ASSERT_NE(second, nullptr);
        TParagraph* third = second->NextPar();
        ASSERT_NE(third, nullptr);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(second->cols(i)->AGetDef(WPAT_COLWIDTH, 0), c.second[i])
                << c.options << " cell " << i;
            EXPECT_EQ(third->cols(i)->AGetDef(WPAT_COLWIDTH, 0), c.third[i])
                << c.options << " cell " << i;
        }
    }
}

// A font is stored as a number into the format tables, so copying the bare number is right just
// when both documents share them. The size is a plain value and must come over in both cases.
TEST_F(ReportRunTest, TheDestinationTakesTheTemplatesPlainTextAttributes) {
    // The same format tables and tables of their own, where the template's
    // font has another number.
    for (const bool shared : {true, false}) {
        ReportRunTest::TearDown();
        ReportRunTest::SetUp();
        if (shared) dst->SetRTFProps(src->RTFProps());
        // These names take up numbers in the destination's tables first. With separate tables,
        // "Courier New" then gets another number there than in the template.
        dst->RTFProps()->AddFontName(QStringLiteral("Times New Roman"));
        dst->RTFProps()->AddFontName(QStringLiteral("Arial"));
        // A size of its own for the destination, so that the 1400 found later can't be a value
        // left from before the run.
        dst->ANSITextAttr()->SetIntValue(WPAT_CharFontSize, 900);
        TWPOwnedCharAttrInterface* plain = src->ANSITextAttr();
        plain->SetIntValue(WPAT_CharFont,
                           src->RTFProps()->AddFontName(QStringLiteral("Courier New")));
        plain->SetIntValue(WPAT_CharFontSize, 1400);
        Add(nullptr, wpIsSTDPar, QStringLiteral("x"));
        merge->Execute(true);
        int32_t font = -1, size = 0;
        ASSERT_TRUE(dst->ANSITextAttr()->GetIntValue(WPAT_CharFont, font)) << shared;
        // The number is looked up in the destination's own tables and compared by name, which
        // holds for shared and separate tables alike.
        EXPECT_EQ(dst->RTFProps()->GetFontName(font), QStringLiteral("Courier New")) << shared;
        ASSERT_TRUE(dst->ANSITextAttr()->GetIntValue(WPAT_CharFontSize, size)) << shared;
        EXPECT_EQ(size, 1400) << shared;
        // The destination lets go of the template's tables before the fixture tears down the two
        // documents.
        if (shared) dst->SetRTFProps(nullptr);
    }
}

// The same template with a field in the body and one in a header band goes into two kinds of
// collection. The blocks of the first fill their fields; those of the base class keep the "?" that
// the template has in the field's place.
TEST_F(ReportRunTest, FieldsAreFilledOnlyInBlocksOfTheEditingEnginesClass) {
    TParagraph* p = Add(nullptr, wpIsSTDPar, QStringLiteral("Name: "));
    Field(p, QStringLiteral("Name"));
    TParagraph* h = Add(nullptr, wpIsReportHeaderBand);
    TParagraph* line = Add(nullptr, wpIsSTDPar, QStringLiteral("Kopf "));
    Field(line, QStringLiteral("Name"));
    (void)h;
    merge->OnMailMergeGetText = [](void*, const QString&, TWPMMInsertTextContents* c) {
        c->SetStringValue(QStringLiteral("Anna"));
    };
    struct Case {
        bool editing;
        const char* body;
        const char* header;
    };
    for (const Case& c :
         {Case{true, "Name: Anna", "Kopf Anna"}, Case{false, "Name: ?", "Kopf ?"}}) {
        std::unique_ptr<TWPRTFDataCollectionBase> d;
        if (c.editing)
            d = std::make_unique<TWPRTFDataCollection>();
        else
            d = std::make_unique<TWPRTFDataCollectionBase>();
        d->MakeRTFProps();
        merge->SetSourceDest(src.get(), d.get());
        merge->Execute(true);
        EXPECT_EQ(testing::DumpBlock(d->Body()), QString::fromLatin1(c.body)) << c.editing;
        EXPECT_EQ(testing::DumpBlock(d->Find(wpIsHeader, wpraOnAllPages, QString(), 0)),
                  QString::fromLatin1(c.header))
            << c.editing;
        // The engine must be bound to the fixture's destination again before d is destroyed at the
        // end of this pass, or it would keep a pointer to a dead document.
        merge->SetSourceDest(src.get(), dst.get());
    }
    // The class is the editing engine's: without its unit no block is.
    EXPECT_TRUE(IsFieldMergeBlock(Body(*dst)));
    // The same body block answers differently before and after the shutdown, so the test depends
    // on the unit being started and not on how the block was made. The startup below puts back the
    // state the fixture began with.
    VerboraEditingEngineShutdown();
    EXPECT_FALSE(IsFieldMergeBlock(Body(*dst)));
    VerboraEditingEngineStartup();
    EXPECT_TRUE(IsFieldMergeBlock(Body(*dst)));
    EXPECT_FALSE(IsFieldMergeBlock(nullptr));
}

// The template comes from an RTF stream instead of being built in code. The formats unit has to be
// started first, and shut down at the end, for the reader to be found.
TEST_F(ReportRunTest, ATemplateLoadedWithoutAnEditorRuns) {
    VerboraFormatsStartup();
    TWPRTFDataCollection loaded;
    loaded.MakeRTFProps();
    QByteArray rtf("{\\rtf1\\ansi Zeile\\par}");
    QBuffer buffer(&rtf);
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(loaded.LoadFromStream(&buffer, QStringLiteral("RTF")));
    // Nothing has made the loaded body the document's body.
    EXPECT_EQ(loaded.Body(), nullptr);
    merge->SetSourceDest(&loaded, dst.get());
    // Body() is still null on the source, so the run has to find the loaded body block itself.
    merge->Execute(true);
    EXPECT_EQ(DestBody(), QStringLiteral("Zeile"));
    // loaded is a local and dies before the fixture's engine, so the engine is bound to the
    // fixture's template again first.
    merge->SetSourceDest(src.get(), dst.get());
    VerboraFormatsShutdown();
}

// A field whose name starts with "@" can be calculated or asked for. It takes both an evaluator
// and the option bit to calculate "@1+2" as 3; if either is missing, the merge event supplies the
// text.
TEST_F(ReportRunTest, FieldFormulasAndTheMergeEvent) {
    TParagraph* p = Add(nullptr, wpIsSTDPar, QStringLiteral("Summe: "));
    Field(p, QStringLiteral("@1+2"));
    QStringList asked;
    merge->OnMailMergeGetText = [&](void*, const QString& name, TWPMMInsertTextContents* c) {
        asked << name;
        c->SetStringValue(QStringLiteral("Ereignis"));
    };
    // No evaluator: the event answers.
    merge->UseEvalEngine = SuperMergeBit(wpeFieldsWith_AT_Sign);
    merge->Execute(true);
    EXPECT_EQ(DestBody(), QStringLiteral("Summe: Ereignis"));
    TWPCustomEvalEngine eval;
    merge->EvalEngine = &eval;
    // Cleared so that the empty list below speaks for this run alone: a calculated field must not
    // ask the event as well.
    asked.clear();
    merge->Execute(true);
    EXPECT_EQ(DestBody(), QStringLiteral("Summe: 3"));
    EXPECT_TRUE(asked.isEmpty());
    merge->UseEvalEngine = 0;
    merge->Execute(true);
    EXPECT_EQ(DestBody(), QStringLiteral("Summe: Ereignis"));
    // With the option off, the event receives the field's whole name, "@" included, and exactly
    // once.
    EXPECT_EQ(asked, QStringList{QStringLiteral("@1+2")});
    // A band condition without an evaluator fails loudly.
    merge->EvalEngine = nullptr;
    bool failed = false;
    try {
        merge->EvaluateFormula(nullptr, QStringLiteral("1"), failed, false);
        FAIL();
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("EVALANGINE was not assignbed to TWPSuperMerge"));
    }
    // An empty formula counts as true even though there is no evaluator, unlike the "1" above, so
    // bands without a condition need none.
    EXPECT_TRUE(merge->EvaluateFormula(nullptr, QString(), failed, true));
}

// "1 2" is no valid expression. The error has to pass through Execute to the caller, leave a mark
// on the band that holds the code, and still leave engine and destination ready for the next run.
TEST_F(ReportRunTest, AFailingBandCodeIsMarkedAndReachesTheCaller) {
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    TParagraph* d = Add(g, wpIsReportDataBand);
    Add(g, wpIsSTDPar, QStringLiteral("Zeile"));
    TWPCustomEvalEngine eval;
    merge->EvalEngine = &eval;
    merge->UseEvalEngine = SuperMergeBit(wpeBandCode);
    BandOf(d)->FPrepareCode = QStringLiteral("1 2");
    // Read before the run because the run raises the counter; the mark on the band is then one
    // above this value.
    const int32_t before = merge->FCurrentSuspendValue;
    EXPECT_THROW(merge->Execute(true), TWPEvalException);
    EXPECT_EQ(BandOf(d)->FPrepareCodeSuspend, before + 1);
    EXPECT_FALSE(dst->ReportDestination);
    EXPECT_FALSE(dst->_OptimizeLastPar);
    EXPECT_EQ(merge->Stack(), nullptr);
    // A good code runs; a start code as condition can skip the group.
    BandOf(d)->FPrepareCode = QStringLiteral("x:=1");
    // The start code is false, but its result doesn't matter until wpeUseBandStartAsCondition is
    // set. The first run therefore prints "Zeile", and the second skips the group and leaves the
    // body empty.
    BandOf(g)->FStartCode = QStringLiteral("1 > 2");
    merge->Execute(true);
    EXPECT_EQ(DestBody(), QStringLiteral("Zeile"));
    // The bit is added to the others: wpeBandCode must stay on for the start code to be evaluated
    // at all.
    merge->UseEvalEngine |= SuperMergeBit(wpeUseBandStartAsCondition);
    merge->Execute(true);
    EXPECT_EQ(DestBody(), QString());
}

// A break request sets a flag that the run picks up later. With an OnUserBreak handler the handler
// decides, and this one just counts, so the run goes on; without a handler the run ends with an
// exception.
TEST_F(ReportRunTest, TheBreakFlagAsksOrStops) {
    TParagraph* p = Add(nullptr, wpIsSTDPar, QStringLiteral("Wert "));
    Field(p, QStringLiteral("@1"));
    Field(p, QStringLiteral("@2"));
    TWPCustomEvalEngine eval;
    merge->EvalEngine = &eval;
    merge->UseEvalEngine = SuperMergeBit(wpeFieldsWith_AT_Sign);
    // The application's Escape press arrives while the first field runs.
    eval.OnProcessMessages = nullptr;
    int breaks = 0;
    merge->OnUserBreak = [&](TWPSuperMerge*) { ++breaks; };
    // Requests the break from inside the run, after a paragraph was copied. The template has one
    // paragraph, hence one call, and both fields are still filled: "Wert " with 1 and 2.
    merge->AfterCopyParagraph = [&](TWPSuperMerge* m, TWPBand*, TWPTextCombineStack*, TParagraph*,
                                    TParagraph*) { m->RequestUserBreak(); };
    merge->Execute(true);
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(DestBody(), QStringLiteral("Wert 12"));
    merge->OnUserBreak = nullptr;
    try {
        merge->Execute(true);
        FAIL();
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), GetEngineMessage(meUserCancel));
        EXPECT_EQ(e.Message(), QStringLiteral("Do you want to abort operation?"));
    }
    EXPECT_FALSE(dst->ReportDestination);
    // An Escape press reaching the application during the run.
    merge->OnUserBreak = [&](TWPSuperMerge*) { ++breaks; };
    merge->AfterCopyParagraph = [&](TWPSuperMerge*, TWPBand*, TWPTextCombineStack*, TParagraph*,
                                    TParagraph*) {
        // The key goes to a bare QObject that knows nothing of the engine, so the engine can
        // notice it just by watching the application's events.
        QObject target;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &esc);
    };
    merge->Execute(true);
    // The counter runs on from the first part: 1 there, nothing from the run that had no handler,
    // and 1 for the key press.
    EXPECT_EQ(breaks, 2);
    // With no handler, a pending break would end the run with an exception. That makes the last
    // check meaningful: it passes because the old flag was dropped at the start.
    merge->OnUserBreak = nullptr;
    merge->AfterCopyParagraph = nullptr;
    // A break flag left from before a run is forgotten when it starts.
    merge->RequestUserBreak();
    EXPECT_NO_THROW(merge->Execute(true));
}

// Three ways decide whether a data band prints: a condition comparing a value, a condition on
// null, and a handler that aborts the band. The group also keeps a variable that a field in the
// first band prints.
TEST_F(ReportRunTest, BandConditionsPrepareEventsAndVariables) {
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    TParagraph* d1 = Add(g, wpIsReportDataBand);
    TParagraph* l1 = Add(g, wpIsSTDPar, QStringLiteral("Klasse 5a: "));
    Field(l1, QStringLiteral("Summe"));
    TParagraph* d2 = Add(g, wpIsReportDataBand);
    Add(g, wpIsSTDPar, QStringLiteral("ohne Note"));
    TParagraph* d3 = Add(g, wpIsReportDataBand);
    Add(g, wpIsSTDPar, QStringLiteral("gestrichen"));
    // An entry that starts with "?" is a condition; "frei" has no such mark and doesn't keep the
    // band from printing.
    BandOf(d1)->FBandOptions = {QStringLiteral("?Klasse=\"5a\""), QStringLiteral("frei")};
    BandOf(d2)->FBandOptions = {QStringLiteral("?Note=null")};
    TWPBandVar* v = BandOf(g)->VarAdd();
    // The variable starts at 10 and the loop formula is applied before the run's bands are
    // printed: 10 + 1 = 11 in the first run, 11 + 1 = 12 in the second. The start formula isn't
    // applied again between the runs.
    v->FName = QStringLiteral("Summe");
    v->FStartFormula = QStringLiteral("=10");
    v->FLoopFormula = QStringLiteral("+=1");
    TWPCustomEvalEngine eval;
    merge->EvalEngine = &eval;
    QString klasse = QStringLiteral("5a");
    // Conditions get their values through the same event as fields. It gives no answer for
    // "Summe", so the numbers in the text come from the group's variable. klasse is captured by
    // reference, so changing it later changes the condition's outcome.
    merge->OnMailMergeGetText = [&](void*, const QString& name, TWPMMInsertTextContents* c) {
        if (name == QLatin1String("Klasse")) c->SetStringValue(klasse);
        if (name == QLatin1String("Note")) c->SetIsNull(wpFieldIsNull);
    };
    merge->OnPrepareText = [&](TWPSuperMerge*, TWPBand* b, int32_t, TParagraphProperty*&,
                               bool& Abort) {
        // Abort drops this one band; the two bands before it and the next run of the group go on.
        if (b == BandOf(d3)) Abort = true;
    };
    RunsOf(2);
    merge->Execute(true);
    // Run 1: 10 + 1; run 2 goes on from there.
    EXPECT_EQ(DestBody(), QStringLiteral("Klasse 5a: 11|ohne Note|Klasse 5a: 12|ohne Note"));
    klasse = QStringLiteral("6b");
    merge->Execute(true);
    EXPECT_EQ(DestBody(), QStringLiteral("ohne Note|ohne Note"));
}

// Paragraphs that are empty or hold just spaces are removed from the end of the body, several in a
// row and of both kinds, back to the last one with text.
TEST_F(ReportRunTest, TrailingBlankParagraphsGo) {
    Add(nullptr, wpIsSTDPar, QStringLiteral("Text"));
    Add(nullptr, wpIsSTDPar, QStringLiteral(" "));
    Add(nullptr, wpIsSTDPar, QString());
    Add(nullptr, wpIsSTDPar, QStringLiteral("   "));
    merge->Execute(true);
    EXPECT_EQ(DestBody(), QStringLiteral("Text"));
}

TEST_F(ReportRunTest, HostileTemplatesAndHandlers) {
    // Groups nested 1,000 deep run without recursion.
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    // Together with the outer group this makes 1,000 levels, with the one text paragraph in the
    // innermost.
    for (int i = 0; i < 999; ++i)
        g = Add(g, wpIsReportGroup);
    Add(g, wpIsSTDPar, QStringLiteral("innen"));
    merge->Execute(true);
    EXPECT_EQ(DestBody(), QStringLiteral("innen"));
    // A BeforeProcessGroup handler that throws: levels freed, flags reset.
    merge->BeforeProcessGroup = [](TWPSuperMerge*, TWPBand*, int32_t Count,
                                   std::unique_ptr<TWPReportDataObject>& data, bool&, bool&) {
        // The handler hands a data object to the level and then throws in the first run, so the
        // unwinding has an object to release along with the level.
        data = std::make_unique<TWPReportDataObject>();
        if (Count == 1) throw EWPException(QStringLiteral("Datensatz fehlt"));
    };
    EXPECT_THROW(merge->Execute(true), EWPException);
    EXPECT_EQ(merge->Stack(), nullptr);
    EXPECT_FALSE(dst->ReportDestination);
    EXPECT_TRUE(dst->ReportRTFDataList.empty());
}

// Bands and groups with an FBookmark enclose their output in a pair of bookmark objects, and the
// post-processing event reports the first and last paragraph of each finished band. The group
// comes last, as its range, "eins" to "Fuß", takes in the other two.
TEST_F(ReportRunTest, BookmarksAndPostProcessingOfBands) {
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    TParagraph* d = Add(g, wpIsReportDataBand);
    Add(g, wpIsSTDPar, QStringLiteral("eins"));
    Add(g, wpIsSTDPar, QStringLiteral("zwei"));
    TParagraph* f = Add(g, wpIsReportFooterBand);
    Add(g, wpIsSTDPar, QStringLiteral("Fuß"));
    BandOf(f)->FCond = MergeBit(wpmOutsideData);
    BandOf(f)->FBookmark = QStringLiteral("Ende");
    BandOf(g)->FBookmark = QStringLiteral("Gruppe");
    (void)d;
    QStringList post;
    merge->OnPostProcessBandData = [&](TWPSuperMerge*, TWPBand* b, TParagraph* s, TParagraph* e) {
        post << DefaultBandCaption(b->FStyle) + QLatin1Char(':') + Text(s) + QLatin1Char('-') +
                    Text(e);
    };
    merge->Execute(true);
    EXPECT_EQ(DestBody(), QStringLiteral("eins|zwei|Fuß"));
    EXPECT_EQ(post, (QStringList{QStringLiteral("Data:eins-zwei"), QStringLiteral("Footer:Fuß-Fuß"),
                                 QStringLiteral("Group:eins-Fuß")}));
    // The footer's pair around "Fuß", the group's pair from "eins" to the
    // end of "Fuß".
    auto objects = [](TParagraph* p) {
        QStringList out;
        // Writes an object as name@position#tag, with "/" in front of a closing one. Objects take
        // up a character position, so the text around them is shifted.
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr)
                out << QStringLiteral("%1%2@%3#%4")
                           .arg(o->IsClosing() ? QStringLiteral("/") : QString(), o->Name())
                           .arg(i)
                           .arg(o->ObjType() == wpobjBookmark ? o->Tag() : -1);
        return out;
    };
    TParagraph* eins = dst->Body()->FirstPar();
    TParagraph* fuss = dst->Body()->LastPar();
    const QStringList a = objects(eins), b = objects(fuss);
    ASSERT_EQ(a.size(), 1);
    // The sizes are asserted because the entries are indexed next. "Fuß" holds the opening "Ende"
    // at 0, its letters at 1 to 3, "/Ende" at 4 and "/Gruppe" at 5: the inner pair closes before
    // the outer.
    ASSERT_EQ(b.size(), 3);
    EXPECT_TRUE(a[0].startsWith(QStringLiteral("Gruppe@0#")));
    EXPECT_TRUE(b[0].startsWith(QStringLiteral("Ende@0#")));
    EXPECT_TRUE(b[1].startsWith(QStringLiteral("/Ende@4#")));
    EXPECT_TRUE(b[2].startsWith(QStringLiteral("/Gruppe@5#")));
    // The part after "#" is the tag. Both ends of a pair must carry the same tag, and the two
    // pairs different ones, since the tag is what links an end to its beginning across paragraphs.
    EXPECT_EQ(b[0].section(QLatin1Char('#'), 1), b[1].section(QLatin1Char('#'), 1));
    EXPECT_EQ(a[0].section(QLatin1Char('#'), 1), b[2].section(QLatin1Char('#'), 1));
    EXPECT_NE(a[0].section(QLatin1Char('#'), 1), b[0].section(QLatin1Char('#'), 1));
    merge->Options = SuperMergeBit(wpDontCreateBookmarks);
    merge->Execute(true);
    // With bookmarks turned off, position 0 of the last paragraph is the letter "F" again and no
    // object.
    EXPECT_FALSE(dst->Body()->LastPar()->IsCharObject(0));
}

// The engine registers itself as band painter with its source document. Binding another source, or
// destroying the engine, must take the registration back, or the document would keep pointing to
// an engine that no longer serves it.
TEST_F(ReportRunTest, BindingInstallsAndRemovesTheBandPainter) {
    EXPECT_TRUE(src->PaintBandHandled());
    EXPECT_EQ(src->_SuperMerge(), merge.get());
    TWPRTFDataCollectionBase other;
    other.MakeRTFProps();
    merge->SetSourceDest(&other, dst.get());
    EXPECT_FALSE(src->PaintBandHandled());
    EXPECT_EQ(src->_SuperMerge(), nullptr);
    EXPECT_TRUE(other.PaintBandHandled());
    // The document's variables carry the engine's texts.
    merge->Databases = {QStringLiteral("Schueler"), QStringLiteral("Zeugnis")};
    merge->SetInitCode(QStringLiteral("a=1"));
    // The texts were set while the engine was bound to the other document. Binding src again must
    // bring them into its variables, with the list of databases joined by line breaks.
    merge->SetSourceDest(src.get(), dst.get());
    EXPECT_EQ(src->RTFVariables()->GetString(QStringLiteral("Databases")),
              QStringLiteral("Schueler\nZeugnis"));
    EXPECT_EQ(merge->InitCode(), QStringLiteral("a=1"));
    // Destroying the engine leaves the plain markers.
    merge.reset();
    EXPECT_FALSE(src->PaintBandHandled());
    EXPECT_EQ(src->_SuperMerge(), nullptr);
    // The other document lost the painter when src was bound again, and destroying the engine must
    // not bring it back.
    EXPECT_FALSE(other.PaintBandHandled());
}

} // namespace
} // namespace verbora
