/*
 * Opens the import dialog, alone and through the store's ImportFile, and checks how its fields
 * decide where modules go and what is deleted first. The dialog is modal, so each test queues its
 * clicks before the call that shows it; they run once the dialog's event loop starts and must end
 * by closing it. ImportFile then passes collection and area to the importer for the file's type.
 * The results are read from the stored rows, the store's fields and the messages, beeps and
 * cursor.
 */
#include "app/school/tbs_stream.h"
#include "app/school/text_module_import_dialog.h"
#include "platform/dbase_file.h"
#include "platform/xls_file.h"
#include "school_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

class ImportDialogTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        StartWithDatabase();
        ASSERT_TRUE(KtProg()->DBOpen);
    }
    // Runs `act` on the import dialog once it shows.
    void OnDialog(std::function<void(TfrmDLGTBImport&)> act) {
        // A zero timer fires when events are next processed, which is inside the dialog's own
        // loop, so OnDialog has to be called before ImportFile and serves one dialog. `act` is
        // captured by value because the parameter is gone by then. The ASSERT leaves just this
        // lambda: without a dialog `act` is skipped and the test goes on.
        QTimer::singleShot(0, [act] {
            auto* d = dynamic_cast<TfrmDLGTBImport*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            act(*d);
        });
    }
    // Writes a stream file with one module whose area and rating are set, so a test can tell
    // whether a value came from the file or from the dialog.
    QString Tbs(const QString& name) {
        TTbsWriter w;
        w.WriteString("Textbausteine - V1");
        w.WriteListBegin();
        TKtTextbaustein m;
        m.Code = "neu";
        m.Text = "aus der Datei";
        m.Bereich = "Datei";
        m.Wertung = 2;
        m.TBS_Save(w);
        w.WriteListEnd();
        w.WriteString("ENDE");
        const QString path = Root() + "/x/" + name;
        WriteFile(path, w.Data());
        return path;
    }
};

} // namespace

// For a stream file the field starts with the given collection, and 0 is shown as 1. For an SQLite
// file, in either letter case of the ending, it starts empty, since each row carries its own
// collection, and deleting is not offered without a number.
TEST_F(ImportDialogTest, FieldsAndTheDeleteBoxFollowTheCollection) {
    struct Case {
        const char* file;
        int sammlung;
        QString field;
        bool deleteEnabled;
    };
    const Case cases[] = {
        {"a.tbs", 0, "1", true},   {"a.tbs", 1, "1", true},   {"a.tbs", 3, "3", true},
        {"a.KTTBS", 3, "", false}, {"a.kttbs", 1, "", false},
    };
    for (const Case& c : cases) {
        TfrmDLGTBImport d(nullptr, c.sammlung, {"Deutsch"}, "Fachbereich");
        QString field;
        bool enabled = true;
        QString first;
        // Runs inside execute below. The values are copied out before reject ends the dialog,
        // which makes execute return false.
        QTimer::singleShot(0, &d, [&] {
            field = d.eBausteinsammlungID->text();
            enabled = d.cbDelete->isEnabled();
            first = d.cbFachbereich->currentText();
            d.reject();
        });
        EXPECT_FALSE(d.execute(Root() + "/" + c.file));
        EXPECT_EQ(field, c.field) << c.file << " " << c.sammlung;
        EXPECT_EQ(enabled, c.deleteEnabled) << c.file << " " << c.sammlung;
        // The entry for the area from the file is preselected even though "Deutsch" is offered as
        // well.
        EXPECT_EQ(first, TfrmDLGTBImport::kFromFile);
    }
    // Typing a number offers the box; clearing or "abc" unticks and locks it.
    TfrmDLGTBImport d(nullptr, 1, {}, "Fachbereich");
    QTimer::singleShot(0, &d, [&] {
        d.cbDelete->setChecked(true);
        d.eBausteinsammlungID->setText("abc");
        EXPECT_FALSE(d.cbDelete->isChecked());
        EXPECT_FALSE(d.cbDelete->isEnabled());
        d.eBausteinsammlungID->setText("4");
        EXPECT_TRUE(d.cbDelete->isEnabled());
        QDir().mkpath("/tmp/school_png");
        d.grab().toImage().save("/tmp/school_png/import_dialog.png");
        d.reject();
    });
    d.execute(Root() + "/b.tbs");
}

