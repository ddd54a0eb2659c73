#pragma once
// A program with a fresh settings database in a temporary folder and the
// text-module store set up on it through the data module's hook, as at a
// real start.
#include "app/school/school_units.h"
#include "app/school/text_modules.h"
#include "app/shell/app_units.h"
#include "app/shell/school_interface.h"
#include "app/shell/shell_test_support.h"

#include <QStringList>

#include <ostream>

// Readable failures: QString as its text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kesto::test {

class StoreFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        RegisterSchoolUnits();
        TextbausteineStartup();
    }
    void TearDown() override {
        TextbausteineShutdown();
        KtUnitEntries() = {};
        KtTextModules() = {};
        ShellFixture::TearDown();
    }
    TKtTextbausteine& Store() { return *KtTextbausteine(); }

    // Stores a module directly (not through the operations under test).
    int64_t Insert(int sammlung, const QString& kz, const QString& text,
                   const QString& bereich = {}, int wertung = 0, bool mark = false) {
        platform::SqlQuery q(&Data->DBConnection);
        q.SetSQL("INSERT INTO Textbausteine (SammlungID, KZ, Text, Fachbereich, Wertung, M) "
                 "VALUES (:S, :K, :T, :B, :W, :M)");
        q.BindInteger("S", sammlung);
        q.BindText("K", kz);
        q.BindText("T", text);
        q.BindText("B", bereich);
        q.BindInteger("W", wertung);
        q.BindBool("M", mark);
        q.ExecSQL();
        q.SetSQL("SELECT last_insert_rowid() AS R");
        q.Open();
        const int64_t id = q.FieldAsInteger("R");
        q.Close();
        return id;
    }
    // "collection|code|text|area|rating" of every row, ordered by ID.
    QStringList Rows(const QString& where = {}) {
        platform::SqlQuery q(&Data->DBConnection);
        q.SetSQL("SELECT * FROM Textbausteine " + where + " ORDER BY ID");
        QStringList rows;
        for (q.Open(); !q.Eof(); q.Next())
            rows << QStringList{q.FieldAsString("SammlungID"), q.FieldAsString("KZ"),
                                q.FieldAsString("Text"), q.FieldAsString("Fachbereich"),
                                q.FieldAsString("Wertung")}
                        .join(u'|');
        q.Close();
        return rows;
    }
};

} // namespace kesto::test
