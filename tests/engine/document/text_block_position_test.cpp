/*
 * Checks how a text block turns paragraphs into numbers and back. An absolute position counts
 * characters from the block start, with one more for the end of each paragraph. An index path
 * names a paragraph by its top-level ancestor, that ancestor's child, and the steps in document
 * order from this child. The block remembers earlier answers, so the tests change the tree between
 * questions and compare the results with plain walks that ask no cache. Random steps come from
 * fixed seeds, so a failure can be repeated. Two further tests cover the list numbers set by
 * RenumberText.
 */
#include "doc_fixture.h"

#include "engine/model/style_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <climits>
#include <random>

using namespace verbora;
using namespace verbora::testing;

namespace {
// An empty block supplies its first paragraph through FirstPar(), so the first call fills
// paragraph number 1 instead of adding a second one. Later calls append.
TParagraph* AddPar(TWPRTFDataBlock* b, const QString& text) {
    TParagraph* p = b->_FFirstPar() ? b->AppendNewPar(true) : b->FirstPar();
    p->SetText(text);
    return p;
}

// A table after `after` with rows x cols cells, each cell with `inner`
// child paragraphs; returns the table.
TParagraph* AddTable(TParagraph* after, int rows, int cols, int inner) {
    TParagraph* table = TParagraph::CreateTable(after);
    for (int r = 0; r < rows; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        for (int c = 0; c < cols; ++c) {
            TParagraph* cell = row->AppendNewCell(true);
            cell->SetText(QStringLiteral("c%1%2").arg(r).arg(c));
            for (int i = 0; i < inner; ++i)
                cell->AppendChild()->SetText(QStringLiteral("in"));
        }
    }
    return table;
}
} // namespace

TEST(TextBlockPosition, AbsolutePositions) {
    DocumentFixture f;
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    int32_t pos = -1;
    EXPECT_EQ(b->SetPosition(5, pos), nullptr) << "empty block";
    TParagraph* ab = AddPar(b, QStringLiteral("ab"));
    TParagraph* c = AddPar(b, QStringLiteral("c"));
    // The two characters of ab and its paragraph end take positions 0 to 2, so c starts at 3.
    EXPECT_EQ(b->GetPosition(c, 0), 3);
    EXPECT_EQ(b->GetPosition(ab, 1), 1);
    // A null paragraph gives 0 whatever the offset, while a paragraph of another document gives
    // -1, as the foreign one below shows.
    EXPECT_EQ(b->GetPosition(nullptr, 4), 0);
    TWPRTFDataCollectionBase other;
    other.MakeRTFProps();
    TParagraph* foreign = other.Get(wpIsBody, wpraOnAllPages, QString())->FirstPar();
    EXPECT_EQ(b->GetPosition(foreign, 0), -1);
    struct Case {
        int32_t pos;
        TParagraph* par;
        int32_t posinpar;
    };
    // Position 2 is still the end of ab and 3 is the start of c, so no position belongs to two
    // paragraphs. Values below zero go to the start, and values past the end, up to INT_MAX, go to
    // the end of the last paragraph.
    const Case cases[] = {{-7, ab, 0}, {0, ab, 0},      {2, ab, 2}, {3, c, 0},
                          {4, c, 1},   {INT_MAX, c, 1}, {99, c, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pos);
        EXPECT_EQ(b->SetPosition(k.pos, pos), k.par);
        EXPECT_EQ(pos, k.posinpar);
    }
    // The end of a block ending in a table is the last inner paragraph.
    TParagraph* table = AddTable(c, 1, 2, 0);
    TParagraph* lastCell = table->LastInnerChild();
    EXPECT_EQ(b->SetPosition(INT_MAX, pos), lastCell);
    EXPECT_EQ(pos, lastCell->CharCount);
    // Every paragraph round-trips.
    for (TParagraph* p = b->FirstPar(); p; p = p->Next()) {
        // The end of a paragraph is the critical spot, because one position further already
        // belongs to the next paragraph. Tables and rows hold a place too, since the walk with
        // Next() visits them.
        const int32_t abs = b->GetPosition(p, p->CharCount);
        EXPECT_EQ(b->SetPosition(abs, pos), p);
        EXPECT_EQ(pos, p->CharCount);
    }
}

