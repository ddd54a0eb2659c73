// SmallBlockPool: size classes of 8 bytes, each served by 64 KiB slabs of
// one block size; slabs are carved from 2 MiB chunks aligned to their size,
// so a block finds its slab from its address alone. A chunk's first bytes
// hold the records of its slabs.
#include "engine/model/block_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define KESTO_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTO_POOL_ASAN 1
#endif
#endif

#ifdef KESTO_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace verbora {

// What wholly free chunks the program's pool keeps: 64 MiB, the paragraphs
// of about 10 MB of text (some 3,000 pages). A school office reopens,
// reverts and switches between its documents all day; below this size
// each such load finds its pages present instead of faulting them in
// again, and next to the 4 to 8 GB of an office desktop and the program's
// own 100 MB and more it is little. Larger documents give back what they
// freed beyond it.
constexpr size_t kParagraphPoolRetained = size_t(64) << 20;

struct SmallBlockPool::Slab {
    Slab* Prev = nullptr; // in the size class's list of slabs with room
    Slab* Next = nullptr;
    void* FreeList = nullptr; // freed blocks, each holding the next
    uint32_t Bump = 0;        // offset of the first block never handed out
    uint32_t End = 0;
    uint32_t Live = 0;
    uint16_t Size = 0; // block size; 0 while the slab serves no class
    bool InPartial = false;

    // The pool's own work, under its lock: a block of class `cls` handed
    // out, a block taken back.
    static void* Take(SmallBlockPool& pool, size_t cls);
    static void Give(SmallBlockPool& pool, void* block);
    // Allocate and Free beyond the thread's blocks at hand: another pool
    // or mode, the size checks, a refill or a flush of the thread's blocks.
    [[gnu::noinline]] static void* AllocateSlow(SmallBlockPool& pool, size_t bytes);
    [[gnu::noinline]] static void FreeSlow(SmallBlockPool& pool, void* block);

    // Every thread keeps a few blocks of each class of the program's pool
    // at hand, so that a paragraph made or freed takes no lock: the lock's
    // atomic exchange waits for every store before it to reach the cache,
    // and loading stores a lot. Blocks move between a thread and the pool
    // in batches under one lock. The pool counts the blocks a thread holds
    // as in use.
    struct Cache {
        static constexpr uint32_t kBatch = 16;
        static constexpr uint32_t kMax = 2 * kBatch;
        void* Heads[kClasses] = {};
        uint32_t Counts[kClasses] = {};
        // Gives all but `keep` blocks of class `cls` back to the pool.
        void Flush(size_t cls, uint32_t keep);
        // Takes a batch of blocks of class `cls` from the program's pool
        // (which must be `pool`) while the thread holds none; throws
        // std::bad_alloc when not even one is left.
        [[gnu::noinline]] void Refill(SmallBlockPool& pool, size_t cls);
        ~Cache() {
            for (size_t cls = 0; cls < kClasses; ++cls)
                Flush(cls, 0);
        }
    };
    static Cache& ThreadCache() {
        thread_local Cache cache;
        return cache;
    }
};

struct SmallBlockPool::Chunk {
    Chunk* Prev = nullptr; // in the list of chunks with unused slabs
    Chunk* Next = nullptr;
    uint32_t UsedSlabs = 0;
    bool Open = false;
    Slab Slabs[kSlabsPerChunk];
};

// Slab 0 starts after the chunk's records.
const uint32_t SmallBlockPool::kHeaderBytes = uint32_t((sizeof(Chunk) + 63) & ~size_t(63));

namespace {

// The program's pool, the one whose blocks threads keep at hand.
// Set once, when the pool is made; read without the guard of its static.
std::atomic<SmallBlockPool*> gParagraphPool{nullptr};
SmallBlockPool* ProgramPool() {
    return gParagraphPool.load(std::memory_order_acquire);
}

char* Base(void* p) {
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(p) &
                                   ~uintptr_t(SmallBlockPool::kChunkBytes - 1));
}

template <typename Node> void Unlink(Node*& head, Node* node) {
    if (node->Prev)
        node->Prev->Next = node->Next;
    else
        head = node->Next;
    if (node->Next) node->Next->Prev = node->Prev;
    node->Prev = node->Next = nullptr;
}

template <typename Node> void PushFront(Node*& head, Node* node) {
    node->Prev = nullptr;
    node->Next = head;
    if (head) head->Prev = node;
    head = node;
}

