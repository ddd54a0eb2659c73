#include "engine/layout/edit_control_object.h"
#include "engine/layout/image_object.h"
#include "engine/layout/inplace_editors.h"
#include "engine/layout/line_breaker.h"
#include "engine/layout/object_paint.h"
#include "engine/layout/page_formatter_p.h"

#include "engine/layout/footnote_area.h"
#include "engine/layout/line_align.h"
#include "engine/layout/page_columns.h"
#include "engine/layout/page_formatter_flow.h"
#include "engine/layout/page_formatter_lines.h"
#include "engine/layout/page_formatter_numbering.h"
#include "engine/layout/paragraph_objects.h"
#include "engine/layout/tab_stops.h"
#include "engine/layout/table_format.h"

#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/label_def.h"
#include "engine/document/section_props.h"
#include "engine/model/attr_codes.h"
#include "engine/model/line_generation.h"
#include "engine/model/page_lines.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"
#include "platform/numbers.h"
#include "platform/wp_exception.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

namespace verbora {

using kesto::platform::EWPException;
using kesto::platform::MulDiv;

namespace {

int32_t gPageLimit = WPDefaultReformatPageLimit;
int32_t gStepLimit = WPDefaultReformatStepLimit;
int32_t gStepsPerParagraph = WPDefaultReformatStepsPerParagraph;
int gStarted = 0;
std::unique_ptr<TWPSTDRTFBlockFormatter> gFormatter;

// The pages a walk skips looking for one with a free rectangle.
constexpr int32_t kMaxPagesWithoutRect = 1000;
// Each FormatBlock call starts its step counter here.
constexpr int32_t kFirstStep = 100;
// Bits of a paragraph's ParFlags: a style that always starts a page, and a
// break before every paragraph but the first.
constexpr int32_t kParFlagStylePageBreak = 0x100;
constexpr int32_t kParFlagPageBreakAfterFirst = 0x2000;
// A free rectangle whose column is balanced against the text above it.
constexpr int32_t kRectFlagBalance = 1;
// Report groups and bands are at least this high (twips); hidden bands
// keep one twip.
constexpr int32_t kBandMinHeightTw = 300;
constexpr int32_t kHiddenBandHeightTw = 1;

} // namespace

void FormatRun::NoteBookmark(const QString& name, TParagraph* par, int32_t pagenr) {
    kesto::platform::StringList& list = FBlock->BookmarkListNotInUse();
    // Pages are entered counted from 1.
    void* page = kesto::platform::StringList::IntToObject(pagenr + 1);
    auto it = FBookmarks.find(name);
    if (it == FBookmarks.end())
        FBookmarks.insert(name, {list.AddObject(name, page), par});
    else if (par && it->second == par)
        list.SetObjects(it->first, page);
}

int32_t FormatRun::BottomLimit(const TReformatProp& prop) {
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!r) return 0;
    int32_t maxh = r->maxh;
    const bool labels = FDoc->LabelDef() && FDoc->LabelDef()->Active();
    if (FDoc->FormatOptionsEx2().contains(wpfIgnoreSoftPagebreaks) ||
        (labels && !FDoc->FormatOptionsEx2().contains(wpfLabelAllowSoftPagebreak)))
        maxh *= 3;
    int32_t limit = r->Y + maxh;
    if (FNotes && FNotes->Active()) limit -= FNotes->Reserved(Page(prop));
    if (FBalancing && prop.pagenr == FBalancePage && prop.rectnr >= FBalanceFirst &&
        prop.rectnr < FBalanceFirst + FBalanceCount)
        limit = std::min(limit, FBalanceBottom);
    return limit;
}

void FormatRun::CleanUp() {
    if (FCleaned) return;
    FCleaned = true;
    kesto::platform::StringList& marks = FBlock->BookmarkListNotInUse();
    marks.Sort();
    FBlock->ToggleBookmarkList();
    for (TParagraph* p : FWorkList)
        if (p) p->SetTemporaryParams(nullptr);
    FWorkList.clear();
    FBlock->FCurrentFormatPar = nullptr;
    FBlock->FCurrentFormatPosInPar = 0;
}

void FormatRun::KeepWithNext(TParagraph* par, TReformatProp& prop) {
    // With the two-pass keep the first pass only notes that a chain exists.
    if (FDoc->FormatOptionsEx2().contains(wpfNewKeepNSupport) &&
        !FDoc->FormatOptions().contains(wpfIgnoreKeepN) && prop.table_col == 0 &&
        par->AGetDefInherited(WPAT_ParKeepN, 0) != 0)
        FKeepNFound = true;
    if (FDoc->FormatOptionsEx2().contains(wpfNewKeepNSupport) ||
        FDoc->FormatOptions().contains(wpfIgnoreKeepN) || prop.table_col > 0 ||
        prop.footerheight < -99000 || par->AGetDefInherited(WPAT_ParKeepN, 0) == 0 ||
        (FKeepNPage == prop.pagenr && FKeepNRect == prop.rectnr) || prop.YOff <= 0)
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
    // Columns and labels are rectangles of their own: a chain that fits
    // one moves to the next rectangle, which may be on the same page.
    if (sum > r->maxh + prop.footerheight) {
        FKeepNPage = prop.pagenr;
        FKeepNRect = prop.rectnr;
    } else if (y + sum > limit + 2 * FScreenPixel) {
        if (NextFreeRect(prop, par, true)) {
            FKeepNPage = prop.pagenr;
            FKeepNRect = prop.rectnr;
        }
    }
}

