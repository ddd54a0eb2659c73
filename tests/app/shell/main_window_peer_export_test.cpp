// For the looks check of tests/peers/run.sh (not part of CI): with
// KESTO_LOOKS_DIR set, every RTF and HTML file of that folder is opened in
// the main window as File > Open does (the command line's file) and
// exported through the window's menu command "Als PDF speichern" as
// kesto/<file>.pdf beside it, the save dialog answered with that name, and
// saved as RTF through "Speichern unter" as kesto/<file>.rtf.
// Without the variable there is nothing to do.
#include "main_window_fixture.h"
#include "pdf_tools.h"

#include "app/shell/main_window_export.h"
#include "engine/merge/pdf_export.h"

#include <QDir>
#include <QFileInfo>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {
class PeerLooks : public MainWindowFixture {};
} // namespace

TEST_F(PeerLooks, ExportEveryDocumentOfTheFolder) {
    const QString folder = qEnvironmentVariable("KESTO_LOOKS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "KESTO_LOOKS_DIR is not set (tests/peers/run.sh sets it)";
    const TWPPDFLaunchProc launch = PDFLaunchHook();
    PDFLaunchHook() = [](const QString&) {};
    const auto dialog = PdfSaveDialog();
    const QDir dir(folder);
    QDir().mkpath(dir.filePath(QStringLiteral("kesto")));
    const QStringList files =
        dir.entryList({QStringLiteral("*.rtf"), QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    EXPECT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        Window.reset();
        Open({dir.filePath(name)});
        const QString target =
            dir.filePath(QStringLiteral("kesto/") + name + QStringLiteral(".pdf"));
        QFile::remove(target);
        PdfSaveDialog() = [target](QWidget*, const QString&, const QString&) { return target; };
        Window->Menus().mnuSavePDF->trigger();
        QString report;
        EXPECT_TRUE(PdfChecks(target, &report)) << report.toStdString();
        // And the program's RTF of it, saved through "Speichern unter", for
        // other programs to read back.
        const QString rtf = dir.filePath(QStringLiteral("kesto/") + name + QStringLiteral(".rtf"));
        QFile::remove(rtf);
        SetSaveAs(rtf);
        Window->mnuFileSaveAsClick();
        PumpEvents();
        SetSaveAs({});
        EXPECT_TRUE(QFileInfo(rtf).size() > 0) << rtf.toStdString();
    }
    PDFLaunchHook() = launch;
    PdfSaveDialog() = dialog;
}
