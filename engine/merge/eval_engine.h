#pragma once
// TWPCustomEvalEngine: the evaluator component. It parses a source text
// into a tree of nodes (statement lists, calls, operations, variables and
// constants), runs it for a requested result type and offers the host
// hooks for variables, external functions and database commands.
// TWPEvalFunction is the node of calls, bracketed lists, statement lists
// and the program itself.
#include "engine/merge/eval_functions.h"
#include "engine/merge/eval_value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace verbora {

// wpdNoCommand: no command word (the duplex modes hold "wpdNone").
enum TWPDatabaseCommand : uint8_t {
    wpdNoCommand = 0,
    wpdOpen,
    wpdBOF,
    wpdEOF,
    wpdFindField,
    wpdField,
    wpdIsNullField,
    wpdFirst,
    wpdPrior,
    wpdNext,
    wpdLast,
    wpdSetBookmark,
    wpdGotoLastBookmark,
    wpdFindValue,
    wpdRefresh,
    wpdCancel,
    wpdClose,
    wpdCanModify,
    wpdSetFilter,
    wpdRecordNo,
    wpdRecordCount,
    wpdIsLastRecord,
};
// The command word of a command ("Next"), empty for wpdNoCommand.
QString DatabaseCommandWord(TWPDatabaseCommand c);

class TWPEvalFunction : public TWPEvalVar {
public:
    explicit TWPEvalFunction(TWPEvalFunction* GrandParent = nullptr);
    ~TWPEvalFunction() override;

    // Program node only: the local variables (not owned) and one break flag
    // per running loop.
    std::unique_ptr<QHash<QString, TWPEvalType*>> FLocalWorkVariables;
    std::unique_ptr<std::vector<bool*>> FLocalLoopStack;
    void* FObject = nullptr;
    std::vector<TWPEvalType*> FParams; // owned
    TWPEvalFunctEvaluate FEvaluate = nullptr;
    TWPDatabaseCommand FDataBaseCommand = wpdNoCommand;
    bool FIsMainProgram = false;
    bool FExternFunct = false;
    TWPFunctOptions FOptions = 0;
    TWPEvalVarType FExpectedType = wpevUndef;

    // 1-based; outside 1..ParamCount the null variable.
    TWPEvalType* GetParams(int32_t Index) const;
    int32_t ParamCount() const { return int32_t(FParams.size()); }
    // Takes the node over; "Illegal Recursion" for the node itself.
    void AddParam(TWPEvalType* Node);
    TWPEvalVarType ExpectedType() const { return FExpectedType; }

    double GetFloatValue() override;
    QString GetStringValue() override;
    int32_t GetIntValue() override;
    bool GetBoolValue() override;
    double GetDateValue() override;
    TWPEvalVarType GetLastType() override;
    void Execute() override;
    void StoreValue() override {}
    TWPEvalType* ResolveVariable() override;
    void ConvertNumericString() override {}
    void* ParentObject() const override;

private:
    void Calculate(TWPEvalVarType Requested);
};

// What a host puts into the evaluator's destination slots while a formula
// runs (the report engine, a band variable, a calculation being painted):
// a function asks by dynamic_cast what it was given and does nothing for
// anything else.
class TWPEvalContextObject {
public:
    virtual ~TWPEvalContextObject() = default;
};

// A saved source with its tree (Push, Pop).
struct TWPDataStack {
    QString FSource;
    TWPEvalType* FFormulaStart = nullptr;
    int32_t FActiveRuns = 0;
    int64_t FLoopPasses = 0;
};

// A new source while the engine's own formula runs (a loop's yield handler
// or a paint that evaluates on the same engine) would free the running
// tree: it is refused with this text. Push first to evaluate in between.
inline constexpr char kMsgEvalRunning[] = "The evaluator is running a formula; Push it first";

class TWPCustomEvalEngine {
public:
    TWPCustomEvalEngine();
    virtual ~TWPCustomEvalEngine();
    TWPCustomEvalEngine(const TWPCustomEvalEngine&) = delete;
    TWPCustomEvalEngine& operator=(const TWPCustomEvalEngine&) = delete;

    const QString& Source() const { return FSource; }
    // Parses the text at once; the tree of a failed parse is freed and the
    // exception passes on (Source keeps the text).
    void SetSource(const QString& x);
    TWPEvalType* FormulaStart() const { return FFormulaStart; }

    TWPEvalVar* Execute(const QString& Formula);
    double EvaluateAsFloat(const QString& Formula);
    QString EvaluateAsString(const QString& Formula);
    bool EvaluateAsBool(const QString& Formula, bool Default);
    // Runs the text as a statement list, for what it does, not for a value.
    void RunStatements(const QString& Statements);

