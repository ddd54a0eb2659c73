// The formatted lines of a paragraph and the arithmetic done on them: the
// line that holds a position, columns, x and y coordinates, the position
// under an x coordinate, heights of paragraphs, rows and tables, the page of
// a line, moving across paragraphs character by character, and the
// positions kept for right-to-left text.
#include "engine/model/block_link.h"
#include "engine/model/control_chars.h"
#include "engine/model/document_link.h"
#include "engine/model/line_generation.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "platform/numbers.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace verbora {

namespace {

// More lines than this are never made: an index from a broken caller must
// not allocate without bound.
constexpr int32_t kMaxLines = 1'000'000;
// Marks a slot of RTLCursorPos that no SetRTLCursorPos call has filled. Readers must test for it
// before they take the absolute value.
constexpr int32_t kRTLUnset = 16777215;
// HeightOf returns 0 below this nesting depth, which bounds its recursion.
constexpr int kMaxHeightDepth = 30;

std::atomic<uint64_t> gLineGeneration{1};

// Converts twips, 1440 to the inch, at the cached vertical resolution, or at 96 when none is
// known: 720 twips at 96 give 48 pixels.
int32_t YPixels(const TParagraph* p, int32_t twips) {
    const TWPRTFProps* props = p->RTFProps();
    const int32_t res = props && props->FYPixelsPerInchCache > 0 ? props->FYPixelsPerInchCache : 96;
    return kesto::platform::MulDivTrunc(twips, res, 1440);
}

} // namespace

// ---------------------------------------------------------------------------
// Line array

uint64_t LineGeneration() {
    return gLineGeneration.load(std::memory_order_relaxed);
}

namespace {
// The paragraphs a line log keeps; a longer run (a layout of the whole
// text) is only marked as one.
constexpr size_t kLineLogSize = 256;
// Each thread logs its own changes, whereas the generation counter is shared. TakeLineChangeLog
// therefore returns just what the calling thread recorded.
thread_local LineChangeLog tLineChangeLog;
} // namespace

// For a change not tied to one paragraph. The overflow mark tells the log's reader that the list
// of paragraphs can't be relied on to be complete.
void LinesChanged() {
    gLineGeneration.fetch_add(1, std::memory_order_relaxed);
    LineChangeLog& log = tLineChangeLog;
    log.Overflow = true;
    log.Pars.clear();
    log.Last = nullptr;
}

// The generation advances on every call, but the log names a paragraph once. Last short-cuts
// repeated calls for the same paragraph, and the size limit bounds the linear search. The 257th
// distinct paragraph empties the list and sets Overflow, which stays set until the log is taken.
void LinesChangedOf(const TParagraph* par) {
    gLineGeneration.fetch_add(1, std::memory_order_relaxed);
    LineChangeLog& log = tLineChangeLog;
    if (!par || log.Last == par || log.Overflow) return;
    log.Last = par;
    if (std::find(log.Pars.begin(), log.Pars.end(), par) != log.Pars.end()) return;
    if (log.Pars.size() >= kLineLogSize) {
        log.Overflow = true;
        log.Pars.clear();
        return;
    }
    log.Pars.push_back(par);
}

LineChangeLog TakeLineChangeLog() {
    LineChangeLog log = std::move(tLineChangeLog);
    // A move need not reset plain members such as Overflow and Last, so a fresh log is assigned to
    // start the next round.
    tLineChangeLog = LineChangeLog{};
    return log;
}

// aThisPar decides only about this paragraph's own lines. The descendants reached through
// bChildrenPar count theirs in full.
int32_t TParagraph::GetLineCount(bool aThisPar, bool bChildrenPar) const {
    int32_t n = aThisPar ? LineCount() : 0;
    if (bChildrenPar)
        for (TParagraph* c = FChildPar; c; c = c->FNextPar)
            n += c->GetLineCount(true, true);
    return n;
}

