/*
 * Tests the settings kept in the database table Einstellungen: typed values, files in blobs, and
 * selection lists stored as rows of one category. The fixture starts the program with an open
 * database and hands each test the shared TKtOptions object. Tests write through it and read back
 * the same way, or count rows with their own SQL when the stored columns matter. Value reads fall
 * back to a default when the database is closed, whereas the lookups tested that way raise
 * ESqlError. The dialogs and the text resources are callbacks that a test can plug in.
 */
#include "app/shell/kt_db.h"
#include "shell_test_support.h"

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {
// SetUp must run the base part first, then open the database, and only then fetch O. If the ASSERT
// there fails, the test body is skipped, so no test works with a null O.
class KtOptionsTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        StartWithDatabase();
        ASSERT_TRUE(KtProg()->DBOpen);
        O = KtOptions();
    }
    void TearDown() override {
        // The callbacks may hold references to locals of the finished test, so they are removed
        // before the base class takes the program down.
        SetSelectionListDialogs({});
        SetDBDataResourceProvider({});
        ShellFixture::TearDown();
    }
    // Counts directly in the table, past TKtOptions, so tests can check the stored columns. The
    // condition goes into the SQL as it is, so quotes belong in it. A count gives one row even
    // without matches, hence no check for the end.
    int64_t Rows(const QString& where) {
        kp::SqlQuery q(&Data->DBConnection);
        q.SetSQL("SELECT count(*) AS n FROM Einstellungen WHERE " + where);
        q.Open();
        return q.FieldAsInteger("n");
    }
    // Fetched anew in each SetUp and not deleted by the fixture.
    TKtOptions* O = nullptr;
};
} // namespace

