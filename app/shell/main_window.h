#pragma once
// TfrmText: the program's one document window, a form around one
// rich-text editor with rulers, toolbar, status bar, the form-mode tool
// panel, the main menu and the pop-up menus. One class; its definitions
// live in one file per concern:
//   main_window.cpp        construction, FormCreate, execute
//   main_window_view.cpp   view modes, RefreshView, status bar, closing and
//                          the view settings store (Progini)
//   main_window_menus.cpp  main menu, pop-up menu and tool panel
//   main_window_files.cpp  document file commands
//   main_window_fields.cpp text modules, fields, bookmarks, variables
//   main_window_events.cpp the editor's events, pop-ups and key handling
#include "engine/accessories/dialog_framework.h"
#include "engine/merge/super_merge.h"
#include "engine/model/guarded_text_obj.h"
#include "platform/spell/spell_config.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace verbora {
class TWPCustomRichText;
class ROZUrarEziz;
class TWPRuler;
class TWPVertRuler;
class TWPToolbar;
class TWPTextObj;
class TWPCustomRtfEdit;
class TWPMMInsertTextContents;
} // namespace verbora

namespace kesto {

namespace platform {
class TAddictSpell;
}

class TKtProg;

enum TViewMode : int { vmNormal = 0, vmFormular = 1, vmEdit = 2 };

// The spell checker's configuration, kept in a file.
using platform::TKtSpellConfig;
// The configuration for the program's variant and a user name.
TKtSpellConfig MakeSpellConfig(const TKtProg& prog, const QString& userName);
// The user name of the session (environment), as the spell checker keys it.
QString SessionUserName();

// The main window's toolbar configuration string (text view).
const QString& KtToolBarConfig();

// The entries of the menus and the tool panel that the window's code
// touches; the menus file makes them.
struct TfrmTextMenus {
    QAction *mnuDatei = nullptr, *mnuBearbeiten = nullptr, *mnuAnsicht = nullptr,
            *mnuEinfuegen = nullptr, *mnuFormat = nullptr, *mnuExtras = nullptr,
            *mnuSpezial = nullptr, *mnuHilfe = nullptr;
    QAction *mnuFileSave = nullptr, *mnuFileSaveAs = nullptr, *mnuSenden = nullptr,
            *mnuBeenden = nullptr;
    QAction* mnuSelectAll = nullptr;
    QAction *mnuNormal = nullptr, *mnuLayout = nullptr, *mnuFormularModus = nullptr,
            *mnuLineale = nullptr, *mnuWerkzeugleiste = nullptr, *mnuStatuszeile = nullptr,
            *mnuKopfFuss = nullptr, *mnuSeitenbreite = nullptr, *mnuGanzeSeite = nullptr,
            *mnuZoom75 = nullptr, *mnuZoom100 = nullptr, *mnuZoom200 = nullptr;
    QAction *mnuTextmarke = nullptr, *mnuDatenfeld = nullptr, *mnuFormularfeld = nullptr;
    QAction *mnuTabellen = nullptr, *mnuGitterlinien = nullptr, *mnuLueckentext = nullptr,
            *mnuTexteingabeHilfen = nullptr, *mnuFeldLoeschen = nullptr,
            *mnuTextverarbeitung = nullptr;
    QAction* mnuViewNormal = nullptr; // "View=Normal" of "Spe&zial"
    QAction* pmnuSelectAll = nullptr; // pop-up "Alles Markieren"
    // PDF export, printing and mail
    QAction *mnuDrucken = nullptr, *mnuSavePDF = nullptr, *mnuTextEMail = nullptr,
            *mnuPDFEMail = nullptr;
    // file commands, merge fields and letterhead
    QAction *mnuDateiEinfuegen = nullptr, *mnuFelderAktualisieren = nullptr,
            *mnuBriefkopf = nullptr, *mnuBriefkopfBearbeiten = nullptr;
    QPushButton *btnZoomPage = nullptr, *btnZoomWidth = nullptr, *btnZoom100 = nullptr,
                *btnFieldMarks = nullptr;
    // --- text modules and fields ---
    QAction *mnuTextfeld = nullptr, *mnuAuswahltext = nullptr, *mnuDokumentvariable = nullptr,
            *mnuTextblockauswahlfeld = nullptr, *mnuAnkreuzfelder = nullptr, *mnuCheckBox = nullptr,
            *mnuTextbausteinsammlung = nullptr, *mnuTextbausteinEinfuegen = nullptr,
            *mnuTextbausteineTabelle = nullptr, *mnuRFTVariable = nullptr,
            *pmnuTBSpeichern = nullptr, *pmnuTBNurText = nullptr, *pmnuTBFormatiert = nullptr;
    QPushButton* btnDeleteField = nullptr; // "aktuelles Datenfeld löschen"
    // --- menus and simple commands ---
    QAction* mnuLineatur = nullptr;           // checked: ruled lines under every line
    QAction* mnuTableSplit = nullptr;         // "Tabelle an Cursorposition teilen"
    QPushButton* btnTextModules = nullptr;    // " Textbst.", a hint only
    std::array<QPushButton*, 5> btnRating{};  // "B1" to "B5"
    std::array<QPushButton*, 5> btnRatingC{}; // "C1" to "C5", hidden
};

// The text editor's settings as the main window gives them to its own:
// A4 with the program's margins, the edit, format and view options and the
// looks of insertion points, hidden text and hyperlinks. What lays out or
// exports a document as the window does starts from an editor set up so.
void SetupTextEditor(verbora::TWPCustomRichText* editor);

// The main window's live spell check on editor with spell: the paragraphs
// are checked as they are laid out (a document that is opened, too) and
// typed; the word menu offers no "ignore".
void CoupleLiveSpelling(verbora::TWPCustomRtfEdit* editor, platform::TAddictSpell* spell);

// The Save As dialog of the save command: the chosen file, empty when
// cancelled. Tests put an answer of their own in its place.
std::function<QString(QWidget* owner, const QString& folder)>& SaveAsDialog();

// --- file commands, merge fields and letterhead -------------------------------
// The open dialogs of the file commands ("Öffnen", "Dokument einfügen"):
// the chosen file, empty when cancelled. Tests answer in its place.
using TKtOpenDialog = std::function<QString(QWidget* owner, const QString& title,
                                            const QString& folder, const QString& filter)>;
TKtOpenDialog& OpenFileDialog();
// The template selection of New and Append; true when confirmed. Tests
// fill the window's FileName and letterhead box in its place.
class TfrmFormularAuswahl;
std::function<bool(TfrmFormularAuswahl& window)>& TemplateSelection();
// The filters of the dialogs ("description|patterns|..."). The rows of the
// report-card program's forms are left out until their extensions are named.
QString OpenFilter();
QString SaveAsFilter();
QString InsertFileFilter();
// The save format of a file name by its extension: ".rtf" "RTF", ".htm"
// and ".html" "HTML", ".txt" "ANSI", any other (and none) "VERBORA".
QString FormatByExtension(const QString& fileName);
// The format the document is written in for `format`: plain text ("ANSI")
// is written in the Windows code page while that holds every character of
// the document's text, else as UTF-8 with its byte-order mark, so that no
// letter or sign becomes "?". Any other format as it is.
QString PlainTextSaveFormat(verbora::TWPCustomRtfEdit* editor, const QString& format);
// The main window's answer to the merge event: date fields get today's
// date, "Feld" nothing, every other field its present content back.
void KtMergeAnswer(const QString& fieldName, verbora::TWPMMInsertTextContents* contents);
// The walk over every merge field of the editor with protection off (put
// back in every case); the document is reformatted, also after a failure.
void KtMergeFields(verbora::TWPCustomRtfEdit* editor);
// The text of the first-page header (made when missing) := native text.
void SetFirstPageHeaderText(verbora::TWPCustomRtfEdit* editor, const QString& nativeText);

class TfrmText : public QMainWindow {
public:
    // `arguments` is the command line after the program name. Making the
    // window runs the whole window start (FormCreate).
    explicit TfrmText(const QStringList& arguments, QWidget* parent = nullptr);
    // FormDestroy: writes the view settings.
    ~TfrmText() override;

