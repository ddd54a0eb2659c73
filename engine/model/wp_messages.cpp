/*
 * Holds the engine's texts in one process-wide record and hands out copies of them. Constant
 * tables carry the built-in texts; WPConstsStartup copies them into the record, either when called
 * or on the first access to a text or the font, and setters then overwrite single entries. A
 * localisation therefore has to set its texts after the load, because a later WPConstsStartup puts
 * the built-in ones back. The notify slots and the language flag live in the same record but need
 * no load, so procedures can be registered before start-up.
 */
#include "engine/model/wp_messages.h"

#include <array>

namespace verbora {

namespace {

// The position in this table is the message id, so the order must follow TWPVCLString: entry 15 is
// "Ready", the value of meReady. Neighbouring literals without a comma between them form one
// entry, as in meFilter; a comma dropped or added elsewhere would shift the texts that follow. A
// new message needs its enum value, its entry here and a higher WPVCLStringCount together. Texts
// with %s or %d are returned with the placeholder still in them, so a replacement text should keep
// it for the caller to fill.
constexpr const char* kDefaultMessages[WPVCLStringCount] = {
    "INCH",                                                          // meDefaultUnit_INCH_or_CM
    "Inch",                                                          // meUnitInch
    "cm",                                                            // meUnitCm
    "",                                                              // meDecimalSeperator
    "0",                                                             // meDefaultCharSet
    "RTF files (*.rtf)|*.RTF",                                       // meFilterRTF
    "HTML files (*.htm,*.html,*.mht)|*.HTM;*.HTML;*.MHT",            // meFilterHTML
    "Text files (*.txt)|*.TXT",                                      // meFilterTXT
    "XML files (*.xml)|*.XML",                                       // meFilterXML
    "Stylesheets files (*.sty,*.css,*.wpcss)|*.STY;*.CSS;*.wpcss; ", // meFilterCSS
    "Custom Format (*.xyz)|*.xyz",                                   // meFilterCustom
    "All files (*.*)|*.*",                                           // meFilterALL
    "RTF files (*.rtf)|*.RTF|HTML files (*.htm,*.html)|*.HTM;*.HTML|Text files "
    "(*.txt)|*.TXT|Native Files (*.VRB)|*.VRB|All files (*.*)|*.*", // meFilter
    "RTF files (*.rtf)|*.RTF|HTML files (*.htm,*.html)|*.HTM;*.HTML|Webarchives "
    "(*.mht,*.msg)|*.MHT;*.MSG|Text files (*.txt)|*.TXT|Native Files (*.VRB)|*.VRB|All files "
    "(*.*)|*.*",                                                              // meFilterMime
    "Do you want to abort operation?",                                        // meUserCancel
    "Ready",                                                                  // meReady
    "reading ...",                                                            // meReading
    "writing ...",                                                            // meWriting
    "formatting ...",                                                         // meFormatA
    "formatting ...",                                                         // meFormatB
    "initialize memory",                                                      // meClearMemory
    "no text selected",                                                       // meNoSelection
    "RICH",                                                                   // meRichText
    "PLAIN",                                                                  // mePlainText
    "Internal Error",                                                         // meSysError
    "Delete all tab stops?",                                                  // meClearTabs
    "Graphic Files (*.BMP,*.EMF,*.WMF,*.JPG)|*.BMP;*.WMF;*.EMF;*.JPG;*.JPEG", // meObjGraphicFilter
    "Graphic Files "
    "(*.BMP,*.EMF,*.WMF,*.JPG,*.GIF,*.PNG)|*.BMP;*.WMF;*.EMF;*.JPG;*.JPEG;*.GIF;*.PNG", // meObjGraphicFilterExt
    "Textfiles (*.TXT)|*.TXT",                              // meObjTextFilter
    "Cannot use other objects than of type \"TWPObject\".", // meObjNotSupported
    "Graphic support was not linked. Please include unit \"WPEmOBJ\" to project.", // meObjGraphicNotLinked
    "Delete the object",                                                           // meObjDelete
    "Insert new object",                                                           // meObjInsert
    "Save changed text?",                                 // meSaveChangedText
    "Discard changes?",                                   // meClearChangedText
    "Cannot rename file %s!",                             // meCannotRenameFile
    "Cannot write to file %s!",                           // meErrorWriteToFile
    "Error occured when reading file %s!",                // meErrorReadingFile
    "Property \"NextToolBar\" was used recursively",      // meRecursiveToolbarUsage
    "Wrong \"ScreenResMode\" in object!",                 // meWrongScreenmode
    "Text not found",                                     // meTextNotFound
    "Insertpoint not defined. Provide tag or fieldname.", // meUndefinedInsertpoint
    "This property is not yet supported!",                // meNotSupportedProperty
    "Please use only bitmaps",                            // meUseOnlyBitmaps
    "cannot append text to \"<self>\"",                   // meWrongUsageOfFastAppend
    "All colors in palette in use",                       // mePaletteCompletelyUsed
    "Text-Writer class not found",                        // meWriterClassNotFound
    "Text-Reader class not found",                        // meReaderClassNotFound
    "Wrong Arguments!",                                   // meWrongArgumentError
    "Incorrect IO Class :",                               // meIOClassError
    "Mode not supported",                                 // meNotSupportedError
    "",                                                   // meutNone
    "Changes",                                            // meutAny
    "Input",                                              // meutInput
    "Delete",                                             // meutDeleteText
    "Attribute Modification",                             // meutChangeAttributes
    "Indent Modification",                                // meutChangeIndent
    "Spacing Modification",                               // meutChangeSpacing
    "Alignment Modification",                             // meutChangeAlignment
    "Tabs Modification",                                  // meutChangeTabs
    "Border Modification",                                // meutChangeBorder
    "Deletion",                                           // meutDeleteSelection
    "Drag and Drop",                                      // meutDragAndDrop
    "Paste",                                              // meutPaste
    "Change Table",                                       // meutChangeTable
    "Change Graphic",                                     // meutChangeGraphic
    "Change Code",                                        // meutChangeCode
    "Update Style",                                       // meutUpdateStyle
    "Change Template",                                    // meutChangeTemplate
    "Insert Bookmark",                                    // meutInsertBookmark
    "Insert Hyperlink",                                   // meutInsertHyperlink
    "Insert Field",                                       // meutInsertField
    "Left",                                               // meDiaAlLeft
    "Center",                                             // meDiaAlCenter
    "Right",                                              // meDiaAlRight
    "Justified",                                          // meDiaAlJustified
    "Yes",                                                // meDiaYes
    "No",                                                 // meDiaNo
    "Left",                                               // meTkLeft
    "Center",                                             // meTkCenter
    "Right",                                              // meTkRight
    "Decimal",                                            // meTkDecimal
    "multiple",                                           // meSpacingMultiple
    "at least",                                           // meSpacingAtLeast
    "exactly",                                            // meSpacingExact
    "Custom Size",                                        // mePaperCustom
    "File has wrong format!",                             // meWrongFormat
    "Error in Report Template!",                          // meReportTemplateErr
    "Unicode mode was not activated",                     // meUnicodeModeNotActivated
    "<default>",                                          // meUndefinedValue
    "<default>",                                          // meUndefinedStyle
    "Transparent",                                        // meTransparent
    "None",                                               // meNeutralColor
    "<New Style...>",                                     // meCreateNewStyle
    "<New Style>",                                        // meNewStyleName
    "<Edit Style...>",                                    // meEditCurrStyle
    "Found and replaced text %d times!",                  // meTextFoundAndReplaced
    "Cannot insert object in Object",                     // wpCannotInsObject
    "Insert Text Field",                                  // wpInsertTextField
    "Name",                                               // wpInsertTextField_Name
    "Insert Mailmerge Field",                             // wpInsertMailmergeField
    "Fieldname",                                          // wpInsertMailmergeField_Name
    "Insert Bookmark",                                    // wpInsertBookmark
    "Name",                                               // wpInsertBookmark_Name
    "Insert Form Field",                                  // wpInsertEditField
    "Fieldname",                                          // wpInsertEditField_Name
    "Insert Hyperlink",                                   // wpInsertHyperlink
    "Hyperlink Name",                                     // wpInsertHyperlink_Name
    "URL",                                                // wpInsertHyperlink_URL
    "Normal View",                                        // wpZoomNormal
    "100%",                                               // wpZoom100
    "Page Width",                                         // wpZoomPageWidth
    "Page Height",                                        // wpZoomPageHeight
    "Two Pages",                                          // wpZoomTwoPages
    "Thumbnails",                                         // wpThumbnails
};

// Indexed by the range's ordinal, so 3 gives "First page only". The last two ranges, 10 and 11,
// have empty captions, which a caller can't tell from the answer for a range outside the table.
constexpr const char* kDefaultPageRangeCaptions[WPPageRangeCaptionCount] = {
    "All pages",
    "Odd pages",
    "Even pages",
    "First page only",
    "Last page only",
    "Not on first or last pages",
    "Not on last page",
    "Named",
    "Disabled",
    "Not on first page",
    "",
    "",
};

constexpr const char* kDefaultInterfaceFontName = "Segoe UI";
constexpr int kDefaultInterfaceFontSize = 8;

// The whole state of the unit. `loaded` and `languageLoaded` are independent: the first says the
// built-in texts and font were copied in, the second that NotifyLanguageLoaded has run.
struct MessageUnit {
    std::array<QString, WPVCLStringCount> messages;
    std::array<QString, WPPageRangeCaptionCount> captions;
    QString fontName;
    int fontSize = 0;
    // A null entry is a free slot; the braces make all slots start out free.
    std::array<TWPLanguageNotifyProc, WPLanguageNotifySlots> notify{};
    bool languageLoaded = false;
    // While this is false the texts, captions and font count as not yet filled, and LoadedUnit
    // fills them before handing out the record.
    bool loaded = false;
};

// A local static is built on the first call, so code that runs during the static initialisation of
// another source file can already use the record. Functions that touch only the slots or the flag
// call this directly and don't trigger a load.
MessageUnit& Unit() {
    static MessageUnit unit;
    return unit;
}

// The tables are loaded on first use too, so that a lookup before start-up
// still answers the built-in text instead of an empty one.
MessageUnit& LoadedUnit() {
    MessageUnit& u = Unit();
    // WPConstsStartup must itself use Unit() and not this function, because `loaded` is still
    // false while it runs and the two would call each other without end.
    if (!u.loaded) WPConstsStartup();
    return u;
}

// Takes an int because an enum variable can hold a number that is no enumerator. Ids 0 to 114
// pass; -1 and 115 don't.
bool ValidMessage(int id) {
    return id >= 0 && id < WPVCLStringCount;
}

} // namespace

// Returns a copy, so a text already fetched doesn't change when a localisation replaces the entry.
QString GetEngineMessage(TWPVCLString id) {
    if (!ValidMessage(id)) return QString();
    return LoadedUnit().messages[size_t(id)];
}

void SetEngineMessage(TWPVCLString id, const QString& text) {
    if (!ValidMessage(id)) return;
    // Loading before the write matters: otherwise the first lookup afterwards would still load the
    // built-in table and overwrite the new text. An empty text is stored as given and doesn't
    // bring back the built-in one.
    LoadedUnit().messages[size_t(id)] = text;
}

// Reads the constant table and neither needs nor causes a load. After meReady is set to "Bereit",
// GetEngineMessage answers "Bereit" and this still answers "Ready".
QString DefaultEngineMessage(TWPVCLString id) {
    if (!ValidMessage(id)) return QString();
    return QString::fromUtf8(kDefaultMessages[id]);
}

// Takes a plain int, so a negative or too large ordinal is turned away here before it is cast to
// an unsigned index.
QString GetPageRangeCaption(int range) {
    if (range < 0 || range >= WPPageRangeCaptionCount) return QString();
    return LoadedUnit().captions[size_t(range)];
}

void SetPageRangeCaption(int range, const QString& text) {
    if (range < 0 || range >= WPPageRangeCaptionCount) return;
    // Loads first for the same reason as SetEngineMessage: a load that came later would undo the
    // new caption.
    LoadedUnit().captions[size_t(range)] = text;
}

QString WPDefaultInterfaceFontName() {
    return LoadedUnit().fontName;
}
// Answers 8 until another size is set, and 8 again after a shut-down, since the call itself
// reloads the defaults.
int WPDefaultInterfaceFontSize() {
    return LoadedUnit().fontSize;
}
void SetWPDefaultInterfaceFont(const QString& name, int size) {
    // The load has to come before the two writes, or the next getter would put the default font
    // back. Name and size are stored unchecked.
    MessageUnit& u = LoadedUnit();
    u.fontName = name;
    u.fontSize = size;
}

TWPLanguageNotifyProc RegisterLanguageNotify(TWPLanguageNotifyProc proc, bool add) {
    // Uses the record without loading it. WPConstsStartup leaves the slots alone, so a procedure
    // registered before start-up stays registered.
    auto& table = Unit().notify;
    if (!proc) return proc;
    // Clearing old entries first keeps a procedure from being stored twice and called twice. It
    // can also change the call order: with slots A, B, C, removing A and then adding C again gives
    // C, B, because C moves to the freed first slot.
    for (auto& slot : table)
        if (slot == proc) slot = nullptr;
    if (add) {
        for (auto& slot : table) {
            if (!slot) {
                slot = proc;
                // Without this the procedure would fill all the free slots and be called once for
                // each.
                break;
            }
        }
    }
    // The result is `proc` whether or not a free slot was found, so it doesn't tell the caller
    // that the procedure was stored.
    return proc;
}

void NotifyLanguageLoaded() {
    MessageUnit& u = Unit();
    // Set before the calls, so a procedure that asks WPLanguageLoaded while being told gets true.
    u.languageLoaded = true;
    // A procedure may unregister itself (or another one) while being told;
    // walk a copy so every slot assigned at the start is called once.
    const auto table = u.notify;
    // Because the copy is walked, a procedure added during these calls is first told at the next
    // notification, and one removed during them may still be called this time.
    for (TWPLanguageNotifyProc proc : table)
        if (proc) proc();
}

// Stays true from the first NotifyLanguageLoaded until WPConstsShutdown. Setting texts doesn't
// raise it, and loading the built-in table doesn't reset it.
bool WPLanguageLoaded() {
    return Unit().languageLoaded;
}

// Can be run again at any time and then discards replaced messages, captions and font in favour of
// the built-in ones. It goes through Unit(), as LoadedUnit calls it.
void WPConstsStartup() {
    MessageUnit& u = Unit();
    u.fontName = QString::fromLatin1(kDefaultInterfaceFontName);
    u.fontSize = kDefaultInterfaceFontSize;
    for (int i = 0; i < WPVCLStringCount; ++i)
        u.messages[size_t(i)] = QString::fromUtf8(kDefaultMessages[i]);
    for (int i = 0; i < WPPageRangeCaptionCount; ++i)
        u.captions[size_t(i)] = QString::fromUtf8(kDefaultPageRangeCaptions[i]);
    // Marks the record as filled, so later lookups through LoadedUnit leave the texts as they are.
    u.loaded = true;
}

// Empties the texts and the font but keeps the registered procedures, which are still told at a
// later notification.
void WPConstsShutdown() {
    MessageUnit& u = Unit();
    for (QString& s : u.messages)
        s.clear();
    for (QString& s : u.captions)
        s.clear();
    u.fontName.clear();
    u.fontSize = 0;
    u.languageLoaded = false;
    // With this cleared the next lookup loads the built-in texts again, so a getter called after
    // shut-down answers the default and not an empty text; localised texts have to be set anew.
    u.loaded = false;
}

} // namespace verbora
