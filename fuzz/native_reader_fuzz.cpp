// Feeds arbitrary bytes to the native format reader and writes the result
// again: no crash, no hang, bounded memory. The first byte picks switches
// of the reader. The document and its format tables are kept between
// inputs and cleared, so that an input costs its parse and little else.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/native_reader.h"
#include "engine/formats/native_writer.h"
#include "fuzz/fuzz_document.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

namespace {

// Room for a table-heavy document of several megabytes. Reading costs
// memory in proportion to the input, so a limit keeps a run with a large
// -max_len within the fuzzer's RSS limit.
constexpr size_t kMaxInput = size_t(8) << 20;

const QString& Options(uint8_t flags) {
    static const auto table = [] {
        std::array<QString, 32> t;
        for (int f = 0; f < 32; ++f) {
            QString o = QStringLiteral("VERBORA-");
            if (f & 1) o += QStringLiteral("-onlybody,");
            if (f & 2) o += QStringLiteral("-nomergefields,");
            if (f & 4) o += QStringLiteral("-noimages,");
            if (f & 8) o += QStringLiteral("-nostyles,");
            if (f & 16) o += QStringLiteral("-nopagebreaks,");
            t[size_t(f)] = o;
        }
        return t;
    }();
    return table[flags & 31];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started =
        (verbora::VerboraDocumentStartup(), verbora::VerboraFormatsStartup(), true);
    (void)started;
    static kesto::fuzz::ReusedDocument reused;
    if (size == 0 || size > kMaxInput) return 0;
    const uint8_t flags = data[0];
    // The bytes are read in place.
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const auto lease = reused.Take();
    verbora::TWPRTFDataCollectionBase& doc = *lease;
    verbora::TVERBORAReader reader(&doc);
    reader.SetOptions(Options(flags));
    QBuffer in;
    in.setData(input);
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
