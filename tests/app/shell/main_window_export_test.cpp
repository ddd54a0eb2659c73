// The main window's PDF export, printing and mail commands: what the
// exporter is told, the real PDF that comes out, the failure that must
// not spoil a file, and the hand-over to the mail program.
#include "main_window_fixture.h"
#include "modal_dialogs.h"
#include "pdf_tools.h"

#include "app/shell/info_dialogs.h"
#include "app/shell/kt_date.h"
#include "app/shell/kt_mail.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/main_window_export.h"
#include "app/shell/page_background.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/gdi_comments.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/recording_canvas.h"
#include "platform/print/qt_print_device.h"

#include <QApplication>
#include <QDir>
#include <QPrintDialog>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// What the exporter was told, in order.
struct ExportLog {
    QStringList Calls;
    struct Settings {
        QString Filename;
        TWPPDFFontMode FontMode{};
        TWPJPEGQuality JPEGQuality{};
        bool CreateThumbnails = true, ConvertJPEGData = true, AutoLaunch = false;
        TWPCompressStreamMethod Compress{};
        TWPPDFExportInfo Info;
        TWPPDFAMode PDFAMode{};
        TWPDevModes Modes;
    } At;
    struct Page {
        int32_t W, H, XRes, YRes, Rotation;
    };
    std::vector<Page> Pages;
    std::vector<std::unique_ptr<platform::RecordingCanvas>> Canvases;
};

// An exporter that records instead of writing.
class RecordingExporter : public TWPPDFPrinter {
public:
    explicit RecordingExporter(ExportLog& log) : FLog(log) {}
    void BeginDoc() override {
        FLog.Calls << QStringLiteral("BeginDoc");
        FLog.At = {Filename,        FontMode,   JPEGQuality,          CreateThumbnails,
                   ConvertJPEGData, AutoLaunch, CompressStreamMethod, Info,
                   PDFAMode,        Modes};
    }
    void StartPage(int32_t w, int32_t h, int32_t xres, int32_t yres, int32_t rotation) override {
        FLog.Calls << QStringLiteral("StartPage");
        FLog.Pages.push_back({w, h, xres, yres, rotation});
        FLog.Canvases.push_back(std::make_unique<platform::RecordingCanvas>(
            QSize(w, h), xres, yres, platform::CanvasOutput::Pdf));
    }
    platform::Canvas* Canvas() override { return FLog.Canvases.back().get(); }
    void EndPage() override { FLog.Calls << QStringLiteral("EndPage"); }
    void Abort() override { FLog.Calls << QStringLiteral("Abort"); }
    void EndDoc() override { FLog.Calls << QStringLiteral("EndDoc"); }

private:
    ExportLog& FLog;
};

const QByteArray kThreePages = "Seite eins\\par\\page Seite zwei\\par\\page Seite drei\\par";

class MainWindowExportTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        SetTimeProvider([] { return QTime(10, 30, 15); });
        FOldLaunch = PDFLaunchHook();
        PDFLaunchHook() = [this](const QString& file) { Launched << file; };
        FOldFactory = PdfExporterFactory();
        FOldDialog = PdfSaveDialog();
        MailArgsFile = Root() + QStringLiteral("/mail/args");
        SetMailRecorder(0);
    }
    void TearDown() override {
        PDFLaunchHook() = FOldLaunch;
        PdfExporterFactory() = FOldFactory;
        PdfSaveDialog() = FOldDialog;
        SetMailProgram(QString());
        SetTimeProvider({});
        kesto::platform::SetGlobalPrintDevice(nullptr);
        SetWPNoPrinterInstalled(true);
        MainWindowFixture::TearDown();
    }
    // The window with the RTF body as the document of a file.
    QString OpenWith(const QString& name, const QByteArray& body) {
        const QString file = WriteRtf(name, body);
        Open({file});
        return file;
    }
    // A document of the RTF body in Arial, 12 pt.
    static QByteArray Rtf(const QByteArray& body) {
        return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + body + "}";
    }
    // The window with the RTF body as a document that was never saved.
    void OpenUnsaved(const QByteArray& body) {
        Open();
        Editor()->LoadFromString(Rtf(body), QStringLiteral("AUTO"), true);
        Editor()->SetLastFileName(QString());
        Editor()->ReformatAll(true, false);
        Editor()->SetModified(false);
    }
    // Exports the window's document through "Als PDF speichern" as
    // out/<name>.pdf and gives the file.
    QString ExportThroughTheMenu(const QString& name) {
        QDir().mkpath(Root() + QStringLiteral("/out"));
        const QString target = Root() + QStringLiteral("/out/") + name + QStringLiteral(".pdf");
        QFile::remove(target);
        PdfSaveDialog() = [target](QWidget*, const QString&, const QString&) { return target; };
        Menus().mnuSavePDF->trigger();
        return target;
    }
    void UseRecordingExporter() {
        PdfExporterFactory() = [this] { return std::make_unique<RecordingExporter>(Log); };
    }
    // The mail program: a script that writes its arguments and ends with
    // the exit code.
    void SetMailRecorder(int exitCode) {
        const QString script = Root() + QStringLiteral("/mail/mail program");
        WriteFile(script, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + MailArgsFile.toUtf8() +
                              "'\nexit " + QByteArray::number(exitCode) + "\n");
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        SetMailProgram(script);
    }
    // The arguments the mail program got; empty when it did not run.
    QStringList MailArgs() const {
        QStringList args = QString::fromUtf8(ReadFile(MailArgsFile)).split(QChar(0));
        if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
        return args;
    }
    static QString ArgAfter(const QStringList& args, const QString& option) {
        const qsizetype i = args.indexOf(option);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    }
    bool MarksHidden() const { return Editor()->InsertPointAttr()->Hidden(); }
    // The paint pages of the editor with their sizes.
    std::vector<TWPRTFEnginePaintPages> EditorPages() const {
        std::vector<TWPRTFEnginePaintPages> pages;
        for (int32_t i = 0; i < Editor()->Memo()->PaintPageCount(); ++i) {
            TWPRTFEnginePaintPages p;
            if (Editor()->Memo()->GetPaintPage(i, p)) pages.push_back(p);
        }
        return pages;
    }
    // A page-background handler that fails on the second page.
    void FailOnSecondPage() {
        Editor()->Memo()->OnPaintWatermark = [](void*, TWPRTFEngineBasis*, platform::Canvas*,
                                                const QRect&, int32_t page, int32_t, QObject*,
                                                int32_t, int32_t, float, TWPPaintModes) {
            if (page == 1) throw std::runtime_error("Seite 2 kaputt");
        };
    }
    // Exports the window's three-page document once for every save format
    // and compares each PDF with the editor's pages.
    void ExpectExportShowsTheScreensPages();
    QStringList FilesIn(const QString& folder) const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    ExportLog Log;
    QStringList Launched;
    QString MailArgsFile;

private:
    TWPPDFLaunchProc FOldLaunch;
    TPdfExporterFactory FOldFactory;
    TPdfSaveDialog FOldDialog;
};

// --- the exporter's side ------------------------------------------------------