    // The lines run by Init; setting them runs Init.
    const QStringList& Variables() const { return FVariables; }
    void SetVariables(const QStringList& x);
    QStringList Macros;
    QStringList Functions;
    QStringList DBAliases;
    QString FDefaultDBAlias;

    // Context slots the host fills before an evaluation.
    void* ControlledObject = nullptr;
    TWPEvalContextObject* FDestination = nullptr;
    TWPEvalContextObject* FDestinationObj = nullptr;
    void* FResultObject = nullptr;

    // Forgets the globals and remembered answers and runs the variable
    // lines (a failing line is skipped).
    virtual void Init();
    void Clear() { Init(); }
    // Running loops stop at their next test.
    void Abort() { FBreakBool = true; }
    bool Aborted() const { return FBreakBool; }
    void Push();
    void Pop();
    bool IsReservedWord(const QString& Com) const;
    // The component was read from a form: empty lists get their hints.
    void Loaded();

    virtual void DoDBCommand(const QString& DBAlias, TWPDatabaseCommand Command,
                             TWPEvalFunction* aFunction);
    virtual void DoReadVariable(TWPEvalType*& aVariable);
    virtual void DoWriteVariable(TWPEvalType*& aVariable);
    virtual void DoFunction(TWPEvalFunction* aFunction);
    // One pass of a loop gives the host its turn.
    void DoYield();
    // Counts one pass of a loop in the running evaluation; past
    // MaxLoopPasses the loop fails with error 18 (kEvalErrTooManyPasses),
    // so a loop whose condition never turns false ends without a host that
    // calls Abort.
    void CountLoopPass(TWPEvalFunction* loop);
    int64_t LoopPasses() const { return FLoopPasses; }
    // A formula of the current source is being evaluated.
    bool Running() const { return FActiveRuns > 0; }

    // Global store: upper-cased name -> owned variable.
    std::map<QString, std::unique_ptr<TWPEvalVar>> FGlobalVariables;
    TWPEvalVar* FindGlobal(const QString& UpperName) const;
    // Remembered answers of input prompts: key -> text.
    std::map<QString, QString> FRememberListNames;
    bool FAddGlobalVariables = false;
    bool FFirstEqualIsAssign = false;
    bool FBreakBool = false;

    std::function<void(TWPCustomEvalEngine*, const QString& DBAlias, TWPDatabaseCommand,
                       TWPEvalFunction*& aFunction)>
        OnDBCommand;
    std::function<void(TWPCustomEvalEngine*, TWPEvalType*& aVariable)> OnReadVariable;
    std::function<void(TWPCustomEvalEngine*, TWPEvalType*& aVariable)> OnWriteVariable;
    std::function<void(TWPCustomEvalEngine*, TWPEvalFunction*)> OnFunction;
    std::function<void(TWPCustomEvalEngine*)> OnProcessMessages;
    std::function<void(TWPCustomEvalEngine*, int32_t PosInSource, int32_t ErrorID,
                       const QString& Msg, const QString& Line)>
        OnError;
    std::function<void(TWPCustomEvalEngine*, int32_t ErrorID, QString& ErrorStr)> OnGetErrorMessage;
    // Hooks of host components: yield inside loops, read-variable before
    // OnReadVariable.
    std::function<void(TWPCustomEvalEngine*)> FInternOnYield;
    std::function<void(TWPCustomEvalEngine*, TWPEvalType*& aVariable)> _InternOnReadVariable;

    // Parser limits: nested brackets, calls and expressions, and macro
    // expansions open at once.
    static constexpr int32_t kMaxParseDepth = 256;
    static constexpr int32_t kMaxMacroExpansions = 64;
    // Macro uses in one source, all expansions counted.
    static constexpr int32_t kMaxMacroUses = 4096;
    // Levels of the parsed tree (operations, calls, lists): its evaluation
    // and its freeing recurse once per level, so "1+1+...+1" of any length
    // must not build a tree deeper than the stack holds. Error 17.
    static constexpr int32_t kMaxTreeDepth = 1000;
    // Loop passes of one evaluation, all loops counted (nested ones too).
    static constexpr int64_t kMaxLoopPasses = 100000;
    int64_t MaxLoopPasses = kMaxLoopPasses;

private:
    friend class EvalParser;
    std::unique_ptr<TWPEvalType> Parse(const QString& Buffer);

    QString FSource;
    TWPEvalType* FFormulaStart = nullptr;
    int32_t FActiveRuns = 0;
    friend struct EvalRunScope;
    std::unique_ptr<TWPEvalVar> FResultVar;
    QStringList FVariables;
    std::vector<TWPDataStack> FDataStack;
    int64_t FLoopPasses = 0;
    // A new evaluation from outside starts counting its loop passes anew.
    void StartRun();
};

} // namespace verbora
