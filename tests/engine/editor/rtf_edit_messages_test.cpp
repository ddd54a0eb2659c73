// The edit-control handlers: text, selection and character format as
// dictation programs and screen readers read and set them.
#include "rtf_edit_fixture.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/edit_control_messages.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

namespace verbora {
namespace {

using testing::EditingEngineUnit;

// Tests call the message handlers as plain methods on one editor and check the document through
// body and cur. SetPars prepares the text; Pars and StyleOn read it back. The constructor switches
// the handlers on, since the text, selection and format handlers answer 0 otherwise.
class EditMessages : public ::testing::Test {
protected:
    EditMessages() {
        edit.CheckHasBody();
        edit.SetHandleRichEditMsg(true);
        // CheckHasBody comes first so that there is a body to fetch here; both pointers are
        // borrowed from the editor.
        body = edit.Memo()->Body();
        cur = edit.TextCursor();
    }
    // The body's paragraphs with these texts, the cursor at the end of the
    // last one.
    void SetPars(const QStringList& texts) {
        edit.HideSelection();
        // Clear returns the paragraph that takes the first text; further texts get appended ones.
        // An empty list leaves that one paragraph. The cursor moves to it at once, before the
        // texts go in.
        TParagraph* p = body->Clear(false);
        cur->MoveTo(p, 0);
        bool first = true;
        for (const QString& t : texts) {
            if (!first) p = body->AppendNewPar(true);
            first = false;
            p->SetText(t);
        }
        cur->MoveTo(p, p->CharCount);
    }
    QStringList Pars() {
        QStringList out;
        for (TParagraph* p = body->_FFirstPar(); p; p = p->Next())
            out << p->Text();
        return out;
    }
    // The character holds only an index into the attribute cache; the cache expands it into ca. A
    // missing style code counts as 0, that is, no style on. i has to lie within the paragraph.
    uint16_t StyleOn(TParagraph* p, int32_t i) {
        TWPCharAttr ca;
        edit.Memo()->RTFData()->RTFProps()->Attributes()->GetCharAttr(p->CharAttr[i], ca);
        return ca.HasCode(WPAT_CharStyleON) ? ca.Value(WPAT_CharStyleON) : 0;
    }

