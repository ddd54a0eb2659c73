/*
 * Splits a page-start cursor into six place values stored in the state and settings held through
 * shared pointers to const. SetCursor resets the place fields in the settings before sharing them,
 * and Prop puts the state's own values back. A place field reset in one but not restored in the
 * other would be lost.
 */
#include "engine/layout/page_start_state.h"

namespace verbora {

std::shared_ptr<const PageStateShared> PageStateSharing::Share(PageStateShared&& part) {
    // Only the last part is compared: A, A, B, A yields three objects, the final A being a new
    // one. On a match `part` is not moved from.
    if (!FLastShared || !(*FLastShared == part))
        FLastShared = std::make_shared<const PageStateShared>(std::move(part));
    return FLastShared;
}

std::shared_ptr<const TWPFormatNumbering>
PageStateSharing::Share(const TWPFormatNumbering& numbering) {
    if (!FLastNumbering || !(*FLastNumbering == numbering))
        FLastNumbering = std::make_shared<const TWPFormatNumbering>(numbering);
    return FLastNumbering;
}

std::shared_ptr<const PageRects> PageStateSharing::Share(const PageRects& rects) {
    // Leaves FLastRects alone, so equal lists on either side of an empty one still share; Rects()
    // turns the null back into an empty list.
    if (rects.empty()) return nullptr;
    if (!FLastRects || *FLastRects != rects) FLastRects = std::make_shared<const PageRects>(rects);
    return FLastRects;
}

TReformatProp PageStartState::Prop() const {
    TReformatProp prop = Rest().Prop;
    prop.pagenr = FPagenr;
    prop.rectnr = FRectnr;
    prop.YOff = FYOff;
    prop.LastLinePage = FLastLinePage;
    prop.LastLineNr = FLastLineNr;
    prop.StartLineNr = FStartLineNr;
    return prop;
}

void PageStartState::SetCursor(const TReformatProp& prop, PageStateShared&& rest,
                               const TWPFormatNumbering& numbering, const PageRects& rects,
                               PageStateSharing& sharing) {
    FPagenr = prop.pagenr;
    FRectnr = prop.rectnr;
    FYOff = prop.YOff;
    FLastLinePage = prop.LastLinePage;
    FLastLineNr = prop.LastLineNr;
    FStartLineNr = prop.StartLineNr;
    // The place is the state's own: the shared part holds the defaults
    // there, so that states at other places compare equal.
    const TReformatProp defaults;
    // Replaces the whole Prop, so it must come before the resets below.
    rest.Prop = prop;
    rest.Prop.pagenr = defaults.pagenr;
    rest.Prop.rectnr = defaults.rectnr;
    rest.Prop.YOff = defaults.YOff;
    rest.Prop.LastLinePage = defaults.LastLinePage;
    rest.Prop.LastLineNr = defaults.LastLineNr;
    rest.Prop.StartLineNr = defaults.StartLineNr;
    FShared = sharing.Share(std::move(rest));
    FNumbering = sharing.Share(numbering);
    FRects = sharing.Share(rects);
}

const PageStateShared& PageStartState::Rest() const {
    // Static, so the returned reference outlives the call.
    static const PageStateShared none;
    return FShared ? *FShared : none;
}

const TWPFormatNumbering& PageStartState::Numbering() const {
    static const TWPFormatNumbering none;
    return FNumbering ? *FNumbering : none;
}

const PageRects& PageStartState::Rects() const {
    static const PageRects none;
    return FRects ? *FRects : none;
}

} // namespace verbora
