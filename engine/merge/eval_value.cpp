/*
 * Implements the values the evaluator computes with: conversions between text, numbers, booleans
 * and dates, the operators, variable lookup and the raising of errors. Reading an operation node
 * makes its left operand run Modify, which reads both sides and stores the result in the node,
 * from where the plain variable getters return it. Named variables are read through ReadSource and
 * written through StoreValue, which connect a node with the engine's globals, the host's callbacks
 * and the local variables of a function. The null variable and the last error text are shared by
 * the whole process, so WPEvalStartup has to run first and WPEvalShutdown last.
 */
#include "engine/merge/eval_value.h"

#include "engine/document/document_startup.h"
#include "engine/merge/eval_engine.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "platform/numbers.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>

namespace verbora {

namespace kp = kesto::platform;

namespace {

// Owned here and present only between WPEvalStartup and WPEvalShutdown. It is locked, so its value
// setters raise error 1.
std::unique_ptr<TWPEvalVar> g_nullVar;

// Error ids count from 1, so id n takes entry n - 1: Error(9) gives "Variable '%s' not defined".
// The order is therefore tied to the numbers passed to Error. WPRaiseEvalError replaces %s with
// the name.
const char* const kErrorTexts[18] = {
    "Assignment not possible",
    "Conversion not possible",
    "Operation not possible with this type",
    "Missing arguments",
    "Unknown function %s",
    "Wrong argumenttypes",
    "Argument expected",
    "Operator expected",
    "Variable '%s' not defined",
    "Wrong argumentcount for function '%s'",
    "Division by zero",
    "Calculation Error",
    "Misplaced Semicolon",
    "Syntax Error",
    "Missing ')'",
    "Too many ')'",
    "Expression nested too deeply",
    "Too many loop passes",
};

// Negates in unsigned arithmetic, where overflow is defined: -2147483648 has no positive
// counterpart in 32 bits and comes back unchanged.
int32_t Negate32(int32_t v) {
    return int32_t(0u - uint32_t(v));
}

// Strips repeated copies of the part, not just the first: "ababc" without "ab" leaves "c". An
// empty part has to return early, because the loop would match forever without moving on.
QString RemoveLeading(QString text, const QString& part) {
    if (part.isEmpty()) return text;
    int32_t start = 0;
    while (text.size() - start >= part.size() && QStringView(text).mid(start, part.size()) == part)
        start += int32_t(part.size());
    return text.mid(start);
}

// The mirror image of RemoveLeading: "cabab" without "ab" leaves "c". Modify uses this one for "-"
// and the other for the subtracting assignment.
QString RemoveTrailing(QString text, const QString& part) {
    if (part.isEmpty()) return text;
    qsizetype end = text.size();
    while (end >= part.size() && QStringView(text).mid(end - part.size(), part.size()) == part)
        end -= part.size();
    return text.left(end);
}

// A float read as a 32-bit integer: rounded half to even in extended
// precision; a value outside the range raises the range error.
int32_t FloatToInt32(double v) {
    // Has to come before the range test: comparisons with NaN are false, so a NaN would slip past
    // it into the cast.
    if (std::isnan(v) || std::isinf(v)) throw EWPEvalRangeError();
    // The range is tested after rounding, so 2147483647.4 still fits while 2147483647.5 rounds up
    // to 2147483648 and raises.
    const long double r = (long double)kp::RoundHalfEven((long double)v);
    if (r > 2147483647.0L || r < -2147483648.0L) throw EWPEvalRangeError();
    return int32_t(r);
}

// Reports a NaN only when the operation itself produced it, such as infinity minus infinity. A NaN
// that came in with an operand is passed on, and so is an infinite result.
void CheckFloat(double result, double l, double r) {
    if (std::isnan(result) && !std::isnan(l) && !std::isnan(r))
        throw EWPEvalMathError("Invalid floating point operation");
}

} // namespace

// ---------------------------------------------------------------------------
// Exceptions

TWPEvalException::TWPEvalException(const QString& message, int32_t pos, int32_t id)
    : EWPException(message), PosInSource(pos), ErrorID(id) {}

// Derives directly from the general exception and is no math error, so the catch at the end of
// Modify lets it through without adding a position. The same goes for the range error.
EWPEvalConvertError::EWPEvalConvertError(const QString& text)
    : EWPException(QStringLiteral("'%1' is not a valid value").arg(text)) {}

EWPEvalRangeError::EWPEvalRangeError() : EWPException(QStringLiteral("Range check error")) {}

// Takes 64 bits so that callers can pass the sum of two lengths before they build the joined text.
// A length equal to the limit is still accepted.
void EvalCheckTextLength(int64_t length) {
    if (length > kEvalMaxTextLength) throw EWPEvalRangeError();
}

// Lends the pointer without giving up ownership. It is null before start-up and after shutdown.
TWPEvalVar* EvalNullVar() {
    return g_nullVar.get();
}

// Carries a message from the catch in Modify to WPRaiseEvalError, which reads it for ids of 0 or
// below. There is one text for the process, not one per engine.
QString& EvalLastErrorText() {
    static QString text;
    return text;
}

// A second call replaces the null variable, so pointers taken from EvalNullVar before it would
// dangle.
void WPEvalStartup() {
    g_nullVar = std::make_unique<TWPEvalVar>(nullptr);
    g_nullVar->FLocked = true;
    RegisterStdEvalFunctions();
}

// Pointers from EvalNullVar and entries found in the function registry must not be used after
// this.
void WPEvalShutdown() {
    g_nullVar.reset();
    ClearEvalFunctions();
    EvalLastErrorText().clear();
}

// ---------------------------------------------------------------------------
// Conversions

QString EvalFloatToStr(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Negative zero compares equal to 0 as well, so it is written without a sign.
    if (value == 0) return QStringLiteral("0");
    // [-]d.dddddddddddddde[+-]xx, never in the process locale's form.
    const QByteArray text = QString::number(value, 'e', 14).toLatin1();
    const char* p = text.constData();
    const bool negative = *p == '-';
    if (negative) ++p;
    // Collects the significant digits without the point: 1234.5 arrives as "1.23450000000000e+03"
    // and gives "12345" with exponent 3. Starting at p + 2 skips the first digit and the point.
    QByteArray digits;
    digits += p[0];
    const char* q = p + 2;
    while (*q && *q != 'e')
        digits += *q++;
    const int exponent = std::atoi(q + 1);
    // Keeps at least one digit, so that 1000 becomes digit "1" with exponent 3.
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    QString out = negative ? QStringLiteral("-") : QString();
    // Very large and very small values get the exponent form, without a plus sign or padding: 1e15
    // gives "1E15" and 0.00000015 gives "1.5E-7". The limit 0.00001 itself is still written out in
    // full.
    if (exponent >= 15 || std::fabs(value) < 0.00001) {
        out += QChar(digits[0]);
        if (digits.size() > 1) out += QLatin1Char('.') + QString::fromLatin1(digits.mid(1));
        out += QLatin1Char('E');
        if (exponent < 0) out += QLatin1Char('-');
        out += QString::number(std::abs(exponent));
        return out;
    }
    // The zeros after the point are one fewer than the negated exponent: 0.05 has exponent -2 and
    // digit "5", which gives one zero and "0.05".
    if (exponent < 0) {
        out += QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) +
               QString::fromLatin1(digits);
        return out;
    }
    // Number of digits before the point. 1200 has digits "12" and exponent 3, so two zeros are
    // appended to reach four places; 1234.5 is split after its fourth digit.
    const int whole = exponent + 1;
    if (digits.size() <= whole) {
        out += QString::fromLatin1(digits) + QString(whole - digits.size(), QLatin1Char('0'));
    } else {
        out += QString::fromLatin1(digits.left(whole)) + QLatin1Char('.') +
               QString::fromLatin1(digits.mid(whole));
    }
    return out;
}

