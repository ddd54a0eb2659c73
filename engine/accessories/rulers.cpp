// The rulers' common part: properties, the change protocol with the
// editor, the guide line over the editor, the paint buffer and the marker
// images. The horizontal ruler is in ruler_horizontal.cpp, the vertical one
// in ruler_vertical.cpp.
#include "engine/accessories/rulers.h"

#include "engine/accessories/image_list.h"
#include "engine/accessories/ruler_p.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_units.h"
#include "platform/clock.h"
#include "platform/graphics/painter_canvas.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>

#include <cmath>
#include <memory>

namespace verbora {

// The line that marks a dragged marker's position across the editor: a
// widget over the editor, transparent for the mouse, repainted whenever it
// moves and removed when the drag ends.
class RulerGuideLine : public QWidget {
public:
    explicit RulerGuideLine(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("RulerGuideLine"));
    }
    void SetLine(QPoint from, QPoint to) {
        // Moves along the line's own direction leave both ends unchanged and need no repaint.
        if (from == FFrom && to == FTo && isVisible()) return;
        FFrom = from;
        FTo = to;
        // Covering the whole editor makes the widget's coordinates equal the editor's, and follows
        // any resize since the last call.
        setGeometry(parentWidget()->rect());
        raise();
        show();
        update();
    }
    QPoint From() const { return FFrom; }
    QPoint To() const { return FTo; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Width 0 makes a cosmetic pen, one pixel wide at any scale.
        QPen pen(Qt::black, 0, Qt::DotLine);
        p.setPen(pen);
        p.drawLine(FFrom, FTo);
    }

private:
    QPoint FFrom, FTo;
};

namespace {

// The system colours of the ruler's defaults.
const QColor kButtonFace(0xF0, 0xF0, 0xF0);
const QColor kAppWorkSpace(0xAB, 0xAB, 0xAB);
const QColor kButtonShadow(0xA0, 0xA0, 0xA0);
// The desk colour of the page shade.
const QColor kPageShadeDesk(0xE4, 0xE4, 0xE4);

// Null until VerboraRulersStartup has loaded the sheet, and again after shutdown.
std::unique_ptr<TWPImageList> gRulerImages;
// The design the list's cached images were rendered for.
int gRulerImagesDesign = -1;

} // namespace

TWPCustomRuler::TWPCustomRuler(QWidget* parent)
    : QWidget(parent), FColorBack(kButtonFace), FColorPaper(Qt::white), FColorMargin(kAppWorkSpace),
      FColorFrame(0xA9, 0xB0, 0xB8), FColorTableMarker(kButtonFace), FColorBorder(kButtonShadow),
      FColorLines(Qt::black) {
    // The ruler paints every pixel through its buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only with a button down, and the margins could not be found
    // by hovering.
    setMouseTracking(true);
}

TWPCustomRuler::~TWPCustomRuler() {
    FDestroying = true;
    // Cut first, so that the editor's destruction can no longer call into a ruler being torn down.
    QObject::disconnect(FEditorGone);
    // The editor holds the ruler without owning it: it lets go now.
    if (auto* rich = dynamic_cast<TWPCustomRichText*>(FEditBox.data())) {
        IWPRulerCoupling* self = this;
        // Only this ruler's own registration is cleared; another ruler set in the editor meanwhile
        // stays.
        if (rich->WPRuler() == self) rich->SetWPRuler(nullptr);
        if (rich->VRuler() == self) rich->SetVRuler(nullptr);
    }
    // The guide line is a child of the editor, not of the ruler, so it would outlive the ruler if
    // not deleted here.
    HideGuideLine();
    ReleaseCapture();
}

int32_t TWPCustomRuler::PixelsPerInch() {
    return WPScreenPixelsPerInch;
}

int64_t TWPCustomRuler::Now() {
    return kesto::platform::TickCount();
}

bool TWPCustomRuler::TimeLocked(int64_t until) const {
    return Now() < until;
}

void TWPCustomRuler::SetZoom(double Zoom) {
    // Written as a negation so that NaN is caught along with zero and negative values; the zoom is
    // used as a divisor.
    if (!(Zoom > 0)) Zoom = 1.0;
    SetValue(FZoom, Zoom);
}

// Mode is a bit set: 1 shows the start margin, 2 the end margin, 3 both and 0 neither.
void TWPCustomRuler::SetMargins(int32_t Mode) {
    TWPRulerMargins m;
    if (Mode & 1) m.insert(wpStartMargin);
    if (Mode & 2) m.insert(wpEndMargin);
    SetMarginsSet(m);
}

TWPCustomRtfEdit* TWPCustomRuler::EditBox() const {
    return FEditBox;
}

