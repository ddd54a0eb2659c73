// Text objects: kinds and mode codes, attaching and unlinking, pairs found
// by tag and by nesting, the text between a pair, the source and name
// rules, copies, sizes and positions, loading embedded objects through the
// document, and the list of text objects.
#include "engine/model/text_obj.h"
#include "engine/model/text_obj_list.h"
#include "engine/model/wp_object.h"
#include "paragraph_fixture.h"
#include "platform/string_list.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <thread>

using namespace verbora;
using namespace verbora::testing;

namespace {

// An embedded object with a fixed content size and optional data.
class SizedObject : public TWPObject {
public:
    // The size and class name are fixed at construction, so a test decides in advance what the
    // size and class checks in the code under test will see. Both sizes default to 0, and the
    // default class name is the one the image tests rely on.
    SizedObject(TWPDocumentLink* doc, int32_t w = 0, int32_t h = 0, QString cls = "TWPOImage")
        : TWPObject(doc), FW(w), FH(h), FClass(std::move(cls)) {}
    QString ClassName() const override { return FClass; }
    // The bool is ignored, so the same fixed pair comes back however the caller asks for the size.
    void GetContentsWH(int32_t& w, int32_t& h, bool) override {
        w = FW;
        h = FH;
    }
    // Reads from the stream's current position, not from its start, so a caller that forgets to
    // rewind ends up with shortened data. The content "raise" is the switch for a failing load:
    // the bytes are stored first and the exception follows, which lets a test follow what happens
    // to a half-loaded object.
    bool LoadFromStream(QIODevice* Source) override {
        data = Source->readAll();
        if (data == "raise") throw EWPException(QStringLiteral("bad data"));
        return true;
    }
    // A short write counts as failure, because the number of bytes written must equal the full
    // data size.
    bool SaveToStream(QIODevice* Dest) const override { return Dest->write(data) == data.size(); }
    // The assignment is also the result, so the call sets the flag and returns true at once.
    bool ClearSubImages() override { return cleared = true; }
    // Takes over the sub-object and keeps it alive in subs. The name is appended in the same call,
    // so subNames and subs stay parallel by index.
    bool AddSubImage(const QString& Name, std::unique_ptr<TWPObject> SubObj) override {
        subNames.append(Name);
        subs.push_back(std::move(SubObj));
        return true;
    }
    QByteArray data;
    bool cleared = false;
    QStringList subNames;
    std::vector<std::unique_ptr<TWPObject>> subs;

protected:
    // Passes on sizes and class name but not data. When a copy in another document later shows the
    // same data, the copying code must have carried it over separately; it cannot come from here.
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* doc) const override {
        return std::make_unique<SizedObject>(doc, FW, FH, FClass);
    }

private:
    int32_t FW, FH;
    QString FClass;
};

// A document as text objects see it: it owns registered objects, has a
// cursor selection, margins and a page width, and makes objects for the
// extensions "PNG" and "BMP".
class ObjDocument : public RecordingDocument, public TWPReferencedObjectOwner {
public:
    // Deletes what is still registered. The list is first moved into a local vector, because
    // deleting an object can lead back into RemoveReferencedObject, and erasing from the vector
    // being walked would break the loop. The owner is cleared before each delete so that the
    // object no longer points at a document in destruction. Anything registered must therefore
    // live on the heap or be taken off the list beforehand.
    ~ObjDocument() override {
        auto objects = std::move(referenced);
        referenced.clear();
        for (TWPObject* o : objects) {
            o->SetOwnedBy(nullptr);
            delete o;
        }
    }
    void BroadcastToEngines(int Msg) override { messages.push_back(Msg); }
    void NeedReformat(bool value) override { needReformat = value; }
    // Registering the same object twice keeps one entry, otherwise the destructor would delete it
    // twice. The owner is set on each call, also for an object already in the list.
    bool RegisterReferencedObject(TWPObject* object) override {
        if (std::find(referenced.begin(), referenced.end(), object) == referenced.end())
            referenced.push_back(object);
        object->SetOwnedBy(this);
        return true;
    }
    // An object that is not in the list is simply ignored. The owner stored in the object stays as
    // it is, so a caller that wants to separate the two must clear it itself.
    void RemoveReferencedObject(TWPObject* object) override {
        referenced.erase(std::remove(referenced.begin(), referenced.end(), object),
                         referenced.end());
    }
    int32_t SectionLeftMargin(TParagraph*) override { return leftMargin; }
    int32_t SectionTopMargin(TParagraph*) override { return topMargin; }
    int32_t DefaultPageWidth() override { return pageWidth; }
    TWPTextObj* CursorSelectedObject() override { return selectedObject; }
    // A null selStart stands for "no selection", and the four output arguments are then left
    // untouched. Otherwise the positions come back just as CursorSelectText stored them, without
    // ordering or range checks.
    bool CursorSelection(TParagraph*& sp, int32_t& spos, TParagraph*& ep, int32_t& epos) override {
        if (!selStart) return false;
        sp = selStart, spos = selStartPos, ep = selEnd, epos = selEndPos;
        return true;
    }
    // Only records the range, so tests use it both to set up a selection and to read what
    // SelectEmbeddedText asked for.
    bool CursorSelectText(TParagraph* sp, int32_t spos, TParagraph* ep, int32_t epos) override {
        selStart = sp, selStartPos = spos, selEnd = ep, selEndPos = epos;
        return true;
    }
    // Two counters are kept: changeDepth must be back at 0 when each Begin has met its End, while
    // changes only grows and so shows whether a change was started at all.
    void BeginEmbeddedTextChange() override { ++changeDepth, ++changes; }
    void EndEmbeddedTextChange() override { --changeDepth; }
    // Writes the range itself instead of real content, for example "7:1-7:5 RTF" for positions 1
    // to 5 of a paragraph with id 7. Mind the parameter order: both paragraphs come first and then
    // both positions, unlike in CursorSelection.
    bool SaveSectionToStream(TParagraph* sp, TParagraph* ep, int32_t spos, int32_t epos,
                             QIODevice* dest, const QString& fmt, const QString&) override {
        dest->write(QStringLiteral("%1:%2-%3:%4 %5")
                        .arg(sp->IDPTR())
                        .arg(spos)
                        .arg(ep->IDPTR())
                        .arg(epos)
                        .arg(fmt)
                        .toUtf8());
        return true;
    }
    // The name is logged exactly as received, before a leading dot is removed, so tests can tell
    // ".png" from "BMP". Upper and lower case are equal here. The fixed 1500 by 750 is the size
    // that loading tests later expect in the text object, and a null result stands for an
    // extension without a class.
    std::unique_ptr<TWPObject> CreateObjectForExtension(const QString& Name) override {
        asked.append(Name);
        const QString ext = Name.startsWith('.') ? Name.mid(1) : Name;
        if (ext.compare("PNG", Qt::CaseInsensitive) == 0 ||
            ext.compare("BMP", Qt::CaseInsensitive) == 0)
            return std::make_unique<SizedObject>(this, 1500, 750);
        return nullptr;
    }

    std::vector<int> messages;
    bool needReformat = false;
    // Holds raw pointers that the destructor deletes, so it acts as the owning list although its
    // type does not show it.
    std::vector<TWPObject*> referenced;
    int32_t leftMargin = 0, topMargin = 0, pageWidth = 0;
    // Not owned; a test sets it to pretend that the cursor has selected one object.
    TWPTextObj* selectedObject = nullptr;
    TParagraph *selStart = nullptr, *selEnd = nullptr;
    int32_t selStartPos = 0, selEndPos = 0;
    int changeDepth = 0, changes = 0;
    QStringList asked;
};

// A block that records the objects it is told about and whether they
// still carried their selection flag.
class ObjBlock : public TestBlock {
public:
    // The flag is read during the call and stored as a bool, since Unlink removes it from the
    // object afterwards and a later look through the pointer would show nothing.
    void TextObjectUnlinked(TWPTextObj* obj) override {
        unlinked.push_back({obj, obj->Mode().contains(wpobjIsSelected)});
    }
    std::vector<std::pair<TWPTextObj*, bool>> unlinked;
};

// Shared setup for tests that need paragraphs. Put and Link build the marker characters and
// objects, doc answers what the objects ask of their document, and block owns the paragraph chain
// and hears of unlinked objects. Tests read the recorded fields of doc and block after acting on
// an object.
class TextObj : public ::testing::Test {
protected:
    // Without this link the objects could not reach a document through their paragraph, and
    // registration, selection and page sizes would have nobody to answer them.
    TextObj() { block.document = &doc; }
    // The separator is set through a free function and outlives the test that changed it, so it
    // goes back to a comma after each test. Otherwise a later test could read numbers with the
    // wrong character.
    ~TextObj() override { SetWPUserDecimalSeparator(u','); }

    // Places a new object of `type` at `at`; `pair` gives the marker
    // character and the opening/closing flags.
    TWPTextObj* Put(TParagraph* p, int32_t at, TWPTextObjType type,
                    TWPTextObjPairMode pair = wpobjSingle, int32_t tag = 0,
                    const QString& name = QString()) {
        // The marker character and the mode flags set further down must agree on the direction, so
        // both are derived from the same pair argument.
        const char16_t c = pair == wpobjOpening   ? WPObjCharOpening
                           : pair == wpobjClosing ? WPObjCharClosing
                                                  : WPObjCharSingle;
        // The character has to exist before SetObjectRef can tie the object to position `at`.
        // Inserting moves everything from `at` onward one place to the right, including markers
        // placed earlier, so a position noted before the call may be out of date afterwards.
        p->InsertQuickly(at, QString(QChar(c)), 5);
        auto* obj = new TWPTextObj();
        obj->SetObjType(type);
        TWPTextObjModes m;
        if (pair != wpobjSingle) m.insert(wpobjUsedPairwise);
        if (pair == wpobjOpening) m.insert(wpobjIsOpening);
        if (pair == wpobjClosing) m.insert(wpobjIsClosing);
        obj->SetMode(m);
        obj->SetTag(tag);
        obj->SetName(name);
        // From here on the object belongs to the paragraph, and the returned pointer is only for
        // looking at it or changing it.
        p->SetObjectRef(at, obj);
        return obj;
    }
    // "ab[cd]ef" in one paragraph: a hyperlink around "cd".
    std::pair<TWPTextObj*, TWPTextObj*> Link(TParagraph* p, int32_t from, int32_t to) {
        // The closing half goes in first so that `from` and `to` can both be counted in the text
        // without markers. With "abcd", 1 and 3, the text becomes "abc]d" and then "a[bc]d", which
        // leaves the opening object at 1 and the closing one at 4, that is `to` + 1.
        TWPTextObj* close = Put(p, to, wpobjHyperlink, wpobjClosing);
        TWPTextObj* open = Put(p, from, wpobjHyperlink, wpobjOpening);
        return {open, close};
    }

