// Field calculations of the document and the clipboard helpers.
#include "engine/document/document_calc.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/model/attr_codes.h"

#include <array>
#include <utility>

namespace verbora {

// The static is built at the first call, so code that runs during start-up can already use it. The
// reference is to the one object of the process: assigning its entry points through it installs
// them for every document.
TWPCalculationService& WPCalculationService() {
    static TWPCalculationService service;
    return service;
}

// One set for the process, handed out by reference, so a mode inserted here counts at once for
// each caller of HasSecurityMode that does not opt out.
TWPSecurityModes& WPGlobalSecurityModes() {
    static TWPSecurityModes modes;
    return modes;
}

// The two sets are never merged. With wpSecDontUseGlobalSettings in Modes the answer comes from
// Modes alone; without it the global set alone decides. So Modes holding just wpSecDontAllowCopy
// gives false for that mode as long as the global set lacks it.
bool HasSecurityMode(TWPSecurityModes Modes, TWPSecurityMode Mode) {
    if (Modes.contains(wpSecDontUseGlobalSettings)) return Modes.contains(Mode);
    return WPGlobalSecurityModes().contains(Mode);
}

// The cipher state is rebuilt from the key at each call, so the key stream starts again at the
// first byte. A buffer therefore has to be passed whole: handling it in two pieces gives other
// bytes than handling it at once.
bool ScrambleClipboardData(uint8_t* Buffer, int64_t Length) {
    if (!Buffer || Length <= 0) return false;
    const QString key = WPClipboardKey();
    std::array<uint8_t, 256> k{};
    std::array<uint8_t, 256> S{};
    // At most 20 characters of the key are used. The lower bound of 1 keeps the modulo in the loop
    // below from dividing by zero.
    const int keyLen = std::max<int>(1, std::min<int>(20, int(key.size())));
    for (int i = 0; i < 256; ++i) {
        k[size_t(i)] = key.isEmpty() ? 0 : uint8_t(key.at(i % keyLen).unicode() & 0xFF);
        S[size_t(i)] = uint8_t(i);
    }
    // Key schedule: k repeats the key over 256 bytes and steers the swaps, so S stays a
    // permutation of 0 to 255. The mask keeps j inside the table.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + S[size_t(i)] + k[size_t(i)]) & 0xFF;
        std::swap(S[size_t(i)], S[size_t(j)]);
    }
    for (int64_t n = 0, i = 0, j = 0; n < Length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + S[size_t(i)]) & 0xFF;
        std::swap(S[size_t(i)], S[size_t(j)]);
        Buffer[n] ^= S[size_t((S[size_t(i)] + S[size_t(j)]) & 0xFF)];
    }
    return true;
}

// On failure value keeps what it had, so callers can preset a fallback. Text with anything but a
// number in it, such as a currency word, fails here; NumberInText filters such text first.
bool WPUserTextToFloat(const QString& text, double& value) {
    const QChar dec = WPEngineFormatSettings().SystemDecimalSeparator;
    const QChar group = dec == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    QString s = text.trimmed();
    // Grouping has to go before the decimal separator is turned into a point. With a decimal comma
    // "1.234,5" becomes "1234,5" and then "1234.5"; in the other order both points would be
    // removed and 12345 would come out.
    s.remove(group);
    s.replace(dec, QLatin1Char('.'));
    if (s.isEmpty()) return false;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (ok) value = v;
    return ok;
}

