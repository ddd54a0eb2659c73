#pragma once
// The program as the window benchmarks run it: the engine and the
// program's units started in a temporary folder of their own and one main
// window of the size a user's screen gives it, kept for the whole run and
// closed before the units stop.
#include "app/shell/app_units.h"
#include "app/shell/kt_prog.h"
#include "app/shell/main_program.h"
#include "app/shell/main_window.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace verbora::bench {

struct WindowProgram {
    WindowProgram() {
        QDir(root.path()).mkpath(QStringLiteral("prog"));
        kesto::KtEngineStartup();
        started =
            kesto::KtUnitsStartup(std::make_unique<kesto::TKtProg>(root.path() + "/prog/kesto"));
        window = std::make_unique<kesto::TfrmText>(QStringList());
        window->resize(1000, 800);
    }
    ~WindowProgram() {
        window.reset();
        if (started) kesto::KtUnitsShutdown();
        kesto::KtEngineShutdown();
    }
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;
    QString Path(const QString& name) const { return root.path() + QLatin1Char('/') + name; }

    QTemporaryDir root;
    bool started = false;
    std::unique_ptr<kesto::TfrmText> window;
};

} // namespace verbora::bench
