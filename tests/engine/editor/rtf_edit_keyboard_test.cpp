/*
 * Drives a shown rich text editor with synthesized key, mouse and focus events and checks what
 * they do to the text, caret, selection, clipboard, undo list and host hooks. A test builds its
 * document with Make, puts the caret with Place and sends keys with Key or Type, which act at
 * once. Typed characters wait in an input buffer, so Pump has to run the event loop before the
 * text is compared, unless the step under test empties the buffer itself. The fixture holds one
 * editor and a borrowed pointer to its cursor, and both are replaced whenever Make runs again.
 * Further fixtures add a table of cells or switch on link detection, and long random key runs
 * compare a full dump before the keys with one after undoing everything.
 */
#include "../document/doc_fixture.h"
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/format_options.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;
using testing::UpdateLog;

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
// Not constexpr like its neighbours, because it is computed with the flag operator instead of
// being taken from one enumerator.
const Qt::KeyboardModifiers kShiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;

// Shared fixture for the keyboard tests. Make must run before any other helper, since edit and cur
// are null until then and the helpers use them without a check.
class KeyboardTest : public ::testing::Test {
protected:
    // A shown editor with these paragraphs on letter pages, formatted.
    void Make(const QStringList& pars) {
        // A second call in the same test replaces the editor, so hooks, options, paragraph
        // pointers and logs tied to the earlier one no longer apply.
        edit = ShownEditor::Make();
        // The page size is in twips, 1440 to the inch: 8.5 x 1440 = 12240 wide and 11 x 1440 =
        // 15840 high. The fixed metric device keeps line breaks independent of the fonts
        // installed.
        testing::FillAndFormat(*edit, pars, 12240, 15840, &device);
        // Fetched again on each call, because the cursor belongs to the editor just made and the
        // old pointer is stale.
        cur = edit->Memo()->Cursor();
        cur->MoveTo(Par(0), 0);
        // Lets events left from showing and filling the editor run now, so that they are not
        // counted by a log or paint counter the test attaches next.
        Pump();
    }
    // The main text of the document. Header text is a block of its own and is not reached from
    // here, so Par, Texts and ParIndex do not see it.
    TWPRTFDataBlock* Body() { return edit->Memo()->Body(); }
    TWPRTFDataCollectionBase* Doc() { return edit->GetRTData(); }
    // The n-th text paragraph (no children) in document order.
    TParagraph* Par(int n) {
        // The short circuit matters: n is counted down only at paragraphs without children, so a
        // table and its rows use up no index. With "vor" followed by a table, Par(1) is the first
        // cell.
        for (TParagraph* p = Body()->FirstPar(); p; p = p->globalnext())
            if (!p->ChildPar() && n-- == 0) return p;
        // Too large an index gives null, which most callers pass on or dereference unchecked. A
        // wrong index therefore tends to crash the test instead of failing it.
        return nullptr;
    }
    // Uses the same filter and order as Par, so entry n of the list is the text of Par(n).
    // Buffered characters that are not inserted yet do not show up.
    QStringList Texts() {
        QStringList out;
        for (TParagraph* p = Body()->FirstPar(); p; p = p->globalnext())
            if (!p->ChildPar()) out << p->Text();
        return out;
    }
    // The inverse of Par: ParIndex(Par(n)) is n.
    int ParIndex(TParagraph* par) {
        int i = 0;
        for (TParagraph* p = Body()->FirstPar(); p; p = p->globalnext())
            if (!p->ChildPar()) {
                if (p == par) return i;
                ++i;
            }
        // Reached for a paragraph with children or one outside the body, such as a header
        // paragraph.
        return -1;
    }
    // Unlike Texts, this also visits the paragraphs with children. CheckCharArrays answers with an
    // empty string when it finds nothing to report, so a failure prints its message next to the
    // text.
    void CheckArrays() {
        for (TParagraph* p = Body()->FirstPar(); p; p = p->globalnext())
            EXPECT_EQ(p->CheckCharArrays(), QString()) << p->Text().toStdString();
    }
    // One key event delivered now, as the window system would.
    void Key(int key, Qt::KeyboardModifiers mods = kNone, const QString& text = QString()) {
        // The event can live on the stack because sendEvent handles it before returning and does
        // not take ownership. For the same reason an exception from a hook reaches the calling
        // test. An empty text stands for a key that yields no character.
        QKeyEvent ev(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(edit.get(), &ev);
    }
    // Characters typed one key event each, without running the event loop.
    void Type(const QString& s, Qt::KeyboardModifiers mods = kNone) {
        for (QChar c : s) {
            // Qt's key codes for Latin letters equal the upper case character, so 'a' becomes
            // 0x41, Qt::Key_A. Tab has a code of its own outside the character range and needs the
            // special case.
            const int key = c == QLatin1Char('\t') ? int(Qt::Key_Tab) : int(c.toUpper().unicode());
            Key(key, mods, QString(c));
        }
    }
    // Drops a selection left by the previous step first, so that the next key meets a plain caret
    // and does not replace or extend old selected text.
    void Place(int par, int pos) {
        cur->HideSelection();
        cur->MoveTo(Par(par), pos);
    }
    // Gives null for a null paragraph, an index out of range or a plain character. The index may
    // be -1, which lets callers pass on the result of a failed indexOf.
    TWPTextObj* ObjectAt(TParagraph* p, int i) {
        return p && i >= 0 && i < p->CharCount && p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
    }

    // Members are destroyed in reverse order, so the editor goes before the device it measures
    // with and before the engine and layout units. Keep edit declared after these three.
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    // Borrowed from the editor and never deleted here. It is valid until the next Make.
    TWPRTFDataCursor* cur = nullptr;
};

// ---------------------------------------------------------------------------
// The main road: typed characters, the buffer and one repaint
// ---------------------------------------------------------------------------

TEST_F(KeyboardTest, TypedCharactersAppearAfterTheFlushWithOneReformatAndOneRepaint) {
    Make({QStringLiteral("Hallo")});
    // Position 5 is the end of "Hallo", so the typed characters are appended.
    Place(0, 5);
    UpdateLog log;
    // Attached after Make and Place, so the counts below cover the typing alone.
    log.Attach(*edit);
    int paints = 0;
    edit->OnPaint = [&](TWPCustomRtfEdit*) { ++paints; };

    Type(QStringLiteral("abc"));
    // Typed ahead: in the buffer, one flush on its way, nothing laid out.
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Hallo")});
    // Checked before any Pump, since the first turn of the event loop would empty the buffer.
    EXPECT_EQ(edit->Memo()->_InputBuffer, QStringLiteral("abc"));
    EXPECT_TRUE(edit->FlushPosted());
    EXPECT_EQ(paints, 0);

    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Halloabc")});
    EXPECT_TRUE(edit->Memo()->_InputBuffer.isEmpty());
    EXPECT_FALSE(edit->FlushPosted());
    // Five characters of "Hallo" plus the three typed ones.
    EXPECT_EQ(cur->active_posinpar, 8);
    // Three characters share one layout run, because the flush inserts the whole buffer at once
    // instead of laying out after each key.
    EXPECT_EQ(log.Count(WPUPD_Reformat), 1);
    EXPECT_EQ(paints, 1);
    EXPECT_TRUE(edit->Modified());
    CheckArrays();

    // A single character later on its own: its flush is posted with it.
    log.Clear();
    // The counter is the test's own and is not reset by log.Clear, so it has to go back to zero
    // separately.
    paints = 0;
    Type(QStringLiteral("!"));
    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Halloabc!")});
    EXPECT_EQ(paints, 1);
}

// A key whose text is more than one code unit (an emoji from the
// keyboard's emoji picker is a surrogate pair; a dead key that combines
// with nothing gives the accent and the letter) types all of it, in order.
TEST_F(KeyboardTest, AKeyOfSeveralCharactersTypesThemAll) {
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"surrogate pair", QString::fromUtf8("\U0001F600")},
        {"accent and letter", QStringLiteral("^x")},
        {"pair after a letter", QString::fromUtf8("a\U0001F44D")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new editor for each case, so neither text nor typing history carries over.
        Make({QStringLiteral("Hallo")});
        Place(0, 5);
        // The key code is the same in all cases. Only the event's text differs, which shows that
        // the text and not the code decides what is inserted.
        Key(Qt::Key_A, kNone, k.text);
        Pump();
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("Hallo") + k.text});
        // QString::size counts UTF-16 code units, as caret positions do: the single emoji moves
        // the caret from 5 to 7, the letter followed by an emoji from 5 to 8.
        EXPECT_EQ(cur->active_posinpar, 5 + k.text.size());
        CheckArrays();
    }
}

TEST_F(KeyboardTest, KeysThatKeepTheLineCountAreLaidOutInPlace) {
    // (A block of one paragraph is always laid out anew.)
    Make({QStringLiteral("Hallo Welt, ein Satz mit einigen Worten"), QStringLiteral("zwei")});
    // A keyboard whose code page names a charset: the writing attributes
    // take it with the first key and keep it.
    edit->Memo()->_CodePage = 1252;
    Place(0, 5);
    // The first key is typed and flushed before the log is attached, because it may change the
    // writing attributes and so cause a full layout that is not the subject here.
    Type(QStringLiteral("a"));
    Pump();
    UpdateLog log;
    log.Attach(*edit);
    // Each of the two keys gets its own flush, so both have to pass through the layout in place
    // and not just one combined insertion.
    Type(QStringLiteral("b"));
    Pump();
    Type(QStringLiteral("c"));
    Pump();
    // Zero, unlike the single paragraph tests, where a flush is expected to cause one full layout.
    EXPECT_EQ(log.Count(WPUPD_Reformat), 0);
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("Halloabc Welt, ein Satz mit einigen Worten"),
                                    QStringLiteral("zwei")}));
    EXPECT_EQ(cur->active_posinpar, 8);
    // The lines are those a full layout gives.
    auto lines = [&] {
        // Writes each line as start and length, for example "0+12", so a shifted break or a wrong
        // length shows up in a plain list comparison.
        QStringList out;
        for (const TLine& l : Par(0)->Lines)
            out << QStringLiteral("%1+%2").arg(l.CharStart).arg(l.CharPLen);
        return out;
    };
    const QStringList inPlace = lines();
    // Forces the full layout whose lines serve as the reference. The lines made in place must be
    // saved before this, since it replaces them.
    Doc()->NeedReformat(true);
    edit->ReformatAll(true, false);
    EXPECT_EQ(lines(), inPlace);
    CheckArrays();
}

