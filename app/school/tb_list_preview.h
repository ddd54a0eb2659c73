#pragma once
// The print preview of the text-module list: the modules of one collection,
// filtered by subject area and rating, laid out as an A4 list that is
// printed or saved as a PDF. The preview frame is the selection lists'.
#include "app/shell/selection_list_print.h"

class QComboBox;
class QLabel;

namespace kesto {

class TKtTextbausteine;

class TfrmTBPreviewFR : public TfrmKtAuswahldatenDBPrint {
public:
    static inline const QString kCaption = QStringLiteral(" Textbausteinliste Druckvorschau");
    static inline const QString kPdfFileTB = QStringLiteral("Textbausteine.pdf");
    static inline const QString kPdfTitleTB = QStringLiteral("Textbausteinsammlung");

    explicit TfrmTBPreviewFR(TKtTextbausteine& store, QWidget* parent = nullptr);
    // Shows the preview maximised and modal; always false.
    bool execute();
    // The set-up of execute without showing it.
    void Prepare();
    void FillFilters();
    // Takes the filters from the boxes into the store and lays the list out
    // again.
    void RefreshReport();

    QComboBox* cbSammlung;
    QLabel* lbSammlung;
    QComboBox* cbBereich;
    QComboBox* cbWertung;

protected:
    void ConfigurePdf(verbora::TWPCustomPDFExport& pdf) override;
    void PlaceTopControls() override;

private:
    TKtTextbausteine& FStore;
};

} // namespace kesto
