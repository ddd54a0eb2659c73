// Icon image lists: glyph sets, their size matching and the sets rendered
// from the SVG icon sheet.
#include "engine/accessories/image_list.h"
#include "engine/model/colors_text.h"
#include "platform/clock.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace verbora {

// Keeps icon sets, each a picture cut into equally sized cells, and picks, paints or exports the
// set that suits a requested size. Pictures come from resources, from files or from an SVG sheet
// that is rendered on demand. GetImage first sees to a rendered set when a sheet is loaded, then
// chooses among the sets held; the chosen set and a cell index go down through DrawGlyphCell to
// DrawGlyph, which paints. Rendered sets are marked automatic and Purge drops them later, so a set
// returned by GetImage must not be kept across further requests. The two global lists are set up
// by the startup function and cleared by the shutdown function.
const char* const kNeedBitmapOrPng = "Need TBitmap or TPNGImage";

namespace {

using kesto::platform::EWPException;

constexpr char kBitmapClass[] = "TBitmap";
constexpr char kPngClass[] = "TPNGImage";
constexpr char kBitmapPrefix[] = "Bitmap:";
constexpr char kPngPrefix[] = "PNG-Image:";
// DisplayName must pass the prefix, the count, the width, the height and the height again, in this
// order and as these types, because a printf format is not checked against its arguments at run
// time.
constexpr char kDisplayFormat[] = "%s %d Icons %dx%d (used if VerboraBar.Buttonheight >= %d)";
constexpr char kInvalidDisplay[] =
    "Invalid - please add glyph bitmap and set width and height according to glyph size.";
// Automatic sets not chosen for this long are dropped at the next request.
constexpr int64_t kAutomaticSetLife = 30000;
// Glyph pictures and inflated sheets larger than this are refused.
constexpr int kMaxGlyphSide = 16384;
// Compared after each chunk of 64 KiB, so the output can pass the limit by at most one chunk
// before the loop stops.
constexpr qint64 kMaxInflatedSheet = 64 * 1024 * 1024;

// Not owned: it may point to a caller's list or to the same object as gSvgIconList.
TWPImageList* gDefaultImageList = nullptr;
TWPImageList* gSvgIconList = nullptr;

// Inflates zlib data; false for damaged data or output beyond the limit.
bool Inflate(const QByteArray& in, QByteArray& out) {
    // The zeroed structure matters: null allocator fields make zlib use its own memory functions.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    out.clear();
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        // Damaged data leaves here, and so does empty input, for which zlib reports that no
        // progress was possible.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        if (out.size() > kMaxInflatedSheet) {
            rc = Z_MEM_ERROR;
            break;
        }
        // Input used up with room left in the buffer means zlib holds nothing back, so the end
        // mark is missing. With a full buffer more output may be pending, and the loop has to go
        // round again.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_DATA_ERROR; // truncated
            break;
        }
    }
    // Each way out of the loop passes here, so the zlib state is released on errors too.
    inflateEnd(&zs);
    // On false, the output may still hold the part that was inflated before the error.
    return rc == Z_STREAM_END;
}

} // namespace

QString RCDataResourcePath(const QString& name) {
    return QStringLiteral(":/RCDATA/") + name;
}
QString PngResourcePath(const QString& name) {
    return QStringLiteral(":/PNG/") + name;
}
QString GlyphStripResourcePath() {
    return QStringLiteral(":/icons/%1.png").arg(QLatin1String(kGlyphStripResource));
}

TWPGlyphGraphic TWPGlyphGraphic::FromBitmap(QImage image) {
    TWPGlyphGraphic g;
    if (image.isNull()) return g;
    // Premultiplied pixels suit QPainter, which does the drawing for this kind. A null image has
    // already returned an empty graphic.
    g.Image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    g.Kind = TWPGlyphGraphicKind::Bitmap;
    g.ClassName = QLatin1String(kBitmapClass);
    return g;
}

TWPGlyphGraphic TWPGlyphGraphic::FromPng(QImage image) {
    TWPGlyphGraphic g;
    if (image.isNull()) return g;
    // Both formats hold one plain QRgb per pixel, as the pixel loop in DrawGlyph reads them. RGB32
    // also preserves the fact that the picture has no alpha channel.
    g.Image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                            : QImage::Format_RGB32);
    g.Kind = TWPGlyphGraphicKind::Png;
    g.ClassName = QLatin1String(kPngClass);
    return g;
}

// --- drawing ---------------------------------------------------------------

