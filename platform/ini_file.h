#pragma once
// Our own INI reader and writer for the files the Windows program shares
// with us ("setup.ini", the password file, the settings file that stands in
// for the registry). QSettings is no use here: it treats "\" as an escape
// and rewrites the whole file. This one
//   - compares section and key names without regard to case,
//   - takes backslashes literally,
//   - reads cp1252, UTF-8 with BOM and UTF-16LE with BOM,
//   - keeps the order of the lines, comments and lines it does not
//     understand when it writes the file back.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace kesto::platform {

enum class IniEncoding { Cp1252, Utf8Bom, Utf16LeBom };

enum class IniLoadResult {
    Ok,
    Missing,    // no such file: an empty file, nothing to report
    Unreadable, // exists but cannot be read (no right, a folder, too large)
};

class IniFile {
public:
    // INI files are small; anything larger is not one of ours.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    IniFile() = default;
    explicit IniFile(QString fileName) : FFileName(std::move(fileName)) {}

    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& fileName) { FFileName = fileName; }

    // Reads FileName(). Any result other than Ok leaves an empty file.
    IniLoadResult Load();
    void LoadFromBytes(QByteArrayView bytes);
    QByteArray ToBytes() const;
    // Writes FileName() atomically (the old file stays when writing fails).
    // The folder must exist. False on any failure.
    bool Save() const;

    IniEncoding Encoding() const { return FEncoding; }

    bool SectionExists(QStringView section) const;
    bool ValueExists(QStringView section, QStringView key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(QStringView section) const; // key names in file order

    // Reading, the empty section name stands for the values before the
    // first section.
    QString ReadString(QStringView section, QStringView key, const QString& def = {}) const;
    // Decimal, optionally signed, or "$"/"0x" hexadecimal, blanks around it
    // allowed; anything else (and values outside 32 bits) gives the default.
    int32_t ReadInteger(QStringView section, QStringView key, int32_t def) const;
    // Integers: 0 is false, anything else true; other texts give the default.
    bool ReadBool(QStringView section, QStringView key, bool def) const;

    void WriteString(QStringView section, QStringView key, const QString& value);
    void WriteInteger(QStringView section, QStringView key, int32_t value);
    void WriteBool(QStringView section, QStringView key, bool value);
    void DeleteKey(QStringView section, QStringView key);
    void EraseSection(QStringView section);

    // Parses an integer the way ReadInteger does; false when it is none.
    static bool ParseInteger(QStringView text, int32_t& value);

private:
    enum class LineKind { Other, Section, Value };
    struct Line {
        LineKind Kind = LineKind::Other;
        QString Raw;   // the line as read (for Other lines and unchanged ones)
        QString Name;  // section name or key, trimmed
        QString Value; // value, trimmed and unquoted
    };

    // Index of the section header line, -1 when missing.
    qsizetype FindSection(QStringView section) const;
    // Where reading a section starts: its line, kHead for the empty name
    // (the values before the first section), -2 when there is none.
    static constexpr qsizetype kHead = -1;
    qsizetype ReadStart(QStringView section) const;
    // Index of the key's line within the section at `start`, -1 when missing.
    qsizetype FindKey(qsizetype start, QStringView key) const;
    qsizetype SectionEnd(qsizetype start) const;
    static Line ParseLine(const QString& raw);

    QString FFileName;
    std::vector<Line> FLines;
    IniEncoding FEncoding = IniEncoding::Cp1252;
    QString FLineBreak = QStringLiteral("\r\n");
};

} // namespace kesto::platform
