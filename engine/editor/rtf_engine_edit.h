#pragma once
// TWPRTFEngineEdit: the engine between an editor window and its document.
// It adds to the document-bound engine base everything that needs a view:
// the list of paint pages and their place on a scrollable desktop, zoom,
// the code page of typed text and the engine lock. The definitions are
// split:
//   rtf_engine_edit.cpp        life, defaults, lock, document creation
//   rtf_engine_paint_pages.cpp building and placing the paint-page list
#include "engine/document/engine_basis.h"
#include "engine/layout/font_cache.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_types.h"
#include "platform/enum_set.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace verbora {

class TCharacterAttr;
class TWPTextObjectClasses;
class TWPRTFEngineEdit;
struct TWPMeasurePageParam;

// How the pages are laid out on the desktop. Modes 0 to 2 show the text
// without page margins as one strip, 3 and 4 the text areas with a gap,
// 5 whole pages without top and bottom margins, 6 to 9 whole pages.
enum TWPLayoutMode : int {
    wplayNormal,
    wpWordWrapView,
    wplayShowManualPageBreaks,
    wplayPageGap,
    wplayExtendedPageGap,
    wplayShrunkenLayout,
    wplayLayout,
    wplayFullLayout,
    wpDualPageView,
    wpThumbNailView,
};

enum TWPAutoZoom : int {
    wpAutoZoomOff,
    wpAutoZoomWidth,
    wpAutoZoomFullPage,
    wpAutoZoomAdjustColumnCount,
    wpAutoZoomAsManyAsPossibleInRow,
    wpAutoZoomHorizontalTiles,
};

// View restrictions of an engine.
enum TWPRTFEngineMode : int { wpNoVScroll, wpNoHScroll };
using TWPRTFEngineModes = kesto::platform::EnumSet<TWPRTFEngineMode>;

// Set by the arrangement: the page is shown without its side margins,
// without its top and bottom margins, or only as high as its text.
enum TWPRTFEnginePaintPagesMode : int { wpNoXMargins, wpNoYMargins, wpUseTextHeight };
using TWPRTFEnginePaintPagesModes = kesto::platform::EnumSet<TWPRTFEnginePaintPagesMode>;

// One page shown on the desktop. ExternPageRef and WatermarkRef belong to
// the record unless the matching DontFree flag says they belong to an
// extra-page definition.
struct TWPRTFEnginePaintPages {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0; // desktop pixels
    int32_t RTFXOff = 0, RTFYOff = 0;
    int32_t RTFPageNr = 0; // 1-based page of the displayed block, 0 for an extra page
    TWPRTFEnginePaintPagesModes Modes;
    bool DontFreeExternPageRef = false;
    bool DontFreeWatermarkRef = false;
    TColor Color = 0;
    QObject* ExternPageRef = nullptr;
    QObject* WatermarkRef = nullptr;
    int32_t Width = 0, Height = 0;     // screen pixels at 100 %
    int32_t WidthTw = 0, HeightTw = 0; // twips
    int32_t MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
    int32_t RTFTextHeight = 0;
    int32_t LastPrintedYPos = 0;
};

enum TWPRTFExternPageRefMode : int {
    wpNotUsed,
    wpFirstPage,
    wpLastPage,
    wpAsPageX,
    wpBeforeRTFPageX,
    wpAfterRTFPageX,
    wpAllRTFPages,
};

// An extra page or a watermark that is not part of the document.
class TWPRTFExternPageRef {
public:
    TWPRTFExternPageRef() = default;
    ~TWPRTFExternPageRef();
    TWPRTFExternPageRef(const TWPRTFExternPageRef&) = delete;
    TWPRTFExternPageRef& operator=(const TWPRTFExternPageRef&) = delete;

    TWPRTFExternPageRefMode mode = wpNotUsed;
    int32_t Order = 0;
    int32_t PageNrX = 0;
    QObject* ExternPageRef = nullptr;
    QObject* WatermarkRef = nullptr;
    bool DontFreeExternPage = false;
    bool DontFreeWatermark = false;
    // Twips; 0 takes the page's own.
    int32_t PageWidth = 0, MarginLeft = 0, MarginRight = 0;
    int32_t PageHeight = 0, MarginTop = 0, MarginBottom = 0;
    bool used = false;
    int32_t AddOrder = 0;
};

