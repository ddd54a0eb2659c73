// What screen readers and dictation programs reach through the editor's
// accessible object while it answers edit-control messages.
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::ShownEditor;

class Accessible : public ::testing::Test {
protected:
    // CheckHasBody comes before Body() is read. The two paragraphs give the text that the offsets
    // below count on: 4 characters, one break, 4 characters, 9 in all.
    void SetUp() override {
        edit = ShownEditor::Make();
        edit->CheckHasBody();
        body = edit->Memo()->Body();
        body->FirstPar()->SetText(QStringLiteral("Eins"));
        body->AppendNewPar(true)->SetText(QStringLiteral("Zwei"));
        edit->TextCursor()->MoveTo(body->FirstPar(), 0);
        iface = QAccessible::queryAccessibleInterface(edit.get());
        ASSERT_NE(iface, nullptr);
    }
    QStringList Pars() {
        QStringList out;
        for (TParagraph* p = body->_FFirstPar(); p; p = p->Next())
            out << p->Text();
        return out;
    }

    // Declared before the editor, so it is built first and destroyed last.
    EditingEngineUnit unit;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    TWPRTFDataBlock* body = nullptr;
    QAccessibleInterface* iface = nullptr;
};

TEST_F(Accessible, TheTextInterfacesOnlyWhileTheEditorAnswersMessages) {
    // Both are null until SetHandleRichEditMsg(true), so the other tests fetch them only after
    // that call.
    EXPECT_EQ(iface->textInterface(), nullptr);
    EXPECT_EQ(iface->editableTextInterface(), nullptr);
    edit->SetHandleRichEditMsg(true);
    ASSERT_NE(iface->textInterface(), nullptr);
    ASSERT_NE(iface->editableTextInterface(), nullptr);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("Eins\rZwei"));
    edit->SetReadonly(true);
    EXPECT_TRUE(iface->state().readOnly);
}

TEST_F(Accessible, TextAndSelectionAreTheEditControlPositions) {
    edit->SetHandleRichEditMsg(true);
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 9);
    EXPECT_EQ(text->text(0, 9), QStringLiteral("Eins\rZwei"));
    // The end offset is exclusive and the break counts as one character: 3 is "s", 4 the break, 5
    // "Z". A reversed or negative range gives an empty string.
    EXPECT_EQ(text->text(3, 6), QStringLiteral("s\rZ"));
    EXPECT_EQ(text->text(6, 3), QString());
    EXPECT_EQ(text->text(-2, 3), QString());
    text->setCursorPosition(6);
    EXPECT_EQ(edit->CPPosition(), 6);
    EXPECT_EQ(text->cursorPosition(), 6);
    // A position past the end is clamped to the text length, 9.
    text->setCursorPosition(500);
    EXPECT_EQ(text->cursorPosition(), 9);
    EXPECT_EQ(text->selectionCount(), 0);
    text->setSelection(0, 1, 7);
    ASSERT_EQ(text->selectionCount(), 1);
    int s = -1, e = -1;
    text->selection(0, &s, &e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 7);
    // The same selection through the edit-control message.
    uint32_t ms = 0, me = 0;
    edit->EMGetSel(&ms, &me);
    EXPECT_EQ(ms, 1u);
    EXPECT_EQ(me, 7u);
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
}

TEST_F(Accessible, InsertedTextTakesTheDictationPath) {
    edit->SetHandleRichEditMsg(true);
    QAccessibleEditableTextInterface* editable = iface->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    // The rows run in order on the same text, so each offset counts on the result of the row
    // before: "Eins." is 5 long and "Eins. Drei" is 10.
    struct Case {
        const char* what;
        int offset;
        QString text;
        QStringList after;
    } cases[] = {
        {"a period pulls the blank",
         5,
         QStringLiteral("."),
         {QStringLiteral("Eins."), QStringLiteral("Zwei")}},
        {"a capital after the period",
         5,
         QStringLiteral("drei"),
         {QStringLiteral("Eins. Drei"), QStringLiteral("Zwei")}},
        {"a paragraph break",
         10,
         QStringLiteral("\r\n"),
         {QStringLiteral("Eins. Drei"), QString(), QStringLiteral("Zwei")}},
    };
    body->FirstPar()->SetText(QStringLiteral("Eins "));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Inserted text is adjusted as it goes in: the period takes the place of the trailing
        // blank, "drei" gets a blank and a capital, and "\r\n" makes one paragraph break, not two.
        editable->insertText(c.offset, c.text);
        EXPECT_EQ(Pars(), c.after);
    }
    // Offsets 0 to 5 are "Eins. " with its blank, so "Drei" is left at the paragraph start, where
    // the replacement "vier" then gets its capital.
    editable->deleteText(0, 6);
    EXPECT_EQ(Pars().first(), QStringLiteral("Drei"));
    editable->replaceText(0, 4, QStringLiteral("vier"));
    EXPECT_EQ(Pars().first(), QStringLiteral("Vier"));
    // A read-only editor takes nothing.
    edit->SetReadonly(true);
    editable->insertText(0, QStringLiteral("x"));
    EXPECT_EQ(Pars().first(), QStringLiteral("Vier"));
}

} // namespace
} // namespace verbora
