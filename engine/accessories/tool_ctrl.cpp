/*
 * Binds an editor to a toolbar and the controls on it, and passes commands along a chain of
 * toolbars. SetRTFedit gives the editor to the children, stores it and hands it to the next
 * toolbar; icon and selection calls travel through Forward. Both paths share the flag FRecursion
 * to stop at a loop, so binding an editor while the same panel is forwarding a call counts as
 * recursion. The enabled state follows the bound editor, with each child's own setting remembered
 * meanwhile. The panel also paints itself through an off-screen image and can be moved and sized
 * by mouse.
 */
#include "engine/accessories/tool_ctrl.h"

#include "engine/accessories/speed_button.h"
#include "engine/document/document_collection.h"
#include "engine/model/colors_text.h"
#include "engine/model/drawing_utils.h"
#include "engine/model/wp_messages.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace verbora {

// ---------------------------------------------------------------------------
// TWPToolComboBase
// ---------------------------------------------------------------------------

void TWPToolComboBase::PerformAll(int32_t Msg, intptr_t w, intptr_t l) {
    (void)w;
    // For this message l carries the editor pointer. The editor is set first, so that the update
    // reads from the new one.
    if (Msg != WPPerformSetEditor) return;
    SetRtfEdit(reinterpret_cast<TWPCustomRtfEdit*>(l));
    UpdateFromEditor();
}

// ---------------------------------------------------------------------------
// TWPCustomToolCtrl
// ---------------------------------------------------------------------------

TWPCustomToolCtrl::TWPCustomToolCtrl(QWidget* parent) : QWidget(parent) {}

TWPCustomToolCtrl::~TWPCustomToolCtrl() {
    // Qt would drop the connection only in the QObject destructor, when FRtfEdit no longer exists.
    // An editor that is a child of this control is deleted before that and would still call
    // EditorDestroyed.
    QObject::disconnect(FEditorGone);
}

void TWPCustomToolCtrl::SetWPImageList(TWPImageList* value) {
    // Like the setters below, it returns early on an equal value, so that repeated assignments
    // cause no repaint.
    if (FWPImageList.data() == value) return;
    FWPImageList = value;
    update();
}

void TWPCustomToolCtrl::SetImageBackgroundMode(TWPSpeedButtonBackgroundMode value) {
    if (FImageBackgroundMode == value) return;
    FImageBackgroundMode = value;
    update();
}

void TWPCustomToolCtrl::SetImagebackgroundNr(TWPImageIndex value) {
    if (FImagebackgroundNr == value) return;
    FImagebackgroundNr = value;
    update();
}

void TWPCustomToolCtrl::SetImageStretch(bool value) {
    if (FImageStretch == value) return;
    FImageStretch = value;
    update();
}

// Null when no editor is bound or the editor has no document, so callers must test the result.
TWPRTFProps* TWPCustomToolCtrl::RTFProps() const {
    TWPCustomRtfEdit* e = FRtfEdit.get();
    if (!e) return nullptr;
    TWPRTFDataCollectionBase* doc = e->GetRTData();
    return doc ? doc->RTFProps() : nullptr;
}

TWPImageList* TWPCustomToolCtrl::GetCurrentWPImageList() const {
    if (TWPImageList* own = FWPImageList.data()) return own;
    return DefaultImageList();
}

void TWPCustomToolCtrl::StoreEditor(TWPCustomRtfEdit* Editor) {
    // Without this return, binding the same editor again would only rebuild the same connection.
    if (FRtfEdit.get() == Editor) return;
    // The old editor is disconnected before the new one is stored; otherwise its later destruction
    // would unbind an editor that is still alive.
    QObject::disconnect(FEditorGone);
    FRtfEdit.set(Editor);
    // An editor that goes away unbinds itself, as if none had been bound.
    if (Editor)
        FEditorGone = QObject::connect(Editor, &QObject::destroyed, this,
                                       [this](QObject* gone) { EditorDestroyed(gone); });
}

// Qt emits destroyed from the QObject destructor, when the editor part of the object is already
// gone. Gone may therefore serve as an address only, and it is forgotten before SetRTFedit can
// look at the stored editor.
void TWPCustomToolCtrl::EditorDestroyed(QObject* Gone) {
    FRtfEdit.forget(Gone);
    SetRTFedit(nullptr);
}

