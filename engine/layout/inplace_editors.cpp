// The window-control editor base and its eleven classes: painting on the
// page, turning into a window control and back, GUI properties, value
// transfer and registration.
#include "engine/layout/inplace_editors.h"

#include "engine/document/document_startup.h"
#include "engine/document/engine_basis.h"
#include "engine/document/environment.h"
#include "engine/layout/paint_link.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "platform/format_settings.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QWidget>

#include <cmath>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

constexpr TColor kDataTextColor = 0xFF0000; // blue in $BBGGRR

// The parent a window control is placed on: the viewport of a scrolling
// editor window, else the window itself.
QWidget* ControlParentOf(QWidget* window) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(window)) return area->viewport();
    return window;
}

// Null both for no engine and for an engine that has no paint link, so callers test the result
// before use.
TWPPaintEngineLink* PaintLinkOf(TWPRTFEngineBasis* Engine) {
    return Engine ? dynamic_cast<TWPPaintEngineLink*>(Engine) : nullptr;
}

// The control painted as it shows, at the canvas's point.
void PaintControlOnCanvas(QWidget* control, Canvas* canvas, QPoint at) {
    if (!control || !canvas || control->width() <= 0 || control->height() <= 0) return;
    // The window background is not among the render flags, so places the control leaves unpainted
    // stay transparent and the page shows through them.
    QImage shot(control->size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    control->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    canvas->drawImage(QRect(at, control->size()), shot);
}

// Rounds halves up for positive values: 10.4 gives 10 and 10.5 gives 11. Below zero it differs
// from std::round, because trunc goes towards zero: -1.7 becomes -1.2 and then -1.
int32_t TruncHalf(double v) {
    return int32_t(std::trunc(v + 0.5));
}

} // namespace

// ---------------------------------------------------------------------------
// The base

TVerboraBaseWinControlInplaceEditor::TVerboraBaseWinControlInplaceEditor(int32_t Typ)
    : TVerboraInplaceEditorAbstractBase(Typ) {}

// The control is deleted at once here, while NeedEditor puts it off. An editor must therefore not
// be destroyed from inside an event of its own control, which would go on running in a deleted
// widget.
TVerboraBaseWinControlInplaceEditor::~TVerboraBaseWinControlInplaceEditor() {
    // The control must not call back into an editor that is gone.
    if (QWidget* c = faControl.data()) {
        if (IVerboraInplaceEditorAccess* a = ControlAccess()) a->SetOwnerEditor(nullptr);
        delete c;
    }
}

IVerboraInplaceEditorAccess* TVerboraBaseWinControlInplaceEditor::ControlAccess() const {
    // The widget class and the interface are separate bases of a control, so only a dynamic_cast
    // leads from one to the other. The result is null without a control and for a widget that does
    // not implement the interface.
    return dynamic_cast<IVerboraInplaceEditorAccess*>(faControl.data());
}

// Adds the text and caption when the source is an editor of this family. The source keeps its
// window control; this editor makes its own when it needs one.
void TVerboraBaseWinControlInplaceEditor::Assign(const TCustomParagraphObj* Source) {
    TVerboraInplaceEditorAbstractBase::Assign(Source);
    if (const auto* src = dynamic_cast<const TVerboraBaseWinControlInplaceEditor*>(Source)) {
        FText = src->FText;
        FCaption = src->FCaption;
    }
}

// Each class that is to turn into a control has to override this, because NeedEditor calls it
// before anything else when it makes one.
TWPInplaceControlMaker TVerboraBaseWinControlInplaceEditor::ControlClass() const {
    throw EWPException(kMsgInplaceBaseUsedDirectly);
}

bool TVerboraBaseWinControlInplaceEditor::GetChecked() const {
    return false;
}

// The hooks from here to MouseEvent do nothing and answer false. While a window control exists, it
// gets its keys and mouse events straight from Qt.
bool TVerboraBaseWinControlInplaceEditor::Key(void*, TParagraph*, int32_t,
                                              TWPCustomParagraphObjMouseMessages, char16_t&,
                                              TVerboraInplaceEditorKeyStage) {
    return false;
}

bool TVerboraBaseWinControlInplaceEditor::Event(void*, TParagraph*, TVerboraInplaceEditorEvents,
                                                bool&) {
    return false;
}

bool TVerboraBaseWinControlInplaceEditor::IsValidChar(void*, TParagraph*, int32_t, char16_t) {
    return false;
}

bool TVerboraBaseWinControlInplaceEditor::GetCursorPos(void*, TParagraph*, int32_t, int32_t&,
                                                       int32_t&, int32_t&, int32_t&) {
    return false;
}

bool TVerboraBaseWinControlInplaceEditor::SetProp(TParagraph*, const QString&, const QString&) {
    return false;
}

