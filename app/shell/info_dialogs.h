#pragma once
// The program information window and the wait window.
#include <QDialog>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kesto {

// The maker's name and home page shown by the information window.
inline const QString kMakerName = QStringLiteral("Kestel Software");
inline const QString kMakerHomePage = QStringLiteral("https://www.kestel-software.de/");

struct TProgramInfo {
    QString ProgramName;
    QString Version;
    QString Copyright;
    bool Portable = false;
};

class TfrmKtPInfoFRM : public QDialog {
public:
    explicit TfrmKtPInfoFRM(QWidget* parent = nullptr);
    // Title: `aTitle`, or the program name when empty; "Version " + version,
    // " (P)" appended in the portable variant. Shown modally.
    void Execute(const QString& aTitle, const TProgramInfo& info);
    // Fills the window without showing it.
    void Prepare(const QString& aTitle, const TProgramInfo& info);

    QLabel* TitleLabel() const { return FTitle; }
    QLabel* VersionLabel() const { return FVersion; }
    QLabel* CopyrightLabel() const { return FCopyright; }
    QLabel* LinkLabel() const { return FLink; }

private:
    QLabel* FIcon;
    QLabel* FTitle;
    QLabel* FVersion;
    QLabel* FCopyright;
    QLabel* FLink;
};

// A frameless window on top with the red heading "Bitte warten!" and one
// line of text. Shown without taking the focus; closing it frees it.
class TfrmKtWaitInfo : public QWidget {
public:
    explicit TfrmKtWaitInfo(QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString Text() const;
    // Shows and paints the window at once, before the long work starts.
    void ShowNow();
    bool execute() const { return false; } // not modal: never answers OK

private:
    QLabel* FText;
};

} // namespace kesto
