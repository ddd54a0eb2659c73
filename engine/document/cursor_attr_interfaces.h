#pragma once
// The attribute interfaces a cursor owns: the character at the caret, the
// selected text, and the attributes for newly typed text.
#include "engine/document/cursor_attr_interface.h"
#include "engine/model/char_attr_interface.h"

#include <cstdint>
#include <vector>

namespace verbora {

class TParagraph;
class TWPRTFDataCursor;

// The character at the caret: TWPCursorCharAttrInterface.

// The selected text of a cursor (the caret's character without selection).
// Reading gives the values common to every selected character; writing
// changes every selected character, recorded for undo.
class TWPSelectedTextAttrInterface : public TWPAbstractCharParAttrInterface {
public:
    explicit TWPSelectedTextAttrInterface(TWPRTFDataCursor* Cursor) : FAssignedCursor(Cursor) {}

    TWPRTFProps* RTFProps() const override;
    bool ReadAttributes(bool Force) override;
    bool GetIntValue(int Index, int32_t& Value) override;
    void SetIntValue(int Index, int32_t Value) override;
    void DelIntValue(int Index) override { SetIntValue(Index, -1); }
    void Clear() override;
    void BeginUpdate() override;
    bool EndUpdate() override;
    void SetCharStyles(int32_t WPSTY_mask, int32_t WPSTY_on) override;

    bool NeedReadAttributes() const { return FNeedReadCA; }
    void SetNeedReadAttributes(bool value) { FNeedReadCA = value; }

    // The common values must be read again.
    bool FNeedReadCA = true;

protected:
    struct Change {
        bool styles;
        int code;
        int32_t a, b;
    };
    // Applies the collected changes to the subject.
    virtual void ApplyChangeList();
    TWPRTFDataCursor* FAssignedCursor;
    int32_t FLocked = 0;
    TWPCharAttr ca;
    std::vector<Change> StyleChanges;

private:
    void AddChange(const Change& c);
};

// The attributes for the next typed text: the document's default attributes.
class TWPCurrentWritingmodeAttrInterface : public TWPSelectedTextAttrInterface {
public:
    using TWPSelectedTextAttrInterface::TWPSelectedTextAttrInterface;

    uint32_t CharAttr() override;
    void SetCharAttr(uint32_t value) override;
    bool ReadAttributes(bool Force) override;
    void Clear() override;
    void LockBorder() { ++FLockBorder; }
    void UnlockBorder() {
        if (FLockBorder > 0) --FLockBorder;
    }
    int32_t FLockBorder = 0;

protected:
    void ApplyChangeList() override;
};

} // namespace verbora
