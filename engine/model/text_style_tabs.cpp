// Tab stops of an attribute set: packed 32-bit words in ParTabs(), in the
// order they were added (TabStopSort orders them by position).
#include "engine/model/text_style.h"
#include "engine/model/text_style_p.h"

#include <algorithm>
#include <climits>

namespace verbora {

namespace {
// Where the position starts in a packed tab-stop word (below it: kind, fill
// and fill colour).
constexpr int kTabPosShift = 14;
static_assert(WPTabFlagMask == (1u << kTabPosShift) - 1);
// The default stop of step d after (or before) a position; computed wide and
// clamped so that large positions cannot overflow.
int32_t DefaultStopAfter(int32_t after, int32_t d) {
    const int64_t v = int64_t(d) * ((int64_t(after) + d + 1) / d);
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
int32_t DefaultStopBefore(int32_t before, int32_t d) {
    const int64_t v = int64_t(d) * ((int64_t(before) - 1) / d);
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
} // namespace

// ---------------------------------------------------------------------------
// Reading

int TWPTextStyle::TabstopCount() {
    if (TWPTextStyle* t = AnyTemplate()) return t->TabstopCount();
    return int(ParTabs().size());
}

bool TWPTextStyle::TabstopGet(int index, int32_t& position, int32_t& fillColor, TTabFill& fill,
                              TTabKind& kind) {
    if (TWPTextStyle* t = AnyTemplate())
        return t->TabstopGet(index, position, fillColor, fill, kind);
    if (index < 0 || index >= int(ParTabs().size())) {
        position = 0;
        fillColor = 0;
        fill = tkNoFill;
        kind = tkLeft;
        return false;
    }
    const uint32_t w = ParTabs()[index];
    position = WPTabPos(w);
    fillColor = WPTabFillColor(w);
    fill = WPTabFill(w);
    kind = WPTabKind(w);
    return true;
}

int TWPTextStyle::TabstopFind(int32_t position) {
    // The template is searched too, but the answer is the set's own.
    AnyTemplate();
    // Every stop added asks this first (a tab dialog's OK adds each listed
    // stop to each selected paragraph), so the loop is kept tight: the list
    // fetched once and the position bits of each word compared as they are
    // stored, without unpacking. The stops keep the order they were added
    // in, so the search cannot halve its way through them.
    const std::vector<uint32_t>& tabs = ParTabs();
    const uint32_t key = WPTabWord(position, 0) >> kTabPosShift;
    const auto found = std::find_if(tabs.begin(), tabs.end(),
                                    [key](uint32_t word) { return (word >> kTabPosShift) == key; });
    return found == tabs.end() ? -1 : int(found - tabs.begin());
}

bool TWPTextStyle::TabstopEqual(TWPTextStyle* other) {
    AnyTemplate();
    if (!other) return ParTabs().empty();
    return ParTabs() == other->ParTabs();
}

int TWPTextStyle::TabstopGetNext(int32_t afterPos, int32_t untilPos, int32_t defaultTabstop,
                                 TTabKind& kind, int32_t& position) {
    if (TWPTextStyle* t = AnyTemplate())
        return t->TabstopGetNext(afterPos, untilPos, defaultTabstop, kind, position);
    // A set without stops of its own uses those of its base style.
    TWPTextStyle* style = this;
    for (int depth = 0; style->ParTabs().empty() && style->FStyle > 0 && depth < kMaxBaseStyleDepth;
         ++depth) {
        TWPTextStyle* base = style->ABaseStyle();
        if (!base || base == style) break;
        if (TWPTextStyle* t = base->AnyTemplate()) base = t;
        style = base;
    }
    const std::vector<uint32_t>& tabs = style->ParTabs();
    int found = -1;
    int32_t foundPos = 0;
    int rightBeyond = -1;
    for (int i = 0; i < int(tabs.size()); ++i) {
        const uint32_t w = tabs[i];
        if (WPTabIsBar(w)) continue;
        const int32_t p = WPTabPos(w);
        if (p > afterPos && p < untilPos) {
            if (found < 0 || p < foundPos) {
                found = i;
                foundPos = p;
            }
        } else if (p >= untilPos && WPTabKind(w) == tkRight) {
            rightBeyond = i;
        }
    }
    if (found >= 0) {
        position = foundPos;
        kind = WPTabKind(tabs[found]);
        return found;
    }
    if (rightBeyond >= 0) {
        // A right tab past the end aligns at the end.
        kind = tkRight;
        position = untilPos;
        return rightBeyond;
    }
    if (defaultTabstop > 0) {
        position = DefaultStopAfter(afterPos, defaultTabstop);
        kind = tkLeft;
        return position < untilPos ? WPTabDefaultStopResult : 0;
    }
    return -1;
}

int TWPTextStyle::TabstopGetPrev(int32_t beforePos, int32_t& position, int32_t defaultTabstop,
                                 TTabKind& kind) {
    if (TWPTextStyle* t = AnyTemplate())
        return t->TabstopGetPrev(beforePos, position, defaultTabstop, kind);
    int found = -1;
    int32_t foundPos = 0;
    bool anyStop = false;
    for (int i = 0; i < int(ParTabs().size()); ++i) {
        const uint32_t w = ParTabs()[i];
        if (WPTabIsBar(w)) continue;
        anyStop = true;
        const int32_t p = WPTabPos(w);
        if (p > 0 && p < beforePos && (found < 0 || p > foundPos)) {
            found = i;
            foundPos = p;
        }
    }
    if (found >= 0) {
        position = foundPos;
        kind = WPTabKind(ParTabs()[found]);
        if (defaultTabstop > 0) {
            // A default stop between the stop and the position comes first.
            const int32_t d = DefaultStopBefore(beforePos, defaultTabstop);
            if (d > foundPos) {
                position = d;
                kind = tkLeft;
                return WPTabDefaultStopResult;
            }
        }
        return found;
    }
    if (defaultTabstop <= 0) return -1;
    position = anyStop ? 0 : DefaultStopBefore(beforePos, defaultTabstop);
    if (position > 0) {
        kind = tkLeft;
        return WPTabDefaultStopResult;
    }
    return -1;
}

int32_t TWPTextStyle::TabstopGetFirstPos() {
    TTabKind kind = tkLeft;
    int32_t pos = 0;
    return TabstopGetNext(0, 65535, 0, kind, pos) >= 0 ? pos : 0;
}

// ---------------------------------------------------------------------------
// Changing

bool TWPTextStyle::TabstopSet(int32_t position, uint32_t flags) {
    if (TWPTextStyle* t = AnyTemplate()) t->TabstopSet(position, flags);
    const uint32_t word = WPTabWord(position, flags);
    const int i = TabstopFind(position);
    if (i >= 0) {
        ParTabsRW()[i] = word;
        return false;
    }
    ParTabsRW().push_back(word);
    return true;
}

bool TWPTextStyle::TabstopAdd(int32_t position, TTabKind kind, TTabFill fill, int32_t fillColor) {
    return TabstopSet(position, WPTabFlags(kind, fill, fillColor));
}

bool TWPTextStyle::TabstopAddRightMost(TTabFill fill) {
    return TabstopAdd(WPTabRightMostPos, tkRight, fill, 0);
}

bool TWPTextStyle::TabstopDelete(int32_t position) {
    if (TWPTextStyle* t = AnyTemplate()) t->TabstopDelete(position);
    const int i = TabstopFind(position);
    if (i < 0) return false;
    ParTabsRW().erase(ParTabsRW().begin() + i);
    return true;
}

bool TWPTextStyle::TabstopMove(int32_t oldPosition, int32_t newPosition) {
    if (TWPTextStyle* t = AnyTemplate()) return t->TabstopMove(oldPosition, newPosition);
    const int i = TabstopFind(oldPosition);
    if (i < 0) return false;
    const uint32_t flags = ParTabs()[i] & WPTabFlagMask;
    TabstopDelete(oldPosition);
    TabstopSet(newPosition, flags);
    return true;
}

void TWPTextStyle::TabstopClear() {
    if (TWPTextStyle* t = AnyTemplate()) t->TabstopClear();
    ClearParTabs();
}

int TWPTextStyle::TabStopSort() {
    if (TWPTextStyle* t = AnyTemplate()) return t->TabStopSort();
    // Bubble sort: stops at equal positions keep their order.
    const int n = int(ParTabs().size());
    for (int end = n - 1; end > 0; --end) {
        bool swapped = false;
        for (int i = 0; i < end; ++i) {
            if (WPTabPos(ParTabs()[i]) > WPTabPos(ParTabs()[i + 1])) {
                std::swap(ParTabsRW()[i], ParTabsRW()[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
    return n;
}

void TWPTextStyle::TabstopAssign(TWPTextStyle* source) {
    if (TWPTextStyle* t = AnyTemplate()) return t->TabstopAssign(source);
    if (!source) {
        ClearParTabs();
        return;
    }
    TWPTextStyle* sourceTemplate = source->SourceTemplate();
    TWPTextStyle* from = sourceTemplate && sourceTemplate != source ? sourceTemplate : source;
    if (from != this) {
        if (from->ParTabs().empty())
            ClearParTabs();
        else
            ParTabsRW() = from->ParTabs();
    }
}

} // namespace verbora
