// Feeds arbitrary bytes to the plain text readers (8-bit in several code
// pages, UTF-8, UTF-16 in both byte orders): no crash, no hang; the text
// read is kept in the loaded block.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/formats/plain_text.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (verbora::VerboraDocumentStartup(), true);
    (void)started;
    if (size == 0 || size > 1 << 20) return 0;
    const uint8_t flags = data[0];
    QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    static const char* const kFormats[] = {"ANSI", "ANSI-utf8,", "ANSI-codepage1251,",
                                           "ANSI-codepage932,", "ANSI-codepage936,"};

    verbora::TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    verbora::TWPRTFDataBlock* block = nullptr;
    if (flags & 1) {
        verbora::TWPUNITextReader reader(&doc);
        reader.SetOptions(flags & 2 ? QStringLiteral("UNICODE-bigendian,")
                                    : QStringLiteral("UNICODE"));
        if (flags & 4) reader.SetLoadOptions(verbora::WPLoadOptionBit(verbora::loANSIFormfeedCode));
        block = reader.Parse(&in);
    } else {
        verbora::TWPTextReader reader(&doc);
        reader.SetOptions(QLatin1String(kFormats[(flags >> 1) % 5]));
        block = reader.Parse(&in);
    }
    if (!block) abort();
    return 0;
}