TEST_F(MainWindowExportTest, ExportTellsTheExporterItsSettingsAndOnePagePerPage) {
    OpenWith("tabelle.rtf",
             kThreePages + "\\trowd\\cellx2000\\cellx4000 A\\cell B\\cell\\row"
                           "\\trowd\\cellx2000\\cellx4000 C\\cell D\\cell\\row\\pard Ende\\par");
    UseRecordingExporter();
    const QString target = Root() + QStringLiteral("/out/tabelle.pdf");
    Window->ExportPDF(target);

    const auto pages = EditorPages();
    ASSERT_EQ(int(pages.size()), Editor()->PageCount());
    ASSERT_EQ(pages.size(), 3u);
    QStringList calls{QStringLiteral("BeginDoc")};
    for (size_t i = 0; i < pages.size(); ++i)
        calls << QStringLiteral("StartPage") << QStringLiteral("EndPage");
    calls << QStringLiteral("EndDoc");
    EXPECT_EQ(Log.Calls, calls);
    ASSERT_EQ(Log.Pages.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        // The paper itself, in twips: whole screen pixels are not the paper.
        EXPECT_EQ(Log.Pages[i].W, pages[i].WidthTw);
        EXPECT_EQ(Log.Pages[i].H, pages[i].HeightTw);
        EXPECT_EQ(Log.Pages[i].XRes, 1440);
        EXPECT_EQ(Log.Pages[i].YRes, 1440);
        EXPECT_EQ(Log.Pages[i].Rotation, 0);
    }

    const ExportLog::Settings& s = Log.At;
    EXPECT_EQ(s.Filename, target);
    EXPECT_EQ(s.FontMode, wpEmbedCIDFonts);
    EXPECT_EQ(s.JPEGQuality, wpJPEG_75);
    EXPECT_FALSE(s.CreateThumbnails);
    EXPECT_FALSE(s.ConvertJPEGData);
    EXPECT_EQ(s.Compress, wpCompressFastFlate);
    EXPECT_TRUE(s.AutoLaunch);
    EXPECT_TRUE(s.Info.Author.isEmpty());
    EXPECT_TRUE(s.Info.Title.isEmpty());
    EXPECT_TRUE(s.Info.Subject.isEmpty());
    EXPECT_EQ(s.Info.Producer, QStringLiteral("Kesto Text"));
    EXPECT_EQ(s.Info.Date, QDateTime(QDate(2025, 3, 5), QTime(10, 30, 15)));
    EXPECT_EQ(s.PDFAMode, wpPDFALevelA);
    EXPECT_EQ(s.Modes, (TWPDevModes{wpClipRectSupport, wpArabicAlwaysAsOutline}));

    // A new structure-tagging run: the table, its rows and cells are named
    // once each over all pages.
    std::map<QByteArray, std::map<int32_t, int>> elements;
    for (const auto& canvas : Log.Canvases)
        for (const platform::CanvasRecord& r : canvas->records()) {
            if (r.op != platform::CanvasOp::Comment || r.kind != gcStructElement) continue;
            ASSERT_GE(r.bytes().size(), 60);
            const int32_t id = qFromLittleEndian<int32_t>(r.bytes().constData() + 28);
            const QByteArray tag = QByteArray(r.bytes().constData() + 44, 16).replace('\0', "");
            ++elements[tag][id];
        }
    const std::pair<const char*, size_t> expected[] = {{"Table", 1}, {"TR", 2}, {"TD", 4}};
    for (const auto& [tag, count] : expected) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(elements[tag].size(), count);
        for (const auto& [id, times] : elements[tag])
            EXPECT_EQ(times, 1);
    }
    // The recording exporter writes nothing, so nothing was opened.
    EXPECT_TRUE(Launched.isEmpty());
}

TEST_F(MainWindowExportTest, TheHiddenEditorGetsTheHandlersAndHidesMarksAndLinkUnderlines) {
    OpenUnsaved("Text");
    int lines = 0, backgrounds = 0;
    Editor()->Memo()->OnCustomLinePaintBefore = [&](void*, TWPRTFEngineBasis*,
                                                    TWPVirtPagePaintParam*, bool) { ++lines; };
    Editor()->Memo()->OnPaintWatermark = [&](void*, TWPRTFEngineBasis*, platform::Canvas*,
                                             const QRect&, int32_t, int32_t, QObject*, int32_t,
                                             int32_t, float, TWPPaintModes) { ++backgrounds; };
    Editor()->Memo()->FOnTextObjGetText = [](platform::MeasureDevice*, TWPTextObj*, QString& text,
                                             int32_t&, int32_t&, TWPTextObj*&, int32_t,
                                             int32_t) { text = QStringLiteral("x"); };
    ASSERT_FALSE(MarksHidden());
    const bool sourceDouble = Editor()->HyperlinkTextAttr()->DoubleUnderline();
    ASSERT_TRUE(sourceDouble);
    for (TPdfExportKind kind : {TPdfExportKind::View, TPdfExportKind::Mail}) {
        SCOPED_TRACE(int(kind));
        auto hidden = TWPCustomRtfEdit::CreateDynamic();
        PrepareExportEditor(*hidden, *Editor(), kind);
        EXPECT_EQ(hidden->text(), Editor()->text());
        EXPECT_TRUE(hidden->Memo()->OnCustomLinePaintBefore);
        EXPECT_TRUE(hidden->Memo()->OnPaintWatermark);
        EXPECT_TRUE(hidden->Memo()->FOnTextObjGetText);
        EXPECT_TRUE(hidden->InsertPointAttr()->Hidden());
        const bool view = kind == TPdfExportKind::View;
        EXPECT_EQ(hidden->HyperlinkTextAttr()->DoubleUnderline(), !view);
        EXPECT_EQ(hidden->HyperlinkTextAttr()->Underline() == tsFALSE, view);
        // The window's own editor is left as it was.
        EXPECT_FALSE(MarksHidden());
        EXPECT_EQ(Editor()->HyperlinkTextAttr()->DoubleUnderline(), sourceDouble);
        // The handlers are the window's: painting the hidden pages calls them.
        platform::RecordingCanvas canvas(QSize(800, 1200), 96, 96, platform::CanvasOutput::Pdf);
        lines = backgrounds = 0;
        hidden->PaintPageOnCanvas(0, 0, 0, 0, 0, &canvas, TWPPaintModes{wppOutputToPDF}, 96, 96);
        EXPECT_GT(lines, 0);
        EXPECT_EQ(backgrounds, 1);
    }
}

// The copy "Als PDF speichern" lays out reads the text and the character
// attributes of the window's paragraphs where they are: laid out and
// painted, it holds none of its own. Still the two documents stay apart:
// what is typed or formatted in the window after the copy was made never
// reaches the copy's pages, and what is done to the copy never reaches the
// window.
TEST_F(MainWindowExportTest, TheExportsCopyReadsTheWindowsTextAndStaysApart) {
    OpenUnsaved("Erste Zeile mit {\\b fetten} W\\'f6rtern\\par Zweite Zeile\\par");
    const QString windowText = Editor()->text();
    auto hidden = TWPCustomRtfEdit::CreateDynamic();
    PrepareExportEditor(*hidden, *Editor(), TPdfExportKind::View);
    const auto paint = [&] {
        platform::RecordingCanvas canvas(QSize(800, 1200), 96, 96, platform::CanvasOutput::Pdf);
        hidden->PaintPageOnCanvas(0, 0, 0, 0, 0, &canvas, TWPPaintModes{wppOutputToPDF}, 96, 96);
        return canvas.dump();
    };
    const QStringList page = paint();
    ASSERT_FALSE(page.isEmpty());
    // Every block of the window's paragraphs is read by the copy too.
    std::vector<const void*> text;
    std::vector<const char16_t*> words;
    for (TParagraph* p = Editor()->GetRTData()->Body()->FirstPar(); p; p = p->Next()) {
        if (p->CharItem.HeapBytes() > 0) text.push_back(p->CharItem.StorageAddress());
        if (!p->CharAttr.IsUniform())
            words.push_back(reinterpret_cast<const char16_t*>(p->CharAttr.HeapData()));
    }
    ASSERT_EQ(text.size(), 2u);
    ASSERT_FALSE(words.empty());
    for (TParagraph* p = hidden->GetRTData()->Body()->FirstPar(); p; p = p->Next()) {
        std::erase(text, p->CharItem.StorageAddress());
        std::erase(words, reinterpret_cast<const char16_t*>(p->CharAttr.HeapData()));
    }
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(words.empty());

    // Typed and formatted in the window.
    Editor()->SetCPPosition(0);
    Editor()->InputString(QStringLiteral("Neu: "));
    Editor()->SelectAll();
    Editor()->CurrAttr()->AddStyle(WPSTY_ITALIC);
    Editor()->ReformatAll(true, false);
    const QString edited = Editor()->text();
    ASSERT_NE(edited, windowText);
    EXPECT_EQ(hidden->text(), windowText);
    EXPECT_EQ(paint(), page);

    // Typed into the copy.
    hidden->SetCPPosition(3);
    hidden->InputString(QStringLiteral("Kopie"));
    hidden->ReformatAll(true, false);
    EXPECT_NE(hidden->text(), windowText);
    EXPECT_EQ(Editor()->text(), edited);
}

// The pages the exporter gets when the editor's pages are exported, each as
// what was drawn on its canvas.
std::vector<QStringList> ExportedPages(TWPCustomRtfEdit& editor) {
    ExportLog log;
    RecordingExporter pdf(log);
    PaintPdfPages(editor, pdf);
    std::vector<QStringList> pages;
    for (const auto& canvas : log.Canvases)
        pages.push_back(canvas->dump());
    return pages;
}

