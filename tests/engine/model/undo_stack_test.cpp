/*
 * Pins down how TWPUndoStack records entries, groups them into levels and hands them back to their
 * sources through events. The fixture stores simple text entries and logs those that reach
 * OnApplyUndoAction, so a test can compare the applied order with the recorded one. IntModel
 * closes the loop for redo: its handler records the current value into the opposite list before it
 * puts the old one back. Further tests let handlers throw, clear, move or record entries in the
 * middle of an undo. The last one runs seeded random operations on two models and compares Count()
 * with a fresh recount after each step.
 */
#include "engine/model/undo_stack.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace verbora;

namespace {

// A small source: one integer value whose changes are recorded with SaveInt
// and put back by the stack's integer event. While an undo runs it records
// the value it replaces into the redo list, while a redo runs into the undo
// list, so undo and redo alternate without losing states.
struct IntModel {
    TWPUndoStack& stack;
    int32_t value = 0;
    int32_t id = 0; // 0: every change is an entry of its own

    explicit IntModel(TWPUndoStack& s) : stack(s) {}
    // The old value has to be saved before the assignment, because the entry holds the state an
    // undo returns to: Set(1) on a fresh model records 0.
    void Set(int32_t v) {
        stack.SaveInt(false, this, nullptr, value, id, false);
        value = v;
    }
    // The handler casts the source back to IntModel, so once attached, a stack may record integer
    // entries for IntModel sources only.
    static void Attach(TWPUndoStack& s) {
        s.OnUndoIntegerAction = [](TWPUndoStack* st, void* source, TWPUndoObject*& obj, int32_t id,
                                   int32_t old) {
            auto* m = static_cast<IntModel*>(source);
            // WhileUndo() picks the list: true during an undo sends the current value to the redo
            // list, false during a redo sends it to the undo list. This must come before the
            // assignment below, or the value being replaced would be lost.
            st->SaveInt(st->WhileUndo(), m, nullptr, m->value, id, false);
            m->value = old;
        };
    }
};

// Counts its own destruction, to see when the stack frees payloads.
// Declines every snapshot offered for it.
int decliningSource = 0;

struct CountedPayload : UndoPayload {
    // Points at a counter of the test body, while the fixture's stack outlives that body. A test
    // therefore has to free its payloads before it returns, or the destructor would write to a
    // dead variable.
    int* deaths;
    explicit CountedPayload(int* d) : deaths(d) {}
    ~CountedPayload() override { ++*deaths; }
};

class UndoStackTest : public ::testing::Test {
protected:
    // Assigning OnApplyUndoAction again in a test replaces this logging, so such a test has to
    // fill the applied list itself if it wants to compare it.
    void SetUp() override {
        // Logs every generic entry that reaches OnApplyUndoAction.
        stack.OnApplyUndoAction = [this](TWPUndoStack*, void* source, TWPUndoObject*& obj) {
            // The text is copied out here because the entry may be freed as soon as it has been
            // applied.
            applied.push_back(obj->Text().toStdString());
            appliedSources.push_back(source);
        };
    }
    // A custom entry of a source, with a text to recognise it when applied.
    std::unique_ptr<TWPUndoObject> Entry(const char* text, void* source = nullptr,
                                         void* element = nullptr) {
        auto e = std::make_unique<TWPUndoObject>();
        e->SetText(QString::fromLatin1(text));
        // A null source stands for srcA, so this helper cannot build an entry without a source.
        e->SetSource(source ? source : &srcA);
        e->SetElement(element);
        return e;
    }
    // Goes through InternSave, which does not combine: two calls with the same source give two
    // entries, where Save would drop the second. A failed ASSERT_TRUE leaves only this helper, and
    // the calling test runs on.
    void Store(const char* text, void* source = nullptr) {
        ASSERT_TRUE(stack.InternSave(false, Entry(text, source)));
    }