TEST_F(KeyboardTest, BurstOfTwentyQueuedKeysIsOneReformatAndOneRepaint) {
    Make({QStringLiteral("Anfang"), QStringLiteral("Ende")});
    Place(0, 6);
    UpdateLog log;
    log.Attach(*edit);
    int paints = 0;
    edit->OnPaint = [&](TWPCustomRtfEdit*) { ++paints; };
    const QString burst = QStringLiteral("abcdefghijklmnopqrst");
    ASSERT_EQ(burst.size(), 20);
    // Posted and not sent, so all 20 events are waiting when the loop starts, as when keys pile up
    // behind a slow step. postEvent takes ownership, so each event has to come from new.
    for (QChar c : burst)
        QCoreApplication::postEvent(
            edit.get(),
            new QKeyEvent(QEvent::KeyPress, int(c.toUpper().unicode()), kNone, QString(c)));
    Pump();
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("Anfang") + burst, QStringLiteral("Ende")}));
    // The second paragraph keeps this from being the one-paragraph block that is always laid out
    // anew. The burst still costs exactly one full layout.
    EXPECT_EQ(log.Count(WPUPD_Reformat), 1);
    EXPECT_EQ(paints, 1);
    CheckArrays();
}

TEST_F(KeyboardTest, BufferIsInsertedBeforeKeysMouseFocusLossAndEditingCalls) {
    Make({QStringLiteral("xy")});
    struct Case {
        const char* name;
        // Run while "ab" is still buffered. Each action must insert the buffer itself before doing
        // its own work.
        std::function<void()> act;
    };
    const Case cases[] = {
        {"key without a character", [this] { Key(Qt::Key_Left); }},
        {"mouse press",
         [this] {
             // Goes to the viewport, the widget that receives mouse input in a Qt scroll area,
             // whereas the key and focus events go to the editor itself.
             QMouseEvent ev(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                            Qt::LeftButton, kNone);
             QCoreApplication::sendEvent(edit->viewport(), &ev);
         }},
        {"focus loss",
         [this] {
             QFocusEvent ev(QEvent::FocusOut, Qt::OtherFocusReason);
             QCoreApplication::sendEvent(edit.get(), &ev);
         }},
        {"editing call", [this] { edit->Changing(); }},
        {"attribute call", [this] { edit->ASet(WPAT_CharFontSize, 1200); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the start text back without a new editor, so the caret has to be placed again after
        // it.
        Par(0)->SetText(QStringLiteral("xy"));
        Place(0, 2);
        Type(QStringLiteral("ab"));
        // A precondition: had the characters been inserted already, the check after the action
        // would prove nothing.
        ASSERT_EQ(Texts(), QStringList{QStringLiteral("xy")});
        c.act();
        // Compared without a Pump in between, so it is the action and not the posted flush that
        // brought the characters into the text.
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("xyab")});
        EXPECT_TRUE(edit->Memo()->_InputBuffer.isEmpty());
        // The flush posted by Type may still be queued although the buffer is empty. It has to run
        // here, or it would reach into the next case.
        Pump();
    }
}

// ---------------------------------------------------------------------------
// The key map
// ---------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    int par, pos;
    int key;
    Qt::KeyboardModifiers mods;
    // The whole body's text after the key, one entry for each paragraph without children, so joins
    // and splits show up as a changed length.
    QStringList want;
    int wantPar, wantPos; // -1: not checked
    // Whether a selection must exist afterwards. It is compared for each row, so keys that should
    // only move are also checked for leaving none.
    bool selected;
};

TEST_F(KeyboardTest, KeyMap) {
    // Offsets used by the rows: "ab" starts at 0, "cd" at 3, "ef" at 6, and the paragraph ends at
    // 8. The second paragraph ends at 5.
    const QStringList doc{QStringLiteral("ab cd ef"), QStringLiteral("gh ij")};
    const QChar nbsp(0xA0);
    // The word deletions depend on the side of the blank. From 2, Ctrl+Delete takes 2 to 5, the
    // blank and "cd"; from 3 it takes 3 to 6, "cd" and the blank behind it. Both leave "ab ef" but
    // with different carets. Ctrl+Backspace from 5 takes only "cd" and leaves two blanks, while
    // from 6 it takes "cd" with its blank.
    const KeyCase cases[] = {
        {"Right", 0, 0, Qt::Key_Right, kNone, doc, 0, 1, false},
        {"Left", 0, 2, Qt::Key_Left, kNone, doc, 0, 1, false},
        {"Right at the paragraph end", 0, 8, Qt::Key_Right, kNone, doc, 1, 0, false},
        {"Ctrl+Right: next word", 0, 0, Qt::Key_Right, kCtrl, doc, 0, 3, false},
        {"Ctrl+Left: word start", 0, 5, Qt::Key_Left, kCtrl, doc, 0, 3, false},
        {"Shift+Right selects", 0, 0, Qt::Key_Right, kShift, doc, 0, 1, true},
        {"Shift+Ctrl+Left selects a word", 0, 5, Qt::Key_Left, kShiftCtrl, doc, 0, 3, true},
        {"Down", 0, 2, Qt::Key_Down, kNone, doc, 1, -1, false},
        {"Up", 1, 2, Qt::Key_Up, kNone, doc, 0, -1, false},
        {"Shift+Down selects", 0, 2, Qt::Key_Down, kShift, doc, 1, -1, true},
        {"Home", 0, 5, Qt::Key_Home, kNone, doc, 0, 0, false},
        {"End", 0, 2, Qt::Key_End, kNone, doc, 0, 8, false},
        {"Shift+End selects", 0, 2, Qt::Key_End, kShift, doc, 0, 8, true},
        {"Ctrl+Home", 1, 3, Qt::Key_Home, kCtrl, doc, 0, 0, false},
        {"Ctrl+End", 0, 0, Qt::Key_End, kCtrl, doc, 1, 5, false},
        {"Alt+Home does nothing", 0, 5, Qt::Key_Home, kAlt, doc, 0, 5, false},
        {"Alt+End does nothing", 0, 5, Qt::Key_End, kAlt, doc, 0, 5, false},
        {"Shift+Ctrl+End at the start selects all", 0, 0, Qt::Key_End, kShiftCtrl, doc, -1, -1,
         true},
        {"Shift+Ctrl+Home at the end selects all", 1, 5, Qt::Key_Home, kShiftCtrl, doc, -1, -1,
         true},
        {"Ctrl+A selects all", 0, 3, Qt::Key_A, kCtrl, doc, -1, -1, true},
        {"Delete", 0, 0, Qt::Key_Delete, kNone, {QStringLiteral("b cd ef"), doc[1]}, 0, 0, false},
        {"Delete at the end joins",
         0,
         8,
         Qt::Key_Delete,
         kNone,
         {QStringLiteral("ab cd efgh ij")},
         0,
         8,
         false},
        {"Shift+Delete without a selection", 0, 0, Qt::Key_Delete, kShift, doc, 0, 0, false},
        {"Ctrl+Delete after a word: blank and next word",
         0,
         2,
         Qt::Key_Delete,
         kCtrl,
         {QStringLiteral("ab ef"), doc[1]},
         0,
         2,
         false},
        {"Ctrl+Delete at a word start: word and its blanks",
         0,
         3,
         Qt::Key_Delete,
         kCtrl,
         {QStringLiteral("ab ef"), doc[1]},
         0,
         3,
         false},
        {"Ctrl+Delete at the paragraph end joins",
         0,
         8,
         Qt::Key_Delete,
         kCtrl,
         {QStringLiteral("ab cd efgh ij")},
         0,
         8,
         false},
        {"Ctrl+Backspace after a word",
         0,
         5,
         Qt::Key_Backspace,
         kCtrl,
         {QStringLiteral("ab  ef"), doc[1]},
         0,
         3,
         false},
        {"Ctrl+Backspace after a blank",
         0,
         6,
         Qt::Key_Backspace,
         kCtrl,
         {QStringLiteral("ab ef"), doc[1]},
         0,
         3,
         false},
        {"Backspace",
         0,
         2,
         Qt::Key_Backspace,
         kNone,
         {QStringLiteral("a cd ef"), doc[1]},
         0,
         1,
         false},
        {"Backspace at a paragraph start joins",
         1,
         0,
         Qt::Key_Backspace,
         kNone,
         {QStringLiteral("ab cd efgh ij")},
         0,
         8,
         false},
        {"Enter",
         0,
         2,
         Qt::Key_Return,
         kNone,
         {QStringLiteral("ab"), QStringLiteral(" cd ef"), doc[1]},
         1,
         0,
         false},
        {"Shift+Enter: line break",
         0,
         2,
         Qt::Key_Return,
         kShift,
         {QStringLiteral("ab\n cd ef"), doc[1]},
         0,
         3,
         false},
        {"Shift+Space: one blank",
         0,
         2,
         Qt::Key_Space,
         kShift,
         {QStringLiteral("ab  cd ef"), doc[1]},
         0,
         3,
         false},
        {"Shift+Ctrl+Space: no-break space",
         0,
         2,
         Qt::Key_Space,
         kShiftCtrl,
         {QStringLiteral("ab") + nbsp + QStringLiteral(" cd ef"), doc[1]},
         0,
         3,
         false},
        {"Ctrl+Space inserts nothing", 0, 2, Qt::Key_Space, kCtrl, doc, 0, 2, false},
        {"Tab types a tab",
         0,
         2,
         Qt::Key_Tab,
         kNone,
         {QStringLiteral("ab\t cd ef"), doc[1]},
         0,
         3,
         false},
        {"Ctrl+PgDn keeps the cursor", 0, 2, Qt::Key_PageDown, kCtrl, doc, 0, 2, false},
        {"Escape in the body", 0, 2, Qt::Key_Escape, kNone, doc, 0, 2, false},
    };
    Make(doc);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows change the text, so each begins with a rebuilt body. FirstPar is used right
        // afterwards, so this call has to leave one paragraph standing.
        Body()->Clear(true);
        Body()->FirstPar()->SetText(doc[0]);
        Body()->AppendNewPar(true)->SetText(doc[1]);
        // The text was set on the paragraphs directly and not through the editor. Up, Down, Home
        // and End need lines, so the layout is brought up to date before the key.
        Doc()->NeedReformat(true);
        edit->ReformatAll(true, false);
        Place(c.par, c.pos);
        // Only the space rows rely on a character in the event. The other keys are recognised by
        // their code alone, Enter and Tab included.
        const QString text = c.key == Qt::Key_Space ? QStringLiteral(" ") : QString();
        Key(c.key, c.mods, text);
        Pump();
        EXPECT_EQ(Texts(), c.want);
        // A row gives -1 where the place depends on the layout or, for select all, on which end of
        // the selection is the active one.
        if (c.wantPar >= 0) {
            EXPECT_EQ(ParIndex(cur->active_paragraph), c.wantPar);
        }
        if (c.wantPos >= 0) {
            EXPECT_EQ(cur->active_posinpar, c.wantPos);
        }
        EXPECT_EQ(cur->IsSelected(), c.selected);
        CheckArrays();
    }
}

