#pragma once
// Painting one formatted page onto any canvas (screen desktop, image,
// printer, PDF output): the device mapping, the page decoration, then the
// lines in their layers and passes, each line with its backgrounds, runs
// of text, underlines and marks. One TWPPagePainter runs one page paint;
// it is the context that the line, run and underline painters share. The
// definitions are split:
//   page_paint.cpp       set-up, mapping, decoration, layers and passes
//   line_paint.cpp       one line: backgrounds, characters, tabs, marks
//   text_run_paint.cpp   one run of characters with one set of attributes
//   underline_paint.cpp  pending underlines, strike-out and spelling marks
#include "engine/layout/paint_link.h"
#include "engine/layout/text_measure.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/page_lines.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/canvas.h"

#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TWPCharAttrStack;
class TWPRTFDataCollectionBase;
class TWPRTFDataCursor;
class TWPVirtPage;

// The engine-wide single-pass switch: when on, every line is
// painted in one pass. Off by default.
bool& WPSinglePassPaint();

// Character widths spread over `total`: the difference shared evenly, the
// rest one pixel at a time from the left.
std::vector<int32_t> SpreadAdvances(std::vector<int32_t> widths, int32_t total);

// Fonts and texts the page decoration and the marks use.
inline const QString kGridFontName = QStringLiteral("Tahoma");
inline const QString kLabelCaptionFontName = QStringLiteral("Arial Narrow");
inline const QString kSymbolMarkFontName = QStringLiteral("Wingdings");
inline const QString kPageGapFontName = QStringLiteral("Tahoma");
inline const QString kOutlineTagFontName = QStringLiteral("Courier New");
inline const QString kAnnotationFontName = QStringLiteral("Tahoma");
inline constexpr char16_t kSoftBreakMark = u'\u00C3';   // "Ã" in the symbol font
inline constexpr char16_t kCellEndMark = u'\u00A4';     // "¤"
inline constexpr char16_t kParagraphMark = u'\u00B6';   // "¶"
inline constexpr char16_t kNewPageMarkTail = u'\u00AC'; // "¬" after "¶"
// The line-record bits the painters test, named for what they mean to
// painting: a record that stands for a table or cell frame rather than a
// text line, and the box line of a cell.
inline constexpr uint32_t kLineFlagMarker = WPLineFlagFrame;
inline constexpr uint32_t kLineFlagBox = WPLineFlagFrameAsText;
// Colours of the print frame's shadow and of spelling marks ($BBGGRR).
inline constexpr TColor kFrameShadowInner = 0x151515;
inline constexpr TColor kFrameShadowOuter = 0x505050;
inline constexpr TColor kMisspelledColor = 0x0000FF;
inline constexpr TColor kSecondSpellColor = 0x008000;
inline constexpr TColor kGrayColor = 0x808080;
inline constexpr TColor kWhite = 0xFFFFFF;
// Runs are written in pieces of at most this many characters.
inline constexpr int32_t kMaxPaintRun = 10000;
// Per-character flags that do not change the look: the attribute words of
// two characters are compared under one of these masks.
inline constexpr uint32_t kPaintAttrMaskSpellMarks = 0x7CFFFFFF;
inline constexpr uint32_t kPaintAttrMaskNoSpellMarks = 0x70FFFFFF;
// Engine broadcast: a paragraph awaits a reformat.
inline constexpr int32_t WPMSG_ParNeedsReformat = 1022;

// The wave tables of underlines and spelling marks (12 steps each).
using WaveTable = std::array<int8_t, 12>;
inline constexpr WaveTable kWaveA{0, -1, -2, -2, -2, -1, 0, 1, 2, 2, 2, 1};
inline constexpr WaveTable kWaveB{0, -1, -1, 0, 0, -1, -1, 0, 0, -1, -1, 0};
inline constexpr WaveTable kWaveC{0, -2, -4, -4, -4, -2, 0, 2, 4, 4, 4, 2};

// The device state the engine saves itself instead of the canvas's state
// stack: the clip (and whether there is one), the mapping with its origins
// and extents, and the text alignment. The world transform is kept too:
// a page painted with world scaling would otherwise leave its scale to the
// next page painted on the same canvas. Saving and restoring tell the PDF
// engine through the comments 520 and 521 with the clip box.
struct SavedDCState {
    std::optional<QRegion> Clip;
    kesto::platform::Mapping Mapping;
    kesto::platform::TextAlign Align;
    QTransform World;
    QRect ClipBox;
};
SavedDCState SaveDCState(kesto::platform::Canvas& canvas);
void RestoreDCState(kesto::platform::Canvas& canvas, const SavedDCState& state);

