// The form background of the document variables, painted on the
// recording canvas at screen and printer resolutions, the background
// picture's lookup and cache, and the editor's painting with it bound.
#include "main_window_fixture.h"

#include "app/shell/page_background.h"
#include "engine/document/document_variables.h"
#include "engine/editor/rtf_edit.h"
#include "engine/layout/image_object.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"
#include "platform/numbers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;
namespace kp = kesto::platform;

namespace {

// The conversions the form background is defined with.
struct Conv {
    // Dots per inch. The tables run at 96 and at 600, so a position that only works out at one
    // resolution shows up at the other.
    int res;
    // Goes to whole twips first, 1440 to the inch, and from there to dots, so a value may be
    // rounded twice. Expectations are compared to the dot and therefore have to take the same two
    // steps: 1.5 cm is about 850 twips, which makes about 57 dots at 96 dpi and about 354 at 600.
    int d(double cm) const { return kp::MulDiv(CmToTwips(cm), res, 1440); }
    int page(int twips) const { return kp::MulDiv(twips, res, 1440); }
};

// A4 in twips. At 96 dpi the width is 11906 x 96 / 1440 = 793.7 and the height 1122.5, the 794 x
// 1123 dots that the ruled-line test below writes out directly.
constexpr int kA4W = 11906, kA4H = 16838;

// Turns one record into a line of text, so that a whole page can be compared as a string list and
// a failure prints readable coordinates. The formats must stay in step with Rect, Line and the
// "image" and "text" strings built in the tests, which are compared character by character.
QString Describe(const kp::CanvasRecord& r) {
    // Gives the right and bottom edges as left + width and top + height, one past what
    // QRect::right() and bottom() return. A rectangle at 10 that is 5 wide reads 10 to 15, not 14,
    // which lets the expectations add plain distances.
    const auto box = [](const QRect& q) {
        return QStringLiteral("%1,%2,%3,%4")
            .arg(q.left())
            .arg(q.top())
            .arg(q.left() + q.width())
            .arg(q.top() + q.height());
    };
    switch (r.op) {
    case kp::CanvasOp::Rectangle:
        return QStringLiteral("rect %1 pen %2/%3 %4")
            .arg(box(r.rect), r.pen.color.name())
            .arg(r.pen.width)
            .arg(r.brush.style == kp::BrushStyle::Clear ? "clear" : "filled");
    case kp::CanvasOp::Line:
        return QStringLiteral("line %1,%2-%3,%4 pen %5/%6")
            .arg(r.from.x())
            .arg(r.from.y())
            .arg(r.to.x())
            .arg(r.to.y())
            .arg(r.pen.color.name())
            .arg(r.pen.width);
    case kp::CanvasOp::Text:
        return QStringLiteral("text %1,%2 \"%3\" %4 h%5 %6")
            .arg(r.placed().run.origin.x())
            .arg(r.placed().run.origin.y())
            .arg(r.string(), r.placed().font.name)
            .arg(r.placed().font.height)
            .arg(r.placed().font.color.name());
    case kp::CanvasOp::Image:
        return QStringLiteral("image %1").arg(box(r.rect));
    // Other operations give an empty string, and Drawn drops those. State changes on the canvas
    // thus never disturb a comparison, but a new kind of drawing has to get a case here before the
    // tests can notice it.
    default:
        return {};
    }
}

// Keeps the order of the records, so comparing the list also checks what is painted over what.
QStringList Drawn(const kp::RecordingCanvas& c) {
    QStringList out;
    for (const kp::CanvasRecord& r : c.records()) {
        const QString d = Describe(r);
        if (!d.isEmpty()) out << d;
    }
    return out;
}

// Owns the canvas together with its description, because several tests go back to the records for
// what the strings leave out, such as the pixels of a picture.
struct Painted {
    std::unique_ptr<kp::RecordingCanvas> canvas;
    QStringList drawn;
};

// Paints the background of one A4 page at the given resolution and returns what was recorded. The
// defaults are the first page on screen with no picture folders. The page index matters beyond the
// address window: the picture cache tells from it whether a paint pass goes on or a new one
// begins.
Painted Paint(const TKtPageBackgroundVars& v, int res, bool onScreen = true, int pageIndex = 0,
              const QString& folder = {}, const QString& images = {}) {
    const Conv c{res};
    Painted p;
    p.canvas = std::make_unique<kp::RecordingCanvas>(QSize(c.page(kA4W), c.page(kA4H)), res, res);
    TKtBackgroundPage page;
    page.Canvas = p.canvas.get();
    page.PageRect = QRect(0, 0, c.page(kA4W), c.page(kA4H));
    page.XRes = page.YRes = res;
    page.PageIndex = pageIndex;
    page.OnScreen = onScreen;
    page.DocumentFolder = folder;
    page.TemplateImageFolder = images;
    PaintPageBackground(v, page);
    p.drawn = Drawn(*p.canvas);
    // Whatever the painting saved on the canvas it must also have restored, or its pen, clip or
    // scaling would leak into the page content drawn afterwards. Being checked here, it holds for
    // every test that goes through Paint.
    EXPECT_EQ(p.canvas->saveDepth(), 0);
    return p;
}

// The expected form of an unfilled rectangle, with right and bottom as exclusive edges like those
// Describe reports.
QString Rect(int l, int t, int r, int b, const QString& pen, int width) {
    return QStringLiteral("rect %1,%2,%3,%4 pen %5/%6 clear")
        .arg(l)
        .arg(t)
        .arg(r)
        .arg(b)
        .arg(pen)
        .arg(width);
}
// The y is used for both ends, so this can only describe a horizontal line. The black pen of width
// 0 is the one the fold and punch marks are expected with.
QString Line(int x1, int y, int x2) {
    return QStringLiteral("line %1,%2-%3,%2 pen #000000/0").arg(x1).arg(y).arg(x2);
}

// Sets just the listed variables through pointers to members. The others keep their default, which
// the "not set" row of the table shows to paint nothing, so a row tests its own variable alone.
TKtPageBackgroundVars
Vars(std::initializer_list<std::pair<QString TKtPageBackgroundVars::*, const char*>> set) {
    TKtPageBackgroundVars v;
    for (const auto& [field, value] : set)
        v.*field = QString::fromUtf8(value);
    return v;
}

using V = TKtPageBackgroundVars;

TEST(PageBackground, VariablesAsACaseTableAt96And600Dpi) {
    // One row of the table. The expectation is a function of the conversion, not a finished list,
    // because the same row is run at both resolutions.
    struct Case {
        const char* name;
        TKtPageBackgroundVars vars;
        bool onScreen;
        int pageIndex;
        std::function<QStringList(const Conv&)> expected;
    };
    // The four distances are measured inwards from the page edges, so right and bottom are
    // subtracted from the page size. The pen grows with the resolution by whole-number division:
    // 96 / 60 is 1 dot and 600 / 60 is 10.
    const auto frame = [](const Conv& c, double l, double t, double r, double b) {
        const int w = c.page(kA4W), h = c.page(kA4H);
        return Rect(c.d(l), c.d(t), w - c.d(r), h - c.d(b), "#000000", c.res / 60);
    };
    // Two fold marks at the given heights, followed by the punch mark at 14.85 cm, half the height
    // of A4. The punch mark starts 2 mm further left and does not depend on the variable's value.
    const auto folds = [](const Conv& c, double first, double second) {
        return QStringList{Line(c.d(1), c.d(first), c.d(1.3)), Line(c.d(1), c.d(second), c.d(1.3)),
                           Line(c.d(0.8), c.d(14.85), c.d(1.1))};
    };
    // The corner and the size are converted apart and then added, and the expectation has to do it
    // likewise. With x at 2.5 cm and 96 dpi these are 94.5 and 321.3 dots; rounded separately
    // their sum can miss the 415.7 dots of 11 cm by one.
    const auto window = [](const Conv& c, double x, double y) {
        return Rect(c.d(x), c.d(y), c.d(x) + c.d(8.5), c.d(y) + c.d(4.5), "#ffff00", 0);
    };
    // The rows fix the units. RM and RM4 hold whole hundredths of a centimetre, so 150 means 1.5
    // cm, and a part that is no whole number, such as "1,5", counts as 0. FLZMK and ADF hold
    // centimetres with decimals and fall back to 10.5 and 21, or 2 and 4.5, when no number can be
    // read. Frames and marks also appear in print; the address window needs the screen and the
    // first page, the note just the screen.
    const Case cases[] = {
        {"RM 150", Vars({{&V::RM, "150"}}), true, 0,
         [&](const Conv& c) { return QStringList{frame(c, 1.5, 1.5, 1.5, 1.5)}; }},
        {"RM printed", Vars({{&V::RM, "150"}}), false, 3,
         [&](const Conv& c) { return QStringList{frame(c, 1.5, 1.5, 1.5, 1.5)}; }},
        {"RM no number", Vars({{&V::RM, "abc"}}), true, 0,
         [&](const Conv& c) { return QStringList{frame(c, 0, 0, 0, 0)}; }},
        {"RM4", Vars({{&V::RM4, "100;200;300;400"}}), true, 0,
         [&](const Conv& c) { return QStringList{frame(c, 1, 2, 3, 4)}; }},
        {"RM4 parts no numbers", Vars({{&V::RM4, "x;200;;1,5"}}), true, 0,
         [&](const Conv& c) { return QStringList{frame(c, 0, 2, 0, 0)}; }},
        {"FLZMK empty", Vars({{&V::FLZMK, ""}}), false, 0,
         [&](const Conv& c) { return folds(c, 10.5, 21); }},
        {"FLZMK comma", Vars({{&V::FLZMK, "9,5;20"}}), true, 0,
         [&](const Conv& c) { return folds(c, 9.5, 20); }},
        {"FLZMK point", Vars({{&V::FLZMK, "9.5;20"}}), true, 0,
         [&](const Conv& c) { return folds(c, 9.5, 20); }},
        {"FLZMK no numbers", Vars({{&V::FLZMK, "a;b"}}), true, 0,
         [&](const Conv& c) { return folds(c, 10.5, 21); }},
        {"ADF no numbers", Vars({{&V::ADF, "links;oben"}}), true, 0,
         [&](const Conv& c) { return QStringList{window(c, 2, 4.5)}; }},
        {"ADF given", Vars({{&V::ADF, "2,5;5"}}), true, 0,
         [&](const Conv& c) { return QStringList{window(c, 2.5, 5)}; }},
        {"ADF second page", Vars({{&V::ADF, "2;4,5"}}), true, 1,
         [](const Conv&) { return QStringList{}; }},
        {"ADF printed", Vars({{&V::ADF, "2;4,5"}}), false, 0,
         [](const Conv&) { return QStringList{}; }},
        {"Vorschrift", Vars({{&V::Vorschrift, "Nur Bleistift"}}), true, 2,
         [](const Conv& c) {
             // The note hangs on the bottom edge of the page: its origin lies 0.5 cm above it and
             // the font is 0.3 cm high. At another resolution the font height changes along with
             // the position.
             return QStringList{QStringLiteral("text %1,%2 \"Nur Bleistift\" Arial h%3 #008000")
                                    .arg(c.d(0.2))
                                    .arg(c.page(kA4H) - c.d(0.5))
                                    .arg(c.d(0.3))};
         }},
        {"Vorschrift printed", Vars({{&V::Vorschrift, "Nur Bleistift"}}), false, 0,
         [](const Conv&) { return QStringList{}; }},
        {"not set", TKtPageBackgroundVars{}, true, 0, [](const Conv&) { return QStringList{}; }},
        {"in order", Vars({{&V::RM, "100"}, {&V::RM4, "200;200;200;200"}, {&V::FLZMK, ""}}), true,
         0,
         [&](const Conv& c) {
             // Painting goes by a fixed order, RM before RM4 before the fold marks, independent of
             // which variables a document happens to contain.
             return QStringList{frame(c, 1, 1, 1, 1), frame(c, 2, 2, 2, 2)} + folds(c, 10.5, 21);
         }},
    };
    // Every row runs at both resolutions, with a fresh canvas each time.
    for (int res : {96, 600})
        for (const Case& k : cases) {
            const Painted p = Paint(k.vars, res, k.onScreen, k.pageIndex);
            EXPECT_EQ(p.drawn, k.expected(Conv{res})) << k.name << " at " << res;
        }
}

TEST(PageBackground, ValuesOutOfAllProportionDrawNothingUnreasonable) {
    // The ends of the 32-bit range, the largest 64-bit number, a small negative number, a number
    // only a double can hold, and one too long for 64 bits. They reach the overflow at different
    // stages: while reading the text, on converting to twips, or on scaling to dots.
    const char* values[] = {"2147483647", "-2147483648", "9223372036854775807",
                            "-5",         "1e308",       "99999999999999999999999"};
    for (int res : {96, 600})
        for (const char* value : values) {
            TKtPageBackgroundVars v;
            v.RM = QString::fromLatin1(value);
            // A single arg call replaces all places marked %1, so the same value stands in all
            // four parts.
            v.RM4 = QStringLiteral("%1;%1;%1;%1").arg(value);
            v.FLZMK = QStringLiteral("%1;%1").arg(value);
            v.ADF = QStringLiteral("%1;%1").arg(value);
            const Painted p = Paint(v, res);
            const Conv c{res};
            // One page of room on each side of the page. With a page 794 dots wide the rectangle
            // starts at -794 and is 3 x 794 + 1 = 2383 wide, so its last column is 1588, twice the
            // page width. The extra 1 lets a point lying exactly there still count as inside.
            const QRect allowed(-c.page(kA4W), -c.page(kA4H), 3 * c.page(kA4W) + 1,
                                3 * c.page(kA4H) + 1);
            for (const kp::CanvasRecord& r : p.canvas->records()) {
                // No particular result is asked for here, just that whatever is drawn stays near
                // the page. A coordinate that wrapped round in the arithmetic would land far
                // outside.
                if (r.op == kp::CanvasOp::Rectangle) {
                    EXPECT_TRUE(allowed.contains(r.rect))
                        << value << " " << Describe(r).toStdString();
                }
                if (r.op == kp::CanvasOp::Line) {
                    EXPECT_TRUE(allowed.contains(r.from) && allowed.contains(r.to)) << value;
                }
            }
        }
    // A frame reaching past the opposite edge is none.
    TKtPageBackgroundVars v;
    v.RM = QStringLiteral("2147483647");
    EXPECT_TRUE(Paint(v, 600).drawn.isEmpty());
    // The punch mark keeps its place when the folds are impossible.
    v = {};
    v.FLZMK = QStringLiteral("1e308;-1e308");
    const Conv c{96};
    EXPECT_EQ(Paint(v, 96).drawn, QStringList{Line(c.d(0.8), c.d(14.85), c.d(1.1))});
}

// --- the background picture ----------------------------------------------------

class PageBackgroundPicture : public ::testing::Test {
protected:
    // Lays out a temporary folder with the document's folder and the template's picture folder
    // side by side. The picture cache is shared by the whole process, so it is emptied first;
    // otherwise the decode counts and lookups of a test would depend on the ones before it.
    void SetUp() override {
        ASSERT_TRUE(FRoot.isValid());
        QDir(Root()).mkpath(QStringLiteral("docs"));
        QDir(Root()).mkpath(QStringLiteral("images"));
        KtBackgroundPictures().Clear();
        // Pictures paint through the engine's object painting.
        KtEngineStartup();
    }
    void TearDown() override {
        // The kept pictures go before the engine does, the reverse of the order in SetUp.
        KtBackgroundPictures().Clear();
        KtEngineShutdown();
    }
    QString Root() const { return FRoot.path(); }
    QString Docs() const { return Root() + QStringLiteral("/docs"); }
    QString Images() const { return Root() + QStringLiteral("/images"); }
    // Encodes a picture of one colour in memory. The format is given apart from any file name,
    // which lets a test store PNG data under a .bmp name, and the colour later tells which file
    // was painted.
    static QByteArray Bitmap(QSize size = QSize(40, 30), QColor colour = Qt::blue,
                             const char* format = "BMP") {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, format);
        return bytes;
    }
    // Picks the picture lines out of the description. The overload without arguments above is
    // something else, the path of the template's picture folder.
    QStringList Images(const Painted& p) const {
        QStringList out;
        for (const QString& d : p.drawn)
            if (d.startsWith(QLatin1String("image"))) out << d;
        return out;
    }
    // The place that "100;200;500;300" stands for: left 1 cm, top 2 cm, 5 cm wide, 3 cm high. The
    // picture's own size does not come into it, as it is stretched into the rectangle.
    QString Expected(int res) const {
        const Conv c{res};
        return QStringLiteral("image %1,%2,%3,%4")
            .arg(c.d(1))
            .arg(c.d(2))
            .arg(c.d(1) + c.d(5))
            .arg(c.d(2) + c.d(3));
    }
    // Paints HG together with a frame, so that a skipped picture still leaves one drawn line and a
    // test can tell "no picture" from "nothing painted". The page index is 0 on every call. Page 0
    // never follows the page before it, so each call begins a new pass and the cache looks at the
    // file again.
    Painted PaintHG(const QString& hg, int res = 96) {
        TKtPageBackgroundVars v;
        v.HG = hg;
        v.RM = QStringLiteral("100");
        return Paint(v, res, false, 0, Docs(), Images());
    }

private:
    QTemporaryDir FRoot;
};

