/*
 * Keeps the single program object and the routines that lean on it: folder and INI paths, password
 * checks, message windows and window placement. KtProgStartup takes ownership of the object,
 * settles portable mode, then asks for the program password, and drops the object again when that
 * is refused. The free functions reach the object through KtProg() and have to cope with null,
 * because messages and placement can be requested while no program exists. The portable flag and
 * the product name steer most paths, so both must be set before a path is asked for. Messages
 * close the wait window first and then go through KtUi().
 */
#include "app/shell/kt_prog.h"

#include "app/shell/info_dialogs.h"
#include "app/shell/kt_file.h"
#include "app/shell/kt_sound.h"
#include "app/shell/kt_ui.h"
#include "platform/ini_file.h"
#include "platform/widgets/url_opener.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace kesto {

namespace kp = kesto::platform;

namespace {

const QString kMakerFolder = QStringLiteral("Kestel Software");
const QString kRegistryRoot = QStringLiteral("Software\\Kestel Software\\");
const QString kSetupIni = QStringLiteral("setup.ini");
const QString kSetupSection = QStringLiteral("SETUP");
const QString kKeyPortable = QStringLiteral("PV");
const QString kKeyDataDirCommon = QStringLiteral("DatenordnerF");
const QString kKeyPWAdmin = QStringLiteral("PWAdmin");
const QString kKeyPWProg = QStringLiteral("PWProg");
const QString kPasswordSection = QStringLiteral("Kennwort");
const QString kDataFolder = QStringLiteral("Daten");
const QString kImageFolder = QStringLiteral("_Bilder");
const QString kTemplateImageFolder = QStringLiteral("Bilder");
const QString kTitleProgPassword = QStringLiteral("Programmkennwort");
const QString kTitleAdminPassword = QStringLiteral("Administratorkennwort");
const QString kWrongProgPassword = QStringLiteral(
    "Sie haben ein ungültiges Kennwort eingegeben\rund dürfen das Programm nicht verwenden.");
const QString kPasswordFileUnreadable = QStringLiteral(
    "Die Kennwortdatei \"%1\" kann nicht gelesen werden.\rBitte wenden Sie sich an den "
    "Administrator.");
const QString kReadOnlyInstruction = QStringLiteral("Schreibschutz aktiv");
const QString kReadOnlyContent =
    QStringLiteral("Sie haben keine Berechtigung zum Ändern der Daten.");
const QString kUpdatesContent = QStringLiteral(
    "Möchten Sie im Internet nach aktuellen Informationen und neuen Programmversionen suchen?");
const QString kIconCreated = QStringLiteral("Programmsymbol angelegt");
const QString kIconFailed =
    QStringLiteral("Programmsymbol auf dem Desktop konnte nicht angelegt werden.");
// The order is x, y, width, height, state. RestoreWindowPlacement splits at the commas and accepts
// exactly five integers, so a changed format makes it turn down the placements already stored.
const QString kPlacementValueFormat = QStringLiteral("%1,%2,%3,%4,%5");

// The sole owner of the program object. Being a local static it is built on first use, so calls
// from other static initialisers find it ready. Pointers handed out by KtProg() become invalid
// when this one is reset or replaced.
std::unique_ptr<TKtProg>& Instance() {
    static std::unique_ptr<TKtProg> prog;
    return prog;
}

QString WithDelim(const QString& folder) {
    return AddPathDelimiter(folder);
}

QString ReplaceExtension(const QString& file, const QString& ext) {
    // Only the part after the last dot is replaced: "kesto.v2.exe" with ".ini" becomes
    // "kesto.v2.ini". A name such as ".kesto" has an empty base name, so the extension is appended
    // to the whole name, giving ".kesto.ini".
    const QFileInfo info(file);
    const QString dir = info.path();
    const QString base =
        info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    return JoinPath(dir, base + ext);
}

} // namespace

// --- construction and folders -----------------------------------------------

TKtProg::TKtProg(const QString& programFile, const TVersionResource* version)
    : FProgramFile(programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile) {
    // Fills PName, which later becomes part of the data, INI and temporary folder paths.
    // FProgramFile is already set by the initialiser list at this point; its fallback asks Qt for
    // the application path, which needs an existing application object.
    GetVersionInfo(version);
}

// The wait window is created without a parent, so no other widget would delete it when the program
// object goes.
TKtProg::~TKtProg() {
    HideWaitInfo();
}

QString TKtProg::ProgDir() const {
    const QString dir = QFileInfo(FProgramFile).absolutePath();
    return dir.isEmpty() ? QString() : WithDelim(dir);
}

// Like its sister setters this stores the folder with its closing delimiter. The getters rely on
// that and append names directly, as in FDataDir + FUser; assigning the field without WithDelim
// would run folder and name together.
void TKtProg::SetDataDir(const QString& folder) {
    FDataDir = WithDelim(folder);
}
void TKtProg::SetTemplateDir(const QString& folder) {
    FTemplateDir = WithDelim(folder);
}
void TKtProg::SetTemplateImageDir(const QString& folder) {
    FTemplateImageDir = WithDelim(folder);
}
void TKtProg::SetProofDir(const QString& folder) {
    FProofDir = WithDelim(folder);
}
void TKtProg::SetADir(const QString& folder) {
    FADir = WithDelim(folder);
}
void TKtProg::SetBackupDir(const QString& folder) {
    FBackupDir = WithDelim(folder);
}

