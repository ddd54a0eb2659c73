/*
 * Reads and builds compound files, containers that store named streams as chains of numbered
 * sectors. The reader's constructor loads the sector table, the directory, the mini sector table
 * and the mini stream in that order, because each step follows chains found by an earlier one.
 * Later queries use only the list of top-level entries it leaves behind. The builder works the
 * other way round: it places the data first, then the directory that points at it, and last the
 * tables that cover all sectors. Structural damage found by the reader is thrown as
 * ECompoundFileError.
 */
#include "platform/compound_file.h"

#include <QtEndian>

#include <algorithm>
#include <functional>

namespace kesto::platform {

namespace {

// The four table markers lie at the top of the 32-bit range, so a plain check against the sector
// count also rejects a marker used as a sector number.
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;
constexpr int kEntrySize = 128;
constexpr int kMiniSectorSize = 64;
// A stream of 4095 bytes lies in mini sectors, one of 4096 in ordinary sectors. Reader and writer
// must agree on this, as the file does not mark the choice per stream.
constexpr uint32_t kMiniCutoff = 4096;
// The list starts at offset 76, and 76 + 109 * 4 = 512 fills the header exactly.
constexpr int kHeaderDifat = 109;
const char kSignature[8] = {char(0xD0), char(0xCF), char(0x11), char(0xE0),
                            char(0xA1), char(0xB1), char(0x1A), char(0xE1)};

// These accessors check no range; the caller has to know that the field lies inside the buffer.
uint16_t Get16(QByteArrayView b, qsizetype at) {
    return qFromLittleEndian<uint16_t>(b.data() + at);
}
uint32_t Get32(QByteArrayView b, qsizetype at) {
    return qFromLittleEndian<uint32_t>(b.data() + at);
}
uint64_t Get64(QByteArrayView b, qsizetype at) {
    return qFromLittleEndian<uint64_t>(b.data() + at);
}
void Put16(QByteArray& b, qsizetype at, uint16_t v) {
    qToLittleEndian(v, b.data() + at);
}
void Put32(QByteArray& b, qsizetype at, uint32_t v) {
    qToLittleEndian(v, b.data() + at);
}

[[noreturn]] void Damaged() {
    throw ECompoundFileError(kCompoundDamaged);
}

// Directory names compare by length first, then upper-cased: the order the
// format keeps its sibling trees in.
bool NameLess(const QString& a, const QString& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return a.toUpper() < b.toUpper();
}

} // namespace

bool CompoundFileReader::HasSignature(QByteArrayView bytes) {
    return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.data());
}

