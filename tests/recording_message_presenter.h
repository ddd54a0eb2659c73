#pragma once
// The message presenter of every test: it records what would have been
// shown and answers questions, so no test opens a box. Install it for a
// scope with ScopedMessagePresenter.
#include "platform/widgets/message_box.h"

#include <QStringList>

namespace kesto::test {

class TRecordingMessagePresenter : public virtual kesto::platform::TMessagePresenter {
public:
    QStringList Plain, Errors, Questions;
    bool YesNoAnswer = false;
    // "caption|prompt" of every input box, and the answers given in turn
    // (OK with that text); with none left the box is cancelled.
    QStringList Prompts, InputAnswers;

    void ShowPlainMessage(const QString& text) override { Plain << text; }
    void ShowErrorMessage(const QString& text) override { Errors << text; }
    bool AskYesNo(const QString&, const QString& text) override {
        Questions << text;
        return YesNoAnswer;
    }
    bool InputQuery(QWidget*, const QString& caption, const QString& prompt,
                    QString& value) override {
        Prompts << caption + QLatin1Char('|') + prompt;
        if (InputAnswers.isEmpty()) return false;
        value = InputAnswers.takeFirst();
        return true;
    }
};

// Installs a presenter for one scope and puts the dialogs back after it.
class ScopedMessagePresenter {
public:
    explicit ScopedMessagePresenter(kesto::platform::TMessagePresenter* p) {
        kesto::platform::SetMessagePresenter(p);
    }
    ~ScopedMessagePresenter() { kesto::platform::SetMessagePresenter(nullptr); }
    ScopedMessagePresenter(const ScopedMessagePresenter&) = delete;
    ScopedMessagePresenter& operator=(const ScopedMessagePresenter&) = delete;
};

} // namespace kesto::test
