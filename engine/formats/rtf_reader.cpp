// The RTF reader's frame and tokenizer: registration, option words, the
// start and the end of a parse, the main loop with escapes, control words
// and Unicode escapes, and the placing of characters in their code page.
#include "engine/formats/rtf_reader.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/wp_object_factory.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/control_chars.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/wp_units.h"
#include "platform/codepage.h"
#include "platform/wp_exception.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <array>
#include <bit>
#include <cmath>
#include <typeinfo>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace verbora {

namespace {

constexpr char kClassName[] = "TWPRTFReader";

std::function<bool(const QString&)>& InstalledFontQuery() {
    static std::function<bool(const QString&)> query;
    return query;
}

bool IsWingdings(const QString& name) {
    return name.compare(QLatin1String("Wingdings"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Wingdings2"), Qt::CaseInsensitive) == 0;
}

// The longest run appended in one step.
constexpr int32_t kTextRunChunk = TWPRTFReader::kRunRoomChunk;

// The room a paragraph gets when its first run does not fit.
constexpr int32_t kFirstTextRoom = 256;

// The most parts in other formats that wait together.
constexpr size_t kMaxRunParts = 4096;

// The character a cp1252 byte (raw or escaped) puts into a run, 0 when it
// takes the single-character path: control characters, and what
// AppendChar would treat apart (0 and C1 controls after decoding).
// `inRun` is the same for a raw byte inside a run, in one load: the three
// characters RTF is built from end it (0), a line end is skipped (kSkip).
struct RunCharTable {
    static constexpr char16_t kSkip = 1;
    std::array<char16_t, 256> c{}, inRun{};
    // The value of a byte as a hexadecimal digit, -1 for any other byte.
    std::array<int8_t, 256> hex{};
    RunCharTable() {
        const WPHexTables& digits = WPHexDigits();
        for (int32_t b = 0; b < 256; ++b)
            hex[size_t(b)] = digits.isDigit[b] ? int8_t(digits.value[b]) : int8_t(-1);
        for (int32_t b = 32; b < 256; ++b) {
            const char16_t u = b < 128 ? char16_t(b) : kesto::platform::Cp1252ToUnicode(uint8_t(b));
            if (b == 127 || u == 0 || (u >= 0x80 && u <= 0x9F)) continue;
            c[size_t(b)] = u;
        }
        inRun = c;
        for (const int32_t b : {'\\', '{', '}'})
            inRun[size_t(b)] = 0;
        inRun[10] = inRun[13] = kSkip;
    }
};

const RunCharTable& RunChars() {
    static const RunCharTable table;
    return table;
}

// The value of a byte (or -1 for the end of the input) as a hexadecimal
// digit in the run table's digits, -1 for any other byte.
int32_t HexDigit(const std::array<int8_t, 256>& hex, int32_t c) {
    return uint32_t(c) < 256 ? hex[size_t(c)] : -1;
}

// The number of a control word in the bytes at hand from p[k] on, with the
// blank after it that belongs to the word; k is left after both. False
// when the bytes at hand end first: the word is then read the general way.
// Numbers beyond 32 bits saturate.
// Inlined: both callers are on the path of every control word.
[[gnu::always_inline]] inline bool WordNumberAtHand(const uint8_t* p, int32_t count, int32_t& k,
                                                    bool& digits, int32_t& number) {
    digits = false;
    int64_t value = 0;
    if (p[k] == '-' || uint8_t(p[k] - '0') < 10) {
        const bool negative = p[k] == '-';
        if (negative) ++k;
        while (k < count && uint8_t(p[k] - '0') < 10) {
            if (value < 10000000000LL) value = value * 10 + (p[k] - '0');
            digits = true;
            ++k;
        }
        if (k >= count) return false;
        if (negative) value = -value;
    }
    // A blank (or any byte up to 32) after the word belongs to it.
    if (p[k] <= 32) ++k;
    number = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    return true;
}

// [from, to) become `value`; most parts of a run are a word or a few.
void FillAttrs(uint32_t* from, uint32_t* to, uint32_t value) {
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(int32_t(value));
    for (; to - from >= 4; from += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(from), v);
#endif
    for (; from < to; ++from)
        *from = value;
}

} // namespace

TWPRTFReader::TWPRTFReader(TWPRTFDataCollectionBase* RTFDataCollection)
    : TWPCustomTextReader(RTFDataCollection), FRunChars(&RunChars().c),
      FRunBytes(&RunChars().inRun), FRunHex(&RunChars().hex) {}

TWPRTFReader::~TWPRTFReader() {
    // Groups left by a parse that raised are freed with the bottom entry.
    while (FStack && FStack != FBottom.get()) {
        TWPRTFReaderStack* prev = FStack->FPrevious;
        delete FStack;
        FStack = prev;
    }
}

bool TWPRTFReader::AcceptsFormatName(const QString& Name) {
    return AcceptsFormatNameBase(QLatin1String(kClassName), Name) ||
           Name.compare(QLatin1String("RTF"), Qt::CaseInsensitive) == 0 ||
           Name.compare(QLatin1String("DOC"), Qt::CaseInsensitive) == 0;
}

bool TWPRTFReader::AcceptsContents(const QByteArray& Head) {
    return Head.startsWith("{\\rtf");
}

const TVerboraReaderWriterClass* TWPRTFReader::Class() {
    static const TVerboraReaderWriterClass cls{
        QLatin1String(kClassName), [](const QByteArray& head) { return AcceptsContents(head); },
        [](const QString& name) { return AcceptsFormatName(name); },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
            return std::make_unique<TWPRTFReader>(doc);
        }};
    return &cls;
}

void TWPRTFReader::SetInstalledFontQuery(std::function<bool(const QString&)> query) {
    InstalledFontQuery() = std::move(query);
}

bool TWPRTFReader::IsInstalledFont(const QString& Name) {
    if (InstalledFontQuery()) return InstalledFontQuery()(Name);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return QFontDatabase::families().contains(Name, Qt::CaseInsensitive);
}

void TWPRTFReader::SetOptions(const QString& optstr) {
    TWPCustomTextReader::SetOptions(optstr);
    FWrittenByVerboraVersion = 0;
    const int dash = optstr.indexOf(QLatin1Char('-'));
    if (dash < 0) return;
    const QString o = optstr.mid(dash).toLower() + QLatin1Char(',');
    auto has = [&o](const char* word) { return o.contains(QLatin1String(word)); };
    FOptIgnoreRowMerge = has("-ignorerowmerge,");
    FOptDontFixAttr = has("-dontfixattr,");
    FOptIgnoreRowHeight = has("-ignorerowheight,");
    FOptOnlyAddUsedStyles = has("-onlyusedstyles,");
    FOptDontOverwriteStyles = has("-dontoverwritestyles,");
    FOptIgnoreTableWidth = has("-ignoretablewidth,");
    FOptIngoreSections = has("-ignoresections,");
    FOptIgnoreTableSETags = has("-ignoretablesetags,");
    FOptNoCharStyles = has("-nocharstyles,");
    FOptNoParStyles = has("-noparstyles,");
    FOptIgnoreFontStyle = has("-ignorefontstyles,");
    FOptHiEditFields = has("-hieditfields,");
    FOptParAsNewLine = has("-parasnewline,");
    FOptDontUseParStyles = has("-dontuseparstyles,");
    FOptReadDAD4Fields = has("-readvrb4fields,");
    FOptSingleLevelBookmarks = has("-singlelevelbookmarks,");
    if (has("-verbora3,"))
        FWrittenByVerboraVersion = 3.0;
    else if (has("-verbora4,"))
        FWrittenByVerboraVersion = 4.0;
    else if (has("-verbora5,"))
        FWrittenByVerboraVersion = 5.0;
}

TParagraph* TWPRTFReader::CurrentParagraph() {
    FlushTextRun();
    if (!FCurrentParagraph) PrepareParagraph();
    return FCurrentParagraph;
}

void TWPRTFReader::ForgetParagraph(TParagraph* par) {
    ForgetSameWords();
    if (FRunPar == par) { // its text goes with it
        FRunPar = nullptr;
        FRunLength = 0;
    }
    TWPCustomTextReader::ForgetParagraph(par);
    ForgetObjectsOf(par);
    if (FLastParagraph == par) FLastParagraph = nullptr;
    if (FCurrentParagraphBeforePARD == par) FCurrentParagraphBeforePARD = nullptr;
    for (TWPRTFReaderStack* s = FStack; s; s = s->FPrevious) {
        if (s->RestoreCurrentPar == par) s->RestoreCurrentPar = nullptr;
        for (auto& l : s->RestoreTableVar)
            l->Forget(par);
    }
    for (auto& l : FTableVar)
        l->Forget(par);
}

// ---- a parse ----------------------------------------------------------------

TWPRTFDataBlock* TWPRTFReader::Parse(QIODevice* datastream) {
    BuildRTFTagList();
    FTags = RTFTagList();
    ResetObjectState();
    StartLayout();
    FDelayedTxtObj.clear();
    FBookmarkList.clear();
    FHasOpenBookmark = false;
    FFrameTextLeftOut = false;

    // Default font and size: those of the attribute interface, else of the
    // document's default attributes.
    FDefaultFontNr = -1;
    int32_t v = 0;
    if (CharRec().GetFont(v))
        FDefaultFontNr = v;
    else if (RTFDataCollection()->DefaultAttr()->AGet(WPAT_CharFont, v))
        FDefaultFontNr = v;
    float size = 0;
    if (CharRec().GetFontSize(size) && size > 0)
        FDefaultFontSize = size;
    else if (RTFDataCollection()->DefaultAttr()->AGet(WPAT_CharFontSize, v) && v > 0)
        FDefaultFontSize = float(v) / 100.0f;
    else
        FDefaultFontSize = float(WPDefaultFontSizeHundredths) / 100.0f;
    FDefaultFontNrMap = -1;
    FDefaultFontNrDEFF = 0;
    FUNICharCount = 1;
    FTextRoom = 0;
    FCharsBuffered = true; // whatever the base holds goes in before the first run
    FRunPar = nullptr;
    FRunLength = 0;
    FCurrentCodePage = OptCodePage() >= 1 ? OptCodePage() : CharsetToCodePage(0);
    FWrittenByGenerator.clear();
    FEndnotesOnly = FFootnotesAtEnd = false;
    FFootnoteSizeGiven = false;
    FFootnoteTextAttr = -1;
    FFootnoteNumberAttr = -1;
    FFootnoteIndentGiven = false;
    FFootnoteSpaceGiven = false;
    lastSpaceSLMULT = -1;
    FSLWaiting = false;
    FFonts.clear();
    aktnr = -1;
    aktCharset = 1;
    aktfont.clear();
    FColIndex = 0;
    last_red = last_green = 0;
    FColorMapTable.fill(0);
    FColorMapTableDefined.fill(false);
    FThisTabKind = FThisTabFill = FThisTabColor = 0;
    FListsDefs.clear();
    FCurrentList = nullptr;
    FHasNewListTable = false;
    FParStyleSeen = false;
    uint32_t styleOptions = FLoadOptions;
    if (FOptDontOverwriteStyles) styleOptions |= WPLoadOptionBit(loDontOverwriteExistingStyles);
    FStyleSheet = std::make_unique<TWPRTFReadStyleSheet>(FRTFProps, styleOptions);
    FReadingStyle = nullptr;
    FHighSurrogate = 0;
    FEscapeHyphen = false;
    FLastParagraph = FCurrentParagraphBeforePARD = nullptr;
    FInSpecialText = FLoadInHeaderFooter = false;
    FNeedStackAssign = FLastWasSTDPar = false;
    FIgnoreNext_Par = FStartNewPageNextCreatePar = FNeedNewPageNextTime = false;
    FIsMergePar = 0;
    FHasReportGroups = FBodyHasReportGroups = false;
    FTableVar.clear();
    FReadRowMerges = false;
    FTableDepth = 0;
    FTableStart = -1;
    FTableStartsAboveCap = 0;
    Last_TableDepth = 0;
    FInLastRow = false;
    FLastCellShadingType = -1;
    FReportedDeepNesting = false;
    FListOverrides.clear();
    FListOverrideCount = 0;
    FCurrentListNr = 0;
    FPNGroup = TWPCurrentPNGroup();
    FPNTEXTA.clear();
    FPNTEXTB.clear();

    // Character attributes.
    DefAttrCharAttr = (OptIgnoreFonts() || LoadOpt(loIgnoreFonts)) ? CharRec().CharAttr() : 0;
    CharRec().SetCharAttr(DefAttrCharAttr);
    int32_t ignored = 0;
    if (OptIgnoreFontSize() || LoadOpt(loIgnoreFontSize)) ignored |= 1 << (WPAT_CharFontSize - 1);
    CharRec().SetIgnoredAttr(ignored);
    SetCurrentCharAttr(CharRec().CharAttr());

    ForgetSameWords();
    FSpareGroups.clear();
    FEnteredBlocks.clear();
    FPendingGroup = PendingGroup();
    FAttrStale = false;
    ForgetFormatSteps();
    FBottom = std::make_unique<TWPRTFReaderStack>(FRTFProps);
    FStack = FBottom.get();
    FDepth = 0;
    FStack->CharAttr = CurrentCharAttr();
    FStack->FCurrentCodePage = FCurrentCodePage;
    NoteFontName();

    TWPRTFDataBlock* block = TWPCustomTextReader::Parse(datastream);
    SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
    try {
        MainLoop();
    } catch (...) {
        // The text read before the failure stays, as the runs went in.
        try {
            FlushTextRun();
        } catch (...) {
            FRunPar = nullptr;
            FRunLength = 0;
        }
        OutputDebugText(QStringLiteral("RTF Read error at position ") +
                        QString::number(GetReadPosition()));
        FReadingError = true;
        ForgetSameWords();
        FPendingGroup = PendingGroup();
        CharRec();
        RestoreStreamPosition();
        while (FStack != FBottom.get()) {
            TWPRTFReaderStack* prev = FStack->FPrevious;
            delete FStack;
            FStack = prev;
        }
        FStyleSheet.reset();
        throw;
    }
    RestoreStreamPosition();
    try {
        EndParse();
        ApplyColumns(block);
    } catch (...) {
        // The text read cannot be put in order (a group start that holds
        // paragraphs of its own): the file was not read.
        FReadingError = true;
        throw;
    }
    return block;
}

// A character of 32 or above, or a tab, outside an escape.
inline void TWPRTFReader::TextToken(int32_t c) {
    if (Dest() == rdsNorm) {
        if (FPendingGroup.Open && !PendingGroupTakesText()) OpenPendingGroup();
        PutTextRun(c);
    } else if (Dest() == rdsSkip) {
        return; // the text of a skipped group
    } else if (Dest() == rdsPicture) {
        PutPictureRun(c);
    } else {
        PutRTFChar(c, false);
    }
}

// A document is mostly short words ("\\b", "\\i", "\\par", "\\fs22") and
// hexadecimal escapes between runs of text. Such a word is read here in one
// pass over the bytes at hand: the letters packed into the key of the short
// word index as they come, the number, the delimiter; a character format
// word whose step from the current attribute index is known then changes
// that index and nothing else. Everything else takes the general path,
// which reads the same bytes the same way. After a word the bytes at hand
// go on: the words and the run of text that follow it are read here too,
// without a turn of the main loop. The bytes of words that only stepped
// are taken from the input together, before anything else is called.
// Inlined into the main loop, its one caller.
[[gnu::always_inline]] inline bool TWPRTFReader::EscapeAtHand(const uint8_t* p, int32_t count,
                                                              int32_t backslash) {
    int32_t taken = 0; // read here, not yet taken from the input
    bool read = false;
    for (;;) {
        if (count < 2) break;
        if (p[0] == '\'') {
            SkipBytesAtHand(taken);
            return HexEscapeAtHand(p, count, backslash) || read;
        }
        uint64_t key = 0;
        int32_t k = 0;
#if defined(__SSE2__)
        // Sixteen bytes at hand: the letters found by their bits, and the
        // key (the lower-cased letters in their order) taken in one load.
        if (count >= 16) {
            const __m128i lower = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                               _mm_set1_epi8(0x20));
            const __m128i fromA = _mm_sub_epi8(lower, _mm_set1_epi8('a'));
            const uint32_t letters = uint32_t(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(fromA, _mm_set1_epi8(25)), fromA)));
            k = std::countr_zero(~letters);
            if (k > TWPRTFTagList::kShortKeyLetters) goto done;
            static_assert(TWPRTFTagList::kShortKeyLetters == 8);
            const uint64_t all = uint64_t(_mm_cvtsi128_si64(lower));
            key = k == 8 ? all : all & ((uint64_t(1) << (8 * k)) - 1);
        } else
