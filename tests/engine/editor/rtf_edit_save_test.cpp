/*
 * Saves the editor's text to real files in a test folder and compares what is on disk afterwards,
 * byte for byte and name for name. The tests put an old file in place, run SaveToFile, and then
 * check the content, the list of files, the permission bits and the file names kept by the
 * document and the editor. Failures are brought about by special writers, by objects that use up
 * file handles or disk space while they exist, and by killing a child process in the middle of a
 * save. Tests that loop over cases share one folder, so each round that counts files removes its
 * own before the next begins.
 */
#include "rtf_edit_load_save_fixture.h"

#include "engine/formats/html_writer.h"
#include "engine/model/rtf_props.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>

#include <functional>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace verbora {
namespace {

using testing::DiskFull;
using testing::LoadSaveTest;
using testing::NoMoreFiles;

const QByteArray kOld = "alter Inhalt\n";

// The permission bits of a file, -1 when it is missing.
int Mode(const QString& path) {
    struct stat st {};
    // The mask keeps the permission bits together with the setuid, setgid and sticky bits and
    // drops the file type: a regular file with mode 0100640 gives 0640.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The same save runs without and with the backup option. In both rounds the file gets the new
// text; only with the option does the old text remain, under the next free number.
TEST_F(LoadSaveTest, SavingOverAFileMakesABackupOnlyWhenAsked) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        Make({QStringLiteral("neu")});
        Write(QStringLiteral("a.rtf"), kOld);
        // Two backups already exist, so a new one has to become number 3 and must not overwrite
        // number 1 or 2.
        Write(QStringLiteral("a.rtf.~1~"), "eins");
        Write(QStringLiteral("a.rtf.~2~"), "zwei");
        if (keep) edit->Memo()->SetEditOptionsEx2({wpSaveToFileCreatesBackupfile});
        ASSERT_TRUE(edit->SaveToFile(Path(QStringLiteral("a.rtf")), false, QStringLiteral("ANSI")));
        // The file must hold the same bytes the editor produces in memory for this format, so
        // nothing may be added, lost or left over from the old content.
        EXPECT_EQ(Read(QStringLiteral("a.rtf")), edit->AsANSIString(QStringLiteral("ANSI")));
        EXPECT_TRUE(Read(QStringLiteral("a.rtf")).startsWith("neu"));
        QStringList expected{QStringLiteral("a.rtf"), QStringLiteral("a.rtf.~1~"),
                             QStringLiteral("a.rtf.~2~")};
        if (keep) expected << QStringLiteral("a.rtf.~3~");
        // The whole folder is compared, so a temporary file left behind by the save would fail
        // here as well.
        EXPECT_EQ(Files(), expected);
        if (keep) {
            EXPECT_EQ(Read(QStringLiteral("a.rtf.~3~")), kOld);
        }
        // The older backups are untouched.
        EXPECT_EQ(Read(QStringLiteral("a.rtf.~1~")), "eins");
        // The second round needs a folder without the files of the first.
        for (const QString& f : Files())
            QFile::remove(Path(f));
    }
}

