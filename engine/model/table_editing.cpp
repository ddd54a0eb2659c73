// Structural edits of tables that the editor's table commands perform:
// combining and dividing cells, moving cells to another row, dividing a
// table, and the comparison of two cells that sorting rows uses. The edits
// keep the cell and merge marks, the widths in twips or percent, the pixel
// widths, the cell selection and the cursor's dropped text markers right.
#include "engine/model/block_link.h"
#include "engine/model/border_flags.h"
#include "engine/model/cell_box.h"
#include "engine/model/paragraph.h"
#include "engine/model/table_values.h"

#include <QCollator>
#include <QDate>
#include <QLocale>
#include <cmath>

namespace verbora {

namespace {

// Width of a new indent cell, twips.
constexpr int32_t kIndentCellWidth = 288;
// Right and left edge bits of BorderFlags.

int32_t Get(TParagraph* p, uint8_t code) {
    int32_t v = 0;
    // Gives 0 for a null paragraph as well as for a missing attribute, so callers cannot tell an
    // absent value from a stored 0 and must treat both alike.
    return p && p->AGet(code, v) ? v : 0;
}

bool IsIndentCell(TParagraph* cell) {
    // The attribute is a set of bits: a value of 6 (4 + 2) marks an indent cell, a value of 3 does
    // not.
    return cell && (Get(cell, WPAT_CELLFlags) & kIndentCellFlag) != 0;
}

bool IsRow(const TParagraph* p) {
    return p && p->ParagraphType() == wpIsTableRow;
}

// Turns the block's undo recording off for an edit that has recorded its
// state once itself, and back on at the end, also when the edit fails.
class UndoPause {
public:
    explicit UndoPause(TWPBlockLink* block) : FBlock(block) {
        // Notes that it was the one to switch recording off. A pause started inside another finds
        // recording already off, leaves FWasOn false and so does not end the outer pause early.
        if (FBlock && FBlock->ActivateUNDO()) {
            FBlock->SetActivateUNDO(false);
            FWasOn = true;
        }
    }
    ~UndoPause() {
        if (FWasOn) FBlock->SetActivateUNDO(true);
    }
    // A copy would switch recording on again when it is destroyed, while the edit is still
    // running.
    UndoPause(const UndoPause&) = delete;
    UndoPause& operator=(const UndoPause&) = delete;

private:
    TWPBlockLink* FBlock;
    bool FWasOn = false;
};

// A copy of a row (kind, marks, attributes, name and style, cells with
// theirs) without text, as the first row of a new table.
TParagraph* EmptyRowCopy(TParagraph* row) {
    TParagraph* copy = row->CreateCopyList(false, row, {wpParCopyName, wpParCopyStyles});
    // Paragraphs inside the cells hold text only; a text-less copy keeps
    // the cells alone.
    for (TParagraph* c = copy->ChildPar(); c; c = c->NextPar())
        while (TParagraph* sub = c->ChildPar())
            sub->DeleteParagraph();
    return copy;
}

// The German collator used to sort rows by a column.
QCollator& Collator(bool ignoreCase) {
    // Each thread builds its two collators on first use and keeps them, so a sort that compares
    // many pairs of cells does not set up the locale for each pair.
    static thread_local QCollator sensitive = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    static thread_local QCollator insensitive = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return ignoreCase ? insensitive : sensitive;
}

int32_t Sign(double d) {
    // A NaN is neither below nor above 0 and therefore gives 0, equal.
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

bool IsBlank(QChar c) {
    return c == u'\t' || c == u' ';
}

} // namespace

// ---------------------------------------------------------------------------
// Combining cells

void TParagraph::MergeCell(bool KeepMergedColumn) {
    // The method may be called on the cell or on a paragraph inside it. C is the cell, S its right
    // neighbour that is taken in, and text that can be joined goes into this paragraph, which need
    // not be C.
    TParagraph* C = Cell();
    if (!C || !IsRow(C->FParentPar)) return;
    TParagraph* S = C->FNextPar;
    if (!S) return;
    TParagraph* row = C->FParentPar;
    // The whole row is recorded once; the steps below record nothing.
    if (FBlock && FBlock->UndoActive()) row->RecordParUndoAlways(wpuReplaceParTotal, wputAny);
    // Starts after the row is recorded. If it came earlier, that one recording would be switched
    // off too.
    UndoPause pause(FBlock);

    // In this mode S stays in the row as an empty continuation of no width. It keeps its own width
    // attributes, and SplitCell adds them up again when the merge is undone.
    if (KeepMergedColumn) {
        C->SetIsWidth(C->IsWidth() + S->IsWidth());
        S->SetIsWidth(0);
        C->prop.insert(paprColMergeFirst);
        C->prop.insert(paprMustInit);
        S->prop.insert(paprColMerge);
        // S may have headed a merge of its own. As a mere continuation it joins its followers to C
        // in one unbroken run, which is what SplitCell walks along.
        S->prop.erase(paprColMergeFirst);
        if (!S->IsEmpty()) {
            // The nested paragraphs are taken out first, so that they move as they are and are put
            // behind S's own text at the end.
            TParagraph* kids = S->FChildPar ? S->FChildPar->UnlinkParagraphList() : nullptr;
            if (S->CharCount > 0) {
                if (CharCount == 0) {
                    Insert(0, S, S->CharCount);
                } else {
                    // S has to remain in the row as the continuation, so its text goes into a copy
                    // that becomes a paragraph inside C. This is for the case where this paragraph
                    // already has text of its own.
                    auto* copy = new TParagraph(RTFProps(), FBlock);
                    copy->Assign(S, true);
                    copy->SetName(S->Name());
                    copy->FStyle = S->FStyle;
                    DropCellBox(copy);
                    C->AppendChild(copy);
                }
            }
            if (kids) C->SetLastChild(kids);
            S->ClearText(false);
        }
        return;
    }

    // The widths are read while S still hangs in the row, because _IsWidthTw may need the parent
    // row and table. A width of 0 counts as not given and is replaced by the computed one.
    const int32_t a = Get(C, WPAT_COLWIDTH) ? Get(C, WPAT_COLWIDTH) : C->_IsWidthTw();
    const int32_t b = Get(S, WPAT_COLWIDTH) ? Get(S, WPAT_COLWIDTH) : S->_IsWidthTw();
    const int32_t c = Get(S, WPAT_COLWIDTH_PC);
    const int32_t d = Get(C, WPAT_CELL_SPAN), e = Get(S, WPAT_CELL_SPAN);
    const int32_t w1 = C->IsWidth(), w2 = S->IsWidth();

    // S is about to leave the row, so the selection mark and the selection's end are handed to C
    // before that.
    if (S->prop.contains(paprCellIsSelected)) {
        C->prop.insert(paprCellIsSelected);
        if (FBlock) FBlock->MoveCellSelectionEnd(S, C, 0);
    }
    if (S->IsEmpty()) {
        S->DeleteParagraph();
    } else if (CharCount == 0 && !S->FChildPar) {
        // S has text only and this paragraph is empty, so the characters are taken over and no
        // additional paragraph arises.
        Insert(0, S, S->CharCount);
        S->DeleteParagraph();
    } else {
        // In the remaining cases S stops being a cell. Its nested paragraphs are detached, then it
        // leaves the row and loses the width attributes and the mark that make it one.
        TParagraph* kids = S->FChildPar ? S->FChildPar->UnlinkParagraphList() : nullptr;
        S->UnlinkParagraph();
        S->ADel(WPAT_COLWIDTH);
        S->ADel(WPAT_COLWIDTH_PC);
        S->prop.erase(paprIsTable);
        // S held nothing but nested paragraphs. Its node is freed here, while the detached
        // paragraphs in kids live on and are added to C below.
        if (S->CharCount == 0) {
            delete S;
        } else if (CharCount == 0) {
            Insert(0, S, S->CharCount);
            delete S;
        } else {
            // Unlike in the mode that keeps the column, S is free to move, so it becomes a
            // paragraph of C itself and no copy is made.
            DropCellBox(S);
            C->AppendChild(S);
            S->SetIsWidth(w1 + w2);
        }
        if (kids) {
            for (TParagraph* k = kids; k; k = k->FNextPar)
                k->SetIsWidth(w1 + w2);
            C->SetLastChild(kids);
        }
    }
    int32_t v = 0;
    // A percentage is kept only when neither cell yields a width in twips: 2500 and 2500 become
    // 5000, half of the table. Otherwise twips win, as 1440 + 720 = 2160, and the percentage is
    // removed so that two units do not compete.
    if (a == 0 && b == 0 && C->AGet(WPAT_COLWIDTH_PC, v)) {
        C->ASet(WPAT_COLWIDTH_PC, c + v);
    } else {
        C->ADel(WPAT_COLWIDTH_PC);
        C->ASet(WPAT_COLWIDTH, a + b);
    }
    // The span counts the cells taken in. Two plain cells give 0 + 0 + 1 = 1, and merging that
    // cell with another plain one gives 1 + 0 + 1 = 2.
    C->ASet(WPAT_CELL_SPAN, d + e + 1);
    C->SetIsWidth(w1 + w2);
    C->prop.insert(paprMustInit);
}

// ---------------------------------------------------------------------------
// Dividing a cell

TParagraph* TParagraph::SplitCell(int32_t posinpar, TWPSplitCellMode Mode) {
    // There are three ways to a second cell: an empty one placed before C, the release of a merge
    // that C heads, or the halving of C. In each the text from posinpar on then moves to the
    // result.
    TParagraph* C = Cell();
    if (!C) return nullptr;
    TParagraph* result = nullptr;
    TParagraph* next = C->FNextPar;
    if (Mode.contains(wpSplitCreateBefore)) {
        result = new TParagraph(RTFProps(), FBlock);
        // The new cell starts with this one mark and no width, and C keeps its own width.
        result->prop = TParProp{paprIsTable};
        C->SetPrevPar(result);
    } else if (!C->prop.contains(paprColMerge) && next && next->prop.contains(paprColMerge)) {
        // Undo a horizontal merge.
        std::vector<TParagraph*> conts;
        // The run of continuations ends at the first cell without the mark, so a merge further
        // right in the row is not touched.
        for (TParagraph* p = next; p && p->prop.contains(paprColMerge); p = p->FNextPar)
            conts.push_back(p);
        const int32_t n = int32_t(conts.size()) + 1;
        // The totals are taken before the loop below overwrites the continuations' attributes with
        // those of C. Both units are summed, and twips are used when both are above 0.
        int32_t pc = Get(C, WPAT_COLWIDTH_PC), tw = Get(C, WPAT_COLWIDTH);
        for (TParagraph* p : conts) {
            pc += Get(p, WPAT_COLWIDTH_PC);
            tw += Get(p, WPAT_COLWIDTH);
        }
        // Read now for the same reason: the left border flag of the first continuation is lost
        // once C's attributes are assigned to it.
        const bool rightBorder = (Get(C, WPAT_BorderFlags) & kBorderRight) ||
                                 (Get(next, WPAT_BorderFlags) & kBorderLeft);
        if (tw > 0) {
            // C takes the remainder of the division, so the sum is unchanged: 1000 twips over 3
            // cells give 334 for C and 333 for each of the others.
            C->ASet(WPAT_COLWIDTH, tw - (tw / n) * (n - 1));
            C->ADel(WPAT_COLWIDTH_PC);
        } else if (pc > 0) {
            C->ASet(WPAT_COLWIDTH_PC, pc - (pc / n) * (n - 1));
            C->ADel(WPAT_COLWIDTH);
        }
        // While the merge holds, C carries the pixel width of the whole span. 100 pixels over 3
        // cells give 33 to each continuation and leave 34 for C.
        const int32_t fis = C->IsWidth();
        for (TParagraph* p : conts) {
            p->TWPTextStyle::Assign(C);
            if (tw > 0) {
                p->ASet(WPAT_COLWIDTH, tw / n);
                p->ADel(WPAT_COLWIDTH_PC);
            } else if (pc > 0) {
                p->ASet(WPAT_COLWIDTH_PC, pc / n);
                p->ADel(WPAT_COLWIDTH);
            }
            p->SetIsWidth(fis / n);
            p->prop.erase(paprColMerge);
            p->prop.insert(paprMustInit);
        }
        C->SetIsWidth(C->IsWidth() - (n - 1) * (fis / n));
        TParagraph* lastOfMerge = conts.back();
        // The merge's right border moves to its last cell when that cell also ends the row.
        if (rightBorder && !lastOfMerge->FNextPar)
            lastOfMerge->ASet(WPAT_BorderFlags, Get(lastOfMerge, WPAT_BorderFlags) | kBorderRight);
        result = conts.front();
        if (n >= 3 && !Mode.contains(wpSplitDontBreakUpInGroups)) {
            // Two merges instead of n single cells: positions 1 .. n div 2
            // and n div 2 + 1 .. n, C being position 1.
            const int32_t second = n / 2 + 1;
            // With n = 5, second is 3: positions 1 and 2 form one merge, 3 to 5 the other.
            // Position 3 becomes the result, and 2, 4 and 5 are marked as continuations again.
            for (int32_t pos = 2; pos <= n; ++pos) {
                TParagraph* p = conts[size_t(pos - 2)];
                if (pos == second)
                    result = p;
                else
                    p->prop.insert(paprColMerge);
            }
        }
        C->prop.erase(paprColMergeFirst);
        C->prop.insert(paprMustInit);
    } else {
        // Nothing has been changed up to here, so the caller gets null and an untouched row.
        if (Mode.contains(wpOnlySplitMergedCells)) return nullptr;
        auto* N = new TParagraph(RTFProps(), FBlock);
        prop.insert(paprMustInit);
        N->prop.insert(paprMustInit);
        N->prop.insert(paprIsTable);
        // Halving a selected cell keeps both halves selected, and the selection's end moves on to
        // the new cell.
        if (C->prop.contains(paprCellIsSelected)) {
            N->prop.insert(paprCellIsSelected);
            N->prop.insert(paprIsSelected);
            if (FBlock) FBlock->MoveCellSelectionEnd(C, N, 1);
        }
        // When C is itself a continuation, the new cell must be one too, or it would cut the merge
        // in two.
        if (C->prop.contains(paprColMerge)) N->prop.insert(paprColMerge);
        C->SetNextPar(N);
        N->TWPTextStyle::Assign(C);
        // The new cell looks like the one it comes from: its paragraph
        // style too, which may give the text its font and size.
        if (C->Style() != 0) N->SetStyle(C->Style());
        // Only one unit is divided, the percentage if there is one, else twips. With neither, code
        // stays 0 and no width attribute is written.
        int32_t v = 0;
        uint8_t code = 0;
        if (C->AGet(WPAT_COLWIDTH_PC, v))
            code = WPAT_COLWIDTH_PC;
        else if (C->AGet(WPAT_COLWIDTH, v))
            code = WPAT_COLWIDTH;
        if (code) {
            // The odd unit goes to the new cell: 2501 becomes 1250 and 1251. Subtracting instead
            // of halving twice keeps the sum.
            C->ASet(code, v / 2);
            N->ASet(code, v - v / 2);
        }
        N->SetIsWidth(C->IsWidth() / 2);
        // In pixels the odd one stays with C: 101 gives 50 to the new cell and 51 to C.
        C->SetIsWidth(C->IsWidth() - N->IsWidth());
        result = N;
    }

    // The text from posinpar on goes to the start of the result cell, and
    // the markers in it follow.
    posinpar = std::clamp(posinpar, 0, C->CharCount);
    // The markers are moved before the characters, while posinpar still refers to C's full text.
    if (C->prop.contains(paprHasDroppedMarker) && FBlock)
        FBlock->MoveMarkersSplit(C, posinpar, result);
    if (posinpar < C->CharCount) C->MoveChar(posinpar, C->CharCount - posinpar, result, 0);
    result->OptimizeObjectRefs();
    OptimizeObjectRefs();
    C->Optimize();
    return result;
}

// ---------------------------------------------------------------------------
// Moving cells to another row

TParagraph* TParagraph::SplitRow(TWPSplitRowMode mode) {
    TParagraph* cell = Cell();
    TParagraph* R0 = cell ? cell->FParentPar : nullptr;
    if (!cell || !IsRow(R0)) return nullptr;

    // The template's rows are divided in the same way first, while both rows still have their old
    // shape. The added modes stop the call from going on to a further template and keep template
    // rows that lose all their cells.
    if (!mode.contains(wpDontModifyTemplate)) {
        if (auto* tcell = dynamic_cast<TParagraph*>(cell->SourceTemplate())) {
            for (TParagraph* r : {R0, R0->FNextPar}) {
                if (!IsRow(r)) continue;
                for (TParagraph* c = r->FChildPar; c; c = c->FNextPar)
                    if (auto* t = dynamic_cast<TParagraph*>(c->SourceTemplate()))
                        t->SetIsWidth(c->IsWidth());
            }
            TWPSplitRowMode tmode = mode;
            tmode.insert(wpDontModifyTemplate);
            tmode.insert(wpDontFreeRows);
            tcell->SplitRow(tmode);
        }
    }

    // The left neighbour is remembered before anything is unlinked, since it will take over the
    // width of the cells that leave.
    TParagraph* P = cell->FPrevPar;
    TParagraph* R = IsRow(R0->FNextPar) ? R0->FNextPar : nullptr;
    // Without a following row both joining modes are void, and the cells go to a new row instead.
    if (!R) {
        mode.erase(wpAppendToNextRow);
        mode.erase(wpPrependToNextRow);
    }
    const bool toNext = mode.contains(wpAppendToNextRow) || mode.contains(wpPrependToNextRow);
    // The only cell of a row would merely change into a new row of its own, so nothing is moved
    // unless it joins a row that exists.
    if (!cell->FPrevPar && !cell->FNextPar && !toNext) return nullptr;

    if (!toNext) {
        R = new TParagraph(RTFProps(), FBlock);
        TParagraph* first = R0->FChildPar;
        // The new row lines up with the old one: an existing indent cell is copied. If there is
        // none and the mode asks for it, one of 288 twips is made, which is 0.2 inch.
        if (IsIndentCell(first)) {
            R->PrependChildren(
                first->CreateCopyList(true, first, {wpParCopyName, wpParCopyStyles}));
        } else if (mode.contains(wpAddIndentCell)) {
            auto* indent = new TParagraph(RTFProps(), FBlock);
            indent->ASet(WPAT_CELLFlags, kIndentCellFlag);
            indent->ASet(WPAT_COLWIDTH, kIndentCellWidth);
            indent->prop.insert(paprIsTable);
            R->PrependChildren(indent);
        }
        R->prop = R0->prop;
        R->SetParagraphType(wpIsTableRow);
        R0->SetNextPar(R);
        // From here on the new row is treated like an existing next row. Appending puts the cells
        // behind its indent cell, if it has one.
        mode.insert(wpAppendToNextRow);
    }

    // The cells that move, with their widths read before they lose them.
    std::vector<TParagraph*> moving;
    // Gathered in a list first, because unlinking a cell in the loop below cuts the chain that
    // this walk follows.
    for (TParagraph* c = cell; c; c = c->FNextPar) {
        moving.push_back(c);
        if (mode.contains(wpOnlyMoveOneCell)) break;
    }
    int32_t pcSum = 0, twSum = 0;
    for (TParagraph* c : moving) {
        pcSum += Get(c, WPAT_COLWIDTH_PC);
        twSum += Get(c, WPAT_COLWIDTH) ? Get(c, WPAT_COLWIDTH) : c->_IsWidthTw();
    }
    TParagraph* first = nullptr;
    TParagraph* last = nullptr;
    // The cells are detached one by one and chained by hand, so that the target row receives them
    // as a single list in their old order. Their width attributes are dropped.
    for (TParagraph* c : moving) {
        c->UnlinkParagraph();
        c->ADel(WPAT_COLWIDTH);
        c->ADel(WPAT_COLWIDTH_PC);
        if (last) {
            last->FNextPar = c;
            c->FPrevPar = last;
        } else {
            first = c;
        }
        last = c;
    }
    // The left neighbour fills the gap. If it has no percentage, one is derived from its share of
    // the table: 2400 of 9600 twips is 2500, and with a moved 2500 it ends at 5000.
    if (P) {
        if (pcSum > 0) {
            int32_t present = 0;
            if (!P->AGet(WPAT_COLWIDTH_PC, present)) {
                TParagraph* table = R0->FParentPar;
                const int32_t tableTw = table ? table->_IsWidthTw() : 0;
                const int32_t pw = P->_IsWidthTw();
                present = pw != 0 && tableTw != 0
                              ? int32_t(std::nearbyint(double(pw) / tableTw * 10000.0))
                              : 0;
            }
            P->ASet(WPAT_COLWIDTH_PC, present + pcSum);
        } else {
            int32_t present = 0;
            if (!P->AGet(WPAT_COLWIDTH, present)) present = P->_IsWidthTw();
            P->ASet(WPAT_COLWIDTH, present + twSum);
        }
        P->prop.insert(paprMustInit);
    }
    if (mode.contains(wpAppendToNextRow)) {
        R->SetLastChild(first);
    } else if (IsIndentCell(R->FChildPar)) {
        // An indent cell stays first in its row, so cells that are to be prepended go right after
        // it.
        R->FChildPar->SetNextPar(first);
    } else {
        R->PrependChildren(first);
    }
    if (!mode.contains(wpDontFreeRows) && !R0->FChildPar) R0->DeleteParagraph();
    return first;
}

// ---------------------------------------------------------------------------
// Dividing a table

TParagraph* TParagraph::SplitTable(bool BeforeRow) {
    TParagraph* T = FParentPar;
    // Only a row that hangs directly in a table can divide it. The check comes before anything is
    // created or changed.
    if (FParagraphType != wpIsTableRow || !T || T->FParagraphType != wpIsTable)
        throw EWPException(QString::fromLatin1(WPMsgSplitTable));
    auto* N = new TParagraph(RTFProps(), FBlock);
    N->SetParagraphType(wpIsTable);
    N->TWPTextStyle::Assign(T);
    // Nothing stands above the first row, so the new table goes in front with an empty copy of
    // this row, and the old one keeps all its rows.
    if (BeforeRow && !FPrevPar) {
        N->PrependChildren(EmptyRowCopy(this));
        T->SetPrevPar(N);
        N->RecordParUndo(wpuDeletePar, wputAny);
        return N;
    }
    // split is the last row that stays. The rows after it move as one list, and when there are
    // none an empty copy of split keeps the new table from having no row.
    TParagraph* split = BeforeRow ? FPrevPar : this;
    if (TParagraph* rest = split->FNextPar)
        N->PrependChildren(rest->UnlinkParagraphList());
    else
        N->PrependChildren(EmptyRowCopy(split));
    T->SetNextPar(N);
    T->prop.insert(paprMustInit);
    // Undo of the table the editor recorded before must not leave the new
    // one behind with copies of the moved rows.
    N->RecordParUndo(wpuDeletePar, wputAny);
    return N;
}

// ---------------------------------------------------------------------------
// Comparing two cells

int32_t TParagraph::ComparePar(TParagraph* SecondPar, bool CompareAsNumber, bool CompareIgnoreCase,
                               bool CompareIgnoreSpace) {
    // A missing partner sorts first here, whereas the overload with a method number answers 0,
    // equal.
    if (!SecondPar) return 1;
    // Numbers are compared when the caller asks for it or when both cells carry the numbers-only
    // attribute. One such cell alone is not enough.
    if (CompareAsNumber ||
        (AGetDef(WPAT_ParOnlyNumbers, 0) > 0 && SecondPar->AGetDef(WPAT_ParOnlyNumbers, 0) > 0))
        return Sign(AsNumber() - SecondPar->AsNumber());
    // The texts are read in place: object characters are no text and are
    // stepped over, as the paragraph's text leaves them out.
    struct Reader {
        const TWPTextArray& chars;
        int32_t count;
        int32_t i = 0;
        void Skip() {
            while (i < count && chars[size_t(i)] <= WPLastNonTextChar)
                ++i;
        }
        // Asking for the end also steps over object characters. Char() may therefore be used only
        // after AtEnd() has returned false.
        bool AtEnd() {
            Skip();
            return i >= count;
        }
        char16_t Char() { return chars[size_t(i)]; }
        void SkipBlanks() {
            while (!AtEnd() && IsBlank(QChar(Char())))
                ++i;
        }
    };
    Reader a{CharItem, CharCount}, b{SecondPar->CharItem, SecondPar->CharCount};
    QCollator& coll = Collator(CompareIgnoreCase);
    // Leading blanks are passed over whatever CompareIgnoreSpace says. The flag governs blanks
    // further inside the text.
    a.SkipBlanks();
    b.SkipBlanks();
    while (!a.AtEnd() && !b.AtEnd()) {
        const char16_t c1 = a.Char(), c2 = b.Char();
        // Equal characters collate equal; only different ones need the locale.
        if (c1 != c2) {
            const int r = coll.compare(QStringView(&c1, 1), QStringView(&c2, 1));
            // Different characters may still collate equal, such as a and A when case is ignored.
            // The comparison then goes on with the next pair.
            if (r != 0) return r < 0 ? -1 : 1;
        }
        ++a.i;
        ++b.i;
        // Blanks are skipped after each matching pair, so "1 000" and "1000" come out equal.
        if (CompareIgnoreSpace) {
            a.SkipBlanks();
            b.SkipBlanks();
        }
    }
    // The rule for a shared start also covers an empty cell: its text ends at once, so it sorts
    // after a filled one.
    const bool end1 = a.AtEnd(), end2 = b.AtEnd();
    if (end1 && end2) return 0;
    // A text that is the start of the other sorts after it.
    return end1 ? 1 : -1;
}

int32_t TParagraph::ComparePar(TParagraph* SecondPar, int32_t Method) {
    if (!SecondPar) return 0;
    const QLocale german(QLocale::German, QLocale::Germany);
    switch (Method) {
    case 0:
        return ComparePar(SecondPar, false, false, false);
    case 1: {
        // Here the collator sees both texts as a whole, blanks included, while method 0 goes
        // character by character.
        const int r = Collator(true).compare(Text(), SecondPar->Text());
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    case 2: {
        // Numbers are read the German way, so "1.234,5" is 1234.5. Text that is no number counts
        // as 0 and sorts among the zeros.
        auto value = [&](TParagraph* p) {
            bool ok = false;
            const double v = german.toDouble(p->Text().trimmed(), &ok);
            return ok ? v : 0.0;
        };
        return Sign(value(this) - value(SecondPar));
    }
    case 3: {
        auto day = [&](TParagraph* p) -> double {
            const QString t = p->Text().trimmed();
            QDate d;
            // The first format that yields a valid date wins. A text that fits none becomes day 0
            // and sorts before ordinary dates, as 1.1.2000 is day 2451545.
            for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yy", "d.M.yy"}) {
                d = german.toDate(t, QString::fromLatin1(format));
                if (d.isValid()) break;
            }
            return d.isValid() ? double(d.toJulianDay()) : 0.0;
        };
        return Sign(day(this) - day(SecondPar));
    }
    default:
        return 0;
    }
}

} // namespace verbora
