// For the looks check of tests/peers/run.sh (not part of CI): with
// KESTO_LOOKS_DIR set, every RTF and HTML file of that folder is opened in
// the main window as File > Open does (the command line's file) and
// exported through the window's menu command "Als PDF speichern" as
// kesto/<file>.pdf beside it, the save dialog answered with that name, and
// saved as RTF through "Speichern unter" as kesto/<file>.rtf. It is also
// saved in the program's own format (kesto/<file>.kestodoc), a web page also
// as a web page (kesto/<file>.html), and each saved file is opened again
// through the window and exported as kesto/<file>.kestodoc.pdf and so on: a
// document saved and opened again must look as it did (run.sh compares them
// with the first PDF).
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
    // The window's PDF of what it shows, saved through "Als PDF speichern".
    const auto exportPdf = [this](const QString& target) {
        QFile::remove(target);
        PdfSaveDialog() = [target](QWidget*, const QString&, const QString&) { return target; };
        Window->Menus().mnuSavePDF->trigger();
        QString report;
        EXPECT_TRUE(PdfChecks(target, &report)) << report.toStdString();
    };
    // The document saved through "Speichern unter" as `file`.
    const auto saveAs = [this](const QString& file) {
        QFile::remove(file);
        SetSaveAs(file);
        Window->mnuFileSaveAsClick();
        PumpEvents();
        SetSaveAs({});
        EXPECT_TRUE(QFileInfo(file).size() > 0) << file.toStdString();
    };
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString base = dir.filePath(QStringLiteral("kesto/") + name);
        Window.reset();
        Open({dir.filePath(name)});
        exportPdf(base + QStringLiteral(".pdf"));
        // The program's RTF of it, for other programs to read back, and its
        // own format, the one a user saves in by default.
        QStringList saved = {base + QStringLiteral(".rtf"), base + QStringLiteral(".kestodoc")};
        // A web page is saved as one too: File > Save writes it back so.
        if (name.endsWith(QLatin1String(".html"))) saved << base + QStringLiteral(".html");
        for (const QString& file : saved)
            saveAs(file);
        // Each saved file opened again as the next day's File > Open does.
        for (const QString& file : saved) {
            SCOPED_TRACE(file.toStdString());
            Window.reset();
            Open({file});
            exportPdf(file + QStringLiteral(".pdf"));
        }
    }
    PDFLaunchHook() = launch;
    PdfSaveDialog() = dialog;
}
