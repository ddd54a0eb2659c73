#pragma once
// The colour pop-up of the editor's colour commands and of the border and
// style dialogs: the colours of the document's colour table (the first cell
// stands for "no colour"), a row of theme colours and four rows of their
// tints. The pop-up opens below the control that asked for it, follows the
// mouse and answers the cell under it when a mouse button is released.
//
// WPPopupPosition is shared with the table grid pop-up.
#include "engine/accessories/dialog_framework.h"
#include "engine/model/wp_types.h"

#include <QPointer>
#include <QRect>

class QPainter;

#include <vector>

namespace verbora {

class TWPCustomRtfEdit;

// Where a pop-up of `size` goes when it wants its top-left corner at
// `wanted`: moved left and up so that it ends inside `desktop` (and never
// starts left of or above it).
QPoint WPPopupPositionIn(QPoint wanted, QSize size, const QRect& desktop);
// Below `control` (its lower left corner on the screen), or at the mouse
// cursor without one, inside the available area of the screen that holds
// that corner.
QPoint WPPopupPosition(QWidget* control, QSize size);

// The highlight of the selected colour cell ($0073E3FF).
inline constexpr TColor kColorSelectorHighlight = 0x0073E3FF;

class TWPTColorSelector : public TWPShadedForm {
public:
    explicit TWPTColorSelector(TWPCustomRtfEdit* Editor, QWidget* parent = nullptr);

    // The cell size C: 16 points at the screen's resolution.
    int CellSize() const { return FC; }
    // The rows of cells: the document colours' rows and five more.
    int CellRows() const;
    // Width and height of the client area the pop-up takes when shown.
    QSize PopupSize() const;
    int SelNr() const { return FSelNr; }
    // $1FFFFFFF for cell 0, else the selected cell's colour.
    TColor SelectedColor() const;
    // The cells as last laid out (inner rectangle and colour of each, in
    // drawing order).
    int CellCount() const { return int(FRects.size()); }
    QRect CellRect(int nr) const;
    TColor CellColor(int nr) const;
    // Lays the cells out again from the editor's colour table.
    void BuildCells();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int DocumentColorCount() const;
    int CellAt(QPoint p) const;
    void PaintCell(QPainter& p, int nr) const;

    QPointer<TWPCustomRtfEdit> FEditor;
    int FC;
    int FSelNr = 0;
    std::vector<QRect> FRects;
    std::vector<TColor> FColors;
    // The separator lines between the three blocks (their y).
    std::vector<int> FSeparators;
};

// Shows the colour pop-up modally and returns the chosen colour, $1FFFFFFF
// for none. CellNr becomes the chosen cell, 0 for "no colour", -1 when the
// pop-up was cancelled (also when the editor went while it was open).
// Without an editor nothing shows: $1FFFFFFF, CellNr as it was.
TColor WPShowColorSelector(QWidget* Owner, QWidget* Control, TWPCustomRtfEdit* Editor, int& CellNr);
// True when a cell was chosen (or without an editor, with $1FFFFFFF).
bool WPSelectColor(QWidget* Owner, QWidget* Control, TWPCustomRtfEdit* Editor, TColor& Colour);

// The start-up of the pickers: the editor's colour and table commands open
// the colour pop-up and the table grid (WPPickerHooks); the shut-down
// empties those hooks again.
void WPPickersStartup();
void WPPickersShutdown();

} // namespace verbora
