#pragma once
// A thread that carries out a document's work in the order it is given,
// one piece at a time, while the caller goes on: the caller paints the next
// page while the pages before are turned into content. At most `ahead`
// pieces wait, so that a caller faster than the thread waits for it rather
// than piling up pages in memory. Whoever gives the work makes sure that
// nothing else touches what the work touches until drain() returns.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kesto::pdfengine {

class PageThread {
public:
    using Job = std::function<void()>;

    // `ahead`: how many pieces may wait; the thread, when it sleeps, is
    // woken once a quarter of that waits (or the caller waits for it).
    explicit PageThread(size_t ahead);
    // Carries out what still waits, then ends the thread.
    ~PageThread();
    PageThread(const PageThread&) = delete;
    PageThread& operator=(const PageThread&) = delete;

    // Gives a piece of work; waits first while `ahead` pieces wait. A piece
    // must not throw: what it raises is dropped.
    void push(Job job);
    // Returns once every piece given so far is done; what they did is then
    // seen by the caller.
    void drain();
    // Whether the calling thread is this thread.
    bool onThread() const;

    // Byte buffers handed back and forth, so that the copies of one page
    // after another land in memory already used instead of fresh pages.
    std::string buffer();
    void recycle(std::string bytes);

private:
    void run();

    // Wakes the thread if it sleeps, letting go of the lock to do so.
    void wake(std::unique_lock<std::mutex>& lock);
    // Waits on the caller's side until `done()`, waking the thread first
    // where it sleeps with pieces waiting.
    template <typename Done> void waitFor(std::unique_lock<std::mutex>& lock, Done done);

    const size_t FAhead, FWakeAt;
    std::mutex FMutex;
    // The thread waits on FWork while nothing waits for it (FIdle); the
    // caller waits on FProgress for room or for the end, saying so in
    // FCallerWaits. Each is woken only when someone waits on it, and the
    // thread only for some pieces at once: a wake-up costs the waker a
    // system call of some ten microseconds, more than a piece's work.
    std::condition_variable FWork, FProgress;
    std::deque<Job> FJobs;
    bool FBusy = false, FIdle = false, FCallerWaits = false, FStop = false;
    std::vector<std::string> FBuffers;
    std::thread FThread;
};

} // namespace kesto::pdfengine
