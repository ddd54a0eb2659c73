/*
 * Offers a palette of colour cells in a frameless pop-up and hands the picked colour to the
 * editor's colour commands. WPPickersStartup installs the hooks; the colour hook goes through
 * WPSelectColor to WPShowColorSelector, which places the form, runs it modally and takes the
 * answer before freeing it. BuildCells fills FRects and FColors in step, and an index into them is
 * the cell number that hit testing, painting and the result share. Mouse moves change that number
 * and a button release accepts it. Cell 0 and a cancelled pop-up both yield clNoColor, so callers
 * need the cell number to tell them apart.
 */
#include "engine/accessories/color_picker.h"

#include "engine/accessories/table_picker.h"
#include "engine/document/document_collection.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/colors_text.h"
#include "engine/model/rtf_props.h"
#include "platform/numbers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace verbora {

namespace {

constexpr int kCellsPerRow = 10;
constexpr int kCellPoints = 16;
// Rows of the fixed blocks: the theme colours and four rows of tints.
constexpr int kFixedRows = 5;
constexpr int kTintRows = 4;
constexpr int kTintStep = 20;
constexpr int kSeparatorHeight = 5;
// The paint box sits inside the frame shape's one-pixel border.
constexpr int kOrigin = 1;

const char* const kCaption = "Colors";
const char* const kThemeColors[kCellsPerRow] = {"#FFFFFF", "#000000", "#504429", "#1f507d",
                                                "#4f82bd", "#4bacc7", "#8164a2", "#67863c",
                                                "#f79647", "#c0514d"};
// The tint rows tint these: two greys, then theme colours 3 to 10.
constexpr TColor kGreyTintBases[2] = {0x7F7F7F, 0x0C0C0C};

QColor FormColor(const QWidget* w) {
    return w->palette().color(QPalette::Window);
}

} // namespace

QPoint WPPopupPositionIn(QPoint wanted, QSize size, const QRect& desktop) {
    QPoint p = wanted;
    // These are the first pixels past the desktop; QRect::right() and bottom() would be one less.
    // On a desktop 1920 wide starting at 0, a pop-up 213 wide that wants x 1900 moves to 1920 -
    // 213 = 1707.
    const int right = desktop.x() + desktop.width();
    const int bottom = desktop.y() + desktop.height();
    if (p.x() + size.width() > right) p.setX(right - size.width());
    if (p.y() + size.height() > bottom) p.setY(bottom - size.height());
    // The left and top limits come last, so a pop-up larger than the desktop keeps its top-left
    // corner visible and runs over on the right and bottom instead.
    p.setX(std::max(p.x(), desktop.x()));
    p.setY(std::max(p.y(), desktop.y()));
    return p;
}

QPoint WPPopupPosition(QWidget* control, QSize size) {
    const QPoint wanted =
        control ? control->mapToGlobal(QPoint(0, control->height())) : QCursor::pos();
    // screenAt gives null for a point off every screen, as when the control's lower edge hangs
    // below the desktop. The control's own screen and then the primary one are tried; with no
    // screen at all the wanted point is returned unclamped.
    QScreen* screen = QGuiApplication::screenAt(wanted);
    if (!screen && control) screen = control->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return wanted;
    return WPPopupPositionIn(wanted, size, screen->availableGeometry());
}

// --- TWPTColorSelector --------------------------------------------------------------

