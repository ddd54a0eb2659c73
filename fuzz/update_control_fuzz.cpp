// Feeds arbitrary bytes to the update control-file reader and the version
// comparison: nothing may crash, a control file is either malformed (with a
// reason) or holds only values that pass the reader's own checks, and the
// version order is consistent.
#include "app/shell/web_update_control.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kesto;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TUpdateControlResult r = ReadUpdateControl(bytes);
    if (r.Ok) {
        Check(r.Reason.isEmpty());
        Check(ParseUpdateVersion(r.Control.Version).has_value());
        Check(IsServerFilePath(r.Control.File));
        Check(r.Control.Size > 0 && r.Control.Size <= kMaxUpdateFileSize);
        Check(r.Control.Sha256.size() == 32);
    } else {
        Check(!r.Reason.isEmpty());
    }
    // Two versions: the text before and after the first line break.
    const QString text = QString::fromUtf8(bytes);
    const qsizetype cut = text.indexOf(u'\n');
    const QString a = cut < 0 ? text : text.left(cut);
    const QString b = cut < 0 ? QString() : text.mid(cut + 1);
    const auto ab = CompareUpdateVersions(a, b);
    const auto ba = CompareUpdateVersions(b, a);
    Check(ab.has_value() == ba.has_value());
    if (ab) Check((*ab < 0) == (*ba > 0) && (*ab == 0) == (*ba == 0));
    if (ParseUpdateVersion(a)) Check(CompareUpdateVersions(a, a) == 0);
    (void)WebUpdateConvertPrefix(text, TUpdateFolders{"/", "/", "/d/", "/t/"});
    return 0;
}
