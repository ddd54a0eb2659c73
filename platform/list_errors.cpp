/*
 * Turns a bad list index into an exception with the shared text.
 */
#include "platform/list_errors.h"

#include "platform/wp_exception.h"

namespace kesto::platform {

void RaiseListIndexError(int index) {
    throw EWPException(QString::fromLatin1(kListIndexError).arg(index));
}

} // namespace kesto::platform
