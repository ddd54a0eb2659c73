#include "platform/save_file.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesto::platform {

namespace {
// Writes are gathered up to this size before they reach the system: the
// writers hand over their output in small pieces.
constexpr qsizetype kBufferSize = 64 * 1024;
// Names tried before the folder counts as unwritable; a clash of six random
// characters is already rare.
constexpr int kNameAttempts = 100;
constexpr int kRandomLength = 6;

QString RandomPart() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    part.reserve(kRandomLength);
    for (int i = 0; i < kRandomLength; ++i)
        part += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof kChars) - 1)]);
    return part;
}

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder's entry for the new name reaches the disk only with the folder.
void SyncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

QString ResolvedTarget(const QString& target) {
    const QFileInfo info(target);
    // A link stays a link: the file it points to is what gets replaced.
    if (info.isSymLink()) {
        const QString pointed = info.symLinkTarget();
        if (!pointed.isEmpty()) return pointed;
    }
    return target;
}
} // namespace

QStringList SaveLeftovers(const QString& target) {
    QStringList found;
    const QFileInfo info(target);
    if (target.isEmpty() || !info.isFile()) return found;
    const QString prefix = info.fileName() + QLatin1Char('.');
    const QLatin1String suffix(kSaveFileSuffix);
    QDirIterator it(info.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.size() != prefix.size() + kRandomLength + suffix.size() ||
            !name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        bool form = true;
        for (qsizetype i = prefix.size(); i < prefix.size() + kRandomLength && form; ++i) {
            const char16_t c = name[i].unicode();
            form = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        }
        if (form) found << it.filePath();
    }
    return found;
}

namespace {
// The leftover locked for us when no save holds it: the descriptor holding
// the lock, or -1 (held by a save under way, a link, or unreadable).
int LockAbandoned(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the name still stands for the file open under `fd`.
bool SameFile(int fd, const QString& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}
} // namespace

QStringList AbandonedSaves(const QString& target) {
    QList<QPair<QDateTime, QString>> found;
    for (const QString& leftover : SaveLeftovers(target)) {
        const int fd = LockAbandoned(leftover);
        if (fd < 0) continue;
        ::close(fd);
        found.append({QFileInfo(leftover).lastModified(), leftover});
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList names;
    for (const auto& f : found)
        names << f.second;
    return names;
}

int RemoveSaveLeftovers(const QString& target, const QString& keep) {
    int removed = 0;
    for (const QString& leftover : SaveLeftovers(target)) {
        if (!keep.isEmpty() && QFileInfo(leftover) == QFileInfo(keep)) continue;
        const int fd = LockAbandoned(leftover);
        if (fd < 0) continue;
        // Removed while locked, and only if the name is still that file.
        if (SameFile(fd, leftover) && ::unlink(QFile::encodeName(leftover).constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

SaveFile::SaveFile(const QString& target) : FTarget(ResolvedTarget(target)) {}

SaveFile::~SaveFile() {
    Discard();
}

bool SaveFile::open(OpenMode mode) {
    if (isOpen()) {
        setErrorString(QStringLiteral("already open"));
        return false;
    }
    if (!(mode & WriteOnly) || (mode & (ReadOnly | Append))) {
        setErrorString(QStringLiteral("a save is opened for writing only"));
        return false;
    }
    if (FTarget.isEmpty()) {
        setErrorString(QStringLiteral("no file name"));
        return false;
    }
    const QFileInfo info(FTarget);
    if (info.isDir()) {
        setErrorString(SystemError(EISDIR));
        return false;
    }
    RemoveSaveLeftovers(FTarget);
    struct stat old {};
    const bool exists = ::stat(QFile::encodeName(FTarget).constData(), &old) == 0;
    int error = 0;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString name =
            FTarget + QLatin1Char('.') + RandomPart() + QLatin1String(kSaveFileSuffix);
        // Exclusive: a file of that name, whoever made it, is never written.
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Locked until the rename, so that no other save takes it for
            // the leftover of a killed one. Another save may have taken the
            // lock, or removed the file, in the moment before ours: then
            // the name is given up and another one tried.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, name)) {
                FFd = fd;
                FTemp = name;
                break;
            }
            ::close(fd);
            error = EEXIST;
            continue;
        }
        error = errno;
        if (error != EEXIST) break;
    }
    if (FFd < 0) {
        setErrorString(SystemError(error));
        errno = error; // for callers that explain the failure themselves
        return false;
    }
    // The replaced file's permissions go on with the new one.
    if (exists) ::fchmod(FFd, old.st_mode & 07777);
    FFailed = false;
    FBuffer.clear();
    return QIODevice::open(WriteOnly | Unbuffered);
}

void SaveFile::Fail(const QString& why) {
    if (!FFailed) setErrorString(why);
    FFailed = true;
}

bool SaveFile::WriteOut(const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t done = ::write(FFd, data, size_t(size));
        if (done < 0) {
            if (errno == EINTR) continue;
            Fail(SystemError(errno));
            return false;
        }
        data += done;
        size -= done;
    }
    return true;
}

bool SaveFile::flush() {
    if (FFd < 0 || FFailed) return false;
    const bool ok = WriteOut(FBuffer.constData(), FBuffer.size());
    FBuffer.clear();
    return ok;
}

qint64 SaveFile::writeData(const char* data, qint64 size) {
    if (FFd < 0 || FFailed) return -1;
    if (FBuffer.size() + size > kBufferSize) {
        if (!flush()) return -1;
        if (size >= kBufferSize) return WriteOut(data, size) ? size : -1;
    }
    FBuffer.append(data, qsizetype(size));
    return size;
}

qint64 SaveFile::readData(char*, qint64) {
    return -1;
}

qint64 SaveFile::size() const {
    if (FFd < 0) return 0;
    struct stat st {};
    if (::fstat(FFd, &st) != 0) return 0;
    const off_t here = ::lseek(FFd, 0, SEEK_CUR);
    return std::max<qint64>(st.st_size, qint64(here) + FBuffer.size());
}

bool SaveFile::seek(qint64 pos) {
    if (FFd < 0 || pos < 0 || !flush()) return false;
    if (::lseek(FFd, off_t(pos), SEEK_SET) < 0) {
        Fail(SystemError(errno));
        return false;
    }
    return QIODevice::seek(pos);
}

bool SaveFile::commit() {
    if (FFd < 0) {
        if (errorString().isEmpty() || errorString() == QLatin1String("Unknown error"))
            setErrorString(QStringLiteral("the save is not open"));
        return false;
    }
    bool ok = flush();
    if (ok && ::fsync(FFd) != 0) {
        Fail(SystemError(errno));
        ok = false;
    }
    // Renamed while the lock is still held: until then the file is ours.
    if (ok && ::rename(QFile::encodeName(FTemp).constData(),
                       QFile::encodeName(FTarget).constData()) != 0) {
        Fail(SystemError(errno));
        ok = false;
    }
    if (ok) {
        FTemp.clear();
        SyncFolder(QFileInfo(FTarget).absolutePath());
    } else {
        ::unlink(QFile::encodeName(FTemp).constData());
        FTemp.clear();
    }
    ::close(FFd);
    FFd = -1;
    QIODevice::close();
    return ok;
}

void SaveFile::Discard() {
    // Removed before the lock goes with the descriptor.
    if (!FTemp.isEmpty()) {
        ::unlink(QFile::encodeName(FTemp).constData());
        FTemp.clear();
    }
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    FBuffer.clear();
}

void SaveFile::cancelWriting() {
    Discard();
    if (isOpen()) QIODevice::close();
}

void SaveFile::close() {
    cancelWriting();
}

} // namespace kesto::platform
