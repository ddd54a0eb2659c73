#pragma once
// The process-wide registry of the evaluator's built-in functions: a name
// maps to its argument limits, result types and handler. The parser looks
// every called name up here and binds the handler to the call node.
#include "engine/merge/eval_value.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

namespace verbora {

class TWPEvalFunction;

using TWPEvalFunctEvaluate = void (*)(TWPEvalFunction* Funct);

enum TWPFunctOption : uint8_t { wpfoReserved = 0 };
using TWPFunctOptions = uint8_t;

class TWPFunctionDef {
public:
    int32_t MinParCount = 0;
    int32_t MaxParCount = 0;
    TWPEvalFunctEvaluate FktPtr = nullptr;
    TWPPossibleEvalVarTypes typ = 0;
    TWPFunctOptions options = 0;
};

// Upper-cased name -> entry; made by the merge unit's start-up.
using TWPEvalFunctionRegistry = std::map<QString, std::unique_ptr<TWPFunctionDef>>;
TWPEvalFunctionRegistry* EvalFunctionRegistry();

// Adds an entry; a name registered before is replaced.
void RegisterEvalFunction(const QString& Name, int32_t MinParCount, int32_t MaxParCount,
                          TWPEvalFunctEvaluate Handler, TWPPossibleEvalVarTypes Types,
                          TWPFunctOptions Options = 0);
// The entry of a name (any case), nullptr when none.
const TWPFunctionDef* FindEvalFunction(const QString& Name);
// The standard functions: conditions and loops, texts, numbers, rounding,
// currency conversion and VAT, globals and the message box.
void RegisterStdEvalFunctions();
void ClearEvalFunctions();

// Process-wide rates of "Euro", "UnEuro", "Brutto" and "Netto" (the VAT
// rate in percent); they keep their last set values.
double& EvalEuroRate();
double& EvalVATRate();

} // namespace verbora