    // Members are destroyed in reverse order, so block and its paragraphs go before doc. The text
    // objects thus disappear while the document owning their embedded objects still exists;
    // swapping the two lines would reverse that.
    ObjDocument doc;
    ObjBlock block;
};

// ---------------------------------------------------------------------------
// Kinds, modes and codes

TEST(TextObjCodes, ModeCodesFollowTheTableAndDropFlagsWithoutCode) {
    // Each row pairs a flag with its number in the integer form. A 0 marks a flag that is lost
    // when modes are written as an integer. The numbers do not follow the order of the rows: the
    // closing flag is 4, for instance, and stands after 32 and 64.
    struct Case {
        TWPTextObjMode flag;
        int32_t code;
    } cases[] = {
        {wpobjUsedPairwise, 1},
        {wpobjDrawAsRect, 32},
        {wpobjDrawAsText, 64},
        {wpobjIsOpening, 2},
        {wpobjIsClosing, 4},
        {wpobjImageNotLoaded, 0},
        {wpobjRelativeToParagraph, 8},
        {wpobjRelativeToPage, 16},
        {wpobjWithinEditable, 128},
        {wpobjWithinProtected, 256},
        {wpobjPositionAtRight, 512},
        {wpobjPositionAtCenter, 1024},
        {wpobjPositionInMargin, 4096},
        {wpobjLockedPos, 8192},
        {wpobjCreateAutoName, 2048},
        {wpobjSizingDisabled, 16384},
        {wpobjSizingAspectRatio, 32768},
        {wpobjObjectUnderText, 65536},
        {wpobjReadSourceFromEmbeddedText, 0x80000},
        {wpobjDisableAutoSize, 131072},
        {wpobjUseForMailmerge, 262144},
        {wpobjSizeToContents, 0x100000},
        {wpobjPosHRelativeToPChar, 0x200000},
        {wpobjIsUsed, 0},
        {wpobjIsSelected, 0},
        {wpobjUseFixedWidthAndPaintObj, 0x400000},
        {wpobjLockEmbeddedText, 0x800000},
        {wpobjPosHRelativeToLeftMargin, 0x1000000},
        {wpobjPosVRelativeToTopMargin, 0x2000000},
    };
    // Ties the table to the number of modes, so a mode added to the enum without a row here stops
    // the test.
    ASSERT_EQ(std::size(cases), size_t(WPTextObjModeCount));
    TWPTextObjModes all;
    // Adding works in place of a bitwise OR only because the nonzero codes are different powers of
    // two. They cover 1 up to 0x2000000 without a gap, so the total is 0x3FFFFFF.
    int32_t sum = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flag));
        EXPECT_EQ(WPTextObjModeCode(c.flag), c.code);
        EXPECT_EQ(TWPTextObj::_ModeToInt(TWPTextObjModes{c.flag}), c.code);
        TWPTextObjModes back = TWPTextObj::_IntToMode(c.code);
        // For a flag with code 0 this asks the opposite: turning 0 back into modes must not
        // produce the flag.
        EXPECT_EQ(back.contains(c.flag), c.code != 0);
        all.insert(c.flag);
        sum += c.code;
    }
    EXPECT_EQ(TWPTextObj::_ModeToInt(all), sum);
    TWPTextObjModes back = TWPTextObj::_IntToMode(sum);
    // A locked field and the other states readers set come back; only the
    // marks of the moment (used, selected) have no code.
    EXPECT_TRUE(back.contains(wpobjLockEmbeddedText));
    EXPECT_TRUE(back.contains(wpobjReadSourceFromEmbeddedText));
    EXPECT_FALSE(back.contains(wpobjIsSelected));
    EXPECT_FALSE(back.contains(wpobjIsUsed));
    EXPECT_EQ(TWPTextObj::_ModeToInt(back), sum);
    // 3 is 1 + 2, used pairwise and opening, the combination an opening half carries.
    EXPECT_EQ(TWPTextObj::_IntToMode(3), (TWPTextObjModes{wpobjUsedPairwise, wpobjIsOpening}));
}

TEST(TextObjCodes, FrameAndRenderCodes) {
    // The crossed-out frame is 16 and the other two share the remaining 9 as 1 + 8. Likewise 6 is
    // 2 + 4, the two point-width frames.
    EXPECT_EQ(TWPTextObj::_FrameToInt({wpframeFine, wpframeShadow, wpframeCrossedOut}), 25);
    EXPECT_EQ(TWPTextObj::_IntToFrame(16), TWPTextObjFrames{wpframeCrossedOut});
    EXPECT_EQ(TWPTextObj::_IntToFrame(6), (TWPTextObjFrames{wpframe1pt, wpframe2pt}));
    EXPECT_EQ(TWPTextObj::_IntToFrame(0), TWPTextObjFrames{});
    // At most one rotation, 90 before 180 before 270, either way.
    EXPECT_EQ(TWPTextObj::_RenderModeToInt({wpTextRotate270, wpTextRotate180, wpPrintAsBitmap}), 5);
    // Shows the numbers behind the rotations: 180 degrees is 4, 270 degrees is 8 and Direct2D is
    // 16. The 5 above is thus 4 + 1, with 270 dropped in favour of 180, and here 8 + 16 gives 24
    // as only one rotation is present.
    EXPECT_EQ(TWPTextObj::_RenderModeToInt({wpTextRotate270, wpPrintTextUsingD2D}), 24);
    // All three rotation bits are set in the number, and only 90 degrees survives beside the
    // Direct2D bit. Reading must settle conflicts the same way as writing does, or a stored value
    // would change its meaning on the way back.
    EXPECT_EQ(TWPTextObj::_IntToRenderMode(2 + 4 + 8 + 16),
              (TWPTextObjTextRenderMode{wpTextRotate90, wpPrintTextUsingD2D}));
    EXPECT_EQ(TWPTextObj::_IntToRenderMode(12), TWPTextObjTextRenderMode{wpTextRotate180});
}

TEST(TextObjCodes, TypesAndTypeSets) {
    // Holds as long as the annotation stays the last type; a type added after it without raising
    // the count fails here.
    EXPECT_EQ(int(wpobjAnnotation) + 1, WPTextObjTypeCount);
    TWPTextObjTypes set{wpobjHyperlink, wpobjImage};
    EXPECT_TRUE(TypeInSet(set, 2));
    EXPECT_TRUE(TypeInSet(set, 12));
    EXPECT_FALSE(TypeInSet(set, 3));
    // Here the set has all its bits on, so only a range check can turn 16 away. The same check
    // must catch -1, which would otherwise become a negative shift.
    EXPECT_FALSE(TypeInSet(TWPTextObjTypes::fromBits(~0ull), 16));
    EXPECT_FALSE(TypeInSet(set, -1));
    EXPECT_STREQ(WPTextFieldNames[7], "FORMCHECKBOX");
}

TEST(TextObjCodes, RunningNumbersAndTagsAreUniqueAcrossThreads) {
    TWPTextObj a, b;
    // The exact step of one holds because both objects are created one after the other on the same
    // thread. For tags the test asks only for a larger value.
    EXPECT_EQ(b.RunningNr(), a.RunningNr() + 1);
    EXPECT_EQ(a.ParentRTFPage(), -1);
    EXPECT_EQ(a.ParentPar(), nullptr);
    EXPECT_EQ(a.ParentPosInPar(), -1);
    const int32_t t1 = a.NewTag();
    EXPECT_EQ(a.Tag(), t1);
    EXPECT_GT(b.NewTag(), t1);

    constexpr int kThreads = 4, kEach = 500;
    // Each thread writes to its own inner vector, and the outer ones have their full size before
    // the threads start, so the bookkeeping needs no lock. Only the number and tag counters in the
    // tested class are shared.
    std::vector<std::vector<int32_t>> numbers(kThreads), tags(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                TWPTextObj o;
                numbers[t].push_back(o.RunningNr());
                tags[t].push_back(o.NewTag());
            }
        });
    // All threads must have ended before the results are read below, since the vectors carry no
    // protection of their own.
    for (auto& th : threads)
        th.join();
    std::set<int32_t> n, g;
    for (int t = 0; t < kThreads; ++t) {
        n.insert(numbers[t].begin(), numbers[t].end());
        g.insert(tags[t].begin(), tags[t].end());
    }
    // A set drops duplicates, so one number handed out twice would leave fewer than the expected 4
    // * 500 = 2000 entries.
    EXPECT_EQ(n.size(), size_t(kThreads * kEach));
    EXPECT_EQ(g.size(), size_t(kThreads * kEach));
}

// ---------------------------------------------------------------------------
// Attaching and unlinking

TEST_F(TextObj, AttachTwiceElsewhereAndAfterUnlink) {
    TParagraph* p = block.Append("ab");
    TParagraph* q = block.Append("cd");
    auto obj = std::make_unique<TWPTextObj>();
    // Slots count from 1, which leaves 0 free as the answer for "not attached".
    const int32_t slot = obj->Attach(p);
    EXPECT_EQ(slot, 1);
    // Attaching to the paragraph the object is already in changes nothing and reports the slot it
    // holds. Attaching to a different one is refused with 0, and the object stays where it was;
    // moving it needs an Unlink first.
    EXPECT_EQ(obj->Attach(p), slot);
    EXPECT_EQ(obj->Attach(q), 0);
    EXPECT_EQ(obj->ParentPar(), p);
    EXPECT_EQ(q->ObjectSlotCount(), 0);
    // Unlink hands back the object itself, so the caller takes over ownership in the same
    // expression, as in `delete a->Unlink()` elsewhere. The old slot stays in place but is empty.
    EXPECT_EQ(obj->Unlink(), obj.get());
    EXPECT_EQ(p->ObjectSlot(1), nullptr);
    EXPECT_EQ(obj->Attach(q), 1);
    EXPECT_EQ(q->ObjectSlot(1), obj.get());
    obj.release(); // q owns it now
    // Written with try and FAIL instead of EXPECT_THROW because the text of the message is checked
    // too.
    try {
        TWPTextObj o;
        o.Attach(nullptr);
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("par=nil in TWPTextObj.Attach()"));
    }
}