// An emoji outside the basic plane is two code units in the text, but one
// character for the keys: the caret steps over both, a selection of one
// character takes both, Delete and Backspace take both. Before, half of it
// was left behind (a broken character in the text and in every file).
TEST_F(KeyboardTest, AnEmojiIsOneCharacterForTheKeys) {
    const QString emoji = QString::fromUtf8("\U0001F600");
    // The emoji takes positions 2 and 3, so 2 is before it, 4 is behind it and 3 lies between its
    // two halves. The paragraph has six code units.
    const QStringList doc{QStringLiteral("ab") + emoji + QStringLiteral("cd")};
    const QStringList gone{QStringLiteral("abcd")};
    // The last row starts at 3, a place the arrow keys would not stop at. Delete there must take
    // the half before the caret as well, which is why the caret ends at 2.
    const KeyCase cases[] = {
        {"Right before it", 0, 2, Qt::Key_Right, kNone, doc, 0, 4, false},
        {"Left after it", 0, 4, Qt::Key_Left, kNone, doc, 0, 2, false},
        {"Shift+Right selects it", 0, 2, Qt::Key_Right, kShift, doc, 0, 4, true},
        {"Delete before it", 0, 2, Qt::Key_Delete, kNone, gone, 0, 2, false},
        {"Backspace after it", 0, 4, Qt::Key_Backspace, kNone, gone, 0, 2, false},
        {"Delete inside it", 0, 3, Qt::Key_Delete, kNone, gone, 0, 2, false},
    };
    Make(doc);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Body()->Clear(true);
        Body()->FirstPar()->SetText(doc[0]);
        Doc()->NeedReformat(true);
        edit->ReformatAll(true, false);
        Place(c.par, c.pos);
        Key(c.key, c.mods);
        Pump();
        EXPECT_EQ(Texts(), c.want);
        // No row uses -1 here, so the position is compared without the guard the larger key table
        // needs.
        EXPECT_EQ(cur->active_posinpar, c.wantPos);
        EXPECT_EQ(cur->IsSelected(), c.selected);
        if (c.selected) EXPECT_EQ(edit->SelText(), emoji);
        CheckArrays();
    }
}

TEST_F(KeyboardTest, ArrowsSwapInRightToLeftDocumentsOnlyWithTheOption) {
    Make({QStringLiteral("abcdef")});
    // The caret starts at 3, so 2 means one step back and 4 one step forward. Only with both flags
    // set does Left go forward and Right go back; either flag alone changes nothing.
    struct Case {
        bool rtl, swap;
        int key;
        int want;
    } cases[] = {
        {false, false, Qt::Key_Left, 2}, {true, false, Qt::Key_Left, 2},
        {false, true, Qt::Key_Left, 2},  {true, true, Qt::Key_Left, 4},
        {true, true, Qt::Key_Right, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rtl) + ::testing::PrintToString(c.swap));
        // The current options are read, changed in one point and written back, so the document's
        // other format options stay as they were.
        TWPFormatOptions f = Doc()->FormatOptions();
        if (c.rtl)
            f.insert(wpWriteRightToLeft);
        else
            f.erase(wpWriteRightToLeft);
        Doc()->SetFormatOptions(f);
        // This replaces the whole set. The empty set is needed to take the option away again after
        // a case that had it.
        edit->Memo()->SetEditOptionsEx2(c.swap ? TWPEditOptionsEx2{wpSwapCursorKeysInRTLMode}
                                               : TWPEditOptionsEx2{});
        Place(0, 3);
        Key(c.key);
        // Compared without a Pump, since an arrow key moves the caret while its event is being
        // handled.
        EXPECT_EQ(cur->active_posinpar, c.want);
    }
}

TEST_F(KeyboardTest, CursorMovesWriteAHistoryBarrier) {
    Make({QStringLiteral("abc")});
    Place(0, 3);
    Type(QStringLiteral("xy"));
    Pump();
    // Asking for ten characters gives only the two that were typed: "abc" was set as text and
    // never entered the history.
    EXPECT_EQ(edit->GetHistoryChars(10), QStringLiteral("xy"));
    Key(Qt::Key_Left);
    // The barrier hides what was typed before the move, so word detection cannot join characters
    // that are not next to each other in the text.
    EXPECT_EQ(edit->GetHistoryChars(10), QString());
    Type(QStringLiteral("z"));
    // Read before the Pump: a character enters the history with its key and not with the later
    // flush.
    EXPECT_EQ(edit->GetHistoryChars(10), QStringLiteral("z"));
    Pump();
    // Left moved the caret from 5 to 4, between "x" and "y", which is where "z" lands.
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("abcxzy")});
}

TEST_F(KeyboardTest, InsertTogglesOverwriteAndAlwaysInsertOnlyLetsItBeLeft) {
    Make({QStringLiteral("abcd")});
    // From position 1, "XY" replaces "b" and "c". The "d" behind them must survive, and the length
    // stays four.
    Place(0, 1);
    Key(Qt::Key_Insert);
    EXPECT_FALSE(cur->Inserting());
    Type(QStringLiteral("XY"));
    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("aXYd")});
    Key(Qt::Key_Insert);
    EXPECT_TRUE(cur->Inserting());

    // Adds to the options already set and does not replace them. The editor is in insert mode at
    // this point.
    edit->SetEditOptions(edit->EditOptions() | TWPEditOptionsSet{wpAlwaysInsert});
    Key(Qt::Key_Insert);
    EXPECT_TRUE(cur->Inserting()); // cannot be entered
    // Overwrite mode is set on the cursor directly, because the key refuses to enter it while the
    // option is on.
    cur->SetInserting(false);
    Key(Qt::Key_Insert);
    EXPECT_TRUE(cur->Inserting()); // can be left
}

