#pragma once
// TWPToolbar: the formatting toolbar above an editor. It builds its combo
// boxes and buttons from a configuration string of two-character codes or,
// without one, from sets of wanted elements, lays them out in rows that
// wrap at its width (groups kept together), turns clicks and choices into
// calls of the bound editor and shows what the editor reports: the down
// and enabled buttons, the current font, size, colours and style, and the
// zoom.
//   tool_bar.cpp           properties, building and the layout
//   tool_bar_dispatch.cpp  clicks, the editor's reports, zoom menu, linked
//                          control, hints
#include "engine/accessories/font_list.h"
#include "engine/accessories/speed_button.h"
#include "engine/accessories/tool_combo_toolbar.h"
#include "engine/accessories/tool_ctrl.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace verbora {

class TWPToolbar;

enum TWPToolBarShowAllElements : int { wpSelectedElements, wpAllButtons, wpButtonsAndLists };

// The combo boxes.
enum TWpTbListbox : int {
    SelFontName,
    SelFontSize,
    SelFontColor,
    SelBackgroundColor,
    SelStyle,
    SelParColor,
};
using TwpTbListboxen = EnumSet<TWpTbListbox>;

// Character and alignment buttons.
enum TWpTbIcon : int {
    SelIncSize,
    SelDecSize,
    SelNormal,
    SelBold,
    SelItalic,
    SelUnder,
    SelSuper,
    SelSub,
    SelStrikeOut,
    SelHyperLink,
    SelHidden,
    SelProtected,
    SelRTFCode,
    SelLeft,
    SelCenter,
    SelBlock,
    SelRight,
};
using TwpTbIcons = EnumSet<TWpTbIcon>;

// File, print, zoom and page buttons.
enum TWpTbIcon2 : int {
    SelEditmode,
    SelNew,
    SelOpen,
    SelSave,
    SelClose,
    SelExit,
    SelPreview,
    SelPDFExport,
    SelSendEmail,
    SelPrint,
    SelPrintSetup,
    SelFitWidth,
    SelFitHeight,
    SelZoomOut,
    SelZoomIn,
    SelZoomCombo,
    SelNextPage,
    SelPriorPage,
};
using TwpTbIcons2 = EnumSet<TWpTbIcon2>;

// Record navigation buttons.
enum TWpTbIcon3 : int {
    SelToStart,
    SelPrev,
    SelNext,
    SelToEnd,
    SelAdd,
    SelDel,
    SelEdit,
    SelCancel,
    SelPost,
};
using TwpTbIcons3 = EnumSet<TWpTbIcon3>;

// Editing buttons.
enum TWpTbIcon4 : int {
    SelUndo,
    SelRedo,
    SelSelAll,
    SelHideSel,
    SelDeleteText,
    SelCut,
    SelCopy,
    SelPaste,
    SelFind,
    SelReplace,
    SelSpellCheck,
    SelSpellCheckConfig,
    SelSpellAsYouGo,
};
using TwpTbIcons4 = EnumSet<TWpTbIcon4>;

// Insert buttons; SelInsSection makes none.
enum TWpTbIcon4a : int {
    SelInsImage,
    SelInsSymbol,
    SelInsPagenr,
    SelInsPageCount,
    SelManageHeaderFooter,
    SelInsFootnote,
    SelInsFormula,
    SelColumnsOff,
    SelColumns2,
    SelColunms3,
    SelInsSection,
};
using TwpTbIcons4a = EnumSet<TWpTbIcon4a>;

// Table buttons.
enum TWpTbIcon5 : int {
    SelCreateTable,
    SelBorderDialog,
    SelSelRow,
    SelInsRow,
    SelDelRow,
    SelInsCol,
    SelDelCol,
    SelSelCol,
    SelSplitCell,
    SelCombineCell,
    SelBAllOff,
    SelBAllOn,
    SelBInner,
    SelBOuter,
    SelBLeft,
    SelBRight,
    SelBTop,
    SelBBottom,
};
using TwpTbIcons5 = EnumSet<TWpTbIcon5>;

// Numbering and paragraph buttons; SelReportBands makes none.
enum TWpTbIcon6 : int {
    SelBullets,
    SelNumbers,
    SelOutlineBulletDialog,
    SelNextLevel,
    SelPriorLevel,
    SelParProtect,
    SelParKeep,
    SelReportBands,
};
using TwpTbIcons6 = EnumSet<TWpTbIcon6>;

