// A text paragraph laid out on the page: broken into lines within the
// cursor's column, beside the page's floating objects, with its number,
// tab stops, alignment, line spacing and inline pictures, each line
// finished into the page's line records; and the keep rules (keep
// together, widows, orphans) that lay it out once more.
#include "engine/layout/page_formatter_p.h"

#include "engine/layout/line_align.h"
#include "engine/layout/line_breaker.h"
#include "engine/layout/page_formatter_lines.h"
#include "engine/layout/paragraph_objects.h"

#include "engine/document/engine_basis.h"
#include "engine/document/section_props.h"
#include "engine/model/attr_codes.h"
#include "engine/model/line_generation.h"
#include "engine/model/text_obj.h"
#include "platform/numbers.h"

#include <algorithm>
#include <climits>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// The lines a cell narrower than half an inch is broken into at most.
constexpr int32_t kNarrowCellLines = 7;
// Widow control switched on or off for one paragraph, as RTF readers note
// it in the paragraph flags.
constexpr int32_t kParFlagWidowControl = 32;
constexpr int32_t kParFlagNoWidowControl = 64;

} // namespace

void FormatRun::EnterInlineImages(TParagraph* par, TReformatProp& prop, const OpenLine& line) {
    if (!par->HasObjects()) return;
    TWPVirtPage* page = Page(prop);
    const TWPVirtPagePrintRect* r = Rect(prop);
    const int32_t top = (r ? r->Y : 0) + prop.YOff + line.spaceAbove;
    // A bordered cell paragraph draws its frame on the line top.
    const int32_t frameGap =
        par->prop.contains(paprIsTable) && par->AGetDef(WPAT_BorderFlags, 0) != 0 ? FScreenPixel
                                                                                  : 0;
    const int32_t end =
        std::min<int32_t>(line.CharStart + line.CharLen, int32_t(par->CharPos.size()));
    // Each character's xoff is its distance from the one before it, after
    // tabs and alignment (the first one's is the alignment offset).
    int32_t x = line.x;
    for (int32_t k = line.CharStart; k < end; ++k) {
        const TWPCharPos& c = par->CharPos[size_t(k)];
        x += c.xoff;
        const bool hidden = size_t(k) < par->CharAttr.size() &&
                            (std::as_const(par->CharAttr)[size_t(k)] & WPCharFlagHidden);
        TWPTextObj* obj = par->IsCharObject(k) ? par->GetObjectRef(k) : nullptr;
        if (obj && !hidden && obj->ObjType() == wpobjImage &&
            !obj->Mode().contains(wpobjRelativeToPage) &&
            !obj->Mode().contains(wpobjRelativeToParagraph)) {
            TWPVirtPageImageMode mode;
            int32_t y = top + line.base - c.Height;
            if (c.Height >= line.base) {
                mode.insert(wpImagePositionedAsChar);
                y = top + frameGap;
            }
            int32_t nr = -1;
            page->AddImage(nr, obj, x, y, c.Width, c.Height, mode);
        }
    }
}

