/*
 * Checks a store of translated texts kept as an XML tree, where a language code picks the branch
 * below "loc" and slash-separated paths lead to single strings, string lists or whole forms. The
 * tests set the language first, then save or load, and read results back from the tree, through
 * serialised text, or through an adapter that the engine's text loader asks. The installed
 * adapter, the engine messages and the default dialog unit outlive a single store, so the tests
 * that change them put them back at the end. The last tests feed unusable files and entries
 * without a target and expect the built-in texts to stay.
 */
#include "engine/accessories/language_control.h"
#include "engine/accessories/localization_interface.h"
#include "engine/accessories/radio_group.h"
#include "engine/model/edit_units.h"
#include "engine/model/text_block_names.h"
#include "engine/model/wp_messages.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <typeinfo>

#include <sys/stat.h>

namespace verbora {
namespace {

// The program's engine texts, loaded into a fresh store.
void LoadProgramData(TWPLanguageControl& store) {
    // The macro has to expand to a plain string literal, because QStringLiteral turns it into
    // UTF-16 data at compile time.
    QFile data(QStringLiteral(KESTO_LOCALISATION_DATA));
    // A fatal assertion returns from this helper only. The calling test then goes on with a store
    // that was not filled, and its own checks report that.
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    store.LoadFromStream(&data);
}

// A form with a label, a button, a radio group of three and a menu of two.
struct SmallForm {
    // The object names double as element names in the XML: an entry <Label1> or <mnuOpen> finds
    // its target by them. Renaming one here makes the matching entries in the tests miss.
    SmallForm() {
        form.setObjectName(QStringLiteral("WPSmall"));
        form.setWindowTitle(QStringLiteral("Small"));
        // Label, button and menu take the form as parent, so Qt deletes them with it and the raw
        // pointers need no cleanup.
        label = new QLabel(QStringLiteral("Label"), &form);
        label->setObjectName(QStringLiteral("Label1"));
        label->setToolTip(QStringLiteral("label hint"));
        button = new QPushButton(QStringLiteral("Name:"), &form);
        button->setObjectName(QStringLiteral("Button1"));
        group = new TWPRadioGroup(&form);
        group->setObjectName(QStringLiteral("Orientation"));
        group->setTitle(QStringLiteral("Orientation"));
        group->SetItems(
            {QStringLiteral("Portrait"), QStringLiteral("Landscape"), QStringLiteral("Square")});
        menu = new QMenu(&form);
        menu->setObjectName(QStringLiteral("Menu1"));
        // The menu owns the actions it creates, so they live exactly as long as the menu and,
        // through it, the form.
        open = menu->addAction(QStringLiteral("Open"));
        open->setObjectName(QStringLiteral("mnuOpen"));
        open->setToolTip(QStringLiteral("open hint"));
        close = menu->addAction(QStringLiteral("Close"));
        close->setObjectName(QStringLiteral("mnuClose"));
    }
    // Held by value, so it is built before the constructor body runs and can serve there as parent
    // of the child widgets.
    QDialog form;
    QLabel* label;
    QPushButton* button;
    TWPRadioGroup* group;
    QMenu* menu;
    QAction* open;
    QAction* close;
};

// Reads German and then English from the same loaded tree, which shows that switching the language
// needs no second load. The English branch has no unit text, so it covers the failed lookup.
TEST(LanguageControlTest, ProgramDataAnswersPerLanguage) {
    TWPLanguageControl store;
    LoadProgramData(store);
    QString text;
    // Starts at a value the data is not expected to give, so the later check for 1 proves that the
    // load wrote it.
    int cs = -1;
    store.SetGlobalLanguage(QStringLiteral("DE"));
    EXPECT_TRUE(store.LoadString(QStringLiteral("WPString/meUnitCm"), text, cs));
    EXPECT_EQ(text, QStringLiteral("CM"));
    EXPECT_TRUE(store.LoadString(QStringLiteral("WPLocalizeLanguage"), text, cs));
    EXPECT_EQ(text, QStringLiteral("DE"));
    EXPECT_EQ(cs, 1);
    QStringList entries;
    EXPECT_TRUE(store.LoadStrings(QStringLiteral("WPAction/wpaParKeep"), entries, cs));
    // Each entry keeps its key in front, "C=" before "H=". In the form tests the same keys carry
    // captions (C) and tool tips (H).
    EXPECT_EQ(entries, (QStringList{QStringLiteral("C=Absatz zusammenhalten"),
                                    QStringLiteral("H=Absatz nicht trennen")}));
    // Windows-1252 text comes out as the right characters.
    EXPECT_TRUE(store.LoadStrings(QStringLiteral("WPAction/wpaOpen"), entries, cs));
    // value(0) gives an empty string for an empty list, so a failed load shows up as a mismatch
    // and not as an access out of range.
    EXPECT_EQ(entries.value(0), QStringLiteral("C=Öffnen"));
    store.SetGlobalLanguage(QStringLiteral("EN"));
    // A lookup that fails must leave the output argument alone. Callers can therefore put a
    // default in first and ignore the result.
    text = QStringLiteral("kept");
    EXPECT_FALSE(store.LoadString(QStringLiteral("WPString/meUnitCm"), text, cs));
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_TRUE(store.LoadString(QStringLiteral("WPLocalizeLanguage"), text, cs));
    EXPECT_EQ(text, QStringLiteral("EN"));
}

// Pins the shape of the data file, with exact element counts per branch. Adding or removing an
// element in the data means changing the numbers here too.
TEST(LanguageControlTest, ProgramDataHasTheDescribedStructure) {
    TWPLanguageControl store;
    LoadProgramData(store);
    // This path starts at the tree's root and so names "loc" itself, while the paths given to
    // LoadString begin below the language element.
    TWPXMLOneLevel* de = store.Tree()->FindPath("loc/DE");
    ASSERT_NE(de, nullptr);
    // Counts direct children that are elements and skips text nodes. A null element gives 0
    // because the loop tests the pointer first, so a missing branch fails the comparison instead
    // of crashing.
    auto count = [](TWPXMLOneLevel* e) {
        int n = 0;
        for (int i = 0; e && i < e->Count(); ++i)
            if (!e->Items(i)->IsText()) ++n;
        return n;
    };
    TWPXMLOneLevel* actions = de->FindPath("WPAction");
    EXPECT_EQ(count(actions), 87);
    ASSERT_NE(actions, nullptr);
    // Both names are expected exactly as spelled here, "wapInsertField" included; a corrected
    // spelling in the data would break this lookup.
    EXPECT_NE(actions->Find("wpa"), nullptr);
    EXPECT_NE(actions->Find("wapInsertField"), nullptr);
    // Every action element stands directly below WPAction.
    for (int i = 0; i < actions->Count(); ++i)
        EXPECT_EQ(count(actions->Items(i)), 0) << actions->Items(i)->Name().constData();
    TWPXMLOneLevel* strings = de->FindPath("WPString");
    // 105 message elements plus the two groups HFK and HFR, which stand beside them and whose own
    // children are not counted here.
    EXPECT_EQ(count(strings), 105 + 2);
    EXPECT_EQ(count(de->FindPath("WPString/HFK")), 7);
    EXPECT_EQ(count(de->FindPath("WPString/HFR")), 10);
    EXPECT_EQ(count(de->FindPath("VRBDlg")), 16);
    EXPECT_NE(de->FindPath("VRBDlg/WPSymbolDialogEx"), nullptr);
    EXPECT_NE(de->FindPath("VRBDlg/WPOutlineDefDlg"), nullptr);
    EXPECT_EQ(de->FindPath("VRBDlg/WPPageProp")->GetParamValue(QStringLiteral("CS")),
              QStringLiteral("1"));
    // The English branch is expected to hold one form only, so most form lookups in English find
    // no element.
    EXPECT_EQ(count(store.Tree()->FindPath("loc/EN/VRBDlg")), 1);
    // Each message element names a message of the engine.
    for (int i = 0; i < strings->Count(); ++i) {
        const QByteArray name = strings->Items(i)->Name();
        // The two groups and any text nodes between the elements are no messages, so they are left
        // out of the name check.
        if (name == "HFK" || name == "HFR" || strings->Items(i)->IsText()) continue;
        bool known = false;
        // The scan over all message ids stops at the first match, since !known is part of the loop
        // condition. A name that matches no id leaves known false, and the check below prints it.
        for (int id = 0; id < WPVCLStringCount && !known; ++id)
            known = EngineMessageName(id).toLatin1() == name;
        EXPECT_TRUE(known) << name.constData();
    }
}

// A charset of 0 leaves the CS attribute out, while 238 and 2 come back from the store after a
// save. Text is escaped when the tree is written out, so "a&b" appears as "a&amp;b".
TEST(LanguageControlTest, SavedStringsAreEscapedAndCarryACharsetAboveOne) {
    TWPLanguageControl store;
    store.SetGlobalLanguage(QStringLiteral("DE"));
    // The store is empty at this point, so the save has to create DE and WPString on its way down
    // to the new element.
    store.SaveString(QStringLiteral("WPString/x"), QStringLiteral("a&b"), 0);
    store.SaveString(QStringLiteral("WPString/y"), QStringLiteral("c"), 238);
    const QByteArray xml = store.Tree()->AsString();
    EXPECT_TRUE(xml.contains("<DE><WPString><x>a&amp;b</x>")) << xml.constData();
    // Searching for the start of the attribute catches any charset written for x, whatever its
    // value.
    EXPECT_FALSE(xml.contains("<x CS")) << xml.constData();
    EXPECT_TRUE(xml.contains("<y CS=\"238\">c</y>")) << xml.constData();
    QString text;
    int cs = 0;
    EXPECT_TRUE(store.LoadString(QStringLiteral("WPString/y"), text, cs));
    EXPECT_EQ(cs, 238);

    store.SaveStrings(QStringLiteral("WPAction/wpaBold"),
                      {QStringLiteral("C=Fett"), QStringLiteral("H=Fette Schrift")}, 2);
    QStringList entries;
    // The previous load left 238 here. Clearing it makes sure the 2 checked below comes from this
    // load.
    cs = 0;
    EXPECT_TRUE(store.LoadStrings(QStringLiteral("WPAction/wpaBold"), entries, cs));
    EXPECT_EQ(entries, (QStringList{QStringLiteral("C=Fett"), QStringLiteral("H=Fette Schrift")}));
    EXPECT_EQ(cs, 2);
}

// "&FR" is kept as "FR", so the paths built from the code name the plain element. The test also
// pins the state of a fresh store: no language, no automatic loading or saving, and "loc" as
// parent element.
TEST(LanguageControlTest, LanguageCodeDropsItsAmpersand) {
    TWPLanguageControl store;
    EXPECT_TRUE(store.GlobalLanguage().isEmpty());
    store.SetGlobalLanguage(QStringLiteral("&FR"));
    EXPECT_EQ(store.GlobalLanguage(), QStringLiteral("FR"));
    EXPECT_FALSE(store.AutoLoadStrings());
    EXPECT_FALSE(store.AutoSaveStrings());
    EXPECT_EQ(store.XMLParent(), QStringLiteral("loc"));
}

// Covers the three outcomes of choosing by locale id: a language found in the tree is taken, an id
// without a matching language falls back to EN, and a known language without an element leaves the
// current code alone.
TEST(LanguageControlTest, AutoLocalizeChoosesByTheSystemLanguage) {
    TWPLanguageControl store;
    // Empty language elements are enough, since the choice depends on their presence and not on
    // their content. FR is left out for the case that keeps the current code.
    store.LoadFromString("<loc><DE/><EN/></loc>");
    // Where a switch is expected, start differs from expected, so a call that did nothing would
    // fail. Only the French row has both equal, because there nothing may change.
    struct Case {
        int locale;
        const char* start;
        const char* expected;
    };
    const Case cases[] = {
        {2055, "EN", "DE"},  // German (Swiss)
        {1031, "EN", "DE"},  // German (Standard)
        {1044, "DE", "EN"},  // Norwegian: no word of the list
        {1036, "DE", "DE"},  // French, but no "FR" element: kept
        {99999, "DE", "EN"}, // unknown id
    };
    for (const Case& c : cases) {
        // The store is shared by all rows, so each row sets its own starting language; otherwise
        // the result of the row before would leak in.
        store.SetGlobalLanguage(QString::fromLatin1(c.start));
        store.WPAutoLocalize(c.locale);
        EXPECT_EQ(store.GlobalLanguage(), QString::fromLatin1(c.expected)) << c.locale;
    }
}

// The ids follow the Windows scheme, sublanguage times 1024 plus primary language: Swiss German is
// 2 * 1024 + 7 = 2055 and Austrian German 3 * 1024 + 7 = 3079. A language that is not covered,
// here Zulu, gives 0.
TEST(LanguageControlTest, LocaleIdsOfLanguageAndTerritory) {
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        int id;
    };
    const Case cases[] = {
        {QLocale::German, QLocale::Switzerland, 2055},
        {QLocale::German, QLocale::Germany, 1031},
        {QLocale::German, QLocale::Austria, 3079},
        {QLocale::NorwegianBokmal, QLocale::Norway, 1044},
        {QLocale::English, QLocale::UnitedStates, 1033},
        {QLocale::English, QLocale::UnitedKingdom, 2057},
        {QLocale::Spanish, QLocale::Spain, 3082},
        {QLocale::Zulu, QLocale::SouthAfrica, 0},
    };
    for (const Case& c : cases) {
        const int id = WPLocaleIdOf(QLocale(c.language, c.territory));
        EXPECT_EQ(id, c.id) << QLocale::languageToString(c.language).toStdString();
        // Every id made names a language of the table.
        if (id) {
            // Zero means that no id was made, so only the other results are looked up in the
            // language table.
            EXPECT_FALSE(WPLocaleLanguageName(id).isEmpty()) << id;
        }
    }
}

TEST(LanguageControlTest, LoadFormAppliesTheStoredTexts) {
    TWPLanguageControl store;
    // The entries are uneven on purpose of coverage: Label1 has a hint but no caption, Button1
    // differs from the form's text by a colon, Orientation names two of three items, and Missing
    // has no control.
    store.LoadFromString("<loc><DE><VRBDlg><WPSmall C=\"Klein\" CS=\"0\">"
                         "<Label1 H=\"Hinweis\"/><Button1 C=\"Name\"/>"
                         "<Orientation C=\"Ausrichtung\" I0=\"Hoch\" I1=\"Quer\"/>"
                         "<Menu1><mnuOpen C=\"&#214;ffnen\"/></Menu1>"
                         "<Missing C=\"nothing\"/>"
                         "</WPSmall></VRBDlg></DE></loc>");
    store.SetGlobalLanguage(QStringLiteral("DE"));
    SmallForm f;
    store.LoadForm(QStringLiteral("VRBDlg/WPSmall"), &f.form, true, false, false);
    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("Klein"));
    EXPECT_EQ(f.form.property(kFormCharsetProperty).toInt(), 0);
    // The entry for Label1 exists but has no C, and the missing caption is applied as an empty
    // text. A control without any entry, like mnuClose, keeps its text instead.
    EXPECT_EQ(f.label->text(), QString());
    EXPECT_EQ(f.label->toolTip(), QStringLiteral("Hinweis"));
    // The stored "Name" and the form's "Name:" differ only in the closing colon, and the form's
    // own text stays.
    EXPECT_EQ(f.button->text(), QStringLiteral("Name:"));
    EXPECT_EQ(f.group->title(), QStringLiteral("Ausrichtung"));
    // I0 and I1 replace the items at these indexes. There is no I2, so the third item keeps the
    // text it was made with.
    EXPECT_EQ(f.group->Items(), (QStringList{QStringLiteral("Hoch"), QStringLiteral("Quer"),
                                             QStringLiteral("Square")}));
    // The character reference &#214; is resolved while the XML is read: 214 is U+00D6, the letter
    // Ö.
    EXPECT_EQ(f.open->text(), QStringLiteral("Öffnen"));
    // The stored item has no hint: its own is emptied (an action without a
    // tool tip shows its text).
    EXPECT_EQ(f.open->toolTip(), QStringLiteral("Öffnen"));
    EXPECT_EQ(f.close->text(), QStringLiteral("Close"));
}

