// The print preview of selection lists: the report's pages for short and
// long lists, the active page and its frame, deleting a page, printing to
// a PDF file printer and the PDF export, looked at with the PDF tools.
#include "pdf_tools.h"
#include "shell_test_support.h"

#include "app/shell/kt_date.h"
#include "app/shell/kt_options.h"
#include "app/shell/main_program.h"
#include "app/shell/main_window_export.h"
#include "app/shell/selection_list_print.h"
#include "app/shell/selection_list_report.h"
#include "app/shell/selection_list_select.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_environment.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/preview.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/merge/pdf_export.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/print/qt_print_device.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include "modal_dialogs.h"

using namespace kesto;
using namespace kesto::test;
using namespace verbora;
namespace kp = kesto::platform;

namespace {

// The document information the exporter was given.
struct PdfSettings {
    QString Filename, Title, Subject, Author, Producer;
    bool AutoLaunch = false;
    // Stays 0 until the document has been ended, so a nonzero value also shows that the export ran
    // to its end.
    int Pages = 0;
};

// A working exporter that also notes its settings in a log. The preview takes ownership of the
// exporter made by the factory, so the log is a reference to a struct in the test, which has to
// outlive the export.
class RecordingExporter : public TWPPDFPrinter {
public:
    explicit RecordingExporter(PdfSettings& log) : FLog(log) {}
    void BeginDoc() override {
        // Copied before the base class starts the document, so the log holds what the caller had
        // set. The page count starts again at 0.
        FLog = {Filename, Info.Title, Info.Subject, Info.Author, Info.Producer, AutoLaunch, 0};
        TWPPDFPrinter::BeginDoc();
    }
    void EndDoc() override {
        // At this point the current page number is the number of pages written; it is read before
        // the base class finishes the document.
        FLog.Pages = PageNumber();
        TWPPDFPrinter::EndDoc();
    }

private:
    PdfSettings& FLog;
};

// Gives the preview a fixed date, program name, version and document name, so that the header and
// footer texts can be compared exactly. The launch hook and the exporter factory are shared by the
// whole process: SetUp keeps the old values and TearDown puts them back.
class SelectionListPrintTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        KtEngineStartup();
        StartWithDatabase();
        // Printed in the page footer as 05.03.2025.
        SetTodayProvider([] { return QDate(2025, 3, 5); });
        KtProg()->PName = QStringLiteral("Kesto Text");
        KtProg()->PVersion = QStringLiteral("1.2.3");
        // The path need not exist, as only the file name is looked for in the page header.
        KtProg()->SetAFileName(QStringLiteral("/home/lehrer/Briefe/Elternbrief.ktx"));
        // The exported PDF is expected in this folder, so it is created before its name is set.
        QDir().mkpath(Root() + QStringLiteral("/Dokumente"));
        KtProg()->SetADir(Root() + QStringLiteral("/Dokumente"));
        FOldLaunch = PDFLaunchHook();
        // Notes the path of a finished PDF instead of opening it in a viewer.
        PDFLaunchHook() = [this](const QString& file) { Launched << file; };
        FOldFactory = PdfExporterFactory();
    }
    void TearDown() override {
        PDFLaunchHook() = FOldLaunch;
        PdfExporterFactory() = FOldFactory;
        // A print device set by a test belongs to a local pointer that has already been destroyed
        // here, so the global pointer must not be kept for the next test.
        kp::SetGlobalPrintDevice(nullptr);
        SetWPNoPrinterInstalled(true);
        SetTodayProvider({});
        // Taken down in the reverse order of SetUp: the database was opened after the engine
        // started, so it goes before the engine shuts down.
        Data.reset();
        KtEngineShutdown();
        ShellFixture::TearDown();
    }
    // `count` rows of a category, codes K1.. with "Eintrag n" as text.
    void AddList(const QString& kategorie, int count, const QString& text = QString()) {
        kp::SqlQuery q(&Data->DBConnection);
        q.SetSQL(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, \"Pos\", Typ, "
                                "Aktiv) VALUES (:Kategorie, :Name, :VS, :Pos, 0, 1)"));
        // One transaction around all the inserts avoids a commit for each row, which matters for
        // lists of 200.
        Data->DBConnection.StartTransaction();
        // Without a given text, row 3 gets the code K3 and "Eintrag 3"; with one, all rows share
        // that text and differ in code and position.
        for (int i = 1; i <= count; ++i) {
            q.BindText(QStringLiteral("Kategorie"), kategorie);
            q.BindText(QStringLiteral("Name"), QStringLiteral("K%1").arg(i));
            q.BindText(QStringLiteral("VS"),
                       text.isEmpty() ? QStringLiteral("Eintrag %1").arg(i) : text);
            q.BindInteger(QStringLiteral("Pos"), i);
            q.ExecSQL();
        }
        q.Close();
        Data->DBConnection.Commit();
    }
    // The rows as the settings store hands them to the preview.
    std::unique_ptr<kp::SqlQuery> Rows(const QString& kategorie = QString()) {
        auto q = std::make_unique<kp::SqlQuery>(&Data->DBConnection);
        // The description is selected a second time under the name Bezeichnung, and only
        // categories that begin with "Liste" are taken.
        QString sql = QStringLiteral("SELECT *, VS AS Bezeichnung FROM Einstellungen WHERE "
                                     "Kategorie LIKE 'Liste%'");
        if (!kategorie.isEmpty()) sql += QStringLiteral(" AND Kategorie = '%1'").arg(kategorie);
        // Sorting by category first keeps the rows of a group together, so that each group needs
        // just one heading.
        q->SetSQL(sql + QStringLiteral(" ORDER BY Kategorie, \"POS\", Name"));
        q->Open();
        return q;
    }
    // The text of the report's body, one paragraph or cell per line.
    static QString BodyText(TWPCustomRtfEdit& e) {
        return e.SaveToString(QStringLiteral("UNICODE"), false);
    }

    QStringList Launched;
    TWPPDFLaunchProc FOldLaunch;
    TPdfExporterFactory FOldFactory;
};

