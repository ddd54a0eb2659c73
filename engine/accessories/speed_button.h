#pragma once
// TWPSpeedButton: a button of a tool panel. It draws its glyph from an icon
// list at the size it has, over the background the panel asks for, and can
// show a colour in the glyph's colour rectangle (the colour buttons show
// the current colour this way). Buttons that toggle by themselves are
// checkable; the alignment buttons share one exclusive group.
#include "engine/accessories/tool_ctrl.h"

#include <QPointer>
#include <QToolButton>

#include <cstdint>

namespace verbora {

class TWPSpeedButton : public QToolButton, public TWPToolChild {
public:
    explicit TWPSpeedButton(QWidget* parent = nullptr);

    TWPImageList* ImageSource() const { return FImageSource.data(); }
    void SetImageSource(TWPImageList* value);
    TWPImageIndex ImageNr() const { return FImageNr; }
    void SetImageNr(TWPImageIndex value);
    TWPSpeedButtonBackgroundMode ImageBackgroundMode() const { return FImageBackgroundMode; }
    void SetImageBackgroundMode(TWPSpeedButtonBackgroundMode value);
    TWPImageIndex ImagebackgroundNr() const { return FImagebackgroundNr; }
    void SetImagebackgroundNr(TWPImageIndex value);
    bool ImageStretch() const { return FImageStretch; }
    void SetImageStretch(bool value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    // clNoColor: none.
    TColor ImageOverlayRectColor() const { return FImageOverlayRectColor; }
    void SetImageOverlayRectColor(TColor value);

    // The tool panel that made the button (it takes its painting settings
    // from there).
    TWPCustomToolCtrl* OwnerToolBar() const { return FOwnerToolBar.data(); }
    void SetOwnerToolBar(TWPCustomToolCtrl* value) { FOwnerToolBar = value; }
    // ImageSource, else the owner's current list, else that of a tool
    // control the button sits on; nullptr when none.
    TWPImageList* EffectiveImageList() const;

    // Down and up; a button of a group with others is released by the
    // group when another goes down.
    bool Down() const { return isChecked(); }
    void SetDown(bool value);
    int32_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int32_t value) { FGroupIndex = value; }
    bool AllowAllUp = false;
    // The slot number plus 10 for buttons of a toolbar configuration.
    int32_t Tag = 0;
    // A glyph of its own (a button picture), drawn when no icon list has
    // an image for the button.
    QImage Glyph;
    bool MouseInside() const { return FMouseInside; }

    // No repaint while the lock is above 0.
    void BeginUpdate() { ++FPaintLock; }
    void EndUpdate();
    int32_t PaintLock() const { return FPaintLock; }
    // Enables or disables under the paint lock, then repaints once.
    void SetButtonEnabled(bool value);
    // The tool panel asks the button to refresh the state of a command;
    // the toolbar's buttons have nothing to refresh.
    virtual void RefreshIcon(int32_t Group, int32_t Num) {
        (void)Group;
        (void)Num;
    }
    // Repaints unless locked.
    void Repaint();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The platform's tool-button face, raised when flat only under the
    // mouse, pressed when down.
    void PaintStandardFace(QPainter& p);
    // The button's own glyph (two halves: normal and disabled) and caption
    // without an icon list.
    void PaintStandard(QPainter& p);

    QPointer<TWPImageList> FImageSource;
    QPointer<TWPCustomToolCtrl> FOwnerToolBar;
    TWPImageIndex FImageNr = -1;
    TWPSpeedButtonBackgroundMode FImageBackgroundMode = wpBKStandard;
    TWPImageIndex FImagebackgroundNr = 0;
    bool FImageStretch = false;
    bool FFlat = false;
    TColor FImageOverlayRectColor = clNoColor;
    int32_t FGroupIndex = 0;
    bool FMouseInside = false;
    int32_t FPaintLock = 0;
};

} // namespace verbora
