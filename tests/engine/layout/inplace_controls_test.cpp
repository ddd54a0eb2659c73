// The window controls of in-place editors on an offscreen editor window:
// made on mouse movement, placed over the editor's rectangle, values
// copied in and out, dropped after the user leaves them.
#include "measure_fixture.h"

#include "engine/layout/inplace_editors.h"
#include "engine/layout/paint_link.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>
#include <iostream>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::RecordingCanvas;

namespace {

// Plays both parts an editor's Paint needs: the measuring engine, and the paint link that supplies
// the host window and the permission to edit. A test may change Host or Gray after construction.
class HostEngine : public TestMeasuringEngine, public TWPPaintEngineLink {
public:
    HostEngine() {
        Window.resize(600, 400);
        Host.Window = &Window;
        Host.AllowInplaceEdits = true;
    }
    // The same object answers for measuring, so the paint fields and the measurements come from
    // one set of engine state.
    TWPMeasureEngineLink& PaintMeasureLink() override { return *this; }
    TWPPaintFields PaintFields() override {
        return TWPPaintFields(FInPaintRTFPage, Gray, Stretch, FCurrentXPixelsPerInch,
                              FCurrentYPixelsPerInch);
    }
    bool PaintPageRecord(int32_t, TWPRTFEnginePaintPages&) override { return false; }
    // Returns a copy made at the moment of the call, so a test that changes Host has to do it
    // before the Paint that should see it. The copy still points at this engine's Window, which
    // must outlive any use of it.
    TWPInplaceEditHost InplaceEditHost() override { return Host; }

