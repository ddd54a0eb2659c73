#include "engine/accessories/style_list_dialog.h"

#include "engine/accessories/form_texts.h"
#include "engine/accessories/form_widgets.h"
#include "engine/accessories/localization_interface.h"
#include "engine/accessories/one_style_dialog.h"
#include "engine/accessories/style_collection.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/format_options.h"
#include "engine/document/text_block.h"
#include "engine/editor/filler_text.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/colors_text.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_messages.h"
#include "platform/ascii_case.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/streams.h"
#include "platform/widgets/message_box.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace verbora {

using kesto::platform::EWPException;

namespace {

constexpr char kFormName[] = "WPStyleDefinition";
// Messages of the form, below its localisation entry.
constexpr char kLoadErrorKey[] = "msgLoadError";
constexpr char kLoadErrorText[] = "The style sheet cannot be loaded:";
constexpr char kSaveErrorKey[] = "msgSaveError";
constexpr char kSaveErrorText[] = "The style sheet cannot be saved:";
// The failures of a style file, as the loader raises them.
constexpr char kFileMissing[] = "The file does not exist";
constexpr char kFileIsFolder[] = "The file is a folder";
constexpr char kFileNotRegular[] = "The file is not a regular file";
constexpr char kFileEmpty[] = "The file is empty";
constexpr char kFileUnreadable[] = "The file cannot be read";
constexpr char kFileNotText[] = "The file is not a style sheet";
constexpr char kFileNoStyles[] = "The file holds no styles";
// The words of the collection's parameter.
constexpr const char* kWordValueList = "valuelist";
constexpr const char* kWordCSS = "css";
constexpr const char* kWordOverwrite = "overwrite";
constexpr int kFontPreviewWords = 12;
// The largest style file read, as the style readers bound it.
constexpr int kRowHeight = 24;

QString FormText(const char* key, const char* builtIn) {
    return LoadFormText(kFormName, key, builtIn);
}

// -1: the word is not there; 0: "no<word>"; 1: "<word>".
int WordSwitch(const QString& params, const char* word) {
    int result = -1;
    for (const QString& w : params.split(QLatin1Char(','))) {
        const QString t = w.trimmed();
        if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) result = 1;
        if (t.compare(QLatin1String("no") + QLatin1String(word), Qt::CaseInsensitive) == 0)
            result = 0;
    }
    return result;
}

QColor QColorOf(TColor c) {
    return ColorToQColor(c);
}

TColor TColorOf(const QColor& c) {
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

TParagraph* FirstParOf(TWPCustomRtfEdit* e) {
    TWPRTFDataBlock* body = e && e->Memo() ? e->Memo()->Body() : nullptr;
    return body ? body->FirstPar() : nullptr;
}

QToolButton* MakeSpeedButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon,
                             const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIconSize(QSize(20, 20));
    return b;
}

// The list's entries: each style painted in its own look by the template
// editor, only for the entries the view shows.
class StyleItemDelegate : public QStyledItemDelegate {
public:
    explicit StyleItemDelegate(TWPStyleDefinition* form) : QStyledItemDelegate(form), FForm(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        TWPCustomRtfEdit* t = FForm->TemplateWP_A;
        painter->fillRect(option.rect, selected ? QColorOf(t->HighLightColor())
                                                : option.palette.color(QPalette::Base));
        const QString name = index.data(Qt::DisplayRole).toString();
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            kesto::platform::PainterCanvas canvas(image, 96, 96);
            t->ParStylePaint(name, &canvas, QRect(QPoint(0, 0), option.rect.size()));
        }
        FForm->CountStylePaint();
        painter->drawImage(option.rect.topLeft(), image);
        if (selected) {
            painter->setPen(option.palette.color(QPalette::Dark));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(120, kRowHeight);
    }

private:
    TWPStyleDefinition* FForm;
};

