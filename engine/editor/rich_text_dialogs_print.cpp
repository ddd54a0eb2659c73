// The print dialogs of the rich-text component: printing with a choice of
// pages, copies and the selection, and the page set-up of the printer,
// whose paper and orientation then become the text's.
//
// The dialogs work on a QPrinter. The global printer of a run is a QPrinter
// (CUPS or a PDF file), whose own settings the dialogs edit; a printer of
// another kind (the recording one of the tests) is shown through a scratch
// QPrinter whose choices are read back.
#include "engine/editor/rich_text.h"

#include "engine/document/block_contents.h"
#include "engine/document/document_collection.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/document/special_text_attr.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_engine_edit.h"
#include "platform/numbers.h"
#include "platform/print/print_device.h"
#include "platform/print/qt_print_device.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>

#include <algorithm>
#include <cstdlib>

namespace verbora {

using kesto::platform::PrintDevice;

namespace {

// Separates the number of copies from the pages in a preset range.
constexpr char16_t kCopiesMark = u'*';
constexpr char16_t kRangeMark = u'-';

// The printer a dialog edits: the device's own, or a scratch one.
struct DialogPrinter {
    explicit DialogPrinter(PrintDevice& device)
        : qt(dynamic_cast<kesto::platform::QtPrintDevice*>(&device)) {
        if (!qt) scratch = std::make_unique<QPrinter>();
    }
    QPrinter& Printer() { return qt ? qt->Printer() : *scratch; }
    kesto::platform::QtPrintDevice* qt;
    std::unique_ptr<QPrinter> scratch;
};

// The physical page of a device in twips.
int32_t PhysicalWidthTw(const PrintDevice& d) {
    return kesto::platform::MulDiv(d.PhysicalSize().width(), 1440, std::max(d.DpiX(), 1));
}
int32_t PhysicalHeightTw(const PrintDevice& d) {
    return kesto::platform::MulDiv(d.PhysicalSize().height(), 1440, std::max(d.DpiY(), 1));
}
bool DeviceLandscape(const PrintDevice& d) {
    return d.Orientation() == kesto::platform::OrientationLandscape;
}

// The field markers of a document, hidden for printing and shown again.
class MarkersHidden {
public:
    MarkersHidden() = default;
    MarkersHidden(const MarkersHidden&) = delete;
    MarkersHidden& operator=(const MarkersHidden&) = delete;
    ~MarkersHidden() { Show(); }
    // True when markers that were shown are hidden now.
    bool Hide(TWPCustomRtfEdit* editor) {
        TWPRTFDataCollectionBase* doc = editor->GetRTData();
        TCharacterAttr* markers = doc ? doc->SpecialTextAttr(wpInsertpoints) : nullptr;
        if (!markers || markers->Hidden()) return false;
        markers->SetHidden(true);
        FEditor = editor;
        FMarkers = markers;
        editor->ReformatAll(false, false);
        return true;
    }
    void Show() {
        if (!FMarkers) return;
        FMarkers->SetHidden(false);
        FMarkers = nullptr;
        FEditor->ReformatAll(false, false);
    }

private:
    TWPCustomRtfEdit* FEditor = nullptr;
    TCharacterAttr* FMarkers = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------

bool TWPCustomRichText::PrintDialog(const QString& PageRange) {
    if (WPNoPrinterInstalled() || !Memo()->HasData()) return false;
    TWPRTFDataCollectionBase* doc = GetRTData();
    TWPPrintParameter* pp = PrintParameter();
    if (!doc || !pp) return false;
    PrintDevice& device = kesto::platform::GlobalPrintDevice();
    DialogPrinter dialogPrinter(device);
    QPrinter& printer = dialogPrinter.Printer();

    // Undone in reverse order on every way out: the dynamic editor goes
    // first, then the markers come back, then word wrap.
    const bool unwrap = WordWrap();
    const auto rewrap = qScopeGuard([&] {
        if (!unwrap) return;
        SetWordWrap(true);
        ReformatAll(false, false);
    });
    if (unwrap) {
        SetWordWrap(false);
        ReformatAll(false, false);
    }
    MarkersHidden markers;
    std::unique_ptr<TWPCustomRtfEdit> dynamicEditor;
    const bool hideMarkers = pp->PrintOptions().contains(wpAlwaysHideFieldmarkers);

    QPrintDialog dialog(&printer, IsDynamic() ? nullptr : this);
    const bool offerSelection =
        IsSelected() && !pp->PrintOptions().contains(wpDontAllowSelectionPrinting);
    if (!offerSelection && hideMarkers) markers.Hide(this);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, offerSelection);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);

    // All pages, one copy, collated, unless the preset says otherwise.
    const int32_t pages = std::max(1, PageCount());
    int32_t fromPage = 1, toPage = pages, copies = 1;
    QPrinter::PrintRange range = QPrinter::AllPages;
    const qsizetype star = PageRange.indexOf(kCopiesMark);
    const QString pagesText = star >= 0 ? PageRange.left(star) : PageRange;
    if (star >= 0) {
        bool ok = false;
        const int n = PageRange.mid(star + 1).trimmed().toInt(&ok);
        if (ok && n > 0) copies = n;
    }
    if (const qsizetype dash = pagesText.indexOf(kRangeMark); dash >= 0) {
        bool ok = false;
        int n = pagesText.left(dash).trimmed().toInt(&ok);
        if (ok) fromPage = n;
        n = pagesText.mid(dash + 1).trimmed().toInt(&ok);
        if (ok) toPage = n;
        range = QPrinter::PageRange;
    }
    dialog.setMinMax(1, std::max(pages, toPage));
    printer.setPrintRange(range);
    printer.setFromTo(fromPage, toPage);
    printer.setCopyCount(copies);
    printer.setCollateCopies(true);

