// Objects at the cursor, leaving a header, other editors' text appended
// (fast appends and whole documents as sections), the colour table, and
// cursor moves that only visit edit fields in form completion.
#include "editor_text_fixture.h"
#include "table_commands_fixture.h"

#include "engine/document/object_manager.h"
#include "engine/document/section_props.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object_kinds.h"
#include "platform/wp_exception.h"

#include <cstring>

namespace verbora {
namespace {

using testing::EditorTextTest;
using Mode = TWPCustomRtfEdit::TWPFastAppendTextMode;

// Every paragraph's character arrays in step; "" when they are.
QString CheckArraysOf(TWPRTFDataBlock* block) {
    QString out;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
        out += p->CheckCharArrays();
    return out;
}

class AppendTest : public EditorTextTest {
public:
    // AppendAsSection carries the text in the native format.
    testing::FormatsUnit formats;
    // A second editor over the given paragraphs.
    std::unique_ptr<TWPCustomRtfEdit> Source(const QStringList& pars) {
        auto e = testing::ShownEditor::Make();
        testing::FillAndFormat(*e, pars, 12240, 15840, &device);
        return e;
    }
    static QStringList Texts(TWPCustomRtfEdit& e) {
        QStringList out;
        for (TParagraph* p = e.Memo()->Body()->FirstPar(); p; p = p->NextPar())
            out << (p->ParagraphType() == wpIsTable ? QStringLiteral("<table>") : p->Text());
        return out;
    }
    int32_t Attr(TParagraph* p, uint8_t code) {
        int32_t v = -1;
        return p->AGet(code, v) ? v : -1;
    }
    // The cursor stands at the very end of the text.
    void ExpectCursorAtEnd() {
        TParagraph* last = cur->LastPar();
        EXPECT_EQ(cur->active_paragraph, last);
        EXPECT_EQ(cur->active_posinpar, last ? last->CharCount : -1);
    }
};

TEST_F(AppendTest, FastAppendTextCopiesTheSourceParagraphs) {
    struct Case {
        const char* name;
        QStringList target; // {""}: an empty editor
        bool asNewSection;
        Mode mode;
        QStringList expected;
        bool newPageOnFirst;
        bool newSection; // a section added, carried by the first copy
    };
    const QStringList source{QStringLiteral("s1"), QStringLiteral("s2")};
    const Case cases[] = {
        {"empty", {QString()}, false, {}, source, false, false},
        {"filled",
         {QStringLiteral("t")},
         false,
         {},
         {QStringLiteral("t"), QStringLiteral("s1"), QStringLiteral("s2")},
         false,
         false},
        {"new page",
         {QStringLiteral("t")},
         false,
         {TWPCustomRtfEdit::wpCreateNewPage},
         {QStringLiteral("t"), QStringLiteral("s1"), QStringLiteral("s2")},
         true,
         false},
        {"new page, empty",
         {QString()},
         false,
         {TWPCustomRtfEdit::wpCreateNewPage},
         source,
         false,
         false},
        {"section",
         {QStringLiteral("t")},
         true,
         {},
         {QStringLiteral("t"), QStringLiteral("s1"), QStringLiteral("s2")},
         false,
         true},
        {"section, empty", {QString()}, true, {}, source, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.target);
        auto src = Source(source);
        const int32_t sections = Doc()->SectionPropertyCount();
        TWPRTFSectionProps* section = edit->FastAppendText(src.get(), c.asNewSection, c.mode);
        EXPECT_EQ(TopTexts(), c.expected);
        // The source keeps its text.
        EXPECT_EQ(Texts(*src), source);
        TParagraph* first = Top(c.expected.size() - 2);
        EXPECT_EQ(first->Text(), QStringLiteral("s1"));
        EXPECT_EQ(first->prop.contains(paprNewPage), c.newPageOnFirst);
        EXPECT_EQ(first->prop.contains(paprNewSection), c.newSection);
        EXPECT_EQ(Doc()->SectionPropertyCount(), sections + (c.newSection ? 1 : 0));
        if (!c.asNewSection) {
            EXPECT_EQ(section, nullptr);
        } else if (c.newSection) {
            ASSERT_NE(section, nullptr);
            EXPECT_EQ(first->SectionID, section->SectionID());
        } else {
            // Into an empty editor: the document's first section.
            EXPECT_EQ(section,
                      sections > 0 ? Doc()->SectionProperty(0) : Doc()->GetSectionProps(0));
        }
        ExpectCursorAtEnd();
    }
}

TEST_F(AppendTest, FastAppendTextRefusesItself) {
    Make({QStringLiteral("t")});
    try {
        edit->FastAppendText(edit.get());
        ADD_FAILURE() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_STREQ(e.what(), "Cannot use FastAppendText with same Object!");
    }
    EXPECT_THROW(edit->FastAppendTextParID(edit.get(), 1, true), EWPException);
    EXPECT_THROW(edit->FastAppendTextWithParID(edit.get(), 1), EWPException);
    EXPECT_THROW(edit->FastAppendActiveLine(edit.get()), EWPException);
    // Without a source nothing happens.
    EXPECT_EQ(edit->FastAppendText(nullptr), nullptr);
    EXPECT_FALSE(edit->FastAppendActiveLine(nullptr));
    EXPECT_EQ(TopTexts(), QStringList{QStringLiteral("t")});
}

TEST_F(AppendTest, FastAppendTextCombinesTablesAndReusesTheLastParagraph) {
    // The target ends with a table and an empty paragraph after it; the
    // source begins with a table: its rows join the target's table and
    // nothing else of the source is appended.
    Make({QStringLiteral("vor"), QString()});
    TParagraph* table = AddTextTable(Top(0), 2, 2);
    auto src = Source({QString(), QStringLiteral("danach")});
    TParagraph* srcTable = src->Memo()->Body()->FirstPar();
    srcTable->SetParagraphType(wpIsTable);
    TParagraph* row = srcTable->AppendNewRow(true);
    row->AppendNewCell(true)->SetText(QStringLiteral("a"));
    row->AppendNewCell(true)->SetText(QStringLiteral("b"));
    src->Memo()->Cursor()->MoveTo(row->ChildPar(), 0);
    EXPECT_EQ(edit->FastAppendText(src.get(), false, {TWPCustomRtfEdit::wpCombineTableIfPossible}),
              nullptr);
    EXPECT_EQ(TopTexts(),
              (QStringList{QStringLiteral("vor"), QStringLiteral("<table>"), QString()}));
    QStringList rows;
    for (TParagraph* r = table->ChildPar(); r; r = r->NextPar())
        rows << RowTexts(r).join(QLatin1Char(','));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("00,01"), QStringLiteral("10,11"),
                                 QStringLiteral("a,b")}));
    EXPECT_EQ(CheckArraysOf(Body()), QString());
    ExpectCursorAtEnd();
    // Without a table at the end the source is appended as it is.
    Make({QStringLiteral("vor")});
    edit->FastAppendText(src.get(), false, {TWPCustomRtfEdit::wpCombineTableIfPossible});
    EXPECT_EQ(TopTexts(), (QStringList{QStringLiteral("vor"), QStringLiteral("<table>"),
                                       QStringLiteral("danach")}));

    // wpReuseLastPar: the empty last paragraph of one append gives way to
    // the next append.
    Make({QStringLiteral("t")});
    auto first = Source({QStringLiteral("eins"), QString()});
    auto second = Source({QStringLiteral("zwei")});
    edit->FastAppendText(first.get(), false, {TWPCustomRtfEdit::wpReuseLastPar});
    EXPECT_EQ(TopTexts(), (QStringList{QStringLiteral("t"), QStringLiteral("eins"), QString()}));
    edit->FastAppendText(second.get(), false, {});
    EXPECT_EQ(TopTexts(),
              (QStringList{QStringLiteral("t"), QStringLiteral("eins"), QStringLiteral("zwei")}));
    // Without the mode the empty paragraph stays.
    Make({QStringLiteral("t")});
    auto plain = Source({QStringLiteral("eins"), QString()});
    edit->FastAppendText(plain.get(), false, {});
    edit->FastAppendText(second.get(), false, {});
    EXPECT_EQ(TopTexts(), (QStringList{QStringLiteral("t"), QStringLiteral("eins"), QString(),
                                       QStringLiteral("zwei")}));
}

