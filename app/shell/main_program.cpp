#include "app/shell/main_program.h"

#include "app/shell/app_icon.h"
#include "app/shell/app_units.h"
#include "app/shell/data_module.h"
#include "app/shell/kt_prog.h"
#include "app/shell/language_module.h"
#include "app/shell/main_window.h"
#include "app/shell/splash_window.h"
#include "engine/accessories/accessories_startup.h"
#include "engine/document/document_startup.h"
#include "engine/editor/editor_startup.h"
#include "engine/formats/formats_startup.h"
#include "engine/layout/drawing_hooks.h"
#include "engine/layout/page_formatter.h"
#include "engine/merge/merge_startup.h"
#include "platform/heap.h"
#include "platform/spell/spell_engine.h"
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <exception>

namespace kesto {

namespace {
const QString kQtTranslations = QStringLiteral("qtbase_de");

// The German file whatever the session's locale says: the program is
// German. Null when it is missing or cannot be installed.
std::unique_ptr<QTranslator> InstallQtTranslations() {
    if (!QCoreApplication::instance()) return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(kQtTranslations, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}
} // namespace

TKtMainBlock::TKtMainBlock() = default;

TKtMainBlock::~TKtMainBlock() {
    frmText.reset();
    DataWPLanguage.reset();
    dmData.reset();
}

void TKtMainBlock::Start(const QStringList& arguments, const TWindowFactory& factory) {
    // The program's title is its own constant, not the application's display
    // name: the window system would add that to every window title, and the
    // main window's "Kesto Text [Brief.rtf]" would read "Kesto Text" twice.
    // The window's checker wants its dictionary as soon as a document is
    // opened, maybe the one named on the command line: its read runs while
    // the splash, the data module and the window are made.
    if (const TKtProg* prog = KtProg())
        platform::TAddictSpell::ReadAhead(MakeSpellConfig(*prog, SessionUserName()));
    QApplication::setWindowIcon(KestoAppIcon());
    if (!QtTranslations) QtTranslations = InstallQtTranslations();
    // Released at the end of this scope, also when a step throws.
    auto splash = std::make_unique<TfrmStartbild>();
    splash->ShowNow();
    dmData = std::make_unique<TdmData>();
    DataWPLanguage = std::make_unique<TDataWPLanguage>();
    frmText = factory ? factory(arguments) : std::make_unique<TfrmText>(arguments);
    splash.reset();
    if (frmText) {
        frmText->setAttribute(Qt::WA_DeleteOnClose, false);
        frmText->show();
    }
}

int TKtMainBlock::Run() {
    if (!frmText) return 0;
    return QApplication::exec();
}

void KtProcessStartup() {
    platform::KeepFreedHeapForReuse();
}

void KtEngineStartup() {
    verbora::VerboraDocumentStartup();
    verbora::VerboraFormatsStartup();
    verbora::VerboraEditingEngineStartup();
    verbora::VerboraLayoutStartup();
    verbora::VerboraDrawingHooksStartup();
    verbora::VerboraMergeStartup();
    verbora::VerboraAccessoriesStartup();
}

void KtEngineShutdown() {
    verbora::VerboraAccessoriesShutdown();
    verbora::VerboraMergeShutdown();
    verbora::VerboraDrawingHooksShutdown();
    verbora::VerboraLayoutShutdown();
    verbora::VerboraEditingEngineShutdown();
    verbora::VerboraFormatsShutdown();
    verbora::VerboraDocumentShutdown();
}

int KtProgramMain(const QString& programFile, const QStringList& arguments) {
    KtEngineStartup();
    int rc = 1;
    if (KtUnitsStartup(std::make_unique<TKtProg>(programFile))) {
        try {
            TKtMainBlock block;
            block.Start(arguments);
            rc = block.Run();
        } catch (const std::exception& e) {
            platform::ShowErrorMessage(QString::fromUtf8(e.what()));
            rc = 1;
        }
        KtUnitsShutdown();
    }
    KtEngineShutdown();
    return rc;
}

} // namespace kesto
