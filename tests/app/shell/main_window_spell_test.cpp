// Spelling in the main window with the system's German dictionary: red
// marks while typing, the suggestion menu on a right click, the check
// dialog of F7, the settings and automatic correction, driven as a user
// would and looked at in pictures.
#include "main_window_fixture.h"
#include "spell_dialog_driver.h"

#include "engine/accessories/spell_coupling.h"
#include "engine/document/data_cursor.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/paragraph.h"
#include "platform/spell/spell_engine.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

constexpr uint32_t kMisspelt = WPCharFlagMisspelled;

class MainWindowSpellTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        QDir().mkpath("/tmp/mw_png");
    }
    // Types text through the editor's key input as the window system does.
    void Type(const QString& text) {
        for (QChar c : text) {
            QCoreApplication::postEvent(Editor(),
                                        new QKeyEvent(QEvent::KeyPress, int(c.toUpper().unicode()),
                                                      Qt::NoModifier, QString(c)));
            PumpEvents(3);
        }
        PumpEvents(10);
    }
    // The words of paragraph n that carry the misspelt mark.
    QStringList Misspelt(int n = 0) {
        QStringList out;
        TParagraph* p = Par(n);
        QString word;
        for (int i = 0; p && i <= p->CharCount; ++i) {
            const bool marked = i < p->CharCount && (p->SpellMarks.At(i) & kMisspelt);
            if (marked)
                word += QChar(p->CharItem[size_t(i)]);
            else if (!word.isEmpty()) {
                out << word;
                word.clear();
            }
        }
        return out;
    }
    bool AnyMark() {
        for (TParagraph* p = Par(0); p; p = p->globalnext())
            for (int i = 0; i < p->CharCount; ++i)
                if (p->SpellMarks.At(i) & (kMisspelt | WPCharFlagSpellChecked)) return true;
        return false;
    }
    QAction* MenuEntry(const QString& text) {
        std::function<QAction*(QMenu*)> find = [&](QMenu* m) -> QAction* {
            for (QAction* a : m->actions()) {
                if (a->text() == text) return a;
                if (a->menu())
                    if (QAction* s = find(a->menu())) return s;
            }
            return nullptr;
        };
        for (QAction* top : Window->menuBar()->actions())
            if (top->menu())
                if (QAction* a = find(top->menu())) return a;
        return nullptr;
    }
    void Choose(const QString& text) {
        QAction* a = MenuEntry(text);
        ASSERT_TRUE(a) << text.toStdString();
        a->trigger();
        PumpEvents(5);
    }
    // A right click on a character of paragraph n.
    bool RightClick(int n, int pos) {
        int32_t k = -1, x = 0, y = 0;
        EXPECT_TRUE(Editor()->Memo()->GetXYPositionAtRTF(nullptr, Par(n), pos, k, x, y,
                                                         {wpUseBaseline, wpCalcScrolling}));
        const QPoint at(x + 2, y - 3);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, Editor()->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(Editor()->viewport(), &e);
        PumpEvents(5);
        return e.isAccepted();
    }
    QString UserList() const {
        return Root() + "/home/data/Kestel Software/Rechtschreibung/" + SessionUserName() +
               "_sp.adu";
    }
};

TEST_F(MainWindowSpellTest, TypingMarksTheMisspeltWordOnly) {
    Open();
    Window->resize(900, 600);
    OpenText({""});
    Type(QString::fromUtf8("Das Hsus ist groß, die Straße nass "));
    Type(QString::fromUtf8("Klassenarbeit der Schülerinnen "));
    EXPECT_EQ(
        Par(0)->Text(),
        QString::fromUtf8("Das Hsus ist groß, die Straße nass Klassenarbeit der Schülerinnen "));
    EXPECT_EQ(Misspelt(), QStringList{"Hsus"});
    Editor()->viewport()->repaint();
    Grab("spell_marks");

    // Correcting it by typing takes the mark away.
    Editor()->SetSelPosLen(5, 1, true);
    Type("a");
    EXPECT_TRUE(Par(0)->Text().startsWith("Das Haus ist"));
    EXPECT_TRUE(Misspelt().isEmpty()) << Misspelt().join(',').toStdString();
}

// File > Open marks the whole text at once, the last page as well as the
// one on screen, with the dictionary the window's checker read while the
// window started.
TEST_F(MainWindowSpellTest, OpeningAFileMarksEveryPage) {
    Open();
    Window->resize(900, 600);
    QByteArray body = "Das Hsus am Anfang.\\par ";
    for (int i = 0; i < 120; ++i)
        body += "Die Klassenarbeit der Sch\\'fclerinnen ist am Montag.\\par ";
    body += "Ein Gsrten am Ende.";
    const QString file = WriteRtf("lang.rtf", body);
    Window->OpenDocument(file);
    PumpEvents();
    ASSERT_GT(Editor()->Memo()->PaintPageCount(), 2);
    int last = 0;
    while (Par(last + 1))
        ++last;
    EXPECT_EQ(last, 121);
    EXPECT_EQ(Misspelt(0), QStringList{"Hsus"});
    EXPECT_TRUE(Misspelt(60).isEmpty()) << Misspelt(60).join(',').toStdString();
    EXPECT_EQ(Misspelt(last), QStringList{"Gsrten"});
    Editor()->viewport()->repaint();
    Grab("spell_open");
}

