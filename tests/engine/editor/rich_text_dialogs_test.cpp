// The rich-text component's file, print and picture dialogs, driven
// headless: each dialog is answered by a single-shot timer once its loop
// runs, and what the component then loads, saves or prints is recorded.
#include "../document/doc_fixture.h"
#include "editor_fixture.h"
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/formats/formats_startup.h"
#include "engine/layout/image_codecs.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_messages.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/print/print_device.h"
#include "platform/print/qt_print_device.h"
#include "platform/print/recording_print_device.h"
#include "platform/wp_exception.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "jpeg_orientation.h"
#include "modal_dialogs.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace verbora {
namespace {

using kesto::platform::RecordingPrintDevice;
using testing::Pump;

// The readers and writers of every format for the life of the object.
struct FormatsUnit {
    FormatsUnit() { VerboraFormatsStartup(); }
    ~FormatsUnit() { VerboraFormatsShutdown(); }
};

// The standard filter's entries as the dialogs show them.
QStringList StandardFilters() {
    return WPFilterToQt(GetEngineMessage(meFilter));
}

// A component that records the files it is asked to load and save; saving
// writes nothing unless asked to.
class RecordingRichText : public TWPCustomRichText {
public:
    using TWPCustomRichText::TWPCustomRichText;
    struct Call {
        QString FileName, Format;
        bool WithClear = false;
    };
    bool LoadFromFile(const QString& FileName, bool WithClear, const QString& FormatName) override {
        Loads.push_back({FileName, FormatName, WithClear});
        if (ThrowOnLoad) throw EWPException(QStringLiteral("cannot load"));
        return TWPCustomRichText::LoadFromFile(FileName, WithClear, FormatName);
    }
    bool SaveToFile(const QString& FileName, bool SelectionOnly,
                    const QString& FormatName) override {
        Saves.push_back({FileName, FormatName, false});
        if (!WriteFiles) return true;
        return TWPCustomRichText::SaveToFile(FileName, SelectionOnly, FormatName);
    }
    std::vector<Call> Loads, Saves;
    bool ThrowOnLoad = false;
    bool WriteFiles = false;
};

class RichTextDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        edit = testing::ShownEditor::Make<RecordingRichText>();
        testing::FillAndFormat(*edit, {QStringLiteral("text")}, 12240, 15840, &device);
        cur = edit->Memo()->Cursor();
        cur->MoveTo(Body()->FirstPar(), 0);
    }
    TWPRTFDataBlock* Body() { return edit->Memo()->Body(); }
    QString Path(const QString& name) const { return dir.filePath(name); }

    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    FormatsUnit formats;
    kesto::platform::FixedMetricMeasureDevice device;
    QTemporaryDir dir;
    std::unique_ptr<RecordingRichText> edit;
    TWPRTFDataCursor* cur = nullptr;
};

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

TEST_F(RichTextDialogsTest, LoadExDetectsTheFormatAndKeepsItsOptions) {
    const QString file = Path(QStringLiteral("brief.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Hallo Welt");
    }
    struct Case {
        const char* format;   // DefaultIOFormat
        const char* expected; // the format string loaded with
        int entry;            // preselected, of the standard filter
    };
    const Case cases[] = {
        {"RTF-ignorepagesize", "AUTO-ignorepagesize", 1},
        {"HTML", "", 2},
        {"ANSI-utf8,nodefaultfont", "AUTO-utf8,nodefaultfont", 3},
        {"VERBORA", "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        edit->SetDefaultIOFormat(QString::fromUtf8(c.format));
        edit->SetLastFileName(QString());
        edit->Loads.clear();
        QString selected;
        bool second = true;
        OnNextModal([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(d, nullptr);
            selected = d->selectedNameFilter();
            EXPECT_TRUE(edit->IOLocked());
            second = edit->LoadEx(QString(), QString(), true); // refused meanwhile
            d->selectFile(file);
            static_cast<QDialog*>(d)->accept();
        });
        EXPECT_TRUE(edit->LoadEx(dir.path(), QString(), true));
        EXPECT_FALSE(second);
        EXPECT_EQ(selected, StandardFilters().at(c.entry - 1));
        ASSERT_EQ(edit->Loads.size(), 1u);
        EXPECT_EQ(edit->Loads[0].FileName, file);
        EXPECT_TRUE(edit->Loads[0].WithClear);
        EXPECT_EQ(edit->Loads[0].Format, QString::fromUtf8(c.expected));
        EXPECT_EQ(edit->LastFileName(), file);
        EXPECT_EQ(Body()->FirstPar()->Text(), QStringLiteral("Hallo Welt"));
        EXPECT_FALSE(edit->IOLocked());
    }
    // A format of no family preselects the entry of the last file's
    // extension.
    edit->SetDefaultIOFormat(QStringLiteral("AUTO"));
    QString selected;
    OnNextModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        selected = d->selectedNameFilter();
        d->reject();
    });
    EXPECT_FALSE(edit->Load(dir.path(), QString()));
    EXPECT_EQ(selected, StandardFilters().at(2));
}

