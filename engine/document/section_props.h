#pragma once
// Page settings of a section and the document-wide page defaults. A section
// holds the paper size, orientation, margins, header and footer distances,
// default tab distance, mirrored margins, page-number style, paper trays,
// page frame and background image of its pages, and keeps their pixel form
// ready for the layout. Each group of settings a section does not select
// itself is answered (and written) by the document's TTextHeader.
#include "engine/model/text_style.h"
#include "platform/enum_set.h"

#include <QByteArray>
#include <cstdint>

namespace verbora {

class TWPRTFDataCollectionBase;
class TTextHeader;
class TParagraph;
class TWPObject;

// The page layout of a section changed (twips or orientation).
constexpr int32_t WPMSG_PageLayoutChanged = 1029;

enum TWPRTFSectionPropsSelectItem : int {
    wpsec_PageSize,
    wpsec_Margins,
    wpsec_TabDefault,
    wpsec_PageMirror,
    wpsec_PageNumberingMode,
    wpsec_SelectHeaderFooter,
    wpsec_ResetOutlineNums,
    wpsec_ResetPageNumber,
};
using TWPRTFSectionPropsSelect = kesto::platform::EnumSet<TWPRTFSectionPropsSelectItem>;

enum TWPRTFSectionNumbering : uint8_t {
    wpPageNumberDefault,
    wpPageNumberArabic,
    wpPageNumberRomanLowerCase,
    wpPageNumberRomanUpperCase,
};
// How a document numbers its notes: as the program does when the document
// says nothing (footnotes 1, 2, 3; endnotes i, ii, iii), or in one of the
// list numbering modes (the values NumberToText takes).
enum TWPNoteNumbering : uint8_t {
    wpNoteNumberDefault = 0,
    wpNoteNumberArabic = 1,
    wpNoteNumberRomanUpperCase = 2,
    wpNoteNumberRomanLowerCase = 3,
    wpNoteNumberLetterUpperCase = 4,
    wpNoteNumberLetterLowerCase = 5,
};
inline constexpr TWPNoteNumbering WPLastNoteNumbering = wpNoteNumberLetterLowerCase;
enum TWPRTFSectionTraySelect : uint8_t { wpStandardTray, wpPrimaryTray, wpSecundaryTray };
enum TWPPageFramePropsItem : int {
    wppag_Enabled,
    wppag_Header,
    wppag_Footer,
    wppag_Top,
    wppag_Bottom,
    wppag_Left,
    wppag_Right,
};
using TWPPageFrameProps = kesto::platform::EnumSet<TWPPageFramePropsItem>;
enum TWPPageSettings : uint8_t {
    wp_Custom,
    wp_Letter,
    wp_Legal,
    wp_Executive,
    wp_DinA1,
    wp_DinA2,
    wp_DinA3,
    wp_DinA4,
    wp_DinA5,
    wp_DinA6,
};
enum TWPUnit : uint8_t { UnitCm, UnitIn, UnitPt, UnitPix };

// A named paper size: printer paper code (0: none), metric or not, size
// in the unit of its kind, size in twips and the display name.
struct TWPPageSizeInfo {
    int32_t PaperCode;
    bool Metric;
    double Width, Height;
    int32_t WidthTW, HeightTW;
    const char* Name;
};
const TWPPageSizeInfo& WPPageSizeInfo(TWPPageSettings size);

// The largest paper width or height in twips (10,000 inches).
inline constexpr int32_t WPMaxPageSizeTw = 14400000;
// Header and footer distances below this are raised when the layout is
// recomputed.
inline constexpr int32_t WPMinHeaderFooterDistanceTw = 254;

// The settings in twips (or in pixels for LayoutPIX).
struct TWPLayout {
    int32_t paperw = 12240;
    int32_t paperh = 15840;
    int32_t margl = 1880;
    int32_t margr = 1880;
    int32_t margt = 1440;
    int32_t margb = 1440;
    int32_t deftabstop = 720;
    int32_t marg_header = 720;
    int32_t marg_footer = 720;
    bool landscape = false;
    bool hasTitlePg = false;
    bool hasFacingP = false;
    bool marginmirror = false;
    TWPRTFSectionNumbering PageNumberingMode = wpPageNumberDefault;
};

class TWPRTFSectionProps {
public:
    // Settings of a document; header is the document defaults (nullptr for
    // the defaults themselves).
    TWPRTFSectionProps(TWPRTFDataCollectionBase* RTFData, TTextHeader* header);
    virtual ~TWPRTFSectionProps() = default;
    TWPRTFSectionProps(const TWPRTFSectionProps&) = delete;
    TWPRTFSectionProps& operator=(const TWPRTFSectionProps&) = delete;