    TWPUndoStack stack;
    // Only the addresses matter: they serve as distinct sources and elements, and the tests never
    // read the values.
    int srcA = 0, srcB = 0, elem1 = 0, elem2 = 0;
    std::vector<std::string> applied;
    std::vector<void*> appliedSources;
};

// The text describes the effect of the undo, not the recorded action: undoing typed characters
// removes them, so undoCharInput reads "Deletion" and undoCharDelete reads "Input".
TEST(UndoObjectTest, DescriptionsNameWhatUndoingDoes) {
    const struct {
        TWPUndoObjectBaseOperations op;
        const char* text;
    } cases[] = {
        {undoCustom, "Change"},
        {undoCheckpoint, "Checkpoint"},
        {undoSnapshot, "Change"},
        {undoCharInput, "Deletion"},
        {undoCharDelete, "Input"},
        {undoReplaceString, "Text Change"},
        {undoReplaceInteger, "Data Change"},
        {undoReplaceStream, "Data Change"},
        {undoCustomSkip, "Set Position"},
    };
    for (const auto& c : cases) {
        TWPUndoObject e;
        e.SetOperation(c.op);
        // Several operations share a text, so the operation's number is printed to tell which row
        // failed.
        EXPECT_EQ(e.GetDescription().toStdString(), c.text) << int(c.op);
    }
}

// ---- levels and breaks ------------------------------------------------------

TEST_F(UndoStackTest, EntriesOutsideALevelAreUndoneOneByOne) {
    Store("a");
    Store("b");
    Store("c");
    EXPECT_EQ(stack.Count(), 3);
    EXPECT_TRUE(stack.Undo());
    EXPECT_EQ(applied, (std::vector<std::string>{"c"}));
    EXPECT_TRUE(stack.Undo());
    // Undo() tells whether the undo list still holds an entry, not whether it applied one: this
    // call applies "a" and returns false because the list is now empty.
    EXPECT_FALSE(stack.Undo());
    EXPECT_EQ(applied, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_FALSE(stack.Undo()) << "an empty list has nothing to undo";
}

TEST_F(UndoStackTest, NestedLevelsFormOneLevelUndoneAsAWhole) {
    Store("before");
    stack.StartUndoLevel();
    EXPECT_TRUE(stack.InGroup());
    Store("one");
    stack.StartUndoLevel();
    Store("two");
    // EndUndoLevel() returns whether a level is still open after the call, so the inner end gives
    // true and the outer one false.
    EXPECT_TRUE(stack.EndUndoLevel()) << "the outer level is still open";
    stack.NewUndoBreak(); // stops combining only; does not start a level
    Store("three");
    EXPECT_FALSE(stack.EndUndoLevel());
    EXPECT_FALSE(stack.InGroup());
    EXPECT_FALSE(stack.EndUndoLevel()) << "closing more levels than opened stays at zero";
    Store("after");

    // "before" and "after" count one each, and the three grouped entries count as one level
    // together, which makes 3 for five stored entries.
    EXPECT_EQ(stack.Count(), 3);
    stack.Undo();
    EXPECT_EQ(applied, (std::vector<std::string>{"after"}));
    stack.Undo();
    // Entries within a level are applied newest first, so each one meets the state that its own
    // recording left behind.
    EXPECT_EQ(applied, (std::vector<std::string>{"after", "three", "two", "one"}));
    EXPECT_EQ(stack.Count(), 1);
}

// Neighbouring levels need different level numbers. If both had the same one, the four entries
// would count as one level and a single undo would take back "x" as well.
TEST_F(UndoStackTest, SuccessiveLevelsStaySeparate) {
    for (const char* text : {"x", "y"}) {
        stack.StartUndoLevel();
        Store(text);
        Store(text);
        stack.EndUndoLevel();
    }
    EXPECT_EQ(stack.Count(), 2);
    stack.Undo();
    EXPECT_EQ(applied, (std::vector<std::string>{"y", "y"}));
}

TEST_F(UndoStackTest, BreaksStopCombiningAndTopLevelBreaksOnlyOutsideLevels) {
    // Generic entries with the same operation, source, element and id are
    // dropped in favour of the older one while no break is pending.
    EXPECT_TRUE(stack.Save(false, Entry("first")));
    // Save() returns false when the offered entry was dropped, so "first" stays, being the older
    // state that an undo has to reach.
    EXPECT_FALSE(stack.Save(false, Entry("second")));
    EXPECT_TRUE(stack.Save(false, Entry("other element", nullptr, &elem1)));
    EXPECT_EQ(stack.UndoObjects().size(), 2u);

    stack.NewUndoBreak();
    EXPECT_TRUE(stack.UndoBreakPending());
    // With a break pending there is no entry to combine with, so Saved() answers null although the
    // undo list holds two entries.
    EXPECT_EQ(stack.Saved(false), nullptr);
    EXPECT_TRUE(stack.Save(false, Entry("other element", nullptr, &elem1)));
    EXPECT_FALSE(stack.UndoBreakPending()) << "storing into the undo list clears the break";

    stack.StartUndoLevel();
    stack.NewUndoBreakTopLevel();
    // Inside a level the top-level break is ignored; the same call after EndUndoLevel() sets the
    // break.
    EXPECT_FALSE(stack.UndoBreakPending());
    stack.EndUndoLevel();
    stack.NewUndoBreakTopLevel();
    EXPECT_TRUE(stack.UndoBreakPending());
}

// ---- MaxCount ---------------------------------------------------------------

TEST_F(UndoStackTest, MaxCountFreesTheOldestLevelBeforeStoring) {
    // At the limit, the oldest level makes room first: storing "c" with a and b present frees a,
    // so Count() goes from 2 to 1 and back to 2.
    stack.SetMaxCount(2);
    Store("a");
    Store("b");
    Store("c");
    EXPECT_EQ(stack.Count(), 2);
    // The last call applies the final entry and returns false, so this loop empties the list
    // without needing a body.
    while (stack.Undo()) {
    }
    EXPECT_EQ(applied, (std::vector<std::string>{"c", "b"}));
}

TEST_F(UndoStackTest, MaxCountFreesWholeLevelsOnly) {
    for (const char* text : {"x", "y"}) {
        stack.StartUndoLevel();
        Store(text);
        Store(text);
        Store(text);
        stack.EndUndoLevel();
    }
    Store("z");
    // Room for the next level: the three entries of level x go together.
    stack.SetMaxCount(3);
    // Count() was 3 (x, y, z). Setting the limit to 3 keeps one place free, so level x goes and 2
    // levels remain: three entries of y and one z, 4 in all.
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_EQ(stack.UndoObjects().size(), 4u);
    Store("w");
    EXPECT_EQ(stack.Count(), 3);
    // Three levels are present and the limit is 3, so y is freed with all its entries and z, w, v
    // remain.
    Store("v"); // the y level goes as a whole
    EXPECT_EQ(stack.Count(), 3);
    while (stack.Undo()) {
    }
    EXPECT_EQ(applied, (std::vector<std::string>{"v", "w", "z"}));
}

TEST_F(UndoStackTest, MaxCountOfZeroOrLessIsUnlimited) {
    for (int32_t max : {0, -1}) {
        // Starts the second round from an empty list; otherwise its count would reach 100.
        stack.Clear();
        stack.SetMaxCount(max);
        for (int i = 0; i < 50; ++i)
            Store("e");
        EXPECT_EQ(stack.Count(), 50) << max;
    }
}

TEST_F(UndoStackTest, SettingMaxCountTrimsAndLeavesRoomForTheNextLevel) {
    for (int i = 0; i < 5; ++i)
        Store(std::to_string(i).c_str());
    stack.SetMaxCount(3);
    EXPECT_EQ(stack.MaxCount(), 3);
    // The limit is 3, but trimming goes down to 3 - 1 = 2 levels so that the next one fits. Of the
    // entries 0 to 4 only 3 and 4 stay.
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_EQ(stack.UndoObjects().front()->Text(), QStringLiteral("3"));
}

// ---- combining of recordings --------------------------------------------------

TEST_F(UndoStackTest, TypedCharactersCombineIntoOneInputEntry) {
    // A character joins the run when it follows directly on it: position 4 plus one character
    // gives 5, then 6. The entry keeps the starting position 4 and the Modified flag of the first
    // call.
    stack.SaveTextInput(false, &srcA, &elem1, 4, u'a', true);
    stack.SaveTextInput(false, &srcA, &elem1, 5, u'b', false);
    stack.SaveTextInput(false, &srcA, &elem1, 6, u'c', false);
    ASSERT_EQ(stack.UndoObjects().size(), 1u);
    const TWPUndoObject* e = stack.RecentAction();
    EXPECT_EQ(e->Operation(), undoCharInput);
    EXPECT_EQ(e->Text(), QStringLiteral("abc"));
    EXPECT_EQ(e->Pos(), 4);
    EXPECT_TRUE(e->Modified()) << "the first state of the run is kept";

    // Each of these starts a new entry.
    const struct {
        void* source;
        void* element;
        int32_t pos;
        bool breakFirst;
    } fresh[] = {
        {&srcA, &elem1, 9, false},  // not where the last one ended
        {&srcA, &elem2, 10, false}, // another element
        {&srcB, &elem2, 11, false}, // another source
        {&srcB, &elem2, 12, true},  // after a break
    };
    // Apart from the first row, each position is exactly where the entry before it ended (9 + 1 =
    // 10, then 11, then 12). Only the element, the source or the break can thus be what starts a
    // new entry.
    size_t expected = 1;
    for (const auto& c : fresh) {
        if (c.breakFirst) stack.NewUndoBreak();
        stack.SaveTextInput(false, c.source, c.element, c.pos, u'x', false);
        EXPECT_EQ(stack.UndoObjects().size(), ++expected) << c.pos;
    }
}

TEST_F(UndoStackTest, RepeatedDeletesGrowOneEntry) {
    // Each delete starts where the run ends: 10 + 1 = 11, 11 + 2 = 13, and the last one brings the
    // length to 1 + 2 + 1 = 4.
    stack.SaveTextDelete(false, &srcA, &elem1, 10, 1, false);
    stack.SaveTextDelete(false, &srcA, &elem1, 11, 2, false);
    stack.SaveTextDelete(false, &srcA, &elem1, 13, 1, false);
    ASSERT_EQ(stack.UndoObjects().size(), 1u);
    EXPECT_EQ(stack.RecentAction()->Len(), 4);
    EXPECT_EQ(stack.RecentAction()->Operation(), undoCharDelete);

    // The run now ends at 14, so position 13 opens a second entry. That entry ends at 14 in turn,
    // which makes the next delete adjacent and leaves the length as the only obstacle: 1 +
    // INT32_MAX does not fit.
    stack.SaveTextDelete(false, &srcA, &elem1, 13, 1, false); // not at the end of the run
    EXPECT_EQ(stack.UndoObjects().size(), 2u);
    // A run that would overflow its length starts a new entry.
    stack.SaveTextDelete(false, &srcA, &elem1, 14, INT32_MAX, false);
    EXPECT_EQ(stack.UndoObjects().size(), 3u);
}

TEST_F(UndoStackTest, StringRunsGrowOnlyWithALength) {
    stack.SaveString(false, &srcA, &elem1, QStringLiteral("old"), 7, 0, 3, false);
    // Same id and adjacent: the first string covers 0 to 3, this one starts at 3 with length 4, so
    // the length grows to 7. The text stays "old", the state before the run.
    stack.SaveString(false, &srcA, &elem1, QStringLiteral("more"), 7, 3, 4, false);
    ASSERT_EQ(stack.UndoObjects().size(), 1u);
    EXPECT_EQ(stack.RecentAction()->Len(), 7);
    EXPECT_EQ(stack.RecentAction()->Text(), QStringLiteral("old"));

    stack.SaveString(false, &srcA, &elem1, QStringLiteral("id"), 8, 7, 1, false);
    // Adjacent and with the same id as the entry before (7 + 1 = 8), yet stored separately because
    // its length is 0.
    stack.SaveString(false, &srcA, &elem1, QStringLiteral("empty"), 8, 8, 0, false);
    EXPECT_EQ(stack.UndoObjects().size(), 3u);
}

TEST_F(UndoStackTest, SaveIntKeepsTheFirstValueOfARun) {
    stack.SaveInt(false, &srcA, &elem1, 100, 5, false);
    // Same source, element and id, so this value is dropped: undoing the run must return to 100,
    // not to the intermediate 200.
    stack.SaveInt(false, &srcA, &elem1, 200, 5, false);
    ASSERT_EQ(stack.UndoObjects().size(), 1u);
    EXPECT_EQ(stack.RecentAction()->Value(), 100);

    stack.SaveInt(false, &srcA, &elem1, 300, 6, false); // another id
    stack.SaveInt(false, &srcA, &elem1, 400, 0, false); // id 0 never combines
    stack.SaveInt(false, &srcA, &elem1, 500, 0, false);
    EXPECT_EQ(stack.UndoObjects().size(), 4u);
}

TEST_F(UndoStackTest, SaveStreamCopiesTheWholeStreamAndKeepsTheFirst) {
    QByteArray bytes("first state");
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    source.seek(6); // the copy starts at the beginning all the same
    // The returned buffer is the stack's own copy and belongs to the entry. It may be used until
    // the entry is freed, which the Undo() below does.
    QBuffer* copy = stack.SaveStream(false, &srcA, &elem1, &source, 3, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->data(), QByteArray("first state"));

    QByteArray later("second");
    QBuffer second(&later);
    second.open(QIODevice::ReadOnly);
    // Null here means the recording was merged into the existing entry with id 3 and no new copy
    // was made, so callers must test the pointer before they write to it.
    EXPECT_EQ(stack.SaveStream(false, &srcA, &elem1, &second, 3, false), nullptr);
    ASSERT_EQ(stack.UndoObjects().size(), 1u);

    QByteArray seen;
    int32_t seenId = 0;
    stack.OnUndoStreamAction = [&](TWPUndoStack*, void*, TWPUndoObject*&, int32_t id,
                                   QIODevice* s) {
        seenId = id;
        seen = s->readAll(); // rewound to its start
    };
    // Leaves the copy at its end, so that readAll() in the handler would return nothing if the
    // stack did not rewind it first.
    copy->seek(copy->size());
    stack.Undo();
    EXPECT_EQ(seen, QByteArray("first state"));
    EXPECT_EQ(seenId, 3);

    // An unreadable stream gives an empty copy, never a failure.
    QBuffer closed;
    QBuffer* empty = stack.SaveStream(false, &srcA, &elem1, &closed, 0, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->data().isEmpty());
}

TEST_F(UndoStackTest, RecordingForRedoNeverMergesIntoTheUndoList) {
    stack.SaveTextInput(false, &srcA, &elem1, 0, u'a', false);
    // Position 1 would continue the run of "a", so only the choice of list keeps the two
    // characters apart.
    stack.SaveTextInput(true, &srcA, &elem1, 1, u'b', false);
    EXPECT_EQ(stack.RecentAction()->Text(), QStringLiteral("a"));
    ASSERT_EQ(stack.RedoObjects().size(), 1u);
    EXPECT_EQ(stack.RecentRedoAction()->Text(), QStringLiteral("b"));
    EXPECT_EQ(stack.Saved(true), stack.RecentRedoAction());
}

// ---- undo and redo ------------------------------------------------------------

TEST_F(UndoStackTest, UndoAndRedoAlternateThroughTheSource) {
    IntModel::Attach(stack);
    IntModel model(stack);
    model.Set(1);
    model.Set(2);
    model.Set(3);
    stack.Undo();
    stack.Undo();
    // The values went 0, 1, 2, 3, so the undo list held 0, 1, 2. Two undos put back 2 and then 1,
    // and the redo list now holds 3 and 2, with 2 to be redone first.
    EXPECT_EQ(model.value, 1);
    EXPECT_TRUE(stack.CanRedo());
    EXPECT_TRUE(stack.Redo());
    EXPECT_EQ(model.value, 2);
    // False only says that the redo list is empty now; the value 3 was still put back by this
    // call.
    EXPECT_FALSE(stack.Redo());
    EXPECT_EQ(model.value, 3);
    EXPECT_FALSE(stack.CanRedo());
    stack.Undo();
    EXPECT_EQ(model.value, 2);
    EXPECT_FALSE(stack.WhileUndo());
    EXPECT_FALSE(stack.WhileRedo());

    // A new change empties the redo list.
    model.Set(9);
    // The recorded change starts a new course, and the old redo values no longer fit it. The undo
    // list is 0, 1, 2 again, so undoing everything ends at 0.
    EXPECT_FALSE(stack.CanRedo());
    while (stack.Undo()) {
    }
    EXPECT_EQ(model.value, 0);
}

TEST_F(UndoStackTest, EntriesRecordedWhileUndoingShareALevel) {
    IntModel::Attach(stack);
    IntModel model(stack);
    stack.StartUndoLevel();
    model.Set(1);
    model.Set(2);
    stack.EndUndoLevel();
    stack.Undo();
    EXPECT_EQ(model.value, 0);
    // The undo replaced 2 and then 1, so the redo list holds 2, 1 under one level number. The redo
    // applies 1 first and 2 last, which restores the final value.
    ASSERT_EQ(stack.RedoObjects().size(), 2u);
    EXPECT_EQ(stack.RedoObjects()[0]->Level(), stack.RedoObjects()[1]->Level());
    stack.Redo(); // one redo puts back the whole action
    EXPECT_EQ(model.value, 2);
    EXPECT_EQ(stack.Count(), 1);
}

TEST_F(UndoStackTest, ApplyEventsAndTheEntrysOwnEvent) {
    int32_t intSeen = -1, idSeen = -1;
    QString textSeen;
    // This handler leaves obj as it is, so after it the entry also goes on to OnApplyUndoAction.
    stack.OnUndoIntegerAction = [&](TWPUndoStack*, void*, TWPUndoObject*&, int32_t id, int32_t v) {
        intSeen = v;
        idSeen = id;
    };
    stack.OnUndoStringAction = [&](TWPUndoStack*, void*, TWPUndoObject*& obj, int32_t,
                                   const QString& v) {
        textSeen = v;
        obj = nullptr; // handled: OnApplyUndoAction does not hear of it
    };
    stack.SaveInt(false, &srcA, nullptr, 42, 4, false);
    stack.SaveString(false, &srcA, nullptr, QStringLiteral("old text"), 1, 0, 0, false);

    auto own = Entry("own");
    bool ownCalled = false;
    own->OnApply = [&](TWPUndoStack* st, void* source, TWPUndoObject*& obj) {
        // The entry's own event receives the entry itself as the source argument, not the source
        // set by Entry(), which is srcA here.
        ownCalled = st == &stack && source == obj;
        obj = nullptr;
    };
    stack.InternSave(false, std::move(own));

    while (stack.Undo()) {
    }
    EXPECT_TRUE(ownCalled);
    EXPECT_EQ(textSeen, QStringLiteral("old text"));
    EXPECT_EQ(intSeen, 42);
    EXPECT_EQ(idSeen, 4);
    // The integer entry carries no text, so it is logged as an empty string. The other two were
    // marked as handled by setting obj to null.
    EXPECT_EQ(applied, (std::vector<std::string>{""})) << "only the integer entry went on";
}

TEST_F(UndoStackTest, AnApplyThatThrowsRestoresStateAndKeepsTheEntry) {
    int after = 0;
    TWPUndoManagerLink* link = stack.AddUndoLink(&srcA);
    link->AfterApply = [&](TWPUndoStack*, void*) { ++after; };
    stack.OnApplyUndoAction = [](TWPUndoStack*, void*, TWPUndoObject*&) {
        throw std::runtime_error("source failed");
    };
    Store("a");
    EXPECT_THROW(stack.Undo(), std::runtime_error);
    EXPECT_FALSE(stack.WhileUndo());
    // AfterApply has to run on the failing path too, since a source that prepared itself in
    // BeforeApply would otherwise stay in that state.
    EXPECT_EQ(after, 1);
    EXPECT_EQ(stack.UndoObjects().size(), 1u);

    // Puts the entry straight into the redo list, so the failing redo can be tested without a
    // successful undo before it.
    stack.SaveObjectDirectly(true, Entry("r"));
    EXPECT_THROW(stack.Redo(), std::runtime_error);
    EXPECT_FALSE(stack.WhileRedo()) << "a failed redo must not leave the stack redoing";
    EXPECT_EQ(stack.RedoObjects().size(), 1u);
}

// ---- checkpoints ------------------------------------------------------------

TEST_F(UndoStackTest, CheckpointsAreCountedListedAndSkipped) {
    EXPECT_EQ(stack.SaveCheckpoint(QStringLiteral("start")), 0);
    Store("a");
    EXPECT_EQ(stack.SaveCheckpoint(QStringLiteral("middle")), 1);
    QStringList titles;
    stack.GetCheckpoints(titles);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("start"), QStringLiteral("middle")}));
    // Checkpoints get numbers from 0 in the order they are saved, but at level 0 they do not add
    // to Count(): only "a" is counted here.
    EXPECT_EQ(stack.Count(), 1);
    EXPECT_EQ(stack.LastUndoObj()->Text(), QStringLiteral("a"));

    // The checkpoint on top is freed with the level-0 entry below it.
    EXPECT_TRUE(stack.Undo());
    EXPECT_EQ(applied, (std::vector<std::string>{"a"}));
    stack.GetCheckpoints(titles);
    EXPECT_EQ(titles, QStringList{QStringLiteral("start")});
    EXPECT_EQ(stack.CheckpointCount(), 1);
    // CanUndo() and LastUndoObj() look past checkpoints, whereas the Undo() above returned true
    // because "start" was still in the list.
    EXPECT_FALSE(stack.CanUndo()) << "only checkpoints are left";
    EXPECT_EQ(stack.LastUndoObj(), nullptr);

    stack.Clear();
    // Numbering begins at 0 again because Clear() drops the checkpoints together with the other
    // entries.
    EXPECT_EQ(stack.SaveCheckpoint(QStringLiteral("again")), 0);
    stack.Clear();
    stack.GetCheckpoints(titles);
    EXPECT_TRUE(titles.isEmpty());
}

