/*
 * Builds the non-modal form that shows and edits the report band at the cursor, and the component
 * that owns it. An engine's band change runs a hook into BandChanged, which may open the form and
 * fills it through UpdateFrom. Combos and check boxes write straight back into the current band,
 * while formulas and options wait for their Apply buttons. FWhileUpdate tells filling from user
 * edits, so code that moves the setting controls must raise it first. FHooked lists the engines
 * that hold the hook, which the destructor clears.
 */
#include "engine/accessories/report_bands_dialog.h"

#include "engine/accessories/form_texts.h"
#include "engine/accessories/form_widgets.h"
#include "engine/document/document_collection.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/merge/report_band.h"
#include "engine/merge/report_bands_dialog.h"
#include "engine/merge/super_merge.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/widgets/message_box.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace verbora {

namespace {

constexpr char kFormName[] = "WPReportBandsDialogForm";
constexpr char kTagProperty[] = "tag";
constexpr char kSpeedHint[] = "Assign name and formula to current cell or selection of cells";
constexpr char kRangeError[] = "Range check error";
constexpr int kNumberIconSize = 16;
// InsNumberIcons cuts this many squares from one strip, and the constructor makes one page-number
// item for each, so strip, captions and the array P must agree.
constexpr int kNumberIconCount = 7;
// The item of the field menu that stays when the menu is rebuilt.
constexpr int kFixedFieldItems = 1;

// The band-change hook this dialog installs; a functor type of its own so
// that the dialog can tell its hook from one set by someone else.
struct BandChangeHook {
    TWPReportBandsDialog* Dialog;
    void operator()(TWPSuperMerge* Sender) const { Dialog->BandChanged(Sender); }
};

bool HoldsHookOf(TWPSuperMerge* engine, const TWPReportBandsDialog* dialog) {
    // target() gives null when the hook is empty or holds another functor type, so a foreign hook
    // counts as not ours; the pointer test then rules out the same kind of hook set by another
    // dialog.
    const BandChangeHook* hook = engine->_InternOnBandChange.target<BandChangeHook>();
    return hook && hook->Dialog == dialog;
}

int TagOf(const QObject* o) {
    return o ? o->property(kTagProperty).toInt() : 0;
}

void SetTag(QObject* o, int tag) {
    o->setProperty(kTagProperty, tag);
}

// Enabled boxes take the window colour, disabled ones the button face; a
// disabled list loses its selection, a disabled edit its text.
void SetBoxColor(QWidget* w, bool enabled) {
    const QPalette app = QApplication::palette();
    const QColor color = enabled ? app.color(QPalette::Base) : app.color(QPalette::Button);
    QPalette pal = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, color);
        pal.setColor(g, QPalette::Button, color);
    }
    w->setPalette(pal);
}

// Dropping the selection can emit currentIndexChanged, which the combo's handler takes for a
// choice unless FWhileUpdate is set. Enabling does not bring the old selection back; the caller
// must select again.
void EnableCombo(QComboBox* box, bool enabled) {
    box->setEnabled(enabled);
    SetBoxColor(box, enabled);
    if (!enabled) box->setCurrentIndex(-1);
}

// The text is cleared on disabling and stays empty on enabling, so callers set the text after this
// call. Clearing can emit textChanged, which turns the Apply and Reset buttons on through
// FormulaChanged.
void EnableEdit(QLineEdit* edit, bool enabled) {
    edit->setEnabled(enabled);
    SetBoxColor(edit, enabled);
    if (!enabled) edit->clear();
}

// The arithmetic runs wider than a byte, so the complement has high bits set; the cast cuts the
// result back to one byte. With a bit of 0x02 and a set of 0x07, clearing leaves 0x05 and the
// other flags stay as they were.
void SetFlag(uint8_t& set, uint8_t ordinal, bool on) {
    if (on)
        set = uint8_t(set | MergeBit(ordinal));
    else
        set = uint8_t(set & ~MergeBit(ordinal));
}

bool HasFlag(uint8_t set, uint8_t ordinal) {
    return (set & MergeBit(ordinal)) != 0;
}

QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const char* caption,
                             const char* glyph) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QString::fromLatin1(caption));
    button->setToolTip(QString::fromLatin1(kSpeedHint));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(QIcon(QString::fromLatin1(glyph)));
    button->setAutoRaise(true);
    return button;
}

// The menu owns the action. For the band, group and page-number items the tag is the number that
// the click handler casts back to an enum value, so it must be that enum's ordinal.
QAction* MakeItem(QMenu* menu, const char* name, const char* caption, int tag) {
    QAction* item = menu->addAction(QString::fromLatin1(caption));
    item->setObjectName(QLatin1String(name));
    SetTag(item, tag);
    return item;
}

QComboBox* MakeList(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const char* item : items)
        box->addItem(QString::fromLatin1(item));
    return box;
}

// The main window of the application, when there is one.
QWidget* MainForm() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) return w;
    return nullptr;
}

} // namespace

// The strip is cut once, on the first call, and the images live until the program ends. Icon i
// starts at x = i * 16, so icon 3 covers columns 48 to 63. When the resource does not load, the
// vector still has seven entries, all null images, and indexing stays valid.
const std::vector<QImage>& InsNumberIcons() {
    static const std::vector<QImage> icons = [] {
        std::vector<QImage> out;
        const QImage strip(QStringLiteral(":/bandeditor/INSNUMBER.png"));
        for (int i = 0; i < kNumberIconCount; ++i)
            out.push_back(strip.isNull() ? QImage()
                                         : strip.copy(i * kNumberIconSize, 0, kNumberIconSize,
                                                      kNumberIconSize));
        return out;
    }();
    return icons;
}

// --- the form -----------------------------------------------------------------------

