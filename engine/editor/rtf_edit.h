#pragma once
// TWPCustomRtfEdit: the window in which a document is shown and edited. It
// owns one paint engine (painting on the viewport), a caret and a few
// helpers, forwards most properties to the engine or the document, and turns
// every change into deferred update work: an operation asks for an update
// code, the window posts itself one update event per pending code, and the
// code's action runs when the event loop reaches it, so a burst of edits
// costs one reformat and one repaint.
//
// One class, its definitions by concern:
//   rtf_edit.cpp          creation, destruction, window handle, properties
//   rtf_edit_view.cpp     resize, focus, scroll bars, update locks
//   rtf_edit_updates.cpp  update requests, the update event, broadcasts, timer
//   rtf_edit_paint.cpp    the paint event, page hint, painting elsewhere
//   rtf_edit_cursor.cpp   hit testing, cursor moves, caret, scrolling into view
//   rtf_edit_keyboard.cpp key events, typed text, typed links, history
//   rtf_edit_clipboard.cpp copy, cut and paste
//   rtf_edit_mouse.cpp    mouse input, selection by mouse, clicks on links
//                         and objects
//   rtf_edit_mouse_drags.cpp table-border drags, objects moved and sized
#include "engine/document/attr_emulator.h"
#include "engine/document/engine_basis.h"
#include "engine/document/rtf_control_base.h"
#include "engine/editor/key_codes.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/editor/shift_state.h"
#include "engine/editor/table_command_types.h"
#include "engine/model/text_obj.h"
#include "platform/enum_set.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QKeyEvent;
class QMouseEvent;
class QContextMenuEvent;

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TWPCaret;
class TWPDrawFrameVar;
class TWPPaperDefinitionCollection;
class TWPEditBoxLinkCollection;
class TWPRTFBlobContents;
class TTextHeader;
class TWPRTFExtraDataCollection;
class TWPPrintParameter;
class TWPFont;
class TWPAbstractCustomSyntax;
class TWPRTFDataBlock;
class TWPCursorCharAttrInterface;
class TWPSelectedTextAttrInterface;
class IWPEditLinkCheck;
class TWPCustomRtfEdit;

// ---------------------------------------------------------------------------
// Messages, codes and texts
// ---------------------------------------------------------------------------

// The window's own update message; its event carries code and parameter.
inline constexpr int32_t WM_VERBORAUPDATE = 1045;
// Codes 1..200 are merged while pending; higher codes (auto-scroll) never.
inline constexpr int32_t WPUPD_MaxMergedCode = 200;

// Update codes.
inline constexpr int32_t WPUPD_Reformat = 1;
inline constexpr int32_t WPUPD_PageOrder = 2;
inline constexpr int32_t WPUPD_Repaint = 3;
inline constexpr int32_t WPUPD_Attributes = 4;
inline constexpr int32_t WPUPD_Selection = 5;
inline constexpr int32_t WPUPD_Cursor = 6;
inline constexpr int32_t WPUPD_UndoState = 7;
inline constexpr int32_t WPUPD_Focus = 8;
inline constexpr int32_t WPUPD_PagesReordered = 9;
inline constexpr int32_t WPUPD_Caret = 10;
inline constexpr int32_t WPUPD_ScrollBars = 11;
inline constexpr int32_t WPUPD_LocatePosition = 12;
inline constexpr int32_t WPUPD_Rulers = 13;
inline constexpr int32_t WPUPD_RulersCursor = 14;
inline constexpr int32_t WPUPD_Preview = 15;
inline constexpr int32_t WPUPD_SpeedReformat = 16;
inline constexpr int32_t WPUPD_DelayedInvalidate = 17;
inline constexpr int32_t WPUPD_CheckHasBody = 18;
inline constexpr int32_t WPUPD_ScrollBarsAfterReformat = 19;
inline constexpr int32_t WPUPD_Resize = 20;
inline constexpr int32_t WPUPD_LightSelection = 21;
inline constexpr int32_t WPUPD_ChangeApplied = 22;
inline constexpr int32_t WPUPD_StyleAdded = 23;
inline constexpr int32_t WPUPD_ReformatAfterLoad = 54;
inline constexpr int32_t WPUPD_FullReformat = 55;
inline constexpr int32_t WPUPD_Synchronize = 70;
inline constexpr int32_t WPUPD_Invalidate = 71;
inline constexpr int32_t WPUPD_ResizeOnly = 72;
inline constexpr int32_t WPUPD_ScrollUp = 201;
inline constexpr int32_t WPUPD_ScrollDown = 202;
inline constexpr int32_t WPUPD_ScrollLeft = 203;
inline constexpr int32_t WPUPD_ScrollRight = 204;

// Broadcasts the editor answers that no other layer names.
inline constexpr int32_t WPMSG_HorzScrollBarNow = 1004;
inline constexpr int32_t WPMSG_VertScrollBarNow = 1005;
inline constexpr int32_t WPMSG_EditorNeedsFocus = 1017;
inline constexpr int32_t WPMSG_ParNeedsFormat = 1022;
inline constexpr int32_t WPMSG_SpeedReformat = 1032;
inline constexpr int32_t WPMSG_WheelAtEnd = 1035;
inline constexpr int32_t WPMSG_WheelAtStart = 1036;
inline constexpr int32_t WPMSG_GotFocus = 1037;
inline constexpr int32_t WPMSG_LostFocus = 1038;
inline constexpr int32_t WPMSG_RulerChanging = 1040;
inline constexpr int32_t WPMSG_RulerChanged = 1041;
inline constexpr int32_t WPMSG_StyleAdded = 1042;
inline constexpr int32_t WPMSG_StyleAddedQuiet = 1043;

// The waits of the window timer, in milliseconds.
inline constexpr int32_t WPDelayedInvalidateWait = 800;
inline constexpr int32_t WPHideCaretWait = 100;

inline constexpr char WPMsgTextLocked[] = "The text is locked";
inline constexpr char WPMsgCanvasNil[] = "Canvas may not be nil!";
inline constexpr char WPPageHintFontName[] = "Tahoma";

// The page-hint format: page number, then page count. Empty switches the
// hint off.
QString& WPPageHintFormat();
inline constexpr char WPDefaultPageHintFormat[] = " %d / %d ";

// Mouse shapes.
using TCursor = int32_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
// The editor's own shapes: the format brush, and the arrows that select a
// column, a row and a cell.
inline constexpr TCursor crWPBrush = 1186;
inline constexpr TCursor crWPArrowDown = 1187;
inline constexpr TCursor crWPArrowRight = 1188;
inline constexpr TCursor crWPArrowTopRight = 1189;

