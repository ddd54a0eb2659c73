// The main window's formatting toolbar: built from the window's string,
// laid out in rows above the ruler at every width, rebuilt by the view.
#include "main_window_fixture.h"

#include "engine/accessories/rulers.h"
#include "engine/accessories/table_picker.h"
#include "engine/accessories/tool_bar.h"
#include "engine/model/paragraph.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace kesto::test {
namespace {

using namespace verbora;

class MainWindowToolbarTest : public MainWindowFixture {
protected:
    // The controls of the build, each inside the toolbar and below the
    // one before it or right of it.
    void ExpectLaidOutInside(const TWPToolbar* t) {
        const std::vector<QWidget*> list = t->ConfigurationList();
        ASSERT_FALSE(list.empty());
        int bottom = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const QRect r = list[i]->geometry();
            EXPECT_GE(r.left(), 0) << i;
            EXPECT_LE(r.right(), t->width() - 1) << i;
            bottom = std::max(bottom, r.bottom());
            if (i > 0) {
                const QRect before = list[i - 1]->geometry();
                EXPECT_TRUE(r.top() > before.top() ||
                            (r.top() == before.top() && r.left() > before.right()))
                    << i;
            }
        }
        EXPECT_LT(bottom, t->height());
        // Never over the ruler below it.
        EXPECT_LE(t->geometry().bottom(), Window->wpRh()->geometry().top());
    }
};

TEST_F(MainWindowToolbarTest, TheWindowsStringIsBuiltInOrderAboveTheRuler) {
    Open();
    const TWPToolbar* t = Window->WPToolBar();
    ASSERT_TRUE(t->isVisible());
    EXPECT_EQ(t->RtfEdit(), Editor());
    EXPECT_TRUE(t->isEnabled()) << "an editor is bound";
    // The button codes of the string, in its order.
    const QStringList names = {
        "WPI_COLOR_FONT", "WPI_COLOR_BG",  "WPI_COLOR_PAR", "WPI_BOLD",        "WPI_ITALIC",
        "WPI_UNDER",      "WPI_SUPER",     "WPI_SUB",       "WPI_STRIKEOUT",   "WPI_LEFT",
        "WPI_CENTER",     "WPI_JUSTIFIED", "WPI_RIGHT",     "WPI_FITWIDTH",    "WPI_FITHEIGHT",
        "WPI_ZOOMOUT",    "WPI_ZOOMIN",    "WPI_UNDO",      "WPI_CREATETABLE", "WPI_SELROW",
        "WPI_INSROW",     "WPI_DELROW",    "WPI_INSCOL",    "WPI_DELCOL",      "WPI_SELCOL",
        "WPI_BINNER",     "WPI_BOUTER",    "WPI_BULLETS",   "WPI_NUMBERS"};
    QStringList built;
    for (int s = 1; s <= t->UsedSlots(); ++s)
        built << t->Slot(s).name;
    EXPECT_EQ(built, names);
    // Flat buttons of 25 pixels, ten between groups on one row.
    const QRect italic = t->GetIcon(0, 256, 3)->geometry();
    EXPECT_EQ(italic.size(), QSize(25, 25));
    EXPECT_TRUE(t->GetIcon(0, 256, 3)->Flat());
    const QRect strike = t->GetIcon(0, 256, 6)->geometry(),
                left = t->GetIcon(0, 512, 1)->geometry();
    if (strike.top() == left.top()) {
        EXPECT_EQ(left.left() - strike.right() - 1, 10);
    }
    EXPECT_TRUE(t->GetIcon(0, 512, 1)->Down());
    ExpectLaidOutInside(t);
}

TEST_F(MainWindowToolbarTest, RowsWrapWhereTheWidthEnds) {
    Open();
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    const TWPToolbar* t = Window->WPToolBar();
    int narrowHeight = 0;
    for (int width : {751, 1200}) {
        SCOPED_TRACE(width);
        Window->resize(width, 600);
        PumpEvents();
        EXPECT_EQ(t->width(), Window->centralWidget()->width());
        ExpectLaidOutInside(t);
        if (width == 751) narrowHeight = t->height();
        Grab(QStringLiteral("toolbar_%1").arg(width));
    }
    EXPECT_LT(t->height(), narrowHeight) << "the wide window needs fewer rows";
}

TEST_F(MainWindowToolbarTest, TheViewChangesTheSetsAndRebuildsOnce) {
    Open();
    TWPToolbar* t = Window->WPToolBar();
    const int builds = t->BuildCount();
    Window->SetView(vmFormular);
    EXPECT_EQ(t->BuildCount(), builds + 1);
    EXPECT_FALSE(t->sel_ActionIcons().contains(SelFitWidth));
    EXPECT_TRUE(t->sel_TableIcons().empty());
    Window->SetView(vmNormal);
    EXPECT_EQ(t->BuildCount(), builds + 2);
    EXPECT_TRUE(t->sel_ActionIcons().contains(SelFitHeight));
    EXPECT_TRUE(t->sel_TableIcons().contains(SelBRight));
    // The window's string decides what is built, in either view.
    EXPECT_EQ(t->UsedSlots(), 29);
    ExpectLaidOutInside(t);
}

