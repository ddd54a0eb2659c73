#pragma once
// The tool controls: windows beside a rich-text editor that mirror its
// state. TWPCustomToolCtrl is what the editor talks to (its tool-control
// interface); TWPCustomToolPanel adds the panel look, the chain to a next
// tool control with its guard against loops, the enabling of the child
// buttons and combo boxes, the broadcast by message numbers and the zoom
// menu. The toolbar (tool_bar.h) is the one tool control built on them.
//
// TWPToolChild and TWPToolComboBase are what a panel knows of its children:
// the speed buttons and the tool combo boxes derive from them beside their
// Qt widget class.
#include "engine/accessories/image_list.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/tool_interfaces.h"
#include "engine/model/wp_types.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TWPRTFProps;
class TWPCustomToolCtrl;

// The messages of PerformAll.
inline constexpr int32_t WPPerformSetEditor = 47105;  // l: the editor (0: none)
inline constexpr int32_t WPPerformSelectIcon = 47106; // w = 1 down; l: group | command
inline constexpr int32_t WPPerformEnableIcon = 47107; // w = 1 enabled; l: group | command

enum TWPSpeedButtonBackgroundMode : int {
    wpBKStandard,
    wpImagebackground,
    wpBKMClear,
    wpBKSolidColor,
};
using TWPImageIndex = int32_t;

enum TWPToolPanelDrawOption : int {
    vuvPaintThemed,
    vuvDrawPageShade,
    vuvDrawHGradient,
    vuvDrawVGradient,
};
using TWPToolPanelDrawOptions = EnumSet<TWPToolPanelDrawOption>;

enum TWPHorzLine : int { wplTop, wplBottom, wplBottomShade };
using TWPHorzLines = EnumSet<TWPHorzLine>;

enum TBevelCut : int { bvNone, bvLowered, bvRaised, bvSpace };

using TNotifyRTFEditChangedEvent =
    std::function<void(TWPCustomToolCtrl* Sender, TWPCustomRichText* NewRTFEdit)>;
// Button is the speed button being painted; Abort true ends its painting.
using TWPPaintSpeedButtonEvent = std::function<void(TWPCustomToolCtrl* Sender, QWidget* Button,
                                                    QPainter* Canvas, int32_t IconNr, bool& Abort)>;
using TWPIconSelectEvent = std::function<void(QObject* Sender, TWpSelNr& Typ, const QString& str,
                                              int32_t group, int32_t num, int32_t index)>;

// An observing pointer to an editor. It reads nullptr once the editor is
// gone, and it can be told of an editor whose destruction has begun
// (QObject::destroyed comes from the widget's destructor, before guarded
// pointers are cleared) without ever casting that half-destroyed object.
class TWPEditorRef {
public:
    TWPCustomRtfEdit* get() const { return FGuard.isNull() ? nullptr : FEditor; }
    void set(TWPCustomRtfEdit* Editor) {
        FEditor = Editor;
        FObject = Editor;
        FGuard = FObject;
    }
    bool refersTo(const QObject* Object) const { return FObject && FObject == Object; }
    void forget(const QObject* Gone) {
        if (refersTo(Gone)) set(nullptr);
    }

private:
    TWPCustomRtfEdit* FEditor = nullptr;
    QObject* FObject = nullptr;
    QPointer<QObject> FGuard;
};

// What every child control of a tool panel carries: the editor its panel
// gave it, the group separators written in front of it in a configuration
// and the Enabled it had when the panel disabled it.
class TWPToolChild {
public:
    virtual ~TWPToolChild() = default;
    TWPCustomRtfEdit* RtfEdit() const { return FRtfEdit.get(); }
    virtual void SetRtfEdit(TWPCustomRtfEdit* Editor) { FRtfEdit.set(Editor); }
    // Drops the editor when it is Gone (an object being destroyed).
    void ForgetEditor(const QObject* Gone) { FRtfEdit.forget(Gone); }
    int32_t AddSpace = 0;
    // Set from the first disabling by the panel until the next enabling.
    std::optional<bool> RememberedEnabled;

protected:
    TWPEditorRef FRtfEdit;
};

