// The coupling of the German Hunspell engine to editors: marks after
// checking, live spelling switched per instance and by the options,
// linking and unlinking, "ignore all", the editor parser's skipping of
// unchecked paragraphs and hidden text, the suggestion menu, the check
// dialog, automatic correction, the start hook and the thesaurus; and
// editors that go while a menu or dialog of theirs is open.
#include "engine/accessories/spell_coupling.h"

#include "engine/editor/editor_text_fixture.h"

#include "engine/editor/editor_environment.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_cache.h"
#include "engine/model/char_attr.h"
#include "engine/model/char_attr_interface.h"
#include "platform/spell/spell_rules.h"

#include "qt_printers.h"
#include "recording_message_presenter.h"
#include "spell_dialog_driver.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using kesto::platform::TKtSpellConfig;
using kesto::platform::TSpellCheckDialog;
using kesto::platform::TSpellDialogAction;
using kesto::platform::TSpellOptions;
using kesto::test::SpellDriver;

// Accepted and ignored words carry the same flag, so the tests cannot tell the two apart by their
// marks.
constexpr uint32_t kIgnored = WPCharFlagSpellChecked;
constexpr uint32_t kMisspelt = WPCharFlagMisspelled;

// Builds a German engine on files in a temporary folder and a coupling that is not yet tied to
// anything. Link makes the editor, hands the engine to the coupling and adds the editor, after
// which the words are marked; tests that need an unlinked editor call Make instead. Results are
// read from the SpellMarks of the paragraphs, mostly as a string of letters. Menus and dialogs are
// answered by a SpellDriver, whose handlers have to be set before the action that opens them.
class SpellCouplingTest : public testing::EditorTextTest {
protected:
    void SetUp() override {
        TKtSpellConfig c;
        // What the engine writes goes below the temporary folder, so no run sees words learned by
        // another. The main dictionary comes from the system, so de_DE must be installed there.
        c.ConfigFile = Dir.path() + "/user/KestoRechtschreibung.cfg";
        c.LearningDictionary = Dir.path() + "/user/anna_sp.adl";
        c.DictionaryFolders = {"/usr/share/hunspell/"};
        c.MainDictionaries = {"de_DE"};
        c.CustomDictionaries = {"anna_sp.adu"};
        // Kept so that a test can build a second engine on the same files and see what the first
        // one saved.
        Config = c;
        Spell = std::make_unique<TAddictSpell>(c);
    }
    // A shown editor with the paragraphs, linked to a coupling that uses
    // the engine.
    void Link(const QStringList& pars) {
        // The text is there before the link, so linking itself has to check the paragraphs that
        // already exist.
        Make(pars);
        Coupling.SetAddictSpell(Spell.get());
        Coupling.AddLiveControl(edit.get());
    }
    // The marks of the word at pos of paragraph n: "m" misspelt, "i"
    // ignored or checked, "-" none, one letter per character.
    QString Marks(int n, int pos, int len) {
        QString out;
        TParagraph* p = Top(n);
        for (int i = pos; i < pos + len; ++i) {
            // The misspelt flag is asked first: a character with both flags reads as "m".
            const uint32_t a = p->SpellMarks.At(i);
            out += (a & kMisspelt) ? u'm' : (a & kIgnored) ? u'i' : u'-';
        }
        return out;
    }
    bool AnyMark() {
        for (TParagraph* p = Body()->FirstPar(); p; p = p->globalnext())
            for (int i = 0; i < p->CharCount; ++i)
                if (p->SpellMarks.At(i) & (kIgnored | kMisspelt)) return true;
        return false;
    }
    // Characters of paragraph n set as hidden text.
    void Hide(int n, int pos, int len) {
        TParagraph* p = Top(n);
        TWPAttrCache* cache = Doc()->RTFProps()->Attributes();
        for (int i = pos; i < pos + len; ++i) {
            TWPCharAttr ca;
            // The low 24 bits of a CharAttr entry are the index into the attribute cache; the top
            // byte holds other things and is put back unchanged below.
            cache->GetCharAttr(p->CharAttr[size_t(i)] & 0xFFFFFF, ca);
            const int bit = 1 << int(afsHidden);
            // The bit goes into both the mask and the ON value, and is or-ed in so that the
            // character's other styles stay.
            ca.SetCode(WPAT_CharStyleMask, ca.Value(WPAT_CharStyleMask) | bit);
            ca.SetCode(WPAT_CharStyleON, ca.Value(WPAT_CharStyleON) | bit);
            p->CharAttr[size_t(i)] =
                (p->CharAttr[size_t(i)] & 0xFF000000u) | uint32_t(cache->GetIndex(ca));
        }
    }
    // A right click on a character of paragraph n; false when the word
    // event took it (no other menu). The suggestion menu opens right after.
    bool RightClick(int n, int pos) {
        // The result is only whether the click goes onwards. The menu needs the event loop, so
        // Pump has to run before a test looks at what the menu did.
        const bool onwards = edit->DoMouseDownWord(Top(n), pos, 10, 10, {}, mbRight);
        testing::Pump(5);
        return onwards;
    }

