// The window's own start sets the editor up and binds the merge component:
// values changed behind its back are set again by FormCreate, and the
// merge component keeps working on the editor's document after a document
// was opened.
#include "main_window_fixture.h"

#include "engine/document/document_collection.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/document/special_text_attr.h"

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

class EditorSetUpTest : public MainWindowFixture {};

TEST_F(EditorSetUpTest, FormCreateSetsTheEditorUpAndBindsTheMergeComponent) {
    Open();
    ROZUrarEziz* e = Editor();
    TWPRTFDataCollectionBase* doc = e->GetRTData();
    TTextHeader* h = doc->Header();
    TCharacterAttr* marks = doc->SpecialTextAttr(wpInsertpoints);
    ASSERT_TRUE(marks);
    KtViewFlags().Feldmarkierungen = true;

    // Every value the start sets, changed to something else first.
    doc->PrintParameter()->SetPrintHeaderFooter(wprNever);
    marks->SetHidden(true);
    marks->SetCodeOpeningText(QStringLiteral("<"));
    marks->SetCodeClosingText(QStringLiteral(">"));
    marks->SetCodeTextColor(0);
    e->SetTextLoadFormat(QStringLiteral("RTF"));
    e->SetTextSaveFormat(QStringLiteral("HTML"));
    Window->WPSuperMerge.SetSourceDest(nullptr, nullptr);

    Window->FormCreate();

    struct Row {
        const char* what;
        bool ok;
    };
    const Row rows[] = {
        {"headers and footers on all pages",
         doc->PrintParameter()->PrintHeaderFooter() == wprOnAllPages},
        {"insertion-point marks shown", !marks->Hidden()},
        {"code mark before", marks->CodeOpeningText() == "["},
        {"code mark after", marks->CodeClosingText() == "]"},
        {"code text red", marks->CodeTextColor() == 255},
        {"load format", e->TextLoadFormat() == "AUTO"},
        {"save format", e->TextSaveFormat() == "VERBORA"},
        {"header margin 1 cm", h->MarginHeader() == 567 && h->DefaultMarginHeader() == 567},
        {"footer margin 1 cm", h->MarginFooter() == 567 && h->DefaultMarginFooter() == 567},
        {"merge source", Window->WPSuperMerge.GetSource() == doc},
        {"merge destination", Window->WPSuperMerge.GetDestination() == doc},
    };
    for (const Row& r : rows)
        EXPECT_TRUE(r.ok) << r.what;
}

TEST_F(EditorSetUpTest, MergeComponentStaysOnTheEditorsDocumentAfterAnOpen) {
    const QString file = WriteRtf("Zeugnis.rtf", "Name: Anna\\par");
    Open({file});
    ASSERT_FALSE(Editor()->IsEmpty());
    TWPRTFDataCollectionBase* doc = Editor()->GetRTData();
    EXPECT_EQ(Window->WPSuperMerge.GetSource(), doc);
    EXPECT_EQ(Window->WPSuperMerge.GetDestination(), doc);
    // The merge component's document is the one the editor shows.
    EXPECT_EQ(Editor()->Memo()->RTFData(), doc);
    // Opening another document keeps the binding.
    Window->OpenDocument(WriteRtf("Brief.rtf", "Liebe Eltern\\par"));
    EXPECT_EQ(Window->WPSuperMerge.GetSource(), Editor()->GetRTData());
    EXPECT_EQ(Window->WPSuperMerge.GetDestination(), Editor()->GetRTData());
}

} // namespace
