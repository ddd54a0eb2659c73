// The letterhead editor and the cloze-text dialog, reached through the main
// window's commands and answered off screen.
#include "school_test_support.h"

#include "app/school/cloze_dialog.h"
#include "app/school/letterhead_editor.h"
#include "app/shell/main_window_fixture.h"
#include "engine/accessories/rulers.h"
#include "engine/accessories/tool_bar.h"
#include "engine/document/section_props.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Drives the letterhead form and the cloze dialog as a user would, without anyone at the screen.
// Opening a form blocks the test, so each test first queues a zero-delay timer; the form's own
// event loop then runs that callback, which edits, clicks and closes. What the callback sees is
// copied into locals and checked once the form is gone. File choosing and popup menus go through
// two shared hooks that single tests replace and TearDown() puts back. Files live under Root(),
// and comparing their bytes before and after shows whether a form wrote to them.
class LetterheadTest : public MainWindowFixture {
protected:
    // The school units are registered before Open(), so the main window starts with them in place.
    // The picture folder is made here because saving an image does not create missing folders.
    void SetUp() override {
        MainWindowFixture::SetUp();
        RegisterSchoolUnits();
        QDir().mkpath("/tmp/mw_png");
        Open();
    }
    // The hooks are put back first: the lambdas a test installs hold references to its locals,
    // which are already gone when this runs. The unit and text-module registrations are shared by
    // the whole process and are emptied after the base class has shut down, so that the next test
    // starts without them.
    void TearDown() override {
        TfrmBriefkopf::FileDialog() = FOldFile;
        PopupMenuExec() = FOldPopup;
        MainWindowFixture::TearDown();
        KtUnitEntries() = {};
        KtTextModules() = {};
    }
    // A native document with the text, written by an editor of its own.
    QByteArray NativeFile(const QString& path, const QString& text) {
        ROZUrarEziz e;
        e.InputString(text);
        e.ReformatAll(true, true);
        // Callers pass paths in folders that may not exist yet, such as "/daten/" below Root(), so
        // the folder is made before the save.
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(e.SaveToFile(path, false, "VERBORA"));
        // The bytes are read back from disk, so callers can later compare the file exactly and not
        // just its text.
        return ReadFile(path);
    }
    // Runs the form's execute; `act` answers the open form.
    bool Run(TfrmBriefkopf& form, std::function<void(TfrmBriefkopf&)> act) {
        // Queued before execute() blocks; the form's event loop picks it up. `act` has to end in a
        // click that closes the form, or execute() would not return. The form is held by reference
        // and must outlive the call.
        QTimer::singleShot(0, [&form, act] { act(form); });
        return form.execute();
    }
    std::unique_ptr<TfrmBriefkopf> Form() {
        auto form = KtForms().Briefkopf(Window.get());
        auto* f = dynamic_cast<TfrmBriefkopf*>(form.get());
        EXPECT_TRUE(f);
        // Ownership moves from the base-class pointer to one of the concrete type. Without the
        // release both pointers would delete the same form.
        form.release();
        return std::unique_ptr<TfrmBriefkopf>(f);
    }
    // A small picture file.
    QString Picture(const QString& name) {
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        const QString path = Root() + "/" + name;
        // No format is passed, so the suffix of the name decides it: "logo.bmp" is written as a
        // bitmap.
        EXPECT_TRUE(img.save(path));
        return path;
    }

private:
    // Both hooks are read while the fixture is being constructed, which is before a test body can
    // replace them.
    std::function<QString(QWidget*, const QString&, const QString&, const QString&, bool)>
        FOldFile = TfrmBriefkopf::FileDialog();
    std::function<void(QMenu*, QPoint)> FOldPopup = PopupMenuExec();
};

} // namespace

