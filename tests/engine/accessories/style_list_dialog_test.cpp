/*
 * Checks style files and the style list form at two levels. The rule tests feed small byte samples
 * to the functions that tell the file forms apart, refuse unusable files and load the rest into
 * format tables. The form tests put a real editor, a style sheet or format tables behind a
 * TWPStyleDlg and drive its modal form from a callback that is registered before Execute. The form
 * works on a copy of the styles, so the tests compare the source before and after: OK writes the
 * copy back, Cancel drops it. Questions and errors go to a recording presenter, which also
 * supplies the yes or no.
 */
#include "dialog_test_fixture.h"
#include "german_texts.h"
#include "modal_dialogs.h"

#include "../../recording_message_presenter.h"

#include "engine/accessories/one_style_dialog.h"
#include "engine/accessories/style_collection.h"
#include "engine/accessories/style_list_dialog.h"
#include "engine/document/data_cursor.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_messages.h"
#include "platform/wp_exception.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace verbora {
namespace {

using testing::FillAndFormat;
using testing::ShownEditor;

const QString kTitle = QStringLiteral("Titel");
const QString kQuote = QStringLiteral("Zitat");

// --- the file rules ----------------------------------------------------------------------

TEST(StyleListRules, FormOfAStyleFileByItsFirstBytes) {
    // The text in what is streamed into a failing check, since one loop runs all the samples.
    struct Case {
        const char* what;
        QByteArray head;
        TWPStyleFileForm form;
    };
    const auto own = TWPStyleFileForm::OwnForm;
    const auto sheet = TWPStyleFileForm::StyleSheet;
    // Together the samples fix the rule: the own form needs more than ten bytes and a "=" near the
    // start that comes before any "{" or "[". Whatever misses one of these, the empty file
    // included, counts as a style sheet. "Normal=SZ:" has exactly ten bytes and fails, one more
    // digit makes it pass. With 300 blanks in front, the "=" sits at offset 306 and is no longer
    // seen.
    const Case cases[] = {
        {"INI header", "[VERBORA-STYLES]\r\n[Normal]\r\nCharFont=Arial\r\n", sheet},
        {"own lines", "Normal=cF:'Arial';SZ:1000;\r\nTitel=SZ:1800;\r\n", own},
        {"CSS", "p.Titel { font-size: 18pt }\r\n", sheet},
        {"CSS with = later", "Titel{x:1} a=b", sheet},
        {"= before {", "Normal=SZ:1000; {x}", own},
        {"= before [", "Normal=SZ:1000; [x]", own},
        {"[ before =, no {", "Normal[1]=SZ:1000;", sheet},
        {"ten bytes", "Normal=SZ:", sheet},
        {"eleven bytes", "Normal=SZ:1", own},
        {"no =", "Dies ist nur ein Text ohne Gleichheitszeichen", sheet},
        {"= after 300 bytes", QByteArray(300, ' ') + "Normal=SZ:1000;", sheet},
        {"{ after 300 bytes", "Normal=SZ:1000;" + QByteArray(300, ' ') + "{", own},
        {"empty", "", sheet},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectStyleFileForm(c.head), c.form) << c.what;
}

TEST(StyleListRules, TextCheckAndSaveForms) {
    // Line ends, tab, form feed and 0x1A are the control characters that text may hold here; the
    // bytes 1 to 3 below are refused.
    EXPECT_TRUE(StyleFileLooksLikeText("Normal=SZ:1000;\r\n\tx\f\x1A"));
    EXPECT_TRUE(StyleFileLooksLikeText("Überschrift=SZ:1000;"));
    // Zero bytes pass when the data starts with the UTF-16 mark FF FE; without it, as in the next
    // check, one zero byte is enough to refuse. The lengths 6 and 10 are given because a
    // QByteArray built from a plain literal would end at the first zero.
    EXPECT_TRUE(StyleFileLooksLikeText(QByteArray("\xFF\xFEN\0=\0", 6)));
    EXPECT_FALSE(StyleFileLooksLikeText(QByteArray("Normal\0=SZ", 10)));
    EXPECT_FALSE(StyleFileLooksLikeText("\x01\x02\x03"));
    // Only the first bytes count.
    EXPECT_TRUE(StyleFileLooksLikeText(QByteArray(300, 'a') + QByteArray(4, '\0')));
    struct Case {
        const char* name;
        bool cssAsOwn;
        TWPStyleFileForm form;
    };
    const auto own = TWPStyleFileForm::OwnForm;
    const auto sheet = TWPStyleFileForm::StyleSheet;
    // The last extension decides, in upper or lower case. ".wpcss" gives the own form whatever the
    // flag says, ".css" follows the flag, and other names or none give a style sheet even with the
    // flag set, so "a.css.txt" does not count as CSS.
    const Case cases[] = {
        {"/tmp/a.wpcss", false, own}, {"/tmp/a.WPCSS", false, own},    {"/tmp/a.wpcss", true, own},
        {"/tmp/a.css", false, sheet}, {"/tmp/a.CSS", true, own},       {"/tmp/a.sty", true, sheet},
        {"/tmp/a", false, sheet},     {"/tmp/a.css.txt", true, sheet},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyleSaveFormFor(QString::fromUtf8(c.name), c.cssAsOwn), c.form)
            << c.name << " " << c.cssAsOwn;
}

// Format tables with two styles, and files to load into them.
struct LoadFixture {
    // "Titel" is present and "Zitat" is not, so a load can be seen both to replace a style and to
    // add one. Sizes are in hundredths of a point: 1800 is 18pt.
    LoadFixture() {
        props.Init();
        props.ParStyles()->AddStyle(QStringLiteral("Normal"))->ASet(WPAT_CharFontSize, 1100);
        props.ParStyles()->AddStyle(kTitle)->ASet(WPAT_CharFontSize, 1800);
    }
    QString Write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns a string. The file is closed when f goes out of scope, so the
        // bytes are on disk before the caller uses the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QByteArray Styles() { return props.ParStyles()->GetWPCSSBytes(); }
    // Gives -1 for a missing style and 0 for a style that sets no size, so the two cases stay
    // apart in a failed check.
    int32_t Size(const QString& name) {
        TWPTextStyle* s = props.ParStyles()->FindTextStyle(name);
        return s ? s->AGetDef(WPAT_CharFontSize, 0) : -1;
    }
    TWPRTFProps props;
    QTemporaryDir dir;
};

// The own form of two styles, as the paragraph styles write it.
QByteArray OwnFormBytes() {
    TWPRTFProps props;
    props.Init();
    props.ParStyles()->AddStyle(kQuote)->ASet(WPAT_CharFontSize, 1300);
    // 2000 differs from the 1800 that LoadFixture gives "Titel", so a load that does not replace
    // the existing style shows up.
    props.ParStyles()->AddStyle(kTitle)->ASet(WPAT_CharFontSize, 2000);
    return props.ParStyles()->GetWPCSSBytes();
}

TEST(StyleListRules, EachFormLoadsThroughItsReader) {
    struct Case {
        const char* what;
        QByteArray bytes;
        // The attribute to look up on "Zitat" and its expected value, then the expected size of
        // "Titel": 2000 where the file names that style, 1800 where the fixture's own value has to
        // survive.
        uint8_t code;
        int32_t zitat, titel;
    };
    const Case cases[] = {
        {"INI", "[VERBORA-STYLES]\r\n[Zitat]\r\nIndentLeft=567\r\n", WPAT_IndentLeft, 567, 1800},
        {"own form", OwnFormBytes(), WPAT_CharFontSize, 1300, 2000},
        {"CSS", "Zitat { font-size: 15pt }\r\n", WPAT_CharFontSize, 1500, 1800},
    };
    for (const Case& c : cases) {
        // Makes sure that each sample really takes the reader it is meant for; otherwise the
        // checks below could pass through the wrong one.
        ASSERT_EQ(DetectStyleFileForm(c.bytes) == TWPStyleFileForm::OwnForm,
                  QByteArray(c.what) == "own form")
            << c.bytes.toStdString();
        LoadFixture f;
        // All samples get the same file name, so the choice of reader has to come from the content
        // and not from the extension.
        const QString path = f.Write("styles.sty", c.bytes);
        EXPECT_NO_THROW(WPLoadStyleFile(&f.props, path)) << c.what;
        TWPTextStyle* zitat = f.props.ParStyles()->FindTextStyle(kQuote);
        ASSERT_NE(zitat, nullptr) << c.what;
        EXPECT_EQ(zitat->AGetDef(c.code, 0), c.zitat) << c.what;
        EXPECT_EQ(f.Size(kTitle), c.titel) << c.what;
        // The styles of the tables that the file does not name stay.
        EXPECT_EQ(f.Size(QStringLiteral("Normal")), 1100) << c.what;
        // The bytes take the same way.
        LoadFixture g;
        // Loads into a second, fresh fixture, so a "Zitat" left by the file load cannot hide a
        // failure here.
        EXPECT_NO_THROW(WPLoadStyleBytes(&g.props, c.bytes)) << c.what;
        ASSERT_NE(g.props.ParStyles()->FindTextStyle(kQuote), nullptr) << c.what;
        EXPECT_EQ(g.props.ParStyles()->FindTextStyle(kQuote)->AGetDef(c.code, 0), c.zitat)
            << c.what;
    }
}

TEST(StyleListRules, RefusedFilesLeaveTheStylesAsTheyWere) {
    LoadFixture f;
    const QByteArray before = f.Styles();
    const QString fifo = f.dir.filePath(QStringLiteral("fifo"));
    // Opening a pipe for reading blocks until a writer comes. The loader therefore has to look at
    // the kind of file before it opens it, or this test hangs.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // Text at the start, then 100 MB of nothing (a sparse file).
    const QString huge =
        f.Write("huge.sty", QByteArray("Zitat=SZ:1300;\r\n") + QByteArray(400, ' '));
    {
        // The text takes 416 bytes, 16 for the style line and 400 blanks, so the zeros start
        // behind the part that the text check looks at. The first bytes alone cannot give this
        // file away.
        QFile h(huge);
        ASSERT_TRUE(h.resize(qint64(100) * 1024 * 1024));
    }
    struct Case {
        const char* what;
        QString path;
        const char* error;
    };
    // The cases go from files that cannot be opened sensibly to files with the wrong content. The
    // last one is good text without a "=", so it is taken for a style sheet and fails because no
    // style comes out of it.
    const Case cases[] = {
        {"missing", f.dir.filePath(QStringLiteral("fehlt.sty")), "does not exist"},
        {"empty", f.Write("empty.sty", QByteArray()), "is empty"},
        {"folder", f.dir.path(), "is a folder"},
        {"FIFO", fifo, "not a regular file"},
        {"binary", f.Write("bin.sty", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)),
         "not a style sheet"},
        {"100 MB", huge, "cannot be read"},
        {"no styles", f.Write("text.sty", "Dies ist ein Brief und keine Vorlage."), "no styles"},
    };
    for (const Case& c : cases) {
        // A missing exception is recorded with ADD_FAILURE, which lets the loop go on to the
        // remaining files. They share one fixture, so its styles must still equal the first
        // snapshot after each refusal.
        try {
            WPLoadStyleFile(&f.props, c.path);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const kesto::platform::EWPException& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.error)))
                << c.what << ": " << e.what();
        }
        EXPECT_EQ(f.Styles(), before) << c.what;
    }
}

