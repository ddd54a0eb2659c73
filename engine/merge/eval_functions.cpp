/*
 * Supplies the built-in functions of the formula language and the table in which they are looked
 * up by name. RegisterStdEvalFunctions fills the table with a handler, an argument range, a set of
 * result types and options per name; the table is empty until something registers. A handler
 * receives its call node, evaluates the arguments it needs through GetParams and hands a result
 * back by setting it on the same node. Since the handler decides which arguments to evaluate and
 * how often, branches and loops are ordinary functions here. Loops share the break stack of their
 * program node with break, while the euro and VAT rates are process-wide values.
 */
#include "engine/merge/eval_functions.h"

#include "engine/merge/eval_engine.h"
#include "platform/numbers.h"
#include "platform/widgets/message_box.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace verbora {

namespace {

// Null until the first registration, so readers test it first. Keys are upper-cased names, which
// makes lookups independent of letter case.
std::unique_ptr<TWPEvalFunctionRegistry> g_registry;

// Bit sets for the Types argument of RegisterEvalFunction, one bit per value type, so kFI means
// float or integer.
constexpr TWPPossibleEvalVarTypes kS = EvalTypeBit(wpevString);
constexpr TWPPossibleEvalVarTypes kF = EvalTypeBit(wpevFloat);
constexpr TWPPossibleEvalVarTypes kFI = EvalTypeBit(wpevFloat) | EvalTypeBit(wpevInteger);
constexpr TWPPossibleEvalVarTypes kB = EvalTypeBit(wpevBool);
constexpr TWPPossibleEvalVarTypes kAnyType = EvalTypeBit(wpevFloat) | EvalTypeBit(wpevString) |
                                             EvalTypeBit(wpevInteger) | EvalTypeBit(wpevBool) |
                                             EvalTypeBit(wpevDate);

// The loop stack of the program a loop runs in: the loop's break flag is on
// it while the loop runs, also when the body raises.
class LoopEntry {
public:
    // A node without FGrandParent counts as the program itself. If the program has no loop stack,
    // FStack stays null and the destructor leaves everything alone.
    LoopEntry(TWPEvalFunction* f, bool* flag) {
        TWPEvalFunction* program = f->FGrandParent ? f->FGrandParent : f;
        if (program->FLocalLoopStack) {
            FStack = program->FLocalLoopStack.get();
            FStack->push_back(flag);
        }
    }
    // Loops nest strictly, so the last entry is the one this object pushed.
    ~LoopEntry() {
        if (FStack && !FStack->empty()) FStack->pop_back();
    }
    // A copy would pop the stack a second time and remove the flag of an outer loop.
    LoopEntry(const LoopEntry&) = delete;
    LoopEntry& operator=(const LoopEntry&) = delete;

private:
    std::vector<bool*>* FStack = nullptr;
};

bool Aborted(TWPEvalFunction* f) {
    return f->FEngine && f->FEngine->FBreakBool;
}

// One pass of a loop: counted against the engine's bound, then the host's
// turn.
void Yield(TWPEvalFunction* f) {
    // Counting comes before the host's turn, so a loop past its bound fails without another yield.
    // A node without an engine is neither counted nor yields.
    if (!f->FEngine) return;
    f->FEngine->CountLoopPass(f);
    f->FEngine->DoYield();
}

// Only the chosen branch is handed to SetValue, so the other one has no side effects. With two
// arguments and a false condition no value is set.
void EvalIf(TWPEvalFunction* f) {
    if (f->GetParams(1)->GetBoolValue())
        f->SetValue(f->GetParams(2));
    else if (f->ParamCount() == 3)
        f->SetValue(f->GetParams(3));
}

// Argument 1 is the condition, arguments 2 and up are the body, and the value set last remains as
// the result. The inner loop does not look at brk, so a break in the body takes effect at the next
// test, after the condition has been evaluated once more.
void EvalWhile(TWPEvalFunction* f) {
    bool brk = false;
    // The stack holds a pointer to the local brk, so entry must be declared after it: it is then
    // destroyed first and the pointer is gone before the flag is.
    LoopEntry entry(f, &brk);
    for (;;) {
        if (Aborted(f)) break;
        if (!f->GetParams(1)->GetBoolValue()) break;
        // Tested after the condition, so that a break called inside the condition also ends the
        // loop before the body runs.
        if (brk) break;
        Yield(f);
        for (int32_t k = 2; k <= f->ParamCount(); ++k)
            f->SetValue(f->GetParams(k));
    }
}

// Argument 1 runs once, argument 2 is tested before each pass and argument 3 is the body. There is
// no step argument, so the body or the condition has to advance the loop variable.
void EvalFor(TWPEvalFunction* f) {
    bool brk = false;
    LoopEntry entry(f, &brk);
    f->SetValue(f->GetParams(1));
    for (;;) {
        if (Aborted(f)) break;
        if (!f->GetParams(2)->GetBoolValue() || brk) break;
        Yield(f);
        f->SetValue(f->GetParams(3));
    }
}

// Without an argument the break is unconditional, otherwise it depends on the argument. Only the
// innermost loop is marked, as its flag is on top of the stack; outside a loop the call does
// nothing.
void EvalBreak(TWPEvalFunction* f) {
    const bool flag = f->ParamCount() == 0 ? true : f->GetParams(1)->GetBoolValue();
    if (!flag) return;
    TWPEvalFunction* program = f->FGrandParent ? f->FGrandParent : f;
    if (program->FLocalLoopStack && !program->FLocalLoopStack->empty())
        *program->FLocalLoopStack->back() = true;
}

// Rounding to the nearest integer, halves to even, in extended precision.
double RoundEven(long double x) {
    return double((long double)kesto::platform::RoundHalfEven(x));
}

// The lowest bit decides: odd numbers, negative ones too, pick argument 2 and even ones argument
// 3. An even number with only two arguments sets no value.
void EvalToggle(TWPEvalFunction* f) {
    if (f->GetParams(1)->GetIntValue() & 1)
        f->SetValue(f->GetParams(2));
    else if (f->ParamCount() == 3)
        f->SetValue(f->GetParams(3));
}

void EvalCond(TWPEvalFunction* f) {
    f->SetBoolValue(f->GetParams(1)->GetBoolValue());
}

// Positions count from 1: start 3 and count 2 on "abcde" become mid(2, 2) and give "cd". A start
// below 1 is moved to 1 without shortening count, and a start past the end gives an empty text.
void EvalCopy(TWPEvalFunction* f) {
    const QString text = f->GetParams(1)->GetStringValue();
    int64_t start = f->GetParams(2)->GetIntValue();
    const int64_t count = f->GetParams(3)->GetIntValue();
    if (start < 1) start = 1;
    if (count <= 0 || start > text.size()) {
        f->SetStringValue(QString());
        return;
    }
    f->SetStringValue(
        text.mid(qsizetype(start - 1), qsizetype(std::min<int64_t>(count, text.size()))));
}

// Brings the text to exactly n characters, cutting or padding on the right. "ab" with n = 7 and
// fill "xyz" grows to "abxyzxyz" and is cut to "abxyzxy"; a negative n counts as 0.
void EvalFillStr(TWPEvalFunction* f) {
    QString text = f->GetParams(1)->GetStringValue();
    const int32_t n = f->GetParams(2)->GetIntValue();
    // The length check has to precede the reserve and the padding loop, which both depend on n.
    EvalCheckTextLength(n);
    const qsizetype length = std::max<int32_t>(n, 0);
    if (text.size() >= length) {
        f->SetStringValue(text.left(length));
        return;
    }
    QString fill = f->ParamCount() >= 3 ? f->GetParams(3)->GetStringValue() : QString();
    // An empty fill would never lengthen the text and the loop below would not end.
    if (fill.isEmpty()) fill = QStringLiteral(" ");
    text.reserve(length + fill.size());
    while (text.size() < length)
        text += fill;
    f->SetStringValue(text.left(length));
}

void EvalChar(TWPEvalFunction* f) {
    QString out;
    for (int32_t i = 1; i <= f->ParamCount(); ++i) {
        TWPEvalType* p = f->GetParams(i);
        // Strings are appended as they are, other values as one UTF-16 unit: 65 adds "A". The cast
        // keeps the low 16 bits only.
        if (p->FLastType == wpevString)
            out += p->GetStringValue();
        else
            out += QChar(char16_t(p->GetIntValue()));
        EvalCheckTextLength(out.size());
    }
    f->SetStringValue(out);
}

void EvalIntToStr(TWPEvalFunction* f) {
    f->SetStringValue(QString::number(f->GetParams(1)->GetIntValue()));
}

void EvalFloatToStrF(TWPEvalFunction* f) {
    f->SetStringValue(EvalFloatToStr(f->GetParams(1)->GetFloatValue()));
}

void EvalFloatToCurrF(TWPEvalFunction* f) {
    const double v = f->GetParams(1)->GetFloatValue();
    const int32_t precision = f->ParamCount() >= 2 ? f->GetParams(2)->GetIntValue() : 6;
    const int32_t digits = f->ParamCount() >= 3 ? f->GetParams(3)->GetIntValue() : 2;
    f->SetStringValue(EvalFloatToCurr(v, precision, digits));
}

// For 3.14159 and n = 2 the factor is 100: 314.159 rounds to 314 and gives 3.14. The clamp bounds
// the power, and the factor is at least 10, so any n below 1 works like 1.
void EvalRoundDigits(TWPEvalFunction* f) {
    const long double x = f->GetParams(1)->GetFloatValue();
    const int32_t n = f->GetParams(2)->GetIntValue();
    long double factor = std::pow(10.0L, (long double)std::clamp<int32_t>(n, -30, 30));
    if (factor < 10) factor = 10;
    f->SetFloatValue(double((long double)RoundEven(x * factor) / factor));
}

// Creates the named globals that do not exist yet; existing ones keep their values. Empty names
// are skipped, and the result lists the other names, joined by commas, whether or not they were
// new.
void EvalNewGlobals(TWPEvalFunction* f) {
    QStringList names;
    for (int32_t i = 1; i <= f->ParamCount(); ++i) {
        const QString name = f->GetParams(i)->GetStringValue();
        if (name.isEmpty()) continue;
        names << name;
        TWPCustomEvalEngine* e = f->FEngine;
        if (!e || e->FindGlobal(name.toUpper())) continue;
        auto g = std::make_unique<TWPEvalVar>(nullptr);
        g->FEngine = e;
        g->FName = name;
        g->FIsGlobal = true;
        // The key is upper-cased to match FindGlobal, while FName keeps the spelling of the call.
        e->FGlobalVariables[name.toUpper()] = std::move(g);
    }
    f->SetStringValue(names.join(QLatin1Char(',')));
}

void EvalShowMessage(TWPEvalFunction* f) {
    QString text;
    for (int32_t i = 1; i <= f->ParamCount(); ++i) {
        text += f->GetParams(i)->GetStringValue();
        EvalCheckTextLength(text.size());
    }
    kesto::platform::ShowPlainMessage(text);
    f->SetStringValue(text);
}

// The platform's input box: prompt, caption and default text; the text it
// returns, the default when it is cancelled.
QString EvalInputBox(const QString& prompt, const QString& caption, const QString& text) {
    QString value = text;
    // The box works directly on value, so the default is put back explicitly after a cancel.
    if (!kesto::platform::InputQuery(nullptr, caption, prompt, value)) value = text;
    EvalCheckTextLength(value.size());
    return value;
}

void EvalInput(TWPEvalFunction* f) {
    const QString prompt = f->GetParams(1)->GetStringValue();
    const QString caption = f->ParamCount() >= 2 ? f->GetParams(2)->GetStringValue() : QString();
    const QString text = f->ParamCount() >= 3 ? f->GetParams(3)->GetStringValue() : QString();
    f->SetStringValue(EvalInputBox(prompt, caption, text));
}

// Asks once per key and run: a remembered answer comes back without a box.
void EvalRememberBox(TWPEvalFunction* f) {
    const QString key = f->GetParams(1)->GetStringValue();
    if (key.isEmpty()) f->Error(14);
    TWPCustomEvalEngine* e = f->FEngine;
    if (e) {
        const auto found = e->FRememberListNames.find(key);
        if (found != e->FRememberListNames.end()) {
            f->SetStringValue(found->second);
            return;
        }
    }
    const QString prompt = f->GetParams(2)->GetStringValue();
    const QString caption = f->ParamCount() == 4 ? f->GetParams(3)->GetStringValue() : QString();
    // The default text is the last argument in both forms: key, prompt, default or key, prompt,
    // caption, default.
    const QString text = f->GetParams(f->ParamCount())->GetStringValue();
    const QString answer = EvalInputBox(prompt, caption, text);
    // A cancelled box stores the default as its answer too, so the key is not asked again until
    // the remembered answers are cleared.
    if (e) e->FRememberListNames[key] = answer;
    f->SetStringValue(answer);
}

void EvalSin(TWPEvalFunction* f) {
    f->SetFloatValue(std::sin(f->GetParams(1)->GetFloatValue()));
}
void EvalCos(TWPEvalFunction* f) {
    f->SetFloatValue(std::cos(f->GetParams(1)->GetFloatValue()));
}

// The comparison is done in floating point, for integer arguments too. If either value is NaN the
// test is false and the second argument is returned.
void EvalMin(TWPEvalFunction* f) {
    const double a = f->GetParams(1)->GetFloatValue();
    const double b = f->GetParams(2)->GetFloatValue();
    f->SetFloatValue(a < b ? a : b);
}

void EvalMax(TWPEvalFunction* f) {
    const double a = f->GetParams(1)->GetFloatValue();
    const double b = f->GetParams(2)->GetFloatValue();
    f->SetFloatValue(a > b ? a : b);
}

void EvalAbs(TWPEvalFunction* f) {
    f->SetFloatValue(std::fabs(f->GetParams(1)->GetFloatValue()));
}

void EvalSqr(TWPEvalFunction* f) {
    const double x = f->GetParams(1)->GetFloatValue();
    f->SetFloatValue(x * x);
}

// Changes the rate for later conversions in all engines of the process and sets no result on the
// node.
void EvalSetEuroRate(TWPEvalFunction* f) {
    EvalEuroRate() = f->GetParams(1)->GetFloatValue();
}
void EvalSetVATRate(TWPEvalFunction* f) {
    EvalVATRate() = f->GetParams(1)->GetFloatValue();
}

// The rate is the number of national units per euro. 100 at 1.95583 is 51.129..., which becomes
// 5113 cents and then 51.13.
void EvalEuro(TWPEvalFunction* f) {
    const long double x = f->GetParams(1)->GetFloatValue();
    f->SetFloatValue(RoundEven(x / EvalEuroRate() * 100) / 100);
}

void EvalUnEuro(TWPEvalFunction* f) {
    const long double x = f->GetParams(1)->GetFloatValue();
    f->SetFloatValue(RoundEven(x * EvalEuroRate() * 100) / 100);
}

// The rate is a percentage, so multiplying by 100 + rate already yields hundredths: 9.99 at 16
// gives 1158.84, rounded to 1159, thus 11.59.
void EvalBrutto(TWPEvalFunction* f) {
    const long double x = f->GetParams(1)->GetFloatValue();
    f->SetFloatValue(RoundEven(x * (100 + (long double)EvalVATRate())) / 100);
}

// One factor of 100 undoes the percentage, the other scales to hundredths for rounding: 11.59 at
// 16 gives about 999.14, then 999, thus 9.99.
void EvalNetto(TWPEvalFunction* f) {
    const long double x = f->GetParams(1)->GetFloatValue();
    f->SetFloatValue(RoundEven(x / (100 + (long double)EvalVATRate()) * 100 * 100) / 100);
}

} // namespace

