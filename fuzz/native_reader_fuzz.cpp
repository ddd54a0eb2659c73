// Feeds arbitrary bytes to the native format reader and writes the result
// again: no crash, no hang, bounded memory. The first byte picks switches
// of the reader.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/native_reader.h"
#include "engine/formats/native_writer.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started =
        (verbora::VerboraDocumentStartup(), verbora::VerboraFormatsStartup(), true);
    (void)started;
    if (size == 0 || size > 1 << 20) return 0;
    const uint8_t flags = data[0];
    QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    verbora::TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    verbora::TVERBORAReader reader(&doc);
    QString options = QStringLiteral("VERBORA-");
    if (flags & 1) options += QStringLiteral("-onlybody,");
    if (flags & 2) options += QStringLiteral("-nomergefields,");
    if (flags & 4) options += QStringLiteral("-noimages,");
    if (flags & 8) options += QStringLiteral("-nostyles,");
    if (flags & 16) options += QStringLiteral("-nopagebreaks,");
    reader.SetOptions(options);
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    verbora::TWPRTFDataBlock* block = nullptr;
    try {
        block = reader.Parse(&in);
    } catch (const std::exception&) {
        // A failure is reported to the caller, never a crash.
        if (!reader.FReadingError) abort();
        return 0;
    }
    if (!block) abort();
    if (flags & 32) {
        verbora::TVERBORAWriter writer(&doc);
        writer.SetOptions(QStringLiteral("VERBORA"));
        QByteArray out;
        QBuffer sink(&out);
        sink.open(QIODevice::WriteOnly);
        writer.WriteText(&sink, block, nullptr, nullptr, 0, 0);
    }
    return 0;
}
