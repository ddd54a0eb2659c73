// Embedded objects: their OLE data streams, read from and written as the
// OLE records of RTF object groups and as binary OLE records.
#include "engine/model/wp_object.h"
#include "engine/model/wp_read_data.h"
#include "platform/codepage.h"

#include <QtEndian>

#include <array>

namespace verbora {

using kesto::platform::FromCp1252;
using kesto::platform::ToCp1252;

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// Format identifier of an embedded object in an RTF OLE record.
constexpr uint32_t kEmbeddedFormat = 2;

// Checks no bounds: the caller must have made sure that four bytes follow pos. The address need
// not be aligned.
uint32_t U32At(const QByteArray& data, int64_t pos) {
    return qFromLittleEndian<uint32_t>(data.constData() + pos);
}

// Stored names end at their first zero byte, and padding after it is dropped. A field without a
// zero is taken whole.
QString NameOf(QByteArray bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return FromCp1252(bytes);
}

// Only a TWPObjectDataStream remembers the three extra numbers of its record. For other streams
// plainA stands in for the first one: kEmbeddedFormat in RTF records, 0 in binary ones.
void ValuesOf(const TWPMemoryStream* stream, uint32_t& a, uint32_t& b, uint32_t& c,
              uint32_t plainA) {
    if (const auto* d = dynamic_cast<const TWPObjectDataStream*>(stream)) {
        a = d->val_a, b = d->val_b, c = d->val_c;
    } else {
        a = plainA, b = 0, c = 0;
    }
}

// The hex form of the RTF record: numbers and the name each on a line,
// the data in lines of 39 bytes.
class HexRecordWriter {
public:
    explicit HexRecordWriter(QIODevice* out) : FOut(out) {}
    void Number(uint32_t v) {
        char le[4];
        qToLittleEndian<uint32_t>(v, le);
        Line(le, 4);
    }
    void Line(const char* bytes, int64_t len) {
        Hex(bytes, len);
        FOut->write("\r\n", 2);
    }
    // The last line holds the rest: 100 bytes give lines of 39, 39 and 22 bytes. Empty data writes
    // no line at all.
    void Data(const QByteArray& data) {
        for (int64_t pos = 0; pos < data.size(); pos += WPOLEHexBytesPerLine)
            Line(data.constData() + pos,
                 std::min<int64_t>(WPOLEHexBytesPerLine, data.size() - pos));
    }

private:
    void Hex(const char* bytes, int64_t len) {
        QByteArray hex(qsizetype(len * 2), '\0');
        HexEncodeLower(reinterpret_cast<const uint8_t*>(bytes), hex.data(), len);
        FOut->write(hex);
    }
    QIODevice* FOut;
};

} // namespace

// The buffer must have room for 2 * len characters, and no closing zero is written. The high half
// of a byte comes first, so 0x4F becomes "4f".
void HexEncodeLower(const uint8_t* data, char* buffer, int64_t len) {
    if (!data || !buffer) return;
    for (int64_t i = 0; i < len; ++i) {
        buffer[2 * i] = kHexDigits[data[i] >> 4];
        buffer[2 * i + 1] = kHexDigits[data[i] & 15];
    }
}

// ---------------------------------------------------------------------------
// The list of streams

void TWPObject::AddOLEStream(const QString& objclassname, std::unique_ptr<TWPMemoryStream>& data) {
    if (!data) return;
    for (auto& [name, stream] : FOLEStreams)
        if (name.compare(objclassname, Qt::CaseInsensitive) == 0) {
            // Names are unique without regard to case. A stream of the same name is replaced in
            // its old place, so the order of the list, and with it the order of saving, stays.
            // Either way the caller's pointer is empty afterwards.
            stream = std::move(data);
            return;
        }
    FOLEStreams.emplace_back(objclassname, std::move(data));
}

// The object keeps ownership; the pointer holds until the entry is replaced, deleted or cleared.
// The stream is rewound, so a caller reads from its first byte wherever an earlier reader stopped.
TWPMemoryStream* TWPObject::GetOLEData(const QString& objclassname) const {
    for (const auto& [name, stream] : FOLEStreams)
        if (name.compare(objclassname, Qt::CaseInsensitive) == 0) {
            stream->seek(0);
            return stream.get();
        }
    return nullptr;
}

