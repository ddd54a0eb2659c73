// The in-place line breaker hook of the paragraph.
#include "engine/layout/line_breaker.h"

#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/layout/line_align.h"
#include "engine/layout/tab_stops.h"
#include "engine/model/attr_codes.h"
#include "engine/model/control_chars.h"
#include "engine/model/line_generation.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "platform/numbers.h"

#include <algorithm>
#include <optional>

namespace verbora {

namespace {

constexpr int32_t kDone = 0;
// A full reformat is wanted.
constexpr int32_t kAskForFullReformat = 1;
// A paragraph re-broken to a fixed width without records starts with one
// record for every so many characters.
constexpr int32_t kCharsPerFirstRecord = 60;

bool IsDigitChar(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Whether the paragraph may be re-broken in place at all.
bool Eligible(TParagraph* par, TWPRTFDataCollectionBase* doc, bool Always, bool fixedWidth,
              int32_t alignment) {
    int32_t numberStyle = 0, numberMode = 0;
    const bool numbered = par->AGetInherited(WPAT_NumberStyle, numberStyle);
    const bool hasMode = par->AGetInherited(WPAT_NumberMode, numberMode);
    if (!fixedWidth) {
        // Cells narrower than half an inch keep their rest on the seventh
        // line, and a cell's only decimal stop places its figure: rules of
        // the table level that a re-break here would not keep.
        if (par->prop.contains(paprIsTable)) {
            TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
            const int32_t xres =
                props && props->FXPixelsPerInchCache > 0 ? props->FXPixelsPerInchCache : 96;
            if (par->TabstopCount() == 1) return false;
            for (const TLine& l : par->Lines)
                if (l.RectWidth < xres / 2) return false;
        }
        if (par->prop.contains(paprRightToLeft) || !par->BlockLink() || !doc || doc->FLocked > 0 ||
            numbered || doc->AsWebpage().contains(wpFormatAsWebpage))
            return false;
        for (int32_t i = 0; i < par->CharCount; ++i)
            if (par->CharItem[size_t(i)] == kTab) return false;
    }
    if (Always || WPLineBreakerAcceptsAll()) return true;
    if (par->prop.contains(paprHasGraphics) || par->prop.contains(paprHasHyphenation) ||
        par->TabstopCount() > 0 || alignment == kAlignJustify)
        return false;
    if (alignment == kAlignRight && (par->LineCount() > 1 || numbered || hasMode)) return false;
    return true;
}

class BreakRun {
public:
    BreakRun(TParagraph* par, TWPRTFDataCollectionBase* doc, int32_t maxw, bool fixedWidth,
             int32_t alignment)
        : FPar(par), FDoc(doc), FMaxW(maxw), FFixed(fixedWidth), FAlignment(alignment) {}

    int32_t Line() const { return FLine; }
    TLine& Rec() { return FPar->Lines[size_t(FLine)]; }
    // The width the current line may fill.
    int32_t Avail() { return FFixed ? FMaxW : Rec().RectWidth; }

    // Moves on to the next line record; false when there is none and none
    // may be added.
    bool GrowLineArray() {
        if (FLine + 1 >= FPar->LineCount()) {
            if (!FFixed) return false;
            FPar->Lines.resize(FPar->Lines.size() + size_t(kBreakLineGrowth));
            LinesChangedOf(FPar);
        }
        ++FLine;
        return true;
    }

    // Aligns the line just closed, `x` being the width its characters take.
    void JustifyLine(int32_t x, bool lastLine, bool endsWithLineFeed) {
        TLine& l = Rec();
        int32_t avail = l.RectWidth;
        if (FMaxW > 0) {
            avail = FMaxW;
        } else if (FFixed) {
            avail = x;
            l.RectWidth = WPClipLineCoord(x);
        }
        if (avail <= x || FAlignment == kAlignLeft) return;
        // The formatter's own alignment, so that a line comes out as a full
        // reformat would lay it out.
        AlignLineOnPage(FDoc, FPar, l.CharStart, l.CharPLen, 0, avail, FAlignment, lastLine,
                        endsWithLineFeed);
    }

private:
    TParagraph* FPar;
    TWPRTFDataCollectionBase* FDoc;
    int32_t FMaxW;
    bool FFixed;
    int32_t FAlignment;
    int32_t FLine = 0;
};

// The size an object in the text takes on a line; positioned images take
// none here, they are placed by the formatter.
void SizeObject(TParagraph* par, int32_t i, bool fixedWidth, int32_t avail) {
    const TWPTextObj* obj = par->GetObjectRef(i);
    if (!obj || (obj->IsImage() && obj->PositionMode() != wpotChar)) return;
    TWPCharPos& cp = par->CharPos[size_t(i)];
    int32_t w = cp.Width, h = cp.Height;
    if (!fixedWidth && w > avail && avail > 0 && w > 0) {
        h = int32_t(int64_t(h) * avail / w);
        w = avail;
    }
    cp.Width = uint16_t(std::clamp(w, 0, 0xFFFF));
    cp.Height = uint16_t(std::clamp(h, 0, 0xFFFF));
}

// Tab stops of a paragraph re-broken to a fixed width: stops count from the
// line's left edge, lines end at the fixed width, and the stops between are
// the paragraph's own and the section's default ones, as the formatter
// places them.
class FixedTabs {
public:
    FixedTabs(TParagraph* par, TWPRTFDataCollectionBase* doc, int32_t maxw) {
        ctx.doc = doc;
        ctx.par = par;
        ctx.levelWidth = maxw;
        ctx.textRight = maxw;
        TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
        ctx.xres = props && props->FXPixelsPerInchCache > 0 ? props->FXPixelsPerInchCache : 96;
        int32_t indentLeft = 0;
        par->AGetInherited(WPAT_IndentLeft, indentLeft);
        ctx.indentLeftTw = indentLeft;
        ctx.indentX = kesto::platform::MulDiv(indentLeft, ctx.xres, 1440);
        if (const TWPRTFSectionProps* sp = doc ? doc->GetSectionProps(par->SectionID) : nullptr)
            ctx.defaultTab = sp->DefaultTabstop();
    }
    // Gives the tab at `pos`, reached at `x`, the width to its stop; a width
    // the stop cannot give (none, or one no record can hold) leaves the
    // measured one.
    void Advance(int32_t pos, int32_t x, bool firstLine, bool firstTabOfLine) {
        TWPCharPos& cp = ctx.par->CharPos[size_t(pos)];
        const uint16_t measured = cp.Width;
        ctx.firstLine = firstLine;
        AdvanceToTabStop(ctx, pos, x, firstTabOfLine);
        if (cp.Width < 1 || cp.Width > kMaxTabWidth) cp.Width = measured;
    }

private:
    static constexpr int32_t kMaxTabWidth = 65534;
    TWPTabContext ctx;
};

} // namespace

int32_t WPLineCharWidth(const TParagraph* par, int32_t k) {
    if (k < 0 || size_t(k) >= par->CharPos.size()) return 0;
    if (size_t(k) < par->CharAttr.size() && (par->CharAttr[size_t(k)] & WPCharFlagHidden)) return 0;
    return par->CharPos[size_t(k)].Width;
}

bool WPIsLineBlank(char16_t c) {
    return c == kSpace || c == kTab || c == kNoBreakSpace;
}

bool WPLineMayBreakAfter(const TParagraph* par, int32_t i) {
    if (i < 0 || i >= par->CharCount) return false;
    const char16_t c = par->CharItem[size_t(i)];
    // A no-break space binds its neighbours ("14 Uhr", "4,50 Euro"): it may
    // hang over the edge as a blank does, but the line never ends there,
    // nor before it; the narrow one of "z. B." and "5 €" alike.
    if (c == kNoBreakSpace || c == kNarrowNoBreakSpace) return false;
    if (WPIsLineBlank(c)) return true;
    if (!IsBreakChar(c) || !par->IsWordDelimiter(i) || i + 1 >= par->CharCount) return false;
    const char16_t next = par->CharItem[size_t(i + 1)];
    return !IsBreakChar(next) && !IsDigitChar(next) && !WPIsLineBlank(next) &&
           next != kNarrowNoBreakSpace;
}

bool WPLineTooLong(const TParagraph* par, int32_t i, int32_t lineStart, int32_t maxLen) {
    if (maxLen <= 0 || i - lineStart < maxLen) return false;
    const char16_t c = par->CharItem[size_t(i)];
    return c != kSpace && c != u'-';
}

int32_t WPParMaxLength(TParagraph* par, const TWPRTFDataCollectionBase* doc) {
    int32_t maxLen = 0;
    if (par->AGet(WPAT_paresK, maxLen) && maxLen >= 1) return maxLen;
    return doc && doc->FMaxParLength >= 1 ? doc->FMaxParLength : 0;
}

int32_t WPLineBreakerReformat(TParagraph* par, bool Always, int32_t maxw, int32_t Options) {
    if (!par) return kAskForFullReformat;
    const bool fixed = (Options & kBreakFixedWidth) != 0;
    TWPRTFDataBlock* block = par->BlockLink() ? par->BlockLink()->AsRTFDataBlock() : nullptr;
    TWPRTFDataCollectionBase* doc = block ? block->DataCollection() : nullptr;
    int32_t alignment = WPLineAlignment(doc, par);
    if (alignment == kAlignJustify && (Options & kBreakLenient)) alignment = kAlignLeft;
    if (!Eligible(par, doc, Always, fixed, alignment)) return kAskForFullReformat;
    const int32_t n = par->CharCount;
    if (fixed && par->Lines.empty()) {
        par->Lines.resize(size_t(n / kCharsPerFirstRecord + 1));
        LinesChangedOf(par);
    }
    if (par->CharPos.size() < size_t(n) || par->CharItem.size() < size_t(n) || par->Lines.empty())
        return kAskForFullReformat;
    const bool web = doc && doc->AsWebpage().contains(wpFormatAsWebpage);
    const bool tallStops = !fixed && !(Options & kBreakLenient) && !web;
    const int32_t maxLen = WPParMaxLength(par, doc);

    BreakRun run(par, doc, maxw, fixed, alignment);
    std::optional<FixedTabs> tabs;
    if (fixed) tabs.emplace(par, doc, maxw);
    int32_t x = 0, prevX = 0, maxH = 0, maxB = 0;
    int32_t lineStart = 0, brk = -1, brkX = 0;
    bool tabInLine = false;
    int32_t avail = run.Avail();
    // Closes the line [lineStart, end) and moves to the next record.
    auto closeLine = [&](int32_t end, bool endsWithLineFeed) -> bool {
        TLine& l = run.Rec();
        l.CharStart = lineStart;
        l.CharPLen = end - lineStart;
        l.Height = uint16_t(std::clamp(maxH, 0, 0xFFFF));
        l.BASE = uint16_t(std::clamp(maxB, 0, 0xFFFF));
        run.JustifyLine(x, false, endsWithLineFeed);
        if (!run.GrowLineArray()) return false;
        lineStart = end;
        x = prevX = maxH = maxB = 0;
        brk = -1;
        brkX = 0;
        tabInLine = false;
        avail = run.Avail();
        TLine& next = run.Rec();
        next.CharStart = lineStart;
        next.CharPLen = n - lineStart;
        return true;
    };

    run.Rec().CharStart = 0;
    if (n == 0) {
        const bool hasDefault =
            par->ParagraphType() == wpIsSTDPar || par->ParagraphType() == wpIsHTML_DIV;
        const bool table = par->prop.contains(paprIsTable);
        maxH = hasDefault && !table ? par->_DefaultHeight : 0;
        maxB = hasDefault && !table ? par->_DefaultBase : 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = par->CharItem[size_t(i)];
        TWPCharPos& cp = par->CharPos[size_t(i)];
        if (tallStops && cp.Height > run.Rec().Height) return kAskForFullReformat;
        if (par->IsCharObject(i)) SizeObject(par, i, fixed, avail);
        if (c == kLineFeed) {
            maxH = std::max<int32_t>(maxH, cp.Height);
            maxB = std::max<int32_t>(maxB, cp.BASE);
            cp.xoff = uint16_t(std::clamp(x - prevX, 0, 0xFFFF));
            cp.Width = 1;
            if (i + 1 >= n) {
                x += 1;
                break;
            }
            if (!closeLine(i + 1, true)) return kAskForFullReformat;
            continue;
        }
        if (c == kTab && tabs) {
            tabs->Advance(i, x, run.Line() == 0, !tabInLine);
            tabInLine = true;
        }
        const int32_t cw = WPLineCharWidth(par, i);
        // Blanks may hang over the right edge; anything else that does not
        // fit ends the line at the last break opportunity, else before
        // itself, and a line keeps at least one character.
        const bool tooLong = WPLineTooLong(par, i, lineStart, maxLen);
        if (i > lineStart && !WPIsLineBlank(c) && (x + cw > avail || tooLong)) {
            int32_t end = i;
            if (brk > lineStart) {
                end = brk;
                x = brkX;
            }
            if (!closeLine(end, false)) return kAskForFullReformat;
            // The characters after the break are placed again.
            i = end - 1;
            continue;
        }
        maxH = std::max<int32_t>(maxH, cp.Height);
        maxB = std::max<int32_t>(maxB, cp.BASE);
        cp.xoff = uint16_t(std::clamp(x - prevX, 0, 0xFFFF));
        if (i == lineStart) cp.xoff = 0;
        prevX = x;
        x += cw;
        if (WPLineMayBreakAfter(par, i)) {
            brk = i + 1;
            brkX = x;
        }
    }
    const int32_t used = run.Line() + 1;
    if (used < par->LineCount()) {
        if (!fixed) {
            par->Lines.clear();
            LinesChangedOf(par);
            return kAskForFullReformat;
        }
        par->LimitLines(used);
    }
    TLine& last = run.Rec();
    last.CharStart = std::min(lineStart, n);
    last.CharPLen = std::max(0, n - last.CharStart);
    last.Height = uint16_t(std::clamp(maxH, 0, 0xFFFF));
    last.BASE = uint16_t(std::clamp(maxB, 0, 0xFFFF));
    run.JustifyLine(x, true, n > 0 && par->CharItem[size_t(n - 1)] == kLineFeed);
    par->prop.erase(paprMustReformat);
    LinesChangedOf(par);
    return kDone;
}

void InstallLineBreaker() {
    ReformatParagraphHook() = &WPLineBreakerReformat;
}

void RemoveLineBreaker() {
    TWPReformatParagraphHook& hook = ReformatParagraphHook();
    using Fn = int32_t (*)(TParagraph*, bool, int32_t, int32_t);
    if (const Fn* f = hook.target<Fn>(); f && *f == &WPLineBreakerReformat) hook = nullptr;
}

} // namespace verbora
