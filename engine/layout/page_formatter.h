#pragma once
// The standard page formatter: lays the paragraphs of a text block out onto
// the block's formatted pages. It is reached through the global formatter
// hook of the document layer (TWPRTFDataBlock::Reformat), which the layout
// start-up fills.
#include "engine/document/environment.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"

#include <cstdint>

namespace verbora {

// Texts of the formatter.
inline constexpr char WPMsgProblemInText[] = "Problem in Text";
inline constexpr char WPMsgPageTooSmall[] = "Page too small [";
inline constexpr char WPMsgReformatBody[] = "Reformat Body";
inline constexpr char WPMsgReformatSpecial[] = "Reformat Special :Height=";
inline constexpr char WPMsgImageShrinked[] = "Image was shrinked on page ";
inline constexpr char WPMsgNoRoomBesideObjects[] = "Internal Reformat Error #1";
// Status codes of the formatter's messages.
inline constexpr int32_t WPStatusReformat = 4;
inline constexpr int32_t WPStatusImageShrinked = 11;
inline constexpr int32_t WPStatusNoRoomBesideObjects = 12;

// The limits that stop a run on a bad document. Global settings; the
// program keeps the defaults, tests lower them.
inline constexpr int32_t WPDefaultReformatPageLimit = 5000;
inline constexpr int32_t WPDefaultReformatStepLimit = 1'000'000;
// A run may take more steps than the step limit when its block holds many
// paragraphs: this many per paragraph. A legitimate layout visits each
// paragraph once, twice when a keep rule retries it; only a walk that
// never ends comes near this many.
inline constexpr int32_t WPDefaultReformatStepsPerParagraph = 8;
// Pages beyond the page limit: this many consecutive advances without a
// line written are allowed; the next one raises "Page too small [".
inline constexpr int32_t WPReformatEmptyPagesAllowed = 11;
int32_t& WPReformatPageLimit();
int32_t& WPReformatStepLimit();
int32_t& WPReformatStepsPerParagraph();

// Level flags of a cursor.
enum TWPReformatPropModeItem : int {
    wpfrmParentHasHeader,
    wpfrmParentHasFooter,
    wpfrmMustKeepRowTogether,
    wpfrmIsKeepRowTogether,
    wpfrmHasNewPage,
    wpfrmHasDynamic,
    wpfrmHasFooterRows,
    wpfrmForceNewPageAtStart,
};
using TWPReformatPropMode = kesto::platform::EnumSet<TWPReformatPropModeItem>;

// Line flags the formatter writes (see TWPVirtPageImageLineRef).
inline constexpr uint32_t WPLineFlagCarriedFrame = 0x2;
inline constexpr uint32_t WPLineFlagEmptyParNoHeight = 0x200;
inline constexpr uint32_t WPLineFlagAutomaticText = 0x400;
inline constexpr uint32_t WPLineFlagHyperlink = 0x800;
inline constexpr uint32_t WPLineFlagBookmark = 0x1000;
inline constexpr uint32_t WPLineFlagProtected = 0x2000;
inline constexpr uint32_t WPLineFlagBandStart = 0x4000;
inline constexpr uint32_t WPLineFlagGroupEnd = 0x24000;
inline constexpr uint32_t WPLineFlagFirstOnPage = 0x8000;
inline constexpr uint32_t WPLineFlagContinues = 0x10000;
inline constexpr uint32_t WPLineFlagInActive = 0x40000;
inline constexpr uint32_t WPLineFlagHyphenated = 0x80000;
inline constexpr uint32_t WPLineFlagTableOfContents = 0x400000;

// The formatting cursor of one level (the block, a table, a cell). Lengths
// are pixels of the block's layout resolution.
struct TReformatProp {
    TParagraph* Par = nullptr;
    int32_t pagenr = 0;
    int32_t rectnr = 0;
    int32_t tblarea_x = 0, tblarea_w = 0;
    int32_t area_x = 0, area_w = 0;
    int32_t table_col = 0;
    int32_t YOff = 0;
    int32_t footerheight = 0, headerheight = 0;
    int32_t TableXoff = 0, TableX1off = 0;
    int32_t parminheight = 0, parmaxheight = 0;
    bool OnlyThis = false;
    bool IsNewPage = false;
    bool DisableAutoFit = false;
    int32_t Flags = 0;
    int32_t colwidth = 0;
    TParagraph* padding_par = nullptr;
    int32_t extra_paddl = 0, extra_paddr = 0, extra_paddt = 0, extra_paddb = 0;
    int32_t LastLinePage = -1;
    TWPReformatPropMode Mode;
    int32_t CellStartLineNr = -1;
    int32_t LastLineNr = -1;
    bool IgnoreMaxHeight = false;
    TWPSpecialCharacterAttrKinds InheritedParFlags;
    int32_t StartLineNr = 0;

    // Takes over where a nested level (the children of a paragraph) left
    // the page: the position, not the nested level's own settings.
    void TakePositionFrom(const TReformatProp& nested) {
        pagenr = nested.pagenr;
        rectnr = nested.rectnr;
        YOff = nested.YOff;
        LastLinePage = nested.LastLinePage;
        LastLineNr = nested.LastLineNr;
        StartLineNr = nested.StartLineNr;
    }
    bool operator==(const TReformatProp&) const = default;
};

// What a caller gives Format to lay one table row out again in place: the
// row, its cursor and its table's cursor as they stood at the row's start,
// the nesting level of the row, and optionally the header and footer rows
// to repeat when the row runs onto a new page (all rows of the given header
// list repeat, not only the first three of the table).
struct TWPReformatOneParProps {
    TParagraph* startpar = nullptr;
    TReformatProp startprop;
    TReformatProp table_startprop;
    int32_t frmlevel = 0;
    TReformatWorkObjects* format_objects = nullptr;
};

// The saved state of a vertically merged cell, kept on the cell that ends
// the merge while the rows between are laid out. Its tag is 'A'.
class TWPParReformatParams : public TWPParReformatParamsBase {
public:
    TParagraph* Par = nullptr;
    char typ = 'A';
    int32_t _pagenr = 0, _rectnr = 0, _cellnr = 0, _yoff = 0;
    bool _UseIt = false;
    int32_t _LastLinePage = -1, _LastLineNr = -1;
};

// The one standard formatter. It keeps no state between calls: every run
// state lives in the call and is freed at its end, also when an exception
// passes.
class TWPSTDRTFBlockFormatter : public TWPAbstractRTFDataBlockFormatter {
public:
    // `rowparams`, when given, is a TWPReformatOneParProps: only that row
    // (or paragraph) is laid out again, on the pages as they stand.
    void Format(TWPRTFDataBlock* block, int32_t FromPage, int32_t ToPage, void* rowparams) override;
};

// The layout library's start-up: makes the standard formatter and installs
// it in the global hook. Counted; each call needs one VerboraLayoutShutdown,
// the last of which clears the hook (when it still holds this formatter).
void VerboraLayoutStartup();
void VerboraLayoutShutdown();
TWPSTDRTFBlockFormatter* WPStandardFormatter();

// Clips a value for a 16-bit field of a line record: 0 and below give 0, a
// value whose low 16 bits are 32766 gives 1000.
uint16_t WPClipLineValue(int32_t v);

} // namespace verbora
