#include "app/shell/page_background.h"

#include "app/shell/kt_file.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_vuv.h"
#include "engine/document/document_resources.h"
#include "engine/document/document_variables.h"
#include "engine/document/virt_page.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/image_object.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kesto {

using namespace verbora;
namespace kp = kesto::platform;

namespace {

constexpr double kFoldFirst = 10.5, kFoldSecond = 21.0, kPunch = 14.85;
constexpr double kMarkFrom = 1.0, kMarkTo = 1.3, kPunchFrom = 0.8, kPunchTo = 1.1;
constexpr double kWindowLeft = 2.0, kWindowTop = 4.5, kWindowWidth = 8.5, kWindowHeight = 4.5;
constexpr double kNoteHeight = 0.3, kNoteLeft = 0.2, kNoteAbove = 0.5;
// Lengths beyond a kilometre are no form background; they are cut there
// before anything is multiplied.
constexpr double kMaxCm = 100000.0;
const QColor kYellow(0xFF, 0xFF, 0x00); // $00FFFF
const QColor kGreen(0x00, 0x80, 0x00);  // $008000
const QColor kGrey(0x80, 0x80, 0x80);   // $808080
const QString kNoteFont = QStringLiteral("Arial");

QStringList Parts(const QString& value) {
    return value.split(QLatin1Char(';'));
}

// An integer part (1/100 cm); 0 when it is none.
int64_t IntPart(const QStringList& parts, int i) {
    if (i >= parts.size()) return 0;
    bool ok = false;
    const qlonglong v = parts[i].trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// A decimal part in cm, "," or "." as separator; the default when it is none.
double CmPart(const QStringList& parts, int i, double fallback) {
    if (i >= parts.size()) return fallback;
    QString s = parts[i].trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

int64_t MulDiv64(int64_t a, int64_t b, int64_t c) {
    // Operands stay below 2^40 and 2^20, so the product fits.
    const int64_t p = a * b;
    const int64_t q = p / c, r = p % c;
    return 2 * std::abs(r) >= c ? q + (p < 0 ? -1 : 1) : q;
}

// Centimetres to canvas units: twips first, then by the resolution.
class Scale {
public:
    explicit Scale(const TKtBackgroundPage& p)
        : FX(std::clamp(p.XRes, 1, 1 << 20)), FY(std::clamp(p.YRes, 1, 1 << 20)) {}
    int64_t X(double cm) const { return MulDiv64(Twips(cm), FX, 1440); }
    int64_t Y(double cm) const { return MulDiv64(Twips(cm), FY, 1440); }
    int32_t XRes() const { return FX; }
    int32_t YRes() const { return FY; }

private:
    static int64_t Twips(double cm) {
        return kp::RoundHalfEven(std::clamp(cm, -kMaxCm, kMaxCm) * 1440.0 / 2.54);
    }
    int32_t FX, FY;
};

// A rectangle or line inside the page grown by its own size on every side;
// anything reaching further is no drawing the form asked for.
class Bounds {
public:
    explicit Bounds(const QRect& page)
        : FL(int64_t(page.left()) - page.width()), FT(int64_t(page.top()) - page.height()),
          FR(int64_t(page.right()) + 1 + page.width()),
          FB(int64_t(page.bottom()) + 1 + page.height()) {}
    std::optional<QRect> Rect(int64_t l, int64_t t, int64_t r, int64_t b) const {
        if (l >= r || t >= b) return std::nullopt;
        if (l < FL || t < FT || r > FR || b > FB) return std::nullopt;
        return QRect(QPoint(int(l), int(t)), QPoint(int(r) - 1, int(b) - 1));
    }
    bool Point(int64_t x, int64_t y) const { return x >= FL && x <= FR && y >= FT && y <= FB; }

private:
    int64_t FL, FT, FR, FB;
};

void Frame(kp::Canvas* c, const Bounds& bounds, const QRect& page, const Scale& s, int64_t l,
           int64_t t, int64_t r, int64_t b) {
    const std::optional<QRect> rect =
        bounds.Rect(page.left() + l, page.top() + t, int64_t(page.right()) + 1 - r,
                    int64_t(page.bottom()) + 1 - b);
    if (!rect) return;
    c->setBrush(kp::Brush{Qt::white, kp::BrushStyle::Clear});
    c->setPen(kp::Pen{Qt::black, s.XRes() / 60, kp::PenStyle::Solid});
    c->rectangle(*rect);
}

void Mark(kp::Canvas* c, const Bounds& bounds, const QRect& page, const Scale& s, double from,
          double to, double at) {
    const int64_t x1 = page.left() + s.X(from), x2 = page.left() + s.X(to);
    const int64_t y = page.top() + s.Y(at);
    if (!bounds.Point(x1, y) || !bounds.Point(x2, y)) return;
    c->line(QPoint(int(x1), int(y)), QPoint(int(x2), int(y)));
}

// Where a picture goes: the screen and PDF output draw it through the
// engine's object painting, a printer gets it at the size it prints.
enum class PictureDest { Screen, Pdf, Printer };
PictureDest DestOf(const TKtBackgroundPage& p) {
    return p.OnScreen ? PictureDest::Screen : p.ToPdf ? PictureDest::Pdf : PictureDest::Printer;
}

// Equal texts; a text shared with the one kept (the document's variable, a
// folder passed on) is known equal without comparing its characters.
bool SameText(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// The file's identity: a changed file is read again.
struct FileStamp {
    int64_t size = -1, mtime = 0, mtimeNs = 0;
    uint64_t inode = 0, device = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{int64_t(st.st_size), int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec),
                     uint64_t(st.st_ino), uint64_t(st.st_dev)};
}

bool IsAbsoluteFolder(const QString& folder) {
    return !folder.isEmpty() && QDir::isAbsolutePath(folder);
}

} // namespace

TKtPageBackgroundVars ReadPageBackgroundVars(TWPCustomRtfEdit* editor) {
    TKtPageBackgroundVars v;
    const TWPRTFExtraDataCollection* vars = editor ? editor->RTFVariables() : nullptr;
    if (!vars) return v;
    const auto read = [vars](const QString& name) {
        const TWPRTFExtraDataItem* item = vars->Find(name, wpxText);
        if (!item) return QString();
        // A variable that is set reads as a text that is not null, also when empty.
        return item->text().isNull() ? QString(QLatin1String("")) : item->text();
    };
    v.HG = read(kVarBackgroundPicture);
    v.RM = read(kVarFrame);
    v.RM4 = read(kVarFrame4);
    v.FLZMK = read(kVarFoldMarks);
    v.ADF = read(kVarAddressWindow);
    v.Vorschrift = read(kVarNote);
    return v;
}

QString ResolveBackgroundPicture(const QString& name, const QString& folder) {
    // Without a folder of its own a name would be looked up in whatever the
    // current folder happens to be.
    if (!IsAbsoluteFolder(folder)) return {};
    QString n = name.trimmed();
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) ||
        (n.size() >= 2 && n[1] == QLatin1Char(':')))
        return {};
    QStringList parts;
    for (const QString& part : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) return {};
        if (part != QLatin1String(".")) parts << part;
    }
    if (parts.isEmpty()) return {};
    const QString base = QDir::cleanPath(folder);
    QString path = base;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path = ResolveFileName(path + QLatin1Char('/') + parts[i]);
        // Below a folder that is not there nothing is found: asking on for
        // every longer path made a name thousands of folders deep cost
        // seconds.
        if (i + 1 < parts.size() && !QFileInfo(path).isDir()) return {};
    }
    const QFileInfo info(path);
    if (!info.isFile()) return {};
    // A link may point anywhere; only what lies below the folder is taken.
    const QString root = QFileInfo(base).canonicalFilePath();
    const QString real = info.canonicalFilePath();
    if (root.isEmpty() || !real.startsWith(root + QLatin1Char('/'))) return {};
    return path;
}