// A handler that sets ignore keeps the texts off the form, but AfterLoadForm still runs and still
// gets the element. For a path that leads nowhere it runs too, with a null element.
TEST(LanguageControlTest, LoadFormEventsAndMissingForms) {
    TWPLanguageControl store;
    store.LoadFromString("<loc><DE><VRBDlg><WPSmall C=\"Klein\"><Label1 C=\"X\"/></WPSmall>"
                         "</VRBDlg></DE></loc>");
    store.SetGlobalLanguage(QStringLiteral("DE"));
    SmallForm f;
    // Records for each call the form's name and whether an element came with it, which is all that
    // the final comparison needs.
    std::vector<std::pair<QString, bool>> after;
    store.BeforeLoadForm = [](TWPLanguageControl*, QWidget*, TWPXMLOneLevel*, bool& ignore) {
        ignore = true;
    };
    store.AfterLoadForm = [&](TWPLanguageControl*, QWidget* form, TWPXMLOneLevel* e) {
        after.push_back({form->objectName(), e != nullptr});
    };
    store.LoadForm(QStringLiteral("VRBDlg/WPSmall"), &f.form, true, true, true);
    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("Small"));
    EXPECT_EQ(f.label->text(), QStringLiteral("Label"));
    // With the handler removed, the second load is no longer stopped by ignore, so the unchanged
    // label is due to the missing element alone.
    store.BeforeLoadForm = nullptr;
    store.LoadForm(QStringLiteral("VRBDlg/NoSuchForm"), &f.form, true, true, true);
    EXPECT_EQ(f.label->text(), QStringLiteral("Label"));
    EXPECT_EQ(after, (std::vector<std::pair<QString, bool>>{{QStringLiteral("WPSmall"), true},
                                                            {QStringLiteral("WPSmall"), false}}));
}