enum TScrollStyle : int { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle : int { bsNone, bsSingle };

// The dialogs an editor may ask its host to open.
enum TWPCustomRtfEditDialog : int {
    wpStartPrint,
    wpdiaPrint,
    wpdiaPrinterSetup,
    wpStartSave,
    wpdiaSaveAs,
    wpdiaLoad,
    wpdiaCanClose,
    wpStartNewDocument,
    wpdiaSaveAsPDF,
    wpdiaSpellCheck,
    wpEditHyperlink,
    wpdiaThesaurus,
    wpdiaFind,
    wpdiaReplace,
    wpdiaSendByEMail,
    wpdiaInsertCode,
    wpdiaEditCurrentStyle,
    wpdiaCreateNewStyle,
    wpdiaEditStyleSheet,
    wpdiaSpellCheckSetup,
    wpdiaEditMergefield,
    wpdiaPageSetup,
    wpdiaTabstops,
    wpdiaSectionPageSetup,
    wpdiaFontSelect,
    wpdiaInsertGraphic,
    wpdiaInsertSymbol,
    wpdiaManageHeaderFooter,
    wpdiaBulletOutline,
    wpdiaBorders,
    wpdiaParagraphProp,
    wpdiaPreview,
    wpdiaReportBands,
    wpdiaFormula,
    wpdiaSwitchEditmode,
    wpdiaImageProperties,
    wpdiaTable,
};
using TWPCustomRtfEditDialogs = kesto::platform::EnumSet<TWPCustomRtfEditDialog>;

// The options that move, size or select things; hidden while read-only.
inline const TWPEditOptionsSet WPReadonlyMaskedEditOptions{
    wpTableResizing,   wpTableOneCellResizing, wpTableColumnResizing,  wpTableRowResizing,
    wpObjectMoving,    wpObjectResizingWidth,  wpObjectResizingHeight, wpObjectResizingKeepRatio,
    wpObjectSelecting, wpObjectDeletion};

// How pasted text is taken in.
enum TWPPasteTextMode : int {
    wpPasteStandard,
    wpPasteAsText,
    wpPasteSimplified,
    wpPasteCompleteDocument,
    wpPasteAsInputString,
    wpPasteAsInputStringMultiLine,
    wpPasteOnlyImage,
};

// The options of painting one page onto a canvas.
enum TPrintPageMode : int {
    ppmUseBorders,
    ppmPaintTransparent,
    ppmPrintFrame,
    ppmStretchWidth,
    ppmStretchHeight,
    ppmIgnoreSelection,
    ppmDrawSmallAsBlock,
    ppmUseEvents,
    ppmForPDFOutput,
};
using TPrintPageModes = kesto::platform::EnumSet<TPrintPageMode>;

// ---------------------------------------------------------------------------
// Event types
// ---------------------------------------------------------------------------
using TWPEditNotifyEvent = std::function<void(TWPCustomRtfEdit* Sender)>;
using TWPOnDelayedUpdate =
    std::function<void(TWPCustomRtfEdit* Sender, int32_t& WPUPD_Code, int32_t Param)>;
using TEditStateEvent =
    std::function<void(TWPCustomRtfEdit* Sender, bool selection_marked, bool clipboard_not_empty)>;
using TWPNewRTFDataBlockEvent =
    std::function<void(TWPCustomRtfEdit* Sender, TWPRTFDataBlock* RTFDataBlock)>;
using TWPAbortNotifyEvent = std::function<void(TWPCustomRtfEdit* Sender, bool& Abort)>;
using TWPPaintPageHintEvent =
    std::function<void(TWPCustomRtfEdit* Sender, kesto::platform::Canvas* toCanvas, QPoint TopRight,
                       int32_t PageNr, int32_t PageCount, QString& DisplayStr, bool& Ignore)>;
using TWPOnPaintDesktopBackground =
    std::function<void(TWPCustomRtfEdit* Sender, kesto::platform::Canvas* Canvas, const QRect& R)>;
using TWPEditLeaveRTFDataBlockEvent = std::function<void(
    TWPCustomRtfEdit* Sender, TWPRTFDataBlock* FromBlock, TWPRTFDataBlock* ToBlock, bool& Allowed)>;

// Mouse events.
using TWPCustomRtfEditClick = std::function<void(TWPCustomRtfEdit* Sender, int32_t PageNo,
                                                 int32_t X, int32_t Y, bool& Ignore)>;
using TOnClickPageEvent = std::function<void(TWPCustomRtfEdit* Sender, int32_t Pagenumber)>;
using THyperLinkEvent = std::function<void(TWPCustomRtfEdit* Sender, const QString& text,
                                           const QString& url, int32_t IgnoredNumber)>;
using TWPClickHotTextEvent = std::function<void(TWPCustomRtfEdit* Sender, TWPTextObj* obj)>;
using TTextObjectMouseEvent =
    std::function<void(TWPCustomRtfEdit* Sender, TWPTextObj* pobj, TWPObject* obj,
                       TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TTextObjectClickEvent = std::function<void(TWPCustomRtfEdit* Sender, TWPTextObj* pobj,
                                                 TWPObject* obj, bool& Ignore)>;
using TWPTextObjectNotifyEvent = std::function<void(TWPCustomRtfEdit* Sender, TWPTextObj* pobj)>;
using TWPActivateHintEvent = std::function<void(TWPCustomRtfEdit* Sender, TWPTextObj* obj,
                                                TParagraph* par, int32_t posinpar)>;
using TWPTestForLinkEvent = std::function<void(TWPCustomRtfEdit* Sender, TParagraph* par,
                                               int32_t& posinpar, int32_t& len, bool& IsLink)>;
using TWPMouseDownRightEvent = std::function<void(
    TWPCustomRtfEdit* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y,
    TParagraph* par, int32_t posinpar, int32_t CPPos, int32_t len, QString& text,
    uint32_t& CharAttr, bool& Abort)>;
using TWPClickCreateHeaderFooterEvent = std::function<void(
    TWPCustomRtfEdit* Sender, TWPPagePropertyKind Kind, TWPPagePropertyRange& Range)>;
using TWPBeforeObjectSelectionEvent =
    std::function<void(TWPCustomRtfEdit* Sender, TWPTextObj* obj, bool& Abort)>;
using TWPMouseEvent = std::function<void(TWPCustomRtfEdit* Sender, TMouseButton Button,
                                         TShiftState Shift, int32_t X, int32_t Y)>;
using TWPMouseMoveEvent =
    std::function<void(TWPCustomRtfEdit* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TWPQueryDragEvent =
    std::function<void(TWPCustomRtfEdit* Sender, bool& doIt, int32_t X, int32_t Y)>;

// The posted update message.
class TWPUpdateEvent : public QEvent {
public:
    TWPUpdateEvent(int32_t code, int32_t param) : QEvent(Type()), Code(code), Param(param) {}
    // The event type registered for the update message.
    static QEvent::Type Type();
    int32_t Code;
    int32_t Param;
};

class TWPCustomRtfEdit : public QAbstractScrollArea, public TWPCustomRTFControl {
public:
    // =======================================================================
    // Creation and destruction (rtf_edit.cpp)
    // =======================================================================
    explicit TWPCustomRtfEdit(QWidget* parent = nullptr);
    ~TWPCustomRtfEdit() override;
    // An editor made at run time without an owner: its update requests are
    // recorded and run later instead of being posted.
    static std::unique_ptr<TWPCustomRtfEdit> CreateDynamic();
    void _MakeDynamic();
    void _MakeEditable();
    // The part of destruction that must run while the object is whole.
    virtual void BeforeDestruction();
    // Clears every pending-update flag.
    void _RefreshMsglist();

    // =======================================================================
    // The control base
    // =======================================================================
    TWPRTFDataCollectionBase* GetRTData() override;
    TWPRTFEngineBasis* GetRTFEngine() override;
    // Tells the linking collections of loads, saves, clears and focus.
    void DoUpdateState(TWPEditBoxLinkMsg State) override;
    void _BeforeChangeTopLeftOffset(int32_t offset_top, int32_t offset_left) override;

    // =======================================================================
    // Window handle (rtf_edit.cpp): the widget counts as having a window
    // from its first show until destruction begins.
    // =======================================================================
    bool HandleAllocated() const { return FHandleAllocated && !FNowDestroy; }
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // Design values moved into the document once.
    virtual void Loaded();

    // =======================================================================
    // Owned objects and properties (rtf_edit.cpp)
    // =======================================================================
    TWPRTFEnginePaint* Memo() const { return FMemo.get(); }
    TWPCaret* Caret() const { return FCaret.get(); }
    TWPDrawFrameVar* FrameVar() const { return FFrameVar.get(); }
    TWPPaperDefinitionCollection* PaperDefs() const { return FPaperDefs.get(); }
    TWPRTFBlobContents* RTFText() const { return FRTFText.get(); }
    TTextHeader* Header() const { return FIDETextHeader.get(); }
    TWPRTFExtraDataCollection* RTFVariables() const { return FIDERTFVariables.get(); }
    TWPPrintParameter* PrintParameter() const { return FIDEPrintParameter.get(); }
    TWPFont* Font() const { return FFont.get(); }
    TWPAbstractCustomSyntax* CustomSyntax() const { return FCustomSyntax.get(); }
    void SetCustomSyntax(std::unique_ptr<TWPAbstractCustomSyntax> value);
    // The edit-box link collections this editor belongs to.
    const std::vector<TWPEditBoxLinkCollection*>& EditBoxLinkCollections() const {
        return FEditBoxLinkCollections;
    }
    void AddEditBoxLinkCollection(TWPEditBoxLinkCollection* collection);
    void RemoveEditBoxLinkCollection(TWPEditBoxLinkCollection* collection);

    // The MIME types of the five clipboard formats, in registration order.
    const QString& FormatVUV() const { return FFormatVUV; }
    const QString& FormatVUVSec() const { return FFormatVUVSec; }
    const QString& FormatVUVStyle() const { return FFormatVUVStyle; }
    const QString& FormatHTM() const { return FFormatHTM; }
    const QString& FormatRTF() const { return FFormatRTF; }

    // Stored in the engine; while Readonly holds the getter hides the
    // options that move, size or select things.
    TWPEditOptionsSet EditOptions() const;
    void SetEditOptions(TWPEditOptionsSet value);
    TWPEditOptionsEx EditOptionsEx() const { return FMemo->EditOptionsEx(); }
    // wpDisableCaret disables the caret.
    void SetEditOptionsEx(TWPEditOptionsEx value);
    TWPViewOptions ViewOptions() const { return FMemo->ViewOptions(); }
    void SetViewOptions(TWPViewOptions value);
    TWPViewOptionsEx ViewOptionsEx() const { return FMemo->ViewOptionsEx(); }
    void SetViewOptionsEx(TWPViewOptionsEx value) { FMemo->SetViewOptionsEx(value); }
    // False while the engine's protection is switched off.
    virtual bool GetReadonly() const;
    virtual void SetReadonly(bool value);
    bool Readonly() const { return GetReadonly(); }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool v) { FWantTabs = v; }
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool v) { FWantReturns = v; }
    int32_t XOffset() const { return FMemo->XOffset(); }
    void SetXOffset(int32_t v);
    int32_t YOffset() const { return FMemo->YOffset(); }
    void SetYOffset(int32_t v);
    int32_t XBetween() const { return FMemo->XBetween(); }
    void SetXBetween(int32_t v);
    int32_t YBetween() const { return FMemo->YBetween(); }
    void SetYBetween(int32_t v);
    int32_t Zooming() const { return FMemo->Zooming(); }
    void SetZooming(int32_t v);
    TWPLayoutMode LayoutMode() const { return FMemo->LayoutMode(); }
    void SetLayoutMode(TWPLayoutMode v);
    TWPAutoZoom AutoZoom() const { return FMemo->AutoZoom(); }
    void SetAutoZoom(TWPAutoZoom v);
    // Plain setters; the value it already has changes nothing.
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool AcceptFiles() const { return FAcceptFiles; }
    void SetAcceptFiles(bool value);
    // Kept in the engine; a transparent editor fills no background.
    bool Transparent() const { return FMemo->_Transparent; }
    void SetTransparent(bool value);
    TCursor HyperLinkCursor() const { return FHyperLinkCursor; }
    void SetHyperLinkCursor(TCursor v) { FHyperLinkCursor = v; }
    TCursor TextObjectCursor() const { return FTextObjectCursor; }
    void SetTextObjectCursor(TCursor v) { FTextObjectCursor = v; }
    TWPTextObjTypes ClickableCodes() const { return FClickableCodes; }
    void SetClickableCodes(TWPTextObjTypes v) { FClickableCodes = v; }
    TWPCustomRtfEditDialogs AvailableDialogs() const { return FAvailableDialogs; }
    void SetAvailableDialogs(TWPCustomRtfEditDialogs v) { FAvailableDialogs = v; }
    int32_t DefaultNumberIndent() const { return FDefaultNumberIndent; }
    TWPAutoZoom SetZoomMode_AutoZoom() const { return FSetZoomMode_AutoZoom; }
    TWPLayoutMode SetZoomMode_PageLayout() const { return FSetZoomMode_PageLayout; }
    float ScrollVMulti() const { return FScrollVMulti; }
    float ScrollHMulti() const { return FScrollHMulti; }
    // A picture drawn stretched over the whole window behind the pages.
    const QImage& BackgroundImage() const { return _BackGroundImgRef; }
    void SetBackgroundImage(const QImage& image);
    bool InScrollTrackMode() const { return FNowInScrollTrackMode; }
    void SetInScrollTrackMode(bool value) { FNowInScrollTrackMode = value; }
    bool InWaitForPaintEditor() const { return FInWaitForPaintEditor; }
    // Writing false also stops a running timer.
    void SetInWaitForPaintEditor(bool value);
    bool IsDynamic() const { return FIsDynamic; }
    bool NowDestroying() const { return FNowDestroy; }
    bool IDEValueLoaded() const { return FIDEValueLoaded; }
    bool CaretDisabled() const;
    bool AlwaysShowCaret() const { return FAlwaysShowCaret; }
    void SetAlwaysShowCaret(bool v) { FAlwaysShowCaret = v; }
    // The zero-based number of the page at the top of the view, and the
    // number of pages of the displayed text.
    int32_t Pagenumber() const;
    int32_t PageCount() const;
    // The editor a preview shows; the preview attached to this editor.
    TWPCustomRtfEdit* AttachedEditBox() const { return FAttachedEditBox; }
    virtual void SetAttachedEditBox(TWPCustomRtfEdit* value);
    TWPCustomRtfEdit* Preview() const { return FPreview; }
    bool IsPreview() const { return _ThisIsWPPreview; }
    void SetIsPreview(bool v) { _ThisIsWPPreview = v; }

    // =======================================================================
    // View, zoom, focus and update locks (rtf_edit_view.cpp)
    // =======================================================================
    // The presets of the zoom shortcuts; 0 only remembers the defaults.
    void SetZoomMode(int32_t ZoomShortcutValue);
    // Takes over the viewport's size, arranges the pages and sizes the
    // scroll bars.
    virtual void Resize();
    // An edit box (EditBoxModes wpemAutoSizeWidth, wpemAutoSizeHeight, in
    // the normal layouts) takes the size of its text; nothing for others.
    virtual void UpdateEditBox();
    virtual void GotFocus();
    virtual void LostFocus();
    bool Focused() const;
    // Gives this editor the keyboard focus.
    void SetFocus();
    // Scroll-bar ranges from the desktop size.
    void UpdateHorzScrollBar();
    void UpdateVertScrollBar();
    // Range, page and position of one bar: desktop pixels, scaled down to
    // at most 20000 steps (ScrollHMulti, ScrollVMulti); told to
    // OnUpdateExternScrollbar, shown when ScrollBars shows that bar.
    void SetScrollBarSize(bool horz);
    virtual void UpdateScrollBar(bool horz);
    // Reformat later: marks the document and asks for codes 1, 4 and 6 and
    // a repaint (nothing while updates or the screen are locked).
    void DelayedReformat();
    // Bulk changes: while the count is above 0 update codes are recorded,
    // not run, and ReformatAll does nothing.
    void BeginUpdate();
    void EndUpdate();
    // Runs the recorded codes 1, 2, 6, 3, 4, 5, 8 in this order, then
    // forgets every record.
    void ProcessDelayedUpdates();
    bool ReformatAll(bool InitializeAll = false, bool RepaintMemo = false,
                     TWPAbstractRTFDataBlockFormatter* ReformatProcedure = nullptr);
    // Makes sure the document has a body; false when it cannot.
    bool CheckHasBody();
    int32_t LockedCount() const { return FLocked; }
    int32_t LockScreenCount() const { return FLockScreen; }

    // =======================================================================
    // Delayed updates, broadcasts and timer (rtf_edit_updates.cpp)
    // =======================================================================
    virtual void StartUpdate(int32_t WPUPD_Code, int32_t Param);
    bool PendingUpdate(int32_t WPUPD_Code) const;
    // Whether a code was recorded while updates were locked.
    bool RecordedUpdate(int32_t WPUPD_Code) const;
    virtual void DoDelayedUpdate(int32_t WPUPD_Code, int32_t Param);
    // The update message; answers the message result (code 12 only).
    int32_t WMVerboraUpdate(int32_t Code, int32_t Param);
    virtual void HandleBroadcastMsg(TWPRTFEngineEdit* Sender, int32_t& Code, void* Param);
    virtual void ShowCursor();
    virtual void DoUpdateParAttr() {}
    virtual void DoUpdateCharAttr() {}
    void DoUpdateEditState();
    virtual void DoUpdateEditStateEx(bool selection_marked, bool clipboard_not_empty);
    virtual void DoUpdateUndoState();
    virtual void DoChangeCursorPos();
    virtual void DoChangeSelection();
    virtual void DoClear();
    // One turn of the event loop unless destruction has begun; a deletion
    // asked for meanwhile waits until the pump is done.
    void SafeProcessMessages();
    // An 800 ms wait, then a repaint (code 17) or code 70 (other codes).
    void DelayedInvalidate(int32_t Code);
    // A 100 ms wait, then the cursor-preview mark is erased.
    void DelayedHideCaret();
    // The timer: whether it runs and when (on TickCount()) it is due.
    bool TimerActive() const { return FTimerActive; }
    int64_t TimerDue() const { return FTimerDue; }
    // Runs the timer's work when it is due; what the timer calls.
    void CheckTimer();
    // The window timer's message.
    void WMTimer();
    // Deletes the editor later when a pump is running, else at once.
    void SafeDelete();
    int32_t AutoScrollSpeed() const { return FAutoScrollSpeed; }
    void SetAutoScrollSpeed(int32_t v) { FAutoScrollSpeed = v; }
    bool AutoScrollActive() const { return FAutoScrollActive; }
    void SetAutoScrollActive(bool v) { FAutoScrollActive = v; }
    bool MiddleButtonScroll() const { return FMiddleButtonScroll; }
    void SetMiddleButtonScroll(bool v) { FMiddleButtonScroll = v; }
    void SetStartMiddleButton(int32_t x, int32_t y) {
        FStartMiddleButtonX = x;
        FStartMiddleButtonY = y;
    }
    bool NowReformat() const { return FNowReformat; }

    // =======================================================================
    // Hit testing and screen geometry (rtf_edit_cursor.cpp): the engine's
    // answers for window points of this editor.
    // =======================================================================
    // The paint page under a window point, -1 none; X and Y become twips of
    // that page.
    int32_t GetPageAtXY(int32_t& X, int32_t& Y, bool FindNextPage, bool UseMargins);
    int32_t GetPageAtXY(int32_t& X, int32_t& Y, TWPMouseMarginArea& marginarea, bool UseMargins);
    // The text position, object, sizing handle, link or table border under
    // a point of a paint page (page pixels, or page twips with XYAsTwips).
    virtual bool GetRTFPositionAtXY(int32_t PaintPageNr, int32_t X, int32_t Y,
                                    TWPRTFDataBlock*& aRTFData, TParagraph*& par,
                                    int32_t& pos_in_par, TWPFrameBorder& FrameBorder,
                                    TWPTextObj*& TextObject, TWPPaintSizerRects& SizerElement,
                                    TWPPageHoverRects*& PageHoverLink, bool XYAsTwips,
                                    TWPRTFPositionAtXYModes Modes);
    // What lies under a window point, all in one: the page and its margin
    // area first, then the hit test in that page's twips.
    struct TWPWindowHit {
        int32_t PaintPageNr = -1;
        int32_t X = 0, Y = 0; // twips of the page
        TWPMouseMarginArea MarginArea = wpInsidePaintPage;
        TWPRTFDataBlock* RTFData = nullptr;
        TParagraph* Par = nullptr;
        int32_t PosInPar = 0;
        TWPFrameBorder FrameBorder;
        TWPTextObj* TextObject = nullptr;
        TWPPaintSizerRects SizerElement = wpSizerNone;
        TWPPageHoverRects* PageHoverLink = nullptr;
        bool Found = false; // the hit test's answer
    };
    TWPWindowHit HitAtWindowXY(int32_t X, int32_t Y, TWPRTFPositionAtXYModes Modes = {});
    bool GetParAtXY(int32_t X, int32_t Y, TParagraph*& par, int32_t& posinpar, bool XNotImportant,
                    bool FindNextPage);
    // The paint page that shows a position, -1 none.
    int32_t GetPageWithPar(TParagraph* par, int32_t pos_in_par);
    // The window point of a position, Y on the base line, in the position's
    // own text block; false (0, 0) when it is not shown.
    bool GetParXYBaselineScreen(TParagraph* par, int32_t posinpar, int32_t& X, int32_t& Y);
    // The window rectangle of an object's image.
    bool ObjectWindowRect(TWPTextObj* TextObject, int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                          int32_t CurrentPaintPageNr = -1);

    // =======================================================================
    // Cursor movement and caret (rtf_edit_cursor.cpp)
    // =======================================================================
    // One move of the cursor by mode; with DoSelection the selection grows
    // with it. From a header or footer that may not be entered the cursor
    // first returns to the body and nothing else moves.
    virtual bool MovePosition(TWPMoveMode how, bool DoSelection);
    // The cursor to the text at a point of a paint page (twips).
    virtual bool MoveCursor(int32_t PaintPageNr, int32_t X, int32_t Y, bool DontLeaveDataBlock);
    // The cursor to the text at a window point; nothing when there is none.
    void SetPositionXY(int32_t X, int32_t Y);
    // The body becomes the cursor's block at the first (LastLine: last) text
    // of the page the cursor is on.
    void GotoBody(bool LastLine);
    // The caret rectangle in window pixels; nullptr par is the cursor.
    bool GetCursorXYWH(int32_t& X, int32_t& Y, int32_t& W, int32_t& H, TParagraph* par = nullptr,
                       int32_t posinpar = 0);
    // Without LimitScrolling the position's line becomes the window's top
    // line; with it the view scrolls only when the position lies outside
    // the visible band. True when an offset changed.
    virtual bool ScrollLinePos(TParagraph* par, int32_t posinpar, bool LimitScrolling);
    // The hover range; both paragraphs nullptr clear it.
    bool SetHOTStyle(TParagraph* start_par, TParagraph* end_par, int32_t start_posinpar,
                     int32_t end_posinpar, int32_t HotMode);

    // =======================================================================
    // Editing transactions and keyboard input (rtf_edit_changes.cpp)
    // =======================================================================
    // May the document be changed now? Only the outermost call checks.
    virtual bool Changing();
    // After every change: modified, OnChange, update code 22.
    virtual void ChangeApplied();
    bool Modified() const;
    void SetModified(bool value);

    // =======================================================================
    // Change frame and attribute access (rtf_edit_changes.cpp, rtf_edit_attr.cpp)
    // =======================================================================
    // Before attribute changes: marks the document modified and asks the
    // edit link; the read-only flag and BeforeChange are not consulted.
    virtual bool SaveChanging();
    // A hook for data-aware descendants.
    virtual bool DBChanging() { return true; }
    // The edit link of the active paragraph's template cell, if any.
    virtual bool GetEditLink(IWPEditLinkCheck*& link);
    // The cursor has a selection of at least one character.
    bool IsSelected();
    TWPRTFDataCursor* TextCursor();
    TWPTAttrEmulator* CPAttr();
    TWPCursorCharAttrInterface* CurrentCharAttr();
    // Attribute codes of the selection, or of the text typed next.
    bool AGet(uint8_t WPAT_Code, int32_t& Value);
    void ASet(uint8_t WPAT_Code, int32_t Value);
    void ADel(uint8_t WPAT_Code);
    void ASetAdd(uint8_t WPAT_Code, uint32_t Value);
    void ASetDel(uint8_t WPAT_Code, uint32_t Value);
    bool TabstopAdd(int32_t PosInTwips, TTabKind Kind, TTabFill FillMode, int32_t FillColor);
    bool TabstopDelete(int32_t PosInTwips);
    void TabstopClear();
    // Whether the paragraph style at the cursor defines the code; a code
    // above 255 raises std::out_of_range.
    bool AHasStyleDef(int32_t WPAT_Code);
    // The document's default attribute as the old record, and a stack to
    // save and restore it.
    TWPTAttrEmulator::TAttr Attr();
    void SetAttr(const TWPTAttrEmulator::TAttr& value);
    void PushAttr();
    void PopAttr();
    QString ActiveStyleName();
    virtual void SetActiveStyleName(const QString& Value);

    // =======================================================================
    // Mouse input and selection (rtf_edit_mouse.cpp, rtf_edit_mouse_drags.cpp)
    // =======================================================================
    // The class library's handlers, in its order: a press fires MouseDown; a
    // release fires Click (when the press counted) and then MouseUp; a double
    // click fires DblClick and then a MouseDown flagged ssDouble, which is
    // ignored. X and Y are client pixels of the viewport.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void Click();
    virtual void DblClick();
    // The single-click action: DoClick, then links.
    virtual void ClickAtPosition(int32_t PageNo, int32_t X, int32_t Y);
    virtual void DoClick(int32_t PageNo, int32_t X, int32_t Y, bool& Ignore);
    // Flags: 1 no OnDblClick, 2 no hyperlinks, 4 act after a drag too, 8 the
    // word without its trailing blank.
    virtual void DoDblClick(int32_t PageNo, int32_t X, int32_t Y, uint8_t Flags);
    virtual void DoClickPage();
    virtual void DoHyperlinkClick(TWPTextObj* obj);
    // The web-link text around a position; empty when there is none.
    virtual QString GetWebLinkAt(TParagraph* par, int32_t posinpar, QString& text);
    // The word event of the spell checker's menu; false when a handler
    // aborted.
    virtual bool DoMouseDownWord(TParagraph* par, int32_t posinpar, int32_t X, int32_t Y,
                                 TShiftState Shift, TMouseButton Button);
    // Kind 0 down, 1 move, 2 up; true when the object's class (or the form
    // check box rule) handled it.
    bool TextObjectMouseEvent(TMouseButton Button, TShiftState Shift, int32_t Kind,
                              TWPTextObj* obj, int32_t X, int32_t Y);
    // Selects the word at a client point (with its trailing blank when
    // Extend); false when no page is there.
    bool SelectWordAtXY(int32_t X, int32_t Y, bool Extend);
    // Remembers the client point and the page under it (twips of the page in
    // MouseX/MouseY); the page, -1 outside.
    int32_t CalcMousePageAtXY(int32_t WindowX, int32_t WindowY, bool UseMargins);
    virtual void ReformatAndRepaint();
    // Ask for an auto-scroll step when the point is beyond an edge (or away
    // from the middle-button start); true when they did.
    bool StartAutoScroll(int32_t X, int32_t Y);
    bool StartMiddleButtonScroll(int32_t Y);
    // The context menu request at a client point ((-1, -1): from the keyboard).
    virtual void DoContextPopup(QPoint MousePos, bool& Handled);
    // The shape the viewport shows now, and whether an override cursor of
    // the mouse handling is in force.
    TCursor ScreenCursor() const { return FScreenCursor; }
    int32_t MouseOverrideCursorDepth() const { return FOverrideCursorDepth; }
    static Qt::CursorShape CursorShapeOf(TCursor c);
    // The mouse state the handlers keep.
    int32_t MousePage() const { return FMousePage; }
    int32_t MouseX() const { return FMouseX; }
    int32_t MouseY() const { return FMouseY; }
    TWPMouseMarginArea MouseMarginArea() const { return FMouseMarginArea; }
    TWPFrameBorder MouseSizeLine() const { return FMouseSizeLine; }
    TParagraph* MouseSelectCell() const { return FMouseSelectCell; }
    bool LastMouseWasDrag() const { return FLastMouseWasDrag; }
    // The tick before which a click does not clear the selection.
    int64_t SelectionLockedUntil() const { return FLastSelectionChange; }
    bool IgnoreMouse() const { return FIgnoreMouse; }
    void SetIgnoreMouse(bool v) { FIgnoreMouse = v; }
    bool InMouseDown() const { return FInMouseDown; }
    TWPTextObj* LastSelectedObject() const { return FLastSelectedObject; }
    TWPTextObj* LastMovedObject() const { return FLastMovedObject; }
    bool OneClickHyperlink() const { return FOneClickHyperlink; }
    void SetOneClickHyperlink(bool v) { FOneClickHyperlink = v; }
    bool MouseLock() const { return _3rdParty_MouseLock; }
    void SetMouseLock(bool v) { _3rdParty_MouseLock = v; }
    // Hyperlink being reported and the web link reported without a handler.
    TWPTextObj* HyperlinkObj() const { return FHyperlinkObj; }
    const QString& HyperlinkURL() const { return FHyperlinkURL; }

    TWPCustomRtfEditClick OnClick;
    TWPCustomRtfEditClick OnDblClick;
    TOnClickPageEvent OnClickPage;
    TWPClickHotTextEvent OnClickHotText;
    TTextObjectMouseEvent OnTextObjectMouseDown;
    TTextObjectMouseEvent OnTextObjectMouseMove;
    TTextObjectMouseEvent OnTextObjectMouseUp;
    TTextObjectClickEvent OnTextObjectClick;
    TTextObjectClickEvent OnTextObjectDblClick;
    TWPTextObjectNotifyEvent OnTextObjectMove;
    TWPTextObjectNotifyEvent OnTextObjectMovePosition;
    TWPActivateHintEvent OnActivateHint;
    TWPTestForLinkEvent OnTestForLinkEvent;
    TWPMouseDownRightEvent OnMouseDownWord;
    TWPMouseDownRightEvent _3RDParty_OnMouseDownWord;
    TWPClickCreateHeaderFooterEvent OnClickCreateHeaderFooter;
    TWPBeforeObjectSelectionEvent BeforeObjectSelection;
    TWPTextObjectNotifyEvent AfterObjectSelection;
    THyperLinkEvent HyperLinkEvent;
    TWPQueryDragEvent OnQueryDrag;
    // The class library's own mouse events.
    TWPMouseEvent OnMouseDown;
    TWPMouseMoveEvent OnMouseMove;
    TWPMouseEvent OnMouseUp;

    // =======================================================================
    // Table interface (rtf_edit_tables.cpp)
    // =======================================================================
    // The cell widths of every table become percentages; with
    // AlsoSetTableWidthPC the table width too.
    void TableMakeCellWidthPC(bool AlsoSetTableWidthPC);
    // A row like the cursor's, with empty cells, after it; the cursor goes
    // to its first cell. False outside a table or when the change is refused.
    bool InsertRow();

    // =======================================================================
    // Table commands (rtf_edit_table_commands.cpp, rtf_edit_borders.cpp,
    // rtf_edit_table_text.cpp). Each answers whether it changed something
    // and records one undo step with wpActivateUndo.
    // =======================================================================
    bool InsertRowAbove();
    bool DeleteRow();
    bool DeleteColumn();
    bool InsertColumn(bool Before);
    bool SplitCells(bool Before);
    bool DeleteTable();
    bool CombineTables();
    bool SplitRow(TWPSplitRowMode mode);
    bool SplitTable();
    bool CombineCells();
    bool CombineCellsVertically();
    bool SplitCellsVertically();
    bool CombineCellsVertHorz();
    // The cursor's selection commands, replacing any selection.
    bool SelectThisRow();
    bool SelectThisColumn();
    bool SelectThisCell();
    bool SelectThisTable();
    // The selected cells of every top-level table; Outer gets the first
    // selected cell of each row and each one whose right neighbour is not
    // selected. Either list may be nullptr.
    void GetSelectedCells(std::vector<TParagraph*>* All, std::vector<TParagraph*>* Outer);
    // Borders and shading from Outer at the edges and Inner inside.
    void SetBorderProperties(TWPTextStyle* Inner, TWPTextStyle* Outer,
                             TWPParagraphBordApply ApplyMode, TWPUpdateBorderProperties Mode);
    // BorderWidth in twips; below 0 only the lines are switched.
    void SetOuterCellBorders(bool Activate, int32_t BorderWidth, TWPParagraphBordApply Mode);
    void SetInnerCellBorders(bool Activate, int32_t BorderWidth, TWPParagraphBordApply Mode);
    // Tables as plain paragraphs: every top-level table of the active
    // text (the count), or one table (nullptr: the cursor's).
    int32_t ConvertTablesToText(TWPConversionMode poConversionMode, const QString& psOther);
    bool ConvertTableToText(TWPConversionMode poConversionMode, const QString& psOther,
                            TParagraph* aTable = nullptr);
    // Called with every row InsertRow and InsertRowAbove made.
    virtual void DoNewTableRow(TParagraph* row) { (void)row; }

private:
    // A copy of the cursor's row without text, before or after it.
    bool InsertRowAt(bool Above);

public:

    // =======================================================================
    // Keyboard input (rtf_edit_keyboard.cpp)
    // =======================================================================
    // Keys without a character (virtual-key codes) and typed characters.
    // OnKeyDown and OnKeyPress see and may change the key first; a key set
    // to 0 does nothing more.
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char16_t& Key);
    // The last typed characters, oldest first, at most |Count|; a negative
    // Count stops before a blank or one of "!(),?" (the trailing word).
    QString GetHistoryChars(int32_t Count) const;
    // Records a typed character; 0 is a barrier reading stops at, 8 erases
    // the newest entry.
    void AddHistoryChar(char16_t C);
    // The word-completion hooks, run when a word ends; they may change the
    // character.
    virtual void DoAfterCompleteWord(char16_t& lastchar);
    // Wraps the last Len typed characters into a hyperlink whose target is
    // its own text; the cursor stays inside it.
    void MakeTypedHyperlink(int32_t Len);
    // Closes a hyperlink made while typing (trailing punctuation leaves it).
    void FinishTypedHyperlink();
    void MoveCursorLeft(TShiftState Shift);
    void MoveCursorRight(TShiftState Shift);
    // Inserts the characters typed but not inserted yet; true when there
    // were any. Runs before every editing call, a mouse press, a key
    // without a character and the loss of the focus.
    bool FlushInputBuffer();
    // A flush event is posted and has not run yet.
    bool FlushPosted() const { return FFlushPosted; }
    TShiftState CurrShiftState() const { return FCurrShiftState; }
    // While set (a modal input of the component is open) keys are ignored.
    bool KeyInLock() const { return FKeyInLock; }
    void SetKeyInLock(bool v) { FKeyInLock = v; }
    bool JustCreatedAutomaticHyperlink() const { return FJustCreatedAutomaticHyperlink; }
    // Set by the word replacement of the completion hooks.
    bool CPWordModified() const { return FCPWordModified; }
    void SetCPWordModified(bool v) { FCPWordModified = v; }
    bool InAfterCompleteWordEvent() const { return FInAfterCompleteWordEvent; }
    std::function<void(TWPCustomRtfEdit* Sender, uint16_t& Key, TShiftState Shift)> OnKeyDown;
    std::function<void(TWPCustomRtfEdit* Sender, char16_t& Key)> OnKeyPress;
    // The completion hook of a coupled component runs first; with
    // ignoreextern set AfterCompleteWordEvent is skipped.
    std::function<void(TWPCustomRtfEdit* Sender, char16_t& lastchar, bool& ignoreextern)>
        _3RDParty_AfterCompleteWord;
    std::function<void(TWPCustomRtfEdit* Sender, char16_t& lastchar)> AfterCompleteWordEvent;