    QWidget Window;
    TWPInplaceEditHost Host;
    bool Gray = false;
    double Stretch = 1.0;
};

// Gives the screen rectangle and the X, Y, W, H fields the same numbers with multipliers of 1.0.
// No scaling comes in between, so a control's geometry can be compared directly with the rectangle
// passed here.
TWPPopupParagraphObjRect Rect(QRect sc) {
    TWPPopupParagraphObjRect r;
    r.scRect = sc;
    r.X = sc.x(), r.Y = sc.y(), r.W = sc.width(), r.H = sc.height();
    r.scXMult = r.scYMult = 1.0;
    return r;
}

// Sends the mouse movement that makes an editor create its control. The message carries no engine
// and no window, so the new control has no place yet; Paint supplies that later.
void Activate(TVerboraInplaceEditorAbstractBase& e) {
    TWPParagraphObjMessage m;
    m.Msg = WPINPL_WM_MOUSEMOVE;
    e.HandleMessage(m);
}

// Sends one key press per character, with key code 0 and only the text set, so the widget must
// take the character from the event's text. sendEvent delivers at once: the result can be checked
// as soon as this returns.
void Type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Delivers the focus-out event directly instead of moving the real focus, so it also works on a
// window that was never shown.
void Leave(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

TEST(InplaceControls, MouseMovementMakesTheControlUnlessSwitchedOff) {
    struct Case {
        bool dontActivate;
        bool made;
    } const cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        TVerboraInplaceEdit e(WPPAROBJ_INPLACEDITOR);
        if (c.dontActivate) e.mode.insert(wpinplaceDontAutoActivate);
        Activate(e);
        EXPECT_EQ(e.Control() != nullptr, c.made);
        if (c.made) {
            EXPECT_NE(qobject_cast<QLineEdit*>(e.Control()), nullptr);
            // The link back to the editor is what lets the control report its changes later.
            EXPECT_EQ(e.ControlAccess()->GetOwnerEditor(), &e);
        }
    }
}

// Follows one control through its whole life: value copied in, placed by Paint, typed into, left,
// and removed by the next Paint.
TEST(InplaceControls, ControlIsPlacedOverTheRectangleAndLeavingDropsIt) {
    HostEngine engine;
    TVerboraInplaceEdit e(WPPAROBJ_INPLACEDITOR);
    e.AssignValueText(QStringLiteral("alt"));
    Activate(e);
    // A QPointer turns null when the widget is destroyed. That separates the editor letting go of
    // the control from the actual deletion, which comes later.
    QPointer<QWidget> c = e.Control();
    ASSERT_TRUE(c);
    EXPECT_EQ(qobject_cast<QLineEdit*>(c.data())->text(), QStringLiteral("alt"));
    // While a window control exists the editor refuses virtual painting. The same call at the end
    // of the test answers true once the control is gone.
    EXPECT_FALSE(e.CanPaintVirtually(&engine, nullptr, 0, 0, QRect(), nullptr, 0));
    RecordingCanvas canvas(QSize(600, 400), 96, 96);
    auto r = Rect(QRect(50, 60, 120, 26));
    e.Paint(&engine, &canvas, r);
    EXPECT_EQ(c->parentWidget(), &engine.Window);
    EXPECT_EQ(c->geometry(), QRect(50, 60, 120, 26));
    // The host window is never shown here, so isVisible() would be false in any case.
    // isVisibleTo() asks whether the control would show if its window did.
    EXPECT_TRUE(c->isVisibleTo(&engine.Window));
    // The masked edit's font follows the field height.
    EXPECT_EQ(c->font().pixelSize(), 20);

    // The text goes in behind the copied "alt", and each key reaches the editor's value at once,
    // without waiting for the field to be left.
    Type(c, QStringLiteral("neu"));
    EXPECT_EQ(e.Text(), QStringLiteral("altneu"));
    // Leaving only marks the control for removal. It is the following Paint that drops it, and the
    // typed value has to survive that.
    Leave(c);
    EXPECT_TRUE(e.DestroyEditorPending());
    e.Paint(&engine, &canvas, r);
    EXPECT_EQ(e.Control(), nullptr);
    EXPECT_EQ(e.Text(), QStringLiteral("altneu"));
    // The dropped control waits for a deferred delete, and no event loop runs in this test, so the
    // event has to be delivered by hand before the pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(c.isNull());
    EXPECT_TRUE(e.CanPaintVirtually(&engine, nullptr, 0, 0, QRect(), nullptr, 0));
}

TEST(InplaceControls, PopupCheckDropsALeftControl) {
    TVerboraInplaceCombobox e(WPPAROBJ_INPLACEDITOR);
    Activate(e);
    ASSERT_NE(e.Control(), nullptr);
    // Calls the exit handler directly, without a focus event, so the test covers CheckPopup's part
    // alone: it finds the control marked and drops it.
    e.ControlExit(e.Control());
    TWPPopupParagraphObjRect r;
    EXPECT_TRUE(e.CheckPopup(nullptr, nullptr, nullptr, 0, r, -1));
    EXPECT_EQ(e.Control(), nullptr);
    EXPECT_TRUE(r.Visible);
    // Without a control, an editor that makes no popups answers false.
    e.mode.insert(wpinplaceDontCreatePopups);
    EXPECT_FALSE(e.CheckPopup(nullptr, nullptr, nullptr, 0, r, -1));
    // An editor that does not deactivate by itself keeps its control.
    e.mode.insert(wpinplaceDontAutodeactivate);
    // Both mode flags are set by now. With wpinplaceDontAutodeactivate the exit below must not
    // mark the control for removal.
    Activate(e);
    e.ControlExit(e.Control());
    EXPECT_FALSE(e.DestroyEditorPending());
    // Deletes the combo box dropped earlier, so that no pending delete is carried into the next
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(InplaceControls, WithoutPermissionOnlyARectangleIsDrawn) {
    HostEngine engine;
    engine.Host.AllowInplaceEdits = false;
    TVerboraInplaceEdit e(WPPAROBJ_INPLACEDITOR);
    // The control is made even so, because the mouse message knows nothing of the host's
    // permission. Paint is the first to see it, and then leaves the control without a parent.
    Activate(e);
    RecordingCanvas canvas(QSize(600, 400), 96, 96);
    auto r = Rect(QRect(50, 60, 120, 26));
    e.Paint(&engine, &canvas, r);
    EXPECT_EQ(e.Control()->parentWidget(), nullptr);
    // Exactly one record means that nothing besides the rectangle was drawn. The assertion also
    // guards the access to element 0 below.
    ASSERT_EQ(canvas.records().size(), 1u);
    EXPECT_EQ(canvas.records()[0].op, kesto::platform::CanvasOp::Rectangle);
    EXPECT_EQ(canvas.records()[0].rect, QRect(50, 60, 120, 26));
}

TEST(InplaceControls, HiddenPropertyHidesTheControl) {
    HostEngine engine;
    TVerboraInplaceEdit e(WPPAROBJ_INPLACEDITOR);
    Activate(e);
    RecordingCanvas canvas(QSize(600, 400), 96, 96);
    auto r = Rect(QRect(5, 5, 80, 20));
    e.Paint(&engine, &canvas, r);
    ASSERT_TRUE(e.Control()->isVisibleTo(&engine.Window));
    // The change must reach the control immediately; there is no Paint between setting the
    // property and the checks.
    e.SetGUIProp(WPINPL_HIDDEN, 1);
    EXPECT_FALSE(e.Control()->isVisibleTo(&engine.Window));
    EXPECT_TRUE(e.ControlAccess()->GetEditorState()->isHidden);
    e.SetGUIProp(WPINPL_HIDDEN, 0);
    EXPECT_TRUE(e.Control()->isVisibleTo(&engine.Window));
}

TEST(InplaceControls, HiddenFieldStaysInvisibleWhereverItIsPlaced) {
    HostEngine engine;
    TVerboraInplaceEdit e(WPPAROBJ_INPLACEDITOR);
    Activate(e);
    // Set before the first Paint, while the control still has no parent. Placing it must not undo
    // the hiding, either through Paint or through a direct ArrangeControl, at both positions.
    e.SetGUIProp(WPINPL_HIDDEN, 1);
    RecordingCanvas canvas(QSize(600, 400), 96, 96);
    for (QRect at : {QRect(5, 5, 80, 20), QRect(100, 200, 60, 26)}) {
        auto r = Rect(at);
        e.Paint(&engine, &canvas, r);
        EXPECT_FALSE(e.Control()->isVisibleTo(&engine.Window));
        EXPECT_FALSE(e.ControlAccess()->ArrangeControl(&engine.Window, false, at.x(), at.y(),
                                                       at.width(), at.height()));
        EXPECT_FALSE(e.Control()->isVisibleTo(&engine.Window));
    }
    // Arranged for the window it shows on; the check box keeps its font.
    EXPECT_EQ(e.ControlAccess()->GetEditorState()->aOwner, &engine.Window);
    TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
    // Makes the control directly, without a mouse message.
    cb.NeedEditor(true);
    const QFont before = cb.Control()->font();
    // The height of 40 differs from the usual field height, so a font that followed the height
    // would show up in the comparison.
    cb.ControlAccess()->ArrangeControl(&engine.Window, false, 0, 0, 100, 40);
    EXPECT_EQ(cb.Control()->font(), before);
}

TEST(InplaceControls, ValueTransferPerClass) {
    // Dates and times are written with the German format settings.
    const QDateTime when(QDate(2026, 3, 7), QTime(8, 5, 9));
    // The factories return the common base class, which lets one loop run over editors of
    // different types.
    struct Case {
        std::function<std::unique_ptr<TVerboraBaseWinControlInplaceEditor>()> make;
        QString expected;
    } const cases[] = {
        {[] { return std::make_unique<TVerboraInplaceDateEdit>(WPPAROBJ_INPLACEDITOR); },
         QStringLiteral("07.03.2026")},
        {[] { return std::make_unique<TVerboraInplaceTimeEdit>(WPPAROBJ_INPLACEDITOR); },
         QStringLiteral("08:05:09")},
        {[] { return std::make_unique<TVerboraInplaceDateTimeEdit>(WPPAROBJ_INPLACEDITOR); },
         QStringLiteral("07.03.2026 08:05:09")},
    };
    for (const Case& c : cases) {
        auto e = c.make();
        Activate(*e);
        auto* picker = qobject_cast<QDateTimeEdit*>(e->Control());
        ASSERT_NE(picker, nullptr);
        picker->setDateTime(when); // the picker reports the change
        EXPECT_EQ(e->Text(), c.expected);
        // The whole moment is kept, not just what the text shows: the date editor writes
        // "07.03.2026" yet still returns 08:05:09 as its time. The cast needs all three editors to
        // derive from TVerboraInplaceDateEdit.
        EXPECT_EQ(static_cast<TVerboraInplaceDateEdit*>(e.get())->DateTime(), when);
    }
    // The date read back from the value text.
    TVerboraInplaceDateEdit d(WPPAROBJ_INPLACEDITOR);
    d.AssignValueText(QStringLiteral("07.03.2026"));
    EXPECT_EQ(d.ReadDateTime().date(), QDate(2026, 3, 7));
    // Text that cannot be read as a date gives an invalid value, not a substitute date, so callers
    // have to check isValid().
    d.AssignValueText(QStringLiteral("kein Datum"));
    EXPECT_FALSE(d.ReadDateTime().isValid());

    // The IBAN field edits through its mask.
    TVerboraInplaceIBANEdit iban(WPPAROBJ_INPLACEDITOR);
    Activate(iban);
    auto* line = qobject_cast<QLineEdit*>(iban.Control());
    ASSERT_NE(line, nullptr);
    // A blank of " " is Qt's default and not shown.
    EXPECT_EQ(line->inputMask(), QStringLiteral(">AA99 nnnn nnnn nnnn nnnn nnnn nnnn nnnn nn"));
    line->setCursorPosition(0);
    // The mask raises "de" to "DE", the two digit places take "12", the literal blank is skipped,
    // and "abcd" fills the first group of four as "ABCD".
    Type(line, QStringLiteral("de12abcd"));
    // Upper case, and the value without the literal blanks (";0").
    EXPECT_EQ(iban.Text(), QStringLiteral("DE12ABCD"))
        << iban.Text().toStdString() << " mask " << line->inputMask().toStdString();
    EXPECT_TRUE(line->displayText().startsWith(QStringLiteral("DE12 ABCD")));

    // The check box control writes "X" or " ".
    TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
    cb.NeedEditor(true);
    auto* box = qobject_cast<QCheckBox*>(cb.Control());
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_EQ(cb.Text(), QStringLiteral("X"));
    // The opposite direction: setting the state on the editor has to update the control that
    // already exists.
    cb.AssignChecked(false);
    EXPECT_FALSE(box->isChecked());
}

// A date editor that counts the paint stages it is asked for.
class CountingDateEdit : public TVerboraInplaceDateEdit {
public:
    using TVerboraInplaceDateEdit::TVerboraInplaceDateEdit;
    bool InternalPaint(kesto::platform::Canvas* Canvas, QRect& Bounds, int32_t BaseLine,
                       TVerboraInplaceEditorPaintStage Stage, QVariant& Data, double XMult,
                       double YMult) override {
        // Counts calls, not paintings. The base class still does the work, so the picture stays
        // that of an ordinary date editor.
        ++Stages;
        return TVerboraInplaceDateEdit::InternalPaint(Canvas, Bounds, BaseLine, Stage, Data, XMult,
                                                      YMult);
    }
    int Stages = 0;
};

TEST(InplaceControls, DateEditPaintsAsThePickerOnlyWhileFocused) {
    HostEngine engine;
    CountingDateEdit e(WPPAROBJ_INPLACEDITOR);
    e.AssignValueText(QStringLiteral("07.03.2026"));
    // Red sits in the low byte of this number. Read in Qt's 0xRRGGBB order the same value would be
    // blue.
    e.SetGUIProp(WPINPL_BACKGROUND, 0x0000FF); // the editor's red background
    Activate(e);
    RecordingCanvas canvas(QSize(600, 400), 96, 96);
    auto r = Rect(QRect(50, 60, 160, 26));
    // Puts the picker into the host window. This has to come before show(), because a control
    // without a parent would not appear in that window or take its focus.
    e.Paint(&engine, &canvas, r);
    auto* picker = qobject_cast<QDateTimeEdit*>(e.Control());
    ASSERT_NE(picker, nullptr);
    engine.Window.show();
    QApplication::setActiveWindow(&engine.Window);
    picker->clearFocus();
    // Works off the events left by showing the window and clearing the focus, so that a late
    // repaint cannot add to the count after it is reset.
    QApplication::processEvents();
    ASSERT_FALSE(picker->hasFocus());
    // Unfocused, the control shows what the editor paints on the page.
    e.Stages = 0;
    const QImage unfocused = picker->grab().toImage();
    // One call for each of the seven stages in kAllStages, so a single grab paints the editor
    // exactly once.
    EXPECT_EQ(e.Stages, 7);
    // Saved only for looking at. The result of save() is not checked, so a failed write does not
    // fail the test.
    unfocused.save(QStringLiteral("/tmp/kesto_dateedit_unfocused.png"));
    // The picker's own text field does not paint over it: the right end,
    // beyond the text, shows the editor's background.
    const QPoint probe(unfocused.width() - 4, unfocused.height() / 2);
    EXPECT_EQ(unfocused.pixelColor(probe), QColor(Qt::red));

    picker->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(picker->hasFocus());
    e.Stages = 0;
    const QImage focused = picker->grab().toImage();
    EXPECT_EQ(e.Stages, 0) << "the picker paints itself";
    focused.save(QStringLiteral("/tmp/kesto_dateedit_focused.png"));
    EXPECT_NE(focused.pixelColor(probe), QColor(Qt::red));
    EXPECT_NE(unfocused, focused);
    engine.Window.hide();
}

TEST(InplaceControls, ComboBoxRefillsFromTheParagraphsOptions) {
    MeasureFixture f;
    TParagraph& par = *f.AddPar(QStringLiteral("Farbe"));
    // Commas separate the options, and the quotes keep the entry with a blank in one piece without
    // becoming part of it.
    par.ASetStringProp(WPAT_ParOptions, QStringLiteral("rot,\"hell gr\u00FCn\",blau"));
    auto combo = std::make_unique<TVerboraInplaceCombobox>(WPPAROBJ_INPLACEDITOR);
    // Ownership moves to the paragraph below, so this plain pointer is what the test works with
    // and is valid only while the paragraph keeps the object.
    TVerboraInplaceCombobox* e = combo.get();
    par.AppendParagraphObject(std::move(combo));
    // A value that is not among the options. Refilling the list must not replace it with the first
    // entry.
    e->AssignValueText(QStringLiteral("gelb"));
    Activate(*e);
    auto* c = qobject_cast<QComboBox*>(e->Control());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->count(), 0);

    // Opening the list is what fills it. Until then the combo box is empty, as the count of 0
    // above shows.
    c->showPopup();
    c->hidePopup();
    ASSERT_EQ(c->count(), 3);
    EXPECT_EQ(c->itemText(1), QStringLiteral("hell gr\u00FCn"));
    EXPECT_EQ(c->currentText(), QStringLiteral("gelb"));
    c->setCurrentIndex(2);
    c->setEditText(QStringLiteral("blau"));
    EXPECT_EQ(e->Text(), QStringLiteral("blau"));
}

TEST(InplaceControls, AccessoryControlsOnlyOnceRegistered) {
    TVerboraInplaceTWIPSEdit twips(WPPAROBJ_INPLACEDITOR);
    Activate(twips);
    // Without a registered class for this kind of control, activation quietly makes nothing. The
    // editor stays usable, and a later Activate tries again.
    EXPECT_EQ(twips.Control(), nullptr);
    RegisterInplaceControlClass(QString::fromLatin1(kControlValueEdit),
                                [] { return static_cast<QWidget*>(new TWPEmbedableMaskEdit); });
    Activate(twips);
    EXPECT_NE(twips.Control(), nullptr);
    // The registry is shared by the whole process, so an entry left behind would change the tests
    // that follow.
    UnregisterInplaceControlClass(QString::fromLatin1(kControlValueEdit));
}

// A masked edit that notes the tag it had when a message reached it.
class TagProbeEdit : public TWPEmbedableMaskEdit {
public:
    // Static, so the values are read without reaching for the widget. They are never reset and
    // always describe the last message any probe received.
    static inline QVariant SeenTag;
    static inline uint32_t SeenMsg = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == TWPInplaceMessageEvent::Type()) {
            // Read before the base class handles the event, so it shows the tag as it stood when
            // the message arrived.
            SeenTag = property("Tag");
            SeenMsg = static_cast<TWPInplaceMessageEvent*>(e)->Msg;
        }
        return TWPEmbedableMaskEdit::event(e);
    }
};

