// The main window's data-field answers (the merge walk with protection off)
// and its letterhead commands.
#include "main_window_fixture.h"

#include "app/shell/kt_date.h"
#include "app/shell/school_forms.h"
#include "engine/document/block_contents.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/merge/merge_text.h"

#include <stdexcept>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Name and text go into the markup unescaped, so a quote in the name or an angle bracket in either
// would change the structure that gets loaded.
QByteArray Field(const QString& name, const QString& text) {
    return "<mergefield name=\"" + name.toUtf8() + "\">" + text.toUtf8() + "</mergefield>";
}
QByteArray Native(const QByteArray& divs) {
    return "<!Verbora_Format V=800/>" + divs;
}

// What the merge event saw and answered for one field.
struct Seen {
    QString Name;
    // Modified, Options and Answer are read after the window's handler has returned; Old and
    // Protection are read before it runs.
    bool Modified = false;
    TWPMMInsertTextOptions Options;
    QString Answer;
    QByteArray Old;
    TProtectProp Protection;
};

// A test loads first, then calls Record, then starts the walk, because Record wraps the handler
// that is installed at the moment it is called.
class MainWindowMergeTest : public MainWindowFixture {
protected:
    // Body, header (all pages) and footer (all pages) in the native format.
    void Load(const QByteArray& body, const QByteArray& header = {},
              const QByteArray& footer = {}) {
        Editor()->LoadFromString(Native(body), "VERBORA", true);
        TWPRTFDataCollectionBase* doc = Editor()->GetRTData();
        if (!header.isEmpty())
            doc->Get(wpIsHeader, wpraOnAllPages, QString())->RtfText()->SetAsString(Native(header));
        if (!footer.isEmpty())
            doc->Get(wpIsFooter, wpraOnAllPages, QString())->RtfText()->SetAsString(Native(footer));
        // The layout is rebuilt only once header and footer have their text, so that it covers all
        // three blocks.
        Editor()->ReformatAll(true, false);
    }
    // Records every answer of the window's merge event.
    void Record() {
        // A copy of the handler is kept before the member is overwritten; calling through the
        // member instead would make the recorder call itself. A second Record would wrap the first
        // and store each field twice.
        auto answer = Editor()->OnMailMergeGetText;
        Editor()->OnMailMergeGetText = [this, answer](TWPCustomRtfEdit* e, const QString& name,
                                                      TWPMMInsertTextContents* c) {
            Seen s;
            s.Name = name;
            // This has to be read before the handler runs, since the test later compares the
            // answer with the content the field had until then.
            s.Old = c->OldFormattedText();
            s.Protection = e->ProtectedProp();
            answer(e, name, c);
            s.Modified = c->Modified();
            s.Options = c->Options;
            s.Answer = c->StringValue();
            Answers.push_back(s);
        };
    }
    // Returns the first record of that name, or null if the walk never asked for it. The pointer
    // goes into Answers and is valid only until the next record is added.
    const Seen* Answer(const QString& name) const {
        for (const Seen& s : Answers)
            if (s.Name == name) return &s;
        return nullptr;
    }
    std::vector<Seen> Answers;
};

