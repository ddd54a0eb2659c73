/*
 * Walks a document's paragraphs, tables and cells in order and hands each piece to start, end,
 * character and object hooks, whose output gathers in one buffer in front of the output device.
 * WriteText drives a run: it prepares, writes the header, the other blocks around the main text
 * and the footer, then flushes and lets go of the device. The text goes from WriteMainText through
 * WriteParagraphs to the recursive WriteNode and on to WriteNodeText. They share par_s, par_e and
 * two character positions as the range, FATableLevel as the table depth and last_charattr_index as
 * the attributes last announced. Failed writes are remembered in FError, which decides WriteText's
 * result.
 */
#include "engine/document/text_writer.h"
#include "engine/model/wp_object.h"

#include "engine/document/document_collection.h"
#include "engine/document/path_text.h"
#include "engine/document/text_block.h"
#include "engine/model/control_chars.h"
#include "engine/model/rtf_props.h"
#include "platform/codepage.h"
#include "platform/wp_exception.h"

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>

namespace verbora {

using kesto::platform::Cp1252ToUnicode;

// ---------------------------------------------------------------------------
// Content ids

namespace {
// Shared by the writers of the whole process, and atomic, so that two of them on different threads
// cannot draw the same number.
std::atomic<uint32_t> g_contentIdCounter{0};

// The low 24 bits of a CharAttr entry are the attribute index. Masking drops the bits above, so
// two characters that differ only there still count as one run.
constexpr uint32_t kCharIndexMask = 0x00FFFFFF;
// Fill levels at which code that stores straight into the buffer flushes first. A base64 group can
// add six bytes, four digits and a line break, so from a fill of 8185 it ends at 8191 at most.
// WriteBufferSize must be at least that large.
constexpr int32_t kFlushOneOrTwo = 8188;
constexpr int32_t kFlushBase64 = 8186;
constexpr int32_t kFlushHtml = 8182;
// A block longer than this goes straight to the device once it no longer fits the buffer, which
// saves copying it.
constexpr int64_t kDirectWrite = 4096;

// Tables and rows are excluded, and the direct parent must be a row. Callers that got true can
// therefore use ParentPar() as the row without testing it for null.
bool IsRowCell(const TParagraph* p) {
    return p && p->prop.contains(paprIsTable) && p->ParagraphType() != wpIsTable &&
           p->ParagraphType() != wpIsTableRow && p->ParentPar() &&
           p->ParentPar()->ParagraphType() == wpIsTableRow;
}

// An empty paragraph the HTML reader made is shown nowhere
// (TParagraph::Hidden): it stands for the blank lines of the page's source
// between its blocks. Written, it would come back from the file as an empty
// line of text. One that starts a section, a page or a column, a cell and a
// paragraph with paragraphs below it are written all the same.
bool EmptyHtmlLeftover(const TParagraph* p) {
    return p->CharCount == 0 && p->State().contains(wpstLoadedFromHTML) && !p->HasChildren() &&
           (p->ParagraphType() == wpIsSTDPar || p->ParagraphType() == wpIsHTML_DIV) &&
           !p->prop.contains(paprIsTable) && !p->prop.contains(paprNewSection) &&
           !p->prop.contains(paprNewPage) && !p->prop.contains(paprNewColumn);
}

// The innermost cell that holds p (p itself when it is one).
TParagraph* CellOf(TParagraph* p) {
    for (; p; p = p->ParentPar()) {
        // A text box ends the climb: text in a box that sits inside a cell does not belong to that
        // cell.
        if (p->ParagraphType() == wpIsTextBoxPar) return nullptr;
        if (IsRowCell(p)) return p;
    }
    return nullptr;
}

// "&#" + decimal + ";" into out; the length.
int NumericRef(uint32_t codePoint, char (&out)[16]) {
    // The digits get 12 bytes, more than the ten a 32-bit number can need, so the semicolon fits.
    // No ending zero is written, so callers must use the returned length: 8364 gives "&#8364;" and
    // 7.
    out[0] = '&';
    out[1] = '#';
    char* end = std::to_chars(out + 2, out + 14, codePoint).ptr;
    *end++ = ';';
    return int(end - out);
}

// Null gives false, so WriteNodeText can ask about a plain character as well.
bool IsSpanLike(const TWPTextObj* obj) {
    return obj && (obj->ObjType() == wpobjSPANStyle || obj->ObjType() == wpobjHyperlink ||
                   obj->ObjType() == wpobjBookmark);
}
} // namespace

// The number AddEmbeddedData drew last, or zero before the first one; reading it does not use up a
// number.
uint32_t WPContentIdCounter() {
    return g_contentIdCounter.load();
}

// ---------------------------------------------------------------------------
// Writer

TWPCustomTextWriter::TWPCustomTextWriter(TWPRTFDataCollectionBase* RTFDataCollection)
    : TVerboraReaderWriter(RTFDataCollection) {
    // Images are written by their embedded objects; the document's hooks
    // and attachment list stay empty until the document sets them.
    TWPWriterImageServices& sv = ImageServices;
    // Images are reached through these hooks and not by direct calls on the object, so replacing
    // one changes how SaveObjectImage and WriteObject find, save or name a picture. Both test a
    // hook before calling it, so an empty one is allowed.
    sv.EmbeddedObject = [](TWPTextObj* obj) { return TWPTextObj::ObjRef(obj); };
    sv.SaveToFile = [](TWPObject* obj, const QString& folder, const QString& baseName,
                       const QString& renamePattern, bool compressed, QIODevice* stream) {
        return obj->SaveToFile(folder, baseName, renamePattern, compressed, stream);
    };
    sv.LocationURL = [](TWPObject* obj) { return obj->LocationURL(); };
    sv.StreamName = [](TWPObject* obj) { return obj->StreamName(); };
    sv.FileName = [](TWPObject* obj) { return obj->FileName(); };
    sv.PlaceholderText = [](TWPObject* obj) { return obj->WritePlaceHolderStr(); };
}

// Nothing is flushed here; bytes still in the buffer are lost unless EndWriting or another flush
// came first.
TWPCustomTextWriter::~TWPCustomTextWriter() = default;

void TWPCustomTextWriter::EndWriting(QIODevice* Stream) {
    (void)Stream;
    // The flush has to come before fpOut is dropped. Without a device the remaining bytes would be
    // lost and counted as an error.
    WriteBufferFlush();
    fpOut = nullptr;
}

// ---- buffer --------------------------------------------------------------

bool TWPCustomTextWriter::WriteBufferFlush() {
    // A locked writer throws away what is buffered and reports success, so callers run through
    // normally without producing output.
    if (Locked()) {
        FWriteBufferLen = 0;
        return true;
    }
    const int32_t len = FWriteBufferLen;
    // The fill is reset before the write, so a failed write drops its bytes and does not send them
    // again with the next flush. Code that stores after a failed flush relies on this for its
    // room. A short write counts as a failure.
    FWriteBufferLen = 0;
    if (len == 0) return true;
    const bool ok = fpOut && fpOut->write(FWriteBuffer.data(), len) == len;
    if (!ok) FError = true;
    return ok;
}

int64_t TWPCustomTextWriter::GetWritePosition() {
    // The device knows nothing of buffered bytes, so they are flushed before it is asked: 100
    // bytes written and 20 pending give 120.
    WriteBufferFlush();
    return fpOut ? fpOut->pos() : 0;
}

void TWPCustomTextWriter::SetWritePosition(int64_t x) {
    // Pending bytes are dropped, not written, because they would otherwise land at the new
    // position. A caller that wants them kept must flush first, for which GetWritePosition will
    // do.
    FWriteBufferLen = 0;
    if (fpOut) fpOut->seek(x);
}

// Copies the bytes into the buffer, flushing first when they do not fit. A long block then goes to
// the device directly, and since the flush came before it, the order of the output is kept. The
// result is false as soon as either write failed, though the bytes may still have been buffered.
bool TWPCustomTextWriter::PutBytes(const char* data, int64_t len) {
    if (Locked() || len <= 0) return true;
    bool ok = true;
    if (FWriteBufferLen + len > WriteBufferSize) {
        ok = WriteBufferFlush();
        // The second test protects the memcpy below in case WriteBufferSize is ever made smaller
        // than kDirectWrite.
        if (len > kDirectWrite || len > WriteBufferSize) {
            const bool w = fpOut && fpOut->write(data, len) == len;
            if (!w) FError = true;
            return ok && w;
        }
    }
    std::memcpy(FWriteBuffer.data() + FWriteBufferLen, data, size_t(len));
    FWriteBufferLen += int32_t(len);
    return ok;
}

// ---- strings and numbers ---------------------------------------------------

bool TWPCustomTextWriter::WriteString(char C) {
    if (Locked()) return true;
    // Without the cast to unsigned char a byte from 0x80 up would turn into 0xFF80 and above where
    // char is signed.
    if (FOptUnicode) return WriteWideChar(char16_t(static_cast<unsigned char>(C)));
    bool ok = true;
    if (FWriteBufferLen > WriteBufferSize - 5) ok = WriteBufferFlush();
    FWriteBuffer[size_t(FWriteBufferLen++)] = C;
    return ok;
}

// In UTF-16 mode each byte becomes a character of its own, read as cp1252, so UTF-8 text passed
// here would come out as several characters for one.
bool TWPCustomTextWriter::WriteString(const QByteArray& s) {
    if (Locked()) return true;
    if (FOptUnicode) {
        for (char c : s)
            if (!WriteWideChar(char16_t(static_cast<unsigned char>(c)))) return false;
        return true;
    }
    return PutBytes(s.constData(), s.size());
}

// The UTF-8 switch is not looked at here. Text that must come out as UTF-8 goes through WriteChar
// or WriteHTMLString.
bool TWPCustomTextWriter::WriteString(const QString& s) {
    if (Locked()) return true;
    if (FOptUnicode) {
        for (QChar c : s)
            if (!WriteWideChar(c.unicode())) return false;
        return true;
    }
    // "ANSI" is cp1252 here, whatever the machine's locale.
    const QByteArray bytes = kesto::platform::ToCp1252(s);
    return PutBytes(bytes.constData(), bytes.size());
}

// Stores one UTF-16 unit. Values from 128 to 255 are read as cp1252, so 0x80 comes out as U+20AC
// while 0xE9 stays U+00E9. A character beyond the basic plane takes two calls, one for each
// surrogate.
bool TWPCustomTextWriter::WriteWideChar(char16_t w) {
    if (Locked()) return true;
    // Callers that pass 8-bit text hand over cp1252 bytes.
    if (w >= 128 && w <= 255) w = Cp1252ToUnicode(static_cast<unsigned char>(w));
    bool ok = true;
    if (FWriteBufferLen >= kFlushOneOrTwo) ok = WriteBufferFlush();
    // For U+20AC, lo is AC and hi is 20: with LittleEndian false the bytes are AC 20, with it true
    // 20 AC.
    const char lo = char(w & 0xFF), hi = char(w >> 8);
    // The switch "-littleendian," of the UTF-16 writer sets this and gets
    // the high byte first; the name is kept as the format documents it.
    FWriteBuffer[size_t(FWriteBufferLen++)] = LittleEndian ? hi : lo;
    FWriteBuffer[size_t(FWriteBufferLen++)] = LittleEndian ? lo : hi;
    return ok;
}

bool TWPCustomTextWriter::WriteInteger(int64_t Value) {
    if (FOptUnicode) return WriteString(QString::number(Value));
    return WriteString(QByteArray::number(Value));
}

// Two decimals with a point whatever the locale: 1.5 gives 1.50.
bool TWPCustomTextWriter::WriteFloat(double Value) {
    return WriteString(QByteArray::number(Value, 'f', 2));
}

// Name and number are written with nothing between them. The number is left out when the name
// failed, but FNeedSpace is set either way.
bool TWPCustomTextWriter::WriteStringAndValue(const QByteArray& s, int64_t Value) {
    bool ok = WriteString(s);
    if (ok) ok = WriteInteger(Value);
    FNeedSpace = true;
    return ok;
}

// ---- binary encodings -------------------------------------------------------

bool TWPCustomTextWriter::WriteBase64Encoded(QIODevice* data) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (!data || Locked()) return true;
    // A sequential device cannot go back and is read from where it stands; other devices are
    // encoded from their first byte, wherever they were left.
    if (!data->isSequential()) data->seek(0);
    // Chunks of whole groups, so only the very last group can be short.
    constexpr int64_t chunk = 3 * 4096;
    int groups = 0;
    bool ok = true;
    while (ok) {
        const QByteArray bytes = data->read(chunk);
        if (bytes.isEmpty()) break;
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
        const qsizetype n = bytes.size();
        for (qsizetype i = 0; i < n && ok; i += 3) {
            const qsizetype left = n - i;
            // Three bytes form a 24-bit number that is cut into four six-bit digits: 4D 61 6E
            // gives 19, 22, 5 and 46, written TWFu. Missing bytes count as zero, so 4D alone gives
            // TQ==.
            const uint32_t v = (uint32_t(b[i]) << 16) | (left > 1 ? uint32_t(b[i + 1]) << 8 : 0) |
                               (left > 2 ? uint32_t(b[i + 2]) : 0);
            if (FWriteBufferLen >= kFlushBase64) ok = WriteBufferFlush();
            // The digits are stored as single bytes even when FOptUnicode is set.
            char* out = FWriteBuffer.data() + FWriteBufferLen;
            out[0] = alphabet[(v >> 18) & 63];
            out[1] = alphabet[(v >> 12) & 63];
            // A short last group is padded with "=", so a reader knows how
            // many bytes it holds and decodes no extra zero bytes.
            out[2] = left > 1 ? alphabet[(v >> 6) & 63] : '=';
            out[3] = left > 2 ? alphabet[v & 63] : '=';
            FWriteBufferLen += 4;
            // Thirty groups make a line of 120 digits for 90 bytes. The counter runs on across
            // chunks, because the 4096 groups of a chunk are no multiple of 30.
            if (++groups == 30) {
                groups = 0;
                FWriteBuffer[size_t(FWriteBufferLen++)] = '\r';
                FWriteBuffer[size_t(FWriteBufferLen++)] = '\n';
            }
        }
        // A chunk shorter than asked for is taken as the end of the data, so no digits can follow
        // a padded group.
        if (n < chunk) break;
    }
    return ok;
}

