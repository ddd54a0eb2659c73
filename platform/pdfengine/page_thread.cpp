#include "platform/pdfengine/page_thread.h"

#include <algorithm>

namespace kesto::pdfengine {

namespace {

// The page thread running on this thread, if any: set by the thread itself
// before its first piece, so that nobody reads a value still being written.
thread_local const PageThread* tRunning = nullptr;

// Buffers kept for reuse: one a page that may wait and one being read.
constexpr size_t kKeptBuffers = 4;

} // namespace

PageThread::PageThread(size_t ahead)
    : FAhead(ahead < 1 ? 1 : ahead), FWakeAt(std::max<size_t>(1, FAhead / 4)) {
    FThread = std::thread([this] { run(); });
}

PageThread::~PageThread() {
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FWork.notify_all();
    FThread.join();
}

void PageThread::wake(std::unique_lock<std::mutex>& lock) {
    if (!FIdle) return;
    FIdle = false;
    lock.unlock();
    FWork.notify_one();
}

template <typename Done> void PageThread::waitFor(std::unique_lock<std::mutex>& lock, Done done) {
    while (!done()) {
        if (FIdle) {
            // Pieces wait that the thread was not woken for yet.
            wake(lock);
            lock.lock();
            continue;
        }
        FCallerWaits = true;
        FProgress.wait(lock);
    }
    FCallerWaits = false;
}

void PageThread::push(Job job) {
    std::unique_lock<std::mutex> lock(FMutex);
    waitFor(lock, [this] { return FJobs.size() < FAhead; });
    FJobs.push_back(std::move(job));
    if (FJobs.size() >= FWakeAt) wake(lock);
}

void PageThread::drain() {
    std::unique_lock<std::mutex> lock(FMutex);
    waitFor(lock, [this] { return FJobs.empty() && !FBusy; });
}

bool PageThread::onThread() const {
    return tRunning == this;
}

std::string PageThread::buffer() {
    const std::lock_guard<std::mutex> lock(FMutex);
    if (FBuffers.empty()) return std::string();
    std::string b = std::move(FBuffers.back());
    FBuffers.pop_back();
    return b;
}

void PageThread::recycle(std::string bytes) {
    bytes.clear();
    const std::lock_guard<std::mutex> lock(FMutex);
    if (FBuffers.size() < kKeptBuffers) FBuffers.push_back(std::move(bytes));
}

void PageThread::run() {
    tRunning = this;
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
        if (FJobs.empty()) {
            // Everything given is done: a caller waiting for that learns it.
            if (FCallerWaits) FProgress.notify_all();
            if (FStop) return;
            FIdle = true;
            FWork.wait(lock, [this] { return !FJobs.empty() || FStop; });
            FIdle = false;
            continue;
        }
        Job job = std::move(FJobs.front());
        FJobs.pop_front();
        FBusy = true;
        // Room for one more piece.
        if (FCallerWaits) FProgress.notify_all();
        lock.unlock();
        try {
            job();
        } catch (...) {
        }
        job = nullptr;
        lock.lock();
        FBusy = false;
    }
}

} // namespace kesto::pdfengine