    // Members are destroyed from the last to the first: the coupling goes before the engine it
    // points to, and the folder after both.
    QTemporaryDir Dir;
    kesto::test::TRecordingMessagePresenter Messages;
    kesto::test::ScopedMessagePresenter Scope{&Messages};
    TKtSpellConfig Config;
    std::unique_ptr<TAddictSpell> Spell;
    TWPTAddict Coupling;
};

TEST_F(SpellCouplingTest, CheckingMarksTheWordsTheDictionaryLacks) {
    // The umlaut counts as one character, so "Schülerinnen" fills 14 to 25 and "Klassenarbeit"
    // starts at 27.
    Link({QString::fromUtf8("Das Haus Hsus Schülerinnen Klassenarbeit groß")});
    const struct {
        int pos, len;
        const char* marks;
    } words[] = {{0, 3, "iii"},
                 {4, 4, "iiii"},
                 {9, 4, "mmmm"},
                 {14, 12, "iiiiiiiiiiii"},
                 {27, 13, "iiiiiiiiiiiii"},
                 {41, 4, "iiii"}};
    for (const auto& w : words)
        EXPECT_EQ(Marks(0, w.pos, w.len), QString::fromLatin1(w.marks)) << w.pos;
    // The blanks between take the mark of a correct word (the paragraph's
    // marks are then a few runs), never the misspelt one.
    EXPECT_EQ(Marks(0, 8, 1), QStringLiteral("i"));
    // This blank directly follows the misspelt word, so it shows that the mark ends with the
    // word's last letter.
    EXPECT_EQ(Marks(0, 13, 1), QStringLiteral("i"));
}

TEST_F(SpellCouplingTest, LiveSpellingPerInstanceAndByTheOptions) {
    Link({"Das Hsus", "Ein Gsrten"});
    TWPTAddictInstance* instance = Coupling.Instance(0);
    ASSERT_TRUE(instance);
    EXPECT_TRUE(instance->LiveSpell());
    // Switching off wipes the marks in all paragraphs, and switching on has to check the whole
    // text again, not just the first paragraph.
    instance->SetLiveSpell(false);
    EXPECT_FALSE(AnyMark());
    instance->SetLiveSpell(true);
    EXPECT_EQ(Marks(0, 4, 4), QStringLiteral("mmmm"));
    EXPECT_EQ(Marks(1, 4, 6), QStringLiteral("mmmmmm"));

    // The options of the engine rule while LiveSpellingOptions is on.
    Spell->SetConfigurationOptions(
        Spell->ConfigurationOptions() -
        TSpellOptions{kesto::platform::soLiveSpelling, kesto::platform::soLiveCorrect});
    EXPECT_FALSE(Coupling.LiveSpelling());
    EXPECT_FALSE(Coupling.LiveCorrect());
    EXPECT_FALSE(instance->LiveSpell());
    EXPECT_FALSE(instance->LiveCorrect());
    EXPECT_FALSE(AnyMark());
    // Only live spelling comes back; the marks return without a call to CheckAgain.
    Spell->SetConfigurationOptions(Spell->ConfigurationOptions() |
                                   TSpellOptions{kesto::platform::soLiveSpelling});
    EXPECT_TRUE(instance->LiveSpell());
    EXPECT_EQ(Marks(0, 4, 4), QStringLiteral("mmmm"));
    // An option that changes an answer marks again: capitals now count.
    edit->Clear();
    // With soUpcase on, words in capitals are accepted whatever they say. Taking the option out
    // turns "HSUS" to misspelt, and putting it back clears it again.
    testing::FillAndFormat(*edit, {"HSUS"}, 12240, 15840, &device);
    Spell->SetConfigurationOptions(Spell->ConfigurationOptions() -
                                   TSpellOptions{kesto::platform::soUpcase});
    EXPECT_EQ(Marks(0, 0, 4), QStringLiteral("mmmm"));
    Spell->SetConfigurationOptions(Spell->ConfigurationOptions() |
                                   TSpellOptions{kesto::platform::soUpcase});
    EXPECT_EQ(Marks(0, 0, 4), QStringLiteral("iiii"));
    // Set directly, the switch no longer follows the options.
    Coupling.SetLiveSpelling(false);
    EXPECT_FALSE(Coupling.LiveSpellingOptions());
    EXPECT_FALSE(AnyMark());
}

