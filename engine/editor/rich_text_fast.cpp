// The rich-text component's old paragraph-building interface: paragraph
// properties copied from a record by option bits, and table rows added
// with their widths. Nothing here records undo or reformats.
#include "engine/editor/rich_text.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/numbers.h"

#include <algorithm>

namespace verbora {

// Copies into Par the fields of Props whose bits are set in Options; the other properties stay as
// they are, apart from the page break. A record that carries WPFastOwnOptions brings its own bits,
// which replace the caller's Options altogether rather than adding to them.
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
    // Line height and fixed spacing exclude each other, so each branch deletes the other's
    // property. As lines, 240 units make 100 percent: a Spacing of 360 gives 360 * 100 / 240 =
    // 150, and the integer division drops fractions, so 250 gives 104.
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
    // The stops are added to those the paragraph already has, as nothing is cleared here first;
    // zero and negative positions are skipped.
    if (Options & WPFastTabs)
        for (int32_t tab : Props.Tabs)
            if (tab > 0) Par->TabstopAdd(tab, tkLeft);
    copy(WPFastParID, WPAT_ParID, Props.ParID);
    // Just the values 1 and 2 are stored. With the bit set, any other value, 0 included, removes
    // the property.
    if (Options & WPFastVertAlign) {
        if (Props.VertAlign == 1 || Props.VertAlign == 2)
            Par->ASet(WPAT_VertAlignment, Props.VertAlign);
        else
            Par->ADel(WPAT_VertAlignment);
    }
    Par->prop.insert(paprMustInit);
}

// Adds one row per call and returns that row, not the table. The row goes to the end of the
// current table; without one, a new table is created after the active paragraph. Cells may be
// shorter than Cols, and records beyond Cols are ignored.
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
        // A column without a record reads a default-constructed one, which lives until the end of
        // this pass of the loop, as the reference needs.
        const TWPFastCellProps& p = size_t(c) < Cells.size() ? Cells[size_t(c)] : none;
        // The first positive width wins: percent, then WidthTW as it stands, then CWidth as a
        // share of 255, then an equal share. The percentage property counts hundredths of a
        // percent: WidthPC 25 is stored as 2500, CWidth 51 as 51 * 10000 / 255 = 2000, and three
        // equal columns get 3333 each.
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

// ---------------------------------------------------------------------------
// Paragraphs
// ---------------------------------------------------------------------------

// The operations below change the text without laying it out again, but
// the pages still point at the paragraphs they showed: a deleted or moved
// paragraph must never be painted from them. The layout is asked for before
// the next paint.
void TWPCustomRichText::LayoutIsStale() {
    DelayedReformat();
}

void TWPCustomRichText::FastResetParagraph() {
    // The cursor is asked for only once HasData has confirmed that there is a document; the other
    // methods here keep the same order.
    TParagraph* par = Memo()->HasData() ? Memo()->Cursor()->active_paragraph : nullptr;
    if (!par) return;
    par->ClearProps();
    par->prop.insert(paprMustInit);
}

// Clears the default attribute of the document; the attributes of characters already in the text
// are not touched.
void TWPCustomRichText::FastResetAttr() {
    if (!Memo()->HasData()) return;
    if (TWPOwnedCharAttrInterface* def = GetRTData()->DefaultAttr()) def->Clear();
}

// Puts the new paragraph behind the active one, not at the end of the block, and moves the cursor
// to its start. Repeated calls therefore build up paragraphs in reading order.
TParagraph* TWPCustomRichText::FastInputParagraph() {
    if (!CheckHasBody()) return nullptr;
    TWPRTFDataCursor* cur = Memo()->Cursor();
    TWPRTFDataBlock* block = cur->RTFData();
    if (!block) return nullptr;
    TParagraph* current = cur->active_paragraph;
    TParagraph* par = nullptr;
    if (!current || block->IsEmpty(false, false)) {
        // The first paragraph of an empty block is taken as it is.
        par = current && !current->NextPar() && current->CharCount == 0 ? current
                                                                        : block->AppendNewPar();
    } else {
        // In a table the new paragraph follows the cell as a cell of its
        // own row.
        par = current->AppendNewPar(false);
    }
    if (!par) return nullptr;
    cur->MoveTo(par, 0, false, false);
    LayoutIsStale();
    return par;
}

// Unlike FastInputParagraph this appends to the end of the block and leaves the cursor where it
// was, so the caller has to work with the returned paragraph.
TParagraph* TWPCustomRichText::FastAppendParagraph() {
    if (!CheckHasBody()) return nullptr;
    TWPRTFDataBlock* block = Memo()->Cursor()->RTFData();
    TParagraph* par = block ? block->AppendNewPar(false, wpIsSTDPar) : nullptr;
    if (par) LayoutIsStale();
    return par;
}

