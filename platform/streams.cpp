#include "platform/streams.h"

#include "platform/save_file.h"

#include <QFile>

#include <algorithm>

namespace kesto::platform {

namespace {
// Sequential reads grow their buffer by at most this much at a time, so a
// lying length costs no more memory than the data that really arrives.
constexpr qint64 kChunk = 64 * 1024;
} // namespace

bool ReadBytes(QIODevice& device, qint64 count, QByteArray& out) {
    out.clear();
    if (count < 0) return false;
    if (count == 0) return true;
    if (!device.isSequential()) {
        if (count > device.bytesAvailable()) return false;
        out.resize(count);
        if (device.read(out.data(), count) == count) return true;
        out.clear();
        return false;
    }
    while (out.size() < count) {
        const qint64 want = std::min(kChunk, count - out.size());
        const qsizetype old = out.size();
        out.resize(old + want);
        const qint64 got = device.read(out.data() + old, want);
        if (got <= 0) {
            out.clear();
            return false;
        }
        out.resize(old + got);
    }
    return true;
}

qint64 CopyDevice(QIODevice& source, QIODevice& target, qint64 maxBytes) {
    qint64 copied = 0;
    QByteArray buf(int(kChunk), Qt::Uninitialized);
    while (maxBytes < 0 || copied < maxBytes) {
        const qint64 want = maxBytes < 0 ? kChunk : std::min(kChunk, maxBytes - copied);
        const qint64 got = source.read(buf.data(), want);
        if (got <= 0) break;
        if (target.write(buf.constData(), got) != got) return -1;
        copied += got;
    }
    return copied;
}

std::optional<QByteArray> ReadToEnd(QIODevice& device, qint64 maxSize) {
    if (maxSize < 0) return std::nullopt;
    QByteArray data;
    // What a random-access device says it holds, -1 for a sequential one.
    qint64 expected = -1;
    if (!device.isSequential()) {
        expected = std::max<qint64>(device.size() - device.pos(), 0);
        if (expected > maxSize) return std::nullopt;
        data.reserve(qsizetype(expected + 1));
    }
    // One byte past the cap tells a device that grew (or a sequential one
    // that reports no size) from one that fits.
    while (data.size() <= maxSize) {
        qint64 want = std::min(kChunk, maxSize + 1 - data.size());
        // Past what it said it holds (it grew, or reports no size like the
        // kernel's files), a random-access device is read in chunks too.
        if (data.size() <= expected) want = std::min(want, expected + 1 - data.size());
        const qsizetype old = data.size();
        data.resize(old + want);
        const qint64 got = device.read(data.data() + old, want);
        if (got < 0 && !device.atEnd()) return std::nullopt;
        data.resize(old + std::max<qint64>(got, 0));
        if (got <= 0) break;
    }
    if (data.size() > maxSize) return std::nullopt;
    return data;
}

std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 maxSize) {
    if (maxSize < 0) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return ReadToEnd(file, maxSize);
}

bool SaveFileSafely(const QString& path, const QByteArray& bytes, QString* error) {
    SaveFile file(path);
    auto fail = [&] {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail();
    if (file.write(bytes) != bytes.size()) return fail();
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace kesto::platform