// A file opened through the window is checked as it is shown: the red
// marks stand at its misspelt words, kept beside the attribute words, which
// stay in their compact form. Typing in a word checks it again, undo brings
// its mark back, and Save writes the same file with the marks as without.
// The third paragraph has more misspelt words than the paragraph's own
// word holds marks for.
TEST_F(MainWindowSpellTest, AnOpenedFileIsMarkedWithoutChangingItsFormatting) {
    Open();
    Window->resize(900, 600);
    const QString file =
        WriteRtf("brief.rtf", "Das Hsus ist alt.\\par Die Klasse faehrt heute ins Heim.\\par "
                              "Im Hsus stehen ein Tsich, ein Stlhu und ein Bcuh.\\par");
    Window->OpenDocument(file);
    PumpEvents();
    Editor()->viewport()->repaint();
    EXPECT_EQ(Misspelt(0), QStringList{"Hsus"});
    EXPECT_EQ(Misspelt(1), QStringList{"faehrt"});
    const QStringList third{"Hsus", "Tsich", "Stlhu", "Bcuh"};
    EXPECT_EQ(Misspelt(2), third);
    for (int n : {0, 1, 2})
        EXPECT_TRUE(Par(n)->CharAttr.IsUniform()) << n;
    Grab("spell_opened_file");

    Editor()->SetSelPosLen(5, 1, true);
    Type("a");
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("Das Haus ist alt."));
    EXPECT_TRUE(Misspelt(0).isEmpty());
    // A word typed wrong in the second paragraph (which starts at 18) is
    // marked once it is left.
    Editor()->SetSelPosLen(18 + 24, 0, true);
    Type("Wlad ");
    Editor()->viewport()->repaint();
    EXPECT_EQ(Par(1)->Text(), QStringLiteral("Die Klasse faehrt heute Wlad ins Heim."));
    EXPECT_EQ(Misspelt(1), (QStringList{"faehrt", "Wlad"}));
    // Into a marked word among others: "Tsich" (the third paragraph starts
    // at 57 now) becomes "Tisch" and loses its mark, the others keep theirs.
    Editor()->SetSelPosLen(57 + 20, 2, true);
    Type("is");
    Editor()->SetSelPosLen(57, 0, true);
    PumpEvents();
    Editor()->viewport()->repaint();
    EXPECT_EQ(Par(2)->Text(), QStringLiteral("Im Hsus stehen ein Tisch, ein Stlhu und ein Bcuh."));
    EXPECT_EQ(Misspelt(2), (QStringList{"Hsus", "Stlhu", "Bcuh"}));
    Grab("spell_opened_file_typed");
    while (Editor()->CanUndo() && Par(0)->Text() != QStringLiteral("Das Hsus ist alt."))
        Editor()->Undo();
    PumpEvents();
    Editor()->viewport()->repaint();
    EXPECT_EQ(Par(1)->Text(), QStringLiteral("Die Klasse faehrt heute ins Heim."));
    EXPECT_EQ(Misspelt(0), QStringList{"Hsus"});
    EXPECT_EQ(Misspelt(1), QStringList{"faehrt"});
    EXPECT_EQ(Par(2)->Text(), QStringLiteral("Im Hsus stehen ein Tsich, ein Stlhu und ein Bcuh."));
    EXPECT_EQ(Misspelt(2), third);
    Grab("spell_opened_file_undone");

    // Saved with the marks and without them: the same bytes.
    Editor()->SetModified(true);
    Window->mnuFileSaveClick();
    const QByteArray marked = ReadFile(file);
    Editor()->StartSpellCheck(wpStopSpellAsYouGo);
    EXPECT_FALSE(AnyMark());
    Editor()->SetModified(true);
    Window->mnuFileSaveClick();
    EXPECT_FALSE(marked.isEmpty());
    EXPECT_EQ(ReadFile(file), marked);
    EXPECT_TRUE(marked.contains("Das Hsus ist alt."));
}

