/*
 * Drives OwnedCollection with a block class and a collection that logs what it is told, and checks
 * the order of items, who frees them and when changes are reported. The log is the state they
 * share: Notify and Update append to it from the collection's side and Block's destructor from the
 * item's, so a test can compare the exact order of calls. Names also checks the index and owner of
 * each item it passes, and Fill empties the log so that a test sees only its own calls.
 */
#include "platform/owned_collection.h"
#include "platform/wp_exception.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

using namespace kesto::platform;

// googletest finds PrintTo by argument-dependent lookup, so it has to be in the global namespace,
// where QString is. Failures then show the text.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// BlockCollection needs the name before Block is defined. Its Update casts to Block, so that body
// has to come after the class.
class Block;

// A collection that records what it is told, the way the document and the
// style collections listen to their items.
class BlockCollection : public OwnedCollection<Block> {
public:
    using OwnedCollection<Block>::OwnedCollection;
    // Has to clear here, while this class is still whole: later, Notify and Update would no longer
    // reach these overrides, and Block's destructor would write to a log that is gone.
    ~BlockCollection() override { Clear(); }

    QStringList log;

protected:
    void Notify(CollectionItem* item, CollectionNotification action) override;
    void Update(CollectionItem* item) override;
};

class Block : public CollectionItem {
public:
    // The owner has to be a BlockCollection, because the destructor casts to it without a check.
    explicit Block(OwnedCollection<Block>& owner) : FOwner(&owner) {}
    ~Block() override {
        // Items may reach into their collection while they go.
        static_cast<BlockCollection*>(FOwner)->log << "destroy " + name;
    }

    QString name;
    // Changed(false) reports this item alone. Setting name directly reports nothing, which the
    // tests use to name new items.
    void Rename(const QString& n) {
        name = n;
        Changed(false);
    }
    // A class derived from Block is accepted too. Any other goes to the base, which throws the
    // error with both class names.
    void Assign(const CollectionItem& source) override {
        if (auto* other = dynamic_cast<const Block*>(&source)) {
            name = other->name;
            return;
        }
        CollectionItem::Assign(source);
    }

private:
    OwnedCollection<Block>* FOwner;
};

// A block class chosen by the owner, as the run-time document does.
class RunTimeBlock : public Block {
public:
    using Block::Block;
};

void BlockCollection::Notify(CollectionItem* item, CollectionNotification action) {
    const char* what = action == CollectionNotification::Added        ? "added"
                       : action == CollectionNotification::Extracting ? "extracting"
                                                                      : "deleting";
    log << QString::fromLatin1(what);
}

void BlockCollection::Update(CollectionItem* item) {
    // A null item means that the collection as a whole has changed.
    log << (item ? "update " + static_cast<Block*>(item)->name : QStringLiteral("update all"));
}

QStringList Names(const BlockCollection& c) {
    QStringList out;
    for (int i = 0; i < c.Count(); ++i) {
        EXPECT_EQ(c.Items(i)->Index(), i);
        EXPECT_EQ(c.Items(i)->Collection(), &c);
        out << c.Items(i)->name;
    }
    return out;
}

void Fill(BlockCollection& c, QStringList names) {
    for (const QString& n : names)
        c.Add()->name = n;
    c.log.clear();
}