CompoundFileReader::CompoundFileReader(const QByteArray& bytes) : FBytes(bytes) {
    // At least 512 bytes are required, so the header fields below can be read without further
    // checks.
    if (!HasSignature(bytes) || bytes.size() < 512)
        throw ECompoundFileError(kCompoundNotACompoundFile);
    QByteArrayView b(FBytes);
    const uint16_t major = Get16(b, 26);
    FSectorShift = Get16(b, 30);
    // Pins the sector size to 512 bytes for version 3 and 4096 for version 4, and the mini sector
    // size to 1 << 6 = 64, which kMiniSectorSize takes for granted.
    if (Get16(b, 28) != 0xFFFE || (major == 3 && FSectorShift != 9) ||
        (major == 4 && FSectorShift != 12) || (major != 3 && major != 4) || Get16(b, 32) != 6)
        Damaged();
    const qsizetype sectorSize = qsizetype(1) << FSectorShift;
    // The header fills the first sector; a last sector cut short still
    // counts (its missing bytes read as zeros).
    FSectorCount = b.size() > sectorSize
                       ? uint32_t((b.size() - sectorSize + sectorSize - 1) >> FSectorShift)
                       : 0;
    if (FBytes.size() % sectorSize != 0)
        FBytes.append(QByteArray(sectorSize - FBytes.size() % sectorSize, '\0'));
    // The append may have moved the buffer, so the view has to be taken again.
    b = QByteArrayView(FBytes);
    const uint32_t fatCount = Get32(b, 44);
    const uint32_t firstDir = Get32(b, 48);
    // The cutoff is fixed by the format; a file claiming another is read
    // by the fixed one.
    FMiniCutoff = kMiniCutoff;
    const uint32_t firstMiniFat = Get32(b, 60);
    const uint32_t firstDifat = Get32(b, 68);

    // The sectors of the sector table: 109 in the header, the rest in a
    // chain of DIFAT sectors whose last entry links the next.
    std::vector<uint32_t> fatSectors;
    for (int i = 0; i < kHeaderDifat && fatSectors.size() < fatCount; ++i) {
        const uint32_t s = Get32(b, 76 + 4 * i);
        if (s == kFree) break;
        fatSectors.push_back(s);
    }
    const uint32_t perSector = uint32_t(sectorSize / 4);
    std::vector<bool> seen(FSectorCount, false);
    for (uint32_t d = firstDifat; fatSectors.size() < fatCount && d != kEndOfChain && d != kFree;) {
        // A sector met twice means the chain loops; without this test a damaged file could keep
        // the loop going.
        if (d >= FSectorCount || seen[d]) Damaged();
        seen[d] = true;
        const QByteArrayView s = Sector(d);
        // The last slot is the link to the next DIFAT sector, so a 512-byte sector lists 127 table
        // sectors, not 128.
        for (uint32_t j = 0; j + 1 < perSector && fatSectors.size() < fatCount; ++j)
            fatSectors.push_back(Get32(s, 4 * j));
        d = Get32(s, 4 * (perSector - 1));
    }
    // Entries beyond the last sector of the file can never be followed.
    for (const uint32_t s : fatSectors) {
        if (FFat.size() >= FSectorCount) break;
        if (s >= FSectorCount) Damaged();
        const QByteArrayView sec = Sector(s);
        for (uint32_t j = 0; j < perSector && FFat.size() < FSectorCount; ++j)
            FFat.push_back(Get32(sec, 4 * j));
    }

    // The directory's length is not taken from the header; its chain is simply followed to the
    // end.
    const std::vector<uint32_t> dirSectors = ChainSectors(FFat, firstDir, FSectorCount);
    if (dirSectors.empty()) Damaged();
    for (const uint32_t s : dirSectors) {
        const QByteArrayView sec = Sector(s);
        for (qsizetype at = 0; at + kEntrySize <= sec.size(); at += kEntrySize) {
            Entry e;
            // The stored length counts bytes and includes the closing zero: 22 means 10
            // characters. The clamp holds it to the 64-byte name field, and the max below turns a
            // length of 0 into no characters.
            const int nameBytes = std::clamp<int>(Get16(sec, at + 64), 0, 64);
            const int chars = std::max(0, nameBytes / 2 - 1);
            for (int c = 0; c < chars; ++c) {
                const char16_t ch = Get16(sec, at + 2 * c);
                if (ch == 0) break;
                e.Name += QChar(ch);
            }
            e.Type = uint8_t(sec[at + 66]);
            e.Left = Get32(sec, at + 68);
            e.Right = Get32(sec, at + 72);
            e.Child = Get32(sec, at + 76);
            e.Start = Get32(sec, at + 116);
            e.Size = Get64(sec, at + 120);
            // Version 3 files may leave garbage in the size's high half.
            if (major == 3) e.Size &= 0xFFFFFFFFu;
            // Unused entries are kept too, because the tree links are positions in this list.
            FEntries.push_back(e);
        }
    }
    if (FEntries.empty() || FEntries[0].Type != kTypeRoot) Damaged();

    if (firstMiniFat != kEndOfChain && firstMiniFat != kFree) {
        for (const uint32_t s : ChainSectors(FFat, firstMiniFat, FSectorCount)) {
            const QByteArrayView sec = Sector(s);
            for (uint32_t j = 0; j < perSector; ++j)
                FMiniFat.push_back(Get32(sec, 4 * j));
        }
    }
    const Entry& root = FEntries[0];
    // Must come before any mini stream is read, since those are cut out of FMiniStream. The mini
    // stream itself lies in ordinary sectors even when it is shorter than the cutoff, hence the
    // explicit false.
    if (root.Size > 0 && root.Start != kEndOfChain)
        FMiniStream = Chain(root.Start, root.Size, false);

    // The root's children form a tree through their left and right links;
    // a link back into the tree is damage, not a reason to loop.
    std::vector<bool> visited(FEntries.size(), false);
    std::vector<uint32_t> stack{root.Child};
    while (!stack.empty()) {
        const uint32_t i = stack.back();
        stack.pop_back();
        if (i == kNoStream) continue;
        // Entry 0 is the root and can't be its own descendant, so a link to it is refused like one
        // to a visited entry.
        if (i >= FEntries.size() || i == 0 || visited[i]) Damaged();
        visited[i] = true;
        // Only Left and Right are followed from here; an entry's own Child is not, so the contents
        // of nested storages stay out of the list.
        FTopLevel.push_back(i);
        stack.push_back(FEntries[i].Left);
        stack.push_back(FEntries[i].Right);
    }
    // Back to directory order, so the names come out independent of the tree's shape. For a file
    // from BuildCompoundFile() that is the order the streams were passed in.
    std::sort(FTopLevel.begin(), FTopLevel.end());
}

