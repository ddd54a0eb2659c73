// The rich-text component: its defaults, OpenDialog over every kind, the
// block being edited, document operations, the font and the standard
// dialogs driven headless.
#include "../document/doc_fixture.h"
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/editor/find_replace_dialogs.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_messages.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "modal_dialogs.h"

#include <functional>
#include <vector>

namespace verbora {
namespace {

using testing::Pump;

// A dialog collection that records what it was asked for.
class RecordingCollection : public IWPDialogCollection {
public:
    // Logs the request and returns the canned Answer without showing anything. A test can then
    // check which kind and parameter string OpenDialog handed over, and flip Answer to see a
    // refusal passed on.
    bool ExecuteFor(TWPCustomRtfEditDialog Kind, TWPCustomRtfEdit* Editor,
                    const QString& Param) override {
        Calls.push_back({Kind, Param});
        LastEditor = Editor;
        return Answer;
    }
    struct Call {
        TWPCustomRtfEditDialog Kind;
        QString Param;
    };
    std::vector<Call> Calls;
    // Holds the editor of the latest call and is not owned here. Clearing Calls does not reset it,
    // so it may still come from an earlier case.
    TWPCustomRtfEdit* LastEditor = nullptr;
    bool Answer = true;
};

// Shared set-up for the editor tests. A test calls Make() first, because edit and cur are null
// until then, and may call it again for a fresh editor.
class RichTextTest : public ::testing::Test {
protected:
    // Builds a shown editor with one paragraph per string, lays it out with the fixed-metric
    // device and puts the cursor at the start. On a repeated call the new editor exists before the
    // assignment destroys the old one, and paragraph pointers taken earlier must not be used any
    // more.
    void Make(const QStringList& pars = {QStringLiteral("text")}) {
        edit = testing::ShownEditor::Make<TWPCustomRichText>();
        testing::FillAndFormat(*edit, pars, 12240, 15840, &device);
        // Taken anew with each editor, since the old cursor pointer belongs to the editor that was
        // just replaced.
        cur = edit->Memo()->Cursor();
        cur->MoveTo(Body()->FirstPar(), 0);
    }
    TWPRTFDataBlock* Body() { return edit->Memo()->Body(); }
    // Steps n times along the top-level paragraphs and gives null when there are fewer. With two
    // paragraphs Par(1) is the second and Par(2) is null. Table cells and other children are not
    // counted, as only NextPar is followed.
    TParagraph* Par(int n) {
        TParagraph* p = Body()->FirstPar();
        while (p && n-- > 0)
            p = p->NextPar();
        return p;
    }
    // The order of these members matters: they are destroyed from the last to the first, so the
    // editor goes before the measuring device it was formatted with and before the two units.
    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRichText> edit;
    // Borrowed from the editor's memo. It dangles after edit.reset(), so tests that destroy the
    // editor must not touch it afterwards.
    TWPRTFDataCursor* cur = nullptr;
};

// Every dialog kind, from the first to the last of the enumeration.
std::vector<TWPCustomRtfEditDialog> EveryDialog() {
    std::vector<TWPCustomRtfEditDialog> kinds;
    // Relies on wpStartPrint being the first enumerator, wpdiaTable the last, and the values
    // between them running without gaps. A kind added after wpdiaTable would be left out of the
    // tests that use this list.
    for (int d = wpStartPrint; d <= wpdiaTable; ++d)
        kinds.push_back(TWPCustomRtfEditDialog(d));
    return kinds;
}

TEST_F(RichTextTest, ConstructionDefaults) {
    Make();
    EXPECT_EQ(edit->AvailableDialogs(),
              (TWPCustomRtfEditDialogs{wpStartPrint, wpdiaPrint, wpdiaPrinterSetup, wpStartSave,
                                       wpdiaSaveAs, wpdiaLoad, wpdiaCanClose, wpStartNewDocument,
                                       wpEditHyperlink, wpdiaFind, wpdiaReplace,
                                       wpdiaEditMergefield, wpdiaFontSelect}));
    // All four layout distances start from the same value, so one loop covers them.
    for (int32_t v : {edit->XOffset(), edit->YOffset(), edit->XBetween(), edit->YBetween()})
        EXPECT_EQ(v, 144);
    EXPECT_EQ(edit->ViewOptions(), TWPViewOptions{wpTraditionalMisspellMarkers});
    EXPECT_EQ(edit->Memo()->SpellIgnoredForObj(),
              (TWPTextObjTypes{wpobjMergeField, wpobjHyperlink}));
    EXPECT_TRUE(edit->Memo()->_AllowInplaceEdits);
    ASSERT_NE(edit->CurrAttr(), nullptr);
    // The attribute interface points back to the editor that owns it, not merely to some document.
    EXPECT_EQ(edit->CurrAttr()->RichText(), edit.get());
}

// When OnOpenDialog sets Handled, OpenDialog must answer true without running its own dialog, and
// AfterExecuteAction must still be called once. This is checked for each kind on its own, with
// both counters reset first.
TEST_F(RichTextTest, HandledDialogsRunNothing) {
    Make();
    int asked = 0, after = 0;
    edit->OnOpenDialog = [&](TWPCustomRtfEdit*, TWPCustomRtfEditDialog, bool& Handled) {
        ++asked;
        Handled = true;
    };
    edit->AfterExecuteAction = [&](TWPCustomRichText*) { ++after; };
    for (TWPCustomRtfEditDialog kind : EveryDialog()) {
        SCOPED_TRACE(int(kind));
        asked = after = 0;
        // A dialog that ran anyway would be answered here and counted.
        bool ranDialog = false;
        // A zero timer fires as soon as an event loop runs. A modal dialog runs one inside
        // OpenDialog, so the timer closes it there instead of letting the test hang. If nothing is
        // shown, the timer has normally not fired when it is stopped.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ranDialog = true;
                w->close();
            }
        });
        guard.start(0);
        EXPECT_TRUE(edit->OpenDialog(kind, QString()));
        // Stopped before the checks so that a pending shot cannot reach into a later event loop.
        guard.stop();
        EXPECT_FALSE(ranDialog);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(after, 1);
    }
}