QString EvalFloatToCurr(double value, int32_t Precision, int32_t Digits) {
    const QString currency = WPEngineFormatSettings().CurrencyString;
    if (std::isnan(value) || std::isinf(value))
        return EvalFloatToStr(value) + QLatin1Char(' ') + currency;
    // At least one significant digit is needed, because the exponent form below takes Precision -
    // 1 decimals. With precision 5 and two decimals, 1234.567 is first rounded to 1234.6 and then
    // written as "1234.60".
    Precision = std::clamp<int32_t>(Precision, 1, 18);
    Digits = std::clamp<int32_t>(Digits, 0, 18);
    // Rounded to the precision first, then to the decimals (Qt's number
    // texts never follow the process locale).
    const double rounded = QString::number(value, 'e', Precision - 1).toDouble();
    // Formatted without the sign, which is put back only if a digit other than 0 is left: -0.004
    // with two decimals stays "0.00".
    QString out = QString::number(std::fabs(rounded), 'f', Digits);
    // "-0.00" is written without its sign.
    bool zero = true;
    for (QChar c : out)
        if (c != QLatin1Char('0') && c != QLatin1Char('.')) zero = false;
    if (rounded < 0 && !zero) out.prepend(QLatin1Char('-'));
    return out + QLatin1Char(' ') + currency;
}

// Accepts leading blanks, one sign and then decimal digits, or hex digits after "$" or "0x". The
// whole rest of the text must be digits, so a trailing blank fails. On failure the output value is
// left untouched.
bool EvalTryStrToInt(const QString& text, int32_t& value) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && text[i] == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // Refuses empty text and a sign or hex prefix with no digits after it.
    if (i >= n) return false;
    uint64_t v = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + uint64_t(d);
        // Testing after each digit keeps v far below the 64-bit limit however long the text is.
        // 2147483648 may pass for now because it is valid with a minus sign; without one it is
        // refused below.
        if (hex ? v > 0xFFFFFFFFull : v > 2147483648ull) return false;
    }
    if (hex) {
        // Hex digits give the bit pattern, so "$FFFFFFFF" is -1 rather than an overflow.
        const uint32_t u = uint32_t(v);
        value = negative ? Negate32(int32_t(u)) : int32_t(u);
        return true;
    }
    if (!negative && v > 2147483647ull) return false;
    value = negative ? int32_t(-int64_t(v)) : int32_t(v);
    return true;
}

