// The main window's main menu and tool panel: every entry with caption,
// short cut and visibility, and the simple commands behind them, driven
// through the entries with a recording dialog collection and recording
// program forms.
#include "main_window_fixture.h"
#include "modal_dialogs.h"
#include "recording_message_presenter.h"
#include "spell_dialog_driver.h"

#include "app/shell/language_module.h"
#include "engine/accessories/header_footer_manager.h"
#include "engine/document/block_contents.h"
#include "engine/document/text_block.h"
#include "engine/model/text_block_names.h"
#include "engine/model/wp_messages.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "engine/accessories/dialog_framework.h"
#include "engine/accessories/insert_table_dialog.h"
#include "engine/accessories/one_style_dialog.h"
#include "engine/accessories/report_bands_dialog.h"
#include "engine/accessories/style_list_dialog.h"
#include "engine/model/style_sheet.h"

#include "app/shell/info_dialogs.h"
#include "app/shell/kt_date.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/school_forms.h"
#include "app/shell/updates_window.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/section_props.h"
#include "engine/editor/dialog_params.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/editor/set_mode_control.h"
#include "engine/editor/tool_interfaces.h"
#include "engine/merge/report_bands_dialog.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

using kesto::test::SpellDriver;

// Joins the captions of a menu path. The tests below write the same separator literally in their
// path strings and Entry compares whole paths, so a change here without changing those strings
// would leave each submenu path unfound. The ampersands of the captions belong to the path as
// well: "&Datei › &Neu" is found, "Datei › Neu" is not.
const QString kSep = QStringLiteral(" › ");

// Takes the place of the editor's dialog collection and opens nothing, so a command that asks for
// a dialog returns at once and the test can go on without a nested event loop. Requests pile up in
// Calls until the test clears them. A test that sets it as a local object has to take it off the
// editor again before it goes out of scope.
class RecordingCollection : public IWPDialogCollection {
public:
    struct Call {
        TWPCustomRtfEditDialog Kind;
        QString Param;
    };
    std::vector<Call> Calls;
    // The editor of the last request only; earlier ones are overwritten. Null until the first
    // request comes in.
    TWPCustomRtfEdit* Editor = nullptr;
    // Returning true reports the dialog as carried out, though nothing was shown and the document
    // was left alone.
    bool ExecuteFor(TWPCustomRtfEditDialog Kind, TWPCustomRtfEdit* editor,
                    const QString& Param) override {
        Calls.push_back({Kind, Param});
        Editor = editor;
        return true;
    }
};

// A program form that records that it was shown and for what.
class RecordingEditorForm : public TKtEditorForm {
public:
    // The log is borrowed, not owned: it has to outlive the form. InstallForms hands in the
    // fixture's FormLog, so the record is still there after the command has destroyed its form.
    RecordingEditorForm(QStringList* log, QString name) : FLog(log), FName(std::move(name)) {}
    void SetCaption(const QString&) override {}
    // Writes one log entry from the state at the moment of showing, so whatever the command sets
    // on the form beforehand is in it. With the name "Watermark", an editor set and no text, the
    // entry is "Watermark(editor)"; without an editor and with the text "x" it would be
    // "Watermark():x". The result false is that of a dialog left without OK, so effects a test
    // still finds do not depend on a confirmed form.
    bool execute() override {
        *FLog << FName + (Editor ? "(editor)" : "()") + (Text.isEmpty() ? "" : ":" + Text);
        return false;
    }

private:
    QStringList* FLog;
    QString FName;
};

// The counterpart for the options form, which has neither editor nor text to record. It answers
// true, so the command goes down the path of confirmed options.
class RecordingOptionsForm : public TKtOptionsForm {
public:
    explicit RecordingOptionsForm(QStringList* log) : FLog(log) {}
    void SetCaption(const QString&) override {}
    bool execute() override {
        *FLog << QStringLiteral("EditorOptions");
        return true;
    }

private:
    QStringList* FLog;
};

class MainWindowMenusTest : public MainWindowFixture {
protected:
    // The form factories and the band dialog entry are global and would outlast the test. The
    // factories from InstallForms hold a pointer to this fixture, so they must be replaced before
    // the fixture is destroyed, or a later test could call into a dead object. This is done ahead
    // of the base class's own clean-up and also covers tests that stopped early at a failed
    // assertion.
    void TearDown() override {
        KtForms() = TKtFormFactories();
        WPReportBandsDialogEntry() = nullptr;
        MainWindowFixture::TearDown();
    }
    // Every entry of the main menu, submenus after their entry, as
    // "menu › entry › ..."; separators left out.
    static void Walk(QMenu* menu, const QString& prefix, QStringList& out,
                     std::vector<QAction*>& actions) {
        for (QAction* a : menu->actions()) {
            // Skipped before anything is stored, so that paths and actions grow together: the
            // entry at index i of one list belongs to index i of the other. Entry and the menu
            // table test rely on that.
            if (a->isSeparator()) continue;
            const QString path = prefix + kSep + a->text();
            out << path;
            actions.push_back(a);
            // Going down right after the entry itself gives the order of reading: "&Datei ›
            // Sen&den", then its two mail entries, then the next entry of "&Datei". The menu table
            // is written in that order.
            if (a->menu()) Walk(a->menu(), path, out, actions);
        }
    }
    // Fills paths and returns the actions at the same indexes. Top-level menus come in under their
    // bare caption, without a separator. Hidden entries are listed too, since visibility is not
    // asked here. The caller must pass an empty list: paths already in it would shift the indexes
    // against the returned actions.
    std::vector<QAction*> AllEntries(QStringList& paths) {
        std::vector<QAction*> actions;
        for (QAction* top : Window->menuBar()->actions()) {
            paths << top->text();
            actions.push_back(top);
            if (top->menu()) Walk(top->menu(), top->text(), paths, actions);
        }
        return actions;
    }
    // Walks the whole menu anew for each call, so the result belongs to the window open now and no
    // action pointer is kept from a window that was closed. The path must match exactly; of two
    // equal paths the first wins. Null when there is none.
    QAction* Entry(const QString& path) {
        QStringList paths;
        const std::vector<QAction*> actions = AllEntries(paths);
        const qsizetype i = paths.indexOf(path);
        return i < 0 ? nullptr : actions[size_t(i)];
    }
    // Triggers the action directly instead of opening the menu, which lets tests run entries that
    // are hidden, such as "&Ansicht › &Formular-Modus". An entry that is not found fails the test,
    // but the assertion leaves just this helper: the calling test runs on. Events are pumped
    // afterwards so that work the command queued is done before the caller checks.
    void Click(const QString& path) {
        QAction* a = Entry(path);
        ASSERT_NE(a, nullptr) << path.toStdString();
        a->trigger();
        PumpEvents(3);
    }
    // The body's top-level paragraphs joined by "|"; objects as "#",
    // a table as "[table]".
    QString Shapes() {
        QStringList out;
        for (TParagraph* p = Par(0); p; p = p->NextPar()) {
            // A table counts as one shape and its rows and cells are not entered, so text in cells
            // does not show up in the result. Tests that care about rows count them separately.
            if (p->ParagraphType() == wpIsTable) {
                out << QStringLiteral("[table]");
                continue;
            }
            QString s;
            for (int32_t i = 0; i < p->CharCount; ++i)
                s += p->IsCharObject(i) ? QChar('#') : QChar(p->CharItem[size_t(i)]);
            out << s;
        }
        // A document with one empty paragraph and one with no paragraph both give the empty
        // string; two empty paragraphs give "|". A typed "#" looks the same as an object, so the
        // test texts do without it.
        return out.join('|');
    }
    // Has to run before the command that asks for a form. The tests call it ahead of opening the
    // window, and TearDown puts the empty factories back.
    void InstallForms() {
        TKtFormFactories& f = KtForms();
        // The name is copied into the returned factory, because the factory is called long after
        // this function and the temporary string passed to make are gone. A new form is made for
        // each call and handed over to the caller; the shared log is what stays.
        const auto make = [this](const QString& name) {
            return [this, name](QWidget*) -> std::unique_ptr<TKtEditorForm> {
                return std::make_unique<RecordingEditorForm>(&FormLog, name);
            };
        };
        f.Watermark = make("Watermark");
        f.Absatzkontrolle = make("Absatzkontrolle");
        f.NotentabelleInsert = make("NotentabelleInsert");
        f.TabelleAnkreuzfelder = make("TabelleAnkreuzfelder");
        f.EditorOptions = [this](QWidget*) -> std::unique_ptr<TKtOptionsForm> {
            return std::make_unique<RecordingOptionsForm>(&FormLog);
        };
    }
    // Shared by all the recording forms of a test, in the order they were shown. It is not cleared
    // by itself: tests with several clicks clear it before each one.
    QStringList FormLog;
};

// --- the menu table ------------------------------------------------------------------

struct MenuRow {
    const char* path;
    QKeySequence keys;
    // The entry's own flag, not whether a user could reach it. "&Einfügen › Daten&feld" is hidden
    // while its entries "Brief" or "Zeugnis" are listed as visible, since hiding a menu's entry
    // does not change the flags of the actions inside.
    bool visible;
};