// Saves one form, passes the result through XML text into a second store and loads it into another
// form. Whatever the serialised text does not carry would be missing at the end.
TEST(LanguageControlTest, SaveFormThenLoadFormRestoresTheTexts) {
    TWPLanguageControl store;
    store.SetGlobalLanguage(QStringLiteral("DE"));
    SmallForm saved;
    // No load has set the charset on this form, so it is set by hand; the save picks it up and
    // writes it as CS.
    saved.form.setProperty(kFormCharsetProperty, 238);
    TWPXMLOneLevel* e =
        store.SaveFormEx(QStringLiteral("VRBDlg/WPSmall"), &saved.form, true, true, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetParamValue(QStringLiteral("CS")), QStringLiteral("238"));
    // Through text and back, as a file would hold it.
    TWPLanguageControl reread;
    reread.LoadFromString(store.Tree()->AsString());
    reread.SetGlobalLanguage(QStringLiteral("DE"));
    SmallForm loaded;
    // Every text checked below is first made different from the saved one. A load that did nothing
    // could not pass.
    loaded.form.setWindowTitle(QString());
    loaded.label->setText(QStringLiteral("changed"));
    loaded.label->setToolTip(QString());
    loaded.group->SetItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    loaded.open->setText(QStringLiteral("x"));
    loaded.open->setToolTip(QString());
    reread.LoadForm(QStringLiteral("VRBDlg/WPSmall"), &loaded.form, true, true, true);
    EXPECT_EQ(loaded.form.windowTitle(), QStringLiteral("Small"));
    EXPECT_EQ(loaded.form.property(kFormCharsetProperty).toInt(), 238);
    EXPECT_EQ(loaded.label->text(), QStringLiteral("Label"));
    EXPECT_EQ(loaded.label->toolTip(), QStringLiteral("label hint"));
    EXPECT_EQ(loaded.group->Items(), saved.group->Items());
    EXPECT_EQ(loaded.open->text(), QStringLiteral("Open"));
    EXPECT_EQ(loaded.open->toolTip(), QStringLiteral("open hint"));
}

