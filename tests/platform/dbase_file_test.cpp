#include "platform/dbase_file.h"

#include "killed_save.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

using namespace kesto::platform;

namespace {

uint16_t At16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<uint16_t>(b.constData() + at);
}
uint32_t At32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<uint32_t>(b.constData() + at);
}

DbfTable Sample() {
    DbfTable t;
    t.Fields = {{"kz", 'C', 6, 0}, {"Wertung", 'N', 4, 0}, {"M", 'L', 1, 0}, {"TEXT", 'M', 10, 0}};
    t.Records = {{"abc", "7", "T", QString::fromUtf8("Größe ä")},
                 {"zu_langer_code", "12345", "F", QString(600, u'x')},
                 {QString::fromUtf8("Bär"), "", "F", ""}};
    return t;
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Fixture(const char* name) {
    return qEnvironmentVariable("KESTO_SOURCE_DIR") + "/tests/platform/exchange_files/" + name;
}

} // namespace

TEST(DbaseFile, WriterLaysOutHeaderRecordsAndMemos) {
    const DbfFiles f = BuildDbf(Sample());
    const QByteArray& dbf = f.Dbf;
    EXPECT_EQ(uint8_t(dbf[0]), 0x8B); // dBASE IV with memo
    EXPECT_EQ(At32(dbf, 4), 3u);
    const int headerLength = 32 + 4 * 32 + 1;
    const int recordLength = 1 + 6 + 4 + 1 + 10;
    EXPECT_EQ(At16(dbf, 8), headerLength);
    EXPECT_EQ(At16(dbf, 10), recordLength);
    EXPECT_EQ(uint8_t(dbf[29]), 0x10); // code page 850
    struct Field {
        QByteArray name;
        char type;
        int length;
    };
    const Field fields[] = {{"KZ", 'C', 6}, {"WERTUNG", 'N', 4}, {"M", 'L', 1}, {"TEXT", 'M', 10}};
    for (int i = 0; i < 4; ++i) {
        const QByteArray d = dbf.mid(32 + 32 * i, 32);
        EXPECT_EQ(QByteArray(d.constData()), fields[i].name);
        EXPECT_EQ(d[11], fields[i].type);
        EXPECT_EQ(uint8_t(d[16]), fields[i].length);
    }
    EXPECT_EQ(dbf[headerLength - 1], '\x0D');
    ASSERT_EQ(dbf.size(), headerLength + 3 * recordLength + 1);
    EXPECT_EQ(dbf.back(), '\x1A');
    const auto record = [&](int r) {
        return dbf.mid(headerLength + r * recordLength, recordLength);
    };
    // Deletion flag, then each field in its width: characters cut and
    // padded, numbers right-aligned (asterisks when too wide), memo blocks.
    EXPECT_EQ(record(0), QByteArray(" abc      7T         1"));
    EXPECT_EQ(record(1), QByteArray(" zu_lan****F         2"));
    EXPECT_EQ(record(2), QByteArray(" B\x84r       F          "));

    // The memo file: block 0 names the next free block and the block size;
    // each memo starts a block with FF FF 08 00 and its length.
    const QByteArray& dbt = f.Dbt;
    ASSERT_EQ(dbt.size(), 512 * 4); // header, one block, two blocks
    EXPECT_EQ(At32(dbt, 0), 4u);
    EXPECT_EQ(At16(dbt, 20), 512);
    EXPECT_EQ(dbt.mid(512, 4), QByteArray("\xFF\xFF\x08\x00", 4));
    EXPECT_EQ(At32(dbt, 516), 8u + 7);
    EXPECT_EQ(dbt.mid(520, 7), QByteArray("Gr\x94\xe1"
                                          "e \x84"));
    EXPECT_EQ(At32(dbt, 1024 + 4), 8u + 600);

    // Without a memo field: version 3 and no memo file.
    DbfTable plain;
    plain.Fields = {{"KZ", 'C', 4, 0}};
    plain.Records = {{"a"}};
    const DbfFiles p = BuildDbf(plain);
    EXPECT_EQ(uint8_t(p.Dbf[0]), 0x03);
    EXPECT_TRUE(p.Dbt.isEmpty());
}