// The arguments of one page paint.
struct TWPPagePaintRequest {
    int32_t PaintPageNr = 0;
    int32_t x = 0, y = 0, pw = 0, ph = 0;
    kesto::platform::Canvas* DestCanvas = nullptr;
    TWPPaintModes PaintMode;
    int32_t DestXRes = 0, DestYRes = 0;
    int32_t ClipY = -1, ClipH = -1;
    TWPRTFEnginePaintPagesModes PaintPageMode;
    TWPVirtPage* rtfpage = nullptr;
};

class TWPPagePainter {
public:
    explicit TWPPagePainter(TWPPaintEngineLink& engine);
    ~TWPPagePainter();
    TWPPagePainter(const TWPPagePainter&) = delete;
    TWPPagePainter& operator=(const TWPPagePainter&) = delete;

    // Paints the page; the lock, the paint counter and the canvas state are
    // restored on every path, also when painting throws.
    void PaintRTFPage(const TWPPagePaintRequest& request);

    // Sets the canvas font colour; with wppAllFontsAreBlack every colour
    // but white becomes black. On a printer without backgrounds a white
    // colour gets a solid brush and any other a clear one.
    void ApplyTextColor(kesto::platform::Canvas* canvas, TColor color);

private:
    // --- page (page_paint.cpp) -----------------------------------------------
    void PaintPage();
    void ComputeResolutionsAndSize();
    void PaintPageBackground();
    void PaintPrintFrame();
    void PaintMarginLines();
    void PaintWatermark();
    bool SetUpMapping();
    void PaintManualPageBreak();
    void PaintGrid();
    void PaintLabelFrames();
    void PaintContent();
    void PaintSectionPageFrame();
    void FireInternPaintPar(TWPInternPaintParStage stage, int32_t lineIndex,
                            TWPVirtPage* page = nullptr);
    void PaintFillRect(const QRect& r);
    bool OnDesktop() const { return FMode.contains(wppInPaintDesktop); }
    bool ToPdf() const { return FMode.contains(wppOutputToPDF); }
    bool ToPrinter() const { return FMode.contains(wppOutputToPrinter); }
    TColor PaperColor() const;

    // --- lines (line_paint.cpp) ----------------------------------------------
    void PaintLine(TWPVirtPage* page, int32_t lineIndex, int32_t dx, bool cellBackground,
                   int32_t dy);
    bool LineInClipBand(const TWPVirtPageImageLineRef& line);
    void PaintLinePass(TWPVirtPage* page, int32_t lineIndex);
    void PaintLineBackground();
    void PaintCharacters();
    void PaintTab(int32_t pos);
    void PaintSoftHyphen();
    void PaintFormattingMarks();
    // Without a page background every area of a line gets its colour:
    // the paragraph's around the text, the paper's at the page edges and
    // in the spacing below a paragraph.
    void FillAllParBackgroundBefore();
    void FillCharacterGaps(int32_t pos, int32_t advance);
    void FillAllParBackgroundAfter();
    // The page areas no line covers: above and below the header, between
    // the header and the first line, the last line and the footer.
    void FillPageAreasOutsideLines();
    // Cell boxes carried onto a page after their cell's text has ended
    // there: the paper under them and under their bottom border.
    void FillEndedCellBoxes();
    // The paper under a cell box, up to the table's right end (or the page's
    // when it is the row's last cell), before its background and text.
    void FillCellBoxPaper(const TWPVirtPageImageLineRef& line);
    void PaintSectionMarker();
    // "<class nr>" before empty and table paragraphs in the outline view.
    void PaintOutlineTag();
    // Calculation names and commands and paragraph names shown beside the
    // first line.
    void PaintAnnotations();
    void PaintEndOfDocumentLine();
    void PaintRowIndicatorAndInversion();
    void RestoreRunBrush();
    int32_t Advance(int32_t pos) const;
    bool ShowsSpellMarks(TParagraph* par) const;

