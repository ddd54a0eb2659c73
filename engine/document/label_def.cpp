/*
 * Keeps the geometry of a label sheet, computes label sizes from it and converts it to and from a
 * line of text. Most setters ignore unusable or unchanged values and then call Changed, which
 * reformats the owner only while the definition is active. SetAsText builds and checks a separate
 * record before replacing the current one, and Assign copies through the same text, so both share
 * its checks and unit conversion. The label size setters and Clear alter the geometry without
 * reformatting; a caller that needs new pages must trigger that.
 */
#include "engine/document/label_def.h"

#include "engine/document/document_collection.h"
#include "engine/model/wp_units.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace verbora {

namespace {

constexpr float kCmPerInch = 2.54f;
// The counts are stored in one byte each, so larger values are capped before the cast.
constexpr int kMaxGridCount = 255;

// Shifting instead of copying memory fixes the byte order on every machine: 1.0f (0x3F800000) is
// written as 00 00 80 3F.
void PutSingle(std::array<uint8_t, TWPLabelDefRec::ByteSize>& b, int at, float v) {
    const uint32_t u = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b[size_t(at + i)] = uint8_t(u >> (8 * i));
}

float GetSingle(const std::array<uint8_t, TWPLabelDefRec::ByteSize>& b, int at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= uint32_t(b[size_t(at + i)]) << (8 * i);
    return std::bit_cast<float>(u);
}

// The value of a hexadecimal digit from the engine's digit tables, -1 for
// any other character.
int HexDigit(QChar c) {
    const WPHexTables& hex = WPHexDigits();
    // The range test must come before the lookup, because a QChar can exceed the table's 256
    // entries.
    const char16_t u = c.unicode();
    return u < 256 && hex.isDigit[u] ? hex.value[u] : -1;
}

// The nine lengths in record order, for conversions and checks.
std::array<float*, 9> Lengths(TWPLabelDefRec& r) {
    // The pointers lead into r itself, so they change the record in place and are valid only as
    // long as it lives.
    return {&r.Left,     &r.Right,      &r.Top,         &r.Bottom, &r.Horizontal,
            &r.Vertical, &r.SheetWidth, &r.SheetHeight, &r.Padding};
}

} // namespace

std::array<uint8_t, TWPLabelDefRec::ByteSize> TWPLabelDefRec::ToBytes() const {
    std::array<uint8_t, ByteSize> b{};
    b[0] = ColumnCount;
    b[1] = RowCount;
    b[2] = UnitIsInch;
    b[3] = Reserved;
    // Record order of the lengths.
    PutSingle(b, 4, Left);
    PutSingle(b, 8, Right);
    PutSingle(b, 12, Top);
    PutSingle(b, 16, Bottom);
    PutSingle(b, 20, Horizontal);
    PutSingle(b, 24, Vertical);
    PutSingle(b, 28, SheetWidth);
    PutSingle(b, 32, SheetHeight);
    PutSingle(b, 36, Padding);
    return b;
}

// Reads the offsets ToBytes writes and checks nothing; SetAsText judges the result.
TWPLabelDefRec TWPLabelDefRec::FromBytes(const std::array<uint8_t, ByteSize>& b) {
    TWPLabelDefRec r;
    r.ColumnCount = b[0];
    r.RowCount = b[1];
    r.UnitIsInch = b[2];
    r.Reserved = b[3];
    r.Left = GetSingle(b, 4);
    r.Right = GetSingle(b, 8);
    r.Top = GetSingle(b, 12);
    r.Bottom = GetSingle(b, 16);
    r.Horizontal = GetSingle(b, 20);
    r.Vertical = GetSingle(b, 24);
    r.SheetWidth = GetSingle(b, 28);
    r.SheetHeight = GetSingle(b, 32);
    r.Padding = GetSingle(b, 36);
    return r;
}

TWPLabelDef::TWPLabelDef(TWPRTFDataCollectionBase* Owner)
    : FOwner(Owner), FName(QString::fromLatin1(WPLabelDefDefaultName)) {}