// Whatever goes wrong, the old file must keep its bytes and mode, no backup or temporary file may
// appear, and the names kept by the document and the editor must stay as they were. Each failure
// is tried with and without the backup option, because making the backup is one more step that
// could leave a trace.
TEST_F(LoadSaveTest, AFailedSaveLeavesTheOldFileAndNothingElse) {
    // A save can fail in two ways: SaveToFile returns false, or it throws an EWPException.
    enum Outcome { False, Throws };
    struct Case {
        const char* name;
        const char* format;
        std::function<void()> during; // set up a failure around the save
        Outcome outcome;
        const char* message; // prefix of the exception text, "" for any
    };
    // The two failure objects are declared outside the table, so that the lambdas can create them
    // by reference and the loop can end them right after the save.
    std::unique_ptr<NoMoreFiles> noFiles;
    std::unique_ptr<DiskFull> full;
    const Case cases[] = {
        {"writer answers false", "FAILS", {}, False, ""},
        {"writer throws", "THROWS", {}, Throws, "writer broke"},
        {"no writer", "NOSUCHFORMAT", {}, Throws, "Cannot find a text writer for "},
        {"cannot create", "ANSI", [&] { noFiles = std::make_unique<NoMoreFiles>(); }, Throws,
         "Die Datei "},
        {"disk full", "ANSI", [&] { full = std::make_unique<DiskFull>(); }, Throws, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool keep : {false, true}) {
            // The new text is longer than the old one, so a file that was partly written in place
            // would differ from kOld.
            Make({QStringLiteral("neu und viel länger als das Alte")});
            if (keep) edit->Memo()->SetEditOptionsEx2({wpSaveToFileCreatesBackupfile});
            Write(QStringLiteral("a.rtf"), kOld);
            Write(QStringLiteral("a.rtf.~1~"), "eins");
            ::chmod(QFile::encodeName(Path(QStringLiteral("a.rtf"))).constData(), 0640);
            // Taken after the old file and its backup are in place and before the save, so any
            // added or missing name shows up in the later comparison.
            const QStringList before = Files();
            // A recognizable value that the save has to put back even when it ends in an
            // exception.
            Doc()->_SaveFilenameAndPath = QStringLiteral("/frueher/x.rtf");
            const QString file = Path(QStringLiteral("a.rtf"));
            bool result = true;
            QString error;
            bool threw = false;
            // Called as late as possible, since writing the files above would suffer from the same
            // failure. Cases without a setup hold an empty function, and calling that would throw.
            if (c.during) c.during();
            try {
                result = edit->SaveToFile(file, false, QString::fromLatin1(c.format));
            } catch (const EWPException& e) {
                threw = true;
                error = e.Message();
            }
            // Ends the failure before the checks, which have to open and list files themselves.
            noFiles.reset();
            full.reset();
            EXPECT_EQ(threw, c.outcome == Throws) << error.toStdString();
            // After an exception result still has its initial true, so it says something only for
            // the outcome False.
            if (c.outcome == False) {
                EXPECT_FALSE(result);
            }
            // An empty message accepts any text, as for the full disk, where no wording is laid
            // down here.
            EXPECT_TRUE(c.message[0] == 0 || error.startsWith(QString::fromLatin1(c.message)))
                << error.toStdString();
            // For this case the whole text is checked and not just its beginning, because it has
            // to end with the file name.
            if (QByteArray(c.format) == "NOSUCHFORMAT") {
                EXPECT_EQ(error, QStringLiteral("Cannot find a text writer for ") + file);
            }
            EXPECT_EQ(Read(QStringLiteral("a.rtf")), kOld);
            EXPECT_EQ(Files(), before);
            EXPECT_EQ(Mode(file), 0640);
            EXPECT_EQ(Doc()->_SaveFilenameAndPath, QStringLiteral("/frueher/x.rtf"));
            // No save has succeeded yet, so the editor must not have taken over the name of the
            // file it failed to write.
            EXPECT_EQ(edit->LastFileName(), QString());
            for (const QString& f : Files())
                QFile::remove(Path(f));
        }
    }
}

