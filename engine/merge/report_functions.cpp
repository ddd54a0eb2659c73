// The report functions of the evaluator and the two engine operations
// that answer them: ReadVariable (a field's value as a run would fill it)
// and DoCALCObjectPaintEvent (the text of a calculation while painted).
#include "engine/merge/report_functions.h"

#include "engine/document/document_collection.h"
#include "engine/document/virt_page.h"
#include "engine/document/wp_object_factory.h"
#include "engine/merge/super_merge.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object_kinds.h"

#include <memory>

namespace verbora {

namespace {

// The masks are given per registered name, not per routine: EvalElementsAdd is registered with
// kNone as ElementsAdd and with kF as Add.
constexpr TWPPossibleEvalVarTypes kNone = 0;
constexpr TWPPossibleEvalVarTypes kI = EvalTypeBit(wpevInteger);
constexpr TWPPossibleEvalVarTypes kF = EvalTypeBit(wpevFloat);
constexpr TWPPossibleEvalVarTypes kFS = EvalTypeBit(wpevFloat) | EvalTypeBit(wpevString);

// The most digits a cell number collects.
constexpr int kMaxNumberChars = 100;

const QString kPaintCalc = QStringLiteral("PAINT_CALC");
const QString kParamError = QStringLiteral("Param Error");

// Gives nullptr when the evaluator has no engine or works for some other destination, so each
// caller has to test the result.
TWPSuperMerge* Merge(TWPEvalFunction* f) {
    return f->FEngine ? dynamic_cast<TWPSuperMerge*>(f->FEngine->FDestination) : nullptr;
}

// The engine while a run is active, else none.
TWPSuperMerge* RunningMerge(TWPEvalFunction* f) {
    TWPSuperMerge* m = Merge(f);
    return m && m->Stack() ? m : nullptr;
}

// The same slot holds a TWPPaintCalcContext while a calculation is painted, so the cast also tells
// which kind of formula is running. Field, Var and the element functions depend on it.
TWPBandVar* BandVar(TWPEvalFunction* f) {
    return f->FEngine ? dynamic_cast<TWPBandVar*>(f->FEngine->FDestinationObj) : nullptr;
}

// Counterpart of BandVar for painted calculations; SumAbove and Mult_Left yield 0 without this
// context.
TWPPaintCalcContext* PaintCalc(TWPEvalFunction* f) {
    return f->FEngine ? dynamic_cast<TWPPaintCalcContext*>(f->FEngine->FDestinationObj) : nullptr;
}

TWPRTFDataCollectionBase* ObjectDocument(TWPSuperMerge* m) {
    if (!m) return nullptr;
    // The output document comes first, so a new object is made for the document being filled; the
    // template serves when there is no destination.
    return m->Destination() ? m->Destination() : m->Source();
}

// The object becomes the evaluator's result; one made before in the same
// formula goes.
void SetResultObject(TWPEvalFunction* f, std::unique_ptr<TWPObject> obj) {
    // Without an engine the object is freed here with its unique_ptr.
    if (!f->FEngine || !obj) return;
    delete static_cast<TWPObject*>(f->FEngine->FResultObject);
    // Ownership passes to the raw slot. Whoever takes the result must free it and clear the slot,
    // as DoCALCObjectPaintEvent does.
    f->FEngine->FResultObject = obj.release();
}

void EvalLoadObjFromFile(TWPEvalFunction* f) {
    const QString file = f->GetParams(1)->GetStringValue();
    TWPRTFDataCollectionBase* doc = ObjectDocument(Merge(f));
    if (!doc) return;
    std::unique_ptr<TWPObject> obj = CreateObjectFromFile(doc, file, false);
    // When the file yields no object, a result object made earlier in the formula stays in place.
    if (!obj) return;
    obj->SetWriteRTFMode(wobAutomatic);
    SetResultObject(f, std::move(obj));
}

void EvalNewField(TWPEvalFunction* f) {
    const QString name = f->GetParams(1)->GetStringValue();
    TWPRTFDataCollectionBase* doc = ObjectDocument(Merge(f));
    if (!doc) return;
    auto obj = std::make_unique<TWPObjectField>(doc);
    obj->SetWriteRTFMode(wobAutomatic);
    obj->SetFieldName(name);
    SetResultObject(f, std::move(obj));
}

void EvalCountInGroup(TWPEvalFunction* f) {
    TWPSuperMerge* m = RunningMerge(f);
    // The -1 means that no run is active, which keeps it apart from a real count of 0.
    f->SetIntValue(m ? m->Stack()->FCount : -1);
}

void EvalCountInParentGroup(TWPEvalFunction* f) {
    TWPSuperMerge* m = RunningMerge(f);
    if (!m) {
        f->SetIntValue(-1);
        return;
    }
    TWPTextCombineStack* parent = m->Stack()->FPrevious;
    // The outermost level has no parent and answers 0, not -1.
    f->SetIntValue(parent ? parent->FCount : 0);
}

void EvalSetParCSS(TWPEvalFunction* f) {
    const QString css = f->GetParams(1)->GetStringValue();
    f->SetStringValue(QString());
    // The formula's result is an empty text whether or not there is a paragraph style to change.
    // The flag is true here and false in EvalClearParCSS, where the given text replaces the old
    // settings.
    if (TWPSuperMerge* m = Merge(f); m && m->FMergePar) m->FMergePar->ASetWPSS(css, true);
}

void EvalSetCharCSS(TWPEvalFunction* f) {
    const QString css = f->GetParams(1)->GetStringValue();
    f->SetStringValue(QString());
    if (TWPSuperMerge* m = Merge(f); m && m->FMergeAttr) m->FMergeAttr->ASetWPSS(css, true);
}

void EvalClearParCSS(TWPEvalFunction* f) {
    // One argument replaces the settings, none only clears them.
    const bool replace = f->ParamCount() == 1;
    const QString css = replace ? f->GetParams(1)->GetStringValue() : QString();
    f->SetStringValue(QString());
    TWPSuperMerge* m = Merge(f);
    if (!m || !m->FMergePar) return;
    if (replace)
        m->FMergePar->ASetWPSS(css, false);
    else
        m->FMergePar->AClear();
}

void EvalClearCharCSS(TWPEvalFunction* f) {
    const bool replace = f->ParamCount() == 1;
    const QString css = replace ? f->GetParams(1)->GetStringValue() : QString();
    f->SetStringValue(QString());
    TWPSuperMerge* m = Merge(f);
    if (!m || !m->FMergeAttr) return;
    if (replace)
        m->FMergeAttr->ASetWPSS(css, false);
    else
        m->FMergeAttr->Clear();
}

void EvalResetCharAttr(TWPEvalFunction* f) {
    f->SetStringValue(QString());
    if (TWPSuperMerge* m = RunningMerge(f)) m->Stack()->FResetCharAttr = true;
}

void EvalSetBandBookmark(TWPEvalFunction* f) {
    const QString name = f->GetParams(1)->GetStringValue();
    f->SetStringValue(QString());
    // The name is written into the band object itself, so it stays there until FBookmark is set
    // again.
    if (TWPSuperMerge* m = RunningMerge(f))
        if (TWPBand* band = m->Stack()->Band()) band->FBookmark = name;
}

void EvalSetGroupBookmark(TWPEvalFunction* f) {
    const QString name = f->GetParams(1)->GetStringValue();
    f->SetStringValue(QString());
    if (TWPSuperMerge* m = RunningMerge(f))
        if (TWPBand* band = m->Stack()->GroupBand()) band->FBookmark = name;
}

void EvalField(TWPEvalFunction* f) {
    // Outside the calculation of a band variable the function returns without setting a result.
    if (!BandVar(f) || f->ParamCount() != 1) return;
    TWPSuperMerge* m = Merge(f);
    const QString name = f->GetParams(1)->GetStringValue();
    const QString text = m ? m->ReadVariable(name) : QString();
    const TWPEvalVarType want = f->ExpectedType();
    double number = 0;
    // A number is delivered only when one is expected and the text yields one: "(12)" becomes -12,
    // while "n/a" stays a text. An integer is handed over as a float too.
    if ((want == wpevFloat || want == wpevInteger) && ReportTextToNumber(text, number))
        f->SetFloatValue(number);
    else
        f->SetStringValue(text);
}

void EvalVar(TWPEvalFunction* f) {
    // Set first, so that an unknown name, or a call outside a band's calculation, answers 0.
    f->SetFloatValue(0);
    TWPBandVar* v = BandVar(f);
    if (!v || !v->FCurrentGroup || f->ParamCount() != 1) return;
    const QString name = f->GetParams(1)->GetStringValue();
    // The search starts at the band being calculated and goes up through its groups, so an inner
    // variable hides an outer one of the same name.
    if (TWPBandVar* found = v->FCurrentGroup->VarFindRec(Merge(f), name))
        f->SetFloatValue(found->FValue);
}

void EvalElementsAdd(TWPEvalFunction* f) {
    TWPBandVar* v = BandVar(f);
    if (!v || f->ParamCount() != 2) {
        f->SetFloatValue(0);
        return;
    }
    TWPEvalType* item = f->GetParams(1);
    QString text = item->GetStringValue();
    // A text argument is a field name and is replaced by that field's value; a number keeps its
    // own text. With City holding "Rome", ElementsAdd("City", 5) stores "Rome" and 5.
    if (item->GetLastType() == wpevString) {
        TWPSuperMerge* m = Merge(f);
        text = m ? m->ReadVariable(text) : QString();
    }
    // The function and its arguments are still needed after ReadVariable, which relies on
    // ReadVariable setting the running formula tree aside.
    const double value = f->GetParams(2)->GetFloatValue();
    v->ElementsAdd(text, value, clNoColor);
    // The value is handed back, so the call can itself be a term of a larger formula.
    f->SetFloatValue(value);
}

void EvalElementsClear(TWPEvalFunction* f) {
    if (TWPBandVar* v = BandVar(f)) v->ElementsClear();
    f->SetStringValue(QString());
}

// The arguments of SumAbove and Mult_Left: texts are field names, an
// integer the limit; false (and "Param Error") for anything else.
bool CellArguments(TWPEvalFunction* f, QStringList& names, int32_t& limit) {
    // Parameters count from 1. The caller presets limit, and -1 left unchanged means no limit.
    for (int32_t i = 1; i <= f->ParamCount(); ++i) {
        TWPEvalType* p = f->GetParams(i);
        const TWPEvalVarType t = p->GetLastType();
        if (t == wpevString) {
            names << p->GetStringValue();
        } else if (t == wpevInteger) {
            limit = p->GetIntValue();
        } else {
            f->SetStringValue(kParamError);
            return false;
        }
    }
    return true;
}

// The cell of a paragraph that lies in a table row, else none.
TParagraph* CellOf(TParagraph* par) {
    // The climb ends at the first parent that is a row, so in a nested table the innermost cell is
    // found.
    for (TParagraph* p = par; p; p = p->ParentPar()) {
        TParagraph* parent = p->ParentPar();
        if (parent && parent->ParagraphType() == wpIsTableRow) return p;
    }
    return nullptr;
}

int32_t IndexInParent(TParagraph* p) {
    int32_t i = 0;
    for (TParagraph* s = p->PrevPar(); s; s = s->PrevPar())
        ++i;
    return i;
}

void EvalSumAbove(TWPEvalFunction* f) {
    // The answer for a formula painted outside a table; CellArguments overwrites it with its error
    // text.
    f->SetFloatValue(0);
    TWPPaintCalcContext* ctx = PaintCalc(f);
    TParagraph* cell = ctx && ctx->Params ? CellOf(ctx->Params->Par) : nullptr;
    if (!cell) return;
    QStringList names;
    int32_t limit = -1;
    if (!CellArguments(f, names, limit)) return;
    TParagraph* row = cell->ParentPar();
    const int32_t column = IndexInParent(cell);
    const int32_t columns = row->ChildrenCount();
    double sum = 0;
    int32_t visited = 0;
    for (TParagraph* r = row->PrevPar(); r && (limit < 0 || visited < limit); r = r->PrevPar()) {
        // A row with another number of cells ends the sum, because the same index would no longer
        // mean the same column. The test also keeps Children(column) in range.
        if (r->ParagraphType() != wpIsTableRow || r->ChildrenCount() != columns) break;
        // Rows without a number count against the limit too. With limit 2 and 5, "n/a" and 7 going
        // upward, the sum is 5.
        ++visited;
        double value = 0;
        if (ReportCellNumber(r->Children(column), names, value)) sum += value;
    }
    f->SetFloatValue(sum);
}

void EvalMultLeft(TWPEvalFunction* f) {
    f->SetFloatValue(0);
    TWPPaintCalcContext* ctx = PaintCalc(f);
    TParagraph* cell = ctx && ctx->Params ? CellOf(ctx->Params->Par) : nullptr;
    if (!cell) return;
    QStringList names;
    int32_t limit = -1;
    if (!CellArguments(f, names, limit)) return;
    double product = 0;
    // Tells "no number yet" from a product of 0: the first number starts the product, and with
    // none found the result is 0.
    bool any = false;
    int32_t visited = 0;
    for (TParagraph* c = cell->PrevPar(); c && (limit < 0 || visited < limit); c = c->PrevPar()) {
        ++visited;
        double value = 0;
        // A cell without a number is left out but has used up one step of the limit: 3, "x" and 4
        // to the left give 12.
        if (!ReportCellNumber(c, names, value)) continue;
        product = any ? product * value : value;
        any = true;
    }
    f->SetFloatValue(product);
}

// The text between a merge field's opening object at pos and its closing
// one (or the paragraph end).
QString FieldTextAt(TParagraph* p, int32_t pos) {
    QString out;
    for (int32_t i = pos + 1; i < p->CharCount; ++i) {
        if (TWPTextObj* o = p->GetObjectRef(i)) {
            if (o->ObjType() == wpobjMergeField && o->IsClosing()) break;
            // Other objects inside the field add no character to its text.
            continue;
        }
        out += QChar(p->CharItem[size_t(i)]);
    }
    return out;
}

} // namespace

// Collects digits and dots and drops everything else, so "1,234.50" is read from "1234.50". On
// failure Value is left as it was.
bool ReportTextToNumber(const QString& Text, double& Value) {
    QString digits;
    bool negative = false;
    for (const QChar c : Text) {
        if (c.isDigit() || c == QLatin1Char('.')) {
            // Digits past the limit are dropped without making the conversion fail.
            if (digits.size() < kMaxNumberChars) digits += c;
        } else if (digits.isEmpty() && (c == QLatin1Char('(') || c == QLatin1Char('-'))) {
            // A sign counts only before the first digit or dot, and each one flips it: "(5)" gives
            // -5, but "(-5)" gives 5.
            negative = !negative;
        }
    }
    if (digits.isEmpty()) {
        // An empty text is the number 0, while a text without digits is no number. In Mult_Left an
        // empty cell text therefore makes the product 0, where a cell of words is passed over.
        if (!Text.isEmpty()) return false;
        Value = 0;
        return true;
    }
    double v = 0;
    if (!EvalTryStrToFloat(digits, v)) return false;
    Value = negative ? -v : v;
    return true;
}

bool ReportCellNumber(TParagraph* Cell, const QStringList& FieldNames, double& Value) {
    if (!Cell) return false;
    // The cell and the paragraphs inside it, in order.
    auto next = [Cell](TParagraph* p) -> TParagraph* {
        if (p->ChildPar()) return p->ChildPar();
        // The climb stops at Cell before its own NextPar is tried, so the walk cannot run on into
        // the neighbouring cell.
        for (; p && p != Cell; p = p->ParentPar())
            if (p->NextPar()) return p->NextPar();
        return nullptr;
    };
    if (!FieldNames.isEmpty()) {
        for (TParagraph* p = Cell; p; p = next(p)) {
            for (int32_t i = 0; i < p->CharCount; ++i) {
                TWPTextObj* o = p->GetObjectRef(i);
                if (!o || o->ObjType() != wpobjMergeField || o->IsClosing()) continue;
                if (!FieldNames.contains(o->Name(), Qt::CaseInsensitive)) continue;
                // The first opening field with a matching name decides, even when its text is no
                // number; later matches are not tried.
                return ReportTextToNumber(FieldTextAt(p, i), Value);
            }
        }
        return false;
    }
    QString text;
    // The texts are joined without a separator, so two paragraphs "12" and "34" read as 1234.
    for (TParagraph* p = Cell; p; p = next(p))
        text += p->Text();
    return ReportTextToNumber(text, Value);
}

// The two numbers are the fewest and the most arguments. The routines count on them:
// LoadObjFromFile reads its first parameter without checking ParamCount.
void RegisterReportEvalFunctions() {
    RegisterEvalFunction(QStringLiteral("LoadObjFromFile"), 1, 1, EvalLoadObjFromFile, kNone);
    RegisterEvalFunction(QStringLiteral("NewField"), 1, 1, EvalNewField, kNone);
    RegisterEvalFunction(QStringLiteral("CountInGroup"), 0, 0, EvalCountInGroup, kI);
    RegisterEvalFunction(QStringLiteral("CountInParentGroup"), 0, 0, EvalCountInParentGroup, kI);
    RegisterEvalFunction(QStringLiteral("SetParCSS"), 1, 1, EvalSetParCSS, kNone);
    RegisterEvalFunction(QStringLiteral("SetCharCSS"), 1, 1, EvalSetCharCSS, kNone);
    RegisterEvalFunction(QStringLiteral("ResetCharAttr"), 0, 0, EvalResetCharAttr, kNone);
    RegisterEvalFunction(QStringLiteral("ClearParCSS"), 0, 1, EvalClearParCSS, kNone);
    RegisterEvalFunction(QStringLiteral("ClearCharCSS"), 0, 1, EvalClearCharCSS, kNone);
    RegisterEvalFunction(QStringLiteral("SetBandBookmark"), 1, 1, EvalSetBandBookmark, kNone);
    RegisterEvalFunction(QStringLiteral("SetGroupBookmark"), 1, 1, EvalSetGroupBookmark, kNone);
    RegisterEvalFunction(QStringLiteral("Field"), 1, 1, EvalField, kFS);
    RegisterEvalFunction(QStringLiteral("Var"), 1, 1, EvalVar, kF);
    RegisterEvalFunction(QStringLiteral("ElementsAdd"), 2, 2, EvalElementsAdd, kNone);
    // The same routine as ElementsAdd, under a name declared to give a float, so that the value it
    // returns can be used in a calculation.
    RegisterEvalFunction(QStringLiteral("Add"), 2, 2, EvalElementsAdd, kF);
    RegisterEvalFunction(QStringLiteral("ElementsClear"), 0, 0, EvalElementsClear, kNone);
    RegisterEvalFunction(QStringLiteral("SumAbove"), 0, 1, EvalSumAbove, kF);
    RegisterEvalFunction(QStringLiteral("Mult_Left"), 1, 1, EvalMultLeft, kF);
}

// ---------------------------------------------------------------------
// The engine's side

QString TWPSuperMerge::ReadVariable(const QString& fname) {
    if (!FSource) return QString();
    auto holder = std::make_unique<TWPMMInsertTextContents>(FSource);
    holder->_SuperMerge = this;
    holder->SetName(fname);
    // The text the holder starts with. If the merge callback leaves it alone, the caller gets
    // "[City]" for the field City, not an empty text.
    holder->SetStringValue(QLatin1Char('[') + fname + QLatin1Char(']'));
    // The callback takes the attribute sets of its own field and clears
    // them at the end; the formula that asked keeps the sets it had. A
    // field formula the callback evaluates gets a tree of its own, so the
    // running one is not freed under the caller.
    TWPStoredCharAttrInterface* attr = FMergeAttr;
    TWPTextStyle* par = FMergePar;
    if (EvalEngine) EvalEngine->Push();
    QString result;
    try {
        DoMergeGetText(this, fname, holder.get());
        result = holder->StringValue();
    } catch (...) {
        // Every exception ends here, so the Pop and the restoring of both attribute sets below are
        // reached after a fault too; the field then reads as empty.
        result.clear();
    }
    // Must match the Push above under the same condition, or the asking formula would go on with
    // the wrong tree.
    if (EvalEngine) EvalEngine->Pop();
    FMergeAttr = attr;
    FMergePar = par;
    return result;
}

void TWPSuperMerge::DoCALCObjectPaintEvent(TWPExTextObjectPaintCalcEventParams& Params,
                                           QString& ResultText, bool& UseIt) {
    TWPTextObj* obj = Params.pobj;
    // The name is compared with exact case. For any other object ResultText is left untouched.
    if (!obj || obj->Name() != kPaintCalc) {
        UseIt = false;
        return;
    }
    const QString source = obj->Source();
    if (EvalEngine && !source.isEmpty()) {
        TWPPaintCalcContext ctx(Params);
        // The context is a local object, so this pointer is valid only inside the block and is
        // cleared before the block ends.
        EvalEngine->FDestinationObj = &ctx;
        EvalEngine->FDestination = this;
        // Set before evaluating, so a failing formula shows the error text. With no engine or no
        // formula, UseIt keeps the value the caller passed in.
        UseIt = true;
        try {
            ResultText = EvalEngine->EvaluateAsString(source);
        } catch (...) {
            ResultText = QString::fromLatin1(kMsgCalcError);
        }
        // A calculation shows text: an object a function made has no place.
        delete static_cast<TWPObject*>(EvalEngine->FResultObject);
        // Clearing the slot keeps SetResultObject from deleting the same object again at the next
        // formula.
        EvalEngine->FResultObject = nullptr;
        EvalEngine->FDestinationObj = nullptr;
        EvalEngine->FDestination = nullptr;
    }
    // Only a result of another length than obj->Params() marks the paragraph; "12" in place of
    // "10" does not.
    if (UseIt && ResultText.size() != obj->Params().size() && Params.Par)
        Params.Par->prop.insert(paprMustInit);
}

} // namespace verbora