TEST_F(RichTextDialogsTest, LoadExRefusalsAndCleanUpAfterAnException) {
    // The security option and a read-only text show no dialog.
    edit->SecurityOptions = TWPSecurityModes{wpSecDontUseGlobalSettings, wpSecNoLoadDialog};
    {
        NoDialogGuard guard;
        EXPECT_FALSE(edit->LoadEx(dir.path(), QString(), true));
        EXPECT_FALSE(edit->OpenDialog(wpdiaLoad, QString()));
        EXPECT_EQ(guard.Shown, 0);
    }
    edit->SecurityOptions = {};
    edit->SetReadonly(true);
    {
        NoDialogGuard guard;
        EXPECT_FALSE(edit->LoadEx(dir.path(), QString(), true));
        EXPECT_EQ(guard.Shown, 0);
    }
    edit->SetReadonly(false);

    // A load that throws leaves the component unlocked and enabled.
    const QString file = Path(QStringLiteral("x.rtf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1 x}");
    }
    edit->ThrowOnLoad = true;
    OnNextModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(edit->IOLocked());
        d->selectFile(file);
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_THROW(edit->LoadEx(dir.path(), QString(), true), EWPException);
    EXPECT_FALSE(edit->IOLocked());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(edit->LoadWithConverter(file)); // no converter is installed
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

// Answers the next save dialog with name typed under entry (1-based).
void AnswerSave(const QString& name, int entry, QString* proposed = nullptr) {
    OnNextModal([=](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        if (proposed) *proposed = d->selectedFiles().value(0);
        d->selectNameFilter(StandardFilters().at(entry - 1));
        d->selectFile(name);
        static_cast<QDialog*>(d)->accept();
    });
}

TEST_F(RichTextDialogsTest, SaveAsChoosesExtensionAndFormatByTheEntry) {
    struct Case {
        const char* typed;
        int entry; // 1 RTF, 2 HTML, 3 text, 4 native, 5 all files
        const char* savedAs;
        const char* format;
    };
    const Case cases[] = {
        // No extension, or only digits: the entry's extension is added.
        {"brief", 3, "brief.TXT", "RTF"},
        {"brief", 2, "brief.HTM", "RTF"},
        {"brief", 4, "brief.VRB", "RTF"},
        {"brief", 5, "brief.RTF", "RTF"},
        {"brief.2024", 3, "brief.2024.TXT", "RTF"},
        // An unknown extension: the entry names the format, the previous
        // format string follows.
        {"brief.xyz", 2, "brief.xyz", "HTML-__RTF"},
        {"brief.xyz", 3, "brief.xyz", "ANSI-__RTF"},
        {"brief.xyz", 4, "brief.xyz", "VRB-__RTF"},
        {"brief.xyz", 1, "brief.xyz", "AUTO-__RTF"},
        // A known extension keeps the format string, whatever the entry.
        {"brief.htm", 3, "brief.htm", "RTF"},
        {"brief.Doc", 2, "brief.Doc", "RTF"},
    };
    edit->SetTextSaveFormat(QStringLiteral("RTF"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.entry));
        edit->Saves.clear();
        edit->SetModified(true);
        AnswerSave(Path(QString::fromUtf8(c.typed)), c.entry);
        EXPECT_TRUE(edit->SaveAs(dir.path(), QString()));
        ASSERT_EQ(edit->Saves.size(), 1u);
        EXPECT_EQ(edit->Saves[0].FileName, Path(QString::fromUtf8(c.savedAs)));
        EXPECT_EQ(edit->Saves[0].Format, QString::fromUtf8(c.format));
        EXPECT_EQ(edit->LastFileName(), Path(QString::fromUtf8(c.savedAs)));
        EXPECT_FALSE(edit->Modified());
    }
    // The previous format string is whatever the editor saves with.
    edit->SetDefaultIOFormat(QStringLiteral("VERBORA-nodefaultfont"));
    edit->Saves.clear();
    AnswerSave(Path(QStringLiteral("brief.abc")), 2);
    EXPECT_TRUE(edit->SaveAs(QString(), QString()));
    ASSERT_EQ(edit->Saves.size(), 1u);
    EXPECT_EQ(edit->Saves[0].Format, QStringLiteral("HTML-__VERBORA-nodefaultfont"));
}

