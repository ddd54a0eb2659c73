#pragma once
// What the rich-text component calls of the tools bound to it: the tool
// control (toolbar), the rulers and the gutter, and the dialog collection.
// The editor declares them because it may not depend on the accessories,
// which implement them.
#include "engine/editor/rtf_edit_fwd.h"

#include <QAction>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

#include <cstdint>

namespace verbora {

class TWPRTFDataCollectionBase;
class TParagraph;

// The bound tool control; every state report of the component goes through
// it.
class IWPCustomToolCtrlInterface {
public:
    virtual ~IWPCustomToolCtrlInterface() = default;
    virtual void SetRTFedit(TWPCustomRtfEdit* Editor) = 0;
    // Every combo box reads the editor's state again.
    virtual void UpdateSel() = 0;
    virtual void UpdateZoomDisplay(int32_t Percent) = 0;
    virtual void UpdateEnabledState(bool Enabled) = 0;
    // A non-zero index names a slot; 0 searches by group and num (num 0:
    // every command of the group). The previous down state.
    virtual int32_t SelectIcon(int32_t Index, int32_t Group, int32_t Num) = 0;
    virtual int32_t RefreshIcon(int32_t Index, int32_t Group, int32_t Num1, int32_t Num2,
                                int32_t Num3) = 0;
    virtual int32_t DeselectIcon(int32_t Index, int32_t Group, int32_t Num) = 0;
    virtual int32_t EnableIcon(int32_t Index, int32_t Group, bool Enabled, int32_t Num) = 0;
    // A new value of the selection (font name, size, colour, style ...).
    virtual void UpdateSelection(int32_t Typ, const QString& Str, int32_t Num) = 0;
};

// An editor action of the accessories: a QAction that shows the state of
// the editor it has as its update target. Update fires OnUpdate, where an
// action reads its target's state.
class TWPCustomAction : public QAction {
public:
    using QAction::QAction;
    TWPCustomRtfEdit* UpdateTarget() const;
    // The editor the action follows; nullptr unlinks it.
    void SetUpdateTarget(TWPCustomRtfEdit* Editor);
    void Update() {
        if (OnUpdate) OnUpdate(this);
    }
    std::function<void(TWPCustomAction* Sender)> OnUpdate;

private:
    QPointer<TWPCustomRtfEdit> FUpdateTarget;
};

// A list of actions an editor may be bound to (not owned by it). Entries
// that are no editor actions are left alone by the editor.
class TWPActionList : public QObject {
public:
    using QObject::QObject;
    QList<QPointer<QAction>> Actions;
};

// A horizontal or vertical ruler, or the gutter beside the text.
class IWPRulerCoupling {
public:
    virtual ~IWPRulerCoupling() = default;
    virtual void SetZoom(double Zoom) = 0;
    // 0, or 3 for the page layouts.
    virtual void SetMargins(int32_t Mode) = 0;
    // The offset of the ruler's zero point, in pixels.
    virtual void FOffset(int32_t Offset) = 0;
    virtual void UpdateFrom(TWPRTFDataCollectionBase* Document, TWPCustomRtfEdit* Editor,
                            TParagraph* Par) = 0;
    virtual TWPCustomRtfEdit* EditBox() const = 0;
    virtual void SetEditBox(TWPCustomRtfEdit* Editor) = 0;
    virtual void Invalidate() = 0;
    // Repaints at once.
    virtual void Update() = 0;
    // True while the tool is being destroyed.
    virtual bool Destroying() const { return false; }
};

// The accessories' formatting dialogs by kind; false when none of that kind
// is bound or the dialog was not confirmed.
class IWPDialogCollection {
public:
    virtual ~IWPDialogCollection() = default;
    virtual bool ExecuteFor(TWPCustomRtfEditDialog Kind, TWPCustomRtfEdit* Editor,
                            const QString& Param) = 0;
    // Whether a dialog of that kind is bound; the editor runs its own find
    // and replace where none is.
    virtual bool HasDialogFor(TWPCustomRtfEditDialog Kind) const {
        (void)Kind;
        return true;
    }
};

} // namespace verbora
