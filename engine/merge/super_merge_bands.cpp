// Copying template paragraphs, emitting and closing bands, bookmarks and
// snapping column widths: the report run's work on the destination.
#include "engine/merge/super_merge_run_p.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/merge/field_merge_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <cstdlib>

namespace verbora {

namespace {

// Writes the output of a report run: the paragraphs that follow a band paragraph in the template
// are copied to the current level's destination block, filled with field values and closed as one
// range. EmitBand drives this, calling CopyParagraph, FillFields and MergeReportBlocks for one
// template paragraph after another, then CloseBand. RecordCopy notes the first and last copy in
// the level, and CloseBand uses that range for post-processing and for the bookmark. Table rows
// take the extra way through CopyRow, which decides whether a new table starts and lets
// SnapColumnWidths align the row with the one above.
uint32_t FirstCharAttr(TParagraph* p) {
    return p->CharCount > 0 ? p->CharAttr[0] : 0;
}

// The first text paragraph of a row or table (its first cell).
TParagraph* FirstLeaf(TParagraph* p) {
    while (p && p->HasChildren())
        p = p->ChildPar();
    return p;
}

// An attribute that is not set counts with its default, so a table without WPAT_BoxWidth_PC
// compares as 10000: against 9900 the difference is 100 and still passes, against 9899 it is 101
// and the tables differ. The subtraction is done in 64 bits so that extreme values cannot
// overflow.
bool TablesDiffer(TParagraph* D, TParagraph* T) {
    auto diff = [&](uint8_t code, int32_t def) {
        return std::abs(int64_t(D->AGetDef(code, def)) - int64_t(T->AGetDef(code, def)));
    };
    return diff(WPAT_BoxWidth, 0) > 36 || diff(WPAT_BoxWidth_PC, 10000) > 100 ||
           diff(WPAT_BoxMarginLeft, 0) > 36 || diff(WPAT_BoxMarginRight, 0) > 36;
}

} // namespace

void TWPReportRun::DropPlaceholder(TWPRTFDataBlock* target) {
    // A new or cleared block holds one empty paragraph; the first copy
    // takes its place.
    TParagraph* p = target->_FFirstPar();
    // The insert stands last in the condition, so it runs only when the block really holds a lone
    // empty paragraph, and it succeeds once per block. If the first copy is itself an empty
    // paragraph, the second call finds the block already in the set and keeps that copy.
    if (p && !p->NextPar() && p->ParagraphType() == wpIsSTDPar && p->CharCount == 0 &&
        !p->HasChildren() && filled.insert(target).second)
        p->DeleteParagraph();
    // Blocks that already had content are marked too; otherwise a later state with one empty
    // paragraph would be taken for the placeholder.
    filled.insert(target);
}

// Returns the paragraphs made in the destination: one per copied row for a table, one for other
// paragraphs, and none without a destination block or when the copy fails. Callers must therefore
// loop over the result.
std::vector<TParagraph*> TWPReportRun::CopyParagraph(TParagraph* P, TWPTextCombineStack* level) {
    std::vector<TParagraph*> out;
    TWPRTFDataBlock* target = level->FDestRTFData;
    if (!target) return out;
    DropPlaceholder(target);
    if (P->ParagraphType() == wpIsTable) {
        bool firstRow = true;
        for (TParagraph* r = P->ChildPar(); r; r = r->NextPar()) {
            if (TParagraph* c = CopyRow(r, P, firstRow, level)) out.push_back(c);
            firstRow = false;
        }
        return out;
    }
    // A row handed over without its table counts as the first row when it is the first child of
    // its parent, so the rules for starting a new table hold for it as well.
    if (P->ParagraphType() == wpIsTableRow && P->ParentPar()) {
        if (TParagraph* c = CopyRow(P, P->ParentPar(), P->ParentPar()->ChildPar() == P, level))
            out.push_back(c);
        return out;
    }
    TParagraph* src = P;
    TParagraph* copy = target->AppendParCopy(src);
    if (!copy) return out;
    RecordCopy(copy, level);
    if (M.AfterCopyParagraph) M.AfterCopyParagraph(&M, level->Band(), level, P, copy);
    out.push_back(copy);
    return out;
}

TParagraph* TWPReportRun::CopyRow(TParagraph* R, TParagraph* T, bool firstRow,
                                  TWPTextCombineStack* level) {
    TWPRTFDataBlock* target = level->FDestRTFData;
    TParagraph* last = target->_FFirstPar() ? target->LastPar() : nullptr;
    bool startTable = false;
    // FNeedANewTable is used up here and not before: it stays set while later rows of a table are
    // copied or while the destination is empty, and takes effect at the next first row.
    if (firstRow && target->_FFirstPar() &&
        ((M.Options & SuperMergeBit(wpCreateIndividualTables)) || M.FNeedANewTable)) {
        M.FNeedANewTable = false;
        startTable = true;
    } else if ((M.Options & SuperMergeBit(wpSplitTablesWithDifferentWidths)) && firstRow && last &&
               last->ParagraphType() == wpIsTable && TablesDiffer(last, T)) {
        startTable = true;
    }
    TParagraph* table = nullptr;
    if (startTable) {
        table = new TParagraph(target->RTFProps(), target);
        table->SetParagraphType(wpIsTable);
        table->Assign(T, false);
        target->AppendPar(table);
    }
    TParagraph* src = R;
    TParagraph* copy = target->AppendParCopy(src, {}, table);
    if (!copy) return nullptr;
    // Header and footer marks of the template row are not inherited. EmitBand sets them again
    // according to the band that the row belongs to.
    copy->prop.erase(paprIsHeader);
    copy->prop.erase(paprIsFooter);
    RecordCopy(copy, level);
    if (M.AfterCopyParagraph) M.AfterCopyParagraph(&M, level->Band(), level, R, copy);
    // Must come after the row is linked into the destination, because the snap compares it with
    // PrevPar. Changes made to the row by AfterCopyParagraph are already included.
    M.SnapColumnWidths(copy);
    return copy;
}

void TWPReportRun::RecordCopy(TParagraph* copy, TWPTextCombineStack* level) {
    // The start is set once and the end moves with each copy: after copies A, B and C the band
    // runs from A to C. EmitBand clears both before it begins.
    level->FEndDestBandPar = copy;
    if (!level->FStartDestBandPar) level->FStartDestBandPar = copy;
    // The copy belongs to this group and to every group around it.
    for (TWPTextCombineStack* s = level; s; s = s->FPrevious) {
        if (!s->FStartDestGroupPar) s->FStartDestGroupPar = copy;
        s->FEndDestGroupPar = copy;
    }
}

// Pending page and section starts are used up by the first copy that comes here, so of a table
// with several rows the first row alone carries them.
void TWPReportRun::PutPageFlags(TParagraph* copy) {
    if (newSection) {
        copy->prop.insert(paprNewSection);
        copy->SectionID = newSectionId;
        newSection = false;
    }
    if (newPage) {
        copy->prop.insert(paprNewPage);
        newPage = false;
    }
}

void TWPReportRun::ApplyParProps(TParagraph* copy, TWPTextCombineStack* level) {
    TParagraphProperty* pp = level->FParProps.get();
    pp->TabstopAssign(copy);
    copy->AMerge(pp, true);
}

// Fills the fields of one paragraph, or of the whole block when par is null. Returns true when the
// merge deleted the paragraph; the caller must then leave it alone.
bool TWPReportRun::FillFields(TWPRTFDataBlock* block, TParagraph* par) {
    // The field merge is an operation of the editing engine's block class:
    // a block of another class keeps its fields as they are.
    if (!IsFieldMergeBlock(block)) return false;
    bool deleted = false;
    TWPSuperMerge* m = &M;
    MergeBlockText(
        block, m,
        [m](void* Sender, const QString& name, TWPMMInsertTextContents* Contents) {
            m->DoMergeGetText(Sender, name, Contents);
        },
        false, QString(), QString(), par, par,
        [m](TWPRTFDataCollectionBase* d) { return m->GetContentsClass(d); }, wpobjMergeField, {},
        &deleted);
    return deleted;
}

void TWPReportRun::MergeReportBlocks() {
    // Filling a block may make further blocks; take the list as it is.
    std::vector<TWPRTFDataBlock*> blocks;
    // The swap empties the member list, so blocks added to it by FillFields cannot invalidate the
    // loop below.
    blocks.swap(Dest->ReportRTFDataList);
    for (TWPRTFDataBlock* b : blocks)
        if (!b->Empty()) FillFields(b, nullptr);
    Dest->ReportRTFDataList.clear();
}

// Decides whether a band is emitted. The tests run in order: start code as a condition, selection,
// then position. Outside matters only for bands within a group; a top-level band ignores it.
bool TWPReportRun::BandTest(TParagraph* bandPar, bool Outside) {
    TWPBand* band = GetParagraphBand(bandPar);
    if (!band) return false;
    if (BandCode() && (M.UseEvalEngine & SuperMergeBit(wpeUseBandStartAsCondition)) &&
        band->FStartCodeSuspend != M.FCurrentSuspendValue &&
        !M.RunBandCode(&TWPBand::FStartCode, &TWPBand::FStartCodeSuspend, band, true))
        return false;
    if ((band->FCond & MergeBit(wpmUseIfSelected)) && !band->FSelected) return false;
    bool topLevel = true;
    for (TParagraph* p = bandPar->ParentPar(); p && topLevel; p = p->ParentPar())
        if (p->ParagraphType() == wpIsReportGroup) topLevel = false;
    // A hidden top-level header or footer band goes to the named block of
    // its name; any other hidden top-level band is left out.
    if (topLevel)
        return band->FShowOnPage != wpmHide || bandPar->ParagraphType() == wpIsReportHeaderBand ||
               bandPar->ParagraphType() == wpIsReportFooterBand;
    if (band->FShowOnPage == wpmHide || !Outside) return false;
    // wpmOutsideData is enough by itself, while a band with wpmBetweenData alone can be held back
    // by SuppressAutomaticHeaderFooter.
    return (band->FCond & MergeBit(wpmOutsideData)) ||
           ((band->FCond & MergeBit(wpmBetweenData)) && !M.SuppressAutomaticHeaderFooter);
}

void TWPReportRun::EmitBand(TParagraph* bandPar) {
    TWPTextCombineStack* level = M.Stack();
    if (!level || !level->FDestRTFData) return;
    Dest->ReportRTFDataList.clear();
    TParagraph* saved = level->FCurrentBandPar;
    TWPBand* band = GetParagraphBand(bandPar);
    level->FStartDestBandPar = level->FEndDestBandPar = nullptr;
    const TWPParagraphType kind = bandPar->ParagraphType();
    const bool marks = (kind == wpIsReportHeaderBand || kind == wpIsReportFooterBand) &&
                       (band->FCond & MergeBit(wpmBetweenData));
    // The content of a band is not below it in the tree: it is the run of siblings up to the next
    // band paragraph. A band directly followed by another one copies nothing.
    for (TParagraph* C = bandPar->NextPar(); C && !IsBandParagraph(C); C = C->NextPar()) {
        level->FCurrentBandPar = bandPar;
        bool cancel = false;
        TParagraphProperty* pp = level->FParProps.get();
        M.DoPrepareBand(0, band, level->FCount, pp, cancel);
        // Cancelling ends the band at once. Copies of earlier paragraphs stay, but the finish
        // code, CloseBand and the request for a new table are skipped.
        if (cancel) {
            level->FCurrentBandPar = saved;
            return;
        }
        if (band->FRunCount == 0 && BandCode())
            M.RunBandCode(&TWPBand::FStartCode, &TWPBand::FStartCodeSuspend, band, true);
        // Counts content paragraphs, not emitted bands: a band with three paragraphs adds 3 in one
        // pass. The start code above runs while the count is still 0, the prepare code for each
        // paragraph.
        ++band->FRunCount;
        if (BandCode())
            M.RunBandCode(&TWPBand::FPrepareCode, &TWPBand::FPrepareCodeSuspend, band, true);
        for (TParagraph* c : CopyParagraph(C, level)) {
            if (marks) {
                c->prop.erase(paprIsHeader);
                c->prop.erase(paprIsFooter);
                c->prop.insert(kind == wpIsReportHeaderBand ? paprIsHeader : paprIsFooter);
                // A band that is meant only for between the data is marked as collapsed; with
                // wpmOutsideData also set it stays visible where it was copied.
                if (!(band->FCond & MergeBit(wpmOutsideData))) c->prop.insert(paprIsCollapsed);
            }
            if (bodyContext) PutPageFlags(c);
            const bool row = c->ParagraphType() == wpIsTableRow;
            if (row) ApplyParProps(c, level);
            const bool deleted = FillFields(level->FDestRTFData, c);
            // After a deletion c must not be used again, so the attributes are applied only to a
            // paragraph that survived the merge.
            if (!deleted) {
                if (level->FResetCharAttr) c->ClearCharAttr(false);
                ApplyParProps(c, level);
            }
            MergeReportBlocks();
        }
    }
    if (BandCode()) M.RunBandCode(&TWPBand::FFinishCode, &TWPBand::FFinishCodeSuspend, band, true);
    CloseBand(level);
    // This outlives the band: CopyRow reads it when the next table begins.
    if (band->FOptions & MergeBit(wppDontContinueTable)) M.FNeedANewTable = true;
    level->FCurrentBandPar = saved;
}

void TWPReportRun::CloseBand(TWPTextCombineStack* level) {
    if (!level || !level->FCurrentBandPar || !level->FStartDestBandPar) return;
    TWPBand* band = GetParagraphBand(level->FCurrentBandPar);
    TParagraph* first = level->FStartDestBandPar;
    TParagraph* last = level->FEndDestBandPar;
    // Cleared before the callbacks, so that closing the same level again finds no range and does
    // nothing.
    level->FStartDestBandPar = level->FEndDestBandPar = nullptr;
    M.DoPostProcessBandData(band, first, last);
    if (!(M.Options & SuperMergeBit(wpDontCreateBookmarks)) && band && !band->FBookmark.isEmpty())
        SetBookmark(band->FBookmark, first, last);
}

void TWPReportRun::SetBookmark(const QString& name, TParagraph* first, TParagraph* last) {
    TParagraph* a = FirstLeaf(first);
    TParagraph* b = last && last->HasChildren() ? last->LastInnerChild() : last;
    if (!a || !b) return;
    TWPTextObj* opening = a->InsertNewObject(0, wpobjBookmark, true, false, FirstCharAttr(a));
    TWPTextObj* closing =
        opening ? b->AppendNewObject(wpobjBookmark, true, true, FirstCharAttr(b)) : nullptr;
    if (!opening || !closing) return;
    opening->SetName(name);
    closing->SetName(name);
    // The two marks belong together through a shared tag, so the closing one takes the tag just
    // made for the opening one.
    closing->SetTag(opening->NewTag());
    a->prop.insert(paprMustInit);
    b->prop.insert(paprMustInit);
}

// ---------------------------------------------------------------------

void TWPSuperMerge::SnapColumnWidths(TParagraph* Row) {
    if (!Row || Row->ParagraphType() != wpIsTableRow) return;
    // The widths are made explicit as they are; the snap to the row above
    // below is the only rounding.
    if (Options & SuperMergeBit(wpFixAllColumnWidth)) Row->FixAllCellWidths(0);
    if ((Options & SuperMergeBit(wpDontSnapColWidths)) || ColumnWidthSnapValue <= 0) return;
    TParagraph* prev = Row->PrevPar();
    if (!prev || prev->ParagraphType() != wpIsTableRow ||
        prev->ChildrenCount() != Row->ChildrenCount())
        return;
    // The left edges are running sums. With a snap value of 50, a previous row of 1000 and 1000
    // and a new row of 1030 and 980, the first right edge is 30 off and the width becomes 1000;
    // the second edge is 1000 + 980 = 1980, 20 off, and that width becomes 1000 too.
    int32_t leftPrev = 0, leftThis = 0;
    for (TParagraph *a = prev->ChildPar(), *b = Row->ChildPar(); a && b;
         a = a->NextPar(), b = b->NextPar()) {
        const int32_t wa = a->AGetDef(WPAT_COLWIDTH, 0);
        const int32_t wb = b->AGetDef(WPAT_COLWIDTH, 0);
        // Where either row has a merged cell, widths are only added up, which keeps the edges of
        // the following columns right.
        if (a->prop.contains(paprColMerge) || b->prop.contains(paprColMerge)) {
            leftPrev += wa;
            leftThis += wb;
            continue;
        }
        // Without a width the edges further right are unknown, so snapping stops; columns already
        // adjusted keep their new width.
        if (wa == 0 || wb == 0) return;
        const int32_t rightPrev = leftPrev + wa;
        const int32_t rightThis = leftThis + wb;
        if (rightThis != rightPrev && std::abs(rightThis - rightPrev) < ColumnWidthSnapValue) {
            b->ASet(WPAT_COLWIDTH, rightPrev - leftThis);
            leftThis = rightPrev;
        } else {
            leftThis = rightThis;
        }
        leftPrev = rightPrev;
    }
}

} // namespace verbora