void TWPObject::DeleteOLEData(const QString& objclassname) {
    std::erase_if(FOLEStreams, [&](const auto& entry) {
        return entry.first.compare(objclassname, Qt::CaseInsensitive) == 0;
    });
}

void TWPObject::ClearOLEStreams() {
    FOLEStreams.clear();
}

QString TWPObject::OLEStreamName(int32_t i) const {
    return i >= 0 && i < OLEStreamCount() ? FOLEStreams[size_t(i)].first : QString();
}

// ---------------------------------------------------------------------------
// RTF OLE records

bool TWPObject::ReadRTFOLE(TWPCustomTextReader* Reader, TWPReadOleData* ReadOleData) {
    (void)Reader;
    if (!ReadOleData) {
        // Without read data the old streams go as well, so false leaves the object with no
        // streams.
        ClearOLEStreams();
        return false;
    }
    return ReadOLERecords(&ReadOleData->objdata);
}

// Reads records from the start of objdata until one does not fit. Six four-byte numbers surround
// the name. With a bufSize of 4 for "Pic" and its zero, the name is at offset 12, res1 at 16, res2
// at 20 and size at 24. Records taken before a bad one are kept.
bool TWPObject::ReadOLERecords(QIODevice* objdata) {
    ClearOLEStreams();
    if (!objdata || !objdata->seek(0)) return false;
    const QByteArray all = objdata->readAll();
    bool added = false;
    int64_t pos = 0;
    // Every bound is computed in 64 bits: BufSize and Size come from the
    // input and must not wrap past the checks.
    for (;;) {
        const int64_t remaining = int64_t(all.size()) - pos;
        if (remaining < WPOLEHeaderSize) break;
        if (U32At(all, pos) != WPOLEMagic) break;
        const uint32_t magic2 = U32At(all, pos + 4);
        const int64_t bufSize = U32At(all, pos + 8);
        // This has to come before the reads below, which use bufSize as an offset and rely on
        // U32At's caller for the bounds.
        if (WPOLEHeaderSize + bufSize > remaining) break;
        const QString name = NameOf(all.mid(qsizetype(pos + 12), qsizetype(bufSize)));
        const uint32_t res1 = U32At(all, pos + 12 + bufSize);
        const uint32_t res2 = U32At(all, pos + 16 + bufSize);
        const int64_t size = U32At(all, pos + 20 + bufSize);
        const int64_t full = WPOLEHeaderSize + bufSize + size;
        if (full > remaining) break;
        // A record without data adds no stream, but the scan still moves past it to the next one.
        if (size > 0) {
            auto stream = std::make_unique<TWPObjectDataStream>();
            stream->write(all.constData() + pos + WPOLEHeaderSize + bufSize, size);
            stream->seek(0);
            stream->val_a = magic2;
            stream->val_b = res1;
            stream->val_c = res2;
            // AddOLEStream takes a reference to a base-class pointer, so the derived pointer must
            // first move into a variable of that type.
            std::unique_ptr<TWPMemoryStream> data = std::move(stream);
            AddOLEStream(name, data);
            added = true;
        }
        pos += full;
    }
    return added;
}

