#pragma once
// The main program block: application title, splash window, data module,
// language module and main window, then the message loop. The executable's
// main runs it between the unit start-up and shut-down; tests run it in
// process with a window factory of their own and without the loop.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTranslator;

namespace kesto {

class TdmData;
class TDataWPLanguage;
class TfrmText;

inline const QString kApplicationTitle = QStringLiteral("Kesto Text");

class TKtMainBlock {
public:
    using TWindowFactory = std::function<std::unique_ptr<TfrmText>(const QStringList& arguments)>;

    TKtMainBlock();
    // Frees the main window, then the language module, then the data module.
    ~TKtMainBlock();
    TKtMainBlock(const TKtMainBlock&) = delete;
    TKtMainBlock& operator=(const TKtMainBlock&) = delete;

    // Steps 2 to 8. The splash window lives from step 3 to step 8, also
    // when a step throws (the exception travels on).
    void Start(const QStringList& arguments, const TWindowFactory& factory = {});
    // Step 9: the message loop until the main window has closed.
    int Run();

    // Qt's own German texts (file, font and print dialogs, message-box
    // buttons), installed by Start while the block lives; none when the
    // system has no Qt translations: Qt then speaks English.
    std::unique_ptr<QTranslator> QtTranslations;
    std::unique_ptr<TdmData> dmData;
    std::unique_ptr<TDataWPLanguage> DataWPLanguage;
    std::unique_ptr<TfrmText> frmText;
};

// What the program sets for its whole process before anything else runs
// (the application object, other threads): the heap keeps freed memory
// for reuse (platform/heap.h). Every process that runs the program's work
// (the program, the whole-process benchmarks) starts with it.
void KtProcessStartup();

// The engine's units, in their order (the drawing hooks after the layout),
// and their shut-down in reverse.
void KtEngineStartup();
void KtEngineShutdown();

// The whole program after QApplication: engine and application units, the
// main block, shut-down. The exit code.
int KtProgramMain(const QString& programFile, const QStringList& arguments);

} // namespace kesto