void DrawGlyph(QPainter* Canvas, int x, int y, int w, int h, const TWPGlyphGraphic& Source,
               int SrcX, int SrcY, int SrcW, int SrcH, bool Disabled, bool Selected,
               TColor ChangeBlackTo, bool Mask, QImage* Target) {
    // Paints one cell of the source on the canvas or, when Target is given, writes it there and
    // leaves the canvas unused.
    if (Source.IsNull()) return;
    // Only the PNG loop reads scan lines as QRgb and needs 32-bit pixels; QPainter takes bitmaps
    // in the format they have.
    const QImage src =
        Source.Kind != TWPGlyphGraphicKind::Png || Source.Image.format() == QImage::Format_ARGB32 ||
                Source.Image.format() == QImage::Format_RGB32
            ? Source.Image
            : Source.Image.convertToFormat(Source.Image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                          : QImage::Format_RGB32);
    // A cell not wholly inside the picture draws nothing. This also catches an index past the end:
    // in a 160x16 strip of 16x16 cells, index 10 gives SrcY 16, and 16 + 16 exceeds the height.
    if (SrcX < 0 || SrcY < 0 || SrcX + SrcW > src.width() || SrcY + SrcH > src.height()) return;
    if (SrcW == 0) SrcW = w;
    if (SrcH == 0) SrcH = h;
    // Other kinds, such as the one LoadFromFile gives a JPEG, end in an exception that names the
    // picture's class.
    if (Source.Kind != TWPGlyphGraphicKind::Bitmap && Source.Kind != TWPGlyphGraphicKind::Png)
        throw EWPException(Source.ClassName + u'\n' + QLatin1String(kNeedBitmapOrPng));
    // The side limit applies to the single cell, not to the whole strip.
    if (SrcW <= 0 || SrcH <= 0 || SrcW > kMaxGlyphSide || SrcH > kMaxGlyphSide) return;
    if (!Target && !Canvas) return;

    if (Target) {
        // The PNG loop writes SrcW by SrcH pixels of 32 bits straight into Target, so size and
        // format must match first. A replaced image starts transparent, while one of the right
        // size keeps its content.
        if (Target->width() != SrcW || Target->height() != SrcH) {
            *Target = QImage(SrcW, SrcH, QImage::Format_ARGB32);
            Target->fill(Qt::transparent);
        } else if (Target->format() != QImage::Format_ARGB32) {
            *Target = Target->convertToFormat(QImage::Format_ARGB32);
        }
    }

    // Bitmaps are left to QPainter. Disabled, Selected, ChangeBlackTo and Mask act only in the PNG
    // loop further down, so they do not alter a bitmap, nor a set rendered from the SVG sheet.
    if (Source.Kind == TWPGlyphGraphicKind::Bitmap) {
        // One or two spare pixels are used for centring instead of scaling, which would blur the
        // glyph. A 24 pixel cell in a width of 26 moves right by 1 and stays 24 wide; in a width
        // of 32 it is scaled.
        if (w - SrcW >= 1 && w - SrcW <= 2) {
            x += (w - SrcW) / 2;
            w = SrcW;
        }
        if (h - SrcH >= 1 && h - SrcH <= 2) {
            y += (h - SrcH) / 2;
            h = SrcH;
        }
        const QRect from(SrcX, SrcY, SrcW, SrcH);
        if (Target) {
            QPainter p(Target);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(x, y, w, h), src, from);
        } else {
            // Saved and restored so that the hint and the composition mode do not leak into the
            // caller's later drawing.
            Canvas->save();
            Canvas->setRenderHint(QPainter::SmoothPixmapTransform);
            Canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
            Canvas->drawImage(QRect(x, y, w, h), src, from);
            Canvas->restore();
        }
        return;
    }

    // A PNG picture, pixel by pixel.
    const bool hasAlpha = Source.HasAlpha();
    QImage temp;
    QImage* out = Target;
    if (!Target) {
        // White is the stand-by background for paint devices whose pixels cannot be read back.
        temp = QImage(SrcW, SrcH, QImage::Format_RGB32);
        temp.fill(Qt::white);
        // Blending needs the pixels already on the device, and only a QImage is read here. The
        // area is mapped to device pixels, then brought to cell size because the loop works at the
        // resolution of the source.
        if (auto* device = dynamic_cast<QImage*>(Canvas->device())) {
            const QRect area = Canvas->deviceTransform().mapRect(QRect(x, y, w, h));
            QImage background = device->copy(area).convertToFormat(QImage::Format_RGB32);
            if (background.size() != temp.size())
                background =
                    background.scaled(temp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            temp = background;
        }
        out = &temp;
    }
    // Both 0 and clNoColor mean that black pixels stay black.
    const bool recolour = ChangeBlackTo != 0 && ChangeBlackTo != clNoColor;
    const TColor black = recolour ? ColorToRGB(ChangeBlackTo) : 0;
    for (int row = 0; row < SrcH; ++row) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(SrcY + row)) + SrcX;
        auto* d = reinterpret_cast<QRgb*>(out->scanLine(row));
        for (int col = 0; col < SrcW; ++col) {
            const QRgb px = s[col];
            int r = qRed(px), g = qGreen(px), b = qBlue(px);
            const int a = hasAlpha ? qAlpha(px) : 255;
            if (Mask) {
                // The mask is the inverted alpha: an opaque pixel gives 0 (black), a transparent
                // one 255 (white). Without an alpha channel the output pixel stays as it was.
                if (hasAlpha) {
                    const int grey = 255 - a;
                    d[col] = qRgba(grey, grey, grey, 255);
                }
                continue;
            }
            // Target receives the pixel with its own alpha, unblended, replacing what stood there.
            // Recolouring and the disabled and selected looks are left out as well.
            if (Target) {
                d[col] = qRgba(r, g, b, a);
                continue;
            }
            // Only pure black is replaced; the dark greys of smoothed edges keep their colour.
            if (r + g + b == 0 && recolour) {
                r = ColorRed(black);
                g = ColorGreen(black);
                b = ColorBlue(black);
            }
            const QRgb bg = d[col];
            if (!Disabled) {
                if (Selected || a < 255) {
                    // Dividing by 304 instead of 255 darkens a selected glyph: opaque white
                    // becomes (255 * 255 + 127) / 304 = 214. With 255 this is plain alpha
                    // blending, and the 127 rounds to the nearest value.
                    const int D = Selected ? 304 : 255;
                    auto blend = [&](int back, int c) {
                        return (back * (255 - a) + c * a + 127) / D;
                    };
                    d[col] = qRgb(blend(qRed(bg), r), blend(qGreen(bg), g), blend(qBlue(bg), b));
                } else {
                    d[col] = qRgb(r, g, b);
                }
            } else if (!hasAlpha || a > 100) {
                const int sum = r + g + b;
                // Turns the colour into a grey from 100 to 199: black has the sum 0, is raised to
                // 300 and becomes 100, while a sum of 450 becomes 150. Lighter pixels, from 600
                // up, show the background instead.
                if (sum < 600) {
                    const int grey = std::max(sum, 300) / 3;
                    d[col] = qRgb(grey, grey, grey);
                }
            }
        }
    }
    if (Target) return;
    if (w == SrcW && h == SrcH)
        Canvas->drawImage(QPoint(x, y), temp);
    else
        Canvas->drawImage(QRect(x, y, w, h), temp);
}

