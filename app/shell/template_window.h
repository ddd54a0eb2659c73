#pragma once
// TfrmFormularAuswahl: the window in which the user picks the template of
// a new document: a tree of the template folder with its sub-folders and
// template files, a preview of the selected template, the blank sheet and
// the check box for the own letterhead.
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace verbora {
class ROZUrarEziz;
}

namespace kesto {

class TfrmFormularAuswahl : public QDialog {
public:
    // Tree node kinds, by their icon.
    enum TNodeKind : int { nkFolder = 0, nkTemplate = 2, nkBlank = 3 };
    static inline const QString kBlankSheet = QStringLiteral("Leeres Blatt");
    static inline const QString kNew = QStringLiteral("Neu");

    explicit TfrmFormularAuswahl(QWidget* parent = nullptr);
    ~TfrmFormularAuswahl() override;

    QString Directory;     // the template folder, with a trailing "/"
    QString FileExtension; // without the point ("STV")
    QString FileName;      // the chosen file, "Neu" or empty after Cancel

    bool execute();
    // Directory + the captions of the node's ancestors and the node.
    QString TemplatePath(QTreeWidgetItem* node) const;
    // The file a template node was listed from.
    static QString NodeFile(QTreeWidgetItem* node);
    static int NodeKind(QTreeWidgetItem* node);
    void FillTemplateRoot();
    void FillTemplateFolder(QTreeWidgetItem* node);

    QTreeWidget* tvFormu() const { return FTree; }
    verbora::ROZUrarEziz* Preview() const { return FPreview; }
    QPushButton* btOK() const { return FOK; }
    QPushButton* btLeeresBlatt() const { return FBlank; }
    QPushButton* btBriefkopf() const { return FLetterhead; }
    QCheckBox* cbFormularkopf() const { return FOwnLetterhead; }
    QAction* mnuVorlagenordner() const { return FOpenFolderAction; }

    // Opens a folder for the user; tests record it instead.
    std::function<void(const QString& folder)> OpenFolder;
    // The letterhead editor behind "..."; none: the button does nothing.
    std::function<void(QWidget* owner)> EditLetterhead;

    void TreeChange(QTreeWidgetItem* node);
    void mnuVorlagenordnerClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A folder node (with its placeholder child) and template nodes, made
    // without a parent; AddNode adds the node to `parent` when given.
    QTreeWidgetItem* AddFolderNode(const QString& caption, const QString& path);
    void AddTemplateNodes(QList<QTreeWidgetItem*>& nodes, const QString& folder,
                          const QStringList& files);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& caption, int kind,
                             const QString& file);

    QTreeWidget* FTree = nullptr;
    verbora::ROZUrarEziz* FPreview = nullptr;
    QPushButton *FOK = nullptr, *FCancel = nullptr, *FBlank = nullptr, *FLetterhead = nullptr;
    QCheckBox* FOwnLetterhead = nullptr;
    QMenu* FTreeMenu = nullptr;
    QAction* FOpenFolderAction = nullptr;
    bool FPreviewActive = true;
    QIcon FIcons[3]; // folder, template, blank sheet
};

// The sub-folders and template files of a folder as the tree lists them:
// names sorted without regard to case; only folders and regular files
// (nothing that could block a read), files by their extension in any case.
struct TemplateListing {
    QStringList Folders, Files;
};
TemplateListing ListTemplateFolder(const QString& folder, const QString& extension);

} // namespace kesto