// What a spell checker answers for a word.
enum TSpellCheckResultItem : int { spIgnored, spMisSpelled, spHyphenate, spReplaceWord };
using TSpellCheckResult = kesto::platform::EnumSet<TSpellCheckResultItem>;
// Hyphenation points of a word: 1-based character positions in ascending
// order, 0 ends the list.
using TWPSpellHyphenPositions = std::array<uint8_t, 16>;
// A word for the spell checker; it may replace the word.
using TWPSpellCheckWordEvent =
    std::function<void(void* Sender, QString& word, TSpellCheckResult& resultvalue,
                       TWPSpellHyphenPositions& hyphen_pos, TParagraph* par, int32_t posinpar)>;

// Engine events (Sender is the host control).
using TWPGetAttributeColorEvent = std::function<void(void* Sender, TCharacterAttr*& CharStyle,
                                                     TParagraph* par, int32_t posinpar)>;
using TWPCalcPageNrEvent =
    std::function<void(void* Sender, TWPTextObj* TextObject, int32_t RTFPageNr, int32_t PaintPageNr,
                       int32_t& PrintedPageNr)>;
using TWPChangeScrollPositionEvent =
    std::function<void(void* Sender, TWPRTFEngineEdit* RTFEngine, bool HorzScroll, bool& Ignore)>;
using TWPInitPageEvent = std::function<void(
    void* Sender, TWPRTFEngineEdit* RTFEngine, int32_t paintpagenr, int32_t rtfpagenr,
    QObject*& ExternPageRef, QObject*& WatermarkRef, TColor& PaperColor, int32_t& pagewidth,
    int32_t& pageheight, int32_t& marginleft, int32_t& margintop, int32_t& marginright,
    int32_t& marginbottom)>;
using TWPBeforeDestroyPaintPageEvent = std::function<void(
    void* Sender, TWPRTFEngineEdit* RTFEngine, QObject*& ExternPageRef, QObject*& WatermarkRef)>;
using TWPTextObjectStateEvent = std::function<void(void* Sender, TWPTextObj* pobj, bool State)>;
using TWPTextObjectDeleteEvent =
    std::function<void(void* Sender, TWPTextObj* pobj, bool& MayDelete)>;
using TWPMeasureTextPageEvent = std::function<void(void* Sender, TWPMeasurePageParam& PageInfo)>;
using TWPLeaveRTFDataBlockEvent = std::function<void(void* Memo, TWPRTFDataBlock* FromBlock,
                                                     TWPRTFDataBlock* ToBlock, bool& Allowed)>;
using TWPEditFieldCheckInputStringEvent =
    std::function<void(void* Sender, TWPTextObj* field, QString& text, bool& abort)>;
// The editor's answer to a broadcast; it may change the code the engine
// acts on afterwards (0 stops the engine's own reaction).
using TWPEngineBroadcastEvent =
    std::function<void(TWPRTFEngineEdit* Sender, int32_t& Code, void* Param)>;
using TWPEngineNotify = std::function<void(TWPRTFEngineEdit* Sender)>;

// What GetBlockAttr reports of a selection: the character styles all of
// it has, and for each property whether the selection disagrees on it.
struct TWPBlockAttribute {
    uint32_t UnionStyle = 0;
    bool FontDiffers = false;
    bool SizeDiffers = false;
    bool ColorDiffers = false;
    bool BGColorDiffers = false;
    bool AlignmentDiffers = false;
    bool IndentFirstDiffers = false;
    bool IndentLeftDiffers = false;
    bool IndentRightDiffers = false;
    bool SpaceBeforeDiffers = false;
    bool SpaceAfterDiffers = false;
    bool SpaceBetweenDiffers = false;
    bool FGColorDiffers = false;
    bool ShadingValueDiffers = false;
    bool BaseStyleDiffers = false;
    bool ParIDDiffers = false;
    bool BorderFlagsDiffers = false;
    bool ParInTableDiffers = false;
    bool ParnumberDiffers = false;
    bool ParnumlevelDiffers = false;
};

class TWPRTFEngineEdit : public TWPRTFEngineBasis {
public:
    TWPRTFEngineEdit();
    ~TWPRTFEngineEdit() override;

