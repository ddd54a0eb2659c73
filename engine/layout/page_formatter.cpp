#include "engine/layout/page_formatter.h"
#include "engine/layout/page_formatter_speed.h"

#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/label_def.h"
#include "engine/document/section_props.h"
#include "engine/model/attr_codes.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_units.h"
#include "platform/numbers.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace verbora {

using kesto::platform::EWPException;
using kesto::platform::MulDiv;

namespace {

int32_t gPageLimit = WPDefaultReformatPageLimit;
int32_t gStepLimit = WPDefaultReformatStepLimit;
int gStarted = 0;
std::unique_ptr<TWPSTDRTFBlockFormatter> gFormatter;

// The pages a walk skips looking for one with a free rectangle.
constexpr int32_t MaxPagesWithoutRect = 1000;
// Each FormatBlock call starts its step counter here.
constexpr int32_t FirstStep = 100;

bool IsBlankChar(char16_t c) {
    return c == 32 || c == 9 || c == 160;
}
bool IsBreakSign(char16_t c) {
    return c == u'+' || c == u'-' || c == u',' || c == u'.';
}
bool IsDigitChar(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// One line being built: the characters from CharStart, its geometry on the
// page and the spacing above it.
struct TOpenLine {
    int32_t CharStart = 0;
    int32_t CharLen = 0;
    int32_t x = 0;
    int32_t w = 0; // usable width
    int32_t h = 0;
    int32_t base = 0;
    int32_t spaceAbove = 0;
    bool hardEnd = false; // ended by a line feed
    int32_t rectH = 0;    // height of the free rectangle the line goes into
};

// The state of one Format pass; freed on every way out.
class TFormatRun {
public:
    TFormatRun(TWPRTFDataBlock* block, const TPassSetup& setup, TPassResult& result)
        : FBlock(block), FDoc(block->DataCollection()), FProps(block->RTFProps()),
          FFromPage(setup.FromPage), FToPage(setup.ToPage), FSetup(setup), FResult(result) {
        FXRes = FProps && FProps->FXPixelsPerInchCache > 0 ? FProps->FXPixelsPerInchCache : 96;
        FYRes = FProps && FProps->FYPixelsPerInchCache > 0 ? FProps->FYPixelsPerInchCache : 96;
        FScreenPixel =
            int32_t(std::nearbyint(double(FXRes) / std::max(1, WPScreenResolution()) + 0.49));
    }
    ~TFormatRun() { CleanUp(); }

    void Pass(TParagraph* startpar);

private:
    TWPVirtPage* Page(const TReformatProp& prop) { return FBlock->GetPages(prop.pagenr); }
    TWPVirtPagePrintRect* Rect(const TReformatProp& prop) {
        return Page(prop)->GetFreeRect(prop.rectnr);
    }
    int32_t BottomLimit(const TReformatProp& prop);
    bool SinglePageBlock() const {
        return FBlock->Kind() != wpIsBody && FBlock->Kind() != wpIsFootnote &&
               !FBlock->FAllowMultiPage;
    }

    void FormatBlock(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop, int32_t level);
    void FormatTextPar(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                       int32_t level, bool withChildren, int32_t breakBeforeLine = -1);
    // Lays a text paragraph out with the keep rules (keep together, widows,
    // orphans): it is retried at most once.
    void FormatTextParKept(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                           int32_t level, bool withChildren);
    // Takes back what was laid out after a snapshot: the snapshot's page
    // keeps its first lines and images, the later pages up to `lastPage`
    // are emptied.
    void CutBack(const TReformatProp& snap, int32_t lines, int32_t images, int32_t lastPage);
    // Finds the characters of the line starting at `pos` for the usable
    // width; answers the position after the line.
    int32_t BreakLine(TParagraph* par, int32_t pos, int32_t maxLen, bool noWrap, TOpenLine& line);
    void ApplyLineSpacing(TParagraph* par, TOpenLine& line, int32_t lineNr);
    void FinishLine(TParagraph* par, TReformatProp& prop, TOpenLine& line, int32_t lineNr,
                    bool lastLine, int32_t padB, int32_t spaceAfter, uint32_t extraFlags);
    bool NextPage(TReformatProp& prop, TParagraph* par, bool hard);
    bool NeedsPageBreakBefore(TParagraph* par);
    // Moves a keep-with-next chain that fits a page but not the rest of
    // this one to the next page (once per page).
    void KeepWithNext(TParagraph* par, TReformatProp& prop);
    void CenterPagesVertically();
    void CleanUp();
    // Notes the state at the start of page `pagenr` for a later resume.
    void NoteStartState(const TReformatProp& prop, TParagraph* par);

    TWPRTFDataBlock* FBlock;
    TWPRTFDataCollectionBase* FDoc;
    TWPRTFProps* FProps;
    int32_t FFromPage;
    int32_t FToPage;
    const TPassSetup& FSetup;
    TPassResult& FResult;
    int32_t FXRes = 96, FYRes = 96;
    TParagraph* FStartPar = nullptr;
    int32_t FPageNrBase = 0;
    int32_t FEmptyPagesBeyondLimit = 0;
    bool FInNextPage = false;
    bool FOverflow = false;
    bool FCleaned = false;
    // The page a keep-with-next chain was moved to or found too tall on.
    int32_t FKeepNPage = -1;
    // One screen pixel in layout pixels: a tolerance of width and height tests.
    int32_t FScreenPixel = 1;
    // The paragraph of the last line finished (a page advance inside it
    // does not start a page at it).
    TParagraph* FPlacedPar = nullptr;
    // Merge-state objects handed to paragraphs during the pass.
    std::vector<TParagraph*> FWorkList;
};

int32_t TFormatRun::BottomLimit(const TReformatProp& prop) {
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!r) return 0;
    int32_t maxh = r->maxh;
    const bool labels = FDoc->LabelDef() && FDoc->LabelDef()->Active();
    if (FDoc->FormatOptionsEx2().contains(wpfIgnoreSoftPagebreaks) ||
        (labels && !FDoc->FormatOptionsEx2().contains(wpfLabelAllowSoftPagebreak)))
        maxh *= 3;
    return r->Y + maxh;
}

void TFormatRun::CleanUp() {
    if (FCleaned) return;
    FCleaned = true;
    kesto::platform::StringList& marks = FBlock->BookmarkListNotInUse();
    marks.Sort();
    FBlock->ToggleBookmarkList();
    for (TParagraph* p : FWorkList)
        if (p) p->_TemporaryParams.reset();
    FWorkList.clear();
    FBlock->FCurrentFormatPar = nullptr;
    FBlock->FCurrentFormatPosInPar = 0;
}

void TFormatRun::KeepWithNext(TParagraph* par, TReformatProp& prop) {
    if (FDoc->FormatOptionsEx2().contains(wpfNewKeepNSupport) ||
        FDoc->FormatOptions().contains(wpfIgnoreKeepN) || prop.table_col > 0 ||
        prop.footerheight < -99000 || par->AGetDefInherited(WPAT_ParKeepN, 0) == 0 ||
        FKeepNPage == prop.pagenr || prop.YOff <= 0)
        return;
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!r) return;
    const int32_t limit = BottomLimit(prop);
    const int32_t y = r->Y + prop.YOff;
    // The heights the paragraphs had when last laid out; the paragraph
    // after the last keep-with-next one belongs to the chain.
    int32_t sum = 0;
    for (TParagraph* q = par; q; q = q->NextPar()) {
        sum += q->Height(true);
        if (y + sum >= limit || q->AGetDefInherited(WPAT_ParKeepN, 0) == 0) break;
    }
    if (sum > r->maxh + prop.footerheight) {
        FKeepNPage = prop.pagenr;
    } else if (y + sum > limit + 2 * FScreenPixel) {
        if (NextPage(prop, par, false)) FKeepNPage = prop.pagenr;
    }
}

