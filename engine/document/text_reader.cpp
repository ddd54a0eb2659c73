#include "engine/document/text_reader.h"
#include "engine/document/reader_limits.h"

#include "engine/document/base64_stream.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/markup_tag.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/cell_box.h"
#include "engine/model/char_attr.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_obj_params.h"
#include "engine/model/wp_units.h"
#include "platform/codepage.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <algorithm>
#include <cstring>
#include <new>

namespace verbora {

QString& WPEmojiFontInUse() {
    static QString name = QString::fromLatin1(WPEmojiFontName);
    return name;
}

namespace {

constexpr int32_t kQueueStep = 100;

bool IsDoubleByteCodePage(int32_t cp) {
    return cp == 932 || cp == 936 || cp == 949 || cp == 950;
}

// Lead bytes of the four double-byte code pages.
bool IsLeadByte(int32_t cp, uint8_t b) {
    switch (cp) {
    case 932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
        return b >= 0x81 && b <= 0xFE;
    default:
        return false;
    }
}

QString DecodeBytes(QByteArrayView bytes, int32_t cp) {
    const char* name = kesto::platform::CodePageName(cp);
    return kesto::platform::DecodeCodePage(bytes, name ? name : "windows-1252");
}

} // namespace

TWPCustomTextReader::TWPCustomTextReader(TWPRTFDataCollectionBase* RTFDataCollection)
    : TVerboraReaderWriter(RTFDataCollection) {}

TWPCustomTextReader::~TWPCustomTextReader() = default;

void TWPCustomTextReader::SetOptions(const QString& optstr) {
    ParseReaderSwitches(optstr, Switches);
    TVerboraReaderWriter::SetOptions(optstr);
}

// ---------------------------------------------------------------------------
// Input

void TWPCustomTextReader::InitReadBuffer(QIODevice* stream) {
    ReadBufferStart = ReadBufferInitPos;
    fpin = stream;
    FDirect = false;
    FMemoryStreamP = nullptr;
    FReadCur = FReadEnd = ReadBuffer.data();
    FDataSize = stream ? stream->size() : 0;
    if (auto* buf = qobject_cast<QBuffer*>(stream); buf && buf->size() > 0) {
        FDirect = true;
        FMemoryStreamP = reinterpret_cast<const uint8_t*>(buf->buffer().constData());
        const int64_t len = buf->buffer().size();
        FReadCur = FMemoryStreamP + std::clamp<int64_t>(ReadBufferInitPos, 0, len);
        FReadEnd = FMemoryStreamP + len;
    } else if (stream && !stream->isSequential()) {
        stream->seek(ReadBufferInitPos);
    }
}

int32_t TWPCustomTextReader::RefillReadBuffer() {
    if (FDirect || !fpin) return -1;
    uint8_t* const base = ReadBuffer.data();
    // Where the stream stands after the bytes in the buffer. A stream that
    // seeks tells it (and may have been moved since); the position of one
    // that cannot, which always answers 0, is counted here.
    ptrdiff_t held = FReadEnd - base;
    int64_t next = ReadBufferStart + held;
    if (!fpin->isSequential()) {
        const int64_t at = fpin->pos();
        if (at != next) {
            held = 0;
            next = at;
        }
    }
    // The last bytes read move to the front, the new ones follow them.
    const ptrdiff_t keep = std::min<ptrdiff_t>(held, kReadBufferKeep);
    if (keep > 0) std::memmove(base, base + held - keep, size_t(keep));
    ReadBufferStart = next - keep;
    FReadCur = FReadEnd = base + keep;
    const qint64 got = fpin->read(reinterpret_cast<char*>(base + keep), kReadBufferSize);
    if (got <= 0) return -1;
    FReadEnd += got;
    return *FReadCur++;
}

int32_t TWPCustomTextReader::ReadWordLE() {
    const int32_t lo = ReadByte();
    if (lo < 0) return -1;
    const int32_t hi = ReadByte();
    if (hi < 0) return -1;
    return lo | (hi << 8);
}

int32_t TWPCustomTextReader::ReadWordBE() {
    const int32_t hi = ReadByte();
    if (hi < 0) return -1;
    const int32_t lo = ReadByte();
    if (lo < 0) return -1;
    return lo | (hi << 8);
}

void TWPCustomTextReader::UnreadChars(int32_t n) {
    if (n <= 0) return;
    int64_t bytes = FOptUnicode ? int64_t(n) * 2 : n;
    if (FDirect) {
        FReadCur -= std::min<int64_t>(bytes, FReadCur - FMemoryStreamP);
        return;
    }
    const int64_t inBuffer = std::min<int64_t>(bytes, BufferPos());
    FReadCur -= inBuffer;
    bytes -= inBuffer;
    // Before the buffer: read again from the stream at that place. A
    // stream that cannot seek keeps what the buffer holds instead, so that
    // no byte after it is lost; readers push back fewer bytes than the
    // buffer keeps over a refill.
    if (bytes > 0 && fpin && !fpin->isSequential()) {
        const int64_t target = std::max<int64_t>(0, ReadBufferStart - bytes);
        fpin->seek(target);
        ReadBufferStart = target;
        FReadCur = FReadEnd = ReadBuffer.data();
    }
}

int64_t TWPCustomTextReader::GetReadPosition() const {
    return FDirect ? FReadCur - FMemoryStreamP : ReadBufferStart + BufferPos();
}

void TWPCustomTextReader::RestoreStreamPosition() {
    if (FDirect) {
        ReadBufferStart = 0;
        return;
    }
    if (fpin && BufferPos() > 0 && !fpin->isSequential()) fpin->seek(ReadBufferStart + BufferPos());
    ReadBufferStart = 0;
    FReadCur = FReadEnd = ReadBuffer.data();
}

int32_t TWPCustomTextReader::ReadInteger() {
    bool negative = false;
    int32_t digits = 0;
    int32_t value = 0;
    for (;;) {
        const int32_t c = ReadChar();
        if (c == '-' && digits == 0) {
            negative = !negative;
            continue;
        }
        if (c >= '0' && c <= '9') {
            if (digits < 9) value = value * 10 + (c - '0');
            ++digits;
            continue;
        }
        if (c >= 0) UnreadChars(1);
        break;
    }
    return negative ? -value : value;
}

void TWPCustomTextReader::ReadStringUntil(int32_t EndChar, QString& Text) {
    Text.clear();
    int32_t count = 0;
    for (;;) {
        const int32_t c = ReadChar();
        if (c == EndChar && c > 0) return;
        if (c == 10 || c == 13 || c <= 0) {
            UnreadChars(c < 0 ? count : count + 1);
            Text.clear();
            return;
        }
        Text.append(QChar(char16_t(c)));
        ++count;
    }
}

bool TWPCustomTextReader::LookAheadFor(const QString& Text, int32_t n) {
    QString seen;
    int32_t count = 0;
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t c = ReadChar();
        if (c <= 0) {
            if (c == 0) ++count;
            break;
        }
        ++count;
        seen.append(QChar(c >= 'a' && c <= 'z' ? char16_t(c - 32) : char16_t(c)));
    }
    UnreadChars(count);
    QString want = Text;
    for (QChar& ch : want)
        if (ch.unicode() >= 'a' && ch.unicode() <= 'z') ch = QChar(ch.unicode() - 32);
    return seen.contains(want);
}

