/*
 * Copies a whole document from one editor into another in memory. The order matters: the target
 * first takes over the source's format tables and is emptied, then gets header, sections, default
 * attributes and variables, and last the text blocks. Creating the sections fills a map from
 * source to target section numbers, through which the numbers in blocks and paragraphs are
 * translated. CopyParagraphTree copies a paragraph, and CompleteCopy then walks both trees side by
 * side to add what it leaves out.
 */
#include "app/shell/document_copy.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"

#include <unordered_map>

namespace kesto {

using namespace verbora;

namespace {

using SectionMap = std::unordered_map<int32_t, int32_t>;

// An id without an entry is returned unchanged, so numbers that name no copied section survive the
// copy.
int32_t MappedSection(const SectionMap& sections, int32_t id) {
    const auto it = sections.find(id);
    return it == sections.end() ? id : it->second;
}

// Clearing first matters: a code the source does not have would otherwise keep the target's old
// value. Codes count from 1, with WPCharAttrCodeCount included.
void CopyAttributes(TWPOwnedCharAttrInterface* to, TWPOwnedCharAttrInterface* from) {
    if (!to || !from) return;
    const TWPCharAttr ca = from->CA();
    to->BeginUpdate();
    to->Clear();
    for (int code = 1; code <= WPCharAttrCodeCount; ++code)
        if (ca.HasCode(code)) to->SetIntValue(code, ca.Value(code));
    to->EndUpdate();
}

// Declared ahead because the two functions call each other: template rows need completing too, and
// may themselves hold tables with templates.
void CompleteCopy(TWPRTFDataBlock* block, TParagraph* copy, TParagraph* source,
                  const SectionMap& sections);

// A copy of the template rows of a table: a chain of its own, as a table
// keeps it.
TParagraph* CopyTemplateList(TWPRTFDataBlock* block, TParagraph* first,
                             const SectionMap& sections) {
    // The holder is a temporary parent that links the copied rows into one chain.
    auto* holder = new TParagraph(block->RTFProps(), block);
    for (TParagraph* t = first; t; t = t->NextPar()) {
        TParagraph* c = block->CopyParagraphTree(t);
        CompleteCopy(block, c, t, sections);
        holder->AppendChild(c);
    }
    TParagraph* chain = holder->ChildPar();
    // The rows are detached before the holder is deleted, since the chain is returned and must not
    // depend on it.
    if (chain) chain->UnlinkParagraphList();
    delete holder;
    return chain;
}

// What the block's tree copy leaves out: the section numbers of this
// document and the template rows of tables, down the whole tree.
void CompleteCopy(TWPRTFDataBlock* block, TParagraph* copy, TParagraph* source,
                  const SectionMap& sections) {
    // Relies on the copy having the same shape as the source; the walk ends with the shorter of
    // the two lists.
    for (; copy && source; copy = copy->NextPar(), source = source->NextPar()) {
        copy->SectionID = MappedSection(sections, source->SectionID);
        if (TParagraph* t = source->TemplatePar())
            copy->SetTemplatePar(CopyTemplateList(block, t, sections));
        CompleteCopy(block, copy->ChildPar(), source->ChildPar(), sections);
    }
}

} // namespace

void CopyDocumentInto(TWPCustomRtfEdit& target, TWPCustomRtfEdit& source) {
    TWPRTFDataCollectionBase* from = source.GetRTData();
    if (!from) return;
    // The target's document made as any editor makes it, then put on the
    // source's tables and emptied of what it made on its own ones.
    TWPRTFDataCollectionBase* to = target.GetRTData();
    if (!to || to == from) return;
    target.SetRTFDataOrProps(nullptr, from->RTFProps());
    // Attribute words and style numbers are copied as plain numbers, so nothing is copied unless
    // both documents now use the same tables.
    if (to->RTFProps() != from->RTFProps()) return;
    // Never the styles: they are the source's.
    to->Clear(false, true);
    to->Header()->Assign(from->Header());
    // Must be filled before the blocks are copied. If source section 3 becomes section 1 here, a
    // paragraph with SectionID 3 gets 1.
    SectionMap sections;
    for (int32_t i = 0; i < from->SectionPropertyCount(); ++i) {
        TWPRTFSectionProps* s = from->SectionProperty(i);
        if (!s) continue;
        TWPRTFSectionProps* made = to->AddSectionProps();
        if (!made) continue;
        made->Assign(s);
        sections[s->SectionID()] = made->SectionID();
    }
    CopyAttributes(to->DefaultAttr(), from->DefaultAttr());
    CopyAttributes(to->ANSITextAttr(), from->ANSITextAttr());
    if (from->RTFVariables() && to->RTFVariables())
        to->RTFVariables()->Assign(*from->RTFVariables());
    for (int i = 0; i < from->Count(); ++i) {
        TWPRTFDataBlock* b = from->Items(i);
        if (!b || b->Kind() == wpIsLoadedBody || b->Kind() == wpIsDeleted) continue;
        TWPRTFDataBlock* made = to->Append(b->Kind(), b->Range(), b->Name(),
                                           MappedSection(sections, b->UsedForSectionID()));
        if (!made) continue;
        made->SetReadonly(b->Readonly());
        made->SetStyleNr(b->StyleNr());
        // Each appended paragraph is passed to the next AppendPar call, which keeps the source's
        // order.
        TParagraph* last = nullptr;
        for (TParagraph* p = b->FirstPar(); p; p = p->NextPar()) {
            TParagraph* c = made->CopyParagraphTree(p);
            CompleteCopy(made, c, p, sections);
            last = made->AppendPar(c, last);
        }
    }
    TWPRTFDataBlock* body = to->Get(wpIsBody, wpraOnAllPages, QString());
    target.SetDisplayedText(body);
    if (TWPRTFDataCursor* cur = to->Cursor(); cur && body) {
        cur->SetRTFData(body);
        if (body->FirstPar()) cur->MoveTo(body->FirstPar(), 0, false);
    }
}

} // namespace kesto