TEST_F(TextObj, AttachReusesTheFirstEmptySlot) {
    TParagraph* p = block.Append("x");
    TWPTextObj* a = Put(p, 0, wpobjBookmark);
    TWPTextObj* b = Put(p, 1, wpobjBookmark);
    TWPTextObj* c = Put(p, 2, wpobjBookmark);
    ASSERT_EQ(p->ObjectSlotCount(), 3);
    // Emptying slots 1 and 2 does not renumber slot 3, as the characters refer to slots by number.
    // The next objects therefore get 1 and 2, and only the third one extends the list to 4.
    delete a->Unlink();
    delete b->Unlink();
    auto* d = new TWPTextObj();
    EXPECT_EQ(d->Attach(p), 1);
    auto* e = new TWPTextObj();
    EXPECT_EQ(e->Attach(p), 2);
    auto* f = new TWPTextObj();
    EXPECT_EQ(f->Attach(p), 4);
    EXPECT_EQ(p->ObjectSlot(3), c);
}

// Attaching searches from a remembered slot instead of the first one; every
// way of emptying a slot must still leave the lowest free slot to be found.
TEST_F(TextObj, AttachFindsTheLowestFreeSlotAfterEveryWayOfEmptyingOne) {
    struct Case {
        const char* way;
        std::function<void(TParagraph*)> empty;
        // The slots that the next two Attach calls must return. With slots 1 to 5 filled and 2
        // emptied they are 2 and then 6; after the split at 4 the characters at 4 and 5 leave with
        // their objects, so 4 and 5 are free.
        int32_t first, second;
    } cases[] = {
        {"unlink", [](TParagraph* p) { delete p->ObjectSlot(2)->Unlink(); }, 2, 6},
        {"delete", [](TParagraph* p) { p->DeleteWPTextObj(2); }, 2, 6},
        {"optimize",
         [](TParagraph* p) {
             // Character 2 holds slot 2. Setting its index to 0 leaves an object that no character
             // refers to, and OptimizeObjectRefs then removes it and frees the slot.
             p->SetObjectIndex(2, 0);
             p->OptimizeObjectRefs();
         },
         2, 6},
        {"split one by one",
         [](TParagraph* p) { p->SplitAt(4, false, TWPSplitMoveMode::OneByOne); }, 4, 5},
        {"free all", [](TParagraph* p) { p->FreeObjectRefs(); }, 1, 2},
    };
    for (const Case& c : cases) {
        TParagraph* p = block.Append("x");
        // Position and slot are the same number here, because the objects are put one after
        // another behind the "x". The cases above depend on that.
        for (int32_t i = 1; i <= 5; ++i)
            Put(p, i, wpobjBookmark);
        ASSERT_EQ(p->ObjectSlotCount(), 5) << c.way;
        c.empty(p);
        // The check runs right after the slot is emptied and again after refilling, so damage from
        // either step is caught where it occurs.
        EXPECT_EQ(p->CheckCharArrays(), QString()) << c.way;
        auto* first = new TWPTextObj();
        EXPECT_EQ(first->Attach(p), c.first) << c.way;
        auto* second = new TWPTextObj();
        // The second call matters as much as the first: a remembered search position that was
        // moved back correctly once could still skip or reuse a slot afterwards.
        EXPECT_EQ(second->Attach(p), c.second) << c.way;
        EXPECT_EQ(p->CheckCharArrays(), QString()) << c.way;
    }
}

// A paragraph holds at most 65,535 objects (the slot number is stored in 16
// bits per character): Attach refuses one more, and takes one again once a
// slot is free.
TEST_F(TextObj, AttachRefusesMoreThanTheSlotLimit) {
    TParagraph* p = block.Append("x");
    for (int32_t i = 1; i <= 0xFFFF; ++i) {
        auto obj = std::make_unique<TWPTextObj>();
        // ASSERT ends the loop at the first wrong slot instead of reporting tens of thousands of
        // failures that follow from it. The smart pointer lets go only after success, so a refused
        // object is still freed.
        ASSERT_EQ(obj->Attach(p), i);
        obj.release();
    }
    auto extra = std::make_unique<TWPTextObj>();
    EXPECT_EQ(extra->Attach(p), 0);
    // A refused object must not keep a pointer to the paragraph, otherwise the next Attach would
    // take it for already attached.
    EXPECT_EQ(extra->ParentPar(), nullptr);
    delete p->ObjectSlot(100)->Unlink();
    EXPECT_EQ(extra->Attach(p), 100);
    extra.release();
    // The freed slot 100 was refilled, so the list is as long as before.
    EXPECT_EQ(p->ObjectSlotCount(), 0xFFFF);
}

TEST_F(TextObj, UnlinkMarksTheOrphanedCharacterAndTellsTheBlock) {
    TParagraph* p = block.Append("ab");
    TWPTextObj* obj = Put(p, 1, wpobjImage);
    // SetMode replaces the whole set instead of adding to it. That does no harm for this single
    // object, but a paired one would lose its direction.
    obj->SetMode(TWPTextObjModes{wpobjIsSelected});
    // Lives on the stack although SetObjRef registers it with the document, whose destructor
    // deletes what is registered. The last lines of the test take it out again for that reason.
    SizedObject embedded(&doc);
    struct Host : TWPObjectDrawHost {
        void RemoveDrawRect(TWPObject* o) override { removed = o; }
        TWPObject* removed = nullptr;
    } host;
    embedded.SetUsedInMemo(&host);
    obj->SetObjRef(&embedded);
    // Clears the flags left by inserting and attaching, so the ones found below must come from
    // Unlink.
    p->prop = TParProp{};
    std::unique_ptr<TWPTextObj> own(obj->Unlink());
    EXPECT_EQ(host.removed, &embedded);
    EXPECT_EQ(embedded.UsedInMemo(), nullptr);
    ASSERT_EQ(block.unlinked.size(), 1u);
    EXPECT_EQ(block.unlinked[0].first, obj);
    EXPECT_TRUE(block.unlinked[0].second); // still flagged while the block hears of it
    EXPECT_FALSE(obj->Mode().contains(wpobjIsSelected));
    EXPECT_EQ(obj->ParentPar(), nullptr);
    // The character itself stays in the text. It loses its slot number and gets the delete flag,
    // so positions do not shift during Unlink and the removal is left to a later step. The
    // neighbour at 0 must stay unmarked.
    EXPECT_EQ(p->GetObjectIndex(1), 0);
    EXPECT_NE(p->CharAttr[1] & WPCharFlagDelete, 0u);
    EXPECT_EQ(p->CharAttr[0] & WPCharFlagDelete, 0u);
    EXPECT_TRUE(p->prop.contains(paprMustInit));
    EXPECT_TRUE(p->prop.contains(paprHasMarkedChar));
    // A second unlink and an unlink without parent do nothing.
    EXPECT_EQ(obj->Unlink(), obj);
    EXPECT_EQ(block.unlinked.size(), 1u);
    // Both halves are needed: the object forgets its owner, and the document forgets the object.
    // Left in the list, the stack object would be passed to delete by the document's destructor.
    embedded.SetOwnedBy(nullptr);
    doc.referenced.clear();
}

TEST_F(TextObj, DestroyFiresOnDestroyAndLeavesTheParagraph) {
    TParagraph* p = block.Append("ab");
    TWPTextObj* obj = Put(p, 0, wpobjMergeField);
    TWPTextObj* seen = nullptr;
    TParagraph* parentSeen = nullptr;
    // The handler notes the parent paragraph because that tells when it ran: after unlinking it
    // would be null.
    obj->OnDestroy = [&](TWPTextObj* s) {
        seen = s;
        parentSeen = s->ParentPar();
    };
    // Deleting without an Unlink first is allowed, since the destructor does the same cleanup: the
    // slot is emptied and the character marked.
    delete obj;
    EXPECT_EQ(seen, obj);
    EXPECT_EQ(parentSeen, p); // fired first, before the object leaves
    EXPECT_EQ(p->ObjectSlot(1), nullptr);
    EXPECT_NE(p->CharAttr[0] & WPCharFlagDelete, 0u);
}

// ---------------------------------------------------------------------------
// Pairs

TEST_F(TextObj, PairsByNestingWithoutTags) {
    // "<A <B x B> A>" in one paragraph, then an unrelated pair of another type.
    TParagraph* p = block.Append("x");
    // Built from the inside out by repeated insertion at the same place. The second closing object
    // at 1 pushes the first to the right, and the three objects put at 0 then shift both by three.
    // That puts the closing halves at 4 and 5.
    TWPTextObj* closeA = Put(p, 1, wpobjHyperlink, wpobjClosing);
    TWPTextObj* closeB = Put(p, 1, wpobjHyperlink, wpobjClosing);
    TWPTextObj* openB = Put(p, 0, wpobjHyperlink, wpobjOpening);
    TWPTextObj* other = Put(p, 0, wpobjBookmark, wpobjClosing);
    TWPTextObj* openA = Put(p, 0, wpobjHyperlink, wpobjOpening);
    // text: openA other openB x closeB closeA
    EXPECT_EQ(openA->EndTag(), closeA);
    EXPECT_EQ(openB->EndTag(), closeB);
    EXPECT_EQ(closeA->StartTag(), openA);
    EXPECT_EQ(closeB->StartTag(), openB);
    // An unlikely starting value, so the 5 below cannot be a leftover.
    int32_t index = -7;
    EXPECT_EQ(openA->GetEndTag(nullptr, index), p);
    EXPECT_EQ(index, 5);
    // Without a tag only the matching direction searches.
    EXPECT_EQ(closeA->GetEndTag(nullptr, index), nullptr);
    EXPECT_EQ(openA->GetStartTag(nullptr, index), nullptr);
    // A lone closing bookmark inside the hyperlink pair neither finds a partner nor disturbs the
    // nesting count, since only objects of the same type are paired.
    EXPECT_EQ(other->StartTag(), nullptr);
    // With a tag, a closing object is its own end and an opening one its
    // own start.
    closeA->SetTag(5);
    openA->SetTag(5);
    EXPECT_EQ(closeA->GetEndTag(nullptr, index), p);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(openA->GetStartTag(nullptr, index), p);
    EXPECT_EQ(index, 0);
}