// Moves the text of every page with lines to the page's vertical middle; a
// text taller than the page moves up.
void TFormatRun::CenterPagesVertically() {
    const int32_t count =
        FBlock->Kind() == wpIsBody || FBlock->Kind() == wpIsFootnote ? FBlock->_PageListCount() : 1;
    // Pages before the pass's first page were centred when laid out.
    for (int32_t i = std::max(0, FFromPage); i < count; ++i) {
        TWPVirtPage* page = FBlock->GetPages(i);
        if (!page || page->LineCount() == 0) continue;
        int32_t minY = INT32_MAX, maxY = INT32_MIN;
        for (int32_t n = 0; n < page->LineCount(); ++n) {
            const TWPVirtPageImageLineRef* l = page->LineAt(n);
            minY = std::min(minY, l->Y);
            maxY = std::max(maxY, l->Y + l->h);
        }
        const int32_t d = (page->Height() - (maxY - minY)) / 2 - minY;
        if (d == 0) continue;
        for (int32_t n = 0; n < page->LineCount(); ++n)
            page->LineAt(n)->Y += d;
        for (int32_t n = 0; n < page->ImageRefCount(); ++n)
            if (TWPVirtPageImage* img = page->GetImageRef(n)) img->y += d;
    }
}

bool TFormatRun::NeedsPageBreakBefore(TParagraph* par) {
    if (FDoc->FormatOptionsEx2().contains(wpfIgnoreHardPagebreaks) || par->Hidden()) return false;
    if (FBlock->FInSpecialReformat) return false;
    return par->prop.contains(paprNewPage);
}

