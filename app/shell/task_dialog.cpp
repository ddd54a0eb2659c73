/*
 * Shows one message modally and answers which button closed it. SetMessage() fills the labels and
 * builds the buttons, and must come before Execute(), since the constructor makes none. Each
 * button calls Press(), which stores its number in FResult and ends the dialog.
 */
#include "app/shell/task_dialog.h"

#include "platform/widgets/url_opener.h"

#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace kesto {

TKtTaskDialog::TKtTaskDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TaskDialog"));
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    FIcon = new QLabel(this);
    FIcon->setAlignment(Qt::AlignTop);
    top->addWidget(FIcon);
    auto* texts = new QVBoxLayout;
    FInstruction = new QLabel(this);
    QFont f = FInstruction->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    FInstruction->setFont(f);
    FInstruction->setWordWrap(true);
    FContent = new QLabel(this);
    FContent->setWordWrap(true);
    FContent->setTextFormat(Qt::RichText);
    FContent->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // If the label opened links itself, linkActivated would not be emitted and OpenUrl() below
    // would not be reached.
    FContent->setOpenExternalLinks(false);
    connect(FContent, &QLabel::linkActivated, this,
            [](const QString& link) { platform::OpenUrl(QUrl(link)); });
    texts->addWidget(FInstruction);
    texts->addWidget(FContent);
    top->addLayout(texts, 1);
    outer->addLayout(top);
    FButtonBox = new QVBoxLayout;
    outer->addLayout(FButtonBox);
}

void TKtTaskDialog::SetMessage(const TTaskMessage& m) {
    setWindowTitle(m.Title);
    FInstruction->setText(m.Instruction);
    FContent->setText(m.Content);
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
    switch (m.Kind) {
    case TTaskKind::Warning:
        icon = QStyle::SP_MessageBoxWarning;
        break;
    case TTaskKind::Error:
        icon = QStyle::SP_MessageBoxCritical;
        break;
    case TTaskKind::Question:
        icon = QStyle::SP_MessageBoxQuestion;
        break;
    case TTaskKind::Information:
        break;
    }
    FIcon->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    FIcon->setProperty("kind", int(m.Kind));
    // Removes the buttons of an earlier message, so the dialog can be given a new one; a deleted
    // widget leaves its layout by itself.
    qDeleteAll(FButtons);
    FButtons.clear();
    if (m.CommandLinks.isEmpty()) {
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { Press(kTaskOk); });
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(ok);
        FButtonBox->addLayout(row);
        FButtons.append(ok);
        return;
    }
    for (int i = 0; i < m.CommandLinks.size(); ++i) {
        // The number follows the position: with a first number of 100, the third link answers 102,
        // and a DefaultButton of 101 marks the second link.
        const int id = kTaskFirstCommandLink + i;
        auto* b = new QCommandLinkButton(m.CommandLinks[i], this);
        b->setProperty("taskId", id);
        b->setDefault(id == m.DefaultButton);
        // Only the chosen link may react to Enter as default; the others must not become default
        // by taking the focus.
        b->setAutoDefault(id == m.DefaultButton);
        if (id == m.DefaultButton) b->setFocus();
        connect(b, &QPushButton::clicked, this, [this, id] { Press(id); });
        FButtonBox->addWidget(b);
        FButtons.append(b);
    }
}

void TKtTaskDialog::Press(int id) {
    // Every button accepts the dialog, so the choice lies in FResult and not in the dialog code.
    FResult = id;
    accept();
}

int TKtTaskDialog::Execute() {
    // Closing by Esc or the title bar does not pass through Press(), so this value remains and no
    // answer of an earlier run shows through.
    FResult = kTaskClosed;
    exec();
    return FResult;
}

} // namespace kesto
