// The engine's formatting dialogs reached through the main window's menu:
// each opens headless in the configuration the window gives it and, closed
// with Cancel, leaves the document as it was.
#include "main_window_fixture.h"
#include "modal_dialogs.h"

#include "engine/accessories/dialog_framework.h"
#include "engine/accessories/paragraph_dialog.h"
#include "engine/accessories/tabs_dialog.h"
#include "engine/accessories/value_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

class MainWindowDialogsTest : public MainWindowFixture {
protected:
    QAction* Entry(const QString& top, const QString& caption) {
        for (QAction* t : Window->menuBar()->actions())
            if (t->text() == top && t->menu())
                for (QAction* a : t->menu()->actions())
                    if (a->text() == caption) return a;
        return nullptr;
    }
};

TEST_F(MainWindowDialogsTest, FormattingDialogsOpenFromTheMenuAndCancelChangesNothing) {
    struct Case {
        const char* caption;
        int slot;
        const char* form;
    };
    const Case cases[] = {
        {"&Absatz...", wpdkParagraphDialog, "WPParagraphProp"},
        {"Ta&bulator...", wpdkTabDialog, "WPTabDialog"},
    };
    OpenText({"Eins", "Zwei"});
    Par(0)->ASet(WPAT_IndentLeft, 567);
    for (const Case& c : cases) {
        ASSERT_NE(Window->WPDialogCollection.Slot(c.slot), nullptr) << c.caption;
        QAction* a = Entry(QStringLiteral("Forma&t"), QString::fromUtf8(c.caption));
        ASSERT_NE(a, nullptr) << c.caption;
        Editor()->SetModified(false);
        QString shown;
        OnNextModal([&](QWidget* w) {
            shown = w->objectName();
            if (auto* p = dynamic_cast<TWPParagraphProp*>(w)) {
                // The window's configuration: no tabs, no Apply, no control sheet.
                EXPECT_FALSE(p->PageControl->tabBar()->isVisible());
                EXPECT_FALSE(p->ButUpdate->isVisible());
                EXPECT_FALSE(p->ControlUsable());
                p->LeftIndent->SetValueAndNotify(1134);
                p->ButCancel->click();
            } else if (auto* t = dynamic_cast<TWPTabDialog*>(w)) {
                t->veInsertTab->SetValueAndNotify(1134);
                t->btnInsert->click();
                t->btnCancel->click();
            } else {
                w->close();
            }
        });
        a->trigger();
        PumpEvents(3);
        EXPECT_EQ(shown, QString::fromLatin1(c.form)) << c.caption;
        EXPECT_EQ(Par(0)->AGetDef(WPAT_IndentLeft, 0), 567) << c.caption;
        EXPECT_EQ(Par(0)->TabstopCount(), 0) << c.caption;
        EXPECT_FALSE(Editor()->Modified()) << c.caption;
    }
}

TEST_F(MainWindowDialogsTest, ParagraphDialogByKindWritesOnOk) {
    OpenText({"Eins", "Zwei"});
    OnNextModal([](QWidget* w) {
        auto* p = dynamic_cast<TWPParagraphProp*>(w);
        ASSERT_NE(p, nullptr);
        p->LeftIndent->SetValueAndNotify(1134);
        p->ButOK->click();
    });
    EXPECT_TRUE(Window->WPDialogCollection.ExecuteFor(wpdiaParagraphProp, Editor(), QString()));
    EXPECT_EQ(Par(0)->AGetDef(WPAT_IndentLeft, 0), 1134);
    EXPECT_TRUE(Editor()->Modified());
}

} // namespace
