// The engine base: which document it shows, which block of it, twips and
// screen pixels, the load and save format names, and the engine's part in
// preparing a paragraph for formatting. Protection lives in
// engine_protection.cpp.
#include "engine/document/engine_basis.h"

#include "engine/document/document_collection.h"
#include "engine/document/environment.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_units.h"
#include "platform/numbers.h"
#include "platform/wp_exception.h"

#include <cmath>

namespace verbora {

// Resolves the one document an engine works on and passes the engine's questions about blocks,
// cursor and colours to it. RTFData is the hub: a foreign document wins over the owned one, and if
// there is neither, one is made on the spot, so a plain query can create state. Methods that
// should not do that test HasData first. FLinkedToRTFEngine remembers that the engine has signed
// on with a document and must sign off in the destructor. BroadcastMsg carries the document's
// changes back, above all to FDisplayedText, which is not owned.
TWPRTFDataBlockFactory& GlobalRTFDataBlockClass() {
    static TWPRTFDataBlockFactory cls;
    return cls;
}

// A function-local static is built on first use, so start-up code can assign through the reference
// whatever the order of static initialisation.
TWPRTFDataCollectionFactory& GlobalRTFDataCollectionClass() {
    static TWPRTFDataCollectionFactory cls;
    return cls;
}

// Options must bring its own dash, as none is added: "RTF" with "-x" gives "RTF-x", and adding
// "-y" to that gives "RTF-x,-y".
QString WPAppendLoadSaveOptions(const QString& FormatName, const QString& Options) {
    if (Options.isEmpty()) return FormatName;
    if (!FormatName.contains(QLatin1Char('-'))) return FormatName + Options;
    return FormatName + QLatin1Char(',') + Options;
}

bool WPZapLoadData(const QString& FormatName, QByteArray& data) {
    const QString lower = FormatName.toLower();
    const bool zap2 = lower.contains(QLatin1String("-zap2"));
    const bool zap1 = !zap2 && lower.contains(QLatin1String("-zap1"));
    if (!zap1 && !zap2) return false;
    // Halving drops an odd last byte and keeps 2 * k + 1 inside the data: 7 bytes give half = 3
    // and a highest index of 5.
    const qsizetype half = data.size() / 2;
    QByteArray out;
    if (zap2) {
        out.resize(half);
        for (qsizetype k = 0; k < half; ++k)
            out[k] = data[2 * k + 1];
    } else if (half > 0) {
        // The first byte stays; then every odd byte, half - 1 of them.
        out.resize(half);
        out[0] = data[0];
        for (qsizetype k = 1; k < half; ++k)
            out[k] = data[2 * k + 1];
    }
    // With fewer than two bytes out is still empty, so the data is cleared and the result is still
    // true.
    data = out;
    return true;
}

namespace {

// The document's cursor asks its engine about protection, options and
// undo: a cursor without one edits as if nothing were protected. The
// engine that makes or first reaches its document gets it; a later one (a
// second window on the same document) leaves it with the first. A
// document handed over explicitly is bound by whoever hands it over.
void BindCursor(TWPRTFEngineBasis* engine, TWPRTFDataCollectionBase* doc) {
    TWPRTFDataCursor* cur = doc ? doc->Cursor() : nullptr;
    if (cur && !cur->RTFEngine()) cur->SetRTFEngine(engine);
}

} // namespace

// ---------------------------------------------------------------------
// Life

TWPRTFEngineBasis::TWPRTFEngineBasis() = default;

TWPRTFEngineBasis::~TWPRTFEngineBasis() {
    ClearDrawRects(false);
    // The fields are read directly because RTFData() could make a new document in the middle of
    // destruction.
    TWPRTFDataCollectionBase* doc = FForeignRTFData ? FForeignRTFData : FOwnRTFData.get();
    if (doc) {
        if (FLinkedToRTFEngine) doc->SetRTFEngine(this, false);
        if (doc->Cursor() && doc->Cursor()->RTFEngine() == this)
            doc->Cursor()->SetRTFEngine(nullptr);
    }
    // The field is cleared before the document goes, so that its last
    // messages do not reach a half-destroyed engine through RTFData.
    std::unique_ptr<TWPRTFDataCollectionBase> own = std::move(FOwnRTFData);
    // The document holds a raw pointer to the props, so it has to go first. Plain member
    // destruction would run the other way round, since FOwnRTFEngineProps is declared after
    // FOwnRTFData.
    own.reset();
    if (FOwnRTFEngineProps) {
        // A foreign document outlives this engine and must not keep props that are deleted two
        // lines on.
        if (FForeignRTFData && FForeignRTFData->RTFProps() == FOwnRTFEngineProps.get())
            FForeignRTFData->SetRTFProps(nullptr);
        FOwnRTFEngineProps.reset();
    }
}

// ---------------------------------------------------------------------
// The document

TWPRTFDataCollectionBase* TWPRTFEngineBasis::CreateRTFDataObject() {
    // The caller takes ownership: RTFData puts the result straight into a unique_ptr, so an
    // override must also return a fresh heap object.
    return new TWPRTFDataCollectionBase(GlobalRTFDataBlockClass());
}

TWPRTFDataCollectionBase* TWPRTFEngineBasis::RTFData() {
    TWPRTFDataCollectionBase* result = FForeignRTFData;
    if (!result) {
        // The lock forbids only the making of a document; one that is already there is still
        // returned.
        if (_LockRTFData && !FOwnRTFData) throw EWPException(WPMsgRTFDataNotAssigned);
        if (FOwnRTFData) {
            result = FOwnRTFData.get();
        } else {
            // The handler may supply a document or only props through SetRTFDataOrProps, hence the
            // second look at FForeignRTFData and the test for foreign props below.
            if (_OnInitializeRTFDataObject) _OnInitializeRTFDataObject(this);
            result = FForeignRTFData;
            if (!result) {
                FOwnRTFData.reset(CreateRTFDataObject());
                if (FForeignRTFEngineProps) {
                    FOwnRTFData->SetRTFProps(FForeignRTFEngineProps);
                } else {
                    // Props left over from a document dropped by RemoveRTFData are used again.
                    if (!FOwnRTFEngineProps) FOwnRTFEngineProps = std::make_unique<TWPRTFProps>();
                    FOwnRTFData->SetRTFProps(FOwnRTFEngineProps.get());
                    if (_OnInitializedRTFData) _OnInitializedRTFData(this);
                }
                if (_AfterInitializeRTFDataObject) _AfterInitializeRTFDataObject(this);
                result = FOwnRTFData.get();
            }
        }
    }
    if (!FLinkedToRTFEngine && result) {
        // Set before the calls below, so that a nested RTFData() does not sign on a second time.
        FLinkedToRTFEngine = true;
        result->SetRTFEngine(this, true);
        BindCursor(this, result);
    }
    return result;
}

void TWPRTFEngineBasis::SetRTFDataOrProps(TWPRTFDataCollectionBase* NewRTFData,
                                          TWPRTFProps* NewRTFProps) {
    if (!NewRTFData && !NewRTFProps) return;
    // An engine that has its own document keeps it without any error, and props passed in the same
    // call are ignored too.
    if (FOwnRTFData && NewRTFData) return;
    // A document given up must not keep a pointer to this engine.
    if (NewRTFData && FForeignRTFData && FForeignRTFData != NewRTFData && FLinkedToRTFEngine) {
        FForeignRTFData->SetRTFEngine(this, false);
        FLinkedToRTFEngine = false;
    }
    FForeignRTFData = NewRTFData;
    FForeignRTFEngineProps = NewRTFProps;
    if (NewRTFData) {
        NewRTFData->SetRTFEngine(this, true);
        // Registered: the destructor signs off again.
        FLinkedToRTFEngine = true;
    }
    // Reached with props alone, as a new document next to an owned one has already returned above.
    if (NewRTFProps && FOwnRTFData) FOwnRTFData->SetRTFProps(NewRTFProps);
}

void TWPRTFEngineBasis::SetEnvironment(TVerboraBasicEnviroment* Environment) {
    if ((Environment && FOwnRTFData) || FOwnRTFEngineProps)
        throw EWPException(WPMsgSetEnvironmentTooLate);
    // Without a registered collection class the call has no effect, and Environment is not
    // remembered.
    if (!GlobalRTFDataCollectionClass()) return;
    FOwnRTFData = GlobalRTFDataCollectionClass()(GlobalRTFDataBlockClass());
    FOwnRTFEngineProps = std::make_unique<TWPRTFProps>(Environment);
    FOwnRTFData->SetRTFProps(FOwnRTFEngineProps.get());
    if (_OnInitializedRTFData) _OnInitializedRTFData(this);
}

void TWPRTFEngineBasis::RemoveRTFData() {
    if (FForeignRTFData) {
        FForeignRTFData->SetRTFEngine(this, false);
        FForeignRTFData = nullptr;
    } else if (FOwnRTFData) {
        std::unique_ptr<TWPRTFDataCollectionBase> own = std::move(FOwnRTFData);
        own.reset();
    }
    // Assigned directly: SetDisplayedText calls RTFData(), which would make a new document right
    // after this one was removed.
    FDisplayedText = nullptr;
}

TWPRTFDataCursor* TWPRTFEngineBasis::Cursor() {
    TWPRTFDataCollectionBase* doc = RTFData();
    return doc ? doc->Cursor() : nullptr;
}

TWPPrintParameter* TWPRTFEngineBasis::PrintParameter() {
    TWPRTFDataCollectionBase* doc = RTFData();
    return doc ? doc->PrintParameter() : nullptr;
}

TWPRTFDataBlock* TWPRTFEngineBasis::Body() {
    TWPRTFDataCollectionBase* doc = RTFData();
    if (!doc) return nullptr;
    if (doc->Body()) return doc->Body();
    return doc->Get(wpIsBody, wpraOnAllPages, QString());
}

void TWPRTFEngineBasis::SetDisplayedText(TWPRTFDataBlock* value) {
    if (value == FDisplayedText) return;
    FDisplayedText = value;
    TWPRTFDataCollectionBase* doc = RTFData();
    if (value) {
        if (doc) doc->BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
        // Kept when value is null, so that WPMSG_BodyReplaced can still tell that the body was
        // shown last, even after WPMSG_ClearEnds emptied the display.
        FLastDisplayTextKind = value->Kind();
        FLastDisplayTextRange = value->Range();
    }
    if (doc) doc->BroadcastToEngines(1021, this, this);
}

TParagraph* TWPRTFEngineBasis::FirstPar() const {
    return FDisplayedText ? FDisplayedText->_FFirstPar() : nullptr;
}

void TWPRTFEngineBasis::SetFirstPar(TParagraph* par) {
    if (!FDisplayedText) return;
    // Setting a paragraph that is already in the block would clear it away along with the rest, so
    // this throws first. A null par skips the search and just empties the block.
    for (TParagraph* p = FDisplayedText->_FFirstPar(); p && par; p = p->Next())
        if (p == par) throw EWPException(WPMsgParAlreadyLinked);
    FDisplayedText->SetFirstPar(par); // clears the block first
}

TParagraph* TWPRTFEngineBasis::LastPar() const {
    TParagraph* p = FirstPar();
    if (!p) return nullptr;
    while (p->NextPar())
        p = p->NextPar();
    // The last paragraph in reading order may be nested inside the last top-level one.
    if (p->HasChildren()) p = p->LastInnerChild();
    return p;
}

TWPRTFDataBlock* TWPRTFEngineBasis::CursorOnText() {
    return HasData() && Cursor() ? Cursor()->RTFData() : nullptr;
}

void TWPRTFEngineBasis::SetCursorOnText(TWPRTFDataBlock* value) {
    // Clearing the cursor's block on an engine without data does nothing; only a real block is
    // worth making a document for.
    if (HasData() || value)
        if (TWPRTFDataCursor* c = Cursor()) c->SetRTFData(value);
}

TWPRTFEngineBasis* TWPRTFEngineBasis::CursorInRTFEngine() {
    return HasData() && Cursor() ? Cursor()->RTFEngine() : nullptr;
}

bool TWPRTFEngineBasis::ExitEditor() {
    if (!HasData()) return false;
    TWPRTFDataCursor* c = Cursor();
    TWPRTFDataBlock* block = c ? c->RTFData() : nullptr;
    // True is returned only if the cursor really moves, so being in the body or in the displayed
    // block counts as nothing to leave.
    if (!block || block == FDisplayedText || block->Kind() == wpIsBody) return false;
    c->SetRTFData(Body());
    c->GetCharAttr(tsIgnore);
    return true;
}

bool TWPRTFEngineBasis::Empty() {
    if (!HasData()) return true;
    TWPRTFDataCollectionBase* doc = RTFData();
    if (doc->Count() == 0) return true;
    // Only the first block decides; text in later blocks does not count.
    return doc->Items(0)->Empty();
}

int32_t TWPRTFEngineBasis::IndexToColor(int32_t Index, int32_t Default) {
    // Index 0 normally stands for no colour and yields Default. Only a caller passing clNoColor
    // gets the table's entry 0.
    if (HasData() && (Default == int32_t(clNoColor) || Index != 0) && RTFData()->RTFProps())
        return int32_t(RTFData()->RTFProps()->GetColorTable(Index));
    return Default;
}

int32_t TWPRTFEngineBasis::AddColor(TColor Color) {
    TWPRTFDataCollectionBase* doc = RTFData();
    return doc && doc->RTFProps() ? doc->RTFProps()->AddColor(Color) : 0;
}

void TWPRTFEngineBasis::BroadcastMsg(TWPRTFDataCollectionBase* Sender, int32_t Code, void* param) {
    (void)param;
    switch (Code) {
    case WPMSG_Repaint:
        Repaint();
        break;
    case WPMSG_ClearEnds:
        if (FDisplayedText && Sender && !Sender->Verify(FDisplayedText)) SetDisplayedText(nullptr);
        break;
    case WPMSG_BodyReplaced:
        if (FLastDisplayTextKind == wpIsBody) SetDisplayedText(Body());
        break;
    case WPMSG_DocumentDestroyed:
        // The pointers are dropped without calling the dying document, and the cleared link flag
        // lets the next document be signed on. The engine's own document as sender changes nothing
        // here.
        if (Sender && Sender == FForeignRTFData) {
            FForeignRTFData = nullptr;
            FForeignRTFEngineProps = nullptr;
            FDisplayedText = nullptr;
            FLinkedToRTFEngine = false;
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------
// Twips and screen pixels

int32_t TWPRTFEngineBasis::TwipToScreen(int32_t TwipValue) const {
    // An inch has 1440 twips. At 96 pixels per inch and zoom 0.5, 15 twips are 0.5 pixel and round
    // to 0, while 45 twips are 1.5 and round to 2, because halves go to the even neighbour.
    const long double v =
        (long double)TwipValue * FDesktopCurrentZoom * WPScreenResolution() / 1440.0L;
    return int32_t(kesto::platform::RoundHalfEven(double(v)));
}

int32_t TWPRTFEngineBasis::ScreenToTwip(int32_t PixelValue) const {
    if (FDesktopCurrentZoom == 0) return 0;
    // Not an exact inverse of TwipToScreen: at 96 pixels per inch and zoom 1, 20 twips become 1
    // pixel, which comes back as 15 twips.
    const long double v =
        (long double)PixelValue / FDesktopCurrentZoom / WPScreenResolution() * 1440.0L;
    return int32_t(kesto::platform::RoundHalfEven(double(v)));
}

// ---------------------------------------------------------------------
// Load and save names

void TWPRTFEngineBasis::SetFileLoadPath(const QString& value) {
    QString v = value;
    // Just one separator is removed, so "a//" becomes "a/" and a lone "/" becomes empty.
    if (v.endsWith(QLatin1Char('\\')) || v.endsWith(QLatin1Char('/'))) v.chop(1);
    FFileLoadPath = v;
}

QString TWPRTFEngineBasis::EffectiveFormatName(const QString& FormatName, bool ForSave) const {
    QString name = FormatName;
    if (name.isEmpty()) name = ForSave ? FTextSaveFormat : FTextLoadFormat;
    // A clipboard transfer still gets the default format but no switches. Otherwise an empty name
    // with format "AUTO" and options "-x" gives "AUTO-x".
    if (!_InClipboardOP) name = WPAppendLoadSaveOptions(name, FTextLoadSaveOptions);
    return name;
}

} // namespace verbora
