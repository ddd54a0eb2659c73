// Embedded objects: the class-name header, the published properties in the
// binary component stream form, and reading an object stream.
#include "engine/model/colors_text.h"
#include "engine/model/document_link.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_object_kinds.h"
#include "platform/codepage.h"

#include <QIODevice>
#include <QtEndian>

namespace verbora {

using kesto::platform::FromCp1252;
using kesto::platform::ToCp1252;

namespace {

// Value kinds of the component stream.
enum ValueType : uint8_t {
    // These numbers are the bytes stored in the stream, so they cannot be renumbered. Zero also
    // serves as the end mark of lists and collections.
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

constexpr char kSignature[] = "TPF0";
// Nesting of lists and collections a reader follows before it gives up.
constexpr int kMaxDepth = 32;

// Indexed by the value of TWPObjectWriteRTFMode in both writing and reading, so the order here
// must follow that enumeration.
const char* const kWriteRTFModeNames[] = {"wobAutomatic", "wobOnlyStandard", "wobOnlyRTF",
                                          "wobBoth"};

// Reads from a byte array; every read checks the remaining length, so a
// malformed block only ends the reading.
class BlockReader {
public:
    // Keeps a reference, not a copy: the array must outlive the reader.
    explicit BlockReader(const QByteArray& data) : FData(data) {}
    qsizetype Pos() const { return FPos; }
    bool U8(uint8_t& v) {
        if (FPos >= FData.size()) return false;
        v = uint8_t(FData[FPos++]);
        return true;
    }
    bool Peek(uint8_t& v) const {
        if (FPos >= FData.size()) return false;
        v = uint8_t(FData[FPos]);
        return true;
    }
    bool Bytes(int64_t n, QByteArray& out) {
        // Comparing n with what is left, instead of adding it to the position, cannot overflow.
        // Lengths come from the input as signed numbers, so negative ones are refused here as
        // well.
        if (n < 0 || n > FData.size() - FPos) return false;
        out = FData.mid(FPos, qsizetype(n));
        FPos += qsizetype(n);
        return true;
    }
    bool Skip(int64_t n) {
        if (n < 0 || n > FData.size() - FPos) return false;
        FPos += qsizetype(n);
        return true;
    }
    bool I32(int32_t& v) {
        QByteArray b;
        if (!Bytes(4, b)) return false;
        v = qFromLittleEndian<int32_t>(b.constData());
        return true;
    }
    // One length byte, then up to 255 characters without a closing zero.
    bool ShortString(QByteArray& s) {
        uint8_t len = 0;
        return U8(len) && Bytes(len, s);
    }
    // An integer value of any width.
    bool Integer(uint8_t type, int64_t& v) {
        QByteArray b;
        switch (type) {
        case vaInt8:
            if (!Bytes(1, b)) return false;
            // The cast keeps the sign: a stored byte FF reads as -1.
            v = int8_t(b[0]);
            return true;
        case vaInt16:
            if (!Bytes(2, b)) return false;
            v = qFromLittleEndian<int16_t>(b.constData());
            return true;
        case vaInt32:
            if (!Bytes(4, b)) return false;
            v = qFromLittleEndian<int32_t>(b.constData());
            return true;
        case vaInt64:
            if (!Bytes(8, b)) return false;
            v = qFromLittleEndian<int64_t>(b.constData());
            return true;
        default:
            // Nothing has been consumed for a kind that is not an integer, so the caller can still
            // hand the same type to SkipValue.
            return false;
        }
    }
    // A text value of any of the string kinds.
    bool Text(uint8_t type, QString& s) {
        QByteArray b;
        int32_t len = 0;
        switch (type) {
        case vaString:
        case vaIdent:
            if (!ShortString(b)) return false;
            s = FromCp1252(b);
            return true;
        case vaLString:
            if (!I32(len) || !Bytes(len, b)) return false;
            s = FromCp1252(b);
            return true;
        case vaUTF8String:
            if (!I32(len) || !Bytes(len, b)) return false;
            s = QString::fromUtf8(b);
            return true;
        case vaWString:
            // The length counts UTF-16 units, not bytes. It is widened before doubling so that a
            // huge value fails the length check instead of wrapping, and it is checked before the
            // string is resized.
            if (!I32(len) || len < 0 || !Bytes(int64_t(len) * 2, b)) return false;
            s.resize(len);
            for (int32_t i = 0; i < len; ++i)
                s[i] = QChar(qFromLittleEndian<uint16_t>(b.constData() + 2 * i));
            return true;
        default:
            return false;
        }
    }
    // Skips the value of the given kind.
    bool SkipValue(uint8_t type, int depth) {
        // Lists and collections call back into this method, so the limit keeps deeply nested input
        // from exhausting the stack.
        if (depth > kMaxDepth) return false;
        int64_t i = 0;
        int32_t len = 0;
        QString text;
        QByteArray b;
        switch (type) {
        case vaNull:
        case vaFalse:
        case vaTrue:
        case vaNil:
            return true;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            return Integer(type, i);
        case vaExtended:
            // The extended floating-point format takes ten bytes.
            return Skip(10);
        case vaSingle:
            return Skip(4);
        case vaCurrency:
        case vaDate:
        case vaDouble:
            return Skip(8);
        case vaString:
        case vaIdent:
        case vaLString:
        case vaUTF8String:
        case vaWString:
            return Text(type, text);
        case vaBinary:
            return I32(len) && Skip(len);
        case vaSet:
            // A set is a row of short strings closed by an empty one.
            for (;;) {
                if (!ShortString(b)) return false;
                if (b.isEmpty()) return true;
            }
        case vaList:
            // Each element carries its own type byte, and a null type closes the list.
            for (;;) {
                uint8_t t = 0;
                if (!U8(t)) return false;
                if (t == vaNull) return true;
                if (!SkipValue(t, depth + 1)) return false;
            }
        case vaCollection:
            // Each item may start with an integer, its index; then comes a list mark and the
            // item's properties up to an empty name. A null type in place of an item closes the
            // collection.
            for (;;) {
                uint8_t t = 0;
                if (!U8(t)) return false;
                if (t == vaNull) return true;
                if (t == vaInt8 || t == vaInt16 || t == vaInt32) {
                    // After the index the next byte goes into t again, so that the check below
                    // sees the list mark in both cases.
                    if (!Integer(t, i) || !U8(t)) return false;
                }
                if (t != vaList || !SkipProperties(depth + 1)) return false;
            }
        default:
            return false;
        }
    }
    // Properties up to the empty name that ends them.
    bool SkipProperties(int depth) {
        // Each property is a name, a type byte and a value. The depth is passed on unchanged
        // because the collection that led here has already raised it.
        for (;;) {
            QByteArray name;
            uint8_t t = 0;
            if (!ShortString(name)) return false;
            if (name.isEmpty()) return true;
            if (!U8(t) || !SkipValue(t, depth)) return false;
        }
    }

private:
    const QByteArray& FData;
    qsizetype FPos = 0;
};

void PutShortString(QByteArray& out, const QByteArray& s) {
    // The length has to fit one byte, so longer texts lose their tail. PutText chooses another
    // form before it comes to that.
    const QByteArray cut = s.left(255);
    out.append(char(cut.size()));
    out.append(cut);
}

// Uses the narrowest form that holds the value, after its type byte: 100 takes two bytes in all,
// 1440 three (03 A0 05) and 70000 five.
void PutInteger(QByteArray& out, int32_t v) {
    char b[4];
    if (v >= -128 && v <= 127) {
        out.append(char(vaInt8));
        out.append(char(int8_t(v)));
    } else if (v >= -32768 && v <= 32767) {
        out.append(char(vaInt16));
        qToLittleEndian<int16_t>(int16_t(v), b);
        out.append(b, 2);
    } else {
        out.append(char(vaInt32));
        qToLittleEndian<int32_t>(v, b);
        out.append(b, 4);
    }
}

void PutText(QByteArray& out, const QString& s) {
    bool lossy = false;
    // Tries the ANSI code page first, and its result is used only if every character had a code
    // there. Such text goes out as a short string up to 255 bytes and as a long string beyond.
    const QByteArray ansi = ToCp1252(s, '?', &lossy);
    char b[4];
    if (!lossy && ansi.size() <= 255) {
        out.append(char(vaString));
        PutShortString(out, ansi);
    } else if (!lossy) {
        out.append(char(vaLString));
        qToLittleEndian<int32_t>(int32_t(ansi.size()), b);
        out.append(b, 4);
        out.append(ansi);
    } else {
        // UTF-16 as it stands, so that any text reads back unchanged.
        out.append(char(vaWString));
        // The count of UTF-16 units, as the reader's Text expects, and not the number of bytes.
        qToLittleEndian<int32_t>(int32_t(s.size()), b);
        out.append(b, 4);
        for (QChar c : s) {
            qToLittleEndian<uint16_t>(c.unicode(), b);
            out.append(b, 2);
        }
    }
}

void PutProperty(QByteArray& out, const char* name) {
    PutShortString(out, QByteArray(name));
}

// One typed property with its name, unless it is not to be stored.
void PutTypedProperty(QByteArray& out, const TWPObjectProperty& prop) {
    // A property without a Stored function is written; one with it decides for itself.
    if (!prop.Name || (prop.Stored && !prop.Stored())) return;
    if (prop.Kind == TWPObjectPropertyKind::Strings) {
        if (!prop.GetStrings) return;
        const QStringList lines = prop.GetStrings();
        // An empty list leaves no trace in the stream, so a reader keeps whatever list its object
        // already has.
        if (lines.isEmpty()) return;
        // The suffix is part of the stored name, and ReadProperties adds the same suffix when it
        // looks for a property of this kind.
        PutProperty(out, (QByteArray(prop.Name) + ".Strings").constData());
        out.append(char(vaList));
        for (const QString& line : lines)
            PutText(out, line);
        out.append(char(vaNull));
        return;
    }
    if (!prop.Get) return;
    const int64_t v = prop.Get();
    switch (prop.Kind) {
    case TWPObjectPropertyKind::Integer:
        PutProperty(out, prop.Name);
        PutInteger(out, int32_t(v));
        break;
    case TWPObjectPropertyKind::Boolean:
        PutProperty(out, prop.Name);
        out.append(char(v ? vaTrue : vaFalse));
        break;
    case TWPObjectPropertyKind::Color: {
        PutProperty(out, prop.Name);
        TColor color = TColor(uint32_t(v));
        const QString ident = ColorToIdentString(color);
        // A leading dollar sign marks a colour that has no name but only a number, and that is
        // stored as an integer with the same 32 bits.
        if (ident.startsWith(QLatin1Char('$'))) {
            PutInteger(out, int32_t(uint32_t(color)));
        } else {
            out.append(char(vaIdent));
            PutShortString(out, ident.toLatin1());
        }
        break;
    }
    case TWPObjectPropertyKind::Enumeration:
        // A value without an identifier cannot be written in this form.
        if (v < 0 || v >= int64_t(prop.Names.size())) return;
        PutProperty(out, prop.Name);
        out.append(char(vaIdent));
        PutShortString(out, QByteArray(prop.Names[size_t(v)]));
        break;
    case TWPObjectPropertyKind::Set:
        PutProperty(out, prop.Name);
        out.append(char(vaSet));
        // Bit i stands for the name at index i, so a value of 5 writes the names 0 and 2. A 64-bit
        // value has no room for more than 64 names.
        for (size_t i = 0; i < prop.Names.size() && i < 64; ++i)
            if (uint64_t(v) & (uint64_t(1) << i)) PutShortString(out, QByteArray(prop.Names[i]));
        // The empty name that closes the set; it is needed even when no bit is on.
        out.append('\0');
        break;
    case TWPObjectPropertyKind::Strings: // written above
        break;
    }
}

// Finds the index of an identifier among the names (case ignored); -1 when
// none matches.
int64_t IdentIndex(const std::vector<const char*>& names, const QByteArray& ident) {
    for (size_t i = 0; i < names.size(); ++i)
        if (ident.compare(QByteArray(names[i]), Qt::CaseInsensitive) == 0) return int64_t(i);
    return -1;
}

// Reads the value of a typed property into it; false when the block ends.
// A value of another kind is skipped and leaves the property alone.
bool ReadTypedProperty(BlockReader& r, uint8_t type, const TWPObjectProperty& prop) {
    int64_t number = 0;
    QString text;
    QByteArray ident;
    switch (prop.Kind) {
    case TWPObjectPropertyKind::Integer:
        if (!r.Integer(type, number)) return r.SkipValue(type, 0);
        // The value has been consumed by now, so a property without a setter still leaves the
        // reader at the next name.
        if (prop.Set) prop.Set(int32_t(number));
        return true;
    case TWPObjectPropertyKind::Boolean:
        if (type != vaTrue && type != vaFalse) return r.SkipValue(type, 0);
        if (prop.Set) prop.Set(type == vaTrue ? 1 : 0);
        return true;
    case TWPObjectPropertyKind::Color:
        if (type == vaIdent) {
            if (!r.Text(type, text)) return false;
            TColor color = 0;
            // An unknown colour name is read past and changes nothing.
            if (IdentToColor(text, color) && prop.Set) prop.Set(int64_t(uint32_t(color)));
            return true;
        }
        if (!r.Integer(type, number)) return r.SkipValue(type, 0);
        // Going through the unsigned type prevents sign extension: a stored -1 arrives as
        // 4294967295, the same form that named colours use.
        if (prop.Set) prop.Set(int64_t(uint32_t(int32_t(number))));
        return true;
    case TWPObjectPropertyKind::Enumeration:
        if (type != vaIdent) return r.SkipValue(type, 0);
        if (!r.ShortString(ident)) return false;
        // An identifier that is not among the names leaves the property as it was.
        if (const int64_t i = IdentIndex(prop.Names, ident); i >= 0 && prop.Set) prop.Set(i);
        return true;
    case TWPObjectPropertyKind::Strings: {
        if (type != vaList) return r.SkipValue(type, 0);
        QStringList lines;
        for (;;) {
            uint8_t t = 0;
            if (!r.U8(t)) return false;
            if (t == vaNull) break;
            // Only texts belong in the list; anything else ends the block.
            if (t == vaIdent || !r.Text(t, text)) return false;
            lines.append(text);
        }
        // Handed over only when the end mark was reached, so a list that breaks off does not
        // replace the old lines.
        if (prop.SetStrings) prop.SetStrings(lines);
        return true;
    }
    case TWPObjectPropertyKind::Set: {
        if (type != vaSet) return r.SkipValue(type, 0);
        uint64_t bits = 0;
        for (;;) {
            if (!r.ShortString(ident)) return false;
            if (ident.isEmpty()) break;
            // Unknown names in the set are ignored while the known ones still count.
            if (const int64_t i = IdentIndex(prop.Names, ident); i >= 0 && i < 64)
                bits |= uint64_t(1) << i;
        }
        if (prop.Set) prop.Set(int64_t(bits));
        return true;
    }
    }
    return r.SkipValue(type, 0);
}
} // namespace

// Writes a two-byte tag, a two-byte length that includes the closing zero, the name and the zero.
// For "TWPObject" the length is 10.
void WriteClassNameHeader(const QString& name, QIODevice* stream) {
    if (!stream) return;
    // With the zero this makes at most 99 bytes, the largest length ReadClassNameHeader accepts.
    const QByteArray ansi = ToCp1252(name).left(98);
    char b[2];
    QByteArray out;
    qToLittleEndian<uint16_t>(WPClassNameHeaderTag, b);
    out.append(b, 2);
    qToLittleEndian<uint16_t>(uint16_t(ansi.size() + 1), b);
    out.append(b, 2);
    out.append(ansi);
    out.append('\0');
    stream->write(out);
}

// An empty result stands for every failure: no stream, a short read, a wrong tag or a length out
// of range. The bytes read so far stay consumed, so a caller that wants them again has to seek
// back.
QString ReadClassNameHeader(QIODevice* stream) {
    if (!stream) return QString();
    const QByteArray head = stream->read(4);
    if (head.size() < 4) return QString();
    const uint16_t tag = qFromLittleEndian<uint16_t>(head.constData());
    const uint16_t len = qFromLittleEndian<uint16_t>(head.constData() + 2);
    if (tag != WPClassNameHeaderTag || len < 1 || len > 99) return QString();
    QByteArray name = stream->read(len);
    if (name.size() < len) return QString();
    const qsizetype zero = name.indexOf('\0');
    if (zero >= 0) name.truncate(zero);
    return FromCp1252(name);
}

// Builds the block in memory and writes it in one go: signature, class name, component name,
// properties and the two end marks. ReadProperties takes the properties in any order, but the
// parts before them have fixed places.
void TWPObject::WriteProperties(QIODevice* stream) const {
    if (!stream) return;
    QByteArray out(kSignature);
    PutShortString(out, ToCp1252(ClassName()));
    PutShortString(out, ToCp1252(FComponentName));
    if (!FCustomHTMLWriteAttribute.isEmpty()) {
        PutProperty(out, "CustomHTMLWriteAttribute");
        PutText(out, FCustomHTMLWriteAttribute);
    }
    PutProperty(out, "WidthTW");
    PutInteger(out, FWidthTW);
    PutProperty(out, "HeightTW");
    PutInteger(out, FHeightTW);
    PutProperty(out, "WriteRTFMode");
    out.append(char(vaIdent));
    PutShortString(out, QByteArray(kWriteRTFModeNames[FWriteRTFMode]));
    const std::pair<const char*, const QString*> texts[] = {
        {"StreamName", &FStreamName}, {"Extra", &FExtraString}, {"objname", &FObjName}};
    for (const auto& [name, value] : texts) {
        // Empty texts are left out, so reading does not clear a text that the object already has.
        if (value->isEmpty()) continue;
        PutProperty(out, name);
        PutText(out, *value);
    }
    PutProperty(out, "ObjTag");
    PutInteger(out, FObjTag);
    if (FUsePageWidth) {
        PutProperty(out, "UsePageWidth");
        out.append(char(vaTrue));
    }
    // MoreTextProperties is not const because the reader needs pointers it can write through; here
    // the values are only read.
    for (const auto& [name, value] : const_cast<TWPObject*>(this)->MoreTextProperties()) {
        if (value->isEmpty()) continue;
        PutProperty(out, name);
        PutText(out, *value);
    }
    for (const TWPObjectProperty& prop : const_cast<TWPObject*>(this)->MoreProperties())
        PutTypedProperty(out, prop);
    out.append('\0'); // end of the properties
    out.append('\0'); // no child components
    stream->write(out);
}

// The answer is true even for a null stream or a block that breaks off. What could be read is then
// in the object, and the other fields keep their values.
bool TWPObject::ReadProperties(QIODevice* stream) {
    if (!stream) return true;
    const qint64 start = stream->pos();
    // Takes all that is left in the stream, including what follows the properties. The seek at the
    // end gives the unused part back, so the stream must be seekable.
    const QByteArray data = stream->readAll();
    BlockReader r(data);
    // Reads until the block ends or a value does not fit; what was read
    // before stays.
    [&] {
        QByteArray sig, cls, compName;
        if (!r.Bytes(4, sig) || sig != kSignature) return;
        uint8_t b = 0;
        if (!r.Peek(b)) return;
        // An optional flags byte has its upper four bits set. It stands where the length of the
        // class name would be, and a name shorter than 240 characters cannot look like it.
        if ((b & 0xF0) == 0xF0) {
            r.U8(b);
            // A child position follows the flags of an inherited child.
            int64_t childPos = 0;
            uint8_t t = 0;
            if ((b & 0x02) && (!r.U8(t) || !r.Integer(t, childPos))) return;
        }
        // The class name is read only to get past it; which class to use was settled by the header
        // before the block.
        if (!r.ShortString(cls) || !r.ShortString(compName)) return;
        FComponentName = FromCp1252(compName);
        // Fetched once, before the loop, and searched for each name that is not one of the fixed
        // ones.
        const std::vector<TWPObjectProperty> typed = MoreProperties();
        for (;;) {
            QByteArray name;
            uint8_t type = 0;
            if (!r.ShortString(name)) return;
            if (name.isEmpty()) break;
            if (!r.Peek(type)) return;
            r.U8(type);
            // Names are matched without regard to case, so the literals below must be in lower
            // case.
            const QByteArray key = name.toLower();
            int64_t number = 0;
            QString text;
            bool ok = true;
            if (key == "widthtw" || key == "heighttw" || key == "objtag") {
                // A value of an unexpected kind is skipped and not treated as an error, so the
                // properties after it are still read.
                if (r.Integer(type, number)) {
                    (key == "widthtw"    ? FWidthTW
                     : key == "heighttw" ? FHeightTW
                                         : FObjTag) = int32_t(number);
                } else {
                    ok = r.SkipValue(type, 0);
                }
            } else if (key == "customhtmlwriteattribute" || key == "streamname" || key == "extra" ||
                       key == "objname") {
                // An identifier is not accepted as text, although Text could read one; it is
                // skipped like any other foreign kind.
                if (type != vaIdent && r.Text(type, text)) {
                    (key == "streamname" ? FStreamName
                     : key == "extra"    ? FExtraString
                     : key == "objname"  ? FObjName
                                         : FCustomHTMLWriteAttribute) = text;
                } else {
                    ok = r.SkipValue(type, 0);
                }
            } else if (key == "writertfmode" && type == vaIdent) {
                ok = r.Text(type, text);
                // A name that matches none of the four leaves the mode unchanged.
                for (int i = 0; i < 4; ++i)
                    if (text.compare(QLatin1String(kWriteRTFModeNames[i]), Qt::CaseInsensitive) ==
                        0)
                        FWriteRTFMode = TWPObjectWriteRTFMode(i);
            } else if (key == "usepagewidth" && (type == vaTrue || type == vaFalse)) {
                FUsePageWidth = type == vaTrue;
            } else if (const TWPObjectProperty* prop = [&]() -> const TWPObjectProperty* {
                           // The typed properties come after the fixed names and before the extra
                           // texts, so on equal names the earlier group gets the value.
                           for (const TWPObjectProperty& p : typed) {
                               if (!p.Name) continue;
                               QByteArray want = QByteArray(p.Name).toLower();
                               if (p.Kind == TWPObjectPropertyKind::Strings) want += ".strings";
                               if (key == want) return &p;
                           }
                           return nullptr;
                       }()) {
                ok = ReadTypedProperty(r, type, *prop);
            } else {
                // What remains is either one of the class's extra texts or an unknown property,
                // and an unknown one is skipped by its type alone.
                QString* target = nullptr;
                for (const auto& [more, value] : MoreTextProperties())
                    if (key == QByteArray(more).toLower()) target = value;
                if (target && type != vaIdent && r.Text(type, text))
                    *target = text;
                else
                    ok = r.SkipValue(type, 0);
            }
            // After a value that could not be read the position of the next name is unknown, so
            // reading has to end here.
            if (!ok) return;
        }
        // Child components end with an empty list.
        if (r.Peek(b) && b == 0) r.U8(b);
    }();
    // Puts the stream right behind the consumed part: from a start of 20 with 60 bytes used it
    // continues at 80. The callers read the extension field from there.
    stream->seek(start + r.Pos());
    return true;
}

namespace {
// The extension field of an object stream: up to three ANSI characters,
// zero-terminated and zero-filled in four bytes.
constexpr int kExtensionFieldSize = 4;
constexpr char kHorzLineClass[] = "TWPOHorzLine";

// A field of four zeros gives an empty text, which is how SaveVCL marks a linked object. A short
// read is not an error; the bytes that came are used.
QString ReadExtensionField(QIODevice* data) {
    QByteArray ext = data->read(kExtensionFieldSize);
    const qsizetype zero = ext.indexOf('\0');
    if (zero >= 0) ext.truncate(zero);
    return FromCp1252(ext.left(3));
}

// Clears a flag when it goes out of scope, also by an exception.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : FFlag(flag) { FFlag = true; }
    ~FlagGuard() { FFlag = false; }

private:
    bool& FFlag;
};
} // namespace

// Writes the class-name header, the properties, the extension field and then the data. LoadVCL and
// ReadObjectStream depend on this order, since each part begins where the one before it ends.
void TWPObject::SaveVCL(QIODevice* data, bool AlwaysEmbed) {
    BeforeSaveVCL();
    if (!data) return;
    WriteClassNameHeader(ClassName(), data);
    WriteProperties(data);
    const bool ignoreNames = FDataCollection && FDataCollection->IgnoreObjStreamNames();
    QByteArray ext(kExtensionFieldSize, '\0');
    // The data is embedded unless the object has a stream name that counts. AlwaysEmbed and the
    // collection's IgnoreObjStreamNames both overrule the name.
    if (FStreamName.isEmpty() || ignoreNames || AlwaysEmbed) {
        FFileExtension = CurrentExt();
        // The field has room for three characters and a zero, so "jpeg" is stored as "jpe".
        const QByteArray ansi = ToCp1252(FFileExtension).left(3);
        ext.replace(0, ansi.size(), ansi);
        data->write(ext);
        // The flag is on only while SaveToStream runs and is cleared again even if that throws.
        FlagGuard saving(FSavingBinary);
        SaveToStream(data);
    } else {
        data->write(ext); // a linked object: its data stays outside
    }
    AfterSaveVCL();
}

// Expects the stream at the first byte of the data. An extension means that the data is embedded,
// a stream name without one means that it lies outside, and with neither there is nothing to load.
void TWPObject::LoadStreamData(QIODevice* data) {
    if (!FileExtension().isEmpty()) {
        LoadFromStream(data);
        FLoadStreamDone = true;
    } else if (!FStreamName.isEmpty()) {
        if (FDataCollection && FDataCollection->IgnoreObjStreamNames()) {
            // The names are to be ignored, so the outside data is not asked for and the object
            // counts as loaded.
            FLoadStreamDone = true;
        } else if (!FLoadStreamDone && FDataCollection && !FOnLoadStreamActive) {
            // Guards against the handler loading this object again.
            FlagGuard active(FOnLoadStreamActive);
            FDataCollection->TextObjectLoadStream(this, FStreamName, FLoadStreamDone);
        }
    } else {
        FLoadStreamDone = true;
    }
}

// Reads a stream from its beginning, whatever its position was. With a header of this class the
// properties and the extension field come first; otherwise the whole stream is taken as plain
// data.
void TWPObject::LoadVCL(QIODevice* data, bool CreateNewName) {
    BeforeLoadVCL();
    if (!data) return;
    data->seek(0);
    const QString cls = ReadClassNameHeader(data);
    if (!cls.isEmpty() && cls.compare(ClassName(), Qt::CaseInsensitive) == 0) {
        ReadProperties(data);
        FFileExtension = ReadExtensionField(data);
    } else {
        // The header check has consumed bytes that belong to the data here. The extension the
        // object already had stays and decides in LoadStreamData whether the data is read.
        data->seek(0);
    }
    // Comes after the properties, which may carry an old name, and before the data, so that a load
    // handler already meets the new name.
    if (CreateNewName) MakeUniqueName();
    LoadStreamData(data);
    Loaded();
}

// The four output values are set only after the properties have been read. An early null and the
// horizontal line leave them untouched, so the caller should give them starting values.
std::unique_ptr<TWPObject> ReadObjectStream(TWPDocumentLink* RTFData, QIODevice* stream,
                                            int32_t& ObjTag, QString& objname, int32_t& w,
                                            int32_t& h) {
    if (!stream) return nullptr;
    std::unique_ptr<TWPObject> obj;
    try {
        stream->seek(0);
        const QString cls = ReadClassNameHeader(stream);
        if (cls.isEmpty()) return nullptr;
        // Handled before the check of RTFData because the placeholder needs no registered class.
        // The component name tells the caller what it stands for, and the rest of the stream is
        // not read.
        if (cls.compare(QLatin1String(kHorzLineClass), Qt::CaseInsensitive) == 0) {
            auto dummy = std::make_unique<TWPODummyObject>(RTFData);
            dummy->SetComponentName(QString::fromLatin1(kHorzLineClass));
            return dummy;
        }
        if (!RTFData) return nullptr;
        // The class name is tried first as the key; the retries below use the extension of the
        // three image classes instead.
        obj = RTFData->CreateObjectForExtension(cls);
        if (!obj) {
            // Streams of image classes that are registered under their
            // data's extension only.
            static const std::pair<const char*, const char*> retries[] = {
                {"TWPOJpgImage", "JPEG"}, {"TWPOGifImage", "GIF"}, {"TWPOPngImage", "PNG"}};
            for (const auto& [name, ext] : retries)
                if (cls.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    obj = RTFData->CreateObjectForExtension(QString::fromLatin1(ext));
        }
        if (!obj) return nullptr;
        // Must be set before LoadStreamData, which asks the collection about stream names and for
        // outside data.
        obj->FDataCollection = RTFData;
        obj->ReadProperties(stream);
        // Copied before the data is loaded, so the caller gets the stored values even if loading
        // changes the object's own size or name.
        ObjTag = obj->FObjTag;
        objname = obj->FObjName;
        w = obj->FWidthTW;
        h = obj->FHeightTW;
        obj->FFileExtension = ReadExtensionField(stream);
        obj->LoadStreamData(stream);
        obj->Loaded();
        return obj;
    } catch (...) {
        // Any exception on the way becomes a null result; the output values may have been set by
        // then.
        return nullptr; // the object made so far goes with obj
    }
}

// Without a collection, or when it gives an empty name, the object keeps the name it has.
void TWPObject::MakeUniqueName() {
    if (!FDataCollection) return;
    const QString name = FDataCollection->NewAutoObjectName();
    if (!name.isEmpty()) FObjName = name;
}

} // namespace verbora
