#pragma once
// The values of the older stream file of text modules: each value starts
// with a one-byte tag (lists, integers of 1, 2 or 4 bytes, texts in cp1252,
// UTF-16LE or UTF-8). The reader trusts no length from the file.
#include "platform/wp_exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace kesto {

enum TTbsTag : uint8_t {
    tbsEndList = 0x00,
    tbsBeginList = 0x01,
    tbsInt8 = 0x02,
    tbsInt16 = 0x03,
    tbsInt32 = 0x04,
    tbsString = 0x06,
    tbsLString = 0x0C,
    tbsWString = 0x12,
    tbsUTF8String = 0x14,
};

// A value the reader could not take: wrong tag or too few bytes.
class ETbsReadError : public platform::EWPException {
public:
    using EWPException::EWPException;
};

class TTbsWriter {
public:
    void WriteListBegin() { FData.append(char(tbsBeginList)); }
    void WriteListEnd() { FData.append(char(tbsEndList)); }
    // The shortest of the three integer forms.
    void WriteInteger(int32_t value);
    // UTF-8 when that is shorter than UTF-16 (cp1252 tags for pure ASCII),
    // else UTF-16LE; the empty text is a wide text of count 0.
    void WriteString(const QString& value);
    const QByteArray& Data() const { return FData; }

private:
    QByteArray FData;
};

class TTbsReader {
public:
    explicit TTbsReader(QByteArrayView data) : FData(data) {}
    bool EndOfData() const { return FPos >= FData.size(); }
    // The next tag without consuming it; -1 at the end.
    int NextTag() const { return EndOfData() ? -1 : uint8_t(FData[FPos]); }
    // Each raises ETbsReadError having consumed at least one byte, so a
    // loop over values always ends.
    void ReadListBegin();
    void ReadListEnd();
    int32_t ReadInteger();
    QString ReadString();
    qsizetype Position() const { return FPos; }

private:
    uint8_t Tag();
    QByteArrayView Take(qsizetype n);
    uint32_t TakeU32();
    QByteArrayView FData;
    qsizetype FPos = 0;
};

} // namespace kesto
