/*
 * Implements a numeric line edit with a built-in pair of spin buttons that shows a length,
 * percentage or multiple with its unit and hands the value out as an integer, twips for lengths.
 * The text is the state: ParseText turns it into the value and FormatValue writes it back,
 * remembering what it wrote so that untouched text yields the exact value again. Typing, pasting,
 * stepping and the setters that notify meet in FireChange, which marks the value as changed and
 * calls OnChange. Separate flags hold the undefined state, suppress notification while code sets a
 * value, and mark text written by the control itself.
 */
#include "engine/accessories/value_edit.h"

#include "engine/model/wp_messages.h"
#include "engine/model/wp_units.h"
#include "platform/format_settings.h"
#include "platform/numbers.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace verbora {

namespace {

constexpr int32_t kTwipsPerPoint = 20;
// The internal value of the multiple 1,0: a text of "1,5" is 360. Clamp also uses it as the
// smallest multiple.
constexpr int32_t kMultipleUnit = 240;
// At and above this height the spin button stands upright.
constexpr int kVerticalSpinHeight = 26;

const char* const kEmptyItem = "<empty>";
const char* const kPtItem = "Pt";
const char* const kTwipsItem = "Twips";
constexpr int kUndefinedTag = 1000;

// A converted number as an int32, saturated (a typed "99999999999" must not
// overflow).
int32_t Saturate(double v) {
    // NaN and infinity have no nearest integer, and casting an out-of-range double to int32_t is
    // undefined behaviour, so these cases are settled before the cast below.
    if (!std::isfinite(v)) return 0;
    constexpr double lo = double(std::numeric_limits<int32_t>::min());
    constexpr double hi = double(std::numeric_limits<int32_t>::max());
    if (v <= lo) return std::numeric_limits<int32_t>::min();
    if (v >= hi) return std::numeric_limits<int32_t>::max();
    return int32_t(kesto::platform::RoundHalfEven(v));
}

QString Decimal(double v, int decimals) {
    // QString::number writes "." whatever the locale. The separator put in its place is the one
    // ParseText looks up, so formatted text can be read back.
    QString text = QString::number(v, 'f', std::clamp(decimals, 0, 8));
    text.replace(QLatin1Char('.'), kesto::platform::GermanFormatSettings().DecimalSeparator);
    return text;
}

// The unit of a unit-menu item and back (tags 1..4).
int TagOfUnit(TWPEditUnit u) {
    switch (u) {
    case euInch:
        return 1;
    case euCm:
        return 2;
    case euPt:
        return 3;
    case euTwips:
        return 4;
    default:
        // Units without a menu item get 0, which equals no item's tag, so UnitMenu would check
        // none for them.
        return 0;
    }
}

} // namespace

// Returns the hook by reference, so a caller can replace the beep for the whole process. The users
// in this file test it first, so an empty hook means silence.
TWPBeepHook& WPValueEditBeep() {
    static TWPBeepHook hook = [] { QApplication::beep(); };
    return hook;
}

// The step of one spin click in internal units: 144 twips are a tenth of an inch, 56 just under a
// millimetre, 20 one point, and 120 half of the multiple unit 240.
int32_t WPValueEditIncrement(TWPEditUnit unit) {
    switch (unit) {
    case euInch:
        return 144;
    case euCm:
        return 56;
    case euPt:
        return 20;
    case euMultiple:
        return 120;
    case euTwips:
    case euPercent:
    case euStandard:
    default:
        return 1;
    }
}

// ---------------------------------------------------------------------------
// TWPSpinButton

TWPSpinButton::TWPSpinButton(QWidget* parent)
    : QWidget(parent), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
    for (QToolButton* b : {FUp, FDown}) {
        b->setAutoRepeat(true);
        // A click must not take the focus from the edit, whose focus handlers discard the unit
        // menu.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // OnUp is looked up at each click, so it may be assigned after construction or left empty.
    // With auto-repeat on, holding the button repeats the click.
    QObject::connect(FUp, &QToolButton::clicked, this, [this] {
        if (OnUp) OnUp();
    });
    QObject::connect(FDown, &QToolButton::clicked, this, [this] {
        if (OnDown) OnDown();
    });
    // Without a cursor of its own the child would inherit the text cursor of the line edit it sits
    // in.
    setCursor(Qt::ArrowCursor);
    SetVertical(true);
}

