#pragma once
// The option switches that follow a format name ("RTF-onlybody,-nostyles,").
// Parsing lives apart from the reader and writer base so that it can be used
// (and fuzzed) without a document.
#include <QString>
#include <cstdint>

namespace verbora {

// Saving writes the whole body, not only the block on display.
inline constexpr char kAlwaysSaveComplete[] = "-always_save_complete";

struct TWPFormatSwitches {
    bool FOptNoBinary = false;
    bool FOptNoVariables = false;
    bool FOptNoPageInfo = false;
    bool FOptNoPageBreaks = false;
    bool FOptNoDefaultFont = false;
    bool FOptNoCompression = false;
    bool FOptNoParNames = false;
    bool FOptOnlyBody = false;
    bool Fwriteheaderfooter = false;
    bool FOptInheritParAttr = false;
    bool FOptIgnoreFonts = false;
    bool FOptIgnoreFontSize = false;
    bool FOptNoNumStyles = false;
    bool FOptNoStyles = false;
    bool FOptNoImages = false;
    bool FOptBaseText = false;
    bool FOptNoMergeFields = false;
    bool FOptNoBookmarks = false;
    bool FOptNoHyperlinks = false;
    bool FOptIgnoreKeepN = false;
    bool FOptNoStartTags = false;
    bool FOptUTF8 = false;
    bool FOptNoafsProtected = false;
    bool FOptIgnoreCollapsedPar = false;
    bool FOptAlwaysEmbed = false;
    bool FOptDontAddRTFVariables = false;
    bool FOptSoftlinebreaks = false;
    bool FOptNoInplaceEditors = false;
    bool FOpt_dontnesttable = false;
    bool FClipboardOperation = false;
    bool _ListImages = false;
    bool FOptAddOutlineLevels = false;
    // Reader-only switches, parsed by the readers' SetOptions.
    bool FOptWaitForFragment = false;
    bool FOptIgnoreUnknownFonts = false;

    QString FImgPath;
    QString FCssPath;
    bool _DefImgPath = true;
    int32_t FOptCodePage = 1252;
    bool HasOptCodePage = false;
};

// Sets the flags named by the switches of `optstr` (only ever sets, except
// "-usenumstyles," which clears FOptNoNumStyles). Switches are matched as
// lower-case substrings in table order; the image and style-sheet paths keep
// the letter case of `optstr`.
void ParseFormatSwitches(const QString& optstr, TWPFormatSwitches& sw);
// The two switches only readers know.
void ParseReaderSwitches(const QString& optstr, TWPFormatSwitches& sw);

// The switch table, in processing order (for documentation and tests).
struct TWPSwitchEntry {
    const char* Text; // lower case; a trailing "," means a whole item
    bool TWPFormatSwitches::*Flag;
    bool Value;
};
const TWPSwitchEntry* FormatSwitchTable(int& count);

} // namespace verbora