void DrawGlyphCell(QPainter* Canvas, int x, int y, int w, int h, const TWPImageListItem& Item,
                   int Index, bool Disabled, bool Selected, TColor ChangeBlackTo, bool Mask,
                   QImage* Target) {
    const TWPGlyphGraphic& g = Item.Image();
    if (g.IsNull() || Item.Width() < 1 || Item.Height() < 1 || Index < 0) return;
    // Cells are counted row by row from the left. A picture 160 wide with 16x16 cells has 10
    // columns, so index 23 is column 3 of row 2, at 48,32. At least one column is assumed, which
    // avoids a division by zero when the picture is narrower than a cell.
    const int c = std::max(1, g.Image.width() / Item.Width());
    DrawGlyph(Canvas, x, y, w, h, g, Item.Width() * (Index % c), Item.Height() * (Index / c),
              Item.Width(), Item.Height(), Disabled, Selected, ChangeBlackTo, Mask, Target);
}

// --- one icon set ------------------------------------------------------------

void TWPImageListItem::Draw(QPainter* Dest, int x, int y, int w, int h, int ItemIndex,
                            bool PaintDisabled, bool PaintSelected, TColor ChangeBlackTo) const {
    DrawGlyphCell(Dest, x, y, w, h, *this, ItemIndex, PaintDisabled, PaintSelected, ChangeBlackTo,
                  false, nullptr);
}

void TWPImageListItem::Draw(QImage& Dest, int ItemIndex) const {
    // Asks for the cell at the size of Dest. DrawGlyph may replace Dest by an image of cell size,
    // so its dimensions can differ afterwards.
    DrawGlyphCell(nullptr, 0, 0, Dest.width(), Dest.height(), *this, ItemIndex, false, false, 0,
                  false, &Dest);
}

void TWPImageListItem::DrawMask(QPainter* Dest, int x, int y, int w, int h, int ItemIndex) const {
    DrawGlyphCell(Dest, x, y, w, h, *this, ItemIndex, false, false, 0, true, nullptr);
}

