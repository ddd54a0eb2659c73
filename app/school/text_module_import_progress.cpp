#include "app/school/text_module_import_progress.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kesto {

namespace {
// Between two repaints of the window while modules are stored.
constexpr qint64 kRepaintMs = 150;
// A few modules are stored before a window could be seen: the sample
// collection at the first start, a colleague's short list.
constexpr int kShownFrom = 200;
} // namespace

TfrmTBImportProgress::TfrmTBImportProgress(QWidget* owner, int total)
    : QDialog(owner), FTotal(std::max(0, total)) {
    setObjectName(QStringLiteral("TBImportProgress"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // Nothing else of the program takes keys or clicks until the import
    // is done: the modules are written in one transaction.
    setWindowModality(Qt::ApplicationModal);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(kHeading, this));
    FBar = new QProgressBar(this);
    FBar->setRange(0, FTotal > 0 ? FTotal : 0);
    FBar->setMinimumWidth(360);
    v->addWidget(FBar);
    FCount = new QLabel(this);
    v->addWidget(FCount);
    FCount->setText(CountText());
}

QString TfrmTBImportProgress::CountText() const {
    const QLocale german(QLocale::German, QLocale::Germany);
    QString s = FTotal > 0 ? QStringLiteral("Baustein %1 von %2")
                                 .arg(german.toString(FDone), german.toString(FTotal))
                           : QStringLiteral("Baustein %1").arg(german.toString(FDone));
    if (!FCode.isEmpty()) s += QStringLiteral(": ") + FCode.left(40);
    return s;
}

void TfrmTBImportProgress::Step(int done, const QString& code) {
    FDone = done;
    FCode = code;
    if (std::max(FTotal, done) < kShownFrom) return;
    const bool edge = done <= 1 || (FTotal > 0 && done >= FTotal);
    if (!edge && FSinceRepaint.isValid() && FSinceRepaint.elapsed() < kRepaintMs) return;
    Repaint();
}

void TfrmTBImportProgress::Repaint() {
    FSinceRepaint.start();
    if (FTotal > 0) FBar->setValue(std::min(FDone, FTotal));
    FCount->setText(CountText());
    if (!isVisible()) show();
    // Paint and timer events only: a key typed now waits for the end.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace kesto
