#include "page_lines.h"

#include <algorithm>

namespace verbora {

int32_t TWPVirtPageLines::AppendLine(const TWPVirtPageImageLineRef& lineData) {
    if (iLineResCount >= LineCapacity())
        fLineRes.resize(size_t(LineCapacity()) + size_t(LineCapacityStep));
    fLineRes[size_t(iLineResCount)] = lineData;
    return iLineResCount++;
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
