// The HTML reader's tables (with row and column spans and the repairs of
// broken nesting), lists, images, hyperlinks, bookmarks, span objects and
// BBCode.
#include "engine/document/document_collection.h"
#include "engine/document/markup_tag.h"
#include "engine/document/text_block.h"
#include "engine/formats/css_parser.h"
#include "engine/formats/html_reader.h"
#include "engine/formats/html_reader_p.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_object.h"
#include "engine/model/wrap_distance.h"
#include "platform/ascii_case.h"

#include <QBuffer>

#include <cmath>

namespace verbora {

using html_reader::HasParamL;
using html_reader::Is;
using html_reader::IsCellPar;
using html_reader::IsContainer;
using html_reader::IsTableOrRow;
using html_reader::LevelOf;
using html_reader::ParamL;

namespace {

// Spans as browsers cap them.
constexpr int32_t kMaxColSpan = 1000;
constexpr int32_t kMaxRowSpan = 65534;
// Size of an image without picture and without a size of its own.
constexpr int32_t kDefaultImageSize = 180;
// Tables nested deeper than any document nests them are read as part of
// the table around them, so that no tree grows deep enough for its walks
// to exhaust the stack.
constexpr int kMaxTableNesting = 50;
// The largest length (twips) a size read from the file can have: the signed
// 24-bit value of an attribute word, as the style sheet's lengths stop too.
constexpr int64_t kLargestSide = 0x7FFFFF;
// Marks the opening tag of such a table.
constexpr int32_t kIgnoredTable = -0x7ABE;
// The bullets of lists inside other lists: a white bullet, then a small
// square, drawn in the text's own font.
constexpr char16_t kListCircle = u'\u25E6';
constexpr char16_t kListSquare = u'\u25AA';

// The row a paragraph belongs to: itself, the row of its cell, or the row
// of the cell it (or the table it is) lies in.
TParagraph* RowOf(TParagraph* p) {
    if (!p) return nullptr;
    if (p->ParagraphType() == wpIsTableRow) return p;
    TParagraph* q = p->ParagraphType() == wpIsTable ? p->ParentPar() : p;
    for (; q; q = q->ParentPar()) {
        if (IsCellPar(q)) return q->ParentPar();
        if (IsTableOrRow(q)) return nullptr;
    }
    return nullptr;
}

// The cell a paragraph is or lies in, or nullptr.
TParagraph* CellOf(TParagraph* p) {
    for (TParagraph* q = p; q; q = q->ParentPar()) {
        if (IsCellPar(q)) return q;
        if (IsTableOrRow(q)) return nullptr;
    }
    return nullptr;
}

// The table that holds a paragraph (a row's, a cell's, or the table of the
// cell it lies in).
TParagraph* TableOf(TParagraph* p) {
    if (!p) return nullptr;
    if (p->ParagraphType() == wpIsTableRow) return p->ParentPar();
    TParagraph* row = RowOf(p);
    return row ? row->ParentPar() : nullptr;
}

// The cell in column `col` of a row, or nullptr.
TParagraph* CellAt(TParagraph* row, int32_t col) {
    if (!row) return nullptr;
    TParagraph* c = row->ChildPar();
    for (int32_t i = 0; c && i < col; ++i)
        c = c->NextPar();
    return c;
}

// Whether a cell is part of a span of columns: merged into the cell before
// it, or followed by one merged into it.
bool SpansColumns(TParagraph* cell) {
    return cell->prop.contains(paprColMerge) ||
           (cell->NextPar() && cell->NextPar()->prop.contains(paprColMerge));
}

// An HTML table has one grid of columns: each column is as wide as its
// first cell of its own (spanning neither columns nor rows) says, and
// every cell of it, a part of a span or a cell merged down too, takes that
// width. Rows whose widths were rounded on their own (pixels and padding)
// then meet at the same edges, and a cell merged down lines up with its
// first cell, as other programs need to see the merge.
void AlignColumns(TParagraph* table) {
    std::vector<int32_t> widths;
    for (TParagraph* row = table->ChildPar(); row; row = row->NextPar()) {
        if (row->ParagraphType() != wpIsTableRow) continue;
        size_t col = 0;
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar(), ++col) {
            if (widths.size() <= col) widths.resize(col + 1, 0);
            int32_t w = 0;
            if (widths[col] == 0 && !SpansColumns(c) && !c->prop.contains(paprRowMerge) &&
                c->AGet(WPAT_COLWIDTH, w) && w > 0)
                widths[col] = w;
        }
    }
    // The table's own width wins: a table wider than its columns shares
    // the rest among them by their widths, as browsers do, and columns
    // wider than their table (cells padded otherwise than the table says)
    // give up the difference in the same shares, as LibreOffice draws them
    // (a table less than half as wide as its columns says nothing of them).
    int32_t box = 0;
    int64_t sum = 0;
    for (int32_t w : widths)
        sum += w;
    if (!widths.empty() && table->AGet(WPAT_BoxWidth, box) && box > 0 && box != sum &&
        2 * int64_t(box) >= sum && std::find(widths.begin(), widths.end(), 0) == widths.end()) {
        const int64_t rest = int64_t(box) - sum;
        int64_t given = 0;
        for (size_t i = 0; i + 1 < widths.size(); ++i) {
            const int64_t more = rest * widths[i] / sum;
            widths[i] += int32_t(more);
            given += more;
        }
        widths.back() = std::max<int32_t>(1, widths.back() + int32_t(rest - given));
    }
    for (TParagraph* row = table->ChildPar(); row; row = row->NextPar()) {
        if (row->ParagraphType() != wpIsTableRow) continue;
        size_t col = 0;
        for (TParagraph* c = row->ChildPar(); c && col < widths.size(); c = c->NextPar(), ++col) {
            int32_t w = 0;
            if (widths[col] > 0 && c->AGet(WPAT_COLWIDTH, w)) c->ASet(WPAT_COLWIDTH, widths[col]);
        }
    }
}

} // namespace

int32_t TWPHTMLReader::PixelsToTwips(int32_t px) const {
    return int32_t(std::clamp<int64_t>(int64_t(px) * 1440 / std::max(1, FPixelsPerInch),
                                       -kLargestSide, kLargestSide));
}

