// Reads hostile bytes as a style sheet file of the style collection, in the
// INI form (the first byte's low bit forces it) or as whatever the text
// starts with, walks every style's base chain, writes the styles into a
// format table and reads them back, and saves the INI form: a sheet loaded
// from INI whose lines the form can hold must read back to the same styles
// and lines. No crash, no hang, bounded memory.
#include "engine/accessories/style_collection.h"
#include "engine/model/rtf_props.h"
#include "engine/model/value_list.h"
#include "platform/ascii_case.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

using namespace verbora;

namespace {

// Lines the INI form writes as something else on the way back.
bool IniCanHold(TWPStyleCollection& c) {
    for (int i = 0; i < c.StyleCount(); ++i) {
        const TWPValueList& values = c.Styles()->Items(i)->Values();
        for (int k = 0; k < values.Count(); ++k) {
            const QString& line = values.Strings(k);
            const QString name = line.section(QLatin1Char('='), 0, 0);
            if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('[')) ||
                kesto::platform::AsciiSameText(name, u"IsDefaultStyle") ||
                kesto::platform::AsciiSameText(name, u"Values"))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 64 * 1024) return 0;
    const bool forceIni = (data[0] & 1) != 0;
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    TWPStyleCollection c;
    {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        c.LoadFromStream(in, forceIni);
    }
    for (int i = 0; i < c.StyleCount(); ++i) {
        TWPParStyle* s = c.Styles()->Items(i);
        (void)s->CSSName();
        (void)s->DisplayName();
        TWPValueList merged;
        s->MergeValues(merged);
        (void)s->Tag();
        (void)s->NumberLevel();
    }

    // Into a format table and back out.
    TWPRTFProps props;
    c.Update(&props, (data[0] & 2) != 0);
    TWPStyleCollection back;
    back.ReadStyles(&props);

    QByteArray saved;
    {
        QBuffer out(&saved);
        out.open(QIODevice::WriteOnly);
        c.SaveToINIStream(out);
    }
    TWPStyleCollection again;
    {
        QBuffer in(&saved);
        in.open(QIODevice::ReadOnly);
        again.LoadFromStream(in, true);
    }
    if (again.StyleCount() > c.StyleCount()) __builtin_trap();
    if (IniCanHold(c)) {
        // Styles of one name (ignoring case) merge on the way back; the
        // rest read back as they were.
        bool unique = true;
        for (int i = 0; i < c.StyleCount() && unique; ++i)
            unique = c.Find(c.Styles()->Items(i)->Name()) == c.Styles()->Items(i);
        if (unique && forceIni) {
            if (again.StyleCount() != c.StyleCount()) __builtin_trap();
            for (int i = 0; i < c.StyleCount(); ++i) {
                const TWPParStyle* a = c.Styles()->Items(i);
                const TWPParStyle* b = again.Styles()->Items(i);
                if (a->Name() != b->Name()) __builtin_trap();
                if (a->Values().Count() != b->Values().Count()) __builtin_trap();
                for (int k = 0; k < a->Values().Count(); ++k)
                    if (a->Values().Strings(k) != b->Values().Strings(k)) __builtin_trap();
            }
        }
    }
    return 0;
}