TEST_F(PageBackgroundPicture, StretchedIntoItsRectangleFoundWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
    } const cases[] = {
        {"same case", "docs/logo.bmp", Bitmap()},
        {"upper case file", "docs/LOGO.BMP", Bitmap()},
        {"png named bmp", "docs/Logo.Bmp", Bitmap(QSize(40, 30), Qt::red, "PNG")},
        {"in a subfolder", "docs/Bilder/logo.bmp", Bitmap()},
    };
    for (const Case& k : cases) {
        // Without emptying the cache and the folder, the file of the previous row would still be
        // there, and since case is ignored it could match in place of the one under test.
        KtBackgroundPictures().Clear();
        QDir(Docs()).removeRecursively();
        QDir(Root()).mkpath(QStringLiteral("docs/Bilder"));
        WriteFile(Root() + "/" + k.file, k.bytes);
        // The subfolder row writes its name with a backslash and in other case than the disk has,
        // so both the separator and each part of the path have to be matched loosely.
        const QString name = QString::fromLatin1(k.file).contains("Bilder")
                                 ? QStringLiteral("bilder\\LOGO.bmp;100;200;500;300")
                                 : QStringLiteral("logo.bmp;100;200;500;300");
        for (int res : {96, 600}) {
            const Painted p = PaintHG(name, res);
            EXPECT_EQ(Images(p), QStringList{Expected(res)}) << k.name << " " << res;
            // The picture goes first, the frame after it.
            ASSERT_EQ(p.drawn.size(), 2) << k.name;
            EXPECT_TRUE(p.drawn[1].startsWith("rect")) << k.name;
        }
    }
}