// Writes one record per stream in the order that ReadOLERecords expects. Streams with no name or
// no data are passed over, and true means that at least one record was produced.
bool TWPObject::SaveRTFOLE(QIODevice* outs, bool AsHex) const {
    if (!outs) return false;
    bool written = false;
    HexRecordWriter hex(outs);
    for (const auto& [name, stream] : FOLEStreams) {
        const QByteArray& data = stream->data();
        if (data.isEmpty() || name.isEmpty()) continue;
        const QByteArray ansi = ToCp1252(name);
        uint32_t a = 0, b = 0, c = 0;
        ValuesOf(stream.get(), a, b, c, kEmbeddedFormat);
        // The name length counts the closing zero, so "Pic" is stored as 4.
        const uint32_t head[] = {WPOLEMagic, a, uint32_t(ansi.size() + 1)};
        const uint32_t tail[] = {b, c, uint32_t(data.size())};
        if (AsHex) {
            for (uint32_t v : head)
                hex.Number(v);
            hex.Line(ansi.constData(), ansi.size() + 1); // with its zero byte
            for (uint32_t v : tail)
                hex.Number(v);
            hex.Data(data);
        } else {
            // The same numbers and bytes as in the hex form, but without line breaks.
            char le[4];
            for (uint32_t v : head) {
                qToLittleEndian<uint32_t>(v, le);
                outs->write(le, 4);
            }
            outs->write(ansi.constData(), ansi.size() + 1);
            for (uint32_t v : tail) {
                qToLittleEndian<uint32_t>(v, le);
                outs->write(le, 4);
            }
            outs->write(data);
        }
        written = true;
    }
    return written;
}

// ---------------------------------------------------------------------------
// Binary OLE records

bool TWPObject::LoadOLEBinary(QIODevice* data) {
    // Unlike ReadOLERecords this starts at the device's current position, so the records may
    // follow other content.
    ClearOLEStreams();
    if (!data) return false;
    bool added = false;
    for (;;) {
        const int64_t start = data->pos();
        const int64_t remaining = data->size() - start;
        // A header alone is not enough; at least one byte has to follow it.
        if (remaining <= WPOLEBinaryHeaderSize) break;
        const QByteArray head = data->read(WPOLEBinaryHeaderSize);
        if (head.size() < WPOLEBinaryHeaderSize || U32At(head, 0) != WPOLEBinaryMagic) {
            // Going back to the start of what is not a record leaves it unread for whoever reads
            // the device next.
            data->seek(start);
            break;
        }
        // The fixed header holds the magic at 0, the name from 4, the data length at 36 and the
        // three extra numbers at 40, 44 and 48.
        const int64_t len = U32At(head, 36);
        if (int64_t(WPOLEBinaryHeaderSize) + len > remaining) {
            data->seek(start);
            break;
        }
        auto stream = std::make_unique<TWPObjectDataStream>();
        stream->write(data->read(qsizetype(len)));
        stream->seek(0);
        stream->val_a = U32At(head, 40);
        stream->val_b = U32At(head, 44);
        stream->val_c = U32At(head, 48);
        std::unique_ptr<TWPMemoryStream> owned = std::move(stream);
        // The name field holds at most 31 characters and a zero.
        AddOLEStream(NameOf(head.mid(4, WPOLEBinaryNameSize - 1)), owned);
        added = true;
    }
    return added;
}

bool TWPObject::SaveOLEBinary(TWPObjectOutput* Writer, bool AsHex) const {
    if (!Writer) return false;
    bool written = false;
    for (const auto& [name, stream] : FOLEStreams) {
        const QByteArray& data = stream->data();
        if (data.isEmpty() || name.isEmpty()) continue;
        // Starts as all zeros, which supplies both the padding of the name field and its closing
        // zero; the name is cut one byte short of the field for that reason.
        std::array<char, WPOLEBinaryHeaderSize> head{};
        qToLittleEndian<uint32_t>(WPOLEBinaryMagic, head.data());
        const QByteArray ansi = ToCp1252(name).left(WPOLEBinaryNameSize - 1);
        std::copy(ansi.begin(), ansi.end(), head.begin() + 4);
        uint32_t a = 0, b = 0, c = 0;
        ValuesOf(stream.get(), a, b, c, 0);
        qToLittleEndian<uint32_t>(uint32_t(data.size()), head.data() + 36);
        qToLittleEndian<uint32_t>(a, head.data() + 40);
        qToLittleEndian<uint32_t>(b, head.data() + 44);
        qToLittleEndian<uint32_t>(c, head.data() + 48);
        Writer->WriteBytes(head.data(), WPOLEBinaryHeaderSize, AsHex);
        Writer->WriteBytes(data.constData(), data.size(), AsHex);
        written = true;
    }
    return written;
}

} // namespace verbora
