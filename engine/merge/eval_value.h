#pragma once
// The evaluator's nodes: every node of a parsed formula is at the same time
// a typed value. TWPEvalType is the base, TWPEvalVar a named variable or a
// constant, TWPEvalOperation a binary operation that computes its result at
// every read. Faults are raised as TWPEvalException with an error number,
// the position in the source and the source line.
#include "platform/wp_exception.h"

#include <QString>

#include <cstdint>

namespace verbora {

class TWPCustomEvalEngine;
class TWPEvalFunction;

enum TWPEvalVarType : uint8_t {
    wpevUndef = 0,
    wpevFloat = 1,
    wpevString = 2,
    wpevInteger = 3,
    wpevBool = 4,
    wpevDate = 5,
};

// A set of TWPEvalVarType, one bit per ordinal.
using TWPPossibleEvalVarTypes = uint8_t;
constexpr TWPPossibleEvalVarTypes EvalTypeBit(TWPEvalVarType t) {
    return uint8_t(1u << t);
}

enum TWPEvalOpCode : uint8_t {
    wpeoEnd = 0,
    wpeoNop = 1,
    wpeoConst = 2,
    wpeoFunct = 3,
    wpeoNeg = 4,
    wpeoAssign = 5,
    wpeoAssignAdd = 6,
    wpeoAssignSub = 7,
    wpeoMul = 8,
    wpeoDiv = 9,
    wpeoMod = 10,
    wpeoAdd = 11,
    wpeoSub = 12,
    wpeoNotEqual = 13,
    wpeoEqual = 14,
    wpeoLarger = 15,
    wpeoEqLarger = 16,
    wpeoSmaller = 17,
    wpeoEqSmaller = 18,
    wpeoAnd = 19,
    wpeoOr = 20,
    wpeoXor = 21,
};

// Error numbers beyond the sixteen of the message table: a formula whose
// tree is deeper than the engine takes, and a run whose loops went past the
// engine's bound of passes.
inline constexpr int32_t kEvalErrTooDeep = 17;
inline constexpr int32_t kEvalErrTooManyPasses = 18;

// The evaluator's fault: message with " at pos " and the position in Msg,
// the line of the source holding the position in Line.
class TWPEvalException : public kesto::platform::EWPException {
public:
    TWPEvalException(const QString& message, int32_t pos, int32_t id);
    int32_t PosInSource = 0;
    int32_t ErrorID = 0;
    QString Msg;
    const QString* pSource = nullptr;
    QString Line;
};

// A text that does not read as the number asked for.
class EWPEvalConvertError : public kesto::platform::EWPException {
public:
    explicit EWPEvalConvertError(const QString& text);
};

// A number that does not fit the 32-bit integer asked for.
class EWPEvalRangeError : public kesto::platform::EWPException {
public:
    EWPEvalRangeError();
};

// Arithmetic that has no result (division by zero, invalid operation);
// Modify turns it into error 0 with this message in EvalLastErrorText.
class EWPEvalMathError : public kesto::platform::EWPException {
public:
    explicit EWPEvalMathError(const char* message) : EWPException(QString::fromLatin1(message)) {}
};

// The other failures of the evaluator ("Illegal Recursion", "Internal
// Error", "No record on stack!").
class EWPEvalError : public kesto::platform::EWPException {
public:
    explicit EWPEvalError(const char* message) : EWPException(QString::fromLatin1(message)) {}
};

class TWPEvalType {
public:
    explicit TWPEvalType(TWPEvalFunction* GrandParent = nullptr);
    virtual ~TWPEvalType();
    TWPEvalType(const TWPEvalType&) = delete;
    TWPEvalType& operator=(const TWPEvalType&) = delete;

    TWPCustomEvalEngine* FEngine = nullptr;
    QString FName;
    bool FNegative = false;
    TWPEvalVarType FLastType = wpevUndef;
    int32_t FPosInSource = 0;
    bool FLocked = false;
    int32_t FIntValue = 0;
    double FFloatValue = 0;
    QString FStringValue;
    bool FBoolValue = false;
    TWPEvalFunction* FGrandParent = nullptr;

