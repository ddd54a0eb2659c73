#pragma once
// The program services object: name, version, installed or portable
// variant, folders, passwords, read-only flag, the wait and information
// windows and the shared message routines. One instance lives from
// KtProgStartup to KtProgShutdown.
#include "app/shell/exe_info.h"
#include "app/shell/kt_date.h"
#include "platform/app_folders.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QWidget;

namespace kesto {

class TfrmKtWaitInfo;

// What the password file held when it was read.
enum class TPasswordFileState { Missing, Read, Unreadable };

class TKtProg {
public:
    static inline const QString kDefaultPName = QStringLiteral("Kesto-Programm");
    // The spelling folder beside the program of a portable installation.
    static inline const QString kProofFolder = QStringLiteral("Rechtschreibung/");

    // `programFile` is the program's path (its folder is ProgDir, its name
    // gives the ".ini" and ".ktl" files); `version` the version record
    // (null: a program file without one).
    explicit TKtProg(const QString& programFile,
                     const TVersionResource* version = &ProgramVersionResource());
    ~TKtProg();
    TKtProg(const TKtProg&) = delete;
    TKtProg& operator=(const TKtProg&) = delete;

    // --- the design's public fields ---
    QString PName = kDefaultPName;
    QString PCode;
    QString PVersion;
    QString POSName;
    QString PCopyright;
    QString PBackupCode = QStringLiteral("KestoDaten");
    QString PBackupProgCode = QStringLiteral("Kesto_");
    bool PPortableVersion = false;
    QString RegKeyUser, RegKeyMachine;
    QString Password;
    QString PWAdmin, PWProg, PWAdminTMP, DefaultPW;
    uint32_t ProgFarbID = 0;
    bool DBOpen = false;
    int32_t DBMajorVersion = 1, DBMinorVersion = 0;
    TDateTime DatumLastProgStart = 0, DatumLastDBOpen = 0, DatumLastUpdateCheck = 0;
    bool AutoUpdateCheck = true;
    QString DataDirCode;
    bool ReadOnly = false;

    // --- folders (all end with "/"; an empty folder stays empty) ---
    QString ProgDir() const;
    QString ProgramFile() const { return FProgramFile; }
    QString DataDir() const { return FDataDir; }
    void SetDataDir(const QString& folder);
    QString DefDataDir() const;
    QString DefaultDataDir() const;
    QString DataDirCommon() const;
    QString DefaultImgDir() const;
    QString UserDir() const;
    QString TemplateDir() const { return FTemplateDir; }
    void SetTemplateDir(const QString& folder);
    QString TemplateImageDir() const;
    void SetTemplateImageDir(const QString& folder);
    QString ProofDir() const { return FProofDir; }
    void SetProofDir(const QString& folder);
    QString ADir() const;
    void SetADir(const QString& folder);
    QString BackupDir() const { return FBackupDir; }
    void SetBackupDir(const QString& folder);
    QString AFileName() const { return FAFileName; }
    void SetAFileName(const QString& file) { FAFileName = file; }
    QString DataBase() const { return FDataBase; }
    QString ProgIniFile() const { return GetProgIniFile(); }
    QString GetProgIniFile() const;
    // The password file: the program's path with the extension ".ktl".
    QString PasswordFile() const;
    // The file that stands in for the registry key RegKeyUser.
    QString RegistryFile() const;
    // This process's own temporary folder, made on first use and removed
    // with everything in it at shut-down.
    QString TMPDir();
    void RemoveTMPDir();