TEST_F(RichTextDialogsTest, SaveUsesTheLastNameOrAsks) {
    edit->WriteFiles = true;
    edit->SetTextSaveFormat(QStringLiteral("VERBORA"));
    // Without a name Save is SaveAs; the name proposed next time is the
    // one saved under.
    ASSERT_TRUE(edit->LastFileName().isEmpty());
    edit->SetModified(true);
    AnswerSave(Path(QStringLiteral("first.vrb")), 4);
    EXPECT_TRUE(edit->Save(dir.path(), QString()));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("first.vrb"))));
    EXPECT_EQ(edit->LastFileName(), Path(QStringLiteral("first.vrb")));
    EXPECT_FALSE(edit->Modified());

    // With a name: no dialog, the editor's format.
    edit->Saves.clear();
    edit->SetModified(true);
    {
        NoDialogGuard guard;
        EXPECT_TRUE(edit->OpenDialog(wpStartSave, QString()));
        EXPECT_EQ(guard.Shown, 0);
    }
    ASSERT_EQ(edit->Saves.size(), 1u);
    EXPECT_EQ(edit->Saves[0].FileName, Path(QStringLiteral("first.vrb")));
    EXPECT_EQ(edit->Saves[0].Format, QString());
    EXPECT_FALSE(edit->Modified());

    // Save as proposes the last name.
    QString proposed;
    AnswerSave(Path(QStringLiteral("second.vrb")), 4, &proposed);
    EXPECT_TRUE(edit->OpenDialog(wpdiaSaveAs, QString()));
    EXPECT_EQ(proposed, Path(QStringLiteral("first.vrb")));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("second.vrb"))));

    // A cancelled dialog saves nothing and keeps the text modified.
    edit->SetModified(true);
    edit->Saves.clear();
    OnNextModal([](QWidget* w) { w->close(); });
    EXPECT_FALSE(edit->SaveAs(QString(), QString()));
    EXPECT_TRUE(edit->Saves.empty());
    EXPECT_TRUE(edit->Modified());

    // The security option refuses the dialog, also through Save without a
    // name.
    edit->SecurityOptions = TWPSecurityModes{wpSecDontUseGlobalSettings, wpSecNoSaveDialog};
    edit->SetLastFileName(QString());
    NoDialogGuard guard;
    EXPECT_FALSE(edit->SaveAs(QString(), QString()));
    EXPECT_FALSE(edit->Save(QString(), QString()));
    EXPECT_EQ(guard.Shown, 0);
    EXPECT_TRUE(edit->Saves.empty());
}

TEST_F(RichTextDialogsTest, CanCloseYesSaves) {
    edit->WriteFiles = true;
    edit->SetTextSaveFormat(QStringLiteral("VERBORA"));
    edit->SetLastFileName(Path(QStringLiteral("kept.vrb")));
    edit->SetModified(true);
    OnNextModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(edit->CanClose());
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("kept.vrb"))));
    EXPECT_FALSE(edit->Modified());

    // Yes, then the save dialog cancelled: the text stays open.
    edit->SetLastFileName(QString());
    edit->SetModified(true);
    OnNextModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        OnNextModal([](QWidget* d) {
            EXPECT_NE(qobject_cast<QFileDialog*>(d), nullptr);
            d->close();
        });
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_FALSE(edit->CanClose());
    EXPECT_TRUE(edit->Modified());
}

TEST_F(RichTextDialogsTest, NewDocumentForgetsTheFileName) {
    edit->SetLastFileName(Path(QStringLiteral("old.rtf")));
    int announced = 0;
    edit->OnChangeLastFileName = [&](TWPCustomRtfEdit*) { ++announced; };
    EXPECT_TRUE(edit->OpenDialog(wpStartNewDocument, QString()));
    EXPECT_EQ(edit->LastFileName(), QString());
    EXPECT_EQ(announced, 1);
}

