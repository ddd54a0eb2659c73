#pragma once
// TfrmKtAuswahldatenDBPrint: the print preview of selection lists. The
// report is laid out as a document in an editor of its own and shown in a
// preview control; from there it is printed or written as a PDF, exactly
// as documents are. Pages deleted in the preview are left out of both.
#include <QColor>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

class QAction;
class QLabel;
class QPushButton;
class QStatusBar;

namespace verbora {
class TWPCustomPDFExport;
class TWPCustomRtfEdit;
class TWPPreview;
class TWPRTFEnginePaint;
} // namespace verbora

namespace kesto {

namespace platform {
class SqlQuery;
}

class TfrmKtAuswahldatenDBPrint : public QDialog {
public:
    // The PDF's file name (in the user's documents folder) and title.
    static inline const QString kPdfFile = QStringLiteral("Einstellungen.pdf");
    static inline const QString kPdfTitle = QStringLiteral("Einstellungen");
    static inline const QString kPdfAuthor = QStringLiteral("Kesto");

    explicit TfrmKtAuswahldatenDBPrint(QWidget* parent = nullptr);
    ~TfrmKtAuswahldatenDBPrint() override;

    // What another list shown in this preview names differently.
    struct TListSettings {
        QString PdfFile = kPdfFile; // in the user's documents folder
        QString PdfTitle = kPdfTitle;
        QString CountSuffix = QStringLiteral(" Einträge"); // after the row count
        bool AskBeforeOverwrite = false;
    };

    // Lays out the report of ADataSet's rows (from its current row on) and
    // shows it modally; 0 after the preview is closed.
    int execute(platform::SqlQuery& ADataSet);
    // The layout step of execute without showing the form.
    void Prepare(platform::SqlQuery& ADataSet);

    // Prints through the print dialog on the program's printer; the preview
    // closes when the dialog was confirmed. False when nothing was printed.
    bool PrintReport();
    // Writes "Einstellungen.pdf" into the documents folder, replacing an
    // earlier one, opens it and closes the preview. False when no PDF was
    // written (the earlier file then stays as it was).
    bool ExportPdf();
    // Removes the active page from the report; with one page left nothing.
    void DeleteActivePage();

    // The report's pages still in it, the active one (0-based) and the
    // colour its frame is drawn in.
    int32_t PageCount() const;
    int32_t ActivePage() const { return FActivePage; }
    void SetActivePage(int32_t page);
    QColor ActiveFrameColor() const;
    int32_t Records() const { return FRecords; }

    // The parts a caller (and a test) reaches.
    verbora::TWPCustomRtfEdit* Report() const { return FReport.get(); }
    verbora::TWPPreview* Preview() const { return FPreview; }
    QStatusBar* StatusBar() const { return FStatus; }
    QLabel* StatusPanel(int i) const { return i == 0 ? FPanel0 : FPanel1; }
    QAction* ActionDeletePage() const { return FDeletePage; }
    QPushButton* ButtonPrint() const { return FPrint; }
    QPushButton* ButtonPdf() const { return FPdf; }
    QPushButton* ButtonClose() const { return FClose; }
    QPushButton* ButtonZoom(int i) const { return FZoom[i]; }

protected:
    TfrmKtAuswahldatenDBPrint(QWidget* parent, TListSettings settings);
    // Lays out the report that `layOut` loads into the report editor
    // (answering its rows) and shows it; an empty layOut empties the
    // preview.
    void LayOut(const std::function<int32_t(verbora::TWPCustomRtfEdit&)>& layOut);
    // Further settings of the PDF export (none here).
    virtual void ConfigurePdf(verbora::TWPCustomPDFExport&) {}
    // Places the controls of the top panel after a resize; the zoom
    // buttons keep to its right edge.
    virtual void PlaceTopControls() { PlaceZoomButtons(); }
    QWidget* TopPanel() const { return FTop; }
    // The x of the first zoom button and where the buttons at the left end.
    int ZoomLeft() const;
    int ButtonsRight() const;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The deleted pages taken out of a page list (the report's, the
    // preview's); its pages placed again when one went.
    void DropDeletedPages(verbora::TWPRTFEnginePaint* memo);
    void DropDeletedPages();
    void UpdateStatus();
    void PlaceZoomButtons();

    TListSettings FSettings;
    std::unique_ptr<verbora::TWPCustomRtfEdit> FReport;
    verbora::TWPPreview* FPreview;
    QWidget* FTop;
    QPushButton *FPrint, *FPdf, *FClose;
    QPushButton* FZoom[3];
    QStatusBar* FStatus;
    QLabel *FPanel0, *FPanel1;
    QAction* FDeletePage;
    // Report pages (1-based numbers of its laid-out pages) taken out.
    std::set<int32_t> FDeleted;
    int32_t FActivePage = 0;
    int32_t FRecords = 0;
};

} // namespace kesto