// Writes two lower-case digits for each byte, 0x4F giving 4f, without line breaks and as single
// bytes even in UTF-16 mode.
bool TWPCustomTextWriter::WriteHexEncoded(QIODevice* data, int64_t Offset) {
    static constexpr char digits[] = "0123456789abcdef";
    if (!data || Locked()) return true;
    Offset = std::max<int64_t>(Offset, 0);
    // An offset past the end writes nothing and still counts as success. A sequential device
    // cannot be positioned, so for it the offset is ignored.
    if (!data->isSequential() && (Offset > data->size() || !data->seek(Offset))) return true;
    bool ok = true;
    while (ok) {
        const QByteArray bytes = data->read(4096);
        if (bytes.isEmpty()) break;
        for (char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            // A failed flush does not end this inner loop, only the outer one. The rest of the
            // block can still be stored, since the flush emptied the buffer even when it failed.
            if (FWriteBufferLen >= kFlushOneOrTwo) ok = WriteBufferFlush() && ok;
            FWriteBuffer[size_t(FWriteBufferLen++)] = digits[u >> 4];
            FWriteBuffer[size_t(FWriteBufferLen++)] = digits[u & 15];
        }
    }
    return ok;
}

// Copies the stream byte for byte, with no widening in UTF-16 mode, or leaves the work to
// WriteHexEncoded. The offset follows the same rules there and here: negative counts as zero, and
// past the end there is nothing to write.
bool TWPCustomTextWriter::WriteStream(QIODevice* str, bool AsHex, int64_t Offset) {
    if (!str || Locked()) return true;
    if (AsHex) return WriteHexEncoded(str, Offset);
    Offset = std::max<int64_t>(Offset, 0);
    if (!str->isSequential() && (Offset > str->size() || !str->seek(Offset))) return true;
    bool ok = true;
    while (ok) {
        const QByteArray bytes = str->read(65536);
        if (bytes.isEmpty()) break;
        ok = PutBytes(bytes.constData(), bytes.size());
    }
    return ok;
}

