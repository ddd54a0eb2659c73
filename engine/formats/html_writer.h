#pragma once
// TWPHTMLWriter: writes a document, or the selected part of it, as HTML or
// XHTML (".htm" files, exports and the "HTML Format" clipboard data): a
// document frame with title and a style sheet made from the paragraph
// styles, one element per paragraph, nested lists, tables with spans,
// character formatting as style tags with `span` CSS or the older `font`
// form, images as file references or Base64 data, links, bookmarks, span
// objects, fields, symbols and the engine's own elements that our HTML
// reader reads back.
//
// The base writer walks blocks, paragraphs (tables, rows and cells
// included, in document order) and characters. html_writer.cpp holds the
// frame, the style sheet, paragraphs, tables and lists; html_writer_text.cpp
// the character formatting, the characters and the objects.
#include "engine/document/text_writer.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

class TWPStoredCharAttrInterface;
class TWPTextObj;
class TWPObject;

// The engine's HTML store options: bit numbers of the writer's
// FHTMLStoreOptions word.
enum THTMLStoreOption : int {
    soStrictXHTML,
    spDontWriteNBSP,
    soOnlyHTMLBody,
    soDontWriteStyleSheet,
    soWriteBasefontTag,
    soSPANInsteadOfFontTag,
    // The fragment comments are the engine store option soWriteFragmentCode
    // (TStoreOption); this bit is kept free so the later bits keep their
    // places.
    soHTMLReservedFragmentBit,
    soNoSPANBackgroundColor,
    soOnlyFieldTags,
    soNoEntities,
    soCreateImageEventForAllImages,
    soAllUnicodeEntities,
    soNoHeaderFooterText,
};
constexpr uint32_t WPHTMLStoreOptionBit(THTMLStoreOption o) {
    return 1u << int(o);
}

// The number of the HTML font size (1 to 7) whose point range holds `pt`;
// 0 when the size lies in a gap between the ranges or above them.
int WPHTMLFontSizeNumber(double pt);

// One open list: the list around it, the level and numbering style of the
// paragraph that opened it, and the text that closes it.
struct TWPHTNumberRef {
    TWPHTNumberRef* Parent = nullptr;
    int32_t NumLevel = 0;
    QString ClosedTag;
    TWPTextStyle* NumStyle = nullptr;
};

// One table being written.
struct TWPHTMLWriterTableStack {
    int32_t MaxCol = 0;
    int32_t CurrCol = 0;
    bool DontWriteCellBrd = false;
    TWPHTNumberRef* FNumStack = nullptr;
};

class TWPHTMLWriter : public TWPCustomTextWriter {
public:
    explicit TWPHTMLWriter(TWPRTFDataCollectionBase* RTFDataCollection);
    ~TWPHTMLWriter() override;

    static const TVerboraReaderWriterClass* Class();
    static bool AcceptsFormatName(const QString& Name);

    void SetOptions(const QString& optstr) override;
    bool WriteHeader() override;
    bool StartElement(TWPRTFDataBlock* Block) override;
    bool EndElement(TWPRTFDataBlock* Block) override;
    bool CloseCharAttrTags() override;
    bool UpdateCharAttrEx(uint32_t CharAttrIndex, TParagraph* par, int32_t pos_in_par) override;
    bool WriteParagraphStart(TParagraph* par, TWPParagraphType ParagraphType,
                             TWPTextStyle* Style) override;
    bool WriteParagraphEnd(TParagraph* par, TWPParagraphType ParagraphType, bool NeedNL) override;
    bool WriteHyphen() override;
    bool WriteFooter() override;
    bool WriteObject(TWPTextObj* txtobj, TParagraph* par, int32_t posinpar) override;
    bool WriteChar(uint16_t aChar) override;

    virtual bool HasStyleSheet();
    virtual bool WriteStyleSheet();

    bool XHTMLMode() const { return FXHTMLMode; }

    // Option switches.
    bool FOptWriteBaseFont = false;
    bool FOptUseDefaultFont = false;
    bool FOptDontWriteFontParams = false;
    bool FOptDontEmbedImages = false;
    bool FOptPageInfo = false;
    bool FOptNoAutoNBSP = false;
    bool FOptIgnoreHeaderFooter = false;
    bool fOptDontWriteListType = false;
    bool FOptPrependCID = false;
    bool FOptWriteNumbers = false;
    bool FOptWriteAllFontNames = false;
    bool FOptWriteSPAN = true;
    bool FOptDontWriteStyleParam = false;
    bool FOptWriteAllColWidths = false;
    bool FOptUseSTDWidthHeight = false;

    // Extra attributes of the body tag and a text before everything else;
    // nothing sets them.
    QString FBodyExtra;
    QString FBeforeHeader;

private:
    bool HasStore(THTMLStoreOption o) const {
        return (FHTMLStoreOptions & WPHTMLStoreOptionBit(o)) != 0;
    }
    bool OnlyBody() const { return OptOnlyBody() || HasStore(soOnlyHTMLBody); }
    bool FragmentCode() const {
        return Switches.FClipboardOperation || FStoreOptions.contains(soWriteFragmentCode);
    }
    bool SpanForm() const { return FOptWriteSPAN || HasStore(soSPANInsteadOfFontTag); }

