#pragma once
// The horizontal and vertical rulers as far as they are built: they bind
// to the editor, keep the zoom, margins mode and offset the editor reports
// and take their place beside the text. They draw no scale yet.
#include "engine/editor/tool_interfaces.h"

#include <QPointer>
#include <QWidget>

namespace verbora {

class TWPRulerBase : public QWidget, public IWPRulerCoupling {
public:
    explicit TWPRulerBase(QWidget* parent = nullptr) : QWidget(parent) {}
    void SetZoom(double Zoom) override { FZoom = Zoom; }
    void SetMargins(int32_t Mode) override { FMarginsMode = Mode; }
    void FOffset(int32_t Offset) override { FOffsetPx = Offset; }
    void UpdateFrom(TWPRTFDataCollectionBase*, TWPCustomRtfEdit*, TParagraph*) override {}
    TWPCustomRtfEdit* EditBox() const override { return FEditBox; }
    void SetEditBox(TWPCustomRtfEdit* Editor) override { FEditBox = Editor; }
    void Invalidate() override { update(); }
    void Update() override { repaint(); }

    double Zoom() const { return FZoom; }
    int32_t MarginsMode() const { return FMarginsMode; }
    int32_t Offset() const { return FOffsetPx; }

private:
    QPointer<TWPCustomRtfEdit> FEditBox;
    double FZoom = 1.0;
    int32_t FMarginsMode = 0;
    int32_t FOffsetPx = 0;
};

// The ruler above the text; its height is the ruler's thickness.
class TWPRuler : public TWPRulerBase {
public:
    explicit TWPRuler(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {0, 24}; }
};

// The ruler left of the text; its width is the ruler's thickness.
class TWPVertRuler : public TWPRulerBase {
public:
    explicit TWPVertRuler(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 0}; }
};

} // namespace verbora
