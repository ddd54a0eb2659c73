// Putting whole objects and other editors' text into this editor: an
// object at the cursor, another document as a new section, the fast
// appends that copy paragraphs straight into the tree, leaving a header
// for the body, and the colour table's indexes.
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_load_save_p.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/object_manager.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_object.h"
#include "platform/wp_exception.h"

namespace verbora {

namespace {

constexpr char kFastAppendSelf[] = "Cannot use FastAppendText with same Object!";

// A delayed reformat when the append ends, also when an exception passes.
struct ReformatWhenDone {
    // Held by reference, so the editor has to outlive the guard; the appends create it as a local
    // after their checks, so a refused call asks for no reformat.
    TWPCustomRtfEdit& e;
    ~ReformatWhenDone() { e.DelayedReformat(); }
};

// The text block of the source to copy from: its active text.
TWPRTFDataBlock* SourceText(TWPCustomRtfEdit* Source) {
    // A missing source, one without a memo and one without data all give null, which the appends
    // take as nothing to copy.
    return Source && Source->Memo() && Source->Memo()->HasData() ? Source->GetActiveText()
                                                                 : nullptr;
}

// Follows the sibling links only and does not go down into children, so for a text that ends with
// a table the result is the table itself, not a paragraph in its last cell. The walk is linear in
// the number of top-level paragraphs, and a null block gives null.
TParagraph* LastTopLevel(TWPRTFDataBlock* block) {
    TParagraph* p = block ? block->_FFirstPar() : nullptr;
    while (p && p->NextPar())
        p = p->NextPar();
    return p;
}

// No text at all, or one empty plain paragraph.
bool TextIsEmpty(TWPRTFDataBlock* block) {
    TParagraph* first = block ? block->_FFirstPar() : nullptr;
    // A single table or a paragraph with children counts as content even when its own CharCount is
    // 0. A null block counts as empty.
    return !first || (!first->NextPar() && !first->HasChildren() && first->CharCount == 0 &&
                      first->ParagraphType() == wpIsSTDPar);
}

// The table the text ends with; an empty paragraph after it does not count.
TParagraph* EndingTable(TWPRTFDataBlock* block) {
    TParagraph* last = LastTopLevel(block);
    // Steps back over one paragraph at most: table, empty gives the table, while table, empty,
    // empty gives null. The PrevPar test keeps a lone empty paragraph from turning into a null
    // pointer here.
    if (last && last->ParagraphType() != wpIsTable && last->CharCount == 0 &&
        !last->HasChildren() && last->PrevPar())
        last = last->PrevPar();
    return last && last->ParagraphType() == wpIsTable ? last : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Objects and leaving a header
// ---------------------------------------------------------------------------

TWPTextObj* TWPCustomRtfEdit::InputObject(std::unique_ptr<TWPObject> obj) {
    // The object is owned by this call, so when one of these checks refuses, it is destroyed on
    // return and the caller does not get it back.
    if (!obj || !FMemo || !Changing() || !CheckHasBody()) return nullptr;
    TWPObjectEnv* objects = TextObjects();
    if (!objects) return nullptr;
    // The size is read before the call because the move in the argument list may empty obj before
    // the other arguments are evaluated.
    const int32_t w = obj->WidthTW(), h = obj->HeightTW();
    TWPTextObj* placed = objects->Insert(std::move(obj), w, h);
    DelayedReformat();
    return placed;
}

bool TWPCustomRtfEdit::ExitEditor() {
    if (!FMemo || !FMemo->ExitEditor()) return false;
    ShowCursor();
    Invalidate();
    return true;
}

// ---------------------------------------------------------------------------
// Another document as a section
// ---------------------------------------------------------------------------

TWPRTFSectionProps* TWPCustomRtfEdit::AppendAsSection(TWPCustomRtfEdit* FromEditor,
                                                      TWPAppendAsSectionOptions Options) {
    // Appending an editor to itself is refused quietly with null here, while the fast appends
    // throw for it.
    if (!FromEditor || FromEditor == this || !FMemo || !CheckHasBody() || !FromEditor->FMemo ||
        !FromEditor->FMemo->HasData())
        return nullptr;
    ReformatWhenDone reformat{*this};
    // The document announces the end of its inner load and of the append:
    // AfterLoadText fires once, for the append.
    TWPRTFSectionProps* section = nullptr;
    {
        // The inner block ends the quiet period: quiet must be destroyed before AfterLoadText is
        // called below, which is why section is declared outside the braces.
        QuietAfterLoadText quiet(*this, true);
        section = GetRTData()->AppendAsSection(FromEditor->GetRTData(), int32_t(Options.bits()));
    }
    if (section && AfterLoadText) AfterLoadText(this);
    return section;
}

// ---------------------------------------------------------------------------
// Fast appends
// ---------------------------------------------------------------------------

TParagraph* TWPCustomRtfEdit::AppendCopies(TParagraph* first, bool onlyFirst,
                                           const std::function<bool(TParagraph*)>& keep,
                                           const std::function<void(TParagraph*)>& made) {
    // Copies the siblings from first on to the end of the active text. keep filters the source
    // paragraphs and made sees each copy once it is linked; both may be empty. The result is the
    // first copy, or null when nothing was copied.
    TWPRTFDataBlock* block = GetActiveText();
    if (!block) return nullptr;
    // The copies are linked after the last one made: asking the block for
    // its last paragraph each time would walk the whole text again.
    TParagraph* after = nullptr;
    bool cleared = false;
    TParagraph* firstCopy = nullptr;
    // The next source paragraph is read after the copy has been linked, so a source chain in the
    // target block itself would grow ahead of the loop and never end. The callers rule this out by
    // throwing when Source is this editor.
    for (TParagraph* src = first; src; src = onlyFirst ? nullptr : src->NextPar()) {
        if (keep && !keep(src)) continue;
        // The target is prepared only when a paragraph has passed keep, so a filter that matches
        // nothing leaves an empty target as it was. The cleared flag makes sure Clear runs once at
        // most, even if after is still null on the next round.
        if (!after && !cleared) {
            if (TextIsEmpty(block)) {
                block->Clear(true);
                cleared = true;
            } else {
                after = LastTopLevel(block);
            }
        }
        TParagraph* copy = block->CopyParagraphTree(src);
        copy = block->AppendPar(copy, after);
        after = copy;
        if (!firstCopy) firstCopy = copy;
        if (made) made(copy);
    }
    return firstCopy;
}

// Returns the section only when AsNewSection is set and something was copied; joined table rows
// give null as well. With wpReuseLastPar the source is changed too, since the flag is set on its
// own last paragraph before the copying.
TWPRTFSectionProps* TWPCustomRtfEdit::FastAppendText(TWPCustomRtfEdit* Source, bool AsNewSection,
                                                     TWPFastAppendTextMode Mode) {
    // A null Source passes this test and ends in the null return below, through SourceText.
    if (Source == this) throw EWPException(QString::fromLatin1(kFastAppendSelf));
    SaveChanging();
    TWPRTFDataBlock* from = SourceText(Source);
    if (!from || !from->_FFirstPar() || !FMemo || !CheckHasBody()) return nullptr;
    ReformatWhenDone reformat{*this};
    TWPRTFDataBlock* block = GetActiveText();
    TWPRTFDataCursor* cur = FMemo->Cursor();

    // The source's last paragraph, when it stays empty, gives way to what a
    // later append brings.
    if (Mode.contains(wpReuseLastPar))
        if (TParagraph* last = LastTopLevel(from)) last->prop.insert(paprCanRemoveInAppend);

    if (Mode.contains(wpCombineTableIfPossible) &&
        from->_FFirstPar()->ParagraphType() == wpIsTable) {
        if (TParagraph* table = EndingTable(block)) {
            // The last child is looked up once; each new row is then linked behind the one before
            // it, so joining many rows does not walk the table again for each.
            TParagraph* after = table->ChildPar();
            while (after && after->NextPar())
                after = after->NextPar();
            for (TParagraph* row = from->_FFirstPar()->ChildPar(); row; row = row->NextPar()) {
                if (row->ParagraphType() != wpIsTableRow) continue;
                TParagraph* copy = block->CopyParagraphTree(row);
                // Only a table without children takes the AppendChild branch, and only for its
                // first row; from then on after is set.
                if (after)
                    after->SetNextPar(copy);
                else
                    table->AppendChild(copy);
                after = copy;
            }
            table->prop.insert(paprMustInit);
            cur->HideSelection();
            if (TParagraph* end = cur->LastPar()) cur->MoveTo(end, end->CharCount, false);
            return nullptr;
        }
    }

    // Must be taken before AppendCopies: afterwards the block holds the copies and the old state
    // can no longer be told.
    const bool textWasEmpty = TextIsEmpty(block);
    TParagraph* first = AppendCopies(from->_FFirstPar(), false, nullptr, nullptr);
    TWPRTFSectionProps* section = nullptr;
    if (first) {
        const bool hasPredecessor = first->PrevPar() != nullptr;
        // A text that was one blank paragraph gets no page break, so the appended text does not
        // start behind an empty page.
        if (Mode.contains(wpCreateNewPage) && !textWasEmpty && hasPredecessor)
            first->prop.insert(paprNewPage);
        if (AsNewSection) {
            TWPRTFDataCollectionBase* doc = GetRTData();
            if (hasPredecessor) {
                section = doc->GetSectionProps(first->StartNewSection(false));
            } else {
                // The first paragraph of the text: the document's first
                // section, no new one.
                section = doc->SectionPropertyCount() > 0 ? doc->SectionProperty(0)
                                                          : doc->GetSectionProps(0);
            }
        }
    }
    cur->HideSelection();
    if (TParagraph* end = cur->LastPar()) cur->MoveTo(end, end->CharCount, false);
    return section;
}

// Appends all of Source and stamps the copies, leaving the source's own attributes alone. With
// ProtectedFlag false, protection that a copy brought along from the source is removed, not kept.
void TWPCustomRtfEdit::FastAppendTextParID(TWPCustomRtfEdit* Source, int32_t id,
                                           bool ProtectedFlag) {
    if (Source == this) throw EWPException(QString::fromLatin1(kFastAppendSelf));
    SaveChanging();
    TWPRTFDataBlock* from = SourceText(Source);
    if (!from || !from->_FFirstPar() || !FMemo || !CheckHasBody()) return;
    ReformatWhenDone reformat{*this};
    // Every copy and every paragraph inside it carries the id.
    const auto mark = [id, ProtectedFlag](TParagraph* copy) {
        // AppendCopies calls this after linking, so stop is the copy's next sibling, or null when
        // it is the last paragraph. The walk through Next ends there and does not mark paragraphs
        // outside the copy.
        TParagraph* stop = copy->NextPar();
        for (TParagraph* p = copy; p && p != stop; p = p->Next()) {
            p->ASet(WPAT_ParID, id);
            if (ProtectedFlag)
                p->ASet(WPAT_ParProtected, 1);
            else
                p->ADel(WPAT_ParProtected);
            p->prop.insert(paprMustInit);
        }
    };
    AppendCopies(from->_FFirstPar(), false, nullptr, mark);
    TWPRTFDataCursor* cur = FMemo->Cursor();
    cur->HideSelection();
    if (TParagraph* end = cur->LastPar()) cur->MoveTo(end, end->CharCount, false);
}

// Only top-level paragraphs are tested, and a match is copied with its whole tree. With id 7,
// paragraphs carrying 7, 3 and no id give one copy. When nothing matches, the text stays as it is
// but the cursor still goes to its end.
void TWPCustomRtfEdit::FastAppendTextWithParID(TWPCustomRtfEdit* Source, int32_t id) {
    if (Source == this) throw EWPException(QString::fromLatin1(kFastAppendSelf));
    SaveChanging();
    TWPRTFDataBlock* from = SourceText(Source);
    if (!from || !from->_FFirstPar() || !FMemo || !CheckHasBody()) return;
    ReformatWhenDone reformat{*this};
    AppendCopies(
        from->_FFirstPar(), false,
        [id](TParagraph* p) {
            int32_t value = 0;
            // AGet's result has to be tested too: value starts at 0, so an id of 0 would otherwise
            // match paragraphs that have no id.
            return p->AGet(WPAT_ParID, value) && value == id;
        },
        nullptr);
    TWPRTFDataCursor* cur = FMemo->Cursor();
    cur->HideSelection();
    if (TParagraph* end = cur->LastPar()) cur->MoveTo(end, end->CharCount, false);
}

// Copies the whole paragraph at the source's cursor, not one laid-out line, and moves that cursor
// on, so repeated calls carry the source over piece by piece. True is returned even when the
// source cursor has no paragraph.
bool TWPCustomRtfEdit::FastAppendActiveLine(TWPCustomRtfEdit* Source) {
    if (Source == this) throw EWPException(QString::fromLatin1(kFastAppendSelf));
    SaveChanging();
    TWPRTFDataBlock* from = SourceText(Source);
    if (!from || !FMemo || !CheckHasBody()) return false;
    TWPRTFDataCursor* srcCur = Source->Memo()->Cursor();
    if (TParagraph* line = srcCur ? srcCur->active_paragraph : nullptr) {
        AppendCopies(line, true, nullptr, nullptr);
        // On the source's last paragraph there is no next one and its cursor stays where it is.
        if (TParagraph* next = line->Next()) srcCur->MoveTo(next, 0, false);
        ReformatAll(false, false);
    }
    TWPRTFDataCursor* cur = FMemo->Cursor();
    cur->HideSelection();
    if (TParagraph* end = cur->LastPar()) cur->MoveTo(end, end->CharCount, false);
    return true;
}

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

int32_t TWPCustomRtfEdit::GetColorNr(TColor aColor) {
    TWPRTFDataCollectionBase* doc = FMemo && FMemo->HasData() ? GetRTData() : nullptr;
    TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
    // The 0 for an editor without data cannot be told from an index of 0 that AddColor returns.
    return props ? props->AddColor(aColor) : 0;
}

TColor TWPCustomRtfEdit::NrToColor(int32_t ColorIndex) {
    return GetTextColor(ColorIndex);
}

TColor TWPCustomRtfEdit::GetTextColor(int32_t index) {
    TWPRTFDataCollectionBase* doc = FMemo && FMemo->HasData() ? GetRTData() : nullptr;
    TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
    // Without a document the result is TColor(0); the index itself is passed on unchecked.
    return props ? props->GetColorTable(index) : TColor(0);
}

void TWPCustomRtfEdit::SetTextColor(int32_t index, TColor col) {
    TWPRTFDataCollectionBase* doc = FMemo && FMemo->HasData() ? GetRTData() : nullptr;
    TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
    if (!props) return;
    props->SetColorTable(index, col);
    // The buffer is marked stale before the repaint is requested, so that the new colour is drawn
    // and not the buffered picture.
    FMemo->_DBufferIsValid = false;
    Invalidate();
}

int32_t TWPCustomRtfEdit::TextColorCount() {
    TWPRTFDataCollectionBase* doc = FMemo && FMemo->HasData() ? GetRTData() : nullptr;
    TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
    return props ? props->ColorTableCount() : 0;
}

} // namespace verbora
