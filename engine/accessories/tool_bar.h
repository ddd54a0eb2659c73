#pragma once
// TWPToolBar: the formatting toolbar as far as it is built: it keeps its
// settings (configuration string, icon sets, font sizes, button height),
// binds to the editor as the editor's tool control and records the
// enabled and down states the editor reports. It draws no buttons yet.
#include "engine/editor/tool_interfaces.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <utility>

namespace verbora {

// The icon groups of the toolbar and the icons selected in each; a group's
// value is a bit set of the icons named by the enumerations below.
enum TWPSelActionIcon : int {
    SelFitWidth = 0x1,
    SelFitHeight = 0x2,
    SelZoomIn = 0x4,
    SelZoomOut = 0x8,
};
enum TWPSelTableIcon : int {
    SelCreateTable = 0x1,
    SelSelectRow = 0x2,
    SelInsertRow = 0x4,
    SelDeleteRow = 0x8,
    SelInsertCol = 0x10,
    SelDeleteCol = 0x20,
    SelSelectCol = 0x40,
    SelInnerBorders = 0x80,
    SelOuterBorders = 0x100,
    SelLeftBorder = 0x200,
    SelRightBorder = 0x400,
    SelTopBorder = 0x800,
    SelBottomBorder = 0x1000,
};

struct TWPToolBarSettings {
    QString ConfigString;
    bool SelectedElementsOnly = false;
    bool TrueTypeOnly = false;
    bool AutoEnabling = false;
    bool FlatButtons = false;
    int32_t ButtonHeight = 25;
    int32_t GroupDistance = 10;
    int32_t FontSizeFrom = 6, FontSizeTo = 96;
    int32_t sel_ActionIcons = 0;
    int32_t sel_TableIcons = 0;
};

class TWPToolBar : public QWidget, public IWPCustomToolCtrlInterface {
public:
    explicit TWPToolBar(QWidget* parent = nullptr);

    TWPToolBarSettings Settings;

    TWPCustomRtfEdit* RtfEditor() const { return FEditor; }

    void SetRTFedit(TWPCustomRtfEdit* Editor) override { FEditor = Editor; }
    void UpdateSel() override {}
    void UpdateZoomDisplay(int32_t Percent) override { FZoom = Percent; }
    void UpdateEnabledState(bool Enabled) override { FEnabled = Enabled; }
    int32_t SelectIcon(int32_t Index, int32_t Group, int32_t Num) override;
    int32_t RefreshIcon(int32_t Index, int32_t Group, int32_t Num1, int32_t Num2,
                        int32_t Num3) override;
    int32_t DeselectIcon(int32_t Index, int32_t Group, int32_t Num) override;
    int32_t EnableIcon(int32_t Index, int32_t Group, bool Enabled, int32_t Num) override;
    void UpdateSelection(int32_t Typ, const QString& Str, int32_t Num) override {}

    int32_t ZoomDisplay() const { return FZoom; }
    bool IconDown(int32_t Group, int32_t Num) const;

    QSize sizeHint() const override;

private:
    QPointer<TWPCustomRtfEdit> FEditor;
    std::map<std::pair<int32_t, int32_t>, bool> FDown;
    int32_t FZoom = 100;
    bool FEnabled = true;
};

} // namespace verbora
