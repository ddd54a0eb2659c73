#include "engine/accessories/tool_combo.h"

#include "engine/accessories/action_styles.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>

namespace verbora {

namespace {

// The localisation procedure that was installed before this unit's.
TWPLocalizeProc g_nextLocalize = nullptr;
bool g_chained = false;

} // namespace

void LocalizeAllToolCombos() {
    if (g_nextLocalize) g_nextLocalize();
}

void VerboraToolCombosStartup() {
    if (g_chained) return;
    g_nextLocalize = WPLocalizeActionHook();
    SetWPLocalizeActionHook(&LocalizeAllToolCombos);
    g_chained = true;
}

void VerboraToolCombosShutdown() {
    if (g_chained) {
        SetWPLocalizeActionHook(g_nextLocalize);
        g_nextLocalize = nullptr;
        g_chained = false;
    }
    FreeFontLists();
}

TWPTBCustomCombo::TWPTBCustomCombo(QWidget* parent) : QComboBox(parent) {
    // The platform reports a choice in the list as "activated" (also when
    // the same item is chosen again); only a choice made while the list is
    // open counts: arrow keys and the wheel on a closed box apply nothing.
    connect(this, &QComboBox::activated, this, [this](int) {
        if (FPopupOpen || FCloseQueued) FChosen = true;
    });
}

TWPTBCustomCombo::~TWPTBCustomCombo() {
    if (FWatchedPopup) FWatchedPopup->removeEventFilter(this);
}

void TWPTBCustomCombo::showPopup() {
    FDropText = currentText();
    FDropIndex = currentIndex();
    FCancelled = false;
    FChosen = false;
    DropDown();
    FPopupOpen = true;
    QComboBox::showPopup();
    // The list's window also closes by itself (a click outside): watch it.
    QWidget* popup = view() ? view()->window() : nullptr;
    if (popup && popup != window() && popup != FWatchedPopup) {
        if (FWatchedPopup) FWatchedPopup->removeEventFilter(this);
        popup->installEventFilter(this);
        FWatchedPopup = popup;
    }
}

void TWPTBCustomCombo::hidePopup() {
    const bool wasOpen = FPopupOpen;
    QComboBox::hidePopup();
    if (!wasOpen || !FPopupOpen) return;
    FPopupOpen = false;
    // The platform hides the list before it reports the chosen item: the
    // list is looked at once that report is through.
    FCloseQueued = true;
    QMetaObject::invokeMethod(this, &TWPTBCustomCombo::ListClosed, Qt::QueuedConnection);
}

bool TWPTBCustomCombo::eventFilter(QObject* watched, QEvent* e) {
    if (watched == FWatchedPopup && e->type() == QEvent::Hide && FPopupOpen) {
        FPopupOpen = false;
        FCloseQueued = true;
        QMetaObject::invokeMethod(this, &TWPTBCustomCombo::ListClosed, Qt::QueuedConnection);
    }
    return QComboBox::eventFilter(watched, e);
}

void TWPTBCustomCombo::ListClosed() {
    if (!FCloseQueued) return;
    FCloseQueued = false;
    if (!FChosen) FCancelled = true;
    if (FCancelled) {
        setCurrentIndex(FDropIndex);
        if (isEditable() && FDropIndex < 0) setEditText(FDropText);
        FocusEditor();
        return;
    }
    if (currentText() != FDropText) {
        if (currentIndex() < 0)
            setCurrentIndex(FDropIndex);
        else if (isEditable())
            setEditText(itemText(currentIndex()));
    } else {
        CloseUp();
        if (currentIndex() >= 0 && isEditable()) setEditText(itemText(currentIndex()));
    }
    Click();
    Change();
}

void TWPTBCustomCombo::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TWPTBCustomCombo::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

void TWPTBCustomCombo::Click() {
    if (OnClick) OnClick(this);
}

void TWPTBCustomCombo::Change() {
    if (OnChange) OnChange(this);
}

void TWPTBCustomCombo::FocusEditor() {
    if (TWPCustomRtfEdit* e = RtfEdit(); e && e->isVisible()) e->setFocus(Qt::OtherFocusReason);
}

} // namespace verbora