// Moves the text of every page with lines to the page's vertical middle; a
// text taller than the page moves up.
void FormatRun::CenterPagesVertically() {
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

bool FormatRun::NeedsPageBreakBefore(TParagraph* par, const TReformatProp& prop) {
    const TWPFormatOptionsEx2 ex2 = FDoc->FormatOptionsEx2();
    if (ex2.contains(wpfIgnoreHardPagebreaks) || par->Hidden()) return false;
    if (FBlock->FInSpecialReformat) return false;
    if (par->prop.contains(paprNewPage)) return true;
    // A section with a page size of its own needs a page of that size.
    if (par->prop.contains(paprNewSection) && par->SectionID != 0 && !prop.IsNewPage &&
        ex2.contains(wpfSectionsWithPagesizeStartNewPage)) {
        const TWPRTFSectionProps* next = FDoc->GetSectionProps(par->SectionID);
        if (next->Select().contains(wpsec_PageSize) &&
            !next->SamePageSize(FDoc->GetSectionProps(FDoc->NewSectionIDInReformat())))
            return true;
    }
    TWPTextStyle* base = par->ABaseStyle();
    const int32_t styleFlags = base ? base->AGetDefInherited(WPAT_ParFlags, 0) : 0;
    if (styleFlags & kParFlagStylePageBreak) return true;
    return par->PrevPar() &&
           ((styleFlags | par->AGetDef(WPAT_ParFlags, 0)) & kParFlagPageBreakAfterFirst);
}

void FormatRun::HardBreak(TParagraph* par, TReformatProp& prop) {
    if (par == FStartPar) {
        // The first paragraph of the run already starts its page.
        Page(prop)->SetStartedWithFF(true);
        return;
    }
    FBlock->FCurrentFormatPar = par;
    const bool labels = FDoc->LabelDef() && FDoc->LabelDef()->Active();
    if (!FBlock->FInSpecialReformat &&
        ((par->prop.contains(paprNewSection) && par->SectionID != 0) || labels)) {
        FDoc->SetNewSectionIDInReformat(par->SectionID);
        // The page that follows is the first of the section.
        FPageNrInSection = 0;
        FDoc->FNewSectionPageOffset = prop.pagenr + 1;
        FDoc->LatelyDeletedObjects().clear();
    }
    const bool advanced = labels ? NextFreeRect(prop, par, true) : NextPage(prop, par, true);
    if (advanced && !FOverflow) {
        Page(prop)->SetStartedWithFF(true);
        Page(prop)->SetStartPar(par);
    }
    prop.IsNewPage = true;
}

void FormatRun::FormatBand(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                           int32_t level) {
    if (NeedsPageBreakBefore(par, prop)) {
        HardBreak(par, prop);
        if (FOverflow) return;
    }
    const int32_t minHeight = MulDiv(kBandMinHeightTw, FYRes, 1440);
    const int32_t height = FDoc->FormatOptionsEx2().contains(wpHideReporterBands)
                               ? MulDiv(kHiddenBandHeightTw, FYRes, 1440)
                               : minHeight;
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (r && r->Y + prop.YOff + minHeight > BottomLimit(prop)) {
        NextPage(prop, par, false);
        if (FOverflow) return;
    }
    par->pagenr = prop.pagenr - FPageNrBase;
    auto bandLine = [&](uint32_t flags, int32_t lineNr) {
        OpenLine line;
        line.x = 0;
        line.w = Page(prop)->Width();
        line.h = height;
        FinishLine(par, prop, line, lineNr, true, 0, 0, flags);
    };
    for (TLine& l : par->Lines)
        l.PageLineNr = 0;
    bandLine(WPLineFlagBandStart, 0);
    par->LimitLines(1);
    if (par->HasChildren() && !par->prop.contains(paprIsCollapsed)) {
        TReformatProp sub = NestedLevel(prop);
        sub.LastLinePage = -1;
        sub.LastLineNr = -1;
        if (!par->prop.contains(paprIsTable))
            sub.extra_paddl = sub.extra_paddr = sub.extra_paddt = sub.extra_paddb = 0;
        FormatBlock(par->ChildPar(), sub, tableprop, level + 1);
        prop.TakePositionFrom(sub);
        prop.IsNewPage = sub.IsNewPage;
        if (FOverflow) return;
    }
    if (par->ParagraphType() == wpIsReportGroup) {
        // The closing line is a record of the page only: the group's one
        // formatted line stays its opening line.
        std::vector<TLine> opening = par->Lines;
        bandLine(WPLineFlagGroupEnd, 1);
        par->Lines = opening;
        LinesChangedOf(par);
    }
}

void FormatRun::CheckKeepWithNext(TParagraph* par, TReformatProp& prop, int32_t level) {
    if (!FDoc->FormatOptionsEx2().contains(wpfNewKeepNSupport) ||
        FDoc->FormatOptions().contains(wpfIgnoreKeepN) || level != 0 ||
        FBlock->FInSpecialReformat || FPassNr < 2 || prop.YOff <= 0)
        return;
    TWPVirtPage* page = Page(prop);
    auto keepsN = [](TParagraph* q) { return q->AGetDefInherited(WPAT_ParKeepN, 0) != 0; };
    if (!keepsN(par)) {
        page->IgnoreKeepN = false;
        return;
    }
    TParagraph* prev = par->PrevPar();
    if (page->IgnoreKeepN || (prev && keepsN(prev))) return;
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!r) return;
    const int32_t sum = WPKeepNChainHeight(par, r->maxh);
    if (sum > 0 && prop.YOff + sum >= r->maxh - FYRes / 3)
        if (NextFreeRect(prop, par, true) && !FOverflow) Page(prop)->IgnoreKeepN = true;
}

void FormatRun::KeepOutlineWithNext(TParagraph* par, TReformatProp& prop) {
    if (!FDoc->FormatOptions().contains(wpfKeepOutlineWithNext) || prop.table_col > 0 ||
        prop.footerheight < -99000 || prop.YOff <= 0 ||
        par->AGetDefInherited(WPAT_ParIsOutline, 0) == 0)
        return;
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!r) return;
    const int32_t h = WPKeepOutlineHeight(par, FDoc->_KeepOutlineWithNextLineCount);
    if (r->Y + prop.YOff + h > BottomLimit(prop) && h <= r->maxh) NextFreeRect(prop, par, true);
}

void FormatRun::ResetNumbersForSection(TParagraph* par) {
    if (FBlock->FInSpecialReformat || !par->prop.contains(paprNewSection) || par->SectionID == 0)
        return;
    if (FDoc->GetSectionProps(par->SectionID)->Select().contains(wpsec_ResetOutlineNums))
        FNumbering.ClearCounters();
}

void FormatRun::StartSectionInReformat(TParagraph* par, TReformatProp& prop, bool keepPageSection) {
    TWPVirtPage* page = Page(prop);
    const bool startsPage = page->LineCount() == 0;
    if (!FBlock->FInSpecialReformat && par->prop.contains(paprNewSection) && par->SectionID != 0) {
        FDoc->SetNewSectionIDInReformat(par->SectionID);
        const TWPRTFSectionProps* s = FDoc->GetSectionProps(par->SectionID);
        if (s->Select().contains(wpsec_ResetPageNumber) ||
            FDoc->FormatOptionsEx2().contains(wpfSectionsRestartPageNumbers)) {
            FPageNr = 1;
            if (startsPage) page->FPagenrAsDefined = 1;
        }
        FPageNrInSection = 1;
        // A section that starts its page numbers that page: the final
        // numbering walk goes by the pages' sections.
        if (startsPage) {
            page->FRTFPageNrInSection = 1;
            if (!keepPageSection) page->SetSectionID(FDoc->NewSectionIDInReformat());
        }
        FDoc->FNewSectionPageOffset = par == FBlock->_FFirstPar() ? 0 : prop.pagenr;
        const bool labels = FDoc->LabelDef() && FDoc->LabelDef()->Active();
        if (labels) {
            if (!keepPageSection) page->SetSectionID(par->SectionID);
            const TWPVirtPageImageLineRef* only = page->LineAt(0);
            if (page->LineCount() == 0 ||
                (page->LineCount() == 1 && only && (only->lineflags & WPLineFlagCarriedFrame))) {
                FBlock->InitPage(page, prop.pagenr + 1);
                if (const TWPVirtPagePrintRect* r = Rect(prop)) prop.area_w = r->w;
            }
        }
    }
    if (par->prop.contains(paprPagenrRestart)) {
        FPageNrBase = prop.pagenr;
        page->SetPagenrOffset(FPageNrBase);
    }
}

bool FormatRun::ColumnsApply() const {
    // Labels and rectangles of the page-measure hook have their own layout.
    return FBlock->Kind() == wpIsBody && !FBlock->FInSpecialReformat &&
           !(FDoc->LabelDef() && FDoc->LabelDef()->Active()) && !FDoc->_InternOnMeasurePage &&
           !FDoc->_InternOnMeasurePage_PaintEngine;
}