    // =======================================================================
    // Clipboard (rtf_edit_clipboard.cpp)
    // =======================================================================
    // The selection (or the whole document) in the native format and as
    // plain text.
    virtual void CopyToClipboard(bool CompleteText);
    // Copies the selection, then deletes it.
    virtual void CutToClipboard();
    // The native format when offered and readable, else the plain text, at
    // the cursor in place of the selection; true when something came in.
    virtual bool PasteFromClipboard(TWPPasteTextMode Mode = wpPasteStandard);
    // Deletes the selection as the delete key does (undo included).
    void DeleteSelectionForInput();

    // =======================================================================
    // Window painting (rtf_edit_paint.cpp)
    // =======================================================================
    // The window's paint handler, painting onto the canvas of the viewport.
    virtual void Paint(kesto::platform::Canvas* canvas);
    virtual void DoPaint();
    virtual void DoPaintBuffered();
    virtual void DoStartPaint(QImage* buffer);
    virtual void DoEndPaint();
    virtual void PaintPageHint();
    virtual void DoPaintDesktopBackground(kesto::platform::Canvas* canvas, const QRect& R);
    void Invalidate();
    void Repaint();
    void Refresh(bool SpellCheck = false);
    // The window's content drawn at (X, Y) onto the canvas.
    void PaintTo(kesto::platform::Canvas* canvas, int32_t X, int32_t Y);
    // The canvas of the paint running now; nullptr outside one.
    kesto::platform::Canvas* PaintCanvas() const { return FPaintCanvas; }
    // The engine's buffer between the start and end of a paint.
    QImage* CurrentDoubleBuffer() const { return FCurrentDoubleBuffer; }
    // The viewport drawn as it would show now.
    QImage GrabViewport();
    // The document as one strip into the band R of the canvas at a zoom in
    // percent (0 counts as 100), from starty on; what the engine's Draw
    // answers.
    int32_t Draw(kesto::platform::Canvas* outCanvas, const QRect& R, int32_t zoom, int32_t starty,
                 bool HandlePageBreaks);
    int32_t Draw(kesto::platform::Canvas* outCanvas, int32_t X, int32_t Y, int32_t H, int32_t xres,
                 int32_t yres, int32_t starty, bool HandlePageBreaks);
    // The resolutions Draw paints a zoom at on a canvas: its dots per inch
    // scaled by the zoom and by its viewport to window extent.
    static void DrawResolution(const kesto::platform::Canvas& canvas, int32_t zoom, int32_t& xres,
                               int32_t& yres);
    // The lowest point the last Draw reached, in twips.
    int32_t PrintBottomPos() const;
    // One paint page (zero-based) onto a canvas; false for an index out of
    // range. przooming 0 or 100 paints at the screen resolution.
    bool PrintPageOnCanvas(kesto::platform::Canvas* toCanvas, const QRect& R, int32_t Pagenumber,
                           TPrintPageModes Mode, int32_t przooming = 0);
    // The paint modes PrintPageOnCanvas builds from its options.
    static TWPPaintModes PrintPageModes(TPrintPageModes Mode);
    // One paint page with every argument of the page painter; raises for a
    // nil canvas, false for an index out of range.
    bool PaintPageOnCanvas(int32_t PaintPageNr, int32_t X, int32_t Y, int32_t pw, int32_t ph,
                           kesto::platform::Canvas* DestCanvas, const TWPPaintModes& PaintMode,
                           int32_t DestXRes, int32_t DestYRes, int32_t ClipY = -1,
                           int32_t ClipH = -1, TWPRTFEnginePaintPagesModes PaintPageMode = {});
    bool RefreshAniImages();

