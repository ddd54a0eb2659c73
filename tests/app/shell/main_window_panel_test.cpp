// The form-mode tool panel: at the window widths the program is used at,
// every button shows whole, none covers another.
#include "main_window_fixture.h"

#include <QDir>
#include <QPushButton>

using namespace kesto;
using namespace kesto::test;

namespace {

class ToolPanelTest : public MainWindowFixture {
protected:
    // The panel's buttons that show, in no particular order.
    QList<QPushButton*> ShownButtons() const {
        QList<QPushButton*> out;
        for (QPushButton* b : Window->pnTools()->findChildren<QPushButton*>())
            if (b->isVisibleTo(Window->pnTools())) out << b;
        return out;
    }
    // The rating buttons as a document shows them (with its captions) or
    // hides them.
    void ShowRatingButtons(bool show) {
        const QStringList captions = {"++", "+", "O", "!", "!!"};
        for (QPushButton* b : Window->pnTools()->findChildren<QPushButton*>()) {
            const QString t = b->text();
            const int i = t.size() == 2 && t[0] == QLatin1Char('B') ? t.mid(1).toInt() - 1 : -1;
            if (i < 0 || i >= captions.size()) continue;
            b->setText(captions[i]);
            b->setVisible(show);
        }
    }
};

TEST_F(ToolPanelTest, EveryButtonShowsWholeAtTheUsualWidths) {
    struct Case {
        const char* name;
        int width;
        bool ratings;
        // The document shows its rating buttons when the window already
        // has its size.
        bool ratingsLater = false;
    };
    // Below about 800 pixels the zoom and field-marks buttons no longer fit
    // beside the left group.
    const Case cases[] = {
        {"600 pixels", 600, false},
        {"600 pixels with rating buttons", 600, true},
        {"750 pixels", 750, false},
        {"750 pixels with rating buttons", 750, true},
        {"750 pixels, rating buttons shown afterwards", 750, true, true},
        {"900 pixels", 900, false},
        {"900 pixels with rating buttons", 900, true},
        {"1200 pixels", 1200, false},
        {"1200 pixels with rating buttons", 1200, true},
    };
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        if (!c.ratingsLater) ShowRatingButtons(c.ratings);
        Window->SetView(vmFormular);
        Window->resize(c.width, 500);
        PumpEvents();
        if (c.ratingsLater) {
            ShowRatingButtons(true);
            PumpEvents();
        }
        QWidget* panel = Window->pnTools();
        ASSERT_FALSE(panel->isHidden());
        ASSERT_LE(panel->width(), c.width);
        ASSERT_GE(panel->width(), c.width - 8);
        const QList<QPushButton*> shown = ShownButtons();
        // " Textbst.", "aktuelles Datenfeld löschen", "Dokument anfügen",
        // the field marks and the three zoom buttons, and the ratings.
        EXPECT_EQ(shown.size(), c.ratings ? 12 : 7);
        const QRect editor(Window->Editor()->mapTo(Window.get(), QPoint()),
                           Window->Editor()->size());
        for (QPushButton* b : shown) {
            SCOPED_TRACE(b->text().toStdString());
            EXPECT_TRUE(panel->rect().contains(b->geometry()));
            // Inside the window, and the panel grew rather than covering
            // the editor below it.
            const QRect inWindow(b->mapTo(Window.get(), QPoint()), b->size());
            EXPECT_TRUE(Window->rect().contains(inWindow));
            EXPECT_FALSE(inWindow.intersects(editor));
            // The caption fits its button.
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 4);
            for (QPushButton* other : shown)
                if (other != b) {
                    EXPECT_FALSE(b->geometry().intersects(other->geometry()))
                        << "covered by " << other->text().toStdString();
                }
        }
        // The zoom buttons keep their place at the right edge.
        EXPECT_EQ(Menus().btnZoomPage->geometry().right() + 1, panel->width() - 10);
        Grab(QStringLiteral("tool_panel_%1%2%3")
                 .arg(c.width)
                 .arg(c.ratings ? "_ratings" : "")
                 .arg(c.ratingsLater ? "_later" : ""));
        Window.reset();
    }
}

} // namespace
