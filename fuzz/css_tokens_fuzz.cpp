// Walks declaration lists ("name: value;") through the string builder's
// tokenizer, plus the word readers over the same content. The input is taken
// once as 8-bit bytes and once as UTF-16 units.
#include "engine/model/colors_text.h"
#include "engine/model/html_entities.h"
#include "engine/model/string_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void Walk(verbora::TWPStringBuilder& b) {
    b.InitCSS();
    // Every declaration consumes at least one unit, so the count of calls is
    // bounded by the size; more would be a hang.
    int calls = 0;
    while (b.NextCSSType() != verbora::wpcssNone) {
        if (++calls > b.Size() + 1) __builtin_trap();
        (void)b.CSSName();
        (void)b.StdString();
    }
    (void)b.GetStringDequoted();
    int v = 0;
    (void)b.GetInteger(v);
    (void)b.GetFirstWord();
    int words = 0;
    while (!b.GetNext().isEmpty())
        if (++words > b.Size() + 1) __builtin_trap();
    (void)b.GetSecondParam();
    (void)b.GetRest();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    verbora::TWPStringBuilder bytes;
    bytes.Append(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    Walk(bytes);

    verbora::TWPStringBuilder wide;
    wide.Append(QStringView(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2)));
    Walk(wide);

    verbora::TWPStringBuilder noBracket;
    noBracket.Append(u"v:[[");
    noBracket.AppendNoBracket(
        QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size)));
    noBracket.Append(u"]];n:1");
    noBracket.InitCSS();
    if (noBracket.NextCSSType() != verbora::WPCSSString) __builtin_trap();

    // The small readers the declaration values go through.
    const QByteArrayView view(reinterpret_cast<const char*>(data), qsizetype(size));
    const int code = verbora::HtmlEntityToCode(view.first(std::min<qsizetype>(view.size(), 64)));
    if (code > 0x10FFFF || code < -1) __builtin_trap();
    (void)verbora::ColorStringToColor(view.first(std::min<qsizetype>(view.size(), 64)),
                                      verbora::clNoColor);
    return 0;
}