void TWPCustomRuler::SetEditBox(TWPCustomRtfEdit* Editor) {
    if (FEditBox == Editor) return;
    // The former editor's destruction must not clear the new binding. The early return above keeps
    // the same editor from being connected twice.
    QObject::disconnect(FEditorGone);
    FEditBox = Editor;
    if (Editor)
        FEditorGone = QObject::connect(Editor, &QObject::destroyed, this, [this] { EditorGone(); });
}

void TWPCustomRuler::UpdateFrom(TWPRTFDataCollectionBase* Document, TWPCustomRtfEdit* Editor,
                                TParagraph*) {
    // The document is replaced even by null, whereas a null editor leaves the bound one in place.
    FDocument = Document;
    if (Editor) SetEditBox(Editor);
}

// Called while the editor is being destroyed. The document pointer goes too, and a drag in
// progress is dropped without writing, since a later release finds FMouseDown cleared.
void TWPCustomRuler::EditorGone() {
    FEditBox = nullptr;
    FDocument = nullptr;
    FMouseDown = false;
    FCurrentMargin = wprulMarginNone;
    HideGuideLine();
    ReleaseCapture();
    unsetCursor();
    Invalidate();
}

// Asks twice: first the document's engines, which refuse by raising, then OnChanging, which
// refuses by clearing proceed. A refusal by the engines ends the matter before the handler is
// asked. Without a document only the handler decides.
bool TWPCustomRuler::Changing(TWPRulerElement Element) {
    if (FDocument) {
        try {
            FDocument->BroadcastToEngines(WPMSG_RulerChanging, nullptr);
        } catch (...) {
            // An editor whose text may not change refuses by raising.
            return false;
        }
    }
    bool proceed = true;
    if (OnChanging) OnChanging(this, Element, proceed);
    return proceed;
}

void TWPCustomRuler::Changed(TWPRulerElement Element) {
    // The handler runs before the document is marked modified and its engines are told, and it
    // runs even without a document.
    if (OnChanged) OnChanged(this, Element);
    if (!FDocument) return;
    FDocument->SetModified(true);
    FDocument->BroadcastToEngines(WPMSG_RulerChanged, nullptr);
    // Margins change no paragraph: the editor lays the text out anew.
    if (TWPCustomRtfEdit* e = FEditBox; e && e->GetRTData() == FDocument) e->DelayedReformat();
}

QColor TWPCustomRuler::ColorBack() const {
    return FDrawOptions.contains(wpDrawPageShade) ? kPageShadeDesk : FColorBack;
}

// Called on each move inside a catch zone, so the flag keeps the grab from being repeated. It is
// set on the offscreen platform too, which keeps the pairing with ReleaseCapture.
void TWPCustomRuler::Capture() {
    if (FCaptured) return;
    FCaptured = true;
    // A platform without a pointer has nothing to grab (and says so).
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) grabMouse();
}

void TWPCustomRuler::ReleaseCapture() {
    if (!FCaptured) return;
    FCaptured = false;
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) releaseMouse();
}

QWidget* TWPCustomRuler::GuideLine() const {
    return FGuide && FGuide->isVisible() ? FGuide.data() : nullptr;
}

// The point is in the ruler's coordinates and goes through global ones, as ruler and editor need
// not share a parent. The flag gives the line's own direction: the vertical ruler passes false for
// a horizontal line.
void TWPCustomRuler::ShowGuideLine(QPoint rulerPoint, bool vertical) {
    TWPCustomRtfEdit* e = FEditBox;
    if (!e) return;
    if (!FGuide) FGuide = new RulerGuideLine(e);
    const QPoint at = e->mapFromGlobal(mapToGlobal(rulerPoint));
    if (vertical)
        FGuide->SetLine(QPoint(at.x(), 2), QPoint(at.x(), e->height() - 2));
    else
        FGuide->SetLine(QPoint(2, at.y()), QPoint(e->width() - 2, at.y()));
}

void TWPCustomRuler::HideGuideLine() {
    // FGuide is not reset here: it has to turn null by itself when the widget dies, because
    // ShowGuideLine creates a new line only when it is null.
    if (FGuide) delete FGuide.data();
}

double TWPCustomRuler::ScaleStep(double baseStep, double& unitTw) const {
    // Twips in an inch or in a centimetre (1440 / 2.54).
    unitTw = FUnits == wrInch ? 1440.0 : 566.929;
    // Pixels of one step at this zoom, the unit's size included.
    auto pixels = [&](double step) { return step * unitTw / 1440.0 * PixelsPerInch() * FZoom; };
    // Coarsens the step until marks lie at least 4 pixels apart. With a base of 1/8 inch at 96
    // pixels per inch, zoom 1 gives 12 pixels and keeps it; zoom 0.3 gives 3.6, so the step
    // becomes a whole inch with 28.8. The last step, 10, is returned unchecked.
    double step = baseStep;
    for (double next : {1.0, 2.5, 5.0, 10.0}) {
        if (pixels(step) >= 4) break;
        step = next;
    }
    return step;
}