// A chunk of kChunkBytes aligned to its size, or nullptr. Under the
// address sanitizer the chunk comes from aligned_alloc, so that the leak
// checker scans what the pool holds.
//
// The chunk is left in small pages, not offered for huge ones: where the
// kernel's free memory is fragmented (a machine with a full page cache),
// a huge-page fault compacts memory first, in the faulting thread, and the
// first load of a process then cost anything from nothing to half a second
// of system time between identical runs; clearing in small pages costs
// about half a millisecond a megabyte, every time. After the first load
// the pool's kept chunks serve every document of up to some 3,000 pages
// without any fault.
char* MapChunk() {
    constexpr size_t n = SmallBlockPool::kChunkBytes;
#ifdef KESTO_POOL_ASAN
    return static_cast<char*>(std::aligned_alloc(n, n));
#else
    // Twice the size, then the unaligned ends cut off.
    void* raw = mmap(nullptr, 2 * n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    char* r = static_cast<char*>(raw);
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(r) + n - 1) & ~(n - 1));
    if (aligned > r) munmap(r, size_t(aligned - r));
    if (char* tail = aligned + n; tail < r + 2 * n) munmap(tail, size_t(r + 2 * n - tail));
    return aligned;
#endif
}

void UnmapChunkMemory(char* p) {
#ifdef KESTO_POOL_ASAN
    POOL_UNPOISON(p, SmallBlockPool::kChunkBytes);
    std::free(p);
#else
    munmap(p, SmallBlockPool::kChunkBytes);
#endif
}

} // namespace

void SmallBlockPool::SpinLock::lock() noexcept {
    while (FHeld.exchange(true, std::memory_order_acquire))
        while (FHeld.load(std::memory_order_relaxed))
            std::this_thread::yield();
}

SmallBlockPool::SmallBlockPool(size_t retainedBytes, Mode mode)
    : FMode(mode), FRetainedChunks(retainedBytes / kChunkBytes) {}

SmallBlockPool::~SmallBlockPool() {
    std::lock_guard<SpinLock> lock(FLock);
    // Every chunk is in one of three places: the open list, the free list,
    // or (all its slabs in use) only reachable through its slabs, which
    // are in the partial lists or full. Full chunks are found through the
    // records of the slabs that are not, so collect from everything held.
    std::vector<char*> chunks;
    for (Chunk* c = FOpenChunks; c; c = c->Next)
        chunks.push_back(reinterpret_cast<char*>(c));
    for (Chunk* c : FFreeChunks)
        chunks.push_back(reinterpret_cast<char*>(c));
    for (Slab* head : FPartial)
        for (Slab* s = head; s; s = s->Next)
            chunks.push_back(Base(s));
    std::sort(chunks.begin(), chunks.end());
    chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
    for (char* c : chunks)
        UnmapChunkMemory(c);
    // Chunks whose slabs are all full are not reachable here: their blocks
    // are still in use, which the pool's owner must not allow.
}

inline SmallBlockPool::Slab* SmallBlockPool::SlabOf(void* block) {
    char* base = Base(block);
    const size_t index = size_t(static_cast<char*>(block) - base) / kSlabBytes;
    return &reinterpret_cast<Chunk*>(base)->Slabs[index];
}

SmallBlockPool::Chunk* SmallBlockPool::TakeChunk() {
    char* mem;
    if (!FFreeChunks.empty()) {
        mem = reinterpret_cast<char*>(FFreeChunks.back());
        FFreeChunks.pop_back();
    } else {
        mem = MapChunk();
        if (!mem) throw std::bad_alloc();
        ++FChunkCount;
    }
    // The records are written anew: a kept chunk may have been read as
    // zero pages by the kernel meanwhile.
    POOL_UNPOISON(mem, sizeof(Chunk));
    auto* chunk = ::new (mem) Chunk();
    POOL_POISON(mem + kHeaderBytes, kChunkBytes - kHeaderBytes);
    chunk->Open = true;
    PushFront(FOpenChunks, chunk);
    return chunk;
}

SmallBlockPool::Slab* SmallBlockPool::NewSlab(size_t cls) {
    Chunk* chunk = FOpenChunks ? FOpenChunks : TakeChunk();
    size_t index = 0;
    while (chunk->Slabs[index].Size != 0)
        ++index;
    Slab* slab = &chunk->Slabs[index];
    slab->Size = uint16_t((cls + 1) * kGranule);
    slab->Bump = index == 0 ? kHeaderBytes : 0;
    slab->End = uint32_t(kSlabBytes);
    slab->FreeList = nullptr;
    slab->Live = 0;
    if (++chunk->UsedSlabs == kSlabsPerChunk) {
        Unlink(FOpenChunks, chunk);
        chunk->Open = false;
    }
    slab->InPartial = true;
    PushFront(FPartial[cls], slab);
    return slab;
}

