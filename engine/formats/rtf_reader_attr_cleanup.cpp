// The RTF reader's clean-up at the end of a parse: attributes that only
// repeat the document defaults or the paragraph's style are dropped from
// paragraphs and from their character runs, the runs compared four
// attribute words at a time where the processor allows it.
#include "engine/formats/rtf_reader.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace verbora {

// Drops the paragraph's attributes that repeat its style's. The layout
// takes the spacing above and below a paragraph as a pair, its own or else
// the style's: one of the two that only repeats the style stays when the
// other is the paragraph's own, or it would count as none.
void TWPRTFReader::DeleteEqualKeepingSpacingPair(TParagraph* p, TWPTextStyle* style) {
    int32_t before = 0, after = 0, kept = 0;
    const bool hadBefore = p->AGet(WPAT_SpaceBefore, before);
    const bool hadAfter = p->AGet(WPAT_SpaceAfter, after);
    p->ADeleteEqualSettings(style);
    const bool keptBefore = p->AGet(WPAT_SpaceBefore, kept);
    const bool keptAfter = p->AGet(WPAT_SpaceAfter, kept);
    if (keptBefore == keptAfter) return;
    if (hadBefore && !keptBefore) p->ASet(WPAT_SpaceBefore, before);
    if (hadAfter && !keptAfter) p->ASet(WPAT_SpaceAfter, after);
}

// The attributes a paragraph's own ones are compared with: its style, or,
// when existing styles are kept, what the file defined for that style (so
// that the kept style shows instead of the file's copy).
TWPTextStyle* TWPRTFReader::StyleToCompare(TParagraph* p) {
    const bool keepExisting = FOptDontOverwriteStyles || LoadOpt(loDontOverwriteExistingStyles);
    if (keepExisting && FStyleSheet) {
        for (int32_t i = 0; i < FStyleSheet->Count(); ++i) {
            TWPRTFReadStyle& e = FStyleSheet->Item(i);
            if (e.FUsedAs == p->Style() && e.FStyle) return e.FStyle.get();
        }
        return nullptr;
    }
    return p->ABaseStyle();
}

namespace {

// The end of the run of `word` that goes on at i: the first index from i on
// that holds another word, n when none does. Four words are compared at a
// time; most runs are a word or a few of text.
size_t RunEnd(const uint32_t* words, size_t i, size_t n, uint32_t word) {
#if defined(__SSE2__)
    const __m128i w = _mm_set1_epi32(int32_t(word));
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
        const unsigned same = unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, w))));
        if (same != 0xFu) return i + size_t(std::countr_zero(~same));
    }
#endif
    while (i < n && words[i] == word)
        ++i;
    return i;
}

#if defined(__x86_64__) && defined(__GNUC__)
// RunEnd eight words at a time.
[[gnu::target("avx2")]] inline size_t RunEndWide(const uint32_t* words, size_t i, size_t n,
                                                 uint32_t word) {
    const __m256i w = _mm256_set1_epi32(int32_t(word));
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + i));
        const unsigned same =
            unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, w))));
        if (same != 0xFFu) return i + size_t(std::countr_zero(~same));
    }
    while (i < n && words[i] == word)
        ++i;
    return i;
}

// The run of `word` that goes on at i becomes `fixed`, sixteen and then
// eight words at a time; the eight words where it ends take `fixed` up to
// its end in one masked store. Answers where the run ends.
[[gnu::target("avx2")]] inline size_t RewriteRunWide(uint32_t* words, size_t i, size_t n,
                                                     uint32_t word, uint32_t fixed) {
    const __m256i w = _mm256_set1_epi32(int32_t(word)), f = _mm256_set1_epi32(int32_t(fixed));
    for (; i + 16 <= n; i += 16) {
        __m256i* at = reinterpret_cast<__m256i*>(words + i);
        const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_loadu_si256(at), w),
                                              _mm256_cmpeq_epi32(_mm256_loadu_si256(at + 1), w));
        if (_mm256_movemask_epi8(same) != -1) break;
        _mm256_storeu_si256(at, f);
        _mm256_storeu_si256(at + 1, f);
    }
    for (; i + 8 <= n; i += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(words + i);
        const unsigned same = unsigned(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_loadu_si256(at), w))));
        if (same != 0xFFu) {
            // The lanes before the first other word.
            const int32_t k = std::countr_zero(~same);
            const __m256i lanes =
                _mm256_cmpgt_epi32(_mm256_set1_epi32(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            _mm256_maskstore_epi32(reinterpret_cast<int*>(words + i), lanes, f);
            return i + size_t(k);
        }
        _mm256_storeu_si256(at, f);
    }
    for (; i < n && words[i] == word; ++i)
        words[i] = fixed;
    return i;
}