QString TKtProg::DefDataDir() const {
    return WithDelim(ProgDir() + kDataFolder);
}

// Only computes a path and creates nothing. A portable program keeps its data beside the program
// file; otherwise the data goes to maker and product name below the application data folder. If
// the system names no such folder, the program folder serves here too.
QString TKtProg::DefaultDataDir() const {
    if (PPortableVersion) return WithDelim(ProgDir() + kDataFolder);
    const QString appData = GetSpecialFolder(CSIDL_APPDATA);
    if (appData.isEmpty()) return WithDelim(ProgDir() + kDataFolder);
    return WithDelim(appData + kPathDelim + kMakerFolder + kPathDelim + PName);
}

// The setup.ini beside the program wins. The one in the common application data folder is opened
// only when the first gives no value, so an empty entry counts the same as a missing one. The
// value is returned as written, without a delimiter being added, and is empty when neither file
// has it.
QString TKtProg::DataDirCommon() const {
    kp::IniFile local(ResolveFileName(ProgDir() + kSetupIni));
    local.Load();
    QString v = local.ReadString(kSetupSection, kKeyDataDirCommon);
    if (v.isEmpty()) {
        const QString common = GetSpecialFolder(CSIDL_COMMON_APPDATA);
        if (!common.isEmpty()) {
            kp::IniFile shared(ResolveFileName(common + kPathDelim + kMakerFolder + kPathDelim +
                                               PName + kPathDelim + kSetupIni));
            shared.Load();
            v = shared.ReadString(kSetupSection, kKeyDataDirCommon);
        }
    }
    return v;
}

QString TKtProg::DefaultImgDir() const {
    // Without a data folder there is no picture folder either: never
    // "_Bilder" relative to whatever the current folder happens to be.
    return FDataDir.isEmpty() ? QString() : WithDelim(FDataDir + kImageFolder);
}

// Without a user name the data folder itself is the user folder. With data folder "/d/" and user
// "anna" the result is "/d/anna/". An empty data folder gives an empty result, so that no path
// relative to the current folder arises.
QString TKtProg::UserDir() const {
    if (FDataDir.isEmpty()) return {};
    return FUser.isEmpty() ? FDataDir : WithDelim(FDataDir + FUser);
}

// A folder set explicitly wins; otherwise the path follows the template folder, so a later
// SetTemplateDir changes the result as well.
QString TKtProg::TemplateImageDir() const {
    if (!FTemplateImageDir.isEmpty()) return FTemplateImageDir;
    return FTemplateDir.isEmpty() ? QString() : WithDelim(FTemplateDir + kTemplateImageFolder);
}

QString TKtProg::ADir() const {
    // The folder is tested on every call, not when it is set. If it disappears, callers get the
    // personal folder for as long as it is missing, while FADir keeps the choice and applies again
    // once the folder is back.
    if (!FADir.isEmpty() && QFileInfo(FADir).isDir()) return FADir;
    return WithDelim(GetSpecialFolder(CSIDL_PERSONAL));
}

QString TKtProg::GetProgIniFile() const {
    return ReplaceExtension(FProgramFile, QStringLiteral(".ini"));
}

QString TKtProg::PasswordFile() const {
    return ResolveFileName(ReplaceExtension(FProgramFile, QStringLiteral(".ktl")));
}

// The file that window placements are kept in. It falls back to the INI file beside the program in
// portable mode or when no configuration folder is known. The folder may not exist yet, so a
// writer has to create it first, as SaveWindowPlacement does.
QString TKtProg::RegistryFile() const {
    if (PPortableVersion) return GetProgIniFile();
    const QString config = kp::XdgConfigHome();
    if (config.isEmpty()) return GetProgIniFile();
    return config + kPathDelim + kMakerFolder + kPathDelim + PName + QStringLiteral(".ini");
}

// The temporary folder object is made on the first call and reused, so the path stays the same
// until RemoveTMPDir. A call after that makes a new one, so paths kept from before must not be
// used any longer.
QString TKtProg::TMPDir() {
    if (!FTempDir) FTempDir = std::make_unique<kp::ProcessTempDir>(PName);
    return FTempDir->Path();
}

void TKtProg::RemoveTMPDir() {
    FTempDir.reset();
}

// --- version, variant, passwords ---------------------------------------------

void TKtProg::GetVersionInfo(const TVersionResource* version) {
    // A changed product name moves every path built from PName: existing data folders, INI files
    // and window placements would no longer be found under the new name.
    const TExeInfo info(version);
    PName = info.ProductName;
    PVersion = info.ProductVersion;
    PCopyright = info.LegalCopyright;
    PCode = info.InternalName;
    POSName = TExeInfo::GetOperatingSystem();
    RegKeyUser = kRegistryRoot + PName;
    RegKeyMachine = kRegistryRoot + PName;
}

bool TKtProg::CheckPPortableVersion() const {
    kp::IniFile ini(ResolveFileName(ProgDir() + kSetupIni));
    ini.Load();
    // Only the value 1 turns portable mode on. With a missing file or key the default 0 applies
    // and the program counts as installed. The result is only returned; KtProgStartup stores it in
    // PPortableVersion.
    return ini.ReadInteger(kSetupSection, kKeyPortable, 0) == 1;
}

