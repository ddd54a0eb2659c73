// The engine base's part in formatting: preparing a paragraph, its
// paddings, reformatting everything, hiding the text between objects, and
// the rectangles of painted animated objects.
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/section_props.h"
#include "engine/document/virt_page.h"
#include "engine/model/attr_codes.h"
#include "engine/model/border_lines.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/char_pos_array.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_list.h"
#include "engine/model/rtf_props.h"
#include "platform/numbers.h"

namespace verbora {

namespace {

// The hidden-character flag of a character's attribute word.
constexpr uint32_t kCharFlagHiddenChar = 1u << 29;

} // namespace

void TWPRTFEngineBasis::InitializePar(TWPRTFDataBlock* RTFDataBlock, TParagraph* par,
                                      int32_t from_pos, int32_t to_pos) {
    (void)from_pos, (void)to_pos;
    if (!par) return;
    if (_CallOnPreparePaintForAllPars) par->prop.insert(paprMustInit);
    // Checking at init and at paint: once the user edits, init alone keeps up.
    const bool editedByHand = HasData() && RTFData()->_TextWasManuallyEdited;
    if (FSpellCheckStrategie == wpspCheckInPaint ||
        (FSpellCheckStrategie == wpspCheckInInitAndPaint && !editedByHand))
        par->prop.insert(paprNeedSpellCheckBeforePaint);
    if (_InternBeforeInitializePar)
        _InternBeforeInitializePar(FHostControl, this, RTFDataBlock, par);
    if (FBeforeInitializePar) FBeforeInitializePar(FHostControl, this, RTFDataBlock, par);
    InitParPadding(RTFDataBlock, par);
    par->prop.erase(paprMustInit);
}

void TWPRTFEngineBasis::InitParPadding(TWPRTFDataBlock* RTFDataBlock, TParagraph* Par) {
    (void)RTFDataBlock;
    if (!Par) return;
    TWPRTFDataCollectionBase* doc = HasData() ? RTFData() : nullptr;
    const TWPFormatOptionsEx opts = doc ? doc->FormatOptionsEx() : TWPFormatOptionsEx{};
    Par->SetPaddingL(0);
    Par->SetPaddingT(0);
    Par->SetPaddingR(0);
    Par->SetPaddingB(0);
    if ((Par->ParagraphType() == wpIsTable && opts.contains(wpDontUseTablePadding)) ||
        (Par->ParagraphType() == wpIsTableRow && opts.contains(wpDontUseRowPadding)))
        return;
    // A text paragraph's padding and box are its own or its style's (a box
    // that a paragraph style gives, as LibreOffice writes them).
    auto get = [](TParagraph* p, uint8_t code, int32_t def) {
        int32_t v = 0;
        if (p->AGet(code, v)) return v;
        if (p->ParagraphType() != wpIsSTDPar) return def;
        TWPTextStyle* style = p->ABaseStyle();
        return style && style != p && style->AGetInherited(code, v) ? v : def;
    };
    const int32_t all = get(Par, WPAT_PaddingAll, 0);
    int32_t pl = get(Par, WPAT_PaddingLeft, all);
    int32_t pr = get(Par, WPAT_PaddingRight, all);
    int32_t pt = get(Par, WPAT_PaddingTop, all);
    int32_t pb = get(Par, WPAT_PaddingBottom, all);
    const int32_t flags = get(Par, WPAT_BorderFlags, 0);
    // A cell is a box of its own: the cell after it stands beside it, not
    // below, and the row below starts a box of its own too.
    const bool cell = Par->ParagraphType() == wpIsSTDPar && Par->prop.contains(paprIsTable) &&
                      Par->ParentPar() && Par->ParentPar()->ParagraphType() == wpIsTableRow;
    if (flags != 0 && !(flags & 0x200) && !cell) {
        // Paragraphs framed together share one frame: no padding between.
        if (TParagraph* prev = Par->LogPrevPar()) {
            const int32_t pf = get(prev, WPAT_BorderFlags, 0);
            if ((pf & ~0x400) == (flags & ~0x400) && !(pf & 0x400)) pt = 0;
        }
        if (TParagraph* next = Par->LogNextPar())
            if (!(flags & 0x400) && get(next, WPAT_BorderFlags, 0) == flags) pb = 0;
    }
    TBorder border;
    if (Par->ParagraphType() == wpIsTable && Par->RowFirst()) {
        Par->RowFirst()->AGetBorder(border, true, true, true);
        border.BorderType[brdBottom] = 0;
        border.BorderWidth[brdBottom] = 0;
        if (TParagraph* last = Par->RowLast()) {
            TBorder lower;
            last->AGetBorder(lower, true, true, true);
            border.BorderType[brdBottom] = lower.BorderType[brdBottom];
            border.BorderWidth[brdBottom] = lower.BorderWidth[brdBottom];
            if (lower.LineType.contains(BLBottom)) border.LineType.insert(BLBottom);
        }
        Par->AGetBorder(border, true, false, true);
    } else if (Par->ParagraphType() == wpIsTableRow) {
        if (TParagraph* table = Par->ParentPar()) {
            if (pl == 0) pl = table->AGetDef(WPAT_PaddingLeft, table->AGetDef(WPAT_PaddingAll, 0));
            if (pr == 0) pr = table->AGetDef(WPAT_PaddingRight, table->AGetDef(WPAT_PaddingAll, 0));
        }
        Par->AGetBorder(border, true, true, true);
    } else {
        Par->AGetBorder(border, false, true, true);
    }
    if (border.LineType.contains(BlEnabled) && !opts.contains(wpDontUseBorderPadding)) {
        auto add = [&](TOneBorderType side, TWPBrdLine line, int32_t& pad) {
            if (border.LineType.contains(side) && border.BorderType[line] != 1)
                pad += BorderLineMinWidth(border.BorderType[line], border.BorderWidth[line]);
        };
        add(BlTop, brdTop, pt);
        add(BlLeft, brdLeft, pl);
        add(BlRight, brdRight, pr);
        // Where two rows meet with the same line, the painter draws it once,
        // in the row below: the line takes room there only, or every row
        // would grow by a line that is never drawn.
        if (!cell || !border.LineType.contains(BLBottom) || !WPCellBottomDrawnBelow(Par, border))
            add(BLBottom, brdBottom, pb);
    }
    TWPRTFProps* props = doc && doc->RTFProps() ? doc->RTFProps() : Par->RTFProps();
    const int32_t xppi = props ? props->FXPixelsPerInchCache : 96;
    const int32_t yppi = props ? props->FYPixelsPerInchCache : 96;
    Par->SetPaddingL(pl ? kesto::platform::MulDiv(pl, xppi, 1440) : 0);
    Par->SetPaddingR(pr ? kesto::platform::MulDiv(pr, xppi, 1440) : 0);
    Par->SetPaddingT(pt ? kesto::platform::MulDiv(pt, yppi, 1440) : 0);
    Par->SetPaddingB(pb ? kesto::platform::MulDiv(pb, yppi, 1440) : 0);
}

void TWPRTFEngineBasis::ReformatAll(bool InitializeAll, bool SpellcheckAll,
                                    TWPAbstractRTFDataBlockFormatter* ReformatProcedure) {
    if (!HasData()) return;
    TWPRTFDataCollectionBase* doc = RTFData();
    if (doc->FLocked > 0) return;
    TWPRTFDataBlock* block = doc->Body() ? doc->Body() : FDisplayedText;
    if (!block || block->Range() != wpraOnAllPages || block->Kind() != wpIsBody ||
        !block->Name().isEmpty()) {
        if (block) block->Reformat(-1, -1, nullptr);
        return;
    }
    // Only a pass that initialises or spell-checks everything looks at each
    // paragraph here: the reformat a key asks for must not walk the text.
    const bool touchEach = InitializeAll || SpellcheckAll;
    for (int i = 0; i < doc->Count(); ++i) {
        TWPRTFDataBlock* b = doc->Items(i);
        b->SetNeedReformat(true);
        if (!touchEach) continue;
        for (TParagraph* p = b->_FFirstPar(); p; p = p->Next()) {
            if (InitializeAll) {
                p->prop.insert(paprMustInit);
                // The positions are measured again before any use: dropped
                // here (a live block stays for the measuring to fill), as a
                // paragraph that was never laid out has none. Filling them
                // with zeros unpacked every packed array first, and the
                // safe point then packed the zeros again: the PDF export's
                // copy, whose positions are copies of the window's, was
                // packed and unpacked twice over before it was measured.
                p->CharPos.clear();
                // Nothing here holds a record; the copy's blocks count in the
                // live budget until they are measured again.
                WPCharPosSafePoint();
            } else if (SpellcheckAll && !p->prop.contains(paprMustInit)) {
                if (FSpellCheckStrategie == wpspCheckInPaint ||
                    FSpellCheckStrategie == wpspCheckInInitAndPaint) {
                    p->prop.insert(paprNeedSpellCheckBeforePaint);
                } else {
                    SpellcheckPar(p, true, false);
                    p->prop.insert(paprMustInit);
                }
            }
        }
    }
    block->Reformat(-1, -1, ReformatProcedure);
    TTextHeader* h = doc->Header();
    TWPRTFProps* props = doc->RTFProps();
    for (int i = 0; i < doc->Count(); ++i) {
        TWPRTFDataBlock* b = doc->Items(i);
        const TWPPagePropertyKind k = b->Kind();
        if (!b->NeedReformat() || k == wpIsBody || k == wpIsLoadedBody || k == wpIsDeleted)
            continue;
        if (!h || !props) continue;
        int32_t width = h->PageWidth(), height = h->PageHeight();
        int32_t left = h->LeftMargin(), top = h->TopMargin();
        int32_t right = h->RightMargin(), bottom = h->BottomMargin();
        // A section's own header or footer is laid out on that section's
        // page, as the page layout does: else a landscape section's footer
        // was centred on an upright page until everything was laid out again.
        TWPRTFSectionProps* sect = nullptr;
        if (const int32_t id = b->UsedForSectionID(); id > 0)
            for (int32_t s = 0; s < doc->SectionPropertyCount() && !sect; ++s)
                if (doc->SectionProperty(s)->SectionID() == id) sect = doc->SectionProperty(s);
        if (sect) {
            width = sect->PageWidth();
            height = sect->PageHeight();
            left = sect->MarginMirror() ? sect->RightMargin() : sect->LeftMargin();
            right = sect->MarginMirror() ? sect->LeftMargin() : sect->RightMargin();
            top = sect->TopMargin();
            bottom = sect->BottomMargin();
        }
        b->ReformatSpecial(props->FXPixelsPerInchCache, props->FYPixelsPerInchCache, width, height,
                           left, top, right, bottom, false, ReformatProcedure);
    }
}

void TWPRTFEngineBasis::HideEmbeddedText(bool hide, TWPTextObjType ObjType,
                                         TParOneParState HiddenState) {
    TWPRTFDataBlock* body = HasData() ? Body() : nullptr;
    if (!body) return;
    int32_t depth = 0;
    for (TParagraph* p = body->_FFirstPar(); p; p = p->Next()) {
        TParOneParStateSet state = p->State();
        if (!hide) {
            state.erase(HiddenState);
            for (uint32_t& w : p->CharAttr)
                w &= ~kCharFlagHiddenChar;
            p->SetState(state);
            continue;
        }
        bool whole = depth > 0;
        if (p->HasObjects() || depth > 0) {
            for (int32_t i = 0; i < p->CharCount; ++i) {
                TWPTextObj* obj = p->GetObjectRef(i);
                if (!obj) {
                    if (size_t(i) < p->CharAttr.size()) {
                        if (depth > 0)
                            p->CharAttr[size_t(i)] |= kCharFlagHiddenChar;
                        else
                            p->CharAttr[size_t(i)] &= ~kCharFlagHiddenChar;
                    }
                    continue;
                }
                if (obj->ObjType() != ObjType) continue;
                if (obj->IsOpening()) {
                    ++depth;
                } else if (obj->IsClosing()) {
                    if (depth > 0) --depth;
                    if (depth == 0 && i < p->CharCount - 1) whole = false;
                }
            }
        }
        if (whole)
            state.insert(HiddenState);
        else
            state.erase(HiddenState);
        p->SetState(state);
    }
}

// ---------------------------------------------------------------------
// Rectangles of painted animated objects

void TWPRTFEngineBasis::AddDrawRect(std::unique_ptr<TWPDrawRect> aRect, TWPObject* obj) {
    if (!obj || !aRect) return;
    obj->SetUsedInMemo(this);
    aRect->obj = obj;
    FDrawRects.push_back(std::move(aRect));
}

void TWPRTFEngineBasis::RemoveDrawRect(TWPObject* obj) {
    for (size_t i = FDrawRects.size(); i-- > 0;) {
        if (FDrawRects[i]->obj != obj) continue;
        if (obj) obj->SetUsedInMemo(nullptr);
        FDrawRects.erase(FDrawRects.begin() + std::ptrdiff_t(i));
    }
}

bool TWPRTFEngineBasis::RefreshAniImages(kesto::platform::Canvas* toCanvas, int32_t x, int32_t Y) {
    if (!toCanvas) return false;
    bool any = false;
    for (auto& r : FDrawRects) {
        if (!r->obj) continue;
        any = true;
        r->obj->RefreshPaint(toCanvas, r->r.translated(x, Y));
    }
    return any;
}

void TWPRTFEngineBasis::ClearDrawRects(bool pause) {
    (void)pause;
    for (auto& r : FDrawRects)
        if (r->obj) r->obj->SetUsedInMemo(nullptr);
    FDrawRects.clear();
}

} // namespace verbora

namespace verbora {

void TWPRTFEngineBasis::ParagraphsOnPage(int32_t RTFPageNo, TWPParagraphPosList& list) {
    list.Clear();
    if (!HasData()) return;
    TWPRTFDataBlock* body = RTFData()->Find(wpIsBody, wpraOnAllPages, QStringLiteral("*"), 0);
    if (!body || RTFPageNo < 0 || RTFPageNo >= body->PageCount()) return;
    TWPVirtPage* page = body->GetAPage(RTFPageNo);
    if (!page) return;
    const int32_t yres = page->YPixelsPerInch() > 0 ? page->YPixelsPerInch() : 96;
    for (int32_t i = 0; i < page->LineCount(); ++i) {
        const TWPVirtPageImageLineRef* line = page->LineAt(i);
        if (!line || !line->Par || line->LineNr != 0 || (line->lineflags & 2)) continue;
        list.Add(line->Par, kesto::platform::MulDiv(line->Y, 1440, yres));
    }
}

} // namespace verbora