TEST(TextBlockPosition, IndexPathsRoundTripWithNestedTables) {
    // Runs once with the cache switch on and once with it off. The same paths must work in both.
    for (bool cache : {true, false}) {
        SCOPED_TRACE(cache);
        DocumentFixture f;
        TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
        b->old_parposcache = cache;
        TParagraph* p = AddPar(b, QStringLiteral("start"));
        for (int i = 0; i < 4; ++i) {
            TParagraph* t = AddTable(p, 2, 3, i % 2);
            // A nested table in the first cell.
            TParagraph* cell = t->ChildPar()->ChildPar();
            AddTable(cell->AppendChild(), 2, 2, 1);
            p = t->AppendNewPar(true);
            p->SetText(QStringLiteral("after"));
        }
        int n = 0;
        for (TParagraph* q = b->FirstPar(); q; q = q->Next(), ++n) {
            int32_t a = 0, s = 0, c = 0;
            b->GetParagraphNr(q, a, s, c);
            ASSERT_EQ(b->ParagraphFind(a, s, c), q) << n << ": " << a << "/" << s << "/" << c;
        }
        // The block holds 101 paragraphs: the start, then 22 for each of two tables without inner
        // paragraphs and 28 for each of two with them. A group counts the outer table, its rows
        // and cells, the nested table with the paragraph before it, and the text after.
        EXPECT_GT(n, 100);
        // Backwards and in random order too.
        std::vector<TParagraph*> all;
        for (TParagraph* q = b->FirstPar(); q; q = q->Next())
            all.push_back(q);
        // The random order makes the questions jump far from the paragraph asked last, in both
        // directions.
        std::mt19937 rng(7);
        std::shuffle(all.begin(), all.end(), rng);
        for (TParagraph* q : all) {
            int32_t a = 0, s = 0, c = 0;
            b->GetParagraphNr(q, a, s, c);
            ASSERT_EQ(b->ParagraphFind(a, s, c), q);
        }
        // Bad paths give nothing.
        EXPECT_EQ(b->ParagraphFind(0, 0, 0), nullptr);
        // Paragraph 2 is the first outer table and has two rows, so child 99 does not exist, and
        // 999 steps lead past the end of row 1.
        EXPECT_EQ(b->ParagraphFind(999, 0, 0), nullptr);
        EXPECT_EQ(b->ParagraphFind(2, 99, 0), nullptr);
        EXPECT_EQ(b->ParagraphFind(2, 1, 999), nullptr);
        EXPECT_EQ(b->ParagraphFind(1, -1, 0), nullptr);
    }
}

TEST(TextBlockPosition, SecondCellOfFirstRow) {
    DocumentFixture f;
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* p = AddPar(b, QStringLiteral("x"));
    TParagraph* table = AddTable(p, 2, 2, 0);
    // The path of this cell is 2, 1, 2: the second top-level paragraph, its first row, and two
    // steps from the row, over the first cell. A top-level paragraph such as the table has 0 for
    // the last two numbers.
    TParagraph* cell2 = table->ChildPar()->ChildPar()->NextPar();
    int32_t a = 0, s = 0, c = 0;
    b->GetParagraphNr(cell2, a, s, c);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(c, 2);
    b->GetParagraphNr(table, a, s, c);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(c, 0);
}

TEST(TextBlockPosition, CacheFollowsTreeChanges) {
    DocumentFixture f;
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* a = AddPar(b, QStringLiteral("a"));
    TParagraph* c = AddPar(b, QStringLiteral("c"));
    int32_t n1 = 0, n2 = 0, n3 = 0;
    // Puts c into the cache with number 2, so a stale answer would show after the insertion before
    // it.
    b->GetParagraphNr(c, n1, n2, n3);
    EXPECT_EQ(n1, 2);
    a->AppendNewPar(true); // a new paragraph between a and c
    b->GetParagraphNr(c, n1, n2, n3);
    EXPECT_EQ(n1, 3);
    EXPECT_EQ(b->ParagraphFind(3, 0, 0), c);
}