TEST_F(MainWindowMenusTest, EveryEntryWithCaptionShortCutAndVisibility) {
    // A default key sequence is empty and equals the short cut of an action that has none. Rows
    // with it therefore also check that no short cut has crept in.
    const QKeySequence none;
    const auto ctrl = [](Qt::Key k) { return QKeySequence(Qt::CTRL | k); };
    const MenuRow rows[] = {
        {"&Datei", none, true},
        {"&Datei › &Neu", ctrl(Qt::Key_N), true},
        {"&Datei › Text öf&fnen...", ctrl(Qt::Key_O), true},
        {"&Datei › Text &speichern", ctrl(Qt::Key_S), true},
        {"&Datei › Text speichern &unter...", none, true},
        {"&Datei › &Drucken...", ctrl(Qt::Key_P), true},
        {"&Datei › Als PDF speichern...", none, true},
        {"&Datei › Sen&den", none, true},
        {"&Datei › Sen&den › &Text als E-Mail-Anlage...", none, true},
        {"&Datei › Sen&den › &PDF-Datei als E-Mail-Anlage...", none, true},
        {"&Datei › Druckvorschau", none, false},
        {"&Datei › &Beenden", none, true},
        {"&Bearbeiten", none, true},
        {"&Bearbeiten › &Rückgängig", ctrl(Qt::Key_Z), true},
        {"&Bearbeiten › &Ausschneiden", ctrl(Qt::Key_X), true},
        {"&Bearbeiten › &Kopieren", ctrl(Qt::Key_C), true},
        {"&Bearbeiten › &Einfügen", ctrl(Qt::Key_V), true},
        {"&Bearbeiten › &Suchen...", ctrl(Qt::Key_F), true},
        {"&Bearbeiten › Ersetzen...", ctrl(Qt::Key_H), true},
        {"&Bearbeiten › Alles &markieren", ctrl(Qt::Key_A), true},
        {"&Ansicht", none, true},
        {"&Ansicht › &Normal", none, true},
        {"&Ansicht › Lay&out", none, true},
        {"&Ansicht › &Formular-Modus", none, false},
        {"&Ansicht › Lineale anzeigen", none, true},
        {"&Ansicht › Werkzeugleiste anzeigen", none, true},
        {"&Ansicht › Statuszeile anzeigen", none, true},
        {"&Ansicht › Lineatur", none, true},
        {"&Ansicht › Kopfzeile/Fußzeile", none, true},
        {"&Ansicht › Seitenbreite", none, true},
        {"&Ansicht › ganze Seite", none, true},
        {"&Ansicht › 75 %", none, true},
        {"&Ansicht › 100 %", none, true},
        {"&Ansicht › 200 %", none, true},
        {"&Einfügen", none, true},
        {"&Einfügen › Seitenwechsel", none, true},
        {"&Einfügen › Neuer Abschnitt", none, true},
        {"&Einfügen › D&atum", none, true},
        {"&Einfügen › &Textfeld", none, true},
        {"&Einfügen › &Textfeld › Seite n von z", none, true},
        {"&Einfügen › &Textfeld › Seitenzahl (z)", none, true},
        {"&Einfügen › &Textfeld › Seitennummer (n)", none, true},
        {"&Einfügen › &Textfeld › Nächste Seite (n+1)", none, true},
        {"&Einfügen › &Textfeld › Wortzahl", none, true},
        {"&Einfügen › &Textfeld › Dateiname", none, true},
        {"&Einfügen › &Textfeld › Uhrzeit", none, true},
        {"&Einfügen › &Textfeld › Datum kurz", none, true},
        {"&Einfügen › &Textfeld › Datum lang", none, true},
        {"&Einfügen › &Textfeld › Jahr", none, true},
        {"&Einfügen › &Textfeld › Monat", none, true},
        {"&Einfügen › &Textfeld › Wochentag", none, true},
        {"&Einfügen › &Textfeld › Schuljahr", none, true},
        {"&Einfügen › &Textfeld › Halbjahr", none, true},
        {"&Einfügen › &Textfeld › Halbjahr12", none, true},
        {"&Einfügen › &Textfeld › Feld...", none, true},
        {"&Einfügen › &Textfeld › Zufallszahl 1-10", none, false},
        {"&Einfügen › &Textfeld › Zufallszahl 1-100", none, false},
        {"&Einfügen › Daten&feld", none, false},
        {"&Einfügen › Daten&feld › Brief", none, true},
        {"&Einfügen › Daten&feld › Schuldaten", none, true},
        {"&Einfügen › Daten&feld › Schüler", none, true},
        {"&Einfügen › Daten&feld › Zeugnis", none, true},
        {"&Einfügen › Auswahltext...", none, true},
        {"&Einfügen › Textmarke einfügen...", none, true},
        {"&Einfügen › Dokumentvariable...", none, true},
        {"&Einfügen › Datenfeld einfügen...", none, true},
        {"&Einfügen › Formularfeld &einfügen...", none, true},
        {"&Einfügen › Textblock-Auswahlfeld einfügen", none, true},
        {"&Einfügen › Tabelle mit Ankreuzfeldern einfügen...", none, true},
        {"&Einfügen › Tabelle mit Zensurenfeldern einfügen...", none, true},
        {"&Einfügen › Datei einfügen...", none, true},
        {"&Einfügen › Felder aktualisieren", QKeySequence(Qt::Key_F5), true},
        {"&Einfügen › Briefkopf", none, true},
        {"&Einfügen › &Bild...", none, true},
        {"&Einfügen › &Bild... › an Cursorposition in Text einfügen", none, true},
        {"&Einfügen › &Bild... › frei verschiebbar auf Seite einfügen", none, true},
        {"&Einfügen › &Bild... › Bildposition und Textumbruch ändern", none, true},
        {"&Einfügen › Hintergrundbild / Rahmen...", none, true},
        {"&Einfügen › Symb&ol / Sonderzeichen...", none, true},
        {"&Einfügen › Ankreuzfelder...", none, true},
        {"&Einfügen › Check-Box", none, true},
        {"&Einfügen › &Linie", ctrl(Qt::Key_L), true},
        {"Forma&t", none, true},
        {"Forma&t › &Zeichen", none, true},
        {"Forma&t › &Absatz...", none, true},
        {"Forma&t › Nummerierung und Aufzählung...", none, true},
        {"Forma&t › &Rahmen und Schattierung...", none, true},
        {"Forma&t › Ta&bulator...", none, true},
        {"Forma&t › Zeilen- und Seitenumbruch...", none, true},
        {"Forma&t › Formatierung entfernen", none, true},
        {"Forma&t › Stilvorlagen...", none, true},
        {"Forma&t › &Seite einrichten...", none, true},
        {"E&xtras", none, true},
        {"E&xtras › &Rechtschreibprüfung", QKeySequence(Qt::Key_F7), true},
        {"E&xtras › Rechtschreibprüfung Einstellungen...", none, true},
        {"E&xtras › Textbausteine", none, true},
        {"E&xtras › Textbausteine › Textbausteinsammlung bearbeiten...", none, true},
        {"E&xtras › Textbausteine › Textbaustein einfügen...", QKeySequence(Qt::Key_F12), true},
        {"E&xtras › Textbausteine › Textbausteine aus Tabelle auswählen...",
         QKeySequence(Qt::Key_F11), true},
        {"E&xtras › &Tabellen", none, true},
        {"E&xtras › &Tabellen › Tabelle einfügen...", none, true},
        {"E&xtras › &Tabellen › Zeilen löschen", none, true},
        {"E&xtras › &Tabellen › Spalten löschen", none, true},
        {"E&xtras › &Tabellen › Zellen teilen", none, true},
        {"E&xtras › &Tabellen › Zellen verbinden", none, true},
        {"E&xtras › &Tabellen › Zellen horizontal verbinden", none, true},
        {"E&xtras › &Tabellen › Zellen vertikal verbinden", none, true},
        {"E&xtras › &Tabellen › Gedrehten Text einfügen...", none, true},
        {"E&xtras › &Tabellen › Tabelle an Cursorposition teilen", none, true},
        {"E&xtras › &Tabellen › &Gitterlinien anzeigen", none, true},
        {"E&xtras › &Tabellen › Tabelleneigenschaften...", none, true},
        {"E&xtras › Wörter markieren...", none, false},
        {"E&xtras › Lückentext...", none, true},
        {"E&xtras › Texteingabe-Hilfen...", none, false},
        {"E&xtras › Feld löschen", none, false},
        {"E&xtras › Datenband bearbeiten...", none, true},
        {"E&xtras › Benutzerdaten...", none, false},
        {"E&xtras › Briefkopf bearbeiten...", none, true},
        {"E&xtras › Textverarbeitung anpassen...", none, true},
        {"Spe&zial", none, false},
        {"Spe&zial › View=Normal", none, true},
        {"Spe&zial › RFT-Variable einfügen", none, true},
        {"Hilfe", none, true},
        {"Hilfe › Programmsymbol auf Desktop", none, true},
        {"Hilfe › Kestel Software - Internetseite", none, true},
        {"Hilfe › Kestel Software - Hilfeseite", none, true},
        {"Hilfe › Updates...", none, true},
        {"Hilfe › Inf&o...", none, true},
    };
    Open();
    QStringList paths;
    const std::vector<QAction*> actions = AllEntries(paths);
    // The expected captions are compared as a whole list first. One comparison covers missing,
    // extra, doubled and misplaced entries, and its output shows where the two lists part.
    QStringList expected;
    for (const MenuRow& r : rows)
        expected << QString::fromUtf8(r.path);
    // The same entries in the same order: nothing missing, nothing twice.
    EXPECT_EQ(paths, expected);
    // The list comparison above does not stop the test, so short cuts and visibility are still
    // checked when the captions differ. Rows without an entry were reported there and are skipped
    // here, which also keeps the index -1 out of the vector.
    for (const MenuRow& r : rows) {
        const qsizetype i = paths.indexOf(QString::fromUtf8(r.path));
        if (i < 0) continue;
        const QAction* a = actions[size_t(i)];
        EXPECT_EQ(a->shortcut(), r.keys) << r.path;
        EXPECT_EQ(a->isVisible(), r.visible) << r.path;
    }
    // "Spe&zial" shows with the first argument "EDIT".
    Window.reset();
    // A second window is needed because the argument is passed in when the window opens. The first
    // one, opened without arguments, had to hide the same menu according to its row in the table.
    Open({QStringLiteral("EDIT")});
    EXPECT_TRUE(Entry(QStringLiteral("Spe&zial"))->isVisible());
}

