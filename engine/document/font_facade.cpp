#include "engine/document/font_facade.h"

#include "engine/document/document_collection.h"
#include "engine/model/default_font.h"

#include <cmath>

namespace verbora {

namespace {
constexpr float kDefaultFontSizePt = 11.0f;
// The platform font styles are the low four style bits.
constexpr uint16_t kFontStyleBits = 0x000F;
} // namespace

TWPFont::TWPFont(TWPRTFDataCollectionBase* parent) : FParent(parent) {
    // The stored values only; the document keeps its own defaults until a
    // property is set or Apply is called.
    FCharset = -1;
    FName = QLatin1String(WPDefaultFontName);
    FSize = kDefaultFontSizePt;
}

TWPAbstractCharAttrInterface* TWPFont::Target() const {
    if (!FParent || !FParent->RTFProps()) return nullptr;
    return FParent->DefaultAttr();
}

QString TWPFont::Name() const {
    QString value;
    if (TWPAbstractCharAttrInterface* t = Target(); t && t->GetFontName(value)) return value;
    return FName;
}

void TWPFont::SetName(const QString& value) {
    FName = value;
    if (TWPAbstractCharAttrInterface* t = Target()) t->SetFontName(value);
}

float TWPFont::Size() const {
    float value = 0;
    if (TWPAbstractCharAttrInterface* t = Target(); t && t->GetFontSize(value)) return value;
    return FSize;
}

void TWPFont::SetSize(float value) {
    FSize = value;
    if (TWPAbstractCharAttrInterface* t = Target()) t->SetFontSize(value);
}

TColor TWPFont::Color() const {
    TColor value = 0;
    if (TWPAbstractCharAttrInterface* t = Target(); t && t->GetColor(value)) return value;
    return FColor;
}

void TWPFont::SetColor(TColor value) {
    FColor = value;
    if (TWPAbstractCharAttrInterface* t = Target()) t->SetColor(value);
}

TColor TWPFont::BKColor() const {
    TColor value = 0;
    if (TWPAbstractCharAttrInterface* t = Target(); t && t->GetBGColor(value)) return value;
    return FBKColor;
}

void TWPFont::SetBKColor(TColor value) {
    FBKColor = value;
    if (TWPAbstractCharAttrInterface* t = Target()) t->SetBGColor(value);
}

uint16_t TWPFont::Style() const {
    WrtStyle value;
    if (TWPAbstractCharAttrInterface* t = Target(); t && t->GetStyles(value))
        return uint16_t(value.bits());
    return FStyle;
}

void TWPFont::SetStyle(uint16_t value) {
    FStyle = value;
    if (TWPAbstractCharAttrInterface* t = Target()) t->SetStyles(WrtStyle::fromBits(value));
}

void TWPFont::Clear() {
    FCharset = -1;
    SetName(QLatin1String(WPDefaultFontName));
    SetSize(kDefaultFontSizePt);
    SetBKColor(clNoColor);
    SetColor(clNoColor);
    SetStyle(0);
}

void TWPFont::Apply() {
    TWPAbstractCharAttrInterface* t = Target();
    if (!t) return;
    t->SetFontName(FName);
    t->SetFontSize(FSize);
    t->SetColor(FColor);
    t->SetBGColor(FBKColor);
    t->SetStyles(WrtStyle::fromBits(FStyle));
}

void TWPFont::Assign(const TWPFont& source) {
    if (&source != this) source.AssignTo(*this);
}

void TWPFont::Assign(const TWPFontDescription& source) {
    SetBKColor(clNoColor);
    SetColor(source.Color);
    SetName(source.Name);
    SetStyle(uint16_t(source.Style.bits() & kFontStyleBits));
    SetSize(float(source.Size));
    FUseBKColor = false;
}

void TWPFont::AssignTo(TWPAbstractCharAttrInterface* dest) const {
    if (!dest) return;
    dest->Clear();
    dest->SetStyles(WrtStyle::fromBits(Style()));
    const TColor background = BKColor();
    if (FUseBKColor && background != clNoColor) dest->SetBGColor(background);
    const float size = Size();
    if (size > 0) dest->SetFontSize(size);
    const QString name = Name();
    if (!name.isEmpty()) dest->SetFontName(name);
    const TColor color = Color();
    if (color != clNoColor) dest->SetColor(color);
}

void TWPFont::AssignTo(TWPFont& dest) const {
    // Read everything first: dest may share the parent with this font.
    const QString name = Name();
    const float size = Size();
    const TColor color = Color(), background = BKColor();
    const uint16_t style = Style();
    dest.FUseBKColor = FUseBKColor;
    dest.SetName(name);
    dest.SetSize(size);
    dest.SetColor(color);
    dest.SetBKColor(background);
    dest.SetStyle(style);
}

void TWPFont::AssignTo(TWPFontDescription& dest) const {
    dest.Name = Name();
    dest.Color = Color();
    dest.Style = TWPFontStyles::fromBits(Style() & kFontStyleBits);
    dest.Size = int32_t(std::lround(Size()));
}

} // namespace verbora
