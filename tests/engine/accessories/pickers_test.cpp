// The colour pop-up, the table grid pop-up and the insert-table dialog, on
// a real rich-text editor shown off screen; the pop-ups are driven by real
// mouse and key events.
#include "dialog_test_fixture.h"
#include "german_texts.h"
#include "modal_dialogs.h"

#include "engine/accessories/accessories_startup.h"
#include "engine/accessories/color_picker.h"
#include "engine/accessories/insert_table_dialog.h"
#include "engine/accessories/language_control.h"
#include "engine/accessories/localization_interface.h"
#include "engine/accessories/table_picker.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/data_cursor.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/wp_messages.h"
#include "platform/wp_exception.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace verbora {
namespace {

using testing::DialogEditorFixture;
using testing::Pump;

// The pop-up (or, failing that, the modal dialog) once it shows; a window
// that did not show fails the test and leaves nothing open.
void OnPopup(std::function<void(QWidget*)> act) {
    // The zero timer is queued before the test makes its blocking call and fires inside that
    // call's own event loop, when the window is already up. So OnPopup has to come before the call
    // that opens the picker. The action is copied into the timer, but what it captures by
    // reference must still be alive when it runs.
    QTimer::singleShot(0, qApp, [act] {
        QWidget* w = QApplication::activePopupWidget();
        if (!w) w = QApplication::activeModalWidget();
        if (!w) {
            ADD_FAILURE() << "no pop-up was shown";
            // Rejecting the visible dialogs lets a blocked call return, so the test ends with a
            // failure and does not hang.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible()) d->reject();
            return;
        }
        act(w);
    });
}

// Where PNGs of the pickers go for looking at them.
QString PngPath(const QString& name) {
    // mkpath also succeeds when the folder is already there. The pictures are only for people to
    // look at: the tests ignore whether saving worked, and a later run writes over the same names.
    QDir dir(QDir::temp().filePath(QStringLiteral("kesto-pickers")));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// The top-level paragraphs of the body: "text" for a paragraph, RxC for a
// table of R rows and C columns (of its first row).
QString Shape(TWPCustomRtfEdit& e) {
    // Rows come first here, while the grid's status text and the arguments of
    // WPInsertSelectedTable put columns first. A table picked as "3 X 2" therefore reads 2x3, and
    // the whole body reads "text" 2x3 "" with the empty paragraph behind the table.
    QStringList parts;
    for (TParagraph* p = e.Memo()->Body()->FirstPar(); p; p = p->NextPar()) {
        if (p->ParagraphType() == wpIsTable)
            parts << QStringLiteral("%1x%2")
                         .arg(p->RowCount())
                         .arg(p->ChildPar() ? p->ChildPar()->ColCount() : 0);
        else
            parts << QLatin1Char('"') + p->Text() + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(' '));
}

// Looks at the top-level paragraphs only, so a table nested in a cell is not found. The answer is
// null when the body has no table, and the callers assert on that before they use it.
TParagraph* FirstTable(TWPCustomRtfEdit& e) {
    for (TParagraph* p = e.Memo()->Body()->FirstPar(); p; p = p->NextPar())
        if (p->ParagraphType() == wpIsTable) return p;
    return nullptr;
}

// Whether the first cell of a table carries borders.
bool HasBorders(TParagraph* table) {
    // Goes down from the table to its first row and that row's first cell. A null table, a table
    // without rows or a row without cells gives false, not a crash.
    TParagraph* row = table ? table->ChildPar() : nullptr;
    TParagraph* cell = row ? row->ChildPar() : nullptr;
    return cell && cell->AHasAttrib(WPAT_BorderFlags);
}

// The cursor at the end of the first paragraph.
void CursorAtEnd(TWPCustomRtfEdit& e) {
    // Sets the paragraph before the position, because the position is that paragraph's own
    // character count, one past its last character: 4 for "text". The body must have a first
    // paragraph, as its pointer is used unchecked.
    TWPRTFDataCursor* cur = e.TextCursor();
    cur->active_paragraph = e.Memo()->Body()->FirstPar();
    cur->active_posinpar = cur->active_paragraph->CharCount;
}

// The fixture supplies the editor as `edit`, an owning pointer that several tests reset or replace
// with a fresh editor.
class PickersTest : public ::testing::Test, public DialogEditorFixture {
protected:
    // Asks `edit` anew at each call, so it also answers for an editor that replaced the first one.
    // It must not be called after the editor is gone.
    TWPRTFProps* Props() { return edit->GetRTData()->RTFProps(); }
};

// --- colour pop-up ------------------------------------------------------------------

TEST_F(PickersTest, ColourPopupLaysOutDocumentThemeAndTintCells) {
    // The row counts and colours in the cases below build on these 16 starting colours, so a
    // different number ends the test here.
    ASSERT_EQ(Props()->ColorTableCount(), 16);
    struct Case {
        int extraColours;
        int rows;
    };
    // Ten cells go in a row, and the theme colours and their tints always take five rows. 16 or 20
    // document colours fill two rows, which makes 7; the 21st colour starts a third, which makes
    // 8.
    const Case cases[] = {{0, 7}, {4, 7}, {5, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extraColours);
        // The colour table is not reset between cases, so the loop starts at the present count:
        // the case with 5 extra colours adds just one to the 4 already there. The factor makes the
        // new colours differ from one another, for example 0x112233 for i = 16.
        for (int i = Props()->ColorTableCount(); i < 16 + c.extraColours; ++i)
            Props()->AddColor(TColor(0x010203 * (i + 1)));
        ASSERT_EQ(Props()->ColorTableCount(), 16 + c.extraColours);
        // Built after the colours were added and anew for each case, so its cells are laid out for
        // the table as it stands now.
        TWPTColorSelector form(edit.get());
        const int C = form.CellSize();
        // 16 * 96 / 72 is 21.33, which becomes 21 pixels.
        EXPECT_EQ(C, 21) << "16 points at 96 pixels per inch";
        EXPECT_EQ(form.CellRows(), c.rows);
        // With 21-pixel cells this is 213 x 159 for seven rows and 213 x 180 for eight.
        EXPECT_EQ(form.PopupSize(), QSize(10 * C + 3, c.rows * C + 12));
        const int n = 16 + c.extraColours;
        ASSERT_EQ(form.CellCount(), n + 50);
        // Cell 0 stands for "no colour" and does not show entry 0 of the colour table. From there
        // on a cell number is also the number of the colour table entry, as cell 5 shows.
        EXPECT_EQ(form.CellColor(0), clNoColor);
        EXPECT_EQ(form.CellColor(5), Props()->GetColorTable(5));
        // The theme row, then four rows of tints of the greys and of
        // theme colours 3 to 10.
        EXPECT_EQ(form.CellColor(n), 0xFFFFFF);
        EXPECT_EQ(form.CellColor(n + 3), ColorStringToColor(QStringView(u"#1f507d"), 0));
        // Row r of the tints starts at n + 10 * r and is shaded by 20 * r. With 16 document
        // colours and r = 2, cells 36, 37 and 45 are compared, each shaded by 40: the two greys on
        // the left and the last theme colour on the right.
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(form.CellColor(n + 10 * r), ShadeColor(0x7F7F7F, 20 * r));
            EXPECT_EQ(form.CellColor(n + 10 * r + 1), ShadeColor(0x0C0C0C, 20 * r));
            EXPECT_EQ(form.CellColor(n + 10 * r + 9),
                      ShadeColor(ColorStringToColor(QStringView(u"#c0514d"), 0), 20 * r));
        }
        // Every cell lies inside the pop-up, and no two overlap.
        const QRect client(QPoint(0, 0), form.PopupSize());
        for (int i = 0; i < form.CellCount(); ++i) {
            EXPECT_TRUE(client.contains(form.CellRect(i))) << i;
            if (i > 0) {
                EXPECT_FALSE(form.CellRect(i).intersects(form.CellRect(i - 1))) << i;
            }
        }
        // A started row of document colours is closed before the theme row.
        EXPECT_GT(form.CellRect(n).top(), form.CellRect(n - 1).bottom() + C / 2);
    }
}

TEST_F(PickersTest, ColourPopupAnswersTheReleasedCellNoColourOrCancel) {
    struct Case {
        const char* name;
        // What the user does in the pop-up.
        std::function<void(TWPTColorSelector*)> act;
        // The cell number written back to the caller: 0 for "no colour", -1 for a cancelled
        // pop-up.
        int cell;
        // What WPSelectColor returns. "No colour" and Escape both give clNoColor as the colour, so
        // this result is what tells a choice from a cancel.
        bool chosen;
    };
    const int n = Props()->ColorTableCount();
    // An empty point makes QTest use the middle of the widget. The release thus happens away from
    // the hovered cell, and the cases show that the answer is the cell last hovered, not the one
    // under the release. With nothing hovered yet, it is cell 0.
    auto release = [](TWPTColorSelector* f) { QTest::mouseRelease(f, Qt::LeftButton, {}, {}); };
    auto hoverAndRelease = [release](int cell) {
        return [release, cell](TWPTColorSelector* f) {
            QTest::mouseMove(f, f->CellRect(cell).center());
            EXPECT_EQ(f->SelNr(), cell);
            // Between the cells the selection stays.
            QTest::mouseMove(f, f->CellRect(cell).topLeft() - QPoint(2, 2));
            EXPECT_EQ(f->SelNr(), cell);
            f->grab().save(PngPath(QStringLiteral("colour_popup.png")));
            release(f);
        };
    };
    // Cell n + 23 is in the second row of tints, fourth from the left: ten theme cells and ten
    // tints lie between it and the end of the document colours. With 16 document colours it is
    // cell 39.
    const Case cases[] = {
        {"released before hovering a cell", release, 0, true},
        {"a tint", hoverAndRelease(n + 23), n + 23, true},
        {"the no-colour cell", hoverAndRelease(0), 0, true},
        {"Escape", [](TWPTColorSelector* f) { QTest::keyClick(f, Qt::Key_Escape); }, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TColor expected = clNoColor;
        OnPopup([&](QWidget* w) {
            auto* f = dynamic_cast<TWPTColorSelector*>(w);
            ASSERT_NE(f, nullptr);
            // The colour is read from the open pop-up, since the form is out of reach once the
            // call has returned. For cell 0 and for -1 the expected colour stays clNoColor.
            if (c.cell > 0) expected = f->CellColor(c.cell);
            c.act(f);
        });
        // No case expects 99, so a matching number afterwards proves that the call wrote it, also
        // when it was cancelled.
        int cell = 99;
        EXPECT_EQ(WPShowColorSelector(nullptr, edit.get(), edit.get(), cell), expected);
        EXPECT_EQ(cell, c.cell);
        // The same action runs a second time through WPSelectColor, which needs its own OnPopup
        // because the timer fires once.
        OnPopup([&](QWidget* w) { c.act(dynamic_cast<TWPTColorSelector*>(w)); });
        TColor colour = 0;
        EXPECT_EQ(WPSelectColor(nullptr, edit.get(), edit.get(), colour), c.chosen);
        EXPECT_EQ(colour, expected);
    }
}

TEST_F(PickersTest, ColourPopupWithoutEditorShowsNothing) {
    NoDialogGuard guard;
    // Without an editor the cell number keeps its value, unlike after a cancel, which sets it to
    // -1. WPSelectColor likewise answers true with clNoColor here, so its callers do not see this
    // as a cancel.
    int cell = 7;
    EXPECT_EQ(WPShowColorSelector(nullptr, nullptr, nullptr, cell), clNoColor);
    EXPECT_EQ(cell, 7);
    TColor colour = 0;
    EXPECT_TRUE(WPSelectColor(nullptr, nullptr, nullptr, colour));
    EXPECT_EQ(colour, clNoColor);
    Pump(3);
    EXPECT_EQ(guard.Shown, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(PickersTest, PopupsStayOnTheScreen) {
    const QRect desktop(0, 0, 800, 600);
    // The size of the colour pop-up with 16 document colours and 21-pixel cells: 10 * 21 + 3 by 7
    // * 21 + 12.
    const QSize size(213, 159);
    struct Case {
        QPoint wanted, placed;
    };
    // The two directions are corrected independently. At x = 700 the pop-up would end at 913, so
    // it moves left to 587 while y stays 30. At y = 550 it would end at 709, so it moves up to 441
    // while x stays 30. Negative positions become 0.
    const Case cases[] = {
        {{10, 20}, {10, 20}},         {{800, 600}, {800 - 213, 600 - 159}},
        {{700, 30}, {800 - 213, 30}}, {{30, 550}, {30, 600 - 159}},
        {{-40, -5}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WPPopupPositionIn(c.wanted, size, desktop), c.placed) << c.wanted.x();

    // A real pop-up asked for below a control at the bottom-right corner.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect avail = screen->availableGeometry();
    QWidget control;
    // Below or to the right of this control there is no room for the pop-up, so it has to be moved
    // to fit.
    control.setGeometry(avail.right() - 30, avail.bottom() - 10, 30, 10);
    control.show();
    Pump(3);
    QRect shown;
    OnPopup([&](QWidget* w) {
        // The geometry is noted while the pop-up is open. If the action never ran, the rectangle
        // stays empty, which the last check of this test catches.
        shown = w->frameGeometry();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    int cell = 0;
    WPShowColorSelector(nullptr, &control, edit.get(), cell);
    EXPECT_TRUE(avail.contains(shown)) << shown.x() << "," << shown.y();
    EXPECT_FALSE(shown.isEmpty());
}

TEST_F(PickersTest, ColourPopupWhoseEditorGoesIsCancelled) {
    OnPopup([&](QWidget*) { edit.reset(); });
    int cell = 5;
    // The plain pointer is taken first because the editor is destroyed while the call is still
    // waiting in the pop-up. The call must then end by itself, report a cancel with cell -1, and
    // not use the editor any more.
    auto* editor = edit.get();
    EXPECT_EQ(WPShowColorSelector(nullptr, nullptr, editor, cell), clNoColor);
    EXPECT_EQ(cell, -1);
    EXPECT_EQ(edit, nullptr);
}

// --- table grid pop-up ----------------------------------------------------------------

// The grid position that counts c columns and r rows.
QPoint GridPoint(const TWPTableSelect& f, int c, int r) {
    // Gives a point near the middle of the cell. With D = 27, column 3 covers x from 60 to 86 and
    // the point has x = 3 * 29 - 13 = 74.
    const int D = f.CellSize();
    return QPoint(c * (D + 2) - D / 2, r * (D + 2) - D / 2);
}

// A point inside the cell of column c and row r (1 the first), `dx` and
// `dy` pixels from its top left corner (cells start at 2, 2, every D + 2).
QPoint CellPoint(const TWPTableSelect& f, int c, int r, int dx, int dy) {
    // With D = 27 the step is 29, so column 4 and row 3 start at 89, 60. Offsets of 27 and 28 fall
    // in the gap before the next cell.
    const int step = f.CellSize() + 2;
    return QPoint(2 + (c - 1) * step + dx, 2 + (r - 1) * step + dy);
}

TEST_F(PickersTest, TableGridCountsGrowsAndClosesOnTheSecondClickAfterADrag) {
    TWPTableSelect form;
    const int D = form.CellSize();
    EXPECT_EQ(D, 27) << "20 points at 96 pixels per inch";
    // For 27-pixel cells this is 153 x 184. The width agrees with the formula checked after the
    // drag, 5 * (D + 2) + 8.
    EXPECT_EQ(form.InitialSize(), QSize(5 * D + 18, 5 * D + 31 + 18));
    QWidget* grid = form.Grid();
    bool closed = false, accepted = false;
    QObject::connect(&form, &QDialog::finished, [&](int result) {
        closed = true;
        accepted = result == QDialog::Accepted;
    });
    // Shown without a blocking call, so the test can send events directly and look at the form
    // between them. The finished signal records whether and how it closed.
    form.show();
    Pump(3);
    // Pointing counts the cell under the mouse and those before it.
    QTest::mouseMove(grid, GridPoint(form, 3, 2));
    EXPECT_EQ(form.ColCount(), 3);
    EXPECT_EQ(form.RowCount(), 2);
    // Painting is forced here so that the status text is read after the grid was drawn with the
    // new counts. The text names columns first.
    grid->repaint();
    EXPECT_EQ(form.StatusText(), QStringLiteral("3 X 2"));

    // Dragging beyond five columns widens the pop-up; the click that ends
    // the drag keeps it open, the next one closes it.
    const int width = form.width();
    QTest::mousePress(grid, Qt::LeftButton, {}, GridPoint(form, 1, 1));
    QTest::mouseMove(grid, GridPoint(form, 6, 2));
    EXPECT_EQ(form.ColCount(), 6);
    EXPECT_GT(form.width(), width);
    // Six columns need 6 * 29 + 8 = 182 pixels, against 153 for five.
    EXPECT_EQ(form.width(), 6 * (D + 2) + 8);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, GridPoint(form, 6, 2));
    EXPECT_FALSE(closed);
    form.grab().save(PngPath(QStringLiteral("table_grid_drag.png")));
    QTest::mouseClick(grid, Qt::LeftButton, {}, GridPoint(form, 6, 2));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(form.ColCount(), 6);
}

TEST_F(PickersTest, TableGridEndsWithOkCancelOrNothing) {
    struct Case {
        const char* name;
        std::function<void(TWPTableSelect*)> act;
        QString shape;
    };
    // The accepted cases expect an empty paragraph behind the table, the others an unchanged body.
    // Enter without any pointing gives 1x1, so the form starts with one cell counted.
    const Case cases[] = {
        {"click at 3 x 2",
         [](TWPTableSelect* f) {
             QTest::mouseMove(f->Grid(), GridPoint(*f, 3, 2));
             f->Grid()->repaint();
             f->grab().save(PngPath(QStringLiteral("table_grid.png")));
             QTest::mouseClick(f->Grid(), Qt::LeftButton, {}, GridPoint(*f, 3, 2));
         },
         QStringLiteral("\"text\" 2x3 \"\"")},
        {"a click in the margin before the first cell",
         [](TWPTableSelect* f) {
             // The cells start at 2, 2, so this point counts no cell and nothing is inserted. The
             // point must not be 0, 0, which QTest would replace by the middle of the grid.
             QTest::mouseClick(f->Grid(), Qt::LeftButton, {}, {1, 1});
         },
         QStringLiteral("\"text\"")},
        {"Escape", [](TWPTableSelect* f) { QTest::keyClick(f, Qt::Key_Escape); },
         QStringLiteral("\"text\"")},
        {"the X button", [](TWPTableSelect* f) { f->CancelButton()->click(); },
         QStringLiteral("\"text\"")},
        {"Enter", [](TWPTableSelect* f) { QTest::keyClick(f, Qt::Key_Return); },
         QStringLiteral("\"text\" 1x1 \"\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case, as a table left by the case before would show up in the
        // shape.
        edit = testing::ShownEditor::Make<TWPCustomRichText>();
        testing::FillAndFormat(*edit, {QStringLiteral("text")}, 12240, 15840, &device);
        CursorAtEnd(*edit);
        OnPopup([&](QWidget* w) {
            auto* f = dynamic_cast<TWPTableSelect*>(w);
            ASSERT_NE(f, nullptr);
            c.act(f);
        });
        const bool inserted = WPShowTableSelector(nullptr, nullptr, edit.get(), false);
        // The call answers true exactly when a table went in.
        EXPECT_EQ(inserted, c.shape != QStringLiteral("\"text\""));
        EXPECT_EQ(Shape(*edit), c.shape);
    }
}

// Whatever part of a cell the mouse is over, that cell and all before it
// are highlighted, and that is the table that goes in.
TEST_F(PickersTest, TableGridInsertsTheCellsHighlightedUpToThePointer) {
    struct Case {
        const char* name;
        int dx, dy; // from the top left corner of the cell
    };
    // With D = 27 the offsets below are 1, 11, 15, 26 and 28. The last is the final pixel of the
    // gap: in column 4 it lies at x = 117, and column 5 starts at 118.
    const int D = TWPTableSelect().CellSize();
    const Case cases[] = {
        {"near the top left corner", 1, 1},
        {"left of the middle", D / 2 - 2, D / 2 - 2},
        {"right of the middle", D / 2 + 2, D / 2 + 2},
        {"bottom right corner", D - 1, D - 1},
        {"the gap after the cell", D + 1, D + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit = testing::ShownEditor::Make<TWPCustomRichText>();
        testing::FillAndFormat(*edit, {QStringLiteral("text")}, 12240, 15840, &device);
        CursorAtEnd(*edit);
        QString status;
        int highlighted = 0;
        OnPopup([&](QWidget* w) {
            auto* f = dynamic_cast<TWPTableSelect*>(w);
            ASSERT_NE(f, nullptr);
            const QPoint at = CellPoint(*f, 4, 3, c.dx, c.dy);
            QTest::mouseMove(f->Grid(), at);
            // Grabbing paints the grid with the new counts, so the picture shows the highlight as
            // the user would see it just before the click.
            const QImage grid = f->Grid()->grab().toImage();
            f->grab().save(PngPath(QStringLiteral("table_grid_pointer.png")));
            status = f->StatusText();
            // Highlighted cells along the first row, by their middles.
            const QColor highlight = f->Grid()->palette().color(QPalette::Highlight);
            // Samples five columns although four should be lit: the fifth shows that the highlight
            // stops at the pointed cell.
            for (int col = 1; col <= 5; ++col) {
                const QPoint mid = CellPoint(*f, col, 1, D / 2, D / 2);
                if (grid.pixelColor(mid) == highlight) ++highlighted;
            }
            QTest::mouseClick(f->Grid(), Qt::LeftButton, {}, at);
        });
        EXPECT_TRUE(WPShowTableSelector(nullptr, nullptr, edit.get(), false));
        EXPECT_EQ(status, QStringLiteral("4 X 3"));
        EXPECT_EQ(highlighted, 4);
        EXPECT_EQ(Shape(*edit), QStringLiteral("\"text\" 3x4 \"\""));
    }
}

TEST_F(PickersTest, TableGridTableGetsAParagraphAfterItAndUndoesAsOneStep) {
    edit->SetEditOptions({wpActivateUndo});
    CursorAtEnd(*edit);
    // The arguments are 3 columns, 2 rows, not nested, with grid lines.
    ASSERT_TRUE(WPInsertSelectedTable(edit.get(), 3, 2, false, true));
    EXPECT_EQ(Shape(*edit), QStringLiteral("\"text\" 2x3 \"\""));
    TParagraph* table = FirstTable(*edit);
    ASSERT_NE(table, nullptr);
    // With the grid lines on the rows carry borders.
    EXPECT_TRUE(HasBorders(table));
    TWPRTFDataCollectionBase* doc = edit->GetRTData();
    // The insertion has to leave recording unlocked and its undo levels closed. One Undo then
    // takes away both the table and the paragraph added behind it.
    EXPECT_FALSE(doc->UndoLocked());
    EXPECT_EQ(doc->UndoLevelDepth(), 0);
    EXPECT_TRUE(edit->Undo());
    EXPECT_EQ(Shape(*edit), QStringLiteral("\"text\""));

    // Without grid lines no borders; a table with a paragraph after it gets
    // no second one.
    edit->TextCursor()->active_paragraph = edit->Memo()->Body()->FirstPar();
    // At the start of the paragraph the table goes in before "text", which then serves as the
    // paragraph after it.
    edit->TextCursor()->active_posinpar = 0;
    ASSERT_TRUE(WPInsertSelectedTable(edit.get(), 2, 1, false, false));
    TParagraph* plain = FirstTable(*edit);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(HasBorders(plain));
    EXPECT_EQ(Shape(*edit), QStringLiteral("1x2 \"text\""));
}

// An editor whose table making raises.
class RaisingRichText : public TWPCustomRichText {
public:
    // Stands in for the editor's own table making, so the exception comes up in the middle of
    // WPInsertSelectedTable, after that function was entered normally.
    TParagraph* TableAdd(int32_t, int32_t, TWPTableAddOptions, TWPTextStyle*, TWPTableAddCellEvent,
                         TWPTextStyle*, TWPTextStyle*, TParagraph*, int32_t) override {
        throw kesto::platform::EWPException(QStringLiteral("no room for a table"));
    }
};

TEST_F(PickersTest, UndoRecordingIsOnAgainAfterAnInsertionThatRaised) {
    auto raising = testing::ShownEditor::Make<RaisingRichText>();
    testing::FillAndFormat(*raising, {QStringLiteral("text")}, 12240, 15840, &device);
    raising->SetEditOptions({wpActivateUndo});
    TWPRTFDataCollectionBase* doc = raising->GetRTData();
    // Both passes use the same editor, so a lock or level left behind by the first would also
    // upset the second. The counts must be back at 0, not merely lower.
    for (bool nested : {false, true}) {
        EXPECT_THROW(WPInsertSelectedTable(raising.get(), 2, 2, nested, true),
                     kesto::platform::EWPException);
        EXPECT_FALSE(doc->UndoLocked());
        EXPECT_EQ(doc->UndoLockCount(), 0);
        EXPECT_EQ(doc->UndoLevelDepth(), 0);
    }
    // Recording still works: typing can be undone.
    raising->InputString(QStringLiteral("x"));
    EXPECT_TRUE(raising->CanUndo());
}

TEST_F(PickersTest, TableGridOnAnEditorWithoutBody) {
    // No editor: nothing shows.
    {
        NoDialogGuard guard;
        EXPECT_FALSE(WPShowTableSelector(nullptr, nullptr, nullptr, true));
        Pump(3);
        EXPECT_EQ(guard.Shown, 0);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    // An editor whose body went: the editor makes a new one, and the table
    // goes into it.
    TWPRTFDataCollectionBase* doc = edit->GetRTData();
    // The display and the cursor let go of the body before it is deleted, so neither keeps
    // pointing at freed data.
    edit->Memo()->SetDisplayedText(nullptr);
    edit->TextCursor()->SetRTFData(nullptr);
    doc->DeleteRTFData(doc->Body());
    ASSERT_EQ(doc->Body(), nullptr);
    OnPopup([](QWidget* w) {
        auto* f = dynamic_cast<TWPTableSelect*>(w);
        ASSERT_NE(f, nullptr);
        // There is no mouse move first: the click alone sets the counts to 2 by 2.
        QTest::mouseClick(f->Grid(), Qt::LeftButton, {}, GridPoint(*f, 2, 2));
    });
    EXPECT_TRUE(WPShowTableSelector(nullptr, nullptr, edit.get(), false));
    ASSERT_NE(doc->Body(), nullptr);
    TParagraph* table = FirstTable(*edit);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->RowCount(), 2);
}

// --- the editor's commands --------------------------------------------------------------

struct AccessoriesUnit {
    AccessoriesUnit() { VerboraAccessoriesStartup(); }
    // Runs in the destructor so that the clean-up also happens when an ASSERT leaves the test
    // early.
    ~AccessoriesUnit() {
        VerboraAccessoriesShutdown();
        WPConstsShutdown();
    }
};

TEST_F(PickersTest, EditorCommandsOpenThePickers) {
    AccessoriesUnit unit;
    edit->SetEditOptions({wpActivateUndo});
    // The text colour from the pop-up: a theme colour.
    edit->SelectAll();
    const TColor red = ColorStringToColor(QStringView(u"#c0514d"), 0);
    OnPopup([&](QWidget* w) {
        auto* f = dynamic_cast<TWPTColorSelector*>(w);
        ASSERT_NE(f, nullptr);
        // The theme row starts at cell n, so n + 9 is its last cell; with 16 document colours that
        // is 25.
        const int n = Props()->ColorTableCount();
        ASSERT_EQ(f->CellColor(n + 9), red);
        QTest::mouseMove(f, f->CellRect(n + 9).center());
        QTest::mouseRelease(f, Qt::LeftButton, {}, f->CellRect(n + 9).center());
    });
    TWpSelNr typ = vuvIconSel;
    edit->OnToolBarIconSelection(nullptr, typ, QString(), wptgCharAttr, 22, 0);
    TParagraph* par = edit->Memo()->Body()->FirstPar();
    // Called before CharAttr is read below.
    par->NeedAttr();
    TWPCharAttr ca;
    // An entry of CharAttr holds more than the attribute number, so the other bits are masked off
    // before the lookup. The colour found there is in turn an index, which GetColorTable turns
    // into the colour itself.
    Props()->Attributes()->GetCharAttr(par->CharAttr[0] & WPCharAttrIndexBits, ca);
    EXPECT_EQ(Props()->GetColorTable(ca.Value(WPAT_CharColor)), red);

    // The table command opens the grid; 3 x 2 goes in at the cursor.
    CursorAtEnd(*edit);
    OnPopup([&](QWidget* w) {
        auto* f = dynamic_cast<TWPTableSelect*>(w);
        ASSERT_NE(f, nullptr);
        QTest::mouseMove(f->Grid(), GridPoint(*f, 3, 2));
        QTest::mouseClick(f->Grid(), Qt::LeftButton, {}, GridPoint(*f, 3, 2));
    });
    typ = vuvIconSel;
    edit->OnToolBarIconSelection(nullptr, typ, QString(), wptgTable, 1, 0);
    EXPECT_EQ(Shape(*edit), QStringLiteral("\"text\" 2x3 \"\""));
}

// --- insert-table dialog --------------------------------------------------------------

class InsertTableDialogTest : public PickersTest {
protected:
    // Runs after the fixture has made its editor, so the dialog has an editor with the cursor
    // behind "text" from the start.
    void SetUp() override {
        CursorAtEnd(*edit);
        dlg.SetEditBox(edit.get());
    }
    TWPTableDlg dlg;
};

TEST_F(InsertTableDialogTest, MakesTheTableAsAsked) {
    EXPECT_EQ(dlg.ImplementsID(), 18);
    // The width between the margins, 10800, from which the expected left margins are worked out.
    const int32_t W = 12240 - 720 - 720;
    struct Case {
        const char* name;
        // Alignment and border are positions in the combo boxes: 0 is centred, 1 left and 2 right;
        // for the border 0 means with and 1 without.
        int cols, rows, width, alignment, border;
        QString shape;
        bool borders;
        int32_t boxWidth, marginLeft; // -1: no such attribute
    };
    // The box width is in hundredths of a percent, so 60 gives 6000; at 100 it is not set at all.
    // The margin is the free part of 10800: with 60 % that is 4320 for right, half of it, 2160,
    // for centred, and no attribute for left.
    const Case cases[] = {
        {"3 x 4 without border", 3, 4, 100, 1, 1, QStringLiteral("\"text\" 4x3 \"\""), false, -1,
         -1},
        {"2 x 2 with border", 2, 2, 100, 1, 0, QStringLiteral("\"text\" 2x2 \"\""), true, -1, -1},
        {"half, centred", 2, 1, 50, 0, 0, QStringLiteral("\"text\" 1x2 \"\""), true, 5000, W / 4},
        {"half, right", 2, 1, 50, 2, 0, QStringLiteral("\"text\" 1x2 \"\""), true, 5000, W / 2},
        {"60 %, centred", 2, 1, 60, 0, 0, QStringLiteral("\"text\" 1x2 \"\""), true, 6000,
         W * 40 / 200},
        {"60 %, right", 2, 1, 60, 2, 0, QStringLiteral("\"text\" 1x2 \"\""), true, 6000,
         W * 40 / 100},
        {"60 %, left", 2, 1, 60, 1, 0, QStringLiteral("\"text\" 1x2 \"\""), true, 6000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit = testing::ShownEditor::Make<TWPCustomRichText>();
        testing::FillAndFormat(*edit, {QStringLiteral("text")}, 12240, 15840, &device);
        CursorAtEnd(*edit);
        // The dialog object lives through all the cases while the editor is replaced, so it has to
        // be told about each new one.
        dlg.SetEditBox(edit.get());
        OnPopup([&](QWidget* w) {
            auto* f = dynamic_cast<TWPTableDialog*>(w);
            ASSERT_NE(f, nullptr);
            // The same dialog object ran the earlier cases with other entries, so these checks
            // also show that the form opens with its defaults each time.
            EXPECT_EQ(f->seColumns->IntValue(), 2);
            EXPECT_EQ(f->seRows->IntValue(), 2);
            EXPECT_EQ(f->seWidth->IntValue(), 100);
            EXPECT_EQ(f->CmbBxAlignment->currentIndex(), 1);
            EXPECT_EQ(f->CmbBxBorder->currentIndex(), 0);
            f->seColumns->SetValue(c.cols);
            f->seRows->SetValue(c.rows);
            f->seWidth->SetValue(c.width);
            f->CmbBxAlignment->setCurrentIndex(c.alignment);
            f->CmbBxBorder->setCurrentIndex(c.border);
            f->btnOk->click();
        });
        // Cleared right before the run, so a set flag afterwards comes from the inserted table and
        // not from filling the editor.
        edit->SetModified(false);
        EXPECT_TRUE(dlg.Execute());
        EXPECT_EQ(Shape(*edit), c.shape);
        EXPECT_TRUE(edit->Modified());
        TParagraph* t = FirstTable(*edit);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(HasBorders(t), c.borders);
        int32_t v = -1;
        EXPECT_EQ(t->AGet(WPAT_BoxWidth_PC, v) ? v : -1, c.boxWidth);
        v = -1;
        EXPECT_EQ(t->AGet(WPAT_BoxMarginLeft, v) ? v : -1, c.marginLeft);
        // The cursor is in the new table's first cell.
        EXPECT_EQ(edit->TextCursor()->active_paragraph->ParentTable(), t);
    }
}

TEST_F(InsertTableDialogTest, CountsAndWidthAreKeptInRangeWhileTyping) {
    OnPopup([&](QWidget* w) {
        auto* f = dynamic_cast<TWPTableDialog*>(w);
        ASSERT_NE(f, nullptr);
        struct Case {
            TWPValueEdit* edit;
            const char* typed;
            int32_t value;
        };
        // Too small a count becomes 1 and too large a width becomes 100, while values in range
        // stay as typed. The limits hold at once, without leaving the field or pressing OK.
        const Case cases[] = {{f->seRows, "0", 1},    {f->seColumns, "0", 1},
                              {f->seRows, "7", 7},    {f->seWidth, "150", 100},
                              {f->seWidth, "80", 80}, {f->seColumns, "12", 12}};
        for (const Case& c : cases) {
            // With the old text selected the first key replaces it; otherwise the digits would be
            // added to the value of an earlier case.
            c.edit->selectAll();
            QTest::keyClicks(c.edit, QString::fromLatin1(c.typed));
            EXPECT_EQ(c.edit->IntValue(), c.value) << c.typed;
        }
        f->btnCancel->click();
    });
    EXPECT_FALSE(dlg.Execute());
}

TEST_F(InsertTableDialogTest, CancelOrARefusedChangeLeavesTheDocument) {
    const QString before = Shape(*edit);
    // Cancel: nothing made, the modified flag as it was.
    for (bool modified : {false, true}) {
        edit->SetModified(modified);
        OnPopup([](QWidget* w) {
            auto* f = dynamic_cast<TWPTableDialog*>(w);
            ASSERT_NE(f, nullptr);
            f->btnCancel->click();
        });
        EXPECT_FALSE(dlg.Execute());
        EXPECT_EQ(Shape(*edit), before);
        EXPECT_EQ(edit->Modified(), modified);
    }
    // A read-only editor refuses the change: no form, false.
    NoDialogGuard guard;
    // The guard is set up only now because the cancelled runs above do show a dialog.
    edit->SetReadonly(true);
    edit->SetModified(false);
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(guard.Shown, 0);
    EXPECT_FALSE(edit->Modified());
    EXPECT_EQ(Shape(*edit), before);
    // Without an editor nothing happens either.
    TWPTableDlg bare;
    EXPECT_FALSE(bare.Execute());
}

TEST_F(InsertTableDialogTest, NestedTableBoxFollowsOptionsAndCursor) {
    // A table to put the cursor in.
    ASSERT_TRUE(WPInsertSelectedTable(edit.get(), 2, 2, false, true));
    TParagraph* table = FirstTable(*edit);
    ASSERT_NE(table, nullptr);
    TParagraph* cell = table->ChildPar()->ChildPar();
    struct Case {
        const char* name;
        TWPTableDlgOptions options;
        // The box is visible if the cursor is in a table and nesting is permitted, either by
        // wpAllowTableInTable or, with wpNestingAsInEditOptions, by the editor's own option. It is
        // checked if it is visible and wpDefaultTableInTable is set.
        bool editAllows, inTable, visible, checked;
    };
    const Case cases[] = {
        {"as the edit options allow", {wpNestingAsInEditOptions}, true, true, true, false},
        {"edit options refuse", {wpNestingAsInEditOptions}, false, true, false, false},
        {"outside a table", {wpNestingAsInEditOptions}, true, false, false, false},
        {"allowed by the dialog", {wpAllowTableInTable}, false, true, true, false},
        {"allowed, default on",
         {wpAllowTableInTable, wpDefaultTableInTable},
         false,
         true,
         true,
         true},
        {"default outside a table",
         {wpAllowTableInTable, wpDefaultTableInTable},
         false,
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.SetOptions(c.options);
        edit->SetEditOptions(c.editAllows ? TWPEditOptionsSet{wpAllowCreateTableInTable}
                                          : TWPEditOptionsSet{});
        // The table was inserted behind "text", so the first paragraph of the body is outside it.
        edit->TextCursor()->active_paragraph = c.inTable ? cell : edit->Memo()->Body()->FirstPar();
        edit->TextCursor()->active_posinpar = 0;
        OnPopup([&](QWidget* w) {
            auto* f = dynamic_cast<TWPTableDialog*>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->cbNestTable->isVisible(), c.visible);
            EXPECT_EQ(f->cbNestTable->isChecked(), c.checked);
            f->btnCancel->click();
        });
        // Cancelling leaves the outer table as it is, so `cell` can be used again by the next
        // case.
        EXPECT_FALSE(dlg.Execute());
    }
    // Checked inside a table, the new table goes into the cell.
    dlg.SetOptions({wpAllowTableInTable, wpDefaultTableInTable});
    // The last case left the editor's options empty, so permission to nest comes from the dialog's
    // options alone.
    edit->TextCursor()->active_paragraph = cell;
    OnPopup([&](QWidget* w) {
        auto* f = dynamic_cast<TWPTableDialog*>(w);
        ASSERT_NE(f, nullptr);
        f->btnOk->click();
    });
    EXPECT_TRUE(dlg.Execute());
    // After the insertion the cursor is in the new table, so its parent table is the new one, and
    // that one's parent must be the outer table.
    TParagraph* inner = edit->TextCursor()->active_paragraph->ParentTable();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->ParentTable(), table);
}

TEST_F(InsertTableDialogTest, GermanFormThroughTheDialogCollection) {
    testing::GermanTexts german;
    TWPDialogCollection dialogs;
    dialogs.SetTableDialog(&dlg);
    // The collection is local while the editor belongs to the fixture and lives longer, so it is
    // detached again below before it goes out of scope.
    edit->SetWPDialogCollection(&dialogs);
    const QString before = Shape(*edit);
    QStringList seen;
    OnPopup([&](QWidget* w) {
        auto* f = dynamic_cast<TWPTableDialog*>(w);
        ASSERT_NE(f, nullptr);
        // The texts are collected while the form is open and compared after the call. The second
        // alignment entry is the one selected at the start.
        seen << f->windowTitle() << f->labColumns->text() << f->labRows->text()
             << f->CmbBxBorder->itemText(0) << f->CmbBxAlignment->currentText()
             << f->btnCancel->text();
        f->grab().save(PngPath(QStringLiteral("insert_table_dialog.png")));
        f->btnCancel->click();
    });
    edit->SetModified(false);
    EXPECT_FALSE(dialogs.ExecuteFor(wpdiaTable, edit.get(), QString()));
    edit->SetWPDialogCollection(nullptr);
    EXPECT_EQ(seen, (QStringList{"Tabelle einfügen", "Anzahl Spalten:", "Anzahl Zeilen:", "Ja",
                                 "Links", "Abbrechen"}));
    EXPECT_EQ(Shape(*edit), before);
    EXPECT_FALSE(edit->Modified());
}

TEST(InsertTableDialogMargins, CentreAndRightAlignAtEveryWidth) {
    struct Case {
        int32_t W, width;
        TWPTableDialogAlignment alignment;
        int32_t margin;
    };
    // The free width is W * (100 - width) / 100; right gets all of it, centred half, left none.
    // 9999 at 33 % centred is 9999 * 67 / 200 = 3349.67, rounded to 3350 and not cut off. A width
    // above 100 gives 0, not a negative margin.
    const Case cases[] = {
        {10000, 50, wptaCenter, 2500}, {10000, 50, wptaRight, 5000}, {10000, 60, wptaCenter, 2000},
        {10000, 60, wptaRight, 4000},  {10000, 60, wptaLeft, 0},     {10000, 100, wptaRight, 0},
        {9999, 33, wptaCenter, 3350},  {10000, 150, wptaCenter, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WPTableLeftMargin(c.W, c.width, c.alignment), c.margin)
            << c.W << " " << c.width << " " << int(c.alignment);
}

} // namespace
} // namespace verbora