TEST_F(PageBackgroundPicture, PartsOfThePlaceThatAreNoNumbersCountZero) {
    WriteFile(Docs() + "/logo.bmp", Bitmap());
    // Same sum of separately converted distances as in Expected, for any place in centimetres.
    const auto image = [](const Conv& c, double l, double t, double w, double h) {
        return QStringLiteral("image %1,%2,%3,%4")
            .arg(c.d(l))
            .arg(c.d(t))
            .arg(c.d(l) + c.d(w))
            .arg(c.d(t) + c.d(h));
    };
    // A part that cannot be read becomes 0 on its own and leaves the others as they are:
    // "links;200" gives left 0 and top 2 cm. Blanks around a number do no harm, so " 100 " is 1
    // cm, while "2,5" is no whole number and counts 0. A part after the fourth number is ignored.
    struct Case {
        const char* hg;
        double l, t, w, h; // in cm
    } const cases[] = {
        {"logo.bmp;links;200;500;300", 0, 2, 5, 3}, {"logo.bmp;100;oben;500;300", 1, 0, 5, 3},
        {"logo.bmp; 100 ;2,5;500;300", 1, 0, 5, 3}, {"logo.bmp;;;500;300", 0, 0, 5, 3},
        {"logo.bmp;x;y;500;300;mehr", 0, 0, 5, 3},
    };
    for (int res : {96, 600})
        for (const Case& k : cases)
            EXPECT_EQ(Images(PaintHG(QString::fromLatin1(k.hg), res)),
                      QStringList{image(Conv{res}, k.l, k.t, k.w, k.h)})
                << k.hg << " at " << res;
}

