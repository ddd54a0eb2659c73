// The rich-text component's commands: every (group, command) pair of its
// toolbar and zoom menu, pressed or released, the enabled and checked masks
// kept per group, and the state reported back to the bound tool control
// after edits, cursor moves, selections and undo.
#include "engine/editor/rich_text.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_environment.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_change_log.h"
#include "engine/model/undo_types.h"
#include "engine/model/wp_messages.h"

#include <QGuiApplication>

#include <cmath>

namespace verbora {

namespace {

// Every style bit except hidden, button, protected and user-defined.
constexpr int32_t kResetStyles = 4031;
// Bold to hidden, and protected.
constexpr int32_t kShownStyles = 0x207F;
// A whole group disabled: 28 bits, so commands 29 to 32 stay enabled.
constexpr uint32_t kGroupDisabled = 0x0FFFFFFF;
// Numbering styles whose NumberMode marks bullets (24) or a symbol (19).
constexpr int32_t kNumberModeBullet = 24;
constexpr int32_t kNumberModeSymbol = 19;
// The argument words of edit commands.
constexpr char kAll[] = "all";
constexpr char kText[] = "text";
constexpr char kSimple[] = "simple";
// Passed on as the parameter of the find and replace dialogs by edit commands 6 and 7; unlike the
// words above it is never compared with a command's argument.
constexpr char kSelectedArgument[] = "@SELECTED@";

// The pairs that own a mask bit. group / 256 is the word (1 to 15) and num the bit, so group 4096
// would index past the 16 words of the arrays. Insert commands 33 and 34 fall outside: they run,
// but no enabled or checked state is kept for them.
bool HasMask(int32_t group, int32_t num) {
    return group >= 256 && group < 4096 && num >= 1 && num <= 32;
}

// num must be 1 to 32: command 1 is bit 0, command 32 is $80000000, and a shift by a negative
// count or by 32 is undefined. Callers test the range first.
uint32_t Bit(int32_t num) {
    return uint32_t(1) << (num - 1);
}

// Qt reports the modifiers as of the events it has delivered so far, so this is read while the
// command runs and not kept for later.
bool CtrlDown() {
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

// A missing style, or one without a text style, gives 0. That is neither the bullet nor the symbol
// mode, so callers treat it like an ordinary numbering.
int32_t NumberModeOf(TWPRTFNumberingStyle* style) {
    int32_t mode = 0;
    if (style && style->GetTextStyle()) style->GetTextStyle()->AGet(WPAT_NumberMode, mode);
    return mode;
}

// A change made only while the text may change; the change is reported.
template <class Change> void Guarded(TWPCustomRichText& e, Change&& change) {
    // When the text may not change, neither the change nor the report happens. A change that
    // throws also leaves without ChangeApplied.
    if (!e.Changing()) return;
    change();
    e.ChangeApplied();
}

// The view options with one of them switched.
TWPViewOptions Toggled(TWPViewOptions v, TWPViewOption o) {
    // The set arrives by value, so the editor's options change only when the caller hands the
    // result to SetViewOptions.
    if (v.contains(o))
        v.erase(o);
    else
        v.insert(o);
    return v;
}

} // namespace

// One instance for the whole process, built on the first call. Code that fills the hooks during
// static initialisation therefore does not depend on the order in which files are initialised.
TWPPickerHooks& WPPickerHooks() {
    static TWPPickerHooks hooks;
    return hooks;
}

// ---------------------------------------------------------------------------
// Masks
// ---------------------------------------------------------------------------

void TWPCustomRichText::SetCommandEnabled(int32_t group, int32_t command, bool enabled) {
    // Integer division: wptgEdit (768) gives word 3. Word 0 belongs to no group and is refused
    // below.
    const int32_t word = group / 256;
    if (word >= 1 && word < 16) {
        // The whole-group form assigns the word, so it also overwrites what was set for single
        // commands. Disabling command 30 and then the group leaves command 30 enabled, because
        // kGroupDisabled has no bit for it.
        if (command <= 0)
            FCommandDiabled[size_t(word)] = enabled ? 0 : kGroupDisabled;
        else if (command <= 32) {
            // Command 3 is bit $4: enabling clears that bit and disabling sets it, with the other
            // commands of the group untouched.
            if (enabled)
                FCommandDiabled[size_t(word)] &= ~Bit(command);
            else
                FCommandDiabled[size_t(word)] |= Bit(command);
        }
    }
    // The tool control is told even when the pair has no mask bit. That is the only way the state
    // of insert commands 33 and 34 gets anywhere.
    if (IToolBar) IToolBar->EnableIcon(0, group, enabled, command);
}

void TWPCustomRichText::SetCommandChecked(int32_t group, int32_t command, bool checked) {
    if (IToolBar) {
        if (checked)
            IToolBar->SelectIcon(0, group, command);
        else
            IToolBar->DeselectIcon(0, group, command);
    }
    // Pairs without a mask bit have reached the tool control above but leave no trace here, so
    // CommandChecked goes on answering false for them.
    if (!HasMask(group, command)) return;
    if (checked)
        FCommandChecked[size_t(group / 256)] |= Bit(command);
    else
        FCommandChecked[size_t(group / 256)] &= ~Bit(command);
}

// Up to three commands of one group whose icons are redrawn; a zero or negative number is passed
// on as 0.
void TWPCustomRichText::RefreshCommandIcon(int32_t group, int32_t first, int32_t second,
                                           int32_t third) {
    if (!IToolBar) return;
    IToolBar->RefreshIcon(0, group, first > 0 ? first : 0, second > 0 ? second : 0,
                          third > 0 ? third : 0);
}

// A pair without a mask bit counts as enabled, since nothing could have recorded it as disabled.
bool TWPCustomRichText::CommandEnabled(int32_t group, int32_t command) const {
    return !HasMask(group, command) || (FCommandDiabled[size_t(group / 256)] & Bit(command)) == 0;
}

bool TWPCustomRichText::CommandChecked(int32_t group, int32_t command) const {
    return HasMask(group, command) && (FCommandChecked[size_t(group / 256)] & Bit(command)) != 0;
}

// The raw word of the group, a set bit meaning disabled. A group outside words 1 to 15 gives 0,
// the same answer as a group with nothing disabled.
uint32_t TWPCustomRichText::CommandDisabledMask(int32_t group) const {
    const int32_t word = group / 256;
    return word >= 1 && word < 16 ? FCommandDiabled[size_t(word)] : 0;
}

uint32_t TWPCustomRichText::CommandCheckedMask(int32_t group) const {
    const int32_t word = group / 256;
    return word >= 1 && word < 16 ? FCommandChecked[size_t(word)] : 0;
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

void TWPCustomRichText::OnToolBarIconSelection(QObject* Sender, TWpSelNr& Typ, const QString& str,
                                               int32_t group, int32_t num, int32_t index) {
    (void)index;
    // Finish tests this flag at the end, so code that clears it while the command runs suppresses
    // AfterExecuteAction for this click.
    FNeedAfterExecuteAction = true;
    // The argument is kept in a member because the press tables read it from there: the paste
    // mode, the zoom value, the field names. Finish empties it again.
    FDiaParam = str;
    // A command that should not stay pressed sets this. It has to start false, or the previous
    // command's value would pop up a button meant to stay down.
    FOneShot = false;
    // The button pops up again, the tools learn the new state and the host
    // hears of the command, also when the command throws.
    struct Finish {
        TWPCustomRichText* e;
        int32_t group, num;
        // Destructors are noexcept by default, and an exception from the state update or the
        // host's callback would end the program. noexcept(false) lets it travel to the caller when
        // no other exception is under way.
        ~Finish() noexcept(false) {
            // Taken before the feedback runs, to tell a normal return from a command that threw.
            const bool unwinding = std::uncaught_exceptions() > 0;
            try {
                // The button comes up before the state is read again, so the feedback has the last
                // word. View command 3 is one-shot, yet it shows checked again while the auto zoom
                // is still page width.
                if (e->FOneShot) e->SetCommandChecked(group, num, false);
                // Makes the bound action lists update during this call. DoUpdateParAttr, which
                // runs nested in DoUpdateCharAttr, restores the value it found, so the flag is
                // still set when UpdateBoundActions is reached.
                e->FUpdateActionStateAtOnce = true;
                e->DoUpdateCharAttr();
                e->FUpdateActionStateAtOnce = false;
                // Emptied before the host is called, so DiaParam() is already "" inside
                // AfterExecuteAction.
                e->FDiaParam.clear();
                if (e->FNeedAfterExecuteAction && e->AfterExecuteAction) e->AfterExecuteAction(e);
            } catch (...) {
                // With the command's own exception still travelling, a second one leaving this
                // destructor would terminate the program. It is dropped and the first one
                // survives.
                if (!unwinding) throw;
            }
        }
    } finish{this, group, num};
    // Finish already exists at this point, so even a click without a kind refreshes the tools and
    // reaches AfterExecuteAction.
    if (Typ == vuvNone) return;
    // The click itself flips the stored check. For commands the feedback covers, such as bold, the
    // real state overwrites it at the end; for others, such as the format brush (character command
    // 19), the flipped bit is what remains.
    if (group < 4096 && num >= 1 && num <= 32 && group >= 256)
        FCommandChecked[size_t(group / 256)] ^= Bit(num);
    TThreeState border = tsFALSE;
    if (group == wptgTable) {
        // Table buttons run the press table in both directions. Whether the button went down or
        // came up survives only in border: tsTRUE sets the border, tsFALSE removes it.
        border = Typ == vuvIconSel ? tsTRUE : tsFALSE;
        Typ = vuvIconSel;
    }
    if (Typ == vuvIconDeSel)
        CommandReleased(Typ, group, num);
    else if (Typ == vuvIconSel)
        CommandPressed(Sender, Typ, group, num, border);
}

void TWPCustomRichText::CommandPressed(QObject* Sender, TWpSelNr& Typ, int32_t group, int32_t num,
                                       TThreeState border) {
    switch (group) {
    case wptgFile:
        // Consumed before the command runs, so a dialog the user cancels still counts as a handled
        // click.
        Typ = vuvNone;
        FOneShot = true;
        PressFileCommand(num);
        break;
    case wptgNavigation:
        // Commands 20 to 31 are the move modes 0 to 11 in enumeration order, so command 23 is mode
        // 3. Reordering TWPMoveItemMode would change what the buttons do. The Ctrl key is passed
        // on as the second argument.
        if (num >= 20 && num <= 31) {
            FOneShot = true;
            CPMoveToItem(TWPMoveItemMode(num - 20), CtrlDown());
        }
        break;
    case wptgCharAttr:
        PressCharAttrCommand(Sender, Typ, num);
        break;
    case wptgAlignment:
        if (num >= 1 && num <= 4) {
            // In the order of the buttons: 1 left, 2 right, 3 block, 4 centre. The alignment combo
            // in OnToolBarSelection uses another order, so the two tables cannot be shared.
            static constexpr TParAlign kAlign[] = {paralLeft, paralRight, paralBlock, paralCenter};
            Guarded(*this, [&] { FCurrAttr->SetAlignment(kAlign[num - 1]); });
            // Runs also when the change was refused, which puts the four buttons back to the
            // alignment the paragraph really has.
            DoUpdateParAttr();
        }
        break;
    case wptgEdit:
        PressEditCommand(Typ, num);
        break;
    case wptgView:
        PressViewCommand(Typ, num);
        break;
    case wptgParagraph:
        PressParagraphCommand(num);
        break;
    case wptgTable:
        PressTableCommand(Sender, Typ, num, border);
        break;
    case wptgNumbering:
        PressNumberingCommand(num);
        break;
    case wptgInsert:
        PressInsertCommand(Typ, num);
        break;
    default:
        break;
    }
}

void TWPCustomRichText::PressFileCommand(int32_t num) {
    switch (num) {
    case 2:
        // Each step runs only when the one before it agreed: first the question about a changed
        // text, then leave to change, then the new document. ChangeApplied follows only for a
        // data-sensitive editor and only when all three succeeded.
        if (OpenDialog(wpdiaCanClose, QString()) && SaveChanging() &&
            OpenDialog(wpStartNewDocument, QString()) && IsDataSensitive)
            ChangeApplied();
        break;
    case 3:
        // Here leave to change is asked before the load dialog opens, and no wpdiaCanClose is
        // issued first. A cancelled load reports no change.
        if (SaveChanging() && OpenDialog(wpdiaLoad, QString()) && IsDataSensitive) ChangeApplied();
        break;
    case 4:
        OpenDialog(wpdiaSaveAs, QString());
        break;
    case 5:
        // Like command 2 but without SaveChanging and ChangeApplied, whatever IsDataSensitive
        // says.
        if (OpenDialog(wpdiaCanClose, QString())) OpenDialog(wpStartNewDocument, QString());
        break;
    case 6:
        OpenDialog(wpdiaSwitchEditmode, QString());
        break;
    default:
        break;
    }
}

// Style commands set Typ to vuvNone to mark the click as consumed and leave FOneShot alone, so the
// button shows what the feedback finds in the text. Steps and dialogs without a lasting state set
// FOneShot instead, some of them in addition to consuming the click.
void TWPCustomRichText::PressCharAttrCommand(QObject* Sender, TWpSelNr& Typ, int32_t num) {
    TWPSetModeControl* attr = FCurrAttr.get();
    const auto guarded = [this](auto&& change) { Guarded(*this, change); };
    const auto style = [&](int32_t bits, bool on) { guarded([&] { attr->TextStyle(bits, on); }); };
    const auto consume = [&] { Typ = vuvNone; };
    switch (num) {
    case 1:
        // kResetStyles leaves out hidden and protected, so such text keeps these styles. Since
        // kShownStyles includes both, the button does not show as checked on it afterwards.
        style(kResetStyles, false);
        consume();
        break;
    case 2:
        style(WPSTY_BOLD, true);
        consume();
        break;
    case 3:
        style(WPSTY_ITALIC, true);
        consume();
        break;
    case 4:
        style(WPSTY_UNDERLINE, true);
        consume();
        break;
    case 5:
        consume();
        FOneShot = true;
        OpenDialog(wpEditHyperlink, QString());
        break;
    case 6:
        style(WPSTY_STRIKEOUT, true);
        consume();
        break;
    case 7:
        // Superscript and subscript exclude each other. The opposite style goes first, inside the
        // same guarded change, so the text does not end up with both.
        guarded([&] {
            attr->TextStyle(WPSTY_SUBSCRIPT, false);
            attr->TextStyle(WPSTY_SUPERSCRIPT, true);
        });
        consume();
        break;
    case 8:
        guarded([&] {
            attr->TextStyle(WPSTY_SUPERSCRIPT, false);
            attr->TextStyle(WPSTY_SUBSCRIPT, true);
        });
        consume();
        break;
    case 9:
        // Hidden switches by FUnSetHidden instead of by the button: text that is already hidden
        // loses the style on a press. DoUpdateCharAttr later sets the flag again from the actual
        // attributes.
        guarded([&] {
            attr->TextStyle(WPSTY_HIDDEN, !FUnSetHidden);
            FUnSetHidden = !FUnSetHidden;
        });
        consume();
        break;
    case 10:
        consume();
        // The dialog runs inside the guard. It does not open on a text that may not change, and
        // ChangeApplied follows whatever the dialog returned.
        guarded([&] { OpenDialog(wpdiaInsertCode, QString()); });
        break;
    case 11:
        style(WPSTY_PROTECTED, true);
        consume();
        break;
    case 12:
        style(WPSTY_UPPERCASE, true);
        consume();
        break;
    case 13:
        style(WPSTY_SMALLCAPS, true);
        consume();
        break;
    case 14:
        guarded([&] { attr->IncSize(1); });
        consume();
        FOneShot = true;
        break;
    case 15:
        guarded([&] { attr->DecSize(1); });
        consume();
        FOneShot = true;
        break;
    case 16:
        guarded([&] { attr->SetStyleName(QString()); });
        consume();
        FOneShot = true;
        break;
    case 17:
        guarded([&] { attr->ClearAttr(true, true); });
        consume();
        FOneShot = true;
        break;
    case 18:
        FOneShot = true;
        // Only reads the attributes, so it needs no leave to change and works in a read-only text
        // too.
        CopyToClipboardAttr({wpBrushCharProp, wpBrushParProp, wpTabstops});
        break;
    case 19: {
        // Starts a brush that stays active: FOneShot is not set, and releasing the button ends it
        // through BrushEnd in CommandReleased. With Ctrl held the style is taken along as well.
        TWPFormatBrushMode mode{wpBrushCharProp, wpBrushParProp, wpTabstops, wpBrushContinue};
        if (CtrlDown()) mode.insert(wpBrushStyle);
        BrushStart(mode);
        break;
    }
    case 20:
    case 21:
        guarded([&] { ConvertSelectionCase(num == 20); });
        // ConvertSelectionCase only marks its paragraphs for a new layout; without this call the
        // old line breaks would stay, although capitals and small letters differ in width.
        DelayedReformat();
        FOneShot = true;
        break;
    case 22:
    case 23:
    case 24:
        FOneShot = true;
        PickCommandColour(Sender, num);
        break;
    default:
        break;
    }
}

void TWPCustomRichText::PickCommandColour(QObject* Sender, int32_t num) {
    TWPSetModeControl* attr = FCurrAttr.get();
    TWPPickerHooks& hooks = WPPickerHooks();
    // An empty hook makes the command do nothing, and the picker is not shown for a text that may
    // not change.
    if (!hooks.PickColor || !Changing()) return;
    QColor colour;
    // Leave to change is asked again after the picker returns, because the state of the editor can
    // be different by then.
    if (!hooks.PickColor(this, Sender, colour) || !Changing()) return;
    // Packed with red in the lowest byte: red 255, green 128, blue 0 becomes $000080FF. An invalid
    // colour stands for the choice of no colour.
    const uint32_t rgb = colour.isValid()
                             ? uint32_t(colour.red()) | (uint32_t(colour.green()) << 8) |
                                   (uint32_t(colour.blue()) << 16)
                             : uint32_t(clNoColor);
    // The attributes hold colour-table indexes, not RGB values. -1 is passed for no colour; any
    // other value is looked up through ColorToNr.
    const int32_t nr = rgb == uint32_t(clNoColor) ? -1 : attr->ColorToNr(rgb, true);
    if (num == 22)
        attr->SetColor(nr);
    else if (num == 23)
        attr->SetBKColor(nr);
    else
        attr->SetParColor(nr);
    ChangeApplied();
    Repaint();
}

void TWPCustomRichText::PressEditCommand(TWpSelNr& Typ, int32_t num) {
    const auto guarded = [this](auto&& change) { Guarded(*this, change); };
    const auto consume = [&] { Typ = vuvNone; };
    switch (num) {
    case 1:
        CopyToClipboard(FDiaParam == QLatin1String(kAll));
        consume();
        FOneShot = true;
        break;
    case 2:
        guarded([&] { CutToClipboard(); });
        consume();
        FOneShot = true;
        break;
    case 3: {
        // An empty or unknown argument falls back to the standard paste. The words are compared
        // exactly, so "All" is not "all".
        TWPPasteTextMode mode = wpPasteStandard;
        if (FDiaParam == QLatin1String(kAll))
            mode = wpPasteCompleteDocument;
        else if (FDiaParam == QLatin1String(kText))
            mode = wpPasteAsText;
        else if (FDiaParam == QLatin1String(kSimple))
            mode = wpPasteSimplified;
        guarded([&] { PasteFromClipboard(mode); });
        consume();
        FOneShot = true;
        break;
    }
    case 4:
        // No FOneShot here: the button stays down while the whole text is selected, which
        // DoUpdateEditStateEx checks.
        SelectAll();
        consume();
        break;
    case 5:
        SetSelPosLen(0, 0);
        consume();
        FOneShot = true;
        break;
    case 6:
        FOneShot = true;
        // The dialog receives the fixed marker and not the command's own argument, so FDiaParam
        // has no effect on this command.
        OpenDialog(wpdiaFind, QString::fromLatin1(kSelectedArgument));
        break;
    case 7:
        FOneShot = true;
        // Replacing is refused in a read-only text, while finding stays available there.
        if (!Readonly()) OpenDialog(wpdiaReplace, QString::fromLatin1(kSelectedArgument));
        break;
    case 8:
        FOneShot = true;
        StartSpellCheck(wpStartSpellCheck);
        break;
    case 9:
        FOneShot = true;
        Undo();
        break;
    case 12:
        FOneShot = true;
        Redo();
        break;
    case 10:
        FOneShot = true;
        FindNext();
        break;
    case 11:
        FOneShot = true;
        if (TextCursor() && TextCursor()->IsSelected()) ClearSelection();
        break;
    case 13:
        // A lasting mode: the button stays down, and its release stops the checking in
        // CommandReleased.
        StartSpellCheck(wpStartSpellAsYouGo);
        break;
    case 14:
        FOneShot = true;
        StartSpellCheck(wpStartThesuarus);
        break;
    case 15:
        FOneShot = true;
        StartSpellCheck(wpShowSpellCheckSetup);
        break;
    default:
        break;
    }
}

void TWPCustomRichText::PressViewCommand(TWpSelNr& Typ, int32_t num) {
    const auto consume = [&] { Typ = vuvNone; };
    switch (num) {
    case 1:
    case 2:
    case 9:
        // Leaves before the click is consumed, so Typ keeps its value and the caller can tell that
        // nothing was done.
        if (HasSecurityMode(SecurityOptions, wpSecNoPrintDialog)) break;
        consume();
        FOneShot = true;
        OpenDialog(num == 1 ? wpStartPrint : num == 2 ? wpdiaPrinterSetup : wpdiaPrint, QString());
        break;
    case 3:
    case 4: {
        const TWPAutoZoom zoom = num == 3 ? wpAutoZoomWidth : wpAutoZoomFullPage;
        // Pressing the button of the mode that is already active switches auto zoom off, so each
        // of the two buttons works as a toggle.
        SetAutoZoom(AutoZoom() == zoom ? wpAutoZoomOff : zoom);
        consume();
        DoUpdateParAttr();
        FOneShot = true;
        break;
    }
    case 5:
    case 6:
        SetZoomMode(num == 5 ? -26 : -25);
        consume();
        FOneShot = true;
        DoUpdateParAttr();
        ShowCursor();
        break;
    case 7:
    case 8: {
        const int32_t step = num == 7 ? 1 : -1;
        // Without a caret there is no cursor to move, so the shown page changes; otherwise the
        // cursor goes to the next or previous page.
        if (CaretDisabled())
            SetPagenumber(Pagenumber() + step);
        else
            SetCPPage(CPPage() + step);
        consume();
        FOneShot = true;
        break;
    }
    case 10:
    case 11:
    case 12:
    case 13:
    case 16:
        FOneShot = true;
        // The last branch takes every number not named before it, here command 16. A new case
        // label added above needs its own test, or it would open the page set-up.
        OpenDialog(num == 10   ? wpdiaPreview
                   : num == 11 ? wpdiaSaveAsPDF
                   : num == 12 ? wpdiaSendByEMail
                   : num == 13 ? wpdiaSectionPageSetup
                               : wpdiaPageSetup,
                   QString());
        break;
    case 14: {
        FOneShot = true;
        bool ok = false;
        const int32_t value = FDiaParam.toInt(&ok);
        // A missing or non-numeric argument is passed as 0, while "150" is passed as 150.
        SetZoomMode(ok ? value : 0);
        break;
    }
    case 17:
        SetViewOptions(Toggled(ViewOptions(), wpDrawPageMarginLines));
        break;
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24: {
        // One entry per command from 18 to 24, picked by num - 18: command 20 takes the third,
        // -14. Case labels and table have to grow together.
        static constexpr int32_t kModes[] = {-12, -13, -14, -10, -22, -23, 27};
        FOneShot = true;
        SetZoomMode(kModes[num - 18]);
        break;
    }
    default:
        break;
    }
}

void TWPCustomRichText::PressParagraphCommand(int32_t num) {
    TWPSetModeControl* attr = FCurrAttr.get();
    if (num == 1 || num == 2)
        Guarded(*this, [&] {
            if (!Changing()) return;
            if (num == 1)
                attr->SetParProtect(true);
            else
                attr->SetParKeep(true);
        });
    else if (num == 3)
        Guarded(*this, [&] {
            // ChangeApplied follows the dialog whether or not it was confirmed, because Guarded
            // does not look at its result.
            OpenDialog(wpdiaParagraphProp, QString());
            FOneShot = true;
        });
}

void TWPCustomRichText::PressTableCommand(QObject* Sender, TWpSelNr& Typ, int32_t num,
                                          TThreeState border) {
    // Refused before anything else: Typ then stays vuvIconSel and ChangeApplied is not called.
    if (!Changing()) return;
    TWPSetModeControl* attr = FCurrAttr.get();
    // Asks again right before the change but does not report it. Unlike Guarded it leaves
    // ChangeApplied to the end of the method, so a command is reported once.
    const auto table = [&](auto&& change) {
        if (Changing()) change();
    };
    switch (num) {
    case 1:
        FOneShot = true;
        if (WPPickerHooks().PickTable) {
            // The picker inserts the table itself, so its result is not needed; what is left to do
            // here is the repaint. The option decides whether a table inside a table may be
            // chosen.
            WPPickerHooks().PickTable(this, Sender,
                                      EditOptions().contains(wpAllowCreateTableInTable));
            Repaint();
        }
        break;
    case 2:
    case 15: {
        // Command 15 sets all four sides and command 2 clears them, whichever way the button
        // moved. tsIgnore leaves the fifth setting as it was.
        const TThreeState s = num == 15 ? tsTRUE : tsFALSE;
        table([&] { attr->SetCellBorders(s, s, s, s, tsIgnore); });
        FOneShot = true;
        break;
    }
    case 3:
        // The first four arguments stand in the order of the border flags 1, 2, 4 and 8 that
        // DoUpdateParAttr reads back. Commands 5 and 6 are swapped against that order: 5 is the
        // fourth argument and 6 the third.
        table([&] { attr->SetCellBorders(border, tsIgnore, tsIgnore, tsIgnore, tsIgnore); });
        break;
    case 4:
        table([&] { attr->SetCellBorders(tsIgnore, border, tsIgnore, tsIgnore, tsIgnore); });
        break;
    case 5:
        table([&] { attr->SetCellBorders(tsIgnore, tsIgnore, tsIgnore, border, tsIgnore); });
        break;
    case 6:
        table([&] { attr->SetCellBorders(tsIgnore, tsIgnore, border, tsIgnore, tsIgnore); });
        break;
    case 7:
        table([&] { SelectThisRow(); });
        FOneShot = true;
        break;
    case 12:
        table([&] { SelectThisColumn(); });
        FOneShot = true;
        break;
    case 8:
        table([&] {
            if (CtrlDown())
                InsertRowAbove();
            else
                InsertRow();
        });
        ShowCursor();
        FOneShot = true;
        break;
    case 9:
        table([&] {
            TParagraph* row = TableRow();
            // A protected row is kept. Without a row from TableRow there is nothing to test and
            // DeleteRow is called directly.
            if (!row || !Memo()->IsProtectedRow(row, false)) DeleteRow();
        });
        ShowCursor();
        FOneShot = true;
        break;
    case 10:
        table([&] { DeleteColumn(); });
        FOneShot = true;
        break;
    case 11:
        table([&] { InsertColumn(false); });
        FOneShot = true;
        break;
    case 13:
        table([&] { SplitCells(false); });
        FOneShot = true;
        break;
    case 21:
        // The same split as command 13, but without FOneShot, so the button is not popped up.
        table([&] { SplitCells(false); });
        break;
    case 14:
        table([&] { CombineCellsVertHorz(); });
        FOneShot = true;
        break;
    case 16:
        table([&] { attr->SetCellBorders(tsIgnore, tsIgnore, tsIgnore, tsIgnore, border); });
        break;
    case 17: {
        // Sets or clears all four sides by the direction of the click, whereas commands 2 and 15
        // have a fixed one.
        const TThreeState s = border == tsTRUE ? tsTRUE : tsFALSE;
        table([&] { attr->SetCellBorders(s, s, s, s, tsIgnore); });
        break;
    }
    case 18:
        Typ = vuvNone;
        FOneShot = true;
        OpenDialog(wpdiaBorders, QString());
        break;
    case 20:
        table([&] { CombineCells(); });
        break;
    case 22:
        table([&] { SplitCellsVertically(); });
        break;
    default:
        break;
    }
    // Reached by every number once the text may change, unknown ones included: the click is
    // consumed and a change is reported.
    Typ = vuvNone;
    ChangeApplied();
}

void TWPCustomRichText::PressNumberingCommand(int32_t num) {
    TWPSetModeControl* attr = FCurrAttr.get();
    switch (num) {
    case 1:
        Guarded(*this, [&] { Bullets(); });
        break;
    case 2:
        Guarded(*this, [&] { Numbers(); });
        break;
    case 3:
    case 4: {
        FOneShot = true;
        TWPRTFDataCursor* cur = TextCursor();
        // A paragraph counts as numbered through a numbering style or through an outline style;
        // either is enough.
        const bool numbered = attr->NumberStyle() != 0 || attr->OutlineStyle() != wp_none;
        const int32_t level = attr->OutlineLevel();
        // Over a selection being numbered is enough, whatever level the helper reports for it. At
        // a caret the level must lie between 1 and 13, so a list item without a level changes only
        // its indent below.
        if ((cur && cur->IsSelected() && numbered) || (numbered && level >= 1 && level <= 13)) {
            if (num == 3)
                attr->IncOutlineLevel();
            else
                attr->DecOutlineLevel();
        }
        // The indent moves in any case, so a numbered paragraph changes level and indent together
        // and plain text just the indent.
        if (num == 3)
            attr->IncIndent();
        else
            attr->DecIndent();
        break;
    }
    case 5:
        // Stays down until released; CommandReleased switches the mode off. Commands 6 and 7,
        // which step the level, have no case here and act on release.
        attr->SetOutlineMode(true);
        break;
    case 8:
        FOneShot = true;
        OpenDialog(wpdiaBulletOutline, QString());
        break;
    default:
        break;
    }
}

void TWPCustomRichText::PressInsertCommand(TWpSelNr& Typ, int32_t num) {
    if (!Changing()) return;
    Typ = vuvNone;
    FOneShot = true;
    switch (num) {
    case 1:
        InputTextFieldName(FDiaParam);
        break;
    case 2:
        // The argument serves as both parameters of the merge field.
        InputMergeField(FDiaParam, FDiaParam);
        break;
    case 3:
        OpenDialog(wpEditHyperlink, QString());
        break;
    case 4:
        OpenDialog(wpdiaInsertGraphic, QString());
        break;
    case 5:
        OpenDialog(wpdiaInsertSymbol, QString());
        break;
    case 10:
        OpenDialog(wpdiaManageHeaderFooter, QString());
        break;
    case 11:
        OpenDialog(wpdiaFormula, QString());
        break;
    case 6:
        InputTextField(wpoPageNumber);
        break;
    case 7:
        InputTextField(wpoNumPages);
        break;
    case 8:
        InputTextField(wpoDate);
        break;
    // Beyond the 32 mask bits: CommandEnabled answers true for 33 and 34 even when the text is
    // read-only, and the Changing test at the top is what stops them.
    case 33:
        InputTextField(wpoNextPage);
        break;
    case 34:
        InputTextField(wpoPriorPage);
        break;
    case 9:
        InputFootnote(QString(), {wpPlaceCursorInFootnote, wpCreateNumberInFootnote});
        break;
    case 16:
    case 17:
    case 18:
    case 19:
        if (TParagraph* par = (TextCursor() ? TextCursor()->active_paragraph : nullptr)) {
            // Commands 16 to 19 mean one to four columns, so command 18 writes 3. The value goes
            // straight to the cursor's paragraph, not through the attribute helper.
            par->ASet(WPAT_COLUMNS, num - 15);
            // With a single column the second column attribute has no use and is removed instead
            // of being left behind.
            if (num == 16) par->ADel(WPAT_COLUMN_X);
            // A direct write does not tell the layout, so the paragraph is marked to be measured
            // again before Refresh runs.
            par->prop.insert(paprMustInit);
        }
        Refresh();
        break;
    case 20:
        SetImageMode(wpImgWrapRight);
        break;
    case 21:
        SetImageMode(wpImgWrapLeft);
        break;
    case 22:
        SetImageMode(wpImgWrapBoth);
        break;
    case 23:
        SetImageMode(wpImgWrapNone);
        break;
    case 24:
        // Changing was asked at the top already; Guarded is used here for the ChangeApplied after
        // the dialog.
        Guarded(*this, [&] { SetImageMode(wpImgShowDialog); });
        break;
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30: {
        // The dialogs of the commands 25 to 30, in their order.
        static constexpr TWPCustomRtfEditDialog kDialogs[] = {
            wpdiaTabstops, wpdiaEditCurrentStyle, wpdiaEditStyleSheet, wpdiaBulletOutline,
            wpdiaTable,    wpdiaReportBands};
        // Command 28 takes entry 3, the bullet and outline dialog. The table must keep one entry
        // for each of the six case labels.
        Guarded(*this, [&] { OpenDialog(kDialogs[num - 25], QString()); });
        break;
    }
    case 31:
        SetViewOptions(Toggled(ViewOptions(), wpShowGridlines));
        break;
    case 32: {
        TWPViewOptions v = ViewOptions();
        // The paragraph mark alone decides for all four. With only blanks shown, the first press
        // shows all marks and the next hides them, so mixed settings come into step.
        const bool shown = v.contains(wpShowCR);
        for (TWPViewOption o : {wpShowCR, wpShowNL, wpShowSPC, wpShowTAB}) {
            if (shown)
                v.erase(o);
            else
                v.insert(o);
        }
        SetViewOptions(v);
        break;
    }
    default:
        break;
    }
}

// Releasing undoes a lasting press: styles, brush, auto zoom, spell checking, protection,
// numbering and outline mode. Table commands do not arrive here, because the dispatcher turns
// their release into a press.
void TWPCustomRichText::CommandReleased(TWpSelNr& Typ, int32_t group, int32_t num) {
    TWPSetModeControl* attr = FCurrAttr.get();
    const auto guarded = [&](auto&& change) {
        if (!Changing()) return;
        change();
        ChangeApplied();
    };
    switch (group) {
    case wptgCharAttr: {
        // Stays 0 for commands that are not a plain style, and the removal below is then skipped.
        int32_t bits = 0;
        switch (num) {
        case 2:
            bits = WPSTY_BOLD;
            break;
        case 3:
            bits = WPSTY_ITALIC;
            break;
        case 4:
            bits = WPSTY_UNDERLINE;
            break;
        case 6:
            bits = WPSTY_STRIKEOUT;
            break;
        case 7:
            bits = WPSTY_SUPERSCRIPT;
            break;
        case 8:
            bits = WPSTY_SUBSCRIPT;
            break;
        case 9:
            bits = WPSTY_HIDDEN;
            break;
        case 11:
            bits = WPSTY_PROTECTED;
            break;
        case 12:
            bits = WPSTY_UPPERCASE;
            break;
        case 13:
            bits = WPSTY_SMALLCAPS;
            break;
        case 5:
        // Nothing to take back after these dialogs; the click is just consumed.
        case 10:
            Typ = vuvNone;
            break;
        case 19:
            BrushEnd();
            Typ = vuvNone;
            break;
        default:
            break;
        }
        if (bits) {
            guarded([&] { attr->TextStyle(bits, false); });
            Typ = vuvNone;
        }
        break;
    }
    case wptgEdit:
        if (num == 4 || num == 5) {
            // Releasing "select all" drops the selection. Command 5 does the same on release as on
            // press, so its button works in either position.
            SetSelPosLen(0, 0);
            Typ = vuvNone;
            FOneShot = true;
        } else if (num == 13) {
            StartSpellCheck(wpStopSpellAsYouGo);
            Typ = vuvNone;
        }
        break;
    case wptgFile:
        FOneShot = true;
        break;
    case wptgView:
        if (num == 3 || num == 4) {
            // Auto zoom goes off first and the fixed 100 percent is set after it, so the automatic
            // mode is no longer active when the new zoom arrives.
            SetAutoZoom(wpAutoZoomOff);
            SetZooming(100);
            DoUpdateParAttr();
            FOneShot = true;
        }
        break;
    case wptgParagraph:
        if (num == 1 || num == 2)
            guarded([&] {
                if (num == 1)
                    attr->SetParProtect(false);
                else
                    attr->SetParKeep(false);
            });
        break;
    case wptgNumbering:
        switch (num) {
        case 1:
        case 2:
            guarded([&] {
                TWPRTFDataCursor* cur = TextCursor();
                // parblock_count is 0 when the selection is text and not a block of cells. Only
                // text goes paragraph by paragraph; cells and a plain caret use the helper's
                // common values below.
                if (cur && cur->IsSelected() && cur->parblock_count == 0) {
                    NumbersOffInSelection();
                    return;
                }
                // A hanging first line is turned into the left indent so that it starts where it
                // did: left 720 and first -360 become left 360 and first 0. An indent of 0 or more
                // is left alone.
                const int32_t first = attr->IndentFirst();
                if (first < 0) {
                    attr->SetIndentLeft(attr->IndentLeft() + first);
                    attr->SetIndentFirst(0);
                }
                attr->SetNumberStyle(0);
            });
            break;
        case 5:
            guarded([&] { attr->SetOutlineMode(false); });
            break;
        case 6:
            FOneShot = true;
            // Levels step on release, without the guard the other changes here go through.
            attr->IncOutlineLevel();
            break;
        case 7:
            FOneShot = true;
            attr->DecOutlineLevel();
            break;
        case 8:
            FOneShot = true;
            OpenDialog(wpdiaBulletOutline, QString());
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Bullets, numbers and case
// ---------------------------------------------------------------------------

namespace {

// The paragraph before the first selected one, or before the cursor's.
TParagraph* StartParagraph(TWPRTFDataCursor* cur, bool firstWhenNone) {
    if (!cur) return nullptr;
    TParagraph* first = cur->active_paragraph;
    if (cur->IsSelected()) {
        // The cursor can stand at either end of a selection, so the first paragraph comes from the
        // block start. Without one the cursor's paragraph is kept.
        int32_t spos = 0;
        if (TParagraph* s = cur->GetBlockStart(spos)) first = s;
    }
    if (!first) return nullptr;
    TParagraph* prev = first->PrevPar();
    // At the very start of the text nothing precedes the selection. Numbers passes true and then
    // gets the first selected paragraph itself; Bullets passes false and gets nullptr, which skips
    // its search.
    if (!prev && firstWhenNone && cur->IsSelected()) return first;
    return prev;
}

} // namespace

// Expects a cursor with a text selection; CommandReleased tests both before calling, and they are
// not tested again here.
void TWPCustomRichText::NumbersOffInSelection() {
    TWPRTFDataCursor* cur = TextCursor();
    TWPRTFDataCollectionBase* doc = Memo()->RTFData();
    int32_t spos = 0, epos = 0;
    TParagraph* first = cur->GetBlockStart(spos);
    TParagraph* last = cur->GetBlockEnd(epos);
    if (!first || !last) return;
    // Every paragraph moves its own hanging first line into its own left
    // indent: the selection's common values are none where the paragraphs
    // differ, and the items of a list differ by their levels. One undo
    // step takes it all back.
    // A selection that ends at the start of a paragraph leaves it alone.
    const bool endsAtStart = last != first && epos == 0 && last->CharCount > 0;
    doc->StartUndolevel();
    for (TParagraph* p = first; p; p = p->Next()) {
        // Tables and rows are stepped over. An empty last paragraph is still treated: with
        // CharCount 0, position 0 is its end as well as its start, so endsAtStart is false for it.
        if (p->ParagraphType() != wpIsTable && p->ParagraphType() != wpIsTableRow &&
            !(p == last && endsAtStart)) {
            std::vector<TWPTextStyleApplyRec> changes;
            // Inherited values count too, since the indent may come from a style and not from the
            // paragraph. With left 720 and first -360 the paragraph gets its own left 360 and
            // first 0.
            const int32_t indentFirst = p->AGetDefInherited(WPAT_IndentFirst, 0);
            if (indentFirst < 0) {
                changes.push_back({p->AGetDefInherited(WPAT_IndentLeft, 0) + indentFirst, 0,
                                   WPAT_IndentLeft, wpStyleASet});
                changes.push_back({0, 0, WPAT_IndentFirst, wpStyleASet});
            }
            // The numbering attributes are removed, not set to 0, so the paragraph no longer
            // carries any of its own.
            changes.push_back({0, 0, WPAT_NumberStyle, wpStyleADel});
            changes.push_back({0, 0, WPAT_NumberLevel, wpStyleADel});
            // Applied to this paragraph alone (p to p, over its whole length) and recorded for
            // undo inside the level opened above.
            cur->ApplyChangesRec(true, false, wpRecordForUndo, changes, -1, p, p, 0, p->CharCount);
        }
        // Tested after the paragraph was treated, so the last one is included; a selection within
        // one paragraph ends after the first round.
        if (p == last) break;
    }
    doc->EndUndolevel();
    ReformatAll(false, true);
}

// Continues a bullet list found above the selection, else starts a new one. The whole change is
// one undo level, and the text is laid out again afterwards.
void TWPCustomRichText::Bullets() {
    TWPSetModeControl* attr = FCurrAttr.get();
    TWPRTFDataCollectionBase* doc = Memo()->RTFData();
    doc->StartUndolevel();
    TWPRTFNumberingStyle* match = nullptr;
    for (TParagraph* p = StartParagraph(TextCursor(), false); p; p = p->PrevPar()) {
        const QString text = p->GetNumberText();
        int32_t nsNr = 0;
        if (!p->AGet(WPAT_NumberStyle, nsNr) || nsNr == 0) {
            // Empty paragraphs without a number do not interrupt a list; the first one with text
            // does, and the search ends without a match.
            if (p->CharCount == 0 && text.isEmpty()) continue;
            break;
        }
        TWPRTFNumberingStyle* style = attr->GetNumberStyle(nsNr);
        // Only the nearest numbered paragraph counts. If it is not a bullet, match stays empty and
        // nothing further up is looked at.
        if (NumberModeOf(style) == kNumberModeBullet) match = style;
        break;
    }
    if (match) {
        // The level goes first, so the paragraphs join the list above through its style and not at
        // a level left from an earlier numbering.
        attr->ADel(WPAT_NumberLevel);
        attr->SetNumberStyle(match->Number());
    } else if (attr->NumberStyle() == 0 || attr->OutlineStyle() != wp_none) {
        attr->SetOutlineStyle(wp_bullet);
        attr->AutoIndentFirst(DefaultNumberIndent());
    } else {
        attr->SetNumberStyle(1);
    }
    doc->EndUndolevel();
    ReformatAll(false, true);
}

// Switches numbers off when they are on. Otherwise it picks a first style from the paragraph
// above, then looks further up for the list to continue and settles where counting starts.
void TWPCustomRichText::Numbers() {
    TWPSetModeControl* attr = FCurrAttr.get();
    TWPRTFDataCollectionBase* doc = Memo()->RTFData();
    doc->StartUndolevel();
    TParagraph* start = StartParagraph(TextCursor(), true);
    // Styles past wp_circle are real numbers; bullet and circle are not. DoUpdateParAttr uses the
    // same test for the button, so a checked button means the next press switches off.
    if (attr->OutlineStyle() > wp_circle) {
        attr->SetOutlineStyle(wp_none);
    } else {
        // Has to be noted before the next line clears the outline style. Only text that was not
        // numbered at all gets the automatic indent at the end; a list turned from bullets to
        // numbers keeps its own.
        const bool noneBefore = attr->OutlineStyle() == wp_none && attr->NumberStyle() == 0;
        attr->SetOutlineStyle(wp_none);
        int32_t nsNr = 0, level = 0;
        if (start && start->AGet(WPAT_NumberStyle, nsNr) && nsNr != 0) {
            // The numbering above is taken over only when it has no level and is neither bullet
            // nor symbol; in the other cases a fresh wp_1 starts.
            if (start->AGet(WPAT_NumberLevel, level) && level != 0) {
                attr->SetOutlineStyle(wp_1);
            } else {
                const int32_t mode = NumberModeOf(attr->GetNumberStyle(nsNr));
                if (mode == kNumberModeSymbol || mode == kNumberModeBullet)
                    attr->SetOutlineStyle(wp_1);
                else
                    attr->SetNumberStyle(nsNr);
            }
        } else {
            attr->SetOutlineStyle(wp_1);
        }
        // A list above continues; one interrupted by text starts at 1.
        bool overBullets = false;
        TParagraph* found = nullptr;
        for (TParagraph* p = start; p; p = p->PrevPar()) {
            int32_t n = 0, l = 0;
            const bool numbered = p->AGet(WPAT_NumberStyle, n) && n != 0;
            if (!numbered) {
                // Empty lines between lists are passed over, while a line with text ends the
                // search and becomes found.
                if (p->CharCount == 0) continue;
                found = p;
                break;
            }
            p->AGet(WPAT_NumberLevel, l);
            const int32_t mode = NumberModeOf(attr->GetNumberStyle(n));
            // Bullets without a level are skipped but remembered: a numbered list above them is
            // still found, and overBullets later makes the count begin anew. Bullets that carry a
            // level end the search like numbers.
            if (l < 1 && (mode == kNumberModeBullet || mode == kNumberModeSymbol)) {
                overBullets = true;
                continue;
            }
            found = p;
            break;
        }
        // found implies that StartParagraph had a cursor, which is why TextCursor() is used below
        // without a test. An empty paragraph found here changes nothing.
        if (found && found->CharCount > 0) {
            TWPRTFDataCursor* cur = TextCursor();
            TParagraph* first = cur->active_paragraph;
            if (cur->IsSelected()) {
                int32_t spos = 0;
                if (TParagraph* s = cur->GetBlockStart(spos)) first = s;
            }
            attr->ADel(WPAT_NumberStart);
            // The Ctrl key turns the default round. Numbers directly above continue, and with Ctrl
            // they restart; with bullets in between they restart, and with Ctrl they continue.
            const bool restart = overBullets != CtrlDown();
            int32_t fn = 0, fl = 0;
            attr->BeginUpdate();
            if (found->AGet(WPAT_NumberStyle, fn) && fn != 0) {
                // Style and level are both copied, and a missing level is removed, so the new
                // items count in the same list as the one found.
                attr->SetNumberStyle(fn);
                if (found->AGet(WPAT_NumberLevel, fl))
                    attr->ASet(WPAT_NumberLevel, fl);
                else
                    attr->ADel(WPAT_NumberLevel);
                // The start value is written to the first paragraph alone; on each of them it
                // would make every item number 1.
                if (restart && first) first->ASet(WPAT_NumberStart, 1);
            } else if (!restart && first) {
                // Here found is ordinary text. With no bullets in between and no Ctrl, restart is
                // false and the count is set to begin at 1.
                first->ASet(WPAT_NumberStart, 1);
            }
            attr->EndUpdate();
        }
        if (noneBefore) attr->AutoIndentFirst(DefaultNumberIndent());
    }
    ReformatAll(false, true);
    doc->EndUndolevel();
}

// Rewrites the characters in place, one unit for one unit, so text lengths and the selection's
// positions stay valid. The layout is left to the caller.
void TWPCustomRichText::ConvertSelectionCase(bool upper) {
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur || !cur->IsSelected()) return;
    TWPRTFDataCollectionBase* doc = Memo()->RTFData();
    const bool undo = EditOptions().contains(wpActivateUndo);
    int32_t spos = 0, epos = 0;
    TParagraph* first = cur->GetBlockStart(spos);
    TParagraph* last = cur->GetBlockEnd(epos);
    for (TParagraph* p = first; p; p = p == last ? nullptr : p->globalnext()) {
        // A paragraph with children is a container such as a table or row; globalnext goes on into
        // its children, where the text is.
        if (p->ChildPar()) continue;
        // From character 3 of the first paragraph to character 5 of the third: the first is
        // converted from 3 to its end, the second whole, the third from 0 to 5. The end is capped
        // at the paragraph's length.
        const int32_t from = p == first ? spos : 0;
        const int32_t to = p == last ? std::min(epos, p->CharCount) : p->CharCount;
        // Nothing to convert here, so no undo record is made and the paragraph is not marked as
        // changed.
        if (from >= to) continue;
        // The undo stack keeps one record per paragraph.
        if (undo) doc->UndoBufferSaveTo(p, wpuReplaceParText, wputReplace);
        for (int32_t i = from; i < to; ++i) {
            const char16_t c = p->CharItem[size_t(i)];
            if (QChar::isHighSurrogate(c) && i + 1 < to &&
                QChar::isLowSurrogate(p->CharItem[size_t(i + 1)])) {
                // One code point of two units: converted as one.
                const char32_t cp = QChar::surrogateToUcs4(c, p->CharItem[size_t(i + 1)]);
                const char32_t r = upper ? QChar::toUpper(cp) : QChar::toLower(cp);
                // The result is stored only when it needs two units again. Anything shorter would
                // change the length of the text, so such a character stays as it is.
                if (QChar::requiresSurrogates(r)) {
                    p->CharItem[size_t(i)] = QChar::highSurrogate(r);
                    p->CharItem[size_t(i + 1)] = QChar::lowSurrogate(r);
                }
                // Steps over the low surrogate, which was converted together with the high one.
                ++i;
                continue;
            }
            // Codes below 32 are control characters, such as a tab, and are left untouched.
            if (c < 32) continue;
            // QChar maps one code point to one, so a sharp s does not become two letters.
            const char32_t r = upper ? QChar::toUpper(char32_t(c)) : QChar::toLower(char32_t(c));
            if (!QChar::requiresSurrogates(r)) p->CharItem[size_t(i)] = char16_t(r);
        }
        TParagraph::TextChanged();
        // The characters were written directly into CharItem, so the change has to be announced
        // and the paragraph marked by hand; otherwise the old measurements would still be used.
        NoteTextChangeOf(p);
        p->prop.insert(paprMustInit);
        p->prop.insert(paprMustReformat);
    }
}

// ---------------------------------------------------------------------------
// Combo choices
// ---------------------------------------------------------------------------

void TWPCustomRichText::SetParagraphColor(int32_t nr) {
    TWPSetModeControl* attr = FCurrAttr.get();
    // Written once for two kinds of target, the attribute helper and a paragraph, which share
    // ASet, AGet and ADel.
    const auto apply = [&](auto* target) {
        if (nr != 0) {
            target->ASet(WPAT_ShadingType, 0);
            // A shading of 0 or none would leave the colour without effect, so it becomes 100; an
            // existing value such as 40 is kept.
            int32_t shading = 0;
            if (!target->AGet(WPAT_ShadingValue, shading) || shading == 0)
                target->ASet(WPAT_ShadingValue, 100);
            // Both colours get the same index, so DoUpdateParAttr reports nr back to the combo
            // whichever of the two it reads.
            target->ASet(WPAT_FGColor, nr);
            target->ASet(WPAT_BGColor, nr);
        } else {
            // Colour 0 means none: all four attributes are removed, which lets inherited values
            // show again.
            target->ADel(WPAT_ShadingValue);
            target->ADel(WPAT_ShadingType);
            target->ADel(WPAT_BGColor);
            target->ADel(WPAT_FGColor);
        }
    };
    TWPRTFDataCursor* cur = TextCursor();
    if (cur && cur->IsSelected()) {
        attr->BeginUpdate();
        apply(attr);
        attr->EndUpdate();
    } else if (TParagraph* par = (TextCursor() ? TextCursor()->active_paragraph : nullptr)) {
        // Without a selection the cursor's paragraph is written directly, past the helper, and so
        // it has to be marked and repainted here.
        apply(par);
        par->prop.insert(paprMustInit);
        Repaint();
    }
}

void TWPCustomRichText::OnToolBarSelection(QObject* Sender, TWpSelNr& Typ, int32_t num,
                                           const QString& str) {
    // Runs before the checks, so it is reached in a read-only text too. When it leaves Typ as
    // vuvNone the choice counts as handled and nothing is applied.
    DoToolBarSelection(Sender, Typ, str, num);
    if (Typ == vuvNone || !Changing() || Readonly()) return;
    TWPSetModeControl* attr = FCurrAttr.get();
    switch (Typ) {
    case vuvName:
        attr->SetFontName(str);
        break;
    case vuvSize:
        attr->SetSize(num);
        break;
    case vuvColor:
        attr->SetColor(num);
        break;
    case vuvBkColor:
        attr->SetBKColor(num);
        break;
    case vuvTyp:
    case vuvStyleNames:
        // The combo's special entries are recognised by their message text, before str is taken as
        // the name of a style. An empty choice removes the style.
        if (str.isEmpty() || str == GetEngineMessage(meUndefinedStyle))
            attr->SetStyleName(QString());
        else if (str == GetEngineMessage(meEditCurrStyle))
            OpenDialog(wpdiaEditCurrentStyle, QString());
        else if (str == GetEngineMessage(meCreateNewStyle))
            OpenDialog(wpdiaCreateNewStyle, QString());
        else
            attr->SetStyleName(str);
        break;
    case vuvParColor:
        SetParagraphColor(num);
        break;
    case vuvParAlign: {
        // In the combo's order: 0 left, 1 centre, 2 right, 3 block. An index outside that range
        // changes no alignment.
        static constexpr TParAlign kAlign[] = {paralLeft, paralCenter, paralRight, paralBlock};
        if (num >= 0 && num <= 3) attr->SetAlignment(kAlign[num]);
        break;
    }
    default:
        break;
    }
    Typ = vuvNone;
    ChangeApplied();
    FUpdateActionStateAtOnce = true;
    DoUpdateCharAttr();
    FUpdateActionStateAtOnce = false;
}

// ---------------------------------------------------------------------------
// State feedback
// ---------------------------------------------------------------------------

void TWPCustomRichText::DoUpdateEditStateEx(bool selection_marked, bool clipboard_not_empty) {
    TWPCustomRtfEdit::DoUpdateEditStateEx(selection_marked, clipboard_not_empty);
    if (IToolBar || FActionList) {
        try {
            SetCommandEnabled(wptgEdit, 3, clipboard_not_empty);
            for (int32_t c : {2, 11, 5, 1})
                SetCommandEnabled(wptgEdit, c, selection_marked);
            TWPRTFDataCursor* cur = TextCursor();
            bool all = false;
            if (cur && cur->IsSelected()) {
                // From the first character of the text to the end of its
                // last paragraph.
                int32_t spos = 0, epos = 0;
                TParagraph* first = cur->GetBlockStart(spos);
                TParagraph* last = cur->GetBlockEnd(epos);
                TWPRTFDataBlock* block = GetActiveText();
                TParagraph* lastPar = block ? block->LastPar() : nullptr;
                // When the text ends in a table the last block paragraph is a container. The
                // selection ends in its innermost last child, so that is the one to compare with.
                while (lastPar && lastPar->ChildPar())
                    lastPar = lastPar->LastChild();
                // The test of last keeps two null pointers from passing as equal and guards the
                // read of CharCount. Starting at character 1, or stopping one before the end,
                // leaves "select all" unchecked.
                all = block && first == block->FirstPar() && spos == 0 && last == lastPar && last &&
                      epos >= last->CharCount;
            }
            SetCommandChecked(wptgEdit, 4, all);
        } catch (...) {
            // The state display is not worth an error.
        }
    }
    // Outside the condition above, so the stored check is kept up to date even without a tool
    // control or action list.
    SetCommandChecked(wptgEdit, 13, SpellAsYouGoIsActive());
}

void TWPCustomRichText::DoUpdateUndoState() {
    TWPCustomRtfEdit::DoUpdateUndoState();
    SetCommandEnabled(wptgEdit, 9, CanUndo());
    SetCommandEnabled(wptgEdit, 12, CanRedo());
}

void TWPCustomRichText::DoUpdateParAttr() {
    if (IToolBar) IToolBar->UpdateSel();
    // DoUpdateCharAttr calls this method while the flag may already be set by a toolbar command.
    // Putting back the old value, not false, keeps it set for the action lists updated later.
    const bool old = FUpdateActionStateAtOnce;
    FUpdateActionStateAtOnce = true;
    TWPSetModeControl* attr = FCurrAttr.get();
    SetCommandChecked(wptgView, 3, AutoZoom() == wpAutoZoomWidth);
    SetCommandChecked(wptgView, 4, AutoZoom() == wpAutoZoomFullPage);
    const bool writable = !Readonly();
    SetCommandEnabled(wptgCharAttr, 5, writable);
    SetCommandEnabled(wptgEdit, 8, writable);
    // The commands that alter text. Copying attributes (18) is not among them, since it works in a
    // read-only text as well.
    for (int32_t c : {2, 3, 4, 6, 7, 8, 12, 13, 9, 11, 14, 15, 16, 17, 20, 21})
        SetCommandEnabled(wptgCharAttr, c, writable);
    for (int32_t c : {1, 2, 3, 4, 5, 7, 8, 6, 9, 11, 16, 17, 18, 19, 20, 21, 22, 23, 29, 33, 34})
        SetCommandEnabled(wptgInsert, c, writable);
    for (int32_t c = 1; c <= 7; ++c)
        SetCommandEnabled(wptgNumbering, c, writable);
    for (int32_t c = 1; c <= 4; ++c)
        SetCommandEnabled(wptgAlignment, c, writable);
    // DoUpdateEditStateEx sets the same command by whether text is selected; the call that comes
    // later decides what is shown.
    SetCommandEnabled(wptgEdit, 11, writable);

    // HasData is asked first, so TextCursor is not touched before there is a document.
    TParagraph* par = Memo()->HasData() && TextCursor() ? TextCursor()->active_paragraph : nullptr;
    TParagraph* cell = par ? par->Cell() : nullptr;
    // Also false in a read-only text, which disables the row, column and cell commands below
    // together.
    const bool inCell = writable && cell;
    SetCommandEnabled(wptgTable, 1,
                      writable && (EditOptions().contains(wpAllowCreateTableInTable) || !inCell));
    bool split = false, combine = false;
    if (inCell) {
        split = !EditOptionsEx().contains(wpAllowSplitOfCombinedCellsOnly);
        // Only a selection of cells can be combined; text marked inside one cell has
        // parblock_count 0. The cursor exists here, because cell was reached through it.
        combine = TextCursor()->IsSelected() && TextCursor()->parblock_count > 0;
    }
    SetCommandEnabled(wptgTable, 13, split);
    SetCommandEnabled(wptgTable, 14, combine);
    for (int32_t c : {7, 8, 12, 9, 10, 11, 15, 16})
        SetCommandEnabled(wptgTable, c, inCell);
    // The cell's flags count inside a table and the paragraph's own elsewhere. Flags of 5, for
    // example, check the buttons 3 (1) and 6 (4).
    int32_t borders = 0;
    if (TParagraph* src = cell ? cell : par) src->AGetInherited(WPAT_BorderFlags, borders);
    SetCommandChecked(wptgTable, 3, borders & 1);
    SetCommandChecked(wptgTable, 4, borders & 2);
    SetCommandChecked(wptgTable, 6, borders & 4);
    SetCommandChecked(wptgTable, 5, borders & 8);
    // Over a selection the borders read here come from a single cell, so buttons 16 and 17 keep
    // the state they had.
    if (!(TextCursor() && TextCursor()->IsSelected())) {
        SetCommandChecked(wptgTable, 17, borders & 1);
        SetCommandChecked(wptgTable, 16, borders & 4);
    }
    if (par) {
        SetCommandChecked(wptgNumbering, 5, attr->OutlineMode());
        TWPRTFNumberingStyle* ex = attr->ExNumberStyle();
        const TWPNumberStyle s = ex ? ex->Style() : wp_none;
        // Bullets and circles belong to button 1, later styles to button 2, so the two are not
        // checked together; without a numbering style both come up.
        SetCommandChecked(wptgNumbering, 1, ex && (s == wp_bullet || s == wp_circle));
        SetCommandChecked(wptgNumbering, 2, ex && s > wp_circle);
        const TParAlign a = attr->Alignment();
        SetCommandChecked(wptgAlignment, 1, a == paralLeft);
        SetCommandChecked(wptgAlignment, 2, a == paralRight);
        SetCommandChecked(wptgAlignment, 4, a == paralCenter);
        SetCommandChecked(wptgAlignment, 3, a == paralBlock);
        if (IToolBar) {
            int32_t fg = 0, bg = 0;
            par->AGetFBBGCOlor(fg, bg);
            // The foreground index is shown when there is one, else the background; 0 for both
            // means no paragraph colour.
            IToolBar->UpdateSelection(vuvParColor, QString(), fg != 0 ? fg : bg);
            IToolBar->UpdateSelection(vuvParAlign, QString(), int32_t(a));
        }
    }
    FUpdateActionStateAtOnce = old;
}

// Paragraph state first, then character state, then the action lists and last the host's event, so
// whoever reads the masks in the last two steps finds them up to date.
void TWPCustomRichText::DoUpdateCharAttr() {
    DoUpdateParAttr();
    TWPSetModeControl* attr = FCurrAttr.get();
    // Without a document the helper is not asked and 0 is used, which brings the style buttons up.
    const int32_t style = Memo()->HasData() ? attr->Style() : 0;
    const int32_t underline = Memo()->HasData() ? attr->UnderlineMode() : 0;
    SetCommandChecked(wptgCharAttr, 2, style & WPSTY_BOLD);
    SetCommandChecked(wptgCharAttr, 3, style & WPSTY_ITALIC);
    // Underlining can come from the style bit or from an underline mode of 1 to 199; mode 0 and
    // modes from 200 up do not check the button.
    SetCommandChecked(wptgCharAttr, 4,
                      (style & WPSTY_UNDERLINE) || (underline >= 1 && underline <= 199));
    SetCommandChecked(wptgCharAttr, 6, style & WPSTY_STRIKEOUT);
    SetCommandChecked(wptgCharAttr, 7, style & WPSTY_SUPERSCRIPT);
    SetCommandChecked(wptgCharAttr, 8, style & WPSTY_SUBSCRIPT);
    SetCommandChecked(wptgCharAttr, 12, style & WPSTY_UPPERCASE);
    SetCommandChecked(wptgCharAttr, 13, style & WPSTY_SMALLCAPS);
    SetCommandChecked(wptgCharAttr, 9, style & WPSTY_HIDDEN);
    SetCommandChecked(wptgCharAttr, 11, style & WPSTY_PROTECTED);
    TVerboraEnviroment* env = GlobalEditorEnvironment();
    // Without an environment object a printer is assumed. The security option disables the same
    // three commands that PressViewCommand refuses.
    const bool print =
        !(env && env->FNoPrinterInstalled) && !HasSecurityMode(SecurityOptions, wpSecNoPrintDialog);
    for (int32_t c : {1, 9, 2})
        SetCommandEnabled(wptgView, c, print);
    RefreshCommandIcon(wptgCharAttr, 22, 24, 23);
    // Prepares the next press of the hidden command: over hidden text it will remove the style,
    // elsewhere set it.
    FUnSetHidden = (style & WPSTY_HIDDEN) != 0;
    const bool selected = TextCursor() && TextCursor()->IsSelected();
    // "Normal" shows only at a caret; over a selection a style value of 0 is not taken as proof
    // that the text is plain.
    SetCommandChecked(wptgCharAttr, 1, !selected && (style & kShownStyles) == 0);
    if (IToolBar && Memo()->HasData()) {
        const QString name = attr->FontName();
        // An empty name over a selection is sent as two blanks, which the tool control can tell
        // from the empty name at a caret.
        IToolBar->UpdateSelection(vuvName, name.isEmpty() && selected ? QStringLiteral("  ") : name,
                                  0);
        const QString styleName = attr->StyleName();
        IToolBar->UpdateSelection(vuvTyp, styleName, 0);
        IToolBar->UpdateSelection(vuvStyleNames, styleName, 0);
        IToolBar->UpdateSel();
        // The combo takes whole points: 10.5 is shown as 11, since lround rounds halves away from
        // zero. The text keeps its exact size.
        IToolBar->UpdateSelection(vuvSize, QString(), int32_t(std::lround(attr->Size())));
        IToolBar->UpdateSelection(vuvColor, QString(), attr->Color());
        IToolBar->UpdateSelection(vuvBkColor, QString(), attr->BKColor());
    }
    UpdateBoundActions();
    if (OnCharacterAttrChange) OnCharacterAttrChange(this, attr);
}

} // namespace verbora
