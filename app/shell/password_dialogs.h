#pragma once
// The password prompts: program and administrator password, database
// password, password change, and the key of an SQLite exchange file.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kesto {

// The prompt for the program and the administrator password.
class TfrmKtGetKennwort : public QDialog {
public:
    explicit TfrmKtGetKennwort(QWidget* parent = nullptr);
    // Shows `aTitel`, and `aText` unless empty; OK returns the entry,
    // any other close an empty text.
    QString execute(const QString& aTitel, const QString& aText);

    QLabel* TitleLabel() const { return FTitle; }
    QLabel* TextLabel() const { return FText; }
    QLineEdit* PasswordEdit() const { return FEdit; }
    QPushButton* OkButton() const { return FOk; }

private:
    QLabel* FTitle;
    QLabel* FText;
    QLineEdit* FEdit;
    QPushButton* FOk;
};

// The prompt for a database password.
class TfrmKtPasswordGetDB : public QDialog {
public:
    explicit TfrmKtPasswordGetDB(QWidget* parent = nullptr);
    QString ProgramName, DatabaseName;
    QString execute();

    QLabel* DatabaseLabel() const { return FDatabase; }
    QLineEdit* PasswordEdit() const { return FEdit; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

private:
    QLabel* FDatabase;
    QLineEdit* FEdit;
    QPushButton* FOk;
    QPushButton* FCancel;
};

// The password change dialog: "Speichern" only while both entries agree.
class TfrmKtKennwortChange : public QDialog {
public:
    explicit TfrmKtKennwortChange(QWidget* parent = nullptr);
    QString ProgramName;
    QString execute();

    QLabel* TitleLabel() const { return FTitle; }
    QLabel* DatabaseLabel() const { return FDatabase; }
    QLineEdit* NewEdit() const { return FNew; }
    QLineEdit* RepeatEdit() const { return FRepeat; }
    QPushButton* SaveButton() const { return FSave; }

private:
    void UpdateSave();
    QLabel* FTitle;
    QLabel* FDatabase;
    QLineEdit* FNew;
    QLineEdit* FRepeat;
    QPushButton* FSave;
};

// The key prompt for an encrypted SQLite exchange file.
class TfrmKtPasswordGetSQLite : public QDialog {
public:
    static inline const QString kCancel = QStringLiteral("***Cancel***");

    explicit TfrmKtPasswordGetSQLite(QWidget* parent = nullptr);
    // OK returns the entry; any other close returns kCancel.
    QString execute(const QString& programName, const QString& fileName);

    QLabel* FileLabel() const { return FFile; }
    QLineEdit* PasswordEdit() const { return FEdit; }
    QPushButton* OkButton() const { return FOk; }

private:
    QLabel* FFile;
    QLineEdit* FEdit;
    QPushButton* FOk;
};

} // namespace kesto
