#include "engine/accessories/value_edit.h"

#include "engine/accessories/value_edit_embedable.h"
#include "engine/layout/inplace_editors.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/wp_messages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace verbora {
namespace {

// Counts the beeps and change events of one edit.
class ValueEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedBeep = WPValueEditBeep();
        WPValueEditBeep() = [this] { ++beeps; };
        edit.resize(120, 26);
        edit.show();
        edit.OnChange = [this](TWPValueEdit*) { ++changes; };
    }
    void TearDown() override { WPValueEditBeep() = savedBeep; }

    void Key(QWidget* w, int key, const QString& text,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &press);
    }
    void Type(const QString& text) {
        for (QChar c : text)
            Key(&edit, 0, QString(c));
    }
    void Wheel(QWidget* w, int delta) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }

    TWPValueEdit edit;
    TWPBeepHook savedBeep;
    int beeps = 0;
    int changes = 0;
};

TEST_F(ValueEditTest, TextReadsAsValueInEveryUnit) {
    struct Case {
        TWPEditUnit unit;
        bool allowNegative;
        const char* text;
        int32_t value;
        const char* textAfter; // nullptr: the text stays
    } const cases[] = {
        {euCm, false, "2,5", 1417, nullptr}, // Round(2.5 x 566.929)
        {euCm, false, "2,00 cm", 1134, nullptr},
        {euInch, false, "1,5 in", 2160, nullptr},
        {euPt, false, "12abc", 240, nullptr},
        {euPt, false, "abc", 0, nullptr},
        {euPt, false, "", 0, nullptr},
        {euTwips, false, "0", 0, nullptr},
        {euTwips, false, "1e5", 1, nullptr},
        {euMultiple, false, "1,0", 240, nullptr},
        {euMultiple, false, "0,5", 240, nullptr}, // at least one line
        {euMultiple, false, "1,5", 360, nullptr},
        {euPercent, false, "150 %", 100, nullptr},
        {euPercent, true, "-3", 0, nullptr}, // 0..100 also with negatives
        {euCm, false, "-5", 0, nullptr},     // "-" ends the number
        {euCm, true, "-5", -2835, nullptr},  // Round(-5 x 566.929)
        {euTwips, true, "-7 tw", -7, nullptr},
        {euStandard, false, "42", 42, nullptr},
        {euTwips, false, "99999999999", INT32_MAX, nullptr},
        {euCm, true, "-99999999", INT32_MIN, nullptr},
        // What the format cannot read becomes "0".
        {euCm, false, "1,2,3 cm", 0, "0"},
        {euCm, true, "--5", 0, "0"},
        {euCm, true, "5-", 0, "0"},
        {euCm, false, ",", 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit.SetAllowNegative(c.allowNegative);
        edit.SetUnitType(c.unit);
        changes = 0;
        edit.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(edit.Value(), c.value);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.textAfter ? c.textAfter : c.text));
        EXPECT_EQ(changes, 0);
    }
}

TEST_F(ValueEditTest, ValueShowsAsTextOfTheUnit) {
    struct Case {
        TWPEditUnit unit;
        int precision;
        bool noUnitText;
        int32_t value;
        const char* text;
        int32_t readBack;
    } const cases[] = {
        {euCm, 2, false, 1134, "2,00 cm", 1134}, // 1134 / 566.929 = 2.0003
        {euCm, 1, false, 1134, "2,0 cm", 1134},    {euCm, 3, false, 567, "1,000 cm", 567},
        {euInch, 2, false, 1440, "1,00 in", 1440}, {euPt, 2, false, 250, "12 pt", 250}, // div 20
        {euTwips, 2, false, 100, "100 tw", 100},   {euTwips, 2, true, 100, "100", 100},
        {euPercent, 2, false, 50, "50 %", 50},     {euPercent, 2, false, 120, "100 %", 100},
        {euMultiple, 2, false, 100, "1,0", 240}, // at least 240
        {euMultiple, 2, false, 360, "1,5", 360},   {euStandard, 2, false, 7, "7", 7},
        {euCm, 2, false, -50, "0,00 cm", 0}, // no negatives
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit.SetUnitType(c.unit);
        edit.SetPrecision(c.precision);
        edit.NoUnitText = c.noUnitText;
        changes = 0;
        edit.SetValue(c.value);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(edit.Value(), c.readBack);
    }
    // A format handler may replace the text.
    edit.SetUnitType(euCm);
    edit.OnFormatValue = [](TWPValueEdit*, TWPEditUnit unit, int32_t value, QString& text) {
        if (unit == euCm && value == 0) text = QStringLiteral("keiner");
    };
    edit.SetValue(0);
    EXPECT_EQ(edit.text(), QStringLiteral("keiner"));
    EXPECT_EQ(changes, 0);
}

