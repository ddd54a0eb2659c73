#pragma once
// What a document needs of the engines attached to it (editors, previews,
// printers): they hear the document's numbered messages, say whether they
// show a block, and prepare paragraphs for formatting. The engine classes
// derive from this.
#include "platform/enum_set.h"

#include "engine/document/page_kinds.h"
#include "engine/document/text_writer.h"
#include "engine/model/paragraph_modes.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_types.h"

#include <QRect>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TWPRTFDataCollectionBase;
class TWPAbstractCustomSyntax;
class TWPAbstractRTFDataBlockFormatter;
class TWPParagraphPosList;
class TWPVirtPage;
class TWPRTFDataBlock;
class TParagraph;
class TWPRTFEngineBasis;
class TWPRTFProps;
class TWPRTFDataCursor;
class TWPPrintParameter;
class TVerboraBasicEnviroment;
class TWPTextObj;
class TWPCustomTextReader;
class TWPCustomRTFControl;
struct TVerboraReaderWriterClass;

// Called before a paragraph is initialised: sender (the engine's host, may
// be nullptr), the engine, the block and the paragraph.
using TWPInitializeParEvent = std::function<void(void* Sender, TWPRTFEngineBasis* RTFEngine,
                                                 TWPRTFDataBlock* RTFDataBlock, TParagraph* par)>;

// Editing behaviour of an engine. The document layer reads wpActivateUndo:
// changes made through the cursor are recorded for undo only when the
// cursor's engine asks for it.
enum TWPEditOptions : int {
    wpTableResizing,
    wpTableOneCellResizing,
    wpTableColumnResizing,
    wpTableRowResizing,
    wpClearAttrOnStyleChange,
    wpObjectMoving,
    wpObjectResizingWidth,
    wpObjectResizingHeight,
    wpObjectResizingKeepRatio,
    wpObjectSelecting,
    wpObjectDeletion,
    wpSpreadsheetCursorMovement,
    wpActivateUndo,
    wpActivateUndoHotkey,
    wpMoveCPOnPageUpDown,
    wpNoAutoWordSelection,
    wpDontSelectCompleteField,
    wpSelectCompleteFieldAlsoWhenInside,
    // Typing and the keyboard.
    wpAutoInsertRow,
    wpBreakTableOnReturnInRow,
    wpNoEditOutsideTable,
    wpDisableFastInitOnTyping,
    wpDeleteAtEOFRemovesSpaceAfter,
    wpAutoDetectHyperlinks,
    wpActivateRedoHotkey,
    wpAlwaysInsert,
    // Undo records what it replaces, so that redo can bring it back.
    wpActivateRedo,
    // The table command may put a new table into a table cell. Added
    // behind the others, so that a stored set keeps its meaning.
    wpAllowCreateTableInTable,
};
using TWPEditOptionsSet = kesto::platform::EnumSet<TWPEditOptions>;

// Which kinds of text count as protected, in the order of the option set.
enum TProtectProps : int {
    ppParProtected,
    ppCheckAllText,
    ppAllExceptForEditFields,
    ppNoNewParagraphsInEditFields,
    ppProtected,
    ppHidden,
    ppIsInsertpoint,
    ppIsMergedText,
    ppIsBookmark,
    ppIsTextObject,
    ppIsImageObject,
    ppProtectionTextObjects,
    ppIsInvisible,
    ppAllowEditAtTextEnd,
    ppProtectSelectedTextToo,
    ppProtectSelectedWholeTextToo,
    ppDontProtectAttributes,
    ppDontUseAttrOfProtected,
    ppNoEditAfterProtection,
    ppInsertBetweenProtectedPar,
    ppIsTextObjectCustom,
    ppBookmarkKeepStructure,
    ppInsertpointKeepStructure,
    ppIsHyperlink,
    ppNoEditBeforeProtection,
};
using TProtectProp = kesto::platform::EnumSet<TProtectProps>;

// What may not be done at a position: TWPProtectedMode (paragraph_modes.h).
inline const TWPProtectedMode WPProtectedAll{wpNoOverwrite, wpNoInsertPar, wpNoInsertChar,
                                             wpNoDeletePar, wpNoDeleteChar};
