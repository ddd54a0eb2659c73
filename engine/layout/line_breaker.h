#pragma once
// The in-place line breaker behind TParagraph::Reformat (the paragraph's
// ReformatParagraphHook). Typing asks it to re-break the one changed
// paragraph; an answer above 0 asks for a full reformat instead.
#include <cstdint>

namespace verbora {

class TParagraph;

// The breaker the layout start-up installs. It does not re-break in place
// yet: it declines every paragraph (answers 1), so that each change asks
// for a full reformat, which lays the text out correctly, only slower.
int32_t WPLineBreakerReformat(TParagraph* par, bool Always, int32_t maxw, int32_t Options);

// Installs the breaker in the paragraph hook, and removes it again when the
// hook still holds it.
void InstallLineBreaker();
void RemoveLineBreaker();

} // namespace verbora