// Clears the old values before loading, so a failed load leaves no passwords from an earlier one
// behind. Empty passwords alone do not tell "none set" from "could not be read"; the checks have
// to look at FPasswordFileState for that.
void TKtProg::PWLoad() {
    PWAdmin.clear();
    PWProg.clear();
    FPasswordSection.clear();
    kp::IniFile ini(PasswordFile());
    switch (ini.Load()) {
    case kp::IniLoadResult::Missing:
        FPasswordFileState = TPasswordFileState::Missing;
        return;
    case kp::IniLoadResult::Unreadable:
        FPasswordFileState = TPasswordFileState::Unreadable;
        return;
    case kp::IniLoadResult::Ok:
        FPasswordFileState = TPasswordFileState::Read;
        break;
    }
    // The keys are read from whichever section holds them, as files
    // written by earlier versions have them.
    for (const QString& section : ini.ReadSections()) {
        const bool hasAdmin = ini.ValueExists(section, kKeyPWAdmin);
        const bool hasProg = ini.ValueExists(section, kKeyPWProg);
        // Remembers the first section that holds either key, even with an empty value, so that
        // PWSave writes back to the place the file already uses instead of adding a second
        // section.
        if (FPasswordSection.isEmpty() && (hasAdmin || hasProg)) FPasswordSection = section;
        // The first value that is not empty wins, separately for each key, so the two passwords
        // may come from different sections.
        if (hasAdmin && PWAdmin.isEmpty()) PWAdmin = ini.ReadString(section, kKeyPWAdmin);
        if (hasProg && PWProg.isEmpty()) PWProg = ini.ReadString(section, kKeyPWProg);
    }
}

// Writes both passwords as they now stand in memory, so PWLoad must have run before; otherwise a
// password already in the file would be replaced by an empty one and the section would not be
// known. A missing file is no obstacle: it is created with the default section.
bool TKtProg::PWSave() {
    if (!QFileInfo(ProgDir()).isDir()) return false;
    kp::IniFile ini(PasswordFile());
    // A file we could not read must not be replaced by one holding only
    // the two keys: everything else in it would be lost.
    if (ini.Load() == kp::IniLoadResult::Unreadable) return false;
    const QString section = FPasswordSection.isEmpty() ? kPasswordSection : FPasswordSection;
    ini.WriteString(section, kKeyPWAdmin, PWAdmin);
    ini.WriteString(section, kKeyPWProg, PWProg);
    return ini.Save();
}

// Reads the password file afresh and allows one attempt. A missing file leaves PWProg empty, so
// the program starts without a question. The state and PWAdmin loaded here are what CheckPWAdmin
// works with later.
bool TKtProg::CheckPWProg() {
    PWLoad();
    if (FPasswordFileState == TPasswordFileState::Unreadable) {
        // Passwords that cannot be read cannot be checked: refuse rather
        // than let everybody in.
        platform::ShowPlainMessage(kPasswordFileUnreadable.arg(PasswordFile()));
        return false;
    }
    if (PWProg.isEmpty()) return true;
    const QString entry = KtGetKennwort(kTitleProgPassword, QString());
    if (entry == PWProg) return true;
    platform::ShowPlainMessage(kWrongProgPassword);
    return false;
}

// Does not read the file itself but uses what the last PWLoad found. Without an earlier load,
// PWAdmin would be empty and the check would pass as if no password were set.
bool TKtProg::CheckPWAdmin() {
    if (FPasswordFileState == TPasswordFileState::Unreadable) {
        platform::ShowPlainMessage(kPasswordFileUnreadable.arg(PasswordFile()));
        return false;
    }
    if (PWAdmin.isEmpty()) return true;
    // PWAdminTMP keeps the last entry, so a correct password is asked for once and then holds for
    // the life of the program object. A wrong entry fails this comparison and leads to a new
    // question next time. If PWAdmin is changed, the old entry no longer matches.
    if (PWAdminTMP == PWAdmin) return true;
    PWAdminTMP = KtGetKennwort(kTitleAdminPassword, QString());
    if (PWAdminTMP == PWAdmin) return true;
    ShowNumberedNotice(510);
    return false;
}

QString TKtProg::KtGetKennwort(const QString& title, const QString& text) {
    HideWaitInfo();
    return KtUi().GetKennwort(title, text);
}

QString TKtProg::GetDBPassword(const QString& title) {
    (void)title;
    return KtUi().GetDBPassword(PName, QFileInfo(FDataBase).fileName());
}

QString TKtProg::KennwortChange(const QString& database, const QString& title) {
    return KtUi().KennwortChange(PName, title, database);
}

// True means that changes are forbidden, so callers must stop on true. showMessage only decides
// whether the user is told; the result is the same either way.
bool TKtProg::CheckReadOnly(bool showMessage) {
    if (ReadOnly && showMessage)
        ShowTaskMessage(nullptr, kReadOnlyInstruction, kReadOnlyContent, QStringLiteral("I"));
    return ReadOnly;
}

// --- windows ---------------------------------------------------------------

