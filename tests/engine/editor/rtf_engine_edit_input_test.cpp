// Typing through the engine: the text pieces, paragraph and row splits,
// the delete keys, protection, undo, measuring and reformat requests.
#include "../document/doc_fixture.h"
#include "../layout/formatter_fixture.h"
#include "../layout/layout_dump.h"
#include "editor_fixture.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/custom_syntax.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/layout/line_breaker.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace verbora {
namespace {

using testing::DumpBlock;
using testing::DumpLevel;
using testing::EditorDocFixture;
using testing::LayoutDump;

// An editing engine that records what it measures and hears.
class TypingEngine : public TWPRTFEngineEdit {
public:
    // The arguments of one InitializePar call, with from and to as character positions in the
    // paragraph.
    struct Range {
        TParagraph* par;
        int32_t from, to;
    };
    // The range is logged before the base class measures, so a handler that throws during the
    // measuring still leaves its entry. AfterMeasure runs behind the base call and can therefore
    // change values of the paragraph as if the measuring itself had done so.
    void InitializePar(TWPRTFDataBlock* block, TParagraph* par, int32_t from, int32_t to) override {
        Measured.push_back({par, from, to});
        TWPRTFEngineEdit::InitializePar(block, par, from, to);
        if (AfterMeasure) AfterMeasure(par);
    }
    // Notes the code and then forwards to TWPRTFEngineBasis by name, not to the direct base class,
    // so an override in between would not run for this engine.
    void BroadcastMsg(TWPRTFDataCollectionBase* Sender, int32_t Code, void* param) override {
        Heard.push_back(Code);
        TWPRTFEngineBasis::BroadcastMsg(Sender, Code, param);
    }
    // Counts since Heard was last cleared, which Enter does just before a test starts typing.
    int Count(int32_t code) const { return int(std::count(Heard.begin(), Heard.end(), code)); }
    std::vector<Range> Measured;
    std::vector<int32_t> Heard;
    // Runs after each measuring, as a measuring that changes the paragraph.
    std::function<void(TParagraph*)> AfterMeasure;
};

// Keeps the paragraph hook as the test found it.
class HookGuard {
public:
    // ReformatParagraphHook() gives a reference to a shared slot, so a breaker set by one test
    // would still be there for the next. Clearing it here makes a test start without a breaker
    // unless it sets one.
    HookGuard() : FSaved(ReformatParagraphHook()) { ReformatParagraphHook() = nullptr; }
    ~HookGuard() { ReformatParagraphHook() = FSaved; }

private:
    TWPReformatParagraphHook FSaved;
};

// A test usually runs in this order: build the text, call Enter (or Start, which ends in it), feed
// keys through InputString, check text, cursor and arrays, then call UndoAll. What belongs to the
// starting state must be set before Enter takes its dump, because undo cannot bring back a change
// made behind its back.
class Typing : public ::testing::Test {
protected:
    // Connects engine, document and cursor before there is any text. Undo is switched on because
    // UndoAll relies on the recorded steps.
    Typing() {
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        f.cur->SetRTFEngine(&engine);
        engine.SetEditOptions({wpActivateUndo});
    }
    // Takes the engine off the document while both still exist; the engine member is destroyed
    // first, and the document would otherwise be left with a pointer to it.
    ~Typing() override { f.doc.SetRTFEngine(&engine, false); }

    // Builds the body from texts and puts the cursor at (par, pos).
    void Start(const QStringList& texts, int par, int pos) {
        for (const QString& t : texts)
            f.AddPar(t);
        Enter(par, pos);
    }
    // The order matters. Setting the data and moving the cursor come first, so that whatever they
    // record or broadcast is wiped afterwards, and the dump is taken when the undo list is empty.
    // Undoing until nothing is left must therefore lead back to exactly this dump.
    void Enter(int par, int pos) {
        f.cur->SetRTFData(f.body);
        f.cur->MoveTo(Par(par), pos, false);
        f.doc.UndoClear();
        before = DumpBlock(f.body, DumpLevel::Full);
        engine.Heard.clear();
        engine.Measured.clear();
    }
    // Follows the Next() chain from the first paragraph. An index past the end gives null, which
    // tests use to assert that a split really happened.
    TParagraph* Par(int i) const {
        TParagraph* p = f.body->_FFirstPar();
        for (int k = 0; k < i && p; ++k)
            p = p->Next();
        return p;
    }
    // Counts along the same chain as Par, so the two are inverse to each other. The result -1
    // means that the paragraph is not, or no longer, part of the body.
    int ParIndex(TParagraph* par) const {
        int i = 0;
        for (TParagraph* p = f.body->_FFirstPar(); p; p = p->Next(), ++i)
            if (p == par) return i;
        return -1;
    }
    QString Texts() const { return f.Texts().join(u'|'); }
    // Every paragraph's character arrays agree with each other.
    void ExpectArraysSound() const {
        // CheckCharArrays answers with a description of the mismatch, empty when there is none;
        // the paragraph's text is added to the message to show which one failed.
        for (TParagraph* p = f.body->_FFirstPar(); p; p = p->Next())
            EXPECT_EQ(p->CheckCharArrays().toStdString(), "") << p->Text().toStdString();
    }
    // The guard ends the loop after 100 steps should the undo list never run empty; the comparison
    // then decides. It uses the Full dump, not just the text, so a paragraph flag or attribute
    // that undo forgets fails here as well.
    void UndoAll() {
        for (int guard = 0; f.doc.CanUndo() && guard < 100; ++guard)
            f.doc.Undo();
        EXPECT_EQ(DumpBlock(f.body, DumpLevel::Full).toStdString(), before.toStdString());
    }
    // The protected bit is set in both the mask and the ON code. GetIndex turns the attribute into
    // the number that a character carries in CharAttr, so the result can be passed straight to
    // Append.
    uint32_t ProtectedAttr() {
        TWPCharAttr a;
        a.SetCode(WPAT_CharStyleMask, WPSTY_PROTECTED);
        a.SetCode(WPAT_CharStyleON, WPSTY_PROTECTED);
        return uint32_t(f.doc.RTFProps()->Attributes()->GetIndex(a));
    }
    // Goes the other way: expands a character's attribute word through the cache and tests the
    // protected bit in the ON code.
    bool HasProtectedStyle(uint32_t word) {
        TWPCharAttr a;
        f.doc.RTFProps()->Attributes()->GetCharAttr(word, a);
        return (a.Value(WPAT_CharStyleON) & WPSTY_PROTECTED) != 0;
    }