bool TVerboraBaseWinControlInplaceEditor::GetProp(TParagraph*, const QString&, QString&) {
    return false;
}

bool TVerboraBaseWinControlInplaceEditor::MouseEvent(void*, int32_t, int32_t,
                                                     TWPCustomParagraphObjMouseMessages) {
    return false;
}

void TVerboraBaseWinControlInplaceEditor::SetAbsPosition(int32_t xoff, int32_t yoff, int32_t x,
                                                         int32_t y, int32_t w, int32_t h) {
    // The rectangle is kept in the control's state record, not in the editor's own, so without a
    // control there is nowhere to put it and the call has no effect.
    if (IVerboraInplaceEditorAccess* a = ControlAccess()) {
        TWPEmbedableCtrlsVar* s = a->GetEditorState();
        s->abs_x = x;
        s->abs_y = y;
        s->abs_w = w;
        s->abs_h = h;
        s->page_xoff = xoff;
        s->page_yoff = yoff;
    }
}

void TVerboraBaseWinControlInplaceEditor::ControlMouseEnter(QWidget* Sender) {
    // The flag goes into the editor's state. The update makes the control repaint, and unless it
    // shows itself because of the focus, that runs the editor's paint stages again with the new
    // flag.
    state.MouseInside = true;
    if (Sender) Sender->update();
}

void TVerboraBaseWinControlInplaceEditor::ControlMouseLeave(QWidget* Sender) {
    state.MouseInside = false;
    if (Sender) Sender->update();
}

void TVerboraBaseWinControlInplaceEditor::ControlExit(QWidget* Sender) {
    (void)Sender;
    // This runs inside the control's own focus event, so it only leaves a mark. The next
    // CheckPopup or Paint sees the mark and releases the control.
    if (!mode.contains(wpinplaceDontAutodeactivate) && faControl) FDestroyEditor = true;
}

// Wires the control's events to this editor. Overrides call it and also load the value into the
// control. NeedEditor calls it after setting faControl, which the handlers compare against, and
// before the control gets its owner.
void TVerboraBaseWinControlInplaceEditor::InitializeControl(QWidget* aControl) {
    auto* access = dynamic_cast<IVerboraInplaceEditorAccess*>(aControl);
    if (!access) return;
    // The events reach the editor only while the control is still its own.
    QPointer<QWidget> guard(aControl);
    // The guard turns null when the widget is destroyed, and faControl changes as soon as the
    // control is released. Events of a released control that still waits for deletion are
    // therefore ignored.
    auto mine = [this, guard]() { return guard && faControl == guard; };
    TWPEmbedableEvents* ev = access->EmbedableEvents();
    if (!ev) return;
    ev->OnClick = [this, mine](QWidget* s) {
        if (mine()) ControlClick(s);
    };
    ev->OnContextPopup = [this, mine](QWidget* s) {
        if (mine()) ControlContextPopup(s);
    };
    ev->OnDblClick = [this, mine](QWidget* s) {
        if (mine()) ControlDblClick(s);
    };
    ev->OnMouseDown = [this, mine](QWidget* s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        if (mine()) ControlMouseDown(s);
    };
    ev->OnMouseEnter = [this, mine](QWidget* s) {
        if (mine()) ControlMouseEnter(s);
    };
    ev->OnMouseLeave = [this, mine](QWidget* s) {
        if (mine()) ControlMouseLeave(s);
    };
    ev->OnMouseMove = [this, mine](QWidget* s, Qt::KeyboardModifiers, int, int) {
        if (mine()) ControlMouseMove(s);
    };
    ev->OnMouseUp = [this, mine](QWidget* s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        if (mine()) ControlMouseUp(s);
    };
    // The handled flag is not passed on and stays false, so the widget still acts on the wheel
    // after the editor has been told.
    ev->OnMouseWheel = [this, mine](QWidget* s, int, bool&) {
        if (mine()) ControlMouseWheel(s);
    };
    ev->OnMouseWheelDown = [this, mine](QWidget* s, bool&) {
        if (mine()) ControlMouseWheelDown(s);
    };
    ev->OnMouseWheelUp = [this, mine](QWidget* s, bool&) {
        if (mine()) ControlMouseWheelUp(s);
    };
    ev->OnEnter = [this, mine](QWidget* s) {
        if (mine()) ControlEnter(s);
    };
    ev->OnExit = [this, mine](QWidget* s) {
        if (mine()) ControlExit(s);
    };
    ev->OnKeyDown = [this, mine](QWidget* s, int&, Qt::KeyboardModifiers) {
        if (mine()) ControlKeyDown(s);
    };
    ev->OnKeyPress = [this, mine](QWidget* s, QChar&) {
        if (mine()) ControlKeyPress(s);
    };
    ev->OnKeyUp = [this, mine](QWidget* s, int&, Qt::KeyboardModifiers) {
        if (mine()) ControlKeyUp(s);
    };
}

