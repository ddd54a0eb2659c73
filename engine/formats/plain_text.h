#pragma once
#include <QString>

// Problems the plain text readers report: what was read is kept.
inline constexpr char kMsgTextMalformedUTF8[] = "TEXT READER: malformed UTF-8 replaced";
inline constexpr char kMsgTextOddByte[] = "UNICODE READER: odd byte at the end dropped";

// Plain text: TWPTextReader / TWPTextWriter move 8-bit text in a code page
// or UTF-8 ("ANSI", the writer also "TXT"); TWPUNITextReader /
// TWPUNITextWriter move UTF-16 text without byte-order mark ("UNICODE",
// the writer also "UNI"). Paragraphs are lines, table cells are separated
// by tabs, a form feed carries a page break, emoji and symbols are written
// as their characters; everything else is dropped.
#include "engine/document/text_reader.h"
#include "engine/document/text_writer.h"

namespace verbora {

class TWPTextWriter : public TWPCustomTextWriter {
public:
    explicit TWPTextWriter(TWPRTFDataCollectionBase* RTFDataCollection);
    static const TVerboraReaderWriterClass* Class();
    static bool AcceptsFormatName(const QString& Name);

    void SetOptions(const QString& optstr) override;
    bool WriteHeader() override;
    bool WriteParagraphStart(TParagraph* par, TWPParagraphType ParagraphType,
                             TWPTextStyle* Style) override;
    bool WriteParagraphEnd(TParagraph* par, TWPParagraphType ParagraphType, bool NeedNL) override;
    bool WriteCell(TParagraph* cellpar, TWPTextStyle* Style, bool start) override;
    bool WriteObject(TWPTextObj* txtobj, TParagraph* par, int32_t posinpar) override;

    bool FOptNoLineFeed = false;
};

class TWPTextReader : public TWPCustomTextReader {
public:
    explicit TWPTextReader(TWPRTFDataCollectionBase* RTFDataCollection);
    static const TVerboraReaderWriterClass* Class();
    static bool AcceptsFormatName(const QString& Name);

    TWPRTFDataBlock* Parse(QIODevice* datastream) override;
    // A backslash in the text; this reader appends it.
    virtual void ProcessBackslash(char16_t ch);

private:
    void Character(int32_t c, bool utf8);
    void StartLine();
    // The characters of the line that starts at the next input character,
    // as far as the input at hand tells (an upper bound: a byte gives at
    // most one character): its paragraph gets that room at once, so that a
    // line costs one block of exactly its size, not a run of growing ones
    // and the holes they leave.
    int32_t LineLengthAhead() const;
    bool FLastWasCR = false;
    // The decoded piece of a UTF-8 input and the index of the character
    // after the one being read.
    QStringView FAhead;
    qsizetype FAheadPos = 0;
};

class TWPUNITextWriter : public TWPCustomTextWriter {
public:
    explicit TWPUNITextWriter(TWPRTFDataCollectionBase* RTFDataCollection);
    static const TVerboraReaderWriterClass* Class();
    static bool AcceptsFormatName(const QString& Name);

    void SetOptions(const QString& optstr) override;
    bool WriteHeader() override;
    bool WriteParagraphStart(TParagraph* par, TWPParagraphType ParagraphType,
                             TWPTextStyle* Style) override;
    bool WriteParagraphEnd(TParagraph* par, TWPParagraphType ParagraphType, bool NeedNL) override;
    bool WriteCell(TParagraph* cellpar, TWPTextStyle* Style, bool start) override;
    bool WriteChar(uint16_t aChar) override;
    bool WriteObject(TWPTextObj* txtobj, TParagraph* par, int32_t posinpar) override;
};

class TWPUNITextReader : public TWPCustomTextReader {
public:
    explicit TWPUNITextReader(TWPRTFDataCollectionBase* RTFDataCollection);
    static const TVerboraReaderWriterClass* Class();
    static bool AcceptsFormatName(const QString& Name);

    void SetOptions(const QString& optstr) override;
    TWPRTFDataBlock* Parse(QIODevice* datastream) override;

    // Code units are read high byte first ("-bigendian").
    bool FLittleEndian = false;

private:
    void StartLine();
};

} // namespace verbora