void FormatRun::ApplyColumns(TParagraph* par, TReformatProp& prop) {
    if (!ColumnsApply()) return;
    const TWPColumnSetting want = WPColumnsOf(par);
    TWPVirtPage* page = Page(prop);
    if (!page || page->_AbortInit || WPColumnsMatch(page, prop.rectnr, want)) return;
    // Columns that end here end level.
    if (FColumns.count > 1) {
        BalanceColumns(prop, par);
        page = Page(prop);
        if (!page || FOverflow) return;
    }
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!r) return;
    // Below everything the page holds so far.
    const int32_t top = WPLowestLineOnPage(page, r->Y + prop.YOff);
    prop.rectnr = WPStartColumns(page, prop.rectnr, top, want);
    FColumns = want;
    prop.YOff = 0;
    if (const TWPVirtPagePrintRect* now = Rect(prop)) {
        prop.area_x = 0;
        prop.area_w = now->w;
        // Text below the columns' end starts the next page.
        if (now->maxh <= 0) NextPage(prop, par, false);
    }
}

void FormatRun::ColumnBreak(TParagraph* par, TReformatProp& prop) {
    if (par == FStartPar || par->Hidden() || FBlock->FInSpecialReformat ||
        FDoc->FormatOptionsEx2().contains(wpfIgnoreHardPagebreaks))
        return;
    if (prop.YOff == 0) return; // nothing stands in this column yet
    FBlock->FCurrentFormatPar = par;
    const int32_t page = prop.pagenr;
    NextFreeRect(prop, par, true);
    if (prop.pagenr != page && !FOverflow) Page(prop)->SetStartPar(par);
}

bool FormatRun::NextFreeRect(TReformatProp& prop, TParagraph* par, bool force, int32_t pending) {
    TWPVirtPage* page = Page(prop);
    const TWPVirtPagePrintRect* r = Rect(prop);
    const int32_t y = (r ? r->Y : 0) + prop.YOff;
    page->Fmaxy_on_page = std::max(page->Fmaxy_on_page, y);
    if (!force && y + std::max(pending, 1) <= BottomLimit(prop) - prop.footerheight) {
        prop.YOff += pending;
        return false;
    }
    prop.Mode.erase(wpfrmForceNewPageAtStart);
    if (prop.rectnr + 1 >= page->FreeRectCount()) return NextPage(prop, par, false);
    if (prop.LastLinePage == prop.pagenr)
        if (TWPVirtPageImageLineRef* l = page->LineAt(prop.LastLineNr))
            l->lineflags |= WPLineFlagContinues;
    ++prop.rectnr;
    TWPVirtPagePrintRect* next = Rect(prop);
    if (next->Flags & kRectFlagBalance) {
        // A balanced column starts below what the page holds so far.
        next->Flags &= ~kRectFlagBalance;
        next->Y = std::max(next->Y, page->Fmaxy_on_page);
    }
    // Inside a table the cursor keeps its cell's area.
    if (prop.table_col == 0 && prop.tblarea_w == 0) {
        prop.area_x = 0;
        prop.area_w = next->w;
    }
    prop.YOff = 0;
    prop.IsNewPage = true;
    return true;
}

bool FormatRun::NextPage(TReformatProp& prop, TParagraph* par, bool hard) {
    if (FInNextPage || FTables.AdvanceBlocked()) return false;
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
    FTables.BeforePageAdvance(prop);
    const int32_t oldPage = prop.pagenr, oldRect = prop.rectnr;
    const int32_t oldLines = page->LineCount();
    ++prop.pagenr;
    page = FBlock->GetPages(prop.pagenr);
    // A page an earlier cell of the same row already went on to is continued.
    const bool again = FTables.PageReached(prop.pagenr);
    // Lines an earlier run left on the page go, unless the document keeps
    // them (a row laid out again in place); a hard break always starts clean.
    if (!again && (hard || !FDoc->_DontCleanPageInReformat)) page->SetLineCount(0);
    // The pages of a text mostly hold as many lines as the page before (a
    // line more leaves room for the keep rules' moves): a new page's
    // storage starts there, where growing from a few records by a quarter
    // would end a fifth above the lines of each of tens of thousands of
    // pages.
    if (!again && page->LineCapacity() == 0) page->ReserveLines(oldLines + 1);
    if (!again) {
        page->FMode = 0;
        page->FHeaderRowHeight = 0;
        page->SetPagenrOffset(FPageNrBase);
        page->SetSectionID(FDoc->NewSectionIDInReformat());
        if (FNumbersBeforePage.size() <= size_t(prop.pagenr))
            FNumbersBeforePage.resize(size_t(prop.pagenr) + 1, {-1, -1});
        FNumbersBeforePage[size_t(prop.pagenr)] = {FPageNr, FPageNrInSection};
        page->FPagenrAsDefined = ++FPageNr;
        page->FRTFPageNrInSection = ++FPageNrInSection;
        // The text columns in force go on on the new page.
        if (ColumnsApply()) {
            WPResetColumns(page);
            if (FColumns.count > 1)
                WPStartColumns(page, 0, page->FreeRectCount() ? page->FreePageRects()[0].Y : 0,
                               FColumns);
        }
    }
    if (par && !again) {
        // Only a page that opens with the paragraph's first line starts at
        // it: a speed reformat lays its start paragraph out from the top.
        page->SetStartPar(par != FPlacedPar ? par : nullptr);
        page->SetLastTextPar(par);
    }
    prop.YOff = 0;
    prop.rectnr = 0;
    prop.IsNewPage = true;
    // Inside a table the cursor keeps its cell's area. A page the measure
    // hook set up may be of another width: then every level that is no
    // cell, the table level too, takes the new rectangle's width.
    const bool remeasured = FBlock->fMeasurePage || page->_AbortInit;
    if (prop.table_col == 0 && (prop.tblarea_w == 0 || remeasured)) {
        if (const TWPVirtPagePrintRect* r = Rect(prop)) prop.area_w = r->w;
        if (prop.tblarea_w == 0) prop.area_x = 0;
    }
    FTables.AfterPageAdvance(prop, oldPage, oldRect, again);
    return true;
}

void FormatRun::NoteStartState(const TReformatProp& prop, TParagraph* par) {
    std::vector<PageStartState>* starts = FSetup.Starts;
    if (!starts || prop.pagenr < 0 || FBalancing || prop.pagenr <= FBalancedPage) return;
    if (int32_t(starts->size()) <= prop.pagenr) starts->resize(size_t(prop.pagenr) + 1);
    PageStartState& st = (*starts)[size_t(prop.pagenr)];
    if (st.StartPar) return; // the first paragraph begun on the page counts
    if (!FBlock->GetAPage(prop.pagenr)) return;
    st = TakeState(prop, par);
}

void FormatRun::NoteParState(const TReformatProp& prop, TParagraph* par) {
    std::vector<PageStartState>* states = FSetup.ParStarts;
    // Not inside columns: balancing lays their text out again from another
    // paragraph.
    if (!states || prop.pagenr < 0 || FBalancing || prop.pagenr <= FBalancedPage ||
        FColumns.count > 1 || states->size() >= MaxParagraphStates)
        return;
    if (!FBlock->GetAPage(prop.pagenr)) return;
    states->push_back(TakeState(prop, par));
}

