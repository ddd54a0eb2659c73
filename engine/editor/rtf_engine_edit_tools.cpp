// Smaller editing helpers of the engine: the text of a page number, joining
// adjacent tables, merged cells and what a selection has in common.
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/editor/rtf_engine_edit_typing_p.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/number_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"

#include <array>
#include <optional>

namespace verbora {

using namespace typing;

namespace {

// Source texts of a page-number object that choose its numbering while the
// section leaves it to the object; the first match wins.
constexpr char kSourceRomanUpper[] = "ROMAN";
// The search for these names in GetPageNumberText is case-sensitive, so "roman" does not match a
// source that says "ROMAN"; the letter case alone tells the two numberings apart.
constexpr char kSourceRomanLower[] = "roman";
constexpr char kSourceArabicDash[] = "ArabicDash";
constexpr char kSourceAlphaLower[] = "alphabetic";
constexpr char kSourceAlphaUpper[] = "ALPHABETIC";
constexpr char kNumPagesName[] = "NumPages";

// NumberToText modes.
constexpr int kModeDecimal = 1;
constexpr int kModeRomanUpper = 2;
constexpr int kModeRomanLower = 3;
constexpr int kModeAlphaUpper = 4;
constexpr int kModeAlphaLower = 5;

} // namespace

// The numbering of the section wins over the object: with wpPageNumberArabic the number 4 gives
// "4" even when the source of the object says "ROMAN". Only wpPageNumberDefault lets the source
// text decide, and there 4 with "ROMAN" goes through NumberToText in mode 2. Without data the mode
// stays at the default as well.
void TWPRTFEngineEdit::GetPageNumberText(int32_t Number, TWPTextObj* obj, QString& Result,
                                         int32_t SectionID) {
    TWPRTFSectionNumbering mode = wpPageNumberDefault;
    if (HasData()) {
        TWPRTFDataCollectionBase* doc = RTFData();
        TWPRTFSectionProps* section = nullptr;
        // SectionID 0 and an object named NumPages both take the numbering of the document's
        // header record, so the text of NumPages does not change with the section it stands in. An
        // ID without section properties leaves the mode at the default.
        if (SectionID == 0 || (obj && obj->Name() == QLatin1String(kNumPagesName)))
            section = doc->Header();
        else
            section = doc->GetSectionProps(SectionID);
        if (section) mode = section->PageNumberingMode();
    }
    switch (mode) {
    case wpPageNumberArabic:
        Result = QString::number(Number);
        return;
    case wpPageNumberRomanLowerCase:
        Result = NumberToText(Number, kModeRomanLower);
        return;
    case wpPageNumberRomanUpperCase:
        Result = NumberToText(Number, kModeRomanUpper);
        return;
    case wpPageNumberDefault:
        break;
    }
    // A null object is allowed: no name matches then, and the number comes out decimal in the last
    // branch.
    const QString source = obj ? obj->Source() : QString();
    if (source.contains(QLatin1String(kSourceRomanUpper)))
        Result = NumberToText(Number, kModeRomanUpper);
    else if (source.contains(QLatin1String(kSourceRomanLower)))
        Result = NumberToText(Number, kModeRomanLower);
    else if (source.contains(QLatin1String(kSourceArabicDash)))
        Result = QStringLiteral("- %1 -").arg(Number);
    else if (source.contains(QLatin1String(kSourceAlphaLower)))
        Result = NumberToText(Number, kModeAlphaLower);
    else if (source.contains(QLatin1String(kSourceAlphaUpper)))
        Result = NumberToText(Number, kModeAlphaUpper);
    else
        Result = NumberToText(Number, kModeDecimal);
}

// ---------------------------------------------------------------------------
// Tables

int32_t TWPRTFEngineEdit::CombineAdjacentTables(TParagraph* StartPar, bool OnlyThis) {
    // Each run of tables is folded into its first table, and the result counts the joins: three
    // tables in a row become one and give 2. The loop follows NextPar() and does not go down into
    // cells, so a table nested in a cell is reached only when the walk starts there.
    if (!HasData()) return 0;
    TWPRTFDataCursor* cur = Cursor();
    TParagraph* par = StartPar;
    if (!par) {
        if (OnlyThis) {
            par = cur->active_paragraph;
            // From the cursor the climb ends at the innermost table around it. Outside a table it
            // runs out of parents, par becomes null and the result is 0.
            while (par && par->ParagraphType() != wpIsTable)
                par = par->ParentPar();
        } else if (TWPRTFDataBlock* block = cur->RTFData() ? cur->RTFData() : Body()) {
            par = block->_FFirstPar();
        }
    }
    int32_t joins = 0;
    while (par) {
        if (par->ParagraphType() == wpIsTable) {
            TParagraph* next = par->NextPar();
            while (next && next->ParagraphType() == wpIsTable) {
                // Both tables are recorded before the rows move, because the undo buffer has to
                // hold them as they were. RecordUndo does nothing when the block records no undo.
                RecordUndo(par, wpuReplaceParTotal, wputAny);
                RecordUndo(next, wpuInsertPar, wputAny);
                if (TParagraph* rows = next->ChildPar()) {
                    // The rows are taken out of `next` before it is deleted further down; still
                    // linked, they would be children of a paragraph that goes away.
                    rows->UnlinkParagraphList();
                    if (TParagraph* last = par->LastChild())
                        last->SetNextPar(rows);
                    else
                        par->AppendChild(rows);
                }
                // The cursor must not stay in the table that goes.
                if (cur->active_paragraph == next) {
                    cur->active_paragraph = par;
                    // The old offset counted characters of the deleted paragraph and means nothing
                    // in this one. A cursor inside a cell needs no change, as its paragraph moves
                    // along with the rows.
                    cur->active_posinpar = 0;
                }
                next->DeleteParagraph();
                ++joins;
                // Read again from `par`, since the old `next` is gone; a third table that has now
                // moved up is joined in the same loop.
                next = par->NextPar();
            }
        }
        if (OnlyThis) break;
        par = par->NextPar();
    }
    if (joins > 0) RTFData()->ReformatAll(false);
    return joins;
}

// Counts the tables for which CreateMergedCells reports success, not the cells. StartPar is where
// the walk begins, not its limit: it goes on from there through Next() until no paragraph is left.
// The layout is redone once at the end, and only when something was merged.
int32_t TWPRTFEngineEdit::CreateMergeCells(TParagraph* StartPar) {
    if (!HasData()) return 0;
    TParagraph* par = StartPar;
    if (!par) {
        TWPRTFDataBlock* block = Cursor()->RTFData() ? Cursor()->RTFData() : Body();
        if (block) par = block->_FFirstPar();
    }
    int32_t created = 0;
    for (TParagraph* p = par; p; p = p->Next())
        if (p->ParagraphType() == wpIsTable && p->CreateMergedCells()) ++created;
    if (created > 0) RTFData()->ReformatAll(false);
    return created;
}

// ---------------------------------------------------------------------------
// Selection summary

bool TWPRTFEngineEdit::Selected() {
    return HasData() && Cursor()->IsSelected(true);
}

// One pass over the selection collects everything: the first paragraph and the first character
// become the reference, and a later one that deviates sets the flag for that property. Comparing
// with the first is enough, since values that all equal it equal each other. Without a selection D
// is left untouched.
bool TWPRTFEngineEdit::GetBlockAttr(TWPBlockAttribute& D, bool IgnoredValue) {
    (void)IgnoredValue;
    if (!Selected()) return false;
    TWPRTFDataCursor* cur = Cursor();
    // The character part. An unformatted character (index 0), and every
    // code a character leaves open, stands for the document's plain-text
    // attributes.
    TWPRTFDataCollectionBase* doc = RTFData();
    TWPAttrCache* cache = doc->RTFProps() ? doc->RTFProps()->Attributes() : nullptr;
    const TWPCharAttr plain = doc->ANSITextAttr() ? doc->ANSITextAttr()->CA() : TWPCharAttr{};
    constexpr std::array<int, 4> charCodes = {WPAT_CharFont, WPAT_CharFontSize, WPAT_CharColor,
                                              WPAT_CharBGColor};
    std::array<bool, 4> charDiffers{};
    std::optional<TWPCharAttr> firstChar;
    // All bits set is the neutral start for the AND in readChar; line by line the characters can
    // only clear bits.
    uint32_t commonStyle = 0xFFFFFFFFu;
    auto readChar = [&](uint32_t word) {
        TWPCharAttr a;
        // The low 24 bits are the index of the attribute record. The bits above carry marks of the
        // character and must be cut off before the cache is asked.
        if (cache && (word & 0xFFFFFFu) != 0) cache->GetCharAttr(word & 0xFFFFFFu, a);
        for (int code : charCodes)
            if (!a.HasCode(code) && plain.HasCode(code)) a.SetCode(code, plain.Value(code));
        // A style counts when it is both switched on and covered by the mask: on 3 with mask 1
        // gives 1, and a following character with on 5 and mask 5 keeps that 1. Styles are not
        // filled in from the plain-text attributes, unlike the four codes above.
        const uint32_t on = a.HasCode(WPAT_CharStyleON) ? a.Value(WPAT_CharStyleON) : 0;
        const uint32_t mask = a.HasCode(WPAT_CharStyleMask) ? a.Value(WPAT_CharStyleMask) : 0;
        commonStyle &= on & mask;
        if (!firstChar) {
            firstChar = a;
            return;
        }
        for (size_t i = 0; i < charCodes.size(); ++i)
            if (a.HasCode(charCodes[i]) != firstChar->HasCode(charCodes[i]) ||
                a.Value(charCodes[i]) != firstChar->Value(charCodes[i]))
                charDiffers[i] = true;
    };

    struct Code {
        uint8_t code;
        bool TWPBlockAttribute::*flag;
    };
    static const std::array<Code, 11> codes = {{
        {WPAT_Alignment, &TWPBlockAttribute::AlignmentDiffers},
        {WPAT_IndentFirst, &TWPBlockAttribute::IndentFirstDiffers},
        {WPAT_IndentLeft, &TWPBlockAttribute::IndentLeftDiffers},
        {WPAT_IndentRight, &TWPBlockAttribute::IndentRightDiffers},
        {WPAT_SpaceBefore, &TWPBlockAttribute::SpaceBeforeDiffers},
        {WPAT_SpaceAfter, &TWPBlockAttribute::SpaceAfterDiffers},
        {WPAT_SpaceBetween, &TWPBlockAttribute::SpaceBetweenDiffers},
        {WPAT_FGColor, &TWPBlockAttribute::FGColorDiffers},
        {WPAT_ShadingValue, &TWPBlockAttribute::ShadingValueDiffers},
        {WPAT_ParID, &TWPBlockAttribute::ParIDDiffers},
        {WPAT_BorderFlags, &TWPBlockAttribute::BorderFlagsDiffers},
    }};
    // Optional rather than a plain number, because 0 is a valid value and must not look like
    // "nothing read yet".
    std::array<std::optional<int32_t>, codes.size()> first;
    for (const Code& c : codes)
        D.*(c.flag) = false;
    std::optional<int32_t> firstStyle;
    D.BaseStyleDiffers = false;
    bool inTable = false, outside = false;
    cur->CallForSelectedText(
        this, {},
        [&](void*, TParagraph* par, bool IsParent, int32_t, int32_t, bool&) {
            // Tables and rows hold no text of their own; their attributes would report differences
            // the user cannot see in the selected text. Cells pass this test.
            if (IsParent || !par || IsStructurePar(par)) return;
            if (CellOf(par))
                inTable = true;
            else
                outside = true;
            for (size_t i = 0; i < codes.size(); ++i) {
                // An attribute that is not set reads as 0, so it does not differ from one
                // explicitly set to 0.
                const int32_t value = par->AGetDef(codes[i].code, 0);
                if (!first[i])
                    first[i] = value;
                else if (*first[i] != value)
                    D.*(codes[i].flag) = true;
            }
            if (!firstStyle)
                firstStyle = par->Style();
            else if (*firstStyle != par->Style())
                D.BaseStyleDiffers = true;
        },
        [&](void*, uint32_t& word, TParagraph*, int32_t, bool&) { readChar(word); }, {}, {});
    D.FontDiffers = charDiffers[0];
    D.SizeDiffers = charDiffers[1];
    D.ColorDiffers = charDiffers[2];
    D.BGColorDiffers = charDiffers[3];
    // If no character was read, commonStyle still has all its bits set and would claim every
    // style, hence the 0.
    D.UnionStyle = firstChar ? commonStyle : 0;
    D.ParInTableDiffers = inTable && outside;
    return true;
}

} // namespace verbora
