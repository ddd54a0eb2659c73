#pragma once
// The window controls an in-place field editor turns into while the user
// edits it: thin subclasses of the standard widgets that know their owner
// editor, report every change of their value to it, paint like the editor
// while they do not have the focus, and are arranged through one interface.
// The measurement and colour controls derive from accessory widgets this
// layer cannot see: the accessories register their makers here at start-up.
#include "engine/model/inplace_editor_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QString>

#include <functional>

namespace verbora {

// The editor's state as the control keeps it, then the owner editor and the
// editor window the control was last arranged for (neither owned).
struct TWPEmbedableCtrlsVar : TVerboraInplaceEditorState {
    TVerboraInplaceEditorAbstractBase* OwnerEditor = nullptr;
    QWidget* aOwner = nullptr;
};

struct TWPEmbedableEvents;

// How an editor talks to its window control.
class IVerboraInplaceEditorAccess {
public:
    virtual ~IVerboraInplaceEditorAccess() = default;
    virtual TWPEmbedableCtrlsVar* GetEditorState() = 0;
    virtual TVerboraInplaceEditorAbstractBase* GetOwnerEditor() = 0;
    // Always false: the editor moves and sizes the window itself.
    virtual bool ArrangeControl(QWidget* aOwner, bool Hide, int32_t Left, int32_t Top,
                                int32_t Width, int32_t Height) = 0;
    virtual void SetOwnerEditor(TVerboraInplaceEditorAbstractBase* editor) = 0;
    virtual void SetControlProp(int32_t id, int32_t value) = 0;
    virtual void SetControlStrProp(int32_t id, const QString& value) = 0;
    // The events the control reports, which the editor wires to its
    // handlers (also for controls of classes this layer does not know).
    virtual TWPEmbedableEvents* EmbedableEvents() = 0;
};

// A window message an editor passes on to its control (Perform); the
// control's "Tag" property names the rectangle while it is delivered.
class TWPInplaceMessageEvent : public QEvent {
public:
    TWPInplaceMessageEvent(uint32_t msg, intptr_t wparam, intptr_t lparam)
        : QEvent(Type()), Msg(msg), WParam(wparam), LParam(lparam) {}
    static QEvent::Type Type();
    uint32_t Msg;
    intptr_t WParam, LParam;
};

// The sixteen events a control reports to its editor.
struct TWPEmbedableEvents {
    std::function<void(QWidget*)> OnClick, OnContextPopup, OnDblClick;
    std::function<void(QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseDown,
        OnMouseUp;
    std::function<void(QWidget*)> OnMouseEnter, OnMouseLeave;
    std::function<void(QWidget*, Qt::KeyboardModifiers, int, int)> OnMouseMove;
    std::function<void(QWidget*, int /*delta*/, bool& handled)> OnMouseWheel;
    std::function<void(QWidget*, bool&handled)> OnMouseWheelDown, OnMouseWheelUp;
    std::function<void(QWidget*)> OnEnter, OnExit;
    std::function<void(QWidget*, int&key, Qt::KeyboardModifiers)> OnKeyDown, OnKeyUp;
    std::function<void(QWidget*, QChar& key)> OnKeyPress;
};

// What every embeddable control shares: the state record, the events and
// painting like the editor. `W` is the widget class it derives from.
template <class W> class TWPEmbedable : public W, public IVerboraInplaceEditorAccess {
public:
    TWPEmbedable() {
        // The control paints its whole area itself: no background erasing.
        this->setAttribute(Qt::WA_NoSystemBackground);
        this->setAutoFillBackground(false);
        // Inner widgets the base class made before this constructor ran;
        // later ones are caught as they are added.
        for (QWidget* child : this->template findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->installEventFilter(this);
    }
    TWPEmbedableCtrlsVar* GetEditorState() override { return &cv; }
    TVerboraInplaceEditorAbstractBase* GetOwnerEditor() override { return cv.OwnerEditor; }
    bool ArrangeControl(QWidget* aOwner, bool Hide, int32_t Left, int32_t Top, int32_t Width,
                        int32_t Height) override;
    void SetOwnerEditor(TVerboraInplaceEditorAbstractBase* editor) override {
        cv.OwnerEditor = editor;
    }
    void SetControlProp(int32_t id, int32_t value) override { (void)id, (void)value; }
    void SetControlStrProp(int32_t id, const QString& value) override { (void)id, (void)value; }
    TWPEmbedableEvents* EmbedableEvents() override { return &Events; }

    TWPEmbedableEvents Events;
    TWPEmbedableCtrlsVar cv;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // The inner widgets of a control (the text field of the combo box and
    // of the date edit) would paint over what the editor painted.
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Whether the control shows the editor's painting now.
    bool PaintsLikeEditor() const;
    // Whether the font height follows the field height when arranged.
    virtual bool FontFollowsHeight() const { return true; }
    // Whether the editor paints the control even while it has the focus.
    virtual bool AlwaysPaintedByEditor() const { return false; }
    // The value changed: the owner editor reads it back.
    void ValueChanged();
};

class TWPEmbedableMaskEdit : public TWPEmbedable<QLineEdit> {
public:
    TWPEmbedableMaskEdit();
};

class TWPEmbedableCheckBox : public TWPEmbedable<QCheckBox> {
public:
    TWPEmbedableCheckBox();
    void SetOwnerEditor(TVerboraInplaceEditorAbstractBase* editor) override;

protected:
    bool FontFollowsHeight() const override { return false; }
    bool AlwaysPaintedByEditor() const override { return true; }
};

class TWPEmbedableCombobox : public TWPEmbedable<QComboBox> {
public:
    TWPEmbedableCombobox();
    void SetControlProp(int32_t id, int32_t value) override;
    // The list comes from the owner editor each time it drops down.
    void showPopup() override;

protected:
    bool FontFollowsHeight() const override { return false; }
    void focusInEvent(QFocusEvent* e) override;
};

class TWPEmbedableDateEdit : public TWPEmbedable<QDateTimeEdit> {
public:
    TWPEmbedableDateEdit();
};

// Makers of the window controls registered by name. The accessories add
// "TWPEmbedableValueEdit" and "TWPEmbedableVerboraCombobox" at start-up.
using TWPInplaceControlMaker = std::function<QWidget*()>;
void RegisterInplaceControlClass(const QString& name, TWPInplaceControlMaker maker);
void UnregisterInplaceControlClass(const QString& name);
// Empty when the name is not registered.
TWPInplaceControlMaker FindInplaceControlClass(const QString& name);

// The control classes of this unit.
inline constexpr char kControlMaskEdit[] = "TWPEmbedableMaskEdit";
inline constexpr char kControlCheckBox[] = "TWPEmbedableCheckBox";
inline constexpr char kControlCombobox[] = "TWPEmbedableCombobox";
inline constexpr char kControlDateEdit[] = "TWPEmbedableDateEdit";
inline constexpr char kControlValueEdit[] = "TWPEmbedableValueEdit";
inline constexpr char kControlVerboraCombobox[] = "TWPEmbedableVerboraCombobox";

// The accessory controls' switch to the colour style, set by the
// accessories with their class; nothing until then.
using TWPInplaceColorStyleSetter = std::function<void(QWidget* control)>;
TWPInplaceColorStyleSetter& WPInplaceColorStyleSetter();

} // namespace verbora
