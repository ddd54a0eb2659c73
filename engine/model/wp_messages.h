#pragma once
// The engine's user-visible texts: one table of messages addressed by
// TWPVCLString, the captions of the page ranges, the interface font of the
// engine's dialogs and the procedures told when a language was loaded.
// A localisation replaces texts with SetEngineMessage and then calls
// NotifyLanguageLoaded.
#include <QString>

namespace verbora {

enum TWPVCLString : int {
    meDefaultUnit_INCH_or_CM = 0,
    meUnitInch = 1,
    meUnitCm = 2,
    meDecimalSeperator = 3,
    meDefaultCharSet = 4,
    meFilterRTF = 5,
    meFilterHTML = 6,
    meFilterTXT = 7,
    meFilterXML = 8,
    meFilterCSS = 9,
    meFilterCustom = 10,
    meFilterALL = 11,
    meFilter = 12,
    meFilterMime = 13,
    meUserCancel = 14,
    meReady = 15,
    meReading = 16,
    meWriting = 17,
    meFormatA = 18,
    meFormatB = 19,
    meClearMemory = 20,
    meNoSelection = 21,
    meRichText = 22,
    mePlainText = 23,
    meSysError = 24,
    meClearTabs = 25,
    meObjGraphicFilter = 26,
    meObjGraphicFilterExt = 27,
    meObjTextFilter = 28,
    meObjNotSupported = 29,
    meObjGraphicNotLinked = 30,
    meObjDelete = 31,
    meObjInsert = 32,
    meSaveChangedText = 33,
    meClearChangedText = 34,
    meCannotRenameFile = 35,
    meErrorWriteToFile = 36,
    meErrorReadingFile = 37,
    meRecursiveToolbarUsage = 38,
    meWrongScreenmode = 39,
    meTextNotFound = 40,
    meUndefinedInsertpoint = 41,
    meNotSupportedProperty = 42,
    meUseOnlyBitmaps = 43,
    meWrongUsageOfFastAppend = 44,
    mePaletteCompletelyUsed = 45,
    meWriterClassNotFound = 46,
    meReaderClassNotFound = 47,
    meWrongArgumentError = 48,
    meIOClassError = 49,
    meNotSupportedError = 50,
    meutNone = 51,
    meutAny = 52,
    meutInput = 53,
    meutDeleteText = 54,
    meutChangeAttributes = 55,
    meutChangeIndent = 56,
    meutChangeSpacing = 57,
    meutChangeAlignment = 58,
    meutChangeTabs = 59,
    meutChangeBorder = 60,
    meutDeleteSelection = 61,
    meutDragAndDrop = 62,
    meutPaste = 63,
    meutChangeTable = 64,
    meutChangeGraphic = 65,
    meutChangeCode = 66,
    meutUpdateStyle = 67,
    meutChangeTemplate = 68,
    meutInsertBookmark = 69,
    meutInsertHyperlink = 70,
    meutInsertField = 71,
    meDiaAlLeft = 72,
    meDiaAlCenter = 73,
    meDiaAlRight = 74,
    meDiaAlJustified = 75,
    meDiaYes = 76,
    meDiaNo = 77,
    meTkLeft = 78,
    meTkCenter = 79,
    meTkRight = 80,
    meTkDecimal = 81,
    meSpacingMultiple = 82,
    meSpacingAtLeast = 83,
    meSpacingExact = 84,
    mePaperCustom = 85,
    meWrongFormat = 86,
    meReportTemplateErr = 87,
    meUnicodeModeNotActivated = 88,
    meUndefinedValue = 89,
    meUndefinedStyle = 90,
    meTransparent = 91,
    meNeutralColor = 92,
    meCreateNewStyle = 93,
    meNewStyleName = 94,
    meEditCurrStyle = 95,
    meTextFoundAndReplaced = 96,
    wpCannotInsObject = 97,
    wpInsertTextField = 98,
    wpInsertTextField_Name = 99,
    wpInsertMailmergeField = 100,
    wpInsertMailmergeField_Name = 101,
    wpInsertBookmark = 102,
    wpInsertBookmark_Name = 103,
    wpInsertEditField = 104,
    wpInsertEditField_Name = 105,
    wpInsertHyperlink = 106,
    wpInsertHyperlink_Name = 107,
    wpInsertHyperlink_URL = 108,
    wpZoomNormal = 109,
    wpZoom100 = 110,
    wpZoomPageWidth = 111,
    wpZoomPageHeight = 112,
    wpZoomTwoPages = 113,
    wpThumbnails = 114,
};
constexpr int WPVCLStringCount = 115;

// The current text of a message; empty for an id outside the table.
QString GetEngineMessage(TWPVCLString id);
// Replaces the text of a message (the localisation layer does this);
// ids outside the table are ignored.
void SetEngineMessage(TWPVCLString id, const QString& text);
// The built-in English text, whatever a localisation has loaded.
QString DefaultEngineMessage(TWPVCLString id);

// Captions of the page ranges of text blocks, indexed by the range's
// ordinal (wpraOnAllPages = 0 .. wpraTemporary = 11); empty outside.
constexpr int WPPageRangeCaptionCount = 12;
QString GetPageRangeCaption(int range);
void SetPageRangeCaption(int range, const QString& text);

// Interface font of the engine's dialogs, set at start-up: a family and a
// size in points, or a cell height in points when negative.
QString WPDefaultInterfaceFontName();
int WPDefaultInterfaceFontSize();
void SetWPDefaultInterfaceFont(const QString& name, int size);

// Procedures told after a language has been loaded. At most
// WPLanguageNotifySlots are kept.
using TWPLanguageNotifyProc = void (*)();
constexpr int WPLanguageNotifySlots = 11;
// Removes `proc` from every slot; with `add` stores it in the first empty
// slot (not at all when every slot is taken). Returns `proc`.
TWPLanguageNotifyProc RegisterLanguageNotify(TWPLanguageNotifyProc proc, bool add);
// Sets the language-loaded flag, then calls every stored procedure in slot order.
void NotifyLanguageLoaded();
bool WPLanguageLoaded();

// Start-up and shut-down of the message unit: loads (and releases) the
// message table and the page-range captions and sets the interface font.
void WPConstsStartup();
void WPConstsShutdown();

} // namespace verbora
