#pragma once
// TWPCustomTextWriter: the base of every format writer. It owns the walk over
// a document that all writers share (blocks in kind order, ranges widened to
// whole table rows, tables, rows, cells, nested paragraphs and template
// lists, characters grouped by attributes and objects) and the buffered
// output primitives (strings, numbers, UTF-16, code pages, UTF-8, markup
// escapes, Base64, hexadecimal). Concrete writers override the virtual
// writing operations only.
//
// Text in paragraphs holds real characters (a euro sign is U+20AC, never the
// cp1252 byte 0x80); the writers encode on the way out.
#include "engine/document/page_kinds.h"
#include "engine/document/reader_writer_base.h"
#include "engine/model/paragraph.h"
#include "platform/enum_set.h"
#include "platform/string_list.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace verbora {

class TWPRTFDataCollectionBase;
class TWPRTFDataBlock;
class TWPRTFProps;
class TWPObject;

// `last_charattr_index` before the first run is written: no index a run
// can have, so the first run always writes its attributes.
inline constexpr uint32_t kNoCharAttr = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------
// Writer options from the engine. The RTF writer's come first, in the
// order it lists them; the paragraph walk reads the last two.
enum TStoreOption : int {
    // RTF writer: no "\listtext" number texts, no list table, old "\pn"
    // numbering instead of the list table.
    soDontSaveListText,
    soDontSaveListStyle,
    soSaveOldPNNumbering,
    // No style sheet (paragraph styles are neither marked nor written).
    soNoStyleTable,
    // Engine defaults and the selection save.
    soAllStylesInCollection,
    // Headers and footers only in the standard words; none of them.
    soNoVerboraHeaderFooterRTF,
    soNoHeaderText,
    soNoFooterText,
    // "\wpparsel" / "\wpcellsel" at the selection's ends and cells.
    soSelectionMarker,
    // Border width and colour words also where the attribute is missing.
    soWriteDefaultBorderProps,
    soNoCharacterAttributes,
    // No "{\rtf1" frame, no "\ansicpg", no font or colour table.
    soNoRTFStartTags,
    soUseUnicode,
    soNoFontTable,
    soNoColorTableInRTF,
    // Native and RTF writers: no page format, no section format, no
    // document variables.
    soNoPageFormatInRTF,
    soNoSectionFormatInRTF,
    soNoRTFVariables,
    soWriteObjectsAsRTFBinary,
    soWriteFragmentCode,
    // RTF writer: pictures with a link are embedded rather than linked
    // (unless the caller names the linked file itself).
    soAlwaysEmbedFilesInRTF,
    soWriteCellsAsParagraphs,
    soDontWriteOpenTagsAutsideOfStartPar,
};
using TStoreOptions = kesto::platform::EnumSet<TStoreOption>;

enum TWPTextWriterMode : int {
    wpwrMarkPageFormat,
    wpwpMarkColumnFormat,
    wpwpMarkKeepN,
    wpwpMarkOutline,
    wpwpMarkNumbering,
    wpwpMarkBorders,
    wpwpMarkTabs,
    wpwpMarkSpacing,
    wpwpMarkShading,
    wpwpMarkIndents,
    wpwpMarkCharAttr,
    wpwpUpdateCharAttrAtParEnd,
};
using TWPTextWriterModes = kesto::platform::EnumSet<TWPTextWriterMode>;
using TWPPagePropertyKinds = kesto::platform::EnumSet<TWPPagePropertyKind>;

// What SaveObjectImage needs of an image's embedded object and of the
// document's attachment handling. The writer starts with the embedded
// object's own operations and without document hooks or attachment
// collection; the document fills those, and tests may replace any.
struct TWPWriterImageServices {
    // The embedded object of a text object, or nullptr.
    std::function<TWPObject*(TWPTextObj*)> EmbeddedObject;
    // The object saves itself: into `folder` under `baseName` (renamePattern
    // numbers names already taken), or into `stream` when it is given.
    // Returns the name of what was written (empty when nothing was); may
    // throw.
    std::function<QString(TWPObject*, const QString& folder, const QString& baseName,
                          const QString& renamePattern, bool compressed, QIODevice* stream)>
        SaveToFile;
    // The object's location URL, stream name and file name.
    std::function<QString(TWPObject*)> LocationURL;
    std::function<QString(TWPObject*)> StreamName;
    std::function<QString(TWPObject*)> FileName;
    // The text a writer shows in place of an object it does not write.
    std::function<QString(TWPObject*)> PlaceholderText;
    // The document's image-saving hook: may set DontSave and a name.
    std::function<void(class TWPCustomTextWriter*, TWPTextObj*, bool& DontSave, QString& name)>
        PrepareImageforSaving;
    // The document's image list hook.
    std::function<void(class TWPCustomTextWriter*, TWPTextObj*, QString& name)> ListAttachedImages;
    // Attachment collection of the document.
    bool UseAttachmentList = false;
    QString UseAttachmentPath;
    kesto::platform::StringList* AttachmentList = nullptr;
};

