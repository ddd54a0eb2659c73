// The runs of spell marks of a paragraph: looking a position up, changing
// the marks of a range, and keeping the runs in step with inserted, erased
// and moved characters.
#include "engine/model/spell_marks.h"

#include <algorithm>
#include <new>
#include <vector>

namespace verbora {

TWPSpellMarks& TWPSpellMarks::operator=(const TWPSpellMarks& other) {
    if (this == &other) return *this;
    if (other.Packed()) {
        Release();
        std::memcpy(FStore, other.FStore, sizeof FStore);
    } else {
        Unpack() = other.Runs();
        Pack();
    }
    return *this;
}

TWPSpellMarks::TRuns& TWPSpellMarks::Unpack() {
    if (Packed()) {
        const TRun run = PackedRun();
        ::new (static_cast<void*>(FStore)) TRuns();
        Runs().push_back(Held(run));
    }
    return Runs();
}

void TWPSpellMarks::Pack() {
    TRuns& runs = Runs();
    if (runs.empty()) {
        if (runs.HasStorage()) runs = {};
        return;
    }
    if (runs.size() != 1 || runs[0].Start != 0) return;
    const TRun r = Run(0);
    const uint64_t w =
        (uint64_t(uint32_t(r.End)) << 32) | (uint64_t((r.Marks >> 25) & 7) << 1) | 1u;
    runs.~TRuns();
    std::memcpy(FStore, &w, sizeof w);
}

size_t TWPSpellMarks::HeapBytes() const {
    return Packed() ? 0 : Runs().HeapBytes();
}

// On the array of runs (not the packed form).
size_t TWPSpellMarks::FirstEndingAfter(int32_t pos) const {
    const THeld* runs = Runs().data();
    return size_t(std::partition_point(runs, runs + Runs().size(),
                                       [pos](const THeld& r) {
                                           return int32_t(r.EndMarks & uint32_t(kEnd)) <= pos;
                                       }) -
                  runs);
}

uint32_t TWPSpellMarks::At(int32_t pos, int32_t& until) const {
    if (Packed()) {
        const TRun r = PackedRun();
        until = pos < 0 ? 0 : pos < r.End ? r.End : INT32_MAX;
        return pos >= 0 && pos < r.End ? r.Marks : 0;
    }
    const size_t i = FirstEndingAfter(pos);
    if (i == Runs().size()) {
        until = INT32_MAX;
        return 0;
    }
    const TRun r = Run(i);
    if (r.Start <= pos) {
        until = r.End;
        return r.Marks;
    }
    until = r.Start;
    return 0;
}

void TWPSpellMarks::Splice(size_t first, size_t last, TRun* p, size_t count) {
    if (count > 0) {
        if (first > 0) {
            const TRun before = Run(first - 1);
            if (before.End == p[0].Start && before.Marks == p[0].Marks) {
                --first;
                p[0].Start = before.Start;
            }
        }
        if (last < Runs().size()) {
            const TRun after = Run(last);
            if (after.Start == p[count - 1].End && after.Marks == p[count - 1].Marks) {
                p[count - 1].End = after.End;
                ++last;
            }
        }
    }
    const size_t old = last - first;
    if (count <= old) {
        for (size_t k = 0; k < count; ++k)
            SetRun(first + k, p[k]);
        Runs().erase(Runs().begin() + first + count, Runs().begin() + last);
        return;
    }
    if (last == Runs().size()) {
        // At the end: the runs in place, the rest appended.
        for (size_t k = 0; k < old; ++k)
            SetRun(first + k, p[k]);
        for (size_t k = old; k < count; ++k)
            Runs().push_back(Held(p[k]));
        return;
    }
    TRuns runs;
    runs.reserve(Runs().size() - old + count);
    for (size_t k = 0; k < first; ++k)
        runs.push_back(Runs()[k]);
    for (size_t k = 0; k < count; ++k)
        runs.push_back(Held(p[k]));
    for (size_t k = last; k < Runs().size(); ++k)
        runs.push_back(Runs()[k]);
    Runs() = std::move(runs);
}

void TWPSpellMarks::Change(int32_t from, int32_t to, uint32_t clear, uint32_t set) {
    from = std::max(from, 0);
    to = std::min(to, kEnd);
    set &= WPCharFlagSpellMarks;
    if (to <= from || (empty() && set == 0)) return;
    Unpack();
    const size_t first = FirstEndingAfter(from);
    size_t last = first;
    while (last < Runs().size() && Runs()[last].Start < to)
        ++last;
    if (first == last && set == 0) return Pack(); // nothing marked there, nothing to mark
    // At most a piece for each run and each gap between them, and one
    // for each end: for a word or two (marking as the checker goes, the
    // common case) they fit on the stack.
    const size_t most = 2 * (last - first) + 3;
    TRun local[8];
    std::vector<TRun> heap;
    TRun* pieces = local;
    if (most > std::size(local)) {
        heap.resize(most);
        pieces = heap.data();
    }
    size_t count = 0;
    auto emit = [pieces, &count](int32_t s, int32_t e, uint32_t marks) {
        if (s >= e || marks == 0) return;
        if (count > 0 && pieces[count - 1].End == s && pieces[count - 1].Marks == marks)
            pieces[count - 1].End = e;
        else
            pieces[count++] = {s, e, marks};
    };
    int32_t at = from;
    if (first < last && Runs()[first].Start < from)
        emit(Runs()[first].Start, from, Run(first).Marks);
    for (size_t k = first; k < last; ++k) {
        const TRun r = Run(k);
        const int32_t s = std::max(r.Start, from), e = std::min(r.End, to);
        emit(at, s, set);
        emit(s, e, (r.Marks & ~clear) | set);
        at = e;
    }
    emit(at, to, set);
    if (first < last && Run(last - 1).End > to) emit(to, Run(last - 1).End, Run(last - 1).Marks);
    Splice(first, last, pieces, count);
    Pack();
}

void TWPSpellMarks::Insert(int32_t at, int32_t count) {
    if (count <= 0 || empty()) return;
    at = std::max(at, 0);
    if (Packed() && at >= PackedRun().End) return; // after the one run
    Unpack();
    size_t i = FirstEndingAfter(at);
    if (i == Runs().size()) return Pack();
    if (Runs()[i].Start < at) {
        // The run the characters come into is cut in two around them.
        TRun head = Run(i);
        const TRun tail{at, head.End, head.Marks};
        head.End = at;
        SetRun(i, head);
        Runs().insert(Runs().begin() + i + 1, Held(tail));
        ++i;
    }
    // Runs pushed past the last position that can be marked end there.
    const int64_t room = int64_t(kEnd) - count;
    size_t keep = Runs().size();
    for (; i < Runs().size(); ++i) {
        TRun r = Run(i);
        if (r.Start > room) {
            keep = std::min(keep, i);
            continue;
        }
        r.Start += count;
        r.End = int32_t(std::min<int64_t>(int64_t(r.End) + count, kEnd));
        SetRun(i, r);
    }
    Runs().resize(keep);
    Pack();
}

void TWPSpellMarks::Erase(int32_t at, int32_t count) {
    if (count <= 0 || empty()) return;
    at = std::max(at, 0);
    Unpack();
    const int32_t end = at + count;
    const auto map = [at, end, count](int32_t p) { return p < at ? p : p < end ? at : p - count; };
    size_t out = FirstEndingAfter(at);
    for (size_t k = out; k < Runs().size(); ++k) {
        const TRun was = Run(k);
        const TRun r{map(was.Start), map(was.End), was.Marks};
        if (r.Start >= r.End) continue;
        if (out > 0) {
            TRun before = Run(out - 1);
            if (before.End == r.Start && before.Marks == r.Marks) {
                before.End = r.End;
                SetRun(out - 1, before);
                continue;
            }
        }
        SetRun(out++, r);
    }
    Runs().resize(out);
    Pack();
}

void TWPSpellMarks::MoveTail(int32_t at, TWPSpellMarks& to) {
    to.clear();
    if (empty()) return;
    at = std::max(at, 0);
    Unpack();
    const size_t first = FirstEndingAfter(at);
    for (size_t k = first; k < Runs().size(); ++k) {
        const TRun r = Run(k);
        to.Runs().push_back(Held({std::max(r.Start, at) - at, r.End - at, r.Marks}));
    }
    size_t keep = first;
    if (first < Runs().size() && Runs()[first].Start < at) {
        TRun r = Run(first);
        r.End = at;
        SetRun(first, r);
        ++keep;
    }
    Runs().resize(keep);
    Pack();
    to.Pack();
}

bool TWPSpellMarks::operator==(const TWPSpellMarks& other) const {
    if (RunCount() != other.RunCount()) return false;
    // Equal runs pack alike: one side packed means both or neither.
    if (Packed() || other.Packed()) return Word() == other.Word();
    for (size_t k = 0; k < Runs().size(); ++k) {
        const THeld &a = Runs()[k], &b = other.Runs()[k];
        if (a.Start != b.Start || a.EndMarks != b.EndMarks) return false;
    }
    return true;
}

} // namespace verbora
