/*
 * Describes the attribute codes by which characters, paragraphs, styles and tables are formatted:
 * a long name, a short name, a value kind and an explanation for each. The position of a row is
 * its only link to its code, since code n sits at index n - 1, so a row inserted or removed in the
 * middle shifts the meaning of all rows after it. A second table names the single bits of the
 * style values in codes 6 and 7; a value of 0x0005 there means bold and underline. Two functions
 * complete the data: one turns a code into its row, the other tells which codes a paragraph takes
 * from its template.
 */
#include "engine/model/attr_codes.h"

namespace verbora {

// One row a line, with its code number at the end.
// clang-format off
const TWPCodeNameRec WPCodeNames[WPAT_CodeCount] = {
    {"CharFont", "cF", wpexFONT, "index of the font in the format tables' font list"}, // 1
    {"CharCharset", "cCS", wpexCHARSET, "character set of the font"}, // 2
    {"CharFontSize", "cS", wpexPT, "font size in 1/100 pt"}, // 3
    {"CharWidth", "cW", wpexInteger, "character scaling value"}, // 4
    {"CharEffect", "cE", wpexBITS, "special character effects (TWPTextEffect)"}, // 5
    {"CharStyleMask", "cSM", wpexBITS, "mask: which style bits code 7 decides; always used together with code 7"}, // 6
    {"CharStyleON", "cSO", wpexBITS, "style bits switched on (table of style bits below)"}, // 7
    {"CharColor", "cC", wpexCOLOR, "text colour, colour-table index"}, // 8
    {"CharBGColor", "cBC", wpexCOLOR, "text background colour, colour-table index"}, // 9
    {"CharSpacing", "cSP", wpexTW, "letter spacing in twips; 0..$8000 expands, larger values compress"}, // 10
    {"CharLevel", "cLVL", wpexInteger, "baseline shift in half points (positive raises)"}, // 11
    {"CharHighlight", "cHigh", wpexInteger, "highlight mode (reserved)"}, // 12
    {"UnderlineMode", "cUL", wpexInteger, "underline mode: 0 off, 1 solid, 2 double, 3 dotted, further kinds above (reserved)"}, // 13
    {"UnderlineColor", "cUC", wpexCOLOR, "underline colour: 0 = text colour, otherwise colour index + 1"}, // 14
    {"TextLanguage", "cB", wpexInteger, "language id of the text (reserved)"}, // 15
    {"CharStyleSheet", "cSTY", wpexInteger, "character style number"}, // 16
    {"IndentLeft", "IL", wpexTW, "left indent, twips (CSS margin-left)"}, // 17
    {"IndentRight", "IR", wpexTW, "right indent, twips (CSS margin-right)"}, // 18
    {"IndentFirst", "IF", wpexTW, "first-line indent relative to the left indent, twips (CSS text-indent)"}, // 19
    {"SpaceBefore", "SB", wpexTW, "space before, twips (CSS margin-top)"}, // 20
    {"SpaceAfter", "SA", wpexTW, "space after, twips (CSS margin-bottom)"}, // 21
    {"LineHeight", "LH", wpexPERCENT, "line height in percent; has priority over code 23"}, // 22
    {"SpaceBetween", "SL", wpexTW, "line spacing in twips: negative = exact, positive = at least"}, // 23
    {"PaddingLeft", "PL", wpexTW, "distance from the left border to the text, twips"}, // 24
    {"PaddingRight", "PR", wpexTW, "distance from the right border to the text, twips"}, // 25
    {"PaddingTop", "PT", wpexTW, "distance from the top border to the text, twips"}, // 26
    {"PaddingBottom", "PB", wpexTW, "distance from the bottom border to the text, twips"}, // 27
    {"WordSpacing", "WS", wpexInteger, "word spacing: 0 default, otherwise percent of an em (ignored for justified text)"}, // 28
    {"Alignment", "AL", wpexInteger, "alignment, TParAlign: paralLeft 0, paralCenter 1, paralRight 2, paralBlock 3"}, // 29
    {"VertAlignment", "VAL", wpexInteger, "vertical alignment of cells, TParVertAlign: paralVertTop, paralVertCenter, paralVertBottom, paprVertJustified"}, // 30
    {"NumberStyle", "NSTY", wpexInteger, "number of the numbering style (a single style or an outline group)"}, // 31
    {"NumberLevel", "NLVL", wpexInteger, "numbering (outline) level, 0..9"}, // 32
    {"NumberMode", "NMOD", wpexInteger, "numbering mode (decimal, roman, letters ...)"}, // 33
    {"NumberTEXTB", "NTB", wpexSTRING, "text before the number (string value)"}, // 34
    {"NumberTEXTA", "NTA", wpexSTRING, "text after the number (string value)"}, // 35
    {"NumberTEXT", "NT", wpexSTRING, "numbering text: the characters U+0000 to U+0008 stand for the numbers of levels 1 to 9, the rest is surrounding text (string value)"}, // 36
    {"Number_STARTAT", "NST", wpexInteger, "start value when the paragraph is the first in its level"}, // 37
    {"Number_ALIGN", "NA", wpexInteger, "number alignment: 0 left, 1 centre, 2 right"}, // 38
    {"Number_SPACE", "NSP", wpexInteger, "minimum distance from the right edge of the number to the paragraph text"}, // 39
    {"NumberFONT", "NF", wpexFONT, "optional font of the number (font index)"}, // 40
    {"NumberFONTSIZE", "NFS", wpexInteger, "optional font size of the number, 1/100 pt"}, // 41
    {"NumberFONTColor", "NFC", wpexPT, "optional colour of the number, colour-table index (the table gives it the kind wpexPT, not wpexCOLOR, so the short-code text form writes it as a plain number)"}, // 42
    {"NumberFONTSTYLES", "NFSty", wpexInteger, "optional style bits of the number"}, // 43
    {"NumberINDENT", "NIND", wpexTW, "old-style number indent"}, // 44
    {"NumberFLAGS", "NFLAGS", wpexInteger, "numbering options"}, // 45
    {"NumberPICTURE", "NPIC", wpexInteger, "reserved for number pictures"}, // 46
    {"Number_Group", "NGrp", wpexInteger, "number group"}, // 47
    {"Number_Abstract", "NAbst", wpexInteger, "abstract ancestor of this number"}, // 48
    {"Number_RES3", "NRes3", wpexInteger, "reserved"}, // 49
    {"BGColor", "bgBC", wpexCOLOR, "background colour, colour-table index"}, // 50
    {"FGColor", "bgFC", wpexCOLOR, "foreground shading colour, colour-table index"}, // 51
    {"ShadingValue", "shadV", wpexPERCENT, "shading percentage"}, // 52
    {"ShadingType", "shadT", wpexInteger, "shading pattern type"}, // 53
    {"BGBitMap", "bgBit", wpexInteger, "background image"}, // 54
    {"BGBitMapMode", "bgBitM", wpexInteger, "bit field for scroll, centre and repeat of the background image"}, // 55
    {"AParRes1", "parres1", wpexInteger, "reserved"}, // 56
    {"AParRes2", "parres2", wpexInteger, "reserved"}, // 57
    {"AParRes3", "parres3", wpexInteger, "reserved"}, // 58
    {"GROUPLEVEL", "grplvl", wpexInteger, "paragraph or row group level"}, // 59
    {"BorderTypeL", "brTL", wpexInteger, "left border line type (none, single, double ...)"}, // 60
    {"BorderTypeT", "brTT", wpexInteger, "top border line type"}, // 61
    {"BorderTypeR", "brTR", wpexInteger, "right border line type"}, // 62
    {"BorderTypeB", "brTB", wpexInteger, "bottom border line type"}, // 63
    {"BorderTypeDiaTLBR", "brTDa", wpexInteger, "diagonal line top-left to bottom-right, line type"}, // 64
    {"BorderTypeDiaTRBL", "brTDb", wpexInteger, "diagonal line top-right to bottom-left, line type"}, // 65
    {"BorderWidthL", "brWL", wpexInteger, "left border width, twips"}, // 66
    {"BorderWidthT", "brWT", wpexInteger, "top border width"}, // 67
    {"BorderWidthR", "brWR", wpexInteger, "right border width"}, // 68
    {"BorderWidthB", "brEB", wpexInteger, "bottom border width"}, // 69
    {"BorderWidthDiaTLBR", "brWDa", wpexInteger, "width of the diagonal top-left to bottom-right"}, // 70
    {"BorderWidthDiaTRBL", "brWDb", wpexInteger, "width of the diagonal top-right to bottom-left"}, // 71
    {"BorderColorL", "brCL", wpexCOLOR, "left border colour"}, // 72
    {"BorderColorT", "brCT", wpexCOLOR, "top border colour"}, // 73
    {"BorderColorR", "brCR", wpexCOLOR, "right border colour"}, // 74
    {"BorderColorB", "brCB", wpexCOLOR, "bottom border colour"}, // 75
    {"BorderColorDiaTLBR", "brCDa", wpexCOLOR, "colour of the diagonal top-left to bottom-right"}, // 76
    {"BorderColorDiaTRBL", "brCDb", wpexCOLOR, "colour of the diagonal top-right to bottom-left"}, // 77
    {"BorderTypeH", "brTH", wpexInteger, "line type of all inner horizontal lines (tables)"}, // 78
    {"BorderWidthH", "brWH", wpexInteger, "width of all inner horizontal lines"}, // 79
    {"BorderColorH", "brCH", wpexCOLOR, "colour of all inner horizontal lines"}, // 80
    {"BorderTypeV", "brTV", wpexInteger, "line type of all inner vertical lines (tables)"}, // 81
    {"BorderWidthV", "brWV", wpexInteger, "width of all inner vertical lines"}, // 82
    {"BorderColorV", "brCV", wpexCOLOR, "colour of all inner vertical lines"}, // 83
    {"BorderTypeBar", "brTBa", wpexInteger, "line type of the bar line"}, // 84
    {"BorderWidthBar", "brWBa", wpexInteger, "width of the bar line"}, // 85
    {"BorderColorBar", "brCBa", wpexCOLOR, "colour of the bar line"}, // 86
    {"BorderType", "brT", wpexInteger, "line type of all lines around the box"}, // 87
    {"BorderWidth", "brW", wpexInteger, "width of all lines"}, // 88
    {"BorderColor", "brC", wpexCOLOR, "colour of all lines"}, // 89
    {"BorderFlags", "brFL", wpexInteger, "which border lines are drawn (border flag bits below); no border is drawn without it"}, // 90
    {"PaddingAll", "Pall", wpexInteger, "padding on all sides; codes 24..27 override it"}, // 91
    {"ParProtected", "ParProtect", wpexInteger, "paragraph may not be edited"}, // 92
    {"ParKeep", "ParKeep", wpexInteger, "keep the paragraph together"}, // 93
    {"ParKeepN", "ParKeepN", wpexInteger, "keep the paragraph with the next"}, // 94
    {"paresD", "resD", wpexInteger, "reserved"}, // 95
    {"paresE", "resE", wpexInteger, "reserved"}, // 96
    {"paresF", "resF", wpexInteger, "reserved"}, // 97
    {"paresG", "resG", wpexInteger, "reserved"}, // 98
    {"paresH", "resH", wpexInteger, "reserved"}, // 99
    {"paresI", "resI", wpexInteger, "reserved"}, // 100
    {"paresJ", "resJ", wpexInteger, "reserved"}, // 101
    {"Box_HPositionMode", "bxHM", wpexInteger, "horizontal position mode: normal, relative, absolute, fixed on the page, alignment"}, // 102
    {"Box_VPositionMode", "bxVM", wpexInteger, "vertical position mode: normal, relative, absolute, fixed on the page"}, // 103
    {"BoxWidth", "bxW", wpexInteger, "box or table width"}, // 104
    {"BoxHeight", "bxH", wpexInteger, "box or table height"}, // 105
    {"BoxMinWidth", "bxMW", wpexInteger, "minimum width"}, // 106
    {"BoxMinHeight", "bxMH", wpexInteger, "minimum height; also the minimum row height"}, // 107
    {"BoxMaxWidth", "bxMxW", wpexInteger, "maximum width"}, // 108
    {"BoxMaxHeight", "bxMxH", wpexInteger, "maximum height; also the exact row height"}, // 109
    {"BoxOverflow", "bxOV", wpexInteger, "overflow"}, // 110
    {"Box_XPos", "bxX", wpexInteger, "reserved"}, // 111
    {"Box_YPos", "bxY", wpexInteger, "reserved"}, // 112
    {"Boy_ZIndex", "bxZ", wpexInteger, "stacking order"}, // 113
    {"Box_TextDistanceX", "bxDistX", wpexInteger, "horizontal distance from the text on both sides of the frame, twips"}, // 114
    {"Box_TextDistanceY", "bxDistY", wpexInteger, "vertical distance from the text, twips"}, // 115
    {"Box_NoWrapMode", "bxNWR", wpexInteger, "switches off wrapping on the left or right side"}, // 116
    {"Box_TextFlow", "bxFlow", wpexInteger, "reserved"}, // 117
    {"Box_Align", "bxA", wpexInteger, "alignment of the box or image; overrides the position"}, // 118
    {"BoxWidth_PC", "bxWpc", wpexInteger, "width of a table or row in 1/100 percent (10000 = 100 %)"}, // 119
    {"BoxMarginLeft", "bxMargL", wpexInteger, "left margin of a table"}, // 120
    {"BoxMarginRight", "bxMargR", wpexInteger, "right margin of a table"}, // 121
    {"Display", "dspl", wpexInteger, "display: none hides; images inline or block"}, // 122
    {"Visibility", "vis", wpexInteger, "visibility: visible, hidden, collapse, inherit"}, // 123
    {"VisibilityOptions", "visO", wpexInteger, "reserved"}, // 124
    {"NoWrap", "nwrap", wpexInteger, "no wrapping: 0 neutral, otherwise a length in characters"}, // 125
    {"ParID", "ID", wpexInteger, "any identifying value"}, // 126
    {"ParFlags", "FL", wpexInteger, "paragraph flags of RTF (styles only)"}, // 127
    {"HTMLSyntax", "HTMSTX", wpexInteger, "flags set by the HTML reader to write HTML instead of CSS syntax"}, // 128
    {"BANDFLAGS_1", "BANDFLAGS_1", wpexInteger, "report band flags"}, // 129
    {"BANDFLAGS_2", "BANDFLAGS_2", wpexInteger, "report band flags"}, // 130
    {"BANDPAR_1", "BANDPAR_1", wpexInteger, "report band parameter"}, // 131
    {"BANDPAR_2", "BANDPAR_2", wpexSTRING, "report band variables (string value)"}, // 132
    {"BANDPAR_STR", "BANDPAR_STR", wpexSTRING, "report band text (string value)"}, // 133
    {"CounterReset", "CounterReset", wpexInteger, "counter reset: low word the counter id (0 = current numbering style), high word the value"}, // 134
    {"CounterID", "CounterID", wpexInteger, "counter id"}, // 135
    {"CounterIncrement", "CounterIncrement", wpexInteger, "counter increment"}, // 136
    {"ContentBefore", "ContentBefore", wpexInteger, "CSS content text before the element"}, // 137
    {"ContentAfter", "ContentAfter", wpexInteger, "CSS content text after the element"}, // 138
    {"ContentDefault", "ContentDefault", wpexInteger, "CSS content text when the element is empty"}, // 139
    {"LINENUM_INC", "LINENUM_INC", wpexInteger, "line-number step (default 1)"}, // 140
    {"LINENUM_X", "LINENUM_X", wpexInteger, "distance of the line number from the text, twips (default 360)"}, // 141
    {"LINENUM_START ", "LINENUM_START", wpexInteger, "first line number"}, // 142
    {"LINENUM_FLAGS", "LINENUM_FLAGS", wpexInteger, "line-numbering flags"}, // 143
    {"COLUMNS", "COLUMNS", wpexInteger, "column count, 0 = off"}, // 144
    {"COLUMN_X", "COLUMN_X", wpexInteger, "space between columns, twips (default 720)"}, // 145
    {"COLFLAGS", "COLFLAGS", wpexInteger, "column flags"}, // 146
    {"COLRES1", "COLRES1", wpexInteger, "reserved"}, // 147
    {"COLRES2", "COLRES2", wpexInteger, "reserved"}, // 148
    {"COLRES3", "COLRES3", wpexInteger, "reserved"}, // 149
    {"PAR_NAME", "PAR_NAME", wpexSTRING, "name of the paragraph or field (string value)"}, // 150
    {"PAR_COMMAND", "PAR_COMMAND", wpexSTRING, "command of the paragraph (string value)"}, // 151
    {"PAR_FORMAT", "PAR_FORMAT", wpexInteger, "format of the paragraph"}, // 152
    {"paresA", "paresA", wpexInteger, "reserved"}, // 153
    {"ParProtectStyle", "ProtectStyle", wpexInteger, "the style may not be changed"}, // 154
    {"ParOnlyNumbers", "ParOnlyNum", wpexInteger, "only numbers are accepted (table calculation)"}, // 155
    {"ParOneLine", "ParOneLine", wpexInteger, "no line break on input"}, // 156
    {"paresB", "paresB", wpexInteger, "reserved"}, // 157
    {"paresC", "ParKeepN", wpexInteger, "reserved"}, // 158
    {"NumberStart", "NumberStart", wpexInteger, "start number of the numbering"}, // 159
    {"ParIsOutline", "ParIsOutline", wpexInteger, "outline level of the paragraph (PDF outline)"}, // 160
    {"ParOutlineBreak", "ParOutlineBreak", wpexInteger, "restart numbering"}, // 161
    {"paresK", "resK", wpexInteger, "maximum length of the paragraph"}, // 162
    {"ParCaption", "parcap", wpexSTRING, "caption of the paragraph or outline entry (string value)"}, // 163
    {"ParOptions", "paropt", wpexSTRING, "possible values of the paragraph (string value)"}, // 164
    {"ParInplace", "parinpl", wpexSTRING, "class name of the in-place editor (string value)"}, // 165
    {"paresO", "resO", wpexInteger, "reserved"}, // 166
    {"paresP", "resO", wpexInteger, "reserved"}, // 167
    {"USERPROPA", "usrA", wpexInteger, "user property 1"}, // 168
    {"USERPROPB", "usrB", wpexInteger, "user property 2"}, // 169
    {"CellSpaceL", "clSL", wpexInteger, "spacing to the adjacent cell, left"}, // 170
    {"CellSpaceR", "clSR", wpexInteger, "cell spacing, right"}, // 171
    {"CellSpaceT", "clST", wpexInteger, "cell spacing, top"}, // 172
    {"CellSpaceB", "clSB", wpexInteger, "cell spacing, bottom"}, // 173
    {"CELLFlags", "clFL", wpexInteger, "cell or row flags"}, // 174
    {"COLWIDTH_PC", "clWpc", wpexPERCENT, "cell width in 1/100 percent of the table width (10000 = 100 %)"}, // 175
    {"COLWIDTH", "clW", wpexInteger, "cell width in twips"}, // 176
    {"ROWDefaultHeight", "gridrowheight", wpexInteger, "default row height of grids"}, // 177
    {"CellUIOpt", "cUIOpt", wpexInteger, "user-interface option of the cell (e.g. drop-down)"}, // 178
    {"CellRes2", "cResB", wpexInteger, "reserved"}, // 179
};
// clang-format on

const TWPWPSTYNameRec WPSTYNames[WPSTYNameCount] = {
    {"Bold", "Bold", 0x0001},
    {"Italic", "Italic", 0x0002},
    {"Underline", "Underline", 0x0004},
    {"Strike", "Strike", 0x0008},
    {"Superscript", "Superscript", 0x0010},
    {"Subscript", "Subscript", 0x0020},
    {"Hidden", "Hidden", 0x0040},
    {"Uppercase", "Uppercase", 0x0080},
    {"Smallcaps", "Smallcaps", 0x0100},
    {"Lowercase", "Lowercase", 0x0200},
    {"Protected", "Protected", 0x2000},
};

// Gives the table row of a code, or null when the code has none, so a caller handling codes from
// outside must test the result before reading a name from it. The pointer leads into the constant
// table itself: it stays valid as long as the program runs, is not to be freed, and is the same
// for each call with the same code. The row does not hold its own code number, so a caller that
// needs the number later must keep it alongside the pointer.
const TWPCodeNameRec* WPCodeNameRec(int code) {
    // Codes count from 1 and the array from 0: code 1 gives index 0 (CharFont), code 179 gives
    // index 178 (CellRes2), while 0, 180 and negative codes give null. The range test comes first,
    // so an index outside the array is never formed. The upper limit is the same constant that
    // sizes the array, which keeps the two in step when codes are added at the end.
    return (code >= 1 && code <= WPAT_CodeCount) ? &WPCodeNames[code - 1] : nullptr;
}

// Tells whether a code may be taken over from a paragraph's template; false marks a property that
// belongs to the single paragraph. It works as a list of exceptions, so a new code follows the
// template unless it gets a case here. The answer depends on the code alone, not on its value or
// on whether the paragraph defines it. The parameter is one byte, so a wider number must be
// checked before the call: 315 would arrive as 59 and be answered as the group level.
bool WPAttrFollowsTemplate(uint8_t code) {
    // Identity and grouping of a paragraph stay with the paragraph itself.
    switch (code) {
    // The level places this one paragraph or row within its group; taken from a template, it would
    // give all paragraphs sharing that template the same level.
    case WPAT_GROUPLEVEL:
    // This is the edit protection of the paragraph. ParProtectStyle, which guards the style
    // against changes, is a separate code without a case here and so follows the template.
    case WPAT_ParProtected:
    // Keeping a paragraph together and keeping it with the next are two codes, each with its own
    // case, so both page-break rules stay with the paragraph.
    case WPAT_ParKeep:
    case WPAT_ParKeepN:
    // An identifying value is of use only while it tells paragraphs apart; following the template
    // would give the same one to each paragraph based on it.
    case WPAT_ParID:
    // Only the name is held back. The neighbouring codes for the command and the format of a
    // paragraph have no case and follow the template.
    case WPAT_PAR_NAME:
    // The two user properties are treated alike, so a value that an application stores in either
    // one is not replaced by the template's.
    case WPAT_USERPROPA:
    case WPAT_USERPROPB:
        return false;
    // Everything else follows, which covers the character codes, indents, spacing, borders,
    // numbering and cell sizes. The byte values without a table row, 0 and 180 to 255, end here as
    // well, so true does not prove that a code exists; WPCodeNameRec answers that question.
    default:
        return true;
    }
}

} // namespace verbora
