#pragma once
// TParagraph: one node of a text block's tree (a paragraph, a table, a row,
// a cell or a structural node) with its text held in parallel per-character
// arrays. The definitions are split by concern:
//   paragraph_text.cpp     text as a whole, lengths, emptiness tests
//   paragraph_chars.cpp    character tests and the word-delimiter table
//   paragraph_objects.cpp  object slots, copying and moving characters
//   paragraph_edit.cpp     the basic edits the above are built on
//   paragraph_tree.cpp     construction, links, walks, tree queries
//   paragraph_link.cpp     linking, unlinking and moving nodes
//   paragraph_table.cpp    building tables, row and cell queries
//   paragraph_table_structure.cpp  table repairs, cell grid, cell selection
//   paragraph_duplicate.cpp  copying a node in place
//   table_widths.cpp       cell widths, column widths, auto-fit
//   paragraph_kind.cpp     node kinds, their tags and AClass
//   paragraph_attr.cpp     inheritance and paragraph-level attribute rules
//   paragraph_assign.cpp   copying attributes and text, character attribute clearing, styles
//   paragraph_cells.cpp    column and row wide attributes, cell widths
//   paragraph_numbering.cpp  the number text of numbered paragraphs
//   paragraph_props.cpp    prop flags over subtrees, named properties, paragraph objects
//   paragraph_lines.cpp    formatted lines, positions and heights
//   paragraph_property_grid.cpp  property sheets built from tables
//   paragraph_check.cpp    the consistency checker of the arrays
#include "engine/model/attr_codes.h"
#include "engine/model/char_pos_array.h"
#include "engine/model/compact_array.h"
#include "engine/model/dataset_adapter.h"
#include "engine/model/grid_update.h"
#include "engine/model/paragraph_modes.h"
#include "engine/model/spell_marks.h"
#include "engine/model/table_row_style.h"
#include "engine/model/text_array.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_style.h"
#include "engine/model/undo_types.h"
#include "engine/model/uniform_array.h"
#include "platform/string_list.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace verbora {

class TWPBlockLink;
class TCustomParagraphObj;
class TVerboraInplaceEditorAbstractBase;
class TWPStoredCharAttrInterface;
class TWPParagraphList;
// The frame object of a table. It has no behaviour; nothing creates one.
class TWPTableFrame {
public:
    virtual ~TWPTableFrame() = default;
};

// Node kinds; the tag table is indexed by the kind.
enum TWPParagraphType : uint8_t {
    wpIsSTDPar = 0,
    wpIsHTML_DIV = 1,
    wpIsHTML_LI = 2,
    wpIsHTML_CODE = 3,
    wpIsXMLTag = 4,
    wpIsXMLComment = 5,
    wpIsTable = 6,
    wpIsTableRow = 7,
    wpIsXMLTopLevel = 8,
    wpIsXMLSubLevel = 9,
    wpIsXMLDataLevel = 10,
    wpIsReportGroup = 11,
    wpIsReportHeaderBand = 12,
    wpIsReportDataBand = 13,
    wpIsReportFooterBand = 14,
    wpIsHTML_UOL = 15,
    wpIsTextBoxPar = 16,
    wpIsTableRowGroup = 17,
    wpIsTableTemplateList = 18,
};
inline constexpr int WPParagraphTypeCount = 19;
// The tag of a kind in the native tag format; empty outside the table.
QString WPParagraphTypeTag(int kind);
// The kind a tag names (exact comparison), or -1.
int WPParagraphTypeFromTag(const QString& tag);

enum TParOneProp : int {
    paprNewPage,
    paprNewSection,
    paprPagenrRestart,
    paprNewColumn,
    paprMustInit,
    paprMustReformat,
    paprIsSelected,
    paprCellIsSelected,
    paprHasDroppedMarker,
    paprInActive,
    paprIsTable,
    paprIsPositioned,
    paprColMerge,
    paprColMergeFirst,
    paprRowMerge,
    paprRowMergeFirst,
    paprIsHeader,
    paprIsFooter,
    paprGridTable,
    paprGridDataRow,
    paprGridDataRowNeedData,
    paprAutoFit,
    paprReadFromHTML,
    paprDisableAutoFit,
    paprRightToLeft,
    paprDisableHyphenation,
    paprIsMergeCommandStart,
    paprIsMergeCommandEnd,
    paprIsCollapsed,
    paprCanRemoveInAppend,
    paprHidden,
    paprHasMarkedChar,
    paprHasGraphics,
    paprHasHyphenation,
    paprHasCharSpacing,
    paprDebugMarker,
    paprNeedPreparePaintEvent,
    paprNeedSpellCheckBeforePaint,
    paprIsClippedCell,
    paprIgnoreSPANStyles,
    paprIsCellLabel,
};
using TParProp = EnumSet<TParOneProp>;

// The flags that mark a node as part of the selection.
inline constexpr TParProp WPSelectionMarks{paprIsSelected, paprCellIsSelected};

// How many nodes carry a selection mark, in every document of the process.
// Marks are set in many places (the cursor, table editing, cell selection,
// deleting) and travel with copied flags (row copies, duplicates, grids,
// undo), so the count is kept by the flag field itself: whatever sets,
// copies, clears or frees a node's flags keeps it exact. Clearing the marks
// of a block can stop as soon as this reaches 0.
int64_t WPSelectionMarkedNodes();

// The flag field of a node: a TParProp whose changes keep the count of
// marked nodes. Reads go through the conversion to TParProp.
class TWPParPropField {
public:
    TWPParPropField(std::initializer_list<TParOneProp> values) : FSet(values) { Count(FSet, +1); }
    TWPParPropField(const TWPParPropField& other) : FSet(other.FSet) { Count(FSet, +1); }
    TWPParPropField& operator=(const TWPParPropField& other) {
        Set(other.FSet);
        return *this;
    }
    TWPParPropField& operator=(TParProp value) {
        Set(value);
        return *this;
    }
    ~TWPParPropField() { Count(FSet, -1); }

    operator TParProp() const { return FSet; }
    bool contains(TParOneProp v) const { return FSet.contains(v); }
    bool empty() const { return FSet.empty(); }
    uint64_t bits() const { return FSet.bits(); }
    TParProp operator|(TParProp o) const { return FSet | o; }
    TParProp operator&(TParProp o) const { return FSet & o; }
    TParProp operator-(TParProp o) const { return FSet - o; }
    bool operator==(const TWPParPropField& o) const { return FSet == o.FSet; }
    bool operator==(TParProp o) const { return FSet == o; }

    void insert(TParOneProp v) { Set(FSet | TParProp{v}); }
    void erase(TParOneProp v) { Set(FSet - TParProp{v}); }
    void clear() { Set(TParProp{}); }
    TWPParPropField& operator|=(TParProp o) {
        Set(FSet | o);
        return *this;
    }
    TWPParPropField& operator&=(TParProp o) {
        Set(FSet & o);
        return *this;
    }
    TWPParPropField& operator-=(TParProp o) {
        Set(FSet - o);
        return *this;
    }

private:
    static bool Marked(TParProp s) { return !(s & WPSelectionMarks).empty(); }
    static void Count(TParProp s, int delta) {
        if (Marked(s)) CountMarked(delta);
    }
    static void CountMarked(int delta);
    void Set(TParProp value) {
        if (Marked(value) != Marked(FSet)) CountMarked(Marked(value) ? +1 : -1);
        FSet = value;
    }
    TParProp FSet;
};

enum TWPSpecialCharacterAttrKind : int {
    wpHiddenText,
    wpFootnote,
    wpInsertpoints,
    wpHyperlink,
    wpSPANStyle,
    wpAutomaticText,
    wpProtectedText,
    wpBookmarkedText,
    wpInsertedText,
    wpDeletedText,
    wpWordHighlight,
    wpFieldTextObjects,
    wpTableOfContents,
};
using TWPSpecialCharacterAttrKinds = EnumSet<TWPSpecialCharacterAttrKind>;

// Flag bits of a character attribute word (the low 24 bits are the index of
// the character's record in the attribute cache). The three spell marks are
// kept beside the words, in the paragraph's SpellMarks, not in them; a
// painter adds them to a word where it tells characters apart by their
// words.
inline constexpr uint32_t WPCharFlagHyphenPoint = 1u << 24;
// Bits 25 to 27: WPCharFlagSpellChecked, WPCharFlagMisspelled and
// WPCharFlagCheckMark2 (spell_marks.h).
inline constexpr uint32_t WPCharFlagNotCopied = 1u << 28;
inline constexpr uint32_t WPCharFlagHidden = 1u << 29;
inline constexpr uint32_t WPCharFlagWebLink = 1u << 30;
inline constexpr uint32_t WPCharFlagDelete = 1u << 31;

