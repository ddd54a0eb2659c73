// The evaluator: typed values and their conversions, operators, variables
// and their stores, the parser with macros, database words and variable
// lines, and the error reports.
#include "engine/merge/eval_engine.h"
#include "engine/merge/eval_functions.h"
#include "engine/merge/eval_value.h"
#include "engine/merge/merge_startup.h"
#include "recording_message_presenter.h"

#include <gtest/gtest.h>

#include <optional>

namespace verbora {
namespace {

// Tests share one pattern: source text goes into the engine member, which parses it into a tree,
// evaluates it and hands back text or a number, and the test then inspects that result, the tree
// left behind or the globals. ErrorOf turns a raised evaluator error into a value that can be
// compared. Googletest builds a new fixture for each test, so globals, macros and hooks set on the
// engine end with the test, while registered functions, the VAT rate and the last error text live
// outside it and carry over.
class EvalTest : public ::testing::Test {
protected:
    // Runs before each test, but the startup outlives the fixture, so it is called only if no
    // earlier test has done it.
    void SetUp() override {
        if (!VerboraMergeStarted()) VerboraMergeStartup();
    }

    // The exception a source raises when evaluated as text, if any.
    std::optional<TWPEvalException> ErrorOf(const QString& source) {
        // Only TWPEvalException and types derived from it become a result. Any other exception
        // leaves the helper and fails the calling test.
        try {
            E.EvaluateAsString(source);
        } catch (const TWPEvalException& e) {
            return e;
        }
        // An empty result means the source evaluated without such an error, which is why callers
        // assert on it before reading the fields.
        return std::nullopt;
    }

    // The type of the program's last statement after an evaluation.
    TWPEvalVarType LastStatementType() {
        // The root of the tree is the program itself, a function node whose parameters are the
        // statements. Parameters count from 1, so the index ParamCount() is the last one. A source
        // must have been parsed successfully before this is called, because a refused one leaves a
        // null root.
        auto* program = static_cast<TWPEvalFunction*>(E.FormulaStart());
        return program->GetParams(program->ParamCount())->GetLastType();
    }

    TWPCustomEvalEngine E;
};

// The type belongs to the last statement, not to the returned text. For "result:=5; 7" the text 5
// comes from result, while the type is read from the statement 7.
struct ValueCase {
    const char* source;
    const char* text;
    TWPEvalVarType type;
};

TEST_F(EvalTest, ValuesAndOperatorsByCase) {
    // The rows pin type rules as well as values. '10' < '9' is true because texts compare by
    // character, while 10 > 9 compares numbers. 7 / 2 and even 6 / 3 yield a float, integer sums
    // wrap at 32 bits (2147483647 + 1 gives -2147483648), and minus on texts removes each
    // occurrence, so 'xabcabc' - 'abc' leaves x.
    const ValueCase cases[] = {
        {"'a' + 1", "a1", wpevString},
        {"7 / 2", "3.5", wpevFloat},
        {"6 / 3", "2", wpevFloat},
        {"7 % 2", "1", wpevInteger},
        {"x:='abcabcx'; x-='abc'; x", "x", wpevString},
        {"'xabcabc' - 'abc'", "x", wpevString},
        {"'abc' - ''", "abc", wpevString},
        {"'ABC' = 'abc'", "TRUE", wpevBool},
        {"'10' < '9'", "TRUE", wpevBool},
        {"10 > 9", "TRUE", wpevBool},
        {"10 < 9", "FALSE", wpevBool},
        {"true + false", "TRUE", wpevBool},
        {"1 & 3", "1", wpevInteger},
        {"1 | 6", "7", wpevInteger},
        {"2147483647 + 1", "-2147483648", wpevInteger},
        {"-2147483647 - 2", "2147483647", wpevInteger},
        {"1.5 + 1", "2.5", wpevFloat},
        {"'a' <> 'A'", "FALSE", wpevBool},
        {"3 >= 3", "TRUE", wpevBool},
        {"x:=2; x+=3; x", "5", wpevInteger},
        // parser
        {"1+2*3", "7", wpevInteger},
        {"(1+2)*3", "9", wpevFloat},
        {"10-2-3", "5", wpevInteger},
        {"-(1+2)", "-3", wpevInteger},
        {"x:=2; y:=x*3; y", "6", wpevInteger}, // the product read into an integer target
        {"{c} 5 // d", "5", wpevInteger},
        {"5 {a} + {b} 1", "6", wpevInteger},
        {"\"x;y\" + 'z'", "x;yz", wpevString},
        {"x:=y:=3; x+y", "6", wpevInteger},
        {"if(1 > 2; 'a'; 'b')", "b", wpevString},
        {"if(false; 5)", "", wpevString},
        {"if(1 < 2; x:=1, x+1; 0)", "2", wpevInteger},
        {"i:=0; while(i < 5; i:=i+1); i", "5", wpevInteger},
        {"s:=0; for(i:=1; i <= 10; s:=s+i, i:=i+1); s", "55", wpevInteger},
        {"i:=0; while(true; i:=i+1, break(i = 3)); i", "3", wpevInteger},
        {"result:=5; 7", "5", wpevInteger},
    };
    for (const ValueCase& c : cases) {
        // The rows share the same assertion lines, so the trace names the source that failed.
        SCOPED_TRACE(c.source);
        EXPECT_EQ(E.EvaluateAsString(QString::fromUtf8(c.source)), QString::fromUtf8(c.text));
        // Has to follow the evaluation, since the type is read from the tree which that evaluation
        // left in the engine.
        EXPECT_EQ(LastStatementType(), c.type);
    }
}

TEST_F(EvalTest, ATextVariableTakesPartInArithmeticAsTheNumberItHolds) {
    // The quotes make the value a text, so the variable starts as the string 12 and not as a
    // number.
    E.SetVariables({QStringLiteral("x='12'")});
    ASSERT_NE(E.FindGlobal(QStringLiteral("X")), nullptr);
    // Lookup uses the name in capitals although the line defines it in small letters.
    EXPECT_EQ(E.FindGlobal(QStringLiteral("X"))->FLastType, wpevString);
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("x+1")), QStringLiteral("13"));
    EXPECT_EQ(LastStatementType(), wpevInteger);
    TWPEvalVar* x = E.FindGlobal(QStringLiteral("X"));
    // Reading the variable for the sum changed its held type from string to integer. FLastType
    // therefore describes the latest form of the value, not the form in which it was first
    // assigned.
    EXPECT_EQ(x->FLastType, wpevInteger);
    EXPECT_EQ(x->FIntValue, 12);
}

// A list's items before the last run for what they do; only the last is
// read in the type asked of the list. A loop's step, a branch or a bracket
// asked for as a number, a truth value or a float may assign texts first.
enum class AskedAs { Text, Float, Bool };