// Makes the window control or releases it. Asking for a control that exists, or releasing one that
// does not, changes nothing, so callers need not check first.
void TVerboraBaseWinControlInplaceEditor::NeedEditor(bool CreateIt) {
    if (CreateIt && !faControl) {
        TWPInplaceControlMaker maker = ControlClass();
        if (!maker) return; // the control class is not registered (yet)
        QWidget* c = maker();
        if (!c) return;
        // Set before InitializeControl, because the event handlers installed there work only for
        // the control that faControl names.
        faControl = c;
        // Paint compares the control's position with the field's rectangle and moves the control
        // into place when they differ.
        c->move(c->x(), -1000); // off screen until placed
        c->setAttribute(Qt::WA_OpaquePaintEvent, false);
        c->setAttribute(Qt::WA_StyledBackground, true);
        InitializeControl(c);
        // The owner comes last. Loading the value makes the combo box and the date edit signal a
        // change, and with no owner yet that signal does not come back to DataWasChanged.
        if (IVerboraInplaceEditorAccess* a = ControlAccess()) a->SetOwnerEditor(this);
    } else if (!CreateIt && faControl) {
        QWidget* c = faControl.data();
        // Place and parent are read now, while the control is still on show; they are needed at
        // the end to repaint the spot it leaves.
        const QRect area = c->geometry();
        QWidget* parent = c->parentWidget();
        // Cleared before hide(), which can take the focus away. The exit handler then no longer
        // counts the control as its own and does not mark the editor for another release.
        // ControlAccess would find nothing from here on, hence the direct cast below.
        faControl = nullptr;
        if (auto* a = dynamic_cast<IVerboraInplaceEditorAccess*>(c)) a->SetOwnerEditor(nullptr);
        c->hide();
        // Never freed inside one of its own events: the event loop frees it.
        c->deleteLater();
        if (parent) parent->update(area);
    }
}

bool TVerboraBaseWinControlInplaceEditor::CheckPopup(TWPRTFEngineBasis* Engine, TParagraph* Par,
                                                     TWPVirtPageLines* aPage, int32_t LineNr,
                                                     TWPPopupParagraphObjRect& r,
                                                     int32_t posinpar) {
    // The mark left by ControlExit is honoured here, outside the control's event. It is cleared
    // first, so one exit releases the control once.
    if (FDestroyEditor) {
        FDestroyEditor = false;
        NeedEditor(false);
    }
    TVerboraInplaceEditorAbstractBase::CheckPopup(Engine, Par, aPage, LineNr, r, posinpar);
    // Only an editor that has no control and must not create popups answers false. In the other
    // cases the rectangle is made visible.
    if (!faControl && mode.contains(wpinplaceDontCreatePopups)) return false;
    r.Visible = true;
    return true;
}

// A mouse move over the field is what brings up the control, unless the mode forbids it. The
// answer tells whether a control exists now, so it stays false when no maker is registered.
bool TVerboraBaseWinControlInplaceEditor::HandleMessage(TWPParagraphObjMessage& Msg) {
    if (!mode.contains(wpinplaceDontAutoActivate) && Msg.Msg == WPINPL_WM_MOUSEMOVE)
        NeedEditor(true);
    return !faControl.isNull();
}

void TVerboraBaseWinControlInplaceEditor::Perform(void* Sender, TWPRTFEngineBasis* Engine,
                                                  TWPPopupParagraphObjRect& ObjRect, uint32_t Msg,
                                                  intptr_t WParam, intptr_t LParam) {
    (void)Sender, (void)Engine;
    if (QWidget* c = faControl.data()) {
        // The control learns which rectangle the message is for.
        c->setProperty("Tag", ObjRect.Index);
        // sendEvent delivers at once and returns when the control is done, so the message can live
        // on the stack and the Tag holds for exactly that time.
        TWPInplaceMessageEvent message(Msg, WParam, LParam);
        QCoreApplication::sendEvent(c, &message);
        // Handling the message may have released or replaced the control, in which case its Tag is
        // left alone.
        if (faControl == c) c->setProperty("Tag", 0);
    } else if (Msg == WPINPL_WM_MOUSEMOVE) {
        // With no control to receive it, a mouse move goes to HandleClick instead. Other messages
        // are dropped.
        HandleClick(0, 0, nullptr);
    }
}

