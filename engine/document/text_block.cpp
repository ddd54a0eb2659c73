/*
 * Keeps one block of a document's text: a tree of paragraphs reached from FFirstPar, together with
 * its kind, pages and a cached last paragraph. Editing methods link or free paragraphs and set
 * FNeedReformat. The link callbacks run the other way: paragraphs tell the block what leaves or
 * moves, and the block drops its caches and passes the news to the document's cursor. Clear,
 * SetFirstPar and the destructor all end in ClearText, which detaches the cursor before it frees
 * anything. FirstPar and LastPar create a paragraph in an empty block, so methods that only read
 * start from FFirstPar.
 */
#include "engine/document/text_block.h"

#include "engine/document/document_startup.h"
#include "engine/document/environment.h"

#include "engine/document/document_collection.h"
#include "engine/model/attr_codes.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "platform/wp_exception.h"

#include <atomic>
#include <utility>

namespace verbora {

namespace {
// Shared by the blocks of all documents in the process and raised before use, so the first block
// gets 1. It is atomic because blocks may be created on several threads.
std::atomic<int32_t> GlobalBlockID{0};

// Locks the cursor for the time of a change and unlocks it on every way out.
class CursorLock {
public:
    // The former state is read before the lock is set and put back later, so a nested lock does
    // not unlock the cursor for the outer one. A null cursor is allowed.
    explicit CursorLock(TWPRTFDataCursor* c) : FCursor(c), FWas(c && c->Locked()) {
        if (FCursor) FCursor->SetLocked(true);
    }
    ~CursorLock() {
        if (FCursor) FCursor->SetLocked(FWas);
    }
    CursorLock(const CursorLock&) = delete;
    CursorLock& operator=(const CursorLock&) = delete;

private:
    TWPRTFDataCursor* FCursor;
    bool FWas;
};

// The block whose top-level paragraph is being deleted by ClearText right
// now. Deleting a linked paragraph first unlinks it, which moves the
// cursor out of its whole subtree; the freeing of that subtree that
// follows then has nothing left to tell the cursor.
thread_local const TWPRTFDataBlock* tBlockDeletingTopPar = nullptr;

// Sets the marker for one scope and restores the former value, so clearing another block from
// inside a deletion does not lose the outer mark. Passing null suspends the mark for the scope.
class DeletingTopPar {
public:
    explicit DeletingTopPar(const TWPRTFDataBlock* block)
        : FWas(std::exchange(tBlockDeletingTopPar, block)) {}
    ~DeletingTopPar() { tBlockDeletingTopPar = FWas; }
    DeletingTopPar(const DeletingTopPar&) = delete;
    DeletingTopPar& operator=(const DeletingTopPar&) = delete;

private:
    const TWPRTFDataBlock* FWas;
};
} // namespace

TWPRTFDataBlock::TWPRTFDataBlock(TWPRTFDataCollectionBase& Collection)
    : FDataCollection(&Collection) {
    if (Collection.InTransaction()) FTransactionID = Collection.TransactionID();
    FStandardPage = std::make_unique<TWPVirtPage>(this);
    FRTFProps = Collection.RTFProps();
    FID = ++GlobalBlockID;
}

std::unique_ptr<TWPRTFDataBlock> TWPRTFDataBlock::Create(TWPRTFDataCollectionBase& Collection) {
    return std::make_unique<TWPRTFDataBlock>(Collection);
}

// The order matters: undo goes off first, then pages and layout data, then the document is told,
// and the text is freed last while FDataCollection can still be reached.
TWPRTFDataBlock::~TWPRTFDataBlock() {
    // Undo records of a block that goes could never apply.
    FActivateUNDO = false;
    // The pages may show what the layout data holds: both go first.
    ClearVirtPages();
    FStandardPage->ClearRTFData();
    FLayoutData.reset();
    if (FDataCollection) FDataCollection->BlockDestroying(this);
    // Engines heard 1012 for this block; they are not told of it again.
    try {
        // Complete, so no fresh paragraph is made, and without the broadcast to the engines.
        ClearText(true, false);
    } catch (const std::exception&) {
        // A block that goes frees its text whatever a paragraph reports.
    }
    // Repeated because an exception may have left ClearText before it reached its own call.
    ClearVirtPages();
}

// A document keeps one body for all pages. The former body is freed here, so pointers to it or to
// its paragraphs are invalid after the call.
void TWPRTFDataBlock::SetKind(TWPPagePropertyKind Kind) {
    if (Kind == FKind) return;
    if (Kind == wpIsBody && FDataCollection) {
        TWPRTFDataBlock* old = FDataCollection->Find(wpIsBody, wpraOnAllPages, QString(), 0);
        if (old && old != this) FDataCollection->FreeBlock(old);
        FRange = wpraOnAllPages;
    }
    FKind = Kind;
}

bool TWPRTFDataBlock::WorkOnText() const {
    return FDataCollection && FDataCollection->Cursor()->RTFData() == this;
}

// Only true has an effect. To move the cursor away from this block, another block has to be
// chosen.
void TWPRTFDataBlock::SetWorkOnText(bool value) {
    if (value && FDataCollection) FDataCollection->Cursor()->SetRTFData(this);
}

// ---------------------------------------------------------------------
// TWPBlockLink

TWPDocumentLink* TWPRTFDataBlock::DocumentLink() const {
    return FDataCollection;
}

// False while the document is applying an undo, so that the changes made by the undo are not
// recorded as new steps.
bool TWPRTFDataBlock::UndoActive() const {
    return FActivateUNDO && FDataCollection && !FDataCollection->FInUNDO;
}

TWPBlockLink* TWPRTFDataBlock::NextBlock() const {
    if (!FDataCollection) return nullptr;
    return FDataCollection->Items(Index() + 1);
}

void TWPRTFDataBlock::ParagraphLeaving(TParagraph* par, TParagraph* nextInWalk,
                                       TWPParagraphLeave how) {
    // The block's own caches are dropped before the early return below: they may refer to the node
    // even when the cursor has already left it.
    if (FLastPar == par) FLastPar = nullptr;
    InvalidatePositionCaches();
    if (how == TWPParagraphLeave::Destroyed && tBlockDeletingTopPar == this) return;
    // Even while the cursor is locked (during loads) it must let go of the
    // node: a caret or marker left on it would point at freed memory.
    if (FDataCollection && FDataCollection->Cursor())
        FDataCollection->Cursor()->ParagraphLeaving(par, nextInWalk);
}

void TWPRTFDataBlock::ChildrenFreeing(TParagraph* par) {
    // Only the descendants go and par itself stays, so a cached last paragraph equal to par
    // remains valid.
    if (FLastPar && FLastPar != par && FLastPar->HasParent(par)) FLastPar = nullptr;
    InvalidatePositionCaches();
    if (FDataCollection && FDataCollection->Cursor())
        FDataCollection->Cursor()->ChildrenFreeing(par);
}

void TWPRTFDataBlock::MoveMarkers(TParagraph* par, int32_t fromPos, int32_t delta) {
    if (FDataCollection && FDataCollection->Cursor())
        FDataCollection->Cursor()->MoveMarkers(par, fromPos, delta);
}

void TWPRTFDataBlock::MoveMarkersTo(TParagraph* from, TParagraph* to, int32_t offset) {
    if (FDataCollection && FDataCollection->Cursor())
        FDataCollection->Cursor()->MoveMarkersTo(from, to, offset);
}

void TWPRTFDataBlock::MoveMarkersSplit(TParagraph* from, int32_t fromPos, TParagraph* to) {
    if (FDataCollection && FDataCollection->Cursor())
        FDataCollection->Cursor()->MoveMarkersSplit(from, fromPos, to);
}

const TVerboraInplaceEditorAbstractBaseClass*
TWPRTFDataBlock::FindParEditor(const QString& InplaceClass) const {
    // The editors registered in the engine's environment.
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    return env ? env->FindParEditor(InplaceClass) : nullptr;
}

void TWPRTFDataBlock::TextObjectUnlinked(TWPTextObj* obj) {
    if (FDataCollection && FDataCollection->Cursor())
        FDataCollection->Cursor()->TextObjectUnlinked(obj);
}

void TWPRTFDataBlock::AfterChangeTextBoxPar(TParagraph* par, TParagraph* textBoxPar) {
    if (FDataCollection && FDataCollection->AfterChangeTextBoxPar)
        FDataCollection->AfterChangeTextBoxPar(FDataCollection, par, textBoxPar);
}

QString TWPRTFDataBlock::ClassNameOf(int32_t nr) const {
    return FDataCollection ? FDataCollection->GetAClassName(nr) : QString();
}

int32_t TWPRTFDataBlock::RegisterClassName(const QString& name) {
    return FDataCollection ? FDataCollection->GetAClassNr(name) : 0;
}

// ---------------------------------------------------------------------
// Paragraphs

TParagraph* TWPRTFDataBlock::FirstPar() {
    // Creation on demand: the result is never null, but asking changes an empty block. Default
    // character attributes and the default style are given to the body only, and the style only
    // when its id is above 0 and the style sheet knows it.
    if (!FFirstPar) {
        auto* par = new TParagraph(FRTFProps, this);
        // The base class version only sets the link. This class's own SetFirstPar would clear the
        // block first.
        TWPBlockLink::SetFirstPar(par);
        if (FKind == wpIsBody && FDataCollection) {
            if (FDataCollection->DefaultAttr()->RTFProps())
                par->SetLoadedCharAttr(FDataCollection->DefaultAttr()->CharAttr());
            if (!FDataCollection->FormatOptionsEx().contains(wpNoDefaultParStyles) && FRTFProps &&
                FRTFProps->ParStyles()) {
                const int32_t def = FRTFProps->ParStyles()->FDefaultID;
                if (def > 0 && FRTFProps->ParStyles()->GetStyle(def)) par->SetStyle(def);
            }
        }
    }
    return FFirstPar;
}

// The present text is freed before par is linked, so par must not belong to it. Passing null just
// clears the block.
void TWPRTFDataBlock::SetFirstPar(TParagraph* par) {
    Clear(true);
    if (!par) return;
    TWPBlockLink::SetFirstPar(par);
    // The nodes may come from elsewhere, so each one is pointed at this block and its property
    // tables.
    for (TParagraph* p = par; p; p = p->Next())
        p->SetRTFData(this, FRTFProps);
    InvalidatePositionCaches();
}

// Finds the last top-level paragraph, starting from the cached one where it can still be trusted
// and from the first otherwise. With _OptimizeLastPar set, a cached node with a predecessor, no
// successor and no parent is accepted without comparing generations.
TParagraph* TWPRTFDataBlock::LastPar() {
    TParagraph* p = FirstPar();
    if (FDataCollection && FDataCollection->_OptimizeLastPar && FLastPar && FLastPar->PrevPar() &&
        !FLastPar->NextPar() && !FLastPar->ParentPar())
        p = FLastPar;
    else if (FLastPar && TParagraph::OnlyPlacedAfter(FLastPar, FLastParGen) &&
             !FLastPar->ParentPar())
        // Nothing was taken out since the last answer, only placed after
        // it: the walk goes on from there (appending paragraph by paragraph
        // stays linear).
        p = FLastPar;
    // Also runs after a cache hit, since paragraphs may have been placed behind the cached one. If
    // the cache holds the 100th of 102, two steps are enough.
    while (p->NextPar())
        p = p->NextPar();
    FLastPar = p;
    FLastParGen = TParagraph::TreeGeneration();
    return p;
}

// In an empty block the paragraph comes from FirstPar with the block's defaults, and DontCopyStyle
// plays no part.
TParagraph* TWPRTFDataBlock::AppendNewPar(bool DontCopyStyle, TWPParagraphType ParType) {
    FNeedReformat = true;
    if (!FFirstPar) {
        TParagraph* first = FirstPar();
        first->SetParagraphType(ParType);
        return first;
    }
    TParagraph* par = LastPar()->AppendNewPar(DontCopyStyle);
    par->SetParagraphType(ParType);
    // Stored together with the current generation, so the next append starts here and need not
    // walk the chain.
    FLastPar = par;
    FLastParGen = TParagraph::TreeGeneration();
    return par;
}

// Places Par after AfterPar, or at the end when AfterPar is null; a null Par stands for a new
// paragraph. An empty AfterPar marked paprCanRemoveInAppend is only a placeholder, and Par takes
// its place.
TParagraph* TWPRTFDataBlock::AppendPar(TParagraph* Par, TParagraph* AfterPar) {
    FNeedReformat = true;
    // A paragraph still linked elsewhere is taken out first, or two chains would share it. The
    // last test catches a paragraph that is alone in its block: it has no neighbours or parent,
    // yet the block points to it.
    if (Par && (Par->PrevPar() || Par->ParentPar() || Par->NextPar() ||
                (Par->BlockLink() && Par->BlockLink()->FirstPar() == Par)))
        Par->UnlinkParagraph();
    if (!Par) Par = new TParagraph(FRTFProps, this);
    if (!FFirstPar) {
        TWPBlockLink::SetFirstPar(Par);
        Par->SetRTFData(this, FRTFProps);
        return Par;
    }
    if (!AfterPar) AfterPar = LastPar();
    if (AfterPar->prop.contains(paprCanRemoveInAppend) && AfterPar->CharCount == 0 &&
        !AfterPar->HasChildren()) {
        // Page break, section and number start belong to the place in the text, so they pass to
        // Par before the placeholder is deleted.
        if (AfterPar->prop.contains(paprNewPage)) Par->prop.insert(paprNewPage);
        if (AfterPar->prop.contains(paprNewSection)) {
            Par->prop.insert(paprNewSection);
            Par->SectionID = AfterPar->SectionID;
        }
        int32_t start = 0;
        if (AfterPar->AGet(WPAT_NumberStart, start)) Par->ASet(WPAT_NumberStart, start);
        // Both neighbours are read now because AfterPar is gone after DeleteParagraph. They decide
        // whether Par is linked after a sibling, as a first child or at the start of the block.
        TParagraph* before = AfterPar->PrevPar();
        TParagraph* parent = AfterPar->ParentPar();
        AfterPar->DeleteParagraph();
        if (before) {
            before->SetNextPar(Par);
        } else if (parent) {
            parent->PrependChildren(Par);
        } else {
            // Par now opens the block, where a page break before it would only produce an empty
            // page.
            Par->prop.erase(paprNewPage);
            if (FFirstPar)
                FFirstPar->SetPrevPar(Par);
            else
                TWPBlockLink::SetFirstPar(Par);
        }
    } else {
        AfterPar->SetNextPar(Par);
    }
    Par->SetRTFData(this, FRTFProps);
    return Par;
}

// A null BeforePar appends at the end, whereas InsertParEx with a null paragraph inserts at the
// start.
TParagraph* TWPRTFDataBlock::InsertPar(TParagraph* BeforePar, TWPParagraphType ParType) {
    FNeedReformat = true;
    TParagraph* par;
    if (!FFirstPar) {
        par = FirstPar();
    } else if (BeforePar) {
        par = BeforePar->PrependNewPar(false);
    } else {
        par = LastPar()->AppendNewPar(false);
    }
    par->SetParagraphType(ParType);
    return par;
}

TParagraph* TWPRTFDataBlock::InsertParEx(TParagraph* ThePar, bool Before,
                                         TWPParagraphType ParType) {
    FNeedReformat = true;
    TParagraph* par;
    if (!ThePar)
        par = FFirstPar ? FFirstPar->PrependNewPar(false) : FirstPar();
    else
        par = Before ? ThePar->PrependNewPar(false) : ThePar->AppendNewPar(false);
    par->SetParagraphType(ParType);
    return par;
}

// Without a parent, the new paragraph becomes the root of the block and the former first paragraph
// is moved below it.
TParagraph* TWPRTFDataBlock::InsertChildPar(TParagraph* ParentPar, TWPParagraphType ParType) {
    FNeedReformat = true;
    if (ParentPar) {
        TParagraph* par = ParentPar->AppendChild(nullptr);
        par->SetParagraphType(ParType);
        return par;
    }
    TParagraph* former = FFirstPar;
    auto* par = new TParagraph(FRTFProps, this);
    par->SetParagraphType(ParType);
    if (former) {
        // The block lets go of the former first paragraph before that paragraph gets a parent, so
        // it is not a root and a child at once.
        TWPBlockLink::SetFirstPar(nullptr);
        TWPBlockLink::SetFirstPar(par);
        par->PrependChildren(former);
    } else {
        TWPBlockLink::SetFirstPar(par);
    }
    return par;
}

// In an empty block the first paragraph itself is turned into the table, which leaves no blank
// paragraph in front of it.
TParagraph* TWPRTFDataBlock::CreateTable(TParagraph* AfterPar) {
    FNeedReformat = true;
    if (!FFirstPar) {
        TParagraph* first = FirstPar();
        first->SetParagraphType(wpIsTable);
        return first;
    }
    return TParagraph::CreateTable(AfterPar ? AfterPar : LastPar());
}

// Follows an unbroken run of one type. For the types text, text, table, asking for text from the
// first gives the second; asking for table gives null, because the start must already match.
TParagraph* TWPRTFDataBlock::LastParWithType(TWPParagraphType ParType, TParagraph* StartPar) {
    TParagraph* p = StartPar ? StartPar : FFirstPar;
    if (!p || p->ParagraphType() != ParType) return nullptr;
    while (p->NextPar() && p->NextPar()->ParagraphType() == ParType)
        p = p->NextPar();
    return p;
}

TParagraph* TWPRTFDataBlock::Clear(bool Complete) {
    return ClearText(Complete, true);
}

// Frees the whole text. With Complete the block is left without paragraphs; otherwise one empty
// paragraph remains, is returned and becomes the cursor's active one if the cursor was in this
// block. Notify is false only for the destructor.
TParagraph* TWPRTFDataBlock::ClearText(bool Complete, bool Notify) {
    TWPRTFDataCursor* cursor = FDataCollection ? FDataCollection->Cursor() : nullptr;
    CursorLock lock(cursor);
    const bool cursorHere = cursor && cursor->RTFData() == this;
    // Done before anything is freed, so that the cursor keeps no pointer to a paragraph or object
    // of the old text.
    if (cursorHere) {
        cursor->ForgetParagraphs();
        cursor->FAssignedSelectedObject = nullptr;
    }
    TParagraph* fresh = nullptr;
    if (!Complete) {
        fresh = new TParagraph(FRTFProps, this);
        // The attributes have to be taken over now, as the loop below frees their source.
        if (FFirstPar) fresh->ACopy(FFirstPar, 1, 59);
    }
    // Free top-level nodes one by one, the first each time, so that the
    // tree stays linked while each node's leaving is reported.
    while (FFirstPar) {
        // The loop relies on DeleteParagraph moving FFirstPar on to the next node. Without that it
        // would take the same pointer again.
        TParagraph* p = FFirstPar;
        p->AClear();
        p->ClearText(false);
        // Only where this block hears the unlinking of the paragraph.
        DeletingTopPar deleting(p->BlockLink() == this ? this : nullptr);
        p->DeleteParagraph();
    }
    FLastPar = nullptr;
    InvalidatePositionCaches();
    // Linked only after the loop, which would otherwise free the fresh paragraph as well.
    if (fresh) TWPBlockLink::SetFirstPar(fresh);
    ClearVirtPages();
    if (cursorHere) cursor->active_paragraph = fresh;
    FModified = true;
    FNeedReformat = true;
    if (Notify && FDataCollection)
        FDataCollection->BroadcastToEngines(WPMSG_BlockChanged, this, nullptr);
    return fresh;
}

void TWPRTFDataBlock::ClearParagraph(TParagraph* Par) {
    if (!Par) return;
    Par->AClear();
    Par->ClearText(false);
    FNeedReformat = true;
}

// A lone paragraph without characters or children still counts as empty, since FirstPar creates
// one merely by being asked.
bool TWPRTFDataBlock::Empty() const {
    if (!FFirstPar) return true;
    return !FFirstPar->NextPar() && FFirstPar->CharCount == 0 && !FFirstPar->HasChildren();
}

void TWPRTFDataBlock::SetEmpty(bool value) {
    if (value) Clear(true);
}

// Stricter than Empty when IgnoreEmptyPars is false: a single blank paragraph is then enough for
// the answer false.
bool TWPRTFDataBlock::IsEmpty(bool IgnoreWhiteSpace, bool IgnoreEmptyPars) const {
    (void)IgnoreWhiteSpace;
    for (TParagraph* p = FFirstPar; p; p = p->Next()) {
        if (!IgnoreEmptyPars) return false;
        for (int32_t i = 0; i < p->CharCount; ++i) {
            const char16_t c = p->CharItem[size_t(i)];
            if (c != u' ' && c != u'\t' && c != u'\n') return false;
        }
    }
    return true;
}

// The index means something only together with a property table, hence 0 when the default
// attribute has none.
uint32_t TWPRTFDataBlock::DefaultCharAttrIndex() {
    if (!FDataCollection || !FDataCollection->DefaultAttr()->RTFProps()) return 0;
    return FDataCollection->DefaultAttr()->CharAttr();
}

// The tail moves to the new paragraph. With 5 characters and pos 2, par keeps 2 and the new one
// gets 3; at pos 5 nothing moves and the new paragraph stays empty.
TParagraph* TWPRTFDataBlock::SplitParAt(TParagraph* par, int32_t pos) {
    pos = std::clamp<int32_t>(pos, 0, par->CharCount);
    TParagraph* next = par->AppendNewPar(false);
    if (pos < par->CharCount) par->MoveChar(pos, par->CharCount - pos, next, 0);
    FNeedReformat = true;
    return next;
}

void TWPRTFDataBlock::ApplyStyleString(TParagraph* par, const QString& StyleString) {
    // The short-code text form names a style; only the style part is read
    // here (the attribute codes of the form are read by their own reader).
    if (StyleString.isEmpty() || !par) return;
    par->SetStyle(StyleString);
}

// Inserts at a document position and returns the paragraph that holds the end of the text.
// Character 13 starts a new paragraph and 12 also puts a page break before it. Inserting "ab", 13,
// "cd" between X and Y gives "Xab" and "cdY".
TParagraph* TWPRTFDataBlock::InsertText(int32_t cpposition, const QString& text,
                                        const QString& StyleString) {
    int32_t pos = 0;
    TParagraph* par = FFirstPar ? SetPosition(cpposition, pos) : nullptr;
    if (!par) {
        par = FirstPar();
        pos = 0;
    }
    pos = std::clamp<int32_t>(pos, 0, par->CharCount);
    if (text.isEmpty()) return par;
    const uint32_t attr = DefaultCharAttrIndex();
    // The style string is applied once, to the paragraph where the insertion begins. Paragraphs
    // made by later splits come from AppendNewPar(false), which does not ask to leave the style
    // out.
    bool styled = StyleString.isEmpty();
    auto style = [&](TParagraph* p) {
        if (!styled) {
            ApplyStyleString(p, StyleString);
            styled = true;
        }
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != 13 && c != 12) continue;
        style(par);
        if (i > start) pos = par->Insert(pos, text.mid(start, i - start), attr);
        pos = std::min<int32_t>(pos, par->CharCount);
        par = SplitParAt(par, pos);
        // The break belongs to the paragraph after the split, because paprNewPage marks the one
        // that opens the page.
        if (c == 12) par->prop.insert(paprNewPage);
        pos = 0;
        start = i + 1;
    }
    style(par);
    if (start < text.size()) par->Insert(pos, text.mid(start), attr);
    par->prop.insert(paprMustReformat);
    FNeedReformat = true;
    FModified = true;
    InvalidatePositionCaches();
    return par;
}

