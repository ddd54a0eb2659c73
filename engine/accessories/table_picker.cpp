/*
 * Lets the user pick a table size by pointing at a grid in a pop-up, then inserts that table at
 * the editor's cursor as one undo step. The grid widget keeps no counts itself: it forwards paint
 * and mouse events to the form, whose column and row counts are shared by painting, the status
 * line and the result. A drag can enlarge the pop-up, and the release that ends such a drag leaves
 * it open for another click. WPShowTableSelector runs the form modally, copies its result before
 * deleting it and hands the numbers to WPInsertSelectedTable.
 */
#include "engine/accessories/table_picker.h"

#include "engine/accessories/color_picker.h"
#include "engine/document/document_collection.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "platform/numbers.h"
#include "platform/wp_exception.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace verbora {

namespace {

// The cell size is in points and gets scaled to the screen; the status height and the margins
// below are plain pixels.
constexpr int kCellPoints = 20;
constexpr int kStatusHeight = 31;
constexpr int kVisibleCells = 5;
// The grid panel's margin inside the form.
constexpr int kGridMargin = 2;
// Where the first cell starts in the grid, in both directions.
constexpr int kCellOrigin = 2;

const char* const kCaption = "New Table";
const char* const kShowBordHint = "Toggles Grid Lines On/Off";
const char* const kCancelCaption = "X";
const char* const kCancelHint = "Cancel";

// The white panel of cells: it paints through the form and hands it its
// mouse.
class GridBox : public QWidget {
public:
    explicit GridBox(TWPTableSelect* form) : QWidget(form), FForm(form) {
        setObjectName(QStringLiteral("Grid"));
        // Moves must arrive without a pressed button too, since hovering already changes the
        // highlighted size.
        setMouseTracking(true);
        // PaintGrid fills the whole rectangle itself, so a background fill would be painted twice.
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        FForm->PaintGrid(p);
    }
    void mousePressEvent(QMouseEvent* e) override { FForm->GridPress(e->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* e) override { FForm->GridMove(e->position().toPoint()); }
    // The held flag drops first, then the release counts as a click, which may close the form.
    void mouseReleaseEvent(QMouseEvent*) override {
        FForm->GridRelease();
        FForm->GridClick();
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { FForm->GridDoubleClick(); }

private:
    TWPTableSelect* FForm;
};

} // namespace

TWPTableSelect::TWPTableSelect(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("WPTableSelect"));
    setWindowTitle(QString::fromLatin1(kCaption));
    // A popup window closes on a click outside it, which ends exec() without acceptance.
    setWindowFlags(Qt::Popup);
    // FD must be set before InitialSize runs below. At 96 dots per inch, 20 points give 20 * 96 /
    // 72, about 27 pixels.
    FD = kesto::platform::MulDiv(kCellPoints, logicalDpiY(), 72);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(clBtnFace));
    setPalette(pal);
    setAutoFillBackground(true);

    FGrid = new GridBox(this);

    FStatus = new QWidget(this);
    FStatus->setObjectName(QStringLiteral("StatusPanel"));
    auto* row = new QHBoxLayout(FStatus);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    FStatusText = new QLabel(FStatus);
    FStatusText->setObjectName(QStringLiteral("StatusText"));
    FStatusText->setAlignment(Qt::AlignCenter);
    FStatusText->setFrameShape(QFrame::StyledPanel);
    FStatusText->setFrameShadow(QFrame::Sunken);
    FShowBord = new QToolButton(FStatus);
    FShowBord->setObjectName(QStringLiteral("ShowBord"));
    FShowBord->setCheckable(true);
    FShowBord->setChecked(true);
    FShowBord->setAutoRaise(true);
    FShowBord->setText(QStringLiteral("#"));
    FShowBord->setToolTip(QString::fromLatin1(kShowBordHint));
    FCancel = new QToolButton(FStatus);
    FCancel->setObjectName(QStringLiteral("CancelButton"));
    FCancel->setText(QString::fromLatin1(kCancelCaption));
    FCancel->setToolTip(QString::fromLatin1(kCancelHint));
    FCancel->setAutoRaise(true);
    QFont bold = FCancel->font();
    bold.setBold(true);
    FCancel->setFont(bold);
    QPalette red = FCancel->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    FCancel->setPalette(red);
    connect(FCancel, &QToolButton::clicked, this, [this] { reject(); });
    row->addWidget(FStatusText, 1);
    row->addWidget(FShowBord);
    row->addWidget(FCancel);

    resize(InitialSize());
    StatusText();
}