PageStartState FormatRun::TakeState(const TReformatProp& prop, TParagraph* par) const {
    PageStartState st;
    const TWPVirtPage* page = FBlock->GetAPage(prop.pagenr);
    if (!page) return st;
    st.StartPar = par;
    st.PageLines = page->LineCount();
    st.PageImages = page->ImageRefCount();
    if (prop.LastLinePage == prop.pagenr)
        if (const TWPVirtPageImageLineRef* last = page->LineAt(prop.LastLineNr)) {
            st.LastLineFlags = last->lineflags;
            st.LastLineNext = last->NextLineNr;
        }
    st.LastPrintedYPos = page->LastPrintedYPos();
    st.LastPrintedXPos = page->LastPrintedXPos();
    st.MaxYOnPage = page->Fmaxy_on_page;
    st.PageNr = FPageNr;
    st.PageNrInSection = FPageNrInSection;
    PageStateShared rest;
    rest.PageNrBase = FPageNrBase;
    rest.SectionID = FDoc->NewSectionIDInReformat();
    rest.NewSectionPageOffset = FDoc->FNewSectionPageOffset;
    rest.EmptyPagesBeyondLimit = FEmptyPagesBeyondLimit;
    rest.KeepNPage = FKeepNPage;
    rest.KeepNRect = FKeepNRect;
    rest.IgnoreKeepN = page->IgnoreKeepN;
    rest.Columns = FColumns;
    st.SetCursor(prop, std::move(rest), FNumbering, page->FreePageRects(), FStateSharing);
    return st;
}

void FormatRun::RestoreState(const PageStartState& st, TReformatProp& prop, int32_t lastPage) {
    const TReformatProp cursor = st.Prop();
    const PageStateShared& rest = st.Rest();
    CutBack(cursor, st.PageLines, st.PageImages, lastPage);
    if (TWPVirtPage* page = FBlock->GetAPage(cursor.pagenr)) {
        page->ClearLastPrintedYPos();
        page->SetLastPrintedYPos(st.LastPrintedYPos);
        page->SetLastPrintedXPos(st.LastPrintedXPos);
        page->Fmaxy_on_page = st.MaxYOnPage;
        page->IgnoreKeepN = rest.IgnoreKeepN;
        const PageRects& rects = st.Rects();
        page->SetFreeRectCount(int32_t(rects.size()));
        for (size_t r = 0; r < rects.size(); ++r)
            *page->GetFreeRect(int32_t(r)) = rects[r];
    }
    FPageNrBase = rest.PageNrBase;
    FDoc->SetNewSectionIDInReformat(rest.SectionID);
    FDoc->FNewSectionPageOffset = rest.NewSectionPageOffset;
    FEmptyPagesBeyondLimit = rest.EmptyPagesBeyondLimit;
    FKeepNPage = rest.KeepNPage;
    FKeepNRect = rest.KeepNRect;
    FPageNr = st.PageNr;
    FPageNrInSection = st.PageNrInSection;
    FNumbering = st.Numbering();
    FColumns = rest.Columns;
    prop = cursor;
}

namespace {

// The first rectangle of the column group `rectnr` of the page belongs to.
int32_t ColumnGroupStart(const TWPVirtPage* page, int32_t rectnr) {
    const auto& rects = page->FreePageRects();
    if (rectnr < 0 || rectnr >= int32_t(rects.size())) return rectnr;
    const int32_t col = rects[size_t(rectnr)].IsColumn;
    return col > 1 ? std::max(0, rectnr - (col - 1)) : rectnr;
}

} // namespace

void FormatRun::NoteColumnStart(const TReformatProp& prop, TParagraph* par) {
    if (FBalancing || FColumns.count <= 1 ||
        FDoc->FormatOptionsEx2().contains(wpDisableBalancedColumns) || !ColumnsApply() ||
        FSetup.Speed)
        return;
    const TWPVirtPage* page = Page(prop);
    if (!page) return;
    const int32_t first = ColumnGroupStart(page, prop.rectnr);
    if (!FColumnStart.valid || FColumnStart.groupPage != prop.pagenr ||
        FColumnStart.groupFirst != first) {
        // The group begins with this paragraph, or with the one before it
        // that ran on into it.
        const bool atTop = prop.rectnr == first && prop.YOff == 0;
        if (atTop) {
            FColumnStart = {true, prop.pagenr, first, TakeState(prop, par)};
        } else if (FLastParStart.valid) {
            FColumnStart = FLastParStart;
            FColumnStart.groupPage = prop.pagenr;
            FColumnStart.groupFirst = first;
        } else {
            FColumnStart.valid = false;
        }
    }
    FLastParStart = {true, prop.pagenr, first, TakeState(prop, par)};
}