TEST_F(PageBackgroundPicture, PicturesThatAreNoneAreSkippedAndTheRestIsDrawn) {
    WriteFile(Docs() + "/leer.bmp", QByteArray());
    WriteFile(Docs() + "/kaputt.bmp", QByteArray("kein Bild, nur Text"));
    // A proper picture one level above both picture folders. The names with ".." really lead to
    // it, so those cases fail if the search ever leaves its folder, not merely because nothing is
    // there.
    WriteFile(Root() + "/x.bmp", Bitmap());
    WriteFile(Docs() + "/noname.xyz", QByteArray("BM"));
    // A header that declares 100000 x 100000 pixels.
    QByteArray huge = Bitmap(QSize(2, 2));
    const qint32 side = 100000;
    // Width and height stand at offsets 18 and 22 of a BMP, behind the 14-byte file header and the
    // 4-byte length of the info header. The pixel data stays that of a 2 x 2 picture, so just the
    // header claims ten thousand million pixels.
    memcpy(huge.data() + 18, &side, 4);
    memcpy(huge.data() + 22, &side, 4);
    WriteFile(Docs() + "/riesig.bmp", huge);
    // A FIFO, a folder and a 2 GB sparse file under picture names.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Docs() + "/fifo.bmp").constData(), 0600), 0);
    QDir(Docs()).mkdir(QStringLiteral("ordner.bmp"));
    {
        // ftruncate sets the length without writing data, so the file takes hardly any room on
        // disk. The off_t keeps the product out of int: 2 x 1024 x 1024 x 1024 is 2147483648, one
        // more than a 32-bit int holds.
        const int fd =
            ::open(QFile::encodeName(Docs() + "/gross.bmp").constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(2) * 1024 * 1024 * 1024), 0);
        ::close(fd);
    }
    const char* names[] = {
        "fehlt.bmp",          "leer.bmp",    "kaputt.bmp", "..\\x.bmp",  "../x.bmp",
        "bilder/../../x.bmp", "/etc/passwd", "C:\\x.bmp",  "riesig.bmp", "fifo.bmp",
        "ordner.bmp",         "gross.bmp",   "",           ";;;"};
    // Opening a FIFO that has no writer blocks, and reading the sparse file would take 2 GB of
    // memory. The clock over the whole loop shows up slow handling of either.
    QElapsedTimer t;
    t.start();
    for (const char* name : names) {
        const Painted p = PaintHG(QString::fromLatin1(name) + ";100;200;500;300");
        EXPECT_EQ(Images(p), QStringList{}) << name;
        EXPECT_EQ(p.drawn.size(), 1) << name << ": the frame is still drawn";
    }
    // None of them was read in full or made to wait.
    EXPECT_LT(t.elapsed(), 5000);
    // Asks the lookup directly as well: it has to refuse the name itself, rather than leave it to
    // the decoding.
    EXPECT_TRUE(ResolveBackgroundPicture(QStringLiteral("..\\x.bmp"), Docs()).isEmpty());
    // A link inside the folder that points outside it is not followed.
    ASSERT_TRUE(QFile::link(Root() + "/x.bmp", Docs() + "/link.bmp"));
    EXPECT_EQ(Images(PaintHG("link.bmp;100;200;500;300")), QStringList{});
}