TEST_F(SpellCouplingTest, LinkingTwiceKeepsOneInstanceAndUnlinkingGivesTheEventsBack) {
    Make({"Das Hsus"});
    // The three handlers add 1, 100 and 1000, so one sum tells which of them ran and how often.
    // They are set before the link because the coupling saves what it finds there.
    int own = 0;
    edit->Memo()->_3RDPartyOnSpellCheckWord = [&](void*, QString&, TSpellCheckResult&,
                                                  TWPSpellHyphenPositions&, TParagraph*,
                                                  int32_t) { ++own; };
    edit->_3RDParty_OnMouseDownWord = [&](TWPCustomRtfEdit*, TMouseButton, TShiftState, int32_t,
                                          int32_t, TParagraph*, int32_t, int32_t, int32_t, QString&,
                                          uint32_t&, bool&) { own += 100; };
    edit->_3RDParty_AfterCompleteWord = [&](TWPCustomRtfEdit*, char16_t&, bool&) { own += 1000; };
    Coupling.SetAddictSpell(Spell.get());
    Coupling.AddLiveControl(edit.get());
    Coupling.AddLiveControl(edit.get());
    EXPECT_EQ(Coupling.InstanceCount(), 1);
    EXPECT_EQ(Coupling.IndexOfControl(edit.get()), 0);
    // The saved handler runs after the coupling's.
    EXPECT_EQ(own, 2);
    EXPECT_EQ(Marks(0, 4, 4), QStringLiteral("mmmm"));

    Coupling.RemoveLiveControl(edit.get());
    EXPECT_EQ(Coupling.InstanceCount(), 0);
    own = 0;
    QString w = "Hsus";
    TSpellCheckResult r;
    TWPSpellHyphenPositions h{};
    edit->Memo()->_3RDPartyOnSpellCheckWord(nullptr, w, r, h, nullptr, 0);
    // The word is misspelt, yet the result stays empty: only the test's own handler is left in the
    // event.
    EXPECT_TRUE(r.empty());
    uint32_t attr = 0;
    bool abort = false;
    edit->_3RDParty_OnMouseDownWord(edit.get(), mbRight, {}, 0, 0, Top(0), 0, 0, 4, w, attr, abort);
    char16_t c = u' ';
    edit->_3RDParty_AfterCompleteWord(edit.get(), c, abort);
    // 1 + 100 + 1000: each restored handler ran exactly once.
    EXPECT_EQ(own, 1101);
}

TEST_F(SpellCouplingTest, DestroyingALinkedEditorRemovesItsInstance) {
    Link({"Das Hsus"});
    auto second = testing::ShownEditor::Make();
    Coupling.AddLiveControl(second.get());
    EXPECT_EQ(Coupling.InstanceCount(), 2);
    // No RemoveLiveControl comes first; the coupling has to notice the destruction itself. The
    // second editor then moves up to index 0.
    edit.reset();
    EXPECT_EQ(Coupling.InstanceCount(), 1);
    EXPECT_EQ(Coupling.IndexOfControl(second.get()), 0);
    second.reset();
    EXPECT_EQ(Coupling.InstanceCount(), 0);
}

