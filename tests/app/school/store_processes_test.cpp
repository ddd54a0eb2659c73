// Two program processes on one settings database: one imports 10,000 text
// modules while the other saves modules and settings, and either or both
// are killed at random moments. Nothing either process reported as saved
// may be missing, an import is there whole or not at all, no code or
// setting is there twice, the file stays sound, and a busy file is only
// ever met with the German question whose "Wiederholen" the processes
// answer. KESTO_STORE_ROUNDS sets the number of rounds (a long run: 1000).
#include "school_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cstdio>

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

constexpr int kImported = 10000;
constexpr int kWritesPerRound = 12;
// A round whose processes have not ended by then hangs.
constexpr int kRoundLimitMs = 120000;

// Beside the test program; KESTO_STORE_WORKER may name another build of it
// (an optimised one for a long run).
QString Worker() {
    const QString other = qEnvironmentVariable("KESTO_STORE_WORKER");
    return other.isEmpty()
               ? QCoreApplication::applicationDirPath() + QStringLiteral("/school_store_worker")
               : other;
}

struct Outcome {
    QStringList Done, Shown;
    int Retries = 0;
    bool Killed = false;
    int ExitCode = -1;
};

Outcome Collect(QProcess& p, bool killed) {
    Outcome o;
    o.Killed = killed;
    o.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    for (const QString& l : lines) {
        if (l.startsWith(QLatin1String("DONE "))) o.Done << l.mid(5);
        if (l.startsWith(QLatin1String("SHOWN "))) o.Shown << l.mid(6);
        if (l.startsWith(QLatin1String("RETRY "))) ++o.Retries;
    }
    return o;
}

class StoreProcessesTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        StartWithDatabase();
        ASSERT_TRUE(KtProg()->DBOpen);
        // The processes work on the file alone; this one only looks.
        Data->DBClose();
        MakeExchangeFile();
    }
    QString Exchange() const { return Root() + QStringLiteral("/import.kttbs"); }

    void MakeExchangeFile() {
        kp::SqlConnection c;
        c.Open(Exchange());
        c.ExecSQL("CREATE TABLE Textbausteine (ID INTEGER PRIMARY KEY, M BOOLEAN, SammlungID "
                  "INTEGER, GruppeID INTEGER, Nummer INTEGER, Fachbereich VARCHAR(100), Text "
                  "TEXT, KZ VARCHAR(40), Format VARCHAR(8), Wertung INTEGER)");
        c.StartTransaction();
        kp::SqlQuery q(&c);
        for (int i = 0; i < kImported; ++i) {
            q.SetSQL("INSERT INTO Textbausteine (SammlungID, KZ, Text, Wertung) VALUES (1, :K, "
                     ":T, 0)");
            q.BindText("K", QStringLiteral("imp%1").arg(i));
            q.BindText("T", QStringLiteral("import %1: Der Schüler arbeitet mit.").arg(i));
            q.ExecSQL();
        }
        c.Commit();
    }

    // The checks after a round, each failure a line of text.
    QStringList Check(int collection, const Outcome& importer, const Outcome& writer) {
        QStringList faults;
        kp::SqlConnection c;
        c.SetBusyTimeout(30000);
        c.Open(DatabaseFile(), {}, kp::SqlOpenMode::ReadWrite);
        kp::SqlQuery q(&c);
        const auto scalar = [&](const QString& sql) {
            q.SetSQL(sql);
            q.Open();
            const QString v = q.FieldAsString("v");
            q.Close();
            return v;
        };
        q.SetSQL("PRAGMA integrity_check");
        q.Open();
        const QString integrity = q.FieldAsString("integrity_check");
        q.Close();
        if (integrity != QLatin1String("ok")) faults << "integrity_check: " + integrity;
        const QString twiceCode = scalar(
            "SELECT count(*) AS v FROM (SELECT SammlungID, UPPER(KZ) FROM Textbausteine GROUP BY "
            "SammlungID, UPPER(KZ) HAVING count(*) > 1)");
        if (twiceCode != QLatin1String("0")) faults << twiceCode + " codes stored twice";
        const QString twiceSetting =
            scalar("SELECT count(*) AS v FROM (SELECT Kategorie, Name FROM Einstellungen GROUP "
                   "BY Kategorie, Name HAVING count(*) > 1)");
        if (twiceSetting != QLatin1String("0")) faults << twiceSetting + " settings stored twice";

        // The import: all of it or nothing; all of it when it said done.
        const QString where = QStringLiteral(" FROM Textbausteine WHERE SammlungID = %1 AND KZ "
                                             "LIKE 'imp%'")
                                  .arg(collection);
        const int fromImport =
            scalar("SELECT count(*) AS v" + where + " AND Text LIKE 'import %'").toInt();
        const int codes = scalar("SELECT count(*) AS v" + where).toInt();
        if (fromImport != 0 && codes != kImported)
            faults << QStringLiteral("import partly stored: %1 of its texts, %2 codes")
                          .arg(fromImport)
                          .arg(codes);
        if (importer.Done.contains(QStringLiteral("import %1").arg(collection)) &&
            codes != kImported)
            faults << QStringLiteral("import said done, %1 codes stored").arg(codes);

        // Everything the writer said it stored.
        QHash<QString, int> lastValue;
        for (const QString& d : writer.Done) {
            const QStringList f = d.split(u' ');
            if (f[0] == QLatin1String("module")) {
                q.SetSQL("SELECT Text FROM Textbausteine WHERE SammlungID = 2 AND KZ = :K");
                q.BindText("K", f[2]);
                q.Open();
                const QString text =
                    q.Eof() ? QStringLiteral("(missing)") : q.FieldAsString("Text");
                q.Close();
                if (text != f.mid(3).join(u' ')) faults << "module " + f[2] + ": " + text;
            } else if (f[0] == QLatin1String("shared")) {
                q.SetSQL("SELECT count(*) AS v FROM Textbausteine WHERE SammlungID = :S AND KZ = "
                         ":K");
                q.BindInteger("S", f[1].toInt());
                q.BindText("K", f[2]);
                q.Open();
                const int n = int(q.FieldAsInteger("v"));
                q.Close();
                if (n != 1)
                    faults << QStringLiteral("shared code %1 stored %2 times").arg(f[2]).arg(n);
            } else if (f[0] == QLatin1String("setting")) {
                lastValue[f[1]] = std::max(lastValue.value(f[1], -1), f[2].toInt());
            } else if (f[0] == QLatin1String("fresh")) {
                q.SetSQL("SELECT count(*) AS v FROM Einstellungen WHERE Kategorie = 'Zweiprozess' "
                         "AND Name = :N");
                q.BindText("N", f[1]);
                q.Open();
                if (q.FieldAsInteger("v") != 1) faults << "setting " + f[1] + " missing";
                q.Close();
            }
        }
        for (auto it = lastValue.cbegin(); it != lastValue.cend(); ++it) {
            q.SetSQL("SELECT VI FROM Einstellungen WHERE Kategorie = 'Zweiprozess' AND Name = :N");
            q.BindText("N", it.key());
            q.Open();
            const int stored = q.Eof() ? -1 : int(q.FieldAsInteger("VI"));
            q.Close();
            // A later value may have been stored by a process killed
            // before it could say so; an earlier one is a lost write.
            if (stored < it.value())
                faults << QStringLiteral("setting %1 is %2, %3 was saved")
                              .arg(it.key())
                              .arg(stored)
                              .arg(it.value());
        }
        for (const Outcome* o : {&importer, &writer}) {
            for (const QString& s : o->Shown)
                faults << "shown: " + s;
            if (!o->Killed && o->ExitCode != 0)
                faults << QStringLiteral("a process ended with %1").arg(o->ExitCode);
        }
        return faults;
    }
};

} // namespace