bool TWPHTMLReader::SizeValue(const QString& text, double& value, bool& percent) {
    const QString t = text.trimmed();
    percent = t.endsWith(QLatin1Char('%'));
    qsizetype n = 0;
    while (n < t.size() && (t[n].isDigit() || t[n] == QLatin1Char('.')))
        ++n;
    if (n == 0) return false;
    const qsizetype used = std::min<qsizetype>(n, 12);
    // Whole numbers of ASCII digits (nearly every width) without the
    // general number reader.
    int64_t whole = 0;
    qsizetype k = 0;
    for (; k < used && t[k] >= QLatin1Char('0') && t[k] <= QLatin1Char('9'); ++k)
        whole = whole * 10 + (t[k].unicode() - '0');
    if (k == used) {
        value = std::min(double(whole), 1e7);
        return true;
    }
    bool ok = false;
    value = std::min(t.left(used).toDouble(&ok), 1e7);
    return ok;
}

// ---- table states -------------------------------------------------------------

void TWPHTMLReader::PushTableDef() {
    ++FTableDepth;
    auto def = std::make_unique<TWPHTMLReaderTableDef>();
    def->FPrevious = std::move(FCurrentTable);
    FCurrentTable = std::move(def);
}

void TWPHTMLReader::PopTableDef() {
    if (!FCurrentTable) return;
    // The chain unlinks one state at a time: 10,000 nested tables never
    // free themselves recursively.
    --FTableDepth;
    std::unique_ptr<TWPHTMLReaderTableDef> top = std::move(FCurrentTable);
    FCurrentTable = std::move(top->FPrevious);
}

void TWPHTMLReader::StartTable() {
    TParagraph* cur = FCurrentParagraph;
    TParagraph* par = nullptr;
    if (cur && cur == FAutoCreatedParagraph && FUntouched && cur->IsEmpty() &&
        cur->ParagraphType() == wpIsSTDPar && !IsCellPar(cur)) {
        par = cur;
    } else if (!cur || IsCellPar(cur)) {
        par = NewHTMLChildParagraph();
    } else {
        par = NewHTMLParagraph();
    }
    if (!par) return;
    par->SetParagraphType(wpIsTable);
    FUntouched = false;
    PushTableDef();
    FCurrentTable->FTable = par;
}

TParagraph* TWPHTMLReader::AppendPlaceholderCell(TParagraph* row) {
    auto* cell = new TParagraph(FRTFProps, FWorkRTFData);
    row->AppendChild(cell);
    cell->prop.insert(paprIsTable);
    TParOneParStateSet s = cell->State();
    s.insert(wpstLoadedFromHTML);
    cell->SetState(s);
    return cell;
}

void TWPHTMLReader::FillRowSpanCells() {
    TWPHTMLReaderTableDef* t = FCurrentTable.get();
    TParagraph* row = FCurrentParagraph;
    if (!t || !row || row->ParagraphType() != wpIsTableRow) return;
    while (t->ColNr >= 0 && size_t(t->ColNr) < t->RowSpan.size() &&
           t->RowSpan[size_t(t->ColNr)] >= 1) {
        --t->RowSpan[size_t(t->ColNr)];
        TParagraph* cell = AppendPlaceholderCell(row);
        cell->prop.insert(paprRowMerge);
        if (t->FTableHasBorder) cell->ASet(WPAT_BorderFlags, 15);
        // A cell merged down keeps the width of its column.
        TParagraph* prevRow = row->PrevPar();
        int32_t w = 0;
        if (prevRow && prevRow->ParagraphType() == wpIsTableRow)
            if (TParagraph* above = CellAt(prevRow, t->ColNr);
                above && above->AGet(WPAT_COLWIDTH, w))
                cell->ASet(WPAT_COLWIDTH, w);
        ++t->ColNr;
    }
}

void TWPHTMLReader::FillColSpanCells() {
    TWPHTMLReaderTableDef* t = FCurrentTable.get();
    if (!t || t->ColSpan <= 0) {
        FillRowSpanCells();
        return;
    }
    TParagraph* row = FCurrentParagraph;
    if (!row || row->ParagraphType() != wpIsTableRow || t->ColNr <= 0) {
        t->ColSpan = 0;
        return;
    }
    const int32_t spanCol = t->ColNr - 1;
    TParagraph* prevRow = row->PrevPar();
    if (prevRow && prevRow->ParagraphType() != wpIsTableRow) prevRow = nullptr;
    int32_t ownWidth = 0;
    const bool rowHasWidth = row->AGet(WPAT_COLWIDTH, ownWidth);
    while (t->ColSpan > 0) {
        TParagraph* cell = AppendPlaceholderCell(row);
        cell->prop.insert(paprColMerge);
        if (size_t(t->ColNr) >= t->RowSpan.size()) t->RowSpan.resize(size_t(t->ColNr) + 1, 0);
        t->RowSpan[size_t(t->ColNr)] =
            size_t(spanCol) < t->RowSpan.size() ? t->RowSpan[size_t(spanCol)] : 0;
        if (t->FTableHasBorder) cell->ASet(WPAT_BorderFlags, 15);
        for (int c = WPAT_BorderTypeL; c <= WPAT_BorderFlags; ++c) {
            int32_t v = 0;
            if (row->AGet(uint8_t(c), v)) cell->ASet(uint8_t(c), v);
        }
        if (row->Style() > 0) cell->ASetBaseStyle(row->Style());
        const size_t part = size_t(t->ColNr - spanCol - 1);
        if (part < t->SpanWidths.size()) {
            cell->ASet(WPAT_COLWIDTH, t->SpanWidths[part]);
        } else if (!rowHasWidth) {
            int32_t w = 0;
            if (TParagraph* above = CellAt(prevRow, t->ColNr);
                above && above->AGet(WPAT_COLWIDTH, w))
                cell->ASet(WPAT_COLWIDTH, w);
        }
        ++t->ColNr;
        --t->ColSpan;
    }
    t->SpanWidths.clear();
    FillRowSpanCells();
}

