// Icon image lists: glyph cells, size matching, the sets rendered from the
// built-in SVG sheet, and the glyph drawing's looks.
#include "engine/accessories/action_styles.h"
#include "engine/accessories/image_list.h"
#include "platform/clock.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <typeinfo>

using namespace verbora;

namespace {

// The glyph numbers of the toolbar's button table.
std::vector<int> ButtonGlyphs() {
    std::vector<int> glyphs;
    // Takes the numbers in table order and keeps repeats, so a glyph shared by two buttons is
    // simply checked twice.
    for (int i = 0; i < kToolButtonCount; ++i)
        glyphs.push_back(WPToolButtonStyles()[i].icnr);
    return glyphs;
}

// A PNG picture whose cell i of size `cell` is filled with red = 10 * i.
TWPGlyphGraphic CellPicture(int w, int h, int cell) {
    QImage img(w, h, QImage::Format_ARGB32);
    // Cells are numbered row by row from the top left. In a 240 x 48 picture with 24-pixel cells
    // cols is 10, so pixel (48, 24) gives 1 * 10 + 2 = 12 and red 120. Red has eight bits, so the
    // values are unambiguous only up to cell 25 (red 250).
    const int cols = w / cell;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba(10 * ((y / cell) * cols + x / cell), 0, 0, 255));
    return TWPGlyphGraphic::FromPng(img);
}

// Adds a set with four cells in one row, red 0, 10, 20 and 30. The item belongs to the list; the
// returned pointer is good only while the list keeps that set.
TWPImageListItem* AddSet(TWPImageList& list, int size) {
    TWPImageListItem* item = list.Images().Add();
    item->SetImage(CellPicture(size * 4, size, size));
    item->SetWidth(size);
    item->SetHeight(size);
    return item;
}

// Counts the renders of the renderer it stands in front of.
class CountingRenderer : public QObject, public IInkmoorSvgRenderComponent {
public:
    // Does the real work behind each call. The class is a QObject as well as a renderer because
    // SetSVGComponent accepts a QObject and raises std::bad_cast when it is no renderer.
    TWPSvgGDIRenderComponent Inner;
    int Renders = 0;
    QSize LastSize;
    void LoadFromStream(QIODevice* s) override { Inner.LoadFromStream(s); }
    void GetBounds(int& w, int& h) override { Inner.GetBounds(w, h); }
    void Render(void* bits, int w, int h, bool alpha) override {
        // Counted before the call goes on, so a test can tell a set kept by the list from one
        // drawn anew.
        ++Renders;
        LastSize = QSize(w, h);
        Inner.Render(bits, w, h, alpha);
    }
    bool Modify(const QString& a, const QString& b, const QString& c) override {
        return Inner.Modify(a, b, c);
    }
    bool SetOption(int id, int v) override { return Inner.SetOption(id, v); }
    void AddParamOverride(const QString& a, const QString& b, const QString& c) override {
        Inner.AddParamOverride(a, b, c);
    }
};

QImage Canvas(int w, int h, QColor fill) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// One pixel that is not fully transparent is enough. This suits pictures with an alpha channel;
// without one, every pixel would count as ink. The cell must lie inside the picture.
bool CellHasInk(const QImage& img, int x0, int y0, int size) {
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x)
            if (qAlpha(img.pixel(x, y)) > 0) return true;
    return false;
}

} // namespace