TEST_F(PageBackgroundPicture, ADeepNameEndsAtTheFirstFolderThatIsNotThere) {
    QDir(Docs()).mkpath(QStringLiteral("A"));
    WriteFile(Docs() + "/A/x.bmp", Bitmap());
    // Thousands of folders deep, as a damaged variable may say: the search
    // stops where the folders stop instead of asking for ever longer paths.
    QString deep;
    // 4000 times "a/" makes a name of about 8000 characters. Just the first "a" exists, as the
    // folder A, so the search has to end at the second one.
    for (int i = 0; i < 4000; ++i)
        deep += QStringLiteral("a/");
    deep += QStringLiteral("x.bmp");
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(ResolveBackgroundPicture(deep, Docs()).isEmpty());
    EXPECT_LT(t.elapsed(), 2000);
    // The folder that is there is still found, in any case.
    EXPECT_EQ(ResolveBackgroundPicture(QStringLiteral("a/X.BMP"), Docs()), Docs() + "/A/x.bmp");
    EXPECT_EQ(ResolveBackgroundPicture(QStringLiteral("a\\nichts\\x.bmp"), Docs()), QString());
}

TEST_F(PageBackgroundPicture, TemplatePictureFolderAfterTheDocumentsNeverTheCurrentFolder) {
    // Lies in the template's folder alone and in other case than asked for, so finding it proves
    // both the second folder and the loose comparison there.
    WriteFile(Images() + "/Wappen.PNG", Bitmap(QSize(10, 10), Qt::green, "PNG"));
    EXPECT_EQ(Images(PaintHG("wappen.png;100;200;500;300")), QStringList{Expected(96)});
    // The document's own picture of that name comes first.
    WriteFile(Docs() + "/wappen.png", Bitmap(QSize(12, 12), Qt::red, "PNG"));
    KtBackgroundPictures().Clear();
    const Painted p = PaintHG("wappen.png;100;200;500;300");
    // Collects the recorded pictures themselves. The description holds just their rectangle, which
    // is the same for both files; the red pixel is what tells the document's picture from the
    // green one of the template.
    const auto images = [&] {
        std::vector<QImage> out;
        for (const auto& r : p.canvas->records())
            if (r.op == kp::CanvasOp::Image) out.push_back(r.image());
        return out;
    }();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pixelColor(0, 0), QColor(Qt::red));

    // A new document has no folder: the current folder is not asked.
    WriteFile(Root() + "/hier.bmp", Bitmap());
    // The current folder belongs to the process, so it is put back at the end for the tests that
    // follow. The checks in between are EXPECTs, which do not return early and skip that.
    const QString old = QDir::currentPath();
    QDir::setCurrent(Root());
    TKtPageBackgroundVars v;
    v.HG = QStringLiteral("hier.bmp;100;200;500;300");
    EXPECT_TRUE(Paint(v, 96, true, 0, QString(), QString()).drawn.isEmpty());
    // A relative folder such as "." would lead to the current folder by a detour, where hier.bmp
    // does exist, so it must find nothing either.
    EXPECT_TRUE(Paint(v, 96, true, 0, QStringLiteral("."), QString()).drawn.isEmpty());
    QDir::setCurrent(old);
}

