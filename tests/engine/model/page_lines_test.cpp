// The two forms of a page's line records: packing keeps every field of
// every record of the storage, also records no one would predict, and the
// safe point packs the pages used longest ago.
#include "engine/model/char_pos_array.h"
#include "engine/model/page_lines.h"
#include "page_lines_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace verbora;
using verbora::testing::StoredLines;

namespace {

using Rec = TWPVirtPageImageLineRef;

TParagraph* Par(uintptr_t a) {
    return reinterpret_cast<TParagraph*>(a);
}

bool Same(const std::vector<Rec>& a, const std::vector<Rec>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Rec)) == 0);
}

// A page of `recs`, `count` of them in use (all when negative).
void Fill(TWPVirtPageLines& page, const std::vector<Rec>& recs, int32_t count = -1) {
    for (const Rec& r : recs)
        page.AppendLine(r);
    page.SetLineCount(count < 0 ? int32_t(recs.size()) : count);
}

// Lines of text: the next paragraph 200 bytes on, each line below the one
// before and chained to it.
std::vector<Rec> TextLines(int n, uintptr_t first = 0x7f0000001000u) {
    std::vector<Rec> recs;
    int32_t y = 96;
    for (int i = 0; i < n; ++i) {
        Rec r;
        r.Par = Par(first + uintptr_t(i / 2) * 200);
        r.LineNr = uint16_t(i % 2);
        r.x = 567;
        r.w = 3000 + (i * 37) % 400;
        r.Y = y;
        r.h = 53;
        r.extrah = 8;
        r.tybase = 42;
        r.NextLineNr = uint16_t(i + 1 < n ? i + 1 : 0);
        r.lineflags = i == 0 ? 0x8000u : 0;
        y += r.h + r.extrah;
        recs.push_back(r);
    }
    return recs;
}

// Records no prediction meets: every field at its extremes, addresses of
// every kind, paragraphs going back, broken chains.
std::vector<Rec> OddLines() {
    const uintptr_t addresses[] = {0,
                                   0x7f0000001000u,
                                   0x7f0000000f38u,
                                   0x00007FFFFFFFF000u,
                                   0x0000000100000008u,
                                   0xFFFF800000000000u,
                                   0xFFFFFFFFFFFFFFF8u};
    const int32_t ints[] = {0, -1, 1, INT32_MIN, INT32_MAX, 65535, -65536};
    const uint16_t shorts[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF};
    std::vector<Rec> recs;
    for (size_t i = 0; i < 40; ++i) {
        Rec r;
        r.Par = Par(addresses[i % std::size(addresses)]);
        r.LineNr = shorts[(i * 3) % std::size(shorts)];
        r.lineflags = i % 3 ? 0xFFFFFFFFu : uint32_t(1u << (i % 32));
        r.txoff = ints[i % std::size(ints)];
        r.x = ints[(i + 1) % std::size(ints)];
        r.Y = ints[(i + 2) % std::size(ints)];
        r.w = ints[(i + 3) % std::size(ints)];
        r.h = ints[(i + 4) % std::size(ints)];
        r.table_col = shorts[i % std::size(shorts)];
        r.extrah = shorts[(i + 1) % std::size(shorts)];
        r.tybase = shorts[(i + 2) % std::size(shorts)];
        r.NextLineNr = shorts[(i + 4) % std::size(shorts)];
        recs.push_back(r);
    }
    // A default record amid the others, and one that differs from it in
    // a single field.
    recs.insert(recs.begin() + 7, Rec{});
    Rec one;
    one.extrah = 1;
    recs.insert(recs.begin() + 8, one);
    return recs;
}

std::vector<Rec> RandomLines(unsigned seed, int n) {
    std::mt19937 gen(seed);
    std::vector<Rec> recs = TextLines(n);
    for (Rec& r : recs) {
        // Some records of a text, some changed a little, some at random.
        const unsigned what = gen() % 4;
        if (what == 1) {
            r.x += int32_t(gen() % 50);
            r.table_col = uint16_t(gen() % 4);
            r.lineflags |= WPLineFlagFrame;
        } else if (what == 2) {
            unsigned char bytes[sizeof(Rec)];
            for (unsigned char& b : bytes)
                b = static_cast<unsigned char>(gen());
            std::memcpy(&r, bytes, sizeof r);
            r.Par = Par(uintptr_t(gen()) << 4); // an address of the platform
        }
    }
    return recs;
}

// The live budget for one test.
class BudgetScope {
public:
    explicit BudgetScope(size_t bytes) : FWas(WPPageLinesLiveBudget()) {
        WPPageLinesLiveBudget() = bytes;
    }
    ~BudgetScope() { WPPageLinesLiveBudget() = FWas; }

private:
    size_t FWas;
};

} // namespace

