/*
 * Tests the print layer without a printer: unit conversion, a device that keeps its jobs in
 * memory, and a Qt device that writes PDF. A test reads a DeviceMode, edits it, names the edited
 * fields in Changed and hands it back, then looks at what the pages became. Pages exist between
 * BeginDoc, which opens the first one, and EndDoc. The last test swaps the device that the whole
 * process shares.
 */
#include "platform/graphics/canvas.h"
#include "platform/print/print_device.h"
#include "platform/print/qt_print_device.h"
#include "platform/print/recording_print_device.h"
#include "qt_printers.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kesto::platform {
namespace {

// 2100 tenths are 21 cm, and 21 * 566.929 = 11905.5, which rounds to 11906. One tenth is about
// 5.67 twips, so an error of half a twip vanishes on the way back and the round trip is exact.
TEST(PrintUnits, TenthsOfAMillimetreAndTwips) {
    struct Row {
        int32_t tenthMm, twips;
    };
    // 566.929 twips per centimetre, rounded.
    const Row rows[] = {{2100, 11906}, {2970, 16838}, {1480, 8391}, {10, 57}, {0, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(TenthMmToTwips(r.tenthMm), r.twips) << r.tenthMm;
        EXPECT_EQ(TwipsToTenthMm(r.twips), r.tenthMm) << r.twips;
    }
}

TEST(RecordingPrintDevice, RecordsJobsPagesAndModes) {
    RecordingPrintDevice d(QStringLiteral("R"), 300);
    EXPECT_NE(d.Serial(), RecordingPrintDevice().Serial());
    d.SetTitle(QStringLiteral("Brief"));
    d.SetCopies(2);
    d.BeginDoc();
    ASSERT_NE(d.PageCanvas(), nullptr);
    EXPECT_TRUE(d.PageCanvas()->isPrinter());
    EXPECT_EQ(d.PhysicalSize(), QSize(2480, 3508)); // A4 at 300 dpi
    DeviceMode m = d.GetDeviceMode();
    m.Orientation = OrientationLandscape;
    m.Duplex = DuplexVertical; // no duplex unit: ignored
    // Duplex is listed as changed too, so its being ignored below comes from the device and not
    // from a missing flag.
    m.Changed = {dmfOrientation, dmfDuplex};
    // Set while the first page is open: that page stays portrait in the record, and the second
    // takes the new mode with width and height exchanged.
    d.SetDeviceMode(m);
    d.NewPage();
    d.EndDoc();
    EXPECT_FALSE(d.Printing());
    EXPECT_EQ(d.PageCanvas(), nullptr);
    ASSERT_EQ(d.Jobs().size(), 1u);
    const auto& job = d.Jobs()[0];
    EXPECT_EQ(job.Title, QStringLiteral("Brief"));
    EXPECT_EQ(job.Copies, 2);
    ASSERT_EQ(job.Pages.size(), 2u);
    EXPECT_EQ(job.Pages[0].Mode.Orientation, OrientationPortrait);
    EXPECT_EQ(job.Pages[1].Mode.Orientation, OrientationLandscape);
    EXPECT_EQ(job.Pages[1].Mode.Duplex, DuplexSimplex);
    EXPECT_EQ(job.Pages[1].Canvas->deviceSize(), QSize(3508, 2480));
    EXPECT_THROW(d.NewPage(), EPrintDeviceError);
    EXPECT_THROW(d.EndDoc(), EPrintDeviceError);
}

TEST(RecordingPrintDevice, FailsAtTheChosenStep) {
    RecordingPrintDevice d;
    // The count is the number of calls that still succeed: with 1, the first NewPage works and the
    // second throws.
    d.FailAt(RecordingPrintDevice::Step::NewPage, 1);
    d.BeginDoc();
    d.NewPage();
    EXPECT_THROW(d.NewPage(), EPrintDeviceError);
    // A failed page leaves the job open, so EndDoc is still due. The two recorded pages are the
    // one from BeginDoc and the one NewPage that worked.
    EXPECT_TRUE(d.Printing());
    d.EndDoc();
    EXPECT_EQ(d.Jobs()[0].Pages.size(), 2u);
}

TEST(QtPrintDevice, DeviceModeBecomesThePageLayout) {
    auto d = QtPrintDevice::ToPdfFile(QStringLiteral("/dev/null"), 600);
    struct Row {
        int16_t code, width, length, orientation;
        QSize pixels; // full paper at 600 dpi
        int16_t readCode;
    };
    // Width and length are in tenths of a millimetre and count only for the user defined code:
    // 1000 is 100 mm, and 100 / 25.4 * 600 = 2362 pixels. The other rows pass 0 and get their size
    // from the code.
    const Row rows[] = {
        {9, 0, 0, OrientationPortrait, QSize(4961, 7016), 9},
        {11, 0, 0, OrientationLandscape, QSize(4961, 3496), 11},
        {PaperCodeUserDefined, 1000, 1500, OrientationPortrait, QSize(2362, 3543),
         PaperCodeUserDefined},
    };
    for (const Row& r : rows) {
        DeviceMode m = d->GetDeviceMode();
        m.PaperCode = r.code;
        m.PaperWidth = r.width;
        m.PaperLength = r.length;
        m.Orientation = r.orientation;
        m.Changed = {dmfPaperCode, dmfPaperWidth, dmfPaperLength, dmfOrientation};
        d->SetDeviceMode(m);
        const DeviceMode got = d->GetDeviceMode();
        EXPECT_EQ(got.PaperCode, r.readCode) << r.code;
        EXPECT_EQ(got.Orientation, r.orientation) << r.code;
        // Qt keeps custom sizes in whole points: a few pixels off at 600 dpi.
        EXPECT_NEAR(d->PhysicalSize().width(), r.pixels.width(), 5) << r.code;
        // A point is 600 / 72 = 8.33 pixels, so rounding to whole points shifts a side by at most
        // 4.17, within the tolerance of 5.
        EXPECT_NEAR(d->PhysicalSize().height(), r.pixels.height(), 5) << r.code;
        if (r.code == PaperCodeUserDefined) {
            // The exact tenths must come back: worked out from the rounded 283 points, the width
            // would read 998.
            EXPECT_EQ(got.PaperWidth, r.width);
            EXPECT_EQ(got.PaperLength, r.length);
        }
    }
    // A PDF file has no trays, no stock papers and no duplex unit.
    EXPECT_FALSE(d->GetDeviceMode().Supported.contains(dmfDuplex));
    EXPECT_TRUE(d->Bins().empty());
    EXPECT_EQ(d->PhysicalOffset(), QPoint(0, 0));
}

TEST(QtPrintDevice, PageLayoutChangesApplyFromTheNextPage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("seiten.pdf"));
    {
        auto d = QtPrintDevice::ToPdfFile(file, 300);
        DeviceMode m = d->GetDeviceMode();
        m.PaperCode = 9;
        m.Orientation = OrientationPortrait;
        m.Changed = {dmfPaperCode, dmfOrientation};
        d->SetDeviceMode(m);
        d->SetTitle(QStringLiteral("Seiten"));
        d->BeginDoc();
        ASSERT_TRUE(d->Printing());
        d->PageCanvas()->fillRect(QRect(10, 10, 100, 100), Qt::black);
        m.Orientation = OrientationLandscape;
        // Only the orientation is named here; the paper set before the job stays.
        m.Changed = {dmfOrientation};
        d->SetDeviceMode(m);
        d->NewPage();
        EXPECT_NEAR(d->PageCanvas()->deviceSize().width(), 3508, 2);
        EXPECT_NEAR(d->PageCanvas()->deviceSize().height(), 2480, 2);
        d->PageCanvas()->fillRect(QRect(10, 10, 100, 100), Qt::black);
        d->EndDoc();
        EXPECT_FALSE(d->Printing());
        EXPECT_THROW(d->NewPage(), EPrintDeviceError);
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Latin-1 maps each byte to one character, so binary parts of the file cannot upset the
    // search.
    const QString pdf = QString::fromLatin1(f.readAll());
    static const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]"));
    std::vector<std::pair<int, int>> sizes;
    for (auto it = box.globalMatch(pdf); it.hasNext();) {
        const auto m = it.next();
        sizes.emplace_back(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble()));
    }
    // Points in page order: 2480 / 300 * 72 = 595 and 3508 / 300 * 72 = 842. The first pair shows
    // that the change made during page one did not reach it.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{595, 842}, {842, 595}}));
}

TEST(PrintDevice, GlobalDeviceCanBeReplaced) {
    RecordingPrintDevice d;
    SetGlobalPrintDevice(&d);
    EXPECT_EQ(&GlobalPrintDevice(), &d);
    // The global device is held by address, so it must be reset before d goes out of scope. After
    // null the call still yields a device, just not this one.
    SetGlobalPrintDevice(nullptr);
    EXPECT_NE(&GlobalPrintDevice(), &d);
}

} // namespace
} // namespace kesto::platform
