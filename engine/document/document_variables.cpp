#include "engine/document/document_variables.h"

#include <QIODevice>
#include <QtEndian>

namespace verbora {

namespace {
bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
const char* const kStandardInfo[] = {"Title",    "Subject",  "Author",    "Keywords",
                                     "Operator", "DocComm",  "Generator", "Manager",
                                     "Company",  "Category", "HLinkBase"};
} // namespace

void TWPRTFExtraDataItem::Assign(const kesto::platform::CollectionItem& source) {
    const auto* s = dynamic_cast<const TWPRTFExtraDataItem*>(&source);
    if (!s) {
        CollectionItem::Assign(source);
        return;
    }
    FName = s->FName;
    FText = s->FText;
    FMode = s->FMode;
    FOptions = s->FOptions;
    FSubType = s->FSubType;
    FData = FMode == wpxData ? s->FData : QByteArray();
}

void TWPRTFExtraDataItem::Clear() {
    FText.clear();
    FData.clear();
}

QString TWPRTFExtraDataItem::GetDisplayName() const {
    if (FMode == wpxText && !FText.isEmpty())
        return FName + QStringLiteral("= \"") + FText + QLatin1Char('"');
    if (FMode == wpxData && !FData.isEmpty())
        return FName + QStringLiteral(" (") + QString::number(FData.size()) +
               QStringLiteral(" Bytes)");
    return FName + QStringLiteral(" <empty>");
}

void TWPRTFExtraDataItem::SaveToStream(QIODevice* s) const {
    if (!s || FMode != wpxData || FData.isEmpty()) return;
    uchar head[8];
    qToLittleEndian<uint32_t>(WPExtraDataMagic, head);
    qToLittleEndian<uint32_t>(uint32_t(FData.size()), head + 4);
    s->write(reinterpret_cast<const char*>(head), 8);
    s->write(FData);
}

void TWPRTFExtraDataItem::LoadFromStream(QIODevice* s) {
    FData.clear();
    if (!s) return;
    const QByteArray head = s->read(8);
    if (head.size() < 8) return;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    if (qFromLittleEndian<uint32_t>(h) != WPExtraDataMagic) return;
    const int32_t len = qFromLittleEndian<int32_t>(h + 4);
    if (len <= 0 || len >= WPExtraDataMaxStreamLength) return;
    FData = s->read(len);
}

bool TWPRTFExtraDataItem::IsStandardRTFInfo() const {
    for (const char* n : kStandardInfo)
        if (SameName(FName, QLatin1String(n))) return true;
    return false;
}

TWPRTFExtraDataItem* TWPRTFExtraDataCollection::Find(const QString& Name,
                                                     TWPRTFExtraDataMode Mode) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Mode() == Mode && SameName(Items(i)->Name(), Name)) return Items(i);
    return nullptr;
}

TWPRTFExtraDataItem* TWPRTFExtraDataCollection::FindVar(const QString& s, bool StartsWith) const {
    for (int i = 0; i < Count(); ++i) {
        const QString& n = Items(i)->Name();
        if (StartsWith ? n.startsWith(s, Qt::CaseInsensitive) : SameName(n, s)) return Items(i);
    }
    return nullptr;
}

QString TWPRTFExtraDataCollection::GetString(const QString& Name) const {
    const TWPRTFExtraDataItem* it = Find(Name, wpxText);
    return it ? it->text() : QString();
}

const QByteArray* TWPRTFExtraDataCollection::GetStream(const QString& Name) const {
    const TWPRTFExtraDataItem* it = Find(Name, wpxData);
    return it ? &it->data() : nullptr;
}

TWPRTFExtraDataItem* TWPRTFExtraDataCollection::GetVarItem(const QString& Name) {
    if (TWPRTFExtraDataItem* it = FindVar(Name, false)) return it;
    TWPRTFExtraDataItem* it = Add();
    it->SetName(Name);
    return it;
}

void TWPRTFExtraDataCollection::SetString(const QString& Name, const QString& Value) {
    if (TWPRTFExtraDataItem* it = Find(Name, wpxText)) {
        it->Settext(Value);
    } else if (!Value.isEmpty()) {
        TWPRTFExtraDataItem* n = Add();
        n->SetName(Name);
        n->Settext(Value);
    }
}

void TWPRTFExtraDataCollection::AddString(const QString& Name, const QString& Value,
                                          bool AppendText) {
    TWPRTFExtraDataItem* it = Find(Name, wpxText);
    if (!it) {
        it = Add();
        it->SetName(Name);
        it->Settext(Value);
    } else {
        it->Settext(AppendText ? it->text() + Value : Value);
    }
}

TWPRTFExtraDataItem* TWPRTFExtraDataCollection::AddStreamItem(const QString& Name) {
    if (TWPRTFExtraDataItem* it = Find(Name, wpxData)) return it;
    TWPRTFExtraDataItem* it = Add();
    it->SetName(Name);
    it->SetMode(wpxData);
    return it;
}

void TWPRTFExtraDataCollection::ClearForDocument() {
    if (FLocked) return;
    for (int i = Count() - 1; i >= 0; --i) {
        TWPRTFExtraDataItem* it = Items(i);
        if (it->Options().contains(wpxDoNotClear)) continue;
        if (it->Options().contains(wpxDoNotRemoveOnClear))
            it->Clear();
        else
            Delete(i);
    }
}

} // namespace verbora
