// Nodes of the XML tree: structure, lookups and creation by path.
#include "engine/xml/xml_tree.h"
#include "engine/xml/xml_comma_text.h"

#include "platform/ascii_case.h"

#include <QBuffer>

namespace verbora {

namespace {

// Folds only A to Z, one byte at a time, so multi-byte UTF-8 sequences stay intact and the length
// never changes. Find relies on that when it compares lengths.
QByteArray AsciiLowerBytes(QByteArrayView s) {
    QByteArray r(s.data(), s.size());
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return r;
}

// The non-empty segments of a "/"-separated path.
QList<QByteArrayView> PathSegments(QByteArrayView path) {
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    // Runs one step past the end so that the last segment is closed like the others: "/b//a" gives
    // "b" and "a". The segments are views into `path`, which must outlive the list.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (i > start) parts.append(path.sliced(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

} // namespace

TWPXMLOneLevel::TWPXMLOneLevel(TWPCustomXMLTree* aOwner) : FParent(aOwner) {}

TWPXMLOneLevel::~TWPXMLOneLevel() {
    if (FOwner) {
        // Leave the parent without being deleted a second time.
        std::unique_ptr<TWPXMLOneLevel> self = FOwner->Extract(this);
        (void)self.release();
    } else if (FParent && FParent->FFirst.get() == this) {
        (void)FParent->FFirst.release();
    }
    // Children are freed without recursion, so that a deep tree cannot
    // exhaust the stack.
    std::vector<std::unique_ptr<TWPXMLOneLevel>> work = std::move(FItems);
    FItems.clear();
    // With no owner set, a child's destructor skips the search of this node's list.
    for (auto& c : work)
        c->FOwner = nullptr;
    while (!work.empty()) {
        std::unique_ptr<TWPXMLOneLevel> n = std::move(work.back());
        work.pop_back();
        // The grandchildren move to the work list before `n` is destroyed, so its destructor finds
        // no children and the nesting of destructor calls stays at one level.
        for (auto& c : n->FItems) {
            c->FOwner = nullptr;
            work.push_back(std::move(c));
        }
        n->FItems.clear();
    }
}

// ---------------------------------------------------------------------------
// Children

TWPXMLOneLevel* TWPXMLOneLevel::GetSubElement(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FItems[size_t(index)].get();
}

int TWPXMLOneLevel::IndexOf(const TWPXMLOneLevel* child) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == child) return int(i);
    return -1;
}

void TWPXMLOneLevel::CheckAdd() const {
    // The limit concerns the tree's root alone, whose children are the first level; deeper nodes
    // take any number of children.
    if (FParent && FParent->DontAllowMultTagsOnFirstLevel && FParent->FFirst.get() == this &&
        !FItems.empty())
        throw EWPXMLMultipleEntriesOnFirstLevelError(
            QStringLiteral("On first XML level only one element is allowed!"));
}

// Attaches without the first-level check. Used where the check has already run, or where the node
// must be put back whatever the limit says.
void TWPXMLOneLevel::AddUnchecked(std::unique_ptr<TWPXMLOneLevel> child) {
    child->FOwner = this;
    child->FParent = FParent;
    FItems.push_back(std::move(child));
}

TWPXMLOneLevel* TWPXMLOneLevel::Add(std::unique_ptr<TWPXMLOneLevel> child) {
    if (!child) return nullptr;
    CheckAdd();
    TWPXMLOneLevel* p = child.get();
    AddUnchecked(std::move(child));
    return p;
}

// Ownership passes to the caller, so dropping the result deletes the node and its subtree. The
// later siblings move up one index.
std::unique_ptr<TWPXMLOneLevel> TWPXMLOneLevel::Extract(TWPXMLOneLevel* child) {
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (it->get() != child) continue;
        std::unique_ptr<TWPXMLOneLevel> r = std::move(*it);
        FItems.erase(it);
        r->FOwner = nullptr;
        return r;
    }
    return nullptr;
}

