#pragma once
// Maps the Windows font names documents carry to installed font files. The
// files are chosen by path from a fixed table, never by asking fontconfig,
// so that measuring and painting use the same glyphs on every machine.
// Names the table does not know, and characters a file lacks, go through one
// fixed fallback chain. Symbol fonts (Wingdings, Symbol) are drawn from
// ordinary fonts through a table that turns their codes into Unicode
// characters.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kesto::platform {

class FontResolver {
public:
    // Looks the files up below `fontRoot` (the system's font folder by
    // default; tests give a folder of their own).
    explicit FontResolver(QString fontRoot = DefaultFontRoot());
    ~FontResolver();
    FontResolver(const FontResolver&) = delete;
    FontResolver& operator=(const FontResolver&) = delete;

    // The resolver of the system's font folder, shared by measuring and
    // painting.
    static FontResolver& Instance();
    static QString DefaultFontRoot();

    const QString& fontRoot() const { return FRoot; }

    // The file the name maps to (bold and italic pick the face), before
    // any fallback; empty when the table has no entry for the name.
    QString tableFile(QStringView name, bool bold, bool italic) const;
    // The files to try for the name in order: its own file, then the
    // fallback chain; only files that exist are listed. Empty when no file
    // is left.
    QStringList chain(QStringView name, bool bold, bool italic) const;
    // The fixed fallback chain (existing files only).
    QStringList fallbackChain(bool bold, bool italic) const;

    // Symbol fonts: "Symbol", and names starting with "Wingdings",
    // "Webdings" or "Textil-Symbole" (ASCII case ignored).
    static bool isSymbolFont(QStringView name);
    // The Unicode character a code of a symbol font stands for; the code
    // itself when the font is not a symbol font or the table lacks it.
    // Codes may come as bytes, as their Windows-1252 characters or at
    // U+F020 to U+F0FF.
    static char32_t symbolToUnicode(QStringView name, char32_t code);
    // The text with every code of a symbol font replaced by its character.
    static QString mapSymbolText(QStringView name, QStringView text);

    // Whether the font file has a glyph for the character (false when the
    // file cannot be read).
    static bool fileHasCharacter(const QString& path, char32_t ch);
    // The version string of a font file's name table (name ID 5); empty
    // when the file cannot be read.
    static QString fileVersion(const QString& path);

private:
    QString FRoot;
};

} // namespace kesto::platform
