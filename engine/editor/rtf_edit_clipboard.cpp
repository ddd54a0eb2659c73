// Copy, cut and paste of the editor window through the system clipboard.
// Copy offers the selection (or the whole document) in every format a
// writer is registered for: the native format, RTF, HTML (when asked for)
// and plain text, or under the internal-only security mode just the
// enciphered native format. Paste takes the best format offered in a fixed
// order, loads it at the cursor through the readers as one undo step and
// falls back to a picture.
#include "engine/editor/rtf_edit.h"

#include "engine/document/block_contents.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_calc.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/object_manager.h"
#include "engine/document/reader_writer_base.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/document/text_reader.h"
#include "engine/document/wp_object_factory.h"
#include "engine/editor/clipboard_formats.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/codepage.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <memory>

namespace verbora {

namespace {

constexpr char kRTF[] = "RTF";
constexpr char kHTML[] = "HTML";
constexpr char kANSI[] = "ANSI";
constexpr char kUnicode[] = "UNICODE";
// 8-bit text as other programs may still offer it; copy and paste use the
// UTF-8 text/plain.
constexpr char kMimePlainTextAnsi[] = "text/plain;charset=windows-1252";

// Switches copy and paste add to the format names.
constexpr char kNoImages[] = "-noimages,";
constexpr char kNoProtectedAttr[] = "-noafsProtected,";
constexpr char kAlwaysEmbed[] = "-alwaysembed,";
constexpr char kWaitForFragment[] = "-WaitForFragment,";
constexpr char kNoVariables[] = "-novariables,";
constexpr char kNoMergeFields[] = "-nomergefields,";
constexpr char kDontNestTable[] = "-dontnesttable,";
constexpr char kIgnoreFonts[] = "-ignorefonts,";
constexpr char kIgnoreFontSize[] = "-ignorefontsize,";
constexpr char kClipboardOperation[] = "-clipboardoperation,";
constexpr char kInheritParAttr[] = "-inheritparattr,";
constexpr char kUTF8[] = "-UTF8,";
// HTML goes onto the clipboard as UTF-8.
constexpr char kHTMLUtf8[] = "-utf8,";

// The HTML reader's option loIgnoreTextOutsideOfBodyTag (a bit of the
// engine's HTML load options).
constexpr uint32_t kHTMLIgnoreTextOutsideOfBodyTag = 1u << 9;

// "VERBORA_X_Styles": three parts separated by character 1; "##" leaves a
// part out.
constexpr char kStylesSeparator = '\x01';
constexpr char kStylesLeftOut[] = "##";

// The native reader's content test looks at this many bytes.
constexpr int kContentTestSize = 500;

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

const TVerboraReaderWriterClass* ReaderFor(const char* name) {
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    if (!env) return nullptr;
    for (const TVerboraReaderWriterClass* c : env->ReaderList())
        if (c->DoAcceptsFormatName(QString::fromLatin1(name))) return c;
    return nullptr;
}

bool HasSecurity(const TWPCustomRtfEdit* e, TWPSecurityMode mode) {
    return HasSecurityMode(e->SecurityOptions, mode);
}

// The bytes before the first zero byte.
QByteArray UpToZero(const QByteArray& data) {
    const qsizetype z = data.indexOf('\0');
    return z < 0 ? data : data.left(z);
}

// Characters after which (or before which) a pasted text needs no blank of
// its own; characters above U+00A7 never count.
bool IsSeparatorAtCursor(char16_t c) {
    if (c > 0xA7) return false;
    switch (c) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
    case 13:
    case 0x20:
    case u'!':
    case u'(':
    case u')':
    case u'.':
    case u'/':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'\\':
    case 0xA0:
        return true;
    default:
        return false;
    }
}

bool IsSeparatorAfterPaste(char16_t c) {
    if (c > 0xA7) return false;
    switch (c) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
    case 13:
    case 0x20:
    case u'(':
    case u')':
    case u':':
    case u'<':
    case u'>':
    case 0xA0:
        return true;
    default:
        return false;
    }
}

