// A teacher's working day in the main window, walked as she works: a fresh
// home folder, the letterhead, a new letter with it, typing, formatting by
// the toolbar, text modules by code and by number, a grade table, a footer,
// spelling with F7, saving, closing, opening again, the PDF, and what a
// hurried user does on the way (Escape, double clicks on the toolbar, keys
// typed while a dialog opens, quitting with unsaved changes). Every step
// checks what the user sees (the text, the window's widgets, the PDF's
// words), that no dialog speaks English, and keeps a picture of the window
// in /tmp/mw_png/walk_*.png for a person to look at.
#include "app/school/school_test_support.h"
#include "spell_dialog_driver.h"

#include "app/school/grade_table_dialog.h"
#include "app/school/letterhead_editor.h"
#include "app/school/text_module_dialogs.h"
#include "app/shell/language_module.h"
#include "app/shell/main_program.h"
#include "app/shell/main_window_export.h"
#include "app/shell/main_window_fixture.h"
#include "app/shell/template_window.h"
#include "engine/accessories/border_dialog.h"
#include "engine/accessories/bullet_dialog.h"
#include "engine/accessories/header_footer_manager.h"
#include "engine/accessories/page_setup_dialog.h"
#include "engine/accessories/paragraph_dialog.h"
#include "engine/accessories/speed_button.h"
#include "engine/accessories/symbol_dialog.h"
#include "engine/accessories/table_picker.h"
#include "engine/accessories/tabs_dialog.h"
#include "engine/accessories/tool_bar.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/block_contents.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "pdf_tools.h"
#include "platform/print/qt_print_device.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <iostream>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Where the pictures of the walk are kept: the folder the test run names
// (beside the test programs), else one in the temporary folder.
QString ShotFolder() {
    const QString named = qEnvironmentVariable("KESTO_WALK_SHOTS");
    return (named.isEmpty() ? QDir::tempPath() + QStringLiteral("/kesto_walk_shots") : named) +
           u'/';
}
const QString kShots = ShotFolder();

// Words of English user interfaces that a German one never shows.
const QStringList kEnglish = {
    "Cancel",    "Close",   "Apply",   "Help",   "Yes",    "No",      "Save",   "Open",
    "Delete",    "Add",     "Options", "Header", "Footer", "Page",    "Pages",  "Settings",
    "Error",     "Warning", "Browse",  "Reset",  "Font",   "Size",    "Color",  "Colour",
    "Print",     "File",    "Edit",    "View",   "Insert", "Table",   "Style",  "Left",
    "Right",     "Center",  "Top",     "Bottom", "Width",  "Height",  "Load",   "Replace",
    "Copy",      "Paste",   "Undo",    "Redo",   "New",    "Section", "Body",   "Go",
    "Back",      "Next",    "Finish",  "Abort",  "Retry",  "Ignore",  "Change", "Suggestions",
    "Dictionary"};

class TeacherDayTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // A home folder nobody has worked in, with a German documents folder.
        FOldHome = qgetenv("HOME");
        Home = Root() + "/frisch";
        Documents = Home + "/Dokumente/";
        QDir().mkpath(Documents);
        qputenv("HOME", Home.toUtf8());
        WriteFile(Root() + "/home/config/user-dirs.dirs",
                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        RegisterSchoolUnits();
        // The sample collection beside the program, as the installation has it.
        const QString source = qEnvironmentVariable("KESTO_SOURCE_DIR");
        ASSERT_FALSE(source.isEmpty());
        QDir().mkpath(ProgDir());
        ASSERT_TRUE(QFile::copy(source + "/resources/textbausteine/Mustertextbausteine.kttbs",
                                ProgDir() + "Mustertextbausteine.kttbs"));
        FOldLaunch = PDFLaunchHook();
        PDFLaunchHook() = [this](const QString& file) { Launched << file; };
        FOldPdfDialog = PdfSaveDialog();
        PdfSaveDialog() = [this](QWidget*, const QString& folder, const QString& name) {
            PdfFolders << folder;
            return PdfAnswer.isEmpty() ? QString()
                                       : PdfAnswer + (PdfAnswer.endsWith('/') ? name : "");
        };
        SaveAsDialog() = [this](QWidget*, const QString& folder) {
            SaveFolders << folder;
            return SaveAnswer;
        };
        FOldOpen = OpenFileDialog();
        OpenFileDialog() = [this](QWidget*, const QString&, const QString& folder, const QString&) {
            OpenFolders << folder;
            return OpenAnswer;
        };
        QDir().mkpath(kShots);
        std::cout << "Pictures of the walk: " << kShots.toStdString() << std::endl;
    }
    void TearDown() override {
        PDFLaunchHook() = FOldLaunch;
        PdfSaveDialog() = FOldPdfDialog;
        OpenFileDialog() = FOldOpen;
        Window.reset();
        Language.reset();
        if (FBlock) {
            FBlock->frmText.reset();
            FBlock.reset();
        }
        MainWindowFixture::TearDown();
        KtUnitEntries() = {};
        KtTextModules() = {};
        qputenv("HOME", FOldHome);
    }

    // --- acting as the user ---------------------------------------------------

    // Runs `act` on the next modal window of the class once it shows; the
    // test fails when none shows within two seconds.
    template <class W> void WhenShown(std::function<void(W&)> act) {
        auto* timer = new QTimer(qApp);
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, act, tries, timer] {
            if (auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
                w && w->isVisible()) {
                timer->stop();
                timer->deleteLater();
                Look(w);
                act(*w);
                return;
            }
            if (++*tries > 400) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "the expected window did not show";
                if (QWidget* m = QApplication::activeModalWidget()) m->close();
            }
        });
        timer->start(5);
    }
    // Keys as the keyboard sends them to the widget: "\r" is Return, every
    // other character typed.
    void Type(const QString& text, QWidget* to) {
        for (QChar c : text) {
            int key = c.toUpper().unicode();
            QString t(c);
            if (c == u'\r') key = Qt::Key_Return;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
            QCoreApplication::sendEvent(to, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
            QCoreApplication::sendEvent(to, &release);
        }
        if (auto* e = dynamic_cast<TWPCustomRtfEdit*>(to)) e->FlushInputBuffer();
        PumpEvents(3);
    }
    void Key(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QCoreApplication::sendEvent(to, &release);
        PumpEvents(3);
    }
    // A key of the menus (F7, F12, Ctrl+S): the entry it belongs to runs, as
    // the window's shortcut handling runs it.
    void Press(const QKeySequence& keys) {
        QAction* found = nullptr;
        for (QAction* a : Window->menuBar()->findChildren<QAction*>())
            if (a->shortcut() == keys && a->isEnabled()) found = a;
        ASSERT_NE(found, nullptr) << keys.toString().toStdString();
        found->trigger();
        PumpEvents(5);
    }
    // A menu entry by its path, "&Datei › Text &speichern"; the entries
    // are triggered as a click does.
    QAction* Entry(const QString& path) {
        const QStringList parts = path.split(QString::fromUtf8(" › "));
        QList<QAction*> actions = Window->menuBar()->actions();
        QAction* found = nullptr;
        for (const QString& part : parts) {
            found = nullptr;
            for (QAction* a : actions)
                if (a->text() == part) found = a;
            if (!found) return nullptr;
            if (found->menu()) actions = found->menu()->actions();
        }
        return found;
    }
    void Click(const QString& path) {
        QAction* a = Entry(path);
        ASSERT_NE(a, nullptr) << path.toStdString();
        ASSERT_TRUE(a->isEnabled()) << path.toStdString();
        a->trigger();
        PumpEvents(5);
    }

    // --- looking -----------------------------------------------------------------

    // The window as the user sees it, kept as a picture.
    void Shot(const QString& name) {
        Editor()->viewport()->repaint();
        Window->grab().toImage().save(kShots + "walk_" + name + ".png");
    }
    // A dialog: its picture and its words, none of them English.
    void Look(QWidget* w) {
        const QString name = w->metaObject()->className() + QString::number(++FLooks);
        w->grab().toImage().save(kShots + "walk_dialog_" + name + ".png");
        QStringList texts{w->windowTitle()};
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisible()) texts << l->text();
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->isVisible()) texts << b->text();
        for (QGroupBox* g : w->findChildren<QGroupBox*>())
            if (g->isVisible()) texts << g->title();
        for (QTabWidget* t : w->findChildren<QTabWidget*>())
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
        for (const QString& text : texts) {
            const QString plain = QString(text).remove(u'&');
            for (const QString& word : kEnglish) {
                const QRegularExpression whole("\\b" + word + "\\b");
                EXPECT_FALSE(whole.match(plain).hasMatch())
                    << name.toStdString() << " shows English: " << plain.toStdString();
            }
        }
    }
    // The body's paragraphs, outside tables, "|" between them.
    QString Body() {
        Editor()->FlushInputBuffer();
        QStringList pars;
        for (TParagraph* p = Par(0); p; p = p->NextPar())
            if (!p->ChildPar()) pars << p->Text();
        return pars.join(u'|');
    }
    // Every character of the body, table cells included.
    QString AllBodyText() {
        QStringList pars;
        for (TParagraph* p = Editor()->Memo()->Body()->FirstPar(); p; p = p->globalnext())
            if (!p->ChildPar()) pars << p->Text();
        return pars.join(u'|');
    }
    QString BlockText(TWPPagePropertyKind kind, TWPPagePropertyRange range) {
        TWPRTFDataBlock* b = Editor()->GetRTData()->Find(kind, range, QString());
        if (!b) return QStringLiteral("<none>");
        QStringList pars;
        for (TParagraph* p = b->FirstPar(); p; p = p->globalnext())
            pars << p->Text();
        return pars.join(u'|');
    }
    // A letter written in LibreOffice: a flat document converted by
    // LibreOffice itself into RTF in the documents folder; empty when that
    // failed.
    QString LibreOfficeLetter() {
        const QString flat = Root() + "/Elternabend.fodt";
        WriteFile(flat, QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="P1" style:family="paragraph">
   <style:text-properties fo:font-weight="bold" fo:font-size="14pt"/>
  </style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:p text:style-name="P1">Einladung zum Elternabend</text:p>
  <text:p>Liebe Eltern, am Dienstag um 19 Uhr sprechen wir über die Größe der Räume und die Klassenfahrt.</text:p>
  <text:p>Mit freundlichen Grüßen</text:p>
 </office:text></office:body>
</office:document>
)"));
        QProcess lo;
        lo.start(QStringLiteral("soffice"),
                 {QStringLiteral("-env:UserInstallation=file://") + Root() + "/lo-profile",
                  QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                  QStringLiteral("rtf"), QStringLiteral("--outdir"), Documents, flat});
        if (!lo.waitForFinished(120000)) return QString();
        const QString rtf = Documents + "Elternabend.rtf";
        return QFileInfo::exists(rtf) ? rtf : QString();
    }

    std::unique_ptr<TDataWPLanguage> Language;
    QString Home, Documents, SaveAnswer, PdfAnswer, OpenAnswer;
    QStringList SaveFolders, PdfFolders, OpenFolders, Launched;

    // The first start as the program makes it: the main block shows the
    // splash, loads the German texts, makes the data module and the window.
    void StartProgram() {
        ASSERT_TRUE(StartUnits());
        FBlock = std::make_unique<TKtMainBlock>();
        FBlock->Start({}, {});
        ASSERT_NE(FBlock->frmText, nullptr);
        Window = std::move(FBlock->frmText);
        Data = std::move(FBlock->dmData);
        Language = std::move(FBlock->DataWPLanguage);
        PumpEvents();
    }
    // Keys through the window's own key handling (its shortcuts first), as
    // the window system delivers them to the focused widget.
    void Keys(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(to, Qt::Key(key), mods);
        PumpEvents(3);
    }
    // The title the window manager shows for the window.
    QString TitleShown() {
        QProcess p;
        p.start(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowname"), QString::number(Window->winId())});
        if (!p.waitForFinished(5000)) return QStringLiteral("<xdotool did not answer>");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QString Status(int panel) {
        Window->UpdateStatus();
        return Window->StatusText(panel);
    }

private:
    std::unique_ptr<TKtMainBlock> FBlock;
    QByteArray FOldHome;
    TWPPDFLaunchProc FOldLaunch;
    TPdfSaveDialog FOldPdfDialog;
    TKtOpenDialog FOldOpen;
    int FLooks = 0;
};

} // namespace

