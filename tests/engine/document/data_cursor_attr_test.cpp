#include "cursor_fixture.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/model/attr_cache.h"
#include "engine/model/rtf_props.h"

#include <gtest/gtest.h>

namespace verbora::testing {
namespace {

class CursorAttr : public CursorFixture, public ::testing::Test {
protected:
    void SetUp() override {
        // "abcd" plain, "ef" bold at 12 pt, "gh" at 12 pt
        TParagraph* p = AddPar(QString());
        p->InsertQuickly(0, QStringLiteral("abcd"), 0);
        p->InsertQuickly(4, QStringLiteral("ef"), Index(1200, true));
        p->InsertQuickly(6, QStringLiteral("gh"), Index(1200, false));
        AddPar(QStringLiteral("ijk"));
        Enter();
    }
    uint32_t Index(int size, bool bold) {
        TWPCharAttr rec;
        rec.SetCode(WPAT_CharFontSize, size);
        if (bold) {
            rec.SetCode(WPCharAttrStyleMaskCode, 1);
            rec.SetCode(WPCharAttrStyleOnCode, 1);
        }
        return uint32_t(doc.RTFProps()->Attributes()->GetIndex(rec));
    }
    TWPCharAttr At(TParagraph* p, int i) {
        TWPCharAttr rec;
        doc.RTFProps()->Attributes()->GetCharAttr(p->CharAttr[size_t(i)], rec);
        return rec;
    }
    void Select(int sp, int ss, int ep, int ee) {
        cur->HideSelection();
        cur->SelectFromHere(Par(sp), ss);
        cur->SelectToHere(Par(ep), ee);
    }
};

TEST_F(CursorAttr, SelectionReportsCommonValuesOnly) {
    TWPSelectedTextAttrInterface* sel = cur->SelectedTextAttr();
    int32_t v = 0;
    Select(0, 4, 0, 8); // "efgh": common size, mixed bold
    EXPECT_TRUE(sel->GetIntValue(WPAT_CharFontSize, v));
    EXPECT_EQ(v, 1200);
    EXPECT_FALSE(sel->StyleIsOn(afsBold));
    Select(0, 4, 0, 6); // "ef": bold
    EXPECT_TRUE(sel->StyleIsOn(afsBold));
    Select(0, 2, 0, 6); // "cdef": size mixed
    EXPECT_FALSE(sel->GetIntValue(WPAT_CharFontSize, v));
    EXPECT_EQ(cur->CurrAttribute(), sel);
    cur->HideSelection();
    EXPECT_EQ(cur->CurrAttribute(), cur->WritingTextAttr());
    // Without a selection the caret's character is read.
    cur->MoveTo(Par(0), 5, false);
    EXPECT_TRUE(sel->GetIntValue(WPAT_CharFontSize, v));
    EXPECT_EQ(v, 1200);
}

TEST_F(CursorAttr, SelectionChangesEverySelectedCharacter) {
    TWPSelectedTextAttrInterface* sel = cur->SelectedTextAttr();
    Select(0, 6, 1, 2); // "gh" and "ij"
    engine.Messages.clear();
    sel->IncludeStyle(afsItalic);
    // One change: one reformat and one repaint request.
    EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{1006, 1000}));
    EXPECT_TRUE(sel->StyleIsOn(afsItalic));
    for (int i : {6, 7})
        EXPECT_EQ(At(Par(0), i).Value(WPCharAttrStyleOnCode), 2) << i;
    EXPECT_FALSE(At(Par(0), 5).HasCode(WPCharAttrStyleOnCode) &&
                 (At(Par(0), 5).Value(WPCharAttrStyleOnCode) & 2));
    EXPECT_EQ(At(Par(1), 0).Value(WPCharAttrStyleOnCode), 2);
    EXPECT_FALSE(At(Par(1), 2).HasCode(WPCharAttrStyleOnCode));
    // Changes in an update bracket are applied once, at its end.
    sel->BeginUpdate();
    sel->SetIntValue(WPAT_CharFontSize, 2000);
    sel->ExcludeStyle(afsItalic);
    EXPECT_FALSE(At(Par(1), 1).HasCode(WPAT_CharFontSize));
    EXPECT_TRUE(sel->EndUpdate());
    EXPECT_EQ(At(Par(1), 1).Value(WPAT_CharFontSize), 2000);
    EXPECT_EQ(At(Par(0), 6).Value(WPAT_CharFontSize), 2000);
    EXPECT_FALSE(sel->StyleIsOn(afsItalic));
    // A negative value removes the code.
    sel->SetIntValue(WPAT_CharFontSize, -1);
    int32_t v = 0;
    EXPECT_FALSE(sel->GetIntValue(WPAT_CharFontSize, v));
    EXPECT_EQ(At(Par(0), 5).Value(WPAT_CharFontSize), 1200); // outside
}

