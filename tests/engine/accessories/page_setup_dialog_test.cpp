/*
 * Tests page setup at two levels. The rule tests call the margin check, the preview geometry and
 * the printer answer as plain functions. The dialog tests build a shown editor with known paper
 * sizes, queue a callback for the next modal window and then open the dialog, which blocks until
 * the form is closed. The callback copies what it sees into locals, which are checked afterwards.
 * The no-printer flag and the default dialog unit are shared by the whole program, so the fixture
 * sets both and resets them at its end.
 */
#include "dialog_test_fixture.h"
#include "german_texts.h"
#include "modal_dialogs.h"

#include "engine/accessories/page_setup_dialog.h"
#include "engine/accessories/radio_group.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/print_parameter.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/paper_definitions.h"
#include "engine/model/edit_units.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace verbora {
namespace {

using testing::FillAndFormat;
using testing::ShownEditor;

// The inputs are paper width and height, then the left, top, right and bottom margins, with four
// optional minimums. Left gives way to right and top to bottom: with a width of 12000 and a right
// margin of 1000, a left margin of 11500 becomes 12000 - 1000 = 11000.
TEST(PageSetupRules, MarginCheckInItsOrder) {
    struct Case {
        const char* what;
        PageMargins in;
        int32_t ML, MT, MR, MB;
    };
    const Case cases[] = {
        {"inside", {12000, 16000, 1000, 1000, 1000, 1000}, 1000, 1000, 1000, 1000},
        {"left too large", {12000, 16000, 11500, 1000, 1000, 1000}, 11000, 1000, 1000, 1000},
        {"top too large", {12000, 16000, 1000, 15500, 1000, 1000}, 1000, 15000, 1000, 1000},
        // Left is lowered first, so right keeps its value.
        {"both too large", {12000, 16000, 9000, 1000, 9000, 1000}, 3000, 1000, 9000, 1000},
        {"minimums", {12000, 16000, 10, 20, 30, 40, 300, 300, 300, 300}, 300, 300, 300, 300},
        // The form keeps a negative result at 0.
        {"zero paper", {0, 0, 1000, 1000, 1000, 1000}, -1000, -1000, 1000, 1000},
    };
    for (const Case& c : cases) {
        const PageMargins r = CheckPageMargins(c.in);
        EXPECT_EQ(r.ML, c.ML) << c.what;
        EXPECT_EQ(r.MT, c.MT) << c.what;
        EXPECT_EQ(r.MR, c.MR) << c.what;
        EXPECT_EQ(r.MB, c.MB) << c.what;
    }
}

TEST(PageSetupRules, PreviewPageTextAreaAndLines) {
    PagePreviewInput in;
    in.BoxWidth = 348;
    in.BoxHeight = 137;
    in.PW = 11906;
    in.PH = 16838;
    in.ML = in.MR = in.MT = in.MB = 1418;
    TWPPagePreviewItems p = PagePreviewItems(in);
    // The height sets the scale here: the page gets 137 - 20 = 117 pixels, about 0.00695 pixels
    // per twip. The width is then about 83 pixels, so the centred page starts at (348 - 83) / 2 =
    // 132.
    const double s = 117.0 / 16838;
    EXPECT_DOUBLE_EQ(p.Scale, s);
    EXPECT_EQ(p.Page.height(), 117);
    EXPECT_EQ(p.Page.width(), int(std::lround(11906 * s)));
    EXPECT_EQ(p.Page.left(), (348 - p.Page.width()) / 2);
    EXPECT_EQ(p.TextArea.left(), p.Page.left() + 1 + int(std::lround(1418 * s)));
    EXPECT_TRUE(p.HeaderBand.isEmpty());
    ASSERT_GE(p.Lines.size(), 4u);
    // Three full lines, then one a quarter shorter, then a gap.
    EXPECT_EQ(p.Lines[0].x2(), p.Lines[1].x2());
    EXPECT_LT(p.Lines[3].x2(), p.Lines[2].x2());
    const int step = std::max(1, int(std::lround(288 * s)));
    ASSERT_GE(p.Lines.size(), 5u);
    // The fifth line of the cycle is a gap.
    EXPECT_EQ(p.Lines[4].y1() - p.Lines[3].y1(), 2 * step);
    // Landscape swaps the sides.
    in.Landscape = true;
    TWPPagePreviewItems l = PagePreviewItems(in);
    EXPECT_GT(l.Page.width(), l.Page.height());
    // Sizes of 0 and of 200,000 twips stay finite and inside the box.
    for (int32_t size : {0, 200000}) {
        // The copy still has Landscape set and margins of 1418, so the size of 0 is also tried
        // with margins larger than the paper.
        PagePreviewInput e = in;
        e.PW = e.PH = size;
        TWPPagePreviewItems r = PagePreviewItems(e);
        EXPECT_TRUE(std::isfinite(r.Scale)) << size;
        EXPECT_GE(r.Page.width(), 1) << size;
        EXPECT_LE(r.Page.height(), 137) << size;
        EXPECT_LE(r.Lines.size(), 137u) << size;
    }
}

TEST(PageSetupRules, AnswerOfARealPrinterSetToA5) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A5));
    const TWPPrinterPageAnswer a = PrinterPageAnswer(printer);
    EXPECT_EQ(a.PaperCode, QPageSize::windowsId(QPageSize::A5));
    EXPECT_FALSE(a.Landscape);
    // 148 x 210 mm at the printer's resolution.
    EXPECT_NEAR(double(a.PhysicalWidth) * 25.4 / a.ResolutionX, 148.0, 0.5);
    // Pixels divided by dots per inch give inches, and 25.4 turns those into millimetres.
    EXPECT_NEAR(double(a.PhysicalHeight) * 25.4 / a.ResolutionY, 210.0, 0.5);
}

