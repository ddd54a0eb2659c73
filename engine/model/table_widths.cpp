// Table widths: a cell's width in twips from its attributes, setting column
// widths in twips and percent, filling rows to the table width, and the
// auto-fit that the page formatter runs before it lays a table out.
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/row_col_array.h"
#include "engine/model/rtf_props.h"
#include "platform/numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace verbora {

namespace {

// The extra width every measured cell gets beside its paddings, twips.
constexpr int32_t kCellExtraTw = 150;
// A row of another cell count takes the cell whose edge lies this close.
constexpr int32_t kEdgeMatchTw = 72;

int32_t Ppi(const TWPRTFProps* props) {
    // The result is at least 1, which PxToTw relies on when it divides by it.
    return props && props->FXPixelsPerInchCache > 0 ? props->FXPixelsPerInchCache : 96;
}

int32_t Clamp32(int64_t v) {
    // The conversions compute in 64 bits and are limited here, so a huge width ends at the limit
    // of the type and does not wrap to a negative one.
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t TwToPx(int32_t tw, int32_t ppi) {
    // An inch has 1440 twips: at 96 pixels per inch 720 twips are 48 pixels. Fractions are cut
    // off, so 100 twips give 6 pixels, and those convert back to only 90 twips.
    return Clamp32(int64_t(tw) * ppi / 1440);
}

int32_t PxToTw(int32_t px, int32_t ppi) {
    return Clamp32(int64_t(px) * 1440 / ppi);
}

int32_t RoundI(double v) {
    // In the default rounding mode halves go to the even neighbour, so 2.5 becomes 2 and 3.5
    // becomes 4.
    return Clamp32(int64_t(std::nearbyint(v)));
}

bool IsRowNode(const TParagraph* p) {
    return p && p->ParagraphType() == wpIsTableRow;
}

bool IsRowCellNode(const TParagraph* p) {
    return p && p->prop.contains(paprIsTable) && IsRowNode(p->ParentPar());
}

// A cell with its width made explicit in twips.
void SetCellTw(TParagraph* cell, int32_t tw) {
    // The twips attribute replaces the percentage, so a single unit remains. The stored width is
    // set along with it, and the mark has the cell initialised again before it is measured.
    cell->ASet(WPAT_COLWIDTH, tw);
    cell->ADel(WPAT_COLWIDTH_PC);
    cell->SetCellWidthTwips(tw);
    cell->prop.insert(paprMustInit);
}

// Paddings of the cell or table auto-fit measures, twips.
void InitFitPadding(TParagraph* p) {
    // The general padding stands in for each side that has no value of its own. Everything here is
    // in twips, while the widths of the auto-fit are pixels.
    const int32_t all = p->AGetDef(WPAT_PaddingAll, 0);
    p->SetPaddingL(p->AGetDef(WPAT_PaddingLeft, all));
    p->SetPaddingR(p->AGetDef(WPAT_PaddingRight, all));
    p->SetPaddingT(p->AGetDef(WPAT_PaddingTop, all));
    p->SetPaddingB(p->AGetDef(WPAT_PaddingBottom, all));
    // A table's left and right borders take room as well and are added to its side paddings. The
    // top and bottom paddings stay without them.
    if (p->ParagraphType() == wpIsTable) {
        const int32_t bw = p->AGetDef(WPAT_BorderWidth, 0);
        p->SetPaddingL(p->PaddingL() + p->AGetDef(WPAT_BorderWidthL, bw));
        p->SetPaddingR(p->PaddingR() + p->AGetDef(WPAT_BorderWidthR, bw));
    }
}

void InitIfNeeded(TParagraph* p) {
    if (p->prop.contains(paprMustInit) && p->BlockLink()) p->BlockLink()->InitializePar(p);
}

} // namespace

// ---------------------------------------------------------------------------
// Widths from attributes

int32_t TParagraph::_IsWidthTw() const {
    // The attribute getters are not const, although nothing is changed here.
    auto* self = const_cast<TParagraph*>(this);
    const int32_t ppi = Ppi(FRTFProps);
    // A width already laid out wins over the attributes. A merged continuation gives its 0 as
    // well, since its room belongs to the first cell of the merge.
    if (IsWidth() != 0 || prop.contains(paprColMerge)) return PxToTw(IsWidth(), ppi);
    int32_t v = 0;
    if (FParagraphType == wpIsTable && self->AGet(WPAT_BoxWidth, v)) return v;
    TParagraph* row = ParentRow();
    if (!row) return 0;
    // A stored 0 counts as no width and falls through to the percentage or the even share.
    if (self->AGet(WPAT_COLWIDTH, v) && v != 0) return v;
    TParagraph* table = ParentTable();
    const int32_t tableTw = table ? table->_IsWidthTw() : 0;
    // The percentage applies to what the fixed cells of the row leave over: in a table of 9000
    // twips with 3000 fixed, 5000 (50 %) gives 3000 twips.
    if (self->AGet(WPAT_COLWIDTH_PC, v))
        return Clamp32((int64_t(tableTw) - row->AGetAllColWidth()) * v / 10000);
    // With no width of its own a cell gets an even part, 9000 / 3 = 3000 twips. A row without
    // columns gives 0 and avoids the division.
    const int32_t n = row->ColCount();
    return n > 0 ? tableTw / n : 0;
}

int32_t TParagraph::AGetAllColWidth() {
    if (FParagraphType != wpIsTableRow) return 0;
    // Only widths given in twips count. Cells with a percentage or with no width add nothing,
    // which is what _IsWidthTw needs to find the rest.
    int64_t sum = 0;
    for (TParagraph* c = FChildPar; c; c = c->FNextPar) {
        int32_t v = 0;
        if (c->AGet(WPAT_COLWIDTH, v)) sum += v;
    }
    return Clamp32(sum);
}

// ---------------------------------------------------------------------------
// Setting column widths

void TParagraph::ASetColumnWidthPC(int32_t WidthPC, bool DistributeToAll, bool OnlyThisRow) {
    if (!IsRowCellNode(this)) return;
    TParagraph* row = FParentPar;
    TParagraph* table = ParentTable();
    int32_t p = 0;
    // Without a stored percentage the present one is derived from the table's width: 2400 of 9600
    // twips make 2500. A table of unknown width gives 0.
    if (!AGet(WPAT_COLWIDTH_PC, p)) {
        // Percentages are stored in 1/100 percent.
        const int32_t tableTw = table ? table->_IsWidthTw() : 0;
        p = tableTw == 0 ? 0 : RoundI(double(_IsWidthTw()) / double(tableTw) * 10000.0);
    }
    // The amount handed to the right. Going from 4000 to 2500 frees 1500, while widening makes it
    // negative. It is computed once from this cell and used for every row treated.
    const int32_t d = p - WidthPC;

    auto applyOne = [&](TParagraph* cell) {
        cell->ASet(WPAT_COLWIDTH_PC, WidthPC);
        cell->ADel(WPAT_COLWIDTH);
        cell->prop.insert(paprMustInit);
        if (!DistributeToAll) {
            // The direct neighbour takes the whole difference. If it has no percentage yet, it
            // starts from 0. The last cell of a row has no neighbour, and the difference is
            // dropped.
            if (TParagraph* next = cell->FNextPar) {
                next->ASet(WPAT_COLWIDTH_PC, next->AGetDef(WPAT_COLWIDTH_PC, 0) + d);
                next->prop.insert(paprMustInit);
            }
            return;
        }
        // Only cells to the right that already have a percentage share the difference, so cells
        // sized in twips or automatically stay as they are.
        std::vector<TParagraph*> right;
        for (TParagraph* c = cell->FNextPar; c; c = c->FNextPar)
            if (c->AHasAttrib(WPAT_COLWIDTH_PC)) right.push_back(c);
        if (right.empty()) return;
        const int32_t n = int32_t(right.size());
        const int32_t share = d / n;
        for (int32_t i = 0; i < n; ++i) {
            TParagraph* c = right[size_t(i)];
            // The last cell takes what integer division leaves: 1000 over 3 cells is 333, 333 and
            // 334. The same holds for negative differences.
            const int32_t add = i + 1 == n ? d - share * (n - 1) : share;
            c->ASet(WPAT_COLWIDTH_PC, c->AGetDef(WPAT_COLWIDTH_PC, 0) + add);
            c->prop.insert(paprMustInit);
        }
    };

    if (OnlyThisRow || !table) {
        applyOne(this);
        return;
    }
    // The column is found by its index, which fits only rows built alike. Rows with another cell
    // count or group level are left alone.
    const int32_t col = ColNr();
    const int32_t count = row->ColCount();
    const int32_t level = row->AGetDef(WPAT_GROUPLEVEL, 0);
    for (TParagraph* r = row->FirstSibling(); r; r = r->FNextPar) {
        if (!IsRowNode(r) || r->ColCount() != count || r->AGetDef(WPAT_GROUPLEVEL, 0) != level)
            continue;
        if (TParagraph* c = r->Children(col)) applyOne(c);
    }
}

void TParagraph::ASetColumnWidth(int32_t CurrValue, int32_t NewValue, bool OnlyThisRow) {
    // CurrValue and NewValue are positions of the column's right edge in twips from the start of
    // the row, not widths. The new width results from subtracting what lies to the left.
    if (!IsRowCellNode(this)) return;
    const int32_t col = ColNr();
    const int32_t n = FParentPar->ColCount();
    std::vector<TParagraph*> rows;
    auto collectFrom = [&rows](TParagraph* firstRow) {
        for (TParagraph* r = firstRow; r; r = r->NextPar())
            if (IsRowNode(r)) rows.push_back(r);
    };
    // If the cell comes from a template that lies in a row, the rows beside that template are
    // changed instead of the rows of this table.
    auto* tpl = dynamic_cast<TParagraph*>(SourceTemplate());
    if (OnlyThisRow)
        rows.push_back(FParentPar);
    else if (tpl && IsRowNode(tpl->ParentPar()))
        collectFrom(tpl->ParentPar()->FirstSibling());
    else if (FParentPar->FParentPar)
        collectFrom(FParentPar->FParentPar->FChildPar);
    else
        rows.push_back(FParentPar);

    // Several rows can share one template cell. It gets its width from the first of them and is
    // not written again.
    std::vector<TWPTextStyle*> treatedTemplates;
    for (TParagraph* r : rows) {
        TParagraph* taken = nullptr;
        if (r->ColCount() == n) {
            taken = r->Children(col);
        } else {
            // A row with another cell count is searched by position. With cells of 1000 and 2000
            // twips and CurrValue 3040, the second cell ends at 3000, only 40 away and within the
            // 72 allowed, so it is taken.
            int64_t x = 0;
            for (TParagraph* c = r->FChildPar; c; c = c->FNextPar) {
                const int64_t left = x;
                x += c->_IsWidthTw();
                if (std::llabs(x - CurrValue) <= kEdgeMatchTw) {
                    // A cell that starts at or beyond the new edge could not end there with a
                    // positive width, so this row is skipped.
                    if (left < NewValue) taken = c;
                    break;
                }
            }
        }
        // When the next cell is a continuation, the edge lies inside a merge and cannot be moved
        // on its own.
        if (!taken || (taken->FNextPar && taken->FNextPar->prop.contains(paprColMerge))) continue;
        // The horizontal span that ends in the taken cell.
        TParagraph* start = taken;
        // If the taken cell ends a merge, the width belongs to the merge's first cell, so the walk
        // goes back to that one.
        while (start->prop.contains(paprColMerge) && start->FPrevPar)
            start = start->FPrevPar;
        int64_t L = 0;
        for (TParagraph* c = r->FChildPar; c && c != start; c = c->FNextPar)
            L += c->_IsWidthTw();
        int64_t oldSpan = 0;
        for (TParagraph* c = start;; c = c->FNextPar) {
            oldSpan += c->_IsWidthTw();
            if (c == taken) break;
        }
        // The span runs from L to the new edge. An edge dragged to the left of L gives width 0,
        // not a negative one.
        const int32_t newWidth = Clamp32(std::max<int64_t>(0, NewValue - L));
        SetCellTw(start, newWidth);
        // The first cell now holds the whole width, and the continuations are set to 0 so that
        // sums over the row count the span once.
        for (TParagraph* c = start; c != taken;) {
            c = c->FNextPar;
            c->ASet(WPAT_COLWIDTH_PC, 0);
            c->ADel(WPAT_COLWIDTH);
            c->SetCellWidthTwips(0);
            c->prop.insert(paprMustInit);
        }
        // What the span gave up or took is settled on the right. A gain goes to the next cell
        // alone. A loss uses up one cell after the other: with -1500, a cell of 1000 drops to 0
        // and a following one of 2000 to 1500. If the cells do not suffice, the row grows.
        int64_t e = oldSpan - newWidth;
        for (TParagraph* next = taken->FNextPar; next && e != 0; next = next->FNextPar) {
            const int64_t w = next->_IsWidthTw();
            if (e > 0) {
                SetCellTw(next, Clamp32(w + e));
                break;
            }
            const int64_t shrink = std::min<int64_t>(w, -e);
            SetCellTw(next, Clamp32(w - shrink));
            e += shrink;
        }
        TWPTextStyle* t = taken->SourceTemplate();
        if (t && std::find(treatedTemplates.begin(), treatedTemplates.end(), t) ==
                     treatedTemplates.end()) {
            treatedTemplates.push_back(t);
            t->ASet(WPAT_COLWIDTH, Clamp32(int64_t(NewValue) - L));
        }
    }
}

int32_t TParagraph::FixAllRightCellWidths(bool AdjustByPercent, int32_t TableDefWidth,
                                          bool ConvertToPercent) {
    if (FParagraphType != wpIsTable) return 0;
    int32_t b = 0;
    // The target width is the table's own width, else the caller's default, else the computed one.
    // Without any of them nothing can be fitted.
    if (!AGet(WPAT_BoxWidth, b) || b <= 0) b = TableDefWidth > 0 ? TableDefWidth : _IsWidthTw();
    if (b <= 0) return 0;
    // Collects the largest excess among the rows that could not be made to fit, which is the
    // method's result.
    int64_t overshoot = 0;
    auto fixRow = [&](TParagraph* r) {
        std::vector<TParagraph*> cells;
        std::vector<int64_t> w;
        bool hadColWidth = false;
        for (TParagraph* c = r->FChildPar; c; c = c->FNextPar) {
            int32_t v = 0;
            // Note that a stored 0 counts here as a given width, while _IsWidthTw ignores it.
            if (c->AGet(WPAT_COLWIDTH, v)) {
                hadColWidth = true;
            } else {
                v = c->_IsWidthTw();
            }
            cells.push_back(c);
            w.push_back(v);
        }
        if (cells.empty()) return;
        int64_t total = 0;
        for (int64_t v : w)
            total += v;
        const int64_t others = total - w.back();
        // A row that is too short is filled by its last cell in every mode: cells of 3000 and 4000
        // in a table of 9000 become 3000 and 6000.
        if (total < b) {
            w.back() = b - others;
            SetCellTw(cells.back(), Clamp32(w.back()));
            total = b;
        }
        if (hadColWidth && !ConvertToPercent) {
            // All cells are scaled to the target: 5000, 5000 and 2000 in a table of 9000 become
            // 3750, 3750 and 1500. The last one gets the remainder, so rounding does not change
            // the sum.
            if (AdjustByPercent && total > 0) {
                int64_t given = 0;
                for (size_t i = 0; i < cells.size(); ++i) {
                    const int64_t nw = i + 1 == cells.size()
                                           ? b - given
                                           : RoundI(double(w[i]) / double(total) * double(b));
                    given += nw;
                    w[i] = nw;
                    SetCellTw(cells[i], Clamp32(nw));
                }
                total = b;
            } else if (others < b) {
                if (total != b) {
                    // The other cells fit, so the last one alone gives way: 4000 and 6000 in a
                    // table of 9000 become 4000 and 5000.
                    w.back() = b - others;
                    SetCellTw(cells.back(), Clamp32(w.back()));
                    total = b;
                }
            } else {
                // The cells before the last already fill the table. Nothing is changed, and the
                // excess is only reported.
                overshoot = std::max(overshoot, total - b);
            }
        }
        // The shares refer to the row's own total and not to the table width, so they add up to
        // about 10000 even for a row that is too wide. In this mode the excess above is not
        // gathered, and the result is 0.
        if (ConvertToPercent && total > 0) {
            for (size_t i = 0; i < cells.size(); ++i) {
                cells[i]->ASet(WPAT_COLWIDTH_PC, RoundI(double(w[i]) / double(total) * 10000.0));
                cells[i]->ADel(WPAT_COLWIDTH);
                cells[i]->prop.insert(paprMustInit);
            }
        }
    };
    for (TParagraph* r = FChildPar; r; r = r->FNextPar)
        if (IsRowNode(r)) fixRow(r);
    // The rows of the template get the same treatment, so rows made from it later start with
    // fitting widths.
    for (TParagraph* r = TemplatePar(); r; r = r->FNextPar)
        if (IsRowNode(r)) fixRow(r);
    return Clamp32(overshoot);
}

// ---------------------------------------------------------------------------
// Auto-fit

namespace {

struct FitColumn {
    int32_t minw = 0; // largest minimum of the column's cells
    int32_t natw = 0; // largest natural width
    int32_t edge = 0; // right edge, pixels from the table's left edge
};

// Right edge of the column left of `c`; 0 for the first column.
int32_t EdgeBefore(const std::vector<FitColumn>& cols, int32_t c) {
    // Edges are running sums, so a column's width is its edge less the one this returns.
    return c > 0 ? cols[size_t(c - 1)].edge : 0;
}

void Distribute(std::vector<FitColumn>& cols, int32_t W, int32_t parmin) {
    const int32_t C = int32_t(cols.size());
    if (C == 0) return;
    // With fewer pixels than columns each column gets one pixel, and the table becomes wider than
    // W.
    if (W < C) {
        for (int32_t c = 0; c < C; ++c)
            cols[size_t(c)].edge = c + 1;
        return;
    }
    // parmin is the total the edges add up to now. A positive D is room to give away, a negative
    // one has to be saved.
    int64_t D = int64_t(W) - parmin;
    if (D == 0) return;
    // The direction is fixed up front: D reaches 0 on the way.
    const bool shrink = D < 0;
    std::vector<int64_t> weight(size_t(C), 0);
    if (shrink) {
        if (C > 1) {
            // Two thirds of the average column width: for 300 pixels and 3 columns the limit is
            // 66. Narrower columns are spared, and so are those whose minimum equals their natural
            // width, as with fixed ones.
            const int64_t threshold = int64_t(parmin) * 2 / (3 * int64_t(C));
            for (int32_t c = 0; c < C; ++c) {
                const FitColumn& f = cols[size_t(c)];
                if (f.minw >= threshold && f.natw != f.minw)
                    weight[size_t(c)] = std::max(1, f.natw);
            }
        } else {
            weight[0] = 1;
        }
    } else {
        if (C > 1) {
            bool any = false;
            for (int32_t c = 0; c < C; ++c) {
                const FitColumn& f = cols[size_t(c)];
                // Growing favours the columns whose content would like more room, weighted by
                // their natural width. Weights are at least 1, since 0 means no candidate.
                if (f.minw < f.natw) {
                    weight[size_t(c)] = std::max(1, f.natw);
                    any = true;
                }
            }
            // If no column wants more, the rightmost one that has a natural width takes all the
            // new room, or the first if none has.
            if (!any) {
                int32_t pick = 0;
                for (int32_t c = C - 1; c >= 0; --c)
                    if (cols[size_t(c)].natw != 0) {
                        pick = c;
                        break;
                    }
                weight[size_t(pick)] = 1;
            }
        } else {
            weight[0] = 1;
        }
    }
    int64_t sumWeights = 0;
    int32_t lastCandidate = -1;
    for (int32_t c = 0; c < C; ++c)
        if (weight[size_t(c)] > 0) {
            sumWeights += weight[size_t(c)];
            lastCandidate = c;
        }
    // T sums up the changes so far. An edge moves by its own column's change and by those of the
    // columns before it.
    int64_t T = 0;
    const int64_t spread = std::llabs(int64_t(W) - parmin);
    for (int32_t c = 0; c < C; ++c) {
        FitColumn& f = cols[size_t(c)];
        int64_t take = 0;
        if (shrink) {
            // The last candidate settles whatever is still open, rounding included. With minimums
            // of 100 each, natural widths 150, 150, 100 and W = 240, the first two columns give 30
            // each, and the edges become 70, 140 and 240.
            if (c == C - 1 || c == lastCandidate)
                take = std::max<int64_t>(0, -D);
            else if (weight[size_t(c)] > 0 && sumWeights > 0)
                take = spread * weight[size_t(c)] / sumWeights;
            // A column that cannot give so much gives nothing. Its part stays in D and falls to
            // the last candidate.
            if (take > f.minw) take = 0;
            T += take;
            D += take;
            if (T != 0) f.edge = Clamp32(f.edge - T);
        } else {
            if (c == C - 1 || c == lastCandidate) {
                take = std::max<int64_t>(0, D);
            } else if (weight[size_t(c)] > 0 && sumWeights > 0) {
                take = spread * weight[size_t(c)] / sumWeights;
                // Only the last candidate may grow beyond its natural width. With minimums of 100,
                // natural widths 150, 200, 100 and W = 400, the first column gets 100 * 150 / 350
                // = 42, the second the remaining 58, and the edges are 142, 300 and 400.
                take = std::min<int64_t>(take, std::max(0, f.natw - f.minw));
                take = std::min(take, std::max<int64_t>(0, D));
            }
            D -= take;
            T += take;
            if (T != 0) f.edge = Clamp32(f.edge + T);
        }
    }
}

} // namespace

int32_t TParagraph::UpdateMinMaxWidth(int32_t PageWidth, bool AlignToWidth, int32_t& parmin,
                                      int32_t& parmaxall) {
    // Paragraphs and cells measure their contents, a table fits its columns, and both meet in
    // recursion. parmin and parmaxall are only raised, so callers start them at 0 and may collect
    // several paragraphs in them. With AlignToWidth the widths are also set.
    InitFitPadding(this);
    if (FParagraphType == wpIsTableRow) return IsWidth();
    if (FParagraphType != wpIsTable) {
        InitIfNeeded(this);
        if (AlignToWidth) SetIsWidth(PageWidth);
        parmin = std::max(parmin, MinWidth());
        parmaxall = std::max(parmaxall, MaxWidth());
        for (TParagraph* child = FChildPar; child; child = child->FNextPar) {
            if (child->FParagraphType == wpIsTable) {
                // A nested table needs totals of its own. It uses parmin as the sum of its columns
                // when it distributes them, and a wide sibling paragraph would falsify that.
                int32_t tmin = 0, tmax = 0;
                child->UpdateMinMaxWidth(PageWidth, AlignToWidth, tmin, tmax);
                parmin = std::max(parmin, tmin);
                parmaxall = std::max(parmaxall, tmax);
                continue;
            }
            InitIfNeeded(child);
            if (AlignToWidth) child->SetIsWidth(PageWidth);
            parmin = std::max(parmin, child->MinWidth());
            parmaxall = std::max(parmaxall, child->MaxWidth());
            if (child->FChildPar)
                child->FChildPar->UpdateMinMaxWidth(PageWidth, AlignToWidth, parmin, parmaxall);
        }
        return IsWidth();
    }

    // The table.
    const int32_t ppi = Ppi(FRTFProps);
    // The grid holds for each row and column the running right edge, A from the minimum and B from
    // the natural widths.
    TWPRowColArray m(this);
    int32_t W = PageWidth;
    int32_t v = 0;
    // A width given for the table limits the columns to it, but W does not exceed the room offered
    // by the caller.
    if (AGet(WPAT_BoxWidth, v)) {
        const int32_t w = TwToPx(v, ppi);
        W = std::min(W, w);
        SetIsWidth(w);
    } else if (AlignToWidth && AGet(WPAT_BoxWidth_PC, v) && v > 0) {
        const int32_t w = Clamp32(int64_t(W) * v / 10000);
        W = std::min(W, w);
        SetIsWidth(w);
    } else {
        SetIsWidth(AlignToWidth ? W : 0);
    }
    const int32_t R = m.RowCount();
    const int32_t C = m.ColCount();
    if (C <= 0) return IsWidth();
    // Percentages of cells count only in a table that is not nested.
    const bool nested = FParentPar != nullptr;
    // The percentages of the first row define the whole. If they add up to 6000, a cell with 3000
    // gets half of W. With none given the usual 10000 is the base.
    int64_t P = 0;
    for (int32_t c = 0; c < C; ++c)
        if (TParagraph* cell = m.Cells(0, c)) P += cell->AGetDef(WPAT_COLWIDTH_PC, 0);
    if (P == 0) P = 10000;

    std::vector<FitColumn> cols(static_cast<size_t>(C));
    bool hasAutomatic = false;
    int64_t N = 0;
    for (int32_t c = 0; c < C; ++c) {
        FitColumn& col = cols[size_t(c)];
        int32_t colA = 0;
        for (int32_t r = 0; r < R; ++r) {
            TParagraph* cell = m.Cells(r, c);
            if (!cell) continue;
            const TWPRowColArrayFlags flags = m.Flags(r, c);
            const bool inSpan = flags.contains(wpflIsColSpanFirst) || flags.contains(wpflIsColSpan);
            const bool spanLast = flags.contains(wpflIsColSpanLast);
            int32_t mn = 0, nat = 0, anchor = c;
            bool fixed = false;
            // Inner cells of a span add nothing, so their edge equals that of the column before.
            if (inSpan && !spanLast) {
                // Measured with the span's last cell.
            } else {
                TParagraph* measured = cell;
                int32_t avail = W;
                int32_t fixedWidth = 0;
                if (spanLast) {
                    // The span is measured once, at its last column. The walk back finds its first
                    // cell, which holds the content, and the room is W less the edge to the left
                    // of it.
                    int32_t s = c;
                    while (s > 0 && m.Cells(r, s) && m.Cells(r, s)->prop.contains(paprColMerge))
                        --s;
                    anchor = s;
                    measured = m.Cells(r, s) ? m.Cells(r, s) : cell;
                    avail = W - (s > 0 ? m.A(r, s - 1) : 0);
                } else if (cell->AGet(WPAT_COLWIDTH, v)) {
                    fixedWidth = std::min(TwToPx(v, ppi), W);
                    fixed = true;
                } else if (!nested && cell->AGet(WPAT_COLWIDTH_PC, v)) {
                    const int64_t w = int64_t(W) * v / P;
                    // A percentage that would exceed W is ignored, and the cell is measured like
                    // an automatic one.
                    if (w <= W) {
                        fixedWidth = Clamp32(w);
                        fixed = true;
                    }
                }
                if (fixed) avail = fixedWidth;
                int32_t pm = 0, pa = 0;
                // Measuring also sets the paddings of the cell, which is why the padding is added
                // only afterwards. Paddings of 100 + 100 and the extra 150 twips are 23 pixels at
                // 96 per inch.
                measured->UpdateMinMaxWidth(avail, fixed, pm, pa);
                mn = fixed ? fixedWidth : pm;
                nat = fixed ? fixedWidth : pa;
                const int32_t pad =
                    TwToPx(measured->PaddingL() + measured->PaddingR() + kCellExtraTw, ppi);
                mn += pad;
                nat += pad;
            }
            // The width is added to the edge before the cell or, for a span, before its first
            // cell, so a span pushes its last column out only if its columns are too narrow
            // together.
            const int32_t before = anchor > 0 ? m.A(r, anchor - 1) : 0;
            const int32_t beforeB = anchor > 0 ? m.B(r, anchor - 1) : 0;
            m.SetA(r, c, Clamp32(int64_t(mn) + before));
            m.SetB(r, c, Clamp32(int64_t(nat) + beforeB));
            colA = std::max(colA, m.A(r, c));
            col.natw = std::max(col.natw, nat);
            col.minw = std::max(col.minw, mn);
            TWPRowColArrayFlags f = m.Flags(r, c);
            if (fixed) {
                f.insert(wpflFixed);
                m.SetFlags(r, c, f);
            } else if (!(inSpan && !spanLast)) {
                // One cell of free width is enough for the table to take part in the distribution.
                hasAutomatic = true;
            }
        }
        for (int32_t r = 0; r < R; ++r)
            m.SetA(r, c, colA);
        // All rows have just been raised to the widest edge of this column, so the next column
        // starts at the same place in each. This requires the columns to be done from left to
        // right.
        col.edge = colA;
        N += col.natw;
    }
    const int32_t M = cols.back().edge;
    int32_t lastB = 0;
    for (int32_t r = 0; r < R; ++r)
        lastB = std::max(lastB, m.B(r, C - 1));

    bool apply = false;
    // If the natural widths do not fill W and no alignment is asked for, the columns get their
    // natural widths, and the table shrinks to their sum. Otherwise the minimum widths are the
    // starting point.
    if (AlignToWidth || N >= W) {
        parmin = std::max(parmin, M);
        parmaxall = std::max(parmaxall, lastB);
        // With fixed cells only there is nothing to distribute. The table is marked so, a mark the
        // row builder removes when rows are added, and a width larger than its columns is cut down
        // to them.
        if (!hasAutomatic) {
            prop.insert(paprDisableAutoFit);
            if (M < IsWidth()) {
                SetIsWidth(M);
                ASet(WPAT_BoxWidth, PxToTw(M, ppi));
            }
        } else if (AlignToWidth) {
            Distribute(cols, W, parmin);
            apply = true;
            parmin = std::max(parmin, W);
            parmaxall = std::max(parmaxall, W);
        }
    } else {
        SetIsWidth(Clamp32(N));
        int64_t x = 0;
        for (FitColumn& col : cols) {
            x += col.natw;
            col.edge = Clamp32(x);
        }
        apply = true;
    }
    // When the table was only measured, or all cells are fixed, the cells are not given new widths
    // here.
    if (!apply) return IsWidth();

    // Applying the widths to the cells.
    for (int32_t r = 0; r < R; ++r) {
        TParagraph* row = nullptr;
        // The row is reached through one of its cells, as the grid can have gaps. A grid row
        // without cells is passed over.
        for (int32_t c = 0; c < C; ++c)
            if (TParagraph* cell = m.Cells(r, c)) row = cell->FParentPar;
        if (!row) continue;
        const int32_t rowCells = row->ChildrenCount();
        for (int32_t c = 0; c < C; ++c) {
            TParagraph* cell = m.Cells(r, c);
            if (!cell) continue;
            const TWPRowColArrayFlags flags = m.Flags(r, c);
            const bool inSpan = flags.contains(wpflIsColSpanFirst) || flags.contains(wpflIsColSpan);
            const bool spanLast = flags.contains(wpflIsColSpanLast);
            // In a row with fewer cells than the table has columns, the last cell reaches to the
            // table's right edge.
            const int32_t endCol = (!cell->FNextPar && rowCells < C) ? C - 1 : c;
            int32_t dummyMin = 0, dummyMax = 0;
            if (spanLast) {
                int32_t s = c;
                while (s > 0 && m.Cells(r, s) && m.Cells(r, s)->prop.contains(paprColMerge)) {
                    // The first cell carries the width of the span, so the continuations are set
                    // to 0 on the way back to it.
                    m.Cells(r, s)->SetIsWidth(0);
                    --s;
                }
                TParagraph* first = m.Cells(r, s);
                if (!first) continue;
                const int32_t w = std::max(0, cols[size_t(endCol)].edge - EdgeBefore(cols, s));
                // Called with alignment, this hands the width down to the contents and to nested
                // tables. The totals it returns are not needed any more.
                first->UpdateMinMaxWidth(w, true, dummyMin, dummyMax);
            } else if (inSpan) {
                cell->SetIsWidth(0);
            } else {
                // A width is the distance between two edges: with edges at 100 and 250 the second
                // column is 150 pixels wide.
                const int32_t w = std::max(0, cols[size_t(endCol)].edge - EdgeBefore(cols, c));
                cell->UpdateMinMaxWidth(w, true, dummyMin, dummyMax);
            }
        }
    }
    return IsWidth();
}

void TParagraph::UpdateTableMinMaxWidth(int32_t PageWidth) {
    if (FParagraphType != wpIsTable) return;
    // Unlike UpdateMinMaxWidth this lays out the table for the full PageWidth in one go: first
    // each cell is measured, then the columns are set from their largest values, and finally the
    // widths are written to the rows.
    const int32_t ppi = Ppi(FRTFProps);
    TWPRowColArray m(this);
    const int32_t R = m.RowCount();
    const int32_t C = m.ColCount();
    if (C <= 0) return;
    const int32_t W = PageWidth;
    const int32_t colCount = ColCount();
    for (int32_t r = 0; r < R; ++r)
        for (int32_t c = 0; c < C; ++c) {
            TParagraph* cell = m.Cells(r, c);
            if (!cell) continue;
            TParOneParStateSet state = cell->State();
            int32_t v = 0;
            if (cell->AGet(WPAT_COLWIDTH, v)) {
                cell->SetIsWidth(TwToPx(v, ppi));
                cell->SetMaxWidth(cell->IsWidth());
                state.erase(wpstCellAutoWidth);
            } else if (cell->AGet(WPAT_COLWIDTH_PC, v)) {
                // Percentages refer to the full 10000 here, whatever the first row adds up to.
                cell->SetIsWidth(Clamp32(int64_t(W) * v / 10000));
                cell->SetMaxWidth(cell->IsWidth());
                state.erase(wpstCellAutoWidth);
            } else {
                int32_t maximum = 0;
                const int32_t minimum = cell->CalcMinimumWidth(maximum);
                cell->SetMaxWidth(maximum);
                cell->SetMinWidth(minimum);
                // A provisional even share, which the final widths replace below. The state
                // records that the cell's width follows from its content.
                cell->SetIsWidth(colCount > 0 ? W / colCount : 0);
                state.insert(wpstCellAutoWidth);
            }
            cell->SetState(state);
        }

    std::vector<int64_t> mins(size_t(C), 0), nats(size_t(C), 0);
    int64_t Smin = 0, Snat = 0;
    for (int32_t c = 0; c < C; ++c) {
        for (int32_t r = 0; r < R; ++r) {
            TParagraph* cell = m.Cells(r, c);
            // The first cell of a merge covers several columns, and its widths would inflate the
            // one column it stands in.
            if (!cell || cell->prop.contains(paprColMergeFirst)) continue;
            mins[size_t(c)] = std::max<int64_t>(mins[size_t(c)], cell->MinWidth());
            nats[size_t(c)] = std::max<int64_t>(nats[size_t(c)], cell->MaxWidth());
        }
        Smin += mins[size_t(c)];
        Snat += nats[size_t(c)];
    }
    // The natural widths fit in completely, so they serve as the minimum, and only the room beyond
    // them is shared out.
    if (Snat < W) {
        mins = nats;
        Smin = Snat;
    }
    std::vector<int64_t> widths = mins;
    if (Snat == 0 && Smin != W) {
        // Nothing has a natural width (every cell empty): no proportion to
        // follow, so the columns share the width evenly.
        for (int32_t c = 0; c < C; ++c)
            widths[size_t(c)] = W / C;
        // The last column takes the remainder: 100 pixels over 3 columns are 33, 33 and 34.
        widths.back() = W - int64_t(W / C) * (C - 1);
    } else if (Smin < W) {
        int64_t given = 0;
        for (int32_t c = 0; c < C; ++c) {
            if (c + 1 == C) {
                widths[size_t(c)] = W - given;
                break;
            }
            // Spare room is shared in proportion to the natural widths. With minimums 100 and 200,
            // natural widths 200 and 600 and W = 600, the first column gets 100 + 300 * 200 / 800
            // = 175 and the last the remaining 425.
            widths[size_t(c)] =
                mins[size_t(c)] + RoundI(double(W - Smin) / double(Snat) * double(nats[size_t(c)]));
            given += widths[size_t(c)];
        }
    } else if (Smin > W) {
        int64_t given = 0;
        for (int32_t c = 0; c < C; ++c) {
            if (c + 1 == C) {
                widths[size_t(c)] = W - given;
                break;
            }
            // The shortage is shared in the same proportion: with minimums 150 and 250, the same
            // natural widths and W = 300, the first column gives 25 and keeps 125, and the last
            // gets 175.
            int64_t share = RoundI(double(Smin - W) / double(Snat) * double(nats[size_t(c)]));
            // A share larger than the column's minimum would make it negative, so the column gives
            // up half of its minimum instead.
            if (share > mins[size_t(c)]) share = RoundI(double(mins[size_t(c)]) / 2.0);
            widths[size_t(c)] = mins[size_t(c)] - share;
            given += widths[size_t(c)];
        }
    }
    for (TParagraph* row = FChildPar; row; row = row->FNextPar) {
        if (!IsRowNode(row)) continue;
        int32_t c = 0;
        // Cells are matched to columns by their position in the row, and merged continuations
        // count as positions. Cells beyond the last column keep their widths.
        for (TParagraph* cell = row->FChildPar; cell && c < C; cell = cell->FNextPar, ++c) {
            cell->SetMaxWidth(Clamp32(nats[size_t(c)]));
            cell->SetIsWidth(Clamp32(widths[size_t(c)]));
            cell->SetMinWidth(cell->IsWidth());
        }
    }
}

namespace {

// The longest word and the total width of a paragraph's measured characters.
int32_t MeasureChars(const TParagraph* p, int32_t& maximum) {
    // The shortest of the three lengths counts, since widths may not have been measured for all
    // characters. A negative count is raised to 0 before the cast, which would turn it into a huge
    // number.
    const size_t n = std::min(p->CharPos.size(),
                              std::min(size_t(std::max(0, p->CharCount)), p->CharItem.size()));
    int64_t run = 0, best = 0, total = 0;
    for (size_t i = 0; i < n; ++i) {
        const int32_t w = p->CharPos[i].Width;
        total += w;
        // Codes up to 32, the space among them, end a word. Widths 10, 10, a space of 5 and 10
        // give a longest word of 20 and a total of 35.
        if (p->CharItem[i] > 32) {
            run += w;
            best = std::max(best, run);
        } else {
            run = 0;
        }
    }
    // The caller's maximum is only raised, so several paragraphs measured in turn leave the widest
    // one in it.
    maximum = std::max<int32_t>(maximum, Clamp32(total));
    return Clamp32(best);
}

} // namespace

int32_t TParagraph::CalcMinimumWidth(int32_t& maximum) {
    int32_t minimum = 0;
    // The block's formatter is asked first. The simple count over the characters is used only when
    // there is no block or the formatter declines.
    if (FBlock && FBlock->FormatterMinimumWidth(this, minimum, maximum)) return minimum;
    minimum = MeasureChars(this, maximum);
    // For a cell the paragraphs directly inside it are included. They stand below one another, so
    // the largest value counts and not the sum.
    if (prop.contains(paprIsTable))
        for (TParagraph* c = FChildPar; c; c = c->FNextPar)
            minimum = std::max(minimum, MeasureChars(c, maximum));
    return minimum;
}

} // namespace verbora