// text/html of other programs: UTF-8, or UTF-16 when it starts with a
// byte-order mark; the reader is given UTF-8.
QByteArray HTMLAsUtf8(const QByteArray& data) {
    if (data.size() >= 2 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xFE) {
        const qsizetype units = (data.size() - 2) / 2;
        QString text(units, Qt::Uninitialized);
        for (qsizetype i = 0; i < units; ++i)
            text[i] = QChar(char16_t(uchar(data[2 + 2 * i]) | (uchar(data[3 + 2 * i]) << 8)));
        return UpToZero(text.toUtf8());
    }
    if (data.size() >= 2 && uchar(data[0]) == 0xFE && uchar(data[1]) == 0xFF) {
        const qsizetype units = (data.size() - 2) / 2;
        QString text(units, Qt::Uninitialized);
        for (qsizetype i = 0; i < units; ++i)
            text[i] = QChar(char16_t((uchar(data[2 + 2 * i]) << 8) | uchar(data[3 + 2 * i])));
        return UpToZero(text.toUtf8());
    }
    return UpToZero(data);
}

// The UTF-16 text of what the "UNICODE" writer wrote.
QString FromUnicodeWriter(const QByteArray& bytes) {
    qsizetype start = 0;
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) start = 2;
    const qsizetype units = (bytes.size() - start) / 2;
    QString text(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i)
        text[i] =
            QChar(char16_t(uchar(bytes[start + 2 * i]) | (uchar(bytes[start + 2 * i + 1]) << 8)));
    return text;
}