void TWPHTMLReader::TableTag(TWPCustomHTMLTag& tag) {
    if (FTableDepth >= kMaxTableNesting) {
        tag.SetSavedLevel(kIgnoredTable);
        return;
    }
    CloseOpenObjects();
    FTableIsClosed = false;
    if (FCurrentParagraph && FCurrentParagraph->ParagraphType() == wpIsTableRow) {
        // A table written straight into a row gets a cell of its own.
        NewHTMLChildParagraph()->prop.insert(paprIsTable);
        if (FCurrentTable) ++FCurrentTable->ColNr;
    }
    tag.SetSavedPar(FCurrentParagraph);
    tag.SetSavedLevel(FParLevel);
    StartTable();
    if (!FCurrentTable) return;
    TParagraph* t = FCurrentTable->FTable;
    t->prop.insert(paprReadFromHTML);
    if (FTableStyle) html_reader::MergeAttrs(FTableStyle.get(), t);
    ApplyClassStyle(t, QStringLiteral("table"), Value(tag, wpmn_class), 0, Value(tag, wpmn_id));
    ApplyParagraphParams(tag, t, false);
    double v = 0;
    bool percent = false;
    if (SizeValue(Value(tag, wpmn_width), v, percent) && v > 0) {
        if (percent)
            t->ASet(WPAT_BoxWidth_PC, int32_t(std::min(v, 100.0) * 100));
        else
            t->ASet(WPAT_BoxWidth, PixelsToTwips(int32_t(v)));
        t->ASetAdd(WPAT_HTMLSyntax, 8);
    }
    const int32_t spacing = tag.ParamValue(wpmn_cellspacing, -1);
    if (spacing >= 0) t->ASet(WPAT_paresE, PixelsToTwips(spacing));
    const int32_t padding = tag.ParamValue(wpmn_cellpadding, -1);
    if (padding >= 0) {
        t->ASet(WPAT_paresD, PixelsToTwips(padding));
        t->ASet(WPAT_PaddingAll, PixelsToTwips(padding));
    }
    t->ADel(WPAT_Alignment);
    t->ADel(WPAT_VertAlignment);
    // A table without an "align" of its own stands centred in a centred
    // block ("center", "div align=center") and at the right in a block
    // aligned right ("div align=right", as LibreOffice writes a table
    // standing right), as browsers place it.
    int32_t blockAlign = 0;
    if (!FBlockStyles.empty()) FBlockStyles.back()->AGet(WPAT_Alignment, blockAlign);
    if (!HasParamL(tag, wpmn_align) && (blockAlign == 1 || blockAlign == 2))
        t->ASet(WPAT_Box_Align, blockAlign == 1 ? WPBoxAlignCentre : WPBoxAlignRight);
    const int32_t border = tag.ParamValue(wpmn_border, 0);
    if (border > 0) {
        if (_UseHTMLStruct) t->ASet(WPAT_BorderFlags, 15);
        FCurrentTable->FTableHasBorder = true;
        t->ASet(WPAT_BorderWidth, PixelsToTwips(std::min(border, 1000)));
    }
    if (auto rule = StyleOf(tag)) {
        if (TWPCSSParserStyleElement* w = rule->GetProperty(wpcss_width, false); w && w->Atoms(0)) {
            const TWPCSSParserAtom* a = w->Atoms(0);
            if (a->Typ == wp_PHValue) {
                const int32_t pc = int32_t(std::nearbyint(a->fValue));
                if (pc >= 1 && pc <= 100) {
                    t->ASet(WPAT_BoxWidth_PC, pc * 100);
                    t->ADel(WPAT_BoxWidth);
                }
            } else if (a->AsTwips() > 0) {
                t->ASet(WPAT_BoxWidth, a->AsTwips());
                t->ADel(WPAT_BoxWidth_PC);
            }
            t->ASetDel(WPAT_HTMLSyntax, 8);
        }
    }
}

void TWPHTMLReader::RowTag(TWPCustomHTMLTag& tag) {
    if (!FCurrentParagraph) NewHTMLParagraph();
    tag.SetSavedPar(FCurrentParagraph);
    tag.SetSavedLevel(FParLevel);
    if (!FCurrentTable) {
        CloseOpenObjects();
        StartTable();
    }
    if (!FCurrentTable) return;
    if (FCurrentParagraph != FCurrentTable->FTable) {
        FCurrentParagraph = FCurrentTable->FTable;
        --FParLevel;
    }
    TParagraph* row = NewHTMLChildParagraph();
    if (!row) return;
    row->SetParagraphType(wpIsTableRow);
    row->prop.insert(paprReadFromHTML);
    FTableIsClosed = false;
    FCurrentTable->ColNr = 0;
    FCurrentTable->ColSpan = 0;
    const int valign = html_reader::VertAlignOf(ParamL(tag, wpmn_valign).toLower());
    FCurrentTable->RowVertAlign = valign >= 0 ? valign : 1;
    FillRowSpanCells();
    ApplyClassStyle(row, QStringLiteral("tr"), Value(tag, wpmn_class), 0, Value(tag, wpmn_id));
    if (auto rule = StyleOf(tag)) rule->ApplyToPar(FRTFProps, row, 0);
}

