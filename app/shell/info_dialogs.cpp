/*
 * Builds two windows in code: a modal one with program details and a small one shown during long
 * work. The information window creates its labels in the constructor and gets their contents from
 * Prepare, which Execute calls before showing it. The wait window is not modal and paints itself
 * directly, so it does not need the event loop to show its text.
 */
#include "app/shell/info_dialogs.h"

#include "platform/widgets/url_opener.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kesto {

namespace {
const QString kInfoCaption = QStringLiteral(" Infos zum Programm");
const QString kVersion = QStringLiteral("Version ");
const QString kPortableMark = QStringLiteral(" (P)");
const QString kPleaseWait = QStringLiteral("Bitte warten!");
} // namespace

TfrmKtPInfoFRM::TfrmKtPInfoFRM(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kInfoCaption);
    auto* l = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    FIcon = new QLabel(this);
    top->addWidget(FIcon);
    FTitle = new QLabel(this);
    QFont f = FTitle->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.5);
    FTitle->setFont(f);
    top->addWidget(FTitle, 1);
    l->addLayout(top);
    FVersion = new QLabel(this);
    l->addWidget(FVersion);
    l->addWidget(new QLabel(kMakerName, this));
    FCopyright = new QLabel(this);
    l->addWidget(FCopyright);
    FLink = new QLabel(this);
    FLink->setTextFormat(Qt::RichText);
    // The single arg call replaces both %1 markers, so the link target and the visible text are
    // the same.
    FLink->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(kMakerHomePage));
    FLink->setCursor(Qt::PointingHandCursor);
    // The label reports the click instead of opening the page itself; the handler colours the link
    // red and then hands the address to OpenUrl.
    connect(FLink, &QLabel::linkActivated, this, [this](const QString& link) {
        FLink->setStyleSheet(QStringLiteral("color: red"));
        platform::OpenUrl(QUrl(link));
    });
    l->addWidget(FLink);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    l->addLayout(row);
}

void TfrmKtPInfoFRM::Prepare(const QString& aTitle, const TProgramInfo& info) {
    const QIcon icon = QApplication::windowIcon();
    // Without an application icon the icon label is left as it is.
    if (!icon.isNull()) FIcon->setPixmap(icon.pixmap(48, 48));
    FTitle->setText(aTitle.isEmpty() ? info.ProgramName : aTitle);
    FVersion->setText(kVersion + info.Version + (info.Portable ? kPortableMark : QString()));
    FCopyright->setText(info.Copyright);
}

void TfrmKtPInfoFRM::Execute(const QString& aTitle, const TProgramInfo& info) {
    Prepare(aTitle, info);
    exec();
}

TfrmKtWaitInfo::TfrmKtWaitInfo(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing deletes the object, so it must be created with new and its pointer must not be used
    // after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto* l = new QVBoxLayout(this);
    auto* heading = new QLabel(kPleaseWait, this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    heading->setStyleSheet(QStringLiteral("color: red"));
    heading->setAlignment(Qt::AlignCenter);
    FText = new QLabel(this);
    FText->setAlignment(Qt::AlignCenter);
    l->addWidget(heading);
    l->addWidget(FText);
    setMinimumWidth(320);
}

void TfrmKtWaitInfo::SetText(const QString& text) {
    FText->setText(text);
    // A queued update would wait for the event loop, which does not run while the caller is busy;
    // repaint draws the new text at once.
    if (isVisible()) repaint();
}

QString TfrmKtWaitInfo::Text() const {
    return FText->text();
}

void TfrmKtWaitInfo::ShowNow() {
    if (QWidget* main = QApplication::activeWindow(); main && main != this) {
        // The size must be settled before centring. For a 320 by 100 window, rect().center() is
        // (159, 49), so a main window centred at (500, 400) puts the corner at (341, 351).
        adjustSize();
        move(main->geometry().center() - rect().center());
    }
    show();
    repaint();
}

} // namespace kesto
