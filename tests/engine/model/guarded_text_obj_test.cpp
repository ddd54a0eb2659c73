// Guarded text-object pointers: every path that frees an object empties the
// guards on it, and a guard leaves the object's list when it goes itself.
#include "paragraph_fixture.h"

#include "engine/model/guarded_text_obj.h"

#include <functional>
#include <memory>
#include <vector>

using namespace verbora;
using namespace verbora::testing;

namespace {

class GuardedTextObjTest : public ::testing::Test {
protected:
    // "ab" + an object character + "cd"; the object sits at position 2.
    TParagraph* WithObject(TWPTextObj*& obj) {
        TParagraph* p = block.Append(QStringLiteral("abcd"));
        p->InsertQuickly(2, QString(QChar(WPObjCharSingle)), 0);
        obj = new TWPTextObj();
        obj->SetObjType(wpobjTextObject);
        obj->SetName(QStringLiteral("DATUM"));
        p->SetObjectRef(2, obj);
        return p;
    }
    TestBlock block;
};

TEST_F(GuardedTextObjTest, EveryWayOfFreeingAnObjectEmptiesItsGuards) {
    struct Case {
        const char* name;
        std::function<void(TParagraph*, TWPTextObj*)> free;
    };
    const Case cases[] = {
        {"deleting its character",
         [](TParagraph* p, TWPTextObj*) {
             p->DeleteChar(2);
             p->OptimizeObjectRefs();
         }},
        {"deleting a run of characters",
         [](TParagraph* p, TWPTextObj*) {
             p->DeleteChars(1, 3);
             p->OptimizeObjectRefs();
         }},
        {"deleting the slot", [](TParagraph* p, TWPTextObj*) { p->DeleteWPTextObj(1); }},
        {"freeing all slots", [](TParagraph* p, TWPTextObj*) { p->FreeObjectRefs(); }},
        {"clearing the text",
         [](TParagraph* p, TWPTextObj*) {
             p->ClearText(true);
             p->OptimizeObjectRefs();
         }},
        {"unlinking and freeing", [](TParagraph*, TWPTextObj* o) { delete o->Unlink(); }},
        {"freeing it while attached", [](TParagraph*, TWPTextObj* o) { delete o; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWPTextObj* obj = nullptr;
        TParagraph* p = WithObject(obj);
        GuardedTextObj first(obj), second = first, third;
        third = obj;
        ASSERT_EQ(first, obj);
        ASSERT_EQ(third.get(), obj);
        c.free(p, obj);
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(third, nullptr);
        EXPECT_EQ(p->CheckCharArrays(), QString());
    }
}

TEST_F(GuardedTextObjTest, FreeingTheParagraphEmptiesTheGuardsOfItsObjects) {
    TWPTextObj* obj = nullptr;
    TParagraph* p = WithObject(obj);
    GuardedTextObj guard(obj);
    block.SetFirstPar(nullptr);
    TParagraph::FreeChain(p);
    EXPECT_EQ(guard, nullptr);
}

TEST_F(GuardedTextObjTest, GuardsComeAndGoInAnyOrder) {
    TWPTextObj* obj = nullptr;
    TWPTextObj* other = nullptr;
    WithObject(obj);
    WithObject(other);
    GuardedTextObj kept(obj);
    {
        // Guards that end before the object leave no trace on it.
        std::vector<std::unique_ptr<GuardedTextObj>> many;
        for (int i = 0; i < 5; ++i)
            many.push_back(std::make_unique<GuardedTextObj>(obj));
        many.erase(many.begin() + 2); // from the middle of the list
        many.erase(many.begin());     // the oldest
        many.pop_back();              // the newest
    }
    GuardedTextObj moved(obj);
    moved = other; // leaves obj's list for other's
    const GuardedTextObj& same = moved;
    moved = same; // assigning a guard to itself changes nothing
    EXPECT_EQ(moved, other);
    GuardedTextObj copy(kept);
    copy = nullptr;
    EXPECT_EQ(copy, nullptr);
    delete obj->Unlink();
    EXPECT_EQ(kept, nullptr);
    EXPECT_EQ(moved, other);
    EXPECT_EQ(moved->Name(), QStringLiteral("DATUM"));
    delete other->Unlink();
    EXPECT_EQ(moved, nullptr);
    EXPECT_FALSE(moved);
}

} // namespace
