/*
 * Edits the tab stops of the selected text, or of the writing position when nothing is selected,
 * together with the document's default tab distance. FormActivate copies the stops into a list
 * whose items carry the full records; the handlers change that list and note deletions separately.
 * The text stays as it is until OK, where btnOkClick replays clear, deletions and additions inside
 * one update bracket and skips stops still as they were read. The delegate draws items from their
 * records in the shared dialog unit. TWPTabDlg::Execute creates the form, assigns the editor and
 * then calls FormActivate, in that order.
 */
#include "engine/accessories/tabs_dialog.h"

#include "engine/accessories/form_widgets.h"
#include "engine/accessories/radio_group.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/section_props.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/model/wp_units.h"
#include "platform/format_settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace verbora {

namespace {

// Item data slots that together hold one TWPTabDlgPrp: SetEntry writes them, Entry reads them
// back, and the delegate reads position and kind. They start above Qt::UserRole, clear of Qt's own
// roles.
enum TabRole : int {
    RolePos = Qt::UserRole + 1,
    RoleKind,
    RoleFill,
    RoleColor,
};

// Picks the interface the stops are read from. Without an editor or a text cursor it is null,
// which leaves the dialog's list empty.
TWPSelectedTextAttrInterface* TabSource(TWPCustomRtfEdit* ed) {
    TWPRTFDataCursor* cur = ed ? ed->TextCursor() : nullptr;
    if (!cur) return nullptr;
    if (ed->IsSelected()) return cur->SelectedTextAttr();
    // The paragraph at the cursor may have changed since the cursor read it.
    cur->WritingTextAttr()->SetNeedReadAttributes(true);
    return cur->WritingTextAttr();
}

// The interface the editor's TabstopClear, TabstopDelete and TabstopAdd
// write through: that of the selected text, else that of the writing mode.
TWPSelectedTextAttrInterface* ChangeTarget(TWPCustomRtfEdit* ed) {
    // The same choice as in TabSource, but without requesting a new read of the attributes.
    TWPRTFDataCursor* cur = ed ? ed->TextCursor() : nullptr;
    if (!cur) return nullptr;
    return ed->IsSelected() ? cur->SelectedTextAttr() : cur->WritingTextAttr();
}

// Collects the changes made through an interface and applies them as one
// list at End. Left by an exception, it still closes the bracket, so that
// the interface does not stay locked.
class ChangeListBracket {
public:
    // A null target is allowed and makes the whole bracket do nothing.
    explicit ChangeListBracket(TWPSelectedTextAttrInterface* target) : FTarget(target) {
        if (FTarget) FTarget->BeginUpdate();
    }
    ~ChangeListBracket() {
        // An exception leaving a destructor would end the program, so failures are swallowed here.
        // btnOkClick calls End itself so that an error from applying the changes reaches its
        // caller.
        try {
            End();
        } catch (...) {
        }
    }
    void End() {
        // Emptied before EndUpdate runs, so the bracket closes once, even if that call raises and
        // the destructor then calls End again.
        TWPSelectedTextAttrInterface* target = std::exchange(FTarget, nullptr);
        if (target) target->EndUpdate();
    }
    ChangeListBracket(const ChangeListBracket&) = delete;
    ChangeListBracket& operator=(const ChangeListBracket&) = delete;

private:
    TWPSelectedTextAttrInterface* FTarget;
};

// Paints an entry from its record alone: the kind's symbol and the
// position in the dialogs' unit.
class TabListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect r = option.rect;
        p->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->fillRect(r, selected ? pal.highlight() : pal.base());
        const QColor ink = selected ? pal.highlightedText().color() : pal.text().color();
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(std::max(1, r.height()));
        p->setFont(f);
        p->setPen(QPen(ink, 2));
        // QRect::bottom() is one less than top plus height; the added 1 gives the edge that
        // TabKindSymbolLines counts back from.
        const int L = r.left(), T = r.top(), B = r.bottom() + 1;
        for (const QLine& line :
             TabKindSymbolLines(TTabKind(index.data(RoleKind).toInt()), L, T, B))
            p->drawLine(line);
        // The symbols end at L + 10, so text starting at L + 16 stays clear of them.
        p->drawText(QRect(L + 16, T, r.width() - 16, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    TabEntryText(index.data(RolePos).toInt(), DefaultDialogUnit()));
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {120, 16};
    }
};