void TWPCustomRuler::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    // The buffer is in device pixels: a ruler of 26 x 100 at a ratio of 1.5 needs 39 x 150. With
    // the ratio set on the image, PaintTo still works in widget coordinates.
    if (FBuffer.size() != size() * dpr) {
        FBuffer = QImage(size() * dpr, QImage::Format_RGB32);
        FBuffer.setDevicePixelRatio(dpr);
    }
    if (FBuffer.isNull()) return;
    {
        // The inner block ends the canvas before the buffer is drawn to the widget, so painting on
        // it is finished by then.
        kesto::platform::PainterCanvas canvas(FBuffer, 96, 96);
        PaintTo(canvas);
    }
    // PaintTo has also stored the positions the mouse handlers test against, so EnsureLaidOut has
    // nothing left to do.
    FLaidOut = true;
    QPainter p(this);
    p.drawImage(0, 0, FBuffer);
}

QImage TWPCustomRuler::ThemedBackground() const {
    // At least 1 x 1, because a painter cannot open on an empty image.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    // Filled first, so parts the style leaves unpainted show the ruler's own colour.
    image.fill(FColorBack);
    QPainter p(&image);
    QStyleOptionToolBar opt;
    opt.initFrom(this);
    opt.rect = QRect(QPoint(0, 0), image.size());
    style()->drawControl(QStyle::CE_ToolBar, &opt, &p, this);
    return image;
}

// Runs the whole painting into a throwaway image just for the positions it stores. An OnPaint
// handler is therefore called here as well, with a canvas that is never shown.
void TWPCustomRuler::EnsureLaidOut() {
    if (FLaidOut) return;
    QImage scratch(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    kesto::platform::PainterCanvas canvas(scratch, 96, 96);
    PaintTo(canvas);
    FLaidOut = true;
}

void TWPCustomRuler::resizeEvent(QResizeEvent* e) {
    // The stored positions may depend on the size; the next paint or mouse move works them out
    // again.
    FLaidOut = false;
    QWidget::resizeEvent(e);
}

// ---------------------------------------------------------------------------
// Marker images
// ---------------------------------------------------------------------------

TWPImageList* RulerImageList() {
    return gRulerImages.get();
}

QString RulerDesignColor(TWPRulerDesign design) {
    switch (design) {
    case wpRulerBlue:
        return QStringLiteral("#7596c0");
    case wpRulerOrange:
        return QStringLiteral("#ffaf38");
    case wpRulerYellow:
        return QStringLiteral("#ffff59");
    default:
        return QString();
    }
}

// Renders the list's images for a design: the marker bodies take its
// colour; the list's cached sets of another design go.
void PrepareRulerImages(TWPRulerDesign design) {
    TWPImageList* list = RulerImageList();
    // Rendering is repeated only when the design changes. Without a loaded list nothing is
    // recorded, so a later list still gets its colour.
    if (!list || gRulerImagesDesign == int(design)) return;
    gRulerImagesDesign = int(design);
    list->Clear();
    list->SVGAddParamOverride(QString(), QString(), QString());
    const QString color = RulerDesignColor(design);
    // Designs without a colour of their own keep the fill drawn in the sheet.
    if (!color.isEmpty())
        list->SVGAddParamOverride(QStringLiteral("_B_"), QStringLiteral("fill"), color);
}

void VerboraRulersStartup() {
    auto list = std::make_unique<TWPImageList>();
    // The list is published only if the sheet loads; otherwise RulerImageList keeps returning what
    // it had, null on a first start, and callers must allow for that.
    if (list->LoadSVGFromResource(QLatin1String(kRulerSheetResource), true, kRulerSheetColumns,
                                  kRulerSheetRows))
        gRulerImages = std::move(list);
    // Forgets the design, so the next PrepareRulerImages colours the new list even for the design
    // used last.
    gRulerImagesDesign = -1;
}

void VerboraRulersShutdown() {
    gRulerImages.reset();
    gRulerImagesDesign = -1;
}

namespace {
// A failed load leaves the image null, which RulerBitmapCell tests for.
QImage LoadRulerBitmap(const char* name) {
    QImage image;
    image.load(QStringLiteral(":/BITMAP/") + QLatin1String(name), "BMP");
    return image;
}
} // namespace

QImage RulerBitmap(TWPRulerSymbols symbols) {
    // Both strips are loaded on the first call, whichever is asked for, and kept until the program
    // ends; a strip that failed to load is not tried again.
    static const QImage standard = LoadRulerBitmap(kRulerBitmapResource);
    static const QImage shaded = LoadRulerBitmap(kRulerBitmapShadedResource);
    return symbols == wpsymShaded ? shaded : standard;
}

QImage RulerMask() {
    static const QImage mask = LoadRulerBitmap(kRulerMaskResource);
    return mask;
}

} // namespace verbora