TEST_F(CursorAttr, CaretInterfaceReadsAndWritesOneCharacter) {
    TWPCursorCharAttrInterface* ci = cur->CurrentCharAttr();
    cur->MoveTo(Par(0), 4, false);
    int32_t v = 0;
    EXPECT_TRUE(ci->GetIntValue(WPAT_CharFontSize, v));
    EXPECT_EQ(v, 1200);
    EXPECT_TRUE(ci->StyleIsOn(afsBold));
    ci->ExcludeStyle(afsBold);
    EXPECT_FALSE(ci->StyleIsOn(afsBold));
    EXPECT_TRUE(At(Par(0), 5).Value(WPCharAttrStyleOnCode) & 1); // the neighbour keeps it
    ci->BeginUpdate();
    ci->SetIntValue(WPAT_CharFontSize, 900);
    EXPECT_TRUE(ci->GetIntValue(WPAT_CharFontSize, v)); // the pending value
    EXPECT_EQ(v, 900);
    EXPECT_EQ(At(Par(0), 4).Value(WPAT_CharFontSize), 1200);
    EXPECT_TRUE(ci->EndUpdate());
    EXPECT_EQ(At(Par(0), 4).Value(WPAT_CharFontSize), 900);
    // At the paragraph end there is no character to read.
    cur->MoveTo(Par(0), 8, false);
    EXPECT_FALSE(ci->GetIntValue(WPAT_CharFontSize, v));
    // A change at an empty paragraph lands in its stored record.
    TParagraph* empty = AddPar(QString());
    cur->MoveTo(empty, 0, false);
    ci->SetIntValue(WPAT_CharFontSize, 1400);
    ASSERT_NE(empty->LoadedCharAttr(), 0u);
    TWPCharAttr stored;
    ASSERT_TRUE(
        cur->RTFData()->RTFProps()->Attributes()->GetCharAttr(empty->LoadedCharAttr(), stored));
    EXPECT_EQ(stored.Value(WPAT_CharFontSize), 1400);
    cur->active_paragraph = nullptr;
    EXPECT_FALSE(ci->GetIntValue(WPAT_CharFontSize, v));
    ci->SetIntValue(WPAT_CharFontSize, 1); // nothing to change
}

TEST_F(CursorAttr, GetCharAttrFillsTheDefaultAttributes) {
    TWPCurrentWritingmodeAttrInterface* w = cur->WritingTextAttr();
    int32_t v = 0;
    cur->MoveTo(Par(0), 5, false);
    cur->GetCharAttr();
    EXPECT_TRUE(w->GetIntValue(WPAT_CharFontSize, v));
    EXPECT_EQ(v, 1200);
    EXPECT_TRUE(w->StyleIsOn(afsBold));
    // The anchor is read when the caret is the end of a forward selection.
    cur->SelectFromHere(Par(0), 1);
    cur->SelectToHere(Par(0), 5);
    cur->GetCharAttr();
    EXPECT_FALSE(w->GetIntValue(WPAT_CharFontSize, v));
    // Locked: nothing is read until unlocked.
    cur->HideSelection();
    cur->MoveTo(Par(0), 6, false);
    cur->GetCharAttr(tsTRUE);
    cur->MoveTo(Par(0), 0, false);
    cur->GetCharAttr();
    EXPECT_TRUE(w->GetIntValue(WPAT_CharFontSize, v));
    cur->GetCharAttr(tsFALSE);
    cur->GetCharAttr();
    EXPECT_FALSE(w->GetIntValue(WPAT_CharFontSize, v));
    // A locked position is skipped.
    cur->MoveTo(Par(0), 6, false);
    cur->LockGetCharAttr(true);
    cur->GetCharAttr();
    EXPECT_FALSE(w->GetIntValue(WPAT_CharFontSize, v));
    cur->LockGetCharAttr(false);
    cur->GetCharAttr();
    EXPECT_TRUE(w->GetIntValue(WPAT_CharFontSize, v));
    // Writing changes the default attributes.
    w->SetIntValue(WPAT_CharFontSize, 1600);
    EXPECT_TRUE(doc.DefaultAttr()->AGet(WPAT_CharFontSize, v));
    EXPECT_EQ(v, 1600);
}

} // namespace
} // namespace verbora::testing