    // =======================================================================
    // Events
    // =======================================================================
    TWPOnDelayedUpdate OnDelayedUpdate;
    TWPOnDelayedUpdate AfterDelayedUpdate;
    TEditStateEvent OnEditStateChanged;
    TWPEditNotifyEvent OnUndoStateChanged;
    TWPEditNotifyEvent OnWorkOnTextChanged;
    TWPEditNotifyEvent AfterLoadText;
    TWPNewRTFDataBlockEvent OnNewRTFDataBlock;
    TWPAbortNotifyEvent BeforeEditBoxNeedFocus;
    TWPEditNotifyEvent OnChangeSelection;
    TWPEditNotifyEvent OnChangeCursorPos;
    TWPEditNotifyEvent OnClear;
    TWPEditNotifyEvent OnResize;
    TWPEditNotifyEvent BeforeResize;
    TWPPaintPageHintEvent OnPaintPageHint;
    TWPOnPaintDesktopBackground OnPaintDesktopBackground;
    TWPOnPaintDesktopBackground AfterPaintDesktopBackground;
    // Handlers draw on PaintCanvas(): the buffer while it is prepared, else
    // the window.
    TWPEditNotifyEvent OnPaint;
    TWPEditLeaveRTFDataBlockEvent OnLeaveRTFDataBlock;
    TWPEditNotifyEvent OnChangeZooming;
    std::function<void(TWPCustomRtfEdit* Sender, bool& AllowChange)> BeforeChange;
    TWPEditNotifyEvent OnChange;
    std::function<void(TWPCustomRtfEdit* Sender, TScrollStyle Bar, int32_t Range, int32_t Page,
                       int32_t Position)>
        OnUpdateExternScrollbar;
    // An edit box that grows with its text is about to take a new size.
    using TWPChangeBoxEvent = std::function<void(TWPCustomRtfEdit* Sender, int32_t& NewWidth,
                                                 int32_t& NewHeight, bool& Change)>;
    TWPChangeBoxEvent OnEditBoxChangeWidth;
    TWPChangeBoxEvent OnEditBoxChangeHeight;
    // The hover range starts (at its first position) and ends.
    std::function<void(TWPCustomRtfEdit* Sender, TParagraph* par, int32_t posinpar)>
        OnActivatingHotStyle;
    std::function<void(TWPCustomRtfEdit* Sender, TParagraph* par, int32_t posinpar)>
        OnDeactivateHotStyle;

