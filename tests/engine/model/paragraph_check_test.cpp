// The checker of the character-array rules finds each broken rule.
#include "paragraph_fixture.h"

#include <functional>

using namespace verbora;
using namespace verbora::testing;

namespace {

TEST(ParagraphCheck, FindsEachBrokenRule) {
    struct Case {
        const char* what;
        std::function<void(TParagraph*)> breakIt;
        const char* message;
    } cases[] = {
        {"count", [](TParagraph* p) { p->CharCount = p->CharMax() + 1; }, "CharCount outside"},
        {"negative count", [](TParagraph* p) { p->CharCount = -1; }, "CharCount outside"},
        // The room is the text array's length: a text that grows alone
        // leaves the attribute words one short.
        {"capacity", [](TParagraph* p) { p->CharItem.push_back(0); }, "CharAttr length"},
        {"attributes", [](TParagraph* p) { p->CharAttr.pop_back(); }, "CharAttr length"},
        {"metrics", [](TParagraph* p) { p->CharPos.resize(2); }, "CharPos length"},
        {"object index",
         [](TParagraph* p) { p->WritableCharObjectIndex().resize(size_t(p->CharMax()) + 2); },
         "_CharObjectIndex longer"},
        {"slot",
         [](TParagraph* p) {
             p->WritableCharObjectIndex().assign(size_t(p->CharMax()), 0);
             p->WritableCharObjectIndex()[0] = 3;
         },
         "object index beyond"},
        {"object char", [](TParagraph* p) { p->SetObjectRef(0, new TWPTextObj()); },
         "object position without object character"},
        {"tail char", [](TParagraph* p) { p->CharItem[size_t(p->CharCount)] = u'x'; },
         "character beyond CharCount"},
        {"tail index", [](TParagraph* p) { p->SetObjectIndex(p->CharCount, 1); },
         "object index beyond"},
    };
    for (const auto& c : cases) {
        TestBlock block;
        TParagraph* p = block.Append();
        p->Insert(0, "abc", 0);
        p->SetCapacity(6);
        ASSERT_EQ(p->CheckCharArrays(), QString());
        c.breakIt(p);
        EXPECT_TRUE(p->CheckCharArrays().startsWith(QString::fromLatin1(c.message)))
            << c.what << ": " << p->CheckCharArrays().toStdString();
        // Leave the paragraph in a state its destructor can handle.
        p->CharCount = 0;
    }
}

TEST(ParagraphCheck, ForeignObjectInASlot) {
    TestBlock block;
    TParagraph* p = block.Append("a");
    TParagraph* q = block.Append("b");
    p->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 0);
    auto* obj = new TWPTextObj();
    p->SetObjectRef(0, obj);
    // An object that belongs to q cannot be attached to p: its slot stays 0.
    q->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 0);
    q->SetObjectRef(0, obj);
    EXPECT_EQ(q->GetObjectIndex(0), 0);
    EXPECT_EQ(p->CheckCharArrays(), QString());
    EXPECT_EQ(q->CheckCharArrays(), QString());
}

} // namespace