TEST_F(MainWindowMenusTest, MenuImagesFromTheResources) {
    const struct {
        const char* path;
        bool image;
    } cases[] = {
        {"&Datei › &Neu", true},           {"&Datei › Text öf&fnen...", true},
        {"&Datei › Sen&den", true},        {"&Datei › Als PDF speichern...", false},
        {"&Bearbeiten › &Einfügen", true}, {"&Einfügen", false},
        {"&Einfügen › &Bild...", true},    {"E&xtras › &Rechtschreibprüfung", true},
        {"Hilfe › Inf&o...", true},
    };
    Open();
    // The expectation is an equality, so entries listed with false must really be without a
    // picture. "&Einfügen" stands for two different entries here: the one in the edit menu has a
    // picture, the top-level menu of the same caption has none.
    for (const auto& c : cases) {
        QAction* a = Entry(QString::fromUtf8(c.path));
        ASSERT_NE(a, nullptr) << c.path;
        // An image that names a missing resource would draw nothing.
        EXPECT_EQ(!a->icon().pixmap(16, 16).isNull(), c.image) << c.path;
    }
    QMenu* datei = Entry(QStringLiteral("&Datei"))->menu();
    // popup returns at once, unlike exec, so the test can take the picture while the menu is open
    // and then hide it. The picture is for looking at: no expectation depends on it or on whether
    // it could be saved.
    datei->popup(QPoint(0, 0));
    PumpEvents();
    datei->grab().toImage().save(QStringLiteral("/tmp/mw_png/menus_datei.png"));
    datei->hide();
}

// --- the engine's dialogs ------------------------------------------------------------

TEST_F(MainWindowMenusTest, EngineDialogsGetTheirKindAndParameters) {
    struct Case {
        const char* path;
        TWPCustomRtfEditDialog kind;
        QString param;
    };
    const Case cases[] = {
        {"&Bearbeiten › &Suchen...", wpdiaFind, QStringLiteral("@@<FIND>@@=")},
        {"&Bearbeiten › Ersetzen...", wpdiaReplace, QStringLiteral("=")},
        {"&Ansicht › Kopfzeile/Fußzeile", wpdiaManageHeaderFooter,
         QString::fromLatin1(kHeaderFooterParam)},
        {"&Einfügen › Symb&ol / Sonderzeichen...", wpdiaInsertSymbol,
         QStringLiteral("modeless,okbutton")},
        {"Forma&t › &Absatz...", wpdiaParagraphProp, QString()},
        {"Forma&t › Nummerierung und Aufzählung...", wpdiaBulletOutline, QString()},
        {"Forma&t › &Rahmen und Schattierung...", wpdiaBorders, QString()},
        {"Forma&t › Ta&bulator...", wpdiaTabstops, QString()},
        {"Forma&t › Stilvorlagen...", wpdiaEditStyleSheet,
         QStringLiteral("novaluelist,nocss,nooverwrite")},
        {"Forma&t › &Seite einrichten...", wpdiaSectionPageSetup,
         QStringLiteral("@SECT@,printerpapers,headerfootermargins,noprinterupdate")},
        {"E&xtras › &Tabellen › Tabelle einfügen...", wpdiaTable, QString()},
    };
    OpenText({"Text"});
    RecordingCollection dialogs;
    // Replaces the collection the window gave its editor, so the test sees the raw request: the
    // kind of dialog and its parameter string. How the window's own collection hands such a
    // request on is the subject of EngineDialogEntriesReachTheWindowsCollection.
    Editor()->SetWPDialogCollection(&dialogs);
    for (const Case& c : cases) {
        // Cleared for each entry so that the size of one proves that this click made exactly one
        // request. The assertion on the size also has to come before Calls[0] is read.
        dialogs.Calls.clear();
        Click(QString::fromUtf8(c.path));
        ASSERT_EQ(dialogs.Calls.size(), 1u) << c.path;
        EXPECT_EQ(dialogs.Calls[0].Kind, c.kind) << c.path;
        EXPECT_EQ(dialogs.Calls[0].Param, c.param) << c.path;
        EXPECT_EQ(dialogs.Editor, Editor()) << c.path;
    }
    // The header and footer manager offers the eight ranges.
    EXPECT_EQ(QString::fromLatin1(kHeaderFooterParam).split(',').size(), 9);
    // Without a collection the entries do nothing and nothing breaks.
    Editor()->SetWPDialogCollection(nullptr);
    // The second round runs the same entries with the null collection, apart from search and
    // replace, which are left out. The unchanged text afterwards shows that none of them put
    // anything into the document.
    for (const Case& c : cases)
        if (c.kind != wpdiaFind && c.kind != wpdiaReplace) Click(QString::fromUtf8(c.path));
    EXPECT_EQ(Shapes(), QStringLiteral("Text"));
}

// A dialog component that records what its slot was asked for.
class RecordingDialog : public TWPCustomAttrDlg {
public:
    // The id has to be in place before the component goes into a slot. The test gives the
    // component the same number as its slot.
    explicit RecordingDialog(int id) { FImplementsID = id; }
    // Parameters and editor are read while the command is running, since they are what the
    // collection set for this one call. The answer true stands for a dialog confirmed with OK.
    bool Execute() override {
        Calls << OnShowParams();
        Editors.push_back(EditBox());
        return true;
    }
    QStringList Calls;
    std::vector<TWPCustomRtfEdit*> Editors;
};

TEST_F(MainWindowMenusTest, EngineDialogEntriesReachTheWindowsCollection) {
    struct Case {
        const char* path;
        int slot;
        QString param;
    };
    const Case cases[] = {
        {"&Ansicht › Kopfzeile/Fußzeile", wpdkManageHeaderFooter,
         QString::fromLatin1(kHeaderFooterParam)},
        {"&Einfügen › Symb&ol / Sonderzeichen...", wpdkInsertSymbol,
         QString::fromLatin1(kSymbolDialogParam)},
        {"Forma&t › &Absatz...", wpdkParagraphDialog, QString()},
        {"Forma&t › Nummerierung und Aufzählung...", wpdkBulletAndOutlineDialog, QString()},
        {"Forma&t › &Rahmen und Schattierung...", wpdkBorderDialog, QString()},
        {"Forma&t › Ta&bulator...", wpdkTabDialog, QString()},
        {"Forma&t › Stilvorlagen...", wpdkStylesheetDialog, QString::fromLatin1(kStyleDialogParam)},
        {"Forma&t › &Seite einrichten...", wpdkPageDialog,
         QString::fromLatin1(kSectionPageSetupParam)},
        {"E&xtras › &Tabellen › Tabelle einfügen...", wpdkTableDialog, QString()},
    };
    OpenText({"Text"});
    // The editor keeps the collection the window gave it, and only the components in its slots are
    // exchanged. That puts the whole way from menu entry to slot under test.
    ASSERT_EQ(Editor()->WPDialogCollection(), &Window->WPDialogCollection);
    std::vector<std::unique_ptr<RecordingDialog>> dialogs;
    // Fills every slot, not just those in the table. A command that went to a wrong slot would
    // otherwise meet a real dialog or none; here it leaves a call in another recorder, which the
    // sum below finds.
    for (int id = 1; id <= kDialogKindCount; ++id) {
        dialogs.push_back(std::make_unique<RecordingDialog>(id));
        Window->WPDialogCollection.SetSlot(id, dialogs.back().get());
    }
    for (const Case& c : cases) {
        for (auto& d : dialogs)
            d->Calls.clear();
        Click(QString::fromUtf8(c.path));
        // Slot numbers start at 1 and the vector at 0, so slot 1 is dialogs[0]. The same shift is
        // used where the tab dialog is destroyed at the end.
        RecordingDialog* d = dialogs[size_t(c.slot - 1)].get();
        ASSERT_EQ(d->Calls.size(), 1) << c.path;
        EXPECT_EQ(d->Calls[0], c.param) << c.path;
        EXPECT_EQ(d->Editors.back(), Editor()) << c.path;
        // Adding up the calls of all recorders shows that the entry reached the expected slot and
        // no second one: the call found above is already the one allowed.
        int calls = 0;
        for (auto& other : dialogs)
            calls += int(other->Calls.size());
        EXPECT_EQ(calls, 1) << c.path;
    }
    // A component that goes leaves its slot empty; the entry does nothing.
    dialogs[wpdkTabDialog - 1].reset();
    // Destroying the component was enough: nobody told the collection, and yet its slot reads
    // null. The recorders that go at the end of this test leave their slots in the same way, so
    // the window holds no pointers to them.
    EXPECT_EQ(Window->WPDialogCollection.TabDialog(), nullptr);
    Click(QStringLiteral("Forma&t › Ta&bulator..."));
    EXPECT_EQ(Shapes(), QStringLiteral("Text"));
}