    // The order of the members matters, as they are destroyed in reverse: the engine goes before
    // the document it works on, and the saved hook comes back only after both are gone.
    HookGuard hooks;
    EditorDocFixture f;
    TypingEngine engine;
    QString before;
};

// The count swallows typed characters from the front of the input and what is left of it waits for
// the next call. With 3 and "ab" both letters vanish, 1 remains and the result is false; with 2
// and "abc" only the c arrives. Using the count up exactly gives true although nothing was typed.
TEST_F(Typing, IgnoredCharactersAreCountedDown) {
    struct Case {
        int ignore;
        QString text;
        bool result;
        int left;
        QString after;
    };
    const std::vector<Case> cases = {
        {3, "ab", false, 1, "xy"},
        {2, "ab", true, 0, "xy"},
        {2, "abc", true, 0, "xcy"},
        {0, "ab", true, 0, "xaby"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " ignoring " + std::to_string(c.ignore));
        f.body->Clear(false);
        f.body->FirstPar()->SetText("xy");
        Enter(0, 1);
        engine._IgnoreNextXChars = c.ignore;
        EXPECT_EQ(engine.InputString(c.text), c.result);
        EXPECT_EQ(engine._IgnoreNextXChars, c.left);
        EXPECT_EQ(Texts(), c.after);
        ExpectArraysSound();
    }
}

// The selection covers "bc". While the flag is set and the cursor stands at the start of that
// selection, input is refused instead of replacing the selected text.
TEST_F(Typing, ASelectionStaysUntilTheCursorLeavesItsStart) {
    Start({"abcd"}, 0, 1);
    f.cur->SelectFromHere(Par(0), 1);
    f.cur->SelectToHere(Par(0), 3);
    f.cur->MoveTo(Par(0), 1, false);
    engine._ProtectSelectionUntilUnselected = true;
    EXPECT_FALSE(engine.InputString("x"));
    EXPECT_EQ(Texts(), "abcd");
    EXPECT_TRUE(engine._ProtectSelectionUntilUnselected);
    // With the selection hidden and the cursor at position 4 the condition no longer holds, so x
    // is accepted and the engine drops the flag by itself.
    f.cur->HideSelection();
    f.cur->MoveTo(Par(0), 4, false);
    EXPECT_TRUE(engine.InputString("x"));
    EXPECT_FALSE(engine._ProtectSelectionUntilUnselected);
    EXPECT_EQ(Texts(), "abcdx");
}

// In after, paragraphs are joined by '|', and wantPar and wantPos give the cursor behind the
// input. The prepare step runs after Start, so it suits state outside the text, such as overwrite
// mode, which the starting dump need not know.
struct TypingCase {
    const char* name;
    QStringList pars;
    int par, pos;
    QString input;
    QString after;
    int wantPar, wantPos;
    std::function<void(EditorDocFixture&, TWPRTFEngineEdit&)> prepare = {};
};

// A case is one InputString call that may mix text with control characters: 8 deletes backwards,
// 127 forwards and 13 splits the paragraph. Typing "xyz", two backspaces and "q" behind "ab"
// therefore ends as "abxq" with the cursor at 4.
TEST_F(Typing, TextAndKeysThenUndoEverything) {
    const QString bs(QChar(8)), del(QChar(127)), cr(QChar(13));
    const std::vector<TypingCase> cases = {
        {"return between typed text", {""}, 0, 0, "ab" + cr + "c", "ab|c", 1, 1},
        {"insert inside", {"Hallo"}, 0, 2, "xy", "Haxyllo", 0, 4},
        {"return in the middle", {"abcd"}, 0, 2, cr, "ab|cd", 1, 0},
        {"backspace", {"abc"}, 0, 3, bs, "ab", 0, 2},
        {"backspace joins", {"ab", "cd"}, 1, 0, bs, "abcd", 0, 2},
        {"backspace at the start does nothing", {"ab"}, 0, 0, bs, "ab", 0, 0},
        {"delete inside", {"abc"}, 0, 1, del, "ac", 0, 1},
        {"delete joins", {"ab", "cd"}, 0, 2, del, "abcd", 0, 2},
        {"delete removes an empty paragraph", {"ab", "", "cd"}, 1, 0, del, "ab|cd", 1, 0},
        {"delete at the end of the text", {"ab"}, 0, 2, del, "ab", 0, 2},
        {"typing and backspace", {"ab"}, 0, 2, "xyz" + bs + bs + "q", "abxq", 0, 4},
        {"two returns", {"ab"}, 0, 1, cr + cr, "a||b", 2, 0},
        {"overwrite",
         {"abcd"},
         0,
         1,
         "xy",
         "axyd",
         0,
         3,
         [](EditorDocFixture& f, TWPRTFEngineEdit&) { f.cur->SetInserting(false); }},
        {"overwrite past the end",
         {"ab"},
         0,
         1,
         "xyz",
         "axyz",
         0,
         4,
         [](EditorDocFixture& f, TWPRTFEngineEdit&) { f.cur->SetInserting(false); }},
    };
    // Overwriting replaces only what is there. At position 1 of "ab" the x takes the place of b,
    // while y and z find nothing to replace and are appended, giving "axyz".
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        f.body->Clear(true);
        // Needed for each round, because the prepare step of an earlier case may have switched to
        // overwriting.
        f.cur->SetInserting(true);
        Start(c.pars, c.par, c.pos);
        if (c.prepare) c.prepare(f, engine);
        EXPECT_TRUE(engine.InputString(c.input));
        EXPECT_EQ(Texts().toStdString(), c.after.toStdString());
        EXPECT_EQ(ParIndex(f.cur->active_paragraph), c.wantPar);
        EXPECT_EQ(f.cur->active_posinpar, c.wantPos);
        ExpectArraysSound();
        UndoAll();
        ExpectArraysSound();
    }
}

// Characters typed one after another into one paragraph are one undo step
// of the document, and a paragraph break right after them joins that step;
// text typed into the new paragraph is a step of its own.
TEST_F(Typing, UndoStepsOfTypedKeys) {
    // The four keys come in separate calls, so any joining of steps has to happen in the undo list
    // across calls, not within one input.
    Start({"ab"}, 0, 2);
    for (QString k : {QString("x"), QString("y"), QString(QChar(13)), QString("z")})
        engine.InputString(k);
    EXPECT_EQ(Texts(), "abxy|z");
    QStringList states;
    // The text is noted after each Undo, which makes the borders between the steps visible and not
    // just the final result.
    for (int guard = 0; f.doc.CanUndo() && guard < 10; ++guard) {
        f.doc.Undo();
        states << Texts();
        ExpectArraysSound();
    }
    // Three calls are expected: the first takes z, the second the paragraph break, the third x and
    // y together.
    EXPECT_EQ(states.join(u' ').toStdString(), "abxy| abxy ab");
    EXPECT_EQ(DumpBlock(f.body, DumpLevel::Full).toStdString(), before.toStdString());
}

// Return in an empty numbered paragraph removes the numbering and the first line indent instead of
// splitting. The left indent depends on both old values: 360 with a first indent of 360
// disappears, 720 with -360 becomes 360, none with 200 becomes 200, and 720 without a first indent
// stays.
TEST_F(Typing, ReturnInAnEmptyListItemEndsTheList) {
    struct Case {
        bool hasFirst;
        int first, left;
        bool wantLeft;
        int left2;
    };
    const std::vector<Case> cases = {
        {true, 360, 360, false, 0},
        {true, -360, 720, true, 360},
        {true, 200, 0, true, 200},
        {false, 0, 720, true, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.left));
        f.body->Clear(true);
        TParagraph* p = f.AddPar("");
        p->ASet(WPAT_NumberStyle, 1);
        p->ASet(WPAT_NumberLevel, 1);
        // The indents are set only where a case has them, because a missing attribute is different
        // from one with a value: AGet reports the first by returning false.
        if (c.hasFirst) p->ASet(WPAT_IndentFirst, c.first);
        if (c.left) p->ASet(WPAT_IndentLeft, c.left);
        Enter(0, 0);
        engine.InputString(QString(QChar(13)));
        int v = 0;
        EXPECT_FALSE(p->AGet(WPAT_NumberStyle, v));
        EXPECT_FALSE(p->AGet(WPAT_NumberLevel, v));
        EXPECT_FALSE(p->AGet(WPAT_IndentFirst, v));
        EXPECT_EQ(p->AGet(WPAT_IndentLeft, v), c.wantLeft);
        if (c.wantLeft) {
            EXPECT_EQ(v, c.left2);
        }
        ExpectArraysSound();
        UndoAll();
    }
}

