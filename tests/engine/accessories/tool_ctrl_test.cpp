// The tool-control base and the tool panel: binding to editors, the chain
// to a next tool control with its loop guard, enabling of the children,
// the broadcast by numbers and the panel's painting.
#include "../editor/rtf_edit_fixture.h"
#include "recording_message_presenter.h"

#include "engine/accessories/speed_button.h"
#include "engine/accessories/tool_ctrl.h"
#include "engine/editor/rich_text.h"
#include "engine/model/colors_text.h"
#include "engine/model/drawing_utils.h"
#include "engine/model/wp_messages.h"
#include "platform/graphics/painter_canvas.h"

#include <QComboBox>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::GiveFocus;
using testing::LayoutUnit;
using testing::Pump;

// A tool combo box that counts how often it read the editor's state.
class CountingCombo : public QComboBox, public TWPToolComboBase {
public:
    using QComboBox::QComboBox;
    // Reads RtfEdit() when the call arrives, so SeenEditor shows which editor was already stored
    // at that moment. A binding that asked for the update before storing the new editor would
    // leave the old one here.
    void UpdateFromEditor() override {
        ++Updates;
        SeenEditor = RtfEdit();
    }
    // Nothing resets this count, so a test compares it with a reading taken earlier or uses a
    // fresh combo box.
    int Updates = 0;
    TWPCustomRtfEdit* SeenEditor = nullptr;
};

// The end of a chain: records what reaches it and answers 1.
class RecordingToolCtrl : public TWPCustomToolCtrl {
public:
    using TWPCustomToolCtrl::TWPCustomToolCtrl;
    // One entry per call in order of arrival, with the arguments as decimal text. A bool is
    // written as 0 or 1, so 2048 with false and number 7 gives "enable 0 2048 0 7".
    QStringList Calls;
    // The answer 1 differs from the 0 that a panel without a further control returns, so a caller
    // at the head of a chain can tell that the request got here.
    int32_t SelectIcon(int32_t i, int32_t g, int32_t n) override {
        Calls << QStringLiteral("select %1 %2 %3").arg(i).arg(g).arg(n);
        return 1;
    }
    int32_t DeselectIcon(int32_t i, int32_t g, int32_t n) override {
        Calls << QStringLiteral("deselect %1 %2 %3").arg(i).arg(g).arg(n);
        return 1;
    }
    int32_t EnableIcon(int32_t i, int32_t g, bool e, int32_t n) override {
        Calls << QStringLiteral("enable %1 %2 %3 %4").arg(i).arg(g).arg(e).arg(n);
        return 1;
    }
    void UpdateSelection(int32_t t, const QString& s, int32_t n) override {
        Calls << QStringLiteral("selection %1 %2 %3").arg(t).arg(s).arg(n);
    }
};

// A form with a rich-text editor and a tool panel with three buttons (the
// second disabled) and a combo box, shown off screen.
class ToolPanelFixture : public ::testing::Test {
protected:
    // Parents own the widgets: the form owns the editor and the panel, and the panel owns the
    // buttons and the combo box. The raw pointers kept by the fixture must therefore not be
    // deleted in a teardown.
    ToolPanelFixture() {
        form = std::make_unique<QWidget>();
        form->resize(500, 400);
        editor = new TWPCustomRichText(form.get());
        editor->setGeometry(0, 60, 400, 300);
        panel = new TWPCustomToolPanel(form.get());
        for (int i = 0; i < 3; ++i) {
            buttons[i] = new TWPSpeedButton(panel);
            buttons[i]->setGeometry(4 + 24 * i, 4, 22, 22);
        }
        // One child that is disabled from the start lets the tests tell restoring a saved state
        // from simply enabling everything.
        buttons[1]->setEnabled(false);
        combo = new CountingCombo(panel);
        combo->setGeometry(80, 4, 60, 22);
        form->show();
        Pump();
        // No editor has the focus unless a test gives it one.
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    }
    // The child's own state, apart from a disabled panel.
    bool Own(QWidget* w) const { return w->isEnabledTo(panel); }

