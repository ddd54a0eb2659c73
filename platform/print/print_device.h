#pragma once
// PrintDevice: the printer as the editor's printing sees it. A job is begun
// and ended, pages are started one after the other, and before a page the
// device mode (paper, orientation, duplex, tray) may be changed: a change
// takes effect with the next page that starts, never on the open one.
// Backends: a QPrinter (CUPS, or a PDF file) and a recording device for
// tests. Failures of the device while a job runs are raised as
// EPrintDeviceError.
#include "platform/enum_set.h"
#include "platform/wp_exception.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace kesto::platform {

class Canvas;

class EPrintDeviceError : public EWPException {
public:
    using EWPException::EWPException;
};

// The error of a page call outside a print job, on every device.
inline constexpr char kMsgNoJob[] = "Printing not in progress";

// The fields of a device mode the printing changes; as flags they mark the
// fields that were changed.
enum DeviceModeField : int {
    dmfPaperCode,
    dmfPaperWidth,
    dmfPaperLength,
    dmfOrientation,
    dmfDuplex,
    dmfDefaultSource,
};
using DeviceModeFields = EnumSet<DeviceModeField>;

// Paper codes are the drivers' numbers for stock sizes; this one names a
// size given by width and length.
inline constexpr int16_t PaperCodeUserDefined = 256;
inline constexpr int16_t OrientationPortrait = 1;
inline constexpr int16_t OrientationLandscape = 2;
// Duplex: one-sided, flipped on the long edge (vertical), on the short edge
// (horizontal).
inline constexpr int16_t DuplexSimplex = 1;
inline constexpr int16_t DuplexVertical = 2;
inline constexpr int16_t DuplexHorizontal = 3;

struct DeviceMode {
    int16_t PaperCode = 0;
    int16_t PaperWidth = 0;  // tenths of a millimetre, upright
    int16_t PaperLength = 0; // tenths of a millimetre, upright
    int16_t Orientation = OrientationPortrait;
    int16_t Duplex = DuplexSimplex;
    int16_t DefaultSource = 0; // tray number, 0: the printer's choice
    // What the device can change (duplex only where the printer has it).
    DeviceModeFields Supported;
    // The fields changed since the mode was read.
    DeviceModeFields Changed;
    bool operator==(const DeviceMode&) const = default;
};

// One stock paper of the printer.
struct PaperInfo {
    int16_t Code = 0;
    QSize Size; // tenths of a millimetre, upright
    QString Name;
};

// One tray (input slot): its name and the number a device mode uses.
struct PaperBin {
    QString Name;
    int16_t Number = 0;
};

class PrintDevice {
public:
    PrintDevice();
    virtual ~PrintDevice();
    PrintDevice(const PrintDevice&) = delete;
    PrintDevice& operator=(const PrintDevice&) = delete;

    // A number no other device of this run has, so that what was read from
    // one device is never taken for another made at the same address.
    uint64_t Serial() const { return FSerial; }

    // Identity of the printer, so that lists read from it can be kept.
    virtual QString PrinterName() const = 0;
    // A job is open (between BeginDoc and EndDoc).
    virtual bool Printing() const = 0;

    virtual QString Title() const = 0;
    virtual void SetTitle(const QString& title) = 0;
    virtual int Copies() const = 0;
    virtual void SetCopies(int copies) = 0;

    // The device mode in force for the next page; Changed is empty.
    virtual DeviceMode GetDeviceMode() const = 0;
    // Takes over the fields flagged in mode.Changed; they apply from the
    // next page on (from the first one when no job is open).
    virtual void SetDeviceMode(const DeviceMode& mode) = 0;
    // 1 portrait, 2 landscape: the orientation property of the printer.
    virtual int16_t Orientation() const { return GetDeviceMode().Orientation; }
    virtual void SetOrientation(int16_t orientation);

    // The printer's stock papers and its trays; empty when it cannot tell.
    virtual std::vector<PaperInfo> Papers() const = 0;
    virtual std::vector<PaperBin> Bins() const = 0;

    // Dots per inch and the size of the paper in device pixels, of the page
    // layout in force; the offset of the printable area from the paper
    // edge (0 for devices that print the whole paper).
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    virtual QSize PhysicalSize() const = 0;
    virtual QPoint PhysicalOffset() const { return QPoint(0, 0); }

    // Opens the job with its first page; raises EPrintDeviceError when the
    // device refuses.
    virtual void BeginDoc() = 0;
    // Ends the open page and starts the next one with the device mode in
    // force; raises EPrintDeviceError when the device refuses.
    virtual void NewPage() = 0;
    // The open page is finished: nothing more is drawn on it until the next
    // NewPage.
    virtual void EndPage() {}
    // Closes the job; raises EPrintDeviceError when the device refuses.
    virtual void EndDoc() = 0;
    // The canvas of the open page; nullptr outside a job.
    virtual Canvas* PageCanvas() = 0;

private:
    uint64_t FSerial;
};

// Whether the system knows no printer at all.
bool NoPrinterInstalled();

// The printer used when none is given: the replacement installed, else a
// QPrinter on the system's default printer, made on first need.
PrintDevice& GlobalPrintDevice();
// Installs a replacement (not owned); nullptr goes back to the default.
void SetGlobalPrintDevice(PrintDevice* device);

// Tenths of a millimetre to twips and back (566.929 twips per centimetre),
// rounded half to even.
int32_t TenthMmToTwips(int32_t tenthMm);
int32_t TwipsToTenthMm(int32_t twips);

} // namespace kesto::platform