TWPTColorSelector::TWPTColorSelector(TWPCustomRtfEdit* Editor, QWidget* parent)
    : TWPShadedForm(parent), FEditor(Editor) {
    setObjectName(QStringLiteral("WPTColorSelector"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Without tracking, Qt reports moves only while a button is held down.
    setMouseTracking(true);
    // At 96 dpi this is 16 * 96 / 72 = 21.33, so a cell is 21 pixels wide and high. BuildCells and
    // PopupSize both work from FC, so it has to be set before they run.
    FC = kesto::platform::MulDiv(kCellPoints, logicalDpiY(), 72);
    // A pop-up whose editor goes has nothing left to colour.
    if (Editor)
        connect(Editor, &QObject::destroyed, this, [this] {
            if (isVisible()) reject();
        });
    BuildCells();
    const QSize size = PopupSize();
    setFixedSize(size);
}

int TWPTColorSelector::DocumentColorCount() const {
    TWPRTFDataCollectionBase* doc = FEditor ? FEditor->GetRTData() : nullptr;
    TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
    return props ? std::max(0, props->ColorTableCount()) : 0;
}

int TWPTColorSelector::CellRows() const {
    // A partly filled row counts as a whole one: 16 document colours take (16 + 9) / 10 = 2 rows,
    // which makes 7 with the fixed ones.
    return (DocumentColorCount() + kCellsPerRow - 1) / kCellsPerRow + kFixedRows;
}

QSize TWPTColorSelector::PopupSize() const {
    // The 12 extra pixels of height are the two separators of 5 and a border pixel at top and
    // bottom, so a change to the separators in BuildCells has to be matched here. Seven rows of 21
    // pixel cells give 213 by 159.
    return QSize(kCellsPerRow * FC + 3, CellRows() * FC + 12);
}

TColor TWPTColorSelector::SelectedColor() const {
    if (FSelNr <= 0 || FSelNr >= int(FColors.size())) return clNoColor;
    return FColors[size_t(FSelNr)];
}

QRect TWPTColorSelector::CellRect(int nr) const {
    return nr >= 0 && nr < int(FRects.size()) ? FRects[size_t(nr)] : QRect();
}

TColor TWPTColorSelector::CellColor(int nr) const {
    return nr >= 0 && nr < int(FColors.size()) ? FColors[size_t(nr)] : clNoColor;
}

void TWPTColorSelector::BuildCells() {
    FRects.clear();
    FColors.clear();
    FSeparators.clear();
    const int count = DocumentColorCount();
    TWPRTFDataCollectionBase* doc = FEditor ? FEditor->GetRTData() : nullptr;
    TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
    FRects.reserve(size_t(count) + 70);
    FColors.reserve(size_t(count) + 70);
    int x = kOrigin, y = kOrigin, col = 0;
    auto cell = [&](TColor colour) {
        // Three pixels stay free on each side of the inner rectangle for the three frames
        // PaintCell draws; a 21 pixel cell leaves 15 for the colour.
        FRects.emplace_back(x + col * FC + 3, y + 3, FC - 6, FC - 6);
        FColors.push_back(colour);
        if (++col == kCellsPerRow) {
            col = 0;
            y += FC;
        }
    };
    auto separator = [&] {
        // Closes a partly filled row. After a full row the cell lambda has already reset col and
        // moved y on, so no blank row appears.
        if (col > 0) {
            col = 0;
            y += FC;
        }
        FSeparators.push_back(y);
        y += kSeparatorHeight;
    };
    for (int i = 0; i < count; ++i)
        cell(i == 0 || !props ? clNoColor : props->GetColorTable(i));
    separator();
    TColor theme[kCellsPerRow];
    for (int i = 0; i < kCellsPerRow; ++i) {
        theme[i] = ColorStringToColor(QByteArrayView(kThemeColors[i]), 0);
        cell(theme[i]);
    }
    separator();
    // The four rows pass 20, 40, 60 and 80 to ShadeColor. The first two columns start from the
    // greys in place of the theme row's white and black.
    for (int r = 1; r <= kTintRows; ++r)
        for (int i = 0; i < kCellsPerRow; ++i)
            cell(ShadeColor(i < 2 ? kGreyTintBases[i] : theme[i], r * kTintStep));
}

int TWPTColorSelector::CellAt(QPoint p) const {
    for (size_t i = 0; i < FRects.size(); ++i)
        if (FRects[i].contains(p, true)) return int(i);
    return -1;
}

void TWPTColorSelector::PaintCell(QPainter& p, int nr) const {
    const QRect inner = FRects[size_t(nr)];
    const QRect outer = inner.adjusted(-3, -3, 3, 3);
    const bool selected = nr == FSelNr;
    const QColor highlight = ColorToQColor(kColorSelectorHighlight);
    p.setBrush(Qt::NoBrush);
    auto frame = [&](int inset, const QColor& colour) {
        p.setPen(colour);
        // A one-pixel pen makes drawRect cover one pixel more than the rectangle's width and
        // height; the extra -1 keeps the frame inside the cell.
        p.drawRect(outer.adjusted(inset, inset, -inset - 1, -inset - 1));
    };
    frame(0, FormColor(this));
    frame(1, selected ? highlight : ColorToQColor(clBtnShadow));
    frame(2, selected ? highlight : FormColor(this));
    if (nr == 0) {
        p.fillRect(inner, Qt::white);
        p.setPen(Qt::black);
        p.drawLine(inner.topLeft(), inner.bottomRight());
        p.drawLine(inner.topRight(), inner.bottomLeft());
    } else {
        p.fillRect(inner, ColorToQColor(FColors[size_t(nr)]));
    }
}

void TWPTColorSelector::paintEvent(QPaintEvent*) {
    // Laying out again on each paint picks up colours that changed in the document's table since
    // the constructor ran.
    BuildCells();
    QPainter p(this);
    p.fillRect(rect(), FormColor(this));
    // The frame shape around the client area.
    p.setPen(ColorToQColor(clBtnShadow));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    for (int y : FSeparators) {
        p.setPen(Qt::white);
        p.drawLine(2, y + 2, width() - 2, y + 2);
        p.setPen(ColorToQColor(clBtnShadow));
        p.drawLine(2, y + 3, width() - 2, y + 3);
    }
    for (int i = 0; i < int(FRects.size()); ++i)
        PaintCell(p, i);
}

void TWPTColorSelector::mouseMoveEvent(QMouseEvent* event) {
    const int nr = CellAt(event->position().toPoint());
    // A position between cells keeps the last selection, so a release there answers with the cell
    // last passed over. FSelNr starts at 0, so a release before any other cell was reached answers
    // "no colour".
    if (nr >= 0 && nr != FSelNr) {
        FSelNr = nr;
        update();
    }
}

void TWPTColorSelector::mouseReleaseEvent(QMouseEvent*) {
    accept();
}

void TWPTColorSelector::showEvent(QShowEvent* event) {
    // The colour table may have grown or shrunk since construction, and the fixed size has to fit
    // the rows that paintEvent lays out.
    setFixedSize(PopupSize());
    TWPShadedForm::showEvent(event);
    // The pop-up takes the mouse: a release anywhere answers.
    grabMouse();
}

// --- the entry points ---------------------------------------------------------------

TColor WPShowColorSelector(QWidget* Owner, QWidget* Control, TWPCustomRtfEdit* Editor,
                           int& CellNr) {
    if (!Editor) return clNoColor;
    // exec runs an event loop in which the owner can be destroyed and take this child form with
    // it. The QPointer is null then, and the form must be neither read nor deleted.
    QPointer<TWPTColorSelector> form = new TWPTColorSelector(Editor, Owner);
    form->move(WPPopupPosition(Control, form->PopupSize()));
    const bool ok = form->exec() == QDialog::Accepted;
    if (!form) {
        CellNr = -1;
        return clNoColor;
    }
    form->releaseMouse();
    const int nr = form->SelNr();
    const TColor colour = form->SelectedColor();
    delete form.data();
    if (!ok) {
        CellNr = -1;
        return clNoColor;
    }
    CellNr = nr;
    return colour;
}

bool WPSelectColor(QWidget* Owner, QWidget* Control, TWPCustomRtfEdit* Editor, TColor& Colour) {
    if (!Editor) {
        Colour = clNoColor;
        return true;
    }
    int nr = 0;
    Colour = WPShowColorSelector(Owner, Control, Editor, nr);
    return nr >= 0;
}

// --- the editor's hooks --------------------------------------------------------------

void WPPickersStartup() {
    TWPPickerHooks& hooks = WPPickerHooks();
    hooks.PickColor = [](TWPCustomRichText* Editor, QObject* Sender, QColor& Colour) {
        TColor chosen = clNoColor;
        QWidget* owner = Editor ? Editor->window() : nullptr;
        // Cancelling returns false and leaves Colour as it was. Choosing "no colour" returns true
        // with an invalid QColor, so a caller has to check isValid() before using it.
        if (!WPSelectColor(owner, qobject_cast<QWidget*>(Sender), Editor, chosen)) return false;
        Colour = chosen == clNoColor ? QColor() : ColorToQColor(chosen);
        return true;
    };
    hooks.PickTable = [](TWPCustomRichText* Editor, QObject* Sender, bool AllowTableInTable) {
        QWidget* owner = Editor ? Editor->window() : nullptr;
        return WPShowTableSelector(owner, qobject_cast<QWidget*>(Sender), Editor,
                                   AllowTableInTable);
    };
}

void WPPickersShutdown() {
    WPPickerHooks() = {};
}

} // namespace verbora
