/*
 * Drives a QPrinter, on a real printer or writing a PDF file, through the PrintDevice interface.
 * The QPrinter holds the page layout, the duplex mode and the title, and device modes are
 * translated to and from it on each call; only the tray number is kept here, in FSource. FCanvas
 * paints on the printer and also marks the job: it is set from BeginDoc to EndDoc, and the page
 * calls throw without it. Trays and duplex exist only for printers, so what a PDF device reports
 * as supported decides which changes SetDeviceMode accepts.
 */
#include "platform/print/qt_print_device.h"

#include "platform/graphics/painter_canvas.h"
#include "platform/numbers.h"
#include "platform/print/cups_input_slots.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

namespace kesto::platform {

namespace {

constexpr char kMsgCannotStart[] = "The printer cannot start the document.";
constexpr char kMsgCannotNewPage[] = "The printer cannot start a new page.";
constexpr char kMsgCannotEnd[] = "The printer cannot end the document.";

// The print engine's key for the options handed to CUPS with the job, as
// pairs of name and value. Qt's CUPS engine reads it; other engines ignore
// unknown keys.
const auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);
constexpr char kCupsMediaSource[] = "media-source";

// Rounds millimetres to whole tenths, 215.9 to 2159; int16_t holds lengths up to 3276.7 mm.
int16_t TenthMm(double millimetres) {
    return int16_t(RoundHalfEven(millimetres * 10.0));
}

} // namespace

QtPrintDevice::QtPrintDevice()
    : QtPrintDevice(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

QtPrintDevice::QtPrintDevice(std::unique_ptr<QPrinter> printer) : FPrinter(std::move(printer)) {
    // The engine places the page on the whole paper itself.
    FPrinter->setFullPage(true);
}

// The output settings are made before the device takes the printer over, and so before painting
// can begin. A dpi of 0 or less keeps the resolution QPrinter picks for HighResolution.
std::unique_ptr<QtPrintDevice> QtPrintDevice::ToPdfFile(const QString& fileName, int dpi) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(fileName);
    if (dpi > 0) printer->setResolution(dpi);
    return std::unique_ptr<QtPrintDevice>(new QtPrintDevice(std::move(printer)));
}

// Unlike EndDoc this does not look at the printer state, so an error while closing is not
// reported.
QtPrintDevice::~QtPrintDevice() {
    // A job still open is closed, so that a PDF file is complete.
    FCanvas.reset();
}

bool QtPrintDevice::IsPdf() const {
    return FPrinter->outputFormat() == QPrinter::PdfFormat;
}

// A PDF device has no printer name, so its output file stands for its identity.
QString QtPrintDevice::PrinterName() const {
    return IsPdf() ? FPrinter->outputFileName() : FPrinter->printerName();
}

bool QtPrintDevice::Printing() const {
    return FCanvas != nullptr;
}

QString QtPrintDevice::Title() const {
    return FPrinter->docName();
}

void QtPrintDevice::SetTitle(const QString& title) {
    FPrinter->setDocName(title);
}

int QtPrintDevice::Copies() const {
    return FPrinter->copyCount();
}

void QtPrintDevice::SetCopies(int copies) {
    FPrinter->setCopyCount(copies);
}