// --- the form on an editor ---------------------------------------------------------------

// An editor with four paragraphs: "Titel" on the first and the third (the
// first with an own left indent), "Zitat" on the second, none on the last.
struct ListFixture {
    ListFixture() {
        edit = ShownEditor::Make<TWPCustomRichText>();
        FillAndFormat(*edit,
                      {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei"),
                       QStringLiteral("vier")},
                      12240, 15840, &device);
        TParagraph* p = edit->Memo()->Body()->FirstPar();
        // Keeps the four paragraphs in text order, so the tests can name them by index.
        for (int i = 0; i < 4; ++i, p = p->NextPar())
            pars[i] = p;
        TWPTextStyle* title = edit->ParStyles()->AddStyle(kTitle);
        title->ASet(WPAT_CharFontSize, 1800);
        title->ASet(WPAT_IndentLeft, 360);
        edit->ParStyles()->AddStyle(kQuote)->ASetCharStyle(tsTRUE, 2);
        pars[0]->SetStyle(kTitle);
        pars[2]->SetStyle(kTitle);
        pars[1]->SetStyle(kQuote);
        // Differs from the 360 of the style, which lets a test tell whether the paragraph still
        // has its own indent or lost it to the style.
        pars[0]->ASet(WPAT_IndentLeft, 720);
        edit->ReformatAll(true, true);
        // The style of the paragraph at the cursor is the one the form selects when it opens, here
        // "Zitat".
        edit->TextCursor()->MoveTo(pars[1], 0);
        dlg.SetEditBox(edit.get());
    }
    QByteArray Styles() { return edit->ParStyles()->GetWPCSSBytes(); }
    // Execute blocks until the form closes, so the callback has to be registered first. If act
    // leaves the form open, it is cancelled here; a test that presses no button thus ends and gets
    // false. True means that OK closed the form.
    bool Run(const std::function<void(TWPStyleDefinition*)>& act) {
        OnNextModal([this, act](QWidget*) {
            TWPStyleDefinition* f = dlg.Form();
            ASSERT_NE(f, nullptr);
            act(f);
            if (f->isVisible()) f->btnCancel->click();
        });
        return dlg.Execute();
    }
    // Runs the embedded style definition with `act` when `button` is
    // clicked.
    static void OnStyleForm(const std::function<void(TWPOneStyleDefinition*)>& act) {
        // Serves the next modal window, whichever that is, so call this directly before the click
        // that opens the style form. The cast catches a different window. A form that is still
        // open after act, for instance because its OK was refused, is cancelled.
        OnNextModal([act](QWidget* w) {
            auto* form = dynamic_cast<TWPOneStyleDefinition*>(w);
            ASSERT_NE(form, nullptr);
            act(form);
            if (form->isVisible()) form->btnCancel->click();
        });
    }
    // The order of the members matters, since they are destroyed from last to first: dlg goes
    // before the editor it points to, scope before the presenter it holds, and the editor before
    // the device it was formatted with.
    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRichText> edit;
    TParagraph* pars[4] = {};
    kesto::test::TRecordingMessagePresenter messages;
    // While this lives, questions and errors are recorded in messages and answered with
    // YesNoAnswer, so no message box stops the test.
    kesto::test::ScopedMessagePresenter scope{&messages};
    TWPStyleDlg dlg;
};

