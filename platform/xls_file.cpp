/*
 * Turns a sheet into a BIFF8 workbook inside a compound file and reads one worksheet back from
 * such a file. BuildXls first walks the cells to check limits and gather distinct texts and fills,
 * then writes the workbook globals, whose tables the cell records refer to by index, and after
 * them the sheet. ParseXls loads those tables first, chooses a sheet and resolves its cell records
 * against them, so the order of the two halves matters both ways. Reading rests on Records, which
 * cuts the stream into records, and Parts, which reads across their CONTINUE borders. Broken
 * limits and damaged input are thrown as EXlsError.
 */
#include "platform/xls_file.h"

#include "platform/compound_file.h"
#include "platform/streams.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kesto::platform {

namespace {

// Record types of BIFF8.
enum : uint16_t {
    rFORMULA = 0x0006,
    rEOF = 0x000A,
    rDATEMODE = 0x0022,
    rFILEPASS = 0x002F,
    rFONT = 0x0031,
    rWINDOW1 = 0x003D,
    rCONTINUE = 0x003C,
    rCODEPAGE = 0x0042,
    rCOLINFO = 0x007D,
    rBOUNDSHEET = 0x0085,
    rPALETTE = 0x0092,
    rMULRK = 0x00BD,
    rXF = 0x00E0,
    rSST = 0x00FC,
    rLABELSST = 0x00FD,
    rEXTSST = 0x00FF,
    rDIMENSIONS = 0x0200,
    rNUMBER = 0x0203,
    rLABEL = 0x0204,
    rBOOLERR = 0x0205,
    rSTRING = 0x0207,
    rROW = 0x0208,
    rWINDOW2 = 0x023E,
    rRK = 0x027E,
    rSTYLE = 0x0293,
    rBOF = 0x0809,
};
constexpr uint16_t kBiff8 = 0x0600;
constexpr uint16_t kGlobals = 0x0005;
constexpr uint16_t kWorksheet = 0x0010;
// Counts the data alone, without the four bytes of type and length in front of it.
constexpr int kMaxRecordData = 8224;
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr int kMaxCellText = 32767;
constexpr int kStyleXfs = 15;
// The first cell XF follows the style XFs 0 to 14, so this has to stay equal to kStyleXfs; XFs
// with a fill begin at 16.
constexpr uint16_t kDefaultCellXf = 15;
constexpr uint16_t kDefaultRowHeight = 255; // 12.75 pt, the height of Arial 10
const QString kStreamName = QStringLiteral("Workbook");
const QString kOldStreamName = QStringLiteral("Book");
const QString kFontName = QStringLiteral("Arial");

// The colours 8 to 63 of a workbook without a palette of its own.
constexpr std::array<XlsRgb, 56> kDefaultPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
// Colours 0 to 7 repeat the first eight.
XlsRgb PaletteColour(const std::array<XlsRgb, 56>& palette, int index) {
    // Taken from the default table even when the workbook brings its own palette, which replaces
    // places 8 to 63 alone: index 10 is entry 2 of `palette`.
    if (index >= 0 && index < 8) return kDefaultPalette[size_t(index)];
    if (index >= 8 && index < 64) return palette[size_t(index - 8)];
    return index == 65 ? 0xFFFFFF : 0x000000; // system background and text
}

// --- writing ---

class Out {
public:
    QByteArray Bytes;
    void U8(uint8_t v) { Bytes.append(char(v)); }
    void U16(uint16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        Bytes.append(b, 2);
    }
    void U32(uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        Bytes.append(b, 4);
    }
    void F64(double v) {
        uint64_t bits;
        // The bit pattern goes into an integer so that its bytes can be put in order without
        // converting the value.
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        Bytes.append(b, 8);
    }
    // Characters as one byte each when every one fits ("compressed"),
    // else UTF-16LE; the flags byte says which.
    static bool Compressible(QStringView s) {
        // An "ä" (0xE4) fits in one byte, a "€" (0x20AC) makes the whole text two bytes per
        // character. An empty text counts as compressed.
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
    }
    void Chars(QStringView s, bool compressed) {
        for (const QChar c : s) {
            if (compressed)
                U8(uint8_t(c.unicode()));
            else
                U16(c.unicode());
        }
    }
    // The count is cut to 8 bits, so the text must have at most 255 characters; the sheet's name
    // is shortened before it comes here.
    void ShortString(const QString& s) { // 1-byte count
        const bool c = Compressible(s);
        U8(uint8_t(s.size()));
        U8(c ? 0 : 1);
        Chars(s, c);
    }
};

// The length field has 16 bits and nothing is split here, so callers keep `data` within
// kMaxRecordData. SharedStrings does its own splitting because its table can grow past that.
void Record(QByteArray& stream, uint16_t type, const QByteArray& data) {
    Out o;
    o.U16(type);
    o.U16(uint16_t(data.size()));
    stream += o.Bytes + data;
}

QByteArray Bof(uint16_t kind) {
    Out o;
    o.U16(kBiff8);
    o.U16(kind);
    o.U16(0x0DBB); // build
    o.U16(0x07CC); // year
    o.U32(0);      // history flags
    o.U32(0x06);   // lowest version that can read it
    return o.Bytes;
}

QByteArray Font() {
    Out o;
    o.U16(200);    // 10 pt in twips
    o.U16(0);      // no italic, strike, outline
    o.U16(0x7FFF); // automatic colour
    o.U16(400);    // normal weight
    o.U16(0);      // no super- or subscript
    o.U8(0);       // no underline
    o.U8(0);       // family
    o.U8(0);       // character set
    o.U8(0);
    o.ShortString(kFontName);
    return o.Bytes;
}

// An XF record: style XFs (the fifteen the format expects) or cell XFs,
// the latter with an optional solid fill of a palette colour.
QByteArray Xf(bool style, std::optional<int> fillIndex) {
    Out o;
    o.U16(0);                       // font
    o.U16(0);                       // number format "General"
    // 0xFFF5 holds the locked bit, the style bit and 0xFFF for "no parent"; 0x0001 is a locked
    // cell XF whose parent is style XF 0.
    o.U16(style ? 0xFFF5 : 0x0001); // locked; style XFs have no parent
    o.U8(0x20);                     // bottom-aligned
    o.U8(0);
    o.U8(0);
    o.U8(style ? 0 : 0xFC);            // a cell XF uses its own attributes
    o.U32(0);                          // no borders
    // The pattern lies in the top six bits of the value at byte 14 and the colours at byte 18.
    // ParseXls reads fills from these two places, so the layout above must keep its length.
    o.U32(fillIndex ? (1u << 26) : 0); // fill pattern: solid
    // Pattern colour in bits 0 to 6, background in bits 7 to 13: a fill with index 10 gives 10 +
    // 65 * 128 = 8330 (0x208A). Without a fill the pattern colour is 64, the automatic one.
    o.U16(uint16_t((fillIndex ? *fillIndex : 64) | (65 << 7)));
    return o.Bytes;
}

// The shared string table with its CONTINUE records: no record holds more
// than 8224 bytes; a string's characters that do not fit go on in the next
// record after a new flags byte. `buckets` receives the position of every
// eighth string, relative to the table's first byte, and its offset in its
// record, for the EXTSST index.
QByteArray SharedStrings(const QStringList& strings, uint32_t total, int perBucket,
                         std::vector<std::pair<uint32_t, uint16_t>>& buckets) {
    QByteArray records;
    Out cur;
    // `total` counts the text cells with repeats, the second number the distinct texts that
    // follow.
    cur.U32(total);
    cur.U32(uint32_t(strings.size()));
    uint16_t type = rSST;
    // Closes the record being filled. The first goes out as SST; the change of type here makes
    // those after it CONTINUE records.
    const auto flush = [&] {
        Record(records, type, cur.Bytes);
        cur.Bytes.clear();
        type = rCONTINUE;
    };
    for (qsizetype i = 0; i < strings.size(); ++i) {
        const QString& s = strings[i];
        const bool compressed = Out::Compressible(s);
        const int charSize = compressed ? 1 : 2;
        // Count, flags and the first character must share a record, since a reader expects a flags
        // byte only between characters. With 8221 bytes used, 3 are left, and a compressed string
        // needing 4 starts a new record.
        if (kMaxRecordData - cur.Bytes.size() < 3 + charSize) flush();
        // Has to come after the flush above, or the entry would point into the record just closed.
        // The 4 stands for the record header, which is not in `cur` yet: the first string, behind
        // the two counts, gets position 12 and offset 12.
        if (i % perBucket == 0)
            buckets.emplace_back(uint32_t(records.size() + 4 + cur.Bytes.size()),
                                 uint16_t(4 + cur.Bytes.size()));
        cur.U16(uint16_t(s.size()));
        cur.U8(compressed ? 0 : 1);
        qsizetype pos = 0;
        while (pos < s.size()) {
            // The division rounds down, so a single byte left over stays unused and no two-byte
            // character is torn apart. A first string of 5000 wide characters has 8224 - 11 = 8213
            // bytes, takes 4106 characters, and leaves 894 for the CONTINUE record.
            const qsizetype fit = (kMaxRecordData - cur.Bytes.size()) / charSize;
            if (fit <= 0) {
                flush();
                cur.U8(compressed ? 0 : 1);
                continue;
            }
            const qsizetype take = std::min(fit, s.size() - pos);
            cur.Chars(QStringView(s).mid(pos, take), compressed);
            pos += take;
            // Opens a new record only while characters remain; otherwise a string ending exactly
            // at the limit would leave a stray flags byte before the next string's count.
            if (pos < s.size()) {
                flush();
                cur.U8(compressed ? 0 : 1);
            }
        }
    }
    // Runs for an empty list too, which gives an SST record with two zero counts.
    flush();
    return records;
}

} // namespace

