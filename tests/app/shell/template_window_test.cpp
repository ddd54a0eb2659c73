// The template selection: the tree of the template folder, the choice of a
// template with its preview, the blank sheet, Cancel and the folder command.
#include "main_window_fixture.h"

#include "app/shell/template_window.h"
#include "platform/widgets/url_opener.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Builds a folder of sample templates below the test's temporary root and a selection window that
// points to it. The tree is not filled here: a test calls FillTemplateRoot itself or runs the
// window through Execute.
class TemplateWindowTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(StartUnits());
        // The closing slash matters, because file names are appended directly here and in the
        // expected paths.
        Folder = Root() + "/Vorlagen/";
        const QByteArray rtf = "{\\rtf1\\ansi Vorlage\\par}";
        // The tree shows this file as "Zeugnis", cut at the first dot. The full path therefore
        // cannot be rebuilt from the caption.
        WriteFile(Folder + "Zeugnis.2023.stv", rtf);
        WriteFile(Folder + "brief.STV", rtf);
        WriteFile(Folder + "Aktennotiz.stv", rtf);
        WriteFile(Folder + "Notiz.txt", "kein Formular");
        WriteFile(Folder + "Schule/Elternbrief.stv", rtf);
        WriteFile(Folder + "Schule/Anpassen/intern.stv", rtf);
        WriteFile(Folder + "Schule/Unterordner/x.stv", rtf);
        // A folder of this name is left out at the first level whatever its case, whereas
        // Schule/Anpassen one level down is listed.
        WriteFile(Folder + "ANPASSEN/geheim.stv", rtf);
        WriteFile(Folder + "Ämter und Behörden/Antrag Ü.stv", rtf);
        Window = std::make_unique<TfrmFormularAuswahl>();
        Window->Directory = Folder;
        Window->FileExtension = "STV";
    }
    void TearDown() override {
        // The window goes first, while everything the base fixture set up is still there.
        Window.reset();
        MainWindowFixture::TearDown();
    }
    QStringList Captions(QTreeWidgetItem* parent = nullptr) const {
        QStringList out;
        const int n = parent ? parent->childCount() : Window->tvFormu()->topLevelItemCount();
        for (int i = 0; i < n; ++i)
            out << (parent ? parent->child(i) : Window->tvFormu()->topLevelItem(i))->text(0);
        return out;
    }
    // Searches the first level only, since findItems does not descend without the recursive flag.
    // Gives null when the caption is missing.
    QTreeWidgetItem* Top(const QString& caption) const {
        const auto found = Window->tvFormu()->findItems(caption, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Runs `act` inside the window's modal loop, then answers with `close`.
    bool Execute(std::function<void()> act) {
        // Acts once the window's own loop shows it.
        auto* poll = new QTimer(Window.get());
        QObject::connect(poll, &QTimer::timeout, Window.get(), [this, poll, act] {
            if (!Window->isVisible()) return;
            // Stopped before `act` runs, so that a later tick cannot run it a second time should
            // `act` take longer than 5 ms or start a loop of its own.
            poll->stop();
            // The timer is still emitting its signal at this point, so it is deleted later from
            // the event loop.
            poll->deleteLater();
            act();
        });
        poll->start(5);
        return Window->execute();
    }
    QString Folder;
    std::unique_ptr<TfrmFormularAuswahl> Window;
};

TEST_F(TemplateWindowTest, TreeListsFilesBeforeFoldersAtTheFirstLevel) {
    Window->FillTemplateRoot();
    // The blank sheet leads, then files, then folders. Case does not matter for the order: brief
    // stands between Aktennotiz and Zeugnis. Notiz.txt has the wrong extension and is missing.
    EXPECT_EQ(Captions(), (QStringList{"Leeres Blatt", "Aktennotiz", "brief", "Zeugnis",
                                       "Ämter und Behörden", "Schule"}));
    QTreeWidgetItem* schule = Top("Schule");
    ASSERT_NE(schule, nullptr);
    EXPECT_EQ(TfrmFormularAuswahl::NodeKind(schule), TfrmFormularAuswahl::nkFolder);
    // Until a folder is expanded it holds a single placeholder child, which makes it expandable.
    // Its real entries replace the placeholder on expansion.
    EXPECT_EQ(Captions(schule), QStringList{"Leeres Blatt"});
    schule->setExpanded(true); // one level deeper: folders first, "Anpassen" too
    EXPECT_EQ(Captions(schule), (QStringList{"Anpassen", "Unterordner", "Elternbrief"}));
    // The nested folder has only its own placeholder, so each expansion reads one level.
    EXPECT_EQ(Captions(schule->child(0)), QStringList{"Leeres Blatt"});
}

TEST_F(TemplateWindowTest, MissingFolderGivesOnlyTheBlankSheet) {
    Window->Directory = Root() + "/fehlt/";
    Window->FillTemplateRoot();
    EXPECT_EQ(Captions(), QStringList{"Leeres Blatt"});
}

TEST_F(TemplateWindowTest, ChoosingATemplateKeepsItsOwnPathAndShowsItsPreview) {
    Window->show();
    Window->FillTemplateRoot();
    Window->tvFormu()->setCurrentItem(Top("Zeugnis"));
    EXPECT_TRUE(Window->btOK()->isEnabled());
    EXPECT_EQ(Window->FileName, Folder + "Zeugnis.2023.stv");
    EXPECT_FALSE(Window->Preview()->isHidden());
    EXPECT_EQ(Window->Preview()->toolTip(), "Vorschau: Zeugnis.2023.stv");
    EXPECT_FALSE(Window->Preview()->IsEmpty());
    Window->grab().save("/tmp/mw_png/template_window.png");
    // An upper-case extension is found as well.
    Window->tvFormu()->setCurrentItem(Top("brief"));
    EXPECT_EQ(Window->FileName, Folder + "brief.STV");
    // A folder: no OK, no preview.
    Window->tvFormu()->setCurrentItem(Top("Schule"));
    EXPECT_FALSE(Window->btOK()->isEnabled());
    EXPECT_TRUE(Window->Preview()->isHidden());
    // The blank sheet.
    Window->tvFormu()->setCurrentItem(Top("Leeres Blatt"));
    EXPECT_TRUE(Window->btOK()->isEnabled());
    // For the blank sheet FileName holds this fixed word instead of a path.
    EXPECT_EQ(Window->FileName, "Neu");
}

TEST_F(TemplateWindowTest, FileDeletedAfterListingHidesThePreviewButIsStillChosen) {
    Window->show();
    Window->FillTemplateRoot();
    // Removed after the tree was filled, so the entry is still there to be chosen although the
    // file has gone.
    QFile::remove(Folder + "Aktennotiz.stv");
    Window->tvFormu()->setCurrentItem(Top("Aktennotiz"));
    EXPECT_TRUE(Window->Preview()->isHidden());
    EXPECT_EQ(Window->FileName, Folder + "Aktennotiz.stv");
    EXPECT_TRUE(Window->btOK()->isEnabled());
}

TEST_F(TemplateWindowTest, ExecuteAnswers) {
    // The same window is run three times in a row, so each run must set its own FileName
    // regardless of the one before.
    EXPECT_TRUE(Execute([this] {
        EXPECT_EQ(Window->windowTitle(), " Vorlagensammlung");
        Window->tvFormu()->setCurrentItem(Top("Zeugnis"));
        Window->btOK()->click();
    }));
    EXPECT_EQ(Window->FileName, Folder + "Zeugnis.2023.stv");
    EXPECT_TRUE(Execute([this] { Window->btLeeresBlatt()->click(); }));
    EXPECT_EQ(Window->FileName, "Neu");
    EXPECT_FALSE(Execute([this] {
        Window->tvFormu()->setCurrentItem(Top("Zeugnis"));
        Window->reject();
    }));
    // Cancel clears the name, although Zeugnis was selected just before.
    EXPECT_EQ(Window->FileName, "");
}

// The folder command's own opener hands the folder to the program's one
// URL opener as a local file URL.
TEST_F(TemplateWindowTest, TemplateFolderOpensThroughTheUrlOpener) {
    QList<QUrl> opened;
    const platform::TUrlOpener oldOpener = platform::UrlOpenerHook();
    // Records the URL in place of opening it, and returns true to report success.
    platform::UrlOpenerHook() = [&opened](const QUrl& url) {
        opened << url;
        return true;
    };
    ASSERT_TRUE(Window->OpenFolder);
    Window->OpenFolder(Folder);
    // Put back before the check, because the hook is global and the replacement refers to the
    // local list `opened`.
    platform::UrlOpenerHook() = oldOpener;
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(Folder)});
}

