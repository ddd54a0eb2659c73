// Before a table is laid out its tree is brought into shape: tables hold
// rows, rows hold cells. What a reader or an edit left otherwise is wrapped,
// moved out or dropped here.
#include "engine/layout/table_format.h"

#include "engine/document/document_collection.h"
#include "engine/model/paragraph.h"

namespace verbora {

TParagraph* TTableLayout::NormaliseStrayRow(TParagraph* row) {
    TParagraph* parent = row->ParentPar();
    if (parent && parent->ParagraphType() == wpIsTable) return row;
    // The row becomes the table; a new row takes over its children.
    TParagraph* kids = row->ChildPar();
    if (kids) kids->UnlinkParagraphList();
    row->SetParagraphType(wpIsTable);
    TParagraph* inner = row->AppendChild();
    inner->SetParagraphType(wpIsTableRow);
    if (kids) inner->PrependChildren(kids);
    return row;
}

void TTableLayout::NormaliseTableChildren(TParagraph* table) {
    TParagraph* after = table; // moved-out paragraphs follow the table in order
    for (TParagraph* c = table->ChildPar(); c;) {
        TParagraph* next = c->NextPar();
        if (c->ParagraphType() == wpIsTableRow) {
            c = next;
            continue;
        }
        TParagraph* inner = c->ChildPar();
        if (c->ParagraphType() != wpIsTable && inner && inner->ParagraphType() == wpIsTableRow &&
            inner->HasChildren()) {
            // A wrapper around a row becomes that row.
            c->TWPTextStyle::Assign(inner);
            TParagraph* cells = inner->ChildPar();
            cells->UnlinkParagraphList();
            inner->DeleteParagraph();
            c->SetParagraphType(wpIsTableRow);
            c->PrependChildren(cells);
        } else if (!c->prop.contains(paprIsTable) || c->ParagraphType() == wpIsTable) {
            if (c->CharCount > 0 || c->HasChildren()) {
                after->SetNextPar(c);
                after = c;
            } else {
                c->DeleteParagraph();
            }
        } else {
            // Cells standing in the table directly go into one new row.
            TParagraph* row = table->AppendChild();
            row->SetParagraphType(wpIsTableRow);
            c->SetPrevPar(row);
            TParagraph* cell = c;
            while (cell && cell->ParagraphType() != wpIsTableRow &&
                   cell->prop.contains(paprIsTable) && cell->ParagraphType() != wpIsTable) {
                TParagraph* following = cell->NextPar();
                row->AppendChild(cell);
                cell = following;
            }
            next = cell;
        }
        c = next;
    }
}

void TTableLayout::SeparateFollowingTable(TParagraph* table) {
    TParagraph* next = table->NextPar();
    if (!next || next->ParagraphType() != wpIsTable || !Has(wpfAlwaysGenerateParBetweenTables))
        return;
    TParagraph* gap = table->AppendNewPar(true);
    gap->prop.insert(paprHidden);
}

} // namespace verbora
