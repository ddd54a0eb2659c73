// The PDF exporters' binding to the PDF engine library: finding and loading
// it once for the process, binding and probing its entry points, counting the
// exporters that use it, and the callback through which it reports back.
#include "engine/merge/band_display.h"
#include "engine/merge/eval_value.h"
#include "engine/merge/merge_field_command.h"
#include "engine/merge/merge_startup.h"
#include "engine/merge/pdf_export.h"
#include "engine/merge/report_fields.h"
#include "engine/merge/report_functions.h"

#include "platform/app_folders.h"
#include "platform/wp_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <memory>

namespace verbora {

using kesto::platform::EWPException;

namespace {

// The %1 takes the name as configured, so for a registry reference the user sees the reference
// itself and not the path it led to.
const QString kNotFound = QStringLiteral("DLL \"%1\" was not found. PDF Export is not possible.");
const QString kNotCompatible =
    QStringLiteral("DLL \"%1\" is not compatible. PDF Export is not possible.");
const QString kInUse = QStringLiteral("DLL is in use. Cannot unload it");
const QString kSetIPropFirst = QStringLiteral("Please call SetIProp after BeginDoc");
const QString kNoImport = QStringLiteral("PDF Import is not supported");
const QString kHkcu = QStringLiteral("{hkcu}");
const QString kHklm = QStringLiteral("{hklm}");
constexpr qsizetype kMaxValueName = 255;
// Comes in through the callback under the error kind; the number alone tells it from a real error.
constexpr int32_t kStartPageMessage = WPPDF_MSG_STARTPAGE;

// The process-wide state; changed only under the engine lock.
struct EngineState {
    // Recursive because the methods nest: SetDLLName holds it while calling UnloadPDFEngine, which
    // takes it again.
    std::recursive_mutex lock;
    // Separate from the engine lock; the exporters take it around making and dropping a page
    // canvas.
    std::recursive_mutex canvasLock;
    QString name = QString::fromLatin1(kPDFDefaultLibraryName);
    std::unique_ptr<QLibrary> library;
    // Exporters that hold the library, one count per exporter however many documents it writes.
    // The library is unloaded when the last count goes.
    int32_t useCount = 0;
    // One table for the process: EntryPoints() hands out a reference to it, not a copy.
    TWPPDFEntryPoints entry;
    int32_t version = 0;
};
std::unique_ptr<EngineState> g_engine;

EngineState& Engine() {
    // Used before start-up (tests without the unit list) the state is made
    // on demand; start-up makes it anyway.
    if (!g_engine) g_engine = std::make_unique<EngineState>();
    return *g_engine;
}

// The registry reference resolved; the name itself when it is none, empty
// when the value cannot be read.
QString ResolveName(const QString& name) {
    const bool user = name.startsWith(kHkcu, Qt::CaseInsensitive);
    const bool machine = name.startsWith(kHklm, Qt::CaseInsensitive);
    if (!user && !machine) return name;
    // Both prefixes are six characters long, so one cut fits either. "{hklm}Software\Engine\Path"
    // gives the key "Software\Engine" and the value name "Path".
    const QString rest = name.mid(kHkcu.size());
    const qsizetype slash = rest.lastIndexOf(u'\\');
    // Without a backslash there is no value name to split off. The empty result makes Open()
    // return null, which LoadPDFEngine reports as not found.
    if (slash < 0) return QString();
    const QString key = rest.left(slash);
    const QString value = rest.mid(slash + 1).left(kMaxValueName);
    QString result;
    if (!kesto::platform::ReadRegistryString(user ? kesto::platform::RegistryRoot::CurrentUser
                                                  : kesto::platform::RegistryRoot::LocalMachine,
                                             key, value, result))
        return QString();
    return result;
}

// Looks the entry points up and probes the version; false when a required
// one is missing.
bool Bind(QLibrary& lib, TWPPDFEntryPoints& e, int32_t& version) {
    // Starts from an empty table, so no pointer of an earlier binding survives when an entry is
    // missing this time.
    e = TWPPDFEntryPoints();
    e.Initialize = reinterpret_cast<WPPDF_InitializeProc>(lib.resolve("WPPDF_Initialize"));
    e.Finalize = reinterpret_cast<WPPDF_FinalizeProc>(lib.resolve("WPPDF_Finalize"));
    e.SetIProp = reinterpret_cast<WPPDF_SetIPropProc>(lib.resolve("WPPDF_SetIProp"));
    e.SetSProp = reinterpret_cast<WPPDF_SetSPropProc>(lib.resolve("WPPDF_SetSProp"));
    e.SetSPropW = reinterpret_cast<WPPDF_SetSPropWProc>(lib.resolve("WPPDF_SetSPropW"));
    e.InitializePage =
        reinterpret_cast<WPPDF_InitializePageProc>(lib.resolve("WPPDF_InitializePage"));
    e.ProcessPDF = reinterpret_cast<void*>(lib.resolve("WPPDF_ProcessPDF"));
    e.VRBEXEC = reinterpret_cast<void*>(lib.resolve("_WPPDF_VRBEXEC"));
    version = 0;
    // The probes pass no environment, and just the low byte of the answer counts. Version 4 is the
    // base and the three further probes add one for each yes: yes to 5 and 6 but not to 7 makes 6.
    // A library that denies the first probe counts as 3.
    if (e.SetIProp) {
        if (e.SetIProp(nullptr, WPPDF_PROBE_VERSION4, 0) & 0xFF) {
            version = 4;
            for (int32_t id : {WPPDF_PROBE_VERSION5, WPPDF_PROBE_VERSION6, WPPDF_PROBE_VERSION7})
                if (e.SetIProp(nullptr, id, 0) & 0xFF) ++version;
        } else {
            version = 3;
        }
    }
    e.Action = reinterpret_cast<WPPDF_ActionProc>(lib.resolve("WPPDF_Action"));
    // From version 4 on the older name stands in for a missing action entry.
    if (!e.Action && version >= 4)
        e.Action = reinterpret_cast<WPPDF_ActionProc>(lib.resolve("WPPDF_Do"));
    // SetSPropW and ProcessPDF are left out on purpose of the test: they may be null, and code
    // using them must check first.
    return e.Initialize && e.Finalize && e.SetIProp && e.SetSProp && e.Action && e.InitializePage &&
           e.VRBEXEC;
}

// The library by its name as the system finds it, else the file of that
// name in the program's folder.
std::unique_ptr<QLibrary> Open(const QString& name) {
    if (name.isEmpty()) return nullptr;
    auto lib = std::make_unique<QLibrary>();
    lib->setFileName(name);
    if (lib->load()) return lib;
    // Any folder in the name is dropped here: "/opt/x/engine.so" is tried as "engine.so" beside
    // the program.
    const QString local =
        QDir(QCoreApplication::applicationDirPath()).filePath(QFileInfo(name).fileName());
    if (QFileInfo(local).isFile()) {
        lib->setFileName(local);
        if (lib->load()) return lib;
    }
    return nullptr;
}

// From version 4 on the library's text is read as zero-terminated UTF-16, before that as 8-bit
// Latin-1. The result is a copy and outlives the callback.
QString FromEngineText(const void* data, int32_t version) {
    if (!data) return QString();
    if (version >= 4) return QString::fromUtf16(static_cast<const char16_t*>(data));
    return QString::fromLatin1(static_cast<const char*>(data));
}

} // namespace

// The engine state comes first and the evaluator is started before the report functions are
// registered with it. VerboraMergeShutdown takes things down in the opposite order.
void VerboraMergeStartup() {
    g_engine = std::make_unique<EngineState>();
    WPEvalStartup();
    RegisterReportEvalFunctions();
    MergeFieldParseHook() = ParseMergeFieldText;
    WPBandPaintStartup();
}

void VerboraMergeShutdown() {
    if (!g_engine) return;
    WPBandPaintShutdown();
    MergeFieldParseHook() = nullptr;
    WPEvalShutdown();
    {
        // The inner block ends the guard before g_engine is reset; otherwise the mutex would be
        // destroyed while still locked.
        std::lock_guard guard(g_engine->lock);
        if (g_engine->library) g_engine->library->unload();
        g_engine->library.reset();
        g_engine->useCount = 0;
    }
    g_engine.reset();
}

bool VerboraMergeStarted() {
    return g_engine != nullptr;
}

// Null before start-up and after shutdown, because unlike Engine() this makes no state. Callers
// must test the pointer, as EnterCanvasLock does.
std::recursive_mutex* PDFEngineLock() {
    return g_engine ? &g_engine->lock : nullptr;
}

std::recursive_mutex* PDFCanvasLock() {
    return g_engine ? &g_engine->canvasLock : nullptr;
}

bool PDFEngineLoaded() {
    EngineState& s = Engine();
    std::lock_guard guard(s.lock);
    return s.library != nullptr;
}

int32_t PDFEngineUseCount() {
    EngineState& s = Engine();
    std::lock_guard guard(s.lock);
    return s.useCount;
}

QString TWPCustomPDFExport::DLLName() {
    EngineState& s = Engine();
    std::lock_guard guard(s.lock);
    return s.name;
}

void TWPCustomPDFExport::SetDLLName(const QString& name) {
    EngineState& s = Engine();
    std::lock_guard guard(s.lock);
    if (name == s.name) return;
    // FDLLInUSE belongs to this exporter and stands for its own open document.
    if (FDLLInUSE > 0) throw EWPException(kInUse);
    // Gives back this exporter's count. If others still hold the library it stays loaded, and the
    // new name counts from the next load that starts without one.
    UnloadPDFEngine();
    s.name = name;
}

const TWPPDFEntryPoints& TWPCustomPDFExport::EntryPoints() const {
    return Engine().entry;
}

bool TWPCustomPDFExport::LoadPDFEngine() {
    // Keeps a second call from counting the same exporter twice.
    if (FDLLOK) return true;
    EngineState& s = Engine();
    std::lock_guard guard(s.lock);
    if (s.library) {
        // Bound into locals first, so a failed binding leaves the shared table and the count as
        // they were.
        TWPPDFEntryPoints entry;
        int32_t version = 0;
        if (!Bind(*s.library, entry, version)) throw EWPException(kNotCompatible.arg(s.name));
        s.entry = entry;
        s.version = version;
        ++s.useCount;
    } else {
        const QString passed = s.name;
        const QString resolved = ResolveName(passed);
        std::unique_ptr<QLibrary> lib = Open(resolved);
        if (!lib) throw EWPException(kNotFound.arg(passed));
        TWPPDFEntryPoints entry;
        int32_t version = 0;
        if (!Bind(*lib, entry, version)) {
            // Destroying a QLibrary does not unload it, so the rejected library is unloaded by
            // hand.
            lib->unload();
            throw EWPException(kNotCompatible.arg(passed));
        }
        s.library = std::move(lib);
        s.entry = entry;
        s.version = version;
        s.useCount = 1;
    }
    // The bare file name is kept because SendEngineSettings reads a trait of older libraries from
    // it.
    fLoadedDLLName = QFileInfo(s.library->fileName()).fileName();
    FVersion = s.version;
    FDLLOK = true;
    FDLLInUSE = 0;
    return true;
}

void TWPCustomPDFExport::UnloadPDFEngine() {
    if (!FDLLOK) return;
    EngineState& s = Engine();
    std::lock_guard guard(s.lock);
    // Must run while the library is loaded and FDLLOK is still true, since the finalising call
    // goes into the library and is skipped without the flag.
    FinalizeEngineDocument();
    if (s.useCount > 0) --s.useCount;
    if (s.useCount == 0 && s.library) {
        s.library->unload();
        s.library.reset();
        // Leaves no pointer into code that has just been unloaded.
        s.entry = TWPPDFEntryPoints();
    }
    FDLLOK = false;
}

bool TWPCustomPDFExport::PDFEngineSetIProp(int32_t id, int32_t value) {
    if (!pdf_env) throw EWPException(kSetIPropFirst);
    // Just the low byte of the answer tells success.
    return (EntryPoints().SetIProp(pdf_env, id, value) & 0xFF) != 0;
}

// The user pointer is the exporter that InitEngineEnvironment passed to Initialize, which is how a
// static function gets back to its object.
void TWPCustomPDFExport::PDFEngineCallback(void* user, int32_t kind, int32_t number, void* data) {
    auto* self = static_cast<TWPCustomPDFExport*>(user);
    if (!self) return;
    switch (kind) {
    case WPPDF_CB_ERROR:
        if (number == kStartPageMessage) {
            if (self->OnInternStartPage) self->OnInternStartPage(self);
        } else {
            // The last report explains a failed save to the user.
            self->FEngineMessage = FromEngineText(data, self->FVersion);
            if (self->OnError) self->OnError(self, number, self->FEngineMessage);
        }
        break;
    case WPPDF_CB_PAGECOUNT:
        self->InputPageCount = number;
        break;
    case WPPDF_CB_EXTRAINFO:
        if (self->OnExtraInfo) {
            self->OnExtraInfo(self, data);
        } else if (self->OnReadInputPDF) {
            const bool processes = self->FDLLOK && self->EntryPoints().ProcessPDF;
            const TWPPDFReadMode mode = self->PDFReadMode;
            if (mode == wpReadBitmap ||
                (processes && (mode == wpReadText || mode == wpReadMetafile)))
                throw EWPException(kNoImport);
        }
        // Abort() merely sets a flag; here the library learns of it, through the third 32-bit
        // field of the record it passed.
        if (self->FAborted && data) static_cast<int32_t*>(data)[2] = 1;
        break;
    case WPPDF_CB_MERGETEXT: {
        QString text = FromEngineText(data, self->FVersion);
        if (self->OnMergeText) self->OnMergeText(self, text);
        // The text goes back to the library even when no handler is set, then unchanged.
        if (self->pdf_env && self->FDLLOK)
            self->EntryPoints().SetSProp(self->pdf_env, WPPDF_SPROP_MERGETEXT,
                                         text.toLatin1().constData());
        break;
    }
    default:
        break;
    }
}

// Ends the environment without saving. Clearing pdf_env makes a repeated call do nothing, and
// clearing FDLLInUSE lets SetDLLName work again.
void TWPCustomPDFExport::FinalizeEngineDocument() {
    if (pdf_env && FDLLOK) EntryPoints().Finalize(pdf_env);
    pdf_env = nullptr;
    FDLLInUSE = 0;
}

} // namespace verbora
