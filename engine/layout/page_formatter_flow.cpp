/*
 * Sums stored heights while walking forward through sibling paragraphs, without laying anything
 * out; the outline walk uses the visible-text test to decide where to stop.
 */
#include "engine/layout/page_formatter_flow.h"

#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include <algorithm>
#include <utility>

namespace verbora {

namespace {

bool KeepsWithNext(TParagraph* p) {
    return p->AGetDefInherited(WPAT_ParKeepN, 0) != 0;
}

} // namespace

int32_t WPKeepNChainHeight(TParagraph* par, int32_t limit) {
    int32_t sum = 0;
    for (TParagraph* q = par; q; q = q->NextPar()) {
        sum += q->FormattedHeight();
        // The height is added before this test, so the sum can pass the limit: heights 60 and 50
        // with limit 100 return 110.
        if (sum >= limit || !KeepsWithNext(q)) break;
    }
    return sum;
}

bool WPHasVisibleText(TParagraph* par) {
    if (par->Hidden()) return false;
    for (int32_t i = 0; i < par->CharCount; ++i) {
        if (par->CharItem[size_t(i)] <= 31) continue;
        // A character beyond the end of CharAttr has no hidden flag to read and counts as visible.
        if (size_t(i) < par->CharAttr.size() &&
            (std::as_const(par->CharAttr)[size_t(i)] & WPCharFlagHidden))
            continue;
        return true;
    }
    return false;
}

int32_t WPKeepOutlineHeight(TParagraph* par, int32_t lineCount) {
    int32_t h = par->Height(true);
    for (TParagraph* q = par->NextPar(); q; q = q->NextPar()) {
        if (q->ParagraphType() == wpIsTable) {
            TParagraph* row = q->ChildPar();
            if (row) {
                h += row->Height(true);
                TParagraph* second = row->NextPar();
                if (second && row->prop.contains(paprIsHeader)) h += second->Height(true);
            }
            break;
        }
        // Blank paragraphs count in full and don't end the walk.
        if (!WPHasVisibleText(q)) {
            h += q->Height(true);
            continue;
        }
        // With lineCount 3, a two-line paragraph adds two lines; a negative lineCount adds none.
        const int32_t n = std::min(q->LineCount(), std::max(0, lineCount));
        for (int32_t i = 0; i < n; ++i)
            h += q->LineHeight(i);
        break;
    }
    return h;
}

} // namespace verbora