TEST_F(KtOptionsTest, TypedValuesRoundTripAndOverwriteOneRow) {
    // Three quarters of a day is 18:00. The fraction is exact in binary, so the comparison after
    // reading is not blurred by rounding.
    const TDateTime when = DateToDateTime(QDate(2024, 3, 15)) + 0.75;
    // Quotes and the backslash would damage the statement or the value if they were not carried
    // through correctly.
    O->WriteDBString("K", "s", "Grüße \\ 'x'");
    O->WriteDBInteger("K", "i", -123456);
    O->WriteDBBool("K", "b", true);
    O->WriteDBFloat("K", "f", 2.5);
    O->WriteDBDateTime("K", "dt", when);
    O->WriteDBTXT("K", "t", QString(5000, u'ä'));
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    O->WriteDBBLB("K", "x", QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(O->ReadDBString("K", "s", "-"), QStringLiteral("Grüße \\ 'x'"));
    EXPECT_EQ(O->ReadDBInteger("K", "i", 0), -123456);
    EXPECT_TRUE(O->ReadDBBool("K", "b", false));
    EXPECT_DOUBLE_EQ(O->ReadDBFloat("K", "f", 0), 2.5);
    EXPECT_DOUBLE_EQ(O->ReadDBDateTime("K", "dt", 0), when);
    EXPECT_EQ(O->ReadDBTXT("K", "t", "-"), QString(5000, u'ä'));
    EXPECT_EQ(O->ReadDBBLB("K", "x", {}), QByteArray("\x00\x01\xff", 3));

    struct TypeCase {
        const char* name;
        int typ;
    };
    // Each kind of value has its own number in TYP; 5 is not produced by the writes above.
    for (const TypeCase c : {TypeCase{"s", 0}, TypeCase{"i", 1}, TypeCase{"b", 2}, TypeCase{"f", 3},
                             TypeCase{"dt", 4}, TypeCase{"t", 6}, TypeCase{"x", 7}})
        EXPECT_EQ(Rows(QStringLiteral("Name='%1' AND TYP=%2").arg(c.name).arg(c.typ)), 1) << c.name;

    const int64_t id = O->GetIDFromName("K", "i");
    EXPECT_GT(id, 0);
    // A second write must update the row. A new one would change the ID and leave two rows for one
    // name.
    O->WriteDBInteger("K", "i", 7);
    EXPECT_EQ(O->GetIDFromName("K", "i"), id); // same row
    EXPECT_EQ(Rows("Name='i'"), 1);
    EXPECT_EQ(O->ReadDBInteger("K", "i", 0), 7);
    EXPECT_EQ(O->GetIDFromName("K", "fehlt"), -1);
    EXPECT_TRUE(Ui.AllShown().isEmpty());
}

TEST_F(KtOptionsTest, ReadsGiveDefaultsOrNeutralValues) {
    // The text "12" is not converted when read as a number: the integer column of this row is
    // NULL, so the result is 0, neither 12 nor the default 42.
    O->WriteDBString("K", "s", "12");
    struct Case {
        const char* name;
        int32_t def;
        int32_t expected;
    };
    // Missing row: the default; a row of another kind: its NULL column, 0.
    for (const Case c : {Case{"fehlt", 42, 42}, Case{"s", 42, 0}})
        EXPECT_EQ(O->ReadDBInteger("K", c.name, c.def), c.expected) << c.name;
    O->WriteDBInteger("K", "i", 5);
    EXPECT_EQ(O->ReadDBString("K", "i", "Vorgabe"), QString());
    EXPECT_FALSE(O->ReadDBBool("K", "i", true));
    EXPECT_EQ(O->ReadDBDateTime("K", "i", 99.0), 0.0);
    EXPECT_EQ(O->ReadDBString("k", "s", "Vorgabe"), QStringLiteral("Vorgabe")); // categories exact
    // Values beyond 32 bits written by others are clamped, not wrapped.
    Data->DBConnection.ExecSQL("UPDATE Einstellungen SET VI = 99999999999 WHERE Name = 'i'");
    // 99999999999 is far above 2147483647, the largest value an int32_t holds.
    EXPECT_EQ(O->ReadDBInteger("K", "i", 0), INT32_MAX);

    Data->DBClose(); // closed: defaults, writes ignored
    EXPECT_EQ(O->ReadDBString("K", "s", "zu"), QStringLiteral("zu"));
    O->WriteDBString("K", "neu", "x");
    Data->DBOpen();
    // After reopening the row is still missing, so the write was dropped and not kept for later.
    EXPECT_EQ(O->GetIDFromName("K", "neu"), -1);
}

TEST_F(KtOptionsTest, FilesInBlobs) {
    const QString source = Root() + "/Logo.PNG";
    WriteFile(source, QByteArray("\x89PNG\r\n", 6));
    O->WriteDBFileToBLB("DATEI", "Logo", source);
    // The last argument replaces the base name and the stored extension is kept: Logo.PNG becomes
    // Schullogo.PNG. The target folder is made on demand; with an empty argument the stored name
    // is used.
    const QString out = O->ReadDBBLBToFile("DATEI", "Logo", Root() + "/out/neu", "Schullogo");
    EXPECT_EQ(out, Root() + "/out/neu/Schullogo.PNG");
    EXPECT_EQ(ReadFile(out), QByteArray("\x89PNG\r\n", 6));
    EXPECT_EQ(O->ReadDBBLBToFile("DATEI", "Logo", Root() + "/out", ""), Root() + "/out/Logo.PNG");
    EXPECT_EQ(O->ReadDBBLBToFile("DATEI", "fehlt", Root() + "/out", ""), QString());

    O->WriteDBFileToBLB("DATEI", "weg", Root() + "/gibt-es-nicht.txt");
    // A source that cannot be found still leaves a row with the file name but no content.
    EXPECT_EQ(Rows("Name='weg' AND VBLB IS NULL AND VS='gibt-es-nicht.txt'"), 1);

    // A stored name from elsewhere never leads out of the target folder.
    Data->DBConnection.ExecSQL(
        "UPDATE Einstellungen SET VS = '../../boese.sh' WHERE Name = 'Logo'");
    EXPECT_EQ(O->ReadDBBLBToFile("DATEI", "Logo", Root() + "/out", ""), Root() + "/out/boese.sh");
    Data->DBConnection.ExecSQL(
        "UPDATE Einstellungen SET VS = '..\\..\\boese2.sh' WHERE Name = 'Logo'");
    // On Linux a backslash is an ordinary character in file names, so paths in the Windows form
    // need this case of their own.
    EXPECT_EQ(O->ReadDBBLBToFile("DATEI", "Logo", Root() + "/out", ""), Root() + "/out/boese2.sh");
}

TEST_F(KtOptionsTest, CountsDeletesAndDescriptions) {
    // "=leer" has no code and is skipped, so four rows remain. In the last entry the description
    // ends at the second equals sign, which leaves "Grund".
    O->AuswahldatenImportFromStringList(
        {"GY=Gymnasium", "RS=Realschule", "HS=HS", "=leer", "GS=Grund=schule"}, "SCHULFORM", 2);
    EXPECT_EQ(O->GetBezeichnungFromName("SCHULFORM", "RS"), QStringLiteral("Realschule"));
    EXPECT_EQ(O->GetBezeichnungFromName("SCHULFORM", "XX"), QStringLiteral("XX"));
    EXPECT_EQ(O->GetBezeichnungFromName("SCHULFORM", "HS"), QString()); // same as its code: empty
    EXPECT_EQ(O->GetBezeichnungFromName("SCHULFORM", "GS"), QStringLiteral("Grund"));
    EXPECT_EQ(O->GetNameFromBezeichnung("SCHULFORM", "Gymnasium"), QStringLiteral("GY"));
    EXPECT_EQ(O->GetNameFromBezeichnung("SCHULFORM", "Uni"), QStringLiteral("Uni"));
    O->WriteDBString("Programm", "x", "1");
    EXPECT_EQ(O->CountEinstellungenKategorie("schulform"), 4); // ignores case
    // The pseudo category <ALLE> counts across categories: four school types and one program
    // setting.
    EXPECT_EQ(O->CountEinstellungenKategorie("<ALLE>"), 5);
    EXPECT_EQ(O->CountEinstellungenKategorie("fehlt"), 0);
    EXPECT_TRUE(O->DeleteEinstellung("SCHULFORM", "GY"));
    EXPECT_EQ(O->CountEinstellungenKategorie("SCHULFORM"), 3);
    EXPECT_FALSE(O->DeleteEinstellungenKategorie("schulform")); // exact: nothing gone
    EXPECT_EQ(O->CountEinstellungenKategorie("SCHULFORM"), 3);
    // Counting ignores case but deleting does not, so the spelling must match the stored one
    // exactly.
    O->DeleteEinstellungenKategorie("SCHULFORM");
    EXPECT_EQ(O->CountEinstellungenKategorie("SCHULFORM"), 0);
    O->DeleteEinstellungenKategorie("<ALLE>");
    EXPECT_EQ(O->CountEinstellungenKategorie("<ALLE>"), 0);
}

TEST_F(KtOptionsTest, SelectionListsAsStringLists) {
    O->AuswahldatenImportFromStringList({"B=Beta", "A=Alpha", "C=Gamma"}, "LISTE", 0);
    EXPECT_FALSE(KtProg()->WaitInfo()); // the wait window is gone again
    QStringList l{"alt"};
    // The old content of the list is replaced. The third argument is an extra entry to offer:
    // empty puts a blank line first, and the marker used below suppresses it.
    O->AuswahldatenSetStringsKZ(l, "LISTE", "");
    EXPECT_EQ(l, QStringList({"", "B", "A", "C"})); // by position, empty entry first
    O->AuswahldatenSetStringsKZ(l, "LISTE", "<Kein Leerstring>");
    EXPECT_EQ(l, QStringList({"B", "A", "C"}));
    O->AuswahldatenSetStringsKZ(l, "LISTE", "A");
    EXPECT_EQ(l, QStringList({"B", "A", "C"})); // already there
    // Unlike the list of codes above, names get no blank line for an empty third argument.
    O->AuswahldatenSetStringsName(l, "LISTE", "");
    EXPECT_EQ(l, QStringList({"Beta", "Alpha", "Gamma"}));
    O->AuswahldatenSetStringsKZName(l, "LISTE", "");
    EXPECT_EQ(l, QStringList({"B=Beta", "A=Alpha", "C=Gamma"}));
    EXPECT_EQ(Rows("Kategorie='LISTE' AND Aktiv=1 AND Statistik=0"), 3);
}

TEST_F(KtOptionsTest, ImportFromTextResource) {
    // Stands in for the built-in resources; returning nullopt means that the name is unknown,
    // which the import turns into an exception.
    SetDBDataResourceProvider([](const QString& name) -> std::optional<QByteArray> {
        if (name == "TXT_Noten")
            return QByteArray(
                "1;sehr gut#x#7\r\n2;gut\r\nlang;lang\r\n;ohne\r\n3;\r\n4;ausreichend\r\n");
        return std::nullopt;
    });
    O->WriteDBString("NOTEN", "alt", "weg");
    // Positions count the lines of the text, skipped ones included: "4;ausreichend" is the sixth
    // line and gets POS 5. The number after the last # also goes into Statistik, while the
    // description keeps the whole text. The older row "alt" no longer appears in the list.
    O->AuswahldatenImportFromResTXT("TXT_Noten", "NOTEN", 0);
    QStringList l;
    O->AuswahldatenSetStringsKZName(l, "NOTEN", "");
    EXPECT_EQ(l, QStringList({"1=sehr gut#x#7", "2=gut", "4=ausreichend"}));
    EXPECT_EQ(Rows("Kategorie='NOTEN' AND Name='1' AND Statistik=7 AND POS=0"), 1);
    EXPECT_EQ(Rows("Kategorie='NOTEN' AND Name='4' AND POS=5"), 1);
    EXPECT_EQ(Ui.Beeps, 3); // one per stored row
    EXPECT_THROW(O->AuswahldatenImportFromResTXT("TXT_Fehlt", "NOTEN", 0), kp::EWPException);
}

TEST_F(KtOptionsTest, DialogEntryPointsAndPrintout) {
    O->AuswahldatenImportFromStringList({"A=Alpha", "B=Beta"}, "LISTE", 0);
    O->WriteDBFileToBLB("DATEI", "Logo", Root() + "/x.png");
    O->WriteDBBool("Programm", "Flag", true);
    // Without the dialogs the chooser answers as if cancelled.
    EXPECT_EQ(O->DLGAuswahldatenToString("LISTE", "A", true), QStringLiteral("A"));
    O->DLGAuswahldatenEdit("LISTE", "Liste"); // nothing to show yet
    EXPECT_TRUE(O->AuswahldatenPrint("LISTE"));

    QStringList printed;
    QString edited;
    TSelectionListDialogs d;
    d.Select = [](const QString& k, const QString& preset, bool multi) {
        return k + u':' + preset + (multi ? "+" : "-");
    };
    d.Edit = [&](const QString& k, const QString& b) { edited = k + u'/' + b; };
    // The query arrives open and on its first row, so the loop can start reading at once.
    d.Print = [&](kp::SqlQuery& q) {
        for (; !q.Eof(); q.Next())
            printed << q.FieldAsString("Kategorie") + u'.' + q.FieldAsString("Name") + u'=' +
                           q.FieldAsString("Bezeichnung");
    };
    SetSelectionListDialogs(d);
    EXPECT_EQ(O->DLGAuswahldatenToString("SCHULFORM", "GY,RS", false),
              QStringLiteral("SCHULFORM:GY,RS-"));
    O->DLGAuswahldatenEdit("LISTE", "Meine Liste");
    EXPECT_EQ(edited, QStringLiteral("LISTE/Meine Liste"));
    EXPECT_TRUE(O->AuswahldatenPrint("LISTE"));
    EXPECT_EQ(printed, QStringList({"LISTE.A=Alpha", "LISTE.B=Beta"}));
    printed.clear();
    EXPECT_TRUE(O->AuswahldatenPrint(QString())); // all lists, stored files never
    // The setting "Flag" has no description, so nothing follows its equals sign.
    EXPECT_EQ(printed, QStringList({"LISTE.A=Alpha", "LISTE.B=Beta", "Programm.Flag="}));
    printed.clear();
    EXPECT_TRUE(O->AuswahldatenPrint("LEER"));
    EXPECT_TRUE(printed.isEmpty()); // no rows: no preview
}

TEST_F(KtOptionsTest, LookupsAfterTheDataModuleIsGoneRaiseInsteadOfCrashing) {
    O->WriteDBString("K", "s", "x");
    // From here on there is no data module at all. Reading a value still gives the default, but a
    // lookup has no default to offer and raises.
    Data.reset();
    EXPECT_EQ(O->ReadDBString("K", "s", "Vorgabe"), QStringLiteral("Vorgabe"));
    EXPECT_THROW(O->GetIDFromName("K", "s"), kp::ESqlError);
    EXPECT_THROW(O->GetBezeichnungFromName("K", "s"), kp::ESqlError);
}

TEST_F(KtOptionsTest, LookupsOnAClosedDatabaseRaiseWithoutAMessage) {
    Data->DBClose();
    EXPECT_THROW(O->GetBezeichnungFromName("K", "s"), kp::ESqlError);
    EXPECT_THROW(O->CountEinstellungenKategorie("K"), kp::ESqlError);
    // Printing reports failure through its result, where the two calls above throw.
    EXPECT_FALSE(O->AuswahldatenPrint("K"));
    EXPECT_TRUE(Ui.AllShown().isEmpty());
}
