// Reads arbitrary text as comma text, delimited text and lines, and checks
// that what the list writes reads back to the same list.
#include "platform/string_list.h"

#include <cstdint>
#include <cstdlib>

using kesto::platform::StringList;

namespace {

void Configure(StringList& list, uint8_t mode) {
    if (mode & 1) {
        list.SetDelimiter(u';');
        list.SetQuoteChar(u'\'');
    }
    list.SetStrictDelimiter((mode & 2) != 0);
}

bool Same(const StringList& a, const StringList& b) {
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a.Strings(i) != b.Strings(i)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    StringList list;
    Configure(list, mode);
    StringList back;
    Configure(back, mode);

    switch ((mode >> 2) % 3) {
    case 0:
        list.SetCommaText(text);
        back.SetCommaText(list.CommaText());
        break;
    case 1:
        list.SetDelimitedText(text);
        back.SetDelimitedText(list.DelimitedText());
        break;
    default:
        list.SetText(text);
        back.SetText(list.Text());
        break;
    }
    if (!Same(list, back)) abort();
    // Name=value queries over whatever came in must stay in bounds.
    for (int i = 0; i < list.Count(); ++i)
        (void)list.Values(list.Names(i));
    return 0;
}