    // --- virtual operations added here, in their order ---------------------
    virtual void SetTopOffset(int32_t value) { F_TopOffset = value; }
    virtual void SetLeftOffset(int32_t value) { F_LeftOffset = value; }
    // The text of page number `Number` as the page-number object `obj`
    // shows it in the section `SectionID` (0: the document's default).
    virtual void GetPageNumberText(int32_t Number, TWPTextObj* obj, QString& Result,
                                   int32_t SectionID);
    virtual bool GetRTFPositionAtXY(int32_t x, int32_t y, TParagraph*& par, int32_t& posinpar) {
        (void)x, (void)y;
        par = nullptr;
        posinpar = 0;
        return false;
    }
    // The code page of typed text; here only the one in use.
    virtual int32_t UpdateCodePage() { return _CodePage; }
    // The engine lock shared by every engine of the process: measuring
    // with the shared reference device and the painting of a page hold it.
    // Both do nothing before the editing engine's start-up made the lock.
    virtual void _Lock();
    virtual void _Unlock();
    virtual bool GetTextScreenRect(TParagraph* par, int32_t posinpar, QRect& r) {
        (void)par, (void)posinpar, (void)r;
        return false;
    }
    // Inserts (or overwrites with) a text as it stands, without the
    // control characters of InputString; true when it was taken.
    virtual bool InsertWideString(const QString& Text, bool HandlePaint = true);
    // Places the paint pages on the desktop for the layout mode and zoom;
    // returns the desktop height.
    virtual int32_t ReorderPaintPages();
    // Rebuilds the paint-page list; here there is none to build.
    virtual int32_t InitializePaintPages() { return 0; }
    virtual bool ShowCursor() { return false; }

    // --- overrides ---------------------------------------------------------
    TWPRTFDataCollectionBase* CreateRTFDataObject() override;
    bool RTFDataIsVisible(TWPRTFDataBlock* RTFDataBlock) override;
    void RemoveRTFData() override;
    void ReformatAll(bool InitializeAll, bool SpellcheckAll,
                     TWPAbstractRTFDataBlockFormatter* ReformatProcedure = nullptr) override;
    // Hands every word of the paragraph not yet checked to the spell checker
    // and stores its answer in the characters' attribute words (checked,
    // misspelled, hyphenation points). Text inside objects of the ignored
    // types is not checked. True when a word was replaced.
    bool SpellcheckPar(TParagraph* Par, bool CheckAll, bool DontModify) override;

    // Marks the web addresses typed as plain text ("http:", "https:",
    // "www.") with bit 30 of their attribute words, up to the next link
    // delimiter; the marks of other characters are cleared.
    void MarkWebLinks(TParagraph* par);
    // The numbering text of a paragraph and its numbering style.
    QString GetNumberText(TParagraph* par, TWPTextStyle*& NumberStyle);

    // Calls _OnBroadcastMsg for the desktop notifications (1023, 1026, 1027).
    void BroadcastEvent(int32_t Code, void* Param = nullptr);
    // Empties the paint-page list, freeing the extra pages and watermarks
    // the records own (BeforeDestroyPaintPage may take them first).
    void ClearPaintPages();
    int32_t PaintPageCount() const { return int32_t(_PaintPages.size()); }
    bool GetPaintPage(int32_t index, TWPRTFEnginePaintPages& PaintPageRec) const;
    void ClearPopupRects();

    // --- typing, deleting and reformat requests ----------------------------
    //   rtf_engine_edit_input.cpp   InputString and the pieces it splits into
    //   rtf_engine_edit_delete.cpp  DeleteOne, DeleteLast, DeletePage
    //   rtf_engine_edit_tools.cpp   page numbers, tables, selection summary
    // Takes a typed text: characters are inserted (or overwrite) with the
    // writing attributes; backspace (8), form feed (12), return (13) and
    // delete (127) act as keys. True when the text was taken.
    bool InputString(const QString& Text, bool HandlePaint = true, int32_t CodePage = 0);
    // Deletes the selection, else the character or paragraph end at the
    // cursor; NeedFullReformat is set when the layout must be redone.
    bool DeleteOne(bool& NeedFullReformat);
    // Deletes the character before the cursor, without undo or events.
    bool DeleteLast();
    // Deletes the text shown on a paint page.
    void DeletePage(int32_t index);
    // Every table directly followed by a table takes over its rows; the
    // number of joins.
    int32_t CombineAdjacentTables(TParagraph* StartPar, bool OnlyThis);
    // Lets the tables from StartPar on create their merged cells; the number
    // of tables that did.
    int32_t CreateMergeCells(TParagraph* StartPar);
    // What the selection has in common; false without a selection.
    bool GetBlockAttr(TWPBlockAttribute& DifferentSettings, bool IgnoredValue);
    bool Selected();
    // The layout must be redone completely after the running input.
    bool _NeedFullReformat = false;

