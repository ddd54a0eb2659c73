#pragma once
// The update control file on the download server and the rules that go with
// it: comparing versions and resolving the path prefixes a control file may
// use. The control file is a small INI file of ours:
//
//   [Update]
//   Version=1.4.2
//   File=kesto-text-1.4.2.deb      (a path on the same server; relative
//                                   names are taken below the control file)
//   Size=1234567
//   SHA256=<64 hex digits>
//
// Nothing in it is trusted: a file that is not a well-formed control file is
// answered as malformed, never partly used.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace kesto {

// The section and keys of the control file.
inline const QString kUpdateControlSection = QStringLiteral("Update");
inline const QString kUpdateControlVersion = QStringLiteral("Version");
inline const QString kUpdateControlFile = QStringLiteral("File");
inline const QString kUpdateControlSize = QStringLiteral("Size");
inline const QString kUpdateControlHash = QStringLiteral("SHA256");

// A control file is a few lines; anything larger is not one.
constexpr qint64 kMaxUpdateControlSize = 64 * 1024;
// The largest update we fetch.
constexpr qint64 kMaxUpdateFileSize = qint64(2) * 1024 * 1024 * 1024;

// A version "1.10.2" as its numbers; nullopt when it is malformed (empty,
// not digits and dots, an empty part, more than 8 parts or a part of more
// than 9 digits).
std::optional<std::vector<uint32_t>> ParseUpdateVersion(QStringView text);

// Compares two versions part by part as numbers, missing parts counting as
// 0 ("1.10" is newer than "1.9", "2" equals "2.0"): negative when `a` is
// older, 0 when equal, positive when newer; nullopt when either is malformed.
std::optional<int> CompareUpdateVersions(QStringView a, QStringView b);

struct TUpdateControl {
    QString Version;
    QString File; // a path on the server ("/" or relative, no "..")
    qint64 Size = 0;
    QByteArray Sha256; // the 32 bytes of the hash
};

struct TUpdateControlResult {
    bool Ok = false;
    QString Reason; // why it is malformed, for the log
    TUpdateControl Control;
};

// Reads a control file's bytes.
TUpdateControlResult ReadUpdateControl(QByteArrayView bytes);

// True when `path` names a file on the server the control file came from: a
// plain path of letters, digits and "._-+~/", no empty, "." or ".." part,
// ending in a file name.
bool IsServerFilePath(QStringView path);

// The folders the path prefixes of a control file stand for.
struct TUpdateFolders {
    QString App;      // the program's folder
    QString Parent;   // the folder above it
    QString Data;     // the data folder
    QString Template; // the template folder
};

// Replaces, without regard to case and each only at its first occurrence,
// "{APP}" and "{APPDIR}" by the program folder and "{PARENTAPPDIR}" by its
// parent (both without a trailing "/", except for the root "/"),
// "{DATADIR}" by the data folder and "{TEMPLATEDIR}" and "{FORMULARDIR}" by
// the template folder (these with a trailing "/").
QString WebUpdateConvertPrefix(const QString& path, const TUpdateFolders& folders);

} // namespace kesto
