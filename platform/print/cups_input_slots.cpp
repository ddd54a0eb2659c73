/*
 * Looks up the named CUPS destination and returns the values of its supported media sources as Qt
 * strings; every early return gives an empty list.
 */
#include "platform/print/cups_input_slots.h"

#include <cups/cups.h>

namespace kesto::platform {

QStringList CupsInputSlots(const QString& printerName) {
    QStringList out;
    if (printerName.isEmpty()) return out;
    const QByteArray name = printerName.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest) return out;
    // The attribute found belongs to info, so its strings are copied into QStrings before info is
    // freed.
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        if (ipp_attribute_t* sources =
                cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_SOURCE)) {
            const int count = ippGetCount(sources);
            for (int i = 0; i < count; ++i)
                if (const char* s = ippGetString(sources, i, nullptr)) out << QString::fromUtf8(s);
        }
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return out;
}

} // namespace kesto::platform