// A position that may not be deleted.
inline bool WPProtectedAgainstDeletion(TWPProtectedMode m) {
    return m.contains(wpNoOverwrite) || m.contains(wpNoDeletePar) || m.contains(wpNoDeleteChar);
}

// Further editing switches of an engine (those the document layer reads).
enum TWPEditOptionsExs : int {
    wpDisableSelection,
    wpAllowCursorInRow,
    wpNoAutoWordStartEndFieldSelection,
    wpRepaintOnFieldMove,
    // Read by the rich-text component: what a new document keeps, and
    // whether a numbering style brings its indents.
    wpDontClearStylesInNew,
    wpDontResetPagesizeInNew,
    wpSetDefaultAttrInNew,
    wpDontUseNumberIndents,
    wpDisableXPosLineUpDown,
    wpDontInitSelTextAttrWithDefaultFont,
    wpClearSelectionDontRemoveParAttr,
    wpDontPreserveObjectsAgainstDeletion,
    // The desktop keeps its top (left) offset at 0.
    wpNoVertScrolling,
    wpNoHorzScrolling,
    // Read by the editing engine's hit test and scrolling.
    wpScrollLineWise,
    wpIgnoreSingleCellSelection,
    wpLockResizeOfProptectedTables,
    wpDisableCaret,
    wpAlwaysColWidthPC,
    // Read by the keyboard.
    wpTABMovesToNextEditField,
    wpDisableAutoCharsetSelection,
    wpDontSelectCellOnSpreadsheetMovement,
    // Read by the mouse handling.
    wpNoAutoScroll,
    wpDblClickCreateHeaderFooter,
    wpDisableEditOfNonBodyDataBlocks,
    wpTriggerOpenDialogForSectionProps,
    wpRowMultiSelect,
    wpCellMultiSelect,
    // Read by the table commands.
    wpAllowSplitOfCombinedCellsOnly,
    wpKeepCellsWhenCombiningCells,
    // Read by the editor window: Ctrl with the wheel zooms; the editor
    // never takes the focus.
    wpZoomWithMouseWheel,
    wpDisableGetFocus,
    // Read by drag and drop.
    wpAllowDrawDropBetweenTextBlocks,
    // Read by the editor window: a finished sentence's next word starts
    // with a capital.
    wpAutoCaptitalize,
};
using TWPEditOptionsEx = kesto::platform::EnumSet<TWPEditOptionsExs>;
enum TWPEditOptionsEx2s : int {
    wpOnlySelectInSameCell,
    wpAttrChangeOperateOnParAttr,
    // Field focus events also outside form completion; one ruler for the
    // editors of a split screen.
    wpAlwaysTriggerFieldFocusEvent,
    wpRulerSharedBySplitscreenEditors,
    // The replace dialog's messages go to no owner window.
    wpSuppressReplaceWordsMessage,
    // Clicks and cursor keys do not enter headers or footers.
    wpDontEnterHeaderOnClick,
    wpDontEnterFooterOnClick,
    // Read by the keyboard.
    wpTABDoesNotChangeNumlevel,
    wpSwapCursorKeysInRTLMode,
    // Read by the mouse handling.
    wpDisableDoubleclickSelectsMarker,
    wpSelectPageOnDblClick,
    wpDontTriggerPopupInContextEvent,
    wpDetectClickOnObjectsOfOtherLayers,
    wpNoMiddleMouseBtnScroll,
    wpTextObjectSelecting,
    wpTextObjectMoving,
    wpTableRowResizingWithCTRL,
    wpShowPageHoverframe,
    // Read by drag and drop.
    wpDontAllowDragTextInFields,
    wpDontAllowDragImagesInFields,
    wpEnableDragFieldsInFields,
    wpDisableDragDropInShowFieldsMode,
    // Read by the editor's select-all and its file save.
    wpDisableSelectAll,
    wpSaveToFileCreatesBackupfile,
    // No table commands: the toolbar builds no buttons that make or change
    // tables.
    wpDisallowTables,
};
using TWPEditOptionsEx2 = kesto::platform::EnumSet<TWPEditOptionsEx2s>;

