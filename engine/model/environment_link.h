#pragma once
// What the format tables need of the engine environment: whether a print job
// runs with all colours black, and the resolutions layout measures with. The
// environment class of the document layer implements it; the document unit's
// start-up installs the global one.
#include <cstdint>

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
};

// The environment used by format tables that have none of their own.
TWPEnvironmentLink*& WPGlobalEnvironmentLink();

} // namespace verbora
