// Keyboard input of the editor window: the key map of the keys without a
// character, typed characters with the input buffer that collects a burst
// of typing into one insertion, typed web and mail addresses that become
// hyperlinks, the ring of the last typed characters and the translation of
// Qt's key events into the two handlers.
//
// Qt cannot look into the queue for waiting key messages. A typed
// character is therefore appended to the input buffer and one flush event
// is posted; key events already queued arrive before it, so a burst is
// inserted, laid out and painted once, and the flush never waits for
// anything that may not come.
#include "engine/editor/flag_scope.h"
#include "engine/editor/rtf_edit.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/format_options.h"
#include "engine/document/text_block.h"
#include "engine/editor/caret.h"
#include "engine/editor/rtf_engine_edit_typing_p.h"
#include "engine/model/attr_codes.h"
#include "engine/model/control_chars.h"
#include "engine/model/number_levels.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>

namespace verbora {

using typing::CellOf;

namespace {
// Records `par` for undo when its block records undo or the editor is told
// to: the keys record what they change themselves, before the change.
void RecordKeyUndo(const TWPEditOptionsSet& options, TParagraph* par, TWPUndoType type,
                   TWPUndoKind kind) {
    auto* block = par ? dynamic_cast<TWPRTFDataBlock*>(par->BlockLink()) : nullptr;
    TWPRTFDataCollectionBase* doc = block ? block->DataCollection() : nullptr;
    if (!doc || (!block->ActivateUNDO() && !options.contains(wpActivateUndo))) return;
    doc->UndoBufferSaveTo(par, type, kind);
}
} // namespace

namespace {

constexpr char16_t kCtrlC = 3;
constexpr char16_t kCtrlV = 22;
constexpr char16_t kCtrlX = 24;
constexpr char16_t kEscape = 27;

// Entries of the history ring that are used.
constexpr int32_t kHistorySize = 40;
// Characters the input buffer takes before they are inserted at once.
constexpr int32_t kInputBufferMax = 10;
// Update codes asked for without an action of their own: Ctrl+Space and
// Shift+Ctrl+Tab, for the host to answer.
constexpr int32_t kUpdateCtrlSpace = 50;
constexpr int32_t kUpdateShiftCtrlTab = 51;
// The hyphenation-point flag of a character's attribute word.
constexpr uint32_t kHyphenFlag = 1u << 24;
// Characters that end a word read back from the history.
constexpr char16_t kHistoryDelimiters[] = u"!(),?";
// Punctuation typed last inside a typed link leaves it when it closes.
constexpr char16_t kLinkTrailingPunctuation[] = u",.!?)]}";
// Characters that close a typed link before they are inserted.
constexpr char16_t kLinkClosers[] = u"!),>";

bool In(const char16_t* set, char16_t c) {
    for (const char16_t* p = set; *p; ++p)
        if (*p == c) return true;
    return false;
}

QEvent::Type FlushEventType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

TWPRTFDataCursor* CursorOf(TWPCustomRtfEdit& e) {
    return e.Memo() && e.Memo()->HasData() ? e.Memo()->Cursor() : nullptr;
}

// The first text paragraph of a paragraph, a cell, a row or a table.
TParagraph* FirstTextPar(TParagraph* par) {
    while (par && par->ChildPar())
        par = par->ChildPar();
    return par;
}

int32_t NumberLevel(TParagraph* par) {
    return par ? par->AGetDefInherited(WPAT_NumberLevel, 0) : 0;
}

bool HasNumbering(TParagraph* par) {
    int32_t v = 0;
    return par &&
           (par->AGetInherited(WPAT_NumberStyle, v) || par->AGetInherited(WPAT_NumberLevel, v));
}

} // namespace

// ---------------------------------------------------------------------------
// Qt's key events
// ---------------------------------------------------------------------------

uint16_t WPVirtualKeyOfQtKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return uint16_t('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return uint16_t('0' + (qtKey - Qt::Key_0));
    // Function keys reach the key-down handlers (F6 switches single-cell
    // resizing in the program); the editor itself does nothing with them.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return uint16_t(VK_F1 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Minus:
        return (modifiers & Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    default:
        return 0;
    }
}

namespace {

// The character a key event carries for KeyPress, 0 for none. The control
// characters the editor acts on come from key and modifiers, because the
// event text of Ctrl combinations differs between platforms; other Ctrl
// and Alt combinations carry no character (AltGr reaches us without them).
char16_t CharacterOf(const QKeyEvent* e, uint16_t vk, TShiftState shift) {
    const bool ctrl = shift.contains(ssCtrl), alt = shift.contains(ssAlt);
    switch (vk) {
    case VK_BACK:
        return ctrl || alt ? 0 : kBackspace;
    case VK_ESCAPE:
        return kEscape;
    case VK_TAB:
    case VK_RETURN:
    case VK_DELETE:
        return 0;
    default:
        break;
    }
    if (ctrl && !alt) {
        switch (vk) {
        case 'C':
            return kCtrlC;
        case 'V':
            return kCtrlV;
        case 'X':
            return kCtrlX;
        default:
            return 0;
        }
    }
    if (alt && !ctrl) return 0;
    const QString text = e->text();
    if (text.isEmpty()) return 0;
    const char16_t c = text[0].unicode();
    return c < kSpace || c == kDelete ? 0 : c;
}

// The keys whose shortcuts the editor keeps from the window's actions.
bool OwnsShortcut(uint16_t vk, TShiftState shift) {
    const bool ctrl = shift.contains(ssCtrl), alt = shift.contains(ssAlt);
    switch (vk) {
    case 'A':
    case 'C':
    case 'V':
    case 'X':
    case 'Y':
    case 'Z':
        return ctrl && !alt;
    case VK_INSERT:
    case VK_DELETE:
    case VK_BACK:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_SPACE:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        return true;
    case VK_OEM_MINUS:
    case VK_SUBTRACT:
        return ctrl;
    default:
        return false;
    }
}

} // namespace

void TWPCustomRtfEdit::keyPressEvent(QKeyEvent* e) {

    TShiftState shift = ShiftStateOf(e->modifiers());
    if (e->key() == Qt::Key_Backtab) shift.insert(ssShift);
    const uint16_t vk = WPVirtualKeyOfQtKey(e->key(), e->modifiers());
    char16_t ch = CharacterOf(e, vk, shift);
    // A key without a character acts on the text as it stands: what was
    // typed before goes in first.
    if (ch == 0) FlushInputBuffer();
    FCurrShiftState = shift;
    if (vk != 0) {
        uint16_t key = vk;
        KeyDown(key, shift);
    }
    if (ch != 0) {
        KeyPress(ch);
        // A key of more than one character types the rest after it, one by
        // one as the first: an emoji of the keyboard's picker is a pair of
        // surrogates, and its first half alone is no character at all.
        const QString text = e->text();
        if (!text.isEmpty() && text[0].unicode() >= kSpace)
            for (qsizetype i = 1; i < text.size(); ++i) {
                char16_t next = text[i].unicode();
                if (next >= kSpace && next != kDelete) KeyPress(next);
            }
    }
    e->accept();
}

bool TWPCustomRtfEdit::focusNextPrevChild(bool next) {
    if (FWantTabs) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

bool TWPCustomRtfEdit::KeyboardEvent(QEvent* e) {
    if (e->type() == FlushEventType()) {
        FFlushPosted = false;
        FlushInputBuffer();
        return true;
    }
    switch (e->type()) {
    case QEvent::ShortcutOverride: {
        auto* k = static_cast<QKeyEvent*>(e);
        TShiftState shift = ShiftStateOf(k->modifiers());
        if (OwnsShortcut(WPVirtualKeyOfQtKey(k->key(), k->modifiers()), shift)) {
            e->accept();
            return true;
        }
        return false;
    }
    case QEvent::FocusOut:
        FlushInputBuffer();
        return false;
    default:
        return false;
    }
}

bool TWPCustomRtfEdit::FlushInputBuffer() {
    if (!FMemo || FMemo->_InputBuffer.isEmpty()) return false;
    if (!FMemo->HasData() || FNowDestroy) {
        FMemo->_InputBuffer.clear();
        return false;
    }
    // The buffer is handed over as the text itself, so that characters the
    // engine is told to skip are counted against it as well.
    const QString text = FMemo->_InputBuffer;
    FMemo->_InputBuffer.clear();
    FMemo->InputString(text, true, FMemo->_CodePage);
    ChangeApplied();
    ShowCursor();
    return true;
}

// ---------------------------------------------------------------------------
// History of typed characters
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::AddHistoryChar(char16_t C) {
    if (C == kBackspace) {
        if (FHistoryPos > 0) FHistory[size_t(FHistoryPos - 1)] = 0;
        FHistoryPos = FHistoryPos < 2 ? kHistorySize : FHistoryPos - 1;
        return;
    }
    if (FHistoryPos >= kHistorySize) FHistoryPos = 0;
    FHistory[size_t(FHistoryPos)] = C;
    ++FHistoryPos;
}

QString TWPCustomRtfEdit::GetHistoryChars(int32_t Count) const {
    const bool word = Count < 0;
    const int32_t max = std::min(word ? -Count : Count, kHistorySize);
    QString reversed;
    int32_t i = FHistoryPos - 1;
    for (int32_t n = 0; n < max; ++n) {
        if (i < 0) i = kHistorySize - 1;
        const char16_t c = FHistory[size_t(i)];
        if (c == 0) break;
        if (word && (c <= kSpace || In(kHistoryDelimiters, c))) break;
        reversed.append(QChar(c));
        --i;
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

// ---------------------------------------------------------------------------
// Word completion and typed hyperlinks
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DoAfterCompleteWord(char16_t& lastchar) {
    FlagScope running(FInAfterCompleteWordEvent, true);
    FCPWordModified = false;
    bool ignoreextern = false;
    if (_3RDParty_AfterCompleteWord) _3RDParty_AfterCompleteWord(this, lastchar, ignoreextern);
    if (!ignoreextern && AfterCompleteWordEvent) AfterCompleteWordEvent(this, lastchar);
}

void TWPCustomRtfEdit::MakeTypedHyperlink(int32_t Len) {
    // The characters to wrap must be in the text, not in the buffer.
    FlushInputBuffer();
    TWPRTFDataCursor* cur = CursorOf(*this);
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    if (!par || Len <= 0) return;
    const int32_t pos = std::clamp<int32_t>(cur->active_posinpar, 0, par->CharCount);
    if (FMemo->OpenCodeAt(par, pos, TWPTextObjTypes{wpobjHyperlink})) return;
    cur->SetInserting(true);
    RecordKeyUndo(EditOptions(), par, wpuReplaceParText, wputInput);
    const int32_t start = pos - std::min(Len, pos);
    const uint32_t attr = par->GetCharAttr(std::max(0, pos - 1)) & 0x00FFFFFFu;
    TWPTextObj* opening = par->InsertNewObject(start, wpobjHyperlink, true, false, attr);
    if (!opening) return;
    TWPTextObjModes mode = opening->Mode();
    mode.insert(wpobjReadSourceFromEmbeddedText);
    opening->SetMode(mode);
    TWPTextObj* closing = par->InsertNewObject(pos + 1, wpobjHyperlink, true, true, attr);
    if (closing) {
        closing->NewTag();
        opening->SetTag(closing->Tag());
    }
    // The cursor stands before the closing object: what is typed next goes
    // into the link.
    cur->MoveTo(par, pos + 1, false);
    par->prop.insert(paprMustInit);
    FMemo->RTFData()->BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
    FJustCreatedAutomaticHyperlink = true;
}

void TWPCustomRtfEdit::FinishTypedHyperlink() {
    FlushInputBuffer();
    TWPRTFDataCursor* cur = CursorOf(*this);
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    TWPTextObj* obj = cur ? cur->ObjAtCP() : nullptr;
    TWPTextObj* opening = obj && obj->IsClosing() ? obj->StartTag() : obj;
    if (par && obj && obj->ObjType() == wpobjHyperlink && opening &&
        opening->Mode().contains(wpobjReadSourceFromEmbeddedText)) {
        const int32_t pos = cur->active_posinpar;
        RecordKeyUndo(EditOptions(), par, wpuReplaceParText, wputInput);
        if (opening->EmbeddedText().trimmed().isEmpty()) {
            // A link without text is no link: both halves go.
            DeleteHyperlink(false);
        } else {
            if (pos > 0 && In(kLinkTrailingPunctuation, par->CharItem[size_t(pos - 1)]) &&
                !par->IsCharObject(pos - 1))
                par->Exchange(pos - 1, pos);
            cur->CPMoveNext();
        }
        par->prop.insert(paprMustInit);
        FMemo->RTFData()->BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
    }
    FJustCreatedAutomaticHyperlink = false;
}

// ---------------------------------------------------------------------------
// KeyDown
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::EditLinkAllowsKey(int32_t Key) {
    IWPEditLinkCheck* link = nullptr;
    if (!GetEditLink(link) || !link) return true;
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur) return true;
    return link->KeyCheck(this, cur->active_paragraph, Key, cur->active_posinpar);
}

namespace {

// The editor's moves, undo and selection helpers the keys use: each is one
// call of the engine, the cursor or the document.
struct KeyActions {
    TWPCustomRtfEdit& e;
    TWPRTFDataCursor* cur;
    TWPRTFDataCollectionBase* doc;

    // Through the editor's own move, which keeps the cursor out of a header
    // or footer it may not enter and which descendants may refine.
    bool Move(TWPMoveMode mode, bool extend) { return e.MovePosition(mode, extend); }
    void Unselect(bool shift) {
        if (!shift) cur->HideSelection();
    }
    // The end of every movement key. The toolbar and the rulers show what
    // the caret stands in now (a move within the paragraph reports nothing
    // else to them).
    void FinishMove() {
        cur->GetCharAttr(tsIgnore);
        e.StartUpdate(WPUPD_Attributes, 0);
        doc->NewUndolevel();
        e.AddHistoryChar(0);
    }
    // The editor's own undo and redo: they put the caret back where the
    // step leaves it (a step that recorded no position would leave the
    // cursor without a paragraph) and refresh the tools and the layout.
    void Undo() {
        if (e.Changing()) e.Undo();
    }
    void Redo() {
        if (e.Changing()) e.Redo();
    }
    // The view moves one window height; the cursor stays.
    void ScrollPage(bool down) {
        e.WMVScroll(down ? SB_PAGEDOWN : SB_PAGEUP, 0);
        e.UpdateVertScrollBar();
    }
    // The merge field after (before) the cursor in the cursor's block.
    bool MoveToField(bool next) {
        TParagraph* par = cur->active_paragraph;
        int32_t pos = cur->active_posinpar;
        auto isFieldStart = [](TParagraph* p, int32_t i) {
            if (!p->IsCharObject(i)) return false;
            TWPTextObj* o = p->GetObjectRef(i);
            return o && o->ObjType() == wpobjMergeField && !o->IsClosing();
        };
        TParagraph* p = par;
        int32_t i = next ? pos : pos - 2;
        // Backwards the field the cursor is in, or at, is passed over: from
        // its text's end the field before it is meant, not its own start.
        if (TWPTextObj* current = next ? nullptr : e.FieldAtCP(false);
            current && current->ParentPar()) {
            p = current->ParentPar();
            i = current->ParentPosInPar() - 1;
        }
        while (p) {
            if (next) {
                for (; i < p->CharCount; ++i)
                    if (i >= 0 && isFieldStart(p, i)) return cur->MoveTo(p, i + 1);
                p = p->globalnext();
                i = 0;
            } else {
                for (; i >= 0; --i)
                    if (i < p->CharCount && isFieldStart(p, i)) return cur->MoveTo(p, i + 1);
                p = p->prev() ? FirstTextPar(p->prev()) : nullptr;
                if (p) {
                    // Back to the innermost last paragraph of that node.
                    while (p->LastChild())
                        p = p->LastChild();
                    i = p->CharCount - 1;
                }
            }
        }
        return false;
    }
};

} // namespace

void TWPCustomRtfEdit::MoveCursorLeft(TShiftState Shift) {
    TWPRTFDataCursor* cur = CursorOf(*this);
    if (!cur) return;
    KeyActions a{*this, cur, FMemo->RTFData()};
    a.Unselect(Shift.contains(ssShift));
    FMemo->CompleteSpellCheck();
    a.Move(Shift.contains(ssCtrl) ? wpmWLeft : wpmCLeft, Shift.contains(ssShift));
    a.FinishMove();
}

void TWPCustomRtfEdit::MoveCursorRight(TShiftState Shift) {
    TWPRTFDataCursor* cur = CursorOf(*this);
    if (!cur) return;
    KeyActions a{*this, cur, FMemo->RTFData()};
    a.Unselect(Shift.contains(ssShift));
    FMemo->CompleteSpellCheck();
    a.Move(Shift.contains(ssCtrl) ? wpmWRight : wpmCRight, Shift.contains(ssShift));
    a.FinishMove();
}

namespace {

// One key without a character, as the handlers of the key map see it.
struct KeyStroke {
    TWPCustomRtfEdit& e;
    TWPRTFEnginePaint& memo;
    TWPRTFDataCursor* cur;
    TWPRTFDataCollectionBase* doc;
    uint16_t& key;
    TShiftState state;
    bool shift, ctrl, alt;
    bool onlyCtrl, onlyShift;
    TWPEditOptionsSet options;
    KeyActions a;
    // The editor's note that embedded controls move with the next paint.
    bool& needUpdateControlsPosition;

    void FinishLink() {
        if (e.JustCreatedAutomaticHyperlink()) e.FinishTypedHyperlink();
    }
};

void HorizontalKey(KeyStroke& k) {
    bool left = k.key == VK_LEFT;
    if (k.doc->FormatOptions().contains(wpWriteRightToLeft) &&
        k.memo.EditOptionsEx2().contains(wpSwapCursorKeysInRTLMode))
        left = !left;
    if (left)
        k.e.MoveCursorLeft(k.state);
    else
        k.e.MoveCursorRight(k.state);
}

void UpKey(KeyStroke& k) {
    k.a.Unselect(k.shift);
    k.memo.CompleteSpellCheck();
    if (!k.a.Move(wpmCUp, k.shift) && k.shift) k.a.Move(wpmLStart, k.shift);
    k.a.FinishMove();
}

void DownKey(KeyStroke& k) {
    k.a.Unselect(k.shift);
    k.memo.CompleteSpellCheck();
    TParagraph* par = k.cur->active_paragraph;
    const int32_t pos = k.cur->active_posinpar;
    bool toLineEnd = false;
    if (k.shift && par && CellOf(par) && !par->ChildPar() &&
        (par->prop.contains(paprIsTable) || !par->NextPar())) {
        const int32_t lines = par->LineCount();
        const bool lastLine = lines <= 1 || par->LineOfPos(pos, false) >= lines - 1;
        toLineEnd = lastLine && pos < par->CharCount;
    }
    if (toLineEnd) {
        k.a.Move(wpmLEnd, k.shift);
    } else if (!k.a.Move(wpmCDown, k.shift) && k.shift) {
        k.a.Move(wpmLEnd, k.shift);
    }
    k.a.FinishMove();
}

void HomeEndKey(KeyStroke& k) {
    if (k.alt) return;
    const bool home = k.key == VK_HOME;
    k.a.Unselect(k.shift);
    TWPRTFDataCursor* cur = k.cur;
    TParagraph* par = cur->active_paragraph;
    const int32_t pos = cur->active_posinpar;
    bool selectAll = false;
    if (k.shift && k.ctrl && par) {
        if (home)
            selectAll = par == cur->LastPar() && pos >= par->CharCount - 1;
        else
            selectAll = par == FirstTextPar(cur->FirstPar()) && pos == 0;
    }
    if (selectAll) {
        cur->SelectAll();
        k.a.Move(home ? wpmHome : wpmEnd, false);
    } else if (k.ctrl) {
        k.a.Move(home ? wpmHome : wpmEnd, k.shift);
    } else {
        k.a.Move(home ? wpmLStart : wpmLEnd, k.shift);
    }
    k.a.FinishMove();
    k.e.ShowCursor();
}

void PageKey(KeyStroke& k) {
    if (k.alt || (k.shift && k.ctrl)) return;
    if (k.onlyCtrl) {
        k.a.ScrollPage(k.key == VK_NEXT);
        k.e.AddHistoryChar(0);
        return;
    }
    k.a.Unselect(k.shift);
    k.a.Move(k.key == VK_PRIOR ? wpmPagUp : wpmPagDown, k.shift);
    k.a.FinishMove();
}

void InsertKey(KeyStroke& k) {
    TWPCustomRtfEdit& e = k.e;
    if (k.shift && !k.ctrl) {
        if (e.Changing()) {
            e.PasteFromClipboard(wpPasteStandard);
            e.ChangeApplied();
        }
    } else if (k.ctrl && !k.shift) {
        e.CopyToClipboard(false);
    } else if (!k.shift && !k.ctrl) {
        TParagraph* par = k.cur->active_paragraph;
        if (par && par->ParagraphType() == wpIsReportGroup && e.Changing()) {
            RecordKeyUndo(e.EditOptions(), par, wpuInsertPar, wputInput);
            TParagraph* made = par->AppendNewPar(true);
            e.DelayedReformat();
            e.ChangeApplied();
            k.cur->MoveTo(made, 0);
        } else {
            if (k.cur->Inserting()) {
                if (!k.options.contains(wpAlwaysInsert)) k.cur->SetInserting(false);
            } else {
                k.cur->SetInserting(true);
            }
            e.DoUpdateEditState();
        }
        e.ShowCursor();
    }
}

// The characters Ctrl+Delete removes from `p` on: a blank run and the word
// after it when the cursor ends a word, else the word and the blanks after
// it; at least one.
int32_t WordDeleteCount(TParagraph* par, int32_t pos) {
    const int32_t n = par->CharCount;
    const int32_t p = std::clamp<int32_t>(pos, 0, n);
    int32_t e = p;
    const bool spaceBefore = p > 0 && par->IsSpace(p - 1);
    if (e < n && par->IsSpace(e)) {
        while (e < n && par->IsSpace(e))
            ++e;
        if (!spaceBefore)
            while (e < n && !par->IsSpace(e))
                ++e;
    } else {
        while (e < n && !par->IsSpace(e))
            ++e;
        if (spaceBefore)
            while (e < n && par->IsSpace(e))
                ++e;
    }
    return std::max(e - p, 1);
}

void DeleteKey(KeyStroke& k) {
    TWPCustomRtfEdit& e = k.e;
    if (!e.Changing()) return;
    k.doc->NewUndolevel();
    if (k.shift && !k.ctrl) {
        if (k.cur->IsSelected()) e.CutToClipboard();
    } else if (k.ctrl) {
        if (k.cur->IsSelected()) {
            e.CutToClipboard();
        } else if (TParagraph* par = k.cur->active_paragraph) {
            const int32_t count = WordDeleteCount(par, k.cur->active_posinpar);
            for (int32_t i = 0; i < count; ++i)
                k.memo.InputString(QString(QChar(kDelete)), true, 0);
        }
    } else {
        k.memo.InputString(QString(QChar(kDelete)), true, 0);
    }
    e.ChangeApplied();
    e.ShowCursor();
}

void BackKey(KeyStroke& k) {
    TWPCustomRtfEdit& e = k.e;
    if (k.alt && k.shift && k.options.contains(wpActivateRedoHotkey)) {
        k.a.Redo();
    } else if (k.alt) {
        if (k.options.contains(wpActivateUndoHotkey)) k.a.Undo();
    } else if (k.ctrl) {
        if (!e.Changing()) return;
        TWPRTFDataCursor* cur = k.cur;
        // The blanks before the cursor, then the word before them. The
        // steps record no undo of their own: the paragraph is kept first.
        RecordKeyUndo(e.EditOptions(), cur->active_paragraph, wpuReplaceParText, wputDeleteText);
        bool deleted = false;
        auto before = [&]() -> char16_t {
            TParagraph* par = cur->active_paragraph;
            const int32_t p = cur->active_posinpar;
            return par && p > 0 && p <= par->CharCount ? par->CharItem[size_t(p - 1)] : 0;
        };
        for (char16_t c = before();
             (c == kTab || c == kSpace || c == kNoBreakSpace) && k.memo.DeleteLast(); c = before())
            deleted = true;
        for (char16_t c = before(); c > kSpace && k.memo.DeleteLast(); c = before())
            deleted = true;
        if (deleted) {
            e.DelayedReformat();
        } else {
            e.FlushInputBuffer();
            // At the start of a cell the key stays there: the cell before
            // keeps its text, and a cell covered by a merge never takes the
            // caret.
            TParagraph* const from = cur->active_paragraph;
            const int32_t fromPos = cur->active_posinpar;
            cur->CPMoveBack();
            if (CellOf(from) && CellOf(cur->active_paragraph) != CellOf(from))
                cur->MoveTo(from, fromPos);
            else
                k.memo.InputString(QString(QChar(kDelete)), true, 0);
        }
        e.ChangeApplied();
        e.ShowCursor();
    }
}

// The paragraph's number and its indent come from the level: it is laid out
// and counted again (left as it was, the layout kept its old number and
// label, "2." for the second bullet moved one level down).
void SetNumberLevel(TParagraph* par, int32_t level) {
    par->ASet(WPAT_NumberLevel, level);
    par->prop.insert(paprMustInit);
}

// Tab and Shift+Tab at the start of a numbered paragraph, or over a
// selection that holds numbering, change the numbering level; true when the
// key was theirs.
bool TabChangesNumberLevel(KeyStroke& k) {
    TWPCustomRtfEdit& e = k.e;
    TWPRTFDataCursor* cur = k.cur;
    TParagraph* par = cur->active_paragraph;
    if (k.memo.EditOptionsEx2().contains(wpTABDoesNotChangeNumlevel) || !par) return false;
    const bool selected = cur->IsSelected();
    bool numbered = false;
    if (selected) {
        int32_t sp = 0, ep = 0;
        numbered = HasNumbering(cur->GetBlockStart(sp)) || HasNumbering(cur->GetBlockEnd(ep));
    } else {
        numbered = cur->active_posinpar == 0 && NumberLevel(par) >= 1;
    }
    if (!numbered) return false;
    if (!e.Changing()) return true;
    const int32_t level = NumberLevel(par);
    if (k.onlyShift) {
        if (selected) {
            cur->SelectedTextAttr()->DecNumberingLevel();
            e.ChangeApplied();
        } else if (level >= 2) {
            RecordKeyUndo(e.EditOptions(), par, wpuUpdateAttr, wputChangeIndent);
            SetNumberLevel(par, level - 1);
            e.DelayedReformat();
            e.ChangeApplied();
        }
    } else if (selected) {
        cur->SelectedTextAttr()->IncNumberingLevel();
        e.ChangeApplied();
    } else if (level < kMaxNumberLevel) {
        RecordKeyUndo(e.EditOptions(), par, wpuUpdateAttr, wputChangeIndent);
        SetNumberLevel(par, level + 1);
        e.DelayedReformat();
        e.ChangeApplied();
    }
    return true;
}

// Tab in a table under spreadsheet movement goes to the next (Shift: the
// previous) cell, past the table's end unless editing stays inside it, or
// adds a row at the end; true when the key was its.
bool TabMovesInTable(KeyStroke& k) {
    TWPCustomRtfEdit& e = k.e;
    TWPRTFDataCursor* cur = k.cur;
    TParagraph* cell = CellOf(cur->active_paragraph);
    TParagraph* row = cell ? cell->ParentPar() : nullptr;
    TParagraph* table = row ? row->ParentPar() : nullptr;
    if (k.onlyCtrl || !k.options.contains(wpSpreadsheetCursorMovement) || !cell || !table)
        return false;
    TParagraph* target = nullptr;
    const bool outside = !k.options.contains(wpNoEditOutsideTable);
    // Cells covered by a merge are passed: the covering cell shows there.
    const auto step = [](TParagraph* c, bool back) {
        do
            c = back ? c->prevcell() : c->nextcell();
        while (c && c->IsCoveredCell());
        return c;
    };
    if (k.onlyShift) {
        target = step(cell, true);
        if (!target && outside) target = table->PrevPar();
    } else if (k.options.contains(wpAutoInsertRow) && !step(cell, false) && e.Changing()) {
        e.InsertRow();
        e.ChangeApplied();
    } else {
        target = step(cell, false);
        if (!target && outside) target = table->NextPar();
    }
    if (target && cur->MoveTo(FirstTextPar(target), 0)) {
        cur->HideSelection();
        cur->GetCharAttr(tsIgnore);
        if (!k.memo.EditOptionsEx().contains(wpDontSelectCellOnSpreadsheetMovement) &&
            CellOf(cur->active_paragraph) == target && !target->IsEmpty())
            cur->SelectThisCell(false);
        e.ShowCursor();
    }
    return true;
}

void TabKey(KeyStroke& k) {
    TWPCustomRtfEdit& e = k.e;
    if (TabChangesNumberLevel(k)) return;
    if (k.shift && k.ctrl) {
        e.StartUpdate(kUpdateShiftCtrlTab, 0);
        return;
    }
    if (k.memo.EditOptionsEx().contains(wpTABMovesToNextEditField)) {
        k.a.MoveToField(!k.shift);
        return;
    }
    if (!e.WantTabs()) return;
    k.FinishLink();
    if (TabMovesInTable(k)) return;
    if (e.Changing()) {
        k.doc->NewUndolevel();
        k.memo.InputString(QString(QChar(kTab)), true, 0);
        e.ChangeApplied();
        e.ShowCursor();
    }
}

void ReturnKey(KeyStroke& k) {
    TWPCustomRtfEdit& e = k.e;
    char16_t code = kReturn;
    e.DoAfterCompleteWord(code);
    k.needUpdateControlsPosition = true;
    TParagraph* group = k.cur->active_paragraph;
    if (e.GetReadonly() && code == kReturn && group && group->ParagraphType() == wpIsReportGroup &&
        k.doc->PaintBandHandled()) {
        // Reading a report template, Enter folds a group in or out.
        if (group->prop.contains(paprIsCollapsed))
            group->prop.erase(paprIsCollapsed);
        else
            group->prop.insert(paprIsCollapsed);
        e.ReformatAll(false, false);
        e.Invalidate();
        return;
    }
    if (!e.WantReturns() || !e.Changing()) return;
    k.FinishLink();
    e.AddHistoryChar(kReturn);
    k.doc->NewUndolevel();
    char16_t c = kReturn;
    if (k.shift) {
        c = kLineFeed;
    } else if (k.ctrl) {
        TWPRTFDataBlock* block = k.cur->RTFData();
        const bool headerOrFooter =
            block && (block->Kind() == wpIsHeader || block->Kind() == wpIsFooter);
        c = headerOrFooter ? kReturn : kFormFeed;
    }
    k.memo.InputString(QString(QChar(c)), true, 0);
    e.ChangeApplied();
    e.ShowCursor();
}

void EscapeKey(KeyStroke& k) {
    k.FinishLink();
    TWPRTFDataBlock* block = k.cur->RTFData();
    if (block && block != k.memo.DisplayedText() && block->Kind() != wpIsBody &&
        k.memo.ExitEditor())
        k.e.ShowCursor();
}

void SpaceKey(KeyStroke& k) {
    TWPCustomRtfEdit& e = k.e;
    if (k.onlyCtrl) {
        e.StartUpdate(kUpdateCtrlSpace, 0);
    } else if ((k.onlyShift || (k.shift && k.ctrl && !k.alt)) && e.Changing()) {
        k.FinishLink();
        const char16_t c = k.ctrl ? kNoBreakSpace : kSpace;
        k.memo.InputString(QString(QChar(c)), true, k.memo._CodePage);
        e.ChangeApplied();
        e.ShowCursor();
        k.doc->NewUndolevel();
    }
}

// Ctrl+minus switches the hyphenation point at the cursor.
void HyphenKey(KeyStroke& k) {
    TWPCustomRtfEdit& e = k.e;
    if (!k.onlyCtrl || !k.doc->FormatOptions().contains(wpUseHyphenation) || !e.Changing()) return;
    k.key = 0;
    TParagraph* par = k.cur->active_paragraph;
    const int32_t pos = k.cur->active_posinpar;
    if (par && pos >= 0 && pos < par->CharCount &&
        !IsWordDelimiterChar(par->CharItem[size_t(pos)])) {
        RecordKeyUndo(e.EditOptions(), par, wpuReplaceParText, wputChangeAttributes);
        par->NeedAttr();
        par->CharAttr[size_t(pos)] ^= kHyphenFlag;
        if (par->Reformat(false, 0, 0) > 0) e.DelayedReformat();
    }
    e.ChangeApplied();
    k.memo.Repaint();
}

void RedoKey(KeyStroke& k) {
    if (k.onlyCtrl && k.options.contains(wpActivateRedoHotkey)) k.a.Redo();
}

void UndoKey(KeyStroke& k) {
    if (k.shift && k.ctrl && !k.alt && k.options.contains(wpActivateRedoHotkey)) {
        k.a.Redo();
    } else if (k.onlyCtrl && k.options.contains(wpActivateUndoHotkey)) {
        k.a.Undo();
        k.e.AddHistoryChar(0);
    }
}

void SelectAllKey(KeyStroke& k) {
    if (k.onlyCtrl) k.cur->SelectAll();
}

// What the editor does after a key's handler, whatever the handler did.
enum class AfterKey {
    Nothing,
    // The selection is repainted, else the caret follows; the cursor leaves
    // a header or footer it may not enter by a click.
    CursorMoved,
    // The preview follows the view.
    ViewMoved,
};

struct KeyMapEntry {
    uint16_t key;
    void (*handler)(KeyStroke&);
    AfterKey after;
};

// clang-format off
constexpr KeyMapEntry kKeyMap[] = {
    {VK_LEFT,      HorizontalKey, AfterKey::CursorMoved},
    {VK_RIGHT,     HorizontalKey, AfterKey::CursorMoved},
    {VK_UP,        UpKey,         AfterKey::CursorMoved},
    {VK_DOWN,      DownKey,       AfterKey::CursorMoved},
    {VK_HOME,      HomeEndKey,    AfterKey::ViewMoved},
    {VK_END,       HomeEndKey,    AfterKey::ViewMoved},
    {VK_PRIOR,     PageKey,       AfterKey::ViewMoved},
    {VK_NEXT,      PageKey,       AfterKey::ViewMoved},
    {VK_INSERT,    InsertKey,     AfterKey::Nothing},
    {VK_DELETE,    DeleteKey,     AfterKey::Nothing},
    {VK_BACK,      BackKey,       AfterKey::Nothing},
    {VK_TAB,       TabKey,        AfterKey::Nothing},
    {VK_RETURN,    ReturnKey,     AfterKey::Nothing},
    {VK_ESCAPE,    EscapeKey,     AfterKey::Nothing},
    {VK_SPACE,     SpaceKey,      AfterKey::Nothing},
    {VK_OEM_MINUS, HyphenKey,     AfterKey::Nothing},
    {VK_SUBTRACT,  HyphenKey,     AfterKey::Nothing},
    {'Y',          RedoKey,       AfterKey::Nothing},
    {'Z',          UndoKey,       AfterKey::Nothing},
    {'A',          SelectAllKey,  AfterKey::Nothing},
};
// clang-format on

const KeyMapEntry* FindKey(uint16_t key) {
    for (const KeyMapEntry& entry : kKeyMap)
        if (entry.key == key) return &entry;
    return nullptr;
}

} // namespace

void TWPCustomRtfEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    FCurrShiftState = Shift;
    TWPRTFDataCursor* cur0 = CursorOf(*this);
    if (cur0 && cur0->_FMouseSizePar && Key != VK_SHIFT && Key != VK_CONTROL) {
        // A key ends the drag of a border: its line goes.
        FMemo->FShowFrameLine = wpNoFrameLine;
        FMemo->FShowFrameLinePos = 0;
        cur0->_FMouseSizePar = nullptr;
        Invalidate();
    }
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    if (FKeyInLock || !FMemo->HasData()) return;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    if (!cur || !doc) return;
    if ((Key == VK_SPACE || Key == VK_TAB || Key == VK_RETURN) && !EditLinkAllowsKey(Key)) return;
    FlagScope inKey(FMemo->_InKeyIn, true);
    const KeyMapEntry* entry = FindKey(Key);
    if (!entry) return;

    const bool shift = Shift.contains(ssShift), ctrl = Shift.contains(ssCtrl),
               alt = Shift.contains(ssAlt);
    KeyStroke stroke{*this,
                     *FMemo,
                     cur,
                     doc,
                     Key,
                     Shift,
                     shift,
                     ctrl,
                     alt,
                     ctrl && !shift && !alt,
                     shift && !ctrl && !alt,
                     EditOptions(),
                     KeyActions{*this, cur, doc},
                     FNeedUpdateControlsPosition};
    entry->handler(stroke);

    switch (entry->after) {
    case AfterKey::CursorMoved: {
        if (cur->IsSelected()) {
            // At once, unless the layout is stale: its pages may still name
            // paragraphs the last edit removed, and the pending reformat
            // repaints anyway.
            if (doc->RTFEngineParams.NeedReformat || PendingUpdate(WPUPD_Reformat))
                Invalidate();
            else if (HandleAllocated() && isVisible())
                viewport()->repaint();
        } else {
            if (FCaret) FCaret->UpdatePos();
            AddHistoryChar(0);
        }
        TWPRTFDataBlock* block = cur->RTFData();
        const TWPEditOptionsEx2 ex2 = FMemo->EditOptionsEx2();
        if (block && ((block->Kind() == wpIsHeader && ex2.contains(wpDontEnterHeaderOnClick)) ||
                      (block->Kind() == wpIsFooter && ex2.contains(wpDontEnterFooterOnClick))))
            FMemo->ExitEditor();
        break;
    }
    case AfterKey::ViewMoved:
        if (FPreview) FPreview->DelayedInvalidate(WPUPD_DelayedInvalidate);
        break;
    case AfterKey::Nothing:
        break;
    }
}

// ---------------------------------------------------------------------------
// KeyPress
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::KeyPress(char16_t& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
    FCPWordModified = false;
    if (Key == kSpace && FJustCreatedAutomaticHyperlink) FinishTypedHyperlink();
    if (FKeyInLock || !FMemo->HasData() || (GetReadonly() && Key != kCtrlC)) return;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    if (!cur || !doc || !EditLinkAllowsKey(Key)) return;
    FlagScope inKey(FMemo->_InKeyIn, true);
    const bool shiftDown = FCurrShiftState.contains(ssShift);
    bool taken = false;

    auto body = [&] {
        if (Key < kSpace) {
            switch (Key) {
            case kCtrlC:
                if (shiftDown) break;
                CopyToClipboard(false);
                Key = 0;
                ShowCursor();
                break;
            case kBackspace:
                if (FCurrShiftState.contains(ssAlt) || FCurrShiftState.contains(ssCtrl) ||
                    !Changing())
                    break;
                // A character still in the buffer never reached the text.
                if (!FMemo->_InputBuffer.isEmpty())
                    FMemo->_InputBuffer.chop(1);
                else
                    FMemo->InputString(QString(QChar(kBackspace)), true, 0);
                ChangeApplied();
                ShowCursor();
                AddHistoryChar(kBackspace);
                Key = 0;
                break;
            case kCtrlV:
                if (shiftDown || !CheckHasBody() || !Changing()) break;
                PasteFromClipboard(wpPasteStandard);
                ChangeApplied();
                Key = 0;
                ShowCursor();
                break;
            case kCtrlX:
                if (shiftDown) break;
                if (Changing()) {
                    CutToClipboard();
                    FMemo->Repaint();
                    ChangeApplied();
                } else {
                    CopyToClipboard(false);
                }
                Key = 0;
                ShowCursor();
                break;
            case kEscape:
                if (!BrushMode().empty()) {
                    BrushEnd();
                    break;
                }
                if (FJustCreatedAutomaticHyperlink) FinishTypedHyperlink();
                cur->HideSelection();
                FMemo->_FMouseDown = false;
                break;
            default:
                break;
            }
            return;
        }

        // Addresses typed as text become links when their marker is typed.
        bool skipCompletion = false;
        if (EditOptions().contains(wpAutoDetectHyperlinks) &&
            (Key == u'.' || Key == u'/' || Key == u':')) {
            skipCompletion = true;
            const QString hist = GetHistoryChars(kHistorySize).toLower();
            if (Key == u'.') {
                if (hist.endsWith(QLatin1String("www"))) {
                    MakeTypedHyperlink(3);
                } else {
                    const QString word = GetHistoryChars(-kHistorySize);
                    if (word.contains(QLatin1Char('@'))) MakeTypedHyperlink(int32_t(word.size()));
                }
            } else if (Key == u'/') {
                if (hist.endsWith(QLatin1String("https:")))
                    MakeTypedHyperlink(6);
                else if (hist.endsWith(QLatin1String("http:")) ||
                         hist.endsWith(QLatin1String("link:")))
                    MakeTypedHyperlink(5);
                else if (hist.endsWith(QLatin1String("ftp:")))
                    MakeTypedHyperlink(4);
            } else if (hist.endsWith(QLatin1String("mailto"))) {
                MakeTypedHyperlink(6);
            }
        }
        if (!skipCompletion && Key < 255 && IsWordDelimiterChar(Key) && !cur->IsSelected()) {
            // The hooks look at the word before the cursor: it must be in
            // the text.
            if (_3RDParty_AfterCompleteWord || AfterCompleteWordEvent) FlushInputBuffer();
            DoAfterCompleteWord(Key);
            if (FCPWordModified && Key == kSpace) {
                AddHistoryChar(0);
                FMemo->InputString(QString(QChar(kSpace)), true, FMemo->_CodePage);
                ChangeApplied();
                doc->NewUndolevel();
                taken = true;
            }
        }
        if (In(kLinkClosers, Key) && FJustCreatedAutomaticHyperlink) FinishTypedHyperlink();
        AddHistoryChar(Key);

        if (Key < kSpace || Key == kDelete || !Changing() || !CheckHasBody()) return;
        if (!FMemo->EditOptionsEx().contains(wpDisableAutoCharsetSelection))
            FMemo->UpdateCodePage();
        if (Key > kSpace) {
            if (FMemo->_InputBuffer.size() < kInputBufferMax && FMemo->_IgnoreNextXChars == 0) {
                FMemo->_InputBuffer.append(QChar(Key));
                if (!FFlushPosted) {
                    FFlushPosted = true;
                    QCoreApplication::postEvent(this, new QEvent(FlushEventType()));
                }
            } else {
                FMemo->InputString(QString(QChar(Key)), true, FMemo->_CodePage);
                ChangeApplied();
                ShowCursor();
            }
            taken = true;
        } else if (!FCPWordModified && FCurrShiftState.empty()) {
            if (FJustCreatedAutomaticHyperlink) FinishTypedHyperlink();
            FMemo->InputString(QString(QChar(kSpace)), true, FMemo->_CodePage);
            ChangeApplied();
            ShowCursor();
            doc->NewUndolevel();
            taken = true;
        }
    };

    // Whatever happened, no character stays buffered unless this key put
    // it there.
    auto end = [&] {
        if (!taken && !FMemo->_InputBuffer.isEmpty()) FlushInputBuffer();
    };
    try {
        body();
    } catch (...) {
        try {
            end();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    end();
}

} // namespace verbora