// Display switches of an engine, in the order of their sets.
enum TWPViewOption : int {
    wpShowGridlines,
    wpDisableHotStyles,
    wpShowCR,
    wpShowCRButNotInCells,
    wpShowFF,
    wpShowNL,
    wpShowSPC,
    wpShowHardSPC,
    wpShowTAB,
    wpShowParCalcNames,
    wpShowParCalcCommands,
    wpShowParNames,
    wpNoEndOfDocumentLine,
    wpHideSelection,
    wpHideSelectionNonFocussed,
    wpHideSelectionNonFocussedAndInactive,
    wpTraditionalMisspellMarkers,
    wpDisableMisspellMarkers,
    wpShowPageNRinGap,
    wpDrawFineUnderlines,
    wpDontGrayHeaderFooterInLayout,
    wpInfiniteTextArea,
    wpDontPaintPageFrame,
    wpCenterPaintPages,
    wpUseOwnDoubleBuffer,
    wpDrawPageMarginLines,
    wpDontDrawSectionMarker,
    wpDrawHeaderFooterLines,
    wpDontDisplayScrollPageHint,
    wpDontDrawObjectAnchors,
};
using TWPViewOptions = kesto::platform::EnumSet<TWPViewOption>;
enum TWPViewOptionEx : int {
    wpAlwaysDrawImageAnchors,
    wpAlwaysDrawTextboxAnchors,
    wpAutoThumbnailMode,
    wpDisableAllSpecialAttributes,
    wpDisableCharacterStyles,
    wpDisableColorInTableOfContents,
    wpDontExtendSelectionToRightMargin,
    wpInvertActiveRow,
    wpInvertActiveRowExceptForProtected,
    wpShowCurrentCellAsSelected,
    wpShowCurrentRowAsSelected,
    wpShowCurrentTableAsSelected,
    wpCursorPreview,
    wpUnderlineWebLinks,
    wpHideParBordersBeforAndAfterPageBreaks,
    wpShowColumns,
    wpShowColumnCenterLine,
    wpDontHideUnderlineAtLineEnd,
    wpDisable2PassPaint,
    wpDontClearPageBackground,
    wpPaintThemedBackground,
    wpPaintPageShade,
    wpInstantDisplayAfterLoad,
    wpDisableAutomaticImageAntialiasing,
    wpInteractiveFORMTextObjects,
    wppNoBlueRectsAroundFootnotesWhileEditing,
    wpDualPageViewStartsLeft,
    wppInteractiveCursor,
    wppInteractiveSelectionMarker,
    wpHideDynamicCellSelection,
    wpShowImagesLinkedByHeader,
    wpDontExpandHighlightIfFullCellIsSelected,
};
using TWPViewOptionsEx = kesto::platform::EnumSet<TWPViewOptionEx>;
enum TWPViewOptionEx2 : int {
    wpNoBlueRectsAroundHeaderFooterWhileEditing,
    wpNoBlueRectsAroundTextboxWhileEditing,
    wpPaintSymbolTextObjectsUsingD2D,
    wpDontFillDesktop,
    wpDontDrawLineForSoftPageBreak,
};
using TWPViewOptionsEx2 = kesto::platform::EnumSet<TWPViewOptionEx2>;
enum TWPImageRenderMode : int { wpDefaultImageRenderMode, wpHideImages };

// How an editor box fits its text: wrap at the window width, cut at the
// window height, or grow with the text.
enum TWPEditBoxMode : int {
    wpemLimitTextWidth,
    wpemLimitTextHeight,
    wpemAutoSizeWidth,
    wpemAutoSizeHeight,
};
using TWPEditBoxModes = kesto::platform::EnumSet<TWPEditBoxMode>;

// When an object is measured.
enum TWPMeasureObjectModeItem : int {
    wpMeasureInInit,
    wpMeasureInReformat,
    wpMeasureInReformatPar,
    wpMeasureInPaint,
};
using TWPMeasureObjectMode = kesto::platform::EnumSet<TWPMeasureObjectModeItem>;

enum TWPSpellCheckStrategie : int { wpspCheckInInit, wpspCheckInPaint, wpspCheckInInitAndPaint };