// Five cells with their 2-pixel gaps need 5 * FD + 10 pixels. The remaining 8 cover margins,
// origin and slack, so that PaintGrid's fit test passes for the fifth cell and fails for a sixth.
QSize TWPTableSelect::InitialSize() const {
    return QSize(kVisibleCells * FD + 18, kVisibleCells * FD + kStatusHeight + 18);
}

// Shows at least 1 X 1 even while the counts are 0, and sets the label just when the text differs,
// because painting calls this as well.
QString TWPTableSelect::StatusText() const {
    const QString text = QString::number(std::max(FColCount, 1)) + QStringLiteral(" X ") +
                         QString::number(std::max(FRowCount, 1));
    if (FStatusText->text() != text) FStatusText->setText(text);
    return text;
}

void TWPTableSelect::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FStatus->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
    FGrid->setGeometry(kGridMargin, kGridMargin, width() - 2 * kGridMargin,
                       height() - kStatusHeight - 2 * kGridMargin);
}

void TWPTableSelect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The grid handles no keys, so key presses go on to the form's keyPressEvent; a focused tool
    // button could take some of them first.
    FGrid->setFocus();
}

void TWPTableSelect::PaintGrid(QPainter& p) {
    FColCount = std::max(FColCount, 1);
    FRowCount = std::max(FRowCount, 1);
    StatusText();
    const QRect area = FGrid->rect();
    p.fillRect(area, Qt::white);
    const QColor shadow = ColorToQColor(clBtnShadow);
    const QColor highlight = palette().color(QPalette::Highlight);
    // Cells that would not fit whole are left out. With FD 27 and a grid 149 wide, cells start at
    // 2, 31, 60, 89 and 118; the next would start at 147 and overrun.
    for (int r = 0, y = kCellOrigin; y + FD <= area.height() - 2; ++r, y += FD + 2) {
        for (int c = 0, x = kCellOrigin; x + FD <= area.width() - 2; ++c, x += FD + 2) {
            const QRect cell(x, y, FD, FD);
            p.fillRect(cell, c < FColCount && r < FRowCount ? highlight : QColor(Qt::white));
            p.setPen(shadow);
            p.setBrush(Qt::NoBrush);
            // An outline drawn on a QRect reaches one pixel past its right and bottom edges, hence
            // the -1.
            p.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }
    // The frame shape of the panel.
    p.setPen(shadow);
    p.drawRect(area.adjusted(0, 0, -1, -1));
}

// Returns false for unchanged counts so that callers can skip the repaint. With FD 27 the step is
// 29: x 30 gives (30 - 2) / 29 + 1 = 1, x 31 gives 2, and x 1 gives 0. There is no upper limit, so
// a position past the visible cells yields a count that GrowWhileHeld then makes room for.
bool TWPTableSelect::SetCountsAt(QPoint p) {
    // The cell under the pointer counts with all before it, so the cells
    // highlighted are the table that goes in; the gap after a cell belongs
    // to it. Left of or above the first cell nothing is chosen.
    const int step = FD + 2;
    const auto count = [step](int at) {
        return at < kCellOrigin ? 0 : (at - kCellOrigin) / step + 1;
    };
    const int col = count(p.x()), row = count(p.y());
    if (col == FColCount && row == FRowCount) return false;
    FColCount = col;
    FRowCount = row;
    return true;
}

// Sizes the form from the counts, so SetCountsAt has to run first. With FD 27 the form starts 153
// wide and its grid 149: six columns give 6 * 29 = 174, at least 139, and the form becomes 182
// wide. Five columns already meet the test with 145 but yield 153 again, so just the flag is set.
// Rows are tested against the full grid height, so there the sixth row is the first to act.
void TWPTableSelect::GrowWhileHeld() {
    if (!FMouseHeld) return;
    const int step = FD + 2;
    QSize size = this->size();
    if (step * FColCount >= FGrid->width() - 10) {
        size.setWidth(step * FColCount + 8);
        // Tells GridClick that the coming release ends a drag at the edge and is not yet the
        // choice.
        FDontClose = true;
    }
    if (step * FRowCount >= FGrid->height()) {
        size.setHeight(step * FRowCount + kStatusHeight + 8);
        FDontClose = true;
    }
    if (size != this->size()) resize(size);
}

// A press sets the counts but does not enlarge the form; that starts with the next move, which
// finds FMouseHeld set. repaint() draws at once instead of waiting for the event loop.
void TWPTableSelect::GridPress(QPoint p) {
    if (SetCountsAt(p)) FGrid->repaint();
    FMouseHeld = true;
}

void TWPTableSelect::GridMove(QPoint p) {
    // Outside the grid the mouse counts only while the button is held.
    if (!FMouseHeld && !FGrid->rect().contains(p)) return;
    const bool changed = SetCountsAt(p);
    GrowWhileHeld();
    if (changed) FGrid->update();
}

void TWPTableSelect::GridRelease() {
    FMouseHeld = false;
}

// Uses up the flag: the release after an edge drag keeps the form open, and the next click
// finishes unless it drags at the edge again.
void TWPTableSelect::GridClick() {
    if (FDontClose) {
        FDontClose = false;
        return;
    }
    Finish();
}

void TWPTableSelect::GridDoubleClick() {
    FDontClose = false;
    Finish();
}

// The column count alone decides, so acceptance can come with zero rows; WPShowTableSelector
// raises that to 1.
void TWPTableSelect::Finish() {
    if (FColCount > 0)
        accept();
    else
        reject();
}

void TWPTableSelect::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter before the pointer has touched a cell still gives a valid 1 X 1 table.
        FColCount = std::max(FColCount, 1);
        FRowCount = std::max(FRowCount, 1);
        accept();
        break;
    case Qt::Key_Escape:
        reject();
        break;
    default:
        QDialog::keyPressEvent(event);
    }
}