// The asked field selects the entry point that evaluates the source, and value is the result
// written as text whichever entry point was used.
struct ListCase {
    const char* source;
    AskedAs asked;
    const char* value;
};

TEST_F(EvalTest, AListsEarlierItemsKeepTheirOwnTypeByCase) {
    E.OnProcessMessages = [](TWPCustomEvalEngine*) {};
    // In the first row fillstr('ab', 8, 'xy') gives abxyxyxy and copy takes four characters from
    // the second, bxyx. After three passes n is 3, so s + n reads bxyx3. The step i:=i+0.5 in a
    // later row needs four passes to reach 2, hence bbbb2.
    const ListCase cases[] = {
        // loop steps, bodies, starts and conditions (asked for as the type
        // of their last item)
        {"s:=''; n:=0; for(i:=1; i <= 3; s:=copy(fillstr('ab', 8, 'xy'), 2, 4), n:=n+1, i:=i+1); "
         "s + n",
         AskedAs::Text, "bxyx3"},
        {"x:=0.5; for(i:=0; i < 2; t:='a', x:=x+1, i:=i+1); t + x", AskedAs::Text, "a2.5"},
        {"for(s:='', i:=0; i < 2; s:=s+'z', i:=i+1); s", AskedAs::Text, "zz"},
        {"n:=0; for(i:=0; s:='c', i < 3; i:=i+1, n:=n+1); s + n", AskedAs::Text, "c3"},
        {"s:=''; i:=0; while(i < 3; s:=s+'a', i:=i+1); s", AskedAs::Text, "aaa"},
        {"s:=''; i:=0; while(i < 2; s:=s+'b', i:=i+0.5); s + i", AskedAs::Text, "bbbb2"},
        // branches
        {"if(1 < 2; s:='ja', 5; 0)", AskedAs::Text, "5"},
        {"if(1 > 2; 0; s:='nein', true)", AskedAs::Text, "TRUE"},
        {"toggle(1, (s:='x', 7), 0) * 2", AskedAs::Text, "14"},
        // brackets read as integer, float and truth value by an operator
        {"(s:='ab', 7) % 4", AskedAs::Text, "3"},
        {"(s:='ab', 3) * 2", AskedAs::Text, "6"},
        {"(s:='ab', 1 < 2) & true", AskedAs::Text, "TRUE"},
        {"x:=(s:='ab', 7) % 4; s + x", AskedAs::Text, "ab3"},
        // the program asked for as float and as truth value
        {"s:='ab'; 2.5", AskedAs::Float, "2.5"},
        {"s:='ab', b:=s = 'ab'; 1.5 * 2", AskedAs::Float, "3"},
        {"s:='ab'; 1 < 2", AskedAs::Bool, "TRUE"},
        {"s:='ab'; s = 'ab'", AskedAs::Bool, "TRUE"},
        // the value is still the last item's, also when it is text
        {"1, 2, 'drei'", AskedAs::Text, "drei"},
        {"(2, 'x', 4) + 1", AskedAs::Text, "5"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.source);
        const QString source = QString::fromUtf8(c.source);
        QString value;
        // Exceptions are caught per row, so a row that raises is reported and the remaining rows
        // still run.
        try {
            switch (c.asked) {
            case AskedAs::Text:
                value = E.EvaluateAsString(source);
                break;
            case AskedAs::Float:
                // The float is turned back into text so that one comparison serves the three entry
                // points: 1.5 * 2 comes back as 3, without decimals.
                value = EvalFloatToStr(E.EvaluateAsFloat(source));
                break;
            case AskedAs::Bool:
                // The second argument is the answer for an empty source. These sources are not
                // empty, so false cannot hide a wrong result in the rows that expect TRUE.
                value = E.EvaluateAsBool(source, false) ? QStringLiteral("TRUE")
                                                        : QStringLiteral("FALSE");
                break;
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(value, QString::fromUtf8(c.value));
    }
    // The last item is read in the type asked: a text that is no number
    // still fails as one.
    EXPECT_THROW(E.EvaluateAsFloat(QStringLiteral("1; 'abc'")), EWPEvalConvertError);
    // The modulo operator reads the bracket as an integer, and that request reaches the last item
    // 'abc', which is no number.
    EXPECT_THROW(E.EvaluateAsString(QStringLiteral("(1, 'abc') % 2")), EWPEvalConvertError);
    // A failed conversion raises an error and does not fall back to the default passed in.
    EXPECT_THROW(E.EvaluateAsBool(QStringLiteral("2; 'abc'"), false), TWPEvalException);
}

// The message is the bare text as Message() returns it, without the position suffix that Msg
// carries.
struct ErrorCase {
    const char* source;
    int32_t id;
    const char* message;
};

TEST_F(EvalTest, ErrorsByCase) {
    // A function with exactly one argument gives the table a case for a wrong count, a missing
    // bracket and a wrong separator. Parameters are numbered from 1, and the handler answers by
    // setting a value on its own node.
    RegisterEvalFunction(
        QStringLiteral("twice"), 1, 1,
        [](TWPEvalFunction* f) { f->SetIntValue(f->GetParams(1)->GetIntValue() * 2); },
        EvalTypeBit(wpevInteger));
    // Row order matters: the last-error text checked after the loop must come from "0 / 0", the
    // last row with id 0. A further row with id 0 below it would change that text. Note that
    // twice(1; 2) is a syntax error while if takes semicolons between its arguments.
    const ErrorCase cases[] = {
        {"7 % 0", 0, "Division by zero"},
        {"7 / 0", 0, "Floating point division by zero"},
        {"0 / 0", 0, "Invalid floating point operation"},
        {"true - false", 3, "Operation not possible with this type"},
        {"'a' & 'b'", 3, "Operation not possible with this type"},
        {"if('abc'; 1)", 2, "Conversion not possible"},
        {"x", 9, "Variable 'x' not defined"},
        {"x + 1", 9, "Variable 'x' not defined"},
        {"5 := 3", 1, "Assignment not possible"},
        {"1 2", 8, "Operator expected"},
        {"(1+2", 15, "Missing ')'"},
        {"twice(1", 15, "Missing ')'"},
        {"1+2)", 16, "Too many ')'"},
        {"twice(1; 2)", 14, "Syntax Error"},
        {"foo(1)", 5, "Unknown function foo"},
        {"if(1)", 10, "Wrong argumentcount for function 'if'"},
        {"twice(1, 2)", 10, "Wrong argumentcount for function 'twice'"},
        {"#", 14, "Syntax Error"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.source);
        const auto e = ErrorOf(QString::fromUtf8(c.source));
        // Stops the test here if nothing was raised, because the next lines read through the
        // optional.
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->ErrorID, c.id);
        EXPECT_EQ(e->Message(), QString::fromUtf8(c.message));
        // Msg is the message followed by the position, and the number in the text must agree with
        // PosInSource.
        EXPECT_TRUE(e->Msg.endsWith(QStringLiteral(" at pos ") + QString::number(e->PosInSource)));
    }
    // The errors with other ids that follow "0 / 0" in the table did not overwrite this text, so
    // it holds the latest arithmetic message rather than the latest error of any kind.
    EXPECT_EQ(EvalLastErrorText(), QStringLiteral("Invalid floating point operation"));
    // The failures above must leave the engine usable, and the function registered at the start
    // must still answer.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("twice(21)")), QStringLiteral("42"));
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("if(1; 2; 3)")), QStringLiteral("2"));
}

