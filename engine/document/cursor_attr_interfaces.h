#pragma once
// The attribute interfaces a cursor owns: the character at the caret, the
// selected text, and the attributes for newly typed text; and the one for
// the text the finder found last.
#include "engine/document/caret_attr_interface.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/char_attr_interface.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

class TParagraph;
class TWPRTFDataCursor;
class TWPTextStyle;

// The character at the caret: TWPCursorCharAttrInterface.

// The selected text of a cursor. Reading gives the values common to the
// whole selection (the caret's character without a selection); writing
// collects a change list that the cursor applies to every selected
// paragraph and character, recorded for undo (ApplyChangesRec). Changes
// inside a BeginUpdate/EndUpdate bracket are applied once, at its end.
class TWPSelectedTextAttrInterface : public TWPAbstractCharParAttrInterface {
public:
    explicit TWPSelectedTextAttrInterface(TWPRTFDataCursor* Cursor);
    ~TWPSelectedTextAttrInterface() override;

    TWPRTFProps* RTFProps() const override;
    bool ReadAttributes(bool Force) override;
    bool GetIntValue(int Index, int32_t& Value) override;
    void SetIntValue(int Index, int32_t Value) override;
    void DelIntValue(int Index) override;
    void Clear() override;
    void BeginUpdate() override;
    bool EndUpdate() override;
    void SetCharStyles(int32_t WPSTY_mask, int32_t WPSTY_on) override;
    void IncludeStyle(TOneWrtStyle Element) override;
    void ExcludeStyle(TOneWrtStyle Element) override;
    void IncludeStyles(WrtStyle Elements) override;
    void ExcludeStyles(WrtStyle Elements) override;
    void ASet(uint8_t WPAT_Code, int32_t Value) override;
    bool AGet(uint8_t WPAT_Code, int32_t& Value) override;
    uint32_t CharAttr() override;
    void SetCharAttr(uint32_t value) override;

    // Paragraph operations.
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
    int32_t GetStyle() override { return FStyleNr; }

    virtual void ToggleCharstyle(int32_t WPSTY_code);
    virtual bool AGetInherited(uint8_t WPAT_Code, int32_t& Value);
    // The tab stops that are not common to every read paragraph.
    virtual int TabstopDiffCount();
    virtual bool TabstopDiffGet(int nr, int32_t& Value, TTabKind& Kind, TTabFill& FillMode,
                                int32_t& FillColor);

    void SetCAFSStyle(uint32_t AddStyle, uint32_t DelStyle);
    void ClearAttr(bool ParAttr, bool CharAttr);
    void ClearAttrOverride();
    void AutoIndentFirst(int32_t DefaultValue);
    void SetNumberIndent();
    void IncIndent();
    void DecIndent();
    void IncNumberingLevel();
    void DecNumberingLevel();
    void SelParSetWPSS(const QString& WPCSS);
    // Applies what was collected so far, even inside a bracket; the list
    // stays, so a later Apply applies it all again.
    void Apply();

    bool NeedReadAttributes() const { return FNeedReadCA; }
    void SetNeedReadAttributes(bool value) { FNeedReadCA = value; }
    const std::vector<TWPTextStyleApplyRec>& ChangeList() const { return StyleChanges; }

    // The common values must be read again.
    bool FNeedReadCA = true;
    // Applying changes does not send the reformat messages.
    bool FReformatNotRequired = false;
    // Codes taken from the first character run.
    uint32_t ca_locked = 0;

protected:
    // Applies the change list to the subject.
    virtual void ApplyChangeList();
    // The list is handed over (or waits for the end of the bracket).
    void Flush();
    void AddEntry(TWPTextStyleApplyRecOp Op, int32_t A, uint32_t B, int32_t C);
    void MergeParagraph(TParagraph* p);
    void ReadRun(TParagraph* p, uint32_t index);
    // Resets the read state before a read.
    void StartRead();

    TWPRTFDataCursor* FAssignedCursor;
    TParagraph* FDoCharAttrCallbackLastCheckedPar = nullptr;
    std::unique_ptr<TWPTextStyle> FSelectedTabArray;
    int32_t FLocked = 0;
    bool FApplyMode = false;
    bool FGetFirstAttr = true;
    bool FAddAllDiffTabs = false;
    TWPCharAttr ca;
    std::unique_ptr<TWPTextStyle> sty;
    int32_t FStyleNr = 0;
    bool FMergedAny = false;
    bool FBaseStyleIsDifferent = false;
    TWPCharAttr FUpdateCA;
    int32_t AddStyles = 0;
    int32_t DelStyles = 0;
    std::vector<TWPTextStyleApplyRec> StyleChanges;
};

// The text the finder found last, read and changed like the selection
// (character values only).
class TWPFoundTextAttrInterface : public TWPSelectedTextAttrInterface {
public:
    using TWPSelectedTextAttrInterface::TWPSelectedTextAttrInterface;
    bool ReadAttributes(bool Force) override;

protected:
    void ApplyChangeList() override;

private:
    bool FoundRange(TParagraph*& sp, int32_t& ss, TParagraph*& ep, int32_t& ee) const;
};

// The attributes for the next typed text: the document's default
// attributes and the cursor's paragraph.
class TWPCurrentWritingmodeAttrInterface : public TWPSelectedTextAttrInterface {
public:
    using TWPSelectedTextAttrInterface::TWPSelectedTextAttrInterface;

    uint32_t CharAttr() override;
    void SetCharAttr(uint32_t value) override;
    bool ReadAttributes(bool Force) override;
    void Clear() override;
    void ToggleCharstyle(int32_t WPSTY_code) override;
    bool AGetInherited(uint8_t WPAT_Code, int32_t& Value) override;
    int TabstopDiffCount() override { return 0; }
    bool TabstopDiffGet(int nr, int32_t& Value, TTabKind& Kind, TTabFill& FillMode,
                        int32_t& FillColor) override {
        (void)nr, (void)Value, (void)Kind, (void)FillMode, (void)FillColor;
        return false;
    }
    void LockBorder() { ++FLockBorder; }
    void UnlockBorder() {
        if (FLockBorder > 0) --FLockBorder;
    }
    int32_t FLockBorder = 0;

protected:
    void ApplyChangeList() override;
};

} // namespace verbora