bool TFormatRun::NextPage(TReformatProp& prop, TParagraph* par, bool hard) {
    if (FInNextPage) return false;
    FInNextPage = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{FInNextPage};
    prop.parminheight = 0;
    TWPVirtPage* page = Page(prop);
    // A page too small for any line would make pages without end.
    if (prop.pagenr > gPageLimit && page->LineCount() == 0) {
        if (FEmptyPagesBeyondLimit >= WPReformatEmptyPagesAllowed) {
            FDoc->_PageSizeToSmallError = true;
            throw EWPException(QString::fromLatin1(WPMsgPageTooSmall) +
                               QString::number(gPageLimit) + QLatin1Char(']'));
        }
        ++FEmptyPagesBeyondLimit;
    } else {
        FEmptyPagesBeyondLimit = 0;
    }
    if (prop.LastLinePage == prop.pagenr)
        if (TWPVirtPageImageLineRef* l = page->LineAt(prop.LastLineNr))
            l->lineflags |= WPLineFlagContinues;
    if ((FBlock->FInSpecialReformat && !FBlock->FAllowMultiPage) || SinglePageBlock()) {
        FOverflow = true;
        return false;
    }
    ++prop.pagenr;
    page = FBlock->GetPages(prop.pagenr);
    (void)hard;
    page->SetLineCount(0);
    page->SetPagenrOffset(FPageNrBase);
    page->SetSectionID(FDoc->NewSectionIDInReformat());
    if (par) {
        // Only a page that opens with the paragraph's first line starts at
        // it: a speed reformat lays its start paragraph out from the top.
        page->SetStartPar(par != FPlacedPar ? par : nullptr);
        page->SetLastTextPar(par);
    }
    prop.YOff = 0;
    prop.rectnr = 0;
    prop.IsNewPage = true;
    if (const TWPVirtPagePrintRect* r = Rect(prop)) prop.area_w = r->w;
    prop.area_x = 0;
    return true;
}

void TFormatRun::NoteStartState(const TReformatProp& prop, TParagraph* par) {
    std::vector<TPageStartState>* starts = FSetup.Starts;
    if (!starts || prop.pagenr < 0) return;
    if (int32_t(starts->size()) <= prop.pagenr) starts->resize(size_t(prop.pagenr) + 1);
    TPageStartState& st = (*starts)[size_t(prop.pagenr)];
    if (st.StartPar) return; // the first paragraph begun on the page counts
    const TWPVirtPage* page = FBlock->GetAPage(prop.pagenr);
    if (!page) return;
    st.StartPar = par;
    st.Prop = prop;
    st.PageLines = page->LineCount();
    st.PageImages = page->ImageRefCount();
    st.LastPrintedYPos = page->LastPrintedYPos();
    st.LastPrintedXPos = page->LastPrintedXPos();
    st.MaxYOnPage = page->Fmaxy_on_page;
    st.PageNrBase = FPageNrBase;
    st.SectionID = FDoc->NewSectionIDInReformat();
    st.NewSectionPageOffset = FDoc->FNewSectionPageOffset;
    st.EmptyPagesBeyondLimit = FEmptyPagesBeyondLimit;
    st.KeepNPage = FKeepNPage;
}

int32_t TFormatRun::BreakLine(TParagraph* par, int32_t pos, int32_t maxLen, bool noWrap,
                              TOpenLine& line) {
    const int32_t n = par->CharCount;
    int32_t width = 0;
    int32_t lastBreak = -1;
    int32_t i = pos;
    line.h = line.base = 0;
    line.hardEnd = false;
    auto charW = [&](int32_t k) -> int32_t {
        if (size_t(k) >= par->CharPos.size()) return 0;
        if (size_t(k) < par->CharAttr.size() && (par->CharAttr[size_t(k)] & WPCharFlagHidden))
            return 0;
        return par->CharPos[size_t(k)].Width;
    };
    while (i < n) {
        const char16_t c = par->CharItem[size_t(i)];
        if (c == 10) {
            ++i;
            line.hardEnd = true;
            break;
        }
        const int32_t cw = charW(i);
        if (maxLen > 0 && i - pos >= maxLen && c != 32 && c != u'-') {
            if (lastBreak > pos) i = lastBreak;
            break;
        }
        // Blanks may hang over the right edge; anything else that does not
        // fit ends the line at the last break opportunity.
        if (!noWrap && i > pos && !IsBlankChar(c) && width + cw > line.w) {
            if (lastBreak > pos) i = lastBreak;
            break;
        }
        width += cw;
        if (size_t(i) < par->CharPos.size()) {
            TWPCharPos& cp = par->CharPos[size_t(i)];
            cp.xoff = uint16_t(i == pos ? 0 : charW(i - 1));
        }
        ++i;
        if (IsBlankChar(c)) {
            lastBreak = i;
        } else if (IsBreakSign(c) && par->IsWordDelimiter(i - 1) && i < n) {
            const char16_t next = par->CharItem[size_t(i)];
            if (!IsBreakSign(next) && !IsDigitChar(next) && !IsBlankChar(next)) lastBreak = i;
        }
    }
    line.CharStart = pos;
    line.CharLen = i - pos;
    for (int32_t k = pos; k < i && size_t(k) < par->CharPos.size(); ++k) {
        TWPCharPos& cp = par->CharPos[size_t(k)];
        // A character taller than 8 inches and than the rectangle would
        // start page after page; it is cut to the rectangle.
        if (line.rectH > 10 && cp.Height > 8 * FYRes && cp.Height > line.rectH) {
            const int32_t cut = line.rectH - 10;
            cp.BASE = uint16_t(MulDiv(cp.BASE, cut, cp.Height));
            cp.Height = uint16_t(cut);
        }
        line.h = std::max<int32_t>(line.h, cp.Height);
        line.base = std::max<int32_t>(line.base, cp.BASE);
    }
    return i;
}

