/*
 * Shows the numbering styles of a document as a gallery of clickable samples on three tabs and
 * applies the chosen one to the text. A few free functions hold the rules for sorting, pressing,
 * placing and applying, and the dialog feeds them from its buttons. On showing, FormShow builds
 * the buttons and FormActivate then presses the one that matches the paragraph at the cursor; the
 * editor has to be set before that. Clicks change just the buttons and the Modified flag, and OK
 * writes the attributes. Creating, editing and replacing styles act on the document at once.
 * TWPBulletDlg runs the dialog and removes the highlight in the editor afterwards.
 */
#include "engine/accessories/bullet_dialog.h"

#include "engine/accessories/bullet_style_dialog.h"
#include "engine/accessories/form_texts.h"
#include "engine/accessories/outline_def_dialog.h"
#include "engine/accessories/symbol_dialog.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/format_options.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/numbers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionFocusRect>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace verbora {

namespace {

constexpr int32_t kFlagIndentAllLevels = 0x2;
// Distance from one item to the next in a row, so items start at x = 2, 64, 126 and so on.
constexpr int kItemStep = 62;
constexpr int kRowStep = 84;
constexpr int kSampleFontPoints = 11;
const QColor kPressedFrame(0, 0, 128);

// A tab other than the first two counts as the third. The result indexes FNext, the next free
// place on each tab.
int TabIndexOf(TWPBulletDialog* f, QWidget* tab) {
    return tab == f->TabSheet1 ? 0 : tab == f->TabSheet2 ? 1 : 2;
}

} // namespace

// --- rules -------------------------------------------------------------------------

GalleryTab GalleryTabOfStyle(int kind, int32_t group, bool hasTextBeforeOrAfter) {
    // Styles in a group belong to an outline. The third tab shows them by group, so they are kept
    // out of the first two.
    if (group != 0) return GalleryTab::None;
    switch (kind) {
    case wp_bullet:
    case wp_circle:
        // A bullet consists of the text before or after the number; without any there is nothing
        // to show in the gallery.
        return hasTextBeforeOrAfter ? GalleryTab::Bullets : GalleryTab::None;
    case wp_unicode:
    case wp_char:
        return hasTextBeforeOrAfter ? GalleryTab::Bullets : GalleryTab::None;
    case wp_1st:
    case wp_One:
    case wp_First:
        return GalleryTab::None;
    // Kinds not named above count as numbers, so a new kind turns up on the Numbers tab unless it
    // gets a case of its own.
    default:
        return GalleryTab::Numbers;
    }
}

// Keeps one choice across all tabs. With none, A, B and A down, pressing B leaves just B down and
// returns true. Pressing A instead releases it, puts the item without a style down and returns
// false. Pressing the item without a style puts all such items down, one per tab, and releases the
// rest.
bool GalleryPress(std::vector<GalleryItemState>& items, size_t index) {
    if (index >= items.size()) return false;
    GalleryItemState& item = items[index];
    // Taken before the flip: a press that releases an item doesn't count as a new choice.
    const bool modified = !item.Down;
    item.Down = !item.Down;
    if (item.HasStyle && item.Down) {
        for (size_t i = 0; i < items.size(); ++i)
            if (i != index) items[i].Down = false;
    } else {
        for (GalleryItemState& other : items)
            other.Down = !other.HasStyle;
    }
    return modified;
}

QPoint GalleryItemPlace(QPoint next, int clientWidth96) {
    // The first item of a row always stays where it is: wrapping it would
    // only leave an empty row.
    if (next.x() > 2 && clientWidth96 - 8 < next.x() + kGalleryItemWidth)
        return QPoint(2, next.y() + kRowStep);
    return next;
}

// The placing rule works in pixels at 96 dpi: a width of 300 at 120 dpi becomes 240. Without a
// usable dpi the width passes unchanged.
int GalleryWidthAt96(int width, int dpi) {
    return dpi > 0 ? kesto::platform::MulDiv(width, 96, dpi) : width;
}

// Decides what OK writes, without touching an editor. Fields that stay unset mean "leave this
// attribute alone", which is not the same as writing 0.
GalleryApply GalleryApplyRule(int32_t styleId, bool ownIndents, int32_t group, int32_t level,
                              int32_t numberFlags, int32_t defaultIndent) {
    GalleryApply a;
    // No style means no numbering: style and level are set to 0, and the indents of the text are
    // kept.
    if (styleId == 0) {
        a.NumberStyle = 0;
        a.NumberLevel = 0;
        return a;
    }
    a.NumberStyle = styleId;
    // A style that brings its own indents must not be overruled by indents on the paragraph, so
    // just the level is dealt with.
    if (ownIndents) {
        if (group > 0)
            a.NumberLevel = level;
        else
            a.DeleteLevel = true;
        return a;
    }
    if (group > 0) {
        a.NumberLevel = level;
        a.IndentLeft = level * defaultIndent;
        // Level 2 with a default indent of 360 gives a left indent of 720. The first line goes
        // back by 360, to where level 1 has its text, or by the full 720 to the margin if the flag
        // is set.
        a.IndentFirst =
            (numberFlags & kFlagIndentAllLevels) ? -level * defaultIndent : -defaultIndent;
        return a;
    }
    // A style outside a group has no level, so an old one is removed. The indents are reset to 0
    // first and AutoIndent then sets the first line anew; the caller has to keep this order.
    a.DeleteLevel = true;
    a.IndentLeft = 0;
    a.IndentFirst = 0;
    a.AutoIndent = true;
    return a;
}