    // --- operations ---
    void GetVersionInfo(const TVersionResource* version = &ProgramVersionResource());
    bool CheckPPortableVersion() const;
    void PWLoad();
    TPasswordFileState PasswordFileState() const { return FPasswordFileState; }
    bool PWSave();
    bool CheckPWProg();
    bool CheckPWAdmin();
    QString KtGetKennwort(const QString& title, const QString& text);
    QString GetDBPassword(const QString& title);
    QString KennwortChange(const QString& database, const QString& title);
    bool CheckReadOnly(bool showMessage);
    void ShowProgInfo(const QString& title);
    void ShowWaitInfo(const QString& text);
    void WaitInfoSetText(const QString& text);
    void HideWaitInfo();
    TfrmKtWaitInfo* WaitInfo() const;
    void StartURL(const QString& url);
    void UpdatesInternet();
    void ShowInfoVorversion();
    bool CreateDesktopIcon();
    QString TrimIniFileName(const QString& name) const;
    bool INIWriteString(const QString& iniName, const QString& section, const QString& value,
                        const QString& key);
    QString INIReadString(const QString& iniName, const QString& section, const QString& def,
                          const QString& key) const;
    QString KtGetWinVersion() const;
    bool KtIsAdmin() const;
    bool CheckDataDir(bool showMessage);
    bool RestartAfterUpdate(const QStringList& arguments);
    bool InstallFileExt2(const QString& extension, const QString& programFile);
    bool InstallFileExt(const QString& extension, const QString& description, int iconIndex,
                        const QString& parameter, const QString& openWith,
                        const QString& fileDescription);

private:
    QString FProgramFile;
    QString FUser;
    QString FDataBase;
    QString FDataDir;
    QString FBackupDir;
    QString FTemplateDir;
    QString FTemplateImageDir;
    QString FProofDir;
    QString FADir;
    QString FAFileName;
    QString FAFileSignatur;
    TPasswordFileState FPasswordFileState = TPasswordFileState::Missing;
    QString FPasswordSection;
    std::unique_ptr<platform::ProcessTempDir> FTempDir;
    QPointer<TfrmKtWaitInfo> FWaitInfo;
};

// The program services object, null outside start-up and shut-down.
TKtProg* KtProg();
// Installs `prog`, reads the version and the variant and checks the
// program password. False means the program must end: the object is gone
// again, no window has been opened and no database touched.
bool KtProgStartup(std::unique_ptr<TKtProg> prog);
// Removes the temporary folder and frees the object.
void KtProgShutdown();

// --- the shared message routines ---

// Kind "W" warning, "E" error, anything else information (case matters).
void ShowTaskMessage(QWidget* owner, const QString& instruction, const QString& content,
                     const QString& kind, const QString& sound = {});
// 1 for the first button, 2 for the second (the default); another value
// when the dialog was closed otherwise.
int AskTaskChoice(QWidget* owner, const QString& instruction, const QString& content,
                  const QString& button1, const QString& button2, const QString& sound = {});
// One of the numbered notices (100 ... 510); other numbers show nothing.
void ShowNumberedNotice(int number);
// The instruction of a numbered notice, empty for unknown numbers.
QString NumberedNoticeInstruction(int number);
QString IfText(bool flag, const QString& text1, const QString& text2);

// The window's position and size under `key` (RegKeyUser + "\Ansicht");
// nothing in the portable variant. Restoring answers whether a stored
// placement was found (and applied, pulled onto the screens there are now).
void SaveWindowPlacement(QWidget* form, const QString& key);
bool RestoreWindowPlacement(QWidget* form, const QString& key);
// Where a window without a stored placement goes: a good share of the
// screen's free area (panels left out), centred on it, never smaller than
// `minimum` unless the area is.
QRect FirstWindowGeometry(const QRect& available, const QSize& minimum);
// A stored rectangle moved, and shrunk where it must be, into the free area
// of the screen it overlaps most (the nearest one when it overlaps none).
// A rectangle already inside one area comes back unchanged.
QRect ClampToScreens(const QRect& stored, const QList<QRect>& availableAreas);
// Gives a window without a stored placement its first geometry on its
// screen, the frame included.
void PlaceFirstWindow(QWidget* form);
// Once the window system has framed a shown window: a frame that stands
// out of the screens is pulled back in.
void KeepFrameOnScreen(QWidget* form);

} // namespace kesto
