// The toolbar once built: its buttons, what a click or a choice does, how
// the editor's reports are shown, the zoom menu, the linked control and
// the hints.
#include "engine/accessories/action_styles.h"
#include "engine/accessories/tool_bar.h"
#include "engine/document/document_collection.h"
#include "engine/editor/rich_text.h"
#include "engine/model/colors_text.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_messages.h"

#include <QFrame>
#include <QLineEdit>
#include <QMenu>

namespace verbora {

namespace {

// This pair marks the zoom button: SetupSpeedButton wires it to ZoomClick instead of ControlClick,
// UpdateZoomDisplay finds it by the pair, and a chosen zoom entry is reported under it.
constexpr int32_t kZoomGroup = 1280;
constexpr int32_t kZoomCommand = 14;
constexpr int kZoomButtonWidth = 80;
// The zoom entries when the toolbar's own icon list has none.
const char* const kBuiltInZoomEntries[] = {
    "500%=500", "200%=200", "150%=150",       "100%=-12",      "75%=75",        "50%=50",
    "25%=25",   "10%=10",   "Page Width=-13", "Full Page=-14", "Two Pages=-15",
};
// The pair whose hint a colour button shows.
constexpr struct {
    // command is looked for among the buttons of group 256, while hintCommand is looked up in the
    // group wptgSelection.
    int32_t command, hintCommand;
} kColourButtonHints[] = {{22, 3}, {23, 4}, {24, 10}};

// The Tag of each combo box, the kind of value it reports and the pair of
// its hint.
struct ComboRole {
    TWPToolCombo kind;
    int32_t tag;
    // ControlClick switches on typ to decide how the box's content becomes a number.
    TWpSelNr typ;
    int32_t hint;
};
constexpr ComboRole kComboRoles[] = {
    {TWPToolCombo::FontName, 1, vuvName, 1},      {TWPToolCombo::FontSize, 2, vuvSize, 2},
    {TWPToolCombo::TextColor, 3, vuvColor, 3},    {TWPToolCombo::Style, 4, vuvTyp, 86},
    {TWPToolCombo::Background, 5, vuvBkColor, 4}, {TWPToolCombo::ParColor, 6, vuvParColor, 10},
};

// The text as a number; fallback when it is none.
int32_t NumberOr(const QString& text, int32_t fallback) {
    // The text is trimmed first because size entries carry a leading blank: " 12" gives 12. Empty
    // text, text that is no whole number and values that overflow give the fallback.
    bool ok = false;
    const int32_t n = text.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

QString HintOf(int32_t group, int32_t command) {
    QString caption, hint;
    // An empty result means the pair has no entry; LocalizeHints relies on that to keep the hint
    // already shown.
    if (!FindActionCaption(group, command, caption, hint)) return QString();
    return hint.isEmpty() ? caption : hint;
}

} // namespace

// ---------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------

void TWPToolbar::SetupSpeedButton(TWPSpeedButtonRec& Slot, int32_t s) {
    // A slot that still has its button keeps it through a rebuild, so everything below must also
    // undo what an earlier use left behind. A new button is a child of the toolbar, which thereby
    // owns it.
    if (!Slot.Face) {
        auto* made = new TWPSpeedButton(this);
        made->SetOwnerToolBar(this);
        Slot.Face = made;
    }
    TWPSpeedButton* b = Slot.Face.data();
    b->BeginUpdate();
    // The gap collected before this button is used up here; without the reset the next control
    // would get it again.
    b->AddSpace = FPendingSpace;
    FPendingSpace = 0;
    // An action from an earlier use has to go, or the reused button would stay tied to it.
    if (QAction* old = b->defaultAction(); old && old != Slot.Action.data()) b->removeAction(old);
    if (QAction* action = Slot.Action.data()) {
        b->SetImageSource(nullptr);
        b->setDefaultAction(action);
    }
    FConfigList.emplace_back(b);
    b->SetFlat(FFlatButtons);
    b->SetImageNr(Slot.iconnr);
    b->SetRtfEdit(RtfEdit());

    // Toggling: the alignment buttons release each other; every other
    // button goes down and up by itself.
    FAlignmentGroup->removeButton(b);
    // An exclusive button group refuses to uncheck its checked member, so the button has to be out
    // of the group before setChecked(false) can work.
    if (!Slot.Action) {
        b->setCheckable(true);
        b->AllowAllUp = true;
        b->setChecked(false);
        // In the alignment group one button stays down, and command 1 is the one that starts so.
        if (Slot.group == 512) {
            b->AllowAllUp = false;
            b->SetGroupIndex(512);
            FAlignmentGroup->addButton(b);
            if (Slot.number == 1) b->setChecked(true);
        } else {
            // The slot number keeps neighbours of one group apart: slots 3 and 4 of group 256 get
            // 259 and 260, so pressing one does not release the other.
            b->SetGroupIndex(Slot.group + s);
        }
    } else {
        b->setCheckable(false);
        b->SetGroupIndex(0);
    }
    // ControlClick takes the 10 off again to find the slot. Button Tags therefore start at 11,
    // above the combo boxes' 1 to 6.
    b->Tag = s + 10;
    // A height of 22 with a padding of 2 gives a square of 18; a height of 0 or less falls back to
    // the default size, without padding.
    const int square = FButtonHeight > 0 ? FButtonHeight - 2 * FButtonPadding : FDefaultButtonSize;
    b->resize(square, square);

    // A reused button still has its old connection; kept, it would make one click run the handler
    // once per build.
    QObject::disconnect(b, &QToolButton::clicked, this, nullptr);
    // An action button gets no click handler here, because a tool button triggers its default
    // action by itself.
    if (QAction* action = Slot.Action.data()) {
        const QString caption = action->text();
        const QVariant image = action->property("ImageIndex");
        // The ImageIndex property decides if it is set; otherwise an action without icon counts as
        // -1 and shows its text only, and one with an icon counts as 0.
        const int imageIndex = image.isValid() ? image.toInt() : (action->icon().isNull() ? -1 : 0);
        const QFontMetrics fm(b->font());
        b->setToolButtonStyle(imageIndex < 0 ? Qt::ToolButtonTextOnly
                                             : Qt::ToolButtonTextBesideIcon);
        b->resize(imageIndex < 0 ? fm.horizontalAdvance(caption + u' ')
                                 : square + fm.horizontalAdvance(caption + QStringLiteral("   ")),
                  square);
        // The handler runs after the size and style are set, so what it changes on the button
        // stands.
        if (OnInitActionButton) OnInitActionButton(this, b);
    } else {
        const QImage* glyph = GetActionGlyph(Slot.name, false);
        b->Glyph = glyph ? *glyph : QImage();
        // The colour buttons borrow the hint of another command: command 22 of group 256 shows the
        // hint of command 3 in wptgSelection. Buttons without such a mapping look up their own
        // pair.
        int32_t hintCommand = Slot.number;
        if (Slot.group == 256)
            for (const auto& c : kColourButtonHints)
                if (c.command == Slot.number) hintCommand = c.hintCommand;
        const int32_t hintGroup = hintCommand != Slot.number ? wptgSelection : Slot.group;
        b->setToolTip(HintOf(hintGroup, hintCommand));
        if (Slot.group == kZoomGroup && Slot.number == kZoomCommand) {
            b->setText(QStringLiteral("100%"));
            b->resize(kZoomButtonWidth, square);
            QObject::connect(b, &QToolButton::clicked, this, [this, b] { ZoomClick(b); });
        } else {
            b->setText(QString());
            QObject::connect(b, &QToolButton::clicked, this, [this, b] { ControlClick(b); });
        }
    }
    // Qt keeps a child hidden when it is added to a parent that is already visible, so a new
    // button needs this call.
    b->show();
    b->EndUpdate();
    b->Repaint();
}

// Slots count from 1. A nonzero Index decides alone, and Group and Num are then ignored; with
// Index 0 the first button of the group matches, narrowed to one command unless Num is 0. Slots
// whose button is gone are skipped, and null means no match.
TWPSpeedButton* TWPToolbar::GetIcon(int32_t Index, int32_t Group, int32_t Num) const {
    for (int32_t s = 1; s <= FUsed; ++s) {
        const TWPSpeedButtonRec& slot = FSlots[size_t(s)];
        if (!slot.Face) continue;
        if (Index == 0) {
            if (slot.group == Group && (Num == 0 || slot.number == Num)) return slot.Face.data();
        } else if (slot.index == Index) {
            return slot.Face.data();
        }
    }
    return nullptr;
}

// Returns whether the button was down before the call. The base class is asked only when this
// toolbar has no matching button.
int32_t TWPToolbar::SelectIcon(int32_t Index, int32_t Group, int32_t Num) {
    if (TWPSpeedButton* b = GetIcon(Index, Group, Num)) {
        const bool was = b->Down();
        b->SetDown(true);
        return was ? 1 : 0;
    }
    return TWPCustomToolPanel::SelectIcon(Index, Group, Num);
}

int32_t TWPToolbar::DeselectIcon(int32_t Index, int32_t Group, int32_t Num) {
    // As in SelectIcon, the state is read before it changes, so the caller learns the old one.
    if (TWPSpeedButton* b = GetIcon(Index, Group, Num)) {
        const bool was = b->Down();
        b->SetDown(false);
        return was ? 1 : 0;
    }
    return TWPCustomToolPanel::DeselectIcon(Index, Group, Num);
}

// Unlike SelectIcon this reaches each matching button, so Num 0 switches a whole group and -5 all
// of it but command 5. The result is the former state of the last match, or 0 without one.
int32_t TWPToolbar::EnableIcon(int32_t Index, int32_t Group, bool Enabled, int32_t Num) {
    // A negative number: every command of the group but -Num.
    const bool except = Num < 0;
    int32_t result = 0;
    for (int32_t s = 1; s <= FUsed; ++s) {
        const TWPSpeedButtonRec& slot = FSlots[size_t(s)];
        TWPSpeedButton* b = slot.Face.data();
        if (!b) continue;
        if (Index != 0) {
            if (slot.index != Index) continue;
        } else {
            if (slot.group != Group) continue;
            if (except ? slot.number == -Num : (Num != 0 && slot.number != Num)) continue;
        }
        // Asking relative to the toolbar leaves the toolbar's own state out; isEnabled() would
        // report every button as disabled while the toolbar is.
        const bool was = b->isEnabledTo(this);
        result = was ? 1 : 0;
        if (was != Enabled) b->SetButtonEnabled(Enabled);
    }
    TWPCustomToolPanel::EnableIcon(Index, Group, Enabled, except ? 0 : Num);
    return result;
}

// ---------------------------------------------------------------------------
// Clicks and choices
// ---------------------------------------------------------------------------

void TWPToolbar::ControlClick(QObject* Sender) {
    // The counter is the base panel's, not the toolbar's FUpdateCount. Choices made while it runs
    // are dropped, not kept for later.
    if (TWPCustomToolPanel::UpdateCount() > 0 || !Sender) return;
    for (const ComboRole& role : kComboRoles) {
        QComboBox* box = Combo(role.kind);
        if (!box || box != Sender) continue;
        // OnSelection takes the kind by reference and may change it; setting vuvNone keeps the
        // choice from the editor.
        TWpSelNr typ = role.typ;
        const QString str = box->currentText();
        int32_t num = 0;
        switch (role.typ) {
        case vuvSize:
            // A size text that is no number counts as 1, so a size of 0 does not arise from
            // unreadable input.
            num = NumberOr(str, 1);
            break;
        case vuvTyp:
            // A style is reported by its position in the list as well as by its text; the number
            // is -1 when no entry is current.
            num = box->currentIndex();
            break;
        case vuvName:
            num = 0;
            break;
        default:
            // The three colour boxes hold the colour number as text; anything unreadable becomes
            // 0.
            num = NumberOr(str, 0);
            break;
        }
        // The linked control is served before the handler, so a changed kind or vuvNone does not
        // hold this update back.
        ApplyToLinkedControl(typ, str, num);
        if (OnSelection) OnSelection(this, typ, str, num);
        if (TWPCustomRtfEdit* e = RtfEdit(); e && typ != vuvNone)
            if (auto* rich = dynamic_cast<TWPCustomRichText*>(e)) {
                rich->setFocus();
                rich->OnToolBarSelection(this, typ, num, str);
            }
        return;
    }
    auto* b = dynamic_cast<TWPSpeedButton*>(Sender);
    if (!b) return;
    const int32_t s = b->Tag - 10;
    // The Tag alone is not enough: the slot must still hold this very button, or a button left
    // from an earlier build would act for another command.
    if (s < 1 || s > FUsed || FSlots[size_t(s)].Face.data() != b) return;
    const TWPSpeedButtonRec& slot = FSlots[size_t(s)];
    // These are copies because a handler may start a rebuild, which changes the slot records;
    // nothing after the first handler call reads the slot again.
    const QString name = slot.name;
    const int32_t group = slot.group, command = slot.number, index = slot.index;
    // Qt toggles a checkable button before it emits clicked, so Down() already gives the new
    // state.
    TWpSelNr typ = b->Down() ? vuvIconSel : vuvIconDeSel;
    if (OnIconSelection) OnIconSelection(this, typ, name, group, command, index);
    // Taken after OnIconSelection and before the editor call, so the linked control follows the
    // handler's change but nothing the editor does to typ.
    const TWpSelNr chosen = typ;
    if (TWPCustomRtfEdit* e = RtfEdit(); e && typ != vuvNone)
        if (auto* rich = dynamic_cast<TWPCustomRichText*>(e)) {
            rich->setFocus();
            rich->OnToolBarIconSelection(b, typ, name, group, command, index);
        }
    if (group == 256) ApplyToLinkedControl(chosen, name, command);
}

void TWPToolbar::Change(QObject* Sender) {
    if (OnChange) OnChange(Sender);
}

void TWPToolbar::CloseUp(QObject* Sender) {
    // The focus moves before OnExit runs, so a handler that sets it elsewhere has the last word.
    if (TWPCustomRtfEdit* e = RtfEdit()) e->setFocus();
    if (OnExit) OnExit(Sender);
}

void TWPToolbar::SetFontSelect(const QFont& Font) {
    QComboBox* box = GetSizeBox();
    if (!box) return;
    const int size = Font.pointSize() > 0 ? Font.pointSize() : int(Font.pointSizeF());
    const QString text = QStringLiteral(" %1").arg(size);
    // findText compares the whole text, so the leading blank has to match the items. A size not in
    // the list is typed into an editable box and otherwise leaves the box unchanged.
    const int i = box->findText(text);
    if (i >= 0)
        box->setCurrentIndex(i);
    else if (box->isEditable())
        box->setEditText(text);
}

// ---------------------------------------------------------------------------
// The editor's reports
// ---------------------------------------------------------------------------

QColor TWPToolbar::ColorOfNumber(int32_t nr) const {
    if (TWPCustomRtfEdit* e = RtfEdit()) return ColorToQColor(e->GetTextColor(nr));
    return WPStandardPaletteColor(nr);
}

void TWPToolbar::UpdateSelection(int32_t Typ, const QString& Str, int32_t Num) {
    // A report that arrives during an update is dropped altogether and does not reach the base
    // class either.
    if (TWPCustomToolPanel::UpdateCount() > 0) return;
    switch (Typ) {
    case vuvName:
        // The name is remembered even when there is no font box to show it.
        FLastFontName = Str;
        ShowToolbarFontName(dynamic_cast<TWPTBCombo*>(GetFontBox()), Str);
        break;
    case vuvSize:
        if (QComboBox* box = GetSizeBox()) SelectFontSizeItem(box, Num);
        break;
    case vuvColor:
    case vuvBkColor:
    case vuvParColor: {
        TWPRTFProps* props = RTFProps();
        // The number must lie within the colour table: with 8 entries 0 to 7 pass. Otherwise box
        // and button stay as they are, yet the base class below still gets the report.
        if (!props || Num < 0 || Num >= props->ColorTableCount()) break;
        const int32_t command = Typ == vuvColor ? 22 : Typ == vuvBkColor ? 23 : 24;
        const TWPToolCombo kind = Typ == vuvColor     ? TWPToolCombo::TextColor
                                  : Typ == vuvBkColor ? TWPToolCombo::Background
                                                      : TWPToolCombo::ParColor;
        // The colour boxes list numbers too, so the size helper also finds the entry here.
        if (QComboBox* box = Combo(kind)) SelectFontSizeItem(box, Num);
        // Colour 0 stands for no colour and is not read from the table; with 3 the button shows
        // table entry 3.
        if (TWPSpeedButton* b = GetIcon(0, 256, command))
            b->SetImageOverlayRectColor(Num == 0 ? clNoColor : props->GetColorTable(Num));
        break;
    }
    case vuvTyp:
        // isHidden() looks at the box's own state, so a box whose parent is not shown yet is still
        // updated.
        if (QComboBox* box = GetStyleBox(); box && !box->isHidden())
            ShowToolbarStyleName(dynamic_cast<TWPTBCombo*>(box), RtfEdit(), Str,
                                 NoEditItemsInStyleList);
        break;
    default:
        break;
    }
    TWPCustomToolPanel::UpdateSelection(Typ, Str, Num);
}

void TWPToolbar::UpdateZoomDisplay(int32_t Percent) {
    // A toolbar with its own zoom button keeps the report; only one without passes it on.
    if (TWPSpeedButton* b = GetIcon(0, kZoomGroup, kZoomCommand)) {
        b->setText(QString::number(Percent) + u'%');
        return;
    }
    Forward([&](TWPCustomToolCtrl* next) {
        next->UpdateZoomDisplay(Percent);
        return 0;
    });
}

// Runs twice for one choice: first for the button, which fills and opens the menu, then for the
// picked menu item, which reports the value.
void TWPToolbar::ZoomClick(QObject* Sender) {
    if (auto* b = dynamic_cast<TWPSpeedButton*>(Sender)) {
        QMenu* menu = ZoomMenu();
        // Clearing also deletes the items the menu owns, and their connections with them, so
        // entries do not pile up from click to click.
        menu->clear();
        QStringList entries;
        if (TWPImageList* own = WPImageList())
            entries = own->ZoommenuItems;
        else
            for (const char* e : kBuiltInZoomEntries)
                entries << QString::fromLatin1(e);
        for (const QString& entry : entries) {
            // "Page Width=-13" splits into the caption "Page Width" and the value -13. An entry
            // without an equals sign is all caption, and it or one with an unreadable value
            // carries -1000.
            const int eq = int(entry.indexOf(u'='));
            const QString caption = eq < 0 ? entry : entry.left(eq);
            bool ok = false;
            const int value = eq < 0 ? 0 : entry.mid(eq + 1).trimmed().toInt(&ok);
            QAction* item = menu->addAction(caption);
            item->setData(ok ? value : -1000);
            QObject::connect(item, &QAction::triggered, this, [this, item] { ZoomClick(item); });
        }
        // The click has pushed the button down; it is released at once because popup() does not
        // wait for a choice.
        b->SetDown(false);
        menu->popup(b->mapToGlobal(QPoint(0, b->height())));
        return;
    }
    auto* item = qobject_cast<QAction*>(Sender);
    if (!item) return;
    TWpSelNr typ = vuvIconSel;
    // The value travels as text in the place where other buttons pass their name.
    const QString value = QString::number(item->data().toInt());
    if (OnIconSelection) OnIconSelection(this, typ, value, kZoomGroup, kZoomCommand, -1);
    if (TWPCustomRtfEdit* e = RtfEdit(); e && typ != vuvNone) {
        // Each kind of editor gets the focus, but only a rich text editor receives the selection.
        e->setFocus();
        if (auto* rich = dynamic_cast<TWPCustomRichText*>(e))
            rich->OnToolBarIconSelection(item, typ, value, kZoomGroup, kZoomCommand, -1);
    }
}

// ---------------------------------------------------------------------------
// The linked control
// ---------------------------------------------------------------------------

void TWPToolbar::ApplyToLinkedControl(TWpSelNr Typ, const QString& str, int32_t num) {
    // Nothing is mirrored while the toolbar is disabled or inside an update.
    if (!isEnabled() || TWPCustomToolPanel::UpdateCount() != 0) return;
    std::vector<QWidget*> targets;
    // The name is searched through all levels below the parent. A failed search, or having no
    // parent, clears the name, so it must be set again before a control created later is found.
    if (!UpdateObjectName.isEmpty()) {
        QWidget* named =
            parentWidget() ? parentWidget()->findChild<QWidget*>(UpdateObjectName) : nullptr;
        if (named)
            targets.push_back(named);
        else
            UpdateObjectName.clear();
    }
    if (QWidget* linked = FUpdateObject.data()) targets.push_back(linked);
    for (QWidget* w : targets) {
        // Text fields, labels and panels (all frames here) and line edits.
        if (!qobject_cast<QFrame*>(w) && !qobject_cast<QLineEdit*>(w)) continue;
        // Font and palette are copies; changes take effect only when they are set back at the end
        // of the loop.
        QFont f = w->font();
        QPalette pal = w->palette();
        switch (Typ) {
        case vuvName:
            f.setFamily(str);
            break;
        case vuvSize:
            // Qt accepts only point sizes above 0.
            if (num > 0) f.setPointSize(num);
            break;
        case vuvColor:
            if (const QColor c = ColorOfNumber(num); c.isValid()) {
                // Line edits draw with Text and labels with WindowText, so both roles are set. The
                // background below likewise sets Base and Window.
                pal.setColor(QPalette::Text, c);
                pal.setColor(QPalette::WindowText, c);
            }
            break;
        case vuvBkColor:
            if (const QColor c = ColorOfNumber(num); c.isValid()) {
                pal.setColor(QPalette::Base, c);
                pal.setColor(QPalette::Window, c);
                // Without this a label would not paint the new Window colour behind its text.
                w->setAutoFillBackground(true);
            }
            break;
        case vuvIconSel:
            // The number is the command of the button: 3 leaves italic alone switched on. Other
            // commands of group 256, such as the colour buttons, leave the font as it is.
            if (num == 2 || num == 3 || num == 4 || num == 6) {
                f.setBold(num == 2);
                f.setItalic(num == 3);
                f.setUnderline(num == 4);
                f.setStrikeOut(num == 6);
            }
            break;
        case vuvIconDeSel:
            f.setBold(false);
            f.setItalic(false);
            f.setUnderline(false);
            f.setStrikeOut(false);
            break;
        default:
            break;
        }
        w->setFont(f);
        w->setPalette(pal);
    }
}

// ---------------------------------------------------------------------------
// Hints
// ---------------------------------------------------------------------------

void TWPToolbar::LocalizeHints() {
    for (const ComboRole& role : kComboRoles)
        if (QComboBox* box = Combo(role.kind)) {
            // A pair without entry leaves the hint as it is.
            const QString hint = HintOf(wptgSelection, role.hint);
            if (!hint.isEmpty()) box->setToolTip(hint);
        }
    for (int32_t s = 1; s <= FUsed; ++s) {
        const TWPSpeedButtonRec& slot = FSlots[size_t(s)];
        if (!slot.Face) continue;
        // An empty result keeps the hint in place, while SetupSpeedButton sets even an empty one.
        const QString hint = HintOf(slot.group, slot.number);
        if (!hint.isEmpty()) slot.Face->setToolTip(hint);
    }
}

} // namespace verbora