// Paragraphs placed after the cached one keep the cache (a paste, a table
// being built); placed anywhere else they must not. Random placements
// against the path computed without the cache.
TEST(TextBlockPosition, CacheHoldsOnlyWhileNothingIsPlacedBefore) {
    DocumentFixture f;
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* p = AddPar(b, QStringLiteral("start"));
    for (int i = 0; i < 3; ++i)
        p = AddTable(p, 2, 2, 1)->AppendNewPar(true);
    std::mt19937 rng(11);
    auto all = [&] {
        std::vector<TParagraph*> v;
        for (TParagraph* q = b->FirstPar(); q; q = q->Next())
            v.push_back(q);
        return v;
    };
    auto path = [&](TParagraph* q) {
        std::array<int32_t, 3> r{};
        b->GetParagraphNr(q, r[0], r[1], r[2]);
        return r;
    };
    // The path counted from scratch: top-level number, number among the
    // top's children, steps from there to the paragraph.
    auto counted = [&](TParagraph* q) {
        TParagraph* top = q;
        TParagraph* second = nullptr;
        while (top->ParentPar()) {
            second = top;
            top = top->ParentPar();
        }
        std::array<int32_t, 3> r{top->SiblingNr() + 1, 0, 0};
        if (second) {
            r[1] = second->SiblingNr() + 1;
            // Needs no other end condition, because q lies in the subtree of second.
            for (TParagraph* x = second; x != q; x = x->Next())
                ++r[2];
        }
        return r;
    };
    for (int step = 0; step < 400; ++step) {
        std::vector<TParagraph*> v = all();
        TParagraph* cached = v[rng() % v.size()];
        // The question also makes this paragraph the cached one, on which the placements below
        // depend.
        ASSERT_EQ(path(cached), counted(cached));
        // One to three placements: after the cached paragraph, as its
        // first child, or anywhere.
        const int placements = 1 + int(rng() % 3);
        for (int k = 0; k < placements; ++k) {
            auto* fresh = new TParagraph(b);
            fresh->SetText(QStringLiteral("n%1").arg(step));
            // About half of the placements go next to the cached paragraph, where keeping or
            // dropping the cache matters most. The list v is older than the placements, but its
            // pointers stay valid because nothing is removed.
            TParagraph* at = rng() % 2 ? cached : v[rng() % v.size()];
            if (rng() % 3 == 0)
                at->PrependChildren(fresh);
            else
                at->SetNextPar(fresh);
        }
        v = all();
        TParagraph* probe = rng() % 2 ? cached : v[rng() % v.size()];
        // Counted before the block is asked, by a walk over the tree links that does not use the
        // index path functions.
        const std::array<int32_t, 3> want = counted(probe);
        ASSERT_EQ(path(probe), want) << "step " << step;
        // And found again from the cache of a neighbour.
        path(cached);
        ASSERT_EQ(b->ParagraphFind(want[0], want[1], want[2]), probe) << "step " << step;
    }
}

namespace {
// A simple decimal numbering style in the paragraph styles.
TWPTextStyle* NumberingStyle(TWPRTFDataCollectionBase& doc, const QString& name, int32_t mode) {
    // The number mode sits in the paragraph style, so a test must also set
    // wpfNumberingControlledByStyles and give its paragraphs this style by name.
    TWPTextStyle* s = doc.RTFProps()->ParStyles()->AddStyle(name);
    s->ASet(WPAT_NumberMode, mode);
    return s;
}
} // namespace

