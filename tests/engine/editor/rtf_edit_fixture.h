#pragma once
// Helpers of the editor window tests: the editing-engine unit for the life
// of a test, an editor window shown off screen, the event loop run until
// nothing is left, and the focus given to a window.
#include "editor_fixture.h"

#include "engine/editor/rtf_edit.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>
#include <vector>

namespace verbora::testing {

// Runs the posted events until none is left (bounded, so that an editor
// that keeps posting cannot hang a test).
inline void Pump(int rounds = 20) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Gives the window the keyboard focus; false when the platform refuses.
inline bool GiveFocus(QWidget* w) {
    w->activateWindow();
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::OtherFocusReason);
    Pump(3);
    return w->hasFocus();
}

// An editor window of 400 x 300 pixels with a body, shown off screen with
// the updates of its creation done.
class ShownEditor {
public:
    template <class Edit = TWPCustomRtfEdit> static std::unique_ptr<Edit> Make() {
        auto edit = std::make_unique<Edit>();
        edit->resize(400, 300);
        edit->show();
        Pump();
        return edit;
    }
};

// Records the codes the editor performs, in order.
struct UpdateLog {
    std::vector<int32_t> Before, After;
    void Attach(TWPCustomRtfEdit& e) {
        e.OnDelayedUpdate = [this](TWPCustomRtfEdit*, int32_t& code, int32_t) {
            Before.push_back(code);
        };
        e.AfterDelayedUpdate = [this](TWPCustomRtfEdit*, int32_t& code, int32_t) {
            After.push_back(code);
        };
    }
    int Count(int32_t code) const {
        int n = 0;
        for (int32_t c : After)
            n += c == code;
        return n;
    }
    void Clear() {
        Before.clear();
        After.clear();
    }
};

} // namespace verbora::testing