TParagraph* TWPCustomRichText::FastInsertParagraph() {
    TWPRTFDataCursor* cur = Memo()->HasData() ? Memo()->Cursor() : nullptr;
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    if (!par) return nullptr;
    // The cursor position is clamped to the text first, as it may lie outside the paragraph's
    // present length. With "abcdef" and position 2, "ab" stays and "cdef" becomes the returned
    // paragraph, with the cursor before the "c".
    TParagraph* second = par->SplitAt(std::clamp(cur->active_posinpar, 0, par->CharCount), false);
    if (second) {
        cur->MoveTo(second, 0, false, false);
        LayoutIsStale();
    }
    return second;
}

TParagraph* TWPCustomRichText::InputParagraphChild() {
    if (!CheckHasBody()) return nullptr;
    TWPRTFDataCursor* cur = Memo()->Cursor();
    TParagraph* par = cur->active_paragraph;
    // Without text to split there is no parent to hang a child on, so a plain paragraph is made
    // instead.
    if (!par || IsEmpty()) return FastInputParagraph();
    const int32_t pos = std::clamp(cur->active_posinpar, 0, par->CharCount);
    TParagraph* rest = par->SplitAt(pos, false);
    if (!rest) return nullptr;
    // The part behind the cursor becomes the paragraph's child.
    par->AppendChild(rest);
    cur->MoveTo(rest, 0, false, false);
    LayoutIsStale();
    return rest;
}

// Deletes the active paragraph and puts the cursor on a neighbour. A sole paragraph that has
// children does not count as the only one and is really deleted.
bool TWPCustomRichText::FastDeleteParagraph() {
    TWPRTFDataCursor* cur = Memo()->HasData() ? Memo()->Cursor() : nullptr;
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    if (!par) return false;
    TWPRTFDataBlock* block = cur->RTFData();
    // The only paragraph of a block is emptied rather than removed.
    if (block && block->FirstPar() == par && !par->NextPar() && !par->ChildPar()) {
        par->ClearText(true);
        cur->MoveTo(par, 0, false, false);
        LayoutIsStale();
        return true;
    }
    // The neighbour is chosen and the cursor told while par is still linked; after DeleteParagraph
    // its links can no longer be asked. The following paragraph is preferred, the preceding one
    // serves at the end.
    TParagraph* next = par->NextPar() ? par->NextPar() : par->PrevPar();
    cur->ParagraphLeaving(par, next);
    TParagraph* place = par->DeleteParagraph();
    // The place DeleteParagraph returns matters only when par had no sibling on either side, such
    // as a lone child.
    if (TParagraph* to = next ? next : place) cur->MoveTo(to, 0, false, false);
    LayoutIsStale();
    return true;
}

bool TWPCustomRichText::FastMoveParagraph(TParagraph* Dest, bool After) {
    TWPRTFDataCursor* cur = Memo()->HasData() ? Memo()->Cursor() : nullptr;
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    // A paragraph cannot move next to itself or into its own descendants, which would close the
    // tree into a loop. Moves between blocks are refused as well.
    if (!par || !Dest || Dest == par || Dest->HasParent(par)) return false;
    if (par->RTFDataBlock() != Dest->RTFDataBlock()) return false;
    const int32_t pos = cur->active_posinpar;
    // Taken out of its old place before it is linked at the new one, so that it never hangs in two
    // places; the offset was read beforehand to restore the cursor within the text.
    par->UnlinkParagraph();
    if (After)
        Dest->SetNextPar(par);
    else
        Dest->SetPrevPar(par);
    cur->MoveTo(par, std::min(pos, par->CharCount), false, false);
    LayoutIsStale();
    return true;
}

bool TWPCustomRichText::FastDeleteLine() {
    TWPRTFDataCursor* cur = Memo()->HasData() ? Memo()->Cursor() : nullptr;
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    if (!par) return false;
    // Lines exist only as the last layout left them. With one line or none, the whole paragraph
    // goes.
    if (par->LineCount() <= 1) return FastDeleteParagraph();
    const int32_t line = par->LineOfPos(cur->active_posinpar, false);
    const int32_t start = par->LineOffset(line);
    const int32_t count = par->LineLength(line);
    if (count <= 0 || !par->DeleteChars(start, count)) return false;
    par->prop.insert(paprMustInit);
    cur->MoveTo(par, std::min(start, par->CharCount), false, false);
    LayoutIsStale();
    return true;
}