// The report's page texts as pdftotext reads them from an exported PDF.
QStringList PageTexts(const QString& pdf) {
    // The tool ends each page with a form feed, so two pages split into three pieces with an empty
    // last one. Only that single piece is removed.
    QStringList pages = PdfText(pdf).split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The codes of the rows on a page, in order.
QStringList RowCodes(const QString& page) {
    QStringList codes;
    // Accepts only lines made up of a code and its "Eintrag n", which leaves out headings, column
    // titles and footers: "  K12   Eintrag 12" gives K12. The multiline option lets the anchors
    // match at each line instead of only at the ends of the page.
    static const QRegularExpression row(QStringLiteral("^\\s*(K\\d+)\\s+Eintrag \\d+\\s*$"),
                                        QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(page); it.hasNext();)
        codes << it.next().captured(1);
    return codes;
}

TEST_F(SelectionListPrintTest, ShortAndLongListsAsPagedReports) {
    struct Case {
        int rows;
        int pages; // at least
    };
    // Three rows cover the single page and 200 rows the page breaks. The page counts are lower
    // limits, so the test does not depend on exactly how many rows fit on a page.
    for (const Case c : {Case{3, 1}, Case{200, 4}}) {
        SCOPED_TRACE(c.rows);
        AddList(QStringLiteral("Liste Fach"), c.rows);
        TfrmKtAuswahldatenDBPrint form;
        auto rows = Rows();
        form.Prepare(*rows);
        EXPECT_EQ(form.windowTitle(), QStringLiteral(" Druckvorschau"));
        EXPECT_EQ(form.Records(), c.rows);
        EXPECT_EQ(form.StatusPanel(0)->text(), QString());
        EXPECT_EQ(form.StatusPanel(1)->text(), QStringLiteral("%1 Einträge").arg(c.rows));
        EXPECT_GE(form.PageCount(), c.pages);
        // With one page there is nothing to tell apart or delete: the frame is blue and the delete
        // action is off. With several, the active page is framed in red and may be deleted.
        const bool many = form.PageCount() > 1;
        EXPECT_EQ(form.ActiveFrameColor(), many ? QColor(0xFF, 0, 0) : QColor(0, 0, 0x80));
        EXPECT_EQ(form.ActionDeletePage()->isEnabled(), many);

        PdfExporterFactory() = [] { return std::make_unique<TWPPDFPrinter>(); };
        ASSERT_TRUE(form.ExportPdf());
        const QString pdf = Root() + QStringLiteral("/Dokumente/Einstellungen.pdf");
        QString report;
        EXPECT_TRUE(PdfChecks(pdf, &report)) << report.toStdString();
        const QStringList pages = PageTexts(pdf);
        // Has to hold before the loop, because the footer check takes its total from the number of
        // extracted pages.
        ASSERT_EQ(pages.size(), form.PageCount());
        QStringList codes;
        for (int i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            const QString& page = pages[i];
            // Every page has the page header, the column titles and its
            // footer.
            EXPECT_TRUE(page.contains(QStringLiteral("Elternbrief.ktx")));
            EXPECT_TRUE(page.contains(QStringLiteral("Einstellungen Kesto Text")));
            EXPECT_TRUE(page.contains(QStringLiteral("Nr. / Kürzel")));
            EXPECT_TRUE(
                page.contains(QStringLiteral("Seite %1 von %2").arg(i + 1).arg(pages.size())));
            // The gap between version and date is laid out as space on the page and may be
            // extracted as several blanks, hence the " +".
            EXPECT_TRUE(page.contains(
                QRegularExpression(QStringLiteral("Kesto Text 1\\.2\\.3 +\\(05\\.03\\.2025\\)"))));
            // The group heading only where the group begins.
            EXPECT_EQ(page.contains(QStringLiteral("Liste Fach")), i == 0);
            // A page that carries only header and footer would give an empty list here.
            const QStringList onPage = RowCodes(page);
            EXPECT_FALSE(onPage.isEmpty());
            codes += onPage;
        }
        // Every row once, in list order.
        QStringList want;
        for (int i = 1; i <= c.rows; ++i)
            want << QStringLiteral("K%1").arg(i);
        EXPECT_EQ(codes, want);
        // Removes the file and the rows, so that the next round can find neither an old PDF nor
        // old entries.
        QFile::remove(pdf);
        kp::SqlQuery del(&Data->DBConnection);
        del.SetSQL(QStringLiteral("DELETE FROM Einstellungen"));
        del.ExecSQL();
    }
}

TEST_F(SelectionListPrintTest, GroupsPerCategoryAndHostileText) {
    // Quotes, semicolons, braces and backslashes could be taken for markup while the report is
    // built; they have to arrive as plain text, in the heading as well as in a cell.
    AddList(QStringLiteral("Liste A \"x\"; {y}"), 2,
            QStringLiteral("Text mit \\ Ü und ; \"Anführung\""));
    // One word of 10000 letters offers no place to break a line, and still none of it may be cut
    // off.
    AddList(QStringLiteral("Liste B"), 1, QString(10000, QChar(u'w')));
    // Mixes a tab, a CR LF pair, a control character, a character stored as a surrogate pair and
    // the euro sign. The CR LF is expected back as a single line feed.
    AddList(QStringLiteral("Liste C"), 1,
            QStringLiteral("eins\tzwei\r\ndrei\x01vier \U0001F600 \u20AC"));
    TfrmKtAuswahldatenDBPrint form;
    auto rows = Rows();
    form.Prepare(*rows);
    EXPECT_EQ(form.Records(), 4);
    const QString text = BodyText(*form.Report());
    EXPECT_TRUE(text.contains(QStringLiteral("Liste A \"x\"; {y}")))
        << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Text mit \\ Ü und ; \"Anführung\"")));
    // The column titles are repeated for each group, and there are three categories.
    EXPECT_EQ(text.count(QStringLiteral("Nr. / Kürzel")), 3);
    EXPECT_TRUE(text.contains(QString(10000, QChar(u'w'))));
    // Tabs and line breaks stay, other control characters go, characters
    // beyond the first plane arrive whole.
    EXPECT_TRUE(text.contains(QStringLiteral("eins\tzwei\ndreivier \U0001F600 \u20AC")));
}

