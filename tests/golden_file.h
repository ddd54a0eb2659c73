#pragma once
// Golden dumps: a test renders what it laid out or painted as plain text and
// compares it with a committed file below the source tree (found through
// KESTO_SOURCE_DIR, which every CTest run sets). With KESTO_UPDATE_GOLDEN=1
// the file is rewritten instead, and the difference is reviewed in the
// commit.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// `relativePath` is relative to the source tree, e.g.
// "tests/engine/layout/golden/measure.txt".
inline void CompareWithGolden(const QString& relativePath, const QString& dump) {
    const QByteArray root = qgetenv("KESTO_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty()) << "KESTO_SOURCE_DIR names the source tree (CTest sets it)";
    const QString path = QDir(QString::fromLocal8Bit(root)).filePath(relativePath);
    if (qgetenv("KESTO_UPDATE_GOLDEN") == "1") {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
        out.write(dump.toUtf8());
        ASSERT_TRUE(out.commit()) << path.toStdString();
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly))
        << path.toStdString() << " is missing; KESTO_UPDATE_GOLDEN=1 writes it";
    const QStringList expected = QString::fromUtf8(in.readAll()).split('\n');
    const QStringList actual = dump.split('\n');
    for (qsizetype i = 0; i < std::min(expected.size(), actual.size()); ++i)
        if (expected[i] != actual[i]) {
            ADD_FAILURE() << relativePath.toStdString() << " line " << i + 1 << ": expected \""
                          << expected[i].toStdString() << "\", got \"" << actual[i].toStdString()
                          << "\"";
            return;
        }
    EXPECT_EQ(expected.size(), actual.size()) << relativePath.toStdString() << ": line count";
}