// What the "UNICODE" reader reads: UTF-16 units, low byte first.
// Line ends become CR LF, which the reader takes as paragraph ends.
QByteArray ToUnicodeReader(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Text typed in when no text reader is registered: line ends become
// paragraph ends and the characters that would act as keys are dropped.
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

QString TWPCustomRtfEdit::ClipbrdFormatName(const QString& MimeType) {
    if (MimeType == QLatin1String(kClipboardFormats[4].MimeType) ||
        MimeType == QLatin1String(kMimeRichTextAlternative))
        return QString::fromLatin1(kRTF);
    if (MimeType == QLatin1String(kClipboardFormats[0].MimeType))
        return QString::fromLatin1(WPNativeFormatName);
    if (MimeType == QLatin1String(kClipboardFormats[3].MimeType)) return QString::fromLatin1(kHTML);
    if (MimeType == QLatin1String(kMimePlainText)) return QString::fromLatin1(kUnicode);
    if (MimeType == QLatin1String(kMimePlainTextAnsi)) return QString::fromLatin1(kANSI);
    return QString();
}

void TWPCustomRtfEdit::DeleteSelectionForInput() {
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    // Deleting as a typed key does: with undo, protection and the layout
    // requests of typing.
    if (cur && cur->IsSelected()) FMemo->InputString(QString(QChar(char16_t(127))), true, 0);
}

// ---------------------------------------------------------------------------
// Copy and cut
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::CopyToClipboard(bool CompleteText) {
    if (HasSecurity(this, wpSecDontAllowCopy)) return;
    if (!FMemo || !FMemo->HasData()) return;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    // Nothing to copy: no question to the host, only the after event and
    // the edit-state refresh.
    const bool nothing = !CompleteText && !(cur && cur->IsSelected());
    if (!nothing) {
        bool doIt = true;
        if (FInCutToClipboard && BeforeCutText) {
            BeforeCutText(this, doIt);
        } else {
            if (FClipboardOptions.contains(wpcoDontCopyProtectedText) && cur &&
                cur->IsSelectionProtected())
                return;
            if (BeforeCopyText) BeforeCopyText(this, doIt);
        }
        if (!doIt) return;
    }

    struct Finish {
        TWPCustomRtfEdit* e;
        bool refreshState = true;
        ~Finish() {
            if (e->AfterCopyToClipboard) e->AfterCopyToClipboard(e, e->FInCutToClipboard);
            if (refreshState) e->StartUpdate(WPUPD_Selection, 0);
        }
    } finish{this};
    ClipboardOperation op(FMemo.get());
    if (nothing) return;
    QClipboard* cb = SystemClipboard();
    if (!cb) return;

    QString switches = TextSaveFormatClipboard;
    if (FClipboardOptions.contains(wpcoDontPasteGraphics)) switches += QLatin1String(kNoImages);
    if (FClipboardOptions.contains(wpcoDontCopyProtectedAttribute))
        switches += QLatin1String(kNoProtectedAttr);
    if (FClipboardOptions.contains(wpcoAlwaysCopyImagesEmbedded))
        switches += QLatin1String(kAlwaysEmbed);

    // The bytes of one writer, empty when no writer takes the name.
    const auto write = [&](const char* name, const QString& extra = QString()) -> QByteArray {
        if (!FMemo->GetWriterClass(QString::fromLatin1(name))) return QByteArray();
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        const QString format = QString::fromLatin1(name) + switches + extra;
        const bool ok = CompleteText ? FMemo->SaveToStream(&out, format)
                                     : FMemo->SaveSelectionToStream(&out, format);
        return ok ? bytes : QByteArray();
    };

    auto data = std::make_unique<QMimeData>();
    if (HasSecurity(this, wpSecOnlyInternalClipboard)) {
        // Only this run of the program can read it back: the native format
        // enciphered with the key drawn at start-up.
        QByteArray native = write(WPNativeFormatName);
        if (!native.isEmpty()) native.append(4, '\0');
        if (native.size() > 4) {
            ScrambleClipboardData(reinterpret_cast<uint8_t*>(native.data()), native.size());
            QByteArray block(4, '\0');
            const uint32_t n = uint32_t(native.size());
            for (int i = 0; i < 4; ++i)
                block[i] = char((n >> (8 * i)) & 0xFF);
            block += native;
            data->setData(FFormatVUVSec, block);
        }
        cb->setMimeData(data.release());
        finish.refreshState = false;
        return;
    }

    const QByteArray html = FClipboardOptions.contains(wpcoAlsoCopyHTML)
                                ? write(kHTML, QString::fromLatin1(kHTMLUtf8))
                                : QByteArray();
    const QByteArray rtf = FClipboardOptions.contains(wpcoDontCopyRTF) ? QByteArray() : write(kRTF);
    QString text;
    if (!FClipboardOptions.contains(wpcoDontCopyUNICODE))
        text = FromUnicodeWriter(write(kUnicode));
    else if (!FClipboardOptions.contains(wpcoDontCopyANSI))
        text = kesto::platform::FromCp1252(write(kANSI));
    const bool textWriters = FMemo->GetWriterClass(QString::fromLatin1(kUnicode)) ||
                             FMemo->GetWriterClass(QString::fromLatin1(kANSI));
    if (!textWriters && !(FClipboardOptions.contains(wpcoDontCopyUNICODE) &&
                          FClipboardOptions.contains(wpcoDontCopyANSI))) {
        // Without the text writers the editor's own plain text.
        if (CompleteText) {
            TWPRTFDataBlock* shown =
                FMemo->DisplayedText() ? FMemo->DisplayedText() : FMemo->Body();
            QStringList pars;
            for (TParagraph* p = shown ? shown->FirstPar() : nullptr; p; p = p->globalnext())
                if (!p->ChildPar()) pars << p->Text();
            text = pars.join(QLatin1Char('\n'));
        } else {
            text = cur->GetSelTextW();
        }
    }
    const QByteArray native =
        FClipboardOptions.contains(wpcoDontCopyVERBORA) ? QByteArray() : write(WPNativeFormatName);
    // Four bytes or less hold no text worth offering.
    if (native.size() > 4) data->setData(FFormatVUV, native);
    if (rtf.size() > 4) data->setData(FFormatRTF, rtf);
    if (html.size() > 4) data->setData(FFormatHTM, html);
    // Line ends of text/plain are line feeds here.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (!text.isEmpty()) data->setData(QString::fromLatin1(kMimePlainText), text.toUtf8());
    cb->setMimeData(data.release());
}

void TWPCustomRtfEdit::CutToClipboard() {
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur) return;
    if (FClipboardOptions.contains(wpcoDontCopyProtectedText) && cur->IsSelectionProtected())
        return;
    bool doIt = true;
    if (BeforeCutText) BeforeCutText(this, doIt);
    if (!doIt) return;
    struct CutFlag {
        bool& flag;
        explicit CutFlag(bool& f) : flag(f) { flag = true; }
        ~CutFlag() { flag = false; }
    } cutting(FInCutToClipboard);
    CopyToClipboard(false);
    ClearSelection(false, false);
}