void FormatRun::BalanceColumns(TReformatProp& prop, TParagraph* next) {
    if (FBalancing || FColumns.count <= 1 || FOverflow ||
        FDoc->FormatOptionsEx2().contains(wpDisableBalancedColumns) || !ColumnsApply() ||
        FSetup.Speed)
        return;
    TWPVirtPage* page = Page(prop);
    if (!page) return;
    const int32_t first = ColumnGroupStart(page, prop.rectnr);
    if (FColumnStart.groupPage != prop.pagenr || FColumnStart.groupFirst != first) {
        // No paragraph began in the group: the last one ran on into it.
        if (!FLastParStart.valid) return;
        FColumnStart = FLastParStart;
        FColumnStart.groupPage = prop.pagenr;
        FColumnStart.groupFirst = first;
    }
    if (!FColumnStart.valid) return;
    const auto& rects = page->FreePageRects();
    const int32_t count = rects[size_t(first)].IsColumn > 0 ? FColumns.count : 1;
    if (count <= 1 || first + count > int32_t(rects.size())) return;
    // How high the text of each column stands.
    const int32_t top = rects[size_t(first)].Y;
    int32_t used = 0, total = 0;
    for (int32_t c = 0; c < count; ++c) {
        const TWPVirtPagePrintRect& r = rects[size_t(first + c)];
        int32_t low = r.Y;
        for (int32_t i = 0; i < page->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = page->LineAt(i);
            if (l && l->Y >= r.Y && l->Y < r.Y + std::max(1, r.maxh) && l->x >= r.x &&
                l->x < r.x + r.w)
                low = std::max(low, l->Y + l->h + l->extrah);
        }
        used = std::max(used, low - top);
        total += low - r.Y;
    }
    if (used <= 0) return;
    const int32_t lastPage = FBlock->_PageListCount() - 1;
    const ColumnStart from = FColumnStart;
    const TReformatProp before = prop;
    // Lays the group out again with its columns cut `height` below their
    // top; answers whether its text then ends in them.
    auto layOut = [&](int32_t height) {
        FBalancing = true;
        FBalancePage = from.groupPage;
        FBalanceFirst = first;
        FBalanceCount = count;
        FBalanceBottom = top + height;
        FBalanceStop = next;
        RestoreState(from.state, prop, std::max(lastPage, FBlock->_PageListCount() - 1));
        TReformatProp tableprop;
        FormatBlock(from.state.StartPar, prop, tableprop, 0);
        FBalancing = false;
        const bool fits = !FOverflow && prop.pagenr == from.groupPage && prop.rectnr >= first &&
                          prop.rectnr < first + count;
        return fits;
    };
    // The least height that holds the text: between an even share of it
    // and the height it takes now.
    int32_t lo = std::max(1, total / count), hi = used;
    if (lo >= hi) return;
    bool lastFits = false;
    int32_t tried = -1;
    while (lo < hi && !FOverflow) {
        const int32_t mid = lo + (hi - lo) / 2;
        tried = mid;
        lastFits = layOut(mid);
        if (lastFits)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (FOverflow) return;
    if (tried != hi || !lastFits) {
        if (!layOut(hi)) {
            // Cannot happen (it held at this height before); the text as
            // it was laid out first.
            RestoreState(from.state, prop, FBlock->_PageListCount() - 1);
            TReformatProp tableprop;
            FBalanceStop = next;
            FBalancing = true;
            FBalancePage = -1;
            FormatBlock(from.state.StartPar, prop, tableprop, 0);
            FBalancing = false;
        }
    }
    // The pages after the group that a trial reached hold nothing now.
    {
        auto pages = FBlock->TakeVirtPages();
        const size_t keep = std::max(size_t(prop.pagenr) + 1, size_t(before.pagenr) + 1);
        while (pages.size() > keep && pages.back() && pages.back()->LineCount() == 0) {
            pages.back()->FreeImages();
            pages.pop_back();
        }
        FBlock->SetVirtPages(std::move(pages));
    }
    // Its paragraphs stand elsewhere than noted for the page's start.
    FBalancedPage = from.groupPage;
    if (std::vector<PageStartState>* starts = FSetup.Starts)
        if (int32_t(starts->size()) > from.groupPage) (*starts)[size_t(from.groupPage)] = {};
    if (std::vector<PageStartState>* states = FSetup.ParStarts)
        while (!states->empty() && states->back().CursorPage() >= from.groupPage)
            states->pop_back();
    FColumnStart.valid = false;
    FLastParStart.valid = false;
}

namespace {

// The cursors compared field by field, all but the paragraph they were
// taken at and the running line number (lines numbered on from there
// only shift). The last line's index counts only on its own page.
bool SameCursor(const TReformatProp& a, const TReformatProp& b) {
    auto fields = [](const TReformatProp& r) {
        return std::tie(r.pagenr, r.rectnr, r.tblarea_x, r.tblarea_w, r.area_x, r.area_w,
                        r.table_col, r.YOff, r.footerheight, r.headerheight, r.TableXoff,
                        r.TableX1off, r.parminheight, r.parmaxheight, r.OnlyThis, r.IsNewPage,
                        r.DisableAutoFit, r.Flags, r.colwidth, r.padding_par, r.extra_paddl,
                        r.extra_paddr, r.extra_paddt, r.extra_paddb, r.LastLinePage, r.Mode,
                        r.CellStartLineNr, r.IgnoreMaxHeight, r.InheritedParFlags);
    };
    if (fields(a) != fields(b)) return false;
    return a.LastLinePage != a.pagenr || a.LastLineNr == b.LastLineNr;
}

bool SameFrames(TWPVirtPage* a, TWPVirtPage* b) {
    if (a->RTFDataFrameCount() != b->RTFDataFrameCount()) return false;
    for (int32_t i = 0; i < a->RTFDataFrameCount(); ++i) {
        const TWPVirtPageRTFDataFrame* x = a->RTFDataFrame(i);
        const TWPVirtPageRTFDataFrame* y = b->RTFDataFrame(i);
        if (!x || !y) return x == y;
        if (std::tie(x->RTFData, x->Flags, x->x, x->w, x->h, x->Y, x->SelectedPage, x->txtobj) !=
            std::tie(y->RTFData, y->Flags, y->x, y->w, y->h, y->Y, y->SelectedPage, y->txtobj))
            return false;
    }
    return true;
}

// Whether the old line records from a meeting point on name the
// paragraphs from `par` on in document order, every one: a paragraph
// deleted since (or moved) must not stay named on a page taken over.
// Pointers are compared, never followed. `peek` gives the next record
// (nullptr after the last), `advance` passes it.
template <typename Peek, typename Advance>
bool OldRecordsFollowTree(TParagraph* par, Peek peek, Advance advance) {
    SubtreePars subtree;
    for (TParagraph* q = par; q; q = q->NextPar()) {
        subtree.Take(q);
        while (const TWPVirtPageImageLineRef* rec = peek()) {
            if (!subtree.Holds(rec->Par)) break;
            advance();
        }
    }
    return peek() == nullptr;
}

// The last line laid out before a meeting point leads on to the first
// line taken over as the old one at its place did: its link, and whether
// the text went on in the next rectangle.
void LeadOnAsBefore(TWPVirtPageImageLineRef& last, const TWPVirtPageImageLineRef& was) {
    last.NextLineNr = was.NextLineNr;
    last.lineflags =
        (last.lineflags & ~WPLineFlagContinues) | (was.lineflags & WPLineFlagContinues);
}

// The lines from `par` on are numbered on by `shift` (a line more or less
// before them).
void ShiftLineStarts(TParagraph* par, int32_t shift) {
    if (shift == 0) return;
    for (TParagraph* q = par; q; q = q->Next())
        if (!q->Lines.empty()) q->SetLineStartNr(q->LineStartNr() + shift);
}

} // namespace

bool FormatRun::SameAsOldState(const TReformatProp& prop, TWPVirtPage* page,
                               const PageStartState& st) const {
    if (!SameCursor(prop, st.Prop())) return false;
    const PageStateShared& rest = st.Rest();
    // Images placed on the page before the paragraph would have to be
    // compared by place and size: pages that hold any are laid out on.
    if (page->LineCount() != st.PageLines || st.PageImages != 0 || page->ImageRefCount() != 0)
        return false;
    if (page->LastPrintedYPos() != st.LastPrintedYPos ||
        page->LastPrintedXPos() != st.LastPrintedXPos || page->Fmaxy_on_page != st.MaxYOnPage ||
        page->IgnoreKeepN != rest.IgnoreKeepN || page->FreePageRects() != st.Rects())
        return false;
    return FPageNrBase == rest.PageNrBase && FDoc->NewSectionIDInReformat() == rest.SectionID &&
           FDoc->FNewSectionPageOffset == rest.NewSectionPageOffset &&
           FEmptyPagesBeyondLimit == rest.EmptyPagesBeyondLimit && FKeepNPage == rest.KeepNPage &&
           FKeepNRect == rest.KeepNRect && FPageNr == st.PageNr &&
           FPageNrInSection == st.PageNrInSection && FNumbering == st.Numbering() &&
           FColumns == rest.Columns;
}

bool FormatRun::MeetOldLayout(const TReformatProp& prop, TParagraph* par) {
    TWPVirtPageOwningList* oldPages = FSetup.OldPages;
    const std::vector<PageStartState>* oldStarts = FSetup.OldStarts;
    if (!oldPages || !oldStarts || !FPassedChanges || FSetup.Speed || FOverflow) return false;
    if (MeetOldLayoutWithinPage(prop, par)) return true;
    const int32_t k = prop.pagenr;
    const int32_t slot = k - FSetup.OldPagesFrom;
    if (slot < 0 || slot >= int32_t(oldPages->size())) return false;
    TWPVirtPage* old = (*oldPages)[size_t(slot)].get();
    if (!old || FBlock->_PageListCount() != k + 1) return false;
    // The page's start state counts only where the paragraph begins the
    // page in this pass as well; elsewhere on the page (a paragraph kept
    // with the next ones moved the text on to it, a line more or less came
    // to rest) the state the old layout kept at the paragraph does.
    const bool beginsPage = !(FSetup.Starts && int32_t(FSetup.Starts->size()) > k &&
                              (*FSetup.Starts)[size_t(k)].StartPar);
    const PageStartState* found = nullptr;
    int64_t parState = -1;
    if (beginsPage && k < int32_t(oldStarts->size()) && (*oldStarts)[size_t(k)].StartPar == par) {
        found = &(*oldStarts)[size_t(k)];
    } else if ((parState = OldParStateOnPage(par, k)) >= 0) {
        found = &(*FSetup.OldParStarts)[size_t(parState)];
    } else {
        return false;
    }
    const PageStartState& st = *found;
    TWPVirtPage* page = FBlock->GetAPage(k);
    if (!page || old->ImageRefCount() != 0 || !SameAsOldState(prop, page, st)) return false;
    if (page->StartPar() != old->StartPar() || page->StartedWithFF() != old->StartedWithFF() ||
        page->SectionID() != old->SectionID() || !SameFrames(page, old) ||
        old->LineCount() < st.PageLines)
        return false;

    // The old lines from here on name the paragraphs from `par` on in
    // order while the tree is as it was for the old layout.
    if (FSetup.OldTreeGeneration == 0 || TParagraph::TreeGeneration() != FSetup.OldTreeGeneration) {
        int32_t at = slot, line = st.PageLines;
        auto peek = [&]() -> const TWPVirtPageImageLineRef* {
            while (at < int32_t(oldPages->size())) {
                const TWPVirtPage* pg = (*oldPages)[size_t(at)].get();
                if (pg && line < pg->LineCount()) return pg->LineAt(line);
                ++at;
                line = 0;
            }
            return nullptr;
        };
        if (!OldRecordsFollowTree(par, peek, [&] { ++line; })) return false;
    }

    // A paragraph that begins the page here is its start for the next
    // resume, as the old page's start is where that is `par` too.
    if (parState >= 0 && beginsPage) NoteStartState(prop, par);
    // The old page's lines from the paragraph on follow the new ones; the
    // page ends as the old one did.
    for (int32_t i = st.PageLines; i < old->LineCount(); ++i)
        page->AppendLine(*old->LineAt(i));
    // The last line laid out here leads on to the first one taken over,
    // as it did.
    if (prop.LastLinePage == k)
        if (TWPVirtPageImageLineRef* last = page->LineAt(prop.LastLineNr))
            if (const TWPVirtPageImageLineRef* was = old->LineAt(prop.LastLineNr))
                LeadOnAsBefore(*last, *was);
    page->SetFreeRectCount(old->FreeRectCount());
    for (int32_t r = 0; r < old->FreeRectCount(); ++r)
        if (TWPVirtPagePrintRect* to = page->GetFreeRect(r)) *to = old->FreePageRects()[size_t(r)];
    page->SetLastPrintedYPos(old->LastPrintedYPos());
    page->SetLastPrintedXPos(old->LastPrintedXPos());
    page->Fmaxy_on_page = old->Fmaxy_on_page;
    page->SetLastTextPar(old->LastTextPar());
    page->IgnoreKeepN = old->IgnoreKeepN;
    for (size_t i = size_t(slot) + 1; i < oldPages->size(); ++i)
        FBlock->AppendFormattedPage(std::move((*oldPages)[i]));
    const int32_t shift = prop.StartLineNr - st.StartLineNr();
    ShiftLineStarts(par, shift);
    FResult.MetOldLayoutLineShift = shift;
    FResult.MetOldLayoutAt = k;
    FResult.MetOldLayoutPar = par;
    if (parState >= 0) {
        // Met within the page: its start stays as this pass noted it, the
        // old paragraph states hold from the one met on.
        FResult.MetWithinPage = true;
        FResult.MetOldParState = size_t(parState);
    }
    return true;
}

int64_t FormatRun::OldParStateOnPage(const TParagraph* par, int32_t k) {
    const std::vector<PageStartState>* states = FSetup.OldParStarts;
    if (!states) return -1;
    // In document order, so on pages in order: those of pages the pass has
    // left behind are not looked at again.
    while (FOldParCursor < states->size() && (*states)[FOldParCursor].CursorPage() < k)
        ++FOldParCursor;
    for (size_t i = FOldParCursor; i < states->size() && (*states)[i].CursorPage() == k; ++i)
        if ((*states)[i].StartPar == par) return int64_t(i);
    return -1;
}

bool FormatRun::MeetOldLayoutWithinPage(const TReformatProp& prop, TParagraph* par) {
    const OldPageEnd* end = FSetup.ResumePageEnd;
    const std::vector<PageStartState>* states = FSetup.OldParStarts;
    const int32_t k = prop.pagenr;
    if (!end || !states || end->Page != k || end->Images != 0 || FSetup.OldPagesFrom != k + 1 ||
        FBlock->_PageListCount() != k + 1)
        return false;
    // The paragraph's state in the old layout: the states after the resume
    // point are in document order, those of this page first.
    size_t found = states->size();
    for (size_t i = FSetup.OldParStartsFrom; i < states->size(); ++i) {
        const PageStartState& st = (*states)[i];
        if (st.CursorPage() > k) break;
        if (st.StartPar == par && st.CursorPage() == k) {
            found = i;
            break;
        }
    }
    if (found == states->size()) return false;
    const PageStartState& st = (*states)[found];
    TWPVirtPage* page = FBlock->GetAPage(k);
    if (!page || st.PageLines > int32_t(end->Lines.size()) || !SameAsOldState(prop, page, st))
        return false;
    TWPVirtPageOwningList& oldPages = *FSetup.OldPages;
    if (FSetup.OldTreeGeneration == 0 || TParagraph::TreeGeneration() != FSetup.OldTreeGeneration) {
        // The rest of the old page, then the old pages after it.
        size_t line = size_t(st.PageLines), at = 0;
        int32_t pageLine = 0;
        auto peek = [&]() -> const TWPVirtPageImageLineRef* {
            if (line < end->Lines.size()) return &end->Lines[line];
            while (at < oldPages.size()) {
                const TWPVirtPage* pg = oldPages[at].get();
                if (pg && pageLine < pg->LineCount()) return pg->LineAt(pageLine);
                ++at;
                pageLine = 0;
            }
            return nullptr;
        };
        auto advance = [&] {
            if (line < end->Lines.size())
                ++line;
            else
                ++pageLine;
        };
        if (!OldRecordsFollowTree(par, peek, advance)) return false;
    }

    // The old lines of the page from the paragraph on follow the new ones;
    // the page ends as it did.
    for (size_t i = size_t(st.PageLines); i < end->Lines.size(); ++i)
        page->AppendLine(end->Lines[i]);
    if (prop.LastLinePage == k && prop.LastLineNr >= 0 &&
        size_t(prop.LastLineNr) < end->Lines.size())
        if (TWPVirtPageImageLineRef* last = page->LineAt(prop.LastLineNr))
            LeadOnAsBefore(*last, end->Lines[size_t(prop.LastLineNr)]);
    page->SetFreeRectCount(int32_t(end->Rects.size()));
    for (size_t r = 0; r < end->Rects.size(); ++r)
        if (TWPVirtPagePrintRect* to = page->GetFreeRect(int32_t(r))) *to = end->Rects[r];
    page->SetLastPrintedYPos(end->LastPrintedYPos);
    page->SetLastPrintedXPos(end->LastPrintedXPos);
    page->Fmaxy_on_page = end->MaxYOnPage;
    page->SetLastTextPar(end->LastTextPar);
    page->IgnoreKeepN = end->IgnoreKeepN;
    for (auto& old : oldPages)
        FBlock->AppendFormattedPage(std::move(old));
    oldPages.clear();
    const int32_t shift = prop.StartLineNr - st.StartLineNr();
    ShiftLineStarts(par, shift);
    FResult.MetOldLayoutLineShift = shift;
    FResult.MetOldLayoutAt = k;
    FResult.MetOldLayoutPar = par;
    FResult.MetWithinPage = true;
    FResult.MetOldParState = found;
    return true;
}

void FormatRun::CutBack(const TReformatProp& snap, int32_t lines, int32_t images, int32_t lastPage,
                        int32_t rectLines) {
    TWPVirtPage* first = FBlock->GetAPage(snap.pagenr);
    FPlacedPar = nullptr; // the paragraph is laid out again from its start
    if (!first) return;
    first->SetLineCount(lines);
    for (int32_t i = snap.rectnr; rectLines >= 0 && i < first->FreeRectCount(); ++i)
        if (TWPVirtPagePrintRect* r = first->GetFreeRect(i))
            r->LineCount = i == snap.rectnr ? rectLines : 0;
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
            // Its rectangles hold no line either: a page laid out again
            // after a cut-back counts only the lines it gets then.
            for (int32_t r = 0; r < pg->FreeRectCount(); ++r)
                pg->GetFreeRect(r)->LineCount = 0;
            pg->FreeImages();
            pg->ClearLastPrintedYPos();
            pg->Fmaxy_on_page = 0;
        }
    // Those pages are advanced to again: the page numbers go back to what
    // they were before the first of them.
    const size_t next = size_t(snap.pagenr) + 1;
    if (lastPage > snap.pagenr && next < FNumbersBeforePage.size() &&
        FNumbersBeforePage[next].first >= 0)
        std::tie(FPageNr, FPageNrInSection) = FNumbersBeforePage[next];
}

