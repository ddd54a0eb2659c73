#pragma once
// Named paragraph styles and numbering styles. A style is an element with a
// numeric id (from 101), a name with a lookup form and a class part, and the
// attribute set that holds its formatting. Attribute sets refer to styles
// only by id.
#include "engine/model/text_style.h"

#include <QSet>
#include <QString>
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

class TWPRTFStyleElement {
public:
    explicit TWPRTFStyleElement(TWPRTFStyleCollection* collection);
    virtual ~TWPRTFStyleElement();

    int32_t id() const { return FStyleID; }
    QString Name() const { return FTextStyle->Name(); }
    void SetName(const QString& value);
    virtual TWPTextStyle* GetTextStyle() { return FTextStyle.get(); }
    TWPTextStyle* TextStyle() { return GetTextStyle(); }
    TWPRTFStyleCollection* Collection() const { return FCollection; }
    int Index() const;
    uint32_t UsedBy() const { return FUsedBy; }
    int32_t Group() const { return FGroup; }
    void SetGroup(int32_t group) { FGroup = group; }
    int32_t LevelInGroup() const { return FLevelInGroup; }
    void SetLevelInGroup(int32_t level) { FLevelInGroup = level; }
    TWPRTFStyleElementKind Kind() const { return FKind; }
    const QString& LowercaseName() const { return FLowercaseName; }
    const QString& CSSClassName() const { return FCSSClassName; }
    const QString& FullName() const { return FFullName; }

    TWPRTFStyleElementLock FLock;
    bool FUsed = false;
    int32_t FHidden = 0;
    int32_t _RTF_ID = 0;

private:
    friend class TWPRTFStyleCollection;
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

class TWPRTFStyleCollection {
public:
    TWPRTFStyleCollection(TWPRTFProps* RTFProps, TWPRTFStyleElementKind kind = wpIsParStyle);
    virtual ~TWPRTFStyleCollection();

    int Count() const { return int(FItems.size()); }
    TWPRTFStyleElement* Items(int index) const;
    void Clear();
    // Removes and frees one element; false when it is not in this collection.
    bool DeleteElement(TWPRTFStyleElement* element);

    virtual TWPRTFStyleElement* Add(const QString& StyleName,
                                    uint32_t UsedByMask = WPStyleUsedByAll);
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
    // Copies another collection: ids, names and attributes; base styles and
    // following styles are resolved by name here.
    void Assign(TWPRTFStyleCollection* source);

    bool _OptimizedSearch() const { return FOptimizedSearch; }
    void Set_OptimizedSearch(bool on);
    int32_t CurrID() const { return FCurrID; }
    int32_t CurrGroup() const { return FCurrGroup; }
    TWPRTFStyleElement* SelectedStyle() const { return FSelectedStyle; }
    TWPRTFProps* RTFProps() const { return FStyleRTFProps; }
    TWPRTFStyleElementKind ElementKind() const { return FElementKind; }

    TWPRTFStyleCollectionLockMode FLockMode;
    int32_t FDefaultID = 0;

protected:
    TWPRTFStyleElement* AppendElement(const QString& name, uint32_t UsedByMask);
    TWPRTFStyleElement* FindOrAppend(const QString& StyleName, uint32_t UsedByMask, bool& appended);

private:
    friend class TWPRTFStyleElement;
    TWPRTFProps* FStyleRTFProps;
    TWPRTFStyleElementKind FElementKind;
    std::vector<std::unique_ptr<TWPRTFStyleElement>> FItems;
    int32_t FStyleNr = 100;
    int32_t FCurrID = 0;
    int32_t FCurrGroup = 0;
    int32_t FLastStyleNr = 0;
    int32_t FLastStyleI = -1;
    TWPRTFStyleElement* FSelectedStyle = nullptr;
    QSet<QString> FNotAvailableStyles; // keys folded to ASCII lower case
    bool FOptimizedSearch = false;
};

// The numbering styles: a style collection whose elements are of the
// numbering kind.
class TWPRTFNumberStyleCollection : public TWPRTFStyleCollection {
public:
    explicit TWPRTFNumberStyleCollection(TWPRTFProps* RTFProps)
        : TWPRTFStyleCollection(RTFProps, wpIsNumberStyle) {}

    // The numbering lookups that attribute sets use (number_styles.cpp).
    // The numbering style of a paragraph (or any set), with its level and
    // whether the paragraph shows no number.
    TWPRTFStyleElement* FindParNumberStyle(TWPTextStyle* Par, int32_t& numlevel, bool& SkipNumber);
    TWPRTFStyleElement* FindNumberStyle(int32_t number_id, int32_t numlevel);
    // Fills the level slots 1..9 with the elements of an outline group (-1:
    // the default group); the number of slots filled.
    int InitGroupArray(int32_t GroupNr);
    TWPRTFStyleElement* GetGroupItem(int Index) const;
    // Gives DestStyle the indents of a numbering style; without a style the
    // indents are removed. False without DestStyle.
    bool ApplyIndents(TWPRTFStyleElement* style, TWPTextStyle* DestStyle);
    static bool IsAbstract(TWPRTFStyleElement* style);

    // The outline group that the group number -1 means.
    int32_t _DefaultGroupNr = 0;

private:
    TWPRTFStyleElement* FGroupItems[10] = {};
};

} // namespace verbora