bool TWPCustomTextWriter::WriteBuffer(const void* buffer, int64_t Size, bool AsHex) {
    if (!buffer || Size <= 0) return true;
    // The constructor copies the memory, so a large buffer is held twice while it is written. The
    // copy is what gives WriteStream a device to read from.
    QByteArray bytes(static_cast<const char*>(buffer), qsizetype(Size));
    QBuffer tmp(&bytes);
    tmp.open(QIODevice::ReadOnly);
    return WriteStream(&tmp, AsHex, 0);
}

// ---- markup ---------------------------------------------------------------

bool TWPCustomTextWriter::WriteAscii(const char* s, int n) {
    // ASCII bytes are the same in UTF-8 and cp1252, so markup needs widening in UTF-16 mode only.
    if (!FOptUnicode) return PutBytes(s, n);
    for (int i = 0; i < n; ++i)
        if (!WriteWideChar(char16_t(static_cast<unsigned char>(s[i])))) return false;
    return true;
}

bool TWPCustomTextWriter::WriteRef(uint32_t codePoint) {
    char ref[16];
    // NumericRef fills ref while the arguments are evaluated, so the text is complete before
    // WriteAscii reads it.
    return WriteAscii(ref, NumericRef(codePoint, ref));
}

// The order of the tests decides the form. Markup characters are escaped in each mode; after that
// UTF-16 takes the character as a unit, UTF-8 encodes what is 128 or more, and the rest becomes a
// named or numeric reference or a plain byte.
bool TWPCustomTextWriter::WriteHTMLChar(char16_t C) {
    if (Locked()) return true;
    if (FWriteBufferLen >= kFlushHtml && !WriteBufferFlush()) return false;
    switch (C) {
    case u'<':
        return WriteAscii("&lt;", 4);
    case u'>':
        return WriteAscii("&gt;", 4);
    case u'&':
        return WriteAscii("&amp;", 5);
    default:
        break;
    }
    if (FOptUnicode) return WriteWideChar(C);
    // WriteHTMLString joins surrogate pairs before they get here. A half that arrives alone has no
    // valid UTF-8 form and becomes U+FFFD. This line also takes 160, so in UTF-8 a no-break space
    // is C2 A0 and not "&nbsp;".
    if (Switches.FOptUTF8 && C >= 128) return WriteUtf8(QChar::isSurrogate(C) ? 0xFFFD : C);
    if (C == 163) return WriteAscii("&pound;", 7);
    if (C == 160) return WriteAscii("&nbsp;", 6);
    // This range is read as cp1252: 0x80 gives "&#8364;", while 0xE9 gives "&#233;".
    if (C >= 128 && C <= 255) return WriteRef(Cp1252ToUnicode(static_cast<unsigned char>(C)));
    // Quotes become references too, so the text can also stand inside an attribute value. Control
    // characters are kept as references, a tab as "&#9;".
    if (C == 34 || C == 39 || C < 32 || C > 255) return WriteRef(C);
    return WriteString(char(C));
}

// Unlike WriteHTMLChar, this writes bytes from 128 up, other than 160, unchanged in 8-bit mode
// whatever the UTF-8 switch says. They come out right only where the file is read in the
// single-byte code page the bytes came from.
bool TWPCustomTextWriter::WriteHTMLChar8(unsigned char C) {
    if (Locked()) return true;
    if (FWriteBufferLen >= kFlushHtml && !WriteBufferFlush()) return false;
    switch (C) {
    case '&':
        return WriteAscii("&amp;", 5);
    case '<':
        return WriteAscii("&lt;", 4);
    case '>':
        return WriteAscii("&gt;", 4);
    case 160:
        return WriteAscii("&nbsp;", 6);
    default:
        break;
    }
    if (FOptUnicode) return WriteWideChar(C);
    if (C < 32 || C == 34 || C == 39) return WriteRef(C);
    return WriteString(char(C));
}

// Stops at the first failed write. In UTF-16 mode surrogate pairs need no joining, as both halves
// go through WriteHTMLChar in turn and come out as two units.
bool TWPCustomTextWriter::WriteHTMLString(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        bool ok;
        if (c == u'%') {
            // The percent sign is escaped at this level only; one passed straight to WriteHTMLChar
            // is written as it is.
            ok = WriteAscii("&#37;", 5);
        } else if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() &&
                   !FOptUnicode) {
            // A character beyond the basic plane is one reference (or one
            // UTF-8 sequence), never two references to surrogate halves.
            const uint32_t cp = QChar::surrogateToUcs4(c, s[i + 1]);
            // D83D DE00 is U+1F600 and gives F0 9F 98 80 in UTF-8, or else "&#128512;".
            ok = Switches.FOptUTF8 ? WriteUtf8(cp) : WriteRef(cp);
            // Steps over the low half, which would otherwise come round again as a lone surrogate.
            ++i;
        } else {
            ok = WriteHTMLChar(c.unicode());
        }
        if (!ok) return false;
    }
    return true;
}

// Writes ASCII characters only: what lies above 127 becomes a reference, even with the UTF-8
// switch on. Values from 128 to 255 are taken as Unicode and not as cp1252, so 0xE9 gives "&#233;"
// with no table in between. Quotes and control characters pass unchanged, so a caller that puts
// the result into a quoted attribute has to deal with them.
bool TWPCustomTextWriter::WriteHTMLStringW(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        bool ok;
        if (c == u'<') {
            ok = WriteAscii("&lt;", 4);
        } else if (c == u'>') {
            ok = WriteAscii("&gt;", 4);
        } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            ok = WriteRef(QChar::surrogateToUcs4(c, s[i + 1].unicode()));
            ++i;
        } else if (c == u'%' || c == u'&' || c > 127) {
            ok = WriteRef(c);
        } else {
            ok = WriteString(char(c));
        }
        if (!ok) return false;
    }
    return true;
}

// Returns the number of open tags, this one included. If two were open the result is 3:
// CloseXMLTags(3) later closes what was opened inside this tag, CloseXMLTags(2) closes the tag as
// well. Params are written as given, so they must already be quoted and escaped.
int32_t TWPCustomTextWriter::WriteXMLTag(const QString& Name, const QStringList& Params) {
    QString tag = u'<' + Name;
    for (const QString& p : Params)
        tag += u' ' + p;
    tag += u'>';
    WriteString(tag);
    FWrittenXMLTags.append(Name);
    return int32_t(FWrittenXMLTags.size());
}

// Closes tags from the innermost outwards until id of them remain; zero or less closes them all. A
// name leaves the list only after its end tag was written, so a failed write ends the loop with
// that tag still counted as open.
int32_t TWPCustomTextWriter::CloseXMLTags(int32_t id) {
    if (id < 0) id = 0;
    while (FWrittenXMLTags.size() > id) {
        if (!WriteString(QStringLiteral("</") + FWrittenXMLTags.last() + u'>')) break;
        FWrittenXMLTags.removeLast();
    }
    return int32_t(FWrittenXMLTags.size());
}

TWPTextReaderWriterEmbeddedData* TWPCustomTextWriter::AddEmbeddedData() {
    const uint32_t nr = ++g_contentIdCounter;
    // The list owns the element through a pointer, so the address returned below stays good while
    // the list grows.
    FEmbeddedImageElements.push_back(std::make_unique<TWPTextReaderWriterEmbeddedData>());
    TWPTextReaderWriterEmbeddedData* el = FEmbeddedImageElements.back().get();
    // Eight hex digits of the process-wide number are followed by four of the place in this
    // writer's list: number 26 as third element gives CID0000001A0003. The second part wraps after
    // 65535 elements, but the first still tells the ids apart.
    el->FCid = QStringLiteral("CID%1%2")
                   .arg(nr, 8, 16, QChar(u'0'))
                   .arg(uint32_t(FEmbeddedImageElements.size()) & 0xFFFF, 4, 16, QChar(u'0'))
                   .toUpper();
    return el;
}

