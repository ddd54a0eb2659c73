#pragma once
// Named paragraph styles and numbering styles. A style is an element with a
// numeric id (from 101), a name with a lookup form and a class part, and the
// attribute set that holds its formatting. Attribute sets refer to styles
// only by id.
#include "engine/model/text_style.h"
#include "platform/owned_collection.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace verbora {

class TWPRTFStyleCollection;

enum TWPRTFStyleElementKind : int { wpIsParStyle = 0, wpIsNumberStyle = 1, wpIsCharStyle = 2 };
enum TWPRTFStyleElementLockFlag : int {
    wpClearDoesNotDelete = 0,
    wpLoadDoesNotOverride = 1,
    wpAlwaysSaveInVRB = 2
};
using TWPRTFStyleElementLock = EnumSet<TWPRTFStyleElementLockFlag>;
enum TWPRTFStyleCollectionLockModeFlag : int {
    wpNeverLoadStyles = 0,
    wpNeverClearStyles = 1,
    wpNeverWriteStyles = 2
};
using TWPRTFStyleCollectionLockMode = EnumSet<TWPRTFStyleCollectionLockModeFlag>;
enum TWCheckStyleIntegrityResult : int {
    wpStyleOk = 0,
    wpStyleUnknown = 1,
    wpStyleCircularReference = 2
};

constexpr uint32_t WPStyleUsedByAll = 0xFFFFFFFFu;

// The largest style sheet file read, from the editor's styles or the style
// dialog's file: a larger one is refused, not read into memory.
inline constexpr qint64 kMaxStyleFileSize = 64 * 1024 * 1024;

class TParagraph;

class TWPRTFStyleElement : public kesto::platform::CollectionItem {
public:
    explicit TWPRTFStyleElement(TWPRTFStyleCollection* collection);
    virtual ~TWPRTFStyleElement();

    int32_t id() const { return FStyleID; }
    QString Name() const { return FTextStyle->Name(); }
    void SetName(const QString& value);
    virtual TWPTextStyle* GetTextStyle() { return FTextStyle.get(); }
    TWPTextStyle* TextStyle() { return GetTextStyle(); }
    // Copies the attributes and tab stops of value into the style.
    void SetTextStyle(TWPTextStyle* value);
    // Copies the attribute set of another element.
    virtual void Assign(TWPRTFStyleElement* source);
    using kesto::platform::CollectionItem::Assign;
    // name=short-code text of the attributes.
    virtual QString GetDisplayName();
    TWPRTFStyleCollection* Collection() const { return FCollection; }
    uint32_t UsedBy() const { return FUsedBy; }
    int32_t Group() const { return FGroup; }
    void SetGroup(int32_t group) { FGroup = group; }
    int32_t LevelInGroup() const { return FLevelInGroup; }
    void SetLevelInGroup(int32_t level) { FLevelInGroup = level; }
    TWPRTFStyleElementKind Kind() const { return FKind; }
    const QString& LowercaseName() const { return FLowercaseName; }
    const QString& CSSClassName() const { return FCSSClassName; }
    const QString& FullName() const { return FFullName; }
    TWPRTFStyleElementLock Locked() const { return FLock; }
    void SetLocked(TWPRTFStyleElementLock value) { FLock = value; }
    bool Used() const { return FUsed; }
    void SetUsed(bool value) { FUsed = value; }
    int32_t Hidden() const { return FHidden; }
    void SetHidden(int32_t value) { FHidden = value; }
    bool IsDefault() const;
    void SetIsDefault(bool value);
    QString Description();
    void SetDescription(const QString& value);
    QString NextStyleName();
    void SetNextStyleName(const QString& value);
    QString NameNoSpace() const;
    // Counts the paragraphs of the attached documents that use this style,
    // removing from them what the style defines when asked to.
    int32_t OverwritePar(bool ClearParAttr, bool ClearCharAttr);

    TWPRTFStyleElementLock FLock;
    bool FUsed = false;
    int32_t FHidden = 0;
    int32_t _RTF_ID = 0;

private:
    friend class TWPRTFStyleCollection;
    friend class TWPRTFNumberStyleCollection;
    TWPRTFStyleCollection* FCollection;
    TWPRTFProps* FARTFProps;
    int32_t FStyleID = 0;
    TWPRTFStyleElementKind FKind = wpIsParStyle;
    int32_t FGroup = 0;
    int32_t FLevelInGroup = 0;
    std::unique_ptr<TWPTextStyle> FTextStyle;
    QString FFullName;
    QString FLowercaseName;
    int32_t FLowercaseNameLen = 0;
    QString FCSSClassName;
    uint32_t FUsedBy = WPStyleUsedByAll;
};

