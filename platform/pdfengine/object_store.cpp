#include "platform/pdfengine/object_store.h"

#include <algorithm>

namespace kesto::pdfengine {

void ObjectStore::set(int id, std::string body, Body kind) {
    Entry& e = FEntries[size_t(id - 1)];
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

std::string ObjectStore::body(int id) const {
    const Entry& e = FEntries[size_t(id - 1)];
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
    Entry& e = FStore.FEntries[size_t(FId - 1)];
    e.at = FAt;
    e.length = uint32_t(FLength);
    FStore.FSpilledBytes += int64_t(FLength);
}

void ObjectStore::setSpill(const std::string& folder, int64_t bytes) {
    if (!FSpill.isOpen()) {
        if (folder != FSpillFolder) FSpillTried = false;
        FSpillFolder = folder;
    }
    FSpillBytes = bytes;
}

} // namespace kesto::pdfengine
