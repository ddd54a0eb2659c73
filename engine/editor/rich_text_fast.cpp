// The rich-text component's old paragraph-building interface: paragraph
// properties copied from a record by option bits, and table rows added
// with their widths. Nothing here records undo or reformats.
#include "engine/editor/rich_text.h"

#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include <algorithm>

namespace verbora {

void TWPCustomRichText::FastApplyPProp(TParagraph* Par, const TWPFastParProps& Props,
                                       int32_t Options) {
    if (!Par) return;
    if (Props.Options & WPFastOwnOptions) Options = Props.Options;
    auto copy = [&](int32_t bit, uint8_t code, int32_t value) {
        if (Options & bit) Par->ASet(code, value);
    };
    copy(WPFastIndentFirst, WPAT_IndentFirst, Props.IndentFirst);
    copy(WPFastIndentLeft, WPAT_IndentLeft, Props.IndentLeft);
    copy(WPFastIndentRight, WPAT_IndentRight, Props.IndentRight);
    copy(WPFastSpaceBefore, WPAT_SpaceBefore, Props.SpaceBefore);
    copy(WPFastSpaceAfter, WPAT_SpaceAfter, Props.SpaceAfter);
    if (Options & WPFastSpacing) {
        if (Options & WPFastSpacingAsLines) {
            Par->ASet(WPAT_LineHeight, Props.Spacing * 100 / 240);
            Par->ADel(WPAT_SpaceBetween);
        } else {
            Par->ASet(WPAT_SpaceBetween, Props.Spacing);
            Par->ADel(WPAT_LineHeight);
        }
    }
    copy(WPFastAlignment, WPAT_Alignment, Props.Alignment);
    if (Options & WPFastBorders) {
        Par->ASet(WPAT_BorderFlags, Props.BorderFlags);
        Par->ASet(WPAT_BorderType, Props.BorderType);
        Par->ASet(WPAT_BorderWidth, Props.BorderWidth);
    }
    copy(WPFastColor, WPAT_FGColor, Props.Color);
    copy(WPFastShading, WPAT_ShadingValue, Props.Shading);
    // The page break is set only when asked for and wanted; else cleared.
    if ((Options & WPFastPageBreak) && Props.PageBreak)
        Par->prop.insert(paprNewPage);
    else
        Par->prop.erase(paprNewPage);
    if (Options & WPFastProtected) {
        if (Props.Protected)
            Par->ASet(WPAT_ParProtected, 1);
        else
            Par->ADel(WPAT_ParProtected);
    }
    if (Options & WPFastTabs)
        for (int32_t tab : Props.Tabs)
            if (tab > 0) Par->TabstopAdd(tab, tkLeft);
    copy(WPFastParID, WPAT_ParID, Props.ParID);
    if (Options & WPFastVertAlign) {
        if (Props.VertAlign == 1 || Props.VertAlign == 2)
            Par->ASet(WPAT_VertAlignment, Props.VertAlign);
        else
            Par->ADel(WPAT_VertAlignment);
    }
    Par->prop.insert(paprMustInit);
}

TParagraph* TWPCustomRichText::FastAddTable(int32_t Cols,
                                            const std::vector<TWPFastCellProps>& Cells) {
    if (Cols < 1 || !CheckHasBody()) return nullptr;
    TParagraph* table = Table();
    if (!table) {
        TParagraph* after = ActiveParagraph();
        if (!after) return nullptr;
        table = TParagraph::CreateTable(after);
        if (!table) return nullptr;
        table->SetName(BeginTableName());
    }
    TParagraph* row = table->AppendNewRow(true);
    for (int32_t c = 0; c < Cols; ++c) {
        TParagraph* cell = row->AppendNewCell(true);
        const TWPFastCellProps none;
        const TWPFastCellProps& p = size_t(c) < Cells.size() ? Cells[size_t(c)] : none;
        if (p.WidthPC > 0)
            cell->ASet(WPAT_COLWIDTH_PC, p.WidthPC * 100);
        else if (p.WidthTW > 0)
            cell->ASet(WPAT_COLWIDTH, p.WidthTW);
        else if (p.CWidth > 0)
            cell->ASet(WPAT_COLWIDTH_PC, p.CWidth * 10000 / 255);
        else
            cell->ASet(WPAT_COLWIDTH_PC, 10000 / Cols);
        if (!p.Text.isEmpty()) cell->SetText(p.Text);
    }
    return row;
}

} // namespace verbora