// "Als PDF speichern" paints the window's own pages, without a copy of the
// document, where a copy laid out with the export's settings would come out
// the same, and makes the copy where those settings change the layout or
// the look. Either way the pages are the copy's, and the window's document,
// cursor and screen stay as they were.
TEST_F(MainWindowExportTest, TheExportPaintsTheWindowsOwnPagesWhereACopyWouldShowTheSame) {
    QByteArray body = "{\\header\\pard Kopfzeile Seite {\\field{\\*\\fldinst PAGE}{\\fldrslt "
                      "1}}\\par}Erste Zeile mit {\\b fetten} W\\'f6rtern\\par ";
    for (int i = 0; i < 60; ++i)
        body += "Die Klasse f\\'e4hrt am Montag ins Schullandheim und kommt am Freitag "
                "zur\\'fcck.\\par ";
    using Setup = std::function<void(TWPCustomRtfEdit*)>;
    const Setup none = [](TWPCustomRtfEdit*) {};
    const Setup field = [](TWPCustomRtfEdit* e) {
        e->SetCPPosition(0);
        e->InputMergeField(QStringLiteral("Name"), QStringLiteral("Max Mustermann"));
    };
    const Setup fieldMarksHidden = [&](TWPCustomRtfEdit* e) {
        field(e);
        e->InsertPointAttr()->SetHidden(true);
    };
    const Setup bookmark = [](TWPCustomRtfEdit* e) {
        e->SetCPPosition(6);
        e->BookmarkInput(QStringLiteral("Marke"));
    };
    const Setup bookmarkCodesShown = [&](TWPCustomRtfEdit* e) {
        bookmark(e);
        TWPFormatOptions options = e->FormatOptions();
        options.insert(wpShowBookmarkCodes);
        e->SetFormatOptions(options);
    };
    const Setup linksPrinted = [](TWPCustomRtfEdit* e) {
        e->HyperlinkTextAttr()->SetAlsoUseForPrintout(true);
    };
    // The text alone, without the hyperlink every case starts with.
    const Setup linksPrintedNoneThere = [&](TWPCustomRtfEdit* e) {
        e->LoadFromString(Rtf(body), QStringLiteral("AUTO"), true);
        e->ReformatAll(true, false);
        linksPrinted(e);
    };
    // No hyperlink, but a web address the window shows as one.
    const Setup webAddressPrinted = [&](TWPCustomRtfEdit* e) {
        e->LoadFromString(Rtf("Siehe https://schule.example/plan f\\'fcr den Plan.\\par " + body),
                          QStringLiteral("AUTO"), true);
        e->SetViewOptionsEx(e->ViewOptionsEx() | TWPViewOptionsEx{wpUnderlineWebLinks});
        e->ReformatAll(true, false);
        linksPrinted(e);
    };
    const Setup typed = [](TWPCustomRtfEdit* e) {
        e->SetCPPosition(0);
        e->InputString(QStringLiteral("Neu geschrieben und noch nicht ganz umbrochen. "));
    };
    const Setup wrapped = [](TWPCustomRtfEdit* e) {
        e->SetWordWrap(true);
        e->ReformatAll(false, false);
    };
    const Setup inHeader = [](TWPCustomRtfEdit* e) {
        e->SetActiveText(e->GetRTData()->Get(wpIsHeader, wpraOnAllPages, QString()));
        e->SetCPPosition(2);
        ASSERT_NE(e->ActiveText(), nullptr);
        EXPECT_EQ(e->ActiveText()->Kind(), wpIsHeader);
    };
    const Setup screenOnly = [](TWPCustomRtfEdit* e) {
        e->SetViewOptions(e->ViewOptions() | TWPViewOptions{wpShowCR, wpShowNL, wpShowTAB,
                                                            wpShowSPC, wpShowGridlines});
        e->SetLayoutMode(wplayNormal);
        e->SetZoom(QStringLiteral("150%"));
    };
    const Setup formView = [this](TWPCustomRtfEdit*) { Window->SetView(vmFormular); };
    struct Case {
        const char* Name;
        Setup Change;
        TPdfExportKind Kind;
        bool WindowPages;
    };
    const TPdfExportKind view = TPdfExportKind::View, mail = TPdfExportKind::Mail;
    const Case cases[] = {
        {"text and a hyperlink", none, view, true},
        {"text and a hyperlink, for a mail", none, mail, true},
        {"a merge field with its marks shown", field, view, false},
        {"a merge field with its marks hidden", fieldMarksHidden, view, true},
        {"a bookmark with its codes shown", bookmarkCodesShown, view, false},
        {"a bookmark with its codes not shown", bookmark, view, true},
        {"hyperlinks printed underlined", linksPrinted, view, false},
        {"hyperlinks printed underlined, for a mail", linksPrinted, mail, true},
        {"hyperlinks printed underlined, none in the document", linksPrintedNoneThere, view, true},
        {"web addresses shown as hyperlinks, printed underlined", webAddressPrinted, view, false},
        {"text typed and not yet laid out again", typed, view, true},
        {"lines broken at the window", wrapped, view, false},
        {"the cursor in the header", inHeader, view, true},
        {"format marks, normal view and a zoom on screen", screenOnly, view, true},
        {"the form view", formView, view, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenUnsaved(body);
        Editor()->SetCPPosition(20);
        Editor()->InputHyperlink(QStringLiteral("Schule"),
                                 QStringLiteral("https://schule.example"));
        Editor()->ReformatAll(true, false);
        c.Change(Editor());
        Editor()->SetSelStart(3);
        Editor()->SetSelLength(4);
        // The copy as the export has always made it: its pages are the PDF's.
        auto hidden = TWPCustomRtfEdit::CreateDynamic();
        PrepareExportEditor(*hidden, *Editor(), c.Kind);
        const std::vector<QStringList> expected = ExportedPages(*hidden);
        ASSERT_GE(expected.size(), 2u);
        // The header and its page number are on the pages.
        EXPECT_TRUE(expected[1].join(u'\n').contains(QStringLiteral("\"Kopfzeile Seite \"")));
        EXPECT_TRUE(expected[1].join(u'\n').contains(QStringLiteral("\"2\"")));
        const QString text = Editor()->text();
        const int32_t selStart = Editor()->SelStart(), selLength = Editor()->SelLength();
        const bool marks = Editor()->InsertPointAttr()->Hidden();

        const auto screen = [&] {
            platform::RecordingCanvas canvas(QSize(800, 1200), 96, 96);
            Editor()->PaintPageOnCanvas(0, 0, 0, 0, 0, &canvas,
                                        TWPPaintModes{wppInPaintDesktop, wppShowSelection}, 96, 96);
            return canvas.dump();
        };

        std::unique_ptr<TWPCustomRtfEdit> copy;
        TWPCustomRtfEdit& painted = ExportEditor(*Editor(), c.Kind, copy);
        EXPECT_EQ(&painted == Editor(), c.WindowPages);
        EXPECT_EQ(copy == nullptr, c.WindowPages);
        const QStringList before = screen();
        EXPECT_EQ(ExportedPages(painted), expected);
        // The window's document, cursor and marks are as they were, and its
        // screen shows what it showed before the pages were painted.
        EXPECT_EQ(Editor()->text(), text);
        EXPECT_EQ(Editor()->SelStart(), selStart);
        EXPECT_EQ(Editor()->SelLength(), selLength);
        EXPECT_EQ(Editor()->InsertPointAttr()->Hidden(), marks);
        EXPECT_EQ(screen(), before);
    }
}

// The export holds the window's document as it is from the first page to
// the last: nothing the user does reaches the window before the PDF is
// written, so an edit waiting in the event queue when the export starts
// comes after it and stays out of the file, and the window has it then.
TEST_F(MainWindowExportTest, AnEditWaitingWhileTheWindowsPagesAreExportedComesAfterThem) {
    OpenUnsaved("Erste Seite\\par\\page Zweite Seite\\par");
    std::unique_ptr<TWPCustomRtfEdit> copy;
    ASSERT_EQ(&ExportEditor(*Editor(), TPdfExportKind::View, copy), Editor());
    bool typed = false;
    QTimer::singleShot(0, Editor(), [&] {
        Editor()->SetCPPosition(0);
        Editor()->InputString(QStringLiteral("Nachtrag "));
        Editor()->ReformatAll(true, false);
        typed = true;
    });
    QDir().mkpath(Root() + QStringLiteral("/out"));
    const QString target = Root() + QStringLiteral("/out/warteschlange.pdf");
    Window->ExportPDF(target);
    EXPECT_FALSE(typed);
    QApplication::processEvents();
    ASSERT_TRUE(typed);
    const QString text = PdfText(target);
    EXPECT_TRUE(text.contains(QStringLiteral("Erste Seite"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Nachtrag"))) << text.toStdString();
    EXPECT_EQ(PdfPages(target).size(), 2u);
    EXPECT_TRUE(Editor()->text().startsWith(QStringLiteral("Nachtrag Erste Seite")));
}

// --- real PDFs ------------------------------------------------------------------

TEST_F(MainWindowExportTest, ExportWritesTheEditorsPagesAndTextAsARealPdf) {
    const QString source = OpenWith("drei.rtf", kThreePages);
    // The field texts come from the window's handler, handed to the hidden
    // editor: the program's own for "DATUM", a recording one for the rest.
    QStringList asked;
    Editor()->Memo()->FOnTextObjGetText = [&](platform::MeasureDevice*, TWPTextObj* obj,
                                              QString& text, int32_t&, int32_t&, TWPTextObj*&,
                                              int32_t, int32_t) {
        asked << obj->Name();
        if (!TextObjGetText(Editor(), nullptr, obj, text) || obj->Name() == "GRUSS")
            text = QStringLiteral("Handreichung");
    };
    Editor()->InputTextFieldName(QStringLiteral("DATUM"));
    Editor()->InputTextFieldName(QStringLiteral("GRUSS"));
    Editor()->ReformatAll(true, false);
    for (bool modified : {true, false}) {
        SCOPED_TRACE(modified);
        Editor()->SetModified(modified);
        Launched.clear();
        const QString target = Root() + QStringLiteral("/out/drei %1.pdf").arg(modified);
        QDir().mkpath(Root() + QStringLiteral("/out"));
        Window->ExportPDF(target);

        QString report;
        EXPECT_TRUE(PdfChecks(target, &report)) << report.toStdString();
        // Kept for a look at what the export paints.
        QDir().mkpath(QStringLiteral("/tmp/mw_png"));
        QFile::remove(QStringLiteral("/tmp/mw_png/main_window_export.pdf"));
        QFile::copy(target, QStringLiteral("/tmp/mw_png/main_window_export.pdf"));
        const auto pages = PdfPages(target);
        ASSERT_EQ(int(pages.size()), Editor()->PageCount());
        ASSERT_EQ(pages.size(), 3u);
        const TTextHeader* h = Editor()->Header();
        for (const PdfPage& p : pages) {
            EXPECT_NEAR(p.Width, h->PageWidth() / 20.0, 1.0);
            EXPECT_NEAR(p.Height, h->PageHeight() / 20.0, 1.0);
        }
        const QString text = PdfText(target);
        for (const char* words :
             {"Seite eins", "Seite zwei", "Seite drei", "5.3.2025", "Handreichung"})
            EXPECT_TRUE(text.contains(QLatin1String(words))) << words << "\n" << text.toStdString();
        // The viewer opens the written file; the document stays as it was.
        EXPECT_EQ(Launched, QStringList{QFileInfo(target).absoluteFilePath()});
        EXPECT_EQ(Editor()->LastFileName(), source);
        EXPECT_EQ(Editor()->Modified(), modified);
    }
    EXPECT_TRUE(asked.contains(QStringLiteral("GRUSS")));
}

// A letter of three pages: two A4 portrait pages and a landscape section,
// a header and a footer with the page number on every page, and
// paragraphs long enough that their line breaks show how text was measured.
QByteArray SectionsDocument() {
    const QByteArray words =
        "Die Klassenfahrt der 7b f\\'fchrt im Mai nach Norddeich; bitte geben Sie den "
        "unterschriebenen Abschnitt bis Freitag zur\\'fcck, damit wir die Jugendherberge "
        "rechtzeitig verbindlich buchen k\\'f6nnen und die Fahrkarten bestellt werden. ";
    QByteArray body = "\\paperw11906\\paperh16838\\margl1417\\margr1417\\margt1417\\margb1134"
                      "{\\header\\pard\\qc Kopfzeile Seite {\\field{\\*\\fldinst PAGE}"
                      "{\\fldrslt 1}}\\par}"
                      "{\\footer\\pard\\qc Fusszeile {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}"
                      "\\par}\\pard ";
    for (int i = 0; i < 4; ++i)
        body += words + words + "\\par ";
    body += "\\page ";
    for (int i = 0; i < 3; ++i)
        body += words + words + words + "\\par ";
    body += "\\sect\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906\\pard ";
    for (int i = 0; i < 3; ++i)
        body += words + words + words + "\\par ";
    return body;
}

TEST_F(MainWindowExportTest, ExportedPagesAreTheScreensPages) {
    const QString source = OpenWith("abschnitte.rtf", SectionsDocument());
    // Opened at the start and opened again in the same window: the layout
    // resolution of the window's document may differ between the two.
    for (const char* opening : {"at start", "again"}) {
        SCOPED_TRACE(opening);
        if (QLatin1String(opening) == QLatin1String("again")) Window->OpenDocument(source);
        ExpectExportShowsTheScreensPages();
    }
}

void MainWindowExportTest::ExpectExportShowsTheScreensPages() {
    const auto pages = EditorPages();
    ASSERT_EQ(pages.size(), 3u);
    // The lines of the screen's layout, page by page.
    std::vector<QStringList> screenLines(pages.size());
    for (TParagraph* par = Editor()->BodyText()->FirstPar(); par; par = par->NextPar())
        for (const TLine& l : par->Lines) {
            QString t;
            for (int32_t i = l.CharStart; i < l.CharStart + l.CharPLen && i < par->CharCount; ++i)
                t += QChar(par->CharItem[size_t(i)]);
            if (l.PageNum >= 0 && size_t(l.PageNum) < screenLines.size())
                screenLines[size_t(l.PageNum)] << t.simplified();
        }
    QDir().mkpath(Root() + QStringLiteral("/out"));
    // The format of the last save (Save As .txt, .htm, .rtf) must not
    // change what the export paints.
    for (const char* format : {"VERBORA", "RTF", "HTML", "ANSI"}) {
        SCOPED_TRACE(format);
        Editor()->SetTextSaveFormat(QLatin1String(format));
        const QString target = Root() + QStringLiteral("/out/abschnitte-%1.pdf").arg(format);
        Window->ExportPDF(target);
        QDir().mkpath(QStringLiteral("/tmp/mw_png"));
        const QString kept = QStringLiteral("/tmp/mw_png/abschnitte-%1.pdf").arg(format);
        QFile::remove(kept);
        QFile::copy(target, kept);

        const auto pdfPages = PdfPages(target);
        ASSERT_EQ(pdfPages.size(), pages.size());
        const QStringList texts = PdfText(target).split(QChar(u'\f'));
        ASSERT_GE(texts.size(), qsizetype(pages.size()));
        for (size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            // Each page at its own size and orientation.
            EXPECT_NEAR(pdfPages[i].Width, pages[i].WidthTw / 20.0, 1.0);
            EXPECT_NEAR(pdfPages[i].Height, pages[i].HeightTw / 20.0, 1.0);
            QStringList pdfLines;
            for (const QString& line : texts[qsizetype(i)].split(u'\n'))
                if (!line.simplified().isEmpty()) pdfLines << line.simplified();
            const std::string all = pdfLines.join(u'\n').toStdString();
            // The header and the footer with the page's own number.
            const QString n = QString::number(i + 1);
            EXPECT_TRUE(pdfLines.contains(QStringLiteral("Kopfzeile Seite ") + n)) << all;
            EXPECT_TRUE(pdfLines.contains(QStringLiteral("Fusszeile ") + n)) << all;
            // Every line of the screen's page is a line of the PDF's page:
            // the text is measured as on screen.
            ASSERT_FALSE(screenLines[i].isEmpty());
            for (const QString& line : screenLines[i])
                EXPECT_TRUE(pdfLines.contains(line)) << line.toStdString() << "\n---\n" << all;
        }
    }
}

TEST_F(MainWindowExportTest, LinesStartingWithAMergeFieldAreExportedAndPrinted) {
    // A letter whose second line starts with a merge field: with the
    // insertion-point marks hidden (export and print hide them) the rest of
    // that line was hidden with the field.
    Open({qEnvironmentVariable("KESTO_SOURCE_DIR") +
          QStringLiteral("/tests/app/shell/looks/merge-field-at-line-start.rtf")});
    ASSERT_EQ(Editor()->PageCount(), 1);
    QDir().mkpath(Root() + QStringLiteral("/out"));
    const QString exported = Root() + QStringLiteral("/out/felder.pdf");
    Window->ExportPDF(exported);
    const QString printed = Root() + QStringLiteral("/out/felder-gedruckt.pdf");
    auto printer = platform::QtPrintDevice::ToPdfFile(printed);
    platform::SetGlobalPrintDevice(printer.get());
    SetWPNoPrinterInstalled(false);
    OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
    Window->mnuPrintClick();
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    QFile::remove(QStringLiteral("/tmp/mw_png/merge_field_line.pdf"));
    QFile::copy(exported, QStringLiteral("/tmp/mw_png/merge_field_line.pdf"));
    for (const QString& file : {exported, printed}) {
        SCOPED_TRACE(file.toStdString());
        const QString text = PdfText(file).simplified();
        for (const char* words :
             {"Zeile eins", "steht am Anfang dieser Zeile", "Mitte", "Ende", "Zeile vier"})
            EXPECT_TRUE(text.contains(QLatin1String(words))) << words << "\n" << text.toStdString();
    }
}

// A page without fonts and page set-up of its own is exported as browsers
// and other word processors show it: in the serif default at 12 pt, as an
// RTF text in that font and size is, inside the program's own margins.
TEST_F(MainWindowExportTest, HtmlWithoutFontsIsExportedInTheSerifDefault) {
    const QString looks =
        qEnvironmentVariable("KESTO_SOURCE_DIR") + QStringLiteral("/tests/app/shell/looks/");
    const QString html = looks + QStringLiteral("html-defaults.html");
    const QString reference = Root() + QStringLiteral("/docs/referenz.rtf");
    WriteFile(reference, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\f0\\fs24 "
                         "Normaler Text.\\par}");
    std::map<QString, TPdfWord> words; // "Normaler" of each file
    for (const QString& file : {html, reference}) {
        SCOPED_TRACE(file.toStdString());
        Window.reset();
        Open({file});
        ASSERT_EQ(Editor()->PageCount(), 1);
        const QString pdf = ExportThroughTheMenu(QFileInfo(file).fileName());
        ASSERT_TRUE(PdfChecks(pdf));
        for (const TPdfFont& f : PdfFonts(pdf))
            EXPECT_TRUE(f.Name.contains(QLatin1String("LiberationSerif"))) << f.Name.toStdString();
        for (const TPdfWord& w : PdfWords(pdf))
            if (w.Text == QLatin1String("Normaler")) words[file] = w;
        ASSERT_EQ(words.count(file), 1u);
        if (file != html) continue;
        // The page's text stands at the program's left and top margins
        // (its first line's ascent below the top one).
        TTextHeader* h = Editor()->GetRTData()->Header();
        EXPECT_NEAR(words[file].XMin, h->DefaultLeftMargin() / 20.0, 1.5);
        EXPECT_GE(words[file].YMin, h->DefaultTopMargin() / 20.0 - 1.0);
        EXPECT_LE(words[file].YMin, h->DefaultTopMargin() / 20.0 + 6.0);
        QDir().mkpath(QStringLiteral("/tmp/mw_png"));
        Grab(QStringLiteral("html_defaults"));
        QFile::remove(QStringLiteral("/tmp/mw_png/html_defaults.pdf"));
        QFile::copy(Root() + QStringLiteral("/out/html-defaults.html.pdf"),
                    QStringLiteral("/tmp/mw_png/html_defaults.pdf"));
    }
    // The same size as 12 pt of the RTF text: the word is as high and about
    // as wide (its kerning may differ by a little; at 11 pt it would be
    // 4 pt narrower).
    const TPdfWord& page = words[html];
    const TPdfWord& rtf = words[reference];
    EXPECT_NEAR(page.XMax - page.XMin, rtf.XMax - rtf.XMin, 1.0);
    EXPECT_NEAR(page.YMax - page.YMin, rtf.YMax - rtf.YMin, 0.2);
}

// The structure of a page of another program, opened through the window
// and exported through "Als PDF speichern": the levels of nested bullet
// lists, the lines of "pre", a definition list's term and indented
// description, code within its line, letter spacing, a figure's caption
// under its picture, a centred table, and LibreOffice's page number field
// in the footer counting the pages.
TEST_F(MainWindowExportTest, HtmlStructureOfOtherProgramsReachesThePdf) {
    const QString source = qEnvironmentVariable("KESTO_SOURCE_DIR") +
                           QStringLiteral("/tests/app/shell/looks/html-structure.html");
    Open({source});
    ASSERT_EQ(Editor()->PageCount(), 1);
    const QString pdf = ExportThroughTheMenu(QStringLiteral("html-structure.html"));
    ASSERT_TRUE(PdfChecks(pdf));
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    Grab(QStringLiteral("html_structure"));
    QFile::remove(QStringLiteral("/tmp/mw_png/html_structure.pdf"));
    QFile::copy(pdf, QStringLiteral("/tmp/mw_png/html_structure.pdf"));
    const std::vector<TPdfWord> words = PdfWords(pdf);
    auto all = [&](const QString& text) {
        std::vector<TPdfWord> found;
        for (const TPdfWord& w : words)
            if (w.Text == text) found.push_back(w);
        return found;
    };
    auto one = [&](const char* text) {
        const std::vector<TPdfWord> found = all(QString::fromUtf8(text));
        EXPECT_EQ(found.size(), 1u) << text;
        return found.empty() ? TPdfWord{} : found.front();
    };
    auto sameLine = [](const TPdfWord& a, const TPdfWord& b) {
        return std::abs(a.YMax - b.YMax) < 1.0;
    };
    // The word written before `w` on its line.
    auto before = [&](const TPdfWord& w) {
        TPdfWord left;
        for (const TPdfWord& o : words)
            if (o.Page == w.Page && std::abs(o.YMax - w.YMax) < 3.0 && o.XMax <= w.XMin &&
                o.XMax > left.XMax)
                left = o;
        return left.Text;
    };
    // Each level of the bullet list its own bullet.
    const QString bullets[] = {before(one("Obst")), before(one("\xC3\x84pfel")),
                               before(one("Boskop"))};
    EXPECT_EQ(bullets[1], QStringLiteral("\u25E6"));
    EXPECT_EQ(bullets[2], QStringLiteral("\u25AA"));
    EXPECT_FALSE(bullets[0].isEmpty());
    EXPECT_NE(bullets[0], bullets[1]);
    // Two lines of "pre", starting alike.
    const TPdfWord first = one("erste"), second = one("zweite");
    EXPECT_GT(second.YMin, first.YMax - 1.0);
    EXPECT_NEAR(first.XMin, second.XMin, 0.5);
    // The description under its term, 40 pixels (30 pt) in.
    const TPdfWord term = one("Variable"), description = one("Ein");
    EXPECT_GT(description.YMin, term.YMax - 1.0);
    EXPECT_NEAR(description.XMin - term.XMin, 30.0, 1.0);
    // Code stays in its line.
    const TPdfWord command = one("Befehl"), code = one("schreibe"), shows = one("zeigt.");
    EXPECT_TRUE(sameLine(command, code) && sameLine(code, shows));
    EXPECT_LT(code.YMax - code.YMin, command.YMax - command.YMin);
    // 3 pt after each of the four letters: "Ende" 12 pt further right.
    const std::vector<TPdfWord> ends = all(QStringLiteral("Ende"));
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(ends[0].XMin - ends[1].XMin, 12.0, 1.5);
    // The caption starts its own line at the margin, below the picture.
    TTextHeader* h = Editor()->GetRTData()->Header();
    const double margin = h->LeftMargin() / 20.0;
    const TPdfWord caption = one("Bild");
    EXPECT_NEAR(caption.XMin, margin, 1.5);
    EXPECT_GT(caption.YMin, ends[1].YMax + 30.0);
    // The table of 200 pixels (150 pt) stands in the middle of the text
    // area.
    const double middle = (h->LeftMargin() + h->PageWidth() - h->RightMargin()) / 40.0;
    const TPdfWord cell = one("Mitte");
    EXPECT_NEAR(cell.XMin, middle - 75.0, 6.0);
    // The footer shows the page's number, not the one LibreOffice wrote.
    const TPdfWord page = one("Seite");
    EXPECT_TRUE(all(QStringLiteral("88")).empty());
    const std::vector<TPdfWord> ones = all(QStringLiteral("1"));
    EXPECT_TRUE(std::any_of(ones.begin(), ones.end(), [&](const TPdfWord& w) {
        return sameLine(w, page) && w.XMin > page.XMax;
    }));
}

// A title page as LibreOffice writes it in RTF ("\titlepg" with a footer
// of its own and no header of its own), opened through the window: the
// first page shows no header, the second the header of all pages.
TEST_F(MainWindowExportTest, ATitlePageWithoutHeaderOfItsOwnShowsNone) {
    const QString source = qEnvironmentVariable("KESTO_SOURCE_DIR") +
                           QStringLiteral("/tests/app/shell/looks/title-page-header.rtf");
    Open({source});
    ASSERT_EQ(Editor()->PageCount(), 2);
    const QString pdf = ExportThroughTheMenu(QStringLiteral("title-page-header.rtf"));
    ASSERT_TRUE(PdfChecks(pdf));
    std::map<int, QStringList> pages;
    for (const TPdfWord& w : PdfWords(pdf))
        pages[w.Page] << w.Text;
    EXPECT_EQ(pages[0].join(QLatin1Char(' ')),
              QStringLiteral("Protokoll der Konferenz Fusszeile der ersten Seite"));
    EXPECT_EQ(pages[1].join(QLatin1Char(' ')),
              QStringLiteral("Protokoll (Fortsetzung) Zweite Seite Fusszeile"));
}

// A boxed and shaded paragraph as LibreOffice writes it, exported through
// "Als PDF speichern" and looked at as pdftoppm draws the page: the frame
// stands at the paragraph's indents (283 twips in from the margins) with
// the text inside it; saved as RTF through the window, the frame is kept.
TEST_F(MainWindowExportTest, ParagraphBoxesStandAtTheirIndentsAroundTheText) {
    const QString source = qEnvironmentVariable("KESTO_SOURCE_DIR") +
                           QStringLiteral("/tests/app/shell/looks/box-indent.rtf");
    Open({source});
    ASSERT_EQ(Editor()->PageCount(), 1);
    const QString pdf = ExportThroughTheMenu(QStringLiteral("box-indent.rtf"));
    ASSERT_TRUE(PdfChecks(pdf));
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    Grab(QStringLiteral("box_indent"));
    const QString png = Root() + QStringLiteral("/out/box-indent");
    ASSERT_EQ(RunTool(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                       QStringLiteral("-singlefile"), pdf, png})
                  .ExitCode,
              0);
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    QFile::remove(QStringLiteral("/tmp/mw_png/box_indent_export.png"));
    QFile::copy(png + QStringLiteral(".png"), QStringLiteral("/tmp/mw_png/box_indent_export.png"));
    // The frame's orange (255, 128, 0) at one point a pixel.
    QRect frame;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 220 && c.green() > 90 && c.green() < 170 && c.blue() < 70)
                frame |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(frame.isEmpty());
    TTextHeader* h = Editor()->GetRTData()->Header();
    const double left = (h->LeftMargin() + 283) / 20.0;
    const double right = (h->PageWidth() - h->RightMargin() - 283) / 20.0;
    EXPECT_NEAR(frame.left(), left, 1.5);
    EXPECT_NEAR(frame.right() + 1, right, 1.5);
    double textLeft = 1e9, textRight = 0, textTop = 1e9, textBottom = 0, before = 0;
    for (const TPdfWord& w : PdfWords(pdf)) {
        if (w.Text == QLatin1String("Davor.")) before = w.YMax;
        if (w.Text == QLatin1String("Davor.") || w.Text == QLatin1String("Danach.")) continue;
        textLeft = std::min(textLeft, w.XMin);
        textRight = std::max(textRight, w.XMax);
        textTop = std::min(textTop, w.YMin);
        textBottom = std::max(textBottom, w.YMax);
    }
    // Inside the frame: its line and the distance of 113 twips.
    EXPECT_GE(textLeft, frame.left() + 5.0);
    EXPECT_LE(textRight, frame.right() - 1.0);
    EXPECT_GE(textTop, frame.top());
    EXPECT_LE(textBottom, frame.bottom() + 1.0);
    // The space before the box (8.5 pt) lies outside it.
    EXPECT_GE(frame.top(), before + 4.0);

    // Saved as RTF through the window: the frame comes back.
    const QString saved = Root() + QStringLiteral("/out/box-indent-gesichert.rtf");
    SetSaveAs(saved);
    Menus().mnuFileSaveAs->trigger();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.contains("\\box")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\brdrw30")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\brsp113")) << rtf.toStdString();
}