    // --- frames, positioned objects, bands, box borders (page_frames_paint.cpp)
    // The frames of other blocks on the page (headers, footers, footnotes,
    // text boxes) of one layer: behind = z-order 0, front = the others.
    void PaintPageLines(TWPVirtPage* page, bool frontLayer);
    void PaintPageObjects(int32_t dx, int32_t dy, TWPVirtPage* page, bool frontLayer);
    void ExcludePageObjectRects(int32_t dx, int32_t dy, TWPVirtPage* page);
    void PaintFrameObjects(TWPVirtPage* page);
    void PaintBandMarker(TWPVirtPage* page, int32_t lineIndex);
    // A band or group line: the document's band painter when a report
    // engine installed one, else the plain marker.
    void PaintBandLine(TWPVirtPage* page, int32_t lineIndex);
    // The borders of a cell box (box line), moved by (dx, dy).
    void PaintLineBorders(TWPVirtPage* page, int32_t lineIndex, int32_t dx = 0, int32_t dy = 0);
    // Draws the sides of the border record around one line of a paragraph
    // or cell; plain paragraphs with equal borders make one box.
    void DrawLineBorders(TParagraph* par, const TBorder& border,
                         const TWPVirtPageImageLineRef& line, bool isCell);
    bool ObjectMeetsClipBand(int32_t top, int32_t height) const;

    // --- drag markers (dynamic_objects_paint.cpp) -----------------------------
    // Places the cursor's or the selection's markers on the line's page.
    void PrepareDynamicObjects(TWPVirtPage* page, int32_t lineIndex);
    // The sort, collapse, filter and group symbols of a data-table row, on
    // its cells' first lines, from the right end leftwards.
    void PrepareRowSymbols(TWPVirtPage* page, const TWPVirtPageImageLineRef& rec);
    void AddRowSymbols(TWPVirtPage* page, const TWPVirtPageImageLineRef& rec, int32_t bits);
    // Draws the page's markers of this engine (on the desktop).
    void PrintDynamicObjects(TWPVirtPage* page);

    // --- in-place editors (line_paint.cpp) -------------------------------------
    // On the desktop, the in-place editors of the line's objects (and, on a
    // first line, the paragraph's own attached objects) are asked whether
    // they paint virtually and want a popup; popups go to the engine's list
    // with their place on the screen.
    void CollectInplacePopups(TWPVirtPage* page, int32_t lineIndex);
    void AddInplacePopup(TWPVirtPage* page, int32_t lineIndex, TCustomParagraphObj* editor,
                         TWPTextObj* obj, int32_t pos);

    // --- numbering (number_paint.cpp) ----------------------------------------
    // Writes the number or bullet in front of the first line of a numbered
    // paragraph; answers the width the number takes (the line's txoff).
    int32_t PaintNumberText(int32_t& textX);
    // The fill or framed box of a highlighted numbering group or number.
    void PaintNumberHighlight(const QString& text);

    // --- comments for the PDF engine (pdf_comments_paint.cpp) ----------------
    bool TaggedPdf() const;
    // Opens the structure tag of the line's element (its cell, else its
    // paragraph) when it differs from the open one.
    void WritePDFParTag(const TWPVirtPageImageLineRef& line);
    void OpenPDFParTag(TParagraph* element, bool withStyle);
    void ClosePDFParTag();
    // The "Table", "TR" and "TD" elements of a cell, once per tagged run.
    void WritePDFTableStructure(TParagraph* par, int32_t depth = 0);
    // Marked "Layout" content (an artifact): underlines, rules, borders,
    // shading and page decorations are no part of the text. An open
    // paragraph tag goes on after it; nested calls are one artifact.
    // Outside a paragraph's content the PDF library makes what draws an
    // artifact itself, except text: only what may draw text (`text`)
    // writes the records there.
    void BeginPDFLayout(bool text = false);
    void EndPDFLayout();
    struct PdfLayoutScope {
        explicit PdfLayoutScope(TWPPagePainter& p, bool text = false) : FP(p) {
            p.BeginPDFLayout(text);
        }
        ~PdfLayoutScope() { FP.EndPDFLayout(); }
        PdfLayoutScope(const PdfLayoutScope&) = delete;
        PdfLayoutScope& operator=(const PdfLayoutScope&) = delete;
        TWPPagePainter& FP;
    };
    // The structure above a numbered paragraph: its list (L), its item
    // (LI) and its label (Lbl), once per tagged run; the paragraph itself
    // is the item's body.
    void WritePDFListStructure(TParagraph* par);
    // The number of a list paragraph as the item's label; false when
    // nothing was opened.
    bool BeginPDFListLabel();
    void EndPDFListLabel();
    // A picture as a Figure element with its alternate description, other
    // objects as artifacts; false when nothing was opened.
    bool BeginPDFObject(const TWPTextObj* obj);
    void EndPDFObject();
    // The character-spacing state of the line's paragraph (604 / 605).
    void WritePDFCharSpacing();
    void EndPDFCharSpacing();
    // Link and bookmark rectangles of the objects in a line.
    void WritePDFLink(const QRect& r, const QString& name);
    void WritePDFLineObjectComments(int32_t pos, TWPTextObj* obj);
    void WritePDFContinuedLink();