int32_t TParagraph::LineAllCount() const {
    // This relies on the order of the kind enumeration: kinds after wpIsXMLComment add no lines of
    // their own, though their children are still counted. Reordering the enumeration changes the
    // total.
    int32_t n = FParagraphType > wpIsXMLComment ? 0 : LineCount();
    for (TParagraph* c = FChildPar; c; c = c->FNextPar)
        n += c->LineAllCount();
    return n;
}

// Grows the array until Index exists and never shrinks it. An index out of range is ignored, so
// callers can't assume the line is there afterwards.
void TParagraph::MakeLine(int32_t Index) {
    if (Index < 0 || Index >= kMaxLines) return;
    if (int32_t(Lines.size()) <= Index) {
        Lines.resize(size_t(Index) + 1);
        LinesChangedOf(this);
    }
}

void TParagraph::MakeLine(int32_t Index, const TLine& ParLineData) {
    if (Index < 0 || Index >= kMaxLines) return;
    MakeLine(Index);
    Lines[size_t(Index)] = ParLineData;
}

// Resizes in both directions: a Count above the present size appends default lines. A negative
// Count empties the array.
void TParagraph::LimitLines(int32_t Count) {
    Lines.resize(size_t(std::clamp(Count, 0, kMaxLines)));
    LinesChangedOf(this);
}

bool TParagraph::NextLine(int32_t& lin) const {
    if (lin >= LineCount()) return false;
    ++lin;
    return true;
}

bool TParagraph::PrevLine(int32_t& lin) const {
    if (lin < 1) return false;
    --lin;
    return true;
}

int32_t TParagraph::LineLength(int32_t lin) const {
    return lin >= 0 && lin < LineCount() ? Lines[size_t(lin)].CharPLen : 0;
}

// Only the upper side is limited; a negative CP passes through unchanged on an existing line.
void TParagraph::LimitCPToLineLength(int32_t lin, int32_t& CP) const {
    if (lin < 0 || lin >= LineCount())
        CP = 0;
    else
        CP = std::min(CP, Lines[size_t(lin)].CharPLen);
}

int32_t TParagraph::LineHeight(int32_t lin) const {
    return lin >= 0 && lin < LineCount() ? Lines[size_t(lin)].Height : 0;
}

// ---------------------------------------------------------------------------
// Positions

int32_t TParagraph::LineOfPos(int32_t posinpar, bool FavourizeEnd) {
    const int32_t n = LineCount();
    // A closing line feed has the paragraph end on the line before it.
    if (posinpar == CharCount && posinpar > 0 && CharItem[size_t(CharCount - 1)] == kLineFeed &&
        n >= 2)
        return n - 2;
    // The lookup may correct the stored length here, so it writes to the line array and is not
    // const.
    if (CharCount == 1 && n == 1) Lines[0].CharPLen = 1;
    for (int32_t i = 0; i < n; ++i) {
        const TLine& L = Lines[size_t(i)];
        const int64_t end = int64_t(L.CharStart) + L.CharPLen;
        // An empty line has its end equal to its start, so it needs the inclusive test to be found
        // at all.
        if (((FavourizeEnd || L.CharPLen == 0) && posinpar <= end) || posinpar < end) return i;
    }
    return LastLine();
}

// Gives the offset within the line. With lines starting at 0 and 10, each 10 long, position 14
// gives 4, and position 20, past the last line, is still counted from its start and gives 10.
int32_t TParagraph::CPOfPos(int32_t posinpar) const {
    const int32_t n = LineCount();
    if (n == 0) return posinpar;
    for (int32_t i = 0; i < n; ++i) {
        const TLine& L = Lines[size_t(i)];
        if (int64_t(L.CharStart) + L.CharPLen > posinpar) return posinpar - L.CharStart;
    }
    return posinpar - Lines[size_t(n - 1)].CharStart;
}