// --- TWPBulletDialogBtn ------------------------------------------------------------

TWPBulletDialogBtn::TWPBulletDialogBtn(TWPBulletDialog* form, QWidget* tab,
                                       TWPRTFNumberingStyle* style, QWidget* parent)
    : QWidget(parent), FForm(form), FTab(tab), FNumberStyle(style) {
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kGalleryItemWidth, kGalleryItemHeight);
}

void TWPBulletDialogBtn::SetDown(bool value) {
    // Without a change there is no repaint. ItemClick relies on this, as it sets the state of all
    // items after each click.
    if (FDown == value) return;
    FDown = value;
    update();
}

void TWPBulletDialogBtn::PaintTo(QPainter& p) {
    const QRect all = rect();
    p.fillRect(all, Qt::white);
    const QRect inner = all.adjusted(3, 3, -3, -3);
    const QPalette& pal = palette();
    if (FNumberStyle) {
        // Three sample rows share the height: an item 80 pixels high gives bands of 24 and lines
        // at y = 20, 44 and 68.
        const int band = (height() - 8) / 3;
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            // The canvas is gone at the end of this block, before the finished image is drawn onto
            // the widget.
            kesto::platform::PainterCanvas canvas(image, logicalDpiX(), logicalDpiY());
            for (int i = 0; i < 3; ++i) {
                const int y = 4 + band * i + band / 2 + 4;
                kesto::platform::Pen line;
                line.color = pal.color(QPalette::Button);
                canvas.setPen(line);
                canvas.line(QPoint(20, y), QPoint(width() - 6, y));
                kesto::platform::Font f = canvas.font();
                f.name = QStringLiteral("Arial");
                // Points to pixels: 11 points at 96 dpi are about 15 pixels.
                f.height = kesto::platform::MulDiv(kSampleFontPoints, canvas.dpiY(), 72);
                canvas.setFont(f);
                // Numbers 1 to 3 are drawn left of the grey lines, which start at x = 20. The
                // number starts at x = 4 and gets 20 - 3 - 2 = 15 pixels.
                FNumberStyle->DrawTo(&canvas, i + 1, inner.left() + 1, y + f.height / 3,
                                     canvas.dpiY(), 20 - inner.left() - 2);
            }
        }
        p.drawImage(0, 0, image);
    } else {
        // An item without a style is crossed out and stands for "no numbering".
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(inner.topLeft(), inner.bottomRight());
        p.drawLine(inner.topRight(), inner.bottomLeft());
    }
    QPen frame(FDown ? kPressedFrame : pal.color(QPalette::Button), 3);
    frame.setJoinStyle(Qt::MiterJoin);
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    // The pen is 3 pixels wide and centred on the rectangle, so the rectangle is pulled in to keep
    // the whole frame inside the widget.
    p.drawRect(all.adjusted(1, 1, -2, -2));
    if (FHasFocus) {
        p.setPen(QPen(pal.color(QPalette::WindowText), 1, Qt::DotLine));
        p.drawRect(inner.adjusted(0, 0, -1, -1));
    }
}

void TWPBulletDialogBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintTo(p);
}

void TWPBulletDialogBtn::mousePressEvent(QMouseEvent* e) {
    // A right click opens the menu without changing which item is pressed.
    if (e->button() == Qt::RightButton) {
        FForm->ItemRightClick(this, e->globalPosition().toPoint());
        return;
    }
    if (e->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        FForm->ItemClick(this);
    }
}

void TWPBulletDialogBtn::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) {
        FForm->ItemClick(this);
        return;
    }
    // Other keys go on to the dialog, so that Enter and Escape keep working while an item has the
    // focus.
    QWidget::keyPressEvent(e);
}

void TWPBulletDialogBtn::focusInEvent(QFocusEvent* e) {
    FHasFocus = true;
    update();
    QWidget::focusInEvent(e);
}

void TWPBulletDialogBtn::focusOutEvent(QFocusEvent* e) {
    FHasFocus = false;
    update();
    QWidget::focusOutEvent(e);
}

// --- TWPBulletDialog ---------------------------------------------------------------

