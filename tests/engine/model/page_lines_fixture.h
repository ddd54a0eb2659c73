#pragma once
// The records of a page's storage, for comparing a page before and after
// packing.
#include "engine/model/page_lines.h"

#include <vector>

namespace verbora::testing {

// All records of the storage, those beyond the count too (the page's count
// is set back).
inline std::vector<TWPVirtPageImageLineRef> StoredLines(TWPVirtPageLines& page) {
    const int32_t n = page.LineCount();
    page.SetLineCount(page.LineCapacity());
    std::vector<TWPVirtPageImageLineRef> all;
    for (int32_t i = 0; i < page.LineCapacity(); ++i)
        all.push_back(*page.LineAt(i));
    page.SetLineCount(n);
    return all;
}

} // namespace verbora::testing