TEST_F(SpellCouplingTest, IgnoreAllClearsEveryWholeWordInAnyCase) {
    // Without this "HSUS" would be accepted from the start and its cleared mark would prove
    // nothing.
    Spell->SetConfigurationOptions(Spell->ConfigurationOptions() -
                                   TSpellOptions{kesto::platform::soUpcase});
    Link({"Hsus HSUS Hsusarbeit", "hsus."});
    EXPECT_EQ(Marks(0, 0, 4) + Marks(0, 5, 4), QStringLiteral("mmmmmmmm"));
    TVerboraControlParser parser(edit.get());
    // Position 4 is just behind the first "Hsus", and SelectWord(4) takes the four characters
    // before it.
    parser.SetPosition(4, 0, kesto::platform::ptCurrent);
    parser.SelectWord(4);
    parser.IgnoreWord(11);
    EXPECT_EQ(Marks(0, 0, 4), QStringLiteral("iiii"));
    EXPECT_EQ(Marks(0, 5, 4), QStringLiteral("iiii"));
    // "Hsusarbeit" only begins with the ignored word, so all ten of its letters stay marked.
    EXPECT_EQ(Marks(0, 10, 10), QStringLiteral("mmmmmmmmmm"));
    EXPECT_EQ(Marks(1, 0, 4), QStringLiteral("iiii"));
    // The parser stands behind the word.
    int x = 0, y = 0;
    parser.GetPosition(x, y);
    EXPECT_EQ(x, 4);
}

TEST_F(SpellCouplingTest, TheParserSkipsUncheckedParagraphsAndHiddenText) {
    Link({"Eins Hsus", "Zwei Gsrten", "Drei Mzus Wxrt"});
    // Takes the second paragraph out of the check, so "Gsrten" must not be asked about.
    Top(1)->ASet(WPAT_ParFlags, 4);
    // Characters 10 to 13 are "Wxrt", a misspelling that only its hiding keeps out of the dialog.
    Hide(2, 10, 4);
    SpellDriver driver;
    driver.OnDialog = [](TSpellCheckDialog& d) { d.Button(TSpellDialogAction::Ignore)->click(); };
    CheckEditorSpelling(Spell.get(), edit.get(), kesto::platform::ctAll);
    EXPECT_EQ(driver.Asked, (QStringList{"Hsus", "Mzus"}));
    // Hidden characters read as blanks.
    TVerboraControlParser parser(edit.get());
    // The parser counts through the whole text with one position for each paragraph end: 9 + 1 +
    // 11 + 1 + 10 = 32, the "W" of the hidden word.
    parser.SetPosition(
        int(QString("Eins Hsus").size() + 1 + QString("Zwei Gsrten").size() + 1 + 10), 0,
        kesto::platform::ptCurrent);
    EXPECT_EQ(parser.GetChar(), u' ');
    EXPECT_TRUE(parser.AtHiddenChar());
}

TEST_F(SpellCouplingTest, TheSuggestionMenuOfAMisspeltWord) {
    Link({"Das Hsus ist alt"});
    StartRecording();
    SpellDriver driver;
    QStringList entries;
    QString choose = "Haus";
    int selStart = -1, selLength = -1;
    // Runs while the menu is open, the only time the selection can be seen. It reads choose by
    // reference, so the later part of the test picks another entry with the same handler.
    driver.OnMenu = [&](QMenu& m) {
        entries = SpellDriver::Entries(m);
        selStart = edit->SelStart();
        selLength = edit->SelLength();
        if (QAction* a = SpellDriver::FindAction(m, choose))
            a->trigger();
        else
            m.close();
    };
    // The default menu has every entry; the window takes "ignore" out.
    TSpellPopupOptions menu = Coupling.LiveMenuOptions();
    menu.erase(kesto::platform::spIgnore);
    Coupling.SetLiveMenuOptions(menu);
    EXPECT_FALSE(RightClick(0, 5)); // aborted: no other menu
    // The word was selected while the menu showed.
    EXPECT_EQ(selStart, 4);
    EXPECT_EQ(selLength, 4);
    EXPECT_TRUE(entries.contains("Haus"));
    EXPECT_FALSE(entries.contains("Ignorieren"));
    EXPECT_EQ(Top(0)->Text(), QStringLiteral("Das Haus ist alt"));
    // The replacement is marked as correct at once, without a new check being asked for.
    EXPECT_EQ(Marks(0, 4, 4), QStringLiteral("iiii"));
    EXPECT_FALSE(edit->TextCursor()->IsSelected());
    // The cursor ends behind the new word, 4 + 4, and a single Undo takes the whole replacement
    // back.
    EXPECT_EQ(edit->CPPosition(), 8);
    EXPECT_TRUE(edit->Undo());
    EXPECT_EQ(Top(0)->Text(), QStringLiteral("Das Hsus ist alt"));

    // A correct word opens no suggestion menu.
    const int menus = driver.Menus;
    // The click goes onwards here, so the editor's ordinary menu keeps its chance on a correct
    // word.
    EXPECT_TRUE(RightClick(0, 0));
    EXPECT_EQ(driver.Menus, menus);

    // "Add" writes the user's list; a new engine knows the word.
    edit->Clear();
    testing::FillAndFormat(*edit, {"Kesto ist neu"}, 12240, 15840, &device);
    Coupling.Instance(0)->CheckAgain();
    EXPECT_EQ(Marks(0, 0, 5), QStringLiteral("mmmmm"));
    choose = QString::fromUtf8("Hinzufügen");
    RightClick(0, 1);
    // Adding a word only removes its marks; the "i" comes with the next check.
    EXPECT_EQ(Marks(0, 0, 5), QStringLiteral("-----"));
    QFile list(Dir.path() + "/user/anna_sp.adu");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), QByteArray("Kesto\n"));
    // A second engine on the same configuration can know the word only from the saved file, as it
    // shares no memory with the first.
    EXPECT_TRUE(TAddictSpell(Config).WordAcceptable("Kesto"));
    Coupling.Instance(0)->CheckAgain();
    EXPECT_EQ(Marks(0, 0, 5), QStringLiteral("iiiii"));
}

