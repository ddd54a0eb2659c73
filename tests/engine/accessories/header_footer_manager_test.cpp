// The header and footer manager on a real editor: the add menu with and
// without sections, creating and opening texts in both kinds of view,
// read-only and vanished texts, copying, new sections, closing, and the
// form in German.
#include "dialog_test_fixture.h"
#include "german_texts.h"

#include "../../recording_message_presenter.h"
#include "engine/accessories/header_footer_manager.h"
#include "engine/accessories/language_control.h"
#include "engine/accessories/localization_interface.h"
#include "engine/document/block_contents.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/editor/dialog_params.h"
#include "engine/formats/formats_startup.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_block_names.h"
#include "engine/model/wp_messages.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace verbora {
namespace {

using testing::DialogEditorFixture;

// The captions of a menu's entries, submenus by their titles.
QStringList Entries(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) out << (a->menu() ? a->menu()->title() : a->text());
    return out;
}

QStringList ListTexts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

int RowOf(const QListWidget* list, const TWPRTFDataBlock* block) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == block->id()) return i;
    return -1;
}

class HeaderFooterManagerTest : public ::testing::Test, public DialogEditorFixture {
protected:
    HeaderFooterManagerTest() {
        testing::FillAndFormat(*edit,
                               {QStringLiteral("Erster Absatz"), QStringLiteral("Zweiter Absatz")},
                               12240, 15840, &device);
        kesto::platform::SetMessagePresenter(&messages);
    }
    ~HeaderFooterManagerTest() override { kesto::platform::SetMessagePresenter(nullptr); }

    TWPManageHeaderFooter* Open() {
        dlg.ExecuteFor(edit.get(), QString::fromLatin1(kHeaderFooterParam));
        return dlg.Form();
    }
    TWPRTFDataCollectionBase* Doc() { return edit->GetRTData(); }
    QString PlainText(TWPRTFDataBlock* block) {
        return QString::fromLatin1(block->RtfText()->AsANSIString(QStringLiteral("ANSI")))
            .trimmed();
    }

    kesto::test::TRecordingMessagePresenter messages;
    TWPManageHeaderFooterDlg dlg;
};

TEST_F(HeaderFooterManagerTest, ParametersAndTheAddMenuWithAndWithoutSections) {
    TWPManageHeaderFooter* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(dlg.ShowSectionOptions);
    EXPECT_FALSE(form->btnSectionDropdown->isHidden());
    EXPECT_TRUE(form->btnForSection->isHidden());
    // Without sections the ranges stand in the menu itself, in range order.
    const QStringList ranges{
        QStringLiteral("All pages"),        QStringLiteral("Odd pages"),
        QStringLiteral("Even pages"),       QStringLiteral("First page only"),
        QStringLiteral("Last page only"),   QStringLiteral("Not on first or last pages"),
        QStringLiteral("Not on last page"), QStringLiteral("Not on first page")};
    EXPECT_EQ(Entries(form->BuildAddMenu(1)), ranges);

    // A section started at the second paragraph: the document entry and one
    // entry per section, each holding the ranges.
    TParagraph* second = Doc()->Body()->FirstPar()->NextPar();
    ASSERT_NE(second, nullptr);
    const int32_t id = second->StartNewSection(false);
    ASSERT_NE(id, 0);
    QMenu* menu = form->BuildAddMenu(2);
    EXPECT_EQ(Entries(menu), (QStringList{QStringLiteral("..."), QStringLiteral("(%1)").arg(id)}));
    EXPECT_EQ(Entries(menu->actions().at(1)->menu()), ranges);

    // A section entry makes the footer of that section, which gets headers
    // and footers of its own.
    form->AddHeaderFooterText(2, wpraOnAllPages, id, true);
    TWPRTFDataBlock* footer = edit->CursorOnText();
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->Kind(), wpIsFooter);
    EXPECT_EQ(footer->UsedForSectionID(), id);
    EXPECT_TRUE(Doc()->GetSectionProps(id)->Select().contains(wpsec_SelectHeaderFooter));
    EXPECT_EQ(ListTexts(form->AllHeaderFooter),
              QStringList{QStringLiteral("Footer All pages  (%1)").arg(id)});
}