TEST(PageLinesPacking, EveryFieldOfEveryRecordComesBack) {
    std::vector<Rec> beyond = TextLines(30);
    // A chain of lines with a default record amid it: the records after it
    // are still linked by their index.
    std::vector<Rec> gap = TextLines(20);
    gap[10] = Rec{};
    const struct {
        const char* name;
        std::vector<Rec> recs;
        int32_t count;
    } pages[] = {
        {"lines of text", TextLines(55), -1},
        {"one line", TextLines(1), -1},
        {"odd records", OddLines(), -1},
        {"a default record amid a chain", gap, -1},
        {"random 1", RandomLines(1, 200), -1},
        {"random 2", RandomLines(2, 700), -1},
        // Records beyond the count stay as they were: a cut-back page
        // counts them in again.
        {"records beyond the count", beyond, 12},
        {"no record in use", beyond, 0},
    };
    for (const auto& c : pages) {
        SCOPED_TRACE(c.name);
        TWPVirtPageLines page;
        Fill(page, c.recs, c.count);
        const int32_t count = page.LineCount(), cap = page.LineCapacity();
        const std::vector<Rec> before = StoredLines(page);
        ASSERT_FALSE(page.LinesPacked());
        page.PackLines();
        ASSERT_TRUE(page.LinesPacked());
        // The count and the storage are answered in the packed form.
        EXPECT_EQ(page.LineCount(), count);
        EXPECT_EQ(page.LineCapacity(), cap);
        EXPECT_TRUE(page.LinesPacked());
        EXPECT_LT(page.LineHeapBytes(), size_t(cap) * sizeof(Rec));
        // A copy of the packed page unpacks the same.
        TWPVirtPageLines copy(page);
        EXPECT_TRUE(copy.LinesPacked());
        EXPECT_TRUE(Same(StoredLines(page), before));
        EXPECT_FALSE(page.LinesPacked());
        EXPECT_EQ(page.LineCount(), count);
        EXPECT_EQ(page.LineCapacity(), cap);
        EXPECT_TRUE(Same(StoredLines(copy), before));
    }
}

TEST(PageLinesPacking, TextTakesFewBytesALine) {
    TWPVirtPageLines page;
    Fill(page, TextLines(55));
    page.PackLines();
    // A line takes the byte of flags and its width's difference (two
    // bytes); the first line is written out whole (some 20 bytes).
    EXPECT_LE(page.LineHeapBytes(), 8 + 24 + 3 * size_t(page.LineCapacity()));
}

TEST(PageLinesPacking, ChangesOfAPackedPageWorkOnItsRecords) {
    const std::vector<Rec> base = TextLines(40);
    Rec extra = OddLines()[3];
    using Change = std::pair<const char*, std::function<void(TWPVirtPageLines&)>>;
    const Change changes[] = {
        {"append", [&](TWPVirtPageLines& p) { p.AppendLine(extra); }},
        {"append beyond the storage",
         [&](TWPVirtPageLines& p) {
             for (int i = 0; i < 300; ++i)
                 p.AppendLine(extra);
         }},
        {"reserve", [](TWPVirtPageLines& p) { p.ReserveLines(p.LineCapacity() + 17); }},
        {"cut back and append",
         [&](TWPVirtPageLines& p) {
             p.SetLineCount(5);
             p.AppendLine(extra);
         }},
        {"change a record", [&](TWPVirtPageLines& p) { p.LineAt(7)->Y += 11; }},
        {"total height",
         [](TWPVirtPageLines& p) { p.LineAt(0)->extrah = uint16_t(p.GetLineTotalHeight(3)); }},
        {"copy over",
         [&](TWPVirtPageLines& p) {
             TWPVirtPageLines other;
             Fill(other, RandomLines(3, 20));
             p = other;
         }},
        {"move away", [](TWPVirtPageLines& p) { TWPVirtPageLines gone(std::move(p)); }},
        {"move over",
         [](TWPVirtPageLines& p) {
             TWPVirtPageLines other;
             Fill(other, TextLines(3));
             other.PackLines();
             p = std::move(other);
         }},
    };
    for (const auto& [name, apply] : changes) {
        SCOPED_TRACE(name);
        TWPVirtPageLines live, packed;
        Fill(live, base);
        Fill(packed, base);
        packed.PackLines();
        apply(live);
        apply(packed);
        EXPECT_EQ(packed.LineCount(), live.LineCount());
        EXPECT_EQ(packed.LineCapacity(), live.LineCapacity());
        EXPECT_TRUE(Same(StoredLines(packed), StoredLines(live)));
    }
}