// Copies the texts, so the result can still be checked after the form has closed.
QStringList Entries(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

TEST(StyleListDialog, ShowsTheStylesAndSelectsTheActiveOne) {
    ListFixture f;
    QStringList entries;
    QString selected, name, based;
    bool locate = false, change = false;
    // Set on the editor's style before the form opens, so the base name has to arrive through the
    // copy.
    f.edit->ParStyles()->FindTextStyle(kQuote)->SetABaseStyleName(kTitle);
    f.Run([&](TWPStyleDefinition* form) {
        entries = Entries(form->ListBox1);
        selected = form->SelectedStyle();
        name = form->NameEdit->text();
        based = form->BasedOn->text();
        locate = form->LocateThisStyleInText->isEnabled();
        change = form->btnChangeStyle->isEnabled();
    });
    EXPECT_TRUE(entries.contains(kTitle));
    EXPECT_TRUE(entries.contains(kQuote));
    EXPECT_EQ(selected, kQuote);
    EXPECT_EQ(name, kQuote);
    EXPECT_EQ(based, kTitle);
    EXPECT_TRUE(locate);
    EXPECT_TRUE(change);
}

TEST(StyleListDialog, CancelAfterCreatingChangingAndDeletingLeavesTheStyles) {
    ListFixture f;
    // Lets the deletion below go through; the style has to be gone from the form's list and still
    // be in the editor afterwards.
    f.messages.YesNoAnswer = true;
    const QByteArray before = f.Styles();
    const int count = f.edit->ParStyles()->Count();
    QStringList during;
    EXPECT_FALSE(f.Run([&](TWPStyleDefinition* form) {
        // Each nested form needs its own registration before the click that opens it, since one
        // registration serves one window.
        ListFixture::OnStyleForm([](TWPOneStyleDefinition* s) {
            s->NameEdit->setText(QStringLiteral("Anlage"));
            s->btnOK->click();
        });
        form->NewStyle->click();
        form->SelectStyle(kTitle);
        ListFixture::OnStyleForm([](TWPOneStyleDefinition* s) {
            s->SizeCombo->setEditText(QStringLiteral("30"));
            s->btnOK->click();
        });
        form->btnChangeStyle->click();
        form->SelectStyle(kQuote);
        form->DelStyle->click();
        during = Entries(form->ListBox1);
        form->btnCancel->click();
    }));
    EXPECT_TRUE(during.contains(QStringLiteral("Anlage")));
    EXPECT_FALSE(during.contains(kQuote));
    // The list holds created and changed styles in the order they were touched, without the
    // deleted one, and it stays filled after Cancel.
    EXPECT_EQ(f.dlg.ChangedStyles, (QStringList{QStringLiteral("Anlage"), kTitle}));
    EXPECT_EQ(f.edit->ParStyles()->Count(), count);
    // Comparing the written bytes also finds a changed attribute, such as the size of "Titel",
    // which the count would miss.
    EXPECT_EQ(f.Styles(), before);
    EXPECT_EQ(f.edit->ParStyles()->FindStyle(QStringLiteral("Anlage")), nullptr);
}

TEST(StyleListDialog, OkWritesTheCopyBackAndOverwritesChangedStylesOnlyWhenAsked) {
    for (bool overwrite : {false, true}) {
        ListFixture f;
        f.dlg.OverwriteAttr = overwrite;
        EXPECT_TRUE(f.Run([&](TWPStyleDefinition* form) {
            form->SelectStyle(kTitle);
            ListFixture::OnStyleForm([](TWPOneStyleDefinition* s) {
                // The box takes points and the style stores hundredths, so 24 becomes 2400.
                s->SizeCombo->setEditText(QStringLiteral("24"));
                s->btnOK->click();
            });
            form->btnChangeStyle->click();
            form->btnOK->click();
        }));
        TWPTextStyle* title = f.edit->ParStyles()->FindTextStyle(kTitle);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->AGetDef(WPAT_CharFontSize, 0), 2400);
        // Changing the size in the form must leave the other attributes of the style alone.
        EXPECT_EQ(title->AGetDef(WPAT_IndentLeft, 0), 360);
        // The paragraph's own indent goes only with OverwriteAttr.
        EXPECT_EQ(f.pars[0]->AHasAttrib(WPAT_IndentLeft), !overwrite) << overwrite;
        // The paragraph keeps its link to the style in both runs, also after the changed style was
        // written back.
        EXPECT_EQ(f.pars[0]->Style(), f.edit->ParStyles()->GetID(kTitle));
        EXPECT_EQ(f.dlg.ChangedStyles, QStringList{kTitle});
    }
}

