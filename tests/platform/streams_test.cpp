/*
 * Exercises little-endian integer I/O, bounded reads, device copies, capped whole-file reads and
 * file saving. The tests run against in-memory buffers, files in temporary folders and a
 * sequential device that delivers its data in small steps. Most inputs come from one computed byte
 * pattern, so an expected result is a slice of that pattern. Where a limit matters, the tests try
 * the exact fit and one byte too many. They also check what a failed call leaves behind: the
 * output value, the device position or the old file.
 */
#include "platform/streams.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace kesto::platform;

namespace {

// A pipe-like device: sequential, no size, hands out at most `step` bytes
// per read, the way sockets and process pipes deliver data.
class TrickleDevice : public QIODevice {
public:
    TrickleDevice(QByteArray data, qint64 step) : FData(std::move(data)), FStep(step) {
        // Opening here makes each instance readable at once. It is buffered, so the base class may
        // read ahead of what the caller asked for.
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        // Bytes the base class has read ahead are already past FPos, so its own count is added to
        // keep them from vanishing from the total.
        return FData.size() - FPos + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // The smallest limit wins: 10 bytes with a step of 4 go out as 4, 4 and 2.
        const qint64 n = std::min({maxSize, FStep, qint64(FData.size()) - FPos});
        // At the end of the data -1 tells QIODevice that nothing more will come; 0 would only mean
        // nothing for now.
        if (n <= 0) return -1;
        memcpy(data, FData.constData() + FPos, size_t(n));
        FPos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray FData;
    qint64 FStep;
    qint64 FPos = 0;
};

// Byte i is the low 8 bits of i * 7 + i / 251. The first term alone repeats every 256 bytes; the
// quotient breaks that, so byte 0 is 0 but byte 256 is 1. A chunk that is lost, repeated or
// shifted by 256 therefore shows up in a comparison.
QByteArray Pattern(int size) {
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 7 + i / 251);
    return b;
}

// The marker text keeps a file that cannot be opened distinct from an empty one.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces any existing content and counts a short write as failure. The file is closed on return,
// so a caller can read it at once.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

TEST(Streams, LittleEndianIntegersRoundTrip) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteLE<uint8_t>(out, 0xAB));
    EXPECT_TRUE(WriteLE<int16_t>(out, -2));
    EXPECT_TRUE(WriteLE<uint32_t>(out, 0x12345678u));
    // The two's complement of this value is 0xFEFDFCFBFAF9F8F8, and the low byte goes out first,
    // hence f8 f8 f9 up to fe.
    EXPECT_TRUE(WriteLE<int64_t>(out, -0x0102030405060708LL));
    out.close();
    EXPECT_EQ(bytes.toHex(), QByteArray("ab"
                                        "feff"
                                        "78563412"
                                        "f8f8f9fafbfcfdfe"));

    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    // The stream carries no type marks, so the reads must repeat the widths and order of the
    // writes: 1, 2, 4 and 8 bytes.
    EXPECT_TRUE(ReadLE(in, u8));
    EXPECT_TRUE(ReadLE(in, i16));
    EXPECT_TRUE(ReadLE(in, u32));
    EXPECT_TRUE(ReadLE(in, i64));
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_EQ(i64, -0x0102030405060708LL);
}

TEST(Streams, ShortInputLeavesIntegersAlone) {
    QByteArray three("\x01\x02\x03", 3);
    QBuffer in(&three);
    in.open(QIODevice::ReadOnly);
    uint32_t value = 99;
    EXPECT_FALSE(ReadLE(in, value));
    EXPECT_EQ(value, 99u);
    uint16_t none = 5;
    EXPECT_FALSE(ReadLE(in, none)); // the failed read consumed what was there
    EXPECT_EQ(none, 5);

    QByteArray refused;
    QBuffer readOnly(&refused);
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(WriteLE<uint32_t>(readOnly, 1));
}

TEST(Streams, ReadBytesOnARandomAccessDevice) {
    QByteArray data = Pattern(1000);
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    in.seek(10);
    // From position 10 of 1000 bytes, 990 remain: 990 just fits and 991 is one too many. The huge
    // count must be refused from the known size, without moving the device.
    struct Case {
        qint64 count;
        bool ok;
    } cases[] = {
        {-1, false}, {0, true}, {991, false}, {qint64(1) << 45, false}, {990, true},
    };
    for (const Case& c : cases) {
        in.seek(10);
        // The old content shows that the output is replaced on success and emptied on refusal.
        QByteArray out("stale");
        EXPECT_EQ(ReadBytes(in, c.count, out), c.ok) << c.count;
        if (c.ok) {
            EXPECT_EQ(out, data.mid(10, c.count)) << c.count;
        } else {
            EXPECT_TRUE(out.isEmpty()) << c.count;
            EXPECT_EQ(in.pos(), 10) << "a refused read does not move: " << c.count;
        }
    }
}

