#pragma once
// Headless handling of modal dialogs in widget tests: act on the next
// dialog once its loop runs, or close any dialog a test does not expect.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Runs act on the next modal dialog once its loop runs.
inline void OnNextModal(std::function<void(QWidget*)> act) {
    QTimer::singleShot(0, qApp, [act] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr) << "no dialog was shown";
        act(w);
    });
}

// Closes whatever dialog runs, so that a test that expects none cannot
// hang; counts those it had to close.
class NoDialogGuard {
public:
    NoDialogGuard() {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ++Shown;
                w->close();
            }
        });
        FTimer.start();
    }
    int Shown = 0;

private:
    QTimer FTimer;
};