TEST(StyleListDialog, DeletingAsksFirstAndNoKeepsTheStyle) {
    for (bool yes : {false, true}) {
        ListFixture f;
        f.messages.YesNoAnswer = yes;
        QStringList after;
        QString hint;
        EXPECT_TRUE(f.Run([&](TWPStyleDefinition* form) {
            // The question is made of the button's hint, a blank and the style name. Reading the
            // hint from the form keeps the check independent of the language.
            hint = form->DelStyle->toolTip();
            form->SelectStyle(kQuote);
            form->DelStyle->click();
            after = Entries(form->ListBox1);
            form->btnOK->click();
        }));
        // ASSERT, because the next line reads the first question and must not run on an empty
        // list.
        ASSERT_EQ(f.messages.Questions.size(), 1);
        EXPECT_EQ(f.messages.Questions[0], hint + QLatin1Char(' ') + kQuote);
        EXPECT_EQ(after.contains(kQuote), !yes);
        EXPECT_EQ(f.edit->ParStyles()->FindStyle(kQuote) != nullptr, !yes);
    }
    // The event can stop it before the question.
    ListFixture f;
    f.dlg.OnBeforeStyleDelete = [](QObject*, const QString& name, bool& cancel) {
        cancel = name == kQuote;
    };
    f.Run([&](TWPStyleDefinition* form) {
        form->SelectStyle(kQuote);
        form->DelStyle->click();
    });
    EXPECT_TRUE(f.messages.Questions.isEmpty());
}

