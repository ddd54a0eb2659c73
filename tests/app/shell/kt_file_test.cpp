/*
 * Checks free helper routines of the shell, for the most part in a temporary folder: path
 * handling, making, searching and deleting folders, desktop entries, program starts, sending mail
 * and reading the version record. User messages are caught by a TRecordingUi installed through
 * SetKtUi, so tests can compare them as plain strings. That pointer, the mail program and
 * XDG_DATA_HOME belong to the whole process. A test that changes one of them therefore resets it
 * before it ends, also because the recorder lives on the test's own stack.
 */
#include "app/shell/exe_info.h"
#include "app/shell/kt_file.h"
#include "app/shell/kt_mail.h"
#include "shell_test_support.h"

#include <QFileInfo>

using namespace kesto;
using namespace kesto::test;

TEST(KtFile, PathRoutines) {
    struct Case {
        const char* in;
        const char* out;
    };
    // An empty path stays empty; a delimiter added to it would turn it into the root folder.
    for (const Case c : {Case{"/x", "/x/"}, Case{"/x/", "/x/"}, Case{"", ""}})
        EXPECT_EQ(AddPathDelimiter(c.in), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(JoinPath("/a/", "/b.txt"), QStringLiteral("/a/b.txt"));
    EXPECT_EQ(JoinPath("/a", "b.txt"), QStringLiteral("/a/b.txt"));
    EXPECT_EQ(JoinPath("", "b.txt"), QStringLiteral("b.txt"));
    EXPECT_EQ(JoinPath("/a/", ""), QStringLiteral("/a/"));
    EXPECT_EQ(GetParentDir("/a/b"), QStringLiteral("/a/"));
    EXPECT_EQ(GetParentDir("/a/b/"), QStringLiteral("/a/"));
    EXPECT_EQ(GetParentDir("a"), QStringLiteral("a/"));
    // Extensions compare without case, but something must stand before the dot, and a longer
    // extension that merely begins the same is no match.
    EXPECT_TRUE(HasExtension("Briefkopf.STV", ".stv"));
    EXPECT_FALSE(HasExtension(".stv", ".stv"));
    EXPECT_FALSE(HasExtension("a.stvx", ".stv"));
}

TEST(KtFile, FoldersAreMadeFoundAndDeleted) {
    QTemporaryDir dir;
    EXPECT_FALSE(ForceDir(QString()));
    const QString deep = dir.path() + "/a/b/c";
    EXPECT_TRUE(ForceDir(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    WriteFile(dir.path() + "/blocker", "x");
    EXPECT_FALSE(ForceDir(dir.path() + "/blocker/sub")); // a file stands in the way

    WriteFile(dir.path() + "/a/Briefkopf.STV", "x");
    WriteFile(dir.path() + "/a/b/Zeugnis.stv", "x");
    WriteFile(dir.path() + "/a/b/notiz.txt", "x");
    WriteFile(dir.path() + "/a/.hidden/Geheim.stv", "x");
    // File names on Linux depend on case, so the spelling on disk is looked up: briefkopf.stv
    // gives Briefkopf.STV. Without a match the name comes back unchanged.
    EXPECT_EQ(ResolveFileName(dir.path() + "/a/briefkopf.stv"), dir.path() + "/a/Briefkopf.STV");
    EXPECT_EQ(ResolveFileName(dir.path() + "/a/none.stv"), dir.path() + "/a/none.stv");

    QStringList found;
    // With both flags set, a match in the start folder loses its path and extension, while one
    // from a subfolder keeps its relative path and extension. Geheim.stv is missing from the
    // result because its folder is hidden.
    FindFiles(dir.path() + "/a", "*.stv", found, true, true);
    found.sort();
    EXPECT_EQ(found, QStringList({"Briefkopf", "b/Zeugnis.stv"}));
    QStringList full;
    // With both flags off the results are full paths. The mask may name a subfolder itself and
    // still ignores case.
    FindFiles(dir.path() + "/a/", "b/*.STV", full, false, false);
    EXPECT_EQ(full, QStringList({dir.path() + "/a/b/Zeugnis.stv"}));

    EXPECT_TRUE(DeleteDir(dir.path() + "/a"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/a"));
    EXPECT_FALSE(DeleteDir(dir.path() + "/a"));
}

TEST(ExeInfo, VersionRecordOrNone) {
    const TExeInfo none(nullptr);
    for (const QString* s : {&none.ProductName, &none.ProductVersion, &none.LegalCopyright,
                             &none.InternalName, &none.CompanyName})
        EXPECT_EQ(*s, TExeInfo::kUnread);
    EXPECT_EQ(none.FileVersionInt(), -1);
    EXPECT_EQ(none.MajorVersion(), -1);

    TVersionResource r;
    r.ProductName = "Kesto Text";
    r.FileVersion = "5.1.12.345";
    const TExeInfo info(&r);
    EXPECT_EQ(info.ProductName, QStringLiteral("Kesto Text"));
    EXPECT_EQ(info.FileVersionInt(), 5011234);
    EXPECT_EQ(info.MajorVersion(), 5);
    EXPECT_EQ(info.BuildNumber(), 345);
    EXPECT_EQ(info.Version(), QStringLiteral("1.5.0.0"));
    EXPECT_FALSE(TExeInfo::GetOperatingSystem().isEmpty());
    EXPECT_FALSE(WinVersionName().isEmpty());
}

TEST(KtMail, XdgEmailGetsAnArgumentListEvenForBlanks) {
    QTemporaryDir dir;
    const QString log = dir.path() + "/args.txt";
    const QString recorder = dir.path() + "/xdg-email";
    // Records each argument on its own line.
    WriteFile(recorder,
              QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                             "exit 0\n")
                  .arg(log)
                  .toUtf8());
    QFile::setPermissions(recorder, QFile::permissions(recorder) | QFileDevice::ExeOwner);
    // Spaces, quotes and a semicolon would split this name if a shell parsed it. As one entry of
    // an argument list it arrives whole.
    const QString attachment = dir.path() + "/mit Leerzeichen/Brief an \"Eltern\"; rm -rf.pdf";
    WriteFile(attachment, "%PDF");
    TRecordingUi ui;
    SetKtUi(&ui);
    SetMailProgram(recorder);
    TMailMessage m;
    m.Note = QStringLiteral("Anbei der Brief");
    m.Attachment = attachment;
    EXPECT_EQ(SendMailMapi(m), 0);
    // Only the fields set above turn up as arguments. SkipEmptyParts drops the empty piece after
    // the last line break.
    EXPECT_EQ(QString::fromUtf8(ReadFile(log)).split(u'\n', Qt::SkipEmptyParts),
              QStringList({"--utf8", "--body", "Anbei der Brief", "--attach", attachment}));
    EXPECT_TRUE(ui.Errors.isEmpty());

    // A mail program that is missing or fails is reported, not ignored.
    SetMailProgram(dir.path() + "/no-such-program");
    EXPECT_EQ(SendMailMapi(m), -1);
    WriteFile(recorder, "#!/bin/sh\nexit 3\n");
    SetMailProgram(recorder);
    // The exit code of the mail program is passed on, while -1 above stands for one that could not
    // be started.
    EXPECT_EQ(SendMailMapi(m), 3);
    EXPECT_EQ(ui.Errors, QStringList({"Fehler beim Sendern der E-Mail (-1.",
                                      "Fehler beim Sendern der E-Mail (3."}));
    SetMailProgram(QString());
    SetKtUi(nullptr);
}

TEST(KtFile, ShortcutsAreDesktopEntries) {
    QTemporaryDir dir;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // Keeps the entry out of the real user's application menu.
    qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
    TRecordingUi ui;
    SetKtUi(&ui);
    const QString target = dir.path() + "/Programme/Kesto Text/kesto";
    EXPECT_TRUE(CreateShortcut(target, dir.path(), "Kesto/Text.exe", true, TShortcutPlace::Programs,
                               "Kestel Software"));
    // The slash in the name would start a subfolder, so it becomes a dash; .exe is cut off.
    const QString entry = dir.path() + "/data/applications/Kesto-Text.desktop";
    const QString text = QString::fromUtf8(ReadFile(entry));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\nName=Kesto-Text\n"));
    EXPECT_TRUE(text.contains("Exec=\"" + target + "\"\n"));
    ASSERT_EQ(ui.Plain.size(), 0); // quiet, and the sub-folder note only when not quiet
    EXPECT_TRUE(CreateShortcut(target, "", "x", false, TShortcutPlace::Programs, ""));
    EXPECT_TRUE(ui.Plain.last().startsWith("Added shortcut \"x\" to the"));
    SetKtUi(nullptr);
    qputenv("XDG_DATA_HOME", oldData);
}

TEST(KtFile, RunProgramTellsWhenTheProgramIsMissing) {
    TRecordingUi ui;
    SetKtUi(&ui);
    RunProgram("/no/such/program", "--x");
    EXPECT_EQ(ui.Plain,
              QStringList({"Das ausgewählte Programm wurde nicht gefunden.\r\r/no/such/program"}));
    SetKtUi(nullptr);
}