void TWPHTMLReader::CellTag(TWPCustomHTMLTag& tag, const QString& name) {
    // The cell before, when its closing tag is missing, ends here.
    if (FCurrentTable) DropUnusedCellParagraph();
    tag.SetSavedPar(FCurrentParagraph);
    tag.SetSavedLevel(FParLevel);
    FUntouched = false;
    FNeedPar = false;
    if (Is(name, "tdx")) FHasSPC = false;
    FJustEnteredCell = true;
    FAttr->Clear();
    AttrChanged();
    if (!FCurrentTable) {
        NewHTMLParagraph();
        return;
    }
    TWPHTMLReaderTableDef* t = FCurrentTable.get();
    // Repairs of a missing closing tag or a missing row.
    TParagraph* cur = FCurrentParagraph;
    if (TParagraph* cell = CellOf(cur)) {
        TParagraph* row = cell->ParentPar();
        FCurrentParagraph = row;
    } else if (cur && cur->ParagraphType() != wpIsTableRow && cur->ParagraphType() != wpIsTable &&
               cur->ParentPar() && cur->ParentPar()->ParagraphType() == wpIsTable) {
        FCurrentParagraph = cur->ParentPar();
        Report(kMsgHTMLForgottenTR);
    }
    cur = FCurrentParagraph;
    if (TableOf(cur) != t->FTable) Report(kMsgHTMLWrongTableClosings);
    FillColSpanCells();
    FHasSPC = false;
    if (FCurrentParagraph && FCurrentParagraph->ParagraphType() == wpIsTable) {
        TParagraph* row = NewHTMLChildParagraph();
        row->SetParagraphType(wpIsTableRow);
        row->prop.insert(paprReadFromHTML);
        t->ColNr = 0;
        t->ColSpan = 0;
        FillRowSpanCells();
    }
    TParagraph* row = FCurrentParagraph;
    TParagraph* cell = nullptr;
    if (row && row->ParagraphType() == wpIsTableRow) {
        cell = NewHTMLChildParagraph();
        cell->prop.insert(paprIsTable);
    } else {
        cell = NewHTMLParagraph();
        row = nullptr;
    }
    if (!cell) return;
    if (Is(name, "th")) cell->prop.insert(paprIsHeader);
    ApplyClassStyle(cell, name, Value(tag, wpmn_class), 0, Value(tag, wpmn_id));
    if (t->FTableHasBorder) cell->ASet(WPAT_BorderFlags, 15);
    // Spans below 1 count as 1; larger ones are capped as browsers cap them.
    const int32_t colspan = std::clamp(tag.ParamValue(wpmn_colspan, 1), 1, kMaxColSpan);
    const int32_t rowspan = std::clamp(tag.ParamValue(wpmn_rowspan, 1), 1, kMaxRowSpan);
    t->ColSpan = colspan - 1;
    if (size_t(t->ColNr) >= t->RowSpan.size()) t->RowSpan.resize(size_t(t->ColNr) + 1, 0);
    t->RowSpan[size_t(t->ColNr)] = rowspan - 1;
    double v = 0;
    bool percent = false;
    bool ownHeight = false;
    if (row && SizeValue(Value(tag, wpmn_height), v, percent) && !percent && v > 0) {
        row->ASet(WPAT_BoxMinHeight, PixelsToTwips(int32_t(v)));
        ownHeight = true;
    }
    if (!HasParamL(tag, wpmn_width)) {
        TParagraph* prevRow = row ? row->PrevPar() : nullptr;
        int32_t w = 0;
        if (prevRow && prevRow->ParagraphType() == wpIsTableRow)
            if (TParagraph* above = CellAt(prevRow, t->ColNr);
                above && above->AGet(WPAT_COLWIDTH, w))
                cell->ASet(WPAT_COLWIDTH, w);
    } else if (SizeValue(Value(tag, wpmn_width), v, percent) && v > 0) {
        if (percent)
            cell->ASet(WPAT_COLWIDTH_PC, int32_t(std::min(v, 100.0) * 100));
        else
            cell->ASet(WPAT_COLWIDTH, PixelsToTwips(int32_t(v)));
    }
    cell->ASet(WPAT_VertAlignment, t->RowVertAlign);
    int32_t before = -1;
    const bool hadWidth = cell->AGet(WPAT_COLWIDTH, before);
    const int32_t rowHeightBefore = row ? row->AGetDef(WPAT_BoxMinHeight, -1) : -1;
    ApplyParagraphParams(tag, cell, false);
    // The table's "cellpadding" pads every cell on each side that neither
    // the cell nor its style pads (not the row or table around it).
    if (int32_t all = 0; t->FTable && t->FTable->AGet(WPAT_PaddingAll, all) && all > 0)
        for (const uint8_t side :
             {WPAT_PaddingLeft, WPAT_PaddingTop, WPAT_PaddingRight, WPAT_PaddingBottom})
            if (int32_t own = 0; !cell->TWPTextStyle::AGetInherited(side, own))
                cell->ASet(side, all);
    if (int32_t height = 0;
        row && row->AGet(WPAT_BoxMinHeight, height) && (ownHeight || height != rowHeightBefore)) {
        // HTML gives a cell's height without its padding, as its width;
        // the row's height holds the padding.
        row->ASet(WPAT_BoxMinHeight, height + CellPadding(cell, true));
    }
    int32_t width = 0;
    if (cell->AGet(WPAT_COLWIDTH, width) &&
        (HasParamL(tag, wpmn_width) || !hadWidth || width != before)) {
        // HTML gives a cell's width without its padding; the cell's width
        // here holds the padding, as the row's edges do.
        width += CellPadding(cell, false);
        cell->ASet(WPAT_COLWIDTH, width);
        if (colspan > 1) {
            // The width covers the columns spanned: each part of the span
            // takes the width of its column in the row above, else an
            // even share.
            TParagraph* prevRow = row ? row->PrevPar() : nullptr;
            if (prevRow && prevRow->ParagraphType() != wpIsTableRow) prevRow = nullptr;
            t->SpanWidths.assign(size_t(colspan - 1), 0);
            int32_t rest = width;
            for (int32_t i = 1; i < colspan; ++i) {
                int32_t w = 0;
                TParagraph* above = CellAt(prevRow, t->ColNr + i);
                if (!above || !above->AGet(WPAT_COLWIDTH, w) || w <= 0) w = width / colspan;
                t->SpanWidths[size_t(i - 1)] = w;
                rest -= w;
            }
            if (rest <= 0) {
                std::fill(t->SpanWidths.begin(), t->SpanWidths.end(), width / colspan);
                rest = width - width / colspan * (colspan - 1);
            }
            cell->ASet(WPAT_COLWIDTH, rest);
        }
    }
    ++t->ColNr;
}

// The padding of a cell's text on two sides: its own, else the table's
// "cellpadding".
int32_t TWPHTMLReader::CellPadding(TParagraph* cell, bool topBottom) const {
    TParagraph* table = FCurrentTable ? FCurrentTable->FTable : nullptr;
    const int32_t all =
        cell->AGetDef(WPAT_PaddingAll, table ? table->AGetDef(WPAT_PaddingAll, 0) : 0);
    return std::max(0, cell->AGetDef(topBottom ? WPAT_PaddingTop : WPAT_PaddingLeft, all)) +
           std::max(0, cell->AGetDef(topBottom ? WPAT_PaddingBottom : WPAT_PaddingRight, all));
}

// "</p>" made a paragraph ahead for the text after it; when the cell ends
// before any text came, the cell ends without it.
void TWPHTMLReader::DropUnusedCellParagraph() {
    TParagraph* cur = FCurrentParagraph;
    if (!cur || cur != FAutoCreatedParagraph || !FUntouched || !cur->IsEmpty() ||
        cur->ParagraphType() != wpIsSTDPar || cur->prop.contains(paprNewPage) || IsCellPar(cur) ||
        !CellOf(cur))
        return;
    TParagraph* before = cur->PrevPar() ? cur->PrevPar() : cur->ParentPar();
    ParagraphsDeleting(cur, TDeletedRange::kOnlyThis);
    cur->DeleteParagraph();
    FCurrentParagraph = before;
    FUntouched = false;
}