// Whether the processor has the eight-word steps.
bool WideWordSteps() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

// The words of a paragraph held in a block of its own, run by run, with the
// eight-word steps.
template <typename Rewrite>
[[gnu::target("avx2")]] void StripWordsWide(uint32_t* words, size_t n, Rewrite& rewrite) {
    for (size_t i = 0; i < n;) {
        const uint32_t word = words[i];
        const uint32_t fixed = rewrite(word);
        i = fixed == word ? RunEndWide(words, i + 1, n, word)
                          : RewriteRunWide(words, i, n, word, fixed);
    }
}
#else
bool WideWordSteps() {
    return false;
}
#endif

// Rewrites the attribute words of a paragraph's characters run by run: each
// run of equal words is looked at once and written only when it changes.
// An array that holds one word for the whole text (and default words after
// it) is read without writable access, which would move it into a block of
// its own; its runs are found by halving. An array in a block of its own is
// read and written in place, eight words at a time where the processor has
// the steps (`wide`).
template <typename Rewrite> void StripRuns(TParagraph* p, Rewrite rewrite, bool wide) {
    auto& attrs = p->CharAttr;
    const size_t n = std::min(size_t(std::max(p->CharCount, 0)), attrs.size());
    if (n == 0) return;
    if (!attrs.IsUniform()) {
        // Only the text's words are read and written here: the default
        // words past them may stay out of the heap block.
        uint32_t* words = attrs.DataUpTo(n);
#if defined(__x86_64__) && defined(__GNUC__)
        if (wide) {
            StripWordsWide(words, n, rewrite);
            return;
        }
#else
        (void)wide;
#endif
        for (size_t i = 0; i < n;) {
            const uint32_t word = words[i];
            const uint32_t fixed = rewrite(word);
            if (fixed == word) {
                i = RunEnd(words, i + 1, n, word);
                continue;
            }
            // The run is rewritten as it is found, eight and then four words
            // at a time.
#if defined(__SSE2__)
            const __m128i w = _mm_set1_epi32(int32_t(word)), f = _mm_set1_epi32(int32_t(fixed));
            for (; i + 8 <= n; i += 8) {
                __m128i* at = reinterpret_cast<__m128i*>(words + i);
                const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(at), w),
                                                   _mm_cmpeq_epi32(_mm_loadu_si128(at + 1), w));
                if (_mm_movemask_epi8(same) != 0xFFFF) break;
                _mm_storeu_si128(at, f);
                _mm_storeu_si128(at + 1, f);
            }
            for (; i + 4 <= n; i += 4) {
                __m128i* at = reinterpret_cast<__m128i*>(words + i);
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(at), w)) != 0xFFFF) break;
                _mm_storeu_si128(at, f);
            }
#endif
            for (; i < n && words[i] == word; ++i)
                words[i] = fixed;
        }
        return;
    }
    // The first run ends where the words stop being the first one.
    size_t firstEnd = n;
    if (const uint32_t first = attrs.At(0); attrs.At(n - 1) != first) {
        size_t same = 0, other = n - 1;
        while (other - same > 1) {
            const size_t mid = same + (other - same) / 2;
            (attrs.At(mid) == first ? same : other) = mid;
        }
        firstEnd = other;
    }
    for (size_t i = 0; i < n;) {
        const uint32_t word = attrs.At(i);
        const size_t j = i == 0 ? firstEnd : n;
        const uint32_t fixed = rewrite(word);
        if (fixed != word) {
            // A text in one word stays in one word: the run is emptied
            // first so that the new word starts it again.
            if (i == 0 && attrs.IsUniform()) attrs.Fill(0, j, 0);
            attrs.Fill(i, j, fixed);
        }
        i = j;
    }
}

} // namespace

