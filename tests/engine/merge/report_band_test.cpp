// Report bands: the band object of a band paragraph, its two text forms and
// their way through the RTF and native writers and readers, band variables
// with their currency text and calculation, the search of variables up the
// groups, selection groups, paths and the band list of the report engine.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/text_block.h"
#include "engine/document/text_reader.h"
#include "engine/document/text_writer.h"
#include "engine/formats/formats_startup.h"
#include "engine/merge/eval_engine.h"
#include "engine/merge/eval_value.h"
#include "engine/merge/merge_startup.h"
#include "engine/merge/report_band.h"
#include "engine/merge/super_merge.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <vector>

namespace verbora {
namespace {

// Starts the library around each test and supplies an empty document together with helpers that
// build bands and send the document through a writer or reader.
class ReportBandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The document part starts before the formats, and TearDown stops them in reverse order.
        VerboraDocumentStartup();
        VerboraFormatsStartup();
        // TearDown does not shut the merge part down, so it is still running when the next test of
        // the same process begins. The check keeps it from being started twice.
        if (!VerboraMergeStarted()) VerboraMergeStartup();
        doc.MakeRTFProps();
    }
    void TearDown() override {
        VerboraFormatsShutdown();
        VerboraDocumentShutdown();
    }

    TWPRTFDataBlock* Body(TWPRTFDataCollectionBase& d) {
        return d.Get(wpIsBody, wpraOnAllPages, QString());
    }
    // The top-level paragraph on which the tests build their band tree.
    TParagraph* First() { return Body(doc)->FirstPar(); }

    // A band paragraph of the type after `after` (nullptr: as last child
    // of `parent`), followed by a content paragraph with `text`.
    TParagraph* AddBand(TParagraph* parent, TWPParagraphType type, const QString& text) {
        // The text goes into a sibling that follows the band, not into the band paragraph itself.
        // With an empty text only the band is appended. The band is returned in both cases, so
        // callers can nest further bands in it.
        TParagraph* band = parent->AppendChild();
        band->SetParagraphType(type);
        if (!text.isEmpty()) {
            TParagraph* content = parent->AppendChild();
            content->SetText(text);
        }
        return band;
    }

    // Takes the first registered writer that accepts the format name and writes the body block. An
    // empty result means that no writer accepted the name or nothing was written, so callers must
    // check it.
    QByteArray Write(TWPRTFDataCollectionBase& d, const QString& format) {
        for (const TVerboraReaderWriterClass* c : GlobalVerboraEnvironment()->WriterList()) {
            if (!c->DoAcceptsFormatName(format)) continue;
            std::unique_ptr<TVerboraReaderWriter> rw = c->Create(&d);
            auto* w = dynamic_cast<TWPCustomTextWriter*>(rw.get());
            w->SetOptions(format);
            QByteArray bytes;
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            w->WriteText(&buf, Body(d), nullptr, nullptr, 0, 0);
            return bytes;
        }
        return QByteArray();
    }

    // The counterpart of Write: the first reader that accepts the name parses the bytes into d.
    // The result is nullptr when no reader accepts the name or parsing yields no block.
    TWPRTFDataBlock* Read(TWPRTFDataCollectionBase& d, const QByteArray& data,
                          const QString& format) {
        for (const TVerboraReaderWriterClass* c : GlobalVerboraEnvironment()->ReaderList()) {
            if (!c->DoAcceptsFormatName(format)) continue;
            std::unique_ptr<TVerboraReaderWriter> rw = c->Create(&d);
            auto* r = dynamic_cast<TWPCustomTextReader*>(rw.get());
            r->SetOptions(format);
            // QBuffer needs an array it may modify, and data is const.
            QByteArray copy = data;
            QBuffer buf(&copy);
            buf.open(QIODevice::ReadOnly);
            TWPRTFDataBlock* block = r->Parse(&buf);
            // The parsed block is marked as the body, the kind that Body looks for. The caller
            // goes on using it after the reader is destroyed at the end of this scope.
            if (block) block->SetKind(wpIsBody);
            return block;
        }
        return nullptr;
    }

    // A member, so it is created before SetUp starts the library and destroyed after TearDown has
    // stopped it.
    TWPRTFDataCollectionBase doc;
};