// A dialog shows the document's lengths rounded to its unit; what the user
// leaves alone reads back as the document holds it, so that OK without an
// edit changes nothing. Typed text is read as typed.
TEST_F(ValueEditTest, AValueLeftAloneReadsBackAsItWasGiven) {
    struct Case {
        TWPEditUnit unit;
        bool allowNegative;
        int32_t value;
        const char* text;
        int32_t kept;      // read back untouched
        const char* typed; // the number shown, typed
        int32_t typedValue;
    } const cases[] = {
        {euCm, true, -360, "-0,64 cm", -360, "-0,64", -363}, // a list item's hanging indent
        {euCm, false, 1637, "2,89 cm", 1637, "2,89", 1638},  // a page margin
        {euCm, false, 115, "0,20 cm", 115, "0,2", 113},      // a spacing
        {euInch, false, 1000, "0,69 in", 1000, "0,69", 994},
        {euPt, false, 250, "12 pt", 250, "12", 240},
        {euMultiple, false, 276, "1,1", 276, "1,10", 264}, // 115 % line height
        {euMultiple, false, 100, "1,0", 240, "1", 240},    // never below one line
        {euCm, false, -50, "0,00 cm", 0, "0", 0},          // no negatives
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit.SetAllowNegative(c.allowNegative);
        edit.SetUnitType(c.unit);
        edit.SetValue(c.value);
        ASSERT_EQ(edit.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(edit.Value(), c.kept);
        edit.setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.Value(), c.typedValue);
    }
    // Another unit shows the same length and reads it back whole.
    edit.SetAllowNegative(false);
    edit.SetUnitType(euCm);
    edit.SetValue(1637);
    edit.SetUnitType(euInch);
    EXPECT_EQ(edit.text(), QStringLiteral("1,14 in"));
    EXPECT_EQ(edit.Value(), 1637);
    edit.SetUnitType(euCm);
    EXPECT_EQ(edit.text(), QStringLiteral("2,89 cm"));
    EXPECT_EQ(edit.Value(), 1637);
    // A grey value (shown for a paragraph that does not hold it) too.
    edit.SetUndefinedValue(1637);
    EXPECT_TRUE(edit.Undefined());
    EXPECT_EQ(edit.Value(), 1637);
}

