#pragma once
// The measurement edit of the engine's dialogs: a one-line edit with a spin
// button of its own that holds an integer in an internal unit (twips for
// lengths, percent, 240 per line for multiples), shows it in a display unit
// the program or the user (through the right-click unit menu) chooses,
// reads typed text back, clamps it to the unit's range, and has an
// "undefined" state for dialogs that edit several different values at once.
//
// Numbers are shown and read with the German format settings (decimal ",").
// Unparsable text never raises: it reads as 0.
#include "engine/model/edit_units.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QAction;
class QToolButton;

namespace verbora {

class TWPValueEdit;

// The beep of a refused key or of spinning a read-only edit. Tests record
// it; the program's hook is QApplication::beep.
using TWPBeepHook = std::function<void()>;
TWPBeepHook& WPValueEditBeep();

// The spin button: two arrow buttons, above each other or side by side.
// It keeps no position of its own; a press only reports the direction.
class TWPSpinButton : public QWidget {
public:
    explicit TWPSpinButton(QWidget* parent);
    void SetVertical(bool vertical);
    bool Vertical() const { return FVertical; }
    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }
    std::function<void()> OnUp, OnDown;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Arrange();
    QToolButton* FUp;
    QToolButton* FDown;
    bool FVertical = true;
};

class TWPValueEdit : public QLineEdit {
public:
    using TWPValueEditFormatValue = std::function<void(TWPValueEdit* Sender, TWPEditUnit UnitType,
                                                       int32_t Value, QString& NewText)>;
    // A wheel handler answers whether it handled the turn.
    using TWPWheelHandler = std::function<bool(TWPValueEdit* Sender)>;

    explicit TWPValueEdit(QWidget* parent = nullptr);
    ~TWPValueEdit() override;

    // The value read from the text: parsed, converted and clamped.
    int32_t Value();
    // Writing the Value property: the clamped value is shown and the change
    // event fires once.
    void SetValueAndNotify(int32_t NewValue);
    // Writes Value without a change event.
    void SetValue(int32_t NewValue);
    // The number of the text, rounded, without unit or clamping.
    int32_t IntValue();
    void SetIntValue(int32_t NewValue);
    bool Undefined() const;
    void SetUndefined(bool value);
    // Writes Value, then marks it undefined: the number stays, painted grey.
    void SetUndefinedValue(int32_t NewValue);
    TWPEditUnit UnitType() const { return FUnit; }
    void SetUnitType(TWPEditUnit Value);
    TWPEditUnits AvailableUnits() const { return FAvailableUnits; }
    void SetAvailableUnits(TWPEditUnits value);
    bool AllowUndefined() const { return FAllowUndefined; }
    void SetAllowUndefined(bool value) { FAllowUndefined = value; }
    bool AllowNegative() const { return FAllowNegative; }
    void SetAllowNegative(bool value) { FAllowNegative = value; }
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool value) { FEditorEnabled = value; }
    int32_t Precision() const { return FPrecision; }
    void SetPrecision(int32_t value) { FPrecision = value; }
    bool ChangeToUndefined() const { return FChangeToUndefined; }
    int32_t Increment() const { return FIncrement; }

    // Shows the clamped value as text without a change event.
    void ChangeValue(int32_t NewValue);
    // Shows NewValue as the text of the current unit (OnFormatValue may
    // replace it).
    void FormatValue(int32_t NewValue);
    // The "<empty>" item of the unit menu.
    void SetUndefinedVal(QObject* Sender = nullptr);
    double ValueAsInch();
    double ValueAsCM();
    double ValueAsInchOrCM(bool AsInch);
    void SetValueAsInchOrCM(double NewValue, bool AsInch);
    int32_t GetValue_VHC(int32_t old);

    virtual bool IsValidChar(QChar Key);
    virtual void UpClick();
    virtual void DownClick();

    // The unit menu as it is shown now (made on first use); nullptr when no
    // menu applies (no units, or a unit without alternatives).
    QMenu* UnitMenu();
    TWPSpinButton* SpinButton() const { return FUpDn; }
    // The least height the edit takes.
    int MinimumEditHeight() const;

    bool NoUnitText = false;
    bool ValueHasChanged = false;

    // The edit's change event (user edits and writes of Value).
    std::function<void(TWPValueEdit* Sender)> OnChange;
    std::function<void(TWPValueEdit* Sender)> OnUnitChange;
    TWPValueEditFormatValue OnFormatValue;
    std::function<void(TWPValueEdit*Sender)> OnUpClick, OnDownClick;
    TWPWheelHandler OnMouseWheelUp, OnMouseWheelDown;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    // A user edit of the text: the change event unless suppressed.
    virtual void Change();

private:
    int32_t Clamp(int32_t value) const;
    // Parses the text; converted to the internal unit and clamped unless
    // raw (then only rounded).
    int32_t ParseText(bool raw);
    void ShowText(const QString& text);
    void FireChange();
    void UpdateColors();
    void ArrangeSpinButton();
    void FreePopup();
    void CutOrPaste(bool cut);

    int32_t FIncrement = 1;
    bool FEditorEnabled = true;
    bool FInKeyPress = false;
    TWPEditUnit FUnit = euTwips;
    std::unique_ptr<QMenu> FPopUp;
    QAction* FUndefinedPop = nullptr;
    int32_t FPrecision = 2;
    TWPEditUnits FAvailableUnits{euInch, euCm, euPt};
    bool FAllowUndefined = false;
    bool FAllowNegative = false;
    bool FUndefined = false;
    bool FChangeToUndefined = false;
    TWPSpinButton* FUpDn;
    bool FChangeDetached = false;
    // The value behind the text the edit formatted last, in its unit: as
    // long as that text stands, it reads back as this value and not as
    // the rounded number it shows.
    struct ShownValue {
        QString text;
        TWPEditUnit unit = euTwips;
        int32_t value = 0;
    };
    std::optional<ShownValue> FShown;
};

// The twips per unit step of each unit.
int32_t WPValueEditIncrement(TWPEditUnit unit);

} // namespace verbora