// Runs the kinds first without a dialog collection, where they answer false, and then with a
// recording one, where the kind and the parameter that arrive are compared.
TEST_F(RichTextTest, BuiltInDialogsByKind) {
    Make();
    int after = 0;
    edit->AfterExecuteAction = [&](TWPCustomRichText*) { ++after; };
    // Without a collection its dialogs answer false; these do too.
    const TWPCustomRtfEditDialog collectionKinds[] = {
        wpdiaSaveAsPDF,       wpdiaSpellCheck,       wpdiaThesaurus,
        wpdiaEditStyleSheet,  wpdiaSpellCheckSetup,  wpdiaPageSetup,
        wpdiaTabstops,        wpdiaInsertSymbol,     wpdiaManageHeaderFooter,
        wpdiaBulletOutline,   wpdiaBorders,          wpdiaParagraphProp,
        wpdiaPreview,         wpdiaReportBands,      wpdiaFormula,
        wpdiaTable,           wpdiaEditCurrentStyle, wpdiaCreateNewStyle,
        wpdiaSectionPageSetup};
    for (TWPCustomRtfEditDialog kind : collectionKinds) {
        SCOPED_TRACE(int(kind));
        EXPECT_FALSE(edit->OpenDialog(kind, QString()));
    }
    for (TWPCustomRtfEditDialog kind :
         {wpdiaSendByEMail, wpdiaInsertCode, wpdiaSwitchEditmode, wpdiaImageProperties})
        EXPECT_FALSE(edit->OpenDialog(kind, QString()));
    // AfterExecuteAction is called even when the answer is false: 19 collection kinds and the 4
    // others make 23 calls.
    EXPECT_EQ(after, int(std::size(collectionKinds)) + 4);

    // With a collection: its dialog of that kind, with the parameters.
    RecordingCollection collection;
    // The editor is given a pointer to a local object, while the editor itself lives on in the
    // fixture. That is why the collection is taken out again at the end of the test.
    edit->SetWPDialogCollection(&collection);
    struct Case {
        TWPCustomRtfEditDialog kind;
        const char* param;
        const char* expected;
    };
    // The parameter may be rewritten on its way to the collection. Both style kinds and the
    // section page set-up get a marker in place of the empty string, find and replace put a prefix
    // before the search text, and borders pass it on as it is.
    const Case cases[] = {
        {wpdiaBorders, "", ""},
        {wpdiaEditCurrentStyle, "", "edit"},
        {wpdiaCreateNewStyle, "", "new"},
        {wpdiaSectionPageSetup, "", "@SECT@"},
        {wpdiaFind, "abc", "@@<FIND>@@=abc"},
        {wpdiaReplace, "abc", "=abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Emptied for each case, so that a size of 1 proves a single call and index 0 is the call
        // of this case.
        collection.Calls.clear();
        EXPECT_TRUE(edit->OpenDialog(c.kind, QString::fromUtf8(c.param)));
        ASSERT_EQ(collection.Calls.size(), 1u);
        EXPECT_EQ(collection.Calls[0].Kind, c.kind);
        EXPECT_EQ(collection.Calls[0].Param, QString::fromUtf8(c.expected));
        EXPECT_EQ(collection.LastEditor, edit.get());
    }
    // With a collection in place the result is the collection's own, so a refusal there must come
    // back from OpenDialog as false.
    collection.Answer = false;
    EXPECT_FALSE(edit->OpenDialog(wpdiaTable, QString()));
    edit->SetWPDialogCollection(nullptr);
}

TEST_F(RichTextTest, NewDocumentClearsByTheOptions) {
    Make({QStringLiteral("first"), QStringLiteral("second")});
    EXPECT_TRUE(edit->OpenDialog(wpStartNewDocument, QString()));
    // An emptied document still has one paragraph, with no text. The cursor has to stand in that
    // one, because the paragraph it was in may be gone.
    EXPECT_EQ(Body()->FirstPar()->Text(), QString());
    EXPECT_EQ(Body()->FirstPar()->NextPar(), nullptr);
    EXPECT_EQ(cur->active_paragraph, Body()->FirstPar());
}

// Choosing a header block moves the cursor into it and makes the header if there is none. What is
// displayed depends on the layout mode, which is why the same steps run in both.
TEST_F(RichTextTest, WorkOnTextChoosesTheBlock) {
    for (TWPLayoutMode layout : {wplayNormal, wplayFullLayout}) {
        SCOPED_TRACE(int(layout));
        Make();
        edit->SetLayoutMode(layout);
        EXPECT_EQ(edit->WorkOnText(), wpIsBody);
        edit->SetWorkOnText(wpIsHeader);
        EXPECT_EQ(edit->WorkOnText(), wpIsHeader);
        TWPRTFDataBlock* header = cur->RTFData();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->Kind(), wpIsHeader);
        // A header that was made by choosing the block, with no range given, applies to all pages.
        EXPECT_EQ(header->Range(), wpraOnAllPages);
        // The normal layout shows the header alone; the page layout the pages.
        EXPECT_EQ(edit->Memo()->DisplayedText(), layout == wplayNormal ? header : Body());
        // Changing the range while in a header switches to the header of that range. The kind
        // stays the same but the cursor ends up in a different block, as the comparison with the
        // first header shows.
        edit->SetHeaderFooterTextRange(wpraOnFirstPage);
        EXPECT_EQ(edit->HeaderFooterTextRange(), wpraOnFirstPage);
        EXPECT_EQ(edit->WorkOnText(), wpIsHeader);
        EXPECT_NE(cur->RTFData(), header);
        edit->SetWorkOnText(wpIsBody);
        EXPECT_EQ(cur->RTFData(), Body());
    }
    Make();
    edit->RemoveRTFData();
    // Without a document there is no block to name, so the getters answer with their own "deleted"
    // and "ignored" values and do not touch the missing data.
    EXPECT_EQ(edit->WorkOnText(), wpIsDeleted);
    EXPECT_EQ(edit->HeaderFooterTextRange(), wpraIgnored);
    edit->SetWorkOnText(wpIsHeader); // nothing without a document
}

// Choosing the block the cursor is in, and that is shown already, asks for
// no layout of the document; making, entering or showing another does.
TEST_F(RichTextTest, WorkOnTextAsksForALayoutOnlyWhenTheBlockChanges) {
    for (TWPLayoutMode layout : {wplayNormal, wplayFullLayout}) {
        SCOPED_TRACE(int(layout));
        Make({QStringLiteral("eins"), QStringLiteral("zwei")});
        edit->SetLayoutMode(layout);
        // Lets events left over from showing the editor and switching the layout run now, so that
        // they do not set the flag during a step.
        Pump();
        TWPRTFDataCollectionBase* doc = edit->GetRTData();
        // Reads the reformat flag and clears it in one go. Each step therefore sees just the
        // request it caused itself; without the clearing, one true would carry over into the steps
        // after it.
        const auto asked = [&] {
            const bool a = doc->RTFEngineParams.NeedReformat;
            doc->NeedReformat(false);
            return a;
        };
        // Throws away the request left by the set-up, so the first step starts from false.
        asked();
        // The steps depend on their order, since each starts in the block the one before it left.
        // For example, "the header again" expects no layout because the step before has already
        // made and entered the header.
        struct Step {
            const char* what;
            TWPPagePropertyKind kind;
            bool layout;
        } steps[] = {
            {"the body again", wpIsBody, false},
            {"a header made and entered", wpIsHeader, true},
            {"the header again", wpIsHeader, false},
            {"back to the body", wpIsBody, true},
            {"the body once more", wpIsBody, false},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            edit->SetWorkOnText(step.kind);
            EXPECT_EQ(edit->WorkOnText(), step.kind);
            EXPECT_EQ(asked(), step.layout);
        }
    }
}