void TWPSpinButton::SetVertical(bool vertical) {
    FVertical = vertical;
    FUp->setArrowType(vertical ? Qt::UpArrow : Qt::RightArrow);
    FDown->setArrowType(vertical ? Qt::DownArrow : Qt::LeftArrow);
    Arrange();
}

void TWPSpinButton::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Arrange();
}

void TWPSpinButton::Arrange() {
    const int w = width(), h = height();
    if (FVertical) {
        FUp->setGeometry(0, 0, w, h / 2);
        // The second button takes the remainder, so an odd size leaves no gap: a height of 27
        // splits into 13 and 14.
        FDown->setGeometry(0, h / 2, w, h - h / 2);
    } else {
        // Down (left) first, as the horizontal up-down control shows them.
        FDown->setGeometry(0, 0, w / 2, h);
        FUp->setGeometry(w / 2, 0, w - w / 2, h);
    }
}

// ---------------------------------------------------------------------------
// TWPValueEdit

TWPValueEdit::TWPValueEdit(QWidget* parent) : QLineEdit(parent), FUpDn(new TWPSpinButton(this)) {
    FUpDn->OnUp = [this] { UpClick(); };
    FUpDn->OnDown = [this] { DownClick(); };
    FUpDn->resize(15, height());
    setText(QStringLiteral("0"));
    // Qt emits textEdited for the user's edits but not for setText, so values set by code do not
    // arrive here.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString&) { Change(); });
    setMinimumHeight(MinimumEditHeight());
    ArrangeSpinButton();
    UpdateColors();
}

TWPValueEdit::~TWPValueEdit() {
    FreePopup();
}

// Brings an internal value into the range of the current unit. A multiple of 100 becomes 240 and a
// percentage of 130 becomes 100. The result depends on FUnit, so the unit has to be set before a
// value is clamped for it.
int32_t TWPValueEdit::Clamp(int32_t value) const {
    if (value < 0 && !FAllowNegative) value = 0;
    if (FUnit == euMultiple && value < kMultipleUnit) value = kMultipleUnit;
    if (FUnit == euPercent) value = std::clamp(value, 0, 100);
    return value;
}

// Reads the leading number of the text and ignores what follows, such as the unit. With raw the
// number is returned unscaled and unclamped: "12 pt" gives 12, otherwise 12 * 20 = 240 twips. Text
// that does not start with a number counts as 0.
int32_t TWPValueEdit::ParseText(bool raw) {
    const QString t = text();
    // A length the dialog showed and the user left alone: the document's
    // own value, so that OK does not write the rounded one back.
    if (!raw && FShown && FShown->unit == FUnit && FShown->text == t) return Clamp(FShown->value);
    // Clamp(0) is not always 0: for euMultiple an empty text reads as 240.
    if (t.isEmpty() || t == QLatin1String("0")) return raw ? 0 : Clamp(0);
    const QChar sep = kesto::platform::GermanFormatSettings().DecimalSeparator;
    qsizetype n = 0;
    while (n < t.size()) {
        const QChar c = t[n];
        if ((c >= u'0' && c <= u'9') || c == sep || (FAllowNegative && c == u'-'))
            ++n;
        else
            break;
    }
    double number = 0.0;
    if (n > 0) {
        QString taken = t.left(n);
        taken.replace(sep, QLatin1Char('.'));
        // Only digits, one "." and a leading "-" make a number.
        bool ok = !taken.contains(QLatin1Char('-')) ||
                  (taken.startsWith(QLatin1Char('-')) && taken.count(QLatin1Char('-')) == 1);
        ok = ok && taken != QLatin1String("-") && taken != QLatin1String(".") &&
             taken != QLatin1String("-.");
        if (ok) number = taken.toDouble(&ok);
        if (!ok) {
            // A malformed number such as "1,2,3" or "5-3" is replaced on screen by "0", so even
            // reading the value can change the text.
            ShowText(QStringLiteral("0"));
            return raw ? 0 : Clamp(0);
        }
    }
    if (raw) return Saturate(number);
    double internal = number;
    switch (FUnit) {
    case euInch:
        internal = number * double(WPTwipsPerInch);
        break;
    case euCm:
        internal = number * double(WPTwipsPerCm);
        break;
    case euPt:
        internal = number * kTwipsPerPoint;
        break;
    case euMultiple:
        internal = number * kMultipleUnit;
        break;
    default:
        break;
    }
    int32_t v = Saturate(internal);
    if (FUnit == euMultiple) v = std::max(v, kMultipleUnit);
    return Clamp(v);
}