TEST_F(MainWindowExportTest, ExportedPagesGetTheFrameButNotTheScreenOnlyParts) {
    OpenWith("drei.rtf", kThreePages);
    WriteRTFVariable(Editor(), kVarFrame, QStringLiteral("150"));
    WriteRTFVariable(Editor(), kVarAddressWindow, QStringLiteral("2;4,5"));
    WriteRTFVariable(Editor(), kVarNote, QStringLiteral("Nur mit Bleistift"));
    Editor()->ReformatAll(false, false);
    UseRecordingExporter();
    Window->ExportPDF(Root() + QStringLiteral("/out/drei.pdf"));
    ASSERT_EQ(Log.Canvases.size(), 3u);
    for (size_t i = 0; i < Log.Canvases.size(); ++i) {
        SCOPED_TRACE(i);
        int frames = 0, windows = 0;
        QStringList texts;
        for (const platform::CanvasRecord& r : Log.Canvases[i]->records()) {
            if (r.op == platform::CanvasOp::Rectangle && r.pen.color == QColor(Qt::black)) {
                ++frames;
                // On the page, 1.5 cm from each of its edges.
                const platform::Canvas& c = *Log.Canvases[i];
                const QRect page(QPoint(0, 0), c.deviceSize());
                const int mx = int(std::lround(1.5 / 2.54 * c.dpiX()));
                const int my = int(std::lround(1.5 / 2.54 * c.dpiY()));
                const QRect want = page.adjusted(mx, my, -mx, -my);
                EXPECT_LE(std::abs(r.rect.left() - want.left()), 1) << r.rect.left();
                EXPECT_LE(std::abs(r.rect.top() - want.top()), 1) << r.rect.top();
                EXPECT_LE(std::abs(r.rect.right() - want.right()), 2)
                    << r.rect.right() << " on a page " << page.width() << " wide";
                EXPECT_LE(std::abs(r.rect.bottom() - want.bottom()), 2)
                    << r.rect.bottom() << " on a page " << page.height() << " high";
            }
            if (r.op == platform::CanvasOp::Rectangle && r.pen.color == QColor(Qt::yellow))
                ++windows;
            if (r.op == platform::CanvasOp::Text) texts << r.string();
        }
        // "RM" on every page; the address window and the note are the
        // screen's only.
        EXPECT_EQ(frames, 1);
        EXPECT_EQ(windows, 0);
        EXPECT_FALSE(texts.join(' ').contains(QStringLiteral("Bleistift")))
            << texts.join('|').toStdString();
        EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("Seite")))
            << texts.join('|').toStdString();
    }
}