TEST(InplaceControls, PerformTagsTheControlWhileTheMessageRuns) {
    RegisterInplaceControlClass(QString::fromLatin1(kControlMaskEdit),
                                [] { return static_cast<QWidget*>(new TagProbeEdit); });
    TVerboraInplaceEdit e(WPPAROBJ_INPLACEDITOR);
    Activate(e);
    // The control already exists at this point, so the probe class can be withdrawn at once and is
    // not used for editors made later.
    UnregisterInplaceControlClass(QString::fromLatin1(kControlMaskEdit));
    // dynamic_cast is needed because the probe has no Q_OBJECT macro, and qobject_cast works only
    // with classes that have it.
    ASSERT_NE(dynamic_cast<TagProbeEdit*>(e.Control()), nullptr);
    TWPPopupParagraphObjRect r;
    // The index travels as the control's Tag: 7 while the message runs and 0 afterwards. A missing
    // property also reads as 0 through toInt().
    r.Index = 7;
    e.Perform(nullptr, nullptr, r, 0x0201, 0, 0);
    EXPECT_EQ(TagProbeEdit::SeenTag.toInt(), 7);
    EXPECT_EQ(TagProbeEdit::SeenMsg, 0x0201u);
    EXPECT_EQ(e.Control()->property("Tag").toInt(), 0);
}