TEST_F(AppendTest, FastAppendKeepsCharacterAttributesAcrossDocuments) {
    Make({QStringLiteral("t")});
    auto src = Source({QStringLiteral("rot")});
    TWPRTFProps* props = src->GetRTData()->RTFProps();
    TWPCharAttr attr;
    attr.SetCode(WPAT_CharColor, props->AddColor(TColor(0x0000FF)));
    attr.SetCode(WPAT_CharFont, props->AddFontName(QStringLiteral("Liberation Mono")));
    TParagraph* p = src->Memo()->Body()->FirstPar();
    const uint32_t index = uint32_t(props->Attributes()->GetIndex(attr));
    for (int32_t i = 0; i < p->CharCount; ++i)
        p->CharAttr[size_t(i)] = index;
    edit->FastAppendText(src.get());
    TParagraph* copy = Top(1);
    ASSERT_EQ(copy->Text(), QStringLiteral("rot"));
    TWPCharAttr got;
    ASSERT_TRUE(
        Doc()->RTFProps()->Attributes()->GetCharAttr(copy->CharAttr[0] & WPCharAttrIndexBits, got));
    EXPECT_EQ(Doc()->RTFProps()->GetColor(got.Value(WPAT_CharColor)), TColor(0x0000FF));
    EXPECT_EQ(Doc()->RTFProps()->GetFontName(got.Value(WPAT_CharFont)),
              QStringLiteral("Liberation Mono"));
}