TEST(StyleListDialog, LocateWalksThroughTheStylesParagraphsAndStartsAgainAtTheTop) {
    ListFixture f;
    // Starts behind the last "Titel" paragraph, so the first click already has to go round to the
    // top. The five clicks then give paragraphs 0, 2, 0, 2, 0 and pass over the other two.
    f.edit->TextCursor()->MoveTo(f.pars[3], 0);
    std::vector<TParagraph*> visited;
    f.Run([&](TWPStyleDefinition* form) {
        form->SelectStyle(kTitle);
        for (int i = 0; i < 5; ++i) {
            form->LocateThisStyleInText->click();
            // Read while the form is still open: locating moves the cursor of the editor itself
            // and does not wait for OK.
            visited.push_back(f.edit->ActiveParagraph());
        }
    });
    EXPECT_EQ(visited,
              (std::vector<TParagraph*>{f.pars[0], f.pars[2], f.pars[0], f.pars[2], f.pars[0]}));
}

TEST(StyleListDialog, NormalizingActsAtOnceAndStaysAfterCancel) {
    ListFixture f;
    // Gives the characters of all four paragraphs a size of their own, so there is formatting to
    // remove and the last paragraph can show that it was left alone.
    for (TParagraph* p : f.pars)
        p->ASetAttrInAllCharsAttr(WPAT_CharFontSize, 3000);
    f.edit->TextCursor()->MoveTo(f.pars[1], 0);
    EXPECT_FALSE(f.Run([&](TWPStyleDefinition* form) {
        form->mnuNormalizeThis->trigger();
        // The second command works on the selected style and reaches both "Titel" paragraphs,
        // although the cursor stands in "Zitat". Run then cancels, which brings nothing back,
        // since the text is no part of the copy.
        form->SelectStyle(kTitle);
        form->mnuNormalizeAll->trigger();
    }));
    // Zero means that the character has no formatting of its own left; the paragraph's style
    // stays, as the next check shows.
    EXPECT_EQ(f.pars[1]->GetCharAttr(0), 0u);
    EXPECT_EQ(f.pars[1]->Style(), f.edit->ParStyles()->GetID(kQuote));
    EXPECT_EQ(f.pars[0]->GetCharAttr(0), 0u);
    EXPECT_EQ(f.pars[2]->GetCharAttr(0), 0u);
    // The paragraph of no style keeps its formatting.
    EXPECT_NE(f.pars[3]->GetCharAttr(0), 0u);
}

