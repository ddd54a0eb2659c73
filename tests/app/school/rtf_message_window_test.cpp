// The help window: the built-in help document shown read-only, printed to
// a PDF file through the editor's print dialog.
#include "pdf_tools.h"
#include "school_test_support.h"

#include "app/school/rtf_message_window.h"
#include "app/shell/main_program.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rich_text.h"
#include "engine/layout/tab_stops.h"
#include "platform/print/qt_print_device.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "modal_dialogs.h"

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Checks the help window in three respects: what it shows, how it closes and what it prints.
// Prepare() loads a named resource into the editor and can be tested without showing the window,
// while execute() also runs it modally and needs a queued action to close it. The engine is
// started before the program and shut down after the test. Printing goes through a process-wide
// device pointer and a "no printer" flag, which TearDown() resets for the next test.
class HelpWindowTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        KtEngineStartup();
        ASSERT_TRUE(StartProgram());
    }
    void TearDown() override {
        // The global pointer does not own the device. Clearing it here also covers a print test
        // that stops early, whose local printer is already destroyed.
        kesto::platform::SetGlobalPrintDevice(nullptr);
        SetWPNoPrinterInstalled(true);
        KtEngineShutdown();
        ShellFixture::TearDown();
    }
    static QString Text(TfrmKtRTFMessageVUV& w) { return w.Editor()->GetUNICODE(false); }
};

} // namespace

TEST_F(HelpWindowTest, ShowsTheHelpDocumentReadOnly) {
    // Set to a point first, so that the comma found after construction must come from the window's
    // constructor.
    DefaultDecimalTabChar() = u'.';
    TfrmKtRTFMessageVUV w;
    EXPECT_EQ(DefaultDecimalTabChar(), u',');
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" Hinweis"));
    ASSERT_TRUE(w.Prepare(QStringLiteral("RFT_INFOTEXTBAUSTEINE"), QStringLiteral(" Hilfe")));
    // The title passed in begins with a blank of its own, so two blanks follow the dash.
    EXPECT_EQ(w.windowTitle(), KtProg()->PName + QStringLiteral(" - ") + QStringLiteral(" Hilfe"));
    const QString text = Text(w);
    for (const char* part :
         {"Textbausteine", "Textbausteinsammlung bearbeiten", "Einzelne Textbausteine markieren",
          "Textbausteine beim Schreiben einfügen", "Textbausteine austauschen"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Textbausteine")));
    EXPECT_TRUE(w.Editor()->Readonly());
    EXPECT_TRUE(w.Editor()->EditOptionsEx().contains(wpDisableCaret));
    EXPECT_TRUE(w.Editor()->EditOptionsEx().contains(wpDisableSelection));
    EXPECT_EQ(w.Editor()->YOffsetNormal(), 100);
    // Typing changes nothing.
    for (QChar c : QStringLiteral("xy")) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w.Editor(), &press);
    }
    // Delete is tried as well as letters, because it changes text by another path than typing.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(w.Editor(), &del);
    EXPECT_EQ(Text(w), text);
    // The resource name's letter case does not matter.
    TfrmKtRTFMessageVUV other;
    EXPECT_TRUE(other.Prepare(QStringLiteral("RFT_InfoTextbausteine"), QString()));
    // An empty title falls back to the design caption, still with the program name in front.
    EXPECT_EQ(other.windowTitle(),
              KtProg()->PName + QStringLiteral(" - ") + TfrmKtRTFMessageVUV::kDesignCaption);
    w.resize(640, 560);
    w.show();
    QApplication::processEvents();
    QDir().mkpath("/tmp/school_png");
    w.grab().save("/tmp/school_png/help_window.png");
}

TEST_F(HelpWindowTest, EscAndCloseEmptyTheEditor) {
    for (bool esc : {true, false}) {
        TfrmKtRTFMessageVUV w;
        bool filled = false;
        QTimer::singleShot(0, [&] {
            // Read while the window is open. The window object outlives execute(), so the editor
            // can be read again afterwards and must then be empty, whether Esc or the button
            // closed it.
            filled = !Text(w).isEmpty();
            if (esc) {
                QKeyEvent k(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&w, &k);
            } else {
                w.btnSchliessen->click();
            }
        });
        EXPECT_TRUE(w.execute(QStringLiteral("RFT_INFOTEXTBAUSTEINE"), QStringLiteral(" Hilfe")));
        EXPECT_TRUE(filled);
        EXPECT_TRUE(Text(w).trimmed().isEmpty());
    }
}

TEST_F(HelpWindowTest, MissingOrDamagedResourceShowsAMessageAndAnEmptyWindow) {
    TfrmKtRTFMessageVUV w;
    EXPECT_FALSE(w.Prepare(QStringLiteral("RFT_GIBTESNICHT"), QStringLiteral(" Hilfe")));
    // Stops the test unless exactly one message came, since the next line reads entry 0.
    ASSERT_EQ(Ui.Plain.size(), 1);
    EXPECT_TRUE(Ui.Plain[0].contains(QStringLiteral("RFT_GIBTESNICHT")));
    EXPECT_TRUE(Text(w).trimmed().isEmpty());
    // A resource that holds no document (an SQL script) reads as text at
    // most; it never crashes.
    TfrmKtRTFMessageVUV sql;
    // The result is left unchecked on purpose: reading the script as plain text is as acceptable
    // as refusing it.
    sql.Prepare(QStringLiteral("SQL_SQLite_CreateTables_Textbau"), QString());
}

TEST_F(HelpWindowTest, PrintsTheTopicToAPdfFile) {
    const QString pdf = Root() + QStringLiteral("/hilfe.pdf");
    auto printer = kesto::platform::QtPrintDevice::ToPdfFile(pdf);
    kesto::platform::SetGlobalPrintDevice(printer.get());
    SetWPNoPrinterInstalled(false);
    TfrmKtRTFMessageVUV w;
    ASSERT_TRUE(w.Prepare(QStringLiteral("RFT_INFOTEXTBAUSTEINE"), QStringLiteral(" Hilfe")));
    // Queued before the click, because the print dialog blocks until it is accepted.
    OnNextModal([](QWidget* m) {
        auto* d = qobject_cast<QPrintDialog*>(m);
        ASSERT_NE(d, nullptr);
        d->accept();
    });
    w.btnDrucken->click();
    // The device is destroyed before the file is read, so that the PDF is complete on disk. The
    // global pointer is cleared right after, as it would otherwise point to a dead object.
    printer.reset();
    kesto::platform::SetGlobalPrintDevice(nullptr);
    EXPECT_TRUE(PdfChecks(pdf));
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Textbausteine beim Schreiben einfügen")));
}