    // Declared before edit, so it is set up first and torn down last; the editor lives entirely
    // within it.
    EditingEngineUnit unit;
    TWPCustomRtfEdit edit;
    TWPRTFDataBlock* body = nullptr;
    TWPRTFDataCursor* cur = nullptr;
};

TEST_F(EditMessages, EveryHandlerAnswersZeroWhileSwitchedOff) {
    SetPars({QStringLiteral("Hallo Welt")});
    edit.SetHandleRichEditMsg(false);
    // The "x" and the sevens are marks: a handler that writes although switched off would
    // overwrite them.
    char16_t buffer[32] = {u'x'};
    uint32_t s = 7, e = 7;
    TWPCharRange range{0, -1};
    TWPTextRange textRange{{0, -1}, buffer};
    TWPCharFormatW format;
    // A valid size is given so that a zero answer from the format handlers comes from the switch
    // and not from a bad structure.
    format.cbSize = sizeof(format);
    const char16_t text[] = u"neu";
    struct Case {
        const char* what;
        std::function<int32_t()> call;
    } cases[] = {
        {"WM_SETTEXT", [&] { return edit.WMSetText(text); }},
        {"WM_GETTEXT", [&] { return edit.WMGetText(32, buffer); }},
        {"WM_GETTEXT length", [&] { return edit.WMGetText(0, nullptr); }},
        {"WM_GETTEXTLENGTH", [&] { return edit.WMGetTextLength(); }},
        {"EM_GETSEL", [&] { return edit.EMGetSel(&s, &e); }},
        {"EM_SETSEL", [&] { return edit.EMSetSel(0, -1); }},
        {"EM_REPLACESEL", [&] { return edit.EMReplaceSel(text); }},
        {"EM_EXGETSEL", [&] { return edit.EMExGetSel(&range); }},
        {"EM_EXSETSEL", [&] { return edit.EMExSetSel(&range); }},
        {"EM_GETCHARFORMAT", [&] { return edit.EMGetCharFormat(SCF_SELECTION, &format); }},
        {"EM_SETCHARFORMAT", [&] { return edit.EMSetCharFormat(SCF_SELECTION, &format); }},
        {"EM_GETTEXTRANGE", [&] { return edit.EMGetTextRange(&textRange); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), 0);
    }
    // Nothing was read, written or changed.
    EXPECT_EQ(Pars(), QStringList{QStringLiteral("Hallo Welt")});
    EXPECT_EQ(buffer[0], u'x');
    EXPECT_EQ(s, 7u);
    EXPECT_FALSE(edit.IsSelected());
    // The dialog code does not depend on the switch.
    EXPECT_EQ(edit.WMGetDlgCode(), 135);
    // The two answers differ by 2, the bit that tells the dialog the control wants the Tab key.
    edit.SetWantTabs(false);
    EXPECT_EQ(edit.WMGetDlgCode(), 133);
}

TEST_F(EditMessages, SetSelSelectsAndGetSelPacksTheRange) {
    // Positions count each paragraph end as one, so two paragraphs of five letters end at 5 + 1 +
    // 5 = 11. The packed answer is end * 65536 + start: 2 to 8 gives 8 * 65536 + 2 = 524290.
    // Seventy paragraphs of 1000 end at 70 * 1001 - 1 = 70069, more than 65535, so the answer is
    // -1.
    struct Case {
        const char* what;
        int parLength;
        int pars;
        int32_t start, end;
        int32_t selStart, selEnd; // expected; equal: no selection
        int32_t answer;           // -1: beyond 16 bits
    } cases[] = {
        {"all of a short text", 5, 2, 0, -1, 0, 11, 11 * 65536},
        {"a range", 5, 2, 2, 8, 2, 8, 8 * 65536 + 2},
        {"a reversed range", 5, 2, 8, 2, 2, 8, 8 * 65536 + 2},
        {"start equals end hides and places the cursor", 5, 2, 4, 4, 4, 4, 4 * 65536 + 4},
        {"all of a long text", 1000, 70, 0, -1, 0, 70 * 1001 - 1, -1},
        // Hostile positions are held at the text's ends.
        {"below 0", 5, 2, -5, 3, 0, 3, 3 * 65536},
        {"beyond the text", 5, 2, 3, 500, 3, 11, 11 * 65536 + 3},
        {"at the largest position", 5, 2, 16777215, 16777215, 11, 11, 11 * 65536 + 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList texts;
        for (int i = 0; i < c.pars; ++i)
            texts << QString(c.parLength, QLatin1Char('a' + i % 26));
        SetPars(texts);
        edit.HideSelection();
        EXPECT_EQ(edit.EMSetSel(c.start, c.end), 1);
        // Preset to a value no case expects, so an untouched output is noticed. Unlike the packed
        // answer, the two outputs carry the full positions, 70069 included.
        uint32_t s = 99, e = 99;
        EXPECT_EQ(edit.EMGetSel(&s, &e), c.answer);
        EXPECT_EQ(int32_t(s), c.selStart);
        EXPECT_EQ(int32_t(e), c.selEnd);
        EXPECT_EQ(edit.IsSelected(), c.selStart != c.selEnd);
        // With start equal to end there is no selection, and the position shows where the cursor
        // went: the case at 16777215 lands at 11, the text's end.
        if (c.selStart == c.selEnd) {
            EXPECT_EQ(edit.CPPosition(), c.selEnd);
        }
        // Null pointers are allowed.
        EXPECT_EQ(edit.EMGetSel(nullptr, nullptr), c.answer);
    }
}

TEST_F(EditMessages, GetTextCopiesAtMostTheRoomLessOne) {
    SetPars({QStringLiteral("Hallo"), QStringLiteral("Welt")});
    const QString all = QStringLiteral("Hallo\rWelt");
    // The room counts the terminating zero: 5 gives the four letters "Hall", 11 just fits the ten
    // characters, 1 gets the zero alone and 0 gets nothing at all.
    struct Case {
        int32_t room;
        int32_t answer;
        QString copied;
    } cases[] = {
        {5, 4, all.left(4)}, {0, 0, QString()}, {1, 0, QString()}, {11, 10, all}, {200, 10, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        // Eight extra units filled with "#" lie behind the room; a write past the limit would
        // change one of them.
        std::vector<char16_t> buffer(size_t(c.room) + 8, u'#');
        EXPECT_EQ(edit.WMGetText(c.room, buffer.data()), c.answer);
        if (c.room > 0) {
            EXPECT_EQ(QString::fromUtf16(buffer.data(), c.answer), c.copied);
            EXPECT_EQ(buffer[size_t(c.answer)], 0);
        }
        // Nothing beyond the terminating zero (or at all without room).
        for (size_t i = size_t(c.room > 0 ? c.answer + 1 : 0); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], u'#') << i;
    }
    // Without a buffer the answer is the full length, here 5 + 1 + 4 = 10, although the room is 5.
    EXPECT_EQ(edit.WMGetText(5, nullptr), 10);
    EXPECT_EQ(edit.WMGetTextLength(), 10);
    EXPECT_EQ(edit.GetTextFast(), all);
}

TEST_F(EditMessages, GetTextRangeWritesParagraphEndsAsCarriageReturns) {
    SetPars({QStringLiteral("Eins"), QStringLiteral("Zwei"), QStringLiteral("Drei")});
    // "Eins" takes positions 0 to 3, its end 4, "Zwei" 5 to 8, its end 9 and "Drei" 10 to 13. So 2
    // to 7 gives "ns", the end and "Zw"; the upper bound is exclusive, -1 means to the end, and a
    // bound too large stops there.
    struct Case {
        int32_t from, to;
        QString text;
    } cases[] = {
        {0, -1, QStringLiteral("Eins\rZwei\rDrei")},
        {2, 7, QStringLiteral("ns\rZw")},
        {5, 9, QStringLiteral("Zwei")},
        {4, 5, QStringLiteral("\r")},
        // Hostile ranges give no text, never a read beyond it.
        {-3, 4, QString()},
        {8, 3, QString()},
        {12, 16777215, QStringLiteral("ei")},
        {300, 400, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1..%2").arg(c.from).arg(c.to).toStdString());
        std::vector<char16_t> buffer(64, u'#');
        TWPTextRange range{{c.from, c.to}, buffer.data()};
        EXPECT_EQ(edit.EMGetTextRange(&range), 1);
        // Reads up to the first zero, so a missing terminator would bring "#" into the text; the
        // next check shows that nothing was written behind the zero.
        EXPECT_EQ(QString::fromUtf16(buffer.data()), c.text);
        EXPECT_EQ(buffer[size_t(c.text.size()) + 1], u'#');
    }
    TWPTextRange noBuffer{{0, -1}, nullptr};
    EXPECT_EQ(edit.EMGetTextRange(&noBuffer), 0);
    EXPECT_EQ(edit.EMGetTextRange(nullptr), 0);
}

TEST(DictationText, TransformationsAsATable) {
    struct Case {
        const char* what;
        QString text;
        // The position in the paragraph, the character before it and the one before that: 9 with a
        // period and a "z" is the place behind "Ein Satz.". A zero character means there is none.
        TWPDictationContext ctx;
        QString result;
        // A period or question mark takes back the blank before it; for the period, a blank that
        // follows a comma or ends at position 1 stays. The function only reports this, and its
        // caller has to delete.
        bool deleteBlank;
        // Characters dropped from the text and a blank to be deleted count negatively, so the six
        // characters of "ab\r\n\r\n" becoming three give -3. A blank added after a sentence is not
        // counted: "neu" to " Neu" gives 0.
        int32_t correction;
    } cases[] = {
        {"CR LF is one paragraph break",
         QStringLiteral("\r\n"),
         {9, u'.', u'z'},
         QStringLiteral("\r"),
         false,
         -1},
        {"CR CR is one paragraph break",
         QStringLiteral("\r\r"),
         {3, u'c', u'b'},
         QStringLiteral("\r"),
         false,
         -1},
        {"LF LF is one line break",
         QStringLiteral("ab\n\ncd"),
         {3, u'c', u'b'},
         QStringLiteral("ab\ncd"),
         false,
         -1},
        {"a lone CR is a line break",
         QStringLiteral("ab\rcd"),
         {3, u'c', u'b'},
         QStringLiteral("ab\ncd"),
         false,
         0},
        {"a period after a blank",
         QStringLiteral("."),
         {5, u' ', u'd'},
         QStringLiteral("."),
         true,
         -1},
        {"a question mark after a blank",
         QStringLiteral("? ja"),
         {5, u' ', u'd'},
         QStringLiteral("? ja"),
         true,
         -1},
        {"the blank after a comma stays",
         QStringLiteral("."),
         {5, u' ', u','},
         QStringLiteral("."),
         false,
         0},
        {"the blank at position 1 stays",
         QStringLiteral("."),
         {1, u' ', 0},
         QStringLiteral("."),
         false,
         0},
        {"a word does not pull the blank",
         QStringLiteral("x"),
         {5, u' ', u'd'},
         QStringLiteral("x"),
         false,
         0},
        {"two paragraph ends of a longer text",
         QStringLiteral("ab\r\n\r\n"),
         {3, u'c', u'b'},
         QStringLiteral("ab\r"),
         false,
         -3},
        {"a paragraph start drops the blank and capitalises",
         QStringLiteral(" hallo"),
         {0, 0, 0},
         QStringLiteral("Hallo"),
         false,
         -1},
        {"a paragraph start capitalises",
         QStringLiteral("über"),
         {0, 0, 0},
         QStringLiteral("Über"),
         false,
         0},
        {"a single blank at a paragraph start stays",
         QStringLiteral(" "),
         {0, 0, 0},
         QStringLiteral(" "),
         false,
         0},
        {"after a line break the blank goes",
         QStringLiteral(" neu"),
         {4, u'\n', u'x'},
         QStringLiteral("neu"),
         false,
         -1},
        {"after a period a blank and a capital",
         QStringLiteral("neu"),
         {9, u'.', u'z'},
         QStringLiteral(" Neu"),
         false,
         0},
        {"after an exclamation mark",
         QStringLiteral("ja"),
         {9, u'!', u'z'},
         QStringLiteral(" Ja"),
         false,
         0},
        {"after a question mark",
         QStringLiteral("nein"),
         {9, u'?', u'z'},
         QStringLiteral(" Nein"),
         false,
         0},
        {"mid sentence nothing changes",
         QStringLiteral(" wort"),
         {9, u'z', u'y'},
         QStringLiteral(" wort"),
         false,
         0},
        {"empty text", QString(), {9, u'.', u'z'}, QString(), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TWPDictationResult r = WPDictationText(c.text, c.ctx);
        EXPECT_EQ(r.Text, c.result);
        EXPECT_EQ(r.DeleteBlankBefore, c.deleteBlank);
        EXPECT_EQ(r.PosCorrect, c.correction);
    }
}

TEST_F(EditMessages, DictationInsertsIntoTheDocument) {
    struct Case {
        const char* what;
        QString before;
        const char16_t* dictated;
        QStringList after;
        int32_t correction;
    } cases[] = {
        {"a paragraph break after a sentence",
         QStringLiteral("Ein Satz."),
         u"\r\n",
         {QStringLiteral("Ein Satz."), QString()},
         -1},
        {"a period removes the blank",
         QStringLiteral("word "),
         u".",
         {QStringLiteral("word.")},
         -1},
        {"a capital after a sentence",
         QStringLiteral("Satz."),
         u"weiter",
         {QStringLiteral("Satz. Weiter")},
         0},
        {"a capital at a paragraph start", QString(), u" erstens", {QStringLiteral("Erstens")}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetPars leaves the cursor at the end, so the characters of before form the context:
        // behind "Satz." the word "weiter" gets a blank and a capital, behind "word " the period
        // replaces the blank.
        SetPars({c.before});
        EXPECT_EQ(edit.EMReplaceSel(c.dictated), 1);
        EXPECT_EQ(Pars(), c.after);
        EXPECT_EQ(edit.PosCorrect(), c.correction);
    }
    // A nil text changes nothing and clears the correction.
    EXPECT_EQ(edit.EMReplaceSel(nullptr), 0);
    // The last case left -1, so the 0 shows that the nil text really cleared it.
    EXPECT_EQ(edit.PosCorrect(), 0);
}

TEST_F(EditMessages, AnEmptyRangeAfterDictationLandsOnePositionEarlier) {
    SetPars({QStringLiteral("Ein Satz."), QStringLiteral("Rest")});
    // Position 9 is the end of "Ein Satz."; the break goes in there, giving an empty paragraph at
    // 10 and "Rest" at 11.
    cur->MoveTo(body->FirstPar(), 9);
    ASSERT_EQ(edit.EMReplaceSel(u"\r\n"), 1);
    ASSERT_EQ(Pars(),
              (QStringList{QStringLiteral("Ein Satz."), QString(), QStringLiteral("Rest")}));
    // The program counted two characters for its "\r\n" and asks for 11;
    // the editor made one, so the cursor goes to 11 + 1 - 1: the start of
    // "Rest", where the program's next text belongs.
    TWPCharRange counted{11, 11};
    edit.EMExSetSel(&counted);
    EXPECT_EQ(edit.CPPosition(), 11);
    EXPECT_EQ(cur->active_paragraph->Text(), QStringLiteral("Rest"));
    EXPECT_EQ(cur->active_posinpar, 0);
    // The correction is used up by this one range; otherwise later positions would be shifted
    // again.
    EXPECT_EQ(edit.PosCorrect(), 0);
    // Without a correction the cursor goes one beyond the range.
    TWPCharRange plain{3, 3};
    edit.EMExSetSel(&plain);
    EXPECT_EQ(edit.CPPosition(), 4);
    // Bit 0 of the speech mode leaves the cursor.
    edit.SetSpeechReconitionInterfaceMode(wpsrNoCursorMoveOnEmptyRange);
    TWPCharRange stay{7, 7};
    // The empty range at 7 is ignored; the position is still the 4 of the step before.
    edit.EMExSetSel(&stay);
    EXPECT_EQ(edit.CPPosition(), 4);
}

TEST_F(EditMessages, ExSetSelRangesAndHostilePositions) {
    SetPars({QStringLiteral("Hallo"), QStringLiteral("Welt")});
    // "Hallo" and "Welt" make ten positions. 1 to 4, either way round, gives 4 * 65536 + 1 =
    // 262145. Unlike EMSetSel, which holds positions at the text's ends, a range reaching below 0
    // or above 16777215 selects nothing here.
    struct Case {
        const char* what;
        int32_t cpMin, cpMax;
        bool selected;
        int32_t selStart, selLength;
        int32_t answer;
    } cases[] = {
        {"all", 0, -1, true, 0, 10, 10 * 65536},
        {"a range", 1, 4, true, 1, 3, 4 * 65536 + 1},
        {"a reversed range", 4, 1, true, 1, 3, 4 * 65536 + 1},
        {"beyond the largest position", 2, 16777216, false, 0, 0, -2},
        {"both beyond", 16777300, 16777216, false, 0, 0, -2},
        {"below 0", -4, 3, false, 0, 0, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit.HideSelection();
        TWPCharRange r{c.cpMin, c.cpMax};
        const int32_t answer = edit.EMExSetSel(&r);
        EXPECT_EQ(edit.IsSelected(), c.selected);
        if (c.selected) {
            EXPECT_EQ(answer, c.answer);
            EXPECT_EQ(edit.SelStart(), c.selStart);
            EXPECT_EQ(edit.SelLength(), c.selLength);
            TWPCharRange got;
            // EMExGetSel packs the length, not the end, above the start: 1 to 4 gives 3 * 65536 +
            // 1 = 196609, while the range itself carries 1 and 4.
            EXPECT_EQ(edit.EMExGetSel(&got), c.selLength * 65536 + c.selStart);
            EXPECT_EQ(got.cpMin, c.selStart);
            EXPECT_EQ(got.cpMax, c.selStart + c.selLength);
        } else {
            // The cursor position twice.
            TWPCharRange got;
            EXPECT_EQ(edit.EMExGetSel(&got), 0);
            EXPECT_EQ(got.cpMin, edit.CPPosition());
            EXPECT_EQ(got.cpMax, edit.CPPosition());
        }
    }
    EXPECT_EQ(edit.EMExSetSel(nullptr), 0);
    EXPECT_EQ(edit.EMExGetSel(nullptr), 0);
}

TEST_F(EditMessages, CharFormatMasksAndEffects) {
    SetPars({QStringLiteral("Hallo Welt")});
    TParagraph* par = body->FirstPar();
    // The rows build on each other, since the text is set up once before the loop: bold from the
    // first row is still there in the last, and reordering rows would change the expected styles.
    // A bit in the mask but not in the effects switches off; a bit in the effects alone is
    // ignored.
    struct Case {
        const char* what;
        uint32_t mask, effects;
        uint16_t styleOn; // on the selected characters afterwards
    } cases[] = {
        {"bold on", CFM_BOLD, CFE_BOLD, WPSTY_BOLD},
        {"bold and italic on", CFM_BOLD | CFM_ITALIC, CFE_BOLD | CFE_ITALIC,
         WPSTY_BOLD | WPSTY_ITALIC},
        {"italic off, bold untouched", CFM_ITALIC, 0, WPSTY_BOLD},
        {"underline and strike-out", CFM_UNDERLINE | CFM_STRIKEOUT, CFE_UNDERLINE | CFE_STRIKEOUT,
         WPSTY_BOLD | WPSTY_UNDERLINE | WPSTY_STRIKEOUT},
        {"effects without mask change nothing", 0, CFE_ITALIC,
         WPSTY_BOLD | WPSTY_UNDERLINE | WPSTY_STRIKEOUT},
        {"protected", CFM_PROTECTED, CFE_PROTECTED,
         WPSTY_BOLD | WPSTY_UNDERLINE | WPSTY_STRIKEOUT | WPSTY_PROTECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(edit.EMSetSel(0, 5), 1);
        TWPCharFormatW set;
        set.cbSize = sizeof(set);
        set.dwMask = c.mask;
        set.dwEffects = c.effects;
        EXPECT_EQ(edit.EMSetCharFormat(SCF_SELECTION, &set), 1);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(StyleOn(par, i) & 0x7FFF, c.styleOn) << i;
        // The characters after the selection keep their style.
        EXPECT_EQ(StyleOn(par, 7), 0);
        TWPCharFormatW got;
        got.cbSize = sizeof(got);
        got.dwMask = 0xFFFFFFFF;
        ASSERT_EQ(edit.EMGetCharFormat(SCF_SELECTION, &got), 1);
        for (uint32_t bit : {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT}) {
            const uint16_t sty = bit == CFM_BOLD        ? WPSTY_BOLD
                                 : bit == CFM_ITALIC    ? WPSTY_ITALIC
                                 : bit == CFM_UNDERLINE ? WPSTY_UNDERLINE
                                                        : WPSTY_STRIKEOUT;
            // An effect bit has meaning only if its mask bit is set, so the others are passed
            // over; bold, on in every row, must be reported.
            if (got.dwMask & bit) {
                EXPECT_EQ(bool(got.dwEffects & bit), bool(c.styleOn & sty));
            }
        }
        EXPECT_TRUE(got.dwMask & CFM_BOLD);
        EXPECT_TRUE(got.dwEffects & CFE_BOLD);
    }
}

TEST_F(EditMessages, CharFormatSizeFaceAndColour) {
    SetPars({QStringLiteral("Hallo Welt")});
    ASSERT_EQ(edit.EMSetSel(0, 5), 1);
    TWPCharFormatW set;
    set.cbSize = sizeof(set);
    set.dwMask = CFM_SIZE | CFM_FACE | CFM_COLOR;
    // The height is in twips, twentieths of a point, so 280 is 14 points.
    set.yHeight = -280; // the sign does not count
    set.crTextColor = 0x0000FF;
    const char16_t face[] = u"Courier New";
    // sizeof covers the eleven characters and the zero, twelve units, so the name arrives
    // terminated.
    std::memcpy(set.szFaceName, face, sizeof(face));
    ASSERT_EQ(edit.EMSetCharFormat(SCF_SELECTION, &set), 1);
    TWPCharFormatW got;
    got.cbSize = sizeof(got);
    ASSERT_EQ(edit.EMGetCharFormat(SCF_SELECTION, &got), 1);
    EXPECT_TRUE(got.dwMask & CFM_SIZE);
    EXPECT_EQ(got.yHeight, 280);
    EXPECT_TRUE(got.dwMask & CFM_FACE);
    EXPECT_EQ(QString::fromUtf16(got.szFaceName), QStringLiteral("Courier New"));
    // The colour is not taken over.
    TColor colour = 0;
    EXPECT_FALSE(edit.TextCursor()->SelectedTextAttr()->GetColor(colour) && colour == 0x0000FF);
    // The 8-bit structure gets the face name in its own field.
    TWPCharFormatA narrow;
    narrow.cbSize = sizeof(narrow);
    ASSERT_EQ(edit.EMGetCharFormat(SCF_SELECTION, &narrow), 1);
    EXPECT_STREQ(narrow.szFaceName, "Courier New");
    // A structure of 27 bytes is too small; one of 28 gets the head only.
    struct Small {
        // The guard lies where a longer structure would continue; a handler that wrote a face name
        // despite the size of 28 would hit it.
        TWPCharFormatHead head;
        char guard[8];
    } small;
    // A pattern rather than zeros makes unwritten fields recognisable: four bytes of 0x55 are the
    // 0x55555555 expected in dwMask after the refused call.
    std::memset(static_cast<void*>(&small), 0x55, sizeof(small));
    small.head.cbSize = 27;
    EXPECT_EQ(edit.EMGetCharFormat(SCF_SELECTION, &small.head), 0);
    EXPECT_EQ(small.head.dwMask, 0x55555555u);
    small.head.cbSize = 28;
    EXPECT_EQ(edit.EMGetCharFormat(SCF_SELECTION, &small.head), 1);
    EXPECT_FALSE(small.head.dwMask & CFM_FACE);
    for (char g : small.guard)
        EXPECT_EQ(g, 0x55);
    EXPECT_EQ(edit.EMGetCharFormat(SCF_SELECTION, nullptr), 0);
}

TEST_F(EditMessages, CharFormatWithoutSelectionGoesToTheTypingAttributes) {
    SetPars({QStringLiteral("Hallo")});
    TWPCharFormatW set;
    set.cbSize = sizeof(set);
    set.dwMask = CFM_ITALIC;
    set.dwEffects = CFE_ITALIC;
    // SetPars left the cursor behind "Hallo" with no selection, so SCF_SELECTION has no characters
    // to change.
    ASSERT_EQ(edit.EMSetCharFormat(SCF_SELECTION, &set), 1);
    // The existing text stays as it was; the next typed text is italic.
    EXPECT_EQ(StyleOn(body->FirstPar(), 2), 0);
    edit.InputString(QStringLiteral("x"));
    EXPECT_EQ(body->FirstPar()->Text(), QStringLiteral("Hallox"));
    EXPECT_TRUE(StyleOn(body->FirstPar(), 5) & WPSTY_ITALIC);
}

TEST_F(EditMessages, SetTextReplacesTheDocument) {
    SetPars({QStringLiteral("alt"), QStringLiteral("weg")});
    // The carriage return splits the text into two paragraphs and counts as one position: 3 + 1 +
    // 4 = 8.
    EXPECT_EQ(edit.WMSetText(u"neu\rzwei"), 1);
    EXPECT_EQ(edit.GetTextFast(), QStringLiteral("neu\rzwei"));
    EXPECT_EQ(edit.WMGetTextLength(), 8);
}

TEST_F(EditMessages, ClipboardMessagesAskTheChangeFrame) {
    struct Case {
        const char* what;
        bool allow;
        std::function<void()> send;
        QString after;
    } cases[] = {
        {"clear deletes the selection", true, [&] { edit.WMClear(); }, QStringLiteral("o Welt")},
        {"cut refused", false, [&] { edit.WMCut(); }, QStringLiteral("Hallo Welt")},
        {"paste refused", false, [&] { edit.WMPaste(); }, QStringLiteral("Hallo Welt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPars({QStringLiteral("Hallo Welt")});
        // Each case installs its own answer; with false the text must stay as it is. The selection
        // from 0 to 4 covers "Hall", so the allowed clear leaves "o Welt".
        edit.BeforeChange = [&](TWPCustomRtfEdit*, bool& allow) { allow = c.allow; };
        ASSERT_EQ(edit.EMSetSel(0, 4), 1);
        c.send();
        EXPECT_EQ(body->FirstPar()->Text(), c.after);
    }
    // The handler refers to variables of this function, and the editor outlives them, so it is
    // taken off before the return.
    edit.BeforeChange = nullptr;
}

TEST_F(EditMessages, CellNamesAndCommandsOfTheDocument) {
    SetPars({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    body->FirstPar()->SetStringProperty(WPAT_PAR_NAME, "summe");
    body->FirstPar()->NextPar()->SetStringProperty(WPAT_PAR_NAME, "netto");
    body->FirstPar()->NextPar()->SetStringProperty(WPAT_PAR_COMMAND, "summe*0.81");
    // "vorher" is there before the call to show that names are appended and the list is not
    // emptied. The third paragraph has no name and adds nothing.
    QStringList names{QStringLiteral("vorher")};
    edit.GetCellNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("vorher"), QStringLiteral("summe"),
                                  QStringLiteral("netto")}));
    QStringList commands;
    // The command comes back as written, not worked out, and a paragraph with a name but no
    // command adds no entry.
    edit.GetCellCommands(commands);
    EXPECT_EQ(commands, QStringList{QStringLiteral("summe*0.81")});
}

} // namespace
} // namespace verbora
