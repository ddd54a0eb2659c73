/*
 * Runs the PDF exporter end to end: a test fills the public fields, brackets pages between
 * BeginDoc and EndDoc, and then reads the file back to check its structure, page sizes, text and
 * info values. The fixture gives each test a temporary folder and replaces the process-wide launch
 * hook with a recorder, so a test can see which file would have been opened. The other half covers
 * documents that end badly: aborted, freed half-way, unwritable, empty or stopped during the save.
 * There the tests look at the exception message, LastError, the folder's contents and whether an
 * older file of the same name is unchanged.
 */
#include "engine/merge/pdf_export.h"

#include "pdf_tools.h"
#include "platform/graphics/canvas.h"
#include "platform/widgets/url_opener.h"
#include "platform/wp_exception.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace verbora {
namespace {

using kesto::platform::EWPException;
using kesto::test::PdfChecks;
using kesto::test::PdfPages;
using kesto::test::PdfText;

// The message of what f raises; empty when it raises nothing.
QString RaisedBy(const std::function<void()>& f) {
    // Only EWPException is turned into a message; another exception type leaves this function and
    // fails the test. An exception with an empty message would look the same as none.
    try {
        f();
    } catch (const EWPException& e) {
        return e.Message();
    }
    return QString();
}

// A file that is missing or cannot be opened reads as empty, so a comparison with expected
// contents fails instead of stopping the test run.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// GoogleTest builds a new fixture object for each test, so the folder and the list of launched
// files start empty every time. The launch hook is global and has to be put back by hand.
class PdfExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // The hook is returned by reference. The old launcher must be saved before the next line
        // overwrites it, because TearDown and the URL opener test both need it.
        FOldLaunch = PDFLaunchHook();
        // The lambda holds a pointer to this fixture, so it must not stay in the global hook once
        // the fixture is destroyed.
        PDFLaunchHook() = [this](const QString& file) { Launched << file; };
    }
    void TearDown() override { PDFLaunchHook() = FOldLaunch; }
    QString File(const QString& name) const { return Dir.path() + u'/' + name; }
    // Files in the test folder, so that left-over temporary files show.
    QStringList Entries() const {
        // Hidden files are listed too, so a temporary file with a leading dot would also be seen.
        // Subfolders are not listed.
        return QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // One page with its text written on the page's canvas.
    static void Page(TWPCustomPDFExport& pdf, int w, int h, int res, const QString& text) {
        // Width and height are pixels at the given resolution, which is used for both axes. The
        // last argument is the rotation, here none.
        pdf.StartPage(w, h, res, res, 0);
        kesto::platform::Canvas* c = pdf.Canvas();
        kesto::platform::Font font;
        font.name = QStringLiteral("Arial");
        // A sixth of an inch at any resolution: 96 / 6 = 16 pixels, 150 / 6 = 25 pixels.
        font.height = c->dpiY() / 6; // 12 pt
        c->setFont(font);
        // One inch from the left and from the top, whatever the page's resolution.
        c->drawText(c->dpiX(), c->dpiY(), text);
        // Left-overs of a page's painting do not reach the next page.
        c->save();
        // The save above has no matching restore on purpose. If this one-pixel clip survived
        // EndPage, the next page's text would be cut away and the text checks would fail.
        c->intersectClip(QRect(0, 0, 1, 1));
        pdf.EndPage();
    }

    // Deletes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir Dir;
    // Files passed to the launch hook, in the order of the calls.
    QStringList Launched;

protected:
    // The launcher that was installed before SetUp put in the recorder.
    TWPPDFLaunchProc FOldLaunch;
};

