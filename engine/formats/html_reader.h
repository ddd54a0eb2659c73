#pragma once
// TWPHTMLReader: reads HTML, XHTML and HTML fragments (the clipboard's) into
// a document in one forgiving pass: paragraphs, character formatting, CSS
// styles, nested tables with spans, lists, images, hyperlinks, bookmarks,
// span objects, fields, tab stops, page and section breaks, and BBCode
// text. Missing closing tags are repaired through an open-element stack;
// table repairs are reported through the document's status messages. It
// never rejects input.
#include "engine/document/text_reader.h"
#include "engine/model/char_attr.h"
#include "engine/model/paragraph.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringDecoder>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace verbora {

class TWPCustomHTMLTag;
enum class TWPSimpleTagTried;
enum TWPMarkupName : uint8_t;
class TWPCSSParser;
class TWPCSSParserStyleWP;
class TWPStoredCharAttrInterface;
class TWPTextObj;
class TWPTextStyle;
class TWPRTFStyleElement;

// Options of HTML loading: bit numbers in the reader's HTML option word.
enum TLoadHTMLOption : int {
    loIgnoreEmbeddedCSSStyleSheet,
    loIgnoreEmbeddedScript,
    loIgnoreLinkedCSSStyleSheet,
    loIgnoreSPANTag,
    loDoNotCreateSPANObjects,
    loIgnoreStyleParameter,
    loIgnoreStdHTMLParams,
    loIgnoreShading,
    loIgnoreTextOutsideOfHTMLTag,
    loIgnoreTextOutsideOfBodyTag,
};
constexpr uint32_t WPLoadHTMLOptionBit(TLoadHTMLOption o) {
    return 1u << int(o);
}

// The characters of a text run. Its room grows without being filled first,
// since the plain-text loop writes whole stretches into it at once.
class HTMLTextRun {
public:
    bool empty() const { return FSize == 0; }
    size_t size() const { return FSize; }
    char16_t back() const { return FData[FSize - 1]; }
    const char16_t* data() const { return FData.get(); }
    void clear() { FSize = 0; }
    void push_back(char16_t c) {
        if (FSize == FCap) Grow(1);
        FData[FSize++] = c;
    }
    // Room for n more characters, returned as where they go; Commit(k) then
    // counts the k of them written.
    char16_t* Room(size_t n) {
        if (FCap - FSize < n) Grow(n);
        return FData.get() + FSize;
    }
    void Commit(size_t k) { FSize += k; }

private:
    void Grow(size_t n);
    std::unique_ptr<char16_t[]> FData;
    size_t FSize = 0, FCap = 0;
};

// Status message code of the table repairs.
constexpr int32_t kStatusHTMLTableRepair = 20;
inline constexpr char kMsgHTMLForgottenTR[] = "Forgotten <TR>";
inline constexpr char kMsgHTMLWrongTableClosings[] = "Wrong Table closings";
inline constexpr char kMsgHTMLMissingTD[] = "missing </TD> or </TH>";
inline constexpr char kMsgHTMLMissingTR[] = "</tr> is missing";
inline constexpr char kMsgHTMLTableLevel[] = "</Table> is not in correct level";
// A style attribute longer than kHTMLMaxStyleLength characters is left out:
// no real element needs so long a style, and parsing one costs many times
// its size.
inline constexpr qsizetype kHTMLMaxStyleLength = 64 * 1024;
inline constexpr char kMsgHTMLStyleTooLong[] = "HTML READER: overlong style attribute left out";

// The Windows code page of a charset name (the first table row whose whole
// name begins the lower-cased value); 0 when none does.
int32_t WPHTMLCharsetToCodePage(const QString& value);
// The decoder name of a code page of that table ("ISO-8859-2" for 28592);
// empty for 1252 and unknown pages.
const char* WPHTMLCodePageDecoderName(int32_t codePage);

