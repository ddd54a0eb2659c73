#include "engine/formats/format_objects.h"

#include "engine/document/text_reader.h"
#include "engine/document/text_writer.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_obj_params.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_object_kinds.h"
#include "platform/string_list.h"

#include <QBuffer>
#include <QStringList>

namespace verbora {

QByteArray WPObjectStream(const TWPObject* object) {
    if (!object) return QByteArray();
    if (auto* kept = dynamic_cast<const TWPOUnknownObject*>(object)) return kept->Data();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    WriteClassNameHeader(object->ClassName(), &buf);
    object->WriteProperties(&buf);
    QByteArray ext = object->FileExtension().left(3).toLatin1();
    ext.append(QByteArray(4 - ext.size(), '\0'));
    buf.write(ext);
    object->SaveToStream(&buf);
    return bytes;
}

QString OfferInlineImage(TWPCustomTextWriter& writer, TWPTextObj* txtobj, bool& dontSave) {
    TWPWriterImageServices& sv = writer.ImageServices;
    const bool fileAskedFor =
        !writer.Switches._DefImgPath || writer.Switches._ListImages || sv.UseAttachmentList;
    if (fileAskedFor) return writer.SaveObjectImage(txtobj, dontSave);
    // The document's hook still decides whether the image is written; only
    // the copy beside the document stays unmade.
    struct RestoreSaver {
        TWPWriterImageServices& sv;
        decltype(TWPWriterImageServices::SaveToFile) saver;
        ~RestoreSaver() { sv.SaveToFile = std::move(saver); }
    } restore{sv, std::move(sv.SaveToFile)};
    sv.SaveToFile = nullptr;
    return writer.SaveObjectImage(txtobj, dontSave);
}

namespace {

// How the text readers keep a joined emoji sequence in its symbol object:
// a skin tone (1 to 5) in the low byte of the character parameter, a
// gender sign after a joiner as a bit above it, every further code point
// as a number in the object's extra list.

bool IsCodePoint(uint32_t cp) {
    return cp != 0 && cp <= 0x10FFFF && !QChar::isSurrogate(cp);
}

} // namespace

std::u32string WPSymbolText(const TWPTextObj* txtobj) {
    if (!txtobj || txtobj->ObjType() != wpobjTextObject ||
        txtobj->Name() != QLatin1String(WPSymbolObjectName))
        return {};
    const QString source = txtobj->StoredSource();
    const QStringList words = source.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    const uint32_t cp = words.isEmpty() ? 0 : words.last().toUInt(&ok);
    if (!ok || !IsCodePoint(cp)) return {};
    std::u32string text(1, char32_t(cp));
    const int tone = txtobj->CParam() & kSkinToneMask;
    if (tone > 0 && tone <= 5) text += kSkinToneBase + char32_t(tone);
    bool joined = false;
    if (txtobj->CParam() & (kFemaleBit | kMaleBit)) {
        text += {char32_t(kZeroWidthJoiner),
                 char32_t(txtobj->CParam() & kFemaleBit ? kFemaleSign : kMaleSign)};
        joined = true;
    }
    if (const kesto::platform::StringList* extra = txtobj->Extra()) {
        for (int i = 0; i < extra->Count(); ++i) {
            const uint32_t more = extra->Strings(i).trimmed().toUInt(&ok);
            if (!ok || !IsCodePoint(more)) continue;
            // A skin tone joins the code point before it directly, anything
            // else through a joiner.
            if (more < uint32_t(kFirstSkinTone) || more > uint32_t(kLastSkinTone)) {
                text += char32_t(kZeroWidthJoiner);
                joined = true;
            }
            text += char32_t(more);
        }
    }
    // A sequence joined through a joiner ends with the emoji presentation
    // selector; without it a reader would join what follows to it as well.
    if (joined) text += char32_t(kVariationSelector16);
    return text;
}

} // namespace verbora