// Checks the modulo message by itself, since in the table above later rows replace it before it
// can be read.
TEST_F(EvalTest, IntegerDivisionByZeroLeavesItsMessage) {
    const auto e = ErrorOf(QStringLiteral("7 % 0"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ErrorID, 0);
    EXPECT_EQ(EvalLastErrorText(), QStringLiteral("Division by zero"));
}

TEST_F(EvalTest, AnErrorReportsItsPositionAndSourceLine) {
    QStringList reported;
    // Joins the hook's arguments into one string, so a single comparison covers their values,
    // their order and the number of calls.
    E.OnError = [&](TWPCustomEvalEngine*, int32_t pos, int32_t id, const QString& msg,
                    const QString& line) {
        // The two texts go in through one call, which replaces both markers in a single pass. A
        // percent sign inside the message would not be taken for the marker of the line.
        reported << QStringLiteral("%1/%2/%3/%4").arg(pos).arg(id).arg(msg, line);
    };
    // The second line starts at position 10; the surplus operand stands at 12.
    const auto e = ErrorOf(QStringLiteral("12345678+\na 1"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ErrorID, 8);
    // Positions count from 0 over the whole source: the first line takes 0 to 8, its line break 9,
    // then a stands at 10, the blank at 11 and the 1 at 12.
    EXPECT_EQ(e->PosInSource, 12);
    // Line holds only the source line the position falls in, whereas pSource gives the complete
    // text.
    EXPECT_EQ(e->Line, QStringLiteral("a 1"));
    EXPECT_EQ(e->Msg, QStringLiteral("Operator expected at pos 12"));
    ASSERT_NE(e->pSource, nullptr);
    EXPECT_EQ(*e->pSource, QStringLiteral("12345678+\na 1"));
    // The hook fires exactly once, and the exception is still raised after it.
    EXPECT_EQ(reported, QStringList{QStringLiteral("12/8/Operator expected at pos 12/a 1")});
    // A node's error at a position in the first line.
    E.SetSource(QStringLiteral("12345+\nabc"));
    // A node that belongs to no tree can report errors as long as it has an engine, which supplies
    // the source line, and a name, which fills the message.
    TWPEvalVar node;
    node.FEngine = &E;
    node.FName = QStringLiteral("v");
    try {
        // The arguments are the error id and the position. Position 3 lies inside "12345+", so the
        // first line is expected. Error must not return, otherwise the next line fails the test.
        node.Error(9, 3);
        FAIL();
    } catch (const TWPEvalException& x) {
        EXPECT_EQ(x.Line, QStringLiteral("12345+"));
        EXPECT_EQ(x.Message(), QStringLiteral("Variable 'v' not defined"));
    }
}

TEST_F(EvalTest, TheErrorMessageHookReplacesTheTextAndTakesTheName) {
    // The hook receives the text by reference and may replace it. The variable's name is put in
    // for %s afterwards, so a replacement keeps the placeholder where the name should appear.
    E.OnGetErrorMessage = [](TWPCustomEvalEngine*, int32_t id, QString& text) {
        if (id == 9) text = QStringLiteral("Variable %s fehlt");
    };
    const auto e = ErrorOf(QStringLiteral("anzahl"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(), QStringLiteral("Variable anzahl fehlt"));
    const auto other = ErrorOf(QStringLiteral("1 2"));
    ASSERT_TRUE(other);
    // For other ids the hook leaves the text untouched, and the built-in message stands.
    EXPECT_EQ(other->Message(), QStringLiteral("Operator expected"));
}

TEST_F(EvalTest, RangeOfIntegers) {
    TWPEvalVar v;
    // 3e9 lies above 2147483647, the largest 32-bit integer, so it can be held as a float but not
    // read as an integer.
    v.SetFloatValue(3e9);
    EXPECT_THROW(v.GetIntValue(), EWPEvalRangeError);
    // Unlike the getter, SyncValues does not raise on a value out of range but stores 0 for the
    // integer form.
    v.SyncValues();
    EXPECT_EQ(v.FIntValue, 0);
    v.SetFloatValue(2.5);
    EXPECT_EQ(v.GetIntValue(), 2); // halves to even
    v.SetFloatValue(3.5);
    EXPECT_EQ(v.GetIntValue(), 4);
    // A constant beyond 32 bits is refused while parsing.
    EXPECT_THROW(E.EvaluateAsString(QStringLiteral("3000000000")), EWPEvalRangeError);
    // The refusal happens while parsing, so no tree exists, yet the source text is kept.
    EXPECT_EQ(E.FormulaStart(), nullptr);
    EXPECT_EQ(E.Source(), QStringLiteral("3000000000"));
    // The largest 32-bit value itself is still accepted, which fixes the bound exactly.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("2147483647")), QStringLiteral("2147483647"));
}

TEST_F(EvalTest, GetterTableOfAHeldValue) {
    TWPEvalVar v;
    v.SetStringValue(QStringLiteral("abc"));
    // A text that is neither a truth value nor a number raises different types: TWPEvalException
    // for the truth value, EWPEvalConvertError for the two number forms.
    EXPECT_THROW(v.GetBoolValue(), TWPEvalException);
    EXPECT_THROW(v.GetIntValue(), EWPEvalConvertError);
    EXPECT_THROW(v.GetFloatValue(), EWPEvalConvertError);
    v.SetStringValue(QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(v.GetFloatValue(), 2.5);
    v.SetBoolValue(true);
    EXPECT_EQ(v.GetStringValue(), QStringLiteral("TRUE"));
    EXPECT_EQ(v.GetIntValue(), 1);
    // A date is set as a day count and read as text in the order day, month, year. It has no truth
    // value, so asking for one raises an error.
    v.SetDateValue(46000); // 9 December 2025
    EXPECT_EQ(v.GetStringValue(), QStringLiteral("09.12.2025"));
    EXPECT_THROW(v.GetBoolValue(), TWPEvalException);
    // The sign flag is applied when a value is read and survives the setters: a stored 5 reads as
    // -5, and a stored TRUE reads as false.
    v.FNegative = true;
    v.SetIntValue(5);
    EXPECT_EQ(v.GetStringValue(), QStringLiteral("-5"));
    // The value now reads as -5, and that counts as false, so being nonzero is not enough to be
    // true.
    EXPECT_FALSE(v.GetBoolValue());
    v.SetBoolValue(true);
    EXPECT_FALSE(v.GetBoolValue());
    TWPEvalVar locked;
    // A locked variable refuses a new value with id 1, the same error that the source "5 := 3"
    // raises.
    locked.FLocked = true;
    try {
        locked.SetIntValue(1);
        FAIL();
    } catch (const TWPEvalException& e) {
        EXPECT_EQ(e.ErrorID, 1);
        EXPECT_EQ(e.Message(), QStringLiteral("Assignment not possible"));
    }
    // The null variable stands for a missing parameter: no value.
    try {
        // The call must raise instead of returning an empty text, so a function that reads an
        // argument it was not given ends in error 2.
        EvalNullVar()->GetStringValue();
        FAIL();
    } catch (const TWPEvalException& e) {
        EXPECT_EQ(e.ErrorID, 2);
    }
}

TEST_F(EvalTest, GeneralNumberFormatByCase) {
    // Numbers keep 15 significant digits: 123456789012345.6 rounds to 123456789012346. The
    // exponent form begins at 1E15 on the large side, with 1e14 still written out. On the small
    // side 0.00001 is written out and 0.000001 becomes 1E-6.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-7, "-7"},
        {2.5, "2.5"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.6, "123456789012346"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
        {1e16, "1E16"},
        {-1e16, "-1E16"},
        {1.5e20, "1.5E20"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {-0.000001, "-1E-6"},
        {0.00012345, "0.00012345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EvalFloatToStr(c.value), QString::fromLatin1(c.text));
    }
}

TEST_F(EvalTest, SyncValuesFillsTheOtherForms) {
    TWPEvalVar v;
    // The type and the matching field are written directly, without a setter, so that only
    // SyncValues can have filled the other forms.
    v.FLastType = wpevString;
    v.FStringValue = QStringLiteral("42");
    v.SyncValues();
    EXPECT_EQ(v.FIntValue, 42);
    EXPECT_EQ(v.FFloatValue, 42.0);
    // The text 42 converts to numbers but is not a word for true, so the truth value is false.
    EXPECT_FALSE(v.FBoolValue);
    v.FStringValue = QStringLiteral("true");
    v.SyncValues();
    EXPECT_TRUE(v.FBoolValue);
    // The text true is no number. The integer form is reset to 0 instead of raising or keeping the
    // earlier 42.
    EXPECT_EQ(v.FIntValue, 0);
    v.FLastType = wpevFloat;
    v.FFloatValue = 2.5;
    v.SyncValues();
    EXPECT_EQ(v.FIntValue, 2);
    EXPECT_EQ(v.FStringValue, QStringLiteral("2.5"));
    v.FLastType = wpevBool;
    v.FBoolValue = false;
    v.SyncValues();
    EXPECT_EQ(v.FStringValue, QStringLiteral("FALSE"));
}

TEST_F(EvalTest, AssignmentsAndTextComparisonsReadTheRightOperandFirst) {
    E.SetVariables({QStringLiteral("a=1"), QStringLiteral("b=2"), QStringLiteral("s='x'"),
                    QStringLiteral("t='y'"), QStringLiteral("m=1"), QStringLiteral("n=2")});
    QStringList reads;
    // The hook runs at each read of a variable, so the recorded names show the order in which
    // operands are evaluated.
    E.OnReadVariable = [&](TWPCustomEvalEngine*, TWPEvalType*& v) { reads << v->FName; };
    // Hooks make the order visible to a host, so it is part of the behaviour. For "s = t" both
    // texts are first tried as numbers, s then t, and the comparison itself then reads t before s,
    // giving four reads.
    const struct {
        const char* source;
        QStringList order;
    } cases[] = {
        {"a += b", {"b", "a"}},
        {"m < n", {"m", "n"}},
        {"m + n", {"m", "n"}},
        // the text operands are first looked at for numbers, left to right
        {"s = t", {"s", "t", "t", "s"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // Drops the reads of the previous row, since the hook appends to one list.
        reads.clear();
        E.EvaluateAsString(QString::fromUtf8(c.source));
        EXPECT_EQ(reads, c.order);
    }
    // The first row added b to a, 1 + 2, and the global keeps that result through the later rows.
    EXPECT_EQ(E.FindGlobal(QStringLiteral("A"))->FIntValue, 3);
}

TEST_F(EvalTest, AnOperationIsComputedAtEveryRead) {
    E.SetVariables({QStringLiteral("n=0")});
    int writes = 0;
    E.OnWriteVariable = [&](TWPCustomEvalEngine*, TWPEvalType*&) { ++writes; };
    // SetSource only parses. Nothing is computed until a value is read from the root, so the write
    // count is still 0 here.
    E.SetSource(QStringLiteral("n:=n+1"));
    E.FormulaStart()->GetStringValue();
    // The second read runs the assignment again: n goes from 0 to 1 and then to 2. A caller that
    // needs the value twice without the side effect has to keep the first result.
    E.FormulaStart()->GetStringValue();
    EXPECT_EQ(E.FindGlobal(QStringLiteral("N"))->FIntValue, 2);
    EXPECT_EQ(writes, 2);
}

TEST_F(EvalTest, VariableLinesCreateGlobals) {
    // In a variable line a plain "=" before a single constant assigns, which is how short
    // name=value lines create globals.
    E.SetVariables({QStringLiteral("a=1")});
    ASSERT_NE(E.FindGlobal(QStringLiteral("A")), nullptr);
    EXPECT_EQ(E.FindGlobal(QStringLiteral("A"))->FIntValue, 1);
    // a comparison, not an assignment: reading the undefined a fails silently
    E.SetVariables({QStringLiteral("a=1+1")});
    EXPECT_EQ(E.FindGlobal(QStringLiteral("A")), nullptr);
    // The new set of lines replaced the old one, so the global from the first call is gone too,
    // although the new line created nothing.
    EXPECT_TRUE(E.FGlobalVariables.empty());
    // a failing line is skipped, the next one still runs
    E.SetVariables({QStringLiteral("b=1 2"), QStringLiteral("// comment"),
                    QStringLiteral("c := 'x' // text")});
    // "b=1 2" has a surplus operand, so the line as a whole fails and leaves no variable with the
    // value 1.
    EXPECT_EQ(E.FindGlobal(QStringLiteral("B")), nullptr);
    ASSERT_NE(E.FindGlobal(QStringLiteral("C")), nullptr);
    EXPECT_EQ(E.FindGlobal(QStringLiteral("C"))->FStringValue, QStringLiteral("x"));
    // globals keep their values from one evaluation to the next
    E.EvaluateAsString(QStringLiteral("c:='y'"));
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("c")), QStringLiteral("y"));
    // and only there: a local of one evaluation is gone in the next
    E.EvaluateAsString(QStringLiteral("local:=1"));
    EXPECT_FALSE(E.FindGlobal(QStringLiteral("LOCAL")));
    EXPECT_THROW(E.EvaluateAsString(QStringLiteral("local")), TWPEvalException);
    // Init goes back to the variable lines: c loses the y assigned by a formula and has its
    // starting value x again.
    E.Init();
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("c")), QStringLiteral("x"));
}

TEST_F(EvalTest, MacrosAreParsedInPlaceOfTheirName) {
    // A macro line may use "=" or ":=" between the name and the body.
    E.Macros = {QStringLiteral("double=x*2"), QStringLiteral("inc := x + 1")};
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("x:=4; double")), QStringLiteral("8"));
    // The body is parsed as a unit and not pasted as text: with x = 4 the result is (4 + 1) * 3 =
    // 15, where pasted text would give 4 + 1 * 3 = 7. The name is found regardless of case.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("x:=4; INC * 3")), QStringLiteral("15"));
    // A chain of macros that ends.
    QStringList chain;
    // Builds m0=m1+1 up to m29=m30+1. With m30=0 each of the 30 links adds one, so m0 is 30, which
    // shows that nesting alone is not refused.
    for (int i = 0; i < 30; ++i)
        chain << QStringLiteral("m%1=m%2+1").arg(i).arg(i + 1);
    chain << QStringLiteral("m30=0");
    E.Macros = chain;
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("m0")), QStringLiteral("30"));
}