TEST_F(SpellCouplingTest, TheCheckDialogChangesAndMovesTheEndLimit) {
    Link({"Hsus Gsrten Mzus"});
    StartRecording();
    // "Hsus Gsrten" selected: the check keeps inside it, however long the
    // replacement.
    edit->SetSelPosLen(0, 11, false);
    SpellDriver driver;
    driver.OnDialog = [](TSpellCheckDialog& d) {
        if (d.NotFoundWord() == "Hsus") {
            EXPECT_TRUE(d.Suggestions().contains("Haus"));
            // Typed in rather than picked, to get a word four characters longer. The end of the
            // check must move from 11 to 15 with it, or "Gsrten", now at 9 to 14, would no longer
            // fit inside.
            d.ChangeTo()->setText(QString::fromUtf8("Häuschen"));
            d.Button(TSpellDialogAction::Change)->click();
        } else {
            d.Button(TSpellDialogAction::Ignore)->click();
        }
    };
    CheckEditorSpelling(Spell.get(), edit.get(), kesto::platform::ctSmart);
    EXPECT_EQ(driver.Asked, (QStringList{"Hsus", "Gsrten"}));
    EXPECT_EQ(Top(0)->Text(), QString::fromUtf8("Häuschen Gsrten Mzus"));
    EXPECT_EQ(Marks(0, 9, 6), QStringLiteral("iiiiii"));
    // "Mzus" lies behind the selection: it was never asked about and keeps its marks from live
    // spelling.
    EXPECT_EQ(Marks(0, 16, 4), QStringLiteral("mmmm"));
    EXPECT_EQ(Messages.Plain.size(), 1); // the end is told
}

TEST_F(SpellCouplingTest, AnAutomaticCorrectionFollowsTheCompletedWord) {
    Link({""});
    Spell->AddAutoCorrection("Hsus", "Haus");
    // The blank at the end matters: it completes "Hsus" and so sets off the correction.
    for (QChar ch : QStringLiteral("Das Hsus ")) {
        char16_t k = ch.unicode();
        edit->KeyPress(k);
    }
    // Typed keys may still wait in the input buffer, so it is emptied before the text is read.
    edit->FlushInputBuffer();
    EXPECT_EQ(Top(0)->Text(), QStringLiteral("Das Haus "));
    // Switched off: the word stays.
    Coupling.SetLiveCorrect(false);
    for (QChar ch : QStringLiteral("Hsus ")) {
        char16_t k = ch.unicode();
        edit->KeyPress(k);
    }
    edit->FlushInputBuffer();
    EXPECT_EQ(Top(0)->Text(), QStringLiteral("Das Haus Hsus "));
}

