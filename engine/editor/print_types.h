#pragma once
// The types of the editor's printing: the device-mode fields a page asks to
// change, the two printing events and the page-range keywords.
#include "engine/document/print_parameter.h"
#include "engine/layout/paint_link.h"
#include "engine/model/wp_object.h"
#include "platform/enum_set.h"
#include "platform/print/print_device.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace verbora {

class TWPCustomRtfEdit;
class TWPVirtPage;
class TParagraph;

enum TWPSetupPrinterField : int { wpPageSize, wpOrientation, wpPaperTay, wpDuplexMode };
using TWPSetupPrinterFields = kesto::platform::EnumSet<TWPSetupPrinterField>;

// Page-range texts with a meaning of their own.
inline constexpr char WPPrintRangeDefault[] = "@@DEFAULT@@";
inline constexpr char WPPrintRangeOdd[] = "@@ODD@@";
inline constexpr char WPPrintRangeEven[] = "@@EVEN@@";
// The title of a job without one: this text and the time.
inline constexpr char WPPrintDefaultTitle[] = "Printing ";
inline constexpr char WPMsgIllegalPrintRecursion[] = "Illegal Recursion in PrintPages()!";
// A page-list entry that is no number; %1 is the entry.
inline constexpr char WPMsgNotAValidInteger[] = "'%1' is not a valid integer value";

// A page-list entry that is no number.
class EWPConvertError : public kesto::platform::EWPException {
public:
    using EWPException::EWPException;
};

// Paints page n (1-based) itself; its answer is the result of PrintPage and
// nothing else is painted.
using TWPPrintPageEvent = std::function<bool(
    TWPCustomRtfEdit* Sender, kesto::platform::PrintDevice* Printer, TWPPaintModes Modes,
    int32_t PageNr, int32_t XOffset, int32_t YOffset, TWPPrintOptions Options)>;

// Told before a page is set up; may edit the device mode. NotStarted: the
// job has not begun yet.
using TWPSetupPrinterEvent = std::function<void(
    TWPCustomRtfEdit* Sender, TWPPrintParameter* Parameter, kesto::platform::PrintDevice* Printer,
    bool NotStarted, kesto::platform::DeviceMode& Mode, int32_t PaintPageNr, TParagraph* FirstPar,
    int32_t FirstPosInPar, const TWPRTFEnginePaintPages& PaintPage, TWPVirtPage* Page,
    TWPSetupPrinterFields& Changes)>;

// One entry of a page list: the pages From to To (From <= To), or an entry
// that is no number (Error, with its text in Text).
struct TWPPageListEntry {
    int32_t From = 0, To = 0;
    bool Error = false;
    QString Text;
};

// Splits a page list as a comma text (commas and blanks separate entries,
// double quotes group) into entries: a number n, or "a-b" (the text before
// the hyphen read as it stands, the text after it trimmed) in ascending
// order. Entries that print nothing (numbers of 0 and below) are kept with
// From = To = 0. At most MaxEntries entries are read; the rest is dropped.
std::vector<TWPPageListEntry> WPParsePageList(const QString& PageList, int MaxEntries = 1 << 20);

// Reads an integer as the page list needs it: optional blanks in front, a
// sign, decimal digits or "$"/"0x" with hexadecimal ones; false for
// anything else or a value beyond 32 bits.
bool WPTryStrToInt(const QString& Text, int32_t& Value);

} // namespace verbora