TEST(InplaceControls, PerformWithoutAControlClicks) {
    TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
    TWPPopupParagraphObjRect r;
    // With no control to receive it, the mouse movement itself turns the check box on. The second
    // message must leave it on and not switch it back.
    cb.Perform(nullptr, nullptr, r, WPINPL_WM_MOUSEMOVE, 0, 0);
    EXPECT_TRUE(cb.Checked());
    cb.Perform(nullptr, nullptr, r, 0x0201, 0, 0);
    EXPECT_TRUE(cb.Checked());
}

} // namespace

namespace {

TEST(InplaceControls, WindowsEditMasksInQtsLanguage) {
    // The two mask languages use 0 and 9 the other way round: the required digit is "0" in Windows
    // and "9" in Qt, so "90:00" becomes "09:99". The middle field, which says whether literals are
    // stored, has no place in a Qt mask and is left out.
    struct Case {
        const char* windows;
        const char* qt;
    } const cases[] = {
        {">LL00 aaaa;0; ", ">AA99 nnnn; "},
        {"!90:00;1;_", "09:99;_"},  // "!" is a Windows-only switch: kept as a literal below
        {"CcLl;0", "XxAa;_"},       // no blank given: Qt's default
        {"\\L0", "\\L9;_"},         // an escaped character stays a literal
        {"Nr. 000", "\\Nr. 999;_"}, // mask letters of Qt's own language as literals
    };
    for (const Case& c : cases) {
        QString expected = QString::fromLatin1(c.qt);
        if (QString::fromLatin1(c.windows).startsWith(u'!'))
            expected.prepend(QStringLiteral("\\!"));
        EXPECT_EQ(QtInputMask(QString::fromLatin1(c.windows)), expected) << c.windows;
    }
}

} // namespace

