#pragma once
// TWPRTFReader: reads RTF text into the document model. A tokenizer turns
// the input into characters, escapes and control words; a stack of open
// groups keeps, per group, the destination its characters go to, the
// paragraph attributes in force, the character attributes to restore and
// the code page. Control words are found through the shared control-word
// index (rtf_control_words.h) and dispatched by their action numbers:
// destinations open in ProcessRTFDestination and finish in
// CloseRTFDestination, commands run in ProcessRTFCommand. All text and
// objects reach the document through the reader base's building operations.
//
// The class's members stand in blocks, one per source file, each holding
// the operations the file defines and the fields they work on:
//   rtf_reader.cpp               tokenizer, control words, text runs, the parse
//   rtf_reader_groups.cpp        groups and destinations, document data
//   rtf_reader_paragraphs.cpp    paragraphs, bookmarks, page breaks
//   rtf_reader_commands.cpp      character and paragraph commands, borders
//   rtf_reader_tables.cpp        table levels, rows and cells
//   rtf_reader_styles.cpp        style sheet, lists, old-style numbering
//   rtf_reader_fonts_colors.cpp  font and colour tables
//   rtf_reader_attr_cleanup.cpp  attribute clean-up at the end of a parse
//   rtf_reader_fields.cpp        fields, footnotes, insert points
//   rtf_reader_objects.cpp       pictures, engine objects, shapes
//   rtf_reader_sections.cpp      sections, page layout, text columns
#include "engine/document/column_widths.h"
#include "engine/document/text_reader.h"
#include "engine/formats/rtf_control_words.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/string_builder.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_read_data.h"

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace verbora {

// The input ended with groups still open (a cut file): they are closed as
// if their "}" came, and what was read is kept. %1 is how many were open.
inline constexpr char kMsgRTFInputEndsInsideGroups[] =
    "RTF READER: input ends inside %1 open groups";
// The text of a text frame (a shape's text) is not read: the file was read
// in part.
inline constexpr char kMsgRTFFrameTextLeftOut[] = "RTF READER: text of a text frame left out";
// Status code of the reader's repair messages.
inline constexpr int32_t kStatusRTFReaderRepair = 1;

class TWPTextObj;

// Where the characters of a group go.
enum TWPRDS : uint8_t {
    rdsNorm,
    rdsSkip,
    rdsSkipText,
    rdsAnyString,
    rdsAnySVString,
    rdsFontTbl,
    rdsColorTable,
    rdsNestRowProps,
    rdsPicture,
    rdsPicName,
    rdsPicSource,
    rdsParPic,
    rdsField,
    rdsFieldStringBuilder,
    rdsFldrSlt,
    rdsFieldParams,
    rdsParName,
    rdsCellName,
    rdsCellCommand,
    rdsPageRefText,
    rdsStyleSheet,
    rdsListtable,
    rdsList,
    rdsListName,
    rdsListLevel,
    rdsListOverrideTable,
    rdsListOverride,
    rdsLevelText,
    rdsLevelNumbers,
    rdsPNDef,
    rdsPNTextA,
    rdsPNTextB,
    rdsPNStyle,
    rdsInfoUserRecord,
    rdsInfoGroup,
    rdsInfoItem,
    rdsInfoItemName,
    rdsUserProps,
    rdsFootnote,
    rdsUA,
    rdsWPfldfrm,
    rdsBookmark,
    rdsVUVObject,
    rdsHeader,
    rdsFooter,
    rdsWPTable,
    rdsMergeVar,
    rdsMergePar,
    rdsObjData,
    rdsObjName,
    rdsObjClass,
    rdsObjTime,
    rdsElementName,
    rdsShpinst,
    rdsShprslt,
    rdsShpText,
    rdsShpSP,
    rdsShpSN,
    rdsShpSV,
    rdsShprsltPict,
    rdsANSITEXT,
    rdsUNICODETEXT,
    rdsWPBinInfo,
    rdsWPBinName,
    rdsWPBinDataHex,
    rdsffname,
    rdsffdeftext,
    rdsffformat,
    rdsFormattedText,
    rdswpextradata,
    rdswpobjdata,
    rdsFontAlt,
    rdsPicProp,
};

// What a character does in a destination.
enum class RDSRoute : uint8_t {
    Text,          // document text
    Drop,          // dropped
    CurrentString, // collected in FCurrentString
    ExString,      // collected in FCurrentExString
    FontTable,     // a font-table entry
    ColorTable,    // ";" ends a colour entry
    Picture,       // picture data
    FieldInst,     // the field instruction builder
    NumberString,  // list level text
    BinData,       // one byte of a binary variable
    Buffered,      // queued in the reader base's character buffer
    ExtraData,     // one byte of picture extra data
    ObjData,       // one byte of object data
};
RDSRoute RTFDestinationRoute(TWPRDS d);

// ---- fields, pictures, objects and shapes (rtf_reader_fields.cpp,
// rtf_reader_objects.cpp)
// What a field instruction builder stands for.
enum TWPFieldType : uint8_t {
    wpRegularText,
    wpNewField,
    wpNewFormField,
    wpOldStyleInsertPoint,
    wpMergeField,
    wpTextObject,
    wpLinkedImage,
    wpReference,
};

// The instruction text of one "field" group, read word by word; its tag
// pairs the opening object made for the field with the closing one.
class TWPStringBuilderReadRTF : public TWPStringBuilder {
public:
    using TWPStringBuilder::TWPStringBuilder;
    TWPFieldType FFieldType = wpRegularText;
    // The name of the opening hyperlink, which its closing half takes.
    QString FOpeningName;
    // "fldlock": the result in the file stays what the field shows.
    bool FLocked = false;
    // A "wpfldparam" group gave the field's value apart from its result.
    bool FParamsGiven = false;
    // A linked picture's field ("INCLUDEPICTURE"): the count of pictures
    // read before its result (-1 without one), and whether the engine's
    // own object data before the field made its picture already.
    int32_t FPicturesBeforeResult = -1;
    bool FPictureMadeBefore = false;
};

// The shape being read: its rectangle and how it is anchored.
struct TWPShapeProps {
    bool reading = false;
    int32_t dx = 0, dy = 0;
    int32_t shpleft = 0, shptop = 0, shpright = 0, shpbottom = 0, shpfhdr = 0, shpbymethod = 0;
    bool shpbypage = false, shpbypara = false, shpbychar = false, shpbyignore = false,
         shpbxignore = false;
    int32_t shpwr = 0, shpwrk = 0, shpfblwtxt = 0, shpbxmode = 0, shpbymode = 0, shpbxmethod = 0;
    QString shpName;
    int32_t WPPosmode = 0, wpFrameMode = 0, wpExtra = 0;
};
// ---- end of fields, pictures, objects and shapes

// ---- tables (rtf_reader_tables.cpp) ----------------------------------------
// The row properties and the count of cells defined (TWPRTFReadTable).
struct RTFReadRow {
    int32_t CellCount = 0;
    bool ResetCellCount = false;
    int32_t CellLast = 0, SpaceBetweenCells = 0, SpaceBetweenCellsH = 0, RowWidth = 0, RowLeft = 0,
            LastAllWidth = 0, AllWidth = 0, BoxWidth = 0, BoxWidth_PC = 0, RowAlign = 0,
            RowHeight = 0, RowI = 0, RowBand = 0, RowFlags = 0, Row_BGColor = 0, Row_FGColor = 0,
            Row_ShadingValue = 0, Row_ShadingType = 0;
    int32_t WidthUnit = 0; // "trftswidth": the unit of the next "trwwidth"
    // "wpclpadtl": this program wrote the row's cell paddings as other
    // programs read them ("clpadt" the left, "clpadl" the top).
    bool PaddingSidesAsOthers = false;
};

// The row being defined: cell positions, widths, flags and row properties.
// Lengths in twips; BoxWidth_PC in fiftieths of a percent.
struct TWPRTFReadTable : RTFReadRow {
    static constexpr int kMaxCell = 300; // cell positions 0..300
    std::array<int32_t, kMaxCell + 1> CellWidth{}, CellBorder{}, CellBestWidth{}, CellFlags{};
    // The cell words write at the index CellCount (at most kMaxCell), which
    // grows only by NextCell: the highest it reached since Clear bounds the
    // entries written, so that Clear empties those and not all 301 of each
    // array for every row.
    int32_t CellsUsed = 0;
    void NextCell() {
        ++CellCount;
        CellsUsed = std::max(CellsUsed, std::min(CellCount, int32_t(kMaxCell)));
    }
    void Clear() {
        static_cast<RTFReadRow&>(*this) = RTFReadRow();
        const size_t used = size_t(CellsUsed) + 1;
        for (auto* cells : {&CellWidth, &CellBorder, &CellBestWidth, &CellFlags})
            std::fill_n(cells->begin(), used, 0);
        CellsUsed = 0;
    }
};

// One nesting level of tables.
class TWPRTFTableStack {
public:
    explicit TWPRTFTableStack(TWPRTFProps* props);
    TWPRTFProps* FRTFProps;
    TParagraph* FTableParent = nullptr;
    TParagraph* FTableRow = nullptr;
    TParagraph* FFirstCellInRow = nullptr;
    TParagraph* FLastCellInRow = nullptr;
    TWPRTFReadTable FRowTbl;
    std::unique_ptr<TWPTextStyle> FTableRowStyle;
    std::vector<std::unique_ptr<TWPTextStyle>> FTableCellStyle;
    uint32_t TableFlags = 0;
    bool FInsideTable = false, FInsideRow = false, FInsideCell = false;
    bool FDontCombineTables = false;
    // Empties every cell style; the styles stay.
    void Clear();
    TWPTextStyle* GetTableCellStyle(int32_t index);
    // The style of the cell being defined.
    TWPTextStyle* CurrentCell() { return GetTableCellStyle(FRowTbl.CellCount); }
    // The row definition and its styles start again ("tblstart", "trowd").
    void ResetRow();
    // Forgets a paragraph that is deleted.
    void Forget(TParagraph* par);
};
using RTFTableLevels = std::vector<std::unique_ptr<TWPRTFTableStack>>;

class TWPRTFReaderStack;

// What a group holds besides its paragraph attributes; a group taken again
// from the reader's spare groups starts from these defaults.
struct RTFGroupFields {
    uint32_t CharAttr = 0; // character attributes to restore at the group's end
    int32_t FCurrentCodePage = 1252;
    std::unique_ptr<TWPStringBuilderReadRTF> FFieldINST; // instruction of a "field" group
    bool FFieldINSTAssigned = false;
    bool FNextHasKeepnN = false;
    bool FHasKeepN = false;
    bool FInTROWD = false;
    // Where reading continues after a header or footer group.
    bool RestoreBlockSaved = false;
    TWPRTFDataBlock* RestoreRTFData = nullptr;
    TParagraph* RestoreCurrentPar = nullptr;
    TParagraph* RestoreFirstPar = nullptr;
    bool RestoreNeedNewPage = false;
    TWPRTFReaderStack* FPrevious = nullptr;
    // The RTF number of the paragraph style named, -1 for none named.
    int32_t ParNrStyle = -1;
    bool FNeedNewPageNextTime = false;
    bool FHasDefaultSectionBreak = false;
    TWPRDS FDestination = rdsNorm;
    bool FNeedPopStack = false;
    bool InTable = false;
    bool InField = false;
    bool IsRTLPar = false;
    bool InStyleDef = false;
    bool AllIgnore = false;
    bool FIgnoreNextImg = false;
    bool ShapeGroup = false;

    // The table levels of the text a header or footer group interrupted.
    bool RestoreTablesSaved = false;
    RTFTableLevels RestoreTableVar;
    int32_t RestoreTableDepth = 0, RestoreTableStart = -1;
};

// The state of one open group.
class TWPRTFReaderStack : public TWPTextStyle, public RTFGroupFields {
public:
    explicit TWPRTFReaderStack(TWPRTFProps* props) : TWPTextStyle(props) {}

    TWPRDS Destination() const { return FDestination; }
    void SetDestination(TWPRDS d) { FDestination = d; }
    // The field instruction of this group or of the nearest outer group
    // that has one.
    TWPStringBuilderReadRTF* LastStringBuilder();
    // Whether the group can be taken again for another group: nothing but
    // its attribute words, tab stops and base style was given to it.
    bool Reusable() const;
    // Back to a new group's state; the attribute words and tab stops stay
    // until the next group's are assigned.
    void ResetForReuse();
};

// One entry of the style sheet being read.
struct TWPRTFReadStyle {
    int32_t FKind = 0; // 0 paragraph, 2 character style
    std::unique_ptr<TWPTextStyle> FStyle;
    int32_t FNum = 0;
    int32_t FBasedOn = -1;
    int32_t FNext = -1;
    int32_t FUsedAs = 0;
    QString FStyleName;
    TWPRTFStyleElement* FStyleElement = nullptr;
    bool FIsDefault = false;
    // The entry's group ended with its name (not skipped as unknown).
    bool FRead = false;
};

// The style sheet of a parse. Entries are found by their RTF numbers
// through a map.
class TWPRTFReadStyleSheet {
public:
    TWPRTFReadStyleSheet(TWPRTFProps* props, uint32_t loadOptions)
        : FRTFProps(props), FLoadOptions(loadOptions) {}
    TWPTextStyle* InitNext();
    int32_t Count() const { return int32_t(FStyles.size()); }
    TWPRTFReadStyle& Item(int32_t i) { return FStyles[size_t(i)]; }
    TWPRTFReadStyle* Last() { return FStyles.empty() ? nullptr : &FStyles.back(); }
    // The index of the entry with that number, -1 when none.
    int32_t IndexOf(int32_t num) const;
    // Gives the entry at index the RTF number num.
    void SetNum(int32_t index, int32_t num);
    QString GetName(int32_t num) const;
    // The engine style id of the number: 0 when no entry has it.
    int32_t Get(int32_t num);
    int32_t GetByIndex(int32_t index);
    // The style of a paragraph that names number `num`: number 0 is the
    // Normal style where the sheet has one read as such (the program's own
    // files have none and write "s0" for no style).
    int32_t GetParStyle(int32_t num);

private:
    TWPRTFProps* FRTFProps;
    uint32_t FLoadOptions;
    std::vector<TWPRTFReadStyle> FStyles;
    QHash<int32_t, int32_t> FIndexOfNum; // first entry of each number
};

// One list of the list table.
struct TWPRTFReadList {
    int32_t FListID = 0;
    QString FListName;
    bool FListSimple = false;
    std::vector<std::unique_ptr<TWPTextStyle>> FListLevel; // up to 9
    std::array<int32_t, 9> FUsedAs{};
    bool FRestartSection = false;
    int32_t FMappingNumber = 0;
    TWPTextStyle* CurrentStyle() { return FListLevel.empty() ? nullptr : FListLevel.back().get(); }
    // The numbering style id of level 1..9; the first call makes the
    // numbering styles of all levels (one outline group for a list of two
    // or more levels, group 0 for a one-level list).
    int32_t Get(TWPRTFProps* props, int32_t level);
};

// One entry of the list override table ("ls" numbers count from 1).
struct TWPRTFReadListOverride {
    TWPRTFReadList* List = nullptr;
    int32_t DefaultLevel = 0;
    bool UsedInDoc = false;
    int32_t listoverridestartat = 0;
    bool uselistoverridestartat = false;
    int32_t OutlineGroup = 0;
};

// An old-style numbering group ("pn") being read.
struct TWPCurrentPNGroup {
    bool Reading = false;
    int32_t MODE = 0, LEVEL = 0, STARTAT = 0, ALIGN = 0, SPACE = 0, FONT = 0, FONTSIZE = 0,
            FONTCOLOR = 0, FONTSTYLES = 0, INDENT = 0, FLAGS = 0;
};

class TWPRTFReader : public TWPCustomTextReader {
public:
    explicit TWPRTFReader(TWPRTFDataCollectionBase* RTFDataCollection);
    ~TWPRTFReader() override;

    static const TVerboraReaderWriterClass* Class();
    static bool AcceptsFormatName(const QString& Name);
    static bool AcceptsContents(const QByteArray& Head);

    void SetOptions(const QString& optstr) override;
    TWPRTFDataBlock* Parse(QIODevice* datastream) override;
    TParagraph* CurrentParagraph() override;

    // Descendants may override these, in this order.
    virtual int32_t AcceptFontName(QString& Name, bool& Changeable);
    virtual void CloseRTFDestination(TWPRDS Ended, TWPRDS Outer);
    virtual void PutAnsiChar(uint8_t c);
    virtual void ProcessRTFDestination(int32_t ActionID, int32_t Value);
    // The reader's paragraph break.
    virtual void NewRTFParagraph();
    virtual void ResetParagraphProps(bool KeepStyle);
    virtual void ProcessRTFCommand(int32_t ActionID, int32_t Value, bool SectionWord);

    void PushGroup();
    bool PopGroup();
    // Makes a group that "{" left pending a group of its own.
    void OpenPendingGroup();
    void PrepareParagraph();

    // The installed fonts: the system's families in the program; tests set
    // their own list.
    static void SetInstalledFontQuery(std::function<bool(const QString&)> query);
    static bool IsInstalledFont(const QString& Name);

    // What a parse found, for the document and for tests.
    double WrittenByVerboraVersion() const { return FWrittenByVerboraVersion; }
    const QByteArray& WrittenByGenerator() const { return FWrittenByGenerator; }
    int32_t MapColor(int32_t nr) const;
    const std::vector<std::unique_ptr<TWPRTFReadList>>& ListsDefs() const { return FListsDefs; }
    int32_t CurrentCodePage() const { return FCurrentCodePage; }
    bool OptIgnoreKeepNSet() const { return Switches.FOptIgnoreKeepN; }
    // The engine font index of an RTF font number, -1 when not declared.
    int32_t FontNr(int32_t rtfNr) const;

    // ---- fields, pictures, objects and shapes
    virtual void ApplyObjectFlags(int32_t FrameFlags, int32_t ModeFlags, TWPTextObj* obj);
    virtual void ResetShape();
    virtual void ApplyShapePosition(TWPTextObj* obj);
    virtual void AddShapeProperty();
    virtual void EndShapeGroup() {}
    // Makes the object of the picture just read; none when it is skipped,
    // of no known kind or its data is refused.
    virtual std::unique_ptr<TWPObject> InsertPicture();
    virtual void LoadLinkedImage(TWPTextObj* obj, const QString& FileName, const QString& Switches);
    // The file a linked picture's field names (doubled backslashes as one).
    static QString LinkedFileName(const QString& FileName);
    const TWPReadPictData& Picture() const { return *FPicture; }
    const TWPShapeProps& Shape() const { return FShape; }
    // The page layout read so far (sections: rtf_reader_sections.cpp).
    const TWPLayout& Layout() const { return FLayout; }
    // ---- end of fields, pictures, objects and shapes

    // Reader options.
    bool FOptIgnoreRowMerge = false, FOptDontFixAttr = false, FOptIgnoreRowHeight = false,
         FOptOnlyAddUsedStyles = false, FOptDontOverwriteStyles = false,
         FOptIgnoreTableWidth = false, FOptIngoreSections = false, FOptIgnoreTableSETags = false,
         FOptNoCharStyles = false, FOptNoParStyles = false, FOptIgnoreFontStyle = false,
         FOptHiEditFields = false, FOptParAsNewLine = false, FOptDontUseParStyles = false,
         FOptReadDAD4Fields = false, FOptSingleLevelBookmarks = false;

protected:
    void ForgetParagraph(TParagraph* par) override;

private:
    // ---- tokenizer (rtf_reader.cpp)
    void MainLoop();
    void Escape(int32_t c);
    void ReadControlWord(int32_t first, bool afterStar);
    bool ScanControlWord(int32_t first, char* name, int& len, bool& hasNumber, int32_t& number,
                         uint32_t& hash);
    bool ReadControlWordChars(int32_t first, char* name, int& len, bool& hasNumber,
                              int32_t& number);
    // ---- control words at hand (rtf_reader.cpp)
    // A character of text outside an escape, by the destination.
    void TextToken(int32_t c);
    // What follows a "\\" already read, read the general way; false when
    // reading ends.
    bool EscapeToken();
    // After a "\\": a word of up to eight letters, its number and its
    // delimiter read from the bytes at hand p[0..count) in one pass and
    // dispatched, or a hexadecimal escape that starts a run of text; the
    // `backslash` bytes before p (the "\\" itself when not yet read) are
    // taken with them. The words and the run of text that follow at hand
    // are read too. False (nothing read) where the general path must take
    // it: a longer word, the end of the bytes at hand.
    bool EscapeAtHand(const uint8_t* p, int32_t count, int32_t backslash);
    bool HexEscapeAtHand(const uint8_t* p, int32_t count, int32_t backslash);
    // What a word found (tag, or nullptr for a word of no meaning) does.
    void DispatchControlWord(const TWPRTFTagParams* tag, bool unicode, bool hasNumber,
                             int32_t number, bool afterStar);
    // Whether the reader is this class itself: a descendant may override
    // the command entry point, so every command word goes through it.
    bool FOwnCommands = true;
    // ---- end of control words at hand
    void IgnorableDestination();
    void ReportCommandFailure(const QString& text);
    void UnicodeEscape(int32_t value);
    void SkipFallback();
    void PutRTFChar(int32_t c, bool unicode);
    // A run of plain characters of document text, starting with `first`.
    void PutTextRun(int32_t first);
    // A character of document text that cannot start a run.
    void PutSingleChar(int32_t c);
    // Whether no pending state keeps characters from going in as a run.
    bool TextRunAllowed() const {
        // Asked before every run: the flags and characters combined
        // without a branch each.
        const bool flags = FOptUnicode | FWaitForInsertPoint | FSkipWhiteSpace |
                           FLoadAsDeletedText | FLastWasHyphen;
        const bool pending = (FHighSurrogate | cLastReadUnicode | int32_t(FScippedChar)) != 0;
        return !(flags | pending) && (FCurrentCodePage == 0 || FCurrentCodePage == 1252);
    }
    // The character each cp1252 byte puts into a run (0: none).
    const std::array<char16_t, 256>* FRunChars;
    // The same for a raw byte inside a run: 0 where the run ends, 1 for a
    // line end, which the run skips.
    const std::array<char16_t, 256>* FRunBytes;
    // The value of each byte as a hexadecimal digit, -1 for none.
    const std::array<int8_t, 256>* FRunHex;
    // The run that begins with the character `first`, already read.
    void TextRun(char16_t first);
    // Where a run of the paragraph par stopped: what most documents hold
    // between two runs of one paragraph ("}", "{" and character format
    // words, as in "{\\b one }{\\i two }") read from the bytes at hand
    // the way the main loop reads them. True when text follows that the
    // waiting run takes on with: the paragraph is still prepared and
    // nothing keeps the characters from a run. The bytes at hand are
    // p[0..count), p[0] the byte that stopped the run; `read` gets the
    // number read, which stay read also when false: the main loop goes on
    // after them.
    // `groupAllowed`: PendingGroupAllowed() of the run's group, which stays
    // the group of the run throughout (asked once per run, not per "{").
    bool GroupsBetweenRuns(const TParagraph* par, const uint8_t* p, int32_t count, int32_t& read,
                           bool groupAllowed);
    // The room a paragraph gets when its first run does not fit: about the
    // length of the recent paragraphs, so that most take one allocation.
    int32_t FTextRoom = 0;
    void NoteParagraphLength(int32_t length) {
        FTextRoom =
            std::max(std::min(length + length / 4 + 16, 1 << 16), FTextRoom - FTextRoom / 8);
    }
    // A run of picture data, starting with `first`.
    void PutPictureRun(int32_t first);
    void PutDocumentChar(int32_t c, bool unicode);
    void PutOtherTextChar(int32_t c, bool unicode);
    void FlushHighSurrogate();
    void EndParse();
    bool LoadOpt(TLoadOption o) const { return (FLoadOptions & WPLoadOptionBit(o)) != 0; }
    bool Clipboard() const { return Switches.FClipboardOperation; }

    // The parse's own state: the word table, the characters' code page and
    // Unicode escapes, the words' format steps.
    const TWPRTFTagList* FTags = nullptr;
    int32_t FCurrentCodePage = 1252;
    int32_t FUNICharCount = 1;
    // The font name of the character attributes last selected, for the
    // Wingdings rule of Unicode escapes: looked up only when such an escape
    // comes (most groups end without one).
    QString FCurrFontName;
    uint32_t FCurrFontAttr = 0;
    bool FCurrFontPending = false;
    void NoteFontName() {
        FCurrFontAttr = CurrentCharAttr();
        FCurrFontPending = true;
    }
    void SetFontName(const QString& name) {
        FCurrFontName = name;
        FCurrFontPending = false;
    }
    const QString& CurrFontName();
    int32_t lastTagActionID = 0;
    // Paragraph words came after the last row: the text goes on after the
    // table (other programs end a header's table so and lay out a
    // paragraph after it; Kesto's own files end it with the row).
    bool FParAfterRow = false;
    int32_t FHighSurrogate = 0;
    bool FEscapeHyphen = false;

    // The character format words change the attribute index of the
    // characters by a rule of the index, the word and its value alone
    // (while document text is read, outside a style and with the colour
    // table as it is): the step from one index to the next is kept, so
    // that "{\\b word}" looks up its bold index once per document instead
    // of once per group. Forgotten when a font or colour table starts and
    // when a group ends into one (ReadsStepTables).
    struct FormatStepEntry {
        uint32_t From = 0, To = 0;
        int32_t Action = -1, Value = 0;
        int32_t CodePage = 0; // of a font word: the font's code page
    };
    std::array<FormatStepEntry, 64> FFormatSteps{};
    static size_t FormatStepSlot(uint32_t from, int32_t actionID, int32_t value) {
        return (from * 31u + uint32_t(actionID) * 7u + uint32_t(value)) % 64u;
    }
    // "plain" gives the default format whatever came before: one step from
    // every index.
    struct PlainStep {
        bool Known = false;
        uint32_t To = 0;
        int32_t CodePage = -1; // the default font's, as "plain" set it; -1: none
    } FPlainStep;
    // The steps hold what the font and colour tables gave the words: only
    // a destination that reads one of them (or a group that ends into one,
    // which may have read document text inside it) forgets them.
    static bool ReadsStepTables(int32_t destinationID) {
        return destinationID == rtfaFonttbl || destinationID == rtfaColortbl;
    }
    void ForgetFormatSteps() {
        FFormatSteps.fill(FormatStepEntry());
        FPlainStep = PlainStep();
    }
    // The step of a character format word; false when the word is none.
    bool FormatStep(int32_t actionID, int32_t value);
    // The known step of the word from the current index applied, with what
    // the word does besides ("plain": no deleted text; a font: its code
    // page); false when no step is known.
    bool KnownFormatStep(int32_t actionID, int32_t value) {
        if (actionID == rtfaPlain) {
            if (!FPlainStep.Known) return false;
            lastTagActionID = actionID;
            SetCurrentCharAttr(FPlainStep.To);
            FAttrStale = true;
            FLoadAsDeletedText = false;
            NoteFontName();
            if (FPlainStep.CodePage >= 0) {
                FCurrentCodePage = FPlainStep.CodePage;
                FStack->FCurrentCodePage = FPlainStep.CodePage;
            }
            return true;
        }
        const uint32_t from = CurrentCharAttr();
        const FormatStepEntry& step = FFormatSteps[FormatStepSlot(from, actionID, value)];
        if (step.Action != actionID || step.From != from || step.Value != value ||
            (!FAttrStale && Attr().CharAttr() != from))
            return false;
        lastTagActionID = actionID;
        SetCurrentCharAttr(step.To);
        FAttrStale = true;
        if (actionID == rtfaF) {
            NoteFontName();
            FCurrentCodePage = step.CodePage;
            FStack->FCurrentCodePage = step.CodePage;
        }
        return true;
    }

    // ---- groups, destinations and document data (rtf_reader_groups.cpp)
    TWPRDS Dest() const { return FStack->FDestination; }
    bool InTextDestination() const;
    void SetDest(TWPRDS d) { FStack->FDestination = d; }
    void CloseNamedText(TWPRDS ended);
    void CloseInfoItem();
    void CloseBinData();

    TWPRTFReaderStack* FStack = nullptr;
    std::unique_ptr<TWPRTFReaderStack> FBottom;
    // Closed groups kept to be taken again: most groups are a word or two
    // in another character format, and a kept group often holds the
    // paragraph attributes the next one needs already.
    std::vector<std::unique_ptr<TWPRTFReaderStack>> FSpareGroups;
    TWPRTFReaderStack* NewGroup();
    void FreeGroup(TWPRTFReaderStack* group);
    // Most groups of document text ("{\\b word}") change the character
    // format and hold text, nothing else: such a group needs no state of
    // its own, which would be a copy of its outer group's. "{" in document
    // text therefore leaves the group pending, with the character
    // attributes and code page to restore; the outer group stands for it
    // until a word other than a character format word, an escape or a
    // nested group needs a group of its own (OpenPendingGroup), and "}" of
    // a group still pending only restores the characters' format.
    // "plain" sets the code page of the group in force, which is the outer
    // group while the group is pending: the outer group's code page at
    // "{" (CodePage) comes back to it at "}" and when the group gets a
    // state of its own, which takes the code page then in force.
    struct PendingGroup {
        bool Open = false;
        uint32_t CharAttr = 0;
        int32_t CodePage = 0;
    } FPendingGroup;
    // Whether "{" may leave the group pending.
    bool PendingGroupAllowed() const;
    // "{" left pending: PushGroup's step where the group may be left
    // pending and is not yet.
    void LeaveGroupPending();
    // Whether text may go in while the group is pending: the paragraph is
    // there and nothing a paragraph prepares (tables, sections) writes to
    // the group.
    bool PendingGroupTakesText() const;
    // The group of a "}" that was left pending.
    bool ClosePendingGroup();
    // Whether the rest of the group being read, as far as the input at hand
    // shows it, ends a paragraph (\par): a list's number text that does
    // holds the list's items, not their number.
    bool GroupAtHandEndsAParagraph() const;
    // "{" and "}" of every other case: PushGroup and PopGroup take the
    // pending groups of document text inline and leave the rest to these.
    void PushGroupInFull();
    bool PopGroupInFull();
    void AddGroup(uint32_t charAttr, int32_t codePage);
    int32_t FDepth = 0;
    QString FCurrentString, FCurrentExString, FCurrentNumberString;
    TWPStringBuilderReadRTF* FStringBuilder = nullptr;
    // Document data: information items, binary variables, the writer.
    QString FInfoItemName;
    int32_t FInfoItemType = 0;
    int32_t FPropType = 0;
    QByteArray FWPBinData;
    QString FBinName;
    QByteArray FWrittenByGenerator;
    double FWrittenByVerboraVersion = 0;

    // ---- paragraphs, bookmarks and breaks (rtf_reader_paragraphs.cpp)
    // Whether dest holds exactly what Assign(source) would give it.
    static bool HoldsCopyOf(TWPTextStyle* dest, TWPTextStyle* source);
    // dest->Assign(source) unless dest holds that already.
    void AssignStyle(TWPTextStyle* dest, TWPTextStyle* source);
    // Attribute sets (groups and paragraphs) found to hold the same
    // attribute words while no attribute word of any set has changed since
    // (the attribute generation): a group opened and closed around a word
    // then needs no comparison word by word. Forgotten when one of them may
    // be freed.
    struct SameWords {
        uint64_t Generation = 0;
        std::array<const TWPTextStyle*, 4> Sets{};
        int32_t Count = 0;
        bool Holds(const TWPTextStyle* s) const {
            for (int32_t i = 0; i < Count; ++i)
                if (Sets[size_t(i)] == s) return true;
            return false;
        }
    } FSameWords;
    void ForgetSameWords() {
        FSameWords.Count = 0;
        FApplied = AppliedGroup();
        FRunReady = ReadyRun();
    }
    // The group whose state was last applied to a paragraph, at that
    // attribute generation: while no attribute word has changed anywhere
    // since, the paragraph still holds the group's words, so applying them
    // again would change nothing. Base style, tab stops and direction
    // change without that count and are compared each time. Forgotten with
    // the sets known equal, whenever a group or paragraph may be freed.
    struct AppliedGroup {
        const TParagraph* Par = nullptr;
        const TWPRTFReaderStack* Group = nullptr;
        uint64_t Generation = 0;
        // The group held no "protected" word then: a group opened in the
        // paragraph takes its words without it.
        bool Unprotected = false;
    } FApplied;
    // Whether applying the group state to par would change nothing.
    bool GroupStateApplied(TParagraph* par);
    void NoteGroupStateApplied(TParagraph* par);
    // The engine style a paragraph takes from the current group.
    int32_t GroupStyle() {
        return FStack->ParNrStyle >= 0 && FStyleSheet && !FOptNoParStyles
                   ? FStyleSheet->GetParStyle(FStack->ParNrStyle)
                   : 0;
    }
    void ApplyGroupState(TParagraph* par);
    void DropOneParagraphsWords(TParagraph* par);
    void StartPendingPage(TParagraph* par);
    void ApplyParBackgroundImage(TParagraph* par);
    void StartHeaderFooter(TWPPagePropertyKind kind, int32_t range);
    void EnterTextBlock(TWPRTFDataBlock* block);
    // The header and footer blocks this parse wrote into: the clean-up at
    // its end treats their paragraphs as it does the body's.
    std::vector<TWPRTFDataBlock*> FEnteredBlocks;
    void LeaveTextBlock(TWPRTFReaderStack* group);
    void DeleteTrailingEmptyPar();
    void Bookmark(bool start);
    bool PlainPar(TParagraph* p) const;
    TParagraph* ParForAttr() const;
    void SetParAttr(uint8_t code, int32_t value);
    void SetParAttrAdd(uint8_t code, int32_t bits);
    void DelParAttr(uint8_t code);
    void SetParAttrNeutral(uint8_t code, int32_t value);
    void SetGroupAttrNeutral(uint8_t code, int32_t value);
    void ParEnd(bool page);
    void ApplyMergeMark(TParagraph* par);
    void PageBreak(int32_t value);
    // "\column": the text after it starts the next column.
    void ColumnBreak();

    bool FNeedStackAssign = false;
    bool FLastWasSTDPar = false;
    TParagraph* FLastParagraph = nullptr;
    TParagraph* FCurrentParagraphBeforePARD = nullptr;
    bool FInSpecialText = false;
    bool FLoadInHeaderFooter = false;
    bool FStartNewPageNextCreatePar = false;
    bool FNeedNewPageNextTime = false;
    bool FIgnoreNext_Par = false;
    // Characters of a shape's text were passed over (told once at the end).
    bool FFrameTextLeftOut = false;
    bool FInTBL = false;
    int32_t FNextParIsOutline = 0;
    int32_t FIsMergePar = 0;
    QString FCurrentMergePar, FCurrentMergeVar, FCurrentElementName;
    bool FHasReportGroups = false;
    // A report group stands in the loaded body (not only in a header).
    bool FBodyHasReportGroups = false;
    QString FImageForThisCurrentPar;
    int32_t FImageMode = 0;
    // Bookmarks waiting for a paragraph.
    struct DelayedObj {
        QString Name;
        bool Closing = false;
        int32_t Tag = 0;
    };
    std::vector<DelayedObj> FDelayedTxtObj;
    struct OpenBookmark {
        QString Name;
        int32_t Tag = 0;
    };
    std::vector<OpenBookmark> FBookmarkList;
    bool FHasOpenBookmark = false;
    OpenBookmark FLastOpenBookmark;
    bool FIsBookmarkStart = false;

    // ---- text runs and the paragraph they go into (rtf_reader.cpp,
    // rtf_reader_paragraphs.cpp)
    // The characters of the run waiting to go into the paragraph: the
    // first FRunLength of FRunChars16, decoded straight into it. The room
    // stays between runs, so that a run costs no allocation.
    std::vector<char16_t> FRunChars16;
    int32_t FRunLength = 0;

public:
    // The most characters of a run decoded in one step.
    static constexpr int32_t kRunRoomChunk = 512;

private:
    // Room for a chunk of a run after the first `size` waiting characters.
    char16_t* RunRoom(int32_t size) {
        if (size_t(size) + kRunRoomChunk > FRunChars16.size()) GrowRunRoom(size);
        return FRunChars16.data() + size;
    }
    void GrowRunRoom(int32_t size);
    // Whether PrepareParagraph would change nothing: the paragraph is there
    // with the group state applied, and no table, section, outline level or
    // waiting bookmark asks for a step. Tested before every run; a group
    // state waiting to be applied that would change nothing is taken as
    // applied.
    bool ParagraphPrepared();
    // The group state asked for by a group's end applied to the current
    // paragraph, unless it holds it already. Only the paragraph's words
    // change: a run of text waiting for the paragraph may go on waiting.
    void ApplyWaitingGroupState();
    // Characters may wait in the reader base's buffer (only the buffered
    // destination puts them there): a run flushes it only then.
    bool FCharsBuffered = false;
    // The run of text read last waits in FRunChars16 until something other
    // than a run of the same paragraph goes on: "{\\b one }{\\i two }" then
    // goes into the paragraph in one step. Every step that may look at or
    // change a paragraph (a word other than a character format step, a
    // destination, a group of its own or its end, a single character,
    // preparing the paragraph, the end of the parse) puts it in first.
    TParagraph* FRunPar = nullptr;
    uint32_t FRunAttr = 0;
    // A run in another format of the same paragraph joins the waiting
    // characters too: the paragraph takes its text with one insert and the
    // formats part by part. Each part: its first waiting character and its
    // attribute index; the last one is FRunAttr's.
    struct RunPart {
        int32_t From = 0;
        uint32_t Attr = 0;
    };
    std::vector<RunPart> FRunParts;
    void FlushTextRun() {
        FRunReady.Par = nullptr;
        if (FRunPar) PutWaitingRun();
    }
    // The room a paragraph without room for the waiting run gets: as much
    // as the recent paragraphs took, or at the paragraph's end exactly its
    // text, which then needs no trimming.
    enum class RunRoomKind { Grow, Exact };
    void PutWaitingRun(RunRoomKind room = RunRoomKind::Grow);
    // The paragraph the last run found prepared, with the group then in
    // force. Between two runs most documents have nothing but character
    // format steps and groups left pending ("{\\b word}"); every other
    // step puts the waiting run in first (FlushTextRun), which forgets
    // this, so that while it holds the paragraph is still prepared and the
    // next run needs no look at tables, sections or waiting bookmarks.
    // `Applied`: the group state was also found applied then, at that
    // attribute generation: the end of a pending group, which asks for the
    // group state again, then needs no comparison while no attribute word
    // has changed. A descendant's commands may not flush: only the reader
    // itself keeps this.
    struct ReadyRun {
        const TParagraph* Par = nullptr;
        const TWPRTFReaderStack* Group = nullptr;
        uint64_t Generation = 0;
        bool Applied = false;
    } FRunReady;
    // Whether the paragraph is known prepared for the next run; the group
    // state asked for by a pending group's end is taken as applied then.
    bool RunReady(const TParagraph* par) {
        if (!par || FRunReady.Par != par || FRunReady.Group != FStack) return false;
        if (!FNeedStackAssign) return true;
        if (!FRunReady.Applied || FRunReady.Generation != WPAttrGeneration()) return false;
        FNeedStackAssign = false;
        return true;
    }
    // ---- end of text runs

    // ---- character and paragraph commands (rtf_reader_commands.cpp)
    void CharStyleWord(int32_t bits, int32_t value, uint16_t clearBits = 0);
    void ApplyCharAttr() { SetCurrentCharAttr(CharRec().CharAttr()); }
    // The attribute record of the current characters. A group's end and a
    // known format step only change the attribute index; the record is
    // loaded when a word next needs it.
    bool FAttrStale = false;
    TWPStoredCharAttrInterface& CharRec() {
        if (FAttrStale) {
            FAttrStale = false;
            Attr().SetCharAttr(CurrentCharAttr());
        }
        return Attr();
    }
    // The format of the characters goes back to `index` (a group's end).
    void RestoreCharAttr(uint32_t index) {
        if (index != CurrentCharAttr() || (!FAttrStale && Attr().CharAttr() != index)) {
            SetCurrentCharAttr(index);
            FAttrStale = true;
            NoteFontName();
        }
    }
    void SelectFont(int32_t rtfNr);
    void Plain();
    // The code page of text in a font of this code page (0: none of its own).
    void SetFontCodePage(int32_t fontCodePage);
    void LineSpacing(int32_t id, int32_t value);
    void Border(int32_t id, int32_t value);
    void InsertUnicodeObject(int32_t code);
    void InsertFieldObject(const char* name);
    void HorizontalLine(int32_t heightTwips);
    void SectionCommand(int32_t id, int32_t value, bool sectionWord);
    // The word groups ProcessRTFCommand hands on (rtf_reader_commands.cpp);
    // false for a word of another group.
    bool CharacterCommand(int32_t ActionID, int32_t v);
    bool ParagraphCommand(int32_t ActionID, int32_t v);
    bool ParagraphEndCommand(int32_t ActionID, int32_t v);

    int32_t lastSpaceBetween = 0;
    bool lastSpaceBetweenHasValue = false;
    int32_t lastSpaceSLMULT = -1;
    bool FSLWaiting = false;
    int32_t FThisTabKind = 0, FThisTabFill = 0, FThisTabColor = 0;
    int32_t FHorzLineWidth = 0, FHorzLineColor = 0, FHorzLineOffsets = 0;
    bool FSwapParColors = false;
    int32_t ReadingBorder = 0, ReadingBorderValue = 0, ReadingBorderRange = 0;

    // ---- tables (rtf_reader_tables.cpp)
public:
    // Table nesting deeper than this is read at the deepest level.
    static constexpr int32_t kMaxTableLevels = 64;
    int32_t CurrentTableLevel() const { return FTableStart >= 0 ? FTableStart : FTableDepth; }
    // The level object, made with all missing levels up to it.
    TWPRTFTableStack* TableLevel(int32_t index);
    TWPRTFTableStack* CurrentTableStack() { return TableLevel(CurrentTableLevel()); }
    void StartTableLevel(int32_t level);
    void FinishTableRow();

private:
    void SetTableDepth(int32_t depth);
    void PrepareTableParagraph();
    // A new paragraph right after `table` (where the current one is when
    // null), with the group's paragraph state.
    void ParagraphAfterTable(TParagraph* table);
    bool IsCellPar(TParagraph* p) const;
    // Whether p is ancestor or lies below it.
    static bool IsWithin(TParagraph* p, TParagraph* ancestor);
    void TableCommand(int32_t id, int32_t value);
    // Whether the row's "clpadl" is the top padding and "clpadt" the left,
    // as other programs write them.
    bool CellPaddingWordsSwapped(const TWPRTFReadTable& row) const {
        return FWrittenByVerboraVersion <= 0 || row.PaddingSidesAsOthers;
    }
    void CellEnd(bool nested);
    void CellShading(int32_t id, int32_t value);
    void SaveTables(TWPRTFReaderStack* group);
    void RestoreTables(TWPRTFReaderStack* group);
    void EndWithParagraphAfterTable();
    // An empty paragraph after the block's last paragraph when that is a
    // table, with the attributes in force.
    void AppendParagraphAfterTable(TWPRTFDataBlock* block);
    void MakeRowChildrenCells();
    void AlignMergedColumns();

    RTFTableLevels FTableVar;
    int32_t FTableDepth = 0;
    int32_t FTableStart = -1;
    int32_t Last_TableDepth = 0;
    bool FInLastRow = false;
    int32_t FLastCellShadingType = -1;
    bool FReportedDeepNesting = false;

    QString FTableName;
    // A row was made in this parse: its end may never come.
    bool FMadeTableRows = false;
    // A cell merged with the one above was read.
    bool FReadRowMerges = false;
    bool FIsTableName = false;
    bool FParNameIsTable = false;
    // "tblstart" words met at the deepest level, whose tables are read
    // there: as many "tblend" words leave that level.
    int32_t FTableStartsAboveCap = 0;

    // ---- styles and lists (rtf_reader_styles.cpp)
    void StyleSheetCommand(int32_t id, int32_t value);
    // The font size (hundredths of a point) the styles give text in format
    // attr at this point of the file: its character style's, else that of
    // the paragraph style in force; 0 when neither gives one.
    int32_t StyleFontSize(uint32_t attr);
    void ListCommand(int32_t id, int32_t value);
    void PNCommand(int32_t id, int32_t value);
    void ClosePNGroup();
    void ClosePNText(bool after);
    void SetNumberAttr(uint8_t code, int32_t value, bool prepare);
    int32_t ListStyleOfOverride(int32_t ls);

    void EndStyleEntry();
    void LinkStyles();
    void CloseLevelText();
    std::unique_ptr<TWPRTFReadStyleSheet> FStyleSheet;
    TWPTextStyle* FReadingStyle = nullptr;
    std::vector<std::unique_ptr<TWPRTFReadList>> FListsDefs;
    TWPRTFReadList* FCurrentList = nullptr;
    int32_t FListOverrideCount = 0;
    bool FHasNewListTable = false;
    bool FParStyleSeen = false;

    // List overrides and the old-style numbering.
    std::vector<TWPRTFReadListOverride> FListOverrides;
    int32_t FCurrentListNr = 0;
    QHash<int32_t, int32_t> FListOverrideOfLS; // "ls" number -> override index
    TWPCurrentPNGroup FPNGroup;
    QString FPNTEXTA, FPNTEXTB;

    // ---- font and colour tables (rtf_reader_fonts_colors.cpp)
    void AddFontTableEntry(int32_t c);
    void EndFontTableEntry();
    void ColorTableChar(int32_t c);
    void ColorComponent(int32_t id, int32_t value);
    // Fonts.
    struct FontEntry {
        int32_t Fontnr = -1;
        int32_t Charset = 0;
        int32_t CodePage = 0;
        bool IsNew = false;
    };
    QHash<int32_t, FontEntry> FFonts; // by RTF number 0..31999
    int32_t aktnr = -1;
    int32_t aktCharset = 1;
    // The family class of the font-table entry being read (0: none given).
    int32_t aktFamily = 0;
    // The alternative name of that entry ("falt"), to draw it with where
    // the named font is missing.
    QString aktAltFont;
    QString aktfont;
    int32_t chLastFontCH = 0;
    int32_t FDefaultFontNrDEFF = 0;
    int32_t FDefaultFontNr = -1;
    int32_t FDefaultFontNrMap = -1;
    float FDefaultFontSize = 11.0f;
    uint32_t DefAttrCharAttr = 0;
    // The size "plain" goes back to: RTF's own default, 12 pt, whatever
    // the document's default is (the writer relies on it too).
    static constexpr float kRTFPlainFontSize = 12.0f;
    // A file of another program means RTF's defaults: its text without a
    // size is at 12 pt, so the document's default becomes that.
    void TakeRTFDefaultSize();

    // Colours.
    int32_t FColIndex = 0;
    int32_t last_red = 0, last_green = 0;
    std::array<int32_t, 1026> FColorMapTable{};
    std::array<bool, 1026> FColorMapTableDefined{};

    // ---- attribute clean-up at the end of a parse (rtf_reader_attr_cleanup.cpp)
    void FixAttributes();
    TWPTextStyle* StyleToCompare(TParagraph* p);
    static void DeleteEqualKeepingSpacingPair(TParagraph* p, TWPTextStyle* style);

    // ---- fields, pictures, objects and shapes (rtf_reader_fields.cpp,
    // rtf_reader_objects.cpp)
    void StartField(int32_t value);
    void StartFieldInstruction();
    void StartFieldResult();
    void EndFieldInstruction();
    void EndField();
    void OldStyleInsertPoint(int32_t c, bool& consumed);
    void EndFootnote();
    void StartPicture(int32_t ActionID);
    void EndPicture();
    // The picture, object and shape words; false for other words.
    bool ObjectCommand(int32_t id, int32_t value);
    void ResetObjectParams();
    void FlagsToOpening(TWPTextObj* obj);
    void FormFieldMaxLengthTo(TWPTextObj* obj);
    void FlagsToSingle(TWPTextObj* obj);
    // Puts an embedded object into a text object (the document keeps it);
    // false when neither takes it.
    bool AttachEmbedded(TWPTextObj* txt, std::unique_ptr<TWPObject> obj);
    void ForgetObjectsOf(TParagraph* par);
    void ResetObjectState();
    // The note being read is an endnote ("ftnalt").
    bool FFootnoteIsEndnote = false;
    // The note being read states a font size ("fs") for its text.
    bool FFootnoteSizeGiven = false;
    // The format of the first character of the note's text (-1: none yet),
    // and the format its own number ("chftn") stands in there (-1: none).
    int64_t FFootnoteTextAttr = -1;
    int64_t FFootnoteNumberAttr = -1;
    // The size the styles of the note's text give it there (hundredths of a
    // point; 0: none): its character style's, else its paragraph style's.
    int32_t FFootnoteStyleSize = 0;
    // The note being read states indents ("li", "fi") for its paragraph,
    // and the indents its text begins in (twips).
    bool FFootnoteIndentGiven = false;
    int32_t FFootnoteIndentLeft = 0, FFootnoteIndentFirst = 0;
    // Likewise the space before and after its paragraphs ("sb", "sa").
    bool FFootnoteSpaceGiven = false;
    int32_t FFootnoteSpaceBefore = 0, FFootnoteSpaceAfter = 0;
    // The document holds endnotes only ("fet1"), or sets its footnotes at
    // its end ("enddoc"): every note is read as an endnote.
    bool FEndnotesOnly = false, FFootnotesAtEnd = false;
    bool FWaitForInsertPoint = false;
    TWPTextObj* FLastOldInsertPoint = nullptr;
    TWPTextObj* FNewTxtObj = nullptr;
    bool FIgnoreNextField = false;
    QString FCurrFieldName, FCurrFieldText, FCurrFieldFormat;
    // "ffmaxlen" of the form field being read (0: none).
    int32_t FCurrFieldMaxLen = 0;
    // The state ("ffres") and default state ("ffdefres") of the form field
    // being read; -1 when not given. A state of 25 means the default.
    int32_t FCurrFieldResult = -1, FCurrFieldDefault = -1;
    void ApplyCheckBoxState(TWPTextObj* box);
    int32_t FFieldModeParam = 0, FFieldFrameParam = 0, FFieldIParam = 0;
    int32_t FWPTextObjOpenTag = 0, FWPTextObjCloseTag = 0;
    // Engine text objects waiting for their closing partner: per pairing
    // number the objects in the order they came, the latest last.
    QHash<int32_t, std::vector<TWPTextObj*>> FTextObjList;
    // The object that receives the text collected in FCurrentString.
    TWPTextObj* FCurrentStringToObject = nullptr;
    std::unique_ptr<TWPReadPictData> FPicture;
    QString FPictureName, FPictureSource;
    bool FIgnoreNextPict = false;
    bool FLastPictWasUnknown = false;
    TWPShapeProps FShape;
    QStringList fShapeParam;
    // The name ("sn") of the shape property being read.
    QString FShapePropertyName;
    int32_t fShapeType = 0;
    QString fShapewzName;
    // The description ("wzDescription") and name ("wzName") a shape or a
    // picture's own properties give, kept for the picture they describe
    // until it is made; the picture a shape made, which properties after
    // it still describe.
    QString FShapeDescription;
    TWPTextObj* FShapeImage = nullptr;
    // The picture the engine's own object data made last: the shape that
    // follows with its standard copy describes it.
    TWPTextObj* FEngineImage = nullptr;
    void DescribePicture(TWPTextObj* txt);
    void KeepShapeDistances(TWPTextObj* txt);
    QByteArray wpobjdata;

    // ---- sections and page layout (rtf_reader_sections.cpp)
    bool PageCommand(int32_t id, int32_t value, bool sectionWord);
    void StartLayout();
    // Marks a paragraph that starts the pending new section or page-number
    // restart.
    void MarkNewSection(TParagraph* par);
    // "sect": a new section from the document's defaults, pending for the
    // next paragraph.
    void StartSection();
    bool InTableCell() const;
    bool SectionEndsParagraph();
    // The text columns of the section being read ("cols", "colsx",
    // "linebetcol"; "sectd" takes them back to one column): noted with the
    // body paragraph they start at, and given to the body's top-level
    // paragraphs once the text is read (COLUMNS, COLUMN_X, COLFLAGS).
    void NoteColumns();
    void ApplyColumns(TWPRTFDataBlock* body);
    // The section that headers and footers read now belong to: the section
    // being read when it has its own ("sectionpg"), else 0 (the document's).
    int32_t HeaderFooterSectionID() const;
    TWPLayout FLayout;
    bool FIsNewSection = false;
    // The paragraph a section break began when it ended the one it stood
    // in; left out at the end of the text when it stays empty.
    const TParagraph* FSectionBreakPar = nullptr;
    int32_t FSectionBreakMode = 0;
    int32_t FPrevSectionId = 0, FNewSectionID = 0;
    bool FRestartPageNr = false;
    bool FLoadedLandscape = false;
    struct TextColumns {
        int32_t count = 1, space = 720;
        bool line = false;
        // The column (from 1) a width or space that follows is for, and
        // the widths read.
        int32_t number = 1;
        TWPColumnWidths widths;
    };
    struct ColumnMark {
        TParagraph* anchor = nullptr; // the top-level paragraph read when noted
        bool fromNext = false;        // the anchor held text: they start after it
        TextColumns columns;
    };
    TextColumns FColumns;
    std::vector<ColumnMark> FColumnMarks;
    bool FHasFacingP = false, FHasTitlePg = false;
    int32_t FPaperW = 12240, FPaperH = 15840;
    int32_t FMargL = 1800, FMargR = 1800, FMargT = 1440, FMargB = 1440;
    int32_t FDefTab = 720;
};

// Whether the current group holds text of a text block (body, header,
// footer, footnote), not a table of the file or a style definition.
inline bool TWPRTFReader::InTextDestination() const {
    return FStack->FDestination == rdsNorm && !FStack->AllIgnore && !FStack->InStyleDef &&
           !FReadingStyle;
}

// Asked at every "{" and before every run of text in a pending group: inline.
inline bool TWPRTFReader::PendingGroupAllowed() const {
    return FStack != FBottom.get() && FStack->FDestination == rdsNorm && !FStack->AllIgnore &&
           !FStack->InStyleDef && !FReadingStyle;
}

// Asked before most runs of text (after every group's end): inline. Two
// sets without tab stops share the one empty list.
inline bool TWPRTFReader::GroupStateApplied(TParagraph* par) {
    if (FApplied.Par != par || FApplied.Group != FStack ||
        FApplied.Generation != WPAttrGeneration() ||
        par->prop.contains(paprRightToLeft) != FStack->IsRTLPar)
        return false;
    const std::vector<uint32_t>&parTabs = par->TabWords(), &groupTabs = FStack->TabWords();
    return (&parTabs == &groupTabs || parTabs == groupTabs) && par->Style() == GroupStyle();
}

// Asked for every run of document text: inline. The table maps printable
// ASCII to itself ("\\", "{" and "}" never come here) and, in cp1252, the
// bytes above 127.
inline void TWPRTFReader::PutTextRun(int32_t first) {
    const char16_t firstChar = first < 128 || (first < 256 && FCurrentCodePage == 1252)
                                   ? (*FRunChars)[size_t(first)]
                                   : char16_t(0);
    if (firstChar == 0 || !TextRunAllowed()) {
        PutSingleChar(first);
        return;
    }
    TextRun(firstChar);
}

// Most groups of document text stay pending from "{" to "}": both ends are
// asked for at every group, inline. A group state still to be applied
// needs no copy of the paragraph's words into the outer group, which
// "{" in full does otherwise.
inline void TWPRTFReader::PushGroup() {
    if (!FPendingGroup.Open && FNeedStackAssign && PendingGroupAllowed()) {
        LeaveGroupPending();
        return;
    }
    PushGroupInFull();
}

inline void TWPRTFReader::LeaveGroupPending() {
    FStack->CharAttr = CurrentCharAttr();
    FStack->FHasDefaultSectionBreak = false;
    FPendingGroup.Open = true;
    FPendingGroup.CharAttr = CurrentCharAttr();
    FPendingGroup.CodePage = FStack->FCurrentCodePage;
}

inline bool TWPRTFReader::PopGroup() {
    return FPendingGroup.Open ? ClosePendingGroup() : PopGroupInFull();
}

// What "}" does for a group that holds nothing but its outer group's
// state: the format and code page of the outer group come back.
inline bool TWPRTFReader::ClosePendingGroup() {
    FPendingGroup.Open = false;
    TWPRTFReaderStack* outer = FStack;
    if (!FDelayedTxtObj.empty() && FCurrentParagraph) PrepareParagraph();
    RestoreCharAttr(outer->CharAttr);
    outer->FCurrentCodePage = FPendingGroup.CodePage;
    FCurrentCodePage = FPendingGroup.CodePage;
    if (FCurrentParagraph) FNeedStackAssign = true;
    return LoadOpt(loNoRTFStartTags) || outer->FPrevious != nullptr;
}

inline bool TWPRTFReader::PendingGroupTakesText() const {
    // A paragraph known prepared for runs is one that takes them.
    if (FCurrentParagraph && FRunReady.Par == FCurrentParagraph && FRunReady.Group == FStack)
        return true;
    if (!FCurrentParagraph || FStack->InTable || FIsNewSection || FRestartPageNr ||
        FNextParIsOutline != 0)
        return false;
    const size_t level = size_t(CurrentTableLevel());
    return level >= FTableVar.size() || !FTableVar[level]->FInsideTable;
}

} // namespace verbora