TEST(ImageListItem, CountAndCellPositions) {
    TWPImageListItem item;
    // No cell size is set, so the default of 24 x 24 applies: 240 / 24 = 10 columns times 48 / 24
    // = 2 rows gives 20 glyphs.
    item.SetImage(CellPicture(240, 48, 24));
    EXPECT_EQ(item.Count(), 20);
    // Glyph 12 lies at (48, 24): column 2 of row 1.
    QImage glyph;
    item.Draw(glyph, 12);
    ASSERT_EQ(glyph.size(), QSize(24, 24));
    // The cell has one colour throughout, so any pixel inside it would do: 10 * 12 = 120.
    EXPECT_EQ(qRed(glyph.pixel(5, 5)), 120);
    EXPECT_EQ(qRed(item.Image().Image.pixel(48, 24)), 120);
    // Out of range: nothing drawn.
    QImage none;
    // Glyph numbers run from 0 to 19 here, so 20 is the first one outside.
    item.Draw(none, 20);
    EXPECT_TRUE(none.isNull());
    // A cell width of zero must give no glyphs instead of a division by zero. Empty looks at the
    // picture, not at the count, so the item is still not empty.
    item.SetWidth(0);
    EXPECT_EQ(item.Count(), 0);
    EXPECT_FALSE(item.Empty());
    EXPECT_TRUE(TWPImageListItem().Empty());
}

TEST(ImageListItem, SizesFromResourceAndFileNames) {
    TWPImageListItem fromResource;
    // A negative size asks for the number in the name: the 16 of TOOLS16 becomes both width and
    // height.
    fromResource.LoadFromResource("TOOLS16", -1, -1);
    EXPECT_EQ(fromResource.Width(), 16);
    EXPECT_EQ(fromResource.Height(), 16);
    EXPECT_EQ(fromResource.Count(), 10);

    QTemporaryDir dir;
    const QString numbered = dir.filePath("icons20.png");
    const QString plain = dir.filePath("icons.png");
    // Both files hold the same picture, so a difference in the sizes below can come only from the
    // file name.
    ASSERT_TRUE(CellPicture(200, 20, 20).Image.save(numbered, "PNG"));
    ASSERT_TRUE(CellPicture(200, 20, 20).Image.save(plain, "PNG"));
    TWPImageListItem a, b, c;
    a.LoadFromFile(numbered, -1, -1);
    EXPECT_EQ(QSize(a.Width(), a.Height()), QSize(20, 20));
    // The name has no digits to read, so the default of 24 x 24 stays.
    b.LoadFromFile(plain, -1, -1);
    EXPECT_EQ(QSize(b.Width(), b.Height()), QSize(24, 24));
    // One negative size takes both from the name; 0 leaves a size alone.
    c.LoadFromFile(numbered, 10, -5);
    EXPECT_EQ(QSize(c.Width(), c.Height()), QSize(20, 20));
    TWPImageListItem d;
    d.LoadFromFile(numbered, 10, 0);
    EXPECT_EQ(QSize(d.Width(), d.Height()), QSize(10, 24));

    // The same item goes through all three failures; the check at the end shows that none of them
    // left a picture behind. Neither of the two files exists in the folder.
    TWPImageListItem missing;
    EXPECT_THROW(missing.LoadFromResource("NOSUCHICONS16", -1, -1), kesto::platform::EWPException);
    EXPECT_THROW(missing.LoadFromFile(dir.filePath("none.png"), -1, -1),
                 kesto::platform::EWPException);
    EXPECT_THROW(missing.LoadFromFile(dir.filePath("icons16.gif"), -1, -1),
                 kesto::platform::EWPException);
    EXPECT_TRUE(missing.Empty());
}

// Assigning the sets of one list to another copies them: picture, size and
// state flags in the source's order, the old sets gone, and the two lists
// independent afterwards.
TEST(ImageList, AssigningSetsCopiesThem) {
    TWPImageList source, target;
    AddSet(source, 16);
    TWPImageListItem* big = AddSet(source, 32);
    big->SetHot(true);
    big->SetSelected(true);
    AddSet(target, 48);
    target.SetImages(source.Images());
    ASSERT_EQ(target.Images().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TWPImageListItem* s = source.Images().Items(i);
        const TWPImageListItem* t = target.Images().Items(i);
        EXPECT_NE(s, t);
        EXPECT_EQ(t->Width(), s->Width());
        EXPECT_EQ(t->Height(), s->Height());
        EXPECT_EQ(t->Hot(), s->Hot());
        EXPECT_EQ(t->Disabled(), s->Disabled());
        EXPECT_EQ(t->Selected(), s->Selected());
        EXPECT_EQ(t->Image().Image, s->Image().Image);
    }
    // After the 16-pixel set is deleted, the 32-pixel set moves up to index 0 and is the one
    // narrowed to 8. The target must still have both sets and its own width of 32, which fails if
    // the lists share items.
    source.Images().Delete(0);
    source.Images().Items(0)->SetWidth(8);
    EXPECT_EQ(target.Images().Count(), 2);
    EXPECT_EQ(target.Images().Items(1)->Width(), 32);
    // An assignment that cleared the target before copying would also clear its source here and
    // end with no sets.
    target.SetImages(target.Images());
    EXPECT_EQ(target.Images().Count(), 2) << "assigning a list its own sets keeps them";
}

