/*
 * Offers the templates of a folder tree with a preview and leaves the chosen path, or kNew for a
 * blank sheet, in FileName. execute() fills the top level through ListTemplateFolder(); deeper
 * folders are read when they are expanded. Selecting a node runs TreeChange(), which sets
 * FileName, the OK button and the preview together. FPreviewActive switches that off while nodes
 * are being replaced. Directory and FileExtension must be set before execute(), and Directory must
 * end with "/", because paths are built by plain joining.
 */
#include "app/shell/template_window.h"

#include "app/shell/kt_file.h"
#include "app/shell/kt_prog.h"
#include "engine/editor/rich_text.h"
#include "platform/widgets/url_opener.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kesto {

using namespace verbora;

namespace {
const QString kCaption = QStringLiteral(" Vorlagensammlung");
const QString kPreviewHint = QStringLiteral("Vorschau");
const QString kPreviewHintPrefix = QStringLiteral("Vorschau: ");
// The top level leaves out a folder of this name, in any letter case.
const QString kCustomFolder = QStringLiteral("ANPASSEN");
// Data kept on each tree node: its kind, the full path of a template's file and, on folders, the
// path to read on expansion.
constexpr int kKindRole = Qt::UserRole;
constexpr int kFileRole = Qt::UserRole + 1;
constexpr int kPathRole = Qt::UserRole + 2;

// Names sort as a German user reads them ("Ämter" beside "Akten"),
// whatever the process locale is; letter case decides only a tie.
bool LessNoCase(const QString& a, const QString& b) {
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int c = collator.compare(a, b);
    // The plain comparison settles names the collator finds equal, so "Akten" comes before "akten"
    // in every listing, whatever order the disk gives.
    return c != 0 ? c < 0 : a < b;
}
} // namespace

// Lists one level only, folders and matching files apart, each sorted. The extension is passed
// without its point; an empty folder name gives an empty listing.
TemplateListing ListTemplateFolder(const QString& folder, const QString& extension) {
    TemplateListing out;
    if (folder.isEmpty()) return out;
    const QString dotted = QStringLiteral(".") + extension;
    // One entry at a time: a list of file infos of a large folder costs
    // more in allocations than the look at each entry.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo e = it.fileInfo();
        // A link loop or a dangling link is neither: it is left out.
        if (e.isDir())
            out.Folders << e.fileName();
        else if (e.isFile() && HasExtension(e.fileName(), dotted))
            out.Files << e.fileName();
    }
    std::sort(out.Folders.begin(), out.Folders.end(), LessNoCase);
    std::sort(out.Files.begin(), out.Files.end(), LessNoCase);
    return out;
}

TfrmFormularAuswahl::TfrmFormularAuswahl(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFormularAuswahl"));
    setFixedWidth(640);
    setMinimumHeight(393);
    resize(640, 393);

    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("tvFormu"));
    FTree->setHeaderHidden(true);
    FTree->setRootIsDecorated(false);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setMouseTracking(true);
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);

    FPreview = new ROZUrarEziz(this);
    FPreview->setObjectName(QStringLiteral("Preview"));
    // The preview is only looked at: disabled, it takes neither focus nor input.
    FPreview->setEnabled(false);
    FPreview->SetTransparent(true);
    FPreview->SetAutoZoom(wpAutoZoomFullPage);
    FPreview->SetScrollBars(ssNone);
    FPreview->setToolTip(kPreviewHint);
    FPreview->setMinimumWidth(260);

    FBlank = new QPushButton(QStringLiteral("&Leeres Blatt"), this);
    FOwnLetterhead = new QCheckBox(QStringLiteral(" Eigenen Briefkopf einfügen"), this);
    FOwnLetterhead->setObjectName(QStringLiteral("cbFormularkopf"));
    FLetterhead = new QPushButton(QStringLiteral("..."), this);
    FLetterhead->setToolTip(QStringLiteral("Briefkopf bearbeiten"));
    FOK = new QPushButton(QStringLiteral("OK"), this);
    FOK->setToolTip(QStringLiteral("Dokument anlegen"));
    FOK->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Abbrechen"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(FTree, 1);
    top->addWidget(FPreview, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FBlank);
    buttons->addWidget(FOwnLetterhead);
    buttons->addWidget(FLetterhead);
    buttons->addStretch(1);
    buttons->addWidget(FOK);
    buttons->addWidget(FCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(buttons);

    FTreeMenu = new QMenu(this);
    FOpenFolderAction = FTreeMenu->addAction(QStringLiteral("Vorlagenordner öffnen"));

    // A default that can be replaced from outside; mnuVorlagenordnerClick() calls whatever is
    // stored here.
    OpenFolder = [](const QString& folder) { platform::OpenUrl(QUrl::fromLocalFile(folder)); };

    connect(FTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node, QTreeWidgetItem*) { TreeChange(node); });
    connect(FTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* node) { FillTemplateFolder(node); });
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
        // OK is off while a folder is selected, so a double click there does not close the dialog.
        if (FOK->isEnabled()) accept();
    });
    connect(FTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { FTreeMenu->popup(FTree->viewport()->mapToGlobal(p)); });
    connect(FOpenFolderAction, &QAction::triggered, this, [this] { mnuVorlagenordnerClick(); });
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FBlank, &QPushButton::clicked, this, [this] {
        // Set before accept() and regardless of the selected node, so the button gives a blank
        // sheet even with a template selected.
        FileName = kNew;
        accept();
    });
    connect(FLetterhead, &QPushButton::clicked, this, [this] {
        // Without a callable the button does nothing.
        if (EditLetterhead) EditLetterhead(this);
    });
}