// Builds the mode from the printer's current layout. QPageSize is upright whatever the
// orientation, so A4 gives code 9 with 2100 by 2970 in landscape too.
DeviceMode QtPrintDevice::GetDeviceMode() const {
    DeviceMode m;
    const QPageLayout layout = FPrinter->pageLayout();
    const QPageSize size = layout.pageSize();
    m.PaperCode = size.id() == QPageSize::Custom ? PaperCodeUserDefined : int16_t(size.windowsId());
    const QSizeF mm = size.size(QPageSize::Millimeter);
    m.PaperWidth = TenthMm(mm.width());
    m.PaperLength = TenthMm(mm.height());
    m.Orientation =
        layout.orientation() == QPageLayout::Landscape ? OrientationLandscape : OrientationPortrait;
    switch (FPrinter->duplex()) {
    case QPrinter::DuplexLongSide:
        m.Duplex = DuplexVertical;
        break;
    case QPrinter::DuplexShortSide:
        m.Duplex = DuplexHorizontal;
        break;
    default:
        m.Duplex = DuplexSimplex;
        break;
    }
    // The tray comes from the last SetDeviceMode that took one, not from the printer.
    m.DefaultSource = FSource;
    m.Supported = {dmfPaperCode, dmfPaperWidth, dmfPaperLength, dmfOrientation};
    if (!IsPdf()) {
        const QPrinterInfo info(*FPrinter);
        const QList<QPrinter::DuplexMode> modes = info.supportedDuplexModes();
        if (modes.contains(QPrinter::DuplexLongSide) || modes.contains(QPrinter::DuplexShortSide))
            m.Supported.insert(dmfDuplex);
        m.Supported.insert(dmfDefaultSource);
    }
    return m;
}

