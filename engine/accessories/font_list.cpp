/*
 * Sorts the font families into outline faces and the rest, grades the outline faces, and serves
 * the controls that choose fonts, sizes and colours. Lists() makes the shared pair of lists on
 * demand; EnsureFontLists fills it with flag words of 0, and CheckFontCapabilities replaces those
 * with what QualifyFace finds. IsTrueTypeFont runs both steps before it answers and adds names it
 * did not know. FreeFontLists drops it all, so the next use starts afresh. The mark drawing and
 * the combo box helpers do not touch the lists.
 */
#include "engine/accessories/font_list.h"

#include "engine/editor/rtf_edit.h"
#include "engine/editor/table_add_types.h"
#include "engine/model/colors_text.h"

#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <memory>

namespace verbora {

using kesto::platform::StringList;

namespace {

struct FontLists {
    StringList trueType, other;
    bool built = false;
    bool checked = false;
    bool rechecked = false;

    FontLists() {
        for (StringList* l : {&trueType, &other}) {
            l->SetSorted(true);
            l->SetDuplicates(kesto::platform::dupIgnore);
        }
    }
};

// Held by pointer so that FreeFontLists can drop the names and the progress flags together.
// References into the lists end with it.
std::unique_ptr<FontLists>& ListsHolder() {
    static std::unique_ptr<FontLists> lists;
    return lists;
}

FontLists& Lists() {
    auto& l = ListsHolder();
    if (!l) l = std::make_unique<FontLists>();
    return *l;
}

bool HaveGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// A source set through WPScreenFontSource comes first and is used even without an application
// object; the font database is read only when a QGuiApplication exists.
QStringList ScreenFamilies() {
    if (WPScreenFontSource()) return WPScreenFontSource()();
    return HaveGuiApplication() ? QFontDatabase::families() : QStringList();
}

// The font the system gives for a face name, as the font mapper would
// make it: 1024 pixels high, the outline preferred.
QFont RequestedFont(const QString& name) {
    QFont f(name);
    f.setPixelSize(1024);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferQuality));
    return f;
}

// Table tags have four characters, so the space in "CFF " is part of the name.
bool HasOutline(const QRawFont& raw) {
    return raw.isValid() &&
           (!raw.fontTable("glyf").isEmpty() || !raw.fontTable("CFF ").isEmpty() ||
            !raw.fontTable("CFF2").isEmpty());
}

// Whether the face the system gives for name is an outline face.
bool IsOutlineFace(const QString& name) {
    if (!HaveGuiApplication()) return false;
    return HasOutline(QRawFont::fromFont(RequestedFont(name)));
}

// When the system substitutes another family, reportedName differs from name and the face loses
// its mapped flag. An invalid raw font counts as having no outline, which gives 0.
int32_t QualifyFace(const QString& name, QString& reportedName) {
    const QFont f = RequestedFont(name);
    reportedName = QFontInfo(f).family();
    const bool same = reportedName.compare(name, Qt::CaseInsensitive) == 0;
    const QRawFont raw = QRawFont::fromFont(f);
    return FontQualificationFlags(same, HasOutline(raw), raw.isValid() ? raw.fontTable("OS/2")
                                                                       : QByteArray());
}

} // namespace

// Returns the list as it stands, without building it: call EnsureFontLists first, or it may be
// empty.
StringList& WPTrueTypeFontList() {
    return Lists().trueType;
}

StringList& WPOtherFontList() {
    return Lists().other;
}

void EnsureFontLists() {
    FontLists& l = Lists();
    if (l.built) return;
    l.built = true;
    for (const QString& name : ScreenFamilies()) {
        if (name.isEmpty()) continue;
        // Checking both lists keeps a family from standing in each of them. Without a
        // QGuiApplication no name passes IsOutlineFace, so all new ones go to the other list.
        if (l.trueType.IndexOf(name) >= 0 || l.other.IndexOf(name) >= 0) continue;
        if (IsOutlineFace(name))
            l.trueType.AddObject(name, StringList::IntToObject(0));
        else
            l.other.Add(name);
    }
}

void CheckFontCapabilities(QStringList* target, bool recheck) {
    EnsureFontLists();
    FontLists& l = Lists();
    // The first call runs whatever recheck says and leaves rechecked false. The next call with
    // recheck set runs once more and sets it; from then on the stored flags are only read.
    const bool run = !l.checked || (recheck && !l.rechecked);
    if (!run) {
        if (target)
            for (int i = 0; i < l.trueType.Count(); ++i)
                if (l.trueType.IntObject(i) == WPFontQualified)
                    target->append(l.trueType.Strings(i));
        return;
    }
    if (l.checked) l.rechecked = true;
    l.checked = true;
    for (int i = 0; i < l.trueType.Count(); ++i) {
        QString reported;
        const int32_t flags = HaveGuiApplication() ? QualifyFace(l.trueType.Strings(i), reported) : 0;
        l.trueType.SetObjects(i, StringList::IntToObject(flags));
        // The reported name is added here, the list's own name when nothing is run. A qualified
        // face has the same family in both, so they can differ only in case.
        if (target && flags == WPFontQualified) target->append(reported);
    }
}

