#pragma once
// A save killed at its most awkward moment: a child process runs the save
// under the test's watch and is killed as it asks the system to rename a
// file, the last step of a save that replaces a file. The new bytes are
// then complete under the temporary name beside the target, and the old
// ones still under the target's name.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <functional>

#include <csignal>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kesto::test {

// Whether this machine lets a test stop its child at a system call.
inline constexpr bool kCanKillAtRename =
#if defined(__x86_64__)
    true;
#else
    false;
#endif

// Runs `save` in a child process and kills the child when it first enters
// a rename. True when it was killed there; false when the child ended
// without a rename or could not be watched.
inline bool KillSaveAtRename(const std::function<void()>& save) {
#if defined(__x86_64__)
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
        ::raise(SIGSTOP);
        try {
            save();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void*>(long(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)));
    long deliver = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(deliver)) != 0) break;
        deliver = 0;
        if (::waitpid(pid, &status, 0) != pid) break;
        if (WIFEXITED(status) || WIFSIGNALED(status)) return false;
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // A signal of the child's own: handed on.
            deliver = WSTOPSIG(status);
            continue;
        }
        user_regs_struct regs{};
        if (::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) break;
        const long nr = long(regs.orig_rax);
        if (nr == SYS_rename || nr == SYS_renameat || nr == SYS_renameat2) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return true;
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
#else
    (void)save;
    return false;
#endif
}

// Runs `save` in a child process and kills the child `microseconds` after
// it started, wherever it is then. True when it was killed, false when the
// save ended before.
inline bool KillSaveAfter(const std::function<void()>& save, long microseconds) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        try {
            save();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ::usleep(useconds_t(microseconds));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The files beside `target` in its folder (the target left out), by name.
inline QStringList FilesBeside(const QString& target) {
    QStringList names =
        QFileInfo(target).dir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeAll(QFileInfo(target).fileName());
    return names;
}

// Moves the file's modification time `seconds` into the past.
inline bool AgeFile(const QString& path, int seconds) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-seconds);
    return f.setFileTime(past, QFileDevice::FileModificationTime);
}

} // namespace kesto::test
