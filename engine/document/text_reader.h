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
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace verbora {

// A picture whose data the decoder refused (damaged, or far too short for
// the pixels it states): it shows as missing.
inline constexpr char WPMsgPictureRefused[] =
    "READER: picture data damaged or too short for its size, shown as missing";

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
constexpr uint32_t WPLoadOptionBit(TLoadOption o) {
    return 1u << int(o);
}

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

// Byte values that end a run of plain text for AppendCodePageRun. Byte 0
// is always one of them: appending drops it.
class TWPByteSet {
public:
    constexpr TWPByteSet(std::initializer_list<uint8_t> bytes) {
        FHas[0] = true;
        for (uint8_t b : bytes)
            FHas[b] = true;
    }
    constexpr bool Has(uint8_t b) const { return FHas[b]; }

private:
    // One flag per byte value: a single load tells a byte in the run.
    bool FHas[256] = {};
};

// The reader state that AppendChar consults for every character: each
// field is 0 while it asks for nothing, and they fill two words without a
// gap, so that one test of both words tells that a character is only to be
// stored. Readers set the public fields by name as before.
struct TWPReaderCharState {
    int32_t cLastReadUnicode = 0;
    char16_t FScippedChar = 0;
    bool FSkipWhiteSpace = false;
    bool FLoadAsDeletedText = false;
    bool FLastWasHyphen = false;

protected:
    // Kept at 0: the bytes up to the next word take part in the test.
    uint8_t FCharStateSpare[3] = {};
    // Characters queued by BufferChar (never negative).
    int32_t FWBufferCount = 0;

    bool CharStatePending() const {
        uint64_t words[2];
        std::memcpy(words, this, sizeof words);
        return (words[0] | words[1]) != 0;
    }
};
static_assert(sizeof(TWPReaderCharState) == 16 &&
                  std::has_unique_object_representations_v<TWPReaderCharState>,
              "the state words have no padding");

class TWPCustomTextReader : public TVerboraReaderWriter, public TWPReaderCharState {
public:
    static constexpr int kReadBufferSize = 8192;
    // So many bytes read last stay in the buffer when it is refilled:
    // pushing back up to this many bytes never needs the stream to seek,
    // which pipes and network replies cannot do.
    static constexpr int kReadBufferKeep = 1024;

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
        if (CharStatePending() | (c == 0) | (char16_t(c - 0x80) < 0x20))
            AppendCharSlow(c);
        else
            StoreChar(c);
    }
    void AppendWideChar(char16_t c) { AppendChar(c); }
    void AppendWideString(const QString& s);
    void AppendAnsiString(const QByteArray& s);
    void AppendCodePageChar(uint8_t byte, int32_t CodePage) {
        if (CodePage == 0 || CodePage == 1252) {
            // What cp1252 leaves in 0x80..0x9F (its five undefined bytes)
            // AppendChar would store unchanged too.
            const char16_t c = kesto::platform::kCp1252ToUnicode[byte];
            if (CharStatePending() | (c == 0))
                AppendCharSlow(c);
            else
                StoreChar(c);
        } else {
            AppendCodePageByte(byte, CodePage, false);
        }
    }
    // The input bytes at hand up to the first one in Stops, appended to the
    // current paragraph in one go, exactly as ReadByte and
    // AppendCodePageChar(byte, CodePage) would append them one by one; the
    // stop byte stays unread. Returns the number of bytes taken, 0 where
    // the bytes cannot go as a run: a stop byte next, none at hand (the
    // buffer wants a refill), UTF-16 input, a code page other than
    // windows-1252, something pending or no paragraph. Readers of plain
    // text call it before each ReadByte and handle what stops it byte by
    // byte as before.
    int32_t AppendCodePageRun(const TWPByteSet& Stops, int32_t CodePage);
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
    // Inline: every reader calls this once per input byte. Memory and the
    // buffer are read alike, through the pair of pointers to the bytes at
    // hand; the buffer is refilled out of line.
    int32_t ReadByte() {
        const int32_t r = FReadCur < FReadEnd ? *FReadCur++ : RefillReadBuffer();
        if (!FDontUseHistory) FReadHistory = (FReadHistory << 16) | uint16_t(r);
        return r;
    }
    int32_t ReadChar() { return FOptUnicode ? ReadWordLE() : ReadByte(); }
    // The last three characters read (the end of the input reads as
    // 0xFFFF), unless FDontUseHistory.
    char16_t CurrChar() const { return char16_t(FReadHistory); }
    char16_t LastChar() const { return char16_t(FReadHistory >> 16); }
    char16_t LastLastChar() const { return char16_t(FReadHistory >> 32); }
    // The input bytes at hand without a read of the stream (the rest of the
    // memory, or of the buffer), for a reader that scans plain text in a
    // loop of its own; count gets their number (0 at the end of the buffer
    // or input). SkipBytesAtHand(n) then takes the first n of them exactly
    // as n calls of ReadByte would, history included.
    const uint8_t* BytesAtHand(int32_t& count) const {
        count = int32_t(std::min<ptrdiff_t>(FReadEnd - FReadCur, INT32_MAX));
        return FReadCur;
    }
    // Up to max bytes of the input that follow the bytes at hand, without
    // a read: nothing after them for memory, the stream's next bytes when
    // the buffer holds the input's start only.
    QByteArray PeekAfterBytesAtHand(int64_t max) const {
        return FDirect || !fpin ? QByteArray() : fpin->peek(max);
    }
    void SkipBytesAtHand(int32_t n) {
        if (n <= 0) return;
        n = int32_t(std::min<ptrdiff_t>(n, FReadEnd - FReadCur));
        if (!FDontUseHistory)
            for (int32_t i = std::max(0, n - 3); i < n; ++i)
                FReadHistory = (FReadHistory << 16) | FReadCur[i];
        FReadCur += n;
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
    int64_t ReadBufferInitPos = 0;
    TWPRTFSectionProps* FCurrentSectionProps = nullptr;
    void* FParamObj = nullptr;

    // The paragraph style the caller wants on every paragraph the reader
    // makes (not owned; none when not set).
    TWPTextStyle* DestParagraphStyle = nullptr;

    // Emoji sequence state of AppendCodePoint.
    TWPEmojiJoinState FEmojiJoin;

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
    // A character with nothing pending: stored with the current attribute
    // index in place, a paragraph without room grows out of line.
    void StoreChar(char16_t c) {
        if (TParagraph* par = FCurrentParagraph; par && !par->AppendQuickly(c, FCurrentCharAttr))
            AppendWithAttr(c, FCurrentCharAttr);
    }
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
    // ReadByte when the bytes at hand are used up: the first byte of the
    // next 8192 from the stream, or -1 (always at the end of memory).
    int32_t RefillReadBuffer();
    // The position within the buffer (buffered mode), whose first byte lies
    // at ReadBufferStart in the stream.
    int64_t BufferPos() const { return FReadCur - ReadBuffer.data(); }

    // The bytes at hand: the rest of the memory, or of the buffer.
    const uint8_t* FReadCur = nullptr;
    const uint8_t* FReadEnd = nullptr;
    // The last three characters read, the latest in the low 16 bits.
    uint64_t FReadHistory = 0;
    // Direct memory mode: the memory starts here.
    const uint8_t* FMemoryStreamP = nullptr;
    bool FDirect = false;
    // Buffered mode.
    QIODevice* fpin = nullptr;
    std::array<uint8_t, kReadBufferKeep + kReadBufferSize> ReadBuffer{};
    int64_t ReadBufferStart = 0;

    uint8_t FLastChar = 0;
    bool LastWasLead = false;
    std::vector<char16_t> FWBuffer;
    std::vector<uint32_t> FWBufferAttr;
};

} // namespace verbora
