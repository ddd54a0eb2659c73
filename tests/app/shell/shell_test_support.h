#pragma once
// Shared pieces of the shell tests: a GUI application for the dialogs, a
// presenter that answers prompts and records messages, and a program
// installed in a temporary folder.
#include "app/shell/data_module.h"
#include "app/shell/kt_options.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"
#include "recording_message_presenter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace kesto::test {

// The message boxes are recorded by the shared recording presenter (Plain,
// Errors, YesNoAnswer), which SetKtUi installs for the platform as well.
class TRecordingUi : public TKtUi, public TRecordingMessagePresenter {
public:
    QStringList Instructions, Contents, Prompts;
    std::vector<TTaskMessage> Tasks;
    std::deque<QString> Answers; // prompt answers in order; none left: cancel
    int TaskAnswer = kTaskOk;
    // When set, answers the task dialogs instead of TaskAnswer (and may act
    // while the dialog is open).
    std::function<int(const TTaskMessage&)> AnswerTask;
    int Beeps = 0;

    int ShowTask(QWidget*, const TTaskMessage& m) override {
        Tasks.push_back(m);
        Instructions << m.Instruction;
        Contents << m.Content;
        return AnswerTask ? AnswerTask(m) : TaskAnswer;
    }
    QString GetKennwort(const QString& title, const QString&) override {
        Prompts << title;
        return Next(QString());
    }
    QString GetSQLitePassword(const QString&, const QString& file) override {
        Prompts << QStringLiteral("sqlite:") + file;
        return Next(QStringLiteral("***Cancel***"));
    }
    QString GetDBPassword(const QString&, const QString& db) override {
        Prompts << QStringLiteral("db:") + db;
        return Next(QString());
    }
    QString KennwortChange(const QString&, const QString& title, const QString&) override {
        Prompts << QStringLiteral("change:") + title;
        return Next(QString());
    }
    void Beep() override { ++Beeps; }
    struct Question {
        QString Caption, Text;
    };
    std::vector<Question> Asked;
    TKtAnswer YesNoCancelAnswer = TKtAnswer::Cancel;
    std::function<void()> OnAsk; // runs while the question is open
    QStringList Inputs;          // "caption|prompt" of every input box
    bool InputQuery(QWidget*, const QString& caption, const QString& prompt,
                    QString& value) override {
        Inputs << caption + "|" + prompt;
        if (Answers.empty()) return false;
        value = Next(QString());
        return true;
    }
    TKtAnswer AskYesNoCancel(QWidget*, const QString& caption, const QString& text) override {
        Asked.push_back({caption, text});
        if (OnAsk) OnAsk();
        return YesNoCancelAnswer;
    }
    // --- PDF export, printing and mail: the caption of every Yes/No box ---
    QStringList YesNoCaptions;
    bool AskYesNo(const QString& title, const QString& text) override {
        YesNoCaptions << title;
        return TRecordingMessagePresenter::AskYesNo(title, text);
    }
    // Every text the user was shown.
    QStringList AllShown() const { return Plain + Errors + Instructions + Contents; }

private:
    QString Next(const QString& cancel) {
        if (Answers.empty()) return cancel;
        QString a = Answers.front();
        Answers.pop_front();
        return a;
    }
};

// Writes a file, creating its folder.
inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program in <tmp>/prog/kesto with its XDG folders below <tmp>/home,
// the recording presenter installed, and nothing started yet.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FRoot.isValid());
        FOldData = qgetenv("XDG_DATA_HOME");
        FOldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", (Root() + "/home/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Root() + "/home/config").toUtf8());
        SetKtUi(&Ui);
    }
    void TearDown() override {
        Data.reset();
        KtOptionsShutdown();
        KtProgShutdown();
        SetKtUi(nullptr);
        SetTextModuleSetup({});
        qputenv("XDG_DATA_HOME", FOldData);
        qputenv("XDG_CONFIG_HOME", FOldConfig);
    }
    QString Root() const { return FRoot.path(); }
    QString ProgramFile() const { return Root() + QStringLiteral("/prog/kesto"); }
    QString ProgDir() const { return Root() + QStringLiteral("/prog/"); }

    // Starts the program services; false when the password check ended it.
    bool StartProgram() {
        QDir().mkpath(ProgDir());
        return KtProgStartup(std::make_unique<TKtProg>(ProgramFile()));
    }
    // Program services, settings store and data module with the data folder
    // below the program's temporary root, database opened.
    void StartWithDatabase() {
        ASSERT_TRUE(StartProgram());
        KtProg()->SetDataDir(Root() + QStringLiteral("/data"));
        QDir().mkpath(KtProg()->DataDir());
        KtOptionsStartup();
        Data = std::make_unique<TdmData>();
        Data->DBOpen();
    }
    QString DatabaseFile() const {
        return KtProg()->DataDir() + KtProg()->PCode + QStringLiteral("_Einstellungen.db");
    }

    TRecordingUi Ui;
    std::unique_ptr<TdmData> Data;

private:
    QTemporaryDir FRoot;
    QByteArray FOldData, FOldConfig;
};

} // namespace kesto::test
