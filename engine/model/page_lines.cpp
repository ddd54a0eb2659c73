#include "page_lines.h"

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
    // Continuation links come from the formatter; a cycle longer than a
    // self-reference must not loop forever either, so the walk visits at
    // most every record once.
    for (int32_t steps = 0; steps < iLineResCount; ++steps) {
        const TWPVirtPageImageLineRef* line = LineAt(nr);
        if (!line) break;
        total += line->h + line->extrah;
        if (line->NextLineNr == 0 || line->NextLineNr == nr) break;
        nr = line->NextLineNr;
    }
    return total;
}

} // namespace verbora
