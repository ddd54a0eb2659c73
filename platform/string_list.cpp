/*
 * Keeps strings with their object slots in one vector and announces changes through a pair of
 * callbacks. Added strings pass through AddEntry, which asks Find for the place when the list is
 * sorted, and then through InsertEntry. Each changing method brackets its work with Changing and
 * Changed; these stay silent while FUpdateCount is above zero, so bulk work such as SetText or
 * Assign reports once. The sorted flag is a promise that FItems is ordered under the current case
 * rule, and the binary search in Find depends on it.
 */
#include "platform/string_list.h"

#include "platform/ascii_case.h"
#include "platform/list_errors.h"
#include "platform/wp_exception.h"

#include <algorithm>

namespace kesto::platform {

namespace {

// Calls EndUpdate on every way out, so a failing Add inside SetText or
// Assign cannot leave the list locked.
class UpdateScope {
public:
    explicit UpdateScope(StringList& list) : FList(list) { FList.BeginUpdate(); }
    ~UpdateScope() { FList.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    StringList& FList;
};

// Covers 1 to 32, so control characters such as tab and line breaks count too. Character 0 does
// not; DelimitedTextWith tests for it separately.
bool IsBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

} // namespace

// The callbacks and the update count are left out: a copy starts unlocked and reports to nobody.
// Owned objects are shared with the source through their shared_ptr.
StringList::StringList(const StringList& other)
    : FItems(other.FItems), FSorted(other.FSorted), FDuplicates(other.FDuplicates),
      FCaseSensitive(other.FCaseSensitive), FNameValueSeparator(other.FNameValueSeparator),
      FDelimiter(other.FDelimiter), FQuoteChar(other.FQuoteChar),
      FStrictDelimiter(other.FStrictDelimiter) {}

// The target keeps its own callbacks and update count, so an assignment inside an open update
// stays balanced. They are parked in the copy because the final move overwrites every field. No
// change event is sent.
StringList& StringList::operator=(const StringList& other) {
    if (this != &other) {
        StringList copy(other);
        copy.OnChanging = std::move(OnChanging);
        copy.OnChange = std::move(OnChange);
        copy.FUpdateCount = FUpdateCount;
        *this = std::move(copy);
    }
    return *this;
}

// Callers run this before Changing and before the cast to size_t, so a bad index raises without an
// event and a negative one never becomes a huge offset.
void StringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
}

void StringList::Changing() {
    if (FUpdateCount == 0 && OnChanging) OnChanging();
}

void StringList::Changed() {
    if (FUpdateCount == 0 && OnChange) OnChange();
}

// Changing must run before the count rises, since it is silent above zero. Nested calls only
// count.
void StringList::BeginUpdate() {
    if (FUpdateCount == 0) Changing();
    ++FUpdateCount;
}

void StringList::EndUpdate() {
    // An unmatched EndUpdate stays at 0 and sends nothing.
    if (FUpdateCount == 0) return;
    // Lowered first, because Changed sends nothing until the count is back at zero.
    --FUpdateCount;
    if (FUpdateCount == 0) Changed();
}

const QString& StringList::Strings(int index) const {
    CheckIndex(index);
    return FItems[size_t(index)].str;
}

// The sorted check comes first, so a sorted list raises that error even for a bad index.
void StringList::SetStrings(int index, const QString& s) {
    if (FSorted) throw EWPException(QString::fromLatin1(kSortedListError));
    CheckIndex(index);
    Changing();
    FItems[size_t(index)].str = s;
    Changed();
}

void* StringList::Objects(int index) const {
    CheckIndex(index);
    return FItems[size_t(index)].object;
}

void StringList::SetObjects(int index, void* object) {
    CheckIndex(index);
    Changing();
    FItems[size_t(index)].object = object;
    // Drops the list's share of a formerly owned object, after the slot already holds the new
    // pointer.
    FItems[size_t(index)].owned.reset();
    Changed();
}

void StringList::SetOwned(int index, std::shared_ptr<void> owned) {
    CheckIndex(index);
    Changing();
    // The raw pointer is read before the move on the next line empties owned.
    FItems[size_t(index)].object = owned.get();
    FItems[size_t(index)].owned = std::move(owned);
    Changed();
}

int StringList::AddObject(const QString& s, void* object) {
    return AddEntry(s, object, nullptr);
}

// An unsorted list skips Find, so it appends and ignores the duplicates setting. When dupIgnore
// returns early, no event is sent and the owned argument releases its object on return.
int StringList::AddEntry(const QString& s, void* object, std::shared_ptr<void> owned) {
    int index = Count();
    if (FSorted && Find(s, index)) {
        if (FDuplicates == dupIgnore) return index;
        if (FDuplicates == dupError) throw EWPException(QString::fromLatin1(kDuplicateStringError));
        // dupAccept: after the equal entries, so equal strings keep the
        // order in which they were added.
        while (index < Count() && CompareStrings(FItems[size_t(index)].str, s) == 0)
            ++index;
    }
    // Keeps the raw pointer and the owner in step: for an owned object the slot shows what the
    // shared_ptr holds.
    if (owned) object = owned.get();
    InsertEntry(index, Entry{s, object, std::move(owned)});
    return index;
}

// Does no checking: callers pass an index from 0 to Count, and on a sorted list one that keeps the
// order.
void StringList::InsertEntry(int index, Entry entry) {
    Changing();
    FItems.insert(FItems.begin() + index, std::move(entry));
    Changed();
}

void StringList::AddStrings(const StringList& other) {
    if (&other == this) {
        // Inserting into the vector being looped over would invalidate the loop's iterators, so
        // adding a list to itself works from a copy.
        const StringList copy(other);
        AddStrings(copy);
        return;
    }
    UpdateScope scope(*this);
    for (const Entry& e : other.FItems)
        AddEntry(e.str, e.object, e.owned);
}

void StringList::InsertObject(int index, const QString& s, void* object) {
    if (FSorted) throw EWPException(QString::fromLatin1(kSortedListError));
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    InsertEntry(index, Entry{s, object, nullptr});
}

void StringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    // Take the entry out first: an owned object's destructor may look at
    // the list and must find it consistent.
    Entry removed = std::move(FItems[size_t(index)]);
    FItems.erase(FItems.begin() + index);
    // Releases the owned object now, so that it is gone before OnChange runs.
    removed = Entry{};
    Changed();
}