void CheckStyleFile(const QString& fileName) {
    std::error_code ec;
    const std::filesystem::path path(fileName.toStdString());
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found)
        throw EWPException(QString::fromLatin1(kFileMissing));
    if (status.type() == std::filesystem::file_type::directory)
        throw EWPException(QString::fromLatin1(kFileIsFolder));
    // A FIFO or a device would block the reader or never end.
    if (status.type() != std::filesystem::file_type::regular)
        throw EWPException(QString::fromLatin1(kFileNotRegular));
    if (std::filesystem::file_size(path, ec) == 0 && !ec)
        throw EWPException(QString::fromLatin1(kFileEmpty));
}

QByteArray FileHead(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw EWPException(QString::fromLatin1(kFileUnreadable));
    const QByteArray head = file.read(kStyleFileProbeSize);
    if (head.isEmpty()) throw EWPException(QString::fromLatin1(kFileEmpty));
    return head;
}

// A style sheet component's styles into the format tables; nothing when
// it holds none.
void WriteSheetStyles(TWPStyleCollection& sheet, TWPRTFProps* props) {
    if (sheet.StyleCount() == 0) throw EWPException(QString::fromLatin1(kFileNoStyles));
    sheet.Update(props, false);
}

// The own form's lines into the paragraph styles; nothing when none.
void WriteOwnFormLines(const std::vector<TWPStyleTextLine>& lines, TWPRTFProps* props) {
    bool any = false;
    for (const TWPStyleTextLine& line : lines)
        if (!line.name.trimmed().isEmpty()) any = true;
    if (!any) throw EWPException(QString::fromLatin1(kFileNoStyles));
    props->ParStyles()->SetWPCSSLines(lines, true);
}

} // namespace

// --- rules ------------------------------------------------------------------------------

TWPStyleFileForm DetectStyleFileForm(const QByteArray& head) {
    const QByteArray h = head.left(kStyleFileProbeSize);
    if (h.size() <= 10 || h.startsWith('[')) return TWPStyleFileForm::StyleSheet;
    const qsizetype eq = h.indexOf('=');
    if (eq < 0) return TWPStyleFileForm::StyleSheet;
    const qsizetype brace = h.indexOf('{');
    const qsizetype bracket = h.indexOf('[');
    if (brace < 0 && bracket < 0) return TWPStyleFileForm::OwnForm;
    const qsizetype first = brace >= 0 ? brace : bracket;
    return eq < first ? TWPStyleFileForm::OwnForm : TWPStyleFileForm::StyleSheet;
}

bool StyleFileLooksLikeText(const QByteArray& head) {
    const QByteArray h = head.left(kStyleFileProbeSize);
    if (h.startsWith("\xFF\xFE") || h.startsWith("\xFE\xFF")) return true;
    for (char c : h) {
        const uchar u = uchar(c);
        if (u >= 32 || u == '\t' || u == '\n' || u == '\f' || u == '\r' || u == 0x1A) continue;
        return false;
    }
    return true;
}

TWPStyleFileForm StyleSaveFormFor(const QString& fileName, bool saveCSSAsWPCSS) {
    const QString ext = QFileInfo(fileName).suffix();
    if (kesto::platform::AsciiSameText(ext, u"wpcss")) return TWPStyleFileForm::OwnForm;
    if (saveCSSAsWPCSS && kesto::platform::AsciiSameText(ext, u"css"))
        return TWPStyleFileForm::OwnForm;
    return TWPStyleFileForm::StyleSheet;
}

void WPLoadStyleFile(TWPRTFProps* props, const QString& fileName) {
    if (!props || !props->ParStyles()) return;
    CheckStyleFile(fileName);
    const QByteArray head = FileHead(fileName);
    if (!StyleFileLooksLikeText(head)) throw EWPException(QString::fromLatin1(kFileNotText));
    if (DetectStyleFileForm(head) == TWPStyleFileForm::OwnForm) {
        // Within the bound the paragraph styles' own reader keeps.
        const std::optional<QByteArray> bytes =
            kesto::platform::ReadWholeFile(fileName, kMaxStyleFileSize);
        if (!bytes) throw EWPException(QString::fromLatin1(kFileUnreadable));
        WriteOwnFormLines(TWPRTFStyleCollection::SplitStyleFile(*bytes), props);
        return;
    }
    TWPStyleCollection sheet;
    sheet.LoadFromFile(fileName);
    WriteSheetStyles(sheet, props);
}