TEST(TextBlockPosition, RenumberTableCellsAndRestart) {
    DocumentFixture f;
    // Paragraph styles carry the numbering here.
    f.doc.SetFormatOptionsEx(TWPFormatOptionsEx{wpfNumberingControlledByStyles});
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    NumberingStyle(f.doc, QStringLiteral("Liste"), 1);
    TParagraph* first = AddPar(b, QStringLiteral("intro"));
    TParagraph* table = AddTable(first, 3, 1, 0);
    std::vector<TParagraph*> numbered;
    // The numbered paragraphs are the single cell of each of three rows and the paragraph after
    // the table, so one count must run through the cells and out again: 1, 2, 3, 4.
    for (TParagraph* row = table->ChildPar(); row; row = row->NextPar()) {
        TParagraph* cell = row->ChildPar();
        cell->SetStyle(QStringLiteral("Liste"));
        numbered.push_back(cell);
    }
    TParagraph* after = table->AppendNewPar(true);
    after->SetStyle(QStringLiteral("Liste"));
    numbered.push_back(after);
    b->RenumberText(nullptr);
    for (size_t i = 0; i < numbered.size(); ++i) {
        int32_t lvl = 0;
        bool skip = false;
        TWPRTFStyleElement* el = nullptr;
        ASSERT_NE(numbered[i]->GetNumberStyleEx(lvl, skip, el), nullptr)
            << "the style numbers the paragraph";
        EXPECT_EQ(numbered[i]->Number(), int32_t(i + 1));
    }
    // Paragraphs without the list style stay at 0 and do not advance the count.
    EXPECT_EQ(first->Number(), 0);
    EXPECT_EQ(table->Number(), 0);

    // Started at a paragraph in the middle, counting starts there.
    TParagraph* more = after->AppendNewPar(true);
    more->SetStyle(QStringLiteral("Liste"));
    // In the full pass this paragraph had number 4. Started here it gets 1 and the next one 2. A
    // null argument means the whole block.
    b->RenumberText(after);
    EXPECT_EQ(after->Number(), 1);
    EXPECT_EQ(more->Number(), 2);
    // A start value wins.
    more->ASet(WPAT_NumberStart, 10);
    // Four numbered paragraphs come before it, so without the start value this full pass would
    // give 5.
    b->RenumberText(nullptr);
    EXPECT_EQ(more->Number(), 10);
}

// The numbers written with a text are those shown: a list goes on where it
// stopped when another list came between.
TEST(TextBlockPosition, RenumberedListsGoOnAfterAnotherList) {
    DocumentFixture f;
    f.doc.SetFormatOptionsEx(TWPFormatOptionsEx{wpfNumberingControlledByStyles});
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    NumberingStyle(f.doc, QStringLiteral("Kapitel"), 1);
    NumberingStyle(f.doc, QStringLiteral("Punkt"), 1);
    TParagraph* p = AddPar(b, QStringLiteral("A"));
    std::vector<TParagraph*> pars{p};
    // Each style keeps its own count: Kapitel gets 1 and 2 and goes on with 3 after two Punkt
    // paragraphs, and Punkt, at 2 by then, ends with 3 as well. The leading 0 belongs to A, which
    // has no list style.
    for (const char* style : {"Kapitel", "Kapitel", "Punkt", "Punkt", "Kapitel", "Punkt"}) {
        p = p->AppendNewPar(true);
        p->SetStyle(QLatin1String(style));
        pars.push_back(p);
    }
    b->RenumberText(nullptr);
    QStringList numbers;
    for (TParagraph* q : pars)
        numbers << QString::number(q->Number());
    EXPECT_EQ(numbers.join(QLatin1Char(' ')).toStdString(), "0 1 2 1 2 3 3");
}

