#pragma once
// The XML tree: the reader's events turned into a tree of nodes, with path
// lookups, attribute access, creation of elements by path, merging of a
// second document (append mode), a simple undo of whole-tree states, and
// serialisation back to XML text.
#include "engine/xml/xml_parser.h"

#include <QList>

#include <memory>
#include <vector>

namespace verbora {

class TWPCustomXMLTree;

// Only one element is allowed on the first level and a second was added.
class EWPXMLMultipleEntriesOnFirstLevelError : public EWPException {
public:
    using EWPException::EWPException;
};

// One node: an element (named) or a text node (nameless). Owns its children.
class TWPXMLOneLevel {
public:
    explicit TWPXMLOneLevel(TWPCustomXMLTree* aOwner);
    // Frees the children, leaves the parent, and clears the tree's root
    // reference when this was the root.
    virtual ~TWPXMLOneLevel();
    TWPXMLOneLevel(const TWPXMLOneLevel&) = delete;
    TWPXMLOneLevel& operator=(const TWPXMLOneLevel&) = delete;

    // --- children -------------------------------------------------------
    int Count() const { return int(FItems.size()); }
    // nullptr for a bad index.
    TWPXMLOneLevel* GetSubElement(int index) const;
    TWPXMLOneLevel* Items(int index) const { return GetSubElement(index); }
    int IndexOf(const TWPXMLOneLevel* child) const;
    // Appends a child and makes this node its parent. Raises
    // EWPXMLMultipleEntriesOnFirstLevelError (and frees the child) when the
    // tree allows one top-level element only and this root has one.
    TWPXMLOneLevel* Add(std::unique_ptr<TWPXMLOneLevel> child);
    // Releases a child from this node; nullptr when it is none of ours.
    std::unique_ptr<TWPXMLOneLevel> Extract(TWPXMLOneLevel* child);

    // --- fields ---------------------------------------------------------
    int ReadPos() const { return FReadPos; }
    TWPCustomXMLTree* OwnerTree() const { return FParent; }
    TWPXMLOneLevel* Parent() const { return FOwner; }
    // nullptr does nothing; otherwise moves this node to the end of the new
    // parent's children (back to the old parent when that fails).
    void SetParent(TWPXMLOneLevel* newParent);
    bool IsText() const { return FIsText; }
    bool IsClosed() const { return FIsClosed; }
    void SetIsClosed(bool v) { FIsClosed = v; }
    bool IsNew() const { return FIsNew; }
    bool IsCDDATA() const { return FIsCDDATA; }
    void SetIsCDDATA(bool v) { FIsCDDATA = v; }
    bool WriteLineBreak() const { return FWriteLineBreak; }
    void SetWriteLineBreak(bool v) { FWriteLineBreak = v; }
    // Character data inside becomes text child nodes.
    bool IsTextElement = false;
    bool Selected() const { return FSelected; }
    // Sets the flag on all descendants too.
    void SetSelected(bool v);
    bool ContentIsUTF8() const { return FContentIsUTF8; }
    void SetContentIsUTF8(bool v) { FContentIsUTF8 = v; }
    const QByteArray& Name() const { return FName; }
    virtual void SetName(const QByteArray& value);
    const QByteArray& LowercaseName() const { return FLowercaseName; }
    const QByteArray& Content() const { return FContent; }
    void SetContent(const QByteArray& value) { FContent = value; }
    const QString& Comment() const { return FComment; }
    void SetComment(const QString& value) { FComment = value; }
    // Wide view of the content: UTF-8 when flagged (or the tree is UTF-8),
    // else the 8-bit code page. Setting stores UTF-8.
    QString ContentW() const;
    void SetContentW(const QString& value);
    bool UTF8() const;
    void* Obj() const { return FObject; }
    void SetObj(void* obj) { FObject = obj; }
    // Owned by the node; shared with duplicates.
    const std::shared_ptr<void>& AnyData() const { return FAnyData; }
    void SetAnyData(std::shared_ptr<void> data) { FAnyData = std::move(data); }
    const TWPXMLParams& Params() const { return FParams; }
    TWPXMLParams& Params() { return FParams; }

    // --- structure ------------------------------------------------------
    // "/b/a/" for a node under "a" under the top-level "b".
    QByteArray Path() const;
    void SetPath(const QByteArray& path);
    int Depth() const;
    bool SwapWithPrev();
    bool SwapWithNext();
    virtual std::unique_ptr<TWPXMLOneLevel> Duplicate(TWPCustomXMLTree* newParent) const;
    std::unique_ptr<TWPXMLOneLevel> CopyTree(TWPCustomXMLTree* newParent) const;
    bool BeginUpdate();
    void EndUpdate();
    virtual void Clear();
    void ClearContent();