TEST(DbaseFile, ReaderGivesBackWhatTheWriterWrote) {
    DbfTable t = Sample();
    DbfFiles f = BuildDbf(t);
    // A deleted record is not read.
    const int headerLength = At16(f.Dbf, 8), recordLength = At16(f.Dbf, 10);
    f.Dbf[headerLength + recordLength] = '*';
    const std::optional<DbfTable> back = ParseDbf(f.Dbf, f.Dbt);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->Fields.size(), 4u);
    EXPECT_EQ(back->Fields[1].Name, "WERTUNG");
    EXPECT_EQ(back->Fields[3].Type, 'M');
    EXPECT_EQ(back->FieldIndex("wertung"), 1);
    EXPECT_EQ(back->FieldIndex("Fachbereich"), -1);
    ASSERT_EQ(back->Records.size(), 2u);
    EXPECT_EQ(back->Records[0], QStringList({"abc", "7", "T", QString::fromUtf8("Größe ä")}));
    EXPECT_EQ(back->Records[1], QStringList({QString::fromUtf8("Bär"), "", "F", ""}));
}

TEST(DbaseFile, HostileHeadersAndMemosAreBounded) {
    const DbfFiles good = BuildDbf(Sample());
    const int headerLength = At16(good.Dbf, 8);
    struct Case {
        const char* name;
        std::function<void(QByteArray& dbf, QByteArray& dbt)> damage;
        int records; // -1: not a table
        QString firstMemo;
        int damagedMemos = 0;
        int64_t missingRecords = 0;
    };
    const Case cases[] = {
        {"as written", [](QByteArray&, QByteArray&) {}, 3, QString::fromUtf8("Größe ä")},
        {"count claims a million",
         [](QByteArray& d, QByteArray&) { qToLittleEndian<uint32_t>(1000000, d.data() + 4); }, 3,
         QString::fromUtf8("Größe ä"), 0, 1000000 - 3},
        {"count claims fewer",
         [](QByteArray& d, QByteArray&) { qToLittleEndian<uint32_t>(1, d.data() + 4); }, 1,
         QString::fromUtf8("Größe ä")},
        {"header length beyond the file",
         [](QByteArray& d, QByteArray&) { qToLittleEndian<uint16_t>(60000, d.data() + 8); },
         -1,
         {}},
        {"header length too short",
         [](QByteArray& d, QByteArray&) { qToLittleEndian<uint16_t>(10, d.data() + 8); },
         -1,
         {}},
        {"record length zero",
         [](QByteArray& d, QByteArray&) { qToLittleEndian<uint16_t>(0, d.data() + 10); },
         -1,
         {}},
        {"fields longer than the record",
         [](QByteArray& d, QByteArray&) { d[32 + 16] = char(200); },
         -1,
         {}},
        {"a field of length zero", [](QByteArray& d, QByteArray&) { d[32 + 32 + 16] = 0; }, -1, {}},
        {"cut before the records",
         [&](QByteArray& d, QByteArray&) { d.truncate(headerLength + 5); },
         0,
         {},
         0,
         3},
        {"less than a header", [](QByteArray& d, QByteArray&) { d.truncate(20); }, -1, {}},
        {"no memo file", [](QByteArray&, QByteArray& m) { m.clear(); }, 3, {}, 2},
        {"memo block beyond the memo file",
         [](QByteArray&, QByteArray& m) { m.truncate(512); },
         3,
         {},
         2},
        // Cut where the next record's memo begins.
        {"memo length beyond the memo file",
         [](QByteArray&, QByteArray& m) { qToLittleEndian<uint32_t>(0x7FFFFFFF, m.data() + 516); },
         3, QString::fromUtf8("Größe ä") + QString(512 - 8 - 7, QChar(u' ')), 1},
        {"memo block number that is no number",
         [&](QByteArray& d, QByteArray&) { d.replace(headerLength + 12, 10, "-999999999"); },
         3,
         {},
         1},
    };
    for (const Case& c : cases) {
        QByteArray dbf = good.Dbf, dbt = good.Dbt;
        c.damage(dbf, dbt);
        QString error;
        const std::optional<DbfTable> t = ParseDbf(dbf, dbt, &error);
        if (c.records < 0) {
            EXPECT_FALSE(t.has_value()) << c.name;
            EXPECT_EQ(error, kDbfNotATable) << c.name;
            continue;
        }
        ASSERT_TRUE(t.has_value()) << c.name;
        EXPECT_EQ(int(t->Records.size()), c.records) << c.name;
        EXPECT_EQ(t->DamagedMemos, c.damagedMemos) << c.name;
        EXPECT_EQ(t->MissingRecords, c.missingRecords) << c.name;
        if (!t->Records.empty()) {
            EXPECT_EQ(t->Records[0][3].size(), c.firstMemo.size()) << c.name;
            EXPECT_EQ(t->Records[0][3].left(7), c.firstMemo.left(7)) << c.name;
        }
    }
}