// Line height percentage, exact and minimum spacing.
void TFormatRun::ApplyLineSpacing(TParagraph* par, TOpenLine& line, int32_t lineNr) {
    if (par->Hidden()) return;
    int32_t sb = 0, sa = 0, lhMin = 0, lhMult = 0;
    par->AGetSpacing(FYRes, sb, sa, lhMin, lhMult);
    const int32_t h0 = line.h;
    int32_t h = h0;
    int32_t base = line.base;
    int32_t shift = 0;
    if (lhMult >= 1) {
        h = int32_t(int64_t(h) * lhMult / 100);
    } else if (lhMin < 0) {
        shift = (h + lhMin) / 2;
        base -= shift;
        h = -lhMin;
    } else if (lhMin > 0) {
        h = std::max(h, lhMin);
    }
    if (h0 - h > line.spaceAbove + shift) {
        if (base > h) base = h * 4 / 5;
        if (!par->prop.contains(paprIsTable) || lineNr > 0) line.spaceAbove = 0;
    }
    if (h < base) base = h;
    // The exact spacing has already placed the base.
    if (h > h0 && lhMin >= 0) base += (h - h0) / 2;
    line.h = h;
    line.base = std::max(base, 0);
}

void TFormatRun::FinishLine(TParagraph* par, TReformatProp& prop, TOpenLine& line, int32_t lineNr,
                            bool lastLine, int32_t padB, int32_t spaceAfter, uint32_t extraFlags) {
    FPlacedPar = par;
    const int32_t h = line.h;
    const int32_t base = line.base;
    const int32_t after = lastLine ? spaceAfter + padB : 0;
    TWPVirtPagePrintRect* r = Rect(prop);
    TWPVirtPage* page = Page(prop);
    const int32_t top = (r ? r->Y : 0) + prop.YOff;
    TWPVirtPageImageLineRef rec;
    rec.Par = par;
    rec.x = line.x;
    rec.Y = top;
    rec.w = line.w;
    const int32_t total = line.spaceAbove + h + after;
    rec.h = total <= 0 ? 0 : total;
    rec.LineNr = WPClipLineValue(lineNr);
    rec.table_col = WPClipLineValue(prop.table_col);
    if (rec.h == 0) {
        rec.tybase = 0;
    } else {
        rec.tybase = WPClipLineValue(base + line.spaceAbove);
        if (rec.tybase >= rec.h) rec.tybase = uint16_t(rec.h * 4 / 5);
    }
    uint32_t flags = extraFlags;
    if (par->prop.contains(paprInActive)) flags |= WPLineFlagInActive;
    const TWPSpecialCharacterAttrKinds& k = prop.InheritedParFlags;
    if (k.contains(wpTableOfContents)) flags |= WPLineFlagTableOfContents;
    if (k.contains(wpAutomaticText)) flags |= WPLineFlagAutomaticText;
    if (k.contains(wpHyperlink)) flags |= WPLineFlagHyperlink;
    if (k.contains(wpBookmarkedText)) flags |= WPLineFlagBookmark;
    if (k.contains(wpProtectedText)) flags |= WPLineFlagProtected;
    if (prop.LastLinePage != prop.pagenr) flags |= WPLineFlagFirstOnPage;
    rec.lineflags = flags;

    if (FBlock->FInSpecialReformat) {
        FBlock->FTextHeight = std::max(FBlock->FTextHeight, rec.Y + rec.h);
        if (line.CharLen > 0 || par->prop.contains(paprIsTable))
            FBlock->FAbsoluteTextHeight = std::max(FBlock->FAbsoluteTextHeight, rec.Y + rec.h);
    }
    prop.YOff += total;

    const int32_t idx = page->AddLine(rec, prop.rectnr);
    if (prop.LastLinePage == prop.pagenr)
        if (TWPVirtPageImageLineRef* prev = page->LineAt(prop.LastLineNr))
            prev->NextLineNr = WPClipLineValue(idx);
    prop.LastLineNr = idx;
    prop.LastLinePage = prop.pagenr;
    prop.IsNewPage = false;
    page->SetLastPrintedYPos(rec.Y + rec.h);
    page->SetLastPrintedXPos(std::max(page->LastPrintedXPos(), rec.x + rec.w));
    page->Fmaxy_on_page = std::max(page->Fmaxy_on_page, rec.Y + rec.h);

    TLine tl;
    tl.CharStart = line.CharStart;
    tl.CharPLen = line.CharLen;
    tl.RectWidth = line.w;
    tl.PageNum = std::max(0, prop.pagenr - FPageNrBase);
    tl.Height = WPClipLineValue(h);
    tl.BASE = WPClipLineValue(base);
    tl.PageLineNr = WPClipLineValue(idx + 1);
    par->MakeLine(lineNr, tl);
}

