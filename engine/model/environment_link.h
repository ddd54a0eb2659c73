#pragma once
// What the format tables need of the engine environment: whether a print job
// runs with all colours black, the resolutions layout measures with and the
// reference devices it measures on. The environment class of the document
// layer implements it; the document unit's start-up installs the global one.
#include <cstdint>

namespace kesto::platform {
class MeasureDevice;
}

namespace verbora {

class TWPEnvironmentLink {
public:
    virtual ~TWPEnvironmentLink() = default;
    virtual bool PrintJobInProgress() const = 0;
    virtual bool PrintAllColorsBlack() const = 0;
    virtual int32_t ScreenResolutionX() = 0;
    virtual int32_t ScreenResolutionY() = 0;
    virtual int32_t PrinterResolutionX() = 0;
    virtual int32_t PrinterResolutionY() = 0;
    // The devices text is measured on for the screen and for the printer
    // (not owned); none while the environment has made none.
    virtual kesto::platform::MeasureDevice* ScreenReference() { return nullptr; }
    virtual kesto::platform::MeasureDevice* PrinterReference() { return nullptr; }
};

// The environment used by format tables that have none of their own.
TWPEnvironmentLink*& WPGlobalEnvironmentLink();

} // namespace verbora