    // Public switch: every update runs at once instead of being posted.
    bool _NoDelayedUpdate = false;
    int32_t _ModifiedTick = 0;

protected:
    // The Qt side of the mouse (rtf_edit_mouse.cpp).
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // The pointer left the viewport: page hover ends.
    void MouseLeave();
    // Starting drag and drop of the selection; nothing is dragged here yet.
    virtual void DoStartDrag(int32_t X, int32_t Y);
    bool event(QEvent* e) override;
    // Key events: KeyDown, then KeyPress for a character (keyboard file).
    void keyPressEvent(QKeyEvent* e) override;
    // Tab stays in the editor while WantTabs holds.
    bool focusNextPrevChild(bool next) override;
    bool viewportEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void BindEngine();
    void BindCursorHooks();
    void RunUpdateAction(int32_t code, int32_t param);
    void AutoScrollStep(int32_t code);
    void SyncObjectFrame();
    void StartTimer(int32_t ms);
    void StopTimer();
    void PaintMiddleButtonMarker(kesto::platform::Canvas* canvas);
    void PaintCursorMark(kesto::platform::Canvas* canvas);
    void PaintEvent();
    // The keyboard's share of event(): the flush event, shortcut overrides
    // and the loss of the focus; true when the event is done.
    bool KeyboardEvent(QEvent* e);