TEST_F(UndoStackTest, RedoDoesNotSkipCheckpoints) {
    auto checkpoint = Entry("cp");
    checkpoint->SetOperation(undoCheckpoint);
    stack.SaveObjectDirectly(true, Entry("a"));
    stack.SaveObjectDirectly(true, std::move(checkpoint));
    // An undo passes over checkpoints to reach a real entry, but a redo takes one as a step of its
    // own: nothing is applied, and true means that "a" still waits.
    EXPECT_TRUE(stack.Redo()) << "the checkpoint alone was redone";
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(stack.Redo());
    EXPECT_EQ(applied, (std::vector<std::string>{"a"}));
}

TEST_F(UndoStackTest, UndoToCheckpointUndoesEverythingAfterIt) {
    int before = 0, after = 0;
    TWPUndoManagerLink* link = stack.AddUndoLink(&srcA);
    link->BeforeApply = [&](TWPUndoStack*, void*) { ++before; };
    link->AfterApply = [&](TWPUndoStack*, void*) { ++after; };
    Store("a");
    stack.SaveCheckpoint(QStringLiteral("one"));
    Store("b");
    stack.StartUndoLevel();
    Store("c");
    Store("d");
    stack.EndUndoLevel();
    stack.SaveCheckpoint(QStringLiteral("two"));
    Store("e");

    EXPECT_TRUE(stack.UndoToCheckpoint(0));
    EXPECT_EQ(applied, (std::vector<std::string>{"e", "d", "c", "b"}));
    // The walk takes checkpoint "one" out as well, along with everything after it, so only "a" is
    // left.
    EXPECT_EQ(stack.UndoObjects().size(), 1u);
    EXPECT_FALSE(stack.WhileUndo());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1) << "the links hear once after the whole walk back";

    // The result again says only that entries remain, so true must not be read as proof that the
    // checkpoint was found.
    EXPECT_TRUE(stack.UndoToCheckpoint(5)) << "an unknown checkpoint changes nothing";
    EXPECT_TRUE(stack.UndoToCheckpoint(-1));
    EXPECT_EQ(stack.UndoObjects().size(), 1u);
}

