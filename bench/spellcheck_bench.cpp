// Spell-check marking over a document of 300 pages (12,000 paragraphs of
// about 12 words) with a handler that answers at once: every word unmarked
// is sent once, so the time grows with the words. Reported: words per
// second and handler calls per pass (equal to the words of the document on
// the first pass, 0 once everything is marked).
#include "bench_app.h"

#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/paragraph.h"

#include "engine/accessories/spell_coupling.h"
#include "engine/model/attr_codes.h"

#include <hunspell.hxx>

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

using namespace verbora;

namespace {

constexpr int kParagraphs = 12000; // 40 a page

// The document, its paint engine and the counting handler in one object. The handler captures
// this, so the object must stay where it was built; TheDocument keeps it as a static.
struct Document {
    Document() {
        VerboraEditingEngineStartup();
        doc.MakeRTFProps();
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        for (int p = 0; p < kParagraphs; ++p) {
            // While the body has no paragraph, FirstPar() supplies the one to fill; after that
            // each pass appends a new one.
            TParagraph* par = body->_FFirstPar() ? body->AppendNewPar(true) : body->FirstPar();
            par->SetText(QStringLiteral("Die Klasse %1 fährt morgen mit dem Bus nach Bremen, "
                                        "wenn das Wetter hält.")
                             .arg(p));
        }
        engine.SetRTFDataOrProps(&doc, nullptr);
        // Stands in for a dictionary: it counts the call and reports words of more than six
        // characters as misspelt, so "Klasse" with six passes. Its cost is tiny, which leaves the
        // time to the engine's own walk and marking.
        engine.OnSpellCheckWord = [this](void*, QString& word, TSpellCheckResult& r,
                                         TWPSpellHyphenPositions&, TParagraph*, int32_t) {
            ++calls;
            if (word.size() > 6) r.insert(spMisSpelled);
        };
    }
    // Removes the marks of every paragraph, so that the next SpellcheckPar pass has to send the
    // words to the handler again.
    void ClearMarks() {
        for (TParagraph* p = body->_FFirstPar(); p; p = p->Next())
            p->SpellMarks.clear();
    }
    TWPRTFDataCollection doc;
    TWPRTFDataBlock* body = nullptr;
    TWPRTFEnginePaint engine;
    int64_t calls = 0;
};

// Built on the first call, outside the timed loops, and shared by both benchmarks below. Marks
// left by one are still there for the other, so each first brings the document into the state it
// needs.
Document& TheDocument() {
    static Document d;
    return d;
}

void BM_SpellcheckUnmarked(benchmark::State& state) {
    Document& d = TheDocument();
    int64_t words = 0;
    for (auto _ : state) {
        // Clearing walks all the paragraphs, so it is kept out of the measured time.
        state.PauseTiming();
        d.ClearMarks();
        d.calls = 0;
        state.ResumeTiming();
        for (TParagraph* p = d.body->_FFirstPar(); p; p = p->Next())
            d.engine.SpellcheckPar(p, false, false);
        // The call count restarts in each pass while words adds up over all of them: calls/pass
        // therefore shows the last pass, and words/s divides the whole sum by the time.
        words += d.calls;
    }
    state.counters["calls/pass"] = double(d.calls);
    state.counters["words/s"] = benchmark::Counter(double(words), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpellcheckUnmarked)->Unit(benchmark::kMillisecond);

void BM_SpellcheckAllMarked(benchmark::State& state) {
    Document& d = TheDocument();
    // An untimed pass marks whatever is still unmarked. The count is reset after it, so only calls
    // made in the timed passes are reported.
    for (TParagraph* p = d.body->_FFirstPar(); p; p = p->Next())
        d.engine.SpellcheckPar(p, false, false);
    d.calls = 0;
    for (auto _ : state)
        for (TParagraph* p = d.body->_FFirstPar(); p; p = p->Next())
            d.engine.SpellcheckPar(p, false, false);
    state.counters["calls/pass"] =
        state.iterations() ? double(d.calls) / double(state.iterations()) : 0;
}
BENCHMARK(BM_SpellcheckAllMarked)->Unit(benchmark::kMillisecond);

// --- the German dictionary --------------------------------------------------
// A document laid out as the school document (2,500 paragraphs of 75 words
// make 300 pages), its words drawn by a fixed seed from 20,000 words of
// de_DE.dic that Hunspell accepts, 2 % misspelt by two swapped letters.

constexpr int kWordsPerParagraph = 75;
constexpr int kDistinctWords = 20000;

// The dictionary's own words (their stems) that it accepts.
QStringList DictionaryWords(Hunspell& hunspell) {
    QStringList out;
    QFile dic("/usr/share/hunspell/de_DE.dic");
    // Without the dictionary file the list stays empty, and the caller has to cope with that.
    if (!dic.open(QIODevice::ReadOnly)) return out;
    dic.readLine(); // the count
    while (!dic.atEnd() && out.size() < kDistinctWords) {
        const QString line = QString::fromUtf8(dic.readLine()).trimmed();
        // What follows the slash are affix flags, so a line "Haus/EPS" gives "Haus"; a line
        // without a slash is taken whole.
        const QString stem = line.section(u'/', 0, 0);
        if (stem.size() < 2 || !stem[0].isLetter() || line.startsWith(u'#')) continue;
        // A stem can be listed only for building other forms and be refused as a word of its own,
        // so each one is tried before it is taken.
        if (hunspell.spell(stem.toStdString())) out << stem;
    }
    return out;
}

struct GermanDocument {
    explicit GermanDocument(int paragraphs)
        : hunspell("/usr/share/hunspell/de_DE.aff", "/usr/share/hunspell/de_DE.dic") {
        // BENCHMARK_MAIN creates no QApplication, so one is ensured before the editor is built.
        bench::EnsureApplication<QApplication>();
        const QStringList words = DictionaryWords(hunspell);
        uint32_t seed = 12345;
        auto next = [&seed] {
            // A linear congruential generator that wraps at 32 bits. The low eight bits, which
            // repeat soonest, are dropped, leaving 0 to 16777215. The first draw is 13884438,
            // which picks index 4438 of 20,000 words.
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFFFF;
        };
        edit = std::make_unique<TWPCustomRtfEdit>();
        TWPRTFDataBlock* body = edit->Memo()->Body();
        for (int p = 0; p < paragraphs; ++p) {
            QStringList par;
            for (int w = 0; w < kWordsPerParagraph; ++w) {
                // With an empty list the divisor becomes 1 instead of 0, and value() returns an
                // empty string for the missing index.
                QString word =
                    words.value(int(next() % uint32_t(std::max<qsizetype>(1, words.size()))));
                // The draw comes before the length test, so every word uses two draws whatever its
                // length. "Haus" becomes "Huas"; two equal letters leave the word as it was.
                if (next() % 100 < 2 && word.size() >= 3) std::swap(word[1], word[2]);
                par << word;
            }
            TParagraph* t =
                body->_FFirstPar() && p > 0 ? body->AppendNewPar(true) : body->FirstPar();
            t->SetText(par.join(u' '));
            // The words are kept beside the editor so that the baseline checks the same ones,
            // swapped letters included.
            texts.push_back(par);
        }
    }
    Hunspell hunspell;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    std::vector<QStringList> texts;
};

// 1,250 paragraphs are the first 150 pages of the 2,500 (the same seed).
GermanDocument& German(int paragraphs) {
    static std::map<int, std::unique_ptr<GermanDocument>> documents;
    // A size not seen before gets a null entry, which the next line fills. Documents stay until
    // the program ends, so the benchmarks of one size share an editor and the marks in it.
    auto& d = documents[paragraphs];
    if (!d) d = std::make_unique<GermanDocument>(paragraphs);
    return *d;
}

// The baseline: the same words through Hunspell::spell in a loop.
void BM_HunspellAlone(benchmark::State& state) {
    const int paragraphs = int(state.range(0));
    GermanDocument& d = German(paragraphs);
    int64_t misspelt = 0;
    for (auto _ : state) {
        // Restarted in each pass, so the counter gives the misspelt words of one pass and not
        // their sum.
        misspelt = 0;
        for (int p = 0; p < paragraphs; ++p)
            for (const QString& w : d.texts[size_t(p)])
                if (!d.hunspell.spell(w.toStdString())) ++misspelt;
    }
    state.counters["misspelt"] = double(misspelt);
    // 1,250 paragraphs make 93,750 words a pass; times the iterations and divided by the time,
    // that is the rate.
    state.counters["words/s"] =
        benchmark::Counter(double(paragraphs) * kWordsPerParagraph * double(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HunspellAlone)->Arg(1250)->Arg(2500)->Unit(benchmark::kMillisecond);

// CheckAgain of a linked editor with the real engine.
void BM_CheckAgainHunspell(benchmark::State& state) {
    GermanDocument& d = German(int(state.range(0)));
    // Declared before the coupling that is given its address, so it is destroyed after it.
    kesto::platform::TAddictSpell spell;
    TWPTAddict coupling;
    coupling.SetAddictSpell(&spell);
    coupling.AddLiveControl(d.edit.get());
    for (auto _ : state)
        coupling.Instance(0)->CheckAgain();
    int64_t marked = 0;
    // Counts runs of flagged characters, not characters: a run starts where the flag is set and
    // the character before lacks it. Flags 0110111 count as two words. This walk is outside the
    // timed loop.
    for (TParagraph* p = d.edit->FirstPar(); p; p = p->globalnext())
        for (int i = 0; i < p->CharCount; ++i)
            if ((p->SpellMarks.At(i) & WPCharFlagMisspelled) &&
                (i == 0 || !(p->SpellMarks.At(i - 1) & WPCharFlagMisspelled)))
                ++marked;
    state.counters["marked words"] = double(marked);
    // The editor lives on in the shared document while the coupling ends with this function, so
    // the link is taken off first.
    coupling.RemoveLiveControl(d.edit.get());
}
BENCHMARK(BM_CheckAgainHunspell)->Arg(1250)->Arg(2500)->Unit(benchmark::kMillisecond);

// "Ignore all" and "add" mark every whole-word occurrence of a word.
void BM_MarkWordInText(benchmark::State& state) {
    GermanDocument& d = German(int(state.range(0)));
    // The document's first word, the same for both sizes because they share the seed; value()
    // gives an empty string if there is none.
    const QString word = d.texts[0].value(0);
    for (auto _ : state)
        MarkWordInText(d.edit.get(), word, true);
    state.counters["paragraphs"] = double(state.range(0));
}
BENCHMARK(BM_MarkWordInText)->Arg(1250)->Arg(2500)->Unit(benchmark::kMillisecond);

// The check dialog's walk with a stand-in that answers "Ignorieren".
class IgnoringSpell : public kesto::platform::TAddictSpell {
public:
    int Asked = 0;

protected:
    kesto::platform::TSpellAnswer AskUser(const kesto::platform::TSpellQuestion&,
                                          kesto::platform::TControlParser2&) override {
        // Answers in place of the user, so the walk runs unattended, and counts how often it was
        // asked.
        ++Asked;
        return {kesto::platform::TSpellDialogAction::Ignore, {}};
    }
};

void BM_CheckDialogWalk(benchmark::State& state) {
    GermanDocument& d = German(int(state.range(0)));
    IgnoringSpell spell;
    spell.EndMessage = kesto::platform::emNever;
    for (auto _ : state) {
        // Reset in each pass, so the counter shows the questions of the last pass alone.
        spell.Asked = 0;
        CheckEditorSpelling(&spell, d.edit.get(), kesto::platform::ctAll);
    }
    state.counters["asked"] = double(spell.Asked);
}
BENCHMARK(BM_CheckDialogWalk)->Arg(1250)->Arg(2500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
