// Attributes set for a whole column or row of a table, cell widths in twips
// and making the widths of a table's cells explicit.
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace verbora {

namespace {

// Differences in twips up to these limits are treated as rounding from the pixel conversion and do
// not replace a stored width.
constexpr int32_t kKeepTableWidthTolerance = 20;
constexpr int32_t kKeepCellWidthTolerance = 15;

int32_t PixelsPerInch(const TWPRTFProps* props) {
    // Falls back to 96 while the resolution is not set, which also keeps the conversions below
    // from dividing by 0.
    return props && props->FXPixelsPerInchCache > 0 ? props->FXPixelsPerInchCache : 96;
}

} // namespace

void TParagraph::ASetColumn(uint8_t code, int32_t value) {
    TParagraph* cell = Cell();
    if (!cell) {
        ASet(code, value);
        return;
    }
    // For a cell made from a template the value goes to the template alone, and the cells are not
    // touched.
    if (auto* tpl = cell->SourceTemplate()) {
        tpl->ASet(code, value);
        return;
    }
    TParagraph* row = cell->ParentPar();
    TParagraph* table = row ? row->ParentPar() : nullptr;
    const int32_t nr = cell->ColNr();
    const int32_t count = row ? row->ColCount() : 0;
    if (!table || nr < 0) {
        cell->ASet(code, value);
        return;
    }
    std::vector<TWPTextStyle*> templates;
    for (TParagraph* r = table->ChildPar(); r; r = r->NextPar()) {
        // The same index means the same column only in rows with equally many cells. In a table of
        // three columns, a row with two cells is skipped.
        if (r->ParagraphType() != wpIsTableRow || r->ColCount() != count) continue;
        TParagraph* c = r->cols(nr);
        if (!c) continue;
        c->ASet(code, value);
        TWPTextStyle* tpl = c->SourceTemplate();
        // Cells of several rows can share one template, so it is remembered and written once.
        if (tpl && std::find(templates.begin(), templates.end(), tpl) == templates.end()) {
            templates.push_back(tpl);
            tpl->ASet(code, value);
        }
    }
}

void TParagraph::ADelColumn(uint8_t code) {
    TParagraph* cell = Cell();
    if (!cell) {
        ADel(code);
        return;
    }
    const int32_t nr = cell->ColNr();
    TParagraph* row = cell->ParentPar();
    TParagraph* table = row ? row->ParentPar() : nullptr;
    // Every row's cell of this column. (Stepping with RowNext would land on
    // the last cell of a longer row, a cell of another column.)
    for (TParagraph* r = table ? table->ChildPar() : nullptr; r; r = r->NextPar()) {
        if (r->ParagraphType() != wpIsTableRow) continue;
        // Rows too short to have this column give null and are skipped.
        TParagraph* c = r->cols(nr);
        if (!c) continue;
        c->ADel(code);
        if (TWPTextStyle* tpl = c->SourceTemplate()) tpl->ADel(code);
    }
    if (TWPTextStyle* tpl = cell->SourceTemplate()) tpl->ADel(code);
}

// Writes to each cell of the row and not to the row itself, since cells do not take all attributes
// from their row.
void TParagraph::ASetRow(uint8_t code, int32_t value) {
    TParagraph* row = FParagraphType == wpIsTableRow ? this : ParentRow();
    if (!row) {
        ASet(code, value);
        return;
    }
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
        c->ASet(code, value);
}

// Widths are kept in pixels, so 100 pixels at 96 dpi read as 1500 twips. Both directions cut off:
// setting 1510 twips stores 100 pixels and reads back as 1500.
int32_t TParagraph::CellWidthTwips() const {
    return kesto::platform::MulDivTrunc(IsWidth(), 1440, PixelsPerInch(FRTFProps));
}

void TParagraph::SetCellWidthTwips(int32_t value) {
    SetIsWidth(kesto::platform::MulDivTrunc(value, PixelsPerInch(FRTFProps), 1440));
}

// Calls itself from table to row to cell. A cell returns its width, a row the sum of its cells and
// a table the widest row. A SnapValue above 0 also moves cell widths to multiples of it.
int32_t TParagraph::FixAllCellWidths(int32_t SnapValue) {
    if (FParagraphType == wpIsTable) {
        int32_t largest = 0;
        std::vector<TParagraph*> later;
        for (TParagraph* r = FChildPar; r; r = r->FNextPar) {
            if (r->FParagraphType != wpIsTableRow) continue;
            // Rows with merged columns copy their widths from an ordinary row, so they have to
            // wait until those rows are done.
            if (r->prop.contains(paprColMergeFirst))
                later.push_back(r);
            else
                largest = std::max(largest, r->FixAllCellWidths(SnapValue));
        }
        for (TParagraph* r : later)
            largest = std::max(largest, r->FixAllCellWidths(SnapValue));
        for (TParagraph* r = TemplatePar(); r; r = r->FNextPar)
            largest = std::max(largest, r->FixAllCellWidths(SnapValue));
        int32_t existing = 0;
        const bool hasWidth = AGet(WPAT_BoxWidth, existing);
        // Rows that changed nothing report 0; the table keeps its width then
        // instead of being given a width of 0.
        if (largest <= 0) return hasWidth ? existing : 0;
        // A stored 9000 stays if the widest row has 9015, but is replaced at 9030.
        if (hasWidth && std::abs(existing - largest) <= kKeepTableWidthTolerance) return existing;
        // The percentage is removed so that it does not compete with the absolute width.
        ADel(WPAT_BoxWidth_PC);
        ASet(WPAT_BoxWidth, largest);
        return largest;
    }
    if (FParagraphType == wpIsTableRow) {
        if (prop.contains(paprColMergeFirst)) {
            const int32_t count = ColCount();
            TParagraph* table = FParentPar;
            TParagraph* model = nullptr;
            for (TParagraph* r = table ? table->FChildPar : nullptr; r; r = r->FNextPar)
                if (r != this && r->FParagraphType == wpIsTableRow &&
                    !r->prop.contains(paprColMergeFirst) && r->ColCount() == count) {
                    model = r;
                    break;
                }
            // Without an ordinary row of the same cell count there is nothing to copy, and the row
            // reports 0, which the table ignores.
            if (!model) return 0;
            int32_t sum = 0;
            TParagraph* from = model->FChildPar;
            for (TParagraph* c = FChildPar; c && from; c = c->FNextPar, from = from->FNextPar) {
                const int32_t w = from->AGetDef(WPAT_COLWIDTH, 0);
                c->ADel(WPAT_COLWIDTH_PC);
                c->ASet(WPAT_COLWIDTH, w);
                sum += w;
            }
            return sum;
        }
        // Without snapping, a row in which each cell has a fixed width or no percentage is left
        // alone. One cell with 25 percent and no fixed width is enough to process the whole row.
        if (SnapValue <= 0) {
            bool allFixed = true;
            for (TParagraph* c = FChildPar; c && allFixed; c = c->FNextPar)
                allFixed = c->AHasAttrib(WPAT_COLWIDTH) || c->AGetDef(WPAT_COLWIDTH_PC, 0) == 0;
            if (allFixed) return 0;
        }
        int32_t sum = 0;
        for (TParagraph* c = FChildPar; c; c = c->FNextPar)
            sum += c->FixAllCellWidths(SnapValue);
        return sum;
    }
    if (IsCell()) {
        int32_t existing = 0;
        const bool hasWidth = AGet(WPAT_COLWIDTH, existing);
        int32_t w = hasWidth ? existing : CellWidthTwips();
        // Rounds to the nearest multiple, with one twip added first. With a SnapValue of 100, 1449
        // becomes 1400 and 1450 becomes 1500. The 64-bit product and the clamp prevent an
        // overflow.
        if (SnapValue > 0)
            w = int32_t(std::clamp<int64_t>(
                int64_t(SnapValue) * kesto::platform::RoundHalfEven((double(w) + 1.0) / SnapValue),
                INT32_MIN, INT32_MAX));
        // A narrow cell can snap to 0, as 40 does with a SnapValue of 100. It then keeps its old
        // width instead of vanishing.
        if (w <= 0) return hasWidth ? existing : 0;
        if (SnapValue <= 0 && hasWidth && std::abs(existing - w) <= kKeepCellWidthTolerance)
            return existing;
        ADel(WPAT_COLWIDTH_PC);
        ASet(WPAT_COLWIDTH, w);
        return w;
    }
    return CellWidthTwips();
}

// Extends the call to all tables of the surrounding group and returns the widest. Outside a group
// it handles this node alone.
int32_t TParagraph::_FixAllCellWidths(int32_t SnapValue) {
    TParagraph* group = ParentGroup();
    if (!group) return FixAllCellWidths(SnapValue);
    int32_t largest = 0;
    // Every table in the group, also inside bands and nested groups.
    std::vector<TParagraph*> stack;
    for (TParagraph* c = group->FChildPar; c; c = c->FNextPar)
        stack.push_back(c);
    while (!stack.empty()) {
        TParagraph* p = stack.back();
        stack.pop_back();
        if (p->FParagraphType == wpIsTable) {
            largest = std::max(largest, p->FixAllCellWidths(SnapValue));
            // The search does not go into a table, so tables nested in its cells are not reached
            // from here.
            continue;
        }
        for (TParagraph* c = p->FChildPar; c; c = c->FNextPar)
            stack.push_back(c);
    }
    return largest;
}

} // namespace verbora