#endif
            for (;; ++k) {
                if (k >= count) goto done;
                const uint8_t letter = uint8_t(p[k] | 0x20);
                if (uint8_t(letter - 'a') >= 26) break;
                if (k == TWPRTFTagList::kShortKeyLetters) goto done;
                key = TWPRTFTagList::ShortKeyStep(key, k, letter);
            }
        if (k == 0) break;
        bool digits = false;
        int32_t number = 0;
        if (!WordNumberAtHand(p, count, k, digits, number)) break;
        read = true;
        taken += backslash + k;
        const bool unicode = key == 'u' && digits;
        const TWPRTFTagParams* tag = unicode ? nullptr : FTags->FindShortRTFTag(key);
        bool stepped = false;
        if (tag && (tag->ReaderFlags & kRTFWordFormatStep) && FOwnCommands && Dest() == rdsNorm &&
            !FReadingStyle) {
            // A font word needs the group of its own that any word other
            // than a character format word needs.
            if (FPendingGroup.Open && !(tag->ReaderFlags & kRTFWordFormatOnly)) {
                SkipBytesAtHand(taken);
                taken = 0;
                OpenPendingGroup();
            }
            stepped = KnownFormatStep(tag->ActionID, tag->ValueFor(digits, number));
        }
        if (stepped) {
            // Nothing was read: the bytes at hand go on where the word ended.
            p += k;
            count -= k;
        } else {
            SkipBytesAtHand(taken);
            taken = 0;
            DispatchControlWord(tag, unicode, digits, number, false);
            p = BytesAtHand(count);
        }
        if (count < 2) break;
        const uint8_t b = p[0];
        if (b == '\\') {
            ++p;
            --count;
            backslash = 1;
            continue;
        }
        if ((b >= 32 && b != '{' && b != '}') || b == 9) {
            SkipBytesAtHand(taken + 1);
            TextToken(b);
            return true;
        }
        break;
    }
