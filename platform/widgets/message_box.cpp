/*
 * Routes messages, yes/no questions and text prompts through one replaceable presenter. The free
 * functions ask MessagePresenter for the current one on each call, so a newly installed presenter
 * takes effect at the next call. With none installed, modal Qt dialogs are used, which need a
 * running QApplication.
 */
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kesto::platform {

namespace {

// Not owned: nothing here deletes it, so an installed presenter must stay alive until it is
// replaced or reset with null.
TMessagePresenter* g_installed = nullptr;

// The ampersand marks the shortcut letter of the button.
const QString kYes = QStringLiteral("&Ja");
const QString kNo = QStringLiteral("&Nein");

} // namespace

void TDialogMessagePresenter::ShowPlainMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.exec();
}

void TDialogMessagePresenter::ShowErrorMessage(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.exec();
}

bool TDialogMessagePresenter::AskYesNo(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question,
                    title.isEmpty() ? QApplication::applicationDisplayName() : title, text,
                    QMessageBox::NoButton);
    QPushButton* yes = box.addButton(kYes, QMessageBox::YesRole);
    box.addButton(kNo, QMessageBox::NoRole);
    box.exec();
    // Only a click on the yes button counts as agreement; closing the box gives false.
    return box.clickedButton() == yes;
}

bool TDialogMessagePresenter::InputQuery(QWidget* owner, const QString& caption,
                                         const QString& prompt, QString& value) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(owner, caption, prompt, QLineEdit::Normal, value, &ok);
    // Cancelling leaves the caller's value, which also prefilled the field, unchanged.
    if (ok) value = text;
    return ok;
}

TMessagePresenter& MessagePresenter() {
    if (g_installed) return *g_installed;
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static TDialogMessagePresenter dialogs;
    return dialogs;
}

// Passing null brings the built-in dialogs back.
void SetMessagePresenter(TMessagePresenter* presenter) {
    g_installed = presenter;
}

void ShowPlainMessage(const QString& text) {
    MessagePresenter().ShowPlainMessage(text);
}

void ShowErrorMessage(const QString& text) {
    MessagePresenter().ShowErrorMessage(text);
}

bool AskYesNo(const QString& title, const QString& text) {
    return MessagePresenter().AskYesNo(title, text);
}

bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt, QString& value) {
    return MessagePresenter().InputQuery(owner, caption, prompt, value);
}

} // namespace kesto::platform
