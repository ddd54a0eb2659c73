#pragma once
// TWPCustomTextReader: the base of every format reader. The input side reads
// bytes or UTF-16 units as fast as possible (memory streams through a raw
// pointer, other devices through one 8192-byte buffer), pushes characters
// back and offers small lexical operations; the document side selects the
// block that receives text, creates paragraphs at the right level and
// appends characters (code pages, double-byte code pages, emoji sequences)
// and text objects with the current attributes. Concrete readers implement
// Parse on top of this.
#include "engine/document/page_kinds.h"
#include "engine/document/reader_writer_base.h"
#include "engine/model/paragraph.h"
#include "platform/codepage.h"

#include <QIODevice>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace verbora {

class TParagraph;
class TWPRTFDataBlock;
class TWPCustomHTMLTag;
class TWPRTFSectionProps;
enum TWPTextObjType : uint8_t;

// Marks of the character attribute word that loading can add.
constexpr uint32_t WPCharAttrDeletedMark = 0x80000000u;
constexpr uint32_t WPCharAttrHyphenMark = 0x01000000u;

inline constexpr char WPMsgGroupContainsSubPar[] = "Group contains sub paragraph";
// Name of the text objects that carry one symbol (an emoji sequence or a
// character beyond the basic plane).
inline constexpr char WPSymbolObjectName[] = "SYMBOL";

// Load options: bit numbers in the word of SetLoadOptions. The names the
// readers consult; the engine sets the word.
enum TLoadOption : int {
    loIgnoreDefaultTabstop,
    loIgnorePageSize,
    loIgnoreFontSize,
    loIgnoreHeaderFooter,
    loPrintHeaderFooterParameter,
    loDontLoadRTFVariables,
    loDontAddRTFVariables,
    loIgnoreFonts,
    loIgnoreStylesheet,
    loIgnoreUnknownStyles,
    loDontOverwriteExistingStyles,
    loAddOnlyUsedStyles,
    loIgnoreListTable,
    loIgnoreOldStyleListTable,
    loIgnoreNumberDefs,
    loDontIgnoreNumberText,
    loDontDeleteAttrEqualToParStyle,
    loNoCharStyles,
    loIgnoreGraphics,
    loIgnoreVerboraObjects,
    loNoRTFStartTags,
    loANSIFormfeedCode,
    loIgnorePageFrame,
};
constexpr uint32_t WPLoadOptionBit(TLoadOption o) { return 1u << int(o); }

// The font that makes AppendCodePoint insert emoji as symbol objects.
QString& WPEmojiFontInUse();

// Where an emoji sequence stands while its code points join the symbol
// object made for its first one.
struct TWPEmojiJoinState {
    bool EndCode = false;      // U+FE0F ended it: nothing joins any more
    bool ContinueCode = false; // U+200D: the next code point joins
    bool AddExtra = false;     // joined code points go to Extra
};
class TWPTextObj;
// One step of joining, shared by the readers and the editor's symbol input:
// a skin tone goes into the low byte of the symbol object's CParam, a
// female or male sign after U+200D sets bit 8 or 9, U+FE0F ends the
// sequence, U+200D continues it, and any other code point after U+200D is
// appended to Extra as a decimal string. False when cp does not join (the
// state is left unchanged).
bool WPJoinEmojiCodePoint(TWPTextObj* obj, int32_t cp, TWPEmojiJoinState& state);

class TWPCustomTextReader : public TVerboraReaderWriter {
public:
    static constexpr int kReadBufferSize = 8192;

    explicit TWPCustomTextReader(TWPRTFDataCollectionBase* RTFDataCollection);
    ~TWPCustomTextReader() override;

    // Lower-cases a copy for the two reader switches; the base takes the
    // original text so that paths keep their letter case.
    void SetOptions(const QString& optstr) override;

