#pragma once
// The numbered objects of a PDF file being written. Numbers are handed out
// in order; an object may be reserved first and given its body later (a
// page's parent, a font written at the end of the document).
//
// A long document's bodies (page contents, pictures, fonts, one structure
// element per paragraph) would all wait in memory until the file is put
// together at the end. Once a spill folder is set, every body of at least
// the spill size, and every body given as final, waits in an anonymous
// temporary file there instead and is read back when it is written out;
// the small ones that are still changed (page dictionaries, annotations)
// stay in memory. The file made is the same either way.
#include "platform/pdfengine/block_list.h"
#include "platform/pdfengine/pdf_util.h"
#include "platform/pdfengine/temp_file.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kesto::pdfengine {

class ObjectStore {
public:
    // Bodies of this many bytes or more wait in the temporary file.
    static constexpr int64_t kDefaultSpillBytes = 1024;

    ObjectStore();
    ~ObjectStore();
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    int reserve() {
        FEntries.push_back(Entry{});
        return int(FEntries.size() + FRunCount);
    }
    // Whether a body may still be changed: a final one goes to the
    // temporary file whatever its size.
    enum class Body { Open, Final };
    void set(int id, std::string body, Body kind = Body::Open);
    int add(std::string body, Body kind = Body::Open) {
        const int id = reserve();
        set(id, std::move(body), kind);
        return id;
    }
    // A stream object: `dict` holds the entries without Length and Filter.
    std::string stream(std::string_view dict, std::string_view data, bool compress);
    // How compressed streams are deflated (by default at zlib's default
    // level).
    void setDeflateLevel(Deflater::Level level);
    int addStream(std::string_view dict, std::string_view data, bool compress) {
        return add(stream(dict, data, compress), Body::Final);
    }
    // The same for a page's content: compressed on a thread of the store's
    // own while the caller goes on with the next page. The number is given
    // now, the body once it is made; reading any body, changing the spill
    // or the level waits for every body still being made. At most a few
    // wait at a time, so the data held does not grow with the pages.
    int addStreamBeside(std::string_view dict, std::string data, bool compress);
    size_t count() const { return FEntries.size() + FRunCount; }
    // The bytes of object `id`'s body as body() gives it.
    uint64_t bodySize(int id) const;

    // A run of `count` objects numbered one after the other, whose bodies
    // are final and given in their order (the elements of a structure
    // tree, one for every paragraph): four bytes an object are kept, not
    // an entry, and the bodies go to the temporary file in large writes.
    // The first object's number; one run a store. The store takes nothing
    // else until the run's last body is given.
    int reserveRun(uint32_t count);
    // The body of the run's next object.
    void addRunBody(std::string_view body);
    // The body of object `id`; empty for one not given yet, and for one
    // whose bytes cannot be read back (failed() then says so).
    std::string body(int id);
    // The body of object `id` handed to `out` in pieces of at most
    // kPieceBytes, as body() reads it, so that a long one is never whole
    // in memory; nothing for an empty one. False when its bytes cannot be
    // read back (failed() then says so).
    template <typename F> bool forPieces(int id, F out);
    static constexpr size_t kPieceBytes = size_t(1) << 20;

    // A body given in pieces. The two long arrays of a tagged document
    // (the parent tree names an element for every marked content, the
    // document element each top-level one) would be tens of megabytes held
    // twice over while made and stored: where the body goes to the
    // temporary file, its pieces go there as they come. The store takes
    // nothing else until done() (or the writer's end) gives the body to
    // object `id`, as set(id, body, kind) would.
    class Writer {
    public:
        Writer(ObjectStore& store, int id, Body kind = Body::Open)
            : FStore(store), FId(id), FKind(kind) {}
        ~Writer() { done(); }
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;
        void put(std::string_view bytes);
        void done();

    private:
        void flush();
        ObjectStore& FStore;
        int FId;
        Body FKind;
        std::string FBuffer; // the bytes not in the file yet
        bool FInFile = false, FNoFile = false, FDone = false;
        uint64_t FAt = 0, FLength = 0;
    };