    virtual void Clear();
    virtual void Assign(const TWPRTFSectionProps* Source);

    int32_t SectionID() const { return FSectionID; }
    void SetSectionID(int32_t id) { FSectionID = id; }
    TWPRTFSectionPropsSelect Select() const { return FSelect; }
    // Ignored on the document defaults, which always answer for themselves.
    void SetSelect(TWPRTFSectionPropsSelect value);
    TTextHeader* Header() const { return FHeader; }
    void SetHeader(TTextHeader* header) { FHeader = header; }
    TWPRTFDataCollectionBase* RTFData() const { return FRTFData; }
    // While locked every write goes to the document defaults.
    bool Locked() const { return _Locked; }
    void SetLocked(bool value) { _Locked = value; }

    // As printed: the orientation swaps width and height. Sizes above
    // WPMaxPageSizeTw are capped.
    int32_t PageWidth() const;
    int32_t PageHeight() const;
    void SetPageWidth(int32_t value);
    void SetPageHeight(int32_t value);
    // As stored, without orientation.
    int32_t LogPageWidth() const { return For(wpsec_PageSize)._Layout.paperw; }
    int32_t LogPageHeight() const { return For(wpsec_PageSize)._Layout.paperh; }
    void SetLogPageWidth(int32_t value);
    void SetLogPageHeight(int32_t value);
    bool Landscape() const { return For(wpsec_PageSize)._Layout.landscape; }
    void SetLandscape(bool value);
    TWPPageSettings PageSize() const { return For(wpsec_PageSize).FPageSize; }
    void SetPageSize(TWPPageSettings value);
    int32_t LeftMargin() const { return For(wpsec_Margins)._Layout.margl; }
    int32_t RightMargin() const { return For(wpsec_Margins)._Layout.margr; }
    int32_t TopMargin() const { return For(wpsec_Margins)._Layout.margt; }
    int32_t BottomMargin() const { return For(wpsec_Margins)._Layout.margb; }
    int32_t MarginHeader() const { return For(wpsec_Margins)._Layout.marg_header; }
    int32_t MarginFooter() const { return For(wpsec_Margins)._Layout.marg_footer; }
    void SetLeftMargin(int32_t v);
    void SetRightMargin(int32_t v);
    void SetTopMargin(int32_t v);
    void SetBottomMargin(int32_t v);
    // Stored without recomputing the layout.
    void SetMarginHeader(int32_t v) { Target(wpsec_Margins)._Layout.marg_header = v; }
    void SetMarginFooter(int32_t v) { Target(wpsec_Margins)._Layout.marg_footer = v; }
    bool MarginMirror() const { return For(wpsec_PageMirror)._Layout.marginmirror; }
    void SetMarginMirror(bool v);
    int32_t DefaultTabstop() const { return For(wpsec_TabDefault)._Layout.deftabstop; }
    void SetDefaultTabstop(int32_t v);
    TWPRTFSectionNumbering PageNumberingMode() const {
        return For(wpsec_PageNumberingMode)._Layout.PageNumberingMode;
    }
    void SetPageNumberingMode(TWPRTFSectionNumbering v);
    bool hasTitlePg() const { return _Layout.hasTitlePg; }
    void SetHasTitlePg(bool value) { _Layout.hasTitlePg = value; }