TWPReportBandsDialogForm::TWPReportBandsDialogForm() : TWPShadedForm(nullptr) {
    // Controls are built first and signals connected last, so that adding items and setting
    // defaults here runs none of the handlers.
    setObjectName(QLatin1String(kFormName));
    setWindowTitle(QStringLiteral("Report band properties"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    // The form has the button face, not the dialogs' white.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    setPalette(pal);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabOptions = new QWidget;
    TabOptions->setObjectName(QStringLiteral("TabOptions"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Properties"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Formulas"));
    PageControl1->addTab(TabOptions, QStringLiteral("Options"));
    // The tab headers are shown by the component's flags.
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabVisible(i, false);

    // "Properties"
    labVisibility = MakeLabel(TabSheet1, "labVisibility", "Visibility:");
    // Item positions are the ordinals of TWPMergeShowOptions: UpdateFrom casts FShowOnPage to an
    // index and VisibleComboClick casts the index back. Reordering this list changes what a choice
    // means.
    VisibleCombo = MakeList(TabSheet1, "VisibleCombo",
                            {"always visible", "on odd pages", "on even pages", "on first page",
                             "on all, not first page", "on odd, not first page", "never visible"});
    OnOffCheck = MakeCheck(TabSheet1, "OnOffCheck", "always hidden");
    labDatabase = MakeLabel(TabSheet1, "labDatabase", "Database:");
    // These names are starting items; CopyDataBasesToForm replaces them with FDataBases when
    // Execute makes the form.
    DatabaseCombo = MakeList(TabSheet1, "DatabaseCombo", {"MASTER", "CLIENT", "DISABLED"});
    labBandType = MakeLabel(TabSheet1, "labBandType", "Band Type:");
    // Positions 0, 1 and 2 stand for header, data and footer, both in UpdateFrom's switch and in
    // the kinds table of BandTypeComboClick.
    BandTypeCombo = MakeList(TabSheet1, "BandTypeCombo", {"Header", "Text", "Footer"});
    BandOptionsGroup = new QGroupBox(QStringLiteral("Band Options"), TabSheet1);
    BandOptionsGroup->setObjectName(QStringLiteral("BandOptionsGroup"));
    CheckOutsideData = MakeCheck(BandOptionsGroup, "CheckOutsideData", "Start/End Data Area",
                                 "Only for Header/Footer: Use outside of data");
    // The tag is the position of this box's condition in the byTag table of CheckConditionClick.
    SetTag(CheckOutsideData, 0);
    CheckBetweenData = MakeCheck(BandOptionsGroup, "CheckBetweenData", "Between Data Bands",
                                 "Use header/footer between data bands");
    SetTag(CheckBetweenData, 1);
    CheckForceNewPage = MakeCheck(BandOptionsGroup, "CheckForceNewPage", "New Page after Text",
                                  "Create a new page after this band.");
    CheckStretchable = MakeCheck(BandOptionsGroup, "CheckStretchable", "Stretch Text",
                                 "Use only before/after stretched data");
    SetTag(CheckStretchable, 2);
    CheckStretchedData = MakeCheck(BandOptionsGroup, "CheckStretchedData", "Between Stretched Data",
                                   "Use only before/after stretched data");
    SetTag(CheckStretchedData, 2);
    CheckStretchedData->setVisible(false);
    {
        auto* options = new QVBoxLayout(BandOptionsGroup);
        options->setContentsMargins(6, 4, 6, 4);
        options->setSpacing(2);
        for (QCheckBox* box : {CheckOutsideData, CheckBetweenData, CheckForceNewPage,
                               CheckStretchable, CheckStretchedData})
            options->addWidget(box);
        auto* grid = new QGridLayout(TabSheet1);
        grid->setContentsMargins(6, 6, 6, 6);
        grid->setVerticalSpacing(4);
        auto* visibility = new QHBoxLayout;
        visibility->setContentsMargins(0, 0, 0, 0);
        visibility->addWidget(VisibleCombo, 1);
        visibility->addWidget(OnOffCheck, 1);
        grid->addWidget(labVisibility, 0, 0);
        grid->addLayout(visibility, 0, 1);
        grid->addWidget(labDatabase, 1, 0);
        grid->addWidget(DatabaseCombo, 1, 1);
        grid->addWidget(labBandType, 2, 0);
        grid->addWidget(BandTypeCombo, 2, 1);
        grid->addWidget(BandOptionsGroup, 3, 0, 1, 2);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(4, 1);
    }

    // "Formulas"
    labStartCode = MakeLabel(TabSheet2, "labStartCode", "Start Code");
    StartCode = new QLineEdit(TabSheet2);
    StartCode->setObjectName(QStringLiteral("StartCode"));
    labPrepareCode = MakeLabel(TabSheet2, "labPrepareCode", "Prepare Code (each loop)");
    PrepareCode = new QLineEdit(TabSheet2);
    PrepareCode->setObjectName(QStringLiteral("PrepareCode"));
    labFinishCode = MakeLabel(TabSheet2, "labFinishCode", "End Code");
    FinishCode = new QLineEdit(TabSheet2);
    FinishCode->setObjectName(QStringLiteral("FinishCode"));
    IgnoreChange = MakeSpeedButton(TabSheet2, "IgnoreChange", "Reset", ":/bandeditor/RBRESET.png");
    ApplyFormulas =
        MakeSpeedButton(TabSheet2, "ApplyFormulas", "Apply", ":/bandeditor/RBAPPLY.png");
    {
        auto* col = new QVBoxLayout(TabSheet2);
        col->setContentsMargins(6, 6, 6, 6);
        col->setSpacing(2);
        for (QWidget* w : std::initializer_list<QWidget*>{labStartCode, StartCode, labPrepareCode,
                                                          PrepareCode, labFinishCode, FinishCode})
            col->addWidget(w);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(IgnoreChange);
        buttons->addWidget(ApplyFormulas);
        col->addLayout(buttons);
        col->addStretch(1);
    }

    // "Options"
    OptionsStrings = new QPlainTextEdit(TabOptions);
    OptionsStrings->setObjectName(QStringLiteral("OptionsStrings"));
    ApplyOptions = MakeSpeedButton(TabOptions, "ApplyOptions", "Apply", ":/bandeditor/RBAPPLY.png");
    {
        auto* col = new QVBoxLayout(TabOptions);
        col->setContentsMargins(6, 6, 6, 6);
        col->addWidget(OptionsStrings, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(ApplyOptions);
        col->addLayout(buttons);
    }

    // The panels below the pages.
    InsertPanel = new QWidget(this);
    InsertPanel->setObjectName(QStringLiteral("InsertPanel"));
    NewBand = MakeButton(InsertPanel, "NewBand", "New Band");
    NewGroup = MakeButton(InsertPanel, "NewGroup", "New Group");
    DeleteBand = MakeButton(InsertPanel, "DeleteBand", "Delete");
    {
        auto* row = new QHBoxLayout(InsertPanel);
        row->setContentsMargins(4, 2, 4, 2);
        row->addWidget(NewBand);
        row->addWidget(NewGroup);
        row->addWidget(DeleteBand);
    }
    FieldPanel = new QWidget(this);
    FieldPanel->setObjectName(QStringLiteral("FieldPanel"));
    InsertField = MakeButton(FieldPanel, "InsertField", "Insert Field");
    {
        auto* row = new QHBoxLayout(FieldPanel);
        row->setContentsMargins(4, 2, 4, 2);
        row->addWidget(InsertField);
        row->addStretch(1);
    }
    FieldPanel->setVisible(false);
    {
        auto* all = new QVBoxLayout(this);
        all->setContentsMargins(2, 2, 2, 2);
        all->setSpacing(2);
        all->addWidget(PageControl1, 1);
        all->addWidget(InsertPanel);
        all->addWidget(FieldPanel);
    }
    resize(253, 231);

    // The popup menus.
    AddBandPoupup = new QMenu(this);
    AddBandPoupup->setObjectName(QStringLiteral("AddBandPoupup"));
    HeaderBand1 = MakeItem(AddBandPoupup, "HeaderBand1", "Header Band", wpmHeader);
    DataBand1 = MakeItem(AddBandPoupup, "DataBand1", "Data Band", wpmData);
    FooterBand1 = MakeItem(AddBandPoupup, "FooterBand1", "Footer Band", wpmFooter);
    GroupPopup = new QMenu(this);
    GroupPopup->setObjectName(QStringLiteral("GroupPopup"));
    // The tags are the places of a new group: at the cursor, around the
    // enclosing group, at its start, at its end.
    GrCreate_Pos = MakeItem(GroupPopup, "GrCreate_Pos", "create at curent position", 0);
    GrCreate_Outside = MakeItem(GroupPopup, "GrCreate_Outside", "outside of current group", 1);
    GrCreate_AtStart = MakeItem(GroupPopup, "GrCreate_AtStart", "start of current group", 2);
    GrCreate_AtEnd = MakeItem(GroupPopup, "GrCreate_AtEnd", "end of current group", 3);
    GroupPopup->addSeparator();
    ConvertTable1 = MakeItem(GroupPopup, "ConvertTable1", "Convert Table", 0);
    FieldPopup = new QMenu(this);
    FieldPopup->setObjectName(QStringLiteral("FieldPopup"));
    PageNumMenu = new QMenu(QStringLiteral("Page Numbers"), this);
    PageNumMenu->setObjectName(QStringLiteral("PageNumMenu"));
    const std::vector<QImage>& icons = InsNumberIcons();
    // This action is the first of the menu and so the one that kFixedFieldItems keeps in
    // PrepareFieldPopup; adding another item before it would break that.
    PageNum = FieldPopup->addMenu(PageNumMenu);
    PageNum->setObjectName(QStringLiteral("PageNum"));
    PageNum->setIcon(QIcon(QPixmap::fromImage(icons[3])));
    // The first four items show an icon alone. The index of an item becomes its tag and, on a
    // click, its TWPTextFieldType, so the order here is bound to that enum.
    static const char* const kNumberCaptions[kNumberIconCount] = {"",     "",     "",          "",
                                                                  "Date", "Time", "of Section"};
    for (int i = 0; i < kNumberIconCount; ++i) {
        const QByteArray name = "P" + QByteArray::number(i + 1);
        P[i] = MakeItem(PageNumMenu, name.constData(), kNumberCaptions[i], i);
        P[i]->setIcon(QIcon(QPixmap::fromImage(icons[size_t(i)])));
    }
    MakeItem(FieldPopup, "Fields1", "Fields....", 0);

    // The handlers; the setting ones also run while UpdateFrom fills the
    // controls, which FWhileUpdate stops from writing.
    auto guarded = [this](auto handler) {
        // Qt does not support exceptions leaving a slot, so a handler wrapped here shows the
        // message of a std::exception instead. The generic parameter pack takes and drops the
        // signal's arguments, which lets one wrapper serve signals with an int, a bool or none.
        return [this, handler](auto&&...) {
            try {
                (this->*handler)();
            } catch (const std::exception& e) {
                kesto::platform::MessagePresenter().ShowErrorMessage(QString::fromUtf8(e.what()));
            }
        };
    };
    connect(VisibleCombo, &QComboBox::currentIndexChanged, this,
            guarded(&TWPReportBandsDialogForm::VisibleComboClick));
    connect(OnOffCheck, &QCheckBox::toggled, this,
            guarded(&TWPReportBandsDialogForm::OnOffCheckClick));
    connect(DatabaseCombo, &QComboBox::currentIndexChanged, this,
            guarded(&TWPReportBandsDialogForm::DatabaseComboClick));
    connect(BandTypeCombo, &QComboBox::currentIndexChanged, this,
            guarded(&TWPReportBandsDialogForm::BandTypeComboClick));
    connect(CheckStretchable, &QCheckBox::toggled, this,
            guarded(&TWPReportBandsDialogForm::CheckStretchableClick));
    connect(CheckForceNewPage, &QCheckBox::toggled, this,
            guarded(&TWPReportBandsDialogForm::CheckForceNewPageClick));
    // These three share one handler that needs to know which box changed, so the box is captured
    // and the try block is written out.
    for (QCheckBox* box : {CheckOutsideData, CheckBetweenData, CheckStretchedData})
        connect(box, &QCheckBox::toggled, this, [this, box] {
            try {
                CheckConditionClick(box);
            } catch (const std::exception& e) {
                kesto::platform::MessagePresenter().ShowErrorMessage(QString::fromUtf8(e.what()));
            }
        });
    // textChanged also fires for setText and clear, so code that fills the edits must disable
    // Apply and Reset afterwards.
    for (QLineEdit* edit : {StartCode, PrepareCode, FinishCode})
        connect(edit, &QLineEdit::textChanged, this, [this] { FormulaChanged(); });
    connect(ApplyFormulas, &QToolButton::clicked, this,
            guarded(&TWPReportBandsDialogForm::ApplyFormulasClick));
    connect(IgnoreChange, &QToolButton::clicked, this,
            guarded(&TWPReportBandsDialogForm::IgnoreChangeClick));
    connect(ApplyOptions, &QToolButton::clicked, this,
            guarded(&TWPReportBandsDialogForm::ApplyOptionsClick));
    connect(PageNumMenu, &QMenu::aboutToShow, this,
            guarded(&TWPReportBandsDialogForm::ApplyFormulasClick));
    connect(NewBand, &QPushButton::clicked, this, [this] { NewBandClick(); });
    connect(NewGroup, &QPushButton::clicked, this, [this] { NewGroupClick(); });
    connect(DeleteBand, &QPushButton::clicked, this, [this] { DeleteBandClick(); });
    connect(InsertField, &QPushButton::clicked, this, [this] { InsertFieldClick(); });
    for (QAction* item : {HeaderBand1, DataBand1, FooterBand1})
        connect(item, &QAction::triggered, this, [this, item] { AddBandItemClick(item); });
    for (QAction* item : {GrCreate_Pos, GrCreate_Outside, GrCreate_AtStart, GrCreate_AtEnd})
        connect(item, &QAction::triggered, this, [this, item] { GroupItemClick(item); });
    connect(ConvertTable1, &QAction::triggered, this, [this] { ConvertTableClick(); });
    for (QAction* item : P)
        connect(item, &QAction::triggered, this, [this, item] { PageNumberItemClick(item); });
}

TWPReportBandsDialogForm::~TWPReportBandsDialogForm() = default;

void TWPReportBandsDialogForm::LoadLocStrings() {
    TWPShadedForm::LoadLocStrings();
    LoadTabAndListTexts(LocStringName(), this);
}

TWPCustomRtfEdit* TWPReportBandsDialogForm::Editor() const {
    return ParentDlg ? ParentDlg->EditBox() : nullptr;
}

TWPBand* TWPReportBandsDialogForm::CurrentBand() const {
    // Null without an engine as well as when the engine has no current band; the setting handlers
    // test for it before they write.
    return WPSuperMerge ? WPSuperMerge->Bands.CurrentBand() : nullptr;
}

TParagraph* TWPReportBandsDialogForm::CurrentBandPar() const {
    return WPSuperMerge ? WPSuperMerge->Bands.CurrentBandPar() : nullptr;
}

void TWPReportBandsDialogForm::SuperMergeUpdate() {
    if (WPSuperMerge) WPSuperMerge->Invalidate();
}

bool TWPReportBandsDialogForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == OptionsStrings && event->type() == QEvent::KeyPress) OptionsKeyPressed();
    return TWPShadedForm::eventFilter(watched, event);
}

// --- filling -----------------------------------------------------------------------

void TWPReportBandsDialogForm::UpdateFrom(TWPSuperMerge* SuperMerge) {
    // Raises the flag for the whole fill and lowers it on every way out, including the early
    // return and an exception. The destructor sets false and does not restore an earlier value, so
    // a caller that holds the flag itself loses it here.
    struct Filling {
        bool& flag;
        explicit Filling(bool& f) : flag(f) { flag = true; }
        ~Filling() { flag = false; }
    } filling(FWhileUpdate);
    // The form remembers the engine it shows, which can differ from the component's FSuperMerge
    // because BandChanged passes its sender. Null is allowed and leads to the empty state below.
    WPSuperMerge = SuperMerge;
    TWPBand* band = CurrentBand();
    QCheckBox* const bandOptions[] = {CheckOutsideData, CheckBetweenData, CheckForceNewPage,
                                      CheckStretchable, CheckStretchedData};
    // Without a band there is nothing to write to, so the combos, edits and band options are
    // switched off. The buttons are disabled after the edits, because clearing an edit can turn
    // them on again.
    if (!band) {
        for (QComboBox* box : {VisibleCombo, DatabaseCombo, BandTypeCombo})
            EnableCombo(box, false);
        for (QLineEdit* edit : {StartCode, PrepareCode, FinishCode})
            EnableEdit(edit, false);
        for (QCheckBox* box : bandOptions)
            box->setEnabled(false);
        ApplyFormulas->setEnabled(false);
        IgnoreChange->setEnabled(false);
        OptionsStrings->clear();
        ApplyOptions->setEnabled(false);
        return;
    }
    TParagraph* par = CurrentBandPar();

    // Enabling comes before selecting, because a disabled combo holds no selection. Styles other
    // than header, data and footer, such as a group, end in the default branch with the combo
    // disabled and nothing selected.
    EnableCombo(BandTypeCombo, true);
    switch (band->FStyle) {
    case wpmHeader:
        BandTypeCombo->setCurrentIndex(0);
        break;
    case wpmData:
        BandTypeCombo->setCurrentIndex(1);
        break;
    case wpmFooter:
        BandTypeCombo->setCurrentIndex(2);
        break;
    default:
        EnableCombo(BandTypeCombo, false);
        break;
    }

    OptionsStrings->setPlainText(band->FBandOptions.join(QLatin1Char('\n')));
    ApplyOptions->setEnabled(false);

    if (band->FStyle != wpmGroup) {
        EnableCombo(DatabaseCombo, false);
    } else {
        EnableCombo(BandTypeCombo, false);
        EnableCombo(DatabaseCombo, true);
        // findText gives -1 for an alias missing from the list, and the combo then shows nothing.
        // With MASTER and CLIENT listed, an alias of ORDERS selects nothing, yet FAlias keeps
        // ORDERS, since the fill writes nothing back.
        DatabaseCombo->setCurrentIndex(DatabaseCombo->findText(band->FAlias, Qt::MatchExactly));
    }

    // A new page after the band is offered for data and group bands; for other styles its box is
    // cleared and disabled without touching the band's stored flag.
    switch (band->FStyle) {
    case wpmData:
    case wpmGroup:
        CheckForceNewPage->setChecked(HasFlag(band->FOptions, wppNewPageAfter));
        CheckForceNewPage->setEnabled(true);
        CheckStretchable->setChecked(band->FStyle == wpmData);
        CheckStretchable->setEnabled(false);
        break;
    default:
        CheckStretchable->setChecked(false);
        CheckStretchable->setEnabled(false);
        CheckForceNewPage->setEnabled(false);
        CheckForceNewPage->setChecked(false);
        break;
    }

    const bool insideGroup = par && par->ParentPar();
    QCheckBox* const conditions[] = {CheckOutsideData, CheckBetweenData, CheckStretchedData};
    // The three conditions concern headers and footers inside a group. For these the prepare code,
    // meant for each loop, cannot be edited; for other bands it is the other way round.
    if ((band->FStyle == wpmHeader || band->FStyle == wpmFooter) && insideGroup) {
        CheckOutsideData->setChecked(HasFlag(band->FCond, wpmOutsideData));
        CheckBetweenData->setChecked(HasFlag(band->FCond, wpmBetweenData));
        CheckStretchedData->setChecked(HasFlag(band->FCond, wpmStretchedData));
        for (QCheckBox* box : conditions)
            box->setEnabled(true);
        EnableEdit(PrepareCode, false);
    } else {
        for (QCheckBox* box : conditions) {
            box->setChecked(false);
            box->setEnabled(false);
        }
        EnableEdit(PrepareCode, true);
    }

    // Groups, data bands and bands inside a group can be switched only on or off here, so a check
    // box replaces the list. Any value but wpmHide shows as unticked.
    if (band->FStyle == wpmGroup || band->FStyle == wpmData || insideGroup) {
        OnOffCheck->setVisible(true);
        OnOffCheck->setChecked(band->FShowOnPage == wpmHide);
        VisibleCombo->setVisible(false);
    } else {
        OnOffCheck->setVisible(false);
        VisibleCombo->setVisible(true);
        EnableCombo(VisibleCombo, true);
        VisibleCombo->setCurrentIndex(int(band->FShowOnPage));
    }

    EnableEdit(StartCode, true);
    EnableEdit(FinishCode, true);
    // Texts are set after the edits were enabled or disabled, because disabling clears them. A
    // disabled PrepareCode thus still shows the stored code, and ApplyFormulasClick, which copies
    // all three edits, writes it back unchanged instead of erasing it.
    StartCode->setText(band->FStartCode);
    PrepareCode->setText(band->FPrepareCode);
    FinishCode->setText(band->FFinishCode);
    // Last, because the setText calls above can turn both buttons on.
    ApplyFormulas->setEnabled(false);
    IgnoreChange->setEnabled(false);
}

// --- setting handlers ---------------------------------------------------------------

void TWPReportBandsDialogForm::VisibleComboClick() {
    if (!MayWrite()) return;
    // The range test drops -1, the index of a combo without a selection, so no invalid ordinal is
    // cast to the enum.
    const int index = VisibleCombo->currentIndex();
    if (TWPBand* band = CurrentBand(); band && index >= wpmShowAll && index <= wpmHide)
        band->FShowOnPage = TWPMergeShowOptions(index);
    SuperMergeUpdate();
}

void TWPReportBandsDialogForm::OnOffCheckClick() {
    if (!MayWrite()) return;
    // Unticking writes wpmShowAll, not an earlier page choice: the box knows two states and the
    // earlier value is not kept.
    if (TWPBand* band = CurrentBand())
        band->FShowOnPage = OnOffCheck->isChecked() ? wpmHide : wpmShowAll;
    SuperMergeUpdate();
}

void TWPReportBandsDialogForm::DatabaseComboClick() {
    if (!MayWrite()) return;
    // The text is stored, not the position, so an alias survives a reordered database list. No
    // selection gives an empty alias.
    if (TWPBand* band = CurrentBand())
        band->FAlias = DatabaseCombo->currentIndex() < 0 ? QString() : DatabaseCombo->currentText();
    SuperMergeUpdate();
}

void TWPReportBandsDialogForm::BandTypeComboClick() {
    if (!MayWrite()) return;
    TParagraph* par = CurrentBandPar();
    TWPBand* band = CurrentBand();
    // The paragraph must be a header, data or footer band already; a group paragraph is not turned
    // into one of these.
    if (par && band &&
        (par->ParagraphType() == wpIsReportHeaderBand ||
         par->ParagraphType() == wpIsReportDataBand ||
         par->ParagraphType() == wpIsReportFooterBand)) {
        struct Kind {
            TWPMrgStyle style;
            TWPParagraphType type;
        };
        static const Kind kinds[] = {{wpmHeader, wpIsReportHeaderBand},
                                     {wpmData, wpIsReportDataBand},
                                     {wpmFooter, wpIsReportFooterBand}};
        // Style and paragraph type sit in different objects and must change together, which the
        // table ensures: index 2 gives wpmFooter to the band and wpIsReportFooterBand to its
        // paragraph.
        const int index = BandTypeCombo->currentIndex();
        if (index >= 0 && index < 3) {
            band->FStyle = kinds[index].style;
            par->SetParagraphType(kinds[index].type);
            // The engine keeps its list of band paragraphs while no link
            // changes; a new kind alone must be told.
            WPSuperMerge->Bands.Invalidate();
        }
    }
    // Which controls are enabled depends on the style, so the form is filled again. If nothing was
    // changed above, this puts the list back to the band's real style.
    UpdateFrom(WPSuperMerge);
    SuperMergeUpdate();
}

void TWPReportBandsDialogForm::CheckStretchableClick() {
    if (!MayWrite()) return;
    if (TWPBand* band = CurrentBand())
        SetFlag(band->FOptions, wppStretchable, CheckStretchable->isChecked());
    SuperMergeUpdate();
}

void TWPReportBandsDialogForm::CheckForceNewPageClick() {
    if (!MayWrite()) return;
    if (TWPBand* band = CurrentBand())
        SetFlag(band->FOptions, wppNewPageAfter, CheckForceNewPage->isChecked());
    SuperMergeUpdate();
}

void TWPReportBandsDialogForm::CheckConditionClick(QCheckBox* Sender) {
    if (!MayWrite() || !Sender) return;
    // Tags set in the constructor index this table: tag 1, Between Data Bands, reaches
    // wpmBetweenData. A tag outside 0 to 2 throws, and the signal lambda shows the error.
    static const TWPOneMergeCondition byTag[] = {wpmOutsideData, wpmBetweenData, wpmStretchedData};
    const int tag = TagOf(Sender);
    if (tag < 0 || tag > 2) throw std::out_of_range(kRangeError);
    if (TWPBand* band = CurrentBand()) SetFlag(band->FCond, byTag[tag], Sender->isChecked());
    SuperMergeUpdate();
}

void TWPReportBandsDialogForm::ApplyFormulasClick() {
    if (!MayWrite()) return;
    // The three codes are stored together, whichever one was edited. The buttons go off once the
    // band holds what the edits show; without a band they keep their state.
    if (TWPBand* band = CurrentBand()) {
        band->FStartCode = StartCode->text();
        band->FPrepareCode = PrepareCode->text();
        band->FFinishCode = FinishCode->text();
        ApplyFormulas->setEnabled(false);
        IgnoreChange->setEnabled(false);
    }
    SuperMergeUpdate();
}

void TWPReportBandsDialogForm::IgnoreChangeClick() {
    if (!WPSuperMerge) return;
    TWPBand* band = CurrentBand();
    StartCode->setText(band ? band->FStartCode : QString());
    PrepareCode->setText(band ? band->FPrepareCode : QString());
    FinishCode->setText(band ? band->FFinishCode : QString());
    // After the setText calls, which can turn the buttons on through FormulaChanged.
    ApplyFormulas->setEnabled(false);
    IgnoreChange->setEnabled(false);
    SuperMergeUpdate();
}

void TWPReportBandsDialogForm::ApplyOptionsClick() {
    if (!MayWrite()) return;
    if (TWPBand* band = CurrentBand()) {
        // Two lines with a closing break split into three parts, the last one empty, and the
        // removal below leaves two. An empty editor splits into one empty string and so gives an
        // empty list. Blank lines in between are kept.
        band->FBandOptions = OptionsStrings->toPlainText().split(QLatin1Char('\n'));
        // A memo's last line break leaves no line of its own.
        if (!band->FBandOptions.isEmpty() && band->FBandOptions.last().isEmpty())
            band->FBandOptions.removeLast();
        ApplyOptions->setEnabled(false);
    }
    SuperMergeUpdate();
}

void TWPReportBandsDialogForm::FormulaChanged() {
    ApplyFormulas->setEnabled(true);
    IgnoreChange->setEnabled(true);
}

void TWPReportBandsDialogForm::OptionsKeyPressed() {
    ApplyOptions->setEnabled(true);
}

// --- template commands ---------------------------------------------------------------

QPoint TWPReportBandsDialogForm::BelowButton(QWidget* Button) const {
    return Button->mapToGlobal(QPoint(0, Button->height()));
}

void TWPReportBandsDialogForm::ShowPopup(QMenu* Menu, QWidget* Button) {
    Menu->popup(BelowButton(Button));
}

void TWPReportBandsDialogForm::RunCommand(const std::function<void()>& Command) {
    // Command runs before this returns, so the callers' lambdas may capture locals by reference.
    // After an error control returns to the caller as if the command had ended normally.
    try {
        Command();
    } catch (const std::exception& e) {
        kesto::platform::MessagePresenter().ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

void TWPReportBandsDialogForm::NewBandClick() {
    if (!WPSuperMerge) return;
    ShowPopup(AddBandPoupup, NewBand);
}

void TWPReportBandsDialogForm::AddBandItemClick(QAction* Item) {
    if (!WPSuperMerge || !Item) return;
    const int tag = TagOf(Item);
    if (tag < wpmGroup || tag > wpmSection) return;
    RunCommand([&] { WPSuperMerge->AddBand(TWPMrgStyle(tag), false, tsIgnore); });
    SuperMergeUpdate();
}

void TWPReportBandsDialogForm::NewGroupClick() {
    // Without an engine the menu shows, with nothing to choose.
    for (QAction* item : {GrCreate_Pos, GrCreate_Outside, GrCreate_AtStart, GrCreate_AtEnd})
        item->setEnabled(WPSuperMerge &&
                         WPSuperMerge->AddGroupTest(TWPMrgGroupCreate(TagOf(item))));
    TWPCustomRtfEdit* editor = Editor();
    ConvertTable1->setEnabled(WPSuperMerge && editor && editor->Table());
    ShowPopup(GroupPopup, NewGroup);
}

void TWPReportBandsDialogForm::GroupItemClick(QAction* Item) {
    if (!WPSuperMerge || !Item) return;
    const int tag = TagOf(Item);
    if (tag < wpatPosition || tag > wpatInsideEnd) return;
    RunCommand([&] { WPSuperMerge->AddGroup(TWPMrgGroupCreate(tag), true); });
    SuperMergeUpdate();
}

void TWPReportBandsDialogForm::ConvertTableClick() {
    if (!WPSuperMerge) return;
    TWPCustomRtfEdit* editor = Editor();
    if (!editor) return;
    TParagraph* table = editor->Table();
    if (!table) return;
    // The reformat stands inside the command, so a conversion that throws does not start it.
    RunCommand([&] {
        WPSuperMerge->ConvertTableIntoGroup(table);
        editor->DelayedReformat();
    });
}

void TWPReportBandsDialogForm::DeleteBandClick() {
    if (!WPSuperMerge) return;
    RunCommand([&] { WPSuperMerge->DeleteActive(); });
    SuperMergeUpdate();
}

// --- fields -----------------------------------------------------------------------

void TWPReportBandsDialogForm::PrepareFieldPopup() {
    // A copy of the action list, because the loop removes actions from the menu while walking
    // through it. Index 0, the page-number submenu, is left alone.
    const QList<QAction*> items = FieldPopup->actions();
    for (qsizetype i = kFixedFieldItems; i < items.size(); ++i) {
        QAction* item = items[i];
        // Items owned by someone else are only taken out of the menu, not deleted.
        FieldPopup->removeAction(item);
        // A submenu of an earlier showing goes with its items; an item the
        // menu made goes too.
        if (QMenu* sub = item->menu(); sub && sub->parent() == FieldPopup)
            delete sub;
        else if (item->parent() == FieldPopup)
            delete item;
    }
    // The owner's handler runs before the engine's fields are appended. It gets the menu already
    // cleared, so it must add its items again each time.
    if (ParentDlg && ParentDlg->OnPrepareInsertFieldMenu)
        ParentDlg->OnPrepareInsertFieldMenu(ParentDlg, FieldPopup);
    // These items are made anew at each showing, so the click handler goes along as a callback. It
    // catches exceptions itself, as the items are not connected in the constructor.
    if (WPSuperMerge)
        WPSuperMerge->Fields().AppendToMenu(FieldPopup, [this](QAction* item) {
            try {
                FieldItemClick(item);
            } catch (const std::exception& e) {
                kesto::platform::MessagePresenter().ShowErrorMessage(QString::fromUtf8(e.what()));
            }
        });
}

void TWPReportBandsDialogForm::InsertFieldClick() {
    PrepareFieldPopup();
    ShowPopup(FieldPopup, InsertField);
}

void TWPReportBandsDialogForm::FieldItemClick(QObject* Sender) {
    auto* item = qobject_cast<QAction*>(Sender);
    if (!item || !Editor() || !WPSuperMerge) return;
    InsertFieldText(WPSuperMerge->Fields().GetFieldName(item->data().toInt()), item);
}

void TWPReportBandsDialogForm::InsertFieldText(const QString& Text, QAction* Item) {
    TWPCustomRtfEdit* editor = Editor();
    if (!editor || Text.isEmpty()) return;
    bool abort = false;
    // The handler may set abort to keep the field out, for instance after inserting something
    // itself. Focus goes back to the editor in both cases.
    if (ParentDlg && ParentDlg->BeforeInsertField)
        ParentDlg->BeforeInsertField(ParentDlg, editor, Text, Item, abort);
    if (!abort) {
        // The first equals sign splits the text in two: NAME=Customer gives NAME and Customer, and
        // A=B=C gives A and B=C. Text without one is passed for both parts.
        const int eq = Text.indexOf(QLatin1Char('='));
        if (eq >= 0)
            editor->InputMergeField(Text.left(eq), Text.mid(eq + 1), QString(), 0, 0);
        else
            editor->InputMergeField(Text, Text, QString(), 0, 0);
    }
    editor->SetFocus();
}

void TWPReportBandsDialogForm::PageNumberItemClick(QObject* Sender) {
    auto* item = qobject_cast<QAction*>(Sender);
    TWPCustomRtfEdit* editor = Editor();
    if (!item || !editor) return;
    const int tag = TagOf(item);
    if (tag < wpoPageNumber || tag > wpoSectionNumPages) return;
    editor->InputTextField(TWPTextFieldType(tag));
    editor->SetFocus();
}

// --- the component ------------------------------------------------------------------

TWPReportBandsDialog::TWPReportBandsDialog(QObject* aOwner) : TWPCustomAttrDlg(aOwner) {
    FAutoActivate = true;
    FDataBases = {QStringLiteral("MASTER"), QStringLiteral("CLIENT")};
    FImplementsID = wpdkReportBandsDialog;
}

TWPReportBandsDialog::~TWPReportBandsDialog() {
    // The form goes first, so it cannot be filled or shown while the engines are being released.
    FWPReportBandsDialogForm.reset();
    // Every engine that still calls this dialog on a band change is
    // cleared, not only the current one: a dialog rebound from one engine
    // to another is still the first one's hook.
    const std::vector<TWPSuperMerge*> hooked = FHooked;
    // Loops over the copy, because Unhook erases from FHooked.
    for (TWPSuperMerge* engine : hooked)
        Unhook(engine, true);
    FSuperMerge = nullptr;
}

void TWPReportBandsDialog::Unhook(TWPSuperMerge* Engine, bool ClearHook) {
    if (!Engine) return;
    // The hook is cleared if it is still this dialog's own; one set later by someone else stays in
    // place.
    if (ClearHook && HoldsHookOf(Engine, this)) Engine->_InternOnBandChange = nullptr;
    Engine->RemoveFreeNotification(this);
    std::erase(FHooked, Engine);
}

void TWPReportBandsDialog::SetSuperMerge(TWPSuperMerge* Value) {
    // The engine set before is not released here: it keeps its hook and its place in FHooked and
    // can go on reporting band changes.
    FSuperMerge = Value;
    if (Value) {
        Value->FreeNotification(this, [this](TWPSuperMerge* engine) { EngineRemoved(engine); });
        Value->_InternOnBandChange = BandChangeHook{this};
        // Setting the same engine twice must not list it twice.
        if (std::find(FHooked.begin(), FHooked.end(), Value) == FHooked.end())
            FHooked.push_back(Value);
    }
    // The form is emptied and not filled from Value; the next band change or Execute fills it.
    if (FWPReportBandsDialogForm) FWPReportBandsDialogForm->UpdateFrom(nullptr);
}

void TWPReportBandsDialog::EngineRemoved(TWPSuperMerge* Engine) {
    // The engine is going: its hook goes with it.
    std::erase(FHooked, Engine);
    // Component and form are checked apart, since the form may show an engine other than
    // FSuperMerge.
    if (FSuperMerge == Engine) FSuperMerge = nullptr;
    if (FWPReportBandsDialogForm && FWPReportBandsDialogForm->WPSuperMerge == Engine)
        FWPReportBandsDialogForm->UpdateFrom(nullptr);
}

void TWPReportBandsDialog::BandChanged(TWPSuperMerge* Sender) {
    // Auto-activation needs a current band and no form yet. Execute fills from FSuperMerge, so the
    // update from Sender below is still needed when another engine reports the change.
    if (Sender && !FWPReportBandsDialogForm && FAutoActivate && Sender->Bands.CurrentBand())
        Execute();
    if (!FWPReportBandsDialogForm) return;
    FWPReportBandsDialogForm->UpdateFrom(Sender);
    // The cursor tells of a band it leaves before it moves: the form shows
    // where it went once the move is done, so that it never offers the
    // settings of a band the cursor has left (they would go nowhere).
    QTimer::singleShot(0, this, [this, Sender] {
        // The engine can be destroyed before the timer runs. EngineRemoved takes it out of
        // FHooked, and these tests compare the pointer without following it, so a dead engine is
        // not touched. The form is tested again as it may be closed by then. The dialog is the
        // timer's context, so its own end cancels the call.
        if (FWPReportBandsDialogForm && FWPReportBandsDialogForm->WPSuperMerge == Sender &&
            std::find(FHooked.begin(), FHooked.end(), Sender) != FHooked.end())
            FWPReportBandsDialogForm->UpdateFrom(Sender);
    });
}

void TWPReportBandsDialog::SetDataBases(const QStringList& Value) {
    FDataBases = Value;
    CopyDataBasesToForm();
}

void TWPReportBandsDialog::CopyDataBasesToForm() {
    TWPReportBandsDialogForm* form = FWPReportBandsDialogForm.get();
    if (!form) return;
    {
        // Refilling the list moves its selection: that is no choice of the
        // user.
        const bool was = form->FWhileUpdate;
        form->FWhileUpdate = true;
        form->DatabaseCombo->clear();
        form->DatabaseCombo->addItems(FDataBases);
        // The old value is put back, not false, as this can be called while a fill is running.
        form->FWhileUpdate = was;
    }
    // The group's alias is selected again among the new names.
    if (!form->FWhileUpdate && form->WPSuperMerge) form->UpdateFrom(form->WPSuperMerge);
}

void TWPReportBandsDialog::ApplyTabs() {
    TWPReportBandsDialogForm* form = FWPReportBandsDialogForm.get();
    if (!form) return;
    // setTabVisible works by position, so each page is looked up with indexOf. The properties page
    // is shown in any case; the other two follow their flags.
    QTabWidget* tabs = form->PageControl1;
    tabs->setTabVisible(tabs->indexOf(form->TabSheet1), true);
    tabs->setTabVisible(tabs->indexOf(form->TabSheet2), FShowFormulas);
    tabs->setTabVisible(tabs->indexOf(form->TabOptions), FShowOptions);
}

void TWPReportBandsDialog::SetShowFormulas(bool Value) {
    FShowFormulas = Value;
    if (TWPReportBandsDialogForm* form = FWPReportBandsDialogForm.get()) {
        if (!Value) form->PageControl1->setCurrentWidget(form->TabSheet1);
        ApplyTabs();
    }
}

void TWPReportBandsDialog::SetShowOptions(bool Value) {
    FShowOptions = Value;
    if (TWPReportBandsDialogForm* form = FWPReportBandsDialogForm.get()) {
        if (!Value) form->PageControl1->setCurrentWidget(form->TabSheet1);
        ApplyTabs();
    }
}

void TWPReportBandsDialog::SetShowAddDeleteButton(bool Value) {
    // The flag is kept for a form made later; an existing form follows at once. The other Show
    // setters work the same way.
    FShowAddDeleteButton = Value;
    if (TWPReportBandsDialogForm* form = FWPReportBandsDialogForm.get())
        form->InsertPanel->setVisible(Value);
}

void TWPReportBandsDialog::SetShowInsertField(bool Value) {
    FShowInsertField = Value;
    // The form's layout keeps the field panel below the insert panel.
    if (TWPReportBandsDialogForm* form = FWPReportBandsDialogForm.get())
        form->FieldPanel->setVisible(Value);
}

// Creates the form when there is none and otherwise reuses it, refilling it from FSuperMerge. Both
// ways out return false: the form is non-modal and gives no answer, so callers look at whether a
// form exists, as ExecuteBandDialogEntry does.
bool TWPReportBandsDialog::Execute() {
    if (FCreateAndFreeDialog && FWPReportBandsDialogForm) FWPReportBandsDialogForm.reset();
    if (!FWPReportBandsDialogForm) {
        FWPReportBandsDialogForm = MakeWPForm<TWPReportBandsDialogForm>();
        TWPReportBandsDialogForm* form = FWPReportBandsDialogForm.get();
        form->PageControl1->setTabVisible(form->PageControl1->indexOf(form->TabOptions), true);
        form->PageControl1->setCurrentIndex(0);
        form->ParentDlg = this;
        form->OnOffCheck->setVisible(false);
        CopyDataBasesToForm();
        // Done before show, because changing window flags hides a window that is already visible.
        if (FStayOnTop) form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Passing each flag to its own setter applies the stored value to the new form.
        // SetShowFormulas also runs ApplyTabs, which settles the options page as well.
        SetShowFormulas(FShowFormulas);
        SetShowAddDeleteButton(FShowAddDeleteButton);
        SetShowInsertField(FShowInsertField);
        if (QWidget* main = MainForm()) form->move(main->x(), main->y() + 32);
    }
    if (FCreateAndFreeDialog) {
        FWPReportBandsDialogForm.reset();
        return false;
    }
    bNonModalDialog = true;
    FWPReportBandsDialogForm->show();
    FWPReportBandsDialogForm->UpdateFrom(FSuperMerge);
    return false;
}

void TWPReportBandsDialog::Close() {
    // Destroys the form, not just hides it; the next Execute builds a new one from the stored
    // flags.
    if (!FWPReportBandsDialogForm) return;
    FWPReportBandsDialogForm->close();
    FWPReportBandsDialogForm.reset();
}

// --- the merge component's entry ----------------------------------------------------

namespace {

// The band dialog of an editor: the one in its dialog collection's slot,
// else one the editor owns; made on first use.
TWPReportBandsDialog* DialogOfEditor(TWPCustomRtfEdit* editor) {
    // Either cast can fail, which leaves dialogs null; the search then goes on among the editor's
    // children.
    auto* rich = dynamic_cast<TWPCustomRichText*>(editor);
    auto* dialogs = rich ? dynamic_cast<TWPDialogCollection*>(rich->WPDialogCollection()) : nullptr;
    if (dialogs)
        if (auto* dlg = dynamic_cast<TWPReportBandsDialog*>(dialogs->ReportBandsDialog()))
            return dlg;
    TWPReportBandsDialog* dlg = nullptr;
    // A failed cast also sets dlg to null, so after a loop without a match nothing stale is left
    // and a new dialog is made with the editor as owner.
    for (QObject* child : editor->children())
        if ((dlg = dynamic_cast<TWPReportBandsDialog*>(child))) break;
    if (!dlg) dlg = new TWPReportBandsDialog(editor);
    // An occupied slot is left alone, even when it holds a dialog of another class.
    if (dialogs && !dialogs->ReportBandsDialog()) dialogs->SetReportBandsDialog(dlg);
    return dlg;
}

bool ExecuteBandDialogEntry(TWPCustomRtfEdit* editor, const TWPReportBandsDialogOptions& options) {
    if (!editor) return false;
    TWPReportBandsDialog* dlg = DialogOfEditor(editor);
    // The options go in before Execute, which applies the stored flags to a new form; on an
    // existing form the Show setters act at once.
    dlg->SetEditBox(editor);
    dlg->SetDataBases(options.DataBases);
    dlg->SetAutoActivate(options.AutoActivate);
    dlg->SetStayOnTop(options.StayOnTop);
    dlg->SetShowFormulas(options.AllowFormulas);
    dlg->SetShowInsertField(options.AllowFieldInsertion);
    dlg->SetShowAddDeleteButton(options.ShowAddButton || options.ShowDeleteButton);
    // Without an engine in the options the one set earlier stays. With one, an open form is blank
    // until Execute, next, fills it.
    if (options.SuperMerge) dlg->SetSuperMerge(options.SuperMerge);
    dlg->Execute();
    if (TWPReportBandsDialogForm* form = dlg->Form()) {
        // The panel shows when either kind of button is wanted, so each is set apart here: with
        // ShowAddButton off and ShowDeleteButton on, the panel holds Delete alone.
        form->NewBand->setVisible(options.ShowAddButton);
        form->NewGroup->setVisible(options.ShowAddButton);
        form->DeleteBand->setVisible(options.ShowDeleteButton);
    }
    return dlg->Form() != nullptr;
}

} // namespace

void WPReportBandsDialogStartup() {
    // Registers the function above as the entry; the shutdown sets it back to null, so a caller
    // has to test the entry before calling.
    WPReportBandsDialogEntry() = &ExecuteBandDialogEntry;
}

void WPReportBandsDialogShutdown() {
    WPReportBandsDialogEntry() = nullptr;
}

} // namespace verbora