TEST_F(AppendTest, FastAppendByParagraphId) {
    auto src = Source({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    TParagraph* sp = src->Memo()->Body()->FirstPar();
    sp->ASet(WPAT_ParID, 7);
    sp->NextPar()->ASet(WPAT_ParID, 8);
    sp->NextPar()->NextPar()->ASet(WPAT_ParID, 7);
    sp->NextPar()->ASet(WPAT_ParProtected, 1);
    AddTextTable(sp, 1, 1); // a table between "a" and "b": its cell is marked too
    for (const bool protect : {true, false}) {
        SCOPED_TRACE(protect);
        Make({QStringLiteral("t")});
        edit->FastAppendTextParID(src.get(), 42, protect);
        EXPECT_EQ(TopTexts(),
                  (QStringList{QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("<table>"),
                               QStringLiteral("b"), QStringLiteral("c")}));
        EXPECT_EQ(Attr(Top(0), WPAT_ParID), -1);
        for (TParagraph* p = Top(1); p; p = p->Next()) {
            EXPECT_EQ(Attr(p, WPAT_ParID), 42) << p->Text().toStdString();
            EXPECT_EQ(Attr(p, WPAT_ParProtected), protect ? 1 : -1) << p->Text().toStdString();
        }
        ExpectCursorAtEnd();
    }
    // Only the paragraphs of one id.
    Make({QStringLiteral("t")});
    edit->FastAppendTextWithParID(src.get(), 7);
    EXPECT_EQ(TopTexts(),
              (QStringList{QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("c")}));
    edit->FastAppendTextWithParID(src.get(), 99);
    EXPECT_EQ(TopTexts().size(), 3);
    ExpectCursorAtEnd();
}

TEST_F(AppendTest, FastAppendActiveLineWalksTheSource) {
    Make({QStringLiteral("t")});
    auto src = Source({QStringLiteral("eins"), QStringLiteral("zwei")});
    TWPRTFDataCursor* srcCur = src->Memo()->Cursor();
    srcCur->MoveTo(src->Memo()->Body()->FirstPar(), 2);
    EXPECT_TRUE(edit->FastAppendActiveLine(src.get()));
    EXPECT_TRUE(edit->FastAppendActiveLine(src.get()));
    // At the last paragraph the source cursor stays: the line comes again.
    EXPECT_TRUE(edit->FastAppendActiveLine(src.get()));
    EXPECT_EQ(TopTexts(), (QStringList{QStringLiteral("t"), QStringLiteral("eins"),
                                       QStringLiteral("zwei"), QStringLiteral("zwei")}));
    EXPECT_EQ(srcCur->active_paragraph->Text(), QStringLiteral("zwei"));
    ExpectCursorAtEnd();
}

TEST_F(AppendTest, AppendAsSectionAddsTheOtherDocument) {
    Make({QStringLiteral("t")});
    auto src = Source({QStringLiteral("eins"), QStringLiteral("zwei")});
    src->GetRTData()->Header()->SetPageWidth(9000);
    const int32_t sections = Doc()->SectionPropertyCount();
    int loaded = 0;
    edit->AfterLoadText = [&](TWPCustomRtfEdit*) { ++loaded; };
    TWPRTFSectionProps* section = edit->AppendAsSection(src.get(), {});
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(Doc()->SectionPropertyCount(), sections + 1);
    EXPECT_EQ(section->PageWidth(), 9000);
    EXPECT_EQ(TopTexts(),
              (QStringList{QStringLiteral("t"), QStringLiteral("eins"), QStringLiteral("zwei")}));
    EXPECT_TRUE(Top(1)->prop.contains(paprNewSection));
    EXPECT_TRUE(Top(1)->prop.contains(paprNewPage));
    EXPECT_EQ(Top(1)->SectionID, section->SectionID());
    EXPECT_EQ(loaded, 1);
    // Without a page break.
    edit->AppendAsSection(src.get(), {TWPCustomRtfEdit::wpDontSetPageBreak});
    EXPECT_FALSE(Top(3)->prop.contains(paprNewPage));
    EXPECT_TRUE(Top(3)->prop.contains(paprNewSection));
    EXPECT_EQ(edit->AppendAsSection(edit.get(), {}), nullptr);
    EXPECT_EQ(edit->AppendAsSection(nullptr, {}), nullptr);
}

TEST_F(AppendTest, InputObjectPutsTheObjectAtTheCursor) {
    Make({QStringLiteral("abcd")});
    cur->MoveTo(Top(0), 2);
    auto obj = std::make_unique<TWPODummyObject>(Doc());
    obj->SetWidthTW(720);
    obj->SetHeightTW(360);
    TWPTextObj* placed = edit->InputObject(std::move(obj));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(Top(0)->CharCount, 5);
    EXPECT_EQ(placed->ParentPar(), Top(0));
    EXPECT_EQ(placed->ParentPosInPar(), 2);
    EXPECT_EQ(placed->Width(), 720);
    EXPECT_EQ(placed->Height(), 360);
    // A refused change inserts nothing.
    edit->BeforeChange = [](TWPCustomRtfEdit*, bool& allow) { allow = false; };
    EXPECT_EQ(edit->InputObject(std::make_unique<TWPODummyObject>(Doc())), nullptr);
    EXPECT_EQ(Top(0)->CharCount, 5);
    edit->BeforeChange = nullptr;
    EXPECT_EQ(edit->InputObject(nullptr), nullptr);
}

TEST_F(AppendTest, ExitEditorLeavesAHeaderForTheBody) {
    Make({QStringLiteral("text")});
    TWPRTFDataBlock* header = Doc()->Get(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText(QStringLiteral("kopf"));
    struct Case {
        bool inHeader;
        bool headerShown;
        bool exits;
    };
    const Case cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.inHeader) * 10 + int(c.headerShown));
        edit->Memo()->SetDisplayedText(c.headerShown ? header : Body());
        cur->SetRTFData(c.inHeader ? header : Body());
        cur->MoveTo((c.inHeader ? header : Body())->FirstPar(), 1);
        EXPECT_EQ(edit->ExitEditor(), c.exits);
        EXPECT_EQ(cur->RTFData(), c.exits || !c.inHeader ? Body() : header);
    }
}