struct BackgroundPictures::Entry {
    QString Name, DocumentFolder, ImageFolder;
    QString Path;
    std::optional<FileStamp> Stamp;
    std::unique_ptr<TWPOImage> Image; // null: nothing that paints
};

// What the pages of a pass draw for "HG", found on the first of them: the
// value it was found for, the page and output, and the answer.
struct BackgroundPictures::Drawing {
    QString HG, DocumentFolder, ImageFolder;
    QRect Page;
    int32_t XRes = 0, YRes = 0;
    PictureDest Dest = PictureDest::Screen;
    QString Name;
    long long EntryChanges = -1;        // the kept picture it was found with
    TWPOCustomImage* Picture = nullptr; // null: nothing drawn
    QRect Target;
    bool Printed = false; // the kept scaled picture is drawn

    bool SameAs(const QString& hg, const TKtBackgroundPage& p, const Scale& s) const {
        return SameText(HG, hg) && Page == p.PageRect && XRes == s.XRes() && YRes == s.YRes() &&
               Dest == DestOf(p) && SameText(DocumentFolder, p.DocumentFolder) &&
               SameText(ImageFolder, p.TemplateImageFolder);
    }
};

BackgroundPictures::BackgroundPictures() = default;
BackgroundPictures::~BackgroundPictures() = default;