// Code 12 splits the paragraph at the cursor and sets paprNewPage on the second half, so the break
// is a flag of the paragraph behind it and not a character. That is why the delete keys need a
// rule of their own at this border: Delete clears the flag and keeps the split, Backspace clears
// the flag and joins in one go.
TEST_F(Typing, FormFeedStartsAPageAndDeleteKeysRemoveOnlyTheBreak) {
    Start({"abcd"}, 0, 2);
    engine.InputString(QString(QChar(12)));
    EXPECT_EQ(Texts(), "ab|cd");
    ASSERT_NE(Par(1), nullptr);
    EXPECT_TRUE(Par(1)->prop.contains(paprNewPage));
    EXPECT_TRUE(engine.FNeedNewPageReformat);
    EXPECT_TRUE(f.doc._NeedRenumber);

    // Delete at the end of the first paragraph takes only the break.
    f.cur->MoveTo(Par(0), 2, false);
    engine.InputString(QString(QChar(127)));
    EXPECT_EQ(Texts(), "ab|cd");
    EXPECT_FALSE(Par(1)->prop.contains(paprNewPage));
    ExpectArraysSound();

    // Backspace at the start of a page takes the break and joins.
    Par(1)->prop.insert(paprNewPage);
    f.cur->MoveTo(Par(1), 0, false);
    engine.InputString(QString(QChar(8)));
    EXPECT_EQ(Texts(), "abcd");
    EXPECT_FALSE(Par(0)->prop.contains(paprNewPage));
    ExpectArraysSound();
    UndoAll();
}

