// The format brush: its attributes as 8-bit clipboard text, taken in one
// editor and put on a selection in another, ended after one use unless it
// continues, and its cursor given back on every way out.
#include "editor_text_fixture.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/editor/clipboard_formats.h"
#include "engine/model/attr_cache.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/style_sheet.h"

#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::EditorTextTest;
using testing::FillAndFormat;
using testing::Pump;
using testing::ShownEditor;

// Provides a source editor whose first paragraph has an indent of 720 and 18 pt text, two values
// the target editors do not start with, so finding them there proves the transfer.
class BrushTest : public EditorTextTest {
protected:
    void SetUp() override {
        Make({QStringLiteral("quelle text"), QStringLiteral("zweite")});
        Top(0)->ASet(WPAT_IndentLeft, 720);
        // The writing attributes at the cursor: 18 pt.
        TWPAttrCache* cache = Doc()->RTFProps()->Attributes();
        TWPCharAttr big;
        // Starting from the attributes of the first character changes the size alone and keeps the
        // rest as it was.
        cache->GetCharAttr(Top(0)->CharAttr[0], big);
        big.SetCode(WPAT_CharFontSize, 1800);
        // Characters store an index into the attribute cache, not the attributes themselves, so
        // the changed set needs an index before it can be assigned.
        bigIndex = uint32_t(cache->GetIndex(big));
        for (int i = 0; i < Top(0)->CharCount; ++i)
            Top(0)->CharAttr[size_t(i)] = bigIndex;
        cur->MoveTo(Top(0), 2);
        // Reads the attributes at the new position into the cursor, which is where the brush takes
        // its character part from.
        cur->GetCharAttr();
    }
    // The brush is shared by all editors, so one left on by a failed test would reach into the
    // next.
    void TearDown() override { TWPCustomRtfEdit::BrushEnd(); }
    static void Enter(QWidget* w) {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
        // Sent directly rather than posted, so the editor has handled the event when this returns.
        QCoreApplication::sendEvent(w, &e);
    }
    static void Leave(QWidget* w) {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w, &e);
    }
    uint32_t bigIndex = 0;
};

// The fields are paragraph, character and style, in this order and separated by a byte of value 1.
// A field that is not asked for still holds its place as "##", so a reader can rely on the
// positions.
TEST_F(BrushTest, ClipboardTextHasThreeFieldsAndLeavesOutWhatIsNotAskedFor) {
    const QByteArray par = Top(0)->AGetWPSS(false, false, false, false, false);
    const QByteArray chars = cur->WritingTextAttr()->AGetWPSS();
    ASSERT_FALSE(par.isEmpty());
    ASSERT_FALSE(chars.isEmpty());
    // The style name as 8-bit text.
    Doc()->RTFProps()->ParStyles()->AddStyle(QStringLiteral("Überschrift"));
    Top(0)->SetABaseStyleName(QStringLiteral("Überschrift"));
    ASSERT_EQ(Top(0)->ABaseStyleName(), QStringLiteral("Überschrift"));
    // The literal is split because b and e are hexadecimal digits and would otherwise be read as
    // part of the escape. The byte DC is the capital U with umlaut in Latin-1.
    const QByteArray style("\xDC"
                           "berschrift");
    struct AttrCase {
        TWPFormatBrushMode mode;
        QByteArray text;
    };
    const AttrCase cases[] = {
        {{}, "##\x01##\x01##"},
        {{wpBrushParProp}, par + "\x01##\x01##"},
        {{wpBrushCharProp}, "##\x01" + chars + "\x01##"},
        {{wpBrushStyle}, "##\x01##\x01" + style},
        {{wpBrushParProp, wpBrushCharProp, wpBrushStyle}, par + "\x01" + chars + "\x01" + style},
    };
    QClipboard* cb = QGuiApplication::clipboard();
    const QString mime = WPClipboardMimeType("VERBORA_X_Styles");
    for (const AttrCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(edit->ClipboardAttrText(c.mode), c.text);
        edit->CopyToClipboardAttr(c.mode);
        // Fetched anew in each round, since every copy replaces the clipboard's data.
        const QMimeData* data = cb->mimeData();
        ASSERT_TRUE(data);
        ASSERT_TRUE(data->hasFormat(mime));
        // The text and a terminating zero byte.
        EXPECT_EQ(data->data(mime), c.text + QByteArray(1, '\0'));
    }
}

TEST_F(BrushTest, TabStopsTravelOnlyWhenAskedFor) {
    Top(0)->TabstopAdd(1440, tkLeft);
    const QByteArray without = edit->ClipboardAttrText({wpBrushParProp});
    const QByteArray with = edit->ClipboardAttrText({wpBrushParProp, wpTabstops});
    // Asking again after the call with tab stops shows that the option does not carry over to
    // later calls.
    EXPECT_EQ(without, edit->ClipboardAttrText({wpBrushParProp}));
    EXPECT_NE(without, with);
}