TEST_F(MainWindowSpellTest, RightClickOffersSuggestionsInsteadOfTheTextMenu) {
    Open();
    OpenText({"Das Hsus ist alt"});
    Editor()->ReformatAll(true, true);
    PumpEvents();
    ASSERT_EQ(Misspelt(), QStringList{"Hsus"});
    int textMenus = 0;
    QObject::connect(Window->pmnuText(), &QMenu::aboutToShow, [&] { ++textMenus; });
    SpellDriver driver;
    QStringList entries;
    driver.OnMenu = [&](QMenu& m) {
        if (m.objectName() != "spellSuggestions") {
            m.close();
            return;
        }
        entries = SpellDriver::Entries(m);
        m.grab().save("/tmp/mw_png/spell_menu.png");
        SpellDriver::FindAction(m, "Haus")->trigger();
    };
    RightClick(0, 5);
    EXPECT_TRUE(entries.contains("Haus"));
    EXPECT_FALSE(entries.contains("Ignorieren"));
    EXPECT_TRUE(entries.contains("Alle ignorieren"));
    EXPECT_EQ(textMenus, 0);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("Das Haus ist alt"));
    EXPECT_TRUE(Misspelt().isEmpty());
    // One undo step brings the word back.
    EXPECT_TRUE(Editor()->Undo());
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("Das Hsus ist alt"));

    // On a correct word the text menu shows as before.
    Editor()->ReformatAll(true, true);
    PumpEvents();
    driver.OnMenu = [](QMenu& m) { m.close(); };
    RightClick(0, 1);
    EXPECT_EQ(textMenus, 1);
    Window->pmnuText()->hide();
}

TEST_F(MainWindowSpellTest, F7ChecksWithTheDialog) {
    Open();
    OpenText({"Das Hsus ist Kesto und Gsrten"});
    SpellDriver driver;
    driver.OnDialog = [&](platform::TSpellCheckDialog& d) {
        if (d.NotFoundWord() == "Hsus") {
            d.grab().save("/tmp/mw_png/spell_dialog.png");
            EXPECT_EQ(d.CaptionText(), QString::fromUtf8("Nicht im Wörterbuch:"));
            d.ChangeTo()->setText("Haus");
            d.Button(platform::TSpellDialogAction::Change)->click();
        } else if (d.NotFoundWord() == "Kesto") {
            d.Button(platform::TSpellDialogAction::Add)->click();
        } else {
            d.Button(platform::TSpellDialogAction::Cancel)->click();
        }
    };
    Choose(QString::fromUtf8("&Rechtschreibprüfung"));
    EXPECT_EQ(driver.Asked, (QStringList{"Hsus", "Kesto", "Gsrten"}));
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("Das Haus ist Kesto und Gsrten"));
    EXPECT_TRUE(Ui.Plain.isEmpty()); // cancelled: no message
    QFile list(UserList());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly)) << UserList().toStdString();
    EXPECT_EQ(list.readAll(), QByteArray("Kesto\n"));
    EXPECT_TRUE(Editor()->Undo());
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("Das Hsus ist Kesto und Gsrten"));

    // A new window knows the word.
    Window.reset();
    Open();
    OpenText({"Kesto und Gsrten"});
    Editor()->ReformatAll(true, true);
    PumpEvents();
    EXPECT_EQ(Misspelt(), QStringList{"Gsrten"});
}

TEST_F(MainWindowSpellTest, F7GoesOnAfterAChangeOfAnyLength) {
    // A replacement longer, shorter and as long as the word: each "Ändern"
    // goes on to the next word, and the end is told once all are asked.
    struct Case {
        const char* name;
        const char* text;
        QStringList asked;
        QStringList changes; // "word=replacement"
        const char* result;
    };
    const Case cases[] = {
        {"longer",
         "Das Hsus und der Grten und die Sctule",
         {"Hsus", "Grten", "Sctule"},
         {"Hsus=Häuschen", "Grten=Garten", "Sctule=Schule"},
         "Das Häuschen und der Garten und die Schule"},
        {"shorter",
         "Das Hauus und der Gaarten und die Schhule",
         {"Hauus", "Gaarten", "Schhule"},
         {"Hauus=Haus", "Gaarten=Garten", "Schhule=Schule"},
         "Das Haus und der Garten und die Schule"},
        {"caret in the middle",
         "Das Hsus und der Grten und die Sctule",
         {"Grten", "Sctule", "Hsus"},
         {"Hsus=Haus", "Grten=Garten", "Sctule=Schule"},
         "Das Haus und der Garten und die Schule"},
    };
    Open();
    for (const Case& c : cases) {
        OpenText({QString::fromUtf8(c.text)});
        // F7 starts at the caret and checks the part before it last.
        if (QString::fromUtf8(c.name) == "caret in the middle") Editor()->SetCPPosition(9);
        Ui.Plain.clear();
        SpellDriver driver;
        driver.OnDialog = [&](platform::TSpellCheckDialog& d) {
            for (const QString& change : c.changes)
                if (change.section(u'=', 0, 0) == d.NotFoundWord()) {
                    d.ChangeTo()->setText(change.section(u'=', 1, 1));
                    d.Button(platform::TSpellDialogAction::Change)->click();
                    return;
                }
            d.Button(platform::TSpellDialogAction::Ignore)->click();
        };
        Choose(QString::fromUtf8("&Rechtschreibprüfung"));
        EXPECT_EQ(driver.Asked, c.asked) << c.name;
        EXPECT_EQ(Par(0)->Text(), QString::fromUtf8(c.result)) << c.name;
        EXPECT_EQ(Ui.Plain,
                  QStringList{QString::fromUtf8("Die Rechtschreibprüfung ist abgeschlossen.")})
            << c.name;
    }
}