// A page break typed before a numbered heading or item leaves an empty line
// on the page before, which takes no number: the heading keeps its number
// and its page break. Typed inside the text, both halves keep theirs; undo
// brings the one paragraph back with its number.
TEST_F(Typing, APageBreakBeforeANumberedParagraphLeavesAnEmptyLineWithoutANumber) {
    struct Case {
        const char* name;
        int pos;
        bool firstHalfNumbered;
    };
    // At position 0 the first half is empty and must carry neither number attribute. At position 3
    // the halves are "Gan" and "ztag und Mensa", and both keep style and level.
    const Case cases[] = {
        {"before the heading", 0, false},
        {"inside the heading", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.body->Clear(true);
        f.AddPar("Einleitung");
        TParagraph* h = f.AddPar("Ganztag und Mensa");
        h->ASet(WPAT_NumberStyle, 1);
        h->ASet(WPAT_NumberLevel, 1);
        Enter(1, c.pos);
        engine.InputString(QString(QChar(12)));
        ASSERT_NE(Par(2), nullptr);
        int v = 0;
        EXPECT_TRUE(Par(2)->prop.contains(paprNewPage));
        // The value is compared only if AGet succeeded; otherwise v could still hold the result of
        // an earlier call.
        EXPECT_TRUE(Par(2)->AGet(WPAT_NumberStyle, v) && v == 1);
        EXPECT_TRUE(Par(2)->AGet(WPAT_NumberLevel, v) && v == 1);
        EXPECT_EQ(Par(1)->AGet(WPAT_NumberStyle, v), c.firstHalfNumbered);
        EXPECT_EQ(Par(1)->AGet(WPAT_NumberLevel, v), c.firstHalfNumbered);
        ExpectArraysSound();
        UndoAll();
        EXPECT_EQ(Texts(), "Einleitung|Ganztag und Mensa");
        EXPECT_TRUE(Par(1)->AGet(WPAT_NumberStyle, v) && v == 1);
        EXPECT_FALSE(Par(1)->prop.contains(paprNewPage));
    }
}

// A page break taken away by a key is gone from the pages as well: the
// layout that follows (which resumes the old one where nothing changed)
// puts the paragraph back on the page before, as a layout from scratch
// does. Delete before the break and Backspace after it.
TEST_F(Typing, TheKeyThatTakesAPageBreakAwayTakesItOffThePages) {
    struct Case {
        const char* name;
        int par, pos;
        char16_t key;
    };
    // Both cases stand at the same border in front of "ef", once at the end of "cd" and once at
    // the start of "ef" itself.
    const Case cases[] = {
        {"delete before the break", 1, 2, 127},
        {"backspace after the break", 2, 0, 8},
    };
    // The other typing tests do without a layout; this one needs real pages to count, so it starts
    // the layout and fixes the resolution at 600.
    testing::LayoutStarted layout;
    f.doc.RTFProps()->FXPixelsPerInchCache = f.doc.RTFProps()->FYPixelsPerInchCache = 600;
    // The text is built once for both cases. The first case removes only the flag and leaves four
    // paragraphs, so the second can set the flag on paragraph 2 again. Backspace then joins "cd"
    // and "ef", and a case added behind it would start from three paragraphs.
    Start({"ab", "cd", "ef", "gh"}, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Par(2)->prop.insert(paprNewPage);
        // A complete layout with the break in place comes first, so that the later call has an old
        // two-page layout it could wrongly carry over.
        engine.ReformatAll(true, false);
        ASSERT_EQ(f.body->_PageListCount(), 2);
        f.cur->MoveTo(Par(c.par), c.pos, false);
        engine.InputString(QString(QChar(c.key)));
        engine.ReformatAll(false, false);
        const QStringList kept = LayoutDump(f.body);
        EXPECT_EQ(f.body->_PageListCount(), 1);
        // Dropping the pages leaves the next layout nothing to resume. Its dump is the reference,
        // and the one taken before must match it line by line.
        f.body->ClearVirtPages();
        engine.ReformatAll(false, false);
        EXPECT_EQ(kept.join(u'\n').toStdString(), LayoutDump(f.body).join(u'\n').toStdString());
        f.doc.UndoClear();
    }
}

// With alignment 1 or 2 the key is used up by removing the attribute: the paragraph stays and one
// WPMSG_CaretMoved is sent. With 0 or 3 there is nothing to take first, and the empty paragraph is
// deleted at once.
TEST_F(Typing, DeleteInAnEmptyCentredParagraphOnlyRemovesTheAlignment) {
    struct Case {
        int align;
        bool keepsText;
    };
    for (const Case& c : std::vector<Case>{{1, true}, {2, true}, {0, false}, {3, false}}) {
        SCOPED_TRACE(c.align);
        f.body->Clear(true);
        f.AddPar("");
        f.AddPar("next");
        // Set before Enter, so the alignment is in the starting dump and UndoAll proves that it
        // comes back.
        Par(0)->ASet(WPAT_Alignment, c.align);
        Enter(0, 0);
        engine.InputString(QString(QChar(127)));
        int v = 0;
        if (c.keepsText) {
            EXPECT_EQ(Texts(), "|next");
            EXPECT_FALSE(Par(0)->AGet(WPAT_Alignment, v));
            EXPECT_EQ(engine.Count(WPMSG_CaretMoved), 1);
        } else {
            // Without the alignment to take, the empty paragraph goes.
            EXPECT_EQ(Texts(), "next");
        }
        ExpectArraysSound();
        UndoAll();
    }
}

// The text of a paragraph with objects written as [ ] and *.
QString WithObjects(const TParagraph* p) {
    // Each position yields one character, so an index in the result equals a cursor position: in
    // "a[NAME]b" the opening object is at 1 and the text behind the field starts at 7.
    QString out;
    for (int32_t i = 0; i < p->CharCount; ++i) {
        const char16_t c = p->CharItem[size_t(i)];
        out += c == WPObjCharOpening   ? QChar('[')
               : c == WPObjCharClosing ? QChar(']')
               : c == WPObjCharSingle  ? QChar('*')
                                       : QChar(c);
    }
    return out;
}

// The protection set decides what the key does. In the cases with ppIsInsertpoint or
// ppIsMergedText the cursor jumps across the field in one step, from 1 to 7 or back; with an empty
// set both objects and the name between them go with a single key.
TEST_F(Typing, MergeFieldsAreSteppedOverOrDeletedWhole) {
    struct Case {
        const char* name;
        bool showNames;
        TProtectProp props;
        bool backspace;
        QString after;
        int wantPos;
    };
    // "a[NAME]b": the opening object at 1, the closing one at 6.
    const std::vector<Case> cases = {
        {"delete steps over", true, {ppIsInsertpoint}, false, "a[NAME]b", 7},
        {"delete takes the field", true, {}, false, "ab", 1},
        {"merged text is stepped over", false, {ppIsMergedText}, false, "a[NAME]b", 7},
        {"backspace steps onto the field", true, {ppIsInsertpoint}, true, "a[NAME]b", 1},
        {"backspace takes the field", true, {}, true, "ab", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.body->Clear(true);
        TParagraph* p = f.AddPar("a");
        p->AppendNewObjectPair(wpobjMergeField, "NAME", 0);
        p->Append(QStringLiteral("b"));
        ASSERT_EQ(WithObjects(p), "a[NAME]b");
        // Delete is pressed right before the opening object, Backspace right behind the closing
        // one, so both keys meet the field from outside.
        Enter(0, c.backspace ? 7 : 1);
        engine._sf = c.showNames;
        engine.SetProtectedProp(c.props);
        engine.InputString(QString(QChar(c.backspace ? 8 : 127)));
        EXPECT_EQ(WithObjects(Par(0)).toStdString(), c.after.toStdString());
        EXPECT_EQ(f.cur->active_posinpar, c.wantPos);
        EXPECT_GE(engine.Count(WPMSG_Reformat), 1);
        ExpectArraysSound();
        UndoAll();
        engine._sf = false;
        engine.SetProtectedProp({});
    }
}

// The handler decides through its reference parameter. A refusal leaves "a[xy]b" as it is; consent
// removes both objects of the pair but keeps the text between them, giving "axyb", unlike a merge
// field, which goes with its content. The handler is asked once, although two objects disappear.
TEST_F(Typing, ObjectDeletionAsksTheHandlerAndTakesThePartner) {
    for (bool allow : {false, true}) {
        SCOPED_TRACE(allow);
        f.body->Clear(true);
        TParagraph* p = f.AddPar("a");
        p->AppendNewObjectPair(wpobjHyperlink, "xy", 0);
        p->Append(QStringLiteral("b"));
        Enter(0, 1);
        int asked = 0;
        engine.OnTextObjectDelete = [&](void*, TWPTextObj* obj, bool& may) {
            ++asked;
            EXPECT_EQ(obj->ObjType(), wpobjHyperlink);
            may = allow;
        };
        engine.InputString(QString(QChar(127)));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(WithObjects(Par(0)).toStdString(), allow ? "axyb" : "a[xy]b");
        ExpectArraysSound();
        UndoAll();
    }
    // The last handler refers to variables of the loop that no longer exist, so the engine must
    // not keep it.
    engine.OnTextObjectDelete = nullptr;
}

// With ppProtected alone only the protected characters are closed: typing on either side of B
// works, overwriting or deleting it does not. ppNoEditAfterProtection also closes the position
// behind B, and ppInsertBetweenProtectedPar opens it again for a return, which adds an empty
// paragraph.
TEST_F(Typing, ProtectionDecidesWhatTypingMayDo) {
    struct Case {
        const char* name;
        TProtectProp props;
        int pos;
        QString input;
        QString after;
    };
    // "aB" with B protected.
    const std::vector<Case> cases = {
        {"before protected text", {ppProtected}, 1, "x", "axB"},
        {"overwrite of protected text refused", {ppProtected}, 1, "", "aB"},
        {"after protected text", {ppProtected}, 2, "x", "aBx"},
        {"no editing after protected text", {ppProtected, ppNoEditAfterProtection}, 2, "x", "aB"},
        {"delete of protected text refused", {ppProtected}, 1, QString(QChar(127)), "aB"},
        {"backspace onto protected text refused", {ppProtected}, 2, QString(QChar(8)), "aB"},
        {"no new paragraph after protected text",
         {ppProtected, ppNoEditAfterProtection},
         2,
         QString(QChar(13)),
         "aB"},
        {"between protected paragraphs",
         {ppProtected, ppNoEditAfterProtection, ppInsertBetweenProtectedPar},
         2,
         QString(QChar(13)),
         "aB|"},
    };
    const uint32_t prot = ProtectedAttr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.body->Clear(true);
        TParagraph* p = f.AddPar("a");
        p->Append(QStringLiteral("B"), prot);
        Enter(0, c.pos);
        engine.SetProtectedProp(c.props);
        // An empty input marks the overwrite case: in that mode the x at position 1 would have to
        // replace B. Insert mode is put back at once, as the following cases rely on it.
        if (c.input.isEmpty()) {
            f.cur->SetInserting(false);
            engine.InputString("x");
            f.cur->SetInserting(true);
        } else {
            engine.InputString(c.input);
        }
        EXPECT_EQ(Texts().toStdString(), c.after.toStdString());
        ExpectArraysSound();
        UndoAll();
    }
    engine.SetProtectedProp({});
}

// The main window keeps the characters the layout gave no width (a
// bookmark's marks, a link's start, the anchor of a picture) from being
// overwritten or deleted. Enter right before one breaks the paragraph
// there and the mark goes on with the text after it; Delete and Backspace
// step over such marks and delete the character beside them. Before, Enter
// did nothing at the start of a paragraph that begins with a bookmark, and
// Delete right before a mark did nothing however often it was pressed. A
// protected character of no width still stays.
TEST_F(Typing, KeysBesideACharacterOfNoWidthActOnTheText) {
    struct Case {
        const char* name;
        const char* text; // '*' a bookmark's mark, 'P' a protected character, '|' a new paragraph
        int par, pos;
        char16_t key;
        const char* after;
    };
    const char16_t enter = 13, del = 127, back = 8;
    // Worked examples: in "Zi**el" Delete at 2 passes both marks and takes the e, leaving "Zi**l".
    // In "ab*|cd" nothing but the paragraph end follows the mark, so the two paragraphs are joined
    // and the mark stays in between.
    const Case cases[] = {
        {"enter, a bookmark at the start", "*Ziel", 0, 0, enter, "|*Ziel"},
        {"enter, a bookmark inside", "Zi*el", 0, 2, enter, "Zi|*el"},
        {"enter, a bookmark at the end", "Ziel*", 0, 4, enter, "Ziel|*"},
        {"enter, a protected character", "ZiPel", 0, 2, enter, "ZiPel"},
        {"delete, a bookmark at the start", "*Ziel", 0, 0, del, "*iel"},
        {"delete, two marks inside", "Zi**el", 0, 2, del, "Zi**l"},
        {"delete, a mark at the end", "ab*|cd", 0, 2, del, "ab*cd"},
        {"delete, a protected character", "ZiPel", 0, 2, del, "ZiPel"},
        {"backspace, a mark inside", "Zi*el", 0, 3, back, "Z*el"},
        {"backspace, a bookmark at the start", "ab|*Ziel", 1, 1, back, "ab*Ziel"},
        {"backspace, a protected character", "ZiPel", 0, 3, back, "ZiPel"},
    };
    const uint32_t prot = ProtectedAttr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.body->Clear(true);
        TParagraph* p = f.AddPar(QString());
        // No layout runs in this test, so its result is written by hand. The index i runs over the
        // paragraph and the pattern at once, which works because a mark, a protected character and
        // a letter each take one position in both.
        const auto widths = [](TParagraph* q, const char* from) {
            // The layout's widths: none for the marks and the protected character.
            q->NeedCharPos();
            for (int32_t i = 0; i < q->CharCount; ++i)
                q->CharPos[size_t(i)] =
                    TWPCharPos{10, uint16_t(from[i] == '*' || from[i] == 'P' ? 0 : 7), 8, 0};
        };
        const char* parStart = c.text;
        for (const char* at = c.text; *at; ++at) {
            // A paragraph gets its widths only when its text is complete, that is, at the next
            // '|'. The last one has no '|' behind it and is served after the loop.
            if (*at == '|') {
                widths(p, parStart);
                p = f.AddPar(QString());
                parStart = at + 1;
            } else if (*at == '*') {
                p->AppendNewObject(wpobjBookmark, false, false, 0);
            } else {
                p->Append(QString(QChar(*at)), *at == 'P' ? prot : 0);
            }
        }
        widths(p, parStart);
        // Comes after the widths are in place, so the key finds them as a finished layout would
        // have left them.
        Enter(c.par, c.pos);
        engine.SetProtectedProp({ppProtected, ppHidden, ppIsInvisible});
        engine.InputString(QString(QChar(c.key)));
        QStringList texts;
        for (TParagraph* q = f.body->_FFirstPar(); q; q = q->Next())
            texts << WithObjects(q);
        EXPECT_EQ(texts.join(u'|').toStdString(), c.after);
        ExpectArraysSound();
        UndoAll();
    }
    engine.SetProtectedProp({});
}

