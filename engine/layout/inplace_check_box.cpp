// The check box editor: its checked state kept as text, clicks with radio
// groups over a scope of the document, and the box painted in one of
// seven frame and mark styles.
#include "engine/layout/inplace_editors.h"

#include "engine/model/block_link.h"
#include "engine/model/colors_text.h"
#include "engine/model/document_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <functional>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

constexpr char kCheckedText[] = "X";
constexpr char kCheckedTextAlt[] = "true";
constexpr char kUncheckedText[] = " ";
// A font of the system's that has the box characters.
constexpr char kBoxCharacterFont[] = "DejaVu Sans";
// The system highlight colour (COLOR_HIGHLIGHT).
constexpr TColor kSystemHighlight = TColor(0xFF00000D);

// The check box editors of a paragraph: those of its text objects'
// embedded objects, and (when asked) the one attached to the paragraph.
void ForEachCheckBox(TParagraph* par, bool withAttached,
                     const std::function<void(TVerboraInplaceCheckBox*)>& visit) {
    if (!par) return;
    for (int32_t i = 1; i <= par->ObjectSlotCount(); ++i) { // slots count from 1
        TWPTextObj* t = par->ObjectSlot(i);
        TWPObject* o = t ? t->ObjRef() : nullptr;
        auto* holder = dynamic_cast<IWPInplaceEditorHolder*>(o);
        if (auto* cb =
                holder ? dynamic_cast<TVerboraInplaceCheckBox*>(holder->InplaceEditor()) : nullptr)
            visit(cb);
    }
    if (withAttached)
        for (int32_t i = 0; i < par->ParagraphObjCount(); ++i)
            if (auto* cb = dynamic_cast<TVerboraInplaceCheckBox*>(par->ParagraphObjGet(i)))
                visit(cb);
}

// The paragraph and, with children, everything below it.
void ForEachInTree(TParagraph* top, bool children, const std::function<void(TParagraph*)>& visit) {
    if (!top) return;
    visit(top);
    if (!children) return;
    std::function<void(TParagraph*)> walk = [&](TParagraph* p) {
        for (TParagraph* c = p->ChildPar(); c; c = c->NextPar()) {
            visit(c);
            walk(c);
        }
    };
    walk(top);
}

void ForEachInDocument(TParagraph* start, const std::function<void(TParagraph*)>& visit) {
    TWPBlockLink* block = start->BlockLink();
    TWPDocumentLink* doc = block ? block->DocumentLink() : nullptr;
    bool visited = false;
    if (doc)
        doc->ForEachParagraph([&](TParagraph* p) {
            visited = true;
            visit(p);
        });
    if (visited) return;
    // Without a document: the block, else the paragraph's top-level chain.
    TParagraph* first = block ? block->FirstPar() : nullptr;
    if (!first) {
        first = start;
        while (first->ParentPar())
            first = first->ParentPar();
        while (first->PrevPar())
            first = first->PrevPar();
    }
    for (TParagraph* p = first; p; p = p->Next())
        visit(p);
}

// The square styles 0 to 6 in `box`, with the pen's colour for fills.
void PaintBoxStyle(Canvas& c, const QRect& box, int32_t style, const QColor& color) {
    const int32_t q = box.width() / 4;
    switch (style) {
    case 0:
        c.setBrush(Brush{Qt::white, BrushStyle::Clear});
        c.rectangle(box);
        break;
    case 1:
        c.fillRect(box.adjusted(q, q, -q, -q), color);
        break;
    case 2:
        c.setBrush(Brush{Qt::white, BrushStyle::Clear});
        c.ellipse(box);
        break;
    case 3:
        c.setBrush(Brush{color, BrushStyle::Solid});
        c.ellipse(box);
        break;
    case 4:
        c.setBrush(Brush{color, BrushStyle::Solid});
        c.ellipse(box.adjusted(q, q, -q, -q));
        break;
    case 5: {
        const int32_t r = box.x() + box.width(), b = box.y() + box.height();
        c.line(box.topLeft(), QPoint(r, b));
        c.line(QPoint(r, box.y()), QPoint(box.x(), b));
        break;
    }
    case 6: {
        const int32_t mx = box.x() + box.width() / 2, my = box.y() + box.height() / 2;
        c.line(QPoint(mx, box.y()), QPoint(mx, box.y() + box.height()));
        c.line(QPoint(box.x(), my), QPoint(box.x() + box.width(), my));
        break;
    }
    default:
        break; // every other style (negative ones from a document too) draws nothing
    }
    c.setBrush(Brush{Qt::white, BrushStyle::Clear});
}

