// The readers of the spell checker's user files: the word list and the
// learning dictionary over any bytes, without a crash or a hang. Every
// word read is UTF-8 text of bounded length, and what is written back
// reads back the same.
#include "platform/spell/spell_rules.h"
#include "platform/spell/word_lists.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kesto::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TUserWordList list = ParseUserWordList(bytes);
    for (const QString& w : list.Words)
        if (w.isEmpty() || w.size() > kMaxSpellWordLength || w.contains(u'\n')) std::abort();
    if (ParseUserWordList(UserWordListBytes(list.Words)).Words != list.Words) std::abort();

    const TCorrectionPairs pairs = ParseLearningDictionary(bytes);
    for (const auto& [word, correction] : pairs.Pairs)
        if (word.isEmpty() || correction.isEmpty() || word.contains(u'\t')) std::abort();
    if (ParseLearningDictionary(LearningDictionaryBytes(pairs.Pairs)).Pairs != pairs.Pairs)
        std::abort();
    return 0;
}