    // --- objects inside lines (line_object_paint.cpp) ------------------------
    void PaintLineObject(int32_t pos, TWPTextObj* obj);
    // A paint text in the object's width: spread over it, turned, in
    // colour glyphs or as a line.
    void PaintObjectText(int32_t pos, TWPTextObj* obj, const QString& text, bool selected);
    // Objects with a fixed width and their own paint event.
    void PaintObjectWithOwnPainter(int32_t pos, TWPTextObj* obj, bool selected);
    // Asks the object's class, once per line and object, whether it paints
    // the object itself; dontFill: its rectangle is not to be filled.
    bool ClassPaintsObject(int32_t pos, TWPTextObj* obj, const QRect& r, bool& dontFill);
    // The object's own paint event and its paint text, right-aligned.
    void PaintOwnPainterContent(int32_t pos, TWPTextObj* obj, const QRect& r, int32_t base);
    // Colour glyphs through the engine's cached bitmap.
    void PaintColourGlyphs(const QString& text, const QRect& r, bool selected);
    // Turned text written onto a bitmap that is then drawn turned.
    void PaintTurnedTextAsBitmap(const QString& text, const QRect& box, int32_t turn);
    // Code objects as tags and merge-field names in rounded boxes.
    void PaintTagBox(int32_t pos, TWPTextObj* obj, bool selected, bool mergeField);

    // --- runs (text_run_paint.cpp) -------------------------------------------
    void AddToRun(int32_t pos, char16_t c, int32_t advance);
    // Adds the characters after `pos` that need nothing but joining the
    // run (line_paint.cpp); returns the last one added.
    int32_t AddPlainCharacters(int32_t pos);
    void FlushRun();
    // True for a blank or punctuation character at `pos` after right-to-left
    // text of a left-to-right paragraph that stands before left-to-right
    // text or the line's end: it goes with the paragraph's direction, not
    // turned round with the right-to-left text before it (a parenthesis
    // that closes one opened in that text stays with it).
    bool EndsRightToLeftText(int32_t pos, char16_t c) const;
    // True when the run, blanks and punctuation only, stands after
    // left-to-right text (or at the line's start) of a left-to-right
    // paragraph and right-to-left text follows: it goes with the
    // paragraph's direction, not with the text after it.
    bool RunStaysBeforeRightToLeftText() const;
    void PaintTextRun(TParagraph* par, int32_t first, int32_t last);
    void PaintBlankDots(int32_t x, int32_t baseline);

    // --- marks (underline_paint.cpp) -----------------------------------------
    // No line or spelling mark is open, and the run attributes start none.
    bool MarksIdle() const;
    void ContinueMarks(int32_t pos, int32_t x1, int32_t x2, char16_t c);
    void FlushMarks(int32_t pos);
    void PaintUnderline(int32_t posinpar, kesto::platform::Canvas* canvas, int32_t x1,
                        bool explicitX, int32_t x2);
    void FlushStrikeLine(kesto::platform::Canvas* canvas);
    void FlushWavyMark(TColor color);
    void DrawWave(int32_t x1, int32_t x2, int32_t base, int32_t unit, const WaveTable& table);
    void TrimJustifiedSpaces();
    int32_t PixelUnit() const;

