// Feeds arbitrary bytes to the RTF reader and writes the result again in
// the native format: no crash, no hang, bounded memory. The first byte
// picks switches of the reader. Inputs above 64 KB are refused: every
// structure the reader sizes from the input is bounded by what the input
// holds, so small inputs find the same faults faster.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/native_writer.h"
#include "engine/formats/rtf_reader.h"
#include "engine/layout/image_object.h"
#include "fuzz/fuzz_document.h"

#include <QBuffer>
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kMaxInput = size_t(64) << 10;

const QString& Options(uint8_t flags) {
    static const auto table = [] {
        std::array<QString, 256> t;
        for (int f = 0; f < 256; ++f) {
            QString o = QStringLiteral("RTF-");
            if (f & 1) o += QStringLiteral("-clipboardoperation,");
            if (f & 2) o += QStringLiteral("-onlybody,");
            if (f & 4) o += QStringLiteral("-nostyles,");
            if (f & 8) o += QStringLiteral("-dontfixattr,");
            if (f & 16) o += QStringLiteral("-singlelevelbookmarks,-parasnewline,");
            if (f & 64) o += QStringLiteral("-hieditfields,-readvrb4fields,");
            if (f & 128) o += QStringLiteral("-nomergefields,-ignoresections,");
            t[size_t(f)] = o;
        }
        return t;
    }();
    return table[flags];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (verbora::VerboraDocumentStartup(), verbora::VerboraFormatsStartup(),
                           verbora::VerboraImageObjectStartup(), true);
    (void)started;
    static kesto::fuzz::ReusedDocument reused;
    if (size == 0 || size > kMaxInput) return 0;
    const uint8_t flags = data[0];
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const auto lease = reused.Take();
    verbora::TWPRTFDataCollectionBase& doc = *lease;
    verbora::TWPRTFReader reader(&doc);
    reader.SetOptions(Options(flags));
    // As the document's load does: the page words reach its defaults.
    reader.FCurrentSectionProps = doc.Header();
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
        // Without pictures: the writer would save each one as a file.
        writer.SetOptions(QStringLiteral("VERBORA-noimages"));
        QByteArray out;
        QBuffer sink(&out);
        sink.open(QIODevice::WriteOnly);
        writer.WriteText(&sink, block, nullptr, nullptr, 0, 0);
    }
    return 0;
}
