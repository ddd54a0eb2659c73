/*
 * Edits the paper size, margins and orientation of a document page or a section, next to a scaled
 * preview. The dialog component's Execute picks the properties to edit, fills the form and runs
 * it; the form writes back only in btnOKClick, so Cancel leaves the properties untouched. Sizes
 * are kept in twips (1440 to the inch), with width and height as on upright paper and landscape as
 * a separate flag. The paper list, the two size edits and the printer's answer all change one
 * another, and FLocked with blocked signals keeps those updates from chasing each other. The
 * margin rule, the preview geometry and the reading of a printer are plain functions apart from
 * the widgets.
 */
#include "engine/accessories/page_setup_dialog.h"

#include "engine/accessories/form_widgets.h"
#include "engine/accessories/radio_group.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/paper_definitions.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/edit_units.h"
#include "engine/model/wp_messages.h"
#include "engine/model/wp_units.h"
#include "platform/numbers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace verbora {

using kesto::platform::MulDiv;

// Each margin is first raised to its minimum, then capped at what the opposite margin leaves, so
// the cap wins over the minimum. With PW 12240 and MR 1440, an ML of 12000 becomes 10800. Left and
// top go first and are measured against the right and bottom margins as entered; those are then
// fitted to the adjusted values. A margin wider than the page makes its opposite negative, which
// MarginCheck raises to 0 before showing it.
PageMargins CheckPageMargins(PageMargins m) {
    m.ML = std::max(m.ML, m.MinML);
    if (m.ML > m.PW - m.MR) m.ML = m.PW - m.MR;
    m.MT = std::max(m.MT, m.MinMT);
    if (m.MT > m.PH - m.MB) m.MT = m.PH - m.MB;
    m.MR = std::max(m.MR, m.MinMR);
    if (m.MR > m.PW - m.ML) m.MR = m.PW - m.ML;
    m.MB = std::max(m.MB, m.MinMB);
    if (m.MB > m.PH - m.MT) m.MB = m.PH - m.MT;
    return m;
}

// Turns twips into pixels with a single scale, so page, margins and lines keep their proportions.
// The longer side takes the box height less 20 pixels: a 12240 x 15840 page in a box 137 high gets
// the scale 117 / 15840 and is drawn 90 x 117, with 10 pixels above it.
TWPPagePreviewItems PagePreviewItems(const PagePreviewInput& in) {
    TWPPagePreviewItems r;
    // Landscape is applied here and nowhere else in the preview, so callers must pass width and
    // height unswapped.
    const int64_t w = in.Landscape ? in.PH : in.PW;
    const int64_t h = in.Landscape ? in.PW : in.PH;
    const int64_t b = std::max<int64_t>(1, std::max(w, h));
    const double s = double(in.BoxHeight - 20) / double(b);
    r.Scale = s;
    // Sizes of any magnitude stay inside the box: the scale is taken from
    // the larger side, never from zero.
    const int pw = std::max(1, int(std::lround(std::max<int64_t>(0, w) * s)));
    const int ph = std::max(1, int(std::lround(std::max<int64_t>(0, h) * s)));
    const int left = (in.BoxWidth - pw) / 2;
    const int top = (in.BoxHeight - ph) / 2;
    r.Page = QRect(left, top, pw, ph);
    // One pixel on each side is left to the page border; the margins are measured from inside it.
    const QRect inner = r.Page.adjusted(1, 1, -1, -1);
    const auto px = [s](int32_t tw) { return int(std::lround(double(tw) * s)); };
    QRect text;
    text.setLeft(inner.left() + px(in.ML));
    text.setRight(inner.right() - px(in.MR));
    text.setTop(inner.top() + px(in.MT));
    text.setBottom(inner.bottom() - px(in.MB));
    r.TextArea = text;
    if (in.HeaderFooter) {
        // The header band runs from the header margin down to the pixel row above the text, the
        // footer band from the row below the text to the footer margin. QRect's right and bottom
        // are the last pixels inside, hence the steps of one.
        const QRect header(QPoint(inner.left(), inner.top() + px(in.MH)),
                           QPoint(inner.right(), text.top() - 1));
        const QRect footer(QPoint(inner.left(), inner.bottom() - px(in.MB) + 1),
                           QPoint(inner.right(), inner.bottom() - px(in.MF) - 1));
        // When the header margin reaches the top margin or beyond, no height is left; the band
        // then stays a null rectangle, which the paint code skips.
        if (header.height() > 0) r.HeaderBand = header;
        if (footer.height() > 0) r.FooterBand = footer;
    }
    // Mock text lines stand 288 twips (a fifth of an inch) apart. At the scale 117 / 15840 that is
    // 2 pixels; the minimum of 1 keeps the loop below moving at tiny scales.
    const int step = std::max(1, px(288));
    const int quarter = text.width() / 4;
    int n = 0;
    // Bounded by the text area's height in steps of at least one pixel.
    for (int y = text.top() + 1; y < text.bottom() && r.Lines.size() < 10000; y += step, ++n) {
        // The lines repeat in groups of five: three full ones, one shortened by a quarter of the
        // text width, and one left out as the gap between paragraphs.
        switch (n % 5) {
        case 0:
        case 1:
        case 2:
            r.Lines.emplace_back(text.left() + 1, y, text.right() - 1, y);
            break;
        case 3:
            r.Lines.emplace_back(text.left() + 1, y, text.right() - 1 - quarter, y);
            break;
        default:
            break;
        }
    }
    return r;
}

