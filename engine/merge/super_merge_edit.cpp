// Editing a report template in the source document at its cursor: band
// and group paragraphs, a complete group from a field list, a letter or a
// table turned into a template, deleting, and finding groups.
#include "engine/merge/super_merge.h"

#include "engine/document/block_undo.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <vector>

namespace verbora {

using kesto::platform::EWPException;

namespace {

// Changes a report template in the source document at the cursor, and finds groups and bands in
// it. An editing method takes the cursor's paragraph, creates a TemplateUndo before it touches the
// tree, relinks paragraphs and ends in Reformat, which drops the cached bands, places the cursor
// and formats the text again. AddReportGroup builds on AddGroup, which in position mode goes
// through AddBand. The two conversions rebuild existing text as bands and groups, while the
// lookups only read the tree.
bool IsGroup(const TParagraph* p) {
    return p && p->ParagraphType() == wpIsReportGroup;
}

// The nearest group at or above p.
TParagraph* GroupAtOrAbove(TParagraph* p) {
    for (; p; p = p->ParentPar())
        if (IsGroup(p)) return p;
    return nullptr;
}

// Groups and sections share one paragraph type; AddBand tells a section apart by
// kParFlagSectionGroup. A search by style therefore cannot separate the two.
TWPParagraphType TypeOfStyle(TWPMrgStyle style) {
    switch (style) {
    case wpmData:
        return wpIsReportDataBand;
    case wpmHeader:
        return wpIsReportHeaderBand;
    case wpmFooter:
        return wpIsReportFooterBand;
    case wpmGroup:
    case wpmSection:
    default:
        return wpIsReportGroup;
    }
}

// Null stands for no document, no cursor or no active paragraph alike, so callers need a single
// test.
TParagraph* CursorPar(TWPRTFDataCollectionBase* doc) {
    TWPRTFDataCursor* c = doc ? doc->Cursor() : nullptr;
    return c ? c->active_paragraph : nullptr;
}

// One undo entry with the whole text of the cursor's block, then no
// recording until the operation ends, also when it raises. Blocks that the
// operation frees are recorded as well, all in one undo level, so that one
// undo brings back the text and those blocks.
class TemplateUndo {
public:
    explicit TemplateUndo(TWPRTFDataCollectionBase* doc,
                          const std::vector<TWPRTFDataBlock*>& freedBlocks = {})
        : FDoc(doc) {
        FDoc->SetModified(true);
        // A level is opened only when blocks are recorded along with the text and undo is not
        // locked. The answer is kept, so that the destructor closes a level exactly when one was
        // opened.
        FLevel = !freedBlocks.empty() && !FDoc->UndoLocked();
        if (FLevel) FDoc->StartUndolevel();
        // The stored text must be the state before the change, so this object has to be created
        // before the first edit of the tree and with the cursor in the block that will change.
        FDoc->UndoStoreComplete();
        // Undo makes the blocks again newest entry first, each at its old
        // place: recorded from the last place down, they come back from
        // the first place up and every place is right when it is taken.
        std::vector<TWPRTFDataBlock*> blocks = freedBlocks;
        std::sort(blocks.begin(), blocks.end(),
                  [](TWPRTFDataBlock* a, TWPRTFDataBlock* b) { return a->Index() > b->Index(); });
        for (TWPRTFDataBlock* b : blocks)
            TWPBlockUndoObject::RecordRemoval(FDoc, b);
        // Recording is switched off last, after the text and the freed blocks have been stored.
        FDoc->UndoDisable();
    }
    ~TemplateUndo() {
        FDoc->UndoEnable();
        if (FLevel) FDoc->EndUndolevel();
    }
    TemplateUndo(const TemplateUndo&) = delete;
    TemplateUndo& operator=(const TemplateUndo&) = delete;

private:
    TWPRTFDataCollectionBase* FDoc;
    bool FLevel = false;
};

// A new paragraph of that type for the block, linked nowhere.
TParagraph* NewPar(TWPRTFDataBlock* block, TWPParagraphType type) {
    // The caller must link the paragraph into the tree or delete it, as AddBand does when it turns
    // the cursor's paragraph into the band instead.
    auto* p = new TParagraph(block->RTFProps(), block);
    p->SetParagraphType(type);
    return p;
}

// A band paragraph of that kind with these conditions, the last child of
// parent.
TParagraph* AppendBand(TParagraph* parent, TWPParagraphType type, TWPMergeConditions cond) {
    TParagraph* band = parent->AppendChild();
    band->SetParagraphType(type);
    GetParagraphBand(band)->FCond = cond;
    return band;
}

// The outermost table row at or above p (a band never goes into a cell).
TParagraph* OutermostRow(TParagraph* p) {
    // The loop does not stop at the first hit: for a cell of a nested table the outer row
    // overwrites the inner one.
    TParagraph* row = nullptr;
    for (; p; p = p->ParentPar())
        if (p->ParagraphType() == wpIsTableRow && p->ParentPar() &&
            p->ParentPar()->ParagraphType() == wpIsTable)
            row = p;
    return row;
}

// Appends a chain of free paragraphs at the end of a block.
void AppendToBlock(TWPRTFDataBlock* block, TParagraph* chain) {
    // Takes over the whole chain, not just its first paragraph. LastPar is asked for only when the
    // block has a first paragraph.
    if (!chain) return;
    if (TParagraph* last = block->_FFirstPar() ? block->LastPar() : nullptr)
        last->SetNextPar(chain);
    else
        block->AppendPar(chain);
}

// With both bits set, BandTest accepts such a band inside a group even when
// SuppressAutomaticHeaderFooter is on, and EmitBand marks its copies as header or footer without
// collapsing them.
constexpr TWPMergeConditions kHeaderFooterCond =
    TWPMergeConditions(MergeBit(wpmOutsideData) | MergeBit(wpmBetweenData));

// The name part and the caption part of a field line.
QString NamePart(const QString& line) {
    // Only the first equals sign divides the line: "City=Town=Place" gives the name "City" and the
    // caption "Town=Place". A line without one serves as both name and caption.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}
QString CaptionPart(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.mid(eq + 1);
}

} // namespace

// A missing source raises in either case; a missing cursor paragraph raises only with
// NeedParagraph, otherwise the caller gets null and has to test for it.
TParagraph* TWPSuperMerge::EditCursorPar(bool NeedParagraph) {
    if (!FSource) throw EWPException(QString::fromLatin1(kMsgSourceNotAssigned));
    TParagraph* c = CursorPar(FSource);
    if (!c && NeedParagraph) throw EWPException(QString::fromLatin1(kMsgSourceHasNoCursor));
    return c;
}

// Ends an editing operation. The cached bands are dropped first because they may refer to the old
// tree. With null the cursor is left where it is. The parameter hides the helper function of the
// same name in here.
void TWPSuperMerge::Reformat(TParagraph* CursorPar) {
    Bands.Invalidate();
    if (CursorPar) FSource->Cursor()->MoveTo(CursorPar, 0, false);
    FSource->ReformatAll(false);
    Invalidate();
}

// ---------------------------------------------------------------------
// Lookups

QString TWPSuperMerge::GetPathStr(TParagraph* par) const {
    // Walking upward and prepending puts the outermost group first: a group "Orders" inside
    // "Customers" gives "Customers#Orders". Paths use FName, whereas InsideGroup and FindGroup
    // compare FAlias.
    QStringList names;
    for (TParagraph* p = par; p; p = p->ParentPar())
        if (IsGroup(p)) names.prepend(GetParagraphBand(p)->FName);
    return names.join(QLatin1Char('#'));
}

bool TWPSuperMerge::InsideGroup(const QString& GroupAliasName) {
    TParagraph* c = CursorPar(FSource);
    if (!c) return false;
    // An empty name asks only whether there is a cursor paragraph, so the answer is true even
    // outside of any group.
    if (GroupAliasName.isEmpty()) return true;
    for (TParagraph* p = c; p; p = p->ParentPar()) {
        // Other band paragraphs count as well as groups, so a cursor standing on a header band
        // matches the alias of that band.
        if (!IsBandParagraph(p)) continue;
        if (GetParagraphBand(p)->FAlias.compare(GroupAliasName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Searches the body only and ignores case. Where several groups share an alias, the first one in
// the walk is returned.
TParagraph* TWPSuperMerge::FindGroup(const QString& GroupAliasName) {
    TWPRTFDataBlock* body = FSource ? FSource->Body() : nullptr;
    if (!body) return nullptr;
    for (TParagraph* p = body->_FFirstPar(); p; p = BandWalkNext(p))
        if (IsGroup(p) &&
            GetParagraphBand(p)->FAlias.compare(GroupAliasName, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

TParagraph* TWPSuperMerge::FindGroupFromPath(const QString& GroupAliasPath) {
    TWPRTFDataBlock* body = FSource ? FSource->Body() : nullptr;
    if (!body) return nullptr;
    // The path of each group is its parent's path and its own name: built
    // once per group on the way down, never from the group upward again.
    std::vector<std::pair<TParagraph*, QString>> open;
    for (TParagraph* p = body->_FFirstPar(); p; p = BandWalkNext(p)) {
        if (!IsGroup(p)) continue;
        TParagraph* parent = GroupAtOrAbove(p->ParentPar());
        // What remains on the stack is the chain of groups around p. With B and C both inside A, B
        // gets "A#B"; at C the entry of B is popped, A is on top again and C gets "A#C". For a
        // top-level group the parent is null, the stack runs empty and the path is the bare name.
        while (!open.empty() && open.back().first != parent)
            open.pop_back();
        const QString& name = GetParagraphBand(p)->FName;
        QString path = open.empty() ? name : open.back().second + QLatin1Char('#') + name;
        if (path.compare(GroupAliasPath, Qt::CaseInsensitive) == 0) return p;
        open.emplace_back(p, std::move(path));
    }
    return nullptr;
}

// Looks along one level of siblings and never goes down into groups. The start is the first child
// of a given group, a given other paragraph itself, or the first paragraph of the body when null
// is passed.
TParagraph* TWPSuperMerge::FindBand(TWPMrgStyle Style, TWPMergeShowOptions ShowOpt,
                                    TParagraph* stargrouppar) {
    TParagraph* p = nullptr;
    if (!stargrouppar) {
        TWPRTFDataBlock* body = FSource ? FSource->Body() : nullptr;
        p = body ? body->_FFirstPar() : nullptr;
    } else if (IsGroup(stargrouppar)) {
        p = stargrouppar->ChildPar();
    } else {
        p = stargrouppar;
    }
    const TWPParagraphType type = TypeOfStyle(Style);
    for (; p; p = p->NextPar())
        if (p->ParagraphType() == type && GetParagraphBand(p)->FShowOnPage == ShowOpt) return p;
    return nullptr;
}

// ---------------------------------------------------------------------
// Bands and groups

TParagraph* TWPSuperMerge::AddBand(TWPMrgStyle style, bool PlusParagraph, TThreeState InsideGroup) {
    // The checks that raise come before the undo entry, so a call that fails on them records
    // nothing.
    TParagraph* C = EditCursorPar(true);
    TWPRTFDataCursor* cursor = FSource->Cursor();
    TWPRTFDataBlock* block = cursor->RTFData();
    if (!block) throw EWPException(QString::fromLatin1(kMsgSourceHasNoCursor));
    TemplateUndo undo(FSource);
    const bool group = style == wpmGroup || style == wpmSection;
    TParagraph* V = NewPar(block, TypeOfStyle(style));
    if (style == wpmSection) V->ASet(WPAT_ParFlags, kParFlagSectionGroup);
    // A new group takes the selected paragraphs. (A default paragraph with
    // the empty-group caption is made only for a caption other than
    // "<empty>", which this program never sets.)
    if (group && cursor->IsSelected()) {
        if (TParagraph* tree = cursor->GetSelectedParTree()) {
            V->PrependChildren(tree);
            // The selection has just moved into V, so the cursor's paragraph is read again. V
            // cannot be linked beside a paragraph that it contains; in that case C becomes null
            // and V goes to the end of the block.
            C = cursor->active_paragraph;
            if (C && V->Contains(C)) C = nullptr;
        }
    }
    TParagraph* G = nullptr;
    TParagraph* row = nullptr;
    // The order of these cases matters: the wish given by InsideGroup is tested before the rules
    // for tables, so with tsFALSE a cursor in a table inside a group puts V after that group and
    // leaves the table whole.
    if (!C) {
        AppendToBlock(block, V);
    } else if (IsGroup(C) && InsideGroup == tsTRUE) {
        C->PrependChildren(V);
    } else if (IsGroup(C) && InsideGroup == tsFALSE) {
        C->SetNextPar(V);
    } else if (InsideGroup == tsFALSE && (G = GroupAtOrAbove(C->ParentPar()))) {
        // The search starts at the parent, because a cursor directly on a group was handled in the
        // case above.
        G->SetNextPar(V);
    } else if (C->ParagraphType() == wpIsTable) {
        C->SetPrevPar(V);
    } else if ((row = OutermostRow(C))) {
        // The table is fetched before the split, since the row may belong to another table
        // afterwards. In front of the first row there is nothing to split off, so the band simply
        // goes before the table.
        TParagraph* table = row->ParentPar();
        if (!row->PrevPar()) {
            table->SetPrevPar(V);
        } else {
            row->SplitTable(true);
            table->SetNextPar(V);
        }
    } else if (C->ParagraphType() == wpIsSTDPar && C->prop.contains(paprNewPage)) {
        if (C->CharCount == 0 && !C->HasChildren()) {
            // The empty paragraph becomes the band; its page break stays.
            C->ClearText(false);
            C->SetParagraphType(V->ParagraphType());
            if (style == wpmSection) C->ASet(WPAT_ParFlags, kParFlagSectionGroup);
            // Selected paragraphs may already have moved into V. They are unlinked and handed to C
            // before V is deleted, so that they do not go with it.
            if (TParagraph* kids = V->ChildPar()) C->PrependChildren(kids->UnlinkParagraphList());
            delete V;
            V = C;
        } else {
            // V is placed in front of C, so the page break and a section start have to move to V.
            // Left on C, they would put the band on the page before its content.
            V->SectionID = C->SectionID;
            V->prop.insert(paprNewPage);
            C->prop.erase(paprNewPage);
            if (C->prop.contains(paprNewSection)) {
                V->prop.insert(paprNewSection);
                C->prop.erase(paprNewSection);
            }
            C->SetPrevPar(V);
        }
    } else {
        C->SetNextPar(V);
    }
    TParagraph* result = V;
    // With PlusParagraph the new plain paragraph is returned and receives the cursor, not the
    // band: inside a group it is the last child, after another band the next sibling.
    if (PlusParagraph) {
        if (group) {
            result = V->AppendChild();
            result->SetParagraphType(wpIsSTDPar);
        } else {
            result = NewPar(block, wpIsSTDPar);
            V->SetNextPar(result);
        }
    }
    Reformat(result);
    return result;
}

// Applies the same conditions as AddGroup without changing anything: a position must not be a
// group itself, the other modes need a group at or above the cursor.
bool TWPSuperMerge::AddGroupTest(TWPMrgGroupCreate mode) {
    TParagraph* C = CursorPar(FSource);
    if (!C) return false;
    if (mode == wpatPosition) return !IsGroup(C);
    return GroupAtOrAbove(C) != nullptr;
}

TParagraph* TWPSuperMerge::AddGroup(TWPMrgGroupCreate mode, bool CreateEmptyPar) {
    if (!FSource) return nullptr;
    FSource->SetModified(true);
    TParagraph* C = CursorPar(FSource);
    if (mode == wpatPosition) {
        // In position mode a cursor on a group gives null, while a missing cursor paragraph passes
        // this test and raises in AddBand.
        if (IsGroup(C)) return nullptr;
        const bool saved = FNoDefaultPar;
        FNoDefaultPar = !CreateEmptyPar;
        // The flag is put back in a destructor, so it returns to its old value also when AddBand
        // raises.
        struct Restore {
            bool& flag;
            bool value;
            ~Restore() { flag = value; }
        } restore{FNoDefaultPar, saved};
        return AddBand(wpmGroup, false, tsIgnore);
    }
    TParagraph* G = GroupAtOrAbove(C);
    if (!G) return nullptr;
    TemplateUndo undo(FSource);
    TWPRTFDataBlock* block = FSource->Cursor()->RTFData();
    TParagraph* V = NewPar(block ? block : FSource->Body(), wpIsReportGroup);
    switch (mode) {
    case wpatOutside:
        // V needs its place next to G first; once G has become a child of V, its old position is
        // no longer there to refer to.
        G->SetPrevPar(V);
        V->AppendChild(G);
        break;
    case wpatInsideStart:
        G->PrependChildren(V);
        break;
    case wpatInsideEnd:
    default:
        G->AppendChild(V);
        break;
    }
    Reformat(V);
    return V;
}

TParagraph* TWPSuperMerge::InsertParAtrEndOfGroup() {
    TParagraph* C = CursorPar(FSource);
    if (!IsGroup(C)) return nullptr;
    TParagraph* p = NewPar(FSource->Cursor()->RTFData(), wpIsSTDPar);
    // The new paragraph follows the group as its sibling; it does not become the last child. The
    // cursor has to be on the group itself, not somewhere inside it.
    C->SetNextPar(p);
    Reformat(p);
    return p;
}

// ---------------------------------------------------------------------
// A complete group from a field list

TParagraph* TWPSuperMerge::AddReportGroup(const QString& AliasName, TWPAddReportGroupMode Mode,
                                          const QString& FieldList,
                                          const TWPTableAddCellEvent& CallBack, int32_t RowCount) {
    // Commas always separate entries here, so a caption that contains one needs the overload that
    // takes a string list.
    QStringList lines;
    for (const QString& s : FieldList.split(QLatin1Char(','), Qt::SkipEmptyParts))
        lines << s.trimmed();
    return AddReportGroup(AliasName, Mode, lines, CallBack, RowCount);
}

TParagraph* TWPSuperMerge::AddReportGroup(const QString& AliasName, TWPAddReportGroupMode Mode,
                                          const QStringList& FieldList,
                                          const TWPTableAddCellEvent& CallBack, int32_t RowCount) {
    if (!FSource) throw EWPException(QString::fromLatin1(kMsgNeedsSetSourceDest));
    TemplateUndo undo(FSource);
    // With the cursor on a group the new one becomes its last child, otherwise it is placed at the
    // cursor. The undo entry above already covers the text before that step.
    TParagraph* group = AddGroup(IsGroup(CursorPar(FSource)) ? wpatInsideEnd : wpatPosition, false);
    if (!group) return nullptr;
    GetParagraphBand(group)->FAlias = AliasName;
    QStringList lines;
    for (const QString& l : FieldList)
        if (!l.isEmpty()) lines << l;
    // The test is on the list as it was passed: one that holds only empty strings does not fall
    // back to the known fields and ends with no columns.
    if (FieldList.isEmpty()) {
        const TDIRezoduzoFieldsCollection& f = *FFields;
        for (int i = 0; i < f.Count(); ++i) {
            const TDIRezoduzoFields* item = f.GetItem(i);
            if (item->ParentDatasetName() != AliasName) continue;
            // The dataset name is put before the whole line, so "Name=Client" of the dataset
            // "Orders" becomes "Orders.Name=Client", and the caption stays "Client". Without an
            // equals sign the caption carries the prefix too.
            const bool prefix = !f.SimpleFieldNames() && !item->ParentDatasetName().isEmpty();
            for (const QString& l : item->FieldNames())
                if (!l.isEmpty())
                    lines << (prefix ? item->ParentDatasetName() + QLatin1Char('.') + l : l);
        }
    }
    const int32_t count = int32_t(lines.size());
    // Rounds up so that all fields fit: 7 fields in 3 rows give (7 + 2) / 3 = 3 columns, and the
    // last two of the 9 cells stay empty. A RowCount of 1 or less puts all fields in one row.
    const int32_t columns = RowCount > 1 ? (count + RowCount - 1) / RowCount : count;
    const int32_t rows = std::max<int32_t>(RowCount, 1);
    const bool borders = Mode.contains(wpCreateBorders);

    enum class Part { Header, Data, Footer };
    // One band with its table (or, without columns, an empty paragraph).
    auto part = [&](Part kind, int32_t rowCount, bool empty) {
        TParagraph* band =
            AppendBand(group,
                       kind == Part::Header   ? wpIsReportHeaderBand
                       : kind == Part::Footer ? wpIsReportFooterBand
                                              : wpIsReportDataBand,
                       kind == Part::Data ? TWPMergeConditions(0) : kHeaderFooterCond);
        if (columns == 0) {
            // The paragraph is linked after the band, as its sibling, because the content of a
            // band is what follows it.
            band->SetNextPar(NewPar(FSource->Cursor()->RTFData() ? FSource->Cursor()->RTFData()
                                                                 : FSource->Body(),
                                    wpIsSTDPar));
            return;
        }
        TParagraph* table = group->AppendChild();
        table->SetParagraphType(wpIsTable);
        for (int32_t r = 0; r < rowCount; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            const bool lastRow = r == rowCount - 1;
            for (int32_t c = 0; c < columns; ++c) {
                TParagraph* cell = row->AppendNewCell(true);
                // Fields fill the table row by row: with 3 columns the cell r = 1, c = 2 takes
                // entry 5. Indexes past the end give an empty line and so a cell without text or
                // field.
                const int32_t index = r * columns + c;
                const QString line = index < count ? lines.at(index) : QString();
                if (kind == Part::Data) {
                    if (!line.isEmpty()) {
                        TWPTextObj* opening =
                            cell->AppendNewObjectPair(wpobjMergeField, CaptionPart(line), 0);
                        if (opening) {
                            opening->SetName(NamePart(line));
                            // The pair was just appended, so its closing object is the last
                            // character of the cell. Both ends get the same name.
                            if (TWPTextObj* closing = cell->GetObjectRef(cell->CharCount - 1))
                                closing->SetName(NamePart(line));
                        }
                    }
                } else if (!empty && !line.isEmpty()) {
                    cell->SetText(CaptionPart(line));
                }
                int32_t flags = 0;
                if (borders) {
                    // The last column adds 4, so a footer's last row has 11 and ends with 15,
                    // while other rows have 3 and end with 7.
                    flags = (kind == Part::Footer && lastRow) ? 11 : 3;
                    if (c == columns - 1) flags += 4;
                    cell->ASet(WPAT_BorderWidth, 10);
                }
                // This works without wpCreateBorders as well: the flags are then just 8, and no
                // border width is set here.
                if (kind == Part::Data && lastRow && Mode.contains(wpCreateBottomBorder))
                    flags |= 8;
                if (flags) cell->ASet(WPAT_BorderFlags, flags);
                if (CallBack) {
                    // The callback can tell the parts apart by the code: header rows count -1, -3,
                    // -5, footer rows -2, -4, -6 and data rows 1, 2, 3. Columns are counted from
                    // 1.
                    const int32_t code = kind == Part::Header   ? -(2 * r + 1)
                                         : kind == Part::Footer ? -2 * (r + 1)
                                                                : r + 1;
                    CallBack(code, c + 1, cell);
                }
            }
        }
    };
    if (Mode.contains(wpCreateHeaderRow) || Mode.contains(wpCreateSmallHeaderRow)) {
        // The small variant wins when both options are given: it makes one row, and its cells get
        // no captions.
        const bool small = Mode.contains(wpCreateSmallHeaderRow);
        part(Part::Header, small ? 1 : rows, small);
    }
    if (Mode.contains(wpCreateDataRow)) part(Part::Data, rows, false);
    if (Mode.contains(wpCreateFooterRow) || Mode.contains(wpCreateSmallFooterRow)) {
        const bool small = Mode.contains(wpCreateSmallFooterRow);
        part(Part::Footer, small ? 1 : rows, small);
    }
    // A top-level group at the very end gets an empty paragraph after it, so that the document
    // does not end with the group.
    if (!group->NextPar() && !group->ParentPar())
        group->SetNextPar(NewPar(FSource->Body(), wpIsSTDPar));
    Reformat(group);
    return group;
}

// ---------------------------------------------------------------------
// Letters and tables into templates

TParagraph* TWPSuperMerge::ConvertLetterIntoTemplate() {
    if (!FSource) throw EWPException(QString::fromLatin1(kMsgSourceNotAssigned));
    TWPRTFDataBlock* body = FSource->Body();
    if (!body) return nullptr;
    // The headers and footers of the whole document become bands; their
    // blocks go.
    auto blocks = [&](TWPPagePropertyKind kind) {
        std::vector<TWPRTFDataBlock*> out;
        // The blocks are gathered before any of them is deleted, so the changing count does no
        // harm. The list runs from the last block to the first, and the bands later follow in that
        // order.
        for (int i = FSource->Count() - 1; i >= 0; --i) {
            TWPRTFDataBlock* b = FSource->Items(i);
            if (b->Kind() == kind && b->UsedForSectionID() == 0 && b->Range() != wpraNamed &&
                b->Range() != wpraIgnored)
                out.push_back(b);
        }
        return out;
    };
    const std::vector<TWPRTFDataBlock*> headers = blocks(wpIsHeader);
    const std::vector<TWPRTFDataBlock*> footers = blocks(wpIsFooter);
    std::vector<TWPRTFDataBlock*> freed = headers;
    freed.insert(freed.end(), footers.begin(), footers.end());
    // The body is the text recorded for undo, so the cursor goes there
    // first (it may stand in a header that goes).
    if (FSource->Cursor()->RTFData() != body) FSource->Cursor()->SetRTFData(body);
    TemplateUndo undo(FSource, freed);
    // The old text is taken out so that the body can be built again in sequence: header bands, the
    // group with the old text, footer bands.
    TParagraph* oldBody = body->_FFirstPar() ? body->_FFirstPar()->UnlinkParagraphList() : nullptr;
    auto bands = [&](TWPPagePropertyKind kind) {
        for (TWPRTFDataBlock* b : kind == wpIsHeader ? headers : footers) {
            TParagraph* band =
                NewPar(body, kind == wpIsHeader ? wpIsReportHeaderBand : wpIsReportFooterBand);
            // Ranges without a counterpart below stay hidden. BandTest still lets a hidden
            // top-level header or footer band through.
            TWPMergeShowOptions show = wpmHide;
            switch (b->Range()) {
            case wpraOnAllPages:
                show = wpmShowAll;
                break;
            case wpraOnOddPages:
                show = wpmShowOdd;
                break;
            case wpraOnEvenPages:
                show = wpmShowEven;
                break;
            case wpraNotOnFirstPage:
                show = wpmShowAllNotFirst;
                break;
            default:
                break;
            }
            AppendToBlock(body, band);
            GetParagraphBand(band)->FShowOnPage = show;
            // The band is already linked, so the text lands right behind it and becomes its
            // content. It must be unlinked from its block before that block is deleted.
            if (TParagraph* text = b->_FFirstPar())
                AppendToBlock(body, text->UnlinkParagraphList());
            FSource->DeleteRTFData(b);
        }
    };
    bands(wpIsHeader);
    TParagraph* group = NewPar(body, wpIsReportGroup);
    AppendToBlock(body, group);
    if (oldBody) group->PrependChildren(oldBody);
    bands(wpIsFooter);
    Reformat(group);
    return group;
}

// Makes a header, a data and a footer band from the first, second and last row. Of rows A to E, A,
// B and E are used and C and D are dropped; with two rows the second serves as data and footer,
// with one row it serves as all three.
TParagraph* TWPSuperMerge::ConvertTableIntoGroup(TParagraph* tablepar) {
    if (!tablepar || tablepar->ParagraphType() != wpIsTable || !tablepar->HasChildren())
        throw EWPException(QString::fromLatin1(kMsgConvertNeedsTable));
    if (!FSource) throw EWPException(QString::fromLatin1(kMsgSourceNotAssigned));
    TemplateUndo undo(FSource);
    // The caret must not stay in a row that goes.
    TWPRTFDataCursor* cursor = FSource->Cursor();
    if (cursor->active_paragraph && tablepar->Contains(cursor->active_paragraph))
        cursor->MoveTo(tablepar, 0, false);
    // The rows are taken out once; only three of them are copied.
    TParagraph* rows = tablepar->ChildPar()->UnlinkParagraphList();
    TParagraph* second = rows->NextPar() ? rows->NextPar() : rows;
    TParagraph* last = rows;
    while (last->NextPar())
        last = last->NextPar();
    auto* block = dynamic_cast<TWPRTFDataBlock*>(tablepar->BlockLink());
    // The table paragraph itself becomes the group, so its position and the caller's pointer stay
    // valid. The rows must be out by now, as the new bands and tables are appended as its
    // children.
    tablepar->SetParagraphType(wpIsReportGroup);
    tablepar->AClear();
    auto part = [&](TWPParagraphType type, TWPMergeConditions cond, TParagraph* row) {
        AppendBand(tablepar, type, cond);
        TParagraph* table = tablepar->AppendChild();
        table->SetParagraphType(wpIsTable);
        TParagraph* copy = block ? block->CopyParagraphTree(row) : row->CreateCopyList(true, {});
        table->AppendChild(copy);
    };
    part(wpIsReportHeaderBand, kHeaderFooterCond, rows);
    part(wpIsReportDataBand, 0, second);
    part(wpIsReportFooterBand, kHeaderFooterCond, last);
    // Freed only after all three copies are made, since rows, second and last point into this
    // chain.
    TParagraph::FreeChain(rows);
    Reformat(tablepar);
    return tablepar;
}

// ---------------------------------------------------------------------
// Deleting

bool TWPSuperMerge::DeleteActive() {
    TParagraph* C = EditCursorPar(false);
    if (!C) return false;
    TemplateUndo undo(FSource);
    TWPRTFDataBlock* block = FSource->Cursor()->RTFData();
    // The empty paragraph keeps something in front of the place where the group's children move
    // up.
    if (IsGroup(C) && !C->PrevPar()) C->SetPrevPar(NewPar(block, wpIsSTDPar));
    TParagraph* next = nullptr;
    const TWPParagraphType type = C->ParagraphType();
    if (type == wpIsReportHeaderBand || type == wpIsReportDataBand ||
        type == wpIsReportFooterBand) {
        // Called while the band still exists, because it receives the paragraph that is deleted
        // two steps later. Only the band paragraph goes; its content stays and then follows
        // whatever band precedes it.
        LeaveBand(C);
        C->ADel(WPAT_ParProtected);
        next = C->DeleteParagraph();
    } else if (IsGroup(C)) {
        C->ADel(WPAT_ParProtected);
        // Removes the group but leaves its bands and text in the document.
        next = C->DeleteParagraphKeepChildren();
    } else {
        // A paragraph that is neither a band nor a group is not deleted; the text is just
        // formatted again with the cursor at its start.
        next = C;
    }
    // A block never stays without a paragraph.
    if (block && !block->_FFirstPar()) next = block->AppendPar();
    Reformat(next);
    return false;
}

} // namespace verbora
