// The RTF writer's tables and objects: table, row and cell words with
// nested tables, and the objects in the text (emoji symbols, merge and form
// fields, hyperlinks, bookmarks, text objects, page references, footnotes,
// pictures, horizontal lines and the engine's other objects).
#include "engine/formats/rtf_writer.h"

#include "engine/document/document_collection.h"
#include "engine/document/object_manager.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/document/text_reader.h"
#include "engine/formats/format_objects.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/note_census.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_obj_params.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_units.h"

#include <algorithm>

namespace verbora {

namespace {

constexpr int32_t kUnlaidCellWidth = 720;
// A laid-out width differs from the cell's own by the rounding of layout
// units (a pixel); only a cell the layout widened by more takes its
// laid-out width, so that the edges of rows with the same widths meet.
constexpr int32_t kLaidOutRounding = 20;
constexpr char kUnicodeObjectName[] = "UNICODEC";
constexpr char kTocFieldName[] = "__TOC__";

bool NameIs(const TWPTextObj* obj, const char* name) {
    return obj->Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

int32_t SignedUnit(uint32_t unit) {
    unit &= 0xFFFF;
    return unit >= 32768 ? int32_t(unit) - 65536 : int32_t(unit);
}

// The UTF-16 code units of a text of code points.
QString Utf16Of(const std::u32string& text) {
    return text.empty() ? QString() : QString::fromUcs4(text.data(), qsizetype(text.size()));
}

} // namespace

// ---- tables --------------------------------------------------------------------------

int32_t TWPRTFWriter::LaidOutWidth(TParagraph* cell) const {
    return cell && cell->IsWidth() > 0 ? cell->CellWidthTwips() : 0;
}

bool TWPRTFWriter::WriteTable(TParagraph* tablepar, TWPTextStyle* Style, bool start) {
    (void)Style;
    if (!tablepar) return true;
    const int32_t depth = std::max(TableLevel(), 1);
    const bool tags = !FOptIgnoreTableSETags && !FOptNoVerboraProps && tablepar->ChildPar();
    bool ok = true;
    if (start) {
        ok = CloseField() && CloseNumberGroup();
        TParagraph* firstRow = tablepar->ChildPar();
        const bool sectionsOn = SectionsOn();
        const bool newSection = sectionsOn && depth == 1 && firstRow &&
                                firstRow->prop.contains(paprNewSection) &&
                                firstRow->SectionID != FWritingSection;
        if (newSection) {
            ok = ok && WriteSectionBreak(firstRow, firstRow->prop.contains(paprNewPage) &&
                                                       !OptNoPageBreaks());
        } else if (depth == 1 && ChangesColumns(tablepar)) {
            if (!FFirstParWritten) {
                FWritingColumns = ColumnsOf(tablepar);
                ok = ok && WriteColumnWords(FWritingColumns);
            } else {
                ok = ok && WriteSectionBreak(tablepar,
                                             (tablepar->prop.contains(paprNewPage) ||
                                              (firstRow && firstRow->prop.contains(paprNewPage))) &&
                                                 !OptNoPageBreaks(),
                                             FWritingSection);
            }
        } else if (depth == 1 && FFirstParWritten && !OptNoPageBreaks() &&
                   (tablepar->prop.contains(paprNewPage) ||
                    (firstRow && firstRow->prop.contains(paprNewPage)))) {
            ok = ok && (FOptNoVerboraProps ? Word("\\page") : Word("\\wpignpar\\page\\par"));
        }
        FFirstParWritten = true;
        FWritingTable = depth;
        ok = ok && Word("\\pard");
        if (depth > 1) ok = ok && Word("\\intbl\\itap", depth - 1);
        if (!tablepar->Name().isEmpty() && !FOptNoVerboraProps)
            ok = ok && Group("{\\*\\wptable{", tablepar->Name(), "}}");
        if (tags) ok = ok && Word("\\tblstart", depth);
        FCurrParHas.fill(false);
        FNeedPard = true;
        return ok;
    }
    if (tags) ok = Word("\\tblend", depth);
    // A nested table that ends its cell leaves the cell's paragraph state.
    if (depth > 1 && !tablepar->NextPar()) ok = ok && Word("\\pard\\intbl\\itap", depth - 1);
    FWritingTable = depth - 1;
    FNeedPard = true;
    FNeedPlain = true;
    FCharValid = false;
    return ok;
}

namespace {

// A row's padding on one side: its own, else its own or its table's padding
// of every side.
int32_t RowPadding(TParagraph* row, TWPTextStyle* table, uint8_t code) {
    return row->AGetDef(code, row->AGetDef(WPAT_PaddingAll, table->AGetDef(WPAT_PaddingAll, 0)));
}

} // namespace

bool TWPRTFWriter::WriteRowWords(TParagraph* row, bool nested) {
    TParagraph* table = row->ParentPar();
    TWPTextStyle* t = table ? static_cast<TWPTextStyle*>(table) : row;
    bool ok = Word("\\trowd") && Word("\\trleft", t->AGetDef(WPAT_BoxMarginLeft, 0));
    int32_t v = 0;
    if (row->AGet(WPAT_BoxMaxHeight, v) && v > 0)
        ok = ok && Word("\\trrh", -int64_t(v));
    else if (row->AGet(WPAT_BoxMinHeight, v) && v > 0)
        ok = ok && Word("\\trrh", v);
    if (row->prop.contains(paprIsHeader)) ok = ok && Word("\\trhdr");
    if (row->prop.contains(paprIsFooter)) ok = ok && Word("\\trfooter");
    if (row->prop.contains(paprIsCollapsed)) ok = ok && Word("\\trhidden");
    // A row kept on one page, or with the next row, says so as the reader
    // takes it back.
    if (row->AGetDef(WPAT_ParKeep, 0)) ok = ok && Word("\\trkeep");
    if (row->AGetDef(WPAT_ParKeepN, 0)) ok = ok && Word("\\trkeepfollow");
    // The table's box alignment as the reader and the layout keep it:
    // centred or at the right.
    const int32_t align = t->AGetDef(WPAT_Box_Align, 0);
    if (align & WPBoxAlignCentre) ok = ok && Word("\\trqc");
    if (align & WPBoxAlignRight) ok = ok && Word("\\trqr");
    // The row's left padding goes with its cells (see WriteRowProps), so the
    // row's own is 0 on both sides only when its right padding is too.
    if (!nested && RowPadding(row, t, WPAT_PaddingRight) == 0) ok = ok && Word("\\trgaph", 0);
    return ok;
}

bool TWPRTFWriter::WriteRowProps(TParagraph* row) {
    TParagraph* table = row->ParentPar();
    TWPTextStyle* t = table ? static_cast<TWPTextStyle*>(table) : row;
    // The cells' padding words follow below as other programs read them;
    // the reader learns so from this word. Other programs set a row's cell
    // edges one left padding of the row left of "trleft" and "cellx" (the
    // text of its first cell starts at "trleft"), this program's reader and
    // layout put the table's edge at "trleft": the row's left padding is
    // written with each cell instead (WriteCellDefs), where both read it
    // alike.
    bool ok = Word("\\wpclpadtl") && Word("\\trpaddfl3\\trpaddl", 0) &&
              Word("\\trpaddft3\\trpaddt", RowPadding(row, t, WPAT_PaddingTop)) &&
              Word("\\trpaddfr3\\trpaddr", RowPadding(row, t, WPAT_PaddingRight)) &&
              Word("\\trpaddfb3\\trpaddb", RowPadding(row, t, WPAT_PaddingBottom));
    const std::pair<uint8_t, const char*> spacings[] = {{WPAT_CellSpaceL, "\\trspdfl3\\trspdl"},
                                                        {WPAT_CellSpaceT, "\\trspdft3\\trspdt"},
                                                        {WPAT_CellSpaceR, "\\trspdfr3\\trspdr"},
                                                        {WPAT_CellSpaceB, "\\trspdfb3\\trspdb"}};
    for (const auto& [code, word] : spacings) {
        int32_t v = 0;
        if (row->AGet(code, v) || t->AGet(code, v)) ok = ok && Word(word, v);
    }
    TWPTextStyle* bs = row->AGetDef(WPAT_BorderFlags, 0) ? static_cast<TWPTextStyle*>(row) : t;
    const int32_t flags = bs->AGetDef(WPAT_BorderFlags, 0);
    const std::pair<TWPBrdLine, const char*> sides[] = {
        {brdLeft, "\\trbrdrl"},   {brdRight, "\\trbrdrr"},   {brdTop, "\\trbrdrt"},
        {brdBottom, "\\trbrdrb"}, {brdInsideV, "\\trbrdrv"}, {brdInsideH, "\\trbrdrh"}};
    for (const auto& [side, word] : sides)
        if (flags & WPBrdLineFlags[side]) ok = ok && WriteBorderSide(bs, side, word);
    int32_t w = 0;
    if (FOptcellmaxwidth) {
        ok = ok && Word("\\trftsWidth2\\trwWidth5000");
    } else if ((row->AGet(WPAT_BoxWidth, w) && w > 20) || (t->AGet(WPAT_BoxWidth, w) && w > 20)) {
        ok = ok && Word("\\trftsWidth", 3) && Word("\\trwWidth", w);
    } else {
        int32_t pc = t->AGetDef(WPAT_BoxWidth_PC, 0);
        if (pc <= 20) pc = row->AGetDef(WPAT_BoxWidth_PC, 10000);
        ok = ok && Word("\\trftsWidth", 2) && Word("\\trwWidth", pc / 2);
    }
    return ok;
}

namespace {

// The cell in the same column of the next row; none at the last row.
TParagraph* CellBelow(TParagraph* cell) {
    const int32_t col = cell->ColNr();
    TParagraph* row = cell->ParentPar();
    TParagraph* next = row ? row->NextPar() : nullptr;
    if (col < 0 || !next || next->ParagraphType() != wpIsTableRow) return nullptr;
    TParagraph* c = next->ChildPar();
    for (int32_t i = 0; c && i < col; ++i)
        c = c->NextPar();
    return c;
}

// The first cell of the span a cell merged down belongs to: the nearest
// cell above it in its column that is not merged into the one above.
TParagraph* SpanTop(TParagraph* cell) {
    const int32_t col = cell->ColNr();
    TParagraph* row = cell->ParentPar();
    TParagraph* top = cell;
    while (col >= 0 && row && top->prop.contains(paprRowMerge)) {
        row = row->PrevPar();
        if (!row || row->ParagraphType() != wpIsTableRow) break;
        TParagraph* c = row->ChildPar();
        for (int32_t i = 0; c && i < col; ++i)
            c = c->NextPar();
        if (!c) break;
        top = c;
    }
    return top;
}

bool MergedIntoFromAbove(const TParagraph* cell) {
    return cell && cell->prop.contains(paprRowMerge);
}

} // namespace

bool TWPRTFWriter::WriteCellDefs(TParagraph* row, bool onlySelected) {
    TParagraph* table = row->ParentPar();
    TWPTextStyle* t = table ? static_cast<TWPTextStyle*>(table) : row;
    int64_t right = t->AGetDef(WPAT_BoxMarginLeft, 0);
    bool ok = true;
    std::vector<TParagraph*> cells;
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
        if (!onlySelected || c->prop.contains(paprCellIsSelected)) cells.push_back(c);
    for (size_t i = 0; i < cells.size() && ok; ++i) {
        TParagraph* cell = cells[i];
        TParagraph* prev = i > 0 ? cells[i - 1] : nullptr;
        TParagraph* next = i + 1 < cells.size() ? cells[i + 1] : nullptr;
        // A vertically merged cell takes paddings and alignment from the
        // first cell of its span, and its width and lines where it has none
        // of its own (as the cells the readers make for a span have none):
        // other programs join a cell to the one above only where both have
        // the same edges, and draw the span's lower line as its last cell
        // gives it; the layout draws the span with its first cell's lines.
        TParagraph* src = SpanTop(cell);
        TParagraph* lined = src != cell && cell->AGetDef(WPAT_BorderFlags, 0) == 0 ? src : cell;
        int32_t flags = lined->AGetDef(WPAT_BorderFlags, 0);
        if (cell->prop.contains(paprColMerge) && prev && !prev->prop.contains(paprColMerge))
            flags |= prev->AGetDef(WPAT_BorderFlags, 0) & WPBrdLineFlags[brdRight];
        const std::pair<TWPBrdLine, const char*> sides[] = {{brdBottom, "\\clbrdrb"},
                                                            {brdRight, "\\clbrdrr"},
                                                            {brdTop, "\\clbrdrt"},
                                                            {brdLeft, "\\clbrdrl"}};
        for (const auto& [side, word] : sides)
            if (flags & WPBrdLineFlags[side]) ok = ok && WriteBorderSide(lined, side, word);
        ok = ok && WriteShading(cell, true, ParMode::StyleEntry);
        int32_t colw = 0, pc = 0;
        TParagraph* sized = cell;
        if (src != cell && !(cell->AGet(WPAT_COLWIDTH, colw) && colw > 0) &&
            !(cell->AGet(WPAT_COLWIDTH_PC, pc) && pc != 0))
            sized = src;
        const bool hasColw = sized->AGet(WPAT_COLWIDTH, colw) && colw > 0;
        const bool hasPc = sized->AGet(WPAT_COLWIDTH_PC, pc) && pc != 0;
        const int32_t laid = LaidOutWidth(sized);
        const bool colMerge = sized->prop.contains(paprColMerge);
        // Under -cellmaxwidth the outer row's last cell reaches the right
        // margin.
        int64_t maxWidth = 0;
        if (FOptcellmaxwidth && !next && FWritingTable <= 1) {
            TWPRTFSectionProps* s = FRTFDataCollection->GetSectionProps(FWritingSection);
            if (!s) s = FRTFDataCollection->Header();
            const int64_t left = t->AGetDef(WPAT_BoxMarginLeft, 0);
            if (s) {
                const int64_t full =
                    int64_t(s->PageWidth()) - s->LeftMargin() - s->RightMargin() - left;
                if (full > 0) maxWidth = std::max<int64_t>(full - (right - left), 1);
            }
        }
        if (maxWidth > 0 && !hasPc)
            ok = ok && Word("\\clftsWidth", 3) && Word("\\clwWidth", maxWidth);
        else if (hasColw)
            ok = ok && Word("\\clftsWidth", 3) && Word("\\clwWidth", colw);
        else if (hasPc)
            ok = ok && Word("\\clftsWidth", 2) && Word("\\clwWidth", pc / 2);
        else if (!colMerge)
            ok = ok && (laid > 0 ? Word("\\clftsWidth", 3) && Word("\\clwWidth", laid)
                                 : Word("\\clftsWidth", 1));
        if (cell->prop.contains(paprRowMerge))
            ok = ok && Word("\\clvmrg");
        else if (cell->prop.contains(paprRowMergeFirst) || MergedIntoFromAbove(CellBelow(cell)))
            ok = ok && Word("\\clvmgf");
        if (cell->prop.contains(paprColMerge) && prev)
            ok = ok && Word("\\clmrg");
        else if (next &&
                 (cell->prop.contains(paprColMergeFirst) || next->prop.contains(paprColMerge)))
            ok = ok && Word("\\clmgf");
        const int32_t all = src->AGetDef(WPAT_PaddingAll, 0);
        const int32_t rowLeft = RowPadding(row, t, WPAT_PaddingLeft);
        // Word processors write and read a cell's left padding as "clpadt"
        // and its top padding as "clpadl"; so does this writer. A cell
        // without a left padding of its own takes the row's.
        const std::pair<uint8_t, const char*> pads[] = {{WPAT_PaddingLeft, "\\clpadft3\\clpadt"},
                                                        {WPAT_PaddingRight, "\\clpadfr3\\clpadr"},
                                                        {WPAT_PaddingTop, "\\clpadfl3\\clpadl"},
                                                        {WPAT_PaddingBottom, "\\clpadfb3\\clpadb"}};
        for (const auto& [code, word] : pads) {
            int32_t v = 0;
            if (src->AGet(code, v))
                ok = ok && Word(word, v);
            else if (all != 0)
                ok = ok && Word(word, all);
            else if (code == WPAT_PaddingLeft && rowLeft != 0)
                ok = ok && Word(word, rowLeft);
        }
        static const char* const valign[] = {"\\clvertalt", "\\clvertalc", "\\clvertalb",
                                             "\\clvertalj"};
        const int32_t va = src->AGetDef(WPAT_VertAlignment, 0);
        ok = ok && Word(va >= 1 && va <= 3 ? valign[va] : valign[0]);
        int64_t width = 0;
        // Measured as the cell it takes its width from, beside its own
        // neighbour.
        TParagraph* after = sized == cell ? next : sized->NextPar();
        const bool nextMerged = after && after->prop.contains(paprColMerge);
        if (hasColw)
            width = (!colMerge && !nextMerged && laid > colw + kLaidOutRounding) ? laid : colw;
        else if (colMerge)
            width = 0;
        else
            width = laid > 0 ? laid : kUnlaidCellWidth;
        if (maxWidth > 0) width = maxWidth;
        right += std::max<int64_t>(width, 0);
        ok = ok && Word("\\cellx", right);
    }
    return ok;
}

bool TWPRTFWriter::WriteRow(TParagraph* rowpar, TWPTextStyle* Style, bool start,
                            bool OnlySelectedCells) {
    (void)Style;
    if (!rowpar) return true;
    const int32_t depth = std::max(TableLevel(), 1);
    const bool nested = depth > 1;
    bool ok = true;
    if (start) {
        FWritingTable = depth;
        if (!nested) {
            if (!rowpar->PrevPar()) ok = CloseNumberGroup();
            const bool sectionsOn = SectionsOn();
            if (rowpar->PrevPar() && sectionsOn && rowpar->prop.contains(paprNewSection) &&
                rowpar->SectionID != FWritingSection)
                ok = ok && WriteSectionBreak(rowpar, rowpar->prop.contains(paprNewPage) &&
                                                         !OptNoPageBreaks());
            else if (rowpar->PrevPar() && rowpar->prop.contains(paprNewPage) && !OptNoPageBreaks())
                ok = ok && (FOptNoVerboraProps ? Word("\\page") : Word("\\wpignpar\\page\\par"));
            ok = ok && Raw("{") && WriteRowWords(rowpar, false) && WriteRowProps(rowpar) &&
                 WriteCellDefs(rowpar, OnlySelectedCells);
        } else {
            ok = Raw("{");
        }
        FNeedPard = true;
        return ok;
    }
    if (!nested)
        ok = Word("\\row") && Raw("}") && CRLF();
    else
        ok = Raw("{\\*\\nesttableprops") && WriteRowWords(rowpar, true) && WriteRowProps(rowpar) &&
             WriteCellDefs(rowpar, OnlySelectedCells) && Word("\\nestrow") && Raw("}}") && CRLF();
    FNeedPard = true;
    FNeedPlain = true;
    FCharValid = false;
    return ok;
}

bool TWPRTFWriter::WriteCell(TParagraph* cellpar, TWPTextStyle* Style, bool start) {
    (void)Style;
    if (!cellpar) return true;
    const int32_t depth = std::max(TableLevel(), 1);
    bool ok = true;
    NoteOtherText();
    if (start) {
        FWritingTable = depth;
        ok = CloseNumberGroup() && Word("\\pard") && Word("\\intbl");
        if (depth > 1) ok = ok && Word("\\itap", depth);
        FCurrParHas.fill(false);
        FLastWasSLMULT1 = false;
        FLastNoWrap = false;
        FLastOnOnlyWords = 0;
        const int32_t styleNr = cellpar->Style() > 0 ? StyleNumber(cellpar->Style()) : 0;
        ok = ok && Word("\\plain");
        if (styleNr > 0) ok = ok && Word("\\s", styleNr);
        FCurrChar = PlainState();
        FCharValid = true;
        FNeedPlain = false;
        FNeedPard = false;
        ok = ok && WriteParAttrs(cellpar, ParMode::Full, true);
        if (cellpar->CharCount == 0 && !cellpar->ChildPar() && cellpar->LoadedCharAttr() != 0)
            ok = ok && WriteCharState(StateOf(cellpar->LoadedCharAttr(), RunBaseOf(cellpar, true)),
                                      false);
        FLastParStyle = styleNr;
        FLastParHadStyle = styleNr > 0;
        FLastBorderFlags = cellpar->AGetDef(WPAT_BorderFlags, 0);
        FLastParListed = ListIdOf(cellpar) > 0;
        FCellStarted = cellpar;
        return ok;
    }
    FCellStarted = nullptr;
    ok = CloseField() && Word(depth > 1 ? "\\nestcell" : "\\cell");
    FNeedPard = true;
    FNeedPlain = true;
    FCharValid = false;
    return ok;
}

// ---- objects ---------------------------------------------------------------------------

bool TWPRTFWriter::IsEmojiSymbol(TWPTextObj* obj) const {
    return obj && obj->ObjType() == wpobjTextObject &&
           obj->Name().compare(QLatin1String(WPSymbolObjectName), Qt::CaseInsensitive) == 0 &&
           obj->StoredSource().contains(QLatin1String(WPEmojiFontName), Qt::CaseInsensitive);
}

bool TWPRTFWriter::IsCodePointSymbol(TWPTextObj* obj) {
    if (!obj || obj->ObjType() != wpobjTextObject || !NameIs(obj, WPSymbolObjectName)) return false;
    bool number = false;
    const uint32_t cp = obj->StoredSource().toUInt(&number);
    return number && cp >= 0xFFFF && cp <= 0x10FFFF;
}

bool TWPRTFWriter::WriteSymbolUnits(TWPTextObj* obj) {
    return WriteUnicodeUnits(Utf16Of(WPSymbolText(obj)));
}

bool TWPRTFWriter::WriteSymbolObject(TWPTextObj* obj, bool emojiGroup) {
    constexpr char32_t kJoiner = 0x200D, kSelector = 0xFE0F, kFirstTone = 0x1F3FB,
                       kLastTone = 0x1F3FF;
    const std::u32string text = WPSymbolText(obj);
    bool ok = emojiGroup ? Word("{\\f", FEmojiFontEntry) : true;
    if (!text.empty()) {
        const uint8_t escapes = emojiGroup ? uint8_t(kEscapesAsSymbols) : EscapesInCurrentFont();
        if (FJoin.HighHalf) NoteOtherText();
        if (escapes == kEscapesAsPlain) {
            NoteOtherText();
        } else {
            const char32_t first = text.front();
            if (first == kJoiner || first == kSelector ||
                (first >= kFirstTone && first <= kLastTone))
                ok = ok && EndSymbolBefore();
            // A joined sequence ends with U+FE0F, which nothing joins after.
            FJoin.LastSymbol = true;
            FJoin.Ended = text.size() > 1 && text.back() == kSelector;
        }
        ok = ok && WriteSymbolUnits(obj);
    }
    return ok && (emojiGroup ? Raw("}") : true);
}

void TWPRTFWriter::PopFieldState() {
    if (FFieldCharStack.empty()) return;
    FCurrChar = FFieldCharStack.back();
    FFieldCharStack.pop_back();
    // The next run states what differs from the state outside the group.
    last_charattr_index = kNoCharAttr;
}

bool TWPRTFWriter::CloseField() {
    bool ok = true;
    if (FCollectFieldText) {
        FCollectFieldText = false;
        FRemoved_fldrslt.clear();
    }
    while (FFieldOpen > 0 && ok) {
        --FFieldOpen;
        ok = Raw("}}}");
        PopFieldState();
    }
    while (FHyperOpen > 0 && ok) {
        --FHyperOpen;
        ok = Raw("}}}");
        PopFieldState();
    }
    return ok;
}

bool TWPRTFWriter::WriteMergeField(TWPTextObj* obj) {
    if (obj->IsClosing()) {
        if (FFieldOpen <= 0) return true;
        --FFieldOpen;
        FCollectFieldText = false;
        FRemoved_fldrslt.clear();
        const bool ok = Raw("}}}");
        PopFieldState();
        return ok;
    }
    FFieldIsFormField = obj->Mode().contains(wpobjWithinEditable);
    bool ok = Raw(FFieldIsFormField ? "{\\formfield" : "{\\field");
    if (FFieldIsFormField) {
        const int32_t maxLength = obj->GetExtraProp(QLatin1String(WPFormFieldMaxLength)).toInt();
        if (maxLength > 0) ok = ok && Word("\\ffmaxlen", maxLength);
    }
    if (NameIs(obj, kTocFieldName)) {
        ok = ok && Raw("{\\*\\fldinst{TOC \\\\h");
    } else {
        ok = ok && Raw("{\\*\\fldinst{MERGEFIELD ");
        const QString name = obj->Name();
        ok = ok && (name.contains(QLatin1Char(' '))
                        ? Raw("\"") && WriteTranslatedString(name) && Raw("\"")
                        : WriteTranslatedString(name));
    }
    const QString source = obj->StoredSource();
    if (!source.isEmpty()) ok = ok && Raw(" ") && WriteTranslatedString(source);
    ok = ok && Raw("}}");
    if (!FOptNoVerboraProps) ok = ok && Group("{\\*\\wpfldparam{", obj->Params(), "}}");
    ok = ok && Raw("{\\fldrslt{");
    if (obj->Mode().contains(wpobjUsedPairwise)) {
        ++FFieldOpen;
        PushFieldState();
        if (FOptRemove_fldrslt) FCollectFieldText = true;
    } else {
        ok = ok && Raw("}}}");
    }
    return ok;
}

bool TWPRTFWriter::WriteHyperlink(TWPTextObj* obj) {
    if (obj->IsClosing()) {
        if (FHyperOpen <= 0) return true;
        --FHyperOpen;
        const bool ok = Raw("}}}");
        PopFieldState();
        return ok;
    }
    bool ok = Raw("{\\field{\\*\\fldinst{HYPERLINK ");
    const int32_t c = obj->CParam();
    if (c >= kLinkSwitchBase + 'a' && c <= kLinkSwitchBase + 'z') {
        const char sw[] = {'\\', '\\', char(c - kLinkSwitchBase), ' ', 0};
        ok = ok && Raw(sw);
    }
    const QString source = obj->StoredSource();
    if (source.startsWith(QLatin1Char('"')))
        ok = ok && WriteTranslatedString(source);
    else
        ok = ok && Raw("\"") && WriteTranslatedString(source) && Raw("\"");
    ok = ok && Raw("}}") && Group("{\\*\\fldtitle{", source, "}}");
    if (!obj->Name().isEmpty()) ok = ok && Group("{\\*\\ffname{", obj->Name(), "}}");
    ok = ok && Raw("{\\fldrslt{");
    if (obj->Mode().contains(wpobjUsedPairwise)) {
        ++FHyperOpen;
        PushFieldState();
    } else {
        ok = ok && Raw("}}}");
    }
    return ok;
}

bool TWPRTFWriter::WriteTextObject(TWPTextObj* obj) {
    if (NameIs(obj, kUnicodeObjectName)) {
        const int32_t c = obj->CParam();
        if (c == 0x2013) return Word("\\endash");
        if (c == 0x2014) return Word("\\emdash");
        if (c == 0x2022) return Word("\\bullet");
        return Raw("\\u") && WriteInteger(SignedUnit(uint32_t(c))) && Raw("\\'3f");
    }
    if (obj->IsFORMCHECKBOX()) return WriteFormCheckBox(obj);
    // A locked field keeps its result in other programs too.
    const bool locked = obj->Mode().contains(wpobjLockEmbeddedText);
    bool ok = Raw(locked ? "{\\field\\fldlock{\\*\\fldinst{" : "{\\field{\\*\\fldinst{") &&
              WriteTranslatedString(obj->Name());
    const QString source = obj->StoredSource();
    if (!source.isEmpty()) ok = ok && Raw(" ") && WriteTranslatedString(source);
    ok = ok && Raw("}}");
    // A field whose value is not what it shows (a check box's state and its
    // mark): the value goes apart, the result is what other programs show.
    const TWPFieldResultHook& result = FieldResultHook();
    if (const QString shown = result ? result(obj) : QString(); !shown.isEmpty()) {
        if (!FOptNoVerboraProps) ok = ok && Group("{\\*\\wpfldparam{", obj->Params(), "}}");
        return ok && Raw("{\\*\\fldrslt{") && WriteTranslatedString(shown) && Raw("}}}");
    }
    ok = ok && Raw("{\\*\\fldrslt{");
    if (!NameIs(obj, WPSymbolObjectName))
        return ok && WriteTranslatedString(obj->Params()) && Raw("}}}");
    // The result shows the symbol alone; the reader takes none of it but
    // joins the escapes after the field into the symbol again.
    const std::u32string text = WPSymbolText(obj);
    if (!text.empty()) ok = ok && WriteUnicodeUnits(Utf16Of(text.substr(0, 1)));
    return ok && Raw("}}}") && WriteSymbolModifier(obj);
}

// A form check box as word processors write it: its state, default and
// name in a form-field group of the instruction, no result text (other
// programs would show it beside the box).
bool TWPRTFWriter::WriteFormCheckBox(TWPTextObj* obj) {
    bool ok = Raw("{\\field{\\*\\fldinst{FORMCHECKBOX");
    const QString source = obj->StoredSource();
    if (!source.isEmpty()) ok = ok && Raw(" ") && WriteTranslatedString(source);
    ok = ok && Raw("}{\\*\\formfield{\\fftype1");
    // A box never set has no state of its own: its default applies.
    if (!obj->Params().isEmpty()) ok = ok && Word("\\ffres", GetFormCheckboxState(obj, true));
    const QString def = obj->GetExtraProp(QLatin1String(WPCheckBoxDefaultProp));
    if (!def.isEmpty()) ok = ok && Word("\\ffdefres", def == QLatin1String("1") ? 1 : 0);
    const QString name = obj->GetExtraProp(QLatin1String(WPCheckBoxNameProp));
    if (!name.isEmpty()) ok = ok && Group("{\\*\\ffname{", name, "}}");
    return ok && Raw("}}}{\\fldrslt{}}}");
}

// Skin tone, gender sign and further code points of a symbol, as the reader
// joins them into the symbol before them: a tone directly, the rest after a
// joiner, a sequence joined through a joiner ended by U+FE0F.
std::u32string TWPRTFWriter::SymbolModifierOf(const TWPTextObj* obj) {
    constexpr char32_t kJoiner = 0x200D, kSelector = 0xFE0F, kToneBase = 0x1F3FA;
    std::u32string mod;
    const int32_t param = obj->CParam();
    const int tone = param & 0xFF;
    if (tone >= 1 && tone <= 5) mod += kToneBase + char32_t(tone);
    bool joined = false;
    if (param & 0x300) {
        mod += {kJoiner, param & 0x100 ? char32_t(0x2640) : char32_t(0x2642)};
        joined = true;
    }
    if (const kesto::platform::StringList* extra = obj->Extra()) {
        for (int i = 0; i < extra->Count(); ++i) {
            bool number = false;
            const uint32_t cp = extra->Strings(i).trimmed().toUInt(&number);
            if (!number || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
            if (cp < kToneBase + 1 || cp > kToneBase + 5) {
                mod += kJoiner;
                joined = true;
            }
            mod += char32_t(cp);
        }
    }
    if (joined) mod += kSelector;
    return mod;
}

bool TWPRTFWriter::WriteUnicodeUnits(const QString& units) {
    bool ok = true;
    for (QChar u : units)
        ok = ok && Raw("\\u") && WriteInteger(SignedUnit(u.unicode())) && Raw("\\'3f");
    return ok;
}

bool TWPRTFWriter::WriteSymbolModifier(TWPTextObj* obj) {
    const std::u32string mod = SymbolModifierOf(obj);
    FJoin.LastSymbol = true;
    FJoin.Ended = false;
    if (mod.empty()) return true;
    // The field's symbol starts a sequence of its own, which the escapes
    // join; in a font whose escapes are plain characters they would join
    // nothing, so they go in the emoji font there.
    const bool group = EscapesInCurrentFont() == kEscapesAsPlain;
    bool ok = group ? Word("{\\f", FEmojiFontEntry) : true;
    ok = ok && WriteUnicodeUnits(Utf16Of(mod)) && (group ? Raw("}") : true);
    FJoin.Ended = mod.back() == 0xFE0F;
    return ok;
}

bool TWPRTFWriter::WriteImage(TWPTextObj* obj) {
    if (OptNoImages()) return true;
    bool dontSave = false;
    OfferInlineImage(*this, obj, dontSave);
    if (dontSave) return true;
    AddProcessedImage(obj);
    TWPObject* o = obj->ObjRef();
    if (!o) return WriteLinkedImage(obj);
    bool allowBinary = !OptNoBinary();
    const bool standard = o->CanSaveAsRTF(obj, allowBinary);
    bool ok = true;
    if (!FOptNoVerboraProps) {
        ok = Raw("{\\*\\verbora");
        if (obj->PositionMode() != 0)
            ok = ok && Word("\\ppar\\wprelx", obj->RelX()) && Word("\\rely", obj->RelY()) &&
                 Word("\\picwrap", int(obj->Wrap()));
        ok = ok && Word("\\wpomode", int64_t(obj->Mode().bits())) &&
             Word("\\wpoframe", int64_t(obj->Frame().bits()));
        // The size the picture is shown at, which resizing in the editor
        // sets apart from the size its object keeps in the stream.
        if (obj->Width() > 0 && obj->Height() > 0)
            ok = ok && Word("\\picwgoal", obj->Width()) && Word("\\pichgoal", obj->Height());
        if (!obj->Name().isEmpty()) ok = ok && Group("{\\*\\wppicname{", obj->Name(), "}}");
        if (!obj->StoredSource().isEmpty())
            ok = ok && Group("{\\*\\wppicsource{", obj->StoredSource(), "}}");
        const QByteArray stream = WPObjectStream(o);
        ok = ok && Raw("{");
        if (OptNoBinary())
            ok = ok && WriteBuffer(stream.constData(), stream.size(), true);
        else
            ok = ok && Word("\\bin", stream.size()) && Raw(" ") &&
                 WriteBuffer(stream.constData(), stream.size(), false);
        ok = ok && Raw("}}");
    }
    if (standard) {
        if (!obj->Name().isEmpty() && !FOptNoVerboraProps)
            ok = ok && Group("{\\*\\wppicname{", obj->Name(), "}}");
        if (!obj->StoredSource().isEmpty() && !FOptNoVerboraProps)
            ok = ok && Group("{\\*\\wppicsource{", obj->StoredSource(), "}}");
        FNeedSpace = false;
        o->WriteRTFData(this, obj, allowBinary, QString());
        o->WriteRTFDataEnd(this, obj, allowBinary);
        FNeedSpace = false;
    }
    return ok;
}

bool TWPRTFWriter::WriteFrameAndModeWords(TWPTextObj* obj) {
    bool ok = true;
    if (const auto f = obj->Frame().bits()) ok = Word("\\wpframeparam", int64_t(f));
    // The modes a file can carry, coded as the reader takes them.
    static constexpr TWPTextObjMode kModes[] = {
        wpobjObjectUnderText,   wpobjPositionAtRight,
        wpobjPositionAtCenter,  wpobjPositionInMargin,
        wpobjLockedPos,         wpobjSizingDisabled,
        wpobjSizingAspectRatio, wpobjReadSourceFromEmbeddedText};
    int64_t m = 0;
    for (int i = 0; i < 8; ++i)
        if (obj->Mode().contains(kModes[i])) m |= int64_t(1) << i;
    if (m) ok = ok && Word("\\wpmodeparam", m);
    return ok;
}

// A picture linked to a file that could not be loaded has no object to
// write: it keeps its link as the field it was read from, with its size
// and place, so that it loads once the file is there.
bool TWPRTFWriter::WriteLinkedImage(TWPTextObj* obj) {
    QString file = obj->StoredSource();
    if (file.isEmpty()) return true;
    // Its frame and modes: the picture has no object data to keep them.
    bool ok = FOptNoVerboraProps || WriteFrameAndModeWords(obj);
    // The reader halves doubled backslashes of the file name.
    file.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    ok = ok && Raw("{\\field{\\*\\fldinst{INCLUDEPICTURE \"") && WriteTranslatedString(file) &&
         Raw("\"");
    if (obj->Width() > 0) ok = ok && Word(" \\\\w", obj->Width());
    if (obj->Height() > 0) ok = ok && Word(" \\\\h", obj->Height());
    const TWPTextObjModes m = obj->Mode();
    const int pm = m.contains(wpobjRelativeToPage)        ? 2
                   : m.contains(wpobjRelativeToParagraph) ? 1
                                                          : 0;
    if (pm) {
        ok = ok && Word(" \\\\pm", pm) && Word(" \\\\px", std::max(obj->RelX(), 0)) &&
             Word(" \\\\py", std::max(obj->RelY(), 0));
        if (int(obj->Wrap()) >= 1 && int(obj->Wrap()) <= 5)
            ok = ok && Word(" \\\\pw", int(obj->Wrap()));
    }
    return ok && Raw("}}{\\fldrslt{}}}");
}

bool TWPRTFWriter::WriteOwnObject(TWPTextObj* obj) {
    if (FOptNoVerboraProps) return true;
    const QString text = QString::fromUtf8(obj->AGetWPSS(false));
    if (obj->IsClosing())
        return Word("{\\field{\\wpfclose", obj->Tag()) && Raw("\\*\\wpfldinst{VERBORAOBJ}}}");
    bool ok = Raw("{\\field{");
    if (obj->IsOpening()) ok = ok && Word("\\wpfopen", obj->Tag());
    return ok && Raw("\\*\\wpfldinst{VERBORAOBJ ") && WriteTranslatedString(text) && Raw("}}}");
}

bool TWPRTFWriter::WriteObject(TWPTextObj* txtobj, TParagraph* par, int32_t posinpar) {
    (void)par, (void)posinpar;
    if (!txtobj || LockWriting > 0) return true;
    if (FCollectFieldText && !(txtobj->ObjType() == wpobjMergeField && txtobj->IsClosing()))
        return true;
    if (IsEmojiSymbol(txtobj)) return WriteSymbolObject(txtobj, true);
    // The reader makes the same symbol again of its escapes, with the rest
    // of a joined sequence (skin tone, gender, further code points), which
    // the reader would drop from the result of a "SYMBOL" field.
    if (IsCodePointSymbol(txtobj)) return WriteSymbolObject(txtobj, false);
    NoteOtherText();
    // A "SYMBOL" field reads back as a symbol object, which what follows
    // may join as well.
    if (txtobj->ObjType() == wpobjTextObject &&
        txtobj->Name().compare(QLatin1String(WPSymbolObjectName), Qt::CaseInsensitive) == 0)
        FJoin.LastSymbol = true;
    bool ok = true;
    // The closing half of a pair repeats nothing of its opening half.
    if (!FOptNoVerboraProps && !txtobj->IsClosing()) {
        if (txtobj->IParam()) ok = Word("\\wpiparam", txtobj->IParam());
        if (int(txtobj->RenderMode().bits()))
            ok = ok && Word("\\wprender", int(txtobj->RenderMode().bits()));
        // A picture keeps them in its own object data, or, linked to a
        // file, before its field.
        if (txtobj->ObjType() != wpobjImage) ok = ok && WriteFrameAndModeWords(txtobj);
    }
    switch (txtobj->ObjType()) {
    case wpobjMergeField:
        return ok && WriteMergeField(txtobj);
    case wpobjHyperlink:
        return ok && WriteHyperlink(txtobj);
    case wpobjBookmark: {
        const char* opener = txtobj->IsOpening()   ? "{\\*\\bkmkstart "
                             : txtobj->IsClosing() ? "{\\*\\bkmkend "
                                                   : "{\\*\\bkmksingle ";
        return ok && Group(opener, txtobj->Name(), "}");
    }
    case wpobjTextObject:
        return ok && WriteTextObject(txtobj);
    case wpobjReference: {
        const QString name = txtobj->Name();
        ok = ok && Raw("{\\field{\\*\\fldinst{PAGEREF ") && WriteTranslatedString(name);
        if (!name.contains(QLatin1String("\\h"))) ok = ok && Raw(" \\\\h");
        // The shown page number is the source: the layout puts it there and
        // the readers read the field's result into it.
        return ok && Raw("}}{\\fldrslt{") && WriteTranslatedString(txtobj->StoredSource()) &&
               Raw("}}}");
    }
    case wpobjFootnote: {
        // A note that shows its number ("#" or no mark of its own) is
        // written with the automatic number, so that other programs number
        // it too; an endnote says so. The text follows the number as it
        // stands (a blank between them is the text's own).
        const QString params = txtobj->Params();
        const bool numbered = params.isEmpty() || params == QLatin1String("#");
        const char* kind =
            txtobj->IParam() == WPNoteIsEndnote ? "{\\*\\footnote\\ftnalt" : "{\\*\\footnote";
        // A note whose text has a size, indents or spacing of its own says so.
        int32_t own = 0, left = 0, first = 0, before = 0, after = 0;
        TWPTextStyle* style = txtobj->Style();
        const bool sized = style && style->AGet(WPAT_CharFontSize, own) && own > 0;
        const bool indented = style && style->AGet(WPAT_IndentLeft, left) && left != 0;
        const bool hanging = style && style->AGet(WPAT_IndentFirst, first) && first != 0;
        const bool above = style && style->AGet(WPAT_SpaceBefore, before) && before > 0;
        const bool below = style && style->AGet(WPAT_SpaceAfter, after) && after > 0;
        auto paragraph = [&]() {
            return Raw("\\pard\\plain\\widctlpar") && (!indented || Word("\\li", left)) &&
                   (!hanging || Word("\\fi", first)) && (!above || Word("\\sb", before)) &&
                   (!below || Word("\\sa", after)) && (!sized || Word("\\fs", (own + 25) / 50));
        };
        // The number before the note's text, raised unless the note sets it
        // level with the text ("plain" is in force there).
        const char* number = WPNoteNumberRaised(txtobj) ? "{\\super\\chftn}" : "{\\chftn}";
        if (numbered)
            ok = ok && Raw("{\\super\\chftn") && Raw(kind) && paragraph() && Raw(number);
        else
            ok = ok && Raw("{\\super ") && WriteTranslatedString(params.left(1)) && Raw(kind) &&
                 paragraph() && Raw(" ");
        // A tab of the text is the word for it, as in the text: readers take
        // "\tab" after the number as the way to a hanging indent, a tab
        // written as a character code as one more tab beyond it.
        const QStringList pieces = txtobj->StoredSource().split(QLatin1Char('\t'));
        for (qsizetype k = 0; k < pieces.size(); ++k)
            ok = ok && (k == 0 || Raw("\\tab ")) && WriteTranslatedString(pieces[k]);
        return ok && Raw("}}");
    }
    case wpobjImage:
        return ok && WriteImage(txtobj);
    case wpobjHorizontalLine:
        if (FOptNoVerboraProps) return ok;
        return ok && Word("\\wphzlinc", ColorIndex(txtobj->CParam())) &&
               Word("\\wphzlino", txtobj->IParam()) && Word("\\wphzlinw", txtobj->Width()) &&
               Word("\\wphzlinetw", txtobj->Height());
    case wpobjSPANStyle: {
        if (FOptNoSpanStyles) return ok;
        ok = ok && WriteOwnObject(txtobj);
        if (txtobj->IsOpening() && txtobj->Style()) {
            FSpanStyles.push_back(txtobj->Style());
            // The text inside states its attributes with the span's.
            last_charattr_index = kNoCharAttr;
        } else if (txtobj->IsClosing() && !FSpanStyles.empty()) {
            FSpanStyles.pop_back();
            last_charattr_index = kNoCharAttr;
        }
        return ok;
    }
    default:
        return ok && WriteOwnObject(txtobj);
    }
}

} // namespace verbora