    // --- owned objects, freed in this order after the link list --------------
    std::vector<TWPEditBoxLinkCollection*> FEditBoxLinkCollections;
    std::unique_ptr<TWPDrawFrameVar> FFrameVar;
    std::unique_ptr<TWPRTFEnginePaint> FMemo;
    std::unique_ptr<TWPCaret> FCaret;
    std::unique_ptr<TWPPaperDefinitionCollection> FPaperDefs;
    std::vector<uint32_t> FAttrStack;
    // The old-style attribute view at the cursor, made on first use.
    TWPSelectedTextAttrInterface* AttrTarget();
    std::unique_ptr<TWPTAttrEmulator> FCPAttr;
    TWPRTFDataCursor* FCPAttrCursor = nullptr;
    std::unique_ptr<TWPRTFBlobContents> FRTFText;
    std::unique_ptr<TTextHeader> FIDETextHeader;
    std::unique_ptr<TWPRTFExtraDataCollection> FIDERTFVariables;
    std::unique_ptr<TWPPrintParameter> FIDEPrintParameter;
    std::unique_ptr<TWPAbstractCustomSyntax> FCustomSyntax;
    std::unique_ptr<TWPFont> FFont;

    // --- clipboard formats --------------------------------------------------
    QString FFormatVUV, FFormatVUVSec, FFormatVUVStyle, FFormatHTM, FFormatRTF;