// The insert-table entry opens the window's own insert-table dialog:
// Cancel leaves the document as it was, OK puts the table at the cursor.
TEST_F(MainWindowMenusTest, InsertTableEntryOpensTheWindowsTableDialog) {
    OpenText({"Text"});
    ASSERT_NE(Window->WPDialogCollection.TableDialog(), nullptr);
    Editor()->SetModified(false);
    int shown = 0;
    // Must be called before the click. The dialog is modal and the click does not return until it
    // is closed, so the answer is queued first and runs inside the dialog's own event loop. The
    // answer ok is captured by value because the parameter is gone by then; shown is captured by
    // reference and lives in the test.
    const auto answer = [&](bool ok) {
        QTimer::singleShot(0, [&shown, ok] {
            auto* f = dynamic_cast<TWPTableDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr) << "no insert-table dialog";
            ++shown;
            if (ok)
                f->btnOk->click();
            else
                f->btnCancel->click();
        });
    };
    // Cancel is tried first, on a document marked unmodified, so that both checks speak for
    // themselves: unchanged text and an unset flag after Cancel, then a table and a set flag after
    // OK. The counter shows that a dialog really came up each time.
    answer(false);
    Click(QStringLiteral("E&xtras › &Tabellen › Tabelle einfügen..."));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Shapes(), QStringLiteral("Text"));
    EXPECT_FALSE(Editor()->Modified());
    answer(true);
    Click(QStringLiteral("E&xtras › &Tabellen › Tabelle einfügen..."));
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(Shapes().contains(QStringLiteral("[table]"))) << Shapes().toStdString();
    EXPECT_TRUE(Editor()->Modified());
}

// The window's own header and footer manager: opened from the view menu in
// German, it makes a header that the page shows.
TEST_F(MainWindowMenusTest, HeaderAndFooterManagerFromTheViewMenu) {
    // The program's German texts, as its start-up loads them; the engine's
    // English texts are put back for the tests after this one.
    struct English {
        // Done in a destructor so that it also happens when an assertion ends the test early. The
        // guard is declared before the German language object and is therefore destroyed after it,
        // so the English texts are loaded last and stay.
        ~English() {
            WPConstsStartup();
            ResetTextBlockKindNames();
        }
    } english;
    kesto::TDataWPLanguage language;
    OpenText({"Brief an die Eltern"});
    auto* dlg =
        dynamic_cast<TWPManageHeaderFooterDlg*>(Window->WPDialogCollection.ManageHeaderFooter());
    ASSERT_NE(dlg, nullptr);
    // This manager is modeless: the click returns with the form still open, so the test goes on to
    // use it directly and no answer has to be queued beforehand as for the modal dialogs.
    Click(QStringLiteral("&Ansicht › Kopfzeile/Fußzeile"));
    TWPManageHeaderFooter* form = dlg->Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Kopf- und Fußzeilen"));
    EXPECT_EQ(form->btnAddHeader->text(), QStringLiteral("Kopfzeile hinzufügen"));
    EXPECT_EQ(form->BuildAddMenu(1)->actions().size(), 8);
    form->AddHeaderFooterText(1, wpraOnAllPages, 0, false);
    ASSERT_EQ(Editor()->CursorOnText()->Kind(), wpIsHeader);
    Editor()->InputString(QStringLiteral("Grundschule am See"));
    // Taken while the cursor is still in the new header. After GoToBody the same call gives the
    // body text, and the header could no longer be checked for being shown on the page.
    TWPRTFDataBlock* header = Editor()->CursorOnText();
    form->GoToBody();
    EXPECT_EQ(Editor()->CursorOnText(), Editor()->BodyText());
    EXPECT_TRUE(header->IsVisible(Editor()->Memo()));
    ASSERT_EQ(form->AllHeaderFooter->count(), 1);
    EXPECT_TRUE(form->AllHeaderFooter->item(0)->text().startsWith(QStringLiteral("Kopfzeile")))
        << form->AllHeaderFooter->item(0)->text().toStdString();
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    form->grab().toImage().save(QStringLiteral("/tmp/mw_png/header_footer_manager.png"));
    PumpEvents();
    Grab(QStringLiteral("header_footer_window"));
    form->CloseManager();
    EXPECT_FALSE(form->isVisible());
}

// The editor's style requests reach the window's style definition dialog
// through the window's handler, each opening its own kind; Cancel leaves the
// document's styles as they were.
TEST_F(MainWindowMenusTest, StyleRequestsOpenTheStyleDefinitionByKind) {
    OpenText({"Brief an die Eltern"});
    auto* dlg = dynamic_cast<TWPOneStyleDlg*>(Window->WPDialogCollection.StyleDialog());
    ASSERT_NE(dlg, nullptr);
    TWPRTFStyleCollection* styles = Editor()->ParStyles();
    ASSERT_NE(styles, nullptr);
    // Gives the document a style with a known name and makes it the active one, so that the
    // request to edit the current style has something to show. The snapshot of the styles is taken
    // after this, as the addition itself is a change.
    styles->AddStyle(QStringLiteral("Anrede"));
    Editor()->SetActiveStyleName(QStringLiteral("Anrede"));
    const QByteArray before = styles->GetWPCSSBytes();
    const int count = styles->Count();
    // Remembered and compared instead of expected to be false: the preparation above may itself
    // have marked the document, and the test is about what the two cancelled dialogs do.
    const bool modified = Editor()->Modified();
    for (auto [kind, name] : {std::pair{wpdiaCreateNewStyle, GetEngineMessage(meNewStyleName)},
                              std::pair{wpdiaEditCurrentStyle, QStringLiteral("Anrede")}}) {
        QString shown;
        bool formIsTheComponents = false;
        // Registered before the request because the dialog is modal and blocks the call below
        // until it is closed. The size is set to 30 before Cancel so that there is an edit to
        // throw away; without it, unchanged styles afterwards would prove nothing.
        OnNextModal([&](QWidget* w) {
            auto* form = dynamic_cast<TWPOneStyleDefinition*>(w);
            ASSERT_NE(form, nullptr);
            formIsTheComponents = form == dlg->Form();
            shown = form->NameEdit->text();
            form->SizeCombo->setEditText(QStringLiteral("30"));
            form->btnCancel->click();
        });
        bool handled = false;
        // Calls the handler that the window put on the editor, in place of a click, since these
        // requests come from the editor. The expected name depends on the kind: the engine's text
        // for a new style, or "Anrede" for the current one.
        Editor()->OnOpenDialog(Editor(), kind, handled);
        EXPECT_TRUE(formIsTheComponents) << int(kind);
        EXPECT_EQ(shown, name) << int(kind);
    }
    EXPECT_EQ(styles->Count(), count);
    EXPECT_EQ(styles->GetWPCSSBytes(), before);
    EXPECT_EQ(Editor()->Modified(), modified);
}

// The format menu's style list: the window's own component, with the menu's
// words for the run; Cancel after deleting a style leaves the document's
// styles as they were.
TEST_F(MainWindowMenusTest, StyleListFromTheFormatMenu) {
    OpenText({"Brief an die Eltern"});
    auto* dlg = dynamic_cast<TWPStyleDlg*>(Window->WPDialogCollection.StylesheetDialog());
    ASSERT_NE(dlg, nullptr);
    TWPRTFStyleCollection* styles = Editor()->ParStyles();
    styles->AddStyle(QStringLiteral("Anrede"));
    const QByteArray before = styles->GetWPCSSBytes();
    kesto::test::TRecordingMessagePresenter messages;
    // Deleting a style asks for confirmation. The recorder answers yes, so the deletion goes ahead
    // inside the dialog and Cancel has something to take back. The recorder is declared before the
    // scope that installs it and so outlives it.
    messages.YesNoAnswer = true;
    kesto::test::ScopedMessagePresenter scope(&messages);
    // Each value starts as the opposite of what is expected below. If the dialog did not come up,
    // the handler would not run and all three expectations would fail.
    bool listed = false, valueList = true, locate = false;
    OnNextModal([&](QWidget* w) {
        auto* form = dynamic_cast<TWPStyleDefinition*>(w);
        ASSERT_NE(form, nullptr);
        listed = !form->ListBox1->findItems(QStringLiteral("Anrede"), Qt::MatchExactly).isEmpty();
        valueList = dlg->ShowValueList;
        locate = form->LocateThisStyleInText->isVisibleTo(form);
        form->SelectStyle(QStringLiteral("Anrede"));
        form->DelStyle->click();
        form->btnCancel->click();
    });
    Click(QStringLiteral("Forma&t › Stilvorlagen..."));
    EXPECT_TRUE(listed);
    EXPECT_FALSE(valueList);
    EXPECT_TRUE(locate);
    // One question shows that the delete button got as far as asking. Only with that do the
    // unchanged style bytes say something about Cancel.
    EXPECT_EQ(messages.Questions.size(), 1);
    EXPECT_EQ(styles->GetWPCSSBytes(), before);
    EXPECT_NE(styles->FindStyle(QStringLiteral("Anrede")), nullptr);
}

TEST_F(MainWindowMenusTest, FontDialogGoesToTheEditorAndSpellingToTheWindowsChecker) {
    OpenText({"Text"});
    std::vector<TWPCustomRtfEditDialog> asked;
    // Takes the place of the window's handler and reports the request as handled, so that no font
    // dialog opens and blocks the test. The same handler would also record requests of other
    // kinds; the comparison with a list of one rules them out.
    Editor()->OnOpenDialog = [&](TWPCustomRtfEdit*, TWPCustomRtfEditDialog kind, bool& handled) {
        asked.push_back(kind);
        handled = true;
    };
    std::vector<TWPStartSpellcheckMode> spell;
    Editor()->OnStartSpellCheck = [&](TWPCustomRtfEdit*, TWPStartSpellcheckMode mode) {
        spell.push_back(mode);
    };
    SpellDriver driver;
    int settings = 0;
    // The settings dialog is modal; rejecting it from here lets the click return. The counter
    // shows that it was opened once.
    driver.OnSettings = [&](platform::TSpellSettingsDialog& d) {
        ++settings;
        d.reject();
    };
    Click(QStringLiteral("Forma&t › &Zeichen"));
    Click(QStringLiteral("E&xtras › &Rechtschreibprüfung"));
    Click(QStringLiteral("E&xtras › Rechtschreibprüfung Einstellungen..."));
    EXPECT_EQ(asked, std::vector<TWPCustomRtfEditDialog>{wpdiaFontSelect});
    // The check and the settings are the window's spell checker's own: the
    // editor's start hook is not asked.
    EXPECT_TRUE(spell.empty());
    EXPECT_TRUE(driver.Asked.isEmpty());
    EXPECT_EQ(Ui.Plain.value(0), QStringLiteral("Die Rechtschreibprüfung ist abgeschlossen."));
    EXPECT_EQ(settings, 1);
    // Both hooks refer to local lists of this test, while the editor lives on until the fixture is
    // cleaned up. They are taken off so that a late request cannot write into lists that no longer
    // exist.
    Editor()->OnOpenDialog = nullptr;
    Editor()->OnStartSpellCheck = nullptr;
}