bool EvalTryStrToFloat(const QString& text, double& value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digit = [&](qsizetype k) {
        return k < n && t[k] >= QLatin1Char('0') && t[k] <= QLatin1Char('9');
    };
    if (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')) ++i;
    bool any = false;
    while (digit(i))
        ++i, any = true;
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        while (digit(i))
            ++i, any = true;
    }
    // At least one digit is required before or after the point, so "." and "-" fail while ".5"
    // passes.
    if (!any) return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) ++i;
        if (!digit(i)) return false;
        while (digit(i))
            ++i;
    }
    if (i != n) return false;
    bool ok = false;
    const double v = t.toLatin1().toDouble(&ok);
    // A well-formed number that is too large, such as "1e999", also counts as no number.
    if (!ok || std::isinf(v)) return false;
    value = v;
    return true;
}

// Compares code units and folds only a to z, so the result does not depend on the locale and
// accented letters still differ by case. When one text is the start of the other, the shorter is
// smaller. Modify relies on the result being exactly -1, 0 or 1.
int EvalCompareText(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// ---------------------------------------------------------------------------
// TWPEvalType

TWPEvalType::TWPEvalType(TWPEvalFunction* GrandParent) : FGrandParent(GrandParent) {}

TWPEvalType::~TWPEvalType() = default;

// Derives the other typed fields from the one FLastType names. It never raises: text that is no
// whole number gives integer 0, and only "TRUE" in any case gives true. ResolveVariable runs this
// before it hands out a shared variable.
void TWPEvalType::SyncValues() {
    switch (FLastType) {
    case wpevString: {
        int32_t i = 0;
        FIntValue = EvalTryStrToInt(FStringValue, i) ? i : 0;
        if (FIntValue != 0) {
            double f;
            if (EvalTryStrToFloat(FStringValue, f)) FFloatValue = f;
        } else {
            FFloatValue = 0;
        }
        FBoolValue = FStringValue.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
        break;
    }
    case wpevFloat:
        // A float outside the integer range gives 0 here instead of the range error that
        // GetIntValue raises. NaN fails the comparison and gives 0 too.
        FIntValue = std::fabs(FFloatValue) < 2147483647.0
                        ? int32_t(kp::RoundHalfEven((long double)FFloatValue))
                        : 0;
        FStringValue = EvalFloatToStr(FFloatValue);
        FBoolValue = FFloatValue != 0;
        break;
    case wpevInteger:
        FFloatValue = FIntValue;
        FStringValue = QString::number(FIntValue);
        FBoolValue = FIntValue != 0;
        break;
    case wpevBool:
        FIntValue = FBoolValue ? 1 : 0;
        FFloatValue = FBoolValue ? 1.0 : 0.0;
        FStringValue = FBoolValue ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        break;
    case wpevDate:
    case wpevUndef:
        break;
    }
}

// The base getters raise "Conversion not possible" until a subclass overrides them. Error ends in
// a throw, so no value is returned.
double TWPEvalType::GetFloatValue() {
    Error(2);
}
QString TWPEvalType::GetStringValue() {
    Error(2);
}
int32_t TWPEvalType::GetIntValue() {
    Error(2);
}
bool TWPEvalType::GetBoolValue() {
    Error(2);
}
double TWPEvalType::GetDateValue() {
    Error(2);
}
// The base setters raise "Assignment not possible"; TWPEvalVar overrides them.
void TWPEvalType::SetFloatValue(double) {
    Error(1);
}
void TWPEvalType::SetStringValue(const QString&) {
    Error(1);
}
void TWPEvalType::SetIntValue(int32_t) {
    Error(1);
}
void TWPEvalType::SetBoolValue(bool) {
    Error(1);
}
void TWPEvalType::SetDateValue(double) {
    Error(1);
}
TWPEvalVarType TWPEvalType::GetLastType() {
    return FLastType;
}
void TWPEvalType::SetLastType(TWPEvalVarType x) {
    FLastType = x;
}

// Takes over the source's type first, since Assign picks the getter and setter by it. An undefined
// source is read as text instead; for a named variable nobody has set, that read raises error 9.
void TWPEvalType::SetValue(TWPEvalType* Source) {
    FLastType = Source->GetLastType();
    if (FLastType != wpevUndef)
        Assign(Source);
    else
        SetStringValue(Source->GetStringValue());
}

void TWPEvalType::Assign(TWPEvalType* Source) {
    switch (FLastType) {
    case wpevFloat:
        SetFloatValue(Source->GetFloatValue());
        break;
    case wpevString:
        SetStringValue(Source->GetStringValue());
        break;
    case wpevInteger:
        SetIntValue(Source->GetIntValue());
        break;
    case wpevBool:
        SetBoolValue(Source->GetBoolValue());
        break;
    case wpevDate:
        SetFloatValue(Source->GetDateValue());
        break;
    case wpevUndef:
        break;
    }
}

// Null when the value belongs to no function.
void* TWPEvalType::ParentObject() const {
    return FGrandParent ? FGrandParent->FObject : nullptr;
}

void WPRaiseEvalError(TWPCustomEvalEngine* engine, int32_t ErrorID, int32_t Pos,
                      const QString& Name) {
    QString text;
    // Ids of 0 or below stand for a message already left in EvalLastErrorText; ids past the table
    // become a plain syntax error.
    if (ErrorID <= 0)
        text = EvalLastErrorText();
    else if (ErrorID <= int32_t(std::size(kErrorTexts)))
        text = QString::fromLatin1(kErrorTexts[ErrorID - 1]);
    else
        text = QStringLiteral("Syntax Error");
    // The hook runs before the name is filled in, so the text it sees still holds the %s
    // placeholder.
    if (engine && engine->OnGetErrorMessage) engine->OnGetErrorMessage(engine, ErrorID, text);
    text.replace(QLatin1String("%s"), Name);
    TWPEvalException e(text, Pos, ErrorID);
    e.Msg = text + QStringLiteral(" at pos ") + QString::number(Pos);
    if (engine) {
        const QString& src = engine->Source();
        e.pSource = &src;
        if (Pos >= 0 && src.size() >= Pos) {
            qsizetype start = 0;
            // Walks back to the start of the line around the position. In "ab\ncd" with position 4
            // it meets the line break at index 2, so the line starts at 3 and reads "cd". A
            // position just behind the text starts from the last character, and an empty source
            // gives an empty line.
            for (qsizetype k = std::min<qsizetype>(Pos, src.size() - 1); k >= 0; --k) {
                if (src[k] == QLatin1Char('\n')) {
                    start = k + 1;
                    break;
                }
            }
            // The line ends at the first character with a code of 13 or below, which covers CR and
            // LF but also a tab.
            qsizetype end = start;
            while (end < src.size() && src[end].unicode() > 13)
                ++end;
            e.Line = src.mid(start, end - start);
        }
        // The handler is only told about the error; when it returns, the exception is thrown all
        // the same.
        if (engine->OnError) engine->OnError(engine, Pos, ErrorID, e.Msg, e.Line);
    }
    throw e;
}

// Fills in what the caller left out: an empty name becomes the value's own and position 0 its
// place in the source. Without a name, "not defined" would have nothing to point to, so id 9 turns
// into id 2.
void TWPEvalType::Error(int32_t ErrorID, int32_t Pos, const QString& Name) {
    QString name = Name.isEmpty() ? FName : Name;
    if (ErrorID == 9 && name.isEmpty()) ErrorID = 2;
    if (Pos == 0) Pos = FPosInSource;
    WPRaiseEvalError(FEngine, ErrorID, Pos, name);
}

// Runs on the left operand, reads the right one and stores the outcome in R, which is the
// operation node when called from Compute. The type of R selects the branch, so it is settled
// before any value is read.
void TWPEvalType::Modify(TWPEvalType* R, TWPEvalType* Right, TWPEvalOpCode Op) {
    if (!R || !Right) Error(4);
    bool textual = false;
    switch (Op) {
    case wpeoAssign:
    case wpeoAssignAdd:
    case wpeoAssignSub:
        // An undefined left side leaves R undefined as well. An operation node then derives its
        // type from the right side in GetLastType, so assigning 5 to a new variable makes it an
        // integer.
        R->FLastType = FLastType;
        textual = FLastType == wpevString;
        break;
    case wpeoMul:
    case wpeoDiv:
        // Products and quotients are floats even for two integers: 7 / 2 gives 3.5.
        R->FLastType = wpevFloat;
        break;
    default:
        // Must come before R->GetLastType() below, because an operation node without a type
        // derives it from the operands and keeps it.
        ConvertNumericString();
        Right->ConvertNumericString();
        textual = GetLastType() == wpevString || Right->GetLastType() == wpevString;
        break;
    }
    const TWPEvalVarType t = R->GetLastType();
    // Nothing is computed without a type. The getter that asked for the value then finds the node
    // undefined and raises the error.
    if (t == wpevUndef) return;
    // Stores one value in the result and in the left operand, so an assignment has a value itself.
    // The right side is read once, before either setter runs.
    auto both = [&](auto setter, auto value) {
        (R->*setter)(value);
        (this->*setter)(value);
    };
    try {
        switch (Op) {
        case wpeoAssign:
            switch (t) {
            case wpevFloat:
                both(&TWPEvalType::SetFloatValue, Right->GetFloatValue());
                break;
            case wpevInteger:
                both(&TWPEvalType::SetIntValue, Right->GetIntValue());
                break;
            case wpevString:
                both(&TWPEvalType::SetStringValue, Right->GetStringValue());
                break;
            case wpevBool:
                both(&TWPEvalType::SetBoolValue, Right->GetBoolValue());
                break;
            case wpevDate: {
                const double d = Right->GetDateValue();
                R->SetDateValue(d);
                SetFloatValue(d);
                break;
            }
            default:
                break;
            }
            break;
        case wpeoAssignAdd:
        case wpeoAssignSub: {
            const bool add = Op == wpeoAssignAdd;
            switch (t) {
            case wpevFloat: {
                // The right side is read before the left, so a change it makes to the left
                // variable is seen here.
                const double r = Right->GetFloatValue();
                const double l = GetFloatValue();
                const double v = add ? l + r : l - r;
                CheckFloat(v, l, r);
                both(&TWPEvalType::SetFloatValue, v);
                break;
            }
            case wpevInteger: {
                // Unsigned arithmetic wraps around instead of overflowing: 2147483647 + 1 gives
                // -2147483648.
                const uint32_t r = uint32_t(Right->GetIntValue());
                const uint32_t l = uint32_t(GetIntValue());
                both(&TWPEvalType::SetIntValue, int32_t(add ? l + r : l - r));
                break;
            }
            case wpevString: {
                const QString r = Right->GetStringValue();
                const QString l = GetStringValue();
                if (add) EvalCheckTextLength(int64_t(l.size()) + r.size());
                // Subtracting text here removes it from the front: "ababc" less "ab" stores "c".
                // The plain "-" further down removes it from the end.
                both(&TWPEvalType::SetStringValue, add ? l + r : RemoveLeading(l, r));
                break;
            }
            default:
                R->Error(3);
            }
            break;
        }
        case wpeoMul:
        case wpeoDiv: {
            const double l = GetFloatValue();
            const double r = Right->GetFloatValue();
            double v;
            if (Op == wpeoDiv) {
                if (r == 0) {
                    // 0 / 0 and NaN / 0 are invalid operations, other values over 0 a division by
                    // zero. Both are caught below and raised again with a position.
                    if (l == 0 || std::isnan(l))
                        throw EWPEvalMathError("Invalid floating point operation");
                    throw EWPEvalMathError("Floating point division by zero");
                }
                v = l / r;
            } else {
                v = l * r;
            }
            CheckFloat(v, l, r);
            R->SetFloatValue(v);
            break;
        }
        case wpeoMod:
            switch (t) {
            case wpevFloat:
            case wpevInteger:
            case wpevString: {
                const int32_t l = GetIntValue();
                const int32_t r = Right->GetIntValue();
                if (r == 0) throw EWPEvalMathError("Division by zero");
                // -2147483648 % -1 overflows in C++, and the remainder for -1 is 0 anyway.
                // Otherwise the sign follows the left operand: -7 mod 3 is -1. Floats were rounded
                // by GetIntValue, so 7.6 mod 3 is 8 mod 3, which is 2.
                R->SetIntValue(r == -1 ? 0 : l % r);
                break;
            }
            default:
                R->Error(3);
            }
            break;
        case wpeoAdd:
        case wpeoSub: {
            const bool add = Op == wpeoAdd;
            switch (t) {
            case wpevFloat: {
                const double l = GetFloatValue();
                const double r = Right->GetFloatValue();
                const double v = add ? l + r : l - r;
                CheckFloat(v, l, r);
                R->SetFloatValue(v);
                break;
            }
            case wpevInteger: {
                const uint32_t l = uint32_t(GetIntValue());
                const uint32_t r = uint32_t(Right->GetIntValue());
                R->SetIntValue(int32_t(add ? l + r : l - r));
                break;
            }
            case wpevString: {
                const QString l = GetStringValue();
                const QString r = Right->GetStringValue();
                if (add) EvalCheckTextLength(int64_t(l.size()) + r.size());
                R->SetStringValue(add ? l + r : RemoveTrailing(l, r));
                break;
            }
            case wpevBool:
                // For booleans "+" works as "or", and "-" is refused. The right side is not read
                // when the left is already true.
                if (!add) R->Error(3);
                R->SetBoolValue(GetBoolValue() || Right->GetBoolValue());
                break;
            case wpevDate: {
                // The left side is rounded to a whole number first: 45000.75 plus 2 gives 45003.
                // The result is stored as a float.
                const long double l = (long double)kp::RoundHalfEven((long double)GetFloatValue());
                const int32_t r = Right->GetIntValue();
                R->SetFloatValue(double(add ? l + r : l - r));
                break;
            }
            default:
                break;
            }
            break;
        }
        case wpeoNotEqual:
        case wpeoEqual:
        case wpeoLarger:
        case wpeoEqLarger:
        case wpeoSmaller:
        case wpeoEqSmaller: {
            int c;
            // One text operand is enough to compare both as text, where "10" is smaller than "9"
            // because only the first differing character counts.
            if (textual) {
                const QString r = Right->GetStringValue();
                const QString l = GetStringValue();
                c = EvalCompareText(l, r);
            } else {
                const double l = GetFloatValue();
                const double r = Right->GetFloatValue();
                c = l < r ? -1 : (l > r ? 1 : 0);
                if (std::isnan(l) || std::isnan(r)) c = 2; // unordered: only "<>" holds
            }
            bool v = false;
            switch (Op) {
            case wpeoNotEqual:
                v = c != 0;
                break;
            case wpeoEqual:
                v = c == 0;
                break;
            case wpeoLarger:
                v = c == 1;
                break;
            case wpeoEqLarger:
                v = c == 1 || c == 0;
                break;
            case wpeoSmaller:
                v = c == -1;
                break;
            case wpeoEqSmaller:
                v = c == -1 || c == 0;
                break;
            default:
                break;
            }
            R->SetBoolValue(v);
            break;
        }
        case wpeoAnd:
        case wpeoOr:
        case wpeoXor:
            switch (t) {
            case wpevFloat:
            case wpevInteger: {
                // Numbers are combined bit by bit after rounding to integers: 5.6 and 3 become 6
                // and 3, and "and" gives 2.
                const uint32_t l = uint32_t(GetIntValue());
                const uint32_t r = uint32_t(Right->GetIntValue());
                const uint32_t v = Op == wpeoAnd ? (l & r) : Op == wpeoOr ? (l | r) : (l ^ r);
                R->SetIntValue(int32_t(v));
                break;
            }
            case wpevBool:
                // "And" and "or" skip the right side when the left decides, so its side effects do
                // not happen then. "Xor" needs both.
                if (Op == wpeoAnd)
                    R->SetBoolValue(GetBoolValue() && Right->GetBoolValue());
                else if (Op == wpeoOr)
                    R->SetBoolValue(GetBoolValue() || Right->GetBoolValue());
                else {
                    const bool l = GetBoolValue();
                    R->SetBoolValue(l != Right->GetBoolValue());
                }
                break;
            default:
                R->Error(3);
            }
            break;
        default:
            break;
        }
    } catch (const EWPEvalMathError& e) {
        // The message must be stored first, because Error(0) takes its text from there. It adds
        // the position of R.
        EvalLastErrorText() = e.Message();
        R->Error(0);
    }
}

// ---------------------------------------------------------------------------
// TWPEvalVar

void TWPEvalVar::CheckLocked() {
    if (FLocked) Error(1);
}

TWPEvalType* TWPEvalVar::ResolveVariable() {
    // Globals take precedence over the function's local variables, and names match in any case. A
    // global, an unnamed value or one without an engine stands for itself, so the result is never
    // null.
    if (FIsGlobal || FName.isEmpty() || !FEngine) return this;
    const QString up = FName.toUpper();
    if (TWPEvalVar* g = FEngine->FindGlobal(up)) {
        g->SyncValues();
        return g;
    }
    if (FGrandParent && FGrandParent->FLocalWorkVariables) {
        auto it = FGrandParent->FLocalWorkVariables->constFind(up);
        if (it != FGrandParent->FLocalWorkVariables->constEnd()) {
            it.value()->SyncValues();
            return it.value();
        }
    }
    return this;
}

TWPEvalType* TWPEvalVar::ReadSource() {
    // The host may supply or replace the variable in DoReadVariable. If it leaves the pointer
    // alone or clears it, the name is looked up again, since the callback may have created or
    // changed the variable meanwhile.
    if (FName.isEmpty() || !FEngine) return ResolveVariable();
    TWPEvalType* r = ResolveVariable();
    TWPEvalType* const before = r;
    FEngine->DoReadVariable(r);
    if (!r || r == before) r = ResolveVariable();
    return r;
}

double TWPEvalVar::GetFloatValue() {
    TWPEvalType* r = ReadSource();
    double v = 0;
    switch (r->FLastType) {
    case wpevUndef:
        // Error throws, so this case and the similar ones below do not fall through.
        Error(9);
    case wpevFloat:
    case wpevDate:
        v = r->FFloatValue;
        break;
    case wpevString:
        if (!EvalTryStrToFloat(r->FStringValue, v)) throw EWPEvalConvertError(r->FStringValue);
        break;
    case wpevInteger:
        v = r->FIntValue;
        break;
    case wpevBool:
        v = r->FBoolValue ? 1 : 0;
        break;
    }
    // The minus belongs to this occurrence of the name, not to the variable it reads, and dates
    // ignore it.
    if (FNegative && r->FLastType != wpevDate) v = -v;
    return v;
}

QString TWPEvalVar::GetStringValue() {
    TWPEvalType* r = ReadSource();
    QString v;
    switch (r->FLastType) {
    case wpevUndef:
        // The variable becomes an empty text before the error is raised, so a later read of it
        // succeeds with "".
        r->FLastType = wpevString;
        r->FStringValue.clear();
        Error(9);
    case wpevFloat:
        v = EvalFloatToStr(r->FFloatValue);
        break;
    case wpevString:
        v = r->FStringValue;
        break;
    case wpevInteger:
        v = QString::number(r->FIntValue);
        break;
    case wpevBool:
        v = r->FBoolValue ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        break;
    case wpevDate:
        // Dates use the German short format whatever the current settings are, and return before
        // the minus sign is applied.
        return kp::FormatDateTime(kp::GermanFormatSettings().ShortDateFormat, r->FFloatValue);
    }
    if (FNegative) v.prepend(QLatin1Char('-'));
    return v;
}

int32_t TWPEvalVar::GetIntValue() {
    TWPEvalType* r = ReadSource();
    int32_t v = 0;
    switch (r->FLastType) {
    case wpevUndef:
        Error(9);
    case wpevFloat:
    case wpevDate:
        v = FloatToInt32(r->FFloatValue);
        break;
    case wpevString:
        // Text must be a whole number here: "12" passes, while "12.5" raises the conversion error
        // instead of being rounded.
        if (!EvalTryStrToInt(r->FStringValue, v)) throw EWPEvalConvertError(r->FStringValue);
        break;
    case wpevInteger:
        v = r->FIntValue;
        break;
    case wpevBool:
        v = r->FBoolValue ? 1 : 0;
        break;
    }
    if (FNegative && r->FLastType != wpevDate) v = Negate32(v);
    return v;
}

bool TWPEvalVar::GetBoolValue() {
    TWPEvalType* r = ReadSource();
    bool v = false;
    switch (r->FLastType) {
    case wpevUndef:
        Error(9);
    case wpevFloat:
        v = r->FFloatValue != 0;
        break;
    case wpevString:
    case wpevDate:
        Error(2);
    case wpevInteger:
        v = r->FIntValue != 0;
        break;
    case wpevBool:
        v = r->FBoolValue;
        break;
    }
    // A minus sign on a boolean works as "not".
    return FNegative ? !v : v;
}

double TWPEvalVar::GetDateValue() {
    TWPEvalType* r = ReadSource();
    if (r->FLastType == wpevUndef) Error(9);
    if (r->FLastType != wpevDate) Error(2);
    return r->FFloatValue;
}

// The value setters share one order: check the lock, set field and type, then store. StoreValue
// copies just the field that FLastType names, so both must be in place before it runs.
void TWPEvalVar::SetFloatValue(double x) {
    CheckLocked();
    FFloatValue = x;
    FStringValue.clear();
    FLastType = wpevFloat;
    StoreValue();
}

void TWPEvalVar::SetStringValue(const QString& x) {
    CheckLocked();
    FStringValue = x;
    FLastType = wpevString;
    StoreValue();
}

void TWPEvalVar::SetIntValue(int32_t x) {
    CheckLocked();
    FIntValue = x;
    FStringValue.clear();
    FLastType = wpevInteger;
    StoreValue();
}

void TWPEvalVar::SetBoolValue(bool x) {
    CheckLocked();
    FBoolValue = x;
    FStringValue.clear();
    FLastType = wpevBool;
    StoreValue();
}

void TWPEvalVar::SetDateValue(double x) {
    CheckLocked();
    FFloatValue = x;
    FStringValue.clear();
    FLastType = wpevDate;
    StoreValue();
}

TWPEvalVarType TWPEvalVar::GetLastType() {
    // A reference without a type of its own takes the one of the variable it resolves to, and
    // keeps it.
    if (FLastType == wpevUndef) {
        TWPEvalType* r = ResolveVariable();
        if (r != this) FLastType = r->FLastType;
    }
    return FLastType;
}

void TWPEvalVar::SetLastType(TWPEvalVarType x) {
    // Converts the value before the type changes: an integer 5 switched to text already has "5" in
    // its text field.
    if (!FLocked) SyncValues();
    FLastType = x;
    StoreValue();
}

void TWPEvalVar::StoreValue() {
    // FLockUpdate stops a new global from storing itself while it receives its first value. An
    // existing global is written first, then one is created if the engine allows it, and only then
    // are the function's locals used.
    if (FName.isEmpty() || FIsGlobal || !FEngine || FLockUpdate) return;
    const QString up = FName.toUpper();
    if (TWPEvalVar* g = FEngine->FindGlobal(up)) {
        switch (FLastType) {
        case wpevFloat:
        case wpevDate:
            g->FFloatValue = FFloatValue;
            break;
        case wpevString:
            g->FStringValue = FStringValue;
            break;
        case wpevInteger:
            g->FIntValue = FIntValue;
            break;
        case wpevBool:
            g->FBoolValue = FBoolValue;
            break;
        case wpevUndef:
            break;
        }
        g->FLastType = FLastType;
        // The host is told after value and type are both in place. A global created further down
        // is not reported this way.
        if (FLastType != wpevUndef) {
            TWPEvalType* gp = g;
            FEngine->DoWriteVariable(gp);
        }
        return;
    }
    if (FEngine->FAddGlobalVariables) {
        auto g = std::make_unique<TWPEvalVar>(nullptr);
        g->FEngine = FEngine;
        g->FName = FName;
        g->FIsGlobal = true;
        g->FLockUpdate = true;
        g->FPosInSource = FPosInSource;
        g->SetValue(this); // a failure frees the new global and passes on
        FEngine->FGlobalVariables[up] = std::move(g);
        return;
    }
    // Registers this node itself, not a copy, so it must live as long as the map is used. A later
    // assignment to the same name takes its place.
    if (FGrandParent && FGrandParent->FLocalWorkVariables)
        FGrandParent->FLocalWorkVariables->insert(up, this);
}

void TWPEvalVar::ConvertNumericString() {
    // Applies only when the text lives elsewhere, as for a reference to a variable; a node holding
    // its own text stays text.
    if (GetLastType() != wpevString || !FStringValue.isEmpty()) return;
    const QString text = GetStringValue();
    int32_t i;
    double f;
    // The setters write through StoreValue, so a global holding "12" becomes the integer 12
    // itself. Text without a point that is no 32-bit integer, such as "1e5" or "3000000000", stays
    // text.
    if (EvalTryStrToInt(text, i)) {
        SetIntValue(i);
    } else if (text.contains(QLatin1Char('.')) && EvalTryStrToFloat(text, f)) {
        SetFloatValue(f);
    }
}

// ---------------------------------------------------------------------------
// TWPEvalOperation

TWPEvalOperation::~TWPEvalOperation() {
    // The node owns both operands, so none may be shared between two operations.
    delete FLeft;
    delete FRight;
}

// The getters run this on each read, so side effects inside the operands, such as assignments, are
// repeated too. With an operand missing, nothing is computed and the fields stay as they are.
void TWPEvalOperation::Compute() {
    if (FLeft && FRight) FLeft->Modify(this, FRight, FOpCode);
}

double TWPEvalOperation::GetFloatValue() {
    Compute();
    return TWPEvalVar::GetFloatValue();
}

QString TWPEvalOperation::GetStringValue() {
    Compute();
    return TWPEvalVar::GetStringValue();
}

int32_t TWPEvalOperation::GetIntValue() {
    Compute();
    return TWPEvalVar::GetIntValue();
}

bool TWPEvalOperation::GetBoolValue() {
    Compute();
    return TWPEvalVar::GetBoolValue();
}

double TWPEvalOperation::GetDateValue() {
    Compute();
    return TWPEvalVar::GetDateValue();
}

TWPEvalVarType TWPEvalOperation::GetLastType() {
    // Works out the type without computing a value and keeps it once known.
    if (FLastType != wpevUndef) return FLastType;
    TWPEvalVarType t = wpevUndef;
    if (FLeft && FRight) {
        switch (FOpCode) {
        case wpeoAssign:
        case wpeoAssignAdd:
        case wpeoAssignSub:
            t = FRight->GetLastType();
            break;
        case wpeoDiv:
            t = wpevFloat;
            break;
        case wpeoNotEqual:
        case wpeoEqual:
        case wpeoLarger:
        case wpeoEqLarger:
        case wpeoSmaller:
        case wpeoEqSmaller:
            t = wpevBool;
            break;
        default: {
            // Of two different types text wins over float and float over integer, so an integer
            // plus a float is a float. Other mixes without these types, such as a boolean with a
            // date, stay undefined.
            const TWPEvalVarType l = FLeft->GetLastType();
            const TWPEvalVarType r = FRight->GetLastType();
            if (l == r)
                t = l;
            else if (l == wpevString || r == wpevString)
                t = wpevString;
            else if (l == wpevFloat || r == wpevFloat)
                t = wpevFloat;
            else if (l == wpevInteger || r == wpevInteger)
                t = wpevInteger;
            break;
        }
        }
    } else if (FLeft) {
        t = FLeft->GetLastType();
    } else if (FRight) {
        t = FRight->GetLastType();
    }
    FLastType = t;
    return t;
}

void TWPEvalOperation::Execute() {
    const bool assignment =
        FOpCode == wpeoAssign || FOpCode == wpeoAssignAdd || FOpCode == wpeoAssignSub;
    if (assignment && FLeft && FRight) {
        FLeft->SetValue(FRight);
        return;
    }
    // An operator that assigns nothing has no effect as a statement, so its result is not
    // computed. Its operands run, left first, to carry out assignments nested in them.
    if (FLeft) FLeft->Execute();
    if (FRight) FRight->Execute();
}

} // namespace verbora
