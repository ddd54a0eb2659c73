#pragma once
// A print device that keeps what it is asked to do: the jobs with their
// title and copies, every page with the device mode it started with and
// what was drawn on it, and each call in order. Tests give it the papers
// and trays of a printer and can make it fail at a chosen step.
#include "platform/graphics/recording_canvas.h"
#include "platform/print/print_device.h"

#include <memory>
#include <vector>

namespace kesto::platform {

class RecordingPrintDevice : public PrintDevice {
public:
    struct Page {
        DeviceMode Mode; // in force when the page started
        std::unique_ptr<RecordingCanvas> Canvas;
    };
    struct Job {
        QString Title;
        int Copies = 1;
        std::vector<Page> Pages;
        bool Ended = false;
    };
    // Steps that can be made to fail.
    enum class Step { None, BeginDoc, NewPage, EndDoc };

    explicit RecordingPrintDevice(QString name = QStringLiteral("Recorder"), int dpi = 600);

    QString PrinterName() const override { return FName; }
    bool Printing() const override { return FPrinting; }
    QString Title() const override { return FTitle; }
    void SetTitle(const QString& title) override;
    int Copies() const override { return FCopies; }
    void SetCopies(int copies) override;
    DeviceMode GetDeviceMode() const override;
    void SetDeviceMode(const DeviceMode& mode) override;
    std::vector<PaperInfo> Papers() const override;
    std::vector<PaperBin> Bins() const override { return FBins; }
    int DpiX() const override { return FDpi; }
    int DpiY() const override { return FDpi; }
    QSize PhysicalSize() const override;
    void BeginDoc() override;
    void NewPage() override;
    void EndPage() override;
    void EndDoc() override;
    Canvas* PageCanvas() override;

    // --- what a test sets ---------------------------------------------------
    void SetPapers(std::vector<PaperInfo> papers) { FPapers = std::move(papers); }
    void SetBins(std::vector<PaperBin> bins) { FBins = std::move(bins); }
    void SetDuplexSupported(bool supported);
    // The call of `step` fails after `after` successful ones of its kind.
    void FailAt(Step step, int after = 0) {
        FFailStep = step;
        FFailAfter = after;
    }

    // --- what a test reads --------------------------------------------------
    const std::vector<Job>& Jobs() const { return FJobs; }
    // The calls in order: "begin", "new page", "end page", "end", "mode
    // <changed fields as bits>", "title <text>", "copies <n>".
    const std::vector<QString>& Calls() const { return FCalls; }
    // How often the papers were read.
    int PaperReads() const { return FPaperReads; }
    void ClearRecord();

    // The texts drawn on a page, in order.
    static QStringList PageTexts(const Page& page);

private:
    void MaybeFail(Step step);
    void StartPage();

    QString FName;
    int FDpi;
    bool FPrinting = false;
    QString FTitle;
    int FCopies = 1;
    DeviceMode FMode;
    std::vector<PaperInfo> FPapers;
    std::vector<PaperBin> FBins;
    std::vector<Job> FJobs;
    std::vector<QString> FCalls;
    Step FFailStep = Step::None;
    int FFailAfter = 0;
    int FBeginCount = 0, FNewPageCount = 0, FEndCount = 0;
    mutable int FPaperReads = 0;
};

} // namespace kesto::platform