// Runs the stages in order and offers each one first to the custom paint callback. When the
// callback returns false, the editor's own painting of that stage alone is skipped. Bounds and
// data live across the loop, so InternalPaint can hand changes on to later stages.
void TVerboraBaseWinControlInplaceEditor::PaintStages(TWPRTFEngineBasis* Engine, Canvas* Canvas,
                                                      QRect Bounds, int32_t BaseLine, double Xmul,
                                                      double Ymul) {
    TWPPaintEngineLink* link = PaintLinkOf(Engine);
    QVariant data;
    for (int stage = wpPaintInitialization; stage <= wpPaintFinalization; ++stage) {
        const auto s = TVerboraInplaceEditorPaintStage(stage);
        bool paint = true;
        if (link && link->FOnInplaceeditCustomPaint)
            paint = link->FOnInplaceeditCustomPaint(this, Canvas, Bounds, BaseLine, stage, data,
                                                    Xmul, Ymul);
        if (paint) InternalPaint(Canvas, Bounds, BaseLine, s, data, Xmul, Ymul);
    }
}

// Draws the field in one of two ways. With a window control it puts the control over the field, or
// draws a picture of it where no window can take it. Without one it runs the paint stages inside
// the scaled rectangle of the field.
void TVerboraBaseWinControlInplaceEditor::Paint(TWPRTFEngineBasis* Engine, Canvas* Canvas,
                                                TWPPopupParagraphObjRect& r) {
    // Released before anything is drawn, so the editor already paints itself in this same pass.
    if (FDestroyEditor) {
        FDestroyEditor = false;
        NeedEditor(false);
    }
    TWPPaintEngineLink* link = PaintLinkOf(Engine);
    const TWPPaintEngineLink::TWPInplaceEditHost host =
        link ? link->InplaceEditHost() : TWPPaintEngineLink::TWPInplaceEditHost();
    if (QWidget* c = faControl.data()) {
        IVerboraInplaceEditorAccess* access = ControlAccess();
        auto noteRect = [&] {
            SetAbsPosition(r.XOff, r.YOff, r.scRect.x(), r.scRect.y(), r.scRect.width(),
                           r.scRect.height());
        };
        // While an unbuffered window is scrolling, or does not allow editing, a plain rectangle
        // stands for the field. The control is not moved then, but its record still gets the new
        // position.
        if (host.Window && !host.DoubleBuffered &&
            (host.InScrollTrackMode || !host.AllowInplaceEdits)) {
            noteRect();
            if (Canvas) Canvas->rectangle(r.scRect);
            return;
        }
        if (r.Mode & 2) return;
        if (host.Window && host.AllowInplaceEdits) {
            noteRect();
            QWidget* parent = ControlParentOf(host.Window);
            // Qt hides a widget whose parent changes, so the visibility test below then sends it
            // through placing and showing again.
            if (c->parentWidget() != parent) c->setParent(parent);
            // A visible control that already stands at the field's corner is not arranged again on
            // each paint.
            if (c->x() != r.scRect.x() || c->y() != r.scRect.y() || !c->isVisible()) {
                const bool arranged =
                    access && access->ArrangeControl(host.Window, false, r.scRect.x(), r.scRect.y(),
                                                     r.scRect.width(), r.scRect.height());
                // The controls built on TWPEmbedable answer false, so moving and sizing happen
                // here. One marked hidden gets its place but is not shown.
                if (!arranged) {
                    c->setGeometry(r.scRect);
                    if (!(access && access->GetEditorState()->isHidden)) c->show();
                }
            }
            PaintControlOnCanvas(c, Canvas, r.scRect.topLeft());
            // The request is withdrawn before the focus moves, so later paints do not pull the
            // focus back to this control.
            if (NeedFocus()) {
                SetFocus(false);
                c->setFocus(Qt::OtherFocusReason);
            }
        } else {
            // No window to place the control on, or editing is not allowed: the page gets only its
            // picture.
            PaintControlOnCanvas(c, Canvas, r.scRect.topLeft());
        }
        return;
    }
    if (!Canvas || host.PaintStageOnDblBuffer) return;
    Canvas->save();
    // The left and top edges are rounded and the right and bottom ones cut off, then the field
    // shrinks by one pixel on each side. With X 101, W 200, a factor of 0.5 and an offset of 5,
    // the left is 51 + 5 + 1 = 57 and the right 150 + 5 - 1 = 154. QRect counts both corners, so
    // the field is 98 wide.
    const QRect bounds(
        QPoint(TruncHalf(r.X * r.scXMult) + r.XOff + 1, TruncHalf(r.Y * r.scYMult) + r.YOff + 1),
        QPoint(int32_t(std::trunc((r.X + r.W) * r.scXMult)) + r.XOff - 1,
               int32_t(std::trunc((r.Y + r.H) * r.scYMult)) + r.YOff - 1));
    // The height may carry a sign, which is dropped. Zero means that the canvas keeps the font it
    // has.
    if (r.CanvasFontHeight != 0) {
        kesto::platform::Font f = Canvas->font();
        f.height = std::abs(r.CanvasFontHeight);
        Canvas->setFont(f);
    }
    // Text longer than the field is cut at its edge. The clip is replaced, not narrowed, and the
    // restore at the end brings the former one back.
    Canvas->resetClip();
    Canvas->intersectClip(bounds);
    // The text stands four fifths of the font height below the top: a height of 20 puts the base
    // line at 16.
    const int32_t base = kesto::platform::MulDiv(Canvas->font().height, 4, 5);
    PaintStages(Engine, Canvas, bounds, base, r.scXMult, r.scYMult);
    Canvas->restore();
}