TEST_F(LetterheadTest, OpensFromTheMainWindowWithMarginsAndTheFile) {
    const QString file = KtLetterheadFile();
    ASSERT_FALSE(file.isEmpty());
    const QByteArray before = NativeFile(file, "Grundschule am Park");
    QString caption, text;
    // The start values are chosen to fail: 0 is not above 0, and -1 is not at least 0. If the
    // callback finds no form, the margin checks below fail instead of passing by accident.
    int32_t left = 0, right = 0, top = -1;
    bool toolbar = false, rulers = false;
    QTimer::singleShot(0, [&] {
        // The menu command creates the form itself, so the callback has to look it up as the
        // active modal window. Without one it returns, and the locals keep their failing start
        // values.
        auto* f = dynamic_cast<TfrmBriefkopf*>(QApplication::activeModalWidget());
        if (!f) return;
        caption = f->windowTitle();
        text = f->vuv->text();
        TTextHeader* h = f->vuv->GetRTData()->Header();
        left = h->LeftMargin();
        right = h->RightMargin();
        top = h->TopMargin();
        toolbar = f->WPToolbar->isVisible() && f->vuv->WPToolBar();
        rulers = f->WPRuler->isVisible() && f->WPVertRuler->isVisible();
        f->resize(820, 640);
        PumpEvents();
        f->grab().save("/tmp/mw_png/briefkopf.png");
        // The head is deleted and the form closed without saving, so the byte comparison at the
        // end shows that edits stay in the editor until they are saved.
        f->DeleteHead();
        f->btClose->click();
    });
    Menus().mnuBriefkopfBearbeiten->trigger();
    PumpEvents();
    EXPECT_EQ(caption, "Formulare anpassen");
    EXPECT_TRUE(text.contains("Grundschule am Park")) << text.toStdString();
    // The file's own page set-up came with it.
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_GE(top, 0);
    EXPECT_TRUE(toolbar);
    EXPECT_TRUE(rulers);
    EXPECT_EQ(ReadFile(file), before) << "deleting the head and closing leaves the file";
}

TEST_F(LetterheadTest, SaveCreatesTheFolderAndWritesTheNativeFormat) {
    auto form = Form();
    // Neither "neu" nor "Daten" exists, so the save has to create two levels of folders.
    form->FileName = Root() + "/neu/Daten/Briefkopf.stv";
    int32_t left = 0, right = 0, top = -1;
    const bool ok = Run(*form, [&](TfrmBriefkopf& f) {
        // No file yet: the letterhead's own margins.
        TTextHeader* h = f.vuv->GetRTData()->Header();
        left = h->LeftMargin();
        right = h->RightMargin();
        top = h->TopMargin();
        f.DeleteHead();
        // Just " der Schule" is typed. The saved text is expected to read "Briefkopf der Schule",
        // so the first word has to be in the editor after DeleteHead(), with the cursor behind it.
        f.vuv->InputString(" der Schule");
        f.btSave->click();
    });
    EXPECT_TRUE(ok);
    // Two centimetres are about 1134 twips: 2 / 2.54 inches times 1440.
    EXPECT_EQ(left, CmToTwips(2));
    EXPECT_EQ(right, CmToTwips(2));
    EXPECT_EQ(top, 0);
    const QByteArray saved = ReadFile(form->FileName);
    EXPECT_TRUE(saved.startsWith("<!Verbora_Format")) << saved.left(40).toStdString();
    EXPECT_TRUE(saved.contains("Briefkopf der Schule"));
}

TEST_F(LetterheadTest, FailedSaveIsReportedAndTheFormStaysOpen) {
    // A file where the folder would have to be.
    WriteFile(Root() + "/blockiert", "x");
    auto form = Form();
    form->FileName = Root() + "/blockiert/Briefkopf.stv";
    bool openAfter = false;
    const bool ok = Run(*form, [&openAfter](TfrmBriefkopf& f) {
        f.vuv->InputString("Kopf");
        f.btSave->click();
        // Read between the two clicks: a save that worked would have closed the form by now, so
        // being visible means that it stayed open with the edits.
        openAfter = f.isVisible();
        f.btClose->click();
    });
    // Closing with btClose after the failed save counts as not saved, so execute() returns false.
    EXPECT_FALSE(ok);
    EXPECT_TRUE(openAfter) << "the edits are not lost";
    EXPECT_TRUE(Ui.Plain.contains(kLetterheadSaveFailed)) << Ui.Plain.join("|").toStdString();
    EXPECT_FALSE(QFileInfo::exists(form->FileName));

    // A letterhead file that cannot be replaced stays as it was.
    const QString dir = Root() + "/nurlesen";
    const QString file = dir + "/Briefkopf.stv";
    const QByteArray before = NativeFile(file, "Alter Kopf");
    // Taking the write right from the folder stops new entries and renames in it, while the old
    // file keeps its own rights. The test thus relies on the save needing a new entry in the
    // folder.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
    auto second = Form();
    second->FileName = file;
    const bool ok2 = Run(*second, [](TfrmBriefkopf& f) {
        f.DeleteHead();
        f.btSave->click();
        f.btClose->click();
    });
    // Writing is allowed again before the checks, so the temporary folder can be removed whatever
    // their outcome.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root is not bound by permission bits, so the save can succeed there and the two checks would
    // not hold.
    if (::geteuid() != 0) {
        EXPECT_FALSE(ok2);
        EXPECT_EQ(ReadFile(file), before);
    }
}