// Starts from the mode in force and overlays the flagged fields, so that a change of one field
// rebuilds the layout with the others as they were. Flagged fields the device does not support are
// dropped without an error.
void QtPrintDevice::SetDeviceMode(const DeviceMode& mode) {
    DeviceMode m = GetDeviceMode();
    const DeviceModeFields take = mode.Changed & m.Supported;
    if (take.contains(dmfPaperCode)) m.PaperCode = mode.PaperCode;
    if (take.contains(dmfPaperWidth)) m.PaperWidth = mode.PaperWidth;
    if (take.contains(dmfPaperLength)) m.PaperLength = mode.PaperLength;
    if (take.contains(dmfOrientation)) m.Orientation = mode.Orientation;
    // Size and orientation are set together in one QPageLayout, so a change to any of the four
    // rebuilds it.
    const bool paper = take.contains(dmfPaperCode) || take.contains(dmfPaperWidth) ||
                       take.contains(dmfPaperLength) || take.contains(dmfOrientation);
    if (paper) {
        // A stock code names its size; the user-defined code and codes Qt
        // does not know take the width and length given.
        const QPageSize::PageSizeId id = m.PaperCode == PaperCodeUserDefined
                                             ? QPageSize::Custom
                                             : QPageSize::id(int(m.PaperCode));
        // While the code in force is one Qt knows, a new width or length alone has no effect;
        // PaperCodeUserDefined must be in force or flagged with them. ExactMatch keeps Qt from
        // taking a size a few points off a stock one for that stock size.
        const QPageSize size =
            id != QPageSize::Custom
                ? QPageSize(id)
                : QPageSize(QSizeF(m.PaperWidth / 10.0, m.PaperLength / 10.0),
                            QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        const QPageLayout layout(size,
                                 m.Orientation == OrientationLandscape ? QPageLayout::Landscape
                                                                       : QPageLayout::Portrait,
                                 QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        // Qt takes a new layout for the next page it starts.
        FPrinter->setPageLayout(layout);
    }
    if (take.contains(dmfDuplex)) {
        // Any value other than the two flipped modes prints one-sided.
        FPrinter->setDuplex(mode.Duplex == DuplexVertical     ? QPrinter::DuplexLongSide
                            : mode.Duplex == DuplexHorizontal ? QPrinter::DuplexShortSide
                                                              : QPrinter::DuplexNone);
    }
    if (take.contains(dmfDefaultSource)) {
        FSource = mode.DefaultSource;
        // The tray goes to CUPS by its name; number 0 leaves the choice to
        // the printer.
        QStringList options = FPrinter->printEngine()->property(kCupsOptionsKey).toStringList();
        // Removes an earlier tray choice, so that at most one remains. Names sit at even positions
        // and the loop moves by pairs, so a value is never mistaken for a name. After a removal i
        // stays, because the next pair has moved into its place: with the tray pair at 2, the pair
        // from 4 is looked at next, again at 2.
        for (qsizetype i = 0; i + 1 < options.size();) {
            if (options[i] == QLatin1String(kCupsMediaSource))
                options.remove(i, 2);
            else
                i += 2;
        }
        // A number that matches no bin adds no option, just as 0 does, though FSource still keeps
        // it.
        for (const PaperBin& bin : Bins())
            if (bin.Number == FSource) options << QString::fromLatin1(kCupsMediaSource) << bin.Name;
        // The list edited above is a copy, so it has to be written back to reach the engine.
        FPrinter->printEngine()->setProperty(kCupsOptionsKey, options);
    }
}

std::vector<PaperInfo> QtPrintDevice::Papers() const {
    std::vector<PaperInfo> out;
    if (IsPdf()) return out;
    const QPrinterInfo info(*FPrinter);
    for (const QPageSize& size : info.supportedPageSizes()) {
        PaperInfo p;
        // Uses the same code mapping as GetDeviceMode, so a paper's code can be compared with the
        // mode in force.
        p.Code = size.id() == QPageSize::Custom ? PaperCodeUserDefined : int16_t(size.windowsId());
        const QSizeF mm = size.size(QPageSize::Millimeter);
        p.Size = QSize(TenthMm(mm.width()), TenthMm(mm.height()));
        p.Name = size.name();
        out.push_back(p);
    }
    return out;
}

// Numbers are positions in the CUPS list counted from 1, since 0 means the printer's choice: the
// second slot listed is number 2. A number therefore holds only for this printer and this order of
// its slots.
std::vector<PaperBin> QtPrintDevice::Bins() const {
    std::vector<PaperBin> out;
    if (IsPdf()) return out;
    const QStringList names = CupsInputSlots(FPrinter->printerName());
    for (qsizetype i = 0; i < names.size(); ++i)
        out.push_back({names[i], int16_t(i + 1)});
    return out;
}

int QtPrintDevice::DpiX() const {
    return FPrinter->resolution();
}

int QtPrintDevice::DpiY() const {
    return FPrinter->resolution();
}

// Measures the full paper rather than the printable area, and follows the orientation, so
// landscape swaps width and height.
QSize QtPrintDevice::PhysicalSize() const {
    return FPrinter->pageLayout().fullRectPixels(FPrinter->resolution()).size();
}

// The canvas stays local until the printer is seen to be active. If the start fails, the throw
// destroys it and FCanvas remains empty, so Printing() is still false.
void QtPrintDevice::BeginDoc() {
    if (FCanvas) throw EPrintDeviceError(QString::fromLatin1(kMsgCannotStart));
    auto canvas = std::make_unique<PainterCanvas>(*FPrinter, IsPdf() ? CanvasOutput::Pdf
                                                                     : CanvasOutput::Printer);
    if (FPrinter->printerState() != QPrinter::Active)
        throw EPrintDeviceError(QString::fromLatin1(kMsgCannotStart));
    FCanvas = std::move(canvas);
}

// A refused page leaves FCanvas set: the job is still open and has to be closed with EndDoc or by
// destroying the device.
void QtPrintDevice::NewPage() {
    if (!FCanvas) throw EPrintDeviceError(QString::fromLatin1(kMsgNoJob));
    if (!FCanvas->newPage()) throw EPrintDeviceError(QString::fromLatin1(kMsgCannotNewPage));
}

void QtPrintDevice::EndDoc() {
    if (!FCanvas) throw EPrintDeviceError(QString::fromLatin1(kMsgNoJob));
    // The canvas goes before the state is checked, so that errors from finishing the output are
    // seen. The job counts as closed even when this throws.
    FCanvas.reset();
    if (FPrinter->printerState() == QPrinter::Error)
        throw EPrintDeviceError(QString::fromLatin1(kMsgCannotEnd));
}

// The device owns the canvas; the pointer is no longer valid after EndDoc.
Canvas* QtPrintDevice::PageCanvas() {
    return FCanvas.get();
}

} // namespace kesto::platform