// ---------------------------------------------------------------------------
// Shared helpers of both rulers
// ---------------------------------------------------------------------------

namespace verbora {

// The document must not be null. A missing cursor, a missing active paragraph and a section id
// without properties all lead to the header's defaults.
TWPRTFSectionProps* RulerSection(TWPRTFDataCollectionBase* Document) {
    TWPRTFDataCursor* cur = Document->Cursor();
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    if (par)
        if (TWPRTFSectionProps* s = Document->GetSectionProps(par->CurrentSectionID())) return s;
    return Document->Header();
}

// An editor showing another document is dropped here; writing through it would change the wrong
// text.
RulerAttrTarget::RulerAttrTarget(TWPRTFDataCollectionBase* Document, TWPCustomRtfEdit* Editor)
    : FDocument(Document), FEditor(Editor && Editor->GetRTData() == Document ? Editor : nullptr) {}

// A selection takes precedence over the writing attributes. Without a document or cursor the
// result is null, and the callers then do nothing.
TWPSelectedTextAttrInterface* RulerAttrTarget::Target() const {
    TWPRTFDataCursor* cur = FDocument ? FDocument->Cursor() : nullptr;
    if (!cur) return nullptr;
    if (cur->IsSelected(true)) return cur->SelectedTextAttr();
    return cur->WritingTextAttr();
}

void RulerAttrTarget::ASet(uint8_t Code, int32_t Value) {
    if (FEditor) {
        FEditor->ASet(Code, Value);
    } else if (TWPSelectedTextAttrInterface* t = Target()) {
        t->ASet(Code, Value);
    }
}

void RulerAttrTarget::TabstopAdd(int32_t Pos, TTabKind Kind) {
    if (FEditor) {
        FEditor->TabstopAdd(Pos, Kind, tkNoFill, 0);
    } else if (TWPSelectedTextAttrInterface* t = Target()) {
        t->TabstopAdd(Pos, Kind, tkNoFill, 0);
    }
}

void RulerAttrTarget::TabstopDelete(int32_t Pos) {
    if (FEditor) {
        FEditor->TabstopDelete(Pos);
    } else if (TWPSelectedTextAttrInterface* t = Target()) {
        t->TabstopDelete(Pos);
    }
}

void RulerAttrTarget::TabstopMove(int32_t From, int32_t To) {
    // The editor has no move of its own; the change is recorded for undo by
    // the cursor's attribute interface.
    if (FEditor) FEditor->SaveChanging();
    // Goes through the attribute interface even with an editor bound, unlike the other operations,
    // and only after SaveChanging has run.
    if (TWPSelectedTextAttrInterface* t = Target()) t->TabstopMove(From, To);
}

QImage RulerBitmapCell(TWPRulerSymbols symbols, TWPRulerDesign design, TWPRulerItemType typ,
                       bool disabled) {
    const QImage strip = RulerBitmap(symbols);
    const QImage mask = RulerMask();
    constexpr int w = 11, h = 15;
    int row = 0;
    // Row 0 is the simple design, which has no disabled form; row 1 is the disabled look shared by
    // the others; from row 2 on come the designs, starting with wpRulerNorm. An enabled marker of
    // type 3 in that design is cut at x = 33, y = 30.
    if (design != wpRulerSimple) row = disabled ? 1 : 2 + int(design) - int(wpRulerNorm);
    const QRect cell(int(typ) * w, row * h, w, h);
    if (strip.isNull() || !strip.rect().contains(cell)) return {};
    // A format with an alpha channel is needed before the mask can clear pixels.
    QImage out = strip.copy(cell).convertToFormat(QImage::Format_ARGB32);
    // The mask has a single row for all designs, hence y = 0. If it is missing or too small, the
    // cell is returned opaque.
    const QRect maskCell(int(typ) * w, 0, w, h);
    if (!mask.isNull() && mask.rect().contains(maskCell)) {
        const QImage m = mask.copy(maskCell);
        // White in the mask is transparent, as the bitmaps were drawn.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (qGray(m.pixel(x, y)) > 127) out.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    return out;
}

} // namespace verbora
