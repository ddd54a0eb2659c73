/*
 * Decides whether a word is spelled right, suggests others, and walks a control's text, asking in
 * a dialog about the words it reports. Loading only finds the dictionary's files and may start a
 * read on another thread; the first real lookup waits for it. A word passes the fixed rules, then
 * the ignored words, then Hunspell, with one cache for the final answers and one for the
 * dictionary's. Whatever changes options or words has to drop cached answers. The text walk uses
 * the same lookups and reaches the control only through the parser interface.
 */
#include "platform/spell/spell_engine.h"

#include "platform/ini_file.h"
#include "platform/spell/settings_dialog.h"
#include "platform/spell/spell_rules.h"
#include "platform/spell/word_lists.h"
#include "platform/widgets/message_box.h"

#include <hunspell.hxx>

#include <climits>
#include <mutex>
#include <thread>

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace kesto::platform {

namespace {

const QString kGerman = QStringLiteral("de_DE");
const QString kOptionsSection = QStringLiteral("Optionen");
const QString kNotFound = QStringLiteral("Nicht im Wörterbuch:");
const QString kRepeated = QStringLiteral("Doppeltes Wort:");
const QString kDoubleCapital = QStringLiteral("Großbuchstaben am Wortanfang:");
const QString kDone = QStringLiteral("Die Rechtschreibprüfung ist abgeschlossen.");
const QString kMissing = QStringLiteral("Das Wörterbuch „%1“ wurde nicht gefunden. Gesucht in: %2");
const QString kUnreadable = QStringLiteral(
    "Die Wörterliste „%1“ kann nicht gelesen werden. Sie bleibt unverändert; neue Wörter "
    "gelten nur bis zum Programmende.");
const QString kNotWritten = QStringLiteral("Die Wörterliste „%1“ konnte nicht geschrieben werden.");

// The cache is a speed-up only; a run over a huge text must not grow it
// without end.
constexpr int kMaxCache = 200000;

// Ties an option to its key in the INI file. Loading and saving share the table, so a renamed key
// loses the stored setting and the option falls back to its default.
struct OptionKey {
    TSpellOption Option;
    const char* Key;
};
constexpr OptionKey kOptionKeys[] = {
    {soLiveSpelling, "LiveSpelling"}, {soLiveCorrect, "LiveCorrect"},
    {soUpcase, "IgnoreUpperCase"},    {soNumbers, "IgnoreNumbers"},
    {soHTML, "IgnoreHTML"},           {soInternet, "IgnoreInternet"},
    {soQuoted, "IgnoreQuoted"},       {soAbbreviations, "IgnoreAbbreviations"},
    {soPrimaryOnly, "PrimaryOnly"},   {soRepeated, "ReportRepeated"},
    {soDUalCaps, "ReportDoubleCaps"},
};

// Marks count as part of a word, so an accent stored after its letter ("u" and U+0308) does not
// cut the word in two.
bool IsWordChar(char16_t c) {
    const QChar q(c);
    return q.isLetterOrNumber() || q.isMark();
}

// Characters that belong to a word only between two word characters: "E-Mail" is one word, but the
// hyphen of "Haus- und" is not part of "Haus".
bool IsInnerChar(char16_t c) {
    return c == u'-' || c == u'\'' || c == 0x2019;
}

using DictionaryLoad = std::future<std::unique_ptr<Hunspell>>;

// `base` is the files' path without ".aff" and ".dic".
std::unique_ptr<Hunspell> ReadDictionary(const QByteArray& base) {
    return std::make_unique<Hunspell>((base + ".aff").constData(), (base + ".dic").constData());
}

// The name is encoded before the thread starts, and the thread owns the bytes. The destructor of
// such a future waits for the read to end, so a read no longer wanted goes to FreeInBackground
// instead of being dropped.
DictionaryLoad StartReading(const QString& base) {
    return std::async(std::launch::async,
                      [base = QFile::encodeName(base)] { return ReadDictionary(base); });
}

// A dictionary is some hundred thousand heap blocks: giving them back takes
// about as long as reading them. Nobody waits for it: closing a window or
// ending the program goes on while a thread of its own frees them (and
// first waits for a read still under way). Hunspell keeps nothing in
// statics, so the program may end while the thread is at work.
void FreeInBackground(std::unique_ptr<Hunspell> dictionary, DictionaryLoad loading) {
    // With nothing to free, no thread is started; callers may pass empty handles.
    if (!dictionary && !loading.valid()) return;
    std::thread([dictionary = std::move(dictionary), loading = std::move(loading)]() mutable {
        // get() waits for the read; the dictionary it returns is freed at once, as nobody keeps
        // it.
        if (loading.valid()) loading.get();
        dictionary.reset();
    }).detach();
}

// The .dic file of the configuration's main dictionary in the first folder
// that holds both of its files; empty when none does.
QString FindDictionaryFile(const TKtSpellConfig& config) {
    // Only the first name of the list is used; an empty list means German.
    const QString name = config.MainDictionaries.value(0, kGerman);
    for (const QString& folder : config.DictionaryFolders) {
        // Cleaning the path merges the doubled slash of a folder that ends in one:
        // "/usr/share/hunspell/" gives "/usr/share/hunspell/de_DE". The read-ahead slot compares
        // these paths as plain strings, so both sides have to build them here.
        const QString base = QDir::cleanPath(folder + u'/' + name);
        if (QFileInfo(base + ".aff").isFile() && QFileInfo(base + ".dic").isFile())
            return base + ".dic";
    }
    return {};
}

// The one read started ahead of the engine that will want it. Never
// destroyed: the read may still run while the program ends.
struct ReadAheadSlot {
    // Guards the two fields below, which belong together: the file name says which dictionary the
    // future will give.
    std::mutex Lock;
    QString DictionaryFile;
    DictionaryLoad Loading;
};

ReadAheadSlot& TheReadAhead() {
    // Made on the first call. As an ordinary static object its future would be destroyed at exit
    // and hold up the end of the program until the read was done.
    static auto* slot = new ReadAheadSlot;
    return *slot;
}

// The next engine made takes the read when it wants that file; any other
// read is given back, so that an unused one does not stay for the run.
DictionaryLoad TakeReadAhead(const QString& dictionaryFile) {
    ReadAheadSlot& slot = TheReadAhead();
    const std::lock_guard<std::mutex> guard(slot.Lock);
    // The slot is emptied whether the read fits or not; a moved-from future is no longer valid,
    // which ReadAhead tests for.
    DictionaryLoad loading = std::move(slot.Loading);
    // Without the first test, an engine that found no dictionary would match an empty slot.
    const bool wanted = !dictionaryFile.isEmpty() && slot.DictionaryFile == dictionaryFile;
    slot.DictionaryFile.clear();
    if (wanted) return loading;
    FreeInBackground(nullptr, std::move(loading));
    return {};
}

} // namespace

void TAddictSpell::ReadAhead(const TKtSpellConfig& config) {
    // Without live spelling the dictionary may not be needed at all, so nothing is read in
    // advance.
    if (!OptionsOf(config).contains(soLiveSpelling)) return;
    const QString file = FindDictionaryFile(config);
    if (file.isEmpty()) return;
    ReadAheadSlot& slot = TheReadAhead();
    const std::lock_guard<std::mutex> guard(slot.Lock);
    // The same file is already being read: a second call keeps that read.
    if (slot.DictionaryFile == file && slot.Loading.valid()) return;
    // Assigning over a read still under way would wait for it here, with the lock held.
    FreeInBackground(nullptr, std::move(slot.Loading));
    slot.DictionaryFile = file;
    slot.Loading = StartReading(file.chopped(4)); // ".dic"
}

// Names no configuration file, learning dictionary or user list. An engine made with it runs on
// the default options and keeps added words and changed options in memory only.
TKtSpellConfig TAddictSpell::SystemConfig() {
    TKtSpellConfig c;
    c.DictionaryFolders = {kSystemDictionaryFolder};
    c.MainDictionaries = {kGerman};
    return c;
}

TAddictSpell::TAddictSpell(QObject* parent) : TAddictSpell(SystemConfig(), parent) {}

TAddictSpell::TAddictSpell(const TKtSpellConfig& config, QObject* parent)
    : QObject(parent), FConfig(config) {
    Load();
}

TAddictSpell::~TAddictSpell() {
    // The dialog is made without a parent, so no one else deletes it if the engine goes during a
    // check.
    if (FDialog) delete FDialog.data();
    FreeInBackground(std::move(FHunspell), std::move(FLoading));
}

// Everything read from files is replaced, while the words ignored with IgnoreAll and the listeners
// stay. The listeners are told last, when the new state is complete.
void TAddictSpell::SetConfig(const TKtSpellConfig& config) {
    FConfig = config;
    Load();
    FireConfigurationChanged();
}

// All options of the key table except soPrimaryOnly, so the user's own words count unless that is
// switched on.
TSpellOptions TAddictSpell::DefaultOptions() {
    return {soLiveSpelling, soLiveCorrect, soUpcase,        soNumbers,  soHTML,
            soInternet,     soQuoted,      soAbbreviations, soRepeated, soDUalCaps};
}

void TAddictSpell::Load() {
    // The old dictionary, or the read that would have given it, is handed over first; both members
    // are empty afterwards and can be filled anew.
    FreeInBackground(std::move(FHunspell), std::move(FLoading));
    FDictionaryFile.clear();
    FMissing.clear();
    ClearCache();
    FUserWords.clear();
    FPairs.clear();
    FUserListFile.clear();
    // A missing file leaves its list writable, so the first save creates it. Only a file that
    // could not be read in full blocks writing.
    FUserListWritable = FLearningWritable = true;
    // Has to come before the dictionary: live spelling decides whether a read starts now.
    LoadOptions();

    // The dictionary's files are found now; Dictionary() reads them, or
    // takes what a read started earlier gives.
    FDictionaryFile = FindDictionaryFile(FConfig);
    // Called even when no file was found, so that a read meant for another dictionary is given
    // back.
    FLoading = TakeReadAhead(FDictionaryFile);
    // A missing dictionary is only noted here; the message comes when a check is asked for. With
    // live spelling off, no new read starts and Dictionary() reads on first use.
    if (FDictionaryFile.isEmpty())
        FMissing = FConfig.MainDictionaries.value(0, kGerman);
    else if (!FLoading.valid() && FOptions.contains(soLiveSpelling))
        FLoading = StartReading(FDictionaryFile.chopped(4)); // ".dic"

    // The user's list: a bare name lives beside the learning dictionary.
    if (!FConfig.CustomDictionaries.isEmpty()) {
        const QString list = FConfig.CustomDictionaries.first();
        const QString folder = QFileInfo(FConfig.LearningDictionary).absolutePath();
        // With the learning dictionary "/a/b/learn.txt", the list "own.txt" becomes
        // "/a/b/own.txt". An absolute name, or any name when there is no learning dictionary, is
        // used as it stands.
        FUserListFile = QFileInfo(list).isAbsolute() || FConfig.LearningDictionary.isEmpty()
                            ? list
                            : folder + u'/' + list;
        QByteArray bytes;
        switch (LoadWordFile(FUserListFile, bytes)) {
        case WordFileLoad::Missing:
            break;
        case WordFileLoad::Unreadable:
            // The words still work in memory, but SaveUserWords will refuse to overwrite the file.
            FUserListWritable = false;
            ShowErrorMessage(kUnreadable.arg(FUserListFile));
            break;
        case WordFileLoad::Ok: {
            TUserWordList words = ParseUserWordList(bytes);
            // The lines that could be read count, even if others were skipped.
            FUserWords = words.Words;
            // Writing it back would drop the lines we could not read.
            if (words.SkippedLines > 0) FUserListWritable = false;
            break;
        }
        }
    }
    // The correction pairs follow the same rules with a flag of their own, so trouble with one
    // file does not stop the other from being saved.
    if (!FConfig.LearningDictionary.isEmpty()) {
        QByteArray bytes;
        switch (LoadWordFile(FConfig.LearningDictionary, bytes)) {
        case WordFileLoad::Missing:
            break;
        case WordFileLoad::Unreadable:
            FLearningWritable = false;
            ShowErrorMessage(kUnreadable.arg(FConfig.LearningDictionary));
            break;
        case WordFileLoad::Ok: {
            TCorrectionPairs pairs = ParseLearningDictionary(bytes);
            FPairs = std::move(pairs.Pairs);
            if (pairs.SkippedLines > 0) FLearningWritable = false;
            break;
        }
        }
    }
}

// Gives the dictionary, reading it or waiting for the running read on the first call; later calls
// return at once. Null when there is none, which callers have to test even after HasDictionary(),
// because the files may have gone in between.
Hunspell* TAddictSpell::Dictionary() {
    if (FHunspell || FDictionaryFile.isEmpty()) return FHunspell.get();
    const QString base = FDictionaryFile.chopped(4); // ".dic"
    // Files gone since they were found (a package updated meanwhile) are
    // a missing dictionary: Hunspell would read them as empty and mark
    // every word. A read started earlier is not used then either: it may
    // have found them half gone.
    if (!QFileInfo(base + ".aff").isFile() || !QFileInfo(FDictionaryFile).isFile()) {
        FMissing = FConfig.MainDictionaries.value(0, kGerman);
        // With the name cleared, later calls return null at the top without looking at the disk
        // again.
        FDictionaryFile.clear();
        FreeInBackground(nullptr, std::move(FLoading));
        return nullptr;
    }
    // get() waits if need be and leaves the future invalid, so from here on FHunspell alone holds
    // the dictionary. Without a started read, the files are read on this thread.
    FHunspell = FLoading.valid() ? FLoading.get() : ReadDictionary(QFile::encodeName(base));
    const QString encoding = QString::fromStdString(FHunspell->get_dict_encoding());
    // Decides how DictionaryKnows encodes a word and whether Suggest asks Hunspell at all.
    FUtf8 = encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    // The user's words as they stand now: what was added, removed or
    // switched off before is in the list and the options already.
    if (!FOptions.contains(soPrimaryOnly))
        for (const QString& w : FUserWords)
            FHunspell->add(w.toStdString());
    return FHunspell.get();
}

void TAddictSpell::LoadOptions() {
    FOptions = OptionsOf(FConfig);
}

// Three layers, the later one winning: the defaults, the configuration's LiveSpelling, then the
// INI file. With LiveSpelling false but the file's key true, live spelling is on.
TSpellOptions TAddictSpell::OptionsOf(const TKtSpellConfig& config) {
    TSpellOptions options = DefaultOptions();
    if (!config.LiveSpelling) options.erase(soLiveSpelling);
    if (config.ConfigFile.isEmpty()) return options;
    IniFile ini(config.ConfigFile);
    if (ini.Load() != IniLoadResult::Ok) return options;
    for (const OptionKey& k : kOptionKeys) {
        const QString key = QString::fromLatin1(k.Key);
        // A key the file lacks keeps the value so far, so a file written before an option existed
        // still works.
        if (!ini.ValueExists(kOptionsSection, key)) continue;
        if (ini.ReadBool(kOptionsSection, key, false))
            options.insert(k.Option);
        else
            options.erase(k.Option);
    }
    return options;
}

bool TAddictSpell::SaveOptions() const {
    if (FConfig.ConfigFile.isEmpty()) return false;
    IniFile ini(FConfig.ConfigFile);
    // Keep what else the file holds; a file we cannot read is not replaced.
    if (ini.Load() == IniLoadResult::Unreadable) return false;
    for (const OptionKey& k : kOptionKeys)
        ini.WriteBool(kOptionsSection, QString::fromLatin1(k.Key), FOptions.contains(k.Option));
    // The folder may not exist yet when options are saved for the first time.
    QDir().mkpath(QFileInfo(FConfig.ConfigFile).absolutePath());
    return ini.Save();
}

QString TAddictSpell::MissingDictionaryMessage() const {
    // Both arguments go in with one call, so a "%1" inside a folder name is not taken for a
    // placeholder.
    if (!FMissing.isEmpty() || !HasDictionary())
        return kMissing.arg(FMissing.isEmpty() ? kGerman : FMissing,
                            FConfig.DictionaryFolders.join(QStringLiteral(", ")));
    return {};
}

// Asks the dictionary alone, without rules or ignored words. When it cannot be asked, the answer
// is true, so that a missing dictionary does not mark every word.
bool TAddictSpell::DictionaryKnows(const QString& word) {
    if (!HasDictionary()) return true;
    // The cache comes first, so a word already looked up needs neither encoding nor Hunspell.
    if (auto it = FCache.find(word); it != FCache.end()) return it->second;
    Hunspell* dictionary = Dictionary();
    if (!dictionary) return true;
    std::string bytes;
    if (FUtf8) {
        bytes = word.toStdString();
    } else {
        QStringEncoder encode(dictionary->get_dict_encoding().c_str());
        // Qt does not know the dictionary's encoding: accept the word rather than report all of
        // them.
        if (!encode.isValid()) return true;
        const QByteArray b = encode(word);
        // A character the dictionary's code page lacks: no word it knows.
        if (encode.hasError()) return false;
        bytes = b.toStdString();
    }
    // Counts real lookups only; an answer from the cache does not add to it.
    ++FDictionaryCalls;
    const bool known = dictionary->spell(bytes);
    // At the limit the whole cache is dropped and fills again, which costs only repeated lookups.
    if (FCache.size() >= size_t(kMaxCache)) FCache.clear();
    FCache.insert_or_assign(word, known);
    return known;
}

// The full answer for a word as it stands in the text. An empty or overlong word is accepted
// unseen. Answers are kept under the word as written, while the dictionary's cache uses the
// cleaned form, so two ways of writing a word share one lookup.
bool TAddictSpell::WordAcceptable(const QString& word) {
    if (word.isEmpty() || word.size() > kMaxSpellWordLength) return true;
    if (auto it = FAnswers.find(word); it != FAnswers.end()) return it->second;
    // The word as the dictionary spells it: soft hyphens are no letters,
    // and an accent typed or pasted after its letter ("u" and U+0308) is
    // the letter with the accent ("ü").
    QString form = word;
    // "Zei", U+00AD, "tung" becomes "Zeitung".
    form.remove(QChar(0x00AD));
    form = form.normalized(QString::NormalizationForm_C);
    bool acceptable = false;
    // The rules may settle the word by themselves; only Check goes on to the ignored words and
    // then the dictionary.
    switch (ApplyWordRules(form, FOptions)) {
    case TWordRule::Accept:
        acceptable = true;
        break;
    case TWordRule::Report:
        break;
    case TWordRule::Check:
        acceptable = IsIgnored(form) || DictionaryKnows(form);
        break;
    }
    if (FAnswers.size() >= size_t(kMaxCache)) FAnswers.clear();
    FAnswers.emplace(word, acceptable);
    return acceptable;
}

// For a word with a full stop behind it in the text: for "usw" it asks about "usw.". The length
// test is >= because the dot adds a character.
bool TAddictSpell::KnownWithFullStop(const QString& word) {
    if (word.isEmpty() || word.size() >= kMaxSpellWordLength || !HasLetter(word)) return false;
    const QString dotted = word + QLatin1Char('.');
    // HasDictionary() is needed here: without a dictionary DictionaryKnows says true, and any word
    // before a full stop would pass.
    return IsIgnored(dotted) || (HasDictionary() && DictionaryKnows(dotted));
}

QStringList TAddictSpell::Suggest(const QString& word) {
    QStringList out;
    if (!HasDictionary() || word.isEmpty() || word.size() > kMaxSpellWordLength) return out;
    Hunspell* dictionary = Dictionary();
    if (!dictionary) return out;
    // The word with its capitals put right comes first in the list, but only if the dictionary
    // knows it.
    if (FOptions.contains(soDUalCaps) && HasDoubleCapital(word)) {
        const QString fixed = FixDoubleCapital(word);
        if (DictionaryKnows(fixed)) out << fixed;
    }
    // The word goes to Hunspell as UTF-8, so for a dictionary in another encoding the list ends
    // with the form above.
    if (!FUtf8) return out;
    for (const std::string& s : dictionary->suggest(word.toStdString())) {
        const QString q = QString::fromStdString(s);
        if (!out.contains(q)) out << q;
    }
    return out;
}

// Compares exactly, capitals included, and takes the first match. `correction` is left untouched
// when there is none.
bool TAddictSpell::WordHasCorrection(const QString& word, QString& correction) const {
    for (const auto& [w, c] : FPairs)
        if (w == word) {
            correction = c;
            return true;
        }
    return false;
}

void TAddictSpell::IgnoreAll(const QString& word) {
    if (word.isEmpty()) return;
    // Kept in lower case, so ignoring "Foo" also covers "FOO" and "foo". Only the final answers
    // are dropped: what the dictionary itself knows has not changed.
    FIgnored.insert(word.toLower());
    FAnswers.clear();
}

bool TAddictSpell::IsIgnored(const QString& word) const {
    return !FIgnored.empty() && FIgnored.count(word.toLower()) > 0;
}

// False means the list is not on disk; the words in memory stay in force either way.
bool TAddictSpell::SaveUserWords() {
    if (FUserListFile.isEmpty() || !FUserListWritable) return false;
    if (!SaveWordFile(FUserListFile, UserWordListBytes(FUserWords))) {
        ShowErrorMessage(kNotWritten.arg(FUserListFile));
        return false;
    }
    return true;
}

// The word counts at once, even when false comes back because the list could not be saved.
bool TAddictSpell::AddToUserDictionary(const QString& word) {
    if (word.isEmpty() || word.size() > kMaxSpellWordLength || word.contains(u'\n')) return false;
    if (!FUserWords.contains(word)) FUserWords << word;
    // With no dictionary loaded yet nothing is lost: Dictionary() adds the whole list when it
    // reads one.
    if (FHunspell && !FOptions.contains(soPrimaryOnly)) FHunspell->add(word.toStdString());
    // Other spellings of the word may change with it (all capitals).
    ClearCache();
    return SaveUserWords();
}

bool TAddictSpell::SetUserWords(const QStringList& words) {
    // Takes the dropped words out of the loaded dictionary; this needs the old list, so it runs
    // before the list is cleared.
    if (FHunspell)
        for (const QString& w : FUserWords)
            if (!words.contains(w)) FHunspell->remove(w.toStdString());
    FUserWords.clear();
    // Empty words, overlong ones and duplicates are left out; the order of the rest is kept.
    for (const QString& w : words)
        if (!w.isEmpty() && w.size() <= kMaxSpellWordLength && !FUserWords.contains(w))
            FUserWords << w;
    if (FHunspell && !FOptions.contains(soPrimaryOnly))
        for (const QString& w : FUserWords)
            FHunspell->add(w.toStdString());
    ClearCache();
    return SaveUserWords();
}

// A word has one correction: a second call replaces it. The pair is in force at once, also when
// false is returned because the file is not named, not writable or not saved.
bool TAddictSpell::AddAutoCorrection(const QString& word, const QString& correction) {
    if (word.isEmpty() || correction.isEmpty() || word.size() > kMaxSpellWordLength ||
        correction.size() > kMaxSpellWordLength)
        return false;
    bool found = false;
    for (auto& p : FPairs)
        if (p.first == word) {
            p.second = correction;
            found = true;
        }
    if (!found) FPairs.emplace_back(word, correction);
    if (FConfig.LearningDictionary.isEmpty() || !FLearningWritable) return false;
    if (!SaveWordFile(FConfig.LearningDictionary, LearningDictionaryBytes(FPairs))) {
        ShowErrorMessage(kNotWritten.arg(FConfig.LearningDictionary));
        return false;
    }
    return true;
}

void TAddictSpell::SetConfigurationOptions(TSpellOptions options) {
    // Compared before FOptions is overwritten, since the old value is gone after that.
    const bool primaryChanged = options.contains(soPrimaryOnly) != FOptions.contains(soPrimaryOnly);
    FOptions = options;
    // The user's words leave or enter the loaded dictionary with this option. If none is loaded
    // yet, Dictionary() looks at the option itself.
    if (primaryChanged && FHunspell)
        for (const QString& w : FUserWords) {
            if (options.contains(soPrimaryOnly))
                FHunspell->remove(w.toStdString());
            else
                FHunspell->add(w.toStdString());
        }
    ClearCache();
    SaveOptions();
    // Comes last, so that a listener asking about words gets answers under the new options.
    FireConfigurationChanged();
}

namespace {
// One listener for each key: registering again under the same key replaces the function and keeps
// its place in the order.
template <class L> void SetListener(L& list, const void* key, TAddictSpell::TListener f) {
    for (auto& [k, l] : list)
        if (k == key) {
            l = std::move(f);
            return;
        }
    list.emplace_back(key, std::move(f));
}
template <class L> void RemoveListener(L& list, const void* key) {
    std::erase_if(list, [key](const auto& e) { return e.first == key; });
}
} // namespace

void TAddictSpell::AddConfigurationChanged(const void* key, TListener listener) {
    SetListener(FConfigChanged, key, std::move(listener));
}
void TAddictSpell::RemoveConfigurationChanged(const void* key) {
    RemoveListener(FConfigChanged, key);
}
void TAddictSpell::AddCustomIgnore(const void* key, TListener listener) {
    SetListener(FCustomIgnore, key, std::move(listener));
}
void TAddictSpell::RemoveCustomIgnore(const void* key) {
    RemoveListener(FCustomIgnore, key);
}

void TAddictSpell::FireConfigurationChanged() {
    // A listener may take itself off the list.
    const auto listeners = FConfigChanged;
    for (const auto& [key, f] : listeners)
        if (f) f(this);
}

// Rules are tried in the order added and last until the next CheckParser, which clears them. They
// are meant to be added from a custom-ignore listener, called right after that.
void TAddictSpell::AddIgnore(std::unique_ptr<TParserIgnoreBase> rule) {
    if (rule) FIgnores.push_back(std::move(rule));
}

TSpellAnswer TAddictSpell::AskUser(const TSpellQuestion& asked, TControlParser2& parser) {
    // Suggestions cost the dictionary far more than checking: only for a
    // question a person sees.
    TSpellQuestion question = asked;
    if (!question.Repeated && question.Suggestions.isEmpty())
        question.Suggestions = Suggest(question.Word);
    // One dialog serves the whole check, so it is placed once and stays where the user moves it.
    if (!FDialog) {
        FDialog = new TSpellCheckDialog(nullptr);
        FDialog->setWindowModality(Qt::ApplicationModal);
        // The control going ends the check.
        if (QWidget* control = parser.GetControl())
            QObject::connect(control, &QObject::destroyed, FDialog.data(),
                             [d = FDialog.data()] { d->reject(); });
        // The size has to be settled before the placing, which centres with the width and height.
        FDialog->adjustSize();
        if (DialogInitialPos == ipUnderSelection) {
            // The word in question is already selected, so the dialog opens just below it and does
            // not cover it.
            const QRect sel = parser.GetSelectionScreenPosition();
            if (!sel.isEmpty()) FDialog->move(sel.left(), sel.bottom() + 8);
        } else {
            const QRect ctl = parser.GetControlScreenPosition();
            if (!ctl.isEmpty())
                FDialog->move(ctl.center() - QPoint(FDialog->width() / 2, FDialog->height() / 2));
        }
    }
    return FDialog->Ask(question);
}

// Walks the text word by word and asks about each one that is not acceptable. It relies on the
// position standing directly behind a word once it is read, as SelectWord counts back from there,
// and on each answer but Cancel moving the position behind the selection again; otherwise the same
// word would be read once more.
void TAddictSpell::CheckParser(TControlParser2& parser, TCheckType checkType) {
    if (!HasDictionary()) {
        ShowErrorMessage(MissingDictionaryMessage());
        return;
    }
    // The rules are built anew for each check: the listeners below add theirs with AddIgnore.
    FIgnores.clear();
    {
        const auto listeners = FCustomIgnore;
        for (const auto& [key, f] : listeners)
            if (f) f(this);
    }
    int selStart = 0, selEnd = 0, y0 = 0, y1 = 0;
    parser.GetSelectionPosition(selStart, y0, selEnd, y1);
    int cursor = 0;
    parser.GetCursorPosition(cursor, y0);
    // The walks: a start and an end limit (-1: the text's end).
    struct Range {
        int From, To;
    };
    std::vector<Range> ranges;
    switch (checkType) {
    case ctAll:
        ranges.push_back({0, -1});
        break;
    // Starts at the selection and goes on to the end of the text.
    case ctSelected:
        ranges.push_back({selStart, -1});
        break;
    case ctCurrent:
        ranges.push_back({cursor, -1});
        break;
    case ctSmart:
        // A selection is checked by itself. Otherwise the walk goes from the cursor to the end and
        // then from the start up to the cursor: at 40, {40, -1} and {0, 40}. Changes in the first
        // walk lie behind the cursor, so the second limit still holds.
        if (selEnd > selStart)
            ranges.push_back({selStart, selEnd});
        else {
            ranges.push_back({cursor, -1});
            if (cursor > 0) ranges.push_back({0, cursor});
        }
        break;
    }

    // Replacements chosen with ChangeAll; they hold for both walks but end with this check.
    std::vector<std::pair<QString, QString>> changeAll;
    bool cancelled = false;
    for (const Range& range : ranges) {
        if (cancelled || !parser.GetControl()) break;
        parser.SetPosition(range.From, 0, ptCurrent);
        parser.SetPosition(range.To < 0 ? INT_MAX : range.To, 0, ptEnd);
        QString previous;
        int gap = 0; // characters between the previous word and this one
        // True while only blanks have followed the previous word. A comma clears it, so "sehr,
        // sehr" is no repetition.
        bool blanksOnly = false;
        // The text ended while a word was being read; that word is still checked before the loop
        // stops.
        bool atEnd = false;
        while (!atEnd && !cancelled && parser.GetControl()) {
            char16_t c = parser.GetChar();
            bool skipped = false;
            // The first rule that moves the position wins, and the loop starts over from there. A
            // rule that returned true without moving would keep the walk on the same spot.
            for (const auto& rule : FIgnores)
                if (rule->NeededBeforeCheck() && rule->ExecuteIgnore(c, parser)) {
                    skipped = true;
                    break;
                }
            if (skipped) {
                // Words on either side of skipped text are not a repetition.
                previous.clear();
                continue;
            }
            if (!IsWordChar(c)) {
                if (c == u' ') {
                    ++gap;
                } else {
                    blanksOnly = false;
                    previous.clear();
                }
                if (!parser.MoveNext()) break;
                continue;
            }
            // Read the word; the position ends behind it.
            QString word;
            for (;;) {
                word.append(QChar(c));
                if (!parser.MoveNext()) {
                    atEnd = true;
                    break;
                }
                c = parser.GetChar();
                if (IsWordChar(c)) continue;
                if (IsInnerChar(c)) {
                    if (!parser.MoveNext()) {
                        atEnd = true;
                        break;
                    }
                    // One character of look-ahead decides whether the hyphen or apostrophe is
                    // inside the word.
                    const char16_t next = parser.GetChar();
                    if (IsWordChar(next)) {
                        word.append(QChar(c));
                        c = next;
                        continue;
                    }
                    // It was not: step back, so the position is directly behind the word again and
                    // `c` is the character standing there.
                    parser.MovePrevious();
                }
                break;
            }
            const int len = int(word.size());
            const bool repeated = FOptions.contains(soRepeated) && blanksOnly && gap > 0 &&
                                  IsRepeatedWord(previous, word);
            // Kept for the case that this word is deleted as a repetition.
            const QString before = previous;
            // Set before the tests below, so that words passed over also count as the previous
            // word.
            previous = word;
            blanksOnly = true;
            const int gapBefore = gap;
            gap = 0;
            if (len > kMaxSpellWordLength) continue;
            if (FOptions.contains(soQuoted) && LineIsQuoted(parser.GetLine(), QuoteChar()))
                continue;

            TSpellQuestion q;
            if (repeated) {
                q.Caption = kRepeated;
                q.Word = word;
                q.Repeated = true;
            } else {
                if (WordAcceptable(word)) continue;
                // `c` is the character right behind the word, but only if the text did not end
                // with it.
                if (!atEnd && c == u'.' && KnownWithFullStop(word)) continue;
                bool replaced = false;
                // A word already answered with ChangeAll is replaced without asking again.
                for (const auto& [from, to] : changeAll)
                    if (from == word) {
                        parser.SelectWord(len);
                        parser.ReplaceWord(to, 0);
                        replaced = true;
                        break;
                    }
                if (replaced) continue;
                q.Caption = FOptions.contains(soDUalCaps) && HasDoubleCapital(word) ? kDoubleCapital
                                                                                    : kNotFound;
                q.Word = word;
            }
            // A repeated word is offered for deleting with the blanks before it.
            parser.SelectWord(repeated ? len + gapBefore : len);
            const TSpellAnswer a = AskUser(q, parser);
            // The dialog ran an event loop, and the control may have gone meanwhile; the parser
            // must not touch the text then.
            if (!parser.GetControl()) {
                cancelled = true;
                break;
            }
            switch (a.Action) {
            case TSpellDialogAction::Ignore:
                parser.IgnoreWord(10);
                break;
            case TSpellDialogAction::IgnoreAll:
                IgnoreAll(word);
                parser.IgnoreWord(11);
                break;
            case TSpellDialogAction::Add:
                AddToUserDictionary(word);
                parser.IgnoreWord(12);
                break;
            case TSpellDialogAction::Change:
                if (repeated) {
                    parser.ReplaceWord(QString(), 0);
                    // The deleted word is no longer there, so the next one is compared with the
                    // word before it: in "der der der" the third is reported too.
                    previous = before;
                } else if (a.Replacement != word) {
                    parser.ReplaceWord(a.Replacement, 0);
                } else {
                    parser.IgnoreWord(10);
                }
                break;
            case TSpellDialogAction::ChangeAll:
                // Confirming the same text is not recorded, as there would be nothing to replace
                // later.
                if (a.Replacement != word) changeAll.emplace_back(word, a.Replacement);
                parser.ReplaceWord(a.Replacement, 0);
                break;
            case TSpellDialogAction::Cancel:
                // The parser is not called again, so the word stays selected in the control.
                cancelled = true;
                break;
            }
        }
    }
    if (FDialog) {
        FDialog->hide();
        // Deleted from the event loop, not on the spot, and forgotten here, so the next check
        // makes and places a new one.
        FDialog->deleteLater();
        FDialog = nullptr;
    }
    // emAlways shows the message after a cancelled check too.
    if (EndMessage == emAlways || (EndMessage == emExceptCancel && !cancelled))
        ShowPlainMessage(kDone);
}

// Changes nothing unless the dialog is accepted. The words go in first, under the old options;
// SetConfigurationOptions then moves them in or out if soPrimaryOnly changed and tells the
// listeners once, when both are in place.
bool TAddictSpell::Setup(QWidget* parent) {
    TSpellSettingsDialog dlg(parent);
    dlg.SetOptions(FOptions);
    dlg.SetUserWords(FUserWords);
    if (dlg.exec() != QDialog::Accepted) return false;
    if (dlg.UserWords() != FUserWords) SetUserWords(dlg.UserWords());
    SetConfigurationOptions(dlg.Options());
    return true;
}

} // namespace kesto::platform
