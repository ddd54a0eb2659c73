#pragma once
// TWPRTFWriter: writes a document, or the selected part of it, as Rich Text
// Format (".rtf" files and the "Rich Text Format" clipboard data). The base
// writer walks blocks, paragraphs, tables, characters and objects; this
// writer turns each step into control words. Besides the standard words it
// writes the engine's own ones (all beginning with "wp", most inside "{\*"
// groups) so that our reader restores what plain RTF cannot say.
//
// The writer is split by concern: rtf_writer.cpp (options, preparation,
// header tables, blocks, sections, footer), rtf_writer_text.cpp
// (paragraphs, character attributes, characters, names and texts) and
// rtf_writer_objects.cpp (tables, fields, pictures and other objects).
#include "engine/document/column_widths.h"
#include "engine/document/section_props.h"
#include "engine/document/text_writer.h"
#include "engine/formats/rtf_writer_inherited.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "platform/string_list.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace verbora {

class TWPRTFStyleElement;
class TWPTextObj;
class TWPStoredCharAttrInterface;

// The generator string written into every file.
inline constexpr char kRTFGenerator[] = "Verbora_9.0";

class TWPRTFWriter : public TWPCustomTextWriter {
public:
    explicit TWPRTFWriter(TWPRTFDataCollectionBase* RTFDataCollection);
    ~TWPRTFWriter() override;

    static const TVerboraReaderWriterClass* Class();
    static bool AcceptsFormatName(const QString& Name);

    void SetOptions(const QString& optstr) override;
    void PrepareWriting() override;
    bool WriteHeader() override;
    bool StartElement(TWPRTFDataBlock* Block) override;
    bool EndElement(TWPRTFDataBlock* Block) override;
    bool UpdateCharAttr(uint32_t CharAttrIndex) override;
    bool WriteParagraphStart(TParagraph* par, TWPParagraphType ParagraphType,
                             TWPTextStyle* Style) override;
    bool WriteParagraphEnd(TParagraph* par, TWPParagraphType ParagraphType, bool NeedNL) override;
    bool WriteLevelEnd(TParagraph* par) override;
    bool WriteHyphen() override;
    bool WriteFooter() override;
    bool WriteObject(TWPTextObj* txtobj, TParagraph* par, int32_t posinpar) override;
    bool WriteTable(TParagraph* tablepar, TWPTextStyle* Style, bool start) override;
    bool WriteRow(TParagraph* rowpar, TWPTextStyle* Style, bool start,
                  bool OnlySelectedCells) override;
    bool WriteCell(TParagraph* cellpar, TWPTextStyle* Style, bool start) override;
    bool WriteTranslatedString(const QByteArray& s) override;
    bool WriteTranslatedString(const QString& s) override;
    bool WriteChar(uint16_t aChar) override;

    // The code page characters are written in ("-codepage", else 1252).
    int32_t CodePage() const { return FCodePage; }

    // Option switches of this writer.
    bool FOptNoNumberProps = false;
    bool FOptWriteHighlight = false;
    bool FOptcellmaxwidth = false;
    bool FOptOnlyStandardHeadFoot = false;
    bool FOptNoSpanStyles = false;
    bool FOptNoCharStyles = false;
    bool FOptIgnoreTableSETags = false;
    bool FOptASCIIMode = false;
    bool FOptNoVerboraProps = false;
    bool FOptRemove_fldrslt = false;

private:
    // ---- the character state that differential writing compares -------
    struct CharState {
        int32_t Font = 0;    // font table entry
        int32_t Size = 1200; // 1/100 pt
        uint16_t Styles = 0; // WPSTY bits that are on
        bool DoubleStrike = false;
        int32_t Color = -1; // colour table index, -1 none
        int32_t BGColor = -1;
        int32_t UlColor = -1;
        int32_t UlMode = 0;
        int32_t Width = 0; // percent, 0 none
        int32_t Level = 0;
        int32_t Spacing = 0;
        int32_t Effect = 0;
        int32_t Highlight = 0;
        int32_t Lang = 0;
        int32_t CharStyle = 0; // style sheet number in the file
        bool Button = false, Protected = false, User = false;
    };