void TWPXMLOneLevel::SetParent(TWPXMLOneLevel* newParent) {
    // A root or a detached node has no owner to leave, so it stays where it is.
    if (!newParent || !FOwner) return;
    // A node cannot move below itself.
    for (const TWPXMLOneLevel* p = newParent; p; p = p->FOwner)
        if (p == this) return;
    TWPXMLOneLevel* old = FOwner;
    // Taken out before the check on purpose: when the only top-level element is moved within its
    // own root, the root is empty by then and CheckAdd accepts it.
    std::unique_ptr<TWPXMLOneLevel> self = old->Extract(this);
    try {
        newParent->CheckAdd();
    } catch (...) {
        // Goes back to the end of the old parent's list, not to its former index.
        old->AddUnchecked(std::move(self));
        throw;
    }
    newParent->AddUnchecked(std::move(self));
}

// ---------------------------------------------------------------------------
// Fields

void TWPXMLOneLevel::MarkModified() {
    if (FParent) FParent->FModified = true;
}

void TWPXMLOneLevel::SetSelected(bool v) {
    FSelected = v;
    std::vector<TWPXMLOneLevel*> work;
    for (auto& c : FItems)
        work.push_back(c.get());
    while (!work.empty()) {
        TWPXMLOneLevel* n = work.back();
        work.pop_back();
        n->FSelected = v;
        for (auto& c : n->FItems)
            work.push_back(c.get());
    }
}

// Name, lower-case name, length and text flag must change together, since the lookups read the
// derived fields. An empty name turns the node into a text node.
void TWPXMLOneLevel::SetName(const QByteArray& value) {
    FName = value;
    FLowercaseName = AsciiLowerBytes(value);
    FNameLen = int(value.size());
    FIsText = value.isEmpty();
}

bool TWPXMLOneLevel::UTF8() const {
    return FParent && FParent->UTF8();
}

// The node's own flag or the tree's setting is enough to read the bytes as UTF-8. SetContentW sets
// the flag, while SetContent leaves it alone, so the caller of SetContent must keep flag and bytes
// in step.
QString TWPXMLOneLevel::ContentW() const {
    if (FContentIsUTF8 || UTF8()) return QString::fromUtf8(FContent);
    return XMLBytesToText(FContent);
}

void TWPXMLOneLevel::SetContentW(const QString& value) {
    FContent = value.toUtf8();
    FContentIsUTF8 = true;
}

// A null list means "no attributes" and clears the old ones.
void TWPXMLOneLevel::TakeParams(std::unique_ptr<TWPXMLParams>& params) {
    if (params)
        FParams = std::move(*params);
    else
        FParams.clear();
    params.reset();
}

// ---------------------------------------------------------------------------
// Structure

QByteArray TWPXMLOneLevel::Path() const {
    // Starts at the owner, so the node's own name is not part of the path. The root's empty name
    // supplies the leading slash: a top-level element under a nameless root gives "/".
    QList<const TWPXMLOneLevel*> chain;
    for (const TWPXMLOneLevel* p = FOwner; p; p = p->FOwner)
        chain.prepend(p);
    QByteArray r;
    for (const TWPXMLOneLevel* p : chain) {
        r.append(p->FName);
        r.append('/');
    }
    return r;
}

void TWPXMLOneLevel::SetPath(const QByteArray& path) {
    if (!FParent) return;
    TWPXMLOneLevel* root = FParent->Tree();
    // The existing node is looked up first because AddTag empties the content of the node it
    // reaches. AddTag is left for paths with missing segments, which it creates.
    TWPXMLOneLevel* target = root->FindPath(path);
    if (!target) target = root->AddTag(path);
    SetParent(target);
}

// The root has depth 0, a top-level element 1.
int TWPXMLOneLevel::Depth() const {
    int d = 0;
    for (const TWPXMLOneLevel* p = FOwner; p; p = p->FOwner)
        ++d;
    return d;
}