    int32_t PageFrameArt() const { return FPageFrameArt; }
    void SetPageFrameArt(int32_t v) { FPageFrameArt = v; }
    TWPPageFrameProps PageFrame() const { return FPageFrame; }
    void SetPageFrame(TWPPageFrameProps v) { FPageFrame = v; }
    TWPObject* BackgroundImage() const { return FBackgroundImage; }
    // Registers the image with the document (not owned by the section).
    void SetBackgroundImage(TWPObject* value);
    TWPBackgroundImageModeSet BackgroundImageMode() const { return FBackgroundImageMode; }
    void SetBackgroundImageMode(TWPBackgroundImageModeSet v) { FBackgroundImageMode = v; }
    TWPRTFSectionTraySelect TrayAllPages() const { return FTrayAllPages; }
    void SetTrayAllPages(TWPRTFSectionTraySelect v) { FTrayAllPages = v; }
    TWPRTFSectionTraySelect TrayFirstPage() const { return FTrayFirstPage; }
    void SetTrayFirstPage(TWPRTFSectionTraySelect v) { FTrayFirstPage = v; }

    // Changes between BeginUpdate and the outermost EndUpdate recompute
    // the layout once, at the end. EndUpdate answers whether a change was
    // held back.
    void BeginUpdate();
    bool EndUpdate();

    // Sets size and margins (twips) that differ from the current ones by
    // more than ToleranceTW; answers whether anything was set.
    bool SetPageWH(int32_t WidthTW, int32_t HeightTW, int32_t margl, int32_t margr, int32_t margt,
                   int32_t margb, int32_t ToleranceTW);
    // The same from screen pixels and from centimetres.
    bool SetPageWHPix(int32_t Width, int32_t Height, int32_t margl, int32_t margr, int32_t margt,
                      int32_t margb, int32_t ToleranceTW);
    bool SetPageWHCentimeter(float WidthTW, float HeightTW, float margl, float margr, float margt,
                             float margb);

    // Brings the pixel layout up to date and reformats the document.
    void RecalcLayout();
    void CopyLayoutData(const TWPRTFSectionProps* Source);
    // A tab or indent position on the grid of the format tables.
    int32_t RoundTwips(int32_t tw) const;

    // The short-code text form of the selected groups ("key:value;").
    QByteArray AGetWPSS() const;
    // Reads a text form: the groups it names become selected; values are
    // stored as read (sizes capped), the caller recomputes the layout.
    void ASetWPSS(const QByteArray& aWPCSSString);

    // Formatted body pages of this section (the last count when the body
    // has none at the moment).
    int32_t PageCount();
    // The paragraph that starts this section, or nullptr.
    TParagraph* UsedByPar() const;
    bool SamePageSize(const TWPRTFSectionProps* AsSection) const;

    // Set whenever the layout was recomputed after a change.
    bool _UpdatedPageSize = false;
    // The pixel text area.
    int32_t papWidth = 0;
    int32_t papHeight = 0;
    TWPLayout _Layout;
    TWPLayout LayoutPIX;

protected:
    // The object whose group answers: this one when it sets the group or is
    // the document defaults, else the defaults.
    const TWPRTFSectionProps& For(TWPRTFSectionPropsSelectItem group) const;
    // The object a write goes to: the same rule, but locked settings write
    // to the defaults.
    TWPRTFSectionProps& Target(TWPRTFSectionPropsSelectItem group);
    bool IsDefaults() const;
    // After a change: held back inside an update, else recomputed.
    void ChangeStep();
    // Writes one layout value into the object that holds its group, then
    // takes the change step there.
    template <typename T>
    void SetLayoutValue(TWPRTFSectionPropsSelectItem group, T TWPLayout::*field, T value);

    TWPPageSettings FPageSize = wp_Custom;
    int32_t FLastCount = 0;
    int32_t FPageFrameArt = 0;
    int32_t FSectionID = 0;
    TWPRTFSectionPropsSelect FSelect;
    int32_t FLocked = 0;
    bool FNeedUpdate = false;
    TTextHeader* FHeader = nullptr;
    TWPRTFSectionTraySelect FTrayAllPages = wpStandardTray;
    TWPRTFSectionTraySelect FTrayFirstPage = wpStandardTray;
    TWPRTFDataCollectionBase* FRTFData = nullptr;
    TWPPageFrameProps FPageFrame;
    TWPObject* FBackgroundImage = nullptr;
    TWPBackgroundImageModeSet FBackgroundImageMode;
    bool _Locked = false;
};

// The document-wide page defaults: the settings of section 0.
class TTextHeader : public TWPRTFSectionProps {
public:
    explicit TTextHeader(TWPRTFDataCollectionBase* RTFData);
    void Clear() override;
    void Assign(const TWPRTFSectionProps* Source) override;
    // Takes a section's stored size, margins, orientation and distances as
    // the defaults.
    void SetDefaultWH(const TWPRTFSectionProps* SourcePW);