TEST(ImageList, FailedResourceLoadRemovesItsSetOnly) {
    TWPImageList list;
    // The names are handled from left to right: TOOLS16 is loaded, the empty name between the
    // commas adds nothing, and NOSUCH24 raises. Sets loaded before the failure stay, so exactly
    // one is left.
    EXPECT_THROW(list.AddIconsFromResource("TOOLS16,,NOSUCH24"), kesto::platform::EWPException);
    ASSERT_EQ(list.Images().Count(), 1);
    EXPECT_EQ(list.Images().Items(0)->Width(), 16);
}

TEST(ImageListItem, DisplayName) {
    TWPImageListItem item;
    item.SetImage(CellPicture(240, 48, 24));
    EXPECT_EQ(item.DisplayName(),
              "PNG-Image: 20 Icons 24x24 (used if VerboraBar.Buttonheight >= 24)");
    // 48 / 16 = 3 cells in one row. The graphic's kind, not its pixels, decides whether the text
    // starts with "Bitmap" or "PNG-Image".
    item.SetImage(TWPGlyphGraphic::FromBitmap(CellPicture(48, 16, 16).Image));
    item.SetWidth(16);
    item.SetHeight(16);
    EXPECT_EQ(item.DisplayName(), "Bitmap: 3 Icons 16x16 (used if VerboraBar.Buttonheight >= 16)");
    EXPECT_EQ(TWPImageListItem().DisplayName(),
              "Invalid - please add glyph bitmap and set width and height according to glyph "
              "size.");
}

TEST(ImageList, GetImageChoosesBySize) {
    TWPImageList list;
    TWPImageListItem* s16 = AddSet(list, 16);
    TWPImageListItem* s24 = AddSet(list, 24);
    TWPImageListItem* s32 = AddSet(list, 32);
    EXPECT_EQ(list.GetImage(24, 24, false, false, false, false), s24);
    // No set has 20 pixels. With the last argument false the next smaller set answers, 16; with it
    // true the answer is 32, even though 24 would be nearer.
    EXPECT_EQ(list.GetImage(20, 20, false, false, false, false), s16);
    EXPECT_EQ(list.GetImage(20, 20, false, false, false, true), s32);
    EXPECT_EQ(list.GetImage(40, 40, false, false, false, true), s32);
    // Every set is larger than 8 pixels and none may be used, so callers must be ready for a null
    // result.
    EXPECT_EQ(list.GetImage(8, 8, false, false, false, false), nullptr);
    QStringList sizes;
    list.ReadIconSizes(sizes, 0);
    EXPECT_EQ(sizes, QStringList({"16", "24", "32"}));
}