TEST_F(MainWindowMenusTest, ReportBandDialogWithTheSchoolDatabases) {
    OpenText({"Text", "Daten", "Ende"});
    Par(1)->SetParagraphType(wpIsReportDataBand);
    // The paragraph type was changed directly in the model. The layout is made anew so that the
    // screen position asked for further down is that of the band with its bar.
    Editor()->ReformatAll(true, true);
    PumpEvents();
    // The band editor for the window's own report engine, with the school
    // data's three databases.
    Click(QStringLiteral("E&xtras › Datenband bearbeiten..."));
    auto* dlg = dynamic_cast<TWPReportBandsDialog*>(Window->WPDialogCollection.ReportBandsDialog());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->SuperMerge(), &Window->WPSuperMerge);
    EXPECT_EQ(dlg->EditBox(), Editor());
    EXPECT_TRUE(dlg->AutoActivate());
    EXPECT_TRUE(dlg->StayOnTop());
    EXPECT_FALSE(dlg->ShowFormulas());
    EXPECT_FALSE(dlg->ShowInsertField());
    EXPECT_TRUE(dlg->ShowAddDeleteButton());
    TWPReportBandsDialogForm* form = dlg->Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    QStringList databases;
    for (int i = 0; i < form->DatabaseCombo->count(); ++i)
        databases << form->DatabaseCombo->itemText(i);
    EXPECT_EQ(databases, (QStringList{"Klasse", "Schueler", "Zeugnis"}));
    // The cursor stands in plain text: nothing to show.
    EXPECT_FALSE(form->BandTypeCombo->isEnabled());

    // A click into the band fills the form.
    int32_t k = -1, x = 0, y = 0;
    ASSERT_TRUE(Editor()->Memo()->GetXYPositionAtRTF(nullptr, Par(1), 1, k, x, y,
                                                     {wpUseBaseline, wpCalcScrolling}));
    // The band's text stands below its bar: the point lies inside the text.
    const QPoint at(x + 1, y + 6);
    QWidget* viewport = Editor()->viewport();
    const QPointF global(viewport->mapToGlobal(at));
    // Move, press and release are sent to the viewport as a mouse would cause them, so the click
    // passes through the editor's own mouse handling and the open form learns of the new position
    // that way. Setting the cursor in code would leave this path untested.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), global, Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(viewport, &move);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      {});
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, {});
    QCoreApplication::sendEvent(viewport, &release);
    PumpEvents();
    EXPECT_EQ(Editor()->ActiveParagraph(), Par(1));
    EXPECT_TRUE(form->BandTypeCombo->isEnabled());
    // Index 1 stands for the data band set at the start of the test, and index 0, chosen next,
    // turns the paragraph into a header band. A new order of the list's entries would have to be
    // followed here.
    EXPECT_EQ(form->BandTypeCombo->currentIndex(), 1);
    // A choice there changes the band of the window's document.
    form->BandTypeCombo->setCurrentIndex(0);
    EXPECT_EQ(Par(1)->ParagraphType(), wpIsReportHeaderBand);

    // What the command asks of the entry.
    std::vector<TWPReportBandsDialogOptions> shown;
    TWPCustomRtfEdit* editor = nullptr;
    // The real entry is kept and put back right after the click, before the assertions, because
    // the replacement refers to local variables. An assertion that ended the test early would
    // otherwise leave a global function pointing to them.
    const ReportBandsDialogEntry real = WPReportBandsDialogEntry();
    WPReportBandsDialogEntry() = [&](TWPCustomRtfEdit* e, const TWPReportBandsDialogOptions& o) {
        editor = e;
        shown.push_back(o);
        return true;
    };
    Click(QStringLiteral("E&xtras › Datenband bearbeiten..."));
    WPReportBandsDialogEntry() = real;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(editor, Editor());
    // These are the options as the command passes them; the properties checked on the dialog above
    // are what became of them. Adding and deleting are two options here but a single property of
    // the dialog.
    const TWPReportBandsDialogOptions& o = shown[0];
    EXPECT_EQ(o.DataBases, (QStringList{"Klasse", "Schueler", "Zeugnis"}));
    EXPECT_TRUE(o.AutoActivate);
    EXPECT_TRUE(o.StayOnTop);
    EXPECT_FALSE(o.AllowFormulas);
    EXPECT_FALSE(o.AllowFieldInsertion);
    EXPECT_TRUE(o.ShowAddButton);
    EXPECT_TRUE(o.ShowDeleteButton);
    EXPECT_EQ(o.SuperMerge, &Window->WPSuperMerge);
}

// --- the program's dialogs -----------------------------------------------------------

TEST_F(MainWindowMenusTest, ProgramDialogsGetTheEditor) {
    struct Case {
        const char* path;
        const char* shown;
    };
    const Case cases[] = {
        {"&Einfügen › Tabelle mit Ankreuzfeldern einfügen...", "TabelleAnkreuzfelder(editor)"},
        {"&Einfügen › Tabelle mit Zensurenfeldern einfügen...", "NotentabelleInsert(editor)"},
        {"&Einfügen › Hintergrundbild / Rahmen...", "Watermark(editor)"},
        {"Forma&t › Zeilen- und Seitenumbruch...", "Absatzkontrolle(editor)"},
    };
    InstallForms();
    OpenText({"Text"});
    for (const Case& c : cases) {
        // Cleared before each click, so the comparison with a list of one also shows that the
        // entry opened one form and no other.
        FormLog.clear();
        Click(QString::fromUtf8(c.path));
        EXPECT_EQ(FormLog, QStringList{QString::fromUtf8(c.shown)}) << c.path;
    }
    // The background dialog leaves the document modified.
    EXPECT_TRUE(Editor()->Modified());
}

TEST_F(MainWindowMenusTest, EditorOptionsFromTheMenuAndTheToolbar) {
    InstallForms();
    Open();
    // The first round uses the menu entry, the second a double click on the toolbar. Both must end
    // in the same single options form, and both start from the same made-up folder so that a
    // change of it would be noticed.
    for (int how = 0; how < 2; ++how) {
        FormLog.clear();
        // A folder that no code would choose by itself. The recording form answers true, so the
        // path for confirmed options runs, and this value must still be there afterwards.
        Window->DialogDir = QStringLiteral("/elsewhere/");
        if (how == 0) {
            Click(QStringLiteral("E&xtras › Textverarbeitung anpassen..."));
        } else {
            QWidget* bar = reinterpret_cast<QWidget*>(Window->WPToolBar());
            QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &dbl);
        }
        EXPECT_EQ(FormLog, QStringList{"EditorOptions"}) << how;
        // The document dialogs stay where the user's documents are; the
        // program's data folder is no place for a letter.
        EXPECT_EQ(Window->DialogDir, QStringLiteral("/elsewhere/")) << how;
        EXPECT_NE(Window->DocumentFolder(), KtProg()->DataDir()) << how;
    }
}

// --- simple commands -----------------------------------------------------------------

TEST_F(MainWindowMenusTest, PageBreakAndDate) {
    OpenText({"Hallo"});
    // Position 5 is the end of "Hallo", so the date is put behind the word. The expected date is a
    // constant and not the day of the run, so the test needs the program's date to be fixed.
    Editor()->SetCPPosition(5);
    Click(QStringLiteral("&Einfügen › D&atum"));
    EXPECT_EQ(Shapes(), QStringLiteral("Hallo5. März 2025"));
    // Typed by the menu, the change counts: closing asks to save.
    EXPECT_TRUE(Editor()->Modified());
    // Reset so that the flag checked after the page break comes from the page break and not from
    // the date inserted before it.
    Editor()->SetModified(false);
    Click(QStringLiteral("&Einfügen › Seitenwechsel"));
    ASSERT_NE(Par(1), nullptr) << Shapes().toStdString();
    // The break is a property of the paragraph that begins the new page, not a character in the
    // text. The paragraph before it therefore keeps its text unchanged.
    EXPECT_TRUE(Par(1)->prop.contains(paprNewPage));
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("Hallo5. März 2025"));
    EXPECT_TRUE(Editor()->Modified());
}

TEST_F(MainWindowMenusTest, NewSection) {
    // Empty: a section without a page break.
    OpenText({});
    Click(QStringLiteral("&Einfügen › Neuer Abschnitt"));
    ASSERT_NE(Par(0), nullptr);
    // An empty document has nothing to leave on a page before the section, so its one paragraph is
    // given the section and none is added.
    EXPECT_EQ(Par(1), nullptr);
    EXPECT_FALSE(Par(0)->prop.contains(paprNewPage));
    int32_t id = Par(0)->CurrentSectionID();
    EXPECT_NE(id, 0);
    TWPRTFSectionProps* props = Editor()->GetRTData()->GetSectionProps(id);
    ASSERT_NE(props, nullptr);
    // The selection tells which values the section sets for itself. Size and margins must be among
    // them, or the section would have no page format of its own.
    EXPECT_TRUE(props->Select().contains(wpsec_PageSize));
    EXPECT_TRUE(props->Select().contains(wpsec_Margins));

    // Filled: a page break and a new section with its own page.
    OpenText({"Eins"});
    // At position 4, behind "Eins", the caret has text before it. This time a second paragraph
    // begins the section, with a page break and a section id different from that of the first
    // paragraph.
    Editor()->SetCPPosition(4);
    Click(QStringLiteral("&Einfügen › Neuer Abschnitt"));
    ASSERT_NE(Par(1), nullptr);
    EXPECT_TRUE(Par(1)->prop.contains(paprNewPage));
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("Eins"));
    id = Par(1)->CurrentSectionID();
    EXPECT_NE(id, Par(0)->CurrentSectionID());
    props = Editor()->GetRTData()->GetSectionProps(id);
    ASSERT_NE(props, nullptr);
    EXPECT_TRUE(props->Select().contains(wpsec_PageSize));
    EXPECT_TRUE(props->Select().contains(wpsec_Margins));
    // The new section starts out with the document's page width, so inserting it does not change
    // the look of the page.
    EXPECT_EQ(props->PageWidth(), Editor()->GetRTData()->Header()->PageWidth());
}