// The texts read are bounded by the memo file: a block is read for one
// record, and no memo runs on into the next. Before, 511 records whose
// memos had no end mark each read to the end of a 256 KB memo file
// (66 MB of text, 51 s and 2.1 GB through the import), and records naming
// one block again each stored its text once more.
TEST(DbaseFile, MemoTextsAreBoundedByTheMemoFile) {
    struct Case {
        const char* name;
        std::function<void(DbfFiles&, int headerLength, int recordLength)> make;
        QStringList memos;
        int damaged;
    };
    DbfTable t;
    t.Fields = {{"TEXT", 'M', 10, 0}};
    t.Records = {{QString(5000, u'm')}, {"kurz"}, {"auch"}};
    const auto memoNumber = [](DbfFiles& f, int headerLength, int recordLength, int r,
                               const char* block) {
        f.Dbf.replace(headerLength + r * recordLength + 1, 10,
                      QByteArray(block).rightJustified(10));
    };
    const Case cases[] = {
        {"as written", [](DbfFiles&, int, int) {}, {QString(5000, u'm'), "kurz", "auch"}, 0},
        {"records naming one block",
         [&](DbfFiles& f, int h, int l) {
             memoNumber(f, h, l, 1, "1");
             memoNumber(f, h, l, 2, "1");
         },
         {QString(5000, u'm'), "", ""},
         2},
        {"a record naming a block inside another memo",
         [&](DbfFiles& f, int h, int l) { memoNumber(f, h, l, 1, "3"); },
         // The first memo ends where block 3 begins: 2 blocks less its
         // eight bytes of length. The second runs from there to the third.
         {QString(2 * 512 - 8, u'm'), "*", "auch"},
         2},
        {"dBASE III memos without an end mark",
         [](DbfFiles& f, int, int) {
             // The length words gone: each text runs to the next memo.
             for (int block : {1, 11, 12}) {
                 f.Dbt[block * 512] = 'x';
                 f.Dbt[block * 512 + 1] = 'y';
             }
             f.Dbt.replace(f.Dbt.size() - 1, 1, "\x1A");
         },
         {}, // checked by length below
         2},
    };
    for (const Case& c : cases) {
        DbfFiles f = BuildDbf(t);
        const int headerLength = At16(f.Dbf, 8), recordLength = At16(f.Dbf, 10);
        c.make(f, headerLength, recordLength);
        const std::optional<DbfTable> back = ParseDbf(f.Dbf, f.Dbt);
        ASSERT_TRUE(back.has_value()) << c.name;
        ASSERT_EQ(back->Records.size(), 3u) << c.name;
        EXPECT_EQ(back->DamagedMemos, c.damaged) << c.name;
        qsizetype total = 0;
        for (int r = 0; r < 3; ++r) {
            total += back->Records[size_t(r)][0].size();
            if (!c.memos.isEmpty() && c.memos[r] != QStringLiteral("*"))
                EXPECT_EQ(back->Records[size_t(r)][0], c.memos[r]) << c.name << r;
        }
        EXPECT_LE(total, f.Dbt.size()) << c.name;
    }
}

