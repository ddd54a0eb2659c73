// Input-method composition. The composition being typed (the preedit text)
// is shown at the caret in a small overlay and never enters the document;
// a committed string goes in by the input method's language: the languages
// that compose whole words (Chinese, Japanese, Korean, Hindi, Indonesian,
// Vietnamese) in the engine's character set, everything else as typed text
// in which emoji become symbol objects. The input method asks the editor
// where the caret is, which font is typed and what text surrounds it.
#include "engine/editor/engine_charset_insert.h"
#include "engine/editor/rtf_edit.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_units.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLocale>

#include <cmath>

namespace verbora {

namespace {

// The languages whose input methods compose whole words.
constexpr int32_t kComposingLanguages[] = {1028, 1041, 1042, 1057, 1066, 1081, 2052};

bool ComposesWords(int32_t language) {
    for (int32_t l : kComposingLanguages)
        if (l == language) return true;
    return false;
}

// The input method's language: the injected source, else the platform's.
QLocale InputMethodLocale() {
    if (const TWPInputLanguageSource& source = WPInputLanguageSource()) return source();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QInputMethod* im = QGuiApplication::inputMethod()) return im->locale();
    return QLocale::c();
}

} // namespace

int32_t WPLanguageIdOfLocale(const QLocale& locale) {
    switch (locale.language()) {
    case QLocale::Arabic:
        return 1025;
    case QLocale::Chinese:
        if (locale.script() == QLocale::TraditionalChineseScript ||
            locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong ||
            locale.territory() == QLocale::Macao)
            return 1028;
        return 2052;
    case QLocale::German:
        return 1031;
    case QLocale::English:
        return locale.territory() == QLocale::UnitedKingdom ? 2057 : 1033;
    case QLocale::French:
        return 1036;
    case QLocale::Japanese:
        return 1041;
    case QLocale::Korean:
        return 1042;
    case QLocale::Indonesian:
        return 1057;
    case QLocale::Vietnamese:
        return 1066;
    case QLocale::Hindi:
        return 1081;
    default:
        return 0;
    }
}

void TWPCustomRtfEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (!FMemo || FNowDestroy) {
        e->ignore();
        return;
    }
    FIMEKeyboard = WPLanguageIdOfLocale(InputMethodLocale());
    const QString commit = e->commitString();
    if (!commit.isEmpty()) {
        // What was typed before the composition goes in first.
        FlushInputBuffer();
        CommitInputMethodText(commit);
    }
    // A composition that was ended or taken over is no longer shown.
    FPreeditText = e->preeditString();
    PlacePreeditOverlay();
    e->accept();
}

void TWPCustomRtfEdit::CommitInputMethodText(const QString& text) {
    if (!Changing()) return;
    if (ComposesWords(FIMEKeyboard)) {
        if (CheckHasBody()) {
            WPInsertInEngineCharset(FMemo.get(), text);
            DelayedReformat();
        }
    } else {
        // Plain characters are typed; emoji become symbol objects.
        const QString rest = text.mid(std::min<qsizetype>(FIMEIGnoreCount, text.size()));
        InputSymbol(rest, QString::fromLatin1(WPEmojiFontName), false);
        FIMEIGnoreCount = 0;
    }
    ChangeApplied();
}

void TWPCustomRtfEdit::PlacePreeditOverlay() {
    if (FPreeditText.isEmpty()) {
        if (FPreeditOverlay) FPreeditOverlay->hide();
        return;
    }
    QLabel* label = qobject_cast<QLabel*>(FPreeditOverlay);
    if (!label) {
        label = new QLabel(this);
        label->setObjectName(QStringLiteral("preedit"));
        label->setAutoFillBackground(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        FPreeditOverlay = label;
    }
    label->setFont(inputMethodQuery(Qt::ImFont).value<QFont>());
    // Underlined as a composition is shown everywhere.
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    label->setText(FPreeditText);
    label->adjustSize();
    const QRect caret = inputMethodQuery(Qt::ImCursorRectangle).toRect();
    label->move(caret.topLeft());
    label->show();
    label->raise();
}

void TWPCustomRtfEdit::InputMethodCursorMoved() {
    if (!FPreeditText.isEmpty()) PlacePreeditOverlay();
    AccessibleCursorMoved();
    if (hasFocus() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QInputMethod* im = QGuiApplication::inputMethod())
            im->update(Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition |
                       Qt::ImAnchorPosition);
}

QVariant TWPCustomRtfEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    auto* self = const_cast<TWPCustomRtfEdit*>(this);
    TWPRTFDataCursor* cur = FMemo && !FNowDestroy && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    switch (query) {
    case Qt::ImEnabled:
        return bool(FMemo) && !FNowDestroy;
    case Qt::ImCursorRectangle: {
        int32_t X = 0, Y = 0, W = 0, H = 0;
        if (!self->GetCursorXYWH(X, Y, W, H)) return QRect();
        // Window pixels of the viewport, in the widget's coordinates.
        return QRect(viewport()->pos() + QPoint(X, Y), QSize(std::max(1, W), H));
    }
    case Qt::ImFont: {
        QFont font;
        QString face;
        float size = 0;
        TWPAbstractCharAttrInterface* typing = cur ? cur->WritingTextAttr() : nullptr;
        if (typing && typing->GetFontName(face) && !face.isEmpty()) font.setFamily(face);
        if (!(typing && typing->GetFontSize(size) && size > 0)) {
            TWPAbstractCharAttrInterface* def =
                FMemo->RTFData() ? FMemo->RTFData()->DefaultAttr() : nullptr;
            if (!(def && def->GetFontSize(size) && size > 0)) size = 11;
        }
        const long double zoom = FMemo->CurrentZooming() > 0 ? FMemo->CurrentZooming() : 1.0L;
        const int32_t R = FMemo->ScreenPixelsPerInch > 0 ? FMemo->ScreenPixelsPerInch : 96;
        font.setPixelSize(std::max(1, int(std::nearbyint(size * R / 72.0 * double(zoom)))));
        return font;
    }
    case Qt::ImSurroundingText:
        return cur && cur->active_paragraph ? cur->active_paragraph->Text() : QString();
    case Qt::ImCursorPosition:
        return cur && cur->active_paragraph ? cur->active_posinpar : 0;
    case Qt::ImAnchorPosition: {
        if (!cur || !cur->active_paragraph) return 0;
        // The other end of a selection within the cursor's paragraph.
        if (cur->IsSelected()) {
            int32_t spos = 0, epos = 0;
            TParagraph* s = cur->GetBlockStart(spos);
            TParagraph* en = cur->GetBlockEnd(epos);
            if (s == cur->active_paragraph && en == cur->active_paragraph)
                return cur->active_posinpar == spos ? epos : spos;
        }
        return cur->active_posinpar;
    }
    case Qt::ImCurrentSelection:
        return cur && cur->IsSelected() ? cur->GetSelTextW() : QString();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace verbora