// CurrPos only selects the line; CP is the offset wanted in it. In a line starting at 10 with 5
// characters, a CP of 9 is cut to 5 and gives 15, provided the paragraph is that long.
int32_t TParagraph::PosOfCP(int32_t CurrPos, int32_t CP) {
    if (LineCount() == 0) return CP;
    const TLine& L = Lines[size_t(LineOfPos(CurrPos, false))];
    const int64_t pos = CP < 0 ? L.CharStart : int64_t(L.CharStart) + std::min(CP, L.CharPLen);
    return int32_t(std::clamp<int64_t>(pos, 0, CharCount));
}

int32_t TParagraph::LineOffset(int32_t lin) const {
    if (prop.contains(paprMustReformat) || LineCount() == 0 || lin < 0) return 0;
    const int32_t start = Lines[size_t(std::min(lin, LineCount() - 1))].CharStart;
    // A last line that holds nothing but the closing line feed reports the position after it,
    // which equals CharCount.
    if (start == CharCount - 1 && start >= 0 && CharItem[size_t(start)] == kLineFeed)
        return start + 1;
    return start;
}

// Gives the index of the line's last character, not the one after it: start 10 and length 5 give
// 14. An empty paragraph gives 0.
int32_t TParagraph::LineEndOffset(int32_t lin) const {
    if (prop.contains(paprMustReformat) || LineCount() == 0 || lin < 0) return 0;
    const TLine& L = Lines[size_t(std::min(lin, LineCount() - 1))];
    const int64_t end = int64_t(L.CharStart) + L.CharPLen - 1;
    return int32_t(std::max<int64_t>(0, std::min<int64_t>(end, CharCount - 1)));
}

// CP is an offset in the line, x the distance from the line's origin and w the width of the
// character there. The xoff values up to and including the character add up to its left edge.
int32_t TParagraph::LineXFromPos(int32_t lin, int32_t CP, int32_t& w) {
    const int32_t measured = std::min<int32_t>(CharCount, int32_t(CharPos.size()));
    // This return leaves w as the caller had it, so w must be initialised before the call, as
    // XFromPosInPar does.
    if (CP > measured || LineCount() == 0) return 0;
    lin = std::clamp(lin, 0, LineCount() - 1);
    const TLine& L = Lines[size_t(lin)];
    auto inMeasured = [&](int64_t i) { return i >= 0 && i < measured; };
    if (prop.contains(paprRightToLeft) && FState.contains(wpstHasArabicText)) {
        if (CP <= 0) {
            w = 1;
            return L.RectWidth;
        }
        if (CP >= L.CharPLen) {
            int32_t widths = 0;
            for (int64_t i = L.CharStart; i < int64_t(L.CharStart) + L.CharPLen; ++i)
                if (inMeasured(i)) widths += CharPos[size_t(i)].Width;
            w = 1;
            return L.RectWidth - widths;
        }
        const int64_t i = int64_t(L.CharStart) + CP;
        const std::vector<int32_t>& rtl = RTLCursorPositions();
        // The sign of a stored position only tells the direction, so it is dropped here. An unset
        // slot falls through to the left-to-right sum.
        if (i < int64_t(rtl.size()) && rtl[size_t(i)] != kRTLUnset) return std::abs(rtl[size_t(i)]);
    }
    if (L.CharPLen <= 0) return 0;
    // At the end of the line the last character's width is added as well. With xoff 0, 8, 8 and
    // widths of 8, offset 2 gives x 16 and w 8, while offset 3 gives x 24 and w 0.
    const bool atEnd = CP >= L.CharPLen;
    const int64_t last = int64_t(L.CharStart) + (atEnd ? L.CharPLen - 1 : std::max(CP, 0));
    int32_t x = 0;
    for (int64_t i = L.CharStart; i <= last; ++i)
        if (inMeasured(i)) x += CharPos[size_t(i)].xoff;
    if (atEnd) {
        if (inMeasured(last)) x += CharPos[size_t(last)].Width;
        w = 0;
    } else {
        w = inMeasured(last) ? CharPos[size_t(last)].Width : 0;
    }
    return x;
}