TEST_F(RichTextTest, ActiveAndLastFocusedEditor) {
    Make();
    auto other = testing::ShownEditor::Make<TWPCustomRichText>();
    // An editor passed in is returned as it is. With null the answer comes from the focus, as the
    // checks below show.
    EXPECT_EQ(ActiveEditBox(other.get()), other.get());
    EXPECT_TRUE(HasActiveEditBox(other.get()));
    // The focus may not be obtainable on the platform the tests run on, so these checks depend on
    // GiveFocus reporting success.
    if (testing::GiveFocus(edit.get())) {
        EXPECT_EQ(ActiveEditBox(nullptr), edit.get());
        // The last focused editor wins over the argument here, unlike with ActiveEditBox.
        EXPECT_EQ(LastFocusedEditBox(other.get()), edit.get());
    }
    // Once both editors are destroyed, the lookups must answer null and not hand out a pointer to
    // a deleted widget.
    other.reset();
    edit.reset();
    EXPECT_EQ(ActiveEditBox(nullptr), nullptr);
    EXPECT_EQ(LastFocusedEditBox(nullptr), nullptr);
    EXPECT_FALSE(HasActiveEditBox(nullptr));
}

// Deletes the characters that carry the delete flag, once keeping and once dropping paragraphs
// that become empty. "abc" with its middle character marked becomes "ac" in both cases. "xy" is
// marked completely, so it stays as an empty paragraph or disappears.
TEST_F(RichTextTest, DeleteMarkedCharInBothWalks) {
    for (bool dropEmpty : {false, true}) {
        SCOPED_TRACE(dropEmpty);
        Make({QStringLiteral("abc"), QStringLiteral("xy"), QStringLiteral("end")});
        auto mark = [](TParagraph* p, int from, int to) {
            // The attribute array has to be there before the loop indexes it by character.
            p->NeedAttr();
            for (int i = from; i < to; ++i)
                p->CharAttr[size_t(i)] |= WPCharFlagDelete;
        };
        mark(Par(0), 1, 2);
        mark(Par(1), 0, 2);
        EXPECT_TRUE(edit->DeleteMarkedChar(true, dropEmpty));
        QStringList texts;
        for (TParagraph* p = Body()->FirstPar(); p; p = p->NextPar())
            texts << p->Text();
        EXPECT_EQ(texts, dropEmpty ? QStringList({"ac", "end"}) : QStringList({"ac", "", "end"}));
        // The marked characters are gone after the first call, so a second one finds nothing and
        // answers false.
        EXPECT_FALSE(edit->DeleteMarkedChar(false, dropEmpty));
    }
}

// Gives the characters in a code range another character set and font. In the text, ä is 0xE4 and
// ö is 0xF6, both within 0xE0 to 0xFF, while a and b lie below it, so the call reports 2 changed
// characters.
TEST_F(RichTextTest, SetCharacterSetKeepsTheFlagByte) {
    Make({QStringLiteral("a\u00e4b\u00f6")});
    TParagraph* p = Par(0);
    p->NeedAttr();
    // Sets a bit in the top byte of one character's word. The index of the attributes lies in
    // other bits, so replacing the index must leave this bit alone.
    p->CharAttr[1] |= 0x40000000u;
    EXPECT_EQ(edit->SetCharacterSet(0xE0, 0xFF, 238, QStringLiteral("Courier New")), 2);
    TWPAttrCache* cache = edit->GetRTData()->RTFProps()->Attributes();
    for (int i : {1, 3}) {
        TWPCharAttr ca;
        cache->GetCharAttr(p->CharAttr[size_t(i)] & WPCharAttrIndexBits, ca);
        EXPECT_EQ(ca.Value(WPAT_CharCharset), 238);
        // The changed characters also get this colour value, although the call has no argument for
        // it.
        EXPECT_EQ(ca.Value(WPAT_CharColor), 255);
        EXPECT_EQ(edit->GetRTData()->RTFProps()->GetFontName(ca.Value(WPAT_CharFont)),
                  QStringLiteral("Courier New"));
    }
    // One character had a flag and the other had none. Comparing both shows that the top byte is
    // neither lost nor copied from one character to the other.
    EXPECT_EQ(p->CharAttr[1] & 0xFF000000u, 0x40000000u);
    EXPECT_EQ(p->CharAttr[3] & 0xFF000000u, 0u);
    // Both characters had one index, so they share the derived one.
    EXPECT_EQ(p->CharAttr[1] & WPCharAttrIndexBits, p->CharAttr[3] & WPCharAttrIndexBits);
    // The first character is outside the range and keeps index 0.
    EXPECT_EQ(p->CharAttr[0] & WPCharAttrIndexBits, 0u);
}