    // --- components -------------------------------------------------------
    verbora::ROZUrarEziz* Editor() const { return FEditor; }
    verbora::TWPRuler* wpRh() const { return FRh; }
    verbora::TWPVertRuler* wpRV() const { return FRV; }
    verbora::TWPToolbar* WPToolBar() const { return FToolBar; }
    QWidget* wpStatus() const { return FStatus; }
    QWidget* pnTools() const { return FTools; }
    QMenu* pmnuText() const { return FPopup; }
    const TfrmTextMenus& Menus() const { return FMenus; }
    verbora::TWPSuperMerge WPSuperMerge;
    // The engine's standard dialogs the editor opens by kind; the dialog
    // components of the window take their slots.
    verbora::TWPDialogCollection WPDialogCollection;
    // The window's spell checker; the spell-check coupling checks the
    // editor with it.
    platform::TAddictSpell* ADSpell = nullptr;
    // The folder the open and save dialogs of the file commands start in.
    QString DialogDir;
    // Where a document dialog starts: DialogDir, unless that is gone or
    // one of the program's own folders, then the documents folder.
    QString DocumentFolder() const;

    // --- fields -----------------------------------------------------------
    TViewMode View() const { return FView; }
    const QString& FileName() const { return FFileName; }
    // The choice field pressed; forgotten when the field is freed meanwhile.
    verbora::GuardedTextObj hyperobj;