// Refuses as soon as a window control exists. Without a canvas it is a mere question and answers
// true with nothing drawn. Unlike Paint it narrows the clip the canvas already has and works at a
// scale of 1.
bool TVerboraBaseWinControlInplaceEditor::CanPaintVirtually(TWPRTFEngineBasis* Engine,
                                                            Canvas* toCanvas, int32_t xoff,
                                                            int32_t yoff, const QRect& R,
                                                            TParagraph* par, int32_t posinpar) {
    (void)par, (void)posinpar;
    if (faControl) return false;
    if (toCanvas) {
        const QRect bounds = R.translated(xoff, yoff);
        toCanvas->save();
        toCanvas->intersectClip(bounds);
        const int32_t base = kesto::platform::MulDiv(toCanvas->font().height, 4, 5);
        PaintStages(Engine, toCanvas, bounds, base, 1.0, 1.0);
        toCanvas->restore();
    }
    return true;
}

// Paints background, frame and text; the remaining stages pass through with nothing drawn. It
// returns false in every case, so the result does not tell whether something was painted.
bool TVerboraBaseWinControlInplaceEditor::InternalPaint(Canvas* Canvas, QRect& Bounds,
                                                        int32_t BaseLine,
                                                        TVerboraInplaceEditorPaintStage Stage,
                                                        QVariant& PaintData, double Xmul,
                                                        double Ymul) {
    (void)PaintData, (void)Xmul, (void)Ymul;
    if (!Canvas) return false;
    switch (Stage) {
    case wpPaintBackground: {
        // The default doubles as the mark for no colour, so a field without a background setting
        // lets the page show through.
        const uint32_t c = GetGUIProp(WPINPL_BACKGROUND, WPINPL_NOCOLOR);
        if (c != WPINPL_NOCOLOR) Canvas->fillRect(Bounds, ColorToQColor(TColor(c)));
        break;
    }
    case wpPaintRectangle: {
        const uint32_t c = GetGUIProp(WPINPL_FRAME, WPINPL_NOCOLOR);
        if (c != WPINPL_NOCOLOR) {
            Canvas->setPen(Pen{ColorToQColor(TColor(c)), 0, PenStyle::Solid});
            Canvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
            Canvas->rectangle(Bounds);
        }
        break;
    }
    case wpPaintData: {
        kesto::platform::Font f = Canvas->font();
        f.color = ColorToQColor(kDataTextColor);
        Canvas->setFont(f);
        Canvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
        Canvas->setBackgroundMode(kesto::platform::BackgroundMode::Transparent);
        Canvas->drawText(Bounds.left(), Bounds.top() + BaseLine, FText);
        // The font keeps its other settings and only the colour goes to black, so text of a later
        // stage is not drawn in the data colour.
        f.color = Qt::black;
        Canvas->setFont(f);
        break;
    }
    default:
        break;
    }
    return false;
}

void TVerboraBaseWinControlInplaceEditor::SetGUIProp(int32_t id, uint32_t Value) {
    TVerboraInplaceEditorAbstractBase::SetGUIProp(id, Value);
    // Only the value 1 hides; any other value shows the control again. The flag goes into the
    // control's record, which ArrangeControl and Paint read, and into the editor's own, which is
    // there without a control too.
    if (id == WPINPL_HIDDEN) {
        if (IVerboraInplaceEditorAccess* a = ControlAccess())
            a->GetEditorState()->isHidden = Value == 1;
        state.isHidden = Value == 1;
        // A control not placed yet stays hidden: shown without a parent it
        // would become a window of its own.
        if (QWidget* c = faControl.data())
            if (Value == 1 || c->parentWidget()) c->setVisible(Value != 1);
    } else if (id == WPINPL_CHECKED) {
        AssignChecked(Value != 0);
    } else if (IVerboraInplaceEditorAccess* a = ControlAccess()) {
        // Whatever is not handled above goes on to the control, if there is one, and the control
        // decides what the id means.
        a->SetControlProp(id, int32_t(Value));
    }
}

// The stored text is what the paint stage draws and what the text and combo editors load into a
// new control.
void TVerboraBaseWinControlInplaceEditor::SetGUIStrProp(int32_t id, const QString& Value) {
    if (id == WPINPL_TEXT)
        FText = Value;
    else if (id == WPINPL_CAPTION)
        FCaption = Value;
    if (IVerboraInplaceEditorAccess* a = ControlAccess()) a->SetControlStrProp(id, Value);
}