// The characters a paragraph still takes from the bytes p[0..n), read as
// the reader reads them: text with its blanks collapsed, a character per
// reference and per UTF-8 sequence, one for each link, image, field and
// line break, up to the first tag that ends or changes the paragraph (any
// tag but these and character formatting). A paragraph gets its room from
// it with its first text, so that the text is written without growth
// steps and the paragraph ends without spare room to give back. A count
// that is off costs room, never text.
struct HTMLLookAhead {
    bool utf8 = false;
    bool pre = false;         // blanks as they stand, a line end ends the paragraph
    bool crEnds = false;      // "-usecr": a line end ends the paragraph
    bool bracketEnds = false; // BBCodes: "[" may start a paragraph code
    bool spanObjects = false; // span tags become objects
    // The state where the bytes begin.
    bool blankPending = false; // a blank goes before the next visible character
    bool afterBreak = false;   // blanks before the next visible character are dropped
};
int32_t WPHTMLParagraphCharsAhead(const uint8_t* p, int32_t n, const HTMLLookAhead& mode);

// How WPHTMLParagraphCharsAhead takes plain text: sixteen bytes at a time,
// the same with the processor's bit count, or 32 bytes at a time. The best
// the processor has is taken; tests count the same input each way.
enum class HTMLTextScan { Plain, PopCount, Wide };
HTMLTextScan WPHTMLTextScan();
// Sets the way (at most the best the processor has) for the reads after it.
void WPHTMLSetTextScan(HTMLTextScan scan);

// One open table: the table paragraph, the row-span counters per column
// (grown with the table), the column of the next cell and the columns a
// colspan still covers.
struct TWPHTMLReaderTableDef {
    TParagraph* FTable = nullptr;
    std::vector<int32_t> RowSpan = std::vector<int32_t>(100, 0);
    int32_t MaxColCount = 100;
    int32_t ColNr = 0;
    int32_t ColSpan = 0;
    // The widths of the cells a spanning cell's placeholders take, in
    // order (twips); empty when the span gave no width.
    std::vector<int32_t> SpanWidths;
    bool FInCell = false;
    bool FTableHasBorder = false;
    // The open row's "valign": its cells' unless they have their own
    // (HTML's default is the middle).
    int32_t RowVertAlign = 1;
    // The paragraph before the table that takes objects written directly
    // inside the table or a row, outside any cell.
    TParagraph* FFoster = nullptr;
    std::unique_ptr<TWPHTMLReaderTableDef> FPrevious;
};

class TWPHTMLReader : public TWPCustomTextReader {
public:
    explicit TWPHTMLReader(TWPRTFDataCollectionBase* RTFDataCollection);
    ~TWPHTMLReader() override;

    static const TVerboraReaderWriterClass* Class();
    static bool AcceptsFormatName(const QString& Name);
    static bool AcceptsContents(const QByteArray& Head);

    void SetOptions(const QString& optstr) override;
    TWPRTFDataBlock* Parse(QIODevice* datastream) override;
    // One BBCode between "[" and "]": true when the code is known; a code
    // that stands for an HTML element leaves that element in `tag`.
    virtual bool ProcessBBCode(const QString& text, std::unique_ptr<TWPCustomHTMLTag>& tag);

    void PushTableDef();
    void PopTableDef();

    // Switches (SetOptions).
    bool FTempIgnoreOptuseCR = false;
    bool FOptIgnoreSTDHTML = false;
    bool FOptNoSpanObjects = true;
    bool FOptIgnoreSpan = false;
    bool FOptIgnoreEmptySpan = false;
    bool FOptOnlyInBodyTag = false;
    bool FOptuseBBCodes = false;
    bool FOptuseCR = false;
    bool FLoadDIVTree = false;
    // The code page of 8-bit text until a charset says otherwise.
    int32_t CodePage() const { return FCodePage; }

private:
    struct OpenElements;

