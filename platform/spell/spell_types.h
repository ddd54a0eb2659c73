#pragma once
// The option sets, menu entries and check kinds of the spell checker.
#include "platform/enum_set.h"

namespace kesto::platform {

// Options of the configuration. The "ignore" ones accept a word without
// asking the dictionary; the "report" ones find faults the dictionary
// cannot see.
enum TSpellOption : int {
    soLiveSpelling,  // mark misspelt words while typing
    soLiveCorrect,   // automatic correction after a completed word
    soUpcase,        // ignore words in capitals
    soNumbers,       // ignore words with digits
    soHTML,          // ignore HTML tags and entities
    soInternet,      // ignore internet and e-mail addresses
    soQuoted,        // ignore lines that begin with the quote character
    soAbbreviations, // ignore abbreviations ("z.B.", "usw.")
    soPrimaryOnly,   // only the main dictionary, not the user's word lists
    soRepeated,      // report a word written twice
    soDUalCaps,      // report two capitals at a word's start ("HAus")
};
using TSpellOptions = EnumSet<TSpellOption>;

// The entries of the suggestion menu (a suggestion chosen is spReplace).
enum TSpellPopupOption : int {
    spDialog,
    spAutoCorrect,
    spAdd,
    spIgnoreAll,
    spIgnore,
    spReplace,
    spCancel,
    spChangeAll,
};
using TSpellPopupOptions = EnumSet<TSpellPopupOption>;

// What a check walks: everything; from the selection on; from the cursor
// on; the selection when there is one, else from the cursor to the end and
// then the part before the cursor.
enum TCheckType : int { ctAll, ctSelected, ctCurrent, ctSmart };

// When the check tells that it is done.
enum TEndMessage : int { emAlways, emExceptCancel, emNever };

// Where the check dialog first appears.
enum TDialogInitialPos : int { ipLastUserPos, ipUnderSelection };

} // namespace kesto::platform