done:
    SkipBytesAtHand(taken);
    return read;
}

void TWPRTFReader::MainLoop() {
    FOwnCommands = typeid(*this) == typeid(TWPRTFReader);
    // The tokenizer keeps its own state and never looks back at the bytes
    // read before; a descendant may, so it keeps the history.
    struct HistoryGuard {
        bool& flag;
        const bool was;
        HistoryGuard(bool& f, bool off) : flag(f), was(f) { flag = flag || off; }
        ~HistoryGuard() { flag = was; }
    } history(FDontUseHistory, FOwnCommands);
    for (;;) {
        const int32_t c = ReadChar();
        // The "\\" of a word, or of the word that begins most groups.
        int32_t backslash;
        if (c == '\\') {
            backslash = 0;
        } else if (c == '{') {
            PushGroup();
            backslash = 1;
        } else {
            if (c == '}') {
                if (Dest() == rdsFontTbl && aktnr >= 0 && !aktfont.isEmpty()) EndFontTableEntry();
                // Most groups of text were left pending: their end only
                // restores the format (what PopGroup would do first).
                if (!(FPendingGroup.Open ? ClosePendingGroup() : PopGroup())) break;
            } else if (c >= 32 || c == 9) {
                TextToken(c);
            } else if (c < 0 || (c == 0 && Clipboard())) {
                break;
            }
            continue;
        }
        if (!FOptUnicode) {
            int32_t count = 0;
            const uint8_t* p = BytesAtHand(count);
            if (backslash) {
                if (count == 0 || p[0] != '\\') continue;
                ++p;
                --count;
            }
            if (EscapeAtHand(p, count, backslash)) continue;
        }
        if (!backslash && !EscapeToken()) break;
    }
    // Groups still open at the end of the input close as if their "}"
    // came, so that what they collected reaches its destination. The file
    // was cut: whoever loaded it must hear that it was read in part.
    int32_t open = 0;
    for (TWPRTFReaderStack* s = FStack; s && s != FBottom.get(); s = s->FPrevious)
        ++open;
    if (open > 0 && !Clipboard()) {
        const QString text = QString::fromLatin1(kMsgRTFInputEndsInsideGroups).arg(open);
        Problems().Add(text);
        RTFDataCollection()->StatusMsg(kStatusRTFReaderRepair, text);
    }
    if (FFrameTextLeftOut && !Clipboard()) {
        Problems().Add(QLatin1String(kMsgRTFFrameTextLeftOut));
        RTFDataCollection()->StatusMsg(kStatusRTFReaderRepair,
                                       QLatin1String(kMsgRTFFrameTextLeftOut));
    }
    if (FPendingGroup.Open) ClosePendingGroup();
    while (FStack && FStack != FBottom.get())
        if (!PopGroup()) break;
}

bool TWPRTFReader::EscapeToken() {
    const int32_t c = ReadChar();
    if (c < 0 || (c == 0 && Clipboard())) return false;
    Escape(c);
    return true;
}