    // --- the window's start, view and closing -------------------------------
    void FormCreate();
    void execute();
    void SetView(TViewMode mode);
    void RefreshView();
    void UpdateStatus();
    // The save question; false only when the window must stay open.
    bool CheckSave();
    void CloseTBSelect();
    // False when the window stays open (nothing else happened then).
    bool FormClose();
    void FormDestroy();
    void FormResize();
    void LoadViewSettings();
    void SaveViewSettings();
    // The text of a status panel (0 date, 1 mode, 2 page, 3 counts, 4 context).
    QString StatusText(int panel) const;

    // --- file commands, merge fields and letterhead ---------------------------
    // Opens the file as the window's document. A file that cannot be
    // opened, or whose open fails, leaves an empty document without a name
    // and a German message naming the file and the reason; a file the
    // readers could read only in part opens with such a message and counts
    // as loaded incompletely.
    void OpenDocument(const QString& fileName);
    // Whether an open of the file in this window failed or was cut short:
    // saving over it asks first.
    bool LoadedIncompletely(const QString& fileName) const;
    void mnuFileNewClick();
    void mnuFileOpenClick();
    void mnuFileSaveClick();
    void mnuFileSaveAsClick();
    void mnuInsertFileClick();
    void btAddFileClick();
    // Fills the data fields of body, headers and footers (merge answer).
    void MergeFields();
    void mnuInsertBriefkopfClick();
    void mnuBriefkopfEditClick();
    // The rating buttons "B1" to "B5" of the tool panel.
    QPushButton* RatingButton(int index) const;

    // --- text modules and fields (main_window_fields.cpp) --------------------
    // F12: the text of the codes entered goes in at the caret.
    void muTextbauInsertClick();
    // F11: the texts chosen from the module table (several).
    void mnuTextbauInsertFromTableClick();
    void mnuTextbauEditClick();
    // The selection becomes a new text module, as plain text or formatted.
    enum class TTextModuleSource { PlainText, Formatted };
    void mnuSaveTextAsTB_TXTClick(TTextModuleSource source);
    void pmnuTextblockauswahlfeldClick();
    // The editor's text-object click: a text-block choice field is replaced
    // by the module chosen for it.
    void TextObjectClick(verbora::TWPTextObj* obj, bool& ignore);
    // An entry of the "&Textfeld" submenu; its status tip names the field.
    void mnuTOClick(QAction* entry);
    void mnuDatenfeldInsertClick();
    void mnuFormularfeldInsertClick();
    void mnuInsertAnkreuzfeldClick();
    void mnuDeleteFieldClick();
    void btDeleteFieldClick();
    void btShowFelderClick();
    void mnuInsertAuswahltextClick();
    void mnuBookmarkInsertClick();
    void mnuRTFVariableClick();
    void mnuRTFVariableInsertClick();
    void pmnuInsertInplaceEditorClick();
    void acLueckentextExecute();

    // --- PDF export, printing and mail (main_window_export.cpp) -------------
    // Writes the document as a PDF through a hidden editor and opens it in
    // the viewer; the document, its file name and its modified state stay.
    void ExportPDF(const QString& fileName);
    void mnuFileSavePDFClick();
    void mnuPrintClick();
    void mnuTextEMailAttachmentClick();
    void mnuPDFEMailAttachmentClick();

    // --- menus and simple commands (main_window_menus.cpp) --------------------
    void mnuPageBreakClick();     // "Seitenwechsel": a form feed
    void mnuNewSectionClick();    // "Neuer Abschnitt"
    void mnuDateClick();          // "D&atum": today as "d. mmmm yyyy"
    void mnuLineClick();          // "&Linie": a horizontal line after the paragraph
    void mnuClearFormatClick();   // "Formatierung entfernen"
    void mnuFormModeClick();      // "&Formular-Modus"
    void mnuEditorOptionsClick(); // "Textverarbeitung anpassen...", toolbar double click
    void mnuUpdatesClick();       // "Updates..."
    void mnuTableSplitClick();    // "Tabelle an Cursorposition teilen"
    // One of the engine's dialogs through the editor's dialog collection;
    // false when none of that kind is bound or it was not confirmed.
    bool ExecuteEngineDialog(int kind, const QString& param);