TfrmFormularAuswahl::~TfrmFormularAuswahl() = default;

// Answers true on OK, with the choice in FileName; after cancel FileName is empty.
bool TfrmFormularAuswahl::execute() {
    setWindowTitle(kCaption);
    FOK->setEnabled(false);
    FillTemplateRoot();
    // Selecting the first node, the blank sheet, runs TreeChange(), which enables OK again and
    // sets FileName to kNew. This works only after FillTemplateRoot() has set FPreviewActive back
    // to true.
    if (QTreeWidgetItem* first = FTree->topLevelItem(0)) FTree->setCurrentItem(first);
    FTree->setFocus();
    const bool ok = exec() == QDialog::Accepted;
    if (!ok) FileName.clear();
    return ok;
}

// With a null parent the caller owns the node until it hands it to the tree or to another node.
QTreeWidgetItem* TfrmFormularAuswahl::AddNode(QTreeWidgetItem* parent, const QString& caption,
                                              int kind, const QString& file) {
    // Nodes are made without a parent and handed to the tree in one list:
    // one by one, every node is an insertion the view hears of.
    auto* node = new QTreeWidgetItem;
    node->setText(0, caption);
    node->setData(0, kKindRole, kind);
    node->setData(0, kFileRole, file);
    const int slot = kind == nkFolder ? 0 : kind == nkTemplate ? 1 : 2;
    // The style is asked once for each kind of node; later nodes share the stored icon.
    if (FIcons[slot].isNull()) {
        const QStyle::StandardPixmap icon = kind == nkFolder     ? QStyle::SP_DirIcon
                                            : kind == nkTemplate ? QStyle::SP_FileIcon
                                                                 : QStyle::SP_FileDialogNewFolder;
        FIcons[slot] = style()->standardIcon(icon);
    }
    node->setIcon(0, FIcons[slot]);
    if (parent) parent->addChild(node);
    return node;
}

// The folder itself is not read here. FillTemplateFolder() replaces the placeholder with the real
// contents on expansion, so the cost of a deep tree is paid only where the user looks.
QTreeWidgetItem* TfrmFormularAuswahl::AddFolderNode(const QString& caption, const QString& path) {
    QTreeWidgetItem* node = AddNode(nullptr, caption, nkFolder, QString());
    node->setData(0, kPathRole, path);
    // A placeholder child, so that the folder can be expanded.
    AddNode(node, kBlankSheet, nkBlank, QString());
    return node;
}

// The caption is the name up to its first point, so "a.b.ext" shows as "a". Files may therefore
// share a caption; the node's stored path, the folder joined directly with the file name, tells
// them apart.
void TfrmFormularAuswahl::AddTemplateNodes(QList<QTreeWidgetItem*>& nodes, const QString& folder,
                                           const QStringList& files) {
    nodes.reserve(nodes.size() + files.size());
    for (const QString& file : files)
        nodes << AddNode(nullptr, file.section(QLatin1Char('.'), 0, 0), nkTemplate, folder + file);
}