TEST(DbaseFile, WritingReplacesBothFilesAndLeavesNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Bausteine.DBF";
    EXPECT_EQ(DbtPathFor(path), dir.path() + "/Bausteine.DBT");
    EXPECT_EQ(DbtPathFor(dir.path() + "/b.dbf"), dir.path() + "/b.dbt");
    {
        QFile old(dir.path() + "/Bausteine.DBT");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old memo");
    }
    QString error;
    ASSERT_TRUE(WriteDbf(path, Sample(), &error)) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"Bausteine.DBF", "Bausteine.DBT"}));
    const std::optional<DbfTable> t = ReadDbf(path);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->Records.size(), 3u);
    EXPECT_EQ(t->Records[1][3], QString(600, u'x'));
}

// A dBASE export killed as it renames its first file leaves its new files
// beside the pair; the next export of the same table removes them at once
// (as every other writer's next save does) and leaves nothing else behind.
TEST(DbaseFile, KilledWritesLeaveNothingAfterTheNextWrite) {
    if (!kesto::test::kCanKillAtRename) GTEST_SKIP() << "no system-call watch on this machine";
    QTemporaryDir dir;
    const QString path = dir.path() + "/Bausteine.dbf";
    QString error;
    ASSERT_TRUE(WriteDbf(path, Sample(), &error)) << error.toStdString();
    const QByteArray oldDbf = ReadBytes(path), oldDbt = ReadBytes(DbtPathFor(path));
    DbfTable changed = Sample();
    changed.Records[0][0] = "neu";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(kesto::test::KillSaveAtRename([&] { WriteDbf(path, changed, nullptr); }));
        // The old pair stands, the new one lies beside it.
        EXPECT_EQ(ReadBytes(path), oldDbf);
        EXPECT_EQ(ReadBytes(DbtPathFor(path)), oldDbt);
        EXPECT_EQ(kesto::test::FilesBeside(path).size(), 3)
            << kesto::test::FilesBeside(path).join(' ').toStdString();
    }
    ASSERT_TRUE(WriteDbf(path, changed, &error)) << error.toStdString();
    EXPECT_EQ(kesto::test::FilesBeside(path), QStringList({"Bausteine.dbt"}));
    const std::optional<DbfTable> t = ReadDbf(path);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->Records[0][0], "neu");
}

TEST(DbaseFile, TableMadeByAnotherProgramReads) {
    // python3-dbf: dBASE III form, memos ended by 0x1A, one record deleted;
    // see exchange_files/README.md.
    const std::optional<DbfTable> t = ReadDbf(Fixture("textbausteine_dbase.dbf"));
    ASSERT_TRUE(t.has_value());
    QStringList names;
    for (const DbfField& f : t->Fields)
        names << f.Name;
    EXPECT_EQ(names, QStringList({"KZ", "TEXT", "WERTUNG", "SAMMLUNGID", "FACHBEREIC"}));
    ASSERT_EQ(t->Records.size(), 3u);
    EXPECT_EQ(t->Records[0],
              QStringList({"dbf1", QString::fromUtf8("Der Schüler <Er/Sie> liest flüssig vor."),
                           "2", "3", "Deutsch"}));
    EXPECT_EQ(t->Records[1][1],
              QString::fromUtf8("Größere Aufgaben gelingen öfter; Übung hilft. ").repeated(30));
    EXPECT_EQ(t->Records[2][0], "ohne");
    EXPECT_EQ(t->Records[2][1], "");
}