TEST(ImageList, BuiltInSheetRendersOncePerSizeAndPurges) {
    // Time moves only through Advance, so the 30-second limit can be crossed without waiting.
    kesto::platform::ManualClock clock(1000);
    TWPImageList list;
    // Declared after the list and therefore destroyed before it; the list has to cope with its
    // renderer going first.
    CountingRenderer renderer;
    // No grid is given here; the 10 columns and 21 rows come with the sheet loaded next.
    list.SetSVGComponent(&renderer, 0, 0);
    ASSERT_TRUE(list.LoadSVGFromResource(kIconSheetResource, true, 10, 21));
    int bw = 0, bh = 0;
    renderer.GetBounds(bw, bh);
    // The sheet's own size: 10 columns and 21 rows of 48-pixel cells.
    EXPECT_EQ(QSize(bw, bh), QSize(480, 1008));

    TWPImageListItem* first = list.GetImage(24, 24, false, false, false, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(renderer.Renders, 1);
    // The whole sheet is rendered in one go at the wanted cell size: 10 * 24 = 240 by 21 * 24 =
    // 504. Single glyphs are then cut from that picture.
    EXPECT_EQ(renderer.LastSize, QSize(240, 504));
    EXPECT_EQ(QSize(first->Width(), first->Height()), QSize(24, 24));
    EXPECT_TRUE(first->IsAutomatic());

    // Still within the 30 seconds: the same set must come back without a second render.
    clock.Advance(29000);
    EXPECT_EQ(list.GetImage(24, 24, false, false, false, false), first);
    EXPECT_EQ(renderer.Renders, 1);

    // Another size after more than 30 seconds: the unused 24-pixel set goes.
    clock.Advance(2000);
    // Now 31 seconds have passed since the 24-pixel set was made, but only 2 since it was last
    // asked for: that request did not prolong its life. The pointer in first must not be used
    // after this call.
    TWPImageListItem* small = list.GetImage(16, 16, false, false, false, false);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(renderer.Renders, 2);
    EXPECT_EQ(list.Images().Count(), 1);
    EXPECT_EQ(list.Images().Items(0), small);
    EXPECT_EQ(small->Width(), 16);
}

TEST(ImageList, EveryButtonGlyphHasInkInSheetAndStrip) {
    TWPImageList list;
    ASSERT_TRUE(
        list.LoadSVGFromResource(kIconSheetResource, true, kIconSheetColumns, kIconSheetRows));
    TWPImageListItem* set = list.GetImage(48, 48, false, false, false, false);
    ASSERT_NE(set, nullptr);
    const QImage& sheet = set->Image().Image;
    ASSERT_EQ(sheet.size(), QSize(480, 1008));

    // The strip has one 16-pixel row per glyph, 3168 / 16 = 198 in all, with the normal look in
    // the left 16 columns and the disabled look in the right 16.
    QImage strip(GlyphStripResourcePath());
    ASSERT_EQ(strip.size(), QSize(32, 3168));
    // For looking at the artwork: KESTO_ICON_PNG_DIR=<folder> writes the
    // sheet at 16, 24 and 48 pixels per cell and the strip as PNG files.
    const QString show = qEnvironmentVariable("KESTO_ICON_PNG_DIR");
    if (!show.isEmpty()) {
        for (int cell : {16, 24, 48}) {
            TWPImageListItem* s = list.GetImage(cell, cell, false, false, false, false);
            ASSERT_NE(s, nullptr);
            QImage onWhite(s->Image().Image.size(), QImage::Format_RGB32);
            onWhite.fill(Qt::white);
            // The painter is a temporary that ends with this statement, so the picture is finished
            // before it is saved.
            QPainter(&onWhite).drawImage(0, 0, s->Image().Image);
            onWhite.save(QStringLiteral("%1/sheet%2.png").arg(show).arg(cell));
        }
        strip.save(show + QStringLiteral("/strip.png"));
    }
    EXPECT_EQ(strip.depth(), 8);
    const QRgb fuchsia = qRgb(255, 0, 255);
    for (int n : ButtonGlyphs()) {
        // The sheet has ten columns: glyph 37 lies in column 7 of row 3, at (336, 144).
        EXPECT_TRUE(CellHasInk(sheet, (n % 10) * 48, (n / 10) * 48, 48)) << "sheet glyph " << n;
        int normal = 0, disabled = 0, colouredDisabled = 0;
        // In the strip glyph 37 covers the rows 592 to 607. Fuchsia stands for transparent there,
        // so ink is any other colour.
        for (int y = n * 16; y < n * 16 + 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb c = strip.pixel(x, y) & 0xFFFFFF;
                if (c == (fuchsia & 0xFFFFFF)) continue;
                if (x < 16) {
                    ++normal;
                } else {
                    ++disabled;
                    // Equal red, green and blue make a grey; the disabled half may hold nothing
                    // else.
                    if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) ++colouredDisabled;
                }
            }
        EXPECT_GT(normal, 4) << "strip glyph " << n;
        EXPECT_GT(disabled, 4) << "disabled strip glyph " << n;
        EXPECT_EQ(colouredDisabled, 0) << "disabled strip glyph " << n;
    }
}

