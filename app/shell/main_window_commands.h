#pragma once
// What the main window's command files share: a menu command whose errors
// reach the user instead of leaving a Qt slot, and the folder of a file.
#include "platform/widgets/message_box.h"

#include <QFileInfo>
#include <QString>

#include <exception>

namespace kesto {

// Errors of a command go to the user as the application's handler shows
// them; they must not leave a Qt slot.
template <class F> auto GuardedCommand(F f) {
    return [f] {
        try {
            f();
        } catch (const std::exception& e) {
            platform::ShowErrorMessage(QString::fromUtf8(e.what()));
        }
    };
}

// What Save and the exports say of a document without any content.
inline const QString kEmptyDocument = QStringLiteral("Das Dokument enthält keinen Inhalt");

// The folder of a file; empty for no file.
inline QString FolderOfFile(const QString& file) {
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

} // namespace kesto