// Reads the printer's layout into pixel values at its resolution, which ApplyPrinterAnswer
// converts back to twips. The tenth-of-a-millimetre sizes are filled only for paper without a
// usable code.
TWPPrinterPageAnswer PrinterPageAnswer(const QPrinter& printer) {
    TWPPrinterPageAnswer a;
    const QPageLayout layout = printer.pageLayout();
    const int res = printer.resolution();
    a.ResolutionX = a.ResolutionY = res;
    a.Landscape = layout.orientation() == QPageLayout::Landscape;
    // The physical page as portrait, as the paper codes name it.
    const QRect full = layout.fullRectPixels(res);
    // The full rectangle follows the orientation, so landscape is swapped back: Letter at 600 dpi
    // reads 6600 x 5100 and is answered as 5100 x 6600 with the Landscape flag set.
    a.PhysicalWidth = a.Landscape ? full.height() : full.width();
    a.PhysicalHeight = a.Landscape ? full.width() : full.height();
    const QMargins minimum = layout.minimumMargins().toMargins();
    const double toPixels = double(res) / 72.0; // minimum margins are in points
    // An 18 point minimum margin at 600 dpi gives an offset of 150 pixels.
    a.OffsetX = int(std::lround(minimum.left() * toPixels));
    a.OffsetY = int(std::lround(minimum.top() * toPixels));
    const QPageSize size = layout.pageSize();
    a.PaperCode = size.windowsId();
    // Custom sizes, and sizes Windows has no code for, are passed on by measure: a width of 215.9
    // mm is answered as 2159.
    if (size.id() == QPageSize::Custom || a.PaperCode == 0) {
        a.PaperCode = kPaperCodeUserDefined;
        const QSizeF mm = size.size(QPageSize::Millimeter);
        a.PaperWidthTenthMM = int(std::lround(mm.width() * 10));
        a.PaperLengthTenthMM = int(std::lround(mm.height() * 10));
    }
    return a;
}

