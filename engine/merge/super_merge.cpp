/*
 * Binds a report engine to its source document and keeps the stack of levels a run works on.
 * Binding installs two hooks in the document, a pointer back to the engine and a band painter that
 * calls it, and a document serves one engine at a time. Unbinding takes the hooks out, and the
 * destructor relies on it because the painter holds a raw engine pointer. Each new level starts
 * from the state of the one below it. The init code lives both in the engine and in the source's
 * variables, and the source's text wins when read.
 */
#include "engine/merge/super_merge.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/merge/eval_engine.h"
#include "engine/model/rtf_props.h"

namespace verbora {

namespace {

const QString kVarDatabasesSet = QStringLiteral("Databases");
const QString kVarDataBases = QStringLiteral("DataBases");
const QString kVarInitCode = QStringLiteral("InitCode");

} // namespace

// ---------------------------------------------------------------------
// Levels

TWPTextCombineStack::TWPTextCombineStack(TWPSuperMerge* Engine, TWPRTFProps* Props)
    : FEngine(Engine), FParProps(std::make_unique<TParagraphProperty>(Props)) {}

TWPTextCombineStack::~TWPTextCombineStack() = default;

TWPRTFDataBlock* TWPTextCombineStack::SourceText() const {
    return FEngine ? FEngine->FSourceText : nullptr;
}

// Marks this level and the ones nested in it; outer levels go on. With three levels open, a call
// on the second flags the second and third.
void TWPTextCombineStack::Abort() {
    for (TWPTextCombineStack* s = this; s; s = s->FNext)
        s->FAbort = true;
}

TWPTextCombineStack* TWPSuperMerge::PushLevel() {
    // The attribute set is built on the destination's properties where it has them, else on the
    // engine's own.
    TWPRTFProps* props = FDestination ? FDestination->RTFProps() : nullptr;
    if (!props) props = FRTFProps.get();
    auto level = std::make_unique<TWPTextCombineStack>(this, props);
    if (TWPTextCombineStack* prev = Stack()) {
        // The links are raw pointers. They stay valid when FStack grows, since the vector moves
        // only the owning pointers and not the levels.
        level->FPrevious = prev;
        prev->FNext = level.get();
        // The level inherits attributes, current paragraphs and target by copy, so later changes
        // to those pointers here don't reach the outer level. Counters, page break flags and the
        // abort flag start fresh.
        level->FParProps->AMerge(prev->FParProps.get(), true);
        level->FParProps->TabstopAssign(prev->FParProps.get());
        level->FCurrentGroup = prev->FCurrentGroup;
        level->FCurrentBandPar = prev->FCurrentBandPar;
        level->FCurrentParagraph = prev->FCurrentParagraph;
        level->FDestRTFData = prev->FDestRTFData;
    }
    FStack.push_back(std::move(level));
    return FStack.back().get();
}

TWPTextCombineStack* TWPSuperMerge::PopLevel() {
    if (FStack.empty()) return nullptr;
    FStack.pop_back();
    TWPTextCombineStack* top = Stack();
    // The freed level was the target of this link; left set, Abort would walk into freed memory.
    if (top) top->FNext = nullptr;
    return top;
}

// Frees the innermost level first.
void TWPSuperMerge::FreeLevels() {
    while (!FStack.empty())
        FStack.pop_back();
}

// ---------------------------------------------------------------------
// Life and binding

TWPSuperMerge::TWPSuperMerge()
    : Bands(this), FRTFProps(std::make_unique<TWPRTFProps>()),
      FFields(std::make_unique<TDIRezoduzoFieldsCollection>(this, this)) {}

void TWPSuperMerge::SetFields(const TDIRezoduzoFieldsCollection& x) {
    if (&x == FFields.get()) return;
    FFields->Assign(x);
    FFields->SetSimpleFieldNames(x.SimpleFieldNames());
}

TWPSuperMerge::~TWPSuperMerge() {
    // A handler may drop other registrations: the list is taken first.
    std::vector<std::pair<const void*, TWPNotifyEvent>> notifies;
    notifies.swap(FFreeNotifies);
    for (auto& [key, handler] : notifies)
        if (handler) handler(this);
    // Comes after the handlers, so they still find the source bound.
    Unhook();
    FreeLevels();
}

void TWPSuperMerge::Unhook() {
    if (!FSource) return;
    // Only what this engine installed goes: another engine may have taken
    // the document over since.
    if (FSource->_InternalSuperMerge == this) {
        FSource->_InternalSuperMerge = nullptr;
        FSource->_InternalPaintBand = nullptr;
    }
    FSource = nullptr;
}

void TWPSuperMerge::FreeNotification(const void* Key, TWPNotifyEvent Handler) {
    for (auto& entry : FFreeNotifies)
        if (entry.first == Key) {
            entry.second = std::move(Handler);
            return;
        }
    FFreeNotifies.emplace_back(Key, std::move(Handler));
}

void TWPSuperMerge::RemoveFreeNotification(const void* Key) {
    std::erase_if(FFreeNotifies, [Key](const auto& entry) { return entry.first == Key; });
}

// Leaves the document's hooks alone: when called from SetSource, the new engine overwrites them
// right afterwards.
void TWPSuperMerge::ForgetSource() {
    // The document is going: as the destination too (the main window makes
    // one document both).
    if (FDestination == FSource) FDestination = nullptr;
    FSource = nullptr;
    Bands.Invalidate();
}

void TWPSuperMerge::SetSource(TWPRTFDataCollectionBase* x) {
    if (x != FSource) Unhook();
    FSource = x;
    Bands.Invalidate();
    if (!x) return;
    // The former engine drops its source here, so its own later Unhook returns at once and can't
    // touch the hooks set below.
    if (x->_InternalSuperMerge && x->_InternalSuperMerge != this)
        x->_InternalSuperMerge->ForgetSource();
    x->_InternalSuperMerge = this;
    x->_InternalPaintBand = [this](TWPRTFEngineBasis* Engine, kesto::platform::Canvas* Canvas,
                                   TParagraph* Par, QRect Rect, int32_t BandMode,
                                   int32_t PaintModes) {
        // Rect is the lambda's own copy, so changes PaintBand makes to it don't reach the caller.
        PaintBand(Engine, Canvas, Par, Rect, BandMode, PaintModes);
    };
    if (TWPRTFExtraDataCollection* vars = x->RTFVariables()) {
        vars->SetString(kVarDatabasesSet, Databases.join(QLatin1Char('\n')));
        vars->SetString(kVarInitCode, FInitCode);
    }
}

void TWPSuperMerge::SetSourceDest(TWPRTFDataCollectionBase* aSource,
                                  TWPRTFDataCollectionBase* aDest) {
    Unhook();
    SetSource(aSource);
    SetDestination(aDest);
}

void TWPSuperMerge::Invalidate() {
    if (FSource) FSource->BroadcastToEngines(WPMSG_Repaint, nullptr, nullptr);
}

void TWPSuperMerge::EnterBand(TParagraph* Band) {
    (void)Band;
    // The internal handler runs before the application's on entering and after it on leaving.
    if (_InternOnBandChange) _InternOnBandChange(this);
    if (OnEnterBand) OnEnterBand(this);
}

void TWPSuperMerge::LeaveBand(TParagraph* Band) {
    (void)Band;
    if (OnLeaveBand) OnLeaveBand(this);
    if (_InternOnBandChange) _InternOnBandChange(this);
}

QString TWPSuperMerge::InitCode() const {
    if (FSource && FSource->RTFVariables()) return FSource->RTFVariables()->GetString(kVarInitCode);
    return FInitCode;
}

void TWPSuperMerge::SetInitCode(const QString& x) {
    // The engine keeps its own copy too, which SetSource writes into the next source.
    FInitCode = x;
    if (FSource && FSource->RTFVariables()) FSource->RTFVariables()->SetString(kVarInitCode, x);
}

QString TWPSuperMerge::DataBases() const {
    if (FSource && FSource->RTFVariables())
        return FSource->RTFVariables()->GetString(kVarDataBases);
    return Databases.join(QLatin1Char('\n'));
}

void TWPSuperMerge::SetDataBases(const QString& x) {
    // "Clients\n\n Orders " gives the two names "Clients" and "Orders".
    Databases = x.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& s : Databases)
        s = s.trimmed();
    if (FSource && FSource->RTFVariables()) FSource->RTFVariables()->SetString(kVarDataBases, x);
}

void TWPSuperMerge::PageBreakAtGroupEnd() {
    // Without an open level the call does nothing.
    if (TWPTextCombineStack* s = Stack()) s->FPagebreakAtGroupEnd = true;
}

void TWPSuperMerge::PagebreakAfterThisGroup() {
    if (TWPTextCombineStack* s = Stack()) s->FPagebreakAfterThisGroup = true;
}

} // namespace verbora
