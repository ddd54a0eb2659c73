#pragma once
// The option sets, names and events of the editor's hyperlink, bookmark,
// footnote and contents operations and of its find and replace.
#include "platform/enum_set.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace verbora {

class TWPCustomRtfEdit;

// How CreateTableOfContents finds and writes its entries.
enum TWPCreateTableOfContentsModeItem : int {
    wptocAlsoProcessTables,
    wptocCreateHyperlinks,
    wptocLocateTextAfterBookmark,
    wptocUseParIsOutline,
    wptocUseOUTLINELEVEL,
    wptocCreateOutlineBookmarks,
    wptocCreateHyperlinkNumbers,
};
using TWPCreateTableOfContentsMode = kesto::platform::EnumSet<TWPCreateTableOfContentsModeItem>;

// Accepted by InputFootnote; the footnote text is not evaluated by it.
enum TWPInputFootnoteMode : int {
    wpPlaceCursorInFootnote,
    wpCreateNumberInFootnote,
    wpNumberInFootnoteIsSuperScript,
};
using TWPInputFootnoteModes = kesto::platform::EnumSet<TWPInputFootnoteMode>;

enum TWPFindTextMethodOption : int {
    wpedFindFromStart,
    wpedFindMatchCase,
    wpedFindWholeWord,
    wpedFindBackwards,
    wpedFindNext,
};
using TWPFindTextMethodOptions = kesto::platform::EnumSet<TWPFindTextMethodOption>;

enum TWPReplaceTextMethodOption : int {
    wpedFromStart,
    wpedDontReplaceText,
    wpedMatchCase,
    wpedWholeWord,
    wpedReplaceAll,
    wpedSetParStyle,
    wpedConvertToLink,
    wpedConvertToField,
    wpedConvertToBookmark,
    wpedPasteAttributes,
};
using TWPReplaceTextMethodOptions = kesto::platform::EnumSet<TWPReplaceTextMethodOption>;

// Told when a search found nothing (Count 0) or a replacement ended; a
// handler that sets AgainFromStart makes the search start over.
using TWPSearchReplaceMessageEvent = std::function<void(
    TWPCustomRtfEdit* Sender, const QString& DefaultMessage, int32_t Count, bool& AgainFromStart)>;

// The merge-field name that brackets a table of contents.
inline constexpr char WPTableOfContentsFieldName[] = "__TOC__";
// The CParam that marks the hyperlink of a contents entry.
inline constexpr int32_t WPTableOfContentsLinkCParam = 1108;
// Indent per contents level and the gap before the page numbers, twips.
inline constexpr int32_t WPTableOfContentsIndent = 360;

// A format holding one integer placeholder: the first "%d" takes the
// number, "%%" gives "%", any other "%" sequence stays as written. Caller
// text never reaches a printf-style function.
QString WPFormatOneInteger(const QString& format, int32_t value);

} // namespace verbora