TEST_F(MainWindowMergeTest, AnswersInBodyHeaderAndFooter) {
    Open();
    // The date fields start as "x", which no expected answer equals, so a field the walk left
    // alone shows up in the comparison.
    Load("<div>" + Field("Datum", "x") + " " + Field("Jahr", "x") + " " +
             Field("Datum@schule", "Schultag") + " " + Field("schueler.Name", "Anna") + "</div>" +
             "<div>" + Field("Klasse", "7b") + " " + Field("Feld", "frei") + "</div>",
         "<div>Kopf " + Field("Monat", "x") + "</div>",
         "<div>Fuss " + Field("Tag", "x") + "</div>");
    Record();
    // Taken before the walk; at the end the same text with only the two dates replaced must come
    // out.
    const QString before = Editor()->text();
    ASSERT_TRUE(before.contains("x x Schultag Anna")) << before.toStdString();
    Editor()->SetLastFileName("/x/Brief.kestodoc");
    Menus().mnuFelderAktualisieren->trigger(); // F5
    PumpEvents();

    struct Case {
        const char* name;
        QString text; // after the walk
        bool answered;
        bool date;
    };
    // Three kinds of name: dates, worked out from the day of the test; names answered with the
    // field's own content; and "Feld", which the handler leaves unanswered.
    const Case cases[] = {
        {"Datum", "05.03.2025", true, true},
        {"Jahr", "2025", true, true},
        {"Monat", "März", true, true},
        {"Tag", "Mittwoch", true, true},
        {"Datum@schule", "Schultag", true, false},
        {"schueler.Name", "Anna", true, false},
        {"Klasse", "7b", true, false},
        {"Feld", "frei", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Editor()->FieldReadText(c.name), c.text);
        const Seen* s = Answer(c.name);
        // An assertion rather than an expectation, because the record is dereferenced right below.
        ASSERT_NE(s, nullptr) << "the walk reaches body, header and footer";
        EXPECT_EQ(s->Modified, c.answered);
        EXPECT_TRUE(s->Protection.empty()) << "protection is off during the walk";
        if (!c.answered) {
            EXPECT_TRUE(s->Options.empty());
            continue;
        }
        EXPECT_TRUE(s->Options.contains(mmIgnoreNewParAttr));
        EXPECT_TRUE(s->Options.contains(mmDeleteUntilFieldEnd));
        if (c.date) {
            EXPECT_EQ(s->Answer, c.text);
        } else {
            // The field's own content comes back as the RTF it is.
            EXPECT_TRUE(s->Answer.startsWith("{\\rtf")) << s->Answer.toStdString();
            // Compared as bytes with the content recorded before the answer, so a changed format
            // would fail here even if the visible text were the same.
            EXPECT_EQ(s->Answer.toLatin1(), s->Old);
        }
    }
    // Nothing else of the text moved, no paragraph came or went.
    EXPECT_EQ(Editor()->text(), QString(before).replace("x x", "05.03.2025 2025"));
    EXPECT_EQ(Window->windowTitle(), "Kesto Text [Brief.kestodoc]") << "RefreshView ran";
}

TEST_F(MainWindowMergeTest, HostileFieldNamesKeepTheirText) {
    Open();
    // Separators alone, doubled, leading and trailing, and an overlong name. "Datum@", "@Datum"
    // and "schule.Datum" must not count as the date, and neither must "datum": the match is exact,
    // including case.
    const QString names[] = {"@",      ".",      "a@b.c",        "x@",
                             "Datum@", "@Datum", "schule.Datum", QString(1000, QLatin1Char('n')),
                             "datum"};
    QByteArray body;
    for (const QString& n : names)
        body += "<div>" + Field(n, "bleibt") + "</div>";
    Load(body);
    Record();
    Window->MergeFields();
    // The names are all different, so equal counts together with the lookups below mean that each
    // field was asked for exactly once.
    ASSERT_EQ(Answers.size(), std::size(names));
    for (const QString& n : names) {
        // Cut to 20 characters so that the name of 1000 letters does not flood a failure message.
        SCOPED_TRACE(n.left(20).toStdString());
        EXPECT_EQ(Editor()->FieldReadText(n), "bleibt");
        ASSERT_NE(Answer(n), nullptr);
        EXPECT_TRUE(Answer(n)->Modified);
    }
}

TEST_F(MainWindowMergeTest, AFailingAnswerEmptiesItsFieldAndTheWalkGoesOn) {
    Open();
    Load("<div>" + Field("Datum", "alt") + " " + Field("Jahr", "alt") + " " +
         Field("Klasse", "7b") + "</div>");
    int calls = 0;
    // Throws on the first call only. "Datum" comes first in the body, takes call 1 and ends up
    // empty; "Jahr" takes call 2 and becomes 2025, which also shows that the day is asked for
    // again after the failure.
    SetTodayProvider([&calls]() -> QDate {
        if (++calls == 1) throw std::runtime_error("clock");
        return QDate(2025, 3, 5);
    });
    Window->MergeFields();
    EXPECT_EQ(Editor()->FieldReadText("Datum"), "");
    EXPECT_EQ(Editor()->FieldReadText("Jahr"), "2025");
    EXPECT_EQ(Editor()->FieldReadText("Klasse"), "7b");
}

