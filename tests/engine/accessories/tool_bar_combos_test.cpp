// The toolbar with its combo boxes: which boxes a configuration makes,
// their sizes by the button height, what a choice in them reports and how
// the editor's reports are shown in them.
#include "../editor/rtf_edit_fixture.h"
#include "recording_message_presenter.h"

#include "engine/accessories/accessories_startup.h"
#include "engine/accessories/action_styles.h"
#include "engine/accessories/language_control.h"
#include "engine/accessories/localization_interface.h"
#include "engine/accessories/tool_bar.h"
#include "engine/accessories/tool_combo_toolbar.h"
#include "engine/editor/rich_text.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_messages.h"
#include "platform/numbers.h"

#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::LayoutUnit;
using testing::Pump;

// Stands in for the editor behind the toolbar and notes each choice as "kind text number". The
// tests build the same string in the toolbar's own handler, so the two lists can be compared
// directly.
class ChoiceRecordingRichText : public TWPCustomRichText {
public:
    using TWPCustomRichText::TWPCustomRichText;
    QStringList Choices;
    // Does not call the base class, so a choice is noted here without being applied to the text.
    void OnToolBarSelection(QObject*, TWpSelNr& Typ, int32_t num, const QString& str) override {
        Choices << QStringLiteral("%1 %2 %3").arg(int(Typ)).arg(str).arg(num);
    }
};

// The form owns the toolbar and the editor as their Qt parent, which is why both are plain
// pointers that nobody deletes. The accessories have to be started before the toolbar is made.
class ToolbarCombosFixture : public ::testing::Test {
protected:
    ToolbarCombosFixture() {
        VerboraAccessoriesStartup();
        form = std::make_unique<QWidget>();
        form->resize(900, 400);
        bar = new TWPToolbar(form.get());
        bar->AutoEnabling = false;
        bar->resize(800, 31);
        editor = new ChoiceRecordingRichText(form.get());
        editor->setGeometry(0, 120, 400, 250);
        form->show();
        Pump();
    }
    ~ToolbarCombosFixture() override {
        // The widgets must go before the accessories are shut down. Left to the member's own
        // destructor, the form would be deleted only after this body had finished.
        form.reset();
        SetWPLocalizationInterface(nullptr);
        VerboraAccessoriesShutdown();
    }
    // Gives access to the members that only the toolbar's own box class has, such as Tag and
    // ItemHeight. The result is null when the configuration made no box of that kind.
    TWPTBCombo* Box(TWPToolCombo kind) const { return dynamic_cast<TWPTBCombo*>(bar->Combo(kind)); }

    EditingEngineUnit unit;
    LayoutUnit layout;
    kesto::test::TRecordingMessagePresenter messages;
    kesto::test::ScopedMessagePresenter scoped{&messages};
    std::unique_ptr<QWidget> form;
    TWPToolbar* bar = nullptr;
    ChoiceRecordingRichText* editor = nullptr;
};