// An index past the last line gives the top of the last line, not the bottom of the paragraph.
int32_t TParagraph::LineYFromPos(int32_t lin) const {
    if (lin < 0 || LineCount() == 0) return 0;
    lin = std::min(lin, LineCount() - 1);
    int32_t y = 0;
    for (int32_t i = 0; i < lin; ++i)
        y += Lines[size_t(i)].Height;
    return y;
}

int32_t TParagraph::XFromPosInPar(int32_t posinpar) {
    int32_t w = 0;
    return LineXFromPos(LineOfPos(posinpar, false), CPOfPos(posinpar), w);
}

int32_t TParagraph::YFromPosInPar(int32_t posinpar) {
    return LineYFromPos(LineOfPos(posinpar, false));
}

// Returns a position in the paragraph, not in the line. With Found false it is only where the
// search ended, or 0 if the paragraph awaits formatting, has no lines or no right-to-left position
// matched.
int32_t TParagraph::LinePosFromX(int32_t lin, int32_t x, bool& Found) {
    Found = false;
    if (prop.contains(paprMustReformat) || LineCount() == 0) return 0;
    lin = std::clamp(lin, 0, LineCount() - 1);
    const TLine& L = Lines[size_t(lin)];
    const int32_t measured = std::min<int32_t>(CharCount, int32_t(CharPos.size()));
    const int32_t end = int32_t(std::min<int64_t>(int64_t(L.CharStart) + L.CharPLen, measured));
    // A stale line may start beyond the text: positions stay inside it.
    const int32_t start = std::clamp(L.CharStart, 0, CharCount);
    const std::vector<int32_t>& rtl = RTLCursorPositions();
    if (prop.contains(paprRightToLeft) && !rtl.empty()) {
        for (int32_t i = start; i < end && i < int32_t(rtl.size()); ++i) {
            const int32_t sx = rtl[size_t(i)];
            if (sx == kRTLUnset) continue;
            const int32_t width = CharPos[size_t(i)].Width;
            // A negative position is a right edge from which the character extends to the left.
            // Stored as -200 with width 10 it covers 191 to 200; stored as 200 it covers 200 to
            // 209.
            const bool hit = sx < 0 ? (x > -sx - width && x <= -sx) : (x >= sx && x < sx + width);
            if (hit) {
                Found = true;
                return i;
            }
        }
        return 0;
    }
    const int32_t res =
        FRTFProps && FRTFProps->FXPixelsPerInchCache > 0 ? FRTFProps->FXPixelsPerInchCache : 96;
    const int32_t align = AGetDefInherited(WPAT_Alignment, paralLeft);
    // In other alignments, an x in the space before the first character counts as a hit on the
    // line's start.
    if (align != paralLeft && align != paralBlock && start < end &&
        x < CharPos[size_t(start)].xoff) {
        Found = true;
        return start;
    }
    int32_t sum = 0;
    bool afterTab = false;
    int32_t tabWidth = 0;
    int32_t i = start;
    for (; i < end; ++i) {
        const TWPCharPos& cp = CharPos[size_t(i)];
        sum += cp.xoff;
        const char16_t ch = CharItem[size_t(i)];
        // Each character's zone is shifted left by m and cut short by h, so a click on the right
        // part of a character selects the next position. With every xoff and width 9 at 96 pixels
        // per inch, m and h are 3, and a character at 18 takes 15 to 24. The next takes 24 to 33,
        // with the shared 24 going to the first.
        const int32_t m = afterTab ? tabWidth : std::min(cp.xoff / 3, res / 10);
        const int32_t l = i + 1 < end ? CharPos[size_t(i + 1)].xoff : cp.Width;
        // Objects keep nearly their whole width. A tab keeps about its first quarter: 40 wide
        // gives h 30. The rest falls to the character after it, whose m is the tab's full width.
        int32_t h;
        if (ch <= WPObjCharClosing || IsCharObject(i))
            h = 1;
        else if (ch == kTab)
            h = l * 3 / 4;
        else if (afterTab)
            h = 0;
        else
            h = std::min(cp.Width / 3, res / 10);
        if (sum - m <= x && x <= sum + l - h) {
            Found = true;
            return i;
        }
        // The test comes after the hit check, so a character starting at or beyond x still gets
        // its chance before the scan ends.
        if (sum >= x) break;
        afterTab = ch == kTab;
        tabWidth = cp.Width;
    }
    return i;
}