    // --- life ---------------------------------------------------------------
    bool FNowDestroy = false;
    bool FIsDynamic = false;
    bool FIDEValueLoaded = false;
    bool FNeedInitRTFData = false;
    bool FHandleAllocated = false;
    bool FInResize = false;
    int32_t FSuspended = 0;
    int32_t FLocked = 0;
    int32_t FPrinting = 0;
    int32_t FLockDestroy = 0;
    bool FDeleteAfterPump = false;
    bool FWin9X = false;

    // --- paint state ----------------------------------------------------------
    QImage* FCurrentDoubleBuffer = nullptr;
    kesto::platform::Canvas* FPaintCanvas = nullptr;
    kesto::platform::Canvas* FBufferCanvas = nullptr; // the engine's, on its buffer
    bool FDidTriggerPaintEvent = false;
    bool FNeedUpdateControlsPosition = false;
    bool FNowInScrollTrackMode = false;
    TWPCustomRtfEdit* FAttachedEditBox = nullptr;
    TWPCustomRtfEdit* FPreview = nullptr;
    QImage _BackGroundImgRef;

    // --- timer ------------------------------------------------------------------
    QTimer* FTimer = nullptr; // a child of the widget
    bool FTimerActive = false;
    int64_t FTimerDue = 0;
    bool WAIT_WPUPD_DELAYEDINVALIDATE = false;
    bool WAIT_WPUPD_SYNCRONIZE = false;
    bool WAIT_WPUPD_HIDECARET = false;
    bool FInWaitForPaintEditor = false;