// The plain successful run, with two pages that differ in size, orientation and resolution, so
// that a value carried over from the first page would show in the second.
TEST_F(PdfExportTest, WritesTheStartedPagesAsARealPdf) {
    TWPPDFPrinter pdf;
    pdf.Filename = File(QStringLiteral("brief.pdf"));
    pdf.AutoLaunch = true;
    pdf.Info.Title = QStringLiteral("Elternbrief");
    pdf.Info.Producer = QStringLiteral("Kesto Text");
    pdf.BeginDoc();
    EXPECT_TRUE(pdf.Printing());
    // A4 at the screen resolution, then a landscape A5 page at 150 dpi.
    Page(pdf, 794, 1123, 96, QStringLiteral("Erste Seite"));
    Page(pdf, 1240, 874, 150, QStringLiteral("Zweite Seite"));
    EXPECT_EQ(pdf.PageNumber(), 2);
    // After EndPage the exporter still reports the resolution of the page started last.
    EXPECT_EQ(pdf.XPixelsPerInch(), 150);
    // Nothing at the target's name before the document ends.
    EXPECT_FALSE(QFile::exists(pdf.Filename));
    pdf.EndDoc();
    EXPECT_FALSE(pdf.Printing());

    QString report;
    EXPECT_TRUE(PdfChecks(pdf.Filename, &report)) << report.toStdString();
    const auto pages = PdfPages(pdf.Filename);
    // Stops here on a wrong count, because the lines below index both pages.
    ASSERT_EQ(pages.size(), 2u);
    // Pixels become points by 72 / dpi: 794 * 72 / 96 = 595.5 and 1123 * 72 / 96 = 842.25. The
    // second page gives 1240 * 72 / 150 = 595.2 and 874 * 72 / 150 = 419.52. Half a point of
    // tolerance leaves room for rounding.
    EXPECT_NEAR(pages[0].Width, 794 * 72.0 / 96, 0.5);
    EXPECT_NEAR(pages[0].Height, 1123 * 72.0 / 96, 0.5);
    EXPECT_NEAR(pages[1].Width, 1240 * 72.0 / 150, 0.5);
    EXPECT_NEAR(pages[1].Height, 874 * 72.0 / 150, 0.5);
    const QString text = PdfText(pdf.Filename);
    // Pages are split at form feeds. One after the last page would give an extra empty piece,
    // hence "at least two" below.
    const QStringList perPage = text.split(u'\f');
    ASSERT_GE(perPage.size(), 2);
    EXPECT_TRUE(perPage[0].contains(QStringLiteral("Erste Seite"))) << text.toStdString();
    EXPECT_TRUE(perPage[1].contains(QStringLiteral("Zweite Seite"))) << text.toStdString();
    EXPECT_EQ(kesto::test::PdfInfoValue(pdf.Filename, QStringLiteral("Title")),
              QStringLiteral("Elternbrief"));
    // The value set as Info.Producer is expected under the PDF's Creator key.
    EXPECT_EQ(kesto::test::PdfInfoValue(pdf.Filename, QStringLiteral("Creator")),
              pdf.Info.Producer);
    // Opened once, after it was written; no temporary file is left.
    EXPECT_EQ(Launched, QStringList{QFileInfo(pdf.Filename).absoluteFilePath()});
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("brief.pdf")});
}

// Without a launcher of its own the export hands the written file to the
// program's one URL opener, as a local file URL.
TEST_F(PdfExportTest, TheViewerIsStartedThroughTheUrlOpener) {
    QList<QUrl> opened;
    // A second global hook, which SetUp does not handle, so this test saves and restores it
    // itself.
    const kesto::platform::TUrlOpener oldOpener = kesto::platform::UrlOpenerHook();
    kesto::platform::UrlOpenerHook() = [&opened](const QUrl& url) {
        opened << url;
        return true;
    };
    PDFLaunchHook() = FOldLaunch; // the default launcher
    TWPPDFPrinter pdf;
    pdf.Filename = File(QStringLiteral("zeugnis.pdf"));
    pdf.AutoLaunch = true;
    pdf.BeginDoc();
    Page(pdf, 794, 1123, 96, QStringLiteral("Seite"));
    pdf.EndDoc();
    // Restored before the checks, since the lambda refers to the local list and must not outlive
    // this function.
    kesto::platform::UrlOpenerHook() = oldOpener;
    EXPECT_TRUE(QFile::exists(pdf.Filename));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(pdf.Filename).absoluteFilePath())});
}

