// The engine's loads and saves: they go through the document with the
// engine's default formats, option switches, file name and reader and
// writer options, and keep the displayed block valid afterwards.
#include "engine/document/block_contents.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/format_switches.h"
#include "engine/document/rtf_control_base.h"
#include "engine/document/special_text_attr.h"

#include <QBuffer>
#include <QByteArray>

#include <exception>

namespace verbora {

namespace {
inline constexpr char kZap1[] = "-zap1";
inline constexpr char kZap2[] = "-zap2";

// Keeps the low byte of every 16-bit unit. "-zap1" keeps the very first
// byte as it stands (a marker byte before the units).
QByteArray Squeeze(const QByteArray& in, bool keepFirst) {
    const qsizetype half = in.size() / 2;
    QByteArray out;
    out.reserve(half);
    qsizetype k = 0;
    if (keepFirst && half > 0) {
        out.append(in[0]);
        k = 1;
    }
    for (; k < half; ++k)
        out.append(in[2 * k + 1]);
    return out;
}
} // namespace

const TVerboraReaderWriterClass* TWPRTFEngineBasis::GetReaderClass(QIODevice* Source,
                                                                   const QString& aTextLoadFormat) {
    return RTFData()->GetReaderClass(Source, aTextLoadFormat, FFileExtension);
}

const TVerboraReaderWriterClass* TWPRTFEngineBasis::GetWriterClass(const QString& aTextSaveFormat) {
    return RTFData()->GetWriterClass(aTextSaveFormat, FFileExtension);
}

namespace {

// Tells the host control the end of a load or save when the scope ends,
// also when the reader or writer failed. While an exception is on its way
// the host's own failure is swallowed so that the first one arrives.
struct TellHost {
    TWPCustomRTFControl* box;
    TWPEditBoxLinkMsg state;
    ~TellHost() noexcept(false) {
        if (!box) return;
        if (std::uncaught_exceptions() == 0) {
            box->DoUpdateState(state);
            return;
        }
        try {
            box->DoUpdateState(state);
        } catch (...) {
        }
    }
};

} // namespace

bool TWPRTFEngineBasis::LoadFromStream(QIODevice* Source, bool InsertText,
                                       const QString& FormatName, bool SplitPar,
                                       TWPCustomTextReader* Reader,
                                       const TWPLoadedTextEvent& AfterLoadEvent) {
    TWPRTFDataCollectionBase* doc = RTFData();
    const QString lower = FormatName.toLower();
    QByteArray squeezed;
    QBuffer squeezedDevice;
    if (Source && (lower.contains(QLatin1String(kZap1)) || lower.contains(QLatin1String(kZap2)))) {
        squeezed = Squeeze(Source->readAll(), !lower.contains(QLatin1String(kZap2)));
        squeezedDevice.setBuffer(&squeezed);
        squeezedDevice.open(QIODevice::ReadOnly);
        Source = &squeezedDevice;
    }
    // The host control hears of the load before it starts and after it
    // ended, also when the reader failed or threw.
    if (_EditBox) _EditBox->DoUpdateState(wpBeforeLoad);
    TellHost tellAfter{_EditBox, wpAfterLoad};
    const QString name = EffectiveFormatName(FormatName, false);
    // A displayed block the document no longer holds is not handed on.
    TWPRTFDataBlock* shownBlock =
        FDisplayedText && doc->Verify(FDisplayedText) ? FDisplayedText : nullptr;
    bool result = false;
    struct AfterLoad {
        TWPRTFEngineBasis* engine;
        TWPRTFDataCollectionBase* doc;
        const bool& ok;
        ~AfterLoad() {
            TWPRTFDataBlock* shown = engine->DisplayedText();
            if (shown && !doc->Verify(shown))
                engine->SetDisplayedText(engine->Body());
            else if (ok && !shown)
                engine->FDisplayedText = engine->Body();
        }
    } after{this, doc, result};
    result = doc->LoadFromStream(Source, InsertText, name, SplitPar, Reader, FFileLoadNameAndPath,
                                 FFileExtension, FTextLoadFormat, FLoadOptions, FLoadHTMLOptions,
                                 FCustomLoadOptions, shownBlock, AfterLoadEvent, nullptr);
    return result;
}

bool TWPRTFEngineBasis::SaveToStream(QIODevice* Destination, const QString& FormatName) {
    TWPRTFDataCollectionBase* doc = RTFData();
    const QString name = EffectiveFormatName(FormatName, true);
    TWPRTFDataBlock* block =
        name.toLower().contains(QLatin1String(kAlwaysSaveComplete)) ? Body() : FDisplayedText;
    if (_EditBox) _EditBox->DoUpdateState(wpBeforeSave);
    TellHost tellAfter{_EditBox, wpAfterSave};
    return doc->SaveToStream(block, Destination, name, FFileExtension, FStoreOptions,
                             FHTMLStoreOptions);
}

bool TWPRTFEngineBasis::SaveSelectionToStream(QIODevice* Destination, const QString& FormatName) {
    TWPRTFDataCollectionBase* doc = RTFData();
    const QString name = EffectiveFormatName(FormatName, true);
    TStoreOptions options = FStoreOptions;
    options.insert(soWriteFragmentCode);
    return doc->SaveSelectionToStream(FDisplayedText, Destination, name, FFileExtension, options,
                                      FHTMLStoreOptions);
}

void TWPRTFEngineBasis::Assign(TWPRTFEngineBasis* Source) {
    if (!Source || Source == this) return;
    QByteArray data;
    {
        QBuffer out(&data);
        out.open(QIODevice::WriteOnly);
        Source->SaveToStream(&out, QString::fromLatin1(WPNativeFormatName));
    }
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    LoadFromStream(&in, false, QString::fromLatin1(WPNativeFormatName), false, nullptr, {});
    TWPRTFDataCollectionBase* from = Source->RTFData();
    TWPRTFDataCollectionBase* to = RTFData();
    for (int kind = wpHiddenText; kind <= wpTableOfContents; ++kind)
        to->SetSpecialTextAttr(kind, from->SpecialTextAttr(kind));
}

} // namespace verbora
