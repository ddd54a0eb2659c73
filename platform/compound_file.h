#pragma once
// Compound files (the OLE2 "structured storage" container of the older
// office formats): a bounds-checked reader of the streams at the top level
// and a writer of a file made of such streams. Version 3 files (512-byte
// sectors) are written; version 3 and 4 files are read.
//
// Nothing from a file is trusted: sector numbers outside the file, chains
// that loop and sizes beyond what the chains hold raise ECompoundFileError
// with a German text for the user.
#include "platform/wp_exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kesto::platform {

class ECompoundFileError : public EWPException {
public:
    using EWPException::EWPException;
};

// The user's texts of the reader's failures.
inline const QString kCompoundNotACompoundFile =
    QStringLiteral("Die Datei hat nicht das Format einer Office-Datei (OLE2).");
inline const QString kCompoundDamaged = QStringLiteral("Die Datei ist beschädigt.");

class CompoundFileReader {
public:
    // Reads the header, the sector table and the directory; raises
    // ECompoundFileError when they do not fit the bytes. The bytes are
    // shared, not copied.
    explicit CompoundFileReader(const QByteArray& bytes);

    // The names of the streams directly below the root, in directory order.
    QStringList StreamNames() const;
    // The stream's bytes (names compared as the format does: letter case
    // ignored); nothing when there is no stream of that name. A stream
    // whose chain does not hold its size raises.
    std::optional<QByteArray> Stream(const QString& name) const;

    // Whether the bytes start with the compound file signature.
    static bool HasSignature(QByteArrayView bytes);

private:
    struct Entry {
        QString Name;
        uint8_t Type = 0;
        uint32_t Left = 0, Right = 0, Child = 0, Start = 0;
        uint64_t Size = 0;
    };
    QByteArray Chain(uint32_t start, uint64_t size, bool mini) const;
    std::vector<uint32_t> ChainSectors(const std::vector<uint32_t>& table, uint32_t start,
                                       size_t limit) const;
    QByteArrayView Sector(uint32_t n) const;

    QByteArray FBytes;
    int FSectorShift = 9;
    uint32_t FSectorCount = 0;
    uint32_t FMiniCutoff = 4096;
    std::vector<uint32_t> FFat;
    std::vector<uint32_t> FMiniFat;
    QByteArray FMiniStream;
    std::vector<Entry> FEntries;
    std::vector<uint32_t> FTopLevel; // indexes of the root's children
};

// A compound file holding the given streams at its top level (names of at
// most 31 characters). Streams below 4096 bytes go into the mini stream,
// as readers expect.
QByteArray BuildCompoundFile(const std::vector<std::pair<QString, QByteArray>>& streams);

} // namespace kesto::platform