TEST_F(LetterheadTest, SaveAsAndOpenLeaveTheLetterheadFile) {
    const QString file = Root() + "/daten/Briefkopf.stv";
    const QByteArray before = NativeFile(file, "Original");
    const QString other = Root() + "/anderswo/Kopie.stv";
    QDir().mkpath(Root() + "/anderswo");
    const QString foreign = Root() + "/fremd.stv";
    NativeFile(foreign, "Fremder Kopf");
    QStringList titles, starts;
    // One hook serves both dialogs and tells them apart by the last argument: saving gets `other`,
    // opening gets `foreign`. Titles and start values are recorded in call order, so index 0 is
    // the save and index 1 the open.
    TfrmBriefkopf::FileDialog() = [&](QWidget*, const QString& title, const QString&,
                                      const QString& start, bool save) {
        titles << title;
        starts << start;
        return save ? other : foreign;
    };
    auto form = Form();
    form->FileName = file;
    QString afterOpen;
    const bool ok = Run(*form, [&afterOpen](TfrmBriefkopf& f) {
        f.vuv->InputString("Geändert ");
        f.SaveFileAs();
        f.OpenFile();
        afterOpen = f.vuv->text();
        f.btClose->click();
    });
    // Saving a copy elsewhere does not count as saving the letterhead: the form was left with
    // btClose, so the result is false and the original bytes remain.
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFile(file), before);
    // Accepts the umlaut as plain UTF-8, as the RTF escape for code E4, or a file with the native
    // header, whichever way that format writes the letter.
    EXPECT_TRUE(ReadFile(other).contains("Geändert") || ReadFile(other).contains("Ge\\'e4ndert") ||
                ReadFile(other).startsWith("<!Verbora_Format"));
    EXPECT_TRUE(afterOpen.contains("Fremder Kopf"));
    EXPECT_EQ(titles, (QStringList{"Briefkopfdatei speichern unter", "Briefkopfdatei öffnen"}));
    EXPECT_EQ(starts[0], "Briefkopf.stv");
    EXPECT_EQ(starts[1], Root() + "/anderswo/*.stv") << "the folder chosen before";
}