// Empty paragraphs are skipped. On failure Par is this paragraph and posinpar keeps its value.
bool TParagraph::LocateNextChar(TParagraph*& Par, int32_t& posinpar) {
    const int32_t p = std::min(posinpar, CharCount - 1);
    if (p + 1 < CharCount) {
        Par = this;
        posinpar = std::max(p + 1, 0);
        return true;
    }
    for (TParagraph* n = Next(); n; n = n->Next())
        if (n->CharCount > 0) {
            Par = n;
            posinpar = 0;
            return true;
        }
    Par = this;
    return false;
}

bool TParagraph::LocatePrevChar(TParagraph*& Par, int32_t& posinpar) {
    // A position beyond the end counts as the end: with 5 characters, both 5 and 9 step back to 4.
    // From 0 the search moves to the last character of an earlier paragraph that has text.
    const int32_t p = std::min(posinpar, CharCount);
    if (p - 1 >= 0 && p - 1 < CharCount) {
        Par = this;
        posinpar = p - 1;
        return true;
    }
    for (TParagraph* q = prev(); q; q = q->prev())
        if (q->CharCount > 0) {
            Par = q;
            posinpar = q->CharCount - 1;
            return true;
        }
    Par = this;
    return false;
}

// ---------------------------------------------------------------------------
// Heights

namespace {

// Objects placed relative to the paragraph: one that takes whole lines and
// sits below its character adds its height and offset; with the document
// rule that kept paragraphs count their images, the paragraph reaches at
// least to the object's bottom.
int32_t AddParagraphRelativeObjects(TParagraph* p, int32_t h) {
    if (!p->HasObjects() || p->CharPos.empty()) return h;
    TWPDocumentLink* doc = p->BlockLink() ? p->BlockLink()->DocumentLink() : nullptr;
    const bool keepNImages = doc && doc->HasFormatOption(TWPDocFormatOption::KeepNUsesParImages);
    const int32_t measured = std::min<int32_t>(p->CharCount, int32_t(p->CharPos.size()));
    int32_t result = h;
    for (int32_t i = 0; i < measured; ++i) {
        TWPTextObj* obj = p->GetObjectRef(i);
        if (!obj || !obj->Mode().contains(wpobjRelativeToParagraph)) continue;
        const int32_t objHeight = YPixels(p, obj->Height());
        const int32_t offset = YPixels(p, obj->RelY());
        // Whole-line objects accumulate, while the others only raise the running result. An object
        // 30 high at offset 20, below a character 12 high, adds 50.
        if (obj->Wrap() == wpwrUseWholeLine && offset > p->CharPos[size_t(i)].Height)
            result += objHeight + offset;
        else if (keepNImages)
            result = std::max(result, offset + objHeight);
    }
    return result;
}

// A table is the sum of its rows, a row the tallest of its cells, and anything else the sum of its
// lines. A table returns early, so its own padding and borders are not added.
int32_t HeightOf(TParagraph* p, bool UseSpacing, int depth) {
    if (depth > kMaxHeightDepth) return 0;
    int32_t h = 0;
    int32_t v = 0;
    if (p->ParagraphType() == wpIsTable) {
        for (TParagraph* r = p->ChildPar(); r; r = r->NextPar())
            h += HeightOf(r, UseSpacing, depth + 1);
        return h;
    }
    if (p->ParagraphType() == wpIsTableRow) {
        // A fixed box height replaces measuring the cells, and then the minimum and maximum are
        // not consulted either.
        if (p->AGet(WPAT_BoxHeight, v)) {
            h = YPixels(p, v);
        } else {
            for (TParagraph* c = p->ChildPar(); c; c = c->NextPar())
                if (!c->prop.contains(paprRowMergeFirst))
                    h = std::max(h, HeightOf(c, UseSpacing, depth + 1));
            if (p->AGet(WPAT_BoxMinHeight, v)) h = std::max(h, YPixels(p, v));
            // Applied after the minimum, so the maximum wins where they conflict: at least 60 and
            // at most 40 gives 40.
            if (p->AGet(WPAT_BoxMaxHeight, v)) h = std::min(h, YPixels(p, v));
        }
    } else {
        for (int32_t i = 0; i < p->LineCount(); ++i)
            h += p->LineHeight(i);
        h = AddParagraphRelativeObjects(p, h);
        // Only a cell includes its children; for other paragraphs just their own lines and objects
        // count.
        if (p->IsCell())
            for (TParagraph* c = p->ChildPar(); c; c = c->NextPar())
                h += HeightOf(c, UseSpacing, depth + 1);
        if (UseSpacing)
            h += YPixels(p, p->AGetDef(WPAT_SpaceBefore, 0)) +
                 YPixels(p, p->AGetDef(WPAT_SpaceAfter, 0));
    }
    if (UseSpacing) {
        // The general padding and border values are defaults for a side that sets none of its own.
        // Rows get these too, unlike the space before and after.
        const int32_t all = p->AGetDef(WPAT_PaddingAll, 0);
        const int32_t border = p->AGetDef(WPAT_BorderWidth, 0);
        h += YPixels(p, p->AGetDef(WPAT_PaddingTop, all)) +
             YPixels(p, p->AGetDef(WPAT_PaddingBottom, all)) +
             YPixels(p, p->AGetDef(WPAT_BorderWidthT, border)) +
             YPixels(p, p->AGetDef(WPAT_BorderWidthB, border));
    }
    return h;
}

} // namespace