TEST(RichTextAttach, ADocumentWithAnotherFileNameIsAnnounced) {
    testing::EditingEngineUnit unit;
    testing::EditorDocFixture f;
    f.AddPar("ab");
    f.doc.FLastFileName = QStringLiteral("/tmp/other.rtf");
    testing::EditorDocFixture same;
    same.AddPar("cd");
    same.doc.FLastFileName = QStringLiteral("/tmp/other.rtf");
    // Its update requests run at once and are recorded here.
    struct Recorder : TWPCustomRichText {
        void DoDelayedUpdate(int32_t Code, int32_t Param) override {
            Codes.push_back(Code);
            TWPCustomRichText::DoDelayedUpdate(Code, Param);
        }
        std::vector<int32_t> Codes;
    };
    auto edit = std::make_unique<Recorder>();
    edit->_NoDelayedUpdate = true;
    auto posted = [&] {
        return std::count(edit->Codes.begin(), edit->Codes.end(), WPUPD_FileNameChanged);
    };
    int announced = 0;
    edit->OnChangeLastFileName = [&](TWPCustomRtfEdit*) { ++announced; };
    edit->SetRTFData(&f.doc);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(posted(), 1);
    EXPECT_EQ(edit->LastFileName(), QStringLiteral("/tmp/other.rtf"));
    // A document of the same name is attached silently.
    edit->SetRTFData(&same.doc);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(posted(), 1);
    edit->SetRTFData(nullptr);
}

// ---------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------

// A component whose text has `pages` pages of 2 x 2 inches, page n showing
// "Seite n", and a recording printer installed as the global one.
class RichTextPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetWPNoPrinterInstalled(false);
        kesto::platform::SetGlobalPrintDevice(&printer);
        edit = testing::ShownEditor::Make<TWPCustomRichText>();
    }
    void TearDown() override {
        edit.reset();
        kesto::platform::SetGlobalPrintDevice(nullptr);
        SetWPNoPrinterInstalled(true);
    }
    void MakePages(int pages) {
        QStringList texts;
        for (int i = 1; i <= pages; ++i)
            texts << QStringLiteral("Seite %1").arg(i);
        testing::FillAndFormat(*edit, texts, kPage, kPage, &device);
        TParagraph* p = edit->Memo()->Body()->FirstPar();
        for (p = p ? p->Next() : nullptr; p; p = p->Next())
            p->prop.insert(paprNewPage);
        edit->GetRTData()->NeedReformat(true);
        edit->ReformatAll(true, false);
        ASSERT_EQ(edit->PageCount(), pages);
    }
    // The page numbers printed in each job, read from the text drawn.
    std::vector<std::vector<int>> Printed() const {
        std::vector<std::vector<int>> out;
        static const QRegularExpression number(QStringLiteral("Seite\\s*(\\d+)"));
        for (const RecordingPrintDevice::Job& job : printer.Jobs()) {
            std::vector<int> pages;
            for (const RecordingPrintDevice::Page& page : job.Pages) {
                const auto m = number.match(RecordingPrintDevice::PageTexts(page).join(QString()));
                pages.push_back(m.hasMatch() ? m.captured(1).toInt() : 0);
            }
            out.push_back(pages);
        }
        return out;
    }

    static constexpr int32_t kPage = 2880;
    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    FormatsUnit formats;
    kesto::platform::FixedMetricMeasureDevice device;
    RecordingPrintDevice printer;
    std::unique_ptr<TWPCustomRichText> edit;
};

// Accepts the next print dialog after act has looked at it.
void AnswerPrint(std::function<void(QPrintDialog*)> act) {
    OnNextModal([act](QWidget* w) {
        auto* d = qobject_cast<QPrintDialog*>(w);
        ASSERT_NE(d, nullptr) << "no print dialog";
        act(d);
        d->accept();
    });
}

