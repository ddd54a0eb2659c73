// A body given to the object store in pieces: where it goes to the
// temporary file, its pieces go there as they come and it never waits in
// memory; read back, whole or in pieces, it is the pieces in order, and the
// objects around it keep their own. Where it stays in memory (no file, a
// spill size above it, a file that cannot be made) it is kept as set()
// keeps it. Page contents deflated on the store's own thread are the
// streams deflated at once. A run of objects (a structure tree's elements)
// keeps four bytes an object and gives back each body as it was given.
#include "platform/pdfengine/object_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using kesto::pdfengine::ObjectStore;

namespace {

TEST(PdfObjectStore, ABodyGivenInPiecesComesBackAsGiven) {
    constexpr size_t kLong = 3 * ObjectStore::kPieceBytes + 12345;
    struct Case {
        const char* Name;
        int64_t Spill; // the store's spill size, -1: no temporary file
        ObjectStore::Body Kind;
        size_t Bytes;
        bool MissingFolder;
        bool InFile; // where the body is to wait
    };
    const Case cases[] = {
        {"long", 1024, ObjectStore::Body::Open, kLong, false, true},
        {"long, final", 1024, ObjectStore::Body::Final, kLong, false, true},
        {"long, below the spill size", int64_t(kLong) + 1, ObjectStore::Body::Open, kLong, false,
         false},
        {"long, no temporary file", -1, ObjectStore::Body::Open, kLong, false, false},
        {"long, the file cannot be made", 1024, ObjectStore::Body::Open, kLong, true, false},
        {"short", 1024, ObjectStore::Body::Open, 500, false, false},
        {"short, final", 1024, ObjectStore::Body::Final, 500, false, true},
        {"empty", 1024, ObjectStore::Body::Open, 0, false, false},
    };
    // Pieces of many sizes, some longer than the store's own pieces.
    const size_t sizes[] = {1, 7, 4096, 70000, ObjectStore::kPieceBytes + 3, 12, 300000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string folder =
            dir.path().toStdString() + (c.MissingFolder ? "/not-there" : std::string());
        ObjectStore store;
        store.setSpill(folder, c.Spill);
        const std::string before = "<< /Before true >>", replaced = "<< /Replaced true >>",
                          after = "<< /After true >>";
        const int first = store.add(before);
        const int id = store.reserve();
        store.set(id, replaced);
        std::string want;
        {
            ObjectStore::Writer body(store, id, c.Kind);
            for (size_t i = 0; want.size() < c.Bytes; ++i) {
                std::string piece(std::min(sizes[i % std::size(sizes)], c.Bytes - want.size()),
                                  '\0');
                for (size_t k = 0; k < piece.size(); ++k)
                    piece[k] = char('a' + (want.size() + k) * 7 % 26);
                want += piece;
                body.put(piece);
            }
        }
        const int last = store.add(after);
        EXPECT_EQ(store.body(id), want);
        std::string pieces;
        size_t largest = 0;
        EXPECT_TRUE(store.forPieces(id, [&](std::string_view piece) {
            pieces += piece;
            largest = std::max(largest, piece.size());
        }));
        EXPECT_EQ(pieces, want);
        EXPECT_LE(largest, ObjectStore::kPieceBytes);
        EXPECT_EQ(store.body(first), before);
        EXPECT_EQ(store.body(last), after);
        EXPECT_FALSE(store.failed());
        EXPECT_EQ(store.spilledBytes(), c.InFile ? int64_t(c.Bytes) : 0);
        // What memory held: the small bodies, and the long one only where
        // it stays there.
        const int64_t small = int64_t(before.size() + replaced.size() + after.size());
        if (c.InFile)
            EXPECT_LE(store.peakHeldBytes(), small);
        else
            EXPECT_GE(store.peakHeldBytes(), int64_t(c.Bytes));
    }
}

// Page contents made on the store's thread come back as the same stream
// made at once, in memory and in the temporary file, among objects added
// in between; more pages than may wait at a time, and a change of level
// with bodies still being made.
// The bodies of a run come back as they were given, read in order or not,
// whole or in pieces, with their sizes; the objects before and after it
// keep their numbers and bodies; a body of the run given again (as an
// encrypted file's are) replaces the one given first.
TEST(PdfObjectStore, ARunOfObjectsGivesBackEachBodyAsGiven) {
    struct Case {
        const char* Name;
        int64_t Spill; // the store's spill size, -1: no temporary file
        bool MissingFolder;
    };
    const Case cases[] = {
        {"in the temporary file", 1024, false},
        {"no temporary file", -1, false},
        {"the file cannot be made", 1024, true},
    };
    // Enough bodies for several of the run's pieces, of many lengths,
    // one empty.
    std::vector<std::string> bodies;
    for (size_t i = 0; bodies.size() < 30000; ++i)
        bodies.push_back(i == 17
                             ? std::string()
                             : "<</S/P/K " + std::to_string(i) + std::string(i % 97, 'x') + ">>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ObjectStore store;
        store.setSpill(dir.path().toStdString() + (c.MissingFolder ? "/not-there" : ""), c.Spill);
        const int before = store.add("<< /Before true >>");
        const int reserved = store.reserve();
        const int first = store.reserveRun(uint32_t(bodies.size()));
        EXPECT_EQ(first, reserved + 1);
        for (const std::string& b : bodies)
            store.addRunBody(b);
        EXPECT_THROW(store.addRunBody("<<>>"), std::logic_error);
        const int after = store.add("<< /After true >>");
        EXPECT_EQ(after, first + int(bodies.size()));
        EXPECT_EQ(store.count(), size_t(after));
        store.set(reserved, "<< /Reserved true >>");
        EXPECT_EQ(store.body(before), "<< /Before true >>");
        EXPECT_EQ(store.body(reserved), "<< /Reserved true >>");
        EXPECT_EQ(store.body(after), "<< /After true >>");
        // In order, in pieces as the file is written.
        for (size_t i = 0; i < bodies.size(); ++i) {
            std::string pieces;
            ASSERT_TRUE(store.forPieces(first + int(i), [&](std::string_view p) { pieces += p; }));
            ASSERT_EQ(pieces, bodies[i]) << i;
            ASSERT_EQ(store.bodySize(first + int(i)), bodies[i].size()) << i;
        }
        // Out of order, from the end.
        for (size_t i = bodies.size(); i-- > 0;)
            if (i % 7 == 0) ASSERT_EQ(store.body(first + int(i)), bodies[i]) << i;
        const int again = first + 12345;
        store.set(again, "<< /Again true >>", ObjectStore::Body::Final);
        EXPECT_EQ(store.body(again), "<< /Again true >>");
        EXPECT_EQ(store.bodySize(again), std::string("<< /Again true >>").size());
        EXPECT_EQ(store.body(again + 1), bodies[12346]);
        EXPECT_EQ(store.spilledBytes() > 0, c.Spill >= 0 && !c.MissingFolder);
        EXPECT_FALSE(store.failed());
    }
}

TEST(PdfObjectStore, StreamsMadeBesideAreTheStreamsMadeAtOnce) {
    constexpr int kPages = 12;
    const auto content = [](int page) {
        std::string ops;
        for (int line = 0; line < 200 + page * 37; ++line)
            ops += "BT /F1 1 Tf 10 0 0 -10 72 " + std::to_string(100 + line * 12) + " Tm [(Seite " +
                   std::to_string(page) + " Zeile " + std::to_string(line) + ")] TJ ET\n";
        return ops;
    };
    for (const int64_t spill : {int64_t(-1), ObjectStore::kDefaultSpillBytes}) {
        SCOPED_TRACE(spill);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ObjectStore beside, atOnce;
        for (ObjectStore* s : {&beside, &atOnce}) {
            s->setSpill(dir.path().toStdString(), spill);
            s->setDeflateLevel(kesto::pdfengine::Deflater::Level::Fast);
        }
        std::vector<int> ids, want;
        for (int page = 0; page < kPages; ++page) {
            if (page == kPages / 2) {
                // The level changes for the pages after; those before keep theirs.
                beside.setDeflateLevel(kesto::pdfengine::Deflater::Level::Default);
                atOnce.setDeflateLevel(kesto::pdfengine::Deflater::Level::Default);
            }
            const std::string dict = "/Page " + std::to_string(page);
            ids.push_back(beside.addStreamBeside(dict, content(page), true));
            want.push_back(atOnce.addStream(dict, content(page), true));
            ASSERT_EQ(beside.add("<< /Between " + std::to_string(page) + " >>"),
                      atOnce.add("<< /Between " + std::to_string(page) + " >>"));
        }
        // Not compressed: made at once.
        ids.push_back(beside.addStreamBeside("/Plain true", content(0), false));
        want.push_back(atOnce.addStream("/Plain true", content(0), false));
        ASSERT_EQ(ids, want);
        ASSERT_EQ(beside.count(), atOnce.count());
        for (size_t i = 1; i <= atOnce.count(); ++i) {
            const std::string made = beside.body(int(i));
            EXPECT_FALSE(made.empty()) << i;
            EXPECT_EQ(made, atOnce.body(int(i))) << i;
        }
        EXPECT_NE(beside.body(ids.front()).find("/FlateDecode"), std::string::npos);
        EXPECT_FALSE(beside.failed());
    }
}

} // namespace
