// Positions related to the window and to pages, and the counts of what a
// text holds: the points of the cursor, of positions and of objects, the
// selection's rectangle, the image under a point, the cursor's page and
// its printed number, and the counts of lines, words, pages and
// paragraphs. The engine does the geometry; here its answers are turned
// into window, screen and twip values.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>

namespace verbora {

// The result of one pass by CountText. Words stays 0 unless that pass was asked to count words, so
// a caller that reads it has to pass true.
struct TWPCustomRtfEdit::TextCounts {
    int32_t Lines = 0, Words = 0, Paragraphs = 0;
};

using kesto::platform::MulDiv;

namespace {

// Falls back to 96 when the engine has no positive resolution, so that scaled sizes do not
// collapse to 0.
int32_t ScreenRes(const TWPRTFEnginePaint& memo) {
    return memo.ScreenPixelsPerInch > 0 ? memo.ScreenPixelsPerInch : 96;
}

// Gives nullptr for a null paragraph and also when its link is not a TWPRTFDataBlock, so callers
// have to expect an empty result.
TWPRTFDataBlock* BlockOfPar(TParagraph* par) {
    return par ? dynamic_cast<TWPRTFDataBlock*>(par->BlockLink()) : nullptr;
}

// Layout pixels of resolution r to window pixels at zoom z.
int32_t ToWindow(long double z, int32_t v, int32_t R, int32_t r) {
    // Without a layout resolution there is nothing to scale by: 0 is returned instead of dividing
    // by zero.
    if (r <= 0) return 0;
    // Rounding happens once, after resolution and zoom are both applied. With v 600, r 600, R 96
    // and zoom 1.5, 600 * 96 / 600 is 96, and the result is 144.
    return int32_t(std::nearbyint(double(z * ((long double)v * R / r))));
}

// Structure paragraphs hold other paragraphs, no text of their own.
bool CountsAsParagraph(const TParagraph* p) {
    // A type that is not listed counts as text, so a new structure type must be added here to stay
    // out of the line, word and paragraph counts.
    switch (p->ParagraphType()) {
    case wpIsTable:
    case wpIsTableRow:
    case wpIsReportGroup:
    case wpIsReportHeaderBand:
    case wpIsReportDataBand:
    case wpIsReportFooterBand:
        return false;
    default:
        return true;
    }
}

// Everything up to the space (32) separates, tabs and control characters included, and so do four
// punctuation marks. Other characters belong to a word: "well-known" is one word, while "3.14" is
// two.
bool SeparatesWords(char16_t c) {
    return c <= 32 || c == u'.' || c == u',' || c == u'!' || c == u'?';
}

} // namespace

// ---------------------------------------------------------------------------
// Points
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::GetObjXYBottomlineScreen(TWPTextObj* obj, int32_t& X, int32_t& Y,
                                                bool right_pos) {
    // Cleared before the checks, so that an early return leaves 0 in both and not the caller's old
    // values.
    X = Y = 0;
    if (!obj || !FMemo) return false;
    TParagraph* par = obj->ParentPar();
    if (!par) return false;
    TWPGetXYPositionAtRTFModes mode{wpCalcScrolling, wpUseBottomLine};
    if (right_pos) mode.insert(wpRightPosition);
    int32_t page = -1;
    // The block asked is the one the object's paragraph belongs to, which need not be the block
    // the cursor is in.
    return FMemo->GetXYPositionAtRTF(BlockOfPar(par), par, obj->ParentPosInPar(), page, X, Y, mode);
}

// Goes from the window point to a page, from there to the page's layout pixels, and turns the
// image's rectangle back into window pixels. The four img values are written only on success; with
// nullptr they keep what the caller had in them.
TWPTextObj* TWPCustomRtfEdit::GetImageAtXY(int32_t X, int32_t Y, int32_t& img_x, int32_t& img_y,
                                           int32_t& img_w, int32_t& img_h) {
    int32_t x = X, y = Y;
    TWPMouseMarginArea area = wpInsidePaintPage;
    const int32_t page = FMemo->GetPageAtXY(x, y, area, false);
    if (page < 0) return nullptr;
    const int32_t xres = FMemo->CurrentXPixelsPerInch(), yres = FMemo->CurrentYPixelsPerInch();
    // GetPageAtXY has replaced x and y by twips within the page, 1440 to the inch, while the image
    // search wants layout pixels: 720 twips at 600 per inch become 300.
    x = MulDiv(x, xres, 1440);
    y = MulDiv(y, yres, 1440);
    TWPTextObj* obj = nullptr;
    int32_t ix = 0, iy = 0, iw = 0, ih = 0;
    if (!FMemo->GetImageAtXY(page, x, y, obj, ix, iy, iw, ih) || !obj) return nullptr;
    const long double z = FMemo->CurrentZooming();
    const int32_t R = ScreenRes(*FMemo);
    // The engine's position is relative to the page. It is scaled first, then moved by the page's
    // place and the scroll offset, which are window pixels already and must not be scaled again.
    img_x = ToWindow(z, ix, R, xres) - FMemo->LeftOffset() + FMemo->GetPaintPageLeft(page);
    img_y = ToWindow(z, iy, R, yres) - FMemo->TopOffset() + FMemo->GetPaintPageTop(page);
    img_w = ToWindow(z, iw, R, xres);
    img_h = ToWindow(z, ih, R, yres);
    return obj;
}

// The point still includes the scrolled distance; callers subtract LeftOffset and TopOffset to get
// a place in the window. False means there is no cursor paragraph or the engine could not place
// it.
bool TWPCustomRtfEdit::CursorDesktopPoint(int32_t& X, int32_t& Y) {
    X = Y = 0;
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || !cur->active_paragraph) return false;
    int32_t page = -1;
    return FMemo->GetXYPositionAtRTF(cur->RTFData(), cur->active_paragraph, cur->active_posinpar,
                                     page, X, Y, {});
}

