#include "platform/clock.h"

#include <atomic>
#include <chrono>

namespace kesto::platform {

namespace {

std::atomic<ManualClock*> gManualClock{nullptr};

int64_t SystemTicks() {
    // steady_clock is CLOCK_MONOTONIC on Linux: setting the wall clock or a
    // time-zone change does not move it.
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

int64_t TickCount() {
    if (const ManualClock* clock = gManualClock.load(std::memory_order_acquire))
        return clock->Now();
    return SystemTicks();
}

ManualClock::ManualClock(int64_t start)
    : FNow(start), FPrevious(gManualClock.exchange(this, std::memory_order_acq_rel)) {}

ManualClock::~ManualClock() {
    gManualClock.store(FPrevious, std::memory_order_release);
}

} // namespace kesto::platform
