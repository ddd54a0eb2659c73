#pragma once
// TWPCustomRTFControl: what an engine needs of an editor window control.
// The window itself is a widget of the editor layer; it also derives from
// this class, through which an engine finds the document and the engine of
// another control it was linked to.
#include <cstdint>

namespace verbora {

class TWPRTFDataCollectionBase;
class TWPRTFEngineBasis;

// What happens to a linked edit control's document.
enum TWPEditBoxLinkMsg : uint8_t {
    wpBeforeClear,
    wpAfterClear,
    wpBeforeLoad,
    wpAfterLoad,
    wpBeforeSave,
    wpAfterSave,
    wpAfterGetFocus,
    wpAfterLoaded,
};

class TWPCustomRTFControl {
public:
    virtual ~TWPCustomRTFControl() = default;

    // The control's document.
    virtual TWPRTFDataCollectionBase* GetRTData() = 0;
    // The control's engine; a control without one answers nullptr.
    virtual TWPRTFEngineBasis* GetRTFEngine() { return nullptr; }
    virtual void DoUpdateState(TWPEditBoxLinkMsg State) = 0;
    // Drag and drop of objects: -1 and nullptr mean nothing is dragged.
    virtual int32_t _GetDragObjectType() { return -1; }
    virtual void* _GetDragObjectData() { return nullptr; }
    virtual void _BeforeChangeTopLeftOffset(int32_t offset_top, int32_t offset_left) {
        (void)offset_top, (void)offset_left;
    }

    bool AllowMultiView() const { return FAllowMultiView; }
    void SetAllowMultiView(bool value) { FAllowMultiView = value; }
    void* CurrentPageHoverLink() const { return FCurrentPageHoverLink; }
    void SetCurrentPageHoverLink(void* link) { FCurrentPageHoverLink = link; }

private:
    bool FAllowMultiView = false;
    void* FCurrentPageHoverLink = nullptr;
};

} // namespace verbora