// No position gives -1, but a cursor scrolled out to the left is negative too: x 20 at LeftOffset
// 50 gives -30.
int32_t TWPCustomRtfEdit::CPXPos() {
    int32_t x = 0, y = 0;
    return CursorDesktopPoint(x, y) ? x - FMemo->LeftOffset() : -1;
}

int32_t TWPCustomRtfEdit::CPYPos() {
    int32_t x = 0, y = 0;
    return CursorDesktopPoint(x, y) ? y - FMemo->TopOffset() : -1;
}

// Tells failure by its return value and then leaves ScreenPoint untouched. The scroll offsets come
// off first, because mapToGlobal expects a point within the viewport.
bool TWPCustomRtfEdit::GetCPXYPoint(QPoint& ScreenPoint) {
    int32_t x = 0, y = 0;
    if (!CursorDesktopPoint(x, y)) return false;
    ScreenPoint = viewport()->mapToGlobal(QPoint(x - FMemo->LeftOffset(), y - FMemo->TopOffset()));
    return true;
}

QRect TWPCustomRtfEdit::SelRect() {
    // A corner the engine cannot place stays 0.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (cur && cur->active_paragraph) {
        const bool selected = cur->IsSelected();
        TWPRTFDataBlock* block = cur->RTFData();
        // Without a selection both corners start from the cursor, so the rectangle marks the
        // cursor's place.
        int32_t spos = cur->active_posinpar, epos = cur->active_posinpar;
        TParagraph* spar = selected ? cur->GetBlockStart(spos) : cur->active_paragraph;
        TParagraph* epar = selected ? cur->GetBlockEnd(epos) : cur->active_paragraph;
        int32_t page = -1, x = 0, y = 0;
        if (spar && FMemo->GetXYPositionAtRTF(block, spar, spos, page, x, y, {})) {
            left = x - FMemo->LeftOffset();
            top = y - FMemo->TopOffset();
        }
        if (epar) {
            // The last selected character, not the paragraph end after it.
            if (epos == epar->CharCount && epos > 0) --epos;
            if (FMemo->GetXYPositionAtRTF(block, epar, epos, page, x, y, {})) {
                right = x - FMemo->LeftOffset();
                bottom = y - FMemo->TopOffset();
                // CharPos may hold no entry for this position, as in an empty paragraph; the
                // bottom then stays at the position's own y. Otherwise the character's height, in
                // layout pixels, is scaled and added.
                if (epos >= 0 && size_t(epos) < epar->CharPos.size()) {
                    const int32_t yres = FMemo->CurrentYPixelsPerInch();
                    bottom += ToWindow(FMemo->CurrentZooming(), epar->CharPos[size_t(epos)].Height,
                                       ScreenRes(*FMemo), yres);
                }
            }
        }
    }
    // A selection over several lines can end further left than it starts: a start at 300 and an
    // end at 120 give left 120 and right 300. Only the two ends are looked at, so longer lines
    // between them may reach outside.
    if (left > right) std::swap(left, right);
    QRect r;
    // setCoords takes the right and bottom as part of the rectangle: left 10 and right 50 make a
    // width of 41.
    r.setCoords(left, top, right, bottom);
    return r;
}