TEST(StyleListDialog, FailsWithoutAnySource) {
    testing::EditingEngineUnit unit;
    TWPStyleDlg dlg;
    try {
        // No callback is registered, so Execute has to throw before it shows a form that nobody
        // would close.
        dlg.Execute();
        FAIL() << "no exception";
    } catch (const kesto::platform::EWPException& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromLatin1(kStyleListNeedsSource));
    }
}

TEST(StyleListDialog, LoadAndSaveThroughTheForm) {
    ListFixture f;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("neu.sty"));
    {
        // The inner block closes the file, which puts its bytes on disk before the form reads it.
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[VERBORA-STYLES]\r\n[Anlage]\r\nIndentLeft=283\r\n");
    }
    const QString bad = dir.filePath(QStringLiteral("bild.sty"));
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x89PNG\r\n\x1A\n\0\0", 10));
    }
    QStringList afterBad, afterGood;
    const QString css = dir.filePath(QStringLiteral("a.css"));
    const QString wpcss = dir.filePath(QStringLiteral("a.wpcss"));
    EXPECT_TRUE(f.Run([&](TWPStyleDefinition* form) {
        const QStringList before = Entries(form->ListBox1);
        // A refused file gives false and one error that names its path, and the list stays as it
        // was; the form remains usable for the next load.
        EXPECT_FALSE(form->LoadStyleFile(bad));
        afterBad = Entries(form->ListBox1);
        EXPECT_EQ(afterBad, before);
        EXPECT_TRUE(form->LoadStyleFile(ini));
        afterGood = Entries(form->ListBox1);
        // Both files are written before OK, while "Anlage" exists in the form's copy and not yet
        // in the editor. Finding it in them shows that saving takes the copy.
        EXPECT_TRUE(form->SaveStyleFile(css));
        EXPECT_TRUE(form->SaveStyleFile(wpcss));
        form->btnOK->click();
    }));
    ASSERT_EQ(f.messages.Errors.size(), 1);
    EXPECT_TRUE(f.messages.Errors[0].contains(bad));
    EXPECT_TRUE(afterGood.contains(QStringLiteral("Anlage")));
    ASSERT_NE(f.edit->ParStyles()->FindTextStyle(QStringLiteral("Anlage")), nullptr);
    EXPECT_EQ(
        f.edit->ParStyles()->FindTextStyle(QStringLiteral("Anlage"))->AGetDef(WPAT_IndentLeft, 0),
        283);
    // Gives empty bytes for a file that cannot be opened, so the checks below fail with a message.
    auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // ".css" goes through the style sheet as CSS, ".wpcss" in the own form.
    const QByteArray cssText = read(css), ownText = read(wpcss);
    EXPECT_TRUE(cssText.contains("{")) << cssText.toStdString();
    EXPECT_EQ(DetectStyleFileForm(ownText), TWPStyleFileForm::OwnForm) << ownText.toStdString();
    EXPECT_TRUE(ownText.contains("Anlage=")) << ownText.toStdString();
    // Each loads back.
    TWPRTFProps props;
    // Fresh tables, so "Anlage" can come from nowhere but the saved file.
    props.Init();
    WPLoadStyleFile(&props, css);
    EXPECT_NE(props.ParStyles()->FindStyle(QStringLiteral("Anlage")), nullptr);
}

