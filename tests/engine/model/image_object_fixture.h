#pragma once
// A small real embedded-object class for tests: it keeps a PNG picture,
// loads and saves it as PNG bytes and publishes a caption of its own. It is
// registered with an environment like the image classes of the layout.
#include "engine/model/wp_object.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

namespace verbora::testing {

inline constexpr char TestImageClass[] = "TWPOTestPng";

class TestImageObject : public TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QString::fromLatin1(TestImageClass); }
    QString CurrentExt() const override { return QStringLiteral("PNG"); }
    bool IsBitmap() const override { return true; }
    bool LoadFromStream(QIODevice* Source) override {
        QImage image;
        if (!Source || !image.loadFromData(Source->readAll(), "PNG")) return false;
        Assign(image);
        return true;
    }
    bool SaveToStream(QIODevice* Dest) const override {
        return Dest && Graphic() && Graphic()->save(Dest, "PNG");
    }
    // Accepts its class name and the extension "PNG".
    static bool Accepts(const QString& ext) {
        return ext.compare(QLatin1String(TestImageClass), Qt::CaseInsensitive) == 0 ||
               ext.compare(QLatin1String("PNG"), Qt::CaseInsensitive) == 0;
    }
    QString Caption;

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<TestImageObject>(RTFData);
    }
    std::vector<std::pair<const char*, QString*>> MoreTextProperties() override {
        return {{"Caption", &Caption}};
    }
};

// A w x h picture with a colour per pixel that depends on its place, so
// that copies are compared pixel by pixel.
inline QImage TestPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x + y) & 255));
    return image;
}

inline QByteArray PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return bytes;
}

} // namespace verbora::testing