    // ---- Document side -------------------------------------------------
    virtual TParagraph* NewParagraph(int32_t Capacity);
    virtual TParagraph* NewChildParagraph(int32_t Capacity);
    virtual TParagraph* NewTemplateParagraph();
    virtual void FirstParagraphCreated(TParagraph* Par);
    virtual void AfterParagraphsCreated() {}
    // Readers override Parse and call this first: it prepares the loaded
    // body block and attaches the input.
    virtual TWPRTFDataBlock* Parse(QIODevice* datastream);
    virtual TParagraph* CurrentParagraph();

    bool SelectTextBlock(TWPPagePropertyKind Kind, TWPPagePropertyRange Range, const QString& Name);
    bool SetTextBlock(TWPRTFDataBlock* Block);
    bool SelectTextBlockFromTag(TWPCustomHTMLTag* Tag, TWPPagePropertyKind Kind,
                                const QString& Name, bool AppendNew);
    bool EndChildLevel();
    // Report templates: paragraphs between a merge-command start group and
    // its end marker become the group's children; the markers go. Throws
    // WPMsgGroupContainsSubPar for a start group that already has children.
    void NestMergeCommandGroups();

    // Inline: the common case (nothing pending, no marks, a plain
    // character, room in the paragraph) is stored in place; a paragraph
    // without room grows out of line.
    void AppendChar(char16_t c) {
        // One branch: the state words are or-ed as they are (each is 0
        // when nothing is pending; the queue count is never negative), so
        // that no test turns each into a flag first.
        const uint32_t pending = uint32_t(FWBufferCount) | uint32_t(cLastReadUnicode) |
                                 FScippedChar | uint32_t(FSkipWhiteSpace) |
                                 uint32_t(FLoadAsDeletedText) | uint32_t(FLastWasHyphen);
        if (pending | (c == 0) | (char16_t(c - 0x80) < 0x20))
            AppendCharSlow(c);
        else if (TParagraph* par = FCurrentParagraph;
                 par && !par->AppendQuickly(c, FCurrentCharAttr))
            AppendWithAttr(c, FCurrentCharAttr);
    }
    void AppendWideChar(char16_t c) { AppendChar(c); }
    void AppendWideString(const QString& s);
    void AppendAnsiString(const QByteArray& s);
    void AppendCodePageChar(uint8_t byte, int32_t CodePage) {
        // cp1252 (and 0) is the byte itself outside 0x80..0x9F.
        if (CodePage == 0 || CodePage == 1252)
            AppendChar(byte < 0x80 || byte >= 0xA0 ? char16_t(byte)
                                                   : kesto::platform::Cp1252ToUnicode(byte));
        else
            AppendCodePageByte(byte, CodePage, false);
    }
    void AppendCodePageCharEx(uint8_t byte, int32_t CodePage) {
        AppendCodePageByte(byte, CodePage, true);
    }
    TWPTextObj* AppendCodePoint(int32_t cp);
    void BufferChar(char16_t c);
    void FlushCharBuffer();
    TWPTextObj* AppendTextObject(TWPTextObjType ObjType, const QString& Name, bool IsClosing,
                                 bool Pairwise, const QString& Source);

    // Options the engine hands to readers; kept as their bit words until the
    // engine names the flags. Setting them marks them as given explicitly.
    void SetLoadOptions(uint32_t options) {
        FLoadOptions = options;
        FLOptProtect = true;
    }
    void SetLoadHTMLOptions(uint32_t options) {
        FLoadHTMLOptions = options;
        FLHTMLOptProtect = true;
    }
    uint32_t LoadOptions() const { return FLoadOptions; }
    uint32_t LoadHTMLOptions() const { return FLoadHTMLOptions; }
    bool LoadOptionsGiven() const { return FLOptProtect; }
    bool LoadHTMLOptionsGiven() const { return FLHTMLOptProtect; }
    // What the document hands a reader before it parses: the engine's
    // options (kept when the reader was given its own), further option bits,
    // and the paragraph whose style inserted text takes.
    void TakeEngineLoadOptions(uint32_t options, uint32_t htmlOptions) {
        if (!FLOptProtect) FLoadOptions = options;
        if (!FLHTMLOptProtect) FLoadHTMLOptions = htmlOptions;
    }
    void AddLoadOptions(uint32_t options) { FLoadOptions |= options; }

