// Appending another document as a new section at the end of the body: its
// page settings, its headers and footers for the new section, and its body
// text, carried over in the native format.
#include "engine/document/document_collection.h"

#include <QBuffer>

namespace verbora {

namespace {
// The native format, which carries everything a section holds.
const QString& NativeFormat() {
    static const QString f = QStringLiteral("VERBORA");
    return f;
}
} // namespace

TWPRTFSectionProps*
TWPRTFDataCollectionBase::AppendAsSection(TWPRTFDataCollectionBase* FromCollection,
                                          int32_t Options) {
    if (!FromCollection || FromCollection == this) return nullptr;
    const bool noBreak = (Options & 1) != 0;
    const bool removeBreak = (Options & 2) != 0;
    const bool keepParAttr = (Options & 4) != 0;

    TWPRTFDataBlock* body = Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* last = body->LastPar();
    TParagraph* par = last;
    bool usedEmpty = true;
    if (last->PrevPar() || last->CharCount > 0 || last->HasChildren() ||
        last->ParagraphType() != wpIsSTDPar) {
        par = body->AppendPar(nullptr, last);
        usedEmpty = false;
        if (removeBreak)
            par->prop.erase(paprNewPage);
        else if (!noBreak)
            par->prop.insert(paprNewPage);
    }
    const int32_t id = par->StartNewSection(false);
    if (removeBreak) par->prop.erase(paprNewPage);
    TWPRTFSectionProps* props = GetSectionProps(id);
    props->Assign(FromCollection->Header());
    props->SetSelect({wpsec_PageSize, wpsec_Margins});

    // Headers and footers, each read back into a block of the new section.
    for (int i = 0; i < FromCollection->Count(); ++i) {
        TWPRTFDataBlock* b = FromCollection->Items(i);
        if (b->Kind() != wpIsHeader && b->Kind() != wpIsFooter) continue;
        QByteArray data;
        QBuffer out(&data);
        out.open(QIODevice::WriteOnly);
        if (!FromCollection->SaveToStream(b, &out, NativeFormat() + QStringLiteral("-OnlyBody"),
                                          QString(), {}, 0))
            continue;
        out.close();
        QBuffer in(&data);
        in.open(QIODevice::ReadOnly);
        TWPRTFDataBlock* copy = LoadRTFDataBlock(&in, NativeFormat(), QString(), 0);
        if (!copy) continue;
        copy->SetKind(b->Kind());
        copy->SetRange(b->Range());
        copy->SetName(b->Name());
        copy->SetUsedForSectionID(id);
    }

    // The body text, inserted at the section's first paragraph.
    QByteArray data;
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    FromCollection->SaveToStream(nullptr, &out, NativeFormat() + QStringLiteral("-OnlyBody"),
                                 QString(), {}, 0);
    out.close();
    if (!data.isEmpty()) {
        QBuffer in(&data);
        in.open(QIODevice::ReadOnly);
        FCursor->MoveTo(par, 0);
        LoadFromStream(
            &in, true,
            keepParAttr ? NativeFormat() : NativeFormat() + QStringLiteral("-overwriteparattr"),
            false, nullptr, QString(), QString(), QString(), 0, 0, 0, nullptr, {}, nullptr);
    }
    BroadcastToEngines(WPMSG_LoadFinished, nullptr, nullptr);
    if (usedEmpty) BroadcastToEngines(WPMSG_EmptyBodyUsed, nullptr, nullptr);
    return props;
}

} // namespace verbora
