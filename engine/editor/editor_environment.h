#pragma once
// TVerboraEnviroment: the one global environment of the editors. Beyond the
// basic environment's registries it holds the reference device all
// measuring relies on, so that layout is the same on every machine and at
// every zoom.
#include "engine/document/environment.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace verbora {

class TWPCustomRtfEdit;

// Raised when a screen reference is asked for while the environment is locked.
inline constexpr char WPMsgEnvironmentLocked[] =
    "failed GetScreenReference() - the global environment has been locked!";

class TVerboraEnviroment : public TVerboraBasicEnviroment {
public:
    TVerboraEnviroment();
    ~TVerboraEnviroment() override;

    // The shared screen reference, made on first need at ScreenResolution.
    kesto::platform::MeasureDevice* GetScreenReference() override;
    // No printer can be used yet, so the printer reference is the screen
    // reference at its resolution.
    kesto::platform::MeasureDevice* GetPrinterReference() override;
    int32_t GetScreenCanvasPX() override { return ScreenCanvasPX; }
    int32_t GetScreenCanvasPY() override { return ScreenCanvasPY; }
    int32_t GetPrinterCanvasPX() override { return PrinterCanvasPX; }
    int32_t GetPrinterCanvasPY() override { return PrinterCanvasPY; }
    // The resolution of the screen reference in dots per inch.
    static int32_t ScreenResolution() { return 600; }

    // Zero until the reference they describe has been made.
    int32_t ScreenCanvasPX = 0;
    int32_t ScreenCanvasPY = 0;
    int32_t PrinterCanvasPX = 0;
    int32_t PrinterCanvasPY = 0;
    bool FNoPrinterInstalled = true;
    // The editor that had the focus last (dialogs work on it); an editor
    // clears it when it goes.
    TWPCustomRtfEdit* LastFocusedEditor = nullptr;

private:
    std::unique_ptr<kesto::platform::MeasureDevice> FScreenDevice;
};

// The global environment when it is the editors' one, else nullptr.
TVerboraEnviroment* GlobalEditorEnvironment();

} // namespace verbora
