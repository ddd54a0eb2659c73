// Moving the cursor to the next or previous item of a kind.
#include "rtf_edit_fixture.h"

#include "../document/picture_object_fixture.h"
#include "engine/document/data_cursor.h"

#include <gtest/gtest.h>

#include <memory>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::ShownEditor;

// The body, paragraph by paragraph:
//   0 "start"
//   1 "mark"   its third character highlighted (bit 30)
//   2 "bm"     a bookmark pair between the letters
//   3 "page"   starts a new page; a table of 2 x 2 cells "00".."11"
//              follows it
//   4 "link"   a hyperlink pair round "li"
//   5 "sect"   starts a new section
//   6 "img"    an image object without a picture before "m", an image
//              before "g"
//   7 "note"   an annotation before "t"
//   8 "end"
class MoveToItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        edit = ShownEditor::Make();
        TWPRTFDataBlock* body = edit->Memo()->Body();
        const QStringList texts = {"start", "mark", "bm",   "page", "link",
                                   "sect",  "img",  "note", "end"};
        for (int i = 0; i < texts.size(); ++i) {
            // The body already has a first paragraph, so only the other eight are appended.
            TParagraph* p = i == 0 ? body->FirstPar() : body->AppendNewPar(true);
            p->SetText(texts[i]);
            // Tests address paragraphs by their index here. The table is created after this loop
            // and never pushed, so index 4 is still "link" although the table stands before it.
            pars.push_back(p);
        }
        pars[1]->CharAttr[2] |= 1u << 30;
        // An inserted object takes up a character position of its own. "bm" becomes b, opening
        // mark, closing mark, m, so the opening mark is at 1 and the closing one goes in at 2.
        bookmark = pars[2]->InsertNewObject(1, wpobjBookmark, true, false, 0);
        pars[2]->InsertNewObject(2, wpobjBookmark, true, true, 0);
        // A page break is a paragraph property and not an object in the text, so a move to it is
        // expected at position 0 of this paragraph. The section break below works the same way.
        pars[3]->prop.insert(paprNewPage);
        table = TParagraph::CreateTable(pars[3]);
        for (int r = 0; r < 2; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            for (int k = 0; k < 2; ++k)
                row->AppendNewCell(true)->SetText(QStringLiteral("%1%2").arg(r).arg(k));
        }
        firstCell = table->ChildPar()->ChildPar();
        // After the opening mark at 0 the letters l and i are at 1 and 2, which is why the closing
        // mark goes in at 3.
        link = pars[4]->InsertNewObject(0, wpobjHyperlink, true, false, 0);
        pars[4]->InsertNewObject(3, wpobjHyperlink, true, true, 0);
        pars[5]->prop.insert(paprNewSection);
        // The decoy for the image search: it has no picture, so a forward move from the start has
        // to pass it at 1 and stop at 3.
        pars[6]->InsertNewObject(1, wpobjImage, false, false, 0); // no picture
        // The text is now i, object, m, g, so index 3 is the place before "g".
        image = pars[6]->InsertNewObject(3, wpobjImage, false, false, 0);
        image->SetObjRef(new testing::TestPictureObject(edit->GetRTData()));
        note = pars[7]->InsertNewObject(2, wpobjAnnotation, false, false, 0);
        cur = edit->TextCursor();
    }
    // Takes an index into pars, so it reaches body paragraphs but not table cells. The position
    // counts inserted objects as well as letters.
    void At(int par, int32_t pos) { cur->MoveTo(pars[size_t(par)], pos, false, false); }

    // Declared before the editor, so it is constructed first and destroyed after it.
    EditingEngineUnit unit;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    std::vector<TParagraph*> pars;
    TParagraph* table = nullptr;
    TParagraph* firstCell = nullptr;
    TWPTextObj *bookmark = nullptr, *link = nullptr, *image = nullptr, *note = nullptr;
    TWPRTFDataCursor* cur = nullptr;
};

// Each test gets a new fixture and editor, so no earlier mode is there to repeat. Starting at 1
// and not 0 also reveals a jump to the paragraph start.
TEST_F(MoveToItemTest, NextItemBeforeAnyOtherModeDoesNothing) {
    At(0, 1);
    EXPECT_FALSE(edit->CPMoveToItem(wpMoveNextItem, false));
    EXPECT_EQ(cur->active_paragraph, pars[0]);
    EXPECT_EQ(cur->active_posinpar, 1);
}