void FormatRun::HostBetweenRows() {
    // A table is one paragraph of the outermost level: without this its
    // rows' positions would all stay live however long it is. Not while
    // columns are laid out again for balancing (as between paragraphs).
    if (!FBalancing) WPCharPosSafePoint();
}

void FormatRun::FormatBlock(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                            int32_t level) {
    int32_t steps = kFirstStep;
    TParagraph* p = par;
    for (; p && !FOverflow; p = prop.OnlyThis ? nullptr : p->NextPar()) {
        if (level == 0 && FSetup.StopAfterChanges && FPassedChanges) break;
        if (level == 0 && FBalancing && p == FBalanceStop) break;
        // Between paragraphs of the outermost level no position and no
        // line record of a page is in use: those of paragraphs and pages
        // laid out long ago may be packed (not while columns are laid out
        // again for balancing: the paragraph after them is being laid out).
        if (level == 0 && !FBalancing) {
            WPCharPosSafePoint();
            WPPageLinesSafePoint();
        }
        if (level == 0 && MeetOldLayout(prop, p)) break;
        if (p == FSetup.LastChanged) FPassedChanges = true;
        if (level == 0) {
            NoteStartState(prop, p);
            NoteParState(prop, p);
        }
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
        if (FSetup.ClearNumbers) p->SetNumber(0);
        if (++steps > gStepLimit && StepLimitReached(steps))
            throw EWPException(QString::fromLatin1(WPMsgProblemInText));
        if (level == 0) {
            ApplyColumns(p, prop);
            NoteColumnStart(prop, p);
        }

        if (isTable) {
            p = FTables.FormatTableLevel(p, prop, tableprop, level);
            if (FOverflow) break;
            continue;
        }
        // Hidden text boxes keep no place on the page.
        if (kind == wpIsTextBoxPar && p->Hidden()) continue;
        if (kind >= wpIsReportGroup && kind <= wpIsReportFooterBand) {
            FormatBand(p, prop, tableprop, level);
            continue;
        }

        ResetNumbersForSection(p);
        // A speed reformat leaves the numbers as they are.
        if (!p->Hidden() && !FSetup.Speed)
            FNumbering.Count(p, FDoc->FormatOptionsEx(), FDoc->FormatOptionsEx2());
        if (NeedsPageBreakBefore(p, prop)) {
            HardBreak(p, prop);
            if (FOverflow) break;
        }
        if (level == 0 && p->prop.contains(paprNewColumn)) {
            ColumnBreak(p, prop);
            if (FOverflow) break;
        }
        KeepWithNext(p, prop);
        if (FOverflow) break;
        CheckKeepWithNext(p, prop, level);
        KeepOutlineWithNext(p, prop);
        if (FOverflow) break;
        StartSectionInReformat(p, prop, false);
        // A speed reformat ends once it has passed the last changed page.
        if (FSetup.Speed && FToPage >= 0 && FToPage < prop.pagenr) {
            FResult.StoppedAfterToPage = true;
            break;
        }
        p->pagenr = prop.pagenr - FPageNrBase;

        TReformatProp sub = NestedLevel(prop);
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
    // The columns of the block's last text end level.
    if (level == 0 && !p && !FOverflow) BalanceColumns(prop, nullptr);
}

bool FormatRun::StepLimitReached(int32_t steps) {
    if (FStepAllowance < 0) {
        // Counted only now: a run within the fixed limit pays nothing. The
        // paragraph tree admits no circles, so the walk ends.
        int64_t count = 0;
        for (TParagraph* p = FBlock->_FFirstPar(); p; p = p->globalnext())
            ++count;
        FStepAllowance = std::max<int64_t>(gStepLimit, count * std::max(0, gStepsPerParagraph));
    }
    return steps > FStepAllowance;
}

void FormatRun::Pass(TParagraph* startpar) {
    if (const TWPReformatOneParProps* rp = FSetup.RowParams) {
        // One row laid out again where it stands: the pages, numbers and
        // sections around it stay.
        FStartPar = nullptr;
        FBlock->InitNumberTree();
        FBlock->FTextHeight = 0;
        FBlock->FAbsoluteTextHeight = 0;
        FBlock->FCurrentFormatPar = rp->startpar;
        FBlock->FCurrentFormatPosInPar = 0;
        TReformatProp prop = rp->startprop;
        TReformatProp tableprop = rp->table_startprop;
        if (TParagraph* p = rp->startpar) {
            prop.Par = p;
            if (p->ParagraphType() == wpIsTableRow && p->ParentPar() &&
                p->ParentPar()->ParagraphType() == wpIsTable)
                FTables.FormatOneRow(p, prop, tableprop, rp->format_objects, rp->frmlevel);
            else
                FormatBlock(p, prop, tableprop, rp->frmlevel);
        }
        CleanUp();
        return;
    }
    // A resumed full pass treats its first paragraph as the full pass did.
    FStartPar = FSetup.Resume ? FBlock->_FFirstPar() : startpar;
    FPassedChanges = !FSetup.LastChanged;
    FOldParCursor = FSetup.OldParStartsFrom;
    const bool body = FBlock->Kind() == wpIsBody;
    FBlock->InitNumberTree();
    FBlock->BookmarkListNotInUse().Clear();
    FBlock->BookmarkListNotInUse().SetSorted(false);
    // A pass that starts at a later page keeps the bookmarks of the pages
    // before it.
    if (FFromPage > 0) {
        const kesto::platform::StringList& inUse = FBlock->BookmarkList();
        for (int i = 0; i < inUse.Count(); ++i) {
            const intptr_t page = inUse.IntObject(i);
            if (page >= 1 && page <= FFromPage)
                NoteBookmark(inUse.Strings(i), nullptr, int32_t(page) - 1);
        }
    }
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
    const PageStartState* resume = FSetup.Resume;
    if (resume) {
        // Resuming where a paragraph began: the section and page-number
        // base in force there.
        const PageStateShared& rest = resume->Rest();
        FPageNrBase = rest.PageNrBase;
        FEmptyPagesBeyondLimit = rest.EmptyPagesBeyondLimit;
        FKeepNPage = rest.KeepNPage;
        FKeepNRect = rest.KeepNRect;
        FPageNr = resume->PageNr;
        FPageNrInSection = resume->PageNrInSection;
        FNumbering = resume->Numbering();
        FDoc->SetNewSectionIDInReformat(rest.SectionID);
        FDoc->FNewSectionPageOffset = rest.NewSectionPageOffset;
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
    if (body && !FBlock->FInSpecialReformat) {
        FNotes = std::make_unique<TWPFootnoteArea>(FBlock, FXRes, FYRes);
        if (!FNotes->Active()) FNotes.reset();
    }
    TReformatProp prop;
    if (resume) prop = resume->Prop();
    prop.Par = startpar;
    int32_t pagenr = std::max(0, FFromPage);
    for (int32_t skipped = 0; skipped < kMaxPagesWithoutRect; ++skipped, ++pagenr) {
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
    // A resumed pass continues on a page that stays as it was laid out,
    // in the columns it had there.
    if (ColumnsApply()) {
        if (!resume) WPResetColumns(page);
        FColumns = resume ? resume->Rest().Columns : TWPColumnSetting{};
        if (const TWPVirtPagePrintRect* r = page->GetFreeRect(prop.rectnr); r && !resume)
            prop.area_w = r->w;
    }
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

namespace {

// The pages of the body lay their headers and footers out again only when
// the block says it needs it (InitPage), and an edit of one of their
// paragraphs only marks the paragraph. A block whose paragraphs carry the
// marks of an edit not yet laid out is marked before the body's pages are
// made.
void MarkEditedSpecialTexts(TWPRTFDataBlock* body, TWPRTFDataCollectionBase* doc) {
    for (int i = 0; i < doc->Count(); ++i) {
        TWPRTFDataBlock* b = doc->Items(i);
        const TWPPagePropertyKind k = b->Kind();
        if (b == body || b->NeedReformat() || k == wpIsBody || k == wpIsLoadedBody ||
            k == wpIsDeleted)
            continue;
        for (TParagraph* p = b->_FFirstPar(); p; p = p->Next())
            if (p->prop.contains(paprMustReformat) || p->prop.contains(paprMustInit)) {
                b->SetNeedReformat(true);
                break;
            }
    }
}

// Headers and footers are laid out when the body's first page that shows
// them is made, their page numbers and counts in the room of the count the
// body had then (the last layout's, or the pages made so far). When the
// body ends with a count of more digits, those holding a page field are
// laid out again, else "Seite 12 von 36" stood in the room of "1 von 3"
// until the next full layout. (A count of fewer digits keeps the room of
// the last count, as the fields measure it.)
void RelayPageFieldTexts(TWPRTFDataBlock* body, TWPRTFDataCollectionBase* doc,
                         int32_t countBefore) {
    const auto digits = [](int32_t n) { return QString::number(std::max(n, 1)).size(); };
    if (digits(body->_PageListCount()) <= digits(countBefore)) return;
    const auto pageField = [](const TWPTextObj* o) {
        if (!o || o->ObjType() != wpobjTextObject) return false;
        for (const char* name : {"PAGE", "NUMPAGES", "SECTIONPAGES", "NEXTPAGE", "PRIORPAGE"})
            if (o->Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    for (int i = 0; i < doc->Count(); ++i) {
        TWPRTFDataBlock* b = doc->Items(i);
        if (b->Kind() != wpIsHeader && b->Kind() != wpIsFooter) continue;
        if (b->FInSpecialReformat) continue;
        // The paragraphs with a page field are measured anew: their fields
        // keep their widths until then.
        bool holds = false;
        for (TParagraph* p = b->_FFirstPar(); p; p = p->Next())
            for (int32_t k = 0; k < p->CharCount && p->HasObjects(); ++k)
                if (pageField(p->GetObjectRef(k))) {
                    p->prop.insert(paprMustInit);
                    holds = true;
                    break;
                }
        if (!holds) continue;
        // On the page it was laid out on.
        const TWPVirtPage* page = b->StandardPage();
        if (page->PageWidth() == 0) continue;
        b->SetNeedReformat(true);
        b->ReformatSpecial(page->XPixelsPerInch(), page->YPixelsPerInch(), page->PageWidth(),
                           page->PageHeight(), page->PageMarginLeft() - b->FLeftMarginOffset,
                           page->PageMarginTop(), page->PageMarginRight() - b->FRightMarginOffset,
                           page->PageMarginBottom(), false);
    }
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
int32_t& WPReformatStepsPerParagraph() {
    return gStepsPerParagraph;
}

uint16_t WPClipLineValue(int32_t v) {
    if (v <= 0) return 0;
    const uint16_t low = uint16_t(uint32_t(v) & 0xFFFFu);
    return low == 32766 ? uint16_t(1000) : low;
}

void FormatPass(TWPRTFDataBlock* block, const PassSetup& setup, PassResult& result) {
    TWPCharPosWork work;
    FormatRun run(block, setup, result);
    run.SetPassNr(setup.PassNr);
    run.Pass(setup.StartPar);
    result.KeepNFound = run.KeepNFound();
}

// The texts of the notes at the foot of the pages of their marks.
void PlaceFootnotes(TWPRTFDataBlock* block) {
    if (block->FInSpecialReformat) return;
    const TWPRTFProps* props = block->RTFProps();
    const int32_t xres =
        props && props->FXPixelsPerInchCache > 0 ? props->FXPixelsPerInchCache : 96;
    const int32_t yres =
        props && props->FYPixelsPerInchCache > 0 ? props->FYPixelsPerInchCache : 96;
    TWPFootnoteArea(block, xres, yres).Place();
}

void TWPSTDRTFBlockFormatter::Format(TWPRTFDataBlock* block, int32_t FromPage, int32_t ToPage,
                                     void* rowparams) {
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
    if (rowparams) {
        // The pages change behind what an incremental reformat kept.
        block->FFormatterMemo.reset();
        PassSetup setup;
        setup.KeepPages = true;
        setup.RowParams = static_cast<const TWPReformatOneParProps*>(rowparams);
        PassResult result;
        FormatPass(block, setup, result);
        if (block->Kind() == wpIsBody) PlaceFootnotes(block);
        return;
    }
    if (block->Kind() == wpIsBody) MarkEditedSpecialTexts(block, doc);
    const int32_t countBefore = block->_PageListCount();
    FormatWithRepetitions(block, FromPage, ToPage);
    if (block->Kind() == wpIsBody) {
        // Endnotes may add pages: they are numbered with the others.
        PlaceFootnotes(block);
        NumberPages(block, doc);
        RelayPageFieldTexts(block, doc, countBefore);
    }
}

void VerboraLayoutStartup() {
    if (gStarted++ > 0) return;
    gFormatter = std::make_unique<TWPSTDRTFBlockFormatter>();
    SetGlobalRTFDataBlockFormatter(gFormatter.get());
    InstallLineBreaker();
    InstallDefaultObjectPainter();
    VerboraImageObjectStartup();
    RegisterInplaceEditors();
    VerboraEditControlStartup();
}

void VerboraLayoutShutdown() {
    if (gStarted <= 0 || --gStarted > 0) return;
    VerboraEditControlShutdown();
    UnregisterInplaceEditors();
    VerboraImageObjectShutdown();
    RemoveDefaultObjectPainter();
    RemoveLineBreaker();
    if (GlobalRTFDataBlockFormatter() == gFormatter.get()) SetGlobalRTFDataBlockFormatter(nullptr);
    gFormatter.reset();
}

TWPSTDRTFBlockFormatter* WPStandardFormatter() {
    return gFormatter.get();
}

} // namespace verbora