TEST_F(KeyboardTest, UndoAndRedoHotkeys) {
    Make({QStringLiteral("ab")});
    // Recording and hotkeys are separate switches for both undo and redo. The later cases leave
    // some out to show what each one governs.
    const TWPEditOptionsSet all = {wpActivateUndo, wpActivateUndoHotkey, wpActivateRedoHotkey,
                                   wpActivateRedo};
    struct Case {
        const char* name;
        TWPEditOptionsSet options;
        int undoKey;
        Qt::KeyboardModifiers undoMods;
        int redoKey;
        Qt::KeyboardModifiers redoMods;
        // Expected effect of the two keys. When the undo key does nothing, the redo key has
        // nothing to bring back either.
        bool undoes;
        bool redoes;
    } cases[] = {
        {"Ctrl+Z, Ctrl+Y", all, Qt::Key_Z, kCtrl, Qt::Key_Y, kCtrl, true, true},
        {"Ctrl+Z, Shift+Ctrl+Z", all, Qt::Key_Z, kCtrl, Qt::Key_Z, kShiftCtrl, true, true},
        {"Alt+Backspace, Alt+Shift+Backspace", all, Qt::Key_Backspace, kAlt, Qt::Key_Backspace,
         kAlt | kShift, true, true},
        // Undo records nothing for redo unless asked to, whatever the
        // document was told before.
        {"without redo recording",
         {wpActivateUndo, wpActivateUndoHotkey, wpActivateRedoHotkey},
         Qt::Key_Z,
         kCtrl,
         Qt::Key_Y,
         kCtrl,
         true,
         false},
        {"without the hotkey options",
         {wpActivateUndo, wpActivateRedo},
         Qt::Key_Z,
         kCtrl,
         Qt::Key_Y,
         kCtrl,
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Par(0)->SetText(QStringLiteral("ab"));
        // Removes what earlier cases recorded, so the undo key can only take back the change made
        // below.
        Doc()->UndoClear();
        edit->SetEditOptions(c.options);
        // One recorded change of the paragraph.
        Doc()->_ActivateRedo = true;
        // The paragraph has to be saved before it is changed: "ab" is what undo brings back, and
        // saving after the next line would record "abcd".
        Doc()->UndoBufferSaveTo(Par(0), wpuReplaceParText, wputInput);
        Par(0)->SetText(QStringLiteral("abcd"));
        Doc()->AlwaysNewUndolevel();
        Place(0, 2);
        // Placing the caret must not have disturbed the recorded change before the key is pressed.
        ASSERT_EQ(Texts(), QStringList{QStringLiteral("abcd")});
        Key(c.undoKey, c.undoMods);
        Pump();
        const QString afterUndo = c.undoes ? QStringLiteral("ab") : QStringLiteral("abcd");
        EXPECT_EQ(Texts(), QStringList{afterUndo});
        Key(c.redoKey, c.redoMods);
        Pump();
        // Where redo is not expected, the text must stay exactly as the undo key left it, which is
        // "ab" or the untouched "abcd".
        EXPECT_EQ(Texts(), QStringList{c.redoes ? QStringLiteral("abcd") : afterUndo});
        CheckArrays();
    }
}

TEST_F(KeyboardTest, CtrlEnterBreaksThePageInTheBodyAndTheParagraphInAHeader) {
    Make({QStringLiteral("abcd")});
    Place(0, 2);
    Key(Qt::Key_Return, kCtrl);
    Pump();
    ASSERT_EQ(Texts(), (QStringList{QStringLiteral("ab"), QStringLiteral("cd")}));
    // The break is stored as a property of the second paragraph, the one that starts the new page,
    // and not as a character in the text.
    EXPECT_TRUE(Par(1)->prop.contains(paprNewPage));

    TWPRTFDataBlock* header = Doc()->Get(wpIsHeader, wpraOnAllPages, QString());
    ASSERT_NE(header, nullptr);
    header->FirstPar()->SetText(QStringLiteral("kopf"));
    // The cursor has to be switched to the header block before it can be moved to one of that
    // block's paragraphs.
    cur->SetRTFData(header);
    cur->MoveTo(header->FirstPar(), 2);
    Key(Qt::Key_Return, kCtrl);
    Pump();
    // Asserted because the following lines dereference the new paragraph. Texts would not help
    // here, as it walks the body only.
    ASSERT_NE(header->FirstPar()->NextPar(), nullptr);
    EXPECT_EQ(header->FirstPar()->Text(), QStringLiteral("ko"));
    EXPECT_FALSE(header->FirstPar()->NextPar()->prop.contains(paprNewPage));

    // Escape leaves the header for the body.
    Key(Qt::Key_Escape);
    // The caret was in the header until now, so this also shows that the Ctrl+Enter before it did
    // not leave the block.
    EXPECT_EQ(cur->RTFData(), Body());
}

TEST_F(KeyboardTest, EnterFoldsAReportGroupOnlyInAReadOnlyEditorWithBandPainting) {
    struct Case {
        const char* name;
        bool readonly;
        bool bandPainting;
        bool folds;
    } cases[] = {
        {"read-only with band painting", true, true, true},
        {"read-only without band painting", true, false, false},
        {"editable", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make({QStringLiteral("Gruppe"), QStringLiteral("Text")});
        // Kept as a pointer and not looked up again after the key, because Enter in the editable
        // case may split the paragraph.
        TParagraph* group = Par(0);
        group->SetParagraphType(wpIsReportGroup);
        if (c.bandPainting)
            Doc()->_InternalPaintBand = [](TWPRTFEngineBasis*, kesto::platform::Canvas*,
                                           TParagraph*, QRect, int32_t, int32_t) {};
        edit->SetReadonly(c.readonly);
        Place(0, 2);
        Key(Qt::Key_Return);
        Pump();
        // Both conditions are needed: being read-only without a paint function does not fold, and
        // neither does an editable document that has one.
        EXPECT_EQ(group->prop.contains(paprIsCollapsed), c.folds);
        if (c.folds) {
            // The next Enter unfolds it; the text stays as it was.
            Key(Qt::Key_Return);
            Pump();
            EXPECT_FALSE(group->prop.contains(paprIsCollapsed));
            EXPECT_EQ(Texts(), (QStringList{"Gruppe", "Text"}));
        }
        // Takes the paint function away and makes the editor writable again before the next case
        // builds its own.
        Doc()->_InternalPaintBand = nullptr;
        edit->SetReadonly(false);
    }
}

TEST_F(KeyboardTest, TabChangesTheNumberingLevelAtTheStartOfANumberedParagraph) {
    Make({QStringLiteral("Punkt")});
    // Tab raises the level and Shift+Tab lowers it, within 1 to 9: 3 becomes 4 and 2 becomes 1,
    // while 9 and 1 stay where they are. Even at a limit the key is used up and no tab is typed.
    struct Case {
        int level;
        Qt::KeyboardModifiers mods;
        int pos;
        int wantLevel;
        QString wantText;
    } cases[] = {
        {3, kNone, 0, 4, QStringLiteral("Punkt")},   {9, kNone, 0, 9, QStringLiteral("Punkt")},
        {2, kShift, 0, 1, QStringLiteral("Punkt")},  {1, kShift, 0, 1, QStringLiteral("Punkt")},
        {3, kNone, 2, 3, QStringLiteral("Pu\tnkt")}, // not at the start: a tab
    };
    for (const Case& c : cases) {
        // Level and position in one number, so level 3 at position 2 is reported as 302.
        SCOPED_TRACE(c.level * 100 + c.pos);
        Par(0)->SetText(QStringLiteral("Punkt"));
        // The level is set again for each case, because the case before may have changed it.
        Par(0)->ASet(WPAT_NumberLevel, c.level);
        Place(0, c.pos);
        Key(Qt::Key_Tab, c.mods);
        Pump();
        EXPECT_EQ(Par(0)->AGetDef(WPAT_NumberLevel, 0), c.wantLevel);
        EXPECT_EQ(Texts(), QStringList{c.wantText});
    }
    // The option leaves the level alone and types the tab.
    edit->Memo()->SetEditOptionsEx2({wpTABDoesNotChangeNumlevel});
    Par(0)->SetText(QStringLiteral("Punkt"));
    Par(0)->ASet(WPAT_NumberLevel, 3);
    Place(0, 0);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Par(0)->AGetDef(WPAT_NumberLevel, 0), 3);
    // Read without a Pump, so the tab has to be in the text as soon as the key returns instead of
    // waiting in the buffer.
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("\tPunkt")});
}

TEST_F(KeyboardTest, KeysThatOnlyAskTheHost) {
    Make({QStringLiteral("abc")});
    UpdateLog log;
    log.Attach(*edit);
    Key(Qt::Key_Space, kCtrl, QStringLiteral(" "));
    Key(Qt::Key_Backtab, kShiftCtrl);
    Pump();
    // The two keys lead to one notification for each of these codes, and the text stays unchanged.
    // The space event carries a blank as its text, which must not be inserted.
    EXPECT_EQ(log.Count(50), 1);
    EXPECT_EQ(log.Count(51), 1);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("abc")});
}

TEST_F(KeyboardTest, CtrlMinusTogglesTheHyphenationPointWithHyphenationOn) {
    Make({QStringLiteral("Silbentrennung")});
    // One flag in the upper byte of a character's attribute word. Toggling it changes no text.
    constexpr uint32_t kHyphen = 1u << 24;
    Place(0, 6);
    // Gives 0 when the attribute array is shorter than the index, so a character without an entry
    // counts as having no flags.
    auto word = [this](int i) {
        TParagraph* p = Par(0);
        return size_t(i) < p->CharAttr.size() ? p->CharAttr[size_t(i)] : 0u;
    };
    // The caret is at 6, before the "t" of "trennung". The flag is kept on the character behind
    // the caret, which is the one read here.
    Key(Qt::Key_Minus, kCtrl);
    EXPECT_EQ(word(6) & kHyphen, 0u); // option off

    Doc()->SetFormatOptions(Doc()->FormatOptions() | TWPFormatOptions{wpUseHyphenation});
    Key(Qt::Key_Minus, kCtrl);
    EXPECT_NE(word(6) & kHyphen, 0u);
    // The minus of the number pad arrives with an extra modifier and has to be treated the same.
    // It toggles the flag set by the line before.
    Key(Qt::Key_Minus, kCtrl | Qt::KeypadModifier);
    EXPECT_EQ(word(6) & kHyphen, 0u);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Silbentrennung")});
}

TEST_F(KeyboardTest, PageKeysWithCtrlOnlyScroll) {
    // Two hundred one-line paragraphs, so that there is text left to scroll to and to move into.
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("Zeile %1").arg(i);
    Make(many);
    Place(0, 2);
    const int32_t top = edit->Memo()->TopOffset();
    Key(Qt::Key_PageDown, kCtrl);
    // Only the view moves: the offset grows while the caret stays in its paragraph and at its
    // position.
    EXPECT_GT(edit->Memo()->TopOffset(), top);
    EXPECT_EQ(ParIndex(cur->active_paragraph), 0);
    EXPECT_EQ(cur->active_posinpar, 2);
    Key(Qt::Key_PageDown);
    // The counterpart: without Ctrl the caret itself moves down, away from the first paragraph.
    EXPECT_GT(ParIndex(cur->active_paragraph), 0);
}

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

