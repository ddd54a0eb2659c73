#include "platform/save_file.h"

#include "killed_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kesto::platform;

namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// While a save is open its bytes live under a name of our own beside the
// target; the target keeps its old bytes until the commit.
TEST(SaveFile, WritesBesideTheTargetAndRenamesOnCommit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("brief.rtf"));
    ASSERT_TRUE(Put(target, "alt"));
    SaveFile save(target);
    ASSERT_TRUE(save.open(QIODevice::WriteOnly));
    const QString temp = save.temporaryName();
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(QStringLiteral("brief.rtf.")));
    EXPECT_EQ(SaveLeftovers(target), QStringList{temp}) << "our own name form";
    // More than one buffer's worth, in small and large pieces.
    QByteArray expected;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray piece = "Zeile " + QByteArray::number(i) + '\n';
        ASSERT_EQ(save.write(piece), piece.size());
        expected += piece;
    }
    const QByteArray big(200000, 'x');
    ASSERT_EQ(save.write(big), big.size());
    expected += big;
    EXPECT_EQ(save.pos(), expected.size());
    EXPECT_EQ(save.size(), expected.size());
    EXPECT_EQ(Bytes(target), "alt");
    ASSERT_TRUE(save.commit()) << save.errorString().toStdString();
    EXPECT_EQ(Bytes(target), expected);
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_EQ(kesto::test::FilesBeside(target), QStringList());
}

// Abandoned in any way, a save leaves the target and the folder as they were.
TEST(SaveFile, AnAbandonedSaveLeavesNothingBehind) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("brief.rtf"));
    ASSERT_TRUE(Put(target, "alt"));
    enum class End { Cancel, Close, Destroy };
    for (const End end : {End::Cancel, End::Close, End::Destroy}) {
        SCOPED_TRACE(int(end));
        {
            SaveFile save(target);
            ASSERT_TRUE(save.open(QIODevice::WriteOnly));
            ASSERT_EQ(save.write("neu"), 3);
            if (end == End::Cancel) save.cancelWriting();
            if (end == End::Close) save.close();
            if (end != End::Destroy) {
                EXPECT_FALSE(save.commit());
            }
        }
        EXPECT_EQ(Bytes(target), "alt");
        EXPECT_EQ(kesto::test::FilesBeside(target), QStringList());
    }
}

