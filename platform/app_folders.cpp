/*
 * Finds the folders a desktop program keeps its files in, and answers registry-style reads from
 * INI files below two of them. The home and configuration folders are tested for empty before a
 * name is appended, since the result would otherwise point into the root folder. A registry read
 * turns the key into a file and section, then loads that file again on each call. The temporary
 * folder is owned by an object, which creates it when its path is first asked for.
 */
#include "platform/app_folders.h"

#include "platform/ini_file.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace kesto::platform {

namespace {

QString Clean(const QString& path) {
    if (path.isEmpty()) return {};
    QString p = QDir::cleanPath(path);
    // The size test keeps "/" itself from being chopped to an empty string, which would read as no
    // folder.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

// The XDG rule: a relative value is invalid and ignored.
QString AbsoluteEnv(const char* name) {
    const QString v = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(v) ? Clean(v) : QString();
}

QString Home() {
    return AbsoluteEnv("HOME");
}

} // namespace

QString XdgDataHome() {
    const QString v = AbsoluteEnv("XDG_DATA_HOME");
    if (!v.isEmpty()) return v;
    const QString home = Home();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.local/share");
}

QString XdgConfigHome() {
    const QString v = AbsoluteEnv("XDG_CONFIG_HOME");
    if (!v.isEmpty()) return v;
    const QString home = Home();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
}

QString XdgConfigDirsFirst() {
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    // Relative entries are passed over, so "conf:/opt/xdg:/etc/xdg" gives "/opt/xdg".
    for (const QString& d : dirs.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d)) return Clean(d);
    return QStringLiteral("/etc/xdg");
}

QString UserDocumentsDir() {
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return Clean(d.isEmpty() ? Home() : d);
}

QString UserDesktopDir() {
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!d.isEmpty()) return Clean(d);
    const QString home = Home();
    return home.isEmpty() ? QString() : home + QStringLiteral("/Desktop");
}

QString SystemTempDir() {
    return Clean(QDir::tempPath());
}

ProcessTempDir::ProcessTempDir(QString prefix) : FPrefix(std::move(prefix)) {
    // A prefix is a name, never a path.
    FPrefix.replace(u'/', u'_');
    if (FPrefix.isEmpty()) FPrefix = QStringLiteral("kesto");
}

// Defaulted here because the header only declares QTemporaryDir, and unique_ptr needs the complete
// type to delete it.
ProcessTempDir::~ProcessTempDir() = default;

QString ProcessTempDir::Path() {
    if (!FDir) {
        FDir = std::make_unique<QTemporaryDir>(SystemTempDir() + u'/' + FPrefix +
                                               QStringLiteral("-XXXXXX"));
        // A failed attempt is dropped, so the next call tries again.
        if (!FDir->isValid()) {
            FDir.reset();
            return {};
        }
    }
    return FDir->path();
}

bool ProcessTempDir::Exists() const {
    // Asks the disk as well, so a folder deleted by something else counts as gone.
    return FDir && QDir(FDir->path()).exists();
}

void ProcessTempDir::Remove() {
    FDir.reset();
}

RegistryIniKey RegistryKeyToIni(RegistryRoot root, QStringView key) {
    RegistryIniKey r;
    const QList<QStringView> parts = key.split(u'\\');
    if (parts.size() < 2 || parts[0].compare(u"Software", Qt::CaseInsensitive) != 0) return r;
    // Refuses doubled and trailing backslashes: "Software\A\" would otherwise map to a file named
    // just ".ini".
    for (QStringView part : parts)
        if (part.isEmpty()) return r;
    const QString base = root == RegistryRoot::CurrentUser ? XdgConfigHome() : XdgConfigDirsFirst();
    if (base.isEmpty()) return r;
    if (parts.size() == 2) {
        r.FileName = base + u'/' + parts[1].toString() + QStringLiteral(".ini");
    } else {
        r.FileName =
            base + u'/' + parts[1].toString() + u'/' + parts[2].toString() + QStringLiteral(".ini");
        // "Software\A\B\C\D" has five parts: the file is A/B.ini, and parts 3 and 4 rejoin as
        // section "C\D".
        QStringList rest;
        for (qsizetype i = 3; i < parts.size(); ++i)
            rest << parts[i].toString();
        r.Section = rest.join(u'\\');
    }
    r.Valid = true;
    return r;
}

bool ReadRegistryString(RegistryRoot root, QStringView key, QStringView name, QString& value) {
    const RegistryIniKey where = RegistryKeyToIni(root, key);
    if (!where.Valid) return false;
    IniFile ini(where.FileName);
    if (ini.Load() != IniLoadResult::Ok) return false;
    // Tells a missing value from an empty one; `value` is written only on success, so a caller's
    // default survives a false.
    if (!ini.ValueExists(where.Section, name)) return false;
    value = ini.ReadString(where.Section, name);
    return true;
}

} // namespace kesto::platform