// StartWith is tested too, so to find the next match pass the paragraph after the last hit. The
// search does not wrap round to the start.
TParagraph* TWPRTFDataBlock::FindParByName(const QString& Name, TParagraph* StartWith) {
    for (TParagraph* p = StartWith ? StartWith : FFirstPar; p; p = p->Next())
        if (p->Name().compare(Name, Qt::CaseInsensitive) == 0) return p;
    return nullptr;
}

TParagraph* TWPRTFDataBlock::FindParWithText(const QString& findtext, TParagraph* StartWith) {
    for (TParagraph* p = StartWith ? StartWith : FFirstPar; p; p = p->Next())
        if (p->Text().contains(findtext)) return p;
    return nullptr;
}

QString TWPRTFDataBlock::AsWidestring(const QString& ParBreaktext) const {
    QString out;
    for (TParagraph* p = FFirstPar; p; p = p->Next()) {
        if (p->ParagraphType() != wpIsSTDPar) continue;
        out += p->Text();
        // The separator depends on whether another paragraph follows in the walk, whatever its
        // type.
        if (!ParBreaktext.isEmpty() && p->Next()) out += ParBreaktext;
    }
    return out;
}

// Counts one extra position for each paragraph that has a successor: paragraphs of 3 and 4
// characters give 3 + 1 + 4 = 8. Table and row nodes add nothing themselves. The sum is 64 bits
// wide and capped, so it cannot turn negative.
int32_t TWPRTFDataBlock::TextLength() const {
    int64_t len = 0;
    for (TParagraph* p = FFirstPar; p; p = p->Next()) {
        if (p->ParagraphType() == wpIsTable || p->ParagraphType() == wpIsTableRow) continue;
        len += p->CharCount + (p->Next() ? 1 : 0);
    }
    return int32_t(std::min<int64_t>(len, INT32_MAX));
}