TEST_F(MainWindowSpellTest, SymbolsAndSignsAreNeverMarked) {
    Open();
    Window->resize(900, 600);
    OpenText({""});
    // Typed as a teacher does in a price list or a form: a symbol stands
    // alone or beside a number.
    Type(QString::fromUtf8("Preis 5 € ☐ Ja ☐ Nein ✂ hier abtrennen § 3 – Hsus "));
    EXPECT_EQ(Misspelt(), QStringList{"Hsus"});
    // Read back from a file as well: the live check of a loaded text.
    OpenText({QString::fromUtf8("€ ☐ ✂ ✓ ★ → 10€ §§ Hsus")});
    Editor()->ReformatAll(true, true);
    PumpEvents();
    EXPECT_EQ(Misspelt(), QStringList{"Hsus"});
    Editor()->viewport()->repaint();
    Grab("spell_symbols");
}

TEST_F(MainWindowSpellTest, WithoutTheDictionaryF7SaysWhichIsMissing) {
    Open();
    OpenText({"Das Hsus"});
    Editor()->ReformatAll(true, true);
    ASSERT_EQ(Misspelt(), QStringList{"Hsus"});
    platform::TKtSpellConfig c = Window->ADSpell->Config();
    const QString empty = Root() + "/leer/";
    QDir().mkpath(empty);
    c.DictionaryFolders = {empty};
    Window->ADSpell->SetConfig(c);
    EXPECT_TRUE(Misspelt().isEmpty());
    SpellDriver driver;
    Choose(QString::fromUtf8("&Rechtschreibprüfung"));
    EXPECT_TRUE(driver.Asked.isEmpty());
    ASSERT_EQ(Ui.Errors.size(), 1);
    EXPECT_TRUE(Ui.Errors[0].contains(QString::fromUtf8("„de_DE“"))) << Ui.Errors[0].toStdString();
}

TEST_F(MainWindowSpellTest, SettingsSwitchLiveSpellingForThisAndNewWindows) {
    Open();
    OpenText({"Das Hsus", "Ein Gsrten"});
    Editor()->ReformatAll(true, true);
    ASSERT_EQ(Misspelt(1), QStringList{"Gsrten"});
    SpellDriver driver;
    bool live = false;
    driver.OnSettings = [&](platform::TSpellSettingsDialog& d) {
        d.OptionBox(platform::soLiveSpelling)->setChecked(live);
        d.grab().save("/tmp/mw_png/spell_settings.png");
        d.OkButton()->click();
    };
    Choose(QString::fromUtf8("Rechtschreibprüfung Einstellungen..."));
    EXPECT_FALSE(AnyMark());
    Type("Hsus ");
    EXPECT_FALSE(AnyMark());

    Window.reset();
    Open();
    OpenText({"Das Hsus"});
    Editor()->ReformatAll(true, true);
    PumpEvents();
    EXPECT_FALSE(AnyMark());
    live = true;
    Choose(QString::fromUtf8("Rechtschreibprüfung Einstellungen..."));
    EXPECT_EQ(Misspelt(), QStringList{"Hsus"});
}

TEST_F(MainWindowSpellTest, AnAutoCorrectionPairReplacesTheWordWhenTypedNext) {
    Open();
    OpenText({"Das Hsus"});
    Editor()->ReformatAll(true, true);
    PumpEvents();
    SpellDriver driver;
    driver.OnMenu = [](QMenu& m) {
        if (QAction* a = SpellDriver::FindAction(m, "AutoKorrektur")) {
            ASSERT_TRUE(a->menu());
            SpellDriver::FindAction(*a->menu(), "Haus")->trigger();
        } else {
            m.close();
        }
    };
    RightClick(0, 5);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("Das Haus"));
    Editor()->SetCPPosition(8);
    Type(" Hsus ");
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("Das Haus Haus "));
    // The pair is the user's for good.
    Window.reset();
    Open();
    QString to;
    EXPECT_TRUE(Window->ADSpell->WordHasCorrection("Hsus", to));
}

} // namespace