    // --- editor events, pop-ups and keys (main_window_events.cpp) ------------
    // The choice menu of selection-text fields and its 100 ms timer.
    QMenu* HyperPopup() const { return FHyperPopup; }
    QTimer* Timer1() const { return FTimer1; }
    void Timer1Timer();
    void HyperPopupClick(const QString& caption);
    // The image pop-up (entries told apart by their tags 1 to 8) and the
    // image commands of "&Bild...".
    QMenu* pmnuGraficOptions() const { return FGraficOptions; }
    void pmnuGraficOptionsClick(int tag);
    void mnuBildInsertClick();
    void mnuBildInsertOnPageClick();
    void mnuBildOptionsClick();
    // Sets the text pop-up's entries for where the caret is.
    void pmnuTextPopup();
    // "#" after a word: the text module of that code replaces the word;
    // false (nothing changed) when the word is no code.
    bool TextModuleCodeExpand();
    // Handlers that no event is bound to: the edit state enables copy, cut
    // and paste; the caret line updates the status; the caret goes into
    // the document's first edit field.
    void EditorEditStateChanged(bool selectionMarked, bool clipboardNotEmpty);
    void EditorChangeCursorLine();
    void GotoFirstEditField();
    // The status bar follows the caret and the text a moment after they
    // stop changing: counting the words of a long document with every key
    // would slow typing down. True while such an update waits.
    void ScheduleStatusUpdate();
    bool StatusUpdatePending() const;
    // After every menu command: the layout, the screen and the caret are
    // brought up to date and the status bar follows.
    void AfterCommand();
    // The editor's scroll bars shown or hidden for the ranges they have now.
    void RefreshScrollBars();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BindFieldCommands();
    void BindFieldEvents();
    void BindFileCommands();
    // Joins the file to the document as its new last section; a template
    // (append) gets the letterhead and its data fields filled first.
    void JoinFileAsSection(const QString& fileName, bool asTemplate);
    // Before the document is written over `target`: true when that file
    // was loaded completely or the user agrees to replace it anyway.
    bool ConfirmReplace(const QString& target);
    void CreateComponents();
    void CreateMenus();
    // One per menu of the bar, in its order, then the right-click menu.
    void CreateFileMenu(QMenuBar* bar);
    void CreateEditMenu(QMenuBar* bar);
    void CreateViewMenu(QMenuBar* bar);
    void CreateInsertMenu(QMenuBar* bar);
    void CreateFormatMenu(QMenuBar* bar);
    void CreateExtrasMenu(QMenuBar* bar);
    void CreateTablesMenu(QMenu* extras);
    void CreateSpecialAndHelpMenus(QMenuBar* bar);
    void CreatePopupMenu();
    void BindExportCommands();
    void CreateToolPanel();
    void SetupEditor();
    void BindEditorEvents();
    void ApplyFieldMarks();
    void SetZoomPageWidth();

    QStringList FArguments;
    TViewMode FView = vmNormal;
    QString FFileName;
    // The name the command line gave, also when no such file exists.
    QString FNamedFile;
    verbora::ROZUrarEziz* FEditor = nullptr;
    verbora::TWPRuler* FRh = nullptr;
    verbora::TWPVertRuler* FRV = nullptr;
    verbora::TWPToolbar* FToolBar = nullptr;
    QWidget* FStatus = nullptr;
    std::array<QLabel*, 5> FPanels{};
    QWidget* FTools = nullptr;
    QMenu* FPopup = nullptr;
    TfrmTextMenus FMenus;
    bool FDestroyed = false;
    // The files whose open in this window failed or was cut short
    // (absolute paths).
    QStringList FIncompleteFiles;
    bool FFrameChecked = false; // the frame was checked after the first show
    // Counts the runs of RefreshView: the start leaves out a second one
    // right after the open of the command-line document ran it.
    int FViewRefreshes = 0;
    // --- editor events, pop-ups and keys ---
    void EditorTextObjectMouseDown(verbora::TWPTextObj* obj, bool rightButton);
    void EditorMouseDown(int x, int y);
    void EditorMouseMove(int x, int y);
    void EditorKeyDown(uint16_t& key, bool ctrl, bool shift, bool alt);
    void EditorKeyPress(char16_t& key);
    void ShowTableContext();
    QMenu* FHyperPopup = nullptr;
    QTimer* FTimer1 = nullptr;
    QTimer* FStatusTimer = nullptr;
    QPoint FHyperMouse; // where the press found the selection-text field
    QMenu* FGraficOptions = nullptr;
    QAction *FTextUndo = nullptr, *FTextCut = nullptr, *FTextCopy = nullptr, *FTextPaste = nullptr,
            *FTextTableProps = nullptr, *FTextRowCopy = nullptr;
};

// How the editor's pop-up menus open at a global position, and the file
// dialogs of the image commands (caption "|" pattern filters); tests put
// answers of their own in place.
std::function<void(QMenu* menu, QPoint globalPos)>& PopupMenuExec();
std::function<QString(QWidget* owner, const QString& title, const QString& filter)>&
OpenPictureDialog();
std::function<QString(QWidget* owner, const QString& filter, const QString& name)>&
SavePictureDialog();

} // namespace kesto