void BackgroundPictures::Clear() {
    FDrawing.reset();
    FEntry.reset();
    FLastPage = -1;
    FPagesSinceCheck = 0;
    FScaled = QImage();
    FScaledFrom = 0;
}

const QImage& BackgroundPictures::Scaled(const QImage& picture, QSize size) {
    if (FScaledFrom != picture.cacheKey() || FScaled.size() != size) {
        FScaled = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        FScaledFrom = picture.cacheKey();
    }
    return FScaled;
}

TWPOCustomImage* BackgroundPictures::Picture(const QString& name, const QString& documentFolder,
                                             const QString& templateImageFolder, bool checkFile) {
    if (FEntry && SameText(FEntry->Name, name) &&
        SameText(FEntry->DocumentFolder, documentFolder) &&
        SameText(FEntry->ImageFolder, templateImageFolder) && !FEntry->Path.isEmpty()) {
        // Asking the file system on every page would cost more than the
        // page itself: within a pass the file looked at is taken as it is.
        if (!checkFile) return FEntry->Image.get();
        FPagesSinceCheck = 0;
        if (StampOf(FEntry->Path) == FEntry->Stamp) return FEntry->Image.get();
    }
    FPagesSinceCheck = 0;

    QString path = ResolveBackgroundPicture(name, documentFolder);
    if (path.isEmpty()) path = ResolveBackgroundPicture(name, templateImageFolder);
    auto entry = std::make_unique<Entry>();
    entry->Name = name;
    entry->DocumentFolder = documentFolder;
    entry->ImageFolder = templateImageFolder;
    entry->Path = path;
    entry->Stamp = StampOf(path);
    if (!path.isEmpty() && FEntry && FEntry->Path == path && FEntry->Stamp == entry->Stamp) {
        // The same file under another name or folder text.
        entry->Image = std::move(FEntry->Image);
        FEntry = std::move(entry);
        ++FEntryChanges;
        return FEntry->Image.get();
    }
    QByteArray data;
    if (!path.isEmpty() && WPReadLocalResource(path, data) && !data.isEmpty()) {
        ++FDecodes;
        auto image = std::make_unique<TWPOImage>(nullptr);
        image->SetFileExtension(QFileInfo(path).suffix().toUpper());
        QBuffer buffer(&data);
        bool loaded = false;
        try {
            loaded = buffer.open(QIODevice::ReadOnly) && image->LoadFromStream(&buffer);
        } catch (...) {
            loaded = false;
        }
        // A picture whose decoder refused it (damaged, or a header declaring
        // more pixels than allowed) paints nothing.
        if (loaded && (image->GraphicKind() == TWPImageGraphicKind::Metafile || image->GPPImage()))
            entry->Image = std::move(image);
    }
    FEntry = std::move(entry);
    ++FEntryChanges;
    return FEntry->Image.get();
}