// Every row runs on the same document, and moves only change the cursor. The search excludes the
// cursor's own position: from 1 in "mark" the highlight at 2 is found, from 2 it is not.
TEST_F(MoveToItemTest, FindsEachKindForwardAndBackward) {
    struct Case {
        const char* what;
        TWPMoveItemMode mode;
        bool previous;
        int fromPar;
        int32_t fromPos;
        // When false, the cursor is compared with where it started, and the target fields are not
        // read.
        bool found;
        // The target: a body paragraph index (-1: the table's first cell).
        int toPar;
        // For paired objects this is the opening mark, in both directions: going back from "link",
        // the bookmark's closing mark at 2 is passed and the cursor stops at 1.
        int32_t toPos;
    } cases[] = {
        {"highlight forward", wpMoveHighlight, false, 0, 0, true, 1, 2},
        {"highlight just before it", wpMoveHighlight, false, 1, 1, true, 1, 2},
        {"the highlight at the cursor is passed", wpMoveHighlight, false, 1, 2, false, 1, 2},
        {"highlight backward", wpMoveHighlight, true, 8, 1, true, 1, 2},
        {"no highlight after it", wpMoveHighlight, false, 1, 3, false, 1, 3},
        {"table forward", wpMoveTable, false, 0, 0, true, -1, 0},
        {"table backward", wpMoveTable, true, 8, 0, true, -1, 0},
        {"no table after the table", wpMoveTable, false, 3, 4, true, -1, 0},
        {"bookmark forward", wpMoveBookmark, false, 0, 0, true, 2, 1},
        {"bookmark backward", wpMoveBookmark, true, 4, 0, true, 2, 1},
        {"bookmark at the cursor is passed", wpMoveBookmark, false, 2, 1, false, 2, 1},
        {"image with a picture", wpMoveImage, false, 0, 0, true, 6, 3},
        {"image backward", wpMoveImage, true, 8, 0, true, 6, 3},
        {"hyperlink", wpMoveHyperlink, false, 0, 0, true, 4, 0},
        {"hyperlink backward", wpMoveHyperlink, true, 5, 0, true, 4, 0},
        {"annotation", wpMoveAnnotation, false, 0, 0, true, 7, 2},
        {"page break", wpMovePagebreak, false, 0, 0, true, 3, 0},
        {"page break backward", wpMovePagebreak, true, 8, 0, true, 3, 0},
        {"section break", wpMoveSectionBreak, false, 0, 0, true, 5, 0},
        {"section break backward", wpMoveSectionBreak, true, 8, 0, true, 5, 0},
        {"no section break before it", wpMoveSectionBreak, true, 3, 0, false, 3, 0},
        {"fields are not supported", wpMoveField, false, 0, 0, false, 0, 0},
        {"footnotes are not supported", wpMoveFootnote, false, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This row is picked by its text and starts inside a cell, which At cannot reach. Renaming
        // the row sends it through the ordinary path instead.
        if (std::string(c.what) == "no table after the table")
            cur->MoveTo(firstCell, 1, false, false);
        else
            At(c.fromPar, c.fromPos);
        // Read back from the cursor, so the checks below hold for either way of placing it.
        TParagraph* const fromPar = cur->active_paragraph;
        const int32_t fromPos = cur->active_posinpar;
        const bool found = edit->CPMoveToItem(c.mode, c.previous);
        if (std::string(c.what) == "no table after the table") {
            // The remaining cells belong to the table the cursor is already in and do not count as
            // a next one.
            EXPECT_FALSE(found);
            EXPECT_EQ(cur->active_paragraph, fromPar);
            continue;
        }
        EXPECT_EQ(found, c.found);
        if (!c.found) {
            EXPECT_EQ(cur->active_paragraph, fromPar);
            EXPECT_EQ(cur->active_posinpar, fromPos);
            continue;
        }
        EXPECT_EQ(cur->active_paragraph, c.toPar < 0 ? firstCell : pars[size_t(c.toPar)]);
        EXPECT_EQ(cur->active_posinpar, c.toPos);
    }
}

TEST_F(MoveToItemTest, NextItemRepeatsTheLastMode) {
    At(0, 0);
    ASSERT_TRUE(edit->CPMoveToItem(wpMoveHyperlink, false));
    EXPECT_EQ(edit->LastMoveToItem(), wpMoveHyperlink);
    // Back to the start, so that the repeated move has to find the same hyperlink again.
    At(0, 0);
    EXPECT_TRUE(edit->CPMoveToItem(wpMoveNextItem, false));
    EXPECT_EQ(cur->active_paragraph, pars[4]);
    // Repeating must not store wpMoveNextItem itself as the last mode, or a further repeat would
    // have nothing to refer to.
    EXPECT_EQ(edit->LastMoveToItem(), wpMoveHyperlink);
}

TEST_F(MoveToItemTest, HeaderAndFooterBecomeTheActiveText) {
    At(0, 0);
    // No header yet.
    EXPECT_FALSE(edit->CPMoveToItem(wpMoveHeader, false));
    // A failed move leaves the cursor in the body text.
    EXPECT_EQ(cur->RTFData(), edit->Memo()->Body());
    TWPRTFDataBlock* header = edit->GetRTData()->Append(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText(QStringLiteral("Kopf"));
    TWPRTFDataBlock* footer = edit->GetRTData()->Append(wpIsFooter, wpraOnAllPages, QString());
    footer->FirstPar()->SetText(QStringLiteral("Fuß"));
    EXPECT_TRUE(edit->CPMoveToItem(wpMoveHeader, false));
    EXPECT_EQ(cur->RTFData(), header);
    EXPECT_EQ(cur->active_paragraph, header->FirstPar());
    // This move starts from the header, so it also covers switching straight from one such text to
    // another.
    EXPECT_TRUE(edit->CPMoveToItem(wpMoveFooter, false));
    EXPECT_EQ(cur->RTFData(), footer);
}

} // namespace
} // namespace verbora
