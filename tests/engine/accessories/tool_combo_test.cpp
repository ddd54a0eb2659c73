/*
 * Checks how the drop-down boxes fill their lists, report a choice and draw their items. The tests
 * open the real list view, press keys in it, and compare either an ordered event log or the calls
 * noted by a recording editor with what is expected, so a choice is followed from the highlighted
 * row through the closing list to the bound editor. Two tests replace the process-wide screen font
 * source and one the localisation hook; they put the old value back at their end, and the font
 * lists are freed after each change of source. The painting tests compare pixels or count inked
 * rows.
 */
#include "engine/accessories/tool_combo.h"

#include "engine/accessories/action_styles.h"
#include "engine/accessories/tool_combo_embedable.h"
#include "engine/layout/inplace_editors.h"

#include "dialog_test_fixture.h"
#include "engine/editor/set_mode_control.h"
#include "engine/editor/table_add_types.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_messages.h"
#include "gui_app_env.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace verbora {
namespace {

using testing::Pump;

// Returns the texts unchanged and in list order, so a comparison also covers the order and the
// leading blank of the size items.
QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items.append(box.itemText(i));
    return items;
}

// ---------------------------------------------------------------------------
// The drop-down protocol

// A box with three items whose events are written down in order.
class DropDownProtocol : public ::testing::Test {
public:
    void SetUp() override {
        box.addItems({"Alpha", "Beta", "Gamma"});
        // Starting on the middle row leaves a different row on either side, so a test can choose
        // another item (0 or 2) or the same one (1).
        box.setCurrentIndex(1);
        box.resize(120, 24);
        box.show();
        // The handlers are set after the box is filled, so nothing done above can reach the log.
        // The later three append the text that is current at the moment of the call, which shows
        // whether the new choice was already in place when the event was raised.
        box.OnDropDown = [this](TWPTBCustomCombo*) { log.append("dropdown"); };
        box.OnCloseUp = [this](TWPTBCustomCombo* b) { log.append("closeup:" + b->currentText()); };
        box.OnClick = [this](TWPTBCustomCombo* b) { log.append("click:" + b->currentText()); };
        box.OnChange = [this](TWPTBCustomCombo* b) { log.append("change:" + b->currentText()); };
    }
    // Opens the list and moves its highlight to row without choosing.
    void OpenAndPoint(int row) {
        box.showPopup();
        Pump(3);
        // A failure here ends just this helper; the calling test carries on with its next
        // statement.
        ASSERT_TRUE(box.PopupOpen());
        // This moves the current row of the list view, not of the box, whose own index stays as it
        // was until the list closes.
        box.view()->setCurrentIndex(box.model()->index(row, 0));
    }
    // Sends the key to the list view rather than the box, since the open list is what has to react
    // to Return and Escape.
    void Key(int key) {
        QTest::keyClick(box.view(), Qt::Key(key));
        Pump(3);
    }

    // These members are public because the cancel cases use box and Key through a DropDownProtocol
    // reference, and a derived test class could not reach protected members that way.
    TWPTBCombo box;
    QStringList log;
};

TEST_F(DropDownProtocol, AChoiceAppliesWhenTheListCloses) {
    OpenAndPoint(2);
    // The highlight is on row 2 by now, yet DropText and DropIndex still give the selection the
    // list was opened with: Beta at index 1.
    EXPECT_EQ(box.DropText(), QStringLiteral("Beta"));
    EXPECT_EQ(box.DropIndex(), 1);
    Key(Qt::Key_Return);
    EXPECT_FALSE(box.PopupOpen());
    EXPECT_FALSE(box.Cancelled());
    EXPECT_EQ(box.currentIndex(), 2);
    // A changed choice raises no close-up event, and both the click and the change already see
    // Gamma.
    EXPECT_EQ(log, (QStringList{"dropdown", "click:Gamma", "change:Gamma"}));
}