void TWPRTFReader::Escape(int32_t c) {
    // A hexadecimal escape or a word decides itself whether a pending group
    // needs its own state.
    if (FPendingGroup.Open && c != '\'' && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
        OpenPendingGroup();
    switch (c) {
    case '\\':
    case '{':
    case '}':
        PutRTFChar(c, false);
        return;
    case '~':
        PutRTFChar(160, false);
        return;
    case 10:
        PutRTFChar(10, false);
        return;
    case 9:
        PutRTFChar(9, false);
        return;
    case '_':
        // The file asks for a hyphen the line must not end after.
        PutRTFChar(kNoBreakHyphen, true);
        return;
    case '-':
        FLastWasHyphen = true;
        return;
    case '*':
        IgnorableDestination();
        return;
    case '\'': {
        const int32_t h = ReadChar();
        const int32_t l = h >= 0 ? ReadChar() : -1;
        const int32_t hv = HexDigit(*FRunHex, h), lv = HexDigit(*FRunHex, l);
        if (hv >= 0 && lv >= 0) {
            const int32_t v = hv * 16 + lv;
            if (Dest() == rdsNorm && FCurrentCodePage == 1252 && (*FRunChars)[size_t(v)] != 0 &&
                TextRunAllowed() && (!FPendingGroup.Open || PendingGroupTakesText())) {
                TextRun((*FRunChars)[size_t(v)]);
            } else {
                if (FPendingGroup.Open) OpenPendingGroup();
                PutRTFChar(v, false);
            }
        } else {
            if (FPendingGroup.Open) OpenPendingGroup();
            PutRTFChar('\'', false);
            UnreadChars((h >= 0 ? 1 : 0) + (l >= 0 ? 1 : 0));
        }
        return;
    }
    default:
        break;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
        ReadControlWord(c, false);
        return;
    }
    // No word: a printable character is read again as text.
    if (c > 32) UnreadChars(1);
}

// Reads a control word whose first character is `first`. After "\\*" the
// value rule differs and anything but a destination skips the group.
void TWPRTFReader::ReadControlWord(int32_t first, bool afterStar) {
    char name[kRTFMaxTagLength + 1];
    int len = 0;
    bool hasNumber = false;
    int32_t number = 0;
    uint32_t hash = 0;
    if (!ScanControlWord(first, name, len, hasNumber, number, hash)) {
        len = 0;
        hasNumber = false;
        number = 0;
        if (!ReadControlWordChars(first, name, len, hasNumber, number)) return; // the input ended
        hash = TWPRTFTagList::HashName(name, len);
    }
    const bool unicode = len == 1 && name[0] == 'u' && hasNumber;
    const TWPRTFTagParams* tag = unicode ? nullptr : FTags->FindRTFTag(name, len, hash);
    DispatchControlWord(tag, unicode, hasNumber, number, afterStar);
}

void TWPRTFReader::DispatchControlWord(const TWPRTFTagParams* tag, bool unicode, bool hasNumber,
                                       int32_t number, bool afterStar) {
    // Character format words (and words of no meaning) leave a pending
    // group pending.
    if (FPendingGroup.Open && (unicode || (tag && !(tag->ReaderFlags & kRTFWordFormatOnly))))
        OpenPendingGroup();
    if (unicode) {
        UnicodeEscape(number);
        return;
    }
    if (afterStar) {
        if (!tag) {
            SetDest(rdsSkip);
            return;
        }
        const int32_t value = tag->UseDefaultValue ? tag->DefaultValue : (hasNumber ? number : 0);
        if (tag->TagAction == wpTagDestination) {
            if (ReadsStepTables(tag->ActionID)) ForgetFormatSteps();
            ProcessRTFDestination(tag->ActionID, value);
        } else if (tag->ActionID == rtfaCs)
            ProcessRTFCommand(tag->ActionID, value, false);
        else
            SetDest(rdsSkip);
        return;
    }
    if (!tag) return;
    const int32_t value = tag->ValueFor(hasNumber, number);
    switch (tag->TagAction) {
    case wpTagChar:
        if (Dest() != rdsSkip) PutRTFChar(tag->ActionID, tag->ActionID > 255);
        break;
    case wpTagDestination:
        if (Dest() != rdsSkip) {
            if (ReadsStepTables(tag->ActionID)) ForgetFormatSteps();
            ProcessRTFDestination(tag->ActionID, value);
        }
        break;
    case wpTagCommand:
    case wpTagSectionCommand:
        // A command that fails is reported with the read position and
        // passed on.
        try {
            if (!(tag->ReaderFlags & kRTFWordFormatStep) || !FormatStep(tag->ActionID, value))
                ProcessRTFCommand(tag->ActionID, value, tag->TagAction == wpTagSectionCommand);
        } catch (const EWPException& e) {
            ReportCommandFailure(e.Message());
            throw;
        } catch (const std::exception& e) {
            ReportCommandFailure(QString::fromLocal8Bit(e.what()));
            throw;
        }
        break;
    default:
        break;
    }
}

// "\\'hh" of a character that continues or starts a run of text.
bool TWPRTFReader::HexEscapeAtHand(const uint8_t* p, int32_t count, int32_t backslash) {
    if (count < 3) return false;
    const int32_t h = HexDigit(*FRunHex, p[1]), l = HexDigit(*FRunHex, p[2]);
    if (h < 0 || l < 0) return false;
    const char16_t ch = (*FRunChars)[size_t(h * 16 + l)];
    if (ch == 0 || Dest() != rdsNorm || FCurrentCodePage != 1252 || !TextRunAllowed() ||
        (FPendingGroup.Open && !PendingGroupTakesText()))
        return false;
    SkipBytesAtHand(backslash + 3);
    TextRun(ch);
    return true;
}

bool TWPRTFReader::FormatStep(int32_t actionID, int32_t value) {
    // A descendant sees every command word.
    if (!FOwnCommands || Dest() != rdsNorm || FReadingStyle || !RTFCharFormatStep(actionID))
        return false;
    if (KnownFormatStep(actionID, value)) return true;
    const uint32_t from = CurrentCharAttr();
    // "plain" sets the whole record; the other words change the record of
    // the current index.
    if (actionID != rtfaPlain && !FAttrStale && Attr().CharAttr() != from) return false;
    ProcessRTFCommand(actionID, value, false);
    const uint32_t to = CurrentCharAttr();
    // Index 0 also stands for a record the attribute table had no room for.
    if (to == 0 || FAttrStale || Attr().CharAttr() != to) return true;
    if (actionID == rtfaPlain) {
        // The default font's code page when "plain" went back to a font of
        // the table, else none: the code page stays as it is then.
        const bool font =
            !OptIgnoreFonts() && FDefaultFontNrMap >= 0 && FFonts.contains(FDefaultFontNrMap);
        FPlainStep = PlainStep{true, to, font ? FCurrentCodePage : -1};
        return true;
    }
    if (actionID == rtfaF) {
        // Only a font the table declared changes anything.
        auto it = FFonts.constFind(value);
        if (OptIgnoreFonts() || it == FFonts.constEnd() || it->Fontnr < 0) return true;
    }
    FFormatSteps[FormatStepSlot(from, actionID, value)] =
        FormatStepEntry{from, to, actionID, value, FCurrentCodePage};
    return true;
}

// Letter by letter through ReadChar: the rules for every case, also for a
// word that meets the end of the bytes at hand. False when the input ended
// after the letters.
bool TWPRTFReader::ReadControlWordChars(int32_t first, char* name, int& len, bool& hasNumber,
                                        int32_t& number) {
    int32_t c = first;
    for (;;) {
        if (c >= 'a' && c <= 'z') {
            name[len++] = char(c);
        } else if (c >= 'A' && c <= 'Z') {
            name[len++] = char(c - 'A' + 'a');
        } else {
            break;
        }
        if (len >= kRTFMaxTagLength) {
            // The character after the last stored letter is dropped.
            c = ReadChar();
            c = -2;
            break;
        }
        c = ReadChar();
    }
    if (c == -1) return false; // the input ended
    if (c != -2) {
        if ((c >= '0' && c <= '9') || c == '-') {
            // A signed number, saturated to 32 bits.
            bool negative = false;
            int64_t value = 0;
            int digits = 0;
            if (c == '-') {
                negative = true;
                c = ReadChar();
            }
            while (c >= '0' && c <= '9') {
                if (value < 10000000000LL) value = value * 10 + (c - '0');
                ++digits;
                c = ReadChar();
            }
            if (negative) value = -value;
            value = std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
            number = int32_t(value);
            hasNumber = digits > 0;
        }
        if (c > 32) UnreadChars(1);
    }
    return true;
}

// The common case straight from the bytes at hand: letters, an optional
// number and the delimiter all there, the word shorter than the longest
// kept. Consumes exactly what ReadControlWordChars would; false (nothing
// consumed) when the case is not that simple.
bool TWPRTFReader::ScanControlWord(int32_t first, char* name, int& len, bool& hasNumber,
                                   int32_t& number, uint32_t& hash) {
    if (FOptUnicode || !((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')))
        return false;
    int32_t count = 0;
    const uint8_t* p = BytesAtHand(count);
    int n = 0;
    name[n++] = char(first | 0x20);
    uint32_t h = TWPRTFTagList::HashStep(TWPRTFTagList::kHashStart, uint8_t(first | 0x20));
    int32_t k = 0;
    while (k < count && uint8_t((p[k] | 0x20) - 'a') < 26) {
        if (n + 1 >= kRTFMaxTagLength) return false;
        name[n++] = char(p[k] | 0x20);
        h = TWPRTFTagList::HashStep(h, uint8_t(p[k] | 0x20));
        ++k;
    }
    if (k >= count) return false;
    if (!WordNumberAtHand(p, count, k, hasNumber, number)) return false;
    SkipBytesAtHand(k);
    len = n;
    hash = h;
    return true;
}

void TWPRTFReader::ReportCommandFailure(const QString& text) {
    RTFDataCollection()->StatusMsg(20, text + QStringLiteral(" at ") +
                                           QString::number(GetReadPosition()));
}

void TWPRTFReader::IgnorableDestination() {
    int32_t c;
    do {
        c = ReadChar();
    } while (c >= 0 && c < 33);
    if (c < 0) return;
    if (c != '\\') {
        SetDest(rdsSkip);
        return;
    }
    c = ReadChar();
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        ReadControlWord(c, true);
        return;
    }
    // "\*" followed by an escape that is no word: the group is skipped.
    SetDest(rdsSkip);
    if (c >= 0) UnreadChars(1);
}

const QString& TWPRTFReader::CurrFontName() {
    if (FCurrFontPending) {
        // The name the attributes had when they were selected.
        const uint32_t current = CurrentCharAttr();
        SetCurrentCharAttr(FCurrFontAttr);
        FCurrFontName = CurrentFontName();
        SetCurrentCharAttr(current);
        FCurrFontPending = false;
    }
    return FCurrFontName;
}

void TWPRTFReader::UnicodeEscape(int32_t value) {
    const int32_t u = int32_t(uint32_t(int64_t(value) & 0xFFFF));
    if (Dest() != rdsSkip) {
        if (IsWingdings(CurrFontName()))
            PutRTFChar(u, false);
        else
            PutRTFChar(u, true);
    }
    SkipFallback();
    // A first half of a surrogate pair that no "\u" follows at once has no
    // second half: it goes in now, with the font and attributes it was
    // written in, not with those of whatever comes next.
    if (FHighSurrogate != 0) {
        int32_t read = 0;
        int32_t c = ReadChar();
        while ((c == 13 || c == 10) && read < 8) {
            ++read;
            c = ReadChar();
        }
        bool second = false;
        if (c == '\\') {
            ++read;
            const int32_t u2 = ReadChar();
            if (u2 >= 0) ++read;
            if (u2 == 'u') {
                const int32_t d = ReadChar();
                if (d >= 0) ++read;
                second = d == '-' || (d >= '0' && d <= '9');
            }
        } else if (c >= 0) {
            ++read;
        }
        if (read > 0) UnreadChars(read);
        if (!second) FlushHighSurrogate();
    }
}

void TWPRTFReader::SkipFallback() {
    int32_t n = FUNICharCount;
    while (n > 0) {
        const int32_t c = ReadChar();
        if (c < 0) return;
        if (c >= 1 && c <= 31) continue;
        if (c == '{' || c == '}') {
            UnreadChars(1);
            return;
        }
        if (c == '\\') {
            const int32_t d = ReadChar();
            if (d == '\'') {
                // Two hex digits, counted as one character.
                if (ReadChar() >= 0) ReadChar();
                --n;
                continue;
            }
            UnreadChars(d >= 0 ? 2 : 1);
            return;
        }
        --n;
    }
}

// ---- placing characters ------------------------------------------------------

void TWPRTFReader::FlushHighSurrogate() {
    if (FHighSurrogate == 0) return;
    const int32_t h = FHighSurrogate;
    FHighSurrogate = 0;
    AppendCodePoint(h);
}

void TWPRTFReader::PutRTFChar(int32_t c, bool unicode) {
    FlushTextRun();
    if (FWaitForInsertPoint && Dest() != rdsFieldParams) {
        bool consumed = false;
        OldStyleInsertPoint(c, consumed);
        if (consumed) return;
    }
    switch (RTFDestinationRoute(Dest())) {
    case RDSRoute::Text:
        if (Dest() == rdsNorm) {
            FLastOldInsertPoint = nullptr;
            PutDocumentChar(c, unicode);
        } else
            PutOtherTextChar(c, unicode);
        return;
    case RDSRoute::Drop:
        // A text frame's text has no place in the document: whoever loaded
        // the file must hear that it was read in part.
        if (Dest() == rdsShpText && c > 32) FFrameTextLeftOut = true;
        return;
    case RDSRoute::CurrentString:
        // The note's text begins at its first visible character: a blank,
        // tab or no-break space between number and text is no part of it.
        if (FFootnoteTextAttr < 0 && c > 32 && c != 0xA0 && Dest() == rdsFootnote) {
            FFootnoteTextAttr = CurrentCharAttr();
            FFootnoteStyleSize = StyleFontSize(uint32_t(FFootnoteTextAttr));
            FFootnoteIndentLeft = FStack->AGetDef(WPAT_IndentLeft, 0);
            FFootnoteIndentFirst = FStack->AGetDef(WPAT_IndentFirst, 0);
            FFootnoteSpaceBefore = FStack->AGetDef(WPAT_SpaceBefore, 0);
            FFootnoteSpaceAfter = FStack->AGetDef(WPAT_SpaceAfter, 0);
        }
        if (!unicode && c < 256 && FCurrentCodePage != 0 && FCurrentCodePage != 1252 && c >= 128) {
            const char b = char(c);
            const char* codec = kesto::platform::CodePageName(FCurrentCodePage);
            FCurrentString += kesto::platform::DecodeCodePage(QByteArrayView(&b, 1),
                                                              codec ? codec : "windows-1252");
        } else if (!unicode && c >= 128 && c < 256) {
            FCurrentString += QChar(kesto::platform::Cp1252ToUnicode(uint8_t(c)));
        } else {
            FCurrentString += QChar(char16_t(c));
        }
        return;
    case RDSRoute::ExString:
        if (!unicode && c >= 128 && c < 256)
            FCurrentExString += QChar(kesto::platform::Cp1252ToUnicode(uint8_t(c)));
        else
            FCurrentExString += QChar(char16_t(c));
        return;
    case RDSRoute::FontTable:
        AddFontTableEntry(c);
        return;
    case RDSRoute::ColorTable:
        ColorTableChar(c);
        return;
    case RDSRoute::FieldInst:
        if (FStringBuilder) FStringBuilder->AppendChar(char16_t(c));
        return;
    case RDSRoute::NumberString:
        FCurrentNumberString += QChar(char16_t(c));
        return;
    case RDSRoute::BinData:
        // Only bytes belong to binary data; a wider character (from a
        // Unicode escape) is dropped.
        if (c >= 0 && c <= 255) FWPBinData.append(char(c));
        return;
    case RDSRoute::Buffered:
        PrepareParagraph();
        BufferChar(char16_t(c));
        FCharsBuffered = true;
        return;
    case RDSRoute::Picture:
        // Hexadecimal picture data is kept as it came and decoded when the
        // group ends.
        if (FPicture->pReading && !FPicture->HasBinData && c > 32 && c < 256)
            FPicture->pData.buffer().append(char(c));
        return;
    case RDSRoute::ExtraData:
        if (FPicture->wpextradata && c >= 0 && c <= 255)
            FPicture->wpextradata->buffer().append(char(c));
        return;
    case RDSRoute::ObjData:
        if (c >= 0 && c <= 255) wpobjdata.append(char(c));
        return;
    }
}

// Most of a document is runs of plain characters between control words. A
// run is put into the paragraph in one step: the paragraph is prepared once
// (nothing between the characters of a run can change what preparing does)
// and the characters are appended together. Line ends, which RTF ignores,
// and in cp1252 the hexadecimal escapes and bytes above 127 that stand for
// an ordinary character stay inside the run, so that a word like
// "Sch\'fcler" is one run. Anything that needs a look at each character (a
// pending mark, surrogate or insert point, another code page, 16-bit input)
// goes one character at a time.
void TWPRTFReader::PutSingleChar(int32_t c) {
    if (FPendingGroup.Open) OpenPendingGroup();
    PutRTFChar(c, false);
}

inline bool TWPRTFReader::ParagraphPrepared() {
    TParagraph* par = FCurrentParagraph;
    if (!par || FStack->InTable || par->IsTable() || FIsNewSection || FRestartPageNr ||
        FNextParIsOutline != 0 || !FDelayedTxtObj.empty())
        return false;
    const size_t level = size_t(CurrentTableLevel());
    if (level < FTableVar.size() && FTableVar[level]->FInsideTable) return false;
    // A group state to apply that the paragraph holds already (most groups
    // end into the state they began with) is as good as applied; one it
    // does not hold changes the paragraph's words only, and is applied
    // with the run of the paragraph still waiting.
    bool applied = false;
    if (FNeedStackAssign) {
        if (par->prop.contains(paprNewColumn)) return false;
        if (GroupStateApplied(par))
            FNeedStackAssign = false;
        else
            ApplyWaitingGroupState();
        applied = true;
    }
    if (FOwnCommands) {
        // What the group state was found to be stays known while the
        // paragraph and group do; the answer of an earlier run holds while
        // no attribute word has changed.
        const uint64_t generation = WPAttrGeneration();
        if (!applied && FRunReady.Par == par && FRunReady.Group == FStack && FRunReady.Applied &&
            FRunReady.Generation == generation)
            applied = true;
        FRunReady = ReadyRun{par, FStack, generation, applied};
    }
    return true;
}

void TWPRTFReader::PutWaitingRun(RunRoomKind room) {
    TParagraph* par = FRunPar;
    FRunPar = nullptr;
    const int32_t n = FRunLength;
    if (n == 0) return;
    FRunLength = 0;
    // Room doubles, so that a long paragraph is not copied once per run; a
    // paragraph that has runs of text starts with room for a few lines or
    // as much as the recent paragraphs took (the room is trimmed when the
    // paragraph ends). At the paragraph's end the insert makes exactly the
    // room the text takes. The paragraph copies the characters from the
    // reader's buffer, which a string over borrowed characters hands on as
    // they are.
    if (room == RunRoomKind::Grow && par->CharCount + n >= par->CharMax())
        par->SetCapacity(
            std::max({kFirstTextRoom, FTextRoom, par->CharCount * 2, par->CharCount + n + 1}));
    const int32_t at = par->CharCount;
    const uint32_t firstAttr = FRunParts.empty() ? FRunAttr : FRunParts.front().Attr;
    par->InsertQuickly(
        at, QString::fromRawData(reinterpret_cast<const QChar*>(FRunChars16.data()), n), firstAttr);
    // The other parts take their formats where the paragraph keeps them:
    // the array is written in place, four indexes a store. A part in the
    // first part's format has it already ("one {\\b two} three": only
    // "two" is written), and a run whose parts all share it keeps the
    // paragraph's compact form.
    const size_t parts = FRunParts.size();
    if (parts > 1 && int32_t(par->CharAttr.size()) == par->CharMax()) {
        size_t i = 1;
        while (i < parts && FRunParts[i].Attr == firstAttr)
            ++i;
        if (i < parts) {
            uint32_t* attrs = par->CharAttr.DataUpTo(size_t(at + n)) + at;
            for (; i < parts; ++i) {
                if (FRunParts[i].Attr == firstAttr) continue;
                const int32_t to = i + 1 < parts ? FRunParts[i + 1].From : n;
                FillAttrs(attrs + FRunParts[i].From, attrs + to, FRunParts[i].Attr);
            }
        }
    }
    FRunParts.clear();
}

// Each step here is the main loop's own, taken only where the main loop
// would take the very same: "}" of a group left pending (ClosePendingGroup
// without waiting bookmarks), "{" left pending (PushGroup),
// words whose character format step is known (EscapeAtHand), then text
// that a run starts with (TextToken, PutTextRun, HexEscapeAtHand) in a
// paragraph still prepared (RunReady). A run is document text: the group
// and its destination stay those of the run throughout.
// Inlined into TextRun, its one caller.
[[gnu::always_inline]] inline bool TWPRTFReader::GroupsBetweenRuns(const TParagraph* par,
                                                                   const uint8_t* p, int32_t count,
                                                                   int32_t& read,
                                                                   bool groupAllowed) {
    int32_t at = 0;
    bool goesOn = false;
    if (p[0] == '}') {
        if (!FPendingGroup.Open || !FDelayedTxtObj.empty() ||
            !(LoadOpt(loNoRTFStartTags) || FStack->FPrevious != nullptr)) {
            read = 0;
            return false;
        }
        FPendingGroup.Open = false;
        RestoreCharAttr(FStack->CharAttr);
        FStack->FCurrentCodePage = FPendingGroup.CodePage;
        FCurrentCodePage = FPendingGroup.CodePage;
        FNeedStackAssign = true;
        at = 1;
    }
    // "{" that PushGroup leaves pending: then it never puts the waiting
    // run in (a group of its own would).
    if (at < count && p[at] == '{') {
        if (FPendingGroup.Open || !groupAllowed) goto done;
        if (FNeedStackAssign)
            LeaveGroupPending();
        else
            PushGroupInFull();
        ++at;
    }
    // Words of up to eight letters, read as EscapeAtHand reads them.
    while (count - at >= 3 && p[at] == '\\') {
        const uint8_t* w = p + at + 1;
        const int32_t wordCount = count - at - 1;
        uint64_t key = 0;
        int32_t k = 0;
        for (;; ++k) {
            if (k >= wordCount) goto done;
            const uint8_t letter = uint8_t(w[k] | 0x20);
            if (uint8_t(letter - 'a') >= 26) break;
            if (k == TWPRTFTagList::kShortKeyLetters) goto done;
            key = TWPRTFTagList::ShortKeyStep(key, k, letter);
        }
        if (k == 0) goto done;
        bool digits = false;
        int32_t number = 0;
        if (!WordNumberAtHand(w, wordCount, k, digits, number) || (key == 'u' && digits)) goto done;
        const TWPRTFTagParams* tag = FTags->FindShortRTFTag(key);
        if (!tag || !(tag->ReaderFlags & kRTFWordFormatStep) || !FOwnCommands || FReadingStyle ||
            (FPendingGroup.Open && !(tag->ReaderFlags & kRTFWordFormatOnly)) ||
            !KnownFormatStep(tag->ActionID, tag->ValueFor(digits, number)))
            goto done;
        at += 1 + k;
    }
    if (at < count) {
        const uint8_t b = p[at];
        const bool cp1252 = FCurrentCodePage == 1252;
        bool text;
        if (b == '\\') {
            const std::array<int8_t, 256>& hex = *FRunHex;
            text = cp1252 && at + 3 < count && p[at + 1] == '\'' &&
                   (hex[p[at + 2]] | hex[p[at + 3]]) >= 0 &&
                   (*FRunChars)[size_t(hex[p[at + 2]] * 16 + hex[p[at + 3]])] != 0;
        } else {
            // A byte that starts a run (PutTextRun) is one that the run's
            // own table takes as a character; "{" and "}" take other ways.
            text = (b < 128 || cp1252) && (*FRunBytes)[b] > RunCharTable::kSkip;
        }
        // What keeps characters from a run (TextRunAllowed) was asked for
        // before the run began; of it only the code page can change here
        // (the other flags are set by characters and words that take the
        // main loop's way).
        goesOn = text && (cp1252 || FCurrentCodePage == 0) && RunReady(par);
    }
done:
    read = at;
    return goesOn;
}

void TWPRTFReader::TextRun(char16_t first) {
    FLastOldInsertPoint = nullptr;
    TParagraph* par = FCurrentParagraph;
    if (!RunReady(par)) {
        if (!ParagraphPrepared()) PrepareParagraph();
        par = FCurrentParagraph;
    }
    if (FCharsBuffered) {
        FCharsBuffered = false;
        FlushCharBuffer();
    }
    // The run waits: a run of the same paragraph that follows joins it,
    // in a part of its own when its format is another. Its characters are
    // decoded straight into the waiting string. Putting the waiting run in
    // here keeps what the paragraph is known to be.
    // A paragraph of very many parts goes in a few thousand at a time, so
    // that the parts waiting stay few.
    const uint32_t attr = CurrentCharAttr();
    if (par && FRunPar == par && FRunAttr != attr) {
        if (FRunParts.size() >= kMaxRunParts) {
            PutWaitingRun(); // the run starts anew below
        } else {
            FRunAttr = attr;
            if (!FRunParts.empty() && FRunParts.back().From == FRunLength)
                FRunParts.back().Attr = attr;
            else
                FRunParts.push_back(RunPart{FRunLength, attr});
        }
    }
    if (par && FRunPar != par) {
        if (FRunPar) PutWaitingRun();
        FRunPar = par;
        FRunAttr = attr;
        FRunParts.clear();
        FRunParts.push_back(RunPart{0, attr});
    }
    // Without a paragraph the characters are read and dropped.
    const int32_t start = FRunLength;
    int32_t size = start;
    // Above 127 only cp1252 maps bytes here; code page 0 takes them one by one.
    bool cp1252 = FCurrentCodePage == 1252;
    const std::array<char16_t, 256>& decoded = *FRunChars;
    const std::array<char16_t, 256>& inRun = *FRunBytes;
    const std::array<int8_t, 256>& hex = *FRunHex;
    // "{" between runs: the run's group stays the group throughout (a group
    // that "{" opens in full ends the run), and so does what it allows.
    const bool groupAllowed = par && PendingGroupAllowed();
    char16_t* run = RunRoom(size);
    int32_t n = 0;
    run[n++] = first;
    for (;;) {
        int32_t count = 0;
        const uint8_t* bytes = BytesAtHand(count);
        // A byte puts one character at most: the bytes read into a chunk
        // are bounded by the room left in it, so that the loop asks one
        // bound only. An escape that starts inside the bound may end past
        // it; its character still has room.
        const int32_t limit = std::min(count, kTextRunChunk - n);
        int32_t k = 0;
        bool ended = false;
        while (k < limit) {
#if defined(__SSE2__)
            // Sixteen bytes at a time while they are plain: widened to
            // characters in one step, the first other byte found by its bit.
            // Plain here is 32..122 without the backslash (bytes above 127
            // compare as negative); "{", "}", 127 and the rare "|" and "~"
            // go the way of the single byte below.
            if (k + 16 <= limit) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
                const __m128i range = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(31)),
                                                    _mm_cmplt_epi8(v, _mm_set1_epi8('{')));
                const uint32_t plain = uint32_t(_mm_movemask_epi8(
                    _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), range)));
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(run + n), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(run + n + 8),
                                 _mm_unpackhi_epi8(v, zero));
                const int32_t m = std::countr_zero(~plain); // 16 when all are plain
                n += m;
                k += m;
                if (m == 16) continue;
            }
