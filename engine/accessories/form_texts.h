#pragma once
// Texts of dialog controls that the localisation store's form loader does
// not reach: the titles of tab pages and the items of drop-down lists.
// They are kept under the form's entry like any other control, one element
// per page or list, with C for a page title and I0, I1, ... for list items.
#include <QString>

class QWidget;

namespace verbora {

// Reads the entries of `formEntry` (the form's localisation name) for the
// tab pages and drop-down lists of `form`; missing texts stay as they are.
void LoadTabAndListTexts(const QString& formEntry, QWidget* form);

// The text `key` under the form's entry (a message or caption the form
// sets in code), else `builtIn`.
QString LoadFormText(const char* formEntry, const char* key, const char* builtIn);

} // namespace verbora