void SmallBlockPool::ReleaseSlab(Slab* slab) {
    const size_t cls = slab->Size / kGranule - 1;
    if (slab->InPartial) Unlink(FPartial[cls], slab);
    slab->InPartial = false;
    slab->Size = 0;
    Chunk* chunk = reinterpret_cast<Chunk*>(Base(slab));
    const size_t index = size_t(slab - chunk->Slabs);
    char* data = reinterpret_cast<char*>(chunk) + index * kSlabBytes;
    const uint32_t start = index == 0 ? kHeaderBytes : 0;
    POOL_POISON(data + start, kSlabBytes - start);
    --chunk->UsedSlabs;
    if (!chunk->Open) {
        chunk->Open = true;
        PushFront(FOpenChunks, chunk);
    }
    if (chunk->UsedSlabs == 0) ChunkEmptied(chunk);
}

void SmallBlockPool::ChunkEmptied(Chunk* chunk) {
    Unlink(FOpenChunks, chunk);
    chunk->Open = false;
    if (FFreeChunks.size() < FRetainedChunks) {
        FFreeChunks.push_back(chunk);
        return;
    }
    UnmapChunk(chunk);
}

void SmallBlockPool::UnmapChunk(Chunk* chunk) {
    --FChunkCount;
    UnmapChunkMemory(reinterpret_cast<char*>(chunk));
}

void* SmallBlockPool::Slab::Take(SmallBlockPool& pool, size_t cls) {
    Slab* slab = pool.FPartial[cls];
    if (!slab) slab = pool.NewSlab(cls);
    const uint32_t size = slab->Size;
    char* p;
    if (slab->FreeList) {
        p = static_cast<char*>(slab->FreeList);
        POOL_UNPOISON(p, size);
        void* next;
        std::memcpy(&next, p, sizeof next);
        slab->FreeList = next;
    } else {
        p = Base(slab) + size_t(slab - reinterpret_cast<Chunk*>(Base(slab))->Slabs) * kSlabBytes +
            slab->Bump;
        POOL_UNPOISON(p, size);
        slab->Bump += size;
    }
    ++slab->Live;
    if (!slab->FreeList && slab->Bump + size > slab->End) {
        Unlink(pool.FPartial[cls], slab);
        slab->InPartial = false;
    }
    ++pool.FBlocksInUse;
    pool.FBytesInUse += size;
    return p;
}

void SmallBlockPool::Slab::Give(SmallBlockPool& pool, void* block) {
    Slab* slab = SlabOf(block);
    const size_t cls = slab->Size / kGranule - 1;
    std::memcpy(block, &slab->FreeList, sizeof(void*));
    slab->FreeList = block;
    POOL_POISON(block, slab->Size);
    --slab->Live;
    --pool.FBlocksInUse;
    pool.FBytesInUse -= slab->Size;
    if (!slab->InPartial) {
        slab->InPartial = true;
        PushFront(pool.FPartial[cls], slab);
    }
    // An empty slab goes back to its chunk unless it is the only one with
    // room in its class: a block allocated and freed in turn would
    // otherwise take and give back a slab each time.
    if (slab->Live == 0 && (pool.FPartial[cls] != slab || slab->Next)) pool.ReleaseSlab(slab);
}

void SmallBlockPool::Slab::Cache::Flush(size_t cls, uint32_t keep) {
    SmallBlockPool* pool = ProgramPool();
    if (Counts[cls] <= keep || !pool) return;
    std::lock_guard<SpinLock> lock(pool->FLock);
    while (Counts[cls] > keep) {
        void* p = Heads[cls];
        std::memcpy(&Heads[cls], p, sizeof(void*));
        --Counts[cls];
        Give(*pool, p);
    }
}

