// The engine's formatting dialogs reached through the main window's menu:
// each opens headless in the configuration the window gives it and, closed
// with Cancel, leaves the document as it was.
#include "main_window_fixture.h"
#include "modal_dialogs.h"

#include "engine/accessories/border_dialog.h"
#include "engine/accessories/dialog_framework.h"
#include "engine/accessories/page_setup_dialog.h"
#include "engine/accessories/paragraph_dialog.h"
#include "engine/accessories/symbol_dialog.h"
#include "engine/accessories/tabs_dialog.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/section_props.h"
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
        {"&Seite einrichten...", wpdkPageDialog, "WPPageProp"},
        {"&Rahmen und Schattierung...", wpdkBorderDialog, "WPParagraphBord2"},
    };

    OpenText({"Eins", "Zwei"});
    Par(0)->ASet(WPAT_IndentLeft, 567);
    const int32_t pageWidth = Editor()->Header()->LogPageWidth();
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
            } else if (auto* g = dynamic_cast<TWPPageProp*>(w)) {
                // "headerfootermargins": the window prints headers and
                // footers, so their distances are offered; no section at
                // the cursor, so the document's page with its preview.
                EXPECT_TRUE(g->HeaderFooterShown());
                EXPECT_FALSE(g->FSectionMode);
                EXPECT_FALSE(g->PreviewPanel->isHidden());
                g->PW->SetValueAndNotify(5000);
                g->btnCancel->click();
            } else if (auto* b = dynamic_cast<TWPParagraphBord2*>(w)) {
                // The window's component starts with its own target.
                EXPECT_EQ(b->FState->fCurrApply, wpapSelection);
                b->LineClick(wpblLeft);
                b->ButCancel->click();
            } else {
                w->close();
            }
        });
        a->trigger();
        PumpEvents(3);
        EXPECT_EQ(shown, QString::fromLatin1(c.form)) << c.caption;
        EXPECT_EQ(Par(0)->AGetDef(WPAT_IndentLeft, 0), 567) << c.caption;
        EXPECT_EQ(Par(0)->TabstopCount(), 0) << c.caption;
        EXPECT_EQ(Par(0)->AGetDef(WPAT_BorderFlags, 0), 0) << c.caption;
        EXPECT_EQ(Editor()->Header()->LogPageWidth(), pageWidth) << c.caption;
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

TEST_F(MainWindowDialogsTest, BorderDialogByKindWritesOnOk) {
    OpenText({"Eins", "Zwei"});
    OnNextModal([](QWidget* w) {
        auto* b = dynamic_cast<TWPParagraphBord2*>(w);
        ASSERT_NE(b, nullptr);
        b->LineClick(wpblLeft);
        b->LineClick(wpblBottom);
        b->ButOK->click();
    });
    EXPECT_TRUE(Window->WPDialogCollection.ExecuteFor(wpdiaBorders, Editor(), QString()));
    EXPECT_EQ(Par(0)->AGetDef(WPAT_BorderFlags, 0) & 15, 9);
    EXPECT_EQ(Par(1)->AGetDef(WPAT_BorderFlags, 0), 0);
    EXPECT_TRUE(Editor()->Modified());
}

} // namespace

namespace {

TEST_F(MainWindowDialogsTest, SymbolWindowStaysOpenOnTopAndIsReused) {
    OpenText({"Eins"});
    QAction* a = nullptr;
    for (QAction* t : Window->menuBar()->actions())
        if (t->menu())
            for (QAction* e : t->menu()->actions())
                if (e->text() == QStringLiteral("Symb&ol / Sonderzeichen...")) a = e;
    ASSERT_NE(a, nullptr);
    auto* symbol = dynamic_cast<TWPSymbolDlgEx*>(Window->WPDialogCollection.InsertSymbol());
    ASSERT_NE(symbol, nullptr);
    Editor()->SetModified(false);
    NoDialogGuard guard;
    a->trigger();
    PumpEvents(3);
    // "modeless": no modal loop, the window shows on top and stays.
    EXPECT_EQ(guard.Shown, 0);
    QPointer<TWPSymbolDialogEx> form = symbol->Form();
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    // "okbutton": the OK button is offered.
    EXPECT_FALSE(form->OKButton->isHidden());
    form->btnCancel->click();
    PumpEvents(3);
    a->trigger();
    PumpEvents(3);
    EXPECT_EQ(symbol->Form(), form.data()) << "the form is kept and reused";
    form->btnCancel->click();
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("Eins"));
    EXPECT_FALSE(Editor()->Modified());
}

} // namespace