// The fixed text turns a missing exception into a plain mismatch; exceptions of other types pass
// through and fail the test.
template <class F> QString ErrorOf(F&& f) {
    try {
        f();
    } catch (const EWPException& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

class Other : public CollectionItem {};

} // namespace

TEST(OwnedCollection, AddInsertAndItems) {
    BlockCollection c;
    Block* a = c.Add();
    a->name = "a";
    EXPECT_EQ(c.log, QStringList({"added", "update all"}));
    c.Add()->name = "c";
    c.Insert(1)->name = "b";
    c.Insert(0)->name = "first";
    EXPECT_EQ(Names(c), QStringList({"first", "a", "b", "c"}));
    EXPECT_EQ(a->Index(), 1);
    // Items gives null outside 0 to 3, whereas Insert and Delete throw and leave the four items as
    // they were.
    EXPECT_EQ(c.Items(4), nullptr);
    EXPECT_EQ(c.Items(-1), nullptr);
    EXPECT_EQ(ErrorOf([&] { c.Insert(5); }), "List index out of bounds (5)");
    EXPECT_EQ(ErrorOf([&] { c.Delete(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(c.Count(), 4);
}

TEST(OwnedCollection, SettingIndexMovesTheItem) {
    struct Case {
        int from;
        int to;
        QStringList result;
    } cases[] = {
        {0, 3, {"b", "c", "d", "a"}},  {3, 0, {"d", "a", "b", "c"}},  {1, 2, {"a", "c", "b", "d"}},
        {2, 2, {"a", "b", "c", "d"}},  {1, 99, {"a", "c", "d", "b"}}, // clamped to the last place
        {2, -5, {"c", "a", "b", "d"}},                                // clamped to the first
    };
    // The second number is the index the item has after the move: b from 1 to 2 gives a, c, b, d.
    for (const Case& k : cases) {
        BlockCollection c;
        Fill(c, {"a", "b", "c", "d"});
        Block* moved = c.Items(k.from);
        moved->SetIndex(k.to);
        EXPECT_EQ(Names(c), k.result) << k.from << "->" << k.to;
        // A move is one report for the whole collection, without extracting or added; a move to
        // the item's own place reports nothing.
        const bool moves = k.result != QStringList({"a", "b", "c", "d"});
        EXPECT_EQ(c.log, moves ? QStringList({"update all"}) : QStringList()) << k.from;
    }
}

TEST(OwnedCollection, DestroyingAnItemRemovesIt) {
    BlockCollection c;
    Fill(c, {"a", "b", "c"});
    Block* b = c.Items(1);
    delete b; // the collection let go of it
    EXPECT_EQ(Names(c), QStringList({"a", "c"}));
    // Block's destructor runs before that of its base, so the item logs its name before the
    // collection lets go of it.
    EXPECT_EQ(c.log, QStringList({"destroy b", "extracting", "update all"}));

    c.log.clear();
    c.Delete(0);
    EXPECT_EQ(Names(c), QStringList({"c"}));
    // Delete announces the item while it is still whole, then destroys it; from there on the log
    // is that of a direct delete.
    EXPECT_EQ(c.log, QStringList({"deleting", "destroy a", "extracting", "update all"}));

    c.log.clear();
    // Fill appends, so the collection now holds c, d and e.
    Fill(c, {"d", "e"});
    c.Clear(); // last first, one update
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.log, QStringList({"destroy e", "extracting", "destroy d", "extracting", "destroy c",
                                  "extracting", "update all"}));
}

TEST(OwnedCollection, UpdateNestingReportsOnceAtTheOutermostEnd) {
    BlockCollection c;
    Fill(c, {"a", "b"});
    c.Items(0)->Rename("x");
    EXPECT_EQ(c.log, QStringList({"update x"}));
    c.log.clear();

    c.BeginUpdate();
    c.BeginUpdate();
    // The items go from x, b to x, b, n; b becomes y; x moved to the end gives y, n, x; deleting
    // the first leaves n, x.
    c.Add()->name = "n";
    c.Items(1)->Rename("y");
    c.Items(0)->SetIndex(2);
    c.Delete(0);
    // Only lowers the count from 2 to 1; the report waits until it reaches 0.
    c.EndUpdate();
    EXPECT_EQ(c.UpdateCount(), 1);
    EXPECT_FALSE(c.log.contains("update all"));
    c.EndUpdate();
    EXPECT_EQ(c.log.count("update all"), 1);
    EXPECT_EQ(c.log.last(), "update all");
    EXPECT_EQ(c.log.filter("update").size(), 1); // the rename is not reported alone
    EXPECT_EQ(Names(c), QStringList({"n", "x"}));

    c.log.clear();
    c.EndUpdate(); // unmatched: stays at 0, reports nothing
    EXPECT_EQ(c.UpdateCount(), 0);
    EXPECT_TRUE(c.log.isEmpty());
}

TEST(OwnedCollection, AssignCopiesItemByItem) {
    BlockCollection source;
    Fill(source, {"p", "q", "r"});
    // The owner chooses the item class through the factory.
    BlockCollection target(
        [](OwnedCollection<Block>& owner) { return std::make_unique<RunTimeBlock>(owner); });
    // The target starts with an item of its own, to show that Assign replaces the items and
    // doesn't append.
    Fill(target, {"old"});
    target.Assign(source);
    EXPECT_EQ(Names(target), QStringList({"p", "q", "r"}));
    // The copies are made by the target's factory: the source holds plain Blocks, yet these are
    // RunTimeBlocks.
    EXPECT_NE(dynamic_cast<RunTimeBlock*>(target.Items(2)), nullptr);
    EXPECT_EQ(target.log.count("update all"), 1);
    EXPECT_EQ(target.log.last(), "update all");
}

TEST(OwnedCollection, AssignFromAnotherItemClassIsRefused) {
    OwnedCollection<Other> others;
    others.Add();
    BlockCollection c;
    const QString error = ErrorOf([&] { c.Assign(others); });
    EXPECT_EQ(error, "Cannot assign a Other to a Block");
    EXPECT_EQ(c.UpdateCount(), 0); // the failed assignment still closed its update
}

TEST(OwnedCollection, DestroyingTheCollectionFreesItsItems) {
    // Declared outside the inner block, because the items still write to it while the collection
    // is destroyed.
    std::vector<QString> gone;
    struct Tracked : CollectionItem {
        explicit Tracked(std::vector<QString>& g) : sink(g) {}
        // The index is negative for an item that is in no collection, so each item records whether
        // it was still held.
        ~Tracked() override { sink.push_back(Index() < 0 ? "detached" : "attached"); }
        std::vector<QString>& sink;
    };
    {
        // This collection has no derived class that clears it, so the destructor of
        // OwnedCollection itself has to free the items.
        OwnedCollection<Tracked> c(
            [&](OwnedCollection<Tracked>&) { return std::make_unique<Tracked>(gone); });
        c.Add();
        c.Add();
    }
    // Each item is still in the collection while its own destructor runs.
    EXPECT_EQ(gone, std::vector<QString>({"attached", "attached"}));
}
