#include "engine/formats/plain_text.h"

#include "engine/document/text_block.h"
#include "engine/formats/format_objects.h"
#include "engine/model/cell_box.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <QStringDecoder>

#include <algorithm>

namespace verbora {

namespace {

constexpr char kTextWriter[] = "TWPTextWriter";
constexpr char kTextReader[] = "TWPTextReader";
constexpr char kUniWriter[] = "TWPUNITextWriter";
constexpr char kUniReader[] = "TWPUNITextReader";
constexpr char16_t kEuro = 0x20AC;

bool SameText(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString LowerSwitches(const QString& optstr) {
    const qsizetype dash = optstr.indexOf(QLatin1Char('-'));
    if (dash < 0) return QString();
    QString o = optstr.mid(dash).toLower();
    if (!o.endsWith(QLatin1Char(','))) o += QLatin1Char(',');
    return o;
}

bool IsRowCell(const TParagraph* p) {
    return p && p->prop.contains(paprIsTable) && p->ParentPar() &&
           p->ParentPar()->ParagraphType() == wpIsTableRow;
}

// Whether a line end follows the paragraph: not after tables, rows and
// level paragraphs (their content ends its own lines), not after the last
// paragraph. In a cell the cell end writes the separator, so the line end
// falls only between the cell's own text and the paragraphs or tables it
// holds, and between those.
bool LineEndDue(const TParagraph* par, TWPParagraphType type) {
    if (!par) return false;
    if (type >= wpIsTable && type <= wpIsXMLSubLevel) return false;
    if (type == wpIsReportGroup) return false;
    if (IsRowCell(par)) return par->ChildPar() != nullptr;
    if (!par->NextPar() && !par->ChildPar() && IsRowCell(par->ParentPar())) return false;
    return par->Next() != nullptr;
}

// A field that shows its result as text of the line: the date, the time
// and the page numbers. Its result is what the window shows, kept by the
// layout. Pairs hold their text between them.
bool ShowsItsResult(const TWPTextObj* obj) {
    if (!obj || obj->ObjType() != wpobjTextObject || obj->IsOpening() || obj->IsClosing())
        return false;
    static const char* const kFields[] = {"DATE",     "TIME",         "PAGE",
                                          "NEXTPAGE", "PRIORPAGE",    "SECTIONPAGE",
                                          "NUMPAGES", "SECTIONPAGES", "PARNUM"};
    for (const char* name : kFields)
        if (obj->Name() == QLatin1String(name)) return true;
    return false;
}

template <class Reader>
TVerboraReaderWriterClass MakeClass(const char* name, bool (*accepts)(const QString&)) {
    return TVerboraReaderWriterClass{
        QLatin1String(name),
        {},
        [accepts](const QString& n) { return accepts(n); },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
            return std::make_unique<Reader>(doc);
        }};
}

// Whether the line of a table row ends after `cell`: after the row's last
// cell, and, when selected cells are written, after the last selected cell
// of the row (the cells after it are not written).
bool EndsRowLine(const TWPCustomTextWriter& writer, const TParagraph* cell) {
    const TParagraph* next = cell->NextPar();
    if (!next) return true;
    return writer.WriteOnlySelection && writer.WriteCellSelection &&
           cell->prop.contains(paprCellIsSelected) && !next->prop.contains(paprCellIsSelected);
}
} // namespace

// ---- 8-bit writer -----------------------------------------------------------------

TWPTextWriter::TWPTextWriter(TWPRTFDataCollectionBase* RTFDataCollection)
    : TWPCustomTextWriter(RTFDataCollection) {
    fIsTextWriter = true;
}

bool TWPTextWriter::AcceptsFormatName(const QString& Name) {
    return AcceptsFormatNameBase(QLatin1String(kTextWriter), Name) || SameText(Name, "ANSI") ||
           SameText(Name, "TXT");
}

const TVerboraReaderWriterClass* TWPTextWriter::Class() {
    static const TVerboraReaderWriterClass cls =
        MakeClass<TWPTextWriter>(kTextWriter, &AcceptsFormatName);
    return &cls;
}

void TWPTextWriter::SetOptions(const QString& optstr) {
    TWPCustomTextWriter::SetOptions(optstr);
    FOptNoLineFeed = LowerSwitches(optstr).contains(QLatin1String("-nolinefeed,"));
}

bool TWPTextWriter::WriteHeader() {
    if (OptUTF8()) return WriteString(QByteArray("\xEF\xBB\xBF"));
    return true;
}

bool TWPTextWriter::WriteParagraphStart(TParagraph* par, TWPParagraphType ParagraphType,
                                        TWPTextStyle* Style) {
    (void)Style;
    FNeedEndPar = LineEndDue(par, ParagraphType);
    return true;
}

bool TWPTextWriter::WriteParagraphEnd(TParagraph* par, TWPParagraphType ParagraphType,
                                      bool NeedNL) {
    (void)par, (void)ParagraphType;
    if (!FNeedEndPar || !NeedNL) return true;
    FNeedEndPar = false;
    return FOptNoLineFeed ? WriteString('\r') : WriteString("\r\n");
}

bool TWPTextWriter::WriteCell(TParagraph* cellpar, TWPTextStyle* Style, bool start) {
    (void)Style;
    if (start || !cellpar) return true;
    return EndsRowLine(*this, cellpar) ? WriteString("\r\n") : WriteString('\t');
}

bool TWPTextWriter::WriteObject(TWPTextObj* txtobj, TParagraph* par, int32_t posinpar) {
    const std::u32string symbol = WPSymbolText(txtobj);
    if (symbol.empty() && ShowsItsResult(txtobj)) {
        bool result = true;
        for (const QChar c : txtobj->Params())
            result = result && WriteChar(c.unicode());
        return result;
    }
    if (symbol.empty()) return TWPCustomTextWriter::WriteObject(txtobj, par, posinpar);
    // A symbol is text: UTF-8 output holds it whole; in a code page each
    // code point is one character, so one the page lacks gives one "?".
    bool result = true;
    for (const char32_t cp : symbol) {
        if (OptUTF8() || !QChar::requiresSurrogates(cp))
            for (QChar c : QString::fromUcs4(&cp, 1))
                result = result && WriteChar(c.unicode());
        else
            result = result && WriteString('?');
    }
    return result;
}

// ---- 8-bit reader -----------------------------------------------------------------

namespace {
// The bytes of UTF-8 input decoded at a time.
constexpr qsizetype kUtf8PieceBytes = qsizetype(1) << 20;

// A line read for a destination paragraph takes its attributes from `first`
// to `last` and its style; lines read into a table cell stand inside the
// cell's box, whose inner margins, shading and lines stay the cell's.
void TakeDestinationLook(TParagraph* par, TWPTextStyle* dest, uint8_t first, uint8_t last) {
    par->ACopy(dest, first, last);
    par->ASetBaseStyle(dest->Style());
    const auto* cell = dynamic_cast<const TParagraph*>(dest);
    if (cell && cell->prop.contains(paprIsTable)) DropCellBox(par);
}
} // namespace

TWPTextReader::TWPTextReader(TWPRTFDataCollectionBase* RTFDataCollection)
    : TWPCustomTextReader(RTFDataCollection) {}

bool TWPTextReader::AcceptsFormatName(const QString& Name) {
    return AcceptsFormatNameBase(QLatin1String(kTextReader), Name) || SameText(Name, "ANSI");
}

const TVerboraReaderWriterClass* TWPTextReader::Class() {
    static const TVerboraReaderWriterClass cls =
        MakeClass<TWPTextReader>(kTextReader, &AcceptsFormatName);
    return &cls;
}

void TWPTextReader::ProcessBackslash(char16_t ch) {
    AppendChar(ch);
}

int32_t TWPTextReader::LineLengthAhead() const {
    // A paragraph never reserves more than this on a guess.
    constexpr qsizetype kMaxReserve = 1 << 20;
    auto scan = [this](auto first, qsizetype count) {
        qsizetype i = 0;
        // The line feed of a CR LF pair belongs to the line break just read.
        if (FLastWasCR && count > 0 && first[0] == 10) ++i;
        const qsizetype start = i;
        const qsizetype end = std::min(count, start + kMaxReserve);
        while (i < end && first[i] != 13 && first[i] != 10 && first[i] != 12)
            ++i;
        return int32_t(i - start);
    };
    if (!FAhead.isNull()) {
        const QStringView rest = FAhead.mid(std::min(FAheadPos, FAhead.size()));
        return scan(reinterpret_cast<const char16_t*>(rest.utf16()), rest.size());
    }
    int32_t count = 0;
    const uint8_t* bytes = BytesAtHand(count);
    return scan(bytes, count);
}

void TWPTextReader::StartLine() {
    TParagraph* par = NewParagraph(LineLengthAhead());
    if (par && DestParagraphStyle) TakeDestinationLook(par, DestParagraphStyle, 1, 94);
}

void TWPTextReader::Character(int32_t c, bool utf8) {
    const bool afterCR = FLastWasCR;
    FLastWasCR = c == 13;
    switch (c) {
    case 12:
        if (FCurrentParagraph && FCurrentParagraph->CharCount > 0) StartLine();
        if (FCurrentParagraph) FCurrentParagraph->prop.insert(paprNewPage);
        return;
    case 13:
        StartLine();
        return;
    case 10:
        if (!afterCR) StartLine();
        return;
    case '\\':
        ProcessBackslash(char16_t(c));
        return;
    case 128:
        // The euro sign of cp1252, whatever the code page.
        if (!utf8) {
            AppendChar(kEuro);
            return;
        }
        break;
    default:
        break;
    }
    if (utf8)
        AppendChar(char16_t(c));
    else
        AppendCodePageCharEx(uint8_t(c), OptCodePage());
}

TWPRTFDataBlock* TWPTextReader::Parse(QIODevice* datastream) {
    TWPRTFDataBlock* block = TWPCustomTextReader::Parse(datastream);
    FLastWasCR = false;
    try {
        const bool bom = SkipUTF8BOM();
        FNowUTF8 = bom || OptUTF8();
        SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        if (FNowUTF8) {
            // Decoded a piece at a time: the whole input as bytes and again
            // as characters held three times the file beside the document
            // being built. Each piece ends before a line break, so the line
            // that break starts is measured ahead (LineLengthAhead) in the
            // next piece whole; the decoder carries a character cut at a
            // piece's end over to the next one.
            QStringDecoder decoder(QStringDecoder::Utf8);
            QByteArray pending;
            bool first = true;
            const auto decodePiece = [&](qsizetype bytes) {
                const QString text = decoder.decode(QByteArrayView(pending).first(bytes));
                pending.remove(0, bytes);
                FAhead = text;
                FAheadPos = 0;
                if (first) {
                    // The first line is measured in the decoded text too.
                    StartLine();
                    first = false;
                }
                for (qsizetype i = 0; i < text.size(); ++i) {
                    FAheadPos = i + 1;
                    Character(text.at(i).unicode(), true);
                }
                FAhead = QStringView();
            };
            for (bool end = false; !end;) {
                while (pending.size() < kUtf8PieceBytes) {
                    int32_t count = 0;
                    const uint8_t* at = BytesAtHand(count);
                    if (count > 0) {
                        // Input in memory is at hand whole: a piece of it.
                        const int32_t take =
                            int32_t(std::min<qsizetype>(count, kUtf8PieceBytes - pending.size()));
                        pending.append(reinterpret_cast<const char*>(at), take);
                        SkipBytesAtHand(take);
                        continue;
                    }
                    // The buffer is used up: the next byte refills it.
                    const int32_t c = ReadByte();
                    if (c < 0) {
                        end = true;
                        break;
                    }
                    pending.append(char(c));
                }
                qsizetype cut = pending.size();
                if (!end) {
                    // Before the last line break (before the CR of a CR LF).
                    qsizetype at = pending.size() - 1;
                    while (at > 0 && pending[at] != '\r' && pending[at] != '\n' &&
                           pending[at] != '\f')
                        --at;
                    if (at > 0 && pending[at] == '\n' && pending[at - 1] == '\r') --at;
                    if (at > 0) cut = at;
                }
                decodePiece(cut);
            }
            if (decoder.hasError()) Problems().Add(QLatin1String(kMsgTextMalformedUTF8));
        } else {
            // What Character handles itself stops a run; the text between
            // goes into the paragraph in one go.
            static constexpr TWPByteSet kSpecial{10, 12, 13, '\\', 128};
            StartLine();
            for (;;) {
                if (AppendCodePageRun(kSpecial, OptCodePage()) > 0) FLastWasCR = false;
                const int32_t c = ReadByte();
                if (c < 0) break;
                Character(c, false);
            }
        }
    } catch (...) {
        FAhead = QStringView();
        FReadingError = true;
        RestoreStreamPosition();
        throw;
    }
    RestoreStreamPosition();
    return block;
}

// ---- UTF-16 writer ----------------------------------------------------------------

TWPUNITextWriter::TWPUNITextWriter(TWPRTFDataCollectionBase* RTFDataCollection)
    : TWPCustomTextWriter(RTFDataCollection) {
    fIsTextWriter = true;
    FOptUnicode = true;
}

bool TWPUNITextWriter::AcceptsFormatName(const QString& Name) {
    return AcceptsFormatNameBase(QLatin1String(kUniWriter), Name) || SameText(Name, "UNICODE") ||
           SameText(Name, "UNI");
}

const TVerboraReaderWriterClass* TWPUNITextWriter::Class() {
    static const TVerboraReaderWriterClass cls =
        MakeClass<TWPUNITextWriter>(kUniWriter, &AcceptsFormatName);
    return &cls;
}

void TWPUNITextWriter::SetOptions(const QString& optstr) {
    TWPCustomTextWriter::SetOptions(optstr);
    // The switch is named after the format's old documentation: it gives
    // the high byte first.
    LittleEndian = LowerSwitches(optstr).contains(QLatin1String("-littleendian,"));
    FOptUnicode = true;
}

bool TWPUNITextWriter::WriteHeader() {
    return true;
}

bool TWPUNITextWriter::WriteParagraphStart(TParagraph* par, TWPParagraphType ParagraphType,
                                           TWPTextStyle* Style) {
    (void)Style;
    FNeedEndPar = LineEndDue(par, ParagraphType);
    return true;
}

bool TWPUNITextWriter::WriteParagraphEnd(TParagraph* par, TWPParagraphType ParagraphType,
                                         bool NeedNL) {
    (void)par, (void)ParagraphType;
    if (!FNeedEndPar || !NeedNL) return true;
    FNeedEndPar = false;
    return WriteWideChar(13) && WriteWideChar(10);
}

bool TWPUNITextWriter::WriteCell(TParagraph* cellpar, TWPTextStyle* Style, bool start) {
    (void)Style;
    if (start || !cellpar) return true;
    if (!EndsRowLine(*this, cellpar)) return WriteWideChar(9);
    return WriteWideChar(13) && WriteWideChar(10);
}

bool TWPUNITextWriter::WriteChar(uint16_t aChar) {
    return WriteWideChar(char16_t(aChar));
}

bool TWPUNITextWriter::WriteObject(TWPTextObj* txtobj, TParagraph* par, int32_t posinpar) {
    (void)par, (void)posinpar;
    const std::u32string symbol = WPSymbolText(txtobj);
    const QString text = symbol.empty() && ShowsItsResult(txtobj)
                             ? txtobj->Params()
                             : QString::fromUcs4(symbol.data(), qsizetype(symbol.size()));
    bool result = true;
    for (QChar c : text)
        result = result && WriteWideChar(c.unicode());
    return result;
}

// ---- UTF-16 reader ----------------------------------------------------------------

TWPUNITextReader::TWPUNITextReader(TWPRTFDataCollectionBase* RTFDataCollection)
    : TWPCustomTextReader(RTFDataCollection) {}

bool TWPUNITextReader::AcceptsFormatName(const QString& Name) {
    return AcceptsFormatNameBase(QLatin1String(kUniReader), Name) || SameText(Name, "UNICODE");
}

const TVerboraReaderWriterClass* TWPUNITextReader::Class() {
    static const TVerboraReaderWriterClass cls =
        MakeClass<TWPUNITextReader>(kUniReader, &AcceptsFormatName);
    return &cls;
}

void TWPUNITextReader::SetOptions(const QString& optstr) {
    TWPCustomTextReader::SetOptions(optstr);
    FLittleEndian = LowerSwitches(optstr).contains(QLatin1String("-bigendian,"));
}

void TWPUNITextReader::StartLine() {
    TParagraph* par = NewParagraph(0);
    if (par && DestParagraphStyle) TakeDestinationLook(par, DestParagraphStyle, 1, 255);
}

TWPRTFDataBlock* TWPUNITextReader::Parse(QIODevice* datastream) {
    TWPRTFDataBlock* block = TWPCustomTextReader::Parse(datastream);
    try {
        SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        StartLine();
        bool afterCR = false;
        for (;;) {
            const int64_t at = GetReadPosition();
            const int32_t u = FLittleEndian ? ReadWordBE() : ReadWordLE();
            if (u < 0) {
                if (GetReadPosition() > at) Problems().Add(QLatin1String(kMsgTextOddByte));
                break;
            }
            const bool cr = u == 13;
            if (cr) {
                StartLine();
            } else if (u == 10) {
                if (!afterCR) AppendChar(10);
            } else if (u == 12) {
                if (FLoadOptions & WPLoadOptionBit(loANSIFormfeedCode)) {
                    if (FCurrentParagraph && FCurrentParagraph->CharCount > 0) StartLine();
                    if (FCurrentParagraph) FCurrentParagraph->prop.insert(paprNewPage);
                }
            } else {
                AppendChar(char16_t(u));
            }
            afterCR = cr;
        }
    } catch (...) {
        FReadingError = true;
        RestoreStreamPosition();
        throw;
    }
    RestoreStreamPosition();
    return block;
}

} // namespace verbora