TEST_F(DropDownProtocol, ChoosingTheSameItemRaisesTheCloseUpBeforeTheClick) {
    OpenAndPoint(1);
    Key(Qt::Key_Return);
    // The change is raised even though the text stays Beta, so a handler must not take it as proof
    // of a new value. The close-up appears in this log but not in that of a changed choice.
    EXPECT_EQ(log, (QStringList{"dropdown", "closeup:Beta", "click:Beta", "change:Beta"}));
}

TEST_F(DropDownProtocol, CancellingRestoresTheSelectionAndAppliesNothing) {
    // Both ways of closing must end alike: the list is shut, Cancelled is set, the index is back
    // at 1 although row 0 was highlighted, and the opening is the sole event.
    struct Case {
        const char* how;
        std::function<void(DropDownProtocol&)> close;
    } const cases[] = {
        {"Escape", [](DropDownProtocol& t) { t.Key(Qt::Key_Escape); }},
        {"the list closed from outside",
         [](DropDownProtocol& t) {
             // Hides the popup window itself, with no key press and no call to hidePopup, so the
             // box has to notice the closing on its own.
             t.box.view()->window()->hide();
             Pump(3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The cases share one box, so the log and the selection are reset before each.
        log.clear();
        box.setCurrentIndex(1);
        OpenAndPoint(0);
        c.close(*this);
        EXPECT_FALSE(box.PopupOpen());
        EXPECT_TRUE(box.Cancelled());
        EXPECT_EQ(box.currentIndex(), 1);
        EXPECT_EQ(log, QStringList{"dropdown"});
    }
}

TEST_F(DropDownProtocol, ASelectionChangeWithTheListClosedAppliesNothing) {
    box.setFocus();
    // With the list closed, Down moves the selection from 1 to 2 straight away. The handlers stay
    // silent because they belong to a choice made in the open list.
    QTest::keyClick(&box, Qt::Key_Down);
    Pump(3);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_TRUE(log.isEmpty());
}

// ---------------------------------------------------------------------------
// Item lists of the stand-alone box

TEST(ComboBoxItems, FixedListsOfTheirStyles) {
    struct Case {
        TWPComboBoxStyle style;
        QStringList items;
        // A value of -1 means that the selection is not checked, not that none is expected.
        int selected;
    } const cases[] = {
        {cbsParAlignment, {"Left", "Center", "Right", "Justified"}, 0},
        {cbsHtmlFontSize, {" 8", " 10", " 12", " 14", " 18", " 24", " 36"}, -1},
        {cbsColor,
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        // No editor is bound here, so the colour style falls back to the sixteen numbered entries.
        TWPComboBox box;
        box.SetComboBoxStyle(c.style);
        EXPECT_EQ(Items(box), c.items);
        if (c.selected >= 0) {
            EXPECT_EQ(box.currentIndex(), c.selected);
        }
    }
    TWPComboBox sizes;
    sizes.SetComboBoxStyle(cbsFontSize);
    // The count and both ends fit one item per whole size from 6 to 72: 72 - 6 + 1 = 67. The items
    // have one leading blank whether they have one digit or two.
    ASSERT_EQ(sizes.count(), 67);
    EXPECT_EQ(sizes.itemText(0), QStringLiteral(" 6"));
    EXPECT_EQ(sizes.itemText(66), QStringLiteral(" 72"));
}

TEST(ComboBoxItems, IndexOfComparesTrimmedTextIgnoringCase) {
    TWPComboBox box;
    box.addItems({" 8", "Liberation Sans", " 10"});
    // The size items begin with a blank, so a lookup by plain number depends on the trimming: "10"
    // finds " 10" at row 2.
    EXPECT_EQ(box.IndexOf(QStringLiteral("10")), 2);
    EXPECT_EQ(box.IndexOf(QStringLiteral("liberation sans")), 1);
    // The whole text has to match; the beginning of a name is not enough.
    EXPECT_EQ(box.IndexOf(QStringLiteral("Liberation")), -1);
}

TEST(ComboBoxItems, TrueTypeListDropsFacesThatDoNotQualify) {
    const TWPScreenFontSource saved = WPScreenFontSource();
    const QString sans = TestSansFamily();
    // A made-up family name, which the plain font list must show because the source names it, and
    // the TrueType list must leave out.
    const QString missing = QStringLiteral("Kesto Nirgends Sans");
    // The lambda refers to the local strings, so it must be replaced before this test returns; a
    // later call would read destroyed objects.
    WPScreenFontSource() = [&] { return QStringList{missing, sans}; };
    // Freed after the source is swapped, and again after it is restored, so that no list built
    // from the other source is used.
    FreeFontLists();
    TWPComboBox all, trueType;
    all.SetComboBoxStyle(cbsScreenFonts);
    trueType.SetComboBoxStyle(cbsTrueTypeFonts);
    EXPECT_EQ(Items(all), (QStringList{missing, sans}));
    EXPECT_EQ(Items(trueType), QStringList{sans});
    EXPECT_EQ(trueType.FixedCount(), 1);
    WPScreenFontSource() = saved;
    FreeFontLists();
}

// ---------------------------------------------------------------------------
// Bound to an editor

// A rich-text editor that writes down the choices the boxes apply.
class RecordingRichText : public TWPCustomRichText {
public:
    struct Call {
        TWpSelNr Typ;
        int32_t num;
        QString str;
        QObject* Sender;
    };
    std::vector<Call> Calls;
    // Notes the call and does not hand it to the base class, so a recorded choice leaves the
    // document as it was. Typ comes as a reference and is stored as a copy, which keeps the value
    // it had at this moment.
    void OnToolBarSelection(QObject* Sender, TWpSelNr& Typ, int32_t num,
                            const QString& str) override {
        Calls.push_back({Typ, num, str, Sender});
    }
};

class BoundComboBox : public ::testing::Test {
protected:
    void SetUp() override {
        edit = testing::ShownEditor::Make<RecordingRichText>();
        testing::FillAndFormat(*edit, {QStringLiteral("text")}, 12240, 15840, &device);
    }
    // Members are destroyed in reverse order, so edit goes first, while the measuring device
    // handed to FillAndFormat and the two units still exist. Keep edit last.
    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<RecordingRichText> edit;
};

TEST_F(BoundComboBox, Message47105BindsTheEditorAndReadsItsState) {
    TWPComboBox box;
    box.SetComboBoxStyle(cbsHtmlFontSize);
    // Row 1 is " 10", while the size of 14 set below would be row 3. An index that is still 1
    // after binding therefore shows that the box did not follow the editor.
    box.setCurrentIndex(1);
    edit->CurrAttr()->SetSize(14);
    // The message carries the editor as a plain integer. The cast to the base class has to come
    // first, because once the pointer is an integer no conversion can adjust its address.
    box.PerformAll(WPPerformSetEditor, 0, intptr_t(static_cast<TWPCustomRtfEdit*>(edit.get())));
    EXPECT_EQ(box.RtfEdit(), edit.get());
    // The html sizes are no style that reads the editor.
    EXPECT_EQ(box.currentIndex(), 1);
    // Changing the style keeps the binding, so the update below reads the size from the same
    // editor.
    box.SetComboBoxStyle(cbsFontSize);
    box.UpdateFromEditor();
    EXPECT_EQ(box.currentText(), QStringLiteral(" 14"));
    // Zero in place of the pointer unbinds the box.
    box.PerformAll(WPPerformSetEditor, 0, 0);
    EXPECT_EQ(box.RtfEdit(), nullptr);
    // A plain tool combo box is bound the same way.
    TWPTBCombo plain;
    plain.PerformAll(WPPerformSetEditor, 0, intptr_t(static_cast<TWPCustomRtfEdit*>(edit.get())));
    EXPECT_EQ(plain.RtfEdit(), edit.get());
}

TEST_F(BoundComboBox, UpdateFromEditorPerStyle) {
    edit->CurrAttr()->SetFontName(QStringLiteral("Liberation Serif"));
    // The text colour and the background colour get different numbers, so a box that read the
    // wrong one would be caught.
    edit->CurrAttr()->SetColor(2);
    edit->CurrAttr()->SetBKColor(3);
    struct Case {
        TWPComboBoxStyle style;
        // A null string stands for a box with no selected item; the check below turns a negative
        // index into the same value.
        QString selected;
    } const cases[] = {
        {cbsAnyFonts, QStringLiteral("Liberation Serif")},
        {cbsColor, QStringLiteral("2")},
        {cbsBKColor, QStringLiteral("3")},
        {cbsParColor, QStringLiteral("0")},
        {cbsStandard, QString()},
        {cbsFontSizeManual, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        TWPComboBox box;
        box.SetComboBoxStyle(c.style);
        box.SetRtfEdit(edit.get());
        box.UpdateFromEditor();
        // An index of -1 is mapped to a null string first, so that the check does not depend on
        // what currentText gives without a selection.
        EXPECT_EQ(box.currentIndex() >= 0 ? box.currentText() : QString(), c.selected);
    }
}

TEST_F(BoundComboBox, AFractionalSizeIsInsertedAfterItsWholeSize) {
    TWPComboBox box;
    box.SetComboBoxStyle(cbsFontSize);
    box.SetRtfEdit(edit.get());
    edit->CurrAttr()->SetSize(10.5);
    box.UpdateFromEditor();
    // Trimmed texts are compared whole, so this finds " 10" at row 4 and not the new " 10,5",
    // which is expected right behind it at row 5. The item is written with a comma.
    const int ten = box.IndexOf(QStringLiteral("10"));
    ASSERT_GE(ten, 0);
    EXPECT_EQ(box.itemText(ten + 1), QStringLiteral(" 10,5"));
    EXPECT_EQ(box.currentIndex(), ten + 1);
    // Once there, it is selected and not inserted again.
    box.setCurrentIndex(0);
    box.UpdateFromEditor();
    EXPECT_EQ(box.currentIndex(), ten + 1);
    // The 67 whole sizes plus the one inserted size; a second insertion would give 69.
    EXPECT_EQ(box.count(), 68);
}

TEST_F(BoundComboBox, ClickMapsEveryStyleToItsKind) {
    struct Case {
        TWPComboBoxStyle style;
        // For the size styles num is the number shown by the row: row 4 of the sizes from 6 is 10,
        // and row 2 of the html sizes is 12. For the colours and the alignment it is the row
        // itself, and for the name styles it stays 0.
        int row;
        TWpSelNr typ;
        int32_t num;
        // An asterisk stands for the text of the chosen row, which depends on the fonts and styles
        // present; a null string means that no text is passed.
        QString str;
    } const cases[] = {
        {cbsFontSize, 4, vuvSize, 10, QString()},
        {cbsHtmlFontSize, 2, vuvSize, 12, QString()},
        {cbsColor, 5, vuvColor, 5, QString()},
        {cbsBKColor, 3, vuvBkColor, 3, QString()},
        {cbsParColor, 7, vuvParColor, 7, QString()},
        {cbsParAlignment, 3, vuvParAlign, 3, QString()},
        {cbsScreenFonts, 0, vuvName, 0, QStringLiteral("*")},
        {cbsStyleNames, 0, vuvStyleNames, 0, QStringLiteral("*")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        QWidget host;
        // The box is declared after its parent and so is destroyed first, which takes it out of
        // the host's children before the host would delete them. The host is needed because the
        // editor is told the parent, not the box, as Sender.
        TWPComboBox box(&host);
        box.SetRtfEdit(edit.get());
        box.SetComboBoxStyle(c.style);
        ASSERT_GT(box.count(), c.row);
        edit->Calls.clear();
        // The row is selected before the list opens, so this chooses the item that is already
        // current. That must reach the editor too, and exactly once.
        box.setCurrentIndex(c.row);
        box.showPopup();
        Pump(3);
        box.view()->setCurrentIndex(box.model()->index(c.row, 0));
        QTest::keyClick(box.view(), Qt::Key_Return);
        Pump(3);
        ASSERT_EQ(edit->Calls.size(), 1u);
        EXPECT_EQ(edit->Calls[0].Typ, c.typ);
        EXPECT_EQ(edit->Calls[0].num, c.num);
        EXPECT_EQ(edit->Calls[0].str, c.str == "*" ? box.itemText(c.row) : c.str);
        EXPECT_EQ(edit->Calls[0].Sender, &host);
        // With DontApplyChanges the choice stays in the box.
        box.DontApplyChanges = true;
        edit->Calls.clear();
        box.showPopup();
        Pump(3);
        QTest::keyClick(box.view(), Qt::Key_Return);
        Pump(3);
        EXPECT_TRUE(edit->Calls.empty());
    }
    // The standard box applies nothing.
    TWPComboBox standard;
    standard.addItems({"a", "b"});
    // The box has items and an editor, so the style is what keeps the choice from being applied.
    standard.SetRtfEdit(edit.get());
    edit->Calls.clear();
    standard.showPopup();
    Pump(3);
    QTest::keyClick(standard.view(), Qt::Key_Return);
    Pump(3);
    EXPECT_TRUE(edit->Calls.empty());
}

TEST_F(BoundComboBox, ColourItemsComeFromTheDocumentsColourTable) {
    TWPComboBox box;
    box.SetRtfEdit(edit.get());
    box.SetComboBoxStyle(cbsColor);
    ASSERT_GT(edit->TextColorCount(), 0);
    EXPECT_EQ(box.count(), edit->TextColorCount());
    // With a document the item data holds the colour itself.
    EXPECT_EQ(box.itemData(2).value<QColor>(), ColorToQColor(edit->GetTextColor(2)));
    // An editor without document, so without format tables, lists the
    // standard palette.
    TWPCustomRichText bare;
    ASSERT_EQ(bare.TextColorCount(), 0);
    TWPComboBox plain;
    plain.SetRtfEdit(&bare);
    plain.SetComboBoxStyle(cbsBKColor);
    EXPECT_EQ(plain.count(), 16);
    // For the standard palette the item data holds the index instead of a colour, so code that
    // reads it has to expect both kinds.
    EXPECT_EQ(plain.itemData(15).toInt(), 15);
    plain.UpdateFromEditor();
    QImage img(80, 20, QImage::Format_ARGB32);
    QPainter p(&img);
    // The image was not cleared, so the pixel below is meaningful just because the swatch covers
    // it. (40, 10) is the middle of the 80 by 20 item, and the mask drops the alpha byte.
    EXPECT_TRUE(plain.PaintItem(p, QRect(0, 0, 80, 20), 1, false, false));
    p.end();
    // Colour 1 of the standard palette is red.
    EXPECT_EQ(img.pixel(40, 10) & 0xFFFFFF, 0xFF0000u);
}

// The style list with previews, written to /tmp/accessories_png.
TEST_F(BoundComboBox, StylePreviewPaintsTheStylesParagraph) {
    // Measured with the fonts' own metrics, as the program measures.
    auto real = testing::ShownEditor::Make<TWPCustomRichText>();
    testing::FillAndFormat(*real, {QStringLiteral("text")}, 12240, 15840);
    TWPRTFStyleCollection* styles = real->GetRTData()->RTFProps()->ParStyles();
    TWPTextStyle* big = styles->AddStyle(QStringLiteral("Gross"));
    ASSERT_NE(big, nullptr);
    // The attribute counts hundredths of a point, so 2400 is 24 points.
    big->ASet(WPAT_CharFontSize, 2400);
    big->ASet(WPAT_CharStyleON, 1);
    big->ASet(WPAT_CharStyleMask, 1);
    TWPComboBox box;
    box.SetRtfEdit(real.get());
    // Set after the style was added and the editor bound, because the list is filled from the
    // document's styles and is searched right below.
    box.SetComboBoxStyle(cbsStyleNamesEx);
    const int row = box.IndexOf(QStringLiteral("Gross"));
    ASSERT_GE(row, 0);
    QImage img(200, 60, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved and read. The style's item
        // goes into rows 0 to 39 and item 0 into rows 40 to 59, so they can be measured apart.
        QPainter p(&img);
        ASSERT_TRUE(box.PaintItem(p, QRect(0, 0, 200, 40), row, false, false));
        ASSERT_TRUE(box.PaintItem(p, QRect(0, 40, 200, 20), 0, false, false));
    }
    QDir().mkpath(QStringLiteral("/tmp/accessories_png"));
    img.save(QStringLiteral("/tmp/accessories_png/style_preview_items.png"));
    // Counts the pixel rows in the band from top up to, but not including, bottom that hold at
    // least one dark pixel. Leaving the inner loop at the first hit keeps a row from being counted
    // twice.
    auto inkRows = [&img](int top, int bottom) {
        int rows = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 100) {
                    ++rows;
                    break;
                }
        return rows;
    };
    // The 24-point preview is far taller than the plain text of an item
    // without style.
    EXPECT_GT(2 * inkRows(0, 40), 3 * inkRows(40, 60));
    // The ratio above asks for more than one and a half times the height in whole numbers: with 10
    // plain rows, 15 would fail (30 > 30) and 16 pass (32 > 30). An empty plain band would satisfy
    // it too easily, so ink is required here.
    EXPECT_GT(inkRows(40, 60), 0);
}

TEST_F(BoundComboBox, AnEditorDestroyedWhileBoundLeavesTheBoxWorking) {
    TWPComboBox box;
    box.SetComboBoxStyle(cbsColor);
    box.SetRtfEdit(edit.get());
    // The box holds no ownership of the editor, so it has to drop its pointer when the editor goes
    // away.
    edit.reset();
    EXPECT_EQ(box.RtfEdit(), nullptr);
    box.UpdateFromEditor();
    box.showPopup();
    Pump(3);
    // With no editor left, opening the list shows the sixteen standard colours.
    EXPECT_EQ(box.count(), 16);
    QTest::keyClick(box.view(), Qt::Key_Return);
    Pump(3);
    QImage img(box.size(), QImage::Format_ARGB32);
    // The picture is not compared; painting has to work without the editor.
    box.render(&img);
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// ---------------------------------------------------------------------------
// The colour fields' control

class RecordingColorField : public TVerboraInplaceColorEdit {
public:
    using TVerboraInplaceColorEdit::TVerboraInplaceColorEdit;
    // Counts the notification and keeps the sender's address without calling the base class.
    void DataWasChanged(void* Sender) override {
        ++Changes;
        LastSender = Sender;
    }
    int Changes = 0;
    void* LastSender = nullptr;
};

TEST(EmbedableColorCombo, AnActivatedColourFieldGetsTheColourBoxAndHearsItsChanges) {
    VerboraComboEmbedableStartup();
    RecordingColorField field(WPPAROBJ_INPLACEDITOR);
    TWPParagraphObjMessage m;
    m.Msg = WPINPL_WM_MOUSEMOVE;
    // The control comes into being through this mouse message, so it has to be handled before
    // Control is asked for.
    field.HandleMessage(m);
    auto* control = dynamic_cast<TWPEmbedableVerboraCombobox*>(field.Control());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetOwnerEditor(), &field);
    EXPECT_EQ(control->ComboBoxStyle(), cbsColor);
    EXPECT_EQ(control->count(), 16);
    control->setGeometry(0, 0, 80, 24);
    control->show();
    // Choosing colour 5 reaches the field once; a cancelled list does not.
    auto choose = [control](int row, int key) {
        // Opens the list, highlights the row and ends with the given key, so the same steps serve
        // for choosing and for cancelling.
        control->showPopup();
        Pump(3);
        control->view()->setCurrentIndex(control->model()->index(row, 0));
        QTest::keyClick(control->view(), Qt::Key(key));
        Pump(3);
    };
    choose(5, Qt::Key_Return);
    EXPECT_EQ(control->currentText(), QStringLiteral("5"));
    EXPECT_EQ(field.Changes, 1);
    // Sender is an untyped pointer, and its address can depend on the base class it was converted
    // from. The comparison therefore converts the control to QWidget first.
    EXPECT_EQ(field.LastSender, static_cast<QWidget*>(control));
    choose(7, Qt::Key_Escape);
    EXPECT_EQ(control->currentText(), QStringLiteral("5"));
    EXPECT_EQ(field.Changes, 1);
    // Arranged for a field 26 pixels high its text is 20 pixels high.
    control->ArrangeControl(nullptr, false, 0, 0, 100, 26);
    EXPECT_EQ(control->font().pixelSize(), 20);
    field.NeedEditor(false);
    // Shutdown has to undo both registrations: the control class can no longer be found by its
    // name, and the colour style setter is empty.
    VerboraComboEmbedableShutdown();
    EXPECT_FALSE(FindInplaceControlClass(QString::fromLatin1(kControlVerboraCombobox)));
    EXPECT_FALSE(WPInplaceColorStyleSetter());
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// The hook is a plain function pointer and cannot carry state, so the count lives in a global.
int g_localized = 0;
void CountLocalize() {
    ++g_localized;
}

TEST(ToolCombosUnit, LocalisationOnlyPassesTheCallOn) {
    const TWPLocalizeProc saved = WPLocalizeActionHook();
    // The counter must be in place before startup, because startup puts its own function into the
    // hook and passes calls on to the one it found there. Shutdown then brings the counter back,
    // which the end of the test checks.
    SetWPLocalizeActionHook(&CountLocalize);
    VerboraToolCombosStartup();
    EXPECT_EQ(WPLocalizeActionHook(), &LocalizeAllToolCombos);
    g_localized = 0;
    TWPComboBox box;
    box.SetComboBoxStyle(cbsParAlignment);
    // Taken before the call to show that localising leaves the list of an existing box alone.
    const QStringList before = Items(box);
    LocalizeAllToolCombos();
    EXPECT_EQ(g_localized, 1);
    EXPECT_EQ(Items(box), before);
    VerboraToolCombosShutdown();
    EXPECT_EQ(WPLocalizeActionHook(), &CountLocalize);
    SetWPLocalizeActionHook(saved);
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// Closed boxes of several styles side by side, written to
// /tmp/accessories_png for a look: the font box with the TrueType mark,
// the size, the colour swatch, the paragraph colour with its line.
TEST(ComboBoxLooks, ClosedBoxesShowTheirCurrentItem) {
    const TWPScreenFontSource saved = WPScreenFontSource();
    // One known family makes row 0 of the font box predictable.
    WPScreenFontSource() = [] { return QStringList{TestSansFamily()}; };
    FreeFontLists();
    QWidget host;
    host.resize(520, 34);
    host.setAutoFillBackground(true);
    // Declared after the host, so the boxes are gone before their parent is destroyed.
    TWPComboBox font(&host), size(&host), colour(&host), par(&host);
    font.SetComboBoxStyle(cbsScreenFonts);
    font.setCurrentIndex(0);
    size.SetComboBoxStyle(cbsFontSize);
    size.setCurrentIndex(size.IndexOf(QStringLiteral("12")));
    colour.SetComboBoxStyle(cbsColor);
    colour.setCurrentIndex(2);
    par.SetComboBoxStyle(cbsParColor);
    par.setCurrentIndex(4);
    font.setGeometry(5, 5, 200, 24);
    size.setGeometry(210, 5, 80, 24);
    colour.setGeometry(295, 5, 100, 24);
    par.setGeometry(400, 5, 100, 24);
    host.show();
    Pump(3);
    const QImage img = host.grab().toImage();
    QDir().mkpath(QStringLiteral("/tmp/accessories_png"));
    img.save(QStringLiteral("/tmp/accessories_png/combo_boxes_closed.png"));
    // Colour 2 of the standard palette (green) fills the colour box's swatch
    // and colour 4 (yellow) the paragraph box's.
    const QRect c = colour.geometry();
    EXPECT_EQ(img.pixel(c.left() + 20, c.center().y()) & 0xFFFFFF, 0x008000u);
    const QRect p = par.geometry();
    // Sampled 8 pixels below the top of a box 24 high, to stay on the plain colour above the line
    // that this style draws.
    EXPECT_EQ(img.pixel(p.left() + 20, p.top() + 8) & 0xFFFFFF, 0xFFFF00u);
    WPScreenFontSource() = saved;
    FreeFontLists();
}

} // namespace
} // namespace verbora