void TWPHTMLReader::CloseCell(TWPCustomHTMLTag& tag) {
    (void)tag;
    DropUnusedCellParagraph();
    TParagraph* cur = FCurrentParagraph;
    if (cur && cur->ParagraphType() == wpIsSTDPar && cur->IsEmpty() && FLastTagWasTable &&
        cur->PrevPar() && cur->PrevPar()->ParagraphType() == wpIsTable) {
        TParagraph* table = cur->PrevPar();
        ParagraphsDeleting(cur, TDeletedRange::kOnlyThis);
        cur->DeleteParagraph();
        FCurrentParagraph = table;
        cur = table;
    }
    if (TParagraph* row = RowOf(cur)) FCurrentParagraph = row;
    FillColSpanCells();
    if (FParLevel > 0) --FParLevel;
    FJustEnteredCell = false;
}

void TWPHTMLReader::CloseRow(TWPCustomHTMLTag& tag) {
    (void)tag;
    TParagraph* cur = FCurrentParagraph;
    if (!cur || (cur->ParagraphType() == wpIsTable && !cur->ParentPar())) return;
    if (TParagraph* cell = CellOf(cur)) {
        FCurrentParagraph = cell->ParentPar();
        Report(kMsgHTMLMissingTD);
    }
    FillColSpanCells();
    TParagraph* row = FCurrentParagraph;
    if (row && row->ParagraphType() == wpIsTableRow && !row->AdjustTableRow() && row->IsEmpty()) {
        // A row without cells ("<tr></tr>", as word processors write them
        // between rows) shows nothing, and a table holds no empty rows: left
        // in, it would part the borders of the rows around it and, saved,
        // come back as an empty line in the next row's cell.
        FCurrentParagraph = row->ParentPar();
        ParagraphsDeleting(row, TDeletedRange::kOnlyThis);
        row->DeleteParagraph();
    }
    if (FCurrentTable && FCurrentTable->FTable) FCurrentParagraph = FCurrentTable->FTable;
    if (FParLevel > 0) --FParLevel;
}

void TWPHTMLReader::CloseTable(TWPCustomHTMLTag& tag) {
    if (!FCurrentTable || tag.SavedLevel() == kIgnoredTable) return;
    TParagraph* table = FCurrentTable->FTable;
    TParagraph* cur = FCurrentParagraph;
    if (cur && cur->ParagraphType() == wpIsTableRow) {
        Report(kMsgHTMLMissingTR);
        FillColSpanCells();
        cur->AdjustTableRow();
    } else if (cur && cur == table) {
        TParagraph* first = table->ChildPar();
        if (!first || first->ParagraphType() != wpIsTableRow) table->SetParagraphType(wpIsSTDPar);
    } else {
        Report(kMsgHTMLTableLevel);
        if (TParagraph* row = RowOf(cur)) {
            FCurrentParagraph = row;
            FCurrentTable->ColSpan = 0;
            row->AdjustTableRow();
        }
    }
    FCurrentParagraph = table;
    PopTableDef();
    if (table) AlignColumns(table);
    if (table && table->ParentPar() && !IsContainer(table->ParentPar())) {
        NewHTMLParagraph();
        FAutoCreatedParagraph = FCurrentParagraph;
        FUntouched = true;
    } else {
        // A table of the DIV tree lies in its block: the text after it
        // stays there.
        FParLevel = LevelOf(table);
        FTableIsClosed = true;
        FUntouched = false;
    }
}

// ---- lists --------------------------------------------------------------------

void TWPHTMLReader::ListTag(TWPCustomHTMLTag& tag, bool ordered, bool closing) {
    if (closing) {
        if (ordered)
            FOpenOL = std::max(0, FOpenOL - 1);
        else
            FOpenUL = std::max(0, FOpenUL - 1);
        if (!FListStack.empty()) FListStack.pop_back();
        if (!FListFirstNumber.empty()) FListFirstNumber.pop_back();
        if (FLoadDIVTree) CloseContainer(tag);
        return;
    }
    TWPRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
    int32_t nr = 0;
    if (numbers) {
        if (!ordered) {
            // A bullet list shows a disc, inside one other list a circle,
            // deeper a square, as browsers draw them; "type" chooses one.
            const QString type = ParamL(tag, wpmn_type).trimmed().toLower();
            const int32_t depth = FOpenOL + FOpenUL;
            const TWPNumberStyleDefaults& d = WPNumberStyleDefaults();
            if (type == QLatin1String("circle") || (type.isEmpty() && depth == 1)) {
                nr = numbers->AddNumberStyle(wp_bullet, QString(QChar(kListCircle)), QString(),
                                             QString(), 360, 0, false, 0, 0);
            } else if (type == QLatin1String("square") || (type.isEmpty() && depth >= 2)) {
                nr = numbers->AddNumberStyle(wp_bullet, QString(QChar(kListSquare)), QString(),
                                             QString(), 360, 0, false, 0, 0);
            } else {
                nr = numbers->AddNumberStyle(wp_bullet, QString(QChar(d.BulletChar)), QString(),
                                             d.BulletFont, 360, 0, false, 0, 0);
            }
        } else {
            const QString type = ParamL(tag, wpmn_type);
            TWPNumberStyle kind = wp_1;
            if (type == QLatin1String("A"))
                kind = wp_lg_a;
            else if (type == QLatin1String("a"))
                kind = wp_a;
            else if (type == QLatin1String("I"))
                kind = wp_lg_i;
            else if (type == QLatin1String("i"))
                kind = wp_i;
            else if (type == QLatin1String("bullet") || type == QLatin1String("disk") ||
                     type == QLatin1String("square"))
                kind = wp_bullet;
            else if (type == QLatin1String("circle"))
                kind = wp_circle;
            // "1." as every browser shows an ordered list.
            nr = numbers->AddNumberStyle(kind, QString(), QStringLiteral("."), QString(), 360, 0,
                                         false, 0, 0);
        }
    }
    if (ordered)
        ++FOpenOL;
    else
        ++FOpenUL;
    FListStack.push_back(ordered ? -nr : nr);
    // Each "ol" counts on its own from 1 or from its "start", never on from
    // the list before it. A start that is no number, or one out of any
    // sensible range, counts from 1.
    int32_t first = 0;
    if (ordered) {
        bool number = false;
        const int start = Value(tag, "start").trimmed().toInt(&number);
        first = number && start >= 1 && start <= 999999 ? start : 1;
    }
    FListFirstNumber.push_back(first);
    if (FLoadDIVTree) {
        OpenContainer(tag, ordered ? QStringLiteral("ol") : QStringLiteral("ul"), wpIsHTML_UOL,
                      false);
        return;
    }
    TParagraph* cur = FCurrentParagraph;
    if (cur && cur->CharCount > 0 && !IsTableOrRow(cur)) {
        IsCellPar(cur) ? NewHTMLChildParagraph() : NewHTMLParagraph();
        FUntouched = true;
        FAutoCreatedParagraph = FCurrentParagraph;
    }
}