TEST_F(PageBackgroundPicture, MetafileShowsItsPlaceholderInTheRectangle) {
    // A placeable metafile of 2 x 1 inches with no drawing records.
    QByteArray wmf(46, '\0');
    const auto u16 = [&](int at, uint16_t v) { memcpy(wmf.data() + at, &v, 2); };
    const auto u32 = [&](int at, uint32_t v) { memcpy(wmf.data() + at, &v, 4); };
    u32(0, 0x9AC6CDD7u);
    // Right and bottom edge of the bounds, followed by the units per inch. Left and top stay 0, so
    // 2880 / 1440 gives 2 inches of width and 1440 / 1440 one inch of height.
    u16(10, 2880);
    u16(12, 1440);
    u16(14, 1440);
    u16(22, 1);     // in memory
    u16(24, 9);     // header words
    u16(26, 0x300); // version
    // Counts 16-bit words without the placeable header: 9 of the header and 3 of the end record.
    u32(28, 12);    // words in all
    u32(34, 3);     // largest record
    u32(40, 3);     // end-of-file record: 3 words, function 0
    WriteFile(Docs() + "/LOGO.WMF", wmf);
    for (bool screen : {true, false}) {
        TKtPageBackgroundVars v;
        v.HG = QStringLiteral("logo.wmf;100;200;500;300");
        const Painted p = Paint(v, 96, screen, 0, Docs(), Images());
        const Conv c{96};
        // This QRect constructor takes the last dot that still belongs to the rectangle, hence the
        // 1 taken off on both sides. It describes the same area as Expected does with its
        // exclusive edges.
        const QRect target(QPoint(c.d(1), c.d(2)),
                           QPoint(c.d(1) + c.d(5) - 1, c.d(2) + c.d(3) - 1));
        bool inRect = false;
        // The placeholder may be recorded as a rectangle or as a picture; what counts is that
        // something fills the target exactly, on screen and in print.
        for (const kp::CanvasRecord& r : p.canvas->records())
            if ((r.op == kp::CanvasOp::Rectangle || r.op == kp::CanvasOp::Image) &&
                r.rect == target)
                inRect = true;
        EXPECT_TRUE(inRect) << screen << " " << p.drawn.join(" | ").toStdString();
    }
}

TEST_F(PageBackgroundPicture, DecodedOnceUntilNameFolderOrFileChange) {
    WriteFile(Docs() + "/logo.bmp", Bitmap());
    WriteFile(Docs() + "/other.bmp", Bitmap(QSize(8, 8)));
    // Counts are compared as the growth from here on, so it does not matter where the counter
    // stands at the start.
    const long long start = KtBackgroundPictures().Decodes();
    // PaintHG gives page 0 each time, so these are five passes that each look at the file again,
    // and still it is decoded once.
    for (int page = 0; page < 5; ++page)
        PaintHG("logo.bmp;100;200;500;300");
    EXPECT_EQ(KtBackgroundPictures().Decodes() - start, 1);
    // Another position is the same picture; another name is another one.
    PaintHG("logo.bmp;0;0;100;100");
    EXPECT_EQ(KtBackgroundPictures().Decodes() - start, 1);
    PaintHG("other.bmp;0;0;100;100");
    EXPECT_EQ(KtBackgroundPictures().Decodes() - start, 2);
    // Other folders are asked again; the same file found there is kept.
    TKtPageBackgroundVars v;
    v.HG = QStringLiteral("other.bmp;0;0;100;100");
    // The folders are swapped: the document's folder now has no such file and the template's has
    // it. The lookup runs anew but ends at the same file, so the decoded picture is used again. No
    // frame is set here, so the one drawn line is the picture.
    EXPECT_EQ(Paint(v, 96, false, 0, Images(), Docs()).drawn.size(), 1);
    EXPECT_EQ(KtBackgroundPictures().Decodes() - start, 2);
    // The file is replaced: read again.
    WriteFile(Docs() + "/other.bmp", Bitmap(QSize(9, 9), Qt::red));
    const Painted p = PaintHG("other.bmp;0;0;100;100");
    EXPECT_EQ(KtBackgroundPictures().Decodes() - start, 3);
    EXPECT_EQ(Images(p).size(), 1);
    for (const auto& r : p.canvas->records())
        if (r.op == kp::CanvasOp::Image) {
            EXPECT_EQ(r.image().pixelColor(0, 0), QColor(Qt::red));
        }
    // Removed: nothing painted.
    QFile::remove(Docs() + "/other.bmp");
    EXPECT_EQ(Images(PaintHG("other.bmp;0;0;100;100")), QStringList{});
}

// The file is asked about once per paint pass: pages painted in ascending
// order keep what was read; a page that does not follow the last one, or
// the page after a long run of them, looks at the file again.
TEST_F(PageBackgroundPicture, AReplacedFileIsSeenFromTheNextPass) {
    WriteFile(Docs() + "/logo.bmp", Bitmap(QSize(8, 8), Qt::blue));
    TKtPageBackgroundVars v;
    v.HG = QStringLiteral("logo.bmp;0;0;100;100");
    // Paints one page and returns the colour of its picture, or an invalid colour if there was
    // none, which equals none of the expected ones. The page index passed in decides whether the
    // cache sees the pass going on.
    const auto colour = [&](int page) {
        const Painted p = Paint(v, 96, false, page, Docs());
        for (const auto& r : p.canvas->records())
            if (r.op == kp::CanvasOp::Image) return r.image().pixelColor(0, 0);
        return QColor();
    };
    const long long start = KtBackgroundPictures().Decodes();
    EXPECT_EQ(colour(0), QColor(Qt::blue));
    WriteFile(Docs() + "/logo.bmp", Bitmap(QSize(9, 9), Qt::red));
    // Pages 1 to 3 follow page 0 without a gap, so they stay blue although the file is red by now.
    // Otherwise one printout could show two different pictures.
    for (int page = 1; page < 4; ++page)
        EXPECT_EQ(colour(page), QColor(Qt::blue)) << "page " << page << " of the same pass";
    EXPECT_EQ(KtBackgroundPictures().Decodes() - start, 1);
    EXPECT_EQ(colour(3), QColor(Qt::red)) << "the same page again begins a pass";
    EXPECT_EQ(KtBackgroundPictures().Decodes() - start, 2);

    // A pass that goes on and on still looks again after kRecheckPages.
    WriteFile(Docs() + "/logo.bmp", Bitmap(QSize(10, 10), Qt::green));
    // Page 3 began the pass and counts as its first page. One look at the file serves
    // kRecheckPages pages: were it 10, pages 3 to 12 would stay red and page 4 + 10 - 1 = 13 would
    // be the first green one.
    int page = 4;
    for (; page < 4 + BackgroundPictures::kRecheckPages - 1; ++page)
        ASSERT_EQ(colour(page), QColor(Qt::red)) << "page " << page;
    EXPECT_EQ(colour(page), QColor(Qt::green)) << "page " << page;
    EXPECT_EQ(KtBackgroundPictures().Decodes() - start, 3);
}