bool TWPCustomTextReader::ReadHexByte(int32_t& Value) {
    auto hex = [](int32_t c) -> int32_t {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    const int32_t c1 = ReadChar();
    const int32_t h1 = hex(c1);
    if (h1 < 0) {
        if (c1 >= 0) UnreadChars(1);
        return false;
    }
    const int32_t c2 = ReadChar();
    const int32_t h2 = hex(c2);
    if (h2 < 0) {
        UnreadChars(c2 >= 0 ? 2 : 1);
        return false;
    }
    Value = h1 * 16 + h2;
    return true;
}

bool TWPCustomTextReader::ReadBytesToStream(QIODevice* Dest, int64_t Count, bool Skip) {
    if (Skip) return false;
    if (Count <= 0) return true;
    if (FDirect) {
        const int64_t n = std::max<int64_t>(0, std::min<int64_t>(Count, FReadEnd - FReadCur));
        if (n > 0 && Dest) Dest->write(reinterpret_cast<const char*>(FReadCur), n);
        FReadCur += n;
        return n == Count;
    }
    QByteArray chunk;
    int64_t read = 0;
    for (; read < Count; ++read) {
        const int32_t c = ReadChar();
        if (c < 0) break;
        chunk.append(char(c));
        if (chunk.size() >= kReadBufferSize) {
            if (Dest) Dest->write(chunk);
            chunk.clear();
        }
    }
    if (Dest && !chunk.isEmpty()) Dest->write(chunk);
    return read == Count;
}

int32_t TWPCustomTextReader::ReadBase64Block(QIODevice* Dest) {
    int32_t c;
    do
        c = ReadChar();
    while (c >= 0 && (c <= 32 || c == '!' || c == '-' || c == '<'));
    QByteArray text;
    // Padding "=" is taken with the data so that it never stays behind in
    // the input; the decoder skips it and decodes a last group without it.
    while (c > 0 && c <= 255 && (c <= 32 || c == '=' || WPBase64Valid(uint8_t(c)))) {
        if (c > 32) text.append(char(c));
        c = ReadChar();
    }
    while (c >= 0 && (c <= 32 || c == '>' || c == '-'))
        c = ReadChar();
    if (c >= 0) UnreadChars(1);
    return int32_t(Base64DecodeStream(text, Dest));
}

bool TWPCustomTextReader::SkipUTF8BOM() {
    static constexpr int32_t bom[3] = {0xEF, 0xBB, 0xBF};
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t c = ReadByte();
        if (c != bom[i]) {
            // Unicode mode reads bytes here, so push back bytes.
            const bool unicode = FOptUnicode;
            FOptUnicode = false;
            UnreadChars(c < 0 ? i : i + 1);
            FOptUnicode = unicode;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Blocks and paragraphs

TWPRTFDataBlock* TWPCustomTextReader::Parse(QIODevice* datastream) {
    FNextParNeedsPageBreak = false;
    FReadingError = false;
    FProblems->Clear();
    FWorkRTFData = nullptr;
    FRTFData = FRTFDataCollection->Append(wpIsLoadedBody, wpraIgnored, QString(), 0);
    FCurrentParagraph = nullptr;
    FFirstLoadedFirstPar = nullptr;
    InitReadBuffer(datastream);
    return FRTFData;
}

TParagraph* TWPCustomTextReader::CurrentParagraph() {
    if (!FCurrentParagraph) NewParagraph(0);
    return FCurrentParagraph;
}

bool TWPCustomTextReader::SetTextBlock(TWPRTFDataBlock* Block) {
    FWorkRTFData = Block;
    FCurrentParagraph = nullptr;
    FParLevel = 0;
    return Block != nullptr;
}

bool TWPCustomTextReader::SelectTextBlock(TWPPagePropertyKind Kind, TWPPagePropertyRange Range,
                                          const QString& Name) {
    if (Kind == wpIsBody) {
        FWorkRTFData = FRTFData;
    } else if (FLoadBodyOnly) {
        FWorkRTFData = nullptr;
    } else {
        // Inside a load's transaction an unnamed header or footer that was
        // there before stays untouched: the text goes into a new block, the
        // commit removes the old one and a rollback the new one. Clearing
        // the old block in place would lose it when the load fails, and the
        // commit would free it together with the text just read into it.
        TWPRTFDataBlock* found = FRTFDataCollection->Find(Kind, Range, Name);
        if (FRTFDataCollection->InTransaction() && Name.isEmpty() && found &&
            found->TransactionID() != FRTFDataCollection->TransactionID())
            FWorkRTFData = FRTFDataCollection->Append(Kind, Range, Name);
        else
            FWorkRTFData = FRTFDataCollection->Get(Kind, Range, Name);
        // Emptied completely: the paragraphs read are appended to the block.
        if (FWorkRTFData) {
            ParagraphsDeleting(FWorkRTFData->_FFirstPar(), TDeletedRange::kWithFollowing);
            FWorkRTFData->Clear(true);
        }
    }
    FCurrentParagraph = nullptr;
    FParLevel = 0;
    return FWorkRTFData != nullptr;
}

bool TWPCustomTextReader::SelectTextBlockFromTag(TWPCustomHTMLTag* Tag, TWPPagePropertyKind Kind,
                                                 const QString& Name, bool AppendNew) {
    bool ok = true;
    TWPPagePropertyRange range = wpraOnAllPages;
    QString name = Name;
    if (!Name.isEmpty()) {
        range = wpraNamed;
    } else if (Tag && Tag->HasParam(QStringLiteral("range"))) {
        const QString value = Tag->ParamString(QStringLiteral("range"), QString());
        range = WPPagePropertyRangeFromName(value);
        if (range == wpraIgnored &&
            value.compare(QLatin1String("Ignored"), Qt::CaseInsensitive) != 0)
            ok = false;
    }
    if (Name.isEmpty() && Tag) {
        const QByteArray n = Tag->NormalizedParamString(QStringLiteral("name"), QString(), false);
        name = WPAttrTextFormsUseUTF8() ? QString::fromUtf8(n) : kesto::platform::FromCp1252(n);
    }
    if (FCurrentSectionProps && FCurrentSectionProps->SectionID() > 0) {
        SetTextBlock(FRTFDataCollection->Append(Kind, range, name, 0));
        if (FWorkRTFData) FWorkRTFData->SetUsedForSectionID(FCurrentSectionProps->SectionID());
    } else if (AppendNew) {
        SetTextBlock(FRTFDataCollection->Append(Kind, range, name, 0));
    } else {
        SelectTextBlock(Kind, range, name);
    }
    if (FWorkRTFData && Tag && Tag->ParamValue(QStringLiteral("readonly"), 0) != 0)
        FWorkRTFData->SetReadonly(true);
    return ok;
}

void TWPCustomTextReader::FirstParagraphCreated(TParagraph*) {}

void TWPCustomTextReader::ParagraphsDeleting(TParagraph* first, TDeletedRange range) {
    if (!first) return;
    // Iterative, so that the depth of a damaged tree costs no stack.
    std::vector<TParagraph*> pending;
    if (range == TDeletedRange::kWithFollowing)
        for (TParagraph* p = first; p; p = p->NextPar())
            pending.push_back(p);
    else
        pending.push_back(first);
    while (!pending.empty()) {
        TParagraph* p = pending.back();
        pending.pop_back();
        ForgetParagraph(p);
        for (TParagraph* below : {p->ChildPar(), p->TemplatePar()})
            for (TParagraph* c = below; c; c = c->NextPar())
                pending.push_back(c);
    }
}

void TWPCustomTextReader::ForgetParagraph(TParagraph* par) {
    if (FCurrentParagraph == par) FCurrentParagraph = nullptr;
    if (FAutoCreatedParagraph == par) FAutoCreatedParagraph = nullptr;
    if (FFirstLoadedFirstPar == par) FFirstLoadedFirstPar = nullptr;
}

void TWPCustomTextReader::AfterNewParagraph(TParagraph* par) {
    par->SetLoadedCharAttr(FCurrentCharAttr);
    if (FNextParNeedsPageBreak) {
        par->prop.insert(paprNewPage);
        FNextParNeedsPageBreak = false;
    }
    FScippedChar = 0;
    FLastWasHyphen = false;
    LastWasLead = false;
}

TParagraph* TWPCustomTextReader::NewParagraph(int32_t Capacity) {
    if (FWorkRTFData) {
        FNeedAutoPar = false;
        if (FCurrentParagraph) {
            FCurrentParagraph->Optimize();
            TParagraph* child = FCurrentParagraph->ChildPar();
            if (FCurrentParagraph->ParagraphType() != wpIsTable && child &&
                child->ParagraphType() == wpIsTableRow)
                FNeedTableRepair = true;
        }
        auto* par = new TParagraph(FRTFProps, FWorkRTFData);
        if (Capacity > 0) par->SetCapacity(std::min(Capacity, 1 << 20));
        if (FCurrentParagraph)
            FCurrentParagraph->SetNextPar(par);
        else
            FWorkRTFData->AppendPar(par);
        FCurrentParagraph = par;
        AfterNewParagraph(par);
        if (Switches.FOptInheritParAttr) {
            if (TParagraph* src = FRTFDataCollection->Cursor()
                                      ? FRTFDataCollection->Cursor()->active_paragraph
                                      : nullptr)
                if (src != par) {
                    par->Assign(src, false);
                    // Lines pasted into a cell stand inside the cell's box:
                    // its inner margins, shading and lines stay the cell's.
                    if (src->prop.contains(paprIsTable)) DropCellBox(par);
                }
        }
    }
    if (!FFirstLoadedFirstPar && FCurrentParagraph) {
        FFirstLoadedFirstPar = FCurrentParagraph;
        FirstParagraphCreated(FCurrentParagraph);
    }
    return FWorkRTFData ? FCurrentParagraph : nullptr;
}

TParagraph* TWPCustomTextReader::NewChildParagraph(int32_t Capacity) {
    if (!FWorkRTFData) return nullptr;
    FNeedAutoPar = false;
    auto* par = new TParagraph(FRTFProps, FWorkRTFData);
    if (Capacity > 0) par->SetCapacity(std::min(Capacity, 1 << 20));
    if (FCurrentParagraph) {
        // The parent's text is complete: give back what was reserved.
        FCurrentParagraph->Optimize();
        FCurrentParagraph->AppendChild(par);
        ++FParLevel;
    } else {
        FWorkRTFData->AppendPar(par);
    }
    FCurrentParagraph = par;
    AfterNewParagraph(par);
    if (!FFirstLoadedFirstPar) {
        FFirstLoadedFirstPar = par;
        FirstParagraphCreated(par);
    }
    return par;
}

TParagraph* TWPCustomTextReader::NewTemplateParagraph() {
    if (!FWorkRTFData || !FCurrentParagraph) return nullptr;
    auto* par = new TParagraph(FRTFProps, FWorkRTFData);
    TParagraph* owner = FCurrentParagraph;
    if (TParagraph* t = owner->TemplatePar()) {
        while (t->NextPar())
            t = t->NextPar();
        t->SetNextPar(par);
    } else {
        owner->SetTemplatePar(par);
    }
    FCurrentParagraph = par;
    return par;
}

bool TWPCustomTextReader::EndChildLevel() {
    if (!FCurrentParagraph || !FCurrentParagraph->ParentPar()) return false;
    FCurrentParagraph = FCurrentParagraph->ParentPar();
    --FParLevel;
    return true;
}

// Rows of a table and cells of a row stay where they are: a merge mark on a
// cell paragraph never takes the cells after it into a group.
static bool HoldsTableParts(const TParagraph* parent) {
    return parent &&
           (parent->ParagraphType() == wpIsTable || parent->ParagraphType() == wpIsTableRow);
}

void TWPCustomTextReader::NestMergeCommandGroups() {
    // Every sibling chain of the loaded text is nested on its own (the top
    // level, the paragraphs of each cell, nested tables, the children of
    // other paragraphs): an end marker closes the last start group open in
    // its own chain, never one of another chain. The walk is iterative, so
    // deep nesting costs no stack.
    //
    // The chain is walked once, and each paragraph goes straight to the
    // group it ends up in, after the last paragraph put there: a group
    // placed still empty, everything else once, never walking the children
    // a group has so far. Groups open deeper than kMaxGroupDepth are not
    // nested further (their paragraphs go to the deepest group open below
    // the bound): the tree of a hostile text keeps a depth that every walk
    // over it can take.
    TParagraph* top = FFirstLoadedFirstPar;
    while (top && top->ParentPar())
        top = top->ParentPar();
    std::vector<TParagraph*> chains;
    if (top) chains.push_back(top);
    struct Open {
        TParagraph* Group;     // none for a group beyond the bound
        TParagraph* LastChild; // the last paragraph put into it
    };
    std::vector<Open> open;
    open.reserve(10);
    // The entries with a group are the first `nested` ones: a group beyond
    // the bound is only opened on top of the deepest one below it.
    size_t nested = 0;
    const auto place = [&](TParagraph* p) {
        if (nested == 0) return;
        Open& into = open[nested - 1];
        p->UnlinkParagraph();
        if (into.LastChild)
            into.LastChild->SetNextPar(p);
        else
            into.Group->PrependChildren(p);
        into.LastChild = p;
    };
    while (!chains.empty()) {
        TParagraph* p = chains.back();
        chains.pop_back();
        const bool nest = !HoldsTableParts(p->ParentPar());
        open.clear();
        nested = 0;
        while (p) {
            TParagraph* next = p->NextPar();
            if (nest && p->ParagraphType() == wpIsReportGroup &&
                p->prop.contains(paprIsMergeCommandStart)) {
                if (p->ChildPar())
                    throw EWPException(QString::fromLatin1(WPMsgGroupContainsSubPar));
                place(p);
                const bool deeper = nested < kMaxGroupDepth;
                open.push_back({deeper ? p : nullptr, nullptr});
                if (deeper) ++nested;
            } else if (nest && p->ParagraphType() == wpIsReportGroup &&
                       p->prop.contains(paprIsMergeCommandEnd)) {
                ParagraphsDeleting(p, TDeletedRange::kOnlyThis);
                if (FFirstLoadedFirstPar == nullptr) FFirstLoadedFirstPar = next;
                p->ADel(WPAT_ParProtected);
                p->DeleteParagraph();
                if (!open.empty()) {
                    if (open.back().Group) --nested;
                    open.pop_back();
                }
            } else {
                if (p->ChildPar()) chains.push_back(p->ChildPar());
                place(p);
            }
            p = next;
        }
    }
}

// ---------------------------------------------------------------------------
// Characters

QString TWPCustomTextReader::CurrentFontName() const {
    TWPCharAttr attr;
    TWPAttrCache* cache = FRTFProps ? FRTFProps->Attributes() : nullptr;
    if (!cache || !cache->GetCharAttr(FCurrentCharAttr & 0x00FFFFFFu, attr) ||
        !attr.HasCode(WPAT_CharFont))
        return QString();
    return FRTFProps->GetFontName(attr.Value(WPAT_CharFont));
}

namespace {

// Room for `need` characters in a paragraph that loaded text is appended
// to: doubled from a small start (most paragraphs are short), and never
// past the largest text a paragraph holds.
void MakeRoomToAppend(TParagraph* par, int64_t need) {
    if (need + 1 > INT32_MAX) throw std::bad_alloc();
    if (par->CharMax() >= need + 1) return;
    par->SetCapacity(int32_t(std::min<int64_t>(
        INT32_MAX - 1, std::max<int64_t>({15, need, 2 * int64_t(par->CharCount)}))));
}

} // namespace

void TWPCustomTextReader::AppendWithAttr(char16_t c, uint32_t attr) {
    // Loaded text goes into paragraphs nobody shows or records yet: the
    // quick insert without undo and notification, with room doubled from a
    // small start (most paragraphs are short) and trimmed when the
    // paragraph is complete.
    TParagraph* par = FCurrentParagraph;
    MakeRoomToAppend(par, int64_t(par->CharCount) + 1);
    if (!par->AppendQuickly(c, attr))
        par->InsertQuickly(par->CharCount,
                           QString::fromRawData(reinterpret_cast<const QChar*>(&c), 1), attr);
}

void TWPCustomTextReader::AppendCharSlow(char16_t c) {
    if (FWBufferCount > 0) FlushCharBuffer();
    if (cLastReadUnicode != 0) {
        const int32_t pending = cLastReadUnicode;
        cLastReadUnicode = 0;
        AppendCodePoint(pending);
    }
    if (!FCurrentParagraph) return;
    if (FSkipWhiteSpace && (c == 9 || c == 10 || c == 13 || c == 32)) {
        FScippedChar = 32;
        return;
    }
    // C1 controls never stand in text: they are cp1252 characters that an
    // older writer stored undecoded.
    if (c >= 0x80 && c <= 0x9F) c = kesto::platform::Cp1252ToUnicode(uint8_t(c));
    uint32_t attr = FCurrentCharAttr;
    if (FLoadAsDeletedText) attr |= WPCharAttrDeletedMark;
    if (FScippedChar != 0) {
        AppendWithAttr(FScippedChar, attr);
        FScippedChar = 0;
    }
    if (FLastWasHyphen) {
        FLastWasHyphen = false;
        attr |= WPCharAttrHyphenMark;
    }
    if (c == 0) return;
    AppendWithAttr(c, attr);
}

void TWPCustomTextReader::AppendWideString(const QString& s) {
    for (QChar c : s)
        AppendChar(c.unicode());
}

void TWPCustomTextReader::AppendAnsiString(const QByteArray& s) {
    for (char c : s)
        AppendCodePageCharEx(uint8_t(c), Switches.FOptCodePage);
}

void TWPCustomTextReader::AppendCodePageByte(uint8_t byte, int32_t CodePage, bool Ex) {
    if (CodePage == 0 || CodePage == 1252) {
        // cp1252 bytes 0x80..0x9F are real characters (euro sign, quotes,
        // dashes), not C1 controls.
        AppendChar(kesto::platform::Cp1252ToUnicode(byte));
        return;
    }
    if (IsDoubleByteCodePage(CodePage)) {
        if (LastWasLead) {
            const char pair[2] = {char(FLastChar), char(byte)};
            LastWasLead = false;
            const QString s = DecodeBytes(QByteArrayView(pair, 2), CodePage);
            for (QChar ch : s)
                AppendChar(ch.unicode());
            return;
        }
        bool lead;
        if (FAlwaysDBCS)
            lead = byte >= 33;
        else if (!Ex && CodePage == 932)
            lead = (byte >= 129 && byte <= 159) || byte >= 224;
        else if (!Ex && CodePage == 936)
            lead = byte >= 128;
        else
            lead = IsLeadByte(CodePage, byte);
        if (lead) {
            FLastChar = byte;
            LastWasLead = true;
            return;
        }
        if (byte < 0x80) {
            AppendChar(byte);
            return;
        }
        const char one = char(byte);
        const QString s = DecodeBytes(QByteArrayView(&one, 1), CodePage);
        for (QChar ch : s)
            AppendChar(ch.unicode());
        return;
    }
    const char one = char(byte);
    const QString s = DecodeBytes(QByteArrayView(&one, 1), CodePage);
    for (QChar ch : s)
        AppendChar(ch.unicode());
}

int32_t TWPCustomTextReader::AppendCodePageRun(const TWPByteSet& Stops, int32_t CodePage) {
    TParagraph* par = FCurrentParagraph;
    if (FOptUnicode || (CodePage != 0 && CodePage != 1252) || !par || CharStatePending()) return 0;
    // At most this much per call, so that the text length below cannot
    // overflow on the way; the caller's next call takes the rest.
    constexpr ptrdiff_t kMaxRun = 1 << 24;
    const uint8_t* const first = FReadCur;
    const uint8_t* const end = first + std::min(FReadEnd - first, kMaxRun);
    const uint8_t* stop = first;
    while (stop < end && !Stops.Has(*stop))
        ++stop;
    const int32_t n = int32_t(stop - first);
    if (n == 0) return 0;
    // Room for the whole run at once: a long line broken up by stop bytes
    // then costs no copy of its text per run.
    MakeRoomToAppend(par, int64_t(par->CharCount) + n);
    // Decoded part by part through a small buffer on the stack, each part
    // appended with the current attribute index.
    constexpr int32_t kPart = 2048;
    char16_t chars[kPart];
    for (int32_t done = 0; done < n;) {
        const int32_t k = std::min(n - done, kPart);
        const uint8_t* from = first + done;
        for (int32_t i = 0; i < k; ++i)
            chars[i] = kesto::platform::kCp1252ToUnicode[from[i]];
        par->InsertQuickly(par->CharCount,
                           QString::fromRawData(reinterpret_cast<const QChar*>(chars), k),
                           FCurrentCharAttr);
        SkipBytesAtHand(k);
        done += k;
    }
    return n;
}

void TWPCustomTextReader::BufferChar(char16_t c) {
    if (FWBufferCount >= int32_t(FWBuffer.size())) {
        FWBuffer.resize(FWBuffer.size() + kQueueStep);
        FWBufferAttr.resize(FWBufferAttr.size() + kQueueStep);
    }
    FWBuffer[size_t(FWBufferCount)] = c;
    FWBufferAttr[size_t(FWBufferCount)] = FCurrentCharAttr;
    ++FWBufferCount;
}

void TWPCustomTextReader::FlushCharBuffer() {
    const int32_t n = FWBufferCount;
    FWBufferCount = 0;
    const uint32_t saved = FCurrentCharAttr;
    for (int32_t i = 0; i < n; ++i) {
        FCurrentCharAttr = FWBufferAttr[size_t(i)];
        AppendChar(FWBuffer[size_t(i)]);
    }
    FCurrentCharAttr = saved;
}

bool WPJoinEmojiCodePoint(TWPTextObj* obj, int32_t cp, TWPEmojiJoinState& state) {
    if (!obj || state.EndCode) return false;
    if (cp >= kFirstSkinTone && cp <= kLastSkinTone && !state.AddExtra) {
        obj->SetCParam((obj->CParam() & ~kSkinToneMask) | (cp - kSkinToneBase));
    } else if (state.ContinueCode && !state.AddExtra && (cp == kFemaleSign || cp == kMaleSign)) {
        obj->SetCParam(obj->CParam() | (cp == kFemaleSign ? kFemaleBit : kMaleBit));
    } else if (cp == kVariationSelector16) {
        state = TWPEmojiJoinState{};
        state.EndCode = true;
    } else if (cp == kZeroWidthJoiner) {
        state.ContinueCode = true;
    } else if (state.ContinueCode || state.AddExtra) {
        obj->MakeExtra(true);
        obj->Extra()->Add(QString::number(cp));
        state.AddExtra = true;
        state.ContinueCode = false;
    } else {
        return false;
    }
    return true;
}

TWPTextObj* TWPCustomTextReader::AppendCodePoint(int32_t cp) {
    if (FWBufferCount > 0) FlushCharBuffer();
    // A half of a surrogate pair without its partner is no code point: as a
    // symbol it would have no text to show or to write, so it stays the
    // character it is, in any font, and joins no sequence.
    if (cp >= 0xD800 && cp <= 0xDFFF) {
        AppendChar(char16_t(cp));
        FEmojiJoin = TWPEmojiJoinState{};
        return nullptr;
    }
    TParagraph* par = FCurrentParagraph;
    if (par && par->CharCount > 0) {
        TWPTextObj* obj = par->GetObjectRef(par->CharCount - 1);
        if (obj && obj->ObjType() == wpobjTextObject &&
            obj->Name() == QLatin1String(WPSymbolObjectName) &&
            WPJoinEmojiCodePoint(obj, cp, FEmojiJoin))
            return obj;
    }
    TWPTextObj* result = nullptr;
    if (CurrentFontName() == WPEmojiFontInUse()) {
        const QString source = QStringLiteral("\\f \"") + WPEmojiFontInUse() +
                               QStringLiteral("\" ") + QString::number(cp);
        result = AppendTextObject(wpobjTextObject, QLatin1String(WPSymbolObjectName), false, false,
                                  source);
    } else if (cp >= 0 && cp < 0xFFFF) {
        AppendChar(char16_t(cp));
    } else {
        result = AppendTextObject(wpobjTextObject, QLatin1String(WPSymbolObjectName), false, false,
                                  QString::number(cp));
    }
    FEmojiJoin = TWPEmojiJoinState{};
    return result;
}

TWPTextObj* TWPCustomTextReader::AppendTextObject(TWPTextObjType ObjType, const QString& Name,
                                                  bool IsClosing, bool Pairwise,
                                                  const QString& Source) {
    if (!FWorkRTFData || !FCurrentParagraph) return nullptr;
    QString name = Name;
    if (ObjType == wpobjMergeField && name.startsWith(QLatin1Char('"'))) {
        name.remove(0, 1);
        if (name.endsWith(QLatin1Char('"'))) name.chop(1);
    }
    if (FScippedChar != 0) {
        const char16_t pending = FScippedChar;
        FScippedChar = 0;
        uint32_t attr = FCurrentCharAttr;
        if (FLoadAsDeletedText) attr |= WPCharAttrDeletedMark;
        AppendWithAttr(pending, attr);
    }
    auto obj = std::make_unique<TWPTextObj>();
    try {
        obj->SetName(name);
        obj->SetSource(Source);
        obj->SetObjType(ObjType);
        FObjectRenderMode = 0;
        char16_t placeholder = 1;
        TWPTextObjModes mode;
        if (Pairwise) {
            mode.insert(wpobjUsedPairwise);
            mode.insert(IsClosing ? wpobjIsClosing : wpobjIsOpening);
            placeholder = IsClosing ? 3 : 2;
        }
        obj->SetMode(mode);
        TParagraph* par = FCurrentParagraph;
        const int32_t before = par->CharCount;
        AppendCodePageChar(uint8_t(placeholder), 1252);
        if (par->CharCount != before + 1) return nullptr;
        const int32_t slot = obj->Attach(par);
        if (slot <= 0) {
            par->DeleteChar(before);
            return nullptr;
        }
        TWPTextObj* raw = obj.release();
        par->SetObjectIndex(before, uint16_t(slot));
        return raw;
    } catch (...) {
        return nullptr;
    }
}

} // namespace verbora