// The box as the character "☐" or "☒" of a font that has them, about as
// large as `box`: its advance is the glyph's width and the glyph stands
// on the baseline.
void PaintBoxCharacter(Canvas& c, const QRect& box, bool checked, const QColor& color) {
    const QString mark(QChar(checked ? 0x2612 : 0x2610));
    const kesto::platform::Font old = c.font();
    kesto::platform::Font f = old;
    f.name = QString::fromLatin1(kBoxCharacterFont);
    f.bold = f.italic = f.underline = f.strikeOut = false;
    f.orientation = 0;
    f.color = color;
    f.height = box.height();
    c.setFont(f);
    const int32_t advance = c.textWidth(mark);
    if (advance > 0) {
        f.height = std::max(1, int32_t(int64_t(box.width()) * f.height / advance));
        c.setFont(f);
    }
    c.setBackgroundMode(kesto::platform::BackgroundMode::Transparent);
    c.drawText(box.x(), box.y() + box.height() - box.height() / 8, mark);
    c.setFont(old);
}

} // namespace

TVerboraInplaceCheckBox::TVerboraInplaceCheckBox(int32_t Typ)
    : TVerboraBaseWinControlInplaceEditor(Typ) {
    // Mouse movement never turns a check box into a window control.
    mode.insert(wpinplaceDontAutoActivate);
}

TWPInplaceControlMaker TVerboraInplaceCheckBox::ControlClass() const {
    return FindInplaceControlClass(QString::fromLatin1(kControlCheckBox));
}

bool TVerboraInplaceCheckBox::GetChecked() const {
    return FText == QLatin1String(kCheckedText) || FText == QLatin1String(kCheckedTextAlt);
}

void TVerboraInplaceCheckBox::AssignChecked(bool Value) {
    FText = QString::fromLatin1(Value ? kCheckedText : kUncheckedText);
    if (auto* c = qobject_cast<QCheckBox*>(faControl.data())) c->setChecked(Value);
}

void TVerboraInplaceCheckBox::AssignValueText(const QString& Value) {
    FText = Value;
    if (auto* c = qobject_cast<QCheckBox*>(faControl.data())) c->setChecked(GetChecked());
}

void TVerboraInplaceCheckBox::AssignCaption(const QString& Value) {
    FCaption = Value;
    if (auto* c = qobject_cast<QCheckBox*>(faControl.data())) c->setText(Value);
}

void TVerboraInplaceCheckBox::InitializeControl(QWidget* aControl) {
    TVerboraBaseWinControlInplaceEditor::InitializeControl(aControl);
    if (auto* c = qobject_cast<QCheckBox*>(aControl)) {
        c->setChecked(GetChecked());
        c->setText(FCaption);
    }
}

void TVerboraInplaceCheckBox::DataWasChanged(void* Sender) {
    (void)Sender;
    if (auto* c = qobject_cast<QCheckBox*>(faControl.data()))
        FText = QString::fromLatin1(c->isChecked() ? kCheckedText : kUncheckedText);
}

bool TVerboraInplaceCheckBox::MouseEvent(void* Editor, int32_t X, int32_t Y,
                                         TWPCustomParagraphObjMouseMessages Stage) {
    (void)Editor;
    if (!Stage.contains(wmevMouseDown)) return false;
    HandleClick(X, Y, nullptr);
    return true;
}

bool TVerboraInplaceCheckBox::HandleClick(int32_t x, int32_t y, TWPTextObj* parent_txtobj) {
    (void)x, (void)y;
    TParagraph* objPar = parent_txtobj ? parent_txtobj->ParentPar() : nullptr;
    // 1. This box becomes the only checked one of its paragraph.
    if (parent_txtobj && GUIPropInt(WPINPL_ONLYCHECKED, 0) == 1) {
        ForEachCheckBox(objPar, false,
                        [&](TVerboraInplaceCheckBox* cb) { cb->AssignChecked(cb == this); });
        AssignChecked(true);
    }
    // 2. Radio behaviour within the scope; 3. otherwise a toggle.
    const int32_t scope = GUIPropInt(WPINPL_RADIOSCOPE, 0);
    TParagraph* start = objPar ? objPar : ParentPar();
    if (start && scope > 0 && (scope != 1 || parent_txtobj)) {
        const bool withAttached = parent_txtobj == nullptr;
        auto setGroup = [&](TParagraph* p) {
            ForEachCheckBox(p, withAttached, [&](TVerboraInplaceCheckBox* cb) {
                if (cb->group == group) cb->AssignChecked(cb == this);
            });
        };
        TParagraph* cell = start->ParentCell();
        if (!cell && start->IsCell()) cell = start;
        TParagraph* row = cell ? cell->ParentPar() : nullptr;
        TParagraph* table = row ? row->ParentPar() : start->ParentTable();
        switch (scope) {
        case 1:
            setGroup(start);
            break;
        case 2:
            ForEachInTree(start, true, setGroup);
            break;
        case 3:
            if (cell)
                ForEachInTree(cell, true, setGroup);
            else
                ForEachInTree(start, false, setGroup);
            break;
        case 4:
            if (row)
                ForEachInTree(row, true, setGroup);
            else
                ForEachInTree(start, false, setGroup);
            break;
        case 5: {
            // The cells of the same column in every row of the table.
            if (cell && table) {
                const int32_t col = cell->ColNr();
                for (TParagraph* r = table->ChildPar(); r; r = r->NextPar())
                    for (TParagraph* c = r->ChildPar(); c; c = c->NextPar())
                        if (c->ColNr() == col) ForEachInTree(c, true, setGroup);
            } else {
                // The column rule applied to a paragraph outside a table
                // finds no column: no box is reached.
            }
            break;
        }
        case 6:
            if (table)
                ForEachInTree(table, true, setGroup);
            else
                ForEachInTree(start, false, setGroup);
            break;
        case 7: {
            TParagraph* outer = table;
            while (outer && outer->ParentTable())
                outer = outer->ParentTable();
            if (outer)
                ForEachInTree(outer, true, setGroup);
            else
                ForEachInTree(start, false, setGroup);
            break;
        }
        case 8:
            ForEachInDocument(start, setGroup);
            break;
        default:
            AssignChecked(!GetChecked());
            break;
        }
    } else if (!(parent_txtobj && GUIPropInt(WPINPL_ONLYCHECKED, 0) == 1)) {
        AssignChecked(!GetChecked());
    }
    // 4. Every engine showing the document repaints.
    RequestRepaint();
    return true;
}

