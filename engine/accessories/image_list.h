#pragma once
// Icon image lists: sets of glyphs cut from one bitmap or PNG picture, and
// sets rendered on demand from an SVG icon sheet for exactly the size a
// control asks for. The glyph drawing routine blends glyphs with their
// alpha and draws the disabled and selected looks, recoloured black and
// masks.
#include "engine/accessories/svg_render.h"
#include "engine/model/wp_types.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class QPainter;

namespace verbora {

// The two picture kinds glyph sets come in; anything else cannot be drawn.
enum class TWPGlyphGraphicKind { None, Bitmap, Png, Other };

// A glyph picture: the image and the kind of picture it was made from.
struct TWPGlyphGraphic {
    QImage Image;
    TWPGlyphGraphicKind Kind = TWPGlyphGraphicKind::None;
    // The picture class for messages ("TBitmap", "TPNGImage", "TJPEGImage").
    QString ClassName;
    bool HasAlpha() const { return Image.hasAlphaChannel(); }
    bool IsNull() const { return Kind == TWPGlyphGraphicKind::None || Image.isNull(); }

    static TWPGlyphGraphic FromBitmap(QImage image);
    static TWPGlyphGraphic FromPng(QImage image);
};

// Qt resource paths of the engine's resources by kind: ":/RCDATA/<name>",
// ":/PNG/<name>".
QString RCDataResourcePath(const QString& name);
QString PngResourcePath(const QString& name);

// Text of the error for a picture that is neither bitmap nor PNG.
extern const char* const kNeedBitmapOrPng;

// Draws the source cell (SrcX, SrcY, SrcW, SrcH) into (x, y, w, h) of the
// canvas, or into Target (made SrcW x SrcH, 32-bit with alpha) when one is
// given. Raises for a picture that is neither bitmap nor PNG.
void DrawGlyph(QPainter* Canvas, int x, int y, int w, int h, const TWPGlyphGraphic& Source,
               int SrcX, int SrcY, int SrcW, int SrcH, bool Disabled, bool Selected,
               TColor ChangeBlackTo, bool Mask, QImage* Target);

class TWPImageListItem;
void DrawGlyphCell(QPainter* Canvas, int x, int y, int w, int h, const TWPImageListItem& Item,
                   int Index, bool Disabled, bool Selected, TColor ChangeBlackTo, bool Mask,
                   QImage* Target);

// One icon set.
class TWPImageListItem {
public:
    TWPImageListItem() = default;

    const TWPGlyphGraphic& Image() const { return FImage; }
    void SetImage(const TWPGlyphGraphic& image) { FImage = image; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetWidth(int v) { FWidth = v; }
    void SetHeight(int v) { FHeight = v; }
    bool Hot() const { return FHot; }
    bool Disabled() const { return FDisabled; }
    bool Selected() const { return FSelected; }
    void SetHot(bool v) { FHot = v; }
    void SetDisabled(bool v) { FDisabled = v; }
    void SetSelected(bool v) { FSelected = v; }
    bool IsAutomatic() const { return FIsAutomatic; }
    int64_t LastUse() const { return FLastUse; }

    void Draw(QPainter* Dest, int x, int y, int w, int h, int ItemIndex, bool PaintDisabled,
              bool PaintSelected, TColor ChangeBlackTo) const;
    // The glyph into the whole image, 32-bit with alpha.
    void Draw(QImage& Dest, int ItemIndex) const;
    void DrawMask(QPainter* Dest, int x, int y, int w, int h, int ItemIndex) const;
    int Count() const;
    bool Empty() const;
    // Raise when the resource or file cannot be read.
    void LoadFromResource(const QString& aName, int w, int h);
    void LoadFromFile(const QString& Filename, int w, int h);
    bool SaveToFile(const QString& Filename) const;
    void Assign(const TWPImageListItem& Source);
    QString DisplayName() const;

private:
    friend class TWPImageList;
    void SetSizeFromName(const QString& name, int w, int h);

    TWPGlyphGraphic FImage;
    int FWidth = 24;
    int FHeight = 24;
    bool FHot = false;
    bool FDisabled = false;
    bool FSelected = false;
    [[maybe_unused]] TColor FBackgroundColor = 0;
    bool FIsAutomatic = false;
    int64_t FLastUse = 0;
    int _CreatedForW = 0;
    int _CreatedForH = 0;
    int _CreatedForDarkMode = 0;
};

class TWPImageListCollection {
public:
    TWPImageListItem* Add();
    TWPImageListItem* Items(int index) const;
    TWPImageListItem* GetItem(int index) const { return Items(index); }
    void SetItem(int index, const TWPImageListItem& value);
    int Count() const { return int(FItems.size()); }
    void Delete(int index);
    void Remove(TWPImageListItem* item);
    void Clear() { FItems.clear(); }
    // Copies of the source's sets in its order, in place of the own ones.
    void Assign(const TWPImageListCollection& Source);

private:
    std::vector<std::unique_ptr<TWPImageListItem>> FItems;
};

// Where a toolbar button fills its overlay colour into a glyph.
struct TWPGylphColorRect {
    bool Enabled = false;
    int BasisWidth = 48;
    int X = 4;
    int Y = 24;
    int X1 = 44;
    int Y1 = 44;
};

// A plain list of equally sized images, the list `FillImagelist` fills.
class TWPPlainImageList : public QObject {
public:
    explicit TWPPlainImageList(int width = 16, int height = 16, QObject* owner = nullptr)
        : QObject(owner), Width(width), Height(height) {}
    int Width;
    int Height;
    bool Masked = true;
    std::vector<QImage> Images;
};

class TWPImageList : public QObject, public IInkmoorImageList {
public:
    explicit TWPImageList(QObject* aOwner = nullptr);
    ~TWPImageList() override;