// A batch of blocks under one hold of the lock, handed out in the order
// Take would hand them out (address order within a slab): a slab's free
// blocks first, then as many new ones from its end as the batch still
// wants, carved in one step.
void SmallBlockPool::Slab::Cache::Refill(SmallBlockPool& pool, size_t cls) {
    void* first = nullptr;
    void* last = nullptr;
    uint32_t n = 0;
    auto append = [&](void* p) {
        if (last)
            std::memcpy(last, &p, sizeof p);
        else
            first = p;
        last = p;
    };
    {
        std::lock_guard<SpinLock> lock(pool.FLock);
        while (n < kBatch) {
            Slab* slab = pool.FPartial[cls];
            if (!slab) {
                try {
                    slab = pool.NewSlab(cls);
                } catch (const std::bad_alloc&) {
                    if (n == 0) throw;
                    break; // the ones taken do
                }
            }
            const uint32_t size = slab->Size;
            uint32_t taken = 0;
            while (n + taken < kBatch && slab->FreeList) {
                char* p = static_cast<char*>(slab->FreeList);
                POOL_UNPOISON(p, size);
                std::memcpy(&slab->FreeList, p, sizeof(void*));
                append(p);
                ++taken;
            }
            if (n + taken < kBatch) {
                char* base =
                    Base(slab) +
                    size_t(slab - reinterpret_cast<Chunk*>(Base(slab))->Slabs) * kSlabBytes;
                const uint32_t fit = (slab->End - slab->Bump) / size;
                const uint32_t carve = std::min(kBatch - n - taken, fit);
                char* p = base + slab->Bump;
                POOL_UNPOISON(p, size_t(carve) * size);
                for (uint32_t i = 0; i < carve; ++i, p += size)
                    append(p);
                slab->Bump += carve * size;
                taken += carve;
            }
            slab->Live += taken;
            pool.FBlocksInUse += taken;
            pool.FBytesInUse += size_t(taken) * size;
            n += taken;
            if (!slab->FreeList && slab->Bump + size > slab->End) {
                Unlink(pool.FPartial[cls], slab);
                slab->InPartial = false;
            }
        }
    }
    void* end = nullptr;
    std::memcpy(last, &end, sizeof end);
    Heads[cls] = first;
    Counts[cls] = n;
}

void* SmallBlockPool::Allocate(size_t bytes) {
    // The common case in a few instructions: a block of the program's pool
    // that the thread has at hand (never in pass-through mode, where the
    // thread holds none).
    if (this == ProgramPool() && bytes - 1 < kMaxBlock) {
        const size_t cls = (bytes - 1) / kGranule;
        Slab::Cache& cache = Slab::ThreadCache();
        if (void* p = cache.Heads[cls]) {
            void* next;
            std::memcpy(&next, p, sizeof next);
            cache.Heads[cls] = next;
            --cache.Counts[cls];
            // The block the next allocation of this class gets is fetched
            // for writing now: a loading reader fills the one it got
            // meanwhile, and the next record or array then finds its cache
            // lines present instead of waiting for memory line by line.
            if (const char* ahead = static_cast<const char*>(next))
                for (size_t off = 0; off < bytes; off += 64)
                    __builtin_prefetch(ahead + off, 1, 3);
            return p;
        }
    }
    return Slab::AllocateSlow(*this, bytes);
}

void* SmallBlockPool::Slab::AllocateSlow(SmallBlockPool& pool, size_t bytes) {
    if (pool.FMode == Mode::kPassThrough) return ::operator new(std::max<size_t>(bytes, 1));
    if (bytes > kMaxBlock) throw std::bad_alloc();
    const size_t cls = bytes == 0 ? 0 : (bytes - 1) / kGranule;
    if (&pool != ProgramPool()) {
        std::lock_guard<SpinLock> lock(pool.FLock);
        return Take(pool, cls);
    }
    Cache& cache = ThreadCache();
    if (!cache.Heads[cls]) cache.Refill(pool, cls);
    void* p = cache.Heads[cls];
    std::memcpy(&cache.Heads[cls], p, sizeof(void*));
    --cache.Counts[cls];
    if (const char* ahead = static_cast<const char*>(cache.Heads[cls]))
        for (size_t off = 0; off < bytes; off += 64)
            __builtin_prefetch(ahead + off, 1, 3);
    return p;
}

void SmallBlockPool::Free(void* block) {
    if (block && this == ProgramPool() && FMode == Mode::kPooled) {
        const size_t cls = SlabOf(block)->Size / kGranule - 1;
        Slab::Cache& cache = Slab::ThreadCache();
        if (cache.Counts[cls] < Slab::Cache::kMax) {
            std::memcpy(block, &cache.Heads[cls], sizeof(void*));
            cache.Heads[cls] = block;
            ++cache.Counts[cls];
            return;
        }
    }
    Slab::FreeSlow(*this, block);
}