TEST_F(EvalTest, MacrosThatNameThemselvesAreRefused) {
    // The first row refers to itself directly, the second through another macro: p leads to q, and
    // q leads back to p.
    const struct {
        QStringList macros;
        const char* source;
    } cases[] = {
        {{QStringLiteral("x=x+1")}, "x"},
        {{QStringLiteral("p=q"), QStringLiteral("q=1+p")}, "3 + p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        E.Macros = c.macros;
        const auto e = ErrorOf(QString::fromUtf8(c.source));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->ErrorID, 14);
    }
    // Macros that use the next one twice would double the tree 40 times.
    QStringList doubling;
    // Builds d0=d1+d1 and so on. No macro leads back to itself here, so a check for cycles would
    // not stop it, and the limit has to be on the amount expanded.
    for (int i = 0; i < 40; ++i)
        doubling << QStringLiteral("d%1=d%2+d%2").arg(i).arg(i + 1);
    doubling << QStringLiteral("d40=1");
    E.Macros = doubling;
    EXPECT_EQ(ErrorOf(QStringLiteral("d0"))->ErrorID, 14);
    // From d30 to d40 there are ten doublings, 2 to the power of 10 = 1024, which stays within the
    // limit that d0 exceeds.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("d30")), QStringLiteral("1024"));
    // the engine stays usable
    E.Macros.clear();
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("1+1")), QStringLiteral("2"));
}

