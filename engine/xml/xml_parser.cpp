/*
 * Parses XML or HTML-like text and reports it as events. ParseData cuts the buffer into text, tags
 * and comments; ProcessTag turns tags into start and end events and keeps the stack of open
 * elements, whose entries carry a data block and an object pointer for the handlers. Text is
 * handled as windows-1252 characters, one for each byte, so UTF-8 input travels as its single
 * bytes. LoadFromStream starts from an empty stack and calls DoLoaded at the end, also when
 * parsing throws.
 */
#include "engine/xml/xml_parser.h"

#include "engine/xml/xml_entities.h"
#include "platform/ascii_case.h"
#include "platform/codepage.h"

#include <QBuffer>
#include <QFile>

#include <charconv>

namespace verbora {

using kesto::platform::AsciiLower;
using kesto::platform::AsciiSameText;

namespace {

constexpr char kDefaultEncoding[] = "windows-1252";
constexpr char kStackInUse[] = "Stack currently in use!";
// The markup constants lack the leading "<", since the scanner has already stepped over it when it
// compares them.
constexpr char kDocType[] = "!DOCTYPE";
constexpr char kCDataStart[] = "![CDATA[";
constexpr char kCDataEnd[] = "]]>";
constexpr char kXmlDecl[] = "?xml";
constexpr char kXmlStyleSheet[] = "?xml-stylesheet";
constexpr char kEncodingParam[] = "encoding";
constexpr char kHrefParam[] = "href";

// Names that HTML leaves without end tag.
constexpr const char* kHtmlVoidNames[] = {"HR",  "BR",    "META",     "BASEFONT",
                                          "IMG", "INPUT", "!DOCTYPE", "PARAM"};

// One counter for the IDs of all stack entries of the process.
int g_NextStackId = 0;

// IDs stay positive. The sum is unsigned to avoid signed overflow; after 0x7FFFFFFF the mask gives
// 0, which is replaced by 1.
int NextStackId() {
    g_NextStackId = int((unsigned(g_NextStackId) + 1u) & 0x7FFFFFFFu);
    if (g_NextStackId == 0) g_NextStackId = 1;
    return g_NextStackId;
}

// Control characters count as blanks too; the no-break space (160) does not.
inline bool IsBlank(char16_t c) {
    return c <= 32;
}

// ASCII case-insensitive compare with a constant name.
bool SameName(QStringView a, const char* b) {
    qsizetype i = 0;
    for (; i < a.size(); ++i) {
        if (!b[i]) return false;
        if (kesto::platform::AsciiLowerChar(a[i].unicode()) !=
            kesto::platform::AsciiLowerChar(static_cast<unsigned char>(b[i])))
            return false;
    }
    // All of a matched, so the names are equal only if b ends here as well: "href" does not match
    // "hrefs".
    return b[i] == 0;
}

bool IsHtmlVoidName(const QString& name) {
    for (const char* v : kHtmlVoidNames)
        if (SameName(name, v)) return true;
    return false;
}

// Value of the first "name=value" entry of that name (ignoring case).
QString FindParam(const TWPXMLParams* params, const char* name) {
    // The list is null for a tag without parameters. The result is empty both for a missing
    // parameter and for one with an empty value; the callers treat the two alike.
    if (!params) return {};
    for (const QString& e : *params) {
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        if (eq >= 0 && SameName(QStringView(e).left(eq), name)) return e.mid(eq + 1);
    }
    return {};
}

// The integer of a numeric character reference ("#65", "#x41", "#$41"),
// or -1 when it does not read as a positive 32-bit number.
int64_t NumericReference(QStringView digits) {
    QByteArray s = XMLTextToBytes(digits.left(10));
    const char* b = s.constData();
    const char* e = b + s.size();
    bool negative = false;
    if (b < e && (*b == '+' || *b == '-')) negative = (*b++ == '-');
    int base = 10;
    if (b < e && (*b == 'x' || *b == 'X' || *b == '$')) {
        base = 16;
        ++b;
    } else if (e - b > 1 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
        base = 16;
        b += 2;
    }
    if (b == e) return -1;
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(b, e, v, base);
    // The whole text has to be digits: "65a" stops before the end and is refused. "x41" is read in
    // base 16 as 65.
    if (ec != std::errc() || ptr != e || v > INT32_MAX) return -1;
    return negative ? -1 : v;
}

// Appends the UTF-8 form of a code point as one windows-1252 character for each byte, the same
// form in which UTF-8 input arrives. U+20AC becomes the bytes E2 82 AC and so three characters.
void AppendUtf8AsBytes(QString& out, char32_t cp) {
    char buf[4];
    int n;
    if (cp < 0x80) {
        buf[0] = char(cp);
        n = 1;
    } else if (cp < 0x800) {
        buf[0] = char(0xC0 | (cp >> 6));
        buf[1] = char(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        buf[0] = char(0xE0 | (cp >> 12));
        buf[1] = char(0x80 | ((cp >> 6) & 0x3F));
        buf[2] = char(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        buf[0] = char(0xF0 | (cp >> 18));
        buf[1] = char(0x80 | ((cp >> 12) & 0x3F));
        buf[2] = char(0x80 | ((cp >> 6) & 0x3F));
        buf[3] = char(0x80 | (cp & 0x3F));
        n = 4;
    }
    for (int i = 0; i < n; ++i)
        out.append(QChar(kesto::platform::Cp1252ToUnicode(static_cast<unsigned char>(buf[i]))));
}

} // namespace

QString XMLBytesToText(QByteArrayView bytes) {
    return kesto::platform::FromCp1252(bytes);
}
QByteArray XMLTextToBytes(QStringView text) {
    return kesto::platform::ToCp1252(text);
}

// ---------------------------------------------------------------------------
// TWPXMLInterfaceData

void TWPXMLInterfaceData::ReadData(QIODevice* stream) {
    if (Owner) Owner->LoadFromStream(stream);
}

void TWPXMLInterfaceData::WriteData(QIODevice* stream) {
    if (Owner) Owner->SaveToStream(stream);
}

// Copies by writing the source as XML into memory and parsing that, so the target goes through a
// normal load with its events.
void TWPXMLInterfaceData::Assign(const TWPXMLInterfaceData& source) {
    if (!Owner || !source.Owner || &source == this) return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    source.Owner->SaveToStream(&buffer);
    // Writing left the position at the end; without the rewind the load would read nothing.
    buffer.seek(0);
    Owner->LoadFromStream(&buffer);
}

// ---------------------------------------------------------------------------
// TWPCustomXMLInterface: life and switches

TWPCustomXMLInterface::TWPCustomXMLInterface() : Encoding(QLatin1String(kDefaultEncoding)) {}

TWPCustomXMLInterface::~TWPCustomXMLInterface() {
    // Data blocks go through FreeStackData of this class only: a derived
    // class is already gone here.
    FStack.clear();
}

void TWPCustomXMLInterface::SetDataSize(int value) {
    // Open entries already own blocks of the old size, so the size may change only while the stack
    // is empty.
    if (!FStack.empty()) throw EWPException(QLatin1String(kStackInUse));
    if (value < 0) return;
    FDataSize = value;
}

void TWPCustomXMLInterface::Clear() {
    FStyleSheets.Clear();
    Encoding = QLatin1String(kDefaultEncoding);
}

// ---------------------------------------------------------------------------
// Tag stack

int TWPCustomXMLInterface::PushTag(const QString& tag) {
    auto entry = std::make_unique<TWPXMLInterfaceStack>();
    TWPXMLInterfaceStack* outer = StackTop();
    entry->Tag = tag;
    entry->Next = outer;
    entry->ID = NextStackId();
    if (FDataSize > 0) {
        entry->Data.assign(size_t(FDataSize), 0);
        // The inner tag starts with a copy of the outer tag's block, so settings are inherited,
        // and changes made inside vanish when the tag is popped. The copy is bytewise: a pointer
        // kept in the block is then held by both entries.
        if (outer && outer->Data.size() == entry->Data.size())
            std::copy(outer->Data.begin(), outer->Data.end(), entry->Data.begin());
    }
    if (outer) entry->Obj = outer->Obj;
    // Read before the move, which leaves entry null.
    const int id = entry->ID;
    FStack.push_back(std::move(entry));
    return id;
}

bool TWPCustomXMLInterface::TagInStack(const QString& tag) const {
    // An empty name means the innermost tag and kAllTags the whole stack. Both count as present
    // even when nothing is open; PopTags copes with that.
    if (tag.isEmpty() || tag == QLatin1String(kAllTags)) return true;
    for (const auto& e : FStack)
        if (AsciiSameText(e->Tag, tag)) return true;
    return false;
}

QString TWPCustomXMLInterface::PopOne() {
    TWPXMLInterfaceStack* top = StackTop();
    if (!top) return {};
    // The hook has to run while the block still exists, and the name is copied before pop_back
    // destroys the entry.
    if (!top->Data.empty()) FreeStackData(top);
    QString tag = top->Tag;
    FStack.pop_back();
    return tag;
}

void TWPCustomXMLInterface::PopTags(const QString& tag) {
    // Without this test a name that is not open would make the loop below empty the whole stack.
    if (!TagInStack(tag)) return;
    if (tag.isEmpty()) {
        PopOne();
        return;
    }
    if (tag == QLatin1String(kAllTags)) {
        while (!FStack.empty())
            PopOne();
        return;
    }
    // Removes the innermost match and whatever is open inside it: with a, b and c open, "b"
    // removes c and b. No end events are raised here; ProcessTag does that for parsed tags.
    while (!FStack.empty()) {
        const bool match = AsciiSameText(FStack.back()->Tag, tag);
        PopOne();
        if (match) break;
    }
}

uint8_t* TWPCustomXMLInterface::Stack() {
    TWPXMLInterfaceStack* top = StackTop();
    return (top && !top->Data.empty()) ? top->Data.data() : nullptr;
}

void* TWPCustomXMLInterface::ObjectStack() const {
    TWPXMLInterfaceStack* top = StackTop();
    return top ? top->Obj : nullptr;
}

void TWPCustomXMLInterface::SetObjectStack(void* obj) {
    if (TWPXMLInterfaceStack* top = StackTop()) top->Obj = obj;
}

// ---------------------------------------------------------------------------
// Loading

void TWPCustomXMLInterface::LoadFromStream(QIODevice* stream) {
    PopTags(QLatin1String(kAllTags));
    // A null stream means that FData already holds the text; SetAsString relies on this.
    if (stream) FData = stream->readAll();
    try {
        ParseData();
    } catch (...) {
        // Tags left open by the failed parse would otherwise be closed by
        // the next write.
        PopTags(QLatin1String(kAllTags));
        DoLoaded();
        throw;
    }
    DoLoaded();
}

void TWPCustomXMLInterface::LoadFromFile(const QString& filename) {
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly))
        throw EWPException(QString::fromLatin1(kCannotOpen).arg(filename));
    LoadFromStream(&f);
}

void TWPCustomXMLInterface::SetAsString(const QByteArray& text) {
    FData = text;
    LoadFromStream(nullptr);
}

// ---------------------------------------------------------------------------
// Scanning

void TWPCustomXMLInterface::ParseData() {
    enum class State { Text, Tag, Comment };
    // Work on a copy: event handlers may touch the buffer.
    const QByteArray input = FData;
    const auto* p = reinterpret_cast<const unsigned char*>(input.constData());
    // A zero byte ends the document; what follows it is not scanned.
    qsizetype end = input.indexOf('\0');
    if (end < 0) end = input.size();

    State state = State::Text;
    qsizetype start = 0;
    unsigned char last = 0;

    // Passes on the piece from..to, with to excluded. An empty piece raises no event. For comments
    // the closing dashes and the blanks at both ends are cut first, so "<!-- note -->" reports
    // "note".
    auto flush = [&](State kind, qsizetype from, qsizetype to) {
        if (kind == State::Comment) {
            while (to > from && (p[to - 1] == '-' || p[to - 1] <= 32))
                --to;
            while (from < to && p[from] <= 32)
                ++from;
        }
        if (to <= from) return;
        // DoError reports this offset, so it has to be set before the handlers run.
        FPosInData = int(from);
        QString text = XMLBytesToText(QByteArrayView(input.constData() + from, to - from));
        switch (kind) {
        case State::Text:
            DecodeEntities(text);
            DoText(text);
            break;
        case State::Tag:
            ProcessTag(text);
            break;
        case State::Comment:
            DoComment(text);
            break;
        }
    };

    qsizetype i = 0;
    while (i < end) {
        const unsigned char c = p[i];
        if (state == State::Text && c == '<') {
            flush(State::Text, start, i);
            ++i;
            // Line breaks between "<" and the name are skipped, because a tag text that starts
            // with a blank has no name and would be dropped.
            while (i < end && (p[i] == '\r' || p[i] == '\n'))
                ++i;
            const qsizetype docLen = qsizetype(sizeof(kDocType) - 1);
            // DOCTYPE and CDATA are tested before the general "!" case below, which would take
            // both for comments.
            if (end - i >= docLen && std::equal(kDocType, kDocType + docLen, p + i)) {
                // The declaration and its internal subset produce no event.
                i += docLen;
                bool inSubset = false;
                while (i < end) {
                    // Declarations inside the brackets have their own ">", so that character ends
                    // the DOCTYPE only outside them.
                    if (inSubset) {
                        if (p[i] == ']') inSubset = false;
                    } else if (p[i] == '[') {
                        inSubset = true;
                    } else if (p[i] == '>') {
                        break;
                    }
                    ++i;
                }
                if (i < end) ++i;
                start = i;
                last = '>';
                continue;
            }
            const qsizetype cdataLen = qsizetype(sizeof(kCDataStart) - 1);
            if (end - i >= cdataLen && std::equal(kCDataStart, kCDataStart + cdataLen, p + i)) {
                // Character data taken as it stands, up to "]]>" (or the
                // end of the input). Without this a CDATA section would run
                // as a comment over the rest of the document.
                i += cdataLen;
                // The view stops at end, so a "]]>" behind a zero byte is not found.
                qsizetype close = QByteArrayView(input.constData(), end).indexOf(kCDataEnd, i);
                if (close < 0) close = end;
                if (close > i) {
                    FPosInData = int(i);
                    // This path skips DecodeEntities, which otherwise resets the flag; without the
                    // reset the value of an earlier text would remain.
                    FHasUTF8 = false;
                    DoText(XMLBytesToText(QByteArrayView(input.constData() + i, close - i)));
                }
                i = close < end ? close + 3 : end;
                start = i;
                last = '>';
                continue;
            }
            if (i < end && p[i] == '!') {
                ++i;
                while (i < end && p[i] == '-')
                    ++i;
                state = State::Comment;
                // Counts the opening dashes as a possible end, so that the empty comment "<!-->"
                // closes at once.
                last = '-';
                start = i;
                continue;
            }
            state = State::Tag;
            start = i;
            continue;
        }
        // In a comment ">" counts only right after a dash, so "<!-- a > b -->" stays one comment.
        // In plain text it is an ordinary character.
        if (c == '>' && (state == State::Tag || (state == State::Comment && last == '-'))) {
            flush(state, start, i);
            state = State::Text;
            start = i + 1;
        }
        last = c;
        ++i;
    }
    // Input that stops inside a tag or comment still delivers that last piece.
    flush(state, start, end);

    if (!FStack.empty()) {
        FPosInData = int(input.size());
        DoError(wpxmlUnexpectedEndOfFile);
        // Every pass closes the innermost element; a handler that keeps
        // opening tags cannot make this loop forever.
        qsizetype guard = qsizetype(FStack.size()) * 2 + 16;
        while (!FStack.empty() && guard-- > 0)
            ProcessTag(QLatin1Char('/') + FStack.back()->Tag);
    }
}

void TWPCustomXMLInterface::ProcessTag(const QString& tagText) {
    if (tagText.isEmpty()) return;
    if (tagText.at(0) == QLatin1Char('/')) {
        const QString name = tagText.mid(1);
        qsizetype match = -1;
        // Searches from the innermost element outwards, so of nested elements with the same name
        // the inner one is closed.
        for (qsizetype k = qsizetype(FStack.size()) - 1; k >= 0; --k)
            if (AsciiSameText(FStack[size_t(k)]->Tag, name)) {
                match = k;
                break;
            }
        if (match < 0) {
            DoError(wpxmlErrCloseTagIgnored);
            return;
        }
        qsizetype pops = qsizetype(FStack.size()) - match;
        // Closes the elements inside the match as well. With a, b and c open, "/a" gives three
        // pops: c and b each report a missing close tag, a does not.
        while (pops-- > 0 && !FStack.empty()) {
            if (pops > 0) DoError(wpxmlErrMissingCloseTags);
            // The error handler may have emptied the stack.
            if (FStack.empty()) break;
            // The entry is popped before the event, so an end handler sees the enclosing element
            // on top of the stack.
            DoEndTag(PopOne());
        }
        return;
    }

    QStringView text(tagText);
    bool closed = false;
    if (text.endsWith(QLatin1Char('/'))) {
        closed = true;
        text.chop(1);
    }
    qsizetype cut = 0;
    while (cut < text.size() && !IsBlank(text[cut].unicode()))
        ++cut;
    const QString name = text.left(cut).trimmed().toString();
    std::unique_ptr<TWPXMLParams> params;
    // Stays null when nothing follows the name, so start handlers have to expect a null list.
    if (cut < text.size()) params = ParseTagParams(text.mid(cut + 1));

    // A tag without a name ("< a>", "<>") would make a nameless node, which
    // a tree takes for text and whose children it could never write.
    if (name.isEmpty()) return;
    // The name is looked up in lower case, so IgnoredTags has to hold lower-case names.
    if (!IgnoredTags.isEmpty() && IgnoredTags.contains(AsciiLower(name))) return;
    // Such tags have no end tag; left open, they would take the following content as their
    // children.
    if (HTMLMode && IsHtmlVoidName(name)) closed = true;
    if (SameName(name, kXmlDecl)) {
        const QString enc = FindParam(params.get(), kEncodingParam);
        if (!enc.isEmpty()) {
            // Lowered first, since the search for "utf8" and "utf-8" respects case. No bytes are
            // converted here; FUTF8 lets DecodeEntities write characters above 255 as UTF-8 bytes.
            Encoding = AsciiLower(enc);
            if (Encoding.contains(QLatin1String("utf8")) ||
                Encoding.contains(QLatin1String("utf-8")))
                FUTF8 = true;
        }
        return;
    }
    if (SameName(name, kXmlStyleSheet)) {
        const QString href = FindParam(params.get(), kHrefParam);
        if (!href.isEmpty()) {
            TWPXMLStyleSheet* sheet = FStyleSheets.Add();
            sheet->URL = href;
            sheet->Mode = wpcssSaveAsLink;
        }
        return;
    }
    // At the limit an element is reported as closed and not pushed, so parsing cannot push the
    // stack beyond MaxDepth.
    if (!closed && int(FStack.size()) >= MaxDepth) {
        DoError(wpxmlErrTooDeeplyNested);
        closed = true;
    }
    // Pushed before the event, so the start handler finds the element's own entry through Stack
    // and ObjectStack. The list goes by reference to its unique_ptr, which lets a handler take it
    // over.
    if (!closed) PushTag(name);
    DoStartTag(name, params, closed);
}

std::unique_ptr<TWPXMLParams> TWPCustomXMLInterface::ParseTagParams(QStringView text) {
    if (text.isEmpty()) return nullptr;
    auto result = std::make_unique<TWPXMLParams>();
    // Only the first quote kind found groups; the other is an ordinary
    // character. Stored files rely on that.
    QChar quote = QLatin1Char('"');
    for (QChar ch : text)
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            quote = ch;
            break;
        }

