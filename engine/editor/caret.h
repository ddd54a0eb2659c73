#pragma once
// TWPCaret: the text cursor of one editor window. The window draws it in
// its paint event from the rectangle kept here; the caret itself only
// decides whether it shows and where. Blinking is not done yet: an active
// caret is drawn solid.
#include <cstdint>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TWPCustomRtfEdit;
class TWPRTFEnginePaint;

// The narrowest caret and the lowest one after a change of height.
inline constexpr int32_t WPCaretMinWidth = 3;
inline constexpr int32_t WPCaretMinHeight = 4;
// The system's blink time in milliseconds, 0xFFFF when blinking is off;
// read at the editor window unit's start-up.
int32_t& WPSavedCaretBlinkTime();
// The blink state the editors last asked for.
bool& WPCaretBlinkState();

class TWPCaret {
public:
    TWPCaret(TWPCustomRtfEdit* ParentControl, TWPRTFEnginePaint* Memo);

    bool active() const { return FSactive; }
    // True creates the caret and shows it when the editor has the focus
    // (or always shows its caret) unless text is selected; false hides it.
    void SetActive(bool value);
    bool blink() const { return FSblink; }
    void SetBlink(bool value);
    bool Visible() const { return FSvisible; }
    void SetVisible(bool value) { FSvisible = value; }
    bool Disabled() const { return FSDisabled; }
    void SetDisabled(bool value);
    // Moves the caret to the cursor position the engine computes.
    void UpdatePos();
    // Draws the caret where it stands when it is shown.
    void Paint(kesto::platform::Canvas* canvas) const;

    int32_t X() const { return FSx; }
    int32_t Y() const { return FSy; }
    int32_t Width() const { return FSw; }
    int32_t Height() const { return FSh; }
    bool Created() const { return created; }
    bool Updated() const { return FUpdated; }
    // Forgets the editor and the engine (the editor is going away).
    void Detach() {
        Parent = nullptr;
        FMemo = nullptr;
    }

private:
    bool NoCaretForActivation() const;
    bool NoCaretForPositioning() const;
    bool MayShow() const;

    TWPCustomRtfEdit* Parent;
    TWPRTFEnginePaint* FMemo;
    int32_t FSx = 0, FSy = 0, FSw = 3, FSh = 16;
    bool FSactive = false;
    bool FSblink = false;
    bool FSvisible = false;
    bool FSDisabled = false;
    bool created = false;
    bool FUpdated = false;
};

} // namespace verbora