void TKtProg::ShowProgInfo(const QString& title) {
    TfrmKtPInfoFRM info;
    info.Execute(title, TProgramInfo{PName, PVersion, PCopyright, PPortableVersion});
}

void TKtProg::ShowWaitInfo(const QString& text) {
    // One window serves repeated calls and only its text changes. The pointer has to be tested
    // each time, because the window deletes itself when closed and the pointer then reads as null.
    if (!FWaitInfo) FWaitInfo = new TfrmKtWaitInfo();
    FWaitInfo->SetText(text);
    FWaitInfo->ShowNow();
}

TfrmKtWaitInfo* TKtProg::WaitInfo() const {
    return FWaitInfo.data();
}

void TKtProg::WaitInfoSetText(const QString& text) {
    if (FWaitInfo) FWaitInfo->SetText(text);
}

void TKtProg::HideWaitInfo() {
    if (FWaitInfo) {
        FWaitInfo->close(); // frees itself (delete on close)
        // close() normally leaves the deletion to the event loop, which may not run again soon;
        // deleting here makes sure the window is gone on return. Had close() already freed it,
        // data() would give null, and deleting null does nothing.
        delete FWaitInfo.data();
    }
    FWaitInfo.clear();
}

void TKtProg::StartURL(const QString& url) {
    // An existing file takes precedence over reading the text as an address: "/tmp/list.pdf"
    // becomes a file URL if the file is there, while other text is parsed as a URL.
    const QUrl u = QFileInfo::exists(url) ? QUrl::fromLocalFile(url) : QUrl(url);
    platform::OpenUrl(u);
}

void TKtProg::UpdatesInternet() {
    const int choice = AskTaskChoice(nullptr, QStringLiteral("Internetseite von ") + kMakerName,
                                     kUpdatesContent + QStringLiteral("<br><br>") + kMakerHomePage,
                                     QStringLiteral("Weiter"), QStringLiteral("Abbrechen"));
    // 1 is the first button, "Weiter". Every other result, including a closed dialog, leaves the
    // browser alone.
    if (choice == 1) StartURL(kMakerHomePage);
}

void TKtProg::ShowInfoVorversion() {
    ShowTaskMessage(nullptr, QStringLiteral("Wichtiger Hinweis"),
                    QStringLiteral("Dies ist eine Vorabversion zum Testen.<br><br>"
                                   "Bitte senden Sie Fehlerberichte an ") +
                        kMakerName + QStringLiteral(" (") + kMakerHomePage + QStringLiteral(")."),
                    QStringLiteral("I"));
}

bool TKtProg::CreateDesktopIcon() {
    const bool ok =
        CreateShortcut(FProgramFile, ProgDir(), PName, true, TShortcutPlace::Desktop, kMakerFolder);
    if (ok)
        ShowTaskMessage(
            nullptr, kIconCreated,
            QStringLiteral("Auf dem Desktop wurde ein Programmsymbol mit dem Namen <b>") + PName +
                QStringLiteral("</b> angelegt.<br><br>") +
                QStringLiteral("Zukünftig können Sie das Programm durch Klick auf "
                               "dieses Symbol starten."),
            QStringLiteral("I"));
    else
        ShowTaskMessage(nullptr, QStringLiteral("Fehler"), kIconFailed, QStringLiteral("W"));
    return ok;
}

// --- INI files ---------------------------------------------------------------

QString TKtProg::TrimIniFileName(const QString& name) const {
    const QString iniName = QFileInfo(GetProgIniFile()).fileName();
    // Portable mode is tested first, so whatever name is given, the INI file beside the program is
    // used and the application data folders stay untouched.
    if (PPortableVersion || name == QStringLiteral("prog")) return GetProgIniFile();
    if (name == QStringLiteral("commonappdata")) {
        const QString common = GetSpecialFolder(CSIDL_COMMON_APPDATA);
        return common.isEmpty()
                   ? QString()
                   : common + kPathDelim + kMakerFolder + kPathDelim + PName + kPathDelim + iniName;
    }
    if (name.isEmpty()) {
        const QString data = GetSpecialFolder(CSIDL_APPDATA);
        return data.isEmpty()
                   ? QString()
                   : data + kPathDelim + kMakerFolder + kPathDelim + PName + kPathDelim + iniName;
    }
    // An unknown name gives an empty path, just as a missing system folder does. INIWriteString
    // turns that into false and INIReadString into the default, so a mistyped name shows up only
    // in those results.
    return {};
}

// Mind the order of the arguments: the value comes before the key, and INIReadString likewise
// takes the default before the key. All are strings, so the compiler does not notice a swap.
bool TKtProg::INIWriteString(const QString& iniName, const QString& section, const QString& value,
                             const QString& key) {
    const QString file = TrimIniFileName(iniName);
    if (file.isEmpty() || !ForceDir(QFileInfo(file).absolutePath())) return false;
    kp::IniFile ini(ResolveFileName(file));
    // The file is loaded before writing so that Save keeps its other sections and keys. A missing
    // file is fine and is created; an unreadable one ends the call, since saving would replace its
    // contents.
    if (ini.Load() == kp::IniLoadResult::Unreadable) return false;
    ini.WriteString(section, key, value);
    return ini.Save();
}