// Only reports the change and stores nothing; StoreEditor does that. The event is raised for a
// rich text editor, not when the editor is taken away.
void TWPCustomToolCtrl::SetRTFedit(TWPCustomRtfEdit* Editor) {
    if (auto* rich = dynamic_cast<TWPCustomRichText*>(Editor); rich && RTFEditChanged)
        RTFEditChanged(this, rich);
}

// In a chain of tool controls this 0 is the answer that Forward hands back.
int32_t TWPCustomToolCtrl::SelectIcon(int32_t, int32_t, int32_t) {
    return 0;
}

int32_t TWPCustomToolCtrl::RefreshIcon(int32_t, int32_t, int32_t, int32_t, int32_t) {
    return 0;
}

void TWPCustomToolCtrl::PerformAll(int32_t, intptr_t, intptr_t) {}

// ---------------------------------------------------------------------------
// TWPCustomToolPanel
// ---------------------------------------------------------------------------

TWPCustomToolPanel::TWPCustomToolPanel(QWidget* parent) : TWPCustomToolCtrl(parent) {
    resize(185, 41);
    AutoEnabling = true;
    AutoEnablingControls = false;
    FZoomMenu = new QMenu(this);
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // panel. It does so by filling its image with the window colour first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TWPCustomToolPanel::~TWPCustomToolPanel() = default;

void TWPCustomToolPanel::SetDrawOptions(TWPToolPanelDrawOptions value) {
    if (FDrawOptions == value) return;
    FDrawOptions = value;
    update();
}

void TWPCustomToolPanel::SetColorTo(TColor value) {
    if (FColorTo == value) return;
    FColorTo = value;
    update();
}

void TWPCustomToolPanel::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    update();
}

void TWPCustomToolPanel::SetBevelLines(TWPHorzLines value) {
    if (FBevelLines == value) return;
    FBevelLines = value;
    update();
}

void TWPCustomToolPanel::SetBevelInner(TBevelCut value) {
    if (FBevelInner == value) return;
    FBevelInner = value;
    update();
}

void TWPCustomToolPanel::SetBevelOuter(TBevelCut value) {
    if (FBevelOuter == value) return;
    FBevelOuter = value;
    update();
}

void TWPCustomToolPanel::SetBevelWidth(int32_t value) {
    // A width below 1 is ignored and the old one kept; a panel without a bevel is made with
    // bvNone.
    if (FBevelWidth == value || value < 1) return;
    FBevelWidth = value;
    update();
}

void TWPCustomToolPanel::SetBorderWidth(int32_t value) {
    // Here 0 is allowed and means no border; negative values are ignored.
    if (FBorderWidth == value || value < 0) return;
    FBorderWidth = value;
    update();
}

void TWPCustomToolPanel::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    update();
}

// The area left for aligned controls. With a border of 3, an outer bevel of width 1, no inner
// bevel and a single border style the inset is 3 + 1 + 2 = 6, so a panel of 185 by 41 leaves 173
// by 29.
QRect TWPCustomToolPanel::AlignmentRect() const {
    int inset = FBorderWidth;
    if (FBevelOuter != bvNone) inset += FBevelWidth;
    if (FBevelInner != bvNone) inset += FBevelWidth;
    if (FBorderStyle == bsSingle) inset += 2;
    return rect().adjusted(inset, inset, -inset, -inset);
}

void TWPCustomToolPanel::ShowRecursionMessage() {
    kesto::platform::ShowPlainMessage(GetEngineMessage(meRecursiveToolbarUsage));
}

// Collects direct children only. The result is a copy, so a loop over it does not depend on the
// child list staying the same. An empty slot in that list is skipped, as qobject_cast gives null
// for null.
std::vector<QWidget*> TWPCustomToolPanel::ToolChildren() const {
    std::vector<QWidget*> out;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && dynamic_cast<TWPToolChild*>(w)) out.push_back(w);
    }
    return out;
}