TEST_F(HeaderFooterManagerTest, RebuiltMenusListTheSectionsInUseAndKeepNoOldSubmenus) {
    // Sections started at three paragraphs; the middle one's start is taken
    // back, so its properties stay without a paragraph that uses them.
    for (const QString& text : {QStringLiteral("Dritter Absatz"), QStringLiteral("Vierter Absatz")})
        Doc()->Body()->AppendNewPar(true)->SetText(text);
    std::vector<int32_t> ids;
    for (TParagraph* q = Doc()->Body()->FirstPar()->NextPar(); q; q = q->NextPar())
        ids.push_back(q->StartNewSection(false));
    ASSERT_EQ(ids.size(), 3u);
    Doc()->Body()->FirstPar()->NextPar()->NextPar()->prop.erase(paprNewSection);
    // What the menus must list, as each section's own UsedByPar answers.
    QStringList addEntries{QStringLiteral("...")}, sectionEntries{QStringLiteral("New Section")};
    for (int i = 0; i < Doc()->SectionPropertyCount(); ++i)
        if (TWPRTFSectionProps* props = Doc()->SectionProperty(i); props && props->UsedByPar()) {
            addEntries << QStringLiteral("(%1)").arg(props->SectionID());
            sectionEntries << QString::number(props->SectionID());
        }
    ASSERT_EQ(addEntries, (QStringList{QStringLiteral("..."), QStringLiteral("(%1)").arg(ids[0]),
                                       QStringLiteral("(%1)").arg(ids[2])}));

    TWPManageHeaderFooter* form = Open();
    auto childMenus = [](const QMenu* menu) {
        return menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size();
    };
    auto childActions = [](const QMenu* menu) {
        return menu->findChildren<QAction*>(Qt::FindDirectChildrenOnly).size();
    };
    qsizetype sectionActions = -1;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QMenu* add = form->BuildAddMenu(1 + round % 2);
        EXPECT_EQ(Entries(add), addEntries);
        // One submenu per entry, the ones of earlier builds gone.
        EXPECT_EQ(childMenus(add), addEntries.size());
        QMenu* sections = form->BuildSectionMenu();
        EXPECT_EQ(Entries(sections), sectionEntries);
        EXPECT_EQ(childMenus(sections), 0);
        if (round == 0) sectionActions = childActions(sections);
        EXPECT_EQ(childActions(sections), sectionActions);
    }
}

TEST_F(HeaderFooterManagerTest, AddingARangeTwiceOpensTheExistingText) {
    TWPManageHeaderFooter* form = Open();
    form->AddHeaderFooterText(2, wpraOnFirstPage, 0, false);
    TWPRTFDataBlock* first = edit->CursorOnText();
    ASSERT_NE(first, nullptr);
    edit->SetCursorOnText(edit->BodyText());
    form->AddHeaderFooterText(2, wpraOnFirstPage, 0, false);
    EXPECT_EQ(edit->CursorOnText(), first);
    EXPECT_EQ(ListTexts(form->AllHeaderFooter),
              QStringList{QStringLiteral("Footer First page only ")});
    // The list selects the text that holds the cursor, and Options follows.
    EXPECT_EQ(form->AllHeaderFooter->currentRow(), 0);
    EXPECT_TRUE(form->btnOptions->isEnabled());
    form->GoToBody();
    EXPECT_EQ(edit->CursorOnText(), edit->BodyText());
    EXPECT_EQ(form->AllHeaderFooter->currentItem(), nullptr);
    EXPECT_FALSE(form->btnOptions->isEnabled());
}

