// Write primitives of the XML interface: header, tags, escaping.
#include "engine/xml/xml_entities.h"
#include "engine/xml/xml_parser.h"
#include "platform/ascii_case.h"
#include "platform/save_file.h"
#include "platform/streams.h"

#include <QIODevice>

namespace verbora {

namespace {

constexpr char kLineBreak[] = "\r\n";
constexpr char kTagNotWritten[] = "Tag \"%1\" has not be written!";
// Shown to the user when a table or settings file cannot be written.
const QString kCannotCreate = QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden.");
constexpr char kStyleParam[] = "style";

// Appends "&name;".
void AppendEntity(QByteArray& out, const char* name) {
    out.append('&');
    out.append(name);
    out.append(';');
}

// Control characters the reader would drop are written as numeric
// references, which it reads back; tabs and the like survive a round trip.
bool AppendControl(QByteArray& out, unsigned char b) {
    // False leaves the byte to the caller: it is printable, or it has an entity name that the
    // caller writes instead. A byte 9 without such a name would go out as "&#9;".
    if (b >= 32 || XMLEntityNameOfByte(b)) return false;
    out.append("&#");
    out.append(QByteArray::number(int(b)));
    out.append(';');
    return true;
}

// Clears the buffer when leaving, also by an exception.
struct BufferReset {
    // Held by reference, so the buffer must outlive the guard; here it is the writer's own FData.
    QByteArray& buffer;
    ~BufferReset() { buffer.clear(); }
};

} // namespace

// With UseOnlyXMLEntities set, just the bytes listed in the switch become entities and the rest
// pass unchanged. Otherwise every byte that has an entity name is replaced by it.
QByteArray TWPCustomXMLInterface::EscapeText(QByteArrayView s) const {
    QByteArray out;
    // Room for an eighth more than the input, 900 bytes for 800. It is just an estimate, since
    // append grows the array when entities need more.
    out.reserve(s.size() + s.size() / 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        // A zero byte ends the text, and whatever follows it is dropped.
        if (b == 0) break;
        if (AppendControl(out, b)) continue;
        if (UseOnlyXMLEntities) {
            switch (b) {
            case '<':
            case '>':
            case '\n':
            case '\r':
            case '&':
                AppendEntity(out, XMLEntityNameOfByte(b));
                // Continues the byte loop, whereas a break would leave the switch and append the
                // raw byte after its entity.
                continue;
            case '"':
                // In HTML mode a quote stays as it is in running text; inside attributes
                // EscapeAttribute replaces it in either mode.
                if (!HTMLMode) {
                    AppendEntity(out, XMLEntityNameOfByte(b));
                    continue;
                }
                break;
            default:
                break;
            }
            out.append(char(b));
        } else if (const char* name = XMLEntityNameOfByte(b)) {
            AppendEntity(out, name);
        } else {
            out.append(char(b));
        }
    }
    return out;
}

QByteArray TWPCustomXMLInterface::EscapeAttribute(QByteArrayView s) const {
    QByteArray out;
    out.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b != 0 && AppendControl(out, b)) continue;
        switch (b) {
        case '<':
        case '>':
        case '\n':
        case '\r':
        case '&':
        case '"':
            AppendEntity(out, XMLEntityNameOfByte(b));
            break;
        default:
            out.append(char(b));
        }
    }
    return out;
}

// Nothing is escaped here, so the caller must pass finished markup. Plain text belongs in Write.
void TWPCustomXMLInterface::WriteNative(QByteArrayView s) {
    FData.append(s);
}

void TWPCustomXMLInterface::Write(QByteArrayView s) {
    FData.append(EscapeText(s));
}

void TWPCustomXMLInterface::Writeln(QByteArrayView s) {
    if (!s.isEmpty()) Write(s);
    // The break bypasses Write, which would turn its two characters into entities.
    WriteNative(kLineBreak);
}

void TWPCustomXMLInterface::WriteLineBreakIndent(int blanks) {
    WriteNative(kLineBreak);
    if (blanks > 0) FData.append(QByteArray(blanks, ' '));
}