TEST_F(MainWindowMergeTest, ProtectionComesBackAfterEveryWalk) {
    Open();
    Load("<div>" + Field("Jahr", "alt") + "</div>");
    const TProtectProp form{ppProtected, ppAllExceptForEditFields, ppIsInsertpoint};
    struct Case {
        const char* name;
        bool throws;
    };
    // Both ways out of MergeFields must restore the same protection: the normal return and an
    // exception that leaves the function.
    for (const Case c : {Case{"normal walk", false}, Case{"failing walk", true}}) {
        SCOPED_TRACE(c.name);
        Editor()->SetProtectedProp(form);
        Editor()->SetLastFileName(QString());
        // Refreshing with an empty name puts "neues Dokument" in the title. The name set next is
        // not shown until another refresh, so the title tells whether MergeFields refreshed the
        // view.
        Window->RefreshView();
        Editor()->SetLastFileName("/x/Form.kestodoc");
        if (c.throws) {
            // An exception from this hook passes through MergeFields to the caller, whereas one
            // thrown while a date is being answered only empties its field.
            Editor()->_InternalOnMailMergeGetText = [](TWPCustomRtfEdit*, const QString&,
                                                       TWPMMInsertTextContents*) {
                throw std::runtime_error("walk");
            };
            EXPECT_THROW(Window->MergeFields(), std::runtime_error);
            // The failure path skips the view refresh.
            EXPECT_EQ(Window->windowTitle(), "Kesto Text [neues Dokument]");
        } else {
            Window->MergeFields();
            EXPECT_EQ(Editor()->FieldReadText("Jahr"), "2025");
            EXPECT_EQ(Window->windowTitle(), "Kesto Text [Form.kestodoc]");
        }
        EXPECT_EQ(Editor()->ProtectedProp(), form);
        // Cleared so that the throwing hook does not outlast its case.
        Editor()->_InternalOnMailMergeGetText = {};
    }
}

TEST_F(MainWindowMergeTest, LetterheadIntoTheFirstPageHeader) {
    Open();
    Editor()->LoadFromString(Native("<div>Brief</div>"), "VERBORA", true);
    const QString file = KtLetterheadFileCopy();
    ASSERT_FALSE(file.isEmpty());
    struct Case {
        const char* name;
        bool exists;
        QString header;
    };
    // The order matters: the first case fills the header, so the second shows that a missing file
    // empties a header that already had text.
    for (const Case& c :
         {Case{"letterhead file", true, "Schule am See"}, Case{"missing file", false, ""}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        if (c.exists)
            WriteFile(file, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Schule am See\\par}");
        // Reset in each round, so that the flag checked below can only come from the command, also
        // when the file is missing.
        Editor()->SetModified(false);
        Menus().mnuBriefkopf->trigger();
        TWPRTFDataBlock* header =
            Editor()->GetRTData()->Find(wpIsHeader, wpraOnFirstPage, QString());
        ASSERT_NE(header, nullptr);
        // Trimming drops the paragraph end that the letterhead's closing \par leaves in the
        // exported text.
        EXPECT_EQ(QString::fromLatin1(header->RtfText()->AsANSIString("ANSI")).trimmed(), c.header);
        EXPECT_TRUE(Editor()->Modified());
        EXPECT_EQ(Editor()->FieldReadText("x"), ""); // the body is not touched
    }
    EXPECT_TRUE(Editor()->text().startsWith("Brief"));
}

class RecordingLetterheadForm : public TKtEditorForm {
public:
    // The count lives in the test and is held by reference, because the form belongs to whoever
    // called the factory and may be gone when the count is checked. The counter must outlive the
    // form.
    explicit RecordingLetterheadForm(int& runs) : FRuns(runs) {}
    void SetCaption(const QString&) override {}
    // Returns at once without opening a dialog, so the menu command does not wait for input.
    bool execute() override {
        ++FRuns;
        return true;
    }

private:
    int& FRuns;
};

TEST_F(MainWindowMergeTest, LetterheadEditorThroughTheFormRegistry) {
    Open();
    // The registry is shared beyond this test, so the registered factory is kept here and put back
    // at the end.
    const auto old = KtForms().Briefkopf;
    KtForms().Briefkopf = {};
    Menus().mnuBriefkopfBearbeiten->trigger(); // no editor registered: as Cancel
    EXPECT_TRUE(Ui.AllShown().isEmpty());
    int runs = 0;
    KtForms().Briefkopf = [&runs](QWidget*) {
        return std::make_unique<RecordingLetterheadForm>(runs);
    };
    Menus().mnuBriefkopfBearbeiten->trigger();
    EXPECT_EQ(runs, 1);
    KtForms().Briefkopf = old;
}

} // namespace