    // ---- output helpers -------------------------------------------------
    // A control word: a blank must separate it from following plain text.
    bool Word(const char* w);
    bool Word(const char* w, int64_t value);
    // Text that ends with a group delimiter or is complete in itself.
    bool Raw(const char* s);
    bool Raw(const QByteArray& s);
    bool CRLF() { return Raw("\r\n"); }
    // "{" + opener + translated text + closer.
    bool Group(const char* opener, const QString& text, const char* closer);

    // ---- preparation and header (rtf_writer.cpp) -----------------------
    void MarkStyle(TWPRTFStyleElement* e, int depth);
    void MarkNumberStyle(int32_t id);
    void BuildFontTable();
    void BuildColorTable();
    void NoteColor(int32_t paletteIndex);
    void NoteStyleColors(TWPTextStyle* s);
    bool WriteFontTable();
    // The word of a note numbering: word ("\ftnn", "\aftnn") with the
    // numbering's ending ("ar", "rlc" ...); nothing for the default.
    bool WriteNoteNumbering(const char* word, TWPNoteNumbering numbering);
    bool WriteColorTable();
    bool WritePageFormat();
    bool WriteInfo();
    bool WriteListTable();
    // `ownNumber`: every number's place in the level's text is the level's
    // own (a single style written as a list of several levels).
    bool WriteLevelEntry(TWPRTFStyleElement* e, int32_t level, bool ownNumber = false);
    // The levels a single numbering style's list is written with: the
    // deepest level its paragraphs have, 1 when none is deeper.
    int32_t SingleStyleLevels(int32_t id) const;
    bool WriteStyleSheet();
    // The document is laid out with widow and orphan control.
    bool DocumentKeepsWidows() const;
    void DecideHeaderFooter();
    // "\sect" and the words of the section `par` begins (its own section,
    // or `sectionId` when that is 0 or above), its text columns among them.
    bool WriteSectionBreak(TParagraph* par, bool pageBreak, int32_t sectionId = -1);
    // Text columns: those a paragraph of the body's top level asks for
    // (count 1: none), and those of the section being written.
    struct Columns {
        int32_t count = 1, space = 0;
        bool line = false;
        TWPColumnWidths widths; // columns of their own widths
        bool operator==(const Columns&) const = default;
    };
    static Columns ColumnsOf(const TParagraph* par);
    bool WriteColumnWords(const Columns& c);
    // The top-level body paragraph written next asks for other columns
    // than the section being written has: a section of its own begins.
    bool ChangesColumns(const TParagraph* par) const;
    // The paragraph, written next in the body outside tables, begins with a
    // section break.
    bool StartsSectionBreak(const TParagraph* par) const;
    bool WriteSectionHeaderFooter(int32_t sectionId);
    // The section (0: the document) has a title page: its first page shows
    // only the headers and footers given for it.
    bool TitlePageOf(int32_t sectionId) const;
    // The block is a header or footer of all pages the title page shows
    // for want of one of its own; written again as the first page's.
    bool NeedsFirstPageCopy(TWPRTFDataBlock* Block) const;
    bool WriteFirstPageCopy(TWPRTFDataBlock* Block);
    // Empty headers and footers of all pages for those a section with all
    // of its own does not give.
    bool WriteEmptyHeaderFooter(int32_t sectionId);
    bool CloseNumberGroup();
    // Section breaks and their page words are written.
    bool SectionsOn() const {
        return !OptNoPageInfo() && !FStoreOptions.contains(soNoPageFormatInRTF) &&
               !FStoreOptions.contains(soNoSectionFormatInRTF);
    }

