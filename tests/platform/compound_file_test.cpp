/*
 * Builds compound files in memory, reads their streams back, then damages single fields and
 * expects the matching error. The helpers find those fields by their byte offsets in the header,
 * the sector table and the directory, so the tests also depend on how BuildCompoundFile arranges
 * sectors and orders directory entries.
 */
#include "platform/compound_file.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace kesto::platform;

namespace {

uint32_t At32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<uint32_t>(b.constData() + at);
}
void Set32(QByteArray& b, qsizetype at, uint32_t v) {
    qToLittleEndian(v, b.data() + at);
}
// The byte offset of a sector of a version 3 file.
qsizetype SectorAt(uint32_t n) {
    // The header fills the first 512 bytes, so sector 0 starts at 512 and sector 3 at 2048.
    return (qsizetype(n) + 1) * 512;
}
// The position of a sector's entry in the sector table (first FAT sector).
qsizetype FatEntryAt(const QByteArray& file, uint32_t sector) {
    // The header lists FAT sectors from offset 76, and each holds 128 entries of 4 bytes. Sector
    // 300 is entry 44 of the third one, listed at offset 84. This works only for the 109 FAT
    // sectors the header has room for.
    const uint32_t fatSector = At32(file, 76 + 4 * (sector / 128));
    return SectorAt(fatSector) + 4 * (sector % 128);
}
// The directory entry of the n-th stream (0 = root).
qsizetype EntryAt(const QByteArray& file, int n) {
    // Offset 48 holds the first directory sector. It has room for four entries, so n stays below 4
    // unless the directory's sectors are adjacent.
    return SectorAt(At32(file, 48)) + 128 * n;
}

QByteArray Pattern(qsizetype size, int seed) {
    QByteArray b(size, '\0');
    // Without i / 251 the bytes would repeat every 256, all sectors of a stream would look alike
    // and swapped ones would go unnoticed.
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char((i * 131 + seed * 17 + i / 251) & 0xFF);
    return b;
}

QString ErrorOf(const QByteArray& file, const QString& stream) {
    // Damage may show on opening or only on reading, so both are inside the try. A stream that is
    // merely absent raises nothing and also gives an empty string.
    try {
        const CompoundFileReader r(file);
        r.Stream(stream);
    } catch (const ECompoundFileError& e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST(CompoundFile, StreamsOfEverySizeComeBack) {
    // Around the mini stream's cutoff, the mini and big sector sizes, and
    // one stream whose sector table needs more than the header's 109 FAT
    // sectors (a DIFAT sector).
    const std::vector<std::pair<QString, QByteArray>> streams = {
        {"Workbook", Pattern(4096, 1)},
        {"Leer", {}},
        {"Eins", Pattern(1, 2)},
        {"Mini63", Pattern(63, 3)},
        {"Mini64", Pattern(64, 4)},
        {"Fast4095", Pattern(4095, 5)},
        {"Gross", Pattern(100000, 6)},
        {"Riesig", Pattern(110 * 128 * 512, 7)},
        {QString::fromUtf8("Größe"), Pattern(700, 8)},
    };
    const QByteArray file = BuildCompoundFile(streams);
    EXPECT_EQ(file.size() % 512, 0);
    // "Riesig" alone fills 110 * 128 = 14080 sectors and so needs 110 FAT sectors, one more than
    // the header can list.
    EXPECT_GT(At32(file, 72), 0u) << "a DIFAT sector is needed";
    const CompoundFileReader r(file);
    QStringList expectedNames;
    for (const auto& [name, data] : streams) {
        expectedNames << name;
        const auto got = r.Stream(name);
        ASSERT_TRUE(got.has_value()) << name.toStdString();
        // Comparing inside EXPECT_TRUE keeps a failure from printing both arrays, which reach 7
        // MB.
        EXPECT_TRUE(*got == data) << name.toStdString() << " " << got->size();
    }
    EXPECT_EQ(r.StreamNames(), expectedNames);
    // Names are found without regard to letter case, and only those there.
    EXPECT_TRUE(r.Stream("WORKBOOK").has_value());
    EXPECT_FALSE(r.Stream("Book").has_value());
}

TEST(CompoundFile, HostileFilesRaiseInsteadOfReadingWrongBytes) {
    // "Gross" (index 2) lives in big sectors, "Klein" (1) in the mini stream.
    const QByteArray good =
        BuildCompoundFile({{"Klein", Pattern(300, 1)}, {"Gross", Pattern(9000, 2)}});
    // Offset 116 of a directory entry is the start sector. 9000 bytes take 18 sectors, so with
    // sectors in a row bigStart + 3 lies inside the chain, and pointing it back to bigStart + 1
    // closes a loop.
    const uint32_t bigStart = At32(good, EntryAt(good, 2) + 116);
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        QString stream;
        QString error;
    };
    const Case cases[] = {
        {"text file", [](QByteArray& f) { f = QByteArray("KZ;Text\nabc;def\n").repeated(40); },
         "Gross", kCompoundNotACompoundFile},
        {"signature only", [](QByteArray& f) { f = f.left(100); }, "Gross",
         kCompoundNotACompoundFile},
        {"sector size not of version 3", [](QByteArray& f) { f[30] = 12; }, "Gross",
         kCompoundDamaged},
        {"chain loops back to itself",
         [&](QByteArray& f) { Set32(f, FatEntryAt(f, bigStart + 3), bigStart + 1); }, "Gross",
         kCompoundDamaged},
        {"chain leaves the file",
         [&](QByteArray& f) { Set32(f, FatEntryAt(f, bigStart + 3), 0x00FFFFFF); }, "Gross",
         kCompoundDamaged},
        {"chain ends early",
         [&](QByteArray& f) { Set32(f, FatEntryAt(f, bigStart + 3), 0xFFFFFFFE); }, "Gross",
         kCompoundDamaged},
        {"size beyond the file", [](QByteArray& f) { Set32(f, EntryAt(f, 2) + 120, 0x7FFFFFF0); },
         "Gross", kCompoundDamaged},
        {"mini chain loops",
         [](QByteArray& f) {
             const uint32_t miniFat = At32(f, 60);
             // "Klein" takes five mini sectors of 64 bytes, 0 to 4. Sending entry 2 back to 1
             // makes the chain run 0, 1, 2, 1 without end.
             Set32(f, SectorAt(miniFat) + 4 * 2, 1);
         },
         "Klein", kCompoundDamaged},
        {"directory sibling loop", [](QByteArray& f) { Set32(f, EntryAt(f, 1) + 72, 1); }, "Klein",
         kCompoundDamaged},
        {"directory link outside", [](QByteArray& f) { Set32(f, EntryAt(f, 1) + 68, 5000); },
         "Klein", kCompoundDamaged},
        {"first FAT sector outside", [](QByteArray& f) { Set32(f, 76, 0x10000); }, "Gross",
         kCompoundDamaged},
        {"file cut in the middle", [](QByteArray& f) { f.truncate(f.size() / 2); }, "Gross",
         kCompoundDamaged},
        {"no root entry", [](QByteArray& f) { f[EntryAt(f, 0) + 66] = 1; }, "Gross",
         kCompoundDamaged},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, so the faults do not add up.
        QByteArray f = good;
        c.damage(f);
        EXPECT_EQ(ErrorOf(f, c.stream), c.error) << c.name;
    }
    // The undamaged file raises nothing, so the errors above come from the damage.
    EXPECT_EQ(ErrorOf(good, "Gross"), QString());
}