TEST(LanguageControlTest, AdapterNeedsAStoreAndForwardsToIt) {
    // Shares the general interface with the store but is none, which makes it the smallest object
    // the adapter has to refuse.
    struct NotAStore : IWPUnknown {};
    NotAStore other;
    // A wrong object is refused at construction with std::bad_cast, the exception of a failed
    // dynamic_cast to a reference. An adapter that exists therefore has a store behind it.
    EXPECT_THROW(TWPLocalizationInterface{other}, std::bad_cast);
    TWPLanguageControl store;
    store.SetGlobalLanguage(QStringLiteral("DE"));
    TWPLocalizationInterface adapter(store);
    EXPECT_EQ(adapter.Language(), QStringLiteral("DE"));
    // Saving and loading both go through the adapter, and its language is the one set on the store
    // before.
    adapter.SaveString(QStringLiteral("WPString/meReady"), QStringLiteral("Bereit"), 0);
    QString text;
    int cs = 0;
    EXPECT_TRUE(adapter.LoadString(QStringLiteral("WPString/meReady"), text, cs));
    EXPECT_EQ(text, QStringLiteral("Bereit"));
}

// --- loading the engine's texts ---------------------------------------------------

class EngineTextsTest : public ::testing::Test {
protected:
    // Installs an adapter on the fixture's store for the whole program. The call hands back the
    // interface installed until then, and the fixture owns it until TearDown.
    void SetUp() override {
        store.SetGlobalLanguage(QStringLiteral("DE"));
        previous = SetWPLocalizationInterface(std::make_unique<TWPLocalizationInterface>(store));
    }
    // Runs before the members are destroyed, so the adapter is taken out while its store still
    // lives. Message texts, kind names and the dialog unit are program-wide as well, and without
    // the resets the next test would start with German texts or another unit.
    void TearDown() override {
        SetWPLocalizationInterface(std::move(previous));
        WPConstsShutdown();
        ResetTextBlockKindNames();
        SetDefaultDialogUnit(euCm);
    }
    TWPLanguageControl store;
    std::unique_ptr<TWPLocalizationInterface> previous;
};