    auto addItem = [&](QStringView item) {
        while (!item.isEmpty() && IsBlank(item.front().unicode()))
            item = item.mid(1);
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // Items without "=" are dropped, such as a bare "checked" or the "?" that ends an XML
        // declaration.
        if (eq < 0) return;
        const QStringView name = item.left(eq);
        QStringView raw = item.mid(eq + 1);
        QString value;
        if (raw != QLatin1String("\"\"") && raw != QLatin1String("''")) {
            auto isQuote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
            if (!raw.isEmpty() && isQuote(raw.front())) raw = raw.mid(1);
            if (!raw.isEmpty() && isQuote(raw.back())) raw.chop(1);
            value = raw.toString();
            if (value.contains(QLatin1Char('&'))) DecodeEntities(value);
        }
        // An empty value is kept as "name=" only when LoadEmptyParams is set; otherwise the
        // parameter disappears.
        if (!value.isEmpty() || LoadEmptyParams)
            result->append(name.toString() + QLatin1Char('=') + value);
    };

    bool inQuote = false;
    qsizetype itemStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (inQuote) {
            if (ch == quote) {
                inQuote = false;
                // The closing quote ends the item even without a blank behind it. From a="1 2" b=3
                // come the entries "a=1 2" and "b=3", as the blank inside the quotes does not
                // split.
                addItem(text.mid(itemStart, i + 1 - itemStart));
                itemStart = i + 1;
            }
        } else if (IsBlank(ch.unicode())) {
            if (i > itemStart) addItem(text.mid(itemStart, i - itemStart));
            itemStart = i + 1;
        } else if (ch == quote) {
            inQuote = true;
        }
    }
    // Catches a last item without quotes, or one whose closing quote is absent.
    if (itemStart < text.size()) addItem(text.mid(itemStart));
    return result;
}

