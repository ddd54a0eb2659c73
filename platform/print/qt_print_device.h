#pragma once
// The print device on a QPrinter: the system's printers through CUPS, or a
// PDF file. The printer prints the whole paper (full page), so the
// printable area starts at the paper edge. Paper size and orientation go
// into the page layout, which Qt applies from the next page on; duplex maps
// to the printer's duplex modes; trays are the printer's input slots.
#include "platform/print/print_device.h"

#include <QString>

#include <memory>

class QPrinter;

namespace kesto::platform {

class PainterCanvas;

class QtPrintDevice : public PrintDevice {
public:
    // The system's default printer at its high resolution.
    QtPrintDevice();
    // Writes a PDF file at `dpi` dots per inch instead of printing.
    static std::unique_ptr<QtPrintDevice> ToPdfFile(const QString& fileName, int dpi = 600);
    ~QtPrintDevice() override;

    QPrinter& Printer() { return *FPrinter; }

    QString PrinterName() const override;
    bool Printing() const override;
    QString Title() const override;
    void SetTitle(const QString& title) override;
    int Copies() const override;
    void SetCopies(int copies) override;
    DeviceMode GetDeviceMode() const override;
    void SetDeviceMode(const DeviceMode& mode) override;
    std::vector<PaperInfo> Papers() const override;
    std::vector<PaperBin> Bins() const override;
    int DpiX() const override;
    int DpiY() const override;
    QSize PhysicalSize() const override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    Canvas* PageCanvas() override;

private:
    explicit QtPrintDevice(std::unique_ptr<QPrinter> printer);
    bool IsPdf() const;

    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<PainterCanvas> FCanvas;
    int16_t FSource = 0;
};

} // namespace kesto::platform