    // Members are destroyed in reverse order, so the form and its widgets go first, while the
    // message presenter and the two units above it still exist. Keep the form declared after them.
    EditingEngineUnit unit;
    LayoutUnit layout;
    kesto::test::TRecordingMessagePresenter messages;
    kesto::test::ScopedMessagePresenter scoped{&messages};
    std::unique_ptr<QWidget> form;
    TWPCustomRichText* editor = nullptr;
    TWPCustomToolPanel* panel = nullptr;
    TWPSpeedButton* buttons[3] = {};
    CountingCombo* combo = nullptr;
};

TEST_F(ToolPanelFixture, StartsAsAPanelOf185By41WithAutomaticEnabling) {
    TWPCustomToolPanel fresh;
    EXPECT_EQ(fresh.size(), QSize(185, 41));
    EXPECT_TRUE(fresh.AutoEnabling);
    EXPECT_FALSE(fresh.AutoEnablingControls);
    EXPECT_EQ(fresh.DrawOptions(), TWPToolPanelDrawOptions{vuvPaintThemed});
    // A TColor holds red in its lowest byte, so this value is red 236, green 240 and blue 240.
    EXPECT_EQ(fresh.ColorTo(), TColor(0xF0F0EC));
    EXPECT_EQ(fresh.BevelWidth(), 1);
    EXPECT_EQ(fresh.UpdateCount(), 0);
    EXPECT_NE(fresh.ZoomMenu(), nullptr);
    // Without an own list the global one serves.
    EXPECT_EQ(fresh.CurrentWPImageList(), DefaultImageList());
    TWPImageList own;
    fresh.SetWPImageList(&own);
    EXPECT_EQ(fresh.CurrentWPImageList(), &own);
    EXPECT_EQ(fresh.RTFProps(), nullptr);
}

TEST_F(ToolPanelFixture, BindingNoneThenAnEditorShowsNoMessage) {
    QList<TWPCustomRichText*> changed;
    panel->RTFEditChanged = [&](TWPCustomToolCtrl* sender, TWPCustomRichText* e) {
        EXPECT_EQ(sender, panel);
        changed << e;
    };
    // No editor has the focus here, so the panel finds none to fall back on. The call must pass
    // without a message and without reaching the change event, which is why the list below holds
    // one entry and not two.
    panel->SetRTFedit(nullptr);
    panel->SetRTFedit(editor);
    EXPECT_TRUE(messages.Plain.isEmpty());
    EXPECT_EQ(panel->RtfEdit(), editor);
    EXPECT_EQ(panel->RTFProps(), editor->GetRTData()->RTFProps());
    for (TWPSpeedButton* b : buttons)
        EXPECT_EQ(b->RtfEdit(), editor);
    EXPECT_EQ(combo->RtfEdit(), editor);
    EXPECT_EQ(combo->SeenEditor, editor);
    // The event names rich-text editors only.
    EXPECT_EQ(changed, QList<TWPCustomRichText*>{editor});
    // Binding the same editor again does not make the combo box read it again.
    const int reads = combo->Updates;
    panel->SetRTFedit(editor);
    EXPECT_EQ(combo->Updates, reads);
}

// A null argument does not simply mean "no editor": the panel looks for a focused one first. The
// focus given here is what makes the result differ from the tests below, where the same call
// leaves the panel unbound and disabled.
TEST_F(ToolPanelFixture, BindingNoneTakesTheFocusedEditorOfTheForm) {
    ASSERT_TRUE(GiveFocus(editor));
    panel->SetRTFedit(nullptr);
    EXPECT_EQ(panel->RtfEdit(), editor);
    // The children keep none.
    EXPECT_EQ(buttons[0]->RtfEdit(), nullptr);
    EXPECT_EQ(combo->RtfEdit(), nullptr);
    EXPECT_TRUE(panel->isEnabled());
}

