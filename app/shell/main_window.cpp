/*
 * Builds the main window and gets it ready for its first document. The constructor first creates
 * the widgets, links the editor to its toolbar and rulers and sets the page defaults, then
 * restores the window's placement, installs the dialogs and the spell checker, and at last clears
 * the editor and opens the document named on the command line. The order matters, since each stage
 * uses pointers and settings left by the one before. The free functions choose folders for the
 * file dialogs, describe the spell checker's files and apply editor settings, and work without a
 * window.
 */
#include "app/shell/main_window.h"
#include "app/shell/main_window_dialogs.h"

#include "app/shell/data_module.h"
#include "app/shell/kt_file.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_vuv.h"
#include "engine/accessories/language_control.h"
#include "engine/accessories/rulers.h"
#include "engine/accessories/spell_coupling.h"
#include "engine/accessories/tool_bar.h"
#include "engine/document/document_collection.h"
#include "engine/document/paper_sizes.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/document/special_text_attr.h"
#include "engine/editor/rich_text.h"
#include "engine/layout/tab_stops.h"
#include "engine/model/edit_units.h"
#include "engine/model/wp_units.h"
#include "platform/app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QStatusBar>
#include <QVBoxLayout>

#include <exception>

namespace kesto {

using namespace verbora;

namespace {
const QString kCaptionAtDesign = QStringLiteral("Formular");
const QString kLetterheadName = QStringLiteral("Briefkopf.stv");
const QString kSpellConfigName = QStringLiteral("KestoRechtschreibung.cfg");
const QString kSpellMakerFolder = QStringLiteral("/Kestel Software/Rechtschreibung/");
const QString kLearningSuffix = QStringLiteral("_sp.adl");
const QString kUserWordsSuffix = QStringLiteral("_sp.adu");
// The program's main dictionary ("Deutsch.adm") is the system's German one.
const QString kMainDictionary = QStringLiteral("de_DE");
const QString kToolBarConfig =
    QStringLiteral("1a1b1c1d1e1fB4B5B6B7B8B9|C1C2C3C4|F7F8F9Fa|E1|H1H3H4H5H6H7H8HiHj|CaCb");

// Twips, 1440 to the inch: the side margins are 2.54 cm each.
constexpr int32_t kSideMargin = 1440;
constexpr int32_t kPaintOffset = 141;
constexpr int32_t kDefaultTabStop = 850; // 1.5 cm
// A TColor keeps red in its lowest byte and blue in its highest, the reverse of the usual RRGGBB
// notation: 0x0000FF is red, and 0x808000 has blue and green at half strength, which makes teal.
constexpr TColor kRed = 0x0000FF, kTeal = 0x808000, kSilver = 0xC0C0C0;
} // namespace

namespace {
// The open and save dialogs start in the folder used last; at the start
// that is the documents folder. A session without one gets the home
// folder: a file dialog given a missing folder would open the process's
// working folder instead, which is no place for a user's letters.
QString DialogStartFolder(const QString& wanted) {
    // An empty name, a missing folder and the path of a plain file all fall through to the home
    // folder. An accepted folder is returned as it came, while the fallback ends in a path
    // delimiter, so callers can't rely on either form.
    if (!wanted.isEmpty() && QFileInfo(wanted).isDir()) return wanted;
    return AddPathDelimiter(QDir::homePath());
}

// Compares cleaned absolute paths as text, so "..", doubled slashes and a trailing slash make no
// difference; symbolic links are not resolved. A folder counts as inside itself.
bool IsInside(const QString& folder, const QString& root) {
    // An unset root contains nothing. This has to be settled before the paths are made absolute,
    // or an empty name could match folders that have nothing to do with it.
    if (root.isEmpty()) return false;
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString r = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    // The slash keeps a sibling with the same beginning out: "/home/eva/Daten2" starts with
    // "/home/eva/Daten" but not with "/home/eva/Daten/".
    return f == r || f.startsWith(r + QLatin1Char('/'));
}

// The program keeps its database, letterhead and templates below the data
// folder, and the desktop keeps every program's data and settings in hidden
// folders of the home folder: a letter saved there is lost to its writer.
bool IsProgramFolder(const QString& folder) {
    if (const TKtProg* prog = KtProg(); prog && IsInside(folder, prog->DataDir())) return true;
    if (IsInside(folder, platform::XdgDataHome()) || IsInside(folder, platform::XdgConfigHome()))
        return true;
    const QString home = QDir::homePath();
    if (!IsInside(folder, home)) return false;
    // Only the part below the home folder is searched for hidden names, so a dot folder above it
    // does not matter. For "/home/eva/.cache/x" the rest is ".cache/x" and its first part decides;
    // "/home/eva/Briefe/2024" has no such part and passes.
    const QString rest = QDir(home).relativeFilePath(QFileInfo(folder).absoluteFilePath());
    for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part.startsWith(QLatin1Char('.')) && part != QLatin1String("..")) return true;
    return false;
}
} // namespace

