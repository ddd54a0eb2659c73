/*
 * Folder lookup, path text, file search, program start and desktop shortcuts, built on Qt and the
 * platform folder functions. The path helpers work on the text alone and hold no state, while the
 * folder and file routines report failure by false or an empty text. FindFiles passes its root
 * with a closing delimiter to a recursive worker that fills the caller's list. CreateShortcut
 * settles the entry's name, folder and optional subfolder, then writes through WriteDesktopEntry
 * and reports to the user.
 */
#include "app/shell/kt_file.h"
#include "platform/save_file.h"
#include "platform/streams.h"

#include "app/shell/kt_ui.h"
#include "platform/app_folders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace kesto {

namespace kp = kesto::platform;

namespace {

constexpr const char* kMakerFolder = "Kestel Software";
const QString kProgramNotFound = QStringLiteral("Das ausgewählte Programm wurde nicht gefunden.");
const QString kCannotStart = QStringLiteral("Kann Programm : ");
const QString kCannotStartEnd = QStringLiteral(" nicht starten !!! ");
const QString kAlsoDesktop =
    QStringLiteral("Möchten Sie auch ein Symbol auf dem Desktop einfügen?");

// Takes off repeated delimiters as well, so "/a//" becomes "/a". The size test keeps a lone "/",
// which would otherwise turn into the empty text that the callers read as "no folder".
QString StripTrailingDelim(QString p) {
    while (p.size() > 1 && p.endsWith(kPathDelim))
        p.chop(1);
    return p;
}

// A desktop entry's Exec value: each argument quoted by the entry rules.
QString DesktopExecQuote(const QString& arg) {
    QString q = arg;
    // The backslash has to come first: done later, it would double the backslashes that the other
    // replacements put in. "a$b" becomes "a\$b" inside the quotes. The percent sign is doubled
    // because a single one starts a field code in an Exec value.
    q.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'"', QStringLiteral("\\\""))
        .replace(u'`', QStringLiteral("\\`"))
        .replace(u'$', QStringLiteral("\\$"))
        .replace(u'%', QStringLiteral("%%"));
    return u'"' + q + u'"';
}

bool WriteDesktopEntry(const QString& file, const QString& name, const QString& target,
                       const QString& workingFolder) {
    kesto::platform::SaveFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + name +
                   QStringLiteral("\nExec=") + DesktopExecQuote(target) + u'\n';
    // An empty working folder leaves the Path line out altogether, which the caller uses for a
    // folder that does not exist.
    if (!workingFolder.isEmpty()) text += QStringLiteral("Path=") + workingFolder + u'\n';
    text += QStringLiteral("Terminal=false\n");
    const QByteArray bytes = text.toUtf8();
    // A short write is cancelled instead of committed, so that a half-written entry does not count
    // as saved.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) return false;
    // This has to follow the commit, because it reads and extends the permissions of the file
    // under its final name. Its result is not checked: an entry without the execute bit still
    // counts as written.
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner);
    return true;
}

} // namespace

QString GetSpecialFolder(int folder) {
    switch (folder) {
    case CSIDL_PERSONAL:
        return kp::UserDocumentsDir();
    case CSIDL_APPDATA:
        return kp::XdgDataHome();
    case CSIDL_COMMON_APPDATA:
        return kp::XdgConfigDirsFirst();
    case CSIDL_DESKTOPDIRECTORY:
        return kp::UserDesktopDir();
    default:
        return {};
    }
}

QString GetWindowsFolder() {
    return QStringLiteral("/usr/bin/");
}

QString GetTempDir() {
    return kp::SystemTempDir();
}

QString GetAppDataDir() {
    return GetSpecialFolder(CSIDL_APPDATA);
}

QString GetCommonDataDir() {
    const QString d = GetSpecialFolder(CSIDL_COMMON_APPDATA);
    // Without the test, a system that has no such folder would yield "/Kestel Software", a folder
    // directly below the root.
    return d.isEmpty() ? QString() : d + kPathDelim + QString::fromLatin1(kMakerFolder);
}

QString GetMyDocumentsDir() {
    QString d = GetSpecialFolder(CSIDL_PERSONAL);
    if (d.isEmpty()) d = GetSpecialFolder(CSIDL_PERSONAL);
    return d;
}