// The engine-wide content-id counter of writers (incremented atomically).
uint32_t WPContentIdCounter();

class TWPCustomTextWriter : public TVerboraReaderWriter {
public:
    static constexpr int WriteBufferSize = 8192;

    explicit TWPCustomTextWriter(TWPRTFDataCollectionBase* RTFDataCollection);
    ~TWPCustomTextWriter() override;

    // ---- the walk ----------------------------------------------------
    virtual void BeginWriting(QIODevice* Stream) { fpOut = Stream; }
    virtual void EndWriting(QIODevice* Stream);
    virtual void WriteElements(int32_t SectionID);
    virtual void WriteMainText();
    virtual QString SaveObjectImage(TWPTextObj* TextObject, bool& DontSave);
    virtual bool WriteHeader() { return true; }
    virtual bool StartElement(TWPRTFDataBlock* Block) {
        (void)Block;
        return false;
    }
    virtual void EndElementKind(TWPRTFDataBlock* Block) { (void)Block; }
    virtual bool EndElement(TWPRTFDataBlock* Block) {
        (void)Block;
        return true;
    }
    virtual bool WriteParagraphs();
    virtual bool WriteHook(void* arg) {
        (void)arg;
        return true;
    }
    virtual void MarkCharAttr(bool Start, uint32_t CharAttrIndex) {
        MarkCharAttrAt(Start, CharAttrIndex, 0, nullptr);
    }
    virtual bool MarkCharAttrAt(bool Start, uint32_t CharAttrIndex, int32_t pos, TParagraph* par) {
        (void)Start, (void)CharAttrIndex, (void)pos, (void)par;
        return true;
    }
    virtual bool CloseCharAttrTags() { return true; }
    virtual bool UpdateCharAttr(uint32_t CharAttrIndex) {
        (void)CharAttrIndex;
        return true;
    }
    virtual bool UpdateCharAttrEx(uint32_t CharAttrIndex, TParagraph* par, int32_t pos_in_par) {
        (void)par, (void)pos_in_par;
        return UpdateCharAttr(CharAttrIndex);
    }
    virtual bool WriteParagraphStart(TParagraph* par, TWPParagraphType ParagraphType,
                                     TWPTextStyle* Style) {
        (void)par, (void)ParagraphType, (void)Style;
        return true;
    }
    virtual bool WriteParagraphEnd(TParagraph* par, TWPParagraphType ParagraphType, bool NeedNL) {
        (void)par, (void)ParagraphType, (void)NeedNL;
        return true;
    }
    virtual bool WriteLevelEnd(TParagraph* par) {
        (void)par;
        return true;
    }
    virtual bool WriteHyphen() { return true; }
    virtual bool WriteFooter() { return true; }
    virtual bool CloseOpenCode(TWPTextObj* code, int32_t a, int32_t b, bool last) {
        (void)code, (void)a, (void)b, (void)last;
        return true;
    }
    virtual bool WriteObject(TWPTextObj* txtobj, TParagraph* par, int32_t posinpar);
    virtual bool WriteCharRange(TParagraph* par, int32_t from, uint32_t CharAttrIndex, int32_t to);
    virtual bool WriteTable(TParagraph* tablepar, TWPTextStyle* Style, bool start) {
        (void)tablepar, (void)Style, (void)start;
        return true;
    }
    virtual bool WriteRow(TParagraph* rowpar, TWPTextStyle* Style, bool start,
                          bool OnlySelectedCells) {
        (void)rowpar, (void)Style, (void)start, (void)OnlySelectedCells;
        return true;
    }
    virtual bool WriteCell(TParagraph* cellpar, TWPTextStyle* Style, bool start) {
        (void)cellpar, (void)Style, (void)start;
        return true;
    }
    virtual void PrepareWriting() {}
    // Writes one block (the whole block without par_s); true when no write
    // failed.
    virtual bool WriteText(QIODevice* out, TWPRTFDataBlock* RTFData, TParagraph* par_s,
                           TParagraph* par_e, int32_t start_pos, int32_t end_pos);
    virtual bool WriteTranslatedString(const QByteArray& s) { return WriteString(s); }
    virtual bool WriteTranslatedString(const QString& s) { return WriteString(s); }
    virtual bool WriteChar(uint16_t aChar);

