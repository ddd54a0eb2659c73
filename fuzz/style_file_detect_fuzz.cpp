// Decides the form of hostile bytes as the style list's load button does
// (its first 300 bytes) and reads them through the chosen reader into
// format tables that already hold styles. A refused file must leave the
// styles as they were; an accepted one must keep every style the tables had
// (the file's styles replace those of their names only). No crash, no hang.
#include "engine/accessories/style_list_dialog.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "platform/wp_exception.h"

#include <cstddef>
#include <cstdint>

using namespace verbora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The decision looks at the first bytes only.
    const TWPStyleFileForm form = DetectStyleFileForm(bytes);
    if (DetectStyleFileForm(bytes.left(kStyleFileProbeSize)) != form) __builtin_trap();
    (void)StyleFileLooksLikeText(bytes);

    TWPRTFProps props;
    props.Init();
    props.ParStyles()->AddStyle(QStringLiteral("Standard"));
    props.ParStyles()
        ->AddStyle(QStringLiteral("Titel"))
        ->SetABaseStyleName(QStringLiteral("Standard"));
    const QByteArray before = props.ParStyles()->GetWPCSSBytes();
    try {
        WPLoadStyleBytes(&props, bytes);
    } catch (const kesto::platform::EWPException&) {
        if (props.ParStyles()->GetWPCSSBytes() != before) __builtin_trap();
        return 0;
    }
    for (const char* name : {"Standard", "Titel"})
        if (!props.ParStyles()->FindStyle(QString::fromLatin1(name))) __builtin_trap();
    QStringList names;
    (void)props.ParStyles()->GetStringList(names, false, QString());
    for (int i = 0; i < props.ParStyles()->Count(); ++i)
        (void)props.ParStyles()->CheckStyleIntegrity(nullptr, props.ParStyles()->Items(i)->id());
    return 0;
}
