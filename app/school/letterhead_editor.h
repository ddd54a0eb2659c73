#pragma once
// "Formulare anpassen": the school's own letterhead designed in a full
// editor window (toolbar, both rulers, the formatting dialogs) and kept in
// one file in the native format, which new letters and printed matter get
// instead of the standard head.
#include "app/shell/school_forms.h"

#include <QDialog>

#include <functional>
#include <memory>

class QMenu;
class QPushButton;
class QToolButton;

namespace verbora {
class ROZUrarEziz;
class TWPDialogCollection;
class TWPRuler;
class TWPToolbar;
class TWPVertRuler;
} // namespace verbora

namespace kesto {

inline const QString kLetterheadSaveFailed =
    QStringLiteral("Kopf konnte nicht gespeichert werden.");
inline const QString kSelectPictureFirstText =
    QStringLiteral("Bitte zunächst Bild durch Anklicken auswählen");

class TfrmBriefkopf : public QDialog, public TKtEditorForm {
public:
    explicit TfrmBriefkopf(QWidget* owner = nullptr);
    ~TfrmBriefkopf() override;
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    // The letterhead file loaded when it exists; true when closed through
    // "Speichern" (and the file was written).
    bool execute() override;
    // The file it loads and saves (the program's letterhead file unless set).
    QString FileName;

    // " Speichern": the folder made, the file written in the native format,
    // then the form closes with OK; a failure is reported and the form
    // stays open, the file as it was.
    void Save();
    // "Zeugniskopf löschen".
    void DeleteHead();
    // Load from and save to a file of the user's choice; neither touches
    // the letterhead file.
    void OpenFile();
    void SaveFileAs();
    // "frei verschiebbar auf Seite".
    void InsertPictureOnPage();
    // "Bildposition und Textumbruch ändern".
    void PictureOptions();
    // The picture menu's entries 1 to 5 on the selected picture.
    void ApplyPicturePosition(int number);

    // The file dialogs (title, filter "caption|pattern", start folder or
    // file name); tests answer them. Empty when cancelled.
    static std::function<QString(QWidget* owner, const QString& title, const QString& filter,
                                 const QString& start, bool save)>&
    FileDialog();

    verbora::ROZUrarEziz* vuv;
    verbora::TWPToolbar* WPToolbar;
    verbora::TWPRuler* WPRuler;
    verbora::TWPVertRuler* WPVertRuler;
    QToolButton *btKopfOpen, *btKopfSaveAs, *btFormat;
    QPushButton *btClose, *btZeugnisDelete, *btSave;
    QMenu *pmnuMenuFormat, *pmnuGraficOptions;

private:
    void FormatCommand(int kind);
    std::unique_ptr<verbora::TWPDialogCollection> FDialogs;
    QString FLastFolder;
};

} // namespace kesto