TEST_F(RichTextTest, FontValuesAndApplyFont) {
    Make({QStringLiteral("some text")});
    cur->SelectFromHere(Par(0), 0);
    cur->SelectToHere(Par(0), 4, false, false);
    struct Case {
        double size;
        double rounded;
    };
    // The size is rounded to whole points, and halves go to the even number: 10.5 gives 10 but
    // 11.5 gives 12. Plain rounding up of halves would give 11 for the first.
    for (const Case& c : {Case{10.5, 10}, Case{11.5, 12}, Case{12.25, 12}, Case{9, 9}}) {
        SCOPED_TRACE(c.size);
        edit->CurrAttr()->SetSize(c.size);
        EXPECT_DOUBLE_EQ(edit->UpdateFontValues().pointSizeF(), c.rounded);
    }
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(14);
    font.setBold(true);
    // Italic is set beforehand and the font to apply is not italic, so the check that follows
    // proves that ApplyFont also removes styles and does not just add them.
    edit->CurrAttr()->AddStyle(1 << afsItalic);
    edit->ApplyFont(font, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(edit->CurrAttr()->FontName(), QStringLiteral("Times New Roman"));
    // The mask keeps the four lowest style bits, the ones a QFont can switch on and off here, so
    // other styles do not disturb the comparison.
    EXPECT_EQ(edit->CurrAttr()->Style() & 0xF, 1 << afsBold);
    EXPECT_DOUBLE_EQ(edit->CurrAttr()->Size(), 14);
    EXPECT_EQ(edit->CurrAttr()->NrToColor(edit->CurrAttr()->Color()), QColor(0x10, 0x20, 0x30));
    const QFont back = edit->UpdateFontValues();
    EXPECT_TRUE(back.bold());
    EXPECT_FALSE(back.italic());
    EXPECT_EQ(back.family(), QStringLiteral("Times New Roman"));
    // All four styles: none is deleted.
    QFont all = font;
    all.setItalic(true);
    all.setUnderline(true);
    all.setStrikeOut(true);
    edit->ApplyFont(all);
    EXPECT_EQ(edit->CurrAttr()->Style() & 0xF, 0xF);
}

// The font dialog over text in two fonts, sizes and slants shows no face
// and no size of its own; OK leaves each part as it was, and a size chosen
// in the dialog is the only thing that changes.
TEST_F(RichTextTest, TheFontDialogChangesOnlyWhatWasChosenInIt) {
    Make({QStringLiteral("some text here")});
    // The end position is exclusive. In "some text here" 0 to 4 is "some", 5 to 9 is "text" and 10
    // to 14 is "here".
    const auto select = [&](int32_t from, int32_t to) {
        cur->SelectFromHere(Par(0), from);
        cur->SelectToHere(Par(0), to, false, false);
    };
    select(0, 4);
    edit->CurrAttr()->SetFontName(QStringLiteral("Liberation Mono"));
    edit->CurrAttr()->SetSize(10.5);
    edit->CurrAttr()->AddStyle(1 << afsItalic);
    // Copies the raw attribute word of each character. Comparing these is stricter than comparing
    // font, size and style, because a changed index or flag shows up as well.
    const auto attrs = [&] {
        std::vector<uint32_t> words;
        for (int32_t i = 0; i < Par(0)->CharCount; ++i)
            words.push_back(Par(0)->CharAttr[size_t(i)]);
        return words;
    };
    const std::vector<uint32_t> before = attrs();
    select(0, 9);
    // The handler must be set before FontSelect is called: that call does not return until the
    // dialog is closed, so nothing after it could answer the dialog.
    OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    EXPECT_TRUE(edit->FontSelect());
    EXPECT_EQ(attrs(), before);

    OnNextModal([](QWidget* w) {
        auto* d = dynamic_cast<QFontDialog*>(w);
        ASSERT_NE(d, nullptr);
        // Starts from the font the dialog already holds and alters just the size, as a user would
        // who touches nothing else. A font built from scratch would count as a choice of face and
        // style too.
        QFont f = d->currentFont();
        f.setPointSize(20);
        d->setCurrentFont(f);
        d->accept();
    });
    EXPECT_TRUE(edit->FontSelect());
    // "here" was not selected: the font and size the other words had.
    select(10, 14);
    // The word that was left out of the selection supplies the expected face for "text", so the
    // test does not need to know the editor's default font.
    const QString plainFont = edit->CurrAttr()->FontName();
    const double untouchedSize = edit->CurrAttr()->Size();
    struct Part {
        int32_t from, to;
        QString font;
        bool italic;
    } const parts[] = {{0, 4, QStringLiteral("Liberation Mono"), true}, {5, 9, plainFont, false}};
    // Each part is selected alone, because over both together the current font would again be a
    // mixed value. The size must now be 20 in both, with face and slant as before.
    for (const Part& p : parts) {
        SCOPED_TRACE(p.from);
        select(p.from, p.to);
        EXPECT_EQ(edit->CurrAttr()->FontName(), p.font);
        EXPECT_DOUBLE_EQ(edit->CurrAttr()->Size(), 20);
        EXPECT_EQ((edit->CurrAttr()->Style() & (1 << afsItalic)) != 0, p.italic);
    }
    select(10, 14);
    EXPECT_DOUBLE_EQ(edit->CurrAttr()->Size(), untouchedSize);
}

TEST_F(RichTextTest, CanCloseAsksOnlyForChangedText) {
    Make();
    // Filling the editor may have marked the text as changed, so the flag is cleared explicitly.
    edit->SetModified(false);
    EXPECT_TRUE(edit->CanClose()); // no dialog: none is answered here
    struct Case {
        QMessageBox::StandardButton button;
        bool result;
        bool modifiedAfter;
    };
    // Cancel keeps the editor open and the text marked as changed. No lets it close and clears the
    // flag, so the question would not be asked a second time.
    for (const Case& c :
         {Case{QMessageBox::Cancel, false, true}, Case{QMessageBox::No, true, false}}) {
        SCOPED_TRACE(int(c.button));
        edit->SetModified(true);
        QString text;
        // The text is captured by reference and filled in while CanClose is still waiting for the
        // box, which makes it ready to compare once the call returns.
        OnNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            text = box->text();
            box->button(c.button)->click();
        });
        EXPECT_EQ(edit->CanClose(), c.result);
        EXPECT_EQ(text, QStringLiteral("Save changed text?"));
        EXPECT_EQ(edit->Modified(), c.modifiedAfter);
    }
}

TEST_F(RichTextTest, EditMergeFieldInsertsRenamesOrWraps) {
    Make({QStringLiteral("Dear ,")});
    // Prepares the answer to the next input dialog. The value is copied into the handler because
    // the handler runs later, when the argument passed to this lambda may no longer exist.
    auto answer = [](const QString& value) {
        OnNextModal([value](QWidget* w) {
            auto* d = qobject_cast<QInputDialog*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Insert Mailmerge Field"));
            d->setTextValue(value);
            d->accept();
        });
    };
    // Position 5 is between the space and the comma, so the new field lands inside the sentence.
    cur->MoveTo(Par(0), 5);
    answer(QStringLiteral("Name"));
    TWPTextObj* field = edit->EditMergeField(QString());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Name(), QStringLiteral("Name"));
    // A new field shows its name in square brackets as its text until other text is put in.
    EXPECT_EQ(field->EmbeddedText(), QStringLiteral("[Name]"));
    // At the field: it is renamed.
    cur->MoveTo(Par(0), 7);
    answer(QStringLiteral("Vorname"));
    // The same object comes back, which proves that the field at the cursor was changed and that
    // no second one was inserted.
    EXPECT_EQ(edit->EditMergeField(QString()), field);
    EXPECT_EQ(field->Name(), QStringLiteral("Vorname"));
    // A field has a start and an end tag, each with a name of its own. Renaming has to change
    // both, or the pair would no longer match.
    EXPECT_EQ(field->EndTag()->Name(), QStringLiteral("Vorname"));
    // Cancelled: nothing.
    OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(edit->EditMergeField(QStringLiteral("X")), nullptr);
    // The input lock taken around the question has to be released on the cancelled path too,
    // otherwise the editor would go on ignoring keys.
    EXPECT_FALSE(edit->KeyInLock());
}

TEST_F(RichTextTest, HyperlinkAndBookmarkQuestions) {
    Make({QStringLiteral("see here")});
    auto answer = [](const QString& value) {
        OnNextModal([value](QWidget* w) {
            auto* d = qobject_cast<QInputDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->setTextValue(value);
            d->accept();
        });
    };
    // Positions 4 to 8 are the word "here". With a selection, EditHyperlink wraps the selected
    // text in a link.
    cur->SelectFromHere(Par(0), 4);
    cur->SelectToHere(Par(0), 8, false, false);
    answer(QStringLiteral("http://a.example"));
    EXPECT_TRUE(edit->EditHyperlink(QString()));
    // The selection is dropped and the cursor put inside the link, so the next call works on the
    // link it stands in and does not wrap text again.
    cur->HideSelection();
    cur->MoveTo(Par(0), 6);
    TWPTextObj* link = edit->HyperlinkAtCP();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Source(), QStringLiteral("http://a.example"));
    EXPECT_EQ(link->EmbeddedText(), QStringLiteral("here"));
    answer(QStringLiteral("http://b.example"));
    EXPECT_TRUE(edit->EditHyperlink(QString()));
    // Read through the pointer found before, so the existing link must have been updated in place.
    EXPECT_EQ(link->Source(), QStringLiteral("http://b.example"));

    cur->MoveTo(Par(0), 0);
    answer(QStringLiteral("Mark"));
    EXPECT_TRUE(edit->BookmarkEdit(QString()));
    // BookmarkFind gives an index from 0 upwards, and a negative number when there is no bookmark
    // of that name.
    EXPECT_GE(edit->BookmarkFind(QStringLiteral("Mark")), 0);
    cur->MoveTo(Par(0), 1);
    // The renaming is checked only if the cursor at position 1 counts as being at the bookmark.
    // The old name must then be gone as well as the new one found.
    if (edit->BookmarkAtCP()) {
        answer(QStringLiteral("Other"));
        EXPECT_TRUE(edit->BookmarkEdit(QString()));
        EXPECT_GE(edit->BookmarkFind(QStringLiteral("Other")), 0);
        EXPECT_LT(edit->BookmarkFind(QStringLiteral("Mark")), 0);
    }
}

