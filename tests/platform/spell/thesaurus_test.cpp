// The thesaurus over the system's German MyThes data: meanings and
// synonyms, and the lookup dialog replacing the word.
#include "platform/spell/thesaurus.h"

#include "recording_message_presenter.h"
#include "spell_dialog_driver.h"
#include "string_parser.h"

#include <QLineEdit>
#include <QListWidget>

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace kesto::platform {
namespace {

using kesto::test::SpellDriver;
using kesto::test::StringParser;

TEST(Thesaurus, SynonymsOfAGermanWord) {
    TAddictThesaurus thesaurus;
    // Everything below needs the system's thesaurus data, so the test stops here without it.
    ASSERT_TRUE(thesaurus.HasThesaurus());
    QStringList all;
    // Synonyms are gathered over all meanings, since the test does not depend on which meaning
    // holds them.
    for (const ThesaurusMeaning& m : thesaurus.Lookup("Haus"))
        all << m.Synonyms;
    EXPECT_TRUE(all.contains(QString::fromUtf8("Gebäude (Oberbegriff)")))
        << all.join(", ").toStdString();
    EXPECT_TRUE(all.contains(QString::fromUtf8("Eigenheim")));
    EXPECT_TRUE(thesaurus.Lookup("Hsus").empty());
    // An absurdly long word must simply find nothing.
    EXPECT_TRUE(thesaurus.Lookup(QString(10000, u'a')).empty());
}

TEST(Thesaurus, RemarksInBracketsAreNoPartOfTheWord) {
    const struct {
        const char* synonym;
        const char* word;
    } cases[] = {{"Gebäude (Oberbegriff)", "Gebäude"},
                 {"Bude (ugs.)", "Bude"},
                 {"(eingeschossiges) Haus", "Haus"},
                 {"Haus", "Haus"},
                 {"a (b (c)) d", "a d"}};
    // In "a (b (c)) d" the inner bracket must not end the remark early, and the blanks on both
    // sides of it become one: "a d".
    for (const auto& c : cases)
        EXPECT_EQ(ThesaurusReplacementText(QString::fromUtf8(c.synonym)),
                  QString::fromUtf8(c.word));
}

TEST(Thesaurus, TheDialogReplacesTheWord) {
    // Messages go to this recorder while the scope object lives, so the test can count them
    // instead of showing them.
    kesto::test::TRecordingMessagePresenter messages;
    kesto::test::ScopedMessagePresenter scope(&messages);
    TAddictThesaurus thesaurus;
    SpellDriver driver;
    QStringList meanings;
    // Runs while the lookup below has its dialog open and plays the user's part.
    driver.OnThesaurus = [&](TThesaurusDialog& d) {
        for (int i = 0; i < d.Meanings()->count(); ++i)
            meanings << d.Meanings()->item(i)->text();
        // Picking "Gebäude (Oberbegriff)" leaves the remark out.
        QList<QListWidgetItem*> found;
        // The synonym list follows the selected meaning, so the rows are tried in turn until one
        // offers the word.
        for (int i = 0; i < d.Meanings()->count() && found.isEmpty(); ++i) {
            d.Meanings()->setCurrentRow(i);
            found = d.Synonyms()->findItems(QString::fromUtf8("Gebäude"), Qt::MatchStartsWith);
        }
        // A failed ASSERT leaves this lambda, not the whole test.
        ASSERT_FALSE(found.isEmpty());
        d.Synonyms()->setCurrentItem(found.first());
        // Selecting the synonym fills the edit field with its text, already without the remark.
        EXPECT_EQ(d.ReplaceWith()->text(), QString::fromUtf8("Gebäude"));
        d.ReplaceButton()->click();
    };
    StringParser parser("Das Haus ist alt");
    // Index 6 is the "u" of "Haus" (4 to 7), so the lookup has to find the word's start and end
    // itself.
    parser.Pos = 6; // inside the word
    thesaurus.LookupParser(parser);
    EXPECT_FALSE(meanings.isEmpty());
    EXPECT_EQ(parser.Text, QString::fromUtf8("Das Gebäude ist alt"));

    // A word it does not know is said, nothing is replaced.
    StringParser unknown("Hsus");
    thesaurus.LookupParser(unknown);
    EXPECT_EQ(unknown.Text, QStringLiteral("Hsus"));
    // Exactly one plain message in total, so the successful lookup before gave none.
    EXPECT_EQ(messages.Plain.size(), 1);
    // No thesaurus at all.
    TAddictThesaurus none({"/nonexistent"}, "th_de_DE_v2");
    EXPECT_FALSE(none.HasThesaurus());
    none.LookupParser(parser);
    // A missing thesaurus is reported as an error, apart from the plain message for an unknown
    // word.
    EXPECT_EQ(messages.Errors.size(), 1);
}

} // namespace
} // namespace kesto::platform