    UpdatePrinterProperties(&device, 0);
    if (doc->_LastReformatWasSpeedReformat) ReformatAll(false, false);

    if (dialog.exec() != QDialog::Accepted) return false;

    TWPCustomRtfEdit* printing = this;
    if (printer.printRange() == QPrinter::Selection && IsSelected()) {
        // The selection is printed as a text of its own, in a hidden editor.
        dynamicEditor = CreateDynamic();
        QByteArray text;
        {
            QBuffer out(&text);
            out.open(QIODevice::WriteOnly);
            SaveSelectionToStream(&out, QString::fromLatin1(WPNativeFormatName));
        }
        dynamicEditor->LoadFromString(text, QString::fromLatin1(WPNativeFormatName), true);
        dynamicEditor->AssignPrintProperties(this);
        if (hideMarkers)
            if (TWPRTFDataCollectionBase* d = dynamicEditor->GetRTData())
                if (TCharacterAttr* m = d->SpecialTextAttr(wpInsertpoints)) m->SetHidden(true);
        dynamicEditor->ReformatAll(false, false);
        printing = dynamicEditor.get();
    } else if (hideMarkers) {
        markers.Hide(this);
    }

    // The page as the printer has it, unless it clearly is another paper
    // of the same orientation.
    if (TTextHeader* header = printing->Header()) {
        const int32_t pw = PhysicalWidthTw(device), ph = PhysicalHeightTw(device);
        const bool landscape = DeviceLandscape(device);
        const bool otherPaper =
            std::abs(header->PageWidth() - pw) > 1 && std::abs(header->PageHeight() - ph) > 1;
        if (!(otherPaper && header->Landscape() == landscape)) {
            header->SetLandscape(landscape);
            header->SetPageWidth(pw);
            header->SetPageHeight(ph);
            printing->ReformatAll(false, false);
        }
    }
    if (printing == this) {
        Repaint();
        SetFocusValues(true);
    }

    if (printer.printRange() == QPrinter::PageRange) {
        fromPage = printer.fromPage();
        toPage = printer.toPage();
    } else {
        fromPage = 1;
        toPage = printing->PageCount();
    }
    copies = std::max(1, printer.copyCount());
    const bool collate = printer.collateCopies();
    // Collated copies are printed one after the other in one job; else the
    // printer makes the copies of each page.
    device.SetCopies(collate ? 1 : copies);
    const int32_t runs = collate ? copies : 1;
    bool printed = false;
    const bool begun = printing->BeginPrint(pp->PrintTitle(), 0, &device);
    const auto close = qScopeGuard([&] {
        if (begun) printing->EndPrint(&device);
    });
    for (int32_t i = 0; i < runs; ++i)
        printed = printing->PrintPages(fromPage, toPage, &device) || printed;
    return printed;
}

// ---------------------------------------------------------------------------
// Printer set-up
// ---------------------------------------------------------------------------

bool TWPCustomRichText::PrinterSetup() {
    if (WPNoPrinterInstalled() || !Memo()->HasData()) return false;
    PrintDevice& device = kesto::platform::GlobalPrintDevice();
    if (TTextHeader* header = Header())
        UpdatePrinterProperties(&device, 0, header->PageWidth(), header->PageHeight());
    DialogPrinter dialogPrinter(device);
    QPrinter& printer = dialogPrinter.Printer();
    if (!dialogPrinter.qt) {
        // The scratch printer starts from the device's paper.
        const kesto::platform::DeviceMode mode = device.GetDeviceMode();
        const bool landscape = mode.Orientation == kesto::platform::OrientationLandscape;
        if (mode.PaperWidth > 0 && mode.PaperLength > 0)
            printer.setPageSize(QPageSize(QSizeF(mode.PaperWidth / 10.0, mode.PaperLength / 10.0),
                                          QPageSize::Millimeter));
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    QPageSetupDialog dialog(&printer, IsDynamic() ? nullptr : this);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (!dialogPrinter.qt) {
        // The choice goes to the device.
        kesto::platform::DeviceMode mode = device.GetDeviceMode();
        const QSizeF mm = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
        mode.PaperCode = kesto::platform::PaperCodeUserDefined;
        mode.PaperWidth = int16_t(kesto::platform::RoundHalfEven(mm.width() * 10));
        mode.PaperLength = int16_t(kesto::platform::RoundHalfEven(mm.height() * 10));
        mode.Orientation = printer.pageLayout().orientation() == QPageLayout::Landscape
                               ? kesto::platform::OrientationLandscape
                               : kesto::platform::OrientationPortrait;
        mode.Changed = {kesto::platform::dmfPaperCode, kesto::platform::dmfPaperWidth,
                        kesto::platform::dmfPaperLength, kesto::platform::dmfOrientation};
        device.SetDeviceMode(mode);
    }
    ReadPrinterProperties(nullptr);
    return true;
}

void TWPCustomRichText::ReadPrinterProperties(PrintDevice* aPrinter) {
    if (WPNoPrinterInstalled() || !Memo()->HasData()) return;
    PrintDevice& device = aPrinter ? *aPrinter : kesto::platform::GlobalPrintDevice();
    TTextHeader* header = Header();
    if (!header) return;
    header->SetLandscape(DeviceLandscape(device));
    header->SetPageWidth(PhysicalWidthTw(device));
    header->SetPageHeight(PhysicalHeightTw(device));
    // The pages are laid out anew on the new paper.
    DelayedReformat();
    if (isVisible()) {
        Invalidate();
        SetFocusValues(true);
    }
}

} // namespace verbora
