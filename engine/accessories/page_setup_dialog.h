#pragma once
// The page setup dialog: paper size, orientation and margins (and, when
// headers and footers are printed, their distances) of the document or of
// one section, with a small page preview and the printer's paper list.
//
// The margin check and the preview's geometry are plain functions; the
// printer setup sits behind PageSetupPrinter so that tests hand in a
// recorded printer answer.
#include "engine/accessories/dialog_framework.h"
#include "platform/enum_set.h"

#include <QLine>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QPrinter;
class QPushButton;
class QWidget;

namespace verbora {

class TWPRadioGroup;
class TWPRTFSectionProps;
class TWPValueEdit;

enum TWPPagePropOption : int {
    ppoNoPagePreview = 0,
    ppoGetPrinterPaperList = 1,
    ppoHeaderFooterMargins = 2,
    ppoNoMimimumMargins = 3,
};
using TWPPagePropOptions = kesto::platform::EnumSet<TWPPagePropOption>;

// The four margins and the paper as the check sees them (twips).
struct PageMargins {
    int32_t PW = 0, PH = 0;
    int32_t ML = 0, MT = 0, MR = 0, MB = 0;
    int32_t MinML = 0, MinMT = 0, MinMR = 0, MinMB = 0;
};
// The check run on leaving a margin edit: each margin raised to its
// minimum, then lowered to what the paper leaves beside the opposite one,
// in the order left, top, right, bottom.
PageMargins CheckPageMargins(PageMargins m);

// What the preview draws, in paint-box pixels.
struct TWPPagePreviewItems {
    QRect Page;                   // the white page with its black outline
    QRect TextArea;               // inside the margins
    QRect HeaderBand, FooterBand; // empty unless header and footer are shown
    std::vector<QLine> Lines;     // the simulated text lines
    double Scale = 0;
};
struct PagePreviewInput {
    int BoxWidth = 0, BoxHeight = 0;
    int32_t PW = 0, PH = 0;
    bool Landscape = false;
    int32_t ML = 0, MT = 0, MR = 0, MB = 0;
    bool HeaderFooter = false;
    int32_t MH = 0, MF = 0;
};
TWPPagePreviewItems PagePreviewItems(const PagePreviewInput& in);

// One answer of the printer setup: the paper code (the Windows paper
// numbers; 256 a user-defined size given in tenths of millimetres), the
// physical page in device pixels at the resolution, the unprintable
// offsets in device pixels and the orientation.
struct TWPPrinterPageAnswer {
    bool PrinterChanged = false;
    int PaperCode = 0;
    int PaperWidthTenthMM = 0, PaperLengthTenthMM = 0;
    bool Landscape = false;
    int PhysicalWidth = 0, PhysicalHeight = 0;
    int ResolutionX = 0, ResolutionY = 0;
    int OffsetX = 0, OffsetY = 0;
};
// The answer a printer's page layout gives (no dialog).
TWPPrinterPageAnswer PrinterPageAnswer(const QPrinter& printer);

// Shows the printer setup; no answer when it was cancelled.
class PageSetupPrinter {
public:
    virtual ~PageSetupPrinter() = default;
    virtual std::optional<TWPPrinterPageAnswer> Setup(QWidget* parent, int32_t PW, int32_t PH,
                                                      bool Landscape) = 0;
};
// The program's printer setup: the printer dialog on a QPrinter (CUPS).
std::unique_ptr<PageSetupPrinter> MakeSystemPageSetupPrinter();

class TWPPagePropDlg;

class TWPPageProp : public TWPShadedForm {
public:
    explicit TWPPageProp(QObject* aOwner);
    ~TWPPageProp() override;

    QWidget* PreviewPanel;
    QWidget* PagePreview;
    QWidget* Panel2;
    QGroupBox* PaperSize;
    QComboBox* cbxPaperSize;
    TWPValueEdit* PW;
    TWPValueEdit* PH;
    QGroupBox* Margins;
    TWPValueEdit* ML;
    TWPValueEdit* MR;
    TWPValueEdit* MT;
    TWPValueEdit* MB;
    TWPValueEdit* MH;
    TWPValueEdit* MF;
    TWPRadioGroup* Orientation;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnPrinter;

    int32_t MinML = 0, MinMT = 0, MinMR = 0, MinMB = 0;
    int32_t OldML = 0, OldMT = 0, OldMR = 0, OldMB = 0;
    bool FLocked = false;
    bool FNoMimimumMargins = false;
    bool FSectionMode = false;
    TWPPagePropDlg* FDialogCtr = nullptr;
    TWPCustomRtfEdit* EditBox = nullptr;
    TWPRTFSectionProps* FProps = nullptr;
    PageSetupPrinter* FPrinter = nullptr;

    void FormActivate();
    void RebuildPaperList(int32_t W, int32_t H);
    void PaperSizeChanged();
    void PaperListChanged();
    void MarginChanged(TWPValueEdit* Sender);
    void UnitChanged(TWPValueEdit* Sender);
    void MarginCheck();
    void btnOKClick();
    void btnPrinterClick(QObject* Sender);
    // Takes the printer's answer into the edits.
    void ApplyPrinterAnswer(const TWPPrinterPageAnswer& a);
    TWPPagePreviewItems PreviewItems() const;
    bool HeaderFooterShown() const;
    TWPValueEdit* const* AllEdits() const { return FEdits; }

private:
    TWPValueEdit* FEdits[8] = {};
};

class TWPPagePropDlg : public TWPCustomAttrDlg {
public:
    explicit TWPPagePropDlg(QObject* aOwner = nullptr);
    ~TWPPagePropDlg() override;
    QString ClassName() const override { return QStringLiteral("TWPPagePropDlg"); }

    TWPPagePropOptions Options{ppoGetPrinterPaperList, ppoHeaderFooterMargins};
    bool UpdatePrinter = false;
    bool Execute() override;
    bool ExecuteEx(TWPRTFSectionProps* Sec, QWidget* Parent);
    // The printer setup the form's printer button uses; the system one
    // unless set.
    void SetPrinter(std::unique_ptr<PageSetupPrinter> printer);
    TWPPageProp* dia = nullptr;

private:
    TWPRTFSectionProps* FSecProp = nullptr;
    std::unique_ptr<PageSetupPrinter> FPrinter;
};

} // namespace verbora