TEST_F(ImportDialogTest, ImportFileThroughTheDialog) {
    const QString file = Tbs("in.tbs");
    Insert(3, "alt", "weg");
    Insert(1, "bleibt", "da");
    // Cancel: nothing imported, collection -1.
    OnDialog([](TfrmDLGTBImport& d) { d.bCancel->click(); });
    // After a cancel -1 stands for no collection, as 0 is a value that the dialog can return.
    Store().ImportFile(file, nullptr);
    EXPECT_EQ(Store().ASammlungID, -1);
    EXPECT_EQ(Rows().size(), 2);

    // Into 3 after deleting collection 3, area from the file.
    OnDialog([](TfrmDLGTBImport& d) {
        d.eBausteinsammlungID->setText("3");
        d.cbDelete->setChecked(true);
        d.bOK->click();
    });
    // Set to a value other than 0 to show that a finished import resets the rating and area the
    // store was using.
    Store().AWertung = 5;
    Store().ImportFile(file, nullptr);
    // "alt" was deleted with collection 3, while collection 1 is untouched. The area "Datei" comes
    // from the file because the dialog's area was left as it was.
    EXPECT_EQ(Rows(), QStringList({"1|bleibt|da||0", "3|neu|aus der Datei|Datei|2"}));
    EXPECT_EQ(Store().ASammlungID, 3);
    EXPECT_TRUE(Store().ABereich.isEmpty());
    EXPECT_EQ(Store().AWertung, 0);
    // One beep for two calls: the cancelled import gives none.
    EXPECT_EQ(Ui.Beeps, 1);

    // "abc" counts as 0: the stream import stores into collection 1.
    OnDialog([](TfrmDLGTBImport& d) {
        d.eBausteinsammlungID->setText("abc");
        d.cbFachbereich->setEditText("Kunst");
        d.bOK->click();
    });
    Store().ImportFile(file, nullptr);
    // ASammlungID keeps the 0 from the dialog, although the stream import put the module into
    // collection 1.
    EXPECT_EQ(Store().ASammlungID, 0);
    EXPECT_TRUE(Rows().contains("1|neu|aus der Datei|Kunst|2"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ImportDialogTest, EachImporterFollowsItsOwnRuleForCollectionZero) {
    // Through the dialog with the collection field "abc" (0): the SQLite
    // import keeps each row's collection, the Excel import stores 0.
    const QString kttbs = Root() + "/x/in.kttbs";
    QDir().mkpath(Root() + "/x");
    {
        kp::SqlConnection c;
        c.Open(kttbs);
        // The row has no rating, and the SQLite import keeps it NULL, shown as an empty last part
        // below. The workbook has no rating column either, but the Excel import stores 0.
        c.ExecSQL(
            "CREATE TABLE Textbausteine (SammlungID INTEGER, KZ TEXT, Text TEXT, "
            "Fachbereich TEXT, Wertung INTEGER, Format TEXT, GruppeID INTEGER);"
            "INSERT INTO Textbausteine (SammlungID, KZ, Text) VALUES (7, 'sq', 'aus SQLite')");
    }
    const QString xls = Root() + "/x/in.xls";
    kp::XlsSheet sheet;
    sheet.Name = "Textbausteine";
    sheet.SetCell(0, 0, kp::XlsCell::FromText("KZ"));
    sheet.SetCell(0, 1, kp::XlsCell::FromText("Text"));
    sheet.SetCell(1, 0, kp::XlsCell::FromText("xl"));
    sheet.SetCell(1, 1, kp::XlsCell::FromText("aus Excel"));
    ASSERT_TRUE(kp::WriteXls(xls, sheet));
    const auto abc = [](TfrmDLGTBImport& d) {
        d.eBausteinsammlungID->setText("abc");
        d.bOK->click();
    };
    OnDialog(abc);
    Store().ImportFile(kttbs, nullptr);
    OnDialog(abc);
    Store().ImportFile(xls, nullptr);
    EXPECT_EQ(Rows(), QStringList({"7|sq|aus SQLite||", "0|xl|aus Excel||0"}));
    EXPECT_EQ(Store().ASammlungID, 0);

    // A workbook that is none: the error reaches the caller after the
    // beep and with the cursor restored; the store is as it was.
    WriteFile(xls, "KZ;Text\r\nneu;Text\r\n");
    OnDialog(abc);
    QString error;
    try {
        Store().ImportFile(xls, nullptr);
    } catch (const kp::EWPException& e) {
        error = e.Message();
    }
    EXPECT_EQ(error, kp::kXlsNotAWorkbook);
    EXPECT_EQ(Rows().size(), 2);
    // Two finished imports and the failed one give a beep each.
    EXPECT_EQ(Ui.Beeps, 3);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The user's path (the table window's import command): a damaged dBASE
// table and an import without the settings database each end in one
// message, with the normal cursor back.
TEST_F(ImportDialogTest, DamagedFilesAndAClosedDatabaseAreToldOnce) {
    const QString fixtures =
        qEnvironmentVariable("KESTO_SOURCE_DIR") + "/tests/platform/exchange_files/";
    QDir().mkpath(Root() + "/x");
    // The memo file must lie beside the table under the same base name. The copy also keeps the
    // import away from the source fixtures.
    ASSERT_TRUE(QFile::copy(fixtures + "memo-overlap-256k.dbf", Root() + "/x/memo.dbf"));
    ASSERT_TRUE(QFile::copy(fixtures + "memo-overlap-256k.dbt", Root() + "/x/memo.dbt"));
    const QString xls = Root() + "/x/viele.xls";
    kp::XlsSheet sheet;
    sheet.Name = "Textbausteine";
    sheet.SetCell(0, 0, kp::XlsCell::FromText("KZ"));
    sheet.SetCell(0, 1, kp::XlsCell::FromText("Text"));
    // With 2,000 rows, an error reported for each row would be obvious against the single message
    // expected.
    for (int r = 1; r <= 2000; ++r) {
        sheet.SetCell(r, 0, kp::XlsCell::FromText("k" + QString::number(r)));
        sheet.SetCell(r, 1, kp::XlsCell::FromText("Text"));
    }
    ASSERT_TRUE(kp::WriteXls(xls, sheet));
    struct Case {
        const char* name;
        QString file;
        bool closeDatabase;
        QString instruction;
        QString says;
        int rows;
    };
    // The case that closes the database has to stay last, because DeleteAll at the start of each
    // round needs it open. Its row count is not used. The overlapping memos are a partial success:
    // 511 rows are stored and the notice speaks of 510 texts.
    const Case cases[] = {
        {"overlapping memos", Root() + "/x/memo.dbf", false, "Hinweis", "510 Texte", 511},
        {"fields without room", fixtures + "zero-fields-1000.dbf", false, "Fehler",
         kp::kDbfNotATable, 0},
        {"no settings database", xls, true, "Fehler", "nicht geöffnet", 0},
    };
    for (const Case& c : cases) {
        Store().DeleteAll(-1);
        Ui.Tasks.clear();
        Ui.Instructions.clear();
        Ui.Contents.clear();
        if (c.closeDatabase) Data->DBClose();
        OnDialog([](TfrmDLGTBImport& d) {
            d.eBausteinsammlungID->setText("1");
            d.bOK->click();
        });
        Store().ImportFile(c.file, nullptr);
        EXPECT_EQ(Ui.Instructions, QStringList({c.instruction})) << c.name;
        ASSERT_EQ(Ui.Contents.size(), 1) << c.name;
        EXPECT_TRUE(Ui.Contents[0].contains(c.says)) << c.name << Ui.Contents[0].toStdString();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.name;
        // Rows() reads the settings database, so it cannot be asked after DBClose.
        if (!c.closeDatabase) EXPECT_EQ(Rows().size(), c.rows) << c.name;
    }
}