// Object characters: a single object, the opening and the closing half of a
// pair. Codes 0 to 8 never count as text.
inline constexpr char16_t WPObjCharSingle = 1;
inline constexpr char16_t WPObjCharOpening = 2;
inline constexpr char16_t WPObjCharClosing = 3;
inline constexpr char16_t WPLastNonTextChar = 8;

// A formatted line, as the formatter stores it: 24 bytes, so that the line
// of a one-line paragraph takes a 24-byte block of the paragraph pool.
// The character fields and the page keep 32 bits (a paragraph can hold
// hundreds of millions of characters, a document millions of pages). The
// two horizontal fields are layout pixels inside one page, and a page is at
// most WPMaxPageSizeTw (10,000 inches) wide: 24 bits hold that up to 838
// pixels an inch; the formatter writes them through WPClipLineCoord, which
// keeps a value beyond that at the limit rather than wrapping it.
struct TLine {
    int32_t CharStart = 0;      // position of the line's first character
    int32_t CharPLen = 0;       // number of characters on the line
    int64_t RectWidth : 24 = 0; // width of the line's rectangle, pixels
    int64_t PartXoff : 24 = 0;  // horizontal offset of the line's part
    uint64_t PageLineNr : 16 = 0;
    int32_t PageNum = 0;
    uint16_t Height = 0; // line height, pixels
    uint16_t BASE = 0;   // base line offset
};
static_assert(sizeof(TLine) == 24, "a one-line paragraph's line fills a 24-byte pool block");
// The largest magnitude RectWidth and PartXoff hold.
inline constexpr int32_t WPLineCoordLimit = (1 << 23) - 1;
inline int32_t WPClipLineCoord(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, -WPLineCoordLimit, WPLineCoordLimit));
}

class TWPCharAttrStack;
struct TWPCharAttr;

// How CharAttrModify changes the value of a character attribute.
enum TWPCharAttrModifyMode : int {
    wpSetValue,
    wpSetColorValue,
    wpDelete,
    wpAddValue,
    wpSubtractValue,
    wpOrValue,
    wpAndNotValue,
};

// How SplitAt moves the characters: in one pass above 499 characters,
// else one by one.
enum class TWPSplitMoveMode { Auto, OneByOne, Bulk };

// Options of the property sheet builders.
enum TAppendPropertyGridOption : int {
    wpapBorder,
    wpapLine,
    wpapDontProtectSpacerCell,
    wpapDontProtectName,
    wpapDontProtectData,
    wpapShaded,
    wpapInverse,
    wpapCollapsed,
    wpapNotCollapsable,
    wpapCreateInplaceEditor,
    wpapAppendInThisCell,
    wpapColumnWidthForDataColumn,
};
using TAppendPropertyGridOptions = EnumSet<TAppendPropertyGridOption>;
enum TAppendPropertyGridMode : int { wpSameLevel, wpNested, wpLevelUp, wpLevelUp2, wpLevelUp3 };
// Called with every cell a property sheet builder makes, its column and row.
using TWPAppendGridCallback = std::function<void(TParagraph* Cell, int32_t ColNr, int32_t RowNr)>;

// Copy modes of Duplicate.
enum TWPParCopyMode : int {
    wpParCopyName,
    wpDontCopyCellSubParagaraphs,
    // Copies of whole chains (CreateCopyList) also know these.
    wpParCopyStyles,
    wpNoParagraphObjects,
    wpAssignCopyToSourceTemplateRef,
};
using TWPParCopyModes = EnumSet<TWPParCopyMode>;
using TWPCopyParModes = TWPParCopyModes;

// Misuse texts of the tree operations.
inline constexpr char WPMsgAssignNil[] = "Cannot assign <nil>!";
inline constexpr char WPMsgCircular[] = "Circular reference!";
inline constexpr char WPMsgDifferentProps[] = "The paragraphs must not use different RTFDataProps!";
inline constexpr char WPMsgPrevPar[] = "wrong operation for prevpar";
inline constexpr char WPMsgCreateTableNil[] = "CreateTable - AfterPar may not be nil";
inline constexpr char WPMsgBeginRow[] =
    "Execute BeginRow only for paragraphs created by CreateTable";
inline constexpr char WPMsgAppendNewRow[] = "AppendNewRow requires a table or row paragraph!";
inline constexpr char WPMsgAppendNewCell[] = "AppendNewCell requires a cell or row paragraph!";
inline constexpr char WPMsgNeedCell[] = "Function must be called with table cell";
inline constexpr char WPMsgNeedList[] = "We need a List : TList!";
inline constexpr char WPMsgSplitTable[] = "SplitTable must be executed with row paragraphs";

// The engine-wide paragraph formatting hook: the layout's line breaker,
// installed at its start-up. Called with the paragraph and the arguments of
// TParagraph::Reformat; above 0 when the layout changed.
using TWPReformatParagraphHook =
    std::function<int32_t(TParagraph* par, bool Always, int32_t maxw, int32_t Options)>;
TWPReformatParagraphHook& ReformatParagraphHook();

// The global word-delimiter table (256 flags). The document unit fills it at
// start-up; InitWordDelimiters restores that state.
void InitWordDelimiters();
bool IsWordDelimiterChar(char16_t c);
void SetWordDelimiter(char16_t c, bool IsDelimiter);
void SetWordDelimiterCode(int32_t code, bool IsDelimiter);

// Whether a line may break after a character: the break-character hook when
// assigned, otherwise a 256-entry table for the codes up to 255 (the signs
// "+", "-", "," and ".") and true for U+02DD, U+2013 to U+2044 and U+2030.
using TWPIsBreakCharHook = std::function<bool(char16_t c)>;
TWPIsBreakCharHook& IsBreakCharHook();
bool IsBreakChar(char16_t c);
void SetBreakChar(char16_t c, bool IsBreak);

// Whether `Pos` of `Par` lies between the two halves of a character
// outside the basic plane (an emoji kept as text): no place for the caret,
// nor for a deletion to start.
bool BetweenSurrogateHalves(const TParagraph* Par, int32_t Pos);

// Off unless a host turns it on: the in-place line breaker then also takes
// paragraphs with graphics, hyphenation, tab stops, justified or right
// alignment.
bool& WPLineBreakerAcceptsAll();

// The formatter's per-paragraph scratch data; the layout derives from it.
class TWPParReformatParamsBase {
public:
    virtual ~TWPParReformatParamsBase() = default;
};

class TParagraph : public TWPTextStyle {
public:
    // A node of the block with the block's format tables, or with the given
    // ones. It gets the next id and is linked nowhere.
    explicit TParagraph(TWPBlockLink* RTFData);
    TParagraph(TWPRTFProps* props, TWPBlockLink* RTFData);
    // Frees the children, the template chain, the objects and the arrays.
    // Does not unlink the node: callers unlink first.
    ~TParagraph() override;
    // Records come from the paragraph pool (block_pool.h).
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;

    // Frees a free chain of siblings, starting at `first`.
    static void FreeChain(TParagraph* first);

    // ------------------------------------------------------------------
    // Fields the rest of the engine reads and writes directly. The first
    // four (two of them private) fill the seven bytes behind the base's
    // last field; the 4-byte fields come before the 8-byte ones, so that
    // the record has no padding.
private:
    TWPParagraphType FParagraphType = wpIsSTDPar;

public:
    uint16_t _DefaultHeight = 0;
    uint16_t _DefaultBase = 0;

private:
    // No object slot below this index is free, so attaching an object does
    // not search the slots from the start each time: a paragraph that gets
    // its objects one by one costs linear time, not quadratic. Everything
    // that empties a slot lowers it (ObjectSlotFreed), everything that
    // rebuilds the slots sets it to 0. It belongs with the slots in the
    // side record, but there it would take a further 8 bytes of every side
    // record, while here it fills the two bytes the record has left.
    uint16_t FFreeSlotHint = 0;

public:
    TWPParPropField prop{paprMustInit, paprMustReformat};
    // The per-character arrays and the line records, with the vector
    // operations callers use; compact so that a short paragraph that was
    // never formatted pays little for them. The attribute words of a
    // paragraph whose characters share one attribute take no heap block
    // until something asks for a writable reference (read them through a
    // const paragraph or std::as_const, write them with Set and Fill). The
    // text is held in one byte a character while every character fits
    // (text_array.h).
    TWPTextArray CharItem;
    TWPUniformArray<uint32_t> CharAttr;
    // The positions of a paragraph laid out long ago may be held packed
    // (char_pos_array.h); any access unpacks them.
    TWPCharPosArray CharPos;
    TWPCompactArray<TLine> Lines;
    // What the spell checker found in the characters (spell_marks.h), in
    // step with the text.
    TWPSpellMarks SpellMarks;
    int32_t CharCount = 0;
    int32_t SectionID = 0;
    // The page the formatter placed the paragraph's start on (a hint for
    // LinePageNr).
    int32_t pagenr = 0;
    // The room of the per-character arrays: the text and its end slot.
    // The text array holds exactly this many characters.
    int32_t CharMax() const { return int32_t(CharItem.size()); }