TEST_F(RichTextTest, FindAndReplaceDialogs) {
    // 70 letters and " tail" make 75 characters, more than the 60 that the find dialog takes over
    // from a selection.
    Make({QString(70, QLatin1Char('x')) + QStringLiteral(" tail")});
    cur->SelectFromHere(Par(0), 0);
    cur->SelectToHere(Par(0), 75, false, false);
    // Messages of the search go to the handler, not to a message box.
    edit->OnSearchReplaceMessage = [](TWPCustomRtfEdit*, const QString&, int32_t, bool&) {};
    // This marker stands for the selected text, so the dialog must show the selection cut to its
    // first 60 characters and not the marker itself.
    EXPECT_TRUE(edit->FindDialog(QStringLiteral("@SELECTED@")));
    TWPFindDialog* find = WPFindDialog(false);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->FindEdit()->text(), QString(60, QLatin1Char('x')));
    EXPECT_EQ(find->Editor(), edit.get());
    struct Case {
        bool matchCase, wholeWord, down;
        TWPFindTextMethodOptions find;
        TWPReplaceTextMethodOptions replace;
    };
    // The direction is part of the find options but has no counterpart in the replace options, so
    // the last case expects two find flags and one replace flag.
    const Case cases[] = {
        {false, false, true, {}, {}},
        {true, false, true, {wpedFindMatchCase}, {wpedMatchCase}},
        {false, true, false, {wpedFindWholeWord, wpedFindBackwards}, {wpedWholeWord}},
    };
    for (const Case& c : cases) {
        find->MatchCaseBox()->setChecked(c.matchCase);
        find->WholeWordBox()->setChecked(c.wholeWord);
        find->DownButton()->setChecked(c.down);
        // A radio button in an exclusive group cannot be unchecked by itself in Qt. Searching
        // upwards therefore has to be chosen by checking the other button.
        if (!c.down) find->findChildren<QRadioButton*>().last()->setChecked(true);
        EXPECT_EQ(find->FindOptions(), c.find);
        EXPECT_EQ(find->ReplaceOptions(false), c.replace);
        // Asking for the options of "replace all" adds one flag to the same set and changes
        // nothing else.
        TWPReplaceTextMethodOptions all = c.replace;
        all.insert(wpedReplaceAll);
        EXPECT_EQ(find->ReplaceOptions(true), all);
    }
    // The last case left the direction upwards. From the start of the text that would find
    // nothing, so it is set back first. Whole word is still checked, which suits "tail" after its
    // space.
    find->DownButton()->setChecked(true);
    find->FindEdit()->setText(QStringLiteral("tail"));
    cur->MoveTo(Par(0), 0);
    find->FindButton()->click();
    EXPECT_TRUE(find->LastFound());
    EXPECT_EQ(cur->GetSelTextW(), QStringLiteral("tail"));

    // Replace closes the find dialog and replaces through the editor.
    EXPECT_TRUE(edit->ReplaceDialog(QStringLiteral("tail")));
    EXPECT_FALSE(find->isVisible());
    TWPFindDialog* replace = WPReplaceDialog(false);
    ASSERT_NE(replace, nullptr);
    replace->ReplaceEdit()->setText(QStringLiteral("end"));
    // The search left "tail" selected. The selection is removed and the cursor put at the start,
    // so that replacing covers the text from the beginning.
    cur->HideSelection();
    cur->MoveTo(Par(0), 0);
    replace->ReplaceAllButton()->click();
    EXPECT_EQ(replace->LastReplaced(), 1);
    EXPECT_TRUE(Par(0)->Text().endsWith(QStringLiteral(" end")));
    replace->close();
    // The dialog is not owned by the editor and lives on, so it can still be asked after the
    // editor is destroyed.
    edit.reset();
    EXPECT_EQ(replace->Editor(), nullptr); // the editor is forgotten when it goes
}

TEST_F(RichTextTest, InsertPicksTheFilterAndRefusesASecondDialog) {
    Make({QStringLiteral("start")});
    QTemporaryDir dir;
    struct Case {
        const char* format;
        int entry; // 1-based, of the standard filter
    };
    // The default format decides which filter entry is preselected when the dialog opens.
    for (const Case& c : {Case{"HTML", 2}, Case{"ANSI", 3}, Case{"VERBORA", 4}}) {
        SCOPED_TRACE(c.format);
        edit->SetDefaultIOFormat(QString::fromUtf8(c.format));
        QString selected;
        // Starts as true, so the check for a refused second call also fails if the handler never
        // ran.
        bool second = true;
        OnNextModal([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(d, nullptr);
            selected = d->selectedNameFilter();
            EXPECT_TRUE(edit->IOLocked());
            // A call from within the open dialog stands for a second request by the user. It must
            // return false at once, since another dialog would have to be answered as well.
            second = edit->Insert(QString(), QString()); // refused meanwhile
            d->reject();
        });
        EXPECT_FALSE(edit->Insert(dir.path(), QString()));
        EXPECT_FALSE(second);
        // The entries count from 1 and the list from 0, so HTML with entry 2 is compared with
        // element 1.
        EXPECT_EQ(selected, WPFilterToQt(GetEngineMessage(meFilter)).at(c.entry - 1));
        // Cancelling must undo what was set for the time of the dialog: the lock is released and
        // the editor can be used again.
        EXPECT_FALSE(edit->IOLocked());
        EXPECT_TRUE(edit->isEnabled());
    }
    edit->SecurityOptions = TWPSecurityModes{wpSecDontUseGlobalSettings, wpSecNoLoadDialog};
    EXPECT_FALSE(edit->Insert(dir.path(), QString())); // no dialog is shown
}

