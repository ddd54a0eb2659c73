/*
 * Checks how fonts are judged and listed, from the bytes of an OS/2 table up to the combo boxes
 * that offer sizes and colours. The table tests use byte arrays built here, while the
 * qualification tests register patched copies of one font file with Qt and replace the screen font
 * source by a list of their own. The font lists remember what they found, so a changed source
 * takes effect only after FreeFontLists. The fixture therefore frees them both after installing
 * its source and after putting the old one back.
 */
#include "engine/accessories/font_list.h"

#include "engine/editor/table_add_types.h"
#include "gui_app_env.h"

#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace verbora {
namespace {

// ---------------------------------------------------------------------------
// The OS/2 table reader over bytes made here

QByteArray OS2Table(qsizetype size, uint16_t version, uint16_t fsType, uint32_t codePages) {
    QByteArray t(size, '\0');
    // A field that would run past the end is left out, so a short table looks truly cut off: at
    // size 80 the code pages, 4 bytes from 78, would end at 82 and are not written.
    auto put16 = [&](qsizetype at, uint16_t v) {
        if (at + 2 <= t.size()) qToBigEndian(v, t.data() + at);
    };
    auto put32 = [&](qsizetype at, uint32_t v) {
        if (at + 4 <= t.size()) qToBigEndian(v, t.data() + at);
    };
    // Offsets follow the OpenType layout of the OS/2 table, whose numbers are big-endian.
    put16(0, version);
    put16(8, fsType);
    put32(78, codePages);
    return t;
}

TEST(FontTable, ReaderTakesOnlyWhatTheTableHolds) {
    constexpr uint32_t latin1 = 1u << 0, sjis = 1u << 17, gb = 1u << 18, big5 = 1u << 20;
    struct Case {
        const char* what;
        QByteArray table;
        bool valid, hasCodePages, restricted, farEast;
    } const cases[] = {
        {"empty", QByteArray(), false, false, false, false},
        {"shorter than fsType", OS2Table(9, 1, 0, 0), false, false, false, false},
        {"shorter than a version 0 table", OS2Table(67, 0, 0, 0), false, false, false, false},
        {"version 0, no code pages", OS2Table(78, 0, 0x0002, big5), true, false, true, false},
        {"version 1 cut before the code pages", OS2Table(80, 1, 0, big5), false, false, false,
         false},
        {"version 4 installable, Latin 1", OS2Table(96, 4, 0x0000, latin1), true, true, false,
         false},
        {"restricted licence", OS2Table(96, 4, 0x0002, latin1), true, true, true, false},
        {"preview and print only", OS2Table(96, 4, 0x0004, latin1), true, true, false, false},
        {"Big5 only", OS2Table(96, 3, 0, big5), true, true, false, true},
        {"Shift-JIS only", OS2Table(96, 3, 0, sjis), true, true, false, true},
        {"GB2312 only", OS2Table(96, 3, 0, gb), true, true, false, true},
        {"Big5 beside Latin 1", OS2Table(96, 3, 0, big5 | latin1), true, true, false, false},
        {"Korean only (bit 19)", OS2Table(96, 3, 0, 1u << 19), true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The length needed depends on the version. 78 bytes do for version 0, which then has no
        // code pages, while version 1 with 80 bytes is refused because its code pages end at 82.
        const TWPFontOS2Facts f = ReadFontOS2Table(c.table);
        EXPECT_EQ(f.Valid, c.valid);
        EXPECT_EQ(f.HasCodePages, c.hasCodePages);
        // For a refused table the remaining columns are only fillers.
        if (!c.valid) continue;
        // Only the value 0x0002 counts as restricted here; 0x0004, preview and print, does not.
        EXPECT_EQ(OS2EmbeddingRestricted(f), c.restricted);
        // True for Big5, Shift-JIS or GB2312 without Latin 1. Adding Latin 1 makes it false, and
        // bit 19 alone does not count.
        EXPECT_EQ(OS2FarEastCharSet(f), c.farEast);
    }
}

TEST(FontTable, FlagsFollowFamilyOutlineLicenceAndCharacterSet) {
    const QByteArray good = OS2Table(96, 4, 0, 1);
    struct Case {
        const char* what;
        bool same, outline;
        QByteArray os2;
        // A sum of 1, 2 and 4. Another family answering costs 1 (7 - 1 = 6), a restricted licence
        // costs 2 (7 - 2 = 5), and a Far East face loses both, leaving 4. Without an outline or a
        // usable table the result is 0.
        int32_t flags;
    } const cases[] = {
        {"qualified", true, true, good, 7},
        {"answered by another family", false, true, good, 6},
        {"restricted", true, true, OS2Table(96, 4, 2, 1), 5},
        {"Big5 face", true, true, OS2Table(96, 4, 0, 1u << 20), 4},
        {"no outline", true, false, good, 0},
        {"damaged table", true, true, OS2Table(80, 2, 0, 1), 0},
        {"no table", true, true, QByteArray(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FontQualificationFlags(c.same, c.outline, c.os2), c.flags);
    }
}

// ---------------------------------------------------------------------------
// Qualification of fonts loaded from files

// A copy of Liberation Sans under another family name (ten letters
// replace "Liberation" in the name table), with its OS/2 table patched.
QString LoadPatchedSans(const char* tenLetters, uint16_t fsType, uint32_t codePages,
                        int* fontId = nullptr) {
    QFile file(TestFontPath("liberation2/LiberationSans-Regular.ttf"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray font = file.readAll();
    const auto u16 = [&](qsizetype at) { return qFromBigEndian<uint16_t>(font.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromBigEndian<uint32_t>(font.constData() + at); };
    const int tables = u16(4);
    for (int i = 0; i < tables; ++i) {
        // The font file starts with a 12-byte header, followed by 16-byte records that hold tag,
        // checksum, offset and length.
        const qsizetype rec = 12 + 16 * i;
        const QByteArray tag = font.mid(rec, 4);
        const qsizetype at = u32(rec + 8), len = u32(rec + 12);
        if (tag == "OS/2") {
            qToBigEndian(fsType, font.data() + at + 8);
            qToBigEndian(codePages, font.data() + at + 78);
            // Clears the second half of the code page bits too, so that codePages alone decides
            // what the face claims to support.
            qToBigEndian(uint32_t(0), font.data() + at + 82);
        } else if (tag == "name") {
            QByteArray region = font.mid(at, len);
            QByteArray wide, wideNew;
            // Names can be stored as single bytes or as big-endian UTF-16, where a zero byte
            // precedes each of these letters. Both spellings are replaced.
            for (char ch : QByteArray("Liberation")) wide.append('\0').append(ch);
            for (char ch : QByteArray(tenLetters)) wideNew.append('\0').append(ch);
            region.replace("Liberation", tenLetters);
            region.replace(wide, wideNew);
            // The replacement must have exactly ten letters: with the length unchanged, the
            // offsets inside the name table and in the table directory still fit.
            font.replace(at, len, region);
        }
    }
    const int id = QFontDatabase::addApplicationFontFromData(font);
    if (fontId) *fontId = id;
    // If the font was not accepted, the id is -1 and the list is empty, so the caller gets an
    // empty name.
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

class FontQualification : public ::testing::Test {
protected:
    void SetUp() override {
        sans = TestSansFamily();
        // Loaded once for the whole program.
        static const QString r = LoadPatchedSans("Restricted", 0x0002, 1);
        static const QString b = LoadPatchedSans("BigFiveTst", 0, 1u << 20);
        restricted = r;
        big5 = b;
        ASSERT_FALSE(sans.isEmpty());
        ASSERT_EQ(restricted, QStringLiteral("Restricted Sans"));
        ASSERT_EQ(big5, QStringLiteral("BigFiveTst Sans"));
        saved = WPScreenFontSource();
        // Reads the member at each call, so a test changes the source simply by changing families.
        WPScreenFontSource() = [this] { return families; };
        families = {sans, restricted, big5, QString::fromLatin1(kMissing)};
        FreeFontLists();
    }
    void TearDown() override {
        // The installed lambda captures this fixture object, so it has to be replaced before the
        // object is destroyed.
        WPScreenFontSource() = saved;
        FreeFontLists();
    }
    int32_t Flags(const QString& name) {
        int i = -1;
        // -1 means the name is not in the list, as opposed to 0, which is a listed font without
        // flags.
        if (!WPTrueTypeFontList().Find(name, i)) return -1;
        return int32_t(WPTrueTypeFontList().IntObject(i));
    }

    static constexpr char kMissing[] = "Kesto Nirgends Sans";
    QString sans, restricted, big5;
    QStringList families;
    TWPScreenFontSource saved;
};

TEST_F(FontQualification, FixtureFacesGetTheirFlags) {
    QStringList qualified;
    CheckFontCapabilities(&qualified, false);
    struct Case {
        QString name;
        int32_t flags;
    } const cases[] = {
        {sans, 7},
        {restricted, 5},                     // embedding restricted: no flag 2
        {big5, 4},                           // a Big5 face loses flags 1 and 2
        {QString::fromLatin1(kMissing), 6},  // the mapper answers with another family
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(Flags(c.name), c.flags);
        // All three flags are needed: 6, 5 and 4 each answer false.
        EXPECT_EQ(IsTrueTypeFont(c.name), c.flags == 7);
    }
    EXPECT_EQ(qualified, QStringList{sans});
    // Asked again, the faces are not looked at again: the target still
    // receives the qualified ones.
    families.clear();
    QStringList again;
    CheckFontCapabilities(&again, false);
    EXPECT_EQ(again, QStringList{sans});
}

TEST_F(FontQualification, UnknownNamesAreDecidedOnceAndRemembered) {
    EnsureFontLists();
    // One entry for each family the source names, including the one with no font behind it.
    EXPECT_EQ(WPTrueTypeFontList().Count(), 4);
    EXPECT_FALSE(IsTrueTypeFont(QString()));
    // A name outside the lists that the system answers with an outline
    // face counts as TrueType from now on.
    const QString extra = QStringLiteral("Kesto Anderswo Serif");
    EXPECT_TRUE(IsTrueTypeFont(extra));
    // All three flags are set, unlike kMissing, which is in the source list and gets 6. A name
    // first met through IsTrueTypeFont is not marked down because another family answers for it.
    EXPECT_EQ(Flags(extra), 7);
    EXPECT_TRUE(IsTrueTypeFont(extra.toUpper()));
}

TEST_F(FontQualification, AFamilyRemovedBetweenTwoListsDoesNoHarm) {
    int id = -1;
    const QString gone = LoadPatchedSans("Vanishing1", 0, 1, &id);
    ASSERT_EQ(gone, QStringLiteral("Vanishing1 Sans"));
    // SetUp has freed the lists and nothing has rebuilt them yet, so the extra family gets in
    // without another FreeFontLists.
    families.append(gone);
    EXPECT_TRUE(WPFontChoiceList(fsScreenFonts).contains(gone));
    // The order matters: the line above built the lists with the font present, and only now does
    // it disappear.
    ASSERT_TRUE(QFontDatabase::removeApplicationFont(id));
    // The lists were made while it existed; qualifying it now finds another
    // face, and nothing reads a freed font.
    EXPECT_FALSE(IsTrueTypeFont(gone));
    // Failing the qualification does not take the name off the list of choices.
    EXPECT_TRUE(WPFontChoiceList(fsPrinterFonts).contains(gone));
}

// ---------------------------------------------------------------------------
// The TrueType mark, size and colour items

TEST(TrueTypeMark, TwoTGlyphsPixelByPixel) {
    const QImage img = TrueTypeMarkBitmap(Qt::white);
    ASSERT_EQ(img.size(), QSize(12, 12));
    const QRgb grey = qRgb(0x80, 0x80, 0x80), black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    // The samples show the black letter as the grey one moved 3 pixels right and down: the top
    // left corner (0,0) becomes (3,3), and the foot from (1,8) to (5,8) becomes (4,11) to (8,11).
    // The white points lie just outside the strokes.
    struct Case {
        int x, y;
        QRgb rgb;
    } const cases[] = {
        {0, 0, grey},  {7, 0, grey},   {0, 3, grey},  {0, 4, white}, {2, 1, white},
        {1, 8, grey},  {5, 8, grey},  {6, 8, black},  {3, 3, black}, {10, 3, black}, {6, 10, black},
        {4, 11, black}, {8, 11, black}, {9, 11, white}, {11, 11, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // Masks out the alpha byte so that only the colour is compared.
        EXPECT_EQ(img.pixel(c.x, c.y) & 0xFFFFFF, c.rgb & 0xFFFFFF);
    }
}

QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items.append(box.itemText(i));
    return items;
}

TEST(SizeItems, SelectFontSizeItemInsertsInOrder) {
    struct Case {
        int32_t n;
        QStringList after;
        QString selected;
    } const cases[] = {
        {11, {" 8", " 10", " 11", " 12"}, " 11"},
        {40, {" 8", " 10", " 12", " 40"}, " 40"},
        {10, {" 8", " 10", " 12"}, " 10"},
        {4, {" 4", " 8", " 10", " 12"}, " 4"},
        {-1, {" 8", " 10", " 12"}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        QComboBox box;
        box.addItems({" 8", " 10", " 12"});
        // Begins with a selection, so the case of -1 shows that it is really taken away.
        box.setCurrentIndex(0);
        // The place is found by number and not by text: 4 goes ahead of 8, 11 between 10 and 12,
        // and 40 to the end. A size already present, such as 10, is selected without adding a
        // second entry.
        SelectFontSizeItem(&box, c.n);
        EXPECT_EQ(Items(box), c.after);
        EXPECT_EQ(box.currentIndex() >= 0 ? box.currentText() : QString(), c.selected);
        if (c.n >= 0) {
            // Inserted items carry their size as data. The item for 10 came from addItems, which
            // sets none, so its data reads as 0.
            EXPECT_EQ(box.currentData().toInt(), c.n == 10 ? 0 : c.n);
        }
    }
}

TEST(ColorItems, WithoutEditorTheSixteenStandardNumbers) {
    QComboBox box;
    // An entry left from before must be cleared first; otherwise the count below would be 17.
    box.addItem(QStringLiteral("0"));
    FillColorItems(nullptr, &box);
    ASSERT_EQ(box.count(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(box.itemText(i), QString::number(i));
        EXPECT_EQ(box.itemData(i).toInt(), i);
    }
    EXPECT_EQ(WPStandardPaletteColor(1), QColor(Qt::red));
    EXPECT_EQ(WPStandardPaletteColor(3), QColor(Qt::blue));
    // Valid numbers run from 0 to 15, and the first one past the end gives an invalid colour.
    EXPECT_FALSE(WPStandardPaletteColor(16).isValid());
}

} // namespace
} // namespace verbora
