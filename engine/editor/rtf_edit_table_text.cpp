// Tables written out as plain paragraphs: the table paragraph itself takes
// the first output line, the cells follow separated by tabs (with a tab
// stop at each cell's left edge), semicolons, a given text or paragraph
// breaks; the multi-line modes write the n-th paragraph (or formatted line)
// of every cell side by side. Nested tables are converted first. Undo keeps
// the whole outermost table and takes the new top-level paragraphs away.
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_table_commands_p.h"

#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace verbora {

using table_commands::CellWidthTw;
using table_commands::EnclosingOfType;
using table_commands::RecordingOff;
using table_commands::UndoLevelGuard;

namespace {

// A piece of a cell's text: characters [start, start + len) of `par`.
struct Segment {
    TParagraph* par;
    int32_t start;
    int32_t len;
};

void CollectParagraphs(TParagraph* par, std::vector<TParagraph*>& out) {
    for (TParagraph* c = par; c; c = c->NextPar()) {
        out.push_back(c);
        if (c->ChildPar()) CollectParagraphs(c->ChildPar(), out);
    }
}

// The cell's own text first, then its paragraphs; with `byLine` each
// formatted line is a segment of its own.
std::vector<Segment> CellSegments(TParagraph* cell, bool byLine) {
    std::vector<TParagraph*> pars{cell};
    if (cell->ChildPar()) CollectParagraphs(cell->ChildPar(), pars);
    std::vector<Segment> out;
    for (TParagraph* p : pars) {
        if (p->ParagraphType() == wpIsTable || p->ParagraphType() == wpIsTableRow) continue;
        if (!byLine || p->LineCount() <= 1) {
            out.push_back({p, 0, p->CharCount});
            continue;
        }
        for (const TLine& line : p->Lines) {
            const int32_t start = std::clamp(line.CharStart, 0, p->CharCount);
            out.push_back({p, start, std::clamp(line.CharPLen, 0, p->CharCount - start)});
        }
    }
    return out;
}

void AppendSegment(TParagraph* out, const Segment& s) {
    if (s.len > 0) s.par->CopyChar(s.start, s.len, out, out->CharCount);
}

// The tables directly inside the cells of `table` (not deeper).
std::vector<TParagraph*> NestedTables(TParagraph* table) {
    std::vector<TParagraph*> out;
    std::vector<TParagraph*> all;
    if (table->ChildPar()) CollectParagraphs(table->ChildPar(), all);
    for (TParagraph* p : all)
        if (p->ParagraphType() == wpIsTable && p->ParentPar() &&
            EnclosingOfType(p->ParentPar(), wpIsTable) == table)
            out.push_back(p);
    return out;
}

} // namespace

int32_t TWPCustomRtfEdit::ConvertTablesToText(TWPConversionMode poConversionMode,
                                              const QString& psOther) {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TWPRTFDataBlock* block = cur ? cur->RTFData() : nullptr;
    if (!block) return 0;
    std::vector<TParagraph*> tables;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar())
        if (p->ParagraphType() == wpIsTable) tables.push_back(p);
    int32_t count = 0;
    for (TParagraph* t : tables)
        if (ConvertTableToText(poConversionMode, psOther, t)) ++count;
    if (count > 0) ReformatAll(true, false);
    return count;
}