// ---- links, locks and snapshots -------------------------------------------

TEST_F(UndoStackTest, LinksAreOnePerSourceAndHearOncePerUndo) {
    std::vector<std::string> events;
    stack.AddUndoLink(&srcA);
    TWPUndoManagerLink* a = stack.AddUndoLink(&srcA);
    TWPUndoManagerLink* b = stack.AddUndoLink(&srcB);
    // Asking again for srcA does not add a second link, so three calls leave two.
    EXPECT_EQ(stack.UndoLinks().size(), 2u);
    a->BeforeApply = [&](TWPUndoStack*, void*) { events.push_back("before A"); };
    a->AfterApply = [&](TWPUndoStack*, void*) { events.push_back("after A"); };
    b->BeforeApply = [&](TWPUndoStack*, void*) { events.push_back("before B"); };
    stack.BeforeApply = [&](TWPUndoStack*, void* s) {
        events.push_back(s == &srcA ? "stack before A" : "stack before B");
    };
    stack.AfterApply = [&](TWPUndoStack*, void*) { events.push_back("stack after"); };

    stack.StartUndoLevel();
    Store("1", &srcA);
    Store("2", &srcA);
    stack.EndUndoLevel();
    stack.Undo();
    // Two srcA entries are applied, yet each event comes once. The stack's event is first before
    // the undo and last after it, and B hears nothing because none of its entries were applied.
    EXPECT_EQ(events,
              (std::vector<std::string>{"stack before A", "before A", "after A", "stack after"}));
    // The mark is reset after the undo, so the link can be notified again by the next one.
    EXPECT_FALSE(a->Applied());

    // Reporting a source as removed takes its link out of the list, so from here on the test looks
    // at UndoLinks() instead of the earlier pointer.
    stack.Notification(&srcA, TWPUndoStack::opRemove);
    ASSERT_EQ(stack.UndoLinks().size(), 1u);
    EXPECT_EQ(stack.UndoLinks()[0]->Source(), &srcB);
    stack.DeleteUndoLink(&srcB);
    EXPECT_TRUE(stack.UndoLinks().empty());
}

