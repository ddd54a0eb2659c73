// The RTF reader's command handler: one dispatch on the action number of
// the control word, with the character, paragraph, tab, border, shading,
// inline object and paragraph-end commands, and the document words the
// parser itself needs (code page, Unicode skip count, default font).
#include "engine/formats/rtf_reader.h"

#include "engine/document/document_collection.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"

#include <cmath>
#include <cstdlib>

namespace verbora {

namespace {

// Bits of the character style word, by command.
constexpr int32_t kBold = 1, kItalic = 2, kUnderline = 4, kStrike = 8, kSuper = 16, kSub = 32,
                  kHidden = 64, kCaps = 128, kSmallCaps = 256, kLower = 512, kDoubleStrike = 2048,
                  kProtected = 8192;

// Clamps a 64-bit intermediate into the int32_t range, so callers can scale a file value without
// overflow. A wphzline height of 200000000 times 20 is 4000000000 and comes out as 2147483647.
int32_t Saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

// Looks up the engine's colour number for an index of the file's colour table; an index outside 0
// to 1025 gives 0. A result of 0 is therefore ambiguous, and callers deal with it themselves: cb
// asks FColorMapTableDefined first, while cbpat and cfpat put black in its place.
int32_t TWPRTFReader::MapColor(int32_t nr) const {
    return nr >= 0 && nr <= 1025 ? FColorMapTable[size_t(nr)] : 0;
}

// Gives the engine font number for a font number of the file, or -1 when the file's table has no
// such entry.
int32_t TWPRTFReader::FontNr(int32_t rtfNr) const {
    auto it = FFonts.constFind(rtfNr);
    return it == FFonts.constEnd() ? -1 : it->Fontnr;
}

// Switches style bits on or off: in a style definition on the style being
// read, else on the current characters.
void TWPRTFReader::CharStyleWord(int32_t bits, int32_t value, uint16_t clearBits) {
    // While a style definition is read, only the style changes. The return keeps the current
    // characters as they are, and it comes before the option test, so styles keep their bits even
    // when FOptIgnoreFontStyle is set.
    if (FReadingStyle) {
        if (clearBits) FReadingStyle->ASetCharStyle(false, clearBits);
        FReadingStyle->ASetCharStyle(value > 0, uint16_t(bits));
        return;
    }
    if (FOptIgnoreFontStyle) return;
    // The bits that exclude the new ones go first. Superscript on arrives as bits 16 with
    // clearBits 32, so an earlier subscript is gone before superscript is set.
    if (clearBits) CharRec().SetCharStyles(clearBits, 0);
    // The first argument selects the bits to change and the second gives their new state, so the
    // other style bits stay as they are.
    CharRec().SetCharStyles(bits, value != 0 ? bits : 0);
    // Edits of CharRec() in these handlers end with ApplyCharAttr(); a new character word has to
    // do the same after its last change.
    ApplyCharAttr();
}

// The same word has two jobs: inside the font table it opens a new entry, elsewhere it selects a
// font for the style or the characters that follow.
void TWPRTFReader::SelectFont(int32_t n) {
    if (Dest() == rdsFontTbl) {
        aktnr = n;
        // Charset, family and alternative name are reset so that an entry that leaves them out
        // does not take over those of the entry before it. The fcharset and family words fill them
        // in afterwards.
        aktCharset = -1;
        aktFamily = 0;
        aktAltFont.clear();
        return;
    }
    // Font numbers from 0 to 31999 are accepted. Any other number, like one missing from the table
    // or without an engine font, leaves the current font in place.
    if (OptIgnoreFonts() || n < 0 || n > 31999) return;
    auto it = FFonts.constFind(n);
    if (it == FFonts.constEnd() || it->Fontnr < 0) return;
    if (FReadingStyle) {
        FReadingStyle->ASet(WPAT_CharFont, it->Fontnr);
        // A charset below 1 removes the attribute instead of being stored, so the charset of the
        // previously selected font cannot stay behind on the new one.
        if (it->Charset >= 1)
            FReadingStyle->ASet(WPAT_CharCharset, it->Charset);
        else
            FReadingStyle->ADel(WPAT_CharCharset);
        return;
    }
    CharRec().SetFont(it->Fontnr);
    if (it->Charset >= 1)
        CharRec().SetIntValue(WPAT_CharCharset, it->Charset);
    else
        CharRec().DelIntValue(WPAT_CharCharset);
    ApplyCharAttr();
    NoteFontName();
    // The bytes after the font change are text in that font's code page, so decoding changes with
    // the font. A font named in a style definition returned earlier and leaves the decoding alone.
    SetFontCodePage(it->CodePage);
}

// Chooses the code page for the text bytes: the font's own if it has one, else the one from the
// options, else that of charset 0. With a font page of 1251 the result is 1251; with 0 and an
// option of 1252 it is 1252.
void TWPRTFReader::SetFontCodePage(int32_t fontCodePage) {
    if (fontCodePage > 0)
        FCurrentCodePage = fontCodePage;
    else if (OptCodePage() >= 1)
        FCurrentCodePage = OptCodePage();
    else
        FCurrentCodePage = CharsetToCodePage(0);
    // The group's stack entry holds a second copy, which has to agree with the reader's own value.
    FStack->FCurrentCodePage = FCurrentCodePage;
}

void TWPRTFReader::Plain() {
    // The word belongs to text, so meeting it in the font or colour table ends that destination.
    // This is done before the style test and so does not depend on it.
    if (Dest() == rdsFontTbl || Dest() == rdsColorTable) SetDest(rdsNorm);
    if (FReadingStyle) return;
    FLoadAsDeletedText = false;
    // The default attributes go in first, then font, charset and size are laid over them; in the
    // other order the defaults would be applied over the font just chosen.
    CharRec().SetCharAttr(DefAttrCharAttr);
    if (!OptIgnoreFonts()) {
        // Two numbers describe the default font: FDefaultFontNr is the engine's and goes straight
        // into the record, FDefaultFontNrMap is the file's and is the key into FFonts for charset
        // and code page. They must not be exchanged.
        if (FDefaultFontNr >= 0) CharRec().SetFont(FDefaultFontNr);
        auto it = FFonts.constFind(FDefaultFontNrMap);
        const bool known = FDefaultFontNrMap >= 0 && it != FFonts.constEnd();
        if (known && it->Charset >= 1) CharRec().SetIntValue(WPAT_CharCharset, it->Charset);
        CharRec().SetFontSize(kRTFPlainFontSize);
        // Back in the default font, bytes are read in its code page again.
        if (known) SetFontCodePage(it->CodePage);
    }
    ApplyCharAttr();
    NoteFontName();
}

// Handles sl and slmult, which may come in either order. The last value of each is remembered, so
// whichever comes second can turn the distance into a multiple of the line height.
void TWPRTFReader::LineSpacing(int32_t id, int32_t value) {
    // Converts 240ths of a line to percent: 360 gives 150 and 276 gives 115. The sign is dropped.
    // WPAT_SpaceBetween is removed because a paragraph carries either a distance or a percentage,
    // and the sl branch removes WPAT_LineHeight in the same way.
    auto multiple = [this](int32_t n) {
        int32_t lh;
        // In a style, single spacing is stored as 0; outside a style the same 240 is stored as
        // 100.
        if (FReadingStyle && n == 240)
            lh = 0;
        else
            lh = int32_t(std::abs(std::nearbyint(double(n) / 240.0 * 100.0)));
        if (FReadingStyle) {
            FReadingStyle->ADel(WPAT_SpaceBetween);
            FReadingStyle->ASetNeutral(WPAT_LineHeight, lh);
        } else {
            DelParAttr(WPAT_SpaceBetween);
            SetParAttrNeutral(WPAT_LineHeight, lh);
        }
    };
    if (id == rtfaSl) {
        // A value of 1000 is treated like 0.
        const int32_t n = value == 1000 ? 0 : value;
        lastSpaceBetween = n;
        lastSpaceBetweenHasValue = true;
        // A negative lastSpaceSLMULT means that no slmult came before this word, so a following
        // one may still change how the value is read.
        FSLWaiting = lastSpaceSLMULT < 0;
        if (lastSpaceSLMULT == 1) {
            multiple(n);
        } else if (FReadingStyle) {
            FReadingStyle->ADel(WPAT_LineHeight);
            FReadingStyle->ASet(WPAT_SpaceBetween, n);
        } else {
            DelParAttr(WPAT_LineHeight);
            SetParAttrNeutral(WPAT_SpaceBetween, n);
        }
        // A remembered slmult serves one sl only; -1 marks it as used.
        lastSpaceSLMULT = -1;
        return;
    }
    // "slmult"
    lastSpaceSLMULT = value;
    // For sl360 followed by slmult1, the first word stored 360 as a distance; this line removes it
    // and sets a line height of 150 percent. Without a waiting sl, the multiplier is only kept for
    // the next one.
    if (FSLWaiting && value == 1 && lastSpaceBetweenHasValue) multiple(lastSpaceBetween);
    FSLWaiting = false;
}

// Works in two steps: a side word or box records which border is meant in ReadingBorder,
// ReadingBorderValue and ReadingBorderRange, and the style, width, colour and spacing words after
// it act on that choice. The choice stays until the next side word or box, so the order of the
// words matters.
void TWPRTFReader::Border(int32_t id, int32_t value) {
    // The tables share one index, the side number in ReadingBorder: left, top, right, bottom, V,
    // H, the two diagonals and bar. Side 3, for instance, has flag 8 and the attributes ending in
    // B. The flags are not in rising order, so a change to one table must keep the positions of
    // the others.
    static constexpr int32_t kSideFlag[] = {1, 2, 4, 8, 128, 256, 16, 32, 64};
    static constexpr uint8_t kType[] = {
        WPAT_BorderTypeL,       WPAT_BorderTypeT,       WPAT_BorderTypeR,
        WPAT_BorderTypeB,       WPAT_BorderTypeV,       WPAT_BorderTypeH,
        WPAT_BorderTypeDiaTLBR, WPAT_BorderTypeDiaTRBL, WPAT_BorderTypeBar};
    static constexpr uint8_t kWidth[] = {
        WPAT_BorderWidthL,       WPAT_BorderWidthT,       WPAT_BorderWidthR,
        WPAT_BorderWidthB,       WPAT_BorderWidthV,       WPAT_BorderWidthH,
        WPAT_BorderWidthDiaTLBR, WPAT_BorderWidthDiaTRBL, WPAT_BorderWidthBar};
    static constexpr uint8_t kColor[] = {
        WPAT_BorderColorL,       WPAT_BorderColorT,       WPAT_BorderColorR,
        WPAT_BorderColorB,       WPAT_BorderColorV,       WPAT_BorderColorH,
        WPAT_BorderColorDiaTLBR, WPAT_BorderColorDiaTRBL, WPAT_BorderColorBar};
    // 11 stands for the box around the whole paragraph. It lies outside the side tables, so the
    // tables may be indexed only when side is true.
    const bool box = ReadingBorder == 11;
    const bool side = ReadingBorder >= 0 && ReadingBorder <= 8;
    const bool v4 = int(FWrittenByVerboraVersion) == 4;
    // Files of engine versions above 0 and below 5 use one width and one colour for all sides, and
    // version 4 also uses one type. Version 0 does not count as old and gets the attributes per
    // side.
    const bool old = FWrittenByVerboraVersion > 0 && FWrittenByVerboraVersion < 5;
    // Row and cell borders go to the row style and the style of the cell
    // being defined.
    TWPTextStyle* tableTarget = nullptr;
    int32_t* cellBorder = nullptr;
    // The comparison relies on the style, width, colour and spacing words coming after the side
    // words in the action numbers. Range 1 is the row and range 2 the cell.
    if (id >= rtfaBrdrs && (ReadingBorderRange == 1 || ReadingBorderRange == 2) && side &&
        FStack->InTable && !FReadingStyle) {
        TWPRTFTableStack* L = CurrentTableStack();
        if (ReadingBorderRange == 1) {
            // The row style takes the border directly. A cell gets a target only while CellCount
            // is within kMaxCell; beyond that no target is set, and the paragraph part below
            // ignores the word because its range is not 0.
            tableTarget = L->FTableRowStyle.get();
        } else if (L->FRowTbl.CellCount <= TWPRTFReadTable::kMaxCell) {
            tableTarget = L->CurrentCell();
            cellBorder = &L->FRowTbl.CellBorder[size_t(L->FRowTbl.CellCount)];
        }
    }
    if (tableTarget) {
        const uint8_t type = v4 ? WPAT_BorderType : kType[ReadingBorder];
        const uint8_t width = old ? WPAT_BorderWidth : kWidth[ReadingBorder];
        const uint8_t color = old ? WPAT_BorderColor : kColor[ReadingBorder];
        switch (id) {
        case rtfaBrdrs:
            // A style value of 1 sets neither flag nor type, so the border stays as it was.
            if (value == 1) return;
            // The flags of a cell are gathered in the row table's CellBorder slot for that cell,
            // while its style receives only the type. A row keeps its flags in its own style.
            if (cellBorder) {
                *cellBorder |= ReadingBorderValue;
                if (value != 0) tableTarget->ASet(type, value);
            } else {
                // Flags are added, not replaced: left (1) followed by top (2) leaves 3.
                tableTarget->ASetAdd(WPAT_BorderFlags, ReadingBorderValue);
                if (value != 0) {
                    tableTarget->ASet(type, value);
                    tableTarget->ASet(WPAT_BorderType, value);
                }
            }
            return;
        case rtfaBrdrw:
            // Zero and negative widths are ignored and large ones are cut, so 900 is stored as
            // 750.
            if (value > 0) tableTarget->ASet(width, std::min(value, 750));
            return;
        case rtfaBrdrcf:
            if (value != 0) tableTarget->ASet(color, MapColor(value));
            return;
        case rtfaBrsp: {
            static constexpr uint8_t kPad[] = {WPAT_PaddingLeft, WPAT_PaddingTop, WPAT_PaddingRight,
                                               WPAT_PaddingBottom};
            // Only the first four sides have a padding attribute, and the limit of 3 also keeps
            // the index inside kPad. Spacing words for a cell border are passed over here.
            if (!cellBorder && value != 0 && ReadingBorder <= 3)
                tableTarget->ASet(old ? WPAT_PaddingAll : kPad[ReadingBorder], value);
            return;
        }
        default:
            break;
        }
    }
    // Outside a style the value goes to the paragraph, if there is one to take it, and to the
    // group's stack entry, so the two agree.
    auto setPar = [this](uint8_t code, int32_t v) {
        if (FReadingStyle) {
            FReadingStyle->ASet(code, v);
            return;
        }
        if (TParagraph* p = ParForAttr()) p->ASet(code, v);
        FStack->ASet(code, v);
    };
    switch (id) {
    case rtfaBox:
        ReadingBorderRange = 0;
        ReadingBorder = 11;
        ReadingBorderValue = 512;
        return;
    case rtfaBrdrl:
    case rtfaTrbrdrl:
    case rtfaClbrdrl:
    case rtfaTsbrdrl:
        // The range is the distance from the paragraph's side word: 0 paragraph, 1 row, 2 cell, 3
        // the table style word. This depends on the four action numbers being consecutive. Range 3
        // has no target, so the words that follow it store nothing.
        ReadingBorderRange = id - rtfaBrdrl;
        ReadingBorder = value;
        ReadingBorderValue = value >= 0 && value <= 8 ? kSideFlag[value] : 0;
        return;
    case rtfaBrdrs: { // border style
        // Row and cell words that found no table target end here, so a border meant for a table
        // cannot land on the paragraph.
        if (value == 1 || ReadingBorderRange != 0) return;
        uint8_t type = WPAT_BorderType;
        if (!v4 && side) type = kType[ReadingBorder];
        if (!box && !side) return;
        if (FReadingStyle)
            FReadingStyle->ASetAdd(WPAT_BorderFlags, ReadingBorderValue);
        else
            SetParAttrAdd(WPAT_BorderFlags, ReadingBorderValue);
        // A value of 0 still switches the side on through the flag above but leaves the type
        // untouched.
        if (value != 0) setPar(type, value);
        return;
    }
    case rtfaBrdrw: { // width
        const int32_t n = std::clamp(value, 0, 750);
        if (ReadingBorderRange != 0 || n == 0) return;
        uint8_t code = WPAT_BorderWidth;
        // Old files set the common width whichever side was named. Newer ones need a valid side or
        // the box, and for the box the common attribute is kept.
        if (!old && side)
            code = kWidth[ReadingBorder];
        else if (!old && !box)
            return;
        setPar(code, n);
        return;
    }
    case rtfaBrdrcf: { // colour
        if (value == 0 || ReadingBorderRange != 0) return;
        uint8_t code = WPAT_BorderColor;
        if (!old && side)
            code = kColor[ReadingBorder];
        else if (!old && !box)
            return;
        setPar(code, MapColor(value));
        return;
    }
    case rtfaBrsp: { // spacing
        int32_t n = value;
        uint8_t code = 0;
        if (old) {
            code = WPAT_PaddingAll;
            // Version 3.0 spacing is scaled by 2.5, so 40 becomes 100; the product is rounded in
            // 64 bits and then clamped.
            if (FWrittenByVerboraVersion == 3.0) n = Saturate(std::llround(double(n) * 2.5));
        } else if (box) {
            code = WPAT_PaddingAll;
        } else {
            switch (ReadingBorder) {
            case 0:
                code = WPAT_PaddingLeft;
                break;
            case 1:
                code = WPAT_PaddingTop;
                break;
            case 2:
                code = WPAT_PaddingRight;
                break;
            case 3:
                code = WPAT_PaddingBottom;
                break;
            // The inner lines, the diagonals and the bar have no padding attribute; code stays 0
            // and nothing is stored.
            default:
                break;
            }
        }
        if (n != 0 && code != 0 && ReadingBorderRange == 0) setPar(code, n);
        return;
    }
    default:
        return;
    }
}

// Puts a character into the text as an object whose CParam is the character code. The paragraph is
// prepared first because the object needs one to stand in.
void TWPRTFReader::InsertUnicodeObject(int32_t code) {
    PrepareParagraph();
    FlushHighSurrogate(); // a lone half stays before the object
    if (TWPTextObj* o =
            AppendTextObject(wpobjTextObject, QStringLiteral("UNICODEC"), false, false, QString()))
        o->SetCParam(code);
}

void TWPRTFReader::InsertFieldObject(const char* name) {
    PrepareParagraph();
    FlushHighSurrogate(); // a lone half stays before the object
    AppendTextObject(wpobjTextObject, QLatin1String(name), false, false, QString());
}

// Builds the line from the width, colour and offsets that earlier words left in the FHorzLine
// fields, so those words have to come before the one that draws it.
void TWPRTFReader::HorizontalLine(int32_t heightTwips) {
    PrepareParagraph();
    FlushHighSurrogate(); // a lone half stays before the object
    if (TWPTextObj* o = AppendTextObject(wpobjHorizontalLine, QString(), false, false, QString())) {
        o->SetHeight(heightTwips);
        o->SetWidth(FHorzLineWidth);
        o->SetIParam(FHorzLineColor);
        o->SetCParam(FHorzLineOffsets);
    }
    // The settings serve one line. They are cleared even if no object was made, so the next line
    // does not inherit them.
    FHorzLineWidth = FHorzLineColor = FHorzLineOffsets = 0;
}

// The document words the parser needs; the page, section and code-page
// words are PageCommand's (rtf_reader_sections.cpp).
void TWPRTFReader::SectionCommand(int32_t id, int32_t value, bool sectionWord) {
    (void)sectionWord;
    switch (id) {
    case rtfaProptype:
        FPropType = value;
        break;
    case rtfaUc:
        // The number of fallback characters to skip after a Unicode character is kept between 0
        // and 16, so a value of -1 becomes 0 and 50 becomes 16.
        FUNICharCount = std::clamp(value, 0, 16);
        break;
    case rtfaDeff:
        // Only notes the number from the file; Plain() works with FDefaultFontNr and
        // FDefaultFontNrMap, not with this field.
        FDefaultFontNrDEFF = value;
        break;
    default:
        break;
    }
}

// Character words: font, size, colours, effects, positions and spacing of
// the characters that follow.
bool TWPRTFReader::CharacterCommand(int32_t ActionID, int32_t v) {
    // The result tells ProcessRTFCommand whether the word was a character word. A word that is
    // recognised but has no effect in the current state still returns true, so that no later
    // handler picks it up.
    switch (ActionID) {
    case rtfaPlain:
        Plain();
        break;
    case rtfaB:
        CharStyleWord(kBold, v);
        break;
    case rtfaI:
        CharStyleWord(kItalic, v);
        break;
    case rtfaUl:
        if (FReadingStyle) {
            FReadingStyle->ASetCharStyle(v > 0, kUnderline);
        } else if (!FOptIgnoreFontStyle) {
            // Switching on removes the underline mode, because switching off stores mode 200;
            // without the removal ul after ul0 would keep that 200. Switching off also drops the
            // underline colour.
            if (v != 0) {
                CharRec().DelIntValue(WPAT_UnderlineMode);
                CharRec().SetCharStyles(kUnderline, kUnderline);
            } else {
                CharRec().SetCharStyles(kUnderline, 0);
                CharRec().SetIntValue(WPAT_UnderlineMode, 200);
                CharRec().DelIntValue(WPAT_UnderlineColor);
            }
            ApplyCharAttr();
        }
        break;
    case rtfaUld:
        if (FReadingStyle) {
            FReadingStyle->ASet(WPAT_UnderlineMode, v);
        } else if (!FOptIgnoreFontStyle) {
            CharRec().SetIntValue(WPAT_UnderlineMode, v);
            ApplyCharAttr();
        }
        break;
    case rtfaUlc:
        if (FReadingStyle) {
            FReadingStyle->ASet(WPAT_UnderlineColor, MapColor(v));
        } else {
            if (v == 0)
                CharRec().DelIntValue(WPAT_UnderlineColor);
            else
                CharRec().SetIntValue(WPAT_UnderlineColor, MapColor(v));
            ApplyCharAttr();
        }
        break;
    case rtfaF:
        SelectFont(v);
        break;
    case rtfaFldlock:
        // The lock is recorded on the field's instruction, and only while the field destination
        // itself is being read.
        if (TWPStringBuilderReadRTF* b = FStack->FFieldINST.get(); b && Dest() == rdsField)
            b->FLocked = true;
        break;
    case rtfaFcharset:
        // Completes the font table entry that SelectFont opened; outside the font table the word
        // has no effect.
        if (Dest() == rdsFontTbl) aktCharset = v;
        break;
    case rtfaFnil: // froman, fswiss, fmodern ...
        if (Dest() == rdsFontTbl) aktFamily = v;
        break;
    case rtfaFs:
        // The value is in half points. A value of 24 gives the characters 12.0 points, while a
        // style stores hundredths of a point, 24 times 50, which is 1200. Sizes outside 0 to 1999
        // are dropped.
        if (v > 1999 || v < 0 || LoadOpt(loIgnoreFontSize) || OptIgnoreFontSize()) break;
        if (FReadingStyle) {
            FReadingStyle->ASet(WPAT_CharFontSize, v * 50);
        } else {
            CharRec().SetFontSize(float(v) / 2.0f);
            ApplyCharAttr();
            if (Dest() == rdsFootnote) FFootnoteSizeGiven = true;
        }
        break;
    case rtfaCf:
        if (FReadingStyle) {
            FReadingStyle->ASet(WPAT_CharColor, MapColor(v));
        } else {
            CharRec().SetColorNr(MapColor(v));
            ApplyCharAttr();
        }
        break;
    case rtfaCb: {
        // The range test comes first because the index is used directly on FColorMapTableDefined.
        const bool given = v >= 0 && v <= 1025 && FColorMapTableDefined[size_t(v)];
        int32_t color = given ? MapColor(v) : -1;
        // An entry that the table did give but that maps to 0 is black; it gets a colour number of
        // its own through AddColor.
        if (given && color == 0) color = FRTFProps->AddColor(0, 0, 0);
        if (FReadingStyle) {
            if (color >= 0)
                FReadingStyle->ASet(WPAT_CharBGColor, color);
            else
                FReadingStyle->ADel(WPAT_CharBGColor);
        } else {
            // A colour the table never gave (the "auto" entry) removes the
            // background instead of painting it black.
            if (color >= 0)
                CharRec().SetBGColorNr(color);
            else
                CharRec().DelIntValue(WPAT_CharBGColor);
            ApplyCharAttr();
        }
        break;
    }
    case rtfaShad: // shadow: bit 64 of the character effect
        if (FReadingStyle) {
            if (v != 0)
                FReadingStyle->ASetAdd(WPAT_CharEffect, 64);
            else
                FReadingStyle->ASetDel(WPAT_CharEffect, 64);
        } else {
            // The current effect is read first so that its other bits survive: 65 with shadow off
            // becomes 1. When nothing remains, as with 64, the attribute is removed instead of
            // being stored as 0.
            int32_t e = 0;
            CharRec().GetCharEffect(e);
            e = v != 0 ? (e | 64) : (e & ~64);
            if (e == 0)
                CharRec().DelIntValue(WPAT_CharEffect);
            else
                CharRec().SetCharEffect(e);
            ApplyCharAttr();
        }
        break;
    case rtfaWpprot:
        CharStyleWord(kProtected, v);
        break;
    case rtfaV:
        CharStyleWord(kHidden, v);
        break;
    case rtfaNosupersub:
        if (FReadingStyle) {
            FReadingStyle->ASetCharStyle(false, kSuper | kSub);
        } else if (!FOptIgnoreFontStyle) {
            CharRec().SetCharStyles(kSuper | kSub, 0);
            ApplyCharAttr();
        }
        break;
    case rtfaSuper:
        // Switching superscript on clears subscript, but super0 leaves a subscript alone. The sub
        // word mirrors this.
        if (v != 0)
            CharStyleWord(kSuper, v, kSub);
        else
            CharStyleWord(kSuper, v);
        break;
    case rtfaSub:
        if (v != 0)
            CharStyleWord(kSub, v, kSuper);
        else
            CharStyleWord(kSub, v);
        break;
    case rtfaUp:
    case rtfaDn: { // up, dn
        int32_t level = 0;
        // Raising and lowering share one attribute, with 32768 added for lowering: up6 gives 6 and
        // dn6 gives 32774. The limit below 32768 keeps the two ranges apart, and values outside it
        // give level 0.
        if (v >= 0 && v < 32768) level = ActionID == rtfaUp ? v : v + 32768;
        if (FReadingStyle) {
            FReadingStyle->ASet(WPAT_CharLevel, level);
        } else {
            CharRec().SetCharLevel(level);
            ApplyCharAttr();
        }
        break;
    }
    case rtfaStrike:
        // Single and double strike exclude each other, so switching one on clears the other, and
        // switching either off clears both.
        if (v != 0)
            CharStyleWord(kStrike, v, kDoubleStrike);
        else
            CharStyleWord(kStrike | kDoubleStrike, 0);
        break;
    case rtfaStriked:
        if (v != 0)
            CharStyleWord(kDoubleStrike, v, kStrike);
        else
            CharStyleWord(kStrike | kDoubleStrike, 0);
        break;
    case rtfaCaps:
        CharStyleWord(kCaps, v);
        break;
    case rtfaScaps:
        CharStyleWord(kSmallCaps, v);
        break;
    case rtfaLower:
        CharStyleWord(kLower, v);
        break;
    case rtfaExpndtw:
        // Character spacing is not taken into styles; the word counts as handled all the same.
        if (!FReadingStyle) {
            CharRec().SetCharSpacing(v);
            ApplyCharAttr();
        }
        break;
    default:
        return false;
    }
    return true;
}

// Paragraph words: indents, alignment, spacing, keeping together,
// protection, tab stops, shading and borders, and the engine's own
// paragraph words.
bool TWPRTFReader::ParagraphCommand(int32_t ActionID, int32_t v) {
    switch (ActionID) {
    case rtfaPard:
        ResetParagraphProps(false);
        break;
    case rtfaLi:
        SetParAttr(WPAT_IndentLeft, v);
        // Records that the note gave an indent of its own; the size and spacing words keep similar
        // marks.
        if (Dest() == rdsFootnote) FFootnoteIndentGiven = true;
        break;
    case rtfaRi:
        SetParAttr(WPAT_IndentRight, v);
        break;
    case rtfaFi:
        SetParAttr(WPAT_IndentFirst, v);
        if (Dest() == rdsFootnote) FFootnoteIndentGiven = true;
        break;
    case rtfaQc:
        // When the current paragraph is a table, the alignment is meant for the text to come. It
        // is kept in the group's attributes and removed from the table paragraph, and
        // FNeedStackAssign marks the group's values as still to be assigned.
        if (!FReadingStyle && FCurrentParagraph && FCurrentParagraph->IsTable()) {
            SetGroupAttrNeutral(WPAT_Alignment, v);
            FCurrentParagraph->ADel(WPAT_Alignment);
            FNeedStackAssign = true;
        } else {
            SetParAttrNeutral(WPAT_Alignment, v);
        }
        break;
    case rtfaVertalt:
        // Inside a table the vertical alignment belongs to the cell being
        // defined.
        if (!FReadingStyle && FStack->InTable &&
            CurrentTableStack()->FRowTbl.CellCount <= TWPRTFReadTable::kMaxCell)
            CurrentTableStack()->CurrentCell()->ASetNeutral(WPAT_VertAlignment, v);
        else
            SetParAttrNeutral(WPAT_VertAlignment, v);
        break;
    case rtfaSb:
        // Negative spacing is raised to 0, here and for the space after.
        SetParAttrNeutral(WPAT_SpaceBefore, std::max(0, v));
        if (Dest() == rdsFootnote) FFootnoteSpaceGiven = true;
        break;
    case rtfaSa:
        SetParAttrNeutral(WPAT_SpaceAfter, std::max(0, v));
        if (Dest() == rdsFootnote) FFootnoteSpaceGiven = true;
        break;
    case rtfaSl:
    case rtfaSlmult:
        LineSpacing(ActionID, v);
        break;
    case rtfaKeep:
        // Keeping lines together is ignored inside tables, as is keepn, which an option can switch
        // off as well.
        if (!FStack->InTable) SetParAttrNeutral(WPAT_ParKeep, 1);
        break;
    case rtfaKeepn:
        if (!FStack->InTable && !Switches.FOptIgnoreKeepN) SetParAttrNeutral(WPAT_ParKeepN, 1);
        break;
    case rtfaWpparprot:
        // A value of 2 protects the paragraph being read, while the other values set a merge mark:
        // 3 is stored as 1 and anything else as 2.
        if (v == 2) {
            PrepareParagraph();
            if (FCurrentParagraph) FCurrentParagraph->ASet(WPAT_ParProtected, 1);
        } else if (InTextDestination()) {
            // A mark inside the style sheet, list table or another table of
            // the file has no paragraph of the text to mark: it would turn
            // the next paragraph of the body into a report group that the
            // file never had.
            FIsMergePar = v == 3 ? 1 : 2;
        }
        break;
    case rtfaTqr:
        // Kind, fill and colour words come before the position and are collected until tx or tb
        // uses them. The mask limits kind and fill to 0 to 7, so a 9 is read as 1.
        FThisTabKind = v & 7;
        break;
    case rtfaTldot:
        FThisTabFill = v & 7;
        break;
    case rtfaTbxcolor:
        FThisTabColor = MapColor(v);
        break;
    case rtfaTx:
    case rtfaTb: {
        // A tb word makes a bar tab whatever kind was collected before it.
        const TTabKind kind = ActionID == rtfaTb ? tkBarTab : TTabKind(FThisTabKind);
        const TTabFill fill = TTabFill(FThisTabFill);
        if (FReadingStyle) {
            FReadingStyle->TabstopAdd(v, kind, fill, FThisTabColor);
        } else {
            if (TParagraph* p = ParForAttr()) p->TabstopAdd(v, kind, fill, FThisTabColor);
            FStack->TabstopAdd(v, kind, fill, FThisTabColor);
            FNeedStackAssign = true;
        }
        // Each tab stop starts again from the defaults, so the settings of one do not carry over
        // to the next.
        FThisTabKind = FThisTabFill = FThisTabColor = 0;
        break;
    }
    case rtfaShading:
        // The value is in hundredths of a percent: 2500 gives 25, and 50 is raised to 1 so that a
        // light shading does not vanish. The absolute value is taken in 64 bits because the
        // smallest int32_t has no positive counterpart there.
        if (v != 0)
            SetParAttrNeutral(WPAT_ShadingValue, std::max(1, int32_t(std::abs(int64_t(v)) / 100)));
        break;
    case rtfaCbpat: {
        int32_t color;
        // A negative value means white, and an index that maps to 0 means black. Both obtain a
        // real colour number through AddColor.
        if (v < 0)
            color = FRTFProps->AddColor(255, 255, 255);
        else if (MapColor(v) != 0)
            color = MapColor(v);
        else
            color = FRTFProps->AddColor(0, 0, 0);
        // With FSwapParColors set, cbpat and cfpat exchange their attributes; the test here and
        // the one in cfpat have to stay opposite.
        SetParAttrNeutral(FSwapParColors ? WPAT_FGColor : WPAT_BGColor, color);
        break;
    }
    case rtfaCfpat: {
        const int32_t color =
            (v < 0 || MapColor(v) == 0) ? FRTFProps->AddColor(0, 0, 0) : MapColor(v);
        SetParAttrNeutral(FSwapParColors ? WPAT_BGColor : WPAT_FGColor, color);
        break;
    }
    case rtfaBgbnil:
        SetParAttrNeutral(WPAT_ShadingType, v == -1 ? 2 : v);
        break;
    case rtfaBox:
    case rtfaBrdrl:
    case rtfaTrbrdrl:
    case rtfaClbrdrl:
    case rtfaTsbrdrl:
    case rtfaBrdrs:
    case rtfaBrdrw:
    case rtfaBrdrcf:
    case rtfaBrsp:
        Border(ActionID, v);
        break;
    case rtfaWpcellfrm:
        if (!OptNoParNames()) {
            PrepareParagraph();
            if (FCurrentParagraph) FCurrentParagraph->ASet(WPAT_PAR_FORMAT, v);
        }
        break;
    case rtfaWpmaxpar:
    case rtfaWpparid:
    case rtfaWpparflg:
        PrepareParagraph();
        if (FCurrentParagraph)
            FCurrentParagraph->ASet(ActionID == rtfaWpparid    ? WPAT_ParID
                                    : ActionID == rtfaWpparflg ? WPAT_ParFlags
                                                               : WPAT_paresK,
                                    v);
        break;
    case rtfaWpparnowwrap:
        SetParAttrNeutral(WPAT_NoWrap, 1);
        break;
    case rtfaWpformatted: // wpformatted: written by engine version 4
        // From here on Border() uses its rules for version 4, with one type, width and colour for
        // all sides, so the word affects only the borders that follow it.
        FWrittenByVerboraVersion = 4.0;
        break;
    case rtfaWpparhide:
        PrepareParagraph();
        if (FCurrentParagraph) {
            if (v != 0)
                FCurrentParagraph->prop.insert(paprHidden);
            else
                FCurrentParagraph->prop.erase(paprHidden);
        }
        break;
    case rtfaWpreadonly:
        if (FWorkRTFData) FWorkRTFData->SetReadonly(v != 0);
        break;
    default:
        return false;
    }
    return true;
}

// Paragraph ends, page breaks, the reading direction and widow control.
bool TWPRTFReader::ParagraphEndCommand(int32_t ActionID, int32_t v) {
    switch (ActionID) {
    case rtfaPar:
        // This option is tested before FIgnoreNext_Par, so paragraph ends that become line breaks
        // do not use up the ignore mark.
        if (FOptParAsNewLine) {
            PutRTFChar(10, false);
            break;
        }
        if (FIgnoreNext_Par) {
            // The mark set by wpignpar swallows exactly one paragraph end.
            FIgnoreNext_Par = false;
            break;
        }
        // A text box's paragraphs are not the body's: its text is dropped,
        // and so are its paragraph ends.
        if (Dest() == rdsSkipText || Dest() == rdsNestRowProps || Dest() == rdsShprslt ||
            Dest() == rdsShpText)
            break;
        // A footnote's paragraphs stay in its text as line breaks instead
        // of splitting the paragraph that holds the footnote.
        if (Dest() == rdsFootnote) {
            PutRTFChar(10, false);
            break;
        }
        FLastWasSTDPar = false;
        ParEnd(false);
        break;
    case rtfaPagebb:
        PrepareParagraph();
        if (FCurrentParagraph) FCurrentParagraph->SetIsNewPage(true);
        break;
    case rtfaPage:
        // A page break inside a shape's text is dropped, like the paragraph ends there.
        if (Dest() == rdsShpText) break;
        PageBreak(v);
        break;
    case rtfaWpignpar:
        FIgnoreNext_Par = true;
        break;
    case rtfaWppage:
        FStartNewPageNextCreatePar = true;
        break;
    case rtfaRtlpar:
        FStack->IsRTLPar = v != 0;
        // The paragraph being read takes the direction at once, not only
        // when a group ends in it.
        if (FCurrentParagraph && !FReadingStyle && !FCurrentParagraph->IsTable()) {
            if (v != 0)
                FCurrentParagraph->prop.insert(paprRightToLeft);
            else
                FCurrentParagraph->prop.erase(paprRightToLeft);
        }
        break;
    case rtfaWidctlpar:
        // On and off have separate bits, 32 for a value of 1 and 64 for the rest, so a paragraph
        // that says "off" differs from one that says nothing. The word is passed over in the style
        // sheet.
        if (Dest() != rdsStyleSheet) SetParAttrAdd(WPAT_ParFlags, v == 1 ? 32 : 64);
        break;
    default:
        return false;
    }
    return true;
}

// Entry point for each control word. Waiting text is stored first, then the row bookkeeping is
// done, then the word is offered to the character, paragraph and paragraph-end handlers in turn,
// and only what they refuse reaches the switch.
void TWPRTFReader::ProcessRTFCommand(int32_t ActionID, int32_t Value, bool SectionWord) {
    // The waiting run of text goes in before any word acts. Most
    // paragraphs wait whole until their end: their text then goes in with
    // exactly the room it takes.
    FRunReady.Par = nullptr;
    // Exact room is requested only when the word ends the very paragraph the run belongs to; in
    // other cases more text may follow, so the room may grow.
    if (FRunPar)
        PutWaitingRun(ActionID == rtfaPar && FRunPar == FCurrentParagraph ? RunRoomKind::Exact
                                                                          : RunRoomKind::Grow);
    lastTagActionID = ActionID;
    // The flag tells whether a pard has come since the last row end; other words leave it as it
    // is. It is updated before the skip test, so words in skipped groups count too.
    if (ActionID == rtfaRow)
        FParAfterRow = false;
    else if (ActionID == rtfaPard)
        FParAfterRow = true;
    // Skipped groups ignore their words except bin: its raw bytes must still be consumed, or they
    // would be parsed as RTF.
    if (Dest() == rdsSkip && ActionID != rtfaBin) return;
    const int32_t v = Value;
    // The first handler that returns true ends the work, so an action number claimed there never
    // reaches a case in the switch below.
    if (CharacterCommand(ActionID, v) || ParagraphCommand(ActionID, v) ||
        ParagraphEndCommand(ActionID, v))
        return;
    switch (ActionID) {
    case rtfaBin:
        // Binary data of v bytes follows; never more than the input holds.
        if (v > 0 && Dest() == rdsPicture && FPicture->pReading) {
            FPicture->HasBinData = true;
            // The data is appended at the end, behind anything the picture already holds.
            FPicture->pData.seek(FPicture->pData.size());
            ReadBytesToStream(&FPicture->pData, v, false);
        } else if (v > 0) {
            // Without a picture to take them, the bytes are read with no target stream, which only
            // moves the input past them.
            ReadBytesToStream(nullptr, v, false);
        }
        break;
    case rtfaRed:
    case rtfaGreen:
    case rtfaBlue:
        ColorComponent(ActionID, v);
        break;
    // The value selects the character: 1 is the en dash (8211), 2 the em dash (8212), and other
    // values give the bullet (8226).
    case rtfaEndash:
        // A note holds its text only: the dash is a character of it.
        if (Dest() == rdsFootnote)
            FCurrentString += QChar(v == 1 ? 8211 : v == 2 ? 8212 : 8226);
        else
            InsertUnicodeObject(v == 1 ? 8211 : v == 2 ? 8212 : 8226);
        break;
    case rtfaFet:
        FEndnotesOnly = v == 1;
        break;
    case rtfaEnddoc:
        FFootnotesAtEnd = v == 1;
        break;
    case rtfaChftn: // chftn; ftnalt (1): the note is an endnote
        if (v == 1) {
            if (Dest() == rdsFootnote) FFootnoteIsEndnote = true;
            break;
        }
        // The automatic number of a note. In the note's own text it is
        // left out (the note object shows its number before the text,
        // raised or not as it stands there, and a blank or tab after the
        // number stays the text's own). In the text it is the mark "#",
        // which the note after it takes as the mark that shows the note's
        // number.
        if (Dest() != rdsFootnote)
            PutRTFChar('#', false);
        else if (FFootnoteNumberAttr < 0)
            FFootnoteNumberAttr = CurrentCharAttr();
        break;
    case rtfaToc:
        if (FReadingStyle) {
            FReadingStyle->ASet(WPAT_ParIsOutline, v);
        } else if (v != 0) {
            // The outline level goes to the current paragraph if PlainPar() accepts it; otherwise
            // it waits in FNextParIsOutline for the next one. A value of 0 removes the level from
            // the current paragraph only.
            if (PlainPar(FCurrentParagraph))
                FCurrentParagraph->ASet(WPAT_ParIsOutline, v);
            else
                FNextParIsOutline = v;
        } else if (FCurrentParagraph) {
            FCurrentParagraph->ADel(WPAT_ParIsOutline);
        }
        break;
    case rtfaWphzlino:
        FHorzLineOffsets = v;
        break;
    case rtfaWphzlinc:
        FHorzLineColor = MapColor(v);
        break;
    case rtfaWphzlinw:
        FHorzLineWidth = v;
        break;
    case rtfaWphzline:
        // The height is multiplied by 20 to give twips, so 2 becomes 40; wphzlinetw already
        // carries twips.
        HorizontalLine(Saturate(int64_t(v) * 20));
        break;
    case rtfaWphzlinetw:
        HorizontalLine(v);
        break;
    // Values up to 3 insert a date, 4 a time and higher ones the page number.
    case rtfaChdate:
        // A note holds its text only: a page or date there is passed over.
        if (Dest() != rdsFootnote) InsertFieldObject(v <= 3 ? "DATE" : v == 4 ? "TIME" : "PAGE");
        break;
    case rtfaS:
    case rtfaCs:
    case rtfaDs:
    case rtfaFn:
    case rtfaAdditive:
    case rtfaSbasedon:
    case rtfaSnext:
    case rtfaShidden:
    case rtfaAutoupd:
    case rtfaSdefault:
        StyleSheetCommand(ActionID, v);
        break;
    // ---- tables
    case rtfaClshdng:
    case rtfaClcbpat:
    case rtfaClcfpat:
    case rtfaClshdnil:
        CellShading(ActionID, v);
        break;
    default:
        // Tables, lists and paragraph numbering are recognised by ranges of action numbers, so a
        // new number must be placed inside the range of its group. The cell shading cases above
        // are matched before the ranges are tried.
        if (ActionID >= rtfaTblstart && ActionID <= rtfaClftswidth) {
            TableCommand(ActionID, v);
        } else if (ActionID >= rtfaListid && ActionID <= rtfaIlvl) {
            ListCommand(ActionID, v);
        } else if (ActionID >= rtfaPnlvl && ActionID <= rtfaPnlvlcont) {
            // Both handlers report whether they took the word, and PageCommand is asked only if
            // ObjectCommand refused. SectionCommand comes last and silently ignores words it does
            // not know.
            PNCommand(ActionID, v);
        } else if (!ObjectCommand(ActionID, v) && !PageCommand(ActionID, v, SectionWord)) {
            // Picture, object, shape and page words first, then the section's.
            SectionCommand(ActionID, v, SectionWord);
        }
        break;
    }
}

} // namespace verbora