// The base of the tool combo boxes (font, size, colours, style): they read
// the bound editor's state in UpdateFromEditor and take an editor by
// message 47105.
class TWPToolComboBase : public TWPToolChild {
public:
    virtual void UpdateFromEditor() {}
    // 47105 binds the editor passed in l (0: none) and reads its state.
    virtual void PerformAll(int32_t Msg, intptr_t w, intptr_t l);
};

class TWPCustomToolCtrl : public QWidget, public IWPCustomToolCtrlInterface {
public:
    explicit TWPCustomToolCtrl(QWidget* parent = nullptr);
    ~TWPCustomToolCtrl() override;

    TWPCustomToolCtrl* NextToolBar() const { return FNextToolBar.data(); }
    void SetNextToolBar(TWPCustomToolCtrl* value) { FNextToolBar = value; }
    // The bound editor; SetRTFedit writes it.
    TWPCustomRtfEdit* RtfEdit() const { return FRtfEdit.get(); }
    TNotifyRTFEditChangedEvent RTFEditChanged;

    TWPImageList* WPImageList() const { return FWPImageList.data(); }
    void SetWPImageList(TWPImageList* value);
    TWPSpeedButtonBackgroundMode ImageBackgroundMode() const { return FImageBackgroundMode; }
    void SetImageBackgroundMode(TWPSpeedButtonBackgroundMode value);
    TWPImageIndex ImagebackgroundNr() const { return FImagebackgroundNr; }
    void SetImagebackgroundNr(TWPImageIndex value);
    bool ImageStretch() const { return FImageStretch; }
    void SetImageStretch(bool value);
    bool AutoEnabling = false;
    bool AutoEnablingControls = false;
    TWPPaintSpeedButtonEvent OnPaintSpeedButton;

    // The own image list, else the global default one.
    TWPImageList* CurrentWPImageList() const { return GetCurrentWPImageList(); }
    // The format tables of the bound editor's document; nullptr without.
    TWPRTFProps* RTFProps() const;

    virtual TWPImageList* GetCurrentWPImageList() const;
    // Binds the control to an editor (nullptr: none); raises RTFEditChanged
    // for a rich-text editor.
    void SetRTFedit(TWPCustomRtfEdit* Editor) override;
    void UpdateSel() override {}
    void UpdateZoomDisplay(int32_t Percent) override { (void)Percent; }
    void UpdateEnabledState(bool Enabled) override { (void)Enabled; }
    virtual void SetPreviewButtons() {}
    int32_t SelectIcon(int32_t Index, int32_t Group, int32_t Num) override;
    int32_t DeselectIcon(int32_t Index, int32_t Group, int32_t Num) override = 0;
    int32_t EnableIcon(int32_t Index, int32_t Group, bool Enabled, int32_t Num) override = 0;
    int32_t RefreshIcon(int32_t Index, int32_t Group, int32_t Num1, int32_t Num2,
                        int32_t Num3) override;
    void UpdateSelection(int32_t Typ, const QString& Str, int32_t Num) override = 0;
    virtual void PerformAll(int32_t Msg, intptr_t w, intptr_t l);

protected:
    // Stores the editor and follows its destruction.
    void StoreEditor(TWPCustomRtfEdit* Editor);
    // The editor is being destroyed: every reference to it is dropped,
    // then the control binds none.
    virtual void EditorDestroyed(QObject* Gone);

private:
    QPointer<TWPCustomToolCtrl> FNextToolBar;
    TWPEditorRef FRtfEdit;
    QMetaObject::Connection FEditorGone;
    QPointer<TWPImageList> FWPImageList;
    TWPSpeedButtonBackgroundMode FImageBackgroundMode = wpBKStandard;
    TWPImageIndex FImagebackgroundNr = 0;
    bool FImageStretch = false;
};

