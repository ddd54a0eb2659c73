/*
 * Builds the toolbar's combo boxes and keeps their lists and selection in step with the editor.
 * CreateToolbarCombo turns a code into a Tag, and the Tag decides the width, the first items, the
 * drop-down handler and which of the two paint routines draws a row. The boxes other than the
 * font-size box refill their lists when they drop down, while the Show functions set the selection
 * from outside. Toolbar look and settings are read again at each paint, with defaults where there
 * is no toolbar.
 */
#include "engine/accessories/tool_combo_toolbar.h"

#include "engine/accessories/action_styles.h"
#include "engine/accessories/image_list.h"
#include "engine/accessories/tool_combo_draw.h"
#include "engine/document/document_collection.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/table_add_types.h"
#include "engine/model/colors_text.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_messages.h"
#include "platform/numbers.h"

#include <QFontMetrics>
#include <QLineEdit>

namespace verbora {

namespace {

// Sizes the style box: 21 characters of a typical style name.
constexpr char16_t kStyleSample[] = u"Überschrift 1 (Titel)";

// The command group of the selection combo boxes.
constexpr int32_t kSelectionGroup = 2816;

// Copied into the draw callback of a box. It keeps the settings as a callable, not as values, so a
// later change of ShowFont or ButtonPadding shows at the next paint.
struct BoxLook {
    TWPCustomToolPanel* toolbar;
    TWPToolComboSettingsSource settings;
};

// Step 1 of every item: the background of the toolbar's look. Gives the
// colours the item is drawn with.
void PaintItemBackground(QPainter& p, const QRect& r, const BoxLook& look, bool selected,
                         QColor& fg) {
    const TWPToolComboSettings s = look.settings ? look.settings() : TWPToolComboSettings();
    const QPalette pal = look.toolbar ? look.toolbar->palette() : QPalette();
    QColor bg = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    fg = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    const TWPSpeedButtonBackgroundMode mode =
        look.toolbar ? look.toolbar->ImageBackgroundMode() : wpBKStandard;
    TWPImageList* list = look.toolbar ? look.toolbar->CurrentWPImageList() : nullptr;
    // Nothing is filled in this mode, but fg must be set by now because the caller draws with it.
    if (mode == wpBKMClear) return;
    if (mode == wpImagebackground && list) {
        const QRect in =
            r.adjusted(s.ButtonPadding, s.ButtonPadding, -s.ButtonPadding, -s.ButtonPadding);
        list->DrawImage(&p, in.x(), in.y(), in.width(), in.height(), look.toolbar->ImageStretch(),
                        false, look.toolbar->ImagebackgroundNr());
    }
    // Only unselected rows take the image list's colours. In picture mode they return without a
    // fill, which would hide the picture; a selected row goes on to the last fillRect and is
    // covered with the Highlight colour.
    if ((mode == wpImagebackground || mode == wpBKSolidColor) && list && !selected) {
        bg = ColorToQColor(list->ImageBackgroundColor);
        fg = ColorToQColor(list->ImageBackgroundTextColor);
        if (mode == wpBKSolidColor) p.fillRect(r, bg);
        return;
    }
    p.fillRect(r, bg);
}

bool PaintTextItem(TWPTBCustomCombo* box, const BoxLook& look, QPainter& p, const QRect& rect,
                   int row, bool selected, bool editPart) {
    QColor fg;
    PaintItemBackground(p, rect, look, selected, fg);
    // A row outside the list, such as -1 for no selection, gives an empty text instead of a read
    // past the items.
    const QString text = row >= 0 && row < box->count() ? box->itemText(row) : QString();
    if (text == WPFontListSeparator()) {
        DrawComboSeparator(p, rect, fg);
        return true;
    }
    const TWPToolComboSettings s = look.settings ? look.settings() : TWPToolComboSettings();
    const bool fontBox = box->Tag == wptcFontName;
    QFont f = look.toolbar ? look.toolbar->font() : box->font();
    // With ShowFont a list row is written in the font it names; the edit part keeps the toolbar's
    // font.
    if (fontBox && s.ShowFont && !editPart) f.setFamily(text);
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    // The letters take three fifths of the item height: 18 gives 54 / 5 = 10 pixels. The lower
    // limit of 1 is needed because a height of 1 would give 0, which is no valid pixel size.
    const int ih = box->ItemHeight() > 0 ? box->ItemHeight() : rect.height();
    f.setPixelSize(std::max(1, ih * 3 / 5));
    p.setFont(f);
    p.setPen(fg);
    int x = 2;
    if (fontBox) {
        // Centres a mark 12 pixels high: a row from 0 to 17 gives (0 + 17 + 1 - 12) / 2 = 3. The
        // text then starts further right to leave room for it.
        if (IsTrueTypeFont(text))
            DrawTrueTypeMark(p, rect.left() + 2, (rect.top() + rect.bottom() + 1 - 12) / 2);
        x = editPart ? 38 : 32;
    }
    // Vertically centred on the height of "Ag".
    const QFontMetrics fm(f);
    // drawText takes the baseline, not the top, hence the added ascent: a row of 18 with a font
    // height of 12 and an ascent of 10 puts the baseline 13 below the row's top.
    const int y = rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent();
    p.drawText(rect.left() + x, y, text);
    return true;
}

bool PaintColorItem(TWPTBCustomCombo* box, const BoxLook& look, QPainter& p, const QRect& rect,
                    int row, bool selected) {
    QColor fg;
    PaintItemBackground(p, rect, look, selected, fg);
    const QRect r = rect.adjusted(2, 1, -2, -1);
    const QString text = row >= 0 && row < box->count() ? box->itemText(row) : QString();
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    QColor c;
    // Row 0 of the background and paragraph boxes shows the plain Base colour whatever its number
    // is; in the text colour box row 0 is looked up like the others.
    if (row == 0 && box->Tag != wptcTextColor) {
        c = look.toolbar ? look.toolbar->palette().color(QPalette::Base) : QColor(Qt::white);
    } else if (ok) {
        TWPCustomRtfEdit* e = look.toolbar ? look.toolbar->RtfEdit() : nullptr;
        // The number is an index into the editor's own colour table if that has entries, otherwise
        // into the standard palette. An index past the table gives an invalid colour, and then
        // only the frame is drawn.
        if (e && e->TextColorCount() > 0)
            c = n < e->TextColorCount() ? ColorToQColor(e->GetTextColor(n)) : QColor();
        else
            c = WPStandardPaletteColor(n);
    }
    if (c.isValid()) p.fillRect(r, c);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // Qt draws an outline one pixel beyond the rectangle's width and height, so the rectangle is
    // made smaller by one to keep the frame on the edge of the filled area.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (box->Tag == wptcParColor) {
        const int y = r.bottom() - r.height() / 3;
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(r.left() + 2, y, r.right() - 2, y);
    }
    return true;
}

} // namespace