namespace {
// The index path of q counted from scratch, without the block's cache.
struct Path {
    int32_t a = 0, s = 0, c = 0;
    bool operator==(const Path& o) const { return a == o.a && s == o.s && c == o.c; }
};
// Climbs to the top-level ancestor, then finds the child of it that holds q. For the second cell
// in the first row of a table at place 2 this gives 2, 1, 2.
Path FreshPath(TParagraph* q) {
    TParagraph* top = q;
    while (top->ParentPar())
        top = top->ParentPar();
    TParagraph* second = q == top ? nullptr : q;
    // Stops at the ancestor directly below top. For a top-level q second is null, and the last two
    // numbers stay 0.
    while (second && second->ParentPar() != top)
        second = second->ParentPar();
    Path r;
    r.a = top->SiblingNr() + 1;
    if (second) {
        r.s = second->SiblingNr() + 1;
        // For the child itself the step count is 0. The walk is limited to the subtree of second,
        // so it cannot run on into the next row.
        if (q != second)
            for (TParagraph* p = second->Next(); p && p->HasParent(second); p = p->Next()) {
                ++r.c;
                if (p == q) break;
            }
    }
    return r;
}
} // namespace

TEST(TextBlockPosition, IndexPathsStayRightAcrossRemovals) {
    // Paragraphs are removed one by one, each found by its path first as
    // undo does; the first question after each removal is answered from
    // the kept cache and must match a count from scratch.
    for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(order);
        DocumentFixture f;
        TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
        TParagraph* p = AddPar(b, QStringLiteral("start"));
        for (int i = 0; i < 3; ++i) {
            TParagraph* t = AddTable(p, 2, 3, i % 2);
            p = t->AppendNewPar(true);
            p->SetText(QStringLiteral("after"));
            p = p->AppendNewPar(true);
            p->SetText(QStringLiteral("more"));
        }
        std::mt19937 rng(11 + order);
        int removed = 0;
        // The first paragraph is never the victim, so the loop ends when it alone is left.
        while (b->FirstPar()->Next()) {
            std::vector<TParagraph*> all;
            for (TParagraph* q = b->FirstPar(); q; q = q->Next())
                if (q != b->FirstPar()) all.push_back(q);
            // 0: from the last, 1: random, 2: random among top-level rows of
            // tables and cells (inner levels) first.
            TParagraph* victim = order == 0 ? all.back() : all[rng() % all.size()];
            // Takes the first paragraph in document order that lies at least two levels down, such
            // as a cell in a row of a table. When there is none, the random pick stands.
            if (order == 2)
                for (TParagraph* q : all)
                    if (q->ParentPar() && q->ParentPar()->ParentPar()) {
                        victim = q;
                        break;
                    }
            const Path vp = FreshPath(victim);
            // This lookup also puts the victim into the cache, which PositionCacheBeforeRemoval
            // needs to give a valid memo.
            ASSERT_EQ(b->ParagraphFind(vp.a, vp.s, vp.c), victim);
            // The memo is taken while the victim is still linked and handed back right after the
            // delete. It describes this one removal, so no other tree change may come in between.
            const auto memo = b->PositionCacheBeforeRemoval(victim);
            EXPECT_TRUE(memo.Valid);
            victim->DeleteParagraph();
            b->PositionCacheAfterRemoval(memo);
            ++removed;
            // Collected afresh, because the old list still holds the deleted paragraph.
            std::vector<TParagraph*> rest;
            for (TParagraph* q = b->FirstPar(); q; q = q->Next())
                rest.push_back(q);
            TParagraph* probe = rest[rng() % rest.size()];
            const Path pp = FreshPath(probe);
            // The two directions take turns as the first question after a removal, since one
            // question may refill the cache and hide a wrong entry from the other.
            if (removed % 2) {
                EXPECT_EQ(b->ParagraphFind(pp.a, pp.s, pp.c), probe)
                    << pp.a << "/" << pp.s << "/" << pp.c;
            } else {
                Path got;
                b->GetParagraphNr(probe, got.a, got.s, got.c);
                EXPECT_TRUE(got == pp) << got.a << "/" << got.s << "/" << got.c << " vs " << pp.a
                                       << "/" << pp.s << "/" << pp.c;
            }
            // Paths of the neighbours the next removal is likely to ask for.
            for (TParagraph* q : rest) {
                const Path qp = FreshPath(q);
                ASSERT_EQ(b->ParagraphFind(qp.a, qp.s, qp.c), q);
            }
        }
        EXPECT_GT(removed, 5);
    }
}

