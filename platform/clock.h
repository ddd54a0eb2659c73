#pragma once
// The program's millisecond tick: monotonic, unaffected by changes of the
// wall clock, starting at an arbitrary point. Code that times things
// (double clicks, repeat delays, caches) asks TickCount(); tests replace the
// source with a ManualClock and move time by hand.
#include <cstdint>

namespace kesto::platform {

// Milliseconds since an arbitrary start; never goes backwards. 64 bits, so
// differences never wrap.
int64_t TickCount();

// While alive, TickCount() answers from this clock instead of the system's.
// Meant for tests on the GUI thread; clocks nest, the newest one wins and
// the previous source comes back when it is destroyed.
class ManualClock {
public:
    explicit ManualClock(int64_t start = 0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    int64_t Now() const { return FNow; }
    void Set(int64_t ms) { FNow = ms; }
    // Negative steps are ignored: the tick is monotonic.
    void Advance(int64_t ms) {
        if (ms > 0) FNow += ms;
    }

private:
    int64_t FNow;
    ManualClock* FPrevious;
};

} // namespace kesto::platform