TEST_F(MainWindowMenusTest, LineFollowsTheParagraph) {
    OpenText({"Eins", "Zwei"});
    Click(QStringLiteral("&Einfügen › &Linie"));
    // From left to right: the caret's paragraph, a paragraph that holds only the line, an empty
    // paragraph to write on in, and the old second paragraph. The line is therefore found in
    // Par(1) at position 0.
    EXPECT_EQ(Shapes(), QStringLiteral("Eins|#||Zwei"));
    TWPTextObj* line = Par(1)->GetObjectRef(0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->ObjType(), wpobjHorizontalLine);
    EXPECT_EQ(line->IParam(), 0);
    EXPECT_EQ(line->Height(), 1);
    EXPECT_TRUE(Editor()->Modified());
    // Ctrl+L is the same command.
    EXPECT_EQ(Entry(QStringLiteral("&Einfügen › &Linie"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_L));
}

// "Linie" is one undo step: undone, the line and the empty paragraph after
// it go, and what was typed before stays; undone once more, the typing goes
// from the paragraph it was typed into. Before, the line recorded nothing:
// the first undo took back the typing instead and, the paragraphs after
// the line having moved down by two, wrote the old text into another
// paragraph.
TEST_F(MainWindowMenusTest, TheLineIsUndoneAsOneStep) {
    OpenText({"Eins", "Zwei", "Drei"});
    // The typing is done in the third paragraph, below the place where the line will go. Inserting
    // two paragraphs above it moves "DreiX" from Par(2) to Par(4), which is what an undo of the
    // typing has to cope with.
    Editor()->TextCursor()->MoveTo(Par(2), 4);
    Editor()->InputString(QStringLiteral("X"));
    ASSERT_EQ(Shapes(), QStringLiteral("Eins|Zwei|DreiX"));
    // The caret stands in the middle of "Eins", yet the expected shapes show the word whole: the
    // line goes behind the paragraph and does not split it at the caret.
    Editor()->TextCursor()->MoveTo(Par(0), 2);
    Click(QStringLiteral("&Einfügen › &Linie"));
    ASSERT_EQ(Shapes(), QStringLiteral("Eins|#||Zwei|DreiX"));
    EXPECT_TRUE(Editor()->Undo());
    EXPECT_EQ(Shapes(), QStringLiteral("Eins|Zwei|DreiX"));
    EXPECT_TRUE(Editor()->Undo());
    EXPECT_EQ(Shapes(), QStringLiteral("Eins|Zwei|Drei"));
    // Two steps were undone, so two are redone: first the typed "X", then the line with its empty
    // paragraph. The result must equal the state before the first undo, which shows that both
    // records work in both directions.
    EXPECT_TRUE(Editor()->Redo());
    EXPECT_TRUE(Editor()->Redo());
    EXPECT_EQ(Shapes(), QStringLiteral("Eins|#||Zwei|DreiX"));
}

TEST_F(MainWindowMenusTest, ClearFormatting) {
    OpenText({"Eins", "Zwei", "Drei"});
    // The style is added while the whole text is selected, so it goes to the characters of the
    // three paragraphs. The assertions in the loop below make sure of it; otherwise text that was
    // plain from the start would pass as cleared.
    Editor()->SelectAll();
    Editor()->CurrAttr()->AddStyle(WPSTY_BOLD);
    // True when a character of the paragraph has attributes of its own.
    const auto formatted = [](TParagraph* p) {
        // The flag bits are masked out because they may be set on a plain character; what is left
        // is nonzero when the character has attributes. std::as_const picks the reading access, so
        // the check does not touch the paragraph.
        for (size_t i = 0; i < std::as_const(p->CharAttr).size(); ++i)
            if (std::as_const(p->CharAttr)[i] & ~WPCharAttrFlagBits) return true;
        return false;
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(formatted(Par(i))) << i;
    // Without a selection: the caret's paragraph.
    TWPRTFDataCursor* cursor = Editor()->TextCursor();
    // The selection from SelectAll would still be there and the command would work on that. With
    // it gone, the caret in "Eins" decides, and the bold letters of "Zwei" and "Drei" must stay.
    cursor->HideSelection();
    cursor->MoveTo(Par(0), 1);
    Click(QStringLiteral("Forma&t › Formatierung entfernen"));
    EXPECT_FALSE(formatted(Par(0)));
    EXPECT_TRUE(formatted(Par(1)));
    EXPECT_TRUE(formatted(Par(2)));
    // With a selection from the second into the third: the selection too.
    cursor->MoveTo(Par(1), 0);
    cursor->SelectFromHere(Par(1), 0);
    // The selection ends after "Dr", in the middle of the last paragraph. The expectation is still
    // that no letter of "Drei" keeps attributes: a paragraph the selection reaches into is cleared
    // as a whole.
    cursor->SelectToHere(Par(2), 2);
    ASSERT_TRUE(Editor()->IsSelected());
    Click(QStringLiteral("Forma&t › Formatierung entfernen"));
    EXPECT_FALSE(formatted(Par(1)));
    EXPECT_FALSE(formatted(Par(2)));
    EXPECT_EQ(Shapes(), QStringLiteral("Eins|Zwei|Drei"));
    EXPECT_TRUE(Editor()->Modified());
}

// "Formatierung entfernen" is one undo step, at the caret and over a
// selection: undone, the bold letters are bold again. Before, the caret's
// paragraph was cleared without a record: undo did not give it back.
TEST_F(MainWindowMenusTest, ClearFormattingIsUndoneAsOneStep) {
    // Draws the attributes as text, one sign per character, so that a failed comparison shows
    // where they differ. All bold gives "BBBB|BBBB|BBBB|"; with the first paragraph cleared it is
    // "----|BBBB|BBBB|". A "B" means attributes of whatever kind, and in this test bold is what
    // was set.
    const auto bold = [this] {
        QString marks;
        for (TParagraph* p = Par(0); p; p = p->NextPar()) {
            for (int32_t i = 0; i < p->CharCount; ++i)
                marks += (std::as_const(p->CharAttr)[size_t(i)] & ~WPCharAttrFlagBits) ? 'B' : '-';
            marks += '|';
        }
        return marks;
    };
    const struct {
        const char* name;
        int from, to; // selected from the start of Par(from) into Par(to); -1: none
    } cases[] = {{"at the caret", -1, -1}, {"over a selection", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenText({"Eins", "Zwei", "Drei"});
        TWPRTFDataCursor* cursor = Editor()->TextCursor();
        Editor()->SelectAll();
        Editor()->CurrAttr()->AddStyle(WPSTY_BOLD);
        const QString before = bold();
        ASSERT_EQ(before, QStringLiteral("BBBB|BBBB|BBBB|"));
        cursor->HideSelection();
        cursor->MoveTo(Par(0), 1);
        if (c.from >= 0) {
            cursor->SelectFromHere(Par(c.from), 0);
            cursor->SelectToHere(Par(c.to), 2);
        }
        Click(QStringLiteral("Forma&t › Formatierung entfernen"));
        // Guards the undo check: had the command changed nothing, the comparison after Undo could
        // pass without anything having been undone.
        ASSERT_NE(bold(), before);
        // Called a single time. In the case with a selection two paragraphs were changed, and this
        // one step has to bring both back.
        EXPECT_TRUE(Editor()->Undo());

        EXPECT_EQ(bold(), before);
    }
}

TEST_F(MainWindowMenusTest, ZoomEntriesAndButtons) {
    struct Case {
        std::function<void()> act;
        TWPAutoZoom autoZoom;
        int zoom; // 0: not checked
    };
    const auto entry = [this](const char* path) {
        return [this, path] { Click(QString::fromUtf8(path)); };
    };
    // Holds a pointer to the member and not to a button, because the table is built before Open
    // and there is no window yet. The button is looked up when the case runs.
    const auto button = [this](QPushButton* TfrmTextMenus::*b) {
        return [this, b] { (Menus().*b)->click(); };
    };
    // The order matters: cases with a fixed zoom and cases that fit the page or its width take
    // turns, so each one has to change the mode left by the one before. An entry that did nothing
    // would be found out.
    const Case cases[] = {
        {entry("&Ansicht › 75 %"), wpAutoZoomOff, 75},
        {entry("&Ansicht › Seitenbreite"), wpAutoZoomWidth, 0},
        {entry("&Ansicht › 200 %"), wpAutoZoomOff, 200},
        {entry("&Ansicht › ganze Seite"), wpAutoZoomFullPage, 0},
        {entry("&Ansicht › 100 %"), wpAutoZoomOff, 100},
        {button(&TfrmTextMenus::btnZoomWidth), wpAutoZoomWidth, 0},
        {button(&TfrmTextMenus::btnZoom100), wpAutoZoomOff, 100},
        {button(&TfrmTextMenus::btnZoomPage), wpAutoZoomFullPage, 0},
    };
    Open();
    for (size_t i = 0; i < std::size(cases); ++i) {
        cases[i].act();
        EXPECT_EQ(Editor()->AutoZoom(), cases[i].autoZoom) << i;
        // A zoom that fits the width or the page depends on the size of the window, so no number
        // is expected for it and the mode alone is checked.
        if (cases[i].zoom) {
            EXPECT_EQ(Editor()->Zooming(), cases[i].zoom) << i;
        }
    }
    // 75 % stays when the window is resized.
    Click(QStringLiteral("&Ansicht › 75 %"));
    // With a zoom that follows the window, the larger size would give another percentage. That 75
    // remains shows that the entry really switched the fitting off.
    Window->resize(Window->width() + 200, Window->height() + 100);
    PumpEvents();
    EXPECT_EQ(Editor()->Zooming(), 75);
}

TEST_F(MainWindowMenusTest, LayoutEntriesAndRuledLines) {
    Open();
    Click(QStringLiteral("&Ansicht › Lay&out"));
    EXPECT_EQ(Editor()->LayoutMode(), wplayFullLayout);
    EXPECT_TRUE(Menus().mnuLayout->isChecked());
    EXPECT_FALSE(Menus().mnuNormal->isChecked());
    Click(QStringLiteral("&Ansicht › &Normal"));
    EXPECT_EQ(Editor()->LayoutMode(), wplayNormal);
    EXPECT_TRUE(Menus().mnuNormal->isChecked());
    EXPECT_FALSE(Menus().mnuLayout->isChecked());
    // The starting state is read and not assumed, and two clicks bring it back, so the test holds
    // whichever way the setting stands at the start.
    const bool before = Menus().mnuLineatur->isChecked();
    Click(QStringLiteral("&Ansicht › Lineatur"));
    EXPECT_NE(Menus().mnuLineatur->isChecked(), before);
    Click(QStringLiteral("&Ansicht › Lineatur"));
    EXPECT_EQ(Menus().mnuLineatur->isChecked(), before);
}

TEST_F(MainWindowMenusTest, FormModeAndViewNormal) {
    OpenText({"Text"});
    // The entry is hidden in the menu, but triggering its action still works. The same entry
    // switches form view on and, clicked again, off.
    Click(QStringLiteral("&Ansicht › &Formular-Modus"));
    EXPECT_EQ(Window->View(), vmFormular);
    EXPECT_EQ(ReadRTFVariable(Editor(), QStringLiteral("MOD")), QStringLiteral("FM"));
    // In form view "&Einfügen" and "&Tabellen" are off, the header and
    // footer entry unchecked and off.
    EXPECT_FALSE(Entry(QStringLiteral("&Einfügen"))->isEnabled());
    EXPECT_FALSE(Entry(QStringLiteral("E&xtras › &Tabellen"))->isEnabled());
    EXPECT_FALSE(Menus().mnuKopfFuss->isEnabled());
    EXPECT_FALSE(Menus().mnuKopfFuss->isChecked());
    Click(QStringLiteral("&Ansicht › &Formular-Modus"));
    EXPECT_EQ(Window->View(), vmNormal);
    // Leaving form view keeps the mark.
    EXPECT_EQ(ReadRTFVariable(Editor(), QStringLiteral("MOD")), QStringLiteral("FM"));
    EXPECT_TRUE(Entry(QStringLiteral("&Einfügen"))->isEnabled());

    // The view is set in code here, so that the entry in the hidden special menu is tested by
    // itself, without the toggle above.
    Window->SetView(vmFormular);
    Click(QStringLiteral("Spe&zial › View=Normal"));
    EXPECT_EQ(Window->View(), vmNormal);
}

TEST_F(MainWindowMenusTest, ShowEntriesInvertTheirFlags) {
    struct Case {
        const char* path;
        bool TKtViewFlags::*flag;
    };
    const Case cases[] = {
        {"&Ansicht › Lineale anzeigen", &TKtViewFlags::Lineale},
        {"&Ansicht › Werkzeugleiste anzeigen", &TKtViewFlags::Werkzeugleiste},
        {"&Ansicht › Statuszeile anzeigen", &TKtViewFlags::Statuszeile},
        {"E&xtras › &Tabellen › &Gitterlinien anzeigen", &TKtViewFlags::Gitterlinien},
    };
    Open();
    for (const Case& c : cases) {
        // Two rounds check switching in both directions, whatever the flag was before. They also
        // leave it as it was found, which matters because the flags belong to the program and not
        // to the window of this test.
        for (int round = 0; round < 2; ++round) {
            const bool before = KtViewFlags().*c.flag;
            Click(QString::fromUtf8(c.path));
            EXPECT_NE(KtViewFlags().*c.flag, before) << c.path;
            // RefreshView set the mark to the flag.
            EXPECT_EQ(Entry(QString::fromUtf8(c.path))->isChecked(), KtViewFlags().*c.flag)
                << c.path;
        }
    }
}

TEST_F(MainWindowMenusTest, EditEntriesReachTheEditor) {
    OpenText({"Hallo Welt"});
    Click(QStringLiteral("&Bearbeiten › Alles &markieren"));
    EXPECT_TRUE(Editor()->IsSelected());
    // Copying must leave the selection standing, since the cut that follows works on it. The
    // clipboard holds the same words after both commands, and the two pastes show that pasting
    // does not use them up.
    Click(QStringLiteral("&Bearbeiten › &Kopieren"));
    Click(QStringLiteral("&Bearbeiten › &Ausschneiden"));
    EXPECT_EQ(Shapes(), QString());
    Click(QStringLiteral("&Bearbeiten › &Einfügen"));
    Click(QStringLiteral("&Bearbeiten › &Einfügen"));
    EXPECT_EQ(Shapes(), QStringLiteral("Hallo WeltHallo Welt"));
    // Takes back the second paste alone: each paste is an undo step of its own.
    Click(QStringLiteral("&Bearbeiten › &Rückgängig"));
    EXPECT_EQ(Shapes(), QStringLiteral("Hallo Welt"));
}

// --- tables ---------------------------------------------------------------------------

TEST_F(MainWindowMenusTest, TableCommands) {
    OpenText({"Vor"});
    Editor()->SetCPPosition(3);
    Editor()->InputString(QStringLiteral("\r"));
    // Two columns and three rows, as the row count below confirms. The assertion after it makes
    // sure that the caret is inside the new table, because the next step starts from the caret's
    // row.
    ASSERT_TRUE(Editor()->TableAdd(2, 3, {}, nullptr, nullptr));
    Editor()->ReformatAll(true, true);
    // Adds up the rows of all top-level tables. The sum does not change when a table is split, so
    // 3 after the split shows that no row was lost or doubled.
    const auto rows = [this] {
        int n = 0;
        for (TParagraph* p = Par(0); p; p = p->NextPar())
            if (p->ParagraphType() == wpIsTable)
                for (TParagraph* r = p->ChildPar(); r; r = r->NextPar())
                    ++n;
        return n;
    };
    ASSERT_NE(Editor()->TableRow(), nullptr);
    EXPECT_EQ(rows(), 3);
    // The caret goes to the second row; the table splits there.
    Editor()->TextCursor()->MoveTo(Editor()->TableRow()->NextPar()->ChildPar(), 0, false);
    Click(QStringLiteral("E&xtras › &Tabellen › Tabelle an Cursorposition teilen"));
    // Two tables with the typed carriage return and line feed between them.
    EXPECT_EQ(Shapes(), QStringLiteral("Vor|[table]|\n|[table]"));
    EXPECT_EQ(rows(), 3);
    EXPECT_TRUE(Editor()->Modified());
    // "Zeilen löschen" deletes the caret's row.
    Editor()->TextCursor()->MoveTo(Par(3)->ChildPar()->ChildPar(), 0, false);
    ASSERT_NE(Editor()->TableRow(), nullptr);
    // Takes the sum from 3 to 2, and the second table disappears with its row. So the split had
    // left two rows in the first table and one in the second.
    Click(QStringLiteral("E&xtras › &Tabellen › Zeilen löschen"));
    EXPECT_EQ(rows(), 2);

    // Rotated text: asked for (the command hands over none), set into the
    // caret's cell turned by 90 degrees.
    // The second table had the one row: it went with it.
    ASSERT_EQ(Shapes(), QStringLiteral("Vor|[table]|\n"));
    Editor()->TextCursor()->MoveTo(Par(1)->ChildPar()->ChildPar(), 0, false);
    ASSERT_NE(Editor()->TableRow(), nullptr);
    // The answer has to be ready before the click: the command asks for the text while it runs and
    // takes it from this list instead of from a user.
    Ui.Answers = {QStringLiteral("Quer")};
    Click(QStringLiteral("E&xtras › &Tabellen › Gedrehten Text einfügen..."));
    TWPTextObj* rotated = nullptr;
    // A std::function, because a plain lambda cannot call itself by name. It goes along the
    // siblings and down into each one's children, since the object sits in a cell and not at the
    // top level. A paragraph without children passes null, which ends that call at once, and the
    // first hit stops the search.
    std::function<void(TParagraph*)> find = [&](TParagraph* p) {
        for (; p && !rotated; p = p->NextPar()) {
            for (int32_t i = 0; i < p->CharCount && !rotated; ++i)
                if (p->IsCharObject(i) && p->GetObjectRef(i) &&
                    p->GetObjectRef(i)->ObjType() == wpobjTextObject)
                    rotated = p->GetObjectRef(i);
            find(p->ChildPar());
        }
    };
    find(Par(0));
    ASSERT_NE(rotated, nullptr) << Ui.AllShown().join("/").toStdString() << " inputs "
                                << Ui.Inputs.join("/").toStdString()
                                << (Editor()->TableRow() ? " inrow" : " norow");
    EXPECT_EQ(rotated->ObjType(), wpobjTextObject);
    EXPECT_EQ(rotated->Params(), QStringLiteral("Quer"));
    EXPECT_TRUE(rotated->RenderMode().contains(wpTextRotate90));
    EXPECT_TRUE(Ui.Inputs.join('|').contains(QStringLiteral("Gedrehten Text eingeben")));

    // Outside a table the split does nothing.
    OpenText({"Text"});
    Click(QStringLiteral("E&xtras › &Tabellen › Tabelle an Cursorposition teilen"));
    EXPECT_EQ(Shapes(), QStringLiteral("Text"));
    // Rotated text asks for the text (it runs with none) and needs a cell.
    Ui.Answers = {QStringLiteral("Hallo")};
    // The question comes first and the place is judged afterwards, so an answer is supplied even
    // though nothing can be inserted outside a cell. The message that asks for a cell is the
    // result expected here.
    Click(QStringLiteral("E&xtras › &Tabellen › Gedrehten Text einfügen..."));
    EXPECT_TRUE(Ui.AllShown().join('|').contains(kPutCursorInCell));
}

// Every simple command on an empty document, in text and in form view,
// without a database and without bound dialogs: nothing breaks and the
// document stays usable. (The entries that open modal windows of their own
// or leave the program are left out.)
TEST_F(MainWindowMenusTest, CommandsOnAnEmptyDocumentInBothViews) {
    const char* entries[] = {
        "&Bearbeiten › &Rückgängig",
        "&Bearbeiten › &Ausschneiden",
        "&Bearbeiten › &Kopieren",
        "&Bearbeiten › &Einfügen",
        "&Bearbeiten › Alles &markieren",
        "&Ansicht › Lay&out",
        "&Ansicht › &Normal",
        "&Ansicht › Lineatur",
        "&Ansicht › Kopfzeile/Fußzeile",
        "&Ansicht › 75 %",
        "&Einfügen › Seitenwechsel",
        "&Einfügen › Neuer Abschnitt",
        "&Einfügen › D&atum",
        "&Einfügen › Tabelle mit Ankreuzfeldern einfügen...",
        "&Einfügen › Tabelle mit Zensurenfeldern einfügen...",
        "&Einfügen › Hintergrundbild / Rahmen...",
        "&Einfügen › Symb&ol / Sonderzeichen...",
        "&Einfügen › &Linie",
        "Forma&t › &Absatz...",
        "Forma&t › Zeilen- und Seitenumbruch...",
        "Forma&t › Formatierung entfernen",
        "Forma&t › Stilvorlagen...",
        "Forma&t › &Seite einrichten...",
        "E&xtras › &Rechtschreibprüfung",
        "E&xtras › &Tabellen › Tabelle einfügen...",
        "E&xtras › &Tabellen › Zeilen löschen",
        "E&xtras › &Tabellen › Spalten löschen",
        "E&xtras › &Tabellen › Zellen teilen",
        "E&xtras › &Tabellen › Zellen verbinden",
        "E&xtras › &Tabellen › Zellen horizontal verbinden",
        "E&xtras › &Tabellen › Zellen vertikal verbinden",
        "E&xtras › &Tabellen › Gedrehten Text einfügen...",
        "E&xtras › &Tabellen › Tabelle an Cursorposition teilen",
        "E&xtras › &Tabellen › Tabelleneigenschaften...",
        "E&xtras › Wörter markieren...",
        "E&xtras › Datenband bearbeiten...",
        "E&xtras › Textverarbeitung anpassen...",
        "Spe&zial › View=Normal",
    };
    // The window's dialogs are real ones (formatting, insert table):
    // whatever shows is closed.
    NoDialogGuard guard;
    // Each view gets a newly opened document and window, so the second round does not start with
    // what the entries of the first one left behind.
    for (TViewMode view : {vmNormal, vmFormular}) {
        OpenText({});
        Window->SetView(view);
        for (const char* path : entries)
            Click(QString::fromUtf8(path));
        // The document still takes text.
        Window->SetView(vmNormal);
        // The entries may have left the caret anywhere, so it is put at the start. The check looks
        // for the words inside the text and not for an exact text, because entries such as the
        // date or the line have added content.
        Editor()->SetCPPosition(0);
        Editor()->InputString(QStringLiteral("Noch da"));
        EXPECT_TRUE(Shapes().contains(QStringLiteral("Noch da"))) << int(view);
        Window.reset();
    }
}

// --- help entries ---------------------------------------------------------------------

TEST_F(MainWindowMenusTest, UpdatesOnlyForTheAdministrator) {
    Open();
    KtProg()->PWAdmin = QStringLiteral("Chef");
    KtProg()->PWAdminTMP.clear();
    KtProg()->PVersion = QStringLiteral("9.1.2");
    int shown = 0;
    QString caption, version;
    // Queues a look at the modal window for the next turn of the event loop, which is the window's
    // own loop once it is open. Finding none is not a failure: that is the expected outcome after
    // a wrong password, and the counter then stays as it is. A different dialog is rejected so
    // that the click can return.
    const auto closeWhenShown = [&] {
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!w) return;
            ++shown;
            caption = w->windowTitle();
            if (auto* u = dynamic_cast<TfrmUpdates*>(w)) {
                version = u->lbAktuelleVersion()->text();
                u->btClose()->click();
            } else {
                w->reject();
            }
        });
    };
    // A wrong password: no window.
    Ui.Answers = {QStringLiteral("falsch")};
    closeWhenShown();
    Click(QStringLiteral("Hilfe › Updates..."));
    // After a wrong password no dialog loop has to have run, so the queued look is given its turn
    // here. Otherwise it could still be waiting and would count the window of the second attempt.
    PumpEvents();
    EXPECT_EQ(shown, 0);
    // The right one: the window with the program's name and version.
    Ui.Answers = {QStringLiteral("Chef")};
    closeWhenShown();
    Click(QStringLiteral("Hilfe › Updates..."));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(caption, QStringLiteral(" ") + KtProg()->PName);
    EXPECT_EQ(version, QStringLiteral("Installierte Version:    9.1.2"));
}