// The folder used last is taken only if it still exists and is not one of the program's or
// desktop's own; it is checked on each call because it may have been removed since. Otherwise the
// program's ADir is tried, and without a program object the empty name leads to the home folder.
QString TfrmText::DocumentFolder() const {
    if (!DialogDir.isEmpty() && QFileInfo(DialogDir).isDir() && !IsProgramFolder(DialogDir))
        return DialogDir;
    const TKtProg* prog = KtProg();
    return DialogStartFolder(prog ? prog->ADir() : QString());
}

const QString& KtToolBarConfig() {
    return kToolBarConfig;
}

// Empty when neither variable is set; the names built from it in MakeSpellConfig then consist of
// the suffix alone.
QString SessionUserName() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("LOGNAME");
    return user;
}

// The main block passes this configuration to the dictionary read-ahead before the window exists,
// and FormCreate builds the checker from it again. Both must get the same files, so a change to
// folders or names belongs here and not in a caller.
TKtSpellConfig MakeSpellConfig(const TKtProg& prog, const QString& userName) {
    TKtSpellConfig c;
    // A portable installation keeps its spelling files below the program folder, any other in the
    // application data folder.
    const QString folder = prog.PPortableVersion ? prog.ProgDir() + TKtProg::kProofFolder
                                                 : GetAppDataDir() + kSpellMakerFolder;
    c.ConfigFile = folder + kSpellConfigName;
    // For the user "eva" this is the full path ending in "eva_sp.adl", while the custom dictionary
    // below is given as the bare name "eva_sp.adu".
    c.LearningDictionary = folder + userName + kLearningSuffix;
    c.DictionaryFolders = {prog.ProgDir(), prog.ProofDir(), folder,
                           kesto::platform::kSystemDictionaryFolder};
    c.MainDictionaries = {kMainDictionary};
    c.CustomDictionaries = {userName + kUserWordsSuffix};
    return c;
}

// Does nothing when there is no global coupling. The coupling is shared, so the checker and menu
// options set here are not private to this editor; the options are read, reduced by one and
// written back to keep the others.
void CoupleLiveSpelling(TWPCustomRtfEdit* editor, platform::TAddictSpell* spell) {
    TWPTAddict* coupling = GlobalSpellCoupling();
    if (!coupling) return;
    coupling->SetAddictSpell(spell);
    coupling->AddLiveControl(editor);
    platform::TSpellPopupOptions menu = coupling->LiveMenuOptions();
    menu.erase(platform::spIgnore);
    coupling->SetLiveMenuOptions(menu);
}

// CreateComponents must run first: FormCreate uses the editor at once, and its last step may
// already open a document.
TfrmText::TfrmText(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), FArguments(arguments) {
    setObjectName(QStringLiteral("frmText"));
    CreateComponents();
    FormCreate();
}

// C++ destroys a window's members before its QMainWindow base, and it is the base that deletes the
// child widgets. An editor still alive at this point would therefore outlast the dialog
// collection, so the link is cut while both ends exist.
TfrmText::~TfrmText() {
    FormDestroy();
    // The collection goes with the window's members, before the editor.
    if (FEditor) FEditor->SetWPDialogCollection(nullptr);
    // The editor goes before the merge component that points at its document.
    WPSuperMerge.SetSourceDest(nullptr, nullptr);
}

