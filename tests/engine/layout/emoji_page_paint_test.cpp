// Emoji on a page laid out with the font files: as text in the emoji font
// and as symbol objects the colour-font hook draws onto
// their bitmap, at several sizes. The page painted onto an image shows the
// yellow faces on every line; the image is kept in /tmp/emoji_page.png for
// a look.
#include "paint_fixture.h"

#include "engine/document/virt_page.h"
#include "engine/layout/drawing_hooks.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/painter_canvas.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// The colour-font hook and its flag as they were before the test.
struct ColourHookScope {
    ColourHookScope() : proc(WPColorFontTextProc()), available(WPColorEmojiFontAvailable()) {}
    ~ColourHookScope() {
        WPColorFontTextProc() = proc;
        WPColorEmojiFontAvailable() = available;
    }
    TWPColorFontTextProc proc;
    bool available;
};

class EmojiPage : public PaintFixture {
public:
    EmojiPage() {
        engine.Device = &Device;
        TTextHeader* h = doc.Header();
        h->SetPageWidth(8391);
        h->SetPageHeight(11906);
        h->SetLeftMargin(1134);
        h->SetRightMargin(1134);
        h->SetTopMargin(1134);
        h->SetBottomMargin(1134);
    }
    // "Ausflug <emoji> morgen" in a font, and a symbol object showing the
    // emoji after it.
    void AddLine(const QString& font, int32_t size) {
        TParagraph* par = AddPar(QStringLiteral("Ausflug ") + Smile + QStringLiteral(" morgen"),
                                 Attr(font, size));
        par->InsertQuickly(0, QString(QChar(WPObjCharSingle)), par->CharAttr[0]);
        auto* obj = new TWPTextObj();
        obj->SetObjType(wpobjTextObject);
        obj->SetName(QStringLiteral("SYMBOL"));
        obj->SetRenderMode({wpPrintTextUsingD2D});
        par->SetObjectRef(0, obj);
    }
    const QString Smile = QStringLiteral("\U0001F600");
    kesto::platform::FontFileMeasureDevice Device;
};

int Yellow(const QImage& img, const QRect& r) {
    int n = 0;
    const QRect in = r & img.rect();
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 150 && qBlue(p) < 110) ++n;
        }
    return n;
}

} // namespace

TEST(EmojiPagePaint, TextAndSymbolObjectsAtSeveralSizes) {
    if (!QFile::exists(QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")))
        GTEST_SKIP() << "no colour emoji font";
    ColourHookScope scope;
    WPColorFontTextProc() = DrawColorFontText;
    WPColorEmojiFontAvailable() = true;
    EmojiPage f;
    f.engine.ObjectText = f.Smile;
    f.engine.ObjectWidth = 200;
    const struct {
        const char* font;
        int32_t size; // 1/100 pt
    } lines[] = {
        {"Segoe UI Emoji", 600},  {"Segoe UI Emoji", 1100}, {"Segoe UI Emoji", 1308},
        {"Segoe UI Emoji", 2400}, {"Segoe UI Emoji", 3000},
    };
    for (const auto& l : lines)
        f.AddLine(QString::fromLatin1(l.font), l.size);
    f.Layout();
    auto canvas = f.Paint();
    QImage page(3496, 2400, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        kesto::platform::PainterCanvas out(page, 600, 600);
        canvas->replay(out);
    }
    page.save(QStringLiteral("/tmp/emoji_page.png"));
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(::testing::Message() << lines[i].font << " " << lines[i].size);
        const TWPVirtPageImageLineRef* l = f.Line(0, int32_t(i));
        ASSERT_NE(l, nullptr);
        // The symbol object first, then the word "Ausflug", then the emoji.
        const int x = l->x + l->txoff;
        const int objectRight = x + l->Par->CharPos[0].xoff + l->Par->CharPos[1].xoff;
        const int h = std::abs(lines[i].size) * 600 / 7200;
        EXPECT_GT(Yellow(page, QRect(x, l->Y, objectRight - x, l->h)), h * h / 8);
        EXPECT_GT(Yellow(page, QRect(objectRight, l->Y, page.width(), l->h)), h * h / 8);
    }
}
