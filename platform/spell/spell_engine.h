#pragma once
// The spell engine: Hunspell's dictionary of the configuration, the
// option rules before it, the ignore-all list of the run, the user's word
// list and automatic corrections, the options stored in the configuration
// file, the check dialog walk over a parser and the suggestion menu.
#include "platform/spell/check_dialog.h"
#include "platform/spell/control_parser.h"
#include "platform/spell/spell_config.h"
#include "platform/spell/spell_types.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class Hunspell;
class QWidget;

namespace kesto::platform {

class TAddictSpell : public QObject {
public:
    // The system's German dictionary, no user files.
    explicit TAddictSpell(QObject* parent = nullptr);
    explicit TAddictSpell(const TKtSpellConfig& config, QObject* parent = nullptr);
    ~TAddictSpell() override;

    const TKtSpellConfig& Config() const { return FConfig; }
    // The system's German dictionary, no user files.
    static TKtSpellConfig SystemConfig();
    // Starts reading, on a thread of its own, the dictionary that an engine
    // made with `config` and live spelling on reads. The next engine made
    // takes it, or gives it back when it wants another. A program starts
    // it before it builds the window whose checker wants the dictionary, so
    // that a document opened at once (from the command line) does not wait
    // for the read.
    static void ReadAhead(const TKtSpellConfig& config);
    // The options the configuration file stores (the defaults without it).
    static TSpellOptions OptionsOf(const TKtSpellConfig& config);
    // Loads the dictionary, the user's files and the options anew and
    // tells the configuration listeners.
    void SetConfig(const TKtSpellConfig& config);

    // --- the dictionary ----------------------------------------------------
    bool HasDictionary() const { return !FDictionaryFile.isEmpty(); }
    // The .dic file in use; empty without one.
    const QString& DictionaryFile() const { return FDictionaryFile; }
    // The message for a main dictionary that no folder holds.
    QString MissingDictionaryMessage() const;

    // True when the word needs no mark: the options accept it, it is on
    // the ignore list or the user's list, the dictionary knows it, or there
    // is no dictionary. Words longer than kMaxSpellWordLength are accepted
    // unasked.
    bool WordAcceptable(const QString& word);
    // True when the dictionary or the user's lists hold the word with a
    // full stop behind it, as they hold abbreviations ("Nr.", "Dr.",
    // "bzw."): a word that stands before a full stop in a text is then no
    // error, though alone it is unknown.
    bool KnownWithFullStop(const QString& word);
    // The dictionary's suggestions (two capitals at the start first fixed).
    QStringList Suggest(const QString& word);
    // An automatic correction of the user for the word.
    bool WordHasCorrection(const QString& word, QString& correction) const;
    // How often the dictionary itself was asked (not answered by a rule, a
    // list or the cache).
    int DictionaryCalls() const { return FDictionaryCalls; }

    // --- the lists -----------------------------------------------------------
    // Ignored for the rest of the run (letter case ignored).
    void IgnoreAll(const QString& word);
    bool IsIgnored(const QString& word) const;
    // The user's list; adding writes it (false when it cannot be: a file
    // that could not be read is never overwritten).
    const QStringList& UserWords() const { return FUserWords; }
    QString UserWordListFile() const { return FUserListFile; }
    bool UserWordListWritable() const { return FUserListWritable; }
    bool AddToUserDictionary(const QString& word);
    bool SetUserWords(const QStringList& words);
    // The automatic corrections of the learning dictionary.
    const std::vector<std::pair<QString, QString>>& AutoCorrections() const { return FPairs; }
    bool AddAutoCorrection(const QString& word, const QString& correction);

    // --- options ------------------------------------------------------------
    TSpellOptions ConfigurationOptions() const { return FOptions; }
    // Stores them in the configuration file and tells the listeners.
    void SetConfigurationOptions(TSpellOptions options);
    static TSpellOptions DefaultOptions();
    QChar QuoteChar() const { return u'>'; }