    // Values the formatter and the painting keep for this paragraph. The
    // three that the formatter writes for every paragraph (MinWidth,
    // MaxWidth, LineStartNr) are fields of the record; the others, which
    // tables, cells, numbering and painting write for a few paragraphs,
    // live out of line behind the side record, made on the first write of
    // a value other than 0. Each reads 0 while it was never set.
    int32_t MinWidth() const { return FMinWidth; }
    void SetMinWidth(int32_t value) { FMinWidth = value; }
    int32_t MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int32_t value) { FMaxWidth = value; }
    int32_t PaddingL() const { return LayoutRestValue(&TLayoutRest::PaddingL); }
    void SetPaddingL(int32_t value) { SetLayoutRestValue(&TLayoutRest::PaddingL, value); }
    int32_t PaddingT() const { return LayoutRestValue(&TLayoutRest::PaddingT); }
    void SetPaddingT(int32_t value) { SetLayoutRestValue(&TLayoutRest::PaddingT, value); }
    int32_t PaddingR() const { return LayoutRestValue(&TLayoutRest::PaddingR); }
    void SetPaddingR(int32_t value) { SetLayoutRestValue(&TLayoutRest::PaddingR, value); }
    int32_t PaddingB() const { return LayoutRestValue(&TLayoutRest::PaddingB); }
    void SetPaddingB(int32_t value) { SetLayoutRestValue(&TLayoutRest::PaddingB, value); }
    // The height the paragraph had in the formatter's first pass.
    int32_t FormattedHeight() const { return LayoutRestValue(&TLayoutRest::FormattedHeight); }
    void SetFormattedHeight(int32_t value) {
        SetLayoutRestValue(&TLayoutRest::FormattedHeight, value);
    }
    // Number of the paragraph's first line in its block.
    int32_t LineStartNr() const { return FLineStartNr; }
    void SetLineStartNr(int32_t value) { FLineStartNr = value; }
    // The run of the structure export that visited the paragraph last.
    int32_t RunID() const { return LayoutRestValue(&TLayoutRest::RunID); }
    void SetRunID(int32_t value) { SetLayoutRestValue(&TLayoutRest::RunID, value); }
    // Painted top and bottom of a cell.
    int32_t Y() const { return LayoutRestValue(&TLayoutRest::Y); }
    void SetY(int32_t value) { SetLayoutRestValue(&TLayoutRest::Y, value); }
    int32_t Y1() const { return LayoutRestValue(&TLayoutRest::Y1); }
    void SetY1(int32_t value) { SetLayoutRestValue(&TLayoutRest::Y1, value); }
    int32_t HotParID() const { return LayoutRestValue(&TLayoutRest::HotParID); }
    void SetHotParID(int32_t value) { SetLayoutRestValue(&TLayoutRest::HotParID, value); }
    int32_t NumGroup() const { return LayoutRestValue(&TLayoutRest::NumGroup); }
    void SetNumGroup(int32_t value) { SetLayoutRestValue(&TLayoutRest::NumGroup, value); }
    int32_t LastPageNr() const { return LayoutRestValue(&TLayoutRest::LastPageNr); }
    void SetLastPageNr(int32_t value) { SetLayoutRestValue(&TLayoutRest::LastPageNr, value); }
    int32_t LastY() const { return LayoutRestValue(&TLayoutRest::LastY); }
    void SetLastY(int32_t value) { SetLayoutRestValue(&TLayoutRest::LastY, value); }
    // The width the formatter gave a table or a cell, in pixels of the
    // format tables' horizontal resolution.
    int32_t IsWidth() const { return LayoutRestValue(&TLayoutRest::IsWidth); }
    void SetIsWidth(int32_t value) { SetLayoutRestValue(&TLayoutRest::IsWidth, value); }
    // The value the formatter counted for a numbered paragraph.
    int32_t Number() const { return LayoutRestValue(&TLayoutRest::Number); }
    void SetNumber(int32_t value) { SetLayoutRestValue(&TLayoutRest::Number, value); }
    // Owned scratch data of the formatter for this paragraph.
    TWPParReformatParamsBase* TemporaryParams() const {
        return FSide ? FSide->TemporaryParams.get() : nullptr;
    }
    void SetTemporaryParams(std::unique_ptr<TWPParReformatParamsBase> params) {
        if (FSide || params) Side().TemporaryParams = std::move(params);
    }

    TWPSpecialCharacterAttrKinds InheritedFlags() const {
        return RareOrNull() ? RareOrNull()->InheritedFlags : TWPSpecialCharacterAttrKinds();
    }
    void SetInheritedFlags(TWPSpecialCharacterAttrKinds flags) {
        if (RareOrNull() || !flags.empty()) Rare().InheritedFlags = flags;
    }
    TWPParagraphType ParagraphType() const { return FParagraphType; }
    // A change of kind asks for the paragraph to be measured again.
    void SetParagraphType(TWPParagraphType value) {
        if (value == FParagraphType) return;
        FParagraphType = value;
        prop.insert(paprMustInit);
    }
    uint32_t IDPTR() const { return FIDPTR; }
    static uint32_t IDPTR(const TParagraph* par) { return par ? par->FIDPTR : 0; }
    TWPBlockLink* BlockLink() const { return FBlock; }
    // The document block of the node's block, or nullptr.
    TWPRTFDataBlock* RTFDataBlock() const override;
    // The outline level; no paragraph of this program sets one.
    int32_t Level() const { return RareOrNull() ? RareOrNull()->Level : 0; }
    void SetLevel(int32_t value) {
        if (RareOrNull() || value) Rare().Level = value;
    }
    int32_t SourceTemplateIndex() const {
        return RareOrNull() ? RareOrNull()->SourceTemplateIndex : 0;
    }
    void SetSourceTemplateIndex(int32_t value) {
        if (RareOrNull() || value) Rare().SourceTemplateIndex = value;
    }
    uint32_t LoadedCharAttr() const { return FLoadedCharAttr; }
    void SetLoadedCharAttr(uint32_t value) { FLoadedCharAttr = value; }
    // The name=value list, created on first use.
    kesto::platform::StringList* CustomParameters();
    bool HasCustomParameters() const { return RareOrNull() && RareOrNull()->CustomParameters; }

    // ------------------------------------------------------------------
    // Text as a whole (paragraph_text.cpp)
    QString Text() const;
    static QString GetText(const TParagraph* par) { return par ? par->Text() : QString(); }
    void SetText(const QString& text);
    QString WideText() const { return Text(); }
    void SetWideText(const QString& text) { SetText(text); }
    QByteArray ANSIText() const;
    void SetANSIText(const QByteArray& text);
    uint8_t ANSIChr(int32_t i) const;
    void SetANSIChr(int32_t i, uint8_t value);
    int32_t ParLength() const { return CharCount; }
    int32_t GetCharCount(bool ThisPar, bool Children) const;
    int32_t TotalLength() const;
    TParagraph* SubPar(int32_t& PosInSubPar);
    char16_t LastChar(bool DeleteIt, char16_t DefaultChar);
    int32_t GetWordOffset(int32_t WordNr) const;
    void Trim();
    QString GetDebugTreeString();

    // Emptiness tests
    bool IsEmpty() const { return CharCount == 0 && !FChildPar; }
    bool IsEmpty(bool IgnoreWhiteSpace, TWPTextObjTypes IgnoredOpenObjectTypes,
                 TWPTextObjTypes IgnoredClosingObjectTypes) const;
    bool IsEmptyWithEmptyChildren() const;
    bool Empty(TWPTextObjTypes ExceptForObjects, bool ExceptForWhiteSpace,
               bool IgnoreClosingTagsOnly) const;
    static bool Empty(const TParagraph* par, TWPTextObjTypes ExceptForObjects,
                      bool ExceptForWhiteSpace, bool IgnoreClosingTagsOnly) {
        return !par || par->Empty(ExceptForObjects, ExceptForWhiteSpace, IgnoreClosingTagsOnly);
    }
    bool IsNonSpace(TWPTextObjTypes IgnoredObjTypes, bool IgnoreChildren) const;

    // ------------------------------------------------------------------
    // Character tests (paragraph_chars.cpp)
    bool IsSpace(int32_t p) const;
    bool IsNonABC(int32_t p) const;
    bool IsNum(int32_t p) const;
    bool IsUppercase(int32_t p) const;
    bool IsLowercase(int32_t p) const;
    bool IsPunctation(int32_t p) const;
    bool IsWordDelimiter(int32_t p) const;
    bool IsLinkDelimiter(int32_t p) const;
    // `MixRTLText` stands for the document's format option that lets a
    // right-to-left paragraph hold left-to-right runs.
    bool IsRTL(int32_t p, bool DefaultValue, bool MixRTLText = false) const;
    bool IsCharObject(int32_t p) const;

    // ------------------------------------------------------------------
    // Object slots and copying characters (paragraph_objects.cpp)
    // The per-character object indexes (`_CharObjectIndex`): a character's
    // slot + 1, 0 for plain text; often shorter than the text, empty in a
    // paragraph that never had an object. They live in the side record with
    // the slots they point into. The writable array makes the side record;
    // write through it only where the paragraph has indexes or gets its
    // first object.
    const TWPCompactArray<uint16_t>& CharObjectIndex() const {
        return FSide ? FSide->ObjectIndex : sNoObjectIndex;
    }
    TWPCompactArray<uint16_t>& WritableCharObjectIndex() { return Side().ObjectIndex; }
    uint16_t GetObjectIndex(int32_t p) const;
    void SetObjectIndex(int32_t p, uint16_t index);
    TWPTextObj* GetObjectRef(int32_t p) const;
    void SetObjectRef(int32_t p, TWPTextObj* obj);
    TWPTextObj* OpenObjectAt(int32_t p, TWPTextObjType ObjType) const;
    int32_t PositionOfObject(const TWPTextObj* obj) const;
    void FreeObjectRefs();
    int32_t ObjectSlotCount() const { return FSide ? int32_t(FSide->TextObjectRefs.size()) : 0; }
    TWPTextObj* ObjectSlot(int32_t slot) const;
    bool HasObjects() const { return FSide && !FSide->TextObjectRefs.empty(); }
    // The bytes of the side record and of the rare record behind it, 0 for
    // the one the paragraph does not have (for the memory census).
    static size_t SideRecordSize() { return sizeof(TSide); }
    size_t SideRecordBytes() const { return FSide ? sizeof(TSide) : 0; }
    size_t RareRecordBytes() const { return RareOrNull() ? sizeof(TRare) : 0; }

    void CopyChar(int32_t SourceIndex, TParagraph* Dest, int32_t DestIndex);
    void CopyChar(int32_t SourceIndex, int32_t Count, TParagraph* Dest, int32_t DestIndex);
    void CopyText(TParagraph* Dest, int32_t DestIndex);
    void MoveChar(int32_t SourceIndex, TParagraph* Dest, int32_t DestIndex);
    void MoveChar(int32_t SourceIndex, int32_t Count, TParagraph* Dest, int32_t DestIndex);

    // ------------------------------------------------------------------
    // The basic edits (paragraph_edit.cpp)
    int32_t Insert(int32_t Index, const QString& text, uint32_t CharAttrIndex);
    int32_t InsertQuickly(int32_t Index, const QString& text, uint32_t CharAttrIndex);
    // InsertQuickly of one character at the end of the text, inline, for
    // the case that loading meets nearly always: room left, no positions
    // measured and no object slots. False, with nothing changed, in any
    // other case; InsertQuickly takes those.
    bool AppendQuickly(char16_t c, uint32_t CharAttrIndex) {
        const int32_t at = CharCount;
        // One test for all that InsertQuickly must do: no room left,
        // positions kept, or object slots at all (it finds out whether one
        // lies past the text).
        const int32_t room = CharMax();
        if (int(at + 1 >= room) | int(CharPos.HasStorage()) |
            int(FSide && FSide->ObjectIndex.HasStorage()))
            return false;
        CharItem[size_t(at)] = c;
        CharAttr.AppendInsideIfSized(size_t(at), uint32_t(room), CharAttrIndex);
        CharCount = at + 1;
        TextChanged();
        prop.insert(paprMustInit);
        prop.insert(paprMustReformat);
        return true;
    }
    bool DeleteChar(int32_t Index);
    bool DeleteChars(int32_t Index, int32_t Count);
    void ClearText(bool ChildrenToo);
    void SetCapacity(int32_t max);
    void Optimize();
    bool NeedAttr();
    void NeedCharPos();
    void DeleteWPTextObj(int32_t Index);
    void OptimizeObjectRefs();
    bool DeleteParagraphEnd();

    // ------------------------------------------------------------------
    // Editing text above the arrays (paragraph_edit_text.cpp)
    int32_t Insert(int32_t Index, const QString& text, const TWPCharAttr& A);
    // Copies up to MaxCount characters of another paragraph with their
    // attribute words and copies of their objects.
    int32_t Insert(int32_t Index, TParagraph* SourcePar, int32_t MaxCount);
    // One object character for the object, which is attached here.
    int32_t Insert(int32_t Index, TWPTextObj* TxtObject, uint32_t CharAttrIndex);
    int32_t Insert(int32_t Index, TWPTextObj* TxtObject, const TWPCharAttr& CharAttrRec);
    // Text with carriage returns: each CR splits the paragraph (a LF right
    // after it is skipped). Index ends after the text; the result is the
    // paragraph that holds the end of it.
    TParagraph* InsertEx(int32_t& Index, const QString& text, uint32_t CharAttrIndex);
    int32_t Overwrite(int32_t Index, const QString& text, uint32_t CharAttrIndex);
    void Replace(int32_t posinpar, int32_t len, const QString& NewText);
    void ReplaceW(int32_t posinpar, int32_t len, const QString& NewText);
    void Exchange(int32_t CharPos1, int32_t CharPos2);
    void Append(const QString& s);
    void Append(const QString& s, uint32_t aindex);
    void Append(TParagraph* SourcePar);
    void AppendChar(char16_t C, uint32_t aindex);
    void AppendChar(char16_t C, const TWPCharAttr& A);
    void SetText(const QString& text, uint32_t aindex);
    void SetText(const QString& text, const TWPCharAttr& A);
    // First line the paragraph's text, every further CR LF separated line
    // a child; a negative aindex means the paragraph-end attribute.
    void SetAllText(const QString& text, int32_t aindex);
    void SetCharAttr(int32_t posinpar, uint32_t Value);
    void ClearCharAttr(bool ClearParAttrToo);
    void AddFlagAttr(int32_t A, int32_t B, uint32_t Flag);
    void DelFlagAttr(int32_t A, int32_t B, uint32_t Flag);
    void CharAttrModify(int WPAT_Code, int32_t Value, TWPCharAttrModifyMode ModifyMode,
                        int32_t StartPos, int32_t Len);
    bool DeleteMarkedChar(bool ChildrenToo);
    TWPTextObj* InsertNewObject(int32_t Index, TWPTextObjType ObjType, bool HasClosing,
                                bool IsClosing, uint32_t CharAttrIndex);
    TWPTextObj* AppendNewObject(TWPTextObjType ObjType, bool HasClosing, bool IsClosing,
                                uint32_t CharAttrIndex);
    TWPTextObj* AppendNewObjectPair(TWPTextObjType ObjType, const QString& TextWithin,
                                    uint32_t CharAttrIndex);
    // A named single object; one half of a named pair with its source; a
    // given object (attached here).
    TWPTextObj* Append(TWPTextObjType SingleObjType, const QString& ObjName,
                       uint32_t CharAttrIndex);
    TWPTextObj* Append(TWPTextObjType PairObjType, bool IsClosing, const QString& ObjName,
                       const QString& ObjSource, uint32_t CharAttrIndex);
    TWPTextObj* Append(TWPTextObj* obj, uint32_t CharAttrIndex);

    // Splitting (paragraph_split.cpp): the text from posinpar on moves to a
    // new paragraph, which is returned. The mode only chooses how the
    // characters travel; the result is the same.
    TParagraph* SplitAt(int32_t posinpar, bool WithUNDO,
                        TWPSplitMoveMode Mode = TWPSplitMoveMode::Auto);

    // ------------------------------------------------------------------
    // Construction helpers, tree queries and walks (paragraph_tree.cpp)
    void LowLevelRemoveFromList();
    TParagraph* ParentPar() const { return FParentPar; }
    TParagraph* NextPar() const { return FNextPar; }
    TParagraph* PrevPar() const { return FPrevPar; }
    TParagraph* ChildPar() const { return FChildPar; }
    TParagraph* TemplatePar() const { return RareOrNull() ? RareOrNull()->TemplatePar : nullptr; }
    bool HasChildren() const { return FChildPar != nullptr; }
    int32_t ChildrenCount() const;
    TParagraph* Children(int32_t i) const;
    TParagraph* LastChild() const;
    TParagraph* LastInnerChild();
    TParagraph* FirstSibling();
    TParagraph* LastSibling();
    int32_t SiblingCount() const;
    TParagraph* Sibling(int32_t i) const;
    int32_t SiblingNr() const;
    TParagraph* Tables(int32_t i);
    int32_t TableCount();
    TParagraph* ParentParentPar();
    TParagraph* FirstLevelPar() { return ParentParentPar(); }
    int32_t depth() const;
    int32_t TableDepth() const;
    bool HasParent(const TParagraph* aParentPar) const;
    bool Contains(const TParagraph* Par) const;
    int32_t ParNr() const;
    int32_t position() const;
    bool IsFirstPar();
    bool IsLastPar() const;
    bool IsFirstTextPar();
    bool IsLastTextPar();
    bool IsTable() const { return FParagraphType == wpIsTable || FParagraphType == wpIsTableRow; }
    bool IsHeaderRow() const;
    bool paprIsLeftPar() const;
    bool paprIsRightPar() const;
    void GetObjList(TWPTextObjTypes Mask, std::vector<TWPTextObj*>* list,
                    TParagraph* LastChildPar = nullptr, const QString& RequiredName = QString());

    TParagraph* Next() const;
    TParagraph* prev();
    TParagraph* nextpardown() const;
    TParagraph* globalnext() const;
    TParagraph* globalNextPar() const;
    TParagraph* LogNextPar() const;
    TParagraph* LogPrevPar() const;
    TParagraph* nextcell() const;
    TParagraph* prevcell() const;

    // Called after every change of the text.
    virtual void NotifyChanged();
    // The nearest text-box node around this one, or nullptr.
    TParagraph* ParentSubPar() const;

    // Paragraph objects (owned chain)
    TCustomParagraphObj* ParagraphObjects() const {
        return RareOrNull() ? RareOrNull()->CustomParagraphObjects : nullptr;
    }
    void AppendParagraphObject(std::unique_ptr<TCustomParagraphObj> obj);

    // Table frame: nothing creates one; the field stays empty.
    TWPTableFrame* TableFrame() const { return RareOrNull() ? RareOrNull()->TableFrame : nullptr; }
    bool ReformatTableFrame();

    // ------------------------------------------------------------------
    // Linking (paragraph_link.cpp). Misuse raises EWPException with the
    // exact texts above and leaves the tree unchanged.
    void SetNextPar(TParagraph* c);
    void SetPrevPar(TParagraph* v);
    void SetChildPar(TParagraph* v);
    void SetTemplatePar(TParagraph* v);
    void SetLastChild(TParagraph* v);
    TParagraph* AppendChild(TParagraph* Par = nullptr);
    void PrependChildren(TParagraph* Par);
    TParagraph* AppendNewPar(bool DontCopyStyle = false);
    TParagraph* PrependNewPar(bool DontCopyStyle = false);
    TParagraph* AsChildOfPreviousPar();
    void AppendTree(TParagraph*& SourceParagraphs);
    void SetRTFData(TWPBlockLink* NewRTFData, TWPRTFProps* NewRTFProps);
    TParagraph* UnlinkParagraph();
    TParagraph* UnlinkParagraphList();
    TParagraph* UnlinkParagraphListGetNextPar();
    TParagraph* SplitParListBefore();
    // Unlinks and frees the node (with its children); the result is the
    // node that takes its place: next sibling, else previous, else parent.
    TParagraph* DeleteParagraph();
    // Exchanges the node with its next sibling; nothing on the last one
    // (paragraph_sequence.cpp). Recorded as wpuSwapWithNext when the block
    // records undo.
    void SwapWithNextPar();
    void SwapWithPrevPar();

    // ------------------------------------------------------------------
    // Building tables and table queries (paragraph_table.cpp)
    static TParagraph* CreateTable(TParagraph* AfterPar);
    std::unique_ptr<TWPTableRowStyle> CreateRow(TParagraph* AfterRow, bool AppendAtEnd);
    TParagraph* EndRow(std::unique_ptr<TWPTableRowStyle> row);
    TParagraph* AppendNewTable(bool DontCopyStyle = false);
    TParagraph* AppendNewRow(bool DontCopyStyle = false, TParagraph* LastRow = nullptr);
    TParagraph* AppendNewCell(bool DontCopyStyle = false, int32_t colspan = 0);
    bool CheckTable(TParagraph*& HeaderRow, TParagraph*& FooterRow, bool AddRowSpanProp);

    TParagraph* Cell();
    TParagraph* ParentCellFromTable(const TParagraph* Table);
    TParagraph* ParentTable() const;
    TParagraph* ParentRow() const;
    bool GetParentRow(TParagraph*& row) const;
    TParagraph* ParentCell() const;
    TParagraph* ParentParentTable() const;
    TParagraph* ParentParentRow() const;
    bool IsNestedTable() const;
    TParagraph* ParentGroup();
    bool IsCell() const;

    int32_t RowCount() const;
    TParagraph* rows(int32_t i) const;
    TParagraph* template_rows(int32_t i) const;
    TParagraph* RowFirst() const;
    TParagraph* RowLast() const;
    TParagraph* ColFirst() const;
    TParagraph* ColLast() const;
    TParagraph* cols(int32_t i) const;
    TParagraph* ColsByXOff(int32_t x) const;
    TParagraph* ColsByName(const QString& name) const;
    int32_t ColCount() const;
    int32_t ColNr() const;
    int32_t ColXOffTw() const;
    int32_t rownr() const;
    int32_t RowLogNr() const;
    TParagraph* ColPrior() const;
    TParagraph* ColNext() const;
    TParagraph* RowNext() const;
    TParagraph* RowPrior() const;
    TParagraph* GetRowNext(int32_t BestColNr) const;
    TParagraph* GetRowPrior(int32_t BestColNr) const;
    TParagraph* RowUp() const;
    TParagraph* RowDown() const;
    TParagraph* ColLeft() const;
    TParagraph* ColRight() const;
    TParagraph* StartSpan() const;
    // A cell covered by a merge: the cell on its left or above shows in its
    // place, so it holds nothing a reader sees and never the caret.
    bool IsCoveredCell() const;
    TParagraph* EndSpanV() const;
    TParagraph* EndSpanH() const;
    int32_t ColSpan() const;
    int32_t RowSpan() const;
    int32_t RowMerge() const;
    // Width of a cell (or a table) in twips as the table layout sees it:
    // the laid-out width, else the width attributes (table_widths.cpp).
    int32_t _IsWidthTw() const;

    TParagraph* RowUpXLog() const;
    TParagraph* RowDownXLog() const;

    // Property sheets built from tables (paragraph_property_grid.cpp). Both
    // must be called on a cell or a node inside one. AppendPropertyRow
    // returns the new row, AppendPropertyGrid the value cell of its value
    // row (where the nested properties go).
    TParagraph* AppendPropertyRow(const QString& aCaption, const QString& aName,
                                  TAppendPropertyGridOptions Options, const QString& InplaceClass,
                                  const QString& FieldCommand, int32_t ColumnWidth,
                                  const TWPAppendGridCallback& ModifyCellCallback,
                                  int32_t PropertyColCount = 1);
    TParagraph* AppendPropertyGrid(TAppendPropertyGridMode Level, const QString& aTitle,
                                   const QString& aName, TAppendPropertyGridOptions Options,
                                   int32_t ColumnWidth, const QString& InplaceClass,
                                   const TWPAppendGridCallback& ModifyCellCallback);

    // Percentage normalisation of a row's cells.
    void CorrectColWidthPC();

    // ------------------------------------------------------------------
    // Table structure (paragraph_table_structure.cpp): repairs,
    // normalisation of the cell boundaries, the column grid, cell selection.
    // Removes empty rows and, when no row is left, the table itself; only
    // for tables. May free this paragraph: do not use it afterwards.
    void ValidateTable();
    bool AdjustTableRow();
    bool CreateMergedCells();
    bool CalculateTableGrid(bool needxpos, std::vector<int32_t>& grid);
    TParagraph* GetCell(int32_t rownr, int32_t colnr) const;
    TParagraph* RowAppend();
    void CellSelectionAdd();
    void CellSelectionRemove();

    // Copying a node in place (paragraph_duplicate.cpp). The copy is linked
    // before or after this node; a row is copied with all its cells.
    TParagraph* Duplicate(bool CopyText, bool CopyChildren, bool LinkBefore,
                          TWPParCopyModes modes = {});

    // ------------------------------------------------------------------
    // Table widths and auto-fit (table_widths.cpp). Pixels are those of
    // the format tables' horizontal resolution.
    int32_t AGetAllColWidth();
    void _SetMinMaxWidth(int32_t minw, int32_t maxw) {
        SetMinWidth(minw);
        SetMaxWidth(maxw);
    }
    void ASetColumnWidthPC(int32_t WidthPC, bool DistributeToAll, bool OnlyThisRow);
    void ASetColumnWidth(int32_t CurrValue, int32_t NewValue, bool OnlyThisRow);
    int32_t FixAllRightCellWidths(bool AdjustByPercent, int32_t TableDefWidth,
                                  bool ConvertToPercent);
    int32_t UpdateMinMaxWidth(int32_t PageWidth, bool AlignToWidth, int32_t& parmin,
                              int32_t& parmaxall);
    void UpdateTableMinMaxWidth(int32_t PageWidth);
    int32_t CalcMinimumWidth(int32_t& maximum);

    // ------------------------------------------------------------------
    // Node kinds (paragraph_kind.cpp)
    QString AClass() const;
    void SetAClass(const QString& value);
    int32_t AClassNr() const { return RareOrNull() ? RareOrNull()->AClassNr : 0; }

    // ------------------------------------------------------------------
    // Inheritance and paragraph-level attribute rules (paragraph_attr.cpp)
    bool AGetInherited(uint8_t code, int32_t& value) override;
    bool AGetInheritedFromPar(uint8_t code, int32_t& value);
    bool AGetInheritedFromCell(uint8_t code, int32_t& value);
    bool AGetAllInheritedFlags(uint8_t code, int32_t& value) override;
    bool AGetFBBGCOlor(int32_t& FGColor, int32_t& BGColor);
    bool AGetParKeep(bool WithNext) override;
    void ASetNeutral(uint8_t code, int32_t value) override;
    int32_t TextAreaWidth() override;
    bool IsCharStyle(int32_t posinpar, int32_t WPSTY_Flag);
    void AGetSpacing(int32_t YResolution, int32_t& spacebefore, int32_t& spaceafter,
                     int32_t& lineheight_min, int32_t& lineheight_mult);
    bool ParProtected();
    void SetParProtected(bool value);
    bool Hidden();
    void SetHidden(bool value);
    bool IsNewPage();
    void SetIsNewPage(bool value);
    // Sections: the model knows a section by its id; the document keeps the
    // section properties. StartNewSection returns the new id (0 when the
    // paragraph's document keeps no sections).
    int32_t StartNewSection(bool with_undo);
    int32_t CurrentSectionID();

    // Copying attributes and text, character attribute clearing and styles
    // (paragraph_assign.cpp)
    using TWPTextStyle::Assign;
    void Assign(TWPTextStyle* Source, bool TextToo, TWPTextObjTypes SkipObjects = {},
                bool IgnoreParagraphObjects = false);
    void ClearCharAttributes(bool ClearParAttrToo) override;
    void ASetAttrInAllCharsAttr(uint8_t code, int32_t value);
    void ADelAllCharAttrDefinedIn(TWPTextStyle* Source, bool AndEqualValue,
                                  TWPTextStyle* AndNotDefinedInStyle);
    void ADeleteEqualSettings(TWPTextStyle* Style) override;
    using TWPTextStyle::SetStyle;
    void SetStyle(TWPRTFStyleElement* Element, bool ClearParStyles = false,
                  bool ClearCharStyles = false) override;
    void Refresh() override;

    // Column and row wide attributes, cell widths (paragraph_cells.cpp)
    void ASetColumn(uint8_t code, int32_t value);
    void ADelColumn(uint8_t code);
    void ASetRow(uint8_t code, int32_t value);
    int32_t FixAllCellWidths(int32_t SnapValue);
    int32_t _FixAllCellWidths(int32_t SnapValue);
    int32_t CellWidthTwips() const;
    void SetCellWidthTwips(int32_t value);

    // ------------------------------------------------------------------
    // Number text (paragraph_numbering.cpp): the text shown before a
    // numbered paragraph; NumberStyle receives the set that defined it.
    QString GetNumberText(TWPTextStyle*& NumberStyle, bool IgnoreUsePrev = false);
    QString GetNumberText(bool IgnoreUsePrev = false) {
        TWPTextStyle* ns = nullptr;
        return GetNumberText(ns, IgnoreUsePrev);
    }

    // ------------------------------------------------------------------
    // prop flags over subtrees, named properties, custom parameters and the
    // paragraph-object list (paragraph_props.cpp)
    bool IncludeProp(int Flag);
    bool ExcludeProp(int Flag);
    void IncludeProps(TParProp Flags);
    void ExcludeProps(TParProp Flags);
    bool HasProp(int Flag) const;
    void ClearProps();
    TParagraph* SetProperty(uint8_t code, int32_t value);
    TParagraph* SetStringProperty(uint8_t code, const QString& value);
    TParagraph* SetColorProperty(uint8_t code, TColor value);
    TParagraph* IsParProtected(bool value);
    int32_t id() { return AGetDef(WPAT_ParID, 0); }
    void Setid(int32_t v) { ASet(WPAT_ParID, v); }
    int32_t indentleft() { return AGetDef(WPAT_IndentLeft, 0); }
    void Setindentleft(int32_t v) { ASet(WPAT_IndentLeft, v); }
    int32_t indentright() { return AGetDef(WPAT_IndentRight, 0); }
    void Setindentright(int32_t v) { ASet(WPAT_IndentRight, v); }
    int32_t indentfirst() { return AGetDef(WPAT_IndentFirst, 0); }
    void Setindentfirst(int32_t v) { ASet(WPAT_IndentFirst, v); }
    int32_t spacebefore() { return AGetDef(WPAT_SpaceBefore, 0); }
    void Setspacebefore(int32_t v) { ASet(WPAT_SpaceBefore, v); }
    int32_t spaceafter() { return AGetDef(WPAT_SpaceAfter, 0); }
    void Setspaceafter(int32_t v) { ASet(WPAT_SpaceAfter, v); }
    int32_t spacebetween() { return AGetDef(WPAT_LineHeight, 0); }
    void Setspacebetween(int32_t v) { ASet(WPAT_LineHeight, v); }
    uint8_t align() { return uint8_t(AGetDef(WPAT_Alignment, 0)); }
    void Setalign(uint8_t v) { ASet(WPAT_Alignment, v); }
    // A list is copied into the own list; nullptr frees it.
    void SetCustomParameters(const kesto::platform::StringList* list);
    void ASetRecursive(uint8_t code, int32_t value);
    void ADelRecursive(uint8_t code);
    void ASetCharStyleRecursive(bool Flag, uint16_t WPSTY_Value);
    void ParagraphObjAdd(TCustomParagraphObj* obj);
    void ParagraphObjDel(TCustomParagraphObj* obj);
    void ParagraphObjClear();
    int32_t ParagraphObjCount() const;
    TCustomParagraphObj* ParagraphObjGet(int32_t Index) const;
    TCustomParagraphObj* ParagraphObjFind(int32_t Typ) const;
    // The paragraph's in-place editor (its object of type
    // WPPAROBJ_INPLACEDITOR), or nullptr. Raises WPMsgParagraphObjWrongTyp
    // when that object is no editor.
    TVerboraInplaceEditorAbstractBase* InplaceEditor() const;
    // Gives the paragraph an editor of the class registered as
    // `InplaceClass` (empty: the class named by ParInplace); nullptr when
    // the class is not registered.
    TVerboraInplaceEditorAbstractBase* CreateInplaceEditor(const QString& InplaceClass);
    void HideInplaceEditors(bool HideEditors);
    // Sets GUI property `WPINPL_ID` of the paragraph's editor, with
    // `Recursive` also of the editors of all descendants.
    void SetInplaceEditorIProp(int32_t WPINPL_ID, uint32_t Value, bool Recursive);
    bool CalcBorderLeftRightIndent(int32_t& leftind, int32_t& rightind);
    void AGetBaseAndSpan(TWPCharAttrStack& stack, int32_t posinpar);
    // -1 without the layout's paragraph formatting hook or for a hidden
    // paragraph, else the hook's answer.
    int32_t Reformat(bool Always, int32_t maxw, int32_t Options);

    // ------------------------------------------------------------------
    // Formatted lines, positions and heights (paragraph_lines.cpp)
    int32_t LineCount() const { return int32_t(Lines.size()); }
    int32_t GetLineCount(bool aThisPar, bool bChildrenPar) const;
    int32_t LineAllCount() const;
    void MakeLine(int32_t Index);
    void MakeLine(int32_t Index, const TLine& ParLineData);
    void LimitLines(int32_t Count);
    int32_t FirstLine() const { return 0; }
    int32_t LastLine() const { return LineCount() > 0 ? LineCount() - 1 : 0; }
    bool NextLine(int32_t& lin) const;
    bool PrevLine(int32_t& lin) const;
    bool LineIsLast(int32_t lin) const { return lin >= LineCount(); }
    int32_t LineLength(int32_t lin) const;
    void LimitCPToLineLength(int32_t lin, int32_t& CP) const;
    int32_t LineHeight(int32_t lin) const;
    int32_t LineOfPos(int32_t posinpar, bool FavourizeEnd);
    int32_t CPOfPos(int32_t posinpar) const;
    int32_t PosOfCP(int32_t CurrPos, int32_t CP);
    int32_t LineOffset(int32_t lin) const;
    int32_t LineEndOffset(int32_t lin) const;
    int32_t LineXFromPos(int32_t lin, int32_t CP, int32_t& w);
    int32_t LineYFromPos(int32_t lin) const;
    int32_t XFromPosInPar(int32_t posinpar);
    int32_t YFromPosInPar(int32_t posinpar);
    int32_t LinePosFromX(int32_t lin, int32_t x, bool& Found);
    bool LocateNextChar(TParagraph*& Par, int32_t& posinpar);
    bool LocatePrevChar(TParagraph*& Par, int32_t& posinpar);
    int32_t Height(bool UseSpacing);
    int32_t HeightKeepN(bool UseSpacing);
    int32_t HeightTotal() const;
    int32_t MinCHeight() const;
    int32_t LinePageNr(int32_t lin);
    void InitRTLCursorPos();
    void SetRTLCursorPos(int32_t position, int32_t Value, int32_t Wid, bool IsRTL);
    bool GetRTLCursorPos(int32_t position, int32_t& x, int32_t& h, int32_t& w) const;
    // The stored cursor positions of a right-to-left paragraph (empty until
    // the layout stores them).
    const std::vector<int32_t>& RTLCursorPositions() const;

    // ------------------------------------------------------------------
    // Consistency of the character arrays (paragraph_check.cpp): an empty
    // text when every invariant holds, else a description of the first
    // broken one. `NoAttrUse` of the format tables is respected.
    QString CheckCharArrays() const;

    // Invalidates every cached paragraph number (any link change).
    static void TreeChanged();
    // The same for a change that only places new nodes right after
    // `anchor` in document order (a next sibling after its subtree, or
    // first children): nothing at or before `anchor` moves.
    static void TreeChangedByPlacingAfter(const TParagraph* anchor, const TParagraph* placed);
    // True when every tree change since generation `since` was made by this
    // thread and only placed nodes after `cached`, or after nodes placed
    // since then: the index path of `cached` still holds. Compares pointers
    // only, so a paragraph freed in between is never read.
    static bool OnlyPlacedAfter(const TParagraph* cached, uint64_t since);
    // The counter TreeChanged bumps.
    static uint64_t TreeGeneration();
    // Bumped by every write of some paragraph's CharCount: an absolute
    // position cached beside a paragraph holds only while neither this nor
    // the tree generation moved. Inline: loading calls it for every
    // character.
    static void TextChanged() {
        if (!(sTextGeneration.load(std::memory_order_relaxed) & 1))
            sTextGeneration.fetch_or(1, std::memory_order_relaxed);
    }
    static uint64_t TextGeneration();

    // ------------------------------------------------------------------
    // Fields and embedded objects appended (paragraph_field_objects.cpp)
    // A wpobjTextObject field with aText as its parameters.
    TWPTextObj* AppendTextObject(const QString& aName, uint32_t CharAttrIndex, const QString& aText,
                                 TWPTextObjTextRenderMode aRenderMode);
    // The same after the text (children too) was cleared.
    TWPTextObj* SetTextObject(const QString& aName, const QString& aText,
                              TWPTextObjTextRenderMode aRenderMode, uint32_t CharAttrIndex);
    // A built-in field, named from the engine's field name table.
    TWPTextObj* Append(TWPTextFieldType TextFieldType, uint32_t CharAttrIndex);
    // An image object referring to a new embedded object of that class, made
    // and owned by the document; nullptr when the document has no such class.
    TWPTextObj* AppendObject(const QString& wpobjclass, uint32_t CharAttrIndex);

    // Text queries (paragraph_queries.cpp): read-only, except that
    // GetLineText corrects a line record reaching past the text.
    QString GetText(bool ObjectSymbol, bool NumberText, bool SimpleHTML);
    QString GetAllText(bool ObjectSymbol, bool NumberText);
    QString GetTextOfChildren(bool ObjectSymbol, bool NumberText, bool SimpleHTML, bool Recursive);
    QString GetSubText(int32_t posinpar, int32_t len, bool ExcludeObjCodes) const;
    QByteArray GetMultibyteText(int32_t Codepage) const;
    QString GetLineText(int32_t LineNr);
    int32_t PosOf(const QString& text, bool CaseSensitive) const;
    bool HasText(const QString& text, bool AlsoCheckChildren, bool CaseSensitive) const;
    bool HasTextW(const QString& text, bool AlsoCheckChildren, bool IgnoreCase) const;
    bool StartWith(const QString& text, bool CaseSensitive) const;
    bool StartWithW(const QString& text) const;
    int32_t QuickFind(const QString& text, bool CompareAsLowercase, int32_t StartPos) const;
    int32_t QuickFind(const QString& text, int32_t& len, bool CompareAsLowercase, int32_t StartPos,
                      char16_t WildChar) const;
    bool Compare(int32_t StartIndex, const QString& text, bool CaseSensitive) const;
    bool CompareW(int32_t StartIndex, const QString& text, bool CaseSensitive) const;
    TWPTextObj* InbetweenObjects(int32_t pos, TWPTextObjTypes ObjTypes) const;
    bool IsNumber() const;
    static bool IsNumber(const TParagraph* par) { return par && par->IsNumber(); }
    // DecSep 0: the engine's decimal separator setting.
    double AsNumber(char16_t DecSep = 0) const;
    static double AsNumber(const TParagraph* par, char16_t DecSep = 0) {
        return par ? par->AsNumber(DecSep) : 0.0;
    }
    bool ContainsText(TWPTextObjTypes IgnoreObjects) const;
    bool HasAttr() const { return !CharAttr.empty(); }
    bool HasObjects(bool AllTypes, TWPTextObjTypes TypeSelection) const;
    TWPTextObj* GetWPTextObj(int32_t Index) const { return ObjectSlot(Index); }
    int32_t ParagraphLines();
    int32_t FontSizeAtPosition(int32_t x);
    bool GetEditLink(IWPEditLinkCheck*& editlink);
    uint32_t GetCharAttr(int32_t posinpar) const;
    uint32_t GetFirstCharAttr() const;
    uint32_t GetCharAttrIndexAt(int32_t posinpar,
                                const TWPInternalCheckProtect& CheckProtection = {});
    void GetCharAttrAt(int32_t posinpar, TWPCharAttr& ca,
                       const TWPInternalCheckProtect& CheckProtection = {});
    // A new interface on the document, loaded with the attributes at the
    // position; the caller owns it.
    std::unique_ptr<TWPStoredCharAttrInterface> GetCharAttrInterface(int32_t posinpar);

    // ------------------------------------------------------------------
    // Sequences of whole paragraphs (paragraph_sequence.cpp,
    // paragraph_duplicate.cpp, paragraph_load_save.cpp)
    TParagraph* DeleteParagraphWithUndo();
    TParagraph* DeleteParagraphKeepChildren();
    void FreeNextPar();
    TParagraph* CreateCopyList(bool CopyText, TParagraph* UntilSibling, TWPCopyParModes modes);
    TParagraph* CreateCopyList(bool CopyText, TWPCopyParModes modes) {
        return CreateCopyList(CopyText, this, modes);
    }
    TParagraph* CreateCopy(TWPBlockLink* NewRTFDataBlock, TWPTextObjTypes SkipObjects,
                           bool AssignTemplate);
    TParagraph* DetatchNextPar(TWPBlockLink* NewRTFData);
    // The children, taken out of the tree, in order; the caller owns the list.
    std::unique_ptr<TWPParagraphList> GetChildrenAsList();
    void SetChildrenFromList(TWPParagraphList* list);
    TParagraph* ChildParagraph();
    TParagraph* MoveChildrenToTemplate(TParagraph* Source, bool CreateRowGroup, int32_t GroupLevel);
    TParagraph* MoveChildrenToTemplate();
    void MoveTemplateToChildren();
    bool LoadFromStream(QIODevice* Stream, const QString& Format, const QString& FilenameAndPath,
                        TWPParLoadOptions Options);
    bool LoadFromString(const QByteArray& aString, const QString& Format,
                        const QString& FilenameAndPath, TWPParLoadOptions Options);
    bool LoadFromString(const QByteArray& aString, TWPParLoadOptions Options);
    bool LoadFromFile(const QString& FileName, const QString& Format, TWPParLoadOptions Options);
    int32_t SaveToStream(QIODevice* Stream, bool OnlyChildren, const QString& Format);
    QString SaveToString(bool OnlyChildren, const QString& Format);
    static QString SaveToString(TParagraph* par, bool OnlyChildren, const QString& Format) {
        return par ? par->SaveToString(OnlyChildren, Format) : QString();
    }

    // ------------------------------------------------------------------
    // Structural table edits (table_editing.cpp): on the cell of this
    // paragraph (SplitTable on a row).
    void MergeCell(bool KeepMergedColumn);
    TParagraph* SplitCell(int32_t posinpar, TWPSplitCellMode Mode);
    TParagraph* SplitRow(TWPSplitRowMode mode);
    TParagraph* SplitTable(bool BeforeRow);
    int32_t ComparePar(TParagraph* SecondPar, bool CompareAsNumber, bool CompareIgnoreCase,
                       bool CompareIgnoreSpace);
    int32_t ComparePar(TParagraph* SecondPar, int32_t Method);

    // ------------------------------------------------------------------
    // Data-bound tables (paragraph_grid.cpp)
    bool GridActivate(const QString& gridname, int32_t DefaultRowHeight, int32_t MaxDatarowCount);
    // Always false; raises the update's exception texts.
    bool GridUpdate(TWPGridUpdateModes mode, TWPDataSetAbstractAdapter* adapter = nullptr);