void TWPValueEdit::ShowText(const QString& text) {
    // Our own formatting is no edit of the user's.
    const bool was = FInKeyPress;
    FInKeyPress = true;
    setText(text);
    FInKeyPress = was;
}

int32_t TWPValueEdit::Value() {
    return ParseText(false);
}

void TWPValueEdit::FireChange() {
    // While detached, ValueHasChanged stays untouched too, so GetValue_VHC does not take a value
    // set by SetValue for a change by the user.
    if (FChangeDetached) return;
    ValueHasChanged = true;
    if (OnChange) OnChange(this);
}

// Sets a value as if the user had entered it: clamped, formatted and reported through OnChange,
// even when it equals the old one.
void TWPValueEdit::SetValueAndNotify(int32_t NewValue) {
    FUndefined = false;
    FChangeToUndefined = false;
    FormatValue(Clamp(NewValue));
    FireChange();
    // Cleared a second time because the OnChange handler may have set the undefined state again.
    FUndefined = false;
    FChangeToUndefined = false;
    UpdateColors();
}

// Sets the value without notification. The previous detached state is put back, so a call made
// while already detached does not switch notification on again.
void TWPValueEdit::SetValue(int32_t NewValue) {
    const bool was = FChangeDetached;
    FChangeDetached = true;
    SetValueAndNotify(NewValue);
    FChangeDetached = was;
}

int32_t TWPValueEdit::IntValue() {
    return ParseText(true);
}

// NewValue is in internal units, as for SetValue. FireChange is not involved, so neither OnChange
// nor ValueHasChanged is affected.
void TWPValueEdit::SetIntValue(int32_t NewValue) {
    FUndefined = false;
    FChangeToUndefined = false;
    FormatValue(Clamp(NewValue));
    UpdateColors();
}

bool TWPValueEdit::Undefined() const {
    // An empty text counts as undefined even when the flag is not set, for instance after the user
    // has deleted everything.
    return FUndefined || text().isEmpty();
}

void TWPValueEdit::SetUndefined(bool value) {
    FUndefined = value;
    FChangeToUndefined = false;
    if (value) ShowText(QString());
    UpdateColors();
}

void TWPValueEdit::SetUndefinedValue(int32_t NewValue) {
    // This call clears FUndefined, so the flag is set only afterwards. The value stays visible in
    // the undefined colour, and the OnChange handler still sees it as defined.
    SetValueAndNotify(NewValue);
    FUndefined = true;
    UpdateColors();
}

// Rewrites the text for a value that stays the same, as after a change of unit. There is no
// notification and the undefined flags are kept.
void TWPValueEdit::ChangeValue(int32_t NewValue) {
    const bool was = FInKeyPress;
    FInKeyPress = true;
    FormatValue(Clamp(NewValue));
    FInKeyPress = was;
}

void TWPValueEdit::FormatValue(int32_t NewValue) {
    QString t;
    switch (FUnit) {
    case euTwips:
        t = QString::number(NewValue);
        if (!NoUnitText) t += QLatin1String(" tw");
        break;
    case euInch:
        t = Decimal(NewValue / double(WPTwipsPerInch), FPrecision) + QLatin1String(" in");
        break;
    case euCm:
        t = Decimal(NewValue / double(WPTwipsPerCm), FPrecision) + QLatin1String(" cm");
        break;
    case euPt:
        // Integer division drops the fraction of a point: 250 twips show as "12 pt". FShown below
        // keeps the 250, so Value still returns 250 instead of 240 as long as the text and unit
        // stay as they are.
        t = QString::number(NewValue / kTwipsPerPoint) + QLatin1String(" pt");
        break;
    case euPercent:
        t = QString::number(NewValue) + QLatin1String(" %");
        break;
    case euMultiple:
        t = Decimal(double(NewValue) / kMultipleUnit, 1);
        break;
    case euStandard:
    default:
        t = QString::number(NewValue);
        break;
    }
    // The handler gets the finished text and may replace it. ParseText reads that text once the
    // user edits it, so it should still begin with the number.
    if (OnFormatValue) OnFormatValue(this, FUnit, NewValue, t);
    ShowText(t);
    // Stores text() rather than t, since the line edit may not keep a string exactly as it was
    // given.
    FShown = ShownValue{text(), FUnit, NewValue};
}