TEST_F(TeacherDayTest, ALetterToTheParentsFromStartToPdf) {
    const auto same = [](const QString& a, const QString& b) {
        return QDir::cleanPath(a) == QDir::cleanPath(b);
    };
    // 1. The first start in a fresh home: the sample collection is there,
    //    an empty letter waits.
    StartProgram();
    Window->resize(1000, 760);
    Window->activateWindow();
    PumpEvents();
    ASSERT_TRUE(KtTextbausteine());
    EXPECT_EQ(KtTextbausteine()->TBAnzahl(), 9);
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Kesto Text [neues Dokument]"));
    // The window manager's title bar names the program once.
    EXPECT_EQ(TitleShown(), QStringLiteral("Kesto Text [neues Dokument]"));
    Shot("01_start");

    // 2. The letterhead: typed in its editor and saved.
    WhenShown<TfrmBriefkopf>([this](TfrmBriefkopf& f) {
        f.vuv->setFocus();
        Type(QString::fromUtf8("Grundschule am See · Seestraße 1 · 12345 Seedorf"), f.vuv);
        f.grab().save(kShots + "walk_02_letterhead.png");
        f.btSave->click();
    });
    Click(QString::fromUtf8("E&xtras › Briefkopf bearbeiten..."));
    ASSERT_TRUE(QFileInfo::exists(KtLetterheadFile()));

    // 3. A new letter on a blank sheet with the letterhead.
    WhenShown<TfrmFormularAuswahl>([](TfrmFormularAuswahl& w) {
        w.cbFormularkopf()->setChecked(true);
        w.btLeeresBlatt()->click();
    });
    Click(QStringLiteral("&Datei › &Neu"));
    EXPECT_TRUE(BlockText(wpIsHeader, wpraOnFirstPage).contains("Grundschule am See"))
        << BlockText(wpIsHeader, wpraOnFirstPage).toStdString();
    EXPECT_FALSE(Editor()->Modified());

    // 4. Typing with umlauts; a typo the spelling will find.
    Editor()->setFocus();
    Type(QString::fromUtf8("Liebe Eltern der Klasse 4b,"), Editor());
    // The status bar counts the words while the first line is typed.
    PumpEvents();
    EXPECT_TRUE(Status(3).startsWith(QString::fromUtf8(" Wörter: 5 "))) << Status(3).toStdString();
    Type(QString::fromUtf8("\ram Freitag ist unser Wandertga. Bitte geben Sie Ihrem Kind ein "
                           "Frühstück und wetterfeste Kleidung mit.\r"),
         Editor());
    EXPECT_EQ(Body(), QString::fromUtf8("Liebe Eltern der Klasse 4b,|am Freitag ist unser "
                                        "Wandertga. Bitte geben Sie Ihrem Kind ein Frühstück "
                                        "und wetterfeste Kleidung mit.|"));
    EXPECT_TRUE(Editor()->Modified());

    // 4a. Ctrl+Z twice and back with Ctrl+Y and Shift+Ctrl+Z: the caret
    //     stays in the text (the status bar counts its page), the text comes
    //     back whole.
    {
        Type(QString::fromUtf8("Grüße"), Editor());
        const QString typed = Body();
        Keys(Editor(), Qt::Key_Z, Qt::ControlModifier);
        Keys(Editor(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_NE(Body(), typed);
        EXPECT_NE(Editor()->TextCursor()->active_paragraph, nullptr);
        EXPECT_EQ(Status(2), QStringLiteral(" Seite 1 von 1"));
        Shot("04a_two_undos");
        Keys(Editor(), Qt::Key_Y, Qt::ControlModifier);
        Keys(Editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Body(), typed);
        EXPECT_EQ(Status(2), QStringLiteral(" Seite 1 von 1"));
        // Taken away again for the letter, from its end.
        Keys(Editor(), Qt::Key_End, Qt::ControlModifier);
        for (int i = 0; i < 5; ++i)
            Keys(Editor(), Qt::Key_Backspace);
        EXPECT_TRUE(Body().endsWith(QString::fromUtf8("Kleidung mit.|"))) << Body().toStdString();
    }

    // 5. The salutation bold, by the toolbar's button.
    TWPSpeedButton* bold = nullptr;
    QStringList hints;
    for (TWPSpeedButton* b : Window->WPToolBar()->findChildren<TWPSpeedButton*>()) {
        hints << b->toolTip();
        if (b->toolTip() == QStringLiteral("Fett")) bold = b;
    }
    ASSERT_NE(bold, nullptr) << hints.join(" | ").toStdString();
    Editor()->SetSelPosLen(0, 27, true);
    bold->click();
    PumpEvents();
    EXPECT_TRUE(Par(0)->IsCharStyle(0, WPSTY_BOLD));
    EXPECT_FALSE(Par(1)->IsCharStyle(0, WPSTY_BOLD));
    Shot("05_typed_and_bold");

    // 5a. The Format dialogs, worked with the mouse and keys. The paragraph
    //     centred: its preview follows before OK.
    Editor()->SetCPPosition(0);
    WhenShown<TWPParagraphProp>([](TWPParagraphProp& d) {
        QWidget* preview = d.findChild<QWidget*>(QStringLiteral("PreviewEditor"));
        const QImage before = preview ? preview->grab().toImage() : QImage();
        d.cbxAlignment->setFocus();
        d.cbxAlignment->setCurrentIndex(2);
        PumpEvents(3);
        if (preview) EXPECT_NE(preview->grab().toImage(), before) << "the preview stays";
        d.grab().save(kShots + "walk_05a_paragraph.png");
        QTest::mouseClick(d.ButOK, Qt::LeftButton);
    });
    Click(QString::fromUtf8("Forma&t › &Absatz..."));
    EXPECT_EQ(Par(0)->AGetDef(WPAT_Alignment, 0), int(paralCenter));
    // A tab at 3 cm: typed, inserted, listed with the decimal comma.
    WhenShown<TWPTabDialog>([](TWPTabDialog& d) {
        d.veInsertTab->setFocus();
        d.veInsertTab->selectAll();
        QTest::keyClicks(d.veInsertTab, QStringLiteral("3"));
        QTest::mouseClick(d.btnInsert, Qt::LeftButton);
        PumpEvents(3);
        QStringList listed;
        for (int i = 0; i < d.TabList->count(); ++i)
            listed << d.TabList->item(i)->text();
        EXPECT_TRUE(listed.join(u'|').contains(QStringLiteral("3,00 cm")))
            << listed.join(u'|').toStdString();
        d.grab().save(kShots + "walk_05a_tabs.png");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    Click(QString::fromUtf8("Forma&t › Ta&bulator..."));
    EXPECT_EQ(Par(0)->TabstopCount(), 1);
    // A second tab by a click into the ruler, past the first.
    {
        TWPRuler* ruler = Window->wpRh();
        ASSERT_NE(ruler, nullptr);
        const QPoint at(ruler->width() / 2, ruler->height() * 3 / 4);
        QTest::mouseMove(ruler, at);
        QTest::mouseClick(ruler, Qt::LeftButton, {}, at);
        PumpEvents();
        EXPECT_EQ(Par(0)->TabstopCount(), 2);
        Shot("05a_ruler_tab");
    }
    // Borders and shading: the shading field shows its value whole;
    // Escape closes the dialog.
    WhenShown<TWPParagraphBord2>([this](TWPParagraphBord2& d) {
        TWPValueEdit* e = d.cpxShadingValue;
        EXPECT_EQ(e->text(), QStringLiteral("100 %"));
        EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), e->width() - 2 * e->height() - 6);
        Keys(&d, Qt::Key_Escape);
    });
    Click(QString::fromUtf8("Forma&t › &Rahmen und Schattierung..."));
    // The numbering gallery: every tab in view.
    WhenShown<TWPBulletDialog>([this](TWPBulletDialog& d) {
        EXPECT_LE(d.PageControl1->tabBar()->sizeHint().width(), d.PageControl1->width());
        Keys(&d, Qt::Key_Escape);
    });
    Click(QString::fromUtf8("Forma&t › Nummerierung und Aufzählung..."));
    // The page: the paper sizes the program knows, also without a printer.
    WhenShown<TWPPageProp>([](TWPPageProp& d) {
        QStringList papers;
        for (int i = 0; i < d.cbxPaperSize->count(); ++i)
            papers << d.cbxPaperSize->itemText(i);
        for (const char* paper : {"DIN A4 210 x 297 mm", "DIN A5 148 x 210 mm"})
            EXPECT_TRUE(papers.contains(QString::fromLatin1(paper)))
                << papers.join(" | ").toStdString();
        EXPECT_EQ(d.cbxPaperSize->currentText(), QStringLiteral("DIN A4 210 x 297 mm"));
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    Click(QString::fromUtf8("Forma&t › &Seite einrichten..."));
    EXPECT_TRUE(Par(0)->IsCharStyle(0, WPSTY_BOLD));
    Shot("05a_formatted");

    // 5b. A table of three columns and two rows by the toolbar's grid, a
    //     check box and a symbol after it.
    Key(Editor(), Qt::Key_End, Qt::ControlModifier);
    {
        TWPSpeedButton* button = Window->WPToolBar()->GetIcon(0, wptgTable, 1);
        ASSERT_NE(button, nullptr);
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* grid = dynamic_cast<TWPTableSelect*>(QApplication::activePopupWidget());
            if (!grid) grid = dynamic_cast<TWPTableSelect*>(QApplication::activeModalWidget());
            if (!grid) return;
            poll.stop();
            const int step = grid->CellSize() + 2;
            const QPoint at(2 + 2 * step + 3, 2 + step + 3);
            QTest::mouseMove(grid->Grid(), at);
            PumpEvents(3);
            grid->grab().save(kShots + "walk_05b_table_grid.png");
            QTest::mouseClick(grid->Grid(), Qt::LeftButton, {}, at);
        });
        poll.start();
        QTest::mouseClick(button, Qt::LeftButton);
        PumpEvents();
        poll.stop();
    }
    int tables = 0;
    for (TParagraph* p = Par(0); p; p = p->NextPar())
        if (p->ParagraphType() == wpIsTable) {
            ++tables;
            EXPECT_EQ(p->RowCount(), 2);
            ASSERT_NE(p->ChildPar(), nullptr);
            EXPECT_EQ(p->ChildPar()->ColCount(), 3);
        }
    EXPECT_EQ(tables, 1);
    Key(Editor(), Qt::Key_End, Qt::ControlModifier);
    Click(QStringLiteral("&Einfügen › Check-Box"));
    {
        bool box = false;
        for (TParagraph* p = Par(0); p; p = p->globalnext())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (p->IsCharObject(i)) box = true;
        EXPECT_TRUE(box) << "no check box in the text";
    }
    Click(QString::fromUtf8("&Einfügen › Symb&ol / Sonderzeichen..."));
    {
        auto* symbol = dynamic_cast<TWPSymbolDlgEx*>(Window->WPDialogCollection.InsertSymbol());
        ASSERT_NE(symbol, nullptr);
        TWPSymbolDialogEx* form = symbol->Form();
        ASSERT_NE(form, nullptr);
        Look(form);
        const std::vector<uint32_t>& listed = form->CharacterGrid->CodePoints();
        const auto euro = std::find(listed.begin(), listed.end(), 0x20ACu);
        ASSERT_NE(euro, listed.end());
        form->ChooseCell(int(euro - listed.begin()));
        QTest::mouseClick(form->OKButton, Qt::LeftButton);
        PumpEvents(3);
    }
    EXPECT_TRUE(AllBodyText().contains(QChar(0x20AC))) << AllBodyText().toStdString();
    Shot("05b_table_box_symbol");

    // 6. F12 and, while its number dialog opens, the code typed at once:
    //    the keys go into the dialog, the module into the letter, no stray
    //    letters into the text.
    Key(Editor(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_FALSE(Editor()->IsSelected());
    WhenShown<TfrmTBNummer>([this](TfrmTBNummer& d) {
        Type("av1", d.edTBCode);
        Key(d.edTBCode, Qt::Key_Return);
        if (d.isVisible()) d.btnOK->click();
    });
    Press(QKeySequence(Qt::Key_F12));
    EXPECT_TRUE(Body().endsWith(
        QString::fromUtf8("arbeitete im Unterricht stets aufmerksam und zuverlässig mit.")))
        << Body().toStdString();
    EXPECT_FALSE(Body().contains("av1"));

    // 7. The closing lines from the pick window (F11), in the collection of
    //    parents' letters: "#" of the module starts the second line.
    Type("\r", Editor());
    WhenShown<TfrmTBSelect>([](TfrmTBSelect& w) {
        // Chosen in the box as the user does (the box reports it as activated).
        const int two = w.cbSammlung->findText("2");
        w.cbSammlung->setCurrentIndex(two);
        Q_EMIT w.cbSammlung->activated(two);
        PumpEvents();
        for (int r = 0; r < w.sgTB->rowCount(); ++r)
            for (int c = 0; c < w.sgTB->columnCount(); ++c)
                if (w.sgTB->item(r, c) && w.sgTB->item(r, c)->text() == "ebgruss") {
                    w.sgTB->cellDoubleClicked(r, 2);
                    return;
                }
        QStringList seen;
        for (int i = 0; i < w.cbSammlung->count(); ++i)
            seen << w.cbSammlung->itemText(i);
        for (int r = 0; r < w.sgTB->rowCount() && r < 3; ++r)
            for (int c = 0; c < w.sgTB->columnCount(); ++c)
                seen << (w.sgTB->item(r, c) ? w.sgTB->item(r, c)->text() : QString("-"));
        ADD_FAILURE() << "no row ebgruss: " << seen.join(" | ").toStdString();
        w.close();
    });
    Press(QKeySequence(Qt::Key_F11));
    EXPECT_TRUE(Body().endsWith(QString::fromUtf8("|Mit freundlichen Grüßen|Ihre Klassenleitung")))
        << Body().toStdString();

    // 8. A grade table for two subjects.
    Type("\r", Editor());
    WhenShown<TfrmKtVUVNotentabelleInsert>([](TfrmKtVUVNotentabelleInsert& d) {
        d.eAnzahlFaecher->setValue(2);
        d.sgDaten->item(0, 1)->setText("Deutsch");
        d.sgDaten->item(1, 1)->setText("Mathematik");
        d.btEinfuegen->click();
    });
    Click(QString::fromUtf8("&Einfügen › Tabelle mit Zensurenfeldern einfügen..."));
    EXPECT_TRUE(AllBodyText().contains("Deutsch")) << AllBodyText().toStdString();
    EXPECT_TRUE(AllBodyText().contains("Mathematik"));
    Shot("08_grade_table");

    // 9. A footer on all pages through the manager; closed, the keys go
    //    into the footer.
    Click(QString::fromUtf8("&Ansicht › Kopfzeile/Fußzeile"));
    TWPManageHeaderFooter* manager = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = dynamic_cast<TWPManageHeaderFooter*>(w); m && m->isVisible()) manager = m;
    ASSERT_NE(manager, nullptr);
    Look(manager);
    manager->btnAddFooter->click();
    PumpEvents();
    QAction* allPages = nullptr;
    for (QMenu* menu : manager->findChildren<QMenu*>())
        if (menu->isVisible())
            for (QAction* a : menu->actions())
                if (a->text() == QStringLiteral("Alle Seiten")) allPages = a;
    ASSERT_NE(allPages, nullptr);
    for (QMenu* menu : manager->findChildren<QMenu*>())
        menu->close();
    allPages->trigger();
    PumpEvents();
    EXPECT_EQ(manager->btnClose->text().remove(u'&').trimmed(), QString::fromUtf8("Schließen"));
    manager->btnClose->click();
    PumpEvents();
    EXPECT_FALSE(manager->isVisible());
    Type(QString::fromUtf8("Elternbrief Wandertag – Klasse 4b"), Editor());
    EXPECT_EQ(BlockText(wpIsFooter, wpraOnAllPages),
              QString::fromUtf8("Elternbrief Wandertag – Klasse 4b"));
    EXPECT_TRUE(Body().startsWith("Liebe Eltern")) << Body().toStdString();
    Shot("09_footer");

    // 10. Spelling with F7: the typo changed, the end told in German.
    Editor()->SetCursorOnText(Editor()->BodyText());
    Editor()->SetCPPosition(0);
    {
        SpellDriver driver;
        driver.OnDialog = [this](platform::TSpellCheckDialog& d) {
            Look(&d);
            if (d.NotFoundWord() == "Wandertga") {
                d.ChangeTo()->setText("Wandertag");
                d.Button(platform::TSpellDialogAction::Change)->click();
            } else {
                d.Button(platform::TSpellDialogAction::Ignore)->click();
            }
        };
        Ui.Plain.clear();
        Press(QKeySequence(Qt::Key_F7));
        EXPECT_TRUE(driver.Asked.contains("Wandertga")) << driver.Asked.join(',').toStdString();
        EXPECT_EQ(Ui.Plain,
                  QStringList{QString::fromUtf8("Die Rechtschreibprüfung ist abgeschlossen.")});
    }
    EXPECT_TRUE(Body().contains("unser Wandertag.")) << Body().toStdString();

    // 11. Ctrl+S on a letter never saved: Save As, starting in the documents
    //     folder (not where the letterhead was saved).
    SaveAnswer = Documents + "Elternbrief.kestodoc";
    Press(QKeySequence(Qt::CTRL | Qt::Key_S));
    ASSERT_EQ(SaveFolders.size(), 1);
    EXPECT_TRUE(same(SaveFolders[0], Documents)) << SaveFolders[0].toStdString();
    ASSERT_TRUE(QFileInfo::exists(SaveAnswer));
    EXPECT_TRUE(ReadFile(SaveAnswer).startsWith("<!Verbora_Format"));
    EXPECT_FALSE(Editor()->Modified());
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Kesto Text [Elternbrief.kestodoc]"));
    const QString before = AllBodyText();

    // 12. Closed and opened again: the same letter, letterhead and footer.
    EXPECT_TRUE(CloseWindow());
    EXPECT_TRUE(Ui.Asked.empty());
    Window.reset();
    Open({SaveAnswer});
    Window->resize(1000, 760);
    PumpEvents();
    EXPECT_EQ(AllBodyText(), before);
    EXPECT_TRUE(BlockText(wpIsHeader, wpraOnFirstPage).contains("Grundschule am See"));
    EXPECT_EQ(BlockText(wpIsFooter, wpraOnAllPages),
              QString::fromUtf8("Elternbrief Wandertag – Klasse 4b"));
    EXPECT_TRUE(Par(0)->IsCharStyle(0, WPSTY_BOLD));
    Shot("12_reopened");

    // 13. As PDF: the letter's words on the page, each module line a line.
    PdfAnswer = Documents + "Elternbrief.pdf";
    Click(QStringLiteral("&Datei › Als PDF speichern..."));
    ASSERT_TRUE(QFileInfo::exists(PdfAnswer));
    ASSERT_EQ(PdfFolders.size(), 1);
    EXPECT_TRUE(same(PdfFolders[0], Documents)) << PdfFolders[0].toStdString();
    const QString pdf = PdfText(PdfAnswer);
    for (const char* words :
         {"Grundschule am See", "Liebe Eltern der Klasse 4b,", "am Freitag ist unser Wandertag.",
          "Frühstück", "Deutsch", "Mathematik", "Elternbrief Wandertag – Klasse 4b"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(words))) << words << "\n" << pdf.toStdString();
    const QStringList lines = pdf.split(u'\n');
    for (const char* line : {"Mit freundlichen Grüßen", "Ihre Klassenleitung"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n" << pdf.toStdString();
    EXPECT_EQ(Launched, QStringList{PdfAnswer});

    // 14. The hurried user. Escape closes a dialog and changes nothing.
    EXPECT_FALSE(Editor()->Modified());
    WhenShown<QDialog>([this](QDialog& d) { Key(&d, Qt::Key_Escape); });
    Click(QString::fromUtf8("Forma&t › &Absatz..."));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(Editor()->Modified());
    // A double click on the toolbar opens the editor's options; Escape
    // again, and the file dialogs still start in the documents folder.
    WhenShown<QDialog>([this](QDialog& d) { Key(&d, Qt::Key_Escape); });
    {
        QWidget* bar = Window->WPToolBar();
        const QPointF at(bar->width() - 5, 5);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, bar->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &dbl);
        PumpEvents();
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(same(Window->DocumentFolder(), Documents))
        << Window->DocumentFolder().toStdString();

    // Quitting with unsaved changes: the German question; Cancel keeps the
    // window and the text, Yes saves and quits, nothing is lost.
    Editor()->SetCursorOnText(Editor()->BodyText());
    TParagraph* lastPar = Editor()->Memo()->Body()->LastPar();
    Editor()->TextCursor()->MoveTo(lastPar, lastPar->CharCount);
    Type(QString::fromUtf8(" Danke für Ihre Hilfe!"), Editor());
    EXPECT_TRUE(Editor()->Modified());
    Ui.Asked.clear();
    Ui.YesNoCancelAnswer = TKtAnswer::Cancel;
    EXPECT_FALSE(CloseWindow());
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Caption, "Achtung");
    EXPECT_EQ(Ui.Asked[0].Text,
              QString::fromUtf8("Möchten Sie die Änderungen im aktuellen Text speichern?"));
    EXPECT_TRUE(AllBodyText().contains(QString::fromUtf8("Danke für Ihre Hilfe!")));
    Ui.YesNoCancelAnswer = TKtAnswer::Yes;
    EXPECT_TRUE(CloseWindow());
    Window.reset();
    Open({SaveAnswer});
    EXPECT_TRUE(AllBodyText().contains(QString::fromUtf8("Danke für Ihre Hilfe!")));
    Shot("14_after_quitting");

    // 15. A letter the colleague wrote in LibreOffice, opened by "Text
    //     öffnen": its words and its bold heading are there.
    const QString letter = LibreOfficeLetter();
    ASSERT_FALSE(letter.isEmpty());
    OpenAnswer = letter;
    Click(QString::fromUtf8("&Datei › Text öf&fnen..."));
    ASSERT_EQ(OpenFolders.size(), 1);
    EXPECT_TRUE(same(OpenFolders[0], Documents)) << OpenFolders[0].toStdString();
    EXPECT_TRUE(Body().contains(QStringLiteral("Einladung zum Elternabend")))
        << Body().toStdString();
    EXPECT_TRUE(Body().contains(QString::fromUtf8("Größe der Räume"))) << Body().toStdString();
    EXPECT_TRUE(Par(0)->IsCharStyle(0, WPSTY_BOLD)) << Par(0)->Text().toStdString();
    EXPECT_EQ(TitleShown(), QStringLiteral("Kesto Text [Elternabend.rtf]"));
    Shot("15_libreoffice_letter");

    // 16. Typed on with umlauts, then saved in every format the window
    //     offers, each opened again: the words are there.
    Editor()->SetCursorOnText(Editor()->BodyText());
    lastPar = Editor()->Memo()->Body()->LastPar();
    Editor()->TextCursor()->MoveTo(lastPar, lastPar->CharCount);
    Type(QString::fromUtf8("\rÜbrigens: Die Brötchen bringt Frau Weiß."), Editor());
    const QString typedLine = QString::fromUtf8("Übrigens: Die Brötchen bringt Frau Weiß.");
    for (const char* suffix : {"kestodoc", "rtf", "html", "txt"}) {
        SCOPED_TRACE(suffix);
        SaveAnswer = Documents + "Elternabend_neu." + suffix;
        Ui.Asked.clear();
        Ui.YesNoCancelAnswer = TKtAnswer::Yes;
        Click(QString::fromUtf8("&Datei › Text speichern &unter..."));
        ASSERT_TRUE(QFileInfo::exists(SaveAnswer));
        EXPECT_FALSE(Editor()->Modified());
        OpenAnswer = SaveAnswer;
        Click(QString::fromUtf8("&Datei › Text öf&fnen..."));
        EXPECT_TRUE(AllBodyText().contains(typedLine)) << AllBodyText().toStdString();
        EXPECT_TRUE(AllBodyText().contains(QString::fromUtf8("Größe der Räume")));
        EXPECT_TRUE(Ui.Errors.isEmpty()) << Ui.Errors.join(u'|').toStdString();
    }
    Shot("16_reopened_text");

    // 17. As PDF and printed into a file: the words on the page.
    OpenAnswer = Documents + "Elternabend_neu.rtf";
    Click(QString::fromUtf8("&Datei › Text öf&fnen..."));
    PdfAnswer = Documents + "Elternabend.pdf";
    Click(QStringLiteral("&Datei › Als PDF speichern..."));
    ASSERT_TRUE(QFileInfo::exists(PdfAnswer));
    const QString letterPdf = PdfText(PdfAnswer);
    for (const QString& words : {QStringLiteral("Einladung zum Elternabend"),
                                 QString::fromUtf8("Größe der Räume"), typedLine})
        EXPECT_TRUE(letterPdf.contains(words)) << words.toStdString() << "\n"
                                               << letterPdf.toStdString();
    const QString printed = Documents + "Elternabend_gedruckt.pdf";
    auto printer = platform::QtPrintDevice::ToPdfFile(printed);
    platform::SetGlobalPrintDevice(printer.get());
    const bool noPrinter = WPNoPrinterInstalled();
    SetWPNoPrinterInstalled(false);
    WhenShown<QPrintDialog>([](QPrintDialog& d) { d.accept(); });
    Press(QKeySequence(Qt::CTRL | Qt::Key_P));
    platform::SetGlobalPrintDevice(nullptr);
    SetWPNoPrinterInstalled(noPrinter);
    ASSERT_TRUE(QFileInfo::exists(printed));
    EXPECT_TRUE(PdfText(printed).contains(typedLine)) << PdfText(printed).toStdString();
    Shot("17_printed");
}
