#pragma once
// SmallBlockPool: the memory of paragraph records and of the small heap
// blocks of their per-character arrays.
//
// Loading a document makes one record and one or two text blocks per
// paragraph, hundreds of thousands of them. From the general allocator
// each new page of them costs a page fault on first write, and freeing a
// document hands the pages back to the system, so the next document faults
// them in again. The pool carves blocks of one size each from 64 KiB slabs
// inside 2 MiB chunks; freed blocks wait on their slab's free list
// for the next document, and chunks that fall wholly free are kept up to a
// cap and given back beyond it.
//
// Blocks are 1 to kMaxBlock bytes, 8-byte aligned. The pool is thread-safe
// (documents are loaded off the GUI thread and freed on it). Under the
// address sanitizer the program's pool hands every block to operator new, so
// that use after free and leaks of paragraphs are still reported; a pool
// made with Mode::kPooled there poisons its free blocks instead.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace verbora {

class SmallBlockPool {
public:
    static constexpr size_t kGranule = 8;
    static constexpr size_t kMaxBlock = 512;
    static constexpr size_t kClasses = kMaxBlock / kGranule;
    static constexpr size_t kChunkBytes = size_t(2) << 20;
    static constexpr size_t kSlabBytes = size_t(64) << 10;
    static constexpr size_t kSlabsPerChunk = kChunkBytes / kSlabBytes;

    enum class Mode { kPooled, kPassThrough };

    struct Stats {
        size_t Chunks = 0;     // chunks held, in use or free
        size_t FreeChunks = 0; // of these, wholly free (kept for reuse)
        size_t BlocksInUse = 0;
        size_t BytesInUse = 0; // the blocks' sizes rounded to their class
    };

    // `retainedBytes`: how much of wholly free chunks the pool keeps for
    // reuse (rounded down to whole chunks).
    explicit SmallBlockPool(size_t retainedBytes, Mode mode = Mode::kPooled);
    // Gives every chunk back. Blocks still in use are lost with them, so
    // a pool outlives everything allocated from it.
    ~SmallBlockPool();
    SmallBlockPool(const SmallBlockPool&) = delete;
    SmallBlockPool& operator=(const SmallBlockPool&) = delete;

    // A block of `bytes` (1 to kMaxBlock). Throws std::bad_alloc when no
    // memory is left.
    void* Allocate(size_t bytes);
    // A block of this pool; nullptr does nothing.
    void Free(void* block);
    // Gives back every wholly free chunk, whatever the cap.
    void Trim();
    Stats GetStats() const;
    Mode PoolMode() const { return FMode; }

private:
    struct Slab;
    struct Chunk;
    static const uint32_t kHeaderBytes;

    Slab* NewSlab(size_t cls);
    void ReleaseSlab(Slab* slab);
    Chunk* TakeChunk();
    void ChunkEmptied(Chunk* chunk);
    void UnmapChunk(Chunk* chunk);
    static Slab* SlabOf(void* block);

    // A spin lock: every hold is a few dozen instructions, and loading
    // takes it for each paragraph, where a mutex's second atomic operation
    // would show.
    class SpinLock {
    public:
        void lock() noexcept;
        void unlock() noexcept { FHeld.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> FHeld{false};
    };
    mutable SpinLock FLock;
    const Mode FMode;
    const size_t FRetainedChunks;
    // Per size class, the slabs with room (a doubly linked list).
    Slab* FPartial[kClasses] = {};
    // Chunks with slabs not given to a class yet (doubly linked).
    Chunk* FOpenChunks = nullptr;
    // Wholly free chunks kept for reuse.
    std::vector<Chunk*> FFreeChunks;
    size_t FChunkCount = 0;
    size_t FBlocksInUse = 0;
    size_t FBytesInUse = 0;
};

// The pool of the program's paragraphs: records and array blocks up to
// SmallBlockPool::kMaxBlock bytes.
SmallBlockPool& ParagraphBlockPool();

// What the paragraph arrays allocate their heap blocks with: the paragraph
// pool for blocks up to SmallBlockPool::kMaxBlock bytes, malloc above.
// AllocateArrayBlock returns nullptr when memory runs out. FreeArrayBlock
// must be given the size the block was allocated with.
void* AllocateArrayBlock(size_t bytes);
void FreeArrayBlock(void* block, size_t bytes);
// The block resized from `oldBytes` to `bytes`, keeping the first `keep`
// bytes; nullptr when memory runs out (the old block is then still valid).
// A block shrunk within its size class of the pool is kept as it is.
void* ResizeArrayBlock(void* block, size_t oldBytes, size_t bytes, size_t keep);
// True when blocks of both sizes come from one size class of the pool: a
// block of the one serves for the other, so shrinking it moves nothing.
inline bool SameArrayBlockClass(size_t a, size_t b) {
    constexpr size_t g = SmallBlockPool::kGranule;
    return a > 0 && b > 0 && a <= SmallBlockPool::kMaxBlock && b <= SmallBlockPool::kMaxBlock &&
           (a - 1) / g == (b - 1) / g;
}

} // namespace verbora