int32_t TParagraph::Height(bool UseSpacing) {
    return HeightOf(this, UseSpacing, 0);
}

// The paragraph that ends the chain is included. If the first two are kept with the next and the
// third is not, the result is the height of all three.
int32_t TParagraph::HeightKeepN(bool UseSpacing) {
    int32_t h = Height(UseSpacing);
    for (TParagraph* p = this; p->FNextPar && p->AGetDefInherited(WPAT_ParKeepN, 0) != 0;) {
        p = p->FNextPar;
        h += p->Height(UseSpacing);
    }
    return h;
}

// A plain sum of line heights. Unlike Height, it ignores spacing, box heights and placed objects,
// counts merged cells in a row and adds the children of every other kind.
int32_t TParagraph::HeightTotal() const {
    int32_t h = 0;
    if (FParagraphType == wpIsTableRow) {
        for (TParagraph* c = FChildPar; c; c = c->FNextPar)
            h = std::max(h, c->HeightTotal());
        return h;
    }
    for (const TLine& L : Lines)
        h += L.Height;
    for (TParagraph* c = FChildPar; c; c = c->FNextPar)
        h += c->HeightTotal();
    return h;
}

// The result is the tallest measured character. A paragraph of at most one character gives
// _DefaultHeight, and one with no measured characters gives 0.
int32_t TParagraph::MinCHeight() const {
    if (CharCount <= 1) return _DefaultHeight;
    int32_t h = 0;
    const int32_t measured = std::min<int32_t>(CharCount, int32_t(CharPos.size()));
    for (int32_t i = 0; i < measured; ++i)
        h = std::max<int32_t>(h, CharPos[size_t(i)].Height);
    return h;
}

// ---------------------------------------------------------------------------
// Page of a line

