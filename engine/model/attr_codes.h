/*
 * Numbers the formatting properties and declares the table and lookup that describe them. Codes 1
 * to 179 run without a gap and find their record at code minus one, so the constants,
 * WPAT_CodeCount and the order of WPCodeNames must change together. A few further codes lie above
 * the table and have no record in it. The style masks and box alignment bits are values held under
 * a code, not codes themselves. The constants are constexpr, so many source files can include
 * them, while the two extern tables each need a single definition elsewhere.
 */
#pragma once
// The attribute codes: one byte naming a formatting property, with its long
// name (INI form), short name (short-code form), expected value kind and a
// one-line description.
#include <cstdint>

namespace verbora {

// The numbers are written out, so a new kind needs an unused number of its own. A record whose
// kind is left zero-initialised reads as wpexInteger.
enum TWPExpectedValueForCode : int {
    wpexInteger = 0,
    wpexTW = 1,
    wpexBITS = 2,
    wpexPERCENT = 3,
    wpexPT = 4,
    wpexFONT = 5,
    wpexCHARSET = 6,
    wpexCOLOR = 7,
    wpexSTRING = 8,
    wpexBOOL = 9,
};

// The texts are plain pointers that the record does not own, so they must outlive it, as string
// literals do. name and abr have the same type, so swapping them in a positional initialiser still
// compiles.
struct TWPCodeNameRec {
    const char* name;
    const char* abr;
    TWPExpectedValueForCode exp;
    const char* hint;
};

// Equals the highest code with a record. Code 50 is found at index 49; code 0 would give index -1
// and code 180 would give index 179, one past the end, so a code needs a range check before it
// indexes the table directly. The table cannot simply grow by one, because 180 is already taken
// below.
constexpr int WPAT_CodeCount = 179;
// Indexed by code - 1.
extern const TWPCodeNameRec WPCodeNames[WPAT_CodeCount];

// The record of a code 1..179, or nullptr for any other code.
const TWPCodeNameRec* WPCodeNameRec(int code);

// Whether a paragraph with a source template reads and writes this code in
// the template instead of in itself.
bool WPAttrFollowsTemplate(uint8_t code);

// Codes beyond the table that the engine stores like any other.
constexpr uint8_t WPAT_STYLE_FLAGS = 180;     // style flags of the RTF reader
// Being above 179, this code gets nullptr from WPCodeNameRec, so code that looks up names must
// handle a missing record.
constexpr uint8_t WPAT_STYLE_NEXT = 181;      // name of the following style (string)
constexpr uint8_t WPAT_STYLE_BASE_NAME = 182; // unresolved base-style name (string)
// Codes are stored in a uint8_t, so 255 is the highest possible number, and a new code above the
// table must also avoid 180 to 182, 214 and 215.
constexpr uint8_t WPAT_ROW_SPAN = 214;        // row span written by table checks
constexpr uint8_t WPAT_CELL_SPAN = 215;       // span count of a table cell

// Style bits of codes 6, 7 and 43.
constexpr uint16_t WPSTY_BOLD = 0x0001;
// Each style has one bit of its own, so styles combine with "|" and are tested with "&": bold and
// italic together are 0x0001 | 0x0002 = 0x0003.
constexpr uint16_t WPSTY_ITALIC = 0x0002;
constexpr uint16_t WPSTY_UNDERLINE = 0x0004;
constexpr uint16_t WPSTY_STRIKEOUT = 0x0008;
constexpr uint16_t WPSTY_SUPERSCRIPT = 0x0010;
constexpr uint16_t WPSTY_SUBSCRIPT = 0x0020;
constexpr uint16_t WPSTY_HIDDEN = 0x0040;
constexpr uint16_t WPSTY_UPPERCASE = 0x0080;
constexpr uint16_t WPSTY_SMALLCAPS = 0x0100;
constexpr uint16_t WPSTY_LOWERCASE = 0x0200;
// Bits 0x0400, 0x0800 and 0x1000 have no name here, so the mask jumps from 0x0200 to 0x2000. The
// value needs 14 bits and does not fit in a byte.
constexpr uint16_t WPSTY_PROTECTED = 0x2000;

// Look an entry up by its mask and not by bit number: WPSTY_PROTECTED is bit 13, while the table
// has only 11 entries.
struct TWPWPSTYNameRec {
    const char* name;
    const char* title;
    uint16_t mask;
};
// Matches the number of WPSTY_ constants above; a new style bit needs a new entry and a higher
// count.
constexpr int WPSTYNameCount = 11;
extern const TWPWPSTYNameRec WPSTYNames[WPSTYNameCount];

// Named constants of the codes, WPAT_<long name>.
constexpr uint8_t WPAT_CharFont = 1;
constexpr uint8_t WPAT_CharCharset = 2;
constexpr uint8_t WPAT_CharFontSize = 3;
constexpr uint8_t WPAT_CharWidth = 4;
constexpr uint8_t WPAT_CharEffect = 5;
constexpr uint8_t WPAT_CharStyleMask = 6;
constexpr uint8_t WPAT_CharStyleON = 7;
constexpr uint8_t WPAT_CharColor = 8;
constexpr uint8_t WPAT_CharBGColor = 9;
constexpr uint8_t WPAT_CharSpacing = 10;
constexpr uint8_t WPAT_CharLevel = 11;
constexpr uint8_t WPAT_CharHighlight = 12;
constexpr uint8_t WPAT_UnderlineMode = 13;
constexpr uint8_t WPAT_UnderlineColor = 14;
constexpr uint8_t WPAT_TextLanguage = 15;
constexpr uint8_t WPAT_CharStyleSheet = 16;
constexpr uint8_t WPAT_IndentLeft = 17;
constexpr uint8_t WPAT_IndentRight = 18;
constexpr uint8_t WPAT_IndentFirst = 19;
constexpr uint8_t WPAT_SpaceBefore = 20;
constexpr uint8_t WPAT_SpaceAfter = 21;
constexpr uint8_t WPAT_LineHeight = 22;
constexpr uint8_t WPAT_SpaceBetween = 23;
// The four paddings run left, right, top, bottom, unlike the borders from code 60, which run left,
// top, right, bottom. One side index therefore cannot serve both groups.
constexpr uint8_t WPAT_PaddingLeft = 24;
constexpr uint8_t WPAT_PaddingRight = 25;
constexpr uint8_t WPAT_PaddingTop = 26;
constexpr uint8_t WPAT_PaddingBottom = 27;
constexpr uint8_t WPAT_WordSpacing = 28;
constexpr uint8_t WPAT_Alignment = 29;
constexpr uint8_t WPAT_VertAlignment = 30;
constexpr uint8_t WPAT_NumberStyle = 31;
constexpr uint8_t WPAT_NumberLevel = 32;
constexpr uint8_t WPAT_NumberMode = 33;
constexpr uint8_t WPAT_NumberTEXTB = 34;
constexpr uint8_t WPAT_NumberTEXTA = 35;
constexpr uint8_t WPAT_NumberTEXT = 36;
// Distinct from WPAT_NumberStart, which is 159; the two similar names are separate codes and
// cannot stand in for each other.
constexpr uint8_t WPAT_Number_STARTAT = 37;
constexpr uint8_t WPAT_Number_ALIGN = 38;
constexpr uint8_t WPAT_Number_SPACE = 39;
constexpr uint8_t WPAT_NumberFONT = 40;
constexpr uint8_t WPAT_NumberFONTSIZE = 41;
constexpr uint8_t WPAT_NumberFONTColor = 42;
constexpr uint8_t WPAT_NumberFONTSTYLES = 43;
constexpr uint8_t WPAT_NumberINDENT = 44;
constexpr uint8_t WPAT_NumberFLAGS = 45;
constexpr uint8_t WPAT_NumberPICTURE = 46;
constexpr uint8_t WPAT_Number_Group = 47;
constexpr uint8_t WPAT_Number_Abstract = 48;
constexpr uint8_t WPAT_Number_RES3 = 49;
constexpr uint8_t WPAT_BGColor = 50;
constexpr uint8_t WPAT_FGColor = 51;
constexpr uint8_t WPAT_ShadingValue = 52;
constexpr uint8_t WPAT_ShadingType = 53;
constexpr uint8_t WPAT_BGBitMap = 54;
constexpr uint8_t WPAT_BGBitMapMode = 55;
constexpr uint8_t WPAT_AParRes1 = 56;
constexpr uint8_t WPAT_AParRes2 = 57;
constexpr uint8_t WPAT_AParRes3 = 58;
constexpr uint8_t WPAT_GROUPLEVEL = 59;
constexpr uint8_t WPAT_BorderTypeL = 60;
// Codes 60 to 77 are three blocks of six in the same side order: types, widths, colours. The width
// of a side is its type code plus 6 and the colour plus 12, so the right side has 62, 68 and 74.
constexpr uint8_t WPAT_BorderTypeT = 61;
constexpr uint8_t WPAT_BorderTypeR = 62;
constexpr uint8_t WPAT_BorderTypeB = 63;
constexpr uint8_t WPAT_BorderTypeDiaTLBR = 64;
constexpr uint8_t WPAT_BorderTypeDiaTRBL = 65;
constexpr uint8_t WPAT_BorderWidthL = 66;
constexpr uint8_t WPAT_BorderWidthT = 67;
constexpr uint8_t WPAT_BorderWidthR = 68;
constexpr uint8_t WPAT_BorderWidthB = 69;
constexpr uint8_t WPAT_BorderWidthDiaTLBR = 70;
constexpr uint8_t WPAT_BorderWidthDiaTRBL = 71;
constexpr uint8_t WPAT_BorderColorL = 72;
constexpr uint8_t WPAT_BorderColorT = 73;
constexpr uint8_t WPAT_BorderColorR = 74;
constexpr uint8_t WPAT_BorderColorB = 75;
constexpr uint8_t WPAT_BorderColorDiaTLBR = 76;
constexpr uint8_t WPAT_BorderColorDiaTRBL = 77;
constexpr uint8_t WPAT_BorderTypeH = 78;
// From 78 to 89 the layout changes: type, width and colour of one border stand next to each other.
// Here the width is the type code plus 1 and the colour plus 2, as in 78, 79, 80, so the offsets 6
// and 12 of the sides must not be used.
constexpr uint8_t WPAT_BorderWidthH = 79;
constexpr uint8_t WPAT_BorderColorH = 80;
constexpr uint8_t WPAT_BorderTypeV = 81;
constexpr uint8_t WPAT_BorderWidthV = 82;
constexpr uint8_t WPAT_BorderColorV = 83;
constexpr uint8_t WPAT_BorderTypeBar = 84;
constexpr uint8_t WPAT_BorderWidthBar = 85;
constexpr uint8_t WPAT_BorderColorBar = 86;
constexpr uint8_t WPAT_BorderType = 87;
constexpr uint8_t WPAT_BorderWidth = 88;
constexpr uint8_t WPAT_BorderColor = 89;
constexpr uint8_t WPAT_BorderFlags = 90;
constexpr uint8_t WPAT_PaddingAll = 91;
// The ranges noted at wpINI_Borders (60 to 94) and wpINI_ParSpecial (92 to 161) both take in 92,
// 93 and 94, so these three codes belong to two option groups.
constexpr uint8_t WPAT_ParProtected = 92;
constexpr uint8_t WPAT_ParKeep = 93;
constexpr uint8_t WPAT_ParKeepN = 94;
// The letter of a WPAT_pares name does not give its number: D to J are 95 to 101, but A is 153, B
// and C are 157 and 158, and K is 162.
constexpr uint8_t WPAT_paresD = 95;
constexpr uint8_t WPAT_paresE = 96;
constexpr uint8_t WPAT_paresF = 97;
constexpr uint8_t WPAT_paresG = 98;
constexpr uint8_t WPAT_paresH = 99;
constexpr uint8_t WPAT_paresI = 100;
constexpr uint8_t WPAT_paresJ = 101;
constexpr uint8_t WPAT_Box_HPositionMode = 102;
constexpr uint8_t WPAT_Box_VPositionMode = 103;
constexpr uint8_t WPAT_BoxWidth = 104;
constexpr uint8_t WPAT_BoxHeight = 105;
constexpr uint8_t WPAT_BoxMinWidth = 106;
constexpr uint8_t WPAT_BoxMinHeight = 107;
constexpr uint8_t WPAT_BoxMaxWidth = 108;
constexpr uint8_t WPAT_BoxMaxHeight = 109;
constexpr uint8_t WPAT_BoxOverflow = 110;
constexpr uint8_t WPAT_Box_XPos = 111;
constexpr uint8_t WPAT_Box_YPos = 112;
constexpr uint8_t WPAT_Boy_ZIndex = 113;
constexpr uint8_t WPAT_Box_TextDistanceX = 114;
constexpr uint8_t WPAT_Box_TextDistanceY = 115;
constexpr uint8_t WPAT_Box_NoWrapMode = 116;
constexpr uint8_t WPAT_Box_TextFlow = 117;
constexpr uint8_t WPAT_Box_Align = 118;
// Bits of WPAT_Box_Align for a table: centred between the margins, at the right.
constexpr int32_t WPBoxAlignCentre = 8;
// Centre and right are separate bits of a value, to be tested with "&". They are not codes,
// although 8 and 16 are also the numbers of WPAT_CharColor and WPAT_CharStyleSheet.
constexpr int32_t WPBoxAlignRight = 16;
// Stands apart from WPAT_BoxWidth, which is 104, so a loop over the box sizes 104 to 109 does not
// reach it.
constexpr uint8_t WPAT_BoxWidth_PC = 119;
constexpr uint8_t WPAT_BoxMarginLeft = 120;
constexpr uint8_t WPAT_BoxMarginRight = 121;
constexpr uint8_t WPAT_Display = 122;
constexpr uint8_t WPAT_Visibility = 123;
constexpr uint8_t WPAT_VisibilityOptions = 124;
constexpr uint8_t WPAT_NoWrap = 125;
constexpr uint8_t WPAT_ParID = 126;
constexpr uint8_t WPAT_ParFlags = 127;
constexpr uint8_t WPAT_HTMLSyntax = 128;
constexpr uint8_t WPAT_BANDFLAGS_1 = 129;
constexpr uint8_t WPAT_BANDFLAGS_2 = 130;
constexpr uint8_t WPAT_BANDPAR_1 = 131;
constexpr uint8_t WPAT_BANDPAR_2 = 132;
constexpr uint8_t WPAT_BANDPAR_STR = 133;
constexpr uint8_t WPAT_CounterReset = 134;
constexpr uint8_t WPAT_CounterID = 135;
constexpr uint8_t WPAT_CounterIncrement = 136;
constexpr uint8_t WPAT_ContentBefore = 137;
constexpr uint8_t WPAT_ContentAfter = 138;
constexpr uint8_t WPAT_ContentDefault = 139;
constexpr uint8_t WPAT_LINENUM_INC = 140;
constexpr uint8_t WPAT_LINENUM_X = 141;
constexpr uint8_t WPAT_LINENUM_START = 142;
constexpr uint8_t WPAT_LINENUM_FLAGS = 143;
constexpr uint8_t WPAT_COLUMNS = 144;
constexpr uint8_t WPAT_COLUMN_X = 145;
constexpr uint8_t WPAT_COLFLAGS = 146;
constexpr uint8_t WPAT_COLRES1 = 147;
constexpr uint8_t WPAT_COLRES2 = 148;
constexpr uint8_t WPAT_COLRES3 = 149;
constexpr uint8_t WPAT_PAR_NAME = 150;
constexpr uint8_t WPAT_PAR_COMMAND = 151;
constexpr uint8_t WPAT_PAR_FORMAT = 152;
constexpr uint8_t WPAT_paresA = 153;
constexpr uint8_t WPAT_ParProtectStyle = 154;
constexpr uint8_t WPAT_ParOnlyNumbers = 155;
constexpr uint8_t WPAT_ParOneLine = 156;
constexpr uint8_t WPAT_paresB = 157;
constexpr uint8_t WPAT_paresC = 158;
constexpr uint8_t WPAT_NumberStart = 159;
constexpr uint8_t WPAT_ParIsOutline = 160;
constexpr uint8_t WPAT_ParOutlineBreak = 161;
constexpr uint8_t WPAT_paresK = 162;
constexpr uint8_t WPAT_ParCaption = 163;
constexpr uint8_t WPAT_ParOptions = 164;
constexpr uint8_t WPAT_ParInplace = 165;
constexpr uint8_t WPAT_paresO = 166;
constexpr uint8_t WPAT_paresP = 167;
constexpr uint8_t WPAT_USERPROPA = 168;
constexpr uint8_t WPAT_USERPROPB = 169;
// The cell spaces run left, right, top, bottom like the paddings 24 to 27, so a padding code plus
// 146 gives the same side here: 26 becomes 172.
constexpr uint8_t WPAT_CellSpaceL = 170;
constexpr uint8_t WPAT_CellSpaceR = 171;
constexpr uint8_t WPAT_CellSpaceT = 172;
constexpr uint8_t WPAT_CellSpaceB = 173;
constexpr uint8_t WPAT_CELLFlags = 174;
// Here the _PC code comes directly before its plain partner, 175 and then 176, whereas the box
// widths have the plain code first.
constexpr uint8_t WPAT_COLWIDTH_PC = 175;
constexpr uint8_t WPAT_COLWIDTH = 176;
constexpr uint8_t WPAT_ROWDefaultHeight = 177;
constexpr uint8_t WPAT_CellUIOpt = 178;
// The last code with a record; it uses index 178, the final one in WPCodeNames.
constexpr uint8_t WPAT_CellRes2 = 179;

} // namespace verbora