TEST(TextBlockPosition, RemovalMemoNeedsTheCachedParagraph) {
    DocumentFixture f;
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* a = AddPar(b, QStringLiteral("a"));
    TParagraph* c = AddPar(b, QStringLiteral("c"));
    TParagraph* d = AddPar(b, QStringLiteral("d"));
    // The cache names a, not d: nothing is kept, and the answer after the
    // removal comes from a fresh walk.
    ASSERT_EQ(b->ParagraphFind(1, 0, 0), a);
    const auto memo = b->PositionCacheBeforeRemoval(d);
    EXPECT_FALSE(memo.Valid);
    c->DeleteParagraph(); // another change than the announced one
    b->PositionCacheAfterRemoval(memo);
    // With c gone, d has moved from number 3 to 2, so finding it at 3 would mean a stale cache.
    EXPECT_EQ(b->ParagraphFind(2, 0, 0), d);
    EXPECT_EQ(b->ParagraphFind(3, 0, 0), nullptr);
    EXPECT_FALSE(b->PositionCacheBeforeRemoval(nullptr).Valid);
}

namespace {
// Absolute positions counted from the block start, as the uncached walk does.
int32_t WalkedPosition(TWPRTFDataBlock* b, const TParagraph* par, int32_t posinpar) {
    int64_t pos = 0;
    for (TParagraph* p = b->FirstPar(); p; p = p->Next()) {
        if (p == par) return int32_t(pos + posinpar);
        pos += int64_t(p->CharCount) + 1;
    }
    return -1;
}

// The reverse of WalkedPosition. With the paragraphs ab and c, position 3 lies past ab because 0 +
// 2 is less than 3, so before becomes 3 and the answer is c at offset 0. Needs a block with at
// least one paragraph.
TParagraph* WalkedSetPosition(TWPRTFDataBlock* b, int32_t pos, int32_t& posinpar) {
    posinpar = 0;
    TParagraph* p = b->FirstPar();
    if (pos <= 0) return p;
    int64_t before = 0;
    for (;;) {
        TParagraph* next = p->Next();
        // The end position still belongs to the paragraph, hence the comparison with >=. In the
        // last paragraph a position that is too large is cut to its length.
        if (before + p->CharCount >= pos || !next) {
            posinpar = int32_t(std::min<int64_t>(pos - before, p->CharCount));
            return p;
        }
        before += int64_t(p->CharCount) + 1;
        p = next;
    }
}

// Limits edits such as split, join and relink to top-level text, so that they do not take
// paragraphs out of table cells.
bool IsPlain(const TParagraph* p) {
    return p->ParagraphType() == wpIsSTDPar && !p->ParentPar();
}
} // namespace