    // --- properties --------------------------------------------------------
    int32_t Resizing();
    int32_t WindowWidth() const { return FWindowWidth; }
    void SetWindowWidth(int32_t v) { FWindowWidth = v; }
    int32_t WindowHeight() const { return FWindowHeight; }
    void SetWindowHeight(int32_t v) { FWindowHeight = v; }
    int32_t DeskWidth() const { return FDeskWidth; }
    int32_t DeskHeight() const { return FDeskHeight; }
    int32_t XOffset() const { return FXOffset; }
    void SetXOffset(int32_t v) { FXOffset = v; }
    int32_t YOffset() const { return FYOffset; }
    void SetYOffset(int32_t v) { FYOffset = v; }
    int32_t XBetween() const { return FXBetween; }
    void SetXBetween(int32_t v) { FXBetween = v; }
    int32_t YBetween() const { return FYBetween; }
    void SetYBetween(int32_t v) { FYBetween = v; }
    TWPAutoZoom AutoZoom() const { return FAutoZoom; }
    void SetAutoZoom(TWPAutoZoom v) { FAutoZoom = v; }
    int32_t Zooming() const { return FZooming; }
    void SetZooming(int32_t v) { FZooming = v < 1 ? 1 : v; }
    bool SinglePageMode() const { return FSinglePageMode; }
    void SetSinglePageMode(bool v) { FSinglePageMode = v; }
    // The layout resolution; 0 in the field means the format tables' own.
    int32_t CurrentXPixelsPerInch();
    int32_t CurrentYPixelsPerInch();
    int32_t LeftOffset() const { return F_LeftOffset; }
    int32_t TopOffset() const { return F_TopOffset; }
    TWPLayoutMode LayoutMode() const { return FLayoutMode; }
    void SetLayoutMode(TWPLayoutMode v) { FLayoutMode = v; }
    int32_t PageColumns() const { return FPageColumns; }
    void SetPageColumns(int32_t v) { FPageColumns = v; }
    int32_t PageRows() const { return FPageRows; }
    void SetPageRows(int32_t v) { FPageRows = v; }
    int32_t SelectedPage() const { return FSelectedPage; }
    void SetSelectedPage(int32_t v) { FSelectedPage = v; }
    int32_t HooverPage() const { return FHooverPage; }
    void SetHooverPage(int32_t v) { FHooverPage = v; }
    int32_t ViewPageFirst() const { return FViewPageFirst; }
    int32_t ViewPageLast() const { return FViewPageLast; }
    TColor PaperColor() const { return FPaperColor; }
    void SetPaperColor(TColor v) { FPaperColor = v; }
    TColor TextColor() const { return FStdTextColor; }
    void SetTextColor(TColor v) { FStdTextColor = v; }
    bool UseANSITextAttr() const { return FUseANSITextAttr; }
    void SetUseANSITextAttr(bool v);
    TColor HighLightColor() const { return FHighLightColor; }
    void SetHighLightColor(TColor v) { FHighLightColor = v; }
    int32_t HighLightCellShading() const { return FHighLightCellShading; }
    void SetHighLightCellShading(int32_t v) { FHighLightCellShading = v; }
    TColor HighLightTextColor() const { return FHighLightTextColor; }
    void SetHighLightTextColor(TColor v) { FHighLightTextColor = v; }
    TWPTextObjectClasses* WPTextObjectClasses() const { return FWPTextObjectClasses; }
    void SetWPTextObjectClasses(TWPTextObjectClasses* v) { FWPTextObjectClasses = v; }
    bool DualPageViewAlternate() const {
        return ViewOptionsEx().contains(wpDualPageViewStartsLeft);
    }
    TWPTextObjTypes SpellIgnoredForObj() const { return FSpellIgnoredForObj; }
    void SetSpellIgnoredForObj(TWPTextObjTypes v) { FSpellIgnoredForObj = v; }
    int32_t _LastSetPageNumber() const { return FLastSetPageNumber; }