void TWPCustomRichText::FastSetPageBreak(bool Yes, bool ReuseParInAppendText) {
    (void)ReuseParInAppendText;
    TParagraph* par = Memo()->HasData() ? Memo()->Cursor()->active_paragraph : nullptr;
    if (!par) return;
    // A paragraph without a predecessor gets no break: asking for one there clears the flag just
    // as Yes = false does.
    if (Yes && par->PrevPar())
        par->prop.insert(paprNewPage);
    else
        par->prop.erase(paprNewPage);
}

void TWPCustomRichText::FastCopyProperties(TWPCustomRichText* Source) {
    if (!Source || Source == this) return;
    TTextHeader* from = Source->Header();
    TTextHeader* to = Header();
    if (from && to) to->Assign(from);
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

uint32_t TWPCustomRichText::FastGetCharAttrFromOldAttr(const TWPFastCharAttr& Attr) {
    // Turns the old record into an index in this document's attribute cache, setting only the
    // codes the record gives a value for. Without a cache the result is 0.
    TWPRTFProps* props = Memo()->HasData() ? GetRTData()->RTFProps() : nullptr;
    TWPAttrCache* cache = props ? props->Attributes() : nullptr;
    if (!cache) return 0;
    TWPCharAttr ca;
    if (!Attr.FontName.isEmpty()) ca.SetCode(WPAT_CharFont, props->AddFontName(Attr.FontName));
    if (Attr.CharSet != 0) ca.SetCode(WPAT_CharCharset, Attr.CharSet);
    if (Attr.Size > 0)
        ca.SetCode(WPAT_CharFontSize, int32_t(kesto::platform::RoundHalfEven(Attr.Size * 100)));
    // Zero means "not given" for both colours, so colour number 0 cannot be asked for through this
    // record.
    if (Attr.Color > 0) ca.SetCode(WPAT_CharColor, Attr.Color);
    if (Attr.BGColor > 0) ca.SetCode(WPAT_CharBGColor, Attr.BGColor);
    // Mask and value get the same bits: the styles named are switched on, and those not named are
    // left open rather than switched off.
    if (Attr.Styles != 0) {
        ca.SetCode(WPAT_CharStyleMask, Attr.Styles);
        ca.SetCode(WPAT_CharStyleON, Attr.Styles);
    }
    return uint32_t(cache->GetIndex(ca)) & WPCharAttrIndexBits;
}

// Par must not be null; both callers here check it before they call. The text goes to the end of
// the paragraph, wherever the cursor is.
void TWPCustomRichText::FastAppendText(TParagraph* Par, const TWPFastText& Text) {
    if (Text.CharAttrs.empty()) {
        Par->Append(Text.Text, FastGetCharAttrFromOldAttr(Text.Attr));
    } else {
        // One record per character; characters beyond the records take
        // the last one.
        for (qsizetype i = 0; i < Text.Text.size(); ++i) {
            // With two records and five characters, characters 2 to 4 use record 1. The list is
            // not empty in this branch, so the last index is at least 0. Counting is by UTF-16
            // unit, so a surrogate pair takes two records.
            const TWPFastCharAttr& a = Text.CharAttrs[size_t(
                std::min<qsizetype>(i, qsizetype(Text.CharAttrs.size()) - 1))];
            Par->AppendChar(Text.Text[i].unicode(), FastGetCharAttrFromOldAttr(a));
        }
    }
    Par->prop.insert(paprMustInit);
    LayoutIsStale();
}

// Starts a new paragraph, then applies properties and text. The cursor is moved again at the end
// because FastInputParagraph left it at the start.
TParagraph* TWPCustomRichText::FastInputText(const TWPFastText& Text) {
    TParagraph* par = FastInputParagraph();
    if (!par) return nullptr;
    FastApplyPProp(par, Text.Par, WPFastTextOptions);
    FastAppendText(par, Text);
    Memo()->Cursor()->MoveTo(par, par->CharCount, false, false);
    return par;
}

// Extends the active paragraph; the paragraph properties in Text.Par are used only when there is
// none and FastInputText takes over.
TParagraph* TWPCustomRichText::FastAddText(const TWPFastText& Text) {
    if (!CheckHasBody()) return nullptr;
    TWPRTFDataCursor* cur = Memo()->Cursor();
    TParagraph* par = cur->active_paragraph;
    if (!par) return FastInputText(Text);
    FastAppendText(par, Text);
    cur->MoveTo(par, par->CharCount, false, false);
    return par;
}

} // namespace verbora
