// The XML tree: reading documents into nodes, tree-wide lookups and undo.
#include "engine/xml/xml_comma_text.h"
#include "engine/xml/xml_tree.h"

#include "platform/ascii_case.h"

#include <QBuffer>

namespace verbora {

namespace {

// Turns parser callbacks into a tree of nodes and answers lookups, listings and undo on it.
// ParseData resets the reading state and runs the base parser; DoStartTag finds or creates a node
// below the one on the object stack, DoText adds text to FCurrentItem, and DoEndTag takes the
// current node from the stack again. FFirst owns the live tree, while FCurrentItem only points
// into it. Append loads set FAppendMode, which keeps the existing nodes and merges matching tags
// into them. Undo works with whole copies of the tree.
constexpr char kStyleTag[] = "STYLE";
constexpr char kNameParam[] = "Name";

std::unique_ptr<TWPXMLOneLevel> NewPlainLevel(TWPCustomXMLTree* tree) {
    return std::make_unique<TWPXMLOneLevel>(tree);
}

bool IsStyleTag(const QString& name) {
    return kesto::platform::AsciiSameText(name, QString::fromLatin1(kStyleTag));
}

// Append mode on for one load, off again afterwards whatever happens.
struct AppendScope {
    bool& flag;
    explicit AppendScope(bool& f) : flag(f) { flag = true; }
    // Sets false instead of restoring an earlier value, so an inner scope would end append mode
    // for the outer one too.
    ~AppendScope() { flag = false; }
};

} // namespace

TWPCustomXMLTree::TWPCustomXMLTree() : TWPCustomXMLTree(nullptr) {}

TWPCustomXMLTree::TWPCustomXMLTree(TWPXMLLevelClass itemClass)
    : FItemClass(itemClass ? itemClass : &NewPlainLevel) {
    Tree();
}

TWPCustomXMLTree::~TWPCustomXMLTree() {
    // Nodes are created with a pointer to this tree, so they are released while its other members
    // still exist.
    FFirst.reset();
    FRedoList.clear();
    FUndoList.clear();
}

// Creates the root on demand, for instance after DeleteTag has removed it, so callers need no null
// check.
TWPXMLOneLevel* TWPCustomXMLTree::Tree() {
    if (!FFirst) FFirst = NewItem();
    return FFirst.get();
}

std::unique_ptr<TWPXMLOneLevel> TWPCustomXMLTree::NewItem() {
    std::unique_ptr<TWPXMLOneLevel> n = FItemClass(this);
    // A factory may return null; a plain node then takes its place.
    return n ? std::move(n) : NewPlainLevel(this);
}

void TWPCustomXMLTree::Clear() {
    TWPCustomXMLInterface::Clear();
    FCurrentItem = nullptr;
    if (FFirst) FFirst->Clear();
    FModified = false;
    FReadCount = 0;
}

void TWPCustomXMLTree::Assign(TWPCustomXMLTree* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    // Copies by way of the serialised document instead of node by node. The modified flag is reset
    // afterwards because loading may have set it.
    SetAsString(source->AsString());
    FModified = false;
}

void TWPCustomXMLTree::LoadFromString(const QByteArray& s) {
    SetAsString(s);
}

void TWPCustomXMLTree::AppendFromFile(const QString& filename) {
    AppendScope scope(FAppendMode);
    LoadFromFile(filename);
}

void TWPCustomXMLTree::AppendFromStream(QIODevice* stream) {
    AppendScope scope(FAppendMode);
    LoadFromStream(stream);
}

void TWPCustomXMLTree::AppendFromString(const QByteArray& s) {
    AppendScope scope(FAppendMode);
    SetAsString(s);
}

void TWPCustomXMLTree::AppendFromString(const QString& s) {
    AppendFromString(XMLTextToBytes(s));
}

TWPXMLOneLevel* TWPCustomXMLTree::Find(QByteArrayView tagPathName) {
    return Tree()->FindPath(tagPathName);
}

bool TWPCustomXMLTree::DeleteTag(QByteArrayView tagPathName) {
    if (!FFirst) return false;
    TWPXMLOneLevel* n = FFirst->FindPath(tagPathName);
    if (!n) return false;
    if (n == FCurrentItem) FCurrentItem = nullptr;
    // The root belongs to FFirst and must be released through it; a plain delete would leave
    // FFirst with a dangling pointer.
    if (n == FFirst.get())
        FFirst.reset();
    else
        delete n;
    return true;
}

TWPXMLOneLevel* TWPCustomXMLTree::FindParName(QByteArrayView tagPathName,
                                              const QString& paramName) {
    return FindParamNameValue(tagPathName, QLatin1String(kNameParam), paramName);
}

TWPXMLOneLevel* TWPCustomXMLTree::FindParamNameValue(QByteArrayView tagPathName,
                                                     const QString& paramName,
                                                     const QString& paramValue) {
    TWPXMLOneLevel* n = Find(tagPathName);
    if (!n) return nullptr;
    for (int i = 0; i < n->Count(); ++i) {
        TWPXMLOneLevel* c = n->GetSubElement(i);
        QString v;
        // Only direct children are compared. A child without the attribute is passed over, so an
        // empty paramValue does not match it.
        if (c->GetParam(paramName, v) && v.compare(paramValue, Qt::CaseInsensitive) == 0) return c;
    }
    return nullptr;
}

QString TWPCustomXMLTree::ValueOf(QByteArrayView tagName, const QString& paramName) {
    TWPXMLOneLevel* n = Tree()->FindRecursive(tagName);
    if (!n) return {};
    return paramName.isEmpty() ? n->ContentW() : n->GetParamValue(paramName);
}

TWPXMLOneLevel* TWPCustomXMLTree::TagByName(QByteArrayView tagPathName) {
    return Tree()->AddTag(tagPathName);
}

QByteArray TWPCustomXMLTree::AsANSIString(QByteArrayView path) {
    if (path.isEmpty()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        SaveToStream(&buffer);
        return bytes;
    }
    TWPXMLOneLevel* n = Find(path);
    return n ? n->AsString() : QByteArray();
}

QByteArray TWPCustomXMLTree::AsCommaText(bool prefixFields, const QByteArray& prefixSeparator,
                                         QByteArrayView path) {
    TWPXMLOneLevel* top = Find(path);
    if (!top) return {};
    QList<QByteArray> names;
    std::vector<TWPXMLOneLevel*> work;
    // Children are pushed last to first, so the first one is popped first and names come out in
    // document order.
    for (int i = top->Count() - 1; i >= 0; --i)
        work.push_back(top->GetSubElement(i));
    while (!work.empty()) {
        TWPXMLOneLevel* n = work.back();
        work.pop_back();
        if (n->IsText()) continue;
        bool hasElements = false;
        for (int i = 0; i < n->Count(); ++i)
            if (!n->GetSubElement(i)->IsText()) hasElements = true;
        if (!hasElements) {
            // Only the immediate parent is used as prefix: with a dot as separator, a leaf c in b
            // in a gives b.c. A leaf directly below the start node gets no prefix.
            if (prefixFields && n->Parent() != top)
                names.append(n->Parent()->Name() + prefixSeparator + n->Name());
            else
                names.append(n->Name());
            continue;
        }
        for (int i = n->Count() - 1; i >= 0; --i)
            work.push_back(n->GetSubElement(i));
    }
    return XmlCommaText(names, false);
}

void TWPCustomXMLTree::GetList(QStringList& list) {
    TWPXMLOneLevel* root = Tree();
    std::vector<std::pair<TWPXMLOneLevel*, int>> work;
    for (int i = root->Count() - 1; i >= 0; --i)
        work.push_back({root->GetSubElement(i), 1});
    while (!work.empty()) {
        auto [n, level] = work.back();
        work.pop_back();
        if (n->IsText()) continue;
        // The number of stars is the depth: one for a child of the root, two for a grandchild.
        list.append(QString(level, QLatin1Char('*')) + XMLBytesToText(n->Path() + n->Name()));
        for (int i = n->Count() - 1; i >= 0; --i)
            work.push_back({n->GetSubElement(i), level + 1});
    }
}

bool TWPCustomXMLTree::SaveForUndo(const QString& why, bool dontOverwriteSameState) {
    // Repeated saves for the same reason (typing into one field, say) keep
    // the state from before the first of them.
    if (dontOverwriteSameState && !FUndoList.empty() && FUndoList.back().Why == why) return false;
    // A new state starts a new line of changes, and the undone states no longer follow from it.
    FRedoList.clear();
    // A copy is needed because later edits change the live nodes.
    FUndoList.push_back({why, Tree()->CopyTree(this)});
    return true;
}

bool TWPCustomXMLTree::Undo(QString& why) {
    if (FUndoList.empty()) return false;
    UndoEntry entry = std::move(FUndoList.back());
    FUndoList.pop_back();
    why = entry.Why;
    // The current item would otherwise point into the tree that now moves to the redo list.
    FCurrentItem = nullptr;
    // The live tree itself is moved, not copied, so node pointers held elsewhere no longer refer
    // to the live tree after an undo.
    FRedoList.push_back({why, std::move(FFirst)});
    FFirst = std::move(entry.State);
    return true;
}

void TWPCustomXMLTree::Loaded() {
    FWasLoaded = true;
    // Delivers the notification that DoLoaded held back because it came before Loaded, and does so
    // once.
    if (FNeedDoLoaded) {
        FNeedDoLoaded = false;
        TWPCustomXMLInterface::DoLoaded();
    }
}

// ---------------------------------------------------------------------------
// Reading

void TWPCustomXMLTree::ParseData() {
    // A comment left from an earlier load would otherwise be attached to the first tag of this
    // one.
    FLastComment.clear();
    FCurrentItem = nullptr;
    FReadingStyle = false;
    if (!FAppendMode) Clear();
    TWPCustomXMLInterface::ParseData();
    FCurrentItem = nullptr;
}

void TWPCustomXMLTree::DoStartTag(const QString& tagName, std::unique_ptr<TWPXMLParams>& params,
                                  bool isClosed) {
    ++FReadCount;
    if (HTMLMode && !isClosed && IsStyleTag(tagName)) FReadingStyle = true;
    TWPXMLOneLevel* root = Tree();
    // With tags open but no node on the stack, the root becomes the parent; otherwise the cast
    // below would yield null.
    if (Depth() > 0 && !ObjectStack()) SetObjectStack(root);
    TWPXMLOneLevel* parent = Depth() > 0 ? static_cast<TWPXMLOneLevel*>(ObjectStack()) : root;

    const QByteArray name = XMLTextToBytes(tagName);
    TWPXMLOneLevel* node = nullptr;
    std::unique_ptr<TWPXMLOneLevel> fresh;
    // Append mode looks for a match only below the root or below a parent not marked new. Below a
    // new parent, equal siblings stay separate nodes.
    if (FAppendMode && (parent == root || !parent->IsNew())) node = parent->Find(name);
    if (node) {
        // DoText appends, so the old content has to go first for new text to replace it. Existing
        // children stay.
        node->FContent.clear();
        node->MergeParams(params);
        node->FIsNew = false;
    } else {
        fresh = NewItem();
        fresh->SetName(name);
        fresh->FIsClosed = isClosed;
        fresh->TakeParams(params);
        fresh->FIsNew = true;
        node = fresh.get();
    }
    // A comment belongs to the tag that follows it. It is cleared even when comments are skipped,
    // so it cannot reach a later tag.
    if (!FLastComment.isEmpty()) {
        if (!_SkipComments) node->FComment += FLastComment;
        FLastComment.clear();
    }
    node->FReadPos = FReadCount;
    // Only ownership moves here; node goes on pointing at the same object.
    if (fresh) parent->Add(std::move(fresh));
    // A closed tag takes no text or children, so the current node stays as it was.
    if (!isClosed) {
        FCurrentItem = node;
        SetObjectStack(node);
    }
    node->ParamsLoaded();
    TWPCustomXMLInterface::DoStartTag(tagName, params, isClosed);
}

void TWPCustomXMLTree::DoEndTag(const QString& tagName) {
    if (HTMLMode && IsStyleTag(tagName)) FReadingStyle = false;
    FCurrentItem = static_cast<TWPXMLOneLevel*>(ObjectStack());
    TWPCustomXMLInterface::DoEndTag(tagName);
    if (FCurrentItem) FCurrentItem->ParamsLoaded();
}

void TWPCustomXMLTree::DoComment(const QString& text) {
    // Inside a style element of an HTML document, comment text is the style sheet itself and is
    // not kept as a node comment.
    if (FReadingStyle) {
        TWPXMLStyleSheet* sheet = StyleSheets().Add();
        sheet->Mode = wpcssEmbedInHTML;
        sheet->Sheet = XMLTextToBytes(text);
        return;
    }
    const QString trimmed = text.trimmed();
    if (FLastComment.isEmpty())
        FLastComment = trimmed;
    else
        FLastComment += QLatin1String(" -->\r\n <!-- ") + trimmed;
}

void TWPCustomXMLTree::DoText(const QString& text) {
    TWPXMLOneLevel* cur = FCurrentItem;
    if (!cur) return;
    const QByteArray bytes = XMLTextToBytes(text);
    // Once there are child elements, text becomes an unnamed child of its own, which keeps its
    // place among them. With AllowTextOutsideOfTags off, such text is dropped, unless the node is
    // a text element.
    if (cur->IsTextElement || (cur->Count() > 0 && AllowTextOutsideOfTags)) {
        std::unique_ptr<TWPXMLOneLevel> t = NewItem();
        t->SetName(QByteArray());
        t->FContent = bytes;
        t->FContentIsUTF8 = FHasUTF8;
        cur->Add(std::move(t));
    } else if (cur->Count() == 0) {
        cur->FContent.append(bytes);
        if (FHasUTF8) cur->FContentIsUTF8 = true;
    }
}

void TWPCustomXMLTree::DoLoaded() {
    if (FWasLoaded)
        TWPCustomXMLInterface::DoLoaded();
    else
        FNeedDoLoaded = true;
}

} // namespace verbora
