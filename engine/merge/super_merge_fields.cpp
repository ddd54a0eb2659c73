// Formulas, the field callback of the run, band conditions and the events
// of the report engine.
#include "engine/merge/super_merge.h"

#include "engine/merge/eval_engine.h"
#include "engine/merge/merge_field_command.h"
#include "engine/model/wp_messages.h"
#include "engine/model/wp_object.h"
#include "platform/wp_exception.h"

#include <algorithm>

namespace verbora {

using kesto::platform::EWPException;

namespace {

// The whole string must match one of the words, in upper or lower case: "YES" passes, while "2", "
// true" with a leading blank and the empty string read as false.
bool ReadsAsTrue(const QString& s) {
    for (const char* t : {"true", "yes", "wahr", ".t.", "1"})
        if (s.compare(QLatin1String(t), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The longest formula a field name may carry.
constexpr int32_t kMaxFieldFormula = 5000;

} // namespace

// The request is cleared before it is acted on, so it is answered once. With a handler the run
// goes on when the handler returns; without one the exception ends it.
void TWPSuperMerge::CheckUserBreak() {
    if (!FUserBreak) return;
    FUserBreak = false;
    if (OnUserBreak)
        OnUserBreak(this);
    else
        throw EWPException(GetEngineMessage(meUserCancel));
}

// Hands the formula's object or text to Contents, if there is one, and returns the text read as a
// truth value. Default comes back for an empty formula alone: a formula without a value returns
// false. Failed turns true just before a fault is rethrown.
bool TWPSuperMerge::EvaluateFormula(TWPMMInsertTextContents* Contents, const QString& Formula,
                                    bool& Failed, bool Default) {
    Failed = false;
    if (TWPTextCombineStack* s = Stack()) FMergePar = s->FParProps.get();
    if (Formula.isEmpty()) return Default;
    if (!EvalEngine) throw EWPException(QString::fromLatin1(kMsgNoEvalEngine));
    EvalEngine->FResultObject = nullptr;
    EvalEngine->FDestination = this;
    bool result = false;
    try {
        TWPEvalVar* r = EvalEngine->Execute(Formula);
        const QString text = r ? r->GetStringValue() : QString();
        result = ReadsAsTrue(text);
        // A result object is handed to the field (the report functions
        // give TWPObject results); without a field it stays the
        // function's.
        if (Contents) {
            // An object takes precedence over the text, yet the truth value still comes from the
            // text.
            if (EvalEngine->FResultObject)
                Contents->SetObj(static_cast<TWPObject*>(EvalEngine->FResultObject));
            else
                Contents->SetStringValue(text);
        } else {
            delete static_cast<TWPObject*>(EvalEngine->FResultObject);
        }
        EvalEngine->FResultObject = nullptr;
    } catch (...) {
        Failed = true;
        FMergePar = nullptr;
        // An object made before the fault has no field to go to.
        delete static_cast<TWPObject*>(EvalEngine->FResultObject);
        EvalEngine->FResultObject = nullptr;
        throw;
    }
    // Outside the try block, so a user break leaves Failed false and comes after the result has
    // been stored.
    CheckUserBreak();
    return result;
}

// The member pointers pick one code of the band and its matching suspend mark. A code that throws
// is marked with the run's number: after a fault in run 5 it gives Default for the rest of run 5
// and is tried again in run 6, because Execute raises FCurrentSuspendValue.
bool TWPSuperMerge::RunBandCode(QString TWPBand::*code, int32_t TWPBand::*suspend, TWPBand* band,
                                bool Default) {
    if (!band || (band->*code).isEmpty() || band->*suspend == FCurrentSuspendValue) return Default;
    bool failed = false;
    try {
        return EvaluateFormula(nullptr, band->*code, failed, Default);
    } catch (...) {
        // Silent for the rest of this run.
        band->*suspend = FCurrentSuspendValue;
        throw;
    }
}

// Looks for the value in stages: the formula, a variable of the group band, then the two events,
// which are asked only if nothing has modified Contents so far.
void TWPSuperMerge::DoMergeGetText(void* Sender, const QString& inspname,
                                   TWPMMInsertTextContents* Contents) {
    (void)Sender;
    if (!Contents) return;
    if (Options & SuperMergeBit(wpDeleteFieldsInDestination))
        Contents->Options.insert(mmDeleteThisField);
    struct Clear {
        TWPSuperMerge& m;
        ~Clear() {
            m.FMergeAttr = nullptr;
            m.FMergePar = nullptr;
        }
    } clear{*this};
    FMergeAttr = Contents->MergeAttr();
    FMergePar = Contents->MergePar();
    Contents->SetModified(false);
    if (!inspname.isEmpty() && EvalEngine) {
        const QChar c0 = inspname.at(0);
        const bool at = c0 == QLatin1Char('@');
        const bool plus = c0 == QLatin1Char('+');
        if ((UseEvalEngine & SuperMergeBit(wpeAllFields)) ||
            (plus && (UseEvalEngine & SuperMergeBit(wpeFieldsWith_PLUS_Sign))) ||
            (at && (UseEvalEngine & SuperMergeBit(wpeFieldsWith_AT_Sign)))) {
            // The pointer is the field's identity in FSuspendList. A field whose formula threw
            // earlier in this run shows the error value and is not evaluated again; with a null
            // key nothing is suspended.
            void* key = Contents->StartInspObject();
            if (key &&
                std::find(FSuspendList.begin(), FSuspendList.end(), key) != FSuspendList.end()) {
                Contents->SetStringValue(QString::fromLatin1(kMergeErrorValue));
            } else {
                // The sign is no part of the formula: "+Total" evaluates "Total". The length limit
                // applies to signed names; an unsigned name goes in whole.
                const QString formula =
                    (at || plus) ? inspname.mid(1).left(kMaxFieldFormula) : inspname;
                bool failed = false;
                try {
                    EvaluateFormula(Contents, formula, failed, false);
                } catch (...) {
                    if (key) FSuspendList.push_back(key);
                    throw;
                }
            }
        }
        // The variable is looked up by the full name, sign included, and written after the
        // formula's result.
        if (TWPTextCombineStack* s = Stack())
            if (TWPBand* group = s->GroupBand())
                if (TWPBandVar* v = group->VarFindRec(this, inspname))
                    Contents->SetWideStringValue(v->Text());
    }
    if (!Contents->Modified()) {
        if (_InternalOnMailMergeGetText) _InternalOnMailMergeGetText(this, inspname, Contents);
        if (OnMailMergeGetText) OnMailMergeGetText(this, inspname, Contents);
    }
}

std::unique_ptr<TWPMMInsertTextContents>
TWPSuperMerge::GetContentsClass(TWPRTFDataCollectionBase* doc) {
    auto c = std::make_unique<TWPMMInsertTextContents>(doc);
    c->_SuperMerge = this;
    return c;
}

// The first condition that fails ends the test. Lines without a leading "?" or that do not parse
// are passed over, so a band without valid conditions passes, as does a null band.
bool TWPSuperMerge::CheckBandConditions(TWPBand* Band, int32_t Count) {
    (void)Count;
    if (!Band) return true;
    // One holder for all lines of this call.
    std::unique_ptr<TWPMMInsertTextContents> holder;
    for (const QString& line : Band->FBandOptions) {
        QString name, value;
        bool isEqual = true;
        if (!line.startsWith(QLatin1Char('?')) ||
            !ParseMergeConditionLine(line, name, value, isEqual))
            continue;
        if (!holder) holder = GetContentsClass(FSource);
        holder->SetName(name);
        holder->SetReplaceMode(wpconNoChange);
        // The holder is shared between lines, so its null state is set back before the events see
        // the next name.
        holder->SetIsNull(wpFieldIsUnknown);
        if (_InternalOnMailMergeGetText) _InternalOnMailMergeGetText(this, name, holder.get());
        if (OnMailMergeGetText) OnMailMergeGetText(this, name, holder.get());
        if (!MergeFieldCondition(value, isEqual, holder.get())) return false;
    }
    return true;
}

// A failed condition aborts the band before its event is asked. The event follows the band's
// style, not Kind; a null band counts as data and goes to OnPrepareText.
void TWPSuperMerge::DoPrepareBand(int32_t Kind, TWPBand* Band, int32_t Count,
                                  TParagraphProperty*& ParProps, bool& Abort) {
    (void)Kind;
    if (!CheckBandConditions(Band, Count)) {
        Abort = true;
        return;
    }
    const TWPMrgStyle style = Band ? Band->FStyle : wpmData;
    const TWPPrepareBand& ev = style == wpmHeader   ? OnPrepareHeader
                               : style == wpmFooter ? OnPrepareFooter
                                                    : OnPrepareText;
    if (ev) ev(this, Band, Count, ParProps, Abort);
}

void TWPSuperMerge::DoBeforeProcessGroup(TWPBand* Band, int32_t Count, bool& IsLastRun,
                                         bool& ProcessGroup,
                                         std::unique_ptr<TWPReportDataObject>& CustomData) {
    if (!Band || Band->FShowOnPage == wpmHide || !CheckBandConditions(Band, Count)) {
        ProcessGroup = false;
        return;
    }
    if (BeforeProcessGroup)
        BeforeProcessGroup(this, Band, Count, CustomData, ProcessGroup, IsLastRun);
    // Variables are cleared in the first run and calculated after the event, which may still
    // refuse the group. Calculate gets false for Count 1 and true for Count 2.
    if (Count == 1) Band->VarClearAllValues();
    if (ProcessGroup)
        for (int32_t i = 0; i < Band->VarCount(); ++i)
            Band->VarGet(i)->Calculate(this, Band, Count > 1);
}

void TWPSuperMerge::DoAfterProcessGroupData(TWPBand* Band,
                                            std::unique_ptr<TWPReportDataObject>& CustomData,
                                            bool& Abort) {
    if (AfterProcessGroupData) AfterProcessGroupData(this, Band, CustomData, Abort);
}

void TWPSuperMerge::DoAfterProcessGroup(TWPBand* Band,
                                        std::unique_ptr<TWPReportDataObject>& CustomData,
                                        bool& Abort) {
    if (AfterProcessGroup) AfterProcessGroup(this, Band, CustomData, Abort);
}

void TWPSuperMerge::DoPostProcessBandData(TWPBand* Band, TParagraph* StartPar, TParagraph* EndPar) {
    if (OnPostProcessBandData) OnPostProcessBandData(this, Band, StartPar, EndPar);
}

} // namespace verbora