// The writing attributes carry the protected style in both rounds. With protection active the x
// must lose it, or the text just typed could not be deleted again; without protection the x keeps
// the style it was given.
TEST_F(Typing, TypedTextLosesTheProtectedStyleOnlyAtProtectedPositions) {
    const uint32_t prot = ProtectedAttr();
    for (bool protection : {true, false}) {
        SCOPED_TRACE(protection);
        f.body->Clear(true);
        TParagraph* p = f.AddPar("a");
        p->Append(QStringLiteral("B"), prot);
        Enter(0, 1);
        engine.SetProtectedProp(protection ? TProtectProp{ppProtected} : TProtectProp{});
        // The writing attributes are those of the protected text.
        f.doc.DefaultAttr()->SetCharAttr(prot);
        engine.InputString("x");
        ASSERT_EQ(Texts(), "axB");
        EXPECT_EQ(HasProtectedStyle(Par(0)->CharAttr[1]), !protection);
        // The B behind the insertion must still be protected, which shows that the style was taken
        // from the new text alone.
        EXPECT_TRUE(HasProtectedStyle(Par(0)->CharAttr[2]));
        UndoAll();
    }
    engine.SetProtectedProp({});
}

// The refused input holds both a letter and a return, so neither text nor a split gets past the
// option outside the table. The same letter goes in once the cursor stands in the cell.
TEST_F(Typing, NoEditingOutsideTablesWhenAsked) {
    f.AddPar("before");
    TParagraph* table = TParagraph::CreateTable(Par(0));
    TParagraph* row = table->AppendNewRow(true);
    row->AppendNewCell(true)->SetText("c");
    // The whole set of options is passed, hence wpActivateUndo is named again beside the new one.
    engine.SetEditOptions({wpActivateUndo, wpNoEditOutsideTable});
    Enter(0, 6);
    engine.InputString("x" + QString(QChar(13)));
    EXPECT_EQ(Par(0)->Text(), "before");
    f.cur->MoveTo(row->ChildPar(), 1, false);
    engine.InputString("x");
    EXPECT_EQ(row->ChildPar()->Text(), "cx");
}

// One key pressed in a table of two rows with two cells, where cell (r, c) holds its own indexes
// as text. In the expected dump '|' separates the paragraphs and the leading blanks show the
// depth, so a second paragraph within a cell appears as "   1" behind "td:0".
struct TableCase {
    const char* name;
    TWPEditOptionsSet options;
    // Where the cursor goes: -1 for the row of cell (r, c) itself.
    int r, c, pos;
    bool inRow;
    char16_t key;
    // The body after the key, at the attributes level (a row that starts a
    // page shows it).
    QString after;
};

// For a return the place of the cursor decides. At the very end of the last cell it adds a
// paragraph behind the table, at the very start of the first cell one before it, and inside a cell
// it splits the text. On a row it inserts an empty row below, or with wpBreakTableOnReturnInRow
// cuts the table in two behind that row.
TEST_F(Typing, ReturnAndFormFeedInTables) {
    const std::vector<TableCase> cases = {
        {"return at the end of the last cell",
         {wpActivateUndo},
         1,
         1,
         2,
         false,
         13,
         "table:| tr:|  td:00|  td:01| tr:|  td:10|  td:11|"},
        {"return at the start of the first cell",
         {wpActivateUndo},
         0,
         0,
         0,
         false,
         13,
         "|table:| tr:|  td:00|  td:01| tr:|  td:10|  td:11"},
        {"return inside a cell splits it",
         {wpActivateUndo},
         0,
         1,
         1,
         false,
         13,
         "table:| tr:|  td:00|  td:0|   1| tr:|  td:10|  td:11"},
        {"return in a row duplicates it",
         {wpActivateUndo},
         0,
         0,
         0,
         true,
         13,
         "table:| tr:|  td:00|  td:01| tr:|  td:|  td:| tr:|  td:10|  td:11"},
        {"form feed in a row starts a page",
         {wpActivateUndo},
         0,
         0,
         0,
         true,
         12,
         "table:| tr:|  td:00|  td:01| tr:[flags=newpage]|  td:|  td:| tr:|  td:10|  td:11"},
        {"return in a row breaks the table",
         {wpActivateUndo, wpBreakTableOnReturnInRow},
         0,
         0,
         0,
         true,
         13,
         "table:| tr:|  td:00|  td:01|table:| tr:|  td:10|  td:11"},
        {"form feed in the first row toggles the table",
         {wpActivateUndo},
         0,
         1,
         1,
         false,
         12,
         "table:[flags=newpage]| tr:|  td:00|  td:01| tr:|  td:10|  td:11"},
        {"form feed in a later row toggles the row",
         {wpActivateUndo},
         1,
         0,
         1,
         false,
         12,
         "table:| tr:|  td:00|  td:01| tr:[flags=newpage]|  td:10|  td:11"},
    };
    // A form feed in a cell adds no text or paragraph but flags a new page: on the table when the
    // cell is in the first row, otherwise on the row. Pressed on a row itself it inserts an empty
    // row that carries the flag.
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        f.body->Clear(true);
        TParagraph* table = f.body->CreateTable(nullptr);
        for (int r = 0; r < 2; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            for (int k = 0; k < 2; ++k)
                row->AppendNewCell(true)->SetText(QStringLiteral("%1%2").arg(r).arg(k));
        }
        engine.SetEditOptions(c.options);
        TParagraph* row = table->ChildPar();
        for (int i = 0; i < c.r; ++i)
            row = row->NextPar();
        TParagraph* cell = row->ChildPar();
        for (int i = 0; i < c.c; ++i)
            cell = cell->NextPar();
        // Enter finds paragraphs by index and always moves into text, while this test needs a
        // given cell or the row itself. So the parts of Enter that UndoAll depends on are repeated
        // here, again with the dump after clearing the undo list.
        f.cur->SetRTFData(f.body);
        f.doc.UndoClear();
        before = DumpBlock(f.body, DumpLevel::Full);
        if (c.inRow) {
            // The cursor fields are set directly to make it rest on the row paragraph and not in
            // one of its cells.
            f.cur->active_paragraph = row;
            f.cur->active_posinpar = 0;
        } else {
            f.cur->MoveTo(cell, c.pos, false);
        }
        ASSERT_TRUE(engine.InputString(QString(QChar(c.key))));
        EXPECT_EQ(DumpBlock(f.body, DumpLevel::Attributes).toStdString(), c.after.toStdString());
        ExpectArraysSound();
        UndoAll();
    }
}