// Messages lie directly below WPString, names of text kinds below HFK and page ranges below HFR.
// Only four texts are stored, so the other checks show that each missing one falls back to its
// default.
TEST_F(EngineTextsTest, MessagesKindsAndRangesComeFromTheStore) {
    store.SaveString(QStringLiteral("WPString/meReady"), QStringLiteral("Bereit"), 0);
    store.SaveString(QStringLiteral("WPString/meTextNotFound"), QStringLiteral("Nicht da"), 0);
    store.SaveString(QStringLiteral("WPString/HFK/wpIsHeader"), QStringLiteral("Kopf"), 0);
    store.SaveString(QStringLiteral("WPString/HFR/wpraOnOddPages"), QStringLiteral("Ungerade"), 0);
    EXPECT_TRUE(LoadLocalizedVCLStrings());
    EXPECT_EQ(GetEngineMessage(meReady), QStringLiteral("Bereit"));
    EXPECT_EQ(GetEngineMessage(meTextNotFound), QStringLiteral("Nicht da"));
    // A message without a stored text keeps its default and does not stop the others from loading.
    EXPECT_EQ(GetEngineMessage(meSysError), DefaultEngineMessage(meSysError));
    EXPECT_EQ(GetTextBlockKindName(1), QStringLiteral("Kopf"));
    EXPECT_EQ(GetTextBlockKindName(2), QStringLiteral("Footer"));
    EXPECT_EQ(GetPageRangeCaption(1), QStringLiteral("Ungerade"));
    EXPECT_EQ(GetPageRangeCaption(0), QStringLiteral("All pages"));
}