// ---------------------------------------------------------------------------
// Edit, number, real, IBAN

TWPInplaceControlMaker TVerboraInplaceEdit::ControlClass() const {
    return FindInplaceControlClass(QString::fromLatin1(kControlMaskEdit));
}

void TVerboraInplaceEdit::InitializeControl(QWidget* aControl) {
    TVerboraBaseWinControlInplaceEditor::InitializeControl(aControl);
    if (auto* e = qobject_cast<QLineEdit*>(aControl)) e->setText(FText);
}

void TVerboraInplaceEdit::DataWasChanged(void* Sender) {
    (void)Sender;
    // The value is read from the editor's own control, not from the sender. Copying it to FText on
    // each change means the text is still there to paint after the control has gone.
    if (auto* e = qobject_cast<QLineEdit*>(faControl.data())) FText = e->text();
}

// A mask of the form "mask;save literals;blank" in the mask language of
// the Windows masked edit, written in Qt's: L/l letter, A/a letter or
// digit, C/c any character, 0/9 digit (each required/optional), > and <
// case; every other character a literal.
QString QtInputMask(const QString& windowsMask) {
    // Only the first and third part matter here: "00.00;0;*" becomes "99.99;*". Note that 0 and 9
    // swap their meaning, since Qt writes a required digit as 9 and an optional one as 0.
    const QStringList parts = windowsMask.split(u';');
    QString out;
    bool escaped = false;
    for (QChar ch : parts.value(0)) {
        // The character after a backslash stays a literal, even one that would be a mask
        // character. A backslash at the very end adds nothing.
        if (escaped) {
            out += u'\\';
            out += ch;
            escaped = false;
            continue;
        }
        switch (ch.unicode()) {
        case u'\\':
            escaped = true;
            break;
        case u'L':
            out += u'A';
            break;
        case u'l':
            out += u'a';
            break;
        case u'A':
            out += u'N';
            break;
        case u'a':
            out += u'n';
            break;
        case u'C':
            out += u'X';
            break;
        case u'c':
            out += u'x';
            break;
        case u'0':
            out += u'9';
            break;
        case u'9':
            out += u'0';
            break;
        case u'#':
            out += u'#';
            break;
        case u'>':
        case u'<':
            out += ch;
            break;
        // For example B becomes \B, because Qt would take a bare B for a binary digit, while a
        // dash goes through unchanged.
        default:
            // Letters and digits Qt reads as mask characters stay literals.
            if (QStringLiteral("ANXaxn90DdHhBb#![]{}").contains(ch)) out += u'\\';
            out += ch;
            break;
        }
    }
    // A missing or empty third part gives an underscore, the same default that MaskedEditValue
    // uses; the two have to agree for blanks to be recognised.
    const QString blank =
        parts.size() > 2 && !parts[2].isEmpty() ? parts[2].left(1) : QStringLiteral("_");
    return out + u';' + blank;
}

QString MaskedEditValue(const QString& windowsMask, const QString& displayText) {
    const QStringList parts = windowsMask.split(u';');
    const QChar blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].at(0) : QChar(u'_');
    // Literals are dropped only when the second part is exactly "0". Otherwise, also when it is
    // missing, the shown text is kept and loses just its trailing blanks: "12-3_" gives "12-3",
    // and "1_-3_" gives "1_-3".
    if (parts.value(1) != QLatin1String("0")) {
        QString shown = displayText;
        while (!shown.isEmpty() && shown.back() == blank)
            shown.chop(1);
        return shown;
    }
    // The places of the mask, as QtInputMask lays them out: input places
    // keep what was entered, literals go.
    QString value;
    // Counts characters of the shown text while the loop walks the mask. With "00-00;0;_" and
    // "12-3_" the dash is passed over as a literal and the last place as a blank, which leaves
    // "123".
    qsizetype place = 0;
    bool escaped = false;
    for (QChar ch : parts.value(0)) {
        bool input = false;
        if (escaped) {
            escaped = false;
        } else if (ch == u'\\') {
            // Backslashes and case marks take up no place in the shown text, so they must not
            // advance the counter.
            escaped = true;
            continue;
        } else if (ch == u'>' || ch == u'<') {
            continue;
        } else {
            input = QStringLiteral("LlAaCc09#").contains(ch);
        }
        // The shown text may be shorter than the mask; the places left over count as empty.
        if (place >= displayText.size()) break;
        const QChar shown = displayText.at(place++);
        if (input && shown != blank) value += shown;
    }
    return value;
}

void TVerboraInplaceIBANEdit::DataWasChanged(void* Sender) {
    (void)Sender;
    // displayText keeps the blanks that text() leaves out, and MaskedEditValue needs them to match
    // each character to its place in the mask.
    if (auto* e = qobject_cast<QLineEdit*>(faControl.data()))
        FText = MaskedEditValue(QString::fromLatin1(kIBANEditMask), e->displayText());
}

