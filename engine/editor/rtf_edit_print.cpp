// Printing of the editor window: jobs opened and closed with counting so
// that several calls share one job, page lists and the odd and even keywords,
// and the printer's device mode brought in line with each page before it
// starts.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/section_props.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/virt_page.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/wp_units.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "platform/numbers.h"
#include "platform/print/print_device.h"
#include "platform/string_list.h"

#include <QScopeGuard>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace verbora {

using kesto::platform::DeviceMode;
using kesto::platform::PrintDevice;

namespace {

// A paper source was chosen once in this run: from then on every page says
// which tray it comes from.
bool PaperSourceWasSet = false;

// The print lock, taken when the unit is started (a nil lock guards
// nothing: no editor can run then anyway).
class PrintLockScope {
public:
    // The pointer is read once and kept, so the destructor unlocks the very mutex taken here. It
    // has to be recursive: Print holds the lock while it calls PrintPages, which takes it again on
    // the same thread.
    PrintLockScope() : FLock(WPPrintLock()) {
        if (FLock) FLock->lock();
    }
    ~PrintLockScope() {
        if (FLock) FLock->unlock();
    }
    // A copy would unlock the same mutex a second time.
    PrintLockScope(const PrintLockScope&) = delete;
    PrintLockScope& operator=(const PrintLockScope&) = delete;

private:
    std::recursive_mutex* FLock;
};

// The public methods take a null printer to mean the global device and resolve it here, so the
// code after that can use the pointer unchecked.
PrintDevice* DeviceOrGlobal(PrintDevice* aPrinter) {
    return aPrinter ? aPrinter : &kesto::platform::GlobalPrintDevice();
}

TVerboraBasicEnviroment& Env() {
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    // Printing runs in a started editor unit, which always has one.
    static TVerboraBasicEnviroment fallback;
    return env ? *env : fallback;
}

// Characters a job title cannot hold as a file name.
QString SafeTitle(QString title) {
    // Characters are replaced one for one, so the length stays: "a/b:c" becomes "a_b_c".
    for (QChar& c : title)
        if (c == u'*' || c == u'/' || c == u':' || c == u'?' || c == u'\\') c = u'_';
    return title;
}

// Writes v only when c is a digit of either case. It knows nothing of the number base, so the
// caller has to reject digits too high for its own.
bool IsHexDigit(QChar c, int& v) {
    if (c >= u'0' && c <= u'9')
        v = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c.unicode() - u'A' + 10;
    else
        return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Page lists
// ---------------------------------------------------------------------------

bool WPTryStrToInt(const QString& Text, int32_t& Value) {
    // Reads leading spaces, an optional sign, an optional "$", "0x" or "0X" for hexadecimal, and
    // then digits up to the end of the text. Anything else, trailing spaces included, makes it
    // fail, and Value is written only on success.
    qsizetype i = 0;
    const qsizetype n = Text.size();
    while (i < n && Text[i] == u' ')
        ++i;
    bool negative = false;
    // Either sign is stepped over by the i++, but only a minus sets the flag.
    if (i < n && (Text[i] == u'-' || Text[i] == u'+')) negative = Text[i++] == u'-';
    int base = 10;
    if (i < n && Text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && Text[i] == u'0' && (Text[i + 1] == u'x' || Text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, a lone sign and a bare "$" or "0x" end here, as no digit follows.
    if (i >= n) return false;
    int64_t v = 0;
    for (; i < n; ++i) {
        int d = 0;
        // The check against base is what rejects letters in decimal text: in "1A" the A yields 10,
        // which is not below 10.
        if (!IsHexDigit(Text[i], d) || d >= base) return false;
        v = v * base + d;
        // One more than INT32_MAX is let through so that -2147483648 can be read. Testing after
        // each digit also keeps v far from the limit of int64_t, however long the text is.
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    // The sign is known only now: 2147483648 without a minus passed the loop and is refused here.
    if (v > INT32_MAX || v < INT32_MIN) return false;
    Value = int32_t(v);
    return true;
}

// Turns text such as "3,7-4" into entries in the order they were written: 3 to 3, then 4 to 7. An
// unreadable entry is kept with Error set and its text, so that Print can name it in its message.
std::vector<TWPPageListEntry> WPParsePageList(const QString& PageList, int MaxEntries) {
    kesto::platform::StringList items;
    items.SetCommaText(PageList);
    std::vector<TWPPageListEntry> out;
    // A negative MaxEntries is raised to 0, because the cast to size_t in reserve would turn a
    // negative count into a huge one.
    const int count = std::min(items.Count(), std::max(MaxEntries, 0));
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        TWPPageListEntry e;
        e.Text = items.Strings(i).trimmed();
        // The first hyphen always splits the entry, so "-3" is not read as a negative number: its
        // left part is empty and the entry becomes an error.
        const qsizetype hyphen = e.Text.indexOf(u'-');
        if (hyphen < 0) {
            int32_t n = 0;
            if (!WPTryStrToInt(e.Text, n))
                e.Error = true;
            else if (n > 0)
                e.From = e.To = n;
        } else {
            int32_t a = 0, b = 0;
            if (!WPTryStrToInt(e.Text.left(hyphen), a) ||
                !WPTryStrToInt(e.Text.mid(hyphen + 1).trimmed(), b))
                e.Error = true;
            else if (a > 0 || b > 0) {
                // The bounds are sorted here, so a page list prints each of its ranges upwards.
                // Descending output comes only from calling PrintPages with FromPage above ToPage.
                e.From = std::min(a, b);
                e.To = std::max(a, b);
            }
        }
        out.push_back(std::move(e));
    }
    return out;
}

// ---------------------------------------------------------------------------
// Print and PrintPages
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::Print(PrintDevice* aPrinter) {
    // With this keyword the print parameters decide: their page list if the range is set to
    // wprPageList, otherwise their page sides.
    return Print(QString::fromLatin1(WPPrintRangeDefault), aPrinter);
}

// Reduces a keyword or a page list to calls of PrintPages inside one job. Page sides, word wrap
// and marker visibility are changed only for the duration of the call, and scope guards put them
// back on return and on exceptions alike.
bool TWPCustomRtfEdit::Print(const QString& PageRange, PrintDevice* aPrinter) {
    if (WPNoPrinterInstalled()) return false;
    TWPRTFDataCollectionBase* doc = GetRTData();
    TWPPrintParameter* pp = PrintParameter();
    if (!doc || !pp) return false;
    PrintDevice* printer = DeviceOrGlobal(aPrinter);

    // Declared before the guards, so it is destroyed after them: sides and layout are restored
    // while the lock is still held.
    PrintLockScope lock;
    const TWPPageSides oldSides = pp->PageSides();
    const auto restoreSides = qScopeGuard([&] { pp->SetPageSides(oldSides); });

    // If the list is still empty after the keywords are sorted out, the pages are chosen by
    // PageSides in the switch at the end.
    QString list;
    if (PageRange == QLatin1String(WPPrintRangeOdd))
        pp->SetPageSides(wpsOdd);
    else if (PageRange == QLatin1String(WPPrintRangeEven))
        pp->SetPageSides(wpsEven);
    else if (PageRange == QLatin1String(WPPrintRangeDefault))
        list = pp->PageRange() == wprPageList ? pp->PageList() : QString();
    else
        list = PageRange;

    // Word wrap and visible field markers change the layout of what is
    // printed: both are switched off for the job and back on after it.
    TCharacterAttr* markers = doc->SpecialTextAttr(wpInsertpoints);
    // True only for markers that are visible now. Otherwise the guard below would show markers
    // that were already hidden before the call.
    const bool hideMarkers =
        markers && !markers->Hidden() && pp->PrintOptions().contains(wpAlwaysHideFieldmarkers);
    const bool unwrap = WordWrap();
    if (unwrap || hideMarkers) {
        if (hideMarkers) markers->SetHidden(true);
        if (unwrap) SetWordWrap(false);
        // Both settings are changed first, so that one reformat serves them together. The guard
        // below does the same on the way back.
        ReformatAll(false, false);
    } else if (doc->_LastReformatWasSpeedReformat) {
        // Page numbers are compared with PageCount() further down, so a layout left by a speed
        // reformat is redone even when nothing was switched.
        ReformatAll(false, false);
    }
    const auto restoreLayout = qScopeGuard([&] {
        if (!unwrap && !hideMarkers) return;
        if (unwrap) SetWordWrap(true);
        if (hideMarkers) markers->SetHidden(false);
        ReformatAll(false, false);
    });

    if (!list.isEmpty()) {
        // The job is opened at the first entry that has a page to print, and begun remembers
        // whether an EndPrint is owed. Errors are met in list order: for "1,x" page 1 is printed,
        // the job is ended, and then the exception reaches the caller.
        bool begun = false, any = false;
        try {
            for (const TWPPageListEntry& e : WPParsePageList(list)) {
                if (e.Error)
                    throw EWPConvertError(QString::fromLatin1(WPMsgNotAValidInteger).arg(e.Text));
                // Entries of no page of the document print nothing and
                // open no job.
                if (std::max(e.From, 1) > std::min(e.To, PageCount())) continue;
                if (!begun) {
                    // This outer count keeps the job open between entries; the BeginPrint and
                    // EndPrint inside PrintPages then only count up and down.
                    BeginPrint(pp->PrintTitle(), 0, printer);
                    begun = true;
                }
                // PrintPages stands to the left of the || on purpose: with any first, the short
                // circuit would skip every range after the first success.
                any = PrintPages(e.From, e.To, printer) || any;
            }
        } catch (...) {
            if (begun) EndPrint(printer);
            throw;
        }
        if (begun) EndPrint(printer);
        return any;
    }

    switch (pp->PageSides()) {
    case wpsAll:
        // PrintPages cuts INT32_MAX down to the page count and opens the job itself.
        return PrintPages(1, INT32_MAX, printer);
    case wpsOdd:
    case wpsEven: {
        const int32_t first = pp->PageSides() == wpsOdd ? 1 : 2;
        // A document of one page has no even page, so it returns before a job is opened.
        if (PageCount() < first) return false;
        BeginPrint(pp->PrintTitle(), 0, printer);
        const auto close = qScopeGuard([&] { EndPrint(printer); });
        // Each page is a range of its own: with five pages, odd prints 1, 3 and 5, all within the
        // job opened above.
        for (int32_t i = first; i <= PageCount(); i += 2)
            PrintPages(i, i, printer);
        return true;
    }
    }
    return false;
}

// Prints an inclusive range, backwards if ToPage is below FromPage. It joins a job already open or
// opens one for itself, and returns true only if each page printed reported success.
bool TWPCustomRtfEdit::PrintPages(int32_t FromPage, int32_t ToPage, PrintDevice* aPrinter) {
    if (WPNoPrinterInstalled()) return false;
    TVerboraBasicEnviroment& env = Env();
    // Tested before the flag is set and before the guard exists, so a nested call, for instance
    // from an OnPrintPage handler, throws without clearing the flag of the call that is still
    // running.
    if (env._globale_InPrintPages)
        throw EWPException(QString::fromLatin1(WPMsgIllegalPrintRecursion));
    TWPRTFDataCollectionBase* doc = GetRTData();
    TWPPrintParameter* pp = PrintParameter();
    if (!doc || !pp || !FMemo) return false;
    PrintDevice* printer = DeviceOrGlobal(aPrinter);

    PrintLockScope lock;
    env._globale_InPrintPages = true;
    const auto leave = qScopeGuard([&] { env._globale_InPrintPages = false; });

    if (doc->_LastReformatWasSpeedReformat || FMemo->PaintPageCount() == 0)
        ReformatAll(false, false);

    // Inside an open job the options stored by BeginPrint apply, so changing the parameters
    // between two ranges does not alter the rest of the job.
    const TWPPrintOptions options = env._globale_Printing > 0
                                        ? TWPPrintOptions::fromBits(env._globale_PrintOptions)
                                        : pp->PrintOptions();
    // A handler turns the setup on even when the options ask to leave the printer's defaults
    // alone.
    const bool setup = bool(OnSetupPrinterEvent) || !options.contains(wpDoNotChangePrinterDefaults);

    const int32_t count = FMemo->PaintPageCount();
    const bool ascending = ToPage >= FromPage;
    // Page 0 is page 1; pages below it do not exist either, so a range
    // reaching below 1 starts there.
    if (ascending) {
        // With five pages, -2 to 3 becomes 1 to 3, 4 to 9 becomes 4 to 5, and 0 to 0 becomes 1 to
        // 1. A range of -3 to -1 becomes 1 to -1, which inRange then refuses.
        ToPage = std::min(ToPage, count);
        if (FromPage <= 0) {
            if (ToPage == 0) ToPage = 1;
            FromPage = 1;
        }
    } else {
        // The mirrored case: with five pages, 9 down to 3 prints 5, 4, 3.
        FromPage = std::min(FromPage, count);
        if (ToPage <= 0) ToPage = 1;
    }
    const int32_t step = ascending ? 1 : -1;
    // Serves as the loop condition, as the test for an empty range and as the look ahead to
    // whether another page follows.
    const auto inRange = [&](int32_t i) {
        return i >= 1 && i <= count && (ascending ? i <= ToPage : i >= ToPage);
    };
    // A range without a page of the document would print a blank sheet.
    if (!inRange(FromPage)) return false;

    // An earlier PrintPages in the same job leaves its last page open. It is closed here, before
    // the device mode is changed for the coming page.
    if (env._globale_PrintingNeedEndPage && printer->Printing()) {
        printer->EndPage();
        env._globale_PrintingNeedEndPage = false;
    }
    // Has to come before BeginPrint, so that a job opened there starts with the mode of its first
    // page. Paint pages count from 0, hence the minus one; the two zeros mean that the size is
    // taken from the page itself.
    if (setup) UpdatePrinterProperties(printer, FromPage - 1, 0, 0);

    // The first page of a job needs no NewPage, whether the job is opened here or was opened by an
    // outer BeginPrint that has printed nothing yet.
    const bool opened = BeginPrint(pp->PrintTitle(), 0, printer);
    bool needNewPage = !opened && !env._globale_JustStartedPrinting;
    const auto close = qScopeGuard([&] { EndPrint(printer); });

    bool all = true, any = false;
    const QPoint offset = printer->PhysicalOffset();
    for (int32_t i = FromPage; inRange(i); i += step) {
        // Counts printed pages over the whole job, since only the BeginPrint that opens it resets
        // the number: printing pages 3 and 5 gives 1 and 2.
        ++env._globale_PrintingPageNr;
        // The first page was already set up before the job was opened.
        if (setup && i != FromPage) UpdatePrinterProperties(printer, i - 1, 0, 0);
        if (needNewPage) printer->NewPage();
        // The unprintable margins shift the page back to the paper edge.
        const bool ok = PrintPage(i, -offset.x(), -offset.y(), options, printer);
        // A failed page does not stop the loop; it only makes the result false.
        all = all && ok;
        any = true;
        env._globale_JustStartedPrinting = false;
        env._globale_PrintingNeedEndPage = true;
        // The page is ended early only if another follows, so that the next mode change falls
        // between two pages. The last one stays open, marked by the flag, for the next PrintPages
        // or the end of the job.
        if (setup && inRange(i + step)) {
            printer->EndPage();
            env._globale_PrintingNeedEndPage = false;
        }
        needNewPage = true;
    }
    return any && all;
}

// ---------------------------------------------------------------------------
// Jobs
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::BeginPrint(const QString& Title, int32_t StartPageNumber,
                                  PrintDevice* aPrinter) {
    // Returns true only for the call that really opens the job. A false from the counting branch
    // below is no failure, and that call still needs its own EndPrint.
    if (WPNoPrinterInstalled()) return false;
    TWPRTFDataCollectionBase* doc = GetRTData();
    TWPPrintParameter* pp = PrintParameter();
    if (!doc || !pp) return false;
    PrintDevice* printer = DeviceOrGlobal(aPrinter);
    TVerboraBasicEnviroment& env = Env();

    QString title = Title;
    // A title passed in wins. If it is empty and the device already has one, title stays empty and
    // the device's own is left in place by the test before SetTitle.
    if (title.isEmpty() && printer->Title().isEmpty()) {
        title = pp->PrintTitle();
        if (title.isEmpty())
            title = QString::fromLatin1(WPPrintDefaultTitle) +
                    kesto::platform::FormatDateTime(
                        kesto::platform::GermanFormatSettings().LongTimeFormat,
                        kesto::platform::NowDateTime());
    }
    // Done last, so that colons in the time appended above are replaced as well.
    title = SafeTitle(title);

    if (env._globale_Printing > 0) {
        // An outer call holds the job: this one only counts.
        ++doc->LockedForPrinting;
        ++env._globale_Printing;
        ++FPrinting;
        return false;
    }

    // The options are frozen here for the whole job; PrintPages reads them back while the count is
    // above zero.
    TWPPrintOptions options = pp->PrintOptions();
    if (env._globale_InPrintPages) options.erase(wpUsePrintPageNumber);
    env._globale_PrintOptions = uint32_t(options.bits());
    if (doc->_LastReformatWasSpeedReformat) ReformatAll(false, false);
    if (!title.isEmpty()) printer->SetTitle(title);
    // Skipped when called from PrintPages, which has already set the mode for its own first page.
    // It passes 0 as StartPageNumber, so running this would put back the mode of the document's
    // first page.
    if (!env._globale_InPrintPages &&
        (OnSetupPrinterEvent || !pp->PrintOptions().contains(wpDoNotChangePrinterDefaults)))
        UpdatePrinterProperties(printer, StartPageNumber, 0, 0);
    // Comes before the counters: if it throws, they are unchanged and no EndPrint is owed.
    printer->BeginDoc();
    ++doc->LockedForPrinting;
    ++env._globale_Printing;
    ++FPrinting;
    env._globale_JustStartedPrinting = true;
    env._globale_PrintingNeedEndPage = false;
    env._globale_PrintingPageNr = 0;
    return true;
}

// Undoes one BeginPrint. Only the call that brings the shared count to zero ends the document;
// while outer calls still hold the job, it returns false.
bool TWPCustomRtfEdit::EndPrint(PrintDevice* aPrinter) {
    if (WPNoPrinterInstalled()) return false;
    TVerboraBasicEnviroment& env = Env();
    PrintDevice* printer = DeviceOrGlobal(aPrinter);
    --env._globale_Printing;
    // The editor's count cannot go below nothing.
    FPrinting = std::max(FPrinting - 1, 0);
    bool result = true;
    if (env._globale_Printing < 0) {
        // A call without a matching BeginPrint lands here: the count goes back to 0 and the
        // printer is not touched, so the next job still starts from a correct count.
        env._globale_Printing = 0;
    } else if (env._globale_Printing > 0) {
        result = false;
    } else {
        try {
            printer->EndDoc();
            printer->SetCopies(printer->Copies());
        } catch (const std::exception&) {
            // The job is over whatever the printer says about its end.
        }
        env._globale_JustStartedPrinting = true;
        env._globale_PrintingNeedEndPage = false;
    }
    if (TWPRTFDataCollectionBase* doc = GetRTData())
        doc->LockedForPrinting = std::max(doc->LockedForPrinting - 1, 0);
    return result;
}

// Paints page n, counted from 1, onto the page already open on the device; starting and ending
// pages is left to the caller. Options are translated into paint modes first, so that a handler
// receives them too.
bool TWPCustomRtfEdit::PrintPage(int32_t n, int32_t xoff, int32_t yoff, TWPPrintOptions Options,
                                 PrintDevice* aPrinter) {
    if (WPNoPrinterInstalled()) return false;
    PrintDevice* printer = DeviceOrGlobal(aPrinter);
    TWPPaintModes modes{wppWhiteIsTransparent, wppOutputToPrinter};
    const std::pair<TWPPrintOption, TWPPaintMode> map[] = {
        {wpIgnoreBorders, wppNoParLines},
        {wpIgnoreShading, wppNoParShading},
        {wpIgnoreGraphics, wppNoImages},
        {wpIgnoreText, wppNoTextAtAll},
        {wpUsePrintPageNumber, wppUsePrintPageNumberFromEnviroment},
        {wpDontPrintWatermark, wppNoWatermarks},
        {wpNoHeaderFooter, wppNoHeaderFooter},
    };
    for (const auto& [option, mode] : map)
        if (Options.contains(option)) modes.insert(mode);
    // A handler replaces the painting entirely, and its result counts as the result of the page.
    if (OnPrintPage) return OnPrintPage(this, printer, modes, n, xoff, yoff, Options);
    kesto::platform::Canvas* canvas = printer->PageCanvas();
    if (!canvas) return false;
    return PaintPageOnCanvas(n - 1, xoff, yoff, 0, 0, canvas, modes, 0, 0, -1, -1, {});
}

// ---------------------------------------------------------------------------
// The printer's device mode
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::UpdatePrinterProperties(PrintDevice* aPrinter, int32_t PaintPageNr,
                                               int32_t pw, int32_t ph) {
    // Works in four steps: collect in changes what differs between page and printer, let the
    // handler have its say, write the requested fields into a local copy of the mode, and hand
    // that copy to the printer only if something changed. Lengths are compared in twips, 1440 to
    // the inch.
    if (WPNoPrinterInstalled() || !FMemo) return;
    TWPRTFDataCollectionBase* doc = GetRTData();
    TWPPrintParameter* pp = PrintParameter();
    if (!doc || !pp) return;
    TWPRTFEnginePaintPages page;
    TWPVirtPage* vpage = nullptr;
    if (!FMemo->GetPaintPage(PaintPageNr, page, vpage) || !vpage) return;
    PrintDevice* printer = DeviceOrGlobal(aPrinter);
    TVerboraBasicEnviroment& env = Env();
    DeviceMode dm = printer->GetDeviceMode();

    // The paper list is read once per printer, never during a job.
    if (!printer->Printing() && env._globale_LastInitPrinterHandle != printer->Serial()) {
        // Codes and sizes are parallel lists in which one index means the same paper, so they are
        // always cleared and filled together.
        env._globale_PaperDEFCodes.clear();
        env._globale_PaperDEFSizes.clear();
        try {
            for (const kesto::platform::PaperInfo& paper : printer->Papers()) {
                if (paper.Size.width() <= 0 || paper.Size.height() <= 0) continue;
                env._globale_PaperDEFCodes.push_back(uint16_t(paper.Code));
                env._globale_PaperDEFSizes.emplace_back(
                    kesto::platform::TenthMmToTwips(paper.Size.width()),
                    kesto::platform::TenthMmToTwips(paper.Size.height()));
            }
        } catch (const std::exception&) {
            env._globale_PaperDEFCodes.clear();
            env._globale_PaperDEFSizes.clear();
        }
        // Stored even if reading failed, so a printer whose list cannot be read is not asked again
        // for each page.
        env._globale_LastInitPrinterHandle = printer->Serial();
    }

    TWPSetupPrinterFields changes;
    if (PaperSourceWasSet || pp->FirstPagePaperSource() != 0 || pp->AllPagePaperSource() != 0)
        changes.insert(wpPaperTay);

    // If either value is missing, both are taken from the page: its twips where they are set,
    // otherwise its screen pixels converted.
    if (pw < 1 || ph < 1) {
        pw = page.WidthTw > 0 ? page.WidthTw
                              : kesto::platform::MulDiv(page.Width, 1440, WPScreenPixelsPerInch);
        ph = page.HeightTw > 0 ? page.HeightTw
                               : kesto::platform::MulDiv(page.Height, 1440, WPScreenPixelsPerInch);
    }
    // A page with a section follows that section's setting; otherwise a page wider than tall is
    // landscape, and a square one is portrait.
    const bool landscape =
        vpage->SectionID() > 0 ? doc->GetSectionProps(vpage->SectionID())->Landscape() : ph < pw;
    const QSize phys = printer->PhysicalSize();
    // At 600 dpi, 4961 device pixels come to 4961 * 1440 / 600, about 11906 twips. The lower bound
    // of 1 avoids dividing by zero.
    const int32_t physW = kesto::platform::MulDiv(phys.width(), 1440, std::max(printer->DpiX(), 1));
    const int32_t physH =
        kesto::platform::MulDiv(phys.height(), 1440, std::max(printer->DpiY(), 1));
    const bool printerLandscape = dm.Orientation == kesto::platform::OrientationLandscape;
    int32_t dw, dh;
    // If the orientations differ, width is compared with height. A landscape page of 16838 by
    // 11906 on a portrait sheet of 11906 by 16838 gives 0 and 0, so only the orientation changes
    // and not the paper size.
    if (printerLandscape != landscape) {
        changes.insert(wpOrientation);
        dw = physH - pw;
        dh = physW - ph;
    } else {
        dw = physW - pw;
        dh = physH - ph;
    }
    // Up to 10 twips of difference is accepted, as converting between pixels and twips rounds.
    if (std::abs(dw) > 10 || std::abs(dh) > 10) changes.insert(wpPageSize);
    // The paper size is given upright.
    if (landscape) std::swap(pw, ph);

    if (pp->DuplexMode() != wpdDontChangeDuplex &&
        dm.Supported.contains(kesto::platform::dmfDuplex))
        changes.insert(wpDuplexMode);

    if (OnSetupPrinterEvent) {
        int32_t pos = 0;
        TParagraph* first = vpage->FindFirstTextPar(pos, false);
        OnSetupPrinterEvent(this, pp, printer, !printer->Printing(), dm, PaintPageNr, first, pos,
                            page, vpage, changes);
    }

    // A mode that already carries marked fields is sent even if none of the blocks below alters
    // it.
    bool changed = !dm.Changed.empty();
    if (changes.contains(wpPageSize)) {
        // The first pass takes the first paper within 1 twip. Only if there is none does the
        // second accept up to 89 twips, about 1.6 mm, and there the last paper that fits is used.
        const auto& sizes = env._globale_PaperDEFSizes;
        int best = -1;
        for (size_t i = 0; i < sizes.size() && best < 0; ++i)
            if (std::abs(sizes[i].x() - pw) <= 1 && std::abs(sizes[i].y() - ph) <= 1) best = int(i);
        if (best < 0)
            for (size_t i = 0; i < sizes.size(); ++i)
                if (std::abs(sizes[i].x() - pw) <= 89 && std::abs(sizes[i].y() - ph) <= 89)
                    best = int(i);
        // The mode holds tenths of a millimetre: 11906 by 16838 twips become 2100 by 2970.
        const int16_t wTenth = int16_t(kesto::platform::TwipsToTenthMm(pw));
        const int16_t hTenth = int16_t(kesto::platform::TwipsToTenthMm(ph));
        if (best < 0) {
            // No listed paper fits, so the size itself has to be given along with the user defined
            // code.
            dm.PaperCode = kesto::platform::PaperCodeUserDefined;
            dm.PaperWidth = wTenth;
            dm.PaperLength = hTenth;
            dm.Changed |= {kesto::platform::dmfPaperCode, kesto::platform::dmfPaperWidth,
                           kesto::platform::dmfPaperLength};
        } else if (env._globale_PaperDEFCodes[size_t(best)] == uint16_t(dm.PaperCode)) {
            // 1.5 mm are 15 tenths.
            if (std::abs(dm.PaperWidth - wTenth) > 15 || std::abs(dm.PaperLength - hTenth) > 15) {
                dm.PaperWidth = wTenth;
                dm.PaperLength = hTenth;
                dm.Changed |= {kesto::platform::dmfPaperWidth, kesto::platform::dmfPaperLength};
            }
        } else {
            // The size comes from the list and not from the page, so that code and measurements
            // describe the same paper.
            dm.PaperCode = int16_t(env._globale_PaperDEFCodes[size_t(best)]);
            dm.PaperWidth = int16_t(kesto::platform::TwipsToTenthMm(sizes[size_t(best)].x()));
            dm.PaperLength = int16_t(kesto::platform::TwipsToTenthMm(sizes[size_t(best)].y()));
            dm.Changed |= {kesto::platform::dmfPaperCode, kesto::platform::dmfPaperWidth,
                           kesto::platform::dmfPaperLength};
        }
        changed = true;
    }
    if (changes.contains(wpOrientation)) {
        const int16_t o = landscape ? kesto::platform::OrientationLandscape
                                    : kesto::platform::OrientationPortrait;
        if (dm.Orientation != o) {
            dm.Orientation = o;
            dm.Changed.insert(kesto::platform::dmfOrientation);
            changed = true;
        }
        // Set directly only outside a job; within one, the orientation travels with the device
        // mode alone.
        if (!printer->Printing()) printer->SetOrientation(o);
    }
    if (changes.contains(wpDuplexMode)) {
        const int16_t d = pp->DuplexMode() == wpdHorizontal ? kesto::platform::DuplexHorizontal
                          : pp->DuplexMode() == wpdVertical ? kesto::platform::DuplexVertical
                                                            : kesto::platform::DuplexSimplex;
        if (dm.Duplex != d) {
            dm.Duplex = d;
            dm.Changed.insert(kesto::platform::dmfDuplex);
            changed = true;
        }
    }
    if (changes.contains(wpPaperTay)) {
        // Reads dm.Duplex after the duplex block may have changed it, so the tray block has to
        // stay behind that one.
        const bool twoSided = dm.Duplex == kesto::platform::DuplexVertical ||
                              dm.Duplex == kesto::platform::DuplexHorizontal;
        // In duplex the second page is the back of the first sheet and must come from the same
        // tray. With a first source of 2 and a general one of 1, pages 0 and 1 use 2, and page 2
        // onwards uses 1.
        const bool firstSheet = PaintPageNr == 0 || (PaintPageNr == 1 && twoSided);
        const int32_t source = firstSheet && pp->FirstPagePaperSource() != 0
                                   ? pp->FirstPagePaperSource()
                                   : pp->AllPagePaperSource();
        if (dm.DefaultSource != source) {
            dm.DefaultSource = int16_t(source);
            dm.Changed.insert(kesto::platform::dmfDefaultSource);
            changed = true;
        }
        if (source != 0) PaperSourceWasSet = true;
    }
    // During a job the new mode applies from the next page on; before it,
    // to the first one.
    if (changed) printer->SetDeviceMode(dm);
}

// Fills list with the bin names, each carrying its bin number as the attached object. Callers
// should take the number from there and not from the index, since a FirstName moves all bins down
// by one and has no number itself. Without an installed printer the list keeps its old contents.
void TWPCustomRtfEdit::GetPaperBins(PrintDevice* aPrinter, kesto::platform::StringList& list,
                                    const QString& FirstName) {
    if (WPNoPrinterInstalled()) return;
    PrintDevice* printer = DeviceOrGlobal(aPrinter);
    list.Clear();
    if (!FirstName.isEmpty()) list.Add(FirstName);
    for (const kesto::platform::PaperBin& bin : printer->Bins())
        list.AddObject(bin.Name, kesto::platform::StringList::IntToObject(bin.Number));
}

} // namespace verbora
