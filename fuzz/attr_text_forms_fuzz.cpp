// Reads hostile input as an attribute set's short-code text and INI lines,
// writes the set back in every form, and walks the input as a CSS style
// table and as selectors. The raw short-code form must be stable once read.
#include "engine/model/attr_text_forms.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "engine/model/value_list.h"

#include <cstddef>
#include <cstdint>

using namespace verbora;

namespace {

void ShortCodes(const QByteArray& text, uint8_t flags) {
    TWPRTFProps props;
    props.ParStyles()->Add(QStringLiteral("Basis"));
    TWPRTFStyleElement* element = (flags & 4) ? props.NumberStyles()->Add(QString())
                                              : props.ParStyles()->Add(QStringLiteral("Titel"));
    TWPTextStyle* s = element->TextStyle();
    s->ASetWPSS(text, flags & 1, flags & 2, false, element);
    (void)s->AGetWPSS(true, true, true, false, true);
    (void)s->AGetWPSS(true, false, true, false, false);
    (void)s->AGetWPSS(true, true, {WPAT_IndentLeft, WPAT_NumberTEXT, WPAT_CharColor});
    (void)s->AGet_CSS(true, true, true, true, false, false, 720);

    // Raw: what one round gives, the next gives again.
    TWPTextStyle once(&props), twice(&props);
    once.ASetWPSS(s->AGetWPSS(false, true, true, true, false));
    const QByteArray a = once.AGetWPSS(false, true, true, true, false);
    twice.ASetWPSS(a);
    if (twice.AGetWPSS(false, true, true, true, false) != a) __builtin_trap();

    // Across format tables.
    TWPRTFProps other;
    TWPTextStyle copy(&other);
    copy.Assign(s);
    (void)copy.AGetWPSS(true, true, true, false, true);
}

void Ini(const QString& text) {
    TWPRTFProps props;
    TWPRTFStyleElement* element = props.ParStyles()->Add(QStringLiteral("Standard"));
    TWPValueList lines;
    lines.SetText(text);
    TWPTextStyle* s = element->TextStyle();
    const TWPStyleAsIniOptions all{
        wpINI_Names,      wpINI_CharAttr, wpINI_ParAttr,        wpINI_Borders,
        wpINI_ParSpecial, wpINI_Tabstops, wpINI_IsDefaultStyle, wpINI_GetNumberDescription};
    s->ASetAsINI(lines, all, element);
    TWPValueList out;
    s->AGetAsINI(out, all);
    (void)out.CSSText();
}

void Css(const QString& text) {
    kesto::platform::StringList list;
    int calls = 0;
    WPCSS::ParseCSSTable(text, &list, [&](const QString& selector, const QString& body, bool) {
        // One call per selector; selectors cannot outnumber the characters.
        if (++calls > text.size() + 1) __builtin_trap();
        QString ns, id, cls, element;
        WPCSS::ParseName(selector, ns, id, cls, element);
        QString first, rest;
        WPCSS::SplitName(body.left(64), first, rest);
    });
    TWPValueList v;
    v.SetCSSText(text);
    (void)v.SemiColonText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    const uint8_t flags = data[0];
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    ShortCodes(text, flags);
    const QString wide = QString::fromUtf8(text);
    Ini(wide);
    Css(wide);
    return 0;
}