void TVerboraInplaceIBANEdit::InitializeFromPar(TParagraph* par) {
    TVerboraInplaceEdit::InitializeFromPar(par);
    // Without a control there is nothing to do here; InitializeControl sets the mask when one is
    // made.
    if (auto* e = qobject_cast<QLineEdit*>(faControl.data()))
        e->setInputMask(QtInputMask(QString::fromLatin1(kIBANEditMask)));
}

void TVerboraInplaceIBANEdit::InitializeControl(QWidget* aControl) {
    // The mask first, so that the value is read through it.
    if (auto* e = qobject_cast<QLineEdit*>(aControl))
        e->setInputMask(QtInputMask(QString::fromLatin1(kIBANEditMask)));
    TVerboraInplaceEdit::InitializeControl(aControl);
}

// ---------------------------------------------------------------------------
// Combo box

TWPInplaceControlMaker TVerboraInplaceCombobox::ControlClass() const {
    return FindInplaceControlClass(QString::fromLatin1(kControlCombobox));
}

// Only the text is loaded. The list stays empty until showPopup asks the owner editor for the
// items.
void TVerboraInplaceCombobox::InitializeControl(QWidget* aControl) {
    TVerboraBaseWinControlInplaceEditor::InitializeControl(aControl);
    if (auto* c = qobject_cast<QComboBox*>(aControl)) {
        c->setEditable(true);
        c->setEditText(FText);
    }
}

void TVerboraInplaceCombobox::DataWasChanged(void* Sender) {
    (void)Sender;
    // In an editable combo box currentText is the text in the edit field, so a typed value counts
    // even when it is not in the list.
    if (auto* c = qobject_cast<QComboBox*>(faControl.data())) FText = c->currentText();
}

// ---------------------------------------------------------------------------
// Date, date-time, time

TWPInplaceControlMaker TVerboraInplaceDateEdit::ControlClass() const {
    return FindInplaceControlClass(QString::fromLatin1(kControlDateEdit));
}

void TVerboraInplaceDateEdit::Assign(const TCustomParagraphObj* Source) {
    TVerboraInplaceEdit::Assign(Source);
    if (const auto* src = dynamic_cast<const TVerboraInplaceDateEdit*>(Source))
        FDateTime = src->FDateTime;
}

void TVerboraInplaceDateEdit::InitializeControl(QWidget* aControl) {
    // Calls the base directly, since the text edit's version loads FText into a QLineEdit and this
    // control is none. Without a valid date the widget keeps its own start value.
    TVerboraBaseWinControlInplaceEditor::InitializeControl(aControl);
    if (auto* d = qobject_cast<QDateTimeEdit*>(aControl))
        if (FDateTime.isValid()) d->setDateTime(FDateTime);
}

// When the control's value changes through this, its dateTimeChanged signal leads back to
// DataWasChanged, which writes FText. An invalid date is stored but not passed to the control.
void TVerboraInplaceDateEdit::AssignDateTime(const QDateTime& x) {
    FDateTime = x;
    if (auto* d = qobject_cast<QDateTimeEdit*>(faControl.data()))
        if (x.isValid()) d->setDateTime(x);
}

// Parses the stored text, not FDateTime. A format has to fit the whole text, so "5.3.2024 14:07"
// fails the first one for want of seconds and matches the second. When none fits, the result is
// invalid.
QDateTime TVerboraInplaceDateEdit::ReadDateTime() const {
    const QString t = FText.trimmed();
    for (const char* f : {"d.M.yyyy H:mm:ss", "d.M.yyyy H:mm", "d.M.yyyy", "H:mm:ss", "H:mm"}) {
        const QString fmt = QString::fromLatin1(f);
        if (fmt.startsWith(u'H')) {
            const QTime time = QTime::fromString(t, fmt);
            // A time alone has no date, so a fixed day is supplied: "14:07" gives 14:07 on 30
            // December 1899.
            if (time.isValid()) return QDateTime(QDate(1899, 12, 30), time);
            continue;
        }
        const QDateTime v = QDateTime::fromString(t, fmt);
        if (v.isValid()) return v;
    }
    return QDateTime();
}

void TVerboraInplaceDateEdit::DataWasChanged(void* Sender) {
    (void)Sender;
    if (auto* d = qobject_cast<QDateTimeEdit*>(faControl.data())) FDateTime = d->dateTime();
    // The text is derived from the date through FormatValue, so the two stay in step when the user
    // edits.
    FText = FormatValue(FDateTime);
}