int TWPImageListItem::Count() const {
    if (FWidth < 1 || FHeight < 1 || FImage.IsNull()) return 0;
    // Only whole cells count: a 165x16 picture with 16x16 cells holds 10.
    return (FImage.Image.width() / FWidth) * (FImage.Image.height() / FHeight);
}

bool TWPImageListItem::Empty() const {
    // A picture of another kind, such as a JPEG, counts as empty although it has pixels; GetImage
    // therefore passes over it.
    return FImage.IsNull() ||
           (FImage.Kind != TWPGlyphGraphicKind::Bitmap && FImage.Kind != TWPGlyphGraphicKind::Png);
}

void TWPImageListItem::SetSizeFromName(const QString& name, int w, int h) {
    // One negative size is enough to take both from the digits that end the name: "Icons24" gives
    // 24 by 24. The explicit ASCII test is needed because isDigit also accepts digits of other
    // scripts.
    if (w < 0 || h < 0) {
        int end = int(name.size());
        int start = end;
        while (start > 0 && name[start - 1].isDigit() && name[start - 1].unicode() < 128)
            --start;
        // Ten digits at most: the number must fit.
        start = std::max(start, end - 9);
        // No more than the last nine digits are left here, and 999999999 fits an int. A name
        // without digits at its end gives 0.
        const int n = start < end ? name.mid(start, end - start).toInt() : 0;
        w = n;
        h = n;
    }
    // Zero means unknown and keeps the size set before.
    if (w > 0) FWidth = w;
    if (h > 0) FHeight = h;
}

void TWPImageListItem::LoadFromResource(const QString& aName, int w, int h) {
    QImage image;
    if (!QFile::exists(PngResourcePath(aName)) || !image.load(PngResourcePath(aName), "PNG"))
        throw EWPException(QStringLiteral("Resource %1 not found").arg(aName));
    // Reached only after a successful load, so a failure leaves the previous picture and size in
    // place.
    FImage = TWPGlyphGraphic::FromPng(image);
    SetSizeFromName(aName, w, h);
}

void TWPImageListItem::LoadFromFile(const QString& Filename, int w, int h) {
    const QString ext = QFileInfo(Filename).suffix().toLower();
    QImage image;
    // The extension decides how the picture is kept, so an unknown one is refused before the file
    // is opened.
    if (ext != QLatin1String("png") && ext != QLatin1String("bmp") && ext != QLatin1String("jpg") &&
        ext != QLatin1String("jpeg"))
        throw EWPException(QStringLiteral("Unknown picture file extension (.%1)").arg(ext));
    if (!image.load(Filename))
        throw EWPException(QStringLiteral("Cannot open file \"%1\".").arg(Filename));
    if (ext == QLatin1String("png")) {
        FImage = TWPGlyphGraphic::FromPng(image);
    } else if (ext == QLatin1String("bmp")) {
        FImage = TWPGlyphGraphic::FromBitmap(image);
    } else {
        // A JPEG is stored but not made drawable: with this kind Empty is true and DrawGlyph
        // refuses the picture.
        FImage.Image = image;
        FImage.Kind = TWPGlyphGraphicKind::Other;
        FImage.ClassName = QStringLiteral("TJPEGImage");
    }
    // Folder and extension are cut off first, so that only digits at the end of the bare name give
    // the size: "tools/bar.16.png" leaves "bar.16" and yields 16.
    QString name = QFileInfo(Filename).fileName();
    const int dot = int(name.lastIndexOf(u'.'));
    if (dot >= 0) name.truncate(dot);
    SetSizeFromName(name, w, h);
}

bool TWPImageListItem::SaveToFile(const QString& Filename) const {
    return !FImage.Image.isNull() && FImage.Image.save(Filename);
}

void TWPImageListItem::Assign(const TWPImageListItem& Source) {
    // The automatic mark, the last use and the size the set was created for are not copied; the
    // receiving set keeps its own. A copy put into a new item is thus not tied to the life of a
    // rendered set.
    FImage = Source.FImage;
    FWidth = Source.FWidth;
    FHeight = Source.FHeight;
    FHot = Source.FHot;
    FDisabled = Source.FDisabled;
    FSelected = Source.FSelected;
}