class TableKeyboardTest : public KeyboardTest {
protected:
    // "vor", a table of 2 x 2 cells "00".."11", "nach".
    void MakeTable() {
        // Builds a whole new editor, so options set before this call are gone. Tests that call it
        // in a loop set their options afterwards.
        Make({QStringLiteral("vor"), QStringLiteral("nach")});
        // The table goes in behind "vor". Counted without the table and its rows, the paragraphs
        // are 0 "vor", 1 to 4 the cells row by row, and 5 "nach".
        TParagraph* table = TParagraph::CreateTable(Body()->FirstPar());
        for (int r = 0; r < 2; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            for (int k = 0; k < 2; ++k)
                row->AppendNewCell(true)->SetText(QStringLiteral("%1%2").arg(r).arg(k));
        }
        // The table was built on the paragraphs directly, so a full layout is needed before keys
        // move through it.
        Doc()->NeedReformat(true);
        edit->ReformatAll(true, false);
        tablePar = table;
    }
    // Set by MakeTable and valid until its next call, which destroys the document it points into.
    TParagraph* tablePar = nullptr;
};

TEST_F(TableKeyboardTest, TabMovesBetweenCellsInSpreadsheetMode) {
    MakeTable();
    // Pins down the numbering that the from and wantPar columns rely on.
    ASSERT_EQ(Texts(), (QStringList{"vor", "00", "01", "10", "11", "nach"}));
    // From the last cell, 4, Tab reaches 5 in two ways: without row insertion that is "nach", with
    // it the first cell of a new third row. The row count tells the two apart.
    struct Case {
        const char* name;
        TWPEditOptionsSet options;
        int from;
        Qt::KeyboardModifiers mods;
        int wantPar;
        int wantRows;
        // Left empty where the texts are not compared, as in the row that inserts cells.
        QStringList wantTexts;
    } cases[] = {
        {"next cell", {wpSpreadsheetCursorMovement}, 1, kNone, 2, 2, {}},
        {"next row", {wpSpreadsheetCursorMovement}, 2, kNone, 3, 2, {}},
        {"previous cell", {wpSpreadsheetCursorMovement}, 3, kShift, 2, 2, {}},
        {"after the last cell", {wpSpreadsheetCursorMovement}, 4, kNone, 5, 2, {}},
        {"before the first cell", {wpSpreadsheetCursorMovement}, 1, kShift, 0, 2, {}},
        {"not outside the table",
         {wpSpreadsheetCursorMovement, wpNoEditOutsideTable},
         4,
         kNone,
         4,
         2,
         {}},
        // The new row's first cell takes the cursor.
        {"a row at the last cell",
         {wpSpreadsheetCursorMovement, wpAutoInsertRow},
         4,
         kNone,
         5,
         3,
         {}},
        {"Ctrl alone types a tab",
         {wpSpreadsheetCursorMovement},
         1,
         kCtrl,
         1,
         2,
         {"vor", "\t00", "01", "10", "11", "nach"}},
        {"without the option a tab", {}, 1, kNone, 1, 2, {"vor", "\t00", "01", "10", "11", "nach"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable();
        // Replaces the whole set, so a case runs with just the options it lists.
        edit->SetEditOptions(c.options);
        Place(c.from, 0);
        Key(Qt::Key_Tab, c.mods);
        Pump();
        EXPECT_EQ(ParIndex(cur->active_paragraph), c.wantPar);
        EXPECT_EQ(tablePar->RowCount(), c.wantRows);
        if (!c.wantTexts.isEmpty()) {
            EXPECT_EQ(Texts(), c.wantTexts);
        }
        CheckArrays();
    }
}

TEST_F(TableKeyboardTest, ShiftDownInTheLastLineOfACellSelectsToItsEnd) {
    MakeTable();
    Place(1, 0);
    Key(Qt::Key_Down, kShift);
    EXPECT_EQ(ParIndex(cur->active_paragraph), 1);
    // The cell "00" has one line and nothing below it within the cell, so the selection stops at
    // the cell's end, position 2, instead of running into the next row.
    EXPECT_EQ(cur->active_posinpar, 2);
    EXPECT_TRUE(cur->IsSelected());
    // Without Shift the cursor leaves the cell.
    Place(1, 0);
    Key(Qt::Key_Down);
    // Only leaving the cell is checked and not where the caret lands, which depends on the layout.
    EXPECT_NE(ParIndex(cur->active_paragraph), 1);
    EXPECT_FALSE(cur->IsSelected());
}

TEST_F(TableKeyboardTest, MovingIntoACellSelectsItUnlessSwitchedOff) {
    MakeTable();
    edit->SetEditOptions({wpSpreadsheetCursorMovement});
    Place(1, 0);
    Key(Qt::Key_Tab);
    // Tab from the first cell selects the content of the next one, so typing there would replace
    // it.
    EXPECT_TRUE(cur->IsSelected());
    edit->Memo()->SetEditOptionsEx({wpDontSelectCellOnSpreadsheetMovement});
    Place(1, 0);
    Key(Qt::Key_Tab);
    EXPECT_FALSE(cur->IsSelected());
    // The option takes away only the selection. The move to the second cell still happens.
    EXPECT_EQ(ParIndex(cur->active_paragraph), 2);
}

// The edit link a host hangs on a cell's template: it records what it is
// asked and refuses what it is told to.
class RecordingEditLink : public TCustomParagraphObj, public IWPEditLinkCheck {
public:
    RecordingEditLink() : TCustomParagraphObj(125) {}
    // Characters and virtual key codes arrive in the same argument, so the refused list can mix
    // 'x' with VK_TAB. Returning false stops the key.
    bool KeyCheck(QObject* sender, TParagraph* par, int32_t key, int32_t pos) override {
        keys.push_back(key);
        EXPECT_NE(sender, nullptr);
        lastPar = par;
        lastPos = pos;
        return !refusedKeys.contains(key);
    }
    // Asked before a change is made. Returning false has to leave the paragraph untouched,
    // whichever key wanted the change.
    bool AllowChange(QObject*, TParagraph* par, int32_t pos) override {
        ++allowAsked;
        lastPar = par;
        lastPos = pos;
        return allow;
    }
    // Told after a change. lastPar and lastPos are shared with the two questions above, so they
    // show the latest call of the three and must be read with the order of calls in mind.
    void ChangeApplied(QObject*, TParagraph* par, int32_t pos) override {
        ++applied;
        lastPar = par;
        lastPos = pos;
    }
    std::vector<int32_t> keys;
    QList<int32_t> refusedKeys;
    bool allow = true;
    int allowAsked = 0, applied = 0;
    TParagraph* lastPar = nullptr;
    int32_t lastPos = -1;
};

TEST_F(TableKeyboardTest, TheEditLinkOfACellChecksKeysAndChanges) {
    // The cell holds "00" and the caret stands between the two zeros, so a typed "x" gives "0x0"
    // and Delete leaves a single "0".
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        QList<int32_t> refused;
        bool allow;
        const char* want; // the first cell's text afterwards
        bool applied;
    } cases[] = {
        {"a letter", Qt::Key_X, kNone, "x", {}, true, "0x0", true},
        {"a refused letter", Qt::Key_X, kNone, "x", {'x'}, true, "00", false},
        {"a blank refused", Qt::Key_Space, kNone, " ", {VK_SPACE}, true, "00", false},
        {"a blank", Qt::Key_Space, kNone, " ", {}, true, "0 0", true},
        {"Enter refused", Qt::Key_Return, kNone, "\r", {VK_RETURN}, true, "00", false},
        {"Tab refused", Qt::Key_Tab, kNone, "", {VK_TAB}, true, "00", false},
        {"Tab", Qt::Key_Tab, kNone, "", {}, true, "0\t0", true},
        {"a change not allowed", Qt::Key_X, kNone, "x", {}, false, "00", false},
        {"Delete not allowed", Qt::Key_Delete, kNone, "", {}, false, "00", false},
        {"Delete", Qt::Key_Delete, kNone, "", {}, true, "0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable();
        // Tab types a tab here instead of moving between cells.
        edit->SetEditOptions({wpActivateUndo});
        TParagraph* cell = Par(1);
        auto* link = new RecordingEditLink();
        link->refusedKeys = c.refused;
        link->allow = c.allow;
        // The link hangs on "vor", outside the table. The cell finds it only through the source
        // template set on the next line.
        Par(0)->ParagraphObjAdd(link);
        cell->SetSourceTemplate(Par(0));
        Place(1, 1);
        Key(c.key, c.mods, QString::fromUtf8(c.text));
        Pump();
        EXPECT_EQ(Par(1)->Text(), QString::fromUtf8(c.want));
        // Compared as a yes or no and not as a count, so a key may report more than one change.
        EXPECT_EQ(link->applied > 0, c.applied);
        if (c.applied) {
            // Told where the change happened.
            EXPECT_EQ(link->lastPar, Par(1));
            // The position reported is the one behind the change, where the caret stands after the
            // flush.
            EXPECT_EQ(link->lastPos, cur->active_posinpar);
        }
        // Checked only for the refusing cases: a refusal must come from the link having been asked
        // and not from the key being lost earlier.
        if (!c.refused.isEmpty()) {
            EXPECT_FALSE(link->keys.empty());
        }
        CheckArrays();
        // A paragraph outside the table has no link: nothing is asked there.
        const size_t asked = link->keys.size();
        Place(0, 0);
        Type(QStringLiteral("v"));
        Pump();
        EXPECT_EQ(link->keys.size(), asked);
        // Undoes the reference from the cell to "vor" before the next round discards this
        // document.
        cell->SetSourceTemplate(nullptr);
    }
}

TEST_F(TableKeyboardTest, RandomKeySequencesKeepTheTextSoundAndUndoToTheStart) {
    struct Stroke {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
    };
    // Twenty-two strokes with equal chances, mixing typing, splitting, deleting, moving and
    // selecting. The period and "@" are there to set off link detection.
    const Stroke strokes[] = {
        {Qt::Key_W, kNone, "w"},        {Qt::Key_A, kNone, "a"},     {Qt::Key_Period, kNone, "."},
        {Qt::Key_At, kNone, "@"},       {Qt::Key_Space, kNone, " "}, {Qt::Key_Return, kNone, ""},
        {Qt::Key_Return, kShift, ""},   {Qt::Key_Tab, kNone, ""},    {Qt::Key_Delete, kNone, ""},
        {Qt::Key_Backspace, kNone, ""}, {Qt::Key_Delete, kCtrl, ""}, {Qt::Key_Backspace, kCtrl, ""},
        {Qt::Key_Left, kNone, ""},      {Qt::Key_Right, kNone, ""},  {Qt::Key_Left, kShift, ""},
        {Qt::Key_Right, kShift, ""},    {Qt::Key_Up, kNone, ""},     {Qt::Key_Down, kShift, ""},
        {Qt::Key_Home, kNone, ""},      {Qt::Key_End, kShift, ""},   {Qt::Key_Space, kShift, " "},
        {Qt::Key_Escape, kNone, ""},
    };
    // Fixed seeds, so a failure comes back on a new run with the same standard library. The trace
    // names the seed and the messages name the step.
    for (unsigned seed : {1u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        MakeTable();
        edit->SetEditOptions({wpActivateUndo, wpAutoDetectHyperlinks});
        // The building of the table must not be on the undo list, or undoing would go back beyond
        // the dump taken below.
        Doc()->UndoClear();
        Place(0, 1);
        const QString start = testing::DumpBlock(Body(), testing::DumpLevel::Full);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pick(0, int(std::size(strokes)) - 1);
        for (int step = 0; step < 150; ++step) {
            const Stroke& s = strokes[pick(rng)];
            Key(s.key, s.mods, QString::fromLatin1(s.text));
            // Runs the loop only at steps 0, 7, 14 and so on. In between, deletions, moves and
            // Enter meet characters that are still in the buffer.
            if (step % 7 == 0) Pump(2);
            // Read again after each key, since a key can add attribute sets to the cache.
            const int32_t cacheSize = Doc()->RTFProps()->Attributes()->CacheCount();
            for (TParagraph* p = Body()->FirstPar(); p; p = p->globalnext()) {
                ASSERT_EQ(p->CheckCharArrays(), QString()) << step;
                for (int i = 0; i < p->CharCount; ++i) {
                    // The attribute array may be shorter than the text, so its size is checked
                    // before an entry is read.
                    if (size_t(i) < p->CharAttr.size()) {
                        // The low 24 bits of the word are an index into the attribute cache and
                        // must lie below its size. The upper byte holds flags and is masked off.
                        ASSERT_LT(int32_t(p->CharAttr[size_t(i)] & 0x00FFFFFFu), cacheSize);
                    }
                    TWPTextObj* o = ObjectAt(p, i);
                    // Only opening objects are checked for a partner. Each must have a closing one
                    // with the same tag, even after keys that deleted half of its text.
                    if (o && o->IsOpening()) {
                        ASSERT_NE(o->EndTag(), nullptr) << step;
                        EXPECT_EQ(o->EndTag()->Tag(), o->Tag());
                    }
                }
            }
        }
        // Characters still buffered have to be inserted and recorded first, or undoing would start
        // from an unfinished state.
        Pump();
        // The limit keeps the test from hanging if the list never runs empty. In that case the
        // comparison below fails instead.
        for (int i = 0; i < 2000 && Doc()->CanUndo(); ++i)
            Doc()->Undo();
        EXPECT_EQ(testing::DumpBlock(Body(), testing::DumpLevel::Full).toStdString(),
                  start.toStdString());
    }
}

TEST_F(TableKeyboardTest, WordDeletionsAreUndoneInTheTextAndInCells) {
    struct Case {
        const char* name;
        int par, pos;
        int key;
        Qt::KeyboardModifiers mods;
        const char* after; // the paragraph's text after the key
    } cases[] = {
        {"Ctrl+Backspace before the table", 0, 2, Qt::Key_Backspace, kCtrl, "r"},
        {"Ctrl+Backspace in a cell", 2, 1, Qt::Key_Backspace, kCtrl, "1"},
        {"Ctrl+Backspace after the table", 5, 2, Qt::Key_Backspace, kCtrl, "ch"},
        {"Ctrl+Delete in a cell", 2, 0, Qt::Key_Delete, kCtrl, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable();
        // The editor records undo; the blocks' own switch stays off.
        edit->SetEditOptions({wpActivateUndo});
        Doc()->UndoClear();
        Place(0, 1);
        // Taken after the undo list is emptied and before the deletion, so it is the state that
        // undoing has to reproduce, table structure included.
        const QString start = testing::DumpBlock(Body(), testing::DumpLevel::Full);
        Place(c.par, c.pos);
        Key(c.key, c.mods);
        Pump();
        // The same index still finds the paragraph, because none of these deletions joins
        // paragraphs, not even the one that empties its cell.
        EXPECT_EQ(Par(c.par)->Text(), QString::fromUtf8(c.after));
        CheckArrays();
        for (int i = 0; i < 100 && Doc()->CanUndo(); ++i)
            Doc()->Undo();
        EXPECT_EQ(testing::DumpBlock(Body(), testing::DumpLevel::Full).toStdString(),
                  start.toStdString());
    }
}

// ---------------------------------------------------------------------------
// Typed hyperlinks
// ---------------------------------------------------------------------------

class HyperlinkTest : public KeyboardTest {
protected:
    void SetUp() override {
        // Tests of this fixture start with one empty paragraph and need no Make of their own.
        Make({QString()});
        // Has to follow Make, which creates a new editor. The option is added to the ones the
        // editor already has.
        edit->SetEditOptions(edit->EditOptions() | TWPEditOptionsSet{wpAutoDetectHyperlinks});
    }
    // The text with "<" and ">" for the link objects.
    QString Marked(TParagraph* p) {
        // Yields exactly one character for each item of the paragraph, so an index into the result
        // is also an index into the paragraph. The test of typed addresses relies on that to find
        // the opening object.
        QString out;
        for (int i = 0; i < p->CharCount; ++i) {
            TWPTextObj* o = ObjectAt(p, i);
            if (o && o->ObjType() == wpobjHyperlink)
                out += o->IsClosing() ? QLatin1Char('>') : QLatin1Char('<');
            else
                out += QChar(p->CharItem[size_t(i)]);
        }
        return out;
    }
};

TEST_F(HyperlinkTest, TypedAddressesBecomeLinks) {
    struct Case {
        QString typed;
        QString want;
    } cases[] = {
        {"www.", "<www.>"},
        {"www.kesto.de ", "<www.kesto.de> "},
        {"www.kesto. ", "<www.kesto>. "},
        {"siehe www.a.b, ", "siehe <www.a.b>, "},
        {"post@schule.de ", "<post@schule.de> "},
        {"https://", "<https://>"},
        {"http://x ", "<http://x> "},
        {"link:/", "<link:/>"},
        {"ftp://", "<ftp://>"},
        {"mailto:", "<mailto:>"},
        {"Ende. Satz ", "Ende. Satz "},
        {"xhttp:/", "x<http:/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Par(0)->SetText(QString());
        Place(0, 0);
        // Zero is a history barrier. Without it the characters of the case before would still
        // count as part of the word being typed.
        edit->AddHistoryChar(0);
        Type(c.typed);
        Pump();
        EXPECT_EQ(Marked(Par(0)), c.want);
        CheckArrays();
        // The case without a link gives index -1, for which ObjectAt returns null, and the checks
        // on the pair are skipped.
        TWPTextObj* opening = ObjectAt(Par(0), int(c.want.indexOf(QLatin1Char('<'))));
        if (opening) {
            EXPECT_TRUE(opening->Mode().contains(wpobjReadSourceFromEmbeddedText));
            ASSERT_NE(opening->EndTag(), nullptr);
            EXPECT_EQ(opening->EndTag()->Tag(), opening->Tag());
        }
    }
}

TEST_F(HyperlinkTest, WithoutTheOptionNothingIsLinkedAndTheDotCompletesTheWord) {
    int completions = 0;
    edit->AfterCompleteWordEvent = [&](TWPCustomRtfEdit*, char16_t&) { ++completions; };
    Type(QStringLiteral("www."));
    Pump();
    // With detection on, the dot turns the word into a link and is not reported as the end of a
    // word.
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(Marked(Par(0)), QStringLiteral("<www.>"));

    // Removes only this one option and leaves the others set.
    edit->SetEditOptions(edit->EditOptions() - TWPEditOptionsSet{wpAutoDetectHyperlinks});
    Par(0)->SetText(QString());
    Place(0, 0);
    edit->AddHistoryChar(0);
    Type(QStringLiteral("www."));
    Pump();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Marked(Par(0)), QStringLiteral("www."));
}

TEST_F(HyperlinkTest, ALinkWhoseTextIsGoneIsRemoved) {
    Type(QStringLiteral("www."));
    Pump();
    ASSERT_EQ(Marked(Par(0)), QStringLiteral("<www.>"));
    for (int i = 0; i < 4; ++i)
        Key(Qt::Key_Backspace);
    Pump();
    ASSERT_EQ(Marked(Par(0)), QStringLiteral("<>"));
    Type(QStringLiteral(" "));
    Pump();
    // The next typed character sweeps away the empty pair and is itself inserted as plain text.
    EXPECT_EQ(Marked(Par(0)), QStringLiteral(" "));
    EXPECT_FALSE(edit->JustCreatedAutomaticHyperlink());
    CheckArrays();
}

// ---------------------------------------------------------------------------
// Read-only, the buffer, the history, the completion hooks
// ---------------------------------------------------------------------------

TEST_F(KeyboardTest, ReadOnlyEditorCopiesAndIgnoresEveryOtherKey) {
    Make({QStringLiteral("abc def")});
    // A known content, so the copy below visibly replaces it.
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    edit->SetReadonly(true);
    // Cleared after the document was filled, so the check at the end speaks only of the keys.
    edit->SetModified(false);
    cur->SetSelPosLen(0, 3);
    // Carries the control character that windowing systems deliver with Ctrl+C. It must be taken
    // as the shortcut and not as typed text.
    Key(Qt::Key_C, kCtrl, QStringLiteral("\x03"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
    } keys[] = {
        {Qt::Key_X, kNone, "x"},        {Qt::Key_Space, kNone, " "},
        {Qt::Key_Backspace, kNone, ""}, {Qt::Key_Delete, kNone, ""},
        {Qt::Key_Return, kNone, ""},    {Qt::Key_Tab, kNone, ""},
        {Qt::Key_X, kCtrl, ""},         {Qt::Key_V, kCtrl, ""},
        {Qt::Key_Delete, kCtrl, ""},    {Qt::Key_Backspace, kCtrl, ""},
        {Qt::Key_Space, kShift, " "},
    };
    for (const auto& k : keys) {
        // Position 3 lies inside the text, so Delete, Backspace and Enter would each have
        // something to change if they were not ignored.
        cur->HideSelection();
        cur->MoveTo(Par(0), 3);
        Key(k.key, k.mods, k.text);
        Pump();
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("abc def")}) << k.key;
    }
    // Ctrl+X was among the keys and must not have touched the clipboard either.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    EXPECT_FALSE(edit->Modified());
}

TEST_F(KeyboardTest, CutAndPasteThroughTheKeys) {
    Make({QStringLiteral("abc def")});
    // Start 4 and length 3 select "def".
    cur->SetSelPosLen(4, 3);
    Key(Qt::Key_X, kCtrl);
    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("abc ")});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("def"));
    Place(0, 0);
    Key(Qt::Key_V, kCtrl);
    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("defabc ")});
    // The text is now "defabc " with seven characters, so 7 is its end.
    Place(0, 7);
    Key(Qt::Key_Insert, kShift);
    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("defabc def")});
    // Ctrl+Insert copies, Shift+Delete cuts a selection.
    cur->SetSelPosLen(0, 3);
    Key(Qt::Key_Insert, kCtrl);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("def"));
    // Selects "abc" in "defabc def". Cutting it leaves "def def".
    cur->SetSelPosLen(3, 3);
    Key(Qt::Key_Delete, kShift);
    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("def def")});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    CheckArrays();
}

