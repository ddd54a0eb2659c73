#pragma once
// The editor window's types, constants and event signatures, declared
// before TWPCustomRtfEdit (rtf_edit.h): update codes and broadcasts, mouse
// shapes, the option and mode enums of its operations and the
// std::function types of its events. Code that names these and calls no
// editor member includes this header instead of rtf_edit.h.
#include "engine/document/engine_basis.h"
#include "engine/document/page_kinds.h"
#include "engine/editor/shift_state.h"
#include "platform/enum_set.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class QObject;

namespace kesto::platform {
class Canvas;
} // namespace kesto::platform

namespace verbora {

class TWPCustomRtfEdit;
class TWPRTFDataBlock;
class TParagraph;
class TWPTextObj;
class TWPObject;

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
// The document's remembered file name changed (only the update events).
inline constexpr int32_t WPUPD_FileNameChanged = 52;
inline constexpr int32_t WPUPD_Modified = 53;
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

// The largest zoom in percent (the last zoom-in step).
inline constexpr int32_t WPMaxZooming = 1000;

inline constexpr char WPMsgActiveParagraphNotSet[] =
    "The ActiveParagraph has not been set. Please use CPPosition";
inline constexpr char WPMsgNoBodyYet[] = "The text has no body yet";
inline constexpr char WPMsgNoEnviroment[] = "No Verbora Enviroment created!";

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

// What StartSpellCheck asks of the spell checker.
enum TWPStartSpellcheckMode : int {
    wpStartSpellCheck,
    wpStartThesuarus,
    wpStartSpellAsYouGo,
    wpStopSpellAsYouGo,
    wpShowSpellCheckSetup,
    wpRefreshSpellAsYouGo,
};

// How InputCode places a new pair.
enum TWPInputCodeOption : int {
    wpinpWrapSelectedText,
    wpinpDeleteSelectedText,
    wpinpPlaceCursorAfterStart,
    wpinpDropMarkersOutside,
    wpinpDropMarkersInside,
    wpinpNewParagraph,
    wpinpAutoTabs,
};
using TWPInputCodeOptions = kesto::platform::EnumSet<TWPInputCodeOption>;

// Where FindTextBoxPar makes a missing text-box paragraph.
enum TWPTextBoxAutoCreate : int { wpDontCreate, wpCreateAtStart, wpAppendAtStart, wpCreateAtEnd };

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

// What the format brush carries from one place to another.
enum TWPFormatBrushModeItem : int {
    wpBrushStyle,
    wpBrushCharProp,
    wpBrushParProp,
    wpTabstops,
    wpBrushContinue,
};
using TWPFormatBrushMode = kesto::platform::EnumSet<TWPFormatBrushModeItem>;

// The wrap and position presets of a selected picture.
enum TWPSetImageMode : int {
    wpImgShowDialog,
    wpImgAsCharacter,
    wpImgAutoWrapLeftOrRightPar,
    wpImgAutoWrapLeftAndRightPar,
    wpImgNoWrapPage,
    wpImgAutoWrapLeftAndRightPage,
    wpImgToggleUnderText,
    wpImgWrapLeft,
    wpImgWrapRight,
    wpImgWrapBoth,
    wpImgWrapNone,
    wpImgAnchorPar,
    wpImgAnchorPage,
};

// The kinds of item CPMoveToItem moves to; wpMoveNextItem repeats the last.
enum TWPMoveItemMode : int {
    wpMoveNextItem,
    wpMoveHighlight,
    wpMoveTable,
    wpMoveBookmark,
    wpMoveImage,
    wpMoveHeader,
    wpMoveFooter,
    wpMoveHyperlink,
    wpMoveAnnotation,
    wpMovePagebreak,
    wpMoveField,
    wpMoveFootnote,
    wpMoveSectionBreak,
};

// Touch gestures as the window receives them: the kind, the point in
// window pixels, the distance between the fingers (zoom) and the phase.
enum TWPGestureID : int { wpgiNone, wpgiZoom, wpgiPan, wpgiTwoFingerTap, wpgiOther };
enum TWPGestureFlag : int { wpgfBegin, wpgfInertia, wpgfEnd };
using TWPGestureFlags = kesto::platform::EnumSet<TWPGestureFlag>;
struct TWPGestureEventInfo {
    TWPGestureID GestureID = wpgiNone;
    QPoint Location;
    int32_t Distance = 0;
    TWPGestureFlags Flags;
};
enum TWPInteractiveGesture : int { igZoom, igPan, igRotate, igTwoFingerTap, igPressAndTap };
using TWPInteractiveGestures = kesto::platform::EnumSet<TWPInteractiveGesture>;
enum TWPInteractiveGestureOption : int {
    igoPanSingleFingerHorizontal,
    igoPanSingleFingerVertical,
    igoPanInertia,
    igoPanGutter,
    igoParentPassthrough,
};
using TWPInteractiveGestureOptions = kesto::platform::EnumSet<TWPInteractiveGestureOption>;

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
using TTextObjectClickEvent =
    std::function<void(TWPCustomRtfEdit* Sender, TWPTextObj* pobj, TWPObject* obj, bool& Ignore)>;
using TWPTextObjectNotifyEvent = std::function<void(TWPCustomRtfEdit* Sender, TWPTextObj* pobj)>;
using TWPActivateHintEvent = std::function<void(TWPCustomRtfEdit* Sender, TWPTextObj* obj,
                                                TParagraph* par, int32_t posinpar)>;
using TWPTestForLinkEvent = std::function<void(TWPCustomRtfEdit* Sender, TParagraph* par,
                                               int32_t& posinpar, int32_t& len, bool& IsLink)>;
using TWPMouseDownRightEvent =
    std::function<void(TWPCustomRtfEdit* Sender, TMouseButton Button, TShiftState Shift, int32_t X,
                       int32_t Y, TParagraph* par, int32_t posinpar, int32_t CPPos, int32_t len,
                       QString& text, uint32_t& CharAttr, bool& Abort)>;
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

// Drag and drop and dropped files.
enum TDragState : int { dsDragEnter, dsDragLeave, dsDragMove };
enum TWPClipboardOption : int {
    wpcoNoInternalDragAndDrop,
    wpcoNoDragAndDropFromOutside,
    wpcoAlwaysDeleteInDragSource,
    wpcoDontMoveCursorDuringDrag,
    wpcoNoAutoSelSpaceExtension,
    // A selection leaves the caret shown.
    wpDontHideCaret,
    // Read by copy and paste (rtf_edit_clipboard.cpp).
    wpcoDontPasteVRB,
    wpcoDontPasteRTF,
    wpcoDontPasteANSI,
    wpcoDontPasteUNICODE,
    wpcoDontPasteHTML,
    wpcoDontPasteGraphics,
    wpcoPasteHTMLWhenAvailable,
    wpcoDontCopyRTF,
    wpcoDontCopyANSI,
    wpcoDontCopyUNICODE,
    wpcoDontCopyVERBORA,
    wpcoPreserveBorders,
    wpcoPreserveShading,
    wpcoPreserveIndents,
    wpcoDontAutoAppendSpace,
    wpcoPasteAsNestedTable,
    wpcoDontPasteFonts,
    wpcoDontPasteFontSizes,
    wpcoDoNotUseInsertMode,
    wpcoDontCopyProtectedText,
    wpcoDontCopyProtectedAttribute,
    wpcoAlwaysCopyImagesEmbedded,
    wpcoAlsoCopyHTML,
    wpcoAlsoPasteRTFVariables,
    wpcoDontPasteWhenTextIsSelected,
    wpcoPastedANSIDoesNotInheritParAttr,
};
using TWPClipboardOptions = kesto::platform::EnumSet<TWPClipboardOption>;
enum TWPAcceptFilesOption : int {
    wpDropCreatesLinkedImage,
    wpDropCreatesMovableParObject,
    wpDropCreatesMovablePageObject,
    wpDropCreatesNoWrapImage,
};
using TWPAcceptFilesOptions = kesto::platform::EnumSet<TWPAcceptFilesOption>;
using TWPOnBeforeDropText =
    std::function<void(TWPCustomRtfEdit* Destination, int32_t X, int32_t Y, TParagraph* par,
                       int32_t posinpar, TWPCustomRtfEdit* Source, bool& Abort)>;
using TWPOnDropFileEvent =
    std::function<void(TWPCustomRtfEdit* Sender, const QString& FileName, bool& Proceed)>;
// The class library's events for sources that are no editor; the drop
// handler says whether it took the drop.
using TWPDragOverEvent = std::function<void(TWPCustomRtfEdit* Sender, QObject* Source, int32_t X,
                                            int32_t Y, TDragState State, bool& Accept)>;
using TWPDragDropEvent = std::function<void(TWPCustomRtfEdit* Sender, QObject* Source, int32_t X,
                                            int32_t Y, bool& Handled)>;

} // namespace verbora
