#pragma once
// The program's editor dialogs that the editor glue and the template
// window show, as the small interfaces the glue needs of them, and the one
// registry of their factories. The school subsystem, above this library,
// implements the forms and fills the registry at start-up; an empty entry
// answers as Cancel (the modeless field dialogs: no dialog).
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace verbora {
class TWPCustomRtfEdit;
}

namespace kesto {

// A modal form: execute shows it and answers true on OK.
class TKtForm {
public:
    virtual ~TKtForm() = default;
    virtual void SetCaption(const QString& caption) = 0;
    virtual bool execute() = 0;
};

// "Dokumentvariable einfügen": a name and a value.
class TKtRTFVariableSetForm : public TKtForm {
public:
    QString edName, edWert;
};

// The link dialog: a text and an address, with relabelled captions.
class TKtHyperlinkForm : public TKtForm {
public:
    QString lbText, lbLink;
    QString LinkText, LinkURL;
};

// A dialog that works on an editor (line and page breaks, form background,
// the table builders); Text is what the caller hands over.
class TKtEditorForm : public TKtForm {
public:
    verbora::TWPCustomRtfEdit* Editor = nullptr;
    QString Text;
};

// The cloze text: the word whose every occurrence becomes a gap.
class TKtLueckentextForm : public TKtForm {
public:
    QString edSuchwort;
};

// The editor options: it edits the view-option flags (KtViewFlags).
class TKtOptionsForm : public TKtForm {};

// Table properties; sizes in centimetres, the three choices as entries.
struct TKtTableProperties {
    QString eTableName;
    double eTableWidth = 0, eCellWidth = 0, eRowHeight = 0;
    int cbTableBoxAlign = 0;   // 0 none, 1 (8), 2 (16)
    int cbRowheightFormat = 0; // 0 minimum, 1 exact
    int cbVertAlign = 0;       // 0 top, 1 centre, 2 bottom
    bool TableEnabled = false, RowEnabled = false, CellEnabled = false;
};
class TKtTablePropertiesForm : public TKtForm, public TKtTableProperties {};

// The modeless field dialogs (form field, data field, check-box field):
// widgets that also implement this interface.
class TKtFieldDialog {
public:
    virtual ~TKtFieldDialog() = default;
    virtual void SetEditor(verbora::TWPCustomRtfEdit* editor) = 0;
    // Form-field dialog only: the names offered (cbFeldname).
    virtual void SetFieldNames(const QStringList& names) { (void)names; }
};

template <class Form> using TKtFormFactory = std::function<std::unique_ptr<Form>(QWidget* owner)>;
// Makes a modeless field dialog owned by `owner`; the widget must also be a
// TKtFieldDialog.
using TKtFieldDialogFactory = std::function<QWidget*(QWidget* owner)>;

struct TKtFormFactories {
    TKtFormFactory<TKtRTFVariableSetForm> RTFVariableSet;
    TKtFormFactory<TKtOptionsForm> EditorOptions;
    TKtFormFactory<TKtHyperlinkForm> Hyperlink;
    TKtFormFactory<TKtEditorForm> Absatzkontrolle, Watermark, NotentabelleInsert,
        TabelleAnkreuzfelder, Briefkopf;
    TKtFormFactory<TKtTablePropertiesForm> Tabelleneigenschaften;
    TKtFieldDialogFactory Formularfeld, Datenfeld, Ankreuzfeld;
    TKtFormFactory<TKtLueckentextForm> Lueckentext;
};
TKtFormFactories& KtForms();

} // namespace kesto