// Covers a paragraph that has a band type but no stored band text, and how the band's kind depends
// on the paragraph.
TEST_F(ReportBandTest, ABandParagraphWithoutSettingsGetsADefaultBand) {
    TParagraph* p = First();
    p->SetParagraphType(wpIsReportDataBand);
    TWPBand* band = GetParagraphBand(p);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->FShowOnPage, wpmShowAll);
    EXPECT_EQ(band->VarCount(), 0);
    EXPECT_EQ(band->FStyle, wpmData);
    EXPECT_EQ(band->GetObjClassName(), QStringLiteral("TWPBand"));
    // Made once; its kind follows the paragraph's type at every fetch.
    EXPECT_EQ(GetParagraphBand(p), band);
    p->SetParagraphType(wpIsReportFooterBand);
    EXPECT_EQ(GetParagraphBand(p)->FStyle, wpmFooter);
    p->SetParagraphType(wpIsReportGroup);
    EXPECT_EQ(GetParagraphBand(p)->FStyle, wpmGroup);
    // The paragraph type is still wpIsReportGroup; the added flag alone turns the kind from group
    // into section.
    p->ASetAdd(WPAT_ParFlags, kParFlagSectionGroup);
    EXPECT_EQ(GetParagraphBand(p)->FStyle, wpmSection);
    EXPECT_EQ(GetParagraphBand(nullptr), nullptr);
}

// A band travels as two strings, one for its own fields and one for its variables. Both are put on
// the paragraph by hand here, in place of a reader.
TEST_F(ReportBandTest, ABandIsMadeFromTheStoredTextForms) {
    TParagraph* p = First();
    p->SetParagraphType(wpIsReportHeaderBand);
    TWPBand source;
    source.FName = QStringLiteral("Kopf");
    source.FShowOnPage = wpmShowFirst;
    TWPBandVar* v = source.VarAdd();
    v->FName = QStringLiteral("Summe");
    v->FValue = 3;
    // Attributes hold numbers, so the string is first exchanged for a number that stands for it.
    p->ASet(WPAT_BANDPAR_STR, p->AStringToNumber(source.GetAsString()));
    p->ASet(WPAT_BANDPAR_2, p->AStringToNumber(source.GetExtraAsString()));
    // The first fetch has to come after both attributes are set, because the band is made once and
    // then kept.
    TWPBand* band = GetParagraphBand(p);
    EXPECT_EQ(band->FName, QStringLiteral("Kopf"));
    EXPECT_EQ(band->FShowOnPage, wpmShowFirst);
    // The source band was never given a header kind; it comes from the paragraph's type.
    EXPECT_EQ(band->FStyle, wpmHeader);
    ASSERT_EQ(band->VarCount(), 1);
    EXPECT_EQ(band->VarGet(0)->FName, QStringLiteral("Summe"));
    EXPECT_EQ(band->VarGet(0)->FValue, 3);
}