TWPValueEdit* MakeEdit(QWidget* parent, const char* name) {
    auto* e = new TWPValueEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetAvailableUnits({euInch, euCm});
    e->SetAllowNegative(false);
    return e;
}

// Must run after SetItems, because it connects the radio buttons it finds at that moment. The
// clicked signal comes from the user's choice and not from setChecked().
void OnItemClick(TWPRadioGroup* group, const std::function<void()>& act) {
    for (QRadioButton* b : group->findChildren<QRadioButton*>())
        QObject::connect(b, &QRadioButton::clicked, group, [act] { act(); });
}

} // namespace

// Refuses an empty field, positions of 0 or less and positions closer than 4 twips to a listed
// stop. With 1440 listed, 1437 and 1443 are refused while 1436 and 1444 pass. The difference is
// taken in 64 bits, so it cannot overflow.
bool TabInsertAllowed(bool editEmpty, int32_t value, const std::vector<int32_t>& listed) {
    if (editEmpty || value <= 0) return false;
    for (int32_t p : listed)
        if (std::abs(int64_t(p) - value) < 4) return false;
    return true;
}

// In inches, 720 twips are 720 / 1440 = 0.50, padded to eight places and returned as 0,50 in with
// four leading spaces. Units other than centimetres are shown as inches.
QString TabEntryText(int32_t twips, TWPEditUnit unit) {
    char buf[64];
    if (unit == euCm)
        std::snprintf(buf, sizeof buf, "%8.2f cm", twips / double(WPTwipsPerCm));
    else
        std::snprintf(buf, sizeof buf, "%8.2f in", twips / 1440.0);
    // The number as the user types it, with the German decimal comma.
    return QString::fromLatin1(buf).replace(
        QLatin1Char('.'), kesto::platform::GermanFormatSettings().DecimalSeparator);
}

// Returns the strokes instead of painting them, placed by the row's left, top and bottom. For L 0,
// T 0 and B 16 a left tab is a stem at x 4 from y 4 to 14 and a foot at y 14 from x 4 to 10. The
// stem moves to x 10 for a right tab and to x 7 for a centred one, so its place on the foot shows
// the alignment. A kind outside the switch yields no lines.
std::vector<QLine> TabKindSymbolLines(TTabKind kind, int L, int T, int B) {
    auto stemAndFoot = [&](int x) {
        return std::vector<QLine>{QLine(x, T + 4, x, B - 2), QLine(L + 4, B - 2, L + 10, B - 2)};
    };
    switch (kind) {
    case tkLeft:
        return stemAndFoot(L + 4);
    case tkRight:
        return stemAndFoot(L + 10);
    case tkCenter:
        return stemAndFoot(L + 7);
    case tkDecimal: {
        auto lines = stemAndFoot(L + 7);
        // The decimal tab is the centred symbol plus a short stroke right of the stem, which tells
        // the two apart.
        lines.emplace_back(L + 10, T + 5, L + 10, T + 6);
        return lines;
    }
    case tkBarTab:
        return {QLine(L + 4, T + 1, L + 4, B - 1)};
    }
    return {};
}

// --- TWPTabDialog ---------------------------------------------------------------------

