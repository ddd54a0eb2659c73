// Construction and destruction of paragraph nodes, the tree queries and the
// walks (Next, prev and their table variants), and the cached paragraph
// numbers.
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_change_log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>

namespace verbora {

namespace {

std::atomic<uint32_t> gParagraphIds{0};
// Bumped by every change of tree links; what ParNr knows of a block's
// numbers is valid only while the block's generation equals this value.
std::atomic<uint64_t> gTreeGeneration{1};
// Above zero while the subtree of a paragraph that hangs in no tree is
// being freed.
thread_local int tFreeingDetachedTree = 0;

bool IsRowCell(const TParagraph* p) {
    return p && p->prop.contains(paprIsTable) && p->ParentPar() &&
           p->ParentPar()->ParagraphType() == wpIsTableRow;
}

} // namespace

void TWPBlockLink::SetFirstPar(TParagraph* par) {
    FFirstPar = par;
    TParagraph::TreeChanged();
}

void TParagraph::TreeChanged() {
    gTreeGeneration.fetch_add(1, std::memory_order_relaxed);
}

namespace {
// The latest placements of this thread, by generation. An anchor is kept
// with its ancestors, as plain addresses that are only compared.
constexpr size_t kPlacementLog = 64;
constexpr size_t kAnchorDepth = 8;
struct Placement {
    uint64_t gen = 0;
    std::array<const TParagraph*, kAnchorDepth> anchorAndAncestors{};
    const TParagraph* placed = nullptr;
};
thread_local std::array<Placement, kPlacementLog> tPlacements;
} // namespace

void TParagraph::TreeChangedByPlacingAfter(const TParagraph* anchor, const TParagraph* placed) {
    const uint64_t gen = gTreeGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
    Placement& entry = tPlacements[gen % kPlacementLog];
    entry.gen = gen;
    entry.placed = placed;
    size_t i = 0;
    for (const TParagraph* p = anchor; i < kAnchorDepth; p = p ? p->FParentPar : nullptr)
        entry.anchorAndAncestors[i++] = p;
}

bool TParagraph::OnlyPlacedAfter(const TParagraph* cached, uint64_t since) {
    const uint64_t now = gTreeGeneration.load(std::memory_order_relaxed);
    if (!cached || since > now || now - since > kPlacementLog) return false;
    // Nodes after which a placement leaves `cached` where it was: the
    // cached paragraph itself and whatever was placed after it since.
    std::array<const TParagraph*, kPlacementLog + 1> after; // filled up to count
    size_t count = 0;
    after[count++] = cached;
    for (uint64_t g = since + 1; g <= now; ++g) {
        const Placement& entry = tPlacements[g % kPlacementLog];
        if (entry.gen != g) return false; // another kind of change, or another thread's
        bool behind = false;
        for (const TParagraph* a : entry.anchorAndAncestors) {
            if (!a) break;
            for (size_t k = 0; k < count && !behind; ++k)
                behind = after[k] == a;
            if (behind) break;
        }
        if (!behind) return false;
        after[count++] = entry.placed;
    }
    return true;
}

namespace {
// True when every change since `since` was a placement made by this
// thread. A placement frees and unlinks nothing, so a node alive then is
// alive now and its links tell where it stands.
bool OnlyPlacementsSince(uint64_t since) {
    const uint64_t now = gTreeGeneration.load(std::memory_order_relaxed);
    if (since > now || now - since > kPlacementLog) return false;
    for (uint64_t g = since + 1; g <= now; ++g)
        if (tPlacements[g % kPlacementLog].gen != g) return false;
    return true;
}
} // namespace

uint64_t TParagraph::TreeGeneration() {
    return gTreeGeneration.load(std::memory_order_relaxed);
}

namespace {
// The paragraphs a change log keeps; a longer run of changes (a load, a
// replace in the whole text) is only marked as one.
constexpr size_t kChangeLogSize = 256;
thread_local TextChangeLog tTextChangeLog;
} // namespace

void NoteTextChangeOf(const TParagraph* par) {
    TextChangeLog& log = tTextChangeLog;
    if (!par || log.Last == par) return;
    log.Last = par;
    if (log.Overflow) return;
    if (std::find(log.Pars.begin(), log.Pars.end(), par) != log.Pars.end()) return;
    if (log.Pars.size() >= kChangeLogSize) {
        log.Overflow = true;
        log.Pars.clear();
        return;
    }
    log.Pars.push_back(par);
}

TextChangeLog TakeTextChangeLog() {
    TextChangeLog log = std::move(tTextChangeLog);
    tTextChangeLog = TextChangeLog{};
    return log;
}

uint64_t TParagraph::TextGeneration() {
    uint64_t v = sTextGeneration.load(std::memory_order_relaxed);
    while (v & 1) {
        if (sTextGeneration.compare_exchange_weak(v, v + 1, std::memory_order_relaxed))
            return v + 1;
    }
    return v;
}

// ---------------------------------------------------------------------------
// Selection marks

namespace {
std::atomic<int64_t> sSelectionMarkedNodes{0};
} // namespace

int64_t WPSelectionMarkedNodes() {
    return sSelectionMarkedNodes.load(std::memory_order_relaxed);
}

void TWPParPropField::CountMarked(int delta) {
    sSelectionMarkedNodes.fetch_add(delta, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Construction and destruction

TParagraph::TParagraph(TWPBlockLink* RTFData)
    : TWPTextStyle(RTFData ? RTFData->RTFProps() : nullptr) {
    InitNew(RTFData);
}

TParagraph::TParagraph(TWPRTFProps* props, TWPBlockLink* RTFData) : TWPTextStyle(props) {
    InitNew(RTFData);
}

void* TParagraph::operator new(size_t size) {
    if (size > SmallBlockPool::kMaxBlock) return ::operator new(size);
    return ParagraphBlockPool().Allocate(size);
}

void TParagraph::operator delete(void* p, size_t size) noexcept {
    if (size > SmallBlockPool::kMaxBlock)
        ::operator delete(p);
    else
        ParagraphBlockPool().Free(p);
}

void TParagraph::InitNew(TWPBlockLink* RTFData) {
    FBlock = RTFData;
    // Each thread takes its ids in batches: an atomic add per paragraph
    // waits for every store before it to reach the cache, and a loading
    // reader stores a lot. Ids stay unique, and consecutive while one
    // thread makes paragraphs.
    constexpr uint32_t kIdBatch = 256;
    thread_local uint32_t nextId = 0;
    thread_local uint32_t idsLeft = 0;
    if (idsLeft == 0) {
        nextId = gParagraphIds.fetch_add(kIdBatch, std::memory_order_relaxed) + 1;
        idsLeft = kIdBatch;
    }
    --idsLeft;
    FIDPTR = nextId++;
}

TParagraph::~TParagraph() {
    // Freeing a paragraph that hangs in no tree (an undo entry's copy),
    // with its subtree, changes no link of a live paragraph: cached index
    // paths stay valid. Anything linked counts as a tree change.
    const bool linked =
        FParentPar || FPrevPar || FNextPar || (FBlock && FBlock->FirstPar() == this);
    const bool quiet = tFreeingDetachedTree > 0 || !linked;
    if (!linked) ++tFreeingDetachedTree;
    // The cursor lets go of this node before anything is freed.
    if (FBlock) FBlock->ParagraphLeaving(this, Next(), TWPParagraphLeave::Destroyed);
    // Paragraph objects, one by one (destructors do not throw, so one
    // object cannot keep the others alive).
    while (TCustomParagraphObj* obj = ParagraphObjects()) {
        RareOrNull()->CustomParagraphObjects = obj->FNext;
        obj->FParentPar = nullptr; // already out of the chain
        delete obj;
    }
    FreeObjectRefs();
    ClearRTLCursorPos();
    FreeTemplates();
    Lines.clear();
    FreeChildren();
    if (TRare* rare = RareOrNull()) {
        delete rare->TableFrame;
        rare->TableFrame = nullptr;
    }
    FBlock = nullptr;
    FRTFProps = nullptr;
    if (!linked) --tFreeingDetachedTree;
    if (!quiet) TreeChanged();
}

void TParagraph::FreeChain(TParagraph* first) {
    while (first) {
        TParagraph* next = first->FNextPar;
        delete first;
        first = next;
    }
}

void TParagraph::FreeChildren() {
    TParagraph* c = FChildPar;
    while (c) {
        TParagraph* next = c->FNextPar;
        delete c;
        c = next;
    }
    FChildPar = nullptr;
}

void TParagraph::FreeTemplates() {
    if (!RareOrNull()) return;
    FreeChain(RareOrNull()->TemplatePar);
    RareOrNull()->TemplatePar = nullptr;
}

void TParagraph::LowLevelRemoveFromList() {
    FChildPar = nullptr;
    FParentPar = nullptr;
    FNextPar = nullptr;
    FPrevPar = nullptr;
    TreeChanged();
}

kesto::platform::StringList* TParagraph::CustomParameters() {
    TRare& rare = Rare();
    if (!rare.CustomParameters)
        rare.CustomParameters = std::make_unique<kesto::platform::StringList>();
    return rare.CustomParameters.get();
}

bool TParagraph::ReformatTableFrame() {
    if (TRare* rare = RareOrNull()) {
        delete rare->TableFrame;
        rare->TableFrame = nullptr;
    }
    return false;
}

void TParagraph::AppendParagraphObject(std::unique_ptr<TCustomParagraphObj> obj) {
    if (!obj) return;
    obj->FParentPar = this;
    obj->FNext = nullptr;
    TCustomParagraphObj** tail = &Rare().CustomParagraphObjects;
    while (*tail)
        tail = &(*tail)->FNext;
    *tail = obj.release();
}

void TParagraph::NotifyChanged() {
    for (TCustomParagraphObj* obj = ParagraphObjects(); obj; obj = obj->FNext)
        obj->TextChanged();
    if (FBlock && FBlock->TextBoxChangeLockCount() == 0)
        if (TParagraph* box = ParentSubPar()) FBlock->AfterChangeTextBoxPar(this, box);
}

TParagraph* TParagraph::ParentSubPar() const {
    for (TParagraph* p = FParentPar; p; p = p->FParentPar)
        if (p->FParagraphType == wpIsTextBoxPar) return p;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Tree queries

int32_t TParagraph::ChildrenCount() const {
    int32_t n = 0;
    for (TParagraph* c = FChildPar; c; c = c->FNextPar)
        ++n;
    return n;
}

TParagraph* TParagraph::Children(int32_t i) const {
    if (i < 0) return nullptr;
    TParagraph* c = FChildPar;
    while (c && i-- > 0)
        c = c->FNextPar;
    return c;
}

TParagraph* TParagraph::LastChild() const {
    TParagraph* c = FChildPar;
    if (!c) return nullptr;
    // Rows appended one by one to a long table would walk the whole chain
    // each time. The last answer is still alive while nothing was unlinked
    // or freed since (placements anywhere, such as the cells of the next
    // row being copied, leave it alive); it still holds while it is a child
    // of this node that nothing follows.
    const uint64_t now = gTreeGeneration.load(std::memory_order_relaxed);
    TRare& rare = Rare();
    if (TParagraph* h = rare.LastChildHint;
        h && OnlyPlacementsSince(rare.LastChildGen) && h->FParentPar == this && !h->FNextPar) {
        rare.LastChildGen = now;
        return h;
    }
    while (c->FNextPar)
        c = c->FNextPar;
    rare.LastChildHint = c;
    rare.LastChildGen = now;
    return c;
}

TParagraph* TParagraph::LastInnerChild() {
    TParagraph* p = this;
    while (p->FChildPar)
        p = p->LastChild();
    return p;
}

TParagraph* TParagraph::FirstSibling() {
    TParagraph* p = this;
    while (p->FPrevPar)
        p = p->FPrevPar;
    return p;
}

TParagraph* TParagraph::LastSibling() {
    TParagraph* p = this;
    while (p->FNextPar)
        p = p->FNextPar;
    return p;
}

int32_t TParagraph::SiblingCount() const {
    const TParagraph* first = this;
    while (first->FPrevPar)
        first = first->FPrevPar;
    int32_t n = 0;
    for (const TParagraph* p = first; p; p = p->FNextPar)
        ++n;
    return n;
}

TParagraph* TParagraph::Sibling(int32_t i) const {
    if (i < 0) return nullptr;
    TParagraph* p = const_cast<TParagraph*>(this);
    while (p->FPrevPar)
        p = p->FPrevPar;
    while (p && i-- > 0)
        p = p->FNextPar;
    return p;
}

int32_t TParagraph::SiblingNr() const {
    int32_t n = 0;
    for (const TParagraph* p = FPrevPar; p; p = p->FPrevPar)
        ++n;
    return n;
}

TParagraph* TParagraph::Tables(int32_t i) {
    if (i < 0) return nullptr;
    for (TParagraph* p = FirstSibling(); p; p = p->FNextPar)
        if (p->FParagraphType == wpIsTable && i-- == 0) return p;
    return nullptr;
}

int32_t TParagraph::TableCount() {
    int32_t n = 0;
    for (TParagraph* p = FirstSibling(); p; p = p->FNextPar)
        if (p->FParagraphType == wpIsTable) ++n;
    return n;
}

TParagraph* TParagraph::ParentParentPar() {
    TParagraph* p = this;
    while (p->FParentPar)
        p = p->FParentPar;
    return p;
}

int32_t TParagraph::depth() const {
    int32_t n = 0;
    for (TParagraph* p = FParentPar; p; p = p->FParentPar)
        ++n;
    return n;
}

int32_t TParagraph::TableDepth() const {
    int32_t n = 0;
    for (TParagraph* p = FParentPar; p; p = p->FParentPar)
        if (p->FParagraphType == wpIsTable) ++n;
    return n;
}

bool TParagraph::HasParent(const TParagraph* aParentPar) const {
    if (!aParentPar) return false;
    for (TParagraph* p = FParentPar; p; p = p->FParentPar)
        if (p == aParentPar) return true;
    return false;
}

bool TParagraph::Contains(const TParagraph* Par) const {
    return Par && Par->HasParent(this);
}

int32_t TParagraph::CountParNr(bool& inBlock) const {
    int32_t nr = 0;
    for (const TParagraph* p = FBlock->FirstPar(); p; p = p->Next(), ++nr)
        if (p == this) {
            inBlock = true;
            return nr;
        }
    inBlock = false;
    nr = 0;
    const TParagraph* root = const_cast<TParagraph*>(this)->ParentParentPar()->FirstSibling();
    for (const TParagraph* p = root; p && p != this; p = p->Next())
        ++nr;
    return nr;
}

int32_t TParagraph::ParNr() const {
    if (!FBlock) return 0;
    TWPBlockLink& b = *FBlock;
    const uint64_t gen = gTreeGeneration.load(std::memory_order_relaxed);
    if (b.FParNrGeneration != gen) {
        b.FParNrGeneration = gen;
        b.FParNrLast = nullptr;
        b.FParNrMisses = 0;
        b.FParNrIndex = {};
    }
    int32_t nr = 0;
    const TParagraph* last = b.FParNrLast;
    if (this == last) return b.FParNrLastNr;
    // The node after the last answer in Next order; its first two cases
    // without the call.
    const TParagraph* after = !last             ? nullptr
                              : last->FChildPar ? last->FChildPar
                              : last->FNextPar  ? last->FNextPar
                                                : last->Next();
    if (this == after && after) {
        nr = b.FParNrLastNr + 1;
    } else if (this == b.FirstPar()) {
        nr = 0;
    } else if (b.FParNrMisses++ == 0) {
        // The first question of a generation off the walk: counted (as
        // long as numbering the block would take), the index only for a
        // second one.
        bool inBlock = false;
        nr = CountParNr(inBlock);
        if (!inBlock) return nr;
    } else {
        auto& index = b.FParNrIndex;
        if (index.empty()) {
            int32_t k = 0;
            for (const TParagraph* p = b.FirstPar(); p; p = p->Next())
                index.emplace_back(p, k++);
            std::sort(index.begin(), index.end());
        }
        const auto it = std::lower_bound(index.begin(), index.end(),
                                         std::pair<const TParagraph*, int32_t>(this, INT32_MIN));
        if (it == index.end() || it->first != this) {
            bool inBlock = false;
            return CountParNr(inBlock);
        }
        nr = it->second;
    }
    b.FParNrLast = this;
    b.FParNrLastNr = nr;
    return nr;
}

TWPRTFDataBlock* TParagraph::RTFDataBlock() const {
    return FBlock ? FBlock->AsRTFDataBlock() : nullptr;
}

int32_t TParagraph::position() const {
    if (!FBlock) return -1;
    int32_t pos = 0;
    for (TParagraph* p = FBlock->FirstPar(); p; p = p->Next()) {
        if (p == this) return pos;
        pos += p->CharCount + 1;
    }
    return -1;
}

bool TParagraph::IsFirstPar() {
    TParagraph* first = FBlock ? FBlock->FirstPar() : ParentParentPar()->FirstSibling();
    if (!first) return false;
    if (first == this) return true;
    return first->FParagraphType == wpIsTable && first->ColFirst() == this;
}

bool TParagraph::IsLastPar() const {
    const TParagraph* p = this;
    while (p) {
        if (p->FNextPar) return false;
        p = p->FParentPar;
    }
    return true;
}

bool TParagraph::IsFirstTextPar() {
    if (!FParentPar && !FPrevPar) return true;
    TParagraph* first = FBlock ? FBlock->FirstPar() : ParentParentPar()->FirstSibling();
    if (!first || first->FParagraphType != wpIsTable) return false;
    TParagraph* row = first->RowFirst();
    return row && row->FChildPar == this;
}

bool TParagraph::IsLastTextPar() {
    return !Next() || (!FParentPar && !FNextPar);
}

bool TParagraph::IsHeaderRow() const {
    if (prop.contains(paprIsHeader)) return true;
    auto* src = dynamic_cast<TParagraph*>(SourceTemplate());
    return src && src->prop.contains(paprIsHeader);
}

bool TParagraph::paprIsLeftPar() const {
    return IsRowCell(this) && IsRowCell(FNextPar);
}
bool TParagraph::paprIsRightPar() const {
    return IsRowCell(this) && IsRowCell(FPrevPar);
}

void TParagraph::GetObjList(TWPTextObjTypes Mask, std::vector<TWPTextObj*>* list,
                            TParagraph* LastChildPar, const QString& RequiredName) {
    if (!list) throw EWPException(QString::fromLatin1(WPMsgNeedList));
    const int32_t n = std::min<int32_t>(CharCount, int32_t(CharObjectIndex().size()));
    for (int32_t i = 0; i < n && HasObjects(); ++i) {
        TWPTextObj* obj = GetObjectRef(i);
        if (!obj || !TypeInSet(Mask, obj->ObjType()) || obj->IsClosing()) continue;
        if (!RequiredName.isEmpty() && !obj->NameIs(RequiredName)) continue;
        list->push_back(obj);
    }
    for (TParagraph* c = FChildPar; c; c = c->FNextPar) {
        c->GetObjList(Mask, list, nullptr, RequiredName);
        if (c == LastChildPar) break;
    }
}

// ---------------------------------------------------------------------------
// Walks

TParagraph* TParagraph::Next() const {
    if (FChildPar) return FChildPar;
    for (const TParagraph* p = this; p; p = p->FParentPar)
        if (p->FNextPar) return p->FNextPar;
    return nullptr;
}

TParagraph* TParagraph::prev() {
    if (FPrevPar) return FPrevPar->FChildPar ? FPrevPar->LastInnerChild() : FPrevPar;
    return FParentPar;
}

TParagraph* TParagraph::nextpardown() const {
    if (FChildPar) return FChildPar;
    const bool startIsCell = IsRowCell(this);
    const TParagraph* p = this;
    while (p) {
        if (p->FNextPar && !(startIsCell && p->FParagraphType == wpIsSTDPar)) return p->FNextPar;
        TParagraph* parent = p->FParentPar;
        if (!parent) return nullptr;
        // The last paragraph inside a cell leads on to the next row.
        if (p->FParagraphType == wpIsSTDPar && IsRowCell(parent))
            p = parent->FParentPar;
        else
            p = parent;
    }
    return nullptr;
}

TParagraph* TParagraph::globalnext() const {
    if (TParagraph* n = Next()) return n;
    for (TWPBlockLink* b = FBlock ? FBlock->NextBlock() : nullptr; b; b = b->NextBlock())
        if (b->FirstPar()) return b->FirstPar();
    return nullptr;
}

TParagraph* TParagraph::globalNextPar() const {
    if (FNextPar) return FNextPar;
    for (TWPBlockLink* b = FBlock ? FBlock->NextBlock() : nullptr; b; b = b->NextBlock())
        if (b->FirstPar()) return b->FirstPar();
    return nullptr;
}

TParagraph* TParagraph::LogNextPar() const {
    if (IsRowCell(this) && FChildPar) return FChildPar;
    return FNextPar;
}

TParagraph* TParagraph::LogPrevPar() const {
    if (IsRowCell(this)) return nullptr;
    if (FPrevPar) return FPrevPar;
    return IsRowCell(FParentPar) ? FParentPar : nullptr;
}

TParagraph* TParagraph::nextcell() const {
    if (!IsRowCell(this)) return nullptr;
    if (IsRowCell(FNextPar)) return FNextPar;
    for (TParagraph* row = FParentPar->FNextPar; row; row = row->FNextPar)
        if (row->FParagraphType == wpIsTableRow) return row->FChildPar;
    return nullptr;
}

TParagraph* TParagraph::prevcell() const {
    if (!IsRowCell(this)) return nullptr;
    if (IsRowCell(FPrevPar)) return FPrevPar;
    for (TParagraph* row = FParentPar->FPrevPar; row; row = row->FPrevPar)
        if (row->FParagraphType == wpIsTableRow) return row->LastChild();
    return nullptr;
}

} // namespace verbora
