#pragma once
// Document variables: named texts and named data blocks a document carries
// (document information, document variables of the formats, settings of the
// report engine and of the application). Names compare without letter case;
// the first match in collection order wins.
#include "platform/enum_set.h"
#include "platform/owned_collection.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class QIODevice;

namespace verbora {

enum TWPRTFExtraDataMode : int { wpxText, wpxData };
enum TWPRTFExtraSubType : int { wpxDefault, wpxString, wpxNumber, wpxBoolean, wpxDate };
enum TWPRTFExtraDataOption : int {
    wpxSaveToRTF,
    wpxLoadFromRTF,
    wpxDoNotClear,
    wpxDoNotRemoveOnClear,
    wpxInvisible,
};
using TWPRTFExtraDataOptions = kesto::platform::EnumSet<TWPRTFExtraDataOption>;

// Magic number of the data stream of an item, and the largest data the
// stream form takes back.
inline constexpr uint32_t WPExtraDataMagic = 3163432;
inline constexpr int32_t WPExtraDataMaxStreamLength = 3000000;

class TWPRTFExtraDataItem : public kesto::platform::CollectionItem {
public:
    TWPRTFExtraDataItem() = default;

    const QString& Name() const { return FName; }
    void SetName(const QString& v) { FName = v; }
    QString text() const { return FText; }
    void Settext(const QString& v) { FText = v; }
    // The data bytes of a data item.
    const QByteArray& data() const { return FData; }
    void Setdata(const QByteArray& v) { FData = v; }
    TWPRTFExtraDataMode Mode() const { return FMode; }
    void SetMode(TWPRTFExtraDataMode v) { FMode = v; }
    TWPRTFExtraSubType SubType() const { return FSubType; }
    void SetSubType(TWPRTFExtraSubType v) { FSubType = v; }
    TWPRTFExtraDataOptions Options() const { return FOptions; }
    void SetOptions(TWPRTFExtraDataOptions v) { FOptions = v; }

    void Assign(const kesto::platform::CollectionItem& source) override;
    // Empties text and data; name, mode and options stay.
    virtual void Clear();
    virtual QString GetDisplayName() const;
    // The data stream form (little-endian magic, length, bytes); only a
    // data item with data writes anything.
    void SaveToStream(QIODevice* s) const;
    void LoadFromStream(QIODevice* s);
    bool IsStandardRTFInfo() const;

private:
    QString FName;
    QString FText;
    QByteArray FData;
    TWPRTFExtraDataMode FMode = wpxText;
    TWPRTFExtraSubType FSubType = wpxDefault;
    TWPRTFExtraDataOptions FOptions{wpxSaveToRTF, wpxLoadFromRTF};
};

class TWPRTFExtraDataCollection : public kesto::platform::OwnedCollection<TWPRTFExtraDataItem> {
public:
    TWPRTFExtraDataCollection() = default;

    TWPRTFExtraDataItem* Find(const QString& Name, TWPRTFExtraDataMode Mode) const;
    TWPRTFExtraDataItem* FindVar(const QString& s, bool StartsWith) const;
    QString GetString(const QString& Name) const;
    // The data of the data item of that name, nullptr when none.
    const QByteArray* GetStream(const QString& Name) const;
    TWPRTFExtraDataItem* GetVarItem(const QString& Name);
    void SetString(const QString& Name, const QString& Value);
    void AddString(const QString& Name, const QString& Value, bool AppendText);
    TWPRTFExtraDataItem* AddStreamItem(const QString& Name);
    // Clearing with the document's styles: items without wpxDoNotClear go,
    // items with wpxDoNotRemoveOnClear are only emptied; nothing while
    // locked.
    void ClearForDocument();

    bool Locked() const { return FLocked; }
    void SetLocked(bool v) { FLocked = v; }

private:
    bool FLocked = false;
};

} // namespace verbora