    // --- fields other parts of the engine use, in their order --------------
    bool FNeedNewPageReformat = false;
    int32_t pre_codepage = -1;
    int32_t pre_charset = -1;
    std::unique_ptr<TCharacterAttr> FEventCharacterAttr;
    TWPTextObjectClasses* FWPTextObjectClasses = nullptr;
    TColor FHighLightTextColor = 0;
    TColor FHighLightColor = 0;
    int32_t FHighLightCellShading = 0;
    std::vector<std::unique_ptr<TWPRTFExternPageRef>> FExternPageRefs;
    std::vector<TWPTextObj*> FDesktopImages;
    // The font request measuring works on and the metrics of fonts that are
    // not cached.
    std::unique_ptr<TWPFontCacheObject> InputValue;
    TParagraph* FLastTypedPar = nullptr;
    bool FHasSkippedSpellchecks = false;
    TWPTextObjTypes FSpellIgnoredForObj;
    int32_t FLastSetPageNumber = 0;
    bool FInReorderPaintPages = false;
    int32_t FDeskWidth = 0;
    int32_t FDeskHeight = 0;
    int32_t FXOffset = 0, FYOffset = 0, FYBetween = 0, FXBetween = 0; // twips
    int32_t FYPageGapBetween = 0;                                     // twips
    TWPLayoutMode FLayoutMode = wplayNormal;
    TWPAutoZoom FAutoZoom = wpAutoZoomOff;
    int32_t FThumbWidth = 0, FThumbHeight = 0; // twips
    int32_t FPaintPagesHeight = 0;
    int32_t FWindowWidth = 0, FWindowHeight = 0;
    int32_t FPageColumns = 1, FPageRows = 1;
    int32_t FZooming = 100;
    bool FSinglePageMode = false;
    int32_t F_LeftOffset = 0, F_TopOffset = 0;
    int32_t FCurrentYPixelsPerInch = 0, FCurrentXPixelsPerInch = 0;
    int32_t FPagingOff = 0;
    int32_t FCursorX = 0, FCursorY = 0;
    bool FScrolledOut = false;
    bool FFoundXYPageStart = false;
    int32_t AttrIndex = -1;
    std::vector<TWPPopupParagraphObjRect> FPopupRect;
    int32_t FPopupRectCount = 0;
    int32_t FPageCountMinimum = 0;
    int32_t FRTFDataXOff = 0, FRTFDataYOff = 0, FRTFDataLayerPageNr = 0, FLastBodyPaintPage = 0;
    bool FSwitchPathFocusIfNeeded = false;
    bool FXAtLineEnd = false;
    bool _FindLineXYBelowText = false;
    bool FInMoveCursor = false;
    std::vector<QRect> FSizerRects;
    int32_t FSizerRectsOnPage = -1;
    int32_t _LastXYLineNr = 0, _LastXYLinePageNr = 0;
    int32_t FSelectedPage = 0, FHooverPage = 0, FViewPage = 0, FViewPageFirst = 0,
            FViewPageLast = 0;
    TWPRTFEngineModes FEngineModes;
    bool FUseANSITextAttr = false;
    TColor FPaperColor = 0;
    TColor FStdTextColor = 0;
    std::vector<TWPRTFEnginePaintPages> _PaintPages;
    // Called after OnSpellCheckWord with the same arguments.
    TWPSpellCheckWordEvent _3RDPartyOnSpellCheckWord;
    TWPEditFieldCheckInputStringEvent _OnEditFieldCheckInputString;
    TWPEngineBroadcastEvent _OnBroadcastMsg;
    bool LockGUI = false;
    int32_t _NormalYOffset = 0; // twips
    bool _DontPaintRecursive = false;
    bool _PrintTableCaptionID = false;
    bool _DontUseWPSpell = false;
    int32_t PageMaxCount = 0, PageMinCount = 0, PageMultiplicator = 0;
    bool PageOverflow = false;
    QString _InputBuffer;
    bool _ProtectSelectionUntilUnselected = false;
    int32_t _IgnoreNextXChars = 0;

    // --- events ------------------------------------------------------------
    TWPGetAttributeColorEvent OnGetAttributeColor;
    TWPCalcPageNrEvent OnCalcPageNr;
    TWPEngineNotify OnChangeZooming;
    TWPChangeScrollPositionEvent OnChangeScrollPosition;
    TWPInitPageEvent OnInitPage;
    TWPBeforeDestroyPaintPageEvent BeforeDestroyPaintPage;
    TWPTextObjectStateEvent OnTextObjectSelect;
    TWPTextObjectStateEvent OnTextObjectEdit;
    TWPTextObjectDeleteEvent OnTextObjectDelete;
    TWPMeasureTextPageEvent OnMeasureTextPage;
    TWPLeaveRTFDataBlockEvent OnLeaveRTFDataBlock;
    TWPEditFieldCheckInputStringEvent OnEditFieldCheckInputString;
    TWPSpellCheckWordEvent OnSpellCheckWord;

private:
    TWPRTFProps* LayoutProps();
    int32_t FOwnResizing = 100;
    friend class TWPRTFEnginePaint;
};

} // namespace verbora