// ---------------------------------------------------------------------------
// Paste
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::PasteFromClipboard(TWPPasteTextMode Mode) {
    struct ResetMode {
        TWPPasteTextMode& mode;
        ~ResetMode() { mode = wpPasteStandard; }
    } resetMode{FPasteMode};
    if (HasSecurity(this, wpSecDontAllowPaste) || KeyInLock()) return false;
    if (!FMemo || !FMemo->HasData()) return false;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    if (!cur || !cur->active_paragraph) return false;
    if (FClipboardOptions.contains(wpcoDontPasteWhenTextIsSelected) && cur->IsSelected())
        return false;
    if (!Changing()) return false;
    if (EditOptions().contains(wpNoEditOutsideTable) && !cur->active_paragraph->IsCell())
        return false;
    {
        // The text goes in where the selection starts (else at the cursor).
        TParagraph* at = cur->active_paragraph;
        int32_t pos = cur->active_posinpar;
        if (cur->IsSelected()) {
            TParagraph* endPar = nullptr;
            int32_t endPos = 0;
            GetSelStartEnd(at, pos, endPar, endPos);
        }
        if (at && FMemo->IsProtected(at, pos, false).contains(wpNoInsertChar)) return false;
    }
    QClipboard* cb = SystemClipboard();
    const QMimeData* data = cb ? cb->mimeData() : nullptr;
    if (!data) return false;

    QString switches = TextLoadFormatClipboard + QLatin1String(kWaitForFragment);
    if (FClipboardOptions.contains(wpcoDontPasteGraphics)) switches += QLatin1String(kNoImages);
    if (!FClipboardOptions.contains(wpcoAlsoPasteRTFVariables))
        switches += QLatin1String(kNoVariables);
    if (FieldAtCP(true)) {
        const TWPEditOptionsEx2 ex2 = FMemo->EditOptionsEx2();
        if (ex2.contains(wpDontAllowDragImagesInFields)) switches += QLatin1String(kNoImages);
        if (!ex2.contains(wpEnableDragFieldsInFields)) switches += QLatin1String(kNoMergeFields);
    }
    if (!FClipboardOptions.contains(wpcoPasteAsNestedTable))
        switches += QLatin1String(kDontNestTable);
    if (FClipboardOptions.contains(wpcoDontPasteFonts)) switches += QLatin1String(kIgnoreFonts);
    if (FClipboardOptions.contains(wpcoDontPasteFontSizes))
        switches += QLatin1String(kIgnoreFontSize);
    switches += QLatin1String(kClipboardOperation);

    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    ClipboardOperation op(FMemo.get());
    // One paste is one undo step, also when a reader throws.
    struct UndoStep {
        TWPCustomRtfEdit* e;
        TWPRTFDataCollectionBase* doc;
        ~UndoStep() {
            doc->EndUndolevel();
            doc->NewUndolevel();
            e->ReformatAll(false, false);
            e->UpdateEditBox();
            e->Repaint();
        }
    } undo{this, doc};
    doc->NewUndolevel();
    doc->StartUndolevel();
    FPasteMode = Mode;

    const TWPClipboardOptions& o = FClipboardOptions;
    bool loaded = false;
    // A text format taken (the native, RTF, HTML or plain text) or text of
    // the enciphered format: no picture then.
    bool textChosen = false;
    QByteArray chosen;
    QString format;

    if (data->hasFormat(FFormatVUVStyle)) {
        PasteClipboardStyles(UpToZero(data->data(FFormatVUVStyle)));
    } else if (!o.contains(wpcoDontPasteVRB) && data->hasFormat(FFormatVUVSec) &&
               ReaderFor(WPNativeFormatName)) {
        const QByteArray block = data->data(FFormatVUVSec);
        // The stated count must fit the block; nothing outside it is read.
        if (block.size() >= 4) {
            uint32_t n = 0;
            for (int i = 0; i < 4; ++i)
                n |= uint32_t(uchar(block[i])) << (8 * i);
            if (n > 0 && qint64(n) <= qint64(block.size()) - 4) {
                QByteArray plain = block.mid(4, qsizetype(n));
                ScrambleClipboardData(reinterpret_cast<uint8_t*>(plain.data()), plain.size());
                // Data another run of the program enciphered with its own
                // key comes out as noise: paste it only when it reads as
                // the native format.
                if (ReaderFor(WPNativeFormatName)
                        ->DoAcceptsContents(plain.left(kContentTestSize))) {
                    chosen = UpToZero(plain);
                    format = QString::fromLatin1(WPNativeFormatName);
                }
            }
        }
    } else if (!o.contains(wpcoDontPasteVRB) && data->hasFormat(FFormatVUV) &&
               ReaderFor(WPNativeFormatName)) {
        chosen = UpToZero(data->data(FFormatVUV));
        format = QString::fromLatin1(WPNativeFormatName);
    } else {
        const bool hasRTF = data->hasFormat(FFormatRTF) ||
                            data->hasFormat(QString::fromLatin1(kMimeRichTextAlternative));
        const bool hasHTML = data->hasFormat(FFormatHTM);
        const bool htmlFirst = !hasRTF || o.contains(wpcoPasteHTMLWhenAvailable);
        if (ReaderFor(kHTML) && hasHTML && htmlFirst && !o.contains(wpcoDontPasteHTML)) {
            chosen = HTMLAsUtf8(data->data(FFormatHTM));
            // Spans are read as the font they set: a browser puts a web
            // page's colours and weights into their style.
            format = QString::fromLatin1(kHTML) + QLatin1String(kUTF8);
        } else if (!o.contains(wpcoDontPasteRTF) && hasRTF && ReaderFor(kRTF)) {
            chosen = data->hasFormat(FFormatRTF)
                         ? data->data(FFormatRTF)
                         : data->data(QString::fromLatin1(kMimeRichTextAlternative));
            format = QString::fromLatin1(kRTF);
        } else if (data->hasFormat(QString::fromLatin1(kMimePlainText))) {
            const QByteArray utf8 = UpToZero(data->data(QString::fromLatin1(kMimePlainText)));
            const QString inherit = o.contains(wpcoPastedANSIDoesNotInheritParAttr)
                                        ? QString()
                                        : QString::fromLatin1(kInheritParAttr);
            if (!o.contains(wpcoDontPasteUNICODE) && ReaderFor(kUnicode)) {
                chosen = ToUnicodeReader(QString::fromUtf8(utf8));
                format = QString::fromLatin1(kUnicode) + inherit;
            } else if (!o.contains(wpcoDontPasteANSI) && ReaderFor(kANSI)) {
                chosen = utf8;
                format = QString::fromLatin1(kANSI) + QLatin1String(kHTMLUtf8) + inherit;
            } else if (!ReaderFor(kUnicode) && !ReaderFor(kANSI) &&
                       !(o.contains(wpcoDontPasteUNICODE) && o.contains(wpcoDontPasteANSI))) {
                // Without the text readers the text is typed in.
                textChosen = true;
                cur->_SectionIsProtected = false;
                DeleteSelectionForInput();
                // Protected text keeps the selection; nothing goes over it.
                const QString typed = AsTypedText(QString::fromUtf8(utf8));
                if (!cur->_SectionIsProtected && !typed.isEmpty()) {
                    loaded = FMemo->InputString(typed, true, 0);
                    if (loaded) ChangeApplied();
                }
            }
        }
    }
    if (!format.isEmpty() && !chosen.isEmpty()) {
        // The format name first, then its own words and the switches.
        const qsizetype dash = format.indexOf(QLatin1Char('-'));
        const QString name = dash < 0 ? format : format.left(dash);
        const QString words = dash < 0 ? QString() : format.mid(dash);
        loaded = LoadClipboardData(chosen, name + words + switches, Mode);
        textChosen = true;
    }
    if (!textChosen && !o.contains(wpcoDontPasteGraphics) && data->hasImage())
        loaded = PasteClipboardImage(qvariant_cast<QImage>(data->imageData())) || loaded;
    return loaded;
}

