#pragma once
// Small vocabularies of loading, saving and locating text in a document:
// the web-page layout flags, the options of the code-object search and the
// two reader load options the document itself sets.
#include "platform/enum_set.h"

#include <cstdint>

namespace verbora {

// How a document is laid out when shown as a web page.
enum TWPWebPageFormatItem : int { wpFormatAsWebpage, wpNoMinimumWidth, wpNoMinimumHeight };
using TWPWebPageFormat = kesto::platform::EnumSet<TWPWebPageFormatItem>;

// Options of the search for a text object (one bit each: 1, 2, 4 ... 64).
enum TWPCodeLocateOption : int {
    wpGlobalSearch,
    wpStartAtCursorPosition,
    wpCompareName,
    wpCompareSource,
    wpCompareParams,
    wpCompareObjTag,
    wpDontCompareObjType,
};
using TWPCodeLocateOptions = kesto::platform::EnumSet<TWPCodeLocateOption>;

// Reader load options the document adds when the paragraph styles are
// locked against loading. Readers keep their load options as a bit word;
// these are the bits of the two options in it.
constexpr uint32_t WPLoadOptIgnoreUnknownStyles = 1u << 0;
constexpr uint32_t WPLoadOptDontOverwriteExistingStyles = 1u << 1;

// Texts of loading and saving.
inline constexpr char WPMsgRTFPropsNotInitialized[] =
    "RTFProps were not initialized!\nIs call to MakeRTFProps missing?";
inline constexpr char WPMsgNoReaderClass[] = "No matching reader class was found for input data!";
inline constexpr char WPStatusLoaded[] = "Loaded";
inline constexpr char WPStatusInserting[] = "inserting...";

} // namespace verbora