TEST_F(SelectionListPrintTest, DeletingTheActivePageLeavesItOutOfPreviewPdfAndPrint) {
    AddList(QStringLiteral("Liste Fach"), 200);
    TfrmKtAuswahldatenDBPrint form;
    auto rows = Rows();
    form.Prepare(*rows);
    const int32_t before = form.PageCount();
    // With three pages or more, the second page has one before it and one after it.
    ASSERT_GE(before, 3);
    // Pages are counted from 0 here, so this is the page whose footer says "Seite 2".
    form.SetActivePage(1);
    EXPECT_EQ(form.ActivePage(), 1);
    // The last valid index is before - 1, so this call is ignored and the active page stays as it
    // was.
    form.SetActivePage(before); // no such page
    EXPECT_EQ(form.ActivePage(), 1);
    form.ActionDeletePage()->trigger();
    EXPECT_EQ(form.PageCount(), before - 1);
    // The status text counts the entries of the list, not those on the remaining pages, so it does
    // not change.
    EXPECT_EQ(form.StatusPanel(1)->text(), QStringLiteral("200 Einträge"));

    // A new layout of the report does not bring the page back.
    form.Report()->Memo()->InitializePaintPages();
    form.Report()->Memo()->ReorderPaintPages();
    // Showing and repainting sends the preview through its real paint path, where a deleted page
    // could turn up again.
    form.resize(600, 700);
    form.show();
    QCoreApplication::processEvents();
    form.Preview()->repaint();
    EXPECT_EQ(form.PageCount(), before - 1);
    EXPECT_EQ(form.Preview()->Memo()->PaintPageCount(), before - 1);

    // The printer gets the pages left: page 2 of the report is missing.
    const QString printed = Root() + QStringLiteral("/gedruckt.pdf");
    auto printer = kp::QtPrintDevice::ToPdfFile(printed);
    // Only a plain pointer is handed over; the local unique_ptr keeps the device alive while the
    // report prints.
    kp::SetGlobalPrintDevice(printer.get());
    SetWPNoPrinterInstalled(false);
    // Registered beforehand, because PrintReport waits in the print dialog until it is accepted.
    OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<QPrintDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->accept();
    });
    EXPECT_TRUE(form.PrintReport());
    EXPECT_FALSE(form.isVisible()); // the preview closed
    const QStringList pages = PageTexts(printed);
    ASSERT_EQ(pages.size(), before - 1);
    // The footers keep the numbers of the full report. With 5 pages before, the printed ones read
    // 1, 3, 4 and 5, each "von 5".
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Seite 1 von %1").arg(before)));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Seite 3 von %1").arg(before)));
    EXPECT_FALSE(PdfText(printed).contains(QStringLiteral("Seite 2 von")));

    // Down to one page, the last one stays.
    while (form.PageCount() > 1)
        form.DeleteActivePage();
    // One call more than the loop needs: with a single page left, the request has to be ignored.
    form.DeleteActivePage();
    EXPECT_EQ(form.PageCount(), 1);
    EXPECT_FALSE(form.ActionDeletePage()->isEnabled());
}

