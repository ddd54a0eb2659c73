// Typing: a typed text reaches the document here. It is split at the
// control characters, each piece is inserted, overwrites, splits a paragraph
// or a table row, or deletes; undo records the piece and the engine decides
// how much must be measured and laid out again.
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/custom_syntax.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/editor/rtf_engine_edit_typing_p.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/control_chars.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_units.h"

#include <algorithm>

namespace verbora {

using namespace typing;

namespace {

// Characters measured again on each side of a typed text.
constexpr int32_t kMeasureMargin = 5;

bool IsKeyChar(char16_t c) {
    return c == kBackspace || c == kFormFeed || c == kReturn || c == kDelete;
}

// Everything an input must put back, on every way out: the after-input
// hook, the undo level and the block's undo switch.
class InputFrame {
public:
    InputFrame(TWPRTFEngineEdit& engine, TWPRTFDataBlock* block)
        : FEngine(engine), FBlock(block), FSwitch(block->ActivateUNDO()) {
        if (FEngine._AbstractCustomSyntax) FEngine._AbstractCustomSyntax->BeforeInput(&FEngine);
    }
    ~InputFrame() {
        if (FEngine._AbstractCustomSyntax) FEngine._AbstractCustomSyntax->AfterInput(&FEngine);
        if (FUndoOpen) FEngine.RTFData()->EndUndolevel();
        FBlock->SetActivateUNDO(FSwitch);
    }
    InputFrame(const InputFrame&) = delete;
    InputFrame& operator=(const InputFrame&) = delete;
    void OpenUndo(TWPRTFDataCollectionBase* doc) {
        FBlock->SetActivateUNDO(true);
        doc->StartUndolevel();
        FUndoOpen = true;
    }

private:
    TWPRTFEngineEdit& FEngine;
    TWPRTFDataBlock* FBlock;
    bool FSwitch;
    bool FUndoOpen = false;
};

// The attribute word new text gets: the writing attributes, without the
// protected style when the position is protected in any way (text typed
// next to protected text must stay editable).
uint32_t TypingAttr(TWPRTFDataCollectionBase* doc, bool stripProtection) {
    const uint32_t index = doc->DefaultAttr() ? doc->DefaultAttr()->CharAttr() : 0;
    if (!stripProtection || !doc->RTFProps() || !doc->RTFProps()->Attributes()) return index;
    TWPAttrCache* cache = doc->RTFProps()->Attributes();
    TWPCharAttr attr;
    if (!cache->GetCharAttr(index, attr)) return index;
    bool changed = false;
    for (int code : {int(WPAT_CharStyleMask), int(WPAT_CharStyleON)}) {
        if (!attr.HasCode(code) || !(attr.Value(code) & WPSTY_PROTECTED)) continue;
        const uint16_t v = uint16_t(attr.Value(code) & ~WPSTY_PROTECTED);
        if (v)
            attr.SetCode(code, v);
        else
            attr.RemoveCode(code);
        changed = true;
    }
    return changed ? uint32_t(cache->GetIndex(attr)) : index;
}

// Puts the cursor at a position even when it refuses manual moves.
void PlaceCursor(TWPRTFDataCursor* cur, TParagraph* par, int32_t pos) {
    if (!par) return;
    if (cur->NoManualChange() || !cur->MoveTo(par, pos, false)) {
        cur->active_paragraph = par;
        cur->active_posinpar = std::clamp<int32_t>(pos, 0, par->CharCount);
    }
}

// Asks the edit-field check events whether the text may go into the merge
// field at the cursor (they may change the text); true when refused.
bool EditFieldRefusesInput(TWPRTFEngineEdit& e, TWPRTFDataCursor* cur, QString& text) {
    const bool fieldCheck = e.OnEditFieldCheckInputString ||
                            (e._OnEditFieldCheckInputString && e.NotingIsProtectedCount() == 0 &&
                             e.ProtectedProp().contains(ppAllExceptForEditFields));
    if (!fieldCheck || !cur->active_paragraph) return false;
    TWPTextObj* field =
        e.OpenCodeAt(cur->active_paragraph, cur->active_posinpar, {wpobjMergeField});
    if (!field) return false;
    bool abort = false;
    if (e._OnEditFieldCheckInputString)
        e._OnEditFieldCheckInputString(e.GetHostControl(), field, text, abort);
    if (!abort && e.OnEditFieldCheckInputString)
        e.OnEditFieldCheckInputString(e.GetHostControl(), field, text, abort);
    return abort;
}

// While it lives, characters of no width (a bookmark's mark, a link's start
// or end, a picture's anchor) are not protected for being invisible; the
// editor's protection is as it was afterwards.
class InvisibleUnprotected {
public:
    explicit InvisibleUnprotected(TWPRTFEngineEdit& e) : FEdit(e), FWas(e.ProtectedProp()) {
        e.SetProtectedProp(FWas - TProtectProp{ppIsInvisible});
    }
    ~InvisibleUnprotected() { FEdit.SetProtectedProp(FWas); }
    InvisibleUnprotected(const InvisibleUnprotected&) = delete;
    InvisibleUnprotected& operator=(const InvisibleUnprotected&) = delete;

private:
    TWPRTFEngineEdit& FEdit;
    TProtectProp FWas;
};

} // namespace

// The work of one InputString call; the pieces share its state.
class TypingRun {
public:
    TypingRun(TWPRTFEngineEdit& engine, bool handlePaint)
        : E(engine), HandlePaint(handlePaint), doc(engine.RTFData()), cur(engine.Cursor()) {}