TEST_F(ToolPanelFixture, AutoEnablingDisablesWithoutEditorAndRestoresEachChild) {
    panel->SetRTFedit(editor);
    ASSERT_TRUE(panel->isEnabled());
    // Own() asks for the state relative to the panel. The plain isEnabled() would be false for
    // every child of a disabled panel and could not show that the children were switched off
    // themselves.
    panel->SetRTFedit(nullptr);
    EXPECT_FALSE(panel->isEnabled());
    for (QWidget* w : {static_cast<QWidget*>(buttons[0]), static_cast<QWidget*>(buttons[1]),
                       static_cast<QWidget*>(buttons[2]), static_cast<QWidget*>(combo)})
        EXPECT_FALSE(Own(w));
    panel->SetRTFedit(editor);
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(Own(buttons[0]));
    EXPECT_FALSE(Own(buttons[1])) << "a button disabled before stays disabled";
    EXPECT_TRUE(Own(buttons[2]));
    EXPECT_TRUE(Own(combo));
    // The remembered state lives only from the disabling to the restore. If it stayed set, a later
    // disabling could bring back an outdated state.
    for (TWPSpeedButton* b : buttons)
        EXPECT_FALSE(b->RememberedEnabled.has_value());
}

TEST_F(ToolPanelFixture, EnablingControlsOnlyLeavesThePanelEnabled) {
    panel->AutoEnabling = false;
    panel->AutoEnablingControls = true;
    // The combo box and buttons[1] are now both disabled before the panel touches them. After the
    // editor returns, the button is enabled and the combo box is not, which separates the two ways
    // of restoring.
    combo->setEnabled(false);
    panel->SetRTFedit(nullptr);
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_FALSE(Own(buttons[0]));
    EXPECT_FALSE(Own(combo));
    panel->SetRTFedit(editor);
    // Without automatic enabling every button comes back enabled; combo
    // boxes get their own state back.
    for (TWPSpeedButton* b : buttons)
        EXPECT_TRUE(Own(b));
    EXPECT_FALSE(Own(combo));
}

TEST_F(ToolPanelFixture, NothingIsEnabledOrDisabledDuringAnUpdate) {
    // While the update count is above zero the request to disable has no effect. The test asks
    // again after EndUpdate and does not rely on the skipped request being made up for.
    panel->BeginUpdate();
    panel->UpdateEnabledState(false);
    EXPECT_TRUE(Own(buttons[0]));
    panel->EndUpdate();
    panel->UpdateEnabledState(false);
    EXPECT_FALSE(Own(buttons[0]));
}

TEST_F(ToolPanelFixture, AnEditorDestroyedWhileBoundLeavesEveryChildWithout) {
    panel->SetRTFedit(editor);
    // Deleting a child widget also removes it from its parent, so the form will not delete it a
    // second time. The fixture's pointer is cleared because it would dangle otherwise.
    delete editor;
    editor = nullptr;
    EXPECT_EQ(panel->RtfEdit(), nullptr);
    for (TWPSpeedButton* b : buttons)
        EXPECT_EQ(b->RtfEdit(), nullptr);
    EXPECT_EQ(combo->RtfEdit(), nullptr);
    EXPECT_FALSE(panel->isEnabled());
    // The panel still works: a new editor binds.
    auto* again = new TWPCustomRichText(form.get());
    panel->SetRTFedit(again);
    EXPECT_EQ(panel->RtfEdit(), again);
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(messages.Plain.isEmpty());
}

// The count never drops below zero. Traced: an early end leaves 0, two begins and one end give 1,
// and two more ends give 0 instead of -1. A negative count would make the next BeginUpdate
// ineffective.
TEST_F(ToolPanelFixture, EndUpdateWithoutBeginUpdateLeavesZero) {
    panel->EndUpdate();
    EXPECT_EQ(panel->UpdateCount(), 0);
    panel->BeginUpdate();
    panel->BeginUpdate();
    panel->EndUpdate();
    EXPECT_EQ(panel->UpdateCount(), 1);
    panel->EndUpdate();
    panel->EndUpdate();
    EXPECT_EQ(panel->UpdateCount(), 0);
}

// --- the chain -------------------------------------------------------------

using ChainCall = std::function<void(TWPCustomToolCtrl*)>;
// One request together with its expected record. The same table drives the straight chain and the
// loops, so a new forwarded method needs one entry here to be covered by both.
struct ChainCase {
    const char* name;
    ChainCall call;
    const char* reaches; // what the end of a chain records
};
// Within an entry the numbers differ from each other, so arguments swapped on the way would show
// up in the recorded text.
const ChainCase kChainCases[] = {
    {"SelectIcon", [](TWPCustomToolCtrl* c) { c->SelectIcon(0, 256, 2); }, "select 0 256 2"},
    {"DeselectIcon", [](TWPCustomToolCtrl* c) { c->DeselectIcon(3, 512, 1); }, "deselect 3 512 1"},
    {"EnableIcon", [](TWPCustomToolCtrl* c) { c->EnableIcon(0, 2048, false, 7); },
     "enable 0 2048 0 7"},
    {"UpdateSelection", [](TWPCustomToolCtrl* c) { c->UpdateSelection(vuvName, "Arial", 0); },
     "selection 1 Arial 0"},
};