// Normally the measured range reaches five characters to each side of the typed text, cut to the
// paragraph. An x at 10 gives 10 - 5 = 5 to 11 + 5 = 16; "xy" at 2 gives 0 to 4 + 5 = 9; an x at
// 19 gives 14 to 21, the new length.
TEST_F(Typing, MeasuringRangeAroundTheCursor) {
    struct Case {
        const char* name;
        int pos;
        QString input;
        bool wholePar;
        int from, to;
    };
    const std::vector<Case> cases = {
        {"in the middle", 10, "x", false, 5, 16},
        {"near the start", 2, "xy", false, 0, 9},
        {"near the end", 19, "x", false, 14, 21},
        {"the whole paragraph when asked", 10, "x", true, 0, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.body->Clear(true);
        // The second paragraph is needed: typing into an only paragraph asks for a full reformat,
        // as the next test shows, and the last check here expects none.
        Start({"abcdefghijklmnopqrst", "second"}, 0, c.pos);
        engine.SetEditOptions(c.wholePar ? TWPEditOptionsSet{wpDisableFastInitOnTyping}
                                         : TWPEditOptionsSet{});
        engine.InputString(c.input);
        // One input is measured once, also when it brings two characters as in the second case.
        ASSERT_EQ(engine.Measured.size(), 1u);
        EXPECT_EQ(engine.Measured[0].par, Par(0));
        EXPECT_EQ(engine.Measured[0].from, c.from);
        EXPECT_EQ(engine.Measured[0].to, c.to);
        EXPECT_EQ(engine.Count(WPMSG_Reformat), 0);
    }
}

// A character typed among others costs no more than the measuring of its paragraph. The whole
// layout is asked for when the input is a tab, line feed or return, when the paragraph was empty
// or is the only one, or when the breaker leaves a different number of lines.
TEST_F(Typing, FullReformatRequests) {
    struct Case {
        const char* name;
        QStringList pars;
        int par, pos;
        QString input;
        std::function<void(TParagraph*)> hook; // nullptr: no breaker
        bool full;
    };
    // Asks for the line one past the last, so the count differs before and after the hook. The
    // case with the empty hook keeps the count, which shows that the change is the reason and not
    // the mere presence of a breaker.
    const auto changesLines = [](TParagraph* p) { p->MakeLine(p->LineCount()); };
    const std::vector<Case> cases = {
        {"plain character", {"ab", "cd"}, 0, 1, "x", nullptr, false},
        {"into an empty paragraph", {"", "cd"}, 0, 0, "x", nullptr, true},
        {"tab", {"ab", "cd"}, 0, 1, "\t", nullptr, true},
        {"the only paragraph", {"ab"}, 0, 1, "x", nullptr, true},
        {"line feed", {"ab", "cd"}, 0, 1, "x\ny", nullptr, true},
        {"return", {"ab", "cd"}, 0, 1, QString(QChar(13)), nullptr, true},
        {"changed line count", {"ab", "cd"}, 0, 1, "x", changesLines, true},
        {"same line count", {"ab", "cd"}, 0, 1, "x", [](TParagraph*) {}, false},
        {"backspace with a changed line count",
         {"ab", "cd"},
         0,
         1,
         QString(QChar(8)),
         changesLines,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.body->Clear(true);
        if (c.hook)
            ReformatParagraphHook() = [&](TParagraph* p, bool, int32_t, int32_t) {
                c.hook(p);
                return 0;
            };
        else
            ReformatParagraphHook() = nullptr;
        Start(c.pars, c.par, c.pos);
        engine.InputString(c.input);
        EXPECT_EQ(engine.Count(WPMSG_Reformat), c.full ? 1 : 0);
        // The test never resets this flag itself. The case "same line count" expects it to be
        // false right after cases that raised it, so a request must not leak from one input into
        // the next.
        EXPECT_EQ(engine._NeedFullReformat, c.full);
    }
    // The hook refers to the loop's current case, so it has to go before anything else is typed.
    ReformatParagraphHook() = nullptr;
    // A measuring that moves the paragraph's left padding (a number grown
    // wider, say) asks for the whole layout; one that keeps it does not.
    for (const int32_t grow : {0, 12}) {
        SCOPED_TRACE(grow);
        f.body->Clear(true);
        ReformatParagraphHook() = [](TParagraph*, bool, int32_t, int32_t) { return 0; };
        // The padding is set in both rounds, with 0 to the value it already had. So it is the
        // changed value that triggers the request and not the call.
        engine.AfterMeasure = [grow](TParagraph* p) { p->SetPaddingL(p->PaddingL() + grow); };
        Start({"ab", "cd"}, 0, 1);
        engine.InputString(QStringLiteral("x"));
        engine.AfterMeasure = nullptr;
        EXPECT_EQ(engine.Count(WPMSG_Reformat), grow ? 1 : 0);
        EXPECT_EQ(engine._NeedFullReformat, grow != 0);
    }
    ReformatParagraphHook() = nullptr;
}

// The layout's own breaker causes one request for each of the two characters, whereas the hook
// above that leaves the lines alone causes none.
TEST_F(Typing, TheLayoutsBreakerAsksForAFullReformatForEveryCharacter) {
    InstallLineBreaker();
    Start({"ab", "cd"}, 0, 1);
    for (QString k : {QString("x"), QString("y")})
        engine.InputString(k);
    EXPECT_EQ(engine.Count(WPMSG_Reformat), 2);
    RemoveLineBreaker();
    // Checked here because the guard's later restoring would hide a breaker left in the slot.
    EXPECT_FALSE(ReformatParagraphHook());
}

// The handler throws in the middle of an input in the second paragraph. Afterwards a full reformat
// has been requested, the cursor stands at the start of the first paragraph and no undo level is
// left open, so work can go on.
TEST_F(Typing, AnExceptionResetsTheCursorAndClosesTheUndoLevel) {
    Start({"first", "ab"}, 1, 1);
    // Recording is off on the body before the input. Since the text can be undone afterwards all
    // the same, the engine has to switch it on for the call, and the check below shows that the
    // old value returns despite the exception.
    f.body->SetActivateUNDO(false);
    engine.FBeforeInitializePar = [](void*, TWPRTFEngineBasis*, TWPRTFDataBlock*, TParagraph*) {
        throw std::runtime_error("handler");
    };
    EXPECT_THROW(engine.InputString("x"), std::runtime_error);
    engine.FBeforeInitializePar = nullptr;
    EXPECT_EQ(engine.Count(WPMSG_Reformat), 1);
    EXPECT_EQ(f.cur->active_paragraph, Par(0));
    EXPECT_EQ(f.cur->active_posinpar, 0);
    EXPECT_FALSE(f.body->ActivateUNDO());
    EXPECT_EQ(f.doc.FUndoLevel, 0);
    // The text went in before the measuring failed; undo takes it out.
    EXPECT_EQ(Texts(), "first|axb");
    UndoAll();
}

// A syntax highlighter that records its hooks.
class HookSyntax : public TWPAbstractCustomSyntax {
public:
    // Hooks that are of no interest here do nothing, and CalcAttr hands the attribute back
    // unchanged, so this highlighter never alters the formatting it watches.
    void Init(TWPRTFEngineBasis*) override {}
    void PreProcess(TWPRTFDataBlock*) override {}
    void PostProcess(TWPRTFDataBlock*) override {}
    void StartPar(TParagraph*) override {}
    void NextChar(TParagraph*, int32_t) override {}
    void EndPar(TParagraph*) override {}
    uint32_t CalcAttr(uint32_t Attr, TParagraph*) override { return Attr; }
    void BeforeInput(TWPRTFEngineBasis*) override { Log << "before"; }
    void AfterInput(TWPRTFEngineBasis*) override { Log << "after"; }
    // A null paragraph means the whole text. The result tells the engine whether the paragraph has
    // to be measured again and is set by the test through MeasureAgain.
    bool Reformat(TWPRTFEngineBasis*, TParagraph* par) override {
        Log << (par ? "reformat " + par->Text() : QStringLiteral("reformat all"));
        return MeasureAgain;
    }
    QStringList Log;
    bool MeasureAgain = false;
};

// Typed text is only bracketed by BeforeInput and AfterInput. Reformat joins in after a deletion,
// with the paragraph concerned, and on ReformatAll, with null.
TEST_F(Typing, SyntaxHighlighterHooks) {
    HookSyntax syntax;
    engine._AbstractCustomSyntax = &syntax;
    Start({"abc", "d"}, 0, 3);
    engine.InputString("x");
    EXPECT_EQ(syntax.Log.join(u','), "before,after");
    EXPECT_EQ(engine.Count(WPMSG_Reformat), 0);

    // Its flag asks for the full reformat.
    syntax.Log.clear();
    // Raised on the highlighter, not on the engine; the same kind of input that caused no request
    // just before must now cause one.
    syntax._NeedFullReformat = true;
    engine.InputString("y");
    EXPECT_EQ(engine.Count(WPMSG_Reformat), 1);
    syntax._NeedFullReformat = false;

    // After a deletion it may ask for the paragraph to be measured again.
    for (bool again : {false, true}) {
        syntax.Log.clear();
        syntax.MeasureAgain = again;
        // The letters typed above left their entries, and the count of 0 or 1 below is only
        // meaningful from an empty list.
        engine.Measured.clear();
        engine.InputString(QString(QChar(8)));
        // The paragraph's text is read after the key, so the match also shows that Reformat ran
        // once the character was gone: it logs "abcx" in the first round and "abc" in the second.
        EXPECT_EQ(syntax.Log.join(u','), "before,reformat " + Par(0)->Text() + ",after");
        EXPECT_EQ(engine.Measured.size(), again ? 1u : 0u);
    }

    // Also an input that fails closes the hooks.
    syntax.Log.clear();
    engine.FBeforeInitializePar = [](void*, TWPRTFEngineBasis*, TWPRTFDataBlock*, TParagraph*) {
        throw std::runtime_error("handler");
    };
    EXPECT_THROW(engine.InputString("z"), std::runtime_error);
    engine.FBeforeInitializePar = nullptr;
    EXPECT_EQ(syntax.Log.join(u','), "before,after");

    syntax.Log.clear();
    engine.ReformatAll(false, false);
    EXPECT_EQ(syntax.Log.join(u','), "reformat all");
    // The highlighter is a local variable of the test while the engine lives on until the fixture
    // is torn down, so the pointer is withdrawn here.
    engine._AbstractCustomSyntax = nullptr;
}

// Two inputs fail at the delete key, one with it as the first character and one after a q has gone
// in. In both cases the lock of the display, the undo level, the undo lock and the body's undo
// switch must be back where they were.
TEST_F(Typing, AHandlerThatThrowsLeavesTheGuardsAsTheyWere) {
    TParagraph* p = f.AddPar("a");
    p->AppendNewObjectPair(wpobjHyperlink, "xy", 0);
    Enter(0, 1);
    engine.OnTextObjectDelete = [](void*, TWPTextObj*, bool&) {
        throw std::runtime_error("handler");
    };
    for (const QString& key : {QString(QChar(127)), QString("q") + QChar(127)}) {
        EXPECT_THROW(engine.InputString(key), std::runtime_error);
        EXPECT_FALSE(engine.LockGUI);
        EXPECT_EQ(f.doc.FUndoLevel, 0);
        EXPECT_FALSE(f.doc.UndoLocked());
        EXPECT_FALSE(f.body->ActivateUNDO());
        // An input that fails may leave the cursor elsewhere, so it is put back in front of the
        // opening object, where the next delete key meets the handler again.
        f.cur->MoveTo(Par(0), 1, false);
    }
    engine.OnTextObjectDelete = nullptr;
    // What went in before the failing key stays until undone.
    EXPECT_EQ(WithObjects(Par(0)).toStdString(), "aq[xy]");
    UndoAll();
}

// The third argument of InputString is the code page of the text. 1251 gives the new character
// charset 204 and 1253 gives 161, while 0 leaves it without a charset.
TEST_F(Typing, ACodePageChoosesTheCharsetOfTypedText) {
    struct Case {
        int codePage;
        bool hasCharset;
        int charset;
    };
    for (const Case& c : std::vector<Case>{{1251, true, 204}, {1253, true, 161}, {0, false, 0}}) {
        SCOPED_TRACE(c.codePage);
        f.body->Clear(true);
        Start({"ab"}, 0, 2);
        // Clears the writing attributes, so that the charset chosen in one case cannot reach the
        // text of the next; the last case expects none.
        f.doc.DefaultAttr()->Clear();
        engine.InputString("x", true, c.codePage);
        TWPCharAttr a;
        f.doc.RTFProps()->Attributes()->GetCharAttr(Par(0)->CharAttr[2], a);
        EXPECT_EQ(a.HasCode(WPAT_CharCharset), c.hasCharset);
        if (c.hasCharset) {
            EXPECT_EQ(a.Value(WPAT_CharCharset), c.charset);
        }
    }
    // The engine remembers the last code page together with its charset. The final input with 0
    // does not touch the pair, so the values of the case before it remain.
    EXPECT_EQ(engine.pre_codepage, 1253);
    EXPECT_EQ(engine.pre_charset, 161);
}

// Waiting text is typed ahead of the argument, "xy" before "z", and the buffer is emptied so that
// the next input does not bring it again.
TEST_F(Typing, InputBufferGoesFirst) {
    Start({"ab"}, 0, 2);
    engine._InputBuffer = "xy";
    engine.InputString("z");
    EXPECT_EQ(Texts(), "abxyz");
    EXPECT_TRUE(engine._InputBuffer.isEmpty());
    ExpectArraysSound();
}

// Position 3 lies between N and A, inside the field, so the handler is asked. Setting abort drops
// the whole text and makes InputString return false; otherwise the text as changed by the handler
// goes in, so q arrives as Q.
TEST_F(Typing, EditFieldCheckMayChangeOrRefuseTheText) {
    TParagraph* p = f.AddPar("a");
    p->AppendNewObjectPair(wpobjMergeField, "NAME", 0);
    Enter(0, 3);
    engine.OnEditFieldCheckInputString = [](void*, TWPTextObj* field, QString& text, bool& abort) {
        EXPECT_EQ(field->ObjType(), wpobjMergeField);
        if (text == "no") abort = true;
        text = text.toUpper();
    };
    EXPECT_FALSE(engine.InputString("no"));
    EXPECT_TRUE(engine.InputString("q"));
    EXPECT_EQ(WithObjects(Par(0)).toStdString(), "a[NQAME]");
}

// DeleteLast takes the character before the cursor and leaves no undo step behind. At position 0
// and behind a protected character it returns false and changes nothing.
TEST_F(Typing, DeleteLastNeedsNoUndo) {
    Start({"abc"}, 0, 3);
    EXPECT_TRUE(engine.DeleteLast());
    EXPECT_EQ(Texts(), "ab");
    EXPECT_EQ(f.cur->active_posinpar, 2);
    EXPECT_FALSE(f.doc.CanUndo());
    f.cur->MoveTo(Par(0), 0, false);
    EXPECT_FALSE(engine.DeleteLast());
    const uint32_t prot = ProtectedAttr();
    Par(0)->Append(QStringLiteral("P"), prot);
    engine.SetProtectedProp({ppProtected});
    f.cur->MoveTo(Par(0), 3, false);
    EXPECT_FALSE(engine.DeleteLast());
    EXPECT_EQ(Texts(), "abP");
    engine.SetProtectedProp({});
}

// The tab goes in as an ordinary character, so three characters at position 1 put the cursor at 4.
// The last measured range ends at 5, the new length of 2 + 3.
TEST_F(Typing, InsertWideStringTakesControlCharactersAsText) {
    Start({"ab", "cd"}, 0, 1);
    EXPECT_TRUE(engine.InsertWideString(QStringLiteral("x\ty")));
    EXPECT_EQ(Texts(), "ax\tyb|cd");
    EXPECT_EQ(f.cur->active_posinpar, 4);
    ASSERT_FALSE(engine.Measured.empty());
    EXPECT_EQ(engine.Measured.back().from, 0);
    EXPECT_EQ(engine.Measured.back().to, 5);
    ExpectArraysSound();
    UndoAll();
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// Random typing on a document with a table, a field and protected text:
// after every step the character arrays agree, every opening object has
// its closing partner and every attribute index is stored; undoing
// everything gives the starting document back.
class RandomTyping : public Typing, public ::testing::WithParamInterface<int> {};

// The test parameter seeds the generator, so a failing seed repeats the same steps on the next run
// and the step number in the trace leads to the key at fault.
TEST_P(RandomTyping, KeepsTheDocumentSound) {
    const uint32_t prot = ProtectedAttr();
    TParagraph* p0 = f.AddPar("Erste Zeile mit Text");
    p0->AppendNewObjectPair(wpobjMergeField, "NAME", 0);
    p0->Append(QStringLiteral(" danach"));
    TParagraph* p1 = f.AddPar("Geschützt: ");
    p1->Append(QStringLiteral("fest"), prot);
    p1->Append(QStringLiteral(" frei"));
    TParagraph* table = TParagraph::CreateTable(p1);
    for (int r = 0; r < 2; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        for (int c = 0; c < 2; ++c)
            row->AppendNewCell(true)->SetText(QStringLiteral("Zelle %1%2").arg(r).arg(c));
    }
    TParagraph* last = table->AppendNewPar(true);
    last->SetText("Ende");
    engine.SetProtectedProp({ppProtected});
    // Taken once the document is complete, so the dump that UndoAll compares with includes field,
    // protected text and table.
    Enter(0, 0);

    std::mt19937 rng{uint32_t(GetParam())};
    // The argument is a divisor and must be above zero. Hence a cursor position is drawn from
    // CharCount + 1 values, which also allows the end of the text and an empty paragraph, and a
    // selection is tried only with more than one character.
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const QString keys[] = {"a",
                            "xy",
                            " ",
                            "\t",
                            QString(QChar(13)),
                            QString(QChar(8)),
                            QString(QChar(127)),
                            QString(QChar(12)),
                            "Wort"};
    for (int step = 0; step < 150; ++step) {
        SCOPED_TRACE(step);
        const int what = pick(12);
        // Of twelve values two move the cursor, one selects within the current paragraph and nine
        // type a key, so selections regularly meet keys.
        if (what < 2) {
            std::vector<TParagraph*> pars;
            for (TParagraph* p = f.body->_FFirstPar(); p; p = p->Next())
                if (!p->IsTable()) pars.push_back(p);
            TParagraph* p = pars[size_t(pick(int(pars.size())))];
            f.cur->MoveTo(p, pick(p->CharCount + 1), false);
        } else if (what == 2) {
            TParagraph* p = f.cur->active_paragraph;
            if (p && p->CharCount > 1) {
                const int a = pick(p->CharCount);
                const int b = pick(p->CharCount);
                // The two draws come in any order and are sorted into start and end; equal draws
                // give an empty selection.
                f.cur->SelectFromHere(p, std::min(a, b));
                f.cur->SelectToHere(p, std::max(a, b));
            }
        } else {
            engine.InputString(keys[pick(int(std::size(keys)))]);
        }
        ExpectArraysSound();
        // Read again after each step, because typing may add attributes to the cache.
        const int32_t cacheCount = f.doc.RTFProps()->Attributes()->CacheCount();
        for (TParagraph* p = f.body->_FFirstPar(); p; p = p->Next()) {
            for (int32_t i = 0; i < p->CharCount; ++i) {
                if (size_t(i) < p->CharAttr.size()) {
                    // Only the lower 24 bits of the word are compared as the index; the upper
                    // eight are masked off first.
                    EXPECT_LT(int32_t(p->CharAttr[size_t(i)] & 0xFFFFFFu), cacheCount);
                }
                if (TWPTextObj* obj = p->GetObjectRef(i); obj && obj->IsOpening()) {
                    EXPECT_NE(obj->EndTag(), nullptr) << "an opening object lost its partner";
                }
            }
        }
        // Stops at the first bad step, so the report names the key that did the damage and not its
        // consequences.
        if (HasFailure()) break;
    }
    f.cur->HideSelection();
    UndoAll();
    ExpectArraysSound();
}

// The upper end of the range is not included: the seeds run from 1 to 60.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomTyping, ::testing::Range(1, 61));

} // namespace
} // namespace verbora