// "inch" and "cm" switch the unit in either case of letters, and any other text leaves it alone.
// "Zoll" is tried from two different units, so a fixed fallback could not pass for keeping the old
// one.
TEST_F(EngineTextsTest, TheFirstMessageChoosesTheDialogUnit) {
    struct Case {
        const char* text;
        TWPEditUnit before, after;
    };
    const Case cases[] = {
        {"inch", euCm, euInch}, {"INCH", euCm, euInch},   {"cm", euInch, euCm},
        {"CM", euInch, euCm},   {"Zoll", euInch, euInch}, {"Zoll", euPt, euPt},
    };
    for (const Case& c : cases) {
        // The unit is program-wide and still holds the result of the row before, so each row sets
        // its own start.
        SetDefaultDialogUnit(c.before);
        store.SaveString(QStringLiteral("WPString/meDefaultUnit_INCH_or_CM"),
                         QString::fromLatin1(c.text), 0);
        LoadLocalizedVCLStrings();
        EXPECT_EQ(DefaultDialogUnit(), c.after) << c.text;
    }
}

TEST_F(EngineTextsTest, WithoutAnInterfaceNothingIsLoaded) {
    // This drops the adapter made in SetUp, while the store stays a member of the fixture.
    // TearDown can still install the earlier interface afterwards.
    SetWPLocalizationInterface(nullptr);
    // The text is in the store all the same, so "Ready" below shows that the loader asks only the
    // installed interface.
    store.SaveString(QStringLiteral("WPString/meReady"), QStringLiteral("Bereit"), 0);
    EXPECT_FALSE(LoadLocalizedVCLStrings());
    EXPECT_EQ(GetEngineMessage(meReady), QStringLiteral("Ready"));
}

