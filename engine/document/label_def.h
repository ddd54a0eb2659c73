#pragma once
// TWPLabelDef: the label-sheet definition of a document. While it is active
// every formatted page is a sheet of equal labels and the text flows label
// by label through the grid. The geometry has a one-line text form: the
// sheet's name, "=", and the 40-byte record as 80 hexadecimal digits.
#include <QString>
#include <array>
#include <cstdint>

namespace verbora {

class TWPRTFDataCollectionBase;

// The geometry; lengths in inches or centimetres (UnitIsInch).
struct TWPLabelDefRec {
    uint8_t ColumnCount = 3;
    uint8_t RowCount = 6;
    uint8_t UnitIsInch = 0;
    uint8_t Reserved = 0;
    float Left = 0.5f;
    float Right = 0.5f;
    float Top = 1.5f;
    float Bottom = 1.5f;
    float Horizontal = 0;
    float Vertical = 0;
    float SheetWidth = 21.0f;
    float SheetHeight = 29.7f;
    float Padding = 0.4f;

    static constexpr int ByteSize = 40;
    // The record as stored in the text form: the four bytes, then the nine
    // lengths as little-endian single-precision numbers.
    std::array<uint8_t, ByteSize> ToBytes() const;
    static TWPLabelDefRec FromBytes(const std::array<uint8_t, ByteSize>& bytes);
};

inline constexpr char WPLabelDefDefaultName[] = "2x6 - Din A4";

class TWPLabelDef {
public:
    explicit TWPLabelDef(TWPRTFDataCollectionBase* Owner = nullptr);
    TWPLabelDef(const TWPLabelDef&) = delete;
    TWPLabelDef& operator=(const TWPLabelDef&) = delete;

    TWPRTFDataCollectionBase* Owner() const { return FOwner; }

    bool Active() const { return FActive; }
    void SetActive(bool value);
    // Labels left empty at the start of the first page.
    int32_t StartNr() const { return FStartNr; }
    void SetStartNr(int32_t value);
    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& value);

    int32_t ColumnCount() const { return F.ColumnCount; }
    void SetColumnCount(int32_t value);
    int32_t RowCount() const { return F.RowCount; }
    void SetRowCount(int32_t value);
    bool UnitIsInch() const { return F.UnitIsInch != 0; }
    // Does not convert the lengths.
    void SetUnitIsInch(bool value);

    float Left() const { return F.Left; }
    float Right() const { return F.Right; }
    float Top() const { return F.Top; }
    float Bottom() const { return F.Bottom; }
    float Horizontal() const { return F.Horizontal; }
    float Vertical() const { return F.Vertical; }
    float Padding() const { return F.Padding; }
    float SheetWidth() const { return F.SheetWidth; }
    float SheetHeight() const { return F.SheetHeight; }
    // Negative lengths are ignored.
    void SetLeft(float value) { SetLength(F.Left, value); }
    void SetRight(float value) { SetLength(F.Right, value); }
    void SetTop(float value) { SetLength(F.Top, value); }
    void SetBottom(float value) { SetLength(F.Bottom, value); }
    void SetHorizontal(float value) { SetLength(F.Horizontal, value); }
    void SetVertical(float value) { SetLength(F.Vertical, value); }
    void SetPadding(float value) { SetLength(F.Padding, value); }
    // Sizes of 0 and below are ignored.
    void SetSheetWidth(float value);
    void SetSheetHeight(float value);

    // The outer size of one label (text area plus padding). Setting it
    // fits as many labels as the sheet holds and spreads the rest as gaps;
    // these two setters do not notify.
    float LabelWidth() const;
    void SetLabelWidth(float w);
    float LabelHeight() const;
    void SetLabelHeight(float h);

    QString AsText() const;
    void SetAsText(const QString& value);

    // One label covering the document's page, without margins.
    void Clear();
    void Assign(const TWPLabelDef* Source);

    const TWPLabelDefRec& Rec() const { return F; }

private:
    void SetLength(float& field, float value);
    // Reformats the document while the definition is in use.
    void Changed();

    TWPRTFDataCollectionBase* FOwner = nullptr;
    bool FActive = false;
    int32_t FStartNr = 0;
    QString FName;
    QString FCaption;
    TWPLabelDefRec F;
};

} // namespace verbora
