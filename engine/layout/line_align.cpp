#include "engine/layout/line_align.h"

#include "engine/document/document_collection.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include <algorithm>

namespace verbora {

namespace {

int32_t CharW(const TParagraph* par, int32_t k) {
    if (k < 0 || size_t(k) >= par->CharPos.size()) return 0;
    if (size_t(k) < par->CharAttr.size() && (par->CharAttr[size_t(k)] & WPCharFlagHidden)) return 0;
    return par->CharPos[size_t(k)].Width;
}

// Blanks, tabs and line feeds at the end of a line take no part in its
// alignment.
bool IsTrailingBlank(char16_t c) {
    return c == 32 || c == 9 || c == 10 || c == 160;
}

} // namespace

int32_t WPLineAlignment(TWPRTFDataCollectionBase* doc, TParagraph* par) {
    if (!par) return kAlignLeft;
    int32_t a = par->AGetDefInherited(WPAT_Alignment, kAlignLeft);
    if (par->prop.contains(paprRightToLeft) && doc && doc->_RTLAlwaysRightAligned) a = kAlignRight;
    if (a == kAlignJustify && doc && doc->FormatOptionsEx().contains(wpfDisableJustifiedText))
        a = kAlignLeft;
    return a;
}

void AlignLineOnPage(TWPRTFDataCollectionBase* doc, TParagraph* par, int32_t start, int32_t count,
                     int32_t lineX, int32_t right, int32_t alignment, bool lastLine,
                     bool endsWithLineFeed) {
    if (!par || count <= 0 || start < 0) return;
    if (alignment < kAlignCenter || alignment > kAlignJustify) return;
    if (doc && doc->FormatOptions().contains(wpfXMLOutlineMode)) return;
    const int32_t end = std::min({start + count, par->CharCount, int32_t(par->CharPos.size()),
                                  int32_t(par->CharItem.size())});
    if (start >= end) return;
    // Natural advances first, so that a line aligned again comes out the
    // same: each character follows its predecessor, the first stands at x.
    par->CharPos[size_t(start)].xoff = 0;
    for (int32_t k = start + 1; k < end; ++k)
        par->CharPos[size_t(k)].xoff = WPClipLineValue(CharW(par, k - 1));

    int32_t last = end - 1;
    while (last >= start && IsTrailingBlank(par->CharItem[size_t(last)]))
        --last;
    // Only the text after the line's last tab moves or stretches.
    int32_t seg = start;
    for (int32_t k = start; k <= last; ++k)
        if (par->CharItem[size_t(k)] == 9) seg = k + 1;
    int32_t segX = lineX;
    for (int32_t k = start; k < seg; ++k)
        segX += CharW(par, k);

    if (alignment != kAlignJustify) {
        int32_t endX = segX;
        for (int32_t k = seg; k <= last; ++k)
            endX += CharW(par, k);
        const int32_t room = right - endX;
        if (room <= 0) return;
        const int32_t shift = alignment == kAlignCenter ? room / 2 : room;
        TWPCharPos& first = par->CharPos[size_t(seg <= last ? seg : start)];
        first.xoff = WPClipLineValue(int32_t(first.xoff) + shift);
        return;
    }

    const TWPFormatOptions fo = doc ? doc->FormatOptions() : TWPFormatOptions();
    if (endsWithLineFeed && !fo.contains(wpJustifySoftLinebreaks)) return;
    if (lastLine && !endsWithLineFeed && !fo.contains(wpJustifyHardLinebreaks)) return;
    int32_t spaces = 0, room = right - segX;
    for (int32_t k = seg; k <= last; ++k) {
        if (par->CharItem[size_t(k)] == 32)
            ++spaces;
        else
            room -= CharW(par, k);
    }
    if (spaces == 0 || room < 0) return;
    // Each blank advances by room div count, the first (room mod count)
    // blanks by one pixel more.
    int32_t nr = 0;
    for (int32_t k = seg; k < last; ++k) {
        if (par->CharItem[size_t(k)] != 32) continue;
        const int32_t advance = room / spaces + (nr < room % spaces ? 1 : 0);
        ++nr;
        par->CharPos[size_t(k + 1)].xoff = WPClipLineValue(advance);
    }
}

} // namespace verbora