// One line of the text form split at its first "=": the name, and the
// short-code text as UTF-8 bytes.
struct TWPStyleTextLine {
    QString name;
    QByteArray codes;
};

class TWPRTFStyleCollection : public kesto::platform::OwnedCollectionBase {
public:
    TWPRTFStyleCollection(TWPRTFProps* RTFProps, TWPRTFStyleElementKind kind = wpIsParStyle);
    virtual ~TWPRTFStyleCollection();

    TWPRTFStyleElement* Items(int index) const {
        return static_cast<TWPRTFStyleElement*>(ItemAt(index));
    }
    // The elements in order, for range loops.
    class ItemView {
    public:
        struct Iterator {
            const TWPRTFStyleCollection* c;
            int i;
            TWPRTFStyleElement* operator*() const { return c->Items(i); }
            Iterator& operator++() {
                ++i;
                return *this;
            }
            bool operator!=(const Iterator& o) const { return i != o.i; }
        };
        explicit ItemView(const TWPRTFStyleCollection* c) : FC(c) {}
        Iterator begin() const { return {FC, 0}; }
        Iterator end() const { return {FC, FC->Count()}; }

    private:
        const TWPRTFStyleCollection* FC;
    };
    ItemView Elements() const { return ItemView(this); }
    // Assigns value into the existing element at index.
    void SetItem(int index, TWPRTFStyleElement* value);
    void Clear();
    void DeleteItem(TWPRTFStyleElement* element);
    // Removes and frees one element; false when it is not in this collection.
    bool DeleteElement(TWPRTFStyleElement* element);
    // Appends an element without id, name or notification.
    TWPRTFStyleElement* NewItem();

    virtual TWPRTFStyleElement* Add(const QString& StyleName,
                                    uint32_t UsedByMask = WPStyleUsedByAll);
    // Appends a style of that name with the next id, without looking for
    // one of that name first: for callers that index the names themselves
    // and would otherwise pay a walk of the list per new style.
    TWPRTFStyleElement* AppendElement(const QString& name, uint32_t UsedByMask = WPStyleUsedByAll);
    TWPTextStyle* AddStyle(const QString& StyleName, uint32_t UsedByMask = WPStyleUsedByAll);
    TWPRTFStyleElement* FindStyle(const QString& StyleName, const QString& StyleClass = QString(),
                                  uint32_t UsedByMask = WPStyleUsedByAll);
    TWPTextStyle* FindTextStyle(const QString& StyleName, const QString& StyleClass = QString(),
                                uint32_t UsedByMask = WPStyleUsedByAll);
    TWPRTFStyleElement* GetStyle(int32_t StyleNr) const;
    TWPRTFStyleElement* GetStyle(const QString& StyleName) const;
    QString GetStyleName(int32_t StyleNr) const;
    TWPTextStyle* GetTextStyle(int32_t StyleNr);
    int32_t GetID(TWPTextStyle* Style) const;
    int32_t GetID(const QString& StyleName) const;
    TWCheckStyleIntegrityResult CheckStyleIntegrity(TWPTextStyle* First, int32_t StyleNr) const;
    virtual TWPRTFStyleElement* FindEqual(TWPRTFStyleElement* LikeThisStyle, int32_t MaxIndex);
    // The id here of a style of another collection, copied (with its base
    // styles) when no style of that name exists.
    int32_t AddCopy(TWPRTFStyleElement* SourceStyle);
    // Copies another collection: ids, names and attributes; base styles and
    // following styles are resolved by name here.
    void Assign(TWPRTFStyleCollection* source);
    // Style collections as above; any other collection the generic way.
    void Assign(const kesto::platform::OwnedCollectionBase& source) override;
    void AssignNamesTo(QStringList& list) const;
    // Fills a style picker's list; the index of ThisName in it, or -1.
    int32_t GetStringList(QStringList& list, bool AddDefault, const QString& ThisName) const;
    TWPTextStyle* GetTextStyleGroup(int32_t StyleNr, int32_t LevelNr);
    // The first style of every numbering level 0..High (array size - 1).
    void GetLevelStyles(int32_t Group, std::vector<TWPRTFStyleElement*>& styles);
    virtual void ClearStyles(uint32_t UsedByMask);
    TWPRTFStyleElement* ModifyStyle(TWPRTFStyleElement* element) { return element; }
    void TransactionStart() {}
    void TransactionCommit() {}
    void TransactionRollback() {}

