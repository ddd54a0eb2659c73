#pragma once
// Document variables: named texts (document information such as title and
// author, RTF document variables, settings of mail merge and the program)
// and named data blocks. Names are compared without regard to the case of
// ASCII letters; the first match in collection order wins.
#include "platform/enum_set.h"
#include "platform/owned_collection.h"

#include <QBuffer>
#include <QString>
#include <cstdint>
#include <memory>

class QIODevice;

namespace verbora {

class TWPRTFDataCollectionBase;

enum TWPRTFExtraDataMode : uint8_t { wpxText, wpxData };
enum TWPRTFExtraSubType : uint8_t { wpxDefault, wpxString, wpxNumber, wpxBoolean, wpxDate };
enum TWPRTFExtraDataOption : int {
    wpxSaveToRTF,
    wpxLoadFromRTF,
    wpxDoNotClear,
    wpxDoNotRemoveOnClear,
    wpxInvisible,
};
using TWPRTFExtraDataOptions = kesto::platform::EnumSet<TWPRTFExtraDataOption>;

// The data stream of a data variable: magic, length, bytes (little-endian).
inline constexpr uint32_t WPExtraDataMagic = 3163432;

class TWPRTFExtraDataItem : public kesto::platform::CollectionItem {
public:
    TWPRTFExtraDataItem();
    ~TWPRTFExtraDataItem() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    TWPRTFExtraSubType SubType() const { return FSubType; }
    void SetSubType(TWPRTFExtraSubType value) { FSubType = value; }
    TWPRTFExtraDataOptions Options() const { return FOptions; }
    void SetOptions(TWPRTFExtraDataOptions value) { FOptions = value; }
    TWPRTFExtraDataMode Mode() const { return FMode; }
    void SetMode(TWPRTFExtraDataMode value) { FMode = value; }
    const QString& text() const { return FText; }
    void Settext(const QString& value) { FText = value; }

    // The item's data stream (always open for reading and writing).
    QBuffer* data() const { return FData.get(); }
    // Replaces the data by everything the given stream holds, read from its
    // start; nullptr empties the data.
    void Setdata(QIODevice* value);
    const QByteArray& DataBytes() const { return FData->buffer(); }

    // Copies name, text, mode, options, subtype and, for a data item, all
    // of the source's data.
    void Assign(const kesto::platform::CollectionItem& Source) override;
    // Empties text and data; name, mode and options stay.
    virtual void Clear();
    virtual QString GetDisplayName() const;

    // The data stream form; written only for a data item with data.
    void SaveToStream(QIODevice& s) const;
    // Empties the data, then reads the stream form. False (data empty) when
    // the magic is missing or wrong, or the stream holds fewer bytes than
    // its length field announces.
    bool LoadFromStream(QIODevice& s);
    // The raw data to and from a file.
    bool SaveToFile(const QString& FileName) const;
    bool LoadFromFile(const QString& FileName);

    bool IsStandardRTFInfo() const;

private:
    void EmptyData();

    QString FName;
    QString FText;
    std::unique_ptr<QBuffer> FData;
    TWPRTFExtraDataMode FMode = wpxText;
    TWPRTFExtraSubType FSubType = wpxDefault;
    TWPRTFExtraDataOptions FOptions{wpxSaveToRTF, wpxLoadFromRTF};
};

class TWPRTFExtraDataCollection : public kesto::platform::OwnedCollection<TWPRTFExtraDataItem> {
public:
    TWPRTFExtraDataCollection() = default;

    // The owner (the document) reported to whoever asks.
    void SetaOwner(TWPRTFDataCollectionBase* owner) { FOwner = owner; }
    TWPRTFDataCollectionBase* GetOwner() const { return FOwner; }
    // While set, clearing the document leaves every variable alone.
    bool Locked() const { return FLocked; }
    void SetLocked(bool value) { FLocked = value; }

    TWPRTFExtraDataItem* GetItem(int Index) const { return Items(Index); }
    // Assigns item to the item at Index; nothing for a bad index.
    void SetItem(int Index, const TWPRTFExtraDataItem* item);

    TWPRTFExtraDataItem* Find(const QString& Name, TWPRTFExtraDataMode Mode) const;
    TWPRTFExtraDataItem* FindVar(const QString& s, bool StartsWith) const;
    QString GetString(const QString& Name) const;
    QBuffer* GetStream(const QString& Name) const;
    TWPRTFExtraDataItem* GetVarItem(const QString& Name);
    void SetString(const QString& Name, const QString& Value);
    void AddString(const QString& Name, const QString& Value, bool AppendText);
    TWPRTFExtraDataItem* AddStreamItem(const QString& Name);
    QBuffer* AddStream(const QString& Name);

    // What clearing the document with its styles does to the variables:
    // every item without wpxDoNotClear goes, except that one with
    // wpxDoNotRemoveOnClear is only emptied. Nothing while Locked.
    void ClearForDocument();

private:
    TWPRTFDataCollectionBase* FOwner = nullptr;
    bool FLocked = false;
};

} // namespace verbora
