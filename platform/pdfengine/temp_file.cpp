#include "platform/pdfengine/temp_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace kesto::pdfengine {

std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? std::string(dir) : std::string("/tmp");
}

TempFile::~TempFile() {
    close();
}

void TempFile::close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    FSize = 0;
}

bool TempFile::open(const std::string& folder) {
    close();
    const std::string dir = folder.empty() ? std::string(".") : folder;
#ifdef O_TMPFILE
    FFd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (FFd >= 0) return true;
#endif
    // A file system without unnamed files: a named one, removed at once.
    std::string name = dir + "/.kestopdf-XXXXXX";
    FFd = ::mkostemp(name.data(), O_CLOEXEC);
    if (FFd < 0) return false;
    ::unlink(name.c_str());
    return true;
}

bool TempFile::append(std::string_view bytes) {
    if (FFd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(FFd, bytes.data() + done, bytes.size() - done, off_t(FSize + done));
        if (n < 0 && errno == EINTR) continue;
        // What was written of these bytes counts for nothing: the next
        // bytes are written over it.
        if (n <= 0) return false;
        done += size_t(n);
    }
    FSize += bytes.size();
    return true;
}

bool TempFile::read(uint64_t at, size_t n, char* out) const {
    if (FFd < 0 || at + n > FSize) return false;
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(FFd, out + done, n - done, off_t(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += size_t(got);
    }
    return true;
}

void Spool::reset(const std::string& folder) {
    FMemory.clear();
    FMemory.shrink_to_fit();
    FFailed = false;
    FFile.open(folder);
}

void Spool::append(std::string_view bytes) {
    if (FFile.isOpen()) {
        if (FFile.append(bytes)) return;
        // The file takes no more (a full disk, a size limit): the bytes so
        // far come back into memory and the rest follows them there.
        FMemory.resize(size_t(FFile.size()));
        if (!FFile.read(0, FMemory.size(), FMemory.data())) FFailed = true;
        FFile.close();
    }
    FMemory.append(bytes);
}

bool Spool::read(uint64_t at, size_t n, char* out) const {
    if (FFile.isOpen()) return FFile.read(at, n, out);
    if (at + n > FMemory.size()) return false;
    FMemory.copy(out, n, size_t(at));
    return true;
}

} // namespace kesto::pdfengine
