// Field command texts from documents: words, switches, numbers, symbols and
// the emoji modifiers built from an object's parameters.
#include "engine/model/field_commands.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace verbora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 16384) return 0;
    int32_t cparam = 0;
    std::memcpy(&cparam, data, 4);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));
    TWPWordCommands words(text);
    // Every line takes at least one character of the text.
    if (words.Count() > text.size()) __builtin_trap();
    const int32_t n = words.GetNumber();
    if (n < 0) __builtin_trap();
    if (words.GetSymbol().size() > 2) __builtin_trap();
    for (int i = 0; i < words.Count() && i < 16; ++i) {
        const QString name = words.Names(i);
        (void)words.GetValue(name);
        (void)words.GetValueF(name);
    }
    (void)TWPWordCommands::GetSymbolModifier(cparam, &words, false, cparam & 1);
    (void)TWPWordCommands::GetSymbolModifier(cparam, nullptr, true, false);
    return 0;
}