// Each entry is "name=value" or a bare name, and gets a leading blank so that the result can
// follow the tag name directly. Both size=12 and size="12" come out as size="12". Null or empty
// params give an empty array.
QByteArray TWPCustomXMLInterface::EncodeParams(const TWPXMLParams* params) const {
    QByteArray out;
    if (!params) return out;
    for (const QString& entry : *params) {
        if (entry.isEmpty()) continue;
        out.append(' ');
        // The first equals sign splits the entry, so a=b=c has the name a and the value b=c.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // An entry without an equals sign is written as it stands, without escaping.
            out.append(XMLTextToBytes(entry));
            continue;
        }
        QStringView value = QStringView(entry).mid(eq + 1);
        // Values may be stored in quotes; only a surrounding pair is taken
        // off, so that a value that merely ends in a quote keeps it.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        out.append(XMLTextToBytes(QStringView(entry).left(eq)));
        out.append("=\"");
        out.append(EscapeAttribute(XMLTextToBytes(value)));
        out.append('"');
    }
    return out;
}

// The returned id identifies this one stack entry even when tags of the same name are nested. Pass
// it to CloseTagID to close the tag together with everything opened inside it.
int TWPCustomXMLInterface::OpenTag(const QString& tag, const TWPXMLParams* params) {
    const int id = PushTag(tag);
    FData.append('<');
    FData.append(XMLTextToBytes(tag));
    FData.append(EncodeParams(params));
    FData.append('>');
    return id;
}

// The element closes itself, so nothing is pushed on the stack and no CloseTag may follow for it.
void TWPCustomXMLInterface::WriteTag(const QString& tag, const TWPXMLParams* params) {
    FData.append('<');
    FData.append(XMLTextToBytes(tag));
    FData.append(EncodeParams(params));
    FData.append("/>");
    if (WriteIndented)
        WriteLineBreakIndent(Depth());
    else if (_SeparateClosedTags)
        WriteNative(kLineBreak);
}

// Closes from the top of the stack down to the named tag. With a, b and c open, closing b writes
// the end tags of c and b and leaves a open. An empty name closes just the top tag, kAllTags
// empties the stack, and a tag that isn't open throws before anything is written.
void TWPCustomXMLInterface::CloseTag(const QString& tag) {
    if (!TagInStack(tag)) throw EWPException(QString::fromLatin1(kTagNotWritten).arg(tag));
    const bool all = tag == QLatin1String(kAllTags);
    const bool one = tag.isEmpty();
    while (TWPXMLInterfaceStack* top = StackTop()) {
        // Compared before PopOne takes the entry off the stack.
        const bool match = !all && !one && kesto::platform::AsciiSameText(top->Tag, tag);
        const QString closed = PopOne();
        FData.append("</");
        FData.append(XMLTextToBytes(closed));
        FData.append('>');
        // Depth() is read after the pop. When it is 0 the argument is -1, and WriteLineBreakIndent
        // then writes the break without blanks.
        if (WriteIndented) WriteLineBreakIndent(Depth() - 1);
        if (one || match) break;
    }
}

void TWPCustomXMLInterface::CloseTagsDownTo(int id, bool indent) {
    bool found = false;
    for (const auto& e : FStack)
        if (e->ID == id) found = true;
    // Without this check an unknown id would never match, and the loop below would close every
    // open tag. Unlike CloseTag, this returns silently.
    if (!found) return;
    while (TWPXMLInterfaceStack* top = StackTop()) {
        const bool match = top->ID == id;
        const QString closed = PopOne();
        FData.append("</");
        FData.append(XMLTextToBytes(closed));
        FData.append('>');
        if (indent && WriteIndented) WriteLineBreakIndent(Depth() - 1);
        if (match) break;
    }
}

void TWPCustomXMLInterface::CloseTagID(int id) {
    CloseTagsDownTo(id, false);
}

void TWPCustomXMLInterface::CloseAllTags() {
    CloseTag(QLatin1String(kAllTags));
}

QString TWPCustomXMLInterface::CurrentTag() const {
    const TWPXMLInterfaceStack* top = StackTop();
    return top ? top->Tag : QString();
}

// The result points to the shared WorkStringList, so it holds only until the next call and must
// not be deleted. An empty style gives an empty list, for which EncodeParams writes nothing.
TWPXMLParams* TWPCustomXMLInterface::MakeStyleParam(const QString& s) {
    WorkStringList.clear();
    if (!s.isEmpty()) {
        QString v = s;
        // The value is wrapped in double quotes below, so inner ones become single quotes, which
        // CSS accepts equally for strings.
        v.replace(QLatin1Char('"'), QLatin1Char('\''));
        WorkStringList.append(QLatin1String(kStyleParam) + QLatin1String("=\"") + v +
                              QLatin1Char('"'));
    }
    return &WorkStringList;
}