    TWPUnit UsedUnit() const { return FUnit; }
    void SetUsedUnit(TWPUnit v) { FUnit = v; }
    char16_t DecimalTabChar() const { return FDecimalTabChar; }
    void SetDecimalTabChar(char16_t v) { FDecimalTabChar = v; }
    bool PrintHeaderFooterInPageMargins() const { return FPrintHeaderFooterInPageMargins; }
    void SetPrintHeaderFooterInPageMargins(bool v) { FPrintHeaderFooterInPageMargins = v; }

    int32_t DefaultPageWidth() const { return FDefaultPageWidth; }
    void SetDefaultPageWidth(int32_t v) { FDefaultPageWidth = v; }
    int32_t DefaultPageHeight() const { return FDefaultPageHeight; }
    void SetDefaultPageHeight(int32_t v) { FDefaultPageHeight = v; }
    int32_t DefaultTopMargin() const { return FDefaultTopMargin; }
    void SetDefaultTopMargin(int32_t v) { FDefaultTopMargin = v; }
    int32_t DefaultBottomMargin() const { return FDefaultBottomMargin; }
    void SetDefaultBottomMargin(int32_t v) { FDefaultBottomMargin = v; }
    int32_t DefaultRightMargin() const { return FDefaultRightMargin; }
    void SetDefaultRightMargin(int32_t v) { FDefaultRightMargin = v; }
    int32_t DefaultLeftMargin() const { return FDefaultLeftMargin; }
    void SetDefaultLeftMargin(int32_t v) { FDefaultLeftMargin = v; }
    bool DefaultLandscape() const { return FDefaultLandscape; }
    void SetDefaultLandscape(bool v) { FDefaultLandscape = v; }
    int32_t DefaultMarginHeader() const { return FDefaultMarginHeader; }
    void SetDefaultMarginHeader(int32_t v) { FDefaultMarginHeader = v; }
    int32_t DefaultMarginFooter() const { return FDefaultMarginFooter; }
    void SetDefaultMarginFooter(int32_t v) { FDefaultMarginFooter = v; }
    TWPPageSettings DefaultPageSize() const { return FDefaultPageSize; }
    void SetDefaultPageSize(TWPPageSettings v) { FDefaultPageSize = v; }
    // How the document's footnotes and endnotes are numbered; kept in the
    // text form of the defaults when not wpNoteNumberDefault.
    TWPNoteNumbering FootnoteNumbering() const { return FFootnoteNumbering; }
    void SetFootnoteNumbering(TWPNoteNumbering v) { FFootnoteNumbering = v; }
    TWPNoteNumbering EndnoteNumbering() const { return FEndnoteNumbering; }
    void SetEndnoteNumbering(TWPNoteNumbering v) { FEndnoteNumbering = v; }

private:
    friend class TWPRTFSectionProps;
    int32_t FDefaultPageWidth = 12240;
    int32_t FDefaultPageHeight = 15840;
    int32_t FDefaultTopMargin = 1440;
    int32_t FDefaultBottomMargin = 1440;
    int32_t FDefaultRightMargin = 1880;
    int32_t FDefaultLeftMargin = 1880;
    bool FDefaultLandscape = false;
    int32_t FDefaultMarginHeader = 720;
    int32_t FDefaultMarginFooter = 720;
    TWPPageSettings FDefaultPageSize = wp_Custom;
    TWPUnit FUnit = UnitCm;
    char16_t FDecimalTabChar = 0;
    bool FPrintHeaderFooterInPageMargins = true;
    TWPNoteNumbering FFootnoteNumbering = wpNoteNumberDefault;
    TWPNoteNumbering FEndnoteNumbering = wpNoteNumberDefault;
};

} // namespace verbora