void TfrmText::CreateComponents() {
    setWindowTitle(kCaptionAtDesign);
    resize(751, 549);
    setMinimumSize(550, 300);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    FToolBar = new TWPToolbar(central);
    column->addWidget(FToolBar);
    // Has to come before the next two lines, which use the FTools panel.
    CreateToolPanel();
    FTools->setParent(central);
    column->addWidget(FTools);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    FRh = new TWPRuler(central);
    FRV = new TWPVertRuler(central);
    FEditor = new ROZUrarEziz(central);
    FEditor->setObjectName(QStringLiteral("ROZUrarEziz"));
    // The horizontal ruler runs over the vertical one's corner, where its
    // tab selector sits.
    grid->addWidget(FRh, 0, 0, 1, 2);
    FRh->SetOptions(FRh->Options() - TWPRulerOptions{wpNoVertRulerAttached});
    grid->addWidget(FRV, 1, 0);
    grid->addWidget(FEditor, 1, 1);
    // The stretch factor gives the grid with the editor all height that the toolbar and the tool
    // panel leave over.
    column->addLayout(grid, 1);
    setCentralWidget(central);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("wpStatus"));
    status->setSizeGripEnabled(false);
    // The fixed widths add up to 470 pixels, which fits the minimum window width of 550; a wider
    // or further panel has to stay within that.
    const int widths[5] = {80, 30, 110, 150, 100};
    for (int i = 0; i < 5; ++i) {
        auto* panel = new QLabel(status);
        panel->setFixedWidth(widths[i]);
        if (i <= 1) panel->setAlignment(Qt::AlignCenter);
        status->addWidget(panel);
        FPanels[i] = panel;
    }
    setStatusBar(status);
    FStatus = status;

    CreateMenus();
    // Comes last because it links the editor with the toolbar and both rulers, which must exist by
    // then.
    SetupEditor();
}

// Page size and margins are set twice, as the document's current values and as its defaults, so a
// change to one has to be made to the other too. The window is not needed: any rich text editor
// can be given these settings.
void SetupTextEditor(TWPCustomRichText* e) {
    TWPRTFDataCollectionBase* doc = e->GetRTData();
    TTextHeader* h = doc->Header();
    h->SetPageSize(wp_DinA4);
    h->SetPageWidth(WPDinA4Width);
    h->SetPageHeight(WPDinA4Height);
    h->SetLeftMargin(kSideMargin);
    h->SetRightMargin(kSideMargin);
    h->SetDefaultPageSize(wp_DinA4);
    h->SetDefaultPageWidth(WPDinA4Width);
    h->SetDefaultPageHeight(WPDinA4Height);
    h->SetDefaultLeftMargin(kSideMargin);
    h->SetDefaultRightMargin(kSideMargin);
    const int32_t oneCm = CmToTwips(1);
    h->SetDefaultMarginHeader(oneCm);
    h->SetDefaultMarginFooter(oneCm);
    h->SetMarginHeader(oneCm);
    h->SetMarginFooter(oneCm);
    e->SetXOffset(kPaintOffset);
    e->SetYOffset(kPaintOffset);
    e->SetDefaultIOFormat(QStringLiteral("VERBORA"));

    e->SetEditOptions({wpTableResizing, wpTableColumnResizing, wpTableRowResizing,
                       wpClearAttrOnStyleChange, wpNoAutoWordSelection, wpObjectResizingWidth,
                       wpObjectResizingHeight, wpObjectResizingKeepRatio, wpObjectSelecting,
                       wpObjectDeletion, wpSpreadsheetCursorMovement, wpAutoInsertRow,
                       wpBreakTableOnReturnInRow, wpActivateUndo, wpActivateUndoHotkey,
                       wpMoveCPOnPageUpDown, wpDontSelectCompleteField,
                       // Ctrl+Y and Shift+Ctrl+Z bring back what Ctrl+Z took.
                       wpActivateRedo, wpActivateRedoHotkey});
    e->SetEditOptionsEx({wpNoAutoWordStartEndFieldSelection, wpDblClickCreateHeaderFooter,
                         wpSetDefaultAttrInNew, wpDisableXPosLineUpDown,
                         wpDontSelectCellOnSpreadsheetMovement, wpZoomWithMouseWheel});
    e->SetFormatOptions({wpDisableAutosizeTables, wpfDontBreakTableRows, wpfAvoidWidows,
                         wpfAvoidOrphans, wpUseHyphenation});
    e->SetFormatOptionsEx2({wpfSectionsRestartPageNumbers, wpfUseKerning, wpfNewKeepNSupport});
    e->SetViewOptions({wpTraditionalMisspellMarkers, wpCenterPaintPages});
    e->Memo()->SetProtectedProp({ppProtected, ppHidden, ppIsInvisible});

    // SpecialTextAttr can return null, so each kind of special text is set only when its
    // attributes exist.
    if (TCharacterAttr* marks = doc->SpecialTextAttr(wpInsertpoints)) {
        marks->SetTextColor(kRed);
        marks->SetUseTextColor(true);
    }
    if (TCharacterAttr* hidden = doc->SpecialTextAttr(wpHiddenText)) hidden->SetHidden(true);
    if (TCharacterAttr* links = doc->SpecialTextAttr(wpHyperlink)) {
        links->SetTextColor(kTeal);
        links->SetUseTextColor(true);
        links->SetDoubleUnderline(true);
        links->SetUnderlineColor(kTeal);
        links->SetUseUnderlineColor(true);
        links->SetHotTextColor(kRed);
        links->SetUseHotTextColor(true);
        links->SetHotBackgroundColor(kSilver);
        links->SetUseHotBackgroundColor(true);
        links->SetAlsoUseForPrintout(false);
        links->SetNotUsedForSpellAsYouGo(true);
    }
    e->SetHyperLinkCursor(crHandPoint);
    e->SetAcceptFiles(true);
}