TEST_F(UndoStackTest, LocksArePerSourceOrGlobal) {
    // Locks are counted per source, so each LockSaving() needs its own UnlockSaving(). The flag
    // asks for a snapshot when locking.
    stack.LockSaving(&srcA, false);
    stack.LockSaving(&srcA, false);
    EXPECT_TRUE(stack.Locked(&srcA));
    EXPECT_FALSE(stack.Locked(&srcB));
    stack.SaveInt(false, &srcA, nullptr, 1, 0, false);
    stack.SaveTextInput(false, &srcA, nullptr, 0, u'x', false);
    stack.SaveInt(false, &srcB, nullptr, 1, 0, false);
    // Recordings for a locked source are ignored without an error, so only the integer of srcB was
    // stored.
    EXPECT_EQ(stack.UndoObjects().size(), 1u);

    stack.UnlockSaving(&srcA);
    EXPECT_TRUE(stack.Locked(&srcA)) << "locked twice, unlocked once";
    stack.UnlockSaving(&srcA);
    EXPECT_FALSE(stack.Locked(&srcA));

    // If the count dropped to -1 here, the following lock would only bring it back to 0 and
    // nothing would be locked.
    stack.UnlockSaving(nullptr); // never below zero
    stack.LockSaving(nullptr, false);
    EXPECT_TRUE(stack.Locked(&srcB));
    EXPECT_TRUE(stack.Locked(nullptr));
    // -1 cannot be mistaken for a checkpoint, since valid numbers start at 0.
    EXPECT_EQ(stack.SaveCheckpoint(QStringLiteral("locked")), -1);
    EXPECT_EQ(stack.SaveStream(false, &srcB, nullptr, nullptr, 0, false), nullptr);
    EXPECT_EQ(stack.UndoObjects().size(), 1u);
    stack.UnlockSaving(nullptr);
    EXPECT_FALSE(stack.Locked(&srcB));

    stack.LockSaving(&srcA, false);
    stack.LockSaving(nullptr, false);
    stack.Clear();
    EXPECT_FALSE(stack.Locked(&srcA)) << "Clear forgets every lock";
}