TEST_F(EngineTextsTest, ProgramDataGivesGermanEngineTexts) {
    LoadProgramData(store);
    store.SetGlobalLanguage(QStringLiteral("DE"));
    // Starts from inches, so the centimetres at the end can only come from the unit text in the
    // loaded data.
    SetDefaultDialogUnit(euInch);
    EXPECT_TRUE(LoadLocalizedVCLStrings());
    EXPECT_EQ(GetEngineMessage(meTextNotFound), QStringLiteral("Text nicht gefunden"));
    EXPECT_EQ(GetEngineMessage(meDiaYes), QStringLiteral("Ja"));
    EXPECT_EQ(GetTextBlockKindName(0), QStringLiteral("Text"));
    EXPECT_EQ(GetPageRangeCaption(3), QStringLiteral("Nur erste Seite"));
    EXPECT_EQ(DefaultDialogUnit(), euCm);
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// Hostile language files: the store refuses or reads them without harm,
// the engine keeps its built-in texts and the file stays as it was.
TEST(LanguageFileTest, HostileFilesLeaveTheBuiltInTexts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Returns the path, so a file can be written right inside the case table. The QFile closes
    // when the lambda ends, which puts the bytes on disk before the store opens the file.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // The loc tags are never closed and DE stands below the innermost of them. The file can be
    // read, but the text is not found under loc/DE.
    QByteArray nested;
    for (int i = 0; i < 10000; ++i)
        nested += "<loc>";
    nested += "<DE><WPString><meReady>tief</meReady></WPString></DE>";
    // The path to the message is a proper one here, so "Ready" at the end means that the file was
    // refused for its size, not that it lacked the text.
    QByteArray huge = "<loc><DE><WPString><meReady>";
    huge += QByteArray(100 * 1024 * 1024, 'x');
    huge += "</meReady></WPString></DE></loc>";
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Opening a FIFO for reading normally waits until someone writes to it. A store that opened it
    // like a plain file would hang here.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // read is the answer expected from LoadLanguageFile. It is true even for garbage and for an
    // empty file, so it says that the bytes were taken in, not that any text was found.
    struct Case {
        const char* what;
        QString file;
        bool read;
    };
    const Case cases[] = {
        {"empty file", write(QStringLiteral("empty.xml"), QByteArray()), true},
        {"folder", dir.path(), false},
        {"fifo", fifo, false},
        {"not XML", write(QStringLiteral("garbage.xml"), QByteArray("\x00\xff<<>>&&;\x01", 10)),
         true},
        {"no loc",
         write(QStringLiteral("noloc.xml"), "<x><DE><WPString><meReady>a</meReady>"
                                            "</WPString></DE></x>"),
         true},
        {"100 MB text", write(QStringLiteral("huge.xml"), huge), false},
        {"10,000 nested", write(QStringLiteral("nested.xml"), nested), true},
    };
    // The bytes are on disk by now, so the 100 MB need not stay in memory during the loop.
    huge.clear();
    for (const Case& c : cases) {
        const QFileInfo before(c.file);
        // Only regular files below 1 MiB are kept for a comparison of contents; the nested file,
        // with about 50,000 bytes, is among them. Reading the FIFO would wait for a writer, and
        // for the huge file size and time have to do.
        const QByteArray bytes = before.isFile() && before.size() < 1024 * 1024
                                     ? [&] {
                                           QFile f(c.file);
                                           f.open(QIODevice::ReadOnly);
                                           return f.readAll();
                                       }()
                                     : QByteArray();
        TWPLanguageControl store;
        store.SetGlobalLanguage(QStringLiteral("DE"));
        EXPECT_EQ(store.LoadLanguageFile(c.file), c.read) << c.what;
        auto previous =
            SetWPLocalizationInterface(std::make_unique<TWPLocalizationInterface>(store));
        LoadLocalizedVCLStrings();
        EXPECT_EQ(GetEngineMessage(meReady), QStringLiteral("Ready")) << c.what;
        EXPECT_EQ(GetTextBlockKindName(0), QStringLiteral("Body")) << c.what;
        // The store ends with this round of the loop, so the adapter that refers to it has to be
        // taken out first.
        SetWPLocalizationInterface(std::move(previous));
        const QFileInfo after(c.file);
        EXPECT_EQ(after.size(), before.size()) << c.what;
        EXPECT_EQ(after.lastModified(), before.lastModified()) << c.what;
        // An empty copy stands both for an empty file and for one that was not copied. Size and
        // time above cover these.
        if (!bytes.isEmpty()) {
            QFile f(c.file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), bytes) << c.what;
        }
    }
    // There is no fixture here to reset the program-wide texts and unit, so the test does it
    // itself.
    WPConstsShutdown();
    SetDefaultDialogUnit(euCm);
}

// Entries that lead nowhere are passed over: a control that does not exist, and an item index far
// beyond the three of the group.
TEST(LanguageFileTest, FormEntriesForMissingControlsAndItemsChangeNothing) {
    TWPLanguageControl store;
    store.LoadFromString("<loc><DE><VRBDlg><WPSmall><Nobody C=\"x\"/>"
                         "<Orientation C=\"O\" I1=\"eins\" I5000=\"weit\"/>"
                         "</WPSmall></VRBDlg></DE></loc>");
    store.SetGlobalLanguage(QStringLiteral("DE"));
    SmallForm f;
    store.LoadForm(QStringLiteral("VRBDlg/WPSmall"), &f.form, true, true, true);
    // I1 replaces the middle item. I5000 is out of range and neither extends the list nor disturbs
    // the rest.
    EXPECT_EQ(f.group->Items(), (QStringList{QStringLiteral("Portrait"), QStringLiteral("eins"),
                                             QStringLiteral("Square")}));
    EXPECT_EQ(f.label->text(), QStringLiteral("Label"));
    EXPECT_EQ(f.button->text(), QStringLiteral("Name:"));
    // The form's element has no C here, and the title stays as it was.
    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("Small"));
}

} // namespace
} // namespace verbora