void TWPLabelDef::Changed() {
    // An inactive definition does not shape the pages, so edits to it cost no reformatting.
    if (FOwner && FActive) FOwner->ReformatAll(false);
}

void TWPLabelDef::SetActive(bool value) {
    if (value == FActive) return;
    FActive = value;
    // Switching off must reformat as well: the pages go back to the
    // document's own size.
    if (FOwner) FOwner->ReformatAll(false);
}

void TWPLabelDef::SetStartNr(int32_t value) {
    if (value < 0 || value == FStartNr) return;
    FStartNr = value;
    Changed();
}

void TWPLabelDef::SetCaption(const QString& value) {
    if (value == FCaption) return;
    FCaption = value;
    Changed();
}

void TWPLabelDef::SetColumnCount(int32_t value) {
    if (value < 1) return;
    // 300 becomes 255; if the count is 255 already, the next test ends the call without
    // reformatting.
    value = std::min(value, kMaxGridCount);
    if (value == F.ColumnCount) return;
    F.ColumnCount = uint8_t(value);
    Changed();
}

void TWPLabelDef::SetRowCount(int32_t value) {
    if (value < 1) return;
    value = std::min(value, kMaxGridCount);
    if (value == F.RowCount) return;
    F.RowCount = uint8_t(value);
    Changed();
}

void TWPLabelDef::SetUnitIsInch(bool value) {
    const uint8_t b = value ? 1 : 0;
    if (b == F.UnitIsInch) return;
    F.UnitIsInch = b;
    Changed();
}

void TWPLabelDef::SetLength(float& field, float value) {
    // NaN fails the comparison as well and is ignored like a negative value.
    if (!(value >= 0) || !std::isfinite(value) || value == field) return;
    field = value;
    Changed();
}

void TWPLabelDef::SetSheetWidth(float value) {
    // Zero is refused here, unlike in SetLength, where a margin, gap or padding of 0 is valid.
    if (!(value > 0) || !std::isfinite(value) || value == F.SheetWidth) return;
    F.SheetWidth = value;
    Changed();
}

void TWPLabelDef::SetSheetHeight(float value) {
    if (!(value > 0) || !std::isfinite(value) || value == F.SheetHeight) return;
    F.SheetHeight = value;
    Changed();
}

// What margins and gaps leave of the sheet, shared among the columns. With the default record: (21
// - 0.5 - 0.5 - 2 * 0) / 3, about 6.67 cm.
float TWPLabelDef::LabelWidth() const {
    if (F.ColumnCount == 0) return 0;
    return float(
        (double(F.SheetWidth) - F.Left - F.Right - (F.ColumnCount - 1) * double(F.Horizontal)) /
        F.ColumnCount);
}

float TWPLabelDef::LabelHeight() const {
    if (F.RowCount == 0) return 0;
    return float(
        (double(F.SheetHeight) - F.Top - F.Bottom - (F.RowCount - 1) * double(F.Vertical)) /
        F.RowCount);
}

namespace {

// Fits labels of size `size` into `room`; false when not even one fits.
bool FitLabels(double room, float size, uint8_t& count, float& gap) {
    if (!(size > 0) || !std::isfinite(size)) return false;
    const double n = std::floor(room / size);
    // Written as a negation so that a NaN room is refused along with one too small or negative.
    if (!(n >= 1)) return false;
    // Capped while still a double, as converting a number beyond the byte's range would be
    // undefined.
    count = uint8_t(std::min(n, double(kMaxGridCount)));
    // Room 20 and size 6 give 3 labels and a gap of (20 - 18) / 2 = 1, from which LabelWidth gets
    // 6 again. A single label has no gap to take the rest, so LabelWidth then reports the whole
    // room.
    gap = count == 1 ? 0.0f : float((room - double(size) * count) / (count - 1));
    return true;
}

} // namespace

void TWPLabelDef::SetLabelWidth(float w) {
    FitLabels(double(F.SheetWidth) - F.Left - F.Right, w, F.ColumnCount, F.Horizontal);
}

