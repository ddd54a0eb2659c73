#pragma once
// TWPRTFEngineEdit: the engine between an editor window and its document.
// It adds to the document-bound engine base everything that needs a view:
// the list of paint pages and their place on a scrollable desktop, zoom,
// the code page of typed text and the engine lock. The definitions are
// split:
//   rtf_engine_edit.cpp        life, defaults, lock, document creation
//   rtf_engine_paint_pages.cpp building and placing the paint-page list
//   rtf_engine_edit_offsets.cpp scrolling, page numbers, extra pages and
//                               the paint-page accessors
//   rtf_engine_hits.cpp        window points to text positions and back
//   rtf_engine_cursor.cpp      cursor movement by mode and by point
#include "engine/document/engine_basis.h"
#include "engine/document/virt_page.h"
#include "engine/layout/font_cache.h"
#include "engine/layout/paint_link.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_types.h"
#include "platform/enum_set.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace verbora {

class TCharacterAttr;
class TWPCustomRTFControl;
class TWPTextObjectClasses;
class TWPRTFEngineEdit;
struct TWPMeasurePageParam;

// Sent to the host control when only a part of the desktop changed (the
// lines of a paragraph typed into): the parameter is the QRect in desktop
// pixels. The engine's buffer holds the rest.
inline constexpr int32_t WPMSG_RepaintDesktopRect = 1050;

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