TEST_F(TemplateWindowTest, TemplateFolderOpensOnlyAfterTheAdministratorPassword) {
    QStringList opened;
    // Replaces the opener with a recorder, so only the password step in front of it is tested.
    Window->OpenFolder = [&opened](const QString& f) { opened << f; };
    KtProg()->PWAdmin = "chef";
    Ui.Answers = {"falsch"};
    Window->mnuVorlagenordner()->trigger();
    EXPECT_TRUE(opened.isEmpty());
    Ui.Answers = {"chef"};
    Window->mnuVorlagenordner()->trigger();
    EXPECT_EQ(opened, QStringList{Folder});
}

TEST_F(TemplateWindowTest, HostileEntriesInTheTemplateFolder) {
    // Opening a FIFO for reading waits until something writes to it, so a listing or preview that
    // opened this entry could hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Folder + "x.stv").constData(), 0600), 0);
    QDir().mkpath(Folder + "y.stv");
    // A link that points to itself can never be resolved to a file.
    ASSERT_EQ(::symlink(QFile::encodeName(Folder + "loop.stv").constData(),
                        QFile::encodeName(Folder + "loop.stv").constData()),
              0);
    Window->show();
    Window->FillTemplateRoot();
    const QStringList captions = Captions();
    EXPECT_FALSE(captions.contains("x"));    // a FIFO is no template
    EXPECT_FALSE(captions.contains("loop")); // nor a link loop
    // The caption keeps its ending, because only file names are cut.
    EXPECT_TRUE(captions.contains("y.stv")); // a folder is a folder
    Window->tvFormu()->setCurrentItem(Top("Ämter und Behörden"));
    QTreeWidgetItem* amt = Top("Ämter und Behörden");
    // Expanding replaces the placeholder with the real entry, which has to happen before child(0)
    // is chosen below.
    amt->setExpanded(true);
    ASSERT_EQ(Captions(amt), QStringList{"Antrag Ü"});
    Window->tvFormu()->setCurrentItem(amt->child(0));
    // The umlauts in folder and file name must come through unchanged from the disk to FileName.
    EXPECT_EQ(Window->FileName, Folder + "Ämter und Behörden/Antrag Ü.stv");
    EXPECT_FALSE(Window->Preview()->isHidden());
}

} // namespace
