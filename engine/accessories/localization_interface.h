#pragma once
// The engine's way into a localisation store: the interface a store offers,
// the adapter that holds one store's interface as the engine-wide localiser,
// and the loading of the engine's own texts (messages, text-block names)
// from it.
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace verbora {

// Base of the objects a localisation adapter may be made from; an object
// that is no store makes the adapter's creation fail.
class IWPUnknown {
public:
    virtual ~IWPUnknown() = default;
};

// What a localisation store offers. Names address entries below the current
// language ("WPAction/wpaBold", "WPString/meUnitCm", "VRBDlg/WPTabDialog").
class IWPLocalizationInterface : public virtual IWPUnknown {
public:
    virtual void SaveForm(const QString& Name, QWidget* Form, bool Menus, bool Captions,
                          bool Hints) = 0;
    virtual void LoadForm(const QString& Name, QWidget* Form, bool Menus, bool Captions,
                          bool Hints) = 0;
    // Entries are "name=value" lines.
    virtual void SaveStrings(const QString& Name, const QStringList& Entries, int Charset) = 0;
    virtual bool LoadStrings(const QString& Name, QStringList& Entries, int& Charset) = 0;
    virtual void SaveString(const QString& Name, const QString& Text, int Charset) = 0;
    virtual bool LoadString(const QString& Name, QString& Text, int& Charset) = 0;
};

// Holds one store's interface; without one the savers do nothing and the
// loaders answer false.
class TWPLocalizationInterface {
public:
    // Raises std::bad_cast when the object is no localisation store.
    explicit TWPLocalizationInterface(IWPUnknown& WPLocalizationInterface);
    TWPLocalizationInterface(const TWPLocalizationInterface&) = delete;
    TWPLocalizationInterface& operator=(const TWPLocalizationInterface&) = delete;

    void SaveForm(const QString& Name, QWidget* Form, bool Menus, bool Captions, bool Hints);
    void LoadForm(const QString& Name, QWidget* Form, bool Menus, bool Captions, bool Hints);
    void SaveStrings(const QString& Name, const QStringList& Entries, int Charset);
    bool LoadStrings(const QString& Name, QStringList& Entries, int& Charset);
    void SaveString(const QString& Name, const QString& Text, int Charset);
    bool LoadString(const QString& Name, QString& Text, int& Charset);

    // The store's current language code (its "WPLocalizeLanguage" entry);
    // empty when it has none.
    QString Language();
    IWPLocalizationInterface* Interface() const { return FInterface; }

private:
    IWPLocalizationInterface* FInterface = nullptr;
};

// The engine-wide localiser; nullptr until the program installs one.
TWPLocalizationInterface* WPLocalizationInterface();
// Installs (nullptr: removes) the engine-wide localiser, handing back the
// old one.
std::unique_ptr<TWPLocalizationInterface>
SetWPLocalizationInterface(std::unique_ptr<TWPLocalizationInterface> value);

// Loads the engine's message texts, text-block kind names and page-range
// names from the engine-wide localiser, then takes the dialogs' unit from
// the first message ("INCH" or "CM", any case). False when no localiser is
// installed (the unit rule runs all the same).
bool LoadLocalizedVCLStrings();

// The name of a message id as the localisation data spells it
// ("meUnitCm"); empty outside the table.
QString EngineMessageName(int id);

} // namespace verbora
