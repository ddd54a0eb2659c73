#pragma once
// Where the memory of a large document goes, for the whole-process driver
// (pdf_driver --memory): after each stage the process's resident memory,
// the heap the allocator holds, the paragraph pool, and a census of the
// body's paragraphs and pages, each part with the bytes its heap blocks
// take (the block sizes as the pool and glibc's malloc round them). The
// census reads the paragraphs through their public arrays only, and the
// side records that hold their rarer values (the object slots and indexes,
// the layout values of cells and numbered paragraphs) by their sizes; what
// it cannot see from there (the objects of the text, the PDF engine's own
// records) is the rest of the heap. The
// pages are counted too: their records, the states the layout keeps at
// each page start for the next reformat, and the editor's list of the
// pages it arranges on its desktop.
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/layout/page_formatter_speed.h"
#include "engine/model/block_pool.h"
#include "engine/model/char_pos_array.h"
#include "engine/model/paragraph.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KESTO_CENSUS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTO_CENSUS_ASAN 1
#endif
#endif
#ifdef KESTO_CENSUS_ASAN
#include <sanitizer/common_interface_defs.h>
// The sanitizer's allocator statistics (GCC ships no header for them).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" size_t __sanitizer_get_heap_size();
#else
#include <malloc.h>
#endif

namespace verbora::bench {

// The bytes a heap block of `bytes` takes: a class of the paragraph pool
// (8-byte steps up to its largest block), else a glibc chunk (the size
// word, 16-byte steps, at least 32 bytes).
inline size_t BlockBytes(size_t bytes) {
    if (bytes == 0) return 0;
    if (bytes <= SmallBlockPool::kMaxBlock)
        return (bytes + SmallBlockPool::kGranule - 1) / SmallBlockPool::kGranule *
               SmallBlockPool::kGranule;
    return std::max<size_t>(32, (bytes + 8 + 15) & ~size_t(15));
}

// VmRSS and VmHWM of /proc/self/status, in KiB.
inline void ResidentKB(long& now, long& peak) {
    now = peak = 0;
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) now = std::atol(line + 6);
        if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::atol(line + 6);
    }
    std::fclose(f);
}

struct TMemoryCensus {
    size_t Paragraphs = 0, Chars = 0, Lines = 0;
    size_t RecordBytes = 0;
    // Blocks shared with another document (a copy's, or the one it was
    // copied from) are counted here too, and apart.
    size_t TextBytes = 0, TextSharedBytes = 0;
    size_t AttrBytes = 0, AttrArrays = 0, AttrSharedBytes = 0;
    size_t PosLiveBytes = 0, PosLiveArrays = 0, PosPackedArrays = 0, PosPackedChars = 0;
    size_t PosPackedBytes = 0;
    size_t ObjIndexBytes = 0;
    size_t SideRecords = 0, SideBytes = 0;
    size_t LineBytes = 0;
    size_t SpellMarkBytes = 0, SpellMarkRuns = 0;
    size_t Pages = 0, PageLines = 0;
    size_t PageLineLivePages = 0, PageLineLiveBytes = 0;
    size_t PageLinePackedPages = 0, PageLinePackedRecords = 0, PageLinePackedBytes = 0;
    size_t PageRecordBytes = 0;
    size_t PageStates = 0, PageStateBytes = 0, PageStateParts = 0;
    size_t PaintPages = 0, PaintPageBytes = 0;

    void Take(const TParagraph* p) {
        ++Paragraphs;
        Chars += size_t(std::max(0, p->CharCount));
        RecordBytes += BlockBytes(sizeof(TParagraph));
        if (p->CharItem.HeapBytes() > 0) {
            const size_t bytes = BlockBytes(p->CharItem.HeapBytes());
            TextBytes += bytes;
            if (p->CharItem.IsShared()) TextSharedBytes += bytes;
        }
        if (!p->CharAttr.IsUniform()) {
            ++AttrArrays;
            const size_t bytes = BlockBytes(8 + p->CharAttr.HeapLength() * sizeof(uint32_t));
            AttrBytes += bytes;
            if (p->CharAttr.IsShared()) AttrSharedBytes += bytes;
        }
        if (p->CharPos.IsPacked()) {
            ++PosPackedArrays;
            PosPackedChars += p->CharPos.size();
            PosPackedBytes += BlockBytes(p->CharPos.HeapBytes());
        } else if (p->CharPos.HasStorage()) {
            ++PosLiveArrays;
            PosLiveBytes += BlockBytes(p->CharPos.HeapBytes());
        }
        ObjIndexBytes += BlockBytes(p->CharObjectIndex().HeapBytes());
        if (const size_t side = p->SideRecordBytes(); side > 0) {
            ++SideRecords;
            SideBytes += BlockBytes(side);
            SideBytes += BlockBytes(p->RareRecordBytes());
        }
        SpellMarkRuns += p->SpellMarks.RunCount();
        SpellMarkBytes += BlockBytes(p->SpellMarks.HeapBytes());
        Lines += p->Lines.size();
        LineBytes += BlockBytes(p->Lines.HeapBytes());
    }

