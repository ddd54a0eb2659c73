#pragma once
// TWPCaret: the text cursor of one editor window. The window draws it in
// its paint event from the rectangle kept here; the caret decides whether
// it shows, where, how large, and whether it blinks. Blinking belongs to
// the editor: switching it off in one editor leaves every other editor (and
// every other program) as it was.
#include <QRect>

#include <cstdint>
#include <memory>

class QTimer;

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TWPCustomRtfEdit;
class TWPRTFEnginePaint;

// The narrowest caret and the lowest one after a change of height.
inline constexpr int32_t kCaretMinWidth = 3;
inline constexpr int32_t kCaretMinHeight = 4;
// The size of a caret that was never placed.
inline constexpr int32_t kCaretStartWidth = 3;
inline constexpr int32_t kCaretStartHeight = 16;
// The blink time that means "no blinking".
inline constexpr int32_t kCaretNoBlinkTime = 0xFFFF;
// The system's full blink cycle in milliseconds, kCaretNoBlinkTime when
// blinking is off; read at the editor window unit's start-up.
int32_t& WPSavedCaretBlinkTime();

class TWPCaret {
public:
    TWPCaret(TWPCustomRtfEdit* ParentControl, TWPRTFEnginePaint* Memo);
    ~TWPCaret();
    TWPCaret(const TWPCaret&) = delete;
    TWPCaret& operator=(const TWPCaret&) = delete;

    bool active() const { return FSactive; }
    // True creates the caret and shows it when the editor has the focus
    // (or always shows its caret) unless the caret must stay hidden; false
    // takes it away.
    void SetActive(bool value);
    bool blink() const { return FSblink; }
    // A change re-creates the caret, blinking or steady.
    void SetBlink(bool value);
    bool Visible() const { return FSvisible; }
    void SetVisible(bool value) { FSvisible = value; }
    bool Disabled() const { return FSDisabled; }
    // True takes the caret away.
    void SetDisabled(bool value);
    // Moves the caret to the cursor position the engine computes.
    void UpdatePos();
    // Draws the caret where it stands when it is shown and in the on phase
    // of its blinking.
    void Paint(kesto::platform::Canvas* canvas) const;

    int32_t X() const { return FSx; }
    int32_t Y() const { return FSy; }
    int32_t Width() const { return FSw; }
    int32_t Height() const { return FSh; }
    // The rectangle in window pixels (also the input method's cursor).
    QRect Rect() const { return QRect(FSx, FSy, FSw, FSh); }
    bool Created() const { return created; }
    bool Updated() const { return FUpdated; }
    // The caret's blink timer runs; the phase it is in.
    bool Blinking() const;
    bool BlinkPhaseOn() const { return FBlinkOn; }
    // How often the caret was made anew (a size or blink change does it).
    int32_t CreateCount() const { return FCreateCount; }
    // Forgets the editor and the engine (the editor is going away).
    void Detach();

private:
    bool NoCaretForActivation() const;
    bool NoCaretForPositioning() const;
    bool HideForCursor() const;
    bool MayShow() const;
    void CreateCaret();
    void DestroyCaret();
    void MoveCaret();
    void StartBlinking();
    void StopBlinking();
    void ToggleBlink();

    TWPCustomRtfEdit* Parent;
    TWPRTFEnginePaint* FMemo;
    int32_t FSx = 0, FSy = 0, FSw = kCaretStartWidth, FSh = kCaretStartHeight;
    bool FSactive = false;
    bool FSblink = false;
    bool FSvisible = false;
    bool FSDisabled = false;
    bool created = false;
    bool FUpdated = false;
    bool FBlinkOn = true;
    int32_t FCreateCount = 0;
    std::unique_ptr<QTimer> FBlinkTimer;
};

} // namespace verbora
