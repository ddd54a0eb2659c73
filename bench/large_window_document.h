#pragma once
// A large document of what the main window makes: one paragraph per
// bookmark around a word and per checked check box of "Check-Box", and a
// locked date field in the cell of a table in a text box, in the program's
// own format. The no-loss test of the window and the window benchmark open,
// show, export and save it; LargeDocumentFacts counts what it holds, so
// that both see whether anything was lost.
#include "app/shell/main_window.h"
#include "engine/document/data_cursor.h"
#include "engine/document/text_block.h"
#include "engine/editor/rich_text.h"
#include "engine/layout/edit_control_object.h"
#include "engine/layout/inplace_editors.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string>

namespace verbora::bench {

// The check box of a "Check-Box" field: the editor of its control's own
// paragraph.
inline TVerboraInplaceEditorAbstractBase* CheckBoxOf(TWPTextObj* o) {
    auto* control = dynamic_cast<TWPOEditControl*>(TWPTextObj::ObjRef(o));
    return control && control->LocalParagraph() ? control->LocalParagraph()->InplaceEditor()
                                                : nullptr;
}

// What the large document holds, counted: bookmark pairs by name, check
// boxes with their state, and the field in the cell of the table in the
// text box.
struct LargeDocumentFacts {
    int Bookmarks = 0, BookmarkEnds = 0, CheckBoxes = 0, CheckedBoxes = 0;
    QString Field;
    QStringList Names;
    bool operator==(const LargeDocumentFacts&) const = default;
    std::string Show() const {
        return QStringLiteral("bookmarks %1/%2 boxes %3 (%4 checked) field %5")
            .arg(Bookmarks)
            .arg(BookmarkEnds)
            .arg(CheckBoxes)
            .arg(CheckedBoxes)
            .arg(Field)
            .toStdString();
    }
    static void Walk(TParagraph* p, bool inBox, bool inCell, LargeDocumentFacts& f) {
        for (; p; p = p->NextPar()) {
            const bool box = inBox || p->ParagraphType() == wpIsTextBoxPar;
            const bool cell = inCell || p->IsCell();
            for (int32_t i = 0; i < p->CharCount; ++i) {
                TWPTextObj* o = p->GetObjectRef(i);
                if (!o) continue;
                if (o->ObjType() == wpobjBookmark) {
                    if (o->IsOpening()) {
                        ++f.Bookmarks;
                        if (f.Names.size() < 3) f.Names << o->Name();
                    } else {
                        ++f.BookmarkEnds;
                    }
                } else if (TVerboraInplaceEditorAbstractBase* e = CheckBoxOf(o)) {
                    ++f.CheckBoxes;
                    if (e->GetChecked()) ++f.CheckedBoxes;
                } else if (o->Name() == QLatin1String("DATE")) {
                    f.Field = QStringLiteral("%1 box=%2 cell=%3 locked=%4")
                                  .arg(o->Params())
                                  .arg(box)
                                  .arg(cell)
                                  .arg(o->Mode().contains(wpobjLockEmbeddedText));
                }
            }
            Walk(p->ChildPar(), box, cell, f);
        }
    }
    static LargeDocumentFacts Of(TWPCustomRtfEdit* editor) {
        LargeDocumentFacts f;
        Walk(editor->Memo()->Body()->FirstPar(), false, false, f);
        return f;
    }
    // What the document of `count` items holds.
    bool Whole(int count) const {
        return Bookmarks == count + 1 && BookmarkEnds == count + 1 && CheckBoxes == count + 1 &&
               CheckedBoxes == count + 1 &&
               Field == QLatin1String("15.03.2024 box=1 cell=1 locked=1");
    }
};

// The element of the program's own format that begins with `start` and
// ends with `end` (both included), from `from` on.
inline QByteArray ElementOf(const QByteArray& file, const QByteArray& start, const QByteArray& end,
                            qsizetype from = 0) {
    const qsizetype a = file.indexOf(start, from);
    if (a < 0) return QByteArray();
    const qsizetype b = file.indexOf(end, a);
    return b < 0 ? QByteArray() : file.mid(a, b + end.size() - a);
}

// The large document of `count` items in the own format, its pattern made
// in the window's editor as the program makes it: a bookmark around a word,
// a check box of "Check-Box" (checked), the locked date of an RTF file.
// Empty, with the reason in `why`, when the pattern could not be made.
inline QByteArray LargeWindowDocument(kesto::TfrmText& window, int count, QString* why = nullptr) {
    const auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return QByteArray();
    };
    TWPCustomRtfEdit* editor = window.Editor();
    editor->LoadFromString(QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Feld: "
                                      "{\\field\\fldlock{\\*\\fldinst DATE \\\\@ \"dd.MM.yyyy\"}"
                                      "{\\fldrslt 15.03.2024}}\\par\\pard Marke \\par}"),
                           QStringLiteral("AUTO"), true);
    TParagraph* second = editor->Memo()->Body()->FirstPar()->NextPar();
    if (!second) return fail(QStringLiteral("no second paragraph"));
    TWPTextObj* open = second->Append(wpobjBookmark, false, QStringLiteral("M1"), QString(), 0);
    open->NewTag();
    second->InsertQuickly(second->CharCount, QStringLiteral("eins"), 0);
    second->Append(wpobjBookmark, true, QStringLiteral("M1"), QString(), 0)->SetTag(open->Tag());
    editor->Memo()->Cursor()->MoveTo(second, second->CharCount, false);
    window.pmnuInsertInplaceEditorClick();
    TVerboraInplaceEditorAbstractBase* box = nullptr;
    for (int32_t i = 0; i < second->CharCount && !box; ++i)
        if (TWPTextObj* o = second->GetObjectRef(i)) box = CheckBoxOf(o);
    if (!box) return fail(QStringLiteral("Check-Box made no check box"));
    box->SetGUIProp(WPINPL_CHECKED, 1);
    if (!box->GetChecked()) return fail(QStringLiteral("the check box does not stay checked"));
    const QByteArray pattern = editor->AsANSIString(QStringLiteral("VERBORA"));
    const QByteArray bookmark = ElementOf(pattern, "<begin", "/>");
    const QByteArray bookmarkEnd = ElementOf(pattern, "<end", "/>", pattern.indexOf("<begin"));
    const QByteArray checkBox = ElementOf(pattern, "<editor", "</editor>");
    const QByteArray field = ElementOf(pattern, "<txtobj", "/>");
    if (bookmark.isEmpty() || bookmarkEnd.isEmpty() || checkBox.isEmpty() || field.isEmpty() ||
        !checkBox.contains("inkmoor.check"))
        return fail(QString::fromUtf8(pattern));

    // The letter, then one paragraph per bookmark and check box, then the
    // field in the cell of a table in a text box.
    QByteArray file = pattern;
    QByteArray rows;
    static const QRegularExpression tag(QStringLiteral("Tag=\\d+"));
    static const QRegularExpression name(QStringLiteral("Name:(&#34;|\")M1(&#34;|\")"));
    for (int i = 0; i < count; ++i) {
        const QByteArray t = "Tag=" + QByteArray::number(i + 1000);
        QString mark = QString::fromLatin1(bookmark);
        mark.replace(tag, QString::fromLatin1(t));
        mark.replace(name, QStringLiteral("Name:&#34;M%1&#34;").arg(i + 1000));
        QString end = QString::fromLatin1(bookmarkEnd);
        end.replace(tag, QString::fromLatin1(t));
        rows += "<div>Zeile " + QByteArray::number(i) + " " + mark.toLatin1() + "Wort" +
                end.toLatin1() + " " + checkBox + "</div>\r\n";
    }
    rows += "<parbox><table><tr><td>Im Kasten: " + field + "</td></tr></table></parbox>\r\n";
    const qsizetype at = file.lastIndexOf("</div>");
    if (at <= 0) return fail(QStringLiteral("no paragraph in the pattern"));
    file.insert(at + 6, "\r\n" + rows);
    return file;
}

} // namespace verbora::bench