namespace {

QScrollArea* MakeScrollBox(QWidget* tab, const char* name) {
    auto* box = new QScrollArea(tab);
    box->setObjectName(QString::fromLatin1(name));
    // AddGalleryItem sizes the content itself. If the area resized it, the content would shrink to
    // the view and rows below it couldn't be scrolled to.
    box->setWidgetResizable(false);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(box);
    content->setAutoFillBackground(false);
    box->setWidget(content);
    return box;
}

// These labels are never shown; they carry the texts that LoadLocStrings copies to the tabs.
QLabel* HiddenLabel(QWidget* parent, const char* name, const char* caption) {
    auto* l = new QLabel(QString::fromLatin1(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->hide();
    return l;
}

QAction* MenuItem(QMenu* menu, const char* name, const char* caption) {
    QAction* a = menu->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

TWPBulletDialog::TWPBulletDialog(QObject* aOwner) : TWPShadedForm(aOwner) {
    setObjectName(QStringLiteral("WPBulletDialog"));
    setWindowTitle(QStringLiteral("Bullets and Numbering"));
    labBullets = HiddenLabel(this, "labBullets", "Bullets");
    labNumbers = HiddenLabel(this, "labNumbers", "Numbers");
    labOutline = HiddenLabel(this, "labOutline", "Outline");
    labAddOutline = HiddenLabel(this, "labAddOutline", "Add ...");

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    ScrollBox1 = MakeScrollBox(TabSheet1, "ScrollBox1");
    ScrollBox2 = MakeScrollBox(TabSheet2, "ScrollBox2");
    ScrollBox3 = MakeScrollBox(TabSheet3, "ScrollBox3");
    for (auto [tab, box] : {std::pair{TabSheet1, ScrollBox1}, std::pair{TabSheet2, ScrollBox2}}) {
        auto* l = new QVBoxLayout(tab);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(box);
    }
    auto* outline = new QVBoxLayout(TabSheet3);
    outline->setContentsMargins(2, 2, 2, 2);
    outline->addWidget(ScrollBox3, 1);
    auto* panel = new QHBoxLayout;
    cbSelectOutline = new QComboBox(TabSheet3);
    cbSelectOutline->setObjectName(QStringLiteral("cbSelectOutline"));
    btnCustomize = new QPushButton(QStringLiteral("Edit"), TabSheet3);
    btnCustomize->setObjectName(QStringLiteral("btnCustomize"));
    // In a dialog, a button with auto-default takes over Enter when it has the focus. It is off
    // here so that Enter stays with OK.
    btnCustomize->setAutoDefault(false);
    panel->addWidget(cbSelectOutline, 1);
    panel->addWidget(btnCustomize);
    outline->addLayout(panel);
    PageControl1->addTab(TabSheet1, labBullets->text());
    PageControl1->addTab(TabSheet2, labNumbers->text());
    PageControl1->addTab(TabSheet3, labOutline->text());

    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnAdd = new QPushButton(QStringLiteral("Add"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setAutoDefault(false);

    AddMenu = new QMenu(this);
    AddMenu->setObjectName(QStringLiteral("AddMenu"));
    mnuNewBullet = MenuItem(AddMenu, "mnuNewBullet", "New Bullet");
    mnuNewNumber = MenuItem(AddMenu, "mnuNewNumber", "New Number");
    mnuNewOutline = MenuItem(AddMenu, "mnuNewOutline", "New Outline");
    ItemMenu = new QMenu(this);
    ItemMenu->setObjectName(QStringLiteral("ItemMenu"));
    mnuEdit = MenuItem(ItemMenu, "mnuEdit", "Edit");
    mnuReplace = MenuItem(ItemMenu, "mnuReplace", "Replace style in text");

    auto* top = new QVBoxLayout(this);
    top->addWidget(PageControl1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);
    resize(380, 330);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnAdd, &QPushButton::clicked, this,
            [this] { AddMenu->popup(btnAdd->mapToGlobal(QPoint(0, btnAdd->height()))); });
    connect(mnuNewBullet, &QAction::triggered, this, [this] { NewBulletClick(); });
    connect(mnuNewNumber, &QAction::triggered, this, [this] { NewNumberClick(); });
    connect(mnuNewOutline, &QAction::triggered, this, [this] { NewOutlineClick(); });
    connect(mnuEdit, &QAction::triggered, this, [this] { EditClick(); });
    connect(mnuReplace, &QAction::triggered, this, [this] { ReplaceClick(); });
    connect(ItemMenu, &QMenu::aboutToShow, this, [this] { ItemMenuPopup(); });
    connect(btnCustomize, &QPushButton::clicked, this, [this] { btnCustomizeClick(); });
    // `activated` fires for a choice by the user, not for setCurrentIndex, so ShowOutlineGroup can
    // set the entry without being called again.
    connect(cbSelectOutline, &QComboBox::activated, this, [this] { cbSelectOutlineClick(); });
    // Connected after the menus exist: adding the first tab already emits currentChanged, and the
    // handler uses mnuReplace. The call below makes up for that missed signal.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    PageControl1Change();
}

TWPBulletDialog::~TWPBulletDialog() = default;

void TWPBulletDialog::LoadLocStrings() {
    // The labels have to hold the translated texts before they are copied to the tabs below.
    TWPShadedForm::LoadLocStrings();
    LoadTabAndListTexts(LocStringName(), this);
    // The tab titles and the edit button follow their labels and menu item,
    // so that the texts are translated in one place.
    PageControl1->setTabText(0, labBullets->text());
    PageControl1->setTabText(1, labNumbers->text());
    PageControl1->setTabText(2, labOutline->text());
    btnCustomize->setText(mnuEdit->text());
}

// Null without an editor, so callers test the result before use.
TWPRTFNumberStyleCollection* TWPBulletDialog::Numbers() const {
    return fsEditBox ? fsEditBox->NumberStyles() : nullptr;
}

QScrollArea* TWPBulletDialog::ScrollBoxOf(QWidget* tab) const {
    return tab == TabSheet1 ? ScrollBox1 : tab == TabSheet2 ? ScrollBox2 : ScrollBox3;
}

std::vector<TWPBulletDialogBtn*> TWPBulletDialog::ItemsOf(QWidget* tab) const {
    std::vector<TWPBulletDialogBtn*> out;
    for (TWPBulletDialogBtn* b : FAllOptions)
        if (b->TabSheet() == tab) out.push_back(b);
    return out;
}

void TWPBulletDialog::ClearTab(QWidget* tab) {
    // The list is rebuilt without the deleted buttons, as it must not keep pointers to them.
    std::vector<TWPBulletDialogBtn*> keep;
    for (TWPBulletDialogBtn* b : FAllOptions) {
        if (b->TabSheet() == tab)
            delete b;
        else
            keep.push_back(b);
    }
    FAllOptions = std::move(keep);
    FNext[size_t(TabIndexOf(this, tab))] = QPoint(2, 2);
    // These pointers refer to buttons deleted just above.
    if (tab == TabSheet3) OutlineBtns.fill(nullptr);
    // AddGalleryItem can only enlarge the content, so it has to start small again or old scroll
    // space would remain.
    ScrollBoxOf(tab)->widget()->resize(1, 1);
}

TWPBulletDialogBtn* TWPBulletDialog::AddGalleryItem(QWidget* tab, TWPRTFNumberingStyle* style) {
    QScrollArea* box = ScrollBoxOf(tab);
    QWidget* content = box->widget();
    // A reference, so the place worked out below is kept for the next item on this tab.
    QPoint& next = FNext[size_t(TabIndexOf(this, tab))];
    next = GalleryItemPlace(next, GalleryWidthAt96(box->viewport()->width(), logicalDpiX()));
    auto* item = new TWPBulletDialogBtn(this, tab, style, content);
    item->move(next);
    // A child added to a parent that is already visible stays hidden until it is shown.
    item->show();
    content->resize(std::max(content->width(), next.x() + kGalleryItemWidth + 2),
                    std::max(content->height(), next.y() + kGalleryItemHeight + 2));
    next.setX(next.x() + kItemStep);
    FAllOptions.push_back(item);
    return item;
}

// Builds the gallery from scratch. It also runs after a style was added, so all buttons are new
// afterwards and none is pressed until FormActivate or a click.
void TWPBulletDialog::FormShow() {
    for (QWidget* tab : {TabSheet1, TabSheet2, TabSheet3})
        ClearTab(tab);
    FAllOptions.clear();
    FCurrentGroup = 0;
    cbSelectOutline->clear();
    TWPRTFNumberStyleCollection* numbers = Numbers();
    if (!fsEditBox) return;
    // The tabs are laid out before the first item is placed, so that the
    // rows wrap at the width the user sees (a tab in the back has no size
    // of its own until it comes to the front).
    if (layout()) layout()->activate();
    for (QWidget* tab : {TabSheet1, TabSheet2, TabSheet3}) {
        tab->resize(PageControl1->currentWidget()->size());
        tab->layout()->activate();
    }
    // The first item on both tabs has no style, so numbering can be switched off from either.
    AddGalleryItem(TabSheet1, nullptr);
    AddGalleryItem(TabSheet2, nullptr);
    if (numbers) {
        for (int i = 0; i < numbers->Count(); ++i) {
            TWPRTFNumberingStyle* s = numbers->GetItem(i);
            if (!s) continue;
            const bool text = !s->TextB().isEmpty() || !s->TextA().isEmpty();
            switch (GalleryTabOfStyle(s->Style(), s->Group(), text)) {
            case GalleryTab::Bullets:
                AddGalleryItem(TabSheet1, s);
                break;
            case GalleryTab::Numbers:
                AddGalleryItem(TabSheet2, s);
                break;
            case GalleryTab::None:
                break;
            }
        }
    }
    // The index is -1 when the caller has removed the outline tab; the group list is then left
    // empty.
    if (PageControl1->indexOf(TabSheet3) >= 0 && numbers) {
        cbSelectOutline->addItem(labAddOutline->text(), 0);
        QStringList texts;
        QList<int32_t> groups;
        numbers->GetOutlineList(texts, groups);
        for (qsizetype i = 0; i < groups.size(); ++i)
            cbSelectOutline->addItem(texts[i], groups[i]);
        // One slot per outline level, null where the group has no such level.
        std::array<TWPRTFNumberingStyle*, 9> levels{};
        if (!groups.isEmpty() && numbers->InitGroupArray(groups.first(), levels) > 0) {
            FCurrentGroup = groups.first();
            AddGalleryItem(TabSheet3, nullptr);
            for (int l = 0; l < 9; ++l)
                if (levels[size_t(l)])
                    OutlineBtns[size_t(l)] = AddGalleryItem(TabSheet3, levels[size_t(l)]);
            // Entry 0 is the "Add ..." text, so entry 1 is the first group, the one just shown.
            cbSelectOutline->setCurrentIndex(1);
        }
    }
    UpdateFromEditbox();
}

void TWPBulletDialog::ShowOutlineGroup(int32_t group) {
    ClearTab(TabSheet3);
    AddGalleryItem(TabSheet3, nullptr);
    std::array<TWPRTFNumberingStyle*, 9> levels{};
    TWPRTFNumberStyleCollection* numbers = Numbers();
    // A group that is missing or has no levels leaves just the item without a style, and
    // FCurrentGroup becomes 0.
    if (numbers && group > 0 && numbers->InitGroupArray(group, levels) > 0) {
        for (int l = 0; l < 9; ++l)
            if (levels[size_t(l)])
                OutlineBtns[size_t(l)] = AddGalleryItem(TabSheet3, levels[size_t(l)]);
        FCurrentGroup = group;
        const int entry = cbSelectOutline->findData(group);
        // Entry 0 stands for no group, and findData gives -1 for an unknown one; neither is
        // selected.
        if (entry > 0) cbSelectOutline->setCurrentIndex(entry);
    } else {
        FCurrentGroup = 0;
    }
}

void TWPBulletDialog::UpdateFromEditbox() {
    TWPRTFNumberStyleCollection* numbers = Numbers();
    TParagraph* par = fsEditBox ? fsEditBox->ActiveParagraph() : nullptr;
    int32_t level = 0;
    bool skip = false;
    TWPRTFStyleElement* e =
        numbers && par ? numbers->FindParNumberStyle(par, level, skip) : nullptr;
    if (e) {
        // A style outside a group belongs to one of the first two tabs, a style in a group to the
        // outline tab with that group shown.
        if (e->Group() <= 0) {
            const int32_t mode = e->TextStyle()->AGetDef(WPAT_NumberMode, 0);
            PageControl1->setCurrentWidget(mode == 16 || mode == 24 ? TabSheet1 : TabSheet2);
        } else if (PageControl1->indexOf(TabSheet3) >= 0) {
            PageControl1->setCurrentWidget(TabSheet3);
            ShowOutlineGroup(e->Group());
        }
    }
    if (fsEditBox) {
        TWPRTFEnginePaint* paint = fsEditBox->Memo();
        // The editor highlights the numbering at the cursor while the dialog is open. An id and
        // group of 0 stand for a paragraph without numbering.
        paint->PaintNumberID = e ? e->id() : 0;
        paint->PaintNumberGroup = e ? e->Group() : 0;
        paint->PaintNumberMode = {wpnumPaintBackground, wpnumHighlightNumGroup,
                                  wpnumHighlightNumId};
        fsEditBox->Invalidate();
    }
    // Called directly, because the tab control sends no signal if the right tab was in front
    // already.
    PageControl1Change();
}

void TWPBulletDialog::FormActivate() {
    TWPRTFNumberStyleCollection* numbers = Numbers();
    TParagraph* par = fsEditBox ? fsEditBox->ActiveParagraph() : nullptr;
    int32_t level = 0;
    bool skip = false;
    TWPRTFStyleElement* e =
        numbers && par ? numbers->FindParNumberStyle(par, level, skip) : nullptr;
    for (TWPBulletDialogBtn* b : FAllOptions) {
        // Without numbering at the cursor the items without a style are down, on all tabs. The
        // buttons are set directly and not through ItemClick, so Modified stays as it was and OK
        // without a click changes nothing.
        const bool shows =
            e ? static_cast<TWPRTFStyleElement*>(b->NumberStyle()) == e : !b->NumberStyle();
        b->SetDown(shows);
        if (shows && e) PageControl1->setCurrentWidget(b->TabSheet());
    }
}

void TWPBulletDialog::showEvent(QShowEvent* e) {
    TWPShadedForm::showEvent(e);
    // A spontaneous event comes from the window system, for example when a minimized window
    // returns. Rebuilding then would throw away the user's choice.
    if (e->spontaneous()) return;
    // The size was made for the English texts: the German tabs would scroll
    // and the title would be cut in the frame (whose buttons and icon take
    // about 120 pixels of it).
    QFont bold = font();
    bold.setBold(true);
    // Width of all the tabs plus what the dialog needs around them: a tab bar of 400 in a dialog
    // of 380 with a tab control of 360 needs 400 + 20 + 8 = 428.
    const int tabs =
        PageControl1->tabBar()->sizeHint().width() + width() - PageControl1->width() + 8;
    const int title = QFontMetrics(bold).horizontalAdvance(windowTitle()) + 120;
    // The dialog just grows; a width that is enough already is kept. This comes before FormShow,
    // since the rows wrap at the width found there.
    if (const int needed = std::max(tabs, title); width() < needed) resize(needed, height());
    FormShow();
    FormActivate();
}

void TWPBulletDialog::PageControl1Change() {
    // This is a starting value: ItemMenuPopup decides again each time the menu opens.
    mnuReplace->setVisible(PageControl1->currentWidget() == TabSheet3);
}

void TWPBulletDialog::ItemClick(TWPBulletDialogBtn* item) {
    // GalleryPress works on plain states in the order of FAllOptions, so the same index fits both
    // lists. Items of all tabs are included, since one choice counts for the whole dialog.
    std::vector<GalleryItemState> states;
    size_t index = 0;
    for (size_t i = 0; i < FAllOptions.size(); ++i) {
        states.push_back({FAllOptions[i]->NumberStyle() != nullptr, FAllOptions[i]->Down()});
        if (FAllOptions[i] == item) index = i;
    }
    // If the item isn't in the list, index is still 0 and would press the wrong one.
    if (states.empty() || FAllOptions[index] != item) return;
    if (GalleryPress(states, index)) Modified = true;
    for (size_t i = 0; i < FAllOptions.size(); ++i)
        FAllOptions[i]->SetDown(states[i].Down);
}

void TWPBulletDialog::ItemRightClick(TWPBulletDialogBtn* item, QPoint globalPos) {
    // Remembered even if no menu opens; the menu actions and EditClick start from it.
    CurrentItem = item;
    TWPRTFNumberingStyle* s = item ? item->NumberStyle() : nullptr;
    // The item without a style has nothing to edit, and outline styles can be locked by
    // DontEditOutline.
    if (!s || (DontEditOutline && s->Group() > 0)) return;
    ItemMenu->popup(globalPos);
}

void TWPBulletDialog::ItemMenuPopup() {
    TWPRTFNumberStyleCollection* numbers = Numbers();
    TParagraph* par = fsEditBox ? fsEditBox->ActiveParagraph() : nullptr;
    int32_t level = 0;
    bool skip = false;
    // Replacing needs a style to look for, so the entry is hidden when the paragraph at the cursor
    // has no numbering.
    const bool numbered = numbers && par && numbers->FindParNumberStyle(par, level, skip);
    mnuReplace->setVisible(CurrentItem && CurrentItem->NumberStyle() && numbered);
}

void TWPBulletDialog::RepaintItems() {
    for (TWPBulletDialogBtn* b : FAllOptions)
        b->update();
}

// Opens the definition dialog for a whole group, with styleId -1, or for one style, with group 0.
// Returns true only if the user accepted and the changes were written to the styles.
bool TWPBulletDialog::RunDefinition(int32_t group, int32_t styleId, bool narrow) {
    TWPRTFNumberStyleCollection* numbers = Numbers();
    if (!numbers) return false;
    auto form = MakeWPForm<TWPOutlineDefDlg>(this);
    form->NumStyles = numbers;
    form->OutlineGroup = group;
    form->NumberStyleId = styleId;
    // Init comes after the fields above are filled, and NarrowToDefinition after Init.
    form->Init();
    if (narrow) form->NarrowToDefinition();
    form->move(pos());
    if (form->exec() != QDialog::Accepted) return false;
    form->ApplyStyles();
    return true;
}

void TWPBulletDialog::NewBulletClick() {
    TWPRTFNumberStyleCollection* numbers = Numbers();
    if (!numbers) return;
    TWPSymbolDlgEx symbols(this);
    symbols.NotAttachedToEditBox = true;
    symbols.UseOKButton = true;
    symbols.Modal = true;
    symbols.FontName = QStringLiteral("Wingdings");
    symbols.Character = '1';
    // The style is added after the symbol is chosen, so cancelling leaves the collection
    // untouched.
    if (!symbols.Execute() || symbols.Character == 0) return;
    auto* s = static_cast<TWPRTFNumberingStyle*>(numbers->Add(QString()));
    s->SetGroup(0);
    s->SetStyle(wp_bullet);
    s->SetIndent(fsEditBox->DefaultNumberIndent());
    s->SetFont(symbols.FontName);
    // A character above U+FFFF takes two UTF-16 units, so the text is built from the code point. A
    // text is also what puts the style on the Bullets tab.
    s->SetTextB(CodePointToUTF16(symbols.Character));
    PageControl1->setCurrentWidget(TabSheet1);
    FormShow();
}

void TWPBulletDialog::NewNumberClick() {
    TWPRTFNumberStyleCollection* numbers = Numbers();
    if (!numbers) return;
    auto* s = static_cast<TWPRTFNumberingStyle*>(numbers->Add(QString()));
    s->TextStyle()->ASet(WPAT_NumberMode, 1);
    // The definition dialog edits an existing style by its id, so the style is made first and has
    // to be deleted again on Cancel.
    if (!RunDefinition(0, s->id(), true)) {
        numbers->DeleteElement(s);
        return;
    }
    PageControl1->setCurrentWidget(TabSheet2);
    FormShow();
}

void TWPBulletDialog::NewOutlineClick() {
    TWPRTFNumberStyleCollection* numbers = Numbers();
    if (!numbers) return;
    PageControl1->setCurrentWidget(TabSheet3);
    // Remembers which elements existed, because Cancel has to find the new ones by comparison.
    std::vector<TWPRTFStyleElement*> before;
    for (int i = 0; i < numbers->Count(); ++i)
        before.push_back(numbers->Items(i));
    const int32_t defaultGroup = numbers->_DefaultGroupNr;
    std::array<TWPRTFNumberingStyle*, 9> levels{};
    const int32_t group = numbers->NewOutlineGroup(TWPNumberOutlineMode{wpNumLegal}, levels,
                                                   fsEditBox->DefaultNumberIndent());
    if (!RunDefinition(group, -1, false)) {
        // Everything the new group brought goes again: its nine levels and
        // the abstract group the model made for them.
        std::vector<TWPRTFStyleElement*> added;
        // The new elements are collected first and deleted afterwards; deleting inside this loop
        // would shift the indexes it runs over.
        for (int i = 0; i < numbers->Count(); ++i)
            if (std::find(before.begin(), before.end(), numbers->Items(i)) == before.end())
                added.push_back(numbers->Items(i));
        for (TWPRTFStyleElement* e : added)
            numbers->DeleteElement(e);
        numbers->_DefaultGroupNr = defaultGroup;
        return;
    }
    FormShow();
    // Set again because FormShow may have brought the tab of the paragraph at the cursor to the
    // front.
    PageControl1->setCurrentWidget(TabSheet3);
    // Relies on the new group being the last in the outline list. Entry 0 is no group, so a last
    // index of 0 means there is none to show.
    const int last = cbSelectOutline->count() - 1;
    if (last > 0) {
        cbSelectOutline->setCurrentIndex(last);
        ShowOutlineGroup(cbSelectOutline->itemData(last).toInt());
    }
}

void TWPBulletDialog::EditClick() {
    TWPRTFNumberingStyle* s = CurrentItem ? CurrentItem->NumberStyle() : nullptr;
    bool ok = false;
    // A single style is edited by its id. An outline style, or no current item, leads to the whole
    // group shown on the outline tab.
    if (s && s->Group() <= 0)
        ok = RunDefinition(0, s->id(), true);
    else
        ok = RunDefinition(FCurrentGroup, -1, false);
    if (ok && fsEditBox) fsEditBox->ReformatAll(true, true);
    RepaintItems();
}

void TWPBulletDialog::btnCustomizeClick() {
    // Makes the first level the current item, so that EditClick takes the way for groups and not a
    // bullet that was right-clicked earlier.
    if (TWPBulletDialogBtn* first = OutlineBtns[0]) {
        ItemClick(first);
        CurrentItem = first;
    }
    EditClick();
}

void TWPBulletDialog::ReplaceClick() {
    TWPRTFNumberingStyle* item = CurrentItem ? CurrentItem->NumberStyle() : nullptr;
    TWPRTFNumberStyleCollection* numbers = Numbers();
    TParagraph* par = fsEditBox ? fsEditBox->ActiveParagraph() : nullptr;
    int32_t level = 0;
    bool skip = false;
    TWPRTFStyleElement* cur =
        numbers && par ? numbers->FindParNumberStyle(par, level, skip) : nullptr;
    if (item && cur) {
        const int32_t g = cur->Group(), s = cur->id();
        const int32_t G = item->Group(), S = item->id();
        if ((G > 0 && g > 0 && g != G) || s != S) {
            // Undo is recorded only if the document exists and the option is on; the level groups
            // all changed paragraphs into one undo step.
            TWPRTFDataCollectionBase* doc = fsEditBox->GetRTData();
            const bool undo = doc && fsEditBox->EditOptions().contains(wpActivateUndo);
            if (undo) doc->StartUndolevel();
            for (TParagraph* p = fsEditBox->FirstPar(); p; p = p->Next()) {
                int32_t pl = 0;
                bool ps = false;
                TWPRTFStyleElement* pe = numbers->FindParNumberStyle(p, pl, ps);
                if (!pe) continue;
                // Outside an outline the paragraphs with exactly this style are replaced; inside
                // one, those of the whole group, whatever their level.
                if ((g == 0 && pe->id() == s) || (g != 0 && pe->Group() == g)) {
                    // The old attributes must be saved before the next line overwrites them.
                    if (undo) doc->UndoBufferSaveTo(p, wpuUpdateAttr, wputChangeAttributes);
                    // All matches get the one clicked style; their level attribute is not touched
                    // here.
                    p->ASet(WPAT_NumberStyle, S);
                    p->prop.insert(paprMustInit);
                }
            }
            if (undo) doc->EndUndolevel();
            TWPRTFEnginePaint* paint = fsEditBox->Memo();
            // The highlight in the editor moves to the new style, since the old one may no longer
            // occur in the text.
            paint->PaintNumberID = S;
            paint->PaintNumberGroup = G;
            fsEditBox->SetModified(true);
            fsEditBox->ReformatAll(true, true);
        }
    }
    // The text has been changed already, so a following OK must not apply a gallery choice on top
    // of it.
    Modified = false;
    if (CurrentItem) CurrentItem->SetDown(false);
}

void TWPBulletDialog::cbSelectOutlineClick() {
    const int i = cbSelectOutline->currentIndex();
    // Entry 0 carries no group, and -1 means that nothing is selected; the gallery stays as it is.
    if (i <= 0) return;
    ShowOutlineGroup(cbSelectOutline->itemData(i).toInt());
}

void TWPBulletDialog::btnOkClick() {
    TWPCustomRtfEdit* ed = fsEditBox;
    // Without a new choice OK just closes the dialog and leaves the attributes alone.
    if (Modified && ed) {
        TWPRTFNumberingStyle* chosen = nullptr;
        // The item without a style yields null here, which goes on as style 0 and switches the
        // numbering off.
        for (TWPBulletDialogBtn* b : FAllOptions)
            if (b->Down()) chosen = b->NumberStyle();
        TWPTextStyle* ts = chosen ? chosen->TextStyle() : nullptr;
        const bool own =
            ts && (ts->AHasAttrib(WPAT_IndentLeft) || ts->AHasAttrib(WPAT_IndentFirst));
        const GalleryApply a =
            GalleryApplyRule(chosen ? chosen->id() : 0, own, chosen ? chosen->Group() : 0,
                             chosen ? chosen->LevelInGroup() : 0,
                             ts ? ts->AGetDef(WPAT_NumberFLAGS, 0) : 0, ed->DefaultNumberIndent());
        // Unset fields are skipped, while a field that holds 0 is written; the test is for
        // presence, not for the number.
        if (a.NumberStyle) ed->ASet(WPAT_NumberStyle, *a.NumberStyle);
        if (a.NumberLevel) ed->ASet(WPAT_NumberLevel, *a.NumberLevel);
        if (a.DeleteLevel) ed->ADel(WPAT_NumberLevel);
        if (a.IndentLeft) ed->ASet(WPAT_IndentLeft, *a.IndentLeft);
        if (a.IndentFirst) ed->ASet(WPAT_IndentFirst, *a.IndentFirst);
        if (a.AutoIndent) {
            // Runs after the indents were reset to 0 above. With a selection it works on the
            // selected text, otherwise on the attributes for text typed next.
            if (TWPRTFDataCursor* cur = ed->TextCursor())
                (ed->IsSelected() ? cur->SelectedTextAttr() : cur->WritingTextAttr())
                    ->AutoIndentFirst(ed->DefaultNumberIndent());
        }
        ed->ChangeApplied();
    }
    accept();
}

// --- TWPBulletDlg ------------------------------------------------------------------

TWPBulletDlg::TWPBulletDlg(QObject* aOwner) : TWPCustomAttrDlg(aOwner) {
    FImplementsID = wpdkBulletAndOutlineDialog;
}

bool TWPBulletDlg::ExecuteStyleNumbering(TWPCustomRtfEdit* editor) {
    if (!MayChange()) return false;
    TParagraph* record = editor->ActiveParagraph();
    auto form = MakeWPForm<TWPBulletStyleDialog>(this);
    // The form opens only if there is a paragraph to edit and the checks allow it; in the other
    // cases the code goes on to the end, as after Cancel.
    if (record && !FCreateAndFreeDialog && MayOpenDialog(form.get())) {
        ApplyFormBounds(form.get());
        if (form->EditStyleNums(record)) {
            ChangeApplied(editor);
            editor->ReformatAll(true, true);
            return true;
        }
    }
    // Nothing was changed, so the editor gets back its earlier modified state.
    editor->SetModified(FOldModified);
    return false;
}

bool TWPBulletDlg::Execute() {
    TWPCustomRtfEdit* editor = ActiveEditBox(EditBox());
    // Where the styles control the numbering, the numbering of the style
    // being defined (the paragraph at the cursor) is edited as a record.
    if (editor && editor->FormatOptionsEx().contains(wpfNumberingControlledByStyles))
        return ExecuteStyleNumbering(editor);
    // The lock can come from the property or from a word in the comma-separated parameters; spaces
    // around the word and its case don't matter.
    bool dontEdit = DontEditOutline;
    for (const QString& word : FExecuteForParams.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (word.trimmed().compare(QLatin1String(kDontEditOutlineWord), Qt::CaseInsensitive) == 0)
            dontEdit = true;
    // Its destructor runs on leaving Execute by any way from here on. The QPointer turns null if
    // the editor is destroyed while the dialog is open.
    struct Finish {
        TWPBulletDlg* self;
        QPointer<TWPCustomRtfEdit> editor;
        ~Finish() {
            self->dia = nullptr;
            // The highlight goes in every case, Cancel too.
            if (editor) {
                editor->Memo()->PaintNumberMode = {};
                editor->Invalidate();
            }
        }
    } finish{this, editor};
    const bool ok = ExecuteModal(
        [this, dontEdit] {
            auto form = MakeWPForm<TWPBulletDialog>(this);
            // Borrowed from the form, which belongs to the modal run; Finish clears it again.
            dia = form.get();
            if (HideOutlineTab) {
                // removeTab doesn't delete the page. FormShow still uses it, so it is given to the
                // form, which then owns it, and hidden so that it doesn't lie over the dialog.
                form->PageControl1->removeTab(form->PageControl1->indexOf(form->TabSheet3));
                form->TabSheet3->setParent(form.get());
                form->TabSheet3->hide();
            }
            form->DontEditOutline = dontEdit;
            return std::unique_ptr<TWPShadedForm>(std::move(form));
        },
        [](TWPShadedForm* f, TWPCustomRtfEdit* ed) {
            static_cast<TWPBulletDialog*>(f)->fsEditBox = ed;
        });
    if (ok && editor) {
        editor->ReformatAll(true, true);
        editor->Invalidate();
    }
    return ok;
}

} // namespace verbora