namespace {

// Keeps one QPrinter for its whole life, so a printer chosen in one Setup call is still selected
// in the next.
class SystemPageSetupPrinter : public PageSetupPrinter {
public:
    std::optional<TWPPrinterPageAnswer> Setup(QWidget* parent, int32_t W, int32_t H,
                                              bool Landscape) override {
        // Taken before the dialog runs, since the dialog changes FPrinter itself; comparing the
        // names afterwards tells whether another printer was picked.
        const QString before = FPrinter.printerName();
        // The size is passed upright and in inches, 12240 x 15840 twips as 8.5 x 11, and the
        // orientation is set separately. Both are set on every call, so nothing remains from an
        // earlier dialog that was cancelled.
        FPrinter.setPageSize(QPageSize(QSizeF(W / 1440.0, H / 1440.0), QPageSize::Inch));
        FPrinter.setPageOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        QPageSetupDialog dialog(&FPrinter, parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        TWPPrinterPageAnswer a = PrinterPageAnswer(FPrinter);
        a.PrinterChanged = FPrinter.printerName() != before;
        return a;
    }

private:
    QPrinter FPrinter{QPrinter::HighResolution};
};

// The preview's paint box.
class PagePreviewBox : public QWidget {
public:
    PagePreviewBox(TWPPageProp* form, QWidget* parent) : QWidget(parent), FForm(form) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const TWPPagePreviewItems items = FForm->PreviewItems();
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        // The shadow has to be drawn first: the white page then covers all of it but the edge
        // sticking out at the right and bottom.
        p.drawRect(items.Page.translated(1, 1));
        p.fillRect(items.Page, Qt::white);
        // With a one pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, so the border is shrunk to stay on the filled page.
        p.drawRect(items.Page.adjusted(0, 0, -1, -1));
        QPen dotted(QColor(0x00, 0x80, 0x00));
        dotted.setStyle(Qt::DotLine);
        // With the header and footer edits shown, their bands are outlined in green in place of
        // the grey outline of the text area.
        if (FForm->HeaderFooterShown()) {
            p.setPen(dotted);
            if (!items.HeaderBand.isEmpty()) p.drawRect(items.HeaderBand);
            if (!items.FooterBand.isEmpty()) p.drawRect(items.FooterBand);
        } else {
            dotted.setColor(QColor(0x80, 0x80, 0x80));
            p.setPen(dotted);
            p.drawRect(items.TextArea);
        }
        p.setPen(Qt::black);
        for (const QLine& l : items.Lines)
            p.drawLine(l);
    }

private:
    TWPPageProp* FForm;
};

TWPValueEdit* MakeEdit(QWidget* parent, const char* name) {
    auto* e = new TWPValueEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetAvailableUnits({euInch, euCm, euPt});
    e->SetAllowNegative(false);
    return e;
}

// Leaving an edit runs the margin check.
class FocusOutWatch : public QObject {
public:
    // The watched edit is also the parent, so the filter is deleted together with it.
    FocusOutWatch(QObject* parent, std::function<void()> act)
        : QObject(parent), FAct(std::move(act)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusOut) FAct();
        // Returning false lets the edit handle the focus event as well.
        return false;
    }

private:
    std::function<void()> FAct;
};

} // namespace

// Execute calls this only when no printer was set through SetPrinter, so a replacement given
// beforehand keeps the system printer from being created.
std::unique_ptr<PageSetupPrinter> MakeSystemPageSetupPrinter() {
    return std::make_unique<SystemPageSetupPrinter>();
}

// --- TWPPageProp ------------------------------------------------------------------------

