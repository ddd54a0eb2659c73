/*
 * Checks which request fields decide whether a cached font entry is reused. Both tests start from
 * the same base request, put entries into the font cache of a TWPRTFProps and look them up with a
 * separate request object. The first changes one field at a time and watches the result and the
 * usage counters; the second stores entries with equal keys and checks their hashes and which one
 * is found.
 */
#include "engine/layout/font_cache.h"
#include "engine/model/rtf_props.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace verbora;

namespace {

// Fields not set here keep the defaults of TWPFontCacheInput, so a case must change its field to a
// value other than the one here or the default.
TWPFontCacheInput BaseRequest() {
    TWPFontCacheInput in;
    in.Resolution = 600;
    in.Font = 3;
    in.DefCharSet = 1;
    in.AFontSize = 1100;
    in.Size = 1100;
    in.CurrFontHeight = -92;
    return in;
}

} // namespace

TEST(FontCacheObject, KeyFieldsDecideTheEntry) {
    struct Case {
        const char* what;
        std::function<void(TWPFontCacheInput&)> change;
        bool sameEntry;
    };
    // AFontSize and Size both start at 1100, but only Size belongs to the key: 1400 in AFontSize
    // still hits, 935 in Size misses.
    const Case cases[] = {
        {"Spacing", [](TWPFontCacheInput& i) { i.Spacing = 20; }, true},
        {"Capitalisation", [](TWPFontCacheInput& i) { i.Capitalisation = 2; }, true},
        {"AFontSize", [](TWPFontCacheInput& i) { i.AFontSize = 1400; }, true},
        {"CurrFontHeight", [](TWPFontCacheInput& i) { i.CurrFontHeight = -61; }, true},
        {"IsHidden", [](TWPFontCacheInput& i) { i.IsHidden = true; }, true},
        {"Resolution", [](TWPFontCacheInput& i) { i.Resolution = 96; }, false},
        {"Font", [](TWPFontCacheInput& i) { i.Font = 4; }, false},
        {"Size", [](TWPFontCacheInput& i) { i.Size = 935; }, false},
        {"DefCharSet", [](TWPFontCacheInput& i) { i.DefCharSet = 2; }, false},
        {"IsBold", [](TWPFontCacheInput& i) { i.IsBold = true; }, false},
        {"IsItalic", [](TWPFontCacheInput& i) { i.IsItalic = true; }, false},
        {"IsSuperOrSub", [](TWPFontCacheInput& i) { i.IsSuperOrSub = true; }, false},
    };
    for (const Case& c : cases) {
        TWPRTFProps props;
        TWPCacheList& cache = *props.FontCache();
        auto stored = std::make_unique<TWPFontCacheObject>();
        stored->InputValues = BaseRequest();
        stored->OutputValues.Height = 109;
        // Taken before the move, since the unique_ptr is empty once Add has the object.
        TWPFontCacheObject* entry = stored.get();
        cache.Add(std::move(stored));

        TWPFontCacheObject request;
        request.InputValues = BaseRequest();
        c.change(request.InputValues);
        EXPECT_EQ(entry->Matches(&request), c.sameEntry) << c.what;
        // Read before Lookup, because a hit raises the counter by one and stamps the entry with
        // the new value, while a miss leaves it alone.
        const int32_t usage = cache.FUsageNr;
        TWPCacheObject* hit = cache.Lookup(&request);
        if (c.sameEntry) {
            EXPECT_EQ(hit, entry) << c.what;
            EXPECT_EQ(cache.FUsageNr, usage + 1) << c.what;
            EXPECT_EQ(entry->FUsedLast, cache.FUsageNr) << c.what;
        } else {
            EXPECT_EQ(hit, nullptr) << c.what;
            EXPECT_EQ(cache.FUsageNr, usage) << c.what;
        }
    }
}

TEST(FontCacheObject, EqualEntriesHashAlikeAndTheFirstWins) {
    TWPRTFProps props;
    TWPCacheList& cache = *props.FontCache();
    for (int i = 0; i < 3; ++i) {
        auto e = std::make_unique<TWPFontCacheObject>();
        e->InputValues = BaseRequest();
        e->InputValues.Spacing = i; // not part of the key
        e->OutputValues.Height = 100 + i;
        cache.Add(std::move(e));
    }
    uint64_t a = 0, b = 0;
    // Both hashes start at 0, so without these asserts two failed calls could pass as equal.
    ASSERT_TRUE(cache.FItems[0]->KeyHash(a));
    ASSERT_TRUE(cache.FItems[2]->KeyHash(b));
    EXPECT_EQ(a, b);
    TWPFontCacheObject request;
    request.InputValues = BaseRequest();
    // Spacing 2 equals that of the third entry, height 102, yet the first, height 100, is
    // returned.
    request.InputValues.Spacing = 2;
    auto* hit = dynamic_cast<TWPFontCacheObject*>(cache.Lookup(&request));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->OutputValues.Height, 100);
    // A request that is no font cache entry matches nothing.
    struct Other : TWPCacheObject {
        bool Matches(TWPCacheObject*) override { return false; }
    } other;
    EXPECT_FALSE(cache.FItems[0]->Matches(&other));
}
