/*
 * Turns integers and texts into tagged little-endian bytes and reads them back. The writer chooses
 * a form for each value and appends tag, length and payload to FData. A read method consumes the
 * tag first, then fetches the payload through Take, which checks the bytes left and moves FPos
 * past them. Values carry no names, so they have to be read in the order in which they were
 * written.
 */
#include "app/school/tbs_stream.h"

#include "platform/codepage.h"

#include <QtEndian>

namespace kesto {

namespace {

const QString kReadError = QStringLiteral("Lesefehler in der Textbausteindatei");

void AppendLE32(QByteArray& out, uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

// The tag tells the reader the width: 100 becomes 02 64, while 200 no longer fits a signed byte
// and becomes 03 C8 00.
void TTbsWriter::WriteInteger(int32_t value) {
    if (value >= -128 && value <= 127) {
        FData.append(char(tbsInt8));
        FData.append(char(int8_t(value)));
    } else if (value >= -32768 && value <= 32767) {
        FData.append(char(tbsInt16));
        char b[2];
        qToLittleEndian(int16_t(value), b);
        FData.append(b, 2);
    } else {
        FData.append(char(tbsInt32));
        AppendLE32(FData, uint32_t(value));
    }
}

void TTbsWriter::WriteString(const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // Compares byte counts: "äb" takes 3 bytes in UTF-8 against 4 in UTF-16 and goes out as UTF-8,
    // "ä" alone is a tie at 2 and goes out wide.
    if (utf8.size() < 2 * value.size()) {
        bool ascii = true;
        for (char c : utf8)
            if (uint8_t(c) >= 0x80) {
                ascii = false;
                break;
            }
        if (!ascii) {
            FData.append(char(tbsUTF8String));
            AppendLE32(FData, uint32_t(utf8.size()));
        } else if (utf8.size() <= 255) {
            FData.append(char(tbsString));
            FData.append(char(uint8_t(utf8.size())));
        } else {
            FData.append(char(tbsLString));
            AppendLE32(FData, uint32_t(utf8.size()));
        }
        FData.append(utf8);
        return;
    }
    FData.append(char(tbsWString));
    AppendLE32(FData, uint32_t(value.size()));
    for (QChar c : value) {
        char b[2];
        qToLittleEndian(c.unicode(), b);
        FData.append(b, 2);
    }
}

uint8_t TTbsReader::Tag() {
    if (EndOfData()) throw ETbsReadError(kReadError);
    return uint8_t(FData[FPos++]);
}

QByteArrayView TTbsReader::Take(qsizetype n) {
    // A length beyond the remaining bytes is an error, never an allocation.
    if (n < 0 || n > FData.size() - FPos) {
        // Moving to the end makes EndOfData true, so a caller that catches the error and goes on
        // reading cannot loop on the same bytes.
        FPos = FData.size();
        throw ETbsReadError(kReadError);
    }
    QByteArrayView v = FData.sliced(FPos, n);
    FPos += n;
    return v;
}

uint32_t TTbsReader::TakeU32() {
    return qFromLittleEndian<uint32_t>(Take(4).data());
}

void TTbsReader::ReadListBegin() {
    if (Tag() != tbsBeginList) throw ETbsReadError(kReadError);
}

void TTbsReader::ReadListEnd() {
    if (Tag() != tbsEndList) throw ETbsReadError(kReadError);
}

int32_t TTbsReader::ReadInteger() {
    switch (Tag()) {
    case tbsInt8:
        return int8_t(Take(1)[0]);
    case tbsInt16:
        return qFromLittleEndian<int16_t>(Take(2).data());
    case tbsInt32:
        return qFromLittleEndian<int32_t>(Take(4).data());
    default:
        throw ETbsReadError(kReadError);
    }
}

QString TTbsReader::ReadString() {
    switch (Tag()) {
    case tbsString:
        // Without the cast to uint8_t a length byte of 200 could turn into -56, which Take
        // refuses.
        return platform::FromCp1252(Take(uint8_t(Take(1)[0])));
    case tbsLString:
        return platform::FromCp1252(Take(qsizetype(TakeU32())));
    case tbsUTF8String: {
        const QByteArrayView b = Take(qsizetype(TakeU32()));
        return QString::fromUtf8(b.data(), b.size());
    }
    case tbsWString: {
        // The count is in UTF-16 units, not bytes. It is checked before the string is allocated:
        // with 5 bytes left, 5 / 2 = 2, so a count of 3 raises the error.
        const uint32_t count = TakeU32();
        if (count > uint32_t(FData.size() - FPos) / 2) {
            FPos = FData.size();
            throw ETbsReadError(kReadError);
        }
        const QByteArrayView b = Take(qsizetype(count) * 2);
        QString s(qsizetype(count), Qt::Uninitialized);
        for (uint32_t i = 0; i < count; ++i)
            s[qsizetype(i)] = QChar(qFromLittleEndian<uint16_t>(b.data() + 2 * i));
        return s;
    }
    default:
        throw ETbsReadError(kReadError);
    }
}

} // namespace kesto
