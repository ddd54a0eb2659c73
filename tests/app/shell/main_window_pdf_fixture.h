#pragma once
// The main window tests that export with "Als PDF speichern": the viewer
// the export would start stays closed, the save dialog answers with the
// file the test names, and every PDF, picture and saved file is kept in
// /tmp/mw_png for a look.
#include "main_window_fixture.h"
#include "pdf_tools.h"

#include "app/shell/main_window_export.h"
#include "engine/merge/pdf_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace kesto::test {

// A page of the PDF as pixels at 72 dpi, so that a pixel is a point.
inline QImage PdfPagePixels(const QString& file, int page) {
    const QString stem = file + QStringLiteral("-page");
    const TToolRun r = RunTool(QStringLiteral("pdftoppm"),
                               {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                QString::number(page), QStringLiteral("-singlefile"), file, stem});
    return r.ExitCode == 0 ? QImage(stem + QStringLiteral(".png")) : QImage();
}

// The share of dark, of light and of yellow pixels in a box of an image.
struct Shades {
    double Dark = 0, Light = 0, Yellow = 0;
};
inline Shades ShadesIn(const QImage& img, const QRect& box) {
    int dark = 0, light = 0, yellow = 0, all = 0;
    const QRect r = box.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            const int g = qGray(c);
            ++all;
            if (g < 64) ++dark;
            if (g > 192) ++light;
            if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100) ++yellow;
        }
    return all ? Shades{double(dark) / all, double(light) / all, double(yellow) / all} : Shades{};
}

class MainWindowPdfFixture : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        FOldLaunch = verbora::PDFLaunchHook();
        verbora::PDFLaunchHook() = [](const QString&) {};
        FOldPdfDialog = PdfSaveDialog();
        QDir().mkpath(Out());
        QDir().mkpath(Root() + QStringLiteral("/docs"));
        QDir().mkpath(LookFolder());
    }
    void TearDown() override {
        verbora::PDFLaunchHook() = FOldLaunch;
        PdfSaveDialog() = FOldPdfDialog;
        MainWindowFixture::TearDown();
    }
    // Where the test writes its PDFs.
    QString Out() const { return Root() + QStringLiteral("/out/"); }
    // Where a copy of what the test wrote is kept for a look.
    static QString LookFolder() { return QStringLiteral("/tmp/mw_png/"); }
    // A document of tests/app/shell/looks.
    static QString Reproducer(const char* name) {
        return qEnvironmentVariable("KESTO_SOURCE_DIR") +
               QStringLiteral("/tests/app/shell/looks/") + QLatin1String(name);
    }
    // A copy of the file in the look folder.
    static void Keep(const QString& file) {
        const QString kept = LookFolder() + QFileInfo(file).fileName();
        QFile::remove(kept);
        QFile::copy(file, kept);
    }
    // "Als PDF speichern" from the menu, the dialog answering with `name`
    // in the out folder; the file's path.
    QString SavePdf(const QString& name) {
        const QString target = Out() + name;
        QFile::remove(target);
        PdfSaveDialog() = [target](QWidget*, const QString&, const QString&) { return target; };
        Menus().mnuSavePDF->trigger();
        PumpEvents();
        Keep(target);
        return target;
    }
    // "Speichern unter" in the program's own format into the documents
    // folder, then the file opened again in the window.
    QString SaveNativeAndReopen(const QString& name) {
        const QString file = Root() + QStringLiteral("/docs/") + name;
        QFile::remove(file);
        SetSaveAs(file);
        Window->mnuFileSaveAsClick();
        EXPECT_FALSE(Editor()->Modified());
        SetSaveAs({});
        Keep(file);
        Window->OpenDocument(file);
        PumpEvents();
        return file;
    }

private:
    verbora::TWPPDFLaunchProc FOldLaunch;
    TPdfSaveDialog FOldPdfDialog;
};

} // namespace kesto::test