TEST_F(UndoStackTest, SnapshotsComeFromLinksAndTheStack) {
    TWPUndoManagerLink* link = stack.AddUndoLink(&srcA);
    link->OnTakeSnapshot = [](TWPUndoStack*, void*, TWPUndoObject*& obj) {
        obj->SetText(QStringLiteral("link"));
    };
    stack.OnTakeSnapshot = [](TWPUndoStack*, void* source, TWPUndoObject*& obj) {
        if (source == &decliningSource)
            obj = nullptr;
        else
            obj->SetText(QStringLiteral("stack"));
    };
    // The snapshot has to be taken before the lock takes effect, because a locked source gets
    // none. The link is asked first, then the stack.
    stack.LockSaving(&srcA, true);
    // Without a break, the stack's snapshot of the same source is dropped in
    // favour of the link's older one.
    ASSERT_EQ(stack.UndoObjects().size(), 1u);
    EXPECT_EQ(stack.RecentAction()->Text(), QStringLiteral("link"));
    EXPECT_EQ(stack.RecentAction()->Operation(), undoSnapshot);
    EXPECT_EQ(stack.RecentAction()->Source(), &srcA);
    EXPECT_TRUE(stack.Locked(&srcA));
    stack.NewUndoBreak();
    stack.SaveSnapShot(false, &srcA);
    EXPECT_EQ(stack.UndoObjects().size(), 1u) << "a locked source takes no snapshots";
    stack.UnlockSaving(&srcA);
    stack.SaveSnapShot(false, &srcA);
    // The link's snapshot uses up the break, so the stack's one that follows is combined away
    // again. One call thus adds one entry, from 1 to 2.
    ASSERT_EQ(stack.UndoObjects().size(), 2u) << "the break lets one new snapshot in";
    EXPECT_EQ(stack.RecentAction()->Text(), QStringLiteral("link"));

    // Setting obj to null in the handler declines the offer, and nothing is stored.
    stack.SaveSnapShot(false, &decliningSource);
    EXPECT_EQ(stack.UndoObjects().size(), 2u);
    stack.OnTakeSnapshot = [](TWPUndoStack*, void*, TWPUndoObject*&) {
        throw std::runtime_error("no snapshot today");
    };
    // An exception from a snapshot handler is swallowed and the snapshot is skipped, unlike one
    // from an apply handler, which reaches the caller of Undo().
    EXPECT_NO_THROW(stack.SaveSnapShot(false, &srcB));
    EXPECT_EQ(stack.UndoObjects().size(), 2u);

    // A snapshot handler may hand back an entry of its own.
    stack.OnTakeSnapshot = [](TWPUndoStack*, void*, TWPUndoObject*& obj) {
        auto* own = new TWPUndoObject;
        own->SetText(QStringLiteral("replacement"));
        obj = own;
    };
    stack.SaveSnapShot(false, &srcB);
    EXPECT_EQ(stack.RecentAction()->Text(), QStringLiteral("replacement"));
}

