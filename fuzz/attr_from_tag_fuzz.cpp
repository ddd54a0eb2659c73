// Feeds attribute texts as documents carry them to an attribute set: the
// parameters of markup tags read as numbers of attribute codes
// (ASetFromHTMLTag) and style texts read as CSS declarations (ASet_CSS).
// No crash, no hang; what the set holds afterwards reads back the same
// from its raw text form. The first byte picks the codes and the merge
// mode; the rest is markup.
#include "engine/document/document_startup.h"
#include "engine/document/markup_tag.h"
#include "engine/document/text_reader.h"
#include "engine/model/attr_text_forms.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"
#include "fuzz/fuzz_document.h"
#include "platform/wp_exception.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace verbora;

namespace {

QByteArray Raw(TWPTextStyle& s) {
    return s.AGetWPSS(false, true, true, true, false);
}

void Css(TWPTextStyle& s, const QString& text, bool merge) {
    try {
        (void)s.ASet_CSS(text, merge);
    } catch (const kesto::platform::EWPException& e) {
        // Only the missing CSS unit may refuse the text.
        if (ReadCSSDeclarationsHook || e.Message() != QLatin1String(WPCSSNotAvailable))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (VerboraDocumentStartup(), true);
    (void)started;
    static kesto::fuzz::ReusedDocument reused;
    if (size == 0 || size > 16384) return 0;
    const uint8_t flags = data[0];
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const auto lease = reused.Take();
    TWPRTFDataCollectionBase& doc = *lease;
    TWPTextStyle style(doc.RTFProps());
    TWPCustomTextReader reader(&doc);
    reader.FNowUTF8 = flags & 1;
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    reader.InitReadBuffer(&in);

    int tags = 0;
    uint8_t code = uint8_t(flags >> 1);
    for (int32_t c; (c = reader.ReadChar()) >= 0 && tags < 1000;) {
        if (c != '<') continue;
        ++tags;
        TWPCustomHTMLTag tag;
        tag.ReadCreate(&reader);
        for (int i = 0; i < tag.ParamCount(); ++i) {
            const QString name = tag.ParamName(i);
            // Codes walk the whole range, one step per parameter.
            code = uint8_t(code * 33 + 7);
            const bool had = tag.HasParam(name);
            if (style.ASetFromHTMLTag(code, &tag, name) != had) std::abort();
            if (name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0 || (flags & 128))
                Css(style, tag.ParamString(name, QString()), flags & 64);
        }
        if (style.ASetFromHTMLTag(code, &tag, QStringLiteral("kein-solcher-parameter")))
            std::abort();
    }
    if (style.ASetFromHTMLTag(code, nullptr, QStringLiteral("style"))) std::abort();

    // The raw form reads back to itself.
    const QByteArray raw = Raw(style);
    TWPTextStyle copy(doc.RTFProps());
    copy.ASetWPSS(raw);
    if (Raw(copy) != raw) std::abort();
    (void)style.AGetWPSS(true, true, true, false, true);
    return 0;
}