    // ---- Input side ----------------------------------------------------
    void InitReadBuffer(QIODevice* stream);
    // Inline: every reader calls this once per input byte. The buffer is
    // refilled out of line.
    int32_t ReadByte() {
        int32_t r;
        if (FDirect)
            r = FMemoryStreamPos < FMemoryStreamLen ? FMemoryStreamP[FMemoryStreamPos++] : -1;
        else if (ReadBufferPos < ReadBufferLen)
            r = ReadBuffer[size_t(ReadBufferPos++)];
        else
            r = RefillReadBuffer();
        if (!FDontUseHistory) {
            LastLastChar = LastChar;
            LastChar = CurrChar;
            CurrChar = char16_t(r);
        }
        return r;
    }
    int32_t ReadChar() { return FOptUnicode ? ReadWordLE() : ReadByte(); }
    // The input bytes at hand without a read of the stream (the rest of the
    // memory, or of the buffer), for a reader that scans plain text in a
    // loop of its own; count gets their number (0 at the end of the buffer
    // or input). SkipBytesAtHand(n) then takes the first n of them exactly
    // as n calls of ReadByte would, history included.
    const uint8_t* BytesAtHand(int32_t& count) const {
        if (FDirect) {
            count = int32_t(std::min<int64_t>(FMemoryStreamLen - FMemoryStreamPos, INT32_MAX));
            return FMemoryStreamP + FMemoryStreamPos;
        }
        count = ReadBufferLen - ReadBufferPos;
        return ReadBuffer.data() + ReadBufferPos;
    }
    void SkipBytesAtHand(int32_t n) {
        if (n <= 0) return;
        int32_t count;
        const uint8_t* p = BytesAtHand(count);
        n = std::min(n, count);
        if (!FDontUseHistory)
            for (int32_t i = std::max(0, n - 3); i < n; ++i) {
                LastLastChar = LastChar;
                LastChar = CurrChar;
                CurrChar = p[i];
            }
        if (FDirect)
            FMemoryStreamPos += n;
        else
            ReadBufferPos += n;
    }
    int32_t ReadWordLE();
    int32_t ReadWordBE();
    void UnreadChars(int32_t n);
    int64_t GetReadPosition() const;
    void RestoreStreamPosition();
    int32_t ReadInteger();
    void ReadStringUntil(int32_t EndChar, QString& Text);
    bool LookAheadFor(const QString& Text, int32_t n);
    bool ReadHexByte(int32_t& Value);
    // Copies Count bytes of the input to Dest (none when Skip). False when the
    // input ended first: the bytes there were are copied all the same.
    bool ReadBytesToStream(QIODevice* Dest, int64_t Count, bool Skip);
    int32_t ReadBase64Block(QIODevice* Dest);
    bool SkipUTF8BOM();

    // The attribute index that appended characters get. It stands for the
    // current value of the attribute interface until that interface exists.
    uint32_t CurrentCharAttr() const { return FCurrentCharAttr; }
    // The font name of the current attribute index (empty without a font).
    QString CurrentFontName() const;
    void SetCurrentCharAttr(uint32_t index) { FCurrentCharAttr = index; }

    TWPRTFDataBlock* LoadedBlock() const { return FRTFData; }
    TWPRTFDataBlock* WorkBlock() const { return FWorkRTFData; }
    TParagraph* CurrentParagraphOrNone() const { return FCurrentParagraph; }
    TParagraph* FirstLoadedFirstPar() const { return FFirstLoadedFirstPar; }
    bool WaitForFragment() const { return Switches.FOptWaitForFragment; }
    bool OptIgnoreUnknownFonts() const { return Switches.FOptIgnoreUnknownFonts; }