void WPLoadStyleBytes(TWPRTFProps* props, const QByteArray& bytes) {
    if (!props || !props->ParStyles()) return;
    if (bytes.isEmpty()) throw EWPException(QString::fromLatin1(kFileEmpty));
    const QByteArray head = bytes.left(kStyleFileProbeSize);
    if (!StyleFileLooksLikeText(head)) throw EWPException(QString::fromLatin1(kFileNotText));
    if (DetectStyleFileForm(head) == TWPStyleFileForm::OwnForm) {
        WriteOwnFormLines(TWPRTFStyleCollection::SplitStyleFile(bytes), props);
        return;
    }
    TWPStyleCollection sheet;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    sheet.LoadFromStream(buffer, false);
    WriteSheetStyles(sheet, props);
}

// --- TWPStyleDefinition ------------------------------------------------------------------

TWPStyleDefinition::TWPStyleDefinition(QObject* aOwner) : TWPShadedForm(aOwner) {
    setObjectName(QString::fromLatin1(kFormName));
    setWindowTitle(QStringLiteral("Paragraph Styles"));
    auto* top = new QVBoxLayout(this);

    auto* tools = new QHBoxLayout;
    NewStyle = MakeSpeedButton(this, "NewStyle", QStyle::SP_FileIcon,
                               QStringLiteral("Create a new Style"));
    DelStyle =
        MakeSpeedButton(this, "DelStyle", QStyle::SP_TrashIcon, QStringLiteral("Delete the style"));
    LoadStyleSheet = MakeSpeedButton(this, "LoadStyleSheet", QStyle::SP_DialogOpenButton,
                                     QStringLiteral("Load a stylesheet"));
    SaveStyleSheet = MakeSpeedButton(this, "SaveStyleSheet", QStyle::SP_DialogSaveButton,
                                     QStringLiteral("Save this stylesheet"));
    LocateThisStyleInText =
        MakeSpeedButton(this, "LocateThisStyleInText", QStyle::SP_FileDialogContentsView,
                        QStringLiteral("Locate the selected style in the text"));
    for (QToolButton* b : {NewStyle, DelStyle, LoadStyleSheet, SaveStyleSheet})
        tools->addWidget(b);
    tools->addSpacing(12);
    tools->addWidget(LocateThisStyleInText);
    tools->addStretch(1);
    top->addLayout(tools);

    LocateMenu = new QMenu(this);
    LocateMenu->setObjectName(QStringLiteral("LocateMenu"));
    mnuNormalizeThis = LocateMenu->addAction(QStringLiteral("Normalize this Paragraph"));
    mnuNormalizeThis->setObjectName(QStringLiteral("mnuNormalizeThis"));
    mnuNormalizeAll = LocateMenu->addAction(QStringLiteral("Normalize all Paragraphs"));
    mnuNormalizeAll->setObjectName(QStringLiteral("mnuNormalizeAll"));
    LocateThisStyleInText->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* middle = new QHBoxLayout;
    top->addLayout(middle, 1);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setUniformItemSizes(true);
    ListBox1->setItemDelegate(new StyleItemDelegate(this));
    ListBox1->setMinimumWidth(200);
    middle->addWidget(ListBox1, 1);

    auto* right = new QVBoxLayout;
    middle->addLayout(right, 1);
    auto* names = new QGridLayout;
    labName = MakeLabel(this, "labName", QStringLiteral("Name:"));
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setReadOnly(true);
    labBasedOn = MakeLabel(this, "labBasedOn", QStringLiteral("Based on:"));
    BasedOn = new QLineEdit(this);
    BasedOn->setObjectName(QStringLiteral("BasedOn"));
    BasedOn->setReadOnly(true);
    names->addWidget(labName, 0, 0);
    names->addWidget(NameEdit, 0, 1);
    names->addWidget(labBasedOn, 1, 0);
    names->addWidget(BasedOn, 1, 1);
    right->addLayout(names);
    labFontPreview = MakeLabel(this, "labFontPreview", QStringLiteral("Preview - Font:"));
    right->addWidget(labFontPreview);

    // The template: the font preview, and the holder of the styles' copy.
    // Neither preview takes input of its own.
    TemplateWP_A = new TWPCustomRtfEdit(this);
    TemplateWP_A->setObjectName(QStringLiteral("TemplateWP_A"));
    TemplateWP_A->setMinimumHeight(44);
    TemplateWP_A->setMaximumHeight(60);
    ROReriRoru1 = new TWPCustomRtfEdit(this);
    ROReriRoru1->setObjectName(QStringLiteral("ROReriRoru1"));
    ROReriRoru1->setMinimumHeight(140);
    for (TWPCustomRtfEdit* e : {TemplateWP_A, ROReriRoru1}) {
        e->setFocusPolicy(Qt::NoFocus);
        e->setAttribute(Qt::WA_TransparentForMouseEvents);
        e->SetLayoutMode(wplayNormal);
        e->SetWordWrap(true);
        e->SetScrollBars(ssNone);
        TWPViewOptions view = e->ViewOptions();
        view.erase(wpNoEndOfDocumentLine);
        e->SetViewOptions(view);
    }
    ROReriRoru1->SetZooming(50);
    right->addWidget(TemplateWP_A);
    right->addWidget(ROReriRoru1, 1);
    ValueLines = new QPlainTextEdit(this);
    ValueLines->setObjectName(QStringLiteral("ValueLines"));
    ValueLines->setReadOnly(true);
    ValueLines->hide();
    right->addWidget(ValueLines);

    labPreviewText = MakeLabel(this, "labPreviewText", QStringLiteral("The quick brown fox jumps"));
    labNewStyle = MakeLabel(this, "labNewStyle", QStringLiteral("New Style"));
    labReplace = MakeLabel(this, "labReplace", QStringLiteral("Replace with:"));
    for (QLabel* l : {labPreviewText, labNewStyle, labReplace})
        l->hide();

    auto* buttons = new QHBoxLayout;
    btnChangeStyle = MakeButton(this, "btnChangeStyle", QStringLiteral("&Change"));
    btnOK = MakeButton(this, "btnOK", QStringLiteral("&Ok"));
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("Cancel"));
    buttons->addWidget(btnChangeStyle);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);

    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] { ListBox1Click(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { btnChangeStyleClick(); });
    connect(btnChangeStyle, &QPushButton::clicked, this, [this] { btnChangeStyleClick(); });
    connect(NewStyle, &QToolButton::clicked, this, [this] { NewStyleClick(); });
    connect(DelStyle, &QToolButton::clicked, this, [this] { DelStyleClick(); });
    connect(LoadStyleSheet, &QToolButton::clicked, this, [this] { LoadStyleSheetClick(); });
    connect(SaveStyleSheet, &QToolButton::clicked, this, [this] { SaveStyleSheetClick(); });
    connect(LocateThisStyleInText, &QToolButton::clicked, this,
            [this] { LocateThisStyleInTextClick(); });
    connect(LocateThisStyleInText, &QToolButton::customContextMenuRequested, this,
            [this](const QPoint& p) { LocateMenu->popup(LocateThisStyleInText->mapToGlobal(p)); });
    connect(mnuNormalizeThis, &QAction::triggered, this, [this] { NormalizeThisParagraph(); });
    connect(mnuNormalizeAll, &QAction::triggered, this, [this] { NormalizeAllParagraphs(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

    // Creation: the embedded style definition on the template, the
    // template in the form's colours, the filler texts of both previews.
    FOneStyleDlg = std::make_unique<TWPOneStyleDlg>();
    FOneStyleDlg->SetEditBox(TemplateWP_A);
    TemplateWP_A->SetHighLightColor(TColorOf(GetHighlightColor()));
    TemplateWP_A->SetHighLightTextColor(TColorOf(GetHighlightTextColor()));
    ROReriRoru1->Clear();
    InsertFillerText(ROReriRoru1->GetRTData(), {18, 12, 18}, 0);
    TemplateWP_A->Clear();
    InsertFillerText(TemplateWP_A->GetRTData(), {kFontPreviewWords}, 0);
    resize(sizeHint().expandedTo(QSize(560, 400)));
}

TWPStyleDefinition::~TWPStyleDefinition() = default;

void TWPStyleDefinition::LoadLocStrings() {
    TWPShadedForm::LoadLocStrings();
    LoadTabAndListTexts(LocStringName(), this);
}

void TWPStyleDefinition::DoShow() {
    TWPShadedForm::DoShow();
    // The font preview shows the sample sentence.
    TWPCustomRtfEdit* t = TemplateWP_A;
    if (TParagraph* first = FirstParOf(t)) {
        first->SetText(labPreviewText->text(), 0);
        t->HideSelection();
        t->ReformatAll(true, true);
    }
    ListBox1->setFocus();
}

bool TWPStyleDefinition::eventFilter(QObject* watched, QEvent* event) {
    const bool handled = TWPShadedForm::eventFilter(watched, event);
    if (event->type() == QEvent::Resize && watched &&
        (watched == TemplateWP_A || watched == ROReriRoru1))
        static_cast<TWPCustomRtfEdit*>(watched)->ReformatAll(false, true);
    return handled;
}

QString TWPStyleDefinition::SelectedStyle() const {
    QListWidgetItem* item = ListBox1->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void TWPStyleDefinition::SelectStyle(const QString& name) {
    const QList<QListWidgetItem*> found = ListBox1->findItems(name, Qt::MatchFixedString);
    if (found.isEmpty()) return;
    ListBox1->setCurrentItem(found.first());
    found.first()->setSelected(true);
    ListBox1->scrollToItem(found.first());
}

void TWPStyleDefinition::UpdateList() {
    QStringList names;
    if (TWPRTFStyleCollection* styles = TemplateWP_A->ParStyles())
        styles->GetStringList(names, false, QString());
    names.sort(Qt::CaseInsensitive);
    const QSignalBlocker block(ListBox1);
    ListBox1->clear();
    ListBox1->addItems(names);
    ListBox1->setCurrentRow(-1);
    ListBox1->clearSelection();
    DelStyle->setEnabled(ListBox1->count() > 0);
    btnChangeStyle->setEnabled(false);
    ListBox1Click();
}

void TWPStyleDefinition::ListBox1Click() {
    TWPCustomRtfEdit* t = TemplateWP_A;
    TParagraph* first = FirstParOf(t);
    TParagraph* middle = FirstParOf(ROReriRoru1);
    if (middle && middle->NextPar()) middle = middle->NextPar();
    if (first) {
        first->AClear();
        first->ASetBaseStyle(0);
    }
    if (middle) middle->AClear();
    if (TWPRTFNumberStyleCollection* numbers = ROReriRoru1->NumberStyles())
        if (t->NumberStyles()) numbers->Assign(t->NumberStyles());
    NameEdit->clear();
    BasedOn->clear();
    const QString name = SelectedStyle();
    const bool showValues = FDialog && FDialog->ShowValueList;
    if (name.isEmpty()) {
        btnOK->setDefault(true);
        btnChangeStyle->setDefault(false);
        btnChangeStyle->setEnabled(false);
        LocateThisStyleInText->setEnabled(false);
        if (showValues) ValueLines->hide();
    } else {
        btnChangeStyle->setDefault(true);
        btnOK->setDefault(false);
        btnChangeStyle->setEnabled(true);
        LocateThisStyleInText->setEnabled(FEditBox != nullptr);
        NameEdit->setText(name);
        TWPRTFStyleElement* element = t->ParStyles() ? t->ParStyles()->FindStyle(name) : nullptr;
        if (first) first->SetStyle(name);
        if (element) {
            TWPTextStyle* style = element->TextStyle();
            NameEdit->setText(element->Name());
            BasedOn->setText(style->ABaseStyleName());
            // The font preview takes the character attributes, the middle
            // paragraph of the paragraph preview the others.
            if (first) first->ACopy(style, 1, 16);
            if (middle) {
                static_cast<TWPTextStyle*>(middle)->Assign(style);
                middle->SetName(QString());
                middle->AClearCharAttr();
            }
            if (showValues) {
                ValueLines->setPlainText(element->GetDisplayName());
                ValueLines->show();
                labFontPreview->hide();
            }
        }
    }
    t->ReformatAll(true, true);
    ROReriRoru1->ReformatAll(true, true);
    ListBox1->viewport()->update();
}

void TWPStyleDefinition::btnChangeStyleClick() {
    const QString name = SelectedStyle();
    if (name.isEmpty() || !FOneStyleDlg) return;
    bool cancel = false;
    if (FDialog && FDialog->OnBeforeStyleEdit) FDialog->OnBeforeStyleEdit(FDialog, name, cancel);
    if (cancel) return;
    TWPOneStyleDlg* d = FOneStyleDlg.get();
    d->WindowLeft = x();
    d->WindowTop = y();
    d->SetStyleName(name);
    if (d->Execute()) {
        const QString defined = d->DefinedStyleName();
        UpdateList();
        SelectStyle(defined);
        ListBox1Click();
        if (FDialog && !FDialog->ChangedStyles.contains(defined, Qt::CaseInsensitive))
            FDialog->ChangedStyles << defined;
    }
}

void TWPStyleDefinition::NewStyleClick() {
    if (!FOneStyleDlg) return;
    TWPOneStyleDlg* d = FOneStyleDlg.get();
    d->WindowLeft = x();
    d->WindowTop = y();
    d->SetStyleName(labNewStyle->text());
    if (d->CreateNewStyleDlg()) {
        const QString defined = d->DefinedStyleName();
        if (FDialog && !FDialog->ChangedStyles.contains(defined, Qt::CaseInsensitive))
            FDialog->ChangedStyles << defined;
        UpdateList();
        SelectStyle(defined);
        ListBox1Click();
    }
}

void TWPStyleDefinition::DelStyleClick() {
    const QString name = SelectedStyle();
    if (name.isEmpty()) return;
    bool cancel = false;
    if (FDialog && FDialog->OnBeforeStyleDelete)
        FDialog->OnBeforeStyleDelete(FDialog, name, cancel);
    if (cancel) return;
    if (!kesto::platform::AskYesNo(QString(), DelStyle->toolTip() + QLatin1Char(' ') + name))
        return;
    TWPRTFStyleCollection* styles = TemplateWP_A->ParStyles();
    if (TWPRTFStyleElement* e = styles ? styles->FindStyle(name) : nullptr) {
        // The font preview's paragraph may be based on it.
        if (TParagraph* first = FirstParOf(TemplateWP_A)) first->ASetBaseStyle(0);
        styles->DeleteElement(e);
    }
    UpdateList();
}

bool TWPStyleDefinition::LoadStyleFile(const QString& fileName) {
    TWPRTFDataCollectionBase* doc = TemplateWP_A->GetRTData();
    try {
        WPLoadStyleFile(doc ? doc->RTFProps() : nullptr, fileName);
    } catch (const std::exception& e) {
        kesto::platform::ShowErrorMessage(FormText(kLoadErrorKey, kLoadErrorText) +
                                          QLatin1Char('\n') + fileName + QLatin1Char('\n') +
                                          QString::fromUtf8(e.what()));
        return false;
    }
    UpdateList();
    return true;
}

bool TWPStyleDefinition::SaveStyleFile(const QString& fileName) {
    const bool ownForm =
        StyleSaveFormFor(fileName, FDialog && FDialog->SaveCSSAsWPCSS) == TWPStyleFileForm::OwnForm;
    try {
        if (ownForm) {
            TWPRTFStyleCollection* styles = TemplateWP_A->ParStyles();
            if (!styles) return false;
            styles->SaveToFile(fileName);
        } else {
            // The style sheet component reads the template's styles and
            // writes the form its extension names.
            TWPStyleCollection sheet;
            sheet.ControlledMemos()->Add(TemplateWP_A);
            sheet.ReadStyles(TemplateWP_A);
            sheet.SaveToFile(fileName);
        }
    } catch (const std::exception& e) {
        kesto::platform::ShowErrorMessage(FormText(kSaveErrorKey, kSaveErrorText) +
                                          QLatin1Char('\n') + fileName + QLatin1Char('\n') +
                                          QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TWPStyleDefinition::LoadStyleSheetClick() {
    QFileDialog dialog(this, QString(), FStyleDir);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(FFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    LoadStyleFile(dialog.selectedFiles().first());
}

void TWPStyleDefinition::SaveStyleSheetClick() {
    QFileDialog dialog(this, QString(), FStyleDir);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(FFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SaveStyleFile(dialog.selectedFiles().first());
}

void TWPStyleDefinition::LocateThisStyleInTextClick() {
    const QString name = SelectedStyle();
    TWPCustomRtfEdit* editor = FEditBox;
    if (!editor || name.isEmpty()) return;
    const bool found = FNeedFromStart ? editor->ParStyleLocateFirst(name, nullptr)
                                      : editor->ParStyleCPMoveTo(name);
    FNeedFromStart = !found;
}

void TWPStyleDefinition::NormalizeThisParagraph() {
    TWPCustomRtfEdit* editor = FEditBox;
    TParagraph* par = editor ? editor->ActiveParagraph() : nullptr;
    if (!par) return;
    // Its own character formatting goes; its style stays.
    par->ClearCharAttributes(true);
    editor->DelayedReformat();
}

void TWPStyleDefinition::NormalizeAllParagraphs() {
    const QString name = SelectedStyle();
    if (FEditBox && !name.isEmpty()) FEditBox->ParStyleNormalizePar(name);
}

// --- TWPStyleDlg --------------------------------------------------------------------------

TWPStyleDlg::TWPStyleDlg(QObject* aOwner) : TWPCustomAttrDlg(aOwner) {
    FImplementsID = wpdkStylesheetDialog;
}

TWPStyleDlg::~TWPStyleDlg() = default;

void TWPStyleDlg::SetEditBox(TWPCustomRtfEdit* Value) {
    TWPCustomAttrDlg::SetEditBox(Value);
    if (Value) FStyleCollection = nullptr;
}

void TWPStyleDlg::SetStyleCollection(TWPStyleCollection* Value) {
    FStyleCollection = Value;
    if (Value) TWPCustomAttrDlg::SetEditBox(nullptr);
}

IWPDialogCollection* TWPStyleDlg::DialogCollection() const {
    if (auto* rich = dynamic_cast<TWPCustomRichText*>(EditBox())) return rich->WPDialogCollection();
    return nullptr;
}

bool TWPStyleDlg::Execute() {
    TWPCustomRtfEdit* editor = EditBox();
    if (!FStyleCollection && !editor && !FRTFPropsComponent)
        throw EWPException(QString::fromLatin1(kStyleListNeedsSource));
    // The switches the host's words name hold for this run.
    struct Switches {
        TWPStyleDlg* d;
        bool v, c, o;
        ~Switches() {
            d->ShowValueList = v;
            d->SaveCSSAsWPCSS = c;
            d->OverwriteAttr = o;
        }
    } restore{this, ShowValueList, SaveCSSAsWPCSS, OverwriteAttr};
    const QString params = ExecuteForParams();
    for (auto [word, value] :
         {std::pair{kWordValueList, &ShowValueList}, std::pair{kWordCSS, &SaveCSSAsWPCSS},
          std::pair{kWordOverwrite, &OverwriteAttr}}) {
        const int w = WordSwitch(params, word);
        if (w >= 0) *value = w == 1;
    }

    auto owned = MakeWPForm<TWPStyleDefinition>(this);
    TWPStyleDefinition* form = owned.get();
    FForm = form;
    struct FormReset {
        QPointer<TWPStyleDefinition>& f;
        ~FormReset() { f = nullptr; }
    } formReset{FForm};
    form->FDialog = this;
    form->FEditBox = editor;
    ChangedStyles.clear();

    // The copy of the styles in the template.
    TWPCustomRtfEdit* t = form->TemplateWP_A;
    TWPRTFStyleCollection* templateStyles = t->ParStyles();
    TWPRTFNumberStyleCollection* templateNumbers = t->NumberStyles();
    TWPFormatOptionsEx ex = t->FormatOptionsEx();
    ex.erase(wpfNumberingControlledByStyles);
    if (FStyleCollection) {
        if (templateStyles) templateStyles->Clear();
        FStyleCollection->WriteStyles(t);
        if (FStyleCollection->NumberingControlledByStyles())
            ex.insert(wpfNumberingControlledByStyles);
    } else if (FRTFPropsComponent) {
        if (templateNumbers && FRTFPropsComponent->NumberStyles())
            templateNumbers->Assign(FRTFPropsComponent->NumberStyles());
        if (templateStyles && FRTFPropsComponent->ParStyles())
            templateStyles->Assign(FRTFPropsComponent->ParStyles());
    } else {
        if (templateNumbers && editor->NumberStyles())
            templateNumbers->Assign(editor->NumberStyles());
        if (templateStyles && editor->ParStyles()) templateStyles->Assign(editor->ParStyles());
        if (editor->FormatOptionsEx().contains(wpfNumberingControlledByStyles))
            ex.insert(wpfNumberingControlledByStyles);
    }
    t->SetFormatOptionsEx(ex);
    form->LocateThisStyleInText->setVisible(editor != nullptr);
    form->FOneStyleDlg->SetDialogCollection(DialogCollection());
    // The file dialogs: the editor's style folder and the filter.
    if (auto* rich = dynamic_cast<TWPCustomRichText*>(editor))
        form->FStyleDir = rich->InitialStyleDir;
    form->FFilter =
        WPFilterToQt(FilterString.isEmpty() ? GetEngineMessage(meFilterCSS) : FilterString);

    bool ok = false;
    if (!FCreateAndFreeDialog && MayOpenDialog(form)) {
        form->UpdateList();
        if (editor) form->SelectStyle(editor->ActiveStyleName());
        form->ListBox1Click();
        ApplyFormBounds(form);
        ok = form->exec() == QDialog::Accepted;
    }
    if (!ok) return false;

    // OK: the copy goes back to its source.
    if (FStyleCollection) {
        FStyleCollection->Clear();
        FStyleCollection->ReadStyles(t);
        FStyleCollection->Update(static_cast<TWPRTFProps*>(nullptr), false);
        return true;
    }
    TWPRTFStyleCollection* styles =
        FRTFPropsComponent ? FRTFPropsComponent->ParStyles() : editor->ParStyles();
    TWPRTFNumberStyleCollection* numbers =
        FRTFPropsComponent ? FRTFPropsComponent->NumberStyles() : editor->NumberStyles();
    if (numbers && templateNumbers) numbers->Assign(templateNumbers);
    if (styles && templateStyles) styles->Assign(templateStyles);
    if (OverwriteAttr && styles)
        for (const QString& name : ChangedStyles)
            if (TWPRTFStyleElement* e = styles->FindStyle(name)) e->OverwritePar(true, true);
    if (FRTFPropsComponent) {
        FRTFPropsComponent->ReformatAll();
        return true;
    }
    editor->ReformatAll(true, true);
    editor->SetFocusValues(true);
    ChangeApplied(editor);
    return true;
}

} // namespace verbora