TEST_F(MainWindowExportTest, AFailingPageAbortsAndLeavesTheFileAsItWas) {
    OpenWith("drei.rtf", kThreePages);
    FailOnSecondPage();
    const QString folder = Root() + QStringLiteral("/out");
    const QString target = folder + QStringLiteral("/drei.pdf");
    WriteFile(target, "der alte Stand");

    // The exporter is told to abort before the page and the document end.
    UseRecordingExporter();
    EXPECT_THROW(Window->ExportPDF(target), std::runtime_error);
    EXPECT_EQ(Log.Calls, (QStringList{"BeginDoc", "StartPage", "EndPage", "StartPage", "Abort",
                                      "EndPage", "EndDoc"}));

    // The real one leaves the old file, no temporary file and no viewer.
    PdfExporterFactory() = {};
    PdfExporterFactory() = [] { return std::make_unique<TWPPDFPrinter>(); };
    EXPECT_THROW(Window->ExportPDF(target), std::runtime_error);
    EXPECT_EQ(ReadFile(target), QByteArray("der alte Stand"));
    EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral("drei.pdf")});
    const QString fresh = folder + QStringLiteral("/neu.pdf");
    EXPECT_THROW(Window->ExportPDF(fresh), std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_TRUE(Launched.isEmpty());
}