void TWPCustomXMLInterface::DecodeEntities(QString& text) {
    FHasUTF8 = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Nothing to do for most texts.
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 32 || c == u'&') break;
    }
    if (i == n) return;

    QString out;
    out.reserve(n);
    out.append(QStringView(text).left(i));
    const QChar* s = text.constData();
    while (i < n) {
        const char16_t c = s[i].unicode();
        // Raw control characters, line breaks and tabs among them, are dropped: a line break
        // between "a" and "b" leaves "ab". A reference such as "&#10;" still yields one, since its
        // result is appended directly.
        if (c < 32) {
            ++i;
            continue;
        }
        if (c != u'&') {
            out.append(s[i]);
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && s[j] != QLatin1Char(';') && !IsBlank(s[j].unicode()))
            ++j;
        if (j < n && s[j] != QLatin1Char(';')) {
            // A blank or control character ends the name: the "&" is an
            // ordinary character, and so is every "&" up to that character,
            // since each of them would end at the same place. Copying the run
            // at once keeps decoding linear.
            out.append(QStringView(text).mid(i, j - i));
            i = j;
            continue;
        }
        const QStringView name = QStringView(text).mid(i + 1, j - i - 1);
        // Steps over the semicolon. A name that runs to the end of the text is decoded without
        // one, so a final "&amp" still gives "&".
        i = (j < n) ? j + 1 : n;
        if (!name.isEmpty() && name.front() == QLatin1Char('#')) {
            const int64_t v = NumericReference(name.mid(1));
            if (v <= 0) {
                out.append(QLatin1Char('?'));
            } else if (v <= 255) {
                // Values up to 255 are taken as windows-1252 bytes, not as code points: "&#128;"
                // gives the euro sign.
                out.append(QChar(kesto::platform::Cp1252ToUnicode(static_cast<unsigned char>(v))));
            } else if (!FUTF8 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
                // The 8-bit text cannot hold it.
                out.append(QLatin1Char('?'));
            } else {
                AppendUtf8AsBytes(out, char32_t(v));
                FHasUTF8 = true;
            }
        } else {
            const int code = XMLEntityCode(name);
            out.append(code < 0 ? QChar(u'?') : QChar(char16_t(code)));
        }
    }
    text = std::move(out);
}