    // From now on bodies of at least `bytes` bytes (and final ones) wait
    // in a temporary file in `folder`; a negative size keeps every body in
    // memory. Bodies kept so far stay where they are.
    void setSpill(const std::string& folder, int64_t bytes);
    // Bytes of the bodies in the temporary file, and the most the bodies in
    // memory ever held together.
    int64_t spilledBytes() const { return FSpilledBytes; }
    int64_t peakHeldBytes() const { return FPeakHeld; }
    // A body could not be read back.
    bool failed() const { return FFailed; }

private:
    // Sixteen bytes an object: a document has one for every paragraph.
    struct Entry {
        uint64_t at = 0;     // in the temporary file: where
        uint32_t length = 0; // and how long (0: not there)
        uint32_t held = 0;   // in memory: index in FHeld + 1
    };
    BlockList<Entry> FEntries;
    // The run (reserveRun): its objects' body lengths, and the bodies one
    // after the other in pieces of about kPieceBytes, each in the
    // temporary file at `at` or in memory, starting with object `first`.
    struct RunPiece {
        uint64_t at = 0;
        uint32_t first = 0;
        bool inFile = false;
        std::string held;
    };
    uint32_t FRunFirst = 0, FRunCount = 0;
    BlockList<uint32_t> FRunLengths;
    std::vector<RunPiece> FRunPieces;
    std::string FRunBuffer; // bodies given and not yet a piece
    // Bodies of the run given again (an encrypted file's), as entries.
    std::unordered_map<uint32_t, Entry> FRunSet;
    // Where the body read last ends: the next one starts there.
    mutable uint32_t FRunNext = 0;
    mutable uint64_t FRunNextAt = 0;
    void closeRunPiece();
    bool inRun(int id) const { return FRunCount && uint32_t(id) - FRunFirst < FRunCount; }
    // The entry of an object outside the run, or of one of the run given
    // again; nullptr for the run's other objects.
    Entry* entry(int id);
    const Entry* entry(int id) const { return const_cast<ObjectStore*>(this)->entry(id); }
    // Reads the run's body of object `id` into `out`; false when it
    // cannot be read.
    bool runBody(int id, std::string& out) const;
    std::vector<std::string> FHeld;
    std::vector<uint32_t> FFreeHeld;
    TempFile FSpill;
    std::string FSpillFolder;
    int64_t FSpillBytes = -1;
    bool FSpillTried = false;
    int64_t FHeldBytes = 0, FPeakHeld = 0, FSpilledBytes = 0;
    mutable bool FFailed = false;
    Deflater FDeflater;
    // The bodies made beside the caller, given to their objects here:
    // those finished, or all when `all`.
    class StreamWorker;
    std::unique_ptr<StreamWorker> FWorker;
    void settle(bool all);
};

template <typename F> bool ObjectStore::forPieces(int id, F out) {
    settle(true);
    const Entry* found = entry(id);
    if (!found) {
        std::string body;
        if (!runBody(id, body)) {
            FFailed = true;
            return false;
        }
        if (!body.empty()) out(std::string_view(body));
        return true;
    }
    const Entry& e = *found;
    if (e.held) {
        const std::string_view body = FHeld[e.held - 1];
        for (size_t at = 0; at < body.size(); at += kPieceBytes)
            out(body.substr(at, kPieceBytes));
        return true;
    }
    std::string piece;
    for (uint64_t done = 0; done < e.length; done += piece.size()) {
        piece.resize(size_t(std::min<uint64_t>(e.length - done, kPieceBytes)));
        if (!FSpill.read(e.at + done, piece.size(), piece.data())) {
            FFailed = true;
            return false;
        }
        out(std::string_view(piece));
    }
    return true;
}

inline std::string Ref(int id) {
    return std::to_string(id) + " 0 R";
}

} // namespace kesto::pdfengine