TWPPageProp::TWPPageProp(QObject* aOwner) : TWPShadedForm(aOwner) {
    setObjectName(QStringLiteral("WPPageProp"));
    setWindowTitle(QStringLiteral("Page Layout"));
    auto* top = new QVBoxLayout(this);
    PreviewPanel = new QWidget(this);
    PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    PreviewPanel->setFixedHeight(137);
    auto* pl = new QVBoxLayout(PreviewPanel);
    pl->setContentsMargins(0, 0, 0, 0);
    PagePreview = new PagePreviewBox(this, PreviewPanel);
    PagePreview->setObjectName(QStringLiteral("PagePreview"));
    pl->addWidget(PagePreview);
    top->addWidget(PreviewPanel);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* g = new QGridLayout(Panel2);
    g->setContentsMargins(0, 0, 0, 0);
    PaperSize = new QGroupBox(QStringLiteral(" Paper Size "), Panel2);
    PaperSize->setObjectName(QStringLiteral("PaperSize"));
    auto* pg = new QGridLayout(PaperSize);
    cbxPaperSize = new QComboBox(PaperSize);
    cbxPaperSize->setObjectName(QStringLiteral("cbxPaperSize"));
    PW = MakeEdit(PaperSize, "PW");
    PH = MakeEdit(PaperSize, "PH");
    pg->addWidget(cbxPaperSize, 0, 0, 1, 2);
    pg->addWidget(MakeLabel(PaperSize, "labPW", QStringLiteral("Width:"), PW), 1, 0);
    pg->addWidget(PW, 1, 1);
    pg->addWidget(MakeLabel(PaperSize, "labPH", QStringLiteral("Height:"), PH), 2, 0);
    pg->addWidget(PH, 2, 1);
    g->addWidget(PaperSize, 0, 0, 1, 2);

    Margins = new QGroupBox(QStringLiteral(" Margins "), Panel2);
    Margins->setObjectName(QStringLiteral("Margins"));
    auto* mg = new QGridLayout(Margins);
    ML = MakeEdit(Margins, "ML");
    MR = MakeEdit(Margins, "MR");
    MT = MakeEdit(Margins, "MT");
    MB = MakeEdit(Margins, "MB");
    MH = MakeEdit(Margins, "MH");
    MF = MakeEdit(Margins, "MF");
    MH->SetPrecision(3);
    MF->SetPrecision(3);
    mg->addWidget(MakeLabel(Margins, "labML", QStringLiteral("Left:"), ML), 0, 0);
    mg->addWidget(ML, 0, 1);
    mg->addWidget(MakeLabel(Margins, "labMR", QStringLiteral("Right:"), MR), 0, 2);
    mg->addWidget(MR, 0, 3);
    mg->addWidget(MakeLabel(Margins, "labMT", QStringLiteral("Top:"), MT), 1, 0);
    mg->addWidget(MT, 1, 1);
    mg->addWidget(MakeLabel(Margins, "labMB", QStringLiteral("Bottom:"), MB), 1, 2);
    mg->addWidget(MB, 1, 3);
    // Execute finds these two labels by their object names, as the form keeps no members for them;
    // a renamed label would no longer be shown and hidden with its edit.
    auto* labMH = MakeLabel(Margins, "labMH", QStringLiteral("Header"), MH);
    auto* labMF = MakeLabel(Margins, "labMF", QStringLiteral("Footer"), MF);
    mg->addWidget(labMH, 2, 0);
    mg->addWidget(MH, 2, 1);
    mg->addWidget(labMF, 2, 2);
    mg->addWidget(MF, 2, 3);
    for (QWidget* w : {static_cast<QWidget*>(MH), static_cast<QWidget*>(MF),
                       static_cast<QWidget*>(labMH), static_cast<QWidget*>(labMF)})
        w->hide();
    g->addWidget(Margins, 1, 0, 1, 2);

    Orientation = new TWPRadioGroup(Panel2);
    Orientation->setObjectName(QStringLiteral("Orientation"));
    Orientation->setTitle(QStringLiteral(" Orientation "));
    Orientation->SetItems({QStringLiteral("P&ortrait"), QStringLiteral("L&andscape")});
    g->addWidget(Orientation, 2, 0);
    auto* buttons = new QVBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), Panel2);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), Panel2);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With autoDefault off, a focused Cancel or Printer button does not take over as the default,
    // and OK keeps that role.
    btnCancel->setAutoDefault(false);
    btnPrinter = new QPushButton(QStringLiteral("&Printer..."), Panel2);
    btnPrinter->setObjectName(QStringLiteral("btnPrinter"));
    btnPrinter->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnPrinter);
    buttons->addStretch(1);
    g->addLayout(buttons, 2, 1);
    top->addWidget(Panel2);

    FEdits[0] = PW;
    FEdits[1] = PH;
    FEdits[2] = ML;
    FEdits[3] = MT;
    FEdits[4] = MR;
    FEdits[5] = MB;
    FEdits[6] = MH;
    FEdits[7] = MF;
    PW->OnChange = [this](TWPValueEdit*) { PaperSizeChanged(); };
    PH->OnChange = [this](TWPValueEdit*) { PaperSizeChanged(); };
    for (TWPValueEdit* e : {ML, MT, MR, MB}) {
        e->OnChange = [this](TWPValueEdit* s) { MarginChanged(s); };
        // The margin check waits until the edit is left. Run on each change, it would already
        // correct numbers that are only half typed.
        e->installEventFilter(new FocusOutWatch(e, [this] { MarginCheck(); }));
    }
    MH->OnChange = [this](TWPValueEdit*) { PagePreview->update(); };
    MF->OnChange = [this](TWPValueEdit*) { PagePreview->update(); };
    for (TWPValueEdit* e : FEdits)
        e->OnUnitChange = [this](TWPValueEdit* s) { UnitChanged(s); };
    connect(cbxPaperSize, &QComboBox::currentIndexChanged, this, [this] { PaperListChanged(); });
    // The clicked signal comes from the user only. Where the code sets the orientation itself, it
    // goes on to PaperSizeChanged or PaperListChanged, which repaint the preview.
    for (QRadioButton* b : Orientation->findChildren<QRadioButton*>())
        connect(b, &QRadioButton::clicked, this, [this] { PagePreview->update(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnPrinter, &QPushButton::clicked, this, [this] { btnPrinterClick(btnPrinter); });
}

TWPPageProp::~TWPPageProp() = default;

// Asks for the explicit hidden state, because isVisible would also be false for as long as the
// form itself is not shown. The constructor hides the edits and Execute decides whether they
// appear.
bool TWPPageProp::HeaderFooterShown() const {
    return !MH->isHidden();
}

TWPPagePreviewItems TWPPageProp::PreviewItems() const {
    PagePreviewInput in;
    in.BoxWidth = PagePreview->width();
    in.BoxHeight = PagePreview->height();
    in.PW = PW->Value();
    in.PH = PH->Value();
    in.Landscape = Orientation->ItemIndex() == 1;
    in.ML = ML->Value();
    in.MT = MT->Value();
    in.MR = MR->Value();
    in.MB = MB->Value();
    in.HeaderFooter = HeaderFooterShown();
    in.MH = MH->Value();
    in.MF = MF->Value();
    return PagePreviewItems(in);
}

// Loads the margins and orientation. Execute must have set FProps, the paper size and the paper
// list before, because the closing PaperSizeChanged looks the size up among the definitions.
void TWPPageProp::FormActivate() {
    btnPrinter->setEnabled(!WPNoPrinterInstalled());
    for (TWPValueEdit* e : FEdits)
        e->SetUnitType(DefaultDialogUnit());
    if (FProps) {
        MT->SetValue(FProps->TopMargin());
        MB->SetValue(FProps->BottomMargin());
        ML->SetValue(FProps->LeftMargin());
        MR->SetValue(FProps->RightMargin());
        MH->SetValue(FProps->MarginHeader());
        MF->SetValue(FProps->MarginFooter());
        Orientation->SetItemIndex(FProps->Landscape() ? 1 : 0);
    }
    // The loaded values become the baseline, so that MarginChanged repaints only for a margin that
    // really differs.
    OldMT = MT->Value();
    OldML = ML->Value();
    OldMB = MB->Value();
    OldMR = MR->Value();
    PaperSizeChanged();
}

// Row 0 is the custom entry and definition i sits in row i + 1, a mapping that PaperSizeChanged
// and ApplyPrinterAnswer rely on too. A size that is not positive, or that no definition matches,
// selects row 0.
void TWPPageProp::RebuildPaperList(int32_t W, int32_t H) {
    // Clearing and refilling moves the current index; without the blocker PaperListChanged would
    // run on a half-built list and could overwrite the size edits.
    const QSignalBlocker block(cbxPaperSize);
    cbxPaperSize->clear();
    cbxPaperSize->addItem(GetEngineMessage(mePaperCustom), -1);
    TWPPaperDefinitionCollection* defs = EditBox ? EditBox->PaperDefs() : nullptr;
    int found = -1;
    if (defs) {
        for (int i = 0; i < defs->Count(); ++i) {
            const TWPPaperDefinition* d = defs->Items(i);
            const QString shown = d->DisplayName().isEmpty() ? d->Name() : d->DisplayName();
            cbxPaperSize->addItem(shown, i);
        }
        if (W > 0 && H > 0) found = defs->FindWH(W, H);
    }
    cbxPaperSize->setCurrentIndex(found < 0 ? 0 : found + 1);
}

// Goes from the size edits to the list: a typed size that matches a definition selects its row,
// any other the custom row. While FLocked is set the lookup is skipped and only the edits' state
// is refreshed.
void TWPPageProp::PaperSizeChanged() {
    PagePreview->update();
    if (!FLocked && EditBox) {
        if (TWPPaperDefinitionCollection* defs = EditBox->PaperDefs()) {
            const int i = defs->FindWH(PW->Value(), PH->Value());
            const QSignalBlocker block(cbxPaperSize);
            cbxPaperSize->setCurrentIndex(i < 0 ? 0 : i + 1);
        }
    }
    // Called directly because the blocker above also holds back the combo box's signal.
    PaperListChanged();
}

// Goes from the list to the size edits: a chosen definition fills in width and height and disables
// both edits, while the custom row, or no row at all, opens them for typing.
void TWPPageProp::PaperListChanged() {
    const int item = cbxPaperSize->currentIndex();
    TWPPaperDefinitionCollection* defs = EditBox ? EditBox->PaperDefs() : nullptr;
    if (item > 0 && !FLocked && defs) {
        // Width and height are written one after the other. If the first write reports a change,
        // the lock stops PaperSizeChanged from looking up the new width with the old height and
        // selecting another row.
        FLocked = true;
        const int i = cbxPaperSize->itemData(item).toInt();
        if (i >= 0 && i < defs->Count()) {
            PW->SetValue(defs->Items(i)->Width());
            PH->SetValue(defs->Items(i)->Height());
        }
        FLocked = false;
    }
    const bool custom = item <= 0;
    for (TWPValueEdit* e : {PW, PH}) {
        e->setEnabled(custom);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, palette().color(custom ? QPalette::Base : QPalette::Button));
        e->setPalette(pal);
    }
    PagePreview->update();
}