// Three ways of leaving a document unfinished are run against the same existing file. Each must
// leave it byte for byte as it was.
TEST_F(PdfExportTest, AnAbortedDocumentKeepsTheOldFileAndOpensNothing) {
    const QString target = File(QStringLiteral("alt.pdf"));
    {
        // The inner block closes the file, so its contents are on disk before an exporter touches
        // the name.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    struct Case {
        const char* name;
        // Called with one finished page and a second one still open.
        std::function<void(TWPCustomPDFExport&)> finish;
    };
    const Case cases[] = {
        {"abort, end page, end document",
         [](TWPCustomPDFExport& pdf) {
             pdf.Abort();
             pdf.EndPage();
             pdf.EndDoc();
         }},
        {"abort with the page open",
         [](TWPCustomPDFExport& pdf) {
             pdf.Abort();
             pdf.EndDoc();
         }},
        // An exporter freed in the middle of a document saves nothing.
        {"freed", [](TWPCustomPDFExport&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The exporter lives in a block of its own, so its destructor has run before the file,
            // the launches and the folder are checked. For the "freed" case the destructor is the
            // whole test.
            TWPPDFPrinter pdf;
            pdf.Filename = target;
            pdf.AutoLaunch = true;
            pdf.BeginDoc();
            Page(pdf, 794, 1123, 96, QStringLiteral("Neu"));
            pdf.StartPage(794, 1123, 96, 96, 0);
            c.finish(pdf);
            // In the "freed" case nothing has ended the document yet, so these two states do not
            // apply.
            if (std::string(c.name) != "freed") {
                EXPECT_TRUE(pdf.Aborted());
                EXPECT_FALSE(pdf.Printing());
            }
        }
        EXPECT_EQ(ReadAll(target), QByteArray("old contents"));
        EXPECT_TRUE(Launched.isEmpty());
        // The old file alone: no temporary file is left by any of the three endings.
        EXPECT_EQ(Entries(), QStringList{QStringLiteral("alt.pdf")});
    }
    // The next document of the same exporter is not aborted.
    TWPPDFPrinter pdf;
    pdf.Filename = target;
    pdf.BeginDoc();
    // Aborted before any page was started; EndDoc then ends the document without an exception.
    pdf.Abort();
    pdf.EndDoc();
    pdf.BeginDoc();
    EXPECT_FALSE(pdf.Aborted());
    Page(pdf, 794, 1123, 96, QStringLiteral("Neu"));
    pdf.EndDoc();
    // The old text is no PDF, so this passes only if the second document really replaced it.
    EXPECT_TRUE(PdfChecks(target));
}

// Wrong call orders and impossible targets, each with the exact message. One exporter is used
// throughout, so it must stay usable after every refusal.
TEST_F(PdfExportTest, MisuseRaisesTheExporterMessages) {
    const QString folder = File(QStringLiteral("nur-lesen"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Tries to create a file in the read-only folder. For root this succeeds, and the case that
    // relies on the permission is then left out.
    const bool readOnlyHolds = !QFile(folder + QStringLiteral("/probe")).open(QIODevice::WriteOnly);
    // Removes the probe if it was created, because the folder must be empty at the check further
    // down.
    QFile::remove(folder + QStringLiteral("/probe"));

    TWPPDFPrinter pdf;
    EXPECT_EQ(RaisedBy([&] { pdf.BeginDoc(); }),
              QStringLiteral("No filename or InMemoryMode was specified!"));
    EXPECT_EQ(RaisedBy([&] { pdf.StartPage(100, 100, 96, 96, 0); }),
              QStringLiteral("StartPage is only allowed within StartDoc and EndDoc!"));
    EXPECT_EQ(RaisedBy([&] { pdf.Canvas(); }), QStringLiteral("StartPage() is required!"));
    // Ending what never started does nothing.
    EXPECT_EQ(RaisedBy([&] {
                  // EndPage without a page, and EndDoc both without a document and a second time.
                  pdf.EndPage();
                  pdf.EndDoc();
                  pdf.EndDoc();
              }),
              QString());
    EXPECT_FALSE(pdf.Printing());

    // Targets that cannot be written: the document does not start and
    // nothing is left behind. A read-only folder only counts where the
    // user is not root (root writes anywhere).
    QFile plain(File(QStringLiteral("datei")));
    // Opening for writing and closing at once leaves an empty plain file, which the cases below
    // use where a folder is needed.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir().mkpath(File(QStringLiteral("ordner.pdf"))));
    // Each target with the reason the user reads after the file's name.
    struct Case {
        QString Target, Reason;
    };
    // For a missing path the message names the target's direct folder, "fehlt/tiefer" and not
    // "fehlt". Where a plain file blocks the way it names that file, even from a level further
    // down.
    std::vector<Case> cases{
        {File(QStringLiteral("fehlt/brief.pdf")),
         QStringLiteral("Der Ordner \"%1\" existiert nicht.").arg(File(QStringLiteral("fehlt")))},
        {File(QStringLiteral("fehlt/tiefer/brief.pdf")),
         QStringLiteral("Der Ordner \"%1\" existiert nicht.")
             .arg(File(QStringLiteral("fehlt/tiefer")))},
        {File(QStringLiteral("datei/brief.pdf")),
         QStringLiteral("\"%1\" ist kein Ordner.").arg(File(QStringLiteral("datei")))},
        {File(QStringLiteral("datei/unter/brief.pdf")),
         QStringLiteral("\"%1\" ist kein Ordner.").arg(File(QStringLiteral("datei")))},
        {File(QStringLiteral("ordner.pdf")),
         QStringLiteral("Unter diesem Namen gibt es bereits einen Ordner.")},
    };
    if (readOnlyHolds)
        cases.push_back(
            {folder + QStringLiteral("/brief.pdf"),
             QStringLiteral("Im Ordner \"%1\" darf nicht geschrieben werden.").arg(folder)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Target.toStdString());
        pdf.Filename = c.Target;
        // The two-argument arg replaces both markers in one pass, so a percent sign in the path is
        // not taken for a marker.
        EXPECT_EQ(RaisedBy([&] { pdf.BeginDoc(); }),
                  QStringLiteral("Die PDF-Datei \"%1\" kann nicht angelegt werden: %2")
                      .arg(c.Target, c.Reason));
        // 1 stands for a document that could not start; a failed save gives 2, as a later test
        // checks.
        EXPECT_EQ(pdf.LastError(), 1);
        EXPECT_FALSE(pdf.Printing());
        EXPECT_EQ(RaisedBy([&] { pdf.StartPage(100, 100, 96, 96, 0); }),
                  QStringLiteral("StartPage is only allowed within StartDoc and EndDoc!"));
    }
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot));
    // The exporter does not create missing folders on its way to the refusal.
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("fehlt"))));
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A document without a page is no PDF: nothing is saved, and it says so.
    pdf.Filename = File(QStringLiteral("leer.pdf"));
    pdf.AutoLaunch = true;
    pdf.BeginDoc();
    // A successful start sets the error back from the 1 of the cases above.
    EXPECT_EQ(pdf.LastError(), 0);
    EXPECT_EQ(RaisedBy([&] { pdf.EndDoc(); }),
              QStringLiteral(
                  "Die PDF-Datei \"%1\" wurde nicht gespeichert: das Dokument hat keine Seite.")
                  .arg(QDir::toNativeSeparators(pdf.Filename)));
    EXPECT_FALSE(QFile::exists(pdf.Filename));
    // AutoLaunch was on, so the empty list shows that the failed EndDoc itself prevented the
    // launch.
    EXPECT_TRUE(Launched.isEmpty());
}

