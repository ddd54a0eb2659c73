#include "platform/compound_file.h"
#include "platform/xls_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

#include <cstring>

using namespace kesto::platform;

namespace {

// --- building workbook streams record by record ---

QByteArray U16(uint16_t v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray U32(uint32_t v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    QByteArray b(8, '\0');
    qToLittleEndian(bits, b.data());
    return b;
}
QByteArray Rec(uint16_t type, const QByteArray& data) {
    return U16(type) + U16(uint16_t(data.size())) + data;
}
QByteArray Bof(uint16_t kind, uint16_t version = 0x0600) {
    return Rec(0x0809, U16(version) + U16(kind) + QByteArray(12, '\0'));
}
QByteArray Eof() {
    return Rec(0x000A, {});
}
QByteArray Cell(uint16_t row, uint16_t col) {
    return U16(row) + U16(col) + U16(15);
}
// A compressed (one byte per character) string with a 16-bit count.
QByteArray Str8(const QByteArray& latin1) {
    return U16(uint16_t(latin1.size())) + '\0' + latin1;
}
QByteArray Str16(const QString& s) {
    QByteArray b = U16(uint16_t(s.size())) + '\x01';
    for (const QChar c : s)
        b += U16(c.unicode());
    return b;
}
QByteArray BoundSheet(const QByteArray& name, uint32_t offset) {
    return Rec(0x0085, U32(offset) + '\0' + '\0' + char(name.size()) + '\0' + name);
}

// A workbook: globals with the given records before the sheet list, then
// one sheet per (name, cell records).
QByteArray Workbook(const QByteArray& globalsExtra,
                    const std::vector<std::pair<QByteArray, QByteArray>>& sheets) {
    // BOUNDSHEET records have a fixed size for a name, so the sheet
    // positions can be computed before the globals are complete.
    QByteArray head = Bof(0x0005) + globalsExtra;
    qsizetype globalsSize = head.size() + Eof().size();
    for (const auto& s : sheets)
        globalsSize += BoundSheet(s.first, 0).size();
    QByteArray list, bodies;
    for (const auto& s : sheets) {
        list += BoundSheet(s.first, uint32_t(globalsSize + bodies.size()));
        bodies += Bof(0x0010) + s.second + Eof();
    }
    return BuildCompoundFile({{"Workbook", head + list + Eof() + bodies}});
}

QString CellText(const XlsSheet& s, int row, int col) {
    const XlsCell* c = s.Cell(row, col);
    return c ? c->AsText() : QStringLiteral("<none>");
}

QString ErrorOf(const QByteArray& file) {
    try {
        ParseXls(file, "Textbausteine");
    } catch (const EXlsError& e) {
        return e.Message();
    }
    return {};
}

QByteArray Fixture(const char* name) {
    QFile f(qEnvironmentVariable("KESTO_SOURCE_DIR") + "/tests/platform/exchange_files/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(XlsFile, UnitsFollowTheDisplayRules) {
    struct Case {
        int pixels, rowTwips, columnUnits;
    };
    // 64 pixels is the standard column of 8.43 digits: 2340 units.
    const Case cases[] = {{35, 525, 1280},    {64, 960, 2341},  {100, 1500, 3657},
                          {600, 9000, 21943}, {80, 1200, 2926}, {0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(XlsRowHeightFromPixels(c.pixels), c.rowTwips) << c.pixels;
        EXPECT_EQ(XlsColumnWidthFromPixels(c.pixels), c.columnUnits) << c.pixels;
        EXPECT_EQ(XlsPixelsFromRowHeight(c.rowTwips), c.pixels) << c.pixels;
        EXPECT_EQ(XlsPixelsFromColumnWidth(c.columnUnits), c.pixels) << c.pixels;
    }
}

TEST(XlsFile, WrittenSheetReadsBackWithItsFormatting) {
    XlsSheet s;
    s.Name = "Textbausteine";
    const QStringList heads = {"KZ", "Text", "Fachbereich", "Wertung"};
    for (int c = 0; c < heads.size(); ++c)
        s.SetCell(0, c, XlsCell::FromText(heads[c]));
    s.RowFills[0] = 0xC0C0C0;
    s.RowHeights[0] = XlsRowHeightFromPixels(35);
    const int widths[] = {100, 600, 80, 80};
    for (int c = 0; c < 4; ++c)
        s.ColumnWidths[c] = XlsColumnWidthFromPixels(widths[c]);
    // Texts that cross record boundaries: one byte per character and two,
    // and many short ones after them, so CONTINUE records start both in a
    // string's characters and between strings.
    const QString longLatin = QString::fromUtf8("Größe ").repeated(3000);
    const QString longWide = QString::fromUtf8("日本語と€ ").repeated(2500);
    const QString uni = QString::fromUtf8("Schülerin – 5 €");
    int row = 1;
    s.SetCell(row, 0, XlsCell::FromText("lang"));
    s.SetCell(row, 1, XlsCell::FromText(longLatin));
    s.SetCell(row++, 3, XlsCell::FromNumber(3));
    s.SetCell(row, 0, XlsCell::FromText("breit"));
    s.SetCell(row++, 1, XlsCell::FromText(longWide));
    s.SetCell(row, 0, XlsCell::FromText("uni"));
    s.SetCell(row, 1, XlsCell::FromText(uni));
    s.SetCell(row, 2, XlsCell::FromText("KZ")); // the same string twice
    s.SetCell(row++, 3, XlsCell::FromNumber(-2.25));
    for (int i = 0; i < 3000; ++i, ++row) {
        s.SetCell(row, 0, XlsCell::FromText(QString("k%1").arg(i)));
        s.SetCell(row, 1, XlsCell::FromText(QString("Text Nummer %1").arg(i)));
    }
    const QByteArray file = BuildXls(s);
    const QByteArray stream = *CompoundFileReader(file).Stream("Workbook");
    EXPECT_GT(stream.count(QByteArray("\x3C\x00", 2)), 0) << "CONTINUE records are written";

    const XlsSheet back = ParseXls(file, "textbausteine");
    EXPECT_EQ(back.Name, "Textbausteine");
    for (int c = 0; c < heads.size(); ++c)
        EXPECT_EQ(CellText(back, 0, c), heads[c]);
    EXPECT_EQ(CellText(back, 1, 1), longLatin);
    EXPECT_EQ(CellText(back, 1, 3), "3");
    EXPECT_EQ(CellText(back, 2, 1), longWide);
    EXPECT_EQ(CellText(back, 3, 1), uni);
    EXPECT_EQ(CellText(back, 3, 2), "KZ");
    EXPECT_EQ(CellText(back, 3, 3), "-2.25");
    EXPECT_EQ(CellText(back, 3, 4), "<none>");
    EXPECT_EQ(CellText(back, 4 + 2999, 1), "Text Nummer 2999");
    EXPECT_EQ(back.Cells.size(), size_t(row));
    EXPECT_EQ(back.RowFills, (std::map<int, XlsRgb>{{0, 0xC0C0C0}}));
    ASSERT_TRUE(back.Cell(0, 0)->Fill.has_value());
    EXPECT_FALSE(back.Cell(1, 0)->Fill.has_value());
    EXPECT_EQ(back.RowHeights, (std::map<int, int>{{0, 525}}));
    std::map<int, int> pixels;
    for (const auto& [c, w] : back.ColumnWidths)
        pixels[c] = XlsPixelsFromColumnWidth(w);
    EXPECT_EQ(pixels, (std::map<int, int>{{0, 100}, {1, 600}, {2, 80}, {3, 80}}));

    // A colour outside the standard palette comes through a PALETTE record.
    XlsSheet p;
    p.Name = "Farbe";
    p.SetCell(0, 0, XlsCell::FromText("x"));
    p.RowFills[0] = 0x123456;
    EXPECT_EQ(ParseXls(BuildXls(p), "Farbe").RowFills, (std::map<int, XlsRgb>{{0, 0x123456}}));
}

TEST(XlsFile, ReaderTakesEveryKindOfCell) {
    // Shared strings: a string whose characters go on in a CONTINUE record
    // after a flags byte that switches to two bytes a character, one with
    // rich-text runs and phonetic data to skip, and a count that claims
    // more strings than there are.
    const QByteArray sst =
        Rec(0x00FC, U32(9) + U32(1000) + Str8("erster") + U16(6) + '\0' + "gete") +
        Rec(0x003C, QByteArray(1, '\x01') + U16(u'ü') + U16(u'€') + U16(4) + '\x0C' + U16(1) +
                        U32(3) + "rich" + U32(0) + "ext" + Str16(QString::fromUtf8("日本")));
    QByteArray cells;
    cells += Rec(0x00FD, Cell(0, 0) + U32(0)); // LABELSST
    cells += Rec(0x00FD, Cell(0, 1) + U32(1));
    cells += Rec(0x00FD, Cell(0, 2) + U32(2));
    cells += Rec(0x00FD, Cell(0, 3) + U32(3));
    cells += Rec(0x00FD, Cell(0, 4) + U32(77));                        // beyond the table
    cells += Rec(0x0204, Cell(1, 0) + Str8("inline"));                 // LABEL
    cells += Rec(0x0203, Cell(1, 1) + F64(2.5));                       // NUMBER
    cells += Rec(0x027E, Cell(1, 2) + U32((uint32_t(7) << 2) | 2));    // RK integer
    cells += Rec(0x027E, Cell(1, 3) + U32((uint32_t(1234) << 2) | 3)); // RK integer / 100
    {
        // RK holding the high 30 bits of a double (4.0 = 0x4010000000000000).
        cells += Rec(0x027E, Cell(1, 4) + U32(0x40100000));
    }
    cells += Rec(0x00BD, U16(2) + U16(3) + U16(15) + U32((5u << 2) | 2) + U16(15) +
                             U32((6u << 2) | 2) + U16(4)); // MULRK columns 3 and 4
    // FORMULA with a number, with a text in the STRING record after it,
    // with a truth value and with an empty text.
    const QByteArray formulaTail = U16(0) + U32(0) + U16(3) + "\x1e\x03\x00";
    cells += Rec(0x0006, Cell(3, 0) + F64(3) + formulaTail);
    cells +=
        Rec(0x0006, Cell(3, 1) + QByteArray("\x00\x00\x00\x00\x00\x00\xff\xff", 8) + formulaTail);
    cells += Rec(0x0207, Str8("Ergebnis"));
    cells +=
        Rec(0x0006, Cell(3, 2) + QByteArray("\x01\x00\x01\x00\x00\x00\xff\xff", 8) + formulaTail);
    cells +=
        Rec(0x0006, Cell(3, 3) + QByteArray("\x03\x00\x00\x00\x00\x00\xff\xff", 8) + formulaTail);
    // A chart embedded in the sheet: its records are not the sheet's.
    cells += Bof(0x0020) + Rec(0x0203, Cell(9, 9) + F64(99)) + Eof();
    cells += Rec(0x0203, Cell(4, 300) + F64(1)); // beyond the last column
    const QByteArray file =
        Workbook(sst, {{"Andere", Rec(0x0203, Cell(0, 0) + F64(1))}, {"TEXTBAUSTEINE", cells}});
    const XlsSheet s = ParseXls(file, "Textbausteine");
    EXPECT_EQ(s.Name, "TEXTBAUSTEINE");
    const std::vector<std::pair<std::pair<int, int>, QString>> expected = {
        {{0, 0}, "erster"}, {{0, 1}, QString::fromUtf8("geteü€")},
        {{0, 2}, "rich"},   {{0, 3}, QString::fromUtf8("日本")},
        {{0, 4}, ""},       {{1, 0}, "inline"},
        {{1, 1}, "2.5"},    {{1, 2}, "7"},
        {{1, 3}, "12.34"},  {{1, 4}, "4"},
        {{2, 3}, "5"},      {{2, 4}, "6"},
        {{3, 0}, "3"},      {{3, 1}, "Ergebnis"},
        {{3, 2}, "WAHR"},   {{3, 3}, ""},
    };
    size_t count = 0;
    for (const auto& [row, cols] : s.Cells)
        count += cols.size();
    EXPECT_EQ(count, expected.size());
    for (const auto& [at, text] : expected)
        EXPECT_EQ(CellText(s, at.first, at.second), text) << at.first << "," << at.second;

    // Without a sheet of the name asked for, the first one is read.
    EXPECT_EQ(ParseXls(file, "Tabelle1").Name, "Andere");
}

TEST(XlsFile, HostileWorkbooksRaiseGermanErrors) {
    const QByteArray sheet = Rec(0x0203, Cell(0, 0) + F64(1));
    const QByteArray good = Workbook({}, {{"Textbausteine", sheet}});
    ASSERT_EQ(ErrorOf(good), QString());
    struct Case {
        const char* name;
        QByteArray file;
        QString error;
    };
    const QByteArray stream = *CompoundFileReader(good).Stream("Workbook");
    const Case cases[] = {
        {"renamed text file", QByteArray("KZ;Text;Fachbereich;Wertung\r\nabc;Text;;1\r\n"),
         kXlsNotAWorkbook},
        {"empty file", QByteArray(), kXlsNotAWorkbook},
        {"other compound file", BuildCompoundFile({{"WordDocument", QByteArray(600, 'x')}}),
         kXlsNotAWorkbook},
        {"Excel 5 workbook", BuildCompoundFile({{"Book", Bof(0x0005, 0x0500) + Eof()}}),
         kXlsOldFormat},
        {"Excel 5 records in a Workbook stream",
         BuildCompoundFile({{"Workbook", Bof(0x0005, 0x0500) + Eof()}}), kXlsOldFormat},
        {"encrypted", Workbook(Rec(0x002F, U16(1) + QByteArray(52, '\0')), {{"T", sheet}}),
         kXlsEncrypted},
        {"no sheet", BuildCompoundFile({{"Workbook", Bof(0x0005) + Eof()}}), kXlsNoSheet},
        {"record longer than the stream",
         BuildCompoundFile({{"Workbook", Bof(0x0005) + U16(0x0085) + U16(4000) + "abc"}}),
         kXlsDamaged},
        {"sheet offset beyond the stream",
         BuildCompoundFile({{"Workbook", Bof(0x0005) + BoundSheet("T", 0x7FFFFFFF) + Eof()}}),
         kXlsDamaged},
        {"sheet offset not at a sheet",
         BuildCompoundFile({{"Workbook", Bof(0x0005) + BoundSheet("T", 0) + Eof()}}), kXlsDamaged},
        {"damaged container", good.left(good.size() - 512), kXlsDamaged},
        {"stream cut inside a record",
         BuildCompoundFile({{"Workbook", stream.left(stream.size() - 6)}}), kXlsDamaged},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.file), c.error) << c.name;
}

TEST(XlsFile, WorkbooksMadeByOtherProgramsRead) {
    // LibreOffice Calc 7.4 (from a CSV file) and xlwt 1.3 (Python); see
    // exchange_files/README.md. LibreOffice keeps the small workbook in the
    // mini stream and stores "=1+2" as a formula with its result.
    const XlsSheet lo = ParseXls(Fixture("textbausteine_libreoffice.xls"), "Textbausteine");
    EXPECT_EQ(CellText(lo, 0, 0), "KZ");
    EXPECT_EQ(CellText(lo, 0, 3), "Wertung");
    EXPECT_EQ(CellText(lo, 2, 1),
              QString::fromUtf8("Die Grundrechenarten beherrscht <er/sie> sicher; "
                                "Textaufgaben gelingen öfter."));
    EXPECT_EQ(CellText(lo, 5, 0), QString::fromUtf8("größe"));
    EXPECT_EQ(CellText(lo, 5, 1), QString::fromUtf8("Schülerin mit Übersicht: äöü ÄÖÜ ß €."));
    EXPECT_EQ(CellText(lo, 1, 3), "1");
    EXPECT_EQ(CellText(lo, 6, 3), "3");
    EXPECT_EQ(CellText(lo, 3, 0), "<none>");

    const XlsSheet xw = ParseXls(Fixture("textbausteine_xlwt.xls"), "Textbausteine");
    EXPECT_EQ(CellText(xw, 0, 0), "Text");
    EXPECT_EQ(CellText(xw, 0, 1), "KZ");
    EXPECT_EQ(CellText(xw, 2, 0), QString::fromUtf8("Preis: 5 € – Ausflug ins Museum."));
    EXPECT_EQ(CellText(xw, 3, 0), QString::fromUtf8("Langer Baustein: ") +
                                      QString::fromUtf8("Übung macht den Meister. ").repeated(400));
    EXPECT_EQ(CellText(xw, 1, 2), "2");
    EXPECT_EQ(CellText(xw, 4, 2), "2.5");
}