QString TWPImageListItem::DisplayName() const {
    const char* prefix = nullptr;
    if (!FImage.IsNull() && FImage.Kind == TWPGlyphGraphicKind::Bitmap) prefix = kBitmapPrefix;
    if (!FImage.IsNull() && FImage.Kind == TWPGlyphGraphicKind::Png) prefix = kPngPrefix;
    if (!prefix) return QLatin1String(kInvalidDisplay);
    if (FWidth <= 0 || FHeight <= 0) return QLatin1String(prefix);
    // A PNG strip with ten 16x16 cells reads "PNG-Image: 10 Icons 16x16 (used if
    // VerboraBar.Buttonheight >= 16)".
    return QString::asprintf(kDisplayFormat, prefix, Count(), FWidth, FHeight, FHeight);
}

// --- the collection ------------------------------------------------------------

TWPImageListItem* TWPImageListCollection::Add() {
    // Each set is allocated separately, so the returned pointer stays valid when the vector grows
    // and ends only when the set is deleted. The collection remains the owner.
    FItems.push_back(std::make_unique<TWPImageListItem>());
    return FItems.back().get();
}

TWPImageListItem* TWPImageListCollection::Items(int index) const {
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

void TWPImageListCollection::SetItem(int index, const TWPImageListItem& value) {
    if (TWPImageListItem* item = Items(index)) item->Assign(value);
}

void TWPImageListCollection::Assign(const TWPImageListCollection& Source) {
    if (&Source == this) return;
    // The copies are built aside, so the old sets survive if copying throws. The final move
    // destroys them, and pointers to them become invalid.
    std::vector<std::unique_ptr<TWPImageListItem>> items;
    items.reserve(Source.FItems.size());
    for (const auto& item : Source.FItems) {
        auto copy = std::make_unique<TWPImageListItem>();
        copy->Assign(*item);
        items.push_back(std::move(copy));
    }
    FItems = std::move(items);
}

void TWPImageListCollection::Delete(int index) {
    if (index >= 0 && index < Count()) FItems.erase(FItems.begin() + index);
}

void TWPImageListCollection::Remove(TWPImageListItem* item) {
    // Looks the set up by address; a pointer that is not in the collection is ignored.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item) {
            FItems.erase(FItems.begin() + qsizetype(i));
            return;
        }
}

// --- the image list ------------------------------------------------------------

TWPImageList::TWPImageList(QObject* aOwner) : QObject(aOwner) {
    // Caption and value are joined by an equals sign. Positive values repeat the percentage of the
    // caption; the other entries carry a negative code.
    ZoommenuItems = {QStringLiteral("500%=500"),       QStringLiteral("200%=200"),
                     QStringLiteral("150%=150"),       QStringLiteral("100%=-12"),
                     QStringLiteral("75%=75"),         QStringLiteral("50%=50"),
                     QStringLiteral("25%=25"),         QStringLiteral("10%=10"),
                     QStringLiteral("Page Width=-13"), QStringLiteral("Full Page=-14"),
                     QStringLiteral("Two Pages=-15")};
}

TWPImageList::~TWPImageList() {
    // Keeps DefaultImageList from returning a deleted list.
    if (gDefaultImageList == this) gDefaultImageList = nullptr;
}

void TWPImageList::AddIconsFromResource(const QString& names) {
    for (const QString& raw : names.split(u',')) {
        const QString name = raw.trimmed();
        if (name.isEmpty()) continue;
        TWPImageListItem* item = FImages.Add();
        try {
            // The sizes of -1 make the name supply the cell size, so it should end in digits.
            item->LoadFromResource(name, -1, -1);
        } catch (...) {
            // Takes back the set just added, which has no picture. Sets from earlier names in the
            // list stay, and later names are not loaded.
            FImages.Remove(item);
            throw;
        }
    }
}

TWPImageListItem* TWPImageList::AddIconsFromFile(const QString& Filename) {
    TWPImageListItem* item = FImages.Add();
    try {
        item->LoadFromFile(Filename, -1, -1);
    } catch (...) {
        FImages.Remove(item);
        throw;
    }
    return item;
}

void TWPImageList::AddIconFromBMPResource(const QString& bmpname) {
    QImage image;
    if (!QFile::exists(RCDataResourcePath(bmpname)) || !image.load(RCDataResourcePath(bmpname)))
        throw EWPException(QStringLiteral("Resource %1 not found").arg(bmpname));
    // The picture is loaded before the set is added, so a failure needs no cleanup. The cell size
    // is not derived from the name here.
    FImages.Add()->SetImage(TWPGlyphGraphic::FromBitmap(image));
}

void TWPImageList::ReadIconSizes(QStringList& list, int addvalue) const {
    for (int i = 0; i < FImages.Count(); ++i)
        list.append(QString::number(FImages.Items(i)->Width() + addvalue));
    list.sort();
}

