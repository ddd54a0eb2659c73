#pragma once
// Bytes of a document being written that need not stay in memory: the
// finished objects of a long document and the file made of them. They go
// to an anonymous temporary file (one without a name in any folder, so
// that nothing is left behind however the process ends) and are read back
// when the file is put together, saved or copied out.
#include <cstdint>
#include <string>
#include <string_view>

namespace kesto::pdfengine {

// The folder for temporary files when no target folder is known: $TMPDIR,
// else /tmp.
std::string TempFolder();

class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Makes an anonymous file in `folder` (an empty one before); false when
    // none can be made there.
    bool open(const std::string& folder);
    bool isOpen() const { return FFd >= 0; }
    void close();
    // Appends the bytes; false (and nothing appended) when they could not
    // all be written.
    bool append(std::string_view bytes);
    // Reads `n` bytes from `at` into `out`; false when they cannot be read.
    bool read(uint64_t at, size_t n, char* out) const;
    uint64_t size() const { return FSize; }

private:
    int FFd = -1;
    uint64_t FSize = 0;
};

// The bytes of the finished file: in a temporary file when one can be made
// and written, else in memory.
class Spool {
public:
    // Empties the spool; its bytes go to a temporary file in `folder` when
    // one can be made there.
    void reset(const std::string& folder);
    void append(std::string_view bytes);
    uint64_t size() const { return FFile.isOpen() ? FFile.size() : FMemory.size(); }
    // Reads `n` bytes from `at`; false when they cannot be read.
    bool read(uint64_t at, size_t n, char* out) const;
    // Whether bytes were lost (a temporary file that could be written but
    // not read back): the spool then holds no valid file.
    bool failed() const { return FFailed; }
    bool inFile() const { return FFile.isOpen(); }

private:
    TempFile FFile;
    std::string FMemory;
    bool FFailed = false;
};

} // namespace kesto::pdfengine
