#pragma once
// A font-like view of a document's default character attributes: what a
// property page or a script sets as "the font" of a new document goes
// straight into the document's default attribute interface.
#include "engine/model/char_attr_interface.h"
#include "engine/model/wp_types.h"

#include <QString>

#include <cstdint>

namespace verbora {

class TWPRTFDataCollectionBase;

class TWPFont {
public:
    // `parent` (not owned) may be null: the font then only keeps its values.
    explicit TWPFont(TWPRTFDataCollectionBase* parent = nullptr);

    QString Name() const;
    void SetName(const QString& value);
    // Points.
    float Size() const;
    void SetSize(float value);
    TColor Color() const;
    void SetColor(TColor value);
    TColor BKColor() const;
    void SetBKColor(TColor value);
    // The 16 style bits of the attribute codes (bold = bit 0, ...).
    uint16_t Style() const;
    void SetStyle(uint16_t value);

    bool UseBKColor() const { return FUseBKColor; }
    void SetUseBKColor(bool value) { FUseBKColor = value; }
    int32_t Charset() const { return FCharset; }
    bool Active() const { return FActive; }
    void SetActive(bool value) { FActive = value; }
    TWPRTFDataCollectionBase* Parent() const { return FParent; }

    // "Arial", 11 pt, no colours, no style, character set undefined (-1).
    void Clear();
    // Sends every stored value to the parent's default attributes again.
    void Apply();
    void Assign(const TWPFont& source);
    // From a platform font description: colour, name, style, size; no
    // background.
    void Assign(const TWPFontDescription& source);
    // Replaces the interface's attributes by this font.
    void AssignTo(TWPAbstractCharAttrInterface* dest) const;
    void AssignTo(TWPFont& dest) const;
    void AssignTo(TWPFontDescription& dest) const;

private:
    // The parent's default attributes when it has format tables.
    TWPAbstractCharAttrInterface* Target() const;

    TColor FColor = clNoColor;
    TColor FBKColor = clNoColor;
    float FSize = 0;
    QString FName;
    uint16_t FStyle = 0;
    bool FUseBKColor = false;
    TWPRTFDataCollectionBase* FParent = nullptr;
    bool FActive = false;
    int32_t FCharset = -1;
};

} // namespace verbora