void StringList::Clear() {
    if (FItems.empty()) return;
    Changing();
    std::vector<Entry> removed;
    // The entries move to a local vector first, so destructors of owned objects that look at the
    // list find it already empty.
    removed.swap(FItems);
    removed.clear();
    Changed();
}

int StringList::CompareStrings(QStringView a, QStringView b) const {
    if (FCaseSensitive) return a.compare(b, Qt::CaseSensitive);
    return AsciiCompareText(a, b);
}

int StringList::IndexOf(const QString& s) const {
    int index = -1;
    return Find(s, index) ? index : -1;
}

// On a miss an unsorted list gives Count, the append position. Sorted example: for "c" in a, c, c,
// e the range 0..4 narrows to 0..2, 0..1 and 1..1, giving index 1, the first of the equal entries.
bool StringList::Find(const QString& s, int& index) const {
    if (!FSorted) {
        for (int i = 0; i < Count(); ++i) {
            if (CompareStrings(FItems[size_t(i)].str, s) == 0) {
                index = i;
                return true;
            }
        }
        index = Count();
        return false;
    }
    // Lower bound: the first entry not below s.
    int lo = 0;
    int hi = Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CompareStrings(FItems[size_t(mid)].str, s) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    index = lo;
    return lo < Count() && CompareStrings(FItems[size_t(lo)].str, s) == 0;
}

// A list flagged as sorted is taken to be in order already, so callers that need a real sort must
// clear the flag first.
void StringList::Sort() {
    if (FSorted || Count() < 2) return;
    Changing();
    std::stable_sort(FItems.begin(), FItems.end(), [this](const Entry& a, const Entry& b) {
        return CompareStrings(a.str, b.str) < 0;
    });
    Changed();
}

void StringList::SetSorted(bool value) {
    if (value == FSorted) return;
    // Must come before the flag is set, because Sort returns at once on a sorted list. Switching
    // sorting off leaves the order as it is.
    if (value) Sort();
    FSorted = value;
}

void StringList::SetCaseSensitive(bool value) {
    if (value == FCaseSensitive) return;
    FCaseSensitive = value;
    // The order depends on the case rule; a sorted list sorts itself again.
    if (FSorted) {
        // Lowered for a moment so that Sort does its work under the new case rule.
        FSorted = false;
        Sort();
        FSorted = true;
    }
}

// For "a=b=c" the name is "a" and ValueFromIndex gives "b=c", since only the first separator
// counts.
QString StringList::Names(int index) const {
    if (index < 0 || index >= Count()) return {};
    const QString& s = FItems[size_t(index)].str;
    const int p = SeparatorPos(s);
    return p < 0 ? QString() : s.left(p);
}

QString StringList::ValueFromIndex(int index) const {
    if (index < 0 || index >= Count()) return {};
    const QString& s = FItems[size_t(index)].str;
    const int p = SeparatorPos(s);
    return p < 0 ? QString() : s.mid(p + 1);
}

// Scans linearly even on a sorted list. A line without a separator has no name and is never
// matched.
int StringList::IndexOfName(const QString& name) const {
    for (int i = 0; i < Count(); ++i) {
        const QString& s = FItems[size_t(i)].str;
        const int p = SeparatorPos(s);
        if (p >= 0 && CompareStrings(QStringView(s).left(p), name) == 0) return i;
    }
    return -1;
}