void TWPPageProp::MarginChanged(TWPValueEdit* Sender) {
    int32_t* old = Sender == ML ? &OldML : Sender == MT ? &OldMT : Sender == MR ? &OldMR : &OldMB;
    const int32_t v = Sender->Value();
    if (v != *old) {
        *old = v;
        PagePreview->update();
    }
}

// Switching the unit in one edit switches all eight and stores the choice as the default that
// FormActivate applies next time. Skipping edits that already have the unit ends the chain if
// SetUnitType reports a change in turn.
void TWPPageProp::UnitChanged(TWPValueEdit* Sender) {
    const TWPEditUnit unit = Sender->UnitType();
    SetDefaultDialogUnit(unit);
    for (TWPValueEdit* e : FEdits)
        if (e->UnitType() != unit) e->SetUnitType(unit);
}

void TWPPageProp::MarginCheck() {
    PageMargins m;
    m.PW = PW->Value();
    m.PH = PH->Value();
    m.ML = ML->Value();
    m.MT = MT->Value();
    m.MR = MR->Value();
    m.MB = MB->Value();
    m.MinML = MinML;
    m.MinMT = MinMT;
    m.MinMR = MinMR;
    m.MinMB = MinMB;
    const PageMargins c = CheckPageMargins(m);
    // Only a margin the check has moved is written back; the others keep what the user entered.
    if (c.ML != m.ML) ML->SetValue(std::max(0, c.ML));
    if (c.MT != m.MT) MT->SetValue(std::max(0, c.MT));
    if (c.MR != m.MR) MR->SetValue(std::max(0, c.MR));
    if (c.MB != m.MB) MB->SetValue(std::max(0, c.MB));
}

