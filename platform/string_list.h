#pragma once
// A list of strings with one object slot per entry, optionally kept sorted,
// with name=value access and the comma/delimited text forms. Registries,
// caches of names and lines of "name=value" settings are built on it.
//
// Comparisons ignore the case of the ASCII letters unless CaseSensitive is
// set; everything else about a string (accents, umlauts) always counts.
//
// Bad indexes: queries (IndexOf, Find, Names, ValueFromIndex, Values) give a
// neutral answer; reading or changing an entry by a bad index raises
// EWPException "List index out of bounds (N)".
#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kesto::platform {

// What Add does with a string a sorted list already holds.
enum TDuplicates : int { dupIgnore = 0, dupAccept = 1, dupError = 2 };

class StringList {
public:
    StringList() = default;
    StringList(const StringList& other);
    StringList& operator=(const StringList& other);
    StringList(StringList&&) noexcept = default;
    StringList& operator=(StringList&&) noexcept = default;
    // Lists with extra behaviour (value lists, tag parameter lists) derive
    // from this class and may be owned through a StringList pointer.
    virtual ~StringList() = default;

    int Count() const { return int(FItems.size()); }

    // The string at index. Raises on a bad index.
    const QString& Strings(int index) const;
    // Replaces the string at index, keeping its object. Raises on a sorted list.
    void SetStrings(int index, const QString& s);

    // The object slot: a pointer the list does not own, an owned object, or
    // a small integer (page numbers, flag words) through ObjectToInt.
    void* Objects(int index) const;
    template <class T> T* ObjectAs(int index) const { return static_cast<T*>(Objects(index)); }
    void SetObjects(int index, void* object);
    template <class T> void SetObjects(int index, std::unique_ptr<T> object) {
        SetOwned(index, Own(std::move(object)));
    }
    static void* IntToObject(intptr_t value) { return reinterpret_cast<void*>(value); }
    static intptr_t ObjectToInt(void* object) { return reinterpret_cast<intptr_t>(object); }
    intptr_t IntObject(int index) const { return ObjectToInt(Objects(index)); }

    // Appends (unsorted) or inserts at the sorted place. Returns the index of
    // the entry; with dupIgnore, the index of the entry already there.
    int Add(const QString& s) { return AddObject(s, nullptr); }
    int AddObject(const QString& s, void* object);
    // Takes ownership; when dupIgnore drops the string the object is freed.
    template <class T> int AddObject(const QString& s, std::unique_ptr<T> object) {
        return AddEntry(s, nullptr, Own(std::move(object)));
    }
    void AddStrings(const StringList& other);
    // Index may be Count (append). Raises on a sorted list.
    void Insert(int index, const QString& s) { InsertObject(index, s, nullptr); }
    void InsertObject(int index, const QString& s, void* object);
    void Delete(int index);
    void Clear();

    // Index of the first entry equal to s, -1 when none.
    int IndexOf(const QString& s) const;
    // Binary search on a sorted list (linear otherwise). True when found;
    // index is then the first equal entry, else the place s would go.
    bool Find(const QString& s, int& index) const;
    // Sorts an unsorted list once (stable).
    void Sort();

    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    // <0, 0, >0 under the list's case rule.
    int CompareStrings(QStringView a, QStringView b) const;

    // Name=value lines.
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar c) { FNameValueSeparator = c; }
    // The text before the first separator; empty for a line without one.
    QString Names(int index) const;
    // The text after the first separator; empty for a line without one.
    QString ValueFromIndex(int index) const;
    // The first line whose name equals name (list case rule), -1 when none.
    int IndexOfName(const QString& name) const;
    QString Values(const QString& name) const;
    // Replaces the first line of that name (keeping its object), appends a new
    // line when there is none, and deletes the line when value is empty.
    void SetValues(const QString& name, const QString& value);

    // Delimited text: items separated by Delimiter; an item holding the
    // delimiter, the quote character or (unless StrictDelimiter) a blank or
    // control character is written between QuoteChar with inner quotes doubled.
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar c) { FDelimiter = c; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar c) { FQuoteChar = c; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool value) { FStrictDelimiter = value; }
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);
    // Delimited text with "," and '"', blanks separating items.
    QString CommaText() const;
    void SetCommaText(const QString& text);

    // Every line followed by "\n" (so trailing empty lines survive a round
    // trip). Reading splits at "\r\n", "\n" and "\r"; a final break adds no line.
    QString Text() const;
    void SetText(const QString& text);

    // Copies the lines and objects (owned objects become shared); the list
    // keeps its own sort, case and delimiter settings.
    void Assign(const StringList& source);

    // OnChanging before and OnChange after each change; inside an update only
    // once, when the outermost BeginUpdate starts and its EndUpdate ends.
    void BeginUpdate();
    void EndUpdate();
    std::function<void()> OnChanging;
    std::function<void()> OnChange;

private:
    struct Entry {
        QString str;
        void* object = nullptr;
        std::shared_ptr<void> owned; // set when the list owns object
    };
    template <class T> static std::shared_ptr<void> Own(std::unique_ptr<T> object) {
        return std::shared_ptr<T>(std::move(object));
    }
    int AddEntry(const QString& s, void* object, std::shared_ptr<void> owned);
    void InsertEntry(int index, Entry entry);
    void SetOwned(int index, std::shared_ptr<void> owned);
    void CheckIndex(int index) const;
    void Changing();
    void Changed();
    int SeparatorPos(const QString& s) const { return int(s.indexOf(FNameValueSeparator)); }
    QString DelimitedTextWith(QChar delimiter, QChar quote, bool strict) const;
    void SetDelimitedTextWith(const QString& text, QChar delimiter, QChar quote, bool strict);

    std::vector<Entry> FItems;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
    bool FCaseSensitive = false;
    QChar FNameValueSeparator = u'=';
    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
    bool FStrictDelimiter = false;
    int FUpdateCount = 0;
};

} // namespace kesto::platform