// Compares addresses only and does not read through Par, so a pointer whose paragraph may be gone
// can be tested. The cost grows with the number of paragraphs.
bool TWPRTFDataBlock::Validate(const TParagraph* Par) const {
    if (!Par) return false;
    for (TParagraph* p = FFirstPar; p; p = p->Next())
        if (p == Par) return true;
    return false;
}

// Looks at the top-level chain only, so a paragraph nested in another is not found here although
// Validate finds it.
bool TWPRTFDataBlock::ParagraphFastFind(const TParagraph* Par) const {
    if (!Par) return false;
    for (TParagraph* p = FFirstPar; p; p = p->NextPar())
        if (p == Par) return true;
    return false;
}

// Locks are counted, and the text box is the one of the outermost call. Inner calls for other
// paragraphs do not replace it.
void TWPRTFDataBlock::LockTextBoxChangeEvent(TParagraph* Par) {
    if (FLockTextBoxChangeEventForCount++ == 0)
        FLockTextBoxChangeEventFor = Par ? Par->ParentSubPar() : nullptr;
}

void TWPRTFDataBlock::UnlockTextBoxChangeEvent(TParagraph* Par) {
    if (FLockTextBoxChangeEventForCount <= 0) return;
    if (--FLockTextBoxChangeEventForCount > 0) return;
    TParagraph* box = FLockTextBoxChangeEventFor;
    // Cleared before the event is sent, so a handler that locks again starts from a clean state.
    // The event is left out if the box has lost its parent in the meantime.
    FLockTextBoxChangeEventFor = nullptr;
    if (box && box->ParentPar()) AfterChangeTextBoxPar(Par, box);
}

} // namespace verbora

namespace verbora {

// Only marks the paragraphs; FNeedReformat is not touched here.
void TWPRTFDataBlock::ReformatAll() {
    for (TParagraph* p = _FFirstPar(); p; p = p->Next())
        p->prop.insert(paprMustReformat);
}

} // namespace verbora
