/*
 * Brings the editing engine's process-wide state up and down through one table of named steps. The
 * first start-up call runs the steps from top to bottom, and the shutdown call that matches it
 * runs their counterparts from bottom to top. The steps put their results either into one shared
 * state object, which the accessors at the end read, or into global hooks and the global
 * environment. Step order matters, because the environment step reads the printer flag that the
 * step before it has set.
 */
#include "engine/editor/editor_startup.h"

#include "engine/document/document_startup.h"
#include "engine/document/engine_basis.h"
#include "engine/editor/caret.h"
#include "engine/editor/editor_environment.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/merge/field_merge_block.h"
#include "engine/merge/merge_field_command.h"
#include "platform/print/print_device.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QStyleHints>

#include <iterator>
#include <memory>

namespace verbora {

namespace {

// Filler words are picked from 54 of the 55 table words.
constexpr int kFillerRandomRange = 54;

// The initial values describe the stopped unit: no locks, an empty table, and no printer assumed.
// The Down steps return to these values, so the accessors answer alike before the first start and
// after the last shutdown.
struct UnitState {
    int Started = 0;
    std::unique_ptr<std::recursive_mutex> Lock;
    std::unique_ptr<std::recursive_mutex> PrintLock;
    bool NoPrinter = true;
    std::vector<int32_t> FillerTable;
};

// Built on first use, so an accessor called before start-up, even from another static initialiser,
// finds a constructed object.
UnitState& State() {
    static UnitState state;
    return state;
}

std::vector<QString>& Trace() {
    static std::vector<QString> trace;
    return trace;
}

// Up and Down are plain function pointers. The lambdas in the table therefore cannot capture
// anything and get the state as their argument.
struct Step {
    const char* Name;
    void (*Up)(UnitState&);
    void (*Down)(UnitState&);
};

const Step Steps[] = {
    {"filler table",
     [](UnitState& s) {
         s.FillerTable.resize(WPFillerRandomTableSize);
         for (int32_t& v : s.FillerTable)
             v = int32_t(QRandomGenerator::global()->bounded(kFillerRandomRange));
     },
     [](UnitState& s) { s.FillerTable.clear(); }},
    // Nothing in the program handles field commands.
    {"merge hook", [](UnitState&) { MergeFieldCommandHook() = nullptr; }, [](UnitState&) {}},
    {"run-time classes",
     [](UnitState&) {
         GlobalRTFDataBlockClass() = &TWPRTFDataBlockEd::Create;
         GlobalRTFDataCollectionClass() =
             [](TWPRTFDataBlockFactory ItemClass) -> std::unique_ptr<TWPRTFDataCollectionBase> {
             return std::make_unique<TWPRTFDataCollection>(std::move(ItemClass));
         };
         // The report engine fills fields in blocks of this class only.
         FieldMergeBlockClass() = [](const TWPRTFDataBlock* Block) {
             // The cast also accepts classes derived from TWPRTFDataBlockEd, and it answers false
             // for a null block.
             return dynamic_cast<const TWPRTFDataBlockEd*>(Block) != nullptr;
         };
     },
     [](UnitState&) {
         FieldMergeBlockClass() = nullptr;
         GlobalRTFDataCollectionClass() = nullptr;
         GlobalRTFDataBlockClass() = nullptr;
     }},
    {"engine lock", [](UnitState& s) { s.Lock = std::make_unique<std::recursive_mutex>(); },
     [](UnitState& s) { s.Lock.reset(); }},
    {"print lock", [](UnitState& s) { s.PrintLock = std::make_unique<std::recursive_mutex>(); },
     [](UnitState& s) { s.PrintLock.reset(); }},
    // The system's flash time, read once; blinking off there means no
    // blinking in the editors.
    {"caret blink time",
     [](UnitState&) {
         // Stays 0 when the application object is not a QGuiApplication, as in a console program,
         // since style hints belong to the GUI application. The check below turns 0 into
         // kCaretNoBlinkTime.
         int time = 0;
         if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
             time = QGuiApplication::styleHints()->cursorFlashTime();
         WPSavedCaretBlinkTime() = time > 0 && time < kCaretNoBlinkTime ? time : kCaretNoBlinkTime;
     },
     [](UnitState&) {}},
    {"no-printer flag", [](UnitState& s) { s.NoPrinter = kesto::platform::NoPrinterInstalled(); },
     [](UnitState& s) { s.NoPrinter = true; }},
    {"environment",
     [](UnitState& s) {
         // The editors' environment takes over what was registered with
         // the basic one and replaces it.
         auto env = std::make_unique<TVerboraEnviroment>();
         // Has to run before SetGlobalVerboraEnvironment, while the global environment is still
         // the one to copy from.
         env->Assign(GlobalVerboraEnvironment());
         env->FNoPrinterInstalled = s.NoPrinter;
         SetGlobalVerboraEnvironment(std::move(env));
     },
     [](UnitState&) {
         if (!GlobalEditorEnvironment()) return; // replaced by someone else
         // The document unit outlives this one and keeps its registries in
         // a basic environment; engines must never see a freed device.
         std::unique_ptr<TVerboraBasicEnviroment> basic;
         // If the document unit is down as well, basic stays null and the global environment is
         // simply cleared.
         if (VerboraDocumentStarted()) {
             basic = std::make_unique<TVerboraBasicEnviroment>();
             basic->Assign(GlobalVerboraEnvironment());
         }
         SetGlobalVerboraEnvironment(std::move(basic));
     }},
};

} // namespace

void VerboraEditingEngineStartup() {
    UnitState& s = State();
    // The counter rises before the steps run, so VerboraEditingEngineStarted() already answers
    // true inside them. A nested call sees 1 or more and only counts.
    if (s.Started++ > 0) return;
    for (const Step& step : Steps) {
        step.Up(s);
        // Recorded after the step returns, so a step that throws leaves no entry.
        Trace().push_back(QStringLiteral("+") + QString::fromLatin1(step.Name));
    }
}

void VerboraEditingEngineShutdown() {
    UnitState& s = State();
    if (s.Started <= 0) return;
    // With two starts, the first shutdown goes from 2 to 1 and returns, and the second goes from 1
    // to 0 and undoes the steps.
    if (--s.Started > 0) return;
    for (auto it = std::rbegin(Steps); it != std::rend(Steps); ++it) {
        it->Down(s);
        Trace().push_back(QStringLiteral("-") + QString::fromLatin1(it->Name));
    }
}

bool VerboraEditingEngineStarted() {
    return State().Started > 0;
}

std::vector<QString> VerboraEditingEngineUnitTrace() {
    // Swapping with an empty list hands the entries over and empties the trace in one go.
    std::vector<QString> out;
    std::swap(out, Trace());
    return out;
}

// The state keeps ownership. The last shutdown destroys the mutex, so the pointer must not be kept
// beyond it.
std::recursive_mutex* WPRTFEngineLock() {
    return State().Lock.get();
}

std::recursive_mutex* WPPrintLock() {
    return State().PrintLock.get();
}

bool WPNoPrinterInstalled() {
    return State().NoPrinter;
}

// Holds until the next first start, which asks the system again, or the last shutdown, which sets
// true.
void SetWPNoPrinterInstalled(bool value) {
    State().NoPrinter = value;
}

std::vector<int32_t>& WPFillerRandomTable() {
    return State().FillerTable;
}

} // namespace verbora
