/*
 * Paints a small start-up window and takes it out of the way when a dialog appears. The
 * constructor places the labels, records the window for Instance() and filters the events of the
 * whole application. ShowNow() then puts it on screen without waiting for the event loop, and
 * eventFilter() hides it.
 */
#include "app/shell/splash_window.h"

#include "app/shell/app_icon.h"
#include "app/shell/main_program.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace kesto {

namespace {
// A QPointer turns null when its widget is destroyed, so Instance() never answers a dangling
// pointer and the destructor has nothing to reset.
QPointer<TfrmStartbild>& Current() {
    static QPointer<TfrmStartbild> current;
    return current;
}
constexpr int kWidth = 464, kHeight = 171, kStrip = 77;
} // namespace

TfrmStartbild::TfrmStartbild()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen) {
    setObjectName(QStringLiteral("frmStartbild"));
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::BusyCursor);
    setAutoFillBackground(false);

    FImage = new QLabel(this);
    FImage->setObjectName(QStringLiteral("Image1"));
    FImage->setPixmap(KestoIconPixmap(48));
    // Centres the icon in the strip: (77 - 48) / 2 = 14 pixels from the left.
    FImage->setGeometry((kStrip - 48) / 2, 20, 48, 48);

    auto* maker = new QLabel(kMaker, this);
    QFont makerFont(QStringLiteral("Arial"));
    makerFont.setPixelSize(16);
    makerFont.setBold(true);
    makerFont.setUnderline(true);
    maker->setFont(makerFont);
    maker->setGeometry(kStrip + 16, 18, kWidth - kStrip - 32, 24);

    FTitle = new QLabel(kApplicationTitle, this);
    FTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(21);
    titleFont.setBold(true);
    FTitle->setFont(titleFont);
    FTitle->setGeometry(kStrip + 16, 58, kWidth - kStrip - 32, 30);

    auto* starting = new QLabel(kStarting, this);
    starting->setGeometry(kStrip + 16, 120, kWidth - kStrip - 32, 24);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(kWidth / 2, kHeight / 2));
    Current() = this;
    qApp->installEventFilter(this);
}

TfrmStartbild::~TfrmStartbild() = default;

TfrmStartbild* TfrmStartbild::Instance() {
    return Current().data();
}

void TfrmStartbild::ShowNow() {
    show();
    raise();
    repaint();
}

bool TfrmStartbild::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees every kind of event, so the cheap tests come first; once hidden, the window
    // ignores further dialogs.
    if (event->type() == QEvent::Show && isVisible()) {
        const auto* w = qobject_cast<const QWidget*>(watched);
        if (w && w != this && w->isWindow() && (w->isModal() || qobject_cast<const QDialog*>(w)))
            hide();
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmStartbild::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, 0, kStrip, height()), QColor(0xFF, 0xFF, 0x00));
    p.setPen(QColor(0x00, 0x00, 0x80));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so 463 by 170
    // keeps it inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace kesto