TEST_F(KeyboardTest, BackspaceWhileCharactersAreBufferedDropsTheLastBufferedOne) {
    Make({QStringLiteral("xy")});
    Place(0, 2);
    Type(QStringLiteral("abc"));
    Key(Qt::Key_Backspace);
    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("xyab")});
    // The history follows the buffer: the dropped "c" leaves both, so word detection sees what the
    // text really holds.
    EXPECT_EQ(edit->GetHistoryChars(10), QStringLiteral("ab"));
}

TEST_F(KeyboardTest, IgnoredCharactersAreCountedAgainstTypedOnes) {
    Make({QStringLiteral("xy")});
    Place(0, 2);
    // Three characters are to be swallowed. "a" and "b" use up two, "c" the third, and "d" is the
    // first one inserted.
    edit->Memo()->_IgnoreNextXChars = 3;
    Type(QStringLiteral("ab"));
    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("xy")});
    // What is left of the count outlasts the Pump and applies to keys typed later.
    EXPECT_EQ(edit->Memo()->_IgnoreNextXChars, 1);
    Type(QStringLiteral("cd"));
    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("xyd")});
    EXPECT_EQ(edit->Memo()->_IgnoreNextXChars, 0);
}

TEST_F(KeyboardTest, HistoryRingWrapsAndReadsTheTrailingWord) {
    Make({QString()});
    // 45 characters: the ring of 40 wraps.
    for (int i = 0; i < 45; ++i)
        edit->AddHistoryChar(char16_t(u'a' + i % 26));
    // The last index is 44, and 44 % 26 = 18 is "s", so the six newest characters run from "n" to
    // "s". The first five have been overwritten.
    EXPECT_EQ(edit->GetHistoryChars(6), QStringLiteral("nopqrs"));
    EXPECT_EQ(edit->GetHistoryChars(40).size(), 40);
    // Asking for more than the ring holds is allowed and still ends with the newest characters.
    EXPECT_EQ(edit->GetHistoryChars(100).right(3), QStringLiteral("qrs"));
    // Code 8, the backspace character, is not stored but takes back the newest entry, here the
    // "s".
    edit->AddHistoryChar(8);
    EXPECT_EQ(edit->GetHistoryChars(3), QStringLiteral("pqr"));

    // A negative count asks for the word at the end only. Blanks, brackets, commas, "?" and "!"
    // end a word, whereas "@" and a dot inside it do not, so an address stays whole.
    struct Case {
        QString typed;
        QString word;
    } cases[] = {
        {"ein wort", "wort"}, {"(klammer", "klammer"}, {"a,b", "b"}, {"was?x", "x"}, {"hallo!", ""},
        {"a)b", "b"},         {"x@y.de", "x@y.de"},
    };
    for (const Case& c : cases) {
        edit->AddHistoryChar(0);
        for (QChar ch : c.typed)
            edit->AddHistoryChar(ch.unicode());
        EXPECT_EQ(edit->GetHistoryChars(-40), c.word) << c.typed.toStdString();
    }
    // A barrier stops every read.
    edit->AddHistoryChar(0);
    EXPECT_EQ(edit->GetHistoryChars(-40), QString());
}

