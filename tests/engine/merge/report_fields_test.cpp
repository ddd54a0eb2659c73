// The report field lists with their field menu, and the field-text parser.
#include "engine/document/data_cursor.h"
#include "engine/merge/report_fields.h"

#include "report_fixture.h"

#include <QAction>
#include <QMenu>

namespace verbora {
namespace {

using testing::ReportRunTest;

// The menu as text: "caption#tag" for items, "caption{...}" for submenus,
// "-" before a disabled submenu's caption.
QString MenuDump(QMenu* m) {
    QStringList out;
    // The recursion goes down with each submenu, so nested captions end up inside their parent's
    // braces. An action without data prints as "#0", because an invalid QVariant converts to 0;
    // "Seitenzahlen" below shows this.
    for (QAction* a : m->actions()) {
        if (QMenu* sub = a->menu())
            out << QStringLiteral("%1%2{%3}")
                       .arg(sub->isEnabled() ? "" : "-")
                       .arg(sub->title())
                       .arg(MenuDump(sub));
        else
            out << QStringLiteral("%1#%2").arg(a->text()).arg(a->data().toInt());
    }
    return out.join(QLatin1Char(','));
}

class ReportFieldsTest : public ReportRunTest {};

TEST_F(ReportFieldsTest, FieldMenuAndFieldNames) {
    // A field's tag is the list index times 65536 plus the field's index in that list. The order
    // of the AddFields calls therefore fixes the numbers below: "Note" is list 1, field 1, giving
    // 65537, and "Alter" is list 4, field 0, giving 262144.
    TDIRezoduzoFieldsCollection& f = merge->Fields();
    f.AddFields(QStringLiteral("Schueler"), QStringLiteral("Schüler"),
                {QStringLiteral("Name=Nachname"), QStringLiteral("Vorname"),
                 QStringLiteral("Klasse.Name")});
    f.AddFields(QStringLiteral("Zeugnis"), QStringLiteral("Schüler"),
                {QStringLiteral("Name=Nachname"), QStringLiteral("Note")});
    // With neither dataset name nor description the field stands directly in the menu, and its
    // name gets no prefix.
    f.AddFields(QString(), QString(), {QStringLiteral("Datum")});
    // A list without fields still takes index 3, which moves "Kind" to index 4.
    f.AddFields(QStringLiteral("Leer"), QStringLiteral("leer"), {});
    f.AddFields(QStringLiteral("Kind"), QStringLiteral("Kinder"), {QStringLiteral("Alter")},
                QStringLiteral("KINDER"));
    EXPECT_EQ(f.GetItem(0)->DisplayName(),
              QStringLiteral("Schueler.Name=Nachname, Schueler.Vorname, Schueler.Klasse.Name"));
    QAction* clicked = nullptr;
    {
        // The actions belong to this menu and die with it, so the clicked action's tag has to be
        // read before the block ends.
        QMenu menu;
        menu.addAction(QStringLiteral("Seitenzahlen"));
        f.AppendToMenu(&menu, [&](QAction* a) { clicked = a; });
        // Sorted descriptions; both lists of "Schüler" in one submenu, the
        // caption "Nachname" once; no fields: disabled; the group fields
        // need the cursor in a group "Kinder".
        EXPECT_EQ(MenuDump(&menu),
                  QStringLiteral("Seitenzahlen#0,Datum#131072,-Kinder{},-leer{},Schüler{Nachname#0,"
                                 "Schueler.Vorname#1,Klasse.Name#2,Zeugnis.Note#65537}"));
        // The descriptions are sorted, so the last submenu is "Schüler". Its last entry comes from
        // the second list and has tag 65537.
        QAction* note = menu.actions().last()->menu()->actions().last();
        note->trigger();
        ASSERT_EQ(clicked, note);
        EXPECT_EQ(f.GetFieldName(clicked->data().toInt()), QStringLiteral("Zeugnis.Note"));
    }
    // With the cursor inside a group of that alias the group's fields come.
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    GetParagraphBand(g)->FAlias = QStringLiteral("Kinder");
    TParagraph* in = Add(g, wpIsSTDPar, QStringLiteral("x"));
    // The cursor goes into a child paragraph, so the group has to be found upward from there. The
    // band's alias "Kinder" satisfies the required "KINDER", so case does not matter.
    src->Cursor()->MoveTo(in, 0);
    {
        QMenu menu;
        f.AppendToMenu(&menu, nullptr);
        EXPECT_TRUE(MenuDump(&menu).contains(QStringLiteral("Kinder{Kind.Alter#262144}")))
            << MenuDump(&menu).toStdString();
    }
    // Tag 2 is the third field of list 0, while 3 is one past its end. 3 * 65536 addresses the
    // list without fields, 9 * 65536 a list that does not exist. Tags that hit nothing, the
    // negative one included, give an empty name instead of throwing.
    struct Case {
        int32_t tag;
        bool simple;
        const char* name;
    } cases[] = {
        {0, false, "Schueler.Name=Nachname"},
        {0, true, "Name=Nachname"},
        {2, false, "Schueler.Klasse.Name"},
        {3, false, ""},
        {2 * 65536, false, "Datum"},
        {3 * 65536, false, ""},
        {9 * 65536, false, ""},
        {-1, false, ""},
    };
    for (const Case& c : cases) {
        // The collection keeps this setting, so it is set again for each case. When on, it drops
        // the dataset prefix: tag 0 changes from "Schueler.Name=Nachname" to "Name=Nachname".
        f.SetSimpleFieldNames(c.simple);
        EXPECT_EQ(f.GetFieldName(c.tag), QString::fromUtf8(c.name)) << c.tag;
    }
    // The engine's setter copies.
    TWPSuperMerge other;
    other.SetFields(f);
    EXPECT_EQ(other.Fields().Count(), 5);
    EXPECT_EQ(other.Fields().GetItem(4)->RequiredParentGroup(), QStringLiteral("KINDER"));
    // Unlike GetFieldName, which answers a bad tag with an empty text, SetItem throws for an index
    // beyond the five lists.
    EXPECT_THROW(f.SetItem(7, *f.GetItem(0)), kesto::platform::EWPException);
    f.SetItem(3, *f.GetItem(0));
    EXPECT_EQ(f.GetItem(3)->ParentDatasetName(), QStringLiteral("Schueler"));
}

TEST(ParseMergeFieldText, FieldTexts) {
    // In these cases 1 comes with an empty name, 4 with an incomplete "?" condition, 8 with stray
    // text after the name or display text, and 16 with an unclosed display text. What was read
    // before the error is kept, as "offen" shows. An unclosed quote inside a "+" switch is no
    // error, and of two "@" parts the last becomes the formula.
    struct Case {
        bool blankEndsName;
        const char* text;
        int result;
        const char* name;
        const char* display;
        const char* formula;
        QStringList switches;
    } cases[] = {
        {false, "", 0, "", "", "", {}},
        {false, "@", 1, "", "", "", {}},
        {false, "@ 1+2 ", 0, "", "", "1+2", {}},
        {true, "@x", 1, "", "", "x", {}},
        {false, "Name", 0, "Name", "", "", {}},
        {false, "Name \"Herr Meier\" @a+b", 0, "Name", "Herr Meier", "a+b", {}},
        {false, "Name \"offen", 16, "Name", "offen", "", {}},
        {false, "Name ?x", 4, "Name", "", "", {}},
        {false, "Name ?\"x=1", 4, "Name", "", "", {}},
        {false, "Name a", 0, "Name a", "", "", {}},
        {false, "Name \"d\" a B", 8, "Name", "d", "", {}},
        {false,
         "Name +\"a-b\"/ -x \\b\"y\" \\ax @f(1)",
         0,
         "Name",
         "",
         "f(1)",
         {"+\"a-b\"/", "-x", "\\b\"y\"", "\\ax"}},
        {false,
         "Name ?Ort=Berlin ?\"Vor name\"#\"A B\" +x",
         0,
         "Name",
         "",
         "",
         {"?Ort=Berlin", "?\"Vor name\"#\"A B\"", "+x"}},
        {false, "+x", 1, "", "", "", {"+x"}},
        {false, "Feld -x/y", 0, "Feld", "", "", {"-x"}},
        {false, "Feld +\"offen", 0, "Feld", "", "", {"+\"offen"}},
        {true, "Vor Ort +x", 0, "Vor", "", "", {"+x"}},
        {true, "Vor bad", 8, "Vor", "", "", {}},
        {false, " Name +x @y @z", 0, "Name", "", "z", {"+x"}},
    };
    for (const Case& c : cases) {
        // The outputs start with old text, so an expected "" proves that the parser clears them,
        // also when it returns an error.
        QString name = QStringLiteral("alt"), formula = name, display = name;
        QStringList switches;
        const int r = ParseMergeFieldText(c.blankEndsName, QString::fromLatin1(c.text), name,
                                          &switches, formula, display);
        EXPECT_EQ(r, c.result) << c.text;
        EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.text;
        EXPECT_EQ(display, QString::fromLatin1(c.display)) << c.text;
        EXPECT_EQ(formula, QString::fromLatin1(c.formula)) << c.text;
        EXPECT_EQ(switches, c.switches) << c.text;
    }
    // Without a list the switches are not scanned at all.
    QString name, formula, display;
    // With a list, "Name ?x" returns 4; here the same kind of incomplete condition passes with 0.
    EXPECT_EQ(
        ParseMergeFieldText(false, QStringLiteral("Name a ?x"), name, nullptr, formula, display),
        0);
    EXPECT_EQ(name, QStringLiteral("Name a"));
}

} // namespace
} // namespace verbora