TEST_F(RichTextTest, FastApplyPPropByOptionBits) {
    Make({QStringLiteral("p")});
    // One record with every value filled in serves all cases, so whatever reaches the paragraph is
    // decided by the option bits and not by which fields are set.
    TWPFastParProps props;
    props.IndentFirst = 100;
    props.IndentLeft = 200;
    props.IndentRight = 300;
    props.SpaceBefore = 40;
    props.SpaceAfter = 50;
    props.Spacing = 360;
    props.Alignment = paralCenter;
    props.Color = 4;
    props.Shading = 20;
    props.PageBreak = true;
    props.Protected = true;
    props.Tabs[0] = 720;
    // A negative tab stop among the values. The count of 1 further down shows that just the 720 is
    // taken over.
    props.Tabs[1] = -5;
    props.ParID = 9;
    props.VertAlign = 2;
    struct Case {
        const char* name;
        int32_t options;
        uint8_t code;
        bool present;
        int32_t value;
    };
    // Each row names one option set, the attribute to look at and what it should hold. The spacing
    // value 360 is stored unchanged as WPAT_SpaceBetween, but with the lines bit it becomes 150 in
    // WPAT_LineHeight.
    const Case cases[] = {
        {"indent first", WPFastIndentFirst, WPAT_IndentFirst, true, 100},
        {"not asked", WPFastIndentLeft, WPAT_IndentFirst, false, 0},
        {"indent left", WPFastIndentLeft, WPAT_IndentLeft, true, 200},
        {"indent right", WPFastIndentRight, WPAT_IndentRight, true, 300},
        {"space before", WPFastSpaceBefore, WPAT_SpaceBefore, true, 40},
        {"space after", WPFastSpaceAfter, WPAT_SpaceAfter, true, 50},
        {"spacing", WPFastSpacing, WPAT_SpaceBetween, true, 360},
        {"spacing as lines", WPFastSpacing | WPFastSpacingAsLines, WPAT_LineHeight, true, 150},
        {"no between with lines", WPFastSpacing | WPFastSpacingAsLines, WPAT_SpaceBetween, false,
         0},
        {"alignment", WPFastAlignment, WPAT_Alignment, true, paralCenter},
        {"colour", WPFastColor, WPAT_FGColor, true, 4},
        {"shading", WPFastShading, WPAT_ShadingValue, true, 20},
        {"protected", WPFastProtected, WPAT_ParProtected, true, 1},
        {"id", WPFastParID, WPAT_ParID, true, 9},
        {"vertical", WPFastVertAlign, WPAT_VertAlignment, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParagraph* p = Par(0);
        p->ClearProps();
        p->ASet(WPAT_SpaceBetween, 1); // the other spacing goes
        p->ASet(WPAT_LineHeight, 1);
        edit->FastApplyPProp(p, props, c.options);
        int32_t v = 0;
        const bool present = p->AGet(c.code, v);
        // Both spacing attributes were preset to 1, so finding them present proves little. For
        // these two the new value is compared instead, or their absence where the other kind of
        // spacing replaced them.
        if (c.code != WPAT_SpaceBetween && c.code != WPAT_LineHeight) {
            EXPECT_EQ(present, c.present);
            if (c.present) {
                EXPECT_EQ(v, c.value);
            }
        } else if (c.present) {
            // v starts at 0, so a missing attribute fails here too.
            EXPECT_EQ(v, c.value);
        } else {
            EXPECT_FALSE(present);
        }
    }
    TParagraph* p = Par(0);
    p->prop.insert(paprNewPage);
    edit->FastApplyPProp(p, props, WPFastIndentFirst); // the break is cleared
    EXPECT_FALSE(p->prop.contains(paprNewPage));
    edit->FastApplyPProp(p, props, WPFastPageBreak | WPFastTabs);
    EXPECT_TRUE(p->prop.contains(paprNewPage));
    EXPECT_EQ(p->TabstopCount(), 1);
    // The record's own options replace the argument.
    TWPFastParProps own = props;
    // With the own-options bit the record decides: the id is written, while the first-line indent
    // requested by the argument is not.
    own.Options = WPFastOwnOptions | WPFastParID;
    p->ClearProps();
    edit->FastApplyPProp(p, own, WPFastIndentFirst);
    int32_t v = 0;
    EXPECT_FALSE(p->AGet(WPAT_IndentFirst, v));
    EXPECT_TRUE(p->AGet(WPAT_ParID, v));
}

TEST_F(RichTextTest, FastAddTableWidths) {
    Make({QStringLiteral("before")});
    // The name given here is the one the table created by the next FastAddTable call carries.
    edit->BeginTable(QStringLiteral("Noten"), 0, 0, 0);
    // Each cell states its width in a different way, and the last one not at all.
    std::vector<TWPFastCellProps> cells(4);
    cells[0].WidthPC = 25;
    cells[1].WidthTW = 1440;
    cells[2].CWidth = 51;
    cells[3].Text = QStringLiteral("last");
    TParagraph* row = edit->FastAddTable(4, cells);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->ParentTable(), nullptr);
    EXPECT_EQ(row->ParentTable()->Name(), QStringLiteral("Noten"));
    struct Want {
        uint8_t code;
        int32_t value;
    };
    // Percentages are stored in hundredths, so 25 becomes 2500. The 51 is taken as a share of 255,
    // which gives 2000. A cell without a width gets an equal part of the row, 10000 / 4 = 2500,
    // and the second keeps its 1440 in an attribute of its own.
    const Want want[] = {{WPAT_COLWIDTH_PC, 2500},
                         {WPAT_COLWIDTH, 1440},
                         {WPAT_COLWIDTH_PC, 51 * 10000 / 255},
                         {WPAT_COLWIDTH_PC, 10000 / 4}};
    int i = 0;
    for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar(), ++i) {
        SCOPED_TRACE(i);
        // Keeps the index within the four expected widths if the row has too many cells. The count
        // after the loop catches a row with too few.
        ASSERT_LT(i, 4);
        int32_t v = 0;
        EXPECT_TRUE(cell->AGet(want[i].code, v));
        EXPECT_EQ(v, want[i].value);
    }
    EXPECT_EQ(i, 4);
    EXPECT_EQ(row->ChildPar()->NextPar()->NextPar()->NextPar()->Text(), QStringLiteral("last"));
    edit->EndTable();
    // No columns means no row: the answer is null and not an empty table.
    EXPECT_EQ(edit->FastAddTable(0, {}), nullptr);
}

// The texts of the body's top-level paragraphs, children in brackets.
QStringList Tree(TWPRTFDataBlock* body) {
    QStringList out;
    for (TParagraph* p = body->FirstPar(); p; p = p->NextPar()) {
        QString t = p->Text();
        // Goes one level down and no further. A paragraph "zw" with a child "ei" becomes "zw[ei]".
        for (TParagraph* c = p->ChildPar(); c; c = c->NextPar())
            t += QLatin1Char('[') + c->Text() + QLatin1Char(']');
        out << t;
    }
    return out;
}