void TWPPageProp::btnOKClick() {
    // Asked, but the answer is not used: a read-only or protected document
    // still takes the new page.
    if (EditBox) (void)EditBox->Changing();
    if (FProps) {
        // Declared before BeginUpdate, so its destructor reports the change after EndUpdate, and
        // also when one of the setters throws.
        struct Applied {
            TWPCustomRtfEdit* ed;
            ~Applied() {
                if (ed) ed->ChangeApplied();
            }
        } applied{EditBox};
        FProps->BeginUpdate();
        FProps->SetLandscape(Orientation->ItemIndex() == 1);
        FProps->SetLogPageWidth(PW->Value());
        FProps->SetLogPageHeight(PH->Value());
        FProps->SetTopMargin(MT->Value());
        FProps->SetBottomMargin(MB->Value());
        FProps->SetLeftMargin(ML->Value());
        FProps->SetRightMargin(MR->Value());
        // Written even when the two edits are hidden; they then still hold the values loaded from
        // the same properties, so nothing changes.
        FProps->SetMarginHeader(MH->Value());
        FProps->SetMarginFooter(MF->Value());
        FProps->EndUpdate();
    }
    accept();
}

// Takes over the paper, orientation and unprintable border from the printer. A size given by
// measure or a definition found by paper code goes before the measured pixels, which serve when
// neither is there. FLocked stays set until the values belong together.
void TWPPageProp::ApplyPrinterAnswer(const TWPPrinterPageAnswer& a) {
    FLocked = true;
    TWPPaperDefinitionCollection* defs = EditBox ? EditBox->PaperDefs() : nullptr;
    // 5100 pixels at 600 dpi become 5100 * 1440 / 600 = 12240 twips. Without a resolution the size
    // in the edit is kept.
    int32_t W = a.ResolutionX > 0 ? MulDiv(a.PhysicalWidth, 1440, a.ResolutionX) : PW->Value();
    int32_t H = a.ResolutionY > 0 ? MulDiv(a.PhysicalHeight, 1440, a.ResolutionY) : PH->Value();
    RebuildPaperList(W, H);
    if (a.PaperCode == kPaperCodeUserDefined) {
        // Tenths of a millimetre divided by 100 are centimetres: 2159 gives 21.59 cm, or 8.5
        // inches.
        W = CmToTwips(a.PaperWidthTenthMM / 100.0);
        H = CmToTwips(a.PaperLengthTenthMM / 100.0);
        cbxPaperSize->setCurrentIndex(0);
    } else if (defs) {
        const int i = defs->FindDEF(a.PaperCode);
        if (i >= 0) {
            W = defs->Items(i)->Width();
            H = defs->Items(i)->Height();
            PW->SetValue(W);
            PH->SetValue(H);
            const QSignalBlocker block(cbxPaperSize);
            cbxPaperSize->setCurrentIndex(i + 1);
        }
    }
    Orientation->SetItemIndex(a.Landscape ? 1 : 0);
    // Margins are only raised to the unprintable border, never lowered: an offset of 150 pixels at
    // 600 dpi lifts any smaller margin to 360 twips. The left offset serves the right side too,
    // and the top one the bottom.
    if (!FNoMimimumMargins) {
        const int32_t offX =
            a.ResolutionX > 0 ? int32_t(std::lround(double(a.OffsetX) * 1440 / a.ResolutionX)) : 0;
        const int32_t offY =
            a.ResolutionY > 0 ? int32_t(std::lround(double(a.OffsetY) * 1440 / a.ResolutionY)) : 0;
        if (MT->Value() < offY) MT->SetValue(offY);
        if (MB->Value() < offY) MB->SetValue(offY);
        if (ML->Value() < offX) ML->SetValue(offX);
        if (MR->Value() < offX) MR->SetValue(offX);
    }
    FLocked = false;
    PW->SetValue(W);
    PH->SetValue(H);
    // Needed even if neither edit reports a change, since it sets whether the size edits are
    // enabled and fills in the size of a row that RebuildPaperList matched.
    PaperListChanged();
}

