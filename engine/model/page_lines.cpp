#include "page_lines.h"

#include <algorithm>

namespace verbora {

namespace {
// The first storage of a page, and the least it grows by.
constexpr int32_t kLineCapacityFirst = 8;
} // namespace

// A page of text holds some fifty lines, and a long document has tens of
// thousands of pages: storage that grew in whole steps of LineCapacityStep
// left about half of each page's records unused. Growing by a quarter
// leaves at most a quarter, and the few copies a page makes on the way
// are small. The storage is reserved exactly, as a vector would double
// it; only a page of hundreds of lines, whose steps are cut to
// LineCapacityStep, lets the vector double, so that its growth still
// costs linear time.
int32_t TWPVirtPageLines::AppendLine(const TWPVirtPageImageLineRef& lineData) {
    if (iLineResCount >= LineCapacity()) {
        const int32_t cap = LineCapacity();
        const int32_t step = std::clamp(cap / 4, kLineCapacityFirst, LineCapacityStep);
        const size_t grown = size_t(cap) + size_t(step);
        if (step < LineCapacityStep) fLineRes.reserve(grown);
        fLineRes.resize(grown);
    }
    fLineRes[size_t(iLineResCount)] = lineData;
    return iLineResCount++;
}

void TWPVirtPageLines::ReserveLines(int32_t n) {
    if (n <= LineCapacity()) return;
    fLineRes.reserve(size_t(n));
    fLineRes.resize(size_t(n));
}

bool TWPVirtPageLines::GetLine(int32_t nr, TWPVirtPageImageLineRef& lineData) {
    if (iLineResCount > LineCapacity()) {
        iLineResCount = LineCapacity();
        return false;
    }
    const TWPVirtPageImageLineRef* line = LineAt(nr);
    if (!line) return false;
    lineData = *line;
    return true;
}

const TWPVirtPageImageLineRef* TWPVirtPageLines::LineAt(int32_t nr) const {
    if (nr < 0 || nr >= iLineResCount || nr >= LineCapacity()) return nullptr;
    return &fLineRes[size_t(nr)];
}

int32_t TWPVirtPageLines::GetLineTotalHeight(int32_t nr) const {
    int32_t total = 0;
    // Continuation links come from the formatter; a record met a second
    // time ends the walk, so a cycle cannot loop or count twice.
    std::vector<bool> seen(size_t(std::max(iLineResCount, 0)), false);
    while (const TWPVirtPageImageLineRef* line = LineAt(nr)) {
        if (seen[size_t(nr)]) break;
        seen[size_t(nr)] = true;
        total += line->h + line->extrah;
        if (line->NextLineNr == 0) break;
        nr = line->NextLineNr;
    }
    return total;
}

} // namespace verbora
