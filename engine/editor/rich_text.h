#pragma once
// TWPCustomRichText: the editor component every text form places on its
// window. It adds to the editor window the coupling with a toolbar, rulers,
// a gutter and a dialog collection, the selection attribute helper
// (CurrAttr), the choice of the block being edited (WorkOnText), the
// built-in standard dialogs behind OpenDialog, and a few document
// operations. ROZUrarEziz only publishes it.
//   rich_text.cpp          construction, tools, OpenDialog, WorkOnText,
//                          document operations, state feedback
//   rich_text_dialogs.cpp  the standard dialogs
//   rich_text_dialogs_files.cpp    open, insert, save and save as
//   rich_text_dialogs_print.cpp    print and printer set-up
//   rich_text_dialogs_graphic.cpp  pictures from files
//   rich_text_fast.cpp     the old paragraph-building interface
#include "engine/document/document_calc.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/set_mode_control.h"
#include "engine/editor/tool_interfaces.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QPrinter;

namespace kesto::platform {
class PrintDevice;
}

namespace verbora {

class TWPCustomRichText;

// The old paragraph-building interface's record of paragraph properties.
// Options name what is copied; with bit 1 set they replace the options
// given to FastApplyPProp.
struct TWPFastParProps {
    int32_t Options = 0;
    int32_t IndentFirst = 0, IndentLeft = 0, IndentRight = 0;
    int32_t SpaceBefore = 0, SpaceAfter = 0;
    // Twips; with option $80 a line spacing of 240 per single line.
    int32_t Spacing = 0;
    int32_t Alignment = 0;
    int32_t BorderFlags = 0, BorderType = 0, BorderWidth = 0;
    int32_t Color = 0, Shading = 0;
    bool PageBreak = false, Protected = false;
    int32_t Tabs[6] = {0, 0, 0, 0, 0, 0};
    int32_t ParID = 0;
    // 1 centre, 2 bottom, anything else top.
    int32_t VertAlign = 0;
};
// One cell of FastAddTable: the width in percent, else twips, else as a
// share of 255, and the text.
struct TWPFastCellProps {
    int32_t WidthPC = 0, WidthTW = 0, CWidth = 0;
    QString Text;
};
// The object modes a picture inserted through InsertGraphic may take from
// its caller: anchoring, position, locking and sizing.
inline constexpr uint64_t WPInsertGraphicModes = 0x1BCC0;

// An old-style character attribute record of the paragraph-building
// interface.
struct TWPFastCharAttr {
    QString FontName;
    int32_t Color = 0, BGColor = 0; // colour-table indexes, 0: none
    int32_t Styles = 0;             // TOneWrtStyle bits
    int32_t CharSet = 0;
    double Size = 0; // points, 0: none
};
// A text of the paragraph-building interface: one attribute record for all
// characters, or one per character in CharAttrs; the paragraph properties
// go to a paragraph the text operation makes.
struct TWPFastText {
    QString Text;
    TWPFastCharAttr Attr;
    std::vector<TWPFastCharAttr> CharAttrs;
    TWPFastParProps Par;
};

// The option bits FastApplyPProp knows.
inline constexpr int32_t WPFastOwnOptions = 0x1, WPFastIndentFirst = 0x2, WPFastIndentLeft = 0x4,
                         WPFastIndentRight = 0x8, WPFastSpaceBefore = 0x10, WPFastSpaceAfter = 0x20,
                         WPFastSpacing = 0x40, WPFastSpacingAsLines = 0x80, WPFastBorders = 0x100,
                         WPFastPageBreak = 0x200, WPFastColor = 0x400, WPFastShading = 0x800,
                         WPFastAlignment = 0x1000, WPFastTabs = 0x4000, WPFastProtected = 0x8000,
                         WPFastParID = 0x10000, WPFastVertAlign = 0x20000;
// The options of the interface's own text operations.
inline constexpr int32_t WPFastTextOptions = 0x11D7E;

using TWPNotifyAttrEvent =
    std::function<void(TWPCustomRichText* Sender, TWPSetModeControl* CurrAttr)>;

// The filter of the file dialogs: "desc|*.A;*.B|..." shown as
// "desc (*.a *.A *.b *.B)" entries, each pattern in lower and upper case.
QStringList WPFilterToQt(const QString& Filter);
// The 1-based entry of Filter whose pattern names the extension of
// FileName; 0 when none does.
int32_t WPGetFilterIndex(const QString& Filter, const QString& FileName);

// The kind of a toolbar selection.
enum TWpSelNr : int {
    vuvNone,
    vuvName,
    vuvSize,
    vuvColor,
    vuvBkColor,
    vuvTyp,
    vuvIconSel,
    vuvIconDeSel,
    vuvPage,
    vuvParagraph,
    vuvParColor,
    vuvParAlign,
    vuvStyleNames,
};

// The command groups of the toolbar (multiples of 256).
enum TWPCommandGroup : int {
    wptgCharAttr = 256,
    wptgAlignment = 512,
    wptgEdit = 768,
    wptgFile = 1024,
    wptgView = 1280,
    wptgNavigation = 1536,
    wptgParagraph = 1792,
    wptgTable = 2048,
    wptgNumbering = 2304,
    wptgInsert = 2560,
};

// The accessories' drop-down pickers, filled when the accessories start;
// while a hook is empty its commands do nothing.
struct TWPPickerHooks {
    // The colour picker for Sender; true when a colour was chosen.
    std::function<bool(TWPCustomRichText* Editor, QObject* Sender, QColor& Colour)> PickColor;
    // The table picker below Sender; true when a size was chosen (the
    // picker inserts the table itself).
    std::function<bool(TWPCustomRichText* Editor, QObject* Sender, bool AllowTableInTable)>
        PickTable;
};
TWPPickerHooks& WPPickerHooks();

class TWPCustomRichText : public TWPCustomRtfEdit {
public:
    explicit TWPCustomRichText(QWidget* parent = nullptr);
    ~TWPCustomRichText() override;

