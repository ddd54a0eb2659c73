#pragma once
// Where the formatter put the characters of a line: the page x of each
// character, from its line record's x and txoff and the characters' xoff.
#include "formatter_fixture.h"

#include "engine/document/format_options.h"

namespace verbora::testing {

// The line of `p` that holds character `k`; -1 when none does.
inline int32_t LineOf(const TParagraph* p, int32_t k) {
    for (int32_t l = 0; l < int32_t(p->Lines.size()); ++l) {
        const TLine& line = p->Lines[size_t(l)];
        if (k >= line.CharStart && k < line.CharStart + line.CharPLen) return l;
    }
    return -1;
}

// The page x where character `k` of `p` starts; INT32_MIN when it is on
// no line.
inline int32_t CharX(const FormatFixture& f, const TParagraph* p, int32_t k) {
    const int32_t l = LineOf(p, k);
    if (l < 0) return INT32_MIN;
    const TLine& line = p->Lines[size_t(l)];
    const TWPVirtPageImageLineRef* rec = f.Line(line.PageNum, line.PageLineNr - 1);
    if (!rec) return INT32_MIN;
    int32_t x = rec->x + rec->txoff;
    for (int32_t j = line.CharStart; j <= k; ++j)
        x += p->CharPos[size_t(j)].xoff;
    return x;
}

inline void AddOption(TWPRTFDataCollectionBase& doc, TWPFormatOption o) {
    TWPFormatOptions v = doc.FormatOptions();
    v.insert(o);
    doc.SetFormatOptions(v);
}
inline void AddOption(TWPRTFDataCollectionBase& doc, TWPFormatOptionEx o) {
    TWPFormatOptionsEx v = doc.FormatOptionsEx();
    v.insert(o);
    doc.SetFormatOptionsEx(v);
}
inline void AddOption(TWPRTFDataCollectionBase& doc, TWPFormatOptionEx2 o) {
    TWPFormatOptionsEx2 v = doc.FormatOptionsEx2();
    v.insert(o);
    doc.SetFormatOptionsEx2(v);
}

} // namespace verbora::testing
