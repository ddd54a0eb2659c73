/*
 * Plays a printer in memory: jobs, pages and calls are kept instead of printed. BeginDoc opens a
 * job with its first page, NewPage adds further ones and EndDoc closes it; each page gets its own
 * canvas, sized from the device mode in force at that moment. These calls enter themselves in the
 * list before any check, so a refused or failing one still shows there. FPrinting decides whether
 * they are allowed, and a refusal reaches the caller as EPrintDeviceError.
 */
#include "platform/print/recording_print_device.h"

namespace kesto::platform {

namespace {

constexpr char kMsgRecordedFailure[] = "The printer reported an error.";
constexpr char kMsgJobOpen[] = "Printing in progress";

// Tenths of a millimetre to pixels at dpi.
int TenthMmToPixels(int tenthMm, int dpi) {
    // An inch is 254 tenths of a millimetre; adding half of that rounds to the nearest pixel. 2100
    // at 600 dpi gives 1260127 / 254 = 4961. The product is taken in 64 bits so that it can't
    // overflow an int.
    return int((int64_t(tenthMm) * dpi + 127) / 254);
}

} // namespace

RecordingPrintDevice::RecordingPrintDevice(QString name, int dpi)
    : FName(std::move(name)), FDpi(dpi > 0 ? dpi : 600) {
    // A4 upright, tray of the printer's choice, no duplex unit.
    FMode.PaperCode = 9;
    FMode.PaperWidth = 2100;
    FMode.PaperLength = 2970;
    FMode.Supported = {dmfPaperCode, dmfPaperWidth, dmfPaperLength, dmfOrientation,
                       dmfDefaultSource};
}

void RecordingPrintDevice::SetTitle(const QString& title) {
    FTitle = title;
    FCalls.push_back(QStringLiteral("title ") + title);
}

void RecordingPrintDevice::SetCopies(int copies) {
    FCopies = copies;
    FCalls.push_back(QStringLiteral("copies %1").arg(copies));
}

DeviceMode RecordingPrintDevice::GetDeviceMode() const {
    DeviceMode m = FMode;
    // Nothing is marked as changed, so handing the result straight back to SetDeviceMode alters no
    // field; a caller marks the ones it sets.
    m.Changed = {};
    return m;
}

void RecordingPrintDevice::SetDeviceMode(const DeviceMode& mode) {
    // Fields the device doesn't support are dropped silently, but the logged bits below are those
    // the caller asked for, not those taken.
    const DeviceModeFields take = mode.Changed & FMode.Supported;
    if (take.contains(dmfPaperCode)) FMode.PaperCode = mode.PaperCode;
    if (take.contains(dmfPaperWidth)) FMode.PaperWidth = mode.PaperWidth;
    if (take.contains(dmfPaperLength)) FMode.PaperLength = mode.PaperLength;
    if (take.contains(dmfOrientation)) FMode.Orientation = mode.Orientation;
    if (take.contains(dmfDuplex)) FMode.Duplex = mode.Duplex;
    if (take.contains(dmfDefaultSource)) FMode.DefaultSource = mode.DefaultSource;
    FCalls.push_back(QStringLiteral("mode %1").arg(mode.Changed.bits()));
}

std::vector<PaperInfo> RecordingPrintDevice::Papers() const {
    ++FPaperReads;
    return FPapers;
}

// Withdrawing support keeps the current Duplex value and only stops later changes to it.
void RecordingPrintDevice::SetDuplexSupported(bool supported) {
    if (supported)
        FMode.Supported.insert(dmfDuplex);
    else
        FMode.Supported.erase(dmfDuplex);
}

QSize RecordingPrintDevice::PhysicalSize() const {
    QSize s(TenthMmToPixels(FMode.PaperWidth, FDpi), TenthMmToPixels(FMode.PaperLength, FDpi));
    // The stored paper size stays upright; only the result is turned. A4 at 600 dpi is 4961 x
    // 7016, in landscape 7016 x 4961.
    return FMode.Orientation == OrientationLandscape ? s.transposed() : s;
}

void RecordingPrintDevice::MaybeFail(Step step) {
    if (FFailStep != step) return;
    int& count = step == Step::BeginDoc  ? FBeginCount
                 : step == Step::NewPage ? FNewPageCount
                                         : FEndCount;
    // Only calls of the armed step are counted. With FFailAfter 1 the first call sees 0 and
    // passes, the second sees 1 and throws, as do those after it.
    if (count++ >= FFailAfter) throw EPrintDeviceError(QString::fromLatin1(kMsgRecordedFailure));
}

void RecordingPrintDevice::StartPage() {
    Page page;
    page.Mode = GetDeviceMode();
    page.Canvas =
        std::make_unique<RecordingCanvas>(PhysicalSize(), FDpi, FDpi, CanvasOutput::Printer);
    FJobs.back().Pages.push_back(std::move(page));
}

void RecordingPrintDevice::BeginDoc() {
    FCalls.push_back(QStringLiteral("begin"));
    if (FPrinting) throw EPrintDeviceError(QString::fromLatin1(kMsgJobOpen));
    // Before the job is stored, so a failing begin leaves no job and FPrinting false.
    MaybeFail(Step::BeginDoc);
    Job job;
    job.Title = FTitle;
    job.Copies = FCopies;
    FJobs.push_back(std::move(job));
    FPrinting = true;
    StartPage();
}

void RecordingPrintDevice::NewPage() {
    FCalls.push_back(QStringLiteral("new page"));
    if (!FPrinting) throw EPrintDeviceError(QString::fromLatin1(kMsgNoJob));
    MaybeFail(Step::NewPage);
    StartPage();
}

void RecordingPrintDevice::EndPage() {
    FCalls.push_back(QStringLiteral("end page"));
}

void RecordingPrintDevice::EndDoc() {
    FCalls.push_back(QStringLiteral("end"));
    if (!FPrinting) throw EPrintDeviceError(QString::fromLatin1(kMsgNoJob));
    FPrinting = false;
    FJobs.back().Ended = true;
    // Comes last: even a failing end leaves the job closed and marked as ended.
    MaybeFail(Step::EndDoc);
}

// The page keeps ownership. The canvas lives on the heap, so the pointer survives further pages
// being added, but not ClearRecord.
Canvas* RecordingPrintDevice::PageCanvas() {
    if (!FPrinting || FJobs.empty() || FJobs.back().Pages.empty()) return nullptr;
    return FJobs.back().Pages.back().Canvas.get();
}

void RecordingPrintDevice::ClearRecord() {
    FJobs.clear();
    FCalls.clear();
    FPaperReads = 0;
}

QStringList RecordingPrintDevice::PageTexts(const Page& page) {
    QStringList out;
    if (!page.Canvas) return out;
    for (const CanvasRecord& r : page.Canvas->records())
        if (r.op == CanvasOp::Text) out << r.placed().run.text;
    return out;
}

} // namespace kesto::platform