TEST_F(ToolPanelFixture, RequestsTravelTheChainToItsEnd) {
    TWPCustomToolPanel middle;
    RecordingToolCtrl end;
    panel->SetNextToolBar(&middle);
    middle.SetNextToolBar(&end);
    for (const ChainCase& c : kChainCases) {
        SCOPED_TRACE(c.name);
        end.Calls.clear();
        c.call(panel);
        EXPECT_EQ(end.Calls, QStringList{QString::fromLatin1(c.reaches)});
    }
    EXPECT_EQ(panel->SelectIcon(0, 256, 2), 1) << "the end's answer comes back";
    EXPECT_TRUE(messages.Plain.isEmpty());
    // A panel pointing at itself forwards nothing.
    TWPCustomToolPanel alone;
    // A link to itself counts as the end of the chain: the answer is 0, and unlike the longer
    // loops it brings no message.
    alone.SetNextToolBar(&alone);
    EXPECT_EQ(alone.SelectIcon(0, 256, 2), 0);
    EXPECT_TRUE(messages.Plain.isEmpty());
}

TEST_F(ToolPanelFixture, ALoopOfTwoOrThreePanelsIsCutAtTheFirstForwardedCall) {
    const QString message = GetEngineMessage(meRecursiveToolbarUsage);
    for (int length : {2, 3})
        for (const ChainCase& c : kChainCases) {
            SCOPED_TRACE(QStringLiteral("%1 panels, %2").arg(length).arg(c.name).toStdString());
            // The presenter is shared by all rounds, so its list is emptied to make the count of
            // one message hold for each combination.
            messages.Plain.clear();
            std::vector<std::unique_ptr<TWPCustomToolPanel>> ring;
            for (int i = 0; i < length; ++i)
                ring.push_back(std::make_unique<TWPCustomToolPanel>());
            // The remainder closes the ring: with three panels the links run 0 to 1, 1 to 2 and 2
            // to 0.
            for (int i = 0; i < length; ++i)
                ring[i]->SetNextToolBar(ring[(i + 1) % length].get());
            // The call goes round and comes back to the panel where it began, which reports the
            // loop and drops its own link. With three panels the open chain 1 to 2 to 0 is left,
            // so later calls end at panel 0 from wherever they start.
            c.call(ring[0].get());
            EXPECT_EQ(messages.Plain, QStringList{message});
            EXPECT_EQ(ring[0]->NextToolBar(), nullptr) << "the link of the first is cleared";
            for (int i = 1; i < length; ++i)
                EXPECT_NE(ring[i]->NextToolBar(), nullptr);
            // Later calls, from any panel, work without a message.
            for (auto& p : ring)
                c.call(p.get());
            EXPECT_EQ(messages.Plain.size(), 1);
        }
}

TEST_F(ToolPanelFixture, SelectionReportsAreForwardedOnlyOutsideAnUpdate) {
    RecordingToolCtrl end;
    panel->SetNextToolBar(&end);
    panel->BeginUpdate();
    // The text starts with a blank, which explains the two blanks in the record "selection 2  12
    // 12" expected below.
    panel->UpdateSelection(vuvSize, " 12", 12);
    panel->SelectIcon(0, 256, 2);
    EXPECT_EQ(end.Calls, QStringList{"select 0 256 2"}) << "icons are forwarded in an update";
    panel->EndUpdate();
    panel->UpdateSelection(vuvSize, " 12", 12);
    EXPECT_EQ(end.Calls.last(), "selection 2  12 12");
}