int XlsRowHeightFromPixels(int pixels) {
    // A pixel at 96 dpi is 1440 / 96 = 15 twips, so 20 pixels are 300.
    return pixels * 15;
}
int XlsColumnWidthFromPixels(int pixels) {
    // Widths count 1/256 of a character, taken as 7 pixels wide. Adding 3 rounds to the nearest
    // unit: 64 pixels give 16387 / 7 = 2341, and XlsPixelsFromColumnWidth turns that into 64
    // again.
    return (pixels * 256 + 3) / 7;
}
int XlsPixelsFromRowHeight(int twips) {
    // Adding 7 rounds to the nearest pixel: the default height of 255 twips gives 262 / 15 = 17.
    return (twips + 7) / 15;
}
int XlsPixelsFromColumnWidth(int units) {
    return (units * 7 + 128) / 256;
}

QString XlsCell::AsText() const {
    if (Type == Kind::Text) return Text;
    // Whole numbers are printed without exponent. The finite test and the bound come before the
    // cast because a double outside the range of qint64 must not be converted. Other values get 15
    // significant digits, which hides binary noise: 0.1 + 0.2 shows as 0.3.
    if (std::isfinite(Number) && Number == std::trunc(Number) && std::fabs(Number) < 1e15)
        return QString::number(qint64(Number));
    return QString::number(Number, 'g', 15);
}