// ---- characters -----------------------------------------------------------

bool TWPCustomTextWriter::WriteUtf8(uint32_t cp) {
    // The value is not checked here: callers must have replaced surrogates and stay within
    // U+10FFFF. U+20AC takes the three-byte branch and gives E0 + 2, 80 + 02 and 80 + 2C, that is
    // E2 82 AC.
    char b[4];
    int n;
    if (cp < 0x80) {
        b[0] = char(cp);
        n = 1;
    } else if (cp < 0x800) {
        b[0] = char(0xC0 | (cp >> 6));
        b[1] = char(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        b[0] = char(0xE0 | (cp >> 12));
        b[1] = char(0x80 | ((cp >> 6) & 0x3F));
        b[2] = char(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        b[0] = char(0xF0 | (cp >> 18));
        b[1] = char(0x80 | ((cp >> 12) & 0x3F));
        b[2] = char(0x80 | ((cp >> 6) & 0x3F));
        b[3] = char(0x80 | (cp & 0x3F));
        n = 4;
    }
    return PutBytes(b, n);
}

// Writes one UTF-16 unit of stored text in the chosen encoding. In UTF-8 mode the method has a
// memory, FPendingHighSurrogate, so the result can depend on the call before.
bool TWPCustomTextWriter::WriteChar(uint16_t aChar) {
    if (Locked()) return true;
    if (FOptUnicode) return WriteWideChar(aChar);
    if (Switches.FOptUTF8) {
        // Characters beyond the basic plane arrive as two calls; they are
        // one UTF-8 sequence. A surrogate half without its partner becomes
        // the replacement character rather than invalid bytes.
        bool ok = true;
        if (QChar::isHighSurrogate(aChar)) {
            // Two high halves in a row: the one that waited can no longer find a partner and is
            // written as U+FFFD.
            if (FPendingHighSurrogate) ok = WriteUtf8(0xFFFD);
            // Nothing is written yet; the half waits for the next WriteChar. Other output must not
            // come between the two calls, or it would stand before the character.
            FPendingHighSurrogate = aChar;
            return ok;
        }
        if (QChar::isLowSurrogate(aChar)) {
            const char16_t high = FPendingHighSurrogate;
            FPendingHighSurrogate = 0;
            return WriteUtf8(high ? QChar::surrogateToUcs4(high, aChar) : 0xFFFD);
        }
        if (FPendingHighSurrogate) {
            FPendingHighSurrogate = 0;
            ok = WriteUtf8(0xFFFD);
        }
        return WriteUtf8(aChar) && ok;
    }
    // A code page holds the character as it is drawn: it has no byte for a
    // no-break hyphen, but one for the hyphen.
    const char16_t drawn = WPDrawnChar(aChar);
    // A negative code page stands for cp1252.
    if (Switches.FOptCodePage < 0 || Switches.FOptCodePage == 1252) {
        // Below 256 the stored value itself is the byte, and the drawn form is not used.
        if (aChar < 256) return WriteString(char(aChar));
        // Stored text holds the real characters: the euro sign becomes 0x80.
        const int b = kesto::platform::UnicodeToCp1252(drawn);
        // A character with no cp1252 byte gives a negative number and is written as a question
        // mark.
        return WriteString(b < 0 ? '?' : char(b));
    }
    const QString one = QString(QChar(drawn));
    // A code page without a name is written as windows-1252.
    const char* name = kesto::platform::CodePageName(Switches.FOptCodePage);
    bool lossy = false;
    const QByteArray bytes =
        kesto::platform::EncodeCodePage(one, name ? name : "windows-1252", &lossy);
    // A character the page cannot hold becomes a question mark, not whatever substitute the
    // encoder put into bytes.
    if (lossy || bytes.isEmpty()) return WriteString('?');
    return WriteString(bytes);
}

// The character at "to" is included. CharAttrIndex is not needed for plain text here;
// WriteNodeText passes it along with each run of equal attributes.
bool TWPCustomTextWriter::WriteCharRange(TParagraph* par, int32_t from, uint32_t CharAttrIndex,
                                         int32_t to) {
    (void)CharAttrIndex;
    if (!par) return true;
    from = std::max(from, 0);
    // Bounded by both the count and the array. An empty paragraph gives -1, and the loop does not
    // run.
    to = std::min<int64_t>(to, std::min<int64_t>(par->CharCount, par->CharItem.size()) - 1);
    for (int32_t i = from; i <= to; ++i)
        if (!WriteChar(par->CharItem[size_t(i)])) return false;
    return true;
}

// Only an object that has an embedded object, and only when placeholders are asked for, leaves a
// trace in the text. Leaving the others out counts as success, so the walk goes on.
bool TWPCustomTextWriter::WriteObject(TWPTextObj* txtobj, TParagraph* par, int32_t posinpar) {
    (void)par, (void)posinpar;
    if (WriteImagePlaceholder && txtobj && ImageServices.EmbeddedObject &&
        ImageServices.EmbeddedObject(txtobj) && ImageServices.PlaceholderText)
        return WriteString(ImageServices.PlaceholderText(ImageServices.EmbeddedObject(txtobj)));
    return true;
}

// ---- images ---------------------------------------------------------------

QString TWPCustomTextWriter::SaveObjectImage(TWPTextObj* TextObject, bool& DontSave) {
    // The returned text is what the markup should refer to. With image elements it is the location
    // or content id of data held in memory; otherwise it is the name of a saved file, made
    // relative to its folder where possible. Empty means there is nothing to refer to.
    QString result;
    TWPWriterImageServices& sv = ImageServices;
    TWPObject* obj = (TextObject && sv.EmbeddedObject) ? sv.EmbeddedObject(TextObject) : nullptr;
    // A missing object or hook gives an empty string, so the conditions below need no null tests
    // of their own.
    auto prop = [obj](const std::function<QString(TWPObject*)>& f) {
        return (obj && f) ? f(obj) : QString();
    };

    if (_UseImageElements && obj) {
        // Added before saving, so the size used for the name already counts it and the first
        // picture is image1. The element stays in the list when saving fails, with its data
        // emptied.
        TWPTextReaderWriterEmbeddedData* el = AddEmbeddedData();
        try {
            QBuffer data(&el->FData);
            data.open(QIODevice::WriteOnly);
            const QString name =
                sv.SaveToFile
                    ? sv.SaveToFile(obj, QString(),
                                    QStringLiteral("image%1").arg(FEmbeddedImageElements.size()),
                                    QString(), true, &data)
                    : QString();
            el->FFileName = name;
            el->FLocation = prop(sv.LocationURL);
            result = el->FLocation.isEmpty() ? el->FCid : el->FLocation;
        } catch (...) {
            // A failed save leaves no half-written data behind.
            el->FData.clear();
            result.clear();
        }
        return result;
    }

    FCurrentImageName.clear();
    // Called before the decisions below, since they depend on DontSave and result, which are both
    // handed to it.
    if (sv.PrepareImageforSaving) sv.PrepareImageforSaving(this, TextObject, DontSave, result);
    const bool isImage = TextObject && TextObject->ObjType() == wpobjImage && obj;
    const bool imgPathGiven = !Switches._DefImgPath;
    // Three separate reasons to write a file: an attachment list is in use, the default path
    // applies and the pictures are listed or have no name of their own, or an image path was
    // given. DontSave holds back the first one only.
    const bool writeFiles =
        (!DontSave && isImage && sv.UseAttachmentList) ||
        (Switches._DefImgPath && (Switches._ListImages || (prop(sv.StreamName).isEmpty() &&
                                                           prop(sv.FileName).isEmpty()))) ||
        imgPathGiven;
    if (writeFiles && obj && sv.SaveToFile) {
        QString folder;
        QString saved;
        // An image folder that was given ("-imgpath") takes the pictures
        // also when the written file is known; a lone backslash, like no folder
        // at all, means beside the written file, named after it.
        if ((sv.UseAttachmentPath.isEmpty() && FilenameAndPath.isEmpty()) ||
            (imgPathGiven && Switches.FImgPath != QStringLiteral("\\"))) {
            // A path that begins with a backslash is taken from the written file's folder:
            // "\pics\a" for a document in C:/doc becomes C:/doc/pics/a, which splits into the
            // folder C:/doc/pics and the base name a.
            QString target;
            if (Switches.FImgPath.startsWith(u'\\') && !FilenameAndPath.isEmpty())
                target = QFileInfo(FilenameAndPath).path() + Switches.FImgPath;
            else if (!Switches.FImgPath.isEmpty())
                target = Switches.FImgPath;
            else
                target = FSavePath;
            target.replace(u'\\', u'/');
            // Written to memory (the clipboard, a string) with no image
            // folder given, a copy has nowhere to go: never into whatever
            // folder the process happens to work in. The picture's data is
            // in the written text itself.
            if (!target.isEmpty()) {
                // The last component is the base name; a target ending in a
                // separator (the written file's own folder) is that folder
                // with no base name, not a name in the folder above it.
                folder = FolderOf(target);
                // A lone "/" is kept. Cut as well, it would leave an empty name, and the root
                // would turn into the current folder below.
                while (folder.size() > 1 && folder.endsWith(u'/'))
                    folder.chop(1);
                if (folder.isEmpty()) folder = QStringLiteral(".");
                saved = sv.SaveToFile(obj, folder, FileNameOf(target), QStringLiteral("_%.4d"),
                                      !Switches.FOptNoCompression, nullptr);
            }
        } else {
            // The attachment path, when set, goes before the written file's own name. Either
            // supplies the folder and the name pattern: report.htm leads to "report_%.4d".
            const QString base =
                sv.UseAttachmentPath.isEmpty() ? FilenameAndPath : sv.UseAttachmentPath;
            const QFileInfo fi(base);
            folder = fi.path();
            saved = sv.SaveToFile(obj, folder, QString(),
                                  fi.completeBaseName() + QStringLiteral("_%.4d"),
                                  !Switches.FOptNoCompression, nullptr);
        }
        // When saving gives no name, what PrepareImageforSaving left in result stays.
        if (!saved.isEmpty()) result = saved;
        // The list gets the name here, before the folder is cut off below.
        if (!result.isEmpty() && sv.UseAttachmentList && sv.AttachmentList)
            sv.AttachmentList->Add(result);
        // Makes the name relative and keeps one slash: the folder "out" and "out/a.png" give
        // mid(3), so "./a.png". A folder that itself ends in a slash is cut one character earlier
        // to leave that slash in place.
        if (!folder.isEmpty() && result.startsWith(folder) && result.size() > folder.size())
            result = u'.' + result.mid(folder.size() - 1 + (folder.endsWith(u'/') ? 0 : 1));
    }

    if (Switches._ListImages && obj) {
        // The hook sees the name as saved. After it, the object's stream name and then its file
        // name fill an empty result, and whatever was found is reduced to the bare file name.
        if (sv.ListAttachedImages) sv.ListAttachedImages(this, TextObject, result);
        if (result.isEmpty()) result = prop(sv.StreamName);
        if (result.isEmpty()) result = prop(sv.FileName);
        result = QFileInfo(result).fileName();
    }
    return result;
}

// ---- the walk -------------------------------------------------------------

void TWPCustomTextWriter::SetWholeBlockRange(TWPRTFDataBlock* block) {
    // A null par_e means the range has no end: the walk goes on until the siblings run out, and
    // posinpar_e is then not read. A null block gives an empty range.
    FRTFData = block;
    par_s = block ? block->_FFirstPar() : nullptr;
    par_e = nullptr;
    posinpar_s = 0;
    posinpar_e = 0;
}

// With s null the whole block is written, otherwise the text from start_pos in s to end_pos in e.
// Error flag, open tags, open codes and current style are cleared first, so a writer can be used
// for several runs.
bool TWPCustomTextWriter::WriteText(QIODevice* out, TWPRTFDataBlock* RTFData, TParagraph* s,
                                    TParagraph* e, int32_t start_pos, int32_t end_pos) {
    BeginWriting(out);
    FError = false;
    FWrittenXMLTags.clear();
    FOpenCodes.clear();
    FCurrentStyle->Clear();
    try {
        FRTFData = RTFData;
        // The range is known while the writer prepares (its tables may
        // cover only what is written).
        par_s = s;
        par_e = e;
        PrepareWriting();
        FRTFData = nullptr;

        // The main block counts as written from the start, which keeps WriteElements from writing
        // it a second time.
        FWrittenElements.assign(1, RTFData);
        FWrittenBody = false;
        // A selection made outside the body, for example in a header, is written without the other
        // blocks.
        if (WriteOnlySelection && RTFData && RTFData->Kind() != wpIsBody)
            Switches.Fwriteheaderfooter = false;

        auto setRange = [&] {
            FRTFData = RTFData;
            if (s) {
                par_s = s;
                par_e = e;
                posinpar_s = start_pos;
                posinpar_e = end_pos;
                bWritingCompleteText = false;
            } else {
                SetWholeBlockRange(RTFData);
                bWritingCompleteText = true;
            }
        };
        setRange();
        if (!WriteHeader()) {
            FError = true;
        } else {
            const bool elements = !(WriteOnlySelection && !Switches.Fwriteheaderfooter);
            if (elements) WriteElements(FGlobalSectionID);
            // WriteElements pointed FRTFData, par_s and par_e at each block it wrote, so the range
            // is set again. Without this the main text would begin in the last of those blocks.
            setRange();
            WriteMainText();
            FWrittenBody = true;
            // Blocks that StartElement turned down the first time are offered again, now with
            // FWrittenBody set. Those already written are in FWrittenElements and are passed over.
            if (elements) WriteElements(FGlobalSectionID);
            if (!WriteFooter()) FError = true;
        }
        WriteBufferFlush();
    } catch (...) {
        FWrittenElements.clear();
        // Run on this path too, so that buffered text reaches the device and the pointer to it is
        // dropped before the exception leaves.
        EndWriting(out);
        throw;
    }
    FWrittenElements.clear();
    EndWriting(out);
    return !FError;
}

// Collects the blocks before writing any of them, because the order and the end of each kind can
// be known only with the full list. A negative SectionID takes the blocks of all sections.
void TWPCustomTextWriter::WriteElements(int32_t SectionID) {
    std::vector<TWPRTFDataBlock*> blocks;
    for (int i = 0; i < FRTFDataCollection->Count(); ++i) {
        TWPRTFDataBlock* b = FRTFDataCollection->Items(i);
        if (!b || DontSaveElements.contains(b->Kind())) continue;
        if (SectionID >= 0 && b->UsedForSectionID() != SectionID) continue;
        if (std::find(FWrittenElements.begin(), FWrittenElements.end(), b) !=
            FWrittenElements.end())
            continue;
        blocks.push_back(b);
    }
    // Grouped by kind, in the kind order (body, headers, footers, notes ...).
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](TWPRTFDataBlock* a, TWPRTFDataBlock* b) { return a->Kind() < b->Kind(); });
    for (size_t i = 0; i < blocks.size(); ++i) {
        TWPRTFDataBlock* block = blocks[i];
        SetWholeBlockRange(block);
        const int32_t savedLevel = FATableLevel;
        // Each block starts outside any table. The caller's depth is put back on each way out,
        // since WriteMainText leaves zero behind.
        FATableLevel = 0;
        if (StartElement(block)) {
            // Entered before its text is written, so a call of WriteElements made from within this
            // block would not start it again.
            FWrittenElements.push_back(block);
            try {
                WriteMainText();
            } catch (...) {
                EndElement(block);
                FATableLevel = savedLevel;
                throw;
            }
            if (!EndElement(block)) FError = true;
        }
        FATableLevel = savedLevel;
        // Sorting put blocks of one kind side by side, so looking one ahead finds the last of
        // them. Kinds 1, 1, 2 give a call after the second and after the third block, also when
        // StartElement refused that block.
        if (i + 1 == blocks.size() || blocks[i + 1]->Kind() != block->Kind()) EndElementKind(block);
    }
}

