#pragma once
// A shown editor with the real formats registered, a temporary folder for
// files, test writers that fail in the ways a save can fail, and scoped
// process limits that make creating or growing a file fail (also for root).
#include "editor_text_fixture.h"
#include "table_commands_fixture.h"

#include "../document/load_fixture.h"

#include "engine/document/environment.h"
#include "engine/document/text_writer.h"
#include "platform/wp_exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace verbora::testing {

// A writer whose every save fails: it answers false, or throws.
class FailingWriter : public TagTextWriter {
public:
    FailingWriter(TWPRTFDataCollectionBase* doc, bool Throw) : TagTextWriter(doc), FThrow(Throw) {}
    bool WriteHeader() override {
        if (FThrow) throw EWPException(QStringLiteral("writer broke"));
        return false;
    }

private:
    bool FThrow;
};

inline std::unique_ptr<TVerboraReaderWriterClass> MakeFailingWriterClass(const QString& name,
                                                                         bool Throw) {
    auto cls = std::make_unique<TVerboraReaderWriterClass>();
    cls->ClassName = name;
    cls->AcceptsFormatName = [name](const QString& n) {
        return n.compare(name, Qt::CaseInsensitive) == 0;
    };
    cls->Create = [Throw](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
        return std::make_unique<FailingWriter>(doc, Throw);
    };
    return cls;
}

// A writer of the test format that records every format name the writer
// choice asks it about.
inline std::unique_ptr<TVerboraReaderWriterClass> MakeRecordingWriterClass(const QString& className,
                                                                           QStringList accepted,
                                                                           QStringList* asked,
                                                                           const QString& prefix) {
    auto cls = MakeWriterClass(className, accepted, prefix);
    auto inner = cls->AcceptsFormatName;
    cls->AcceptsFormatName = [inner, asked](const QString& n) {
        asked->append(n);
        return inner(n);
    };
    return cls;
}

// While alive, no new file descriptor can be opened.
class NoMoreFiles {
public:
    NoMoreFiles() {
        getrlimit(RLIMIT_NOFILE, &FOld);
        const int fd = ::dup(0);
        if (fd >= 0) ::close(fd);
        rlimit now = FOld;
        now.rlim_cur = rlim_t(fd >= 0 ? fd : 3);
        setrlimit(RLIMIT_NOFILE, &now);
    }
    ~NoMoreFiles() { setrlimit(RLIMIT_NOFILE, &FOld); }

private:
    rlimit FOld{};
};

// While alive, a file cannot grow beyond a few bytes: the disk is full.
class DiskFull {
public:
    DiskFull() {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit now = FOld;
        now.rlim_cur = 2;
        setrlimit(RLIMIT_FSIZE, &now);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

class LoadSaveTest : public EditorTextTest {
public:
    void SetUp() override {
        env = GlobalVerboraEnvironment();
        failing = MakeFailingWriterClass(QStringLiteral("FAILS"), false);
        throwing = MakeFailingWriterClass(QStringLiteral("THROWS"), true);
        recording = MakeRecordingWriterClass(QStringLiteral("TRecordingWriter"),
                                             {QStringLiteral("RTF"), QStringLiteral("HTML")},
                                             &asked, QStringLiteral("REC\n"));
        tagReader = MakeReaderClass(QStringLiteral("TTagTestReader"), {QStringLiteral("TAG")},
                                    [](const QByteArray& h) { return h.startsWith("<tt>"); });
        env->RegisterWriter({failing.get(), throwing.get(), recording.get()});
        env->RegisterReader({tagReader.get()});
    }
    void TearDown() override {
        env->UnRegisterWriter({failing.get(), throwing.get(), recording.get()});
        env->UnRegisterReader({tagReader.get()});
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    void Write(const QString& name, const QByteArray& bytes) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Read(const QString& name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList Files() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    FormatsUnit formats;
    QTemporaryDir dir;
    TVerboraBasicEnviroment* env = nullptr;
    std::unique_ptr<TVerboraReaderWriterClass> failing, throwing, recording, tagReader;
    QStringList asked;
};

} // namespace verbora::testing