const XlsCell* XlsSheet::Cell(int row, int column) const {
    // Looks up without inserting, so a missing row or cell gives nullptr. The pointer leads into
    // the sheet itself and lasts no longer than that entry.
    const auto r = Cells.find(row);
    if (r == Cells.end()) return nullptr;
    const auto c = r->second.find(column);
    return c == r->second.end() ? nullptr : &c->second;
}

// Works in two passes: the first fixes the indices of texts and fills, the second writes records
// that use them. Throws EXlsError for a row outside 0 to 65535, a column outside 0 to 255 or a
// text that is too long, before a record is written.
QByteArray BuildXls(const XlsSheet& sheet) {
    // Fills: a colour of the standard palette is used as it is; others
    // take the palette's last places, written in a PALETTE record.
    std::array<XlsRgb, 56> palette = kDefaultPalette;
    bool customPalette = false;
    std::vector<XlsRgb> fills;
    // A cell's own fill wins over its row's. A row fill reaches just the cells that exist, because
    // the ROW records below carry the default XF.
    const auto fillOf = [&](int row, const XlsCell& c) -> std::optional<XlsRgb> {
        if (c.Fill) return c.Fill;
        const auto f = sheet.RowFills.find(row);
        return f == sheet.RowFills.end() ? std::nullopt : std::optional<XlsRgb>(f->second);
    };
    QStringList strings;
    QHash<QString, uint32_t> stringIndex;
    uint32_t labels = 0;
    // These starting values mark a sheet without cells: lastRow and lastColumn stay -1, which the
    // DIMENSIONS record tests, and the first cell met replaces all three.
    int lastRow = -1, lastColumn = -1, firstColumn = kMaxColumns;
    for (const auto& [row, cells] : sheet.Cells) {
        if (row < 0 || row >= kMaxRows)
            throw EXlsError(QStringLiteral("Eine Excel-Tabelle fasst höchstens 65536 Zeilen."));
        for (const auto& [column, cell] : cells) {
            if (column < 0 || column >= kMaxColumns)
                throw EXlsError(QStringLiteral("Eine Excel-Tabelle fasst höchstens 256 Spalten."));
            lastRow = std::max(lastRow, row);
            lastColumn = std::max(lastColumn, column);
            firstColumn = std::min(firstColumn, column);
            // A colour's place in `fills` decides its XF index, so each colour is entered once, in
            // the order it is met.
            if (const auto f = fillOf(row, cell);
                f && std::find(fills.begin(), fills.end(), *f) == fills.end())
                fills.push_back(*f);
            if (cell.Type != XlsCell::Kind::Text) continue;
            if (cell.Text.size() > kMaxCellText)
                throw EXlsError(
                    QStringLiteral("Ein Text ist länger als die 32767 Zeichen einer Excel-Zelle."));
            ++labels;
            // Equal texts share one table entry. Cells "a", "b", "a" give labels = 3 and two
            // strings, and the third cell refers to index 0.
            if (!stringIndex.contains(cell.Text)) {
                stringIndex.insert(cell.Text, uint32_t(strings.size()));
                strings << cell.Text;
            }
        }
    }
    std::vector<int> fillIndex;
    int nextCustom = 63;
    for (const XlsRgb rgb : fills) {
        const auto at = std::find(palette.begin(), palette.end(), rgb);
        if (at != palette.end()) {
            fillIndex.push_back(int(at - palette.begin()) + 8);
        } else {
            if (nextCustom < 8) throw EXlsError(QStringLiteral("Zu viele Füllfarben."));
            palette[size_t(nextCustom - 8)] = rgb;
            customPalette = true;
            fillIndex.push_back(nextCustom--);
        }
    }
    // The fill at place 0 has XF 16, the one at place 1 has XF 17. This holds because the XF
    // records are written in the order of `fills`; the search cannot miss, as the first pass
    // entered the fill of every cell.
    const auto xfOf = [&](int row, const XlsCell& c) -> uint16_t {
        const auto f = fillOf(row, c);
        if (!f) return kDefaultCellXf;
        return uint16_t(kDefaultCellXf + 1 +
                        (std::find(fills.begin(), fills.end(), *f) - fills.begin()));
    };

    // --- workbook globals ---
    QByteArray globals;
    // The globals open the stream, so positions inside `globals` are stream positions as well; the
    // sheet and string offsets below depend on that.
    Record(globals, rBOF, Bof(kGlobals));
    {
        Out o;
        o.U16(1200); // texts are UTF-16
        Record(globals, rCODEPAGE, o.Bytes);
    }
    {
        Out o;
        o.U16(0);
        o.U16(0);
        o.U16(0x3A98); // window size in twips
        o.U16(0x2328);
        o.U16(0x0038); // horizontal and vertical scroll bars, sheet tabs
        o.U16(0);      // active sheet
        o.U16(0);      // first visible tab
        o.U16(1);      // selected sheets
        o.U16(0x0258); // tab bar width ratio
        Record(globals, rWINDOW1, o.Bytes);
    }
    {
        Out o;
        o.U16(0); // dates count from 1900
        Record(globals, rDATEMODE, o.Bytes);
    }
    // Four fonts: index 4 does not exist in the format, so every workbook
    // starts with four.
    for (int i = 0; i < 4; ++i)
        Record(globals, rFONT, Font());
    // The order of these three steps sets the XF numbers: 0 to 14 for styles, 15 for plain cells,
    // from 16 on for fills.
    for (int i = 0; i < kStyleXfs; ++i)
        Record(globals, rXF, Xf(true, std::nullopt));
    Record(globals, rXF, Xf(false, std::nullopt));
    for (const int index : fillIndex)
        Record(globals, rXF, Xf(false, index));
    {
        Out o;
        o.U16(0x8000); // built-in style of XF 0
        o.U8(0);       // "Normal"
        o.U8(0xFF);
        Record(globals, rSTYLE, o.Bytes);
    }
    if (customPalette) {
        Out o;
        o.U16(uint16_t(palette.size()));
        for (const XlsRgb c : palette) {
            // Red is in bits 16 to 23 of an XlsRgb, so 0xFF9900 goes out as FF 99 00 00.
            o.U8(uint8_t(c >> 16));
            o.U8(uint8_t(c >> 8));
            o.U8(uint8_t(c));
            o.U8(0);
        }
        Record(globals, rPALETTE, o.Bytes);
    }
    // Taken before the record is added; the 4 steps over its header to the first data field, the
    // sheet's position.
    const qsizetype sheetOffsetAt = globals.size() + 4;
    {
        Out o;
        o.U32(0); // the sheet's position, set below
        o.U8(0);  // visible
        o.U8(0);  // worksheet
        // Excel allows 31 characters in a sheet name; a longer one is cut without an error.
        o.ShortString(sheet.Name.left(31));
        Record(globals, rBOUNDSHEET, o.Bytes);
    }
    // At least 8 strings share an index entry, and more once the table grows, so that there are at
    // most 128 entries and EXTSST stays in one record. With 2000 strings it is 2127 / 128 = 16 per
    // entry, which makes 125 entries.
    const int perBucket = std::max<int>(8, int((strings.size() + 127) / 128));
    std::vector<std::pair<uint32_t, uint16_t>> buckets;
    const QByteArray sst = SharedStrings(strings, labels, perBucket, buckets);
    // Must be read before the table is appended: SharedStrings counts positions from the table's
    // first byte, and this start turns them into stream positions.
    const uint32_t sstAt = uint32_t(globals.size());
    globals += sst;
    {
        Out o;
        o.U16(uint16_t(perBucket));
        for (const auto& [pos, offset] : buckets) {
            o.U32(sstAt + pos);
            o.U16(offset);
            o.U16(0);
        }
        Record(globals, rEXTSST, o.Bytes);
    }
    Record(globals, rEOF, {});
    // The sheet is joined on directly behind the globals, so their final size is where its BOF
    // lies. Adding a record to `globals` after this would make the stored position wrong.
    qToLittleEndian(uint32_t(globals.size()), globals.data() + sheetOffsetAt);

    // --- the sheet ---
    QByteArray ws;
    Record(ws, rBOF, Bof(kWorksheet));
    for (const auto& [column, width] : sheet.ColumnWidths) {
        // A width for a column the format lacks is passed over, whereas a cell in such a column
        // makes the first pass throw.
        if (column < 0 || column >= kMaxColumns) continue;
        Out o;
        // First and last column of the range are the same, as each width gets a record of its own.
        o.U16(uint16_t(column));
        o.U16(uint16_t(column));
        o.U16(uint16_t(std::clamp(width, 0, 0xFFFF)));
        o.U16(kDefaultCellXf);
        o.U16(0);
        o.U16(0);
        Record(ws, rCOLINFO, o.Bytes);
    }
    {
        Out o;
        // The ends are one past the last row and column: cells from B3 to D10 give rows 2 and 10,
        // columns 1 and 4. A sheet without cells gives four zeros. The first row relies on Cells
        // being ordered by row.
        o.U32(lastRow < 0 ? 0 : uint32_t(sheet.Cells.begin()->first));
        o.U32(uint32_t(lastRow + 1));
        o.U16(lastColumn < 0 ? 0 : uint16_t(firstColumn));
        o.U16(uint16_t(lastColumn + 1));
        o.U16(0);
        Record(ws, rDIMENSIONS, o.Bytes);
    }
    // Rows in blocks of 32: the blocks' ROW records, then their cells.
    std::vector<int> rows;
    for (const auto& [row, cells] : sheet.Cells)
        rows.push_back(row);
    // Rows that have a height but no cells need a ROW record too. Those already taken from Cells
    // are left out so that no row is written twice; the sort then merges both groups.
    for (const auto& [row, height] : sheet.RowHeights)
        if (row >= 0 && row < kMaxRows && !sheet.Cells.count(row)) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    for (size_t b = 0; b < rows.size(); b += 32) {
        const size_t e = std::min(rows.size(), b + 32);
        for (size_t i = b; i < e; ++i) {
            const int row = rows[i];
            const auto cells = sheet.Cells.find(row);
            const auto height = sheet.RowHeights.find(row);
            const bool custom = height != sheet.RowHeights.end();
            Out o;
            o.U16(uint16_t(row));
            // First column and one past the last, as in DIMENSIONS; a row with just a height has 0
            // and 0.
            if (cells != sheet.Cells.end() && !cells->second.empty()) {
                o.U16(uint16_t(cells->second.begin()->first));
                o.U16(uint16_t(cells->second.rbegin()->first + 1));
            } else {
                o.U16(0);
                o.U16(0);
            }
            // The height has 15 bits, as the top bit is a flag of its own; hence the upper bound
            // of 0x7FFF, the mask ParseXls applies as well.
            o.U16(custom ? uint16_t(std::clamp(height->second, 1, 0x7FFF)) : kDefaultRowHeight);
            o.U16(0);
            o.U16(0);
            // ParseXls takes a height only from rows with 0x0040, so rows of default height do not
            // come back as entries in RowHeights.
            o.U16(uint16_t(0x0100 | (custom ? 0x0040 : 0))); // height set by hand
            o.U16(kDefaultCellXf);
            Record(ws, rROW, o.Bytes);
        }
        for (size_t i = b; i < e; ++i) {
            const auto cells = sheet.Cells.find(rows[i]);
            if (cells == sheet.Cells.end()) continue;
            for (const auto& [column, cell] : cells->second) {
                Out o;
                o.U16(uint16_t(rows[i]));
                o.U16(uint16_t(column));
                o.U16(xfOf(rows[i], cell));
                if (cell.Type == XlsCell::Kind::Text) {
                    // The first pass entered every cell text, so the lookup finds its index here.
                    o.U32(stringIndex.value(cell.Text));
                    Record(ws, rLABELSST, o.Bytes);
                } else {
                    o.F64(cell.Number);
                    Record(ws, rNUMBER, o.Bytes);
                }
            }
        }
    }
    {
        Out o;
        o.U16(0x06B6); // grid lines, headers, zeros, outline symbols; selected and shown
        o.U16(0);
        o.U16(0);
        o.U16(64); // automatic grid colour
        o.U16(0);
        o.U16(0);
        o.U16(0);
        o.U32(0);
        Record(ws, rWINDOW2, o.Bytes);
    }
    Record(ws, rEOF, {});
    return BuildCompoundFile({{kStreamName, globals + ws}});
}

