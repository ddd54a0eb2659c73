/*
 * Chooses the header or footer block for one page. An event handler is asked first, then the
 * automatic per-page mode, then a series of lookups from the most specific page range to the
 * general ones, and last a scan over all blocks. The result can be null.
 */
#include "engine/document/document_collection.h"

namespace verbora {

TWPRTFDataBlock* TWPRTFDataCollectionBase::FindSpecialText(TParagraph* CurrentFormatPar,
                                                           int32_t CurrentFormatPosInPar,
                                                           int32_t pagenr, TWPPagePropertyKind Kind,
                                                           bool LastPage, bool HideTextOnLastPage,
                                                           int32_t UsedForSectionID) {
    (void)HideTextOnLastPage;
    // Reset on each call, so the flag tells only whether the handler decided the latest one.
    _FManualHFChange = false;
    TWPRTFDataBlock* special = nullptr;
    if (OnGetSpecialText) {
        bool useThis = false;
        OnGetSpecialText(this, CurrentFormatPar, CurrentFormatPosInPar, pagenr + 1, Kind, LastPage,
                         useThis, special);
        // useThis alone decides here, so a handler can also claim the page with a null block and
        // leave it without text.
        if (useThis) {
            _FManualHFChange = true;
            return special;
        }
    }
    if ((Kind == wpIsHeader && FFormatOptionsEx3.contains(wpfAutomaticHeaderOnEachPage)) ||
        (Kind == wpIsFooter && FFormatOptionsEx3.contains(wpfAutomaticFooterOnEachPage))) {
        // pagenr counts from 0 and the block's name from 1, so pagenr 2 asks for "#3".
        TWPRTFDataBlock* b =
            Get(Kind, wpraOnGivenPageNr, QStringLiteral("#") + QString::number(pagenr + 1), 0);
        if (b->Empty()) b->FirstPar()->AClear();
        return b;
    }
    const QString any = QStringLiteral("*");
    const int32_t sec = UsedForSectionID;
    auto find = [&](TWPPagePropertyRange r) { return Find(Kind, r, any, sec); };

    // A block made for this very page wins over every range; it is looked up under section 0
    // whatever section was asked for.
    TWPRTFDataBlock* res =
        Find(Kind, wpraOnGivenPageNr, QStringLiteral("#") + QString::number(pagenr + 1), 0);
    if (!res) {
        if (pagenr == 0 && sec == 0) {
            res = find(wpraOnFirstPage);
            if (!res) res = find(LastPage ? wpraOnLastPage : wpraOnOddPages);
        } else if (pagenr == 0 && sec > 0) {
            res = find(wpraOnFirstPage);
            if (!res) res = find(wpraOnOddPages);
            if (!res) res = find(wpraOnAllPages);
        } else if (sec > 0 && (pagenr % 2) == 1) {
            // An odd pagenr is an even page number: pagenr 1 is page 2.
            res = find(wpraOnEvenPages);
            if (!res) res = find(wpraOnAllPages);
        } else if (sec > 0 && pagenr > 0 && (pagenr % 2) == 0) {
            res = find(wpraOnOddPages);
            if (!res) res = find(wpraOnAllPages);
        } else {
            res = find(LastPage ? wpraOnLastPage : wpraNotOnFirstAndLastPages);
        }
    }
    if (!res) res = find((pagenr % 2) == 0 ? wpraOnOddPages : wpraOnEvenPages);
    // A block the handler set without claiming the page is used only when the lookups found
    // nothing.
    if (!res) res = special;
    if (!res) {
        const bool oddNumber = ((pagenr + 1) % 2) != 0;
        // The first block in list order whose range fits wins. Names are not compared, and for
        // section 0 this is the first place where wpraOnAllPages is considered.
        for (int i = 0; i < Count() && !res; ++i) {
            TWPRTFDataBlock* b = Items(i);
            if (b->Kind() != Kind || b->UsedForSectionID() != sec) continue;
            switch (b->Range()) {
            case wpraOnAllPages:
                res = b;
                break;
            case wpraOnOddPages:
                if (oddNumber) res = b;
                break;
            case wpraOnEvenPages:
                if (!oddNumber) res = b;
                break;
            case wpraOnFirstPage:
                if (pagenr == 0) res = b;
                break;
            case wpraNotOnLastPage:
                if (!LastPage) res = b;
                break;
            case wpraNotOnFirstPage:
                if (pagenr > 0) res = b;
                break;
            // Blocks for a given page, for the last page or for the middle pages are not picked by
            // this scan.
            default:
                break;
            }
        }
    }
    return res;
}

} // namespace verbora