TEST_F(RichTextTest, FastParagraphOperations) {
    // Each case starts from "eins", "zwei", "drei" with the cursor in a
    // paragraph at a position, runs one operation and shows the tree and
    // where the cursor went.
    struct Case {
        const char* name;
        int par;
        int32_t pos;
        // Gets the editor and the three paragraphs as they were before the operation, and returns
        // whether the answer was the expected one. A deleted paragraph's pointer must not be used
        // afterwards.
        std::function<bool(TWPCustomRichText&, const std::vector<TParagraph*>&)> op;
        QStringList tree;
        const char* cursorText; // the cursor paragraph's text
        int32_t cursorPos;
    };
    const Case cases[] = {
        {"input paragraph",
         1,
         2,
         [](TWPCustomRichText& e, const std::vector<TParagraph*>&) {
             // Adds an empty paragraph after the current one. Although the cursor is in the middle
             // of "zwei", the text is not split.
             return e.FastInputParagraph() != nullptr;
         },
         {"eins", "zwei", "", "drei"},
         "",
         0},
        {"append paragraph",
         0,
         0,
         [](TWPCustomRichText& e, const std::vector<TParagraph*>&) {
             // The new paragraph goes to the end of the text and the cursor stays where it was,
             // unlike with the other operations that add one.
             TParagraph* p = e.FastAppendParagraph();
             return p && p->ParagraphType() == wpIsSTDPar;
         },
         {"eins", "zwei", "drei", ""},
         "eins",
         0},
        {"insert paragraph",
         1,
         2,
         [](TWPCustomRichText& e, const std::vector<TParagraph*>&) {
             // Splits at the cursor: "zwei" at position 2 becomes "zw" and "ei", and the cursor
             // goes to the start of the second half.
             return e.FastInsertParagraph() != nullptr;
         },
         {"eins", "zw", "ei", "drei"},
         "ei",
         0},
        {"paragraph child",
         1,
         2,
         [](TWPCustomRichText& e, const std::vector<TParagraph*>&) {
             // Splits in the same way, but the rest of the text becomes a child of the paragraph
             // and not its next neighbour.
             return e.InputParagraphChild() != nullptr;
         },
         {"eins", "zw[ei]", "drei"},
         "ei",
         0},
        {"delete paragraph",
         1,
         2,
         [](TWPCustomRichText& e, const std::vector<TParagraph*>&) {
             // The cursor moves to the start of the following paragraph. When the last one goes,
             // as in the case that deletes its only line, it moves to the one before.
             return e.FastDeleteParagraph();
         },
         {"eins", "drei"},
         "drei",
         0},
        {"move after",
         0,
         1,
         [](TWPCustomRichText& e, const std::vector<TParagraph*>& t) {
             // The flag chooses the side of the target, true for after it. The cursor travels
             // along with the moved paragraph and keeps its position.
             return e.FastMoveParagraph(t[2], true);
         },
         {"zwei", "drei", "eins"},
         "eins",
         1},
        {"move before",
         2,
         1,
         [](TWPCustomRichText& e, const std::vector<TParagraph*>& t) {
             return e.FastMoveParagraph(t[0], false);
         },
         {"drei", "eins", "zwei"},
         "drei",
         1},
        {"move onto itself",
         1,
         0,
         [](TWPCustomRichText& e, const std::vector<TParagraph*>& t) {
             // Moving a paragraph next to itself is refused with false, hence the negation, and
             // the text stays as it is.
             return !e.FastMoveParagraph(t[1], true);
         },
         {"eins", "zwei", "drei"},
         "zwei",
         0},
        {"delete the only line",
         2,
         1,
         [](TWPCustomRichText& e, const std::vector<TParagraph*>&) { return e.FastDeleteLine(); },
         {"eins", "zwei"},
         "zwei",
         0},
        {"input text",
         0,
         4,
         [](TWPCustomRichText& e, const std::vector<TParagraph*>&) {
             TWPFastText t;
             t.Text = QStringLiteral("neu");
             t.Par.IndentLeft = 360;
             // The text goes into a new paragraph after "eins", and the cursor ends behind its
             // third character.
             TParagraph* p = e.FastInputText(t);
             // The text operations copy the indents by their options.
             return p && p->AGetDef(WPAT_IndentLeft, 0) == 360;
         },
         {"eins", "neu", "zwei", "drei"},
         "neu",
         3},
        {"add text",
         0,
         1,
         [](TWPCustomRichText& e, const std::vector<TParagraph*>&) {
             TWPFastText t;
             t.Text = QStringLiteral("!");
             // The text is added at the end of the paragraph even though the cursor stands at
             // position 1, and the cursor follows to the new end.
             return e.FastAddText(t) != nullptr;
         },
         {"eins!", "zwei", "drei"},
         "eins!",
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own document, because the operations change the tree.
        Make({QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")});
        cur->MoveTo(Par(c.par), c.pos);
        EXPECT_TRUE(c.op(*edit, {Par(0), Par(1), Par(2)}));
        EXPECT_EQ(Tree(Body()), c.tree);
        ASSERT_NE(cur->active_paragraph, nullptr);
        EXPECT_EQ(cur->active_paragraph->Text(), QString::fromUtf8(c.cursorText));
        EXPECT_EQ(cur->active_posinpar, c.cursorPos);
    }
}

TEST_F(RichTextTest, FastParagraphPropertiesAndAttributes) {
    Make({QStringLiteral("eins"), QStringLiteral("zwei")});
    // The page break needs a paragraph before it; anything else clears it.
    struct Break {
        int par;
        bool yes;
        bool expected;
    };
    for (const Break& b : {Break{1, true, true}, Break{1, false, false}, Break{0, true, false}}) {
        cur->MoveTo(Par(b.par), 0);
        // The break is set beforehand each time, so a false result means that it was really
        // removed and not that it was never there.
        Par(b.par)->prop.insert(paprNewPage);
        edit->FastSetPageBreak(b.yes, false);
        EXPECT_EQ(Par(b.par)->prop.contains(paprNewPage), b.expected) << b.par << b.yes;
    }
    // Resetting the paragraph drops its attributes, not its text.
    Par(0)->ASet(WPAT_IndentLeft, 720);
    Par(0)->ASet(WPAT_Alignment, paralCenter);
    // FastResetParagraph has no paragraph argument and works on the one with the cursor.
    cur->MoveTo(Par(0), 0);
    edit->FastResetParagraph();
    int32_t v = 0;
    EXPECT_FALSE(Par(0)->AGet(WPAT_IndentLeft, v));
    EXPECT_FALSE(Par(0)->AGet(WPAT_Alignment, v));
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("eins"));
    // The document's default attributes.
    TWPOwnedCharAttrInterface* def = edit->GetRTData()->DefaultAttr();
    ASSERT_NE(def, nullptr);
    def->ASet(WPAT_CharFontSize, 1400);
    edit->FastResetAttr();
    EXPECT_FALSE(def->AGet(WPAT_CharFontSize, v));

    // An old-style record gives the same index each time, another record
    // another one; per-character records attribute each character.
    TWPFastCharAttr bold;
    bold.FontName = QStringLiteral("Arial");
    bold.Styles = 1 << afsBold;
    bold.Size = 12;
    TWPFastCharAttr plain;
    plain.Color = 2;
    const uint32_t b1 = edit->FastGetCharAttrFromOldAttr(bold);
    // Equal records must share one index. Otherwise each formatted character could add another
    // entry to the attribute cache.
    EXPECT_EQ(edit->FastGetCharAttrFromOldAttr(bold), b1);
    const uint32_t p1 = edit->FastGetCharAttrFromOldAttr(plain);
    EXPECT_NE(p1, b1);
    TWPCharAttr read;
    edit->GetRTData()->RTFProps()->Attributes()->GetCharAttr(b1, read);
    // The size is given in points and stored in hundredths, so 12 becomes 1200.
    EXPECT_EQ(read.Value(WPAT_CharFontSize), 1200);
    TWPFastText text;
    text.Text = QStringLiteral("ab");
    // One record for each character, in the order of the text: "a" gets the bold one and "b" the
    // plain one.
    text.CharAttrs = {bold, plain};
    cur->MoveTo(Par(1), 0);
    TParagraph* p = edit->FastAddText(text);
    // The text is appended to the cursor's paragraph. "zwei" takes the indexes 0 to 3, so the new
    // characters are at 4 and 5.
    ASSERT_EQ(p, Par(1));
    EXPECT_EQ(p->Text(), QStringLiteral("zweiab"));
    EXPECT_EQ(p->CharAttr[4] & WPCharAttrIndexBits, b1);
    EXPECT_EQ(p->CharAttr[5] & WPCharAttrIndexBits, p1);

    // The page settings of another component.
    auto other = testing::ShownEditor::Make<TWPCustomRichText>();
    testing::FillAndFormat(*other, {QStringLiteral("x")}, 16838, 11906, &device);
    other->Header()->SetLandscape(true);
    edit->FastCopyProperties(other.get());
    EXPECT_EQ(edit->Header()->PageWidth(), other->Header()->PageWidth());
    EXPECT_EQ(edit->Header()->Landscape(), true);
}

// After the document is removed, the operations must return null, false or 0, and those without a
// result must simply return. Callers do not have to check for a document first.
TEST_F(RichTextTest, FastOperationsWithoutDocumentAnswerNeutrally) {
    Make();
    edit->RemoveRTFData();
    EXPECT_EQ(edit->FastInsertParagraph(), nullptr);
    EXPECT_FALSE(edit->FastDeleteParagraph());
    EXPECT_FALSE(edit->FastDeleteLine());
    EXPECT_FALSE(edit->FastMoveParagraph(nullptr, true));
    EXPECT_EQ(edit->FastGetCharAttrFromOldAttr({}), 0u);
    edit->FastResetParagraph();
    edit->FastResetAttr();
    edit->FastSetPageBreak(true, false);
    // Neither a source nor a document of its own: the call has to cope with both at once.
    edit->FastCopyProperties(nullptr);
}

TEST_F(RichTextTest, EveryDialogKindWithoutDocumentOrOnProtectedText) {
    // Kinds that work on the text there is: without a document they show
    // nothing and answer false. (Loading, the questions and the font make
    // the editor a text when it has none, as typing does.)
    const TWPCustomRtfEditDialogs needText{wpdiaPrint, wpdiaPrinterSetup, wpStartSave, wpdiaSaveAs,
                                           wpStartPrint};
    // Goes through every kind in three states of the editor. For protected text no result is
    // checked, so there the loop proves that each kind comes back.
    for (const char* mode : {"no document", "protected", "read-only"}) {
        SCOPED_TRACE(mode);
        Make({QStringLiteral("text")});
        // Turned into a std::string because comparing two char pointers with == would compare
        // addresses and not the text.
        const std::string m = mode;
        if (m == "protected") {
            // The memo's setting and the paragraph's attribute are both set, so the paragraph is
            // marked and the editor is told to respect the mark.
            edit->Memo()->SetProtectedProp(TProtectProp{ppParProtected});
            Par(0)->ASet(WPAT_ParProtected, 1);
        } else if (m == "read-only") {
            edit->SetReadonly(true);
        }
        // Whatever dialog runs is closed again and noted with its kind.
        TWPCustomRtfEditDialog running = wpStartPrint;
        QList<int> shownFor;
        // This timer repeats, so it also closes a message that follows the first dialog. It fires
        // inside the event loop that a modal dialog runs while OpenDialog is waiting.
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                shownFor << int(running);
                w->close();
            }
        });
        closer.start();
        for (TWPCustomRtfEditDialog kind : EveryDialog()) {
            SCOPED_TRACE(int(kind));
            // Removed again before each kind, because an earlier one may have given the editor a
            // new text.
            if (m == "no document") edit->RemoveRTFData();
            running = kind;
            const bool result = edit->OpenDialog(kind, QString());
            if (m == "no document" && needText.contains(kind)) {
                EXPECT_FALSE(result);
                EXPECT_FALSE(shownFor.contains(int(kind)));
            }
            // Loading and inserting a picture change the text: refused on
            // read-only text. (Protected paragraphs guard their own edits.)
            if (m == "read-only" && (kind == wpdiaLoad || kind == wpdiaInsertGraphic)) {
                EXPECT_FALSE(result);
                EXPECT_FALSE(shownFor.contains(int(kind)));
            }
        }
        closer.stop();
        // The find and replace dialogs are not modal, so the timer does not see them and they may
        // still be open. Either pointer can be null if its dialog was never made.
        for (QDialog* d :
             {TWPCustomRichText::GlobalFindDialog(), TWPCustomRichText::GlobalReplaceDialog()})
            if (d) d->close();
    }
}