void TFormatRun::CutBack(const TReformatProp& snap, int32_t lines, int32_t images,
                         int32_t lastPage) {
    TWPVirtPage* first = FBlock->GetAPage(snap.pagenr);
    FPlacedPar = nullptr; // the paragraph is laid out again from its start
    if (!first) return;
    first->SetLineCount(lines);
    first->DeleteImageRefsUntil(images);
    if (snap.LastLinePage == snap.pagenr)
        if (TWPVirtPageImageLineRef* l = first->LineAt(snap.LastLineNr)) {
            l->NextLineNr = 0;
            l->lineflags &= ~WPLineFlagContinues;
        }
    first->TextHeight();
    first->Fmaxy_on_page = first->LastPrintedYPos();
    for (int32_t i = snap.pagenr + 1; i <= lastPage; ++i)
        if (TWPVirtPage* pg = FBlock->GetAPage(i)) {
            pg->SetLineCount(0);
            pg->FreeImages();
            pg->ClearLastPrintedYPos();
            pg->Fmaxy_on_page = 0;
        }
}

void TFormatRun::FormatTextParKept(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                                   int32_t level, bool withChildren) {
    const TWPFormatOptions fo = FDoc->FormatOptions();
    const bool widows = fo.contains(wpfAvoidWidows), orphans = fo.contains(wpfAvoidOrphans);
    const bool rules = !fo.contains(wpfIgnoreKeep) || widows || orphans;
    if (!rules || prop.footerheight < -99000 || par->Hidden()) {
        FormatTextPar(par, prop, tableprop, level, withChildren);
        return;
    }
    const TReformatProp snap = prop;
    TWPVirtPage* snapPage = Page(prop);
    const int32_t snapLines = snapPage->LineCount();
    const int32_t snapImages = snapPage->ImageRefCount();
    const bool keepTogether = !fo.contains(wpfIgnoreKeep) && par->AGetParKeep(false);
    FormatTextPar(par, prop, tableprop, level, withChildren);
    // Only a paragraph that ran from its page onto the next one, after
    // other text on its first page, can be helped by moving.
    if (FOverflow || prop.pagenr != snap.pagenr + 1 || snapLines == 0) return;
    const int32_t count = par->LineCount();
    const int32_t firstPageNum = std::max(0, snap.pagenr - FPageNrBase);
    int32_t onFirst = 0;
    for (const TLine& l : par->Lines)
        if (l.PageNum == firstPageNum) ++onFirst;
    const int32_t onLast = count - onFirst;
    if (onFirst == 0) return;
    const int32_t lastPage = prop.pagenr;
    if (keepTogether || (widows && count >= 2 && onFirst == 1)) {
        CutBack(snap, snapLines, snapImages, lastPage);
        prop = snap;
        par->Lines.clear();
        if (!NextPage(prop, par, false) || FOverflow) return;
        FormatTextPar(par, prop, tableprop, level, withChildren);
    } else if (orphans && count >= 2 && onLast == 1) {
        CutBack(snap, snapLines, snapImages, lastPage);
        prop = snap;
        par->Lines.clear();
        FormatTextPar(par, prop, tableprop, level, withChildren, count - 2);
    }
}