TEST_F(TextObj, PairsByTagWhateverTheNestingAcrossParagraphs) {
    TParagraph* p = block.Append("ab");
    TParagraph* q = block.Append("cd");
    // The text becomes "a<<b" and "c>>d", with the opening halves at 1 and 2 and the closing
    // halves in the same order. By nesting, the last one opened would close first.
    TWPTextObj* open1 = Put(p, 1, wpobjBookmark, wpobjOpening, 11);
    TWPTextObj* open2 = Put(p, 2, wpobjBookmark, wpobjOpening, 12);
    TWPTextObj* close1 = Put(q, 1, wpobjBookmark, wpobjClosing, 11);
    TWPTextObj* close2 = Put(q, 2, wpobjBookmark, wpobjClosing, 12);
    // Crossed pairs: nesting would match open2 with close1; the tags decide.
    EXPECT_EQ(open1->EndTag(), close1);
    EXPECT_EQ(open2->EndTag(), close2);
    EXPECT_EQ(close2->StartTag(), open2);
    EXPECT_EQ(close1->StartTag(), open1);
    int32_t index = 0;
    EXPECT_EQ(close1->GetStartTag(nullptr, index), p);
    EXPECT_EQ(index, 1);
    // A start given by the caller: the search begins after it.
    EXPECT_EQ(open1->GetEndTag(q, index = 0), q);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(open1->GetEndTag(q, index = 1), nullptr);
    // Starts outside the paragraph are clamped to it.
    EXPECT_EQ(open1->GetEndTag(q, index = INT32_MIN), q);
    EXPECT_EQ(index, 1);
    // A start beyond the end of p does not end the search: it goes on into the next paragraph and
    // finds the closing half in q. Backwards from before the start of q, it reaches p in the same
    // way.
    EXPECT_EQ(open1->GetEndTag(p, index = INT32_MAX), q);
    EXPECT_EQ(close1->GetStartTag(p, index = INT32_MAX), p);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(close1->GetStartTag(q, index = INT32_MIN), p);
    EXPECT_TRUE(open1->IsStartTag());
    EXPECT_FALSE(open1->IsEndTag());
    EXPECT_TRUE(TWPTextObj::IsEndTag(close1));
    EXPECT_FALSE(TWPTextObj::IsEndTag(nullptr));
    // The opening flag alone is not enough. An image is not a type that forms pairs here, so the
    // answer changes although the mode does not.
    open1->SetObjType(wpobjImage);
    EXPECT_FALSE(open1->IsStartTag());
}

TEST_F(TextObj, MissingHalfGivesNothing) {
    TParagraph* p = block.Append("abcd");
    auto [open, close] = Link(p, 1, 3);
    delete open;
    EXPECT_EQ(close->StartTag(), nullptr);
    EXPECT_EQ(close->EmbeddedText(), QString());
    EXPECT_EQ(close->EmbeddedTextLength(), 0);
    EXPECT_EQ(close->GetContainedObject(TWPTextObjTypes::fromBits(0xFFFF)), nullptr);
    EXPECT_FALSE(close->SelectEmbeddedText(false));
    // Kept to show that writing without a partner is dropped completely: the text is unchanged,
    // and no change bracket was opened in the document.
    const QString before = p->Text();
    close->SetEmbeddedText("new");
    EXPECT_EQ(p->Text(), before);
    EXPECT_EQ(doc.changes, 0);
    // A single object and an unattached one have no text either.
    TWPTextObj single;
    EXPECT_EQ(single.EmbeddedText(), QString());
    EXPECT_EQ(single.EndTag(), nullptr);
}