bool TWPCustomRtfEdit::LoadClipboardData(const QByteArray& bytes, const QString& format,
                                         TWPPasteTextMode Mode) {
    TWPRTFDataCursor* cur = FMemo->Cursor();
    ClearSelection(false, false);
    TParagraph* par = cur->active_paragraph;
    if (!par) return false;
    const bool mayNeedBlank = !FClipboardOptions.contains(wpcoDontAutoAppendSpace) &&
                              !IsSeparatorAtCursor(cur->active_posinpar < par->CharCount
                                                       ? par->CharItem[size_t(cur->active_posinpar)]
                                                       : char16_t(13));
    TParagraph* cursorPar = par;
    const uint32_t writing = cur->WritingTextAttr() ? cur->WritingTextAttr()->CharAttr() : 0;
    QString typed;
    // The embedded objects of the block that goes in.
    std::vector<TWPObject*> readerImages;
    const bool asInput = Mode == wpPasteAsInputString || Mode == wpPasteAsInputStringMultiLine;

    // The loaded block before it goes in: the paste mode's treatment, then
    // the host's say.
    const TWPRTFEngineBasis::TWPLoadedTextEvent treat =
        [&](TWPRTFDataCollectionBase* sender, QIODevice* stream, TWPCustomTextReader* reader,
            bool onlyBody, TWPRTFDataBlock*& block) {
            if (!block) return;
            if (asInput) {
                QStringList pars;
                for (TParagraph* p = block->FirstPar(); p; p = p->globalnext())
                    if (!p->ChildPar()) pars << p->Text();
                typed = pars.join(Mode == wpPasteAsInputString ? QStringLiteral(" ")
                                                               : QStringLiteral("\n"));
                block = nullptr;
                return;
            }
            if (Mode == wpPasteAsText || Mode == wpPasteSimplified)
                SimplifyPastedBlock(block, cursorPar, writing, Mode == wpPasteAsText);
            if (Mode != wpPasteOnlyImage && BeforePasteText)
                BeforePasteText(this, sender, cursorPar, stream, reader, onlyBody, block);
            if (block && BeforePasteImage)
                for (TParagraph* p = block->FirstPar(); p; p = p->Next())
                    for (int32_t i = 1; p->HasObjects() && i <= p->ObjectSlotCount(); ++i) {
                        const TWPTextObj* t = p->ObjectSlot(i);
                        TWPObject* o = t ? t->ObjRef() : nullptr;
                        if (o && t->ObjType() == wpobjImage &&
                            std::find(readerImages.begin(), readerImages.end(), o) ==
                                readerImages.end())
                            readerImages.push_back(o);
                    }
        };

    const uint32_t oldLoad = FMemo->LoadOptions(), oldHTML = FMemo->LoadHTMLOptions();
    struct RestoreOptions {
        TWPRTFEngineBasis* e;
        uint32_t load, html;
        ~RestoreOptions() {
            e->SetLoadOptions(load);
            e->SetLoadHTMLOptions(html);
        }
    } restore{FMemo.get(), oldLoad, oldHTML};
    FMemo->SetLoadHTMLOptions(oldHTML | kHTMLIgnoreTextOutsideOfBodyTag);
    // Text pasted into a document leaves the document's styles as they are:
    // a style of the same name in the pasted text ("Normal") does not
    // change the look of the text already there; the pasted text takes
    // the document's style of that name.
    uint32_t load = oldLoad;
    if (Mode != wpPasteCompleteDocument) load |= WPLoadOptionBit(loDontOverwriteExistingStyles);
    if (Mode == wpPasteAsText || Mode == wpPasteSimplified)
        load |= WPLoadOptionBit(loIgnoreStylesheet) | WPLoadOptionBit(loIgnoreUnknownStyles);
    FMemo->SetLoadOptions(load);
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    const bool insert =
        !FClipboardOptions.contains(wpcoDoNotUseInsertMode) && Mode != wpPasteCompleteDocument;
    bool ok = FMemo->LoadFromStream(&in, insert, format, false, nullptr, treat);
    if (asInput) ok = !typed.isEmpty() && InputStringW(typed);
    if (!ok) return false;
    if (!asInput && !readerImages.empty() && BeforePasteImage) OfferPastedImages(readerImages);

    // What is typed next, the blank below too, takes the attributes of the
    // text at the caret, not those of where the paste began (a heading
    // pasted into a new document's empty line).
    cur->GetCharAttr(tsIgnore);
    StartUpdate(WPUPD_Attributes, 0);
    par = cur->active_paragraph;
    if (mayNeedBlank && par && cur->active_posinpar > 0 && cur->active_posinpar <= par->CharCount &&
        !IsSeparatorAfterPaste(par->CharItem[size_t(cur->active_posinpar - 1)]))
        FMemo->InputString(QStringLiteral(" "), true, 0);
    ChangeApplied();
    return true;
}