// ---- images -------------------------------------------------------------------

// A picture beside the text keeps "hspace" pixels free on its left and
// right and "vspace" above and below, as browsers draw it: the picture
// stands that far in from the line's start and from the paragraph's top
// (one at the right that far in from the right, where the layout puts it),
// and the text keeps that far from it.
void TWPHTMLReader::KeepRoomAround(TWPCustomHTMLTag& tag, TWPTextObj* obj) {
    auto pixels = [&](const char* name) {
        if (!HasParamL(tag, name)) return 0;
        double v = 0;
        bool percent = false;
        if (!SizeValue(Value(tag, name), v, percent) || percent || v < 1) return 0;
        return PixelsToTwips(int32_t(std::min(v, 1000.0)));
    };
    const int32_t h = pixels("hspace"), v = pixels("vspace");
    if (h > 0) {
        const QString emu = QString::number(int64_t(h) * WPEmuPerTwip);
        WPSetWrapDistance(obj, TWPWrapSide::Left, emu);
        WPSetWrapDistance(obj, TWPWrapSide::Right, emu);
        if (!obj->Mode().contains(wpobjPositionAtRight) &&
            !obj->Mode().contains(wpobjPositionAtCenter))
            obj->SetRelX(h);
    }
    if (v > 0) {
        const QString emu = QString::number(int64_t(v) * WPEmuPerTwip);
        WPSetWrapDistance(obj, TWPWrapSide::Top, emu);
        WPSetWrapDistance(obj, TWPWrapSide::Bottom, emu);
        obj->SetRelY(v);
    }
}

void TWPHTMLReader::ReadImageTag(TWPCustomHTMLTag& tag) {
    if (OptNoImages()) return;
    FAutoCreatedParagraph = nullptr;
    EnsureParagraph();
    FlushPendingSpace();
    FUntouched = false;
    FNLIsNotSPC = false;
    const QString src = Value(tag, wpmn_src);
    TWPTextObj* obj = AppendTextObject(wpobjImage, Value(tag, wpmn_alt), false, false, src);
    if (!obj) {
        AppendWideString(QStringLiteral("[missing:") + src + QLatin1Char(']'));
        return;
    }
    FLastImageName = obj->Name();
    const QString head = src.left(200).toLower();
    static const struct {
        const char* prefix;
        const char* kind;
    } kData[] = {{"data:image/jpeg;base64", "JPEG"},
                 {"data:image/png;base64", "PNG"},
                 {"data:image/gif;base64", "GIF"},
                 {"data:image/bmp;base64", "BMP"}};
    bool data = false;
    for (const auto& d : kData) {
        if (!head.startsWith(QLatin1String(d.prefix))) continue;
        data = true;
        qsizetype comma = src.indexOf(QLatin1Char(','));
        QByteArray b64;
        if (comma >= 0) {
            ++comma;
            while (comma < src.size() && src[comma].unicode() <= 32)
                ++comma;
            b64 = src.mid(comma).toLatin1();
        }
        QBuffer in(&b64);
        in.open(QIODevice::ReadOnly);
        obj->LoadVCLBase64(QLatin1String(d.kind), &in);
        obj->SetSource(QString());
        break;
    }
    if (!data) FRTFDataCollection->RequestHTTPImage(this, FLoadPath, src, obj);
    AddProcessedImage(obj);

    TTextHeader* h = FRTFDataCollection->Header();
    const int32_t textW = h ? h->PageWidth() - h->LeftMargin() - h->RightMargin() : 0;
    const int32_t textH = h ? h->PageHeight() - h->TopMargin() - h->BottomMargin() : 0;
    int32_t picW = 0, picH = 0;
    TWPObject* picture = obj->ObjRef();
    if (picture) picture->GetContentsWH(picW, picH, false);
    auto size = [&](const char* name, int32_t area, int32_t own, bool& set) {
        set = false;
        if (!HasParamL(tag, name)) return picture ? own : kDefaultImageSize;
        double v = 0;
        bool percent = false;
        const bool num = SizeValue(Value(tag, name), v, percent);
        if (percent) {
            if (v < 1) return kDefaultImageSize;
            set = true;
            return int32_t(std::min(v, 1000.0) * area / 100);
        }
        set = true;
        return PixelsToTwips(num ? int32_t(v) : 16);
    };
    bool wSet = false, hSet = false;
    int32_t w = size("width", textW, picW, wSet);
    int32_t ht = size("height", textH, picH, hSet);
    const QString align = ParamL(tag, wpmn_align).toLower();
    TWPTextObjModes mode = obj->Mode();
    if (Is(align, "right")) {
        mode.insert(wpobjRelativeToParagraph);
        mode.insert(wpobjPositionAtRight);
    } else if (Is(align, "center")) {
        mode.insert(wpobjRelativeToParagraph);
        mode.insert(wpobjPositionAtCenter);
    } else if (Is(align, "left")) {
        mode.insert(wpobjRelativeToParagraph);
    }
    if (auto rule = StyleOf(tag)) {
        if (auto* e = rule->GetProperty(wpcss_width, false); e && e->Atoms(0)) {
            w = e->GetTwipValue(0, w, wp_EmptyValue);
            wSet = true;
        }
        if (auto* e = rule->GetProperty(wpcss_height, false); e && e->Atoms(0)) {
            ht = e->GetTwipValue(0, ht, wp_EmptyValue);
            hSet = true;
        }
    }
    if (picture) {
        // A picture given only one of its sides keeps its proportions: the
        // other side follows from the picture, so it is drawn as large as
        // asked and not squeezed. It stops at the largest size a given side
        // can have: a huge width on a tall thin picture must not wrap round.
        if (wSet != hSet && picW > 0 && picH > 0) {
            auto follow = [](int32_t given, int32_t to, int32_t from) {
                return int32_t(
                    std::clamp<int64_t>(int64_t(given) * to / from, -kLargestSide, kLargestSide));
            };
            if (wSet)
                ht = follow(w, picH, picW);
            else
                w = follow(ht, picW, picH);
            wSet = hSet = true;
        }
        if (!wSet) w = picW;
        if (!hSet) ht = picH;
    }
    if (!wSet || !hSet) mode.insert(wpobjSizeToContents);
    // A framed picture ("border" in pixels, or a style's border) keeps its
    // frame: the 1 pt line for one pixel, the 2 pt line for more.
    int32_t borderPx = std::clamp(tag.ParamValue(wpmn_border, 0), 0, 1000);
    if (auto rule = StyleOf(tag)) {
        for (TWPCSSName kind : {wpcss_border, wpcss_border_width}) {
            const TWPCSSParserStyleElement* e = rule->GetProperty(kind, false);
            if (!e) continue;
            if (e->HasValue(QStringLiteral("none")) || e->HasValue(QStringLiteral("hidden"))) {
                borderPx = 0;
                continue;
            }
            // A border without a width of its own is "medium", 3 pixels.
            int32_t px = kind == wpcss_border ? 3 : -1;
            for (const TWPCSSParserAtom& a : e->FAtoms)
                if (a.IsLength()) px = (a.AsTwips() * 96 + 720) / 1440; // CSS pixels
            if (px >= 0) borderPx = px;
        }
    }
    if (borderPx > 0) {
        TWPTextObjFrames frame = obj->Frame();
        frame.insert(borderPx > 1 ? wpframe2pt : wpframe1pt);
        obj->SetFrame(frame);
    }
    obj->SetMode(mode);
    obj->SetWidth(std::max(0, w));
    obj->SetHeight(std::max(0, ht));
    if (mode.contains(wpobjRelativeToParagraph)) KeepRoomAround(tag, obj);
    const QString cls = Value(tag, wpmn_class);
    if (!cls.isEmpty()) obj->SetStyleName(cls);
}

