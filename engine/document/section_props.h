#pragma once
// Page settings of a section and the document-wide page defaults. This holds
// the page size, margins, header and footer distances and the groups a
// section sets itself; the settings that answer for a section without its
// own group are those of the document defaults.
#include "platform/enum_set.h"

#include <QByteArray>

#include <cstdint>

namespace verbora {

class TWPRTFDataCollectionBase;
class TTextHeader;

enum TWPRTFSectionPropsSelectItem : int {
    wpsec_PageSize,
    wpsec_Margins,
    wpsec_TabDefault,
    wpsec_PageMirror,
    wpsec_PageNumberingMode,
    wpsec_SelectHeaderFooter,
    wpsec_ResetPageNumber,
    wpsec_SelectColumns,
    // Page text form: outline numbers restart with the section.
    wpsec_ResetOutlineNums,
};
using TWPRTFSectionPropsSelect = kesto::platform::EnumSet<TWPRTFSectionPropsSelectItem>;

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
    // Page text form: the page numbering mode (its ordinal).
    int32_t pagenumberingmode = 0;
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
    void SetSelect(TWPRTFSectionPropsSelect value) { FSelect = value; }
    TTextHeader* Header() const { return FHeader; }
    void SetHeader(TTextHeader* header) { FHeader = header; }
    TWPRTFDataCollectionBase* RTFData() const { return FRTFData; }
    bool Locked() const { return _Locked; }
    void SetLocked(bool value) { _Locked = value; }

    // As printed: the orientation swaps width and height.
    int32_t PageWidth() const;
    int32_t PageHeight() const;
    void SetPageWidth(int32_t value);
    void SetPageHeight(int32_t value);
    bool Landscape() const { return For(wpsec_PageSize)._Layout.landscape; }
    void SetLandscape(bool value) { Target(wpsec_PageSize)._Layout.landscape = value; }
    int32_t LeftMargin() const { return For(wpsec_Margins)._Layout.margl; }
    int32_t RightMargin() const { return For(wpsec_Margins)._Layout.margr; }
    int32_t TopMargin() const { return For(wpsec_Margins)._Layout.margt; }
    int32_t BottomMargin() const { return For(wpsec_Margins)._Layout.margb; }
    int32_t MarginHeader() const { return For(wpsec_Margins)._Layout.marg_header; }
    int32_t MarginFooter() const { return For(wpsec_Margins)._Layout.marg_footer; }
    void SetLeftMargin(int32_t v) { Target(wpsec_Margins)._Layout.margl = v; }
    void SetRightMargin(int32_t v) { Target(wpsec_Margins)._Layout.margr = v; }
    void SetTopMargin(int32_t v) { Target(wpsec_Margins)._Layout.margt = v; }
    void SetBottomMargin(int32_t v) { Target(wpsec_Margins)._Layout.margb = v; }
    void SetMarginHeader(int32_t v) { Target(wpsec_Margins)._Layout.marg_header = v; }
    void SetMarginFooter(int32_t v) { Target(wpsec_Margins)._Layout.marg_footer = v; }
    bool MarginMirror() const { return For(wpsec_PageMirror)._Layout.marginmirror; }
    void SetMarginMirror(bool v) { Target(wpsec_PageMirror)._Layout.marginmirror = v; }
    int32_t DefaultTabstop() const { return For(wpsec_TabDefault)._Layout.deftabstop; }
    bool hasTitlePg() const { return _Layout.hasTitlePg; }
    void SetHasTitlePg(bool value) { _Layout.hasTitlePg = value; }

    TWPLayout _Layout;

    // Page text form ("paperw:12240;margl:1800;..."), used by the native
    // format: the groups the section sets itself, every group for the
    // document defaults. Reading replaces the selection.
    QByteArray AGetWPSS() const;
    void ASetWPSS(const QByteArray& text);

protected:
    // The object whose group answers: this one when it sets the group or is
    // the document defaults, else the defaults.
    const TWPRTFSectionProps& For(TWPRTFSectionPropsSelectItem group) const;
    // The object a write goes to: locked scratch settings write to the
    // defaults; a section takes the group over when it writes it.
    TWPRTFSectionProps& Target(TWPRTFSectionPropsSelectItem group);

    int32_t FSectionID = 0;
    TWPRTFSectionPropsSelect FSelect;
    TTextHeader* FHeader = nullptr;
    TWPRTFDataCollectionBase* FRTFData = nullptr;
    bool _Locked = false;
};

// The document-wide page defaults: the settings of section 0.
class TTextHeader : public TWPRTFSectionProps {
public:
    explicit TTextHeader(TWPRTFDataCollectionBase* RTFData);
    void Clear() override;
};

} // namespace verbora
