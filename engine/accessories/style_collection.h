#pragma once
// A list of paragraph styles held apart from any document: each style is a
// named list of "name=value" lines. The list is read from and written into
// the paragraph styles of linked editors (or of any format table) and saved
// to and loaded from style-sheet files, either in the INI form (header line
// "[VERBORA-STYLES]", one section per style) or as CSS.
//
// Styles are looked up by name through an index of lower-cased names, so
// loading or writing a sheet of a thousand styles stays linear.
#include "engine/editor/edit_box_links.h"
#include "engine/model/value_list.h"
#include "platform/enum_set.h"
#include "platform/owned_collection.h"
#include "platform/wp_exception.h"

#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace verbora {

// The value line that marks the default style, and the start of a style
// name that is a comment rather than a style.
inline const QString kLineIsDefault = QStringLiteral("IsDefault");
inline const QString kCommentStart = QStringLiteral("/*");

class TWPCustomRtfEdit;
class TWPRTFProps;
class TWPTextStyle;
class TWPStyleCollection;
class TWPParStyles;

// A misuse of the engine's interfaces, such as a malformed "name=value" text.
class EWPEngineModeError : public EWPException {
public:
    using EWPException::EWPException;
};

enum TWPStyleCollectionSaveMode : int { wpSaveWPCSSFormat, wpSaveCSSFormat, wpSaveINIFormat };
enum TWPExtraStyleDisplayTypes : int { wpstBlock, wpstInline, wpstList, wpstNone };
enum TWPStyleCollectionUsageFlag : int { wpReadStylesFromEditbox, wpSetStylesInEditbox };
using TWPStyleCollectionUsage = kesto::platform::EnumSet<TWPStyleCollectionUsageFlag>;

// The exact texts of the collection's failures.
inline constexpr const char* kStyleSyntaxError = "Stylesyntax: Name=Value";
inline constexpr const char* kStylePropertyNotFound = "Property not found:";
inline constexpr const char* kNeedEditBoxForCSS = "We need EditBox to save CSS";
inline constexpr const char* kStyleSheetHeader = "[VERBORA-STYLES]";

// One style: its name, its base and next style, and its value lines.
class TWPParStyle : public kesto::platform::CollectionItem {
public:
    explicit TWPParStyle(TWPParStyles* AllStyles);
    // Forgets the collection's default-style and held-notice references.
    ~TWPParStyle() override;

    // Renaming tells every linked editor: its paragraph style of the old
    // name takes the new one.
    const QString& Name() const { return FName; }
    void SetName(const QString& value);
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    const QString& BasedOnStyle() const { return FBasedOnStyle; }
    void SetBasedOnStyle(const QString& value);
    const QString& NextStyle() const { return FNextStyle; }
    void SetNextStyle(const QString& value);
    int32_t Tag() const;
    void SetTag(int32_t value);
    int32_t NumberLevel() const;
    void SetNumberLevel(int32_t value);
    bool IsOutline() const;
    void SetIsOutline(bool value);
    bool KeepTogether() const;
    void SetKeepTogether(bool value);
    bool KeepWithNext() const;
    void SetKeepWithNext(bool value);
    // At most one style of a collection carries the default flag.
    bool IsDefaultStyle() const;
    void SetIsDefaultStyle(bool value);
    TWPExtraStyleDisplayTypes CSSDisplay() const { return FCSSDisplay; }
    void SetCSSDisplay(TWPExtraStyleDisplayTypes value) { FCSSDisplay = value; }
    TWPValueList& Values() { return FValues; }
    const TWPValueList& Values() const { return FValues; }
    void SetValues(const kesto::platform::StringList& lines);

    // Raises EWPEngineModeError for a text that is no "name=value"; stores
    // the pair and then raises "Property not found:" for a name other than
    // the style's own keys.
    virtual void AddValueText(const QString& Text);
    // The lines become the attributes of the text style (short-code names).
    virtual void ReadFromPar(TWPTextStyle* txtstyle);
    virtual void RemoveValue(const QString& ValueName);
    virtual void AddValue(const QString& ValueName, const QString& Value);
    virtual QString GetValue(const QString& ValName) const;
    virtual void Clear();

    // Merges the lines of the base chain into NewValues, outermost base
    // first, so that nearer styles win.
    void MergeValues(TWPValueList& NewValues);
    // Rebuilds the base chain by name; a chain that comes back to itself
    // clears this style's base and is this style alone.
    int InheritStyleCount();
    // Chain entry index (0 is this style), nullptr outside the chain.
    TWPParStyle* GetInheritedStyle(int index) const;
    QString CSSName();
    void SetCSSName(const QString& text);
    QString AsString() const;
    QString DisplayName();
    // Copies another style (or empties this one for nullptr).
    void Assign(const TWPParStyle* Source);
    void Assign(const kesto::platform::CollectionItem& source) override;

    // Unit-wide number, 1 for the first style ever made.
    int32_t AbsoluteID = 0;
    bool found = false;

private:
    friend class TWPParStyles;
    friend class TWPStyleCollection;
    void ValuesChanged();
    void Notify();

    std::vector<TWPParStyle*> FInherited;
    QString FName;
    QString FOriginalName;
    bool FModified = false;
    QString FBasedOnStyle;
    QString FNextStyle;
    bool FUsed = false;
    TWPValueList FValues;
    TWPExtraStyleDisplayTypes FCSSDisplay = wpstBlock;
    TWPParStyles* FAllStyles;
    TWPStyleCollection* FController;
    bool FQuietValues = false;
};