int32_t ToolbarComboTag(const QString& Code) {
    // The two arrays run in parallel, so a new code needs an entry at the same position in both
    // and a higher loop limit. Code 1d is found at i = 3 and gives wptcTextColor.
    static const QString codes[] = {QStringLiteral("1a"), QStringLiteral("1b"),
                                    QStringLiteral("1c"), QStringLiteral("1d"),
                                    QStringLiteral("1e"), QStringLiteral("1f")};
    static constexpr int32_t tags[] = {wptcStyle,     wptcFontName,   wptcFontSize,
                                       wptcTextColor, wptcBackground, wptcParColor};
    for (int i = 0; i < 6; ++i)
        if (Code == codes[i]) return tags[i];
    return 0;
}

// These numbers are independent of the Tags: wptcStyle is 4 but uses command 86. The 0 for an
// unknown Tag makes LocalizeToolbarCombo clear the hint.
int32_t ToolbarComboHintCommand(int32_t Tag) {
    switch (Tag) {
    case wptcFontName:
        return 1;
    case wptcFontSize:
        return 2;
    case wptcTextColor:
        return 3;
    case wptcBackground:
        return 4;
    case wptcStyle:
        return 86;
    case wptcParColor:
        return 10;
    default:
        return 0;
    }
}

void LocalizeToolbarCombo(TWPTBCombo* Box) {
    if (!Box) return;
    QString caption, hint;
    const int32_t command = ToolbarComboHintCommand(Box->Tag);
    if (command > 0 && FindActionCaption(kSelectionGroup, command, caption, hint)) {
        Box->setToolTip(hint.isEmpty() ? caption : hint);
    } else {
        Box->setToolTip(QString());
    }
}