TEST_F(LetterheadTest, PicturesOnThePageAndTheirPositions) {
    const QString picture = Picture("logo.bmp");
    TfrmBriefkopf::FileDialog() = [&picture](QWidget*, const QString&, const QString&,
                                             const QString&, bool) { return picture; };
    int popups = 0;
    PopupMenuExec() = [&popups](QMenu*, QPoint) { ++popups; };
    auto form = Form();
    form->FileName = Root() + "/Briefkopf.stv";
    TWPTextObj* placed = nullptr;
    struct Seen {
        TTextObjType position;
        TTextObjWrap wrap;
    };
    // Position and wrap are copied after each step because the same object is changed again by the
    // next one.
    std::vector<Seen> seen;
    Seen afterInsert{};
    Run(*form, [&](TfrmBriefkopf& f) {
        // Without a selected picture: the message.
        f.PictureOptions();
        f.vuv->InputString("Kopf ");
        f.InsertPictureOnPage();
        placed = f.vuv->InsertedObj();
        if (placed) {
            afterInsert = {placed->PositionMode(), placed->Wrap()};
            // With the picture selected, the second PictureOptions() call leads to the popup.
            // Together with the first call this gives exactly one message and one popup.
            f.vuv->SetSelectedObject(placed);
            f.PictureOptions();
            // The wrap of entry 1 stays as it was: start from another one.
            placed->SetWrap(wpwrBoth);
            for (int n = 1; n <= 5; ++n) {
                f.ApplyPicturePosition(n);
                seen.push_back({placed->PositionMode(), placed->Wrap()});
            }
        }
        f.resize(820, 640);
        f.vuv->ReformatAll(true, true);
        PumpEvents();
        f.grab().save("/tmp/mw_png/briefkopf_bild.png");
        f.btClose->click();
    });
    ASSERT_TRUE(placed);
    EXPECT_EQ(afterInsert.position, wpotPage);
    EXPECT_EQ(afterInsert.wrap, wpwrNone);
    EXPECT_EQ(Ui.Plain.count(kSelectPictureFirstText), 1);
    EXPECT_EQ(popups, 1);
    // One row for each menu entry from 1 to 5. Entry 1 sets just the position, so its wpwrBoth
    // comes from the SetWrap() call before the loop; the inserted picture had wpwrNone, and a
    // reset by entry 1 would show.
    const Seen expected[] = {{wpotChar, wpwrBoth},
                             {wpotPar, wpwrAutomatic},
                             {wpotPar, wpwrBoth},
                             {wpotPage, wpwrNone},
                             {wpotPage, wpwrBoth}};
    // Has to stop the test on a wrong size, since the loop indexes five elements.
    ASSERT_EQ(seen.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(seen[i].position, expected[i].position) << i + 1;
        EXPECT_EQ(seen[i].wrap, expected[i].wrap) << i + 1;
    }
}

TEST_F(LetterheadTest, HostileLetterheadFiles) {
    const struct {
        const char* name;
        // The second entry passes its length because it begins with a zero byte, where a C string
        // would end. The 13 counts twelve characters and the closing zero.
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not a document", QByteArray("\x00\x01\x02\xFF garbage", 13)},
        {"broken native head", QByteArray("<!Verbora_Format/><c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Root() + "/hostile.stv";
        WriteFile(file, c.bytes);
        auto form = Form();
        form->FileName = file;
        bool shown = false;
        Run(*form, [&shown](TfrmBriefkopf& f) {
            shown = f.isVisible();
            f.btClose->click();
        });
        // For each kind of content the form has to open, and closing it without saving has to
        // leave the bytes alone.
        EXPECT_TRUE(shown);
        EXPECT_EQ(ReadFile(file), c.bytes);
    }
}

TEST_F(LetterheadTest, ClozeDialogAndTheMainWindowsCommand) {
    const struct {
        const char* what;
        const char* word;
        bool ok;
        bool result;
    } rows[] = {{"OK with a word", "Haus", true, true},
                {"OK without a word", "", true, false},
                {"cancelled", "Haus", false, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto form = KtForms().Lueckentext(Window.get());
        auto* f = dynamic_cast<TfrmLueckentext*>(form.get());
        ASSERT_TRUE(f);
        // The row is copied into the lambda, which runs later, inside execute(). An empty word
        // makes even OK return false, as the second row expects.
        QTimer::singleShot(0, [f, r] {
            f->eSuchwort->setText(QString::fromUtf8(r.word));
            (r.ok ? f->btOK : f->btAbbrechen)->click();
        });
        EXPECT_EQ(form->execute(), r.result);
        if (r.result) {
            EXPECT_EQ(form->edSuchwort, "Haus");
        }
    }

    OpenText({"Das Haus", "Hausmeister im Haus"});
    QString caption;
    QTimer::singleShot(0, [&caption] {
        auto* f = dynamic_cast<TfrmLueckentext*>(QApplication::activeModalWidget());
        if (!f) return;
        caption = f->windowTitle();
        f->grab().save("/tmp/mw_png/lueckentext.png");
        f->eSuchwort->setText("Haus");
        f->btOK->click();
    });
    Menus().mnuLueckentext->trigger();
    PumpEvents();
    EXPECT_EQ(caption, "Lückentext");
    // Each hit becomes four underscores with blanks around and between them, also inside a longer
    // word: "Hausmeister" turns into the gap plus "meister". The blank after "Das" stays, which is
    // why two blanks stand before the first underscore.
    EXPECT_EQ(Par(0)->Text(), "Das  _ _ _ _ ");
    EXPECT_EQ(Par(1)->Text(), " _ _ _ _ meister im  _ _ _ _ ");
}