// Asked last about the protection of a position; may change the result.
using TWPCheckProtectedEvent =
    std::function<void(TWPRTFEngineBasis* Sender, TParagraph* Par, int32_t posinpar,
                       TWPProtectedMode& Result, bool CheckClearSelection)>;
// Asked to supply a document before the engine makes its own.
using TWPInitRTFDataEvent = std::function<void(TWPRTFEngineBasis* Sender)>;
using TWPEngineNotifyEvent = std::function<void(TWPRTFEngineBasis* Sender)>;

// Texts of the engine base.
inline constexpr char WPMsgRTFDataNotAssigned[] = "RTFData object has not been assigned yet";
inline constexpr char WPMsgSetEnvironmentTooLate[] =
    "SetEnvironment must be called before any access to RTFData";
inline constexpr char WPMsgParAlreadyLinked[] =
    "The paragraph is already linked to the TWPRTFDataBlock";
inline constexpr char WPMsgTooManyEnableProtection[] = "too many EnableProtection()!";

// An edit field is entered (Enter) or left; Abort refuses it.
using TWPEditFieldFocusEvent = std::function<void(void* Sender, const QString& InspName, bool Enter,
                                                  TWPTextObj* FieldObject, bool& Abort)>;

// The engine-wide classes documents are made of: the block class handed to
// every new document and the document class SetEnvironment makes (unset
// until an editing engine's start-up sets it).
using TWPRTFDataBlockFactory =
    std::function<std::unique_ptr<TWPRTFDataBlock>(TWPRTFDataCollectionBase&)>;
using TWPRTFDataCollectionFactory =
    std::function<std::unique_ptr<TWPRTFDataCollectionBase>(TWPRTFDataBlockFactory)>;
TWPRTFDataBlockFactory& GlobalRTFDataBlockClass();
TWPRTFDataCollectionFactory& GlobalRTFDataCollectionClass();

// Format-name handling of loads and saves, shared by the engine's load and
// save operations: the option switches follow the name directly when it has
// no "-" item yet, else after a ",".
QString WPAppendLoadSaveOptions(const QString& FormatName, const QString& Options);
// The "-zap1"/"-zap2" squeeze of a load source: keeps every second byte
// (the low bytes of 16-bit text read as 8-bit). Returns false (data
// unchanged) when the format name asks for neither.
bool WPZapLoadData(const QString& FormatName, QByteArray& data);

// Where an animated embedded object was painted (engine pixels relative to
// the painted page), so that it can be painted again by itself.
struct TWPDrawRect {
    QRect r;
    kesto::platform::Canvas* Canvas = nullptr;
    TWPObject* obj = nullptr;
};

class TWPRTFEngineBasis : public TWPObjectDrawHost {
public:
    TWPRTFEngineBasis();
    virtual ~TWPRTFEngineBasis();
    TWPRTFEngineBasis(const TWPRTFEngineBasis&) = delete;
    TWPRTFEngineBasis& operator=(const TWPRTFEngineBasis&) = delete;
    // Kept in the engine; an editing engine's constructor gives its own
    // defaults, engines that do not edit (previews, printers) have none.
    virtual TWPEditOptionsSet EditOptions() const { return FEditOptions; }
    void SetEditOptions(TWPEditOptionsSet value) { FEditOptions = value; }

    virtual bool RTFDataIsVisible(TWPRTFDataBlock* RTFDataBlock) {
        (void)RTFDataBlock;
        return false;
    }
    // Reacts to the document's broadcast codes: 1000 repaints, 1014 drops a
    // displayed block the document no longer holds, 1015 shows the new body,
    // 1044 forgets a foreign document that is going away.
    virtual void BroadcastMsg(TWPRTFDataCollectionBase* Sender, int32_t Code, void* param);
    // The document's cursor starts or stops serving this engine.
    virtual void HasCursorOn() { FHasCursor = true; }
    virtual void HasCursorOff() { FHasCursor = false; }

    // Prepares characters from_pos to to_pos of `par` for formatting. The
    // base runs the before-initialise events and clears paprMustInit; the
    // painting engine overrides it to measure the characters first (the
    // per-character widths and the paragraph's smallest and natural width).
    virtual void InitializePar(TWPRTFDataBlock* RTFDataBlock, TParagraph* par, int32_t from_pos,
                               int32_t to_pos);