    // --- lookups --------------------------------------------------------
    TWPXMLOneLevel* Find(QByteArrayView tagName) const;
    bool NameEqual(QByteArrayView lowerCaseName) const;
    bool InsideName(QByteArrayView lowerCaseName) const;
    TWPXMLOneLevel* FindRecursive(QByteArrayView tagName) const;
    TWPXMLOneLevel* FindPath(QByteArrayView tagPathName) const;
    TWPXMLOneLevel* FindParamRecursive(QByteArrayView tagName, const QString& paramName,
                                       const QString& paramValue) const;
    TWPXMLOneLevel* FindParamInherited(QByteArrayView tagName, const QString& paramName,
                                       const QString& paramValue) const;
    TWPXMLOneLevel* FindText(const QString& text, bool caseSensitive, bool recursive,
                             QList<TWPXMLOneLevel*>* list = nullptr) const;
    bool HasElement(QByteArrayView tagName) const { return Find(tagName) != nullptr; }
    int GetEValue(QByteArrayView tagName, int defValue) const;
    QByteArray GetSValue(QByteArrayView tagName) const;
    QByteArray ColonText() const;
    QByteArray CommaText() const;
    // This node written alone, without header.
    QByteArray AsString();

    // --- creation -------------------------------------------------------
    TWPXMLOneLevel* AddTagValue(QByteArrayView tagPathName, const QByteArray& value);
    TWPXMLOneLevel* AddTagValue(QByteArrayView tagPathName, int value);
    TWPXMLOneLevel* AddTag(QByteArrayView tagPathName);
    TWPXMLOneLevel* AddTag(QByteArrayView tagPathName, bool& added);
    TWPXMLOneLevel* AppendTag(const QByteArray& name);
    TWPXMLOneLevel* AppendTagIfNeeded(const QByteArray& name);
    TWPXMLOneLevel* AppendTagIfNeeded(const QByteArray& name, const QString& paramName,
                                      const QString& paramValue);
    void SaveToFile(const QString& fileName, bool withPath);
    void SaveToStream(QIODevice* stream, bool withPath);

    // --- attributes -----------------------------------------------------
    void SetParamValue(const QString& name, const QString& value);
    void AddParam(const QString& name, const QString& value, bool overwrite = true);
    void AddParamI(const QString& name, int value, bool overwrite = true);
    void AddParamF(const QString& name, double value, bool overwrite = true);
    void SetParamFValue(const QString& name, double value);
    QString GetParamValue(const QString& name) const;
    bool GetParam(const QString& name, QString& value) const;
    QString ParamValueDef(const QString& name, const QString& defValue) const;
    QString ParamValueDef(const QString& name, const char* defValue) const {
        return ParamValueDef(name, QString::fromLatin1(defValue));
    }
    int ParamValueDef(const QString& name, int defValue) const;
    double ParamValueDef(const QString& name, double defValue) const;
    double GetParamFValue(const QString& name) const;
    void GetParamFValueDef(const QString& name, double& value) const;
    bool HasParam(const QString& name) const;
    int ParamCount() const { return int(FParams.size()); }
    void ParamDelete(const QString& name);
    bool ParamvalueIs(const QString& name, const QString& value) const;
    void ParamvalueToggle(const QString& name, const QString& value1, const QString& value2);
    QString GetInheritedParamValue(const QString& name) const;
    void MergeParams(std::unique_ptr<TWPXMLParams>& source);
    void MergeParamsDontFree(const TWPXMLParams& source);
    void ReadParams(const TWPXMLOneLevel* source, bool all, const QString& neutralString,
                    const QStringList& exceptList);
    void WriteParams(TWPXMLOneLevel* dest, const QString& neutralString,
                     const QStringList& exceptList, bool onlyOverwrite) const;

    // --- hooks for derived node classes ---------------------------------
    // Takes over the list (the caller's pointer becomes null).
    virtual void TakeParams(std::unique_ptr<TWPXMLParams>& params);
    virtual void ParamsLoaded() {}
    virtual QByteArray XMLBinaryProps() { return {}; }
    virtual void BeforeWriting() {}

private:
    friend class TWPCustomXMLTree;
    // Index of the first entry of that attribute, or -1.
    int ParamIndex(const QString& name) const;
    void MarkModified();
    TWPXMLOneLevel* WalkPath(QByteArrayView tagPathName, bool& added);
    // Raises the first-level error when this root may take no more children.
    void CheckAdd() const;
    void AddUnchecked(std::unique_ptr<TWPXMLOneLevel> child);