TEST_F(ToolbarCombosFixture, TheCodesMakeTheirBoxesInTheStringsOrder) {
    bar->SetConfigString(QStringLiteral("1a1b|1cB4"));
    const std::vector<QWidget*> list = bar->ConfigurationList();
    // This has to stop the test on failure, since the entries are indexed below. The fourth entry
    // comes from B4, which is none of the three boxes compared here.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], bar->GetStyleBox());
    EXPECT_EQ(list[1], bar->GetFontBox());
    EXPECT_EQ(list[2], bar->GetSizeBox());
    // The item lists are the boxes' own: a size added to the list is offered.
    ASSERT_NE(bar->GetSizeItems(), nullptr);
    EXPECT_EQ(bar->GetSizeItems()->rowCount(), bar->GetSizeBox()->count());
    const int sizes = bar->GetSizeBox()->count();
    bar->GetSizeItems()->insertRow(sizes);
    bar->GetSizeItems()->setData(bar->GetSizeItems()->index(sizes, 0), QStringLiteral(" 99"));
    EXPECT_EQ(bar->GetSizeBox()->itemText(sizes), QStringLiteral(" 99"));
    EXPECT_EQ(bar->GetFontItems(), bar->GetFontBox()->model());
    EXPECT_EQ(bar->GetStyleItems(), bar->GetStyleBox()->model());
    // The bar character in the string stands before 1c, so it is the size box that carries the
    // extra space.
    EXPECT_EQ(dynamic_cast<TWPToolChild*>(list[2])->AddSpace, 1);
    EXPECT_EQ(Box(TWPToolCombo::Style)->Tag, 4);
    EXPECT_EQ(Box(TWPToolCombo::FontName)->Tag, 1);
    // Side by side in that order, the separator's gap before the size box.
    EXPECT_LT(list[0]->x(), list[1]->x());
    // QRect::right() is x + width - 1, hence the extra 1: a box at 100 with width 120 has its
    // right edge at 219, and a neighbour at 220 has a gap of 0.
    EXPECT_EQ(list[2]->x() - list[1]->geometry().right() - 1, bar->WidthBetweenGroups());
    // Boxes the string no longer names go.
    QPointer<QComboBox> style = bar->GetStyleBox();
    bar->SetConfigString(QStringLiteral("1bB4"));
    // QPointer turns null when its object is destroyed. No events are pumped in between, so the
    // box has to be deleted within SetConfigString and not just hidden or scheduled for deletion.
    EXPECT_TRUE(style.isNull());
    EXPECT_NE(bar->GetFontBox(), nullptr);
    // The colour codes make buttons, or boxes with the standard drop-downs.
    bar->SetConfigString(QStringLiteral("1d"));
    EXPECT_NE(bar->GetIcon(0, 256, 22), nullptr);
    EXPECT_EQ(bar->Combo(TWPToolCombo::TextColor), nullptr);
    // The switch alone has to rebuild the toolbar from the string already set: the button goes and
    // the box takes its place.
    bar->SetStandardColorDropdowns(true);
    EXPECT_EQ(bar->GetIcon(0, 256, 22), nullptr);
    ASSERT_NE(Box(TWPToolCombo::TextColor), nullptr);
    EXPECT_EQ(Box(TWPToolCombo::TextColor)->Tag, 3);
}

TEST_F(ToolbarCombosFixture, ElementSetsMakeTheWantedBoxes) {
    bar->Setsel_ListBoxes({SelStyle, SelFontSize});
    EXPECT_NE(bar->GetStyleBox(), nullptr);
    EXPECT_NE(bar->GetSizeBox(), nullptr);
    EXPECT_EQ(bar->GetFontBox(), nullptr);
    EXPECT_EQ(bar->GetFontItems(), nullptr);
    bar->SetShowAllElements(wpButtonsAndLists);
    // Kinds 0 to 2 get a box at once; the ones from 3 on stay without until the standard colour
    // drop-downs are switched on.
    for (int k = 0; k < kToolComboCount; ++k)
        EXPECT_EQ(bar->Combo(TWPToolCombo(k)) != nullptr, k < 3) << k;
    bar->SetStandardColorDropdowns(true);
    for (int k = 0; k < kToolComboCount; ++k)
        EXPECT_NE(bar->Combo(TWPToolCombo(k)), nullptr) << k;
    // The boxes stand left of the buttons on the first row.
    const int boxesEnd = bar->Combo(TWPToolCombo::ParColor)->geometry().right();
    // Slots are counted from 1, so this is the first button.
    EXPECT_GT(bar->Slot(1).Face->x(), boxesEnd);
}