    // Event lists: a listener per key (its owner); adding under a key
    // replaces.
    using TListener = std::function<void(TAddictSpell* Sender)>;
    void AddConfigurationChanged(const void* key, TListener listener);
    void RemoveConfigurationChanged(const void* key);
    void AddCustomIgnore(const void* key, TListener listener);
    void RemoveCustomIgnore(const void* key);
    void FireConfigurationChanged();
    // Rules asked before each word of a check; the custom-ignore listeners
    // add them at the start of every check.
    void AddIgnore(std::unique_ptr<TParserIgnoreBase> rule);

    // --- the check -----------------------------------------------------------
    // Walks the parser's text with the check dialog. Without a dictionary
    // it says which one is missing.
    void CheckParser(TControlParser2& parser, TCheckType checkType);
    TEndMessage EndMessage = emExceptCancel;
    TDialogInitialPos DialogInitialPos = ipLastUserPos;
    // The engine frees the parser after a check (never here: the caller
    // owns it).
    bool FreeParser = false;
    // The open check dialog, for driving it and for a look.
    TSpellCheckDialog* CheckDialog() const { return FDialog; }

    // The suggestion menu at a screen point for the selected word that the
    // parser stands at; a suggestion replaces it through the parser.
    TSpellPopupOption ShowPopupMenu(TControlParser2& parser, TSpellPopupOptions options, int x,
                                    int y, const QString& word);

    // The settings dialog; true on OK (the options then stored and the
    // listeners told).
    bool Setup(QWidget* parent);

protected:
    // One question of the check; the dialog asks the user.
    virtual TSpellAnswer AskUser(const TSpellQuestion& question, TControlParser2& parser);

private:
    void Load();
    void LoadOptions();
    bool SaveOptions() const;
    bool SaveUserWords();
    bool DictionaryKnows(const QString& word);
    // Hunspell over the dictionary's files; nullptr without files, or when
    // they are gone by the time the first word is looked up. Reading the
    // German one takes about 35 ms: with live spelling on, the engine
    // starts reading on a thread of its own as soon as the files are found
    // (the first document's words follow soon), else at the first word.
    Hunspell* Dictionary();
    // Forgets every answer given: options, lists or dictionary changed.
    void ClearCache() {
        FCache.clear();
        FAnswers.clear();
    }

    TKtSpellConfig FConfig;
    std::unique_ptr<Hunspell> FHunspell;
    // The dictionary being read in the background, until Dictionary()
    // takes it.
    std::future<std::unique_ptr<Hunspell>> FLoading;
    bool FUtf8 = true;
    QString FDictionaryFile;
    QString FMissing;
    TSpellOptions FOptions;
    // Every word of a text is looked up in the sets below. Qt's own string
    // hash takes about 170 ns for a word of fewer than eight letters on
    // AVX-512 processors (most German words are that short), twenty times
    // this one.
    struct WordHash {
        size_t operator()(const QString& word) const noexcept {
            return std::hash<std::u16string_view>{}(std::u16string_view(
                reinterpret_cast<const char16_t*>(word.constData()), size_t(word.size())));
        }
    };
    // Equal words, without the ordering work of Qt's own comparison.
    struct WordEqual {
        bool operator()(const QString& a, const QString& b) const noexcept {
            return a.size() == b.size() &&
                   std::char_traits<char16_t>::compare(
                       reinterpret_cast<const char16_t*>(a.constData()),
                       reinterpret_cast<const char16_t*>(b.constData()), size_t(a.size())) == 0;
        }
    };
    std::unordered_set<QString, WordHash, WordEqual> FIgnored; // lower case
    QStringList FUserWords;
    QString FUserListFile;
    bool FUserListWritable = true;
    bool FLearningWritable = true;
    std::vector<std::pair<QString, QString>> FPairs;
    // The dictionary's answers, and WordAcceptable's: a text asks for the
    // same few thousand words again and again, and the option rules take
    // longer than the look-up here.
    std::unordered_map<QString, bool, WordHash, WordEqual> FCache;
    std::unordered_map<QString, bool, WordHash, WordEqual> FAnswers;
    int FDictionaryCalls = 0;
    std::vector<std::pair<const void*, TListener>> FConfigChanged, FCustomIgnore;
    std::vector<std::unique_ptr<TParserIgnoreBase>> FIgnores;
    QPointer<TSpellCheckDialog> FDialog;
};

} // namespace kesto::platform