void TWPCustomRtfEdit::OfferPastedImages(const std::vector<TWPObject*>& images) {
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TParagraph* at = cur->active_paragraph;
    TWPRTFDataBlock* block = at ? at->RTFDataBlock() : nullptr;
    if (!block) return;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    // The text objects that show the pictures, wherever the insertion put
    // them (a table may have gone in before the cursor's row).
    std::vector<std::pair<TWPObject*, TWPTextObj*>> users;
    for (TParagraph* p = block->FirstPar(); p; p = p->Next())
        for (int32_t i = 1; p->HasObjects() && i <= p->ObjectSlotCount(); ++i)
            if (TWPTextObj* t = p->ObjectSlot(i);
                t && t->ObjRef() &&
                std::find(images.begin(), images.end(), t->ObjRef()) != images.end())
                users.emplace_back(t->ObjRef(), t);
    bool dropped = false;
    for (TWPObject* old : images) {
        std::vector<TWPTextObj*> shown;
        for (const auto& [o, t] : users)
            if (o == old) shown.push_back(t);
        // BeforePasteText may have dropped the picture.
        if (shown.empty()) continue;
        // The handler gets the object to keep, change, replace or free: it
        // leaves the document's list meanwhile.
        if (TWPReferencedObjectOwner* owner = old->OwnedBy()) {
            owner->RemoveReferencedObject(old);
            old->SetOwnedBy(nullptr);
        }
        std::unique_ptr<TWPObject> offered(old);
        const auto place = [&] {
            TWPObject* result = offered.release();
            for (TWPTextObj* t : shown) {
                // The old object may be gone: never read through it again.
                t->SetObjRef(nullptr);
                if (result) {
                    t->SetObjRef(result);
                    continue;
                }
                TParagraph* p = t->ParentPar();
                const int32_t pos = p ? p->PositionOfObject(t) : -1;
                if (pos < 0) continue;
                p->DeleteChar(pos);
                if (cur->active_paragraph == p && cur->active_posinpar > pos)
                    --cur->active_posinpar;
                dropped = true;
            }
        };
        try {
            BeforePasteImage(this, doc, offered);
        } catch (...) {
            place();
            throw;
        }
        place();
    }
    if (dropped) ReformatAll(true, false);
}