    // ---- the main loop (html_reader.cpp)
    void ResetState();
    void MainLoop();
    void ReadEntity();
    void ReadRawChar(int32_t c);
    void ReadBBCode();
    int32_t RunPlainText(const uint8_t* p, int32_t count, bool& space);
    void TextChar(int32_t c, bool decoded);
    void AppendPlain(int32_t c, bool decoded);
    // Runs of plain characters go into the paragraph at once rather than
    // one by one: whatever looks at or changes the paragraph (a tag other
    // than character formatting, a blank, a new paragraph, the end) puts
    // the run in first.
    bool RunTakes(char16_t c) const;
    void AppendToRun(char16_t c);
    bool KeepsRun(const TWPCustomHTMLTag& tag) const;
    bool ResumesShortWay(char16_t runLast) const;
    int32_t CharsAhead(bool blankPending, bool afterBreak) const;
    int32_t RoomAfterTag(const TWPCustomHTMLTag& tag) const;
    // `more`: what the paragraph is going to take after the run, for its
    // first room (kTextGoesOn: a character and the text ahead).
    static constexpr int32_t kParagraphEnds = 0, kTextGoesOn = -1;
    void FlushRun(int32_t more = kTextGoesOn);
    void EndOfParse();

    // ---- tags and the open-element stack (html_reader_elements.cpp)
    void ReadTag(TWPSimpleTagTried simple);
    // The tag stays with the caller unless it opens an element, which
    // keeps it on the open-element stack.
    void HandleTag(std::unique_ptr<TWPCustomHTMLTag>& tag);
    // Tag objects read into again: a document has as many tags as words.
    std::unique_ptr<TWPCustomHTMLTag> SpareTag();
    std::vector<std::unique_ptr<TWPCustomHTMLTag>> FSpareTags;
    // The tag object ReadTag reads into.
    std::unique_ptr<TWPCustomHTMLTag> FTag;
    void CloseTo(int index);

    // ---- tags (html_tags.cpp)
    void ProcessHTMLTag(TWPCustomHTMLTag& tag, bool closing);
    void OpenParagraphTag(TWPCustomHTMLTag& tag, const QString& name);
    void CloseParagraphTag();
    void DropUnusedCellParagraph();
    void ForgetParagraph(TParagraph* par) override;
    void DivTag(TWPCustomHTMLTag& tag, const QString& name, bool closing);
    // The DIV tree: a block element becomes a paragraph of its own whose
    // children hold its content; its closing tag returns to it, so that
    // what follows comes after it.
    void OpenContainer(TWPCustomHTMLTag& tag, const QString& name, TWPParagraphType type,
                       bool classStyle = true);
    void CloseContainer(TWPCustomHTMLTag& tag);
    void FontTag(TWPCustomHTMLTag& tag, bool closing);
    void CharStyle(uint16_t on, uint16_t off);
    void CharStyleOff(uint16_t bits);
    void MetaTag(TWPCustomHTMLTag& tag);
    void HrTag(TWPCustomHTMLTag& tag);
    void TabTag(TWPCustomHTMLTag& tag);
    void PageTag(TWPCustomHTMLTag& tag, bool section);
    void EndCollect();
    void ApplyBodyStyle();
    void BaseTagClassStylesOnTagStyles();
    void ContinueParagraphStyle(const QString& selector, TWPRTFStyleElement* style);
    void ReadLinkTag(TWPCustomHTMLTag& tag);

