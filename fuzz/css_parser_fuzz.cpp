// Feeds CSS text to the parser and maps every rule three ways (attribute
// set, character record, key=value lines) and back to text: no crash, no
// hang, bounded memory.
#include "engine/formats/css_parser.h"
#include "engine/model/char_attr.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"
#include "platform/string_list.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 20)) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    verbora::TWPRTFProps props;
    verbora::TWPCSSParser parser;
    parser.SetAsString(text);
    for (int i = 0; i < parser.StyleCount(); ++i) {
        auto* rule = static_cast<verbora::TWPCSSParserStyleWP*>(parser.Style(i));
        verbora::TWPTextStyle style(&props);
        rule->ApplyToPar(&props, &style, i % 3);
        verbora::TWPCharAttr record;
        rule->IsCharStyle = (i & 1) != 0;
        rule->ApplyToAttr(&props, record);
        kesto::platform::StringList lines;
        rule->GetWPValues(lines);
    }
    (void)parser.AsString();
    return 0;
}
