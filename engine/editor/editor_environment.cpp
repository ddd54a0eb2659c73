/*
 * Supplies the measuring devices for screen and printer, made on first need and kept until they
 * are given up. The screen reference is the base: preparing the printer fetches it first, and
 * measuring falls back to it when no printer device could be made. Devices given up go to
 * FRetiredDevices instead of being destroyed, so pointers handed out earlier stay valid as long as
 * the environment lives.
 */
#include "engine/editor/editor_environment.h"

#include "engine/document/document_startup.h"
#include "engine/editor/editor_startup.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/wp_exception.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace verbora {

namespace {

// Asks Qt anew at every call and stores nothing. PrinterResolution writes its output arguments
// only on success, with one resolution for both axes.
class SystemPrinterQuery : public TWPPrinterQuery {
public:
    QStringList PrinterNames() const override { return QPrinterInfo::availablePrinterNames(); }
    QString DefaultPrinterName() const override { return QPrinterInfo::defaultPrinterName(); }
    bool PrinterResolution(const QString& Name, int32_t& DpiX, int32_t& DpiY) const override {
        const QPrinterInfo info = QPrinterInfo::printerInfo(Name);
        if (info.isNull()) return false;
        QPrinter printer(info, QPrinter::HighResolution);
        const int dpi = printer.resolution();
        if (dpi <= 0) return false;
        DpiX = DpiY = dpi;
        return true;
    }
};

} // namespace

// Returns a reference, so callers switch the mode by assigning to the result; a screen device made
// in the other mode is noticed at the next GetScreenReference.
bool& WPUseNewScreenRes() {
    static bool mode = false;
    return mode;
}

TWPPrinterQuery& WPSystemPrinterQuery() {
    static SystemPrinterQuery query;
    return query;
}

TVerboraEnviroment::TVerboraEnviroment() = default;

TVerboraEnviroment::~TVerboraEnviroment() {
    ReleasePrinterReference();
    FScreenReference = nullptr;
    FPrinterReference = nullptr;
}

int32_t TVerboraEnviroment::ScreenResolution() const {
    // Tests whether a value was set, not whether it is nonzero: a set 0 is returned as 0, and
    // ReferenceResolution turns it into the screen's own dots per inch.
    if (FScreenResolution) return *FScreenResolution;
    return WPUseNewScreenRes() ? WPScreenPixelsPerInch * kNewScreenResFactor
                               : kDefaultScreenReferenceResolution;
}

void TVerboraEnviroment::SetScreenResolution(int32_t value) {
    FScreenResolution = value;
    GiveUpScreenReference();
}

void TVerboraEnviroment::GiveUpScreenReference() {
    if (FScreenDevice) FRetiredDevices.push_back(std::move(FScreenDevice));
    // Compared before FScreenReference is cleared: a printer reference that fell back to the
    // screen device has to go with it, while one with its own device stays.
    if (FPrinterReference == FScreenReference) FPrinterReference = nullptr;
    FScreenReference = nullptr;
}

int32_t TVerboraEnviroment::ReferenceResolution() const {
    // Layout's screen has a constant resolution, whatever the monitor says.
    // 0 keeps the screen's own dots; 1440 (twips) and any other value map
    // an inch onto r dots.
    const int32_t r = ScreenResolution();
    return r > 0 ? r : WPScreenPixelsPerInch;
}

bool TVerboraEnviroment::ScreenReferenceCurrent() const {
    return FScreenDevice && bWPUseNewScreenRes == WPUseNewScreenRes();
}

int32_t TVerboraEnviroment::GetScreenCanvasPX() {
    return ScreenReferenceCurrent() ? ScreenCanvasPX : ReferenceResolution();
}

int32_t TVerboraEnviroment::GetScreenCanvasPY() {
    return ScreenReferenceCurrent() ? ScreenCanvasPY : ReferenceResolution();
}

bool TVerboraEnviroment::PrinterValuesKnown() {
    if (FPrinterPrepared) return true;
    // Preparing needs a screen reference, and making one while locked throws. Answering false lets
    // the resolution getters use ReferenceResolution instead.
    if (LockedDC && !ScreenReferenceCurrent()) return false;
    PreparePrinterReference();
    return true;
}

int32_t TVerboraEnviroment::GetPrinterCanvasPX() {
    return PrinterValuesKnown() ? PrinterCanvasPX : ReferenceResolution();
}

int32_t TVerboraEnviroment::GetPrinterCanvasPY() {
    return PrinterValuesKnown() ? PrinterCanvasPY : ReferenceResolution();
}