TEST(RichTextFilters, FilterTextsAndIndexes) {
    // The filter is a list of pairs, a description and its patterns, all separated by bars. Five
    // pairs must give five Qt entries.
    const QString filter =
        QStringLiteral("RTF files (*.rtf)|*.RTF|HTML files (*.htm,*.html)|*.HTM;*.HTML|Text files "
                       "(*.txt)|*.TXT|Native Files (*.VRB)|*.VRB|All files (*.*)|*.*");
    const QStringList qt = WPFilterToQt(filter);
    ASSERT_EQ(qt.size(), 5);
    // The description is kept, including its own brackets, and Qt's pattern list is added after
    // it. Each pattern appears in lower and upper case, so files are found where names are
    // case-sensitive.
    EXPECT_EQ(qt[0], QStringLiteral("RTF files (*.rtf) (*.rtf *.RTF)"));
    EXPECT_EQ(qt[1], QStringLiteral("HTML files (*.htm,*.html) (*.htm *.HTM *.html *.HTML)"));
    struct Case {
        const char* name;
        int index;
    };
    // The index counts from 1, ignores case and tries every pattern of an entry, so "x/y.Html"
    // matches the second pattern of entry 2. An unknown or missing extension gives 0 and not 5,
    // although the last entry accepts all files.
    for (const Case& c : {Case{"a.RTF", 1}, Case{"b.htm", 2}, Case{"x/y.Html", 2}, Case{"a.TXT", 3},
                          Case{"a.vrb", 4}, Case{"a.xyz", 0}, Case{"noext", 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WPGetFilterIndex(filter, QString::fromUtf8(c.name)), c.index);
    }
}

} // namespace
} // namespace verbora