void TWPValueEdit::SetUnitType(TWPEditUnit Value) {
    if (Value == FUnit) return;
    // Read before FUnit changes, because ParseText interprets the text by the current unit. The
    // parameter hides the method Value, hence this->.
    const int32_t old = this->Value();
    const auto special = [](TWPEditUnit u) { return u == euPercent || u == euMultiple; };
    // Percentages and multiples are not lengths, so nothing is converted to or from them; percent
    // starts at 100. Between lengths the twips are kept and only the text changes: "12 pt" becomes
    // "240 tw".
    if (special(Value) || special(FUnit)) {
        FUnit = Value;
        if (Value == euPercent && !Undefined()) SetValueAndNotify(100);
    } else {
        FUnit = Value;
        if (!Undefined()) ChangeValue(old);
    }
    FIncrement = WPValueEditIncrement(FUnit);
    if (OnUnitChange) OnUnitChange(this);
}

void TWPValueEdit::SetAvailableUnits(TWPEditUnits value) {
    FAvailableUnits = value;
    // A set of only percent or only multiple fixes the unit, as UnitMenu offers no menu for these
    // two.
    if (value == TWPEditUnits{euPercent})
        FUnit = euPercent;
    else if (value == TWPEditUnits{euMultiple})
        FUnit = euMultiple;
}

void TWPValueEdit::SetUndefinedVal(QObject* Sender) {
    (void)Sender;
    if (FChangeToUndefined) {
        FChangeToUndefined = false;
        return;
    }
    SetUndefined(true);
    // Set last, because SetUndefined resets it. UnitMenu uses this mark for the check on the empty
    // item.
    FChangeToUndefined = true;
}

double TWPValueEdit::ValueAsInch() {
    return Value() / double(WPTwipsPerInch);
}

double TWPValueEdit::ValueAsCM() {
    // Goes through inches rather than WPTwipsPerCm, with the same 2.54 as SetValueAsInchOrCM, so
    // that both directions use one factor.
    return Value() / double(WPTwipsPerInch) * 2.54;
}

double TWPValueEdit::ValueAsInchOrCM(bool AsInch) {
    return AsInch ? ValueAsInch() : ValueAsCM();
}

void TWPValueEdit::SetValueAsInchOrCM(double NewValue, bool AsInch) {
    SetValue(Saturate(AsInch ? NewValue * double(WPTwipsPerInch)
                             : NewValue / 2.54 * double(WPTwipsPerInch)));
}

// Returns old unless the value was changed since the last call. Reading consumes the mark, so a
// second call without a new change returns its own old.
int32_t TWPValueEdit::GetValue_VHC(int32_t old) {
    const int32_t v = ValueHasChanged ? Value() : old;
    ValueHasChanged = false;
    return v;
}

bool TWPValueEdit::IsValidChar(QChar Key) {
    const char16_t c = Key.unicode();
    // Backspace (8) and Escape (27) can arrive as characters and must get through to the line
    // edit.
    if (c == 8 || c == 27) return true;
    if (c >= u'0' && c <= u'9') return true;
    return Key == kesto::platform::GermanFormatSettings().DecimalSeparator;
}

void TWPValueEdit::UpClick() {
    if (isReadOnly()) {
        if (const TWPBeepHook& beep = WPValueEditBeep()) beep();
        return;
    }
    // The sum is formed in 64 bits, so a step at the int32_t limit saturates instead of
    // overflowing. Clamp then applies the unit's range: 100 % stays at 100 %. An empty text in
    // points counts as 0 and steps to 20 twips, "1 pt".
    const int64_t next = int64_t(Value()) + FIncrement;
    SetValueAndNotify(Clamp(int32_t(std::min<int64_t>(next, std::numeric_limits<int32_t>::max()))));
    if (OnUpClick) OnUpClick(this);
}