// The pages of a pass draw what its first page found, as long as the value,
// the page and the output stay; whatever changes between two pages of one
// pass is worked out again.
TEST_F(PageBackgroundPicture, APassRedrawsWhatChangesBetweenItsPages) {
    WriteFile(Docs() + "/logo.bmp", Bitmap(QSize(8, 8), Qt::blue));
    WriteFile(Docs() + "/other.bmp", Bitmap(QSize(8, 8), Qt::red));
    // Each step changes something against the one before while the page index keeps rising, so the
    // pass never ends. What the cache remembers from the first page must therefore also be tied to
    // the value, the resolution and the kind of output.
    struct Step {
        const char* what;
        const char* hg;
        int res;
        bool onScreen;
        double l, t, w, h; // cm; w 0: no picture
        QColor colour;
    } const steps[] = {
        {"first page", "logo.bmp;100;200;500;300", 96, false, 1, 2, 5, 3, Qt::blue},
        {"same value", "logo.bmp;100;200;500;300", 96, false, 1, 2, 5, 3, Qt::blue},
        {"moved", "logo.bmp;300;400;200;100", 96, false, 3, 4, 2, 1, Qt::blue},
        {"other resolution", "logo.bmp;300;400;200;100", 600, false, 3, 4, 2, 1, Qt::blue},
        {"other picture", "other.bmp;300;400;200;100", 600, false, 3, 4, 2, 1, Qt::red},
        {"no name", ";300;400;200;100", 600, false, 0, 0, 0, 0, QColor()},
        {"on screen", "logo.bmp;100;200;500;300", 96, true, 1, 2, 5, 3, Qt::blue},
        {"printed again", "logo.bmp;100;200;500;300", 96, false, 1, 2, 5, 3, Qt::blue},
    };
    int page = 0;
    for (const Step& k : steps) {
        TKtPageBackgroundVars v;
        v.HG = QString::fromLatin1(k.hg);
        const Painted p = Paint(v, k.res, k.onScreen, page++, Docs(), Images());
        const Conv c{k.res};
        QStringList expected;
        if (k.w > 0)
            expected << QStringLiteral("image %1,%2,%3,%4")
                            .arg(c.d(k.l))
                            .arg(c.d(k.t))
                            .arg(c.d(k.l) + c.d(k.w))
                            .arg(c.d(k.t) + c.d(k.h));
        EXPECT_EQ(Images(p), expected) << k.what;
        for (const auto& r : p.canvas->records())
            if (r.op == kp::CanvasOp::Image) {
                // Samples the middle of the picture, away from its edges.
                EXPECT_EQ(r.image().pixelColor(r.image().width() / 2, r.image().height() / 2),
                          k.colour)
                    << k.what;
            }
    }
}

TEST_F(PageBackgroundPicture, RenderedPageLooksRight) {
    WriteFile(Docs() + "/logo.png", Bitmap(QSize(60, 40), QColor(0x30, 0x60, 0xC0), "PNG"));
    const Conv c{96};
    QImage page(c.page(kA4W), c.page(kA4H), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The canvas paints into the image and is destroyed at the end of this block, before the
        // image is saved and its pixels are read.
        kp::PainterCanvas canvas(page);
        TKtBackgroundPage p;
        p.Canvas = &canvas;
        p.PageRect = page.rect();
        p.OnScreen = true;
        p.DocumentFolder = Docs();
        TKtPageBackgroundVars v;
        // 13 cm from the left and 5 cm wide, so the picture covers 13 to 18 cm across and 2 to 5
        // cm down; the point at 15 and 3.5 cm checked below lies well inside.
        v.HG = QStringLiteral("LOGO.png;1300;200;500;300");
        v.RM = QStringLiteral("150");
        v.RM4 = QStringLiteral("200;200;200;200");
        v.FLZMK = QStringLiteral("");
        v.ADF = QStringLiteral("2;4,5");
        v.Vorschrift = QStringLiteral("Vorschrift: nur mit Füller ausfüllen");
        PaintPageBackground(v, p);
    }
    // QImage::save does not create folders, so the folder has to exist first.
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    page.save(QStringLiteral("/tmp/mw_png/page_background.png"));
    // The frame's corner is black, the address window yellow, the picture blue.
    EXPECT_EQ(page.pixelColor(c.d(1.5), c.d(10)), QColor(Qt::black));
    // The point is on the top edge of the address window, 20 dots in from its corner. At the
    // corner itself the black RM4 frame runs down at the same 2 cm from the left.
    EXPECT_EQ(page.pixelColor(c.d(2) + 20, c.d(4.5)), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(page.pixelColor(c.d(15), c.d(3.5)), QColor(0x30, 0x60, 0xC0));
}

// --- bound to an editor -------------------------------------------------------

class PageBackgroundEditor : public MainWindowFixture {};

TEST_F(PageBackgroundEditor, PrintedAndPdfPagesGetFrameButNoScreenOnlyParts) {
    const QString file = WriteRtf("Brief.rtf", "Hallo\\par");
    Open({file});
    WriteRTFVariable(Editor(), kVarFrame, QStringLiteral("150"));
    WriteRTFVariable(Editor(), kVarAddressWindow, QStringLiteral("2;4,5"));
    WriteRTFVariable(Editor(), kVarNote, QStringLiteral("Notiz"));
    // The variables were written after the document was opened; the pages are formatted again
    // before one is printed.
    Editor()->ReformatAll(false, false);
    for (kp::CanvasOutput out : {kp::CanvasOutput::Printer, kp::CanvasOutput::Pdf}) {
        const Conv c{600};
        kp::RecordingCanvas canvas(QSize(c.page(kA4W), c.page(kA4H)), 600, 600, out);
        // The PDF flag is added for the PDF canvas alone. The rest of the loop is the same, so
        // both outputs are held to the same result.
        TPrintPageModes modes{ppmUseEvents, ppmStretchWidth, ppmStretchHeight};
        if (out == kp::CanvasOutput::Pdf) modes.insert(ppmForPDFOutput);
        ASSERT_TRUE(Editor()->PrintPageOnCanvas(&canvas, QRect(QPoint(0, 0), canvas.deviceSize()),
                                                0, modes));
        QStringList frames, texts;
        for (const kp::CanvasRecord& r : canvas.records()) {
            // Only the number of entries is used later: one black rectangle means the frame was
            // painted once for the page.
            if (r.op == kp::CanvasOp::Rectangle && r.pen.color == QColor(Qt::black))
                frames << QStringLiteral("%1").arg(canvas.deviceSize().width());
            if (r.op == kp::CanvasOp::Rectangle) {
                // Recorded in twips of the page: 1.5 cm from the edges.
                EXPECT_NE(r.pen.color, QColor(0xFF, 0xFF, 0x00)) << "no address window";
                if (r.pen.color == QColor(Qt::black)) {
                    // Here the editor has scaled the canvas, so the records are in twips and not
                    // in the 600 dpi dots of the device. The frame lies at about 850, where Conv
                    // would give about 354.
                    EXPECT_EQ(r.rect.left(), CmToTwips(1.5));
                    EXPECT_EQ(r.rect.top(), CmToTwips(1.5));
                }
            }
            if (r.op == kp::CanvasOp::Text) texts << r.string();
        }
        EXPECT_EQ(frames.size(), 1);
        EXPECT_FALSE(texts.contains(QStringLiteral("Notiz")));
    }
}

} // namespace