TEST(StyleListDialog, CSSNamesInTheOwnFormWhenAsked) {
    ListFixture f;
    f.dlg.SaveCSSAsWPCSS = true;
    QTemporaryDir dir;
    const QString css = dir.filePath(QStringLiteral("b.css"));
    // Saving takes effect at once: Run cancels the form afterwards and the file is still there.
    f.Run([&](TWPStyleDefinition* form) { EXPECT_TRUE(form->SaveStyleFile(css)); });
    QFile file(css);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(DetectStyleFileForm(file.read(300)), TWPStyleFileForm::OwnForm);
}

TEST(StyleListDialog, TheCollectionsWordsHoldForOneRun) {
    ListFixture f;
    TWPDialogCollection dialogs;
    dialogs.SetStylesheetDialog(&f.dlg);
    // All three start as true, because the words passed below switch them off; the last flag check
    // expects them to be true again.
    f.dlg.ShowValueList = true;
    f.dlg.SaveCSSAsWPCSS = true;
    f.dlg.OverwriteAttr = true;
    // Preset to the values that fail, so the test cannot pass if the form never opens.
    bool during[3] = {true, true, true};
    bool valueShown = true;
    // Registered by hand, because the form is opened by the collection here and not by Run.
    OnNextModal([&](QWidget*) {
        during[0] = f.dlg.ShowValueList;
        during[1] = f.dlg.SaveCSSAsWPCSS;
        during[2] = f.dlg.OverwriteAttr;
        valueShown = f.dlg.Form()->ValueLines->isVisible();
        f.dlg.Form()->btnCancel->click();
    });
    dialogs.ExecuteFor(wpdiaEditStyleSheet, f.edit.get(),
                       QStringLiteral("novaluelist,nocss,nooverwrite"));
    EXPECT_FALSE(during[0]);
    EXPECT_FALSE(during[1]);
    EXPECT_FALSE(during[2]);
    EXPECT_FALSE(valueShown);
    EXPECT_TRUE(f.dlg.ShowValueList && f.dlg.SaveCSSAsWPCSS && f.dlg.OverwriteAttr);
    // With the value list, the selected style's text shows.
    QString values;
    f.Run([&](TWPStyleDefinition* form) {
        form->SelectStyle(kTitle);
        values = form->ValueLines->isVisible() ? form->ValueLines->toPlainText() : QString();
    });
    EXPECT_TRUE(values.contains(kTitle)) << values.toStdString();
}

TEST(StyleListDialog, StyleSheetAndFormatTablesAsSources) {
    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    // A style sheet: OK reads the copy back.
    TWPStyleCollection sheet;
    sheet.Add(QStringLiteral("Brief"));
    sheet.Add(QStringLiteral("Anlage"));
    TWPStyleDlg dlg;
    // With a style sheet as the source there is no text to search, so the button for locating has
    // to be hidden.
    dlg.SetStyleCollection(&sheet);
    kesto::test::TRecordingMessagePresenter messages;
    messages.YesNoAnswer = true;
    kesto::test::ScopedMessagePresenter scope(&messages);
    QStringList shown;
    bool locate = true;
    OnNextModal([&](QWidget*) {
        TWPStyleDefinition* form = dlg.Form();
        shown = Entries(form->ListBox1);
        // Asks whether the button would show inside its form, which does not depend on whether the
        // form itself is on screen.
        locate = form->LocateThisStyleInText->isVisibleTo(form);
        form->SelectStyle(QStringLiteral("Anlage"));
        form->DelStyle->click();
        form->btnOK->click();
    });
    EXPECT_TRUE(dlg.Execute());
    // Sorted, so the check does not depend on the order in which the form lists the styles.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Anlage"), QStringLiteral("Brief")}));
    EXPECT_FALSE(locate);
    EXPECT_NE(sheet.Find(QStringLiteral("Brief")), nullptr);
    EXPECT_EQ(sheet.Find(QStringLiteral("Anlage")), nullptr);

    // Format tables: OK writes their styles.
    TWPRTFProps props;
    props.Init();
    props.ParStyles()->AddStyle(QStringLiteral("Kopf"))->ASet(WPAT_CharFontSize, 1000);
    TWPStyleDlg tables;
    // The same form with format tables as its source and no editor; 16 points typed into the style
    // form have to arrive in the tables as 1600.
    tables.SetWPRTFPropsComponent(&props);
    OnNextModal([&](QWidget*) {
        TWPStyleDefinition* form = tables.Form();
        form->SelectStyle(QStringLiteral("Kopf"));
        ListFixture::OnStyleForm([](TWPOneStyleDefinition* s) {
            s->SizeCombo->setEditText(QStringLiteral("16"));
            s->btnOK->click();
        });
        form->btnChangeStyle->click();
        form->btnOK->click();
    });
    EXPECT_TRUE(tables.Execute());
    EXPECT_EQ(
        props.ParStyles()->FindTextStyle(QStringLiteral("Kopf"))->AGetDef(WPAT_CharFontSize, 0),
        1600);
}