// Answers the printer setup from a list.
class RecordedPrinter : public PageSetupPrinter {
public:
    std::optional<TWPPrinterPageAnswer> Answer;
    int Calls = 0;
    std::optional<TWPPrinterPageAnswer> Setup(QWidget*, int32_t, int32_t, bool) override {
        ++Calls;
        return Answer;
    }
};

// Members are destroyed in reverse order, so the dialog goes before the editor it was given by raw
// pointer, and the editor before the measure device. New members must keep that order.
struct PageFixture {
    PageFixture() {
        SetWPNoPrinterInstalled(true);
        edit = ShownEditor::Make<TWPCustomRichText>();
        FillAndFormat(*edit, {QStringLiteral("eins")}, 11906, 16838, &device);
        TWPPaperDefinitionCollection* defs = edit->PaperDefs();
        // Emptying the list first fixes the positions in the paper box on which the tests rely:
        // entry 0 is the custom size, then A4 is 1, A5 is 2 and Letter is 3.
        defs->Clear();
        auto add = [defs](const char* name, int32_t w, int32_t h, int32_t code) {
            TWPPaperDefinition* d = defs->Add();
            d->SetName(QString::fromLatin1(name));
            d->SetDisplayName(QString::fromLatin1(name));
            d->SetWidth(w);
            d->SetHeight(h);
            d->SetDEFCode(code);
            d->SetLocked(true);
        };
        add("A4", 11906, 16838, 9);
        add("A5", 8391, 11906, 11);
        add("Letter", 12240, 15840, 1);
        dlg.SetEditBox(edit.get());
        auto p = std::make_unique<RecordedPrinter>();
        // The raw pointer has to be taken before the move empties p. From then on the dialog owns
        // the printer.
        printer = p.get();
        dlg.SetPrinter(std::move(p));
        SetDefaultDialogUnit(euCm);
    }
    ~PageFixture() {
        SetDefaultDialogUnit(euCm);
        SetWPNoPrinterInstalled(false);
    }
    // Queues act for the next modal window before opening the dialog, because Execute returns only
    // after the form has closed. A form that act leaves open is cancelled, otherwise the test
    // would hang. The result is Execute's answer, true after OK.
    bool Run(const std::function<void(TWPPageProp*)>& act) {
        OnNextModal([this, act](QWidget*) {
            ASSERT_NE(dlg.dia, nullptr);
            act(dlg.dia);
            if (dlg.dia->isVisible()) dlg.dia->btnCancel->click();
        });
        return dlg.Execute();
    }
    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRichText> edit;
    TWPPagePropDlg dlg;
    RecordedPrinter* printer = nullptr;
};

TEST(PageSetupDialog, HeaderFooterEditsOnlyWhenPrinted) {
    for (bool printed : {true, false}) {
        PageFixture f;
        f.edit->PrintParameter()->SetPrintHeaderFooter(printed ? wprOnAllPages : wprNever);
        // Starts as the opposite of the expected value, so the test fails if the callback never
        // runs. Several other tests choose their start values in the same way.
        bool shown = !printed;
        f.Run([&](TWPPageProp* d) { shown = d->HeaderFooterShown(); });
        EXPECT_EQ(shown, printed);
    }
}