namespace {

TEST_F(PageBackgroundEditor, RuledLinesOnlyWhileLineaturIsChecked) {
    Open({WriteRtf("Linien.rtf", "eins\\par zwei\\par drei\\par")});
    Editor()->ReformatAll(false, false);
    // Prints the first page and returns the heights of its grey lines. Each is checked on the way
    // to be level, to run from left to right and to have the thinnest pen, width 0.
    const auto greyLines = [&] {
        kp::RecordingCanvas canvas(QSize(794, 1123), 96, 96, kp::CanvasOutput::Printer);
        EXPECT_TRUE(Editor()->PrintPageOnCanvas(&canvas, QRect(0, 0, 794, 1123), 0,
                                                {ppmUseEvents, ppmStretchWidth, ppmStretchHeight}));
        QStringList out;
        for (const kp::CanvasRecord& r : canvas.records())
            if (r.op == kp::CanvasOp::Line && r.pen.color == QColor(0x80, 0x80, 0x80)) {
                EXPECT_EQ(r.from.y(), r.to.y()) << "along the line's bottom";
                EXPECT_LT(r.from.x(), r.to.x());
                EXPECT_EQ(r.pen.width, 0);
                out << QString::number(r.from.y());
            }
        return out;
    };
    ASSERT_TRUE(Menus().mnuLineatur);
    // Set explicitly, so that the first check does not depend on the menu's initial state.
    Menus().mnuLineatur->setChecked(false);
    EXPECT_TRUE(greyLines().isEmpty());
    Menus().mnuLineatur->setChecked(true);
    const QStringList lines = greyLines();
    // One line for each of the three one-line paragraphs; the empty rest of the page gets none.
    EXPECT_EQ(lines.size(), 3) << lines.join(' ').toStdString();
    Menus().mnuLineatur->setChecked(false);
}

TEST_F(PageBackgroundEditor, ScreenShowsFrameAddressWindowAndNote) {
    Open({WriteRtf("Formular.rtf", "Sehr geehrte Eltern,\\par")});
    WriteRTFVariable(Editor(), kVarFrame, QStringLiteral("150"));
    Editor()->RTFVariables()->AddString(kVarFoldMarks, QString(), false);
    WriteRTFVariable(Editor(), kVarAddressWindow, QStringLiteral("2;4,5"));
    WriteRTFVariable(Editor(), kVarNote, QStringLiteral("Bitte mit Füller ausfüllen"));
    Window->resize(900, 1000);
    // The note stands in the last half centimetre of the page, so the whole page has to fit in the
    // window or it would not be in the picture taken.
    Editor()->SetAutoZoom(wpAutoZoomFullPage);
    Editor()->ReformatAll(false, true);
    PumpEvents();
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    Grab(QStringLiteral("page_background_window"));
    const QImage shot = Editor()->viewport()->grab().toImage();
    // Counts pixels near the two colours instead of exact ones, as scaling and smoothed text blend
    // them with the white paper. Pure yellow has no blue and white has 255, which keeps the paper
    // out. The note's #008000 has a green of 128 and passes the limit of 90, while yellow fails
    // there through its red.
    int yellow = 0, green = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() < 80) ++yellow;
            if (c.green() > 90 && c.red() < 60 && c.blue() < 60) ++green;
        }
    EXPECT_GT(yellow, 50) << "the address window";
    EXPECT_GT(green, 5) << "the note";
}

} // namespace