    // The internal twin runs first.
    TWPInitializeParEvent _InternBeforeInitializePar;
    TWPInitializeParEvent FBeforeInitializePar;
    // The control that hosts the engine; the sender of its events.
    void* FHostControl = nullptr;
    // The editor control that hosts the engine; told of loads and saves.
    TWPCustomRTFControl* _EditBox = nullptr;

    // The paper and the highlight (and its text) colours on the screen, for
    // painters outside the editing engine (report bands); the editing
    // engine answers its own settings, an engine that does not edit white
    // paper and the system highlight.
    virtual TColor PaperColor() const { return 0xFFFFFF; }
    virtual TColor HighLightColor() const { return 0xD77800; }
    virtual TColor HighLightTextColor() const { return 0xFFFFFF; }

    // --- the document, its blocks and protection (engine_basis.cpp,
    //     engine_protection.cpp) ------------------------------------------
    // The document shown; resolved and, when needed, made on first use.
    TWPRTFDataCollectionBase* RTFData();
    bool HasData() const { return FForeignRTFData || FOwnRTFData; }
    bool RTFDataAssigned() const { return HasData(); }
    TWPRTFDataCursor* Cursor();
    TWPPrintParameter* PrintParameter();
    TWPRTFDataBlock* Body();
    TWPRTFDataBlock* DisplayedText() const { return FDisplayedText; }
    void SetDisplayedText(TWPRTFDataBlock* value);
    TParagraph* FirstPar() const;
    void SetFirstPar(TParagraph* par);
    TParagraph* LastPar() const;
    TWPRTFDataBlock* CursorOnText();
    void SetCursorOnText(TWPRTFDataBlock* value);
    bool ExitEditor();
    bool Empty();
    // The document's colour at Index, or Default (see the colour rules).
    int32_t IndexToColor(int32_t Index, int32_t Default);
    int32_t AddColor(TColor Color);
    int32_t TwipToScreen(int32_t TwipValue) const;
    int32_t ScreenToTwip(int32_t PixelValue) const;
    long double CurrentZooming() const { return FDesktopCurrentZoom; }
    void SetCurrentZooming(long double value) { FDesktopCurrentZoom = value; }
    void SetRTFDataOrProps(TWPRTFDataCollectionBase* NewRTFData, TWPRTFProps* NewRTFProps);
    void SetEnvironment(TVerboraBasicEnviroment* Environment);
    virtual TWPRTFDataCollectionBase* CreateRTFDataObject();
    virtual void RemoveRTFData();
    virtual void Repaint() {}
    TWPEditFieldFocusEvent OnEditFieldFocus;

    // Protection is off while DisableProtection calls outnumber
    // EnableProtection calls.
    void DisableProtection();
    void EnableProtection();
    int32_t NotingIsProtectedCount() const { return _NotingIsProtected; }
    virtual TWPProtectedMode IsProtected(TParagraph* Par, int32_t posinpar,
                                         bool CheckClearSelection);
    bool IsProtectedRow(TParagraph* rowpar, bool CheckSelectedOnly);
    // The innermost paired object of the given types open at a position.
    TWPTextObj* OpenCodeAt(TParagraph* Par, int32_t posinpar, TWPTextObjTypes CheckedCodes);
    TThreeState ParListedBefore(TParagraph* par1, TParagraph* par2, int32_t pos1,
                                int32_t pos2) const;
    // The paragraphs that start on a page of the body (their first line is
    // on it), with the twips Y of that line.
    void ParagraphsOnPage(int32_t RTFPageNo, TWPParagraphPosList& list);
    // While a scope is open, OpenCodeAt answers from a per-paragraph table
    // of open objects built once, so that checking every position of a
    // range costs time in proportion to its length. The text must not
    // change while a scope is open; scopes nest.
    class ProtectionCheckScope {
    public:
        explicit ProtectionCheckScope(TWPRTFEngineBasis* engine);
        ~ProtectionCheckScope();
        ProtectionCheckScope(const ProtectionCheckScope&) = delete;
        ProtectionCheckScope& operator=(const ProtectionCheckScope&) = delete;

