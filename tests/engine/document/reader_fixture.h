#pragma once
// Helpers of the reader tests: a device that hands out its data in small
// pieces (as pipes and network replies do), and a small plain-text reader
// registered the way the real readers are.
#include "doc_fixture.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/text_reader.h"

#include <QBuffer>
#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <memory>

namespace verbora::testing {

// Every read returns at most `Chunk` bytes; random access, or sequential
// as a pipe or a network reply (no seeking, no position).
class ChunkedDevice : public QIODevice {
public:
    ChunkedDevice(QByteArray data, int chunk, bool sequential = false)
        : FData(std::move(data)), FChunk(chunk), FSequential(sequential) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return FSequential; }
    qint64 size() const override { return FSequential ? 0 : FData.size(); }
    int Reads = 0;

protected:
    qint64 readData(char* data, qint64 maxlen) override {
        ++Reads;
        const qint64 at = FSequential ? FPipePos : pos();
        const qint64 n = std::min<qint64>({maxlen, FChunk, FData.size() - at});
        if (n <= 0) return 0;
        std::memcpy(data, FData.constData() + at, size_t(n));
        FPipePos = at + n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray FData;
    qint64 FChunk;
    bool FSequential;
    qint64 FPipePos = 0;
};

// `data` as a device handing it out in pieces of `chunk` bytes (of -chunk
// bytes without seeking for a negative one), or for 0 as a memory buffer
// over `holder` (which must outlive the device).
inline std::unique_ptr<QIODevice> InputDevice(const QByteArray& data, int chunk,
                                              QByteArray& holder) {
    if (chunk > 0) return std::make_unique<ChunkedDevice>(data, chunk);
    if (chunk < 0) return std::make_unique<ChunkedDevice>(data, -chunk, true);
    holder = data;
    auto buf = std::make_unique<QBuffer>(&holder);
    buf->open(QIODevice::ReadOnly);
    return buf;
}

// Lines become paragraphs; bytes go through the reader's code page.
class LineTextReader : public TWPCustomTextReader {
public:
    using TWPCustomTextReader::TWPCustomTextReader;
    TWPRTFDataBlock* Parse(QIODevice* datastream) override {
        TWPRTFDataBlock* block = TWPCustomTextReader::Parse(datastream);
        SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        NewParagraph(100);
        for (int32_t c; (c = ReadChar()) >= 0;) {
            if (c == 13) continue;
            if (c == 10)
                NewParagraph(100);
            else
                AppendCodePageChar(uint8_t(c), OptCodePage());
        }
        RestoreStreamPosition();
        return block;
    }
    static const TVerboraReaderWriterClass* Class() {
        static const TVerboraReaderWriterClass cls{
            QStringLiteral("TLineTextReader"),
            {},
            [](const QString& name) {
                return TVerboraReaderWriter::AcceptsFormatNameBase(
                           QStringLiteral("TLineTextReader"), name) ||
                       name.compare(QLatin1String("LINES"), Qt::CaseInsensitive) == 0;
            },
            [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
                return std::make_unique<LineTextReader>(doc);
            }};
        return &cls;
    }
};

// Document unit started for the test's lifetime (Base64 tables, environment).
struct UnitScope {
    UnitScope() { VerboraDocumentStartup(); }
    ~UnitScope() { VerboraDocumentShutdown(); }
};

inline QString ParText(TParagraph* par) {
    return par ? par->Text() : QString();
}

} // namespace verbora::testing
