// Feeds arbitrary bytes to the HTML reader: no crash, no hang, bounded
// memory. The first byte picks the mode: plain, BBCode, UTF-8, fragment or
// span objects, each flat or as the DIV tree. The document is kept between
// inputs and cleared.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/html_reader.h"
#include "fuzz/fuzz_document.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Reading costs memory in proportion to the input.
constexpr size_t kMaxInput = size_t(4) << 20;

const QString& Options(uint8_t flags) {
    static const QString table[] = {
        QStringLiteral("HTML"),
        QStringLiteral("HTML-usebbcodes"),
        QStringLiteral("HTML-utf8"),
        QStringLiteral("HTML-waitforfragment"),
        QStringLiteral("HTML-spanobjects,-ignoreemptyspan"),
    };
    return table[flags % 5];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started =
        (verbora::VerboraDocumentStartup(), verbora::VerboraFormatsStartup(), true);
    (void)started;
    static kesto::fuzz::ReusedDocument reused;
    if (size == 0 || size > kMaxInput) return 0;
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const auto lease = reused.Take();
    verbora::TWPRTFDataCollectionBase& doc = *lease;
    verbora::TWPFormatOptionsEx2 tree = doc.FormatOptionsEx2();
    if ((data[0] / 5) % 2)
        tree.insert(verbora::wpUseDIVTree);
    else
        tree.erase(verbora::wpUseDIVTree);
    doc.SetFormatOptionsEx2(tree);
    verbora::TWPHTMLReader reader(&doc);
    reader.SetOptions(Options(data[0]));
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    try {
        if (!reader.Parse(&in)) abort();
    } catch (const std::exception&) {
        // The reader refuses no input: any exception is a fault.
        abort();
    }
    return 0;
}