TEST_F(MainWindowMenusTest, DesktopIconAndProgramInformation) {
    Open();
    // The desktop entry goes to the desktop of a home in the test folder.
    const QByteArray oldHome = qgetenv("HOME");
    // The variable belongs to the whole process, so it is changed just for this click and put back
    // before the first check. The folder for the desktop is not made here; that exactly one file
    // is found in it is the work of the command.
    qputenv("HOME", (Root() + "/home").toUtf8());
    Click(QStringLiteral("Hilfe › Programmsymbol auf Desktop"));
    qputenv("HOME", oldHome);
    const QStringList made = QDir(Root() + "/home/Desktop").entryList(QDir::Files);
    EXPECT_EQ(made.size(), 1) << made.join(',').toStdString();
    EXPECT_FALSE(Ui.Tasks.empty());

    KtProg()->PVersion = QStringLiteral("9.1.2");
    QString title, version;
    // Queued before the click because the information window is modal. The labels are copied while
    // it is open, since the window may be gone by the time the click returns, and rejecting it
    // lets the test go on.
    QTimer::singleShot(0, [&] {
        if (auto* info = dynamic_cast<TfrmKtPInfoFRM*>(QApplication::activeModalWidget())) {
            title = info->TitleLabel()->text();
            version = info->VersionLabel()->text();
            info->reject();
        }
    });
    Click(QStringLiteral("Hilfe › Inf&o..."));
    EXPECT_EQ(title, KtProg()->PName);
    EXPECT_TRUE(version.contains(QStringLiteral("9.1.2"))) << version.toStdString();
}