#endif
            const uint8_t b = bytes[k];
            if (b == '\\') {
                if (cp1252 && k + 3 < count && bytes[k + 1] == '\'') {
                    const int32_t h = hex[bytes[k + 2]], l = hex[bytes[k + 3]];
                    const char16_t escaped =
                        (h | l) >= 0 ? decoded[size_t(h * 16 + l)] : char16_t(0);
                    if (escaped != 0) {
                        run[n++] = escaped;
                        k += 4;
                        continue;
                    }
                }
            } else {
                // Above 127 only in cp1252.
                const char16_t ch = b < 128 || cp1252 ? inRun[b] : char16_t(0);
                if (ch > RunCharTable::kSkip) {
                    run[n++] = ch;
                    ++k;
                    continue;
                }
                if (ch == RunCharTable::kSkip) {
                    ++k;
                    continue;
                }
            }
            // A byte that is no text ended the run. The groups and format
            // words between it and the next run of the paragraph are read
            // here, and the next run joins the waiting one as TextRun would
            // join it, in a part of its own. The bytes read stay within
            // those at hand; they put no character, so the chunk keeps room.
            int32_t read = 0;
            const bool goesOn =
                par && GroupsBetweenRuns(par, bytes + k, count - k, read, groupAllowed);
            k += read;
            if (!goesOn) {
                ended = true;
                break;
            }
            const uint32_t next = CurrentCharAttr();
            if (FRunAttr != next) {
                if (FRunParts.size() >= kMaxRunParts) { // TextRun puts the run in first
                    ended = true;
                    break;
                }
                FRunAttr = next;
                const int32_t from = size + n;
                if (!FRunParts.empty() && FRunParts.back().From == from)
                    FRunParts.back().Attr = next;
                else
                    FRunParts.push_back(RunPart{from, next});
            }
            cp1252 = FCurrentCodePage == 1252;
        }
        SkipBytesAtHand(k);
        size += n;
        // A byte that is no text ended the run, or the bytes at hand did.
        if (ended || k >= count) break;
        run = RunRoom(size);
        n = 0;
    }
    FRunLength = par ? size : start;
}

