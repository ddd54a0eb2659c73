#pragma once
// Folder, file and program routines. Folders handed around end with the
// path delimiter "/"; an empty folder stays empty.
#include <QString>
#include <QStringList>

namespace kesto {

constexpr QChar kPathDelim = u'/';

// The numbers of the shell folders the program asks for.
enum TSpecialFolder : int {
    CSIDL_DESKTOPDIRECTORY = 16,
    CSIDL_PERSONAL = 5, // documents
    CSIDL_APPDATA = 26, // roaming application data
    CSIDL_COMMON_APPDATA = 35,
};

// The folder without trailing delimiter; empty when the system has none
// or the number is not one of the above.
QString GetSpecialFolder(int folder);
// The folder of the system's programs (there is no Windows folder), with
// trailing delimiter.
QString GetWindowsFolder();
QString GetTempDir();
QString GetAppDataDir();
// Machine-wide data + "/Kestel Software".
QString GetCommonDataDir();
QString GetMyDocumentsDir();
// The parent with trailing delimiter; a folder without a delimiter after
// its first character comes back unchanged with a trailing delimiter.
QString GetParentDir(const QString& folder);
// Creates the folder with all missing parents; true when it exists
// afterwards; false for an empty name.
bool ForceDir(const QString& folder);
QString AddPathDelimiter(const QString& path);
// Deletes the folder with everything in it; false on any failure.
bool DeleteDir(const QString& folder);
QString JoinPath(const QString& folder, const QString& name);

// The existing file or folder whose name matches `path` when letter case
// is ignored (files copied from Windows: "Briefkopf.STV", "SETUP.INI");
// `path` itself when it exists or nothing matches. Only the last part is
// looked up without regard to case.
QString ResolveFileName(const QString& path);
// Whether the file's extension is `extension` (with dot), ignoring case.
bool HasExtension(const QString& fileName, const QString& extension);

// Recursive search below root + the pattern's folder part for files whose
// name matches the pattern's mask (ignoring case: "*.stv" finds "A.STV").
// Each hit is inserted at the front of `list`, relative to root or with the
// root; the extension is dropped at the top level when asked.
void FindFiles(const QString& root, const QString& pattern, QStringList& list, bool stripExtension,
               bool relative);

// Starts a program with its parameters (split like a shell would, but
// never run through one). Tells the user when it is missing or fails.
void RunProgram(const QString& file, const QString& parameters);

// Where CreateShortcut puts the shortcut.
enum class TShortcutPlace : int {
    QuickLaunch = 1,
    SendTo = 2,
    StartMenu = 3,
    Programs = 4,
    Desktop = 0
};
// Writes a desktop entry ("<name>.desktop") that starts `target`.
bool CreateShortcut(const QString& target, const QString& workingFolder, const QString& name,
                    bool quiet, TShortcutPlace place, const QString& subFolder);

} // namespace kesto