void TWPCustomRtfEdit::SimplifyPastedBlock(TWPRTFDataBlock* block, TParagraph* cursorPar,
                                           uint32_t writing, bool asText) {
    TWPRTFProps* props = FMemo->RTFData()->RTFProps();
    TWPAttrCache* cache = props ? props->Attributes() : nullptr;
    for (TParagraph* p = block->FirstPar(); p; p = p->globalnext()) {
        for (int32_t i = p->CharCount - 1; i >= 0; --i) {
            if (!p->IsCharObject(i)) continue;
            TWPTextObj* obj = p->GetObjectRef(i);
            if (asText || !obj || obj->ObjType() != wpobjImage) p->DeleteChar(i);
        }
        for (int32_t i = 0; i < p->CharCount; ++i) {
            uint32_t own = p->CharAttr[size_t(i)];
            uint32_t value = writing;
            if (!asText && cache) {
                // The writing attributes and the character's own font styles.
                TWPCharAttr src, dest;
                if (cache->GetCharAttr(own & 0xFFFFFF, src) && cache->GetCharAttr(writing, dest)) {
                    const int32_t styles =
                        src.Value(WPAT_CharStyleON) & src.Value(WPAT_CharStyleMask);
                    if (styles) {
                        dest.SetCode(WPAT_CharStyleMask, dest.Value(WPAT_CharStyleMask) | styles);
                        dest.SetCode(WPAT_CharStyleON, dest.Value(WPAT_CharStyleON) | styles);
                        value = uint32_t(cache->GetIndex(dest));
                    }
                }
            }
            p->CharAttr[size_t(i)] = (own & 0xFF000000u) | (value & 0xFFFFFFu);
        }
        if (p->ParagraphType() == wpIsSTDPar || p->ParagraphType() == wpIsHTML_DIV) {
            if (asText && cursorPar) {
                p->ADelAllFromTo(0, 94);
                p->ACopy(cursorPar, 0, 94);
                p->SetStyle(cursorPar->Style());
            } else if (!asText) {
                p->SetStyle(int32_t(0));
            }
        }
        p->prop.insert(paprMustInit);
    }
}

