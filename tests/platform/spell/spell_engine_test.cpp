// The spell engine over the system's German Hunspell dictionary: the
// answers, the user's files (written through temporary files, never
// overwritten when they could not be read), the options in the
// configuration file, a missing dictionary, the check dialog walk, the
// suggestion menu and the settings dialog, all driven without a person.
#include "platform/spell/spell_engine.h"
#include "platform/spell/spell_rules.h"
#include "platform/spell/word_lists.h"

#include "recording_message_presenter.h"
#include "spell_dialog_driver.h"
#include "string_parser.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <functional>

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace kesto::platform {
namespace {

using kesto::test::SpellDriver;
using kesto::test::StringParser;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class SpellEngineTest : public ::testing::Test {
protected:
    // The configuration the main window makes, in a temporary folder.
    TKtSpellConfig Config() const {
        TKtSpellConfig c;
        const QString user = Dir.path() + "/user/";
        c.ConfigFile = user + "KestoRechtschreibung.cfg";
        c.LearningDictionary = user + "anna_sp.adl";
        c.DictionaryFolders = {Dir.path() + "/prog/", user, "/usr/share/hunspell/"};
        c.MainDictionaries = {"de_DE"};
        c.CustomDictionaries = {"anna_sp.adu"};
        return c;
    }
    QString UserList() const { return Dir.path() + "/user/anna_sp.adu"; }

    QTemporaryDir Dir;
    kesto::test::TRecordingMessagePresenter Messages;
    kesto::test::ScopedMessagePresenter Scope{&Messages};
};

TEST_F(SpellEngineTest, AnswersOfTheGermanDictionary) {
    TAddictSpell spell(Config());
    ASSERT_TRUE(spell.HasDictionary());
    EXPECT_EQ(spell.DictionaryFile(), QStringLiteral("/usr/share/hunspell/de_DE.dic"));
    const struct {
        const char* word;
        bool acceptable;
    } cases[] = {{"Haus", true},
                 {"Hsus", false},
                 {"Klassenarbeit", true},
                 {"Schülerinnen", true},
                 {"Straße", true},
                 {"groß", true},
                 {"nass", true},
                 {"Hsusarbeit", false},
                 {"HSUS", true},
                 {"Hsus2", true},
                 {"www.hsus.de", true},
                 {"HAus", false},
                 {"z.B.", true},
                 // Accents as characters of their own after the letter, and
                 // soft hyphens, are the same word.
                 {"Bu\u0308cher", true},
                 {"Gru\u0308\u00dfe", true},
                 {"Caf\u00e9", true},
                 {"Cafe\u0301", true},
                 {"Silben\u00adtrennung", true},
                 {"Hsu\u0308s", false},
                 {"Hs\u00adus", false}};
    for (const auto& c : cases)
        EXPECT_EQ(spell.WordAcceptable(QString::fromUtf8(c.word)), c.acceptable) << c.word;
    EXPECT_TRUE(spell.Suggest("Hsus").contains("Haus"));
    // Two capitals at the start: the fixed word comes first.
    EXPECT_EQ(spell.Suggest("HAus").value(0), QStringLiteral("Haus"));
}

TEST_F(SpellEngineTest, OverlongWordsNeverReachTheDictionary) {
    TAddictSpell spell(Config());
    const int before = spell.DictionaryCalls();
    EXPECT_TRUE(spell.WordAcceptable(QString(10000, u'x')));
    EXPECT_TRUE(spell.Suggest(QString(10000, u'x')).isEmpty());
    EXPECT_EQ(spell.DictionaryCalls(), before);
    // The same word asked twice goes to the dictionary once.
    spell.WordAcceptable("Hsus");
    spell.WordAcceptable("Hsus");
    EXPECT_EQ(spell.DictionaryCalls(), before + 1);
}

TEST_F(SpellEngineTest, IgnoreAllHoldsForTheRunInAnyCase) {
    TAddictSpell spell(Config());
    spell.SetConfigurationOptions(spell.ConfigurationOptions() - TSpellOptions{soUpcase});
    EXPECT_FALSE(spell.WordAcceptable("HSUS"));
    spell.IgnoreAll("Hsus");
    EXPECT_TRUE(spell.WordAcceptable("Hsus"));
    EXPECT_TRUE(spell.WordAcceptable("HSUS"));
    EXPECT_FALSE(spell.WordAcceptable("Hsusarbeit"));
    EXPECT_FALSE(TAddictSpell(Config()).WordAcceptable("Hsus"));
}

TEST_F(SpellEngineTest, UserWordsAreWrittenAndReadBack) {
    {
        TAddictSpell spell(Config());
        EXPECT_FALSE(spell.WordAcceptable("Kesto"));
        EXPECT_TRUE(spell.AddToUserDictionary("Kesto"));
        EXPECT_TRUE(spell.WordAcceptable("Kesto"));
        EXPECT_TRUE(spell.AddToUserDictionary(QString::fromUtf8("Schülerzeitungsrat")));
    }
    EXPECT_EQ(ReadAll(UserList()), QString::fromUtf8("Kesto\nSchülerzeitungsrat\n").toUtf8());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(Dir.path() + "/user").entryList(QDir::Files), QStringList{"anna_sp.adu"});
    TAddictSpell again(Config());
    EXPECT_TRUE(again.WordAcceptable("Kesto"));
    // Only the main dictionary: the user's words count no more.
    again.SetConfigurationOptions(again.ConfigurationOptions() | TSpellOptions{soPrimaryOnly});
    EXPECT_FALSE(again.WordAcceptable("Kesto"));
    EXPECT_TRUE(Messages.Errors.isEmpty()) << Messages.Errors.join('\n').toStdString();
}

// The dictionary is read when the first word is looked up: what the user's
// words and the options became before then counts at that first word, and
// stays as it was for the words after it.
TEST_F(SpellEngineTest, UserWordsChangedBeforeTheFirstWordCount) {
    const TSpellOptions primaryOnly = TAddictSpell::DefaultOptions() | TSpellOptions{soPrimaryOnly};
    const struct {
        const char* what;
        std::function<void(TAddictSpell&)> before;
        bool known;
    } cases[] = {
        {"added", [](TAddictSpell& s) { s.AddToUserDictionary("Kesto"); }, true},
        {"list set", [](TAddictSpell& s) { s.SetUserWords({"Kesto"}); }, true},
        {"list set and emptied",
         [](TAddictSpell& s) {
             s.SetUserWords({"Kesto"});
             s.SetUserWords({});
         },
         false},
        {"added, then only the main dictionary",
         [&](TAddictSpell& s) {
             s.AddToUserDictionary("Kesto");
             s.SetConfigurationOptions(primaryOnly);
         },
         false},
        {"added under the main dictionary only, then the user's words again",
         [&](TAddictSpell& s) {
             s.SetConfigurationOptions(primaryOnly);
             s.AddToUserDictionary("Kesto");
             s.SetConfigurationOptions(TAddictSpell::DefaultOptions());
         },
         true},
    };
    for (const auto& c : cases) {
        // No user files: nothing is carried from one case to the next.
        TKtSpellConfig config = Config();
        config.ConfigFile.clear();
        config.LearningDictionary.clear();
        config.CustomDictionaries.clear();
        TAddictSpell spell(config);
        c.before(spell);
        EXPECT_EQ(spell.WordAcceptable("Kesto"), c.known) << c.what;
        EXPECT_TRUE(spell.WordAcceptable("Haus")) << c.what;
        EXPECT_FALSE(spell.WordAcceptable("Hsus")) << c.what;
        // After the first word, changes reach the dictionary at once.
        spell.SetUserWords({});
        EXPECT_FALSE(spell.WordAcceptable("Kesto")) << c.what;
        spell.SetConfigurationOptions(TAddictSpell::DefaultOptions());
        spell.AddToUserDictionary("Kesto");
        EXPECT_TRUE(spell.WordAcceptable("Kesto")) << c.what;
    }
}

// Dictionary files that are gone before the first word is looked up (a
// package updated meanwhile) make a missing dictionary: nothing is marked,
// and the check says which dictionary it missed.
TEST_F(SpellEngineTest, DictionaryFilesGoneBeforeTheFirstWordAreAMissingDictionary) {
    const QString folder = Dir.path() + "/prog/";
    QDir().mkpath(folder);
    for (const char* ext : {".aff", ".dic"})
        ASSERT_TRUE(
            QFile::copy(QStringLiteral("/usr/share/hunspell/de_DE") + ext, folder + "de_DE" + ext));
    TAddictSpell spell(Config());
    ASSERT_TRUE(spell.HasDictionary());
    EXPECT_EQ(spell.DictionaryFile(), folder + "de_DE.dic");
    ASSERT_TRUE(QFile::remove(folder + "de_DE.dic"));
    EXPECT_TRUE(spell.WordAcceptable("Hsus"));
    EXPECT_TRUE(spell.Suggest("Hsus").isEmpty());
    EXPECT_FALSE(spell.HasDictionary());
    EXPECT_TRUE(spell.MissingDictionaryMessage().contains(QString::fromUtf8("„de_DE“")));
    EXPECT_TRUE(Messages.Errors.isEmpty()) << Messages.Errors.join('\n').toStdString();
}

// With live spelling on, the dictionary is read in the background from
// the moment the engine is made; whatever comes between that and the
// first word (a new configuration, the engine freed unused, live spelling
// off) leaves the answers of the dictionary in use then.
TEST_F(SpellEngineTest, TheDictionaryReadInTheBackgroundAnswersAsIfReadAtTheFirstWord) {
    const QString empty = Dir.path() + "/leer/";
    QDir().mkpath(empty);
    const auto without = [&](TKtSpellConfig c) {
        c.DictionaryFolders = {empty};
        return c;
    };
    const struct {
        const char* what;
        std::function<void(TAddictSpell&)> between;
        bool dictionary;
    } cases[] = {
        {"nothing", [](TAddictSpell&) {}, true},
        {"a configuration without the dictionary",
         [&](TAddictSpell& s) { s.SetConfig(without(Config())); }, false},
        {"away and back again",
         [&](TAddictSpell& s) {
             s.SetConfig(without(Config()));
             s.SetConfig(Config());
         },
         true},
        {"live spelling switched off",
         [](TAddictSpell& s) {
             s.SetConfigurationOptions(s.ConfigurationOptions() - TSpellOptions{soLiveSpelling});
             TKtSpellConfig c = s.Config();
             s.SetConfig(c);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made and freed before its read is through: nothing waits, nothing
        // is left behind (the leak check sees to that).
        { TAddictSpell unused(Config()); }
        TAddictSpell spell(Config());
        c.between(spell);
        EXPECT_EQ(spell.HasDictionary(), c.dictionary);
        EXPECT_TRUE(spell.WordAcceptable("Haus"));
        EXPECT_EQ(spell.WordAcceptable("Hsus"), !c.dictionary);
        EXPECT_EQ(spell.Suggest("Hsus").contains("Haus"), c.dictionary);
        spell.SetConfigurationOptions(TAddictSpell::DefaultOptions());
    }
    EXPECT_TRUE(Messages.Errors.isEmpty()) << Messages.Errors.join('\n').toStdString();
}

// A read started ahead serves the next engine made when that engine wants
// the same files; an engine that wants others reads its own, and a read
// nobody wanted is not handed to a later engine.
TEST_F(SpellEngineTest, AReadStartedAheadServesOnlyAnEngineOfTheSameDictionary) {
    const QString folder = Dir.path() + "/klein/";
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy("/usr/share/hunspell/de_DE.aff", folder + "de_DE.aff"));
    Write(folder + "de_DE.dic", "1\nHsus\n");
    TKtSpellConfig small = Config();
    small.DictionaryFolders.prepend(folder);
    const struct {
        const char* what;
        const TKtSpellConfig* ahead;
        const TKtSpellConfig* engine;
        bool small;
    } cases[] = {
        {"the same small dictionary", &small, &small, true},
        {"ahead the small one, the engine the system's", &small, nullptr, false},
        {"ahead the system's, the engine the small one", nullptr, &small, true},
    };
    const TKtSpellConfig system = Config();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TAddictSpell::ReadAhead(c.ahead ? *c.ahead : system);
        TAddictSpell spell(c.engine ? *c.engine : system);
        EXPECT_EQ(spell.WordAcceptable("Hsus"), c.small);
        EXPECT_EQ(spell.WordAcceptable("Haus"), !c.small);
        // What the first engine did not take is gone: the next one reads
        // its own.
        TAddictSpell next(system);
        EXPECT_FALSE(next.WordAcceptable("Hsus"));
    }
    // Nothing is read ahead with live spelling switched off in the
    // configuration file: the engine made later reads the files as they
    // are then.
    TAddictSpell off(small);
    off.SetConfigurationOptions(off.ConfigurationOptions() - TSpellOptions{soLiveSpelling});
    TAddictSpell::ReadAhead(small);
    Write(folder + "de_DE.dic", "1\nGsrten\n");
    TAddictSpell later(small);
    EXPECT_TRUE(later.WordAcceptable("Gsrten"));
    EXPECT_FALSE(later.WordAcceptable("Hsus"));
}

TEST_F(SpellEngineTest, AUserListThatCannotBeReadIsNeverOverwritten) {
    const struct {
        const char* name;
        bool folder;
        QByteArray bytes;
        bool message;
    } cases[] = {
        {"a folder", true, {}, true},
        {"binary bytes", false, QByteArray("Kesto\0\x01\x02", 8), true},
        {"a line in another code page", false, "Anna\nSch\xFCler\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Dir.path() + "/user").removeRecursively();
        Messages.Errors.clear();
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(UserList()));
        else
            Write(UserList(), c.bytes);
        TAddictSpell spell(Config());
        EXPECT_FALSE(spell.UserWordListWritable());
        EXPECT_EQ(Messages.Errors.size(), c.message ? 1 : 0);
        // The readable lines are used.
        if (!c.folder && !c.message) {
            EXPECT_EQ(spell.UserWords(), QStringList{"Anna"});
        }
        // The word counts for the run, the file stays as it was.
        EXPECT_FALSE(spell.AddToUserDictionary("Kesto"));
        EXPECT_TRUE(spell.WordAcceptable("Kesto"));
        if (c.folder)
            EXPECT_TRUE(QFileInfo(UserList()).isDir());
        else
            EXPECT_EQ(ReadAll(UserList()), c.bytes);
    }
}

TEST_F(SpellEngineTest, OptionsLiveInTheConfigurationFile) {
    int told = 0;
    {
        TAddictSpell spell(Config());
        EXPECT_EQ(spell.ConfigurationOptions(), TAddictSpell::DefaultOptions());
        spell.AddConfigurationChanged(this, [&](TAddictSpell*) { ++told; });
        spell.SetConfigurationOptions(spell.ConfigurationOptions() - TSpellOptions{soLiveSpelling});
        EXPECT_EQ(told, 1);
        spell.RemoveConfigurationChanged(this);
        spell.SetConfigurationOptions(spell.ConfigurationOptions());
        EXPECT_EQ(told, 1);
    }
    TAddictSpell again(Config());
    EXPECT_FALSE(again.ConfigurationOptions().contains(soLiveSpelling));
    EXPECT_TRUE(again.ConfigurationOptions().contains(soLiveCorrect));
    // The structure's own switch is only the default of a file without it.
    TKtSpellConfig c = Config();
    c.ConfigFile = Dir.path() + "/none.cfg";
    c.LiveSpelling = false;
    EXPECT_FALSE(TAddictSpell(c).ConfigurationOptions().contains(soLiveSpelling));
}

TEST_F(SpellEngineTest, AutomaticCorrectionsInTheLearningDictionary) {
    {
        TAddictSpell spell(Config());
        QString to;
        EXPECT_FALSE(spell.WordHasCorrection("Hsus", to));
        EXPECT_TRUE(spell.AddAutoCorrection("Hsus", "Haus"));
        EXPECT_TRUE(spell.WordHasCorrection("Hsus", to));
        EXPECT_EQ(to, QStringLiteral("Haus"));
    }
    EXPECT_EQ(ReadAll(Dir.path() + "/user/anna_sp.adl"), QByteArray("Hsus\tHaus\n"));
    QString to;
    EXPECT_TRUE(TAddictSpell(Config()).WordHasCorrection("Hsus", to));
    EXPECT_EQ(to, QStringLiteral("Haus"));
}

TEST_F(SpellEngineTest, WithoutADictionaryNothingIsMarkedAndTheCheckSaysWhich) {
    TKtSpellConfig c = Config();
    c.DictionaryFolders = {Dir.path() + "/empty/"};
    TAddictSpell spell(c);
    EXPECT_FALSE(spell.HasDictionary());
    EXPECT_TRUE(spell.WordAcceptable("Hsus"));
    StringParser parser("Das Hsus");
    SpellDriver driver;
    spell.CheckParser(parser, ctAll);
    EXPECT_TRUE(driver.Asked.isEmpty());
    ASSERT_EQ(Messages.Errors.size(), 1);
    EXPECT_TRUE(Messages.Errors[0].contains(QString::fromUtf8("„de_DE“")));
    EXPECT_TRUE(Messages.Errors[0].contains(Dir.path() + "/empty/"));
}

TEST_F(SpellEngineTest, TheCheckDialogWalk) {
    TAddictSpell spell(Config());
    StringParser parser(
        QString::fromUtf8("Das Hsus ist schön, das das Hsus Kesto Hsus. Ende Gsrten"));
    SpellDriver driver;
    QStringList captions;
    int step = 0;
    driver.OnDialog = [&](TSpellCheckDialog& d) {
        captions << d.CaptionText();
        switch (step++) {
        case 0: // the first "Hsus": change it to the first suggestion
            EXPECT_TRUE(d.Suggestions().contains("Haus"));
            d.ChangeTo()->setText("Haus");
            d.Button(TSpellDialogAction::Change)->click();
            break;
        case 1: // "das das": delete the second
            d.Button(TSpellDialogAction::Change)->click();
            break;
        case 2: // the next "Hsus": change all to "Maus"
            d.ChangeTo()->setText("Maus");
            d.Button(TSpellDialogAction::ChangeAll)->click();
            break;
        case 3: // "Kesto": add (the last "Hsus" changes without a question)
            d.Button(TSpellDialogAction::Add)->click();
            break;
        default:
            d.Button(TSpellDialogAction::Cancel)->click();
        }
    };
    spell.CheckParser(parser, ctAll);
    EXPECT_EQ(driver.Asked, (QStringList{"Hsus", "das", "Hsus", "Kesto", "Gsrten"}));
    EXPECT_EQ(captions.value(0), QString::fromUtf8("Nicht im Wörterbuch:"));
    EXPECT_EQ(captions.value(1), QStringLiteral("Doppeltes Wort:"));
    EXPECT_EQ(parser.Text,
              QString::fromUtf8("Das Haus ist schön, das Maus Kesto Maus. Ende Gsrten"));
    EXPECT_EQ(parser.Ignored, QStringList{"12:Kesto"});
    EXPECT_TRUE(spell.WordAcceptable("Kesto"));
    // Cancelled: no message at the end.
    EXPECT_TRUE(Messages.Plain.isEmpty());
    EXPECT_EQ(spell.CheckDialog(), nullptr);
}

// Abbreviations the dictionary lists with their full stop ("Nr.", "Dr.",
// "bzw.") are no error where a full stop follows them; an unknown word
// stays one before a full stop too, and an abbreviation without its stop
// is asked about.
TEST_F(SpellEngineTest, AbbreviationsBeforeTheirFullStopAreKnown) {
    TAddictSpell spell(Config());
    const struct {
        const char* word;
        bool known;
    } cases[] = {{"Nr", true},    {"Dr", true},   {"bzw", true},     {"usw", true}, {"Tel", true},
                 {"Hsus", false}, {"Hsu", false}, {"Stellv", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(spell.KnownWithFullStop(QString::fromUtf8(c.word)), c.known) << c.word;
    SpellDriver driver;
    driver.OnDialog = [](TSpellCheckDialog& d) { d.Button(TSpellDialogAction::Ignore)->click(); };
    StringParser parser(QString::fromUtf8("Nr. 5 bei Dr. Hsu bzw. Hsus. Nr 6 Tel. Hsus Tel"));
    spell.CheckParser(parser, ctAll);
    EXPECT_EQ(driver.Asked, (QStringList{"Hsu", "Hsus", "Nr", "Hsus", "Tel"}));
}

TEST_F(SpellEngineTest, SmartCheckTakesTheSelectionOrWrapsAround) {
    TAddictSpell spell(Config());
    SpellDriver driver;
    driver.OnDialog = [](TSpellCheckDialog& d) { d.Button(TSpellDialogAction::Ignore)->click(); };
    {
        StringParser parser("Eins Hsus Zwei Gsrten Drei Mzus");
        parser.SelStart = 10;
        parser.SelEnd = 21;
        spell.CheckParser(parser, ctSmart);
        EXPECT_EQ(driver.Asked, QStringList{"Gsrten"});
    }
    driver.Asked.clear();
    {
        StringParser parser("Eins Hsus Zwei Gsrten Drei Mzus");
        parser.Pos = parser.SelStart = parser.SelEnd = 15;
        spell.CheckParser(parser, ctSmart);
        EXPECT_EQ(driver.Asked, (QStringList{"Gsrten", "Mzus", "Hsus"}));
    }
    // Finished, not cancelled: the end is told.
    EXPECT_EQ(Messages.Plain.value(0),
              QString::fromUtf8("Die Rechtschreibprüfung ist abgeschlossen."));
}

TEST_F(SpellEngineTest, SuggestionMenu) {
    TAddictSpell spell(Config());
    SpellDriver driver;
    QStringList entries;
    QString choose = "Haus";
    driver.OnMenu = [&](QMenu& m) {
        entries = SpellDriver::Entries(m);
        if (QAction* a = SpellDriver::FindAction(m, choose))
            a->trigger();
        else
            m.close();
    };
    StringParser parser("Das Hsus");
    parser.Pos = parser.SelStart = 4;
    parser.SelEnd = 8;
    EXPECT_EQ(
        spell.ShowPopupMenu(parser, {spIgnoreAll, spAdd, spAutoCorrect, spDialog}, 0, 0, "Hsus"),
        spReplace);
    EXPECT_EQ(parser.Text, QStringLiteral("Das Haus"));
    EXPECT_TRUE(entries.contains("Haus"));
    EXPECT_FALSE(entries.contains("Ignorieren"));
    EXPECT_TRUE(entries.contains("Alle ignorieren"));
    EXPECT_TRUE(entries.contains("AutoKorrektur"));
    EXPECT_TRUE(entries.contains(QString::fromUtf8("Rechtschreibprüfung...")));

    // "Add" writes the user's list.
    choose = QString::fromUtf8("Hinzufügen");
    StringParser kesto("Kesto");
    kesto.SelEnd = 5;
    EXPECT_EQ(spell.ShowPopupMenu(kesto, {spAdd}, 0, 0, "Kesto"), spAdd);
    EXPECT_EQ(ReadAll(UserList()), QByteArray("Kesto\n"));
    EXPECT_TRUE(TAddictSpell(Config()).WordAcceptable("Kesto"));
    // Nothing chosen.
    choose.clear();
    EXPECT_EQ(spell.ShowPopupMenu(kesto, {spAdd}, 0, 0, "Gsrten"), spCancel);
    EXPECT_EQ(driver.Menus, 3);
}

TEST_F(SpellEngineTest, SettingsDialogStoresOptionsAndTheWordList) {
    TAddictSpell spell(Config());
    spell.AddToUserDictionary("Kesto");
    spell.AddToUserDictionary("Anna");
    int told = 0;
    spell.AddConfigurationChanged(this, [&](TAddictSpell*) { ++told; });
    SpellDriver driver;
    driver.OnSettings = [](TSpellSettingsDialog& d) {
        EXPECT_TRUE(d.OptionBox(soLiveSpelling)->isChecked());
        EXPECT_EQ(d.OptionBox(soLiveSpelling)->text(),
                  QString::fromUtf8("Rechtschreibung während der Eingabe prüfen"));
        d.OptionBox(soLiveSpelling)->setChecked(false);
        d.WordList()->item(0)->setSelected(true);
        d.RemoveButton()->click();
        d.OkButton()->click();
    };
    EXPECT_TRUE(spell.Setup(nullptr));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(spell.ConfigurationOptions().contains(soLiveSpelling));
    EXPECT_EQ(ReadAll(UserList()), QByteArray("Anna\n"));
    EXPECT_FALSE(spell.WordAcceptable("Kesto"));
    EXPECT_FALSE(TAddictSpell(Config()).ConfigurationOptions().contains(soLiveSpelling));
    // Cancel changes nothing.
    driver.OnSettings = [](TSpellSettingsDialog& d) { d.reject(); };
    EXPECT_FALSE(spell.Setup(nullptr));
    EXPECT_EQ(told, 1);
}

} // namespace
} // namespace kesto::platform