    // ---- output primitives -------------------------------------------
    bool WriteBufferFlush();
    int64_t GetWritePosition();
    void SetWritePosition(int64_t x);
    bool WriteString(char C);
    bool WriteString(const QByteArray& s);
    bool WriteString(const char* s) { return WriteString(QByteArray(s)); }
    bool WriteString(const QString& s);
    bool WriteWideChar(char16_t w);
    bool WriteInteger(int64_t Value);
    bool WriteFloat(double Value);
    bool WriteStringAndValue(const QByteArray& s, int64_t Value);
    bool WriteBase64Encoded(QIODevice* data);
    bool WriteHexEncoded(QIODevice* data, int64_t Offset = 0);
    bool WriteStream(QIODevice* str, bool AsHex, int64_t Offset = 0);
    bool WriteBuffer(const void* buffer, int64_t Size, bool AsHex);
    bool WriteHTMLString(const QString& s);
    bool WriteHTMLStringW(const QString& s);
    bool WriteHTMLChar(char16_t C);
    bool WriteHTMLChar8(unsigned char C);
    int32_t WriteXMLTag(const QString& Name, const QStringList& Params = {});
    int32_t CloseXMLTags(int32_t id);
    TWPTextReaderWriterEmbeddedData* AddEmbeddedData();
    void SetTableLevel(int32_t Value) { FATableLevel = Value; }
    int32_t TableLevel() const { return FATableLevel; }
    bool WriteError() const { return FError; }
    int32_t WrittenXMLTagCount() const { return int32_t(FWrittenXMLTags.size()); }

    // ---- state the writers and the document set ------------------------
    bool FNeedEndPar = false;
    bool LittleEndian = false;
    bool FNeedSpace = false;
    bool fIsTextWriter = false;
    bool FNeedWriteCell = false;
    bool FDontSeparateTables = false;
    bool FNeedEndParInSelections = false;
    bool bWritingCompleteText = false;
    bool bWriteSubTexts = false;
    bool FWrittenBody = false;
    TParagraph* WritingPar = nullptr;
    int32_t WritingPosInPar = 0;
    TWPTextStyle* WritingParStyle = nullptr;
    bool ParStart = false;
    TWPPagePropertyKinds DontSaveElements{wpIsDeleted};
    bool SkipToClosingObj = false;
    int32_t LockWriting = 0;
    int32_t _runlevel = 0;
    // Range fields and blocks of the concrete writers' own use.
    TWPRTFDataBlock* _rtfdataobj = nullptr;
    TParagraph* _spar = nullptr;
    TParagraph* _epar = nullptr;
    int32_t _spos = 0;
    int32_t _epos = 0;
    TWPRTFDataBlock* _body = nullptr;
    int32_t _DXShape = 0;
    bool FSPANnoATTR = false;
    bool FHyperlinkNoATTR = false;
    TWPRTFDataBlock* FRTFData = nullptr;
    TParagraph* par_s = nullptr;
    TParagraph* par_e = nullptr;
    int32_t posinpar_s = 0;
    int32_t posinpar_e = 0;
    uint32_t last_charattr_index = 0;
    TWPTextWriterModes WriterModes;
    int32_t FGlobalSectionID = -1;
    TStoreOptions FStoreOptions;
    QString FSavePath;
    QString FSaveName;
    QString FCurrentImageName;
    bool WriteOnlySelection = false;
    bool WriteCellSelection = false;
    bool WriteImagePlaceholder = false;
    // The engine's HTML store options, as their bit word.
    uint32_t FHTMLStoreOptions = 0;
    // Code objects a writer opened and must close at the end of the text.
    std::vector<TWPTextObj*> FOpenCodes;
    TWPWriterImageServices ImageServices;

protected:
    QIODevice* fpOut = nullptr;
    bool FError = false;
    int32_t FATableLevel = 0;
    QStringList FWrittenXMLTags;
    std::vector<TWPRTFDataBlock*> FWrittenElements;

private:
    enum class NodeMode { Normal, NoChildren };
    bool Locked() const { return LockWriting > 0; }
    bool PutBytes(const char* data, int64_t len);
    bool WriteUtf8(uint32_t cp);
    // 8-bit text as bytes, or as UTF-16 in Unicode mode.
    bool WriteAscii(const char* s, int n);
    bool WriteRef(uint32_t codePoint);
    bool WriteNode(TParagraph* P, int32_t pos, int32_t& runlevel, bool NoChildren, bool Plain,
                   bool WithSiblings);
    bool WriteNodeText(TParagraph* P, int32_t startPos, int32_t endPos);
    void WriteTemplateList(TParagraph* owner);
    void SetWholeBlockRange(TWPRTFDataBlock* block);
    bool WriteCellSelectionWalk(TParagraph* S);

    std::array<char, WriteBufferSize> FWriteBuffer{};
    int32_t FWriteBufferLen = 0;
    char16_t FPendingHighSurrogate = 0;
};

} // namespace verbora