TEST_F(StoreProcessesTest, ImportAndWritesInTwoProcessesWithKillsLoseNothing) {
    ASSERT_TRUE(QFileInfo(Worker()).isExecutable()) << Worker().toStdString();
    const int rounds = std::max(3, qEnvironmentVariableIntValue("KESTO_STORE_ROUNDS"));
    QRandomGenerator random(93);
    int kills = 0, retries = 0, importsDone = 0;
    // How long a round without kills takes: the kills fall within it.
    qint64 wholeRound = 0;
    for (int round = 0; round < rounds; ++round) {
        const int collection = 1000 + round;
        // The kill plan: none (always in the first round, which measures
        // the round), the importer (second), both (third), else any of the
        // four, each at a random moment of the round.
        const int plan = round < 3 ? int(round == 0   ? 0
                                         : round == 1 ? 1
                                                      : 3)
                                   : int(random.bounded(4));
        const auto when = [&] { return qint64(random.bounded(qint64(50), wholeRound + 100)); };
        const qint64 killImporterAt = (plan & 1) ? when() : -1;
        const qint64 killWriterAt = (plan & 2) ? when() : -1;

        QProcess importer, writer;
        for (QProcess* p : {&importer, &writer})
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        QStringList writing{"write", Root(), QString::number(round),
                            QString::number(kWritesPerRound), QString::number(collection)};
        // However fast the machine: in the first round the writer holds the
        // file's write lock until the importer has met it and asked.
        const bool meet = round == 0;
        if (meet) {
            writing << "hold";
            writer.start(Worker(), writing);
            while (!QFile::exists(Root() + "/holding") && writer.state() != QProcess::NotRunning &&
                   clock.elapsed() < kRoundLimitMs)
                writer.waitForFinished(10);
        }
        importer.start(Worker(), {"import", Root(), Exchange(), QString::number(collection)});
        if (!meet) writer.start(Worker(), writing);
        bool importerKilled = false, writerKilled = false;
        const auto step = [&](QProcess& p, qint64 killAt, bool& killed) {
            if (p.state() == QProcess::NotRunning) return;
            if (killAt >= 0 && clock.elapsed() >= killAt) {
                p.kill();
                killed = true;
            }
            p.waitForFinished(5);
        };
        while (
            (importer.state() != QProcess::NotRunning || writer.state() != QProcess::NotRunning) &&
            clock.elapsed() < kRoundLimitMs) {
            step(importer, killImporterAt, importerKilled);
            step(writer, killWriterAt, writerKilled);
        }
        ASSERT_EQ(importer.state(), QProcess::NotRunning)
            << "round " << round << ": importer hangs";
        ASSERT_EQ(writer.state(), QProcess::NotRunning) << "round " << round << ": writer hangs";
        const Outcome i = Collect(importer, importerKilled);
        const Outcome w = Collect(writer, writerKilled);
        if (meet) EXPECT_GT(i.Retries, 0) << "the importer never met the writer's held write lock";
        if (round == 0) wholeRound = clock.elapsed();
        // A line a round: a long run shows how far it got.
        std::printf("round %d: %lld ms, kills %d/%d, import %s, writes said done %lld, busy "
                    "questions %d\n",
                    round, clock.elapsed(), int(importerKilled), int(writerKilled),
                    i.Done.isEmpty() ? "not done" : "done", (long long)w.Done.size(),
                    i.Retries + w.Retries);
        std::fflush(stdout);
        kills += int(importerKilled) + int(writerKilled);
        retries += i.Retries + w.Retries;
        importsDone += int(!i.Done.isEmpty());
        const QStringList faults = Check(collection, i, w);
        ASSERT_TRUE(faults.isEmpty()) << "round " << round << ":\n"
                                      << faults.join(u'\n').toStdString();
        // The round's import goes again, so the file stays small.
        kp::SqlConnection c;
        c.Open(DatabaseFile(), {}, kp::SqlOpenMode::ReadWrite);
        c.ExecSQL(
            QStringLiteral("DELETE FROM Textbausteine WHERE SammlungID = %1").arg(collection));
    }
    // Without the processes meeting, nothing above was tried; the first
    // round makes them meet.
    EXPECT_GT(retries, 0);
    std::printf("two processes on one store: %d rounds, %d kills, %d whole imports, %d busy "
                "questions answered with retry\n",
                rounds, kills, importsDone, retries);
}