void TWPPageProp::btnPrinterClick(QObject* Sender) {
    // Without a sender (after OK, to update the printer) there is nothing
    // to do.
    if (!Sender || !FPrinter) return;
    const bool landscape = Orientation->ItemIndex() == 1;
    const std::optional<TWPPrinterPageAnswer> a =
        FPrinter->Setup(this, PW->Value(), PH->Value(), landscape);
    if (!a) return;
    // Execute has already loaded the printer's papers when the component's option asks for them,
    // so they are reloaded only for another printer or without that option. This must come before
    // ApplyPrinterAnswer, which builds the list and looks up the paper code in these definitions.
    if (EditBox && EditBox->PaperDefs() &&
        (a->PrinterChanged || !FDialogCtr || !FDialogCtr->Options.contains(ppoGetPrinterPaperList)))
        EditBox->PaperDefs()->Init(true);
    ApplyPrinterAnswer(*a);
}

// --- TWPPagePropDlg ---------------------------------------------------------------------

TWPPagePropDlg::TWPPagePropDlg(QObject* aOwner) : TWPCustomAttrDlg(aOwner) {
    FImplementsID = wpdkPageDialog;
}

TWPPagePropDlg::~TWPPagePropDlg() = default;

void TWPPagePropDlg::SetPrinter(std::unique_ptr<PageSetupPrinter> printer) {
    FPrinter = std::move(printer);
}

// The section applies to this one call: the guard clears it on every way out, so a later plain
// Execute chooses its section from the editor again. A null Sec behaves like Execute.
bool TWPPagePropDlg::ExecuteEx(TWPRTFSectionProps* Sec, QWidget* Parent) {
    FSecProp = Sec;
    struct Clear {
        TWPRTFSectionProps*& s;
        ~Clear() { s = nullptr; }
    } clear{FSecProp};
    return Parent ? ExecuteParented(Parent) : Execute();
}