double& EvalEuroRate() {
    static double rate = 1.95583;
    return rate;
}

double& EvalVATRate() {
    static double rate = 16;
    return rate;
}

TWPEvalFunctionRegistry* EvalFunctionRegistry() {
    return g_registry.get();
}

// Registering a name again, in any letter case, replaces the former definition, so a pointer
// obtained from FindEvalFunction must not be kept across that.
void RegisterEvalFunction(const QString& Name, int32_t MinParCount, int32_t MaxParCount,
                          TWPEvalFunctEvaluate Handler, TWPPossibleEvalVarTypes Types,
                          TWPFunctOptions Options) {
    if (!g_registry) g_registry = std::make_unique<TWPEvalFunctionRegistry>();
    auto def = std::make_unique<TWPFunctionDef>();
    def->MinParCount = MinParCount;
    def->MaxParCount = MaxParCount;
    def->FktPtr = Handler;
    def->typ = Types;
    def->options = Options;
    (*g_registry)[Name.toUpper()] = std::move(def);
}

// Returns null for an unknown name as well as before any registration. The table keeps ownership
// of the definition.
const TWPFunctionDef* FindEvalFunction(const QString& Name) {
    if (!g_registry) return nullptr;
    auto it = g_registry->find(Name.toUpper());
    return it == g_registry->end() ? nullptr : it->second.get();
}