bool IsTrueTypeFont(const QString& name) {
    // Must come before the lookup: until the faces are qualified their flag words are 0, and every
    // listed face would be refused.
    CheckFontCapabilities(nullptr, false);
    FontLists& l = Lists();
    int i = -1;
    if (l.trueType.Find(name, i)) return l.trueType.IntObject(i) == WPFontQualified;
    if (l.other.Find(name, i)) return false;
    if (name.trimmed().isEmpty()) return false;
    // A name the lists do not know: what the system makes of it decides,
    // and the answer stays the same from now on.
    if (IsOutlineFace(name.left(31))) {
        // Only the first 31 characters were put to the system, but the full name is stored, so the
        // same name is found by Find next time. The entry gets the full flag word without passing
        // through QualifyFace.
        l.trueType.AddObject(name, StringList::IntToObject(WPFontQualified));
        return true;
    }
    l.other.Add(name);
    return false;
}

void FreeFontLists() {
    ListsHolder().reset();
}

QStringList WPFontChoiceList(TFontSelChoice choice) {
    (void)choice;
    EnsureFontLists();
    QStringList names;
    const FontLists& l = Lists();
    names.reserve(l.trueType.Count() + l.other.Count());
    for (int i = 0; i < l.trueType.Count(); ++i) names.append(l.trueType.Strings(i));
    for (int i = 0; i < l.other.Count(); ++i) names.append(l.other.Strings(i));
    // Each list is sorted only in itself, so the joined names are sorted again.
    names.sort(Qt::CaseInsensitive);
    return names;
}

void DrawTrueTypeMark(QPainter& painter, int x, int y) {
    auto glyph = [&painter](int a, int b, const QColor& c) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(c);
        // Both ends count, hence the + 1: column(a, b, b + 3) fills four pixels.
        auto column = [&](int col, int top, int bottom) {
            painter.fillRect(QRect(col, top, 1, bottom - top + 1), c);
        };
        column(a, b, b + 3);
        column(a + 7, b, b + 3);
        column(a + 1, b, b + 1);
        column(a + 2, b, b);
        column(a + 6, b, b + 1);
        column(a + 5, b, b);
        column(a + 3, b, b + 7);
        column(a + 4, b, b + 7);
        painter.fillRect(QRect(a + 1, b + 8, 5, 1), c);
        painter.restore();
    };
    // The black glyph comes second so that it covers the grey one where they overlap. A glyph is 8
    // wide and 9 high, so at an offset of 3 the mark reaches column 10 and row 11, within the 12 x
    // 12 bitmap.
    glyph(x, y, QColor(0x80, 0x80, 0x80));
    glyph(x + 3, y + 3, QColor(Qt::black));
}

QImage TrueTypeMarkBitmap(const QColor& background) {
    QImage img(12, 12, QImage::Format_ARGB32);
    img.fill(background);
    QPainter p(&img);
    DrawTrueTypeMark(p, 0, 0);
    return img;
}

QColor WPStandardPaletteColor(int32_t n) {
    // $00BBGGRR: black, red, green, blue, yellow, fuchsia, purple, maroon,
    // lime, aqua, teal, navy, white, silver, gray, black.
    static constexpr TColor palette[16] = {0x000000, 0x0000FF, 0x008000, 0xFF0000,
                                           0x00FFFF, 0xFF00FF, 0x800080, 0x000080,
                                           0x00FF00, 0xFFFF00, 0x808000, 0x800000,
                                           0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000};
    // Outside 0 to 15 the result is an invalid QColor, not black.
    if (n < 0 || n > 15) return QColor();
    return ColorToQColor(palette[n]);
}

void FillColorItems(TWPCustomRtfEdit* editor, QComboBox* box) {
    if (!box) return;
    box->clear();
    const int32_t count = editor ? editor->TextColorCount() : 0;
    if (count > 0) {
        // The item data is a QColor here but a plain number in the fallback below, so a reader of
        // the box must allow for both.
        for (int32_t i = 0; i < count; ++i)
            box->addItem(QString::number(i), ColorToQColor(editor->GetTextColor(i)));
        return;
    }
    for (int32_t i = 0; i < 16; ++i) box->addItem(QString::number(i), i);
}

void SelectFontSizeItem(QComboBox* box, int32_t n) {
    if (!box) return;
    if (n < 0) {
        box->setCurrentIndex(-1);
        return;
    }
    const QString number = QString::number(n);
    // Inserted items start with a space, so texts are compared trimmed.
    if (box->currentIndex() >= 0 && box->currentText().trimmed() == number) return;
    const QString item = QLatin1Char(' ') + number;
    for (int i = 0; i < box->count(); ++i) {
        bool ok = false;
        const int32_t v = box->itemText(i).trimmed().toInt(&ok);
        if (ok && v == n) {
            box->setCurrentIndex(i);
            return;
        }
        // Relies on the numbers ascending. For 11 in a box of 8, 10 and 12, the scan stops at 12
        // and inserts " 11" at index 2; 14 would pass them all and be appended. Items that are not
        // numbers are passed over.
        if (ok && v > n) {
            box->insertItem(i, item, n);
            box->setCurrentIndex(i);
            return;
        }
    }
    box->addItem(item, n);
    box->setCurrentIndex(box->count() - 1);
}

} // namespace verbora