TEST(ImageList, SvgComponentMustBeARenderer) {
    TWPImageList list;
    QObject notARenderer;
    // The refused call must change nothing: the renderer stays null and the grid of 10 by 21 is
    // not taken over.
    EXPECT_THROW(list.SetSVGComponent(&notARenderer, 10, 21), std::bad_cast);
    EXPECT_EQ(list.SvgRender(), nullptr);
    EXPECT_EQ(list.SvgColumns(), 0);
    {
        TWPSvgGDIRenderComponent gone;
        list.SetSVGComponent(&gone, 10, 21);
        EXPECT_EQ(list.SvgRender(), &gone);
    }
    // A renderer that was destroyed is no longer used.
    EXPECT_EQ(list.SvgRender(), nullptr);
    // With no renderer and no sets of its own the list answers null and does not raise.
    EXPECT_EQ(list.GetImage(24, 24, false, false, false, false), nullptr);
}

TEST(ImageList, LoadSvgFailures) {
    TWPImageList list;
    EXPECT_FALSE(list.LoadSVGFromStream(nullptr, true, 10, 21));
    EXPECT_FALSE(list.LoadSVGFromResource("NOSUCHSHEET", true, 10, 21));
    // The second argument says that the data is compressed, so this text must fail in unpacking.
    QByteArray damaged = "this is no zlib data";
    QBuffer b(&damaged);
    b.open(QIODevice::ReadOnly);
    EXPECT_FALSE(list.LoadSVGFromStream(&b, true, 10, 21));
    // None of the three failures may leave a grid behind.
    EXPECT_EQ(list.SvgColumns(), 0);
    EXPECT_EQ(list.SvgRows(), 0);
    // Two cells of 10 x 10, of which only the left one is painted. Count still gives 2, as it
    // counts cells and not ink. The list gets no renderer from the test and has to provide one.
    QByteArray plain = "<svg viewBox=\"0 0 20 10\"><rect width=\"10\" height=\"10\"/></svg>";
    QBuffer p(&plain);
    p.open(QIODevice::ReadOnly);
    EXPECT_TRUE(list.LoadSVGFromStream(&p, false, 2, 1));
    TWPImageListItem* set = list.GetImage(10, 10, false, false, false, false);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Count(), 2);
}