    // ---- paragraphs and attributes (html_tags.cpp)
    TParagraph* NewHTMLParagraph();
    TParagraph* NewHTMLChildParagraph();
    void EnsureParagraph();
    void FlushPendingSpace();
    void RememberPendingSpaceLook();
    void WritePendingSpaceInItsLook();
    bool EndsInBlank() const;
    bool IsOutsideTableFrame() const;
    void ApplyClassStyle(TWPTextStyle* style, const QString& tagName, const QString& cls, int level,
                         const QString& id);
    TWPTextStyle* TagTemplate(const QString& tagName, int level);
    void KeepParagraphMargins(TParagraph* par);
    void ApplyParagraphParams(TWPCustomHTMLTag& tag, TWPTextStyle* target, bool skipAlign);
    // The same for a paragraph, with the tag's class when it is known.
    void ApplyParagraphParams(TWPCustomHTMLTag& tag, TParagraph* target, bool skipAlign,
                              const QString* knownClass = nullptr);
    void ApplyParagraphParamsTo(TWPCustomHTMLTag& tag, TWPTextStyle* target, TParagraph* par,
                                bool skipAlign, const QString* knownClass);
    void CopyBorders(TWPTextStyle* from, TWPTextStyle* to);
    void AttrChanged();
    // An attribute value as text: decoded in the input's encoding, with its
    // character references resolved.
    QString Value(TWPCustomHTMLTag& tag, const char* name) const;
    // The same for a parameter of a shared name, and for the parameter at
    // an index (empty for one below 0).
    QString Value(TWPCustomHTMLTag& tag, TWPMarkupName name) const;
    QString ValueAt(TWPCustomHTMLTag& tag, int at) const;
    QString DecodeBytes(const QByteArray& bytes) const;
    // The rule of the tag's style text (shared with other tags of the same
    // text, read as character attributes when `charStyle`), or none.
    std::shared_ptr<TWPCSSParserStyleWP> StyleOf(TWPCustomHTMLTag& tag,
                                                 bool charStyle = false) const;
    void Report(const char* msg);

    // ---- tables, lists, images, links (html_tables.cpp)
    void StartTable();
    void FillRowSpanCells();
    void FillColSpanCells();
    TParagraph* AppendPlaceholderCell(TParagraph* row);
    void TableTag(TWPCustomHTMLTag& tag);
    void RowTag(TWPCustomHTMLTag& tag);
    void CellTag(TWPCustomHTMLTag& tag, const QString& name);
    void CloseCell(TWPCustomHTMLTag& tag);
    void CloseRow(TWPCustomHTMLTag& tag);
    void CloseTable(TWPCustomHTMLTag& tag);
    void ListTag(TWPCustomHTMLTag& tag, bool ordered, bool closing);
    void ReadImageTag(TWPCustomHTMLTag& tag);
    void KeepRoomAround(TWPCustomHTMLTag& tag, TWPTextObj* obj);
    void AnchorTag(TWPCustomHTMLTag& tag, bool closing);
    void SpanObjectTag(TWPCustomHTMLTag& tag, bool closing);
    // An object tag met while a table or row is current: the object goes
    // into a paragraph before the table (a closing object beside its
    // opening one when that lies in the table), never into the table's or
    // row's own paragraph. Returns the paragraph to return to afterwards,
    // or nullptr when the current one stays.
    TParagraph* EnterObjectPlace(const TWPTextObj* opener);
    void LeaveObjectPlace(TParagraph* saved);
    TParagraph* FosterParagraph(TParagraph* table);
    // Closes the object last opened on the stack with its end tag.
    void CloseOpenedObject(std::vector<TWPTextObj*>& opened);
    // Ends every link, bookmark and span object still open (a table
    // starts, or the input ends). Their places stay in the open lists, so
    // that the end tags that come later close nothing else.
    void CloseOpenObjects();
    // The tag's style rules and class (or "<prefix>#<id>") for a new object.
    void StyleOpenedObject(TWPTextObj* obj, TWPCustomHTMLTag& tag, const char* idPrefix);
    bool SpanReadAsFont() const;
    int32_t PixelsToTwips(int32_t px) const;
    // The paddings of a cell's text on two sides (left and right, or top
    // and bottom), twips.
    int32_t CellPadding(TParagraph* cell, bool topBottom) const;
    // Number and "%" of a size text ("50%", "120", "3pt").
    static bool SizeValue(const QString& text, double& value, bool& percent);