kesto::platform::MeasureDevice* TVerboraEnviroment::GetScreenReference() {
    if (FScreenDevice && bWPUseNewScreenRes != WPUseNewScreenRes()) GiveUpScreenReference();
    if (FScreenDevice) return FScreenDevice.get();
    if (LockedDC) throw kesto::platform::EWPException(QString::fromLatin1(kMsgEnvironmentLocked));
    bWPUseNewScreenRes = WPUseNewScreenRes();
    const int32_t px = ReferenceResolution(), py = px;
    FScreenDevice = std::make_unique<kesto::platform::FontFileMeasureDevice>(px, py);
    FScreenReference = FScreenDevice.get();
    ScreenCanvasPX = px;
    ScreenCanvasPY = py;
    return FScreenReference;
}

const TWPPrinterQuery& TVerboraEnviroment::PrinterQuery() const {
    return FPrinterQuery ? *FPrinterQuery : WPSystemPrinterQuery();
}

void TVerboraEnviroment::ReleasePrinterReference() {
    if (FPrinterDevice) FRetiredDevices.push_back(std::move(FPrinterDevice));
    if (FPrinterReference != FScreenReference) FPrinterReference = nullptr;
    FWPPrinterName.clear();
}

void TVerboraEnviroment::PreparePrinterReference(const QString& PrinterName) {
    FPrinterPrepared = true;
    // Stands outside the try block, so the exception for a locked environment reaches the caller
    // rather than counting as a missing printer.
    GetScreenReference();
    PrinterCanvasPX = ScreenCanvasPX;
    PrinterCanvasPY = ScreenCanvasPY;
    try {
        const TWPPrinterQuery& query = PrinterQuery();
        const QStringList names = query.PrinterNames();
        FNoPrinterInstalled = WPNoPrinterInstalled() || names.isEmpty();
        ReleasePrinterReference();
        if (FNoPrinterInstalled) return;
        // Returns with the screen values in place and no printer device, so GetPrinterReference
        // hands out the screen reference.
        if (PrinterName.compare(QLatin1String(kNoPrinterName), Qt::CaseInsensitive) == 0) return;
        // A name that is not in the list, compared with regard to case, falls back to the default
        // printer.
        QString device = query.DefaultPrinterName();
        if (!PrinterName.isEmpty() && names.contains(PrinterName)) device = PrinterName;
        // Without a device name there is no printer to measure on.
        if (device.isEmpty()) return;
        int32_t dpiX = 0, dpiY = 0;
        if (!query.PrinterResolution(device, dpiX, dpiY) || dpiX <= 0 || dpiY <= 0) return;
        PrinterCanvasPX = dpiX;
        PrinterCanvasPY = dpiY;
        FPrinterDevice = std::make_unique<kesto::platform::FontFileMeasureDevice>(dpiX, dpiY);
        FPrinterReference = FPrinterDevice.get();
        FWPPrinterName = device;
    } catch (...) {
        // A printer that fails while it is asked counts as none.
        FNoPrinterInstalled = true;
        PrinterCanvasPX = ScreenCanvasPX;
        PrinterCanvasPY = ScreenCanvasPY;
    }
}

kesto::platform::MeasureDevice* TVerboraEnviroment::GetPrinterReference() {
    if (!FPrinterPrepared) PreparePrinterReference();
    if (FPrinterDevice) {
        FPrinterReference = FPrinterDevice.get();
        return FPrinterReference;
    }
    kesto::platform::MeasureDevice* screen = GetScreenReference();
    // Copied again because the screen reference may have been remade at another resolution since
    // the printer was prepared.
    PrinterCanvasPX = ScreenCanvasPX;
    PrinterCanvasPY = ScreenCanvasPY;
    FPrinterReference = screen;
    return FPrinterReference;
}

// A handler vetoes the dialog by clearing Allow, which it gets by reference; without a handler the
// answer is true. The handler receives Form before Dialog, the reverse of the parameters here.
bool TVerboraEnviroment::MayOpenDialog(TWPCustomRtfEdit* Editor, QObject* Dialog, QObject* Form) {
    bool allow = true;
    if (BeforeExecuteDialog) BeforeExecuteDialog(this, Editor, allow, Form, Dialog);
    return allow;
}

void TVerboraEnviroment::DoBeforeShow(TWPCustomRtfEdit* Editor, QObject* DialogCtrl,
                                      QObject* Form) {
    if (BeforeShowDialog) BeforeShowDialog(this, Editor, Form, DialogCtrl);
}

// The cast also yields nullptr when there is no global environment.
TVerboraEnviroment* GlobalEditorEnvironment() {
    return dynamic_cast<TVerboraEnviroment*>(GlobalVerboraEnvironment());
}

} // namespace verbora
