// Text put in from program code besides typing: new paragraphs and
// numbers, and the translation of style and font names to the numbers the
// attributes hold.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <algorithm>

namespace verbora {

TParagraph* TWPCustomRtfEdit::InputParagraph(int32_t Count) {
    if (Count < 1 || !CheckHasBody()) return nullptr;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TParagraph* made = nullptr;
    for (int32_t i = 0; i < Count; ++i) {
        TParagraph* par = cur->active_paragraph;
        TWPRTFDataBlock* block = cur->RTFData();
        if (!par || !block) break;
        if (IsEmpty()) {
            made = block->AppendNewPar(false);
        } else if (TParagraph* table =
                       par->ParagraphType() == wpIsTable ? par : par->ParentTable()) {
            // On a table (the cursor in one of its cells): the new paragraph
            // follows the table, the cell keeps its text.
            made = table->AppendNewPar(true);
        } else {
            const int32_t pos = std::clamp(cur->active_posinpar, 0, par->CharCount);
            if (pos == 0 && par->CharCount > 0) {
                // At the start of a text the empty paragraph goes before it.
                made = par->PrependNewPar(false);
            } else {
                // Split at the cursor; inside the text the second half is
                // split again at its start, so that an empty paragraph lies
                // between the two.
                made = par->SplitAt(pos, false);
                if (made && made->CharCount > 0) made->SplitAt(0, false);
            }
        }
        if (!made) break;
        made->prop.insert(paprMustInit);
        cur->MoveTo(made, 0, false);
    }
    DelayedReformat();
    return made;
}

TWPRTFSectionProps* TWPCustomRtfEdit::InputSection(TWPRTFSectionPropsSelect Select,
                                                   TWPInputSectionMode Mode) {
    if (!CheckHasBody() || !Changing()) return nullptr;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPRTFDataBlock* block = cur->RTFData();
    TParagraph* par = cur->active_paragraph;
    if (!block || !par) return nullptr;
    TWPRTFDataCollectionBase* doc = GetRTData();
    const bool undo = !Mode.contains(wpWithoutUNDO);
    // The paragraph records its section change only while its block records
    // undo: the block's switch follows the mode for the operation and is
    // restored afterwards.
    struct RestoreUndo {
        TWPRTFDataBlock* block;
        bool value;
        ~RestoreUndo() { block->SetActivateUNDO(value); }
    } restoreUndo{block, block->ActivateUNDO()};
    block->SetActivateUNDO(undo);
    if (undo) doc->StartUndolevel();
    struct EndUndo {
        TWPRTFDataCollectionBase* doc;
        bool on;
        ~EndUndo() {
            if (on) doc->EndUndolevel();
        }
    } endUndo{doc, undo};
    if (Mode.contains(wpCreateParAtStartOfText) && par == block->FirstPar()) {
        // The text before the new section stays: an empty paragraph first.
        TParagraph* before = par->PrependNewPar(false);
        if (before && undo) doc->UndoBufferSaveTo(before, wpuDeletePar, wputAny);
        ReformatAll(false, true);
    }
    if (Mode.contains(wpStartNewPage)) {
        if (undo) doc->UndoBufferSaveTo(par, wpuUpdatePROP, wputAny);
        par->prop.insert(paprNewPage);
    }
    const int32_t id = par->StartNewSection(undo);
    TWPRTFSectionProps* section = id > 0 ? doc->GetSectionProps(id) : nullptr;
    if (section) section->SetSelect(Select);
    ReformatAll(false, true);
    ChangeApplied();
    return section;
}

TWPRTFSectionProps* TWPCustomRtfEdit::ActiveSection() {
    if (!CheckHasBody()) return nullptr;
    TParagraph* par = FMemo->Cursor()->active_paragraph;
    return par ? GetRTData()->GetSectionProps(par->CurrentSectionID()) : nullptr;
}

void TWPCustomRtfEdit::ClearSections() {
    if (!FMemo || !FMemo->HasData()) return;
    GetRTData()->ClearSectionProps();
    DelayedReformat();
}

void TWPCustomRtfEdit::InputStringInt(int32_t Value) {
    InputStringW(QString::number(Value));
}

int32_t TWPCustomRtfEdit::GetStyleNrForName(const QString& StyleName) {
    TWPRTFStyleCollection* styles = ParStyles();
    if (!styles || StyleName.isEmpty()) return 0;
    TWPRTFStyleElement* style = styles->FindStyle(StyleName);
    return style ? style->id() : 0;
}

QString TWPCustomRtfEdit::GetStyleNameForNr(int32_t StyleNr) {
    TWPRTFStyleCollection* styles = ParStyles();
    return styles && StyleNr > 0 ? styles->GetStyleName(StyleNr) : QString();
}

int32_t TWPCustomRtfEdit::GetFontNr(const QString& AName) {
    TWPRTFDataCollectionBase* doc = FMemo && FMemo->HasData() ? GetRTData() : nullptr;
    TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
    return props ? props->AddFontName(AName) : 0;
}

QString TWPCustomRtfEdit::GetFontName(int32_t nr) {
    TWPRTFDataCollectionBase* doc = FMemo && FMemo->HasData() ? GetRTData() : nullptr;
    TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
    return props ? props->GetFontName(nr) : QString();
}

} // namespace verbora