void RefreshToolbarFontBox(TWPTBCombo* Box, const QString& LastFontName) {
    if (!Box) return;
    // Whatever exceeds the fixed count is taken to stand in front: 43 items with 40 fixed ones
    // means three removals, each at index 0 because the rest moves up.
    const int front = Box->count() - Box->FixedCount();
    for (int i = 0; i < front; ++i)
        Box->removeItem(0);
    if (TWPCustomRtfEdit* e = Box->RtfEdit()) {
        QStringList docFonts;
        e->FontListAssign(docFonts, kDocumentFontModes);
        Box->insertItems(0, docFonts);
    }
    for (int i = 0; i < Box->count(); ++i)
        if (Box->itemText(i).compare(LastFontName, Qt::CaseInsensitive) == 0) {
            Box->setCurrentIndex(i);
            break;
        }
}

bool FillToolbarStyleBox(TWPTBCombo* Box, TWPCustomRtfEdit* Editor, bool NoEditItems) {
    // Each link may be missing, so the chain ends in a null styles pointer. That test also covers
    // rich, which is used below without a check of its own. On false the box keeps its old list.
    auto* rich = dynamic_cast<TWPCustomRichText*>(Editor);
    TWPRTFDataCollectionBase* doc = rich ? rich->GetRTData() : nullptr;
    TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
    TWPRTFStyleCollection* styles = props ? props->ParStyles() : nullptr;
    if (!Box || !styles) return false;
    QStringList names;
    const int32_t index = styles->GetStringList(names, !NoEditItems, rich->ActiveStyleName());
    Box->clear();
    Box->addItems(names);
    Box->setCurrentIndex(index);
    return true;
}