TEST_F(HeaderFooterManagerTest, PageViewEditsInPlaceOrSwitchesForATextNoPageShows) {
    edit->SetLayoutMode(wplayFullLayout);
    TWPManageHeaderFooter* form = Open();
    EXPECT_TRUE(form->btnPageLayout->isChecked());
    // The first page of a one-page document shows its first-page footer.
    form->AddHeaderFooterText(2, wpraOnFirstPage, 0, false);
    EXPECT_EQ(edit->LayoutMode(), wplayFullLayout);
    EXPECT_FALSE(form->bAutoLayout);
    EXPECT_EQ(edit->CursorOnText()->Range(), wpraOnFirstPage);
    // No page of it is even: normal view for that footer, undone by
    // "Go to Body".
    form->AddHeaderFooterText(2, wpraOnEvenPages, 0, false);
    TWPRTFDataBlock* even = edit->CursorOnText();
    EXPECT_EQ(even->Range(), wpraOnEvenPages);
    EXPECT_EQ(edit->LayoutMode(), wplayPageGap);
    EXPECT_TRUE(form->bAutoLayout);
    EXPECT_EQ(edit->DisplayedText(), even);
    EXPECT_TRUE(form->btnNormalMode->isChecked());
    form->GoToBody();
    EXPECT_EQ(edit->LayoutMode(), wplayFullLayout);
    EXPECT_FALSE(form->bAutoLayout);
    EXPECT_EQ(edit->DisplayedText(), edit->BodyText());
}

TEST_F(HeaderFooterManagerTest, ReadOnlyAndVanishedTextsAreNotOpened) {
    TWPRTFDataBlock* header = Doc()->Get(wpIsHeader, wpraOnAllPages, QString());
    header->SetReadonly(true);
    TWPRTFDataBlock* footer = Doc()->Get(wpIsFooter, wpraOnOddPages, QString());
    TWPManageHeaderFooter* form = Open();
    EXPECT_EQ(ListTexts(form->AllHeaderFooter), (QStringList{QStringLiteral("Header All pages #"),
                                                             QStringLiteral("Footer Odd pages ")}));
    form->AllHeaderFooter->setCurrentRow(RowOf(form->AllHeaderFooter, header));
    EXPECT_FALSE(form->OpenSelectedText());
    EXPECT_EQ(messages.Plain, QStringList{QStringLiteral("This text is readonly!")});
    EXPECT_EQ(edit->CursorOnText(), edit->BodyText());
    // Read-only texts cannot be deleted either.
    form->DeleteText();
    EXPECT_EQ(Doc()->FindItemID(header->id()), header);

    // A text removed behind the manager's back.
    form->AllHeaderFooter->setCurrentRow(RowOf(form->AllHeaderFooter, footer));
    Doc()->DeleteRTFData(footer);
    EXPECT_FALSE(form->OpenSelectedText());
    EXPECT_EQ(messages.Plain.last(), QStringLiteral("Cannot find this text"));
    EXPECT_EQ(ListTexts(form->AllHeaderFooter), QStringList{QStringLiteral("Header All pages #")});
}

TEST_F(HeaderFooterManagerTest, DeleteCopyAndReplace) {
    // Copying goes through the engine's string form: the readers and
    // writers are needed.
    VerboraFormatsStartup();
    struct Shutdown {
        ~Shutdown() { VerboraFormatsShutdown(); }
    } shutdown;
    TWPRTFDataBlock* a = Doc()->Get(wpIsHeader, wpraOnAllPages, QString());
    ASSERT_TRUE(a->RtfText()->LoadFromString("Kopf der Schule", QStringLiteral("ANSI")));
    TWPRTFDataBlock* b = Doc()->Get(wpIsHeader, wpraOnFirstPage, QString());
    TWPManageHeaderFooter* form = Open();
    form->AllHeaderFooter->setCurrentRow(RowOf(form->AllHeaderFooter, a));
    form->CopyText();
    EXPECT_FALSE(form->FCopyText.isEmpty());
    form->AllHeaderFooter->setCurrentRow(RowOf(form->AllHeaderFooter, b));
    form->ReplaceWithCopiedText();
    EXPECT_EQ(PlainText(b), QStringLiteral("Kopf der Schule"));
    EXPECT_EQ(PlainText(a), QStringLiteral("Kopf der Schule"));

    const int32_t gone = b->id();
    form->AllHeaderFooter->setCurrentRow(RowOf(form->AllHeaderFooter, b));
    form->DeleteText();
    EXPECT_EQ(Doc()->FindItemID(gone), nullptr);
    EXPECT_EQ(edit->GetActiveText(), edit->BodyText());
    EXPECT_EQ(form->AllHeaderFooter->count(), 1);
}

