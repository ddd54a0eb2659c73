#pragma once
// The filler text the paragraph and style dialogs preview with: paragraphs
// of words picked from a fixed word table through the random index table
// the editing engine's start-up fills once per run, so that every preview
// shows the same text during a run.
#include <QString>

#include <cstdint>
#include <vector>

namespace verbora {

class TWPRTFDataCollectionBase;
class TParagraph;

inline constexpr int kFillerWordCount = 55;
// The word table, index 0 to 54.
const QString& WPFillerWord(int index);
// Written for a word index outside the table.
inline constexpr char kFillerUnknownWord[] = "mot. ";

// Inserts one filler paragraph per count into the cursor's paragraph (a
// new standard paragraph at the end of the body when the cursor has none),
// with the character attribute index. A count n of 2 or more gives
// "Lorem ipsum" and n - 1 table words, the last followed by "."; a count of
// 1 or less only "Lorem ipsum ". The cursor, the selection and its
// visibility are restored. Returns the first paragraph written to.
TParagraph* InsertFillerText(TWPRTFDataCollectionBase* RTFData, const std::vector<int32_t>& Counts,
                             uint32_t CharAttrIndex);

} // namespace verbora