bool TWPPagePropDlg::Execute() {
    TWPCustomRtfEdit* editor = ActiveEditBox(EditBox());
    // Works on a copy, so options added by the parameter words last for this call only. Case is
    // ignored but blanks are not trimmed: "PrinterPapers,@sect@" gives both words, while a blank
    // after the comma would hide the second.
    if (!editor) return false;
    // The words of the host's parameter.
    TWPPagePropOptions options = Options;
    bool currentSection = false;
    const QStringList words =
        FExecuteForParams.toLower().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!words.isEmpty()) {
        currentSection = words.contains(QStringLiteral("@sect@"));
        if (words.contains(QStringLiteral("printerpapers"))) options.insert(ppoGetPrinterPaperList);
        if (words.contains(QStringLiteral("headerfootermargins")))
            options.insert(ppoHeaderFooterMargins);
    }
    FOldModified = editor->Modified();
    auto form = MakeWPForm<TWPPageProp>(this);
    dia = form.get();
    // Being declared after the form, this guard runs first on leaving, so dia is null again before
    // the form is destroyed.
    struct Reset {
        TWPPageProp*& d;
        ~Reset() { d = nullptr; }
    } reset{dia};
    form->FDialogCtr = this;
    form->EditBox = editor;
    if (!FPrinter) FPrinter = MakeSystemPageSetupPrinter();
    // The form only borrows the printer; the component owns it and keeps it for later calls.
    form->FPrinter = FPrinter.get();

    // The section is looked for in order: the one given to ExecuteEx, the editor's current one,
    // then the active one if "@sect@" was passed. If none is left, the document's own page
    // properties are edited.
    TWPRTFSectionProps* props = FSecProp;
    if (!props) props = editor->CurrentSection();
    if (!props && currentSection) props = editor->ActiveSection();
    // A cursor outside every section answers the document's own page: that
    // is no section.
    if (props == editor->Header()) props = nullptr;
    form->FSectionMode = props != nullptr;
    if (!props) props = editor->Header();
    form->FProps = props;
    if (!props) return false;

    form->PreviewPanel->setVisible(!(options.contains(ppoNoPagePreview) || form->FSectionMode));
    const TWPPrintParameter* pp = editor->PrintParameter();
    // Without print parameters, headers and footers count as printed.
    const bool printsHF = !pp || pp->PrintHeaderFooter() != wprNever;
    const bool hf = options.contains(ppoHeaderFooterMargins) && !form->FSectionMode && printsHF;
    for (QWidget* w : form->Margins->findChildren<QWidget*>())
        if (w == form->MH || w == form->MF || w->objectName() == QLatin1String("labMH") ||
            w->objectName() == QLatin1String("labMF"))
            w->setVisible(hf);
    form->FNoMimimumMargins = options.contains(ppoNoMimimumMargins);

    // The definitions must be loaded before the list is built from them, and the lock keeps the
    // size edits from starting a lookup until both are ready.
    form->FLocked = true;
    if (TWPPaperDefinitionCollection* defs = editor->PaperDefs())
        defs->Init(options.contains(ppoGetPrinterPaperList));
    form->PW->SetValue(props->LogPageWidth());
    form->PH->SetValue(props->LogPageHeight());
    form->MH->SetValue(props->MarginHeader());
    form->MF->SetValue(props->MarginFooter());
    form->RebuildPaperList(props->LogPageWidth(), props->LogPageHeight());
    form->FLocked = false;
    form->FormActivate();
    form->adjustSize();

    bool result = false;
    // With FCreateAndFreeDialog set the form is built and filled but not run, and the result is
    // false, as it is after Cancel.
    if (!FCreateAndFreeDialog && MayOpenDialog(form.get())) {
        ApplyFormBounds(form.get());
        if (form->exec() == QDialog::Accepted) {
            ChangeApplied(editor);
            // The printer routine without a sender returns at once.
            if (UpdatePrinter && !form->FSectionMode) form->btnPrinterClick(nullptr);
            result = true;
        }
    }
    return result;
}

} // namespace verbora