TEST_F(RichTextPrintTest, PresetRangesAndCollatedCopies) {
    MakePages(6);
    struct Case {
        const char* preset;
        QPrinter::PrintRange range;
        int from, to, copies;
        std::vector<int> printed;
    };
    const Case cases[] = {
        {"2-5*3", QPrinter::PageRange, 2, 5, 3, {2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5}},
        {"", QPrinter::AllPages, 1, 6, 1, {1, 2, 3, 4, 5, 6}},
        // A side that is no number keeps its default.
        {"x-4", QPrinter::PageRange, 1, 4, 1, {1, 2, 3, 4}},
        {"5-y*2", QPrinter::PageRange, 5, 6, 2, {5, 6, 5, 6}},
        {"*2", QPrinter::AllPages, 1, 6, 2, {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}},
    };
    edit->SetWordWrap(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        printer.ClearRecord();
        QPrinter::PrintRange range = QPrinter::CurrentPage;
        int from = 0, to = 0, copies = 0;
        bool collate = false, selectionOffered = true, wrapped = true;
        AnswerPrint([&](QPrintDialog* d) {
            range = d->printer()->printRange();
            from = d->printer()->fromPage();
            to = d->printer()->toPage();
            copies = d->printer()->copyCount();
            collate = d->printer()->collateCopies();
            selectionOffered = d->testOption(QAbstractPrintDialog::PrintSelection);
            wrapped = edit->WordWrap();
        });
        EXPECT_TRUE(edit->PrintDialog(QString::fromUtf8(c.preset)));
        EXPECT_EQ(range, c.range);
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
        EXPECT_EQ(copies, c.copies);
        EXPECT_TRUE(collate);
        EXPECT_FALSE(selectionOffered); // nothing is selected
        EXPECT_FALSE(wrapped);          // word wrap is off while printing
        // Collated copies: one job, the range as often as asked.
        EXPECT_EQ(Printed(), std::vector<std::vector<int>>{c.printed});
        EXPECT_FALSE(printer.Printing());
        EXPECT_TRUE(edit->WordWrap());
    }
    // The page of another paper of the same orientation stays.
    EXPECT_EQ(edit->Header()->PageWidth(), kPage);
    EXPECT_EQ(edit->Header()->PageHeight(), kPage);
}

TEST_F(RichTextPrintTest, UncollatedCopiesAreMadeByThePrinter) {
    MakePages(3);
    AnswerPrint([](QPrintDialog* d) {
        // The dialog's collate box, as the user would clear it.
        for (QCheckBox* box : d->findChildren<QCheckBox*>())
            if (box->objectName() == QLatin1String("collate")) box->setChecked(false);
    });
    EXPECT_TRUE(edit->PrintDialog(QStringLiteral("1-2*4")));
    EXPECT_EQ(Printed(), (std::vector<std::vector<int>>{{1, 2}}));
    ASSERT_EQ(printer.Jobs().size(), 1u);
    EXPECT_EQ(printer.Jobs()[0].Copies, 4);
}

TEST_F(RichTextPrintTest, ASelectionPrintsThroughAHiddenEditor) {
    MakePages(4);
    // "Seite 3" selected.
    TParagraph* third = edit->Memo()->Body()->FirstPar()->NextPar()->NextPar();
    TWPRTFDataCursor* cur = edit->Memo()->Cursor();
    cur->MoveTo(third, 0);
    cur->SpeedSelectFromTo(third, 0, third, third->CharCount);
    ASSERT_TRUE(edit->IsSelected());
    edit->PrintParameter()->SetPrintOptions({wpAlwaysHideFieldmarkers});
    TCharacterAttr* markers = edit->GetRTData()->SpecialTextAttr(wpInsertpoints);
    ASSERT_NE(markers, nullptr);
    markers->SetHidden(false);
    const QString before = edit->AsString();
    bool offered = false, markersHiddenInDialog = true;
    AnswerPrint([&](QPrintDialog* d) {
        offered = d->testOption(QAbstractPrintDialog::PrintSelection);
        markersHiddenInDialog = markers->Hidden();
        QRadioButton* selection = d->findChild<QRadioButton*>(QStringLiteral("printSelection"));
        ASSERT_NE(selection, nullptr);
        selection->setChecked(true);
    });
    EXPECT_TRUE(edit->PrintDialog(QString()));
    EXPECT_TRUE(offered);
    // With a selection the markers stay until the hidden editor prints.
    EXPECT_FALSE(markersHiddenInDialog);
    EXPECT_EQ(Printed(), (std::vector<std::vector<int>>{{3}}));
    // The text and its markers are as they were.
    EXPECT_EQ(edit->AsString(), before);
    EXPECT_FALSE(markers->Hidden());
    EXPECT_TRUE(edit->IsSelected());

    // Not offered when the print options forbid it; the markers are hidden
    // for the dialog and shown again after it.
    printer.ClearRecord();
    edit->PrintParameter()->SetPrintOptions(
        {wpAlwaysHideFieldmarkers, wpDontAllowSelectionPrinting});
    AnswerPrint([&](QPrintDialog* d) {
        offered = d->testOption(QAbstractPrintDialog::PrintSelection);
        markersHiddenInDialog = markers->Hidden();
    });
    EXPECT_TRUE(edit->PrintDialog(QString()));
    EXPECT_FALSE(offered);
    EXPECT_TRUE(markersHiddenInDialog);
    EXPECT_FALSE(markers->Hidden());
    EXPECT_EQ(Printed(), (std::vector<std::vector<int>>{{1, 2, 3, 4}}));
}