TEST_F(SelectionListPrintTest, PdfGoesToTheDocumentsFolderWithItsInformationAndOpens) {
    AddList(QStringLiteral("Liste Fach"), 3);
    const QString folder = Root() + QStringLiteral("/Dokumente");
    const QString target = folder + QStringLiteral("/Einstellungen.pdf");
    // Puts a file that is not a PDF at the target, so the checks below can only succeed if the
    // export replaced it.
    WriteFile(target, "alt");
    PdfSettings log;
    PdfExporterFactory() = [&log] { return std::make_unique<RecordingExporter>(log); };
    TfrmKtAuswahldatenDBPrint form;
    auto rows = Rows();
    form.Prepare(*rows);
    form.show();
    EXPECT_TRUE(form.ExportPdf());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(log.Filename, target);
    EXPECT_EQ(log.Title, QStringLiteral("Einstellungen"));
    EXPECT_EQ(log.Subject, QString());
    EXPECT_EQ(log.Author, QStringLiteral("Kesto"));
    EXPECT_EQ(log.Producer, QStringLiteral("Kesto Text"));
    EXPECT_TRUE(log.AutoLaunch);
    EXPECT_EQ(log.Pages, 1);
    // The earlier file was replaced without a question, by a real PDF.
    EXPECT_EQ(Launched, QStringList{target});
    EXPECT_TRUE(Ui.AllShown().isEmpty());
    // Read back from the finished file, which shows that the values given to the exporter also
    // reach the document.
    EXPECT_EQ(PdfInfoValue(target, QStringLiteral("Title")), QStringLiteral("Einstellungen"));
    EXPECT_EQ(PdfInfoValue(target, QStringLiteral("Creator")), QStringLiteral("Kesto Text"));
    EXPECT_EQ(PdfInfoValue(target, QStringLiteral("Author")), QStringLiteral("Kesto"));
    EXPECT_EQ(PdfInfoValue(target, QStringLiteral("Producer")), QStringLiteral("Kesto Text"));
    EXPECT_EQ(PdfInfoValue(target, QStringLiteral("Tagged")), QStringLiteral("yes"));
    QString report;
    EXPECT_TRUE(PdfChecks(target, &report)) << report.toStdString();
    EXPECT_TRUE(PdfText(target).contains(QStringLiteral("Eintrag 3")));
    // Hidden files are listed too, so a temporary file left behind by the export would show up.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Einstellungen.pdf"});
}

