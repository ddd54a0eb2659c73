#pragma once
// The control and space characters that mean something in a paragraph's
// text, and the two erasing keys as the input routine receives them.

namespace verbora {

inline constexpr char16_t kBackspace = 8;
inline constexpr char16_t kTab = 9;
// A line break inside the paragraph (Shift+Return).
inline constexpr char16_t kLineFeed = 10;
// A page break (Ctrl+Return).
inline constexpr char16_t kFormFeed = 12;
// The end of a paragraph, as typed.
inline constexpr char16_t kReturn = 13;
inline constexpr char16_t kSpace = 32;
inline constexpr char16_t kDelete = 127;
inline constexpr char16_t kNoBreakSpace = 0xA0;
// A hyphen the line never ends after ("Lindenhof-Grundschule" kept on one
// line). It is drawn and measured as the font's own hyphen: many fonts
// have no glyph of their own for it, and one lent by another font would
// stand out in the word.
inline constexpr char16_t kNoBreakHyphen = 0x2011;
inline constexpr char16_t kNarrowNoBreakSpace = 0x202F;

// The character a stored one is drawn and measured as.
inline constexpr char16_t WPDrawnChar(char16_t c) {
    return c == kNoBreakHyphen ? char16_t(u'-') : c;
}

} // namespace verbora
