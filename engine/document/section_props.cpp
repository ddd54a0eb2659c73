#include "engine/document/section_props.h"

#include <algorithm>

namespace verbora {

namespace {
constexpr int32_t MaxPageSizeTw = 14400000;
}

TWPRTFSectionProps::TWPRTFSectionProps(TWPRTFDataCollectionBase* RTFData, TTextHeader* header)
    : FHeader(header), FRTFData(RTFData) {}

void TWPRTFSectionProps::Clear() {
    _Layout = TWPLayout();
    FSelect = {};
}

void TWPRTFSectionProps::Assign(const TWPRTFSectionProps* Source) {
    if (!Source || Source == this) return;
    _Layout = Source->_Layout;
    FSelect = Source->FSelect;
}

const TWPRTFSectionProps& TWPRTFSectionProps::For(TWPRTFSectionPropsSelectItem group) const {
    if (!FHeader || static_cast<const TWPRTFSectionProps*>(FHeader) == this ||
        FSelect.contains(group))
        return *this;
    return *FHeader;
}

TWPRTFSectionProps& TWPRTFSectionProps::Target(TWPRTFSectionPropsSelectItem group) {
    if (!FHeader || static_cast<TWPRTFSectionProps*>(FHeader) == this) return *this;
    if (_Locked) return *FHeader;
    if (!FSelect.contains(group)) {
        // Taking a group over starts from the values that answered so far.
        const TWPLayout& from = FHeader->_Layout;
        if (group == wpsec_PageSize) {
            _Layout.paperw = from.paperw;
            _Layout.paperh = from.paperh;
            _Layout.landscape = from.landscape;
        } else if (group == wpsec_Margins) {
            _Layout.margl = from.margl;
            _Layout.margr = from.margr;
            _Layout.margt = from.margt;
            _Layout.margb = from.margb;
            _Layout.marg_header = from.marg_header;
            _Layout.marg_footer = from.marg_footer;
        }
        FSelect.insert(group);
    }
    return *this;
}

int32_t TWPRTFSectionProps::PageWidth() const {
    const TWPLayout& l = For(wpsec_PageSize)._Layout;
    return l.landscape ? l.paperh : l.paperw;
}

int32_t TWPRTFSectionProps::PageHeight() const {
    const TWPLayout& l = For(wpsec_PageSize)._Layout;
    return l.landscape ? l.paperw : l.paperh;
}

void TWPRTFSectionProps::SetPageWidth(int32_t value) {
    value = std::clamp(value, 0, MaxPageSizeTw);
    TWPLayout& l = Target(wpsec_PageSize)._Layout;
    (l.landscape ? l.paperh : l.paperw) = value;
}

void TWPRTFSectionProps::SetPageHeight(int32_t value) {
    value = std::clamp(value, 0, MaxPageSizeTw);
    TWPLayout& l = Target(wpsec_PageSize)._Layout;
    (l.landscape ? l.paperw : l.paperh) = value;
}

TTextHeader::TTextHeader(TWPRTFDataCollectionBase* RTFData) : TWPRTFSectionProps(RTFData, nullptr) {
    FHeader = this;
}

void TTextHeader::Clear() {
    TWPRTFSectionProps::Clear();
}

} // namespace verbora