// Closing delimiters go first, otherwise "/a/b/" would be its own parent. It is cut to "/a/b", the
// last delimiter is at 2, and the result is "/a/". For "/a" the position is 0 and for "a" it is
// -1; both take the early return.
QString GetParentDir(const QString& folder) {
    const QString f = StripTrailingDelim(folder);
    const qsizetype at = f.lastIndexOf(kPathDelim);
    if (at < 1) return AddPathDelimiter(f);
    return f.left(at + 1);
}

bool ForceDir(const QString& folder) {
    if (folder.isEmpty()) return false;
    QDir dir;
    if (!dir.mkpath(folder)) return false;
    return QFileInfo(folder).isDir();
}

QString AddPathDelimiter(const QString& path) {
    if (path.isEmpty() || path.endsWith(kPathDelim)) return path;
    return path + kPathDelim;
}

bool DeleteDir(const QString& folder) {
    // An empty QDir path means the current folder, so without this line an empty name would delete
    // the folder the program runs in.
    if (folder.isEmpty()) return false;
    QDir dir(folder);
    if (!dir.exists()) return false;
    // Qt goes on after an entry it can't remove, so after false a part of the contents may already
    // be gone.
    return dir.removeRecursively();
}

QString JoinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return name;
    if (name.isEmpty()) return folder;
    QString n = name;
    // Leading delimiters of the name are dropped, so "/a/" and "/b" give "/a/b" and an absolute
    // name still lands below the folder.
    while (n.startsWith(kPathDelim))
        n.remove(0, 1);
    return StripTrailingDelim(folder) + kPathDelim + n;
}

QString ResolveFileName(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || info.exists()) return path;
    const QDir dir = info.dir();
    if (!dir.exists()) return path;
    const QString wanted = info.fileName();
    // An exact match has already returned above, so this search is for differing letter case. When
    // several entries match, the first in name order wins.
    const QStringList entries = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return path;
}

bool HasExtension(const QString& fileName, const QString& extension) {
    // The size test rules out a text that is nothing but the extension: ".stv" alone has no
    // extension ".stv".
    return fileName.endsWith(extension, Qt::CaseInsensitive) && fileName.size() > extension.size();
}