TEST_F(RichTextPrintTest, WithoutAPrinterNothingRuns) {
    MakePages(2);
    SetWPNoPrinterInstalled(true);
    const int32_t width = edit->Header()->PageWidth();
    NoDialogGuard guard;
    EXPECT_FALSE(edit->PrintDialog(QStringLiteral("1-2")));
    EXPECT_FALSE(edit->PrinterSetup());
    EXPECT_FALSE(edit->OpenDialog(wpdiaPrint, QString()));
    EXPECT_FALSE(edit->OpenDialog(wpdiaPrinterSetup, QString()));
    edit->ReadPrinterProperties(nullptr);
    EXPECT_EQ(guard.Shown, 0);
    EXPECT_TRUE(printer.Jobs().empty());
    EXPECT_EQ(edit->Header()->PageWidth(), width);
    // A cancelled dialog prints nothing.
    SetWPNoPrinterInstalled(false);
    OnNextModal([](QWidget* w) { w->close(); });
    EXPECT_FALSE(edit->PrintDialog(QString()));
    EXPECT_TRUE(printer.Jobs().empty());
}

TEST_F(RichTextPrintTest, PrinterSetupAndThePrintersPage) {
    MakePages(1);
    // The printer's orientation and physical page become the text's.
    struct Case {
        int16_t width, length, orientation; // tenths of a millimetre
        bool landscape;
        int32_t pageWidth, pageHeight; // twips
    };
    const Case cases[] = {
        {2100, 2970, kesto::platform::OrientationPortrait, false, 11906, 16838},
        {1480, 2100, kesto::platform::OrientationLandscape, true, 11906, 8391},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        kesto::platform::DeviceMode mode = printer.GetDeviceMode();
        mode.PaperWidth = c.width;
        mode.PaperLength = c.length;
        mode.Orientation = c.orientation;
        mode.Changed = {kesto::platform::dmfPaperWidth, kesto::platform::dmfPaperLength,
                        kesto::platform::dmfOrientation};
        printer.SetDeviceMode(mode);
        edit->ReadPrinterProperties(&printer);
        EXPECT_EQ(edit->Header()->Landscape(), c.landscape);
        EXPECT_NEAR(edit->Header()->PageWidth(), c.pageWidth, 2);
        EXPECT_NEAR(edit->Header()->PageHeight(), c.pageHeight, 2);
    }

    // The set-up dialog: landscape chosen there becomes the text's.
    OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<QPageSetupDialog*>(w);
        ASSERT_NE(d, nullptr);
        QRadioButton* landscape = d->findChild<QRadioButton*>(QStringLiteral("landscape"));
        ASSERT_NE(landscape, nullptr);
        landscape->click();
        d->accept();
    });
    edit->Header()->SetLandscape(false);
    edit->Header()->SetPageWidth(11906);
    edit->Header()->SetPageHeight(16838);
    EXPECT_TRUE(edit->OpenDialog(wpdiaPrinterSetup, QString()));
    EXPECT_TRUE(edit->Header()->Landscape());
    EXPECT_GT(edit->Header()->PageWidth(), edit->Header()->PageHeight());
    EXPECT_EQ(printer.GetDeviceMode().Orientation, kesto::platform::OrientationLandscape);
}

TEST_F(RichTextPrintTest, ThePrintDialogEditsAPdfPrintersOwnSettings) {
    MakePages(5);
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("druck.pdf"));
    std::unique_ptr<kesto::platform::QtPrintDevice> pdf =
        kesto::platform::QtPrintDevice::ToPdfFile(file, 300);
    kesto::platform::SetGlobalPrintDevice(pdf.get());
    QPrinter* shown = nullptr;
    AnswerPrint([&](QPrintDialog* d) { shown = d->printer(); });
    EXPECT_TRUE(edit->PrintDialog(QStringLiteral("2-3*2")));
    // The dialog worked on the device's own printer.
    EXPECT_EQ(shown, &pdf->Printer());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Pages 2 and 3, twice.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    EXPECT_EQ(QString::fromLatin1(bytes).count(page), 4);
    kesto::platform::SetGlobalPrintDevice(&printer);
}

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