bool TWPXMLOneLevel::SwapWithPrev() {
    if (!FOwner) return false;
    const int i = FOwner->IndexOf(this);
    // Covers both the first child (0) and a node that was not found (-1).
    if (i <= 0) return false;
    std::swap(FOwner->FItems[size_t(i)], FOwner->FItems[size_t(i - 1)]);
    return true;
}

bool TWPXMLOneLevel::SwapWithNext() {
    if (!FOwner) return false;
    const int i = FOwner->IndexOf(this);
    if (i < 0 || i + 1 >= FOwner->Count()) return false;
    std::swap(FOwner->FItems[size_t(i)], FOwner->FItems[size_t(i + 1)]);
    return true;
}

// Copies this node's fields but not its children, and returns the copy detached. NewItem makes it
// in the target tree's item class; a null `newParent` keeps this node's tree, and a node without
// any tree yields a plain TWPXMLOneLevel.
std::unique_ptr<TWPXMLOneLevel> TWPXMLOneLevel::Duplicate(TWPCustomXMLTree* newParent) const {
    TWPCustomXMLTree* tree = newParent ? newParent : FParent;
    std::unique_ptr<TWPXMLOneLevel> d =
        tree ? tree->NewItem() : std::make_unique<TWPXMLOneLevel>(nullptr);
    d->FParams = FParams;
    d->FIsText = FIsText;
    d->FIsClosed = FIsClosed;
    d->FIsNew = FIsNew;
    d->FName = FName;
    d->FContent = FContent;
    d->FContentIsUTF8 = FContentIsUTF8;
    d->FComment = FComment;
    d->FLowercaseName = FLowercaseName;
    d->FIsCDDATA = FIsCDDATA;
    d->FNameLen = FNameLen;
    d->FWriteLineBreak = FWriteLineBreak;
    d->FSelected = FSelected;
    d->FObject = FObject;
    // Shared, so that neither copy frees the other's object.
    d->FAnyData = FAnyData;
    return d;
}

std::unique_ptr<TWPXMLOneLevel> TWPXMLOneLevel::CopyTree(TWPCustomXMLTree* newParent) const {
    std::unique_ptr<TWPXMLOneLevel> top = Duplicate(newParent);
    // Each pair holds a source node and its finished copy, whose children are still to be made.
    // One step appends all children of a node in order, so the last-in, first-out order of the
    // work list does not disturb the siblings.
    std::vector<std::pair<const TWPXMLOneLevel*, TWPXMLOneLevel*>> work{{this, top.get()}};
    while (!work.empty()) {
        auto [src, dst] = work.back();
        work.pop_back();
        for (const auto& c : src->FItems) {
            std::unique_ptr<TWPXMLOneLevel> d = c->Duplicate(newParent);
            TWPXMLOneLevel* dp = d.get();
            dst->AddUnchecked(std::move(d));
            work.push_back({c.get(), dp});
        }
    }
    return top;
}

// Without a handler the update may go ahead, hence true.
bool TWPXMLOneLevel::BeginUpdate() {
    if (FParent && FParent->OnBeginUpdate) return FParent->OnBeginUpdate(FParent);
    return true;
}

void TWPXMLOneLevel::EndUpdate() {
    if (FParent && FParent->OnEndUpdate) FParent->OnEndUpdate(FParent);
}

// Empties name, content, attributes and children. The comment, the attached objects and the
// remaining flags survive, and the node keeps its place in its parent.
void TWPXMLOneLevel::Clear() {
    FName.clear();
    FContent.clear();
    FLowercaseName.clear();
    FNameLen = 0;
    FParams.clear();
    // Freed through a detached list, so each child's destructor does not
    // search this list.
    std::vector<std::unique_ptr<TWPXMLOneLevel>> children = std::move(FItems);
    FItems.clear();
    for (auto& c : children)
        c->FOwner = nullptr;
    children.clear();
    FIsClosed = false;
    FIsText = false;
    MarkModified();
}

