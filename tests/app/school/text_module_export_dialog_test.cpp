/*
 * Runs the export of text modules through its real dialogs: first the choice of collection, area,
 * rating and marked rows, then the save dialog, whose file extension picks the writer. Both
 * dialogs block the call that opens them, so the answers are queued as timers beforehand and run
 * inside the dialogs' event loops. Afterwards the tests look at the written file, the store's
 * current collection and whether the shared query was closed.
 */
#include "app/school/text_module_export_dialog.h"
#include "platform/xls_file.h"
#include "school_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

class ExportDialogTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        StartWithDatabase();
        ASSERT_TRUE(KtProg()->DBOpen);
    }
    // Sets the export dialog's choices, presses " Speichern" and answers
    // the save dialog with `file`; returns what the save dialog proposed.
    void Drive(const QString& sammlung, const QString& bereich, const QString& wertung, bool marked,
               const QString& file, QString* proposed = nullptr) {
        // Drive has to be called before ExportFile: the timer fires once the export dialog's event
        // loop runs. The lambda copies its arguments because Drive has returned by then; what
        // `proposed` points to must outlive the export.
        QTimer::singleShot(0, [=] {
            auto* d = dynamic_cast<TfrmDLGTBExport*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->cbSammlung->setCurrentText(sammlung);
            d->cbFachbereich->setCurrentText(bereich);
            d->cbWertung->setCurrentText(wertung);
            d->cbNurMarkierte->setChecked(marked);
            // Queued before the click, since click() returns only after the save dialog has
            // closed.
            QTimer::singleShot(0, [=] {
                auto* fd = dynamic_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(fd, nullptr);
                if (proposed) *proposed = fd->selectedFiles().value(0);
                if (file.isEmpty()) {
                    // Both dialogs are rejected, the inner one first, so that ExportFile can
                    // return.
                    fd->reject();
                    d->reject();
                    return;
                }
                fd->selectFile(file);
                // accept() is protected in QFileDialog but public in QDialog; the virtual call
                // still ends in QFileDialog's version.
                static_cast<QDialog*>(fd)->accept(); // QFileDialog::accept takes the typed name
            });
            d->bSave->click();
        });
    }
};

} // namespace

TEST_F(ExportDialogTest, OffersAllThenTheCollectionsWithOne) {
    struct Case {
        QStringList sammlungen;
        int current;
        QStringList items;
        QString selected;
    };
    // Collection 1 is offered even when the list lacks it, but not twice when it is there. A
    // current collection that is not offered, such as 7, falls back to "<alle>".
    const Case cases[] = {
        {{"2", "5"}, 5, {"<alle>", "1", "2", "5"}, "5"},
        {{"1", "3"}, 7, {"<alle>", "1", "3"}, "<alle>"},
        {{}, 0, {"<alle>", "1"}, "<alle>"},
    };
    for (const Case& c : cases) {
        TfrmDLGTBExport d(nullptr, c.current, c.sammlungen, {"Deutsch"}, "Fachbereich");
        QStringList items;
        for (int i = 0; i < d.cbSammlung->count(); ++i)
            items << d.cbSammlung->itemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(d.cbSammlung->currentText(), c.selected);
    }
    // 0 stands for all collections and adds no number to the name.
    EXPECT_EQ(TfrmDLGTBExport::ProposedName(0), "Kesto_Textbausteine.kttbs");
    EXPECT_EQ(TfrmDLGTBExport::ProposedName(3), "Kesto_Textbausteine-3.kttbs");
}

TEST_F(ExportDialogTest, ExportFileSelectsAndWritesByExtension) {
    // b goes in before a so that sorting shows in the file. For the first export, c has the wrong
    // area and d the wrong collection; a is unmarked and drops out of the second.
    Insert(3, "b", "zwei", "Mathe", 2, true);
    Insert(3, "a", "eins", "Mathe", 2, false);
    Insert(3, "c", "drei", "Deutsch", 2, true);
    Insert(4, "d", "vier", "Mathe", 2, true);
    Store().SetSammlungen();
    Store().ASammlungID = 3;
    Store().SetFachbereiche();
    const QString dir = Root() + "/x/";
    QDir().mkpath(dir);

    QString proposed;
    Drive("3", "Mathe", "2", false, dir + "sel.csv", &proposed);
    Store().ExportFile(nullptr);
    EXPECT_EQ(QFileInfo(proposed).fileName(), "Kesto_Textbausteine-3.kttbs");
    // \xfc is ü in Latin-1, so the CSV uses one byte per character, and its lines end in CRLF.
    EXPECT_EQ(ReadFile(dir + "sel.csv"),
              QByteArray("K\xfcrzel;Text;Gruppe;Wertung\r\na;eins;Mathe;2\r\nb;zwei;Mathe;2\r\n"));
    EXPECT_EQ(Store().ASammlungID, 3);
    EXPECT_FALSE(Store().QY.Active());

    Drive("<alle>", "<alle>", "<alle>", true, dir + "mark.db", &proposed);
    Store().ExportFile(nullptr);
    EXPECT_EQ(QFileInfo(proposed).fileName(), "Kesto_Textbausteine.kttbs");
    // Choosing "<alle>" is written back to the store as collection 0.
    EXPECT_EQ(Store().ASammlungID, 0);
    kp::SqlConnection c;
    c.Open(dir + "mark.db");
    kp::SqlQuery q(&c);
    // Ordering by ID gives the order in which the export wrote the rows.
    q.SetSQL("SELECT KZ FROM Textbausteine ORDER BY ID");
    QStringList codes;
    for (q.Open(); !q.Eof(); q.Next())
        codes << q.FieldAsString("KZ");
    q.Close();
    EXPECT_EQ(codes, QStringList({"c", "b", "d"})); // by area, then code
    EXPECT_EQ(Ui.Beeps, 2);

    // Cancel in the save dialog: nothing written, nothing changed.
    Store().ASammlungID = 4;
    Drive("3", "<alle>", "<alle>", false, {});
    Store().ExportFile(nullptr);
    EXPECT_EQ(Store().ASammlungID, 4);

    // A writer that raises (its folder cannot be made: a file is in the
    // way) still leaves the query closed.
    WriteFile(dir + "datei", "kein Ordner");
    Drive("3", "<alle>", "<alle>", false, dir + "datei/mappe.xls");
    EXPECT_THROW(Store().ExportFile(nullptr), kp::EWPException);
    EXPECT_FALSE(Store().QY.Active());
    EXPECT_EQ(ReadFile(dir + "datei"), "kein Ordner");

    // The workbook writer is chosen by its extension.
    Drive("3", "<alle>", "<alle>", false, dir + "mappe.XLS");
    Store().ExportFile(nullptr);
    // Capitals in the extension must not matter. Collection 3 holds a, b and c, which with the
    // header make 4 rows.
    EXPECT_EQ(kp::ReadXls(dir + "mappe.XLS", "Textbausteine").Cells.size(), 4u);

    TfrmDLGTBExport shown(nullptr, 3, Store().Sammlungen, Store().Bereiche, "Fachbereich");
    shown.cbNurMarkierte->setChecked(true);
    // show() does not block as exec() would, so the dialog can be rendered right away. The picture
    // is for viewing; no expectation depends on it.
    shown.show();
    QDir().mkpath("/tmp/school_png");
    shown.grab().toImage().save("/tmp/school_png/export_dialog.png");
}
