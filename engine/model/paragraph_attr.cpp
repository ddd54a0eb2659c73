// What a paragraph adds to the attribute behaviour of its base: inheritance
// from the parent node and from the block's style, keep rules of tables, the
// neutral setter, the spacing of the line layout, and the protection,
// hidden, new-page and section properties.
#include "engine/model/attr_cache.h"
#include "engine/model/block_link.h"
#include "engine/model/char_attr.h"
#include "engine/model/document_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "platform/numbers.h"

#include <climits>
#include <utility>

namespace verbora {

namespace {

// Start value of the depth counter handed to AGetInheritedSave when the block's style is asked.
constexpr int kBlockStyleDepth = 10;

// Text boxes and report groups are containers of their own: their attributes do not flow into the
// paragraphs inside them.
bool IsParentStop(const TParagraph* parent) {
    const TWPParagraphType k = parent->ParagraphType();
    return k == wpIsTextBoxPar || k == wpIsReportGroup;
}

// The range test relies on the numeric order of the codes from WPAT_IndentLeft to
// WPAT_SpaceBetween. A code inserted between them becomes part of this group.
bool IsIndentOrSpacing(uint8_t code) {
    return (code >= WPAT_IndentLeft && code <= WPAT_SpaceBetween) || code == WPAT_Alignment ||
           code == WPAT_VertAlignment;
}

} // namespace

// ---------------------------------------------------------------------------
// Document and block

TWPDocumentLink* TParagraph::OwnerDocument() {
    // A node in a block belongs to the block's document. Outside a block the base class decides,
    // and the result can be null, which the callers here check.
    return FBlock ? FBlock->DocumentLink() : TWPTextStyle::OwnerDocument();
}

void TParagraph::MarkForReformat() {
    prop.insert(paprMustInit);
    prop.insert(paprMustReformat);
}

// A changed style can alter both the character attributes and the line breaks, so both flags are
// needed.
void TParagraph::BaseStyleChanged() {
    MarkForReformat();
}

// The name alone is tried first, then the name together with the element kind that suits this
// node. The result is 0 if there is no style collection or no match, and 0 also stands for "no
// style" in FStyle.
int32_t TParagraph::FindBaseStyleID(const QString& name) {
    TWPRTFStyleCollection* styles = FRTFProps ? FRTFProps->ParStyles() : nullptr;
    if (!styles) return 0;
    TWPRTFStyleElement* e = styles->FindStyle(name);
    if (!e) {
        // Element kinds that fit the node: a table style, a row style, a cell
        // paragraph style or a plain paragraph style.
        QString kind;
        if (FParagraphType == wpIsTable)
            kind = QStringLiteral("table");
        else if (FParagraphType == wpIsTableRow)
            kind = QStringLiteral("tr");
        else
            kind = Cell() ? QStringLiteral("td") : QStringLiteral("p");
        e = styles->FindStyle(name, kind);
    }
    return e ? e->id() : 0;
}

// ---------------------------------------------------------------------------
// Inheritance

bool TParagraph::AGetInherited(uint8_t code, int32_t& value) {
    // The search order is this node with its styles, then the parent chain, then the block's
    // style. Each level that is asked applies the exclusions below for itself, so a value has to
    // pass every step on its way down.
    if (TWPTextStyle::AGetInherited(code, value)) return true;
    // Name and command belong to one node and are not passed down to its children.
    if (code == WPAT_PAR_NAME || code == WPAT_PAR_COMMAND) return false;
    // A node with its own shading value or colours does not take the shading type from its parent,
    // which would mix two different shadings.
    if (code == WPAT_ShadingType &&
        (AHasAttrib(WPAT_ShadingValue) || AHasAttrib(WPAT_FGColor) || AHasAttrib(WPAT_BGColor)))
        return false;
    TParagraph* parent = FParentPar;
    // A node that is its own parent would recurse without end. The link is cut for good, so later
    // calls take the normal way.
    if (parent == this) {
        FParentPar = nullptr;
        return false;
    }
    bool askParent = parent != nullptr;
    if (askParent) {
        const TWPParagraphType k = parent->ParagraphType();
        TWPDocumentLink* doc = OwnerDocument();
        if (k == wpIsXMLTopLevel || k == wpIsXMLSubLevel || IsParentStop(parent)) {
            askParent = false;
        } else if (code == WPAT_Alignment && FBlock &&
                   !(doc && doc->HasFormatOption(TWPDocFormatOption::UseDIVTree))) {
            // In a block, alignment passes from parent to child only if the document works with a
            // DIV tree.
            askParent = false;
        } else if (prop.contains(paprIsTable) && k == wpIsTableRow) {
            // Cells take neither indents, spacing nor alignment from their row, since these would
            // apply to the row and again to each cell. With DontInheritCellAttr they take nothing
            // from it.
            if (IsIndentOrSpacing(code) ||
                (doc && doc->HasFormatOption(TWPDocFormatOption::DontInheritCellAttr)))
                askParent = false;
        } else if (FParagraphType == wpIsTable &&
                   (code == WPAT_Alignment || code == WPAT_VertAlignment)) {
            askParent = false;
        }
    }
    if (askParent && parent->AGetInherited(code, value)) return true;
    // Last, the style of the block, for paragraphs without a style of their
    // own.
    const int32_t blockStyle = FBlock ? FBlock->BlockStyleNr() : 0;
    // A paragraph with its own style does not ask the block's style, even if its own style leaves
    // this code undefined.
    if (FStyle == 0 && blockStyle > 0 && FRTFProps && FRTFProps->ParStyles()) {
        TWPTextStyle* bs = FRTFProps->ParStyles()->GetTextStyle(blockStyle);
        if (bs && bs != this) {
            int depth = kBlockStyleDepth;
            return bs->AGetInheritedSave(code, value, depth);
        }
    }
    return false;
}

// Walks up the parents in a loop and reads each with AGet, so this loop consults neither base
// styles nor the block's style. The exclusions are tested on p, the node reached so far, and not
// on the paragraph where the search began. The document options are the same at each level and are
// read once.
bool TParagraph::AGetInheritedFromPar(uint8_t code, int32_t& value) {
    TParagraph* p = this;
    TWPDocumentLink* doc = OwnerDocument();
    const bool divTree = doc && doc->HasFormatOption(TWPDocFormatOption::UseDIVTree);
    const bool noCellInherit = doc && doc->HasFormatOption(TWPDocFormatOption::DontInheritCellAttr);
    while (p) {
        if (p->AGet(code, value)) return true;
        TParagraph* parent = p->FParentPar;
        if (!parent) return false;
        if (parent == p) {
            p->FParentPar = nullptr;
            return false;
        }
        if (IsParentStop(parent)) return false;
        if (code == WPAT_ShadingType &&
            (p->AHasAttrib(WPAT_ShadingValue) || p->AHasAttrib(WPAT_FGColor) ||
             p->AHasAttrib(WPAT_BGColor)))
            return false;
        if (code == WPAT_Alignment && p->FBlock && !divTree) return false;
        if (p->prop.contains(paprIsTable) && parent->ParagraphType() == wpIsTableRow &&
            (noCellInherit || IsIndentOrSpacing(code)))
            return false;
        if (p->FParagraphType == wpIsTable &&
            (code == WPAT_Alignment || code == WPAT_VertAlignment))
            return false;
        p = parent;
    }
    return false;
}

// Asks the cell, or this paragraph if it is in none, and then the style of this paragraph, not
// that of the cell.
bool TParagraph::AGetInheritedFromCell(uint8_t code, int32_t& value) {
    TParagraph* c = Cell();
    if (!c) c = this;
    if (c->AGet(code, value)) return true;
    if (FStyle > 0)
        if (TWPTextStyle* base = ABaseStyle()) return base->AGetInherited(code, value);
    return false;
}

// Flags add up over the levels instead of the nearest one winning: 1 here and 4 in the parent give
// 5. The result is true if at least one level defines the code.
bool TParagraph::AGetAllInheritedFlags(uint8_t code, int32_t& value) {
    bool found = TWPTextStyle::AGetAllInheritedFlags(code, value);
    if (!found) value = 0;
    TParagraph* parent = FParentPar;
    if (parent && parent != this) {
        int32_t fromParent = 0;
        if (parent->AGetAllInheritedFlags(code, fromParent)) {
            value |= fromParent;
            found = true;
        }
    }
    return found;
}

// The two colours are taken as a pair from the nearest level that defines either. A node with just
// a background therefore does not pick up the foreground of its parent, which might be unreadable
// on it.
bool TParagraph::AGetFBBGCOlor(int32_t& FGColor, int32_t& BGColor) {
    FGColor = 0;
    BGColor = 0;
    const bool ownBG = AGet(WPAT_BGColor, BGColor);
    const bool ownFG = AGet(WPAT_FGColor, FGColor);
    if (ownBG || ownFG) return true;
    // The base class version is called by name so that this step covers the styles alone. The
    // overriding one would already climb to the parent and could mix levels.
    const bool inhBG = TWPTextStyle::AGetInherited(WPAT_BGColor, BGColor);
    const bool inhFG = TWPTextStyle::AGetInherited(WPAT_FGColor, FGColor);
    if (inhBG || inhFG) return true;
    FGColor = 0;
    BGColor = 0;
    TParagraph* parent = FParentPar;
    if (parent && parent != this && !IsParentStop(parent))
        return parent->AGetFBBGCOlor(FGColor, BGColor);
    return false;
}

bool TParagraph::AGetParKeep(bool WithNext) {
    bool result = TWPTextStyle::AGetParKeep(WithNext);
    // A table without the setting is kept with the next paragraph if its first row is.
    if (!result && WithNext && IsTable() && FChildPar) result = FChildPar->AGetParKeep(true);
    return result;
}

// Stores 0 only where it has an effect. With a parent indent of 720, setting 0 is stored and
// overrides it. If the parent has no such attribute, the code is deleted, so the style's value can
// show again.
void TParagraph::ASetNeutral(uint8_t code, int32_t value) {
    int32_t parentValue = 0;
    // A 0 that overrides a value of the parent must be stored.
    if (value == 0 && !(FParentPar && FParentPar->AGet(code, parentValue)))
        ADel(code);
    else
        ASet(code, value);
}

// Inside a cell the width of the cell counts, provided it is already known, that is above 0.
// Otherwise the text area of the current section is used.
int32_t TParagraph::TextAreaWidth() {
    if (TParagraph* c = Cell()) {
        const int32_t w = c->_IsWidthTw();
        if (w > 0) return w;
    }
    TWPDocumentLink* doc = OwnerDocument();
    if (!doc) return TWPTextStyle::TextAreaWidth();
    return doc->SectionTextAreaWidth(CurrentSectionID());
}

// ---------------------------------------------------------------------------
// Queries

bool TParagraph::IsCharStyle(int32_t posinpar, int32_t WPSTY_Flag) {
    // A position outside the text, or a paragraph outside a block, answers true, unlike a missing
    // attribute cache, which answers false. Callers must not read true as proof that the character
    // exists.
    if (posinpar < 0 || posinpar >= CharCount || !FBlock) return true;
    if (!FRTFProps || !FRTFProps->Attributes()) return false;
    const uint32_t word =
        posinpar < int32_t(CharAttr.size()) ? std::as_const(CharAttr)[size_t(posinpar)] : 0;
    TWPCharAttr rec;
    FRTFProps->Attributes()->GetCharAttr(word, rec);
    // WPSTY_Flag may combine several bits; one of them being on is enough.
    return rec.HasCode(WPAT_CharStyleON) && (rec.Value(WPAT_CharStyleON) & WPSTY_Flag) != 0;
}

// Gives the spacing in pixels. At most one of lineheight_mult and lineheight_min is set, and both
// stay 0 if neither the paragraph nor its style defines a line height.
void TParagraph::AGetSpacing(int32_t YResolution, int32_t& spacebefore, int32_t& spaceafter,
                             int32_t& lineheight_min, int32_t& lineheight_mult) {
    spacebefore = spaceafter = lineheight_min = lineheight_mult = 0;
    if (Hidden()) {
        lineheight_mult = 1;
        return;
    }
    // Twips to pixels at 1440 twips per inch, cut off and not rounded: 240 twips at 96 dpi give 16
    // pixels.
    auto px = [&](int32_t tw) { return kesto::platform::MulDivTrunc(tw, YResolution, 1440); };
    int32_t sb = 0, sa = 0;
    const bool ownSB = AGet(WPAT_SpaceBefore, sb);
    const bool ownSA = AGet(WPAT_SpaceAfter, sa);
    // The style is asked only if the paragraph sets neither value. One that sets just the space
    // before gets 0 after, even if its style has a space after.
    if (!ownSB && !ownSA) {
        sb = sa = 0;
        if (TWPTextStyle* base = ABaseStyle()) {
            base->AGetInherited(WPAT_SpaceBefore, sb);
            base->AGetInherited(WPAT_SpaceAfter, sa);
        }
    } else {
        if (!ownSB) sb = 0;
        if (!ownSA) sa = 0;
    }
    spacebefore = px(sb);
    spaceafter = px(sa);
    int32_t lh = 0, sl = 0;
    bool hasLH = AGet(WPAT_LineHeight, lh);
    bool hasSL = AGet(WPAT_SpaceBetween, sl);
    if (hasLH && lh == 0 && hasSL && sl != 0) {
        // The absolute spacing wins over an empty percentage.
        ADel(WPAT_LineHeight);
        hasLH = false;
    }
    // As above, a single own value is enough to keep the style out.
    if (!hasLH && !hasSL) {
        if (TWPTextStyle* base = ABaseStyle()) {
            hasLH = base->AGetInherited(WPAT_LineHeight, lh);
            hasSL = base->AGetInherited(WPAT_SpaceBetween, sl);
        }
    }
    lineheight_mult = hasLH ? lh : 0;
    lineheight_min = (!hasLH && hasSL) ? px(sl) : 0;
}

bool TParagraph::ParProtected() {
    // A protected row makes the whole table count as protected, because deleting or changing the
    // table would also affect that row.
    if (AGetDefInherited(WPAT_ParProtected, 0) != 0) return true;
    if (IsTable())
        for (TParagraph* c = FChildPar; c; c = c->FNextPar)
            if (c->ParProtected()) return true;
    return false;
}

void TParagraph::SetParProtected(bool value) {
    // Stores an explicit 0 for false instead of deleting the attribute, so that protection
    // inherited from a parent or style is overridden.
    ASet(WPAT_ParProtected, value ? 1 : 0);
}

// Goes from the cheap tests to the costly one. The characters are looked at only if the document
// asks for paragraphs with hidden text to be hidden.
bool TParagraph::Hidden() {
    if ((CharCount == 0 && FState.contains(wpstLoadedFromHTML)) || FParagraphType == wpIsHTML_UOL)
        return true;
    if (prop.contains(paprHidden) || FState.contains(wpstHidden) || FState.contains(wpstHidden2))
        return true;
    TWPDocumentLink* doc = OwnerDocument();
    if (!doc || !doc->HasFormatOption(TWPDocFormatOption::HideParagraphWithHiddenText))
        return false;
    TWPAttrCache* cache = FRTFProps ? FRTFProps->Attributes() : nullptr;
    if (!cache) return false;
    auto hiddenWord = [&](uint32_t word) {
        TWPCharAttr rec;
        cache->GetCharAttr(word, rec);
        return rec.HasCode(WPAT_CharStyleON) && (rec.Value(WPAT_CharStyleON) & WPSTY_HIDDEN) != 0;
    };
    // An empty paragraph is judged by the attribute its next typed character would get.
    if (CharCount == 0) return hiddenWord(FLoadedCharAttr);
    // Until the characters are initialised their widths mean nothing, so the paragraph counts as
    // visible.
    if (prop.contains(paprMustInit)) return false;
    for (int32_t i = 0; i < CharCount; ++i) {
        // One character wider than 1 is enough to show the paragraph. Codes above WPObjCharClosing
        // are judged by width alone; the others must also carry the hidden attribute.
        if (i < int32_t(CharPos.size()) && CharPos[size_t(i)].Width > 1) return false;
        if (CharItem[size_t(i)] <= WPObjCharClosing) {
            const uint32_t word =
                i < int32_t(CharAttr.size()) ? std::as_const(CharAttr)[size_t(i)] : 0;
            if (!hiddenWord(word)) return false;
        }
    }
    return true;
}

void TParagraph::SetHidden(bool value) {
    if (value)
        prop.insert(paprHidden);
    else
        prop.erase(paprHidden);
}

namespace {
// The page break flag of anything inside a table is kept on its row, so that reader and setter use
// the same node whichever cell they start from.
TParagraph* RowOrSelf(TParagraph* p) {
    if (p->ParagraphType() == wpIsTableRow) return p;
    TParagraph* row = p->ParentRow();
    return row ? row : p;
}
} // namespace

bool TParagraph::IsNewPage() {
    TWPDocumentLink* doc = OwnerDocument();
    // The option masks the flag without clearing it, so switching it off brings the breaks back.
    if (doc && doc->HasFormatOption(TWPDocFormatOption::IgnoreHardPagebreaks)) return false;
    return RowOrSelf(this)->prop.contains(paprNewPage);
}

void TParagraph::SetIsNewPage(bool value) {
    TParagraph* p = RowOrSelf(this);
    if (value)
        p->prop.insert(paprNewPage);
    else
        p->prop.erase(paprNewPage);
}

// ---------------------------------------------------------------------------
// Sections

int32_t TParagraph::StartNewSection(bool with_undo) {
    TWPDocumentLink* doc = OwnerDocument();
    // Inside a table the section starts at a row, not at a paragraph within a cell.
    TParagraph* target = ParentParentRow();
    if (!target) target = this;
    // The undo step has to be recorded before SectionID changes, or it would store the new value.
    if (with_undo) target->RecordParUndo(wpuStoreSectionID, wputAny);
    const int32_t id = doc ? doc->AddSection() : 0;
    // An id of 0 means that no section was added, and the paragraph keeps its present one.
    if (id > 0) {
        target->SectionID = id;
        target->prop.insert(paprNewSection);
    }
    return id;
}

// Looks backwards, starting with this paragraph, for the nearest section start. Flag and id are
// both required, so a leftover SectionID without the flag is passed over. The result is 0 before
// the first section.
int32_t TParagraph::CurrentSectionID() {
    // Bounded by the block: prev ends at its first node.
    for (TParagraph* p = this; p; p = p->prev())
        if (p->prop.contains(paprNewSection) && p->SectionID != 0) return p->SectionID;
    return 0;
}

} // namespace verbora