TEST_F(TextObj, SpecialTextFlagsOpenAndClose) {
    struct Case {
        // The merge field appears twice because its name decides the kind: a name containing
        // "_TOC_" counts as table of contents, any other as automatic text.
        TWPTextObjType type;
        const char* name;
        TWPSpecialCharacterAttrKind kind;
    } cases[] = {
        {wpobjMergeField, "NAME", wpAutomaticText}, {wpobjMergeField, "x_TOC_1", wpTableOfContents},
        {wpobjHyperlink, "", wpHyperlink},          {wpobjBookmark, "", wpBookmarkedText},
        {wpobjTextProtection, "", wpProtectedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWPTextObj open, close;
        open.SetObjType(c.type);
        open.SetName(c.name);
        open.SetMode({wpobjIsOpening});
        close.SetObjType(c.type);
        close.SetName(c.name);
        close.SetMode({wpobjIsClosing});
        // Hidden text serves as a bystander that must survive both the opening and the closing
        // step.
        TWPSpecialCharacterAttrKinds flags{wpHiddenText};
        open.UpdateSpecialTextFlags(flags, false, true);
        EXPECT_EQ(flags, TWPSpecialCharacterAttrKinds{wpHiddenText});
        open.UpdateSpecialTextFlags(flags, true, true);
        EXPECT_EQ(flags, (TWPSpecialCharacterAttrKinds{wpHiddenText, c.kind}));
        // A closing object removes its kind only when the last argument is true; with false the
        // kind stays set. The last argument is true in all the opening calls, so the test says
        // nothing about its effect there.
        close.UpdateSpecialTextFlags(flags, true, false);
        EXPECT_TRUE(flags.contains(c.kind));
        close.UpdateSpecialTextFlags(flags, true, true);
        EXPECT_EQ(flags, TWPSpecialCharacterAttrKinds{wpHiddenText});
    }
    TWPTextObj code;
    code.SetObjType(wpobjCode);
    code.SetMode({wpobjIsOpening});
    TWPSpecialCharacterAttrKinds flags;
    // A code object has no kind of its own, so even an opening one with both switches on adds
    // nothing.
    code.UpdateSpecialTextFlags(flags, true, true);
    EXPECT_TRUE(flags.empty());
}

// ---------------------------------------------------------------------------
// Embedded text

TEST_F(TextObj, EmbeddedTextAcrossParagraphs) {
    TParagraph* p = block.Append("xab");
    TParagraph* q = block.Append("cdy");
    // After the three insertions the text is "x<ab" and "c*d>y", with the nested bookmark at 1 in
    // the second paragraph.
    TWPTextObj* open = Put(p, 1, wpobjMergeField, wpobjOpening);
    TWPTextObj* close = Put(q, 2, wpobjMergeField, wpobjClosing);
    // A nested object between the halves is not text but is found.
    TWPTextObj* inner = Put(q, 1, wpobjBookmark);
    EXPECT_EQ(open->EmbeddedText(), QStringLiteral("ab\ncd"));
    EXPECT_EQ(close->EmbeddedText(), QStringLiteral("ab\ncd"));
    // 2 + break + 3 characters (the nested object counts).
    EXPECT_EQ(open->EmbeddedTextLength(), 6);
    EXPECT_EQ(open->GetContainedObject({wpobjBookmark}), inner);
    EXPECT_EQ(open->GetContainedObject({wpobjImage}), nullptr);
    // Widths count only for measured paragraphs.
    int32_t width = -1, len = -1;
    open->EmbeddedTextWidthAndLength(width, len);
    EXPECT_EQ(width, 0);
    // CharPos is sized by CharMax, the reserved length, instead of by the current text, and giving
    // it entries is what makes p count as measured. q stays without them and adds 0 to the width,
    // though its characters still count in the length.
    p->CharPos.assign(size_t(p->CharMax()), TWPCharPos{});
    // Each position gets a different width, so the sum shows which characters were counted: 10 for
    // "x" and 11 for the opening marker are left out, and 12 + 13 = 25 remain.
    for (int i = 0; i < p->CharCount; ++i)
        p->CharPos[size_t(i)].Width = uint16_t(10 + i);
    open->EmbeddedTextWidthAndLength(width, len);
    EXPECT_EQ(width, 12 + 13); // "a" and "b"
    EXPECT_EQ(len, 6);
}

TEST_F(TextObj, SetEmbeddedTextInOneParagraph) {
    TParagraph* p = block.Append("abcdef");
    auto [open, close] = Link(p, 2, 4); // "ab<cd>ef"
    // The character before the link gets another attribute, so the 7 expected below can come only
    // from the opening object. The web link flag added to that object must not pass to the new
    // text.
    p->CharAttr[1] = 9;
    p->CharAttr[2] = 7 | WPCharFlagWebLink; // the opening object's word
    // Called on the closing half on purpose: either half leads to the text between them.
    close->SetEmbeddedText("XYZ");
    EXPECT_EQ(open->EmbeddedText(), QStringLiteral("XYZ"));
    EXPECT_EQ(p->Text(), QStringLiteral("abXYZef"));
    EXPECT_EQ(p->CharAttr[3], 7u);
    EXPECT_EQ(open->EndTag(), close);
    EXPECT_EQ(doc.changes, 1);
    // The document must see exactly one finished change for the whole replacement, not one for
    // each deleted or inserted character.
    EXPECT_EQ(doc.changeDepth, 0);
    EXPECT_ARRAYS_OK(p);
    // An empty string is a valid new text and removes everything between the halves, leaving "ab"
    // and "ef".
    open->DataWasChanged(nullptr, QString());
    EXPECT_EQ(open->EmbeddedText(), QString());
    EXPECT_EQ(p->Text(), QStringLiteral("abef"));
}

TEST_F(TextObj, SetEmbeddedTextAcrossParagraphsJoinsThem) {
    TParagraph* p = block.Append("ab");
    TParagraph* mid = block.Append("middle");
    TParagraph* q = block.Append("cd");
    TParagraph* after = block.Append("z");
    TWPTextObj* open = Put(p, 1, wpobjHyperlink, wpobjOpening);
    TWPTextObj* close = Put(q, 1, wpobjHyperlink, wpobjClosing);
    (void)mid;
    // The text runs from "a<b" through "middle" to "c>d". What lies between the halves goes,
    // including both paragraph breaks, and the rest of the last paragraph joins the first:
    // "a<new>d". The pointers mid and q must not be used after this call, as their paragraphs have
    // left the chain.
    open->SetEmbeddedText("new");
    EXPECT_EQ(DumpTree(block.FirstPar()), QStringLiteral("anewd|z"));
    EXPECT_EQ(open->EmbeddedText(), QStringLiteral("new"));
    EXPECT_EQ(open->EndTag(), close); // the closing object moved with its character
    EXPECT_EQ(close->ParentPar(), p);
    EXPECT_EQ(p->NextPar(), after);
    EXPECT_ARRAYS_OK(p);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

TEST_F(TextObj, LockedEmbeddedTextRaises) {
    TParagraph* p = block.Append("abcd");
    auto [open, close] = Link(p, 1, 3);
    // The lock is added to the present mode. Setting it alone would remove the pairing flags, and
    // the object would no longer have any text to protect.
    open->SetMode(open->Mode() | TWPTextObjModes{wpobjLockEmbeddedText});
    try {
        open->SetEmbeddedText("x");
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Programming error - text may not be changed!"));
    }
    // The exception must come before any deletion, so the old text is still complete.
    EXPECT_EQ(open->EmbeddedText(), QStringLiteral("bc"));
    (void)close;
}

TEST_F(TextObj, EmbeddedTextAsFloat) {
    struct Case {
        const char* text;
        char16_t separator;
        long double value;
    } cases[] = {
        {"-1.234,5", u',', -1234.5L}, {"12,50", u'.', 1250.0L}, {"1,5,7", u',', 1.5L},
        {"--3", u',', 3.0L},          {" 7 € ", u',', 7.0L},    {"", u',', 0.0L},
        {"0,25", u',', 0.25L},        {"-0.5", u'.', -0.5L},
    };
    TParagraph* p = block.Append("ab");
    auto [open, close] = Link(p, 1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetWPUserDecimalSeparator(c.separator);
        open->SetEmbeddedText(QString::fromUtf8(c.text));
        // A small tolerance is used because decimal fractions built up from digits need not be
        // exact in binary.
        EXPECT_NEAR(double(open->EmbeddedTextAsFloat()), double(c.value), 1e-12);
    }
    (void)close;
}

TEST_F(TextObj, SourceFromEmbeddedTextGetsMailto) {
    struct Case {
        const char* text;
        // Only text with an "@" gets the prefix, and a prefix already there is recognised in any
        // case and kept as written. Empty text gives an empty source; the stored one does not step
        // in.
        const char* source;
    } cases[] = {
        {"info@schule.de", "mailto:info@schule.de"},
        {"MailTo:info@schule.de", "MailTo:info@schule.de"},
        {"www.schule.de", "www.schule.de"},
        {"", ""},
    };
    TParagraph* p = block.Append("ab");
    auto [open, close] = Link(p, 1, 2);
    // A value that must not show up while the source is read from the text.
    open->SetSource("stored");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        open->SetMode(open->Mode() | TWPTextObjModes{wpobjReadSourceFromEmbeddedText});
        open->SetEmbeddedText(c.text);
        EXPECT_EQ(open->Source(), QString::fromUtf8(c.source));
        EXPECT_TRUE(open->CompareSource(QString::fromUtf8(c.source)));
    }
    // Writing the source stores it and stops reading the text.
    open->SetSource("http://x");
    EXPECT_FALSE(open->Mode().contains(wpobjReadSourceFromEmbeddedText));
    EXPECT_EQ(open->Source(), QStringLiteral("http://x"));
    EXPECT_EQ(open->StoredSource(), QStringLiteral("http://x"));
    (void)close;
}

TEST_F(TextObj, SelectAndSaveEmbeddedText) {
    TParagraph* p = block.Append("abcd");
    auto [open, close] = Link(p, 1, 3); // a<bc>d
    EXPECT_TRUE(close->SelectEmbeddedText(false));
    EXPECT_EQ(doc.selStart, p);
    // The text is "a<bc>d" with the markers at 1 and 4. Without markers the range is 2 to 4 and
    // with them 1 to 5; the end position lies one past the last selected character.
    EXPECT_EQ(doc.selStartPos, 2);
    EXPECT_EQ(doc.selEndPos, 4);
    EXPECT_TRUE(open->SelectEmbeddedText(true));
    EXPECT_EQ(doc.selStartPos, 1);
    EXPECT_EQ(doc.selEndPos, 5);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Saving takes the wider range, markers included, so the saved part contains the pair itself.
    EXPECT_TRUE(open->SaveEmbeddedTextToStream(&out, "RTF", ""));
    EXPECT_EQ(out.data(), QStringLiteral("%1:1-%1:5 RTF").arg(p->IDPTR()).toUtf8());
}

TEST_F(TextObj, IsSelectedByObjectOrSelectionRange) {
    TParagraph* p = block.Append("abc");
    TParagraph* q = block.Append("def");
    TWPTextObj* obj = Put(q, 1, wpobjImage);
    EXPECT_FALSE(obj->IsSelected());
    doc.selectedObject = obj;
    EXPECT_TRUE(obj->IsSelected());
    doc.selectedObject = nullptr;
    // The object stands at position 1 of q. Both ends of the range count: a selection ending at 1
    // includes the object, and so does the empty one from 1 to 1. Ranges that stop in p, or at 0
    // in q, do not reach it.
    struct Case {
        TParagraph* sp;
        int32_t spos;
        TParagraph* ep;
        int32_t epos;
        bool selected;
    } cases[] = {
        {p, 2, q, 1, true},  {q, 1, q, 1, true},  {q, 2, q, 3, false},
        {p, 0, p, 3, false}, {p, 0, q, 0, false}, {q, 0, q, 4, true},
    };
    for (const Case& c : cases) {
        doc.CursorSelectText(c.sp, c.spos, c.ep, c.epos);
        EXPECT_EQ(obj->IsSelected(), c.selected) << c.spos << "-" << c.epos;
    }
    // Without a paragraph there is no document to ask, and the answer is false.
    TWPTextObj loose;
    EXPECT_FALSE(loose.IsSelected());
}

// ---------------------------------------------------------------------------
// Names and queries

TEST(TextObjNames, CompareNameWithWildcard) {
    struct Case {
        const char* name;
        const char* pattern;
        // The star needs at least one character, so "Chap*" does not match "Chap", nor "*" an
        // empty name. Only the first star is a wildcard and a later one is literal: "A**" matches
        // "ab*" with "b" for the wildcard, but "a**" fails on "abc" because the final star is
        // missing. Case is ignored.
        bool match;
    } cases[] = {
        {"Chapter", "Chap*", true}, {"Chap1", "Chap*", true}, {"Chap", "Chap*", false},
        {"x", "*", true},           {"", "*", false},         {"chapter", "CHAPTER", true},
        {"Chapter", "Chap", false}, {"Kapitel1", "*1", true}, {"Kapitel2", "*1", false},
        {"a*b", "a*b", true},       {"axb", "a*b", true},     {"ab", "a*b", false},
        {"a**", "a**", true},       {"abc", "a**", false},    {"ab*", "A**", true},
    };
    for (const Case& c : cases) {
        TWPTextObj obj;
        obj.SetName(c.name);
        EXPECT_EQ(obj.CompareName(c.pattern), c.match) << c.name << " ~ " << c.pattern;
    }
}

TEST(TextObjNames, NamesSpacesAndKinds) {
    TWPTextObj obj;
    // The two names work at different moments: SetName_Spaces replaces blanks and tabs while
    // storing, whereas Name_Spaces replaces them only in the value it returns and leaves the
    // stored name alone.
    obj.SetName_Spaces(QStringLiteral("a b\tc"));
    EXPECT_EQ(obj.Name(), QStringLiteral("a_b_c"));
    obj.SetName(QStringLiteral("x y"));
    EXPECT_EQ(obj.Name_Spaces(), QStringLiteral("x_y"));
    EXPECT_EQ(obj.Name(), QStringLiteral("x y"));
    EXPECT_TRUE(obj.NameIs("X Y"));
    obj.SetObjType(wpobjTextObject);
    obj.SetName("formcheckbox");
    EXPECT_TRUE(obj.IsFORMCHECKBOX());
    obj.SetObjType(wpobjMergeField);
    EXPECT_FALSE(obj.IsFORMCHECKBOX());
    // Protection is protected unless marked editable.
    obj.SetObjType(wpobjTextProtection);
    EXPECT_TRUE(obj.Mode().contains(wpobjWithinProtected));
    TWPTextObj editable;
    // The mode has to be set before the type, because the type setter looks for the editable flag
    // when it decides whether to add protection.
    editable.SetMode({wpobjWithinEditable});
    editable.SetObjType(wpobjTextProtection);
    EXPECT_FALSE(editable.Mode().contains(wpobjWithinProtected));
}

TEST_F(TextObj, ObjRefMakesAnImageAndRegistersIt) {
    TParagraph* p = block.Append("a");
    TWPTextObj* obj = Put(p, 0, wpobjCustom);
    obj->SetMode({wpobjObjectUnderText});
    // The class name is in lower case to show that it is compared without regard to case. A text
    // box counts as an image only when IsImage is called with true.
    auto* box = new SizedObject(&doc, 10, 10, "twportftextbox");
    obj->SetObjRef(box);
    EXPECT_EQ(obj->ObjType(), wpobjImage);
    // Taking an embedded object changes more than the reference: the type becomes image, and the
    // flag for lying under the text is removed.
    EXPECT_FALSE(obj->Mode().contains(wpobjObjectUnderText));
    ASSERT_EQ(doc.referenced.size(), 1u);
    EXPECT_EQ(box->OwnedBy(), &doc);
    EXPECT_TRUE(obj->IsImage(true));
    EXPECT_FALSE(obj->IsImage());
    EXPECT_FALSE(obj->IsBitmap());
    // Setting it again registers it once.
    obj->SetObjRef(box);
    EXPECT_EQ(doc.referenced.size(), 1u);
    // A temporary object registers with its own document.
    ObjDocument other;
    TWPTextObj temp;
    // Gives an object without a paragraph a document to register with. The image then belongs to
    // `other`, whose destructor frees it, so the test has nothing to delete.
    temp.SetDataCollection(&other);
    auto* img = new SizedObject(&other);
    temp.SetObjRef(img);
    EXPECT_EQ(other.referenced.size(), 1u);
    EXPECT_TRUE(temp.IsImage());
    EXPECT_EQ(TWPTextObj::ObjRef(nullptr), nullptr);
    // Freeing the embedded object takes it out of the document's list.
    delete box;
    EXPECT_TRUE(doc.referenced.empty());
}

// ---------------------------------------------------------------------------
// Setters, positions and sizes

TEST_F(TextObj, SettersMarkTheParagraphOnlyOnChange) {
    TParagraph* p = block.Append("a");
    TWPTextObj* obj = Put(p, 0, wpobjImage);
    // The rows run in order and build on each other: "same width" is only the same because the row
    // before it set 100. Reordering them changes what they test.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool marks;
    } cases[] = {
        {"width", [&] { obj->SetWidth(100); }, true},
        {"same width", [&] { obj->SetWidth(100); }, false},
        {"height", [&] { obj->SetHeight(50); }, true},
        {"frame", [&] { obj->SetFrame({wpframe1pt}); }, true},
        {"same frame", [&] { obj->SetFrame({wpframe1pt}); }, false},
        {"wrap", [&] { obj->SetWrap(wpwrBoth); }, true},
        {"wrap unchanged", [&] { obj->SetWrap(wpwrUnchanged); }, false},
        {"mode without position", [&] { obj->SetMode({wpobjDrawAsRect}); }, false},
        {"mode with position", [&] { obj->SetMode({wpobjRelativeToPage}); }, true},
        {"relx", [&] { obj->SetRelX(10); }, true},
        {"same relx", [&] { obj->SetRelX(10); }, false},
        {"rely untranslated", [&] { obj->_SetRelYUntranslated(20); }, false},
    };
    for (const Case& c : cases) {
        // Cleared before every row, so a mark cannot be carried over from the one before.
        p->prop = TParProp{};
        c.change();
        EXPECT_EQ(p->prop.contains(paprMustInit), c.marks) << c.what;
    }
    EXPECT_EQ(obj->Wrap(), wpwrBoth);
    // The untranslated setter stores its value although it does not ask for a new layout.
    EXPECT_EQ(obj->RelY(), 20);
}