TEST_F(KeyboardTest, CompletionHooksRunAtWordEndsAndMayReplaceTheCharacter) {
    Make({QString()});
    int internal = 0, external = 0;
    bool ignore = false;
    // This hook runs before the public one. It may change the character through its reference, and
    // setting the last argument keeps the public hook from running.
    edit->_3RDParty_AfterCompleteWord = [&](TWPCustomRtfEdit* e, char16_t& c, bool& ig) {
        ++internal;
        // The flag lets code called from the hook find out that a word end is being handled.
        EXPECT_TRUE(e->InAfterCompleteWordEvent());
        if (c == u',') c = u';';
        // Reads the captured variable at each call, so the test can switch the behaviour later
        // without setting a new hook.
        ig = ignore;
    };
    edit->AfterCompleteWordEvent = [&](TWPCustomRtfEdit*, char16_t&) { ++external; };
    Type(QStringLiteral("ab,cd"));
    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("ab;cd")});
    // "ab,cd" has one word end, the comma. The "cd" is not complete until the blank typed further
    // down.
    EXPECT_EQ(internal, 1);
    EXPECT_EQ(external, 1);
    ignore = true;
    Type(QStringLiteral(" "));
    Pump();
    EXPECT_EQ(internal, 2);
    // Still one, because the first hook claimed this word end.
    EXPECT_EQ(external, 1);
    EXPECT_FALSE(edit->InAfterCompleteWordEvent());
}

TEST_F(KeyboardTest, AReplacedWordGetsItsBlankOnce) {
    Make({QString()});
    edit->AfterCompleteWordEvent = [](TWPCustomRtfEdit* e, char16_t& c) {
        // Tells the editor that the hook has rewritten the word itself. The typed blank must then
        // go in once, neither lost nor doubled.
        if (c == u' ') e->SetCPWordModified(true);
    };
    Type(QStringLiteral("ab cd"));
    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("ab cd")});
    // The history begins again with the blank: "ab" is no longer offered, since the word in the
    // text may have been replaced.
    EXPECT_EQ(edit->GetHistoryChars(10), QStringLiteral(" cd"));
}

TEST_F(KeyboardTest, TabMovesBetweenEditFieldsWithTheOption) {
    Make({QStringLiteral("a")});
    TParagraph* p = Par(0);
    p->AppendNewObjectPair(wpobjMergeField, QStringLiteral("F1"), 0);
    p->Append(QStringLiteral("b"));
    p->AppendNewObjectPair(wpobjMergeField, QStringLiteral("F2"), 0);
    // a [ F 1 ] b [ F 2 ]: the fields open at 1 and 6.
    edit->Memo()->SetEditOptionsEx({wpTABMovesToNextEditField});
    Place(0, 0);
    Key(Qt::Key_Tab);
    // One behind the opening object at 1, so the caret stands at the start of the field's text.
    // The second field opens at 6 and gives 7 in the same way.
    EXPECT_EQ(cur->active_posinpar, 2);
    Key(Qt::Key_Tab);
    EXPECT_EQ(cur->active_posinpar, 7);
    // Qt reports Shift+Tab as its own key, Backtab, with the Shift modifier set.
    Key(Qt::Key_Backtab, kShift);
    EXPECT_EQ(cur->active_posinpar, 2);
    // Three letters, two digits' worth of names and the objects make ten items. The count is
    // unchanged, so no key typed a tab.
    EXPECT_EQ(p->CharCount, 10);
}

