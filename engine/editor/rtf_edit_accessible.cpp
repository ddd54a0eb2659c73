// The editor as screen readers and dictation programs see it. While the
// editor answers edit-control messages (HandleRichEditMsg), its
// accessible object offers the same text, selection and edits through the
// text interfaces of Qt's accessibility: offsets are the editor's
// character positions (each paragraph end one position), and inserted text
// takes the dictation path of EM_REPLACESEL.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>

namespace verbora {

namespace {

// One object carries three Qt bases. The widget base supplies whatever the text interfaces do not,
// and interface_cast() gives out the two text faces only while Answers() holds, so turning
// HandleRichEditMsg off leaves a plain widget to the screen reader.
class EditAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit EditAccessible(TWPCustomRtfEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    // The static cast holds because the factory below creates this object for a TWPCustomRtfEdit
    // alone. The result is null once the widget is gone, which is what Answers() tests first.
    TWPCustomRtfEdit* Edit() const { return static_cast<TWPCustomRtfEdit*>(widget()); }
    bool Answers() const { return Edit() && Edit()->HandleRichEditMsg(); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (Answers()) {
            // The cast to the exact base must happen before the pointer becomes void*. With
            // multiple inheritance each base has its own address, and Qt casts the void* straight
            // back to the interface it asked for.
            if (t == QAccessible::TextInterface)
                return static_cast<QAccessibleTextInterface*>(this);
            if (t == QAccessible::EditableTextInterface)
                return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.multiLine = true;
        s.readOnly = Edit()->Readonly();
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value && Answers()) return Edit()->GetTextFast();
        return QAccessibleWidget::text(t);
    }

    // --- text ------------------------------------------------------------
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        // There is one selection at most, with index 0. For another index, or with nothing
        // selected, both offsets keep the 0 set above.
        if (selectionIndex != 0 || !Edit()->IsSelected()) return;
        int32_t s = 0, e = 0;
        Edit()->SelectionRange(s, e);
        *startOffset = s;
        *endOffset = e;
    }
    int selectionCount() const override { return Edit()->IsSelected() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) Edit()->HideSelection();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        Edit()->EMSetSel(startOffset, endOffset);
    }
    int cursorPosition() const override { return std::max(0, Edit()->CPPosition()); }
    void setCursorPosition(int position) override {
        Edit()->HideSelection();
        // A position outside the text is moved to its nearest end: with 10 positions, 25 becomes
        // 10 and -3 becomes 0.
        Edit()->SetCPPosition(std::clamp(position, 0, characterCount()));
    }
    QString text(int startOffset, int endOffset) const override {
        // This also keeps a -1 end from reaching PositionText(), where characterCount() uses it to
        // ask for the whole text.
        if (startOffset < 0 || endOffset < startOffset) return QString();
        return Edit()->PositionText(startOffset, endOffset);
    }
    int characterCount() const override { return int(Edit()->PositionText(0, -1).size()); }
    QRect characterRect(int offset) const override {
        TWPCustomRtfEdit* e = Edit();
        TWPRTFDataCursor* cur = e->TextCursor();
        if (!cur || !cur->RTFData()) return QRect();
        int32_t posinpar = 0;
        // The offset is split into a paragraph and a position inside it, since the layout is asked
        // in those terms. Without a text, a paragraph or a laid out place the rectangle stays
        // empty.
        TParagraph* par = cur->RTFData()->SetPosition(offset, posinpar);
        int32_t X = 0, Y = 0, W = 0, H = 0;
        if (!par || !e->GetCursorXYWH(X, Y, W, H, par, posinpar)) return QRect();
        const QPoint global = e->viewport()->mapToGlobal(QPoint(X, Y));
        // Qt expects screen coordinates here. The width is at least 1, so a position that takes no
        // width still has a rectangle that can be shown.
        return QRect(global, QSize(std::max(1, W), H));
    }
    int offsetAtPoint(const QPoint& point) const override {
        TWPCustomRtfEdit* e = Edit();
        const QPoint local = e->viewport()->mapFromGlobal(point);
        TParagraph* par = nullptr;
        int32_t posinpar = 0;
        // The reverse of characterRect(): from screen to viewport, then to paragraph and position,
        // then to one offset. A point that meets no line gives -1.
        if (!e->GetLineFromXY(local.x(), local.y(), par, posinpar) || !par) return -1;
        TWPRTFDataCursor* cur = e->TextCursor();
        return cur && cur->RTFData() ? cur->RTFData()->GetPosition(par, posinpar) : -1;
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        (void)endIndex;
        TWPRTFDataCursor* cur = Edit()->TextCursor();
        if (!cur || !cur->RTFData()) return;
        int32_t posinpar = 0;
        if (TParagraph* par = cur->RTFData()->SetPosition(startIndex, posinpar))
            Edit()->ScrollLinePos(par, posinpar, true);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        // No attributes are reported, and the range stays empty at the offset asked for.
        return QString();
    }

    // --- editing -----------------------------------------------------------
    void deleteText(int startOffset, int endOffset) override {
        // Changing() is asked before the selection is touched, so a refused edit leaves the user's
        // selection as it was. An empty or reversed range ends even earlier, before a change is
        // announced.
        if (endOffset <= startOffset || !Edit()->Changing()) return;
        Edit()->EMSetSel(startOffset, endOffset);
        Edit()->DeleteSelectionForInput();
        Edit()->ChangeApplied();
        Edit()->DelayedReformat();
    }
    void insertText(int offset, const QString& text) override {
        if (!Edit()->Changing()) return;
        // An empty selection at the offset makes the dictation path insert there without replacing
        // text.
        Edit()->EMSetSel(offset, offset);
        Edit()->DictationInsert(text);
        Edit()->ChangeApplied();
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (!Edit()->Changing()) return;
        Edit()->EMSetSel(startOffset, endOffset);
        Edit()->DictationInsert(text);
        Edit()->ChangeApplied();
    }
};

QAccessibleInterface* EditAccessibleFactory(const QString& key, QObject* object) {
    (void)key;
    // The test goes by type and not by the class name in key, so derived editors are served too. A
    // null result lets Qt try its other factories.
    auto* edit = dynamic_cast<TWPCustomRtfEdit*>(object);
    return edit ? new EditAccessible(edit) : nullptr;
}

} // namespace

void WPInstallEditAccessibleFactory() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&EditAccessibleFactory);
}

void TWPCustomRtfEdit::SetHandleRichEditMsg(bool value) {
    if (value == FHandleRichEditMsg) return;
    // The flag must be set before the event goes out, because a reader that asks again reaches
    // Answers(), which depends on it.
    FHandleRichEditMsg = value;
    // Screen readers ask again what the editor offers.
    if (QAccessible::isActive()) {
        QAccessibleEvent ev(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&ev);
    }
}

void TWPCustomRtfEdit::AccessibleCursorMoved() {
    if (!FHandleRichEditMsg || !QAccessible::isActive()) return;
    // Negative positions are reported as 0, as in cursorPosition(), so event and query agree.
    QAccessibleTextCursorEvent ev(this, std::max(0, CPPosition()));
    QAccessible::updateAccessibility(&ev);
}

} // namespace verbora
