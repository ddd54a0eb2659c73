/*
 * Holds the device-independent part of printing: serial numbers, the choice of the global device
 * and the unit conversion.
 */
#include "platform/print/print_device.h"

#include "platform/numbers.h"
#include "platform/print/qt_print_device.h"

#include <QPrinterInfo>

#include <atomic>
#include <memory>

namespace kesto::platform {

namespace {

// Twips per tenth of a millimetre: 566.929 twips per centimetre.
constexpr double kTwipsPerTenthMm = 5.66929;

PrintDevice*& InstalledDevice() {
    static PrintDevice* device = nullptr;
    return device;
}

} // namespace

PrintDevice::PrintDevice() {
    static std::atomic<uint64_t> next{1};
    FSerial = next++;
}

PrintDevice::~PrintDevice() = default;

// Only the orientation is flagged as changed, so SetDeviceMode leaves the other fields alone.
void PrintDevice::SetOrientation(int16_t orientation) {
    DeviceMode mode = GetDeviceMode();
    if (mode.Orientation == orientation) return;
    mode.Orientation = orientation;
    mode.Changed = {dmfOrientation};
    SetDeviceMode(mode);
}

bool NoPrinterInstalled() {
    return QPrinterInfo::availablePrinters().isEmpty();
}

// The replacement is looked up first, so the QtPrintDevice is not made while one is installed.
PrintDevice& GlobalPrintDevice() {
    if (PrintDevice* d = InstalledDevice()) return *d;
    static std::unique_ptr<QtPrintDevice> system = std::make_unique<QtPrintDevice>();
    return *system;
}

void SetGlobalPrintDevice(PrintDevice* device) {
    InstalledDevice() = device;
}

// For example 2100 (210 mm) times 5.66929 is 11905.5 and gives 11906 twips, which TwipsToTenthMm
// turns back into 2100.
int32_t TenthMmToTwips(int32_t tenthMm) {
    return int32_t(RoundHalfEven(tenthMm * kTwipsPerTenthMm));
}

int32_t TwipsToTenthMm(int32_t twips) {
    return int32_t(RoundHalfEven(twips / kTwipsPerTenthMm));
}

} // namespace kesto::platform
