/*
 * Splits a selection text into its entries through the platform list's comma-text parser and
 * copies them out in order.
 */
#include "app/shell/choice_list.h"

#include "platform/string_list.h"

namespace kesto {

QStringList SplitChoiceList(const QString& source) {
    kesto::platform::StringList list;
    list.SetCommaText(source);
    QStringList out;
    out.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        out << list.Strings(i);
    return out;
}

} // namespace kesto