// ---- hyperlinks, bookmarks, spans ----------------------------------------------

void TWPHTMLReader::AnchorTag(TWPCustomHTMLTag& tag, bool closing) {
    if (closing) {
        CloseOpenedObject(FOpenLinks);
        return;
    }
    if (tag.Typ() == wpXMLClosedTag && !HasParamL(tag, wpmn_name)) return;
    EnsureParagraph();
    FlushPendingSpace();
    FUntouched = false;
    TWPTextObj* obj = nullptr;
    if (HasParamL(tag, wpmn_name))
        obj = AppendTextObject(wpobjBookmark, Value(tag, wpmn_name), false, true,
                               Value(tag, wpmn_title));
    else
        obj = AppendTextObject(wpobjHyperlink, Value(tag, wpmn_title), false, true,
                               Value(tag, wpmn_href));
    if (tag.Typ() == wpXMLClosedTag) {
        // "<a name=x/>": an empty bookmark closes at once.
        if (obj) {
            obj->NewTag();
            if (TWPTextObj* end =
                    AppendTextObject(wpobjBookmark, obj->Name(), true, true, obj->Source()))
                end->SetTag(obj->Tag());
        }
        return;
    }
    FOpenLinks.push_back(obj);
    if (!obj) return;
    obj->NewTag();
    static constexpr struct {
        TWPMarkupName id;
        const char* name;
    } kExtras[] = {{wpmn_target, "target"}, {wpmn_rel, "rel"}, {wpmn_type, "type"}};
    for (const auto& extra : kExtras)
        if (const int at = tag.ParamIndex(extra.id); at >= 0)
            obj->SetExtraProp(QLatin1String(extra.name), ValueAt(tag, at));
    StyleOpenedObject(obj, tag, "a");
}

void TWPHTMLReader::CloseOpenedObject(std::vector<TWPTextObj*>& opened) {
    if (opened.empty()) return;
    TWPTextObj* open = opened.back();
    opened.pop_back();
    if (!open) return;
    if (TWPTextObj* end =
            AppendTextObject(open->ObjType(), open->Name(), true, true, open->Source()))
        end->SetTag(open->Tag());
}

void TWPHTMLReader::CloseOpenObjects() {
    // A pair never holds a table: its end would have no place in the text
    // where the table's paragraphs begin.
    for (std::vector<TWPTextObj*>* opened : {&FOpenSpans, &FOpenLinks}) {
        for (auto it = opened->rbegin(); it != opened->rend(); ++it) {
            TWPTextObj* open = *it;
            if (!open) continue;
            *it = nullptr;
            TParagraph* saved = IsTableOrRow(FCurrentParagraph) ? EnterObjectPlace(open) : nullptr;
            FlushRun();
            if (TWPTextObj* end =
                    AppendTextObject(open->ObjType(), open->Name(), true, true, open->Source()))
                end->SetTag(open->Tag());
            LeaveObjectPlace(saved);
        }
    }
}

void TWPHTMLReader::StyleOpenedObject(TWPTextObj* obj, TWPCustomHTMLTag& tag,
                                      const char* idPrefix) {
    if (auto rule = StyleOf(tag)) {
        obj->MakeStyle(true);
        if (obj->Style()) rule->ApplyToPar(FRTFProps, obj->Style(), 0);
    }
    const QString cls = Value(tag, wpmn_class);
    if (!cls.isEmpty())
        obj->SetStyleName(cls);
    else if (HasParamL(tag, wpmn_id))
        obj->SetStyleName(QLatin1String(idPrefix) + QLatin1Char('#') + Value(tag, wpmn_id));
}

bool TWPHTMLReader::SpanReadAsFont() const {
    return FOptNoSpanObjects || (LoadHTMLOptions() & WPLoadHTMLOptionBit(loDoNotCreateSPANObjects));
}