TWPTabDialog::TWPTabDialog(QObject* aOwner) : TWPShadedForm(aOwner) {
    setObjectName(QStringLiteral("WPTabDialog"));
    setWindowTitle(QStringLiteral("Tabs"));
    auto* grid = new QGridLayout(this);
    gbxTabStop = new QLabel(QStringLiteral("Tab Stop:"), this);
    gbxTabStop->setObjectName(QStringLiteral("gbxTabStop"));
    veInsertTab = MakeEdit(this, "veInsertTab");
    gbxTabStop->setBuddy(veInsertTab);
    btnInsert = MakeButton(this, "btnInsert", QStringLiteral("&Insert"));
    TabList = new QListWidget(this);
    TabList->setObjectName(QStringLiteral("TabList"));
    // AppendEntry takes the last row for the new item, which holds as long as the list does not
    // sort itself.
    TabList->setSortingEnabled(false);
    TabList->setUniformItemSizes(true);
    TabList->setItemDelegate(new TabListDelegate(TabList));
    AlignmentGroup = new TWPRadioGroup(this);
    AlignmentGroup->setObjectName(QStringLiteral("AlignmentGroup"));
    AlignmentGroup->setTitle(QStringLiteral(" Alignment "));
    // The handlers cast the chosen index to TTabKind and back, so the captions must stay in the
    // order of that enum's values.
    AlignmentGroup->SetItems({QStringLiteral("&Left"), QStringLiteral("&Right"),
                              QStringLiteral("&Center"), QStringLiteral("&Decimal"),
                              QStringLiteral("&Bar")});
    btnDelete = MakeButton(this, "btnDelete", QStringLiteral("&Delete"));
    btnDelete->setEnabled(false);
    btnDeleteAll = MakeButton(this, "btnDeleteAll", QStringLiteral("Delete &All"));
    btnDeleteAll->setEnabled(false);
    TabFillGroup = new TWPRadioGroup(this);
    TabFillGroup->setObjectName(QStringLiteral("TabFillGroup"));
    TabFillGroup->setTitle(QStringLiteral(" Fill  "));
    // The same holds here for TTabFill: index and enum value are exchanged directly.
    TabFillGroup->SetItems({QStringLiteral("&1 none"), QStringLiteral("&2 ....."),
                            QStringLiteral("&3 ..... (middle)"), QStringLiteral("&4 - - - - - "),
                            QStringLiteral("&5 ______"), QStringLiteral("&6 - - - - (thick)"),
                            QStringLiteral("&7 = = = = = = "), QStringLiteral("&8 ------->")});
    labDefaultTab = new QLabel(QStringLiteral("Default tabstop:"), this);
    labDefaultTab->setObjectName(QStringLiteral("labDefaultTab"));
    veTabDefault = MakeEdit(this, "veTabDefault");
    labDefaultTab->setBuddy(veTabDefault);
    btnOk = MakeButton(this, "btnOk", QStringLiteral("&Ok"));
    btnOk->setDefault(true);
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("Cancel"));

    grid->addWidget(gbxTabStop, 0, 0);
    auto* insertRow = new QHBoxLayout;
    insertRow->addWidget(veInsertTab, 1);
    insertRow->addWidget(btnInsert);
    grid->addLayout(insertRow, 1, 0);
    grid->addWidget(TabList, 2, 0, 3, 1);
    grid->addWidget(AlignmentGroup, 0, 1, 3, 1);
    auto* deleteCol = new QVBoxLayout;
    deleteCol->addWidget(btnDelete);
    deleteCol->addWidget(btnDeleteAll);
    deleteCol->addStretch(1);
    grid->addLayout(deleteCol, 0, 2, 3, 1);
    grid->addWidget(TabFillGroup, 3, 1, 2, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(labDefaultTab);
    bottom->addWidget(veTabDefault);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    grid->addLayout(bottom, 5, 0, 1, 3);

    // Value changes matter for the insert field, where they decide the selection and the Insert
    // button; the default distance is simply read on OK. Both fields report unit changes so that
    // they stay in the same unit.
    veInsertTab->OnChange = [this](TWPValueEdit*) { veInsertTabChange(); };
    veInsertTab->OnUnitChange = [this](TWPValueEdit* s) { veInsertTabUnitChange(s); };
    veTabDefault->OnUnitChange = [this](TWPValueEdit* s) { veInsertTabUnitChange(s); };
    connect(btnInsert, &QPushButton::clicked, this, [this] { btnInsertClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnDeleteAll, &QPushButton::clicked, this, [this] { btnDeleteAllClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    // itemClicked comes from the mouse and not from setCurrentRow(), so FormActivate calls
    // TabListClick itself after choosing a row.
    connect(TabList, &QListWidget::itemClicked, this, [this] { TabListClick(); });
    OnItemClick(AlignmentGroup, [this] { AlignmentGroupClick(); });
    OnItemClick(TabFillGroup, [this] { TabFillGroupClick(); });
}

TWPTabDialog::~TWPTabDialog() = default;

// A row without an item gives a default record, so callers that need a real stop test the row
// first.
TWPTabDlgPrp TWPTabDialog::Entry(int row) const {
    TWPTabDlgPrp p;
    if (QListWidgetItem* it = TabList->item(row)) {
        p.PosInTwips = it->data(RolePos).toInt();
        p.kind = TTabKind(it->data(RoleKind).toInt());
        p.FillMode = TTabFill(it->data(RoleFill).toInt());
        p.FillColor = it->data(RoleColor).toInt();
    }
    return p;
}

std::vector<TWPTabDlgPrp> TWPTabDialog::Entries() const {
    std::vector<TWPTabDlgPrp> list;
    for (int i = 0; i < TabList->count(); ++i)
        list.push_back(Entry(i));
    return list;
}

void TWPTabDialog::SetEntry(int row, const TWPTabDlgPrp& p) {
    QListWidgetItem* it = TabList->item(row);
    if (!it) return;
    // The entry's own text (kind letter and position) is kept but never shown.
    it->setText(QChar(u'A' + int(p.kind)) + TabEntryText(p.PosInTwips, DefaultDialogUnit()));
    it->setData(RolePos, p.PosInTwips);
    it->setData(RoleKind, int(p.kind));
    it->setData(RoleFill, int(p.FillMode));
    it->setData(RoleColor, p.FillColor);
}

void TWPTabDialog::AppendEntry(const TWPTabDlgPrp& p) {
    TabList->addItem(new QListWidgetItem);
    SetEntry(TabList->count() - 1, p);
}

// Needs fsEditBox set beforehand. It appends to the list and to FReadStops without emptying them,
// so it is meant to run once per form.
void TWPTabDialog::FormActivate() {
    TabList->setSortingEnabled(false);
    veInsertTab->SetUnitType(DefaultDialogUnit());
    veTabDefault->SetUnitType(DefaultDialogUnit());
    if (fsEditBox && fsEditBox->Header())
        veTabDefault->SetValue(fsEditBox->Header()->DefaultTabstop());
    if (TWPSelectedTextAttrInterface* src = TabSource(fsEditBox)) {
        const int n = src->TabstopCount();
        for (int i = 0; i < n; ++i) {
            TWPTabDlgPrp p;
            if (!src->TabstopGet(i, p.PosInTwips, p.kind, p.FillMode, p.FillColor)) continue;
            AppendEntry(p);
            // Kept unchanged for the comparison on OK, while the list itself is edited.
            FReadStops.push_back(p);
        }
    }
    // Runs after the list is filled, because Insert depends on the listed positions, and before
    // row 0 is selected, because it clears the selection.
    veInsertTabChange();
    btnDeleteAll->setEnabled(TabList->count() > 0);
    AlignmentGroup->SetItemIndex(0);
    TabFillGroup->SetItemIndex(0);
    if (TabList->count() > 0) {
        TabList->setCurrentRow(0);
        TabListClick();
    }
}

// A typed position no longer belongs to the selected entry, so the selection goes, and later
// clicks on alignment or fill set up the next insertion instead of changing that entry.
// FDontDisableList suppresses this while TabListClick fills the field.
void TWPTabDialog::veInsertTabChange() {
    if (!FDontDisableList) {
        TabList->setCurrentRow(-1);
        TabList->clearSelection();
        btnDelete->setEnabled(false);
    }
    const bool empty = veInsertTab->text().trimmed().isEmpty();
    std::vector<int32_t> listed;
    for (const TWPTabDlgPrp& p : Entries())
        listed.push_back(p.PosInTwips);
    btnInsert->setEnabled(!empty && TabInsertAllowed(empty, veInsertTab->Value(), listed));
}

void TWPTabDialog::TabListClick() {
    const int row = TabList->currentRow();
    // A list can have a current row that is not selected, so both are tested; the delete,
    // alignment and fill handlers do the same.
    if (row < 0 || !TabList->item(row)->isSelected()) {
        btnDelete->setEnabled(false);
        return;
    }
    const TWPTabDlgPrp p = Entry(row);
    // Writing the field notifies veInsertTabChange, which would otherwise drop the selection just
    // made. Insert is still judged anew against the listed positions.
    FDontDisableList = true;
    veInsertTab->SetValueAndNotify(p.PosInTwips);
    FDontDisableList = false;
    AlignmentGroup->SetItemIndex(int(p.kind));
    TabFillGroup->SetItemIndex(int(p.FillMode));
    btnDelete->setEnabled(true);
}

void TWPTabDialog::btnInsertClick() {
    const int32_t value = veInsertTab->Value();
    if (value > 0) {
        TWPTabDlgPrp p;
        p.PosInTwips = value;
        // The max turns a missing choice, a negative index, into the first item. The record keeps
        // its default fill colour, as the form offers no choice for it.
        p.kind = TTabKind(std::max(0, AlignmentGroup->ItemIndex()));
        p.FillMode = TTabFill(std::max(0, TabFillGroup->ItemIndex()));
        AppendEntry(p);
        // The position is listed now, so inserting it again would be refused.
        btnInsert->setEnabled(false);
        // Makes the entry at the new position current, so that alignment and fill clicks go to it.
        for (int i = 0; i < TabList->count(); ++i)
            if (Entry(i).PosInTwips == value) {
                // Not a click: "&Delete" keeps its state.
                const QSignalBlocker block(TabList);
                TabList->setCurrentRow(i);
                break;
            }
    }
    btnDeleteAll->setEnabled(TabList->count() > 0);
}

void TWPTabDialog::btnDeleteClick() {
    const int row = TabList->currentRow();
    if (row < 0 || !TabList->item(row)->isSelected()) return;
    // Noted before the item goes, because the text still holds the stop until OK.
    FDeleteList.push_back(Entry(row).PosInTwips);
    // takeItem hands ownership to the caller, so the item has to be deleted here.
    delete TabList->takeItem(row);
    btnDeleteAll->setEnabled(TabList->count() > 0);
    btnInsert->setEnabled(true);
}

// Notes the positions before clear() empties the list they are read from. fHasClearAll stays set,
// so stops inserted afterwards are written on OK even when they equal one that was read.
void TWPTabDialog::btnDeleteAllClick() {
    for (const TWPTabDlgPrp& p : Entries())
        FDeleteList.push_back(p.PosInTwips);
    TabList->clear();
    btnDeleteAll->setEnabled(false);
    btnDelete->setEnabled(false);
    btnInsert->setEnabled(true);
    fHasClearAll = true;
}

// With an entry selected, the choice goes straight into its record; otherwise the group just holds
// the setting for the next insertion. Starting from the stored record keeps position, fill mode
// and colour.
void TWPTabDialog::AlignmentGroupClick() {
    const int row = TabList->currentRow();
    if (row < 0 || !TabList->item(row)->isSelected()) return;
    TWPTabDlgPrp p = Entry(row);
    p.kind = TTabKind(std::max(0, AlignmentGroup->ItemIndex()));
    SetEntry(row, p);
    TabList->viewport()->update();
}

// Works like AlignmentGroupClick, but replaces the fill mode and keeps the kind.
void TWPTabDialog::TabFillGroupClick() {
    const int row = TabList->currentRow();
    if (row < 0 || !TabList->item(row)->isSelected()) return;
    TWPTabDlgPrp p = Entry(row);
    p.FillMode = TTabFill(std::max(0, TabFillGroup->ItemIndex()));
    SetEntry(row, p);
    TabList->viewport()->update();
}

void TWPTabDialog::veInsertTabUnitChange(TWPValueEdit* Sender) {
    const TWPEditUnit unit = Sender->UnitType();
    // The shared unit is set first because the list is painted with it. Skipping edits that
    // already have the unit leaves the sender alone and ends the exchange should SetUnitType
    // report a change again.
    SetDefaultDialogUnit(unit);
    for (TWPValueEdit* e : {veInsertTab, veTabDefault})
        if (e->UnitType() != unit) e->SetUnitType(unit);
    // The items store twips, so a repaint is enough to show them in the new unit.
    TabList->viewport()->update();
}

void TWPTabDialog::btnOkClick() {
    TWPCustomRtfEdit* ed = fsEditBox;
    if (ed) {
        TTextHeader* header = ed->Header();
        const int32_t def = veTabDefault->Value();
        // The default distance belongs to the header and is applied outside the bracket below. A
        // changed value calls for a reformat of the text; an unchanged one, or a missing header,
        // avoids that cost.
        if (!header || def == header->DefaultTabstop()) {
            ed->Refresh(false);
        } else {
            header->SetDefaultTabstop(def);
            ed->Memo()->ReformatAll(false, false, nullptr);
            ed->Invalidate();
        }
        {
            // The editor's calls below write through this interface. Held
            // in one update bracket they become one change list: each
            // paragraph is changed and recorded for undo once, in one
            // undo level, instead of once per tab stop.
            ChangeListBracket bracket(ChangeTarget(ed));
            // The order matters: clear, delete, then add. When a stop at 1440 was deleted and
            // inserted again, 1440 is both in FDeleteList and in the list, and adding last leaves
            // it in place.
            if (fHasClearAll) ed->TabstopClear();
            for (int32_t pos : FDeleteList)
                ed->TabstopDelete(pos);
            // A stop left as it was read is not written again: selected
            // paragraphs may have other kinds at its place, and writing it
            // would give them all the kind one of them has.
            const auto asRead = [this](const TWPTabDlgPrp& p) {
                // A stop cleared or deleted above counts as gone from the text, so it is written
                // again even if the list shows one identical to what was read.
                if (fHasClearAll || std::find(FDeleteList.begin(), FDeleteList.end(),
                                              p.PosInTwips) != FDeleteList.end())
                    return false;
                return std::any_of(
                    FReadStops.begin(), FReadStops.end(), [&p](const TWPTabDlgPrp& r) {
                        // The full record is compared: a stop read at 2880 as left and switched to
                        // right finds no equal record and is written.
                        return r.PosInTwips == p.PosInTwips && r.kind == p.kind &&
                               r.FillMode == p.FillMode && r.FillColor == p.FillColor;
                    });
            };
            for (const TWPTabDlgPrp& p : Entries())
                if (!asRead(p)) ed->TabstopAdd(p.PosInTwips, p.kind, p.FillMode, p.FillColor);
            // Applies the collected changes before the refresh and lets an exception out, which
            // the destructor would swallow.
            bracket.End();
        }
        TabList->clear();
        ed->Refresh(false);
    }
    // Without an editor the dialog still closes as accepted.
    accept();
}

void TWPTabDialog::closeEvent(QCloseEvent* e) {
    TabList->clear();
    TWPShadedForm::closeEvent(e);
}

// --- TWPTabDlg ------------------------------------------------------------------------

TWPTabDlg::TWPTabDlg(QObject* aOwner) : TWPCustomAttrDlg(aOwner) {
    FImplementsID = wpdkTabDialog;
}

bool TWPTabDlg::Execute() {
    // dia points at the form while the dialog runs. This guard sets it back to null on a normal
    // return and on an exception, so that it is not left pointing at a destroyed form.
    struct Reset {
        TWPTabDialog*& d;
        ~Reset() { d = nullptr; }
    } reset{dia};
    return ExecuteModal(
        [this] {
            // The returned unique_ptr carries the ownership; dia is a plain pointer beside it,
            // taken before the move empties form.
            auto form = MakeWPForm<TWPTabDialog>(this);
            dia = form.get();
            return std::unique_ptr<TWPShadedForm>(std::move(form));
        },
        [](TWPShadedForm* f, TWPCustomRtfEdit* editor) {
            // The cast holds because the factory above creates a TWPTabDialog. FormActivate reads
            // fsEditBox, so the editor is assigned first.
            auto* form = static_cast<TWPTabDialog*>(f);
            form->fsEditBox = editor;
            form->FormActivate();
        });
}

} // namespace verbora
