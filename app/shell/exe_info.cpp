/*
 * Supplies the program's version strings and answers questions about the system it runs on.
 * ProgramVersionResource builds the one version record, TExeInfo copies it into its own fields,
 * and the numeric accessors parse the FileVersion text again on each call. The free functions name
 * the operating system for messages and test for administrator rights.
 */
#include "app/shell/exe_info.h"

#include "app/shell/kt_file.h"
#include "platform/wp_exception.h"

#include <QStringList>
#include <QSysInfo>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

#ifndef KESTO_VERSION
#define KESTO_VERSION "0.0.0"
#endif

namespace kesto {

const TVersionResource& ProgramVersionResource() {
    // Built once, on the first call, and shared from then on. LegalTradeMark and Comments are not
    // set, so they read as empty strings rather than kUnread.
    static const TVersionResource r = [] {
        TVersionResource v;
        v.CompanyName = QStringLiteral("Kestel Software");
        v.FileDescription = QStringLiteral("Kesto Text");
        v.FileVersion = QStringLiteral(KESTO_VERSION ".0");
        v.InternalName = QStringLiteral("KestoText");
        v.LegalCopyright = QStringLiteral("© Kestel Software");
        v.OriginalFileName = QStringLiteral("kesto");
        v.ProductName = QStringLiteral("Kesto Text");
        v.ProductVersion = QStringLiteral(KESTO_VERSION);
        return v;
    }();
    return r;
}

TExeInfo::TExeInfo(const TVersionResource* resource) {
    // The placeholder goes in first, because a null resource makes the next call return without
    // touching the fields.
    for (QString* s :
         {&CompanyName, &FileDescription, &FileVersion, &InternalName, &LegalCopyright,
          &LegalTradeMark, &OriginalFileName, &ProductName, &ProductVersion, &Comments})
        *s = kUnread;
    GetVersionInfoOfApp(resource);
}

void TExeInfo::GetVersionInfoOfApp(const TVersionResource* r) {
    if (!r) return;
    CompanyName = r->CompanyName;
    FileDescription = r->FileDescription;
    FileVersion = r->FileVersion;
    InternalName = r->InternalName;
    LegalCopyright = r->LegalCopyright;
    LegalTradeMark = r->LegalTradeMark;
    OriginalFileName = r->OriginalFileName;
    ProductName = r->ProductName;
    ProductVersion = r->ProductVersion;
    Comments = r->Comments;
}

QString TExeInfo::ComputerName() const {
    return QSysInfo::machineHostName();
}

QString TExeInfo::UserName() const {
    QString u = qEnvironmentVariable("USER");
    // Without USER in the environment the name comes from the password database entry of the
    // effective user; if that is missing too, the result is empty.
    if (u.isEmpty()) {
        if (const passwd* pw = getpwuid(geteuid())) u = QString::fromLocal8Bit(pw->pw_name);
    }
    return u;
}

QString TExeInfo::TempDir() const {
    return GetTempDir();
}

QString TExeInfo::MyDocumentsDir() const {
    const QString d = GetMyDocumentsDir();
    if (d.isEmpty())
        throw kesto::platform::EWPException(
            QStringLiteral("Could not find MyDocuments folder location."));
    return d;
}

int64_t TExeInfo::FileVersionInt() const {
    if (FileVersion.isEmpty() || FileVersion == kUnread) return -1;
    QString joined;
    for (const QString& part : FileVersion.split(u'.')) {
        const QString p = part.trimmed();
        joined += p.size() < 2 ? p.rightJustified(2, u'0') : p.left(2);
    }
    bool ok = false;
    // Eighteen digits always fit into 64 bits, so a version with many parts cannot overflow.
    const int64_t v = joined.left(18).toLongLong(&ok);
    return ok ? v : -1;
}

// Gives -1 for a part that is absent or not a number: "1.2" has no index 2. The index must not be
// negative.
int TExeInfo::VersionPart(int index) const {
    if (FileVersion == kUnread) return -1;
    const QStringList parts = FileVersion.split(u'.');
    if (index >= parts.size()) return -1;
    bool ok = false;
    const int v = parts[index].trimmed().toInt(&ok);
    return ok ? v : -1;
}

QString TExeInfo::GetOperatingSystem() {
    const QString name = QSysInfo::prettyProductName();
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

QString WinVersionName() {
    QString name = QStringLiteral("Unbekannte Windows-Version");
    const QString pretty = QSysInfo::prettyProductName();
    if (!pretty.isEmpty() && pretty != QStringLiteral("Unknown")) name = pretty;
    // The kernel version is appended even when the system's name is unknown.
    const QString kernel = QSysInfo::kernelVersion();
    if (!kernel.isEmpty()) name += u' ' + kernel;
    return name.trimmed();
}

bool UserIsAdmin() {
    if (geteuid() == 0) return true;
    // A call with size 0 only reports the number of groups, which then sizes the buffer for the
    // second call.
    const int count = getgroups(0, nullptr);
    if (count <= 0 || count > 65536) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (getgroups(count, groups.data()) < 0) return false;
    for (gid_t g : groups) {
        const group* gr = getgrgid(g);
        // A group id without an entry in the group database is skipped, not treated as a failure.
        if (!gr || !gr->gr_name) continue;
        const QString n = QString::fromLocal8Bit(gr->gr_name);
        if (n == QStringLiteral("sudo") || n == QStringLiteral("wheel")) return true;
    }
    return false;
}

} // namespace kesto
