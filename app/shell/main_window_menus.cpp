// The main window's main menu, its text pop-up menu and the form-mode tool
// panel, with the captions and short cuts of the program. The entries
// without a command here get theirs from the command files.
#include "app/shell/main_window.h"
#include "app/shell/main_window_commands.h"

#include "app/shell/info_dialogs.h"
#include "app/shell/kt_date.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/updates_window.h"
#include "engine/accessories/spell_coupling.h"
#include "engine/accessories/tool_bar.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/section_props.h"
#include "engine/editor/dialog_params.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/tool_interfaces.h"
#include "engine/merge/report_bands_dialog.h"
#include "engine/model/control_chars.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace kesto {

using namespace verbora;

namespace {
QAction* Entry(QMenu* menu, const QString& caption, const QKeySequence& keys = {}) {
    QAction* a = menu->addAction(caption);
    if (!keys.isEmpty()) a->setShortcut(keys);
    return a;
}
QAction* Check(QMenu* menu, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setCheckable(true);
    return a;
}

const QString kMakerWebSite = kMakerHomePage;
const QString kMakerHelpSite = kMakerHomePage + QStringLiteral("hilfe/");
// "D&atum" writes today in this pattern (German month names).
const QString kDatePattern = QStringLiteral("d. mmmm yyyy");
// The document variable that marks a document used in form view.
const QString kModeVariable = QStringLiteral("MOD");
const QString kFormModeValue = QStringLiteral("FM");
const QString kTextModulesHint =
    QStringLiteral("Textbausteine: Liste mit F11, Eingabe über Kürzel mit F12");

// The entries with an image, by caption; the images are resources
// ":/icons/menu/<name>.png".
const std::pair<const char16_t*, const char*> kMenuImages[] = {
    {u"&Neu", "document-new"},
    {u"Text öf&fnen...", "document-open"},
    {u"Text &speichern", "document-save"},
    {u"&Drucken...", "document-print"},
    {u"Sen&den", "mail-send"},
    {u"&Beenden", "application-exit"},
    {u"&Rückgängig", "edit-undo"},
    {u"&Ausschneiden", "edit-cut"},
    {u"&Kopieren", "edit-copy"},
    {u"&Suchen...", "edit-find"},
    {u"Ersetzen...", "edit-find-replace"},
    {u"Alles &markieren", "edit-select-all"},
    {u"Seitenbreite", "zoom-fit-best"},
    {u"100 %", "zoom-original"},
    {u"&Textfeld", "insert-text"},
    {u"&Bild...", "insert-image"},
    {u"Symb&ol / Sonderzeichen...", "insert-object"},
    {u"&Absatz...", "format-justify-left"},
    {u"&Rechtschreibprüfung", "tools-check-spelling"},
    {u"Inf&o...", "help-about"},
};

// Gives the entries of the menu and its submenus their images. "&Einfügen"
// names both a menu and the paste entry; the paste entry gets its image by
// its menu.
void SetMenuImages(QMenu* menu) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        for (const auto& [caption, name] : kMenuImages)
            if (a->text() == QString::fromUtf16(caption))
                a->setIcon(QIcon(QStringLiteral(":/icons/menu/%1.png").arg(QLatin1String(name))));
        if (a->menu()) SetMenuImages(a->menu());
    }
}