// The new file keeps the old one's permissions; a link stays a link and
// the file it points to gets the new bytes.
TEST(SaveFile, KeepsPermissionsAndLinks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("noten.txt"));
    ASSERT_TRUE(Put(target, "alt"));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    const QString link = dir.filePath(QStringLiteral("verweis.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    SaveFile save(link);
    ASSERT_TRUE(save.open(QIODevice::WriteOnly));
    ASSERT_EQ(save.write("neu"), 3);
    ASSERT_TRUE(save.commit()) << save.errorString().toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Bytes(target), "neu");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Misuse and a folder that takes no files fail with a reason, and create
// nothing.
TEST(SaveFile, RefusedOpensSayWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        QString target;
        QIODevice::OpenMode mode;
    };
    const Case cases[] = {
        {"no folder", dir.filePath(QStringLiteral("fehlt/a.txt")), QIODevice::WriteOnly},
        {"a folder", dir.path(), QIODevice::WriteOnly},
        {"reading", dir.filePath(QStringLiteral("a.txt")), QIODevice::ReadWrite},
        {"appending", dir.filePath(QStringLiteral("a.txt")),
         QIODevice::WriteOnly | QIODevice::Append},
        {"no name", QString(), QIODevice::WriteOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveFile save(c.target);
        EXPECT_FALSE(save.open(c.mode));
        EXPECT_FALSE(save.errorString().isEmpty());
        EXPECT_FALSE(save.commit());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The one case the suffix exists for: the leftover of a killed save goes
// with the next save at once, while the file of a save under way stays
// (its lock says it is held) and the user's own files beside the document,
// however old and whatever their names, stay untouched.
TEST(SaveFile, TheNextSaveRemovesTheLeftoverOfAKilledSaveAtOnce) {
    if (!kesto::test::kCanKillAtRename) GTEST_SKIP() << "no system-call watch on this machine";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("brief.rtf"));
    ASSERT_TRUE(Put(target, "alt"));
    const QStringList users = {QStringLiteral("brief.rtf.Xy12ab"),
                               QStringLiteral("brief.rtf.backup")};
    for (const QString& user : users) {
        ASSERT_TRUE(Put(dir.filePath(user), "eigene Datei"));
        ASSERT_TRUE(kesto::test::AgeFile(dir.filePath(user), 3600));
    }
    ASSERT_TRUE(kesto::test::KillSaveAtRename([&] {
        SaveFile save(target);
        if (save.open(QIODevice::WriteOnly) && save.write("neu") == 3) save.commit();
    }));
    EXPECT_EQ(Bytes(target), "alt");
    const QStringList left = SaveLeftovers(target);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(Bytes(left[0]), "neu") << "the new bytes are complete beside the target";
    EXPECT_EQ(AbandonedSaves(target), left);
    QStringList all = users;
    all << QFileInfo(left[0]).fileName();
    all.sort();
    EXPECT_EQ(kesto::test::FilesBeside(target), all);

    // A save under way, of this process or another, is no leftover: the
    // next save keeps its file, and it still commits.
    SaveFile running(target);
    ASSERT_TRUE(running.open(QIODevice::WriteOnly));
    ASSERT_EQ(running.write("laufend"), 7);
    EXPECT_FALSE(AbandonedSaves(target).contains(running.temporaryName()));
    {
        SaveFile soon(target);
        ASSERT_TRUE(soon.open(QIODevice::WriteOnly));
        EXPECT_FALSE(QFileInfo::exists(left[0])) << "the killed save's file went at once";
        EXPECT_TRUE(QFileInfo::exists(running.temporaryName()));
        soon.write("bald");
        ASSERT_TRUE(soon.commit());
    }
    EXPECT_EQ(Bytes(target), "bald");
    ASSERT_TRUE(running.commit()) << running.errorString().toStdString();
    EXPECT_EQ(Bytes(target), "laufend");
    EXPECT_EQ(kesto::test::FilesBeside(target), users);
    for (const QString& user : users)
        EXPECT_EQ(Bytes(dir.filePath(user)), "eigene Datei");
}

// Saves killed one after another, at the rename or anywhere in between,
// never leave more than one file beside the document: each save removes
// what the one before left.
TEST(SaveFile, KilledSavesLeaveAtMostOneFileBesideTheTarget) {
    if (!kesto::test::kCanKillAtRename) GTEST_SKIP() << "no system-call watch on this machine";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("brief.rtf"));
    ASSERT_TRUE(Put(target, "alt"));
    const QByteArray text(300000, 'n');
    const auto save = [&] {
        SaveFile out(target);
        if (!out.open(QIODevice::WriteOnly)) return;
        for (qsizetype at = 0; at < text.size(); at += 1000)
            out.write(text.constData() + at, 1000);
        out.commit();
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        if (round % 2 == 0) {
            ASSERT_TRUE(kesto::test::KillSaveAtRename(save));
        } else if (!kesto::test::KillSaveAfter(save, 200 * round)) {
            // On an idle moment the save can end before the kill: then it
            // is whole, and the old text goes back for the rounds after.
            EXPECT_EQ(Bytes(target), text);
            EXPECT_EQ(SaveLeftovers(target), QStringList());
            ASSERT_TRUE(Put(target, "alt"));
            continue;
        }
        EXPECT_LE(SaveLeftovers(target).size(), 1) << SaveLeftovers(target).join(' ').toStdString();
        if (round % 2 == 1 && Bytes(target) == text) {
            // The kill came after the rename, while the save was closing:
            // the new text stands whole, and the old goes back for the
            // rounds after.
            ASSERT_TRUE(Put(target, "alt"));
            continue;
        }
        EXPECT_EQ(Bytes(target), "alt");
    }
    save();
    EXPECT_EQ(Bytes(target), text);
    EXPECT_EQ(kesto::test::FilesBeside(target), QStringList());
}

} // namespace
