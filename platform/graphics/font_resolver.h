#pragma once
// Maps the font names documents carry to installed font files. The Windows
// names are taken from a fixed table of their metric twins, by path, so that
// documents made on Windows measure alike on every machine. Any other family
// (a Linux font, one the user installed) is asked of fontconfig once per
// family, weight and slant; the answer counts only when it is that family.
// Names neither knows, and characters a file lacks, go through one fixed
// fallback chain. Symbol fonts (Wingdings, Symbol) are drawn from ordinary
// fonts through a table that turns their codes into Unicode characters.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>

namespace kesto::platform {

class FontResolver {
public:
    // Looks the table's files up below `fontRoot` (the system's font folder
    // by default; tests give a folder of their own). A file fontconfig
    // names is taken from anywhere for the system's folder, else only from
    // below `fontRoot`, so that a test folder stays what it holds.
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
    // The installed file of a family the table does not know, as fontconfig
    // matches it for the weight and slant; empty when fontconfig has no face
    // of that family (it would name a stand-in), when the file cannot be
    // measured, or for names that are no family (empty, too long, control
    // characters only). Asked once per family, weight and slant.
    QString systemFile(QStringView name, bool bold, bool italic) const;
    // Whether the name has a file of its own (the table's or fontconfig's)
    // that exists, not only the fallbacks.
    bool hasOwnFile(QStringView name, bool bold, bool italic) const;
    // The files to try for the name in order: its own file (from the table,
    // else from fontconfig), then the fallback chain; only files that exist
    // are listed. Empty when no file is left.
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

    // How many times fontconfig was asked (a test sees the cache work), and
    // the time those questions took, in nanoseconds.
    int systemLookups() const;
    int64_t systemLookupNanoseconds() const;
    // With the cache off, every question goes to fontconfig again (the
    // answers stay the same): for measuring what the cache saves.
    void setSystemCaching(bool on);

private:
    // QFileInfo::exists, remembered per path for the resolver's life.
    bool fileExists(const QString& path) const;
    struct SystemCache;
    QString FRoot;
    std::unique_ptr<SystemCache> FSystem;
};

} // namespace kesto::platform
