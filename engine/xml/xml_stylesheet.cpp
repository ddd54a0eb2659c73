/*
 * Keeps style sheets as 8-bit text beside their URL and moves that text between memory and files.
 * The collection holds each item in its own heap allocation, so a pointer from Add or
 * AppendFromFile stays valid while more items are added, until Clear or the collection's end.
 */
#include "engine/xml/xml_stylesheet.h"

#include "platform/streams.h"
#include "platform/wp_exception.h"

#include <QFile>

namespace verbora {

namespace {
constexpr char kDisplayNamePrefix[] = "xml-stylesheet type=\"text/css\" href=\"";
} // namespace

QString TWPXMLStyleSheet::DisplayName() const {
    return QLatin1String(kDisplayNamePrefix) + URL + QLatin1Char('"');
}

void TWPXMLStyleSheet::Assign(const TWPXMLStyleSheet& source) {
    URL = source.URL;
    Sheet = source.Sheet;
    Mode = source.Mode;
    Media = source.Media;
}

void TWPXMLStyleSheet::SaveToFile(const QString& cssFileName) {
    if (!kesto::platform::SaveFileSafely(cssFileName, Sheet))
        throw EWPException(QString::fromLatin1(kCannotOpen).arg(cssFileName));
    // Reached only after a successful save, so a failed one leaves the old URL in place.
    URL = cssFileName;
}

TWPXMLStyleSheet* TWPXMLStyleSheetCollection::Items(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FItems[size_t(index)].get();
}

void TWPXMLStyleSheetCollection::SetItems(int index, const TWPXMLStyleSheet& value) {
    if (TWPXMLStyleSheet* item = Items(index)) item->Assign(value);
}

TWPXMLStyleSheet* TWPXMLStyleSheetCollection::Add() {
    FItems.push_back(std::make_unique<TWPXMLStyleSheet>());
    return FItems.back().get();
}

TWPXMLStyleSheet* TWPXMLStyleSheetCollection::AppendFromFile(const QString& cssFileName) {
    QFile f(cssFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EWPException(QString::fromLatin1(kCannotOpen).arg(cssFileName));
    // Added only once the file is open, so a failed open leaves no empty item behind.
    TWPXMLStyleSheet* item = Add();
    item->URL = cssFileName;
    item->Sheet = f.readAll();
    return item;
}

} // namespace verbora
