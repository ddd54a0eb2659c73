// Hostile input for measuring: every case is measured without a crash and
// takes the documented fallback.
#include "measure_fixture.h"

#include "engine/model/text_obj.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/font_resolver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::FontFileMeasureDevice;
using kesto::platform::FontResolver;

namespace {

// A font folder whose Liberation Sans file is not a font.
QString BrokenFontRoot(QTemporaryDir& dir) {
    // QFile creates a missing file but not its folder, so the subfolder has to exist before the
    // open below.
    QDir(dir.path()).mkpath(QStringLiteral("liberation2"));
    QFile f(dir.filePath(QStringLiteral("liberation2/LiberationSans-Regular.ttf")));
    // The file is there under the expected name, so it can be found; only reading it as a font
    // fails, since its 64 bytes are all the letter x.
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(64, 'x'));
    return dir.path();
}

} // namespace

TEST(MeasureHostile, FallbacksWithoutACrash) {
    // Each case pairs a builder with its checks. A builder that leaves the device pointer null
    // keeps the fixture's own device, whose recorded selections the checks can then read; one that
    // fills it has the paragraph measured with a file-based device instead.
    struct Case {
        const char* what;
        // Builds the paragraph; may swap the device.
        std::function<TParagraph*(MeasureFixture&,
                                  std::unique_ptr<kesto::platform::MeasureDevice>&)>
            make;
        std::function<void(TParagraph*, MeasureFixture&)> check;
    };
    // The folders are declared before the resolvers that take their paths. Static locals are
    // destroyed in reverse order, so the folders outlast the resolvers.
    static QTemporaryDir emptyRoot, brokenRoot;
    static FontResolver noFiles(emptyRoot.path());
    static FontResolver brokenFiles(BrokenFontRoot(brokenRoot));
    const Case cases[] = {
        {"no file and no fallback: synthetic metrics",
         [](MeasureFixture& f, std::unique_ptr<kesto::platform::MeasureDevice>& d) {
             d = std::make_unique<FontFileMeasureDevice>(600, 600, &noFiles);
             return f.AddPar(QStringLiteral("ab"), f.Attr(QStringLiteral("Nirgendwo Sans")));
         },
         [](TParagraph* p, MeasureFixture&) {
             // 1.2 times 11 pt at 600 dpi, ascent four fifths of it.
             EXPECT_EQ(p->CharPos[0].Height, 110);
             // 13.2 pt at 600 / 72 pixels per point are 110 pixels, and four fifths of 110 are 88.
             EXPECT_EQ(p->CharPos[0].BASE, 88);
             EXPECT_GE(p->CharPos[0].Width, 1);
         }},
        {"a font file that fails to load",
         [](MeasureFixture& f, std::unique_ptr<kesto::platform::MeasureDevice>& d) {
             d = std::make_unique<FontFileMeasureDevice>(600, 600, &brokenFiles);
             return f.AddPar(QStringLiteral("ab"), f.Attr(QStringLiteral("Arial")));
         },
         [](TParagraph* p, MeasureFixture&) {
             EXPECT_GT(p->CharPos[0].Height, 0);
             EXPECT_GE(p->CharPos[1].Width, 1);
         }},
        {"attribute indexes beyond the cache",
         [](MeasureFixture& f, std::unique_ptr<kesto::platform::MeasureDevice>&) {
             TParagraph* p = f.AddPar(QStringLiteral("abc"));
             p->NeedAttr();
             // Only the middle character gets the impossible index, so it is measured between two
             // ordinary neighbours.
             p->CharAttr[1] = 0x00FFFFF0;
             return p;
         },
         [](TParagraph* p, MeasureFixture& f) {
             EXPECT_EQ(MeasureFixture::Widths(p), QStringLiteral("10 10 10"));
             // 11 pt are 91.67 pixels at 600 dpi, rounded to 92.
             EXPECT_EQ(f.device.selections().back().height, -92); // default 11 pt
         }},
        {"CharFontSize 65535",
         [](MeasureFixture& f, std::unique_ptr<kesto::platform::MeasureDevice>&) {
             return f.AddPar(QStringLiteral("ab"), f.Attr(QStringLiteral("Arial"), 65535));
         },
         [](TParagraph* p, MeasureFixture& f) {
             // The size counts hundredths of a point: 655.35 pt times 600 / 72 are 5461.25 pixels,
             // rounded to 5461.
             EXPECT_EQ(f.device.selections().back().height, -5461);
             EXPECT_EQ(p->CharPos[0].Width, 10);
         }},
        {"CharFontSize 1",
         [](MeasureFixture& f, std::unique_ptr<kesto::platform::MeasureDevice>&) {
             return f.AddPar(QStringLiteral("ab"), f.Attr(QStringLiteral("Arial"), 1));
         },
         [](TParagraph* p, MeasureFixture& f) {
             // A hundredth of a point is 0.08 pixels at 600 dpi and rounds to a height of 0, which
             // must not upset the widths.
             EXPECT_EQ(f.device.selections().back().height, 0);
             EXPECT_EQ(p->CharPos[0].Width, 10);
         }},
        {"objects of 0 and 2,000,000 twips",
         [](MeasureFixture& f, std::unique_ptr<kesto::platform::MeasureDevice>&) {
             TParagraph* p = f.AddPar(QStringLiteral("ab"), f.Attr(QStringLiteral("Arial")));
             TWPTextObj* small = p->InsertNewObject(1, wpobjImage, false, false, 0);
             small->SetWidth(0);
             small->SetHeight(0);
             // The big object goes in behind the small one, so the paragraph reads a, small, big,
             // b. Converted plainly, 2,000,000 twips would be 833,333 pixels; the check expects
             // 600 instead, the pixels of one inch.
             TWPTextObj* big = p->InsertNewObject(2, wpobjImage, false, false, 0);
             big->SetWidth(2'000'000);
             big->SetHeight(2'000'000);
             return p;
         },
         [](TParagraph* p, MeasureFixture&) {
             EXPECT_EQ(MeasureFixture::Dump(p),
                       QStringLiteral("10/20/16 0/0/16 600/600/16 10/20/16"));
         }},
        {"100,000 characters without a blank",
         [](MeasureFixture& f, std::unique_ptr<kesto::platform::MeasureDevice>&) {
             return f.AddPar(QString(100'000, u'm'), f.Attr(QStringLiteral("Arial")));
         },
         [](TParagraph* p, MeasureFixture&) {
             EXPECT_EQ(p->CharPos[99'999].Width, 10);
             EXPECT_EQ(p->MinWidth(), 1'000'000); // one word: as wide as the line
             EXPECT_EQ(p->MaxWidth(), 1'000'000);
         }},
        {"lone surrogates and U+FFFF",
         [](MeasureFixture& f, std::unique_ptr<kesto::platform::MeasureDevice>& d) {
             d = std::make_unique<FontFileMeasureDevice>(600, 600);
             // The text has a high surrogate followed by a letter, a low one after a letter, and a
             // high one at the very end, where there is no next unit to pair it with.
             QString t;
             t += QChar(0xD800);
             t += u'a';
             t += QChar(0xDC00);
             t += QChar(0xFFFF);
             t += QChar(0xDBFF);
             return f.AddPar(t, f.Attr(QStringLiteral("Arial")));
         },
         [](TParagraph* p, MeasureFixture&) {
             for (int i = 0; i < p->CharCount; ++i) {
                 EXPECT_GE(p->CharPos[size_t(i)].Width, 1) << i;
                 EXPECT_GT(p->CharPos[size_t(i)].Height, 0) << i;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        std::unique_ptr<kesto::platform::MeasureDevice> device;
        TParagraph* p = c.make(f, device);
        // The engine gets a plain pointer while this pass keeps the ownership, so the device has
        // to stay alive until the measuring and the checks are done.
        if (device) f.engine.Device = device.get();
        f.Measure(p);
        c.check(p, f);
        // Whatever path the case took, each lock taken while measuring must have been released.
        EXPECT_EQ(f.engine.LockDepth, 0);
    }
}
