#include "engine/merge/eval_functions.h"

#include "engine/merge/eval_engine.h"

namespace verbora {

namespace {

std::unique_ptr<TWPEvalFunctionRegistry> g_registry;

constexpr TWPPossibleEvalVarTypes kAnyType =
    EvalTypeBit(wpevFloat) | EvalTypeBit(wpevString) | EvalTypeBit(wpevInteger) |
    EvalTypeBit(wpevBool) | EvalTypeBit(wpevDate);

// The loop stack of the program a loop runs in: the loop's break flag is on
// it while the loop runs, also when the body raises.
class LoopEntry {
public:
    LoopEntry(TWPEvalFunction* f, bool* flag) {
        TWPEvalFunction* program = f->FGrandParent ? f->FGrandParent : f;
        if (program->FLocalLoopStack) {
            FStack = program->FLocalLoopStack.get();
            FStack->push_back(flag);
        }
    }
    ~LoopEntry() {
        if (FStack && !FStack->empty()) FStack->pop_back();
    }
    LoopEntry(const LoopEntry&) = delete;
    LoopEntry& operator=(const LoopEntry&) = delete;

private:
    std::vector<bool*>* FStack = nullptr;
};

bool Aborted(TWPEvalFunction* f) {
    return f->FEngine && f->FEngine->FBreakBool;
}

void Yield(TWPEvalFunction* f) {
    if (f->FEngine) f->FEngine->DoYield();
}

void EvalIf(TWPEvalFunction* f) {
    if (f->GetParams(1)->GetBoolValue())
        f->SetValue(f->GetParams(2));
    else if (f->ParamCount() == 3)
        f->SetValue(f->GetParams(3));
}

void EvalWhile(TWPEvalFunction* f) {
    bool brk = false;
    LoopEntry entry(f, &brk);
    for (;;) {
        if (Aborted(f)) break;
        if (!f->GetParams(1)->GetBoolValue()) break;
        if (brk) break;
        Yield(f);
        for (int32_t k = 2; k <= f->ParamCount(); ++k) f->SetValue(f->GetParams(k));
    }
}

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

void EvalBreak(TWPEvalFunction* f) {
    const bool flag = f->ParamCount() == 0 ? true : f->GetParams(1)->GetBoolValue();
    if (!flag) return;
    TWPEvalFunction* program = f->FGrandParent ? f->FGrandParent : f;
    if (program->FLocalLoopStack && !program->FLocalLoopStack->empty())
        *program->FLocalLoopStack->back() = true;
}

} // namespace

TWPEvalFunctionRegistry* EvalFunctionRegistry() {
    return g_registry.get();
}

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

const TWPFunctionDef* FindEvalFunction(const QString& Name) {
    if (!g_registry) return nullptr;
    auto it = g_registry->find(Name.toUpper());
    return it == g_registry->end() ? nullptr : it->second.get();
}

void RegisterStdEvalFunctions() {
    RegisterEvalFunction(QStringLiteral("if"), 2, 3, EvalIf, kAnyType);
    RegisterEvalFunction(QStringLiteral("while"), 2, 255, EvalWhile, kAnyType);
    RegisterEvalFunction(QStringLiteral("for"), 3, 3, EvalFor, kAnyType);
    RegisterEvalFunction(QStringLiteral("break"), 0, 1, EvalBreak, 0);
}

void ClearEvalFunctions() {
    if (g_registry) g_registry->clear();
}

} // namespace verbora