    private:
        TWPRTFEngineBasis* FEngine;
    };

    // Display switches; a changed set invalidates the paint engine's buffer.
    TWPViewOptions ViewOptions() const { return FViewOptions; }
    void SetViewOptions(TWPViewOptions value) {
        if (value != FViewOptions) _DBufferIsValid = false;
        FViewOptions = value;
    }
    TWPViewOptionsEx ViewOptionsEx() const { return FViewOptionsEx; }
    void SetViewOptionsEx(TWPViewOptionsEx value) {
        if (value != FViewOptionsEx) _DBufferIsValid = false;
        FViewOptionsEx = value;
    }
    TWPViewOptionsEx2 ViewOptionsEx2() const { return FViewOptionsEx2; }
    void SetViewOptionsEx2(TWPViewOptionsEx2 value) {
        if (value != FViewOptionsEx2) _DBufferIsValid = false;
        FViewOptionsEx2 = value;
    }
    TWPImageRenderMode ImageRenderMode() const { return FImageRenderMode; }
    void SetImageRenderMode(TWPImageRenderMode value) {
        if (value == FImageRenderMode) return;
        FImageRenderMode = value;
        Repaint();
    }
    TWPRTFEngineBasis* CursorInRTFEngine();
    bool HasCursor() const { return FHasCursor; }
    bool _DBufferIsValid = false;

    TProtectProp ProtectedProp() const { return FProtectedProp; }
    void SetProtectedProp(TProtectProp value) { FProtectedProp = value; }
    TWPEditOptionsEx EditOptionsEx() const { return FEditOptionsEx; }
    void SetEditOptionsEx(TWPEditOptionsEx value) { FEditOptionsEx = value; }
    TWPEditOptionsEx2 EditOptionsEx2() const { return FEditOptionsEx2; }
    void SetEditOptionsEx2(TWPEditOptionsEx2 value) { FEditOptionsEx2 = value; }
    TWPSpellCheckStrategie SpellCheckStrategie() const { return FSpellCheckStrategie; }
    void SetSpellCheckStrategie(TWPSpellCheckStrategie v) { FSpellCheckStrategie = v; }
    const QString& TextSaveFormat() const { return FTextSaveFormat; }
    void SetTextSaveFormat(const QString& v) { FTextSaveFormat = v; }
    const QString& TextLoadFormat() const { return FTextLoadFormat; }
    void SetTextLoadFormat(const QString& v) { FTextLoadFormat = v; }
    const QString& TextLoadSaveOptions() const { return FTextLoadSaveOptions; }
    void SetTextLoadSaveOptions(const QString& v) { FTextLoadSaveOptions = v; }
    const QString& FileLoadPath() const { return FFileLoadPath; }
    void SetFileLoadPath(const QString& value);
    // The format name a load or save hands to the document: the engine's
    // default format for an empty name, then the option switches (not
    // during a clipboard transfer).
    QString EffectiveFormatName(const QString& FormatName, bool ForSave) const;

    // Preparing paragraphs and formatting (engine_basis_layout.cpp).
    // Fills the four paddings of a paragraph in screen units.
    virtual void InitParPadding(TWPRTFDataBlock* RTFDataBlock, TParagraph* Par);
    // The size of an object at a position; the painting engine measures
    // real objects, the base answers 16 x 16 and no text.
    virtual QString MeasureObject(TWPMeasureObjectMode MeasureObjectMode, TParagraph* Par,
                                  int32_t posinpar, int32_t PageNumber, int32_t xoff, int32_t maxx,
                                  int32_t YOff, int32_t maxy, TWPVirtPage* curr_page, int32_t& w,
                                  int32_t& h, TWPTextObj*& PaintObject,
                                  kesto::platform::Canvas* PaintCanvas, int32_t SectionID,
                                  bool& LockWidth) {
        (void)MeasureObjectMode, (void)Par, (void)posinpar, (void)PageNumber, (void)xoff;
        (void)maxx, (void)YOff, (void)maxy, (void)curr_page, (void)PaintObject;
        (void)PaintCanvas, (void)SectionID, (void)LockWidth;
        w = 16;
        h = 16;
        return QString();
    }
    // The control that hosts the engine.
    void* GetHostControl() const { return FHostControl; }
    virtual bool SpellcheckPar(TParagraph* Par, bool CheckAll, bool DontModify) {
        (void)Par, (void)CheckAll, (void)DontModify;
        return false;
    }
    virtual void ReformatAll(bool InitializeAll, bool SpellcheckAll,
                             TWPAbstractRTFDataBlockFormatter* ReformatProcedure = nullptr);
    // Hides (or shows again) the text between the opening and closing
    // objects of a type in the body.
    void HideEmbeddedText(bool hide, TWPTextObjType ObjType, TParOneParState HiddenState);

