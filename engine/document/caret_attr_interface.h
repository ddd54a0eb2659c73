#pragma once
// The attribute interface of one character position: normally the caret of
// a cursor, or an explicit paragraph and position. Its paragraph operations
// act on the paragraph there, or on the table cell around the caret.
#include "engine/model/char_attr_interface.h"
#include "engine/model/undo_types.h"

#include <cstdint>

namespace verbora {

class TParagraph;
class TWPRTFDataCursor;
class TWPTextObj;

class TWPCursorCharAttrInterface : public TWPAbstractCharParAttrInterface {
public:
    explicit TWPCursorCharAttrInterface(TWPRTFDataCursor* Cursor, int32_t posinpar = 0,
                                        TParagraph* WorkPar = nullptr);

    // Rebinds cursor, explicit paragraph (nullptr: the caret) and position.
    void SetPos(TWPRTFDataCursor* Cursor, TParagraph* WorkPar, int32_t posinpar);
    void SetWorkPar(TParagraph* par, int32_t pos) { SetPos(FCursor, par, pos); }

    bool IsObject();
    TWPTextObj* GetObject();

    // The attribute word at the position (0 outside the text).
    uint32_t CharAttr() override;
    void SetCharAttr(uint32_t value) override;
    TWPRTFProps* RTFProps() const override;
    bool GetIntValue(int Index, int32_t& Value) override;
    void SetIntValue(int Index, int32_t Value) override;
    void DelIntValue(int Index) override;
    void Clear() override;
    using TWPAbstractCharAttrInterface::Clear;
    void BeginUpdate() override;
    bool EndUpdate() override;
    void SetCharStyles(int32_t WPSTY_mask, int32_t WPSTY_on) override;
    void ASet(uint8_t WPAT_Code, int32_t Value) override;
    bool AGet(uint8_t WPAT_Code, int32_t& Value) override;

    bool AGetBaseStyle(int32_t& StyleNr) override;
    void ASetBaseStyle(int32_t StyleNr) override;
    void AInc(uint8_t WPAT_Code, int32_t Offset, int32_t MinValue) override;
    void ASetColor(uint8_t WPAT_Code, TColor Value) override;
    void ASetAdd(uint8_t WPAT_Code, uint32_t Value) override;
    void ASetDel(uint8_t WPAT_Code, uint32_t Value) override;
    void ASetNeutral(uint8_t WPAT_Code, int32_t Value) override;
    void ADel(uint8_t WPAT_Code) override;
    int TabstopCount() override;
    bool TabstopGet(int nr, int32_t& Value, TTabKind& Kind, TTabFill& FillMode,
                    int32_t& FillColor) override;
    bool TabstopAdd(int32_t Value, TTabKind Kind, TTabFill Fill, int32_t ColorNr) override;
    bool TabstopDelete(int32_t Value) override;
    void TabstopMove(int32_t OldValue, int32_t NewValue) override;
    void TabstopClear() override;
    void SetStyle(int32_t ParStyleNr, bool ClearParStyles, bool ClearCharStyles) override;
    int32_t GetStyle() override;

    int32_t UpdateDepth() const { return FLocked; }

private:
    // The paragraph of the character and the position in it.
    TParagraph* CharPar() const;
    int32_t CharPos() const;
    // The paragraph that paragraph operations change.
    TParagraph* TargetPar() const;
    // Whether the position names a character of the paragraph.
    static bool InsideText(const TParagraph* par, int32_t pos);
    // The record of the character (the paragraph's stored record when it
    // has no characters); false for a word whose index is not stored.
    bool ReadRecord(TWPCharAttr& ca) const;
    // Loads the record into FUpdateCA on the first change.
    void LoadUpdateCA();
    // Writes FUpdateCA to the character (or the empty paragraph) keeping the
    // character's flag byte; false when there is nowhere to write.
    bool StoreUpdateCA(TWPUndoType undoType);
    void RecordUndo(TParagraph* par, TWPUndoType Typ);
    void Changed(TParagraph* par, bool mustInit);

    TWPRTFDataCursor* FCursor = nullptr;
    int32_t FLocked = 0;
    bool FReadCA = false;
    TWPCharAttr FUpdateCA;
    TParagraph* FWorkPar = nullptr;
    int32_t FWorkPos = 0;
};

} // namespace verbora
