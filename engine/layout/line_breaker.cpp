// The in-place line breaker hook of the paragraph.
#include "engine/layout/line_breaker.h"

#include "engine/model/paragraph.h"

namespace verbora {

namespace {
// A full reformat is wanted.
constexpr int32_t kAskForFullReformat = 1;
} // namespace

int32_t WPLineBreakerReformat(TParagraph* par, bool Always, int32_t maxw, int32_t Options) {
    (void)par, (void)Always, (void)maxw, (void)Options;
    return kAskForFullReformat;
}

void InstallLineBreaker() {
    ReformatParagraphHook() = &WPLineBreakerReformat;
}

void RemoveLineBreaker() {
    TWPReformatParagraphHook& hook = ReformatParagraphHook();
    using Fn = int32_t (*)(TParagraph*, bool, int32_t, int32_t);
    if (const Fn* f = hook.target<Fn>(); f && *f == &WPLineBreakerReformat) hook = nullptr;
}

} // namespace verbora