bool FormatRun::RoomBesideObjects(TParagraph* par, TReformatProp& prop, int32_t pos, OpenLine& line,
                                  int32_t right, int32_t firstW, int32_t firstH) {
    TWPVirtPage* page = Page(prop);
    const TWPVirtPagePrintRect* r = Rect(prop);
    const int32_t top = r ? r->Y : 0;
    // The first piece of the line: its first character.
    const TWPCharPos* cp = size_t(pos) < par->CharPos.size() ? &par->CharPos[size_t(pos)] : nullptr;
    const int32_t w0 = firstW >= 0 ? firstW : (cp ? cp->Width : 0);
    const int32_t h0 = firstH > 0 ? firstH : (cp && cp->Height > 0 ? cp->Height : FYRes / 10);
    for (;;) {
        const int32_t y = top + prop.YOff + line.spaceAbove;
        int32_t x = line.x, until = -1;
        const TWPVirtPageFindMode found = page->FindStartPos(line.x, x, right, y, w0, h0, until);
        if (found != wpNoSpaceAtAll) {
            if (found == wpFoundXY) line.x = x;
            int32_t end = line.x;
            if (page->FindEndPos(end, right, y, w0, h0) == wpFoundXY) right = std::min(right, end);
            line.w = std::max(0, right - line.x);
            return true;
        }
        // Down to the object's bottom, or a sixteenth of an inch.
        const int32_t down = until > y ? until - y : std::max(1, FYRes / 16);
        if (y + down + h0 <= BottomLimit(prop)) {
            prop.YOff += down;
            continue;
        }
        // No room left beside the objects on this page.
        if (par->IsCharObject(pos) && cp && cp->Width >= 2 && cp->Height >= 2) {
            TWPCharPos& c = par->CharPos[size_t(pos)];
            int32_t w = c.Width, h = c.Height >= 32001 ? 0 : c.Height;
            WPFitObjectSize(w, h, std::max(1, right - line.x), std::max(1, BottomLimit(prop) - y));
            c.Width = uint16_t(w);
            c.Height = uint16_t(h);
            c.BASE = uint16_t(std::min<int32_t>(c.BASE, h));
            FDoc->StatusMsg(WPStatusImageShrinked, QString::fromLatin1(WPMsgImageShrinked) +
                                                       QString::number(prop.pagenr + 1));
            line.w = std::max(0, right - line.x);
            return true;
        }
        FDoc->StatusMsg(WPStatusNoRoomBesideObjects, QString::fromLatin1(WPMsgNoRoomBesideObjects));
        NextFreeRect(prop, par, true);
        return false;
    }
}

int32_t FormatRun::BreakLine(TParagraph* par, int32_t pos, int32_t maxLen, bool noWrap,
                             OpenLine& line) {
    const int32_t n = par->CharCount;
    int32_t width = 0;
    int32_t lastBreak = -1;
    bool lastBreakHyphen = false;
    // Where the word being placed began, and the width before it.
    int32_t wordStart = pos, widthBeforeWord = 0;
    const bool hyphenation = FDoc->FormatOptions().contains(wpUseHyphenation) &&
                             !par->prop.contains(paprDisableHyphenation);
    int32_t i = pos;
    line.h = line.base = 0;
    line.hardEnd = false;
    line.hyphenated = false;
    bool tabSeen = false;
    // Text after a right stop at the edge runs on up to here.
    int32_t runOnUntil = -1;
    // A character's width is asked twice (its own, then as the next one's
    // distance): read through one pointer to the records rather than through
    // the array's access, which checks each time whether it is packed. The
    // same answers as WPLineCharWidth.
    TWPCharPos* records = par->CharPos.data();
    int32_t recordCount = int32_t(par->CharPos.size());
    const TWPUniformArray<uint32_t>& attrs = std::as_const(par->CharAttr);
    const int32_t attrCount = int32_t(attrs.size());
    auto charW = [&](int32_t k) -> int32_t {
        if (k < 0 || k >= recordCount) return 0;
        if (k < attrCount && (attrs[size_t(k)] & WPCharFlagHidden)) return 0;
        return records[k].Width;
    };
    while (i < n) {
        const char16_t c = par->CharItem[size_t(i)];
        if (c == 10) {
            // The line feed follows the last letter like any character: the
            // painter takes that letter's advance from the line feed's offset.
            if (i < recordCount) records[i].xoff = uint16_t(i == pos ? 0 : charW(i - 1));
            ++i;
            line.hardEnd = true;
            break;
        }
        if (c == 9 && line.tabs) {
            const TWPTabResult t = AdvanceToTabStop(*line.tabs, i, line.x + width, !tabSeen);
            // The tab's width was set through the array.
            records = par->CharPos.data();
            recordCount = int32_t(par->CharPos.size());
            tabSeen = true;
            if (t.breakBefore && i > pos) break;
            runOnUntil = t.runOnUntil;
        }
        const int32_t cw = charW(i);
        if (maxLen > 0 && WPLineTooLong(par, i, pos, maxLen)) {
            if (lastBreak > pos) i = lastBreak;
            break;
        }
        // Blanks may hang over the right edge; anything else that does not
        // fit ends the line at the last break opportunity.
        if (!noWrap && i > pos && !WPIsLineBlank(c) && i >= runOnUntil && width + cw > line.w) {
            int32_t byHandler = -1;
            if (hyphenation && FDoc->OnHyphenate) {
                int32_t wordEnd = i;
                while (wordEnd < n && !par->IsSpace(wordEnd) && !par->IsWordDelimiter(wordEnd))
                    ++wordEnd;
                byHandler = WPHandlerHyphenation(FDoc, par, wordStart, wordEnd, widthBeforeWord,
                                                 line.w, FXRes, charW);
            }
            if (byHandler > pos && byHandler > lastBreak) {
                i = byHandler;
                line.hyphenated = true;
            } else if (lastBreak > pos) {
                i = lastBreak;
                line.hyphenated = lastBreakHyphen;
            }
            break;
        }
        width += cw;
        if (i < recordCount) records[i].xoff = uint16_t(i == pos ? 0 : charW(i - 1));
        ++i;
        if (WPLineMayBreakAfter(par, i - 1)) {
            lastBreak = i;
            lastBreakHyphen = false;
            wordStart = i;
            widthBeforeWord = width;
        } else if (hyphenation && i < n && size_t(i) < par->CharAttr.size() &&
                   (std::as_const(par->CharAttr)[size_t(i)] & WPCharFlagHyphenPoint) &&
                   width + WPHyphenWidth(par, i - 1, FXRes) <= line.w) {
            // The mark sits on the letter after the point, where a soft
            // hyphen of the file stood: the line may end before that letter.
            lastBreak = i;
            lastBreakHyphen = true;
        }
    }
    line.CharStart = pos;
    line.CharLen = i - pos;
    int32_t descent = 0;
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
        descent = std::max<int32_t>(descent, int32_t(cp.Height) - int32_t(cp.BASE));
    }
    // The letters keep the room below the baseline that a picture standing
    // on it takes from the line's height.
    // Never beyond the rectangle, where a cut character was made to fit.
    line.h =
        std::max(line.h, std::min(line.base + descent, line.rectH > 10 ? line.rectH : INT32_MAX));
    return i;
}

