// A selected object that the editing deletes (typing over it, Del,
// Backspace, cutting) leaves no pointer behind: the cursor's selected
// object, the object under the mouse and the object frame forget it, and
// undo brings it back. Run under the address sanitizer, a stale pointer
// shows as a report. (The objects remembered from the last press and move
// are tested with the mouse, in rtf_edit_mouse_test.cpp.)
#include "../document/doc_fixture.h"
#include "../document/picture_object_fixture.h"
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/draw_frame_var.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

const QString kText = QStringLiteral("abcd");

class SelectedObjectTest : public ::testing::Test {
public: // the cases of a table use the fixture
    void SetUp() override {
        edit = ShownEditor::Make();
        testing::FillAndFormat(*edit, {kText}, 12240, 15840, &device);
        edit->SetEditOptions(TWPEditOptionsSet{wpObjectSelecting, wpActivateUndo});
        cur = edit->Memo()->Cursor();
    }
    TParagraph* Par() { return edit->Memo()->Body()->FirstPar(); }
    // The paragraph's text, object characters left out, as document_dump.h
    // shows it.
    QString PlainText() { return testing::DumpParagraph(Par()); }
    TWPTextObj* ObjectAt(int32_t i) {
        TParagraph* p = Par();
        return i >= 0 && i < p->CharCount && p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
    }
    enum class Kind { Field, Picture, PictureGivenFirst };
    // An object between "ab" and "cd": a text field, or a picture given to
    // the text object after or before it was placed in the paragraph.
    TWPTextObj* Insert(Kind kind) {
        Par()->InsertQuickly(2, QString(QChar(WPObjCharSingle)), 0);
        auto* obj = new TWPTextObj();
        obj->SetObjType(kind == Kind::Field ? wpobjTextObject : wpobjImage);
        obj->SetName(QStringLiteral("DATUM"));
        const auto givePicture = [&] {
            obj->SetObjRef(new testing::TestPictureObject(edit->GetRTData()));
            obj->SetWidth(720);
            obj->SetHeight(720);
        };
        if (kind == Kind::PictureGivenFirst) givePicture();
        Par()->SetObjectRef(2, obj);
        if (kind == Kind::Picture) givePicture();
        edit->GetRTData()->NeedReformat(true);
        edit->ReformatAll(true, false);
        edit->GetRTData()->UndoClear();
        Pump();
        return obj;
    }
    void Key(int key, const QString& text = QString()) {
        QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(edit.get(), &ev);
        Pump();
    }

    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    TWPRTFDataCursor* cur = nullptr;
};

TEST_F(SelectedObjectTest, DeletingTheSelectedObjectLeavesNoPointerToIt) {
    struct Case {
        const char* name;
        Kind kind;
        std::function<void(SelectedObjectTest&)> remove;
        const char* left; // the text afterwards
    };
    const Case cases[] = {
        {"typing over a selected field", Kind::Field,
         [](SelectedObjectTest& t) { t.Key(Qt::Key_X, QStringLiteral("x")); }, "abxcd"},
        {"Del on a selected picture", Kind::Picture,
         [](SelectedObjectTest& t) { t.Key(Qt::Key_Delete); }, "abcd"},
        {"Backspace on a selected picture", Kind::Picture,
         [](SelectedObjectTest& t) { t.Key(Qt::Key_Backspace); }, "abcd"},
        {"Del on a selected field", Kind::Field,
         [](SelectedObjectTest& t) { t.Key(Qt::Key_Delete); }, "abcd"},
        {"cutting a selected picture", Kind::Picture,
         [](SelectedObjectTest& t) { t.edit->CutToClipboard(); }, "abcd"},
        {"cutting a selected field", Kind::Field,
         [](SelectedObjectTest& t) { t.edit->CutToClipboard(); }, "abcd"},
        // The document owns the picture from the placing on: the leak
        // checker reports one that the deleting or the document left behind.
        {"Del on a picture given before placing", Kind::PictureGivenFirst,
         [](SelectedObjectTest& t) { t.Key(Qt::Key_Delete); }, "abcd"},
        {"Backspace on a picture given before placing", Kind::PictureGivenFirst,
         [](SelectedObjectTest& t) { t.Key(Qt::Key_Backspace); }, "abcd"},
        {"cutting a picture given before placing", Kind::PictureGivenFirst,
         [](SelectedObjectTest& t) { t.edit->CutToClipboard(); }, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Par()->SetText(kText);
        TWPTextObj* obj = Insert(c.kind);
        if (c.kind != Kind::Field) {
            // The document holds the picture, however it was given.
            const auto& owned = edit->GetRTData()->ReferencedObjects();
            EXPECT_NE(std::find(owned.begin(), owned.end(), obj->ObjRef()), owned.end());
        }
        cur->MoveTo(Par(), 0);
        edit->SetSelectedObject(obj);
        ASSERT_EQ(cur->SelectedObject(), obj);
        ASSERT_EQ(cur->FAssignedSelectedObject, obj);
        // Selecting made it the object under the mouse and the frame's.
        ASSERT_EQ(cur->_FTextObjectUnderMouse, obj);
        ASSERT_EQ(edit->FrameVar()->WorkObj(), obj);

        c.remove(*this);
        EXPECT_EQ(PlainText(), QString::fromLatin1(c.left));
        EXPECT_EQ(ObjectAt(2), nullptr);
        EXPECT_EQ(cur->FAssignedSelectedObject, nullptr);
        EXPECT_EQ(cur->_FTextObjectUnderMouse, nullptr);
        EXPECT_EQ(edit->FrameVar()->WorkObj(), nullptr);
        // Where the freed object used to be read.
        edit->SetSelectedObject(nullptr);
        EXPECT_FALSE(cur->IsSelected(true));

        // Undo brings the object back, and it can be selected again.
        ASSERT_TRUE(edit->Undo());
        Pump();
        EXPECT_EQ(PlainText(), kText);
        TWPTextObj* back = ObjectAt(2);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->ObjType(), c.kind == Kind::Field ? wpobjTextObject : wpobjImage);
        // A picture comes back whole, with its picture object.
        EXPECT_EQ(back->ObjRef() != nullptr, c.kind != Kind::Field);
        edit->SetSelectedObject(back);
        EXPECT_EQ(cur->SelectedObject(), back);
        edit->SetSelectedObject(nullptr);
        EXPECT_EQ(cur->FAssignedSelectedObject, nullptr);
        EXPECT_FALSE(back->Mode().contains(wpobjIsSelected));
    }
}

TEST_F(SelectedObjectTest, ClearingTheTextForgetsTheSelectedObject) {
    TWPTextObj* obj = Insert(Kind::Field);
    edit->SetSelectedObject(obj);
    cur->_FTextObjectUnderMouse = obj;
    edit->FrameVar()->SetWorkObj(obj);
    edit->GetRTData()->Clear(false, false);
    Pump();
    EXPECT_EQ(cur->FAssignedSelectedObject, nullptr);
    EXPECT_EQ(cur->_FTextObjectUnderMouse, nullptr);
    EXPECT_EQ(edit->FrameVar()->WorkObj(), nullptr);
    edit->SetSelectedObject(nullptr);
}

} // namespace
} // namespace verbora