void TWPLabelDef::SetLabelHeight(float h) {
    FitLabels(double(F.SheetHeight) - F.Top - F.Bottom, h, F.RowCount, F.Vertical);
}

// The default record starts with 03060000 for its four bytes, then 0000003f for Left = 0.5.
// Caption, start number and active state are not part of the text.
QString TWPLabelDef::AsText() const {
    static const char digits[] = "0123456789abcdef";
    QString s = FName;
    s += QLatin1Char('=');
    for (uint8_t b : F.ToBytes()) {
        s += QLatin1Char(digits[b >> 4]);
        s += QLatin1Char(digits[b & 15]);
    }
    return s;
}

void TWPLabelDef::SetAsText(const QString& value) {
    const qsizetype eq = value.indexOf(QLatin1Char('='));
    if (eq < 0) return;
    // The name is taken before the digits are checked, so it changes even when the geometry is
    // then refused.
    FName = value.left(eq);
    // Digits beyond the 80th are ignored; fewer than 80 leave the geometry alone.
    const QString hex = value.mid(eq + 1, 2 * TWPLabelDefRec::ByteSize);
    if (hex.size() != 2 * TWPLabelDefRec::ByteSize) return;
    std::array<uint8_t, TWPLabelDefRec::ByteSize> bytes{};
    for (int i = 0; i < TWPLabelDefRec::ByteSize; ++i) {
        const int hi = HexDigit(hex[2 * i]);
        const int lo = HexDigit(hex[2 * i + 1]);
        // A text that is not hexadecimal throughout is treated like one
        // of the wrong length: the geometry stays.
        if (hi < 0 || lo < 0) return;
        bytes[size_t(i)] = uint8_t(hi * 16 + lo);
    }
    TWPLabelDefRec r = TWPLabelDefRec::FromBytes(bytes);
    // A grid without columns or rows, or a length that is no number, would
    // break the page layout later (division by the count): keep the
    // geometry we have.
    if (r.ColumnCount == 0 || r.RowCount == 0) return;
    // The definition keeps its own unit and the incoming lengths are converted to it: a 21 cm
    // sheet read into a definition in inches becomes about 8.27.
    if (r.UnitIsInch != F.UnitIsInch) {
        const bool toInch = F.UnitIsInch != 0;
        for (float* len : Lengths(r))
            *len = toInch ? *len / kCmPerInch : *len * kCmPerInch;
        r.UnitIsInch = F.UnitIsInch;
    }
    // Checked after the conversion, which can overflow a huge length.
    for (float* len : Lengths(r))
        if (!std::isfinite(*len)) return;
    // The only place where the new geometry takes effect; each earlier return leaves F as it was.
    F = r;
    Changed();
}

void TWPLabelDef::Clear() {
    FStartNr = 0;
    // Horizontal and Vertical may keep their values: with one column and one row they are
    // multiplied by zero.
    F.ColumnCount = 1;
    F.RowCount = 1;
    F.Left = F.Right = F.Top = F.Bottom = 0;
    F.Padding = 0;
    if (FOwner && FOwner->Header()) {
        const double factor = F.UnitIsInch ? 1.0 : double(kCmPerInch);
        // Page sizes are in twips, 1440 to the inch: 11906 / 1440 * 2.54 is about 21 cm. Without a
        // header, or with a size of 0, the old sheet size stays.
        const double w = FOwner->Header()->PageWidth() / 1440.0 * factor;
        const double h = FOwner->Header()->PageHeight() / 1440.0 * factor;
        if (w > 0) F.SheetWidth = float(w);
        if (h > 0) F.SheetHeight = float(h);
    }
}

void TWPLabelDef::Assign(const TWPLabelDef* Source) {
    if (!Source || Source == this) return;
    // Going through the text copies name and geometry only, and converts lengths when the two
    // definitions use different units.
    SetAsText(Source->AsText());
}

} // namespace verbora