    // Every paragraph of the block, children and templates included; one
    // top-level paragraph's subtree at a time, so that the walk itself
    // adds nothing worth counting.
    void TakeBlock(TWPRTFDataBlock* block) {
        std::vector<const TParagraph*> pending;
        for (const TParagraph* top = TWPRTFDataBlock::_FirstPar(block); top; top = top->NextPar()) {
            pending.push_back(top);
            while (!pending.empty()) {
                const TParagraph* p = pending.back();
                pending.pop_back();
                Take(p);
                for (const TParagraph* below : {p->ChildPar(), p->TemplatePar()})
                    for (const TParagraph* c = below; c; c = c->NextPar())
                        pending.push_back(c);
            }
        }
        for (int32_t i = 0; i < block->PageCount(); ++i) {
            const TWPVirtPage* page = block->GetAPage(i);
            if (!page) continue;
            ++Pages;
            PageLines += size_t(page->LineCount());
            // A packed page codes all records of its storage.
            if (page->LinesPacked()) {
                ++PageLinePackedPages;
                PageLinePackedRecords += size_t(page->LineCapacity());
                PageLinePackedBytes += BlockBytes(page->LineHeapBytes());
            } else if (page->LineHeapBytes() > 0) {
                ++PageLineLivePages;
                PageLineLiveBytes += BlockBytes(page->LineHeapBytes());
            }
            PageRecordBytes +=
                BlockBytes(sizeof(TWPVirtPage)) +
                BlockBytes(page->FreePageRects().capacity() * sizeof(TWPVirtPagePrintRect));
        }
        if (const auto* memo = dynamic_cast<const FormatMemo*>(block->FFormatterMemo.get())) {
            PageStates = memo->Starts.size() + memo->ParStarts.size();
            PageStateBytes = BlockBytes(memo->Pages.capacity() * sizeof(const TWPVirtPage*));
            // The parts states share are counted once (made by
            // make_shared: the control block's 16 bytes before each).
            std::unordered_set<const void*> parts, numberings, rects;
            for (const std::vector<PageStartState>* states : {&memo->Starts, &memo->ParStarts}) {
                PageStateBytes += BlockBytes(states->capacity() * sizeof(PageStartState));
                for (const PageStartState& st : *states) {
                    if (st.SharedPart() && parts.insert(st.SharedPart()).second)
                        PageStateBytes += BlockBytes(16 + sizeof(PageStateShared));
                    if (st.SharedNumbering() && numberings.insert(st.SharedNumbering()).second)
                        PageStateBytes += BlockBytes(16 + sizeof(TWPFormatNumbering));
                    if (st.SharedRects() && rects.insert(st.SharedRects()).second)
                        PageStateBytes +=
                            BlockBytes(16 + sizeof(PageRects)) +
                            BlockBytes(st.Rects().capacity() * sizeof(TWPVirtPagePrintRect));
                }
            }
            PageStateParts = parts.size() + numberings.size() + rects.size();
        }
    }

    // The pages the document's editor arranges.
    void TakeEngine(const TWPRTFDataCollectionBase& doc) {
        const auto* engine = dynamic_cast<const TWPRTFEngineEdit*>(doc.RTFEngine());
        if (!engine) return;
        PaintPages = engine->_PaintPages.size();
        PaintPageBytes =
            BlockBytes(engine->_PaintPages.capacity() * sizeof(TWPRTFEnginePaintPages));
    }
};

