#pragma once
// The clipboard formats the editors exchange, as MIME types: one table for
// the editor window (which keeps the five it offers) and for the clipboard
// operations.
#include <QString>

namespace verbora {

struct TWPClipboardFormat {
    const char* Name;     // the format's name as the documents know it
    const char* MimeType; // what the clipboard carries
};

// In the order the editor registers them.
inline constexpr TWPClipboardFormat kClipboardFormats[] = {
    {"VERBORA Format", "application/x-verbora-format"},
    {"VERBORA_X_Format", "application/x-verbora-x-format"},
    {"VERBORA_X_Styles", "application/x-verbora-x-styles"},
    {"HTML Format", "text/html"},
    {"Rich Text Format", "text/rtf"},
};
inline constexpr int kClipboardFormatCount =
    int(sizeof(kClipboardFormats) / sizeof(kClipboardFormats[0]));
// Rich text other programs offer under a second name; read, never written.
inline constexpr char kMimeRichTextAlternative[] = "application/rtf";
inline constexpr char kMimePlainText[] = "text/plain";

// The MIME type of a format name; empty for a name not in the table.
inline QString WPClipboardMimeType(const char* name) {
    for (const TWPClipboardFormat& f : kClipboardFormats)
        if (QString::fromLatin1(f.Name) == QString::fromLatin1(name))
            return QString::fromLatin1(f.MimeType);
    return QString();
}

} // namespace verbora
