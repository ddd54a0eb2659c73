// The report functions of the evaluator inside report runs, the field
// value a run would give (ReadVariable) and the calculation paint with
// SumAbove and Mult_Left.
#include "engine/document/virt_page.h"
#include "engine/merge/eval_engine.h"
#include "engine/merge/merge_field_command.h"
#include "engine/merge/report_fields.h"
#include "engine/merge/report_functions.h"
#include "engine/model/attr_cache.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/wp_object.h"

#include "report_fixture.h"

namespace verbora {
namespace {

using testing::ReportRunTest;

// Adds an evaluator to the report fixture and binds it to the merge engine, so that formulas in
// fields, bands and variables can run. Tests also call the evaluator directly to see what the
// functions give outside a run.
class ReportFunctionsTest : public ReportRunTest {
protected:
    void SetUp() override {
        ReportRunTest::SetUp();
        // The engine gets the address of a member of the fixture. TearDown destroys the engine
        // before the members go, so the pointer stays valid as long as the engine lives.
        merge->EvalEngine = &eval;
    }
    // The opening objects of one type in a paragraph: "name@pos".
    static QStringList Objects(TParagraph* p, TWPTextObjType type) {
        QStringList out;
        // Positions count every character slot, objects included. Closing objects are listed too,
        // marked with a leading "/".
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (TWPTextObj* o = p->GetObjectRef(i); o && o->ObjType() == type)
                out << QStringLiteral("%1%2@%3")
                           .arg(o->IsClosing() ? "/" : "")
                           .arg(o->Name())
                           .arg(i);
        return out;
    }
    TWPCustomEvalEngine eval;
};

TEST_F(ReportFunctionsTest, GroupCountersInAndOutsideARun) {
    // With this bit a merge field whose name starts with "@" is evaluated as a formula instead of
    // being asked from the merge event.
    merge->UseEvalEngine = SuperMergeBit(wpeFieldsWith_AT_Sign);
    TParagraph* top = Add(nullptr, wpIsSTDPar, QStringLiteral("oben "));
    // This field lies outside any group, so it counts the outermost level: one run, and 0 for the
    // parent because there is none.
    Field(top, QStringLiteral("@CountInGroup()"));
    top->Append(QStringLiteral("/"));
    Field(top, QStringLiteral("@CountInParentGroup()"));
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    Add(g, wpIsReportDataBand);
    TParagraph* line = Add(g, wpIsSTDPar);
    Field(line, QStringLiteral("@CountInGroup()"));
    line->Append(QStringLiteral("/"));
    Field(line, QStringLiteral("@CountInParentGroup()"));
    // The handler reports the last run once Count reaches 3, so the line is written three times
    // with counts 1 to 3.
    RunsOf(3);
    merge->Execute(true);
    // The third run counts 3; the enclosing level of a group that is not
    // nested is the outermost one, which runs once.
    EXPECT_EQ(DestBody(), QStringLiteral("oben 1/0|1/1|2/1|3/1"));

    // Outside a run, and with no report engine as destination.
    for (TWPEvalContextObject* dest : {static_cast<TWPEvalContextObject*>(merge.get()),
                                       static_cast<TWPEvalContextObject*>(nullptr)}) {
        // The destination is set by hand here because no run is active to do it. An idle engine
        // and a null destination must both give -1, which differs from the 0 a running top level
        // reports for its missing parent.
        eval.FDestination = dest;
        EXPECT_EQ(eval.EvaluateAsString(QStringLiteral("CountInGroup()")), QStringLiteral("-1"));
        EXPECT_EQ(eval.EvaluateAsString(QStringLiteral("CountInParentGroup()")),
                  QStringLiteral("-1"));
    }
}

TEST_F(ReportFunctionsTest, FieldVarAndElementsOfBandVariables) {
    // The loop formula of "PreisWert" assigns to these globals, which start as empty strings. They
    // are looked up later as "T" and "U", so the names ignore case.
    eval.SetVariables({QStringLiteral("t=''"), QStringLiteral("u=''")});
    TParagraph* outer = Add(nullptr, wpIsReportGroup);
    TParagraph* inner = Add(outer, wpIsReportGroup);
    Add(inner, wpIsReportDataBand);
    Add(inner, wpIsSTDPar, QStringLiteral("Zeile"));
    // Only "Preis" gets an answer. "Unbekannt" is left alone and so comes back as its name in
    // brackets.
    merge->OnMailMergeGetText = [](void*, const QString& name, TWPMMInsertTextContents* c) {
        if (name == QLatin1String("Preis")) c->SetStringValue(QStringLiteral("Preis: 12.5 EUR"));
    };
    // The start formula gives a variable its first value, and the loop formula then works on it
    // while the group runs. No run handler is set in this test, and the expected values come from
    // one pass of each loop formula.
    auto var = [](TParagraph* g, const QString& name, const QString& start, const QString& loop) {
        TWPBandVar* v = GetParagraphBand(g)->VarAdd();
        v->FName = name;
        v->FStartFormula = start;
        v->FLoopFormula = loop;
        return v;
    };
    TWPBandVar* aussen = var(outer, QStringLiteral("Aussen"), QStringLiteral("=5"), QString());
    // Field reads as a number where a number is asked for, else as text.
    // (A variable named like the field would answer it: band variables
    // come before the merge event.)
    TWPBandVar* preis = var(outer, QStringLiteral("PreisWert"), QStringLiteral("=Field('Preis')"),
                            QStringLiteral("t := Field('Unbekannt'); u := Field('Preis')"));
    // Var finds the variable from the band upward.
    TWPBandVar* innen = var(inner, QStringLiteral("Innen"), QStringLiteral("=Var('Aussen') * 2"),
                            QStringLiteral("+=Var('Innen') + Var('Fehlt')"));
    // ElementsAdd and Add both append an element. The text 'Preis' is resolved as a field, so the
    // element is labelled "Preis: 12.5 EUR", while the number 7 becomes the label "7".
    TWPBandVar* liste = var(inner, QStringLiteral("Liste"), QString(),
                            QStringLiteral("ElementsAdd('Preis', 2.125); Add(7, 1.5)"));
    liste->FFormat = QStringLiteral("CUR=");
    merge->Execute(true);
    EXPECT_EQ(aussen->FValue, 5);
    EXPECT_EQ(preis->FValue, 12.5);
    EXPECT_EQ(eval.FindGlobal(QStringLiteral("T"))->GetStringValue(),
              QStringLiteral("[Unbekannt]"));
    EXPECT_EQ(eval.FindGlobal(QStringLiteral("U"))->GetStringValue(),
              QStringLiteral("Preis: 12.5 EUR"));
    EXPECT_EQ(innen->FValue, 20); // 10, then + 10 + 0
    ASSERT_EQ(liste->ElementsCount(), 2);
    double value = 0;
    uint32_t color = 0;
    EXPECT_EQ(liste->ElementsGet(0, value, color), QStringLiteral("Preis: 12.5 EUR"));
    EXPECT_EQ(value, 2.12); // cents, halves to even
    // Neither call passes a colour, and this is what ElementsGet then reports.
    EXPECT_EQ(color, 0x1FFFFFFFu);
    EXPECT_EQ(liste->ElementsGet(1, value, color), QStringLiteral("7"));
    EXPECT_EQ(value, 1.5);
    // The total is built from the rounded elements: 2.12 + 1.5 = 3.62, not 3.625.
    EXPECT_EQ(liste->FValue, 2.12 + 1.5);

    // Without a band variable as destination object nothing is set and
    // the element functions give 0.
    eval.FDestination = merge.get();
    // The functions need the band variable as destination object. Without it even 'Preis', which
    // the merge event could answer, gives an empty text.
    eval.FDestinationObj = nullptr;
    EXPECT_EQ(eval.EvaluateAsString(QStringLiteral("Field('Preis')")), QString());
    EXPECT_EQ(eval.EvaluateAsFloat(QStringLiteral("Add('Preis', 4)")), 0);
    EXPECT_EQ(eval.EvaluateAsFloat(QStringLiteral("Var('Aussen')")), 0);
}

TEST_F(ReportFunctionsTest, ReadVariableAsTheRunWouldFillAField) {
    // With no merge event set, the name comes back in brackets, just as an unanswered field does
    // in a run.
    EXPECT_EQ(merge->ReadVariable(QStringLiteral("Name")), QStringLiteral("[Name]"));
    merge->OnMailMergeGetText = [](void*, const QString& name, TWPMMInsertTextContents* c) {
        // An exception from the event must not leave ReadVariable; the result is then an empty
        // text.
        if (name == QLatin1String("Fehler"))
            throw kesto::platform::EWPException(QStringLiteral("x"));
        if (name == QLatin1String("Name")) c->SetStringValue(QStringLiteral("Meier"));
    };
    EXPECT_EQ(merge->ReadVariable(QStringLiteral("Name")), QStringLiteral("Meier"));
    EXPECT_EQ(merge->ReadVariable(QStringLiteral("Fehler")), QString());
    // This engine was never bound to a source and destination, so the answer is empty rather than
    // "[Name]".
    TWPSuperMerge lone;
    EXPECT_EQ(lone.ReadVariable(QStringLiteral("Name")), QString());
}

TEST_F(ReportFunctionsTest, AttributeFunctionsChangeWhatTheLevelCopies) {
    // Two bits are needed: the table below runs code stored in the band, and the second half of
    // the test uses formulas in "@" fields.
    merge->UseEvalEngine = SuperMergeBit(wpeBandCode) | SuperMergeBit(wpeFieldsWith_AT_Sign);
    // SetParCSS adds to what earlier calls set, so indent and space before both arrive in the
    // third case. ClearParCSS first drops the earlier settings and then applies its own text, if
    // it has one: the indent of 360 is lost, the 120 stays. ResetCharAttr touches only the
    // character attributes.
    struct Case {
        const char* code;
        int32_t indent, spaceBefore;
        bool charsKept;
    } cases[] = {
        {"", 0, 0, true},
        {"SetParCSS('IndentLeft:360')", 360, 0, true},
        {"SetParCSS('IndentLeft:360'); SetParCSS('SpaceBefore:120')", 360, 120, true},
        {"SetParCSS('IndentLeft:360'); ClearParCSS('SpaceBefore:120')", 0, 120, true},
        {"SetParCSS('IndentLeft:360'); ClearParCSS()", 0, 0, true},
        {"ResetCharAttr()", 0, 0, false},
    };
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    TParagraph* band = Add(g, wpIsReportDataBand);
    TParagraph* line = Add(g, wpIsSTDPar);
    TWPCharAttr bold;
    bold.SetCode(WPAT_CharFontSize, 1800);
    // Text stores an index into the attribute cache of its document, so the font size has to be
    // registered in the source's cache before the text can use it.
    const uint32_t boldIndex = uint32_t(src->RTFProps()->Attributes()->GetIndex(bold));
    line->Append(QStringLiteral("fett"), boldIndex);
    for (const Case& c : cases) {
        // Only the band's code changes between runs. The cases that expect 0 after one that gave
        // 360 also show that a run changes the copies and not the source paragraph.
        GetParagraphBand(band)->FPrepareCode = QString::fromLatin1(c.code);
        merge->Execute(true);
        TParagraph* out = dst->Body()->FirstPar();
        EXPECT_EQ(out->AGetDef(WPAT_IndentLeft, 0), c.indent) << c.code;
        EXPECT_EQ(out->AGetDef(WPAT_SpaceBefore, 0), c.spaceBefore) << c.code;
        EXPECT_EQ(out->GetCharAttrInterface(1)->CA().Value(WPAT_CharFontSize) == 1800, c.charsKept)
            << c.code;
    }
    // SetCharCSS and ClearCharCSS act on the attributes of the field being
    // filled.
    GetParagraphBand(band)->FPrepareCode.clear();
    // Emptying the paragraph removes the formatted text of the first half, so the sizes found
    // below come from the field formulas alone.
    line->SetText(QString());
    // Statements are separated by ";" and the value of the last one becomes the field's text. The
    // call before it only changes the attributes that text is written with.
    Field(line, QStringLiteral("@SetCharCSS('CharFontSize:1400'); 'gross'"));
    line->Append(QStringLiteral(" "));
    Field(line, QStringLiteral("@SetCharCSS('CharFontSize:1400'); ClearCharCSS(); 'normal'"));
    merge->Execute(true);
    TParagraph* out = dst->Body()->FirstPar();
    // This has to stop the test on a wrong text: sizeAt returns -1 for a letter it can't find, and
    // -1 would pass the EXPECT_NE below.
    ASSERT_EQ(Text(out), QStringLiteral("gross normal"));
    // Looks only for the first letter of the word, which works because "g" and "n" each occur once
    // in "gross normal".
    auto sizeAt = [&](const QString& word) {
        for (int32_t i = 0; i < out->CharCount; ++i)
            if (!out->IsCharObject(i) && out->CharItem[size_t(i)] == word.at(0).unicode())
                return int(out->GetCharAttrInterface(i)->CA().Value(WPAT_CharFontSize));
        return -1;
    };
    EXPECT_EQ(sizeAt(QStringLiteral("g")), 1400);
    EXPECT_NE(sizeAt(QStringLiteral("n")), 1400);
}

TEST_F(ReportFunctionsTest, BookmarkFunctionsBracketTheOutput) {
    merge->UseEvalEngine = SuperMergeBit(wpeBandCode);
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    // The group's start code runs before the band's prepare code, so the group bookmark opens
    // first and encloses the band's.
    GetParagraphBand(g)->FStartCode = QStringLiteral("SetGroupBookmark('Gruppe')");
    TParagraph* band = Add(g, wpIsReportDataBand);
    GetParagraphBand(band)->FPrepareCode = QStringLiteral("SetBandBookmark('Zeilen')");
    Add(g, wpIsSTDPar, QStringLiteral("eins"));
    Add(g, wpIsSTDPar, QStringLiteral("zwei"));
    merge->Execute(true);
    TParagraph* a = dst->Body()->FirstPar();
    TParagraph* b = a->NextPar();
    ASSERT_TRUE(b);
    EXPECT_EQ(Text(a) + Text(b), QStringLiteral("einszwei"));
    // Both opening objects stand before the text, at positions 0 and 1. In the second paragraph
    // "zwei" fills 0 to 3, so the closing objects follow at 4 and 5, the inner bookmark first to
    // keep the pair nested.
    EXPECT_EQ(Objects(a, wpobjBookmark),
              (QStringList{QStringLiteral("Gruppe@0"), QStringLiteral("Zeilen@1")}));
    EXPECT_EQ(Objects(b, wpobjBookmark),
              (QStringList{QStringLiteral("/Zeilen@4"), QStringLiteral("/Gruppe@5")}));
}

// A table in the source with a "PAINT_CALC" object in one cell, painted
// through DoCALCObjectPaintEvent with a parameter record made here.
class CalcPaintTest : public ReportFunctionsTest {
protected:
    // Rows of cells split at "|"; a cell "F:name:text" holds a merge field.
    TParagraph* Grid(const QStringList& rows) {
        TParagraph* t = Add(nullptr, wpIsTable);
        for (const QString& row : rows) {
            TParagraph* r = t->AppendChild();
            r->SetParagraphType(wpIsTableRow);
            for (const QString& cell : row.split(QLatin1Char('|'))) {
                TParagraph* c = r->AppendChild();
                // A cell counts as a field only with exactly three parts, the first being "F";
                // other text goes in unchanged.
                const QStringList parts = cell.split(QLatin1Char(':'));
                if (parts.size() == 3 && parts[0] == QLatin1String("F")) {
                    // The 7 stands outside the field. SumAbove with a field name must ignore it,
                    // so counting the whole cell by mistake would change the sums.
                    c->Append(QStringLiteral("7 "));
                    Field(c, parts[1], parts[2]);
                } else {
                    c->SetText(cell);
                }
            }
        }
        return t;
    }
    // Puts a new calculation object into the cell and raises the paint event for it, returning the
    // text and, in useIt, whether the event supplied it. The objects stay in the cell, so repeated
    // calls pile up; params.pobj tells the event which one to evaluate.
    QString Paint(TParagraph* cell, const QString& source, bool& useIt,
                  const QString& name = QStringLiteral("PAINT_CALC")) {
        TWPTextObj* o = cell->Append(wpobjTextObject, name, 0);
        o->SetSource(source);
        o->SetParams(QStringLiteral("12345"));
        TWPExTextObjectPaintCalcEventParams params;
        params.pobj = o;
        params.Par = cell;
        QString text;
        useIt = false;
        // Clearing the flag first lets the caller tell whether this very paint set it, since cells
        // are painted more than once.
        cell->prop.erase(paprMustInit);
        merge->DoCALCObjectPaintEvent(params, text, useIt);
        return text;
    }
};

TEST_F(CalcPaintTest, SumAboveAndMultLeftInTableCells) {
    // Rows and columns count from 0. SumAbove() in row 3 adds 1 - 12 + 5 = -6, and a limit of 2
    // leaves out the top row, giving -7. A text parameter picks fields by name regardless of case,
    // so column 1 gives 10 - 4 + 9 = 15. Mult_Left(9) multiplies what cells there are, 3 x -2. A
    // wrong parameter type is reported as text, and a formula that does not parse becomes "[ERR]".
    struct Case {
        const char* source;
        int row, col;
        const char* result;
    } cases[] = {
        {"SumAbove()", 3, 0, "-6"},  // 1 + (12) + 5
        {"SumAbove(2)", 3, 0, "-7"}, // the two rows above
        {"SumAbove(0)", 3, 0, "0"},
        {"SumAbove('Preis')", 3, 1, "15"}, // only the fields' texts
        {"SumAbove('preis')", 3, 1, "15"},
        {"SumAbove('Menge')", 3, 1, "0"},
        {"SumAbove(1.5)", 3, 0, "Param Error"},
        {"SumAbove()", 0, 0, "0"},    // nothing above
        {"SumAbove()", 6, 0, "4"},    // stops at the row of three cells
        {"Mult_Left(9)", 4, 2, "-6"}, // 3 x -2
        {"Mult_Left(1)", 4, 2, "-2"},
        {"Mult_Left(9)", 4, 0, "0"}, // the first cell
        {"Mult_Left(true)", 4, 2, "Param Error"},
        {"SumAbove(", 3, 0, "[ERR]"},
    };
    // Each "|" separates two cells, so "|" alone makes a row of two empty cells and "3|-2|" a row
    // of three.
    TParagraph* t = Grid({QStringLiteral("1|F:Preis:10"), QStringLiteral("(12)|F:Preis:-4"),
                          QStringLiteral("5|F:Preis:9"), QStringLiteral("|"),
                          QStringLiteral("3|-2|"), QStringLiteral("4|x"), QStringLiteral("|")});
    // Row 4 has three cells: the walk up from row 5 stops there.
    for (const Case& c : cases) {
        TParagraph* cell = t->Children(c.row)->Children(c.col);
        bool useIt = false;
        EXPECT_EQ(Paint(cell, QString::fromLatin1(c.source), useIt), QString::fromLatin1(c.result))
            << c.source << " " << c.row << "/" << c.col;
        EXPECT_TRUE(useIt);
        // The length 5 singles out "[ERR]", the only result in the table that long. A failed
        // formula must leave the flag unset, while "Param Error" still sets it. A new case with a
        // five-character result would break this test.
        EXPECT_EQ(cell->prop.contains(paprMustInit), qstrlen(c.result) != 5) << c.source;
    }
    // The paint sets these pointers only while it evaluates. Left behind, they would point to
    // objects that may be gone at the next evaluation.
    EXPECT_EQ(eval.FDestinationObj, nullptr);
    EXPECT_EQ(eval.FDestination, nullptr);

    // Other objects, an empty source and a missing evaluator are not used.
    bool useIt = true;
    TParagraph* cell = t->Children(3)->Children(0);
    EXPECT_EQ(Paint(cell, QStringLiteral("SumAbove()"), useIt, QStringLiteral("CALC")), QString());
    // Paint sets useIt to false before the event, so this shows that the event did not claim the
    // object; a name other than "PAINT_CALC" is not taken.
    EXPECT_FALSE(useIt);
    EXPECT_EQ(Paint(cell, QString(), useIt), QString());
    EXPECT_FALSE(useIt);
    merge->EvalEngine = nullptr;
    EXPECT_EQ(Paint(cell, QStringLiteral("SumAbove()"), useIt), QString());
    EXPECT_FALSE(useIt);
    // Outside a paint the cell functions give 0.
    eval.FDestination = merge.get();
    // The engine is the destination, but no cell is being painted, so there is no column to walk.
    EXPECT_EQ(eval.EvaluateAsString(QStringLiteral("SumAbove()")), QStringLiteral("0"));
}

TEST_F(CalcPaintTest, HostileColumns) {
    // A 1,000-row column sums in one walk; rows of other widths above stop
    // it; a paragraph outside any table gives 0.
    QStringList rows{QStringLiteral("a|b|c")};
    // The numbers 1 to 1000 add up to 1000 x 1001 / 2 = 500500. The "x" in the second column only
    // gives each row its two cells.
    for (int i = 1; i <= 1000; ++i)
        rows << QStringLiteral("%1|x").arg(i);
    rows << QStringLiteral("|");
    TParagraph* t = Grid(rows);
    bool useIt = false;
    // The painted cell is the first one of the empty last row. The walk goes up through the rows
    // of two cells and ends at the "a|b|c" row, which has three.
    EXPECT_EQ(Paint(t->LastChild()->ChildPar(), QStringLiteral("SumAbove()"), useIt),
              QStringLiteral("500500"));
    // The limit equals the number of numeric rows exactly, so a walk that stopped one row early
    // would miss the 1 at the top.
    EXPECT_EQ(Paint(t->LastChild()->ChildPar(), QStringLiteral("SumAbove(1000)"), useIt),
              QStringLiteral("500500"));
    // The paragraph's own "5" must not be taken as a value either.
    TParagraph* plain = Add(nullptr, wpIsSTDPar, QStringLiteral("5"));
    EXPECT_EQ(Paint(plain, QStringLiteral("SumAbove()"), useIt), QStringLiteral("0"));
    EXPECT_EQ(Paint(plain, QStringLiteral("Mult_Left(3)"), useIt), QStringLiteral("0"));
}

TEST(ReportNumbers, TextsAsTheCellFunctionsReadThem) {
    // Empty text is a valid 0, but text without any digit fails, as does a second decimal point.
    // Parentheses make the number negative. A minus sign counts only before the first digit and
    // each one flips the sign: "--3" is 3, while in "1-2" it is skipped, giving 12. Other
    // characters are passed over.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"", true, 0},     {"12", true, 12}, {"(12)", true, -12}, {"-3.5 EUR", true, -3.5},
        {"--3", true, 3},  {"x", false, 0},  {"1.2.3", false, 0}, {"a-1", true, -1},
        {"1-2", true, 12},
    };
    for (const Case& c : cases) {
        // The value is compared only after success; on failure the test asks nothing of v.
        double v = 99;
        EXPECT_EQ(ReportTextToNumber(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // At most 100 digits are collected.
    double v = 0;
    // Of the 300 ones 100 are used, giving about 1.1111e99. Reading all of them would give a
    // number near 1e299 and miss the range below by far.
    EXPECT_TRUE(ReportTextToNumber(QString(300, QLatin1Char('1')), v));
    EXPECT_NEAR(v / 1e99, 1.1111, 0.001);
}

TEST_F(ReportFunctionsTest, ObjectFunctionsGiveTheFieldAnObject) {
    merge->UseEvalEngine = SuperMergeBit(wpeFieldsWith_AT_Sign);
    TParagraph* line = Add(nullptr, wpIsSTDPar, QStringLiteral("x"));
    Field(line, QStringLiteral("@NewField('Datum')"));
    // A file that can't be loaded gives no object and does not stop the run; the list below
    // therefore holds one entry.
    Field(line, QStringLiteral("@LoadObjFromFile('/gibt/es/nicht.png')"));
    merge->Execute(true);
    TParagraph* out = dst->Body()->FirstPar();
    QStringList fields;
    // ObjRef separates the objects made by the functions from the field markers, which carry none.
    for (int32_t i = 0; i < out->CharCount; ++i)
        if (TWPTextObj* o = out->GetObjectRef(i); o && o->ObjRef())
            fields << o->ObjRef()->ClassName();
    EXPECT_EQ(fields, QStringList{QStringLiteral("TWPObjectField")});
    // A formula that fails after making its object frees it (the leak
    // checker of the test build would find it otherwise); band code has no
    // field for an object and frees it too.
    line->SetText(QStringLiteral("y"));
    // The first statement makes the object and the unknown name then fails, so the object exists
    // when the exception starts. Unlike in a paint, where an error turns into "[ERR]", the
    // exception leaves Execute.
    Field(line, QStringLiteral("@NewField('Datum'); undefinedname"));
    EXPECT_THROW(merge->Execute(true), TWPEvalException);
    line->SetText(QStringLiteral("z"));
    // Now only band code is evaluated. The paragraph was reset just before, so the failing formula
    // can't run again.
    merge->UseEvalEngine = SuperMergeBit(wpeBandCode);
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    GetParagraphBand(g)->FStartCode = QStringLiteral("NewField('Datum')");
    Add(g, wpIsSTDPar, QStringLiteral("in"));
    merge->Execute(true);
    // The dump shows only the two texts: the object made by the group's start code does not reach
    // the destination.
    EXPECT_EQ(DestBody(), QStringLiteral("z|in"));
}

TEST(ReportFunctionsStartup, TheParseHookLivesWithTheUnit) {
    // The fixture starts the merge unit but never shuts it down, so it may still be running from
    // an earlier test. The hook can be checked as absent only after a shutdown.
    if (VerboraMergeStarted()) VerboraMergeShutdown();
    EXPECT_FALSE(MergeFieldParseHook());
    VerboraMergeStartup();
    ASSERT_TRUE(MergeFieldParseHook());
    QString name, formula, display;
    QStringList switches;
    // Called through the hook, the parser behaves as in a direct call: 0 for success, with name
    // and formula filled.
    EXPECT_EQ(MergeFieldParseHook()(false, QStringLiteral("Name \"x\" @1+1"), name, &switches,
                                    formula, display),
              0);
    EXPECT_EQ(name, QStringLiteral("Name"));
    EXPECT_EQ(formula, QStringLiteral("1+1"));
    // Function lookup ignores case.
    EXPECT_TRUE(FindEvalFunction(QStringLiteral("sumabove")));
    EXPECT_TRUE(FindEvalFunction(QStringLiteral("Mult_Left")));
    VerboraMergeShutdown();
    EXPECT_FALSE(MergeFieldParseHook());
    // Leaves the unit started again, so tests that run later in this process find the hook and the
    // functions registered.
    VerboraMergeStartup();
}

} // namespace
} // namespace verbora
