#include "cursor_fixture.h"
#include "engine/document/data_cursor.h"
#include "engine/document/text_finder.h"

#include <gtest/gtest.h>

namespace verbora::testing {
namespace {

class Finder : public CursorFixture, public ::testing::Test {
protected:
    void SetUp() override {
        AddPars({"Der Hund und der Kater", "Hundert Hunde", "kein hund"});
        Enter();
        f = cur->Finder();
        f->ToStart();
    }
    // Every match forward as (paragraph index, position).
    std::vector<std::pair<int, int>> All(const QString& s) {
        std::vector<std::pair<int, int>> out;
        f->ToStart();
        for (int guard = 0; guard < 50 && f->Next(s); ++guard)
            out.emplace_back(IndexOf(f->FoundParagraph()), f->FoundPosInPar());
        return out;
    }
    int IndexOf(TParagraph* p) {
        for (int i = 0; Par(i); ++i)
            if (Par(i) == p) return i;
        return -1;
    }
    TWPTextFinder* f = nullptr;
};

using Hits = std::vector<std::pair<int, int>>;

TEST_F(Finder, ForwardWithCaseAndWholeWordRules) {
    EXPECT_EQ(All(QStringLiteral("hund")), (Hits{{0, 4}, {1, 0}, {1, 8}, {2, 5}}));
    f->CaseSensitive = true;
    EXPECT_EQ(All(QStringLiteral("hund")), (Hits{{2, 5}}));
    f->CaseSensitive = false;
    f->WholeWord = true;
    EXPECT_EQ(All(QStringLiteral("hund")), (Hits{{0, 4}, {2, 5}}));
    EXPECT_EQ(All(QStringLiteral("der")), (Hits{{0, 0}, {0, 13}}));
    f->WholeWord = false;
    EXPECT_TRUE(All(QStringLiteral("Katze")).empty());
    EXPECT_FALSE(f->Found());
}

TEST_F(Finder, BackwardFromTheEnd) {
    f->ToEnd();
    Hits hits;
    for (int guard = 0; guard < 50 && f->prev(QStringLiteral("hund")); ++guard)
        hits.emplace_back(IndexOf(f->FoundParagraph()), f->FoundPosInPar());
    EXPECT_EQ(hits, (Hits{{2, 5}, {1, 8}, {1, 0}, {0, 4}}));
    f->ToEnd();
    EXPECT_TRUE(f->prev(QStringLiteral("hund")));
    EXPECT_EQ(f->FoundLength(), 4);
    EXPECT_EQ(f->FoundText(), QStringLiteral("hund"));
}

TEST_F(Finder, PairObjectsArePassedOver) {
    TParagraph* p = AddPar(QStringLiteral("abcd"));
    AddObject(p, 2, WPObjCharOpening, wpobjHyperlink, 3);
    EXPECT_EQ(p->CharCount, 5);
    EXPECT_EQ(All(QStringLiteral("bc")), (Hits{{3, 1}}));
    f->ToStart();
    ASSERT_TRUE(f->Next(QStringLiteral("bc")));
    EXPECT_EQ(f->FoundLength(), 3);
    EXPECT_EQ(f->FoundText(), QStringLiteral("bc"));
    f->DontIgnoreObjects = true;
    EXPECT_TRUE(All(QStringLiteral("bc")).empty());
}

TEST_F(Finder, FoundPositionSelectionAndMarkers) {
    EXPECT_TRUE(f->Next(QStringLiteral("kater")));
    EXPECT_EQ(f->FoundPosition(), 17);
    EXPECT_TRUE(f->SelectText());
    EXPECT_EQ(cur->SelLength(), 5);
    EXPECT_EQ(cur->SelStart(), 17);
    EXPECT_EQ(cur->active_posinpar, 22);
    EXPECT_TRUE(f->MoveToFoundPositionStart());
    EXPECT_EQ(cur->active_posinpar, 17);
    const int id = f->DropMarkerAtFoundPosition(100);
    EXPECT_EQ(cur->TextMarker(id).posinpar, Par(0)->CharCount);
    // A search ending early finds nothing behind the end.
    f->ToStart();
    f->SetEnd(Par(1), 5);
    EXPECT_TRUE(f->Next(QStringLiteral("hund")));
    EXPECT_TRUE(f->Next());
    EXPECT_EQ(f->FoundPosInPar(), 0);
    EXPECT_FALSE(f->Next());
    // A removed paragraph takes the found position with it.
    f->ToStart();
    EXPECT_TRUE(f->Next(QStringLiteral("kein")));
    Par(2)->DeleteParagraph();
    EXPECT_EQ(f->FoundParagraph(), nullptr);
    EXPECT_EQ(f->FoundLength(), 0);
    EXPECT_EQ(f->DropMarkerAtFoundPosition(0), -1);
    // An empty search text matches at the start.
    f->ToStart();
    f->FindString.clear();
    EXPECT_TRUE(f->FindAgain());
    EXPECT_EQ(f->FoundLength(), 0);
    f->Clear();
    EXPECT_FALSE(f->Found());
    EXPECT_EQ(f->FoundPosition(), 0);
}

} // namespace
} // namespace verbora::testing