    TWPImageListCollection& Images() { return FImages; }
    const TWPImageListCollection& Images() const { return FImages; }
    // Assigning copies the sets; the source list keeps its own.
    void SetImages(const TWPImageListCollection& value) { FImages.Assign(value); }
    TColor ImageBackgroundColor = TColor(0xFBFBFB);
    TColor ImageBackgroundColorHot = TColor(0xFCE38B);
    TColor ImageBackgroundColorDown = TColor(0xFFD96C);
    TColor ImageBackgroundTextColor = 0;
    QStringList ZoommenuItems;
    TWPGylphColorRect GylphColorRect;

    TWPPlainImageList* LinkedImageList() const { return FLinkedImageList; }
    void SetLinkedImageList(TWPPlainImageList* list) { FLinkedImageList = list; }

    void Clear() { FImages.Clear(); }
    void AddIconsFromResource(const QString& names);
    TWPImageListItem* AddIconsFromFile(const QString& Filename);
    void AddIconFromBMPResource(const QString& bmpname);
    void ReadIconSizes(QStringList& list, int addvalue) const;
    // Raises std::bad_cast for an object that is no SVG renderer.
    void SetSVGComponent(QObject* ISvgRender, int ColCount, int RowCount) override;
    bool LoadSVGFromStream(QIODevice* Stream, bool Compressed, int ColCount, int RowCount);
    bool LoadSVGFromResource(const QString& ResourceName, bool Compressed, int ColCount,
                             int RowCount);
    void SVGAddParamOverride(const QString& idname, const QString& param, const QString& value);
    static QImage SVGMakeBitmap(QIODevice* svg, int w, int h);
    TWPImageListItem* GetImage(int w, int h, bool Hot, bool Disabled, bool Selected, bool aStretch);
    bool DrawImage(QPainter* Canvas, int X, int Y, int W, int H, bool Streched, bool Centered,
                   int Index);
    bool FillImagelist(TWPPlainImageList* aImageList, TColor BackgroundColor);
    void UpdateLinkedList();

    IInkmoorSvgRenderComponent* SvgRender() const;
    int SvgColumns() const { return ISVGRenderCol; }
    int SvgRows() const { return ISVGRenderRow; }

private:
    void Purge(int64_t t, const TWPImageListItem* spare);

    TWPImageListCollection FImages;
    QPointer<QObject> FSvgObject;
    IInkmoorSvgRenderComponent* ISVGRender = nullptr;
    int ISVGRenderCol = 0;
    int ISVGRenderRow = 0;
    std::unique_ptr<TWPSvgGDIRenderComponent> FOwnedSVGRender;
    QPointer<TWPPlainImageList> FLinkedImageList;
};

// The list tool controls use when they have none of their own; null until
// the icon unit's start-up sets it.
TWPImageList* DefaultImageList();
void SetDefaultImageList(TWPImageList* list);
// The icon unit's list over the built-in SVG icon sheet.
TWPImageList* SvgIconList();
// No dark mode: -1.
int CurrentDarkModeColor();

constexpr char kIconSheetResource[] = "WPICONSVGCMP";
constexpr int kIconSheetColumns = 10;
constexpr int kIconSheetRows = 21;
// The 16-pixel glyph strip made from the sheet: 32 x 3168 pixels in 8 bits,
// row n the normal and the disabled look of glyph n; fuchsia is
// transparent. Built in as ":/icons/INKMOORBIT2013.png".
constexpr char kGlyphStripResource[] = "INKMOORBIT2013";
QString GlyphStripResourcePath();

// Start-up creates SvgIconList over the built-in sheet and makes it the
// default list when none is set; shut-down frees it.
void VerboraIconsStartup();
void VerboraIconsShutdown();

} // namespace verbora