void TWPCustomTextWriter::WriteMainText() {
    FATableLevel = 0;
    if (WriteParagraphs()) {
        // Codes are closed from the last opened back to the first, then the XML tags, so that what
        // was opened later ends earlier.
        for (size_t i = FOpenCodes.size(); i-- > 0;)
            CloseOpenCode(FOpenCodes[i], 0, 0, true);
        FOpenCodes.clear();
        CloseXMLTags(0);
    } else {
        FError = true;
    }
    FATableLevel = 0;
}

// Writes the chain of paragraphs that starts at the owner's TemplatePar, enclosed in a list of its
// own. It does nothing without an owner, without a template or for a writer that has no support
// for templates. Plain is set for WriteNode, so a table or row at the top of the chain is written
// as an ordinary paragraph.
void TWPCustomTextWriter::WriteTemplateList(TParagraph* owner) {
    TParagraph* tp = owner ? owner->TemplatePar() : nullptr;
    if (!tp || !FSupportTableTemplate) return;
    WriteParagraphStart(tp, wpIsTableTemplateList, nullptr);
    try {
        int32_t level = 0;
        WriteNode(tp, 0, level, false, true, true);
    } catch (...) {
        WriteParagraphEnd(tp, wpIsTableTemplateList, true);
        throw;
    }
    WriteParagraphEnd(tp, wpIsTableTemplateList, true);
}