    virtual void SyncValues();
    virtual double GetFloatValue();
    virtual QString GetStringValue();
    virtual int32_t GetIntValue();
    virtual bool GetBoolValue();
    virtual double GetDateValue();
    virtual void SetFloatValue(double x);
    virtual void SetStringValue(const QString& x);
    virtual void SetIntValue(int32_t x);
    virtual void SetBoolValue(bool x);
    virtual void SetDateValue(double x);
    virtual TWPEvalVarType GetLastType();
    virtual void SetLastType(TWPEvalVarType x);
    virtual TWPEvalType* GetValue() { return this; }
    virtual void SetValue(TWPEvalType* Source);
    virtual void Execute() {}
    virtual void ConvertNumericString() {}
    virtual void Assign(TWPEvalType* Source);
    virtual void Modify(TWPEvalType* ResultVar, TWPEvalType* Right, TWPEvalOpCode Op);

    const QString& Name() const { return FName; }
    TWPCustomEvalEngine* Engine() const { return FEngine; }
    // The object of the call that holds this node: the grandparent's, else
    // a function node's own, else none.
    virtual void* ParentObject() const;

    // Raises the evaluator exception: an empty Name stands for the node's
    // name, a position of 0 for the node's position.
    [[noreturn]] void Error(int32_t ErrorID, int32_t Pos = 0, const QString& Name = QString());
};

class TWPEvalVar : public TWPEvalType {
public:
    using TWPEvalType::TWPEvalType;

    bool FIsGlobal = false;
    bool FLockUpdate = false;

    double GetFloatValue() override;
    QString GetStringValue() override;
    int32_t GetIntValue() override;
    bool GetBoolValue() override;
    double GetDateValue() override;
    void SetFloatValue(double x) override;
    void SetStringValue(const QString& x) override;
    void SetIntValue(int32_t x) override;
    void SetBoolValue(bool x) override;
    void SetDateValue(double x) override;
    TWPEvalVarType GetLastType() override;
    void SetLastType(TWPEvalVarType x) override;
    void ConvertNumericString() override;

    virtual void StoreValue();
    virtual TWPEvalType* ResolveVariable();

protected:
    // The node a getter reads from, after the read-variable hook.
    TWPEvalType* ReadSource();
    void CheckLocked();
};

class TWPEvalOperation : public TWPEvalVar {
public:
    using TWPEvalVar::TWPEvalVar;
    ~TWPEvalOperation() override;

    TWPEvalType* FLeft = nullptr;  // owned
    TWPEvalType* FRight = nullptr; // owned
    TWPEvalOpCode FOpCode = wpeoNop;

    double GetFloatValue() override;
    QString GetStringValue() override;
    int32_t GetIntValue() override;
    bool GetBoolValue() override;
    double GetDateValue() override;
    TWPEvalVarType GetLastType() override;
    void SetLastType(TWPEvalVarType) override {}
    void Execute() override;
    // An operation computes its value; it is no reference to convert.
    void ConvertNumericString() override {}

private:
    void Compute();
};

// The longest text an evaluation makes (joined texts, filled texts): more
// raises the range error instead of growing without bound in a loop.
inline constexpr int32_t kEvalMaxTextLength = 1 << 20;
// Raises the range error when a text of that length would be too long.
void EvalCheckTextLength(int64_t length);

// The locked, untyped variable that stands for a missing parameter; made
// by the merge unit's start-up, nullptr outside it.
TWPEvalVar* EvalNullVar();
// The message of the last arithmetic failure caught in Modify.
QString& EvalLastErrorText();

// The evaluator's conversions, in the engine's number format ("." and no
// grouping).
// The general number format with 15 significant digits: plain digits
// without trailing zeros while at most 15 digits stand before the point and
// the magnitude is not below 0.00001, else "1.5E20", "1E-6".
QString EvalFloatToStr(double value);
// The program's currency format: the value to Precision significant
// digits, written with Digits decimals, "." and no grouping, then a blank
// and the currency text ("12.50 €").
QString EvalFloatToCurr(double value, int32_t Precision, int32_t Digits);
// A whole number in the standard integer syntax (blanks before it, sign,
// decimal digits or "$"/"0x" hex); false when the text is none.
bool EvalTryStrToInt(const QString& text, int32_t& value);
// A decimal number with "." (sign, digits, point, exponent, blanks around).
bool EvalTryStrToFloat(const QString& text, double& value);
// The case-insensitive comparison of texts: A to Z folded, all else by code.
int EvalCompareText(const QString& a, const QString& b);

// Raises the evaluator exception with the message of ErrorID (Name for
// "%s"), the engine's message hook and error event.
[[noreturn]] void WPRaiseEvalError(TWPCustomEvalEngine* engine, int32_t ErrorID, int32_t Pos,
                                   const QString& Name);

void WPEvalStartup();
void WPEvalShutdown();

} // namespace verbora