TEST_F(RichTextDialogsTest, InsertGraphicDialogTakesTheMaskedModes) {
    const QString png = Path(QStringLiteral("bild.png"));
    {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(png));
    }
    struct Case {
        uint64_t modes;
        uint64_t kept; // of the masked bits
    };
    const Case cases[] = {
        {0, 0},
        // Every bit: only anchoring, position, locking and sizing stay.
        {(uint64_t(1) << WPTextObjModeCount) - 1, WPInsertGraphicModes},
        {0x40 | 0x1 | 0x100, 0x40},
        {0x80 | 0x10000, 0x80 | 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modes);
        OnNextModal([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->directory().absolutePath(), QDir(dir.path()).absolutePath());
            EXPECT_EQ(d->nameFilters(), WPFilterToQt(GetEngineMessage(meObjGraphicFilterExt)));
            d->selectFile(png);
            static_cast<QDialog*>(d)->accept();
        });
        TWPObject* image = edit->InsertGraphicDialog(QString(), false, dir.path(),
                                                     TWPTextObjModes::fromBits(c.modes));
        ASSERT_NE(image, nullptr);
        TWPTextObj* placed = edit->InsertedObj();
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->ObjRef(), image);
        EXPECT_EQ(placed->Mode().bits() & WPInsertGraphicModes, c.kept);
        EXPECT_FALSE(placed->Mode().contains(wpobjUsedPairwise));
        EXPECT_GT(image->WidthTW(), 0);
        EXPECT_EQ(image->WriteRTFMode(), wobAutomatic);
        EXPECT_EQ(edit->InitialGraphicDir, QFileInfo(png).absolutePath());
    }
    // Read-only: no dialog.
    edit->SetReadonly(true);
    NoDialogGuard guard;
    EXPECT_EQ(edit->InsertGraphicDialog(QString(), false, dir.path(), {}), nullptr);
    EXPECT_FALSE(edit->OpenDialog(wpdiaInsertGraphic, QString()));
    EXPECT_EQ(guard.Shown, 0);
}

TEST_F(RichTextDialogsTest, InsertGraphicLinkedNeedsItsData) {
    const QString png = Path(QStringLiteral("bild.png"));
    QImage(8, 8, QImage::Format_RGB32).save(png);
    const int32_t before = Body()->FirstPar()->CharCount;
    // Embedded: read from the file now, also without an image request
    // handler, so the picture is there and is saved with the text.
    ASSERT_FALSE(edit->OnRequestHTTPImage);
    TWPObject* image = edit->InsertGraphic(png, false, {});
    ASSERT_NE(image, nullptr);
    EXPECT_GT(image->WidthTW(), 0);
    EXPECT_GT(image->HeightTW(), 0);
    EXPECT_EQ(Body()->FirstPar()->CharCount, before + 1);
    // Linked: the file name is kept and the data comes through the image
    // request.
    image = edit->InsertGraphic(png, true, {});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->StreamName(), png);
    EXPECT_EQ(Body()->FirstPar()->CharCount, before + 2);
    // A request that delivers nothing leaves nothing behind.
    int asked = 0;
    edit->OnRequestHTTPImage = [&](TWPRTFDataCollectionBase*, TWPCustomTextReader*, const QString&,
                                   const QString& URL, TWPTextObj*, bool& Ok) {
        ++asked;
        EXPECT_EQ(URL, png);
        Ok = false;
    };
    TWPTextObj* last = edit->InsertedObj();
    EXPECT_EQ(edit->InsertGraphic(png, true, {}), nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Body()->FirstPar()->CharCount, before + 2);
    EXPECT_EQ(edit->InsertedObj(), last);
    EXPECT_LE(cur->active_posinpar, Body()->FirstPar()->CharCount);
    // No file of a known kind: nothing.
    EXPECT_EQ(edit->InsertGraphic(Path(QStringLiteral("x.unknown")), false, {}), nullptr);
}