// ---------------------------------------------------------------------------
// Events

void TWPCustomXMLInterface::DoStartTag(const QString& tagName,
                                       std::unique_ptr<TWPXMLParams>& params, bool isClosed) {
    if (OnStartTag) OnStartTag(this, tagName, params, isClosed);
}

void TWPCustomXMLInterface::DoEndTag(const QString& tagName) {
    if (OnEndTag) OnEndTag(this, tagName);
}

void TWPCustomXMLInterface::DoComment(const QString& text) {
    if (OnComment) OnComment(this, text);
}

void TWPCustomXMLInterface::DoText(const QString& text) {
    if (OnText) OnText(this, text);
}

void TWPCustomXMLInterface::DoError(TWPXMLError error) {
    // The position is the start of the piece in hand, for a tag the byte behind "<" and any line
    // breaks; at the end of the input it is the buffer's size.
    if (OnError) OnError(this, error, FPosInData);
}

void TWPCustomXMLInterface::DoLoaded() {
    if (OnLoaded) OnLoaded(this);
}

// PopOne calls this for entries with a data block, just before the block goes. An override that
// frees something the block points to has to allow for inner entries holding copies of the same
// pointer.
void TWPCustomXMLInterface::FreeStackData(TWPXMLInterfaceStack*) {}

} // namespace verbora