protected:
    TWPDocumentLink* OwnerDocument() override;
    bool IsParagraphSet() const override { return FBlock != nullptr; }
    void MarkForReformat() override;
    int32_t FindBaseStyleID(const QString& name) override;
    void BaseStyleChanged() override;

private:
    friend class TWPTextObj;
    friend class TWPTableRowStyle;

    void InitNew(TWPBlockLink* RTFData);
    // Undo recording of this paragraph when the block has undo active.
    void RecordParUndo(TWPUndoType type, TWPUndoKind kind);
    // The same regardless of the block's undo switch (for operations that
    // turn the switch off and record once themselves).
    void RecordParUndoAlways(TWPUndoType type, TWPUndoKind kind);
    void SplitMoveBulk(int32_t posinpar, TParagraph* N);
    void SplitMoveOneByOne(int32_t posinpar, TParagraph* N);
    void NextParStyle(TParagraph* N, bool atEnd);
    void CheckLinkable(TParagraph* c, const char* nilText, const char* circularText,
                       const char* propsText) const;
    TParagraph* NextAfterSubtree() const;
    void ClearSpellMarks(int32_t from, int32_t to);
    // The common part of Replace and ReplaceW, after clamping and recording.
    void ReplaceText(int32_t posinpar, int32_t len, const QString& NewText, bool clearSpellMarks);
    void CopyCharTo(int32_t SourceIndex, TParagraph* Dest, int32_t DestIndex);
    // Count characters to another paragraph in one insertion, with their
    // attribute words and copies of their objects.
    void CopyCharsTo(int32_t SourceIndex, int32_t Count, TParagraph* Dest, int32_t DestIndex);
    void FreeChildren();
    void FreeTemplates();
    // A slot was emptied: the search for a free slot starts there at the
    // latest.
    void ObjectSlotFreed(size_t slot) {
        if (slot < FFreeSlotHint) FFreeSlotHint = uint16_t(slot);
    }
    // ParNr by counting: in the block's walk from its first node, else
    // (a node outside that walk, in a free chain that still names the
    // block) within the node's own chain. Sets `inBlock` accordingly.
    int32_t CountParNr(bool& inBlock) const;
    bool IsLinkedSomewhere() const;
    void SetParentOfChain(TParagraph* parent);
    void SetBlockOfSubtree(TWPBlockLink* block, TWPRTFProps* props);
    TParagraph* NewNodeLike() const;
    TParagraph* NextInRowWalk(bool fromCell) const;

    using TObjectRefs = TWPCompactArray<std::unique_ptr<TWPTextObj>>;
    // What most paragraphs never have lives out of line, made on first
    // write: a paragraph that was loaded and laid out like most pays only
    // for what it holds. Two steps: the side record holds what cells,
    // numbered paragraphs and paragraphs with objects have (the layout
    // values tables, numbering and painting write, the object slots); the
    // rare record behind it what hardly any paragraph has. Both come from
    // the paragraph pool, as the record.
    struct TLayoutRest {
        int32_t PaddingL = 0, PaddingT = 0, PaddingR = 0, PaddingB = 0;
        int32_t FormattedHeight = 0;
        int32_t RunID = 0;
        int32_t Y = 0, Y1 = 0;
        int32_t HotParID = 0;
        int32_t NumGroup = 0;
        int32_t LastPageNr = 0;
        int32_t LastY = 0;
        int32_t IsWidth = 0;
        int32_t Number = 0;
    };
    struct TRare {
        TParagraph* TemplatePar = nullptr;
        TCustomParagraphObj* CustomParagraphObjects = nullptr;
        TWPTableFrame* TableFrame = nullptr;
        std::unique_ptr<kesto::platform::StringList> CustomParameters;
        int32_t SourceTemplateIndex = 0;
        int32_t AClassNr = 0;
        int32_t Level = 0;
        TWPSpecialCharacterAttrKinds InheritedFlags;
        // Cursor positions of a right-to-left paragraph, stored by the
        // layout.
        std::vector<int32_t> RTLCursorPos;
        std::vector<int32_t> RTLCursorPosW;
        // Outline cache of the number text: the nearest earlier numbered
        // paragraph of the same outline at a higher level. Valid while
        // both stamps equal the tree and attribute generations and the
        // paragraph's outline and level are still those recorded.
        uint64_t OutlineTreeGen = 0;
        uint64_t OutlineAttrGen = 0;
        int32_t OutlineKey = 0;
        int32_t OutlineLevel = 0;
        TParagraph* OutlineParent = nullptr;
        // LastChild's last answer, valid while every tree change since
        // LastChildGen only placed nodes after it and it has no next
        // sibling. Only paragraphs with children have one.
        TParagraph* LastChildHint = nullptr;
        uint64_t LastChildGen = 0;
        static void* operator new(size_t size) { return ParagraphBlockPool().Allocate(size); }
        static void operator delete(void* p) noexcept { ParagraphBlockPool().Free(p); }
    };
    // 88 bytes: the owned pointers first, the layout values (4-byte
    // fields only) behind them.
    struct TSide {
        // The object slots: GetObjectIndex gives a character's slot + 1.
        TObjectRefs TextObjectRefs;
        TWPCompactArray<uint16_t> ObjectIndex;
        std::unique_ptr<TWPParReformatParamsBase> TemporaryParams;
        std::unique_ptr<TRare> Rare;
        TLayoutRest Layout;
        static void* operator new(size_t size) { return ParagraphBlockPool().Allocate(size); }
        static void operator delete(void* p) noexcept { ParagraphBlockPool().Free(p); }
    };
    static_assert(sizeof(TSide) == 88, "the side record fills an 88-byte pool block");
    // The object slots for reading: none without the side record.
    const TObjectRefs& ObjectRefs() const { return FSide ? FSide->TextObjectRefs : sNoObjectRefs; }
    static const TObjectRefs sNoObjectRefs;
    static const TWPCompactArray<uint16_t> sNoObjectIndex;
    // Made on first write; caches of const queries write too, hence const.
    TSide& Side() const {
        if (!FSide) FSide = std::make_unique<TSide>();
        return *FSide;
    }
    TRare& Rare() const {
        TSide& side = Side();
        if (!side.Rare) side.Rare = std::make_unique<TRare>();
        return *side.Rare;
    }
    // The rare record, or nullptr while the paragraph has none.
    TRare* RareOrNull() const { return FSide ? FSide->Rare.get() : nullptr; }
    void ClearRTLCursorPos() {
        TRare* rare = RareOrNull();
        if (!rare) return;
        rare->RTLCursorPos = {};
        rare->RTLCursorPosW = {};
    }
    friend struct TWPOutlineWalk;

    bool HasLayoutRest() const { return FSide != nullptr; }
    TLayoutRest& LayoutRest() { return Side().Layout; }
    template <typename V> int32_t LayoutRestValue(V TLayoutRest::*field) const {
        return FSide ? int32_t(FSide->Layout.*field) : 0;
    }
    // Writing 0 to a paragraph without the side record leaves it without
    // one.
    template <typename V, typename A> void SetLayoutRestValue(V TLayoutRest::*field, A value) {
        if (FSide || value != 0) LayoutRest().*field = V(value);
    }

    int32_t FMinWidth = 0;
    int32_t FMaxWidth = 0;
    int32_t FLineStartNr = 0;
    uint32_t FIDPTR = 0;
    uint32_t FLoadedCharAttr = 0;
    TParagraph* FNextPar = nullptr;
    TParagraph* FPrevPar = nullptr;
    TParagraph* FParentPar = nullptr;
    TParagraph* FChildPar = nullptr;
    TWPBlockLink* FBlock = nullptr;
    mutable std::unique_ptr<TSide> FSide;

    // Twice the number of counted text changes, plus 1 while a change is
    // not counted yet. Loading calls TextChanged for every character;
    // counting each one would make every character pay for a locked add on
    // a shared line, while only a read of the generation can tell one
    // change from several. So a change only sets the low bit, and the next
    // read counts the changes marked since the last read as one: a value
    // read before a change never equals one read after it.
    static inline std::atomic<uint64_t> sTextGeneration{2};
};

// Appends nodes as the last children of one parent, one after the other.
// It remembers the last one, so a long run of appends does not walk the
// child chain again for every node even when other trees are built in
// between (copying a table row by row), which makes LastChild's own memory
// give up. Nothing else may change the parent's children while it is in
// use.
class TWPChildAppender {
public:
    explicit TWPChildAppender(TParagraph* parent) : FParent(parent) {}
    void Append(TParagraph* child) {
        if (FLast)
            FLast->SetNextPar(child);
        else
            FParent->AppendChild(child);
        FLast = child;
    }

private:
    TParagraph* FParent;
    TParagraph* FLast = nullptr;
};

} // namespace verbora