void TWPXMLOneLevel::ClearContent() {
    // A copy, because Clear empties FName. Despite the method's name, attributes and children go
    // as well as the text.
    const QByteArray name = FName;
    Clear();
    FName = name;
    FLowercaseName = AsciiLowerBytes(name);
    FNameLen = int(name.size());
}

// ---------------------------------------------------------------------------
// Lookups

TWPXMLOneLevel* TWPXMLOneLevel::Find(QByteArrayView tagName) const {
    // Only direct children are searched and the first match wins. The length test comes first to
    // reject most names without comparing bytes.
    const QByteArray lower = AsciiLowerBytes(tagName);
    for (const auto& c : FItems)
        if (!c->FIsText && c->FNameLen == lower.size() && c->FLowercaseName == lower)
            return c.get();
    return nullptr;
}

bool TWPXMLOneLevel::NameEqual(QByteArrayView lowerCaseName) const {
    return FLowercaseName == lowerCaseName;
}

// The node itself counts too. The argument must already be lower case, as only the stored name is
// folded.
bool TWPXMLOneLevel::InsideName(QByteArrayView lowerCaseName) const {
    for (const TWPXMLOneLevel* p = this; p; p = p->FOwner)
        if (p->NameEqual(lowerCaseName)) return true;
    return false;
}

namespace {
// Depth-first in document order over the descendants of `from`; stops at
// the first node for which `test` is true.
template <typename Test>
TWPXMLOneLevel* FindDepthFirst(const std::vector<std::unique_ptr<TWPXMLOneLevel>>& items,
                               Test test) {
    // Children are pushed last to first so that the first is popped first. With children a
    // (holding x) and b, the visits go a, x, b.
    std::vector<TWPXMLOneLevel*> work;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        work.push_back(it->get());
    while (!work.empty()) {
        TWPXMLOneLevel* n = work.back();
        work.pop_back();
        if (test(n)) return n;
        for (int i = n->Count() - 1; i >= 0; --i)
            work.push_back(n->GetSubElement(i));
    }
    return nullptr;
}
} // namespace

TWPXMLOneLevel* TWPXMLOneLevel::FindRecursive(QByteArrayView tagName) const {
    const QByteArray lower = AsciiLowerBytes(tagName);
    return FindDepthFirst(
        FItems, [&](TWPXMLOneLevel* n) { return !n->IsText() && n->LowercaseName() == lower; });
}

// Takes the first child of each name and does not go back: if only the second of two "a" children
// holds "b", "a/b" finds nothing. A path without segments, such as "" or "/", returns this node.
TWPXMLOneLevel* TWPXMLOneLevel::FindPath(QByteArrayView tagPathName) const {
    const TWPXMLOneLevel* cur = this;
    for (QByteArrayView seg : PathSegments(tagPathName)) {
        cur = cur->Find(seg);
        if (!cur) return nullptr;
    }
    return const_cast<TWPXMLOneLevel*>(cur);
}

TWPXMLOneLevel* TWPXMLOneLevel::FindParamRecursive(QByteArrayView tagName, const QString& paramName,
                                                   const QString& paramValue) const {
    const QByteArray lower = AsciiLowerBytes(tagName);
    return FindDepthFirst(FItems, [&](TWPXMLOneLevel* n) {
        return !n->IsText() && n->LowercaseName() == lower && n->HasParam(paramName) &&
               n->GetParamValue(paramName).compare(paramValue, Qt::CaseInsensitive) == 0;
    });
}

TWPXMLOneLevel* TWPXMLOneLevel::FindParamInherited(QByteArrayView tagName, const QString& paramName,
                                                   const QString& paramValue) const {
    const QByteArray lower = AsciiLowerBytes(tagName);
    // Tries this node's children, then its siblings (itself included), then those of each ancestor
    // up to the root, so the nearest level wins.
    for (const TWPXMLOneLevel* p = this; p; p = p->FOwner)
        for (const auto& c : p->FItems)
            if (!c->FIsText && c->FLowercaseName == lower && c->HasParam(paramName) &&
                c->GetParamValue(paramName).compare(paramValue, Qt::CaseInsensitive) == 0)
                return c.get();
    return nullptr;
}