QString TKtProg::INIReadString(const QString& iniName, const QString& section, const QString& def,
                               const QString& key) const {
    const QString file = TrimIniFileName(iniName);
    if (file.isEmpty()) return def;
    kp::IniFile ini(ResolveFileName(file));
    ini.Load();
    return ini.ReadString(section, key, def);
}

// --- system --------------------------------------------------------------------

QString TKtProg::KtGetWinVersion() const {
    return WinVersionName();
}

bool TKtProg::KtIsAdmin() const {
    return UserIsAdmin();
}

bool TKtProg::CheckDataDir(bool showMessage) {
    // This creates the folder when it is missing, so the call is more than a test. Notice 201
    // quotes DataDir() in its text, so FDataDir must be set before.
    const bool ok = ForceDir(FDataDir);
    if (!ok && showMessage) ShowNumberedNotice(201);
    return ok;
}

bool TKtProg::RestartAfterUpdate(const QStringList& arguments) {
    // All conditions must hold: administrator rights and "UPDATE" somewhere in the first argument.
    // Later arguments are not looked at, and the comparison is case-sensitive: "/UPDATE" passes,
    // "/update" does not.
    if (!KtIsAdmin() || arguments.isEmpty() ||
        !arguments.first().contains(QStringLiteral("UPDATE")))
        return false;
    ShowTaskMessage(nullptr, QStringLiteral("Update ausgeführt"),
                    QStringLiteral("<b>Programmversion ") + PVersion +
                        QStringLiteral(" wurde installiert.</b><br><br>") +
                        QStringLiteral("Klicken Sie auf OK, um den Vorgang abzuschließen ") +
                        QStringLiteral("und starten Sie dann das Progamm unter Ihrem gewohnten "
                                       "Windows-Benutzerkonto neu."),
                    QStringLiteral("I"));
    // exit() only tells a running event loop to end and then returns. The caller must take the
    // true result as the signal to go no further with the start.
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
    return true;
}

bool TKtProg::InstallFileExt2(const QString& extension, const QString& programFile) {
    // File types are registered by the installer's desktop entry and MIME
    // package on Linux, not by the program at run time.
    (void)extension;
    (void)programFile;
    return false;
}

bool TKtProg::InstallFileExt(const QString&, const QString&, int, const QString&, const QString&,
                             const QString&) {
    return false;
}

// --- start-up and shut-down ----------------------------------------------------

TKtProg* KtProg() {
    // Null before a successful start, after a refused password and after shut-down. The caller
    // does not own the object and must not delete it.
    return Instance().get();
}

bool KtProgStartup(std::unique_ptr<TKtProg> prog) {
    if (!prog) return false;
    // The object is installed before the password check so that code running during the check
    // already finds it through KtProg(). A program object left from an earlier start is destroyed
    // here.
    Instance() = std::move(prog);
    TKtProg& p = *Instance();
    p.PPortableVersion = p.CheckPPortableVersion();
    p.SetBackupDir(QString());
    p.ReadOnly = false;
    if (!p.CheckPWProg()) {
        // From here on the reference p is dangling; nothing may use it after the reset.
        Instance().reset();
        return false;
    }
    return true;
}

void KtProgShutdown() {
    if (!Instance()) return;
    // The temporary folder is given up while the object can still be reached through KtProg(). A
    // second shut-down call ends at the test above.
    Instance()->RemoveTMPDir();
    Instance().reset();
}

// --- message routines -----------------------------------------------------------

