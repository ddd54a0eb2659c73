// Pictures of a saved document: the native and RTF formats carry them in
// the file itself, so a plain save into a folder leaves only the document
// there; a copy of each picture as a file of its own is made where one
// was asked for (an image folder, a list of the images). HTML refers to
// its pictures and writes them beside the page.
#include "format_fixture.h"

#include "engine/document/text_block.h"
#include "engine/document/wp_object_factory.h"
#include "engine/layout/image_object.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace verbora {
namespace {

using testing::Document;

QByteArray Png() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(200, 20, 40));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    return png;
}

class SavedPictures : public ::testing::Test {
protected:
    testing::FormatUnits units;
    struct ImageUnit {
        ImageUnit() { VerboraImageObjectStartup(); }
        ~ImageUnit() { VerboraImageObjectShutdown(); }
    } imageUnit;

    // A document with one embedded picture that has neither a file nor a
    // stream name.
    void AddPicture(Document& d) {
        TParagraph* p = d.body()->FirstPar();
        p->SetText(QStringLiteral("Bild: "));
        std::unique_ptr<TWPObject> image = CreateObjectForExtension(&d.doc, QStringLiteral("PNG"));
        ASSERT_NE(image, nullptr);
        QByteArray png = Png();
        QBuffer in(&png);
        in.open(QIODevice::ReadOnly);
        image->SetFileExtension(QStringLiteral("PNG"));
        ASSERT_TRUE(image->LoadFromStream(&in));
        TWPTextObj* o = p->Append(wpobjImage, QString(), 0);
        o->SetObjRef(image.get());
        d.props()->AddReferencedObject(image.release());
        o->SetWidth(1440);
        o->SetHeight(960);
        p->InsertQuickly(p->CharCount, QStringLiteral(" Ende"), 0);
    }
    // Saves as the document's own save does: the writer knows the file.
    QByteArray SaveAs(Document& d, const QString& file, const QString& format) {
        d.doc._SaveFilenameAndPath = file;
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(d.doc.SaveToStream(&f, format));
        f.close();
        d.doc._SaveFilenameAndPath.clear();
        QFile back(file);
        back.open(QIODevice::ReadOnly);
        return back.readAll();
    }
    // Every file below `folder`, relative to it, sorted.
    static QStringList FilesIn(const QString& folder) {
        QStringList out;
        const QDir root(folder);
        for (const QString& dir : QStringList{QString(), QStringLiteral("bilder")})
            for (const QString& f : QDir(root.filePath(dir)).entryList(QDir::Files, QDir::Name))
                out << (dir.isEmpty() ? f : dir + QLatin1Char('/') + f);
        return out;
    }
};

TEST_F(SavedPictures, OnlyTheDocumentUnlessPictureFilesAreAskedFor) {
    struct Case {
        const char* format;
        const char* file;
        // What the folder holds besides the document: "" nothing, "beside"
        // one picture file beside it, "bilder" one in the image folder.
        const char* pictures;
    };
    const Case cases[] = {
        {"VERBORA", "brief.kestodoc", ""},
        {"RTF", "brief.rtf", ""},
        {"RTF-nobinary", "brief.rtf", ""},
        {"VERBORA-imgpath:\"%1/bilder/\"", "brief.kestodoc", "bilder"},
        {"RTF-imgpath:\"%1/bilder/\"", "brief.rtf", "bilder"},
        {"RTF-imgpath:\"\\\"", "brief.rtf", "beside"},
        {"RTF-listimages,", "brief.rtf", "beside"},
        {"VERBORA-listimages,", "brief.kestodoc", "beside"},
        // A web page refers to its pictures: they go beside it.
        {"HTML", "brief.htm", "beside"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        Document d;
        AddPicture(d);
        QString format = QString::fromLatin1(c.format);
        if (format.contains(QLatin1String("%1"))) format = format.arg(dir.path());
        const QString file = QString::fromLatin1(c.file);
        const QByteArray saved = SaveAs(d, dir.filePath(file), format);
        QStringList files = FilesIn(dir.path());
        ASSERT_TRUE(files.removeOne(file)) << c.format;
        const QString kind = QString::fromLatin1(c.pictures);
        if (kind.isEmpty()) {
            EXPECT_TRUE(files.isEmpty()) << c.format << ": " << files.join(u',').toStdString();
        } else {
            ASSERT_EQ(files.size(), 1) << c.format << ": " << files.join(u',').toStdString();
            // Named after the document beside it, numbered.
            const QString want = kind == QLatin1String("bilder") ? QStringLiteral("bilder/_0001.")
                                                                 : QStringLiteral("brief_0001.");
            EXPECT_TRUE(files[0].startsWith(want)) << c.format << ": " << files[0].toStdString();
            QImage written(dir.filePath(files[0]));
            EXPECT_EQ(written.size(), QSize(3, 2)) << c.format;
        }
        // The saved document still holds its picture.
        if (!format.startsWith(QLatin1String("HTML"))) {
            Document back;
            TWPRTFDataBlock* block =
                testing::ReadAs(back.doc, saved, format.section(QLatin1Char('-'), 0, 0));
            ASSERT_NE(block, nullptr);
            TParagraph* p = block->_FFirstPar();
            ASSERT_NE(p, nullptr);
            TWPTextObj* o = nullptr;
            for (int32_t i = 0; i < p->CharCount && !o; ++i)
                if (p->IsCharObject(i)) o = p->GetObjectRef(i);
            ASSERT_NE(o, nullptr) << c.format;
            EXPECT_NE(o->ObjRef(), nullptr) << c.format;
        }
    }
}

} // namespace
} // namespace verbora
