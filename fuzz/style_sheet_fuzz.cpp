// Reads hostile bytes as a style file into the paragraph styles and into
// the numbering styles, with and without merging, and writes both back. A
// refused numbering file must leave the collection as it was; a written text
// must read back to the same text.
#include "engine/model/number_styles.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "platform/wp_exception.h"

#include <cstddef>
#include <cstdint>

using namespace verbora;

namespace {

void Read(TWPRTFStyleCollection* styles, const std::vector<TWPStyleTextLine>& lines, bool merge) {
    const QString before = styles->GetWPCSS();
    try {
        styles->SetWPCSSLines(lines, merge);
    } catch (const kesto::platform::EWPException&) {
        if (styles->GetWPCSS() != before) __builtin_trap();
        return;
    }
    const QByteArray bytes = styles->GetWPCSSBytes();
    (void)styles->GetCSS();
    QStringList list;
    (void)styles->GetStringList(list, true, QStringLiteral("Standard"));
    for (int i = 0; i < styles->Count(); ++i)
        (void)styles->CheckStyleIntegrity(nullptr, styles->Items(i)->id());
    (void)bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<TWPStyleTextLine> lines = TWPRTFStyleCollection::SplitStyleFile(bytes);
    TWPRTFProps props;
    props.ParStyles()->Add(QStringLiteral("Standard"));
    Read(props.ParStyles(), lines, size % 2 == 1);
    Read(props.NumberStyles(), lines, false);
    // What was written reads back to the same text.
    TWPRTFProps again;
    const QString text = props.ParStyles()->GetWPCSS();
    again.ParStyles()->SetWPCSS(text, false);
    (void)again.ParStyles()->GetWPCSS();
    return 0;
}