// Prints one stage's figures to `out`, in MB (10^6 bytes, as the file
// sizes are given), the census of the body when `doc` is given.
inline void PrintMemoryStage(std::FILE* out, const char* stage, TWPRTFDataCollectionBase* doc) {
    constexpr double MB = 1e6;
    long rss = 0, hwm = 0;
    ResidentKB(rss, hwm);
#ifdef KESTO_CENSUS_ASAN
    const size_t heapInUse = __sanitizer_get_current_allocated_bytes();
    const size_t heapHeld = __sanitizer_get_heap_size();
#else
    const struct mallinfo2 mi = mallinfo2();
    const size_t heapInUse = mi.uordblks + mi.hblkhd;
    const size_t heapHeld = mi.arena + mi.hblkhd;
#endif
    const SmallBlockPool::Stats pool = ParagraphBlockPool().GetStats();
    std::fprintf(out,
                 "memory %s: rss %.1f peak %.1f | malloc in use %.1f held %.1f | paragraph pool "
                 "in use %.1f chunks %.1f | positions live %.1f, %zu packed arrays\n",
                 stage, rss * 1024.0 / MB, hwm * 1024.0 / MB, double(heapInUse) / MB,
                 double(heapHeld) / MB, double(pool.BytesInUse) / MB,
                 double(pool.Chunks * SmallBlockPool::kChunkBytes) / MB,
                 double(WPCharPosLiveBytes()) / MB, WPCharPosPackedCount());
    if (!doc || !doc->Body()) return;
    TMemoryCensus c;
    c.TakeBlock(doc->Body());
    c.TakeEngine(*doc);
    const auto row = [out](const char* what, size_t bytes, const char* note) {
        std::fprintf(out, "  %-34s %9.1f MB  %s\n", what, double(bytes) / MB, note);
    };
    std::fprintf(out, "  body: %zu paragraphs, %zu characters, %zu lines, %zu pages\n",
                 c.Paragraphs, c.Chars, c.Lines, c.Pages);
    char note[128];
    std::snprintf(note, sizeof note, "%zu bytes each", BlockBytes(sizeof(TParagraph)));
    row("paragraph records", c.RecordBytes, note);
    std::snprintf(note, sizeof note, "%zu side records of %zu bytes, with their rare records",
                  c.SideRecords, BlockBytes(TParagraph::SideRecordSize()));
    row("side records of the paragraphs", c.SideBytes, note);
    std::snprintf(note, sizeof note, "%.1f MB shared with another document",
                  double(c.TextSharedBytes) / MB);
    row("text", c.TextBytes, note);
    std::snprintf(note, sizeof note, "%zu arrays on the heap; %.1f MB shared", c.AttrArrays,
                  double(c.AttrSharedBytes) / MB);
    row("attribute words", c.AttrBytes, note);
    std::snprintf(note, sizeof note, "%zu live arrays; %zu packed arrays of %zu characters",
                  c.PosLiveArrays, c.PosPackedArrays, c.PosPackedChars);
    row("character positions, live", c.PosLiveBytes, note);
    std::snprintf(note, sizeof note, "%.2f bytes a character",
                  c.PosPackedChars ? double(c.PosPackedBytes) / double(c.PosPackedChars) : 0.0);
    row("character positions, packed", c.PosPackedBytes, note);
    row("object index", c.ObjIndexBytes, "");
    std::snprintf(note, sizeof note, "%zu bytes a line", sizeof(TLine));
    row("line records of the paragraphs", c.LineBytes, note);
    std::snprintf(note, sizeof note, "%zu runs", c.SpellMarkRuns);
    row("spell marks", c.SpellMarkBytes, note);
    std::snprintf(note, sizeof note, "%zu live pages (records of %zu bytes); %zu lines in all",
                  c.PageLineLivePages, sizeof(TWPVirtPageImageLineRef), c.PageLines);
    row("line records of the pages, live", c.PageLineLiveBytes, note);
    std::snprintf(note, sizeof note, "%zu packed pages of %zu records, %.2f bytes a record",
                  c.PageLinePackedPages, c.PageLinePackedRecords,
                  c.PageLinePackedRecords
                      ? double(c.PageLinePackedBytes) / double(c.PageLinePackedRecords)
                      : 0.0);
    row("line records of the pages, packed", c.PageLinePackedBytes, note);
    std::snprintf(note, sizeof note, "%zu bytes each, with the free rectangles",
                  c.Pages ? c.PageRecordBytes / c.Pages : 0);
    row("page records", c.PageRecordBytes, note);
    std::snprintf(note, sizeof note,
                  "%zu states of %zu bytes and %zu parts they share, kept for the next reformat",
                  c.PageStates, sizeof(PageStartState), c.PageStateParts);
    row("layout states at page starts", c.PageStateBytes, note);
    std::snprintf(note, sizeof note, "%zu pages of %zu bytes", c.PaintPages,
                  sizeof(TWPRTFEnginePaintPages));
    row("the editor's page arrangement", c.PaintPageBytes, note);
}

// Under the address sanitizer: the heap's largest owners by allocation
// stack (the paragraph pool hands its blocks to operator new there, so
// they are listed too). Nothing in other builds.
inline void PrintHeapProfile() {
#ifdef KESTO_CENSUS_ASAN
    __sanitizer_print_memory_profile(95, 40);
#endif
}

} // namespace verbora::bench
