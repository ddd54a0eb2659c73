// Applying attribute change lists to the paragraphs and characters of a
// range or of the selection, with undo recorded through the document.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/model/attr_cache.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace verbora {

namespace {

// The low 24 bits of a character word are the index of its attribute record, the upper 8 are flags
// that must survive a change of the record. Giving index 9 to 0x81000005 must yield 0x81000009.
constexpr uint32_t kIndexPart = 0xFFFFFFu;

// Relies on the order of the enum: an operation added between wpCharAClear and wpCharAIncrement
// counts as a character operation here.
bool IsCharOp(TWPTextStyleApplyRecOp op) {
    return (op >= wpCharAClear && op <= wpCharAIncrement) || op == wpClearCharAttrOverride;
}

// Report bands are left out when paragraph attributes are applied; character changes still reach
// them.
bool IsReportBand(const TParagraph* p) {
    const auto t = p->ParagraphType();
    return t == wpIsReportGroup || t == wpIsReportHeaderBand || t == wpIsReportDataBand ||
           t == wpIsReportFooterBand;
}

// Applies the character operations of a list to one record.
void TransformRecord(TWPCharAttr& rec, const std::vector<TWPTextStyleApplyRec>& list, size_t n,
                     TParagraph* par, TWPRTFDataCollectionBase* doc) {
    // The entries work one after the other on the same record, so a later one sees the result of
    // the earlier ones. The caller makes sure that n is not above the list size.
    for (size_t k = 0; k < n; ++k) {
        const TWPTextStyleApplyRec& e = list[k];
        const int c = e.CValue;
        if (e.Op == wpClearCharAttrOverride) {
            if (TWPTextStyle* base = par->ABaseStyle()) {
                int32_t v = 0;
                // Removes only those codes that the base style defines itself, so that the style's
                // value can show through. Codes the style leaves open stay in the record.
                for (int code = 1; code <= 15; ++code)
                    if (base->AGet(uint8_t(code), v)) rec.RemoveCode(code);
            }
            continue;
        }
        // A style mask carries the bits to switch on in CValue, which may
        // well be 0: it is not a code number.
        if (e.Op == wpCharAMask) {
            if (e.AValue <= 65535) TWPCharAttrInterface::SetCharStyles(rec, e.AValue, e.CValue);
            continue;
        }
        // An entry with a code out of range or a value above 65535 is passed over without a
        // message. This holds for wpCharAClear too, although it clears the whole record and not
        // one code.
        if (c < 1 || c > WPCharAttrCodeCount || e.AValue > 65535) continue;
        switch (e.Op) {
        case wpCharAClear:
            rec.Clear();
            break;
        case wpCharASet:
            rec.SetCode(c, e.AValue);
            break;
        case wpCharAAdd:
            rec.SetCode(c, int32_t(rec.Value(c) | e.BValue));
            // A style bit counts only together with its mask bit. With 1 switched on, adding 4
            // gives 5 and puts 4 into the mask as well.
            if (c == WPCharAttrStyleOnCode)
                rec.SetCode(WPCharAttrStyleMaskCode,
                            int32_t(rec.Value(WPCharAttrStyleMaskCode) | e.BValue));
            break;
        case wpCharASub:
            rec.SetCode(c, int32_t(rec.Value(c) & ~e.BValue));
            // The mask bit is set here too, not removed: the style is then explicitly off instead
            // of undefined.
            if (c == WPCharAttrStyleOnCode)
                rec.SetCode(WPCharAttrStyleMaskCode,
                            int32_t(rec.Value(WPCharAttrStyleMaskCode) | e.BValue));
            break;
        case wpCharADel:
            rec.RemoveCode(c);
            break;
        case wpCharAIncrement: {
            // A record without the code starts from the value the paragraph has or inherits, so
            // the step is relative to what applied before.
            int32_t base = rec.HasCode(c) ? rec.Value(c) : par->AGetDefInherited(uint8_t(c), 0);
            int32_t ansiSize = 0;
            // With no size found, the step would start from 0; the default size takes its place if
            // the document has a font size for ANSI text.
            if (base == 0 && c == 3 && doc && doc->ANSITextAttrFontSize(ansiSize))
                base = WPDefaultFontSizeHundredths;
            // BValue is the lower limit and 65535 the upper one. 1000 plus 200 gives 1200, but
            // 1500 if BValue is 1500.
            int32_t v = std::max<int32_t>(base + e.AValue, int32_t(e.BValue));
            rec.SetCode(c, std::min(v, 65535));
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

// Applies the list to the given range, or to the selection if either paragraph is lacking. A cell
// selection is split into one call per cell. ParAttr and CharAttr say which kinds of change are
// wanted and are narrowed to what the list really contains. A negative ChangeListCount means the
// whole list.
void TWPRTFDataCursor::ApplyChangesRec(bool ParAttr, bool CharAttr, int32_t UndoMode,
                                       const std::vector<TWPTextStyleApplyRec>& ChangeList,
                                       int32_t ChangeListCount, TParagraph* spar, TParagraph* epar,
                                       int32_t spos, int32_t epos) {
    const size_t n = ChangeListCount < 0 ? ChangeList.size()
                                         : std::min(ChangeList.size(), size_t(ChangeListCount));
    if (n == 0) return;
    const bool givenRange = spar && epar;
    if (!givenRange) {
        spar = GetBlockStart(spos);
        epar = GetBlockEnd(epos);
    }
    if (!spar || !epar) return;
    const bool cellMode = !givenRange && parblock_count > 0;
    if (cellMode) {
        TParagraph* table = spar->ParagraphType() == wpIsTable ? spar : spar->ParentTable();
        if (!table) return;
        std::vector<TParagraph*> cells;
        for (TParagraph* row = table->ChildPar(); row; row = row->NextPar())
            for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar())
                if (cell->prop.contains(paprCellIsSelected)) cells.push_back(cell);
        // One undo level for all cells.
        TWPRTFEngineBasis* eng = FRTFEngine;
        const bool undo = eng && eng->EditOptions().contains(wpActivateUndo) &&
                          UndoMode != wpNoUndoRecording && FOwner;
        if (undo) FOwner->StartUndolevel();
        // The call passes a range, so it takes the text path below and can't come back here.
        // INT_MAX is cut to the length of the last paragraph there.
        for (TParagraph* cell : cells)
            ApplyChangesRec(ParAttr, CharAttr, UndoMode, ChangeList, int32_t(n), cell,
                            cell->LastInnerChild() ? cell->LastInnerChild() : cell, 0, INT_MAX);
        if (undo) FOwner->EndUndolevel();
        return;
    }

    TWPRTFEngineBasis* engine = FRTFEngine;
    const TProtectProp pp = engine ? engine->ProtectedProp() : TProtectProp{};
    // Protected text is left alone only if all of these hold. An engine that exempts attributes,
    // or has protection suspended by its counter, lets the change through.
    const bool skipProtected = engine && !pp.empty() && !pp.contains(ppDontProtectAttributes) &&
                               pp.contains(ppProtectSelectedTextToo) &&
                               engine->NotingIsProtectedCount() <= 0;

    // Sorts the operations into four kinds, because each kind has its own step in the loop below.
    // What is not known as a character operation counts as a paragraph operation.
    bool hasClear = false, hasFlags = false, hasChar = false, hasPar = false;
    bool onlyFlags = true;
    for (size_t k = 0; k < n; ++k) {
        const auto op = ChangeList[k].Op;
        if (op == wpClearCharAttr)
            hasClear = true;
        else if (op == wpAddCAFS || op == wpDelCAFS)
            hasFlags = true;
        else if (IsCharOp(op))
            hasChar = true;
        else
            hasPar = true;
        if (op != wpAddCAFS && op != wpDelCAFS) onlyFlags = false;
    }
    CharAttr = CharAttr && (hasChar || hasFlags || hasClear);
    ParAttr = ParAttr && hasPar;
    // With this option, character operations are applied to the paragraph instead of its
    // characters, whatever the caller passed in ParAttr and CharAttr. The character step, with its
    // flags and clearing, is then left out.
    const bool onParAttr =
        engine && engine->EditOptionsEx2().contains(wpAttrChangeOperateOnParAttr) && hasChar;
    if (onParAttr) {
        ParAttr = true;
        CharAttr = false;
    }

    // A list that only sets or removes flags is not recorded for undo.
    const bool undo = engine && engine->EditOptions().contains(wpActivateUndo) && !onlyFlags &&
                      UndoMode != wpNoUndoRecording && FOwner;
    if (undo) FOwner->StartUndolevel();
    // Closes the undo level on every way out, also when an exception passes through. An open level
    // implies that FOwner is set.
    struct LevelEnd {
        TWPRTFDataCollectionBase* doc;
        bool open;
        ~LevelEnd() {
            if (open) doc->EndUndolevel();
        }
    } levelEnd{FOwner, undo};

    TWPRTFEngineBasis::ProtectionCheckScope scope(skipProtected ? engine : nullptr);
    // Without a cache the character step below is left out as a whole, so transform may use the
    // pointer without a test.
    TWPAttrCache* cache = FOwner && FOwner->RTFProps() ? FOwner->RTFProps()->Attributes() : nullptr;
    // Results per distinct input index: a large selection has few distinct
    // records.
    std::unordered_map<uint32_t, uint32_t> memo;
    TParagraph* memoPar = nullptr;
    auto transform = [&](TParagraph* p, uint32_t index) -> uint32_t {
        // Increments and base-style overrides read the paragraph: results
        // are only shared within one paragraph then.
        if (p != memoPar) {
            // For other lists the result depends on the index alone and is kept for the whole
            // range: 10,000 characters using the indexes 4 and 9 cost two transformations. An
            // increment may differ with the value a paragraph inherits, hence the clearing.
            for (size_t k = 0; k < n; ++k)
                if (ChangeList[k].Op == wpCharAIncrement ||
                    ChangeList[k].Op == wpClearCharAttrOverride) {
                    memo.clear();
                    break;
                }
            memoPar = p;
        }
        auto it = memo.find(index);
        if (it != memo.end()) return it->second;
        TWPCharAttr rec;
        cache->GetCharAttr(index, rec);
        TransformRecord(rec, ChangeList, n, p, FOwner);
        const uint32_t result = uint32_t(cache->GetIndex(rec)) & kIndexPart;
        memo.emplace(index, result);
        return result;
    };

    TParagraph* lastCellSaved = nullptr;
    for (TParagraph* p = spar; p; p = p->Next()) {
        const bool last = p == epar;
        // Tables and rows have no text to change; their cells come up later in the walk. A skipped
        // paragraph still reaches the test for the end at the bottom of the loop.
        const bool skip =
            p->ParagraphType() == wpIsTable || p->ParagraphType() == wpIsTableRow ||
            (skipProtected && engine->IsProtected(p, -1, false).contains(wpNoOverwrite));
        if (!skip) {
            const int32_t from = p == spar ? std::clamp(spos, 0, p->CharCount) : 0;
            const int32_t to = last ? std::clamp(epos, 0, p->CharCount) : p->CharCount;
            if (undo) {
                // Undo must be saved before the first change. For a cell the whole parent node is
                // saved, and the paragraphs that follow in the same cell rely on that copy.
                if (TParagraph* cell = p->IsCell() ? p : p->ParentCell()) {
                    if (cell != lastCellSaved && cell->ParentPar()) {
                        FOwner->UndoBufferSaveTo(cell->ParentPar(), wpuReplaceParTotal,
                                                 wputChangeAttributes);
                        lastCellSaved = cell;
                    }
                } else {
                    // Outside tables the text is saved only if its character words will change;
                    // otherwise the attributes are enough.
                    FOwner->UndoBufferSaveTo(p, CharAttr ? wpuReplaceParText : wpuUpdateAttr,
                                             wputChangeAttributes);
                }
            }
            if (CharAttr && cache) {
                if (hasChar) p->prop.insert(paprMustInit);
                auto unprotected = [&](int32_t i) {
                    return !skipProtected ||
                           !engine->IsProtected(p, i, false).contains(wpNoOverwrite);
                };
                // Clearing runs before the flags and the character operations wherever it stands
                // in the list, so a wpCharASet placed before it still takes effect. Index 0 is set
                // and the upper flags are kept.
                for (size_t k = 0; k < n; ++k)
                    if (ChangeList[k].Op == wpClearCharAttr) {
                        for (int32_t i = from; i < to && size_t(i) < p->CharAttr.size(); ++i)
                            p->CharAttr[size_t(i)] &= ~kIndexPart;
                        if (from == 0) p->SetLoadedCharAttr(0);
                    }
                if (hasFlags)
                    for (int32_t i = from; i < to && size_t(i) < p->CharAttr.size(); ++i) {
                        if (!unprotected(i)) continue;
                        for (size_t k = 0; k < n; ++k) {
                            const auto& e = ChangeList[k];
                            if (e.Op == wpAddCAFS) p->CharAttr[size_t(i)] |= e.BValue;
                            if (e.Op == wpDelCAFS) p->CharAttr[size_t(i)] &= ~e.BValue;
                        }
                    }
                if (hasChar) {
                    // An empty paragraph has no character words, so the change goes to its
                    // LoadedCharAttr.
                    if (p->CharCount == 0) {
                        p->SetLoadedCharAttr(transform(p, p->LoadedCharAttr() & kIndexPart));
                    } else if (p->NeedAttr()) {
                        // Unlike the loops above, this one indexes CharAttr without a size test
                        // and relies on NeedAttr() having succeeded.
                        for (int32_t i = from; i < to; ++i) {
                            if (!unprotected(i)) continue;
                            uint32_t& w = p->CharAttr[size_t(i)];
                            w = (w & ~kIndexPart) | transform(p, w & kIndexPart);
                        }
                    }
                }
            }
            // A selection from one paragraph to position 0 of the next does not change the
            // paragraph attributes of the next one. An empty last paragraph is changed, since its
            // end is 0 in any case.
            const bool endsAtStart = last && to == 0 && p != spar && p->CharCount > 0;
            if (ParAttr && !endsAtStart && !IsReportBand(p)) {
                if (onParAttr) {
                    // The characters give up their own attributes first, as these would otherwise
                    // hide what the paragraph gets next.
                    p->ClearCharAttributes(false);
                    p->ApplyChanges(ChangeList, int(n) - 1, true, int(n));
                } else {
                    p->ApplyChanges(ChangeList, int(n) - 1, false, int(n));
                }
                // Indents, spacing and tab stops change its lines: the
                // layout must not keep them (nor the pages before a change
                // it does not see).
                p->prop.insert(paprMustInit);
            }
            // Called for every paragraph that was not skipped, after all its changes are in place.
            p->NotifyChanged();
        }
        if (last) break;
    }
}

} // namespace verbora