    // Rectangles of painted animated objects.
    void AddDrawRect(std::unique_ptr<TWPDrawRect> aRect, TWPObject* obj);
    void RemoveDrawRect(TWPObject* obj) override;
    void ClearDrawRects(bool pause);
    // Repaints the animated objects at their rectangles shifted by (x, Y);
    // whether there was any.
    virtual bool RefreshAniImages(kesto::platform::Canvas* toCanvas, int32_t x, int32_t Y);
    int32_t DrawRectCount() const { return int32_t(FDrawRects.size()); }

    TWPCheckProtectedEvent FOnCheckProtection;
    TWPInitRTFDataEvent _OnInitializeRTFDataObject;
    TWPEngineNotifyEvent _OnInitializedRTFData;
    TWPEngineNotifyEvent _AfterInitializeRTFDataObject;
    bool _LockRTFData = false;
    bool _CallOnPreparePaintForAllPars = false;
    bool _InClipboardOP = false;
    bool FHasCursor = false;
    TWPPagePropertyKind FLastDisplayTextKind{};
    TWPPagePropertyRange FLastDisplayTextRange{};
    TWPRTFDataCollectionBase* FForeignRTFData = nullptr;
    TWPRTFProps* FForeignRTFEngineProps = nullptr;

    // --- view state the editing and painting engines keep here -----------
    TWPEditBoxModes FEditBoxModes;
    // Show only the page FDisplayOnlyPage.
    bool FDisplayOnlyOnePage = false;
    int32_t FDisplayOnlyPage = 0;
    // The screen resolution copied at creation.
    int32_t ScreenPixelsPerInch = 96;
    // Merge-field names are shown (cut after _sfw characters); cursor moves
    // skip hidden text.
    bool _sf = false;
    int32_t _sfw = 0;
    // A syntax-highlighting plug-in measuring and painting ask for the
    // attributes of each character; not owned.
    TWPAbstractCustomSyntax* _AbstractCustomSyntax = nullptr;
    // Code page and character set of typed text.
    int32_t _CodePage = 0;
    int32_t _CharSet = 0;
    // With wpemAutoSizeWidth, a word-wrapped page keeps the document's width.
    bool _UseAutoSizeWidth = false;