    void Chunk(const QString& piece);
    bool InsertText(const QString& text, bool measureAll);

    TWPRTFEngineEdit& E;
    bool HandlePaint;
    TWPRTFDataCollectionBase* doc;
    TWPRTFDataCursor* cur;
    bool Changed = false;

private:
    void Full() { E._NeedFullReformat = true; }
    // A paragraph whose page or column break came or went: the layout that
    // follows resumes the old one only where nothing is marked, and the
    // paragraph's text is as it was.
    static void MarkBreakChanged(TParagraph* par) { par->prop.insert(paprMustReformat); }
    bool DeleteSelection();
    void NewParagraph(bool formFeed);
    void DeleteKey();
    void BackspaceKey();
    bool RemoveAlignment(TParagraph* par);
    bool IsMarkOfNoWidth(TParagraph* par, int32_t pos);
    bool MergeFieldNamesDecide(bool& jump) const;
    void AfterDeletion();
    void Measure(TParagraph* par, int32_t from, int32_t to);
};

// ---------------------------------------------------------------------------

bool TWPRTFEngineEdit::InputString(const QString& TextIn, bool HandlePaint, int32_t CodePage) {
    QString Text = TextIn;
    TWPRTFDataCursor* cur = Cursor();
    if (_ProtectSelectionUntilUnselected) {
        if (cur->block_s_par && cur->active_paragraph == cur->block_s_par &&
            cur->active_posinpar == cur->block_s_posinpar)
            return false;
        _ProtectSelectionUntilUnselected = false;
    }
    if (_IgnoreNextXChars > 0) {
        if (Text.size() < _IgnoreNextXChars) {
            _IgnoreNextXChars -= int32_t(Text.size());
            return false;
        }
        Text.remove(0, _IgnoreNextXChars);
        _IgnoreNextXChars = 0;
    }
    TWPRTFDataCollectionBase* doc = RTFData();
    doc->_TextWasManuallyEdited = true;
    TWPRTFDataBlock* block = cur->RTFData();
    if (!block || !block->_FFirstPar()) return false;

    InputFrame frame(*this, block);
    FNeedNewPageReformat = false;
    _NeedFullReformat = !block->_FFirstPar()->NextPar() && !block->_FFirstPar()->ChildPar();
    // Typing into one paragraph without a selection changes only its lines
    // when it keeps their number: then the buffer keeps the rest.
    const bool bufferWasValid = _DBufferIsValid;
    TParagraph* const typedPar = cur->IsSelected() ? nullptr : cur->active_paragraph;
    _DBufferIsValid = false;

    if (CodePage != 0) {
        if (CodePage != pre_codepage) {
            pre_codepage = CodePage;
            pre_charset = CodePageToCharset(CodePage);
        }
        // Charset 1 is the default: the writing attributes then name none.
        // Every change of the writing attributes asks for a full reformat,
        // so a charset they already have is not written again: typing in
        // one keyboard layout would otherwise lay out the document anew
        // with each key.
        TWPCurrentWritingmodeAttrInterface* writing = cur->WritingTextAttr();
        int32_t now = 0;
        const bool has = writing->AGet(WPAT_CharCharset, now);
        if (pre_charset == 1 || pre_charset < 0) {
            if (has) writing->ADel(WPAT_CharCharset);
        } else if (!has || now != pre_charset) {
            writing->ASet(WPAT_CharCharset, pre_charset);
        }
    }

    if (EditFieldRefusesInput(*this, cur, Text)) return false;

    try {
        if (cur->active_paragraph) {
            if (block->ActivateUNDO() || EditOptions().contains(wpActivateUndo)) {
                frame.OpenUndo(doc);
                doc->UndoBufferSaveTo(cur->active_paragraph, wpuStoreCursorPos, wputInput);
            }
            if (!_InputBuffer.isEmpty()) {
                const QString buffered = _InputBuffer;
                _InputBuffer.clear();
                InputString(buffered, HandlePaint && Text.isEmpty(), _CodePage);
            }
            if (Text.size() == 1 && (Text[0] == QChar(kLineFeed) || Text[0] == QChar(kReturn) ||
                                     Text[0] == QChar(kFormFeed)))
                _NeedFullReformat = true;

            TypingRun run(*this, HandlePaint);
            qsizetype start = 0;
            for (qsizetype i = 0; i <= Text.size(); ++i) {
                const bool atEnd = i == Text.size();
                const char16_t c = atEnd ? 0 : Text[i].unicode();
                if (!atEnd && c == kLineFeed) _NeedFullReformat = true;
                if (!atEnd && !IsKeyChar(c)) continue;
                if (i > start) run.Chunk(Text.mid(start, i - start));
                if (!atEnd) run.Chunk(QString(QChar(c)));
                start = i + 1;
            }
        }
        if (HandlePaint) {
            if (_NeedFullReformat) {
                BroadcastEvent(WPMSG_Repaint);
                if (FNeedNewPageReformat) doc->_NeedRenumber = true;
                doc->BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
            } else {
                QRect stale;
                if (bufferWasValid && typedPar && cur->active_paragraph == typedPar &&
                    !cur->IsSelected())
                    stale = MarkParagraphStale(typedPar);
                if (stale.isEmpty()) {
                    BroadcastEvent(WPMSG_Repaint);
                } else {
                    _DBufferIsValid = true;
                    BroadcastEvent(WPMSG_RepaintDesktopRect, &stale);
                }
            }
        }
    } catch (...) {
        // The layout may be half changed: everything is laid out again and
        // the cursor put where it surely can stand.
        doc->BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
        if (TWPRTFDataBlock* body = Body()) {
            cur->SetRTFData(body);
            PlaceCursor(cur, body->FirstPar(), 0);
        }
        throw;
    }
    return true;
}

bool TWPRTFEngineEdit::InsertWideString(const QString& Text, bool HandlePaint) {
    TWPRTFDataCursor* cur = Cursor();
    TWPRTFDataCollectionBase* doc = RTFData();
    doc->_TextWasManuallyEdited = true;
    FLastTypedPar = cur->active_paragraph;
    TWPRTFDataBlock* block = cur->RTFData();
    if (!block || !block->_FFirstPar()) return false;
    QString text = Text;
    if (EditFieldRefusesInput(*this, cur, text)) return false;
    InputFrame frame(*this, block);
    if (cur->active_paragraph &&
        (block->ActivateUNDO() || EditOptions().contains(wpActivateUndo))) {
        frame.OpenUndo(doc);
        doc->UndoBufferSaveTo(cur->active_paragraph, wpuStoreCursorPos, wputInput);
    }
    if (cur->IsSelected(true)) {
        cur->_SectionIsProtected = false;
        LockGUI = true;
        try {
            cur->ClearSelection(false, false, true);
        } catch (...) {
            LockGUI = false;
            throw;
        }
        LockGUI = false;
        // Protected text in the selection: nothing is typed over it.
        if (cur->_SectionIsProtected) return false;
    }
    TParagraph* par = cur->active_paragraph;
    if (!par || IsStructurePar(par)) return true;
    const int32_t lines = par->LineCount();
    TypingRun run(*this, HandlePaint);
    if (!run.InsertText(text, true)) return true;
    if (HandlePaint) {
        if (FEditBoxModes.contains(wpemAutoSizeWidth) || par->LineCount() != lines)
            doc->BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
        else
            _DBufferIsValid = false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// One piece

bool TypingRun::DeleteSelection() {
    cur->_SectionIsProtected = false;
    if (!cur->IsSelected(true)) return false;
    E.LockGUI = true;
    bool deleted = false;
    try {
        deleted = cur->ClearSelection(false, false, true);
    } catch (...) {
        E.LockGUI = false;
        throw;
    }
    E.LockGUI = false;
    if (deleted) {
        Full();
        Changed = true;
    }
    return deleted;
}

void TypingRun::Chunk(const QString& piece) {
    if (piece.isEmpty()) return;
    TParagraph* par = cur->active_paragraph;
    if (par && par->ParagraphType() == wpIsTextBoxPar) {
        TParagraph* child = par->ChildPar() ? par->ChildPar() : par->AppendChild();
        PlaceCursor(cur, child, 0);
    }
    const bool selectionDeleted = DeleteSelection();
    // A selection that protection keeps is not typed over: the key would
    // otherwise act beside the text the user chose.
    if (!selectionDeleted && cur->_SectionIsProtected) return;
    par = cur->active_paragraph;
    if (E.EditOptions().contains(wpNoEditOutsideTable) && !CellOf(par)) return;
    const char16_t c = piece.size() == 1 ? piece[0].unicode() : 0;
    if (c == kReturn || c == kFormFeed) {
        NewParagraph(c == kFormFeed);
    } else if (c == kDelete) {
        if (!selectionDeleted) DeleteKey();
    } else if (c == kBackspace) {
        if (!selectionDeleted) BackspaceKey();
    } else {
        if (c == kTab) Full();
        InsertText(piece, E.EditOptions().contains(wpDisableFastInitOnTyping));
        return;
    }
    // Deleting and paragraph breaks may have changed the line count.
    if (c == kDelete || c == kBackspace) AfterDeletion();
    TParagraph* now = cur->active_paragraph;
    if (Changed && HandlePaint && !E._NeedFullReformat && now) {
        if (E.FEditBoxModes.contains(wpemAutoSizeWidth) || E._sf) {
            Full();
        } else {
            const int32_t lines = now->LineCount();
            if (now->Reformat(false, 0, 0) > 0 || now->LineCount() != lines) Full();
        }
    }
}

// Inserts or overwrites text at the cursor; true when the text was taken.
bool TypingRun::InsertText(const QString& text, bool measureAll) {
    TParagraph* par = cur->active_paragraph;
    if (!par) return false;
    E.FLastTypedPar = par;
    if (IsStructurePar(par)) return false;
    const int32_t pos = std::clamp<int32_t>(cur->active_posinpar, 0, par->CharCount);
    if (pos >= par->CharCount) cur->_ShowCAtLineEnd = true;
    if (text.contains(QChar(u' '))) cur->_ShowCAtLineEnd = false;

    TWPProtectedMode prot;
    if (E.ProtectedProp().contains(ppNoEditAfterProtection) && pos >= par->CharCount &&
        par->CharCount > 0) {
        prot = E.IsProtected(par, par->CharCount - 1, false);
        if (prot.contains(wpNoOverwrite)) prot.insert(wpNoInsertChar);
    } else {
        prot = E.IsProtected(par, pos, false);
    }
    const bool wasEmpty = par->CharCount == 0;
    if (cur->Inserting()) {
        if (prot.contains(wpNoInsertChar)) return false;
        par->Insert(pos, text, TypingAttr(doc, !prot.empty()));
        if (wasEmpty || E._sf) Full();
    } else {
        if (prot.contains(wpNoOverwrite)) return false;
        par->Overwrite(pos, text, TypingAttr(doc, false));
    }
    Changed = true;
    if (HandlePaint) {
        const int32_t padding = par->PaddingL();
        if (measureAll || E._NeedFullReformat)
            Measure(par, 0, par->CharCount);
        else
            Measure(par, pos - kMeasureMargin, pos + int32_t(text.size()) + kMeasureMargin);
        if (par->PaddingL() != padding) Full();
        if (E._AbstractCustomSyntax && E._AbstractCustomSyntax->_NeedFullReformat) Full();
    }
    PlaceCursor(cur, par, pos + int32_t(text.size()));
    if (HandlePaint && !E._NeedFullReformat) {
        if (E.FEditBoxModes.contains(wpemAutoSizeWidth) || E._sf) {
            Full();
        } else {
            const int32_t lines = par->LineCount();
            if (par->Reformat(false, 0, 0) > 0 || par->LineCount() != lines) Full();
        }
    }
    return true;
}

void TypingRun::Measure(TParagraph* par, int32_t from, int32_t to) {
    from = std::max<int32_t>(0, from);
    to = std::min<int32_t>(par->CharCount, to);
    auto* block = dynamic_cast<TWPRTFDataBlock*>(par->BlockLink());
    E.InitializePar(block, par, from, to);
}

void TypingRun::NewParagraph(bool formFeed) {
    E.FNeedNewPageReformat = true;
    TParagraph* par = cur->active_paragraph;
    if (!par) return;
    int32_t pos = std::clamp<int32_t>(cur->active_posinpar, 0, par->CharCount);
    const TWPTextObjTypes ignored{wpobjMergeField, wpobjHyperlink, wpobjBookmark};
    int32_t v = 0;
    if ((par->AGet(WPAT_NumberStyle, v) || par->AGet(WPAT_NumberLevel, v)) &&
        par->IsEmpty(false, ignored, ignored)) {
        // Return in an empty list item ends the list: the item keeps the
        // place its text had.
        RecordUndo(par, wpuUpdateAttr, wputChangeIndent);
        par->ADel(WPAT_NumberStyle);
        par->ADel(WPAT_NumberLevel);
        int32_t first = 0, left = 0;
        const bool hasFirst = par->AGet(WPAT_IndentFirst, first);
        par->AGet(WPAT_IndentLeft, left);
        if (hasFirst) {
            if (first == left) {
                par->ADel(WPAT_IndentLeft);
            } else {
                par->ASet(WPAT_IndentLeft, first + left);
            }
            par->ADel(WPAT_IndentFirst);
        }
        Changed = true;
    }

    const auto protection = [&] {
        TWPProtectedMode prot;
        if (!(E.ProtectedProp().contains(ppInsertBetweenProtectedPar) && pos >= par->CharCount)) {
            if (E.ProtectedProp().contains(ppNoEditAfterProtection) && pos >= par->CharCount &&
                par->CharCount > 0)
                prot = E.IsProtected(par, par->CharCount - 1, false);
            else
                prot = E.IsProtected(par, pos, false);
            if (prot.contains(wpNoOverwrite)) prot.insert(wpNoInsertPar);
        }
        return prot;
    };
    TWPProtectedMode prot = protection();
    // A character the layout gave no width (a bookmark's mark, a link's
    // start, the anchor of a picture) is kept from being overwritten and
    // deleted; a break before it does neither, it goes on with the text
    // after the break. Only the other rules may keep the paragraph whole.
    if (prot.contains(wpNoInsertPar) && E.ProtectedProp().contains(ppIsInvisible)) {
        const InvisibleUnprotected visibleOnly(E);
        prot = protection();
    }
    if (prot.contains(wpNoInsertPar)) return;

    const bool undo = UndoRecording(par);
    TParagraph* made = nullptr;
    TParagraph* cell = CellOf(par);
    TParagraph* row = cell ? cell->ParentPar() : nullptr;
    TParagraph* table = row ? row->ParentPar() : nullptr;
    if (row && row->ParagraphType() != wpIsTableRow) row = table = nullptr;
    auto isFirstTextOf = [](TParagraph* p, TParagraph* c) {
        for (TParagraph* q = p; q && q != c; q = q->ParentPar())
            if (q->PrevPar()) return false;
        return true;
    };
    auto isLastTextOf = [](TParagraph* p, TParagraph* c) {
        if (p->ChildPar()) return false;
        for (TParagraph* q = p; q && q != c; q = q->ParentPar())
            if (q->NextPar()) return false;
        return true;
    };
    auto blocksTable = [](TParagraph* p) { return !p || p->IsTable() || IsBandPar(p); };

    if (par->ParagraphType() == wpIsReportGroup) {
        made = par->PrevPar() ? par->AppendChild() : par->PrependNewPar(true);
        RecordUndo(made, wpuDeletePar, wputInput);
    } else if (!E.EditOptions().contains(wpNoEditOutsideTable) && table && pos == 0 &&
               row == table->ChildPar() && cell == row->ChildPar() && isFirstTextOf(par, cell) &&
               blocksTable(table->PrevPar())) {
        made = table->PrependNewPar(true);
        made->SetParagraphType(wpIsSTDPar);
        RecordUndo(made, wpuDeletePar, wputInput);
    } else if (!E.EditOptions().contains(wpNoEditOutsideTable) && table && pos >= par->CharCount &&
               !row->NextPar() && !cell->NextPar() && isLastTextOf(par, cell) &&
               blocksTable(table->NextPar())) {
        made = table->AppendNewPar(true);
        made->SetParagraphType(wpIsSTDPar);
        RecordUndo(made, wpuDeletePar, wputInput);
    } else if (par->ParagraphType() == wpIsTableRow) {
        TParagraph* rowPar = par;
        TParagraph* tablePar = rowPar->ParentPar();
        if (E.EditOptions().contains(wpBreakTableOnReturnInRow) && tablePar) {
            if (TParagraph* following = rowPar->NextPar()) {
                RecordUndo(tablePar, wpuReplaceParTotal, wputInput);
                auto* block = dynamic_cast<TWPRTFDataBlock*>(tablePar->BlockLink());
                const bool was = block && block->ActivateUNDO();
                if (block) block->SetActivateUNDO(false);
                TParagraph* newTable = TParagraph::CreateTable(tablePar);
                following->UnlinkParagraphList();
                newTable->AppendChild(following);
                if (block) block->SetActivateUNDO(was);
                RecordUndo(newTable, wpuDeletePar, wputInput);
                made = following;
            }
        } else {
            TParagraph* copy = rowPar->Duplicate(false, true, false);
            if (formFeed) copy->prop.insert(paprNewPage);
            RecordUndo(copy, wpuDeletePar, wputInput);
            made = copy;
        }
        if (made) {
            TParagraph* first = made;
            while (first->ChildPar())
                first = first->ChildPar();
            made = first;
        }
    } else if (!formFeed) {
        const bool atCellEnd = cell && pos >= par->CharCount;
        made = par->SplitAt(pos, undo);
        if (made && atCellEnd) {
            for (int code = WPAT_BorderTypeL; code <= WPAT_BorderFlags; ++code)
                made->ADel(uint8_t(code));
        } else if (made && HandlePaint) {
            Measure(made, 0, made->CharCount);
        }
    } else if (table) {
        TParagraph* target = (row->IsHeaderRow() || row == table->ChildPar()) ? table : row;
        RecordUndo(target, wpuUpdatePROP, wputInput);
        if (target->prop.contains(paprNewPage))
            target->prop.erase(paprNewPage);
        else
            target->prop.insert(paprNewPage);
        MarkBreakChanged(target);
        TParagraph* firstCell = row->ChildPar();
        if (firstCell) PlaceCursor(cur, firstCell, 0);
        Changed = true;
        Full();
    } else {
        made = par->SplitAt(pos, undo);
        if (made) {
            RecordUndo(made, wpuUpdatePROP, wputInput);
            made->prop.insert(paprNewPage);
            // A break before a numbered heading or item leaves an empty line
            // on the page before: it takes no number (else a lone "4." stood
            // there and every chapter after it counted one more).
            int32_t v = 0;
            if (pos == 0 && par->CharCount == 0 &&
                (par->AGet(WPAT_NumberStyle, v) || par->AGet(WPAT_NumberLevel, v))) {
                RecordUndo(par, wpuUpdateAttr, wputChangeIndent);
                par->ADel(WPAT_NumberStyle);
                par->ADel(WPAT_NumberLevel);
            }
        }
    }
    if (!made) return;
    Changed = true;
    cur->_ShowCAtLineEnd = true;
    PlaceCursor(cur, made, 0);
    made->SetLoadedCharAttr(doc->DefaultAttr() ? doc->DefaultAttr()->CharAttr() : 0);
    Full();
}

// Delete at position 0 of an empty centred or right-aligned paragraph only
// takes the alignment away.
bool TypingRun::RemoveAlignment(TParagraph* par) {
    int32_t align = 0;
    if (!par || cur->active_posinpar != 0 || par->CharCount != 0 || CellOf(par) ||
        par->prop.contains(paprRightToLeft) || !par->AGet(WPAT_Alignment, align) ||
        (align != 1 && align != 2))
        return false;
    RecordUndo(par, wpuUpdateAttr, wputChangeAlignment);
    par->ADel(WPAT_Alignment);
    Changed = true;
    doc->BroadcastToEngines(WPMSG_CaretMoved, nullptr, nullptr);
    return true;
}

// A character the layout gave no width (a bookmark's mark, a link's start
// or end, a picture's anchor) that nothing but its missing width keeps from
// being deleted: Delete and Backspace step over it to the text beside it.
bool TypingRun::IsMarkOfNoWidth(TParagraph* par, int32_t pos) {
    if (!par || pos < 0 || pos >= par->CharCount || !E.ProtectedProp().contains(ppIsInvisible))
        return false;
    if (!E.IsProtected(par, pos, false).contains(wpNoDeleteChar)) return false;
    const InvisibleUnprotected visibleOnly(E);
    return !E.IsProtected(par, pos, false).contains(wpNoDeleteChar);
}

// Whether a merge field at the cursor is stepped over (jump) or deleted
// whole; false when neither applies.
bool TypingRun::MergeFieldNamesDecide(bool& jump) const {
    const TProtectProp pp = E.ProtectedProp();
    jump = (pp.contains(ppIsInsertpoint) && E._sf) || pp.contains(ppIsMergedText);
    return jump || (E._sf && !pp.contains(ppIsInsertpoint));
}

void TypingRun::DeleteKey() {
    cur->_ShowCAtLineEnd = false;
    E.FLastTypedPar = nullptr;
    TParagraph* par = cur->active_paragraph;
    if (!par) {
        cur->active_posinpar = 0;
        return;
    }
    const int32_t pos = std::clamp<int32_t>(cur->active_posinpar, 0, par->CharCount);
    const bool lastOfBlock = !par->Next();
    if (E.EditOptions().contains(wpDeleteAtEOFRemovesSpaceAfter) && lastOfBlock &&
        pos >= par->CharCount) {
        int32_t v = 0;
        if (par->AGet(WPAT_SpaceAfter, v)) {
            RecordUndo(par, wpuUpdateAttr, wputChangeSpacing);
            par->ADel(WPAT_SpaceAfter);
            Changed = true;
        }
    }
    if (RemoveAlignment(par)) return;
    if (TWPTextObj* obj = pos < par->CharCount ? par->GetObjectRef(pos) : nullptr;
        obj && obj->ObjType() == wpobjMergeField && obj->IsOpening()) {
        bool jump = false;
        if (MergeFieldNamesDecide(jump)) {
            int32_t idx = pos;
            TParagraph* endPar = obj->GetEndTag(par, idx);
            if (endPar) {
                if (jump) {
                    PlaceCursor(cur, endPar, idx + 1);
                } else {
                    cur->ClearTextInbetween(par, pos, endPar, idx + 1, UndoRecording(par), false);
                    Changed = true;
                }
                Full();
                return;
            }
        }
    }
    if (pos >= par->CharCount) {
        if (par->prop.contains(paprNewColumn)) {
            RecordUndo(par, wpuUpdatePROP, wputDeleteText);
            par->prop.erase(paprNewColumn);
            MarkBreakChanged(par);
            Changed = true;
            Full();
            return;
        }
        TParagraph* next = par->NextPar();
        if (next && next->prop.contains(paprNewPage)) {
            RecordUndo(next, wpuUpdatePROP, wputDeleteText);
            next->prop.erase(paprNewPage);
            MarkBreakChanged(next);
            Changed = true;
            Full();
            return;
        }
    }
    if (pos < par->CharCount || par->NextPar()) {
        int32_t at = pos;
        while (IsMarkOfNoWidth(par, at))
            ++at;
        if (at != pos) {
            PlaceCursor(cur, par, at);
            if (at >= par->CharCount && !par->NextPar()) return;
        }
        if (E.IsProtected(par, at, false).contains(wpNoDeleteChar)) return;
        bool full = false;
        if (E.DeleteOne(full)) Changed = true;
        if (full) Full();
        return;
    }
    // The end of the block's last paragraph: a report group paragraph, or an
    // empty paragraph in one, goes.
    TParagraph* group = par->ParentGroup();
    if (!group || E.IsProtected(par, pos, false).contains(wpNoDeleteChar)) return;
    TParagraph* victim = par->ParagraphType() == wpIsReportGroup ? par
                         : par->CharCount == 0                   ? par
                                                                 : nullptr;
    if (!victim) return;
    TParagraph* after = nullptr;
    for (TParagraph* p = victim; p && !after; p = p->ParentPar())
        after = p->NextPar();
    victim->DeleteParagraph();
    auto* block = cur->RTFData();
    PlaceCursor(cur, after ? after : (block ? block->_FFirstPar() : nullptr), 0);
    Changed = true;
    Full();
}

void TypingRun::BackspaceKey() {
    TParagraph* par = cur->active_paragraph;
    if (!par) return;
    doc->UndoBufferSaveTo(par, wpuStoreCursorPos, wputDeleteText);
    int32_t pos = std::clamp<int32_t>(cur->active_posinpar, 0, par->CharCount);
    if (pos == 0 && par->prop.contains(paprNewPage)) {
        RecordUndo(par, wpuUpdatePROP, wputDeleteText);
        par->prop.erase(paprNewPage);
        MarkBreakChanged(par);
        Changed = true;
        Full();
    }
    if (RemoveAlignment(par)) return;
    if (TWPTextObj* obj = pos > 0 ? par->GetObjectRef(pos - 1) : nullptr;
        obj && obj->ObjType() == wpobjMergeField && obj->IsClosing()) {
        bool jump = false;
        if (MergeFieldNamesDecide(jump)) {
            int32_t idx = pos - 1;
            TParagraph* startPar = obj->GetStartTag(par, idx);
            if (startPar) {
                if (jump) {
                    PlaceCursor(cur, startPar, idx);
                } else {
                    cur->ClearTextInbetween(startPar, idx, par, pos, UndoRecording(par), false);
                    Changed = true;
                }
                Full();
                return;
            }
        }
    }
    // At the start of a cell the key stays there: the cell before keeps its
    // text, and a cell covered by a merge never takes the caret.
    TParagraph* const fromCell = CellOf(par);
    if (!cur->CPMoveBack()) return;
    if (fromCell && CellOf(cur->active_paragraph) != fromCell) {
        PlaceCursor(cur, par, pos);
        return;
    }
    // Marks of no width before the caret are stepped over to the character
    // before them; at the start of the text or of a cell the caret stays
    // before the marks.
    while (IsMarkOfNoWidth(cur->active_paragraph, cur->active_posinpar)) {
        TParagraph* const markPar = cur->active_paragraph;
        const int32_t markPos = cur->active_posinpar;
        if (!cur->CPMoveBack() || (fromCell && CellOf(cur->active_paragraph) != fromCell)) {
            PlaceCursor(cur, markPar, markPos);
            return;
        }
    }
    if (E.IsProtected(cur->active_paragraph, cur->active_posinpar, false).contains(wpNoDeleteChar))
        return;
    bool full = false;
    if (E.DeleteOne(full)) Changed = true;
    if (full) Full();
}

void TypingRun::AfterDeletion() {
    TParagraph* par = cur->active_paragraph;
    if (!par || !HandlePaint) return;
    if (E._AbstractCustomSyntax) {
        if (E._AbstractCustomSyntax->Reformat(&E, par)) Measure(par, 0, par->CharCount);
    } else if (E.ViewOptionsEx().contains(wpUnderlineWebLinks)) {
        Measure(par, 0, par->CharCount);
    }
}

} // namespace verbora