TEST_F(ToolPanelFixture, SetRTFeditFollowsTheChainAndALoopDropsTheCall) {
    TWPCustomToolPanel second;
    panel->SetNextToolBar(&second);
    panel->SetRTFedit(editor);
    EXPECT_EQ(second.RtfEdit(), editor);
    EXPECT_TRUE(messages.Plain.isEmpty());
    // This closes the ring from panel to second and back. Unbinding still leaves both panels
    // without an editor, and the loop is reported once.
    second.SetNextToolBar(panel);
    panel->SetRTFedit(nullptr);
    EXPECT_EQ(messages.Plain, QStringList{GetEngineMessage(meRecursiveToolbarUsage)});
    EXPECT_EQ(panel->RtfEdit(), nullptr);
    EXPECT_EQ(second.RtfEdit(), nullptr);
}

// --- messages by number ----------------------------------------------------

TEST_F(ToolPanelFixture, PerformAllByNumber) {
    RecordingToolCtrl end;
    panel->SetNextToolBar(&end);
    // The last argument packs two values: the low byte is the icon number and the bits above it
    // are the group. 0x0202 gives group 512 and number 2, and 0x0801 gives group 2048 and number
    // 1. The index passed on is 0. For selecting, w must be exactly 1; both 0 and 2 deselect.
    struct Case {
        int32_t m;
        intptr_t w, l;
        const char* reaches;
    } const cases[] = {
        {WPPerformSelectIcon, 1, 0x0202, "select 0 512 2"},
        {WPPerformSelectIcon, 0, 0x0202, "deselect 0 512 2"},
        {WPPerformSelectIcon, 2, 0x0103, "deselect 0 256 3"},
        {WPPerformEnableIcon, 1, 0x0801, "enable 0 2048 1 1"},
        {WPPerformEnableIcon, 0, 0x0801, "enable 0 2048 0 1"},
    };
    for (const Case& c : cases) {
        end.Calls.clear();
        panel->PerformAll(c.m, c.w, c.l);
        EXPECT_EQ(end.Calls, QStringList{QString::fromLatin1(c.reaches)}) << c.reaches;
    }
    end.Calls.clear();
    // A message number the panel does not know is dropped and not handed on to the next control.
    panel->PerformAll(12345, 1, 0x0202);
    EXPECT_TRUE(end.Calls.isEmpty());

    // For this message the last argument is the editor's address as an integer, and 0 unbinds.
    // Unbinding also makes a combo box read its state again, hence the second update below.
    panel->PerformAll(WPPerformSetEditor, 0, reinterpret_cast<intptr_t>(editor));
    EXPECT_EQ(panel->RtfEdit(), editor);
    EXPECT_EQ(combo->RtfEdit(), editor);
    // A combo box on its own takes the editor and reads it.
    CountingCombo alone;
    alone.PerformAll(WPPerformSetEditor, 0, reinterpret_cast<intptr_t>(editor));
    EXPECT_EQ(alone.RtfEdit(), editor);
    EXPECT_EQ(alone.Updates, 1);
    alone.PerformAll(WPPerformSetEditor, 0, 0);
    EXPECT_EQ(alone.RtfEdit(), nullptr);
    EXPECT_EQ(alone.Updates, 2);
}

TEST_F(ToolPanelFixture, RefreshIconAsksTheButtonsAndShowsNothing) {
    // Overrides the refresh to note group and number, so the test sees what the panel asked for
    // without any icon being drawn.
    struct CountingButton : TWPSpeedButton {
        using TWPSpeedButton::TWPSpeedButton;
        QStringList Asked;
        void RefreshIcon(int32_t g, int32_t n) override { Asked << QString("%1/%2").arg(g).arg(n); }
    };
    auto* b = new CountingButton(panel);
    // After the index and the group come up to three icon numbers, and a 0 among them is skipped.
    // So 2, 0, 5 leads to two requests, for 2 and for 5. The result is 0 even though a button was
    // asked.
    EXPECT_EQ(panel->RefreshIcon(0, 256, 2, 0, 5), 0);
    EXPECT_EQ(b->Asked, (QStringList{"256/2", "256/5"}));
}

// --- painting ----------------------------------------------------------------

