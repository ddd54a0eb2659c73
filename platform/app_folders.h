#pragma once
// Where a Linux desktop keeps what Windows keeps in its shell folders:
// the XDG base directories, the user's documents and desktop folders and a
// private temporary folder per process. Paths come back without a trailing
// separator; an empty text means the system gives no such folder.
#include <QString>
#include <QStringView>

#include <memory>

class QTemporaryDir;

namespace kesto::platform {

// $XDG_DATA_HOME, else $HOME/.local/share (roaming application data).
QString XdgDataHome();
// $XDG_CONFIG_HOME, else $HOME/.config (the registry stand-in lives here).
QString XdgConfigHome();
// The first folder of $XDG_CONFIG_DIRS, else /etc/xdg (machine-wide data).
QString XdgConfigDirsFirst();
// Registry keys stand in INI files. "Software\A\B\C..." ("Software" in any
// letter case) is section "C..." (the rest of the key, "\" kept) of the file
// A/B.ini; "Software\A\B" is the values of A/B.ini before its first section,
// and "Software\A" those of A.ini. The user's hive lies below
// XdgConfigHome(), the machine's below XdgConfigDirsFirst(). A key of any
// other form maps to nothing (`Valid` false).
enum class RegistryRoot { CurrentUser, LocalMachine };
struct RegistryIniKey {
    bool Valid = false;
    QString FileName;
    QString Section; // empty: the values before the first section
};
RegistryIniKey RegistryKeyToIni(RegistryRoot root, QStringView key);
// The string value `name` of the key; false when the key maps to nothing,
// the file cannot be read or holds no such value.
bool ReadRegistryString(RegistryRoot root, QStringView key, QStringView name, QString& value);

// The user's documents folder (xdg-user-dirs), else $HOME.
QString UserDocumentsDir();
// The user's desktop folder (xdg-user-dirs), else $HOME/Desktop.
QString UserDesktopDir();
// The system's temporary folder ($TMPDIR, else /tmp).
QString SystemTempDir();

// A temporary folder that belongs to this process alone: made on first use
// below the system's temporary folder with a name that starts with `prefix`
// and is unique, and removed with everything in it when the object goes.
// Two running instances never share it, so neither deletes the other's files.
class ProcessTempDir {
public:
    explicit ProcessTempDir(QString prefix);
    ~ProcessTempDir();
    ProcessTempDir(const ProcessTempDir&) = delete;
    ProcessTempDir& operator=(const ProcessTempDir&) = delete;

    // The folder (made on first call); empty when it cannot be made.
    QString Path();
    bool Exists() const;
    // Removes the folder now; a later Path() makes a new one.
    void Remove();

private:
    QString FPrefix;
    std::unique_ptr<QTemporaryDir> FDir;
};

} // namespace kesto::platform
