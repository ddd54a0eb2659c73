#include "platform/pdfengine/object_store.h"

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

void ObjectStore::setSpill(const std::string& folder, int64_t bytes) {
    if (!FSpill.isOpen()) {
        if (folder != FSpillFolder) FSpillTried = false;
        FSpillFolder = folder;
    }
    FSpillBytes = bytes;
}

} // namespace kesto::pdfengine