namespace {

// An editor that notes what its controls tell it and how it is painted.
template <class E> class ProbeEditor : public E {
public:
    ProbeEditor() : E(WPPAROBJ_INPLACEDITOR) {}
    void DataWasChanged(void* Sender) override {
        ++Changes;
        E::DataWasChanged(Sender);
    }
    bool InternalPaint(kesto::platform::Canvas* Canvas, QRect& Bounds, int32_t BaseLine,
                       TVerboraInplaceEditorPaintStage Stage, QVariant& PaintData, double Xmul,
                       double Ymul) override {
        Stages.push_back(Stage);
        // Copied before the call to the base class, since Bounds is passed by reference and may be
        // changed there. Each stage overwrites it, so the last one remains.
        PaintBounds = Bounds;
        return E::InternalPaint(Canvas, Bounds, BaseLine, Stage, PaintData, Xmul, Ymul);
    }
    int Changes = 0;
    std::vector<TVerboraInplaceEditorPaintStage> Stages;
    QRect PaintBounds;
};

// The order counts as well as the content, because the tests compare whole vectors.
const std::vector<TVerboraInplaceEditorPaintStage> kAllStages = {
    wpPaintInitialization, wpPaintBackground, wpPaintRectangle,   wpPaintData,
    wpPaintControls,       wpPaintFrame,      wpPaintFinalization};

QImage Rendered(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and these controls have no system background that would
    // cover them.
    image.fill(Qt::white);
    // render() also works for a hidden widget, which the test of unfocused and hidden controls
    // depends on.
    w->render(&image);
    return image;
}

// Looks for an exact match. Smoothed edges of letters do not count, so at least one pixel must
// have the full colour.
bool HasColour(const QImage& image, QColor c) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == c) return true;
    return false;
}

