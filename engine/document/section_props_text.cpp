// The page text form of sections and of the document's page defaults.
#include "engine/document/section_props.h"

#include <QByteArrayView>
#include <charconv>

namespace verbora {

namespace {

// Each entry carries its own closing semicolon, so entries can be appended in any combination
// without separator handling.
void Entry(QByteArray& out, const char* key, int64_t value) {
    out.append(key).append(':').append(QByteArray::number(value)).append(';');
}

// Ignores ASCII case, so "PaperW" reads the same as "paperw".
bool SameKey(QByteArrayView a, const char* b) {
    return a.compare(QByteArrayView(b), Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray TWPRTFSectionProps::AGetWPSS() const {
    QByteArray out;
    out.reserve(200);
    // The defaults have no one else to answer for them, so they write each value group whatever
    // FSelect holds.
    const bool all = FHeader == nullptr || static_cast<const TWPRTFSectionProps*>(FHeader) == this;
    auto has = [&](TWPRTFSectionPropsSelectItem g) { return all || FSelect.contains(g); };
    // The raw fields are used, not PageWidth and PageHeight: the paper size goes out unswapped
    // next to its landscape flag. A section that selects just the tab group, with 720 stored,
    // yields "deftabstop:720;".
    const TWPLayout& l = _Layout;
    if (has(wpsec_PageSize)) {
        Entry(out, "landscape", l.landscape ? 1 : 0);
        Entry(out, "paperw", l.paperw);
        Entry(out, "paperh", l.paperh);
    }
    if (has(wpsec_Margins)) {
        Entry(out, "margr", l.margr);
        Entry(out, "margl", l.margl);
        Entry(out, "margt", l.margt);
        Entry(out, "margb", l.margb);
        Entry(out, "marg_header", l.marg_header);
        Entry(out, "marg_footer", l.marg_footer);
    }
    if (has(wpsec_TabDefault)) Entry(out, "deftabstop", l.deftabstop);
    if (has(wpsec_PageMirror)) Entry(out, "marginmirror", l.marginmirror ? 1 : 0);
    if (has(wpsec_PageNumberingMode)) Entry(out, "pagenumberingmode", l.pagenumberingmode);
    // The three switches are only written when the section sets them.
    if (FSelect.contains(wpsec_SelectHeaderFooter)) Entry(out, "selectnewhdr", 1);
    // Tested on FSelect directly, because has() would turn this switch on for the defaults even
    // when it is not set.
    if (FSelect.contains(wpsec_ResetOutlineNums)) Entry(out, "resetoutlnum", 1);
    if (FSelect.contains(wpsec_ResetPageNumber)) Entry(out, "resetpagnum", 1);
    return out;
}

// Scans the text once from left to right, so a later entry for the same key wins. Entries with an
// unknown key or an unusable value are skipped and the scan goes on.
void TWPRTFSectionProps::ASetWPSS(const QByteArray& text) {
    FSelect = {};
    if (FHeader && static_cast<TWPRTFSectionProps*>(FHeader) != this) FHeader->FSelect = {};
    // Writes go straight to this object's own layout. Unlike Target(), this path does not look at
    // _Locked.
    TWPLayout& l = _Layout;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        // The cast keeps bytes from 0x80 up from counting as negative, and so as blanks, where
        // char is signed.
        while (p < n && uchar(text[p]) <= ' ')
            ++p;
        const qsizetype colon = text.indexOf(':', p);
        if (colon < 0) break;
        qsizetype end = text.indexOf(';', colon + 1);
        // The last entry may lack its semicolon.
        if (end < 0) end = n;
        const QByteArrayView key = QByteArrayView(text).sliced(p, colon - p).trimmed();
        const QByteArrayView raw =
            QByteArrayView(text).sliced(colon + 1, end - colon - 1).trimmed();
        // Must come before the checks below, since their continue relies on p having moved on.
        p = end + 1;
        // Only numeric entries count.
        int64_t v = 0;
        const auto res = std::from_chars(raw.data(), raw.data() + raw.size(), v);
        // The whole value must be a number: "12pt" stops at the p and is dropped.
        if (raw.isEmpty() || res.ec != std::errc() || res.ptr != raw.data() + raw.size()) continue;
        // Checked while still 64 bits wide, so 3000000000 is dropped instead of wrapping in the
        // cast.
        if (v < INT32_MIN || v > INT32_MAX) continue;
        const int32_t x = int32_t(v);
        if (SameKey(key, "landscape")) {
            l.landscape = x != 0;
            // One key selects its whole group: after "paperw:11906;" the height and landscape flag
            // also come from this object, with the values already stored.
            FSelect.insert(wpsec_PageSize);
        } else if (SameKey(key, "paperw")) {
            l.paperw = x;
            FSelect.insert(wpsec_PageSize);
        } else if (SameKey(key, "paperh")) {
            l.paperh = x;
            FSelect.insert(wpsec_PageSize);
        } else if (SameKey(key, "margr")) {
            l.margr = x;
            FSelect.insert(wpsec_Margins);
        } else if (SameKey(key, "margl")) {
            l.margl = x;
            FSelect.insert(wpsec_Margins);
        } else if (SameKey(key, "margt")) {
            l.margt = x;
            FSelect.insert(wpsec_Margins);
        } else if (SameKey(key, "margb")) {
            l.margb = x;
            FSelect.insert(wpsec_Margins);
        } else if (SameKey(key, "marg_header")) {
            l.marg_header = x;
            FSelect.insert(wpsec_Margins);
        } else if (SameKey(key, "marg_footer")) {
            l.marg_footer = x;
            FSelect.insert(wpsec_Margins);
        } else if (SameKey(key, "deftabstop")) {
            l.deftabstop = x;
            FSelect.insert(wpsec_TabDefault);
        } else if (SameKey(key, "marginmirror")) {
            l.marginmirror = x != 0;
            FSelect.insert(wpsec_PageMirror);
        } else if (SameKey(key, "pagenumberingmode")) {
            l.pagenumberingmode = x & 0xFF;
            FSelect.insert(wpsec_PageNumberingMode);
        } else {
            TWPRTFSectionPropsSelectItem group;
            if (SameKey(key, "selectnewhdr"))
                group = wpsec_SelectHeaderFooter;
            else if (SameKey(key, "resetoutlnum"))
                group = wpsec_ResetOutlineNums;
            else if (SameKey(key, "resetpagnum"))
                group = wpsec_ResetPageNumber;
            else
                continue;
            // Here zero deselects the switch, while a zero for the value keys above still selects
            // their group.
            if (x != 0)
                FSelect.insert(group);
            else
                FSelect.erase(group);
        }
    }
}

} // namespace verbora
