#pragma once
// What the editor's load and save operations share: how the string forms
// turn text into bytes and back, and how a format string that is really a
// file name is recognised.
#include <QByteArray>
#include <QString>

#include "engine/editor/rtf_edit.h"

namespace verbora {

// While alive, the document's load-finished broadcast does not fire the
// editor's AfterLoadText (when `on`).
class QuietAfterLoadText {
public:
    QuietAfterLoadText(TWPCustomRtfEdit& e, bool on) : FEdit(e), FOn(on) {
        if (FOn) ++FEdit.FQuietAfterLoadText;
    }
    ~QuietAfterLoadText() {
        if (FOn) --FEdit.FQuietAfterLoadText;
    }
    QuietAfterLoadText(const QuietAfterLoadText&) = delete;
    QuietAfterLoadText& operator=(const QuietAfterLoadText&) = delete;

private:
    TWPCustomRtfEdit& FEdit;
    bool FOn;
};

} // namespace verbora

namespace verbora::load_save {

// The encodings of the string forms: UTF-16 units for "UNICODE" formats,
// UTF-8 for formats whose reader or writer works in UTF-8 ("-utf8"), cp1252
// for every other format (characters cp1252 cannot hold become "?").
enum class StringEncoding { Utf16, Utf8, Cp1252 };
StringEncoding EncodingOfFormat(const QString& format);
QByteArray EncodeString(const QString& text, StringEncoding encoding);
QString DecodeBytes(const QByteArray& bytes, StringEncoding encoding);

// A format string that names a file: it holds ":\" or a "/" outside a
// quoted option value ("-imgpath:'/img'" stays a format string).
bool FormatIsFileName(const QString& format);
// Whether an option switch occurs in a format string (any case).
bool HasSwitch(const QString& format, const char* name);

} // namespace verbora::load_save