// ---- clearing and entry lifetime --------------------------------------------

TEST_F(UndoStackTest, ClearSourceFreesOnlyThatSource) {
    // Storing "b1" below still works because InternSave does not look at locks. The lock is here
    // to show that ClearSource() drops it too.
    stack.LockSaving(&srcB, false);
    Store("a1", &srcA);
    Store("b1", &srcB);
    Store("a2", &srcA);
    stack.SaveObjectDirectly(true, Entry("b redo", &srcB));
    stack.SaveObjectDirectly(true, Entry("a redo", &srcA));
    stack.ClearSource(&srcB);
    EXPECT_FALSE(stack.Locked(&srcB));
    ASSERT_EQ(stack.UndoObjects().size(), 2u);
    ASSERT_EQ(stack.RedoObjects().size(), 1u);
    EXPECT_EQ(stack.RecentRedoAction()->Text(), QStringLiteral("a redo"));

    int visited = 0;
    // The two flags choose the undo and the redo list: a1, a2 and "a redo" make 3 visits, and the
    // redo list alone gives 1.
    stack.EnumStackObjects(&srcA, true, true, [&](TWPUndoStack* st, TWPUndoObject* e) {
        EXPECT_EQ(st, &stack);
        EXPECT_EQ(e->Source(), &srcA);
        ++visited;
    });
    EXPECT_EQ(visited, 3);
    visited = 0;
    stack.EnumStackObjects(&srcA, false, true, [&](TWPUndoStack*, TWPUndoObject*) { ++visited; });
    EXPECT_EQ(visited, 1);
}

TEST_F(UndoStackTest, StackObjectsLiveWhileAnEntryRefersToThem) {
    int deaths = 0;
    auto shared = std::make_shared<CountedPayload>(&deaths);
    for (const char* text : {"a", "b"}) {
        auto e = Entry(text);
        e->SetStackObject(shared);
        e->SetOwnedObject(std::make_unique<CountedPayload>(&deaths));
        stack.InternSave(false, std::move(e));
    }
    UndoPayload* raw = shared.get();
    // From here on only the two entries keep the shared payload alive.
    shared.reset();
    EXPECT_EQ(stack.RecentAction()->StackObject(), raw);
    stack.Undo();
    EXPECT_EQ(deaths, 1) << "the entry's own object goes with it; the shared one stays";
    stack.Undo();
    // The second undo frees the last entry: its own payload and the shared one die together, 1 + 2
    // = 3.
    EXPECT_EQ(deaths, 3);

    // Replacing the stack object of a stored entry frees the previous one
    // when nothing refers to it any more.
    int replaced = 0;
    Store("c");
    stack.RecentAction()->SetStackObject(std::make_shared<CountedPayload>(&replaced));
    stack.RecentAction()->SetStackObject(std::make_shared<CountedPayload>(&replaced));
    EXPECT_EQ(replaced, 1);
    // Frees the remaining entry while the local counter still exists, as the payload's destructor
    // writes to it.
    stack.ClearSource(&srcA);
    EXPECT_EQ(replaced, 2);
}

TEST_F(UndoStackTest, FreeingAnEntryOutsideItsListRaises) {
    TWPUndoStack other;
    Store("mine");
    other.InternSave(false, Entry("theirs"));
    other.SaveObjectDirectly(true, Entry("their redo"));

    // The message depends on which list the entry sits in, so one entry from each list of the
    // other stack is offered.
    const struct {
        TWPUndoObject* entry;
        const char16_t* message;
    } cases[] = {
        {other.RecentAction(), kErrorUndostack},
        {other.RecentRedoAction(), kErrorRedostack},
    };
    for (const auto& c : cases) {
        try {
            stack.FreeEntry(c.entry);
            ADD_FAILURE() << "no exception";
        } catch (const EWPException& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf16(c.message));
        }
    }
    EXPECT_EQ(other.UndoObjects().size(), 1u) << "nothing was freed";
    EXPECT_EQ(other.RedoObjects().size(), 1u);

    stack.FreeEntry(stack.RecentAction());
    EXPECT_TRUE(stack.UndoObjects().empty());

    // Deleting an entry directly takes it out of its list.
    Store("gone");
    stack.SaveCheckpoint(QStringLiteral("cp"));
    // The checkpoint is the newest entry and goes first, "gone" second. Destroying an entry must
    // also update the checkpoint count, not just the list.
    delete stack.RecentAction();
    delete stack.RecentAction();
    EXPECT_TRUE(stack.UndoObjects().empty());
    EXPECT_EQ(stack.CheckpointCount(), 0);
}

TEST_F(UndoStackTest, OnChangeFollowsTheListsAndLevels) {
    int changes = 0;
    stack.OnChange = [&](TWPUndoStack* s) {
        EXPECT_EQ(s, &stack);
        ++changes;
    };
    Store("a");
    EXPECT_EQ(changes, 1);
    stack.StartUndoLevel();
    stack.StartUndoLevel();
    stack.EndUndoLevel();
    // The outermost start notifies even though nothing is stored in the level; the inner pair
    // stays silent.
    EXPECT_EQ(changes, 2) << "only the outermost start and end notify";
    stack.EndUndoLevel();
    EXPECT_EQ(changes, 3);
    stack.Undo();
    EXPECT_EQ(changes, 4);
    stack.Clear();
    // The undo had already emptied the undo list and nothing was recorded for redo, so Clear()
    // notifies even when there is nothing to free.
    EXPECT_EQ(changes, 5);
    stack.Loaded();
    EXPECT_EQ(changes, 6);
}

