#pragma once
// Version information of the program. There is no version resource in a
// Linux program file: the values come from the program's own version
// constants, handed in as one record.
#include <QDateTime>
#include <QString>

#include <cstdint>

namespace kesto {

// The string values a version resource holds.
struct TVersionResource {
    QString CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTradeMark,
        OriginalFileName, ProductName, ProductVersion, Comments;
};

// The program's own version record.
const TVersionResource& ProgramVersionResource();

class TExeInfo {
public:
    // The value every string property has until a resource is read.
    static inline const QString kUnread = QStringLiteral("Updated at run-time");

    // Reads `resource`; a null pointer stands for a program file without
    // version resource and leaves every string at kUnread.
    explicit TExeInfo(const TVersionResource* resource = &ProgramVersionResource());

    void GetVersionInfoOfApp(const TVersionResource* resource);

    QString CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTradeMark,
        OriginalFileName, ProductName, ProductVersion, Comments;

    QString ComputerName() const;
    QString UserName() const;
    QString OSName() const { return GetOperatingSystem(); }
    QString TempDir() const;
    // Raises when the system gives no documents folder.
    QString MyDocumentsDir() const;
    QString Version() const { return QStringLiteral("1.5.0.0"); }

    // FileVersion's parts padded or cut to two digits and joined; -1 without
    // a file version.
    int64_t FileVersionInt() const;
    int MajorVersion() const { return VersionPart(0); }
    int MinorVersion() const { return VersionPart(1); }
    int ReleaseNumber() const { return VersionPart(2); }
    int BuildNumber() const { return VersionPart(3); }

    // The operating system's name ("Debian GNU/Linux 12 (bookworm)"),
    // "Unknown" when it cannot be told.
    static QString GetOperatingSystem();

private:
    int VersionPart(int index) const;
};

// The operating system's name for messages; starts from
// "Unbekannte Windows-Version" when nothing can be read.
QString WinVersionName();

// Whether the current user has administrator rights (root, or a member of
// the group "sudo" or "wheel"). Any failure gives false.
bool UserIsAdmin();

} // namespace kesto