namespace {

// Shared by both message routines. The wait window and a busy cursor would otherwise stay up while
// the dialog waits for an answer. An empty sound name gives the plain beep.
void PrepareMessage(const QString& sound) {
    if (TKtProg* p = KtProg()) p->HideWaitInfo();
    RestoreDefaultCursor();
    if (!sound.isEmpty())
        PlayWaveResource(sound);
    else
        KtUi().Beep();
}

QString ProgramTitle() {
    const TKtProg* p = KtProg();
    return p ? p->PName : TKtProg::kDefaultPName;
}

struct Notice {
    int Number;
    const char* Instruction;
};

// Headings by number; the body texts are in NoticeContent. A new notice needs both: without an
// entry here ShowNumberedNotice shows nothing, and without a case there the message has an empty
// body.
const Notice kNotices[] = {
    {100, "Datenbank kann nicht angelegt werden (Fehler 100)"},
    {110, "Datenbankupdate erforderlich"},
    {111, "Datenbankupdate erforderlich"},
    {112, "Datenbankupdate ausgeführt"},
    {120, "Datenbank schreibgeschützt (Hinweis 120)"},
    {130, "Dateneingabe gesperrt (Hinweis 130)"},
    {200, "Datenbank kann nicht geöffnet werden (Fehler 200)"},
    {201, "Datenordner kann nicht angelegt werden (Fehler 201)"},
    {400, "Achtung Musterdaten (Hinweis 400)"},
    {500, "Hinweis \"Programm starten\""},
    {510, "Kennwort ungültig"},
};

QString NoticeContent(int number) {
    const TKtProg* p = KtProg();
    const QString dataDir = p ? p->DataDir() : QString();
    switch (number) {
    case 100:
        return QStringLiteral("<b>Sie haben keine Berechtigung, im Datenordner Daten zu "
                              "speichern.</b><br><br>Datenordner: ") +
               dataDir +
               QStringLiteral("<br><br>1. Bitten Sie Ihren Administrator, Ihnen Schreibrechte "
                              "für diesen Ordner zu geben.<br>2. Wählen Sie einen anderen "
                              "Datenordner.<br>3. Installieren Sie das Programm mit der "
                              "Standardinstallation neu.");
    case 110:
        return QStringLiteral("Nach dem Programmupdate müssen die Datenbankdateien mit der "
                              "eingebauten Reparaturfunktion repariert werden.");
    case 111:
        return QStringLiteral("Weitere Änderungen an den Datenbankdateien werden automatisch "
                              "ausgeführt. Dies kann einige Minuten dauern.");
    case 112:
        return QStringLiteral("Das automatische Datenbankupdate wurde ausgeführt.");
    case 120:
        return QStringLiteral("<b>Die ausgewählte Datenbank ist schreibgeschützt.</b><br><br>"
                              "Sie können alle Daten anzeigen, aber keine Daten eingeben oder "
                              "ändern.");
    case 130:
        return QStringLiteral("<b>Die Datenbankdatei ist gerade von mehreren Benutzern "
                              "gleichzeitig geöffnet.</b><br><br>Sie können alle Daten lesen, "
                              "aber zur Zeit keine Daten eingeben oder ändern.<br><br>Brechen "
                              "Sie den Speichervorgang zunächst ab und versuchen Sie es später "
                              "erneut.");
    case 200:
        return QStringLiteral("<b>Die Datenbank ") + (p ? p->DataBase() : QString()) +
               QStringLiteral(" wurde nicht gefunden, ist beschädigt, durch ein Kennwort "
                              "geschützt oder kann aus anderen Gründen nicht geöffnet "
                              "werden.</b><br><br>1. Prüfen Sie, ob die Datei vorhanden ist."
                              "<br>2. Prüfen Sie Ihre Zugriffsrechte.<br>3. Schließen Sie "
                              "andere Programme, die die Datei verwenden.<br>4. Stellen Sie "
                              "eine Datensicherung wieder her.<br>5. Wenden Sie sich an Ihren "
                              "Administrator.<br><br>Aktueller Datenordner: ") +
               dataDir;
    case 201:
        return QStringLiteral("Der ausgewählte Datenordner \"") + dataDir +
               QStringLiteral("\" kann nicht angelegt werden, da Sie keine Zugriffsrechte für "
                              "diesen Ordner besitzen.<br><br>") +
               QStringLiteral("Bitte wenden Sie sich an Ihren Administrator oder installieren "
                              "Sie das Programm mit der Installationsart \"Standardinstallation "
                              "auf Festplatte\" neu.");
    case 400:
        return QStringLiteral("Sie arbeiten mit den Daten der Musterschule. Bitte legen Sie eine "
                              "eigene Schuldatenbank an.");
    case 500: {
        const QStringList args = QCoreApplication::arguments();
        // Entry 0 is the program itself, so the file that was double-clicked is entry 1. Without
        // arguments the name stays empty.
        const QString first = args.size() > 1 ? args[1] : QString();
        return QStringLiteral("Das Programm wurde durch Doppelklick auf die Datendatei <b>") +
               first +
               QStringLiteral("</b> gestartet.<br><br>Solche Dateien werden mit einem Befehl "
                              "des Programms eingelesen.");
    }
    case 510:
        return QStringLiteral("Sie haben ein ungültiges Administratorkennwort eingegeben und "
                              "dürfen die gewünschte Funktion nicht ausführen.<br><br>Bitte "
                              "wenden Sie sich an den Administrator.");
    default:
        return {};
    }
}

} // namespace

void ShowTaskMessage(QWidget* owner, const QString& instruction, const QString& content,
                     const QString& kind, const QString& sound) {
    PrepareMessage(sound);
    QString text = content;
    // The contents use angle-bracket tags for bold text and line breaks, so a literal AB in angle
    // brackets could be taken for a tag and vanish; square brackets keep it visible.
    text.replace(QStringLiteral("<AB>"), QStringLiteral("[AB]"));
    text.replace(QStringLiteral("DBISAM"), QStringLiteral("DB"));
    TTaskMessage m;
    m.Title = ProgramTitle();
    m.Instruction = instruction;
    m.Content = text;
    // "W" and "E" select warning and error. Any other value, "I" included, gives an information
    // window.
    m.Kind = kind == QStringLiteral("W")   ? TTaskKind::Warning
             : kind == QStringLiteral("E") ? TTaskKind::Error
                                           : TTaskKind::Information;
    KtUi().ShowTask(owner, m);
}

int AskTaskChoice(QWidget* owner, const QString& instruction, const QString& content,
                  const QString& button1, const QString& button2, const QString& sound) {
    PrepareMessage(sound);
    QString text = content;
    text.replace(QStringLiteral("<AB>"), QStringLiteral("[AB]"));
    TTaskMessage m;
    m.Title = ProgramTitle();
    m.Instruction = instruction;
    m.Content = text;
    m.Kind = TTaskKind::Question;
    m.CommandLinks = {button1, button2};
    // The second link is the default, so pressing Enter picks button2. Callers should therefore
    // put the harmless answer second, as UpdatesInternet does with "Abbrechen".
    m.DefaultButton = kTaskFirstCommandLink + 1;
    // Turns dialog ids into button numbers. With F as the id of the first link, F gives F - (F -
    // 1) = 1 and F + 1 gives 2. A smaller id comes out below 1, so callers should compare with the
    // exact number they want.
    return KtUi().ShowTask(owner, m) - (kTaskFirstCommandLink - 1);
}

