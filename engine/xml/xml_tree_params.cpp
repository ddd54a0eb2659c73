// Attribute access of XML tree nodes. Attributes are "name=value" entries;
// names compare ignoring case and the first entry of a name counts.
#include "engine/xml/xml_tree.h"

#include "platform/ascii_case.h"

namespace verbora {

namespace {

// Reads, changes and merges the attributes a node keeps in FParams. Lookups by name go through
// ParamIndex, and the setters end in SetParamValue, which replaces or appends one entry and marks
// the node modified. The readers that take a default work on text from GetParam, which resolves
// quoting, while GetParamFValue and GetParamFValueDef convert what GetParamValue returns.
// ReadParams and WriteParams carry attributes between two nodes, leaving out excepted names and
// using a neutral string for values that differ.
QStringView EntryName(const QString& entry) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QStringView(entry) : QStringView(entry).left(eq);
}

QString EntryValue(const QString& entry) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

// A value beginning with a double quote loses its quotes; doubled quotes
// inside become one. Without a closing quote the value stays as it is.
QString Dequoted(const QString& value) {
    if (!value.startsWith(QLatin1Char('"'))) return value;
    QString out;
    for (qsizetype i = 1; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('"')) {
            // The extra step skips the second quote of the pair, so "a""b" reads as a"b.
            if (i + 1 < value.size() && value[i + 1] == QLatin1Char('"')) {
                out.append(QLatin1Char('"'));
                ++i;
                continue;
            }
            // A single quote ends the value and whatever follows it is dropped.
            return out;
        }
        out.append(value[i]);
    }
    return value;
}

bool Contains(const QStringList& names, QStringView name) {
    for (const QString& n : names)
        if (kesto::platform::AsciiSameText(n, name)) return true;
    return false;
}

// Leading decimal digits (no sign), or "$" and hexadecimal digits.
// Returns false on overflow or a "$" without hexadecimal digits.
bool LeadingNumber(const QString& s, int64_t& intPart, qsizetype& end) {
    intPart = 0;
    end = 0;
    if (s.startsWith(QLatin1Char('$'))) {
        bool ok = false;
        const qint64 v = s.mid(1).toLongLong(&ok, 16);
        if (!ok || v < 0 || v > INT32_MAX) return false;
        intPart = v;
        // $1F gives 31 with end at the end of the string, so the double reader looks for no
        // fraction after a hexadecimal number.
        end = s.size();
        return true;
    }
    // Without a leading digit the loop does not run: the result is 0 with end 0, and still counts
    // as success.
    while (end < s.size() && s[end] >= QLatin1Char('0') && s[end] <= QLatin1Char('9')) {
        intPart = intPart * 10 + (s[end].unicode() - u'0');
        // Checked after each digit, so the 64-bit product cannot overflow and callers can cast the
        // result to int.
        if (intPart > INT32_MAX) return false;
        ++end;
    }
    return true;
}

} // namespace

int TWPXMLOneLevel::ParamIndex(const QString& name) const {
    for (qsizetype i = 0; i < FParams.size(); ++i)
        if (kesto::platform::AsciiSameText(EntryName(FParams[i]), name)) return int(i);
    return -1;
}

// The whole entry is replaced, so the stored name also takes on the new spelling. Later entries of
// the same name stay as they are.
void TWPXMLOneLevel::SetParamValue(const QString& name, const QString& value) {
    const QString entry = name + QLatin1Char('=') + value;
    const int i = ParamIndex(name);
    if (i >= 0)
        FParams[i] = entry;
    else
        FParams.append(entry);
    MarkModified();
}

void TWPXMLOneLevel::AddParam(const QString& name, const QString& value, bool overwrite) {
    if (!overwrite && HasParam(name)) return;
    SetParamValue(name, value);
}

void TWPXMLOneLevel::AddParamI(const QString& name, int value, bool overwrite) {
    AddParam(name, QString::number(value), overwrite);
}

void TWPXMLOneLevel::AddParamF(const QString& name, double value, bool overwrite) {
    if (!overwrite && HasParam(name)) return;
    SetParamFValue(name, value);
}

void TWPXMLOneLevel::SetParamFValue(const QString& name, double value) {
    // Two decimals are kept: 3.14159 is stored as 3.14.
    SetParamValue(name, QString::number(value, 'f', 2));
}