void TFormatRun::FormatTextPar(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                               int32_t level, bool withChildren, int32_t breakBeforeLine) {
    for (TLine& l : par->Lines)
        l.PageLineNr = 0;
    int32_t maxLen = 0;
    if (!par->AGet(WPAT_paresK, maxLen) || maxLen < 1) maxLen = 0;
    const bool noWrap =
        FDoc->FormatOptionsEx2().contains(wpfIgnoreSoftParagraphbreaks) ||
        (FDoc->FormatOptionsEx().contains(wpAllow_WPAT_NoWrap) && par->AGetDef(WPAT_NoWrap, 0));
    par->FStartLineNr = prop.StartLineNr;
    par->SetInheritedFlags(prop.InheritedParFlags);
    par->prop.erase(paprHasHyphenation);

    const bool hidden = par->Hidden();
    int32_t sb = 0, sa = 0, lhMin = 0, lhMult = 0;
    par->AGetSpacing(FYRes, sb, sa, lhMin, lhMult);
    auto tw = [&](uint8_t code) {
        int32_t v = 0;
        if (!par->AGet(code, v)) par->AGetInherited(code, v);
        return MulDiv(v, FXRes, 1440);
    };
    const int32_t indL = tw(WPAT_IndentLeft), indR = tw(WPAT_IndentRight),
                  indF = tw(WPAT_IndentFirst);
    const int32_t padL = par->FPaddingL, padR = par->FPaddingR, padT = par->FPaddingT,
                  padB = par->FPaddingB;

    int32_t pos = 0;
    int32_t lineNr = 0;
    const int32_t n = hidden ? 0 : par->CharCount;
    do {
        TOpenLine line;
        // The orphan rule breaks the page before this line.
        if (lineNr == breakBeforeLine) {
            NextPage(prop, par, false);
            if (FOverflow) break;
        }
        for (;;) {
            const TWPVirtPagePrintRect* r = Rect(prop);
            const int32_t rx = r ? r->x : 0;
            line.x = rx + prop.area_x + indL + padL + (lineNr == 0 ? indF : 0);
            const int32_t right = rx + prop.area_x + prop.area_w - indR - padR;
            line.w = std::max(0, right - line.x);
            int32_t space = 0;
            if (lineNr == 0) {
                const bool dropBefore = prop.IsNewPage && !FDoc->FormatOptionsEx().contains(
                                                              wpDontIgnoreSpacebeforeOnTopOfPage);
                space = (dropBefore ? 0 : sb) + padT;
            }
            line.spaceAbove = space;
            line.rectH = r ? r->maxh : 0;
            int32_t end = pos;
            if (n > 0) {
                end = BreakLine(par, pos, maxLen, noWrap, line);
            } else {
                line.CharStart = pos;
                line.CharLen = 0;
                line.h = hidden ? 0 : par->_DefaultHeight;
                line.base = hidden ? 0 : par->_DefaultBase;
            }
            ApplyLineSpacing(par, line, lineNr);
            space = line.spaceAbove;
            const bool last = end >= n;
            const int32_t need = space + line.h + (last ? sa + padB : 0);
            const int32_t y = (r ? r->Y : 0) + prop.YOff;
            // A line that does not fit goes to the next page; at the top of
            // a page only when the page could never hold it.
            const bool fits = hidden || y + need <= BottomLimit(prop);
            if (!fits && (prop.YOff > 0 || !r || line.h > r->maxh)) {
                const bool advanced = NextPage(prop, par, false);
                if (FOverflow) break;
                if (advanced) continue;
            }
            FinishLine(par, prop, line, lineNr, last, padB, sa,
                       (n == 0 && line.h == 0 && !hidden) ? WPLineFlagEmptyParNoHeight : 0);
            ++prop.StartLineNr;
            ++lineNr;
            pos = end;
            break;
        }
        // A one-page block cuts off what does not fit.
        if (FOverflow) break;
        // A cell narrower than half an inch keeps the rest on its last line
        // after seven lines.
        if (prop.table_col > 0 && prop.area_w < FXRes / 2 && lineNr >= 7) break;
    } while (pos < n);
    par->LimitLines(lineNr);
    if (!FOverflow && withChildren && par->HasChildren() && !par->prop.contains(paprIsCollapsed)) {
        TReformatProp sub = prop;
        FormatBlock(par->ChildPar(), sub, tableprop, level + 1);
        prop.TakePositionFrom(sub);
        prop.IsNewPage = sub.IsNewPage;
    }
}