QString NumberedNoticeInstruction(int number) {
    for (const Notice& n : kNotices)
        if (n.Number == number) return QString::fromUtf8(n.Instruction);
    return {};
}

void ShowNumberedNotice(int number) {
    const QString instruction = NumberedNoticeInstruction(number);
    if (instruction.isEmpty()) return;
    ShowTaskMessage(nullptr, instruction, NoticeContent(number), QStringLiteral("W"));
}

QString IfText(bool flag, const QString& text1, const QString& text2) {
    return flag ? text1 : text2;
}

// --- window placement ---------------------------------------------------------------

namespace {
// "...\Ansicht" -> section "Ansicht" of the registry stand-in.
QString PlacementSection(const QString& key) {
    const qsizetype cut = key.lastIndexOf(u'\\');
    return cut < 0 ? key : key.mid(cut + 1);
}
} // namespace

void SaveWindowPlacement(QWidget* form, const QString& key) {
    TKtProg* p = KtProg();
    // Portable mode stores no placements, and RestoreWindowPlacement makes the same test, so such
    // a program neither leaves nor looks for them on the computer.
    if (!form || !p || p->PPortableVersion) return;
    const QString file = p->RegistryFile();
    if (!ForceDir(QFileInfo(file).absolutePath())) return;
    kp::IniFile ini(file);
    if (ini.Load() == kp::IniLoadResult::Unreadable) return;
    // For a maximised or minimised window the normal geometry is stored, so the size it had before
    // is not lost. Both geometries describe the inside without the frame, which is why restoring
    // adds the margins itself.
    const QRect g =
        form->isMaximized() || form->isMinimized() ? form->normalGeometry() : form->geometry();
    const int state = form->isMinimized() ? 2 : form->isMaximized() ? 1 : 0;
    // The object name is the key within the section, so two windows sharing a section need
    // different object names or they overwrite each other's placement. A window at 100,50 of 800
    // by 600 in normal state is stored as "100,50,800,600,0".
    ini.WriteString(
        PlacementSection(key), form->objectName(),
        kPlacementValueFormat.arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).arg(state));
    ini.Save();
}

namespace {
// The free areas of the screens there are now; one made-up screen when Qt
// knows none, so the arithmetic below always has somewhere to go.
QList<QRect> AvailableAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen && !screen->availableGeometry().isEmpty()) areas << screen->availableGeometry();
    if (areas.isEmpty()) areas << QRect(0, 0, 1024, 768);
    return areas;
}

QRect AvailableAreaOf(const QWidget* form) {
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    // Calling first() is allowed here because AvailableAreas returns at least the made-up screen.
    return screen && !screen->availableGeometry().isEmpty() ? screen->availableGeometry()
                                                            : AvailableAreas().first();
}

// The frame around the window's inside as far as it is known yet (nothing
// before the window system has framed it once).
QMargins FrameMarginsOf(const QWidget* form) {
    const QRect f = form->frameGeometry(), g = form->geometry();
    // Each side is the gap between outer and inner edge: a frame starting at x 100 around an
    // inside starting at 108 gives a left margin of 8. Negative gaps are cut to 0, so PlaceFrame
    // cannot enlarge the inside beyond the frame.
    return QMargins(std::max(0, g.left() - f.left()), std::max(0, g.top() - f.top()),
                    std::max(0, f.right() - g.right()), std::max(0, f.bottom() - g.bottom()));
}

// Places the window's frame at `frame`'s top left with the inside the rest.
void PlaceFrame(QWidget* form, const QRect& frame) {
    // resize() sets the inside while move() places the frame, so the margins come off the size
    // only. A frame of 800 by 600 with margins 8, 30, 8, 8 (left, top, right, bottom) leaves an
    // inside of 784 by 562.
    const QMargins m = FrameMarginsOf(form);
    form->resize(frame.size().shrunkBy(m));
    // move() places the frame: the title bar lands on the screen, not
    // above its top edge.
    form->move(frame.topLeft());
}

int64_t OverlapArea(const QRect& a, const QRect& b) {
    const QRect i = a.intersected(b);
    // Widened before multiplying so that a large area cannot overflow int. CentreDistance widens
    // for the same reason and skips the square root, because its results are only compared.
    return i.isEmpty() ? 0 : int64_t(i.width()) * i.height();
}

// The distance between two rectangles' centres, squared.
int64_t CentreDistance(const QRect& a, const QRect& b) {
    const int64_t dx = int64_t(a.center().x()) - b.center().x();
    const int64_t dy = int64_t(a.center().y()) - b.center().y();
    return dx * dx + dy * dy;
}
} // namespace

