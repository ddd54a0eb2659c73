#pragma once
// The readers' one UTF-8 decoder: the rest of a sequence after its lead
// byte, read from the reader's input. Markup text and attribute values
// differ only in what a byte that starts no sequence stands for.
#include <cstdint>

namespace verbora {

class TWPCustomTextReader;

// What a byte that cannot start a sequence (a stray continuation byte,
// 11111xxx) gives.
enum class Utf8StrayByte {
    Replacement, // U+FFFD: a value is kept as the file has it, marked broken
    Cp1252,      // its windows-1252 character: text of a file that mixes encodings
};

// The code point of the sequence that `lead` (at least 0x80) starts. A
// sequence cut by a byte that is no continuation gives U+FFFD and leaves
// that byte unread, so that a "<" or a quote after it still counts; so do a
// surrogate and a code point above U+10FFFF.
char32_t ReadUtf8Rest(TWPCustomTextReader& reader, int32_t lead, Utf8StrayByte stray);

} // namespace verbora
