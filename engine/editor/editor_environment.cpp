#include "engine/editor/editor_environment.h"

#include "engine/document/document_startup.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/wp_exception.h"

namespace verbora {

TVerboraEnviroment::TVerboraEnviroment() = default;

TVerboraEnviroment::~TVerboraEnviroment() {
    FScreenReference = nullptr;
    FPrinterReference = nullptr;
}

kesto::platform::MeasureDevice* TVerboraEnviroment::GetScreenReference() {
    if (FScreenDevice) return FScreenDevice.get();
    if (LockedDC) throw kesto::platform::EWPException(QString::fromLatin1(WPMsgEnvironmentLocked));
    const int32_t r = ScreenResolution();
    FScreenDevice = std::make_unique<kesto::platform::FontFileMeasureDevice>(r, r);
    FScreenReference = FScreenDevice.get();
    ScreenCanvasPX = ScreenCanvasPY = r;
    return FScreenReference;
}

kesto::platform::MeasureDevice* TVerboraEnviroment::GetPrinterReference() {
    kesto::platform::MeasureDevice* screen = GetScreenReference();
    PrinterCanvasPX = ScreenCanvasPX;
    PrinterCanvasPY = ScreenCanvasPY;
    FPrinterReference = screen;
    return FPrinterReference;
}

TVerboraEnviroment* GlobalEditorEnvironment() {
    return dynamic_cast<TVerboraEnviroment*>(GlobalVerboraEnvironment());
}

} // namespace verbora