// How the toolbar sits in its parent; top and bottom toolbars take the
// height their rows need.
enum TWPToolbarAlign : int { alNone, alTop, alBottom };

// One slot of a toolbar build: the standard button's name (empty for an
// action button), the index callers may name it by, its command pair and
// glyph, the button made for it and its action.
struct TWPSpeedButtonRec {
    QString name;
    int32_t index = 0;
    int32_t group = 0;
    int32_t number = 0;
    int32_t iconnr = 0;
    QPointer<TWPSpeedButton> Face;
    QPointer<QAction> Action;
};

// The six combo boxes by the configuration codes "1a" to "1f"; their Tags
// are 4, 1, 2, 3, 5 and 6.
enum class TWPToolCombo : int {
    Style,
    FontName,
    FontSize,
    TextColor,
    Background,
    ParColor,
};
inline constexpr int kToolComboCount = 6;

using TWPSelectEvent =
    std::function<void(QObject* Sender, TWpSelNr& Typ, const QString& str, int32_t num)>;
using TWPInitActionButtonEvent = std::function<void(TWPToolbar* Sender, TWPSpeedButton* Button)>;

class TWPToolbar : public TWPCustomToolPanel {
public:
    explicit TWPToolbar(QWidget* parent = nullptr);
    ~TWPToolbar() override;

    // --- what is built ----------------------------------------------------
    const QString& ConfigString() const { return FConfigString; }
    void SetConfigString(const QString& value);
    // `config` without the codes of the buttons `drop` names by group and
    // command; names, gaps and unknown codes stay as they stand. With a
    // string, the element sets choose nothing: a window that wants fewer
    // buttons in some view sets a shorter string.
    static QString
    ConfigStringWithout(const QString& config,
                        const std::function<bool(int32_t group, int32_t command)>& drop);
    TWPToolBarShowAllElements ShowAllElements() const { return FShowAllElements; }
    void SetShowAllElements(TWPToolBarShowAllElements value);
    TwpTbListboxen sel_ListBoxes() const { return Fsel_ListBoxes; }
    void Setsel_ListBoxes(TwpTbListboxen value);
    TwpTbIcons sel_StatusIcons() const { return Fsel_StatusIcons; }
    void Setsel_StatusIcons(TwpTbIcons value);
    TwpTbIcons2 sel_ActionIcons() const { return Fsel_ActionIcons; }
    void Setsel_ActionIcons(TwpTbIcons2 value);
    TwpTbIcons3 sel_DatabaseIcons() const { return Fsel_DatabaseIcons; }
    void Setsel_DatabaseIcons(TwpTbIcons3 value);
    TwpTbIcons4 sel_EditIcons() const { return Fsel_EditIcons; }
    void Setsel_EditIcons(TwpTbIcons4 value);
    TwpTbIcons4a sel_InsertIcons() const { return Fsel_InsertIcons; }
    void Setsel_InsertIcons(TwpTbIcons4a value);
    TwpTbIcons5 sel_TableIcons() const { return Fsel_TableIcons; }
    void Setsel_TableIcons(TwpTbIcons5 value);
    TwpTbIcons6 sel_OutlineIcons() const { return Fsel_OutlineIcons; }
    void Setsel_OutlineIcons(TwpTbIcons6 value);
    bool StandardColorDropdowns() const { return FStandardColorDropdowns; }
    void SetStandardColorDropdowns(bool value);
    bool TrueTypeOnly() const { return FTrueTypeOnly; }
    void SetTrueTypeOnly(bool value);
    TFontSelChoice FontChoice() const { return FFontChoice; }
    void SetFontChoice(TFontSelChoice value);