TEST_F(ToolbarCombosFixture, TheButtonHeightSizesTheBoxes) {
    bar->SetShowAllElements(wpButtonsAndLists);
    bar->SetStandardColorDropdowns(true);
    // At height 30 the wide toolbar gives 2 * 30 = 60 and 4 * 30 = 120. A toolbar of width 150
    // limits the boxes to a third and a half of itself, 50 and 75. At height 20 the wide one gives
    // 40 and 80.
    struct Case {
        int toolbarWidth, height, sizeWidth, fontWidth;
    } const cases[] = {
        {800, 30, 60, 120},
        {150, 30, 50, 75},
        {800, 20, 40, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolbarWidth * 100 + c.height);
        bar->resize(c.toolbarWidth, bar->height());
        // The second case has the same height as the first. Going by way of height + 1 gives the
        // setter a real change each time, so the widths are worked out again for the new toolbar
        // width.
        bar->SetButtonHeight(c.height + 1);
        bar->SetButtonHeight(c.height);
        EXPECT_EQ(bar->GetSizeBox()->width(), c.sizeWidth);
        EXPECT_EQ(bar->GetFontBox()->width(), c.fontWidth);
        // The items take four fifths of the button height: 24 for 30 and 16 for 20.
        for (int k = 0; k < kToolComboCount; ++k)
            EXPECT_EQ(Box(TWPToolCombo(k))->ItemHeight(), kesto::platform::MulDiv(c.height, 4, 5));
        EXPECT_EQ(bar->Slot(1).Face->size(), QSize(c.height, c.height));
    }
}