    // --- the context one page paint shares -----------------------------------
    TWPPaintEngineLink& FEngine;
    TWPMeasureEngineLink& FMeasure;
    TWPRTFEngineBasis* FBasis = nullptr;
    TWPPaintFields F;
    TWPPagePaintRequest R;
    kesto::platform::Canvas* FCanvas = nullptr;
    TWPPaintModes FMode;
    TWPRTFEnginePaintPagesModes FPageMode;
    TWPRTFEnginePaintPages FRec;
    TWPVirtPage* FPage = nullptr;
    TWPRTFDataCollectionBase* FDoc = nullptr;
    TWPRTFDataCursor* FCursor = nullptr;
    float FZoom = 1.0f;
    int32_t FXOff = 0, FYOff = 0; // page offsets still to be added to lines
    bool FInvertSelection = false;
    TWPTextObj* FSelectedObject = nullptr;
    TWPRTFDataBlock* FEditedBlock = nullptr;
    // Text-block kinds whose paragraphs show spelling marks (bit per kind).
    uint32_t FSpellScope = 0;
    QRect FHeaderRect, FFooterRect;
    int32_t FTopLine = 0x7FFFFFFF, FBottomLine = 0;
    bool FShadingDoneByHook = false, FBordersDoneByHook = false, FPaintingFrames = false;
    bool FNeedBorderPass = false;
    // The device state saved by the engine itself (engine saving on).
    std::optional<SavedDCState> FOwnDCState;
    // Per-line overrides of OnInternPaintPar.
    TColor FParColorOverride = clNoColor, FTextColorOverride = clNoColor;
    bool FAnyObject = false, FIgnoreOutput = false;

    // The structure element whose marked content is open (PDF), and the
    // character-spacing state carried from line to line.
    TParagraph* FPdfTagPar = nullptr;
    bool FPdfCharSpacing = false;
    // Artifacts open (nested ones write nothing) and the paragraph tag
    // reopened after the outermost; the same for a label or figure.
    int32_t FPdfArtifactDepth = 0;
    bool FPdfArtifactWritten = false;
    TParagraph* FPdfArtifactReopen = nullptr;
    TParagraph* FPdfObjectReopen = nullptr;

    // The current line.
    TWPVirtPageImageLineRef L;
    TParagraph* FPar = nullptr;
    int32_t FLineIndex = 0;
    // The page the line belongs to and the offsets the line was moved by
    // (frames), so that objects of the line find their page positions.
    TWPVirtPage* FLinePage = nullptr;
    int32_t FLineDX = 0, FLineDY = 0;
    int32_t FPass = 0;
    int32_t FLineStart = 0, FLineEnd = 0;
    int32_t xpos = 0;
    int32_t FBaseY = 0;
    TColor FParColor = kWhite;
    bool FLineHighlighted = false;
    int32_t FSelStart = -1, FSelEnd = -1; // selection in this paragraph; -1 none
    // What the object classes answered on this line: position, handled and
    // dontFill, asked in the first pass that reaches the object.
    struct ClassAnswer {
        int32_t pos;
        bool handled, dontFill;
    };
    std::vector<ClassAnswer> FClassAnswers;
    bool FInSelection = false;
    uint32_t FAttrMask = kPaintAttrMaskNoSpellMarks;
    bool FSpellMarksShown = false;
    // The spell marks of the characters painted last and the position
    // where they may change, so that a line looks its marks up once a run.
    uint32_t FSpellBits = 0;
    int32_t FSpellUntil = 0;
    int32_t FAlignment = 0;
    bool FParRTL = false;
    QRect FBackRect;
    std::unique_ptr<TWPCharAttrStack> FStack;
    TWPPaintExtraParams P; // the run attributes
    bool FHasAttr = false;
    uint32_t FLastWord = 0;
    TColor FStdTextColorLine = 0;

    // The run buffer: characters as stored, one advance each.
    std::u16string FRunText;
    std::vector<int32_t> FRunDX;
    int32_t FRunX = 0;
    int32_t FRunFirst = -1;
    bool FRunSelected = false;
    bool FRunRTL = false, FRunHasDirection = false;

    // Pending underline, strike-out and spelling mark.
    int32_t FUlKind = 0, FUlX1 = 0, FUlX2 = 0, FUlY = 0, FUlMaxHeight = 0, FUlFontSize = 0;
    TColor FUlColor = 0;
    TWPSpecialCharacterAttrKinds FUlFlags;
    int32_t FStKind = 0, FStX1 = 0, FStX2 = 0, FStY = 0;
    TColor FStColor = 0;
    int32_t FSpKind = 0, FSpX1 = 0, FSpX2 = 0, FSpY = 0;
};

} // namespace verbora