    // --- layout -----------------------------------------------------------
    bool KeepGroupsTogether() const { return FKeepGroupsTogether; }
    void SetKeepGroupsTogether(bool value);
    int32_t WidthBetweenGroups() const { return FWidthBetweenGroups; }
    void SetWidthBetweenGroups(int32_t value);
    int32_t MarginTop() const { return FMarginTop; }
    void SetMarginTop(int32_t value);
    int32_t MarginBottom() const { return FMarginBottom; }
    void SetMarginBottom(int32_t value);
    int32_t ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int32_t value);
    int32_t ButtonPadding() const { return FButtonPadding; }
    void SetButtonPadding(int32_t value);
    int32_t ButtonDistance() const { return FButtonDistance; }
    void SetButtonDistance(int32_t value);
    bool FlatButtons() const { return FFlatButtons; }
    void SetFlatButtons(bool value) { FFlatButtons = value; }
    TWPToolbarAlign Align() const { return FAlign; }
    void SetAlign(TWPToolbarAlign value);

    // --- what the combo boxes show --------------------------------------------
    bool ShowFont = false;
    int32_t FontSizeFrom = 8;
    int32_t FontSizeTo = 72;
    bool NoEditItemsInStyleList = false;
    // Sets Enabled of the combo boxes that exist.
    bool ChildsEnabled() const { return FChildsEnabled; }
    void SetChildsEnabled(bool value);

    TWPInitActionButtonEvent OnInitActionButton;
    TWPSelectEvent OnSelection;
    std::function<void(QObject* Sender)> OnChange;
    std::function<void(QObject* Sender)> OnExit;
    // The plain control that mirrors choices (cleared when it goes away),
    // and the name of one among the parent's children that does.
    QWidget* UpdateObject() const { return FUpdateObject.data(); }
    void SetUpdateObject(QWidget* value) { FUpdateObject = value; }
    QString UpdateObjectName;

    // --- building -----------------------------------------------------------
    // Rebuilds the combo boxes and buttons and lays them out; does nothing
    // before the window exists, while a build runs or inside BeginUpdate.
    void Init() override;
    void SetPreviewButtons() override;
    // The toolbar's own update counter: the last EndUpdate builds what was
    // asked for meanwhile.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int32_t ToolbarUpdateCount() const { return FUpdateCount; }
    // A control of the caller's placed on the toolbar; the next layout
    // takes it in.
    void AddControl(QWidget* Control);
    void RemoveControl(QWidget* Control) { (void)Control; }
    // After the owner set everything up: builds, then enables as bound.
    void Loaded();
    void ArrangeControls();

    QComboBox* GetStyleBox() const { return Combo(TWPToolCombo::Style); }
    QComboBox* GetFontBox() const { return Combo(TWPToolCombo::FontName); }
    QComboBox* GetSizeBox() const { return Combo(TWPToolCombo::FontSize); }
    // The item lists of those boxes (or none): the box's own model, so what
    // a caller adds or removes is what the box shows.
    QAbstractItemModel* GetStyleItems() const { return ItemsOf(GetStyleBox()); }
    QAbstractItemModel* GetFontItems() const { return ItemsOf(GetFontBox()); }
    QAbstractItemModel* GetSizeItems() const { return ItemsOf(GetSizeBox()); }
    QComboBox* Combo(TWPToolCombo kind) const { return FCombos[int(kind)].data(); }
    static QAbstractItemModel* ItemsOf(QComboBox* box) { return box ? box->model() : nullptr; }

    // --- the slots of the last build ------------------------------------------
    int32_t UsedSlots() const { return FUsed; }
    int32_t SlotCapacity() const { return int32_t(FSlots.size()); }
    // Slot 1 to UsedSlots(); an empty record outside.
    const TWPSpeedButtonRec& Slot(int32_t s) const;
    // The combo boxes and buttons in the order the configuration string made
    // them.
    std::vector<QWidget*> ConfigurationList() const;
    // How many builds ran (diagnostics for the owner's tests).
    int32_t BuildCount() const { return FBuildCount; }
    // The 16 colours used without editor: black, red, green, blue, yellow,
    // fuchsia, purple, maroon, lime, aqua, teal, navy, white, silver, gray,
    // black.
    const std::array<TColor, 16>& StandardPalette() const { return FPalette; }
    // What the combo boxes read of the toolbar when they need it.
    TWPToolComboSettings ComboSettings() const;

    // --- buttons, clicks and the editor's reports (tool_bar_dispatch.cpp) ------
    void SetupSpeedButton(TWPSpeedButtonRec& Slot, int32_t s);
    void ControlClick(QObject* Sender);
    TWPSpeedButton* GetIcon(int32_t Index, int32_t Group, int32_t Num) const;
    int32_t SelectIcon(int32_t Index, int32_t Group, int32_t Num) override;
    int32_t DeselectIcon(int32_t Index, int32_t Group, int32_t Num) override;
    int32_t EnableIcon(int32_t Index, int32_t Group, bool Enabled, int32_t Num) override;
    void UpdateSelection(int32_t Typ, const QString& Str, int32_t Num) override;
    void UpdateZoomDisplay(int32_t Percent) override;
    void ZoomClick(QObject* Sender) override;
    void SetFontSelect(const QFont& Font);
    void Change(QObject* Sender);
    // A combo box's list closed: the editor gets the focus back.
    void CloseUp(QObject* Sender);
    void ApplyToLinkedControl(TWpSelNr Typ, const QString& str, int32_t num);
    // The font name the editor reported last.
    const QString& LastFontName() const { return FLastFontName; }
    // Hints of the combo boxes and buttons from the current language.
    void LocalizeHints();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