QPoint TWPCustomRtfEdit::GetPointFromParLin(TParagraph* par, int32_t posinpar) {
    if (!par || !FMemo || !FMemo->HasData()) return QPoint(0, 0);
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPRTFDataBlock* cursorBlock = cur ? cur->RTFData() : nullptr;
    int32_t page = -1, x = 0, y = 0;
    bool found =
        cursorBlock && FMemo->GetXYPositionAtRTF(cursorBlock, par, posinpar, page, x, y, {});
    // The paragraph may lie outside the cursor's block, so its own block is tried next, unless
    // that is the one just asked.
    if (!found) {
        TWPRTFDataBlock* own = BlockOfPar(par);
        found = own && own != cursorBlock &&
                FMemo->GetXYPositionAtRTF(own, par, posinpar, page, x, y, {});
    }
    if (!found) return QPoint(0, 0);
    return QPoint(x - FMemo->LeftOffset(), y - FMemo->TopOffset());
}

// In twips and without subtracting the scroll offset, unlike CPXPos. The last argument of the
// engine call is false here and true in GetYPositionTw.
int32_t TWPCustomRtfEdit::GetXPositionTw() {
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || !cur->active_paragraph) return -1;
    int32_t page = -1, x = 0, y = 0;
    if (!FMemo->GetXYPositionAtRTFTW(cur->RTFData(), cur->active_paragraph, cur->active_posinpar,
                                     page, x, y, {}, false))
        return -1;
    return x;
}

int32_t TWPCustomRtfEdit::GetYPositionTw() {
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || !cur->active_paragraph) return -1;
    int32_t page = -1, x = 0, y = 0;
    if (!FMemo->GetXYPositionAtRTFTW(cur->RTFData(), cur->active_paragraph, cur->active_posinpar,
                                     page, x, y, {}, true))
        return -1;
    return y;
}

int32_t TWPCustomRtfEdit::TextWidth(int32_t resolution) {
    return FMemo->TextWidth(resolution);
}

int32_t TWPCustomRtfEdit::TextHeight(int32_t resolution) {
    return FMemo->TextHeight(resolution);
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

int32_t TWPCustomRtfEdit::CPPage() {
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || !cur->active_paragraph) return -1;
    TWPRTFDataBlock* block = nullptr;
    const int32_t page = FMemo->GetPageWithPar(cur->active_paragraph, cur->active_posinpar, block);
    // When the engine finds no page for the position, the number stored in the paragraph is used,
    // which may itself be negative.
    return page >= 0 ? page : cur->active_paragraph->pagenr;
}

void TWPCustomRtfEdit::SetCPPage(int32_t value) {
    if (!FMemo) return;
    FMemo->SetTopOffset(FMemo->GetPaintPageTop(value));
    TParagraph* par = nullptr;
    int32_t pos = 0;
    // The view has scrolled already; if no paragraph is found for the page, the cursor stays where
    // it was.
    if (FMemo->HasData() && FMemo->GetFirstParOnPage(value, par, pos) && par)
        if (TWPRTFDataCursor* cur = FMemo->Cursor()) cur->MoveTo(par, pos, false, false);
    Invalidate();
}

int32_t TWPCustomRtfEdit::CPPagenrAsDisplayed() {
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || !cur->active_paragraph) return -1;
    TWPRTFDataBlock* block = nullptr;
    const int32_t a = FMemo->GetPageWithPar(cur->active_paragraph, cur->active_posinpar, block);
    if (a < 0) {
        const int32_t stored = cur->active_paragraph->pagenr;
        // Stored numbers count from 0 and shown ones from 1, so 4 becomes 5; a negative value
        // means no page and is passed on unchanged.
        return stored >= 0 ? stored + 1 : stored;
    }
    TWPRTFEnginePaintPages rec;
    if (FMemo->GetPaintPage(a, rec) && rec.RTFPageNr > 0) {
        TWPRTFDataBlock* body = FMemo->Body();
        // RTFPageNr counts from 1 and GetAPage from 0: number 3 asks for page 2. The check against
        // the list's count keeps the index in range.
        TWPVirtPage* page = body && rec.RTFPageNr <= body->_PageListCount()
                                ? body->GetAPage(rec.RTFPageNr - 1)
                                : nullptr;
        // A section that restarts its numbering gives the page its number.
        if (page && page->PagenrAsDefined() > 0) return page->PagenrAsDefined();
    }
    return a + 1;
}

