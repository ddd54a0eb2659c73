// The numbering dialogs reached through the main window: the menu entry
// and the editor's request by kind open the gallery headless; Cancel
// leaves the document as it was, OK numbers the paragraph.
#include "main_window_fixture.h"
#include "modal_dialogs.h"

#include "engine/accessories/bullet_dialog.h"
#include "engine/accessories/dialog_framework.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Opens the numbering gallery twice over the same two-paragraph document and checks the document
// after each round. The first round picks the decimal style and cancels, so it has to come first:
// its checks need a document that nothing has numbered yet. The second round picks the same style
// and confirms. A handler given to OnNextModal before each opening does the clicking inside the
// dialog.
class MainWindowNumberingTest : public MainWindowFixture {
protected:
    // Compares texts whole, mnemonic ampersand included, and looks only at direct entries of a
    // top-level menu, not into submenus.
    QAction* Entry(const QString& top, const QString& caption) {
        for (QAction* t : Window->menuBar()->actions())
            if (t->text() == top && t->menu())
                for (QAction* a : t->menu()->actions())
                    if (a->text() == caption) return a;
        return nullptr;
    }
};

TEST_F(MainWindowNumberingTest, GalleryFromTheMenuCancelsAndFromTheEditorNumbers) {
    OpenText({"Eins", "Zwei"});
    auto* gallery =
        dynamic_cast<TWPBulletDlg*>(Window->WPDialogCollection.BulletAndOutlineDialog());
    ASSERT_NE(gallery, nullptr);
    EXPECT_FALSE(gallery->HideOutlineTab);
    EXPECT_FALSE(gallery->DontEditOutline);
    QAction* a = Entry(QStringLiteral("Forma&t"), QStringLiteral("Nummerierung und Aufzählung..."));
    ASSERT_NE(a, nullptr);
    TWPRTFNumberStyleCollection* numbers = Editor()->NumberStyles();
    // The gallery's buttons are matched by this pointer, not by id or name.
    auto* decimal = dynamic_cast<TWPRTFNumberingStyle*>(numbers->FindNumberStyle(wp_1, 0));
    ASSERT_NE(decimal, nullptr);
    // Taken before the dialog opens, so that a style added by the cancelled round would show.
    const int count = numbers->Count();

    QString shown;
    OnNextModal([&](QWidget* w) {
        shown = w->objectName();
        auto* d = dynamic_cast<TWPBulletDialog*>(w);
        ASSERT_NE(d, nullptr);
        for (TWPBulletDialogBtn* b : d->FAllOptions)
            if (b->NumberStyle() == decimal) d->ItemClick(b);
        // Shows that the click took effect, so Cancel really has something to discard.
        EXPECT_TRUE(d->Modified);
        d->btnCancel->click();
    });
    a->trigger();
    PumpEvents(3);
    EXPECT_EQ(shown, QStringLiteral("WPBulletDialog"));
    EXPECT_FALSE(Par(0)->AHasAttrib(WPAT_NumberStyle));
    EXPECT_EQ(numbers->Count(), count);
    EXPECT_FALSE(Editor()->Modified());
    EXPECT_TRUE(Editor()->Memo()->PaintNumberMode.empty());

    OnNextModal([&](QWidget* w) {
        auto* d = dynamic_cast<TWPBulletDialog*>(w);
        ASSERT_NE(d, nullptr);
        for (TWPBulletDialogBtn* b : d->FAllOptions)
            if (b->NumberStyle() == decimal) d->ItemClick(b);
        d->btnOk->click();
    });
    EXPECT_TRUE(Window->WPDialogCollection.ExecuteFor(wpdiaBulletOutline, Editor(), QString()));
    EXPECT_EQ(Par(0)->AGetDef(WPAT_NumberStyle, 0), decimal->id());
    EXPECT_TRUE(Editor()->Modified());
}

} // namespace