// ---- sources that change the stack while their entries are applied -------------

TEST_F(UndoStackTest, ClearingTheStackFromApplyIsSafe) {
    // Clear() frees both the entry being applied and the rest of its level, so the undo must not
    // touch either after the handler returns.
    stack.OnApplyUndoAction = [](TWPUndoStack* s, void*, TWPUndoObject*&) { s->Clear(); };
    stack.StartUndoLevel();
    Store("a");
    Store("b");
    stack.EndUndoLevel();
    EXPECT_FALSE(stack.Undo());
    EXPECT_TRUE(stack.UndoObjects().empty());
}

TEST_F(UndoStackTest, TheLimitMayFreeTheEntryBeingApplied) {
    // With room for one level, an entry recorded into the undo list while
    // the only entry is undone frees that entry under the source's feet.
    stack.SetMaxCount(1);
    stack.OnApplyUndoAction = [this](TWPUndoStack* s, void*, TWPUndoObject*&) {
        s->InternSave(false, Entry("recorded meanwhile"));
    };
    Store("a");
    EXPECT_TRUE(stack.Undo());
    // "a" was freed by the limit during its own undo, so the stack must not free it a second time.
    // The new entry is not undone by the same call either.
    ASSERT_EQ(stack.UndoObjects().size(), 1u);
    EXPECT_EQ(stack.RecentAction()->Text(), QStringLiteral("recorded meanwhile"));
}

TEST_F(UndoStackTest, AnEntryMovedDuringApplyStaysWhereItWasMoved) {
    stack.OnApplyUndoAction = [](TWPUndoStack* s, void*, TWPUndoObject*& obj) {
        // Ownership passes to the redo list through the unique_ptr, so the running undo may no
        // longer free the entry. The WhileUndo() test keeps a redo from moving it back into the
        // list it came from.
        if (s->WhileUndo()) s->SaveObjectDirectly(true, std::unique_ptr<TWPUndoObject>(obj));
    };
    Store("a");
    stack.Undo();
    EXPECT_TRUE(stack.UndoObjects().empty());
    ASSERT_EQ(stack.RedoObjects().size(), 1u);
    EXPECT_EQ(stack.RecentRedoAction()->Text(), QStringLiteral("a"));
}

TEST_F(UndoStackTest, UndoSourceUndoesOneSourceOnly) {
    Store("a1", &srcA);
    Store("b1", &srcB);
    Store("a2", &srcA);
    // Entries recorded meanwhile are not undone as well.
    stack.OnApplyUndoAction = [this](TWPUndoStack* s, void* source, TWPUndoObject*& obj) {
        applied.push_back(obj->Text().toStdString());
        s->InternSave(false, Entry("new", source));
    };
    // The handler adds a new srcA entry each time one is applied. If the walk included those, it
    // would never end.
    EXPECT_TRUE(stack.UndoSource(&srcA));
    EXPECT_EQ(applied, (std::vector<std::string>{"a2", "a1"}));
    EXPECT_FALSE(stack.WhileUndo());
    std::vector<std::string> left;
    for (const TWPUndoObject* e : stack.UndoObjects())
        left.push_back(e->Text().toStdString());
    // b1 keeps its place although entries on both sides of it were undone, and the two new ones
    // follow it.
    EXPECT_EQ(left, (std::vector<std::string>{"b1", "new", "new"}));

    stack.OnApplyUndoAction = [](TWPUndoStack*, void*, TWPUndoObject*&) {
        throw std::runtime_error("failed");
    };
    EXPECT_THROW(stack.UndoSource(&srcB), std::runtime_error);
    EXPECT_FALSE(stack.WhileUndo());
}

} // namespace

namespace {

// Levels counted from scratch, the way Count defines them.
int32_t RecountLevels(const TWPUndoStack& stack) {
    int32_t count = 0, previous = 0;
    for (const TWPUndoObject* e : stack.UndoObjects()) {
        if ((e->Operation() != undoCheckpoint && e->Level() == 0) || e->Level() != previous)
            ++count;
        previous = e->Level();
    }
    return count;
}

TEST(UndoStackCountTest, StaysRightThroughMixedOperations) {
    TWPUndoStack stack;
    IntModel::Attach(stack);
    IntModel model(stack);
    IntModel other(stack);
    // The fixed seed makes each run perform the same steps, so a failing step number can be
    // reproduced.
    std::mt19937 random(1234);
    for (int step = 0; step < 3000; ++step) {
        switch (random() % 10) {
        case 0:
            stack.StartUndoLevel();
            break;
        case 1:
            // May run with no level open, since the depth does not go below zero.
            stack.EndUndoLevel();
            break;
        case 2:
            stack.SaveCheckpoint(QStringLiteral("cp"));
            break;
        case 3:
            stack.Undo();
            break;
        case 4:
            stack.Redo();
            break;
        case 5:
            // Gives limits from -2 to 9; the values up to 0 switch the limit off for a while.
            stack.SetMaxCount(int32_t(random() % 12) - 2);
            break;
        case 6:
            // Out of the middle of the list.
            if (stack.UndoObjects().size() > 2)
                delete stack.UndoObjects()[random() % stack.UndoObjects().size()];
            break;
        case 7:
            // A second source with the same handler, so entries of two models mix in the lists.
            other.Set(step);
            break;
        default:
            model.Set(step);
            break;
        }
        // Count() is compared after each single step, so a failure names the operation that caused
        // it instead of a later one.
        ASSERT_EQ(stack.Count(), RecountLevels(stack)) << "step " << step;
        if (stack.MaxCount() > 0 && step % 10 == 7) {
            ASSERT_LE(stack.Count(), stack.MaxCount()) << "step " << step;
        }
    }
}

} // namespace
