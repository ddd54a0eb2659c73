/*
 * Stores the print settings of one document as plain values, each behind a getter and a setter
 * that neither checks its argument nor tells anyone of a change. The settings are independent, so
 * changing one leaves the others as they are. A new object starts from the initial values beside
 * the fields, and Assign is the one way to carry settings from one object to another. Code that
 * depends on a changed setting has to read it again.
 */
#pragma once
// Print settings of a document: which pages and sides are printed, where
// headers and footers appear, paper sources, print options and duplex. The
// editor's printing reads them; the page preparation of text blocks reads
// the header and footer choice.
#include "platform/enum_set.h"

#include <QString>
#include <cstdint>

namespace verbora {

// The list text is stored apart from this choice, so switching between the two values neither
// fills nor clears it.
enum TWPPageRange : uint8_t { wprAllPages, wprPageList };
enum TWPPageSides : uint8_t { wpsAll, wpsEven, wpsOdd };

// Exactly one of these modes holds at a time, unlike the header and footer sets below, whose items
// combine.
enum TWPPrintHeaderFooter : uint8_t {
    wprNever,
    wprOnAllPages,
    wprNotOnFirstPage,
    wprOnlyOnFirstPage,
    wprUseOnlyALLPAGEStext,
    wprNotOnFirstAndLastPages,
    wprNotOnLastPage,
    wprOnlyOnOddPages,
    wprOnlyOnEvenPages,
};

// Items of a set, so a field can hold neither, one or both of them.
enum TWPPrintHeaderFooterPageOptItem : int { wprHeader, wprFooter };
using TWPPrintHeaderFooterPageOpt = kesto::platform::EnumSet<TWPPrintHeaderFooterPageOptItem>;

// The values run from 0 to 12 in the order written. A new option belongs at the end, since one put
// in the middle renumbers those after it wherever the number itself is kept.
enum TWPPrintOption : int {
    wpIgnoreBorders,
    wpIgnoreShading,
    wpIgnoreText,
    wpIgnoreGraphics,
    wpUsePrintPageNumber,
    wpDoNotChangePrinterDefaults,
    wpDontPrintWatermark,
    wpDontReadPapernamesFromPrinter,
    wpAlwaysHideFieldmarkers,
    wpDontAllowSelectionPrinting,
    wpCompareWidthHeightToDetectLandscape,
    wpAllColorsAreBlack,
    wpNoHeaderFooter,
};
using TWPPrintOptions = kesto::platform::EnumSet<TWPPrintOption>;

// Leaving the duplex setting alone is a value of its own, distinct from wpdNone, and is the
// initial one.
enum TWPDuplexMode : uint8_t { wpdDontChangeDuplex, wpdNone, wpdHorizontal, wpdVertical };

class TWPPrintParameter {
public:
    TWPPrintParameter() = default;
    // With copying deleted, a plain assignment does not compile and cannot carry the print offsets
    // along by accident.
    TWPPrintParameter(const TWPPrintParameter&) = delete;
    TWPPrintParameter& operator=(const TWPPrintParameter&) = delete;

    // Copies every setting except the print offsets, which belong to the
    // printer at hand rather than to the document.
    void Assign(const TWPPrintParameter* Source);