TEST(TextBlockPosition, CachedPositionsFollowEveryKindOfEdit) {
    // Edits of every kind alternate with position questions near the last
    // answer (where the cache is used) and anywhere; each answer must match
    // a walk from the block start.
    enum Edit {
        Type,
        Delete,
        Split,
        Join,
        Shorten,
        Clear,
        Move,
        Relink,
        AddRow,
        DropRow,
        NewPar,
        DropPar,
        MoveChars,
        NewTable,
        EditCount
    };
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        DocumentFixture f;
        TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
        TParagraph* p = AddPar(b, QStringLiteral("Anfang"));
        for (int i = 1; i < 30; ++i) {
            p = p->AppendNewPar(true);
            p->SetText(QStringLiteral("Absatz %1").arg(i));
            // Tables follow paragraphs 9, 18 and 27. The first and the last have an inner
            // paragraph in each cell.
            if (i % 9 == 0) p = AddTable(p, 2, 2, i % 2);
        }
        std::mt19937 rng(seed);
        // Chooses among the paragraphs accepted in the current tree and gives null when there are
        // none. Typing and adding a paragraph need no null check, since the block keeps at least
        // one top-level paragraph through all the edits.
        auto pick = [&](auto accept) -> TParagraph* {
            std::vector<TParagraph*> all;
            for (TParagraph* q = b->FirstPar(); q; q = q->Next())
                if (accept(q)) all.push_back(q);
            return all.empty() ? nullptr : all[rng() % all.size()];
        };
        auto any = [](TParagraph*) { return true; };
        // Both ends are allowed, so the result lies between 0 and CharCount.
        auto at = [&](TParagraph* q) { return int32_t(rng() % uint32_t(q->CharCount + 1)); };
        int edits[EditCount] = {};
        for (int step = 0; step < 400; ++step) {
            const Edit kind = Edit(rng() % EditCount);
            // Turned off when the tree offers nothing for this kind, so that only edits really
            // made are counted.
            bool done = true;
            switch (kind) {
            case Type: {
                TParagraph* q = pick(any);
                q->Insert(at(q), QStringLiteral("xyz").left(int(1 + rng() % 3)), 0);
                break;
            }
            case Delete: {
                TParagraph* q = pick([](TParagraph* x) { return x->CharCount > 0; });
                if (!q) {
                    done = false;
                    break;
                }
                const int32_t from = int32_t(rng() % uint32_t(q->CharCount));
                // Never reaches past the end: with 5 characters and from = 3 the count is 1 or 2.
                q->DeleteChars(from, 1 + int32_t(rng() % uint32_t(q->CharCount - from)));
                break;
            }
            case Split: {
                TParagraph* q = pick(IsPlain);
                if (!q) {
                    done = false;
                    break;
                }
                q->SplitAt(at(q), false);
                break;
            }
            case Join: {
                TParagraph* q = pick([](TParagraph* x) {
                    return IsPlain(x) && x->NextPar() && IsPlain(x->NextPar());
                });
                if (!q) {
                    done = false;
                    break;
                }
                // The join can report that it was not made, so its result decides whether it
                // counts.
                done = q->DeleteParagraphEnd();
                break;
            }
            case Shorten: {
                TParagraph* q = pick([](TParagraph* x) { return x->CharCount > 0; });
                if (!q) {
                    done = false;
                    break;
                }
                q->LastChar(true, u' ');
                break;
            }
            case Clear: {
                TParagraph* q = pick(IsPlain);
                if (!q) {
                    done = false;
                    break;
                }
                if (rng() % 2)
                    q->ClearText(false);
                else
                    q->SetText(QStringLiteral("neu %1").arg(step));
                break;
            }
            case Move: {
                TParagraph* q = pick([](TParagraph* x) { return !x->ParentPar() && x->PrevPar(); });
                if (!q) {
                    done = false;
                    break;
                }
                // Both calls exchange the same two neighbours, one started from the later and one
                // from the earlier paragraph.
                if (rng() % 2)
                    q->SwapWithPrevPar();
                else
                    q->PrevPar()->SwapWithNextPar();
                break;
            }
            case Relink: {
                // A plain paragraph becomes the child of the one before it.
                TParagraph* q = pick([](TParagraph* x) {
                    return IsPlain(x) && x->PrevPar() && IsPlain(x->PrevPar());
                });
                if (!q) {
                    done = false;
                    break;
                }
                q->AsChildOfPreviousPar();
                break;
            }
            case AddRow: {
                TParagraph* t = pick([](TParagraph* x) { return x->ParagraphType() == wpIsTable; });
                if (!t) {
                    done = false;
                    break;
                }
                TParagraph* row = t->AppendNewRow(true);
                for (int c = 0; c < 2; ++c)
                    row->AppendNewCell(true)->SetText(QStringLiteral("z%1").arg(c));
                break;
            }
            case DropRow: {
                // A row is dropped only if it has a neighbour, so a table keeps at least one.
                TParagraph* row = pick([](TParagraph* x) {
                    return x->ParagraphType() == wpIsTableRow && (x->PrevPar() || x->NextPar());
                });
                if (!row) {
                    done = false;
                    break;
                }
                row->DeleteParagraph();
                break;
            }
            case NewPar: {
                TParagraph* q = pick([&](TParagraph* x) { return !x->ParentPar(); });
                TParagraph* n = rng() % 2 ? q->AppendNewPar(true) : q->PrependNewPar(true);
                n->SetText(QStringLiteral("eingefügt"));
                break;
            }
            case DropPar: {
                // The first paragraph is spared so that the block never runs empty, but a whole
                // table may go.
                TParagraph* q =
                    pick([&](TParagraph* x) { return x != b->FirstPar() && !x->ParentPar(); });
                if (!q) {
                    done = false;
                    break;
                }
                q->DeleteParagraph();
                break;
            }
            case MoveChars: {
                TParagraph* from = pick([](TParagraph* x) { return x->CharCount > 1; });
                TParagraph* to = pick(IsPlain);
                if (!from || !to || from == to) {
                    done = false;
                    break;
                }
                // At least one character stays behind: with 5 characters, 1 to 4 are moved. The
                // source may lie in a table cell, while the target is plain top-level text.
                from->MoveChar(0, 1 + int32_t(rng() % uint32_t(from->CharCount - 1)), to, at(to));
                break;
            }
            case NewTable: {
                TParagraph* q = pick(IsPlain);
                if (!q) {
                    done = false;
                    break;
                }
                AddTable(q, 1 + int(rng() % 2), 2, 0);
                break;
            }
            case EditCount:
                break;
            }
            if (done) ++edits[kind];
            // Questions: a short run forward or backward from a random
            // paragraph (the cursor moving), then a few anywhere.
            std::vector<TParagraph*> all;
            for (TParagraph* q = b->FirstPar(); q; q = q->Next())
                all.push_back(q);
            const size_t start = rng() % all.size();
            const bool forward = rng() % 2;
            for (size_t k = 0; k < 4; ++k) {
                // The run stops at the ends instead of wrapping: backward from index 2 it asks 2,
                // 1, 0, 0.
                const size_t i =
                    forward ? std::min(all.size() - 1, start + k) : (start >= k ? start - k : 0);
                TParagraph* q = all[i];
                const int32_t inpar = at(q);
                const int32_t want = WalkedPosition(b, q, inpar);
                ASSERT_EQ(b->GetPosition(q, inpar), want) << "edit " << kind << " step " << step;
                int32_t got = -1, wantIn = -1;
                // Lies at most two positions from the last answer, so it may fall into a
                // neighbouring paragraph, below zero at the block start, or past the block end.
                const int32_t target = want + int32_t(rng() % 5) - 2;
                TParagraph* wantPar = WalkedSetPosition(b, target, wantIn);
                ASSERT_EQ(b->SetPosition(target, got), wantPar)
                    << "edit " << kind << " step " << step << " pos " << target;
                ASSERT_EQ(got, wantIn);
            }
            const int32_t total = WalkedPosition(b, all.back(), all.back()->CharCount);
            for (int k = 0; k < 3; ++k) {
                // Covers 0 up to two positions past the end, where the answer is cut to the end of
                // the last paragraph.
                const int32_t target = int32_t(rng() % uint32_t(total + 3));
                int32_t got = -1, wantIn = -1;
                TParagraph* wantPar = WalkedSetPosition(b, target, wantIn);
                ASSERT_EQ(b->SetPosition(target, got), wantPar)
                    << "edit " << kind << " step " << step;
                ASSERT_EQ(got, wantIn);
                TParagraph* q = all[rng() % all.size()];
                ASSERT_EQ(b->GetPosition(q, 0), WalkedPosition(b, q, 0));
            }
        }
        // Every kind of edit was really made.
        for (int k = 0; k < EditCount; ++k)
            EXPECT_GT(edits[k], 0) << "edit " << k;
    }
}