    int FReadPos = 0;
    TWPCustomXMLTree* FParent;
    TWPXMLOneLevel* FOwner = nullptr;
    bool FIsText = false;
    bool FIsClosed = false;
    bool FIsNew = false;
    bool FIsCDDATA = false;
    bool FWriteLineBreak = false;
    bool FSelected = false;
    bool FContentIsUTF8 = false;
    QByteArray FName;
    QByteArray FContent;
    QString FComment;
    QByteArray FLowercaseName;
    int FNameLen = 0;
    TWPXMLParams FParams;
    void* FObject = nullptr;
    std::shared_ptr<void> FAnyData;
    std::vector<std::unique_ptr<TWPXMLOneLevel>> FItems;
};

// Creates the nodes of a tree; the tree's item class.
using TWPXMLLevelClass = std::unique_ptr<TWPXMLOneLevel> (*)(TWPCustomXMLTree* tree);

class TWPCustomXMLTree : public TWPCustomXMLInterface {
public:
    using TXMLNotifyEvent = std::function<bool(TWPCustomXMLTree* sender)>;
    using TTreeNotify = std::function<void(TWPCustomXMLTree* sender)>;

    TWPCustomXMLTree();
    // A null item class means TWPXMLOneLevel.
    explicit TWPCustomXMLTree(TWPXMLLevelClass itemClass);
    ~TWPCustomXMLTree() override;

    // The root, created when missing.
    TWPXMLOneLevel* Tree();
    // A new node of the item class (not yet in the tree).
    std::unique_ptr<TWPXMLOneLevel> NewItem();
    int ReadCount() const { return FReadCount; }
    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }

    bool AllowTextOutsideOfTags = false;
    bool AutoCreateClosedTags = false;
    bool DontSaveEmptyTags = false;
    bool DontAllowMultTagsOnFirstLevel = false;
    // Comments are neither attached nor written.
    bool _SkipComments = false;
    TXMLNotifyEvent OnBeginUpdate;
    TTreeNotify OnEndUpdate;
    // Writes only nodes with Selected.
    bool SaveSelected = false;

    void Clear() override;
    // Null: Clear; another tree: its text is loaded here.
    void Assign(TWPCustomXMLTree* source);
    void LoadFromString(const QByteArray& s);
    void AppendFromFile(const QString& filename);
    void AppendFromStream(QIODevice* stream);
    void AppendFromString(const QString& s);
    void AppendFromString(const QByteArray& s);
    TWPXMLOneLevel* Find(QByteArrayView tagPathName);
    bool DeleteTag(QByteArrayView tagPathName);
    TWPXMLOneLevel* FindParName(QByteArrayView tagPathName, const QString& paramName);
    TWPXMLOneLevel* FindParamNameValue(QByteArrayView tagPathName, const QString& paramName,
                                       const QString& paramValue);
    QString ValueOf(QByteArrayView tagName, const QString& paramName);
    TWPXMLOneLevel* TagByName(QByteArrayView tagPathName);
    QByteArray AsANSIString(QByteArrayView path = {});
    QByteArray AsCommaText(bool prefixFields, const QByteArray& prefixSeparator,
                           QByteArrayView path = {});
    void GetList(QStringList& list);
    bool SaveForUndo(const QString& why, bool dontOverwriteSameState);
    bool Undo(QString& why);
    int UndoCount() const { return int(FUndoList.size()); }

    // The owner calls this once the component's stored settings are in:
    // an OnLoaded held back until then is raised now.
    virtual void Loaded();

    // --- reading and writing --------------------------------------------
    void ParseData() override;
    void DoStartTag(const QString& tagName, std::unique_ptr<TWPXMLParams>& params,
                    bool isClosed) override;
    void DoEndTag(const QString& tagName) override;
    void DoComment(const QString& text) override;
    void DoText(const QString& text) override;
    void DoLoaded() override;
    void DoWriteStart() override;

private:
    friend class TWPXMLOneLevel;
    struct UndoEntry {
        QString Why;
        std::unique_ptr<TWPXMLOneLevel> State;
    };
    void WriteNode(TWPXMLOneLevel* node);

    std::unique_ptr<TWPXMLOneLevel> FFirst;
    int FReadCount = 0;
    bool FModified = false;
    TWPXMLLevelClass FItemClass;
    TWPXMLOneLevel* FCurrentItem = nullptr;
    bool FNeedDoLoaded = false;
    bool FWasLoaded = false;
    TWPXMLOneLevel* FSaveItem = nullptr;
    bool FSaveItemParents = false;
    bool FReadingStyle = false;
    QString FLastComment;
    std::vector<UndoEntry> FUndoList;
    std::vector<UndoEntry> FRedoList;
    bool FAppendMode = false;
};

// The tree as dropped on forms or created in code.
class TWPXMLTree : public TWPCustomXMLTree {
public:
    using TWPCustomXMLTree::TWPCustomXMLTree;
};

} // namespace verbora
