#pragma once
// The engine's growable UTF-16 text buffer. Readers collect tokens in it,
// writers assemble output in it, and the attribute text forms walk lists of
// "name: value;" declarations with its tokenizer. Capacity only grows (in
// steps of at least 255 units) and is kept by Clear for the next token.
#include "engine/model/wp_types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

class QIODevice;

namespace verbora {

// What NextCSSType found.
enum TWPStringBuilderCSSElement : int {
    wpcssNone = 0,
    wpcssColor = 1,
    WPCSSString = 2,
    wpcssValue = 3
};

class TWPStringBuilder {
public:
    // Capacity <= 0 means 255 units.
    explicit TWPStringBuilder(int Capacity = 0, int Codepage = 0);
    virtual ~TWPStringBuilder();

    // Empties the content (capacity stays); the code page changes only when
    // `Codepage` is not 0.
    void Clear(int Codepage = 0);

    int Codepage() const { return FCodePage; }
    void SetCodepage(int value) { FCodePage = value; }
    int Size() const { return FCount; }
    int Capacity() const { return FMaxCount; }
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    // The unit at `index`; 0 outside the content.
    char16_t At(int index) const;

    // Appending. Character 0 is skipped everywhere except by AppendByte.
    void AppendChar(char16_t C);
    void AppendByte(uint8_t C);
    void Append(QByteArrayView s); // each byte as one unit
    void Append(QStringView s);
    void Append(const QString& s) { Append(QStringView(s)); }
    void Append(const char* s) { Append(QByteArrayView(s)); }
    void AppendW(QChar w);
    void Append(int value); // decimal digits
    void AppendHTMLSAVE(QStringView s);
    // The delimiter first when the buffer is not empty; the text in double
    // quotes when `Quotes` is not 0.
    void AppendDelimited(QStringView s, char16_t Quotes, QStringView delimiter);
    void AppendNoQuotes(QStringView s);
    void AppendNoSingleQuotes(QStringView s);
    // Blanks are put between brackets so that "[[" and "]]" never appear
    // in the result (they delimit values of the declaration lists).
    void AppendNoBracket(QStringView s);
    // One unit whose value is `s` read as hexadecimal; nothing when `s` is
    // not a hexadecimal number of at most 16 bits.
    void AppendHexEncoded(QStringView s);
    void AppendCSSValue(QStringView ValueName, int value);

    // The whole content.
    QString GetString() const;
    QByteArray GetStringA() const; // low 8 bits of each unit
    QString GetStringDequoted() const;
    bool GetInteger(int& value) const;
    bool HasText(QStringView text) const;
    QByteArray Copy(int FromIndex, int aCount) const;
    QString CopyW(int FromIndex, int aCount) const;
    // Copies into a caller's buffer of at least aCount + 1 elements and
    // terminates it with 0; returns the number of units copied.
    int CopyBuffer(char* Dest, int FromIndex, int aCount) const;
    int CopyBufferW(char16_t* Dest, int FromIndex, int aCount) const;
    // Writes the content as bytes (the low byte of each unit, the form
    // AppendByte collects); true when everything was written.
    bool Write(QIODevice& Dest) const;

    // Command-line style words and parameters.
    QString GetFirstWord();
    QString GetNext();
    QString GetSecondParam();
    QString GetRest();

    // Declarations "name: value;".
    bool InitCSS();
    TWPStringBuilderCSSElement NextCSSType();
    const QByteArray& CSSName() const { return FCSSName; }
    const QByteArray& CSSString() const { return FCSSString; }
    const QString& StdString() const { return FStdString; }
    TColor CSSColor() const { return FCSSColor; }
    int CSSValue() const { return FCSSValue; }

protected:
    void Reserve(int n);
    bool IsUnit(int index, char16_t c) const {
        return index >= 0 && index < FCount && WCharArray[size_t(index)] == c;
    }

    int FCodePage = 0;
    int FCount = 0;
    int FFromPos = 0;
    int FTag = 0;
    int FMaxCount = 0;
    std::vector<char16_t> WCharArray;
    QByteArray FCSSName;
    QByteArray FCSSString;
    QString FStdString;
    TColor FCSSColor = 0;
    int FCSSValue = 0;
    int FCSSIndex = 0;
    bool FModified = false;
};

} // namespace verbora