class TWPParStyles : public kesto::platform::OwnedCollection<TWPParStyle> {
public:
    explicit TWPParStyles(TWPStyleCollection* Owner, ItemFactory factory = {});
    ~TWPParStyles() override;

    TWPParStyle* Items(int index) const { return OwnedCollection::Items(index); }
    // The existing style of that name (ignoring case), or a new one.
    TWPParStyle* AddName(const QString& Name);
    // The first style of that name ignoring case, or nullptr.
    TWPParStyle* FindName(const QString& Name) const;
    int StyleCount() const { return Count(); }
    void Assign(const OwnedCollectionBase& source) override;
    TWPStyleCollection* Owner() const { return FOwner; }

    bool ActivateUndo = false;

protected:
    void Notify(kesto::platform::CollectionItem* item,
                kesto::platform::CollectionNotification action) override;
    void Update(kesto::platform::CollectionItem* item) override;

private:
    friend class TWPParStyle;
    void NameChanged() { FIndexValid = false; }
    void RebuildIndex() const;

    bool FInAssign = false;
    TWPStyleCollection* FOwner;
    QString FNewName;
    bool FHasNewName = false;
    // Lower-cased name -> first style of that name; rebuilt after renames
    // and deletions, kept up to date while styles are only appended.
    mutable QHash<QString, TWPParStyle*> FIndex;
    mutable bool FIndexValid = true;
};

class TWPStyleCollection {
public:
    using TWPStyleCollectionChangeStyleEvent =
        std::function<void(TWPStyleCollection* Sender, TWPParStyle* Style)>;

    TWPStyleCollection();
    // Styles of a class of the caller's (the item factory makes them).
    explicit TWPStyleCollection(TWPParStyles::ItemFactory ItemClass);
    virtual ~TWPStyleCollection();
    TWPStyleCollection(const TWPStyleCollection&) = delete;
    TWPStyleCollection& operator=(const TWPStyleCollection&) = delete;

    TWPEditBoxLinkCollection* ControlledMemos() { return FControlledMemos.get(); }
    TWPParStyles* Styles() { return FStyles.get(); }
    TWPStyleCollectionSaveMode SaveToStreamFormat() const { return FSaveToStreamFormat; }
    void SetSaveToStreamFormat(TWPStyleCollectionSaveMode value) { FSaveToStreamFormat = value; }
    TWPStyleCollectionUsage Usage() const { return FUsage; }
    void SetUsage(TWPStyleCollectionUsage value) { FUsage = value; }
    bool NumberingControlledByStyles() const { return FNumberingControlledByStyles; }
    void SetNumberingControlledByStyles(bool value) { FNumberingControlledByStyles = value; }
    TWPParStyle* DefaultParStyle() const { return FDefaultParStyle; }

    void Loaded();
    void Clear();
    int StyleCount() const { return FStyles->Count(); }
    TWPParStyle* Add(const QString& StyleName);
    TWPParStyle* Find(const QString& StyleName) const;
    // Raises EWPStyleNotFound.
    TWPParStyle* StyleByName(const QString& StyleName) const;
    void GetStyleList(QStringList& Strings) const;
    void BeginUpdate();
    void EndUpdate();

    void ReadStyles(TWPCustomRtfEdit* SourceEditBox);
    void ReadStyles(TWPRTFProps* SourceRTFProps);
    void WriteStyles(TWPCustomRtfEdit* DestEditBox);
    void Update(TWPRTFProps* DestRTFProps, bool OnlyModified);

    // Writes the whole text to a temporary file beside the target and
    // renames it over the target: a failure leaves the old file as it was.
    void SaveToFile(const QString& Filename);
    virtual void SaveToStream(QIODevice& Stream);
    void SaveToINIStream(QIODevice& Stream);
    void SaveToCSSStream(QIODevice& Stream);
    // Reads the whole file first: an unreadable, empty or special file
    // raises and leaves the styles as they were.
    void LoadFromFile(const QString& FileName);
    virtual void LoadFromStream(QIODevice& Stream, bool IsINIFormat);
    void AppendFromFile(const QString& FileName);
    void AppendFromString(const QString& Source);
    QString AsString();
    void SetAsString(const QString& text);

    std::function<void(TWPStyleCollection* Sender)> OnChangeStyleList;
    TWPStyleCollectionChangeStyleEvent OnChangeStyle;

protected:
    // The link notices of the controlled editors.
    virtual void UpdateState(TWPCustomRtfEdit* EditBox, TWPEditBoxLinkMsg State);

private:
    friend class TWPParStyle;
    friend class TWPParStyles;
    void ChangeStyleList();
    void ChangeStyle(TWPParStyle* Style);
    void LoadFromText(const QByteArray& bytes, bool IsINIFormat);
    void LoadINI(const QString& text);
    void LoadCSS(const QString& text);
    void UpdateTable(TWPRTFProps* props, bool OnlyModified);
    QByteArray INIBytes();
    QByteArray CSSBytes();

    std::unique_ptr<TWPEditBoxLinkCollection> FControlledMemos;
    bool FAppendMode = false;
    TWPStyleCollectionSaveMode FSaveToStreamFormat = wpSaveWPCSSFormat;
    bool FPendingOnChangeStyleList = false;
    bool FPendingChangeStyle = false;
    TWPParStyle* FChangedStyle = nullptr;
    std::unique_ptr<TWPParStyles> FStyles;
    bool FHTMLMode = false;
    int FUpdateLock = 0;
    bool FNumberingControlledByStyles = false;
    TWPParStyle* FDefaultParStyle = nullptr;
    TWPStyleCollectionUsage FUsage{wpReadStylesFromEditbox};
};

} // namespace verbora