void TfrmText::SetupEditor() {
    TWPCustomRichText* e = FEditor;
    SetupTextEditor(e);

    // The toolbar is built once, when it is shown.
    FToolBar->BeginUpdate();
    // The configuration string and the selections below are applied between BeginUpdate and
    // EndUpdate; a setting moved behind EndUpdate would no longer be part of the single build.
    FToolBar->SetConfigString(KtToolBarConfig());
    FToolBar->SetShowAllElements(wpSelectedElements);
    FToolBar->Setsel_ListBoxes({SelFontName, SelFontSize, SelFontColor, SelStyle});
    FToolBar->Setsel_StatusIcons({SelBold, SelItalic, SelUnder, SelStrikeOut, SelSuper, SelSub,
                                  SelLeft, SelRight, SelBlock, SelCenter});
    FToolBar->Setsel_ActionIcons({SelFitWidth, SelFitHeight, SelZoomIn, SelZoomOut});
    FToolBar->Setsel_EditIcons({SelUndo});
    FToolBar->Setsel_TableIcons({SelCreateTable, SelSelRow, SelInsRow, SelDelRow, SelInsCol,
                                 SelDelCol, SelSelCol, SelBInner, SelBOuter});
    FToolBar->Setsel_OutlineIcons({SelBullets, SelNumbers});
    FToolBar->FontSizeFrom = 6;
    FToolBar->FontSizeTo = 96;
    FToolBar->SetFlatButtons(true);
    FToolBar->SetButtonHeight(25);
    FToolBar->SetTrueTypeOnly(true);
    FToolBar->AutoEnabling = true;
    FToolBar->SetWidthBetweenGroups(10);
    FToolBar->SetAlign(alTop);
    FToolBar->EndUpdate();
    // Toolbar and rulers are made known to the editor, and each ruler is also given the editor, so
    // a replaced editor or ruler needs both directions set again.
    e->SetWPToolBar(FToolBar);
    e->SetWPRuler(FRh);
    FRh->SetEditBox(e);
    e->SetVRuler(FRV);
    FRV->SetEditBox(e);

    WPSuperMerge.Mode = wpIgnorePageHeightMode;
    WPSuperMerge.Options = 0;
    WPSuperMerge.Databases = {QStringLiteral("Schueler"), QStringLiteral("Zeugnis")};
    {
        QFont bandFont(QStringLiteral("Arial"));
        bandFont.setPixelSize(15);
        WPSuperMerge.Bands.FFont = bandFont;
        WPSuperMerge.Bands.FBandHeightTW = 283;
    }
    BindFieldEvents();

    BindEditorEvents();
}