namespace {

// The first editor with the input focus among the descendants of Root.
// Walked by hand: while a form deletes its children, the slots of those
// already deleted are empty, and an editor going away takes the panel
// through here.
TWPCustomRtfEdit* FocusedEditorAmong(const QObject* Root) {
    for (QObject* o : Root->children()) {
        if (!o) continue;
        // An editor without the focus is not the end of the search: its own descendants are looked
        // through next.
        if (auto* e = dynamic_cast<TWPCustomRtfEdit*>(o); e && e->hasFocus()) return e;
        if (TWPCustomRtfEdit* e = FocusedEditorAmong(o)) return e;
    }
    return nullptr;
}

} // namespace

void TWPCustomToolPanel::EditorDestroyed(QObject* Gone) {
    // The children drop the editor first, because the base method goes on to SetRTFedit(nullptr),
    // which works on these same children.
    for (QWidget* w : ToolChildren())
        dynamic_cast<TWPToolChild*>(w)->ForgetEditor(Gone);
    TWPCustomToolCtrl::EditorDestroyed(Gone);
}

void TWPCustomToolPanel::SetRTFedit(TWPCustomRtfEdit* Editor) {
    // Reached when the chain of toolbars leads back here: with A linked to B and B to A, the
    // second call on A shows the message and ends. The links stay as they are, unlike in Forward.
    if (FRecursion) {
        ShowRecursionMessage();
        return;
    }
    FRecursion = true;
    // Resets the flag even if a call below throws; otherwise each later binding would be reported
    // as recursion.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{FRecursion};

    // Null is let through to unbind. An editor of another type skips the binding and affects
    // neither the children nor the next toolbar.
    if (!Editor || dynamic_cast<TWPCustomRichText*>(Editor)) {
        for (QWidget* w : ToolChildren()) {
            if (auto* button = dynamic_cast<TWPSpeedButton*>(w)) {
                // Buttons get the editor each time, whereas a combo box that already has it is
                // left alone, which saves refreshing its contents.
                button->SetRtfEdit(Editor);
            } else if (auto* combo = dynamic_cast<TWPToolComboBase*>(w);
                       combo && combo->RtfEdit() != Editor) {
                combo->SetRtfEdit(Editor);
                combo->UpdateFromEditor();
            }
        }
        TWPCustomRtfEdit* bound = Editor;
        // When the editor is taken away, an editor with the focus under the same parent takes its
        // place. It is this one that is stored and passed to the next toolbar.
        if (!bound)
            if (QWidget* owner = parentWidget()) bound = FocusedEditorAmong(owner);
        StoreEditor(bound);
        if (TWPCustomToolCtrl* next = NextToolBar(); next && next != this) next->SetRTFedit(bound);
    }
    // Cleared ahead of the base call, which raises RTFEditChanged: a handler may bind an editor
    // itself without being taken for a loop.
    FRecursion = false;
    TWPCustomToolCtrl::SetRTFedit(Editor);

    // Asks for the stored editor, not the argument, as a focused editor may have replaced a null
    // one.
    const bool has = RtfEdit() != nullptr;
    if (AutoEnabling) {
        // If this changes the state, changeEvent already updates the children; the call after it
        // covers the case of no change. It passes isEnabled() because a disabled parent keeps the
        // panel disabled even after setEnabled(true).
        setEnabled(has);
        UpdateEnabledState(isEnabled());
    } else if (AutoEnablingControls) {
        UpdateEnabledState(has);
    }
}

void TWPCustomToolPanel::UpdateSel() {
    for (QWidget* w : ToolChildren())
        if (auto* combo = dynamic_cast<TWPToolComboBase*>(w)) combo->UpdateFromEditor();
}

void TWPCustomToolPanel::SetChildEnabled(QWidget* Child, bool Enabled) {
    if (auto* button = dynamic_cast<TWPSpeedButton*>(Child))
        button->SetButtonEnabled(Enabled);
    else
        Child->setEnabled(Enabled);
}

void TWPCustomToolPanel::UpdateEnabledState(bool Enabled) {
    // Inside an update block the children keep their state.
    if (FUpdateCount > 0) return;
    for (QWidget* w : ToolChildren()) {
        auto* child = dynamic_cast<TWPToolChild*>(w);
        // The child's own setting, not the one it inherits from a disabled
        // panel.
        if (!child->RememberedEnabled) child->RememberedEnabled = w->isEnabledTo(this);
        // Example: a combo box is enabled when the panel is first disabled, so true is remembered.
        // A second disabling finds it off but keeps the remembered true, and enabling gives that
        // back. A combo box the program had switched off comes back switched off.
        if (Enabled) {
            const bool isButton = dynamic_cast<TWPSpeedButton*>(w) != nullptr;
            // Without AutoEnabling a button is always switched on here; its remembered value
            // counts only with AutoEnabling.
            const bool state = isButton && !AutoEnabling ? true : *child->RememberedEnabled;
            // Emptied so that the next disabling records the setting the child has then.
            child->RememberedEnabled.reset();
            SetChildEnabled(w, state);
        } else {
            SetChildEnabled(w, false);
        }
    }
}