TEST_F(AppendTest, ColourTableByIndex) {
    Make({QStringLiteral("t")});
    const int32_t count = edit->TextColorCount();
    const int32_t nr = edit->GetColorNr(TColor(0x123456));
    EXPECT_EQ(edit->GetColorNr(TColor(0x123456)), nr);
    EXPECT_EQ(edit->NrToColor(nr), TColor(0x123456));
    EXPECT_EQ(edit->GetTextColor(nr), TColor(0x123456));
    EXPECT_EQ(edit->TextColorCount(), std::max(count, nr + 1));
    edit->SetTextColor(nr, TColor(0x654321));
    EXPECT_EQ(edit->GetTextColor(nr), TColor(0x654321));
    // Indexes outside the table: no colour, nothing changed.
    EXPECT_EQ(edit->GetTextColor(-1), clNoColor);
    edit->SetTextColor(100000, TColor(1));
    EXPECT_EQ(edit->TextColorCount(), std::max(count, nr + 1));
}

// Form completion: "a" {F1: "xy"} "b" {F2: "z"} "c" in the first paragraph,
// "a" {F3: "xy"} "b" in the second; F1 and F3 are edit fields, F2 when asked.
class FormMoveTest : public AppendTest {
public:
    void MakeForm(bool secondIsEditField = true) {
        Make({QString(), QString()});
        auto field = [&](TParagraph* p, const char* name, const char* text, bool editable) {
            TWPTextObj* open =
                p->Append(wpobjMergeField, false, QString::fromLatin1(name), QString(), 0);
            open->NewTag();
            p->Append(QString::fromLatin1(text));
            TWPTextObj* close =
                p->Append(wpobjMergeField, true, QString::fromLatin1(name), QString(), 0);
            close->SetTag(open->Tag());
            if (editable) {
                open->SetMode(open->Mode() | TWPTextObjModes{wpobjWithinEditable});
                close->SetMode(close->Mode() | TWPTextObjModes{wpobjWithinEditable});
            }
        };
        TParagraph* p = Top(0);
        p->Append(QStringLiteral("a"));
        field(p, "F1", "xy", true); // positions: open 1, x 2, y 3, close 4
        p->Append(QStringLiteral("b"));
        field(p, "F2", "z", secondIsEditField); // open 6, z 7, close 8
        p->Append(QStringLiteral("c"));
        TParagraph* q = Top(1);
        q->Append(QStringLiteral("a"));
        field(q, "F3", "xy", true);
        q->Append(QStringLiteral("b"));
        for (TParagraph* par : {p, q})
            par->prop.insert(paprMustInit);
        Doc()->NeedReformat(true);
        edit->ReformatAll(true, false);
        edit->Memo()->SetProtectedProp({ppAllExceptForEditFields});
        heard.clear();
        edit->OnEditFieldFocus = [this](TWPCustomRtfEdit*, const QString& name, bool enter,
                                        TWPTextObj*, bool& abort) {
            heard << (enter ? QStringLiteral("+") : QStringLiteral("-")) + name;
            if (enter && name == abortOn) abort = true;
        };
    }
    void Place(int par, int pos) {
        cur->DisableForms();
        cur->MoveTo(Top(par), pos, false);
        cur->EnableForms();
    }
    QStringList heard;
    QString abortOn;
};