int32_t TParagraph::LinePageNr(int32_t lin) {
    // Pages are numbered from 0 in the search, and -1 means the line is not shown. When no page
    // lists the line, the stored pagenr is returned.
    if (prop.contains(paprHidden)) return -1;
    if (FParentPar &&
        (FParentPar->prop.contains(paprIsCollapsed) || FParentPar->prop.contains(paprHidden)))
        return -1;
    if (!FBlock) return pagenr;
    const int32_t count = FBlock->PageCount();
    TParagraph* row = FParagraphType == wpIsTableRow ? this : ParentRow();
    // A footer row is searched from the last page back and a header row from the first page on,
    // which settles the answer when several pages list the same line.
    if (row && row->prop.contains(paprIsFooter)) {
        for (int32_t page = count - 1; page >= 0; --page)
            if (FBlock->PageListsLine(page, this, lin)) return page;
        return pagenr;
    }
    const bool header = row && row->prop.contains(paprIsHeader);
    // The search starts near the stored page and then covers those before it. With pagenr 5 and 8
    // pages it tries 4 to 7, then 3 down to 0.
    for (int32_t page = header ? 0 : std::max(pagenr - 1, 0); page < count; ++page)
        if (FBlock->PageListsLine(page, this, lin)) return page;
    for (int32_t page = std::min(pagenr - 2, count - 1); page >= 0; --page)
        if (FBlock->PageListsLine(page, this, lin)) return page;
    return pagenr;
}

// ---------------------------------------------------------------------------
// Right-to-left positions

void TParagraph::InitRTLCursorPos() {
    ClearRTLCursorPos();
}

const std::vector<int32_t>& TParagraph::RTLCursorPositions() const {
    // The shared empty vector lets the method return a reference even when the paragraph has no
    // rare data.
    static const std::vector<int32_t> none;
    return RareOrNull() ? RareOrNull()->RTLCursorPos : none;
}

void TParagraph::SetRTLCursorPos(int32_t position, int32_t Value, int32_t Wid, bool IsRTL) {
    TRare& rare = Rare();
    // Both arrays grow together, so one index serves position and width. New slots are marked
    // unset until they are written.
    if (int32_t(rare.RTLCursorPos.size()) < CharCount) {
        rare.RTLCursorPos.resize(size_t(CharCount), kRTLUnset);
        rare.RTLCursorPosW.resize(size_t(CharCount), 0);
    }
    if (position < 0 || position >= CharCount) return;
    rare.RTLCursorPos[size_t(position)] = IsRTL ? -Value : Value;
    rare.RTLCursorPosW[size_t(position)] = Wid;
}

// The outputs are written only after the last check, so a false result leaves x, h and w
// untouched.
bool TParagraph::GetRTLCursorPos(int32_t position, int32_t& x, int32_t& h, int32_t& w) const {
    if (CharCount <= 0) return false;
    int32_t p = position;
    bool after = false;
    // A position at the end, or on a line feed with text before it, has no place of its own and is
    // measured from the character before.
    if (p >= CharCount) {
        p = CharCount - 1;
        after = true;
    } else if (p >= 0 && CharItem[size_t(p)] == kLineFeed) {
        p = p > 0 ? p - 1 : p;
        after = true;
    }
    if (!RareOrNull()) return false;
    const std::vector<int32_t>& RTLCursorPos = RareOrNull()->RTLCursorPos;
    const std::vector<int32_t>& RTLCursorPosW = RareOrNull()->RTLCursorPosW;
    if (p < 0 || p >= int32_t(RTLCursorPos.size()) || p >= int32_t(RTLCursorPosW.size()))
        return false;
    const int32_t stored = RTLCursorPos[size_t(p)];
    if (stored == kRTLUnset) return false;
    h = p < int32_t(CharPos.size()) ? CharPos[size_t(p)].Height : 0;
    x = std::abs(stored);
    w = RTLCursorPosW[size_t(p)];
    // A width of at most 1 is replaced by that of the preceding character. This must come before
    // the next step, which adds the width: x 150 and width 8 give 158 at the end.
    if (std::abs(w) <= 1 && p > 0) w = RTLCursorPosW[size_t(p - 1)];
    if (after) x += std::abs(w);
    if (stored < 0) w = -w;
    return true;
}

} // namespace verbora