void TWPCustomRtfEdit::PasteClipboardStyles(const QByteArray& text) {
    const QList<QByteArray> parts = text.split(kStylesSeparator);
    const auto part = [&](int i) -> QByteArray {
        if (i >= parts.size()) return QByteArray();
        return parts[i] == kStylesLeftOut ? QByteArray() : parts[i];
    };
    const QByteArray parAttr = part(0), charAttr = part(1), style = part(2);
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    if (cur->IsSelected()) {
        if (!parAttr.isEmpty()) {
            int32_t spos = 0, epos = 0;
            TParagraph* first = cur->GetBlockStart(spos);
            TParagraph* last = cur->GetBlockEnd(epos);
            for (TParagraph* p = first; p; p = p == last ? nullptr : p->globalnext()) {
                doc->UndoBufferSaveTo(p, wpuUpdateAttr, wputChangeAttributes);
                p->ASetWPSS(parAttr, true);
                p->prop.insert(paprMustInit);
            }
        }
        if (!charAttr.isEmpty()) cur->SelectedTextAttr()->ASetWPSS(charAttr, true);
    } else {
        if (!parAttr.isEmpty() && cur->active_paragraph) {
            doc->UndoBufferSaveTo(cur->active_paragraph, wpuUpdateAttr, wputChangeAttributes);
            cur->active_paragraph->ASetWPSS(parAttr, true);
            cur->active_paragraph->prop.insert(paprMustInit);
        }
        if (!charAttr.isEmpty()) cur->WritingTextAttr()->ASetWPSS(charAttr, true);
    }
    if (!style.isEmpty()) SetActiveStyleName(kesto::platform::FromCp1252(style));
    ReformatAll(true, true);
}

bool TWPCustomRtfEdit::PasteClipboardImage(const QImage& image) {
    if (image.isNull()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    std::unique_ptr<TWPObject> obj;
    try {
        obj = CreateObjectForGraphic(doc, image);
    } catch (...) {
        // A picture that cannot be converted is left out.
        return false;
    }
    if (!obj) return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ppi = screen ? screen->logicalDotsPerInch() : 96.0;
    const double w = image.width() * 1440.0 / ppi, h = image.height() * 1440.0 / ppi;
    TTextHeader* header = doc->Header();
    const double textW = header->PageWidth() - header->LeftMargin() - header->RightMargin();
    const double textH = header->PageHeight() - header->TopMargin() - header->BottomMargin();
    int32_t wTW = 0, hTW = 0;
    if ((textW > 0 && w > textW) || (textH > 0 && h > textH)) {
        const double ratio = std::min(textW > 0 ? textW / w : 1.0, textH > 0 ? textH / h : 1.0);
        wTW = int32_t(w * ratio);
        hTW = int32_t(h * ratio);
    }
    obj->SetWidthTW(wTW);
    obj->SetHeightTW(hTW);
    if (BeforePasteImage) BeforePasteImage(this, doc, obj);
    if (!obj) return false;
    TWPObjectEnv* objects = TextObjects();
    if (!objects) return false;
    const int32_t ow = obj->WidthTW(), oh = obj->HeightTW();
    TWPTextObj* placed = objects->Insert(std::move(obj), ow, oh);
    if (!placed) return false;
    if (AfterPasteImage) AfterPasteImage(this, doc, placed);
    ChangeApplied();
    return true;
}

} // namespace verbora