TEST(PageSetupDialog, PaperListAndItsEdits) {
    PageFixture f;
    int first = -1, named = -1;
    bool pwEnabledNamed = true, pwEnabledCustom = false;
    int32_t pw = 0, ph = 0;
    f.Run([&](TWPPageProp* d) {
        first = d->cbxPaperSize->currentIndex();
        pwEnabledNamed = d->PW->isEnabled();
        d->cbxPaperSize->setCurrentIndex(2); // A5
        named = d->cbxPaperSize->currentIndex();
        pw = d->PW->Value();
        ph = d->PH->Value();
        // Entry 0 is the custom size and opens width and height for typing, while the A4 entry
        // selected at the start locks them.
        d->cbxPaperSize->setCurrentIndex(0);
        pwEnabledCustom = d->PW->isEnabled() && d->PH->isEnabled();
    });
    EXPECT_EQ(first, 1) << "a size equal to the first definition selects its entry";
    EXPECT_FALSE(pwEnabledNamed);
    EXPECT_EQ(named, 2);
    EXPECT_EQ(pw, 8391);
    EXPECT_EQ(ph, 11906);
    EXPECT_TRUE(pwEnabledCustom);
}

// Without a printer and without sizes of its own the editor's list is
// the program's: the dialog offers A4, A5 and Letter by their names, and an
// A4 page selects the A4 entry.
TEST(PageSetupDialog, WithoutAPrinterTheKnownPaperSizesAreOffered) {
    PageFixture f;
    f.edit->PaperDefs()->Clear();
    QStringList entries;
    QString selected;
    f.Run([&](TWPPageProp* d) {
        for (int i = 0; i < d->cbxPaperSize->count(); ++i)
            entries << d->cbxPaperSize->itemText(i);
        selected = d->cbxPaperSize->currentText();
    });
    for (const char* name : {"DIN A4 210 x 297 mm", "DIN A5 148 x 210 mm", "Letter 8 1/2 x 11 in"})
        EXPECT_TRUE(entries.contains(QString::fromLatin1(name)))
            << name << ": " << entries.join(" | ").toStdString();
    EXPECT_FALSE(entries.contains(QStringLiteral("Custom"))) << entries.join(" | ").toStdString();
    EXPECT_EQ(selected, QStringLiteral("DIN A4 210 x 297 mm"));
}

TEST(PageSetupDialog, RecordedPrinterAnswers) {
    struct Case {
        const char* what;
        std::optional<TWPPrinterPageAnswer> answer;
        int32_t pw, ph;
        int item;
    };
    TWPPrinterPageAnswer user;
    // This paper takes its size from the tenths of a millimetre: 2100 / 254 x 1440 = 11905.5,
    // rounded to 11906 twips. The pixels would give only 4960 / 600 x 1440 = 11904.
    user.PaperCode = 256;
    user.PaperWidthTenthMM = 2100;
    user.PaperLengthTenthMM = 2970;
    user.ResolutionX = user.ResolutionY = 600;
    user.PhysicalWidth = 4960;
    user.PhysicalHeight = 7016;
    // Code 11 matches the fixture's A5 definition, whose exact 8391 twips are expected. From the
    // pixels the width would be 3496 / 600 x 1440 = 8390.4.
    TWPPrinterPageAnswer a5;
    a5.PaperCode = 11;
    a5.ResolutionX = a5.ResolutionY = 600;
    a5.PhysicalWidth = 3496;
    a5.PhysicalHeight = 4960;
    // The user-defined answer measures the same as A4 but still lands on the custom entry, as its
    // code matches no definition. A cancelled setup leaves size and selection alone.
    const Case cases[] = {
        {"user-defined", user, 11906, 16838, 0},
        {"named A5", a5, 8391, 11906, 2},
        {"cancelled", std::nullopt, 11906, 16838, 1},
    };
    for (const Case& c : cases) {
        PageFixture f;
        f.printer->Answer = c.answer;
        int32_t pw = 0, ph = 0;
        int item = -1;
        f.Run([&](TWPPageProp* d) {
            d->btnPrinterClick(d->btnPrinter);
            pw = d->PW->Value();
            ph = d->PH->Value();
            item = d->cbxPaperSize->currentIndex();
        });
        EXPECT_EQ(f.printer->Calls, 1) << c.what;
        EXPECT_EQ(pw, c.pw) << c.what;
        EXPECT_EQ(ph, c.ph) << c.what;
        EXPECT_EQ(item, c.item) << c.what;
    }
    // Without a sender the printer routine returns at once.
    PageFixture f;
    f.Run([&](TWPPageProp* d) { d->btnPrinterClick(nullptr); });
    EXPECT_EQ(f.printer->Calls, 0);
}