void TWPImageList::SetSVGComponent(QObject* ISvgRender, int ColCount, int RowCount) {
    if (!ISvgRender) {
        FSvgObject = nullptr;
        ISVGRender = nullptr;
    } else {
        // The cast to a reference throws for an object without the interface, before a member has
        // changed.
        IInkmoorSvgRenderComponent& render = dynamic_cast<IInkmoorSvgRenderComponent&>(*ISvgRender);
        FSvgObject = ISvgRender;
        ISVGRender = &render;
    }
    ISVGRenderCol = ColCount;
    ISVGRenderRow = RowCount;
}

IInkmoorSvgRenderComponent* TWPImageList::SvgRender() const {
    // A renderer that went away is no renderer.
    return FSvgObject ? ISVGRender : nullptr;
}

bool TWPImageList::LoadSVGFromStream(QIODevice* Stream, bool Compressed, int ColCount,
                                     int RowCount) {
    // A null stream unloads the sheet: the zero grid stops GetImage from rendering, and false is
    // returned.
    if (!Stream) {
        if (IInkmoorSvgRenderComponent* r = SvgRender()) r->LoadFromStream(nullptr);
        ISVGRenderCol = 0;
        ISVGRenderRow = 0;
        return false;
    }
    // A renderer already assigned is used again, with its parameter overrides; one is made and
    // owned here only when there is none.
    if (!SvgRender()) {
        FOwnedSVGRender = std::make_unique<TWPSvgGDIRenderComponent>();
        SetSVGComponent(FOwnedSVGRender.get(), 0, 0);
    }
    Stream->seek(0);
    ISVGRenderCol = ColCount;
    ISVGRenderRow = RowCount;
    bool ok = true;
    if (Compressed) {
        QByteArray svg;
        // The buffer lives only in this block, so the renderer must have finished reading when
        // LoadFromStream returns. Failed data is passed on as null, not as a partial drawing.
        ok = Inflate(Stream->readAll(), svg);
        QBuffer buffer(&svg);
        buffer.open(QIODevice::ReadOnly);
        ISVGRender->LoadFromStream(ok ? &buffer : nullptr);
    } else {
        ISVGRender->LoadFromStream(Stream);
    }
    int bw = 0, bh = 0;
    if (ok) ISVGRender->GetBounds(bw, bh);
    // Columns and rows of zero switch rendering off in GetImage; sets loaded from pictures can
    // still be chosen.
    if (!ok || bw < 0 || bh < 0) {
        ISVGRenderCol = 0;
        ISVGRenderRow = 0;
        return false;
    }
    return true;
}

bool TWPImageList::LoadSVGFromResource(const QString& ResourceName, bool Compressed, int ColCount,
                                       int RowCount) {
    QFile file(RCDataResourcePath(ResourceName));
    // A resource that cannot be opened leaves the current sheet and grid as they were.
    if (!file.open(QIODevice::ReadOnly)) return false;
    return LoadSVGFromStream(&file, Compressed, ColCount, RowCount);
}

void TWPImageList::SVGAddParamOverride(const QString& idname, const QString& param,
                                       const QString& value) {
    // Overrides may come before the sheet: the renderer made here is the one LoadSVGFromStream
    // finds and fills later.
    if (!SvgRender()) {
        FOwnedSVGRender = std::make_unique<TWPSvgGDIRenderComponent>();
        SetSVGComponent(FOwnedSVGRender.get(), ISVGRenderCol, ISVGRenderRow);
    }
    ISVGRender->AddParamOverride(idname, param, value);
}

QImage TWPImageList::SVGMakeBitmap(QIODevice* svg, int w, int h) {
    // A renderer of its own, so the sheet and the overrides of the list are not touched.
    TWPSvgGDIRenderComponent render;
    if (svg) svg->seek(0);
    render.LoadFromStream(svg);
    return render.GetBitmap(w, h, false);
}

void TWPImageList::Purge(int64_t t, const TWPImageListItem* spare) {
    // Runs backwards because deleting shifts the later sets down by one.
    for (int i = FImages.Count() - 1; i >= 0; --i) {
        const TWPImageListItem* item = FImages.Items(i);
        // Sets loaded by the user are never dropped, nor is the spare one, which the caller is
        // about to return or use.
        if (item == spare || !item->FIsAutomatic) continue;
        if (item->FLastUse < t - kAutomaticSetLife ||
            item->_CreatedForDarkMode != CurrentDarkModeColor())
            FImages.Delete(i);
    }
}