void TWPRTFReader::GrowRunRoom(int32_t size) {
    FRunChars16.resize(std::max(FRunChars16.size() * 2, size_t(size) + kRunRoomChunk));
}

// Hexadecimal picture data is kept as it came, without the blanks and line
// ends between the digits: a run of it goes into the picture in one step,
// up to the next "\\", "{", "}" or character 0.
void TWPRTFReader::PutPictureRun(int32_t first) {
    if (FOptUnicode || FWaitForInsertPoint || !FPicture->pReading || FPicture->HasBinData) {
        PutRTFChar(first, false);
        return;
    }
    QByteArray& data = FPicture->pData.buffer();
    if (first > 32) data.append(char(first));
    int32_t count = 0;
    const uint8_t* bytes = BytesAtHand(count);
    // Room doubles ahead of the pieces: appending a piece of several bytes
    // would otherwise copy the data gathered so far each time.
    auto add = [&data](const uint8_t* from, int32_t n) {
        if (data.capacity() - data.size() < n)
            data.reserve(std::max(data.size() * 2, data.size() + n));
        data.append(reinterpret_cast<const char*>(from), n);
    };
    int32_t k = 0, from = 0;
    for (; k < count; ++k) {
        const uint8_t b = bytes[k];
        if (b > 32) {
            if (b == '\\' || b == '{' || b == '}') break;
            continue;
        }
        if (b == 0) break;
        // A blank or control character ends a piece of digits.
        if (k > from) add(bytes + from, k - from);
        from = k + 1;
    }
    if (k > from) add(bytes + from, k - from);
    SkipBytesAtHand(k);
}