bool WriteXls(const QString& path, const XlsSheet& sheet, QString* error) {
    // The bytes are complete before saving begins, so an EXlsError from BuildXls reaches the
    // caller with the file untouched. The result and error text of saving are handed on as they
    // are.
    return SaveFileSafely(path, BuildXls(sheet), error);
}

// --- reading ---

namespace {

// Neither this nor the two readers below check the length; callers compare the record's size
// first.
uint16_t Get16(QByteArrayView b, qsizetype at) {
    return qFromLittleEndian<uint16_t>(b.data() + at);
}
uint32_t Get32(QByteArrayView b, qsizetype at) {
    return qFromLittleEndian<uint32_t>(b.data() + at);
}
double GetF64(QByteArrayView b, qsizetype at) {
    const uint64_t bits = qFromLittleEndian<uint64_t>(b.data() + at);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

[[noreturn]] void Damaged() {
    throw EXlsError(kXlsDamaged);
}

struct Rec {
    uint16_t Type = 0;
    // Points into the workbook stream without a copy, so the stream must outlive each Rec and the
    // parts made from it.
    QByteArrayView Data;
};

// Walks the records of a stream from a position. A record whose length
// runs past the stream is damage; bytes too few for a record header end
// the walk (writers pad the stream).
class Records {
public:
    Records(QByteArrayView s, qsizetype at) : FS(s), FPos(at) {}
    bool Next(Rec& r) {
        if (FPos + 4 > FS.size()) return false;
        r.Type = Get16(FS, FPos);
        const uint16_t len = Get16(FS, FPos + 2);
        // Checked before the slice is taken, as the length comes from the file. FPos moves on only
        // after that.
        if (FPos + 4 + len > FS.size()) Damaged();
        r.Data = FS.sliced(FPos + 4, len);
        FPos += 4 + len;
        return true;
    }
    // The record after this one, without moving on.
    bool PeekType(uint16_t& type) const {
        // Reads the type alone; the length is checked once Next() takes the record.
        if (FPos + 4 > FS.size()) return false;
        type = Get16(FS, FPos);
        return true;
    }

private:
    QByteArrayView FS;
    qsizetype FPos;
};

// Reads across a record and its CONTINUE records. Characters that run over
// the end of one part go on in the next after a flags byte that says
// whether they are one byte or two; everything else just goes on.
class Parts {
public:
    // `at` skips fields of the first part that were read already. If that part is shorter, reading
    // starts at the next part's beginning.
    explicit Parts(std::vector<QByteArrayView> parts, qsizetype at = 0)
        : FParts(std::move(parts)), FPos(at) {}
    bool Byte(uint8_t& v) {
        if (!Ready()) return false;
        v = uint8_t(FParts[FPart][FPos++]);
        return true;
    }
    bool U16(uint16_t& v) {
        // Goes byte by byte, so a number split between two records is put together correctly.
        uint8_t a, b;
        if (!Byte(a) || !Byte(b)) return false;
        v = uint16_t(a | (b << 8));
        return true;
    }
    bool U32(uint32_t& v) {
        uint16_t a, b;
        if (!U16(a) || !U16(b)) return false;
        v = uint32_t(a) | (uint32_t(b) << 16);
        return true;
    }
    // Moves by whole stretches up to the end of a part, so a large count costs one turn per part.
    // No flags byte is expected at the borders here, unlike in Chars().
    bool Skip(uint64_t n) {
        while (n > 0) {
            if (!Ready()) return false;
            const qsizetype step =
                qsizetype(std::min<uint64_t>(n, uint64_t(FParts[FPart].size() - FPos)));
            FPos += step;
            n -= uint64_t(step);
        }
        return true;
    }
    // On failure `out` keeps the characters read so far, which callers that ignore the result use
    // as the text. `wide` is the string's first flag and may change at each border.
    bool Chars(qsizetype count, bool wide, QString& out) {
        out.clear();
        while (count > 0) {
            if (FPart >= FParts.size()) return false;
            // Ready() would not do here: it steps over the border silently, and the flags byte
            // behind it would then be read as a character.
            if (FPos >= FParts[FPart].size()) {
                // The characters go on in the next part, behind new flags.
                ++FPart;
                FPos = 0;
                uint8_t flags;
                if (!Byte(flags)) return false;
                wide = flags & 0x01;
                continue;
            }
            const QByteArrayView p = FParts[FPart];
            const qsizetype avail = (p.size() - FPos) / (wide ? 2 : 1);
            if (avail == 0) return false; // half a character
            const qsizetype take = std::min(avail, count);
            // Room is made for characters that are present, not for the count claimed by the file.
            out.reserve(out.size() + take);
            for (qsizetype i = 0; i < take; ++i) {
                out += QChar(wide ? Get16(p, FPos) : char16_t(uint8_t(p[FPos])));
                FPos += wide ? 2 : 1;
            }
            count -= take;
        }
        return true;
    }
    // A BIFF8 string: count (16 or 8 bits), flags, the characters, then
    // rich-text runs and phonetic data, which are skipped.
    bool String(bool shortCount, QString& out) {
        uint16_t count = 0;
        if (shortCount) {
            uint8_t c;
            if (!Byte(c)) return false;
            count = c;
        } else if (!U16(count)) {
            return false;
        }
        uint8_t flags;
        if (!Byte(flags)) return false;
        uint16_t runs = 0;
        uint32_t extra = 0;
        // Both sizes stand before the characters and their data behind them, so they are read now
        // and skipped at the end. A run has 4 bytes: 2 runs and 10 phonetic bytes make 18 to skip,
        // without which the next string of the table would start at the wrong place.
        if ((flags & 0x08) && !U16(runs)) return false;
        if ((flags & 0x04) && !U32(extra)) return false;
        if (!Chars(count, flags & 0x01, out)) return false;
        return Skip(uint64_t(runs) * 4) && Skip(extra);
    }

private:
    // Moves past exhausted parts; false at the end of the last.
    bool Ready() {
        // A loop rather than a single step, because a CONTINUE record may be empty.
        while (FPart < FParts.size() && FPos >= FParts[FPart].size()) {
            ++FPart;
            FPos = 0;
        }
        return FPart < FParts.size();
    }
    std::vector<QByteArrayView> FParts;
    size_t FPart = 0;
    qsizetype FPos;
};

// A record with the CONTINUE records that follow it.
std::vector<QByteArrayView> WithContinues(Records& walk, const Rec& first) {
    std::vector<QByteArrayView> parts{first.Data};
    uint16_t next = 0;
    Rec r;
    // The type is looked at before the record is taken, so the caller's walk stops in front of the
    // first record that is no CONTINUE.
    while (walk.PeekType(next) && next == rCONTINUE && walk.Next(r))
        parts.push_back(r.Data);
    return parts;
}

double RkValue(uint32_t rk) {
    double v;
    // Bit 1 chooses a signed 30-bit integer, otherwise the upper 30 bits are the top of a double
    // whose other bits are zero. Bit 0 divides by 100. So 0x134B is 4939, has both bits set,
    // shifts to 1234 and gives 12.34.
    if (rk & 0x02) {
        v = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 0x01) ? v / 100 : v;
}

struct SheetEntry {
    QString Name;
    // Position of the sheet's BOF, counted from the start of the workbook stream.
    uint32_t Offset = 0;
};

} // namespace

XlsSheet ParseXls(const QByteArray& file, const QString& sheetName) {
    if (!CompoundFileReader::HasSignature(file)) throw EXlsError(kXlsNotAWorkbook);
    std::optional<QByteArray> stream;
    try {
        const CompoundFileReader cf(file);
        stream = cf.Stream(kStreamName);
        if (!stream) {
            // A workbook stored under the older stream name gets its own message instead of being
            // called no workbook at all.
            if (cf.Stream(kOldStreamName)) throw EXlsError(kXlsOldFormat);
            throw EXlsError(kXlsNotAWorkbook);
        }
    } catch (const ECompoundFileError&) {
        // An error in the container itself is reported as damage, so callers meet one kind of
        // exception.
        Damaged();
    }
    // A view of `stream`, which therefore has to stay alive and unchanged until the function
    // returns.
    const QByteArrayView s(*stream);

    // Workbook globals: fills of the XF records, the palette, the sheets
    // and the shared strings.
    Records walk(s, 0);
    Rec r;
    if (!walk.Next(r) || r.Type != rBOF || r.Data.size() < 4) throw EXlsError(kXlsNotAWorkbook);
    if (Get16(r.Data, 0) != kBiff8) throw EXlsError(kXlsOldFormat);
    if (Get16(r.Data, 2) != kGlobals) throw EXlsError(kXlsNotAWorkbook);
    std::array<XlsRgb, 56> palette = kDefaultPalette;
    std::vector<int> xfFill; // palette index of a solid fill, -1 for none
    std::vector<SheetEntry> sheets;
    QStringList sst;
    bool ended = false;
    while (!ended && walk.Next(r)) {
        switch (r.Type) {
        case rFILEPASS:
            throw EXlsError(kXlsEncrypted);
        case rXF:
            if (r.Data.size() >= 20) {
                // Pattern 1 is solid. Other patterns count as no fill, as an XlsCell has room for
                // one colour.
                const uint32_t fls = (Get32(r.Data, 14) >> 26) & 0x3F;
                xfFill.push_back(fls == 1 ? int(Get16(r.Data, 18) & 0x7F) : -1);
            } else {
                // Even a record that is too short takes its place, or the XF indices of the cells
                // would point one entry too far.
                xfFill.push_back(-1);
            }
            break;
        case rPALETTE:
            if (r.Data.size() >= 2) {
                // The smallest of the claimed count, the 56 places and the entries really present,
                // so neither array is overrun. Places beyond it keep their default colours.
                const qsizetype n =
                    std::min<qsizetype>({Get16(r.Data, 0), 56, (r.Data.size() - 2) / 4});
                for (qsizetype i = 0; i < n; ++i) {
                    const qsizetype at = 2 + 4 * i;
                    palette[size_t(i)] = (XlsRgb(uint8_t(r.Data[at])) << 16) |
                                         (XlsRgb(uint8_t(r.Data[at + 1])) << 8) |
                                         XlsRgb(uint8_t(r.Data[at + 2]));
                }
            }
            break;
        case rBOUNDSHEET:
            // Type 0 is a worksheet; chart and macro sheets are not offered. Hidden sheets are, as
            // the visibility byte before it is not looked at.
            if (r.Data.size() >= 8 && uint8_t(r.Data[5]) == 0) {
                SheetEntry e;
                e.Offset = Get32(r.Data, 0);
                Parts p({r.Data}, 6);
                p.String(true, e.Name);
                sheets.push_back(e);
            }
            break;
        case rSST: {
            // The count may claim more strings than the records hold: the
            // table ends with the last string read whole.
            Parts p(WithContinues(walk, r), 8);
            // The first count, repeats included, is of no use here; the second says how many
            // strings follow. A table too short for both has none.
            const uint32_t unique = r.Data.size() >= 8 ? Get32(r.Data, 4) : 0;
            QString str;
            for (uint32_t i = 0; i < unique && p.String(false, str); ++i)
                sst << str;
            break;
        }
        case rEOF:
            ended = true;
            break;
        default:
            break;
        }
    }
    if (sheets.empty()) throw EXlsError(kXlsNoSheet);
    // The first worksheet stands in when no name matches. The pointer stays good because `sheets`
    // no longer changes.
    const SheetEntry* chosen = &sheets.front();
    for (const SheetEntry& e : sheets)
        if (e.Name.compare(sheetName, Qt::CaseInsensitive) == 0) {
            chosen = &e;
            break;
        }
    if (chosen->Offset >= uint32_t(s.size())) Damaged();

    XlsSheet out;
    out.Name = chosen->Name;
    const auto fillOf = [&](uint16_t xf) -> std::optional<XlsRgb> {
        if (xf >= xfFill.size() || xfFill[xf] < 0) return std::nullopt;
        return PaletteColour(palette, xfFill[xf]);
    };
    // Row, column and XF index fill the first 6 bytes of each record passed here; callers have
    // checked the size. A second record for the same place replaces the first, and cells past
    // column 255 are dropped.
    const auto put = [&](QByteArrayView d, XlsCell cell) {
        const uint16_t row = Get16(d, 0), column = Get16(d, 2);
        if (column >= kMaxColumns) return;
        cell.Fill = fillOf(Get16(d, 4));
        out.Cells[row][column] = std::move(cell);
    };
    Records sheet(s, chosen->Offset);
    if (!sheet.Next(r) || r.Type != rBOF || r.Data.size() < 4 || Get16(r.Data, 2) != kWorksheet)
        Damaged();
    // A formula whose text result follows in the next STRING record.
    std::optional<std::pair<uint16_t, uint16_t>> pendingText;
    std::optional<XlsRgb> pendingFill;
    // The sheet's own BOF has been read, so its EOF brings this to 0 and ends the walk. Records at
    // depth 2 or more belong to an embedded chart and are skipped.
    int depth = 1; // charts embedded in the sheet bring their own BOF/EOF
    while (depth > 0 && sheet.Next(r)) {
        const QByteArrayView d = r.Data;
        if (r.Type == rBOF) {
            ++depth;
            continue;
        }
        if (r.Type == rEOF) {
            --depth;
            continue;
        }
        if (depth != 1) continue;
        switch (r.Type) {
        case rLABELSST:
            if (d.size() >= 10) {
                const uint32_t i = Get32(d, 6);
                // An index past the table, as after a table cut short, gives an empty text, so the
                // cell still exists and keeps its fill.
                put(d, XlsCell::FromText(i < uint32_t(sst.size()) ? sst[qsizetype(i)] : QString()));
            }
            break;
        case rLABEL:
            if (d.size() >= 9) {
                QString text;
                // WithContinues moves the walk on, but `d` still shows the LABEL record, from
                // which put() takes row, column and XF.
                Parts p(WithContinues(sheet, r), 6);
                p.String(false, text);
                put(d, XlsCell::FromText(text));
            }
            break;
        case rNUMBER:
            if (d.size() >= 14) put(d, XlsCell::FromNumber(GetF64(d, 6)));
            break;
        case rRK:
            if (d.size() >= 10) put(d, XlsCell::FromNumber(RkValue(Get32(d, 6))));
            break;
        case rMULRK:
            if (d.size() >= 6) {
                const uint16_t row = Get16(d, 0), first = Get16(d, 2);
                // Row, first column and last column take 6 bytes, and each cell in between has 6:
                // a 2-byte XF and a 4-byte RK value. A record of 24 bytes holds (24 - 6) / 6 = 3
                // cells.
                const qsizetype n = (d.size() - 6) / 6;
                for (qsizetype k = 0; k < n && first + k < kMaxColumns; ++k) {
                    XlsCell c = XlsCell::FromNumber(RkValue(Get32(d, 4 + 6 * k + 2)));
                    c.Fill = fillOf(Get16(d, 4 + 6 * k));
                    out.Cells[row][int(first + k)] = std::move(c);
                }
            }
            break;
        case rFORMULA:
            // Forgets an earlier formula that got no STRING record, so that a later one cannot put
            // its text there.
            pendingText.reset();
            if (d.size() >= 14) {
                // The result has 8 bytes from byte 6 on. 0xFFFF in the last two marks a result
                // that is no number, and byte 6 then tells its kind: 0 text, 1 truth value, 3
                // empty text. Error results, kind 2, leave no cell.
                if (Get16(d, 12) != 0xFFFF) {
                    put(d, XlsCell::FromNumber(GetF64(d, 6)));
                } else if (uint8_t(d[6]) == 0) {
                    pendingText = {Get16(d, 0), Get16(d, 2)};
                    pendingFill = fillOf(Get16(d, 4));
                } else if (uint8_t(d[6]) == 1) {
                    put(d, XlsCell::FromText(uint8_t(d[8]) ? QStringLiteral("WAHR")
                                                           : QStringLiteral("FALSCH")));
                } else if (uint8_t(d[6]) == 3) {
                    put(d, XlsCell::FromText({}));
                }
            }
            break;
        case rSTRING:
            // A STRING record carries no position, so without a waiting formula it is ignored.
            // Other records may lie between the two, since they leave pendingText as it is.
            if (pendingText && pendingText->second < kMaxColumns) {
                QString text;
                Parts p(WithContinues(sheet, r), 0);
                p.String(false, text);
                XlsCell c = XlsCell::FromText(text);
                c.Fill = pendingFill;
                out.Cells[pendingText->first][pendingText->second] = std::move(c);
            }
            pendingText.reset();
            break;
        case rBOOLERR:
            // Byte 7 tells truth values (0) from error codes; an error leaves no cell.
            if (d.size() >= 8 && uint8_t(d[7]) == 0)
                put(d, XlsCell::FromText(uint8_t(d[6]) ? QStringLiteral("WAHR")
                                                       : QStringLiteral("FALSCH")));
            break;
        case rCOLINFO:
            if (d.size() >= 6) {
                // One record may cover a range reaching beyond the last column, so the end is held
                // at 255.
                const int last = std::min<int>(Get16(d, 2), kMaxColumns - 1);
                for (int c = Get16(d, 0); c <= last; ++c)
                    out.ColumnWidths[c] = Get16(d, 4);
            }
            break;
        case rROW:
            if (d.size() >= 16 && (Get16(d, 12) & 0x0040))
                out.RowHeights[Get16(d, 0)] = Get16(d, 6) & 0x7FFF;
            break;
        default:
            break;
        }
    }
    // A fill that every cell of a row has is the row's.
    for (const auto& [row, cells] : out.Cells) {
        // One cell without a fill or with a second colour settles the row. The cells keep their
        // own fills either way, so RowFills just adds to them.
        std::optional<XlsRgb> common;
        bool same = !cells.empty();
        for (const auto& [column, cell] : cells) {
            if (!cell.Fill || (common && *common != *cell.Fill)) {
                same = false;
                break;
            }
            common = cell.Fill;
        }
        if (same) out.RowFills[row] = *common;
    }
    return out;
}

XlsSheet ReadXls(const QString& path, const QString& sheetName) {
    const std::optional<QByteArray> bytes = ReadWholeFile(path, kMaxImportFile);
    // The path is known here but not in ParseXls, so this message is made here; errors from
    // parsing pass through unchanged.
    if (!bytes)
        throw EXlsError(QStringLiteral("Die Datei \"") + path +
                        QStringLiteral("\" kann nicht gelesen werden."));
    return ParseXls(*bytes, sheetName);
}

} // namespace kesto::platform