TEST_F(FormMoveTest, MovesOnlyVisitEditFields) {
    struct Case {
        const char* name;
        int from;
        TWPMoveMode how;
        bool secondEditable;
        bool result;
        int toPar, to;
        QStringList heard;
    };
    const Case cases[] = {
        // Inside a field the engine's move stands.
        {"within", 2, wpmCRight, true, true, 0, 3, {}},
        // Out of F1 to the right: on to F2.
        {"to next", 4, wpmCRight, true, true, 0, 7, {QStringLiteral("-F1"), QStringLiteral("+F2")}},
        // Out of F2 to the left: back to F1 (going back tells only the
        // field entered).
        {"to previous", 7, wpmCLeft, true, true, 0, 2, {QStringLiteral("+F1")}},
        // Out of F2 to the right: no edit field follows in this paragraph,
        // F3 in the next one does.
        {"next paragraph",
         8,
         wpmCRight,
         true,
         true,
         1,
         2,
         {QStringLiteral("-F2"), QStringLiteral("+F3")}},
        // Straight down into F3: the field left and the field entered.
        {"down", 2, wpmCDown, false, true, 1, 2, {QStringLiteral("-F1"), QStringLiteral("+F3")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeForm(c.secondEditable);
        Place(0, c.from);
        heard.clear();
        EXPECT_EQ(edit->MovePosition(c.how, false), c.result);
        EXPECT_EQ(cur->active_paragraph, Top(c.toPar));
        EXPECT_EQ(cur->active_posinpar, c.to);
        EXPECT_EQ(heard, c.heard);
    }
    // Backwards from the first field there is none: the cursor stays.
    MakeForm();
    Place(0, 2);
    EXPECT_TRUE(edit->MovePosition(wpmCLeft, false));
    EXPECT_EQ(cur->active_paragraph, Top(0));
    EXPECT_EQ(cur->active_posinpar, 2);
}

TEST_F(FormMoveTest, AnAbortingFieldFocusHandlerKeepsTheCursor) {
    // Moving down into F3 is refused: the cursor stays in F1.
    MakeForm(false);
    abortOn = QStringLiteral("F3");
    Place(0, 2);
    edit->MovePosition(wpmCDown, false);
    EXPECT_EQ(cur->active_paragraph, Top(0));
    EXPECT_EQ(cur->active_posinpar, 2);
    EXPECT_EQ(heard, (QStringList{QStringLiteral("-F1"), QStringLiteral("+F3")}));
    // Going on to the next field is refused as well.
    MakeForm(true);
    abortOn = QStringLiteral("F2");
    Place(0, 4);
    EXPECT_TRUE(edit->MovePosition(wpmCRight, false)); // still in F1
    EXPECT_EQ(cur->active_paragraph, Top(0));
    EXPECT_EQ(cur->active_posinpar, 4);
    EXPECT_TRUE(heard.contains(QStringLiteral("+F2")));
    // Outside form completion the move is the engine's.
    edit->Memo()->SetProtectedProp({});
    EXPECT_TRUE(edit->MovePosition(wpmCRight, false));
    EXPECT_EQ(cur->active_posinpar, 5);
}

} // namespace
} // namespace verbora