TEST_F(PdfExportTest, AResolutionOfZeroCountsAs72) {
    TWPPDFPrinter pdf;
    pdf.Filename = File(QStringLiteral("res.pdf"));
    pdf.BeginDoc();
    // At 72 dpi one pixel is one point, so the size read back must be 612 by 792 again. The
    // rotation of 90 does not swap the two.
    pdf.StartPage(612, 792, 0, 0, 90);
    EXPECT_EQ(pdf.XPixelsPerInch(), 72);
    EXPECT_EQ(pdf.YPixelsPerInch(), 72);
    EXPECT_EQ(pdf.PageRotation(), 90);
    pdf.EndPage();
    pdf.EndDoc();
    const auto pages = PdfPages(pdf.Filename);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].Width, 612, 0.5);
    EXPECT_NEAR(pages[0].Height, 792, 0.5);
}

// A save that fails after the document was started: the document is ended
// and freed, LastError is 2, the user reads why, nothing is opened and an
// old file of that name stays.
TEST_F(PdfExportTest, AFailedSaveIsReportedAndOpensNothing) {
    const QString target = File(QStringLiteral("wird-ordner.pdf"));
    {
        TWPPDFPrinter pdf;
        pdf.Filename = target;
        pdf.AutoLaunch = true;
        pdf.BeginDoc();
        Page(pdf, 794, 1123, 96, QStringLiteral("Seite"));
        // The target turns into a folder before the end.
        ASSERT_TRUE(QDir().mkpath(target));
        // A file cannot take the place of a folder, so the save fails only now, after the page was
        // written.
        const QString message = RaisedBy([&] { pdf.EndDoc(); });
        // Only the beginning is compared; the reason after the colon is not fixed by this test.
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("Die PDF-Datei \"%1\" konnte nicht gespeichert werden: ").arg(target)))
            << message.toStdString();
        EXPECT_EQ(pdf.LastError(), 2);
        EXPECT_FALSE(pdf.Printing());
        // The environment is gone right after the failed EndDoc, not only when the exporter is
        // destroyed.
        EXPECT_EQ(pdf.dll_pdf_env(), nullptr);
        EXPECT_TRUE(QFileInfo(target).isDir());
    }
    EXPECT_TRUE(Launched.isEmpty());

    // A write stopped by a file-size limit, in a child process of its own:
    // the old file stays whole.
    const QString old = File(QStringLiteral("alt.pdf"));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    // Empties the stdio buffers before the fork, so the child holds no copy of pending output that
    // it could write a second time.
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of this signal kills the process. With it ignored, a write past the
        // limit returns an error that the exporter can report.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit, 2000 bytes each. The limit cannot be raised again without
        // privileges, which is why a child process takes it.
        rlimit limit{2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Exit codes tell the parent what happened: 0 the save failed with LastError 2, 2 it
        // failed with another LastError, 3 it succeeded, 4 some other exception came up.
        int code = 1;
        try {
            TWPPDFPrinter pdf;
            pdf.Filename = old;
            pdf.BeginDoc();
            Page(pdf, 794, 1123, 96, QStringLiteral("Eine Seite, die mehr als 2000 Bytes braucht"));
            try {
                pdf.EndDoc();
                code = 3;
            } catch (const EWPException&) {
                code = pdf.LastError() == 2 ? 0 : 2;
            }
        } catch (...) {
            code = 4;
        }
        // Ends the child at once, without destructors or exit handlers. A normal return would run
        // the remaining tests twice and delete the folder the parent still uses.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False when a signal ended the child; the exit code below would then mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(old), QByteArray("old contents"));
}

