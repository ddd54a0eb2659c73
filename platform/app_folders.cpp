#include "platform/app_folders.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace kesto::platform {

namespace {

QString Clean(const QString& path) {
    if (path.isEmpty()) return {};
    QString p = QDir::cleanPath(path);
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

ProcessTempDir::~ProcessTempDir() = default;

QString ProcessTempDir::Path() {
    if (!FDir) {
        FDir = std::make_unique<QTemporaryDir>(SystemTempDir() + u'/' + FPrefix +
                                               QStringLiteral("-XXXXXX"));
        if (!FDir->isValid()) {
            FDir.reset();
            return {};
        }
    }
    return FDir->path();
}

bool ProcessTempDir::Exists() const {
    return FDir && QDir(FDir->path()).exists();
}

void ProcessTempDir::Remove() {
    FDir.reset();
}

} // namespace kesto::platform