QRect TVerboraInplaceCheckBox::BoxRect(const QRect& Bounds) const {
    // Negative margins from a document count as none, a negative position
    // as the left one.
    const int32_t v = std::max(0, GUIPropInt(WPINPL_MARGIN_V, 0));
    const int32_t h = std::max(0, GUIPropInt(WPINPL_MARGIN_H, 0));
    const int32_t pos = GUIPropInt(WPINPL_BOXPOS, 0);
    const int64_t side64 = std::min<int64_t>(int64_t(Bounds.height()) - 2 * int64_t(v),
                                             int64_t(Bounds.width()) - 2 * int64_t(h));
    if (side64 <= 0) return QRect();
    const int32_t S = int32_t(side64);
    const int32_t left = Bounds.x(), right = Bounds.x() + Bounds.width(), top = Bounds.y();
    // The vertical margin places the box from the top: with a horizontal
    // margin larger than the vertical one the box would reach below its
    // rectangle.
    if (pos == 2) return QRect(right - h - S, top + v, S, S);
    if (pos == 1)
        return QRect(int32_t((int64_t(left) + right - S - 2 * int64_t(h)) / 2), top + v, S, S);
    return QRect(left + h, top + v, S, S);
}

bool TVerboraInplaceCheckBox::InternalPaint(Canvas* Canvas, QRect& Bounds, int32_t BaseLine,
                                            TVerboraInplaceEditorPaintStage Stage,
                                            QVariant& PaintData, double Xmul, double Ymul) {
    if (Stage == wpPaintRectangle) return false;
    if (Stage != wpPaintData)
        return TVerboraBaseWinControlInplaceEditor::InternalPaint(Canvas, Bounds, BaseLine, Stage,
                                                                  PaintData, Xmul, Ymul);
    if (!Canvas) return false;
    const QColor color = state.MouseInside ? ColorToQColor(kSystemHighlight) : Canvas->font().color;
    Canvas->setPen(Pen{color, 0, PenStyle::Solid});
    const QRect box = BoxRect(Bounds);
    const int32_t boxStyle = GUIPropInt(WPINPL_BOXSTYLE, 0);
    const int32_t markStyle = GUIPropInt(WPINPL_MARKSTYLE, 5);
    if (!box.isEmpty() && Canvas->isPdf() && boxStyle == 0 && (markStyle == 5 || !GetChecked())) {
        // In a PDF the square box, empty or crossed, is the character of
        // that look, so that the page's text says how the box stands.
        PaintBoxCharacter(*Canvas, box, GetChecked(), color);
    } else if (!box.isEmpty()) {
        PaintBoxStyle(*Canvas, box, boxStyle, color);
        if (GetChecked()) PaintBoxStyle(*Canvas, box, markStyle, color);
    }
    if (!FCaption.isEmpty()) {
        const bool boxRight = GUIPropInt(WPINPL_BOXPOS, 0) == 2;
        const int32_t h = std::max(0, GUIPropInt(WPINPL_MARGIN_H, 0));
        const int32_t x =
            boxRight || box.isEmpty() ? Bounds.x() + h + 2 : box.x() + box.width() + 2;
        Canvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
        Canvas->drawText(x, Bounds.y() + BaseLine, FCaption);
    }
    return false;
}

} // namespace verbora
