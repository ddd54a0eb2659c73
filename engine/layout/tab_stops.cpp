#include "engine/layout/tab_stops.h"

#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "platform/numbers.h"

#include <QLocale>

#include <algorithm>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

int32_t ToTw(int32_t px, int32_t xres) {
    return MulDiv(px, 1440, xres);
}
int32_t ToPx(int32_t tw, int32_t xres) {
    return MulDiv(tw, xres, 1440);
}

// A character's advance in the line: hidden characters take none.
int32_t CharW(const TParagraph* par, int32_t k) {
    if (k < 0 || size_t(k) >= par->CharPos.size()) return 0;
    if (size_t(k) < par->CharAttr.size() && (par->CharAttr[size_t(k)] & WPCharFlagHidden)) return 0;
    return par->CharPos[size_t(k)].Width;
}

// The text from `from` up to the next tab or line feed, or up to `stopChar`
// when that comes first (0: none).
struct Segment {
    int32_t width = 0;
    int32_t end = 0;              // the character after it
    int32_t beforeLastSpace = -1; // the width before its last space; -1: no space
};

Segment MeasureSegment(const TParagraph* par, int32_t from, char16_t stopChar) {
    Segment s;
    const int32_t n = std::min<int32_t>(par->CharCount, int32_t(par->CharItem.size()));
    int32_t i = from;
    for (; i < n; ++i) {
        const char16_t c = par->CharItem[size_t(i)];
        if (c == 9 || c == 10 || (stopChar && c == stopChar)) break;
        if (c == 32) s.beforeLastSpace = s.width;
        s.width += CharW(par, i);
    }
    s.end = i;
    return s;
}

} // namespace

char16_t& DefaultDecimalTabChar() {
    static char16_t c = [] {
        const QString point = QLocale::system().decimalPoint();
        return point.isEmpty() ? char16_t(u'.') : char16_t(point.at(0).unicode());
    }();
    return c;
}

char16_t WPDecimalTabChar(TWPRTFDataCollectionBase* doc) {
    const char16_t own = doc && doc->Header() ? doc->Header()->DecimalTabChar() : 0;
    return own > 32 ? own : DefaultDecimalTabChar();
}

