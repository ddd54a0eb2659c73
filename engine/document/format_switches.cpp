/*
 * Turns the switch text behind a format name into flags, paths and a code page in a
 * TWPFormatSwitches. The text is cut to its first dash and folded to lower case, then quoted paths
 * are taken out, and only after that is the rest searched for the table's switches and the code
 * page. A folded and an original copy are kept index for index alike, so switches match in either
 * case while paths keep theirs. Reader switches have their own table and a simpler pass.
 */
#include "engine/document/format_switches.h"

#include <iterator>

namespace verbora {

namespace {

using S = TWPFormatSwitches;

// Entries are found as substrings, so the trailing comma matters: without it "-ignorefontsize,"
// would also match "-ignorefonts". Entries lacking the comma match any longer word that starts
// with them. Order counts too: "-usenumstyles," comes after "-nonumstyles," and wins when both are
// given, wherever they stand in the text.
const TWPSwitchEntry kSwitches[] = {
    {"-listimages,", &S::_ListImages, true},
    {"-softlinebreaks,", &S::FOptSoftlinebreaks, true},
    {"-onlybody,", &S::FOptOnlyBody, true},
    {"-noparnames,", &S::FOptNoParNames, true},
    {"-nocompression,", &S::FOptNoCompression, true},
    {"-writeheaderfooter,", &S::Fwriteheaderfooter, true},
    {"-inheritparattr,", &S::FOptInheritParAttr, true},
    {"-ignorefonts,", &S::FOptIgnoreFonts, true},
    {"-clipboardoperation,", &S::FClipboardOperation, true},
    {"-ignorefontsize,", &S::FOptIgnoreFontSize, true},
    {"-nostyles,", &S::FOptNoStyles, true},
    {"-nonumstyles,", &S::FOptNoNumStyles, true},
    {"-usenumstyles,", &S::FOptNoNumStyles, false},
    {"-noimages,", &S::FOptNoImages, true},
    {"-basetext,", &S::FOptBaseText, true},
    {"-nomergefields,", &S::FOptNoMergeFields, true},
    {"-nohyperlinks,", &S::FOptNoHyperlinks, true},
    {"-nobookmarks,", &S::FOptNoBookmarks, true},
    {"-novariables,", &S::FOptNoVariables, true},
    {"-nobinary,", &S::FOptNoBinary, true},
    {"-nopageinfo,", &S::FOptNoPageInfo, true},
    {"-nopagebreaks,", &S::FOptNoPageBreaks, true},
    {"-nodefaultfont,", &S::FOptNoDefaultFont, true},
    {"-ignorekeepn,", &S::FOptIgnoreKeepN, true},
    {"-ignorecollapsedpar,", &S::FOptIgnoreCollapsedPar, true},
    {"-alwaysembed,", &S::FOptAlwaysEmbed, true},
    {"-dontaddrtfvariables", &S::FOptDontAddRTFVariables, true},
    {"-nostarttags", &S::FOptNoStartTags, true},
    {"-noafsprotected", &S::FOptNoafsProtected, true},
    {"-utf8", &S::FOptUTF8, true},
    {"-addoutlinelevels", &S::FOptAddOutlineLevels, true},
    {"-noinplaceeditors", &S::FOptNoInplaceEditors, true},
    {"-dontnesttable,", &S::FOpt_dontnesttable, true},
};

// The texts must stay exactly as spelled here, since matching is literal.
const TWPSwitchEntry kReaderSwitches[] = {
    {"-waitforfragment,", &S::FOptWaitForFragment, true},
    {"-ignoreunkownfonts,", &S::FOptIgnoreUnknownFonts, true},
};

// The opening quote is part of the key, so an unquoted path is not recognised.
constexpr char kImgPath[] = "-imgpath:\"";
constexpr char kCssPath[] = "-csspath:\"";
constexpr char kCodePage[] = "-codepage";

// ASCII-only lower case keeps every index equal to the original's, so a
// path found in the folded text can be copied from the original one.
QString AsciiLower(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    return r;
}

// Takes the quoted path after `key` out of both texts.
bool TakePath(QString& folded, QString& original, const char* key, QString& path) {
    const QString k = QString::fromLatin1(key);
    const qsizetype at = folded.indexOf(k);
    if (at < 0) return false;
    const qsizetype start = at + k.size();
    qsizetype end = folded.indexOf(QLatin1Char('"'), start);
    qsizetype removeEnd;
    if (end < 0) {
        // No closing quote: the rest, less the "," we appended.
        end = std::max(start, folded.size() - 1);
        // The appended comma stays in the text, so a switch standing before the path can still
        // match with it. For -imgpath:"abc the path is abc; switches written after an unclosed
        // quote become part of the path.
        removeEnd = end;
    } else {
        removeEnd = end + 1;
    }
    path = original.mid(start, end - start);
    // Both texts lose the same range, which keeps their indexes equal for the next path.
    folded.remove(at, removeEnd - at);
    original.remove(at, removeEnd - at);
    return true;
}

// "RTF-onlybody" becomes "-onlybody,": the format name goes, and the added comma lets the last
// switch match without one of its own.
QString OptionText(const QString& optstr, bool& any) {
    const qsizetype dash = optstr.indexOf(QLatin1Char('-'));
    any = dash >= 0;
    if (!any) return {};
    return optstr.mid(dash) + QLatin1Char(',');
}

} // namespace

const TWPSwitchEntry* FormatSwitchTable(int& count) {
    count = int(std::size(kSwitches));
    return kSwitches;
}

void ParseFormatSwitches(const QString& optstr, TWPFormatSwitches& sw) {
    bool any = false;
    QString original = OptionText(optstr, any);
    // Without a dash there are no switches, and sw keeps what it held.
    if (!any) return;
    QString folded = AsciiLower(original);

    QString path;
    // Paths go first: a folder such as "d:/x-utf8" would otherwise switch on FOptUTF8.
    if (TakePath(folded, original, kImgPath, path)) {
        sw.FImgPath = path;
        sw._DefImgPath = false;
    }
    if (TakePath(folded, original, kCssPath, path)) sw.FCssPath = path;

    for (const TWPSwitchEntry& e : kSwitches)
        if (folded.contains(QLatin1String(e.Text))) sw.*(e.Flag) = e.Value;

    const qsizetype cp = folded.indexOf(QLatin1String(kCodePage));
    if (cp >= 0) {
        // At most nine digits are added up, so the value stays below 1,000,000,000 and fits the
        // int32_t. Further digits are skipped, and no digits at all give 0.
        int64_t value = 0;
        qsizetype i = cp + qsizetype(sizeof(kCodePage) - 1);
        // Code pages are at most five digits; more cannot name one.
        for (int digits = 0;
             i < folded.size() && folded[i].unicode() >= '0' && folded[i].unicode() <= '9';
             ++i, ++digits)
            if (digits < 9) value = value * 10 + (folded[i].unicode() - '0');
        sw.FOptCodePage = int32_t(value);
        sw.HasOptCodePage = true;
    }
}

// Unlike ParseFormatSwitches this searches the whole text, format name and quoted paths included.
void ParseReaderSwitches(const QString& optstr, TWPFormatSwitches& sw) {
    const QString folded = AsciiLower(optstr) + QLatin1Char(',');
    for (const TWPSwitchEntry& e : kReaderSwitches)
        if (folded.contains(QLatin1String(e.Text))) sw.*(e.Flag) = e.Value;
}

} // namespace verbora
