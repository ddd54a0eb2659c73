#include "engine/formats/format_objects.h"

#include "engine/document/text_reader.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_object_kinds.h"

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

std::u32string WPSymbolText(const TWPTextObj* txtobj) {
    if (!txtobj || txtobj->ObjType() != wpobjTextObject ||
        txtobj->Name() != QLatin1String(WPSymbolObjectName))
        return {};
    const QString source = txtobj->StoredSource();
    const QStringList words = source.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    const uint32_t cp = words.isEmpty() ? 0 : words.last().toUInt(&ok);
    if (!ok || cp == 0 || cp > 0x10FFFF || QChar::isSurrogate(cp)) return {};
    std::u32string text(1, char32_t(cp));
    const int tone = txtobj->CParam() & 0xFF;
    if (tone > 0 && tone <= 5) text += char32_t(127994 + tone);
    return text;
}

} // namespace verbora