TEST(StyleListDialog, ABaseLoopIsRefusedAndTheCopyKept) {
    ListFixture f;
    // "Zitat" already rests on "Titel", so basing "Titel" on "Zitat" below would close a circle.
    f.edit->ParStyles()->FindTextStyle(kQuote)->SetABaseStyleName(kTitle);
    QString base;
    EXPECT_TRUE(f.Run([&](TWPStyleDefinition* form) {
        form->SelectStyle(kTitle);
        ListFixture::OnStyleForm([](TWPOneStyleDefinition* s) {
            s->BasedOnSel->setEditText(kQuote);
            s->btnOK->click();
            // The loop is refused; the form stays and is cancelled.
            EXPECT_TRUE(s->isVisible());
        });
        form->btnChangeStyle->click();
        // The refused base must not have reached the copy, or the OK that follows would write it
        // to the editor.
        base = form->BasedOn->text();
        form->btnOK->click();
    }));
    EXPECT_EQ(f.messages.Errors.size(), 1);
    EXPECT_TRUE(base.isEmpty());
    EXPECT_TRUE(f.edit->ParStyles()->FindTextStyle(kTitle)->ABaseStyleName().isEmpty());
    EXPECT_EQ(f.edit->ParStyles()->FindTextStyle(kQuote)->ABaseStyleName(), kTitle);
    // A change that was refused and then cancelled does not count as a change.
    EXPECT_TRUE(f.dlg.ChangedStyles.isEmpty());
}

TEST(StyleListDialog, OnlyTheVisibleEntriesArePainted) {
    ListFixture f;
    for (int i = 0; i < 300; ++i)
        f.edit->ParStyles()->AddStyle(QStringLiteral("Vorlage %1").arg(i, 3, 10, QLatin1Char('0')));
    int painted = 0, rows = 0;
    f.Run([&](TWPStyleDefinition* form) {
        // Lets the paints from opening the form finish first, so that the count after the reset
        // covers the one forced repaint.
        testing::Pump(5);
        form->ResetStylePaintCount();
        form->ListBox1->viewport()->repaint();
        painted = form->StylePaintCount();
        // The most rows of 24 pixels that can show, plus two for rows cut off at the top and
        // bottom: a height of 240 gives 12, far below the more than 300 styles in the list.
        rows = form->ListBox1->viewport()->height() / 24 + 2;
    });
    EXPECT_GT(painted, 0);
    EXPECT_LE(painted, rows);
}

TEST(StyleListDialog, GermanFormPaintsEachStyleInItsOwnLook) {
    // Stands before the fixture, so the German words are in place when the form is built and stay
    // until it is gone.
    testing::GermanTexts german;
    ListFixture f;
    TWPTextStyle* title = f.edit->ParStyles()->FindTextStyle(kTitle);
    title->ASetCharStyle(tsTRUE, 1);
    TWPTextStyle* red = f.edit->ParStyles()->AddStyle(QStringLiteral("Warnung"));
    red->ASetColor(WPAT_CharColor, MakeColorValue(200, 0, 0));
    red->ASetFontName(QStringLiteral("Courier New"));
    red->ASet(WPAT_CharFontSize, 1200);
    QString title_, change, preview, hint;
    f.Run([&](TWPStyleDefinition* form) {
        title_ = form->windowTitle();
        change = form->btnChangeStyle->text();
        preview = form->labFontPreview->text();
        hint = form->NewStyle->toolTip();
        form->SelectStyle(kTitle);
        // Lets the selection and waiting paints take effect before the picture is taken.
        testing::Pump(5);
        testing::GrabToPng(form, QStringLiteral("style-list"));
    });
    EXPECT_EQ(title_, QStringLiteral("Formatvorlagen"));
    EXPECT_EQ(change, QStringLiteral("&Ändern..."));
    EXPECT_EQ(preview, QStringLiteral("Vorschau - Schrift:"));
    EXPECT_EQ(hint, QStringLiteral("Neue Formatvorlage anlegen"));
}

} // namespace
} // namespace verbora
