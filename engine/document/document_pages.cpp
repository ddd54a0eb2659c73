/*
 * Lets outside handlers change the measured size of a page, turns the page under the cursor back
 * into section settings, and passes a change of formatting mode to the documents that share one
 * set of properties. Page measuring works in twips through a parameter record that is copied back
 * only if a handler marks it changed. The section settings are built in a scratch object, so they
 * hold only until the next such request.
 */
#include "engine/document/document_collection.h"
#include "engine/model/rtf_props.h"
#include "platform/numbers.h"

namespace verbora {

using kesto::platform::MulDiv;

void TWPRTFDataCollectionBase::MeasurePage(TWPVirtPage* page, int32_t pagenr, int32_t& WidthTW,
                                           int32_t& HeightTW, int32_t& marginleft,
                                           int32_t& margintop, int32_t& marginright,
                                           int32_t& marginbottom, int32_t& ColCount,
                                           int32_t& colflags) {
    if (!page) return;
    // The flag is cleared before the lock check, so a page with a locked size does not keep the
    // mark of an earlier measuring.
    if (TWPRTFDataBlock* block = page->RTFData()) block->fMeasurePage = false;
    if (page->fLockedSize) return;
    TWPMeasurePageParam p;
    p.RTFpage = page;
    p.pagenr = pagenr;
    p.WidthTW = WidthTW;
    p.HeightTW = HeightTW;
    p.marginleft = marginleft;
    p.margintop = margintop;
    p.marginright = marginright;
    p.marginbottom = marginbottom;
    p.ColCount = ColCount;
    p.colflags = colflags;
    p.colmargin = defcolmargin;
    p.colmode = page->defcolmode;
    if (_InternOnMeasurePage_PaintEngine) _InternOnMeasurePage_PaintEngine(this, p);
    // The handlers are asked in turn, and the first one to set changed ends the search; the
    // broadcast is the last resort.
    if (!p.changed && _InternOnMeasurePage) _InternOnMeasurePage(this, p);
    if (!p.changed) BroadcastToEngines(WPMSG_MeasurePage, &p, nullptr);
    if (!p.changed) return;
    // Only a new width or side margin sets the flag. A handler that changes HeightTW alone leaves
    // it false, and so does one that sets _InternalChanged.
    if (!p._InternalChanged &&
        (p.WidthTW != WidthTW || p.marginleft != marginleft || p.marginright != marginright))
        if (TWPRTFDataBlock* block = page->RTFData()) block->fMeasurePage = true;
    WidthTW = p.WidthTW;
    HeightTW = p.HeightTW;
    marginleft = p.marginleft;
    margintop = p.margintop;
    marginright = p.marginright;
    marginbottom = p.marginbottom;
    ColCount = p.ColCount;
    colflags = p.colflags;
    // The column margin is kept in the document, not in the page, so it becomes the starting value
    // for the next page measured.
    defcolmargin = p.colmargin;
    page->defcolmode = p.colmode;
}

TWPRTFSectionProps* TWPRTFDataCollectionBase::GetLogicalPageProps() {
    TParagraph* par = FCursor->active_paragraph;
    TWPRTFDataBlock* block = FCursor->RTFData();
    if (!par || par->pagenr < 0 || !block || !Verify(block)) return FHeader.get();
    if (block->Kind() == wpIsHeader || block->Kind() == wpIsFooter)
        return GetSectionProps(block->UsedForSectionID());
    const int32_t index = par->pagenr;
    TWPRTFDataBlock* body = Find(wpIsBody, wpraOnAllPages, QString(), 0);
    if (!body || index < 0 || index >= body->_PageListCount()) return FHeader.get();
    const TWPVirtPage* page = body->GetAPage(index);
    // At least 1, because the resolution is the divisor in the conversions below.
    const int32_t X = std::max(1, page->XPixelsPerInch());
    const int32_t Y = std::max(1, page->YPixelsPerInch());
    TWPRTFSectionProps* s = FTempSectProps.get();
    s->SetSelect(TWPRTFSectionPropsSelect{wpsec_PageSize, wpsec_Margins});
    // Scratch settings hold their own values: write the layout directly.
    s->_Layout.landscape = false;
    // Pixels to twips, 1440 to the inch: a page 816 pixels wide at 96 per inch gives 816 * 1440 /
    // 96 = 12240.
    s->_Layout.paperw = MulDiv(page->Width(), 1440, X);
    s->_Layout.margl = MulDiv(page->marginleft(), 1440, X);
    s->_Layout.margr = MulDiv(page->marginright(), 1440, X);
    s->_Layout.paperh = MulDiv(page->Height(), 1440, Y);
    s->_Layout.margt = MulDiv(page->margintop(), 1440, Y);
    s->_Layout.margb = MulDiv(page->marginbottom(), 1440, Y);
    return s;
}

void TWPRTFDataCollectionBase::UpdateReformatMode(bool FormatToPrinter, bool DoNotReformat) {
    if (!FRTFProps) return;
    FRTFProps->FFormatToPrinter = FormatToPrinter;
    FRTFProps->FontCache()->Clear();
    FRTFProps->UpdatePixelsPerInch(FFormatOptions.contains(wpfAlwaysFormatWithScreenRes));
    if (DoNotReformat) return;
    // The properties can be attached to several documents, so each attached document is laid out
    // again, not just this one.
    for (int i = 0; i < FRTFProps->AttachedRTFDataCount(); ++i)
        if (auto* doc = dynamic_cast<TWPRTFDataCollectionBase*>(FRTFProps->AttachedRTFData(i)))
            doc->ReformatAll(true);
}

void TWPRTFDataCollectionBase::UpdateReformatMode() {
    if (!FRTFProps) return;
    UpdateReformatMode(FRTFProps->FFormatToPrinter, false);
}

} // namespace verbora