void TWPRTFReader::PutDocumentChar(int32_t c, bool unicode) {
    PrepareParagraph();
    if (FHighSurrogate != 0 && !(unicode && c >= 0xDC00 && c <= 0xDFFF)) FlushHighSurrogate();
    if (FCurrentCodePage == 1252 && c >= 128 && c <= 255) {
        AppendChar(kesto::platform::Cp1252ToUnicode(uint8_t(c)));
        return;
    }
    if (!unicode) {
        if (c < 256 && FCurrentCodePage != 0 && FCurrentCodePage != 1252)
            AppendCodePageChar(uint8_t(c), FCurrentCodePage);
        else
            AppendChar(char16_t(c));
        return;
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
        FlushHighSurrogate();
        FHighSurrogate = c;
        return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF && FHighSurrogate != 0) {
        const int32_t cp = 0x10000 + ((FHighSurrogate - 0xD800) << 10) + (c - 0xDC00);
        FHighSurrogate = 0;
        AppendCodePoint(cp);
        return;
    }
    AppendCodePoint(c);
}

void TWPRTFReader::PutOtherTextChar(int32_t c, bool unicode) {
    if (c < 1) return;
    // A Unicode escape goes into the text as in the body's own groups, so
    // that an emoji is the same symbol object wherever it stands: kept as
    // two halves of a surrogate pair here, it came back as the object once
    // the text was written and read again.
    if (unicode) {
        PutDocumentChar(c, true);
        return;
    }
    PrepareParagraph();
    FlushHighSurrogate();
    if (c < 256 && FCurrentCodePage != 0 && FCurrentCodePage != 1252)
        AppendCodePageChar(uint8_t(c), FCurrentCodePage);
    else
        AppendChar(char16_t(c));
}