// Writes only the selected cells of the table around S, and leaves out rows that have none. In
// each row the first unbroken run counts: with cells 2, 3 and 5 selected, 2 and 3 are written. The
// range end par_e plays no part at this level. Without a table around S nothing is written, which
// is no error.
bool TWPCustomTextWriter::WriteCellSelectionWalk(TParagraph* S) {
    TParagraph* cell = CellOf(S);
    TParagraph* T = cell && cell->ParentPar() ? cell->ParentPar()->ParentPar() : nullptr;
    if (!T) return true;
    TWPTextStyle* st = FCurrentStyle;
    // FDontSeparateTables chooses between the general paragraph hooks and the table hooks. The
    // closing calls below make the same choice, so that each start meets its own kind of end. A
    // table refused here gets no end call.
    const bool started = FDontSeparateTables ? WriteParagraphStart(T, T->ParagraphType(), st)
                                             : WriteTable(T, st, true);
    if (!started) return true;
    auto endTable = [&] {
        FATableLevel = 0;
        if (FDontSeparateTables)
            WriteParagraphEnd(T, T->ParagraphType(), true);
        else
            WriteTable(T, st, false);
    };
    try {
        WriteTemplateList(T);
        FATableLevel = 1;
        for (TParagraph* row = T->ChildPar(); row; row = row->NextPar()) {
            TParagraph* first = row->ChildPar();
            while (first && !first->prop.contains(paprCellIsSelected))
                first = first->NextPar();
            if (!first) continue;
            if (FDontSeparateTables) {
                WriteParagraphStart(row, row->ParagraphType(), st);
                WriteTemplateList(row);
            } else {
                WriteRow(row, st, true, true);
            }
            for (TParagraph* c = first; c && c->prop.contains(paprCellIsSelected);
                 c = c->NextPar()) {
                int32_t level = _runlevel;
                WriteNode(c, 0, level, false, true, false);
            }
            if (FDontSeparateTables)
                WriteParagraphEnd(row, row->ParagraphType(), true);
            else
                WriteRow(row, st, false, true);
        }
    } catch (...) {
        endTable();
        throw;
    }
    endTable();
    return true;
}

bool TWPCustomTextWriter::WriteParagraphs() {
    TParagraph* S = par_s;
    TParagraph* E = par_e;
    const bool OnePar = E && E == S;
    // True when S is the parent of E, or when both are children of one standard paragraph. Such a
    // range is handled as running text, and the structures around it are not opened.
    const bool SameParent =
        E && S &&
        (E->ParentPar() == S ||
         (S->ParagraphType() == wpIsSTDPar && S->ParentPar() &&
          S->ParentPar()->ParagraphType() == wpIsSTDPar && S->ParentPar() == E->ParentPar()));
    _runlevel = 0;
    // In marking mode index zero counts as already in force, so text with that index at the start
    // opens no mark.
    last_charattr_index = WriterModes.contains(wpwpMarkCharAttr) ? 0 : kNoCharAttr;
    if (!S) return true;

    if (WriteOnlySelection && WriteCellSelection && CellOf(S) && !OnePar && !SameParent)
        return WriteCellSelectionWalk(S);

    const bool storeOptsAllow = !FStoreOptions.contains(soWriteCellsAsParagraphs) &&
                                !FStoreOptions.contains(soDontWriteOpenTagsAutsideOfStartPar);
    TParagraph* scope = nullptr;
    // Start and end in cells of one table are widened to whole rows: from a cell in row 2 to one
    // in row 4, rows 2 to 4 go out in full. When the innermost cells belong to different tables
    // the range stays as given.
    if (!OnePar && !SameParent && S && E && storeOptsAllow) {
        TParagraph* cs = CellOf(S);
        TParagraph* ce = CellOf(E);
        TParagraph* ts = cs ? cs->ParentPar()->ParentPar() : nullptr;
        TParagraph* te = ce ? ce->ParentPar()->ParentPar() : nullptr;
        if (ts && ts == te) {
            // Whole rows from the first cell's row to the last cell's row.
            // The range ends with that row: the row after it is not written.
            scope = ts;
            S = cs->ParentPar();
            E = ce->ParentPar();
            posinpar_s = 0;
            par_e = E;
            posinpar_e = 0;
        }
    }

    // Opening the structures around the start.
    std::vector<TParagraph*> opened;
    if (S != E && !OnePar && !SameParent && storeOptsAllow && S->ParentPar() &&
        S->ParentPar()->ParagraphType() != wpIsTextBoxPar) {
        std::vector<TParagraph*> chain;
        for (TParagraph* p = S->ParentPar(); p; p = p->ParentPar()) {
            if (p->ParagraphType() == wpIsTextBoxPar) break;
            chain.push_back(p);
            // Tables further out are not opened, as the range lies within this one. After the
            // widening S is a row, so the chain is just its table.
            if (p == scope) break;
        }
        if (scope && (chain.empty() || chain.back() != scope)) chain.clear();
        TWPTextStyle* st = FCurrentStyle;
        // The chain runs from the inside out, so it is opened backwards, a table before its row.
        // What is passed over here does not get into opened either, and closeOpened makes no end
        // call for it.
        for (size_t i = chain.size(); i-- > 0;) {
            TParagraph* a = chain[i];
            const TWPParagraphType t = a->ParagraphType();
            if (!FDontSeparateTables && t == wpIsTable) {
                ++FATableLevel;
                WriteTable(a, st, true);
            } else if (!FDontSeparateTables && t == wpIsTableRow) {
                WriteRow(a, st, true, false);
            } else if (FDontSeparateTables || t > wpIsTableRow) {
                WriteParagraphStart(a, t, st);
                WriteTemplateList(a);
            } else {
                continue;
            }
            opened.push_back(a);
        }
    }
    auto closeOpened = [&] {
        TWPTextStyle* st = FCurrentStyle;
        for (size_t i = opened.size(); i-- > 0;) {
            TParagraph* a = opened[i];
            const TWPParagraphType t = a->ParagraphType();
            if (!FDontSeparateTables && t == wpIsTable) {
                WriteTable(a, st, false);
                // Lowered after the end call, so that the table's end sees the same depth as its
                // start did.
                FATableLevel = std::max(FATableLevel - 1, 0);
            } else if (!FDontSeparateTables && t == wpIsTableRow) {
                WriteRow(a, st, false, false);
            } else {
                WriteParagraphEnd(a, t, false);
            }
        }
        opened.clear();
    };

    try {
        TParagraph* cur = S;
        int32_t pos = posinpar_s;
        // The text of S is written first, without the paragraphs below it. The walk then goes on
        // with the first child, so that E is met as a sibling.
        if (SameParent && E->ParentPar() == S) {
            const bool hadTable = S->prop.contains(paprIsTable);
            // Takes away the cell property for this one call so that the text is not written as a
            // cell. It changes the document itself, so both ways out put it back.
            S->prop.erase(paprIsTable);
            try {
                WriteNode(S, pos, _runlevel, true, false, false);
            } catch (...) {
                if (hadTable) S->prop.insert(paprIsTable);
                throw;
            }
            if (hadTable) S->prop.insert(paprIsTable);
            cur = S->ChildPar();
            pos = 0;
        }
        for (; cur; cur = cur->NextPar(), pos = 0) {
            bool ended;
            if (OnePar) {
                // A lone paragraph is written as text: without paprIsTable it does not count as a
                // cell, and its border flags are taken off too. Both belong to the document and
                // are restored after the call, also when it throws.
                const bool hadTable = cur->prop.contains(paprIsTable);
                int32_t borders = 0;
                const bool hadBorders = cur->AGet(WPAT_BorderFlags, borders) && borders != 0;
                cur->prop.erase(paprIsTable);
                if (hadBorders) cur->ADel(WPAT_BorderFlags);
                auto restore = [&] {
                    if (hadTable) cur->prop.insert(paprIsTable);
                    if (hadBorders) cur->ASet(WPAT_BorderFlags, borders);
                };
                try {
                    ended = WriteNode(cur, pos, _runlevel, false, false, false);
                } catch (...) {
                    restore();
                    throw;
                }
                restore();
            } else {
                ended = WriteNode(cur, pos, _runlevel, false, false, false);
            }
            // Ends when the range end was met somewhere below cur, or at E itself. If E is not on
            // this level or below it, the siblings simply run out.
            if (ended || cur == E) break;
        }
    } catch (...) {
        closeOpened();
        throw;
    }
    closeOpened();
    return true;
}

