/*
 * Turns text lines into body paragraphs and writes paragraphs back as lines, on top of the
 * library's custom text reader and writer. The reader drains the stream into one byte array before
 * it builds paragraphs; the writer only adds the header and the line ends. Descriptors with
 * matching rules and a factory make both known to the global environment while a scope object
 * lives. The failure switch, the write counter and the last option seen are static, so they are
 * shared by all instances and keep their values from one test to the next.
 */
#pragma once
// A small line format for tests that load and save through the document's
// reader and writer choice: a "#LINES" header line, then one line per
// paragraph (cp1252). The reader accepts the name "LINES" and any input that
// starts with the header; the writer accepts "LINES" and counts its writes.
#include "reader_fixture.h"

#include "engine/document/text_writer.h"

namespace verbora::testing {

inline constexpr char kLinesHeader[] = "#LINES\n";

class LinesReader : public TWPCustomTextReader {
public:
    using TWPCustomTextReader::TWPCustomTextReader;
    TWPRTFDataBlock* Parse(QIODevice* datastream) override {
        TWPRTFDataBlock* block = TWPCustomTextReader::Parse(datastream);
        // The switch is cleared before the throw, so exactly one parse fails and a repeated load
        // succeeds. The failure comes after the base class has taken the stream but before a
        // paragraph is added.
        if (FailNextParse) {
            FailNextParse = false;
            throw EWPException(QStringLiteral("broken input"));
        }
        SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        QByteArray all;
        for (int32_t c; (c = ReadChar()) >= 0;)
            all.append(char(c));
        // Removes the whole first line, so "#LINES-RTF" goes as well. Without a line end indexOf
        // gives -1, the length becomes 0 and nothing is removed.
        if (all.startsWith("#LINES")) all.remove(0, all.indexOf('\n') + 1);
        // The last line end closes a paragraph and does not open another: "a\nb\n" gives two
        // paragraphs, not three.
        if (all.endsWith('\n')) all.chop(1);
        for (const QByteArray& line : all.split('\n')) {
            NewParagraph(100);
            // The cast to uint8_t keeps bytes from 0x80 up from turning negative where char is
            // signed.
            for (char ch : line)
                if (ch != '\r') AppendCodePageChar(uint8_t(ch), 1252);
        }
        return block;
    }
    static inline bool FailNextParse = false;
    static const TVerboraReaderWriterClass* Class() {
        // A static object, so that registering and unregistering pass the same pointer.
        static const TVerboraReaderWriterClass cls{
            QStringLiteral("TLinesReader"),
            [](const QByteArray& head) { return head.startsWith("#LINES"); },
            [](const QString& name) {
                return name.compare(QLatin1String("LINES"), Qt::CaseInsensitive) == 0;
            },
            [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
                return std::make_unique<LinesReader>(doc);
            }};
        return &cls;
    }
};

class LinesWriter : public TWPCustomTextWriter {
public:
    explicit LinesWriter(TWPRTFDataCollectionBase* doc) : TWPCustomTextWriter(doc) {
        FNeedEndPar = true;
    }
    bool WriteHeader() override {
        ++Writes;
        // Remembers whether this write ran with the option, since the writer itself is made by the
        // factory and out of the test's reach.
        LastOptions = FStoreOptions.contains(soNoPageFormatInRTF);
        return WriteString(AsRTF ? QByteArray("#LINES-RTF\n") : QByteArray(kLinesHeader));
    }
    bool WriteParagraphEnd(TParagraph*, TWPParagraphType, bool) override {
        return WriteString("\n");
    }
    static inline int Writes = 0;
    static inline bool LastOptions = false;
    // Only "RTF" selects the second descriptor; any other name gives the plain one.
    static const TVerboraReaderWriterClass* Class(const char* name = "LINES") {
        static const TVerboraReaderWriterClass lines{
            QStringLiteral("TLinesWriter"),
            {},
            [](const QString& n) {
                return n.compare(QLatin1String("LINES"), Qt::CaseInsensitive) == 0;
            },
            [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
                return std::make_unique<LinesWriter>(doc);
            }};
        // The same writer registered as the RTF writer, so that "AUTO"
        // choices find one.
        static const TVerboraReaderWriterClass rtf{
            QStringLiteral("TLinesAsRTFWriter"),
            {},
            [](const QString& n) {
                return n.compare(QLatin1String("RTF"), Qt::CaseInsensitive) == 0;
            },
            [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
                auto w = std::make_unique<LinesWriter>(doc);
                w->AsRTF = true;
                return w;
            }};
        return QByteArray(name) == "RTF" ? &rtf : &lines;
    }
    bool AsRTF = false;
};

// Registers the line reader and both writers for the scope's lifetime.
struct LinesFormatScope {
    // As a member it is set up before the constructor body registers the formats and released
    // after the destructor body has removed them.
    UnitScope unit;
    LinesFormatScope() {
        GlobalVerboraEnvironment()->RegisterReader({LinesReader::Class()});
        GlobalVerboraEnvironment()->RegisterWriter(
            {LinesWriter::Class("LINES"), LinesWriter::Class("RTF")});
    }
    ~LinesFormatScope() {
        GlobalVerboraEnvironment()->UnRegisterReader({LinesReader::Class()});
        GlobalVerboraEnvironment()->UnRegisterWriter(
            {LinesWriter::Class("LINES"), LinesWriter::Class("RTF")});
    }
};

// Collects the paragraph texts in order; a null block gives an empty list.
inline QStringList BlockTexts(TWPRTFDataBlock* block) {
    QStringList out;
    for (TParagraph* p = block ? block->_FFirstPar() : nullptr; p; p = p->NextPar())
        out << p->Text();
    return out;
}

} // namespace verbora::testing