void TWPValueEdit::DownClick() {
    if (isReadOnly()) {
        if (const TWPBeepHook& beep = WPValueEditBeep()) beep();
        return;
    }
    const int64_t next = int64_t(Value()) - FIncrement;
    SetValueAndNotify(Clamp(int32_t(std::max<int64_t>(next, std::numeric_limits<int32_t>::min()))));
    if (OnDownClick) OnDownClick(this);
}

void TWPValueEdit::Change() {
    // Emptying the field is not reported; the next character typed is.
    if (FInKeyPress || text().isEmpty()) return;
    FireChange();
}

void TWPValueEdit::CutOrPaste(bool cut) {
    if (!FEditorEnabled || isReadOnly()) return;
    if (cut)
        QLineEdit::cut();
    else
        QLineEdit::paste();
    // Reads the result back and formats it in the current unit. With points selected, a pasted "7
    // cm" that replaces the whole text becomes "7 pt", because only the number is read.
    SetValueAndNotify(Value());
}

void TWPValueEdit::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Paste)) {
        CutOrPaste(e->matches(QKeySequence::Cut));
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        if (e->key() == Qt::Key_Up)
            UpClick();
        else
            DownClick();
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QString t = e->text();
    // Control characters (Return, Tab, the Ctrl combinations) are the
    // dialog's and the edit's business; only typed characters are filtered.
    const bool typed = t.size() == 1 &&
                       (t[0].unicode() >= 32 || t[0].unicode() == 8 || t[0].unicode() == 27) &&
                       !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (typed && (t[0].unicode() > 255 || !IsValidChar(t[0]))) {
        if (const TWPBeepHook& beep = WPValueEditBeep()) beep();
        e->accept();
        return;
    }
    if (!typed) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // A key that passes the filter ends the undefined state, but only when the guard leaves scope.
    // The line edit and an OnChange handler called from it still see FUndefined as it was before.
    const bool wasUndefined = FUndefined;
    struct Restore {
        TWPValueEdit* self;
        bool wasUndefined;
        ~Restore() {
            if (wasUndefined) {
                self->FUndefined = false;
                self->UpdateColors();
                self->update();
            }
        }
    } restore{this, wasUndefined};
    QLineEdit::keyPressEvent(e);
}

void TWPValueEdit::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    // A purely horizontal scroll has no vertical part and is left to the base class.
    if (delta == 0) {
        QLineEdit::wheelEvent(e);
        return;
    }
    bool handled = false;
    if (delta > 0 && OnMouseWheelUp) handled = OnMouseWheelUp(this);
    if (delta < 0 && OnMouseWheelDown) handled = OnMouseWheelDown(this);
    // A handler that returns true replaces the step. Otherwise each event makes one step, whatever
    // the size of delta.
    if (!handled) {
        if (delta > 0)
            UpClick();
        else
            DownClick();
    }
    e->accept();
}

// Returns the menu of the length units, or nullptr where there is no choice to offer. It is built
// on first use and kept until FreePopup, so a change of FAvailableUnits or FAllowUndefined shows
// only in a menu built after that.
QMenu* TWPValueEdit::UnitMenu() {
    if (FAvailableUnits.empty() || FUnit == euPercent || FUnit == euMultiple || FUnit == euStandard)
        return nullptr;
    if (!FPopUp) {
        FPopUp = std::make_unique<QMenu>();
        const struct {
            TWPEditUnit unit;
            QString caption;
        } items[] = {{euInch, GetEngineMessage(meUnitInch)},
                     {euCm, GetEngineMessage(meUnitCm)},
                     {euPt, QString::fromLatin1(kPtItem)},
                     {euTwips, QString::fromLatin1(kTwipsItem)}};
        for (const auto& item : items) {
            if (!FAvailableUnits.contains(item.unit)) continue;
            QAction* a = FPopUp->addAction(item.caption);
            a->setCheckable(true);
            a->setData(TagOfUnit(item.unit));
            const TWPEditUnit unit = item.unit;
            QObject::connect(a, &QAction::triggered, this, [this, unit] { SetUnitType(unit); });
        }
        if (FAllowUndefined) {
            FUndefinedPop = FPopUp->addAction(QString::fromLatin1(kEmptyItem));
            FUndefinedPop->setCheckable(true);
            FUndefinedPop->setData(kUndefinedTag);
            QObject::connect(FUndefinedPop, &QAction::triggered, this,
                             [this] { SetUndefinedVal(FUndefinedPop); });
        }
    }
    // The checks are renewed on each call, since a click toggles a checkable action by itself.
    // setChecked does not emit triggered, so no unit is changed here.
    const int current = TagOfUnit(FUnit);
    for (QAction* a : FPopUp->actions()) {
        if (a == FUndefinedPop)
            a->setChecked(FChangeToUndefined);
        else
            a->setChecked(a->data().toInt() == current);
    }
    return FPopUp.get();
}