TEST_F(BrushTest, ABrushTakenInOneEditorFormatsTheSelectionInAnother) {
    for (bool continues : {false, true}) {
        SCOPED_TRACE(continues);
        auto other = ShownEditor::Make();
        FillAndFormat(
            *other,
            {QStringLiteral("ziel eins"), QStringLiteral("ziel zwei"), QStringLiteral("danach")},
            12240, 15840, &device);
        // The style is known in both documents.
        Doc()->RTFProps()->ParStyles()->AddStyle(QStringLiteral("Zitat"));
        other->GetRTData()->RTFProps()->ParStyles()->AddStyle(QStringLiteral("Zitat"));
        Top(0)->SetABaseStyleName(QStringLiteral("Zitat"));
        ASSERT_EQ(Top(0)->ABaseStyleName(), QStringLiteral("Zitat"));
        TWPFormatBrushMode mode{wpBrushParProp, wpBrushCharProp, wpBrushStyle};
        // Decides whether the brush outlives its first use, which is the only difference between
        // the two rounds.
        if (continues) mode.insert(wpBrushContinue);
        edit->BrushStart(mode);
        EXPECT_EQ(TWPCustomRtfEdit::BrushMode(), mode);

        TWPRTFDataCursor* ocur = other->Memo()->Cursor();
        TWPRTFDataBlock* body = other->Memo()->Body();
        TParagraph* first = body->FirstPar();
        TParagraph* second = first->NextPar();
        ocur->MoveTo(first, 5);
        other->SetSelStart(5);
        // In "ziel eins" the selection starts at offset 5: four letters, one for the paragraph end
        // and three of the next paragraph make 8.
        other->SetSelLength(8); // "eins", the end, "zie"
        ASSERT_TRUE(ocur->IsSelected(true));
        other->BrushApply();

        EXPECT_EQ(first->AGetDef(WPAT_IndentLeft, 0), 720);
        // A partly selected paragraph takes the paragraph attributes as a whole, whereas character
        // attributes stop at the selection's ends.
        EXPECT_EQ(second->AGetDef(WPAT_IndentLeft, 0), 720);
        EXPECT_EQ(second->NextPar()->AGetDef(WPAT_IndentLeft, 0), 0);
        // Indexes are valid only in the cache of their own document, so sizes are looked up here
        // and compared by value.
        TWPAttrCache* cache = other->GetRTData()->RTFProps()->Attributes();
        auto sizeAt = [&](TParagraph* p, int i) {
            TWPCharAttr a;
            cache->GetCharAttr(p->CharAttr[size_t(i)], a);
            return a.Value(WPAT_CharFontSize);
        };
        EXPECT_EQ(sizeAt(first, 6), 1800);
        EXPECT_EQ(sizeAt(second, 1), 1800);
        // Offset 1 of the first paragraph lies before the selection and offset 6 of the second
        // behind it, so both keep their size.
        EXPECT_NE(sizeAt(first, 1), 1800);
        EXPECT_NE(sizeAt(second, 6), 1800);
        EXPECT_EQ(ocur->active_paragraph->ABaseStyleName(), QStringLiteral("Zitat"));
        EXPECT_FALSE(ocur->IsSelected(true));
        EXPECT_EQ(TWPCustomRtfEdit::BrushMode().empty(), !continues);
        // In the continuing round the brush is still on and must end before the target editor is
        // destroyed.
        TWPCustomRtfEdit::BrushEnd();
    }
}

TEST_F(BrushTest, WithoutASelectionNothingIsApplied) {
    auto other = ShownEditor::Make();
    FillAndFormat(*other, {QStringLiteral("ziel")}, 12240, 15840, &device);
    edit->BrushStart({wpBrushParProp});
    const QString before = testing::DumpBlock(other->Memo()->Body(), testing::DumpLevel::Full);
    other->BrushApply();
    EXPECT_EQ(testing::DumpBlock(other->Memo()->Body(), testing::DumpLevel::Full), before);
    // The brush is not used up by an attempt that found nothing to format.
    EXPECT_FALSE(TWPCustomRtfEdit::BrushMode().empty());
}

TEST_F(BrushTest, TheBrushCursorIsGivenBackOnEveryWayOut) {
    // The application keeps override cursors on a stack, so one left over from elsewhere would
    // spoil all the null checks below.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const TCursor shapeBefore = edit->ScreenCursor();
    edit->BrushStart({wpBrushCharProp});
    EXPECT_EQ(edit->ScreenCursor(), crWPBrush);
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    TWPCustomRtfEdit::BrushEnd();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(edit->ScreenCursor(), shapeBefore);
    // Ending twice gives back nothing twice.
    TWPCustomRtfEdit::BrushEnd();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The pointer enters another editor and leaves it again.
    auto other = ShownEditor::Make();
    int entered = 0, left = 0;
    other->OnMouseEnter = [&](TWPCustomRtfEdit*) { ++entered; };
    other->OnMouseLeave = [&](TWPCustomRtfEdit*) { ++left; };
    edit->BrushStart({wpBrushCharProp, wpBrushContinue});
    // Leaving gives the cursor back but does not end the brush, which is why the next editor can
    // show it.
    Leave(edit.get());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(edit->ScreenCursor(), shapeBefore);
    Enter(other.get());
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(other->ScreenCursor(), crWPBrush);
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    Leave(other.get());
    EXPECT_EQ(left, 1);
    EXPECT_NE(other->ScreenCursor(), crWPBrush);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Still on: the next editor entered shows it again.
    EXPECT_FALSE(TWPCustomRtfEdit::BrushMode().empty());
    Enter(other.get());
    EXPECT_EQ(other->ScreenCursor(), crWPBrush);
    TWPCustomRtfEdit::BrushEnd();
    // Ending must restore the editor the pointer is in now, not the one in which the brush was
    // started.
    EXPECT_NE(other->ScreenCursor(), crWPBrush);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Without a brush, entering changes no cursor.
    Enter(other.get());
    // The third entry happens without a brush; the event is passed on to the application either
    // way.
    EXPECT_EQ(entered, 3);
    EXPECT_NE(other->ScreenCursor(), crWPBrush);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BrushTest, AnEditorClosedUnderTheBrushLeavesNoCursorBehind) {
    {
        auto other = ShownEditor::Make();
        other->BrushStart({wpBrushParProp});
        // The scope ends with the brush still on, so the editor is destroyed while its cursor is
        // showing. Ending the brush afterwards must work without that editor.
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    TWPCustomRtfEdit::BrushEnd();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace verbora