// The first field of the text form is the kind. Writing and reading are not symmetric: data is
// written as 2, but both 1 and 2 are read as data.
TEST_F(ReportBandTest, KindCodesOfTheTextForm) {
    TWPBand band;
    band.FStyle = wpmData;
    EXPECT_TRUE(band.GetAsString().startsWith(QStringLiteral("2;")));
    // Fifteen separators mark sixteen positions, so a field added or dropped by mistake shows
    // here.
    EXPECT_EQ(band.GetAsString().count(QLatin1Char(';')), 15);
    // For the known codes the kind before differs from the kind after, so a read that did nothing
    // would fail. The unknown codes 9 and -1 must leave the kind as it was.
    const struct {
        const char* text;
        TWPMrgStyle before;
        TWPMrgStyle after;
    } cases[] = {
        {"0", wpmData, wpmGroup},    {"1", wpmGroup, wpmData},     {"2", wpmGroup, wpmData},
        {"3", wpmGroup, wpmHeader},  {"4", wpmGroup, wpmFooter},   {"5", wpmGroup, wpmSection},
        {"9", wpmHeader, wpmHeader}, {"-1", wpmFooter, wpmFooter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TWPBand b;
        b.FStyle = c.before;
        // The kind alone is a valid text; the fields after it may be missing.
        b.SetAsString(QString::fromLatin1(c.text));
        EXPECT_EQ(b.FStyle, c.after);
    }
}

// Gives each field a value of its own, so that two fields swapped in writing or reading would be
// noticed. Names and codes include umlauts and typographic characters.
TEST_F(ReportBandTest, TheTextFormKeepsEveryFieldButTheTableOption) {
    TWPBand band;
    band.FStyle = wpmFooter;
    band.FTag = -17;
    band.FShowOnPage = wpmShowOddNotFirst;
    band.FCond = MergeBit(wpmOutsideData) | MergeBit(wpmUseIfSelected);
    // Two options are set but only wppNewPageAfter is expected back, since the table option does
    // not survive the text form.
    band.FOptions = MergeBit(wppNewPageAfter) | MergeBit(wppDontContinueTable);
    band.FName = QStringLiteral("Größe");
    band.FAlias = QStringLiteral("Schüler");
    // In cp1252 these characters lie between 80 and 9F hex, for example the euro sign at 80.
    // Reading those bytes as Latin-1 would give control characters instead.
    band.FStartCode = QStringLiteral("x:='€ „a“ – …'");
    band.FPrepareCode = QStringLiteral("y:=1");
    band.FFinishCode = QStringLiteral("z:=2");
    band.FDisplayName = QStringLiteral("Fuß");
    // Omega has no place in cp1252, so it is stored as a question mark, hex 3F, and cannot be
    // recovered.
    band.FDisplayAlias = QStringLiteral("Ω");
    band.FBookmark = QStringLiteral("Marke");
    band.FGroupRadioNr = 3;
    band.FGroupSiblingNr = 4;
    band.FSelected = true;
    const QString text = band.GetAsString();
    // A character cp1252 cannot hold is written as "?".
    EXPECT_TRUE(text.contains(QStringLiteral(";3F;")));
    TWPBand back;
    back.SetAsString(text);
    EXPECT_EQ(back.FStyle, wpmFooter);
    EXPECT_EQ(back.FTag, -17);
    EXPECT_EQ(back.FShowOnPage, wpmShowOddNotFirst);
    EXPECT_EQ(back.FCond, band.FCond);
    // Compared with the one option that is kept, not with band.FOptions.
    EXPECT_EQ(back.FOptions, MergeBit(wppNewPageAfter));
    EXPECT_EQ(back.FName, QStringLiteral("Größe"));
    EXPECT_EQ(back.FAlias, QStringLiteral("Schüler"));
    // The cp1252 specials come back as themselves, not as C1 controls.
    EXPECT_EQ(back.FStartCode, QStringLiteral("x:='€ „a“ – …'"));
    EXPECT_EQ(back.FPrepareCode, QStringLiteral("y:=1"));
    EXPECT_EQ(back.FFinishCode, QStringLiteral("z:=2"));
    EXPECT_EQ(back.FDisplayName, QStringLiteral("Fuß"));
    EXPECT_EQ(back.FDisplayAlias, QStringLiteral("?"));
    EXPECT_EQ(back.FBookmark, QStringLiteral("Marke"));
    EXPECT_EQ(back.FGroupRadioNr, 3);
    EXPECT_EQ(back.FGroupSiblingNr, 4);
    EXPECT_TRUE(back.FSelected);
}

// Malformed texts must give defined values instead of an error. Only the tag, the second field,
// and the name, the sixth field in hex pairs, are compared.
TEST_F(ReportBandTest, HostileTextFormsByCase) {
    // Worked through: 414 is the pair 41, an "A", and a lone 4 that is dropped. 4G44 reads as 44
    // 44, "DD". zz41 reads as 00 41, a null character and "A", which is why the expected string is
    // built with its length.
    const struct {
        const char* text;
        int32_t tag;
        QString name;
    } cases[] = {
        // forty digits wrap in 32 bits
        {"2;1234567890123456789012345678901234567890", -834729262, QString()},
        {"2;--5x;0;0;0;414", 5, QStringLiteral("A")},         // odd last digit dropped
        {"2;0;0;0;0;4G44", 0, QStringLiteral("DD")},          // "G" counts as the 4 before it
        {"2;0;0;0;0;zz41", 0, QString::fromLatin1("\0A", 2)}, // no digit yet counts as 0
        {"", 0, QString()},
        {";;;;;;;;;;;;;;;;;;;;;;;", 0, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TWPBand b;
        b.SetAsString(QString::fromLatin1(c.text));
        EXPECT_EQ(b.FTag, c.tag);
        EXPECT_EQ(b.FName, c.name);
    }
    TWPBand many;
    // Commas separate the variables, and empty entries count as well: 100000 commas give 100001
    // variables.
    many.SetExtraAsString(QString(100000, QLatin1Char(',')));
    EXPECT_EQ(many.VarCount(), 100001);
    TWPBandVar v;
    // Digits that are not hex in the mode field leave the mode at 0, and the value ends up 0 too.
    v.SetAsString(QStringLiteral("4;XYZ;;zz"));
    EXPECT_EQ(v.FMode, 0);
    EXPECT_EQ(v.FValue, 0);
}

// Variables encode their texts as UTF-8, unlike the cp1252 of the band fields, so the sigma in the
// title must come back unchanged.
TEST_F(ReportBandTest, BandVariableTextForms) {
    TWPBandVar v;
    v.FName = QStringLiteral("Gesamtsumme €");
    v.FMode = 7;
    v.FWidthTW = 1440;
    v.FValue = 12.25;
    v.FTitle = QStringLiteral("Σ Titel");
    v.FDescription = QStringLiteral("Beschreibung");
    v.FStartFormula = QStringLiteral("=0");
    v.FLoopFormula = QStringLiteral("+=1");
    v.FGetTextFormula = QStringLiteral("x");
    v.FParStyle = QStringLiteral("Standard");
    v.FFormat = QStringLiteral("CUR= EUR");
    const QString text = v.AsString();
    // Each of the eleven fields ends with a semicolon, the last one included.
    EXPECT_EQ(text.count(QLatin1Char(';')), 11);
    EXPECT_TRUE(text.endsWith(QLatin1Char(';')));
    EXPECT_EQ(text.section(QLatin1Char(';'), 1, 1), QStringLiteral("37")); // "7" as UTF-8 hex
    TWPBandVar back;
    back.SetAsString(text);
    // Writing the variable read back must give the same text, which also covers the fields not
    // compared one by one below.
    EXPECT_EQ(back.AsString(), text);
    EXPECT_EQ(back.FName, v.FName);
    EXPECT_EQ(back.FTitle, v.FTitle);
    EXPECT_EQ(back.FMode, 7);
    EXPECT_EQ(back.FWidthTW, 1440);
    // 12.25 has an exact binary form, so an exact comparison is right.
    EXPECT_EQ(back.FValue, 12.25);
    EXPECT_EQ(back.FFormat, v.FFormat);
}

// Follows the order in which Text chooses its result: a text set by hand comes first, then a
// currency format, then the plain number.
TEST_F(ReportBandTest, VariableTextsAndElements) {
    TWPBandVar v;
    v.FFormat = QStringLiteral("CUR= EUR");
    v.FValue = 12.5;
    // Two decimals and the euro sign, followed by what the format has after the equals sign, here
    // without its blank.
    EXPECT_EQ(v.Text(), QStringLiteral("12.50 €EUR"));
    v.FFormat = QStringLiteral("cur=");
    // The prefix is recognised in lower case too.
    EXPECT_EQ(v.Text(), QStringLiteral("12.50 €"));
    v.FFormat.clear();
    EXPECT_EQ(v.Text(), QStringLiteral("12.5"));
    v.SetText(QStringLiteral("frei"));
    EXPECT_EQ(v.Text(), QStringLiteral("frei"));
    // An empty text takes back the one set by hand, and the number shows again.
    v.SetText(QString());
    EXPECT_EQ(v.Text(), QStringLiteral("12.5"));
    // Currency elements are rounded to cents, halves to even.
    v.FFormat = QStringLiteral("CUR=");
    v.ElementsClear();
    // 0.125 is exact in binary and lies halfway between 12 and 13 cents. Rounding to even gives
    // 0.12, so the sum is 0.12 + 1.00 = 1.12; rounding up would give 1.13.
    v.ElementsAdd(QStringLiteral("a"), 0.125, 0xFF);
    v.ElementsAdd(QStringLiteral("b"), 1.0, 0x1FFFFFFF);
    EXPECT_EQ(v.ElementsCount(), 2);
    EXPECT_DOUBLE_EQ(v.FValue, 1.12);
    // Start values that the calls must overwrite, so an output left untouched would be noticed.
    double value = -1;
    uint32_t color = 7;
    EXPECT_EQ(v.ElementsGet(0, value, color), QStringLiteral("a"));
    EXPECT_DOUBLE_EQ(value, 0.12);
    EXPECT_EQ(color, 0xFFu);
    // An index equal to the count, like a negative one, is out of range. It returns an empty name
    // and sets both outputs to 0.
    EXPECT_EQ(v.ElementsGet(v.ElementsCount(), value, color), QString());
    EXPECT_EQ(value, 0);
    EXPECT_EQ(color, 0u);
    EXPECT_EQ(v.ElementsGet(-1, value, color), QString());
    TWPBandVar copy;
    copy.Assign(v);
    EXPECT_EQ(copy.ElementsCount(), 2);
    EXPECT_EQ(copy.FValue, v.FValue);
    // Clearing the elements also sets the value back to 0. The copy keeps its two, so Assign
    // copied the list and did not share it.
    v.ElementsClear();
    EXPECT_EQ(v.ElementsCount(), 0);
    EXPECT_EQ(v.FValue, 0);
    EXPECT_EQ(copy.ElementsCount(), 2);
}

// Calculate applies formulas to FValue. One that begins with an assignment operator changes the
// value directly, while other text runs as a statement list.
TEST_F(ReportBandTest, VariablesAreCalculatedWithTheEnginesEvaluator) {
    TWPSuperMerge merge;
    TWPBandVar v;
    v.FStartFormula = QStringLiteral("=2+3");
    v.FLoopFormula = QStringLiteral("+=2");
    // Without an evaluator nothing is applied.
    v.Calculate(&merge, nullptr, false);
    EXPECT_EQ(v.FValue, 0);
    TWPCustomEvalEngine eval;
    merge.EvalEngine = &eval;
    // With false the start formula runs first and the loop formula after it: 2 + 3 = 5, then 5 + 2
    // = 7.
    v.Calculate(&merge, nullptr, false);
    EXPECT_EQ(v.FValue, 7);
    // With true only the loop formula runs, on the value already there: 7 + 2 = 9, and further
    // down 9 * 2 = 18.
    v.Calculate(&merge, nullptr, true);
    EXPECT_EQ(v.FValue, 9);
    v.FLoopFormula = QStringLiteral("*=2");
    v.Calculate(&merge, nullptr, true);
    EXPECT_EQ(v.FValue, 18);
    v.FLoopFormula = QStringLiteral("/=0");
    v.Calculate(&merge, nullptr, true);
    // Division by zero leaves the value as it was and raises nothing; the unknown name below
    // behaves the same way.
    EXPECT_EQ(v.FValue, 18);
    v.FLoopFormula = QStringLiteral("-=undefinedname");
    v.Calculate(&merge, nullptr, true);
    EXPECT_EQ(v.FValue, 18);
    // A statement list runs with the variable as the evaluator's object.
    void* seen = nullptr;
    // Records the evaluator's object while the list is running, because it is cleared again by the
    // time Calculate returns.
    eval.OnReadVariable = [&](TWPCustomEvalEngine* e, TWPEvalType*&) { seen = e->FDestinationObj; };
    eval.SetVariables({QStringLiteral("n=1")});
    v.FLoopFormula = QStringLiteral("n := n + 1");
    v.Calculate(&merge, nullptr, true);
    EXPECT_EQ(seen, &v);
    // The list ran once, 1 + 1 = 2, and the variable n is found by its name in capitals.
    EXPECT_EQ(eval.FindGlobal(QStringLiteral("N"))->FIntValue, 2);
    // Both pointers must be empty again, or the evaluator would keep pointing at a variable that
    // may be gone.
    EXPECT_EQ(eval.FDestinationObj, nullptr);
    EXPECT_EQ(eval.FDestination, nullptr);
}

// A variable's statement list runs guarded like every other evaluation: a
// second evaluation from a loop's yield is refused instead of freeing the
// tree that runs, and the engine is free again afterwards.
TEST_F(ReportBandTest, StatementListsRefuseASecondEvaluation) {
    TWPSuperMerge merge;
    TWPCustomEvalEngine eval;
    merge.EvalEngine = &eval;
    eval.SetVariables({QStringLiteral("n=0")});
    int yields = 0;
    bool runningMeanwhile = false;
    QString refused;
    // Stands for an event loop that calls back into the engine while it is busy.
    eval.OnProcessMessages = [&](TWPCustomEvalEngine* e) {
        ++yields;
        runningMeanwhile = e->Running();
        try {
            e->EvaluateAsString(QStringLiteral("1+1"));
        } catch (const EWPEvalError& x) {
            refused = x.Message();
            // The loop below has no end of its own, so this abort is what stops it.
            e->Abort();
        }
    };
    TWPBandVar v;
    v.FLoopFormula = QStringLiteral("while(true; n := n + 1)");
    v.Calculate(&merge, nullptr, true);
    EXPECT_EQ(yields, 1);
    EXPECT_TRUE(runningMeanwhile);
    EXPECT_EQ(refused, QString::fromLatin1(kMsgEvalRunning));
    // The loop body ran once before the yield, so n went from 0 to 1, and nothing was added after
    // the abort.
    EXPECT_EQ(eval.FindGlobal(QStringLiteral("N"))->FIntValue, 1);
    EXPECT_FALSE(eval.Running());
    // Removed first, so that the last evaluation runs without the callback. Its result, 1 * 10,
    // shows that the engine accepts work again.
    eval.OnProcessMessages = nullptr;
    EXPECT_EQ(eval.EvaluateAsFloat(QStringLiteral("n * 10")), 10);
}

// Builds a data band inside two nested groups. A search starts at the band itself and climbs
// through the parent groups until a name matches, ignoring case.
TEST_F(ReportBandTest, VariablesAreFoundUpTheGroups) {
    TParagraph* outer = First();
    outer->SetParagraphType(wpIsReportGroup);
    TParagraph* inner = AddBand(outer, wpIsReportGroup, QString());
    TParagraph* data = AddBand(inner, wpIsReportDataBand, QStringLiteral("Zeile"));
    // The pointers from VarAdd are compared after more variables were added or deleted, so a band
    // must keep its variables at fixed addresses.
    TWPBandVar* sum = GetParagraphBand(outer)->VarAdd();
    sum->FName = QStringLiteral("Summe");
    TWPBandVar* count = GetParagraphBand(inner)->VarAdd();
    count->FName = QStringLiteral("Anzahl");
    TWPBand* band = GetParagraphBand(data);
    EXPECT_EQ(band->GetParentGroup(), GetParagraphBand(inner));
    EXPECT_EQ(GetParagraphBand(inner)->GetParentGroup(), GetParagraphBand(outer));
    EXPECT_EQ(GetParagraphBand(outer)->GetParentGroup(), nullptr);
    EXPECT_EQ(band->VarFindRec(nullptr, QStringLiteral("SUMME")), sum);
    EXPECT_EQ(band->VarFindRec(nullptr, QStringLiteral("anzahl")), count);
    EXPECT_EQ(band->VarFindRec(nullptr, QStringLiteral("fehlt")), nullptr);
    // The band's own variable of that name comes first; the last one wins.
    TWPBandVar* own1 = band->VarAdd();
    own1->FName = QStringLiteral("summe");
    TWPBandVar* own2 = band->VarAdd();
    own2->FName = QStringLiteral("Summe");
    // The band now has two variables of this name besides the outer group's. The search within one
    // band runs from the end, so the later one hides the earlier.
    EXPECT_EQ(band->VarFindRec(nullptr, QStringLiteral("Summe")), own2);
    // VarFind returns an index, not a pointer, and looks only in this band; 1 is the second of the
    // two.
    EXPECT_EQ(band->VarFind(QStringLiteral("SUMME")), 1);
    band->VarDel(1);
    EXPECT_EQ(band->VarFindRec(nullptr, QStringLiteral("Summe")), own1);
    band->VarClear();
    // With the band's own variables gone, the name leads to the outer group again.
    EXPECT_EQ(band->VarFindRec(nullptr, QStringLiteral("Summe")), sum);
}

TEST_F(ReportBandTest, PathsNameTheGroupsAbove) {
    TParagraph* outer = First();
    outer->SetParagraphType(wpIsReportGroup);
    TParagraph* inner = AddBand(outer, wpIsReportGroup, QString());
    TParagraph* data = AddBand(inner, wpIsReportDataBand, QStringLiteral("Zeile"));
    // Groups above without a name appear as REP_GROUP, while the band at the end of the path falls
    // back to the name of its kind.
    EXPECT_EQ(GetParagraphBand(data)->GetPath(), QStringLiteral("REP_GROUP/REP_GROUP/Data"));
    GetParagraphBand(inner)->FName = QStringLiteral("Schueler");
    GetParagraphBand(data)->FName = QStringLiteral("Zeile");
    EXPECT_EQ(GetParagraphBand(data)->GetPath(), QStringLiteral("REP_GROUP/Schueler/Zeile"));
    // The same unnamed group is "Group" when the path ends with it, not REP_GROUP as above.
    EXPECT_EQ(GetParagraphBand(outer)->GetPath(), QStringLiteral("Group"));
}

// In a radio group at most one band is selected; the members of a sibling group are switched
// together. Band b2 is in both kinds, so a change passes from one group to the other.
TEST_F(ReportBandTest, SelectionGroups) {
    TParagraph* group = First();
    group->SetParagraphType(wpIsReportGroup);
    std::vector<TWPBand*> b;
    for (int i = 0; i < 5; ++i)
        b.push_back(GetParagraphBand(AddBand(group, wpIsReportDataBand, QStringLiteral("x"))));
    // b0, b1, b2 form radio group 1; b2 and b3 the sibling group 7; b4 is
    // in neither.
    b[0]->FGroupRadioNr = b[1]->FGroupRadioNr = b[2]->FGroupRadioNr = 1;
    b[2]->FGroupSiblingNr = b[3]->FGroupSiblingNr = 7;
    // Written straight to the fields to set up a start state, without the group handling of
    // SetSelected.
    b[1]->FSelected = true;
    b[4]->FSelected = true;
    b[0]->SetSelected(true);
    EXPECT_TRUE(b[0]->Selected());
    // b1 gives way because it shares radio group 1 with b0. b4 has no group number and stays
    // selected throughout.
    EXPECT_FALSE(b[1]->Selected());
    EXPECT_FALSE(b[2]->Selected());
    EXPECT_TRUE(b[4]->Selected());
    // A sibling group follows its member, and the radio group gives way.
    b[2]->SetSelected(true);
    EXPECT_TRUE(b[3]->Selected());
    EXPECT_FALSE(b[0]->Selected());
    EXPECT_FALSE(b[1]->Selected());
    // Selecting b0 again deselects b2, whose sibling follows it.
    b[0]->SetSelected(true);
    EXPECT_FALSE(b[2]->Selected());
    EXPECT_FALSE(b[3]->Selected());
    EXPECT_TRUE(b[4]->Selected());
}

TEST_F(ReportBandTest, BandManagerListsTheSourcesBands) {
    TWPSuperMerge merge;
    // Without a source the list is empty, and asking for a band raises an exception instead of
    // returning nullptr.
    EXPECT_EQ(merge.Bands.Count(), 0);
    EXPECT_THROW(merge.Bands.BandParagraph(0), kesto::platform::EWPException);
    merge.SetSource(&doc);
    TParagraph* group = First();
    group->SetParagraphType(wpIsReportGroup);
    TParagraph* header = AddBand(group, wpIsReportHeaderBand, QStringLiteral("Kopf"));
    TParagraph* data = AddBand(group, wpIsReportDataBand, QStringLiteral("Zeile"));
    // Bands come in document order, a group before what it contains, and the content paragraphs
    // with their text are not counted. The bands were added after SetSource, so the list follows
    // the document.
    EXPECT_EQ(merge.Bands.Count(), 3);
    EXPECT_EQ(merge.Bands.BandParagraph(0), group);
    EXPECT_EQ(merge.Bands.BandParagraph(1), header);
    EXPECT_EQ(merge.Bands.BandParagraph(2), data);
    try {
        // Three bands have the indexes 0 to 2, so 3 is the first one out of range.
        merge.Bands.BandParagraph(3);
        FAIL();
    } catch (const kesto::platform::EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Band [3] not found!"));
    }
    TParagraph* footer = AddBand(group, wpIsReportFooterBand, QStringLiteral("Fuß"));
    // The new band is there without another call of SetSource.
    EXPECT_EQ(merge.Bands.Count(), 4);
    EXPECT_EQ(merge.Bands.BandParagraph(3), footer);
    TWPBand settings;
    settings.FName = QStringLiteral("Neu");
    merge.Bands.SetBand(3, &settings);
    EXPECT_EQ(GetParagraphBand(footer)->FName, QStringLiteral("Neu"));
    // SetBand takes over the name, but the kind still comes from the paragraph's type.
    EXPECT_EQ(GetParagraphBand(footer)->FStyle, wpmFooter);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(12);
    merge.Bands.SetFont(f);
    // 12 points at 20 units each are 240, plus a fixed 90, which makes 330.
    EXPECT_EQ(merge.Bands.FBandHeightTW, 12 * 20 + 90);
}

TEST_F(ReportBandTest, CopyingABandParagraphCopiesItsBand) {
    TParagraph* p = First();
    p->SetParagraphType(wpIsReportHeaderBand);
    TWPBand* band = GetParagraphBand(p);
    band->FName = QStringLiteral("Kopf");
    // The copy comes back as the base class, so the cast also checks that the real type was kept.
    std::unique_ptr<TCustomParagraphObj> copy = band->CreateCopy();
    auto* b = dynamic_cast<TWPBand*>(copy.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->FName, QStringLiteral("Kopf"));
    EXPECT_EQ(b->ParagraphObjTyp(), kBandParagraphObject);
}

// A template with a group holding a header, data and footer band and a
// section group, every band field set, written and read back.
TEST_F(ReportBandTest, TemplatesSurviveRtfAndTheNativeFormat) {
    TParagraph* group = First();
    group->SetParagraphType(wpIsReportGroup);
    TParagraph* header = AddBand(group, wpIsReportHeaderBand, QStringLiteral("Kopf"));
    TParagraph* data = AddBand(group, wpIsReportDataBand, QStringLiteral("Zeile"));
    TParagraph* footer = AddBand(group, wpIsReportFooterBand, QStringLiteral("Fuß"));
    // A group within the group; the flag set below makes it a section. Its data band gets no
    // settings, so a band with default values takes part in the comparison too.
    TParagraph* section = group->AppendNewPar(true);
    section->SetParagraphType(wpIsReportGroup);
    section->ASetAdd(WPAT_ParFlags, kParFlagSectionGroup);
    AddBand(section, wpIsReportDataBand, QStringLiteral("Abschnitt"));
    int n = 0;
    // n runs from 1 to 5 and enters most fields, so settings that ended up at the wrong band would
    // be noticed.
    for (TParagraph* p : {group, header, data, footer, section}) {
        TWPBand* b = GetParagraphBand(p);
        ++n;
        b->FName = QStringLiteral("Bänd %1 €").arg(n);
        b->FAlias = QStringLiteral("Schüler");
        b->FStartCode = QStringLiteral("a:=%1").arg(n);
        b->FPrepareCode = QStringLiteral("'ä'");
        b->FFinishCode = QStringLiteral("b:=2");
        b->FDisplayName = QStringLiteral("Größe");
        b->FDisplayAlias = QStringLiteral("Alias");
        b->FBookmark = QStringLiteral("Marke%1").arg(n);
        b->FTag = n * 11;
        b->FShowOnPage = TWPMergeShowOptions(n % 7);
        b->FCond = TWPMergeConditions(n % 16);
        // Gives the bit sets 3, 6, 9, 12 and 15, so the options occur in several combinations.
        b->FOptions = TWPMergeOptions((n * 3) % 16);
        b->FGroupRadioNr = n;
        b->FGroupSiblingNr = 10 - n;
        b->FSelected = n % 2;
        for (int k = 0; k < 2; ++k) {
            TWPBandVar* v = b->VarAdd();
            v->FName = QStringLiteral("Var%1ü").arg(k);
            // Quarters are exact in binary, so the value can be written and read without a
            // rounding difference.
            v->FValue = n + k / 4.0;
            v->FFormat = QStringLiteral("CUR= EUR");
            v->FLoopFormula = QStringLiteral("+=1");
        }
    }
    // Type, both text forms and the names, one band a line.
    auto bands = [](TParagraph* first) {
        QStringList out;
        // Walks the tree from the first paragraph on. Paragraphs marked as the end of a merge
        // command are left out, as they would add lines that stand for no band of their own.
        for (TParagraph* p = first; p; p = BandWalkNext(p))
            if (IsBandParagraph(p) && !p->prop.contains(paprIsMergeCommandEnd)) {
                TWPBand* b = GetParagraphBand(p);
                out << QStringLiteral("%1 %2 %3|%4")
                           .arg(int(p->ParagraphType()))
                           .arg(b->FName, b->GetAsString(), b->GetExtraAsString());
            }
        return out.join(QLatin1Char('\n')).toStdString();
    };
    const std::string expected = bands(First());
    // Six bands, the five filled above and the data band in the section, are joined by five line
    // breaks. This makes sure the comparison below is not made on an empty or shortened list.
    EXPECT_EQ(QString::fromStdString(expected).count(QLatin1Char('\n')), 5);
    for (const QString& format : {QStringLiteral("RTF"), QStringLiteral("VERBORA")}) {
        SCOPED_TRACE(format.toStdString());
        const QByteArray bytes = Write(doc, format);
        ASSERT_FALSE(bytes.isEmpty());
        // A new collection for each format, so nothing from the original document or the previous
        // round can make the comparison pass.
        TWPRTFDataCollectionBase back;
        back.MakeRTFProps();
        TWPRTFDataBlock* block = Read(back, bytes, format);
        ASSERT_NE(block, nullptr);
        // The bands are compared through their text forms, in document order, so a band that is
        // missing, moved or changed fails the test.
        EXPECT_EQ(bands(block->FirstPar()), expected);
    }
}

} // namespace
} // namespace verbora