TWPXMLOneLevel* TWPXMLOneLevel::FindText(const QString& text, bool caseSensitive, bool recursive,
                                         QList<TWPXMLOneLevel*>* list) const {
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    auto matches = [&](const TWPXMLOneLevel* n) {
        const QString content = n->ContentW();
        // Attributes are searched only in a node without content; any content, matching or not,
        // decides the result alone.
        if (!content.isEmpty()) return content.contains(text, cs);
        QList<QByteArray> items;
        for (const QString& p : n->FParams)
            items.append(p.toUtf8());
        return QString::fromUtf8(XmlCommaText(items, true)).contains(text, cs);
    };
    TWPXMLOneLevel* first = nullptr;
    std::vector<TWPXMLOneLevel*> work;
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        work.push_back(it->get());
    while (!work.empty()) {
        TWPXMLOneLevel* n = work.back();
        work.pop_back();
        if (matches(n)) {
            if (!first) first = n;
            // Without a list the first hit ends the search. With one the walk goes on, appending
            // to whatever the list already holds, and the first hit is still the return value.
            if (!list) return first;
            list->append(n);
        }
        if (recursive)
            for (int i = n->Count() - 1; i >= 0; --i)
                work.push_back(n->GetSubElement(i));
    }
    return first;
}

int TWPXMLOneLevel::GetEValue(QByteArrayView tagName, int defValue) const {
    const TWPXMLOneLevel* n = tagName.isEmpty() ? this : Find(tagName);
    if (!n) return defValue;
    bool ok = false;
    // A "value" attribute takes precedence over the content, even when it is no number: value="12"
    // gives 12 whatever the content, and value="x" gives `defValue`. An empty `tagName` reads this
    // node itself.
    const int v = n->HasParam(QStringLiteral("value"))
                      ? n->GetParamValue(QStringLiteral("value")).toInt(&ok)
                      : n->ContentW().trimmed().toInt(&ok);
    return ok ? v : defValue;
}

// Chooses its source as GetEValue does. The attribute is converted to 8-bit text, while the
// content is returned as the stored bytes.
QByteArray TWPXMLOneLevel::GetSValue(QByteArrayView tagName) const {
    const TWPXMLOneLevel* n = tagName.isEmpty() ? this : Find(tagName);
    if (!n) return {};
    if (n->HasParam(QStringLiteral("value")))
        return XMLTextToBytes(n->GetParamValue(QStringLiteral("value")));
    return n->FContent;
}

// Children b and c give "b";"c" with the quotes included. Text nodes are left out.
QByteArray TWPXMLOneLevel::ColonText() const {
    QByteArray r;
    for (const auto& c : FItems) {
        if (c->FIsText) continue;
        if (!r.isEmpty()) r.append(';');
        r.append('"');
        r.append(c->FName);
        r.append('"');
    }
    return r;
}

QByteArray TWPXMLOneLevel::CommaText() const {
    QByteArray r;
    for (const auto& c : FItems) {
        if (c->FIsText) continue;
        if (!r.isEmpty()) r.append(", ");
        r.append(c->FName);
    }
    return r;
}

// ---------------------------------------------------------------------------
// Creation

TWPXMLOneLevel* TWPXMLOneLevel::WalkPath(QByteArrayView tagPathName, bool& added) {
    added = false;
    TWPXMLOneLevel* cur = this;
    for (QByteArrayView seg : PathSegments(tagPathName)) {
        TWPXMLOneLevel* next = cur->Find(seg);
        // Overwritten at each segment, so it tells about the last one: with a/b present, "a/b/c"
        // creates c and sets true, while "a/b" sets false. A path without segments leaves it false
        // and returns this node.
        added = next == nullptr;
        if (!next) next = cur->AppendTag(seg.toByteArray());
        cur = next;
    }
    return cur;
}