TEST(PageLinesPacking, SafePointPacksThePagesUsedLongestAgoButNeverTheLast) {
    ASSERT_EQ(WPPageLinesLiveBytes(), 0u) << "the other tests leave no page behind";
    const size_t packedBefore = WPPageLinesPackedCount();
    {
        std::vector<TWPVirtPageLines> pages(4);
        for (TWPVirtPageLines& p : pages)
            Fill(p, TextLines(50));
        const size_t all = WPPageLinesLiveBytes();
        ASSERT_GT(all, 4 * 50 * sizeof(Rec));
        {
            // Nested in a layout run, a paint run's safe point leaves all.
            BudgetScope none(0);
            TWPCharPosWork outer, inner;
            WPPageLinesSafePoint();
            for (const TWPVirtPageLines& p : pages)
                EXPECT_FALSE(p.LinesPacked());
        }
        // Page 0 was read last: it is used, page 1 was used longest ago.
        EXPECT_EQ(pages[0].LineAt(3)->LineNr, 1);
        {
            // Room for two pages.
            BudgetScope two(all / 2);
            WPPageLinesSafePoint();
            EXPECT_TRUE(pages[1].LinesPacked());
            EXPECT_TRUE(pages[2].LinesPacked());
            EXPECT_FALSE(pages[3].LinesPacked());
            EXPECT_FALSE(pages[0].LinesPacked());
            EXPECT_EQ(WPPageLinesPackedCount(), packedBefore + 2);
            EXPECT_LE(WPPageLinesLiveBytes(), all / 2);
        }
        {
            BudgetScope none(0);
            WPPageLinesSafePoint();
            EXPECT_TRUE(pages[3].LinesPacked());
            EXPECT_FALSE(pages[0].LinesPacked()) << "the page used last stays live";
            // Counting does not unpack; reading does, and makes it the last.
            EXPECT_EQ(pages[1].LineCount(), 50);
            EXPECT_TRUE(pages[1].LinesPacked());
            Rec r;
            ASSERT_TRUE(pages[1].GetLine(49, r));
            EXPECT_FALSE(pages[1].LinesPacked());
            WPPageLinesSafePoint();
            EXPECT_TRUE(pages[0].LinesPacked());
            EXPECT_FALSE(pages[1].LinesPacked());
        }
        for (TWPVirtPageLines& p : pages)
            EXPECT_TRUE(Same(StoredLines(p), [] {
                TWPVirtPageLines fresh;
                Fill(fresh, TextLines(50));
                return StoredLines(fresh);
            }()));
    }
    EXPECT_EQ(WPPageLinesLiveBytes(), 0u);
    EXPECT_EQ(WPPageLinesPackedCount(), packedBefore);
}

// Whether a used record has a flag: the same answer packed as live, after
// changes that set a flag, clear it, cut the count back below it or take
// records beyond it in again; a packed page none of whose records has the
// flag answers without unpacking.
TEST(PageLinesPacking, AFlaggedLineIsFoundPackedAsLive) {
    constexpr uint32_t kFlag = 0x2000000, kOther = 0x8000;
    using Change = std::pair<const char*, std::function<void(TWPVirtPageLines&)>>;
    const Change changes[] = {
        {"none", [](TWPVirtPageLines&) {}},
        {"flag set", [](TWPVirtPageLines& p) { p.LineAt(20)->lineflags |= kFlag; }},
        {"flag set, count cut below it",
         [](TWPVirtPageLines& p) {
             p.LineAt(20)->lineflags |= kFlag;
             p.SetLineCount(10);
         }},
        {"flag beyond the count taken in",
         [](TWPVirtPageLines& p) {
             p.LineAt(20)->lineflags |= kFlag;
             p.SetLineCount(10);
             p.PackLines();
             p.SetLineCount(30);
         }},
        {"flag set and cleared",
         [](TWPVirtPageLines& p) {
             p.LineAt(20)->lineflags |= kFlag;
             p.PackLines();
             p.LineAt(20)->lineflags &= ~kFlag;
         }},
        {"flagged line appended",
         [](TWPVirtPageLines& p) {
             Rec r = TextLines(1)[0];
             r.lineflags = kFlag;
             p.AppendLine(r);
         }},
    };
    for (const auto& [name, apply] : changes) {
        SCOPED_TRACE(name);
        TWPVirtPageLines live, packed;
        Fill(live, TextLines(40));
        Fill(packed, TextLines(40));
        apply(live);
        apply(packed);
        packed.PackLines();
        const bool flagged = live.AnyLineFlagged(kFlag);
        EXPECT_EQ(packed.AnyLineFlagged(kFlag), flagged);
        // Without the flag anywhere in its storage the page stays packed.
        const std::vector<Rec> stored = StoredLines(live);
        const bool inStorage = std::any_of(stored.begin(), stored.end(),
                                           [](const Rec& r) { return r.lineflags & kFlag; });
        EXPECT_EQ(packed.LinesPacked(), !inStorage);
        // The first line's own flag is found too.
        EXPECT_TRUE(packed.AnyLineFlagged(kOther));
        EXPECT_TRUE(Same(StoredLines(packed), StoredLines(live)));
    }
    TWPVirtPageLines empty;
    EXPECT_FALSE(empty.AnyLineFlagged(kFlag));
}
