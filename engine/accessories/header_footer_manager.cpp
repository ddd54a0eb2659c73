/*
 * Runs a tool window that stays open beside a document and lets the user list, add, open, delete,
 * load, save and copy its headers and footers. The dialog component parses its parameters, creates
 * the form, hands it an editor and shows it; showing records the caret and layout that closing
 * uses to put the editor back. List rows carry block ids, and an action looks the block up again
 * in the editor's document. Opening a text may switch the editor's layout; bAutoLayout and
 * StoredLayoutMode remember that until it is undone or the user picks a layout.
 */
#include "engine/accessories/header_footer_manager.h"

#include "engine/accessories/form_texts.h"
#include "engine/accessories/form_widgets.h"
#include "engine/accessories/localization_interface.h"
#include "engine/document/block_contents.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_block_names.h"
#include "engine/model/wp_messages.h"
#include "platform/streams.h"
#include "platform/widgets/message_box.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <unordered_set>

namespace verbora {

namespace {

constexpr char kFormName[] = "WPManageHeaderFooter";
constexpr char kNoEditor[] = "property ROReriRoru has not been assigned";
constexpr char kSectionOptions[] = "sectionoptions";
// The localisation entries of the two messages, below the form's entry.
constexpr char kReadonlyKey[] = "msgReadonly";
constexpr char kNotFoundKey[] = "msgNotFound";
constexpr char kReadonlyText[] = "This text is readonly!";
constexpr char kNotFoundText[] = "Cannot find this text";
// A row keeps its block's id under this role, so a row whose block has since gone leads to a
// failed lookup instead of a stale pointer.
constexpr int kIdRole = Qt::UserRole;

// The test is by range and so depends on the order of the TWPLayoutMode enumerators. It only
// decides which mode button is pressed; ShowsTextsOnPages starts at wplayLayout instead and
// decides where a text can be edited.
bool IsPageView(TWPLayoutMode mode) {
    return mode >= wplayShrunkenLayout && mode <= wpThumbNailView;
}
// The views in which a header or footer stands on its page.
bool ShowsTextsOnPages(TWPLayoutMode mode) {
    return mode >= wplayLayout && mode <= wpThumbNailView;
}
bool IsHeaderOrFooter(const TWPRTFDataBlock* block) {
    return block && (block->Kind() == wpIsHeader || block->Kind() == wpIsFooter);
}

// A text of the form's localisation entry, else the built-in one.
QString FormText(const char* key, const char* builtIn) {
    return LoadFormText(kFormName, key, builtIn);
}

// The ids of the sections that a paragraph of the body starts, found in one
// walk: the add and section menus ask for every section of the document
// whether it is in use, and UsedByPar walks the body for each one.
std::unordered_set<int32_t> SectionsStartedInBody(TWPRTFDataCollectionBase* doc) {
    std::unordered_set<int32_t> ids;
    TWPRTFDataBlock* body = doc ? doc->Find(wpIsBody, wpraOnAllPages, QString()) : nullptr;
    // Only a paragraph with paprNewSection starts a section; the SectionID of other paragraphs is
    // ignored. Without a body the loop does not run and the set is empty.
    for (TParagraph* p = body ? body->_FFirstPar() : nullptr; p; p = p->Next())
        if (p->prop.contains(paprNewSection)) ids.insert(p->SectionID);
    return ids;
}

// QMenu::clear() drops a menu's actions but not the submenus that addMenu
// made: they stay its children, one more set with every rebuild.
void ClearMenuAndSubmenus(QMenu* menu) {
    // Direct children are enough, as deeper submenus die with their parents. A recursive search
    // would also list those, and the loop would then delete them a second time.
    for (QMenu* old : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete old;
    menu->clear();
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

TWPPagePropertyRanges WPDefaultHeaderFooterRanges() {
    // clang-format off
    return {wpraOnAllPages,    wpraOnOddPages,
            wpraOnEvenPages,   wpraOnFirstPage,
            wpraOnLastPage,    wpraNotOnFirstAndLastPages,
            wpraNotOnLastPage};
    // clang-format on
}

// --- the form ---------------------------------------------------------------

TWPManageHeaderFooter::TWPManageHeaderFooter(TWPManageHeaderFooterDlg* owner)
    : TWPShadedForm(owner), FOwner(owner) {
    setObjectName(QLatin1String(kFormName));
    setWindowTitle(QStringLiteral("Manage Header and Footer"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);

    AllHeaderFooter = new QListWidget(this);
    AllHeaderFooter->setObjectName(QStringLiteral("AllHeaderFooter"));
    AllHeaderFooter->setContextMenuPolicy(Qt::CustomContextMenu);
    btnAddHeader = MakeButton(this, "btnAddHeader", QStringLiteral("Add Header"));
    btnAddFooter = MakeButton(this, "btnAddFooter", QStringLiteral("Add Footer"));
    btnGoToBody = MakeButton(this, "btnGoToBody", QStringLiteral("Go to Body"));
    btnOptions = MakeButton(this, "btnOptions", QStringLiteral("Options"));
    btnClose = MakeButton(this, "btnClose", QStringLiteral("Close"));
    btnPageLayout =
        MakeToolButton(this, "btnPageLayout", QStringLiteral("Edit in Page Layout Mode"));
    btnNormalMode = MakeToolButton(this, "btnNormalMode", QStringLiteral("Edit in Normal Mode"));
    // Auto-exclusive buttons with the same parent form one group, so only the layout pair uses
    // this. With the section pair in it too, pressing one of the four would release the other
    // three; SetForSection keeps that pair opposite instead.
    btnPageLayout->setAutoExclusive(true);
    btnNormalMode->setAutoExclusive(true);
    btnForSection = MakeToolButton(this, "btnForSection", QStringLiteral("Section"));
    btnForBody = MakeToolButton(this, "btnForBody", QStringLiteral("Document"));
    btnForSection->hide();
    btnForBody->hide();
    btnSectionDropdown = MakeToolButton(this, "btnSectionDropdown", QStringLiteral("Section"));
    btnSectionDropdown->setCheckable(false);
    // The label is hidden and only gives the menu caption a named control, through which a
    // translated text can reach it. BuildSectionMenu reads the caption from here.
    labNewSection = new QLabel(QStringLiteral("New Section"), this);
    labNewSection->setObjectName(QStringLiteral("labNewSection"));
    labNewSection->hide();

    AddMenu = new QMenu(this);
    AddMenu->setObjectName(QStringLiteral("AddMenu"));
    SectionDropdown = new QMenu(this);
    SectionDropdown->setObjectName(QStringLiteral("SectionDropdown"));
    OptionsMenu = new QMenu(this);
    OptionsMenu->setObjectName(QStringLiteral("OptionsMenu"));
    // Takes the member pointer by reference so that the new action is stored in it, and ties the
    // action to a method that works on the current list row.
    auto option = [&](QAction*& action, const char* name, const QString& caption,
                      void (TWPManageHeaderFooter::*run)()) {
        action = OptionsMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
    };
    option(mnuDelete, "mnuDelete", QStringLiteral("Delete"), &TWPManageHeaderFooter::DeleteText);
    option(mnuLoadText, "mnuLoadText", QStringLiteral("Load Text"),
           &TWPManageHeaderFooter::LoadText);
    option(mnuSaveText, "mnuSaveText", QStringLiteral("Save Text"),
           &TWPManageHeaderFooter::SaveText);
    option(mnuCopyText, "mnuCopyText", QStringLiteral("Copy Text"),
           &TWPManageHeaderFooter::CopyText);
    option(mnuReplaceText, "mnuReplaceText", QStringLiteral("Replace with copied Text"),
           &TWPManageHeaderFooter::ReplaceWithCopiedText);

    auto* buttons = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(btnAddHeader), static_cast<QWidget*>(btnAddFooter),
                       static_cast<QWidget*>(btnGoToBody), static_cast<QWidget*>(btnOptions)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* modes = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(btnPageLayout), static_cast<QWidget*>(btnNormalMode),
                       static_cast<QWidget*>(btnForSection), static_cast<QWidget*>(btnForBody),
                       static_cast<QWidget*>(btnSectionDropdown)})
        modes->addWidget(w);
    modes->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addLayout(modes);
    left->addWidget(AllHeaderFooter, 1);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(buttons);
    resize(460, 260);

    // The menu is rebuilt at every click, as sections may have come or gone since the last one.
    connect(btnAddHeader, &QPushButton::clicked, this, [this] {
        BuildAddMenu(1)->popup(btnAddHeader->mapToGlobal(QPoint(0, btnAddHeader->height())));
    });
    connect(btnAddFooter, &QPushButton::clicked, this, [this] {
        BuildAddMenu(2)->popup(btnAddFooter->mapToGlobal(QPoint(0, btnAddFooter->height())));
    });
    connect(btnGoToBody, &QPushButton::clicked, this, &TWPManageHeaderFooter::GoToBody);
    connect(btnOptions, &QPushButton::clicked, this, [this] {
        PrepareOptionsMenu();
        OptionsMenu->popup(btnOptions->mapToGlobal(QPoint(0, btnOptions->height())));
    });
    connect(btnClose, &QPushButton::clicked, this, &TWPManageHeaderFooter::CloseManager);
    connect(btnPageLayout, &QToolButton::clicked, this, &TWPManageHeaderFooter::EditInPageLayout);
    connect(btnNormalMode, &QToolButton::clicked, this, &TWPManageHeaderFooter::EditInNormalMode);
    // The two section buttons act as one pair: one of them is pressed.
    connect(btnForSection, &QToolButton::clicked, this, [this](bool on) {
        SetForSection(on);
        FillTextList();
    });
    connect(btnForBody, &QToolButton::clicked, this, [this](bool on) {
        SetForSection(!on);
        FillTextList();
    });
    connect(btnSectionDropdown, &QToolButton::clicked, this, [this] {
        BuildSectionMenu()->popup(
            btnSectionDropdown->mapToGlobal(QPoint(0, btnSectionDropdown->height())));
    });
    // Reacts to clicks, not to a change of the current row, so SelectCursorText can move the
    // selection without opening a text.
    connect(AllHeaderFooter, &QListWidget::itemClicked, this, [this] { OpenSelectedText(); });
    connect(AllHeaderFooter, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                // A right click on a row makes it current first, because the menu's commands act
                // on the current row. A click on empty space keeps the earlier row, and no menu
                // appears if there is none.
                if (QListWidgetItem* item = AllHeaderFooter->itemAt(at))
                    AllHeaderFooter->setCurrentItem(item);
                if (!AllHeaderFooter->currentItem()) return;
                PrepareOptionsMenu();
                OptionsMenu->popup(AllHeaderFooter->viewport()->mapToGlobal(at));
            });
    UpdateOptions();
}

TWPManageHeaderFooter::~TWPManageHeaderFooter() = default;

void TWPManageHeaderFooter::SetEditor(TWPCustomRtfEdit* editor) {
    FEditor = editor;
}

void TWPManageHeaderFooter::SetPossibleRanges(TWPPagePropertyRanges ranges) {
    if (ranges == FPossibleRanges) return;
    FPossibleRanges = ranges;
    BuildAddMenu(FAddKind);
}

TWPRTFDataCollectionBase* TWPManageHeaderFooter::Document() const {
    return FEditor ? FEditor->GetRTData() : nullptr;
}

// A header or footer being edited answers with the section it belongs to; otherwise the editor's
// active section counts. 0 stands for no section.
int32_t TWPManageHeaderFooter::CurrentSectionId() const {
    if (!FEditor) return 0;
    TWPRTFDataBlock* active = FEditor->GetActiveText();
    if (IsHeaderOrFooter(active)) return active->UsedForSectionID();
    TWPRTFSectionProps* section = FEditor->ActiveSection();
    return section ? section->SectionID() : 0;
}

void TWPManageHeaderFooter::FillTextList() {
    TWPRTFDataCollectionBase* doc = Document();
    const int32_t section = CurrentSectionId();
    // With the filter left on, section 0 would list only the texts that belong to no section, so
    // the whole document is shown instead.
    if (section == 0) SetForSection(false);
    const bool onlySection = btnForSection->isChecked();
    const QSignalBlocker quiet(AllHeaderFooter);
    AllHeaderFooter->clear();
    if (doc) {
        // Two passes put the headers above the footers, each group in the document's own order.
        for (TWPPagePropertyKind kind : {wpIsHeader, wpIsFooter})
            for (int i = 0; i < doc->Count(); ++i) {
                TWPRTFDataBlock* b = doc->Items(i);
                if (b->Kind() != kind) continue;
                if (onlySection && b->UsedForSectionID() != section) continue;
                // A read-only text for section 3 ends in " (3)#" after its kind, range and name;
                // one with section id 0 gets no number.
                QString text = GetTextBlockKindName(kind) + u' ' + GetPageRangeCaption(b->Range()) +
                               u' ' + b->Name();
                if (b->UsedForSectionID() != 0)
                    text += QStringLiteral(" (") + QString::number(b->UsedForSectionID()) + u')';
                if (b->Readonly()) text += u'#';
                // Made without the list and added whole: an item made with
                // its list sets its text before it is in the list, and that
                // asks the list for the item's row, a search through every
                // row (twice the texts took 2.7 times as long).
                auto* item = new QListWidgetItem(text);
                item->setData(kIdRole, b->id());
                AllHeaderFooter->addItem(item);
            }
    }
    UpdateLayoutButtons();
    UpdateOptions();
}

// Marks the row of the text that holds the caret, or none when the caret is in the body. It has to
// run after FillTextList, whose clear() drops the selection.
void TWPManageHeaderFooter::SelectCursorText() {
    TWPRTFDataBlock* cursor = FEditor ? FEditor->CursorOnText() : nullptr;
    const QSignalBlocker quiet(AllHeaderFooter);
    AllHeaderFooter->setCurrentItem(nullptr);
    if (IsHeaderOrFooter(cursor))
        for (int i = 0; i < AllHeaderFooter->count(); ++i)
            if (AllHeaderFooter->item(i)->data(kIdRole).toInt() == cursor->id()) {
                AllHeaderFooter->setCurrentRow(i);
                break;
            }
    UpdateOptions();
}

// Keeps the two buttons opposite. setChecked does not emit clicked, so the click handlers that
// call this are not run again.
void TWPManageHeaderFooter::SetForSection(bool onlySection) {
    btnForSection->setChecked(onlySection);
    btnForBody->setChecked(!onlySection);
}

// Takes the pressed button from the editor's actual layout, which also corrects the pair after a
// change made outside this window. Without an editor the normal mode button is pressed.
void TWPManageHeaderFooter::UpdateLayoutButtons() {
    const bool page = FEditor && IsPageView(FEditor->LayoutMode());
    btnPageLayout->setChecked(page);
    btnNormalMode->setChecked(!page);
}

void TWPManageHeaderFooter::UpdateOptions() {
    btnOptions->setEnabled(AllHeaderFooter->currentItem() != nullptr);
}

TWPRTFDataBlock* TWPManageHeaderFooter::SelectedText() const {
    TWPRTFDataCollectionBase* doc = Document();
    QListWidgetItem* item = AllHeaderFooter->currentItem();
    return doc && item ? doc->FindItemID(item->data(kIdRole).toInt()) : nullptr;
}

// kind is 1 for headers and 2 for footers. A document with section properties gets a submenu "..."
// for texts tied to no section and one such as "(3)" for each section the body starts; otherwise
// the ranges stand directly in AddMenu.
QMenu* TWPManageHeaderFooter::BuildAddMenu(int kind) {
    FAddKind = kind;
    ClearMenuAndSubmenus(AddMenu);
    auto addRanges = [&](QMenu* menu, int32_t sectionId, bool forSection) {
        for (int r = 0; r < WPPagePropertyRangeCount; ++r) {
            const auto range = static_cast<TWPPagePropertyRange>(r);
            if (!FPossibleRanges.contains(range)) continue;
            QAction* a = menu->addAction(GetPageRangeCaption(r));
            // Range and section are fixed now, but the kind is read from FAddKind when the entry
            // is chosen, so FAddKind has to match the menu built last.
            connect(a, &QAction::triggered, this, [this, range, sectionId, forSection] {
                AddHeaderFooterText(FAddKind, range, sectionId, forSection);
            });
        }
    };
    TWPRTFDataCollectionBase* doc = Document();
    if (doc && doc->SectionPropertyCount() > 0) {
        addRanges(AddMenu->addMenu(QStringLiteral("...")), 0, false);
        const std::unordered_set<int32_t> used = SectionsStartedInBody(doc);
        for (int i = 0; i < doc->SectionPropertyCount(); ++i) {
            TWPRTFSectionProps* props = doc->SectionProperty(i);
            if (!props || !used.count(props->SectionID())) continue;
            const int32_t id = props->SectionID();
            addRanges(AddMenu->addMenu(QStringLiteral("(") + QString::number(id) + u')'), id, true);
        }
    } else {
        addRanges(AddMenu, 0, false);
    }
    return AddMenu;
}

// Brings the text on screen; the callers then move the caret with SetActiveText. Where pages show
// their headers and footers, the layout changes only if no page shows this text. In the other
// views it simply becomes the displayed text. FEditor must not be null.
void TWPManageHeaderFooter::DisplayText(TWPRTFDataBlock* text, bool createFirstPar) {
    const TWPLayoutMode mode = FEditor->LayoutMode();
    if (ShowsTextsOnPages(mode)) {
        if (createFirstPar) {
            // The result is not used: the call is there to give a new text its first paragraph.
            // The reformat has to follow, so that IsVisible below judges pages that already
            // include the text.
            text->FirstPar();
            FEditor->ReformatAll(false, false);
        }
        // A text that a page shows is edited where it stands.
        if (!text->IsVisible(FEditor->Memo())) {
            // The flag marks the switch as automatic and StoredLayoutMode keeps the view being
            // left, so GoToBody and DeleteText can return to it.
            bAutoLayout = true;
            StoredLayoutMode = mode;
            btnNormalMode->setChecked(true);
            FEditor->SetLayoutMode(wplayPageGap);
            FEditor->SetDisplayedText(text);
        }
    } else {
        FEditor->SetDisplayedText(text);
    }
}

void TWPManageHeaderFooter::AddHeaderFooterText(int kind, TWPPagePropertyRange range,
                                                int32_t sectionId, bool forSection) {
    // The list is refilled once the text has been obtained, so that it has a row, and
    // SelectCursorText comes last because it searches those rows for the text at the caret.
    TWPRTFDataCollectionBase* doc = Document();
    if (!FEditor || !doc) return;
    const auto textKind = kind == 2 ? wpIsFooter : wpIsHeader;
    TWPRTFDataBlock* text = nullptr;
    if (forSection) {
        // SelectSection moves the caret to the paragraph that uses the section, and
        // ActiveSection() then gives the chosen one. wpsec_SelectHeaderFooter is added to the
        // section's flags without dropping the others.
        if (SelectSection(sectionId))
            if (TWPRTFSectionProps* section = FEditor->ActiveSection()) {
                TWPRTFSectionPropsSelect select = section->Select();
                select.insert(wpsec_SelectHeaderFooter);
                section->SetSelect(select);
            }
        TWPRTFSectionProps* section = FEditor->ActiveSection();
        text = doc->Get(textKind, range, section ? section->SectionID() : 0);
    } else {
        text = doc->Get(textKind, range, QString());
    }
    FillTextList();
    FEditor->LockScreen(true, false);
    DisplayText(text, true);
    FEditor->SetActiveText(text);
    FEditor->ShowCursor();
    FEditor->UnLockScreen(false);
    FocusEditor();
    SelectCursorText();
}

void TWPManageHeaderFooter::FocusEditor() {
    FEditor->SetFocus();
    // The manager stays open beside the document; what is typed next goes
    // into the text just opened, not into the manager's list.
    if (QWidget* w = FEditor->window(); w && w != window()) w->activateWindow();
}

bool TWPManageHeaderFooter::OpenText(int32_t id) {
    TWPRTFDataCollectionBase* doc = Document();
    if (!FEditor || !doc) return false;
    TWPRTFDataBlock* text = doc->FindItemID(id);
    if (!text) {
        kesto::platform::ShowPlainMessage(FormText(kNotFoundKey, kNotFoundText));
        // The row clicked is out of date, so the list is refilled to drop it.
        FillTextList();
        return false;
    }
    if (text->Readonly()) {
        kesto::platform::ShowPlainMessage(FormText(kReadonlyKey, kReadonlyText));
        return false;
    }
    DisplayText(text, false);
    FEditor->SetActiveText(text);
    FEditor->ShowCursor();
    FocusEditor();
    return true;
}

// True means that FEditor is set and the text is active; LoadText, SaveText, CopyText and
// ReplaceWithCopiedText rely on this when they use FEditor unchecked. The section filter is
// refreshed even after a failure, since it depends on the active section.
bool TWPManageHeaderFooter::OpenSelectedText() {
    QListWidgetItem* item = AllHeaderFooter->currentItem();
    const bool opened = item && OpenText(item->data(kIdRole).toInt());
    UpdateOptions();
    TWPRTFSectionProps* section = FEditor ? FEditor->ActiveSection() : nullptr;
    const bool hasSection = section && section->SectionID() != 0;
    btnForSection->setEnabled(hasSection);
    if (!hasSection) SetForSection(false);
    return opened;
}

void TWPManageHeaderFooter::UndoAutoLayout() {
    if (!bAutoLayout || !FEditor) return;
    bAutoLayout = false;
    FEditor->SetLayoutMode(StoredLayoutMode);
}

// Any automatic layout switch is taken back before the body is displayed. The list is filled last
// because its section filter depends on where the caret now stands.
void TWPManageHeaderFooter::GoToBody() {
    if (!FEditor) return;
    AllHeaderFooter->setCurrentItem(nullptr);
    UndoAutoLayout();
    TWPRTFDataBlock* body = FEditor->BodyText();
    FEditor->SetDisplayedText(body);
    FEditor->SetCursorOnText(body);
    FEditor->SetFocus();
    FillTextList();
}

void TWPManageHeaderFooter::EditInPageLayout() {
    if (!FEditor) return;
    // The user has chosen a layout, so GoToBody must no longer restore the one stored by an
    // automatic switch.
    bAutoLayout = false;
    // Below wplayLayout a header or footer may be displayed alone; the body has to take its place
    // before the pages are shown.
    if (FEditor->LayoutMode() < wplayLayout && IsHeaderOrFooter(FEditor->DisplayedText()))
        FEditor->SetDisplayedText(FEditor->BodyText());
    FEditor->SetLayoutMode(wplayFullLayout);
    UpdateLayoutButtons();
    FEditor->ShowCursor();
    FEditor->SetFocus();
}

void TWPManageHeaderFooter::EditInNormalMode() {
    if (!FEditor) return;
    bAutoLayout = false;
    // Coming from the pages, the text at the caret becomes the displayed one, so a header edited
    // on its page stays open in normal mode.
    if (FEditor->LayoutMode() > wplayShrunkenLayout)
        FEditor->SetDisplayedText(FEditor->CursorOnText());
    FEditor->SetLayoutMode(wplayPageGap);
    UpdateLayoutButtons();
    FEditor->ShowCursor();
    FEditor->SetFocus();
}

// Called right before the menu pops up, so the states fit the current row. Commands that change a
// text need a writable one, and replacing also needs something in FCopyText.
void TWPManageHeaderFooter::PrepareOptionsMenu() {
    TWPRTFDataBlock* text = SelectedText();
    const bool writable = text && !text->Readonly();
    mnuDelete->setEnabled(writable);
    mnuLoadText->setEnabled(writable);
    mnuReplaceText->setEnabled(writable && !FCopyText.isEmpty());
    mnuSaveText->setEnabled(text != nullptr);
    mnuCopyText->setEnabled(text != nullptr);
}

void TWPManageHeaderFooter::DeleteText() {
    TWPRTFDataCollectionBase* doc = Document();
    TWPRTFDataBlock* text = SelectedText();
    if (!FEditor || !doc || !text) return;
    if (text->Readonly()) {
        kesto::platform::ShowPlainMessage(FormText(kReadonlyKey, kReadonlyText));
        return;
    }
    // The editor is moved to the body first, so that it no longer displays or edits the block when
    // the document deletes it.
    TWPRTFDataBlock* body = FEditor->BodyText();
    FEditor->SetDisplayedText(body);
    FEditor->SetActiveText(body);
    doc->DeleteRTFData(text);
    if (bAutoLayout) {
        bAutoLayout = false;
        FEditor->SetLayoutMode(StoredLayoutMode);
    }
    FillTextList();
    FEditor->ReformatAll(false, false);
    FEditor->ReformatAll(false, true);
}

void TWPManageHeaderFooter::LoadText() {
    if (!OpenSelectedText()) return;
    // OpenSelectedText has put the caret into the chosen text, so this is that text. Its kind is
    // tested again so that a file is not loaded into the body.
    TWPRTFDataBlock* text = FEditor->CursorOnText();
    if (!IsHeaderOrFooter(text) || text->Readonly()) return;
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(WPFilterToQt(GetEngineMessage(meFilter)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().constFirst();
    if (!text->RtfText()->LoadFromFile(file, QStringLiteral("AUTO")))
        kesto::platform::ShowErrorMessage(file);
    FEditor->ReformatAll(false, true);
}

void TWPManageHeaderFooter::SaveText() {
    if (!OpenSelectedText()) return;
    TWPRTFDataBlock* text = FEditor->CursorOnText();
    if (!IsHeaderOrFooter(text)) return;
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(WPFilterToQt(GetEngineMessage(meFilter)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().constFirst();
    const QString suffix = QFileInfo(file).suffix();
    // "notes.rtf" gives ".rtf" and "notes" gives "RTF". suffix() is only the part after the last
    // dot, so "a.b.htm" gives ".htm".
    const QString format = suffix.isEmpty() ? QStringLiteral("RTF") : u'.' + suffix;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString error;
    // The text goes to memory first, and the file is touched only if that worked, so a failed
    // export leaves an existing file as it was. The error string is then empty and the message
    // names the file instead.
    if (!text->RtfText()->SaveToStream(&buffer, format) ||
        !kesto::platform::SaveFileSafely(file, bytes, &error))
        kesto::platform::ShowErrorMessage(error.isEmpty() ? file : error);
}

void TWPManageHeaderFooter::CopyText() {
    if (!OpenSelectedText()) return;
    TWPRTFDataBlock* text = FEditor->CursorOnText();
    if (!text) return;
    // Latin-1 maps each byte to one character and back, so ReplaceWithCopiedText recovers the same
    // bytes with toLatin1. The copy is held by the form, not put on the system clipboard.
    FCopyText = QString::fromLatin1(text->RtfText()->AsString());
}

void TWPManageHeaderFooter::ReplaceWithCopiedText() {
    if (FCopyText.isEmpty() || !OpenSelectedText()) return;
    TWPRTFDataBlock* text = FEditor->CursorOnText();
    if (!IsHeaderOrFooter(text) || text->Readonly()) return;
    text->RtfText()->SetAsString(FCopyText.toLatin1());
    FEditor->ReformatAll(false, true);
}

// False means no editor or no such section. True does not prove that the caret moved: a section
// that no paragraph uses returns true with nothing changed.
bool TWPManageHeaderFooter::SelectSection(int32_t sectionId) {
    TWPRTFDataCollectionBase* doc = Document();
    TWPRTFSectionProps* props = doc ? doc->GetSectionProps(sectionId) : nullptr;
    if (!FEditor || !props) return false;
    TParagraph* par = props->UsedByPar();
    if (!par) return true;
    // The caret may be in a footer, so the body is made the active text before one of its
    // paragraphs is made active.
    FEditor->SetActiveText(FEditor->BodyText());
    FEditor->SetActiveParagraph(par);
    FEditor->ScrollLinePos(par, 0, false);
    FEditor->Repaint();
    FillTextList();
    return true;
}

QMenu* TWPManageHeaderFooter::BuildSectionMenu() {
    ClearMenuAndSubmenus(SectionDropdown);
    QAction* fresh = SectionDropdown->addAction(labNewSection->text());
    connect(fresh, &QAction::triggered, this, &TWPManageHeaderFooter::NewSection);
    SectionDropdown->addSeparator();
    if (TWPRTFDataCollectionBase* doc = Document()) {
        const std::unordered_set<int32_t> used = SectionsStartedInBody(doc);
        for (int i = 0; i < doc->SectionPropertyCount(); ++i) {
            TWPRTFSectionProps* props = doc->SectionProperty(i);
            if (!props || !used.count(props->SectionID())) continue;
            const int32_t id = props->SectionID();
            // The entry captures the id, not the props pointer, so choosing a section that has
            // gone meanwhile ends in a failed lookup.
            QAction* a = SectionDropdown->addAction(QString::number(id));
            connect(a, &QAction::triggered, this, [this, id] { SelectSection(id); });
        }
    }
    return SectionDropdown;
}

void TWPManageHeaderFooter::NewSection() {
    if (!FEditor) return;
    TWPRTFSectionPropsSelect select;
    select.insert(wpsec_SelectHeaderFooter);
    TWPCustomRtfEdit::TWPInputSectionMode mode;
    mode.insert(TWPCustomRtfEdit::wpCreateParAtStartOfText);
    FEditor->InputSection(select, mode);
    // The filter is set before the list is filled, because FillTextList reads it, and switches it
    // off again if there is no current section.
    SetForSection(true);
    FillTextList();
    FEditor->Repaint();
}

void TWPManageHeaderFooter::CloseManager() {
    if (FEditor) {
        // The layout from the time of opening is restored directly below, so an automatic switch
        // is forgotten here and not undone separately.
        bAutoLayout = false;
        TWPRTFDataBlock* body = FEditor->BodyText();
        // Noted before the display and layout change, as those calls may affect which text holds
        // the caret.
        TWPRTFDataBlock* text = FEditor->CursorOnText();
        FEditor->SetDisplayedText(body);
        FEditor->SetLayoutMode(StartLayoutMode);
        // The pages of the view at opening decide what they show.
        if (ShowsTextsOnPages(StartLayoutMode)) FEditor->ReformatAll(false, false);
        // A header or footer that its page shows stays the text being
        // edited: a teacher who adds a footer and closes the manager types
        // into the footer, where the caret stands on the page. A text that
        // no page shows cannot be edited there: back to the body then.
        const bool onPage = IsHeaderOrFooter(text) && ShowsTextsOnPages(StartLayoutMode) &&
                            text->IsVisible(FEditor->Memo());
        if (onPage) {
            FEditor->SetCursorOnText(text);
            FEditor->ShowCursor();
        } else {
            // The saved position serves a caret that was outside the body; one already in the body
            // stays where the user left it. A negative FBodyCPPosition means that the body did not
            // hold the caret at opening, so there is no position to restore.
            const bool wasInBody = FEditor->CursorOnText() == body;
            FEditor->SetActiveText(body);
            if (!wasInBody && FBodyCPPosition >= 0) FEditor->SetCPPosition(FBodyCPPosition);
        }
        FocusEditor();
    }
    hide();
}

// Records what CloseManager goes back to: the layout, and the caret position if the caret is in
// the body. The editor therefore has to be set before the form is shown.
void TWPManageHeaderFooter::showEvent(QShowEvent* event) {
    TWPShadedForm::showEvent(event);
    if (!FEditor) return;
    FBodyCPPosition = -1;
    TWPRTFDataCollectionBase* doc = Document();
    if (doc && doc->Body() && FEditor->CursorOnText() == doc->Body())
        FBodyCPPosition = FEditor->CPPosition();
    StartLayoutMode = StoredLayoutMode = FEditor->LayoutMode();
    BuildAddMenu(FAddKind);
    FillTextList();
    SelectCursorText();
}

void TWPManageHeaderFooter::changeEvent(QEvent* event) {
    TWPShadedForm::changeEvent(event);
    // The document may have changed while another window was active, so the list is rebuilt when
    // this one becomes active and its selection follows the caret again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FEditor) {
        FillTextList();
        SelectCursorText();
    }
}

void TWPManageHeaderFooter::closeEvent(QCloseEvent* event) {
    // Closing by the window's frame or Escape goes the same way as "Close".
    CloseManager();
    event->accept();
}

// --- the component ----------------------------------------------------------

TWPManageHeaderFooterDlg::TWPManageHeaderFooterDlg(QObject* aOwner) : TWPCustomAttrDlg(aOwner) {
    FImplementsID = wpdkManageHeaderFooter;
    // The manager stays open beside the editor: it keeps its editor after
    // ExecuteFor returns.
    bNonModalDialog = true;
}

TWPManageHeaderFooterDlg::~TWPManageHeaderFooterDlg() {
    delete FForm;
}

// Params is a comma-separated list of range names and the word sectionoptions, in either case and
// with spaces around them allowed. For example " SectionOptions ,," turns on the section button
// and names no range, so PossibleRanges keeps its earlier value.
bool TWPManageHeaderFooterDlg::ExecuteFor(QObject* ROReriRoru, const QString& Params) {
    TWPPagePropertyRanges ranges;
    for (const QString& word : Params.split(u',', Qt::SkipEmptyParts)) {
        const QString w = word.trimmed();
        if (w.compare(QLatin1String(kSectionOptions), Qt::CaseInsensitive) == 0) {
            ShowSectionOptions = true;
            continue;
        }
        // The range found is turned back into its name and compared with the word, so a word that
        // is no range name adds nothing, whatever value the lookup returns for it.
        const TWPPagePropertyRange r = WPPagePropertyRangeFromName(w);
        if (WPPagePropertyRangeName(r).compare(w, Qt::CaseInsensitive) == 0) ranges.insert(r);
    }
    if (!ranges.empty()) PossibleRanges = ranges;
    return TWPCustomAttrDlg::ExecuteFor(ROReriRoru, Params);
}

bool TWPManageHeaderFooterDlg::Execute() {
    if (FCreateAndFreeDialog) delete FForm;
    if (!FForm) {
        FForm = new TWPManageHeaderFooter(this);
        FForm->DoCreate();
    }
    ApplyFormBounds(FForm);
    FForm->btnSectionDropdown->setVisible(ShowSectionOptions);
    FForm->btnForSection->hide();
    FForm->btnForBody->hide();
    FForm->btnForSection->setChecked(false);
    if (!ShowSectionOptions) FForm->btnForBody->setChecked(true);
    // Editor and ranges have to be in place before show(), whose showEvent builds the menu and
    // fills the list from them.
    FForm->SetEditor(ActiveEditBox(EditBox()));
    FForm->SetPossibleRanges(PossibleRanges);
    // In this mode the form is only built and set up, then freed without being shown, and a
    // missing editor raises no exception.
    if (FCreateAndFreeDialog) {
        delete FForm;
        return true;
    }
    if (!FForm->Editor()) throw kesto::platform::EWPException(QString::fromLatin1(kNoEditor));
    FForm->show();
    FForm->raise();
    FForm->activateWindow();
    return true;
}

// Destroys the form, while its own Close button only hides it and so keeps the copied text for the
// next time.
void TWPManageHeaderFooterDlg::Close() {
    delete FForm;
}

} // namespace verbora