// Returns the set to use for cells of w by h; the collection owns it. Null means that no set fits.
// The hot, disabled and selected flags do not influence the choice.
TWPImageListItem* TWPImageList::GetImage(int w, int h, bool Hot, bool Disabled, bool Selected,
                                         bool aStretch) {
    (void)Hot;
    (void)Disabled;
    (void)Selected;
    const int64_t t = kesto::platform::TickCount();
    IInkmoorSvgRenderComponent* render = SvgRender();
    int bw = 0, bh = 0;
    if (render && w > 0 && h > 0 && ISVGRenderCol > 0 && ISVGRenderRow > 0)
        render->GetBounds(bw, bh);
    if (render && w > 0 && h > 0 && ISVGRenderCol > 0 && ISVGRenderRow > 0 && bw > 0 && bh > 0) {
        const int dark = CurrentDarkModeColor();
        for (int i = 0; i < FImages.Count(); ++i) {
            TWPImageListItem* item = FImages.Items(i);
            // Compared with the size asked for, not with the real cell size, which can be smaller
            // when the proportions differ. Without this the same request would render again each
            // time.
            if (!item->Empty() && item->_CreatedForW == w && item->_CreatedForH == h &&
                item->_CreatedForDarkMode == dark && item->FIsAutomatic) {
                Purge(t, item);
                return item;
            }
        }
        // A set that already has exactly this size makes rendering unnecessary, whether it was
        // loaded or rendered.
        const TWPImageListItem* fit = nullptr;
        for (int i = 0; i < FImages.Count() && !fit; ++i) {
            const TWPImageListItem* item = FImages.Items(i);
            if (!item->Empty() && item->Width() == w && item->Height() == h &&
                item->_CreatedForDarkMode == dark)
                fit = item;
        }
        Purge(t, fit);
        if (!fit) {
            // Fits the sheet's cell into w by h with its proportions kept. Bounds of 320x160 in 10
            // columns and 5 rows give 32x32 cells; for 24x20 the scale is min(0.75, 0.625), so
            // cells are 20x20 and the bitmap 200x100. Cutting to a multiple of the grid, 205 to
            // 200 for 10 columns, gives every cell whole pixels.
            const float cellW = float(bw) / float(ISVGRenderCol);
            const float cellH = float(bh) / float(ISVGRenderRow);
            const float s = std::min(float(w) / cellW, float(h) / cellH);
            const int64_t iw = int64_t(std::trunc(double(cellW * s * float(ISVGRenderCol)))) /
                               ISVGRenderCol * ISVGRenderCol;
            const int64_t ih = int64_t(std::trunc(double(cellH * s * float(ISVGRenderRow)))) /
                               ISVGRenderRow * ISVGRenderRow;
            // A size of zero or beyond the renderer's limit adds nothing, and the choice is made
            // among the sets at hand.
            if (iw > 0 && ih > 0 && iw <= TWPSvgGDIRenderComponent::kMaxBitmapSide &&
                ih <= TWPSvgGDIRenderComponent::kMaxBitmapSide) {
                QImage bitmap(int(iw), int(ih), QImage::Format_ARGB32_Premultiplied);
                if (!bitmap.isNull()) {
                    bitmap.fill(Qt::transparent);
                    render->SetOption(2, dark);
                    if (dark > 0) render->SetOption(3, 0xE0E0E0);
                    render->Render(bitmap.bits(), bitmap.width(), bitmap.height(), true);
                    // The rows come bottom first, as bitmaps lie in memory.
                    bitmap = std::move(bitmap).mirrored(false, true);
                    TWPImageListItem* item = FImages.Add();
                    item->SetImage(TWPGlyphGraphic::FromBitmap(bitmap));
                    item->FWidth = int(iw) / ISVGRenderCol;
                    item->FHeight = int(ih) / ISVGRenderRow;
                    item->FIsAutomatic = true;
                    // Records the request, here possibly 24x20 for 20x20 cells, so that the next
                    // equal request finds this set.
                    item->_CreatedForW = w;
                    item->_CreatedForH = h;
                    item->_CreatedForDarkMode = dark;
                }
            }
        }
    }
    TWPImageListItem* best = nullptr;
    TWPImageListItem* candidate = nullptr;
    for (int i = 0; i < FImages.Count(); ++i) {
        TWPImageListItem* item = FImages.Items(i);
        if (item->Empty()) continue;
        // The widest set that exceeds neither w nor h wins; of equally wide ones, the first in the
        // list.
        if (item->Width() <= w && item->Height() <= h) {
            if (!best || item->Width() > best->Width()) best = item;
        }
        if (item->Width() > w ||
            (item->Height() > h && (!candidate || item->Width() < candidate->Width() ||
                                    item->Height() < candidate->Height())))
            candidate = item;
    }
    // This stamp is what keeps a rendered set in use from ageing out in Purge.
    if (best) best->FLastUse = t;
    // When the best set is too small in both directions, a larger one is preferred for stretching,
    // since shrinking keeps more detail than enlarging.
    if (aStretch && best && candidate && best->Width() < w && best->Height() < h) return candidate;
    return best;
}

