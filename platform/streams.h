#pragma once
// Small helpers over QIODevice for the readers and writers: little-endian
// integers, bounded reads, copying, whole-file reads with a size cap and a
// file replacement that never loses the old file.
//
// Readers never trust a length from a file: ReadBytes only allocates for
// bytes that have actually arrived, or that a random-access device holds.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include "platform/save_file.h"

#include <cstdint>
#include <optional>
#include <type_traits>

namespace kesto::platform {

// Reads one little-endian integer of the width of T. False (and value
// unchanged) when the device holds fewer bytes.
template <class T> bool ReadLE(QIODevice& device, T& value) {
    static_assert(std::is_integral_v<T>, "integers only");
    char buf[sizeof(T)];
    if (device.read(buf, qint64(sizeof(T))) != qint64(sizeof(T))) return false;
    value = qFromLittleEndian<T>(buf);
    return true;
}

// Writes one little-endian integer; false when the device takes fewer bytes.
template <class T> bool WriteLE(QIODevice& device, T value) {
    static_assert(std::is_integral_v<T>, "integers only");
    char buf[sizeof(T)];
    qToLittleEndian<T>(value, buf);
    return device.write(buf, qint64(sizeof(T))) == qint64(sizeof(T));
}

// Reads exactly count bytes into out. False when count is negative or the
// device ends first: a random-access device is then left where it was and
// nothing is read; a sequential one has consumed what it had. out is empty
// on failure.
bool ReadBytes(QIODevice& device, qint64 count, QByteArray& out);

// Copies from the current position of source to its end (or at most
// maxBytes when maxBytes >= 0) into target. The number of bytes copied, or
// -1 when target refused a write.
qint64 CopyDevice(QIODevice& source, QIODevice& target, qint64 maxBytes = -1);

// Everything from the device's position to its end, or nothing when that
// is more than maxSize bytes or a read fails. The buffer grows with the
// bytes that arrive: QIODevice::read(maxSize) would reserve maxSize bytes
// up front and keep them reserved in the answer however little it holds.
std::optional<QByteArray> ReadToEnd(QIODevice& device, qint64 maxSize);

// The whole file, or nothing when it cannot be opened or read or holds
// more than maxSize bytes.
std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 maxSize);

// The largest data file an import reads whole (a dBASE table or memo, a
// workbook).
inline constexpr qint64 kMaxImportFile = 512LL * 1024 * 1024;

// Replaces (or creates) the file at path with bytes through a SaveFile
// (save_file.h): a temporary file in the same folder that is renamed over it only when every byte
// was written. On failure the old file stays as it was and error (when given) receives the reason.
bool SaveFileSafely(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace kesto::platform