TEST_F(ToolbarCombosFixture, AChoiceReportsItsKindAndValue) {
    bar->SetConfigString(QStringLiteral("1a1b1c"));
    bar->SetStandardColorDropdowns(true);
    bar->SetConfigString(QStringLiteral("1a1b1c1d1e1f"));
    bar->SetRTFedit(editor);
    QStringList seen;
    bar->OnSelection = [&](QObject* sender, TWpSelNr& typ, const QString& str, int32_t num) {
        EXPECT_EQ(sender, bar);
        seen << QStringLiteral("%1 %2 %3").arg(int(typ)).arg(str).arg(num);
    };
    // Selects the text and appends it first if the box lacks it, so the cases can use entries such
    // as "gross" that no list needs to offer.
    auto choose = [](QComboBox* box, const QString& text) {
        int i = box->findText(text);
        if (i < 0) {
            box->addItem(text);
            i = box->count() - 1;
        }
        box->setCurrentIndex(i);
    };
    // The report is kind, text and number. A size or colour text is turned into its number, with 1
    // for a size and 0 for a colour that is no number. The text keeps its leading blank, which is
    // why " 14" shows two blanks in the report.
    struct Case {
        TWPToolCombo kind;
        const char* text;
        const char* reported;
    } const cases[] = {
        {TWPToolCombo::FontName, "Liberation Serif", "1 Liberation Serif 0"},
        {TWPToolCombo::FontSize, " 14", "2  14 14"},
        {TWPToolCombo::FontSize, "gross", "2 gross 1"},
        {TWPToolCombo::TextColor, "5", "3 5 5"},
        {TWPToolCombo::TextColor, "rot", "3 rot 0"},
        {TWPToolCombo::Background, "2", "4 2 2"},
        {TWPToolCombo::ParColor, "7", "10 7 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        seen.clear();
        editor->Choices.clear();
        QComboBox* box = bar->Combo(c.kind);
        choose(box, QString::fromUtf8(c.text));
        // The click handler is what reports. Exactly one entry is expected, so selecting the item
        // beforehand must not report as well.
        bar->ControlClick(box);
        EXPECT_EQ(seen, QStringList{QString::fromUtf8(c.reported)});
        EXPECT_EQ(editor->Choices, seen);
    }
    // The style box reports the item index.
    QComboBox* style = bar->GetStyleBox();
    style->clear();
    style->addItems(
        {QStringLiteral("<default>"), QStringLiteral("Normal"), QStringLiteral("Titel")});
    style->setCurrentIndex(2);
    seen.clear();
    bar->ControlClick(style);
    EXPECT_EQ(seen, QStringList{"5 Titel 2"});
    // A handler that sets vuvNone keeps the editor out.
    bar->OnSelection = [](QObject*, TWpSelNr& typ, const QString&, int32_t) { typ = vuvNone; };
    editor->Choices.clear();
    bar->ControlClick(style);
    EXPECT_TRUE(editor->Choices.isEmpty());
}

TEST_F(ToolbarCombosFixture, ALinkedLineEditTakesTheChosenFontName) {
    auto* linked = new QLineEdit(form.get());
    linked->setObjectName(QStringLiteral("Muster"));
    bar->SetConfigString(QStringLiteral("1bB4"));
    // The line edit is found by its object name. It takes the chosen name as the family of its
    // font, not as its text.
    bar->UpdateObjectName = QStringLiteral("Muster");
    QComboBox* font = bar->GetFontBox();
    font->addItem(QStringLiteral("Liberation Mono"));
    font->setCurrentIndex(font->count() - 1);
    bar->ControlClick(font);
    EXPECT_EQ(linked->font().family(), QStringLiteral("Liberation Mono"));
}

TEST_F(ToolbarCombosFixture, TheEditorsReportsSelectInTheBoxes) {
    bar->SetStandardColorDropdowns(true);
    bar->SetConfigString(QStringLiteral("1a1b1c1d"));
    bar->SetRTFedit(editor);
    // Sizes: a missing size goes in its place.
    QComboBox* size = bar->GetSizeBox();
    size->clear();
    size->addItems({QStringLiteral(" 12"), QStringLiteral(" 14")});
    // 13 belongs between 12 and 14, so it is inserted at index 1 as " 13", with the leading blank
    // of the other entries, and selected.
    bar->UpdateSelection(vuvSize, QString(), 13);
    EXPECT_EQ(size->count(), 3);
    EXPECT_EQ(size->itemText(1), QStringLiteral(" 13"));
    EXPECT_EQ(size->currentIndex(), 1);
    // Font names: a missing one is appended.
    QComboBox* font = bar->GetFontBox();
    const int fonts = font->count();
    bar->UpdateSelection(vuvName, QStringLiteral("Keine Schrift"), 0);
    EXPECT_EQ(font->count(), fonts + 1);
    EXPECT_EQ(font->currentText(), QStringLiteral("Keine Schrift"));
    EXPECT_EQ(bar->LastFontName(), QStringLiteral("Keine Schrift"));
    // A name of blanks only clears the selection and is not appended as an entry.
    bar->UpdateSelection(vuvName, QStringLiteral("  "), 0);
    EXPECT_EQ(font->currentIndex(), -1);
    // Colours within the palette only.
    TWPRTFProps* props = bar->RTFProps();
    ASSERT_NE(props, nullptr);
    QComboBox* colour = bar->Combo(TWPToolCombo::TextColor);
    FillColorItems(editor, colour);
    colour->setCurrentIndex(0);
    // The count is one past the last valid colour index, so the report is ignored and entry 0
    // stays selected. Index 2 is valid and selects the entry with the text "2".
    bar->UpdateSelection(vuvColor, QString(), props->ColorTableCount());
    EXPECT_EQ(colour->currentIndex(), 0);
    bar->UpdateSelection(vuvColor, QString(), 2);
    EXPECT_EQ(colour->currentText(), QStringLiteral("2"));
    // Styles: blank is "<default>", a new name refills the list.
    TWPRTFStyleCollection* styles = editor->ParStyles();
    ASSERT_NE(styles, nullptr);
    QComboBox* style = bar->GetStyleBox();
    bar->UpdateSelection(vuvTyp, QString(), 0);
    EXPECT_EQ(style->currentText(), GetEngineMessage(meUndefinedStyle));
    // The style is added when the box already has its entries, so the name can be shown only if
    // the list is filled anew.
    styles->AddStyle(QStringLiteral("Zeugnistext"));
    bar->UpdateSelection(vuvTyp, QStringLiteral("Zeugnistext"), 0);
    EXPECT_EQ(style->currentText(), QStringLiteral("Zeugnistext"));
    EXPECT_GT(style->count(), 3) << "with the edit entries";
}

TEST_F(ToolbarCombosFixture, GermanTextsGiveTheBoxesTheirHints) {
    bar->SetShowAllElements(wpButtonsAndLists);
    bar->SetStandardColorDropdowns(true);
    TWPLanguageControl store;
    QFile data(QStringLiteral(KESTO_LOCALISATION_DATA));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    store.LoadFromStream(&data);
    store.SetGlobalLanguage(QStringLiteral("DE"));
    SetWPLocalizationInterface(std::make_unique<TWPLocalizationInterface>(store));
    // The boxes and buttons already exist here, so this has to renew the hints of a finished
    // toolbar. It comes after the interface is installed because the German texts are taken from
    // there.
    LocalizeActionStrings();
    const struct {
        TWPToolCombo kind;
        int command;
    } boxes[] = {{TWPToolCombo::FontName, 1},  {TWPToolCombo::FontSize, 2},
                 {TWPToolCombo::TextColor, 3}, {TWPToolCombo::Background, 4},
                 {TWPToolCombo::Style, 86},    {TWPToolCombo::ParColor, 10}};
    for (const auto& b : boxes) {
        QString caption, hint;
        // Commands without a caption are passed over. Where there is a caption but no hint, the
        // caption serves as the tool tip.
        if (!FindActionCaption(2816, b.command, caption, hint)) continue;
        EXPECT_EQ(bar->Combo(b.kind)->toolTip(), hint.isEmpty() ? caption : hint) << b.command;
    }
    for (int s = 1; s <= bar->UsedSlots(); ++s) {
        QString caption, hint;
        if (!FindActionCaption(bar->Slot(s).group, bar->Slot(s).number, caption, hint)) continue;
        EXPECT_EQ(bar->Slot(s).Face->toolTip(), hint.isEmpty() ? caption : hint) << s;
    }
}

TEST_F(ToolbarCombosFixture, AStandAloneComboBoxTakesTheEditorByMessage) {
    // Lives on the stack although the form is its parent. That works because it is destroyed at
    // the end of the test, before the form, and takes itself off the parent's list of children.
    TWPComboBox box(form.get());
    box.SetComboBoxStyle(cbsFontSize);
    // The message carries the editor's address as an integer; 0 releases the editor again.
    box.PerformAll(WPPerformSetEditor, 0, reinterpret_cast<intptr_t>(editor));
    EXPECT_EQ(box.RtfEdit(), editor);
    box.PerformAll(WPPerformSetEditor, 0, 0);
    EXPECT_EQ(box.RtfEdit(), nullptr);
    // The panel binds its boxes alike.
    bar->SetConfigString(QStringLiteral("1b1c"));
    bar->PerformAll(WPPerformSetEditor, 0, reinterpret_cast<intptr_t>(editor));
    EXPECT_EQ(Box(TWPToolCombo::FontName)->RtfEdit(), editor);
    EXPECT_EQ(Box(TWPToolCombo::FontSize)->RtfEdit(), editor);
    // Binding none with automatic enabling disables the boxes; binding
    // again enables them.
    bar->AutoEnabling = true;
    editor->clearFocus();
    bar->SetRTFedit(nullptr);
    // isEnabledTo looks at the box's own state below the toolbar, so a disabled toolbar or form
    // would not change the result.
    EXPECT_FALSE(bar->GetFontBox()->isEnabledTo(bar));
    bar->SetRTFedit(editor);
    EXPECT_TRUE(bar->GetFontBox()->isEnabledTo(bar));
}

} // namespace
} // namespace verbora