QString TWPXMLOneLevel::GetParamValue(const QString& name) const {
    const int i = ParamIndex(name);
    if (i < 0) return {};
    QString v = EntryValue(FParams[i]);
    // Strips only the outer pair; doubled quotes inside stay doubled, unlike in GetParam. The size
    // check keeps a lone quote from counting as both ends.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}

// Leaves value untouched when the attribute is missing.
bool TWPXMLOneLevel::GetParam(const QString& name, QString& value) const {
    const int i = ParamIndex(name);
    if (i < 0) return false;
    value = Dequoted(EntryValue(FParams[i]));
    return true;
}

QString TWPXMLOneLevel::ParamValueDef(const QString& name, const QString& defValue) const {
    QString v;
    return GetParam(name, v) ? v : defValue;
}

int TWPXMLOneLevel::ParamValueDef(const QString& name, int defValue) const {
    QString v;
    // The default covers a missing or empty attribute and a number above INT32_MAX. Text that does
    // not start with a digit, such as abc, gives 0 instead.
    if (!GetParam(name, v) || v.isEmpty()) return defValue;
    int64_t n = 0;
    qsizetype end = 0;
    if (!LeadingNumber(v, n, end)) return defValue;
    return int(n);
}

double TWPXMLOneLevel::ParamValueDef(const QString& name, double defValue) const {
    QString v;
    if (!GetParam(name, v) || v.isEmpty()) return defValue;
    int64_t n = 0;
    qsizetype end = 0;
    if (!LeadingNumber(v, n, end)) return defValue;
    double result = double(n);
    // A fraction needs a digit before the point and at least one character after it. For 12.5, end
    // is 2, so the loop starts at index 3 and adds 0.1 * 5 to 12.
    if (end > 0 && end + 1 < v.size() && v[end] == QLatin1Char('.')) {
        double scale = 0.1;
        for (qsizetype i = end + 1;
             i < v.size() && v[i] >= QLatin1Char('0') && v[i] <= QLatin1Char('9'); ++i) {
            result += scale * (v[i].unicode() - u'0');
            scale /= 10;
        }
    }
    return result;
}

double TWPXMLOneLevel::GetParamFValue(const QString& name) const {
    bool ok = false;
    const double v = GetParamValue(name).toDouble(&ok);
    return ok ? v : 0.0;
}

// The caller puts its default into value beforehand; a missing or unreadable number leaves it
// there.
void TWPXMLOneLevel::GetParamFValueDef(const QString& name, double& value) const {
    if (!HasParam(name)) return;
    bool ok = false;
    const double v = GetParamValue(name).toDouble(&ok);
    if (ok) value = v;
}

bool TWPXMLOneLevel::HasParam(const QString& name) const {
    return ParamIndex(name) >= 0;
}

void TWPXMLOneLevel::ParamDelete(const QString& name) {
    // Removes each entry of that name; if only the first went, ParamIndex would then find the next
    // one.
    FParams.removeIf(
        [&](const QString& e) { return kesto::platform::AsciiSameText(EntryName(e), name); });
}

bool TWPXMLOneLevel::ParamvalueIs(const QString& name, const QString& value) const {
    QString v;
    // A missing attribute leaves v empty and so equals an empty value.
    GetParam(name, v);
    return v.compare(value, Qt::CaseInsensitive) == 0;
}

void TWPXMLOneLevel::ParamvalueToggle(const QString& name, const QString& value1,
                                      const QString& value2) {
    if (!HasParam(name)) return;
    // Any value other than value2 becomes value2, not only value1.
    SetParamValue(name, ParamvalueIs(name, value2) ? value1 : value2);
}

QString TWPXMLOneLevel::GetInheritedParamValue(const QString& name) const {
    for (const TWPXMLOneLevel* p = this; p; p = p->FOwner) {
        const QString v = p->GetParamValue(name);
        // An attribute that is present but empty does not end the climb to the owners.
        if (!v.isEmpty()) return v;
    }
    return {};
}

void TWPXMLOneLevel::MergeParams(std::unique_ptr<TWPXMLParams>& source) {
    if (source) MergeParamsDontFree(*source);
    // The caller's pointer is null afterwards, whether or not there was anything to merge.
    source.reset();
}

void TWPXMLOneLevel::MergeParamsDontFree(const TWPXMLParams& source) {
    for (const QString& e : source) {
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        SetParamValue(e.left(eq), e.mid(eq + 1));
    }
}

void TWPXMLOneLevel::ReadParams(const TWPXMLOneLevel* source, bool all,
                                const QString& neutralString, const QStringList& exceptList) {
    if (!source) return;
    for (const QString& e : source->FParams) {
        const QStringView n = EntryName(e);
        if (Contains(exceptList, n)) continue;
        const QString name = n.toString();
        const QString value = EntryValue(e);
        if (all) {
            SetParamValue(name, value);
        } else if (HasParam(name) && GetParamValue(name).compare(value, Qt::CaseInsensitive) != 0) {
            // Without all, nothing is added: only an attribute present on both sides with
            // different values changes. With size=1 here and size=2 in source, size becomes the
            // neutral string.
            SetParamValue(name, neutralString);
        }
    }
}

void TWPXMLOneLevel::WriteParams(TWPXMLOneLevel* dest, const QString& neutralString,
                                 const QStringList& exceptList, bool onlyOverwrite) const {
    if (!dest) return;
    for (const QString& e : FParams) {
        const QStringView n = EntryName(e);
        const QString value = EntryValue(e);
        // A neutral value stands for "differs", so it is not written and dest keeps its own.
        if (value == neutralString || Contains(exceptList, n)) continue;
        const QString name = n.toString();
        if (dest->HasParam(name) || !onlyOverwrite) dest->SetParamValue(name, value);
    }
}

} // namespace verbora