void TWPCustomToolPanel::changeEvent(QEvent* event) {
    TWPCustomToolCtrl::changeEvent(event);
    // Qt also sends this event when a parent is enabled or disabled, so the children follow that
    // too.
    if (event->type() == QEvent::EnabledChange) UpdateEnabledState(isEnabled());
}

// Covers all direct child widgets, not just the tool children, and leaves RememberedEnabled as it
// is. A value recorded earlier is therefore still applied when the panel is next enabled.
void TWPCustomToolPanel::EnableControls(bool State, const std::vector<QWidget*>& Excluded) {
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || std::find(Excluded.begin(), Excluded.end(), w) != Excluded.end()) continue;
        SetChildEnabled(w, State);
    }
}

// Hands a call to the next tool control and returns its result, or 0 at the end of the chain. In a
// loop from A to B and back, the second entry into A removes A's link, shows the message and
// returns 0, so the next call runs through without a loop.
int32_t TWPCustomToolPanel::Forward(const std::function<int32_t(TWPCustomToolCtrl*)>& Call) {
    if (FRecursion) {
        // The call came back round a loop of tool controls: cut it here.
        SetNextToolBar(nullptr);
        ShowRecursionMessage();
    }
    // Only the outermost call may clear the flag. If the nested one did, the first call would go
    // on unguarded.
    const bool outer = !FRecursion;
    FRecursion = true;
    struct Clear {
        bool& flag;
        bool outer;
        ~Clear() {
            if (outer) flag = false;
        }
    } clear{FRecursion, outer};
    TWPCustomToolCtrl* next = NextToolBar();
    if (next && next != this) return Call(next);
    return 0;
}

// The panel does nothing with the icon itself and passes the call on; the same goes for the next
// two methods.
int32_t TWPCustomToolPanel::SelectIcon(int32_t Index, int32_t Group, int32_t Num) {
    return Forward([&](TWPCustomToolCtrl* n) { return n->SelectIcon(Index, Group, Num); });
}

int32_t TWPCustomToolPanel::DeselectIcon(int32_t Index, int32_t Group, int32_t Num) {
    return Forward([&](TWPCustomToolCtrl* n) { return n->DeselectIcon(Index, Group, Num); });
}

int32_t TWPCustomToolPanel::EnableIcon(int32_t Index, int32_t Group, bool Enabled, int32_t Num) {
    return Forward([&](TWPCustomToolCtrl* n) { return n->EnableIcon(Index, Group, Enabled, Num); });
}

void TWPCustomToolPanel::UpdateSelection(int32_t Typ, const QString& Str, int32_t Num) {
    if (FUpdateCount >= 1) return;
    Forward([&](TWPCustomToolCtrl* n) {
        n->UpdateSelection(Typ, Str, Num);
        // The value has no meaning; Forward expects a call that returns a number.
        return 0;
    });
}

int32_t TWPCustomToolPanel::RefreshIcon(int32_t Index, int32_t Group, int32_t Num1, int32_t Num2,
                                        int32_t Num3) {
    (void)Index;
    // Served by the panel's own buttons and not forwarded. Numbers of 0 or less are unused places:
    // 3, 0, 0 leads to one refresh per button.
    for (QWidget* w : ToolChildren())
        if (auto* button = dynamic_cast<TWPSpeedButton*>(w))
            for (int32_t n : {Num1, Num2, Num3})
                if (n > 0) button->RefreshIcon(Group, n);
    return 0;
}