// Three paths that cannot be created, each for a different reason: the folder does not exist, the
// name belongs to a folder, or the folder does not allow writing. The message must contain the
// full path and a matching reason.
TEST_F(LoadSaveTest, AFileThatCannotBeMadeIsNamedWithTheReasonInGerman) {
    Make({QStringLiteral("neu")});
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Ordner")));
    // Mode 0500 lets the owner enter and list the folder but not create anything in it. The mode
    // is set back to 0700 at the end.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("gesperrt")));
    ::chmod(QFile::encodeName(Path(QStringLiteral("gesperrt"))).constData(), 0500);
    // Permission bits do not stop root, so the case with the locked folder would produce no error
    // there and is left out.
    const bool root = ::geteuid() == 0; // root writes into any folder
    struct Case {
        const char* name;
        const char* reason; // a part of the reason
    };
    const Case cases[] = {
        {"fehlt/brief.rtf", "existiert nicht"},
        {"Ordner", "Ordner"},
        {"gesperrt/brief.rtf", "Schreibberechtigung"},
    };
    for (const Case& c : cases) {
        if (root && QByteArray(c.name).startsWith("gesperrt")) continue;
        SCOPED_TRACE(c.name);
        const QString file = Path(QString::fromUtf8(c.name));
        // Stays empty if no exception comes, and the check of the beginning then fails, so a save
        // that succeeds unexpectedly is noticed.
        QString error;
        try {
            edit->SaveToFile(file, false, QStringLiteral("ANSI"));
        } catch (const EWPException& e) {
            error = e.Message();
        }
        EXPECT_TRUE(error.startsWith(QStringLiteral("Die Datei ") + file +
                                     QStringLiteral(" kann nicht angelegt werden: ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
    }
    ::chmod(QFile::encodeName(Path(QStringLiteral("gesperrt"))).constData(), 0700);
}

// Covers what a successful save leaves behind: the old permission bits, the document's own path
// variable put back, and the name and folder of the last save. The file starts with mode 0604,
// which a newly created file would not get from the usual masks; 022, for instance, gives 0644.
TEST_F(LoadSaveTest, ASaveKeepsPermissionsAndRestoresTheSaveFileName) {
    Make({QStringLiteral("neu")});
    Write(QStringLiteral("a.txt"), kOld);
    ::chmod(QFile::encodeName(Path(QStringLiteral("a.txt"))).constData(), 0604);
    Doc()->_SaveFilenameAndPath = QStringLiteral("vorher");
    QString during;
    // The handler runs while the save is under way and notes the path the document holds at that
    // moment. That must be the target file, although the value from before is back once the save
    // has returned.
    Doc()->BeforeSaveToStream = [&](TWPRTFDataCollectionBase* d, TWPCustomTextWriter*, QIODevice*,
                                    TWPRTFDataBlock*, TParagraph*, TParagraph*, int32_t,
                                    int32_t) { during = d->_SaveFilenameAndPath; };
    ASSERT_TRUE(edit->SaveToFile(Path(QStringLiteral("a.txt")), false, QStringLiteral("ANSI")));
    EXPECT_EQ(during, Path(QStringLiteral("a.txt")));
    EXPECT_EQ(Doc()->_SaveFilenameAndPath, QStringLiteral("vorher"));
    EXPECT_EQ(Mode(Path(QStringLiteral("a.txt"))), 0604);
    EXPECT_EQ(edit->LastFileName(), Path(QStringLiteral("a.txt")));
    // The stored folder ends with a slash, unlike the path returned by the temporary folder.
    EXPECT_EQ(edit->LastSavePath(), dir.path() + QLatin1Char('/'));
    // A selection save names nothing.
    edit->SetSelPosLen(0, 2);
    ASSERT_TRUE(edit->SaveToFile(Path(QStringLiteral("b.txt")), true, QStringLiteral("ANSI")));
    EXPECT_TRUE(Read(QStringLiteral("b.txt")).startsWith("ne"));
    EXPECT_FALSE(Read(QStringLiteral("b.txt")).startsWith("neu"));
    // The save of the selection went to b.txt, yet the remembered name is still that of the whole
    // document.
    EXPECT_EQ(edit->LastFileName(), Path(QStringLiteral("a.txt")));
}

// The handler is asked before an existing file is replaced, and setting abort makes SaveToFile
// return false with the file untouched.
TEST_F(LoadSaveTest, BeforeOverwriteFileMayAbort) {
    Make({QStringLiteral("neu")});
    Write(QStringLiteral("a.txt"), kOld);
    QStringList seen;
    edit->BeforeOverwriteFile = [&](TWPCustomRtfEdit*, const QString& name, const QString& format,
                                    TWPCustomRtfEdit::TWPSaveToFileState state, bool& abort) {
        // Puts file name, format and state into one string. Saving the whole document gives
        // "a.txt|ANSI|0"; saving the selection with an empty format gives "a.txt||1".
        seen << QStringLiteral("%1|%2|%3").arg(QFileInfo(name).fileName(), format).arg(int(state));
        abort = true;
    };
    EXPECT_FALSE(edit->SaveToFile(Path(QStringLiteral("a.txt")), false, QStringLiteral("ANSI")));
    EXPECT_FALSE(edit->SaveToFile(Path(QStringLiteral("a.txt")), true, QString()));
    // A new file is not overwritten: the handler is not asked.
    EXPECT_TRUE(edit->SaveToFile(Path(QStringLiteral("c.txt")), false, QStringLiteral("ANSI")));
    // c.txt must be missing here. Had the handler been asked about it, it would have aborted that
    // save too.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a.txt|ANSI|0"), QStringLiteral("a.txt||1")}));
    EXPECT_EQ(Read(QStringLiteral("a.txt")), kOld);
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
}

TEST_F(LoadSaveTest, AutoTakesTheFileExtension) {
    Make({QStringLiteral("neu")});
    // The recording writer stands in for the HTML writer, which would
    // otherwise be chosen first.
    env->UnRegisterWriter({TWPHTMLWriter::Class()});
    // The destructor registers the HTML writer again even when an ASSERT leaves the test early.
    // Otherwise later tests using the same environment would run without it.
    struct Reregister {
        TVerboraBasicEnviroment* env;
        ~Reregister() { env->RegisterWriter({TWPHTMLWriter::Class()}); }
    } reregister{env};
    // Capitals, small letters and an empty format must all lead to the file extension. For the
    // empty one the editor's own save format is set to AUTO inside the loop.
    for (const QString& format : {QStringLiteral("AUTO"), QStringLiteral("auto"), QString()}) {
        // Forgets the formats requested in the previous round, so that each round has to ask for
        // HTML itself.
        asked.clear();
        edit->SetTextSaveFormat(QStringLiteral("AUTO"));
        ASSERT_TRUE(edit->SaveToFile(Path(QStringLiteral("x.htm")), false, format));
        EXPECT_TRUE(asked.contains(QStringLiteral("HTML"))) << asked.join(',').toStdString();
        // This first line marks the output of the recording writer, so the extension .htm did not
        // just lead to the request but also to the writer that answered it.
        EXPECT_TRUE(Read(QStringLiteral("x.htm")).startsWith("REC\n"));
    }
}

// Setting the name stores it in the document, calls the handler at once and posts an update that
// arrives with the next Pump. Setting the same name again does none of these.
TEST_F(LoadSaveTest, LastFileNameLivesInTheDocument) {
    Make({QStringLiteral("abc")});
    int changed = 0;
    edit->OnChangeLastFileName = [&](TWPCustomRtfEdit*) { ++changed; };
    testing::UpdateLog log;
    log.Attach(*edit);
    edit->SetLastFileName(QStringLiteral("/a/b.rtf"));
    EXPECT_EQ(Doc()->FLastFileName, QStringLiteral("/a/b.rtf"));
    // Checked before Pump, so the handler must have been called inside the setter.
    EXPECT_EQ(changed, 1);
    testing::Pump();
    EXPECT_EQ(log.Count(WPUPD_FileNameChanged), 1);
    // The same value again: nothing.
    log.Clear();
    edit->SetLastFileName(QStringLiteral("/a/b.rtf"));
    testing::Pump();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(log.Count(WPUPD_FileNameChanged), 0);
}

// A child process saves over a file again and again and is killed at a
// random moment: the file under the name is always the old or the new text.
// KESTO_SAVE_KILLS sets how many kills (a few dozen by default).
TEST_F(LoadSaveTest, AKilledSaveLeavesTheOldOrTheNewFile) {
    // The two texts differ in every paragraph, so a file that mixed old and new parts would match
    // neither.
    QStringList oldPars, newPars;
    for (int i = 0; i < 3000; ++i) {
        oldPars << QStringLiteral("alt %1").arg(i);
        newPars << QStringLiteral("neuer Absatz Nummer %1").arg(i);
    }
    Make(oldPars);
    // Both expected contents are produced in this process before the first fork, and the editor is
    // left holding the new text that each child will save.
    const QByteArray oldBytes = edit->AsANSIString(QStringLiteral("ANSI"));
    Make(newPars);
    const QByteArray newBytes = edit->AsANSIString(QStringLiteral("ANSI"));
    ASSERT_NE(oldBytes, newBytes);
    const QString file = Path(QStringLiteral("a.txt"));
    Write(QStringLiteral("a.txt"), oldBytes);
    // A missing, unreadable, zero or negative value counts as not set and gives 30 rounds.
    const int kills = qEnvironmentVariableIntValue("KESTO_SAVE_KILLS") > 0
                          ? qEnvironmentVariableIntValue("KESTO_SAVE_KILLS")
                          : 30;
    // The fixed seed repeats the same waiting times in every run: from 2 up to 60 milliseconds in
    // odd rounds and up to 600 in even ones. Where the kill lands still depends on the machine.
    QRandomGenerator random(4711);
    int sawNew = 0;
    for (int k = 0; k < kills; ++k) {
        // The child gets a copy of the editor and saves with it. It leaves through _exit, so it
        // does not return into the test framework or run the destructors of the fixture, which
        // belong to the parent.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The many repetitions keep the child saving until it is killed, with kills falling
            // into later saves as well as the first.
            for (int i = 0; i < 10000; ++i) {
                try {
                    edit->SaveToFile(file, false, QStringLiteral("ANSI"));
                } catch (...) {
                    ::_exit(2);
                }
            }
            ::_exit(0);
        }
        // Early and late kills: during the first save and after some finished.
        ::usleep(useconds_t(random.bounded(2000, k % 2 ? 60000 : 600000)));
        // The last child is killed only once it has replaced the file, so
        // that a busy machine, where no save ends within the times above,
        // still shows a kill after a finished save.
        if (k == kills - 1) {
            // The wait is limited to two minutes. If the file has not been replaced by then, the
            // test goes on and the last check fails instead of hanging.
            QElapsedTimer waited;
            waited.start();
            while (Read(QStringLiteral("a.txt")) != newBytes && waited.elapsed() < 120000)
                ::usleep(2000);
        }
        ::kill(pid, SIGKILL);
        // The child must be gone before the file is read, or it could still replace the file
        // between the read and the clean-up.
        int status = 0;
        ::waitpid(pid, &status, 0);
        const QByteArray now = Read(QStringLiteral("a.txt"));
        EXPECT_TRUE(now == oldBytes || now == newBytes) << "kill " << k << ": " << now.size();
        // Adds 1 when the new text was found. The count shows at the end that at least one kill
        // came after a finished replacement.
        sawNew += now == newBytes;
        // A temporary file the killed child left behind is not the document.
        for (const QString& f : Files())
            if (f != QLatin1String("a.txt")) QFile::remove(Path(f));
        // Each round starts again from the old text; otherwise a finished save in one round would
        // count as new text in all later ones.
        Write(QStringLiteral("a.txt"), oldBytes);
    }
    // Some child got as far as replacing the file.
    EXPECT_GT(sawNew, 0);
}

} // namespace
} // namespace verbora