TEST_F(ValueEditTest, OnlyWritingValueFiresTheChangeEvent) {
    edit.SetUnitType(euCm);
    const struct {
        const char* what;
        std::function<void()> act;
        int fired;
    } cases[] = {
        {"SetValue", [&] { edit.SetValue(1134); }, 0},
        {"IntValue", [&] { edit.SetIntValue(20); }, 0},
        {"ChangeValue", [&] { edit.ChangeValue(567); }, 0},
        {"SetValueAsInchOrCM", [&] { edit.SetValueAsInchOrCM(2.54, false); }, 0},
        {"Value", [&] { edit.SetValueAndNotify(2000); }, 1},
        {"UndefinedValue", [&] { edit.SetUndefinedValue(2000); }, 1},
        {"spin", [&] { edit.UpClick(); }, 1},
        {"typing", [&] { Type(QStringLiteral("5")); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        changes = 0;
        c.act();
        EXPECT_EQ(changes, c.fired);
    }
    edit.SetValueAsInchOrCM(2.54, false);
    EXPECT_EQ(edit.Value(), 1440);
    EXPECT_DOUBLE_EQ(edit.ValueAsInch(), 1.0);
    EXPECT_DOUBLE_EQ(edit.ValueAsCM(), 2.54);
    edit.SetValueAsInchOrCM(0.5, true);
    EXPECT_EQ(edit.Value(), 720);
    // IntValue is the number as typed: no unit, no clamping.
    edit.setText(QStringLiteral("2,5 cm"));
    EXPECT_EQ(edit.IntValue(), 2);
    edit.setText(QStringLiteral("3,5 cm"));
    EXPECT_EQ(edit.IntValue(), 4); // halves to even
    // GetValue_VHC gives the value only after a change.
    edit.ValueHasChanged = false;
    EXPECT_EQ(edit.GetValue_VHC(77), 77);
    edit.SetValueAndNotify(1134);
    EXPECT_EQ(edit.GetValue_VHC(77), 1134);
    EXPECT_EQ(edit.GetValue_VHC(77), 77);
}

TEST_F(ValueEditTest, ChangingTheUnitKeepsTheLength) {
    int unitChanges = 0;
    edit.OnUnitChange = [&](TWPValueEdit*) { ++unitChanges; };
    EXPECT_EQ(edit.Increment(), 1);
    edit.SetUnitType(euCm);
    edit.SetValue(1440);
    EXPECT_EQ(edit.text(), QStringLiteral("2,54 cm"));
    changes = 0;
    edit.SetUnitType(euInch);
    EXPECT_EQ(edit.text(), QStringLiteral("1,00 in"));
    EXPECT_EQ(edit.Value(), 1440);
    EXPECT_EQ(edit.Increment(), 144);
    EXPECT_EQ(changes, 0);
    edit.SetUnitType(euPt);
    EXPECT_EQ(edit.text(), QStringLiteral("72 pt"));
    EXPECT_EQ(edit.Increment(), 20);
    edit.SetUnitType(euCm);
    EXPECT_EQ(edit.text(), QStringLiteral("2,54 cm"));
    EXPECT_EQ(edit.Increment(), 56);
    edit.SetUnitType(euCm); // the same unit: nothing
    EXPECT_EQ(unitChanges, 4);
    // The value is shown in the new unit and kept whole: back in the old
    // unit it shows as before, not as what the rounded text would give.
    edit.SetValue(1134);
    edit.SetUnitType(euInch);
    EXPECT_EQ(edit.text(), QStringLiteral("0,79 in"));
    edit.SetUnitType(euCm);
    EXPECT_EQ(edit.text(), QStringLiteral("2,00 cm"));
    // A length typed in one unit is read from its text before the switch.
    edit.setText(QStringLiteral("2,01 cm"));
    edit.SetUnitType(euInch);
    edit.SetUnitType(euCm);
    EXPECT_EQ(edit.text(), QStringLiteral("2,01 cm"));
    EXPECT_EQ(changes, 0);
    // To percent the value becomes 100, with a change event.
    edit.SetUnitType(euPercent);
    EXPECT_EQ(edit.Value(), 100);
    EXPECT_EQ(edit.text(), QStringLiteral("100 %"));
    EXPECT_EQ(changes, 1);
    // An undefined edit stays empty.
    edit.SetUnitType(euPt);
    edit.SetUndefined(true);
    edit.SetUnitType(euCm);
    EXPECT_TRUE(edit.text().isEmpty());
    edit.SetUnitType(euPercent);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_EQ(edit.Increment(), 1);

    // Available units of one special unit set it directly.
    unitChanges = 0;
    TWPValueEdit other;
    other.OnUnitChange = [&](TWPValueEdit*) { ++unitChanges; };
    other.SetAvailableUnits({euPercent});
    EXPECT_EQ(other.UnitType(), euPercent);
    EXPECT_EQ(other.text(), QStringLiteral("0"));
    other.SetAvailableUnits({euMultiple});
    EXPECT_EQ(other.UnitType(), euMultiple);
    other.SetAvailableUnits({euCm, euInch});
    EXPECT_EQ(other.UnitType(), euMultiple);
    EXPECT_EQ(unitChanges, 0);
}

TEST_F(ValueEditTest, UndefinedStates) {
    edit.SetUnitType(euCm);
    edit.SetValue(1134);
    EXPECT_FALSE(edit.Undefined());
    const QColor normal = edit.palette().color(QPalette::Text);
    edit.SetUndefined(true);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_TRUE(edit.Undefined());
    // The number of an undefined value stays, in grey.
    edit.SetUndefinedValue(1134);
    EXPECT_EQ(edit.text(), QStringLiteral("2,00 cm"));
    EXPECT_TRUE(edit.Undefined());
    EXPECT_EQ(edit.palette().color(QPalette::Text), QApplication::palette().color(QPalette::Dark));
    EXPECT_NE(edit.palette().color(QPalette::Text), normal);
    // Typing makes it defined again.
    Type(QStringLiteral("3"));
    EXPECT_FALSE(edit.Undefined());
    EXPECT_EQ(edit.palette().color(QPalette::Text), normal);
    // An empty text is undefined too.
    edit.setText(QString());
    EXPECT_TRUE(edit.Undefined());
    // "<empty>" toggles ChangeToUndefined.
    edit.SetValue(567);
    edit.SetUndefinedVal();
    EXPECT_TRUE(edit.ChangeToUndefined());
    EXPECT_TRUE(edit.text().isEmpty());
    edit.SetUndefinedVal();
    EXPECT_FALSE(edit.ChangeToUndefined());
    edit.SetValue(567);
    EXPECT_FALSE(edit.ChangeToUndefined());
}

TEST_F(ValueEditTest, UnitMenuListsTheAvailableUnitsWithTheCurrentChecked) {
    edit.SetUnitType(euCm);
    edit.SetValue(1134);
    struct Item {
        QString text;
        bool checked;
    };
    auto items = [&] {
        std::vector<Item> v;
        if (QMenu* m = edit.UnitMenu())
            for (QAction* a : m->actions())
                v.push_back({a->text(), a->isChecked()});
        return v;
    };
    std::vector<Item> got = items();
    ASSERT_EQ(got.size(), 3u); // inch, cm, pt after creation
    EXPECT_EQ(got[0].text, GetEngineMessage(meUnitInch));
    EXPECT_EQ(got[1].text, GetEngineMessage(meUnitCm));
    EXPECT_EQ(got[2].text, QStringLiteral("Pt"));
    EXPECT_FALSE(got[0].checked);
    EXPECT_TRUE(got[1].checked);

    // Choosing an item changes the unit.
    TWPValueEdit e2;
    e2.SetAvailableUnits({euInch, euCm, euPt, euTwips});
    e2.SetAllowUndefined(true);
    e2.SetUnitType(euCm);
    e2.SetValue(1134);
    QMenu* m = e2.UnitMenu();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->actions().size(), 5);
    EXPECT_EQ(m->actions()[3]->text(), QStringLiteral("Twips"));
    EXPECT_EQ(m->actions()[4]->text(), QStringLiteral("<empty>"));
    m->actions()[0]->trigger();
    EXPECT_EQ(e2.UnitType(), euInch);
    EXPECT_EQ(e2.Value(), 1134); // shown as 0,79 in
    m = e2.UnitMenu();
    EXPECT_TRUE(m->actions()[0]->isChecked());
    EXPECT_FALSE(m->actions()[1]->isChecked());
    m->actions()[4]->trigger();
    EXPECT_TRUE(e2.ChangeToUndefined());
    EXPECT_TRUE(e2.UnitMenu()->actions()[4]->isChecked());

    // No menu for the special units or without units.
    for (TWPEditUnit u : {euPercent, euMultiple, euStandard}) {
        TWPValueEdit e3;
        e3.SetUnitType(u);
        EXPECT_EQ(e3.UnitMenu(), nullptr);
    }
    TWPValueEdit e4;
    e4.SetAvailableUnits({});
    EXPECT_EQ(e4.UnitMenu(), nullptr);
}

TEST_F(ValueEditTest, SpinningByButtonKeysAndWheel) {
    edit.SetUnitType(euCm);
    edit.SetValue(1134);
    int ups = 0, downs = 0;
    edit.OnUpClick = [&](TWPValueEdit*) { ++ups; };
    edit.OnDownClick = [&](TWPValueEdit*) { ++downs; };
    // A step of 56 twips from the value the text shows.
    edit.SpinButton()->UpButton()->click();
    EXPECT_EQ(edit.text(), QStringLiteral("2,10 cm"));
    EXPECT_EQ(edit.Value(), 1190);
    EXPECT_EQ(ups, 1);
    Key(&edit, Qt::Key_Down, QString());
    EXPECT_EQ(edit.text(), QStringLiteral("2,00 cm"));
    EXPECT_EQ(downs, 1);
    Key(&edit, Qt::Key_Up, QString());
    EXPECT_EQ(edit.text(), QStringLiteral("2,10 cm"));
    // The wheel: without handlers one step, a handler that handled it stops it.
    Wheel(&edit, 120);
    EXPECT_EQ(edit.text(), QStringLiteral("2,20 cm"));
    Wheel(&edit, -120);
    EXPECT_EQ(edit.text(), QStringLiteral("2,10 cm"));
    bool handled = true;
    int asked = 0;
    edit.OnMouseWheelUp = [&](TWPValueEdit*) {
        ++asked;
        return handled;
    };
    Wheel(&edit, 120);
    EXPECT_EQ(edit.text(), QStringLiteral("2,10 cm"));
    handled = false;
    Wheel(&edit, 120);
    EXPECT_EQ(edit.text(), QStringLiteral("2,20 cm"));
    EXPECT_EQ(asked, 2);
    // Down to 0, never below without negatives; multiples in half lines.
    edit.SetValue(30);
    edit.DownClick();
    EXPECT_EQ(edit.Value(), 0);
    edit.SetUnitType(euMultiple);
    edit.SetValue(240);
    edit.UpClick();
    EXPECT_EQ(edit.text(), QStringLiteral("1,5"));
    edit.DownClick();
    edit.DownClick();
    EXPECT_EQ(edit.Value(), 240);
    // Read-only edits beep and keep their value.
    edit.setReadOnly(true);
    const int before = changes;
    edit.UpClick();
    edit.SpinButton()->DownButton()->click();
    Wheel(&edit, 120);
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(edit.Value(), 240);
    EXPECT_EQ(changes, before);
}

TEST_F(ValueEditTest, KeyFilterTakesDigitsAndTheDecimalComma) {
    edit.SetAllowNegative(true);
    edit.setText(QString());
    Type(QStringLiteral("1a.-,5"));
    EXPECT_EQ(edit.text(), QStringLiteral("1,5"));
    EXPECT_EQ(beeps, 3); // "a", "." and "-" (also with negatives allowed)
    Type(QStringLiteral("\u20AC"));
    EXPECT_EQ(beeps, 4);
    Key(&edit, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(edit.text(), QStringLiteral("1,"));
    EXPECT_EQ(beeps, 4);
    EXPECT_TRUE(edit.IsValidChar(QChar(27)));
    EXPECT_FALSE(edit.IsValidChar(QLatin1Char(' ')));
}

TEST_F(ValueEditTest, PasteOnlyWhenTheEditorIsEnabled) {
    edit.SetUnitType(euCm);
    edit.SetValue(567);
    QApplication::clipboard()->setText(QStringLiteral("3"));
    edit.selectAll();
    edit.SetEditorEnabled(false);
    Key(&edit, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("1,00 cm"));
    edit.SetEditorEnabled(true);
    changes = 0;
    edit.selectAll();
    Key(&edit, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    // The pasted text is read and shown in the unit, with a change event.
    EXPECT_EQ(edit.text(), QStringLiteral("3,00 cm"));
    EXPECT_EQ(edit.Value(), 1701);
    EXPECT_GE(changes, 1);
    edit.setReadOnly(true);
    edit.selectAll();
    Key(&edit, Qt::Key_X, QStringLiteral("\x18"), Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("3,00 cm"));
}

TEST_F(ValueEditTest, SpinButtonStandsUprightFrom26PixelsAndTheEditKeepsItsMinimumHeight) {
    struct Case {
        int height;
        bool vertical;
        int width;
    } const cases[] = {{26, true, 26}, {30, true, 30}, {25, false, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        edit.resize(150, c.height);
        ASSERT_EQ(edit.height(), c.height);
        EXPECT_EQ(edit.SpinButton()->Vertical(), c.vertical);
        EXPECT_EQ(edit.SpinButton()->geometry(), QRect(150 - c.width, 0, c.width, c.height));
        EXPECT_EQ(edit.textMargins().right(), c.width + 2);
    }
    edit.resize(150, 3);
    EXPECT_GE(edit.height(), edit.MinimumEditHeight());
    EXPECT_GT(edit.MinimumEditHeight(), QFontMetrics(edit.font()).height());
    QFont big = edit.font();
    big.setPixelSize(40);
    edit.setFont(big);
    EXPECT_GE(edit.minimumHeight(), 40);
}

// ---------------------------------------------------------------------------
// The control of the TWIPS fields

TEST_F(ValueEditTest, AnActivatedTwipsFieldGetsTheMeasurementEditAndHearsItsChanges) {
    VerboraValueEditStartup();
    TVerboraInplaceTWIPSEdit field(WPPAROBJ_INPLACEDITOR);
    field.AssignValueText(QStringLiteral("1134"));
    TWPParagraphObjMessage m;
    m.Msg = WPINPL_WM_MOUSEMOVE;
    field.HandleMessage(m);
    auto* control = dynamic_cast<TWPEmbedableValueEdit*>(field.Control());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetOwnerEditor(), &field);
    EXPECT_EQ(control->Value(), 1134);
    control->SetUnitType(euCm);
    EXPECT_EQ(control->text(), QStringLiteral("2,00 cm"));
    EXPECT_EQ(field.Text(), QStringLiteral("1134"));
    // A spin and a typed value reach the field as twips.
    control->UpClick();
    EXPECT_EQ(control->text(), QStringLiteral("2,10 cm"));
    EXPECT_EQ(field.Text(), QStringLiteral("1190"));
    control->setText(QString());
    for (QChar c : QStringLiteral("3,5"))
        Key(control, 0, QString(c));
    EXPECT_EQ(field.Text(), QStringLiteral("1984"));
    // Arranged for 26 pixels the font is 20 pixels high.
    control->ArrangeControl(nullptr, false, 0, 0, 100, 26);
    EXPECT_EQ(control->font().pixelSize(), 20);
    // The field hears the control's events: leaving it drops the control.
    EXPECT_FALSE(field.DestroyEditorPending());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(control, &out);
    EXPECT_TRUE(field.DestroyEditorPending());
    field.NeedEditor(false);
    VerboraValueEditShutdown();
    EXPECT_FALSE(FindInplaceControlClass(QString::fromLatin1(kControlValueEdit)));
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// The edit in centimetres with its unit menu open, drawn as the user sees
// it (written to /tmp/accessories_png for a look).
TEST(ValueEditLooks, UnitMenuOpenBelowTheEdit) {
    QWidget host;
    host.resize(260, 140);
    host.setAutoFillBackground(true);
    TWPValueEdit edit(&host);
    edit.setGeometry(10, 10, 140, 26);
    edit.SetAvailableUnits({euInch, euCm, euPt, euTwips});
    edit.SetUnitType(euCm);
    edit.SetValue(1134);
    host.show();
    QCoreApplication::processEvents();
    QMenu* menu = edit.UnitMenu();
    ASSERT_NE(menu, nullptr);
    menu->popup(edit.mapToGlobal(QPoint(20, edit.height() - 4)));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(menu->isVisible());
    QImage shot = host.grab().toImage();
    {
        QPainter p(&shot);
        p.drawPixmap(host.mapFromGlobal(menu->pos()), menu->grab());
    }
    QDir().mkpath(QStringLiteral("/tmp/accessories_png"));
    EXPECT_TRUE(shot.save(QStringLiteral("/tmp/accessories_png/value_edit_unit_menu.png")));
    // The checked item is the current unit; the menu lies below the edit.
    QAction* checked = nullptr;
    for (QAction* a : menu->actions())
        if (a->isChecked()) checked = a;
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->text(), GetEngineMessage(meUnitCm));
    EXPECT_GE(host.mapFromGlobal(menu->pos()).y(), edit.geometry().bottom() - 4);
    menu->hide();
}

} // namespace
} // namespace verbora