    // ---- paragraphs and characters (rtf_writer_text.cpp) ---------------
    // InCell: a paragraph inside a cell without a style of its own, written
    // in full with what the layout gives it (the cell's indents, its own
    // spacing and line spacing, else none).
    enum class ParMode { Differential, Full, StyleEntry, InCell };
    bool WriteParAttrs(TWPTextStyle* par, ParMode mode, bool isCell);
    // The shading words to write, by the attribute codes they come from.
    struct ShadingWords {
        std::array<int32_t, 4> FValue{};
        std::array<bool, 4> FHas{};
        static int Slot(uint8_t code) { return code - WPAT_BGColor; }
        void Set(uint8_t code, int32_t v) { FValue[Slot(code)] = v, FHas[Slot(code)] = true; }
        void Clear(uint8_t code) { FValue[Slot(code)] = 0, FHas[Slot(code)] = false; }
        bool Get(uint8_t code, int32_t& v) const {
            if (!FHas[Slot(code)]) return false;
            v = FValue[Slot(code)];
            return true;
        }
        int32_t Value(uint8_t code) const { return FHas[Slot(code)] ? FValue[Slot(code)] : 0; }
    };
    ShadingWords ShadingWordsOf(const std::function<bool(uint8_t, int32_t&)>& get,
                                bool mixed) const;
    bool WriteShading(TWPTextStyle* par, bool cell, ParMode mode);
    bool WriteBorderSide(TWPTextStyle* par, int side, const char* word, bool inherited = false);
    bool WriteBorderWords(TWPTextStyle* par, int side, bool inherited = false);
    // A paragraph's or paragraph style's box and border lines (`borders`
    // its border flags), their values its own or, `inherited`, also its
    // style's.
    bool WriteParBorders(TWPTextStyle* par, int32_t borders, bool inherited);
    bool WriteTabs(TWPTextStyle* par);
    bool WriteNumbering(TParagraph* par, bool inCell);
    // The old "\pn" form of a paragraph's numbering (soSaveOldPNNumbering).
    bool WriteOldNumbering(TParagraph* par, TWPRTFStyleElement* e, bool skip);
    bool WriteNumberText(TParagraph* par, TWPRTFStyleElement* e, const char* word);
    bool WriteSelectionMarks(TParagraph* par);
    int32_t OldNumberingId(TParagraph* par) const;
    // The list a paragraph is written in with "\ls" (0 for none).
    int32_t ListIdOf(const TWPRTFStyleElement* e) const;
    int32_t ListIdOf(TParagraph* par) const;
    bool WriteCharState(const CharState& want, bool force);
    // The attributes of a run over the ones its paragraph gives it (`base`).
    CharState StateOf(uint32_t index, const TWPCharAttr& base, bool withSpans = false);
    // What a paragraph gives its characters, as the layout lays it under
    // theirs: its own character attributes, its style's (`withStyle`), then
    // those of the cells, rows and tables around it. RTF has no character
    // attributes of a paragraph: they go with each run.
    static TWPCharAttr RunBaseOf(TParagraph* par, bool withStyle);
    CharState PlainState() const;
    bool WriteStyleCharAttrs(TWPTextStyle* style);
    bool WriteUnicode(uint32_t unit);
    int32_t ColorIndex(int32_t paletteIndex) const;
    int32_t FontEntryOfName(const QString& name) const;
    int32_t StyleNumber(int32_t styleId) const;
    int32_t StyleNumber(const TWPRTFStyleElement* e) const;
    bool IsEmojiSymbol(TWPTextObj* obj) const;
    // A symbol that the readers make of a code point above the 16-bit range
    // outside the emoji font: its source is that code point alone.
    static bool IsCodePointSymbol(TWPTextObj* obj);
    bool WriteLinkedImage(TWPTextObj* obj);
    // "\wpframeparam" and "\wpmodeparam" of an object, when it has them.
    bool WriteFrameAndModeWords(TWPTextObj* obj);
    // The characters of a symbol as Unicode escapes.
    bool WriteSymbolUnits(TWPTextObj* obj);

    // ---- symbols as the reader makes them again -------------------------
    // A reader joins a skin tone, U+200D or U+FE0F that follows a symbol
    // object into that symbol's sequence (and keeps nothing of U+200D or
    // U+FE0F unless more joins). It makes a symbol of every code point
    // from U+FFFF on and of every escape in the emoji font. What the
    // writer has written tells what the reader's last item will be; where
    // the document holds such a code point after what reads back as an
    // open symbol, U+FE0F is written first: it ends the sequence and goes
    // into no text.
    struct RereadJoin {
        bool LastSymbol = false; // the reader's last item will be a symbol object
        bool Ended = false;      // whose sequence U+FE0F has ended
        bool HighHalf = false;   // the last unit written is the first half of a pair
    };
    RereadJoin FJoin;
    // How a reader takes escapes in each font table entry.
    enum : uint8_t { kEscapesAsCodePoints = 0, kEscapesAsSymbols = 1, kEscapesAsPlain = 2 };
    std::vector<uint8_t> FFontEscapes;
    uint8_t EscapesInCurrentFont() const;
    // Something other than a code point escape was written into the text.
    void NoteOtherText() {
        // A first half written last goes in by itself, through the code
        // point path, which starts a new sequence.
        if (FJoin.HighHalf) FJoin.Ended = false;
        FJoin.HighHalf = false;
        FJoin.LastSymbol = false;
    }
    bool EndSymbolBefore();
    // A character that is written as "\u" escape.
    bool WriteUnicodeChar(uint16_t c);
    // WriteChar after what reads back as a symbol or a held first half.
    bool WriteCharAfterSymbol(uint16_t aChar);
    RereadJoin FJoinSaved;
    bool FJoinAside = false;
    // A symbol object's escapes, its sequence ended first when it begins
    // with a code point that would join the symbol before it.
    bool WriteSymbolObject(TWPTextObj* obj, bool emojiGroup);
    // What follows a "SYMBOL" field's symbol, written after the field.
    static std::u32string SymbolModifierOf(const TWPTextObj* obj);
    bool WriteSymbolModifier(TWPTextObj* obj);
    bool WriteUnicodeUnits(const QString& units);