// Writes the characters from start up to but not including endPos. With bWriteSubTexts, runs of
// equal attributes go to WriteCharRange in one piece; otherwise each character is written by
// itself, and a change of attributes is announced before the character that brings it.
bool TWPCustomTextWriter::WriteNodeText(TParagraph* P, int32_t start, int32_t endPos) {
    // The arrays are kept in step with CharCount; a damaged paragraph is
    // written only as far as its arrays reach.
    endPos = std::min<int64_t>(endPos, int64_t(P->CharItem.size()));
    start = std::min(start, endPos);
    // An attribute array shorter than the range is left aside altogether, so that no index is read
    // past its end.
    const bool hasCharAttr = !P->CharAttr.empty() && P->CharAttr.size() >= size_t(endPos);
    auto attrAt = [P](int32_t i) { return P->CharAttr[size_t(i)] & kCharIndexMask; };
    auto objectAt = [P](int32_t i) { return P->IsCharObject(i) ? P->GetObjectRef(i) : nullptr; };
    auto skipped = [this](const TWPTextObj* o) {
        return (o->ObjType() == wpobjMergeField && Switches.FOptNoMergeFields) ||
               (o->ObjType() == wpobjHyperlink && Switches.FOptNoHyperlinks) ||
               (o->ObjType() == wpobjBookmark && Switches.FOptNoBookmarks);
    };

    if (bWriteSubTexts) {
        // Where no character is left, as in an empty paragraph, the paragraph's own LoadedCharAttr
        // stands in.
        last_charattr_index = start < P->CharCount
                                  ? (size_t(start) < P->CharAttr.size() ? attrAt(start) : 0)
                                  : P->LoadedCharAttr();
        int32_t runStart = -1;
        uint32_t runIndex = 0;
        // Goes one step past the last character to write out the final run. Indexes 5, 5, 7 give
        // characters 0 to 1 with 5 when i is 2, and character 2 with 7 when i is 3.
        for (int32_t i = start; i <= endPos; ++i) {
            TWPTextObj* obj = i < endPos ? objectAt(i) : nullptr;
            const uint32_t idx = (i < endPos && hasCharAttr) ? attrAt(i) : 0;
            const bool breaks = i == endPos || obj || (runStart >= 0 && idx != runIndex);
            if (breaks && runStart >= 0) {
                if (!WriteCharRange(P, runStart, runIndex, i - 1)) return false;
                runStart = -1;
            }
            if (i == endPos) break;
            if (obj) {
                WritingPosInPar = i;
                if (!skipped(obj)) WriteObject(obj, P, i);
            } else if (P->CharItem[size_t(i)] > WPObjCharClosing) {
                if (runStart < 0) {
                    runStart = i;
                    runIndex = idx;
                }
            }
        }
        return true;
    }

    size_t lineNr = 0;
    for (int32_t i = start; i < endPos; ++i) {
        WritingPosInPar = i;
        TWPTextObj* obj = objectAt(i);
        // Cleared so that a request left by an earlier object does not skip the text of this one.
        if (obj) SkipToClosingObj = false;
        const uint32_t idx = hasCharAttr ? attrAt(i) : 0;
        // Attribute tags still open are closed before the link, span or bookmark is written;
        // otherwise the two would overlap instead of nesting.
        if (FHyperlinkNoATTR && IsSpanLike(obj)) {
            CloseCharAttrTags();
        } else if (hasCharAttr &&
                   (idx != last_charattr_index || (FSPANnoATTR && obj && obj->IsClosing()))) {
            // For a span, or the opening half of a link, nothing is announced here, as the tags
            // are closed further down just before the object is written. Any other closing half
            // has the tags closed at once.
            const bool spanRule = FSPANnoATTR && obj &&
                                  (obj->ObjType() == wpobjSPANStyle ||
                                   (obj->ObjType() == wpobjHyperlink && !obj->IsClosing()));
            if (!spanRule) {
                if (FSPANnoATTR && obj && obj->IsClosing()) {
                    CloseCharAttrTags();
                } else {
                    // Remembered so that the next characters with this index make no further call.
                    last_charattr_index = idx;
                    if (WriterModes.contains(wpwpMarkCharAttr))
                        MarkCharAttrAt(true, idx, i, P);
                    else
                        UpdateCharAttrEx(idx, P, i);
                }
            }
        }
        const char16_t ch = P->CharItem[size_t(i)];
        if (obj) {
            if (FSPANnoATTR && (obj->ObjType() == wpobjSPANStyle ||
                                obj->ObjType() == wpobjHyperlink || obj->IsOpening()))
                CloseCharAttrTags();
            if (!skipped(obj)) {
                WriteObject(obj, P, i);
                if (SkipToClosingObj && obj->IsOpening()) {
                    // The object wrote the text up to its closing half.
                    int depth = 0;
                    for (int32_t j = i + 1; j < endPos; ++j) {
                        TWPTextObj* o = objectAt(j);
                        if (!o || o->ObjType() != obj->ObjType()) continue;
                        if (o->IsOpening()) ++depth;
                        // Depth counts objects of the same type nested inside. For open, open,
                        // close, close, the first close finds depth 1 and lowers it, and the
                        // second finds 0 and is the partner. The loop then goes on behind it, so
                        // the text between is not written twice. Without a partner before endPos
                        // nothing is skipped.
                        if (o->IsClosing() && depth-- == 0) {
                            i = j;
                            WritingPosInPar = j;
                            WriteObject(o, P, j);
                            break;
                        }
                    }
                }
            }
        } else if (ch != 0 && !(ch <= WPObjCharClosing && P->ObjectSlotCount() > 0)) {
            // The hyphen point belongs to the character that carries the flag, and WriteHyphen is
            // called in front of it.
            if (hasCharAttr && (P->CharAttr[size_t(i)] & WPCharFlagHyphenPoint)) WriteHyphen();
            if (!WriteChar(ch)) break;
        }
        if (Switches.FOptSoftlinebreaks && !P->Lines.empty() && ch != 10 && i + 1 < P->CharCount) {
            // Looks for a layout line that begins with the next character: with lines starting at
            // 0, 40 and 80 a break follows character 39. lineNr only moves forward, as i does, so
            // the lines are gone through once. A stored line break gets no second one, and the
            // last character gets none.
            while (lineNr < P->Lines.size() && P->Lines[lineNr].CharStart <= i)
                ++lineNr;
            if (lineNr < P->Lines.size() && P->Lines[lineNr].CharStart == i + 1) WriteChar(10);
        }
    }
    // Attributes still in force are ended with the paragraph in the two modes that ask for it.
    // Index zero means there is nothing to end.
    if (WriterModes.contains(wpwpMarkCharAttr) && last_charattr_index != 0)
        MarkCharAttrAt(false, last_charattr_index, endPos, P);
    else if (WriterModes.contains(wpwpUpdateCharAttrAtParEnd) && last_charattr_index != 0)
        UpdateCharAttrEx(0, P, P->CharCount);
    return true;
}

