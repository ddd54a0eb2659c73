// Splitting a paragraph in two (the Enter key): the new paragraph takes the
// text after the split point, the attributes that continue, the style that
// follows and the dropped markers behind the split point.
#include "engine/model/attr_cache.h"
#include "engine/model/block_link.h"
#include "engine/model/cell_box.h"
#include "engine/model/document_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_change_log.h"

#include <algorithm>
#include <utility>

namespace verbora {

namespace {

// Above this many characters the text moves in one pass.
constexpr int32_t kSplitBulkThreshold = 499;

bool DocOption(TWPBlockLink* block, TWPDocFormatOption option) {
    TWPDocumentLink* doc = block ? block->DocumentLink() : nullptr;
    return doc && doc->HasFormatOption(option);
}

void DelRange(TWPTextStyle* s, uint8_t from, uint8_t to) {
    s->ADelAllFromTo(from, to);
}

bool IsReportBand(TWPParagraphType t) {
    return t >= wpIsReportGroup && t <= wpIsReportFooterBand;
}

} // namespace

void TParagraph::SplitMoveOneByOne(int32_t posinpar, TParagraph* N) {
    // The last character first, always to the front of N, so that every
    // move is one step at the ends of both arrays.
    for (int32_t i = CharCount - 1; i >= posinpar; --i) {
        const uint32_t word = i < int32_t(CharAttr.size()) ? std::as_const(CharAttr)[size_t(i)] : 0;
        N->InsertQuickly(0, QString(QChar(CharItem[size_t(i)])), word);
        if (const uint16_t k = GetObjectIndex(i); k && k <= ObjectRefs().size()) {
            WritableCharObjectIndex()[size_t(i)] = 0;
            ObjectSlotFreed(k - 1);
            if (TWPTextObj* obj = FSide->TextObjectRefs[k - 1].release()) {
                obj->FParentParObj = nullptr;
                const int32_t slot = obj->Attach(N);
                if (slot > 0)
                    N->SetObjectIndex(0, uint16_t(slot));
                else
                    delete obj;
            }
        }
        CharItem[size_t(i)] = 0;
        if (i < int32_t(CharAttr.size())) CharAttr.Set(size_t(i), 0);
        if (i < int32_t(CharPos.size())) CharPos[size_t(i)] = TWPCharPos{};
        --CharCount;
        TextChanged();
        NoteTextChangeOf(this);
    }
    SpellMarks.MoveTail(posinpar, N->SpellMarks);
}

void TParagraph::SplitMoveBulk(int32_t posinpar, TParagraph* N) {
    const int32_t count = CharCount - posinpar;
    // N gets a copy of every object in the same slot; the moved indexes
    // then keep their meaning.
    if (HasObjects()) {
        const TObjectRefs& refs = FSide->TextObjectRefs;
        TObjectRefs& copies = N->Side().TextObjectRefs;
        copies.resize(refs.size());
        N->FFreeSlotHint = 0;
        for (size_t k = 0; k < refs.size(); ++k) {
            if (!refs[k]) continue;
            auto copy = std::make_unique<TWPTextObj>();
            // With its paragraph known, the copy takes the embedded object
            // (the picture) too.
            copy->FParentParObj = N;
            copy->Assign(refs[k].get());
            copies[k] = std::move(copy);
        }
    }
    N->SetCapacity(count);
    N->CharItem.CopyFrom(0, CharItem, size_t(posinpar), size_t(count));
    if (int32_t(CharAttr.size()) >= CharCount && int32_t(N->CharAttr.size()) >= count)
        for (int32_t i = 0; i < count; ++i)
            N->CharAttr.Set(size_t(i), std::as_const(CharAttr)[size_t(posinpar + i)]);
    if (int32_t(CharObjectIndex().size()) > posinpar) {
        TWPCompactArray<uint16_t>& from = WritableCharObjectIndex();
        TWPCompactArray<uint16_t>& to = N->WritableCharObjectIndex();
        to.assign(size_t(N->CharMax()), 0);
        const int32_t end = std::min<int32_t>(CharCount, int32_t(from.size()));
        std::copy(from.begin() + posinpar, from.begin() + end, to.begin());
        std::fill(from.begin() + posinpar, from.end(), uint16_t(0));
    }
    CharItem.Fill(size_t(posinpar), size_t(CharCount), 0);
    if (int32_t(CharAttr.size()) >= CharCount)
        CharAttr.Fill(size_t(posinpar), size_t(CharCount), 0u);
    SpellMarks.MoveTail(posinpar, N->SpellMarks);
    CharPos.clear();
    ClearRTLCursorPos();
    N->CharCount = count;
    NoteTextChangeOf(N);
    CharCount = posinpar;
    TextChanged();
    NoteTextChangeOf(this);
    N->OptimizeObjectRefs();
}

void TParagraph::NextParStyle(TParagraph* N, bool atEnd) {
    if (!atEnd) {
        if (Style() != 0) N->SetStyle(Style());
        return;
    }
    const bool noDefault = DocOption(FBlock, TWPDocFormatOption::NoDefaultParStyles);
    TWPRTFStyleCollection* styles = FRTFProps ? FRTFProps->ParStyles() : nullptr;
    auto defaultStyle = [&]() -> int32_t {
        if (!styles || styles->FDefaultID == 0) return 0;
        return styles->GetStyle(styles->FDefaultID) ? styles->FDefaultID : -1;
    };
    int32_t nr = 0;
    if (Style() != 0) {
        QString next;
        TWPRTFStyleElement* el = styles ? styles->GetStyle(Style()) : nullptr;
        TWPRTFStyleElement* nextEl = nullptr;
        if (el && el->TextStyle() && el->TextStyle()->AGetStringProp(WPAT_STYLE_NEXT, next) &&
            !next.isEmpty())
            nextEl = styles->GetStyle(next);
        if (nextEl) {
            nr = nextEl->id();
        } else if (!noDefault) {
            nr = defaultStyle();
            if (nr < 0) nr = Style();
        }
    } else if (!noDefault) {
        nr = std::max(defaultStyle(), 0);
    }
    if (nr > 0 && N->Style() != nr) {
        N->SetStyle(nr);
        // A list level that P takes from its style stays with that style: a
        // heading's outline number does not go on in the text after it
        // (without a level of its own, N would count on level 1).
        int32_t level = 0;
        if (N->AHasAttrib(WPAT_NumberStyle) && !AHasAttrib(WPAT_NumberLevel) &&
            !N->AHasAttrib(WPAT_NumberLevel) && AGetInherited(WPAT_NumberLevel, level) &&
            level > 0 && !N->AGetInherited(WPAT_NumberLevel, level))
            N->ADel(WPAT_NumberStyle);
    }
}

TParagraph* TParagraph::SplitAt(int32_t posinpar, bool WithUNDO, TWPSplitMoveMode Mode) {
    posinpar = std::clamp<int32_t>(posinpar, 0, CharCount);
    TWPBlockLink* block = FBlock;
    TParagraph* N = nullptr;
    const bool undoWas = block && block->ActivateUNDO();
    const bool recording = block && block->UndoActive();
    if (block) {
        block->LockTextBoxChangeEvent(this);
        block->SetActivateUNDO(false);
    }
    struct Restore {
        TWPBlockLink* block;
        bool undoWas;
        TParagraph*& N;
        ~Restore() {
            if (!block) return;
            block->SetActivateUNDO(undoWas);
            block->UnlockTextBoxChangeEvent(N);
        }
    } restore{block, undoWas, N};
    const bool record = (recording || WithUNDO) && block;
    if (record) RecordParUndoAlways(wpuReplaceParText, wputInput);

    const bool atEnd = posinpar >= CharCount;
    N = new TParagraph(FRTFProps, block);
    prop.insert(paprMustInit);
    N->prop.insert(paprMustInit);
    if (prop.contains(paprRightToLeft)) N->prop.insert(paprRightToLeft);

    if (prop.contains(paprIsTable)) {
        PrependChildren(N);
        N->ACopy(this, 1, 94);
        // The cell's box stays the cell's: a second one around the new line
        // would keep the cell's shading when the cell gets another.
        DropCellBox(N);
    } else {
        const bool keepBorder = DocOption(block, TWPDocFormatOption::AlwaysContinueBorderAfterCR);
        const bool keepShading = DocOption(block, TWPDocFormatOption::AlwaysContinueShadingAfterCR);
        bool continueBorders = true;
        // The writing attributes of the cursor cannot lock the border yet:
        // the cursor keeps none.
        if (!keepBorder && atEnd)
            continueBorders =
                FNextPar && FNextPar->AGetDef(WPAT_BorderFlags, 0) == AGetDef(WPAT_BorderFlags, 0);
        SetNextPar(N);
        if (IsReportBand(FParagraphType)) {
            N->ACopy(this, 1, 16);
        } else if (continueBorders) {
            N->ACopy(this, 1, 94);
            int32_t flags = 0;
            if (AGet(WPAT_BorderFlags, flags) && (flags & 1024))
                ASet(WPAT_BorderFlags, flags & ~1024);
        } else {
            N->ACopy(this, 1, 59);
            if (atEnd && !N->Next()) {
                if (!keepBorder) DelRange(N, WPAT_BorderTypeL, WPAT_BorderFlags);
                if (!keepShading) DelRange(N, WPAT_BGColor, WPAT_BGBitMapMode);
            }
        }
        // The first paragraph split at its start: the borders and the shading
        // stay with the text, which is now in N.
        if (!IsReportBand(FParagraphType) && posinpar == 0 && !prev()) {
            if (!keepBorder) DelRange(this, WPAT_BorderTypeL, WPAT_BorderFlags);
            if (!keepShading) DelRange(this, WPAT_BGColor, WPAT_BGBitMapMode);
        }
        if (posinpar == 0) DelRange(this, WPAT_ParProtected, WPAT_ParKeepN);
    }
    N->TabstopAssign(this);
    N->pagenr = pagenr;
    // The text columns of the part the paragraph stands in go on in the new
    // paragraph: each paragraph of a part in columns names them.
    for (uint8_t code :
         {WPAT_USERPROPA, WPAT_USERPROPB, WPAT_ParID, WPAT_ParFlags, WPAT_ParKeep, WPAT_ParKeepN,
          WPAT_COLUMNS, WPAT_COLUMN_X, WPAT_COLFLAGS, WPAT_COLRES1, WPAT_COLRES2, WPAT_COLRES3}) {
        int32_t v = 0;
        if (AGet(code, v)) N->ASet(code, v);
    }
    NextParStyle(N, atEnd);

    if (block && prop.contains(paprHasDroppedMarker)) block->MoveMarkersSplit(this, posinpar, N);

    if (CharCount == 0)
        N->FLoadedCharAttr = FLoadedCharAttr;
    else {
        const int32_t at = atEnd ? CharCount - 1 : posinpar;
        N->FLoadedCharAttr =
            (at < int32_t(CharAttr.size()) ? std::as_const(CharAttr)[size_t(at)] : 0) &
            WPCharAttrIndexBits;
    }

    const int32_t moving = CharCount - posinpar;
    // Split at its start, the paragraph is left as the user's empty line: a
    // web page's paragraph is shown and saved like any other then.
    if (moving > 0 && posinpar == 0 && !prop.contains(paprIsTable) &&
        State().contains(wpstLoadedFromHTML)) {
        TParOneParStateSet state = State();
        state.erase(wpstLoadedFromHTML);
        SetState(state);
    }
    if (moving > 0) {
        const bool bulk = Mode == TWPSplitMoveMode::Bulk ||
                          (Mode == TWPSplitMoveMode::Auto && moving > kSplitBulkThreshold);
        if (bulk)
            SplitMoveBulk(posinpar, N);
        else
            SplitMoveOneByOne(posinpar, N);
        N->prop.insert(paprMustReformat);
    }
    OptimizeObjectRefs();
    Optimize();
    prop.insert(paprMustReformat);
    for (TLine& line : Lines)
        if (line.CharStart + line.CharPLen > CharCount)
            line.CharPLen = std::max<int32_t>(CharCount - line.CharStart, 0);

    if (record) N->RecordParUndoAlways(wpuDeletePar, wputInput);
    NotifyChanged();
    N->NotifyChanged();
    return N;
}

} // namespace verbora
