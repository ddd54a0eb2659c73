/*
 * Hands a mail to the desktop's mail program as a list of arguments and waits for that process to
 * end. MailProgram takes the path set by SetMailProgram, or else searches PATH, and SendMailMapi
 * runs the program and turns the outcome into a number. Any number but 0 is shown to the user
 * before it is returned.
 */
#include "app/shell/kt_mail.h"

#include "app/shell/kt_ui.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace kesto {

namespace {
const QString kMailError = QStringLiteral("Fehler beim Sendern der E-Mail (");
constexpr int kMailTimeoutMs = 120000;

QString& MailProgramOverride() {
    static QString path;
    return path;
}
} // namespace

QString MailProgram() {
    const QString& o = MailProgramOverride();
    if (!o.isEmpty()) return o;
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

void SetMailProgram(const QString& path) {
    MailProgramOverride() = path;
}

int SendMailMapi(const TMailMessage& mail) {
    int result = -1;
    const QString program = MailProgram();
    if (!program.isEmpty() && QFileInfo(program).isExecutable()) {
        QStringList args{QStringLiteral("--utf8")};
        if (!mail.Subject.isEmpty()) args << QStringLiteral("--subject") << mail.Subject;
        if (!mail.Note.isEmpty()) args << QStringLiteral("--body") << mail.Note;
        // The absolute path keeps the attachment valid whatever working directory the mail program
        // has.
        if (!mail.Attachment.isEmpty())
            args << QStringLiteral("--attach") << QFileInfo(mail.Attachment).absoluteFilePath();
        if (!mail.RecipientAddress.isEmpty()) args << mail.RecipientAddress;
        // If the wait runs out after 120 seconds, the destructor of p kills the process; that case
        // and a crash both give 1.
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start();
        // The mail program has read the attachment once xdg-email returns;
        // the caller may remove the file afterwards.
        if (!p.waitForStarted())
            result = -1;
        else if (!p.waitForFinished(kMailTimeoutMs))
            result = 1;
        else
            result = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 1;
    }
    if (result != 0) platform::ShowErrorMessage(kMailError + QString::number(result) + u'.');
    return result;
}

} // namespace kesto