// A real mouse event on `w` at `at`.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, {});
    QCoreApplication::sendEvent(w, &e);
}

// Pressed and released at `at`.
void Click(QWidget* w, QPoint at) {
    Mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, at);
}

// Pixels in which two pictures of the same size differ.
int ChangedPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

// The table grid of the toolbar, clicked and pointed at with the mouse:
// the table its cells highlight goes in, and the editor shows it at once,
// before any key.
TEST_F(MainWindowToolbarTest, TableGridInsertsTheHighlightedTableAndShowsItAtOnce) {
    OpenText({QStringLiteral("Tabelle folgt:")});
    Editor()->SetCPPosition(14);
    PumpEvents();
    TWPSpeedButton* button = Window->WPToolBar()->GetIcon(0, wptgTable, 1);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    const QImage before = Editor()->viewport()->grab().toImage();
    QString status;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* grid = dynamic_cast<TWPTableSelect*>(QApplication::activePopupWidget());
        if (!grid) grid = dynamic_cast<TWPTableSelect*>(QApplication::activeModalWidget());
        if (!grid) return;
        poll.stop();
        // The left part of the cell of column 3, row 2.
        const int step = grid->CellSize() + 2;
        const QPoint at(2 + 2 * step + 3, 2 + step + 3);
        Mouse(grid->Grid(), QEvent::MouseMove, at);
        grid->Grid()->repaint();
        status = grid->StatusText();
        grid->grab().save(QStringLiteral("/tmp/mw_png/table_grid_window_picker.png"));
        Click(grid->Grid(), at);
    });
    poll.start();
    Click(button, button->rect().center());
    poll.stop();
    EXPECT_EQ(status, QStringLiteral("3 X 2"));
    // Right after the click, as the user looks at it.
    const QImage after = Editor()->viewport()->grab().toImage();
    after.save(QStringLiteral("/tmp/mw_png/table_grid_window_inserted.png"));
    TParagraph* table = Par(1);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->ParagraphType(), wpIsTable);
    EXPECT_EQ(table->RowCount(), 2);
    ASSERT_NE(table->ChildPar(), nullptr);
    EXPECT_EQ(table->ChildPar()->ColCount(), 3);
    // The grid lines of two rows of three cells across the text width.
    EXPECT_GT(ChangedPixels(before, after), 1000) << "the inserted table is not drawn";
}

// Inside a table the table button is drawn disabled (a table in a table
// is not allowed there) and a click on it opens no grid and changes
// nothing; out of the table it is enabled again.
TEST_F(MainWindowToolbarTest, TheTableButtonIsDisabledInsideATable) {
    // Opened, the caret stands in the first cell.
    Open({WriteRtf(QStringLiteral("tabelle.rtf"),
                   "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Links\\cell "
                   "Rechts\\cell\\row\\pard Danach\\par")});
    TWPSpeedButton* button = Window->WPToolBar()->GetIcon(0, wptgTable, 1);
    ASSERT_NE(button, nullptr);
    TParagraph* table = Par(0);
    ASSERT_EQ(table->ParagraphType(), wpIsTable);
    TParagraph* cell = table->ChildPar()->ChildPar();
    ASSERT_TRUE(cell && cell->IsCell());
    ASSERT_EQ(Editor()->TextCursor()->active_paragraph, cell);
    EXPECT_FALSE(button->isEnabled()) << "enabled in a cell after opening";
    // The caret goes into the cell and out of it by the arrow keys.
    const auto key = [this](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(Editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QCoreApplication::sendEvent(Editor(), &release);
        PumpEvents();
    };
    Editor()->SetFocus();
    Editor()->SetCPPosition(0);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    ASSERT_EQ(Editor()->TextCursor()->active_paragraph, cell);
    EXPECT_FALSE(button->isEnabled()) << "enabled in a cell";
    Window->WPToolBar()->grab().save(QStringLiteral("/tmp/mw_png/table_button_in_cell.png"));
    const QImage disabledLook = button->grab().toImage();
    // A click opens nothing and adds no table.
    bool opened = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* grid = QApplication::activePopupWidget();
        if (!grid) grid = QApplication::activeModalWidget();
        if (!dynamic_cast<TWPTableSelect*>(grid)) return;
        opened = true;
        grid->close();
    });
    poll.start();
    Click(button, button->rect().center());
    PumpEvents();
    poll.stop();
    EXPECT_FALSE(opened);
    EXPECT_EQ(cell->ChildPar(), nullptr) << "a table went into the cell";
    EXPECT_EQ(table->RowCount(), 1);
    // Out of the table, in the paragraph after it.
    key(Qt::Key_Down);
    ASSERT_EQ(Editor()->TextCursor()->active_paragraph, Par(1));
    EXPECT_TRUE(button->isEnabled()) << "disabled outside the table";
    // And it looks so: drawn otherwise than in the cell.
    Window->WPToolBar()->grab().save(QStringLiteral("/tmp/mw_png/table_button_outside.png"));
    EXPECT_GT(ChangedPixels(disabledLook, button->grab().toImage()), 20)
        << "drawn alike in the cell and outside";
}

} // namespace
} // namespace kesto::test
