#include "platform/pdfengine/object_store.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kesto::pdfengine {

namespace {

std::string StreamBody(Deflater& deflater, std::string_view dict, std::string_view data,
                       bool compress) {
    std::string body = "<< ";
    body += dict;
    std::string packed;
    if (compress) {
        packed = deflater.pack(data);
        body += " /Filter /FlateDecode";
        data = packed;
    }
    body += " /Length " + Int(int64_t(data.size())) + " >>\nstream\n";
    body += data;
    body += "\nendstream";
    return body;
}

} // namespace

// One thread that makes stream bodies in the order they are given with the
// store's deflater, which the store uses itself only when no body is being
// made (one deflater's tables, not two); the store takes the bodies back on
// its own thread.
class ObjectStore::StreamWorker {
public:
    // Bodies given and not yet taken back before the giver waits. Some
    // pages' worth, so that a thread held up for a moment by other work
    // of the machine does not hold up the giver.
    static constexpr size_t kInFlight = 4;
    // A sleeping thread is woken once this many bodies wait, not for each:
    // a wake-up costs the giver tens of microseconds, more than packing a
    // page of text.
    static constexpr size_t kWakeAt = 4;

    explicit StreamWorker(Deflater& deflater) : FDeflater(deflater) {
        FThread = std::thread([this] { run(); });
    }
    ~StreamWorker() {
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            FStop = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    StreamWorker(const StreamWorker&) = delete;
    StreamWorker& operator=(const StreamWorker&) = delete;

    void push(int id, std::string dict, std::string data, bool compress) {
        std::unique_lock<std::mutex> lock(FMutex);
        FTodo.push_back(Job{id, std::move(dict), std::move(data), compress});
        if (FTodo.size() < kWakeAt) return;
        wake(lock);
    }

    // Hands the finished bodies to `put`, oldest first, until no more than
    // kInFlight (none when `all`) are still being made. What failed on the
    // thread (no memory) is raised here.
    template <typename F> void take(bool all, F put) {
        std::unique_lock<std::mutex> lock(FMutex);
        for (;;) {
            while (!FFinished.empty()) {
                Finished f = std::move(FFinished.front());
                FFinished.pop_front();
                lock.unlock();
                if (f.error) std::rethrow_exception(f.error);
                put(f.id, std::move(f.body));
                lock.lock();
            }
            if (FTodo.size() + (FBusy ? 1 : 0) <= (all ? 0 : kInFlight)) {
                FTakerWaits = false;
                return;
            }
            // Bodies the thread has not been woken for yet: woken, and
            // everything looked at again.
            if (FIdle && !FTodo.empty()) {
                wake(lock);
                lock.lock();
                continue;
            }
            FTakerWaits = true;
            FDone.wait(lock);
        }
    }

private:
    // Wakes the thread if it sleeps (a system call: only then), letting go
    // of the lock to do so.
    void wake(std::unique_lock<std::mutex>& lock) {
        if (!FIdle) return;
        FIdle = false;
        lock.unlock();
        FWake.notify_one();
    }

    struct Job {
        int id;
        std::string dict, data;
        bool compress;
    };
    struct Finished {
        int id;
        std::string body;
        std::exception_ptr error;
    };

    void run() {
        std::unique_lock<std::mutex> lock(FMutex);
        for (;;) {
            if (FTodo.empty() && !FStop) {
                FIdle = true;
                FWake.wait(lock, [this] { return FStop || !FTodo.empty(); });
                FIdle = false;
            }
            if (FStop) return;
            Job job = std::move(FTodo.front());
            FTodo.pop_front();
            FBusy = true;
            lock.unlock();
            Finished f{job.id, {}, nullptr};
            try {
                f.body = StreamBody(FDeflater, job.dict, job.data, job.compress);
            } catch (...) {
                f.error = std::current_exception();
            }
            job = Job{};
            lock.lock();
            FFinished.push_back(std::move(f));
            FBusy = false;
            if (FTakerWaits) FDone.notify_all();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake, FDone;
    std::deque<Job> FTodo;
    std::deque<Finished> FFinished;
    bool FBusy = false, FStop = false;
    // The thread sleeps on FWake (FIdle), the store waits on FDone
    // (FTakerWaits); each is woken only when it does.
    bool FIdle = false, FTakerWaits = false;
    Deflater& FDeflater;
    std::thread FThread;
};

ObjectStore::ObjectStore() = default;

ObjectStore::~ObjectStore() = default;

void ObjectStore::setDeflateLevel(Deflater::Level level) {
    if (level == FDeflater.level()) return;
    settle(true);
    FDeflater.setLevel(level);
}

int ObjectStore::addStreamBeside(std::string_view dict, std::string data, bool compress) {
    if (!compress) return addStream(dict, data, compress);
    const int id = reserve();
    if (!FWorker) FWorker = std::make_unique<StreamWorker>(FDeflater);
    FWorker->push(id, std::string(dict), std::move(data), compress);
    settle(false);
    return id;
}

std::string ObjectStore::stream(std::string_view dict, std::string_view data, bool compress) {
    // The deflater is the thread's while it makes a body.
    if (compress) settle(true);
    return StreamBody(FDeflater, dict, data, compress);
}

void ObjectStore::settle(bool all) {
    if (!FRunBuffer.empty()) closeRunPiece();
    if (FWorker)
        FWorker->take(all,
                      [this](int id, std::string body) { set(id, std::move(body), Body::Final); });
}

ObjectStore::Entry* ObjectStore::entry(int id) {
    if (!inRun(id)) return &FEntries[size_t(id - 1) - (uint32_t(id) > FRunFirst ? FRunCount : 0)];
    const auto it = FRunSet.find(uint32_t(id));
    return it == FRunSet.end() ? nullptr : &it->second;
}

uint64_t ObjectStore::bodySize(int id) const {
    const Entry* e = entry(id);
    if (!e) {
        const uint32_t k = uint32_t(id) - FRunFirst;
        return k < FRunLengths.size() ? FRunLengths[k] : 0;
    }
    return e->held ? FHeld[e->held - 1].size() : e->length;
}

int ObjectStore::reserveRun(uint32_t count) {
    settle(true);
    if (FRunCount) throw std::logic_error("A store holds one run of objects");
    if (count > uint32_t(INT32_MAX) - this->count())
        throw std::length_error("Too many objects for one file");
    FRunFirst = uint32_t(this->count()) + 1;
    FRunCount = count;
    return int(FRunFirst);
}

void ObjectStore::addRunBody(std::string_view body) {
    if (FRunLengths.size() >= FRunCount) throw std::logic_error("More bodies than the run has");
    if (body.size() >= UINT32_MAX) throw std::length_error("An object too long for the store");
    if (FRunBuffer.empty()) {
        FRunPieces.push_back(RunPiece{});
        FRunPieces.back().first = uint32_t(FRunLengths.size());
    }
    FRunLengths.push_back(uint32_t(body.size()));
    FRunBuffer.append(body);
    if (FRunBuffer.size() >= kPieceBytes || FRunLengths.size() == FRunCount) closeRunPiece();
}

void ObjectStore::closeRunPiece() {
    if (FRunBuffer.empty()) return;
    RunPiece& piece = FRunPieces.back();
    if (FSpillBytes >= 0 && !FSpillTried) {
        FSpillTried = true;
        FSpill.open(FSpillFolder);
    }
    const uint64_t at = FSpill.size();
    if (FSpillBytes >= 0 && FSpill.isOpen() && FSpill.append(FRunBuffer)) {
        piece.at = at;
        piece.inFile = true;
        FSpilledBytes += int64_t(FRunBuffer.size());
        FRunBuffer.clear();
        return;
    }
    FHeldBytes += int64_t(FRunBuffer.size());
    if (FHeldBytes > FPeakHeld) FPeakHeld = FHeldBytes;
    piece.held = std::move(FRunBuffer);
    FRunBuffer.clear();
}

bool ObjectStore::runBody(int id, std::string& out) const {
    const uint32_t k = uint32_t(id) - FRunFirst;
    out.clear();
    if (k >= FRunLengths.size()) return true; // not given
    // The piece holding it, and where in the piece it starts: after the
    // body read before, mostly, else counted from the piece's first.
    const auto it = std::upper_bound(FRunPieces.begin(), FRunPieces.end(), k,
                                     [](uint32_t k, const RunPiece& p) { return k < p.first; });
    const RunPiece& piece = *(it - 1);
    uint64_t at = 0;
    if (FRunNext == k && k != piece.first) {
        at = FRunNextAt;
    } else {
        for (uint32_t i = piece.first; i < k; ++i)
            at += FRunLengths[i];
    }
    const uint32_t length = FRunLengths[k];
    FRunNext = k + 1;
    FRunNextAt = at + length;
    if (!piece.inFile) {
        out.assign(piece.held, size_t(at), length);
        return true;
    }
    out.resize(length);
    return FSpill.read(piece.at + at, length, out.data());
}

void ObjectStore::set(int id, std::string body, Body kind) {
    if (inRun(id) && !entry(id)) FRunSet.emplace(uint32_t(id), Entry{});
    Entry& e = *entry(id);
    if (e.held) {
        std::string& old = FHeld[e.held - 1];
        FHeldBytes -= int64_t(old.size());
        std::string().swap(old);
        FFreeHeld.push_back(e.held - 1);
        e.held = 0;
    }
    e.at = 0;
    e.length = 0;
    if (body.empty()) return;
    const bool spill = FSpillBytes >= 0 &&
                       (kind == Body::Final || int64_t(body.size()) >= FSpillBytes) &&
                       body.size() < UINT32_MAX;
    if (spill) {
        // The file is made with the first body that goes there; where it
        // cannot be made or written, bodies stay in memory.
        if (!FSpillTried) {
            FSpillTried = true;
            FSpill.open(FSpillFolder);
        }
        const uint64_t at = FSpill.size();
        if (FSpill.isOpen() && FSpill.append(body)) {
            e.at = at;
            e.length = uint32_t(body.size());
            FSpilledBytes += int64_t(body.size());
            return;
        }
    }
    FHeldBytes += int64_t(body.size());
    if (FHeldBytes > FPeakHeld) FPeakHeld = FHeldBytes;
    if (FFreeHeld.empty()) {
        FHeld.push_back(std::move(body));
        e.held = uint32_t(FHeld.size());
    } else {
        e.held = FFreeHeld.back() + 1;
        FFreeHeld.pop_back();
        FHeld[e.held - 1] = std::move(body);
    }
}

std::string ObjectStore::body(int id) {
    settle(true);
    const Entry* found = entry(id);
    if (!found) {
        std::string out;
        if (!runBody(id, out)) {
            FFailed = true;
            out.clear();
        }
        return out;
    }
    const Entry& e = *found;
    if (e.held) return FHeld[e.held - 1];
    if (e.length == 0) return std::string();
    std::string out(size_t(e.length), '\0');
    if (!FSpill.read(e.at, out.size(), out.data())) {
        FFailed = true;
        out.clear();
    }
    return out;
}

void ObjectStore::Writer::put(std::string_view bytes) {
    if (FDone) return;
    FBuffer += bytes;
    if (!FInFile) {
        // To the file once the body is sure to go there (and is long
        // enough to be worth it); a shorter one is given whole at the end.
        const int64_t spillAt = FStore.FSpillBytes < 0 ? -1
                                : FKind == Body::Final
                                    ? int64_t(kPieceBytes)
                                    : std::max(FStore.FSpillBytes, int64_t(kPieceBytes));
        if (spillAt < 0 || int64_t(FBuffer.size()) < spillAt || FNoFile) return;
        if (!FStore.FSpillTried) {
            FStore.FSpillTried = true;
            FStore.FSpill.open(FStore.FSpillFolder);
        }
        if (!FStore.FSpill.isOpen()) {
            FNoFile = true;
            return;
        }
        FInFile = true;
        FAt = FStore.FSpill.size();
        FLength = 0;
    }
    if (FBuffer.size() >= kPieceBytes) flush();
}

void ObjectStore::Writer::flush() {
    // The file's entries hold at most 4 GiB a body, as set() keeps them.
    if (FLength + FBuffer.size() < UINT32_MAX && FStore.FSpill.append(FBuffer)) {
        FLength += FBuffer.size();
        FBuffer.clear();
        return;
    }
    // The file takes no more: what went there comes back, and the body is
    // finished in memory.
    std::string front(size_t(FLength), '\0');
    if (!FStore.FSpill.read(FAt, front.size(), front.data())) FStore.FFailed = true;
    FBuffer.insert(0, front);
    FInFile = false;
    FNoFile = true;
}

void ObjectStore::Writer::done() {
    if (FDone) return;
    FDone = true;
    if (FInFile && !FBuffer.empty()) flush();
    if (!FInFile) {
        FStore.set(FId, std::move(FBuffer), FKind);
        return;
    }
    FStore.set(FId, std::string(), FKind); // lets go of a body given before
    Entry& e = *FStore.entry(FId);
    e.at = FAt;
    e.length = uint32_t(FLength);
    FStore.FSpilledBytes += int64_t(FLength);
}

void ObjectStore::setSpill(const std::string& folder, int64_t bytes) {
    settle(true);
    if (!FSpill.isOpen()) {
        if (folder != FSpillFolder) FSpillTried = false;
        FSpillFolder = folder;
    }
    FSpillBytes = bytes;
}

} // namespace kesto::pdfengine
