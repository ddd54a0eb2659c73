#pragma once
// The table grid pop-up of the editor's create-table command: the user
// points at a grid of cells (five by five at first, growing while a mouse
// button is held at its edge), the status line shows "columns X rows", and
// a click inserts a table of that size at the cursor.
#include <QDialog>
#include <QPointer>

class QLabel;
class QPainter;
class QToolButton;

namespace verbora {

class TWPCustomRtfEdit;

class TWPTableSelect : public QDialog {
public:
    explicit TWPTableSelect(QWidget* parent = nullptr);

    // The cell size D: 20 points at the screen's resolution.
    int CellSize() const { return FD; }
    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }
    // The size the pop-up takes when shown: five by five cells.
    QSize InitialSize() const;
    // The grid (the white panel with the cells) and the status line.
    QWidget* Grid() const { return FGrid; }
    QString StatusText() const;
    QToolButton* ShowBord() const { return FShowBord; }
    QToolButton* CancelButton() const { return FCancel; }
    bool DontClose() const { return FDontClose; }

    // The grid's mouse, in grid coordinates.
    void GridPress(QPoint p);
    void GridMove(QPoint p);
    void GridRelease();
    void GridClick();
    void GridDoubleClick();
    // Counts below 1 become 1, the status line follows (as painting does).
    void PaintGrid(QPainter& painter);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Sets the counts from a grid position; true when they changed.
    bool SetCountsAt(QPoint p);
    void GrowWhileHeld();
    void Finish();

    int FD;
    int FColCount = 0;
    int FRowCount = 0;
    bool FMouseHeld = false;
    bool FDontClose = false;
    QWidget* FGrid;
    QWidget* FStatus;
    QLabel* FStatusText;
    QToolButton* FShowBord;
    QToolButton* FCancel;
};

// Shows the grid pop-up below Control (or at the mouse) and, on OK, inserts
// the chosen table into the editor; true when a table was inserted.
// Without an editor, or an editor without a text to insert into, nothing
// shows.
bool WPShowTableSelector(QWidget* Owner, QWidget* Control, TWPCustomRtfEdit* Editor,
                         bool NestedAllowed);

// Inserts a Cols x Rows table at the editor's cursor as the grid pop-up
// does: nested in the cursor's table when allowed, else as a new table (or
// rows of the cursor's table); a table at the end of its text gets an empty
// paragraph after it, so that the cursor can leave it. Undo records the
// insertion as one step. Raises what the editor raises; undo recording is
// on again afterwards on every path.
bool WPInsertSelectedTable(TWPCustomRtfEdit* Editor, int Cols, int Rows, bool NestedAllowed,
                           bool Border);

} // namespace verbora
