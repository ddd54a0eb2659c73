/*
 * Builds preview paragraphs from a fixed word list and writes them at the cursor of a document
 * collection. InsertFillerText takes its word choices from the engine's random index table, always
 * from the beginning, and draws fresh random numbers once that table is used up. A guard object
 * holds the caret and selection for the whole insert, so the early return is covered too.
 */
#include "engine/editor/filler_text.h"

#include "engine/document/document_collection.h"
#include "engine/editor/editor_startup.h"
#include "engine/model/paragraph.h"

#include <QRandomGenerator>

#include <array>

namespace verbora {

namespace {

// The size is part of the type: one word too many does not compile, while one too few leaves a
// null pointer at the end that would turn into an empty word.
constexpr std::array<const char*, kFillerWordCount> kFillerWords = {
    "lorem",       "ipsum",      "ed",          "ut",         "perspiciatis", "unde",
    "omnis",       "iste",       "natus",       "error",      "sit",          "voluptatem",
    "accusantium", "doloremque", "laudantium,", "totam",      "rem",          "aperiam,",
    "eaque",       "ipsa",       "quae",        "ab",         "illo",         "inventore",
    "veritatis",   "et",         "quasi",       "architecto", "beatae",       "vitae",
    "dicta",       "sunt",       "explicabo",   "nemo",       "enim",         "ipsam",
    "voluptatem",  "quia",       "voluptas",    "sit",        "aspernatur",   "aut",
    "odit",        "fugit,",     "sed",         "quia",       "consequuntur", "magni",
    "dolores",     "eos",        "qui",         "ratione",    "voluptatem",   "sequi",
    "nesciunt",
};
// Words past the table are picked from its first 54 entries.
constexpr int kFreshWordRange = 54;

// Removes the markers on every exit and puts cursor and selection back.
class CursorRestore {
public:
    explicit CursorRestore(TWPRTFDataCursor* cursor) : FCursor(cursor) {
        FCaret = FCursor->DropMarker();
        FSelStart = FCursor->DropMarkerAtSelStart();
        FSelEnd = FCursor->DropMarkerAtSelEnd();
        FWasVisible = FCursor->HideSelection();
    }
    ~CursorRestore() {
        // Only a selection that was showing is selected again. The caret is placed after that, so
        // its marker decides the final cursor position.
        if (FWasVisible) FCursor->SelectMarker(FSelStart, FSelEnd);
        FCursor->GotoMarker(FCaret);
        FCursor->CollectMarker(FCaret);
    }
    CursorRestore(const CursorRestore&) = delete;
    CursorRestore& operator=(const CursorRestore&) = delete;

private:
    TWPRTFDataCursor* FCursor;
    int32_t FCaret = 0, FSelStart = 0, FSelEnd = 0;
    bool FWasVisible = false;
};

} // namespace

const QString& WPFillerWord(int index) {
    // The words are converted once, on the first call. They and the empty fallback are static
    // because the function returns references to them.
    static const std::array<QString, kFillerWordCount> words = [] {
        std::array<QString, kFillerWordCount> w;
        for (int i = 0; i < kFillerWordCount; ++i)
            w[size_t(i)] = QString::fromLatin1(kFillerWords[size_t(i)]);
        return w;
    }();
    static const QString none;
    return index >= 0 && index < kFillerWordCount ? words[size_t(index)] : none;
}

TParagraph* InsertFillerText(TWPRTFDataCollectionBase* RTFData, const std::vector<int32_t>& Counts,
                             uint32_t CharAttrIndex) {
    if (!RTFData || !RTFData->Cursor()) return nullptr;
    TWPRTFDataCursor* cursor = RTFData->Cursor();
    CursorRestore restore(cursor);
    // Read after the guard has dropped its markers; null means the cursor stands in no paragraph,
    // and the body block is then found or created.
    TParagraph* par = cursor->active_paragraph;
    if (!par) {
        TWPRTFDataBlock* body = RTFData->Find(wpIsBody, wpraOnAllPages, QString(), 0);
        if (!body) body = RTFData->Get(wpIsBody, wpraOnAllPages, QString());
        if (!body) return nullptr;
        par = body->AppendNewPar(false, wpIsSTDPar);
    }
    TParagraph* const first = par;
    const std::vector<int32_t>& table = WPFillerRandomTable();
    // Runs on across the paragraphs of one call. With counts 300 and 300, the first takes 299
    // table entries and the second the remaining 201, then 98 fresh numbers.
    size_t tablePos = 0;
    QString lorem = WPFillerWord(0);
    // lorem is a copy, so the shared word table keeps its lower-case entry.
    lorem[0] = lorem[0].toUpper();
    const QString opening = lorem + QLatin1Char(' ') + WPFillerWord(1) + QLatin1Char(' ');
    for (size_t c = 0; c < Counts.size(); ++c) {
        const int32_t n = Counts[c];
        QString text = opening;
        // Starts at 2 because the opening stands for the first step. For n = 3 and a table
        // starting with 4, k = 2 gives i = 5 and the word at index 4, "perspiciatis"; k = 3 adds
        // another word and the full stop.
        for (int32_t k = 2; k <= n; ++k) {
            const int32_t i =
                tablePos < table.size()
                    ? table[tablePos++] + 1
                    : int32_t(QRandomGenerator::global()->bounded(kFreshWordRange)) + 1;
            if (i < 1 || i > kFillerWordCount)
                text += QLatin1String(kFillerUnknownWord);
            else
                text += WPFillerWord(i - 1) + (k == n ? QLatin1Char('.') : QLatin1Char(' '));
        }
        par->Append(text, CharAttrIndex);
        // Only between counts, so no empty paragraph trails the text. An empty Counts writes no
        // text at all.
        if (c + 1 < Counts.size()) par = par->AppendNewPar();
    }
    return first;
}

} // namespace verbora