TEST_F(HeaderFooterManagerTest, NewSectionAndClosing) {
    edit->SetLayoutMode(wplayFullLayout);
    TWPManageHeaderFooter* form = Open();
    const int before = Doc()->SectionPropertyCount();
    form->NewSection();
    EXPECT_EQ(Doc()->SectionPropertyCount(), before + 1);
    TWPRTFSectionProps* section = Doc()->SectionProperty(Doc()->SectionPropertyCount() - 1);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->UsedByPar(), edit->ActivePar());
    EXPECT_TRUE(section->Select().contains(wpsec_SelectHeaderFooter));
    EXPECT_TRUE(form->btnForSection->isChecked());
    QMenu* sections = form->BuildSectionMenu();
    EXPECT_TRUE(Entries(sections).contains(QString::number(section->SectionID())));

    form->EditInNormalMode();
    EXPECT_EQ(edit->LayoutMode(), wplayPageGap);
    form->AddHeaderFooterText(1, wpraOnAllPages, 0, false);
    TWPRTFDataBlock* header = edit->CursorOnText();
    EXPECT_EQ(header->Kind(), wpIsHeader);
    form->CloseManager();
    EXPECT_FALSE(form->isVisible());
    // Back in the page view, which shows the header: it stays the text
    // being edited, on its page.
    EXPECT_EQ(edit->LayoutMode(), wplayFullLayout);
    EXPECT_EQ(edit->DisplayedText(), edit->BodyText());
    EXPECT_EQ(edit->CursorOnText(), header);
    // Shown again, the form is the same one.
    EXPECT_EQ(Open(), form);
}

TEST_F(HeaderFooterManagerTest, ClosingOnATextNoPageShowsGoesBackToTheBodysCaret) {
    // What the keys type goes in where the caret stands.
    const auto type = [this](const QString& text) { edit->InputString(text); };
    edit->SetLayoutMode(wplayFullLayout);
    edit->SetCPPosition(7); // "Erster |Absatz"
    // A footer no page shows (no page is even) is edited in normal view;
    // closing goes back to the body, where the caret stood before.
    TWPManageHeaderFooter* form = Open();
    form->AddHeaderFooterText(2, wpraOnEvenPages, 0, false);
    EXPECT_EQ(edit->LayoutMode(), wplayPageGap);
    form->CloseManager();
    EXPECT_EQ(edit->LayoutMode(), wplayFullLayout);
    EXPECT_EQ(edit->CursorOnText(), edit->BodyText());
    type(QStringLiteral("X"));
    EXPECT_EQ(edit->FirstPar()->Text(), QStringLiteral("Erster XAbsatz"));
}

TEST(HeaderFooterManagerBareTest, ShowingWithoutAnEditorRaises) {
    testing::EditingEngineUnit unit;
    TWPManageHeaderFooterDlg dlg;
    try {
        dlg.Execute();
        FAIL() << "no exception";
    } catch (const kesto::platform::EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("property ROReriRoru has not been assigned"));
    }
    EXPECT_FALSE(dlg.Form()->isVisible());
}

TEST_F(HeaderFooterManagerTest, TheFormInGerman) {
    testing::GermanTexts german;

    TParagraph* second = Doc()->Body()->FirstPar()->NextPar();
    ASSERT_NE(second, nullptr);
    const int32_t id = second->StartNewSection(false);
    Doc()->Get(wpIsHeader, wpraOnAllPages, QString());
    Doc()->Get(wpIsFooter, wpraOnAllPages, id)->SetReadonly(true);
    TWPManageHeaderFooter* form = Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Kopf- und Fußzeilen"));
    EXPECT_EQ(form->btnAddHeader->text(), QStringLiteral("Kopfzeile hinzufügen"));
    EXPECT_EQ(form->mnuReplaceText->text(), QStringLiteral("Durch kopierten Text ersetzen"));
    form->AllHeaderFooter->setCurrentRow(1);
    form->OpenSelectedText();
    EXPECT_EQ(messages.Plain, QStringList{QStringLiteral("Dieser Text ist schreibgeschützt!")});
    const QString shots = qEnvironmentVariable("KESTO_DIALOG_PNG_DIR");
    if (!shots.isEmpty()) form->grab().save(shots + QStringLiteral("/header_footer_manager.png"));
}

} // namespace
} // namespace verbora