void TFormatRun::FormatBlock(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                             int32_t level) {
    int32_t steps = FirstStep;
    for (TParagraph* p = par; p && !FOverflow; p = prop.OnlyThis ? nullptr : p->NextPar()) {
        if (level == 0) NoteStartState(prop, p);
        if (p->prop.contains(paprMustInit)) {
            FBlock->InitializePar(p);
        } else if (TWPRTFEngineBasis* e = FDoc->RTFEngine()) {
            e->InitParPadding(FBlock, p);
        }
        TWPVirtPage* page = Page(prop);
        if (level == 0 && page->LineCount() == 0) page->SetStartPar(p);
        const TWPParagraphType kind = p->ParagraphType();
        const bool isTable = kind == wpIsTable || kind == wpIsTableRow;
        if (!FBlock->FInSpecialReformat && !isTable && kind != wpIsReportGroup)
            page->SetLastTextPar(p);
        FBlock->FCurrentFormatPar = p;
        FBlock->FCurrentFormatPosInPar = 0;
        p->prop.erase(paprMustReformat);
        if (++steps > gStepLimit) throw EWPException(QString::fromLatin1(WPMsgProblemInText));

        // Tables are laid out by the table level, which is not part of this
        // formatter yet: their rows and cells get no lines.
        if (isTable) continue;

        if (NeedsPageBreakBefore(p)) {
            if (p == FStartPar) {
                page->SetStartedWithFF(true);
            } else {
                if (NextPage(prop, p, true)) {
                    Page(prop)->SetStartedWithFF(true);
                    Page(prop)->SetStartPar(p);
                }
                if (FOverflow) break;
            }
        }
        KeepWithNext(p, prop);
        if (FOverflow) break;
        // A speed reformat ends once it has passed the last changed page.
        if (FSetup.Speed && FToPage >= 0 && FToPage < prop.pagenr) {
            FResult.StoppedAfterToPage = true;
            break;
        }
        p->pagenr = prop.pagenr - FPageNrBase;

        TReformatProp sub = prop;
        const int32_t answer = FBlock->BeforeFormatPar(Page(prop), p, sub, prop, !p->HasChildren());
        if (answer == 1 || answer == 3) {
            if (p->ChildPar()) {
                sub.Par = p->ChildPar();
                FormatBlock(p->ChildPar(), sub, tableprop, level + 1);
                prop.TakePositionFrom(sub);
            }
            if (answer == 1) continue;
        } else if (answer == 2) {
            continue;
        }
        FormatTextParKept(p, prop, tableprop, level, answer == 0);
    }
}

void TFormatRun::Pass(TParagraph* startpar) {
    // A resumed full pass treats its first paragraph as the full pass did.
    FStartPar = FSetup.Resume ? FBlock->_FFirstPar() : startpar;
    const bool body = FBlock->Kind() == wpIsBody;
    FBlock->InitNumberTree();
    FBlock->BookmarkListNotInUse().Clear();
    FBlock->BookmarkListNotInUse().SetSorted(false);
    if (!FSetup.KeepPages) FBlock->SetLastPageCount(FBlock->_PageListCount());
    FBlock->FTextHeight = 0;
    FBlock->FAbsoluteTextHeight = 0;
    FBlock->FCurrentFormatPar = FBlock->_FFirstPar();
    FBlock->FCurrentFormatPosInPar = 0;
    if ((body || FBlock->Kind() == wpIsFootnote) && !FSetup.KeepPages) FBlock->ClearVirtPages();
    if (body) {
        for (int i = 0; i < FDoc->Count(); ++i)
            FDoc->Items(i)->SetDisplayOrder(0);
        FDoc->FCurrentDisplayOrder = 0;
    }
    const TPageStartState* resume = FSetup.Resume;
    if (resume) {
        // Resuming where a paragraph began: the section and page-number
        // base in force there.
        FPageNrBase = resume->PageNrBase;
        FEmptyPagesBeyondLimit = resume->EmptyPagesBeyondLimit;
        FKeepNPage = resume->KeepNPage;
        FDoc->SetNewSectionIDInReformat(resume->SectionID);
        FDoc->FNewSectionPageOffset = resume->NewSectionPageOffset;
        FDoc->LatelyDeletedObjects().clear();
        FBlock->FCurrentFormatPar = startpar;
    } else if (FDoc->RTFEngine() && !FBlock->FInSpecialReformat) {
        const bool labels = FDoc->LabelDef() && FDoc->LabelDef()->Active();
        if (startpar &&
            ((startpar->prop.contains(paprNewSection) && startpar->SectionID != 0) || labels)) {
            FDoc->SetNewSectionIDInReformat(startpar->SectionID);
            FDoc->FNewSectionPageOffset = 0;
        } else {
            FDoc->SetNewSectionIDInReformat(0);
            FDoc->FNewSectionPageOffset = -1;
        }
        FDoc->LatelyDeletedObjects().clear();
    }
    FBlock->fMeasurePage = false;
    TReformatProp prop;
    if (resume) prop = resume->Prop;
    prop.Par = startpar;
    int32_t pagenr = std::max(0, FFromPage);
    for (int32_t skipped = 0; skipped < MaxPagesWithoutRect; ++skipped, ++pagenr) {
        TWPVirtPage* pg = FBlock->GetPages(pagenr);
        if (!pg || pg->FreeRectCount() > 0) break;
    }
    prop.pagenr = pagenr;
    TWPVirtPage* page = FBlock->GetPages(pagenr);
    if (!page) return;
    if (TWPVirtPagePrintRect* r = page->GetFreeRect(0)) {
        if (!resume) prop.area_w = r->w;
        if (FBlock->FInSpecialReformat) r->Y = 0;
    }
    if (!body) {
        page->SetLineCount(0);
        page->SetImageRefCount(0);
    }
    // A resumed pass continues on a page that stays as it was laid out.
    if (!resume)
        page->SetSectionID(FDoc->NewSectionIDInReformat() ? FDoc->NewSectionIDInReformat()
                                                          : page->SectionID());
    TReformatProp tableprop;
    if (startpar) FormatBlock(startpar, prop, tableprop, 0);

    if (FBlock->FInSpecialReformat) {
        FBlock->FTextHeight = std::max(FBlock->FTextHeight, 0);
        FBlock->FAbsoluteTextHeight = std::max(FBlock->FAbsoluteTextHeight, 0);
        FDoc->StatusMsg(WPStatusReformat, QString::fromLatin1(WPMsgReformatSpecial) +
                                              QString::number(FBlock->FTextHeight));
    } else {
        FDoc->StatusMsg(WPStatusReformat, QString::fromLatin1(WPMsgReformatBody));
    }
    if (FDoc->FormatOptions().contains(wpfCenterOnPageVert)) CenterPagesVertically();
    CleanUp();
}

