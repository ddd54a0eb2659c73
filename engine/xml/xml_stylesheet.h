#pragma once
// Style sheets named by XML processing instructions or HTML STYLE blocks.
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace verbora {

// The message of a file the XML and style-sheet readers cannot open.
inline constexpr char kCannotOpen[] = "Cannot open file \"%1\"";

enum TWPXMLStyleSheetMode : int { wpcssSaveAsLink = 0, wpcssEmbedInHTML, wpcssIgnore };

class TWPXMLStyleSheet {
public:
    QString URL;
    // The style text, 8-bit.
    QByteArray Sheet;
    TWPXMLStyleSheetMode Mode = wpcssSaveAsLink;
    QString Media;

    QString DisplayName() const;
    void Assign(const TWPXMLStyleSheet& source);
    // Writes `Sheet` to the file and makes the file the sheet's URL.
    // Raises EWPException when the file cannot be written.
    void SaveToFile(const QString& cssFileName);
};

// The style sheets of one reader/writer; owns its items.
class TWPXMLStyleSheetCollection {
public:
    int Count() const { return int(FItems.size()); }
    // nullptr for a bad index.
    TWPXMLStyleSheet* Items(int index) const;
    // Assigns `value` to the item at `index`; a bad index does nothing.
    void SetItems(int index, const TWPXMLStyleSheet& value);
    TWPXMLStyleSheet* Add();
    void Clear() { FItems.clear(); }
    // A new item whose URL is the file name and whose sheet is the file's
    // bytes. Raises EWPException when the file cannot be read.
    TWPXMLStyleSheet* AppendFromFile(const QString& cssFileName);

private:
    std::vector<std::unique_ptr<TWPXMLStyleSheet>> FItems;
};

} // namespace verbora