// Writes P with what lies below it and, with WithSiblings, the paragraphs after it. True means the
// range end was reached; each caller then stops its loop but still makes the end calls for what it
// opened. Plain writes a table or row as an ordinary paragraph, and NoChildren keeps such a
// paragraph from going on to the levels below.
bool TWPCustomTextWriter::WriteNode(TParagraph* P, int32_t pos, int32_t& runlevel, bool NoChildren,
                                    bool Plain, bool WithSiblings) {
    bool ended = false;
    TWPTextStyle* st = FCurrentStyle;
    while (P && !ended) {
        // _runlevel is the copy that hooks can see and change; the parameter brings it in and
        // takes it back at the end of the loop.
        _runlevel = runlevel;
        if ((Switches.FOptIgnoreCollapsedPar && P->prop.contains(paprIsCollapsed)) ||
            EmptyHtmlLeftover(P)) {
            // A paragraph that is left out can still be the end of the range. Without this test
            // the walk would run on past it.
            if (P == par_e) return true;
            if (!WithSiblings) break;
            P = P->NextPar();
            pos = 0;
            continue;
        }
        const TWPParagraphType type = P->ParagraphType();
        const bool IsCell = !NoChildren && IsRowCell(P);
        if (type == wpIsTable && !Plain && !FDontSeparateTables) {
            ++FATableLevel;
            try {
                // A table that the hook turns down is passed over with all its rows and gets no
                // end call.
                if (WriteTable(P, st, true)) {
                    try {
                        WriteTemplateList(P);
                        for (TParagraph* row = P->ChildPar(); row && !ended; row = row->NextPar()) {
                            // A copy, so each row starts from the table's level and not from where
                            // the row before it left off.
                            int32_t lvl = runlevel;
                            ended = WriteNode(row, 0, lvl, false, false, false);
                        }
                    } catch (...) {
                        WriteTable(P, st, false);
                        throw;
                    }
                    WriteTable(P, st, false);
                }
            } catch (...) {
                FATableLevel = std::max(FATableLevel - 1, 0);
                throw;
            }
            // Bounded at zero in case something called in between has reset the depth.
            FATableLevel = std::max(FATableLevel - 1, 0);
            if (P == par_e) ended = true;
        } else if (type == wpIsTableRow && !Plain && !FDontSeparateTables && P->ChildPar()) {
            // A walk can start at a row with no table opened around it. It then counts as depth
            // one, and only the call that set this takes it back.
            const bool setLevel = FATableLevel == 0;
            if (setLevel) FATableLevel = 1;
            if (!(P->prop.contains(paprIsCollapsed) && Switches.FOptIgnoreCollapsedPar) &&
                WriteRow(P, st, true, false)) {
                try {
                    WriteTemplateList(P);
                    for (TParagraph* c = P->ChildPar(); c && !ended; c = c->NextPar()) {
                        int32_t lvl = runlevel;
                        ended = WriteNode(c, 0, lvl, false, false, false);
                    }
                } catch (...) {
                    WriteRow(P, st, false, false);
                    if (setLevel) FATableLevel = 0;
                    throw;
                }
                WriteRow(P, st, false, false);
            }
            if (setLevel) FATableLevel = 0;
            if (P == par_e) ended = true;
        } else {
            // The cell's calls enclose those of its paragraph and of everything below it, and the
            // closing one is made on the exception path too.
            const bool announceCell = IsCell && (FNeedWriteCell || !FDontSeparateTables);
            if (announceCell) WriteCell(P, st, true);
            try {
                // A cell without text that holds nothing, or a table first, gets no paragraph of
                // its own. Only the cell's calls surround the nested table, so no empty line
                // appears in front of it.
                const bool onlyNestedTable =
                    IsCell && !FDontSeparateTables && P->CharCount == 0 &&
                    (!P->ChildPar() || P->ChildPar()->ParagraphType() == wpIsTable);
                bool started = false;
                if (!onlyNestedTable) {
                    started = WriteParagraphStart(P, type, st);
                    if (started) WriteTemplateList(P);
                }
                const bool isEnd = !Plain && P == par_e;
                // The end position counts in par_e alone; other paragraphs are written to their
                // last character. Clamping keeps it within the text: 25 in a paragraph of 10
                // characters gives 10.
                const int32_t endPos =
                    isEnd ? std::clamp(posinpar_e, 0, P->CharCount) : P->CharCount;
                const int32_t start = std::clamp(pos, 0, P->CharCount);
                // Tells the hooks called during WriteNodeText where they are. It is cleared
                // afterwards so that no pointer to a finished paragraph remains.
                WritingPar = P;
                WritingPosInPar = 0;
                WritingParStyle = P->ABaseStyle();
                ParStart = true;
                WriteNodeText(P, start, endPos);
                WritingPar = nullptr;
                WritingPosInPar = 0;
                WritingParStyle = nullptr;
                if (isEnd) {
                    // A paragraph cut by the selection gets no end call unless
                    // FNeedEndParInSelections asks for one; written in full, it gets one from
                    // writers that are not text writers. The range stops here, so paragraphs below
                    // this one are not written.
                    const bool whole = start == 0 && endPos == P->CharCount;
                    if ((whole && !fIsTextWriter) || FNeedEndParInSelections)
                        WriteParagraphEnd(P, type, true);
                    ended = true;
                } else if (type == wpIsXMLTopLevel || type == wpIsXMLSubLevel ||
                           type == wpIsReportGroup || type == wpIsTextBoxPar) {
                    // For these types the paragraph ends before its children are written, and
                    // WriteLevelEnd closes the level after them.
                    WriteParagraphEnd(P, type, true);
                    for (TParagraph* c = P->ChildPar(); c && !ended; c = c->NextPar()) {
                        int32_t lvl = 0;
                        ended = WriteNode(c, 0, lvl, false, false, false);
                    }
                    WriteLevelEnd(P);
                } else {
                    if (started && (FNeedEndPar || FNeedWriteCell))
                        WriteParagraphEnd(P, type, P != par_e);
                    if (!NoChildren) {
                        for (TParagraph* c = P->ChildPar(); c && !ended; c = c->NextPar()) {
                            // Below a table the run level carries on; below other paragraphs it
                            // begins at zero.
                            int32_t lvl = P->IsTable() ? runlevel : 0;
                            ended = WriteNode(c, 0, lvl, false, false, false);
                        }
                    }
                    // In this mode tables and rows come through this branch as well, so their end
                    // call has to follow the rows or cells below them.
                    if (FDontSeparateTables) WriteParagraphEnd(P, type, P != par_e);
                }
            } catch (...) {
                WritingPar = nullptr;
                if (announceCell) WriteCell(P, st, false);
                throw;
            }
            if (announceCell) WriteCell(P, st, false);
        }
        runlevel = _runlevel;
        if (!WithSiblings || (IsCell && !FDontSeparateTables)) break;
        P = P->NextPar();
        // The start position belongs to the first paragraph only; those after it begin with their
        // first character.
        pos = 0;
    }
    return ended;
}

} // namespace verbora