    // --- tools --------------------------------------------------------
    IWPCustomToolCtrlInterface* WPToolBar() const { return IToolBar; }
    void SetWPToolBar(IWPCustomToolCtrlInterface* value);
    IWPRulerCoupling* WPRuler() const { return FRuler; }
    void SetWPRuler(IWPRulerCoupling* value) { FRuler = value; }
    IWPRulerCoupling* VRuler() const { return FVRuler; }
    void SetVRuler(IWPRulerCoupling* value) { FVRuler = value; }
    IWPRulerCoupling* WPGutter() const { return FGutter; }
    void SetWPGutter(IWPRulerCoupling* value);
    IWPDialogCollection* WPDialogCollection() const { return FWPDialogCollection; }
    void SetWPDialogCollection(IWPDialogCollection* value) { FWPDialogCollection = value; }
    // The bound action lists (not owned; a list that goes away unbinds
    // itself). Binding another list unlinks the editor actions of the old
    // one and tells those of the new one to update.
    TWPActionList* ActionList() const { return FActionList.data(); }
    void SetActionList(TWPActionList* value) { BindActionList(FActionList, value); }
    TWPActionList* ActionList2() const { return FActionList2.data(); }
    void SetActionList2(TWPActionList* value) { BindActionList(FActionList2, value); }
    const QString& DefaultIOFormat() const { return FDefaultIOFormat; }
    void SetDefaultIOFormat(const QString& value) { FDefaultIOFormat = value; }
    QString InitialDir, InitialGraphicDir, InitialStyleDir;

    TWPSetModeControl* CurrAttr() const { return FCurrAttr.get(); }
    TWPTextObj* InsertedObj() const { return FInsertedObj; }

    // The kind of the cursor's block (wpIsDeleted without document or
    // block); writing moves the cursor into the body or into the header or
    // footer of HeaderFooterTextRange, shown alone in the normal layouts.
    TWPPagePropertyKind WorkOnText();
    void SetWorkOnText(TWPPagePropertyKind value);
    TWPPagePropertyRange HeaderFooterTextRange();
    void SetHeaderFooterTextRange(TWPPagePropertyRange value);