TEST_F(MainWindowExportTest, SavePdfKeepsTheModifiedStateAndTheFileName) {
    const QString source = OpenWith("Brief.rtf", "Liebe Eltern\\par");
    QString shownFolder, shownName;
    const QString target = Root() + QStringLiteral("/pdf/Brief.pdf");
    QDir().mkpath(Root() + QStringLiteral("/pdf"));
    PdfSaveDialog() = [&](QWidget*, const QString& folder, const QString& name) {
        shownFolder = folder;
        shownName = name;
        return target;
    };
    for (bool modified : {true, false}) {
        SCOPED_TRACE(modified);
        QFile::remove(target);
        Editor()->SetModified(modified);
        Menus().mnuSavePDF->trigger();
        EXPECT_EQ(shownFolder, QFileInfo(source).absolutePath());
        EXPECT_EQ(shownName, QStringLiteral("Brief.pdf"));
        EXPECT_TRUE(PdfChecks(target));
        EXPECT_EQ(Editor()->Modified(), modified);
        EXPECT_EQ(Editor()->LastFileName(), source);
        EXPECT_EQ(Window->DialogDir, QFileInfo(target).absolutePath());
        EXPECT_EQ(Editor()->InitialDir, QFileInfo(target).absolutePath());
    }
    // Cancelled: nothing is written.
    QFile::remove(target);
    PdfSaveDialog() = [](QWidget*, const QString&, const QString&) { return QString(); };
    Menus().mnuSavePDF->trigger();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(Ui.Errors.isEmpty()) << Ui.Errors.join("|").toStdString();
}