QString TVerboraInplaceDateEdit::FormatValue(const QDateTime& v) const {
    const auto& fs = kesto::platform::GermanFormatSettings();
    (void)fs;
    // 5 March 2024, 14:07 reads "05.03.2024" here, "14:07:00" in the time edit and "05.03.2024
    // 14:07:00" in the date-time edit.
    return v.date().toString(QStringLiteral("dd.MM.yyyy"));
}

QString TVerboraInplaceTimeEdit::FormatValue(const QDateTime& v) const {
    return v.time().toString(QStringLiteral("HH:mm:ss"));
}

QString TVerboraInplaceDateTimeEdit::FormatValue(const QDateTime& v) const {
    return v.date().toString(QStringLiteral("dd.MM.yyyy")) + u' ' +
           v.time().toString(QStringLiteral("HH:mm:ss"));
}

// ---------------------------------------------------------------------------
// TWIPS and colour: accessory controls

TWPInplaceControlMaker TVerboraInplaceTWIPSEdit::ControlClass() const {
    return FindInplaceControlClass(QString::fromLatin1(kControlValueEdit));
}

void TVerboraInplaceTWIPSEdit::InitializeControl(QWidget* aControl) {
    TVerboraBaseWinControlInplaceEditor::InitializeControl(aControl);
    bool ok = false;
    // Only a whole number counts: " 567 " gives 567, while an empty text or "12,5" gives 0. The
    // value travels as a property because this layer does not know the accessory's widget class.
    const int twips = FText.trimmed().toInt(&ok);
    if (aControl) aControl->setProperty(kInplaceTWIPSValueProperty, ok ? twips : 0);
}

void TVerboraInplaceTWIPSEdit::DataWasChanged(void* Sender) {
    (void)Sender;
    if (!faControl) return;
    const QVariant v = faControl->property(kInplaceTWIPSValueProperty);
    // A control that has no such property leaves the stored text untouched.
    if (v.isValid()) FText = QString::number(v.toInt());
}

TWPInplaceControlMaker TVerboraInplaceColorEdit::ControlClass() const {
    // Until the accessories have registered this name the maker is empty, and NeedEditor then
    // leaves the field without a control.
    return FindInplaceControlClass(QString::fromLatin1(kControlVerboraCombobox));
}

void TVerboraInplaceColorEdit::InitializeControl(QWidget* aControl) {
    TVerboraBaseWinControlInplaceEditor::InitializeControl(aControl);
    if (aControl)
        if (const TWPInplaceColorStyleSetter& set = WPInplaceColorStyleSetter()) set(aControl);
}

void TVerboraInplaceColorEdit::InitializeFromPar(TParagraph* par) {
    (void)par;
    // Applies the colour style to a control that already exists; a new one gets it in
    // InitializeControl.
    if (QWidget* c = faControl.data())
        if (const TWPInplaceColorStyleSetter& set = WPInplaceColorStyleSetter()) set(c);
}

// ---------------------------------------------------------------------------
// Registration

const std::vector<const TVerboraInplaceEditorAbstractBaseClass*>& InplaceEditorClasses() {
    // The list below holds pointers into this array. Both are static, built once in this order, so
    // the pointers keep the same value for the whole run.
    static const TVerboraInplaceEditorAbstractBaseClass classes[] = {
        InplaceEditorClassOf<TVerboraInplaceEdit>(),
        InplaceEditorClassOf<TVerboraInplaceCheckBox>(),
        InplaceEditorClassOf<TVerboraInplaceCombobox>(),
        InplaceEditorClassOf<TVerboraInplaceNumEdit>(),
        InplaceEditorClassOf<TVerboraInplaceRealEdit>(),
        InplaceEditorClassOf<TVerboraInplaceDateEdit>(),
        InplaceEditorClassOf<TVerboraInplaceDateTimeEdit>(),
        InplaceEditorClassOf<TVerboraInplaceTimeEdit>(),
        InplaceEditorClassOf<TVerboraInplaceIBANEdit>(),
        InplaceEditorClassOf<TVerboraInplaceTWIPSEdit>(),
        InplaceEditorClassOf<TVerboraInplaceColorEdit>(),
    };
    static const std::vector<const TVerboraInplaceEditorAbstractBaseClass*> list = [] {
        std::vector<const TVerboraInplaceEditorAbstractBaseClass*> v;
        for (const auto& c : classes)
            v.push_back(&c);
        return v;
    }();
    return list;
}

// Does nothing without a global environment, so call it after that has been set up.
void RegisterInplaceEditors() {
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    if (!env) return;
    for (const auto* c : InplaceEditorClasses())
        env->RegisterParEditor({c});
}

// Hands over the same pointers that were registered, because InplaceEditorClasses returns the same
// list on each call.
void UnregisterInplaceEditors() {
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    if (!env) return;
    for (const auto* c : InplaceEditorClasses())
        env->UnRegisterParEditor({c});
}

} // namespace verbora