TEST(DrawGlyph, PngLooks) {
    const QColor back(0, 0, 255);
    // Each case draws one source pixel over blue. Selected scales by 256 / 304: 200 becomes 168,
    // 100 becomes 84 and 50 becomes 42. Alpha 128 over blue leaves red 128 and blue 255 - 128 =
    // 127. The mask for alpha 200 is grey 55.
    struct Case {
        const char* name;
        QRgb source;
        bool disabled, selected, mask;
        // 0 leaves black as it is; another value replaces it.
        TColor changeBlackTo;
        QRgb expected;
    } cases[] = {
        {"disabled black turns grey 100", qRgba(0, 0, 0, 255), true, false, false, 0,
         qRgb(100, 100, 100)},
        {"disabled dark grey keeps a floor of 100", qRgba(30, 30, 30, 255), true, false, false, 0,
         qRgb(100, 100, 100)},
        {"disabled middle grey", qRgba(150, 120, 90, 255), true, false, false, 0,
         qRgb(120, 120, 120)},
        {"disabled light keeps background", qRgba(200, 200, 200, 255), true, false, false, 0,
         back.rgb()},
        {"disabled faint keeps background", qRgba(0, 0, 0, 100), true, false, false, 0, back.rgb()},
        {"opaque copied", qRgba(10, 20, 30, 255), false, false, false, 0, qRgb(10, 20, 30)},
        {"selected darker by 304", qRgba(200, 100, 50, 255), false, true, false, 0,
         qRgb(168, 84, 42)},
        {"half alpha blends", qRgba(255, 0, 0, 128), false, false, false, 0, qRgb(128, 0, 127)},
        {"black recoloured", qRgba(0, 0, 0, 255), false, false, false, TColor(0x00FF00),
         qRgb(0, 255, 0)},
        {"mask grey 255 - alpha", qRgba(10, 10, 10, 200), false, false, true, 0, qRgb(55, 55, 55)},
    };
    for (const Case& c : cases) {
        QImage src(1, 1, QImage::Format_ARGB32);
        src.setPixel(0, 0, c.source);
        QImage canvas = Canvas(3, 3, back);
        {
            // The inner block ends the painter before the canvas is read.
            QPainter p(&canvas);
            DrawGlyph(&p, 1, 1, 1, 1, TWPGlyphGraphic::FromPng(src), 0, 0, 1, 1, c.disabled,
                      c.selected, c.changeBlackTo, c.mask, nullptr);
        }
        EXPECT_EQ(QColor(canvas.pixel(1, 1)), QColor(c.expected)) << c.name;
        // A neighbour of the drawn pixel must keep the background, so nothing spills outside the 1
        // x 1 target area.
        EXPECT_EQ(QColor(canvas.pixel(0, 0)), back) << c.name;
    }
}

TEST(DrawGlyph, TargetsBoundsAndKinds) {
    QImage src(2, 2, QImage::Format_ARGB32);
    src.fill(qRgba(10, 20, 30, 77));
    QImage target;
    DrawGlyph(nullptr, 0, 0, 8, 8, TWPGlyphGraphic::FromPng(src), 0, 0, 2, 2, true, true, 0, false,
              &target);
    // The target gets the size of the source cell, not the 8 x 8 of the destination. The disabled
    // and selected flags are both set in the call and must have no effect.
    ASSERT_EQ(target.size(), QSize(2, 2));
    // Into a target, colour and alpha are copied unchanged.
    EXPECT_EQ(target.pixel(1, 1), qRgba(10, 20, 30, 77));

    QImage canvas = Canvas(4, 4, Qt::white);
    QPainter p(&canvas);
    // A cell beyond the picture draws nothing.
    DrawGlyph(&p, 0, 0, 4, 4, TWPGlyphGraphic::FromPng(src), 1, 1, 2, 2, false, false, 0, false,
              nullptr);
    EXPECT_EQ(QColor(canvas.pixel(2, 2)), QColor(Qt::white));
    TWPGlyphGraphic jpeg;
    jpeg.Image = src;
    jpeg.Kind = TWPGlyphGraphicKind::Other;
    jpeg.ClassName = "TJPEGImage";
    // Caught by hand because the message matters too: it starts with the class name of the refused
    // graphic.
    try {
        DrawGlyph(&p, 0, 0, 2, 2, jpeg, 0, 0, 2, 2, false, false, 0, false, nullptr);
        ADD_FAILURE() << "no error for a JPEG picture";
    } catch (const kesto::platform::EWPException& e) {
        EXPECT_EQ(e.Message(), "TJPEGImage\nNeed TBitmap or TPNGImage");
    }
}