// Two exporters write two documents page by page in turn; both are whole.
TEST_F(PdfExportTest, TwoExportersAlternatePageByPage) {
    // Both documents are open at the same time, so page, canvas and file state must belong to each
    // exporter and not be shared.
    TWPPDFPrinter a, b;
    a.Filename = File(QStringLiteral("a.pdf"));
    b.Filename = File(QStringLiteral("b.pdf"));
    a.BeginDoc();
    b.BeginDoc();
    for (int i = 1; i <= 3; ++i) {
        Page(a, 794, 1123, 96, QStringLiteral("A Seite %1").arg(i));
        Page(b, 794, 1123, 96, QStringLiteral("B Seite %1").arg(i));
    }
    a.EndDoc();
    b.EndDoc();
    for (const auto& [file, letter] :
         {std::pair{a.Filename, QStringLiteral("A")}, std::pair{b.Filename, QStringLiteral("B")}}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(PdfChecks(file));
        // The count also catches a page that landed in the other document, which the search for
        // the file's own texts would miss.
        EXPECT_EQ(PdfPages(file).size(), 3u);
        const QString text = PdfText(file);
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(text.contains(letter + QStringLiteral(" Seite %1").arg(i)));
    }
}

// Needs no folder and no hook, since no document is started.
TEST(PdfExportSettings, TheDefaultsOfANewExporter) {
    TWPPDFPrinter pdf;
    EXPECT_TRUE(pdf.Filename.isEmpty());
    EXPECT_FALSE(pdf.AutoLaunch);
    EXPECT_EQ(pdf.FontMode, wpUseTrueTypeFonts);
    EXPECT_EQ(pdf.PDFAMode, wpPDFAOff);
    EXPECT_EQ(pdf.JPEGQuality, wpNoJPEG);
    EXPECT_EQ(pdf.CompressStreamMethod, wpCompressNone);
    EXPECT_FALSE(pdf.CreateThumbnails);
    EXPECT_FALSE(pdf.ConvertJPEGData);
    EXPECT_EQ(pdf.Modes, (TWPDevModes{wpClipRectSupport, wpArabicAlwaysAsOutline}));
    EXPECT_FALSE(pdf.Info.Producer.isEmpty());
    EXPECT_TRUE(pdf.Info.Date.isValid());
    // Before any page the resolution is 72, the same value a page started with zero gets.
    EXPECT_EQ(pdf.XPixelsPerInch(), 72);
}

} // namespace
} // namespace verbora