    // ---- tables and objects (rtf_writer_objects.cpp) --------------------
    bool WriteRowWords(TParagraph* row, bool nested);
    bool WriteRowProps(TParagraph* row);
    bool WriteCellDefs(TParagraph* row, bool onlySelected);
    int32_t LaidOutWidth(TParagraph* cell) const;
    bool WriteMergeField(TWPTextObj* obj);
    bool WriteHyperlink(TWPTextObj* obj);
    bool WriteTextObject(TWPTextObj* obj);
    bool WriteFormCheckBox(TWPTextObj* obj);
    bool WriteImage(TWPTextObj* obj);
    bool WriteOwnObject(TWPTextObj* obj);
    bool CloseField();

    // ---- state -------------------------------------------------------------
    int32_t FCodePage = 1252;
    kesto::platform::StringList FontList;
    std::vector<int32_t> FontCharAttrMap;
    int32_t FEmojiFontEntry = 0;
    // The code page a reader takes bytes in for each font table entry when
    // it differs from the writer's (a Japanese font, say), else 0.
    std::vector<int32_t> FFontForeignCodePage;
    // The entry of the document's default font: text without a font of its
    // own shows in it, and the table's first entry may be another.
    int32_t FDefaultFontEntry = 0;
    std::vector<int32_t> FBaseColorMap;
    std::vector<int32_t> FUsedColors; // palette indexes in table order
    // The entry of FUsedColors that stands for the table's empty "auto"
    // colour.
    static constexpr int32_t kAutoColorEntry = -1;
    // A character, paragraph or cell background is written.
    bool FBackgroundColorUsed = false;
    int32_t IndexForWhite = 0;
    int32_t FDefaultFontSize = 1100;
    int32_t FUsedNumberStyles = 0;
    std::vector<int32_t> FUsedNumberGroups;
    std::vector<int32_t> FUsedSingleStyles;
    // Single styles whose paragraphs stand at levels below the first (the
    // lists nested in others of a web page): id -> the deepest level.
    std::unordered_map<int32_t, int32_t> FSingleStyleLevels;
    std::unordered_map<int32_t, bool> FNumberUsed;
    std::unordered_map<int32_t, int32_t> FListIds; // numbering id -> list id
    // Single styles whose list starts again (a paragraph with a start number
    // after others of the style): id -> the start numbers, in order. Each
    // start is written as a list of its own, which counts from it; its ids
    // in order. While a paragraph stands at the level of such a start or
    // deeper it is in that list; one further up goes back to the list it
    // stood in before (lists of a web page nested in one of their kind).
    struct ListRun {
        int32_t id = 0, level = 0;
    };
    std::unordered_map<int32_t, std::vector<int32_t>> FSingleStyleRestarts;
    std::unordered_map<int32_t, std::vector<int32_t>> FRestartListIds;
    std::unordered_map<int32_t, std::vector<ListRun>> FListRuns;
    std::unordered_map<int32_t, int32_t> FBaseListIds;
    std::unordered_map<int32_t, bool> FSingleStyleWritten;
    TParagraph* FRestartPar = nullptr;
    std::unordered_map<int32_t, int32_t> FGroupListIds; // outline group -> list id
    // Outlines started again at their first level (a paragraph with a start
    // number after others of the group): group -> the start numbers, in
    // order; each is written as a list of its own, its ids in order.
    std::unordered_map<int32_t, std::vector<int32_t>> FGroupRestarts;
    std::unordered_map<int32_t, std::vector<int32_t>> FGroupRestartListIds;
    std::unordered_map<int32_t, bool> FGroupWritten;
    std::unordered_map<const TWPRTFStyleElement*, int32_t> FStyleMarks;
    std::unordered_map<int32_t, int32_t> FStyleNumbers; // style id -> number in file
    // Styles runs use as character style sheets: true while no paragraph
    // and no other style names them (written as "\*\cs" entries).
    std::unordered_map<int32_t, bool> FRunStyles;
    bool FUseLSListSyntax = false;
    bool FCloseNumberBracket = false;
    // The numbering style the open "{\*\pn" group stands for.
    int32_t FOpenPNStyle = 0;