// A photo as a camera stores it is far larger than the page: it goes in at
// the size the text area of the cursor's page gives it, its proportions kept, so that the
// text holds the size the page shows and saves it so. A picture that fits
// keeps its own size.
TEST_F(RichTextDialogsTest, InsertGraphicFitsAPictureLargerThanThePage) {
    TWPRTFSectionProps* page = edit->ActiveSection();
    ASSERT_NE(page, nullptr);
    const int32_t areaW = page->PageWidth() - page->LeftMargin() - page->RightMargin();
    const int32_t areaH = page->PageHeight() - page->TopMargin() - page->BottomMargin();
    ASSERT_GT(areaW, 0);
    ASSERT_GT(areaH, 0);
    struct Case {
        const char* name;
        int pw, ph;  // pixels, at 96 per inch: 15 twips each
        double w, h; // the size in twips it goes in at
    };
    const Case cases[] = {
        {"small.png", 200, 100, 3000, 1500},
        {"wide.jpg", 4000, 3000, double(areaW), areaW * 0.75},
        {"tall.png", 1000, 4000, areaH / 4.0, double(areaH)},
        {"wide.bmp", 2000, 100, double(areaW), areaW / 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Path(QString::fromLatin1(c.name));
        QImage image(c.pw, c.ph, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        ASSERT_TRUE(image.save(file));
        TWPObject* picture = edit->InsertGraphic(file, false, {});
        ASSERT_NE(picture, nullptr);
        TWPTextObj* placed = edit->InsertedObj();
        ASSERT_NE(placed, nullptr);
        EXPECT_NEAR(placed->Width(), c.w, 1);
        EXPECT_NEAR(placed->Height(), c.h, 1);
        EXPECT_NEAR(picture->WidthTW(), c.w, 1);
        EXPECT_NEAR(picture->HeightTW(), c.h, 1);
    }
}

// In a table cell 2 inches wide a photo is shown as wide as the cell: it
// goes in at that width, its proportions kept, not at the page's.
TEST_F(RichTextDialogsTest, InsertGraphicFitsAPictureToItsCell) {
    ASSERT_TRUE(edit->LoadFromString(
        QByteArray("{\\rtf1\\ansi\\trowd\\cellx2880\\cellx5760\\pard\\intbl A\\cell B\\cell\\row"
                   "\\pard Text\\par}"),
        QStringLiteral("RTF"), true));
    edit->ReformatAll(true, true);
    TParagraph* cell = Body()->FirstPar();
    while (cell && cell->Text() != QLatin1String("A"))
        cell = cell->Next();
    ASSERT_NE(cell, nullptr);
    edit->Memo()->Cursor()->MoveTo(cell, 1);
    const QString file = Path(QStringLiteral("photo.jpg"));
    QImage image(4000, 3000, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    ASSERT_TRUE(image.save(file));
    ASSERT_NE(edit->InsertGraphic(file, false, {}), nullptr);
    TWPTextObj* placed = edit->InsertedObj();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->ParentPar(), cell);
    // The cell's width less what its edges take.
    EXPECT_LE(placed->Width(), 2880);
    EXPECT_GT(placed->Width(), 2880 - 400);
    EXPECT_NEAR(placed->Height(), placed->Width() * 0.75, 1);
    EXPECT_EQ(placed->ObjRef()->WidthTW(), placed->Width());
}

// A phone stores a photo as its camera held it and says in the file's EXIF
// data how to turn it (6: a quarter clockwise). Put in from the file, the
// picture stands as the photo was taken: its stored pixels are turned, and
// its size on the page is the turned one (the resolution across goes with
// the pixels). An upright photo keeps its bytes.
TEST_F(RichTextDialogsTest, InsertGraphicTurnsAPhoneJpegUpright) {
    const QSize stored(128, 64);
    QImage image = kesto::test::QuarteredImage(stored.width(), stored.height());
    image.setDotsPerMeterX(2835); // 72 per inch
    image.setDotsPerMeterY(5669); // 144 per inch
    for (const int orientation : {1, 3, 6, 8, 5}) {
        SCOPED_TRACE(orientation);
        const QString file = Path(QStringLiteral("foto-%1.jpg").arg(orientation));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QByteArray bytes = kesto::test::JpegWithOrientation(image, orientation);
        out.write(bytes);
        out.close();
        TWPObject* picture = edit->InsertGraphic(file, false, {});
        ASSERT_NE(picture, nullptr);
        ASSERT_GT(picture->DataLen(), 0);
        const QByteArray data(reinterpret_cast<const char*>(picture->DataPtr()),
                              qsizetype(picture->DataLen()));
        if (orientation == 1) EXPECT_EQ(data, bytes);
        EXPECT_TRUE(LooksLikeJpeg(data));
        EXPECT_EQ(kesto::test::QuartersStandAsTurned(DecodeImageData(data), stored, orientation),
                  QString());
        // 128 pixels at 72 per inch and 64 at 144: 2560 by 640 twips, crosswise when turned.
        const bool across = orientation >= 5;
        EXPECT_EQ(picture->WidthTW(), across ? 640 : 2560);
        EXPECT_EQ(picture->HeightTW(), across ? 2560 : 640);
    }
}

} // namespace
} // namespace verbora