TEST_F(TextObj, PositionModeAndPairs) {
    TParagraph* p = block.Append("a");
    TWPTextObj* obj = Put(p, 0, wpobjImage);
    EXPECT_EQ(obj->PositionMode(), wpotChar);
    obj->SetPositionMode(wpotPage);
    EXPECT_EQ(obj->PositionMode(), wpotPage);
    // Both messages and their order are fixed, and they come from a single change of position
    // mode.
    EXPECT_EQ(doc.messages, (std::vector<int>{1006, 1000}));
    EXPECT_TRUE(doc.needReformat);
    obj->SetPositionMode(wpotPar);
    EXPECT_EQ(obj->PositionMode(), wpotPar);
    // The position modes exclude each other, so choosing one has to clear the flag of the other;
    // character mode is what remains when neither is set.
    EXPECT_FALSE(obj->Mode().contains(wpobjRelativeToPage));
    obj->SetPositionMode(wpotChar);
    EXPECT_EQ(obj->PositionMode(), wpotChar);
    // A paired object stays in the line.
    TWPTextObj paired;
    paired.SetMode({wpobjUsedPairwise, wpobjIsOpening, wpobjRelativeToPage});
    EXPECT_EQ(paired.PositionMode(), wpotChar);
    // For half of a pair the request is ignored, as its place in the text is what marks the
    // beginning or end of the range.
    paired.SetPositionMode(wpotPar);
    EXPECT_FALSE(paired.Mode().contains(wpobjRelativeToParagraph));
}

TEST_F(TextObj, MarginRelativePositions) {
    TParagraph* p = block.Append("a");
    TWPTextObj* obj = Put(p, 0, wpobjImage);
    doc.leftMargin = 1000;
    doc.topMargin = 500;
    obj->SetRelX(1500);
    EXPECT_EQ(obj->RelX(), 1500); // no margin flag: plain
    // The stored value does not change here, only how it is read: 1500 + 1000 = 2500. Setting 1200
    // afterwards stores 1200 - 1000 = 200, and RelY stores 800 - 500 = 300. Those stored values
    // show again once the flags are removed.
    obj->SetMode({wpobjPosHRelativeToLeftMargin, wpobjPosVRelativeToTopMargin});
    EXPECT_EQ(obj->RelX(), 2500);
    obj->SetRelX(1200);
    EXPECT_EQ(obj->RelX(), 1200);
    obj->SetRelY(800);
    EXPECT_EQ(obj->RelY(), 800);
    obj->SetMode({});
    EXPECT_EQ(obj->RelX(), 200);
    EXPECT_EQ(obj->RelY(), 300);
}

TEST_F(TextObj, Align) {
    TWPTextObj loose;
    loose.SetRelX(5000);
    EXPECT_EQ(loose.Align(), wpalUnchanged);
    loose.SetAlign(wpalCenter);
    EXPECT_EQ(loose.Align(), wpalCenter);
    EXPECT_EQ(loose.RelX(), 5000); // no paragraph: flags only
    loose.SetAlign(wpalLeft);
    EXPECT_EQ(loose.Align(), wpalLeft);
    // Left alignment needs no page width, so it sets its fixed offset of 720 even without a
    // paragraph, while centring cannot compute a position and keeps 5000.
    EXPECT_EQ(loose.RelX(), 720);

    TParagraph* p = block.Append("a");
    TWPTextObj* obj = Put(p, 0, wpobjImage);
    doc.pageWidth = 11907;
    obj->SetWidth(2000);
    obj->SetWrap(wpwrRight);
    obj->SetAlign(wpalCenter);
    // 11907 - 2000 is 9907, and half of it, 4953.5, loses its fraction.
    EXPECT_EQ(obj->RelX(), 4953); // (11907 - 2000) / 2 toward zero
    obj->SetAlign(wpalRight);
    EXPECT_EQ(obj->Align(), wpalRight);
    EXPECT_FALSE(obj->Mode().contains(wpobjPositionAtCenter));
    // The right side keeps the same 720 offset as the left: 11907 - 2000 - 720 = 9187.
    EXPECT_EQ(obj->RelX(), 11907 - 2000 - 720);
    // Wrapping on the right would leave no room for text beside an object at the right edge, so
    // the side is switched along with the alignment.
    EXPECT_EQ(obj->Wrap(), wpwrLeft);
    obj->SetAlign(wpalUnchanged);
    EXPECT_EQ(obj->Align(), wpalRight);
}

TEST(TextObjSizes, ScaleWH) {
    struct Case {
        // The smaller of the two factors decides, which keeps the proportions: 2000 by 1000 in a
        // 1000 square gives 0.5 and 1, hence 1000 by 500. It also enlarges: 1000 by 500 in 4000
        // becomes 4000 by 2000. A limit of 0 is left out of account, so 300 by 200 with height 100
        // gives 150 by 100. A negative limit or a zero width changes nothing.
        int32_t w, h, dw, dh;
        int32_t ew, eh;
        bool changed;
    } cases[] = {
        {2000, 1000, 1000, 1000, 1000, 500, true}, {2000, 1000, 0, 0, 2000, 1000, false},
        {1000, 500, 4000, 4000, 4000, 2000, true}, {0, 500, 100, 100, 0, 500, false},
        {300, 200, 0, 100, 150, 100, true},        {300, 200, -5, 400, 300, 200, false},
    };
    for (const Case& c : cases) {
        TWPTextObj obj;
        obj.SetWidth(c.w);
        obj.SetHeight(c.h);
        EXPECT_EQ(obj.ScaleWH(c.dw, c.dh), c.changed) << c.w << "x" << c.h;
        EXPECT_EQ(obj.Width(), c.ew);
        EXPECT_EQ(obj.Height(), c.eh);
    }
}

TEST_F(TextObj, SizesFromContents) {
    TParagraph* p = block.Append("a");
    TWPTextObj* obj = Put(p, 0, wpobjImage);
    obj->SetObjRef(new SizedObject(&doc, 1440, 720));
    p->prop = TParProp{};
    EXPECT_TRUE(obj->GetWHFromContents(0.5f));
    EXPECT_EQ(obj->Width(), 720);
    EXPECT_EQ(obj->Height(), 360);
    EXPECT_TRUE(p->prop.contains(paprMustInit));
    EXPECT_TRUE(p->prop.contains(paprMustReformat));
    EXPECT_TRUE(doc.needReformat);
    // Four twips away from the computed 720. Such a small difference is left alone and reported as
    // no change, which avoids a new layout for rounding noise.
    obj->SetWidth(724);
    EXPECT_FALSE(obj->GetWHFromContents(0.5f)); // within 5 twips
    EXPECT_EQ(obj->Width(), 724);
    // Screen boxes: 96 pixels are an inch; the content size comes first.
    EXPECT_TRUE(obj->ScaleWHScreen(48, 0, 96));
    EXPECT_EQ(obj->Width(), 720);
    EXPECT_EQ(obj->Height(), 360);
    TWPTextObj noImage;
    EXPECT_FALSE(noImage.GetWHFromContents(1.0f));
}

// ---------------------------------------------------------------------------
// Extra lines and styles