    // --- updates ----------------------------------------------------------------
    std::array<bool, WPUPD_MaxMergedCode + 1> FWM_VERBORAUPDATEFlags{};
    std::array<bool, WPUPD_MaxMergedCode + 1> FBeginEndUpdateFlags{};
    bool FInProcessDelayedUpdates = false;
    bool FNowReformat = false;
    bool FShowCursorAfterReformat = false;
    TParagraph* FLastCurrPar = nullptr;

    // --- change frame ------------------------------------------------------------
    int32_t FInChanging = 0;
    bool FInBeforeChange = false;

    // --- screen lock and zoom memory ---------------------------------------------
    int32_t FLockScreen = 0;
    TWPAutoZoom FSetZoomMode_AutoZoom = wpAutoZoomAdjustColumnCount;
    TWPLayoutMode FSetZoomMode_PageLayout = wplayFullLayout;

    // --- mouse ------------------------------------------------------------------
    // The pieces of the mouse handlers (rtf_edit_mouse.cpp).
    struct MouseHandlerGuard;
    struct MouseHit {
        TWPRTFDataBlock* block = nullptr;
        TParagraph* par = nullptr;
        int32_t pos = 0;
        TWPFrameBorder border;
        TWPTextObj* obj = nullptr;
        TWPPaintSizerRects sizer = wpSizerNone;
        TWPPageHoverRects* link = nullptr;
    };
    MouseHit HitAtMouse(TWPRTFPositionAtXYModes modes = {});
    void SetScreenCursor(TCursor c);
    void PushOverrideCursor(TCursor c);
    void PopOverrideCursors();
    bool PrimaryButtonDown() const;
    bool Editable();
    void HoverCursorAndBorders(TShiftState Shift, const MouseHit& hit);
    void HoverHotStyles(const MouseHit& hit);
    void StartBorderDrag(int32_t X, int32_t Y);
    void FinishBorderDrag(TShiftState Shift, int32_t X, int32_t Y);
    void DrawFrameLine(TWPFrameLineMode mode, int32_t pos);
    void StartObjectFrame(TWPTextObj* obj, bool sizing);
    void ApplyObjectFrame();
    bool SelectObjectAtPress(TWPTextObj* obj);
    QRect WindowRectOfCell(TParagraph* cell);
    bool HeaderFooterOnDblClick(bool top);
    bool ReportLinkAt(TParagraph* par, int32_t pos, TWPTextObj* obj);
    int32_t FMouseX = 0, FMouseY = 0, FMousePage = -1;
    int32_t FMousePageWidthTw = 0, FMousePageHeightTw = 0;
    TWPMouseMarginArea FMouseMarginArea = wpInsidePaintPage;
    bool FMouseNoParFound = false;
    int32_t FCurrentWindowMouseX = 0, FCurrentWindowMouseY = 0;
    TMouseButton FCurrentMouseButton = mbLeft;
    bool FInMouseDown = false;
    bool FLastMouseWasDrag = false;
    int64_t FMouseDownTime = 0, FLastMouseDownTime = 0, FDblClickTime = 0;
    int64_t FLastSelectionChange = 0, FMouseWasUpInSelection = 0;
    TWPFrameBorder FMouseClickFrameBorder, FMouseSizeLine;
    TParagraph* FMouseSelectCell = nullptr;
    bool FMouseSizeing = false;
    int32_t FMouseSizeStartX = 0, FMouseSizeStartY = 0, FMouseSizeMinX = 0, FMouseSizeMaxX = 0;
    QRect FMouseSizeCellRect; // window pixels of the dragged cell at the press
    bool FTableSizing = false;
    int32_t osize_x = 0;
    bool FTextObjectSizing = false;
    TWPPaintSizerRects FTextObjectSizingMode = wpSizerNone;
    bool FDragingObject = false;
    QRect FFrameStartRect; // window pixels of the object when its frame started
    TWPTextObj* FLastMovedObject = nullptr;
    TWPTextObj* FLastSelectedObject = nullptr;
    bool FIgnoreMouse = false;
    bool FDisableSelection = false;
    bool _FAfterTextObjectClick = false;
    bool FNeedToResetCursor = false;
    bool FHasPageHover = false;
    bool FTouchDown = false;
    bool _3rdParty_MouseLock = false;
    bool FOneClickHyperlink = false;
    TWPTextObj* FHyperlinkObj = nullptr;
    QString FHyperlinkURL;
    Qt::MouseButtons FEventButtons; // buttons held, as the last mouse event told
    bool FPressCounted = false;
    TCursor FScreenCursor = crDefault;
    int32_t FOverrideCursorDepth = 0;
    int32_t FClientMouseX = 0, FClientMouseY = 0;
    bool FMiddleButtonScroll = false;
    int32_t FStartMiddleButtonX = 0, FStartMiddleButtonY = 0;
    bool FAutoScrollActive = false;
    int32_t FAutoScrollSpeed = 0;
    int32_t FVKLeftMouseButton = 1;
    float FScrollVMulti = 1.0f, FScrollHMulti = 1.0f;

    // --- keyboard -----------------------------------------------------------------
    TShiftState FCurrShiftState;
    bool FKeyInLock = false;
    bool FJustCreatedAutomaticHyperlink = false;
    bool FCPWordModified = false;
    bool FInAfterCompleteWordEvent = false;
    bool FFlushPosted = false;
    // The ring of typed characters: entries 0..39 are used.
    std::array<char16_t, 49> FHistory{};
    int32_t FHistoryPos = 0;

    // --- properties kept here -----------------------------------------------------
    int32_t FDefaultNumberIndent = 360;
    bool FWantTabs = true, FWantReturns = true;
    bool FReadonly = false;
    bool FAlwaysShowCaret = false;
    TScrollStyle FScrollBars = ssBoth;
    TBorderStyle FBorderStyle = bsNone;
    bool FAcceptFiles = false;
    TCursor FHyperLinkCursor = crArrow;
    TCursor FTextObjectCursor = crHandPoint;
    TWPTextObjTypes FClickableCodes{wpobjHyperlink};
    TWPCustomRtfEditDialogs FAvailableDialogs{wpStartPrint};
    bool _ThisIsWPPreview = false;
};

} // namespace verbora