void BackgroundPictures::Paint(const QString& hg, const TKtBackgroundPage& p) {
    // Pages of one paint pass come in ascending order; a page that is not
    // after the last one begins another pass.
    const bool newPass = p.PageIndex <= FLastPage || ++FPagesSinceCheck >= kRecheckPages;
    FLastPage = p.PageIndex;
    const Scale s(p);
    if (!FDrawing) FDrawing = std::make_unique<Drawing>();
    Drawing& d = *FDrawing;
    bool same = d.SameAs(hg, p, s);
    // A new pass asks whether the file changed; while it has not, the
    // pages go on drawing what was found.
    if (same && newPass && !d.Name.isEmpty()) {
        Picture(d.Name, p.DocumentFolder, p.TemplateImageFolder, true);
        same = d.EntryChanges == FEntryChanges;
    }
    if (!same) {
        const QStringList parts = Parts(hg);
        d = Drawing();
        d.HG = hg;
        d.DocumentFolder = p.DocumentFolder;
        d.ImageFolder = p.TemplateImageFolder;
        d.Page = p.PageRect;
        d.XRes = s.XRes();
        d.YRes = s.YRes();
        d.Dest = DestOf(p);
        d.Name = parts.value(0).trimmed();
        TWPOCustomImage* picture =
            d.Name.isEmpty() ? nullptr
                             : Picture(d.Name, p.DocumentFolder, p.TemplateImageFolder, newPass);
        d.EntryChanges = FEntryChanges;
        const int64_t l = p.PageRect.left() + s.X(IntPart(parts, 1) / 100.0);
        const int64_t t = p.PageRect.top() + s.Y(IntPart(parts, 2) / 100.0);
        const std::optional<QRect> target =
            Bounds(p.PageRect)
                .Rect(l, t, l + s.X(IntPart(parts, 3) / 100.0), t + s.Y(IntPart(parts, 4) / 100.0));
        if (picture && target) {
            d.Picture = picture;
            d.Target = *target;
            // Printers get the picture at the size they print it. Every page
            // of a print run draws it at the same size, so it is scaled once
            // and kept.
            const QImage* raster = picture->GPPImage();
            if (d.Dest == PictureDest::Printer && raster && picture->Rotation() == 0 &&
                target->width() <= 20000 && target->height() <= 20000)
                d.Printed = !Scaled(*raster, target->size()).isNull();
        }
    }
    if (!d.Picture) return;
    if (d.Printed) {
        p.Canvas->drawImage(d.Target, FScaled);
        return;
    }
    // Through the engine's object painting, as pictures in the text go.
    TWPTextObjectPaintModes mode;
    if (d.Dest == PictureDest::Screen)
        mode.insert(wpPaintObjInEditor);
    else if (d.Dest == PictureDest::Pdf)
        mode.insert(wpPaintObjDestIsPDF);
    else
        mode.insert(wpPaintObjDestIsPrinter);
    d.Picture->PaintEx(p.Canvas, d.Target, nullptr, mode, s.XRes(), s.YRes(), nullptr);
}

BackgroundPictures& KtBackgroundPictures() {
    static BackgroundPictures pictures;
    return pictures;
}

void PaintPageBackground(const TKtPageBackgroundVars& vars, const TKtBackgroundPage& p) {
    kp::Canvas* c = p.Canvas;
    if (!c || p.PageRect.isEmpty()) return;
    c->save();
    struct Restore {
        kp::Canvas* c;
        ~Restore() { c->restore(); }
    } restore{c};
    const Scale s(p);
    const Bounds bounds(p.PageRect);
    const QRect& page = p.PageRect;

    if (!vars.HG.isEmpty()) KtBackgroundPictures().Paint(vars.HG, p);
    if (!vars.RM.isEmpty()) {
        const int64_t m = IntPart(Parts(vars.RM), 0);
        Frame(c, bounds, page, s, s.X(m / 100.0), s.Y(m / 100.0), s.X(m / 100.0), s.Y(m / 100.0));
    }
    if (!vars.RM4.isEmpty()) {
        const QStringList parts = Parts(vars.RM4);
        Frame(c, bounds, page, s, s.X(IntPart(parts, 0) / 100.0), s.Y(IntPart(parts, 1) / 100.0),
              s.X(IntPart(parts, 2) / 100.0), s.Y(IntPart(parts, 3) / 100.0));
    }
    // The fold marks and the address window come with the variable: an
    // empty value takes the defaults.
    if (!vars.FLZMK.isNull()) {
        const QStringList parts = Parts(vars.FLZMK);
        c->setPen(kp::Pen{Qt::black, 0, kp::PenStyle::Solid});
        Mark(c, bounds, page, s, kMarkFrom, kMarkTo, CmPart(parts, 0, kFoldFirst));
        Mark(c, bounds, page, s, kMarkFrom, kMarkTo, CmPart(parts, 1, kFoldSecond));
        Mark(c, bounds, page, s, kPunchFrom, kPunchTo, kPunch);
    }
    if (!p.OnScreen) return;
    if (!vars.ADF.isNull() && p.PageIndex == 0) {
        const QStringList parts = Parts(vars.ADF);
        const int64_t l = page.left() + s.X(CmPart(parts, 0, kWindowLeft));
        const int64_t t = page.top() + s.Y(CmPart(parts, 1, kWindowTop));
        if (const auto r = bounds.Rect(l, t, l + s.X(kWindowWidth), t + s.Y(kWindowHeight))) {
            c->setBrush(kp::Brush{Qt::white, kp::BrushStyle::Clear});
            c->setPen(kp::Pen{kYellow, 0, kp::PenStyle::Solid});
            c->rectangle(*r);
        }
    }
    if (!vars.Vorschrift.isEmpty()) {
        kp::Font font;
        font.name = kNoteFont;
        font.color = kGreen;
        font.height = int(std::max<int64_t>(1, s.Y(kNoteHeight)));
        c->setFont(font);
        c->setTextAlign({kp::TextAlignH::Left, kp::TextAlignV::Top});
        c->drawText(int(page.left() + s.X(kNoteLeft)), int(page.bottom() + 1 - s.Y(kNoteAbove)),
                    vars.Vorschrift);
    }
}

