// Web links in the text: characters of addresses typed as plain text carry
// bit 30 of their attribute word, so that painting can underline them.
#include "engine/editor/rtf_engine_edit.h"
#include "engine/model/paragraph.h"

#include <QStringView>

#include <algorithm>

namespace verbora {

namespace {

bool StartsWith(const TParagraph* par, int32_t pos, int32_t count, QStringView what) {
    if (pos + what.size() > count) return false;
    for (qsizetype i = 0; i < what.size(); ++i)
        if (par->CharItem[size_t(pos + i)] != what[i].unicode()) return false;
    return true;
}

// The length of the address start at pos, 0 when none starts there.
int32_t LinkStart(const TParagraph* par, int32_t pos, int32_t count) {
    // At least one character after "http:" and "https:", two after "www.",
    // and "www." not as a part of a path.
    if (StartsWith(par, pos, count, u"https:") && pos + 6 < count) return 6;
    if (StartsWith(par, pos, count, u"http:") && pos + 5 < count) return 5;
    if (StartsWith(par, pos, count, u"www.") && pos + 5 < count &&
        (pos == 0 || par->CharItem[size_t(pos - 1)] != u'/'))
        return 4;
    return 0;
}

} // namespace

void TWPRTFEngineEdit::MarkWebLinks(TParagraph* par) {
    if (!par) return;
    const int32_t count = std::min<int32_t>(par->CharCount, int32_t(par->CharItem.size()));
    if (count <= 0) return;
    par->NeedAttr();
    for (int32_t i = 0; i < count && size_t(i) < par->CharAttr.size(); ++i)
        par->CharAttr[size_t(i)] &= ~WPCharFlagWebLink;
    for (int32_t i = 0; i < count;) {
        if (LinkStart(par, i, count) == 0) {
            ++i;
            continue;
        }
        while (i < count && !par->IsLinkDelimiter(i)) {
            if (size_t(i) < par->CharAttr.size()) par->CharAttr[size_t(i)] |= WPCharFlagWebLink;
            ++i;
        }
    }
}

} // namespace verbora