TEST_F(SelectionListPrintTest, TheSettingsStoreOpensThePreview) {
    AddList(QStringLiteral("Liste Fach"), 3);
    InstallSelectionListDialogs();
    bool shown = false;
    // Set up before the call below, which does not return until the preview has been closed.
    OnNextModal([&shown](QWidget* w) {
        auto* form = dynamic_cast<TfrmKtAuswahldatenDBPrint*>(w);
        ASSERT_NE(form, nullptr);
        // Set only after the type check, so some other dialog does not count as the preview.
        shown = true;
        EXPECT_EQ(form->Records(), 3);
        EXPECT_EQ(form->PageCount(), 1);
        form->ButtonClose()->click();
    });
    EXPECT_TRUE(KtOptions()->AuswahldatenPrint(QStringLiteral("Liste Fach")));
    EXPECT_TRUE(shown);
    // The TearDown of this fixture does not itself clear the dialog hooks, so the test does it
    // here.
    SetSelectionListDialogs({});
}

// The preview as the user sees it, with the frame of the active page.
TEST_F(SelectionListPrintTest, PaintsThePreviewWithTheActivePageFramed) {
    AddList(QStringLiteral("Liste Fach"), 3);
    AddList(QStringLiteral("Liste Klasse"), 80);
    TfrmKtAuswahldatenDBPrint form;
    auto rows = Rows();
    form.Prepare(*rows);
    // The red frame looked for below needs more than one page; a single page would be framed in
    // blue.
    ASSERT_EQ(form.PageCount(), 2);
    form.resize(600, 700);
    form.show();
    form.ButtonZoom(2)->click(); // the whole page
    // Handling one event can queue further layout and paint events, so several rounds are run
    // before the picture is taken.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const QImage shot = form.grab().toImage();
    QDir().mkpath(QStringLiteral("/tmp/listprev_png"));
    shot.save(QStringLiteral("/tmp/listprev_png/preview.png"));
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The limits leave room for slightly blended pixels, while the blue frame and black
            // text do not pass: both have too little red, and white has too much green and blue.
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_GT(red, 100);
    // The zoom buttons keep to the right edge, 2 pixels apart.
    EXPECT_EQ(form.ButtonZoom(2)->geometry().right() + 1, form.width() - 5);
    // QRect::right() is x + width - 1, hence the + 1 here and above. A button at x 100 with width
    // 20 has right() 119, so a neighbour 2 pixels further on starts at 122.
    EXPECT_EQ(form.ButtonZoom(1)->geometry().right() + 1 + 2, form.ButtonZoom(2)->x());
}

} // namespace