namespace {
// An attribute as text: string attributes through the string store, the
// others as their number; empty when the paragraph does not have it.
QString StringProp(TParagraph* par, uint8_t code) {
    QString text;
    const TWPCodeNameRec* rec = WPCodeNameRec(code);
    if (rec && rec->exp == wpexSTRING) {
        par->AGetStringProp(code, text);
    } else if (int32_t value = 0; par->AGet(code, value)) {
        text = QString::number(value);
    }
    return text;
}

// The names that field calculations know without declaring them.
constexpr const char* kBuiltInFieldNames[] = {"PAGE",     "UNICODEC",  "TEXTNR", "NUMPAGES",
                                              "NEXTPAGE", "PRIORPAGE", "PARNUM", "DATE",
                                              "TIME",     "SYMBOL"};
// The comparison ignores case, so "page" and "Page" count as built in too.
bool IsBuiltInFieldName(const QString& name) {
    for (const char* b : kBuiltInFieldNames)
        if (name.compare(QLatin1String(b), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The number in a text: an optional minus sign right before it, digits and
// both separators; the rest (currency words, spaces) is ignored.
bool NumberInText(const QString& text, double& value) {
    QString collected;
    bool negative = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            // The sign is looked at just once, at the first collected character, and the minus
            // must touch it: "EUR -12.50" is negative, "- 12.50" is not. A minus later in the text
            // is skipped like other foreign characters.
            if (collected.isEmpty() && i > 0 && text.at(i - 1) == QLatin1Char('-')) negative = true;
            collected += c;
        }
    }
    if (collected.isEmpty()) return false;
    double v = 0;
    if (!WPUserTextToFloat(collected, v)) return false;
    value = negative ? -v : v;
    return true;
}
} // namespace

// Mode is a bit set and its bits may be combined: 1 and 2 take the paragraph's own name for
// non-tables and tables, 4 the name attribute, 64 the caption, 8 the command, 16 the names of text
// objects and 32 their stored source.
void TWPRTFDataCollectionBase::ListNamesAndCommands(int32_t Mode,
                                                    kesto::platform::StringList& list) {
    // Works on a copy that starts with the caller's entries, so these are kept and also count when
    // duplicates are filtered. The result replaces list at the end.
    kesto::platform::StringList names(list);
    auto add = [&names](const QString& name) {
        if (!name.isEmpty() && names.IndexOf(name) < 0) names.Add(name);
    };
    for (TParagraph* par = FirstPar(); par; par = par->globalnext()) {
        if ((Mode & 2) && par->ParagraphType() == wpIsTable) add(par->Name());
        if ((Mode & 1) && par->ParagraphType() != wpIsTable) add(par->Name());
        if (Mode & 4) add(StringProp(par, WPAT_PAR_NAME));
        if (Mode & 64) add(StringProp(par, WPAT_ParCaption));
        if (Mode & 8) add(StringProp(par, WPAT_PAR_COMMAND));
        if ((Mode & (16 | 32)) && par->HasObjects()) {
            for (int32_t i = 0; i < par->CharCount; ++i) {
                TWPTextObj* obj = par->GetObjectRef(i);
                if (!obj || obj->ObjType() != wpobjTextObject) continue;
                if (Mode & 32) add(obj->StoredSource());
                if ((Mode & 16) && !IsBuiltInFieldName(obj->Name())) add(obj->Name());
            }
        }
    }
    list = names;
}

// First declares the names, then evaluates each paragraph in document order, so an expression can
// build on results written further up. It returns true even when no evaluator is installed or
// single evaluations fail; those keep their old text.
bool TWPRTFDataCollectionBase::RecalcText(bool pars, bool fields) {
    if (OnRecalcText) OnRecalcText(this, pars, fields);
    TWPCalculationService& service = WPCalculationService();
    if (!service.Evaluate || (!pars && !fields)) return true;
    if (service.DeclareVariables) {
        kesto::platform::StringList names;
        // Bit 4 collects calculation names of paragraphs, bit 16 field names without the built-in
        // ones. A name "Total" is declared as "Total:=0.0;", so each run starts from zero.
        ListNamesAndCommands((pars ? 4 : 0) | (fields ? 16 : 0), names);
        QStringList declarations;
        for (int i = 0; i < names.Count(); ++i)
            declarations << names.Strings(i) + QStringLiteral(":=0.0;");
        service.DeclareVariables(this, declarations);
    }
    // Clears the current paragraph on every way out, also when an evaluator throws.
    // GetLeftParValue and GetPreviousRowValue start from that pointer, which must not outlive the
    // run.
    struct Reset {
        TParagraph*& par;
        ~Reset() { par = nullptr; }
    } reset{_CurrentCalcPar};
    for (TParagraph* par = FirstPar(); par; par = par->globalnext()) {
        _CurrentCalcPar = par;
        QString command;
        // A paragraph with a command is replaced as a whole by its result, so the fields inside it
        // are not evaluated, even when the command gives no result.
        if (pars && !(command = StringProp(par, WPAT_PAR_COMMAND)).isEmpty()) {
            QString result;
            if (service.Evaluate(this, par, result, StringProp(par, WPAT_PAR_FORMAT), command,
                                 -1)) {
                par->SetText(result);
                par->prop.insert(paprMustInit);
            }
        } else if (fields && par->HasObjects()) {
            for (int32_t i = 0; i < par->CharCount; ++i) {
                TWPTextObj* obj = par->GetObjectRef(i);
                if (!obj || obj->ObjType() != wpobjTextObject || obj->StoredSource().isEmpty())
                    continue;
                QString result;
                // For a field the position is the index of its object in the paragraph, while
                // paragraph commands pass -1. The object's present parameters go in as the format
                // and are then overwritten by the result.
                if (service.Evaluate(this, par, result, obj->Params(), obj->StoredSource(), i)) {
                    obj->SetParams(result);
                    par->prop.insert(paprMustInit);
                }
            }
        }
    }
    return true;
}

// Ok tells a real zero from a failure, as both return 0. An installed CellValue replaces the plain
// number reading entirely; there is no second try when it fails. Each success also raises
// _FVarCellCount.
double TWPRTFDataCollectionBase::GetParValue(TParagraph* Par, bool& Ok) {
    Ok = false;
    double value = 0;
    if (!Par) return 0;
    TWPCalculationService& service = WPCalculationService();
    if (service.CellValue) {
        Ok = service.CellValue(this, Par->Text(), value, StringProp(Par, WPAT_PAR_FORMAT));
        if (!Ok) value = 0;
    } else {
        Ok = WPUserTextToFloat(Par->Text(), value);
        if (!Ok) value = 0;
    }
    if (Ok) ++_FVarCellCount;
    return value;
}

namespace {
// A calculation may stand in a paragraph inside a cell; this finds the cell around it. Null for no
// paragraph or one outside a table.
TParagraph* CellOfPar(TParagraph* par) {
    if (!par) return nullptr;
    return par->IsCell() ? par : par->ParentCell();
}
} // namespace

// N counts columns to the left: 0 is the current cell itself, 1 its neighbour. Running past the
// first column, a negative N or an unreadable cell gives 0 and raises GetCellValueError, which is
// not reset here.
double TWPRTFDataCollectionBase::GetLeftParValue(int32_t N) {
    TParagraph* cell = CellOfPar(_CurrentCalcPar);
    for (int32_t i = 0; cell && i < N; ++i)
        cell = cell->ColPrior();
    bool ok = false;
    const double v = cell && N >= 0 ? GetParValue(cell, ok) : 0;
    if (!ok) GetCellValueError = true;
    return ok ? v : 0;
}

double TWPRTFDataCollectionBase::GetPreviousRowValue(int32_t N) {
    TParagraph* cell = CellOfPar(_CurrentCalcPar);
    TParagraph* row = cell ? cell->ParentRow() : nullptr;
    const int32_t col = cell ? cell->ColNr() : -1;
    for (int32_t i = 0; row && i < N; ++i) {
        // RowPrior yields a paragraph of the row above, not the row itself, hence the step through
        // ParentRow before going on. With N = 2 this runs twice; above the first row the result is
        // null and ends in the error flag.
        TParagraph* firstAbove = row->RowPrior();
        row = firstAbove ? firstAbove->ParentRow() : nullptr;
    }
    TParagraph* target = row && N >= 0 ? row->cols(col) : nullptr;
    bool ok = false;
    const double v = target ? GetParValue(target, ok) : 0;
    if (!ok) GetCellValueError = true;
    return ok ? v : 0;
}

// Sums the paragraphs whose name attribute matches, ignoring case. Count holds just those that
// gave a number: values 10, "abc" and 5 return 15 with a Count of 2, so a caller can form an
// average.
double TWPRTFDataCollectionBase::GetNamedCalcParValue(const QString& vname, int32_t& Count) {
    Count = 0;
    double sum = 0;
    for (TParagraph* par = FirstPar(); par; par = par->globalnext()) {
        if (StringProp(par, WPAT_PAR_NAME).compare(vname, Qt::CaseInsensitive) != 0) continue;
        bool ok = false;
        const double v = GetParValue(par, ok);
        if (ok) {
            sum += v;
            ++Count;
        }
    }
    return sum;
}

// Same sum as GetNamedCalcParValue, but matched by the paragraph's own Name instead of the
// WPAT_PAR_NAME attribute.
double TWPRTFDataCollectionBase::GetNamedParValue(const QString& vname, int32_t& Count) {
    Count = 0;
    double sum = 0;
    for (TParagraph* par = FirstPar(); par; par = par->globalnext()) {
        if (par->Name().compare(vname, Qt::CaseInsensitive) != 0) continue;
        bool ok = false;
        const double v = GetParValue(par, ok);
        if (ok) {
            sum += v;
            ++Count;
        }
    }
    return sum;
}

// Walks the body alone, with Next instead of globalnext. The page is that of a paragraph's first
// line, so one that runs over a page break counts for the page it starts on. Page numbers must be
// current, hence formatting comes first.
double TWPRTFDataCollectionBase::GetNamedCalcParValueOnPage(const QString& vname, int32_t& Count,
                                                            int32_t OnThisPageNr) {
    Count = 0;
    if (OnThisPageNr < 0) return 0;
    double sum = 0;
    for (TParagraph* par = FirstBodyPar(); par; par = par->Next()) {
        if (StringProp(par, WPAT_PAR_NAME).compare(vname, Qt::CaseInsensitive) != 0) continue;
        if (par->LinePageNr(0) != OnThisPageNr) continue;
        double v = 0;
        // Reads the number out of the text directly, so currency words do no harm, the CellValue
        // entry point is not asked and _FVarCellCount stays as it is.
        if (!NumberInText(par->Text(), v)) continue;
        sum += v;
        ++Count;
    }
    return sum;
}

} // namespace verbora