// --- the tool panel ---------------------------------------------------------------------

TEST_F(MainWindowMenusTest, ToolPanelButtons) {
    Open();
    const TfrmTextMenus& m = Menus();
    // The buttons are numbered from 1 and the arrays from 0: index 0 is "B1" with tag 1, index 4
    // is "B5" with tag 5. The second row, "C1" to "C5", must exist with its captions but stay
    // hidden.
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(m.btnRating[size_t(i)], nullptr);
        EXPECT_EQ(m.btnRating[size_t(i)]->text(), QStringLiteral("B%1").arg(i + 1));
        EXPECT_EQ(m.btnRating[size_t(i)]->font().family(), QStringLiteral("Courier New"));
        EXPECT_EQ(m.btnRating[size_t(i)]->property("tag").toInt(), i + 1);
        ASSERT_NE(m.btnRatingC[size_t(i)], nullptr);
        EXPECT_EQ(m.btnRatingC[size_t(i)]->text(), QStringLiteral("C%1").arg(i + 1));
        EXPECT_TRUE(m.btnRatingC[size_t(i)]->isHidden());
    }
    ASSERT_NE(m.btnTextModules, nullptr);
    EXPECT_EQ(m.btnTextModules->text(), QStringLiteral(" Textbst."));
    EXPECT_TRUE(m.btnTextModules->toolTip().contains(QStringLiteral("F11")));
    EXPECT_TRUE(m.btnTextModules->toolTip().contains(QStringLiteral("F12")));
    // The hint button and the rating buttons do nothing when clicked.
    OpenText({"Text"});
    // These buttons are clicked on a document with text, so that a change would show in the shapes
    // or in the modified flag. The picture at the end is taken in form view and is for looking at.
    m.btnTextModules->click();
    for (QPushButton* b : m.btnRating)
        b->click();
    EXPECT_EQ(Shapes(), QStringLiteral("Text"));
    EXPECT_FALSE(Editor()->Modified());
    Window->SetView(vmFormular);
    PumpEvents();
    Grab(QStringLiteral("menus_tool_panel"));
}

} // namespace