QByteArrayView CompoundFileReader::Sector(uint32_t n) const {
    const qsizetype size = qsizetype(1) << FSectorShift;
    // The header takes the place of one sector, so sector 0 starts one sector size into the file.
    const qsizetype at = (qsizetype(n) + 1) * size;
    if (at >= FBytes.size()) return {};
    return QByteArrayView(FBytes).sliced(at, std::min(size, FBytes.size() - at));
}

std::vector<uint32_t> CompoundFileReader::ChainSectors(const std::vector<uint32_t>& table,
                                                       uint32_t start, size_t limit) const {
    std::vector<uint32_t> chain;
    // Sized to the smaller of limit and table, so one comparison guards both `seen` and `table`.
    // Since no sector may repeat, the chain can't grow longer than that either.
    std::vector<bool> seen(std::min(limit, table.size()), false);
    for (uint32_t s = start; s != kEndOfChain;) {
        if (s >= seen.size() || seen[s]) Damaged();
        seen[s] = true;
        chain.push_back(s);
        s = table[s];
    }
    return chain;
}

QByteArray CompoundFileReader::Chain(uint32_t start, uint64_t size, bool mini) const {
    if (size == 0) return {};
    const qsizetype unit = mini ? kMiniSectorSize : qsizetype(1) << FSectorShift;
    // Only whole mini sectors count, which keeps the fixed-length slices below inside FMiniStream.
    const uint64_t units = mini ? uint64_t(FMiniStream.size() / kMiniSectorSize) : FSectorCount;
    // A size beyond what the file could hold is refused before anything is
    // allocated for it.
    if (size > units * uint64_t(unit)) Damaged();
    const std::vector<uint32_t> sectors = mini ? ChainSectors(FMiniFat, start, size_t(units))
                                               : ChainSectors(FFat, start, size_t(units));
    // A chain too short for the size is damage, while surplus sectors are ignored by the break
    // below. A 100-byte mini stream takes 64 bytes from its first sector and 36 from its second.
    if (uint64_t(sectors.size()) * uint64_t(unit) < size) Damaged();
    QByteArray out(qsizetype(size), '\0');
    qsizetype at = 0;
    for (const uint32_t s : sectors) {
        if (at >= out.size()) break;
        const QByteArrayView src =
            mini ? QByteArrayView(FMiniStream).sliced(qsizetype(s) * unit, unit) : Sector(s);
        const qsizetype n = std::min({unit, out.size() - at, src.size()});
        std::copy_n(src.data(), n, out.data() + at);
        at += unit;
    }
    return out;
}

QStringList CompoundFileReader::StreamNames() const {
    QStringList names;
    for (const uint32_t i : FTopLevel)
        if (FEntries[i].Type == kTypeStream) names << FEntries[i].Name;
    return names;
}

std::optional<QByteArray> CompoundFileReader::Stream(const QString& name) const {
    for (const uint32_t i : FTopLevel) {
        const Entry& e = FEntries[i];
        if (e.Type != kTypeStream || e.Name.compare(name, Qt::CaseInsensitive) != 0) continue;
        // The chain is checked only now, so a stream that is listed can still throw here. An empty
        // stream gives an empty array, not nullopt.
        return Chain(e.Start, e.Size, e.Size < FMiniCutoff);
    }
    return std::nullopt;
}

// --- writer ---