namespace {
void FindFilesLevel(const QString& root, const QString& pattern, QStringList& list,
                    bool stripExtension, bool relative, int depth) {
    // Deep enough for any real folder tree, and no endless descent through
    // looping links.
    if (depth > 64) return;
    const qsizetype cut = pattern.lastIndexOf(kPathDelim);
    const QString folderPart = cut < 0 ? QString() : pattern.left(cut + 1);
    const QString mask = cut < 0 ? pattern : pattern.mid(cut + 1);
    const QDir base(root + folderPart);
    if (!base.exists()) return;
    for (const QString& sub :
         base.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        // Subfolders with a leading dot are passed over, although hidden files in the folders
        // visited are still listed below.
        if (sub.startsWith(u'.')) continue;
        if (QFileInfo(base.filePath(sub)).isSymLink()) continue;
        // The subfolder moves into the pattern while root stays the same, which lets a hit be
        // given relative to root at each depth. Passing false limits the dropping of extensions to
        // the top level.
        FindFilesLevel(root, folderPart + sub + kPathDelim + mask, list, false, relative,
                       depth + 1);
    }
    // No QDir::CaseSensitive flag: masks match without regard to case.
    for (const QString& file :
         base.entryList(QStringList{mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        QString name = file;
        if (stripExtension) {
            const qsizetype dot = name.lastIndexOf(u'.');
            // A dot in first place is part of the name, so ".stv" stays whole while "a.stv"
            // becomes "a".
            if (dot > 0) name.truncate(dot);
        }
        // Prepending reverses the order of the visit. With a.stv and b.stv in the folder and c.stv
        // in its subfolder x, the visit runs x/c.stv, a.stv, b.stv and the list reads b.stv,
        // a.stv, x/c.stv.
        list.prepend(relative ? folderPart + name : root + folderPart + name);
    }
}
} // namespace

void FindFiles(const QString& root, const QString& pattern, QStringList& list, bool stripExtension,
               bool relative) {
    // The list is not cleared, so hits go in front of what the caller already has in it. An empty
    // root stays empty and, with a bare mask, means the current folder.
    FindFilesLevel(AddPathDelimiter(root), pattern, list, stripExtension, relative, 0);
}

void RunProgram(const QString& file, const QString& parameters) {
    if (!QFileInfo::exists(file)) {
        platform::ShowPlainMessage(kProgramNotFound + QStringLiteral("\r\r") + file);
        return;
    }
    // Quoted parts stay together: -f "a b" gives the two arguments -f and a b. The start is
    // detached, so a failure inside the running program is not noticed here.
    if (!QProcess::startDetached(file, QProcess::splitCommand(parameters)))
        platform::ShowPlainMessage(kCannotStart + file + kCannotStartEnd);
}

bool CreateShortcut(const QString& target, const QString& workingFolder, const QString& name,
                    bool quiet, TShortcutPlace place, const QString& subFolder) {
    QString linkName = name.isEmpty() ? QFileInfo(target).fileName() : name;
    // A slash would turn part of the name into a folder. After that the text from the last dot on
    // is dropped, so "Setup.exe" gives "Setup".
    linkName.replace(u'/', u'-');
    const qsizetype dot = linkName.lastIndexOf(u'.');
    if (dot > 0) linkName.truncate(dot);

    const QString desktop = kp::UserDesktopDir();
    QString folder;
    QString described;
    switch (place) {
    case TShortcutPlace::StartMenu:
    case TShortcutPlace::Programs:
    case TShortcutPlace::QuickLaunch:
    case TShortcutPlace::SendTo: {
        const QString data = kp::XdgDataHome();
        // The four menu places share the user's applications folder; they differ neither in folder
        // nor in the wording of the report.
        folder = data.isEmpty() ? QString() : data + QStringLiteral("/applications");
        described = QStringLiteral("\"Start | Programs\" menu");
        break;
    }
    case TShortcutPlace::Desktop:
        folder = desktop;
        described = QStringLiteral("Desktop");
        break;
    }
    if (folder.isEmpty()) {
        folder = desktop;
        described = QStringLiteral("Desktop");
    }
    if (folder.isEmpty() || !ForceDir(folder)) {
        platform::ShowPlainMessage(
            QStringLiteral("Could not determine where to create new shortcut!"));
        return false;
    }
    QString report;
    QString used = folder;
    if (!subFolder.isEmpty()) {
        // A subfolder has to exist already. When it doesn't, the shortcut goes into the folder
        // itself and the report says so.
        if (QFileInfo(JoinPath(folder, subFolder)).isDir()) {
            used = JoinPath(folder, subFolder);
        } else {
            report = QStringLiteral("\"%1\" is not a subfolder of the %2. Added the shortcut "
                                    "directly instead.\n")
                         .arg(subFolder, described);
        }
    }
    const QString workDir = QFileInfo(workingFolder).isDir() ? workingFolder : QString();
    bool saved = false;
    // The tries are "X.desktop", "X (1).desktop" and "X (2).desktop", each made after the one
    // before could not be written. The name shown to the user stays "X", since the suffix goes
    // into the file name alone.
    for (int attempt = 0; attempt < 3 && !saved; ++attempt) {
        const QString suffix = attempt == 0 ? QString() : QStringLiteral(" (%1)").arg(attempt);
        const QString file = JoinPath(used, linkName + suffix + QStringLiteral(".desktop"));
        saved = WriteDesktopEntry(file, linkName, target, workDir);
    }
    if (saved) {
        report += QStringLiteral("Added shortcut \"%1\" to the %2").arg(linkName, described);
        if (used != folder) report += QStringLiteral(" in the subfolder \"%1\"").arg(subFolder);
    } else {
        report += QStringLiteral("Could not create shortcut to ") + target;
    }
    // Quiet holds back the report of a success; a failure is shown regardless.
    if (!saved || !quiet) platform::ShowPlainMessage(report);
    // The offer is for shortcuts that went elsewhere, so it is left out when the desktop was
    // chosen or served as the fallback. It is asked even when quiet, and its outcome does not
    // change the return value.
    if (saved && used != desktop && !desktop.isEmpty() && folder != desktop &&
        platform::AskYesNo(QString(), kAlsoDesktop)) {
        const bool ok = ForceDir(desktop) &&
                        WriteDesktopEntry(JoinPath(desktop, linkName + QStringLiteral(".desktop")),
                                          linkName, target, workDir);
        const QString line =
            ok ? QStringLiteral("Desktop shortcut to %1 successfully created!").arg(target)
               : QStringLiteral("Could not create desktop shortcut to ") + target;
        if (!ok || !quiet) platform::ShowPlainMessage(line);
    }
    return saved;
}

} // namespace kesto