int32_t TWPCustomRtfEdit::ViewPage() const {
    return FMemo->ViewPage();
}

void TWPCustomRtfEdit::SetViewPage(int32_t value) {
    FMemo->SetViewPage(value);
}

int32_t TWPCustomRtfEdit::CPPageLineNr() {
    const int32_t line = CPLineNrLog();
    const int32_t page = CPPage();
    TWPRTFEnginePaintPages rec;
    TWPVirtPage* rtfpage = nullptr;
    if (page >= 0 && FMemo->GetPaintPage(page, rec, rtfpage) && rtfpage) {
        TParagraph* first = nullptr;
        int32_t lin = 0;
        if (rtfpage->FindFirstTextLine(first, lin) >= 0 && first)
            return line - (first->LineStartNr() + lin);
    }
    // Without a page or a text line on it, the line number is returned as CPLineNrLog gave it.
    return line;
}

// ---------------------------------------------------------------------------
// Counts
// ---------------------------------------------------------------------------

TWPRTFDataBlock* TWPCustomRtfEdit::CountedBlock() const {
    // The text on display goes before the document's body, so the counts follow what the editor
    // shows.
    if (!FMemo || !FMemo->HasData()) return nullptr;
    if (TWPRTFDataBlock* shown = FMemo->DisplayedText()) return shown;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    return doc ? doc->Body() : nullptr;
}

TWPCustomRtfEdit::TextCounts TWPCustomRtfEdit::CountText(bool words) const {
    TextCounts counts;
    TWPRTFDataBlock* block = CountedBlock();
    if (!block || block->Empty()) {
        // An empty or absent text counts as one line and one paragraph, with no words.
        counts.Lines = counts.Paragraphs = 1;
        return counts;
    }
    for (TParagraph* p = block->_FFirstPar(); p; p = p->Next()) {
        if (!CountsAsParagraph(p)) continue;
        ++counts.Paragraphs;
        counts.Lines += p->LineCount();
        if (!words) continue;
        // Starts anew for each paragraph, so that a paragraph's end also ends a word.
        bool inWord = false;
        // A negative CharCount becomes 0 before the cast, which would otherwise make it huge, and
        // the stored characters are the upper limit: a count of 12 with 10 characters reads 10.
        const size_t n = std::min(size_t(std::max(p->CharCount, 0)), p->CharItem.size());
        for (size_t i = 0; i < n; ++i) {
            if (SeparatesWords(p->CharItem[i])) {
                inWord = false;
            } else if (!inWord) {
                inWord = true;
                ++counts.Words;
            }
        }
    }
    return counts;
}

// Splits words by the same rule as CountText. Change both together, or the total of CountWordsEach
// no longer agrees with CountWords.
int32_t TWPCustomRtfEdit::WordsOf(const TParagraph* p) {
    if (!p || !CountsAsParagraph(p)) return 0;
    int32_t words = 0;
    bool inWord = false;
    const size_t n = std::min(size_t(std::max(p->CharCount, 0)), p->CharItem.size());
    for (size_t i = 0; i < n; ++i) {
        if (SeparatesWords(p->CharItem[i])) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

int32_t TWPCustomRtfEdit::CountWordsEach(
    const std::function<void(const TParagraph*, int32_t)>& each) const {
    TWPRTFDataBlock* block = CountedBlock();
    if (!block || block->Empty()) return 0;
    int32_t total = 0;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->Next()) {
        if (!CountsAsParagraph(p)) continue;
        const int32_t words = WordsOf(p);
        total += words;
        // Called in text order, also for paragraphs with 0 words, but not at all for an empty
        // text. The loop reads p->Next() afterwards, so the callback must not delete the
        // paragraph.
        if (each) each(p, words);
    }
    return total;
}

int32_t TWPCustomRtfEdit::CountLines() const {
    return CountText(false).Lines;
}

// Of the three counts taken from CountText, this one alone has to read every character.
int32_t TWPCustomRtfEdit::CountWords() const {
    return CountText(true).Words;
}

int32_t TWPCustomRtfEdit::CountParagraphs() const {
    return CountText(false).Paragraphs;
}

int32_t TWPCustomRtfEdit::CountPages() const {
    // At least 1, even before any page is laid out or without an engine.
    return std::max(1, FMemo ? FMemo->PaintPageCount() : 0);
}

} // namespace verbora