void TWPCustomToolPanel::PerformAll(int32_t Msg, intptr_t w, intptr_t l) {
    // For the icon messages l packs group and command, and the group keeps its place in the high
    // byte: 0x0B03 gives group 0x0B00, which is 2816, and command 3. With WPPerformSetEditor l is
    // a pointer and these two values are not used.
    const int32_t group = int32_t(l & 0xFF00);
    const int32_t command = int32_t(l & 0xFF);
    switch (Msg) {
    case WPPerformSetEditor:
        SetRTFedit(reinterpret_cast<TWPCustomRtfEdit*>(l));
        break;
    case WPPerformSelectIcon:
        if (w == 1)
            SelectIcon(0, group, command);
        else
            DeselectIcon(0, group, command);
        break;
    case WPPerformEnableIcon:
        EnableIcon(0, group, w == 1, command);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------

namespace {

// The system colour of a button's lit edge.
constexpr TColor kBtnHighlight = TColor(0xFF000014);

// A lowered bevel is dark at top and left, a raised one light there.
void Bevel(kesto::platform::Canvas& canvas, QRect& r, TBevelCut cut, int width) {
    if (cut == bvNone) return;
    const QColor shadow = ColorToQColor(clBtnShadow);
    const QColor light = ColorToQColor(kBtnHighlight);
    if (cut == bvLowered)
        canvas.frame3D(r, shadow, light, width);
    else if (cut == bvRaised)
        canvas.frame3D(r, light, shadow, width);
    // The next frame has to fit inside this one: width 1 turns 185 by 41 into 183 by 39.
    r.adjust(width, width, -width, -width);
}

} // namespace

void TWPCustomToolPanel::PaintPanel(kesto::platform::Canvas& Canvas, bool Themed) {
    QRect r(0, 0, width(), height());
    bool gradient = false;
    // A gradient covers the whole panel and so has to come before the bevels. In themed mode the
    // style has already painted the background, so both the gradient and the later fill are left
    // out. If both directions are set, the horizontal one is used.
    if (!Themed) {
        if (FDrawOptions.contains(vuvDrawHGradient)) {
            GradientFillRect(Canvas, r, FColor, true, FColorTo);
            gradient = true;
        } else if (FDrawOptions.contains(vuvDrawVGradient)) {
            GradientFillRect(Canvas, r, FColor, false, FColorTo);
            gradient = true;
        }
    }
    QRect inner = r;
    Bevel(Canvas, inner, FBevelOuter, FBevelWidth);
    if (FBorderWidth > 0) {
        const QColor c = ColorToQColor(FColor);
        // Equal colours on both sides make a flat ring in the panel colour. It is needed because
        // the fill below covers only what lies inside it.
        Canvas.frame3D(inner, c, c, FBorderWidth);
        inner.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    }
    Bevel(Canvas, inner, FBevelInner, FBevelWidth);
    if (!gradient && !Themed) {
        if (!FDrawOptions.contains(vuvDrawPageShade)) {
            Canvas.fillRect(inner, ColorToQColor(FColor));
        } else if (FBevelLines.contains(wplBottomShade)) {
            PaintPageShade(Canvas, inner, true, nullptr, false);
        } else {
            // The shade's desk colour: the frame picture's top-left pixel.
            const QImage frame = WPPageShadeBitmap(false);
            Canvas.fillRect(inner, frame.isNull() ? ColorToQColor(FColor) : frame.pixelColor(0, 0));
        }
    }
    // The lines come last, on top of bevels and fill. Each is a shadow row with a white row
    // beneath it; at a height of 41 the bottom pair lies at 39 and 40.
    const QColor shadow = ColorToQColor(clBtnShadow);
    const int w = width();
    const int h = height();
    if (FBevelLines.contains(wplTop)) {
        Canvas.fillRect(QRect(0, 0, w, 1), shadow);
        Canvas.fillRect(QRect(0, 1, w, 1), Qt::white);
    }
    if (FBevelLines.contains(wplBottom)) {
        Canvas.fillRect(QRect(0, h - 2, w, 1), shadow);
        Canvas.fillRect(QRect(0, h - 1, w, 1), Qt::white);
    }
}

void TWPCustomToolPanel::paintEvent(QPaintEvent*) {
    // Everything is composed in this image and copied in one step, so no half-painted panel is
    // seen.
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(palette().color(QPalette::Window));
    const bool themed = FDrawOptions.contains(vuvPaintThemed);
    if (themed) {
        QPainter p(&image);
        QStyleOption option;
        option.initFrom(this);
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_PanelToolBar, &option, &p, this);
    }
    {
        // The block ends the canvas before the image is drawn to the widget. The theme painter
        // above is closed by its own block for a like reason: a QImage takes one active painter at
        // a time.
        kesto::platform::PainterCanvas canvas(image, 96, 96);
        PaintPanel(canvas, themed);
    }
    QPainter p(this);
    p.drawImage(0, 0, image);
    if (FBorderStyle == bsSingle) {
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = rect();
        frame.lineWidth = 2;
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &p, this);
    }
}

