#pragma once
// What every dialog component of the accessories answers, whatever dialog
// it shows.
#include <QString>

class QObject;

namespace verbora {

class IWPCustomAttrDlg {
public:
    virtual ~IWPCustomAttrDlg() = default;
    // Shows the dialog; true when it was confirmed.
    virtual bool Execute() = 0;
    // Shows the dialog for the given editor with a parameter text.
    virtual bool ExecuteFor(QObject* ROReriRoru, const QString& Params) = 0;
    virtual bool Show() = 0;
    // True for the dialog kind the component implements; raises otherwise.
    virtual bool Implements(int id) = 0;
};

} // namespace verbora
