#pragma once

// The "<Er/Sie>" alternatives rule in its plain form: after each replacement
// the search starts again at the beginning of the text and every occurrence
// of the tag is replaced. It grows with the square of the text, so the
// program uses ReplaceAlternatives (text_module_lookup.h), which gives the
// same result in one pass; this form is kept as the yardstick the tests, the
// fuzz target and the benchmark hold the fast one against.

#include <QString>

namespace kesto {

inline QString RestartingAlternatives(QString t, bool male) {
    for (bool again = true; again;) {
        again = false;
        qsizetype from = 0;
        while (true) {
            const qsizetype a = t.indexOf(u'<', from);
            if (a < 0) break;
            const qsizetype b = t.indexOf(u'>', from);
            if (b < 0 || b < a) break;
            const QString tag = t.mid(a, b - a + 1);
            const qsizetype s = tag.indexOf(u'/');
            if (s < 0) {
                from = b + 1;
                continue;
            }
            t.replace(tag, male ? tag.mid(1, s - 1) : tag.mid(s + 1, tag.size() - s - 2));
            again = true;
            break;
        }
    }
    return t;
}

} // namespace kesto