    // Parse state.
    std::unique_ptr<TWPStoredCharAttrInterface> FAttr;
    std::vector<TWPCharAttr> FFontStack;
    // The open elements that turned a style on ("b", "i", "u", "s", "sub",
    // "sup"): the bit each turned on, the bits it changed and what those
    // said before it. At most kMaxOpenStyleElements; older ones are
    // forgotten (their ends then turn the style off).
    struct OpenStyleElement {
        uint16_t opened = 0;
        uint16_t changed = 0;
        uint16_t maskBefore = 0;
        uint16_t onBefore = 0;
    };
    static constexpr size_t kMaxOpenStyleElements = 256;
    std::vector<OpenStyleElement> FStyleElements;
    // The attribute records AttrChanged looked up last, with their indexes.
    struct AttrMemo {
        TWPCharAttr ca;
        uint32_t index = 0;
    };
    std::array<AttrMemo, 8> FAttrMemo;
    size_t FAttrMemoCount = 0, FAttrMemoNext = 0;
    std::unique_ptr<TWPHTMLReaderTableDef> FCurrentTable;
    bool FPlaceNeedPar = false, FPlaceNeedAutoPar = false;
    std::unique_ptr<OpenElements> FOpen;
    std::unique_ptr<TWPCSSParser> FCSS;
    mutable QHash<QString, std::shared_ptr<TWPCSSParserStyleWP>> FStyleRules;
    // The style text last asked for as the tag holds it, how it was read,
    // and its rule.
    struct LastStyle {
        QString raw;
        bool utf8 = false;
        int32_t codePage = 0;
        std::shared_ptr<TWPCSSParserStyleWP> rule;
    };
    mutable LastStyle FLastStyle;
    // An overlong style attribute was reported (once per read).
    mutable bool FStyleTooLongReported = false;
    // The last font or span tag with only a style text: its rule and the
    // attributes before and after it.
    struct LastFont {
        std::shared_ptr<TWPCSSParserStyleWP> rule;
        TWPCharAttr before, after;
    };
    LastFont FLastFont;
    std::vector<std::unique_ptr<TWPTextStyle>> FBlockStyles;
    std::vector<int32_t> FListStack;
    // Per open list: the number its first item starts with (an "ol" starts
    // at 1 or at its "start"), 0 once the first item took it or for "ul".
    std::vector<int32_t> FListFirstNumber;
    int32_t FOpenOL = 0, FOpenUL = 0;
    std::vector<TWPTextObj*> FOpenLinks;
    std::vector<TWPTextObj*> FOpenSpans;
    TWPTextObj* FMergeField = nullptr;
    TWPTextObj* FLastTextObj = nullptr;
    // The value a field's element gives apart from the text it shows (a
    // check box's state beside its mark); empty when the text is the value.
    QString FLastTextObjParams;
    QString FLastImageName;
    // The tag handled last was a table's.
    bool FLastTagWasTable = false;
    std::unique_ptr<TWPTextStyle> FBodyStyle, FTableStyle;
    QHash<QString, TWPTextStyle*> FStyleTemplates;
    // The paragraph styles last found for a tag, class and id (or none):
    // documents repeat the same few. Emptied whenever a style sheet adds
    // styles.
    struct FoundStyle {
        char kind;
        QString tag, cls, id;
        TWPRTFStyleElement* style;
    };
    std::vector<FoundStyle> FFoundStyles;
    bool FindFoundStyle(char kind, const QString& tag, const QString& cls, const QString& id,
                        TWPRTFStyleElement*& style) const;
    void KeepFoundStyle(char kind, const QString& tag, const QString& cls, const QString& id,
                        TWPRTFStyleElement* style);
    std::vector<std::unique_ptr<TWPTextStyle>> FOwnedTemplates;