bool FormatRun::NumberWidth(TParagraph* par, int32_t& width) {
    width = 0;
    if (par->Number() <= 0 || par->Hidden()) return false;
    int32_t level = 0;
    bool skip = false;
    TWPRTFStyleElement* element = nullptr;
    TWPTextStyle* style = par->GetNumberStyleEx(level, skip, element);
    if (!style || style->AGetDef(WPAT_NumberMode, 0) == 0) return false;
    TWPRTFEngineBasis* engine = FDoc->RTFEngine();
    if (!engine) return true;
    // The number-only mode stops measuring at the number, but what the
    // measuring sets up on the way (the default height, the flags it
    // clears for the next measuring) belongs to the real measuring: it is
    // put back, also when the engine throws.
    struct Restore {
        TWPRTFDataBlock* block;
        TParagraph* par;
        bool mode;
        uint16_t height, base;
        TParProp props;
        ~Restore() {
            block->_TestNumberOnly = mode;
            par->_DefaultHeight = height;
            par->_DefaultBase = base;
            par->prop = props;
        }
    } restore{FBlock, par, FBlock->_TestNumberOnly, par->_DefaultHeight, par->_DefaultBase, {}};
    restore.props = par->prop;
    FBlock->_TestNumberOnly = true;
    FBlock->_TestNumberOnlyWidth = 0;
    engine->InitializePar(FBlock, par, 0, INT32_MAX);
    width = std::max(0, FBlock->_TestNumberOnlyWidth);
    return true;
}