    // The text form: one "name=short codes" line per style, CR LF between.
    QString GetWPCSS();
    // The same as file bytes: names in cp1252, short codes as UTF-8.
    QByteArray GetWPCSSBytes();
    // Reads the text form. The whole text is checked first: a line the
    // collection cannot take raises and leaves the collection as it was.
    void SetWPCSS(const QStringList& lines, bool Merge, uint32_t UsedByMask = WPStyleUsedByAll);
    void SetWPCSS(const QString& text, bool Merge, uint32_t UsedByMask = WPStyleUsedByAll);
    void SetWPCSSLines(const std::vector<TWPStyleTextLine>& lines, bool Merge,
                       uint32_t UsedByMask = WPStyleUsedByAll);
    // Throws the engine exception when the file cannot be written.
    void SaveToFile(const QString& FileName);
    void LoadFromFile(const QString& FileName, bool Merge, uint32_t UsedByMask = WPStyleUsedByAll);
    // Splits file bytes into lines: a UTF-8 or UTF-16 byte-order mark decides
    // the encoding of the names, else they are cp1252; the short codes stay
    // bytes.
    static std::vector<TWPStyleTextLine> SplitStyleFile(const QByteArray& bytes);
    void GetCSSStringList(QStringList& list);
    QString GetCSS();
    virtual int32_t SetCSS(const QByteArray& CssString, bool Merge,
                           uint32_t UsedByMask = WPStyleUsedByAll);
    // Raises when Add would refuse this name (the numbering collection
    // takes only its own name forms); the text form is checked with it
    // before anything changes.
    virtual void ValidateStyleName(const QString& StyleName) const { (void)StyleName; }

    bool _OptimizedSearch() const { return FOptimizedSearch; }
    void Set_OptimizedSearch(bool on);
    int32_t CurrID() const { return FCurrID; }
    int32_t CurrGroup() const { return FCurrGroup; }
    TWPRTFStyleElement* SelectedStyle() const { return FSelectedStyle; }
    void SetSelectedStyle(TWPRTFStyleElement* e) { FSelectedStyle = e; }
    TWPRTFProps* RTFProps() const { return FStyleRTFProps; }
    TWPRTFStyleElementKind ElementKind() const { return FElementKind; }
    int32_t DefaultID() const { return FDefaultID; }
    void SetDefaultID(int32_t value) { FDefaultID = value; }
    TWPRTFStyleCollectionLockMode LockMode() const { return FLockMode; }
    void SetLockMode(TWPRTFStyleCollectionLockMode value) { FLockMode = value; }

    TWPRTFStyleCollectionLockMode FLockMode;
    int32_t FDefaultID = 0;

protected:
    // Makes an element of the collection's item class.
    virtual std::unique_ptr<TWPRTFStyleElement> CreateElement();
    std::unique_ptr<kesto::platform::CollectionItem> CreateItem() override {
        return CreateElement();
    }
    TWPRTFStyleElement* FindOrAppend(const QString& StyleName, uint32_t UsedByMask, bool& appended);
    void DeleteAt(int index);
    int32_t FStyleNr = 100;
    int32_t FCurrID = 0;

private:
    friend class TWPRTFStyleElement;
    int32_t CopyStyle(TWPRTFStyleElement* source, int depth);
    TWPRTFProps* FStyleRTFProps;
    TWPRTFStyleElementKind FElementKind;
    int32_t FCurrGroup = 0;
    int32_t FLastStyleNr = 0;
    int32_t FLastStyleI = -1;
    TWPRTFStyleElement* FSelectedStyle = nullptr;
    QSet<QString> FNotAvailableStyles; // keys folded to ASCII lower case
    bool FOptimizedSearch = false;
};

} // namespace verbora

// The numbering collection extends the style collection.
#include "engine/model/number_styles.h"