    CharState FCurrChar;
    bool FCharValid = false;
    std::array<int32_t, 256> FCurrParAttr{};
    std::array<bool, 256> FCurrParHas{};
    int32_t FLastParStyle = 0;
    bool FLastParHadStyle = false;
    int32_t FLastBorderFlags = 0;
    // The last paragraph was written in a list ("\ls"): only \pard ends it.
    bool FLastParListed = false;
    // The tab stops of the last paragraph; only \pard takes them back.
    std::vector<uint32_t> FLastTabWords;
    int32_t FLastOutlineNr = 0;
    bool FLastWasSLMULT1 = false;
    bool FLastWasRTL = false;
    bool FLastNoWrap = false;
    // Paragraph words that have no "off" form (protection, keep together,
    // keep with next) written for the last paragraph: a paragraph without
    // them starts from \pard, or the reader carries them on.
    int32_t FLastOnOnlyWords = 0;
    int32_t OnOnlyWords(TWPTextStyle* par, bool inherited);
    // What a paragraph or cell inherits, with the answers of the paragraphs
    // above remembered for the rest of the writing.
    bool Inherited(TWPTextStyle* style, uint8_t code, int32_t& value);
    // The same for a paragraph's box and shading, except that a paragraph
    // inside a cell has those of its own or of its style: the cell's lines
    // and shading are the cell's, written with it.
    bool InheritedBox(TWPTextStyle* style, uint8_t code, int32_t& value);
    TWPInheritedValues FInherited;
    TWPTextStyle* FInheritedStyle = nullptr;
    TParagraph* FInheritedPar = nullptr;
    bool FNeedPlain = false;
    bool FNeedPard = true;
    bool FIgnoreNextPlain = false;
    bool FFirstParWritten = false;
    bool FBodyParWritten = false; // FFirstParWritten of the body while a header is written
    TParagraph* FCellStarted = nullptr;
    TWPCharAttr FRunBase; // RunBaseOf the paragraph being written
    // The WPSTY bits the paragraph style turns on, and those of them a
    // "\plain" has just left to the reader: the style gives them back, so a
    // run without them says so.
    uint16_t FStyleOnBits = 0;
    uint16_t FStyleBitsPending = 0;
    int32_t FWritingSection = 0;
    Columns FWritingColumns;

    // Character state at each open field group: what the reader returns
    // to when the group closes.
    std::vector<CharState> FFieldCharStack;
    void PushFieldState() { FFieldCharStack.push_back(FCurrChar); }
    void PopFieldState();
    // Styles of the open span objects, innermost last: their character
    // attributes lie over the runs inside them.
    std::vector<TWPTextStyle*> FSpanStyles;
    int32_t FWritingTable = 0;
    int32_t FFieldOpen = 0;
    int32_t FHyperOpen = 0;
    bool FFieldIsFormField = false;
    bool FCollectFieldText = false;
    QString FRemoved_fldrslt;

    bool odd_pages_def = false, even_pages_def = false;
    bool TitlePG = false, FacingPG = false, SpecialPG = false;
    bool FStandardHeadFoot = false;
    std::unique_ptr<TWPStoredCharAttrInterface> FAttr;
    std::unique_ptr<TWPTextStyle> FScratch;
};

// A byte as RTF's escape \'xx (lower-case hexadecimal).
QByteArray RTFHexEscape(int v);

} // namespace verbora