    int32_t FCodePage = 1252;
    // Decodes 8-bit text of code pages other than 1252, multi-byte ones
    // included (it keeps a lead byte until its trail byte comes).
    std::unique_ptr<QStringDecoder> FDecoder;
    void SetCodePage(int32_t codePage);
    bool FInBlockQuote = false;
    bool FTableIsClosed = false;
    bool FReadingHead = false;
    bool FReadingStyle = false;
    bool FReadingScript = false;
    bool FHasSPC = false;
    // The look of the waiting blank when it was read inside an inline
    // element that has ended since ("Seite </span><span>1"): the blank
    // belongs to that element's text.
    std::optional<TWPCharAttr> FPendingSpaceAttr;
    bool FNLIsNotSPC = false;
    bool FIgnoreText = false;
    bool FWaiting = false;
    bool FNoFramesOpen = false;
    // Raw text of script and style up to the closing-tag prefix.
    bool FRaw = false;
    QString FRawEnd;
    // Collected text (title, script, style, textobj) and what ends it.
    bool FCollect = false;
    QString FCollected;
    QString FCollectName;
    QString FCollectEnd;
    // Tags are skipped up to the closing tag of this element.
    QString FSkipTagsUntil;
    bool FPre = false;
    // In a preformatted block: nothing read yet, and the last character
    // was a carriage return (whose line feed ends no second line).
    bool FPreAtStart = false;
    bool FPreAfterCR = false;
    // A line has ended; the next one starts with its first character.
    bool FPreLinePending = false;
    // Inside a page number field of LibreOffice: its text is left out.
    bool FInPageField = false;
    bool FIgnoreTextBeforePageField = false;
    bool FUntouched = false;
    bool FNeedPar = false;
    bool FJustEnteredCell = false;
    // The paragraph of the innermost list item, while it is current.
    TParagraph* FListItemPar = nullptr;
    // A paragraph-like tag is closing an empty list item to open inside it;
    // the item's paragraph then waits for it in FCarriedItem.
    bool FCarryListItem = false;
    TParagraph* FCarriedItem = nullptr;
    // Definition lists open (nested ones count), whether the outermost
    // one still waits for its first item, and its last item so far (only
    // compared with paragraphs of the tree, never read through).
    int32_t FDefinitionLists = 0;
    bool FDefinitionListOpening = false;
    const TParagraph* FDefinitionItem = nullptr;
    int32_t DefinitionListSpace();
    void DefinitionListTag(bool closing);
    void DefinitionItemOpened(TParagraph* par);
    bool FInTextBox = false;
    // Header, footer and note blocks that other word processors write as
    // "div" elements (title "header" or "footer", id "sdfootnote1" or
    // "sdendnote1"): the depth of "div" elements inside the one being read
    // (0: none open) and, for a note, its block and the note object of its
    // mark in the text.
    int32_t FPageDivDepth = 0;
    TWPRTFDataBlock* FNoteBlock = nullptr;
    TWPTextObj* FNoteObject = nullptr;
    // The note objects of the marks read so far, by the id of their note.
    QHash<QString, TWPTextObj*> FNoteMarks;
    // Inside the link that is a note's mark: its text (the number) is the
    // note object's to show, not the text's; FIgnoreText as it was before.
    bool FInNoteMark = false;
    bool FIgnoreTextBeforeNoteMark = false;
    // The note being read writes its number before its text (the link back
    // to its mark), and whether raised ("sup") there.
    bool FNoteNumberSeen = false, FNoteNumberRaised = false;
    bool PageDivTag(TWPCustomHTMLTag& tag, bool closing);
    bool NoteMarkTag(TWPCustomHTMLTag& tag, bool closing);
    void SdFieldTag(TWPCustomHTMLTag& tag, bool closing);
    void LeavePageDiv();
    // The font size of the note text read into the note block (1/100 pt).
    int32_t NoteTextSize() const;
    // No "]" follows on the line before this read position.
    int64_t FNoBracketUntil = -1;
    int32_t FPixelsPerInch = 96;
    HTMLTextRun FRun;
    TParagraph* FRunPar = nullptr;
    uint32_t FRunAttr = 0;
    // Character formatting changes the attribute within a run: the parts
    // before the last change, each up to its end in the run.
    struct RunPart {
        size_t end;
        uint32_t attr;
    };
    std::vector<RunPart> FRunParts;
    // The paragraph whose room was last made from a look ahead.
    TParagraph* FSizedPar = nullptr;
    // The last character went into the run and nothing has changed since:
    // plain ASCII text and blanks take the short way until a character
    // that needs the full steps comes.
    bool FFastText = false;
    int FTableDepth = 0;
};

} // namespace verbora