QRect FirstWindowGeometry(const QRect& available, const QSize& minimum) {
    if (available.isEmpty()) return QRect(QPoint(0, 0), minimum);
    // Wide enough for a page at page width and the tool bars, with the
    // desktop still in sight around it; a title bar fits above it.
    constexpr int kWidthPercent = 80, kHeightPercent = 85;
    // The minimum beats the percentage, and the screen beats the minimum. On 1920 by 1040 with a
    // minimum of 640 by 480 this gives 1536 by 884, centred at 192,78. On a screen 1024 wide, a
    // minimum of 1200 is cut to 1024.
    const int width = std::min(available.width(),
                               std::max(minimum.width(), available.width() * kWidthPercent / 100));
    const int height = std::min(
        available.height(), std::max(minimum.height(), available.height() * kHeightPercent / 100));
    return QRect(available.x() + (available.width() - width) / 2,
                 available.y() + (available.height() - height) / 2, width, height);
}

QRect ClampToScreens(const QRect& stored, const QList<QRect>& availableAreas) {
    if (availableAreas.isEmpty() || stored.isEmpty()) return stored;
    for (const QRect& area : availableAreas)
        if (area.contains(stored)) return stored;
    // The screen it overlaps most; a window left on a screen that is gone
    // goes to the screen nearest to where it was.
    const QRect* best = &availableAreas.first();
    // Starting at -1 makes the loop take the first screen even with no overlap, which gives the
    // distance comparison a candidate to measure against.
    int64_t bestOverlap = -1;
    for (const QRect& area : availableAreas) {
        const int64_t overlap = OverlapArea(stored, area);
        // Distance counts only while neither screen overlaps the window. Two screens with the same
        // overlap above zero keep the earlier one in the list.
        if (overlap > bestOverlap ||
            (overlap == bestOverlap && overlap == 0 &&
             CentreDistance(stored, area) < CentreDistance(stored, *best))) {
            best = &area;
            bestOverlap = overlap;
        }
    }
    const QRect& a = *best;
    // The size is cut first, so the four moves cannot undo each other: a rectangle that fits is
    // not pushed out on one side by being pulled in on the other. In an area of 1920 by 1040 at
    // 0,0, a 600 by 400 window at 1800,-20 ends at 1320,0.
    QRect r(stored.topLeft(), stored.size().boundedTo(a.size()));
    if (r.left() < a.left()) r.moveLeft(a.left());
    if (r.top() < a.top()) r.moveTop(a.top());
    if (r.right() > a.right()) r.moveRight(a.right());
    if (r.bottom() > a.bottom()) r.moveBottom(a.bottom());
    return r;
}

void PlaceFirstWindow(QWidget* form) {
    if (!form) return;
    PlaceFrame(form, FirstWindowGeometry(AvailableAreaOf(form), form->minimumSize()));
}

void KeepFrameOnScreen(QWidget* form) {
    // Maximised, minimised and full-screen windows take their geometry from the window system;
    // resizing them here would disturb that state.
    if (!form || form->isMaximized() || form->isMinimized() || form->isFullScreen()) return;
    // Before its first framing a window reports no margins, so an earlier placement could not
    // count the title bar. Called once the frame exists, this catches what then sticks out, and a
    // window that already fits is not touched.
    const QRect frame = form->frameGeometry();
    const QRect placed = ClampToScreens(frame, AvailableAreas());
    if (placed != frame) PlaceFrame(form, placed);
}

// False means no usable placement was found and the window is unchanged, so the caller may place
// it in another way. True means the window has been placed, be it as stored, pulled back or
// maximised.
bool RestoreWindowPlacement(QWidget* form, const QString& key) {
    TKtProg* p = KtProg();
    if (!form || !p || p->PPortableVersion) return false;
    kp::IniFile ini(p->RegistryFile());
    ini.Load();
    const QStringList parts = ini.ReadString(PlacementSection(key), form->objectName()).split(u',');
    // A missing entry reads as an empty string, which splits into one part and so ends here too.
    // All five numbers are parsed before the window is touched, so a damaged entry cannot apply
    // half a placement.
    if (parts.size() != 5) return false;
    int32_t v[5];
    for (int i = 0; i < 5; ++i)
        if (!kp::IniFile::ParseInteger(parts[i], v[i])) return false;
    const int state = v[4];
    const QRect stored(v[0], v[1], v[2], v[3]);
    // A stored "10,10,40,300,0" is only 40 wide and so opens maximised. State 2 does the same, so
    // a window closed while minimised does not come back hidden.
    if (stored.width() < 50 || stored.height() < 50 || state == 2) {
        // Too small to find again, or minimised: the whole screen.
        const QRect s = AvailableAreaOf(form);
        form->setGeometry(s);
        form->setWindowState(Qt::WindowMaximized);
        return true;
    }
    // What must fit on the screen is the frame, but the inside is what was stored, so the margins
    // are added before clamping. If nothing had to move, setGeometry takes the stored inside
    // unchanged, and repeated saving and restoring does not make the window drift.
    const QRect framed = stored.marginsAdded(FrameMarginsOf(form));
    const QRect placed = ClampToScreens(framed, AvailableAreas());
    if (placed == framed)
        form->setGeometry(stored);
    else
        PlaceFrame(form, placed); // pulled back, title bar and all
    // Comes after the normal geometry has been set, so that leaving the maximised state returns to
    // the stored size and position.
    if (state == 1) form->setWindowState(Qt::WindowMaximized);
    return true;
}

} // namespace kesto