// The handlers rely on these argument ranges: if and toggle look for exactly three arguments, and
// RememberBox takes its default from the last position. Change a range together with its handler.
void RegisterStdEvalFunctions() {
    RegisterEvalFunction(QStringLiteral("if"), 2, 3, EvalIf, kAnyType);
    RegisterEvalFunction(QStringLiteral("while"), 2, 255, EvalWhile, kAnyType);
    RegisterEvalFunction(QStringLiteral("for"), 3, 3, EvalFor, kAnyType);
    // The empty type set matches EvalBreak, which sets no value.
    RegisterEvalFunction(QStringLiteral("break"), 0, 1, EvalBreak, 0);
    RegisterEvalFunction(QStringLiteral("toggle"), 2, 3, EvalToggle, kAnyType);
    RegisterEvalFunction(QStringLiteral("cond"), 1, 1, EvalCond, kB);
    RegisterEvalFunction(QStringLiteral("copy"), 3, 3, EvalCopy, kS);
    RegisterEvalFunction(QStringLiteral("fillstr"), 2, 3, EvalFillStr, kS);
    RegisterEvalFunction(QStringLiteral("char"), 1, 255, EvalChar, kS);
    RegisterEvalFunction(QStringLiteral("IntToStr"), 1, 1, EvalIntToStr, kS);
    RegisterEvalFunction(QStringLiteral("FloatToStr"), 1, 1, EvalFloatToStrF, kS);
    RegisterEvalFunction(QStringLiteral("FloatToCurr"), 1, 3, EvalFloatToCurrF, kS);
    RegisterEvalFunction(QStringLiteral("RoundDigits"), 2, 2, EvalRoundDigits, kF);
    RegisterEvalFunction(QStringLiteral("NewGlobals"), 1, 255, EvalNewGlobals, kS);
    RegisterEvalFunction(QStringLiteral("SetGlobal"), 1, 255, EvalNewGlobals, kS);
    RegisterEvalFunction(QStringLiteral("showmessage"), 0, 255, EvalShowMessage, kS);
    RegisterEvalFunction(QStringLiteral("input"), 1, 3, EvalInput, kS);
    RegisterEvalFunction(QStringLiteral("RememberBox"), 3, 4, EvalRememberBox, kS);
    RegisterEvalFunction(QStringLiteral("sin"), 1, 1, EvalSin, kF);
    RegisterEvalFunction(QStringLiteral("cos"), 1, 1, EvalCos, kF);
    RegisterEvalFunction(QStringLiteral("min"), 2, 2, EvalMin, kFI);
    RegisterEvalFunction(QStringLiteral("max"), 2, 2, EvalMax, kFI);
    RegisterEvalFunction(QStringLiteral("abs"), 1, 1, EvalAbs, kFI);
    RegisterEvalFunction(QStringLiteral("sqr"), 1, 1, EvalSqr, kFI);
    RegisterEvalFunction(QStringLiteral("SetEuroRate"), 1, 1, EvalSetEuroRate, kF);
    RegisterEvalFunction(QStringLiteral("Euro"), 1, 1, EvalEuro, kF);
    RegisterEvalFunction(QStringLiteral("UnEuro"), 1, 1, EvalUnEuro, kF);
    RegisterEvalFunction(QStringLiteral("SetVATRate"), 1, 1, EvalSetVATRate, kF);
    RegisterEvalFunction(QStringLiteral("Brutto"), 1, 1, EvalBrutto, kF);
    RegisterEvalFunction(QStringLiteral("Netto"), 1, 1, EvalNetto, kF);
    // Brut and Net are second names for the handlers of Brutto and Netto, as SetGlobal is for
    // NewGlobals.
    RegisterEvalFunction(QStringLiteral("Brut"), 1, 1, EvalBrutto, kF);
    RegisterEvalFunction(QStringLiteral("Net"), 1, 1, EvalNetto, kF);
}

// Empties the table but keeps the object, so a pointer from EvalFunctionRegistry stays usable
// while definitions found earlier do not.
void ClearEvalFunctions() {
    if (g_registry) g_registry->clear();
}

} // namespace verbora