bool TWPCustomRtfEdit::ConvertTableToText(TWPConversionMode poConversionMode,
                                          const QString& psOther, TParagraph* aTable) {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur) return false;
    TParagraph* table = aTable ? aTable : Table();
    if (!table || table->ParagraphType() != wpIsTable || !Changing()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    TWPBlockLink* block = table->BlockLink();
    const bool undo = EditOptions().contains(wpActivateUndo);
    UndoLevelGuard level(doc, undo);
    TParagraph* outermost = table;
    for (TParagraph* p = table->ParentPar(); p; p = p->ParentPar())
        if (p->ParagraphType() == wpIsTable) outermost = p;
    if (undo) doc->UndoBufferSaveTo(outermost, wpuReplaceParTotal, wputChangeObject);
    const bool recordNew = undo && !table->ParentPar();

    // The cursor must not stay in rows that go away.
    cur->HideSelection();
    if (cur->active_paragraph && cur->active_paragraph->HasParent(table)) {
        cur->active_paragraph = table;
        cur->active_posinpar = 0;
    }
    {
        RecordingOff off(doc);
        for (TParagraph* nested : NestedTables(table))
            ConvertTableToText(poConversionMode, psOther, nested);
    }

    std::unique_ptr<TParagraph, void (*)(TParagraph*)> rows(
        table->ChildPar() ? table->ChildPar()->UnlinkParagraphList() : nullptr,
        [](TParagraph* chain) {
            while (chain) {
                TParagraph* next = chain->NextPar();
                chain->DeleteParagraph();
                chain = next;
            }
        });
    table->SetParagraphType(wpIsSTDPar);
    table->prop.insert(paprMustInit);

    int32_t textWidth = 0;
    if (TTextHeader* h = doc->Header())
        textWidth = h->PageWidth() - h->LeftMargin() - h->RightMargin();
    const int32_t boxWidth = table->AGetDef(WPAT_BoxWidth, 0);
    const bool tabStops = poConversionMode == wpconTabsMultiline || poConversionMode == wpconTabs ||
                          poConversionMode == wpconTabsMultilineEx;
    const bool multiline =
        poConversionMode == wpconTabsMultiline || poConversionMode == wpconTabsMultilineEx;

    TParagraph* out = table;
    bool startNew = false;
    // The paragraph that takes the next text; a new one is made only when
    // something goes into it, so no empty paragraph trails the output.
    auto current = [&]() -> TParagraph* {
        if (!startNew) return out;
        startNew = false;
        auto* n = new TParagraph(table->RTFProps(), block);
        out->SetNextPar(n);
        out = n;
        if (recordNew) doc->UndoBufferSaveTo(n, wpuDeletePar, wputChangeObject);
        return out;
    };
    bool firstRow = true;
    for (TParagraph* row = rows.get(); row; row = row->NextPar()) {
        if (!firstRow) startNew = true;
        firstRow = false;
        std::vector<std::vector<Segment>> cells;
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
            cells.push_back(CellSegments(c, poConversionMode == wpconTabsMultilineEx));
        size_t line = 0;
        bool moreLines = true;
        while (moreLines) {
            moreLines = false;
            int32_t x = 0;
            size_t k = 0;
            for (TParagraph* c = row->ChildPar(); c; c = c->NextPar(), ++k) {
                const std::vector<Segment>& segs = cells[k];
                if (tabStops && x > 0) current()->TabstopAdd(x, tkLeft);
                if (boxWidth > 0 && textWidth < x)
                    current()->ASet(WPAT_IndentRight, textWidth - boxWidth);
                if (!multiline) {
                    for (size_t s = 0; s < segs.size(); ++s) {
                        if (s > 0) current()->Append(QStringLiteral(" "));
                        AppendSegment(current(), segs[s]);
                    }
                } else if (line < segs.size()) {
                    AppendSegment(current(), segs[line]);
                    if (line + 1 < segs.size()) moreLines = true;
                }
                switch (poConversionMode) {
                case wpconDotComa:
                    current()->Append(QStringLiteral(";"));
                    break;
                case wpconOther:
                    current()->Append(psOther);
                    break;
                case wpconParagraphs:
                    if (!current()->IsEmpty()) startNew = true;
                    break;
                default:
                    current()->Append(QStringLiteral("\t"));
                    break;
                }
                x += CellWidthTw(c);
            }
            ++line;
            if (moreLines) startNew = true;
        }
    }
    cur->MoveTo(table, 0);
    Refresh(false);
    ChangeApplied();
    return true;
}

} // namespace verbora