namespace {

// The first item equal to Text, trimmed and ignoring case; -1 when none.
int FindItem(const QComboBox* box, const QString& Text) {
    const QString wanted = Text.trimmed();
    const int n = box->count();
    for (int i = 0; i < n; ++i)
        if (box->itemText(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Tested before FindItem because a font can be listed twice, as a document font and in the fixed
// list. With the second entry current, a search would jump to the first.
bool CurrentIs(const QComboBox* box, const QString& Text) {
    const int i = box->currentIndex();
    return i >= 0 && box->itemText(i).trimmed().compare(Text.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

void ShowToolbarFontName(TWPTBCombo* Box, const QString& Name) {
    if (!Box) return;
    // Stored even when blank, because the drop-down handler looks for this name after rebuilding
    // the list.
    Box->SetLastFontName(Name);
    if (Name.trimmed().isEmpty()) {
        Box->setCurrentIndex(-1);
        return;
    }
    if (CurrentIs(Box, Name)) return;
    int i = FindItem(Box, Name);
    if (i < 0) {
        Box->addItem(Name);
        i = Box->count() - 1;
    }
    Box->setCurrentIndex(i);
}

void ShowToolbarStyleName(TWPTBCombo* Box, TWPCustomRtfEdit* Editor, const QString& Name,
                          bool NoEditItems) {
    if (!Box) return;
    const QString wanted = Name.trimmed().isEmpty() ? GetEngineMessage(meUndefinedStyle) : Name;
    if (CurrentIs(Box, wanted)) return;
    if (const int i = FindItem(Box, wanted); i >= 0) {
        Box->setCurrentIndex(i);
        return;
    }
    auto* rich = dynamic_cast<TWPCustomRichText*>(Editor);
    TWPRTFDataCollectionBase* doc = rich ? rich->GetRTData() : nullptr;
    TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
    TWPRTFStyleCollection* styles = props ? props->ParStyles() : nullptr;
    if (!styles) return;
    QStringList names;
    // Name is passed as it came in, not as the replacement text in wanted; the index that comes
    // back belongs to the new names, so it is applied after they are added.
    const int32_t index = styles->GetStringList(names, !NoEditItems, Name);
    Box->clear();
    Box->addItems(names);
    Box->setCurrentIndex(index);
}

TWPTBCombo* CreateToolbarCombo(TWPCustomToolPanel* Toolbar, const QString& Code,
                               TWPToolComboSettingsSource Settings) {
    const int32_t tag = ToolbarComboTag(Code);
    // Checked before the box is created, so an unknown code leaves no stray child on the toolbar.
    if (tag == 0) return nullptr;
    const TWPToolComboSettings s = Settings ? Settings() : TWPToolComboSettings();
    auto* box = new TWPTBCombo(Toolbar);
    box->Tag = tag;
    box->setFocusPolicy(Qt::ClickFocus);
    box->move(box->x(), 4);
    // Four fifths of the button height: 20 gives 16.
    box->SetItemHeight(kesto::platform::MulDiv(s.ButtonHeight, 4, 5));
    box->setItemDelegate(new TWPComboItemDelegate(box));
    const BoxLook look{Toolbar, Settings};
    const bool colour = tag == wptcTextColor || tag == wptcBackground || tag == wptcParColor;
    // The callback holds copies of look and colour, since both locals end with this function.
    box->OnDrawItem = [look, colour](TWPTBCustomCombo* b, QPainter& p, const QRect& r, int row,
                                     bool selected, bool editPart) {
        return colour ? PaintColorItem(b, look, p, r, row, selected)
                      : PaintTextItem(b, look, p, r, row, selected, editPart);
    };
    const int height = box->sizeHint().height();
    switch (tag) {
    case wptcStyle: {
        QFont f = Toolbar ? Toolbar->font() : box->font();
        box->setFont(f);
        box->resize(QFontMetrics(f).horizontalAdvance(QString::fromUtf16(kStyleSample)), height);
        box->OnDropDown = [Toolbar, Settings](TWPTBCustomCombo* b) {
            const TWPToolComboSettings now = Settings ? Settings() : TWPToolComboSettings();
            FillToolbarStyleBox(static_cast<TWPTBCombo*>(b), Toolbar ? Toolbar->RtfEdit() : nullptr,
                                now.NoEditItemsInStyleList);
        };
        break;
    }
    case wptcFontName: {
        box->setEditable(true);
        box->lineEdit()->setMaxLength(31);
        QStringList names = WPFontChoiceList(s.FontChoice);
        if (s.TrueTypeOnly) names.removeIf([](const QString& n) { return !IsTrueTypeFont(n); });
        box->addItems(names);
        // Counted right after the fixed names are added; RefreshToolbarFontBox relies on this
        // number to tell them from the document fonts.
        box->SetFixedCount(box->count());
        // Qt selects the first item added to an empty box, so the selection has to be removed
        // explicitly.
        box->setCurrentIndex(-1);
        const QFontMetrics fm(box->font());
        int widest = 0;
        for (const QString& n : names)
            widest = std::max(widest, fm.horizontalAdvance(n));
        box->resize(widest + 60, height);
        box->OnDropDown = [](TWPTBCustomCombo* b) {
            RefreshToolbarFontBox(static_cast<TWPTBCombo*>(b), b->LastFontName());
        };
        break;
    }
    case wptcFontSize: {
        box->setEditable(true);
        // A lower bound of 0 counts as 1. The default range of 8 to 72 gives 65 items, each with
        // the size as its item data.
        const int from = s.FontSizeFrom == 0 ? 1 : s.FontSizeFrom;
        for (int n = from; n <= s.FontSizeTo; ++n)
            box->addItem(QLatin1Char(' ') + QString::number(n), n);
        box->setCurrentIndex(-1);
        box->resize(s.ButtonHeight < 16 ? 44 : 2 * s.ButtonHeight, height);
        break;
    }
    default: {
        box->addItem(QStringLiteral("0"));
        box->setMaxVisibleItems(16);
        // With a button height of 22 the background box is 66 wide and the other two colour boxes
        // 44.
        const int width = (tag == wptcBackground ? 3 : 2) * s.ButtonHeight;
        box->resize(width, height);
        box->OnDropDown = [Toolbar](TWPTBCustomCombo* b) {
            // Refilling may change the selection, so the index is saved first and restored if the
            // new list still reaches that far.
            const int sel = b->currentIndex();
            FillColorItems(Toolbar ? Toolbar->RtfEdit() : nullptr, b);
            b->setCurrentIndex(sel < b->count() ? sel : -1);
        };
        break;
    }
    }
    // Needs the Tag set above, from which the hint command is derived.
    LocalizeToolbarCombo(box);
    return box;
}

} // namespace verbora