void TWPRTFReader::FixAttributes() {
    TWPRTFDataBlock* block = FRTFData;
    if (!block) return;
    std::vector<TParagraph*> pars;
    std::vector<TParagraph*> pending;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar())
        pending.push_back(p);
    // The headers and footers read with the body: those still in the
    // document (a block may have gone while the text was read).
    if (TWPRTFDataCollectionBase* doc = RTFDataCollection())
        for (int i = 0; i < doc->Count(); ++i) {
            TWPRTFDataBlock* other = doc->Items(i);
            if (other == block || std::find(FEnteredBlocks.begin(), FEnteredBlocks.end(), other) ==
                                      FEnteredBlocks.end())
                continue;
            for (TParagraph* p = other->_FFirstPar(); p; p = p->NextPar())
                pending.push_back(p);
        }
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        TParagraph* p = pending.back();
        pending.pop_back();
        pars.push_back(p);
        std::vector<TParagraph*> below;
        for (TParagraph* c = p->ChildPar(); c; c = c->NextPar())
            below.push_back(c);
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    if (FOptDontFixAttr || LoadOpt(loDontDeleteAttrEqualToParStyle)) {
        for (TParagraph* p : pars)
            p->Optimize();
        return;
    }
    TWPOwnedCharAttrInterface* defaults = RTFDataCollection()->DefaultAttr();
    if (!Clipboard() && !FLoadBodyOnly && !OptOnlyBody() && defaults) {
        // The writing attributes start in them, and the plain-text
        // attributes keep them for the document: the writing attributes
        // follow the caret, and the characters in the default font rely on
        // it once their own font is gone below.
        for (TWPOwnedCharAttrInterface* d : {defaults, RTFDataCollection()->ANSITextAttr()}) {
            if (!d) continue;
            if (FDefaultFontNr >= 0) d->SetIntValue(WPAT_CharFont, FDefaultFontNr);
            d->SetIntValue(WPAT_CharFontSize, int32_t(std::lround(FDefaultFontSize * 100)));
        }
    }
    int32_t docFont = -1, docSize = 0;
    if (defaults) {
        defaults->GetIntValue(WPAT_CharFont, docFont);
        defaults->GetIntValue(WPAT_CharFontSize, docSize);
    }
    const bool sameFont = FDefaultFontNr >= 0 && docFont == FDefaultFontNr;
    const int32_t defSize = int32_t(std::lround(FDefaultFontSize * 100));
    const bool sameSize = docSize == defSize;
    // The defaults a paragraph's attributes are compared with: all of them
    // (kFont, kSize), less those its style sets itself, so that a character
    // in the default font keeps it under a style of another font.
    constexpr unsigned kFont = 1, kSize = 2;
    const unsigned allDefaults = (sameFont ? kFont : 0) | (sameSize ? kSize : 0);
    std::unique_ptr<TWPTextStyle> defaultSets[4];
    auto defaultsOf = [&](unsigned mask) -> TWPTextStyle* {
        std::unique_ptr<TWPTextStyle>& d = defaultSets[mask & 3];
        if (!d) {
            d = std::make_unique<TWPTextStyle>(FRTFProps);
            if (mask & kFont) d->ASet(WPAT_CharFont, FDefaultFontNr);
            if (mask & kSize) d->ASet(WPAT_CharFontSize, defSize);
        }
        return d.get();
    };
    auto withoutStyleDefaults = [&](TWPTextStyle* style) {
        unsigned mask = allDefaults;
        int32_t v = 0;
        if (style->AGetInherited(WPAT_CharFont, v)) mask &= ~kFont;
        if (style->AGetInherited(WPAT_CharFontSize, v)) mask &= ~kSize;
        return mask;
    };
    // Character attributes equal to the defaults go; each attribute index
    // is rewritten once per set of defaults.
    QHash<uint32_t, uint32_t> rewritten;
    TWPStoredCharAttrInterface a(FRTFProps);
    // A text has few formats, which its runs take in turn: the answers are
    // kept in a small table by key, in front of the map.
    struct Recent {
        uint32_t Key = UINT32_MAX, Result = 0;
    };
    std::array<Recent, 64> recent{};
    // The answer for an index met before in a run of another paragraph
    // comes from the table, in line; the others go the long way.
    auto lookUp = [&](uint32_t key, Recent & slot) __attribute__((noinline))->uint32_t {
        auto it = rewritten.constFind(key);
        if (it != rewritten.constEnd()) {
            slot = Recent{key, *it};
            return *it;
        }
        const unsigned mask = key >> 24;
        a.SetCharAttr(key & 0x00FFFFFFu);
        int32_t v = 0;
        if ((mask & kFont) && a.GetIntValue(WPAT_CharFont, v) && v == FDefaultFontNr)
            a.DelIntValue(WPAT_CharFont);
        if ((mask & kSize) && a.GetIntValue(WPAT_CharFontSize, v) && v == defSize)
            a.DelIntValue(WPAT_CharFontSize);
        const uint32_t result = a.CharAttr() & 0x00FFFFFFu;
        rewritten.insert(key, result);
        slot = Recent{key, result};
        return result;
    };
    auto strip = [&](uint32_t word, unsigned mask) __attribute__((always_inline))->uint32_t {
        const uint32_t key = (word & 0x00FFFFFFu) | (mask << 24);
        Recent& slot = recent[(key ^ (key >> 6) ^ (key >> 24)) & 63u];
        return (word & 0xFF000000u) | (slot.Key == key ? slot.Result : lookUp(key, slot));
    };
    // The cell a paragraph lies in (not the cell itself).
    auto enclosingCell = [this](TParagraph* p) -> TParagraph* {
        if (IsCellPar(p)) return nullptr;
        for (TParagraph* q = p->ParentPar(); q; q = q->ParentPar())
            if (IsCellPar(q)) return q;
        return nullptr;
    };
    TWPTextStyle merged(FRTFProps);
    const bool wide = WideWordSteps();
    const bool singleEmpty = pars.size() == 1 && pars[0]->CharCount == 0;
    for (TParagraph* p : pars) {
        if (!singleEmpty) {
            if (FOptDontUseParStyles) p->ASetBaseStyle(0);
            TWPTextStyle* s = p->Style() > 0 ? StyleToCompare(p) : nullptr;
            TParagraph* cell = nullptr;
            if (p->Style() > 0) {
                // A paragraph in a cell also inherits the cell's style.
                cell = enclosingCell(p);
                TWPTextStyle* cellStyle =
                    cell && cell->Style() > 0 ? StyleToCompare(cell) : nullptr;
                if (cellStyle) {
                    if (!s || s == cellStyle) {
                        s = cellStyle;
                    } else {
                        merged.Clear();
                        merged.TWPTextStyle::Assign(s);
                        merged.AMerge(cellStyle);
                        s = &merged;
                    }
                }
            }
            unsigned mask = allDefaults;
            if (s) {
                if (p->ParagraphType() == wpIsTable) {
                    p->ASetBaseStyle(0);
                } else if (!p->IsTable()) {
                    const bool ownShading =
                        p->AHasAttrib(WPAT_BGColor) || p->AHasAttrib(WPAT_FGColor) ||
                        p->AHasAttrib(WPAT_ShadingValue) || p->AHasAttrib(WPAT_ShadingType);
                    if (cell || IsCellPar(p) || ownShading) {
                        p->ASetUndefinedParSettingsToNull(s, 17, 59);
                    } else {
                        // A paragraph without shading words whose style
                        // shades it (some programs leave the style's words
                        // out of its paragraphs) is shaded as its style
                        // says, as its style's box is drawn around it; its
                        // indents, spacing and the like are its own. Cells,
                        // and paragraphs with shading words, have the
                        // shading their words give.
                        p->ASetUndefinedParSettingsToNull(s, 17, WPAT_BGColor - 1);
                        p->ASetUndefinedParSettingsToNull(s, WPAT_ShadingType + 1, 59);
                    }
                    DeleteEqualKeepingSpacingPair(p, s);
                }
                mask = withoutStyleDefaults(s);
            }
            // The paragraph's own attributes; its characters follow below,
            // each attribute index once.
            if (mask != 0) {
                p->TWPTextStyle::ADeleteEqualSettings(defaultsOf(mask));
                StripRuns(
                    p, [&](uint32_t word) { return strip(word, mask); }, wide);
                p->SetLoadedCharAttr(strip(p->LoadedCharAttr(), mask));
            }
        }
        p->Optimize();
    }
}

} // namespace verbora