// Every page in order: the number shown and the number in its section.
void NumberPages(TWPRTFDataBlock* block, TWPRTFDataCollectionBase* doc) {
    int32_t n = 0, s = 0, prevSection = 0;
    for (int32_t i = 0; i < block->_PageListCount(); ++i) {
        TWPVirtPage* page = block->GetAPage(i);
        const int32_t id = page->SectionID();
        if (id != 0 && id != prevSection) {
            s = 0;
            if (doc->GetSectionProps(id)->Select().contains(wpsec_ResetPageNumber) ||
                doc->FormatOptionsEx2().contains(wpfSectionsRestartPageNumbers))
                n = 0;
        }
        prevSection = id;
        page->FPagenrAsDefined = n + 1;
        page->FRTFPageNrInSection = s + 1;
        ++n;
        ++s;
    }
}

} // namespace

int32_t& WPReformatPageLimit() {
    return gPageLimit;
}
int32_t& WPReformatStepLimit() {
    return gStepLimit;
}

uint16_t WPClipLineValue(int32_t v) {
    if (v <= 0) return 0;
    const uint16_t low = uint16_t(uint32_t(v) & 0xFFFFu);
    return low == 32766 ? uint16_t(1000) : low;
}

void FormatPass(TWPRTFDataBlock* block, const TPassSetup& setup, TPassResult& result) {
    TFormatRun run(block, setup, result);
    run.Pass(setup.StartPar);
}

void TWPSTDRTFBlockFormatter::Format(TWPRTFDataBlock* block, int32_t FromPage, int32_t ToPage,
                                     void* rowparams) {
    (void)rowparams;
    TWPRTFDataCollectionBase* doc = block ? block->DataCollection() : nullptr;
    if (!doc || doc->FLocked > 0) return;
    TWPRTFProps* props = block->RTFProps();
    TWPRTFStyleCollection* styles = props ? props->ParStyles() : nullptr;
    if (styles) styles->Set_OptimizedSearch(true);
    struct SearchOff {
        TWPRTFStyleCollection* s;
        ~SearchOff() {
            if (s) s->Set_OptimizedSearch(false);
        }
    } searchOff{styles};
    doc->_PageSizeToSmallError = false;
    FormatWithRepetitions(block, FromPage, ToPage);
    if (block->Kind() == wpIsBody) NumberPages(block, doc);
}

void VerboraLayoutStartup() {
    if (gStarted++ > 0) return;
    gFormatter = std::make_unique<TWPSTDRTFBlockFormatter>();
    SetGlobalRTFDataBlockFormatter(gFormatter.get());
}

void VerboraLayoutShutdown() {
    if (gStarted <= 0 || --gStarted > 0) return;
    if (GlobalRTFDataBlockFormatter() == gFormatter.get()) SetGlobalRTFDataBlockFormatter(nullptr);
    gFormatter.reset();
}

TWPSTDRTFBlockFormatter* WPStandardFormatter() {
    return gFormatter.get();
}

} // namespace verbora
