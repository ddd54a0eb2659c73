/*
 * Generates numbered text modules and writes them to one file in a chosen format. Module i gets
 * the same code, text, subject area and rating in each format, so imports of different formats
 * work on like content. WriteCollection builds the stream and the workbook in memory before
 * writing them out, while the SQLite rows go through a connection inside one transaction.
 * SourceOfFile finds the format for a given file name, and its result must be checked before the
 * kind is used.
 */
#pragma once
// A text-module collection of n generated modules in one of the files the
// import takes: a stream file (".tbs"), an Excel workbook (".xls") or an
// SQLite exchange file (".kttbs"). For the import benchmark and for
// import_driver --modules.
#include "app/school/tbs_stream.h"
#include "app/school/text_modules.h"
#include "platform/sql_connection.h"
#include "platform/xls_file.h"

#include <QFile>
#include <QString>

namespace verbora::bench {

enum class Source { Tbs, Xls, Sqlite };

inline QString ModuleText(int i) {
    return QStringLiteral("<Schülervorname> hat im Halbjahr %1 sehr aufmerksam mitgearbeitet; "
                          "<Er/Sie> erledigte alle Aufgaben sorgfältig und zuverlässig.")
        .arg(i);
}

// A collection of `n` modules in the file format.
inline void WriteCollection(Source kind, const QString& file, int n) {
    switch (kind) {
    case Source::Tbs: {
        kesto::TTbsWriter w;
        w.WriteString(QStringLiteral("Textbausteine - V1"));
        w.WriteListBegin();
        for (int i = 0; i < n; ++i) {
            // Areas repeat every 12 modules and ratings every 10: i = 13 gives code tb13, "Bereich
            // 1" and rating 3.
            kesto::TKtTextbaustein m;
            m.Code = QStringLiteral("tb%1").arg(i);
            m.Text = ModuleText(i);
            m.Bereich = QStringLiteral("Bereich %1").arg(i % 12);
            m.Wertung = i % 10;
            m.TBS_Save(w);
        }
        w.WriteListEnd();
        w.WriteString(QStringLiteral("ENDE"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly)) f.write(w.Data());
        break;
    }
    case Source::Xls: {
        kesto::platform::XlsSheet sheet;
        sheet.Name = QStringLiteral("Textbausteine");
        const char* heads[] = {"KZ", "Text", "Fachbereich", "Wertung"};
        for (int c = 0; c < 4; ++c)
            sheet.SetCell(0, c, kesto::platform::XlsCell::FromText(QString::fromLatin1(heads[c])));
        for (int i = 0; i < n; ++i) {
            // Row 0 holds the headings, so module i goes to row i + 1.
            sheet.SetCell(i + 1, 0,
                          kesto::platform::XlsCell::FromText(QStringLiteral("tb%1").arg(i)));
            sheet.SetCell(i + 1, 1, kesto::platform::XlsCell::FromText(ModuleText(i)));
            sheet.SetCell(
                i + 1, 2,
                kesto::platform::XlsCell::FromText(QStringLiteral("Bereich %1").arg(i % 12)));
            sheet.SetCell(i + 1, 3, kesto::platform::XlsCell::FromNumber(i % 10));
        }
        kesto::platform::WriteXls(file, sheet, nullptr);
        break;
    }
    case Source::Sqlite: {
        kesto::platform::SqlConnection c;
        c.Open(file);
        // Without IF NOT EXISTS the file must not already hold this table. SQLite assigns ID
        // itself, and the columns that the insert below does not name stay NULL.
        c.ExecSQL(QStringLiteral("CREATE TABLE Textbausteine (ID INTEGER PRIMARY KEY, M BOOLEAN, "
                                 "SammlungID INTEGER, GruppeID INTEGER, Nummer INTEGER, "
                                 "Fachbereich VARCHAR(100), Text TEXT, KZ VARCHAR(40), Format "
                                 "VARCHAR(8), Wertung INTEGER)"));
        // One transaction around all the inserts spares SQLite a separate commit for each row.
        c.StartTransaction();
        kesto::platform::SqlQuery q(&c);
        for (int i = 0; i < n; ++i) {
            q.SetSQL(QStringLiteral("INSERT INTO Textbausteine (SammlungID, KZ, Text, "
                                    "Fachbereich, Wertung) VALUES (1, :K, :T, :B, :W)"));
            q.BindText(QStringLiteral("K"), QStringLiteral("tb%1").arg(i));
            q.BindText(QStringLiteral("T"), ModuleText(i));
            q.BindText(QStringLiteral("B"), QStringLiteral("Bereich %1").arg(i % 12));
            q.BindInteger(QStringLiteral("W"), i % 10);
            q.ExecSQL();
        }
        q.Close();
        c.Commit();
        break;
    }
    }
}

// The kind of collection a file's extension names; false for another one.
inline bool SourceOfFile(const QString& file, Source& kind) {
    // Only the end of the name counts, in upper or lower case: "a.TBS" is a stream file, while
    // "a.xlsx" matches nothing. When the result is false, kind keeps its old value.
    if (file.endsWith(QLatin1String(".tbs"), Qt::CaseInsensitive))
        kind = Source::Tbs;
    else if (file.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        kind = Source::Xls;
    else if (file.endsWith(QLatin1String(".kttbs"), Qt::CaseInsensitive))
        kind = Source::Sqlite;
    else
        return false;
    return true;
}

} // namespace verbora::bench