void BindPagePainting(TWPCustomRtfEdit* editor, std::function<bool()> ruledLines) {
    if (!editor || !editor->Memo()) return;
    TWPRTFEnginePaint* memo = editor->Memo();
    memo->OnPaintWatermark = [](void* sender, TWPRTFEngineBasis*, kp::Canvas* canvas,
                                const QRect& pageRect, int32_t paintPageNr, int32_t, QObject*,
                                int32_t xres, int32_t yres, float, TWPPaintModes mode) {
        auto* e = static_cast<TWPCustomRtfEdit*>(sender);
        if (!e || !canvas) return;
        TKtBackgroundPage p;
        p.Canvas = canvas;
        // The page rectangle is in twips. Painting on the screen maps twips
        // of the page onto the device, and an inch is 1440 of them at any
        // zoom; printing and PDF pages are drawn unmapped in device units
        // of the destination's resolution, where the page is the rectangle
        // taken to that resolution (else the frame's right and bottom
        // sides would lie far off the page).
        const kp::Mapping& m = canvas->mapping();
        const bool twips = m.mode == kp::MapMode::Anisotropic && m.windowExt == pageRect.size();
        p.XRes = twips ? 1440 : xres;
        p.YRes = twips ? 1440 : yres;
        const auto device = [](int v, int32_t res) {
            return int(std::lround(double(v) * std::clamp(res, 1, 1 << 20) / 1440.0));
        };
        p.PageRect =
            twips ? pageRect
                  : QRect(QPoint(device(pageRect.left(), xres), device(pageRect.top(), yres)),
                          QSize(device(pageRect.width(), xres), device(pageRect.height(), yres)));
        p.PageIndex = paintPageNr;
        p.OnScreen = mode.contains(wppInPaintDesktop);
        p.ToPdf = mode.contains(wppOutputToPDF) || canvas->isPdf();
        const QString last = e->LastFileName();
        if (!last.isEmpty() && QDir::isAbsolutePath(last))
            p.DocumentFolder = QFileInfo(last).absolutePath();
        if (TKtProg* prog = KtProg()) p.TemplateImageFolder = prog->TemplateImageDir();
        PaintPageBackground(ReadPageBackgroundVars(e), p);
    };
    memo->OnCustomLinePaintBefore = [ruled = std::move(ruledLines)](void*, TWPRTFEngineBasis*,
                                                                    TWPVirtPagePaintParam* param,
                                                                    bool endOfRun) {
        if (endOfRun || !param || !param->FCanvas || !ruled || !ruled()) return;
        kp::Canvas* c = param->FCanvas;
        const kp::Pen old = c->pen();
        c->setPen(kp::Pen{kGrey, 0, kp::PenStyle::Solid});
        c->line(QPoint(param->FRect.left, param->FRect.bottom),
                QPoint(param->FRect.right, param->FRect.bottom));
        c->setPen(old);
    };
    memo->FOnTextObjGetText = [editor](kp::MeasureDevice*, TWPTextObj* obj, QString& text, int32_t&,
                                       int32_t&, TWPTextObj*&, int32_t,
                                       int32_t) { TextObjGetText(editor, nullptr, obj, text); };
}

} // namespace kesto
