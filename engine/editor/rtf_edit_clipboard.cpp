// Copy, cut and paste of the editor window through the system clipboard:
// the selection goes out in the native format (when its writer is there)
// and as plain text; pasting takes the native format when a reader can
// load it, else the plain text, typed in at the cursor.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/editor/clipboard_formats.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace verbora {

namespace {

constexpr char kNativeFormatName[] = "VERBORA";

QClipboard* SystemClipboard() {
    return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}

// Marks the engine as working for the clipboard (its load and save options
// are then left out) for a scope.
class ClipboardOperation {
public:
    explicit ClipboardOperation(TWPRTFEngineBasis* e) : FEngine(e), FOld(e->_InClipboardOP) {
        FEngine->_InClipboardOP = true;
    }
    ~ClipboardOperation() { FEngine->_InClipboardOP = FOld; }
    ClipboardOperation(const ClipboardOperation&) = delete;
    ClipboardOperation& operator=(const ClipboardOperation&) = delete;

private:
    TWPRTFEngineBasis* FEngine;
    bool FOld;
};

// Text typed in from the clipboard: line ends become paragraph ends and
// the characters that would act as keys are dropped.
QString AsTypedText(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 8 || u == 12 || u == 127 || (u < 32 && u != 9 && u != 13)) continue;
        out.append(c);
    }
    return out;
}

} // namespace

void TWPCustomRtfEdit::DeleteSelectionForInput() {
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    // Deleting as a typed key does: with undo, protection and the layout
    // requests of typing.
    if (cur && cur->IsSelected()) FMemo->InputString(QString(QChar(char16_t(127))), true, 0);
}

void TWPCustomRtfEdit::CopyToClipboard(bool CompleteText) {
    if (!FMemo || !FMemo->HasData()) return;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    ClipboardOperation op(FMemo.get());
    if (!CompleteText && !(cur && cur->IsSelected())) {
        StartUpdate(WPUPD_Selection, 0);
        return;
    }
    QClipboard* cb = SystemClipboard();
    if (!cb) return;
    auto data = std::make_unique<QMimeData>();
    QByteArray native;
    {
        QBuffer out(&native);
        out.open(QIODevice::WriteOnly);
        const QString name = QString::fromLatin1(kNativeFormatName);
        const bool ok = CompleteText ? FMemo->SaveToStream(&out, name)
                                     : FMemo->SaveSelectionToStream(&out, name);
        if (ok && !native.isEmpty()) data->setData(FFormatVUV, native);
    }
    QString text;
    if (CompleteText) {
        TWPRTFDataBlock* shown = FMemo->DisplayedText() ? FMemo->DisplayedText() : FMemo->Body();
        QStringList pars;
        for (TParagraph* p = shown ? shown->FirstPar() : nullptr; p; p = p->globalnext())
            if (!p->ChildPar()) pars << p->Text();
        text = pars.join(QLatin1String("\r\n"));
    } else {
        text = cur->GetSelTextW();
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1String("\r\n"));
    }
    data->setText(text);
    cb->setMimeData(data.release());
    StartUpdate(WPUPD_Selection, 0);
}

void TWPCustomRtfEdit::CutToClipboard() {
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || !cur->IsSelected()) return;
    CopyToClipboard(false);
    DeleteSelectionForInput();
    DelayedReformat();
}

bool TWPCustomRtfEdit::PasteFromClipboard(TWPPasteTextMode Mode) {
    (void)Mode;
    QClipboard* cb = SystemClipboard();
    if (!cb || !FMemo || !FMemo->HasData() || !Changing()) return false;
    const QMimeData* data = cb->mimeData();
    if (!data) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    ClipboardOperation op(FMemo.get());
    doc->NewUndolevel();
    bool loaded = false, refused = false;
    if (data->hasFormat(FFormatVUV)) {
        QByteArray bytes = data->data(FFormatVUV);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        FMemo->Cursor()->_SectionIsProtected = false;
        DeleteSelectionForInput();
        // Protected text keeps the selection; nothing is pasted over it.
        refused = FMemo->Cursor()->_SectionIsProtected;
        if (!refused)
            loaded = FMemo->LoadFromStream(&in, true, QString::fromLatin1(kNativeFormatName));
    }
    if (!loaded && !refused && data->hasText()) {
        const QString text = AsTypedText(data->text());
        loaded = !text.isEmpty() && FMemo->InputString(text, true, 0);
    }
    doc->NewUndolevel();
    if (loaded) ChangeApplied();
    DelayedReformat();
    return loaded;
}

} // namespace verbora