// An unknown name passes -1 on, which yields an empty string, so it looks the same as a name with
// an empty value.
QString StringList::Values(const QString& name) const {
    return ValueFromIndex(IndexOfName(name));
}

void StringList::SetValues(const QString& name, const QString& value) {
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0) Delete(index);
        return;
    }
    const QString line = name + FNameValueSeparator + value;
    if (index < 0) {
        Add(line);
    } else if (!FSorted) {
        SetStrings(index, line);
    } else {
        // A sorted list cannot change a string in place: the new line may
        // belong elsewhere. Move it, object and all.
        UpdateScope scope(*this);
        // Taking the entry out keeps its owned object alive through Delete. Delete works by index
        // alone, so the emptied string left behind does no harm.
        Entry old = std::move(FItems[size_t(index)]);
        Delete(index);
        AddEntry(line, old.object, std::move(old.owned));
    }
}

QString StringList::DelimitedTextWith(QChar delimiter, QChar quote, bool strict) const {
    // A single empty string would otherwise give empty text, which reads back as no items at all.
    if (Count() == 1 && FItems[0].str.isEmpty()) return QString(2, quote);
    QString out;
    bool first = true;
    for (const Entry& e : FItems) {
        if (!first) out += delimiter;
        first = false;
        const QString& s = e.str;
        const bool needsQuotes = std::any_of(s.begin(), s.end(), [&](QChar c) {
            return c == delimiter || c == quote || c.unicode() == 0 || (!strict && IsBlank(c));
        });
        if (!needsQuotes) {
            out += s;
            continue;
        }
        out += quote;
        for (QChar c : s) {
            out += c;
            // Doubles an inner quote: a"b is written as "a""b".
            if (c == quote) out += c;
        }
        out += quote;
    }
    return out;
}

// Without strict, blanks separate items as well, so "a b,c" gives a, b and c. With strict, blanks
// belong to the item. Add follows the list's own sort and duplicate rules.
void StringList::SetDelimitedTextWith(const QString& text, QChar delimiter, QChar quote,
                                      bool strict) {
    UpdateScope scope(*this);
    Clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        if (strict) return;
        while (p < n && IsBlank(text[p]))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        const qsizetype start = p;
        QString item;
        if (text[p] == quote) {
            // A quoted item ends at a single quote character; a doubled one
            // stands for the character itself. An unterminated one runs to
            // the end of the text.
            ++p;
            while (p < n) {
                if (text[p] == quote) {
                    if (p + 1 < n && text[p + 1] == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            while (p < n && text[p] != delimiter && (strict || !IsBlank(text[p])))
                ++p;
            item = text.mid(start, p - start);
        }
        Add(item);
        // Blanks around a delimiter are swallowed with it, so "a , b" gives two items and not
        // three.
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            // A delimiter at the very end stands for a last, empty item.
            if (p + 1 == n) Add(QString());
            ++p;
            skipBlanks();
        } else if (p == start) {
            ++p; // cannot happen with the rules above; never loop forever
        }
    }
}

QString StringList::DelimitedText() const {
    return DelimitedTextWith(FDelimiter, FQuoteChar, FStrictDelimiter);
}

void StringList::SetDelimitedText(const QString& text) {
    SetDelimitedTextWith(text, FDelimiter, FQuoteChar, FStrictDelimiter);
}

QString StringList::CommaText() const {
    return DelimitedTextWith(u',', u'"', false);
}

// Uses fixed characters and leaves the list's own delimiter settings untouched.
void StringList::SetCommaText(const QString& text) {
    SetDelimitedTextWith(text, u',', u'"', false);
}

QString StringList::Text() const {
    QString out;
    for (const Entry& e : FItems) {
        out += e.str;
        out += u'\n';
    }
    return out;
}

void StringList::SetText(const QString& text) {
    UpdateScope scope(*this);
    Clear();
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype p = 0;
    while (p < n) {
        const QChar c = text[p];
        if (c != u'\r' && c != u'\n') {
            ++p;
            continue;
        }
        Add(text.mid(start, p - start));
        ++p;
        // Takes "\r\n" as one break; otherwise the pair would add an extra empty line.
        if (c == u'\r' && p < n && text[p] == u'\n') ++p;
        start = p;
    }
    // Adds a last line that has no break. After a final break start equals n and nothing is added.
    if (start < n) Add(text.mid(start));
}

// The scope encloses the one in AddStrings, so clearing and refilling report as one change. Lines
// are placed by this list's sorting and duplicate rules, not the source's.
void StringList::Assign(const StringList& source) {
    if (&source == this) return;
    UpdateScope scope(*this);
    Clear();
    AddStrings(source);
}

} // namespace kesto::platform