// --- inserting ----------------------------------------------------------------------

bool WPInsertSelectedTable(TWPCustomRtfEdit* Editor, int Cols, int Rows, bool NestedAllowed,
                           bool Border) {
    if (!Editor || Cols < 1 || Rows < 1) return false;
    TWPRTFDataCollectionBase* doc = Editor->GetRTData();
    if (!doc) return false;
    const bool undo = Editor->EditOptions().contains(wpActivateUndo);
    // The table and the paragraph after it are one undo step; recording is
    // as it was before on every way out, also when the editor raises.
    struct Guard {
        TWPRTFDataCollectionBase* doc;
        int32_t lockCount;
        // True when StartUndolevel really raised the depth, so that the destructor ends just what
        // was begun here.
        bool level = false;
        ~Guard() {
            // Locks go first, down to the count found on entry, so those the caller held remain;
            // then the level is closed.
            while (doc->UndoLockCount() > lockCount)
                doc->UndoEnable();
            if (level) doc->EndUndolevel();
        }
    } guard{doc, doc->UndoLockCount()};
    if (undo && !doc->UndoLocked()) {
        const int32_t depth = doc->UndoLevelDepth();
        doc->StartUndolevel();
        guard.level = doc->UndoLevelDepth() > depth;
    }
    // The editor records the cursor position and, inside a table, the whole
    // table before it changes anything.
    TParagraph* cell = nullptr;
    if (NestedAllowed) {
        TWPTableAddOptions options{wptblAllowNestedTables, wptblPlaceCursorInLastCell};
        if (Border) options.insert(wptblActivateBorders);
        cell = Editor->TableAdd(Cols, Rows, options);
    } else {
        cell = Editor->AddTable(Cols, Rows, Border);
    }
    if (!cell) return false;
    TParagraph* table = cell->ParentTable();
    if (table && !table->NextPar()) {
        TParagraph* after = table->AppendNewPar(true);
        after->SetParagraphType(wpIsSTDPar);
        // This paragraph is added outside the editor's own insertion call, so it needs its own
        // undo record, which lands in the level opened above.
        if (undo && !doc->UndoLocked()) doc->UndoBufferSaveTo(after, wpuDeletePar, wputChangeTable);
    }
    // Laid out and shown at once: a reformat left for later would come
    // after the command's repaint and leave the old picture on screen
    // until the next key.
    Editor->Refresh();
    Editor->ChangeApplied();
    return true;
}

bool WPShowTableSelector(QWidget* Owner, QWidget* Control, TWPCustomRtfEdit* Editor,
                         bool NestedAllowed) {
    if (!Editor) return false;
    // An editor without a body has nowhere to put a table.
    try {
        Editor->RequireActiveText(true);
    } catch (const kesto::platform::EWPException&) {
        return false;
    }
    // exec() runs an event loop in which the editor, or Owner with the form as its child, can be
    // destroyed. The QPointers turn null then and are tested before use.
    QPointer<TWPCustomRtfEdit> editor = Editor;
    QPointer<TWPTableSelect> form = new TWPTableSelect(Owner);
    form->move(WPPopupPosition(Control, form->InitialSize()));
    const bool ok = form->exec() == QDialog::Accepted;
    if (!form) return false;
    // The form is deleted whether or not a table was chosen, so its values are copied first.
    const int cols = form->ColCount(), rows = form->RowCount();
    const bool border = form->ShowBord()->isChecked();
    delete form.data();
    if (!ok || !editor || cols < 1) return false;
    return WPInsertSelectedTable(editor, cols, std::max(rows, 1), NestedAllowed, border);
}

} // namespace verbora