TEST(Streams, ReadBytesOnASequentialDeviceIsBoundedByTheData) {
    const QByteArray data = Pattern(300000);
    {
        // 250000 is not a multiple of 7000, so the first request ends partway through a step. The
        // second must go on at exactly that byte, and the third finds the device drained.
        TrickleDevice in(data, 7000);
        QByteArray out;
        ASSERT_TRUE(ReadBytes(in, 250000, out));
        EXPECT_EQ(out, data.left(250000));
        ASSERT_TRUE(ReadBytes(in, 50000, out));
        EXPECT_EQ(out, data.mid(250000));
        EXPECT_FALSE(ReadBytes(in, 1, out));
    }
    {
        // A length from a hostile file: far more than the device will ever
        // deliver. Only what arrives is buffered, then the read fails.
        TrickleDevice in(data, 65536);
        QByteArray out;
        EXPECT_FALSE(ReadBytes(in, qint64(1) << 45, out));
        // The 300000 bytes that did arrive are not handed over as a partial result.
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(Streams, CopyDevice) {
    const QByteArray data = Pattern(200000);
    // A max of -1 means no limit, and a max beyond the source is no error: the result is the count
    // really copied. For 70000, seven steps of 9999 give 69993, so only 7 bytes of the next step
    // may be written.
    struct Case {
        qint64 max;
        qint64 copied;
    } cases[] = {{-1, 200000}, {0, 0}, {70000, 70000}, {500000, 200000}};
    for (const Case& c : cases) {
        TrickleDevice in(data, 9999);
        QByteArray target;
        QBuffer out(&target);
        out.open(QIODevice::WriteOnly);
        EXPECT_EQ(CopyDevice(in, out, c.max), c.copied) << c.max;
        EXPECT_EQ(target, data.left(c.copied)) << c.max;
    }
    TrickleDevice in(data, 100);
    QByteArray refused;
    QBuffer readOnly(&refused);
    readOnly.open(QIODevice::ReadOnly);
    // A target that refuses the write gives -1, not a count of 0.
    EXPECT_EQ(CopyDevice(in, readOnly), -1);
}

TEST(Streams, ReadWholeFileHonoursTheCap) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("data.bin");
    const QByteArray data = Pattern(100000);
    ASSERT_TRUE(WriteFile(path, data));

    // The cap is inclusive. One byte less gives no value at all rather than a truncated one.
    EXPECT_EQ(ReadWholeFile(path, 100000), data);
    EXPECT_EQ(ReadWholeFile(path, 1 << 30), data);
    EXPECT_FALSE(ReadWholeFile(path, 99999).has_value());
    EXPECT_FALSE(ReadWholeFile(dir.filePath("missing"), 1000).has_value());
    EXPECT_FALSE(ReadWholeFile(dir.path(), 1000).has_value()); // a folder

    const QString empty = dir.filePath("empty");
    ASSERT_TRUE(WriteFile(empty, {}));
    // An empty file yields a present but empty value, which differs from the missing value of a
    // failure.
    EXPECT_EQ(ReadWholeFile(empty, 0), QByteArray());

    // Files that report no size (the kernel's own) are read and capped too.
    const auto status = ReadWholeFile("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->startsWith("Name:"));
    EXPECT_FALSE(ReadWholeFile("/proc/self/status", 10).has_value());
}

TEST(Streams, ReadToEndIsCappedAndHoldsOnlyWhatArrived) {
    const QByteArray data = Pattern(100000);
    enum class Kind { Buffer, Trickle };
    // The cap counts from the current position: starting at 40000 leaves 60000 bytes, so 60000
    // fits and 59999 does not. At the very end even a cap of 0 fits, while a negative cap fails.
    struct Case {
        Kind kind;
        qint64 start; // position of a random-access device before the read
        qint64 max;
        bool fits;
    } cases[] = {
        {Kind::Buffer, 0, 100000, true},           {Kind::Buffer, 0, 99999, false},
        {Kind::Buffer, 0, qint64(1) << 26, true},  {Kind::Buffer, 40000, 60000, true},
        {Kind::Buffer, 40000, 59999, false},       {Kind::Buffer, 100000, 0, true},
        {Kind::Trickle, 0, 100000, true},          {Kind::Trickle, 0, 99999, false},
        {Kind::Trickle, 0, qint64(1) << 26, true}, {Kind::Buffer, 0, -1, false},
    };
    for (const Case& c : cases) {
        QByteArray source = data;
        QBuffer buffer(&source);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(c.start);
        TrickleDevice trickle(data, 7000);
        // The cast gives both branches a common type, since neither device class converts to the
        // other.
        QIODevice& device = c.kind == Kind::Buffer ? static_cast<QIODevice&>(buffer) : trickle;
        const auto got = ReadToEnd(device, c.max);
        const std::string label = std::to_string(int(c.kind)) + "/" + std::to_string(c.start) +
                                  "/" + std::to_string(c.max);
        ASSERT_EQ(got.has_value(), c.fits) << label;
        if (!got) continue;
        EXPECT_EQ(*got, data.mid(c.start)) << label;
        // A generous cap costs nothing: the answer keeps about what it holds.
        EXPECT_LE(got->capacity(), 2 * got->size() + 65536) << label;
    }
}

TEST(Streams, SaveFileSafelyReplacesTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Brief.ktx");
    EXPECT_TRUE(SaveFileSafely(path, "first"));
    EXPECT_EQ(FileBytes(path), "first");
    EXPECT_TRUE(SaveFileSafely(path, "second, longer"));
    EXPECT_EQ(FileBytes(path), "second, longer");
    // Going from longer to empty content shows that no old bytes survive.
    EXPECT_TRUE(SaveFileSafely(path, {}));
    EXPECT_EQ(FileBytes(path), QByteArray());

    QString error;
    EXPECT_FALSE(SaveFileSafely(dir.filePath("no/such/folder/x.ktx"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Streams, SaveFileSafelyKeepsTheOldFileWhenTheWriteFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Zeugnis.ktx");
    ASSERT_TRUE(WriteFile(path, "the old document"));

    // A file-size limit makes the write fail half-way, the way a full disk
    // or a lost network share does.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error instead.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops; the hard limit stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    // The result is kept and checked only after the limit and handler are restored, so the test's
    // own output and later tests do not run under the 4096-byte limit.
    const bool saved = SaveFileSafely(path, Pattern(200000), &error);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(FileBytes(path), "the old document");
    // No half-written temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"Zeugnis.ktx"}));
}