// Shift+Tab goes to the field before the one the caret is in, from
// anywhere in that field's text: after typing into a field the caret is at
// its end. Before, from inside a filled field it went to the start of that
// same field.
TEST_F(KeyboardTest, ShiftTabLeavesTheFieldTheCaretIsIn) {
    Make({QStringLiteral("a")});
    TParagraph* p = Par(0);
    p->AppendNewObjectPair(wpobjMergeField, QStringLiteral("F1"), 0);
    p->Append(QStringLiteral("b"));
    p->AppendNewObjectPair(wpobjMergeField, QStringLiteral("F2"), 0);
    // The later position is filled first. Inserting at 2 first would move the second field by two
    // and make 7 the wrong place.
    p->InsertQuickly(7, QStringLiteral("uv"), 0);
    p->InsertQuickly(2, QStringLiteral("xy"), 0);
    // a [ x y F 1 ] b [ u v F 2 ]: the fields' texts run from 2 and from 9
    // up to their closing tags at 6 and 13.
    ASSERT_EQ(p->CharCount, 14);
    edit->Memo()->SetEditOptionsEx({wpTABMovesToNextEditField});
    // Going back is judged by the field the caret is in and not by the nearest opening tag, so 9,
    // 11 and 13 all lead to 2.
    const struct {
        int32_t from;
        bool back;
        int32_t to;
    } rows[] = {
        {9, true, 2},  {11, true, 2}, {13, true, 2}, // start, middle and end of the second field
        {2, false, 9}, {4, false, 9}, {6, false, 9}, // the first field, forward
        {4, true, 4},                                // no field before the first: it stays
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.from) + (r.back ? " back" : " on"));
        Place(0, r.from);
        if (r.back)
            Key(Qt::Key_Backtab, kShift);
        else
            Key(Qt::Key_Tab);
        EXPECT_EQ(cur->active_posinpar, r.to);
    }
    // The keys moved the caret only. Staying in the first field at 4 must not fall back to typing
    // a tab.
    EXPECT_EQ(p->CharCount, 14);
}

TEST_F(KeyboardTest, ArrowsLeaveAHeaderTheOptionsKeepClosed) {
    Make({QStringLiteral("text")});
    TWPRTFDataBlock* header = Doc()->Get(wpIsHeader, wpraOnAllPages, QString());
    ASSERT_NE(header, nullptr);
    header->FirstPar()->SetText(QStringLiteral("kopf"));
    // Every moving key goes through the editor's own move, which sends the
    // cursor back to the body.
    const int keys[] = {Qt::Key_Right, Qt::Key_Left, Qt::Key_Up,       Qt::Key_Down,
                        Qt::Key_Home,  Qt::Key_End,  Qt::Key_PageDown, Qt::Key_PageUp};
    // Each key runs with and without the option, so a key that leaves the header for another
    // reason would fail the first of the two.
    for (int key : keys) {
        for (bool option : {false, true}) {
            SCOPED_TRACE(QKeySequence(key).toString().toStdString() + (option ? " closed" : ""));
            edit->Memo()->SetEditOptionsEx2(option ? TWPEditOptionsEx2{wpDontEnterHeaderOnClick}
                                                   : TWPEditOptionsEx2{});
            // The caret is put into the header on the cursor directly, past the editor's own move,
            // which would refuse it with the option on.
            cur->SetRTFData(header);
            cur->MoveTo(header->FirstPar(), 1);
            Key(key);
            // With the option off the caret must still be in the header after the key, with it on
            // the caret must have left.
            EXPECT_EQ(cur->RTFData() == header, !option);
        }
    }
}

TEST_F(KeyboardTest, HandlersSeeTheKeyFirstAndMayClearIt) {
    Make({QStringLiteral("ab")});
    Place(0, 2);
    // The character is passed by reference, so the handler's replacement is what gets typed: "x"
    // arrives in the text as "y".
    edit->OnKeyPress = [](TWPCustomRtfEdit*, char16_t& k) {
        if (k == u'x') k = u'y';
    };
    edit->OnKeyDown = [](TWPCustomRtfEdit*, uint16_t& k, TShiftState) {
        // A key set to zero is dropped, so Delete at the start leaves "aby" whole.
        if (k == VK_DELETE) k = 0;
    };
    Type(QStringLiteral("x"));
    Pump();
    Place(0, 0);
    Key(Qt::Key_Delete);
    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("aby")});
}

TEST_F(KeyboardTest, ExceptionsLeaveTheKeyStateAsItWas) {
    Make({QStringLiteral("ab")});
    Place(0, 2);
    // Throws from the middle of handling a key, the point where state set on entry has to be put
    // back on the way out.
    edit->BeforeChange = [](TWPCustomRtfEdit*, bool&) { throw std::runtime_error("nein"); };
    EXPECT_THROW(Key(Qt::Key_Delete), std::runtime_error);
    // If the flag stayed set, later keys would be handled as though they were nested in the failed
    // one.
    EXPECT_FALSE(edit->Memo()->_InKeyIn);
    EXPECT_THROW(Key(Qt::Key_Return), std::runtime_error);
    EXPECT_FALSE(edit->Memo()->_InKeyIn);
    edit->BeforeChange = nullptr;

    edit->AfterCompleteWordEvent = [](TWPCustomRtfEdit*, char16_t&) {
        throw std::runtime_error("haken");
    };
    // These two are only buffered. The comma then ends the word and calls the hook, which throws.
    Type(QStringLiteral("cd"));
    EXPECT_THROW(Type(QStringLiteral(",")), std::runtime_error);
    EXPECT_FALSE(edit->Memo()->_InKeyIn);
    EXPECT_FALSE(edit->InAfterCompleteWordEvent());
    // The characters typed before the failing key are not lost.
    EXPECT_TRUE(edit->Memo()->_InputBuffer.isEmpty());
    // No Pump has run: the buffer was inserted before the hook was called, and the comma that
    // failed is missing.
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("abcd")});
}

TEST_F(KeyboardTest, ShortcutsOfTheEditorAreKeptFromTheWindowAndTabStaysWhileWanted) {
    Make({QStringLiteral("ab")});
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        bool owned;
    } cases[] = {
        {Qt::Key_C, kCtrl, true},  {Qt::Key_V, kCtrl, true},   {Qt::Key_X, kCtrl, true},
        {Qt::Key_Z, kCtrl, true},  {Qt::Key_A, kCtrl, true},   {Qt::Key_Insert, kShift, true},
        {Qt::Key_S, kCtrl, false}, {Qt::Key_F5, kNone, false}, {Qt::Key_P, kCtrl, false},
    };
    for (const auto& c : cases) {
        // Qt asks with this event before it looks for a matching shortcut. Accepting it makes the
        // key arrive as an ordinary key press instead of triggering a window action.
        QKeyEvent ev(QEvent::ShortcutOverride, c.key, c.mods);
        // Key events start out accepted, so without this the rows that expect false could not tell
        // an answer from silence.
        ev.ignore();
        QCoreApplication::sendEvent(edit.get(), &ev);
        EXPECT_EQ(ev.isAccepted(), c.owned) << c.key;
    }
    // Tab types into the text while WantTabs holds.
    Place(0, 1);
    Key(Qt::Key_Tab);
    Pump();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("a\tb")});
}

} // namespace
} // namespace verbora

// ---------------------------------------------------------------------------
// Protected paragraphs under a selection
// ---------------------------------------------------------------------------

namespace verbora {
namespace {

// The editor made its own document: its cursor must still ask this editor
// about protection, or a selection reaching into a protected paragraph is
// typed over as if nothing were protected.
TEST_F(KeyboardTest, KeysOverASelectionIntoAProtectedParagraphKeepIt) {
    struct Row {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
    };
    const Row rows[] = {
        {"typing", Qt::Key_X, kNone, "x"},     {"backspace", Qt::Key_Backspace, kNone, ""},
        {"delete", Qt::Key_Delete, kNone, ""}, {"tab", Qt::Key_Tab, kNone, ""},
        {"return", Qt::Key_Return, kNone, ""}, {"paste", Qt::Key_V, kCtrl, ""},
        {"cut", Qt::Key_X, kCtrl, ""},
    };
    const QStringList start = {QStringLiteral("Erste Zeile"), QStringLiteral("geschuetzter Absatz"),
                               QStringLiteral("Ende")};
    // The same keys run with protection extended to selected text and without it, so the option is
    // the only difference between the two outcomes.
    for (const bool selectedToo : {true, false}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + (selectedToo ? " protected" : " plain"));
            // Each row gets a new editor, because in the plain round the keys destroy the
            // protected paragraph.
            Make(start);
            edit->SetEditOptions({wpActivateUndo});
            Par(1)->ASet(WPAT_ParProtected, 1);
            TProtectProp pp{ppParProtected};
            if (selectedToo) pp.insert(ppProtectSelectedTextToo);
            edit->Memo()->SetProtectedProp(pp);
            // Gives the paste row something to insert, and is set for each row because the cut row
            // may have changed the clipboard.
            QGuiApplication::clipboard()->setText(QStringLiteral("neu"));
            // From "Zeile" into the protected paragraph.
            cur->HideSelection();
            cur->MoveTo(Par(0), 6);
            // The selection runs from 6, behind "Erste ", to position 10 of the protected
            // paragraph, so it covers only a part of that paragraph.
            cur->SelectFromHere(Par(0), 6);
            cur->SelectToHere(Par(1), 10);
            cur->SetSelectText(false);
            Key(r.key, r.mods, QString::fromLatin1(r.text));
            Pump();
            CheckArrays();
            const QStringList texts = Texts();
            if (selectedToo) {
                // Nothing of the protected paragraph goes, and with it
                // nothing of the selection.
                EXPECT_EQ(texts, start);
                EXPECT_TRUE(texts.contains(QStringLiteral("geschuetzter Absatz")));
            } else {
                // Without the option the selection is deleted across it.
                EXPECT_FALSE(texts.contains(QStringLiteral("geschuetzter Absatz")));
                // Only the six characters before the selection are compared. What follows them
                // depends on the key: a letter, a tab, the pasted word, or nothing.
                EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Erste ")));
            }
        }
    }
}

} // namespace
} // namespace verbora