    // ---- output helpers ------------------------------------------------
    // Markup text as it stands (UTF-8 in XHTML, else the 8-bit encoding).
    bool Raw(const QString& s);
    bool Raw(const char* s) { return WriteString(s); }
    bool CRLF() { return WriteString("\r\n"); }
    // One blank, the name, "=" and the value escaped in double quotes.
    bool Attr(const char* name, const QString& value);
    // A CSS text as the value: "&", "<", ">" and the double quote become
    // references, the CSS quotes (apostrophes) stay as they are.
    bool AttrCSS(const char* name, const QString& css);
    // The same with a value that is markup-safe as it stands.
    bool AttrRaw(const char* name, const QString& value);
    // " name=value": unquoted in HTML as the format has always written it,
    // quoted in XHTML so that the output stays well-formed.
    bool AttrBare(const char* name, const QString& value);

    // ---- frame, paragraphs, tables, lists (html_writer.cpp) ------------
    void DefaultFont(QString& name, double& sizePt);
    QString StyleNameOf(TParagraph* par);
    bool WriteClassOrId(const QString& styleName);
    bool WriteNameAttr(TParagraph* par);
    // `start`: the number the list's first item carries (above 1 only).
    bool OpenList(TWPTextStyle* numStyle, int32_t level, int32_t start = 0);
    bool CloseLists(TWPHTNumberRef* downTo);
    void FreeLists();
    bool WriteCellStart(TParagraph* par);
    static int32_t HtmlCellWidth(TParagraph* cell, int32_t width, bool styled);
    bool WriteTableStart(TParagraph* par);
    // "letter-spacing" for the room after every letter, in twips.
    static QString LetterSpacingCSS(int32_t twips);
    bool WriteRowStart(TParagraph* par);
    bool WriteOtherStart(TParagraph* par, TWPParagraphType type);
    void ScanTable(TParagraph* table, TWPHTMLWriterTableStack& entry, int32_t& reference,
                   bool& uniform);
    TWPHTMLWriterTableStack* OpenTable() {
        return FTableStackPos >= 0 && FTableStackPos < int32_t(FTableStack.size())
                   ? &FTableStack[size_t(FTableStackPos)]
                   : nullptr;
    }
    bool IsCoveredCell(TParagraph* par) const;
    // Whether the paragraph's start tag is a list item's.
    bool OpensListItem(TParagraph* par);
    // The numbering style that makes the paragraph a list item (none for a
    // level that shows no number), and its level.
    TWPTextStyle* ListStyleOf(TParagraph* par, int32_t& level);

    // ---- characters and objects (html_writer_text.cpp) ------------------
    bool WriteStyleTag(uint32_t bits, int bit, const char* tag);
    // Closes the open style tags, innermost first, down to and including
    // the outermost one in `bits`; returns the bits of the tags closed on
    // the way that are not in `bits` (to be opened again).
    uint32_t CloseStyleTagsDownTo(uint32_t bits, bool& ok);
    // Ends every open formatting (style tags, `font`, `span`) before the
    // tag of a paired object, so that the elements stay nested; the next
    // character opens its formatting again.
    bool CloseFormattingBeforePairTag();
    bool WriteImage(TWPTextObj* obj);
    bool WriteImageAlign(TWPTextObj* obj);
    bool WriteImageSize(TWPTextObj* obj, QString& css);
    bool WriteImageRoom(TWPTextObj* obj);
    bool WriteSymbol(TWPTextObj* obj);
    bool WriteEmoji(TWPTextObj* obj, int32_t code);
    bool WriteOpening(TWPTextObj* obj);
    bool WriteClosing(TWPTextObj* obj);
    bool WriteSingle(TWPTextObj* obj);
    bool WriteNoteMark(TWPTextObj* obj);
    bool WriteNoteTexts();
    QString ObjectCSS(TWPTextObj* obj);
    TWPRTFDataBlock* PageDivBlock(TWPPagePropertyKind kind) const;

    // ---- state ---------------------------------------------------------
    int32_t FDefParStyleNr = 0;
    // The text block being written stands in a "div" of its own.
    bool FPageDivOpen = false;
    // The first paragraph of the footer being written in its "div".
    TParagraph* FFooterFirstPar = nullptr;
    QString nbsp = QStringLiteral("&nbsp;");
    bool FXHTMLMode = false;
    TWPTextStyle* FOpenSPANStyle = nullptr;
    char16_t LastChar = 0;
    char16_t FPendingHigh = 0;
    // The last character was written as a reference (ends with ";").
    bool FRefEnded = false;
    QString FCloseParTag;
    std::vector<TWPHTMLWriterTableStack> FTableStack;
    int32_t FTableStackPos = -1;
    bool FCharAttrOpen = false;
    // The open style tags by bit number, outermost first.
    std::vector<uint8_t> FOpenStyleTags;
    bool FFontOpen = false;
    bool FSpanOpen = false;
    std::unique_ptr<TWPStoredCharAttrInterface> FCharAttr;
    TWPHTNumberRef* FNumStack = nullptr;
    // Tables whose start tag pushed a stack entry (their end tag pops it).
    std::vector<TParagraph*> FTablePars;
    // Covered cells being skipped (writing is locked while one is open).
    std::vector<TParagraph*> FLockedCells;
    // The notes whose marks are written, in their order; their texts
    // follow the page's text.
    struct TNoteWritten {
        TWPTextObj* Obj = nullptr;
        QString Id;    // its element's name: "sdfootnote1", "sdendnote2"
        QString Label; // the number its marks show: "1", "ii"
    };
    std::vector<TNoteWritten> FNotes;
};

} // namespace verbora
