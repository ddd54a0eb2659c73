#pragma once
// TfrmStartbild: the splash window shown while the program starts: a
// frameless window on top, centred on the screen, with the maker's name,
// the application title and the application icon.
#include <QLabel>
#include <QWidget>

namespace kesto {

class TfrmStartbild : public QWidget {
public:
    static inline const QString kMaker = QStringLiteral("Kestel Software");
    static inline const QString kStarting = QStringLiteral("Programm wird gestartet....");

    TfrmStartbild();
    ~TfrmStartbild() override;

    // The one splash window while it exists.
    static TfrmStartbild* Instance();

    QLabel* lbTitle() const { return FTitle; }
    QLabel* Image1() const { return FImage; }
    // Shown and painted at once: the following start-up steps do not let
    // the event loop run.
    void ShowNow();

protected:
    void paintEvent(QPaintEvent* event) override;
    // A dialog shown while the program starts (a file that cannot be
    // opened, a database error) would stay under this window, which keeps
    // on top: the splash steps aside for good, so the message can be read
    // and answered.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* FTitle = nullptr;
    QLabel* FImage = nullptr;
};

} // namespace kesto