    // Public reader state (readers and the document set these).
    bool FAlwaysDBCS = false;
    bool FNowUTF8 = false;
    bool FDontUseHistory = false;
    bool FNeedAutoPar = false;
    int32_t FParLevel = 0;
    char16_t LastChar = 0, CurrChar = 0, LastLastChar = 0;
    bool FLoadAsDeletedText = false;
    bool FNeedTableRepair = false;
    int64_t FDataSize = 0;
    bool FNextParIsNewColumn = false;
    bool FLoadBodyOnly = false;
    bool FLoadMergedText = false;
    int32_t FObjectRenderMode = 0;
    int32_t FCustomLoadOptions = 0;
    QString FLoadPath, FLoadName;
    bool FReadingError = false;
    bool FNextParNeedsPageBreak = false;
    bool FLastWasHyphen = false;
    char16_t FScippedChar = 0;
    bool FSkipWhiteSpace = false;
    int64_t ReadBufferInitPos = 0;
    TWPRTFSectionProps* FCurrentSectionProps = nullptr;
    void* FParamObj = nullptr;

    // The paragraph style the caller wants on every paragraph the reader
    // makes (not owned; none when not set).
    TWPTextStyle* DestParagraphStyle = nullptr;

    // Emoji sequence state of AppendCodePoint.
    TWPEmojiJoinState FEmojiJoin;
    int32_t cLastReadUnicode = 0;

protected:
    // To be called before the reader deletes paragraphs it made: `first`
    // with everything below it and, for kDeleteFollowing, its later siblings
    // with theirs. Each paragraph is passed to ForgetParagraph so that no
    // pointer to it or to its text objects outlives it.
    enum class TDeletedRange { kOnlyThis, kWithFollowing };
    void ParagraphsDeleting(TParagraph* first, TDeletedRange range);
    virtual void ForgetParagraph(TParagraph* par);

    void AppendCodePageByte(uint8_t byte, int32_t CodePage, bool Ex);
    // AppendChar for what needs more than appending with the current
    // attribute index: queued characters, a pending code point or blank,
    // blank skipping, the deleted and hyphen marks, C1 controls and 0.
    void AppendCharSlow(char16_t c);
    void AppendWithAttr(char16_t c, uint32_t attr);
    void AfterNewParagraph(TParagraph* par);
    TParagraph* NewParagraphInBlock();

    TWPRTFDataBlock* FRTFData = nullptr;
    TWPRTFDataBlock* FWorkRTFData = nullptr;
    TParagraph* FCurrentParagraph = nullptr;
    TParagraph* FAutoCreatedParagraph = nullptr;
    TParagraph* FFirstLoadedFirstPar = nullptr;
    uint32_t FCurrentCharAttr = 0;
    uint32_t FLoadOptions = 0;
    uint32_t FLoadHTMLOptions = 0;
    bool FLOptProtect = false;
    bool FLHTMLOptProtect = false;

private:
    // The buffered path of ReadByte when the buffer is used up: the first
    // byte of the next 8192 from the stream, or -1.
    int32_t RefillReadBuffer();

    // Direct memory mode.
    const uint8_t* FMemoryStreamP = nullptr;
    int64_t FMemoryStreamPos = 0;
    int64_t FMemoryStreamLen = 0;
    bool FDirect = false;
    // Characters queued by BufferChar; beside the fields AppendChar reads
    // for every character, away from the buffer below.
    int32_t FWBufferCount = 0;
    // Buffered mode.
    QIODevice* fpin = nullptr;
    std::array<uint8_t, kReadBufferSize> ReadBuffer{};
    int32_t ReadBufferLen = 0;
    int32_t ReadBufferPos = 0;
    int64_t ReadBufferStart = 0;

    uint8_t FLastChar = 0;
    bool LastWasLead = false;
    std::vector<char16_t> FWBuffer;
    std::vector<uint32_t> FWBufferAttr;
};

} // namespace verbora
