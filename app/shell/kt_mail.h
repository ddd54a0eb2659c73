#pragma once
// Sending a file as a mail attachment through the desktop's mail program
// ("xdg-email"), started with an argument list, never through a shell.
#include <QString>

namespace kesto {

struct TMailMessage {
    QString Subject;
    QString Note;                      // the mail's text
    QString Attachment;                // a file path; may hold blanks
    QString SenderName, SenderAddress; // the mail program fills the sender itself
    QString RecipientName, RecipientAddress;
    bool ShowDialog = true; // the user completes the mail in the mail program
};

// The program that hands the mail over; "xdg-email" found on PATH unless
// set (tests point it at a recorder).
QString MailProgram();
void SetMailProgram(const QString& path); // empty: look up "xdg-email"

// 0 when the mail program took the mail; -1 when it is missing or cannot
// start; otherwise its exit code. Any result but 0 is reported to the user
// as "Fehler beim Sendern der E-Mail (" + code + ".".
int SendMailMapi(const TMailMessage& mail);

} // namespace kesto