// While typing, the edit keeps 11500 although that leaves too little room for the right margin.
// Losing the focus applies the rule of the margin check, so left falls to the page width less the
// right margin.
TEST(PageSetupDialog, MarginCheckRunsOnLeavingTheEdit) {
    PageFixture f;
    int32_t whileTyping = 0, afterLeaving = 0;
    f.Run([&](TWPPageProp* d) {
        d->ML->SetUnitType(euTwips);
        d->ML->SetValueAndNotify(11500);
        whileTyping = d->ML->Value();
        // Leaving the edit (the offscreen window may not take the focus).
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        // sendEvent delivers the event at once, so the margin has been checked before the next
        // line reads it.
        QApplication::sendEvent(d->ML, &out);
        afterLeaving = d->ML->Value();
    });
    EXPECT_EQ(whileTyping, 11500);
    EXPECT_EQ(afterLeaving, 11906 - f.edit->Header()->RightMargin());
}

TEST(PageSetupDialog, UnitOfOneEditSwitchesAllEight) {
    PageFixture f;
    bool all = false;
    f.Run([&](TWPPageProp* d) {
        d->MB->SetUnitType(euInch);
        all = true;
        for (int i = 0; i < 8; ++i)
            all = all && d->AllEdits()[i]->UnitType() == euInch;
    });
    EXPECT_TRUE(all);
    EXPECT_EQ(DefaultDialogUnit(), euInch);
}

// Unlike the paragraph dialog, which refuses to open on a read-only editor, page setup opens there
// and writes its values.
TEST(PageSetupDialog, OkWritesPaperAndMarginsEvenWhenReadOnly) {
    PageFixture f;
    f.edit->SetReadonly(true);
    EXPECT_TRUE(f.Run([&](TWPPageProp* d) {
        d->cbxPaperSize->setCurrentIndex(3); // Letter
        // Item 1 is landscape and sets only a flag. The header keeps Letter as 12240 by 15840, not
        // swapped, so code that reads these sizes must look at the flag too.
        d->Orientation->SetItemIndex(1);
        d->MT->SetUnitType(euTwips);
        d->MT->SetValueAndNotify(2000);
        d->btnOK->click();
    }));
    TTextHeader* h = f.edit->Header();
    EXPECT_EQ(h->LogPageWidth(), 12240);
    EXPECT_EQ(h->LogPageHeight(), 15840);
    EXPECT_TRUE(h->Landscape());
    EXPECT_EQ(h->TopMargin(), 2000);
}

TEST(PageSetupDialog, SectionModeHidesThePreviewAndCancelKeepsThePage) {
    PageFixture f;
    TTextHeader* h = f.edit->Header();
    // Section mode edits these properties. They start as a copy of the header's layout, which is
    // where the 11906 checked at the end comes from.
    TWPRTFSectionProps section(f.edit->GetRTData(), h);
    section.CopyLayoutData(h);
    bool preview = true, hf = true;
    // Run would call Execute, so for ExecuteEx the callback is queued by hand and has to close the
    // form itself.
    OnNextModal([&](QWidget*) {
        preview = f.dlg.dia->PreviewPanel->isVisible();
        hf = f.dlg.dia->HeaderFooterShown();
        f.dlg.dia->PW->SetValueAndNotify(5000);
        f.dlg.dia->btnCancel->click();
    });
    EXPECT_FALSE(f.dlg.ExecuteEx(&section, nullptr));
    EXPECT_FALSE(preview);
    EXPECT_FALSE(hf);
    EXPECT_EQ(section.LogPageWidth(), 11906);
}

TEST(PageSetupDialog, GermanFormInLandscape) {
    // Declared before the fixture, so the German texts are in place when the form is built and
    // outlive it.
    testing::GermanTexts german;
    PageFixture f;
    f.edit->PrintParameter()->SetPrintHeaderFooter(wprOnAllPages);
    QString title;
    QStringList items;
    f.Run([&](TWPPageProp* d) {
        title = d->windowTitle();
        items = d->Orientation->Items();
        d->Orientation->findChildren<QRadioButton*>().at(1)->click();
        testing::Pump(5);
        testing::GrabToPng(d, QStringLiteral("page-setup"));
    });
    EXPECT_EQ(title, QStringLiteral("Seiten Layout"));
    EXPECT_EQ(items, (QStringList{QStringLiteral("Normal"), QStringLiteral("Querformat")}));
}

TEST(PageSetupDialog, NoEditorNoDialog) {
    TWPPagePropDlg none;
    NoDialogGuard guard;
    EXPECT_FALSE(none.Execute());
    EXPECT_EQ(guard.Shown, 0);
}

} // namespace
} // namespace verbora