    // --- dialogs (the host's OnOpenDialog first) ----------------------
    bool OpenDialog(TWPCustomRtfEditDialog DialogType, int32_t Param = 0) override;
    bool OpenDialog(TWPCustomRtfEditDialog DialogType, const QString& Param);
    // Asks to save a changed text: Yes saves, No drops the changes.
    bool CanClose();
    virtual bool FindDialog(const QString& InitialText);
    virtual bool ReplaceDialog(const QString& InitialText);
    bool EditHyperlink(const QString& LinkText);
    virtual TWPTextObj* EditMergeField(const QString& FieldName);
    bool BookmarkEdit(const QString& InitialName);
    bool FontSelect();
    // The helper's font as a font: name, bold, italic, underline, strike
    // out, colour (invalid for none) and the size rounded to whole points.
    QFont UpdateFontValues();
    QColor UpdateFontColor();
    void ApplyFont(const QFont& Font, const QColor& Color = QColor());
    // An open dialog; the chosen file goes in at the cursor. Refused while
    // another file dialog of the component is open.
    bool Insert(const QString& InitPath, const QString& Filter);
    // LoadEx(InitPath, Filter, true).
    virtual bool Load(const QString& InitPath, const QString& Filter);
    // An open dialog whose file replaces the text; its name becomes
    // LastFileName. No file converter is installed in this system, so
    // UseConvDLLIfAvailable changes nothing.
    virtual bool LoadEx(const QString& InitPath, const QString& Filter, bool UseConvDLLIfAvailable);
    // A file through the installed file converter: none is, so false.
    virtual bool LoadWithConverter(const QString& FileName);
    // Saves under LastFileName, or asks for a name (SaveAs) without one.
    virtual bool Save(const QString& InitPath, const QString& Filter);
    // A save dialog; the extension and format follow the chosen filter
    // entry where the name does not name a known one.
    virtual bool SaveAs(const QString& InitPath, const QString& Filter);
    // A picture chosen in a dialog, inserted at the cursor (see
    // InsertGraphic); nullptr when nothing was inserted.
    virtual TWPObject* InsertGraphicDialog(const QString& Filter, bool InsertLink,
                                           const QString& Path, TWPTextObjModes ObjectModes);
    // The picture of a file inserted at the cursor without a dialog;
    // ObjectModes masked with WPInsertGraphicModes go to its text object.
    virtual TWPObject* InsertGraphic(const QString& FileName, bool InsertLink,
                                     TWPTextObjModes ObjectModes);
    // The print dialog over the global printer. PageRange may preset
    // "from-to*copies". True when pages printed.
    virtual bool PrintDialog(const QString& PageRange);
    // A page set-up dialog for the printer; its paper and orientation
    // become the text's on confirmation.
    virtual bool PrinterSetup();
    // The printer's orientation and paper size become the text's (nil: the
    // global printer).
    virtual void ReadPrinterProperties(kesto::platform::PrintDevice* aPrinter);
    // Attaches the document (as the editor window does); a document with
    // another file name is announced (update code 52, OnChangeLastFileName).
    void SetRTFData(TWPRTFDataCollectionBase* Data);
    bool IOLocked() const { return FIOLocked; }
    bool SetTabPos(int32_t PosInTwips, TTabKind Kind, int32_t FillColor, TTabFill FillMode,
                   bool Delete);

    // --- document operations --------------------------------------------
    // Marked characters deleted in every block or the cursor's; with
    // DeleteEmptyParAndTables paragraphs emptied by it go too.
    bool DeleteMarkedChar(bool InAllText, bool DeleteEmptyParAndTables);
    // Characters FromChar..ToChar of the body take the character set, the
    // font (when given) and colour 255; the number changed.
    int32_t SetCharacterSet(char16_t FromChar, char16_t ToChar, int32_t CharSet,
                            const QString& FontName);
    bool HasFocus() const { return hasFocus(); }