TWPTabResult AdvanceToTabStop(const TWPTabContext& ctx, int32_t pos, int32_t x,
                              bool firstTabOfLine) {
    TWPTabResult r;
    TParagraph* par = ctx.par;
    if (!par || pos < 0 || pos >= par->CharCount || size_t(pos) >= par->CharPos.size()) return r;
    const int32_t xres = std::max(1, ctx.xres);
    const TWPFormatOptions fo = ctx.doc ? ctx.doc->FormatOptions() : TWPFormatOptions();
    const TWPFormatOptionsEx2 ex2 = ctx.doc ? ctx.doc->FormatOptionsEx2() : TWPFormatOptionsEx2();
    const int32_t rel = x - ctx.levelX;
    // Stops are searched up to the level's right end.
    const int32_t untilTw = ToTw(std::max(0, ctx.levelWidth), xres);
    // What the search gives back is a stop unless it is a default stop that
    // lies beyond the end (a right stop beyond the end aligns at the end).
    auto isStop = [&](int index, TTabKind kind, int32_t p) {
        return index >= 0 && (p < untilTw || kind == tkRight);
    };

    bool haveStop = false, toIndent = false;
    TTabKind kind = tkLeft;
    int32_t stopTw = 0;
    int32_t indentFirst = 0;
    // A tab opening the paragraph, one still left of the indent, and with
    // wpfHangingIndentWithTab the first tab of the first line wherever it
    // stands.
    const bool hanging =
        !fo.contains(wpfDontTabToIndentFirst) &&
        (pos == 0 || (fo.contains(wpfHangingIndentWithTab) && ctx.firstLine && firstTabOfLine) ||
         x < ctx.indentX) &&
        par->AGet(WPAT_IndentFirst, indentFirst) && indentFirst < 0;
    if (hanging) {
        // Own stops only: one before the indent, or a stop past it that is
        // not a left stop, is taken; otherwise the tab ends at the indent.
        TTabKind k = tkLeft;
        int32_t p = 0;
        const int index = par->TabstopGetNext(ToTw(rel + 2, xres), untilTw, 0, k, p);
        if (isStop(index, k, p) &&
            (p < ctx.indentLeftTw || (p > ctx.indentLeftTw && k != tkLeft))) {
            haveStop = true;
            kind = k;
            stopTw = p;
        } else {
            toIndent = true;
        }
    } else {
        // A little beyond the position, so that a tab standing at a stop
        // goes on to the next one; a left padding moves the search further.
        int32_t ahead = 2;
        if (ctx.paddingLeft > 0) ahead = ctx.inCell ? ctx.paddingLeft + 2 : 6;
        TTabKind k = tkLeft;
        int32_t p = 0;
        const int index =
            par->TabstopGetNext(ToTw(rel + ahead, xres), untilTw, ctx.defaultTab, k, p);
        if (isStop(index, k, p)) {
            haveStop = true;
            kind = k;
            stopTw = p;
        } else if (x > ctx.textRight && !ex2.contains(wpIgnboreAllTabsInPageMargin)) {
            r.breakBefore = true;
            return r;
        }
    }

    int32_t width = 0;
    if (toIndent) {
        width = ctx.indentX - x;
    } else if (haveStop) {
        int32_t stopX = ctx.levelX + ToPx(stopTw, xres);
        stopX = std::min(stopX, ctx.textRight - 1);
        if (kind == tkLeft) {
            width = stopX - x;
        } else {
            bool atEdge = false;
            if (ctx.textRight - stopX <= ctx.screenPixel) {
                stopX = ctx.textRight;
                atEdge = true;
            }
            const char16_t dec = kind == tkDecimal ? WPDecimalTabChar(ctx.doc) : char16_t(0);
            const Segment seg = MeasureSegment(par, pos + 1, dec);
            const int32_t divisor = kind == tkCenter ? 2 : 1;
            width = stopX - x - seg.width / divisor;
            if (width < 0 && seg.beforeLastSpace >= 0)
                width = stopX - x - seg.beforeLastSpace / divisor;
            if (atEdge && kind == tkRight) r.runOnUntil = seg.end;
        }
    }
    par->CharPos[size_t(pos)].Width = WPClipLineValue(width);
    return r;
}

int32_t WPAutoDecimalTabShift(const TWPTabContext& ctx, int32_t lineX) {
    TParagraph* par = ctx.par;
    if (!par || !par->prop.contains(paprIsTable) || par->CharCount <= 0 || par->CharItem.empty() ||
        par->CharItem[0] == 9)
        return 0;
    if (ctx.doc && ctx.doc->FormatOptionsEx().contains(wpfNoAutoDecTabInTable)) return 0;
    if (par->TabstopCount() != 1) return 0;
    const int32_t xres = std::max(1, ctx.xres);
    TTabKind kind = tkLeft;
    int32_t stopTw = 0;
    if (par->TabstopGetNext(ToTw(lineX - ctx.levelX + 2, xres), INT32_MAX, 0, kind, stopTw) < 0 ||
        kind != tkDecimal)
        return 0;
    const int32_t stopX = std::min(ctx.levelX + ToPx(stopTw, xres), ctx.textRight - 4);
    // The text up to the first tab or line feed, and where it would stand
    // at the stop: its decimal character, else its last point or comma.
    const char16_t dec = WPDecimalTabChar(ctx.doc);
    const int32_t n = std::min<int32_t>(par->CharCount, int32_t(par->CharItem.size()));
    int32_t width = 0, beforeDec = -1, beforeSep = -1, beforeSpace = -1;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = par->CharItem[size_t(i)];
        if (c == 9 || c == 10) break;
        if (c == dec && beforeDec < 0) beforeDec = width;
        if (c == u'.' || c == u',') beforeSep = width;
        if (c == 32) beforeSpace = width;
        width += CharW(par, i);
    }
    const int32_t w = beforeDec >= 0 ? beforeDec : (beforeSep >= 0 ? beforeSep : width);
    if (lineX + w < stopX) return stopX - lineX - w;
    if (beforeSpace >= 0 && lineX + beforeSpace <= stopX) return stopX - lineX - beforeSpace;
    return 0;
}

} // namespace verbora