// Line height percentage, exact and minimum spacing.
void FormatRun::ApplyLineSpacing(TParagraph* par, OpenLine& line, int32_t lineNr) {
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

void FormatRun::FinishLine(TParagraph* par, TReformatProp& prop, OpenLine& line, int32_t lineNr,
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
    rec.x = line.x - line.txoff;
    rec.Y = top;
    rec.w = line.w + line.txoff;
    rec.txoff = line.txoff;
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
    // The kinds open at the line's end and any opened within it.
    const TWPSpecialCharacterAttrKinds k = prop.InheritedParFlags | line.kinds;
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
    tl.RectWidth = WPClipLineCoord(line.w);
    // Where the line's rectangle starts: tab stops count from there, also
    // when painting looks up a tab's fill.
    tl.PartXoff = WPClipLineCoord(int64_t(r ? r->x : 0) + prop.area_x);
    tl.PageNum = std::max(0, prop.pagenr - FPageNrBase);
    tl.Height = WPClipLineValue(h);
    tl.BASE = WPClipLineValue(base);
    tl.PageLineNr = WPClipLineValue(idx + 1);
    par->MakeLine(lineNr, tl);
}

void FormatRun::FormatTextParKept(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                                  int32_t level, bool withChildren) {
    const TWPFormatOptions fo = FDoc->FormatOptions();
    bool widows = fo.contains(wpfAvoidWidows), orphans = fo.contains(wpfAvoidOrphans);
    // A paragraph that other programs wrote without widow control
    // ("nowidctlpar") may break after any line.
    const int32_t parFlags = par->AGetDef(WPAT_ParFlags, 0);
    if ((parFlags & kParFlagNoWidowControl) && !(parFlags & kParFlagWidowControl))
        widows = orphans = false;
    const bool rules = !fo.contains(wpfIgnoreKeep) || widows || orphans;
    if (!rules || prop.footerheight < -99000 || par->Hidden()) {
        FormatTextPar(par, prop, tableprop, level, withChildren);
        return;
    }
    const TReformatProp snap = prop;
    TWPVirtPage* snapPage = Page(prop);
    const int32_t snapLines = snapPage->LineCount();
    const int32_t snapImages = snapPage->ImageRefCount();
    auto rectLines = [&]() {
        const TWPVirtPagePrintRect* r = snapPage->GetFreeRect(snap.rectnr);
        return r ? r->LineCount : 0;
    };
    const int32_t snapRectLines = rectLines();
    const bool keepTogether = !fo.contains(wpfIgnoreKeep) && par->AGetParKeep(false);
    FormatTextPar(par, prop, tableprop, level, withChildren);
    // Only a paragraph that ran from its rectangle (the page, a column or a
    // label) into the next one, below other text in its first rectangle,
    // can be helped by moving.
    const bool nextRect = prop.pagenr == snap.pagenr
                              ? prop.rectnr == snap.rectnr + 1
                              : prop.pagenr == snap.pagenr + 1 && prop.rectnr == 0 &&
                                    snap.rectnr + 1 >= snapPage->FreeRectCount();
    if (FOverflow || !nextRect || snap.YOff <= 0) return;
    const int32_t count = par->LineCount();
    // The paragraph's first lines are the records its first rectangle got
    // (children come after all of its lines).
    const int32_t onFirst = std::clamp(rectLines() - snapRectLines, 0, count);
    const int32_t onLast = count - onFirst;
    if (onFirst == 0) return;
    if (prop.table_col > 0) {
        // In a cell the row moves, not the paragraph: the pages after this
        // one may hold the text of the row's other cells.
        if (keepTogether || (widows && count >= 2 && onFirst == 1))
            prop.Mode.insert(wpfrmIsKeepRowTogether);
        return;
    }
    const int32_t lastPage = prop.pagenr;
    if (keepTogether || (widows && count >= 2 && onFirst == 1)) {
        CutBack(snap, snapLines, snapImages, lastPage, snapRectLines);
        prop = snap;
        par->Lines.clear();
        LinesChangedOf(par);
        if (!NextFreeRect(prop, par, true) || FOverflow) return;
        FormatTextPar(par, prop, tableprop, level, withChildren);
    } else if (orphans && count >= 2 && onLast == 1) {
        CutBack(snap, snapLines, snapImages, lastPage, snapRectLines);
        prop = snap;
        par->Lines.clear();
        LinesChangedOf(par);
        // Breaking one line earlier must not leave the first line alone:
        // a paragraph of three lines then moves as a whole.
        if (widows && count - 2 == 1) {
            if (!NextFreeRect(prop, par, true) || FOverflow) return;
            FormatTextPar(par, prop, tableprop, level, withChildren);
            return;
        }
        FormatTextPar(par, prop, tableprop, level, withChildren, count - 2);
    }
}

void FormatRun::FormatTextPar(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                              int32_t level, bool withChildren, int32_t breakBeforeLine) {
    for (TLine& l : par->Lines)
        l.PageLineNr = 0;
    const int32_t maxLen = WPParMaxLength(par, FDoc);
    const bool noWrap =
        FDoc->FormatOptionsEx2().contains(wpfIgnoreSoftParagraphbreaks) ||
        (FDoc->FormatOptionsEx().contains(wpAllow_WPAT_NoWrap) && par->AGetDef(WPAT_NoWrap, 0));
    par->SetLineStartNr(prop.StartLineNr);
    par->SetInheritedFlags(prop.InheritedParFlags);
    par->prop.erase(paprHasHyphenation);

    const bool hidden = par->Hidden();
    int32_t sb = 0, sa = 0, lhMin = 0, lhMult = 0;
    par->AGetSpacing(FYRes, sb, sa, lhMin, lhMult);
    // A cell's paragraph (a cell, or a paragraph in one).
    const bool inCell = prop.table_col > 0 || par->prop.contains(paprIsTable);
    auto tw = [&](uint8_t code) {
        int32_t v = 0;
        if (!par->AGet(code, v)) par->AGetInherited(code, v);
        return MulDiv(v, FXRes, 1440);
    };
    const int32_t indL = tw(WPAT_IndentLeft), indR = tw(WPAT_IndentRight),
                  indF = tw(WPAT_IndentFirst);
    // A cell's further paragraphs are its children: they stand within its
    // paddings too, and its bottom padding comes after the last of them.
    const bool cellChildren = withChildren && par->prop.contains(paprIsTable) &&
                              par->HasChildren() && !par->prop.contains(paprIsCollapsed);
    const int32_t padL = par->PaddingL(), padR = par->PaddingR(), padT = par->PaddingT(),
                  padB = cellChildren ? 0 : par->PaddingB();
    // A numbered paragraph's first line starts at its number's end when
    // that lies further right; a hanging first-line indent is where the
    // number stands, not the text.
    int32_t numberW = 0;
    const bool numbered = !hidden && NumberWidth(par, numberW);
    const bool firstIndent = !(numbered && indF <= 0);
    int32_t xmlDepth = 0;
    if (FDoc->FormatOptions().contains(wpfXMLOutlineMode))
        for (TParagraph* q = par; q; q = q->ParentPar())
            ++xmlDepth;

    int32_t pos = 0;
    int32_t lineNr = 0;
    const int32_t n = hidden ? 0 : par->CharCount;
    // The page the paragraph's floating objects were placed on, and whether
    // it has any.
    int32_t placedOnPage = -1, placedInRect = -1;
    bool positioned = false;
    // Objects that leave no room anywhere are placed again on one more page
    // at most.
    int32_t placements = 0;
    // What the first line needs beside positioned objects (-1: its first
    // character).
    int32_t firstW = -1, firstH = -1;
    TWPTabContext tabs;
    tabs.doc = FDoc;
    tabs.par = par;
    tabs.indentLeftTw = MulDiv(indL, 1440, FXRes);
    tabs.paddingLeft = padL;
    tabs.inCell = par->prop.contains(paprIsTable);
    tabs.xres = FXRes;
    tabs.screenPixel = FScreenPixel;
    if (const TWPRTFSectionProps* sp = FDoc->GetSectionProps(FDoc->NewSectionIDInReformat()))
        tabs.defaultTab = sp->DefaultTabstop();
    const int32_t alignment = WPLineAlignment(FDoc, par);
    // In a block of one page at its last rectangle a paragraph cannot move
    // on for its objects: it would be cut off.
    auto mayMoveOn = [&] {
        const bool onePage =
            (FBlock->FInSpecialReformat && !FBlock->FAllowMultiPage) || SinglePageBlock();
        return !onePage || prop.rectnr + 1 < Page(prop)->FreeRectCount();
    };
    // A paragraph whose objects reach below the bottom starts on the next
    // rectangle or page.
    if (n > 0 && prop.YOff >= 1 && mayMoveOn())
        if (const TWPVirtPagePrintRect* r = Rect(prop))
            if (WPParagraphObjectBelowLimit(par, r->Y + prop.YOff, BottomLimit(prop), FYRes))
                NextFreeRect(prop, par, true);
    if (FOverflow) {
        par->LimitLines(0);
        return;
    }
    do {
        OpenLine line;
        // The orphan rule breaks the page before this line.
        if (lineNr == breakBeforeLine) {
            NextFreeRect(prop, par, true);
            if (FOverflow) break;
        }
        for (;;) {
            const TWPVirtPagePrintRect* r = Rect(prop);
            const int32_t rx = r ? r->x : 0;
            // The XML outline shows the tree: a fifth of an inch a level,
            // again in every rectangle the paragraph reaches.
            if (xmlDepth > 0 && r) {
                prop.area_x = FXRes * xmlDepth / 5;
                prop.area_w = r->w - prop.area_x;
            }
            line.x = rx + prop.area_x + indL + padL + (lineNr == 0 && firstIndent ? indF : 0);
            line.txoff = 0;
            if (lineNr == 0 && numbered) {
                // The number stands at the first-line indent; the text
                // starts at the number's end when that lies further right.
                const int32_t numberX = rx + prop.area_x + padL + indL + indF;
                line.x = std::max(line.x, numberX + numberW);
                line.txoff = line.x - numberX;
            }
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
            if (lineNr == 0 && (placedOnPage != prop.pagenr || placedInRect != prop.rectnr) &&
                placements++ < 2 &&
                (n > 0 || (hidden && FDoc->FormatOptionsEx2().contains(
                                         wpfUseFloatingImagesOfHiddenParagraph)))) {
                // The objects go with the paragraph's first line; an object
                // in the text is made to fit the column.
                if (r) {
                    TWPObjectFitPage fit;
                    fit.width = Page(prop)->Width();
                    fit.height = Page(prop)->Height();
                    fit.yres = FYRes;
                    fit.headerFooter = FBlock->Kind() == wpIsHeader || FBlock->Kind() == wpIsFooter;
                    fit.fullWidthInHeaderFooter =
                        FDoc->FormatOptionsEx2().contains(wpAllowFullWidthImagesInHeaderFooter);
                    WPFitInlineObjects(par, line.w, r->maxh, FScreenPixel, fit);
                }
                if (placedOnPage >= 0)
                    if (TWPVirtPage* old = FBlock->GetAPage(placedOnPage)) old->FreeImages(par);
                TWPParObjectsContext oc;
                oc.page = Page(prop);
                oc.par = par;
                oc.lineX = rx + prop.area_x;
                // Offsets are measured from the paragraph's top, as the
                // files of other word processors give them: an object at
                // offset 0 stands beside the first line, not below it.
                oc.y = (r ? r->Y : 0) + prop.YOff;
                oc.areaX = prop.area_x;
                oc.areaW = prop.area_w;
                oc.yoff = prop.YOff;
                oc.maxh = r ? r->maxh : 0;
                oc.mayMove = mayMoveOn();
                const TWPParObjectsPlacement placed = PlaceParagraphObjects(oc);
                positioned = placed.positioned;
                firstW = placed.firstWordWidth;
                firstH = placed.firstCharHeight;
                placedOnPage = prop.pagenr;
                placedInRect = prop.rectnr;
                if (placed.needsNextRect) {
                    Page(prop)->FreeImages(par);
                    placedOnPage = -1;
                    NextFreeRect(prop, par, true);
                    if (FOverflow) break;
                    continue;
                }
                prop.YOff += placed.moveDown;
            }
            // Every line finds its room beside the page's floating objects,
            // its own paragraph's and those of the paragraphs before it.
            if ((positioned || Page(prop)->ImageRefCount() > 0) && n > 0 &&
                !RoomBesideObjects(par, prop, pos, line, right, lineNr == 0 ? firstW : -1,
                                   lineNr == 0 ? firstH : -1)) {
                if (FOverflow) break;
                continue;
            }
            tabs.levelX = rx + prop.area_x;
            tabs.levelWidth = prop.area_w;
            tabs.textRight = right;
            tabs.indentX = rx + prop.area_x + indL + padL;
            tabs.firstLine = lineNr == 0;
            line.tabs = &tabs;
            if (lineNr == 0 && pos == 0 && n > 0) {
                // A cell's figure stands at its decimal stop.
                const int32_t shift = WPAutoDecimalTabShift(tabs, line.x);
                line.x += shift;
                line.w = std::max(0, line.w - shift);
            }
            int32_t end = pos;
            // A cell narrower than half an inch that still holds about two
            // characters a line keeps the rest on its seventh line.
            const bool narrowCell = inCell && prop.area_w < FXRes / 2 &&
                                    lineNr + 1 >= kNarrowCellLines && pos < 2 * (lineNr + 1);
            if (n > 0) {
                end = BreakLine(par, pos, maxLen, noWrap || narrowCell, line);
            } else {
                line.CharStart = pos;
                line.CharLen = 0;
                line.h = hidden ? 0 : par->_DefaultHeight;
                line.base = hidden ? 0 : par->_DefaultBase;
            }
            ApplyLineSpacing(par, line, lineNr);
            space = line.spaceAbove;
            const bool last = end >= n;
            // The space after a paragraph may fall past the page's foot:
            // only the text and its padding must fit. A cell's row holds
            // its paragraphs' spacing, so there it counts.
            const int32_t need = space + line.h + (last ? (inCell ? sa : 0) + padB : 0);
            const int32_t y = (r ? r->Y : 0) + prop.YOff;
            // A line that does not fit goes to the next page; at the top of
            // a page only when the page could never hold it.
            // Rows of a table leave room for its footer rows.
            // The notes marked in the line go to the foot of its page too.
            const int32_t notes =
                FNotes && !hidden ? FNotes->Needed(Page(prop), par, line.CharStart, line.CharLen)
                                  : 0;
            const bool fits =
                hidden || y + need + notes <= BottomLimit(prop) - std::max(0, prop.footerheight);
            if (!fits && (prop.YOff > 0 || !r || line.h > r->maxh)) {
                const bool advanced = NextFreeRect(prop, par, true);
                if (FOverflow) break;
                if (advanced) continue;
            }
            if (line.hyphenated) par->prop.insert(paprHasHyphenation);
            if (n > 0)
                AlignLineOnPage(FDoc, par, line.CharStart, line.CharLen, line.x, line.x + line.w,
                                alignment, last, line.hardEnd);
            // The line's objects open and close special text, the kinds of
            // which the line records.
            line.kinds = prop.InheritedParFlags;
            for (int32_t k = line.CharStart; k < line.CharStart + line.CharLen; ++k)
                if (par->IsCharObject(k))
                    if (const TWPTextObj* obj = par->GetObjectRef(k)) {
                        obj->UpdateSpecialTextFlags(prop.InheritedParFlags, true, true);
                        line.kinds |= prop.InheritedParFlags;
                        if (obj->ObjType() == wpobjBookmark && !obj->IsClosing() &&
                            !obj->Name().isEmpty())
                            NoteBookmark(obj->Name(), par, prop.pagenr);
                    }
            EnterInlineImages(par, prop, line);
            FinishLine(
                par, prop, line, lineNr, last, padB, sa,
                ((n == 0 && line.h == 0 && !hidden) ? WPLineFlagEmptyParNoHeight : 0) |
                    (line.hyphenated ? WPLineFlagHyphenated : 0) |
                    (notes > 0 || (FNotes && FNotes->HasNotes(par, line.CharStart, line.CharLen))
                         ? kLineFlagFootnote
                         : 0));
            ++prop.StartLineNr;
            ++lineNr;
            pos = end;
            break;
        }
        // A one-page block cuts off what does not fit.
        if (FOverflow) break;
    } while (pos < n);
    par->LimitLines(lineNr);
    if (!FOverflow && withChildren && par->HasChildren() && !par->prop.contains(paprIsCollapsed)) {
        TReformatProp sub = NestedLevel(prop);
        if (cellChildren) {
            sub.area_x += padL;
            sub.area_w = std::max(0, sub.area_w - padL - padR);
        }
        FormatBlock(par->ChildPar(), sub, tableprop, level + 1);
        prop.TakePositionFrom(sub);
        prop.IsNewPage = sub.IsNewPage;
        if (cellChildren && !FOverflow) prop.YOff += par->PaddingB();
    }
}

} // namespace verbora