    TWPPageRange PageRange() const { return FPageRange; }
    void SetPageRange(TWPPageRange v) { FPageRange = v; }
    const QString& PageList() const { return FPageList; }
    // The text is kept as given; its form is not examined here, and PageRange stays as it was.
    void SetPageList(const QString& v) { FPageList = v; }
    TWPPageSides PageSides() const { return FPageSides; }
    void SetPageSides(TWPPageSides v) { FPageSides = v; }
    bool RespectPhysicalMargins() const { return FRespectPhysicalMargins; }
    void SetRespectPhysicalMargins(bool v) { FRespectPhysicalMargins = v; }
    int32_t PrintXOffset() const { return FPrintXOffset; }
    void SetPrintXOffset(int32_t v) { FPrintXOffset = v; }
    int32_t PrintYOffset() const { return FPrintYOffset; }
    void SetPrintYOffset(int32_t v) { FPrintYOffset = v; }
    const QString& PrintTitle() const { return FPrintTitle; }
    void SetPrintTitle(const QString& v) { FPrintTitle = v; }
    TWPPrintHeaderFooter PrintHeaderFooter() const { return FPrintHeaderFooter; }
    // Sets the mode only; the six sets for first, last and all pages keep their contents.
    void SetPrintHeaderFooter(TWPPrintHeaderFooter value) { FPrintHeaderFooter = value; }
    TWPPrintHeaderFooterPageOpt PrintHeaderLastPage() const { return FPrintHeaderLastPage; }
    void SetPrintHeaderLastPage(TWPPrintHeaderFooterPageOpt v) { FPrintHeaderLastPage = v; }
    TWPPrintHeaderFooterPageOpt PrintHeaderFirstPage() const { return FPrintHeaderFirstPage; }
    void SetPrintHeaderFirstPage(TWPPrintHeaderFooterPageOpt v) { FPrintHeaderFirstPage = v; }
    TWPPrintHeaderFooterPageOpt PrintHeaderAllPages() const { return FPrintHeaderAllPages; }
    void SetPrintHeaderAllPages(TWPPrintHeaderFooterPageOpt v) { FPrintHeaderAllPages = v; }
    TWPPrintHeaderFooterPageOpt PrintFooterLastPage() const { return FPrintFooterLastPage; }
    void SetPrintFooterLastPage(TWPPrintHeaderFooterPageOpt v) { FPrintFooterLastPage = v; }
    TWPPrintHeaderFooterPageOpt PrintFooterFirstPage() const { return FPrintFooterFirstPage; }
    void SetPrintFooterFirstPage(TWPPrintHeaderFooterPageOpt v) { FPrintFooterFirstPage = v; }
    TWPPrintHeaderFooterPageOpt PrintFooterAllPages() const { return FPrintFooterAllPages; }
    void SetPrintFooterAllPages(TWPPrintHeaderFooterPageOpt v) { FPrintFooterAllPages = v; }
    int32_t FirstPagePaperSource() const { return FFirstPagePaperSource; }
    void SetFirstPagePaperSource(int32_t v) { FFirstPagePaperSource = v; }
    int32_t AllPagePaperSource() const { return FAllPagePaperSource; }
    void SetAllPagePaperSource(int32_t v) { FAllPagePaperSource = v; }
    TWPPrintOptions PrintOptions() const { return FPrintOptions; }
    // Replaces the whole set. To switch on one option, take the set from PrintOptions, insert the
    // option and store the result, because the getter hands out a copy.
    void SetPrintOptions(TWPPrintOptions v) { FPrintOptions = v; }
    TWPDuplexMode DuplexMode() const { return FDuplexMode; }
    void SetDuplexMode(TWPDuplexMode v) { FDuplexMode = v; }

private:
    // The full set, from which all six header and footer fields start; an empty set therefore
    // arises only when somebody stores one.
    static constexpr TWPPrintHeaderFooterPageOpt Both() {
        return TWPPrintHeaderFooterPageOpt{wprHeader, wprFooter};
    }

    TWPPageRange FPageRange = wprAllPages;
    QString FPageList;
    TWPPageSides FPageSides = wpsAll;
    bool FRespectPhysicalMargins = true;
    // Both offsets start at zero and change only through their setters.
    int32_t FPrintXOffset = 0;
    int32_t FPrintYOffset = 0;
    QString FPrintTitle;
    TWPPrintHeaderFooter FPrintHeaderFooter = wprOnAllPages;
    TWPPrintHeaderFooterPageOpt FPrintHeaderLastPage = Both();
    TWPPrintHeaderFooterPageOpt FPrintHeaderFirstPage = Both();
    TWPPrintHeaderFooterPageOpt FPrintHeaderAllPages = Both();
    TWPPrintHeaderFooterPageOpt FPrintFooterLastPage = Both();
    TWPPrintHeaderFooterPageOpt FPrintFooterFirstPage = Both();
    TWPPrintHeaderFooterPageOpt FPrintFooterAllPages = Both();
    int32_t FFirstPagePaperSource = 0;
    int32_t FAllPagePaperSource = 0;
    TWPPrintOptions FPrintOptions;
    TWPDuplexMode FDuplexMode = wpdDontChangeDuplex;
};

// A null source or the object itself changes nothing. The fields are listed by hand, so a new
// setting is lost in copies until it gets a line here.
inline void TWPPrintParameter::Assign(const TWPPrintParameter* Source) {
    if (!Source || Source == this) return;
    FPageRange = Source->FPageRange;
    FPageList = Source->FPageList;
    FPageSides = Source->FPageSides;
    FRespectPhysicalMargins = Source->FRespectPhysicalMargins;
    // The offsets stand between these two fields in the class and are passed over: a target with
    // an X offset of 40 still has 40 after copying from a source with 0.
    FPrintTitle = Source->FPrintTitle;
    FPrintHeaderFooter = Source->FPrintHeaderFooter;
    FPrintHeaderLastPage = Source->FPrintHeaderLastPage;
    FPrintHeaderFirstPage = Source->FPrintHeaderFirstPage;
    FPrintHeaderAllPages = Source->FPrintHeaderAllPages;
    FPrintFooterLastPage = Source->FPrintFooterLastPage;
    FPrintFooterFirstPage = Source->FPrintFooterFirstPage;
    FPrintFooterAllPages = Source->FPrintFooterAllPages;
    FFirstPagePaperSource = Source->FFirstPagePaperSource;
    FAllPagePaperSource = Source->FAllPagePaperSource;
    FPrintOptions = Source->FPrintOptions;
    FDuplexMode = Source->FDuplexMode;
}

} // namespace verbora
