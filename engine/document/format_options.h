/*
 * Names the switches and modes that steer formatting, viewing and object writing, as plain
 * enumerations without behaviour of their own. Five of them are paired with a set type, so many
 * options of one list can be on together, while the object writing mode has no set type and stands
 * for a single choice. The enumerators are unscoped and land directly in namespace verbora, so a
 * name can occur in one list only.
 */
#pragma once
// The layout rules a document carries (sets of options the formatter,
// numbering and page preparation read).
#include "platform/enum_set.h"

namespace verbora {

// No enumerator has an explicit value, so its number is its position: wpDisableAutosizeTables is 0
// and wpTableRowIndicator is 7. Inserting or reordering entries renumbers everything after them,
// which matters wherever an option is kept or passed as a number.
enum TWPFormatOption : int {
    wpDisableAutosizeTables,
    wpNoMinimumCellPadding,
    wpfDontBreakTables,
    wpfDontBreakTableRows,
    wpDontClipCells,
    wpfIgnoreMinimumRowheight,
    wpfIgnoreMaximumRowheight,
    wpTableRowIndicator,
    wpfIgnoreKeep,
    wpfIgnoreKeepN,
    wpfKeepOutlineWithNext,
    wpfAvoidWidows,
    wpfAvoidOrphans,
    wpfCenterOnPageVert,
    wpfHangingIndentWithTab,
    wpfDontTabToIndentFirst,
    wpJustifySoftLinebreaks,
    wpJustifyHardLinebreaks,
    wpUseHyphenation,
    wpFooterMinimumDistanceToText,
    wpShowBookmarkCodes,
    wpShowHyperlinkCodes,
    wpShowSPANCodes,
    wpShowInvisibleText,
    wpfHideEmptyParElements,
    wpfXMLOutlineMode,
    wpWriteRightToLeft,
    wpAutoWriteRightToLeft,
    wpUseAbsoluteFontHeight,
    wpfAlwaysFormatWithScreenRes,
    wpDisableSpeedReformat,
    // Number 31: with one bit per option the list fills a 32-bit word exactly.
    wpDontAdjustFloatingImagePosition,
};
using TWPFormatOptions = kesto::platform::EnumSet<TWPFormatOption>;

// Numbering starts again at 0, so wpDontAddExternalFontLeading has the same number as
// wpDisableAutosizeTables. A bare integer therefore does not tell which list it belongs to; keep
// the enum type with it.
enum TWPFormatOptionEx : int {
    wpDontAddExternalFontLeading,
    wpfKeepTablesInTextArea,
    wpKeepTogetherAlwaysNewPage,
    wpKeepTogetherAdjacentTables,
    wpDontUseTablePadding,
    wpfIgnoreVertAlignment,
    wpfKeepNUsesParImages,
    wpDontIgnoreSpacebeforeOnTopOfPage,
    wpDontUseRowPadding,
    wpDontUseBorderPadding,
    wpDontInheritCellAttr,
    wpDontUseSPANStyles,
    wpAlwaysContinueBorderAfterCR,
    wpNoDefaultParStyles,
    wpfAutoRestartSimpleNumbering,
    wpfNestedNumberingInTableCells,
    wpfSimpleNumberingPriorityOverOutlines,
    wpfNoAutoDecTabInTable,
    wpfNoTableHeaderRows,
    wpfNoTableFooterRows,
    wpfDisableJustifiedText,
    wpAllow_WPAT_NoWrap,
    wpfMixRTLText,
    wpfStoreWPObjectsInRTFDataProps,
    wpCharEffectIsUserAttribute,
    wpfIgnoreTrailingEmptyParAtFooter,
    wpfDontHideParAboveNestedTable,
    wpfDontCombineDifferentStylePars,
    wpfNumberingControlledByStyles,
    wpfSectionsRestartFootnoteNumbers,
    wpfDontIgnoreKeepNInTable,
    wpfDontIgnoreEmptyHeader,
};
using TWPFormatOptionsEx = kesto::platform::EnumSet<TWPFormatOptionEx>;

// Also counted from 0, up to 29 for wpHideReporterBands, which leaves two free places in a 32-bit
// word.
enum TWPFormatOptionEx2 : int {
    wpfSectionsRestartPageNumbers,
    wpfUseKerning,
    wpfCodeObjectAsXMLTags,
    wpDisableBalancedColumns,
    wpfCodeObjectCheckParStyles,
    wpfNewKeepNSupport,
    wpfHideParagraphWithHiddenText,
    wpAllowFullWidthImagesInHeaderFooter,
    wpMarginMirrorBookPrint,
    wpIgnboreAllTabsInPageMargin,
    wpAlwaysContinueShadingAfterCR,
    wpUseDIVTree,
    wpfShowProtectionObjects,
    wpfLabelAllowSoftPagebreak,
    wpfIgnoreHardPagebreaks,
    wpfIgnoreSoftPagebreaks,
    wpfRestartOutlineNumbersAfterRegularText,
    wpfIgnorePropertyNumberStart,
    wpfSectionsWithPagesizeStartNewPage,
    wpfDontHideOverflowLinesInTableCells,
    wpfHideFirstTableHeaderRowAtStart,
    wpfHideSecondTableHeaderRowAtStart,
    wpfHideTableFooterRowAtEnd,
    wpfUseFloatingImagesOfHiddenParagraph,
    wpfAlwaysGenerateParBetweenTables,
    wpfAlignTableFootersAtBottom,
    wpfNoSecondTableHeaderRows,
    wpfIgnoreSoftParagraphbreaks,
    wpfKeepFootnotesOnPage,
    wpHideReporterBands,
};
using TWPFormatOptionsEx2 = kesto::platform::EnumSet<TWPFormatOptionEx2>;

// Numbers 0 to 2, independent of the three lists above.
enum TWPFormatOptionEx3 : int {
    wpfAutomaticHeaderOnEachPage,
    wpfAutomaticFooterOnEachPage,
    wpfNeverLookForInheritedHeaderFooterInSections,
};
using TWPFormatOptionsEx3 = kesto::platform::EnumSet<TWPFormatOptionEx3>;

// How the document is shown: date and time fields keep the text they
// showed last instead of the clock's.
enum TWPRTFViewOption : int { wpLockDATEandTIME };
using TWPRTFViewOptions = kesto::platform::EnumSet<TWPRTFViewOption>;

// How the writers store embedded objects (the RTF writer reads it).
enum TWPObjectWriteRTFModeGlobal : int {
    // The modes run from 0 to 5 and are alternatives, not bits: or-ing wobRTF (1) with
    // wobStandardAndRTF (2) gives 3, which is wobDontSaveImages.
    wobStandard,
    wobRTF,
    wobStandardAndRTF,
    wobDontSaveImages,
    wobStandardNoBinary,
    wobRTFNoBinary,
};

} // namespace verbora