TEST_F(EvalTest, DatabaseWordsGoToTheHost) {
    // The alias is matched without regard to case but reaches the handler as listed here, so
    // "db.next" is recorded as DB/Next.
    E.DBAliases = {QStringLiteral("DB")};
    QStringList calls;
    // The handler answers by setting a value on the function node it is given, and that value
    // becomes the result of the database word.
    E.OnDBCommand = [&](TWPCustomEvalEngine*, const QString& alias, TWPDatabaseCommand c,
                        TWPEvalFunction*& f) {
        QString call = alias + QLatin1Char('/') + DatabaseCommandWord(c);
        // A word after the point that is no known command becomes a field access, with the field's
        // name as parameter 1. That is how DB.Name turns into DB/Field/Name.
        if (c == wpdField) {
            call += QLatin1Char('/') + f->GetParams(1)->GetStringValue();
            f->SetStringValue(QStringLiteral("Meier"));
        } else {
            f->SetBoolValue(true);
        }
        calls << call;
    };
    const struct {
        const char* source;
        const char* call;
        const char* result;
    } cases[] = {
        {"DB.Next", "DB/Next", "TRUE"},
        {"db.next", "DB/Next", "TRUE"},
        {"DB.Next()", "DB/Next", "TRUE"},
        {"DB.Name", "DB/Field/Name", "Meier"},
        {"Db.Name + '!'", "DB/Field/Name", "Meier!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        calls.clear();
        EXPECT_EQ(E.EvaluateAsString(QString::fromUtf8(c.source)), QString::fromUtf8(c.result));
        ASSERT_FALSE(calls.isEmpty());
        // Only the last call is compared, so the rows do not fix how often the handler is asked
        // during one evaluation.
        EXPECT_EQ(calls.last(), QString::fromUtf8(c.call));
    }
    // A point after a word that is no alias makes a plain variable name.
    EXPECT_EQ(ErrorOf(QStringLiteral("other.Next"))->ErrorID, 9);
    // The word after the point decides: first is reserved even though x is no alias, while y is
    // not.
    EXPECT_TRUE(E.IsReservedWord(QStringLiteral("x.first")));
    EXPECT_TRUE(E.IsReservedWord(QStringLiteral("while")));
    EXPECT_FALSE(E.IsReservedWord(QStringLiteral("x.y")));
    // Without a handler a command is false.
    E.OnDBCommand = nullptr;
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("DB.EOF")), QStringLiteral("FALSE"));
}

TEST_F(EvalTest, ExternalFunctionsAreAnsweredByTheHost) {
    // The name before the "=" makes the function known to the parser. The call below writes it in
    // small letters and still finds it.
    E.Functions = {QStringLiteral("Anrede=Die Anrede")};
    // One handler serves the host's functions. It reads its arguments from the node and stores the
    // answer there, as a registered function does.
    E.OnFunction = [](TWPCustomEvalEngine*, TWPEvalFunction* f) {
        f->SetStringValue(QStringLiteral("Herr ") + f->GetParams(1)->GetStringValue());
    };
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("anrede('Meier')")), QStringLiteral("Herr Meier"));
    EXPECT_TRUE(E.IsReservedWord(QStringLiteral("Anrede")));
}

