/*
 * Checks that a link collection and the editors it names stay in step in both directions. A
 * collection holds an ordered list of links, each naming one editor or none, and an editor lists a
 * collection once however many of its links name that editor. Adding, removing, reassigning or
 * destroying on one side has to update the other. Over the same connection an editor reports
 * before and after it is cleared, and a collection passes a reformat on to its editors.
 */
#include "engine/editor/edit_box_links.h"

#include "rtf_edit_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace verbora {
namespace {

using testing::EditingEngineUnit;

class EditBoxLinksTest : public ::testing::Test {
protected:
    // Built before the test body and destroyed after it, so editors declared as locals in a test
    // live entirely while the engine is started.
    EditingEngineUnit unit;

    static bool Lists(const TWPCustomRtfEdit& e, const TWPEditBoxLinkCollection* c) {
        const auto& l = e.EditBoxLinkCollections();
        return std::find(l.begin(), l.end(), c) != l.end();
    }
};

TEST_F(EditBoxLinksTest, RemoveDeletesEveryLinkToTheEditor) {
    TWPCustomRtfEdit a, b;
    TWPEditBoxLinkCollection links;
    links.Add(&a);
    links.Add(&b);
    links.Add(&a);
    links.Add();
    links.Add(&a);
    ASSERT_EQ(links.Count(), 5);
    EXPECT_EQ(a.EditBoxLinkCollections().size(), 1u); // listed once
    // Three of the five links name a, at positions 0, 2 and 4, so the removal has to go on past
    // the first hit while the positions shift. The link to b and the empty one keep their order.
    links.Remove(&a);
    ASSERT_EQ(links.Count(), 2);
    EXPECT_EQ(links.Item(0), &b);
    EXPECT_EQ(links.Item(1), nullptr);
    EXPECT_FALSE(links.Links(&a));
    EXPECT_FALSE(Lists(a, &links));
    EXPECT_TRUE(Lists(b, &links));
    EXPECT_EQ(links.FirstEditBox(), &b);
    links.Remove(&b);
    EXPECT_EQ(links.FirstEditBox(), nullptr);
    EXPECT_EQ(links.Count(), 1);
}

TEST_F(EditBoxLinksTest, SettingALinksEditorMovesTheCollection) {
    TWPCustomRtfEdit a, b;
    TWPEditBoxLinkCollection links;
    TWPEditBoxLink* first = links.Add(&a);
    ASSERT_TRUE(Lists(a, &links));
    first->SetEditBox(&b);
    EXPECT_FALSE(Lists(a, &links));
    EXPECT_TRUE(Lists(b, &links));
    EXPECT_EQ(b.EditBoxLinkCollections().size(), 1u);
    // Another link naming the old editor keeps it listening.
    TWPEditBoxLink* second = links.Add(&a);
    TWPEditBoxLink* third = links.Add(&a);
    second->SetEditBox(&b);
    EXPECT_TRUE(Lists(a, &links));
    EXPECT_EQ(b.EditBoxLinkCollections().size(), 1u); // not listed twice
    // Writing an item assigns the editor; Assign copies it.
    links.SetItems(2, first);
    // third was the last link naming a. It is changed in place, so the pointer from Add stays
    // usable and a drops the collection.
    EXPECT_EQ(third->EditBox(), &b);
    EXPECT_FALSE(Lists(a, &links));
    TWPEditBoxLinkCollection other;
    TWPEditBoxLink* copy = other.Add();
    copy->Assign(first);
    EXPECT_EQ(copy->EditBox(), &b);
    EXPECT_TRUE(Lists(b, &other));
}

TEST_F(EditBoxLinksTest, CollectionAndEditorMayGoInEitherOrder) {
    auto a = std::make_unique<TWPCustomRtfEdit>();
    {
        TWPEditBoxLinkCollection links;
        links.Add(a.get());
        links.Add(a.get());
        ASSERT_TRUE(Lists(*a, &links));
    }
    // A collection that went is forgotten by its editors.
    EXPECT_TRUE(a->EditBoxLinkCollections().empty());

    TWPEditBoxLinkCollection links;
    links.Add(a.get());
    TWPEditBoxLink* moved = links.Add(a.get());
    // Declared after links, so b is destroyed first at the end of the test, while a link still
    // names it.
    TWPCustomRtfEdit b;
    moved->SetEditBox(&b);
    a.reset();
    // The editor took every link to it along; the rest stays.
    ASSERT_EQ(links.Count(), 1);
    EXPECT_EQ(links.FirstEditBox(), &b);
}

TEST_F(EditBoxLinksTest, ClearTellsTheCollectionsWithTheirOwnerAsSender) {
    TWPCustomRtfEdit edit;
    // Only the addresses of these two ints matter: they tell the collections apart as senders.
    int owner1 = 0, owner2 = 0;
    TWPEditBoxLinkCollection first(&owner1), second(&owner2);
    first.Add(&edit);
    second.Add(&edit);
    struct Heard {
        void* sender;
        TWPCustomRtfEdit* box;
        TWPEditBoxLinkMsg state;
    };
    std::vector<Heard> heard;
    auto listen = [&](void* sender, TWPCustomRtfEdit* box, TWPEditBoxLinkMsg state) {
        heard.push_back({sender, box, state});
    };
    first.OnOnUpdateState = listen;
    second.OnOnUpdateState = listen;
    ASSERT_TRUE(edit.CheckHasBody());
    edit.ClearEx(false, false, false);
    ASSERT_EQ(heard.size(), 4u);
    // Both collections hear of the clear's start before either hears of its end, each time in the
    // order in which they were linked.
    const Heard want[] = {{&owner1, &edit, wpBeforeClear},
                          {&owner2, &edit, wpBeforeClear},
                          {&owner1, &edit, wpAfterClear},
                          {&owner2, &edit, wpAfterClear}};
    for (size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].sender, want[i].sender);
        EXPECT_EQ(heard[i].box, want[i].box);
        EXPECT_EQ(heard[i].state, want[i].state);
    }
    // Clear is ClearEx with every flag off.
    heard.clear();
    edit.Clear();
    EXPECT_EQ(heard.size(), 4u);
}

TEST_F(EditBoxLinksTest, ReformatAllReachesEveryLinkedEditor) {
    TWPCustomRtfEdit a, b;
    TWPEditBoxLinkCollection links;
    links.Add(&a);
    // An empty link in the middle, which ReformatAll has to step over to reach b.
    links.Add();
    links.Add(&b);
    // Both documents are marked first, because a note that was already off would pass the checks
    // without any reformat.
    for (TWPCustomRtfEdit* e : {&a, &b}) {
        ASSERT_TRUE(e->CheckHasBody());
        e->GetRTData()->NeedReformat(true);
    }
    links.ReformatAll(true, false);
    // Each editor's ReformatAll clears the document's reformat note.
    EXPECT_FALSE(a.GetRTData()->RTFEngineParams.NeedReformat);
    EXPECT_FALSE(b.GetRTData()->RTFEngineParams.NeedReformat);
}

} // namespace
} // namespace verbora
