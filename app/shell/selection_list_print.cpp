/*
 * Lays out a list report in an editor that is not shown itself, displays its pages in a preview
 * and prints them or writes them as a PDF. LayOut fills the report and resets the page state; the
 * preview then paints from the report's document. Deleting a page leaves the document alone: its
 * page number goes into a set, and DropDeletedPages takes the pages in that set out of the page
 * lists of report and preview. This runs before each paint, print and export, because a new layout
 * can bring the pages back.
 */
#include "app/shell/selection_list_print.h"

#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"
#include "app/shell/main_window_export.h"
#include "app/shell/selection_list_report.h"
#include "engine/document/print_parameter.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/preview.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/merge/pdf_export.h"
#include "platform/graphics/canvas.h"
#include "platform/print/print_device.h"
#include "platform/print/qt_print_device.h"
#include "platform/sql_connection.h"
#include "platform/widgets/message_box.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace kesto {

using namespace verbora;

namespace {

const QString kCaption = QStringLiteral(" Druckvorschau");
const QString kPrint = QStringLiteral("Drucken");
const QString kPdf = QStringLiteral("PDF");
const QString kClose = QStringLiteral(" Schließen");
const QString kZoom100 = QStringLiteral("Zoom 100%");
const QString kZoomWidth = QStringLiteral("Zoom Seitenbreite");
const QString kZoomPage = QStringLiteral("Zoom ganze Seite");
const QString kDeletePage = QStringLiteral("aktuelle Seite löschen");

// The zoom buttons keep to the right edge of the top panel.
constexpr int kZoomRightMargin = 5;
// Also the gap between the buttons at the left.
constexpr int kZoomGap = 2;
// The frame of the active page, in twips of the page.
constexpr int32_t kFrameWidth = 45;

const QColor kFrameOnePage(0x00, 0x00, 0x80); // navy
const QColor kFrameManyPages(0xFF, 0x00, 0x00);

// The preview of the report: before it paints, the report's deleted pages
// are taken out of the page lists again, in case a layout brought them
// back.
class ReportPreview : public TWPPreview {
public:
    using TWPPreview::TWPPreview;
    // May be empty; painting then goes straight to the base class.
    std::function<void()> BeforePaint;
    void Paint(kesto::platform::Canvas* canvas) override {
        if (BeforePaint) BeforePaint();
        TWPPreview::Paint(canvas);
    }
};

// Falls back to the home directory both without a program object and when its folder is empty.
QString DocumentsFolder() {
    const TKtProg* prog = KtProg();
    const QString folder = prog ? prog->ADir() : QString();
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QString ProgramName() {
    const TKtProg* prog = KtProg();
    return prog ? prog->PName : TKtProg::kDefaultPName;
}

} // namespace

// The public form uses the default list settings; a derived preview passes its own through the
// protected constructor.
TfrmKtAuswahldatenDBPrint::TfrmKtAuswahldatenDBPrint(QWidget* parent)
    : TfrmKtAuswahldatenDBPrint(parent, TListSettings()) {}

TfrmKtAuswahldatenDBPrint::TfrmKtAuswahldatenDBPrint(QWidget* parent, TListSettings settings)
    : QDialog(parent), FSettings(std::move(settings)), FReport(TWPCustomRtfEdit::CreateDynamic()) {
    setWindowTitle(kCaption);
    resize(820, 900);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FTop = new QWidget(this);
    FTop->setFixedHeight(34);
    FPrint = new QPushButton(kPrint, FTop);
    FPdf = new QPushButton(kPdf, FTop);
    FClose = new QPushButton(kClose, FTop);
    // The panel has no layout, so x runs along by hand. With widths of 80, 50 and 90 the buttons
    // sit at 5, 87 and 139, and x ends at 231, where the minimum width is counted from.
    int x = 5;
    for (QPushButton* b : {FPrint, FPdf, FClose}) {
        // In a dialog, push buttons are auto-default from the start, and Enter would press one of
        // them.
        b->setAutoDefault(false);
        b->adjustSize();
        b->move(x, 4);
        x += b->width() + kZoomGap;
    }
    const QString zoom[3] = {kZoom100, kZoomWidth, kZoomPage};
    for (int i = 0; i < 3; ++i) {
        FZoom[i] = new QPushButton(zoom[i], FTop);
        FZoom[i]->setAutoDefault(false);
        FZoom[i]->adjustSize();
    }
    // The panel is a plain QWidget, so the form learns of its resizes through eventFilter.
    FTop->installEventFilter(this);
    layout->addWidget(FTop);

    auto* preview = new ReportPreview(this);
    FPreview = preview;
    FPreview->SetLayoutMode(wplayFullLayout);
    FPreview->SetROReriRoru(FReport.get());
    preview->BeforePaint = [this] { DropDeletedPages(); };
    // The active page gets its frame in the preview only.
    FPreview->Memo()->OnPaintWatermark =
        [this](void*, TWPRTFEngineBasis*, kesto::platform::Canvas* canvas, const QRect& page,
               int32_t paintPage, int32_t, QObject*, int32_t, int32_t, float, TWPPaintModes modes) {
            if (!canvas || paintPage != FActivePage || !modes.contains(wppInPaintDesktop)) return;
            const QColor c = ActiveFrameColor();
            const int w = kFrameWidth;
            canvas->fillRect(QRect(page.left(), page.top(), page.width(), w), c);
            // QRect::bottom() is the last row inside the page, hence the + 1: with top 0 and
            // height 1000 it is 999, and the strip covers rows 955 to 999. The same holds for
            // right().
            canvas->fillRect(QRect(page.left(), page.bottom() - w + 1, page.width(), w), c);
            canvas->fillRect(QRect(page.left(), page.top(), w, page.height()), c);
            canvas->fillRect(QRect(page.right() - w + 1, page.top(), w, page.height()), c);
        };
    FPreview->OnClickPage = [this](TWPCustomRtfEdit*, int32_t page) {
        if (page >= 0) SetActivePage(page);
    };
    FDeletePage = new QAction(kDeletePage, FPreview);
    FPreview->setContextMenuPolicy(Qt::ActionsContextMenu);
    FPreview->addAction(FDeletePage);
    layout->addWidget(FPreview, 1);

    FStatus = new QStatusBar(this);
    FPanel0 = new QLabel(FStatus);
    FPanel1 = new QLabel(FStatus);
    FStatus->addWidget(FPanel0, 1);
    FStatus->addWidget(FPanel1, 1);
    FStatus->setSizeGripEnabled(false);
    layout->addWidget(FStatus);

    connect(FPrint, &QPushButton::clicked, this, [this] { PrintReport(); });
    connect(FPdf, &QPushButton::clicked, this, [this] { ExportPdf(); });
    connect(FClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(FZoom[0], &QPushButton::clicked, this, [this] {
        FPreview->SetAutoZoom(wpAutoZoomOff);
        FPreview->SetZooming(100);
    });
    connect(FZoom[1], &QPushButton::clicked, this,
            [this] { FPreview->SetAutoZoom(wpAutoZoomWidth); });
    connect(FZoom[2], &QPushButton::clicked, this,
            [this] { FPreview->SetAutoZoom(wpAutoZoomFullPage); });
    connect(FDeletePage, &QAction::triggered, this, [this] { DeleteActivePage(); });
    // Narrower, the zoom buttons would cover the others.
    int needed = x + kZoomRightMargin;
    // Continuing the example with zoom buttons of 70, 110 and 100: 231 + 5 + 72 + 112 + 102 = 522.
    for (QPushButton* b : FZoom)
        needed += b->width() + kZoomGap;
    setMinimumWidth(needed);
    // Called directly and not through PlaceTopControls, since a virtual call in a constructor does
    // not reach the override of a derived class.
    PlaceZoomButtons();
}

// FReport is a member and is destroyed before the QDialog base deletes its child widgets, so the
// preview outlives the report for a moment.
TfrmKtAuswahldatenDBPrint::~TfrmKtAuswahldatenDBPrint() {
    // The preview works on the report's document: it lets go first.
    FPreview->SetROReriRoru(nullptr);
}

// Reads the rows up to the end. Preparing again from the same query without rewinding it gives a
// report with no rows.
void TfrmKtAuswahldatenDBPrint::Prepare(platform::SqlQuery& ADataSet) {
    LayOut([&ADataSet](TWPCustomRtfEdit& report) {
        return LayOutAuswahldatenReport(ADataSet, report);
    });
}

void TfrmKtAuswahldatenDBPrint::LayOut(const std::function<int32_t(TWPCustomRtfEdit&)>& layOut) {
    TWaitCursor wait;
    // The deleted numbers belong to the previous layout; kept, they would take pages out of the
    // new one. They are cleared before the layout, as is the active page.
    FDeleted.clear();
    FActivePage = 0;
    if (layOut) {
        FRecords = layOut(*FReport);
    } else {
        FReport->Clear();
        FReport->ReformatAll(true, false);
        FRecords = 0;
    }
    FReport->Memo()->InitializePaintPages();
    FReport->Memo()->ReorderPaintPages();
    FPreview->Refresh();
    if (TKtProg* prog = KtProg()) prog->HideWaitInfo();
    UpdateStatus();
}

int TfrmKtAuswahldatenDBPrint::execute(platform::SqlQuery& ADataSet) {
    Prepare(ADataSet);
    // The dialog's result is dropped: printing, exporting and closing all end in 0.
    exec();
    return 0;
}

int32_t TfrmKtAuswahldatenDBPrint::PageCount() const {
    return FReport->Memo()->PaintPageCount();
}

void TfrmKtAuswahldatenDBPrint::SetActivePage(int32_t page) {
    if (page < 0 || page >= PageCount() || page == FActivePage) return;
    FActivePage = page;
    // The frame moves to another page, so the buffered picture is marked invalid before the
    // repaint is asked for.
    FPreview->Memo()->_DBufferIsValid = false;
    FPreview->Invalidate();
}

// Follows the same condition as the delete action: red while a page can be deleted, navy for the
// last one. Going from two pages to one changes the colour.
QColor TfrmKtAuswahldatenDBPrint::ActiveFrameColor() const {
    return PageCount() > 1 ? kFrameManyPages : kFrameOnePage;
}

void TfrmKtAuswahldatenDBPrint::DropDeletedPages(TWPRTFEnginePaint* memo) {
    if (FDeleted.empty()) return;
    auto& pages = memo->_PaintPages;
    // Pages are matched by their report number, not by their place in the list. With pages 1 to 5
    // and 2 deleted, the list is 1, 3, 4, 5; the page at index 1 is now number 3, and deleting it
    // adds 3 to the set.
    const auto gone = std::remove_if(pages.begin(), pages.end(), [this](const auto& p) {
        return FDeleted.count(p.RTFPageNr) > 0;
    });
    if (gone == pages.end()) return;
    pages.erase(gone, pages.end());
    memo->ReorderPaintPages();
}

void TfrmKtAuswahldatenDBPrint::DropDeletedPages() {
    // The report comes first because PageCount() reads its list and is what the preview is
    // compared with below.
    DropDeletedPages(FReport->Memo());
    // The preview rebuilds its list when it counts other pages than the
    // report; then it is taken down to the report's pages as well.
    if (FPreview->Memo()->PaintPageCount() != PageCount()) FPreview->Refresh();
    DropDeletedPages(FPreview->Memo());
}

void TfrmKtAuswahldatenDBPrint::DeleteActivePage() {
    if (PageCount() <= 1) return;
    TWPRTFEnginePaintPages page;
    // Report numbers start at 1; a page without such a number cannot be remembered in FDeleted and
    // is left in.
    if (!FReport->Memo()->GetPaintPage(FActivePage, page) || page.RTFPageNr <= 0) return;
    FDeleted.insert(page.RTFPageNr);
    DropDeletedPages();
    // The index stays, so the following page becomes active. After the last of three pages (index
    // 2) is deleted, min(2, 1) moves to the new last one.
    FActivePage = std::min(FActivePage, PageCount() - 1);
    FPreview->Memo()->_DBufferIsValid = false;
    FPreview->Invalidate();
    UpdateStatus();
}

void TfrmKtAuswahldatenDBPrint::UpdateStatus() {
    FPanel0->clear();
    // The number of rows from the last layout; deleting pages does not lower it.
    FPanel1->setText(QString::number(FRecords) + FSettings.CountSuffix);
    FDeletePage->setEnabled(PageCount() > 1);
}

bool TfrmKtAuswahldatenDBPrint::PrintReport() {
    if (WPNoPrinterInstalled()) return false;
    platform::PrintDevice& device = platform::GlobalPrintDevice();
    auto* qt = dynamic_cast<platform::QtPrintDevice*>(&device);
    std::unique_ptr<QPrinter> scratch;
    // Another kind of device has no QPrinter for the dialog; the scratch one then serves to carry
    // the page range.
    if (!qt) scratch = std::make_unique<QPrinter>();
    QPrinter& printer = qt ? qt->Printer() : *scratch;
    // Before counting, so that the dialog's limits fit the pages that are left.
    DropDeletedPages();
    const int32_t pages = PageCount();
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setMinMax(1, std::max(1, pages));
    // The device's printer is shared and may still hold the range of an earlier job. The lower
    // limit of 1 keeps the range valid for an empty report.
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(1, std::max(1, pages));
    if (dialog.exec() != QDialog::Accepted) return false;
    int32_t from = 1, to = pages;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    FReport->PrintParameter()->SetPrintTitle(FSettings.PdfTitle);
    bool printed = false;
    try {
        TWaitCursor wait;
        printed = FReport->PrintPages(from, to, &device);
    } catch (const std::exception& e) {
        // The preview stays open to try again.
        platform::ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
    // Reached also when PrintPages answers false; an exception is what keeps the form open.
    accept();
    return printed;
}

bool TfrmKtAuswahldatenDBPrint::ExportPdf() {
    DropDeletedPages();
    const QString file = QDir(DocumentsFolder()).filePath(FSettings.PdfFile);
    QDir().mkpath(DocumentsFolder());
    // Asked only when the list's settings want it and the file exists. "No" leaves the file and
    // the preview as they are.
    if (FSettings.AskBeforeOverwrite && QFileInfo::exists(file) &&
        !platform::AskYesNo(ProgramName(), QStringLiteral("Die Datei \"%1\" ist bereits "
                                                          "vorhanden.\n\nSoll sie "
                                                          "überschrieben werden?")
                                               .arg(QDir::toNativeSeparators(file))))
        return false;
    std::unique_ptr<TWPCustomPDFExport> pdf = PdfExporterFactory()();
    pdf->Filename = file;
    pdf->AutoLaunch = true;
    pdf->Info.Title = FSettings.PdfTitle;
    pdf->Info.Subject.clear();
    pdf->Info.Author = kPdfAuthor;
    pdf->Info.Producer = ProgramName();
    // After the common fields, so that an override can change them, and before the first page is
    // painted.
    ConfigurePdf(*pdf);
    try {
        TWaitCursor wait;
        // A failed export takes nothing of the file's name.
        PaintPdfPages(*FReport, *pdf);
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
    accept();
    return true;
}

void TfrmKtAuswahldatenDBPrint::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The keyboard then acts on the preview and not on a button of the top panel.
    FPreview->setFocus();
}

bool TfrmKtAuswahldatenDBPrint::eventFilter(QObject* watched, QEvent* e) {
    // Goes through the virtual method, so a derived form places its own controls too. The event
    // itself is passed on.
    if (watched == FTop && e->type() == QEvent::Resize) PlaceTopControls();
    return QDialog::eventFilter(watched, e);
}

int TfrmKtAuswahldatenDBPrint::ZoomLeft() const {
    return FZoom[0]->x();
}

// Qt's right() is the last pixel covered: a button at 139 with width 90 gives 228.
int TfrmKtAuswahldatenDBPrint::ButtonsRight() const {
    return FClose->geometry().right();
}

void TfrmKtAuswahldatenDBPrint::PlaceZoomButtons() {
    int right = FTop->width() - kZoomRightMargin;
    // From right to left. On a panel 820 wide, zoom buttons of 70, 110 and 100 land at 531, 603
    // and 715.
    for (int i = 2; i >= 0; --i) {
        right -= FZoom[i]->width();
        FZoom[i]->move(right, 4);
        right -= kZoomGap;
    }
}

} // namespace kesto
