#pragma once
// Reads and writes the attributes at a cursor the way old scripting code
// expects: fonts and colours as table indexes, the size in whole points.
#include "engine/model/char_attr_interface.h"

#include <QString>

#include <cstdint>

namespace verbora {

class TWPRTFDataCursor;
class TWPTextObj;

class TWPTAttrEmulator {
public:
    // The packed attribute record: colours and font are table indexes.
#pragma pack(push, 1)
    struct TAttr {
        uint16_t Style = 0;
        int32_t Color = 0;
        int32_t BGColor = 0;
        int32_t Font = 0;
        int32_t CharSet = 0;
        float Size = 0; // points
        int32_t Tag = 0;
    };
#pragma pack(pop)

    // `cursor` is not owned and may be null (every read is then 0).
    explicit TWPTAttrEmulator(TWPRTFDataCursor* cursor) : FCursor(cursor) {}

    // The cursor's attribute interface for the character at the caret.
    TWPAbstractCharAttrInterface* Ex() const;

    int32_t Font() const;
    void SetFont(int32_t value);
    QString FontName() const;
    void SetFontName(const QString& value);
    int32_t CharSet() const;
    void SetCharSet(int32_t value);
    // Whole points, rounded.
    int32_t Size() const;
    void SetSize(int32_t value);
    int32_t Color() const;
    void SetColor(int32_t value);
    int32_t BGColor() const;
    void SetBGColor(int32_t value);
    uint16_t Style() const;
    void SetStyle(uint16_t value);
    // 0 none, 1 plain underline (the style bit), other values the kind.
    int32_t UnderlineMode() const;
    void SetUnderlineMode(int32_t value);
    // The text-object index of the character at the caret.
    int32_t Tag() const;
    void SetTag(int32_t value);
    TAttr Attr() const;
    void SetAttr(const TAttr& value);
    TWPTextObj* Object() const;
    bool IsObject() const;

    void BeginUpdate();
    void EndUpdate();
    void IncludeStyle(TOneWrtStyle style);
    void ExcludeStyle(TOneWrtStyle style);
    bool HasStyle(TOneWrtStyle style) const;

private:
    int32_t Read(uint8_t code) const;

    TWPRTFDataCursor* FCursor = nullptr;
};

} // namespace verbora