TEST_F(EvalTest, PushAndPopSaveTheSourceAndTree) {
    try {
        // Pop needs a matching Push, and on an empty stack it raises EWPEvalError with this
        // message.
        E.Pop();
        FAIL();
    } catch (const EWPEvalError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No record on stack!"));
    }
    E.SetSource(QStringLiteral("1+1"));
    // Push sets the source and its tree aside and leaves the engine with an empty source, ready
    // for another formula.
    E.Push();
    EXPECT_TRUE(E.Source().isEmpty());
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("5")), QStringLiteral("5"));
    E.Pop();
    EXPECT_EQ(E.Source(), QStringLiteral("1+1"));
    // The restored root is read without setting the source again, which shows that the tree came
    // back along with the text.
    EXPECT_EQ(E.FormulaStart()->GetStringValue(), QStringLiteral("2"));
}

TEST_F(EvalTest, AbortEndsARunningLoop) {
    int passes = 0;
    // A loop calls this hook once per pass, after the body. At the third call i is already 3, and
    // Abort ends the loop there.
    E.OnProcessMessages = [&](TWPCustomEvalEngine* e) {
        if (++passes == 3) e->Abort();
    };
    // Abort stops the loop but not the program: the statement i after it still runs and delivers
    // 3.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("i:=0; while(true; i:=i+1); i")),
              QStringLiteral("3"));
    EXPECT_EQ(passes, 3);
    // A loop stack entry is removed also when the body raises.
    auto* program = static_cast<TWPEvalFunction*>(E.FormulaStart());
    EXPECT_TRUE(program->FLocalLoopStack->empty());
    E.OnProcessMessages = nullptr;
    EXPECT_THROW(E.EvaluateAsString(QStringLiteral("while(true; undefinedname)")),
                 TWPEvalException);
    // The root is fetched again because the new evaluation built another tree, and the pointer
    // taken before belongs to the old one.
    program = static_cast<TWPEvalFunction*>(E.FormulaStart());
    EXPECT_TRUE(program->FLocalLoopStack->empty());
}

TEST_F(EvalTest, ASecondEvaluationFromALoopsYieldIsRefused) {
    // The handler's own formula would free the tree the loop runs in.
    int yields = 0;
    QString refused;
    E.OnProcessMessages = [&](TWPCustomEvalEngine* e) {
        ++yields;
        try {
            // The loop that called the handler is still running, so this evaluation raises
            // EWPEvalError before it can touch the tree.
            e->EvaluateAsString(QStringLiteral("1+1"));
        } catch (const EWPEvalError& x) {
            refused = x.Message();
            // Without this the condition true would keep the loop going. It also makes the
            // expected number of yields exactly one.
            e->Abort();
        }
    };
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("i:=0; while(true; i:=i+1); 'fertig'")),
              QStringLiteral("fertig"));
    EXPECT_EQ(yields, 1);
    EXPECT_EQ(refused, QString::fromLatin1(kMsgEvalRunning));
    // Not caught: the loop ends with the exception; the engine stays usable.
    E.OnProcessMessages = [](TWPCustomEvalEngine* e) { e->EvaluateAsFloat(QStringLiteral("2")); };
    EXPECT_THROW(E.EvaluateAsString(QStringLiteral("while(true; 1)")), EWPEvalError);
    // The running state must be cleared when an exception leaves the loop, or each later
    // evaluation would be refused as well.
    EXPECT_FALSE(E.Running());
    // With the running source pushed aside a formula may run in between.
    QString between;
    E.OnProcessMessages = [&](TWPCustomEvalEngine* e) {
        // Push before the inner formula and Pop after it are both needed. The first protects the
        // loop's tree, the second puts it back before the handler returns into that loop.
        e->Push();
        between = e->EvaluateAsString(QStringLiteral("6*7"));
        e->Pop();
        e->Abort();
    };
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("while(true; 1); 'ende'")), QStringLiteral("ende"));
    EXPECT_EQ(between, QStringLiteral("42"));
    E.OnProcessMessages = nullptr;
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("1+2")), QStringLiteral("3"));
}

TEST_F(EvalTest, ExecuteYieldsTheProgramsValueAsText) {
    TWPEvalVar* r = E.Execute(QStringLiteral("3*2"));
    // Execute delivers text even where the program computes a number, so the 6 here is held as a
    // string.
    EXPECT_EQ(r->FLastType, wpevString);
    EXPECT_EQ(r->GetStringValue(), QStringLiteral("6"));
    EXPECT_DOUBLE_EQ(E.EvaluateAsFloat(QStringLiteral("(1+2)*3")), 9.0);
    EXPECT_TRUE(E.EvaluateAsBool(QStringLiteral("1 < 2"), false));
    // An empty source has nothing to evaluate, and the default passed in is returned.
    EXPECT_TRUE(E.EvaluateAsBool(QString(), true));
    // For an empty source Execute still returns a variable, marked as undefined, and not a null
    // pointer.
    EXPECT_EQ(E.Execute(QString())->FLastType, wpevUndef);
}

TEST_F(EvalTest, RegisteringANameAgainReplacesTheEntry) {
    RegisterEvalFunction(
        QStringLiteral("probe"), 0, 0, [](TWPEvalFunction* f) { f->SetIntValue(1); },
        EvalTypeBit(wpevInteger));
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("probe()")), QStringLiteral("1"));
    // The name differs only in case, so it hits the same entry. Handler and argument counts are
    // both replaced: from then on probe() fails with error 10, and probe(0) gives 2.
    RegisterEvalFunction(
        QStringLiteral("PROBE"), 1, 1, [](TWPEvalFunction* f) { f->SetIntValue(2); },
        EvalTypeBit(wpevInteger));
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("probe(0)")), QStringLiteral("2"));
    EXPECT_EQ(ErrorOf(QStringLiteral("probe()"))->ErrorID, 10);
}