void TWPHTMLReader::SpanObjectTag(TWPCustomHTMLTag& tag, bool closing) {
    if (closing) {
        CloseOpenedObject(FOpenSpans);
        return;
    }
    if (tag.Typ() == wpXMLClosedTag) return;
    const bool bare =
        !HasParamL(tag, wpmn_style) && !HasParamL(tag, wpmn_class) && !HasParamL(tag, wpmn_id);
    if (FOptIgnoreEmptySpan && bare) {
        // Its closing tag must not close an outer span.
        FOpenSpans.push_back(nullptr);
        return;
    }
    EnsureParagraph();
    FlushPendingSpace();
    FUntouched = false;
    TWPTextObj* obj = AppendTextObject(wpobjSPANStyle, Value(tag, wpmn_name), false, true,
                                       Value(tag, wpmn_style));
    FOpenSpans.push_back(obj);
    if (!obj) return;
    obj->NewTag();
    StyleOpenedObject(obj, tag, "span");
}

// ---- objects directly inside a table ------------------------------------------

TParagraph* TWPHTMLReader::FosterParagraph(TParagraph* table) {
    TWPHTMLReaderTableDef* def = FCurrentTable.get();
    if (def && def->FTable != table) def = nullptr;
    if (def && def->FFoster && table->PrevPar() == def->FFoster) return def->FFoster;
    auto* par = new TParagraph(FRTFProps, FWorkRTFData);
    table->SetPrevPar(par);
    TParOneParStateSet s = par->State();
    s.insert(wpstLoadedFromHTML);
    par->SetState(s);
    if (FFirstLoadedFirstPar == table) FFirstLoadedFirstPar = par;
    if (def) def->FFoster = par;
    return par;
}

TParagraph* TWPHTMLReader::EnterObjectPlace(const TWPTextObj* opener) {
    TParagraph* cur = FCurrentParagraph;
    if (!IsTableOrRow(cur)) return nullptr;
    if (cur->ParagraphType() == wpIsTable && FTableIsClosed) {
        // After a closed table the object starts the paragraph after it,
        // as text does.
        NewHTMLParagraph();
        FTableIsClosed = false;
        return nullptr;
    }
    TParagraph* table = cur->ParagraphType() == wpIsTable ? cur : cur->ParentPar();
    if (!table) return nullptr;
    FlushRun();
    TParagraph* target = nullptr;
    if (opener && opener->ParentPar()) {
        // A closing object whose opening one lies inside this table ends
        // beside it.
        for (TParagraph* q = opener->ParentPar()->ParentPar(); q && !target; q = q->ParentPar())
            if (q == table) target = opener->ParentPar();
    }
    if (!target) target = FosterParagraph(table);
    FPlaceNeedPar = FNeedPar;
    FPlaceNeedAutoPar = FNeedAutoPar;
    FNeedPar = false;
    FNeedAutoPar = false;
    FCurrentParagraph = target;
    return cur;
}

void TWPHTMLReader::LeaveObjectPlace(TParagraph* saved) {
    if (!saved) return;
    FlushRun();
    FCurrentParagraph = saved;
    FNeedPar = FPlaceNeedPar;
    FNeedAutoPar = FPlaceNeedAutoPar;
    FHasSPC = false;
}

// ---- BBCode -------------------------------------------------------------------

bool TWPHTMLReader::ProcessBBCode(const QString& text, std::unique_ptr<TWPCustomHTMLTag>& tag) {
    tag.reset();
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    const QString code = (eq < 0 ? text : text.left(eq)).toLower();
    const QString value = eq < 0 ? QString() : text.mid(eq + 1);
    auto make = [&](const char* name, bool closing) {
        tag = std::make_unique<TWPCustomHTMLTag>(QLatin1String(name),
                                                 closing ? wpXMLClosingTag : wpXMLOpeningTag);
    };
    if (Is(code, "b") || Is(code, "k"))
        CharStyle(WPSTY_BOLD, 0);
    else if (Is(code, "/b") || Is(code, "/k"))
        CharStyleOff(WPSTY_BOLD);
    else if (Is(code, "i"))
        CharStyle(WPSTY_ITALIC, 0);
    else if (Is(code, "/i"))
        CharStyleOff(WPSTY_ITALIC);
    else if (Is(code, "u"))
        CharStyle(WPSTY_UNDERLINE, 0);
    else if (Is(code, "/u"))
        CharStyleOff(WPSTY_UNDERLINE);
    else if (Is(code, "s"))
        CharStyle(WPSTY_STRIKEOUT, 0);
    else if (Is(code, "/s"))
        CharStyleOff(WPSTY_STRIKEOUT);
    else if (Is(code, "color")) {
        make("font", false);
        tag->AddParam(QStringLiteral("color"), value);
    } else if (Is(code, "size")) {
        make("font", false);
        tag->AddParam(QStringLiteral("size"), value + QStringLiteral("pt"));
    } else if (Is(code, "/color") || Is(code, "/size")) {
        make("font", true);
    } else if (Is(code, "align")) {
        make("div", false);
        if (!value.isEmpty()) tag->AddParam(QStringLiteral("align"), value);
        FTempIgnoreOptuseCR = true;
    } else if (Is(code, "center") || Is(code, "left") || Is(code, "right") || Is(code, "justify")) {
        make("div", false);
        tag->AddParam(QStringLiteral("align"), code);
        FTempIgnoreOptuseCR = true;
    } else if (Is(code, "/align") || Is(code, "/center") || Is(code, "/left") ||
               Is(code, "/right") || Is(code, "/justify")) {
        make("div", true);
        FTempIgnoreOptuseCR = false;
    } else if (Is(code, "list")) {
        make("ol", false);
        if (!value.isEmpty()) tag->AddParam(QStringLiteral("type"), value);
        FTempIgnoreOptuseCR = true;
    } else if (Is(code, "/list")) {
        make("ol", true);
        FTempIgnoreOptuseCR = false;
    } else if (Is(code, "*")) {
        make("li", false);
    } else if (Is(code, "url")) {
        make("a", false);
        if (!value.isEmpty()) tag->AddParam(QStringLiteral("href"), value);
    } else if (Is(code, "email")) {
        make("a", false);
        if (!value.isEmpty())
            tag->AddParam(QStringLiteral("href"), QStringLiteral("mailto:") + value);
        tag->AddParam(QStringLiteral("class"), QStringLiteral("maillink"));
    } else if (Is(code, "/url") || Is(code, "/email")) {
        make("a", true);
    } else {
        return false;
    }
    return true;
}

} // namespace verbora