void TfrmText::FormCreate() {
    TKtProg* prog = KtProg();
    LoadViewSettings();
    // Placement is read from the user's settings, so without a program object it is not tried; in
    // that case, and when nothing could be restored, the window gets its first placement.
    const bool placed =
        prog && RestoreWindowPlacement(this, prog->RegKeyUser + QStringLiteral("\\Ansicht"));
    if (!placed) PlaceFirstWindow(this);
    if (prog) {
        DialogDir = DialogStartFolder(prog->ADir());
        // Both accessors return references to shared values, which start out naming the same file
        // in the data folder.
        KtLetterheadFile() = AddPathDelimiter(prog->DataDir()) + kLetterheadName;
        KtLetterheadFileCopy() = KtLetterheadFile();
    }

    FEditor->SetWPDialogCollection(&WPDialogCollection);
    InstallEngineDialogs(this, FEditor, WPDialogCollection);
    TWPRTFDataCollectionBase* doc = FEditor->GetRTData();
    doc->PrintParameter()->SetPrintHeaderFooter(wprOnAllPages);
    ApplyFieldMarks();
    if (TCharacterAttr* marks = doc->SpecialTextAttr(wpInsertpoints)) {
        marks->SetCodeOpeningText(QStringLiteral("["));
        marks->SetCodeClosingText(QStringLiteral("]"));
        marks->SetCodeTextColor(kRed);
    }
    FEditor->SetTextLoadFormat(QStringLiteral("AUTO"));
    FEditor->SetTextSaveFormat(QStringLiteral("VERBORA"));

    // Source and destination are the same document, the one in the editor; the destructor resets
    // both to null.
    WPSuperMerge.SetSourceDest(doc, doc);
    SetDefaultDialogUnit(euCm);
    // The spell checker with its configuration, and the coupling that
    // checks the editor with it while typing; its menu has no "ignore".
    ADSpell = prog ? new platform::TAddictSpell(MakeSpellConfig(*prog, SessionUserName()), this)
                   : new platform::TAddictSpell(this);
    CoupleLiveSpelling(FEditor, ADSpell);

    SetView(vmNormal);

    FFileName.clear();
    FNamedFile.clear();
    try {
        if (!FArguments.isEmpty()) {
            // A path with spaces that was not quoted arrives in pieces: "Brief", "an", "Eva.rtf"
            // become "Brief an Eva.rtf" again. The price is that all arguments together name one
            // document.
            FFileName = FArguments.join(QLatin1Char(' '));
            // The name is kept here even if the file does not exist, while FFileName is emptied on
            // the next line. That way execute still tries to open it and the user hears about it,
            // but the window never takes a missing file for its current one.
            FNamedFile = FFileName;
            if (!QFileInfo::exists(FFileName)) FFileName.clear();
        }
    } catch (const std::exception&) {
        FFileName.clear();
    }
    execute();
}

void TfrmText::ApplyFieldMarks() {
    // Insertion-point marks are shown at the start; RefreshView then follows
    // the field-marks flag.
    if (TCharacterAttr* marks = FEditor->GetRTData()->SpecialTextAttr(wpInsertpoints))
        marks->SetHidden(false);
}

void TfrmText::SetZoomPageWidth() {
    FEditor->SetAutoZoom(wpAutoZoomWidth);
}

// Puts the editor into its starting state and then opens the named document. Clear comes before
// the open, as it would otherwise empty the document just loaded.
void TfrmText::execute() {
    SetView(vmNormal);
    TKtProg* prog = KtProg();
    DefaultDecimalTabChar() = u',';
    FEditor->GetRTData()->Header()->SetDefaultTabstop(kDefaultTabStop);
    TWPViewOptions view = FEditor->ViewOptions();
    view |= TWPViewOptions{wpShowGridlines, wpShowCR, wpShowTAB};
    // The erase has the last word over the line above: wpShowCR and wpShowTAB end up on,
    // wpShowGridlines off, and the editor's other view options stay as they were.
    view.erase(wpShowGridlines);
    FEditor->SetViewOptions(view);
    FEditor->Clear();
    SetZoomPageWidth();
    if (prog) DialogDir = DialogStartFolder(prog->ADir());
    // The editor's own file dialogs open documents too: they start where
    // the window's do, never in the data folder.
    FEditor->InitialDir = DocumentFolder();
    // Remembered so that the end of the method can tell whether the open has refreshed the view:
    // if the counter has moved, the closing refresh is left out; if no file was named, it is still
    // the same and the refresh runs.
    const int refreshes = FViewRefreshes;
    try {
        if (TdmData* data = TdmData::Instance()) data->DBOpen();
        // A name that opens nothing is said so, not passed over.
        if (!FNamedFile.isEmpty()) OpenDocument(FNamedFile);
    } catch (...) {
        // The view is refreshed even when the database or the document fails, then the exception
        // travels on. Since the constructor calls this method, it ends the making of the window
        // and reaches KtProgramMain, which shows the message of a standard exception and returns
        // 1.
        RefreshView();
        throw;
    }
    // An opened document was refreshed by the open as its last view step,
    // and nothing changed since: a second refresh would lay the whole
    // document out again for the same view.
    if (FViewRefreshes == refreshes) RefreshView();
}

} // namespace kesto