TEST_F(EvalTest, StandardFunctionsByCase) {
    // The Brutto and Netto rows assume a VAT rate of 16: 100 becomes 116, and 50 becomes 58. In
    // FloatToCurr(1234.5678, 6, 3) the 6 limits the significant digits to 1234.57, and the 3 then
    // sets the decimals, giving 1234.570. In fillstr('ab', 5, 'xy') the filler repeats and is cut
    // to length: abxyx.
    const ValueCase cases[] = {
        {"if(1 > 2; 'a'; 'b')", "b", wpevString},
        {"toggle(3, 'odd', 'even')", "odd", wpevString},
        {"toggle(2, 'odd')", "", wpevString},
        {"cond(2 > 1)", "TRUE", wpevBool},
        {"fillstr('ab', 5, 'xy')", "abxyx", wpevString},
        {"fillstr('abcdef', 3)", "abc", wpevString},
        {"fillstr('ab', 4)", "ab  ", wpevString},
        {"fillstr('ab', 4, '')", "ab  ", wpevString},
        {"fillstr('ab', -1)", "", wpevString},
        {"char(72, 'i', 33)", "Hi!", wpevString},
        {"copy('abcdef', 2, 3)", "bcd", wpevString},
        {"copy('abcdef', 5, 10)", "ef", wpevString},
        {"copy('abcdef', 0, 2)", "ab", wpevString},
        {"copy('abcdef', 9, 2)", "", wpevString},
        {"IntToStr(2.5)", "2", wpevString},
        {"FloatToStr(1/4)", "0.25", wpevString},
        {"FloatToCurr(12.5)", "12.50 \u20AC", wpevString},
        {"FloatToCurr(1234.5678, 6, 3)", "1234.570 \u20AC", wpevString},
        {"RoundDigits(2.25, 0)", "2.2", wpevFloat},
        {"RoundDigits(2.5, 1)", "2.5", wpevFloat},
        {"RoundDigits(2.345, 2)", "2.35", wpevFloat}, // the double of 2.345 lies above it
        {"RoundDigits(0.125, 2)", "0.12", wpevFloat}, // an exact half goes to even
        {"Euro(195.583)", "100", wpevFloat},
        {"UnEuro(100)", "195.58", wpevFloat},
        {"Brutto(100)", "116", wpevFloat},
        {"Brut(50)", "58", wpevFloat},
        {"Netto(116)", "100", wpevFloat},
        {"cos(0)", "1", wpevFloat},
        {"sin(0)", "0", wpevFloat},
        {"min(3, 2)", "2", wpevFloat},
        {"max(3, 2)", "3", wpevFloat},
        {"abs(-4)", "4", wpevFloat},
        {"sqr(3)", "9", wpevFloat},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(E.EvaluateAsString(QString::fromUtf8(c.source)), QString::fromUtf8(c.text));
        EXPECT_EQ(LastStatementType(), c.type);
    }
    // The VAT rate is process-wide and keeps its last value.
    const double vat = EvalVATRate();
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("SetVATRate(19); Netto(119)")),
              QStringLiteral("100"));
    EXPECT_EQ(EvalVATRate(), 19);
    // Restores the rate through the returned reference. The rows above expect 16, so a rate of 19
    // left behind would change them for a later run in the same process.
    EvalVATRate() = vat;
    // Globals by name, an empty name skipped.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("NewGlobals('a', '', 'b')")),
              QStringLiteral("a,b"));
    // Three names were passed but the empty one created nothing, and the returned list a,b leaves
    // it out as well.
    EXPECT_EQ(E.FGlobalVariables.size(), 2u);
    EXPECT_NE(E.FindGlobal(QStringLiteral("A")), nullptr);
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("SetGlobal('A'); a:=5; a")), QStringLiteral("5"));
    // Shows that a:=5 wrote to the global and did not create a local of the same name.
    EXPECT_EQ(E.FindGlobal(QStringLiteral("A"))->FIntValue, 5);
    // The message box shows the joined texts.
    kesto::test::TRecordingMessagePresenter presenter;
    // Declared after the presenter and therefore destroyed before it, so the presenter outlives
    // the scope that refers to it.
    kesto::test::ScopedMessagePresenter scoped(&presenter);
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("showmessage('Summe: ', 3)")),
              QStringLiteral("Summe: 3"));
    EXPECT_EQ(presenter.Plain, QStringList{QStringLiteral("Summe: 3")});
    // Wrong counts at parse time, conversions inside the handlers.
    EXPECT_EQ(ErrorOf(QStringLiteral("copy('a', 1)"))->ErrorID, 10);
    EXPECT_THROW(E.EvaluateAsString(QStringLiteral("copy('abc', 'x', 1)")), EWPEvalConvertError);
    // 2000000000 fits a 32-bit integer, so the constant parses, and the refusal comes from the
    // function because the text would be too long.
    EXPECT_THROW(E.EvaluateAsString(QStringLiteral("fillstr('a', 2000000000)")), EWPEvalRangeError);
}

// The input box goes through the program's one message presenter: the text
// typed with OK, else the default. RememberBox asks once per key until the
// engine starts again, and an empty key is a syntax error.
TEST_F(EvalTest, InputBoxesAskThroughThePresenterAndRememberTheirAnswers) {
    kesto::test::TRecordingMessagePresenter presenter;
    kesto::test::ScopedMessagePresenter scoped(&presenter);
    // One answer is queued for several boxes. The first call takes it, and the later ones count as
    // cancelled.
    presenter.InputAnswers = {QStringLiteral("Anna")};
    // The arguments are prompt, caption and default, while the presenter records caption before
    // prompt.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("input('Name?', 'Schüler', 'x')")),
              QStringLiteral("Anna"));
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("input('Name?', 'Schüler', 'x')")),
              QStringLiteral("x"))
        << "cancelled: the default";
    // With the prompt alone there is no default, so a cancelled box gives an empty text.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("input('Ort?')")), QString());
    EXPECT_EQ(presenter.Prompts,
              (QStringList{QStringLiteral("Schüler|Name?"), QStringLiteral("Schüler|Name?"),
                           QStringLiteral("|Ort?")}));

    presenter.Prompts.clear();
    // Two answers serve three calls: Carla reaches the key m only if the second call for k opens
    // no box.
    presenter.InputAnswers = {QStringLiteral("Ben"), QStringLiteral("Carla")};
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("RememberBox('k', 'Name?', 'x')")),
              QStringLiteral("Ben"));
    // Once a key has an answer, the prompt and default of later calls have no effect.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("RememberBox('k', 'Anders?', 'y')")),
              QStringLiteral("Ben"));
    // With four arguments the third is the caption. With three it is left out, and the third is
    // the default.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("RememberBox('m', 'Klasse?', 'Zeugnis', '5a')")),
              QStringLiteral("Carla"));
    EXPECT_EQ(presenter.Prompts,
              (QStringList{QStringLiteral("|Name?"), QStringLiteral("Zeugnis|Klasse?")}));
    // A cancelled box remembers the default.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("RememberBox('n', 'Jahr?', '2026')")),
              QStringLiteral("2026"));
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("RememberBox('n', 'Jahr?', '2027')")),
              QStringLiteral("2026"));
    EXPECT_EQ(presenter.Prompts.size(), 3);
    // Init forgets the remembered answers. No queued answer is left either, so the next call for k
    // opens a box and ends with its default x, not with Ben.
    E.Init();
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("RememberBox('k', 'Name?', 'x')")),
              QStringLiteral("x"))
        << "asked again after Init";
    EXPECT_EQ(presenter.Prompts.size(), 4);

    // An empty key passes the argument count and is refused as a syntax error, whereas too few
    // arguments give error 10.
    EXPECT_EQ(ErrorOf(QStringLiteral("RememberBox('', 'Name?', 'x')"))->ErrorID, 14);
    EXPECT_EQ(ErrorOf(QStringLiteral("RememberBox('k', 'x')"))->ErrorID, 10);
    EXPECT_EQ(ErrorOf(QStringLiteral("input()"))->ErrorID, 10);
}

