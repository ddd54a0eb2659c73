/*
 * Reads and writes the character attributes at a cursor as plain numbers. Each access asks the
 * cursor anew for its current attribute interface, so no attribute is cached here and a moved
 * cursor takes effect at once. Without a cursor or interface, reads give 0 or an empty string and
 * writes do nothing. Tag and IsObject bypass that interface and go to the active paragraph at the
 * active position.
 */
#include "engine/document/attr_emulator.h"

#include "engine/document/caret_attr_interface.h"
#include "engine/document/data_cursor.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include <cmath>
#include <limits>

namespace verbora {

TWPAbstractCharAttrInterface* TWPTAttrEmulator::Ex() const {
    return FCursor ? FCursor->CurrentCharAttr() : nullptr;
}

// A refused read and a stored 0 look the same to the caller: both give 0.
int32_t TWPTAttrEmulator::Read(uint8_t code) const {
    int32_t value = 0;
    if (TWPAbstractCharAttrInterface* ex = Ex(); ex && ex->GetIntValue(code, value)) return value;
    return 0;
}

int32_t TWPTAttrEmulator::Font() const {
    return Read(WPAT_CharFont);
}
void TWPTAttrEmulator::SetFont(int32_t value) {
    if (TWPAbstractCharAttrInterface* ex = Ex()) ex->SetFont(value);
}

QString TWPTAttrEmulator::FontName() const {
    QString value;
    if (TWPAbstractCharAttrInterface* ex = Ex(); ex && ex->GetFontName(value)) return value;
    return QString();
}
void TWPTAttrEmulator::SetFontName(const QString& value) {
    if (TWPAbstractCharAttrInterface* ex = Ex()) ex->SetFontName(value);
}

int32_t TWPTAttrEmulator::CharSet() const {
    return Read(WPAT_CharCharset);
}
void TWPTAttrEmulator::SetCharSet(int32_t value) {
    if (TWPAbstractCharAttrInterface* ex = Ex()) ex->SetFontCharSet(value);
}

// Rounds halves away from zero, so 10.5 points reads as 11. Writing that number back changes the
// size; Attr keeps the fraction.
int32_t TWPTAttrEmulator::Size() const {
    float value = 0;
    if (TWPAbstractCharAttrInterface* ex = Ex(); ex && ex->GetFontSize(value))
        return int32_t(std::lround(value));
    return 0;
}
void TWPTAttrEmulator::SetSize(int32_t value) {
    if (TWPAbstractCharAttrInterface* ex = Ex()) ex->SetFontSize(float(value));
}

int32_t TWPTAttrEmulator::Color() const {
    return Read(WPAT_CharColor);
}
void TWPTAttrEmulator::SetColor(int32_t value) {
    if (TWPAbstractCharAttrInterface* ex = Ex()) ex->SetColorNr(value);
}

int32_t TWPTAttrEmulator::BGColor() const {
    return Read(WPAT_CharBGColor);
}
void TWPTAttrEmulator::SetBGColor(int32_t value) {
    if (TWPAbstractCharAttrInterface* ex = Ex()) ex->SetBGColorNr(value);
}

uint16_t TWPTAttrEmulator::Style() const {
    WrtStyle value;
    if (TWPAbstractCharAttrInterface* ex = Ex(); ex && ex->GetStyles(value))
        return uint16_t(value.bits());
    return 0;
}
void TWPTAttrEmulator::SetStyle(uint16_t value) {
    if (TWPAbstractCharAttrInterface* ex = Ex()) ex->SetStyles(WrtStyle::fromBits(value));
}

// Also false when the styles cannot be read, as Style then gives no bits.
bool TWPTAttrEmulator::HasStyle(TOneWrtStyle style) const {
    return WrtStyle::fromBits(Style()).contains(style);
}
void TWPTAttrEmulator::IncludeStyle(TOneWrtStyle style) {
    if (TWPAbstractCharAttrInterface* ex = Ex()) ex->IncludeStyle(style);
}
void TWPTAttrEmulator::ExcludeStyle(TOneWrtStyle style) {
    if (TWPAbstractCharAttrInterface* ex = Ex()) ex->ExcludeStyle(style);
}

// A stored kind wins over the style bit. The bit alone reads as 1, so kind 3 with the bit gives 3
// and the bit without a kind gives 1.
int32_t TWPTAttrEmulator::UnderlineMode() const {
    const int32_t mode = Read(WPAT_UnderlineMode);
    if (mode != 0) return mode;
    return HasStyle(afsUnderline) ? 1 : 0;
}

void TWPTAttrEmulator::SetUnderlineMode(int32_t value) {
    TWPAbstractCharAttrInterface* ex = Ex();
    if (!ex) return;
    if (value == 0 || value == 1) {
        // None and plain live in the style bit alone. A kind left behind would win in
        // UnderlineMode: going from 3 to 1 without this removal would still read 3.
        ex->DelIntValue(WPAT_UnderlineMode);
        if (value == 0)
            ex->ExcludeStyle(afsUnderline);
        else
            ex->IncludeStyle(afsUnderline);
        return;
    }
    ex->SetUnderlineMode(value);
    // Sets the bit as well, so that HasStyle(afsUnderline) holds for the special kinds too.
    ex->IncludeStyle(afsUnderline);
}

// The position must lie on a character: with a CharCount of 5, positions 0 to 4 are read and a
// caret at 5, behind the text, gives 0.
int32_t TWPTAttrEmulator::Tag() const {
    if (!FCursor) return 0;
    TParagraph* par = FCursor->active_paragraph;
    const int32_t pos = FCursor->active_posinpar;
    if (!par || pos < 0 || pos >= par->CharCount) return 0;
    return par->GetObjectIndex(pos);
}

void TWPTAttrEmulator::SetTag(int32_t value) {
    if (!FCursor) return;
    TParagraph* par = FCursor->active_paragraph;
    const int32_t pos = FCursor->active_posinpar;
    // The paragraph keeps 16-bit object indexes: a wider value would land
    // on another object.
    if (!par || pos < 0 || pos >= par->CharCount || value < 0 ||
        value > std::numeric_limits<uint16_t>::max())
        return;
    // The range check above makes this cast lossless: 65535 still fits, while 65536 would wrap to
    // 0.
    par->SetObjectIndex(pos, uint16_t(value));
}

TWPTAttrEmulator::TAttr TWPTAttrEmulator::Attr() const {
    TAttr a;
    a.Style = Style();
    a.Color = Color();
    a.BGColor = BGColor();
    a.Font = Font();
    a.CharSet = CharSet();
    // Read from the interface and not through Size, which would round 10.5 to 11.
    float size = 0;
    if (TWPAbstractCharAttrInterface* ex = Ex(); ex && ex->GetFontSize(size)) a.Size = size;
    a.Tag = Tag();
    return a;
}

// Writes the fields of the record except Tag, which only SetTag changes, and leaves the underline
// kind as it is.
void TWPTAttrEmulator::SetAttr(const TAttr& value) {
    TWPAbstractCharAttrInterface* ex = Ex();
    if (!ex) return;
    ex->BeginUpdate();
    ex->SetFont(value.Font);
    // Attr gives 0 also when no charset could be read, so 0 is not written.
    if (value.CharSet != 0) ex->SetFontCharSet(value.CharSet);
    ex->SetFontSize(value.Size);
    ex->SetStyles(WrtStyle::fromBits(value.Style));
    ex->SetColorNr(value.Color);
    ex->SetBGColorNr(value.BGColor);
    ex->EndUpdate();
}

TWPTextObj* TWPTAttrEmulator::Object() const {
    return FCursor ? FCursor->ObjAtCP() : nullptr;
}

bool TWPTAttrEmulator::IsObject() const {
    if (!FCursor || !FCursor->active_paragraph) return false;
    return FCursor->active_paragraph->IsCharObject(FCursor->active_posinpar);
}

// BeginUpdate and EndUpdate each look up the interface, so a pair balances only while the cursor
// returns the same one.
void TWPTAttrEmulator::BeginUpdate() {
    if (TWPAbstractCharAttrInterface* ex = Ex()) ex->BeginUpdate();
}
void TWPTAttrEmulator::EndUpdate() {
    if (TWPAbstractCharAttrInterface* ex = Ex()) ex->EndUpdate();
}

} // namespace verbora