void TWPCustomToolPanel::resizeEvent(QResizeEvent* event) {
    TWPCustomToolCtrl::resizeEvent(event);
    if (FullRepaint) update();
}

// ---------------------------------------------------------------------------
// Moving and sizing by mouse
// ---------------------------------------------------------------------------

TWPCustomToolPanel::DragMode TWPCustomToolPanel::HitTest(QPoint pos) const {
    if (!Moveable && !Sizeable) return DragMode::None;
    // Over a child there is no dragging, so a press there cannot move the panel.
    if (QWidget* child = childAt(pos); child && child != this) return DragMode::None;
    // The bottom edge is tested first and so wins in the corner. For 185 by 41 the strips are y
    // from 39 and x from 183.
    if (Sizeable && pos.y() >= height() - 2) return DragMode::SizeBottom;
    if (Sizeable && pos.x() >= width() - 2) return DragMode::SizeRight;
    return DragMode::Move;
}

void TWPCustomToolPanel::mousePressEvent(QMouseEvent* event) {
    // Dragging needs a parent, whose area limits the movement; a panel without one leaves the
    // press to the base class.
    if (event->button() == Qt::LeftButton && parentWidget()) {
        FDrag = HitTest(event->position().toPoint());
        if (FDrag != DragMode::None) {
            // Global coordinates are used because the panel moves under the pointer, which would
            // shift local ones during the drag.
            FDragStart = event->globalPosition().toPoint();
            FDragGeometry = geometry();
            event->accept();
            return;
        }
    }
    TWPCustomToolCtrl::mousePressEvent(event);
}

void TWPCustomToolPanel::mouseMoveEvent(QMouseEvent* event) {
    if (FDrag == DragMode::None) {
        const DragMode hover = HitTest(event->position().toPoint());
        setCursor(hover == DragMode::SizeBottom  ? Qt::SizeVerCursor
                  : hover == DragMode::SizeRight ? Qt::SizeHorCursor
                                                 : Qt::ArrowCursor);
        TWPCustomToolCtrl::mouseMoveEvent(event);
        return;
    }
    // Measured from the start of the drag, not from the last event. A pointer that runs past a
    // limit and returns thus finds the panel in the same place relative to it.
    const QPoint d = event->globalPosition().toPoint() - FDragStart;
    QRect g = FDragGeometry;
    const QRect area = parentWidget() ? parentWidget()->rect() : QRect();
    switch (FDrag) {
    case DragMode::Move: {
        // In a parent 300 wide a panel of 185 can have x from 0 to 115. If the panel is the wider
        // one, the inner max makes the upper limit 0: the panel stays at the left, and std::clamp
        // never gets a limit below its lower one.
        QPoint to = g.topLeft() + d;
        // Inside the parent.
        to.setX(std::clamp(to.x(), 0, std::max(0, area.width() - g.width())));
        to.setY(std::clamp(to.y(), 0, std::max(0, area.height() - g.height())));
        move(to);
        break;
    }
    case DragMode::SizeBottom:
        // At least 4 pixels remain, so the panel cannot vanish: a height of 41 dragged up by 50
        // gives 4, not -9.
        resize(g.width(), std::max(4, g.height() + d.y()));
        break;
    case DragMode::SizeRight:
        resize(std::max(4, g.width() + d.x()), g.height());
        break;
    case DragMode::None:
        break;
    }
    event->accept();
}

void TWPCustomToolPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button does not end the drag.
    if (FDrag != DragMode::None && event->button() == Qt::LeftButton) {
        FDrag = DragMode::None;
        event->accept();
        return;
    }
    TWPCustomToolCtrl::mouseReleaseEvent(event);
}

} // namespace verbora