TEST_F(MainWindowExportTest, AnEmptyDocumentIsNeitherExportedNorPrinted) {
    Open();
    ASSERT_TRUE(Editor()->IsEmpty());
    int dialogs = 0;
    PdfSaveDialog() = [&](QWidget*, const QString&, const QString&) {
        ++dialogs;
        return Root() + QStringLiteral("/leer.pdf");
    };
    UseRecordingExporter();
    Window->mnuFileSavePDFClick();
    Window->mnuPrintClick();
    EXPECT_EQ(Ui.Plain, QStringList(2, QStringLiteral("Das Dokument enthält keinen Inhalt")));
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(Log.Calls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/leer.pdf")));
}

// Without a printer "Drucken..." says so in German and offers the PDF file
// instead: taken, the PDF dialog follows with the document's name; declined,
// nothing happens.
TEST_F(MainWindowExportTest, PrintingWithoutAPrinterOffersThePdfFile) {
    OpenWith("drei.rtf", kThreePages);
    SetWPNoPrinterInstalled(true);
    QStringList asked;
    PdfSaveDialog() = [&](QWidget*, const QString&, const QString& name) {
        asked << name;
        return QString();
    };
    for (int answer : {kTaskFirstCommandLink + 1, kTaskClosed, kTaskFirstCommandLink}) {
        SCOPED_TRACE(answer);
        Ui.Tasks.clear();
        Ui.TaskAnswer = answer;
        Menus().mnuDrucken->trigger();
        ASSERT_EQ(Ui.Tasks.size(), 1u);
        EXPECT_EQ(Ui.Tasks[0].Instruction, QStringLiteral("Es ist kein Drucker eingerichtet."));
        EXPECT_EQ(Ui.Tasks[0].CommandLinks,
                  QStringList({QStringLiteral("Als PDF speichern"), QStringLiteral("Abbrechen")}));
        EXPECT_EQ(asked.size(), answer == kTaskFirstCommandLink ? 1 : 0);
    }
    EXPECT_EQ(asked, QStringList({QStringLiteral("drei.pdf")}));
    EXPECT_TRUE(Ui.Errors.isEmpty()) << Ui.Errors.join("|").toStdString();
}

TEST_F(MainWindowExportTest, PrintsToAPdfFileWithTheTitleAndMarksHiddenMeanwhile) {
    OpenWith("drei.rtf", kThreePages);
    const QString target = Root() + QStringLiteral("/gedruckt.pdf");
    auto printer = platform::QtPrintDevice::ToPdfFile(target);
    platform::SetGlobalPrintDevice(printer.get());
    SetWPNoPrinterInstalled(false);
    for (bool hiddenBefore : {false, true}) {
        SCOPED_TRACE(hiddenBefore);
        Editor()->InsertPointAttr()->SetHidden(hiddenBefore);
        bool hiddenWhilePrinting = false;
        OnNextModal([&](QWidget* w) {
            hiddenWhilePrinting = MarksHidden();
            auto* d = qobject_cast<QPrintDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->accept();
        });
        Window->mnuPrintClick();
        EXPECT_TRUE(hiddenWhilePrinting);
        EXPECT_EQ(MarksHidden(), hiddenBefore);
        EXPECT_EQ(Editor()->PrintParameter()->PrintTitle(), QStringLiteral("Kesto Text"));
    }
    // Every page of the editor is printed.
    QString report;
    EXPECT_TRUE(PdfChecks(target, &report)) << report.toStdString();
    EXPECT_EQ(int(PdfPages(target).size()), Editor()->PageCount());
    EXPECT_TRUE(PdfText(target).contains(QLatin1String("Seite drei")));

    // A failure while printing puts the marks back as well.
    Editor()->InsertPointAttr()->SetHidden(false);
    Editor()->Memo()->OnCustomLinePaintBefore = [](void*, TWPRTFEngineBasis*,
                                                   TWPVirtPagePaintParam* line, bool) {
        if (line->FCanvas && line->FCanvas->output() != platform::CanvasOutput::Raster)
            throw std::runtime_error("Drucker klemmt");
    };
    OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
    EXPECT_THROW(Window->mnuPrintClick(), std::runtime_error);
    EXPECT_FALSE(MarksHidden());
    Editor()->Memo()->OnCustomLinePaintBefore = {};

    platform::SetGlobalPrintDevice(nullptr);
}

// The pixels of page `page` at `dpi` that belong to dark runs across of at
// least `run` dots: the lines of tables and paragraphs, not their text.
int PixelsOfLinesAcross(const QString& pdf, int page, int dpi, int run) {
    const QString stem = pdf + QStringLiteral("-lines");
    const QString nr = QString::number(page);
    if (RunTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), nr,
                 QStringLiteral("-l"), nr, QStringLiteral("-singlefile"), QStringLiteral("-png"),
                 pdf, stem})
            .ExitCode != 0)
        return -1;
    const QImage image =
        QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
    int pixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        int length = 0;
        for (int x = 0; x <= image.width(); ++x) {
            if (x < image.width() && row[x] < 128) {
                ++length;
                continue;
            }
            if (length >= run) pixels += length;
            length = 0;
        }
    }
    return pixels;
}

// LibreOffice's class list printed: its thin cell borders are as strong on
// paper as in the exported PDF and on screen (they were one printer dot,
// 1/600 inch here, and hardly seen).
TEST_F(MainWindowExportTest, ATablesThinBordersArePrintedAsTheyAreExported) {
    Open({qEnvironmentVariable("KESTO_SOURCE_DIR") +
          QStringLiteral("/tests/peers/looks/reply-slip-class-list.rtf")});
    ASSERT_EQ(Editor()->PageCount(), 2);
    QDir().mkpath(Root() + QStringLiteral("/out"));
    const QString exported = Root() + QStringLiteral("/out/klassenliste.pdf");
    Window->ExportPDF(exported);
    const QString printed = Root() + QStringLiteral("/out/klassenliste-gedruckt.pdf");
    auto printer = platform::QtPrintDevice::ToPdfFile(printed);
    platform::SetGlobalPrintDevice(printer.get());
    SetWPNoPrinterInstalled(false);
    OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
    Window->mnuPrintClick();
    platform::SetGlobalPrintDevice(nullptr);
    ASSERT_EQ(PdfPages(printed).size(), 2u);
    // The class list on page 2: at 144 dpi a 0.75 pt line is 1.5 dots high.
    const int inPdf = PixelsOfLinesAcross(exported, 2, 144, 100);
    const int onPaper = PixelsOfLinesAcross(printed, 2, 144, 100);
    ASSERT_GT(inPdf, 0);
    EXPECT_NEAR(double(onPaper) / inPdf, 1.0, 0.15) << onPaper << " against " << inPdf;
}

// --- mail -------------------------------------------------------------------------

TEST_F(MainWindowExportTest, TextMailOfANeverSavedDocumentGoesFromTheTemporaryFolder) {
    OpenUnsaved("Liebe Eltern\\par");
    Ui.YesNoAnswer = false;
    Window->mnuTextEMailAttachmentClick();
    ASSERT_EQ(Ui.Questions.size(), 1);
    EXPECT_EQ(Ui.YesNoCaptions, QStringList{QStringLiteral("Kesto Text")});
    EXPECT_EQ(Ui.Questions[0],
              QStringLiteral("Möchten Sie das Kesto Text-Dokument als E-Mail-Anlage verschicken ?"
                             "\n\nAuf dem Computer müssen ein Internetzugang und ein "
                             "Standard-E-Mail-Programm vorhanden sein.\n\nDer Empfänger "
                             "benötigt zum Lesen des Dokuments ebenfalls das Programm Kesto "
                             "Text."));
    EXPECT_TRUE(MailArgs().isEmpty()); // No sends nothing

    Ui.YesNoAnswer = true;
    for (bool hiddenBefore : {false, true}) {
        SCOPED_TRACE(hiddenBefore);
        QFile::remove(MailArgsFile);
        // The marks follow the window's field-marks switch.
        KtViewFlags().Feldmarkierungen = !hiddenBefore;
        Window->RefreshView();
        ASSERT_EQ(MarksHidden(), hiddenBefore);
        Window->mnuTextEMailAttachmentClick();
        const QString attachment = QDir(KtProg()->TMPDir()).filePath("kestotext.stt");
        EXPECT_TRUE(ReadFile(attachment).startsWith("<!Verbora_Format V=800/>"));
        const QStringList args = MailArgs();
        EXPECT_EQ(args.value(0), QStringLiteral("--utf8"));
        EXPECT_FALSE(args.contains(QStringLiteral("--subject")));
        EXPECT_EQ(ArgAfter(args, "--attach"), attachment);
        EXPECT_EQ(ArgAfter(args, "--body"),
                  QStringLiteral("Hier kommt ein Kesto Text-Dokument.\r\nIn der Anlage zu "
                                 "dieser E-Mail finden Sie die Datei \"kestotext.stt\"\r\n"
                                 "(erstellt mit Kesto Text ") +
                      kMakerHomePage + u')');
        EXPECT_EQ(MarksHidden(), hiddenBefore);
        // The document did not become the temporary file.
        EXPECT_TRUE(Editor()->LastFileName().isEmpty());
    }
    // So a later save asks for a name.
    SetSaveAs(QString());
    Window->mnuFileSaveClick();
    EXPECT_EQ(SaveAsShown, 1);
    EXPECT_TRUE(Ui.Errors.isEmpty()) << Ui.Errors.join("|").toStdString();
}