// Replaces the content of a node that already exists, keeping its attributes and children. An
// empty path writes to this node.
TWPXMLOneLevel* TWPXMLOneLevel::AddTagValue(QByteArrayView tagPathName, const QByteArray& value) {
    bool added = false;
    TWPXMLOneLevel* n = WalkPath(tagPathName, added);
    n->FContent = value;
    MarkModified();
    return n;
}

TWPXMLOneLevel* TWPXMLOneLevel::AddTagValue(QByteArrayView tagPathName, int value) {
    return AddTagValue(tagPathName, QByteArray::number(value));
}

TWPXMLOneLevel* TWPXMLOneLevel::AddTag(QByteArrayView tagPathName) {
    return AddTagValue(tagPathName, QByteArray());
}

TWPXMLOneLevel* TWPXMLOneLevel::AddTag(QByteArrayView tagPathName, bool& added) {
    TWPXMLOneLevel* n = WalkPath(tagPathName, added);
    // The content is emptied even when the node was already there, so `added` tells the caller
    // whether old text may have been lost.
    n->FContent.clear();
    MarkModified();
    return n;
}

// Makes a new child even if one of that name exists. The node comes from the tree's factory so
// that it has the tree's item class, and Add may raise the first-level error.
TWPXMLOneLevel* TWPXMLOneLevel::AppendTag(const QByteArray& name) {
    std::unique_ptr<TWPXMLOneLevel> n =
        FParent ? FParent->NewItem() : std::make_unique<TWPXMLOneLevel>(nullptr);
    n->SetName(name);
    return Add(std::move(n));
}

TWPXMLOneLevel* TWPXMLOneLevel::AppendTagIfNeeded(const QByteArray& name) {
    // An existing child is returned untouched, unlike AddTag, which would empty its content.
    if (TWPXMLOneLevel* n = Find(name)) return n;
    return AppendTag(name);
}

TWPXMLOneLevel* TWPXMLOneLevel::AppendTagIfNeeded(const QByteArray& name, const QString& paramName,
                                                  const QString& paramValue) {
    const QByteArray lower = AsciiLowerBytes(name);
    // Name and attribute must both match; a child with the right name but another value is passed
    // over, and a new sibling is made beside it.
    for (const auto& c : FItems)
        if (!c->FIsText && c->FLowercaseName == lower && c->ParamvalueIs(paramName, paramValue))
            return c.get();
    TWPXMLOneLevel* n = AppendTag(name);
    n->AddParam(paramName, paramValue);
    return n;
}

// ---------------------------------------------------------------------------
// Writing this node

void TWPXMLOneLevel::SaveToStream(QIODevice* stream, bool withPath) {
    if (!FParent) return;
    // The tree's writer learns through these two fields which node to write and whether its
    // parents are wanted. FSaveItem is reset on both ways out, since the tree would otherwise keep
    // a pointer to a node that may be deleted later.
    FParent->FSaveItem = this;
    FParent->FSaveItemParents = withPath;
    try {
        FParent->TWPCustomXMLInterface::SaveToStream(stream);
    } catch (...) {
        FParent->FSaveItem = nullptr;
        throw;
    }
    FParent->FSaveItem = nullptr;
}

void TWPXMLOneLevel::SaveToFile(const QString& fileName, bool withPath) {
    if (!FParent) return;
    // The same hand-over as in SaveToStream, with the same reset on success and on an exception.
    FParent->FSaveItem = this;
    FParent->FSaveItemParents = withPath;
    try {
        FParent->TWPCustomXMLInterface::SaveToFile(fileName);
    } catch (...) {
        FParent->FSaveItem = nullptr;
        throw;
    }
    FParent->FSaveItem = nullptr;
}

QByteArray TWPXMLOneLevel::AsString() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A node without a tree returns at once from SaveToStream, which leaves the result empty.
    SaveToStream(&buffer, false);
    return bytes;
}

} // namespace verbora