TEST(InplaceControls, MaskedValueLeavesOutLiteralsWhenTheMaskSaysSo) {
    // A middle field of 0 drops the literals, while 1 or no field keeps them: "12:3_" gives "123"
    // with 0 and "12:3" with 1. Unfilled places are left out either way. In "AB-*7" the hyphen
    // goes as a literal and the star as a blank, which leaves "AB7".
    struct Case {
        const char* mask;
        QString shown;
        const char* value;
    } const cases[] = {
        {kIBANEditMask, QStringLiteral("DE12 ABCD                         "), "DE12ABCD"},
        {kIBANEditMask, QStringLiteral("DE89 3704 0044 0532 0130 00"), "DE89370400440532013000"},
        {kIBANEditMask, QString(), ""},
        {"00:00;0;_", QStringLiteral("12:3_"), "123"},
        {"00:00;1;_", QStringLiteral("12:3_"), "12:3"},
        {"00:00", QStringLiteral("12:__"), "12:"},
        {"\\L0;0;_", QStringLiteral("L5"), "5"},
        {">LL-00;0;*", QStringLiteral("AB-*7"), "AB7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskedEditValue(QString::fromLatin1(c.mask), c.shown), QString::fromUtf8(c.value))
            << c.mask << " " << c.shown.toStdString();
}

TEST(InplaceControls, IbanFieldKeepsTheMasksRules) {
    TVerboraInplaceIBANEdit iban(WPPAROBJ_INPLACEDITOR);
    // Assigned before activation, so the value enters the field when the control is made and has
    // to pass through the mask.
    iban.AssignValueText(QStringLiteral("DE89370400440532013000"));
    Activate(iban);
    auto* line = qobject_cast<QLineEdit*>(iban.Control());
    ASSERT_NE(line, nullptr);
    // The stored value comes back with its blanks in the field.
    EXPECT_EQ(line->displayText().trimmed(), QStringLiteral("DE89 3704 0044 0532 0130 00"));
    EXPECT_TRUE(line->hasAcceptableInput());

    // A digit never goes where a letter is required: Qt places it at the
    // next place that takes digits.
    line->clear();
    line->setCursorPosition(0);
    Type(line, QStringLiteral("1"));
    EXPECT_EQ(line->displayText().left(3), QStringLiteral("  1"));
    line->clear();
    line->setCursorPosition(0);
    Type(line, QStringLiteral("de8"));
    EXPECT_EQ(iban.Text(), QStringLiteral("DE8"));
    EXPECT_FALSE(line->hasAcceptableInput()); // two digits are required
    Type(line, QStringLiteral("9"));
    EXPECT_TRUE(line->hasAcceptableInput()); // the rest is optional
    // The hyphen fits no place and is dropped, but the characters after it still go in, so "ABC1"
    // fills the first group.
    Type(line, QStringLiteral("ab-c1"));     // alphanumerics only, upper case
    EXPECT_EQ(iban.Text(), QStringLiteral("DE89ABC1"));
}

TEST(InplaceControls, ArrangingSetsTheFontOfTextControlsOnly) {
    struct Case {
        std::function<QWidget*()> make;
        bool follows;
    } const cases[] = {
        {[] { return new TWPEmbedableMaskEdit; }, true},
        {[] { return new TWPEmbedableDateEdit; }, true},
        {[] { return new TWPEmbedableCombobox; }, false},
        {[] { return new TWPEmbedableCheckBox; }, false},
    };
    QWidget window;
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> w(c.make());
        // The interface is not a base of QWidget, so only a dynamic_cast can get from the widget
        // to it.
        auto* access = dynamic_cast<IVerboraInplaceEditorAccess*>(w.get());
        ASSERT_NE(access, nullptr);
        const QFont before = w->font();
        EXPECT_FALSE(access->ArrangeControl(&window, false, 0, 0, 0, 26)); // no width: no change
        EXPECT_EQ(w->font(), before);
        EXPECT_FALSE(access->ArrangeControl(&window, false, 5, 5, 100, 26));
        EXPECT_EQ(access->GetEditorState()->aOwner, &window);
        if (c.follows)
            EXPECT_EQ(w->font().pixelSize(), 20);
        else
            EXPECT_EQ(w->font(), before);
        EXPECT_FALSE(w->autoFillBackground());
        EXPECT_TRUE(w->testAttribute(Qt::WA_NoSystemBackground));
    }
}

TEST(InplaceControls, OnlyTheComboBoxTakesControlProperties) {
    QWidget window;
    window.resize(300, 100);
    auto* combo = new TWPEmbedableCombobox;
    auto* edit = new TWPEmbedableMaskEdit;
    // The window takes ownership of both controls. Being children before show(), they appear
    // together with it.
    combo->setParent(&window);
    edit->setParent(&window);
    window.show();
    // A widget holds the focus only in an active window, and the checks for property 2 rely on
    // that.
    window.activateWindow();
    QApplication::processEvents();
    combo->SetControlProp(1, 1);
    EXPECT_FALSE(combo->isVisible());
    combo->SetControlProp(1, 0);
    EXPECT_TRUE(combo->isVisible());
    // The same call that hides the combo box has no effect on the masked edit. Likewise, property
    // 2 must not let the edit take the focus.
    edit->SetControlProp(1, 1);
    EXPECT_TRUE(edit->isVisible());
    // Accepted without effect.
    for (int id : {3, 6, 19, 100, 101})
        combo->SetControlProp(id, 1);
    EXPECT_TRUE(combo->isVisible());
    combo->SetControlProp(2, 0);
    EXPECT_FALSE(combo->hasFocus());
    combo->SetControlProp(2, 1);
    EXPECT_TRUE(combo->hasFocus());
    edit->SetControlProp(2, 1);
    EXPECT_FALSE(edit->hasFocus());
}

TEST(InplaceControls, EveryValueChangeReachesTheOwner) {
    struct Case {
        const char* what;
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> change;
    } const cases[] = {
        {"typed", [] { return new TWPEmbedableMaskEdit; },
         [](QWidget* w) { Type(w, QStringLiteral("x")); }},
        {"edited", [] { return new TWPEmbedableCombobox; },
         [](QWidget* w) { static_cast<QComboBox*>(w)->setEditText(QStringLiteral("neu")); }},
        {"closed up", [] { return new TWPEmbedableCombobox; },
         [](QWidget* w) { Q_EMIT static_cast<QComboBox*>(w)->activated(0); }},
        {"clicked", [] { return new TWPEmbedableCheckBox; },
         [](QWidget* w) { static_cast<QCheckBox*>(w)->click(); }},
        {"date", [] { return new TWPEmbedableDateEdit; },
         [](QWidget* w) { static_cast<QDateTimeEdit*>(w)->setDate(QDate(2026, 12, 13)); }},
    };
    for (const Case& c : cases) {
        ProbeEditor<TVerboraBaseWinControlInplaceEditor> owner;
        std::unique_ptr<QWidget> w(c.make());
        auto* access = dynamic_cast<IVerboraInplaceEditorAccess*>(w.get());
        access->SetOwnerEditor(&owner);
        EXPECT_EQ(access->GetOwnerEditor(), &owner);
        c.change(w.get());
        // Exactly one report per change: a control that signals the same change along two paths
        // would fail here.
        EXPECT_EQ(owner.Changes, 1) << c.what;
        // Without an owner nobody is told, and nothing breaks.
        access->SetOwnerEditor(nullptr);
        c.change(w.get());
        EXPECT_EQ(owner.Changes, 1) << c.what;
    }
}

TEST(InplaceControls, ComboBoxListComesFromTheEditorEachTime) {
    MeasureFixture f;
    TParagraph& par = *f.AddPar(QStringLiteral("Fach"));
    par.ASetStringProp(WPAT_ParOptions, QStringLiteral("Deutsch,Mathe"));
    auto combo = std::make_unique<TVerboraInplaceCombobox>(WPPAROBJ_INPLACEDITOR);
    TVerboraInplaceCombobox* e = combo.get();
    par.AppendParagraphObject(std::move(combo));
    Activate(*e);
    auto* c = qobject_cast<QComboBox*>(e->Control());
    ASSERT_NE(c, nullptr);
    c->showPopup();
    c->hidePopup();
    EXPECT_EQ(c->count(), 2);
    par.ASetStringProp(WPAT_ParOptions, QStringLiteral("Kunst,Musik,Sport"));
    // The second opening replaces the list. Had it added to the old one, there would be 5 entries
    // instead of 3.
    c->showPopup();
    c->hidePopup();
    ASSERT_EQ(c->count(), 3);
    EXPECT_EQ(c->itemText(2), QStringLiteral("Sport"));
}

// Unfocused and visible, a control shows what its editor paints on the
// page; focused it shows itself. The check box is always the editor's.
TEST(InplaceControls, ControlsPaintLikeTheirEditorUnlessFocused) {
    QWidget window;
    window.resize(400, 200);
    struct Case {
        std::function<QWidget*()> make;
        bool always;
    } const cases[] = {
        {[] { return new TWPEmbedableMaskEdit; }, false},
        {[] { return new TWPEmbedableCombobox; }, false},
        {[] { return new TWPEmbedableDateEdit; }, false},
        {[] { return new TWPEmbedableCheckBox; }, true},
    };
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    for (const Case& c : cases) {
        // The same kind of editor serves every control, since the control paints through its owner
        // whatever its own class.
        ProbeEditor<TVerboraInplaceEdit> owner;
        QWidget* w = c.make();
        w->setParent(&window);
        w->setGeometry(10, 10, 160, 26);
        dynamic_cast<IVerboraInplaceEditorAccess*>(w)->SetOwnerEditor(&owner);
        // setParent() hides a widget, and the window is already showing, so the control has to be
        // shown by itself.
        w->show();
        Rendered(w);
        EXPECT_EQ(owner.Stages, kAllStages);
        // The bounds are the control's own coordinates, starting at 0, 0 and not at its position
        // 10, 10 in the window.
        EXPECT_EQ(owner.PaintBounds, QRect(0, 0, 160, 26));

        owner.Stages.clear();
        w->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(w->hasFocus());
        Rendered(w);
        // The stages were cleared before the focus was set, so a repaint caused by the focus
        // change is covered as well as the explicit one.
        EXPECT_EQ(owner.Stages.empty(), !c.always);

        owner.Stages.clear();
        w->hide();
        Rendered(w);
        EXPECT_EQ(owner.Stages.empty(), !c.always);
        // The owner ends with this pass of the loop, while the control would live as long as the
        // window. The link is therefore cut and the control deleted here.
        dynamic_cast<IVerboraInplaceEditorAccess*>(w)->SetOwnerEditor(nullptr);
        delete w;
    }
}

TEST(InplaceControls, DateEditShowsTheEditorsTextAfterLosingTheFocus) {
    QWidget window;
    window.resize(400, 100);
    auto* other = new QLineEdit(&window);
    other->setGeometry(200, 10, 100, 26);
    // Declared after the window, so it is destroyed first, while the parent of its control still
    // exists.
    ProbeEditor<TVerboraInplaceDateEdit> editor;
    editor.NeedEditor(true);
    auto* date = qobject_cast<QDateTimeEdit*>(editor.Control());
    ASSERT_NE(date, nullptr);
    // Places the control by hand, where a real page would do it through Paint.
    date->setParent(&window);
    date->setGeometry(10, 10, 160, 26);
    date->setDate(QDate(2026, 12, 13));
    EXPECT_EQ(editor.Text(), QStringLiteral("13.12.2026"));
    window.show();
    window.activateWindow();
    QApplication::processEvents();

    date->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(date->hasFocus());
    editor.Stages.clear();
    const QImage focused = Rendered(date);
    EXPECT_TRUE(editor.Stages.empty());
    // The editor writes its text in pure blue; the picker does not.
    EXPECT_FALSE(HasColour(focused, QColor(0, 0, 255)));

    // A second field gives the focus somewhere to go, so the date control loses it in the ordinary
    // way and not through a made-up event.
    other->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(date->hasFocus());
    // Cleared only after the events are worked off, so the repaint that follows the focus change
    // is not counted and the next render must give each stage once.
    editor.Stages.clear();
    const QImage unfocused = Rendered(date);
    EXPECT_EQ(editor.Stages, kAllStages);
    EXPECT_TRUE(HasColour(unfocused, QColor(0, 0, 255)));
    focused.save(QStringLiteral("/tmp/kesto_date_focused.png"));
    unfocused.save(QStringLiteral("/tmp/kesto_date_unfocused.png"));
}

} // namespace
