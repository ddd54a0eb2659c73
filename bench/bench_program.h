#pragma once
// The program's services as benchmarks of the settings database and the
// text-module store start them: in a folder of the benchmark's own (its data
// and settings homes, the program folder and the data folder), so that no
// run touches the user's files, with the options read as the program reads
// them at start-up. Whatever a benchmark starts on top (school units, the
// text-module store, the database) it starts after these and stops before.
#include "app/shell/kt_options.h"
#include "app/shell/kt_prog.h"

#include <QDir>
#include <QString>

#include <memory>

namespace verbora::bench {

inline void StartProgramServices(const QString& root) {
    qputenv("XDG_DATA_HOME", (root + "/home/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/home/config").toUtf8());
    QDir().mkpath(root + "/prog");
    kesto::KtProgStartup(std::make_unique<kesto::TKtProg>(root + "/prog/kesto"));
    kesto::KtProg()->SetDataDir(root + "/data");
    QDir().mkpath(kesto::KtProg()->DataDir());
    kesto::KtOptionsStartup();
}

inline void StopProgramServices() {
    kesto::KtOptionsShutdown();
    kesto::KtProgShutdown();
}

} // namespace verbora::bench
