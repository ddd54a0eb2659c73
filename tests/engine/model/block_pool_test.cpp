/*
 * Tests a pool for small memory blocks, first alone, then shared by several threads, and finally
 * beneath the array classes that take their storage from it. Blocks are filled with a byte pattern
 * and checked before they are freed, so that overlapping blocks or bookkeeping written into a live
 * one shows up as a broken pattern. The pool's statistics then tell whether everything came back.
 * The tests build pools of their own, except for the one on the program's pool, which has to
 * compare with the count it found at the start.
 */
#include "engine/model/block_pool.h"
#include "engine/model/compact_array.h"
#include "engine/model/text_array.h"
#include "engine/model/uniform_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro for the address sanitizer, while Clang is asked through __has_feature. That
// question stands in a nested condition because a preprocessor that lacks it could not parse the
// call.
#define POOL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_TEST_ASAN 1
#endif
#endif
#ifdef POOL_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace verbora {
namespace {

constexpr size_t kChunk = SmallBlockPool::kChunkBytes;

// The size is the one asked for, not the rounded one, so the pattern covers exactly the bytes the
// caller may use. The struct does not own the memory; a test has to free p itself.
struct Block {
    unsigned char* p;
    size_t size;
    unsigned char fill;
};

void Fill(const Block& b) {
    std::memset(b.p, b.fill, b.size);
}

// Finds damage only where the foreign byte differs from the fill, which is why neighbouring blocks
// get different fill values.
bool Intact(const Block& b) {
    return std::all_of(b.p, b.p + b.size, [&](unsigned char c) { return c == b.fill; });
}

TEST(SmallBlockPoolTest, BlocksOfEverySizeAreAlignedSeparateAndReused) {
    // Nothing is retained here, so chunks that become free are not kept for later.
    SmallBlockPool pool(0);
    std::vector<Block> blocks;
    for (size_t size :
         {size_t(1), size_t(7), size_t(8), size_t(9), size_t(100), size_t(206), size_t(248),
          size_t(255), size_t(256), size_t(257), size_t(511), size_t(512)})
        for (int i = 0; i < 50; ++i) {
            Block b{static_cast<unsigned char*>(pool.Allocate(size)), size,
                    static_cast<unsigned char>(blocks.size())};
            // Even a block of one byte starts at a multiple of 8.
            ASSERT_EQ(reinterpret_cast<uintptr_t>(b.p) % 8, 0u) << size;
            Fill(b);
            blocks.push_back(b);
        }
    for (const Block& b : blocks)
        EXPECT_TRUE(Intact(b)) << b.size;
    EXPECT_EQ(pool.GetStats().BlocksInUse, blocks.size());
    // Blocks are counted with their size rounded up to a multiple of 8: 9 becomes 16, 206 becomes
    // 208 and 257 becomes 264. The twelve sizes add up to 2400, which makes 120000 bytes for 50 of
    // each.
    EXPECT_EQ(pool.GetStats().BytesInUse,
              size_t(50 * (8 + 8 + 8 + 16 + 104 + 208 + 248 + 256 + 256 + 264 + 512 + 512)));
    // The block freed last is the next one of its size.
    unsigned char* again = blocks[130].p;
    // Since the same address comes back, the entry in blocks stays valid and the loop below frees
    // it just once.
    pool.Free(again);
    EXPECT_EQ(pool.Allocate(blocks[130].size), again);
    for (const Block& b : blocks)
        pool.Free(b.p);
    EXPECT_EQ(pool.GetStats().BlocksInUse, 0u);
    EXPECT_EQ(pool.GetStats().BytesInUse, 0u);
    pool.Free(nullptr);
}

TEST(SmallBlockPoolTest, WhollyFreeChunksAreKeptUpToTheCapAndGivenBackBeyond) {
    // The limit is given in bytes but works in whole chunks, so 2 * kChunk + 100 keeps two of
    // them.
    struct Case {
        size_t retained;
        size_t keptChunks;
    };
    // An upper bound, as a chunk may hold fewer blocks than its plain size suggests. The checks
    // below therefore ask for at least five chunks and take the real number from the statistics.
    const size_t perChunk = kChunk / 512;
    for (const Case c :
         {Case{0, 0}, Case{kChunk, 1}, Case{2 * kChunk + 100, 2}, Case{100 * kChunk, 100}}) {
        SmallBlockPool pool(c.retained);
        std::vector<void*> blocks;
        // Five chunks' worth of the largest blocks.
        for (size_t i = 0; i < 5 * perChunk; ++i)
            blocks.push_back(pool.Allocate(512));
        EXPECT_GE(pool.GetStats().Chunks, 5u);
        const size_t used = pool.GetStats().Chunks;
        for (void* p : blocks)
            pool.Free(p);
        const auto stats = pool.GetStats();
        // One of the used chunks still belongs to the empty slab, so at most used - 1 can be free.
        // With six chunks in use, a cap of two would leave 2 and a cap of a hundred would leave 5.
        EXPECT_EQ(stats.FreeChunks, std::min(c.keptChunks, used - 1)) << c.retained;
        // One empty slab stays with its size class, so one chunk may be
        // held beside the kept ones.
        EXPECT_LE(stats.Chunks, stats.FreeChunks + 1) << c.retained;
        // The next document takes the kept chunks first.
        blocks.clear();
        for (size_t i = 0; i < 2 * perChunk; ++i)
            blocks.push_back(pool.Allocate(512));
        // Two chunks' worth of blocks can spill into a third chunk. Beyond that, the pool may not
        // grow past what it already held.
        EXPECT_LE(pool.GetStats().Chunks, std::max<size_t>(stats.Chunks, 3)) << c.retained;
        for (void* p : blocks)
            pool.Free(p);
        // Trim ignores the cap and also gives back the chunk of the empty slab, so nothing
        // remains.
        pool.Trim();
        EXPECT_EQ(pool.GetStats().Chunks, 0u) << c.retained;
    }
}

TEST(SmallBlockPoolTest, BlocksFreedInAnyOrderKeepTheOthersIntact) {
    SmallBlockPool pool(kChunk);
    // The fixed seed repeats the same sequence on every run, so a failing round can be reached
    // again.
    std::mt19937 random(7);
    std::vector<Block> live;
    for (int round = 0; round < 20000; ++round) {
        // About two rounds in three allocate, so the set of live blocks keeps growing while frees
        // hit it at random places.
        if (live.empty() || random() % 3 != 0) {
            const size_t size = 1 + random() % SmallBlockPool::kMaxBlock;
            Block b{static_cast<unsigned char*>(pool.Allocate(size)), size,
                    static_cast<unsigned char>(random())};
            Fill(b);
            live.push_back(b);
        } else {
            const size_t i = random() % live.size();
            ASSERT_TRUE(Intact(live[i])) << round;
            pool.Free(live[i].p);
            // The last block fills the gap, which saves moving the rest; the order of live blocks
            // does not matter.
            live[i] = live.back();
            live.pop_back();
        }
    }
    for (const Block& b : live) {
        EXPECT_TRUE(Intact(b));
        pool.Free(b.p);
    }
    EXPECT_EQ(pool.GetStats().BlocksInUse, 0u);
}

// Each thread frees the blocks the next one made, checking them first:
// the count of broken blocks each thread found.
std::vector<int> FreeEachOthers(SmallBlockPool& pool, const std::vector<std::vector<Block>>& made) {
    const size_t n = made.size();
    std::vector<int> broken(n, 0);
    std::vector<std::thread> threads;
    // A list is read by exactly one thread and a counter is written by exactly one, so neither
    // needs a lock. Only the pool itself is shared.
    for (size_t t = 0; t < n; ++t)
        threads.emplace_back([&, t] {
            for (const Block& b : made[(t + 1) % n]) {
                if (!Intact(b)) ++broken[t];
                pool.Free(b.p);
            }
        });
    for (auto& th : threads)
        th.join();
    return broken;
}

TEST(SmallBlockPoolTest, ThreadsAllocateAndFreeEachOthersBlocks) {
    SmallBlockPool pool(kChunk);
    constexpr int kThreads = 4;
    constexpr int kBlocks = 20000;
    // The outer vector has its full size before the threads start. Each thread appends only to its
    // own inner vector, so the outer one never moves under them.
    std::vector<std::vector<Block>> made(kThreads);
    auto make = [&](int t) {
        std::mt19937 random{unsigned(t)};
        for (int i = 0; i < kBlocks; ++i) {
            const size_t size = 1 + random() % SmallBlockPool::kMaxBlock;
            Block b{static_cast<unsigned char*>(pool.Allocate(size)), size,
                    static_cast<unsigned char>(t * 31 + i)};
            Fill(b);
            made[size_t(t)].push_back(b);
            // Some die young, on the thread that made them.
            if (i % 4 == 0) {
                pool.Free(made[size_t(t)].back().p);
                made[size_t(t)].pop_back();
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(make, t);
    // The joins have to come before the lists are read, as they make the blocks written by the
    // threads visible here.
    for (auto& th : threads)
        th.join();
    threads.clear();
    EXPECT_EQ(FreeEachOthers(pool, made), std::vector<int>(kThreads, 0));
    EXPECT_EQ(pool.GetStats().BlocksInUse, 0u);
}

// The program's pool, where each thread keeps blocks at hand (outside the
// sanitizer build; there it hands blocks to operator new). Blocks made on
// one thread and freed on another, more than a thread keeps, and a thread
// that ends with blocks at hand: nothing is lost or handed out twice.
TEST(SmallBlockPoolTest, TheProgramsPoolServesThreadsThatFreeEachOthersBlocks) {
    SmallBlockPool& pool = ParagraphBlockPool();
    pool.Trim();
    // Other parts of the program may hold blocks from this pool, so the test expects to return to
    // this number and not to zero.
    const size_t inUse = pool.GetStats().BlocksInUse;
    constexpr int kThreads = 4;
    constexpr int kBlocks = 5000;
    std::vector<std::vector<Block>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i) {
                // Sizes run from 1 to 300 and differ between the threads, so several size classes
                // are in use at once.
                const size_t size = size_t(1 + (i * 37 + t * 11) % 300);
                Block b{static_cast<unsigned char*>(pool.Allocate(size)), size,
                        static_cast<unsigned char>(t * 61 + i)};
                Fill(b);
                made[size_t(t)].push_back(b);
            }
        });
    for (auto& th : threads)
        th.join();
    threads.clear();
    std::vector<unsigned char*> all;
    for (const auto& list : made)
        for (const Block& b : list)
            all.push_back(b.p);
    // All the blocks are still live at this point, so no address may occur twice. Sorting puts
    // equal addresses side by side, where adjacent_find sees them.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a block handed out twice";
    EXPECT_EQ(FreeEachOthers(pool, made), std::vector<int>(kThreads, 0));
    // The threads have ended: what they kept at hand went back.
    pool.Trim();
    EXPECT_EQ(pool.GetStats().BlocksInUse, inUse);
}

#ifdef POOL_TEST_ASAN
TEST(SmallBlockPoolTest, FreeBlocksArePoisonedUnderTheAddressSanitizer) {
    SmallBlockPool pool(kChunk);
    auto* p = static_cast<unsigned char*>(pool.Allocate(40));
    auto* q = static_cast<unsigned char*>(pool.Allocate(40));
    EXPECT_FALSE(__asan_region_is_poisoned(p, 40));
    pool.Free(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    // The last byte of the 40 asked for; the whole block has to be closed to access, not only its
    // start.
    EXPECT_TRUE(__asan_address_is_poisoned(p + 39));
    // Never handed out yet.
    EXPECT_TRUE(__asan_address_is_poisoned(q + 40 + 40));
    pool.Free(q);
}
#endif

// The arrays' blocks cross the pool's largest size both ways; under the
// sanitizer a block freed the other way than it was allocated is an
// allocation-deallocation mismatch.
TEST(SmallBlockPoolTest, ArraysGrowAndShrinkAcrossThePoolsLargestBlock) {
    // With 16-bit elements, 253 to 255 of them take 506 to 510 bytes, close to the pool's largest
    // block of 512. 300 take 600 bytes and shrink to 300 when halved, so that storage moves back
    // from the general heap into the pool. The 32-bit array passes the limit at smaller counts.
    for (size_t n : {size_t(1), size_t(5), size_t(100), size_t(253), size_t(254), size_t(255),
                     size_t(300), size_t(1000)}) {
        TWPTextArray text;
        TWPUniformArray<uint32_t> attr;
        TWPCompactArray<uint16_t> entries;
        for (size_t i = 0; i < n; ++i) {
            text.push_back(char16_t('a' + i % 26));
            attr.push_back(uint32_t(i));
            entries.push_back(uint16_t(i));
        }
        text.shrink_to_fit();
        attr.shrink_to_fit();
        entries.shrink_to_fit();
        // Resizing alone need not release storage; the shrink after it is what asks for a smaller
        // block. For n = 1 the arrays become empty.
        text.resize(n / 2);
        text.shrink_to_fit();
        attr.resize(n / 2);
        attr.shrink_to_fit();
        entries.resize(n / 2);
        entries.shrink_to_fit();
        ASSERT_EQ(text.size(), n / 2);
        for (size_t i = 0; i < n / 2; ++i) {
            EXPECT_EQ(std::as_const(text)[i], char16_t('a' + i % 26)) << n;
            EXPECT_EQ(std::as_const(attr)[i], uint32_t(i)) << n;
            EXPECT_EQ(entries[i], uint16_t(i)) << n;
        }
        TWPTextArray copy = text;
        // Growing the copy must keep the old elements, leave the source array as it was and fill
        // the new places with zero.
        copy.resize(n * 3);
        for (size_t i = 0; i < n / 2; ++i)
            EXPECT_EQ(std::as_const(copy)[i], std::as_const(text)[i]) << n;
        EXPECT_EQ(std::as_const(copy)[n * 3 - 1], u'\0') << n;
    }
}

} // namespace
} // namespace verbora