public:
    // As high as the rows need.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    friend class TWPToolbarBuilder;
    // The absolute font height plus 9.
    int32_t DefaultButtonSize() const;
    bool TablesForbidden() const;
    // Appends a slot and returns its number.
    int32_t AppendSlot(const QString& name, int32_t group, int32_t command, int32_t glyph,
                       QAction* action);
    void AddPair(int32_t group, int32_t command);
    void BuildFromSets();
    void ParseConfigString(TwpTbListboxen& wanted);
    // A combo box wanted by the configuration: made once and kept, its
    // events wired to the toolbar's handlers.
    void WantCombo(TWPToolCombo kind, TwpTbListboxen& wanted);
    void DropCombo(TWPToolCombo kind);
    void TakePendingSpace(QWidget* control);
    void PostSizeMessage();
    void SetNeededHeight(int32_t h);
    QColor ColorOfNumber(int32_t nr) const;

    QString FConfigString;
    TWPToolBarShowAllElements FShowAllElements = wpSelectedElements;
    TwpTbListboxen Fsel_ListBoxes{SelFontName, SelFontSize, SelFontColor, SelParColor};
    TwpTbIcons Fsel_StatusIcons{SelBold,  SelItalic, SelUnder, SelLeft,
                                SelRight, SelBlock,  SelCenter};
    TwpTbIcons2 Fsel_ActionIcons{SelOpen, SelSave, SelPrint, SelPrintSetup};
    TwpTbIcons3 Fsel_DatabaseIcons;
    TwpTbIcons4 Fsel_EditIcons{SelCopy, SelCut, SelPaste, SelFind, SelReplace};
    TwpTbIcons4a Fsel_InsertIcons;
    TwpTbIcons5 Fsel_TableIcons{SelCreateTable};
    TwpTbIcons6 Fsel_OutlineIcons;
    bool FStandardColorDropdowns = false;
    bool FTrueTypeOnly = false;
    TFontSelChoice FFontChoice = fsPrinterFonts;
    bool FKeepGroupsTogether = true;
    int32_t FWidthBetweenGroups = 4;
    int32_t FMarginTop = 0;
    int32_t FMarginBottom = 0;
    int32_t FButtonHeight = 22;
    int32_t FButtonPadding = 0;
    int32_t FButtonDistance = 0;
    bool FFlatButtons = false;
    TWPToolbarAlign FAlign = alNone;
    bool FChildsEnabled = false;
    QPointer<QWidget> FUpdateObject;

    std::vector<TWPSpeedButtonRec> FSlots;
    int32_t FUsed = 0;
    std::vector<QPointer<QWidget>> FConfigList;
    std::array<QPointer<QComboBox>, kToolComboCount> FCombos;
    int32_t FPendingSpace = 0;
    bool FHold = true;
    int32_t FUpdateCount = 0;
    bool FInitRunning = false;
    bool FLayoutAllowed = true;
    bool FStringMode = false;
    int32_t FDefaultButtonSize = 21;
    int32_t FNeededHeight = 31;
    int32_t FBuildCount = 0;
    std::array<TColor, 16> FPalette;
    QButtonGroup* FAlignmentGroup = nullptr;
    QString FLastFontName;
};

// Every toolbar's hints reloaded from the current language (the action
// unit's localisation hook runs it).
void LocalizeAllToolbars();
// The toolbar unit's start-up chains LocalizeAllToolbars into the action
// unit's localisation hook; shut-down puts the old one back.
void WPToolbarStartup();
void WPToolbarShutdown();

} // namespace verbora