bool TWPImageList::DrawImage(QPainter* Canvas, int X, int Y, int W, int H, bool Streched,
                             bool Centered, int Index) {
    TWPImageListItem* set = GetImage(W, H, false, false, false, Streched);
    if (!set) return false;
    // A height off by less than 2 pixels is not worth scaling; the set is then centred at its own
    // size below.
    if (Streched && std::abs(set->Height() - H) >= 2) {
        if (Centered) {
            // The smaller factor keeps the proportions: a 16x16 set in 40x24 gets 1.5, is drawn
            // 24x24 and starts 8 pixels to the right.
            const double f = std::min(double(H) / set->Height(), double(W) / set->Width());
            const int w2 = std::min(W, int(std::trunc(set->Width() * f)));
            const int h2 = std::min(H, int(std::trunc(f * set->Height())));
            set->Draw(Canvas, X + std::max(0, (W - w2 + 1) / 2), Y + (H - h2) / 2, w2, h2, Index,
                      false, false, 0);
        } else {
            set->Draw(Canvas, X, Y, W, H - 1, Index, false, false, 0);
        }
    } else {
        // An odd remainder goes to the left and to the bottom: 16 pixels in 25 start 5 from the
        // left but 4 from the top.
        set->Draw(Canvas, X + (W - set->Width() + 1) / 2, Y + (H - set->Height()) / 2, set->Width(),
                  set->Height(), Index, false, false, 0);
    }
    // An index past the last cell has drawn nothing, and the result tells the caller so.
    return Index < set->Count();
}

bool TWPImageList::FillImagelist(TWPPlainImageList* aImageList, TColor BackgroundColor) {
    if (!aImageList) return false;
    TWPImageListItem* set =
        GetImage(aImageList->Width, aImageList->Height, false, false, false, false);
    if (!set) return false;
    // Cleared only once a set is found, so a failed call leaves the old images in place.
    aImageList->Images.clear();
    aImageList->Masked = false;
    QColor back;
    if (BackgroundColor == clNoColor) {
        back = QGuiApplication::palette().color(QPalette::Button);
    } else {
        const TColor rgb = ColorToRGB(BackgroundColor);
        back = QColor(ColorRed(rgb), ColorGreen(rgb), ColorBlue(rgb));
    }
    // One image per cell in cell order, so an index means the same icon in both lists.
    for (int i = 0; i < set->Count(); ++i) {
        QImage bitmap(aImageList->Width, aImageList->Height, QImage::Format_ARGB32);
        bitmap.fill(back);
        set->Draw(bitmap, i);
        aImageList->Images.push_back(bitmap);
    }
    return true;
}

void TWPImageList::UpdateLinkedList() {
    // The linked list is a snapshot: it has to be filled again after the sets or the palette
    // change.
    if (FLinkedImageList) FillImagelist(FLinkedImageList, clNoColor);
}

// --- the icon unit -------------------------------------------------------------

TWPImageList* DefaultImageList() {
    return gDefaultImageList;
}

void SetDefaultImageList(TWPImageList* list) {
    // Ownership stays with the caller.
    gDefaultImageList = list;
}

TWPImageList* SvgIconList() {
    return gSvgIconList;
}

int CurrentDarkModeColor() {
    // GetImage stores this value in each rendered set and Purge compares it. While it is constant,
    // sets are dropped for their age alone.
    return -1;
}

void VerboraIconsStartup() {
    // Calling it again is harmless and keeps the existing list.
    if (gSvgIconList) return;
    gSvgIconList = new TWPImageList();
    gSvgIconList->GylphColorRect.Enabled = true;
    // The result is not checked: if the sheet cannot be loaded, the list still exists but renders
    // nothing.
    gSvgIconList->LoadSVGFromResource(QLatin1String(kIconSheetResource), true, kIconSheetColumns,
                                      kIconSheetRows);
    // A default list chosen before startup is kept.
    if (!gDefaultImageList) gDefaultImageList = gSvgIconList;
}

void VerboraIconsShutdown() {
    // Only a default that is the icon list itself is cleared; another list stays the default.
    if (gDefaultImageList == gSvgIconList) gDefaultImageList = nullptr;
    delete gSvgIconList;
    // Null again, so a later startup can build a new list.
    gSvgIconList = nullptr;
}

} // namespace verbora