TEST_F(TextObj, ExtraPropsAndStyle) {
    TWPTextObj loose;
    // An empty value for a missing entry must not create the list, so Extra stays null until there
    // is something to store.
    loose.SetExtraProp("a", "");
    EXPECT_EQ(loose.Extra(), nullptr);
    loose.SetExtraProp("a", "1");
    loose.SetExtraProp("b", "2");
    EXPECT_EQ(loose.GetExtraProp("b"), QStringLiteral("2"));
    EXPECT_EQ(loose.Extra()->Count(), 2);
    // With false the list is thrown away together with its entries, and reading afterwards gives
    // an empty string.
    loose.MakeExtra(false);
    EXPECT_EQ(loose.GetExtraProp("a"), QString());
    try {
        loose.MakeStyle(true);
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Textobject must be attached to paragraph!"));
    }
    TParagraph* p = block.Append("a");
    TWPTextObj* obj = Put(p, 0, wpobjSPANStyle);
    obj->MakeStyle(true);
    ASSERT_NE(obj->Style(), nullptr);
    // The style must share the paragraph's property tables, as its attributes are read through
    // them. That is also why a style cannot be made before the object has a paragraph.
    EXPECT_EQ(obj->Style()->RTFProps(), p->RTFProps());
    obj->MakeStyle(false);
    EXPECT_EQ(obj->Style(), nullptr);
}

// ---------------------------------------------------------------------------
// Copies

TEST_F(TextObj, CreateCopyKeepsThePairAndReadsTheSourceOnce) {
    TParagraph* p = block.Append("abc");
    auto [open, close] = Link(p, 1, 3);
    open->SetName("link");
    open->SetMode(open->Mode() | TWPTextObjModes{wpobjReadSourceFromEmbeddedText});
    open->SetTag(77);
    close->SetTag(77);
    open->SetStyleName("cls");
    open->SetObjClass("editor");
    open->SetParams("p");
    open->SetIParam(3);
    open->SetCParam(4);
    // Width, height and the two positions get different values, so a copy that swapped two fields
    // would be noticed.
    open->SetWidth(10);
    open->SetHeight(20);
    open->_SetRelXUntranslated(30);
    open->_SetRelYUntranslated(40);
    open->SetWrap(wpwrNone);
    open->SetFrame({wpframeShadow});
    open->SetRenderMode({wpTextRotate90});
    open->SetExtraProp("k", "v");
    // Set to a value other than 0 to show that the page is not copied; the copy starts at 0.
    open->SetParentRTFPage(5);
    open->MakeStyle(true);
    open->Style()->ASet(WPAT_CharFontSize, 1200);
    int painted = 0;
    open->OnPaint = [&](TWPTextObj*, kesto::platform::Canvas*, int32_t, int32_t, int32_t, int32_t,
                        int32_t, int32_t, int32_t) { ++painted; };

    std::unique_ptr<TWPTextObj> plain(open->CreateCopy());
    EXPECT_EQ(plain->ObjType(), wpobjHyperlink);
    EXPECT_EQ(plain->Name(), QStringLiteral("link"));
    // The copy has no partner and no text of its own to read, so the text between the original
    // pair is fixed as its stored source and the flag is dropped.
    EXPECT_EQ(plain->Source(), QStringLiteral("bc"));
    EXPECT_FALSE(plain->Mode().contains(wpobjReadSourceFromEmbeddedText));
    EXPECT_TRUE(plain->IsOpening());
    EXPECT_EQ(plain->Tag(), 77);
    EXPECT_EQ(plain->StyleName(), QStringLiteral("cls"));
    EXPECT_EQ(plain->ObjClass(), open->ObjClass());
    EXPECT_EQ(plain->Params(), QStringLiteral("p"));
    EXPECT_EQ(plain->IParam(), 3);
    EXPECT_EQ(plain->CParam(), 4);
    EXPECT_EQ(plain->Width(), 10);
    EXPECT_EQ(plain->Height(), 20);
    EXPECT_EQ(plain->RelX(), 30);
    EXPECT_EQ(plain->RelY(), 40);
    EXPECT_EQ(plain->Wrap(), wpwrNone);
    EXPECT_EQ(plain->Frame(), TWPTextObjFrames{wpframeShadow});
    EXPECT_EQ(plain->RenderMode(), TWPTextObjTextRenderMode{wpTextRotate90});
    EXPECT_EQ(plain->GetExtraProp("k"), QStringLiteral("v"));
    // The entries are equal but the list is a separate one, so changing one object leaves the
    // other alone and each can free its own.
    EXPECT_NE(plain->Extra(), open->Extra());
    EXPECT_EQ(plain->ParentRTFPage(), 0);
    EXPECT_EQ(plain->ParentPar(), nullptr);
    EXPECT_EQ(plain->Style(), nullptr); // only with a paragraph
    EXPECT_NE(plain->RunningNr(), open->RunningNr());
    ASSERT_TRUE(plain->OnPaint);
    plain->OnPaint(plain.get(), nullptr, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(painted, 1);

    TParagraph* q = block.Append("");
    // The parent is set at once, because the style needs its property tables, but the object is in
    // no slot yet. The caller must still place it or free it.
    std::unique_ptr<TWPTextObj> forQ(open->CreateCopy(q));
    EXPECT_EQ(forQ->ParentPar(), q);
    EXPECT_EQ(q->ObjectSlotCount(), 0); // not yet in the slots
    ASSERT_NE(forQ->Style(), nullptr);
    EXPECT_EQ(forQ->Style()->AGetDef(WPAT_CharFontSize, 0), 1200);
    // The paragraph's copy operation attaches it.
    q->InsertQuickly(0, QString(QChar(WPObjCharOpening)), 0);
    // Ownership passes from the smart pointer to the paragraph here, after the marker character
    // exists at 0.
    q->SetObjectRef(0, forQ.release());
    EXPECT_EQ(q->ObjectSlotCount(), 1);
    EXPECT_EQ(q->GetObjectRef(0)->ParentPar(), q);
}

TEST_F(TextObj, CopiesShareObjectsInOneDocumentAndCopyThemIntoAnother) {
    TParagraph* p = block.Append("a");
    TWPTextObj* obj = Put(p, 0, wpobjImage);
    auto* image = new SizedObject(&doc, 100, 100);
    image->data = "pixels";
    obj->SetObjRef(image);

    TParagraph* same = block.Append("b");
    std::unique_ptr<TWPTextObj> sameCopy(obj->CreateCopy(same));
    // Within one document the embedded object is shared by pointer, as the document owns it and
    // outlives both text objects.
    EXPECT_EQ(sameCopy->ObjRef(), image);

    ObjDocument otherDoc;
    // Declared after otherDoc so that its paragraphs are destroyed first, as in the fixture.
    ObjBlock otherBlock;
    otherBlock.document = &otherDoc;
    TParagraph* elsewhere = otherBlock.Append("c");
    TWPTextObj* otherCopy = obj->CreateCopy(elsewhere);
    ASSERT_NE(otherCopy->ObjRef(), nullptr);
    EXPECT_NE(otherCopy->ObjRef(), image);
    // Sharing across documents would leave one of them with a pointer to an object the other one
    // frees, so the copy gets its own document and its own registration.
    EXPECT_EQ(otherCopy->ObjRef()->ParentDataCollection(), &otherDoc);
    EXPECT_EQ(static_cast<SizedObject*>(otherCopy->ObjRef())->data, QByteArray("pixels"));
    ASSERT_EQ(otherDoc.referenced.size(), 1u);
    EXPECT_EQ(otherDoc.referenced[0], otherCopy->ObjRef());
    elsewhere->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 0);
    elsewhere->SetObjectRef(0, otherCopy);

    // Assign: same rules; frame, class and render mode are the source's.
    TWPTextObj* target = Put(elsewhere, 1, wpobjCustom);
    // The target is given other values first, so the comparisons below show that Assign replaces
    // them and does not merge. A style on the target goes too when the source has none.
    target->SetFrame({wpframeFine});
    target->SetObjClass("keep");
    target->MakeStyle(true);
    target->Assign(obj);
    EXPECT_EQ(target->ObjType(), wpobjImage);
    EXPECT_EQ(target->Frame(), obj->Frame());
    EXPECT_EQ(target->ObjClass(), obj->ObjClass());
    EXPECT_EQ(target->RenderMode(), obj->RenderMode());
    EXPECT_EQ(target->Style(), nullptr); // the source has none
    EXPECT_NE(target->ObjRef(), image);
    // Assign made a second copy of the image instead of looking for the one already brought into
    // this document.
    EXPECT_EQ(otherDoc.referenced.size(), 2u);
    TWPTextObj looseTarget; // without a paragraph: no object taken
    looseTarget.Assign(obj);
    EXPECT_EQ(looseTarget.ObjRef(), nullptr);
    EXPECT_EQ(looseTarget.ObjType(), wpobjImage);
    EXPECT_EQ(otherDoc.referenced.size(), 2u);
    // sameCopy still needs a character and a slot; placing it hands it to the paragraph.
    same->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 0);
    same->SetObjectRef(0, sameCopy.release());
}

// ---------------------------------------------------------------------------
// Loading embedded objects

TEST_F(TextObj, LoadObjFromStream) {
    TWPTextObj loose;
    QBuffer data;
    data.setData("png-bytes");
    data.open(QIODevice::ReadOnly);
    try {
        loose.LoadObjFromStream("PNG", &data, nullptr);
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TWPTextObj must be embedded in TParagraph!"));
    }
    // The two refusals differ: no paragraph and no document raises, while a missing stream just
    // returns false.
    EXPECT_FALSE(loose.LoadObjFromStream("PNG", nullptr, &doc));

    TParagraph* p = block.Append("a");
    TWPTextObj* obj = Put(p, 0, wpobjImage);
    // Moved away from the start on purpose. As SizedObject reads from the current position,
    // "bytes" without its beginning would show that the rewind is missing.
    data.seek(4);
    // The extension comes from the end of the path, so the dot in the folder name "a.b" is not
    // taken. The document is asked with the dot, while the loaded object stores the extension
    // without it.
    EXPECT_TRUE(obj->LoadObjFromStream("C:/pics/a.b/photo.png", &data, nullptr));
    EXPECT_EQ(doc.asked.last(), QStringLiteral(".png"));
    auto* loaded = static_cast<SizedObject*>(obj->ObjRef());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->data, QByteArray("png-bytes")); // rewound first
    EXPECT_EQ(loaded->FileExtension(), QStringLiteral("png"));
    EXPECT_EQ(loaded->OwnedBy(), &doc);
    EXPECT_EQ(obj->Width(), 1500);
    EXPECT_EQ(obj->Height(), 750);
    EXPECT_EQ(doc.messages, (std::vector<int>{1006, 1000}));

    // No class for the extension, and a load that raises.
    EXPECT_FALSE(obj->LoadObjFromStream("GIF", &data, nullptr));
    QBuffer bad;
    bad.setData("raise");
    bad.open(QIODevice::ReadOnly);
    EXPECT_FALSE(obj->LoadObjFromStream("PNG", &bad, nullptr));
    EXPECT_EQ(doc.referenced.size(), 1u);
    EXPECT_EQ(obj->ObjRef(), loaded);

    // Sub-images go to the existing object.
    EXPECT_TRUE(obj->LoadObjFromStream("add:second=BMP", &data, nullptr));
    EXPECT_EQ(loaded->subNames, QStringList{"second"});
    EXPECT_EQ(doc.asked.last(), QStringLiteral("BMP"));
    EXPECT_TRUE(obj->LoadObjFromStream("CLEAR:", &data, nullptr));
    EXPECT_TRUE(loaded->cleared);
    // Without a main object there is nothing to add to or clear, so both commands return false and
    // do not create one.
    TWPTextObj* empty = Put(p, 1, wpobjImage);
    EXPECT_FALSE(empty->LoadObjFromStream("add:x=PNG", &data, nullptr));
    EXPECT_FALSE(empty->LoadObjFromStream("clear:", &data, nullptr));
}