TEST_F(SpellCouplingTest, TheStartHookOnAnEditorNeverLinked) {
    Make({"Das Hsus"});
    ASSERT_FALSE(Coupling.AddictSpell());
    // Even the stop command makes an engine when the coupling has none, but it links no editor and
    // marks nothing.
    Coupling.DoSpellCheck(edit.get(), wpStopSpellAsYouGo);
    ASSERT_TRUE(Coupling.AddictSpell());
    // The editor owns this engine as its QObject parent, so the coupling must drop its pointer
    // when the editor is destroyed.
    EXPECT_EQ(Coupling.AddictSpell()->parent(), edit.get());
    EXPECT_EQ(Coupling.InstanceCount(), 0);
    EXPECT_FALSE(AnyMark());
    EXPECT_EQ(Top(0)->Text(), QStringLiteral("Das Hsus"));
    Coupling.DoSpellCheck(edit.get(), wpStartSpellAsYouGo);
    EXPECT_EQ(Coupling.InstanceCount(), 1);
    EXPECT_EQ(Marks(0, 4, 4), QStringLiteral("mmmm"));
    // The engine made for the editor goes with it, and the coupling forgets it.
    edit.reset();
    EXPECT_FALSE(Coupling.AddictSpell());
    EXPECT_EQ(Coupling.InstanceCount(), 0);
}

TEST_F(SpellCouplingTest, TheUnitRegistersTheCouplingWithTheEnvironment) {
    VerboraSpellCouplingStartup();
    TVerboraEnviroment* env = GlobalEditorEnvironment();
    ASSERT_TRUE(env);
    EXPECT_EQ(env->SpellEngine, GlobalSpellCoupling());
    ASSERT_TRUE(env->SpellEngine_OnStartSpellcheck);
    Make({"Das Hsus"});
    // Goes through the environment's hook to the global coupling; the fixture's own coupling takes
    // no part.
    edit->StartSpellCheck(wpStartSpellAsYouGo);
    EXPECT_EQ(GlobalSpellCoupling()->InstanceCount(), 1);
    // Called with the editor still linked, so the shutdown has to unlink it. A handler left in the
    // editor would call into a coupling that is gone.
    VerboraSpellCouplingShutdown();
    EXPECT_FALSE(env->SpellEngine);
    EXPECT_FALSE(env->SpellEngine_OnStartSpellcheck);
    // The editor outlives the coupling and keeps no handler of it.
    EXPECT_FALSE(edit->Memo()->_3RDPartyOnSpellCheckWord);
    EXPECT_FALSE(edit->_3RDParty_OnMouseDownWord);
}

TEST_F(SpellCouplingTest, TheThesaurusReplacesTheWord) {
    Make({"Das Haus ist alt"});
    TAddictThesaurus thesaurus;
    StartRecording();
    SpellDriver driver;
    driver.OnThesaurus = [](kesto::platform::TThesaurusDialog& d) {
        QList<QListWidgetItem*> found;
        // Choosing a meaning fills the list of synonyms, so the rows are tried in turn until one
        // offers the word. The match is on the beginning only, as an entry may hold more text
        // after it.
        for (int i = 0; i < d.Meanings()->count() && found.isEmpty(); ++i) {
            d.Meanings()->setCurrentRow(i);
            found = d.Synonyms()->findItems(QString::fromUtf8("Gebäude"), Qt::MatchStartsWith);
        }
        ASSERT_FALSE(found.isEmpty());
        d.Synonyms()->setCurrentItem(found.first());
        d.ReplaceButton()->click();
    };
    // Position 6 is inside "Haus" with nothing selected; the lookup has to find both ends of the
    // word itself.
    edit->SetCPPosition(6);
    LookupEditorThesaurus(&thesaurus, edit.get());
    EXPECT_EQ(Top(0)->Text(), QString::fromUtf8("Das Gebäude ist alt"));
}

TEST_F(SpellCouplingTest, AnEditorThatGoesWhileItsMenuOrDialogIsOpen) {
    Link({"Das Hsus"});
    SpellDriver driver;
    // The editor dies inside the menu's own event, so whatever runs after the menu closes must not
    // touch it again.
    driver.OnMenu = [&](QMenu& m) {
        edit.reset();
        m.close();
    };
    RightClick(0, 5);
    EXPECT_EQ(Coupling.InstanceCount(), 0);

    Link({"Das Hsus Gsrten"});
    // No button is pressed: losing the editor alone has to end the check, and "Gsrten" is never
    // reached.
    driver.OnDialog = [&](TSpellCheckDialog&) { edit.reset(); };
    CheckEditorSpelling(Spell.get(), edit.get(), kesto::platform::ctAll);
    EXPECT_EQ(driver.Asked, QStringList{"Hsus"});
    EXPECT_EQ(Coupling.InstanceCount(), 0);
}

} // namespace
} // namespace verbora