QImage PaintedPanel(TWPCustomToolPanel& p) {
    // Starting from a transparent image makes any pixel the panel fails to paint stand out against
    // the expected opaque colours.
    QImage image(p.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    kesto::platform::PainterCanvas canvas(image, 96, 96);
    p.PaintPanel(canvas, false);
    return image;
}

TEST_F(ToolPanelFixture, PanelPaintingVariants) {
    const QColor shadow = ColorToQColor(clBtnShadow);
    const QColor red(255, 0, 0);
    // The checks use fixed pixels of the default size of 185 by 41, so the last column is 184 and
    // the last row is 40. A change of that size means new coordinates throughout this table.
    struct Case {
        const char* name;
        std::function<void(TWPCustomToolPanel&)> setup;
        std::function<void(const QImage&)> check;
    } const cases[] = {
        {"plain", [](TWPCustomToolPanel& p) { p.SetDrawOptions({}); },
         [&](const QImage& i) { EXPECT_EQ(i.pixelColor(90, 20), red); }},
        {"horizontal gradient",
         [](TWPCustomToolPanel& p) {
             p.SetDrawOptions({vuvDrawHGradient});
             p.SetColorTo(TColor(0xFFFFFF));
         },
         [&](const QImage& i) {
             EXPECT_EQ(i.pixelColor(184, 20), QColor(Qt::white));
             // Column 92 is the middle of 0 to 184. From red to white, green rises from 0 to 255,
             // so it is about 127 there; the limits leave room for rounding and for drawing in
             // steps.
             EXPECT_GT(i.pixelColor(92, 20).green(), 100);
             EXPECT_LT(i.pixelColor(92, 20).green(), 160);
             EXPECT_EQ(i.pixelColor(92, 0), i.pixelColor(92, 40)) << "columns";
         }},
        {"vertical gradient",
         [](TWPCustomToolPanel& p) {
             // Both directions are set first and then the vertical one alone, which shows that a
             // new set of options replaces the old one and is not added to it.
             p.SetDrawOptions({vuvDrawVGradient, vuvDrawHGradient});
             p.SetDrawOptions({vuvDrawVGradient});
             p.SetColorTo(TColor(0xFFFFFF));
         },
         [&](const QImage& i) {
             EXPECT_EQ(i.pixelColor(90, 40), QColor(Qt::white));
             EXPECT_EQ(i.pixelColor(0, 20), i.pixelColor(184, 20)) << "rows";
             EXPECT_LT(i.pixelColor(90, 0).green(), 10);
         }},
        {"page shade desk colour",
         [](TWPCustomToolPanel& p) { p.SetDrawOptions({vuvDrawPageShade}); },
         [&](const QImage& i) {
             // Without the bottom-shade line the page shade option fills the area with one flat
             // colour, the first pixel of the shade bitmap. The next case adds that line and gets
             // the full drawing.
             EXPECT_EQ(i.pixelColor(90, 20), WPPageShadeBitmap(false).pixelColor(0, 0));
         }},
        {"page shade",
         [](TWPCustomToolPanel& p) {
             p.SetDrawOptions({vuvDrawPageShade});
             p.SetBevelLines({wplBottomShade});
         },
         [&](const QImage& i) {
             // The reference has the same size, format and transparent start as the image from
             // PaintedPanel, because the comparison covers the whole image.
             QImage shade(i.size(), QImage::Format_ARGB32);
             shade.fill(Qt::transparent);
             kesto::platform::PainterCanvas c(shade, 96, 96);
             PaintPageShade(c, shade.rect(), true, nullptr, false);
             EXPECT_EQ(i, shade);
         }},
        {"lowered outer bevel 2 wide",
         [](TWPCustomToolPanel& p) {
             p.SetDrawOptions({});
             p.SetBevelOuter(bvLowered);
             p.SetBevelWidth(2);
         },
         [&](const QImage& i) {
             // Lowered means shadow at the left and top and white at the right and bottom. With a
             // width of 2, columns 0 and 1 are shadow, row 39 is already white, and column 2 is
             // the first in the panel colour.
             EXPECT_EQ(i.pixelColor(0, 20), shadow);
             EXPECT_EQ(i.pixelColor(1, 20), shadow);
             EXPECT_EQ(i.pixelColor(90, 1), shadow);
             EXPECT_EQ(i.pixelColor(184, 20), QColor(Qt::white));
             EXPECT_EQ(i.pixelColor(90, 39), QColor(Qt::white));
             EXPECT_EQ(i.pixelColor(2, 20), red);
         }},
        {"raised inner bevel inside a border",
         [](TWPCustomToolPanel& p) {
             p.SetDrawOptions({});
             p.SetBevelInner(bvRaised);
             p.SetBorderWidth(3);
         },
         [&](const QImage& i) {
             // The border of 3 takes columns 0 to 2, so the bevel starts at column 3 and ends at
             // 184 - 3 = 181. Raised swaps the colours of the lowered case: white at the left,
             // shadow at the right.
             EXPECT_EQ(i.pixelColor(2, 20), red) << "the border in the panel colour";
             EXPECT_EQ(i.pixelColor(3, 20), QColor(Qt::white));
             EXPECT_EQ(i.pixelColor(181, 20), shadow);
         }},
        {"top and bottom lines",
         [](TWPCustomToolPanel& p) {
             p.SetDrawOptions({});
             p.SetBevelLines({wplTop, wplBottom});
         },
         [&](const QImage& i) {
             // A line is two pixels high, shadow above white. The top one takes rows 0 and 1, and
             // the bottom one rows 39 and 40 of 41.
             EXPECT_EQ(i.pixelColor(50, 0), shadow);
             EXPECT_EQ(i.pixelColor(50, 1), QColor(Qt::white));
             EXPECT_EQ(i.pixelColor(50, 39), shadow);
             EXPECT_EQ(i.pixelColor(50, 40), QColor(Qt::white));
             EXPECT_EQ(i.pixelColor(50, 20), red);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case keeps options and bevels from leaking into the next. Its
        // colour is set before the setup runs; with red in the low byte, 0x0000FF is the pure red
        // the checks expect.
        TWPCustomToolPanel p;
        p.SetColor(TColor(0x0000FF));
        c.setup(p);
        c.check(PaintedPanel(p));
    }
}

TEST_F(ToolPanelFixture, TheThemedPanelKeepsItsLinesOnScreen) {
    panel->SetBevelLines({wplTop});
    panel->resize(185, 41);
    // The fixture's panel keeps its default themed option here, and grab() paints it the way the
    // widget system does. The size is asserted next because a scaled screen would give a larger
    // image and shift the pixels.
    const QImage shot = panel->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(185, 41));
    // Rows 0 and 1 lie above the children, which start at row 4, so the combo box at this column
    // does not cover the line.
    EXPECT_EQ(shot.pixelColor(120, 0), ColorToQColor(clBtnShadow));
    EXPECT_EQ(shot.pixelColor(120, 1), QColor(Qt::white));
}

TEST_F(ToolPanelFixture, MoveableAndSizeablePanelsFollowTheMouse) {
    panel->setGeometry(10, 10, 185, 41);
    panel->Sizeable = true;
    // Positions are relative to the panel, and mapToGlobal is worked out anew for each event. Once
    // the panel has moved, the release therefore lies further along on the screen, and the
    // expected geometry also shows that releasing does not move it again.
    auto drag = [&](QPoint from, QPoint to) {
        QMouseEvent press(QEvent::MouseButtonPress, from, panel->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &press);
        QMouseEvent move(QEvent::MouseMove, to, panel->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, panel->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &release);
    };
    // Row 40 is the last of 41, so the press grips the bottom edge, and 20 pixels down give a
    // height of 61. The next drag does the same with column 184, the last of 185.
    drag({150, 40}, {150, 60});
    EXPECT_EQ(panel->geometry(), QRect(10, 10, 185, 61)) << "the bottom edge";
    drag({184, 20}, {204, 20});
    EXPECT_EQ(panel->geometry(), QRect(10, 10, 205, 61)) << "the right edge";
    // This point is clear of the children, the last of which ends at column 139 and row 25, and
    // away from the edges. The offset of 20 by 20 takes the corner from 10 to 30 and leaves the
    // size alone.
    drag({150, 30}, {170, 50});
    EXPECT_EQ(panel->geometry(), QRect(30, 30, 205, 61)) << "the free area moves";
    // Over a child nothing moves.
    drag({10, 10}, {40, 40});
    // The press at (10, 10) lies within the first button but was sent straight to the panel, so
    // the panel itself has to notice the child under the point.
    EXPECT_EQ(panel->geometry().topLeft(), QPoint(30, 30));
}

} // namespace
} // namespace verbora
