// The mail merge through the editor: the blocks to walk, the document set
// up for the walk (no undo, no protection, no abort), the merge event, and
// the cursor and selection as they were afterwards.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/merge/merge_text.h"

namespace verbora {

// Hands the whole job to MergeBlockText and adds the address of this block's _MergeDeletedDestPar.
// MergeOneBlock leaves that argument out for blocks of other classes, so only an editor block
// takes part with a member of its own.
bool TWPRTFDataBlockEd::MergeText(void* SenderForCallBack, const TWPMailMergeGetTextEvent& CallBack,
                                  bool Readonly, const QString& FieldName,
                                  const QString& FieldCommand, TParagraph* StartPar,
                                  TParagraph* LastPar,
                                  const TWPMMInsertTextContentsClass& ContentsClass,
                                  TWPTextObjType MergeObjType, TWPMergeTextOptions Options) {
    return MergeBlockText(this, SenderForCallBack, CallBack, Readonly, FieldName, FieldCommand,
                          StartPar, LastPar, ContentsClass, MergeObjType, Options,
                          &_MergeDeletedDestPar);
}

// The verbora:: prefix is needed: inside the class the bare name finds this method again, and the
// call would recurse without end instead of reaching the free function.
void TWPRTFDataBlockEd::DoMergeAfterLoadText(TWPRTFDataCollectionBase* RTFData, QIODevice* Stream,
                                             TWPCustomTextReader* Reader, bool OnlyBodyText,
                                             TWPRTFDataBlock*& LoadedText) {
    verbora::DoMergeAfterLoadText(RTFData, Stream, Reader, OnlyBodyText, LoadedText);
}

namespace {

// The null paragraphs and the empty contents class set no limits of their own on the walk.
// enumOnly arrives as the Readonly argument of both calls. The cast picks the editor block's own
// MergeText where there is one.
bool MergeOneBlock(TWPCustomRtfEdit* sender, TWPRTFDataBlock* block, bool enumOnly,
                   TWPTextObjType type, const QString& command, const QString& name,
                   TWPMergeTextOptions options, const TWPMailMergeGetTextEvent& cb) {
    if (auto* ed = dynamic_cast<TWPRTFDataBlockEd*>(block))
        return ed->MergeText(sender, cb, enumOnly, name, command, nullptr, nullptr, {}, type,
                             options);
    return MergeBlockText(block, sender, cb, enumOnly, name, command, nullptr, nullptr, {}, type,
                          options);
}

// Undo recording and protection are off for the life of the object; the
// cursor (or the selection) comes back to where it was.
class MergeScope {
public:
    // Markers are dropped before anything else is switched, while the cursor and selection are
    // still those of the user. The two selection markers stay -1 when nothing is selected, and the
    // destructor reads that as "restore the cursor only".
    MergeScope(TWPRTFEnginePaint* memo, bool keepPlace) : FMemo(memo), FKeepPlace(keepPlace) {
        TWPRTFDataCursor* cur = memo->Cursor();
        if (keepPlace) {
            FCursorMarker = cur->DropMarker();
            if (cur->IsSelected()) {
                FSelStart = cur->DropMarkerAtSelStart();
                FSelEnd = cur->DropMarkerAtSelEnd();
            }
        }
        // Both calls are undone in the destructor, so an early return or an exception in a merge
        // event cannot leave the document without undo or protection.
        memo->RTFData()->UndoDisable();
        memo->DisableProtection();
    }
    ~MergeScope() {
        // A merge event may have taken the document away. Without data there is nothing to switch
        // back on and no cursor to place.
        if (!FMemo->HasData()) return;
        FMemo->RTFData()->UndoEnable();
        FMemo->EnableProtection();
        TWPRTFDataCursor* cur = FMemo->Cursor();
        // The selection is hidden even when the place is not kept, so what the merge left selected
        // does not stay visible.
        cur->HideSelection();
        if (!FKeepPlace) return;
        if (FSelStart >= 0 && FSelEnd >= 0) {
            cur->SelectMarker(FSelStart, FSelEnd);
            // The markers are collected only after SelectMarker has used them, in the reverse of
            // the order in which they were dropped.
            cur->CollectMarker(FSelEnd);
            cur->CollectMarker(FSelStart);
            cur->CollectMarker(FCursorMarker);
        } else {
            cur->GotoMarker(true, FCursorMarker);
        }
    }
    MergeScope(const MergeScope&) = delete;
    MergeScope& operator=(const MergeScope&) = delete;

private:
    TWPRTFEnginePaint* FMemo;
    bool FKeepPlace;
    int32_t FCursorMarker = -1, FSelStart = -1, FSelEnd = -1;
};

} // namespace

void TWPCustomRtfEdit::DoMailMergeGetText(const QString& inspname,
                                          TWPMMInsertTextContents* Contents) {
    // The internal handler runs first. Both get the same Contents object, so the public event sees
    // what the internal one did to it and has the last word.
    if (_InternalOnMailMergeGetText) _InternalOnMailMergeGetText(this, inspname, Contents);
    if (OnMailMergeGetText) OnMailMergeGetText(this, inspname, Contents);
}

bool TWPCustomRtfEdit::MergeText(const QString& FieldName, bool AllTexts) {
    return MergeText(FieldName, QString(), AllTexts);
}

// The options never hold wpDontCallChanging here, so a merge started this way runs SaveChanging
// first.
bool TWPCustomRtfEdit::MergeText(const QString& FieldName, const QString& fieldcommand,
                                 bool AllTexts) {
    return MergeTextEx(FieldName, fieldcommand, wpobjMergeField,
                       AllTexts ? TWPMergeTextOptions{wpmergeAllTexts} : TWPMergeTextOptions{});
}

bool TWPCustomRtfEdit::MergeTextEx(const QString& FieldName, const QString& fieldcommand,
                                   TWPTextObjType MergeObjType, TWPMergeTextOptions Options) {
    if (!FMemo->HasData()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    // This has to come before MergeScope, which turns undo off for the rest of the merge.
    if (!Options.contains(wpDontCallChanging)) SaveChanging();
    // A flag left from an earlier aborted merge would make the lambda below skip every block.
    doc->RTFEngineParams.AbortMerge = false;
    // The mode is read once. A merge event that itself calls MergeEnumFields clears the member on
    // its way out, but the running merge keeps the mode it began with.
    const bool enumOnly = FMergeEnumOnly;
    const TWPMailMergeGetTextEvent callback = [this](void*, const QString& name,
                                                     TWPMMInsertTextContents* contents) {
        DoMailMergeGetText(name, contents);
    };
    bool changed = false;
    {
        // The inner braces end this object before DelayedReformat is called, so undo, protection
        // and the cursor are back by then.
        MergeScope scope(FMemo.get(), true);
        // The abort flag is tested before each block. Blocks merged before an abort still count in
        // the result.
        auto merge = [&](TWPRTFDataBlock* block) {
            if (doc->RTFEngineParams.AbortMerge) return;
            if (MergeOneBlock(this, block, enumOnly, MergeObjType, fieldcommand, FieldName, Options,
                              callback))
                changed = true;
        };
        // Body blocks go first, then the remaining kinds. Loaded bodies, deleted blocks and blocks
        // without a paragraph are passed over. Count() is read again on each turn, so the loops
        // follow a collection that changes size during the events.
        if (Options.contains(wpmergeAllTexts)) {
            for (int i = 0; i < doc->Count(); ++i)
                if (doc->Items(i)->Kind() == wpIsBody) merge(doc->Items(i));
            for (int i = 0; i < doc->Count(); ++i) {
                TWPRTFDataBlock* block = doc->Items(i);
                if (block->Kind() == wpIsBody || block->Kind() == wpIsLoadedBody ||
                    block->Kind() == wpIsDeleted || !block->_FFirstPar())
                    continue;
                merge(block);
            }
        } else if (TWPRTFDataBlock* block =
                       FMemo->DisplayedText() ? FMemo->DisplayedText() : doc->Body()) {
            merge(block);
        }
    }
    // A pure enumeration can return true as well, but it does not ask for a new layout.
    if (changed && !enumOnly) DelayedReformat();
    return changed;
}

// Merges just the block that holds the cursor, and only if it is an editor block. The place is not
// kept: the cursor stays where the merge leaves it, without a selection.
void TWPCustomRtfEdit::MergeActiveText(const QString& FieldName) {
    if (!FMemo->HasData()) return;
    auto* block = dynamic_cast<TWPRTFDataBlockEd*>(FMemo->Cursor()->RTFData());
    if (!block) return;
    SaveChanging();
    bool changed = false;
    {
        MergeScope scope(FMemo.get(), false);
        changed = block->MergeText(
            this,
            [this](void*, const QString& name, TWPMMInsertTextContents* contents) {
                DoMailMergeGetText(name, contents);
            },
            FMergeEnumOnly, FieldName, QString());
    }
    if (changed) DelayedReformat();
}

void TWPCustomRtfEdit::MergeEnumFields(const QString& FieldName, bool AllTexts) {
    FMergeEnumOnly = true;
    // A local object resets the flag, so it is cleared even if an event throws. It runs after
    // MergeTextEx has restored the selection, which means that a selection made before the call is
    // hidden afterwards.
    struct Clear {
        TWPCustomRtfEdit* e;
        ~Clear() {
            e->FMergeEnumOnly = false;
            if (e->FMemo->HasData()) e->FMemo->Cursor()->HideSelection();
        }
    } clear{this};
    TWPMergeTextOptions options{wpDontCallChanging};
    if (AllTexts) options.insert(wpmergeAllTexts);
    MergeTextEx(FieldName, QString(), wpobjMergeField, options);
}

} // namespace verbora