QByteArray BuildCompoundFile(const std::vector<std::pair<QString, QByteArray>>& streams) {
    constexpr int kSector = 512;
    constexpr uint32_t kPerSector = kSector / 4;
    const auto sectorsFor = [](qsizetype bytes) {
        return uint32_t((bytes + kSector - 1) / kSector);
    };

    // Small streams live in the mini stream, in 64-byte mini sectors.
    QByteArray mini;
    std::vector<uint32_t> miniFat;
    // Empty streams keep this value: they own no sector and have a directory entry only.
    std::vector<uint32_t> start(streams.size(), kEndOfChain);
    for (size_t i = 0; i < streams.size(); ++i) {
        const QByteArray& data = streams[i].second;
        if (data.isEmpty() || data.size() >= qsizetype(kMiniCutoff)) continue;
        const uint32_t first = uint32_t(miniFat.size());
        const uint32_t n = uint32_t((data.size() + kMiniSectorSize - 1) / kMiniSectorSize);
        // Links the stream's mini sectors in a row: 150 bytes need 3, so with first = 5 the
        // entries are 6, 7 and end of chain. The data is then padded by 42 zeros to 192, keeping
        // `mini` in step with miniFat.
        for (uint32_t k = 0; k < n; ++k)
            miniFat.push_back(k + 1 < n ? first + k + 1 : kEndOfChain);
        start[i] = first;
        mini += data;
        mini.append(QByteArray(qsizetype(n) * kMiniSectorSize - data.size(), '\0'));
    }

    // Sector layout: big streams, the mini stream, the mini sector table,
    // the directory, then the sector table and its DIFAT sectors.
    std::vector<uint32_t> fat;
    QByteArray body;
    // Appends data as whole sectors and returns its first sector number. One table entry is added
    // per 512 bytes of body, so fat.size() is always the number of the next free sector; adding to
    // either one alone would shift everything placed later.
    const auto place = [&](const QByteArray& data) {
        if (data.isEmpty()) return kEndOfChain;
        const uint32_t first = uint32_t(fat.size());
        const uint32_t n = sectorsFor(data.size());
        for (uint32_t k = 0; k < n; ++k)
            fat.push_back(k + 1 < n ? first + k + 1 : kEndOfChain);
        body += data;
        body.append(QByteArray(qsizetype(n) * kSector - data.size(), '\0'));
        return first;
    };
    for (size_t i = 0; i < streams.size(); ++i)
        if (streams[i].second.size() >= qsizetype(kMiniCutoff)) start[i] = place(streams[i].second);
    const uint32_t miniStart = place(mini);
    QByteArray miniFatBytes;
    for (const uint32_t v : miniFat) {
        const qsizetype at = miniFatBytes.size();
        miniFatBytes.resize(at + 4);
        Put32(miniFatBytes, at, v);
    }
    // The padding is 0xFF because four such bytes read as kFree; zeros would be links to mini
    // sector 0.
    if (!miniFatBytes.isEmpty())
        miniFatBytes.append(
            QByteArray(qsizetype(sectorsFor(miniFatBytes.size())) * kSector - miniFatBytes.size(),
                       char(0xFF)));
    const uint32_t miniFatStart = place(miniFatBytes);
    const uint32_t miniFatCount = sectorsFor(miniFatBytes.size());

    // Directory: the root, then the streams; the root's child is the
    // middle of the sorted names and each half hangs below it, so the
    // sibling tree stays balanced (all black, as a balanced tree may be).
    const uint32_t entries = uint32_t(streams.size()) + 1;
    // Rounded up to whole sectors: 4 streams and the root need 5 * 128 = 640 bytes, so 2 sectors
    // with 8 slots, 3 of them unused.
    QByteArray dir(qsizetype(sectorsFor(qsizetype(entries) * kEntrySize)) * kSector, '\0');
    for (qsizetype at = 0; at < dir.size(); at += kEntrySize) {
        // Zero is the root's index, not "none", so the links of unused slots must be set as well.
        Put32(dir, at + 68, kNoStream);
        Put32(dir, at + 72, kNoStream);
        Put32(dir, at + 76, kNoStream);
    }
    // Only the links follow the sorted order; the entries themselves stay at stream index + 1.
    std::vector<uint32_t> order(streams.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return NameLess(streams[a].first, streams[b].first); });
    // Links the sorted range [lo, hi) and returns the directory index of its top entry. Three
    // names give mid = 1, with name 0 on its left and name 2 on its right. The + 1 skips the
    // root's slot.
    std::function<uint32_t(size_t, size_t)> subtree = [&](size_t lo, size_t hi) -> uint32_t {
        if (lo >= hi) return kNoStream;
        const size_t mid = (lo + hi) / 2;
        const qsizetype at = qsizetype(order[mid] + 1) * kEntrySize;
        Put32(dir, at + 68, subtree(lo, mid));
        Put32(dir, at + 72, subtree(mid + 1, hi));
        return order[mid] + 1;
    };
    const auto writeEntry = [&](uint32_t index, const QString& name, uint8_t type, uint32_t first,
                                uint64_t size) {
        const qsizetype at = qsizetype(index) * kEntrySize;
        // 31 characters and the closing zero fill the 64-byte name field; more would run into the
        // length at offset 64.
        const QString n = name.left(31);
        for (qsizetype c = 0; c < n.size(); ++c)
            Put16(dir, at + 2 * c, n[c].unicode());
        Put16(dir, at + 64, uint16_t((n.size() + 1) * 2));
        dir[at + 66] = char(type);
        dir[at + 67] = 1; // black
        Put32(dir, at + 116, first);
        Put32(dir, at + 120, uint32_t(size));
    };
    // The root's start and size describe the mini stream, which is where the reader looks for it.
    writeEntry(0, QStringLiteral("Root Entry"), kTypeRoot, miniStart, uint64_t(mini.size()));
    Put32(dir, 76, subtree(0, order.size()));
    for (uint32_t i = 0; i < streams.size(); ++i)
        writeEntry(i + 1, streams[i].first, kTypeStream, start[i],
                   uint64_t(streams[i].second.size()));
    // Placed after the streams and the mini stream because their start sectors are written inside
    // it.
    const uint32_t dirStart = place(dir);

    // The sector table covers itself and the DIFAT sectors: grow both until
    // they hold every sector.
    const uint32_t dataSectors = uint32_t(fat.size());
    uint32_t fatCount = 0, difatCount = 0;
    // One pass is not enough, as the table's own sectors need entries too: 128 data sectors first
    // ask for 1 table sector, but 128 + 1 = 129 entries need 2, and 130 still fit in 2.
    for (;;) {
        const uint32_t total = dataSectors + fatCount + difatCount;
        const uint32_t needFat = (total + kPerSector - 1) / kPerSector;
        // Each DIFAT sector holds 127 numbers and a link. 110 table sectors give (1 + 126) / 127 =
        // 1, and a second DIFAT sector is first needed at 237.
        const uint32_t needDifat =
            needFat > uint32_t(kHeaderDifat)
                ? (needFat - kHeaderDifat + kPerSector - 2) / (kPerSector - 1)
                : 0;
        if (needFat == fatCount && needDifat == difatCount) break;
        fatCount = needFat;
        difatCount = needDifat;
    }
    // These numbers assume that the table and then the DIFAT sectors directly follow the body, as
    // in the final concatenation.
    const uint32_t fatStart = dataSectors;
    const uint32_t difatStart = dataSectors + fatCount;
    for (uint32_t k = 0; k < fatCount; ++k)
        fat.push_back(kFatSector);
    for (uint32_t k = 0; k < difatCount; ++k)
        fat.push_back(kDifatSector);
    // Fills up the last table sector, so the slots past the end of the file read as free.
    fat.resize(size_t(fatCount) * kPerSector, kFree);
    QByteArray fatBytes(qsizetype(fat.size()) * 4, '\0');
    for (size_t k = 0; k < fat.size(); ++k)
        Put32(fatBytes, qsizetype(k) * 4, fat[k]);
    QByteArray difat(qsizetype(difatCount) * kSector, char(0xFF));
    // Table sector 109 goes to slot 0 of the first DIFAT sector, and 236 has slot 127, which is
    // position 0 of the second.
    for (uint32_t k = kHeaderDifat; k < fatCount; ++k) {
        const uint32_t slot = k - kHeaderDifat;
        const uint32_t sector = slot / (kPerSector - 1);
        Put32(difat, qsizetype(sector) * kSector + qsizetype(slot % (kPerSector - 1)) * 4,
              fatStart + k);
    }
    for (uint32_t s = 0; s < difatCount; ++s)
        Put32(difat, qsizetype(s) * kSector + (kPerSector - 1) * 4,
              s + 1 < difatCount ? difatStart + s + 1 : kEndOfChain);

    QByteArray head(kSector, '\0');
    std::copy_n(kSignature, 8, head.data());
    // These offsets have to match the ones the reader's constructor uses.
    Put16(head, 24, 0x003E);
    Put16(head, 26, 3);
    Put16(head, 28, 0xFFFE);
    Put16(head, 30, 9);
    Put16(head, 32, 6);
    Put32(head, 44, fatCount);
    Put32(head, 48, dirStart);
    Put32(head, 56, kMiniCutoff);
    // Without mini streams no table was placed, and the end marker makes the reader skip that
    // step.
    Put32(head, 60, miniFatCount ? miniFatStart : kEndOfChain);
    Put32(head, 64, miniFatCount);
    Put32(head, 68, difatCount ? difatStart : kEndOfChain);
    Put32(head, 72, difatCount);
    for (int k = 0; k < kHeaderDifat; ++k)
        Put32(head, 76 + 4 * k, uint32_t(k) < fatCount ? fatStart + uint32_t(k) : kFree);
    // Sector 0 is whatever follows the header, so this order must match the one the numbers were
    // handed out in.
    return head + body + fatBytes + difat;
}

} // namespace kesto::platform