    // --- the paragraph-building interface (no undo, no reformat) -------
    // The cursor paragraph loses its attributes and flags.
    void FastResetParagraph();
    // The document's default attributes are cleared.
    void FastResetAttr();
    // A new paragraph after the cursor's (after its cell, as cell content,
    // in a table; appended to an empty block), the cursor in it.
    TParagraph* FastInputParagraph();
    // A new standard paragraph at the end of the text.
    TParagraph* FastAppendParagraph();
    // The cursor paragraph split at the cursor; the second part.
    TParagraph* FastInsertParagraph();
    // The cursor paragraph split at the cursor, the new part becoming its
    // child; a new paragraph in an empty editor.
    TParagraph* InputParagraphChild();
    // The cursor paragraph deleted; false without one.
    bool FastDeleteParagraph();
    // The cursor paragraph moved after or before Dest.
    bool FastMoveParagraph(TParagraph* Dest, bool After);
    // The cursor's line deleted; the only line takes the paragraph end too.
    bool FastDeleteLine();
    // Yes sets the page break of the cursor paragraph when a paragraph is
    // before it; anything else clears it.
    void FastSetPageBreak(bool Yes, bool ReuseParInAppendText);
    // The page settings of another component.
    void FastCopyProperties(TWPCustomRichText* Source);
    // The attribute index of an old-style record.
    uint32_t FastGetCharAttrFromOldAttr(const TWPFastCharAttr& Attr);
    // The text in a new paragraph (FastInputText, with the record's
    // paragraph properties) or at the end of the cursor paragraph
    // (FastAddText); the paragraph.
    TParagraph* FastInputText(const TWPFastText& Text);
    TParagraph* FastAddText(const TWPFastText& Text);
    void FastApplyPProp(TParagraph* Par, const TWPFastParProps& Props, int32_t Options);
    // A row of Cols cells in the cursor's table, or in a new table named
    // by BeginTable after the cursor paragraph; the row.
    TParagraph* FastAddTable(int32_t Cols, const std::vector<TWPFastCellProps>& Cells);

    // --- state feedback ---------------------------------------------------
    void DoUpdateCharAttr() override;
    void DoUpdateParAttr() override;
    void SetFocusValues(bool Always) override;
    void UpdateRulerValues() override;
    // After the window's own action the rulers follow codes 13 and 14.
    void DoDelayedUpdate(int32_t WPUPD_Code, int32_t Param) override;
    bool ScrollLinePos(TParagraph* par, int32_t posinpar, bool LimitScrolling) override;

    std::function<void(TWPCustomRichText* Sender)> AfterExecuteAction;
    TWPNotifyAttrEvent OnCharacterAttrChange;

    // --- commands (rich_text_commands.cpp) ---------------------------------
    // A toolbar button: Typ vuvIconSel when it goes down, vuvIconDeSel when
    // it comes up; vuvNone on return when the command consumed the click.
    virtual void OnToolBarIconSelection(QObject* Sender, TWpSelNr& Typ, const QString& str,
                                        int32_t group, int32_t num, int32_t index);
    // A choice in one of the toolbar's combo boxes.
    virtual void OnToolBarSelection(QObject* Sender, TWpSelNr& Typ, int32_t num,
                                    const QString& str);
    // Command 0 (or less): the whole group (disabled is $0FFFFFFF).
    void SetCommandEnabled(int32_t group, int32_t command, bool enabled);
    void SetCommandChecked(int32_t group, int32_t command, bool checked);
    void RefreshCommandIcon(int32_t group, int32_t first, int32_t second, int32_t third);
    bool CommandEnabled(int32_t group, int32_t command) const;
    bool CommandChecked(int32_t group, int32_t command) const;
    uint32_t CommandDisabledMask(int32_t group) const;
    uint32_t CommandCheckedMask(int32_t group) const;
    // The argument of the command running now ("" outside one).
    const QString& DiaParam() const { return FDiaParam; }
    bool IsDataSensitive = false;
    void DoUpdateEditStateEx(bool selection_marked, bool clipboard_not_empty) override;
    void DoUpdateUndoState() override;