class TWPCustomToolPanel : public TWPCustomToolCtrl {
public:
    explicit TWPCustomToolPanel(QWidget* parent = nullptr);
    ~TWPCustomToolPanel() override;

    TWPToolPanelDrawOptions DrawOptions() const { return FDrawOptions; }
    void SetDrawOptions(TWPToolPanelDrawOptions value);
    TColor ColorTo() const { return FColorTo; }
    void SetColorTo(TColor value);
    // The panel's own colour (gradients start with it, the plain panel is
    // filled with it).
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TWPHorzLines BevelLines() const { return FBevelLines; }
    void SetBevelLines(TWPHorzLines value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    int32_t BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int32_t value);
    int32_t BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int32_t value);
    // A single border adds a sunken window edge round the panel.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool FullRepaint = true;
    bool Moveable = false;
    bool Sizeable = false;
    bool Locked = false;
    // The actions "[name]" entries of a configuration take their buttons
    // from.
    QPointer<TWPActionList> ActionList;
    TWPIconSelectEvent OnIconSelection;

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() {
        if (FUpdateCount > 0) --FUpdateCount;
    }
    int32_t UpdateCount() const { return FUpdateCount; }
    QMenu* ZoomMenu() const { return FZoomMenu; }
    // Whether the framework may treat the panel as a tool control.
    bool IsToolControl() const { return !Locked; }
    // The rectangle the children are placed in: inside border and bevels.
    QRect AlignmentRect() const;

    // The toolbar builds itself here.
    virtual void Init() {}
    virtual void ZoomClick(QObject* Sender) { (void)Sender; }

    void SetRTFedit(TWPCustomRtfEdit* Editor) override;
    void UpdateSel() override;
    void UpdateEnabledState(bool Enabled) override;
    int32_t SelectIcon(int32_t Index, int32_t Group, int32_t Num) override;
    int32_t DeselectIcon(int32_t Index, int32_t Group, int32_t Num) override;
    int32_t EnableIcon(int32_t Index, int32_t Group, bool Enabled, int32_t Num) override;
    int32_t RefreshIcon(int32_t Index, int32_t Group, int32_t Num1, int32_t Num2,
                        int32_t Num3) override;
    void UpdateSelection(int32_t Typ, const QString& Str, int32_t Num) override;
    void PerformAll(int32_t Msg, intptr_t w, intptr_t l) override;
    // Sets Enabled of every child control not in Excluded.
    void EnableControls(bool State, const std::vector<QWidget*>& Excluded = {});

    // The panel's background, bevels and lines (what paintEvent draws after
    // the themed background, which needs the widget's style).
    void PaintPanel(kesto::platform::Canvas& Canvas, bool Themed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Runs Call on NextToolBar under the recursion guard: a call that comes
    // back here while one is running cuts the chain and shows the message.
    int32_t Forward(const std::function<int32_t(TWPCustomToolCtrl*)>& Call);
    bool Recursion() const { return FRecursion; }
    // Shows the engine's message about a recursive NextToolBar.
    static void ShowRecursionMessage();
    // The speed buttons and tool combo boxes among the direct children.
    std::vector<QWidget*> ToolChildren() const;
    void EditorDestroyed(QObject* Gone) override;

private:
    enum class DragMode { None, Move, SizeBottom, SizeRight };
    DragMode HitTest(QPoint pos) const;
    void SetChildEnabled(QWidget* Child, bool Enabled);

    TWPToolPanelDrawOptions FDrawOptions{vuvPaintThemed};
    TColor FColorTo = TColor(0xF0F0EC);
    TColor FColor = clBtnFace;
    TWPHorzLines FBevelLines;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvNone;
    int32_t FBevelWidth = 1;
    int32_t FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
    int32_t FUpdateCount = 0;
    bool FRecursion = false;
    QMenu* FZoomMenu = nullptr;
    DragMode FDrag = DragMode::None;
    QPoint FDragStart;
    QRect FDragGeometry;
};

} // namespace verbora
