/*
 * Shows the text-module list as a print preview and runs it again when the user picks another
 * filter. The filters live in the store: FillFilters copies them into the boxes, and RefreshReport
 * copies area and rating back, opens a row query on them and lays out the rows as they are read.
 * The boxes therefore have to be filled before a refresh, or empty boxes would wipe the store's
 * area and rating. Each run uses the store's one query object, which is closed again when the
 * preview ends.
 */
#include "app/school/tb_list_preview.h"

#include "app/school/tb_list_report.h"
#include "app/school/tb_table_rules.h"
#include "app/school/tb_table_window.h"
#include "app/school/text_modules.h"
#include "app/shell/kt_prog.h"
#include "engine/merge/pdf_export.h"
#include "platform/sql_connection.h"
#include "platform/widgets/message_box.h"

#include <QComboBox>
#include <QLabel>

#include <exception>
#include <memory>

namespace kesto {

namespace kp = kesto::platform;

namespace {

// A free function, because the base class takes these settings before any member of this class
// exists.
TfrmKtAuswahldatenDBPrint::TListSettings ListSettings() {
    TfrmKtAuswahldatenDBPrint::TListSettings s;
    s.PdfFile = TfrmTBPreviewFR::kPdfFileTB;
    s.PdfTitle = TfrmTBPreviewFR::kPdfTitleTB;
    s.CountSuffix = QStringLiteral(" Textbausteine");
    s.AskBeforeOverwrite = true;
    return s;
}

// The gaps of the filter boxes: the rating box 20 pixels left of the zoom
// buttons, the area box 2 left of it, the collection box 5 left of that.
constexpr int kRatingGap = 20, kAreaGap = 2, kCollectionGap = 5;

// A failed read of the list's rows: the database's own errors have been
// shown by the connection already, any other is shown here.
void ShowQueryFailure(const std::exception_ptr& error) {
    // An exception_ptr does not tell its type, so the error is thrown again to sort it by the
    // handlers below.
    try {
        std::rethrow_exception(error);
    } catch (const kp::ESqlError&) {
    } catch (const std::exception& e) {
        kp::ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

} // namespace

TfrmTBPreviewFR::TfrmTBPreviewFR(TKtTextbausteine& store, QWidget* parent)
    : TfrmKtAuswahldatenDBPrint(parent, ListSettings()), FStore(store) {
    setWindowTitle(kCaption);
    QWidget* top = TopPanel();
    lbSammlung = new QLabel(QStringLiteral("Bausteinsammlung"), top);
    cbSammlung = new QComboBox(top);
    cbBereich = new QComboBox(top);
    cbBereich->setMinimumContentsLength(14);
    cbBereich->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbWertung = new QComboBox(top);
    // The index of an entry equals its rating, which lets FillFilters and RefreshReport use the
    // one as the other. Rating 0 puts no rating condition into the list query.
    for (int i = 0; i <= 9; ++i)
        cbWertung->addItem(QString::number(i));
    // PlaceTopControls moves these by hand, and both it and the minimum width below go by the
    // widths set here.
    for (QWidget* w : std::initializer_list<QWidget*>{lbSammlung, cbSammlung, cbBereich, cbWertung})
        w->adjustSize();
    setMinimumWidth(minimumWidth() + lbSammlung->width() + cbSammlung->width() +
                    cbBereich->width() + cbWertung->width() + kRatingGap + kAreaGap +
                    kCollectionGap + 8);
    // This signal comes only from a choice by the user, so refilling the boxes in FillFilters
    // starts no extra report. The refill comes first because RefreshReport reads area and rating
    // back from the boxes.
    connect(cbSammlung, &QComboBox::activated, this, [this](int) {
        TBSelectCollection(FStore, cbSammlung->currentText());
        FillFilters();
        RefreshReport();
    });
    connect(cbBereich, &QComboBox::activated, this, [this](int) { RefreshReport(); });
    connect(cbWertung, &QComboBox::activated, this, [this](int) { RefreshReport(); });
    PlaceTopControls();
}

void TfrmTBPreviewFR::PlaceTopControls() {
    TfrmKtAuswahldatenDBPrint::PlaceTopControls();
    if (!cbWertung) return;
    // The boxes are placed from right to left, with `right` as the free edge. With ZoomLeft at 600
    // and a rating box 40 wide, the box starts at 540 and the area box ends at 538. When space
    // runs out, a box stops 4 pixels right of the buttons.
    int right = ZoomLeft() - kRatingGap;
    auto place = [&](QWidget* w, int gap) {
        right -= w->width();
        w->move(std::max(right, ButtonsRight() + 4), (TopPanel()->height() - w->height()) / 2);
        right -= gap;
    };
    place(cbWertung, kAreaGap);
    place(cbBereich, kCollectionGap);
    place(cbSammlung, 4);
    place(lbSammlung, 0);
}

void TfrmTBPreviewFR::ConfigurePdf(verbora::TWPCustomPDFExport& pdf) {
    // Fonts embedded, an outline, no PDF/A.
    pdf.FontMode = verbora::wpEmbedSubsetTrueType_UsedChar;
    pdf.PDFAMode = verbora::wpPDFAOff;
    pdf.PageMode = verbora::wpUseOutlines;
}

void TfrmTBPreviewFR::FillFilters() {
    cbSammlung->clear();
    cbSammlung->addItems(TBCollectionEntries(FStore.Sammlungen));
    const int at = cbSammlung->findText(QString::number(FStore.ASammlungID));
    cbSammlung->setCurrentIndex(at >= 0 ? at : 0);
    cbBereich->clear();
    cbBereich->addItem(kTBAlle);
    cbBereich->addItems(FStore.Bereiche);
    // An empty area stands for all areas, the first entry. An area that the collection does not
    // have also falls back to it, and the next RefreshReport then clears the store's filter.
    const int area = FStore.ABereich.isEmpty() ? 0 : cbBereich->findText(FStore.ABereich);
    cbBereich->setCurrentIndex(area >= 0 ? area : 0);
    cbBereich->setToolTip(QStringLiteral("Auswahl ") + FStore.Gruppenbezeichnung);
    cbWertung->setCurrentIndex(FStore.AWertung >= 0 && FStore.AWertung <= 9 ? FStore.AWertung : 0);
}

void TfrmTBPreviewFR::RefreshReport() {
    FStore.ABereich = cbBereich->currentIndex() <= 0 ? QString() : cbBereich->currentText();
    FStore.AWertung = std::max(0, cbWertung->currentIndex());
    // The rows are read as the report runs them. A selection that cannot
    // be read, and one whose rows cannot all be read, shows an empty
    // preview, never part of the list.
    std::unique_ptr<TTBListQuery> query;
    try {
        query = std::make_unique<TTBListQuery>(FStore);
    } catch (...) {
        ShowQueryFailure(std::current_exception());
    }
    if (!query || query->AtEnd()) {
        LayOut({});
        return;
    }
    LayOut([&](verbora::TWPCustomRtfEdit& report) {
        return LayOutTBListReport(*query, FStore, report);
    });
    // A row that cannot be read ends the list just as its real end does, so only this check tells
    // them apart. The empty layout then replaces the rows already laid out.
    if (!query->Failed()) return;
    LayOut({});
    ShowQueryFailure(query->Error());
}

void TfrmTBPreviewFR::Prepare() {
    FillFilters();
    RefreshReport();
}

bool TfrmTBPreviewFR::execute() {
    Prepare();
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    FStore.QY.Close();
    return false;
}

void TKtTextbausteine::PrintTBListe(QWidget* AOwner) {
    TfrmTBPreviewFR preview(*this, AOwner);
    preview.execute();
}

} // namespace kesto