void TWPValueEdit::contextMenuEvent(QContextMenuEvent* e) {
    if (contextMenuPolicy() == Qt::DefaultContextMenu) {
        if (QMenu* menu = UnitMenu()) {
            menu->popup(e->globalPos());
            e->accept();
            return;
        }
    }
    // The line edit's own menu, with cut and paste only where they may be used.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    for (QAction* a : menu->actions()) {
        const QString t = a->text();
        if (a->shortcut() == QKeySequence(QKeySequence::Cut) ||
            a->shortcut() == QKeySequence(QKeySequence::Paste)) {
            const bool cut = a->shortcut() == QKeySequence(QKeySequence::Cut);
            a->setEnabled(a->isEnabled() && FEditorEnabled && !isReadOnly());
            // If the menu's own connection stayed, one click would act twice, once through it and
            // once through CutOrPaste.
            QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
            QObject::connect(a, &QAction::triggered, this, [this, cut] { CutOrPaste(cut); });
        }
        (void)t;
    }
    menu->exec(e->globalPos());
    e->accept();
}

void TWPValueEdit::FreePopup() {
    // The action belongs to the menu and dies with it, so the pointer is dropped first.
    FUndefinedPop = nullptr;
    // A menu being shown goes when it closes.
    if (FPopUp && FPopUp->isVisible()) {
        // The menu may be in the middle of handling an event, so ownership passes to Qt, which
        // deletes it after closing.
        QMenu* m = FPopUp.release();
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->close();
        return;
    }
    FPopUp.reset();
}

void TWPValueEdit::focusInEvent(QFocusEvent* e) {
    // Discards the old menu, so the next one is built from the units available then.
    FreePopup();
    QLineEdit::focusInEvent(e);
}

void TWPValueEdit::focusOutEvent(QFocusEvent* e) {
    // The unit menu takes the focus while it is open; it stays until then.
    if (e->reason() != Qt::PopupFocusReason) FreePopup();
    QLineEdit::focusOutEvent(e);
}

int TWPValueEdit::MinimumEditHeight() const {
    const int border =
        std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) / 2);
    const int h = QFontMetrics(font()).height();
    const int hs = QFontMetrics(QApplication::font()).height();
    // With a frame width of 2 and both fonts 16 pixels high this gives 4 + 16 + 4 + 2 = 26. The
    // smaller font sets the extra space, so a large edit font does not inflate it.
    return 4 * border + h + std::min(h, hs) / 4 + 2;
}

void TWPValueEdit::changeEvent(QEvent* e) {
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::FontChange) setMinimumHeight(MinimumEditHeight());
}

void TWPValueEdit::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    ArrangeSpinButton();
}

void TWPValueEdit::ArrangeSpinButton() {
    const int h = height();
    const bool vertical = h >= kVerticalSpinHeight;
    // Keeps the buttons usable at either height: at 26 they share a square of 26 by 26, one above
    // the other; at 20 they stand side by side in 40 by 20, each 20 by 20.
    const int w = vertical ? h : 2 * h;
    FUpDn->SetVertical(vertical);
    FUpDn->setGeometry(width() - w, 0, w, h);
    // The text ends before the spin button.
    setTextMargins(2, 0, w + 2, 0);
}

void TWPValueEdit::UpdateColors() {
    // Starts from the widget's own palette so that only the text colour changes. It follows
    // FUndefined alone, not an empty text.
    QPalette p = palette();
    const QPalette standard = QApplication::palette(this);
    p.setColor(QPalette::Text,
               FUndefined ? standard.color(QPalette::Dark) : standard.color(QPalette::WindowText));
    setPalette(p);
}

} // namespace verbora