void TfrmFormularAuswahl::FillTemplateRoot() {
    // Clearing and filling can move the current item, and TreeChange() would then load previews
    // for nodes about to vanish.
    FPreviewActive = false;
    FTree->setUpdatesEnabled(false);
    FTree->clear();
    const TemplateListing listing = ListTemplateFolder(Directory, FileExtension);
    // The blank sheet must stay first, since execute() selects the top node as the starting
    // choice. Templates follow, then folders; inside a folder the folders come first.
    QList<QTreeWidgetItem*> nodes{AddNode(nullptr, kBlankSheet, nkBlank, QString())};
    AddTemplateNodes(nodes, Directory, listing.Files);
    for (const QString& folder : listing.Folders)
        if (folder.compare(kCustomFolder, Qt::CaseInsensitive) != 0)
            nodes << AddFolderNode(folder, Directory + folder + QLatin1Char('/'));
    FTree->addTopLevelItems(nodes);
    FTree->setUpdatesEnabled(true);
    FPreviewActive = true;
}

// Runs at every expansion, not just the first, so files added since then appear when the folder is
// closed and opened again.
void TfrmFormularAuswahl::FillTemplateFolder(QTreeWidgetItem* node) {
    if (!node || NodeKind(node) != nkFolder) return;
    const QString path = node->data(0, kPathRole).toString();
    FTree->setUpdatesEnabled(false);
    // The former value is kept and put back rather than set to true, so a call made while previews
    // are off leaves them off.
    const bool active = FPreviewActive;
    FPreviewActive = false;
    // takeChildren() detaches the nodes first and passes them to the caller, who has to delete
    // them; the placeholder goes the same way.
    qDeleteAll(node->takeChildren());
    const TemplateListing listing = ListTemplateFolder(path, FileExtension);
    QList<QTreeWidgetItem*> nodes;
    for (const QString& folder : listing.Folders)
        nodes << AddFolderNode(folder, path + folder + QLatin1Char('/'));
    AddTemplateNodes(nodes, path, listing.Files);
    node->addChildren(nodes);
    FPreviewActive = active;
    FTree->setUpdatesEnabled(true);
}

// Builds the path from the captions, root first: node "b" in folder "a" gives Directory + "a/b". A
// template contributes its shortened caption, not its file name.
QString TfrmFormularAuswahl::TemplatePath(QTreeWidgetItem* node) const {
    QStringList parts;
    for (QTreeWidgetItem* n = node; n; n = n->parent())
        parts.prepend(n->text(0));
    return Directory + parts.join(QLatin1Char('/'));
}

QString TfrmFormularAuswahl::NodeFile(QTreeWidgetItem* node) {
    return node ? node->data(0, kFileRole).toString() : QString();
}

int TfrmFormularAuswahl::NodeKind(QTreeWidgetItem* node) {
    return node ? node->data(0, kKindRole).toInt() : -1;
}

// Keeps FileName, OK and the preview in step with the selected node. Calls without a node, or
// while the tree is being filled, change nothing.
void TfrmFormularAuswahl::TreeChange(QTreeWidgetItem* node) {
    if (!FPreviewActive || !node) return;
    if (NodeKind(node) == nkTemplate) {
        FOK->setEnabled(true);
        // The file as it was listed: its caption stops at the first point
        // and its extension may be written in any case.
        FileName = NodeFile(node);
        FPreview->Clear();
        // Stays false if the file is gone, fails to load or throws while loading or being laid
        // out. Only the preview is hidden then; the template remains chosen and OK enabled.
        bool shown = false;
        if (QFileInfo(FileName).isFile()) {
            try {
                shown = FPreview->LoadFromFile(FileName, true);
                FPreview->ReformatAll(true, true);
            } catch (...) {
                shown = false;
            }
        }
        FPreview->setVisible(shown);
        if (shown) FPreview->setToolTip(kPreviewHintPrefix + QFileInfo(FileName).fileName());
    } else {
        FOK->setEnabled(false);
        FPreview->setVisible(false);
    }
    // The blank sheet is no template and has just gone through the branch that disables OK, so
    // this test must come after it.
    if (node->text(0) == kBlankSheet) {
        FOK->setEnabled(true);
        FileName = kNew;
    }
}

void TfrmFormularAuswahl::mnuVorlagenordnerClick() {
    TKtProg* prog = KtProg();
    // A refused password check ends the call before the folder is opened.
    if (prog && !prog->CheckPWAdmin()) return;
    if (OpenFolder) OpenFolder(Directory);
}

void TfrmFormularAuswahl::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QTreeWidgetItem* first = FTree->topLevelItem(0)) FTree->scrollToItem(first);
}

} // namespace kesto