TEST_F(MainWindowExportTest, TextMailSavesASavedDocumentIntoItsFileOrSendsNothing) {
    const QString source = OpenWith("Brief.kestodoc", "Liebe Eltern\\par");
    Ui.YesNoAnswer = true;
    Editor()->SetModified(true);
    Window->mnuTextEMailAttachmentClick();
    EXPECT_TRUE(ReadFile(source).startsWith("<!Verbora_Format V=800/>"));
    EXPECT_EQ(ArgAfter(MailArgs(), "--attach"), source);
    EXPECT_TRUE(ArgAfter(MailArgs(), "--body").contains("\"Brief.kestodoc\""));
    EXPECT_EQ(Editor()->LastFileName(), source);

    // An opened RTF file stays RTF when the mail saves into it.
    const QString rtf = OpenWith("Brief.rtf", "Liebe Eltern\\par");
    Window->mnuTextEMailAttachmentClick();
    EXPECT_TRUE(ReadFile(rtf).startsWith("{\\rtf1"));
    EXPECT_EQ(ArgAfter(MailArgs(), "--attach"), rtf);

    // A save that fails sends nothing.
    QFile::remove(MailArgsFile);
    Editor()->BeforeOverwriteFile = [](TWPCustomRtfEdit*, const QString&, const QString&,
                                       TWPCustomRtfEdit::TWPSaveToFileState,
                                       bool& abort) { abort = true; };
    Window->mnuTextEMailAttachmentClick();
    EXPECT_EQ(Ui.Plain, QStringList{QStringLiteral("Fehler beim Speichern der Datei")});
    EXPECT_TRUE(MailArgs().isEmpty());
}

TEST_F(MainWindowExportTest, PdfMailWritesThePdfBesideTheDocumentOrInTheTemporaryFolder) {
    Ui.YesNoAnswer = false;
    OpenUnsaved("Liebe Eltern\\par");
    Window->mnuPDFEMailAttachmentClick();
    EXPECT_EQ(Ui.Questions,
              QStringList{QStringLiteral("Möchten Sie den Text in eine PDF-Datei umwandeln und "
                                         "diese als E-Mail-Anlage verschicken ?\n\nAuf dem "
                                         "Computer müssen ein Internetzugang und ein "
                                         "Standard-E-Mail-Programm vorhanden sein.")});
    EXPECT_EQ(Ui.YesNoCaptions, QStringList{QStringLiteral("Kesto Text")});
    EXPECT_TRUE(MailArgs().isEmpty());

    Ui.YesNoAnswer = true;
    Window->mnuPDFEMailAttachmentClick();
    const QString temp = QDir(KtProg()->TMPDir()).filePath("KestoText.pdf");
    EXPECT_TRUE(PdfChecks(temp));
    EXPECT_EQ(ArgAfter(MailArgs(), "--attach"), temp);
    EXPECT_TRUE(ArgAfter(MailArgs(), "--body")
                    .startsWith("Hier kommt ein PDF-Dokument.\r\nIn der Anlage zu dieser E-Mail "
                                "finden Sie die Datei \"KestoText.pdf\"\r\n"));

    // A saved document: its name with ".pdf" beside it, an older PDF replaced.
    const QString source = OpenWith("Brief.kestodoc", "Liebe Eltern\\par");
    const QString pdf = QFileInfo(source).absolutePath() + QStringLiteral("/Brief.pdf");
    WriteFile(pdf, "alt");
    Window->mnuPDFEMailAttachmentClick();
    EXPECT_TRUE(PdfChecks(pdf));
    EXPECT_EQ(ArgAfter(MailArgs(), "--attach"), pdf);
    EXPECT_EQ(Editor()->LastFileName(), source);
    // The mail's PDF is not opened.
    EXPECT_TRUE(Launched.isEmpty());

    // Its exporter keeps link underlines out of it and asks for exact text.
    UseRecordingExporter();
    Window->mnuPDFEMailAttachmentClick();
    EXPECT_FALSE(Log.At.AutoLaunch);
    EXPECT_EQ(Log.At.Modes,
              (TWPDevModes{wpClipRectSupport, wpArabicAlwaysAsOutline, wpExactTextPositioning,
                           wpDontAdjustTextSpacing, wpAlwaysHighResPDF}));
}

TEST_F(MainWindowExportTest, PdfMailSendsNothingWithoutAWrittenPdf) {
    const QString source = OpenWith("Brief.kestodoc", kThreePages);
    Ui.YesNoAnswer = true;
    FailOnSecondPage();
    EXPECT_THROW(Window->mnuPDFEMailAttachmentClick(), std::runtime_error);
    EXPECT_TRUE(MailArgs().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(source).absolutePath() + "/Brief.pdf"));
    // Through the menu the error reaches the user, and nothing is sent.
    Menus().mnuPDFEMail->trigger();
    EXPECT_EQ(Ui.Errors, QStringList{QStringLiteral("Seite 2 kaputt")});
    EXPECT_TRUE(MailArgs().isEmpty());
}

// --- hostile cases ----------------------------------------------------------------

TEST_F(MainWindowExportTest, ExportIntoAFolderThatCannotBeWrittenSaysSoAndWritesNothing) {
    OpenWith("Brief.rtf", "Liebe Eltern\\par");
    WriteFile(Root() + QStringLiteral("/kein-ordner"), "eine Datei");
    const QString readOnly = Root() + QStringLiteral("/nur-lesen");
    QDir().mkpath(readOnly);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Each target with the reason the message gives after the file's name.
    std::vector<std::pair<QString, QString>> targets{
        {Root() + QStringLiteral("/kein-ordner/Brief.pdf"),
         QStringLiteral("\"%1/kein-ordner\" ist kein Ordner.").arg(Root())},
        {Root() + QStringLiteral("/fehlt/Brief.pdf"),
         QStringLiteral("Der Ordner \"%1/fehlt\" existiert nicht.").arg(Root())}};
    if (!QFile(readOnly + "/probe").open(QIODevice::WriteOnly)) // not as root
        targets.emplace_back(
            readOnly + QStringLiteral("/Brief.pdf"),
            QStringLiteral("Im Ordner \"%1\" darf nicht geschrieben werden.").arg(readOnly));
    QFile::remove(readOnly + "/probe");
    Editor()->SetModified(true);
    for (const auto& [target, reason] : targets) {
        SCOPED_TRACE(target.toStdString());
        Ui.Errors.clear();
        PdfSaveDialog() = [file = target](QWidget*, const QString&, const QString&) {
            return file;
        };
        Menus().mnuSavePDF->trigger();
        EXPECT_EQ(Ui.Errors,
                  QStringList{QStringLiteral("Die PDF-Datei \"%1\" kann nicht angelegt werden: %2")
                                  .arg(target, reason)});
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(Editor()->Modified());
    }
    EXPECT_TRUE(FilesIn(readOnly).isEmpty());
    EXPECT_TRUE(Launched.isEmpty());
    QFile::setPermissions(readOnly,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(MainWindowExportTest, MailProgramsThatAreMissingOrFailAndPathsThatLookLikeOptions) {
    // A document whose path has blanks, quotes and a leading "-".
    const QString source = OpenWith("-Brief \"neu\" 1.kestodoc", "Liebe Eltern\\par");
    Ui.YesNoAnswer = true;
    struct Case {
        const char* name;
        std::function<void()> setUp;
        QString error; // empty: none
    };
    const Case cases[] = {
        {"missing", [] { SetMailProgram(QStringLiteral("/gibt/es/nicht")); },
         QStringLiteral("Fehler beim Sendern der E-Mail (-1.")},
        {"failing", [this] { SetMailRecorder(3); },
         QStringLiteral("Fehler beim Sendern der E-Mail (3.")},
        {"working", [this] { SetMailRecorder(0); }, QString()},
    };
    const QString pdf = QFileInfo(source).absolutePath() + QStringLiteral("/-Brief \"neu\" 1.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        for (int kind = 0; kind < 2; ++kind) {
            Ui.Errors.clear();
            QFile::remove(MailArgsFile);
            if (kind == 0)
                Window->mnuTextEMailAttachmentClick();
            else
                Window->mnuPDFEMailAttachmentClick();
            EXPECT_EQ(Ui.Errors, c.error.isEmpty() ? QStringList() : QStringList{c.error});
            if (QString(c.name) != "missing") {
                // The path reaches the mail program as one argument, as it is.
                EXPECT_EQ(ArgAfter(MailArgs(), "--attach"), kind == 0 ? source : pdf);
            }
        }
        EXPECT_TRUE(PdfChecks(pdf));
        EXPECT_EQ(Editor()->LastFileName(), source);
    }
}

} // namespace