void TWPRTFReader::PutAnsiChar(uint8_t c) {
    AppendCodePageChar(c, 1252);
}

// ---- the end of a parse ------------------------------------------------------

void TWPRTFReader::DeleteTrailingEmptyPar() {
    TParagraph* p = FCurrentParagraph;
    if (!p || p->CharCount != 0 || p->ParagraphType() != wpIsSTDPar || !p->PrevPar() ||
        p->ChildPar() || p->prop.contains(paprIsTable))
        return;
    const bool wasFirst = FFirstLoadedFirstPar == p;
    ParagraphsDeleting(p, TDeletedRange::kOnlyThis);
    TParagraph* replacement = p->DeleteParagraph();
    FCurrentParagraph = replacement;
    if (wasFirst) FFirstLoadedFirstPar = replacement;
}

void TWPRTFReader::TakeRTFDefaultSize() {
    // The program's own files say every size but the plain one; their text
    // keeps the default of the document they are read into. Sizes that are
    // not read change nothing.
    if (FWrittenByVerboraVersion > 0 || OptIgnoreFonts() || LoadOpt(loIgnoreFonts) ||
        OptIgnoreFontSize() || LoadOpt(loIgnoreFontSize))
        return;
    FDefaultFontSize = kRTFPlainFontSize;
}

void TWPRTFReader::EndParse() {
    FlushTextRun();
    CharRec();
    FlushHighSurrogate();
    FlushCharBuffer();
    if (lastTagActionID == rtfaPar ||
        (lastTagActionID == rtfaSect && FCurrentParagraph && FCurrentParagraph == FSectionBreakPar))
        DeleteTrailingEmptyPar();
    MakeRowChildrenCells();
    AlignMergedColumns();
    // Groups nest first: an end marker no group start takes up goes, and
    // only the groups that stay keep the text's end as it is.
    if (FHasReportGroups) NestMergeCommandGroups();
    EndWithParagraphAfterTable();
    LinkStyles();
    TakeRTFDefaultSize();
    FixAttributes();
    if (FOptParAsNewLine && FCurrentParagraph && FCurrentParagraph->CharCount > 0 &&
        FCurrentParagraph->CharItem[size_t(FCurrentParagraph->CharCount - 1)] == 10)
        FCurrentParagraph->DeleteChar(FCurrentParagraph->CharCount - 1);
    FDelayedTxtObj.clear();
    FBookmarkList.clear();
    FTextObjList.clear();
    FLastOldInsertPoint = FNewTxtObj = FCurrentStringToObject = nullptr;
    FStyleSheet.reset();
    FReadingStyle = nullptr;
    FCurrentList = nullptr;
    FStack = FBottom.get();
    ForgetSameWords();
    FSpareGroups.clear();
    FEnteredBlocks.clear();
}

} // namespace verbora