void SmallBlockPool::Slab::FreeSlow(SmallBlockPool& pool, void* block) {
    if (!block) return;
    if (pool.FMode == Mode::kPassThrough) {
        ::operator delete(block);
        return;
    }
    if (&pool != ProgramPool()) {
        std::lock_guard<SpinLock> lock(pool.FLock);
        Give(pool, block);
        return;
    }
    const size_t cls = SlabOf(block)->Size / kGranule - 1;
    Cache& cache = ThreadCache();
    std::memcpy(block, &cache.Heads[cls], sizeof(void*));
    cache.Heads[cls] = block;
    if (++cache.Counts[cls] > Cache::kMax) cache.Flush(cls, Cache::kBatch);
}

void SmallBlockPool::Trim() {
    if (FMode == Mode::kPassThrough) return;
    if (this == ProgramPool()) {
        // What this thread holds goes back first; other threads keep theirs.
        Slab::Cache& cache = Slab::ThreadCache();
        for (size_t cls = 0; cls < kClasses; ++cls)
            cache.Flush(cls, 0);
    }
    std::lock_guard<SpinLock> lock(FLock);
    for (Slab*& head : FPartial)
        for (Slab* s = head; s;) {
            Slab* next = s->Next;
            if (s->Live == 0) ReleaseSlab(s);
            s = next;
        }
    for (Chunk* c : FFreeChunks)
        UnmapChunk(c);
    FFreeChunks.clear();
}

SmallBlockPool::Stats SmallBlockPool::GetStats() const {
    std::lock_guard<SpinLock> lock(FLock);
    Stats s;
    s.Chunks = FChunkCount;
    s.FreeChunks = FFreeChunks.size();
    s.BlocksInUse = FBlocksInUse;
    s.BytesInUse = FBytesInUse;
    return s;
}

SmallBlockPool& ParagraphBlockPool() {
#ifdef KESTO_POOL_ASAN
    constexpr auto mode = SmallBlockPool::Mode::kPassThrough;
#else
    constexpr auto mode = SmallBlockPool::Mode::kPooled;
#endif
    // Never destroyed: documents held by static objects are freed after
    // any local static would be.
    static SmallBlockPool* pool = [] {
        auto* made = new SmallBlockPool(kParagraphPoolRetained, mode);
        gParagraphPool.store(made, std::memory_order_release);
        return made;
    }();
    return *pool;
}

void* AllocateArrayBlock(size_t bytes) {
    if (bytes > SmallBlockPool::kMaxBlock) return std::malloc(bytes);
    SmallBlockPool* pool = ProgramPool();
    try {
        return (pool ? *pool : ParagraphBlockPool()).Allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void FreeArrayBlock(void* block, size_t bytes) {
    if (bytes > SmallBlockPool::kMaxBlock) {
        std::free(block);
        return;
    }
    SmallBlockPool* pool = ProgramPool();
    (pool ? *pool : ParagraphBlockPool()).Free(block);
}

void* ResizeArrayBlock(void* block, size_t oldBytes, size_t bytes, size_t keep) {
    constexpr size_t kMax = SmallBlockPool::kMaxBlock;
    // Trimming a paragraph's arrays by a few elements often stays in the
    // block's class: a copy there would free nothing. Growing always moves:
    // the block may be only as large as asked for (the sanitizer's pool
    // hands out exact sizes).
    if (block && bytes <= oldBytes && SameArrayBlockClass(oldBytes, bytes)) return block;
    if (oldBytes > kMax && bytes > kMax) {
        // Growing goes through realloc, which extends the block in place
        // where it can. Shrinking copies into a new block of the exact size
        // and frees the old one whole: realloc would split the tail off as
        // a small free chunk that the allocator seldom hands out again.
        // When memory is too short for the copy, the block shrinks in place
        // after all: a trim must not fail where it frees memory.
        if (bytes >= oldBytes) return std::realloc(block, bytes);
        void* fresh = std::malloc(bytes);
        if (!fresh) return std::realloc(block, bytes);
        std::memcpy(fresh, block, std::min(keep, bytes));
        std::free(block);
        return fresh;
    }
    // A block of another size class: the pool's blocks never grow in place.
    void* fresh = AllocateArrayBlock(bytes);
    if (!fresh) return nullptr;
    std::memcpy(fresh, block, std::min({keep, bytes, oldBytes}));
    FreeArrayBlock(block, oldBytes);
    return fresh;
}

} // namespace verbora