// --- hit testing and cursor movement ---------------------------------------
// How GetRTFPositionAtXY reads its point: margins already added by
// GetRTFPageAtXY, the block under the point wins over the cursor's block,
// the desktop images are searched, images of other blocks are found through
// the page's frames.
enum TWPRTFPositionAtXYMode : int {
    wpCoordProcessedBy_GetRTFPageAtXY,
    wpRTFData_HasPriority,
    wpLocateDisplacedImages,
    wpLocateObjectsLinkedInOtherLayers,
};
using TWPRTFPositionAtXYModes = kesto::platform::EnumSet<TWPRTFPositionAtXYMode>;
// Which point of a position GetXYPositionAtRTF answers.
enum TWPGetXYPositionAtRTFMode : int {
    wpUseBaseline,
    wpCalcScrolling,
    wpUseBottomLine,
    wpRightPosition,
};
using TWPGetXYPositionAtRTFModes = kesto::platform::EnumSet<TWPGetXYPositionAtRTFMode>;
// Where on a paint page a point lies.
enum TWPMouseMarginArea : int {
    wpInsidePaintPage,
    wpTopMargin,
    wpBottomMargin,
    wpLeftMargin,
    wpRightMargin,
    wpAfterTextBody,
    wpInsideTextBody,
};
// The sizing handles of the selected object, numbered clockwise from the
// top-left corner (the indexes of FSizerRects).
enum TWPPaintSizerRects : int {
    wpSizerNone,
    wpSizerTopLeft,
    wpSizerTop,
    wpSizerTopRight,
    wpSizerRight,
    wpSizerBottomRight,
    wpSizerBottom,
    wpSizerBottomLeft,
    wpSizerLeft,
};
// The cursor moves of c_move.
enum TWPMoveMode : int {
    wpmLStart,
    wpmLEnd,
    wpmPagUp,
    wpmPagDown,
    wpmHome,
    wpmEnd,
    wpmCLeft,
    wpmCRight,
    wpmCUp,
    wpmCDown,
    wpmWLeft,
    wpmWRight,
    wpmEndOfSelection,
    wpmStartOfSelection,
    wpmFieldStart,
    wpmFieldEnd,
    wpmRowUp,
    wpmRowDown,
    wpmColumnLeft,
    wpmColumnRight,
    wpmTableUp,
    wpmTableDown,
    wpmNextLayer,
    wpmPrevLayer,
};
inline constexpr char WPMsgPosInParNegative[] = "pos_in_par may not be < 0 ";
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
    // Scroll the desktop; both clip to the desktop (FScrolledOut tells a
    // clipped request), tell the host control first and broadcast 1026 and
    // 1027 when the offset changed.
    virtual void SetTopOffset(int32_t value);
    virtual void SetLeftOffset(int32_t value);
    // The hosting editor control, told before the desktop scrolls; none
    // here.
    virtual TWPCustomRTFControl* HostEditControl() { return nullptr; }
    // The text of page number `Number` as the page-number object `obj`
    // shows it in the section `SectionID` (0: the document's default).
    virtual void GetPageNumberText(int32_t Number, TWPTextObj* obj, QString& Result,
                                   int32_t SectionID);
    // The text position, object, link or table border under a point of a
    // paint page: page pixels, or page twips with XYAsTwips
    // (rtf_engine_hits.cpp).
    virtual bool GetRTFPositionAtXY(int32_t PaintPageNr, int32_t X, int32_t Y,
                                    TWPRTFDataBlock*& aRTFData, TParagraph*& par,
                                    int32_t& pos_in_par, TWPFrameBorder& FrameBorder,
                                    TWPTextObj*& TextObject, TWPPaintSizerRects& SizerElement,
                                    TWPPageHoverRects*& PageHoverLink, bool XYAsTwips,
                                    TWPRTFPositionAtXYModes Modes);
    // The code page of typed text; here only the one in use.
    virtual int32_t UpdateCodePage() { return _CodePage; }
    // The engine lock shared by every engine of the process: measuring
    // with the shared reference device and the painting of a page hold it.
    // Both do nothing before the editing engine's start-up made the lock.
    virtual void _Lock();
    virtual void _Unlock();
    // The window rectangle of a position (the caret's with CharOffset) or
    // of its line; the painting engine computes it, here there is none.
    virtual bool GetTextScreenRect(TParagraph* par, int32_t posinpar, int32_t& x, int32_t& y,
                                   int32_t& w, int32_t& h, bool CharOffset, int32_t linenr,
                                   int32_t pagenr, bool FavourizeEnd);
    // Inserts (or overwrites with) a text as it stands, without the
    // control characters of InputString; true when it was taken.
    virtual bool InsertWideString(const QString& Text, bool HandlePaint = true);
    // Places the paint pages on the desktop for the layout mode and zoom;
    // returns the desktop height.
    virtual int32_t ReorderPaintPages();
    // Rebuilds the paint-page list; here there is none to build.
    virtual int32_t InitializePaintPages() { return 0; }
    virtual bool ShowCursor() { return false; }
    // The lines of a paragraph changed in place (their number and the
    // page positions stay): an engine that paints through a buffer marks
    // their area stale and answers the desktop rectangle; an empty one
    // asks for a repaint of everything.
    virtual QRect MarkParagraphStale(TParagraph* par) {
        (void)par;
        return {};
    }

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
    // Checks the paragraph whose checks typing skipped, now that the
    // cursor leaves it.
    void CompleteSpellCheck();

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
    // Copies the record and gives its document page; true only for a
    // document page that exists.
    bool GetPaintPage(int32_t index, TWPRTFEnginePaintPages& PaintPageRec, TWPVirtPage*& rtfpage);
    int32_t GetPaintPageCount() const { return PaintPageCount(); }
    // Each answers 0 for an index outside the list, except where said.
    int32_t GetPaintPageLeft(int32_t index) const;
    // An index at or beyond the end counts as the last page.
    int32_t GetPaintPageTop(int32_t index) const;
    int32_t GetPaintPageWidth(int32_t index) const;
    int32_t GetPaintPageHeight(int32_t index) const;
    bool GetPaintPageWH(int32_t pageno, int32_t& width_tw, int32_t& height_tw) const;
    int32_t GetPaintPageTextHeight(int32_t index) const;
    int32_t GetPaintPageTopMargin(int32_t index) const;
    int32_t GetPaintPageBottomMargin(int32_t index) const;
    // The body page of a paint page and its first text paragraph; an index
    // at or beyond the end counts as the last page.
    TWPVirtPage* GetPaintPageRTFPage(int32_t index) const;
    TParagraph* GetPaintPageStartPar(int32_t index) const;
    // The text height of the page PageNumber in screen pixels.
    int32_t PageTextHeightPix();

    // Extra pages and watermarks: kept sorted by Order, the later of equal
    // ones first.
    TWPRTFExternPageRef* ExternPageRefAdd(TWPRTFExternPageRefMode mode, int32_t PageNrX,
                                          int32_t Order, QObject* ExternPageRef,
                                          QObject* WatermarkRef);
    void ExternPageRefDelete(TWPRTFExternPageRef* Def);
    void ExternPageRefClear();
    void ClearPopupRects();

    // --- hit testing and screen geometry (rtf_engine_hits.cpp) -------------
    // The paint page under a window point, -1 none; X and Y become twips
    // of that page.
    int32_t GetPageAtXY(int32_t& X, int32_t& Y, bool FindNextPage, bool UseMargins);
    int32_t GetPageAtXY(int32_t& X, int32_t& Y, TWPMouseMarginArea& marginarea, bool UseMargins);
    // The document page under a window point; X and Y become its pixels.
    TWPVirtPage* GetRTFPageAtXY(int32_t& X, int32_t& Y, int32_t& PaintPage, int32_t& RTFPageNr,
                                bool IgnoreX);
    bool GetParAtXY(int32_t X, int32_t Y, TParagraph*& par, int32_t& posinpar, bool XNotImportant,
                    bool FindNextPage);
    // The paint page that shows a position, -1 none.
    int32_t GetPageWithPar(TParagraph* par, int32_t pos_in_par);
    int32_t GetPageWithPar(TParagraph* par, int32_t pos_in_par, TWPRTFDataBlock*& rtfdata);
    int32_t GetPageWithParEx(TParagraph* par, int32_t pos_in_par, TWPRTFDataBlock*& rtfdata,
                             int32_t& rtfpagenr);
    int32_t GetPageWithSelectionStart();
    int32_t GetPageWithSelectionEnd();
    bool GetFirstParOnPage(int32_t page, TParagraph*& par, int32_t& posinpar);
    bool GetLastParOnPage(int32_t page, TParagraph*& par, int32_t& posinpar);
    bool GetXYOfRTFPage(TWPRTFDataBlock* aRTFData, int32_t RTFPageNr, int32_t& x, int32_t& y);
    // The desktop point of a position (window point with wpCalcScrolling).
    bool GetXYPositionAtRTF(TWPRTFDataBlock* aRTFData, TParagraph* par, int32_t pos_in_par,
                            int32_t& PaintPageNr, int32_t& X, int32_t& Y,
                            TWPGetXYPositionAtRTFModes Mode);
    // The same point in twips of the page: from its top-left corner with
    // IncludeMargins, else from the text area.
    bool GetXYPositionAtRTFTW(TWPRTFDataBlock* aRTFData, TParagraph* par, int32_t pos_in_par,
                              int32_t& PaintPageNr, int32_t& X, int32_t& Y,
                              TWPGetXYPositionAtRTFModes Mode, bool IncludeMargins);
    // The window rectangle of an object's image.
    bool ObjectWindowRect(TWPTextObj* TextObject, int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                          int32_t CurrentPaintPageNr);
    // Reads, or with Move writes, the offset of a block's frame on a page.
    bool RTFDataOffset(int32_t RTFPageNr, TWPRTFDataBlock* DataBlock, QPoint& Off, bool Move);
    TWPRTFDataBlock* GetRTFBlockOnPaintPage(TWPPagePropertyKind Kind, int32_t PaintPageNr);
    // The popup paragraph object whose painted rectangle holds a window
    // point (its rectangle copied), and the rectangles by 1-based index.
    TCustomParagraphObj* GetPopupParagraphObj(int32_t X, int32_t Y,
                                              TWPPopupParagraphObjRect& ObjRect);
    TWPPopupParagraphObjRect* GetPopupParagraphObjRect(int32_t index);
    // The image under a point of a document page (page pixels).
    bool GetImageAtXY(int32_t PaintPageNr, int32_t X, int32_t Y, TWPTextObj*& TextObject,
                      int32_t& img_x, int32_t& img_y, int32_t& img_w, int32_t& img_h);

    // --- cursor movement (rtf_engine_cursor.cpp) ---------------------------
    // True when the cursor moved.
    bool c_move(TWPMoveMode mode, bool mark);
    // Moves the cursor to a window point.
    bool c_pos(int32_t x, int32_t y, bool mark, bool scroll);
    // Moves the cursor to a point of a paint page (twips); the painting
    // engine does it.
    virtual bool MoveCursor(int32_t PaintPageNr, int32_t X, int32_t Y, bool DontLeaveDataBlock) {
        (void)PaintPageNr, (void)X, (void)Y, (void)DontLeaveDataBlock;
        return false;
    }
    // Tells the other engines of the document that the cursor moved.
    void CheckCursor();
    // From the table of the cursor to the last (first) row of the table
    // above (below), same column or the first cell.
    bool MoveToTableAbove();
    bool MoveToTableBelow();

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
    // A change re-measures every paragraph and reformats.
    void SetResizing(int32_t value);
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
    void SetSinglePageMode(bool v);
    // The layout resolution; 0 in the field means the format tables' own.
    int32_t CurrentXPixelsPerInch();
    int32_t CurrentYPixelsPerInch();
    int32_t LeftOffset() const { return F_LeftOffset; }
    int32_t TopOffset() const { return F_TopOffset; }
    // The top offset at 100 %.
    int32_t ScrollPosition() const;
    void SetScrollPosition(int32_t v);
    // The page shown: the chosen one in single-page mode, else the first
    // page in the window (the one chosen last when it is visible); -1 none.
    int32_t PageNumber() const;
    void SetPageNumber(int32_t p);
    int32_t ViewPage() const { return FViewPage; }
    // Scrolls the page to the top left of the window.
    void SetViewPage(int32_t index);
    TWPLayoutMode LayoutMode() const { return FLayoutMode; }
    void SetLayoutMode(TWPLayoutMode v) { FLayoutMode = v; }
    int32_t PageColumns() const { return FPageColumns; }
    void SetPageColumns(int32_t v) { FPageColumns = v; }
    int32_t PageRows() const { return FPageRows; }
    void SetPageRows(int32_t v) { FPageRows = v; }
    int32_t SelectedPage() const { return FSelectedPage; }
    void SetSelectedPage(int32_t v);
    int32_t HooverPage() const { return FHooverPage; }
    void SetHooverPage(int32_t v) { FHooverPage = v; }
    int32_t ViewPageFirst() const { return FViewPageFirst; }
    int32_t ViewPageLast() const { return FViewPageLast; }
    TColor PaperColor() const override { return FPaperColor; }
    void SetPaperColor(TColor v) { FPaperColor = v; }
    TColor TextColor() const { return FStdTextColor; }
    void SetTextColor(TColor v) { FStdTextColor = v; }
    bool UseANSITextAttr() const { return FUseANSITextAttr; }
    void SetUseANSITextAttr(bool v);
    TColor HighLightColor() const override { return FHighLightColor; }
    void SetHighLightColor(TColor v) { FHighLightColor = v; }
    int32_t HighLightCellShading() const { return FHighLightCellShading; }
    void SetHighLightCellShading(int32_t v) { FHighLightCellShading = v; }
    TColor HighLightTextColor() const override { return FHighLightTextColor; }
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
    // The image records painted on the desktop outside pages; their
    // screenx, screeny hold the desktop position (records not owned).
    std::vector<TWPVirtPageImage*> FDesktopImages;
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
    // True while a key handler of the editor runs.
    bool _InKeyIn = false;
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
