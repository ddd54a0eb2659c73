#pragma once
// The window that shows how far an import of text modules has come: the
// number of modules stored and the code of the last one. It shows for
// imports of some hundred modules and more, and repaints at most a few
// times a second, so that it costs the import next to nothing.
#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;

namespace kesto {

class TfrmTBImportProgress : public QDialog {
public:
    static inline const QString kTitle = QStringLiteral("Textbausteine importieren");
    static inline const QString kHeading = QStringLiteral("Die Textbausteine werden übernommen …");

    // `total`: the modules the file holds (0: not known in advance).
    TfrmTBImportProgress(QWidget* owner, int total);
    // Module `done` of the total has the code; shown when the last repaint
    // is long enough ago (and always for the first and the last module).
    void Step(int done, const QString& code);
    QString CountText() const;

private:
    void Repaint();

    QLabel* FCount = nullptr;
    QProgressBar* FBar = nullptr;
    QElapsedTimer FSinceRepaint;
    int FTotal = 0;
    int FDone = 0;
    QString FCode;
};

} // namespace kesto