TEST(ImageList, DrawImagePlacement) {
    TWPImageList list;
    TWPImageListItem* set = list.Images().Add();
    QImage black(16, 16, QImage::Format_ARGB32);
    black.fill(Qt::black);
    set->SetImage(TWPGlyphGraphic::FromPng(black));
    set->SetWidth(16);
    set->SetHeight(16);
    struct Case {
        const char* name;
        bool stretched, centred;
        // The area that must be dark, with everything outside it white. Centring 16 pixels in 32
        // leaves (32 - 16) / 2 = 8 on each side.
        QRect inked;
    } cases[] = {
        {"unscaled, centred", false, false, QRect(8, 8, 16, 16)},
        {"stretched and centred", true, true, QRect(0, 0, 32, 32)},
        {"stretched, one row short", true, false, QRect(0, 0, 32, 31)},
    };
    for (const Case& c : cases) {
        QImage canvas = Canvas(32, 32, Qt::white);
        {
            QPainter p(&canvas);
            EXPECT_TRUE(list.DrawImage(&p, 0, 0, 32, 32, c.stretched, c.centred, 0)) << c.name;
        }
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The threshold tolerates blended tones from stretching. Both directions are
                // checked, so missing ink fails as well as ink in the wrong place.
                const bool ink = qRed(canvas.pixel(x, y)) < 128;
                ASSERT_EQ(ink, c.inked.contains(x, y)) << c.name << " at " << x << "," << y;
            }
    }
    QImage canvas = Canvas(32, 32, Qt::white);
    QPainter p(&canvas);
    // The set holds a single glyph, number 0, so 1 is out of range and the result says that
    // nothing was drawn.
    EXPECT_FALSE(list.DrawImage(&p, 0, 0, 32, 32, false, false, 1));
}

TEST(ImageList, FillPlainListFromSheet) {
    TWPImageList list;
    ASSERT_TRUE(list.LoadSVGFromResource(kIconSheetResource, true, 10, 21));
    TWPPlainImageList plain(24, 24);
    list.SetLinkedImageList(&plain);
    list.UpdateLinkedList();
    // One image per sheet cell, 10 * 21 = 210, each in the plain list's own size of 24 x 24.
    ASSERT_EQ(plain.Images.size(), 210u);
    EXPECT_FALSE(plain.Masked);
    EXPECT_EQ(plain.Images[5].size(), QSize(24, 24));
    {
        // Destroying a linked list must clear the link, or the next update would write to a dead
        // object.
        TWPPlainImageList gone;
        list.SetLinkedImageList(&gone);
    }
    EXPECT_EQ(list.LinkedImageList(), nullptr);
}

TEST(IconUnit, StartupMakesTheDefaultList) {
    // Holds only if no earlier test in the same process left the icons started; the shutdown below
    // keeps that true for later ones.
    ASSERT_EQ(DefaultImageList(), nullptr);
    VerboraIconsStartup();
    ASSERT_NE(SvgIconList(), nullptr);
    EXPECT_EQ(DefaultImageList(), SvgIconList());
    EXPECT_TRUE(SvgIconList()->GylphColorRect.Enabled);
    EXPECT_EQ(SvgIconList()->SvgColumns(), 10);
    EXPECT_EQ(SvgIconList()->ZoommenuItems.size(), 11);
    EXPECT_EQ(CurrentDarkModeColor(), -1);
    VerboraIconsShutdown();
    EXPECT_EQ(DefaultImageList(), nullptr);
    EXPECT_EQ(SvgIconList(), nullptr);
}

TEST(ImageList, ActionGlyphsComeFromTheBuiltInStrip) {
    // The action tables cut their button glyphs from the strip built in.
    SetActionGlyphStripLoader({});
    const QImage* bold = GetActionGlyph(QStringLiteral("WPI_BOLD"), false);
    ASSERT_NE(bold, nullptr);
    // One row of the strip: the normal look on the left and the disabled look on the right, 16
    // pixels each.
    ASSERT_EQ(bold->size(), QSize(32, 16));
    int normal = 0, disabled = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb c = bold->pixel(x, y) & 0xFFFFFF;
            if (c == 0xFF00FF) continue;
            // The column picks the counter: x below 16 belongs to the normal half.
            ++(x < 16 ? normal : disabled);
        }
    EXPECT_GT(normal, 10);
    EXPECT_GT(disabled, 10);
}