TEST_F(TextObj, LoadObjFromFileAndGraphic) {
    TParagraph* p = block.Append("a");
    TWPTextObj* obj = Put(p, 0, wpobjImage);
    QTemporaryDir dir;
    const QString file = dir.filePath("bild.PNG");
    EXPECT_FALSE(obj->LoadObjFromFile(file, nullptr)); // missing
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("data");
    // Closed before loading, so that buffered bytes reach the disk first.
    f.close();
    EXPECT_TRUE(obj->LoadObjFromFile(file, nullptr));
    EXPECT_EQ(static_cast<SizedObject*>(obj->ObjRef())->data, QByteArray("data"));
    // In the "add:" form a complete path follows the equals sign, and both the file to open and
    // the extension are taken from it.
    EXPECT_TRUE(obj->LoadObjFromFile("add:s=" + file, nullptr));
    EXPECT_EQ(static_cast<SizedObject*>(obj->ObjRef())->subNames, QStringList{"s"});
    EXPECT_FALSE(obj->LoadObjFromFile(dir.filePath("x.gif"), nullptr));

    TWPTextObj* fromImage = Put(p, 1, wpobjCustom);
    // The pixels are left uninitialised, as only the route matters: the image goes through the
    // class for "BMP", and SizedObject stores the bytes without looking into them.
    QImage image(4, 4, QImage::Format_RGB32);
    EXPECT_TRUE(fromImage->LoadObjFromGraphic(image, nullptr));
    EXPECT_EQ(fromImage->ObjType(), wpobjImage);
    EXPECT_EQ(fromImage->Width(), 1500);
    EXPECT_EQ(doc.asked.last(), QStringLiteral("BMP"));
    TWPTextObj loose;
    EXPECT_THROW(loose.LoadObjFromGraphic(image, nullptr), EWPException);
}

TEST_F(TextObj, LoadVCLBase64AndBinary) {
    // The object stream of a PNG object: header, properties, extension, data.
    SizedObject src(&doc, 0, 0, "TWPOImage");
    src.SetWidthTW(2880);
    QByteArray stream;
    {
        // The inner block ends the writer's life before the byte array is encoded. The order of
        // the writes is the format itself: class name, properties, the extension and the data.
        QBuffer w(&stream);
        w.open(QIODevice::WriteOnly);
        WriteClassNameHeader(src.ClassName(), &w);
        src.WriteProperties(&w);
        // The length is given explicitly because the zero byte ends the extension; as a plain C
        // string it would be cut off.
        w.write(QByteArray("PNG\0", 4));
        w.write("image-bytes");
    }
    QByteArray base64 = stream.toBase64();
    // A line break inside the Base64 text must be skipped when decoding.
    base64.insert(10, "\r\n");
    QBuffer text(&base64);
    text.open(QIODevice::ReadOnly);

    TWPTextObj loose;
    EXPECT_EQ(loose.LoadVCLBase64("PNG", &text), nullptr); // needs a paragraph
    TParagraph* p = block.Append("a");
    TWPTextObj* obj = Put(p, 0, wpobjCustom);
    // This refusal and the one before it must leave the stream usable, as the next call reads the
    // same one without a rewind by the test.
    EXPECT_EQ(obj->LoadVCLBase64("GIF", &text), nullptr); // no class
    TWPObject* loaded = obj->LoadVCLBase64("PNG", &text);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(obj->ObjRef(), loaded);
    EXPECT_EQ(obj->ObjType(), wpobjImage);
    EXPECT_EQ(loaded->OwnedBy(), &doc);
    // Keeps the class name the caller asked with, which is separate from the extension read from
    // the stream, though both are "PNG" here.
    EXPECT_EQ(loaded->CreatedForClassName(), QStringLiteral("PNG"));
    auto* image = static_cast<SizedObject*>(loaded);
    // The header names the object's class: properties, extension, data.
    EXPECT_EQ(image->data, QByteArray("image-bytes"));
    EXPECT_EQ(image->WidthTW(), 2880);
    EXPECT_EQ(image->FileExtension(), QStringLiteral("PNG"));

    // Binary: the stream as it is.
    QByteArray raw("raw-bytes");
    QBuffer rawStream(&raw);
    rawStream.open(QIODevice::ReadOnly);
    TWPTextObj* other = Put(p, 1, wpobjImage);
    // No header is expected in binary loading, so every byte, from the first on, ends up as data.
    TWPObject* second = other->LoadVCLBinary("bmp", &rawStream);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<SizedObject*>(second)->data, raw);
    EXPECT_EQ(doc.referenced.size(), 2u);
}

// ---------------------------------------------------------------------------
// The list of text objects

TEST(TextObjList, EntriesTagsAndLookups) {
    // These live on the stack, so the list may only refer to them; if it deleted them along with
    // its entries, the test would crash.
    TWPTextObj a, b, bClose, c;
    a.SetName("Alpha");
    a.SetTag(1);
    b.SetName("Beta");
    b.SetSource("http://beta");
    b.SetTag(2);
    c.SetName("Gamma");
    c.SetTag(1);
    TWPTextObjList list;
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.LastClosing(), nullptr);
    EXPECT_FALSE(list.DeleteLast());
    list.Add(&a);
    // The tag of an entry is kept by the list and is separate from the object's own Tag.
    // IndexOfTag searches the objects' tags, which is why 1 finds entries 0 and 2, although their
    // list tags are 10 and 30.
    list.SetATag(0, 10);
    list.Add(&b, &bClose);
    list.SetATag(1, 20);
    list.Add(&c);
    list.SetATag(2, 30);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOfName("beta"), 1);
    EXPECT_EQ(list.IndexOfSource("HTTP://BETA", false), 1);
    // The bool allows a match on the beginning of the source; without it the whole text must be
    // equal, apart from case.
    EXPECT_EQ(list.IndexOfSource("http://b", true), 1);
    EXPECT_EQ(list.IndexOfSource("http://b", false), -1);
    EXPECT_EQ(list.IndexOfTag(1), 0);
    EXPECT_EQ(list.IndexOfTagBackwards(1), 2);
    EXPECT_EQ(list.IndexOfClosing(&bClose), 1);
    EXPECT_EQ(list.IndexOf(&c), 2);
    // Changes to name and source also reach the closing object, so the two halves of a pair do not
    // drift apart.
    list.SetAName(1, "Neu");
    EXPECT_EQ(bClose.Name(), QStringLiteral("Neu"));
    list.SetASource(1, "s");
    EXPECT_EQ(bClose.Source(), QStringLiteral("s"));
    kesto::platform::StringList names;
    // An entry already present, to show that AssignTo replaces the contents: three names are left,
    // not four.
    names.Add("old");
    list.AssignTo(names);
    ASSERT_EQ(names.Count(), 3);
    EXPECT_EQ(names.Strings(1), QStringLiteral("Neu"));
    EXPECT_EQ(names.Objects(2), &c);
    // Deleting the middle entry keeps each entry's own tag.
    list.Delete(1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetAItem(1), &c);
    EXPECT_EQ(list.GetATag(1), 30);
    EXPECT_EQ(list.GetAClosing(1), nullptr);
    EXPECT_EQ(list.GetATag(0), 10);
    // 2 equals the count and is thus the first index past the end; 1000 is also beyond the
    // reserved space.
    for (int32_t bad : {-1, 2, 1000}) {
        try {
            list.GetAItem(bad);
            FAIL() << bad;
        } catch (const EWPException& e) {
            EXPECT_EQ(
                e.Message(),
                QStringLiteral("Index value %1 for this TWPTextObjList is incorrect").arg(bad));
        }
    }
    EXPECT_THROW(list.Delete(2), EWPException);
    EXPECT_TRUE(list.DeleteLast());
    // One entry is still in the list at this point, so false does not mean that the list was empty
    // before the call.
    EXPECT_FALSE(list.DeleteLast());
}

TEST(TextObjList, GrowsByFiftyAndNotAfterClear) {
    TWPTextObjList list;
    TWPTextObj obj;
    EXPECT_EQ(list.Capacity(), 20);
    for (int i = 0; i < 20; ++i)
        list.Add(&obj);
    EXPECT_EQ(list.Capacity(), 20);
    // The 21st entry is the first without room, and the space grows from 20 to 70. The same object
    // may be added repeatedly, since the list does not look for duplicates.
    list.Add(&obj);
    EXPECT_EQ(list.Capacity(), 70);
    // Clear drops the entries but keeps the space, so the next 70 fit without growing.
    list.Clear();
    for (int i = 0; i < 70; ++i)
        list.Add(&obj);
    EXPECT_EQ(list.Capacity(), 70);
    EXPECT_EQ(list.Count(), 70);
    EXPECT_EQ(list.Last(), &obj);
}

} // namespace