void TWPCustomXMLInterface::DoWriteStart() {
    // Any one of the three flags suppresses the declaration and also the stylesheet instructions,
    // but the OnWriteTextStart handler still runs.
    if (!FNoXMLHeader && !NoXMLHeader && !HTMLMode) {
        if (Encoding.isEmpty())
            FData.append("<?xml version=\"1.0\"?>");
        else
            FData.append("<?xml version=\"1.0\" encoding=\"" + XMLTextToBytes(Encoding) + "\"?>");
        WriteNative(kLineBreak);
        for (int i = 0; i < FStyleSheets.Count(); ++i) {
            const TWPXMLStyleSheet* sheet = FStyleSheets.Items(i);
            if (sheet->Mode == wpcssIgnore) continue;
            if (sheet->URL.isEmpty()) {
                DoError(wpxmlStyleSheetHasNoURL);
                continue;
            }
            FData.append("<?xml-stylesheet type=\"text/css\" href=\"" + XMLTextToBytes(sheet->URL) +
                         "\"?>");
            WriteNative(kLineBreak);
        }
    }
    if (OnWriteTextStart) OnWriteTextStart(this);
}

// SaveToStream calls this once all tags are closed, so what the handler writes directly stands
// after the last end tag.
void TWPCustomXMLInterface::DoWriteEnd() {
    if (OnWriteTextEnd) OnWriteTextEnd(this);
}

void TWPCustomXMLInterface::WriteStylesheets() {
    for (int i = 0; i < FStyleSheets.Count(); ++i) {
        const TWPXMLStyleSheet* sheet = FStyleSheets.Items(i);
        QByteArray media;
        if (!sheet->Media.isEmpty()) media = " media=\"" + XMLTextToBytes(sheet->Media) + '"';
        switch (sheet->Mode) {
        case wpcssSaveAsLink:
            if (sheet->URL.isEmpty()) {
                DoError(wpxmlStyleSheetHasNoURL);
                break;
            }
            FData.append("<link rel=\"stylesheet\" type=\"text/css\" " + media + " href=\"" +
                         XMLTextToBytes(sheet->URL) + "\">");
            WriteNative(kLineBreak);
            break;
        case wpcssEmbedInHTML:
            if (sheet->Sheet.isEmpty()) break;
            FData.append("<style type=\"text/css\"" + media + "><!--");
            WriteNative(kLineBreak);
            // The CSS goes in unescaped, because HTML does not decode entities inside a style
            // element.
            FData.append(sheet->Sheet);
            FData.append("--></style>");
            WriteNative(kLineBreak);
            break;
        case wpcssIgnore:
            break;
        }
    }
}

// Builds the whole document in FData: the start handler writes the content, open tags are closed,
// then the end handler runs. With a null stream the result stays in FData for the caller, who must
// clear it, as SaveToFile and AsString do.
void TWPCustomXMLInterface::SaveToStream(QIODevice* stream) {
    // Anything written before the call is discarded, so content has to come from the handlers.
    FData.clear();
    if (!stream) {
        DoWriteStart();
        CloseTag(QLatin1String(kAllTags));
        DoWriteEnd();
        return;
    }
    BufferReset reset{FData};
    DoWriteStart();
    CloseTag(QLatin1String(kAllTags));
    DoWriteEnd();
    stream->write(FData);
}

void TWPCustomXMLInterface::SaveToFile(const QString& filename) {
    BufferReset reset{FData};
    SaveToStream(nullptr);
    // Written beside and renamed, so a failed write never loses the old file.
    kesto::platform::SaveFile f(filename);
    // A short write counts as a failure too, and then commit is never reached.
    if (!f.open(QIODevice::WriteOnly) || f.write(FData) != FData.size() || !f.commit())
        throw EWPException(kCannotCreate.arg(filename));
}

QByteArray TWPCustomXMLInterface::AsString() {
    BufferReset reset{FData};
    SaveToStream(nullptr);
    // The return value is copied from the member before the guard's destructor clears it, so the
    // caller gets the full text.
    return FData;
}

} // namespace verbora