TEST_F(EvalTest, HostileSourcesByCase) {
    const QString deep =
        QString(100000, QLatin1Char('(')) + QStringLiteral("1") + QString(100000, QLatin1Char(')'));
    const auto e = ErrorOf(deep);
    ASSERT_TRUE(e);
    // Nesting this deep must end as an ordinary syntax error and not exhaust the call stack.
    EXPECT_EQ(e->ErrorID, 14);
    // An even number of minus signs cancels out, so 2000 of them leave 1. This depth is accepted.
    const QString calls = QString(2000, QLatin1Char('-')) + QStringLiteral("1");
    EXPECT_EQ(E.EvaluateAsString(calls), QStringLiteral("1"));
    // Words and texts are kept to 4096 characters.
    const QString word = QString(5000, QLatin1Char('w'));
    const auto w = ErrorOf(word);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->ErrorID, 9);
    // The name in the message is the shortened one, 4096 characters of the 5000 written.
    EXPECT_EQ(w->Message(),
              QStringLiteral("Variable '%1' not defined").arg(QString(4096, QLatin1Char('w'))));
    const QString text =
        QStringLiteral("'") + QString(5000, QLatin1Char('t')) + QStringLiteral("'");
    // An overlong text constant is cut without an error, unlike a text that grows too long during
    // evaluation.
    EXPECT_EQ(E.EvaluateAsString(text).size(), 4096);
    // A text doubled in a loop stops growing at the longest evaluator text.
    E.OnProcessMessages = [](TWPCustomEvalEngine*) {};
    EXPECT_THROW(E.EvaluateAsString(QStringLiteral("s:='ab'; while(true; s:=s+s)")),
                 EWPEvalRangeError);
    // Two characters doubled 19 times make 2 to the power of 20, 1048576, exactly the longest text
    // allowed. One more doubling would raise the range error.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("s:='ab'; i:=0; while(i < 19; s:=s+s; i:=i+1); s"))
                  .size(),
              kEvalMaxTextLength);
    EXPECT_THROW(E.EvaluateAsString(QStringLiteral("99999999999999999999999")), EWPEvalRangeError);
    // Unclosed texts and comments end at the end of the source.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("'open")), QStringLiteral("open"));
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("7 {open")), QStringLiteral("7"));
}

TEST_F(EvalTest, LongChainsAndEndlessLoopsEndWithTheEvaluatorsErrors) {
    // Terms of one level group to the left without the parser recursing:
    // 50,000 of them built a tree whose evaluation overflowed the stack.
    const QString longSum = QStringLiteral("1") + QStringLiteral("+1").repeated(50000);
    const auto deep = ErrorOf(longSum);
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->ErrorID, kEvalErrTooDeep);
    EXPECT_EQ(deep->Message(), QStringLiteral("Expression nested too deeply"));
    // The depth is checked while the tree is built, so no tree is left to evaluate or to free
    // recursively.
    EXPECT_EQ(E.FormulaStart(), nullptr);
    // The same through a statement list and inside brackets.
    EXPECT_EQ(ErrorOf(QStringLiteral("x:=(") + longSum + QStringLiteral(")"))->ErrorID,
              kEvalErrTooDeep);
    // A chain just below the bound is evaluated in full.
    const int32_t terms = TWPCustomEvalEngine::kMaxTreeDepth - 10;
    // One leading 1 plus terms - 1 repeats gives as many ones as terms, so the sum equals the
    // number of terms.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral("1") + QStringLiteral("+1").repeated(terms - 1)),
              QString::number(terms));

    // A loop whose condition stays true ends at the bound of passes even
    // when the host never calls Abort; every loop of the run counts.
    E.MaxLoopPasses = 500;
    int yields = 0;
    E.OnProcessMessages = [&](TWPCustomEvalEngine*) { ++yields; };
    const auto endless = ErrorOf(QStringLiteral("i:=0; while(true; i:=i+1)"));
    ASSERT_TRUE(endless);
    EXPECT_EQ(endless->ErrorID, kEvalErrTooManyPasses);
    EXPECT_EQ(endless->Message(), QStringLiteral("Too many loop passes"));
    // The handler runs in each of the 500 allowed passes, and the 501st is refused before it
    // yields.
    EXPECT_EQ(yields, 500);
    EXPECT_TRUE(static_cast<TWPEvalFunction*>(E.FormulaStart())->FLocalLoopStack->empty());
    yields = 0;
    // Neither loop alone passes 500. Together they need 30 + 30 * 30 = 930 passes, so the bound
    // must cover both.
    EXPECT_EQ(
        ErrorOf(QStringLiteral("for(i:=0; i<30; j:=0, while(j<30; j:=j+1), i:=i+1)"))->ErrorID,
        kEvalErrTooManyPasses);
    EXPECT_EQ(yields, 500);
    // Each evaluation counts anew: 30 x 16 passes fit.
    EXPECT_EQ(E.EvaluateAsString(QStringLiteral(
                  "n:=0; for(i:=0; i<30; j:=0, while(j<15; j:=j+1, n:=n+1), i:=i+1); n")),
              QStringLiteral("450"));
    // The outer loop counts 30 passes and the inner one 15 in each of them, 480 in total, which
    // stays below 500.
    EXPECT_EQ(E.LoopPasses(), 30 + 30 * 15);
    // Formulas run in between (after Push) count for the loop that yields.
    bool inside = false;
    E.OnProcessMessages = [&](TWPCustomEvalEngine* e) {
        // The inner loop calls this same hook. Without the guard each of its passes would push and
        // start a further formula.
        if (inside) return; // the formula's own loop yields too
        inside = true;
        e->Push();
        e->EvaluateAsString(QStringLiteral("k:=0; while(k<9; k:=k+1)"));
        e->Pop();
        inside = false;
    };
    EXPECT_EQ(ErrorOf(QStringLiteral("while(true; 1)"))->ErrorID, kEvalErrTooManyPasses);
    // Each pass of the outer loop counts itself and the nine of the formula.
    EXPECT_EQ(E.LoopPasses(), 501);
    E.OnProcessMessages = nullptr;
    // The bound set above survives the evaluations and the Push and Pop pairs.
    EXPECT_EQ(E.MaxLoopPasses, 500);
    // A new engine starts with the default bound, so the 500 applied to this test's engine alone.
    EXPECT_EQ(TWPCustomEvalEngine().MaxLoopPasses, TWPCustomEvalEngine::kMaxLoopPasses);
}

} // namespace
} // namespace verbora