    // The global find and replace dialogs of the process (nullptr until
    // first used).
    static QDialog* GlobalFindDialog();
    static QDialog* GlobalReplaceDialog();

private:
    // The open dialog of Load and Insert, entry PresetIndex (1-based)
    // preselected; false when nothing was chosen. Refused while another
    // file dialog of the component is open.
    bool AskFileToOpen(const QString& InitPath, const QString& Filter, int32_t PresetIndex,
                       QString& FileName);
    bool OpenBuiltInDialog(TWPCustomRtfEditDialog DialogType, const QString& Param);
    void FastAppendText(TParagraph* Par, const TWPFastText& Text);
    void LayoutIsStale();
    void BindActionList(QPointer<TWPActionList>& slot, TWPActionList* value);
    // The editor actions of both lists get this editor as their update
    // target, and update at once while FUpdateActionStateAtOnce is set.
    void UpdateBoundActions();
    bool CollectionDialog(TWPCustomRtfEditDialog DialogType, const QString& Param);
    // Runs Change on the caret's or the selection's character attributes
    // as one update and shows the new values after it (also when Change
    // throws).
    void ChangeFontAttributes(const std::function<void(TWPSetModeControl*)>& Change);
    std::unique_ptr<TWPSetModeControl> FCurrAttr;

    IWPCustomToolCtrlInterface* IToolBar = nullptr;
    IWPRulerCoupling* FRuler = nullptr;
    IWPRulerCoupling* FVRuler = nullptr;
    IWPRulerCoupling* FGutter = nullptr;
    IWPDialogCollection* FWPDialogCollection = nullptr;
    QPointer<TWPActionList> FActionList, FActionList2;
    QString FDefaultIOFormat;
    TWPPagePropertyRange FHeaderFooterTextRange = wpraOnAllPages;
    GuardedTextObj FInsertedObj;
    bool FIOLocked = false;
    bool FNeedAfterExecuteAction = false;
    // The press and release tables of the commands.
    void CommandPressed(QObject* Sender, TWpSelNr& Typ, int32_t group, int32_t num,
                        TThreeState border);
    void CommandReleased(TWpSelNr& Typ, int32_t group, int32_t num);
    // The press table of each group; navigation and alignment are short
    // enough to stay in CommandPressed.
    void PressFileCommand(int32_t num);
    void PressCharAttrCommand(QObject* Sender, TWpSelNr& Typ, int32_t num);
    // The colour pickers of the character commands 22 (text), 23
    // (background) and 24 (paragraph).
    void PickCommandColour(QObject* Sender, int32_t num);
    void PressEditCommand(TWpSelNr& Typ, int32_t num);
    void PressViewCommand(TWpSelNr& Typ, int32_t num);
    void PressParagraphCommand(int32_t num);
    void PressTableCommand(QObject* Sender, TWpSelNr& Typ, int32_t num, TThreeState border);
    void PressNumberingCommand(int32_t num);
    void PressInsertCommand(TWpSelNr& Typ, int32_t num);
    void Bullets();
    void Numbers();
    // Numbers or bullets released over a selection of text: each paragraph
    // loses its numbering and keeps its text where it was.
    void NumbersOffInSelection();
    void ConvertSelectionCase(bool upper);
    void SetParagraphColor(int32_t nr);
    std::array<uint32_t, 16> FCommandDiabled{};
    std::array<uint32_t, 16> FCommandChecked{};
    QString FDiaParam;
    bool FOneShot = false;
    bool FUpdateActionStateAtOnce = false;
    bool FUnSetHidden = false;
    bool FDestroying = false;
};

class ROZUrarEziz : public TWPCustomRichText {
public:
    using TWPCustomRichText::TWPCustomRichText;
};

// The editor the accessories' dialogs work on: Editor itself, else the
// editor that last had the focus.
TWPCustomRtfEdit* ActiveEditBox(TWPCustomRtfEdit* Editor);
// The last focused editor when there is one, else Editor.
TWPCustomRtfEdit* LastFocusedEditBox(TWPCustomRtfEdit* Editor);
bool HasActiveEditBox(TWPCustomRtfEdit* Editor);

} // namespace verbora