// Runs a command on a double click of the watched widget.
class DoubleClickFilter : public QObject {
public:
    DoubleClickFilter(QObject* parent, std::function<void()> command)
        : QObject(parent), FCommand(std::move(command)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick && FCommand) {
            FCommand();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FCommand;
};

// Runs a function when the watched widget was resized or shown, or its
// layout was redone (a button of it shown or hidden).
class LayoutChangeFilter : public QObject {
public:
    LayoutChangeFilter(QObject* parent, std::function<void()> changed)
        : QObject(parent), FChanged(std::move(changed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LayoutRequest:
            if (FChanged) FChanged();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FChanged;
};

// A menu entry that runs a command, guarded as every menu command is.
template <class F> void Bind(QObject* window, QAction* action, F command) {
    QObject::connect(action, &QAction::triggered, window, GuardedCommand(command));
}

// The tool panel's buttons: 25 pixels high, captions with a little room
// on either side, the rating buttons narrow (their captions are "++" to
// "!!").
constexpr int kToolButtonHeight = 25;
constexpr int kCaptionPadding = 5;
constexpr int kRatingButtonWidth = 24;
} // namespace

// "&Datei": new, open, save, print, PDF, send and quit.
void TfrmText::CreateFileMenu(QMenuBar* bar) {
    TfrmTextMenus& m = FMenus;
    QMenu* datei = bar->addMenu(QStringLiteral("&Datei"));
    m.mnuDatei = datei->menuAction();
    Entry(datei, QStringLiteral("&Neu"), QKeySequence(Qt::CTRL | Qt::Key_N));
    Entry(datei, QStringLiteral("Text öf&fnen..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    m.mnuFileSave =
        Entry(datei, QStringLiteral("Text &speichern"), QKeySequence(Qt::CTRL | Qt::Key_S));
    m.mnuFileSaveAs = Entry(datei, QStringLiteral("Text speichern &unter..."));
    datei->addSeparator();
    m.mnuDrucken = Entry(datei, QStringLiteral("&Drucken..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    m.mnuSavePDF = Entry(datei, QStringLiteral("Als PDF speichern..."));
    QMenu* senden = datei->addMenu(QStringLiteral("Sen&den"));
    m.mnuSenden = senden->menuAction();
    m.mnuTextEMail = Entry(senden, QStringLiteral("&Text als E-Mail-Anlage..."));
    m.mnuPDFEMail = Entry(senden, QStringLiteral("&PDF-Datei als E-Mail-Anlage..."));
    Entry(datei, QStringLiteral("Druckvorschau"))->setVisible(false);
    datei->addSeparator();
    m.mnuBeenden = Entry(datei, QStringLiteral("&Beenden"));
    connect(m.mnuBeenden, &QAction::triggered, this, [this] { close(); });
}

// "&Bearbeiten": undo, the clipboard, find and replace, select all.
void TfrmText::CreateEditMenu(QMenuBar* bar) {
    TfrmTextMenus& m = FMenus;
    QMenu* bearbeiten = bar->addMenu(QStringLiteral("&Bearbeiten"));
    m.mnuBearbeiten = bearbeiten->menuAction();
    Bind(this, Entry(bearbeiten, QStringLiteral("&Rückgängig"), QKeySequence(Qt::CTRL | Qt::Key_Z)),
         [this] { FEditor->Undo(); });
    bearbeiten->addSeparator();
    Bind(this,
         Entry(bearbeiten, QStringLiteral("&Ausschneiden"), QKeySequence(Qt::CTRL | Qt::Key_X)),
         [this] { FEditor->CutToClipboard(); });
    Bind(this, Entry(bearbeiten, QStringLiteral("&Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_C)),
         [this] { FEditor->CopyToClipboard(false); });
    Bind(this, Entry(bearbeiten, QStringLiteral("&Einfügen"), QKeySequence(Qt::CTRL | Qt::Key_V)),
         [this] { FEditor->PasteFromClipboard(); });
    bearbeiten->addSeparator();
    Bind(this, Entry(bearbeiten, QStringLiteral("&Suchen..."), QKeySequence(Qt::CTRL | Qt::Key_F)),
         [this] {
             CloseTBSelect();
             FEditor->OpenDialog(wpdiaFind, QString());
         });
    Bind(this, Entry(bearbeiten, QStringLiteral("Ersetzen..."), QKeySequence(Qt::CTRL | Qt::Key_H)),
         [this] {
             CloseTBSelect();
             FEditor->OpenDialog(wpdiaReplace, QString());
         });
    bearbeiten->addSeparator();
    m.mnuSelectAll =
        Entry(bearbeiten, QStringLiteral("Alles &markieren"), QKeySequence(Qt::CTRL | Qt::Key_A));
    Bind(this, m.mnuSelectAll, [this] { FEditor->SelectAll(); });
}

// "&Ansicht": the layout modes, what the window shows and the zoom.
void TfrmText::CreateViewMenu(QMenuBar* bar) {
    TfrmTextMenus& m = FMenus;
    QMenu* ansicht = bar->addMenu(QStringLiteral("&Ansicht"));
    m.mnuAnsicht = ansicht->menuAction();
    m.mnuNormal = Check(ansicht, QStringLiteral("&Normal"));
    m.mnuLayout = Check(ansicht, QStringLiteral("Lay&out"));
    m.mnuFormularModus = Check(ansicht, QStringLiteral("&Formular-Modus"));
    ansicht->addSeparator();
    m.mnuLineale = Check(ansicht, QStringLiteral("Lineale anzeigen"));
    m.mnuWerkzeugleiste = Check(ansicht, QStringLiteral("Werkzeugleiste anzeigen"));
    m.mnuStatuszeile = Check(ansicht, QStringLiteral("Statuszeile anzeigen"));
    m.mnuLineatur = Check(ansicht, QStringLiteral("Lineatur"));
    m.mnuKopfFuss = Check(ansicht, QStringLiteral("Kopfzeile/Fußzeile"));
    ansicht->addSeparator();
    m.mnuSeitenbreite = Entry(ansicht, QStringLiteral("Seitenbreite"));
    m.mnuGanzeSeite = Entry(ansicht, QStringLiteral("ganze Seite"));
    m.mnuZoom75 = Entry(ansicht, QStringLiteral("75 %"));
    m.mnuZoom100 = Entry(ansicht, QStringLiteral("100 %"));
    m.mnuZoom200 = Entry(ansicht, QStringLiteral("200 %"));
    // The three show-entries invert their flag; RefreshView sets the marks.
    const auto toggle = [this](bool TKtViewFlags::*flag) {
        return [this, flag] {
            KtViewFlags().*flag = !(KtViewFlags().*flag);
            RefreshView();
        };
    };
    connect(m.mnuLineale, &QAction::triggered, this, toggle(&TKtViewFlags::Lineale));
    connect(m.mnuWerkzeugleiste, &QAction::triggered, this, toggle(&TKtViewFlags::Werkzeugleiste));
    connect(m.mnuStatuszeile, &QAction::triggered, this, toggle(&TKtViewFlags::Statuszeile));
    // The layout entries check themselves and the other one.
    Bind(this, m.mnuNormal, [this] {
        FMenus.mnuNormal->setChecked(true);
        FMenus.mnuLayout->setChecked(false);
        FEditor->SetLayoutMode(wplayNormal);
    });
    Bind(this, m.mnuLayout, [this] {
        FMenus.mnuLayout->setChecked(true);
        FMenus.mnuNormal->setChecked(false);
        FEditor->SetLayoutMode(wplayFullLayout);
    });
    Bind(this, m.mnuFormularModus, [this] { mnuFormModeClick(); });
    // The click has inverted the mark already; the painting reads it.
    Bind(this, m.mnuLineatur, [this] { FEditor->Refresh(); });
    Bind(this, m.mnuKopfFuss, [this] {
        CloseTBSelect();
        ExecuteEngineDialog(wpdiaManageHeaderFooter, QString::fromLatin1(kHeaderFooterParam));
    });
    connect(m.mnuSeitenbreite, &QAction::triggered, this, [this] { SetZoomPageWidth(); });
    connect(m.mnuGanzeSeite, &QAction::triggered, this,
            [this] { FEditor->SetAutoZoom(wpAutoZoomFullPage); });
    for (auto [action, percent] :
         {std::pair{m.mnuZoom75, 75}, std::pair{m.mnuZoom100, 100}, std::pair{m.mnuZoom200, 200}})
        connect(action, &QAction::triggered, this, [this, percent = percent] {
            FEditor->SetAutoZoom(wpAutoZoomOff);
            FEditor->SetZooming(percent);
        });
}

// "&Einfügen": breaks, fields, tables, files, pictures, symbols and lines.
void TfrmText::CreateInsertMenu(QMenuBar* bar) {
    TfrmTextMenus& m = FMenus;
    QMenu* einfuegen = bar->addMenu(QStringLiteral("&Einfügen"));
    m.mnuEinfuegen = einfuegen->menuAction();
    Bind(this, Entry(einfuegen, QStringLiteral("Seitenwechsel")), [this] { mnuPageBreakClick(); });
    Bind(this, Entry(einfuegen, QStringLiteral("Neuer Abschnitt")),
         [this] { mnuNewSectionClick(); });
    Bind(this, Entry(einfuegen, QStringLiteral("D&atum")), [this] { mnuDateClick(); });
    {
        // Each entry's status tip is the name of the text field it inserts.
        QMenu* textfeld = einfuegen->addMenu(QStringLiteral("&Textfeld"));
        m.mnuTextfeld = textfeld->menuAction();
        const std::pair<const char16_t*, const char16_t*> fields[] = {
            {u"Seite n von z", u""},
            {u"Seitenzahl (z)", u"NUMPAGES"},
            {u"Seitennummer (n)", u"PAGE"},
            {u"Nächste Seite (n+1)", u"NEXTPAGE"},
            {u"Wortzahl", u"WORTZAHL"},
            {u"Dateiname", u"DATEINAME"},
            {u"Uhrzeit", u"ZEIT"},
            {u"Datum kurz", u"DATUM"},
            {u"Datum lang", u"DATUM_LANG"},
            {u"Jahr", u"JAHR"},
            {u"Monat", u"MONAT"},
            {u"Wochentag", u"WOCHENTAG"},
            {u"Schuljahr", u"SCHULJAHR"},
            {u"Halbjahr", u"HALBJAHR"},
            {u"Halbjahr12", u"HALBJAHR12"},
            {u"Feld...", u""},
            {u"Zufallszahl 1-10", u"RANDOM10"},
            {u"Zufallszahl 1-100", u"RANDOM100"}};
        for (const auto& [caption, name] : fields)
            Entry(textfeld, QString::fromUtf16(caption))->setStatusTip(QString::fromUtf16(name));
        const QList<QAction*> entries = textfeld->actions();
        entries[entries.size() - 2]->setVisible(false);
        entries[entries.size() - 1]->setVisible(false);
    }
    {
        // Field names only; the data-field dialog inserts them.
        QMenu* datenfeld = einfuegen->addMenu(QStringLiteral("Daten&feld"));
        for (const char16_t* caption : {u"Brief", u"Schuldaten", u"Schüler", u"Zeugnis"})
            datenfeld->addAction(QString::fromUtf16(caption));
        datenfeld->menuAction()->setVisible(false);
    }
    einfuegen->addSeparator();
    m.mnuAuswahltext = Entry(einfuegen, QStringLiteral("Auswahltext..."));
    m.mnuTextmarke = Entry(einfuegen, QStringLiteral("Textmarke einfügen..."));
    m.mnuDokumentvariable = Entry(einfuegen, QStringLiteral("Dokumentvariable..."));
    m.mnuDatenfeld = Entry(einfuegen, QStringLiteral("Datenfeld einfügen..."));
    m.mnuFormularfeld = Entry(einfuegen, QStringLiteral("Formularfeld &einfügen..."));
    m.mnuTextblockauswahlfeld = Entry(einfuegen, QStringLiteral("Textblock-Auswahlfeld einfügen"));
    Bind(this, Entry(einfuegen, QStringLiteral("Tabelle mit Ankreuzfeldern einfügen...")),
         [this] { DLGTabelleAnkreuzfelderInsert(this, FEditor); });
    Bind(this, Entry(einfuegen, QStringLiteral("Tabelle mit Zensurenfeldern einfügen...")),
         [this] { DLGNotentabelleInsert(this, FEditor); });
    m.mnuDateiEinfuegen = Entry(einfuegen, QStringLiteral("Datei einfügen..."));
    m.mnuFelderAktualisieren =
        Entry(einfuegen, QStringLiteral("Felder aktualisieren"), QKeySequence(Qt::Key_F5));
    m.mnuBriefkopf = Entry(einfuegen, QStringLiteral("Briefkopf"));
    {
        QMenu* bild = einfuegen->addMenu(QStringLiteral("&Bild..."));
        Bind(this, Entry(bild, QStringLiteral("an Cursorposition in Text einfügen")),
             [this] { mnuBildInsertClick(); });
        Bind(this, Entry(bild, QStringLiteral("frei verschiebbar auf Seite einfügen")),
             [this] { mnuBildInsertOnPageClick(); });
        Bind(this, Entry(bild, QStringLiteral("Bildposition und Textumbruch ändern")),
             [this] { mnuBildOptionsClick(); });
    }
    Bind(this, Entry(einfuegen, QStringLiteral("Hintergrundbild / Rahmen...")), [this] {
        DLGWatermark(FEditor, QString());
        FEditor->SetModified(true);
        FEditor->ReformatAll(false, true);
    });
    Bind(this, Entry(einfuegen, QStringLiteral("Symb&ol / Sonderzeichen...")), [this] {
        CloseTBSelect();
        ExecuteEngineDialog(wpdiaInsertSymbol, QString::fromLatin1(kSymbolDialogParam));
        FEditor->Refresh();
    });
    m.mnuAnkreuzfelder = Entry(einfuegen, QStringLiteral("Ankreuzfelder..."));
    m.mnuCheckBox = Entry(einfuegen, QStringLiteral("Check-Box"));
    Bind(this, Entry(einfuegen, QStringLiteral("&Linie"), QKeySequence(Qt::CTRL | Qt::Key_L)),
         [this] { mnuLineClick(); });
}

// "Forma&t": the character, paragraph, style and page dialogs.
void TfrmText::CreateFormatMenu(QMenuBar* bar) {
    TfrmTextMenus& m = FMenus;
    QMenu* format = bar->addMenu(QStringLiteral("Forma&t"));
    m.mnuFormat = format->menuAction();
    Bind(this, Entry(format, QStringLiteral("&Zeichen")), [this] {
        CloseTBSelect();
        FEditor->OpenDialog(wpdiaFontSelect, QString());
    });
    for (auto [caption, kind] : {std::pair{u"&Absatz...", wpdiaParagraphProp},
                                 std::pair{u"Nummerierung und Aufzählung...", wpdiaBulletOutline},
                                 std::pair{u"&Rahmen und Schattierung...", wpdiaBorders},
                                 std::pair{u"Ta&bulator...", wpdiaTabstops}})
        Bind(this, Entry(format, QString::fromUtf16(caption)), [this, kind = kind] {
            CloseTBSelect();
            ExecuteEngineDialog(kind, QString());
            FEditor->Refresh();
        });
    Bind(this, Entry(format, QStringLiteral("Zeilen- und Seitenumbruch...")), [this] {
        CloseTBSelect();
        DLGAbsatzkontrolle(FEditor);
    });
    format->addSeparator();
    Bind(this, Entry(format, QStringLiteral("Formatierung entfernen")),
         [this] { mnuClearFormatClick(); });
    format->addSeparator();
    Bind(this, Entry(format, QStringLiteral("Stilvorlagen...")), [this] {
        CloseTBSelect();
        ExecuteEngineDialog(wpdiaEditStyleSheet, QString::fromLatin1(kStyleDialogParam));
    });
    Bind(this, Entry(format, QStringLiteral("&Seite einrichten...")), [this] {
        CloseTBSelect();
        ExecuteEngineDialog(wpdiaSectionPageSetup, QString::fromLatin1(kSectionPageSetupParam));
        FEditor->Refresh();
    });
}

// "E&xtras": spelling, text modules, tables, data bands and the program's own tools.
void TfrmText::CreateExtrasMenu(QMenuBar* bar) {
    TfrmTextMenus& m = FMenus;
    QMenu* extras = bar->addMenu(QStringLiteral("E&xtras"));
    m.mnuExtras = extras->menuAction();
    Bind(this, Entry(extras, QStringLiteral("&Rechtschreibprüfung"), QKeySequence(Qt::Key_F7)),
         [this] {
             CloseTBSelect();
             CheckEditorSpelling(ADSpell, FEditor, platform::ctSmart);
         });
    Bind(this, Entry(extras, QStringLiteral("Rechtschreibprüfung Einstellungen...")), [this] {
        // The coupling's start hook has no settings: the checker shows its own.
        if (ADSpell) ADSpell->Setup(this);
    });
    QMenu* textbausteine = extras->addMenu(QStringLiteral("Textbausteine"));
    m.mnuTextbausteinsammlung =
        Entry(textbausteine, QStringLiteral("Textbausteinsammlung bearbeiten..."));
    m.mnuTextbausteinEinfuegen =
        Entry(textbausteine, QStringLiteral("Textbaustein einfügen..."), QKeySequence(Qt::Key_F12));
    m.mnuTextbausteineTabelle =
        Entry(textbausteine, QStringLiteral("Textbausteine aus Tabelle auswählen..."),
              QKeySequence(Qt::Key_F11));
    CreateTablesMenu(extras);
    // Hidden; it never had anything to do.
    Entry(extras, QStringLiteral("Wörter markieren..."))->setVisible(false);
    m.mnuLueckentext = Entry(extras, QStringLiteral("Lückentext..."));
    m.mnuTexteingabeHilfen = Entry(extras, QStringLiteral("Texteingabe-Hilfen..."));
    m.mnuFeldLoeschen = Entry(extras, QStringLiteral("Feld löschen"));
    m.mnuFeldLoeschen->setVisible(false);
    Bind(this, Entry(extras, QStringLiteral("Datenband bearbeiten...")), [this] {
        CloseTBSelect();
        TWPReportBandsDialogOptions options;
        options.DataBases = {QStringLiteral("Klasse"), QStringLiteral("Schueler"),
                             QStringLiteral("Zeugnis")};
        options.AutoActivate = true;
        options.StayOnTop = true;
        options.AllowFormulas = false;
        options.AllowFieldInsertion = false;
        options.ShowAddButton = true;
        options.ShowDeleteButton = true;
        // The editor follows the bands of the window's own report engine.
        options.SuperMerge = &WPSuperMerge;
        ExecuteReportBandsDialog(FEditor, options);
    });
    Entry(extras, QStringLiteral("Benutzerdaten..."))->setVisible(false);
    m.mnuBriefkopfBearbeiten = Entry(extras, QStringLiteral("Briefkopf bearbeiten..."));
    m.mnuTextverarbeitung = Entry(extras, QStringLiteral("Textverarbeitung anpassen..."));
    Bind(this, m.mnuTextverarbeitung, [this] { mnuEditorOptionsClick(); });
    // A double click on the toolbar does the same.
    FToolBar->installEventFilter(
        new DoubleClickFilter(FToolBar, [this] { mnuEditorOptionsClick(); }));
}

// "&Tabellen" under "E&xtras": table dialogs and commands on the table at the cursor.
void TfrmText::CreateTablesMenu(QMenu* extras) {
    TfrmTextMenus& m = FMenus;
    QMenu* tabellen = extras->addMenu(QStringLiteral("&Tabellen"));
    m.mnuTabellen = tabellen->menuAction();
    Bind(this, Entry(tabellen, QStringLiteral("Tabelle einfügen...")), [this] {
        CloseTBSelect();
        ExecuteEngineDialog(wpdiaTable, QString());
    });
    tabellen->addSeparator();
    Bind(this, Entry(tabellen, QStringLiteral("Zeilen löschen")), [this] {
        CloseTBSelect();
        FEditor->DeleteRow();
    });
    Bind(this, Entry(tabellen, QStringLiteral("Spalten löschen")), [this] {
        CloseTBSelect();
        FEditor->DeleteColumn();
    });
    Bind(this, Entry(tabellen, QStringLiteral("Zellen teilen")), [this] {
        CloseTBSelect();
        FEditor->SplitCellsVertically();
    });
    Bind(this, Entry(tabellen, QStringLiteral("Zellen verbinden")), [this] {
        CloseTBSelect();
        FEditor->CombineCellsVertHorz();
    });
    Bind(this, Entry(tabellen, QStringLiteral("Zellen horizontal verbinden")), [this] {
        CloseTBSelect();
        FEditor->CombineCells();
    });
    Bind(this, Entry(tabellen, QStringLiteral("Zellen vertikal verbinden")), [this] {
        CloseTBSelect();
        FEditor->CombineCellsVertically();
    });
    tabellen->addSeparator();
    Bind(this, Entry(tabellen, QStringLiteral("Gedrehten Text einfügen...")),
         [this] { TableInsertTextRotate(FEditor, QString(), 90); });
    m.mnuTableSplit = Entry(tabellen, QStringLiteral("Tabelle an Cursorposition teilen"));
    Bind(this, m.mnuTableSplit, [this] { mnuTableSplitClick(); });
    tabellen->addSeparator();
    m.mnuGitterlinien = Check(tabellen, QStringLiteral("&Gitterlinien anzeigen"));
    connect(m.mnuGitterlinien, &QAction::triggered, this, [this] {
        // The entry's mark is already inverted by the click.
        KtViewFlags().Gitterlinien = FMenus.mnuGitterlinien->isChecked();
        RefreshView();
    });
    Bind(this, Entry(tabellen, QStringLiteral("Tabelleneigenschaften...")),
         [this] { DLGTabelleneigenschaften(this, FEditor); });
}

// "Spe&zial" and "Hilfe".
void TfrmText::CreateSpecialAndHelpMenus(QMenuBar* bar) {
    TfrmTextMenus& m = FMenus;
    QMenu* spezial = bar->addMenu(QStringLiteral("Spe&zial"));
    m.mnuSpezial = spezial->menuAction();
    m.mnuViewNormal = Entry(spezial, QStringLiteral("View=Normal"));
    connect(m.mnuViewNormal, &QAction::triggered, this, [this] {
        SetView(vmNormal);
        RefreshView();
    });
    m.mnuRFTVariable = Entry(spezial, QStringLiteral("RFT-Variable einfügen"));

    QMenu* hilfe = bar->addMenu(QStringLiteral("Hilfe"));
    m.mnuHilfe = hilfe->menuAction();
    Bind(this, Entry(hilfe, QStringLiteral("Programmsymbol auf Desktop")), [] {
        if (TKtProg* prog = KtProg()) prog->CreateDesktopIcon();
    });
    hilfe->addSeparator();
    Bind(this, Entry(hilfe, QStringLiteral("Kestel Software - Internetseite")), [] {
        if (TKtProg* prog = KtProg()) prog->StartURL(kMakerWebSite);
    });
    Bind(this, Entry(hilfe, QStringLiteral("Kestel Software - Hilfeseite")), [] {
        if (TKtProg* prog = KtProg()) prog->StartURL(kMakerHelpSite);
    });
    Bind(this, Entry(hilfe, QStringLiteral("Updates...")), [this] { mnuUpdatesClick(); });
    hilfe->addSeparator();
    Bind(this, Entry(hilfe, QStringLiteral("Inf&o...")), [] {
        if (TKtProg* prog = KtProg()) prog->ShowProgInfo(QString());
    });
}

// The editor's right-click menu.
void TfrmText::CreatePopupMenu() {
    TfrmTextMenus& m = FMenus;
    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("pmnuText"));
    // The editor's own menu on a right click, unless the word under the
    // mouse gets the spelling suggestions instead.
    FEditor->SetPopupMenu(FPopup, true);
    m.pmnuSelectAll = FPopup->addAction(QStringLiteral("Alles Markieren"));
    QMenu* tbSpeichern =
        FPopup->addMenu(QStringLiteral("Markierten Text als Textbaustein speichern"));
    m.pmnuTBSpeichern = tbSpeichern->menuAction();
    m.pmnuTBNurText = tbSpeichern->addAction(QStringLiteral("Nur Text..."));
    m.pmnuTBFormatiert = tbSpeichern->addAction(QStringLiteral("Formatierter Textblock..."));
}

void TfrmText::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));
    CreateFileMenu(bar);
    CreateEditMenu(bar);
    CreateViewMenu(bar);
    CreateInsertMenu(bar);
    CreateFormatMenu(bar);
    CreateExtrasMenu(bar);
    CreateSpecialAndHelpMenus(bar);

    for (QAction* top : bar->actions())
        if (top->menu()) SetMenuImages(top->menu());
    // The paste entry of "&Bearbeiten" (its caption is also a menu's).
    for (QAction* a : FMenus.mnuBearbeiten->menu()->actions())
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_V))
            a->setIcon(QIcon(QStringLiteral(":/icons/menu/edit-paste.png")));
    CreatePopupMenu();
    BindFieldCommands();
    BindExportCommands();
    BindFileCommands();
    // Whatever a command did to the text or the layout, the screen, the
    // caret and the status bar follow it; entries reached by their short
    // cut count as much as clicked ones. Queued: the menu hears of the
    // entry before the command has run.
    const std::function<void(QMenu*)> follow = [this, &follow](QMenu* menu) {
        connect(
            menu, &QMenu::triggered, this, [this](QAction*) { AfterCommand(); },
            Qt::QueuedConnection);
        for (QAction* a : menu->actions())
            if (a->menu()) follow(a->menu());
    };
    for (QAction* top : bar->actions())
        if (top->menu()) follow(top->menu());
    follow(FPopup);
}

void TfrmText::CreateToolPanel() {
    FTools = new QWidget(this);
    FTools->setObjectName(QStringLiteral("pnTools"));
    FTools->setFixedHeight(33);
    // Every button is as wide as its caption needs. The left group is a
    // row: hidden rating buttons leave no gap. FormResize keeps the zoom
    // and field-marks buttons at the right edge, on a second row when the
    // left group leaves them no room, so it runs whenever the panel's size
    // or the row changes.
    const auto fitted = [](const QString& caption, QWidget* into) {
        auto* b = new QPushButton(caption, into);
        b->setFixedSize(b->fontMetrics().horizontalAdvance(caption) + 2 * kCaptionPadding,
                        kToolButtonHeight);
        return b;
    };
    auto* row = new QHBoxLayout(FTools);
    row->setContentsMargins(4, 4, 0, 4);
    row->setSpacing(2);
    QFont courier(QStringLiteral("Courier New"));
    // The rating buttons get their captions from the document; they and
    // " Textbst." have no command.
    for (int i = 1; i <= 5; ++i) {
        auto* b = new QPushButton(QStringLiteral("B%1").arg(i), FTools);
        b->setObjectName(QStringLiteral("B%1").arg(i));
        b->setFont(courier);
        b->setProperty("tag", i);
        b->setFixedSize(kRatingButtonWidth, kToolButtonHeight);
        FMenus.btnRating[i - 1] = b;
        row->addWidget(b);
    }
    for (int i = 1; i <= 5; ++i) {
        auto* b = new QPushButton(QStringLiteral("C%1").arg(i), FTools);
        b->setFixedSize(kRatingButtonWidth, kToolButtonHeight);
        b->setVisible(false);
        FMenus.btnRatingC[i - 1] = b;
        row->addWidget(b);
    }
    FMenus.btnTextModules = fitted(QStringLiteral(" Textbst."), FTools);
    FMenus.btnTextModules->setToolTip(kTextModulesHint);
    row->addWidget(FMenus.btnTextModules);
    FMenus.btnDeleteField = fitted(QStringLiteral("aktuelles Datenfeld löschen"), FTools);
    row->addWidget(FMenus.btnDeleteField);
    row->addWidget(fitted(QStringLiteral("Dokument anfügen"), FTools));
    row->addStretch(1);
    // The row stays the top one when the panel grows by a second row.
    for (int i = 0; i < row->count(); ++i)
        if (QWidget* w = row->itemAt(i)->widget()) row->setAlignment(w, Qt::AlignTop);
    // Placed by FormResize, outside the row.
    FMenus.btnFieldMarks = fitted(QStringLiteral("Feldmarkierungen"), FTools);
    FMenus.btnZoom100 = fitted(QStringLiteral("Zoom 100%"), FTools);
    FMenus.btnZoomWidth = fitted(QStringLiteral("Zoom Seitenbreite"), FTools);
    FMenus.btnZoomPage = fitted(QStringLiteral("Zoom ganze Seite"), FTools);
    for (QPushButton* b :
         {FMenus.btnFieldMarks, FMenus.btnZoom100, FMenus.btnZoomWidth, FMenus.btnZoomPage})
        b->move(0, 4);
    FTools->installEventFilter(new LayoutChangeFilter(FTools, [this] { FormResize(); }));
    connect(FMenus.btnZoom100, &QPushButton::clicked, this, [this] {
        FEditor->SetAutoZoom(wpAutoZoomOff);
        FEditor->SetZooming(100);
    });
    connect(FMenus.btnZoomWidth, &QPushButton::clicked, this, [this] { SetZoomPageWidth(); });
    connect(FMenus.btnZoomPage, &QPushButton::clicked, this,
            [this] { FEditor->SetAutoZoom(wpAutoZoomFullPage); });
}

// --- the simple commands ----------------------------------------------------------

bool TfrmText::ExecuteEngineDialog(int kind, const QString& param) {
    IWPDialogCollection* dialogs = FEditor->WPDialogCollection();
    return dialogs &&
           dialogs->ExecuteFor(static_cast<TWPCustomRtfEditDialog>(kind), FEditor, param);
}

// Text typed through the editor's InputString does not mark the document
// as changed by itself; the commands that type do, so that closing asks.
void TfrmText::mnuPageBreakClick() {
    if (FEditor->InputString(QString(QChar(kFormFeed)))) FEditor->SetModified(true);
}

void TfrmText::mnuNewSectionClick() {
    if (FEditor->IsEmpty())
        FEditor->CheckHasBody();
    else
        FEditor->InputString(QString(QChar(kFormFeed)));
    TParagraph* par = FEditor->ActivePar();
    TWPRTFDataCollectionBase* doc = FEditor->GetRTData();
    if (!par || !doc) return;
    // The new section starts with the page of the section it leaves.
    const TWPRTFSectionProps* before =
        par->CurrentSectionID() ? doc->GetSectionProps(par->CurrentSectionID()) : nullptr;
    const int32_t id = par->StartNewSection(true);
    TWPRTFSectionProps* props = id ? doc->GetSectionProps(id) : nullptr;
    if (!props) return;
    props->Assign(before ? before : doc->Header());
    props->SetSelect({wpsec_PageSize, wpsec_Margins});
    FEditor->SetModified(true);
    FEditor->ReformatAll(false, true);
}

void TfrmText::mnuDateClick() {
    if (FEditor->InputString(FormatDateOrEmpty(DateToDateTime(KtToday()), kDatePattern)))
        FEditor->SetModified(true);
}

void TfrmText::mnuLineClick() {
    TParagraph* par = FEditor->ActivePar();
    if (!par || !FEditor->Changing()) return;
    // The paragraph keeps its text; the line and an empty paragraph follow.
    // Both are recorded as they come, so that undo takes them out again
    // (and the steps before find their paragraphs where they were).
    const bool undo = FEditor->EditOptions().contains(wpActivateUndo);
    if (undo) FEditor->StartUndolevel();
    TParagraph* linePar = par->AppendNewPar();
    TWPTextObj* line = linePar->AppendNewObject(wpobjHorizontalLine, false, false, 0);
    if (line) {
        line->SetIParam(0);
        line->SetHeight(1);
    }
    if (undo) FEditor->UndoBufferSaveTo(linePar, wpuDeletePar, wputInsertObject);
    TParagraph* after = linePar->AppendNewPar();
    if (undo) {
        FEditor->UndoBufferSaveTo(after, wpuDeletePar, wputInsertObject);
        FEditor->EndUndolevel();
    }
    FEditor->ChangeApplied();
    FEditor->SetModified(true);
    FEditor->ReformatAll(true, true);
    FEditor->Refresh();
}

void TfrmText::mnuClearFormatClick() {
    // One undo step of its own (not run together with a change of the same
    // paragraph just before): the caret's paragraph as it was, then the
    // selection.
    const bool undo = FEditor->EditOptions().contains(wpActivateUndo);
    if (undo) {
        FEditor->NewUndolevel();
        FEditor->StartUndolevel();
    }
    if (TParagraph* par = FEditor->ActivePar()) {
        if (undo) FEditor->UndoBufferSaveTo(par, wpuReplaceParText, wputChangeAttributes);
        par->ClearCharAttributes(false);
        par->prop.insert(paprMustInit);
    }
    TWPRTFDataCursor* cursor = FEditor->TextCursor();
    if (cursor && cursor->IsSelected()) cursor->SelectedTextAttr()->ClearAttr(false, true);
    if (undo) FEditor->EndUndolevel();
    FEditor->SetModified(true);
    FEditor->DelayedReformat();
}

void TfrmText::mnuFormModeClick() {
    // The click has inverted the mark: checked now means "enter form view".
    if (FMenus.mnuFormularModus->isChecked()) {
        SetView(vmFormular);
        WriteRTFVariable(FEditor, kModeVariable, kFormModeValue);
    } else {
        SetView(vmNormal);
    }
}

void TfrmText::mnuEditorOptionsClick() {
    CloseTBSelect();
    DLGEditorOptions(this, nullptr);
    RefreshView();
}

void TfrmText::mnuUpdatesClick() {
    // The window asks for the administrator password first.
    ShowUpdates(this);
    RefreshView();
}

void TfrmText::mnuTableSplitClick() {
    if (!FEditor->TableRow()) return;
    if (!FEditor->SplitTable()) return;
    FEditor->InputString(QStringLiteral("\r\n"));
    FEditor->SetModified(true);
}

} // namespace kesto
