#pragma once
// The engine's localisation store: one XML tree that keeps, per language
// code, the captions and hints of the editor actions ("WPAction/<key>"),
// the engine messages ("WPString/<id>") and the texts of the engine's
// dialog forms ("VRBDlg/<form>"), all below "/<XMLParent>/<language>/".
// Forms load their texts through LoadForm as they are made; actions through
// LoadStrings; messages through LoadString.
#include "engine/accessories/localization_interface.h"
#include "engine/xml/xml_tree.h"

#include <QString>

#include <functional>

class QLocale;
class QObject;

namespace verbora {

class TWPLanguageControl : public TWPCustomXMLTree, public IWPLocalizationInterface {
public:
    using TWPLanguageControlAfterEvent =
        std::function<void(TWPLanguageControl* Sender, QWidget* Form, TWPXMLOneLevel* XMLEntry)>;
    using TWPLanguageControlBeforeEvent = std::function<void(
        TWPLanguageControl* Sender, QWidget* Form, TWPXMLOneLevel* XMLEntry, bool& Ignore)>;
    using TWPLocalObjectStrings =
        std::function<void(QObject* Control, TWPXMLParams& Entries, bool& Done, bool& NoDefault)>;

    TWPLanguageControl();
    ~TWPLanguageControl() override;

    const QString& XMLParent() const { return FEntry; }
    void SetXMLParent(const QString& value) { FEntry = value; }
    const QString& GlobalLanguage() const { return WPLocalizeLanguage; }
    // The first "&" is dropped ("&DE" from a menu caption gives "DE").
    void SetGlobalLanguage(const QString& value);
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& value) { FFileName = value; }
    // This control is the program's active one (one at a time).
    bool Active() const;
    void SetActive(bool value);
    // The control never loads or saves its file by itself.
    bool AutoLoadStrings() const { return false; }
    void SetAutoLoadStrings(bool) {}
    bool AutoSaveStrings() const { return false; }
    void SetAutoSaveStrings(bool) {}

    TWPLanguageControlAfterEvent AfterSaveForm;
    TWPLanguageControlAfterEvent AfterLoadForm;
    TWPLanguageControlBeforeEvent BeforeSaveForm;
    TWPLanguageControlBeforeEvent BeforeLoadForm;
    TWPLocalObjectStrings WPLocalSaveObjectStrings;
    TWPLocalObjectStrings WPLocalLOadObjectStrings;

    // --- the localisation interface ---------------------------------------
    void SaveForm(const QString& Name, QWidget* Form, bool Menus, bool Captions,
                  bool Hints) override;
    void LoadForm(const QString& Name, QWidget* Form, bool Menus, bool Captions,
                  bool Hints) override;
    void SaveStrings(const QString& Name, const QStringList& Entries, int Charset) override;
    bool LoadStrings(const QString& Name, QStringList& Entries, int& Charset) override;
    void SaveString(const QString& Name, const QString& Text, int Charset) override;
    bool LoadString(const QString& Name, QString& Text, int& Charset) override;

    // Saves a form's texts; its element, or nullptr when nothing was saved.
    virtual TWPXMLOneLevel* SaveFormEx(const QString& Name, QWidget* Form, bool Menus,
                                       bool Captions, bool Hints);

    // Chooses the language from the system's locale (an id of the locale
    // table; the system's own when none is given); a language without
    // element keeps the current one.
    void WPAutoLocalize();
    void WPAutoLocalize(int localeId);

    // Reads a language file (FileName, say) in place of the store's texts.
    // Anything but a regular file of at most kMaxLanguageFileSize bytes is
    // refused (false) and the store keeps what it holds; a file that is no
    // localisation data only finds nothing later.
    bool LoadLanguageFile(const QString& fileName);
    static constexpr qint64 kMaxLanguageFileSize = 16 * 1024 * 1024;

    // Kept for the forms' designers; they do nothing.
    void SaveVCLStrings() {}
    void LoadVCLStrings() {}

    // The element of an entry of the current language, or nullptr.
    TWPXMLOneLevel* EntryElement(const QString& Name);

private:
    QByteArray EntryPath(const QString& Name) const;

    QString FEntry;
    QString WPLocalizeLanguage;
    QString FFileName;
};

// The dynamic property that holds a form's font character set (stored and
// read back, without effect on the font).
inline constexpr char kFormCharsetProperty[] = "wpFontCharset";

// The English name of a locale id (the Windows language table); empty for
// an id outside it.
QString WPLocaleLanguageName(int localeId);
// The locale id of a language and territory (the table's sub-language of
// the territory, else the language's first); 0 for a language outside it.
int WPLocaleIdOf(const QLocale& locale);
// The locale id of the system's language and territory.
int WPSystemLocaleId();

} // namespace verbora
