/*
 * Keeps named entries that hold either a text or a block of bytes, and finds them by name and
 * mode. The bytes sit in a buffer that stays open, so code that replaces them empties it, writes,
 * then rewinds it for the next reader. Lookups scan from the first entry and stop at the first
 * match. The methods that add a named entry search first, so calling them again reuses it.
 */
#include "engine/document/document_variables.h"

#include "platform/ascii_case.h"
#include "platform/streams.h"

#include <QFile>
#include <array>

namespace verbora {

using kesto::platform::AsciiSameText;
using kesto::platform::AsciiStartsWithText;

namespace {

const std::array<const char16_t*, 11> kStandardRTFInfoNames = {
    u"Title",     u"Subject", u"Author",  u"Keywords", u"Operator", u"DocComm",
    u"Generator", u"Manager", u"Company", u"Category", u"HLinkBase"};

// Texts of the display name.
constexpr char kDisplayEmpty[] = " <empty>";
constexpr char kDisplayBytes[] = " Bytes";

} // namespace

TWPRTFExtraDataItem::TWPRTFExtraDataItem() : FData(std::make_unique<QBuffer>()) {
    FData->open(QIODevice::ReadWrite);
}

TWPRTFExtraDataItem::~TWPRTFExtraDataItem() = default;

void TWPRTFExtraDataItem::EmptyData() {
    // QBuffer ignores setData() while it is open, so it must be closed around the swap. Reopening
    // leaves it empty at position 0.
    FData->close();
    FData->setData(QByteArray());
    FData->open(QIODevice::ReadWrite);
}

void TWPRTFExtraDataItem::Setdata(QIODevice* value) {
    EmptyData();
    if (!value || value == FData.get()) return;
    // The whole stream, whatever position it was left at.
    if (!value->isSequential()) value->seek(0);
    kesto::platform::CopyDevice(*value, *FData);
    // Writing left the position behind the last byte; without the rewind the next reader would get
    // nothing.
    FData->seek(0);
}

void TWPRTFExtraDataItem::Assign(const kesto::platform::CollectionItem& Source) {
    const auto* src = dynamic_cast<const TWPRTFExtraDataItem*>(&Source);
    if (!src) {
        CollectionItem::Assign(Source);
        return;
    }
    // Self-assignment must leave before EmptyData(), which would drop the very bytes to be copied.
    if (src == this) return;
    FName = src->FName;
    FText = src->FText;
    FMode = src->FMode;
    FOptions = src->FOptions;
    FSubType = src->FSubType;
    // Emptied for a text source too, so old bytes do not survive beside the copied text.
    EmptyData();
    // All of the source's bytes, independent of where its stream stands.
    if (FMode == wpxData) {
        FData->write(src->FData->buffer());
        FData->seek(0);
    }
}

void TWPRTFExtraDataItem::Clear() {
    FText.clear();
    EmptyData();
}

// A text item shows as Title= "Report", a data item with 12 bytes as Logo (12 Bytes). An item with
// nothing in the field its mode uses shows as Title <empty>.
QString TWPRTFExtraDataItem::GetDisplayName() const {
    if (FMode == wpxText && !FText.isEmpty())
        return FName + QStringLiteral("= \"") + FText + QLatin1Char('"');
    if (FMode == wpxData && !DataBytes().isEmpty())
        return FName + QStringLiteral(" (") + QString::number(DataBytes().size()) +
               QLatin1String(kDisplayBytes) + QLatin1Char(')');
    return FName + QLatin1String(kDisplayEmpty);
}

// Five data bytes become 13 in the stream: 4 magic, 4 length, 5 content. Text items and empty data
// items write nothing at all, not even a header.
void TWPRTFExtraDataItem::SaveToStream(QIODevice& s) const {
    const QByteArray& bytes = DataBytes();
    if (FMode != wpxData || bytes.isEmpty()) return;
    kesto::platform::WriteLE<uint32_t>(s, WPExtraDataMagic);
    kesto::platform::WriteLE<int32_t>(s, int32_t(bytes.size()));
    s.write(bytes);
}

// The old data goes first, so a failed load leaves the item empty. The mode is not changed:
// SaveToStream() writes the loaded bytes again only if it is wpxData.
bool TWPRTFExtraDataItem::LoadFromStream(QIODevice& s) {
    EmptyData();
    uint32_t magic = 0;
    if (!kesto::platform::ReadLE(s, magic) || magic != WPExtraDataMagic) return false;
    int32_t length = 0;
    // SaveToStream() does not write empty blocks, so a length of zero or less is not a valid
    // record.
    if (!kesto::platform::ReadLE(s, length) || length <= 0) return false;
    // Whatever size was saved is loaded back; the length is only trusted
    // as far as the stream really holds bytes.
    QByteArray bytes;
    if (!kesto::platform::ReadBytes(s, length, bytes)) return false;
    FData->write(bytes);
    FData->seek(0);
    return true;
}

// Writes the bare bytes without magic or length, so the result suits LoadFromFile(), not
// LoadFromStream().
bool TWPRTFExtraDataItem::SaveToFile(const QString& FileName) const {
    return kesto::platform::SaveFileSafely(FileName, DataBytes());
}

bool TWPRTFExtraDataItem::LoadFromFile(const QString& FileName) {
    EmptyData();
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const bool ok = kesto::platform::CopyDevice(f, *FData) >= 0;
    FData->seek(0);
    return ok;
}

bool TWPRTFExtraDataItem::IsStandardRTFInfo() const {
    for (const char16_t* n : kStandardRTFInfoNames)
        if (AsciiSameText(FName, QStringView(n))) return true;
    return false;
}

// ---------------------------------------------------------------------

void TWPRTFExtraDataCollection::SetItem(int Index, const TWPRTFExtraDataItem* item) {
    TWPRTFExtraDataItem* dest = Items(Index);
    if (dest && item) dest->Assign(*item);
}

// The mode is part of the key: a text item and a data item may share one name.
TWPRTFExtraDataItem* TWPRTFExtraDataCollection::Find(const QString& Name,
                                                     TWPRTFExtraDataMode Mode) const {
    for (int i = 0; i < Count(); ++i) {
        TWPRTFExtraDataItem* item = Items(i);
        if (item->Mode() == Mode && AsciiSameText(item->Name(), Name)) return item;
    }
    return nullptr;
}

// Unlike Find() this ignores the mode. With StartsWith, "var" finds an item named "Var1".
TWPRTFExtraDataItem* TWPRTFExtraDataCollection::FindVar(const QString& s, bool StartsWith) const {
    for (int i = 0; i < Count(); ++i) {
        TWPRTFExtraDataItem* item = Items(i);
        if (StartsWith ? AsciiStartsWithText(item->Name(), s) : AsciiSameText(item->Name(), s))
            return item;
    }
    return nullptr;
}

QString TWPRTFExtraDataCollection::GetString(const QString& Name) const {
    const TWPRTFExtraDataItem* item = Find(Name, wpxText);
    return item ? item->text() : QString();
}

QBuffer* TWPRTFExtraDataCollection::GetStream(const QString& Name) const {
    const TWPRTFExtraDataItem* item = Find(Name, wpxData);
    return item ? item->data() : nullptr;
}

TWPRTFExtraDataItem* TWPRTFExtraDataCollection::GetVarItem(const QString& Name) {
    if (TWPRTFExtraDataItem* item = FindVar(Name, false)) return item;
    TWPRTFExtraDataItem* item = Add();
    item->SetName(Name);
    return item;
}

// An empty value creates no item, but it does empty the text of an existing one, which stays in
// the collection.
void TWPRTFExtraDataCollection::SetString(const QString& Name, const QString& Value) {
    TWPRTFExtraDataItem* item = Find(Name, wpxText);
    if (!item) {
        if (Value.isEmpty()) return;
        item = Add();
        item->SetName(Name);
    }
    item->Settext(Value);
}

void TWPRTFExtraDataCollection::AddString(const QString& Name, const QString& Value,
                                          bool AppendText) {
    TWPRTFExtraDataItem* item = Find(Name, wpxText);
    if (!item) {
        // Created even for an empty Value, unlike in SetString().
        item = Add();
        item->SetName(Name);
        item->Settext(Value);
    } else if (AppendText) {
        item->Settext(item->text() + Value);
    } else {
        item->Settext(Value);
    }
}

TWPRTFExtraDataItem* TWPRTFExtraDataCollection::AddStreamItem(const QString& Name) {
    if (TWPRTFExtraDataItem* item = Find(Name, wpxData)) return item;
    TWPRTFExtraDataItem* item = Add();
    item->SetName(Name);
    // Without this mode the next call would not find the item and would add a second one.
    item->SetMode(wpxData);
    return item;
}

// An existing item is returned with its bytes still in it, so a caller that wants fresh content
// must empty it first.
QBuffer* TWPRTFExtraDataCollection::AddStream(const QString& Name) {
    return AddStreamItem(Name)->data();
}

void TWPRTFExtraDataCollection::ClearForDocument() {
    if (FLocked) return;
    // Runs backwards because Delete(i) moves the later items down; going forwards would skip one
    // after each deletion.
    for (int i = Count() - 1; i >= 0; --i) {
        TWPRTFExtraDataItem* item = Items(i);
        // Tested first, so it wins when both options are set.
        if (item->Options().contains(wpxDoNotClear)) continue;
        if (item->Options().contains(wpxDoNotRemoveOnClear))
            item->Clear();
        else
            Delete(i);
    }
}

} // namespace verbora