    // --- loading and saving through the document (engine_load_save.cpp) ---
    // Told after a reader parsed; the same signature as the document's.
    using TWPLoadedTextEvent = std::function<void(TWPRTFDataCollectionBase* Sender,
                                                  QIODevice* Stream, TWPCustomTextReader* Reader,
                                                  bool OnlyBody, TWPRTFDataBlock*& LoadedText)>;
    virtual const TVerboraReaderWriterClass* GetReaderClass(QIODevice* Source,
                                                            const QString& aTextLoadFormat);
    virtual const TVerboraReaderWriterClass* GetWriterClass(const QString& aTextSaveFormat);
    // Loads (or inserts at the cursor) with the engine's formats and options;
    // an empty name means the engine's load format. "-zap1"/"-zap2" squeeze
    // a stream of 16-bit units to its low bytes first.
    bool LoadFromStream(QIODevice* Source, bool InsertText = false,
                        const QString& FormatName = QString(), bool SplitPar = false,
                        TWPCustomTextReader* Reader = nullptr,
                        const TWPLoadedTextEvent& AfterLoadEvent = {});
    // Writes the displayed block (the body with "-always_save_complete").
    bool SaveToStream(QIODevice* Destination, const QString& FormatName = QString());
    bool SaveSelectionToStream(QIODevice* Destination, const QString& FormatName = QString());
    // Takes over the text of another engine through the native format,
    // with the special text attributes of its document.
    void Assign(TWPRTFEngineBasis* Source);
    const QString& FileExtension() const { return FFileExtension; }
    void SetFileExtension(const QString& v) { FFileExtension = v; }
    const QString& FileLoadNameAndPath() const { return FFileLoadNameAndPath; }
    void SetFileLoadNameAndPath(const QString& v) { FFileLoadNameAndPath = v; }
    TStoreOptions StoreOptions() const { return FStoreOptions; }
    void SetStoreOptions(TStoreOptions v) { FStoreOptions = v; }
    uint32_t LoadOptions() const { return FLoadOptions; }
    void SetLoadOptions(uint32_t v) { FLoadOptions = v; }
    uint32_t LoadHTMLOptions() const { return FLoadHTMLOptions; }
    void SetLoadHTMLOptions(uint32_t v) { FLoadHTMLOptions = v; }
    uint32_t HTMLStoreOptions() const { return FHTMLStoreOptions; }
    void SetHTMLStoreOptions(uint32_t v) { FHTMLStoreOptions = v; }
    int32_t CustomLoadOptions() const { return FCustomLoadOptions; }
    void SetCustomLoadOptions(int32_t v) { FCustomLoadOptions = v; }

private:
    QString FFileExtension;
    QString FFileLoadNameAndPath;
    TStoreOptions FStoreOptions{soAllStylesInCollection, soWriteObjectsAsRTFBinary};
    uint32_t FLoadOptions = 0;
    uint32_t FLoadHTMLOptions = 0;
    uint32_t FHTMLStoreOptions = 0;
    int32_t FCustomLoadOptions = 0;

private:
    bool ProtectedByParagraph(TParagraph* Par);
    TWPTextObj* OpenCodeAtWalk(TParagraph* Par, int32_t posinpar, TWPTextObjTypes CheckedCodes);
    TWPTextObj* OpenCodeAtCached(TParagraph* Par, int32_t posinpar, TWPTextObjTypes CheckedCodes);
    TWPProtectedMode IsProtectedInner(TParagraph* Par, int32_t posinpar, bool CheckClearSelection,
                                      bool Reentered);

    std::unique_ptr<TWPRTFDataCollectionBase> FOwnRTFData;
    std::unique_ptr<TWPRTFProps> FOwnRTFEngineProps;
    bool FLinkedToRTFEngine = false;
    TWPRTFDataBlock* FDisplayedText = nullptr;
    TProtectProp FProtectedProp;
    TWPViewOptions FViewOptions{wpTraditionalMisspellMarkers};
    TWPViewOptionsEx FViewOptionsEx;
    TWPViewOptionsEx2 FViewOptionsEx2;
    TWPImageRenderMode FImageRenderMode = wpDefaultImageRenderMode;
    TWPEditOptionsEx FEditOptionsEx;
    TWPEditOptionsEx2 FEditOptionsEx2;
    TWPSpellCheckStrategie FSpellCheckStrategie = wpspCheckInInit;
    QString FTextSaveFormat = QStringLiteral("AUTO");
    QString FTextLoadFormat = QStringLiteral("AUTO");
    QString FTextLoadSaveOptions;
    QString FFileLoadPath;
    long double FDesktopCurrentZoom = 1.0L;
    int32_t _NotingIsProtected = 0;
    std::vector<std::unique_ptr<TWPDrawRect>> FDrawRects;
    // The open-object tables of ProtectionCheckScope, per type set.
    struct OpenCodeTable {
        std::vector<TWPTextObj*> atPos; // innermost open object before each position
        std::vector<TWPTextObj*> stackAtEnd;
    };
    int32_t FCheckScopeDepth = 0;
    std::unordered_map<uint64_t, std::unordered_map<const TParagraph*, OpenCodeTable>>
        FOpenCodeCache;
    TWPEditOptionsSet FEditOptions;
};

} // namespace verbora
