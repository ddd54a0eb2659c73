// How the editor is tied to its document and format tables, the values set
// before a document exists (held here, moved into the first document once),
// and the accessors that do more than read a field: the active text, the
// modified flag, the text as a plain buffer, the object environment and
// the picture object made for a file.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_resources.h"
#include "engine/document/document_variables.h"
#include "engine/document/font_facade.h"
#include "engine/document/path_text.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/document/wp_object_factory.h"
#include "engine/editor/flag_scope.h"
#include "engine/editor/text_object_classes.h"
#include "engine/layout/image_codecs.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_object.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace verbora {

// ---------------------------------------------------------------------------
// Binding
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::SetRTFDataOrProps(TWPRTFDataCollectionBase* NewRTFData,
                                         TWPRTFProps* NewRTFProps) {
    FMemo->SetRTFDataOrProps(NewRTFData, NewRTFProps);
}

void TWPCustomRtfEdit::SetRTFData(TWPRTFDataCollectionBase* RTFData) {
    // The engine decides whether it takes the document; what it accepted is read back from
    // FForeignRTFData. A null document passes the test below and goes on, so the displayed text is
    // cleared.
    FMemo->SetRTFDataOrProps(RTFData, nullptr);
    // An engine that made its own document keeps it: the other document's
    // body must not be shown as if it were the engine's.
    if (RTFData && FMemo->FForeignRTFData != RTFData) return;
    // The engine's cursor serves this engine.
    if (FMemo->HasData())
        if (TWPRTFDataCursor* cur = FMemo->Cursor()) cur->SetRTFEngine(FMemo.get());
    // The body is looked up and not created here. If it is null, the engine displays nothing and
    // the cursor is left alone.
    TWPRTFDataBlock* body = RTFData ? RTFData->Get(wpIsBody, wpraOnAllPages, QString()) : nullptr;
    FMemo->SetDisplayedText(body);
    if (body)
        if (TWPRTFDataCursor* cur = FMemo->Cursor()) {
            cur->SetRTFData(body);
            // The cursor goes to the first paragraph only if it has none, so a cursor that already
            // stands in the text keeps its place.
            if (!cur->active_paragraph) cur->MoveTo(body->FirstPar(), 0, false, false);
        }
    // The preview shows the same document and body as this editor, so it has to be switched along
    // with it, or it would go on showing the previous text.
    if (FPreview && FPreview->FMemo) {
        FPreview->FMemo->SetRTFDataOrProps(RTFData, nullptr);
        FPreview->FMemo->SetDisplayedText(body);
        FPreview->Invalidate();
    }
    DelayedReformat();
}

void TWPCustomRtfEdit::RemoveRTFData() {
    FMemo->RemoveRTFData();
}

TWPRTFDataCollectionBase* TWPCustomRtfEdit::ViewRTFData() const {
    // A shown document that went away has signed off from the engine: the
    // remembered address is then only compared, never followed.
    return FViewRTFData && FMemo && FMemo->FForeignRTFData == FViewRTFData ? FViewRTFData : nullptr;
}

void TWPCustomRtfEdit::SetViewRTFData(TWPRTFDataCollectionBase* value) {
    // The second half covers a shown document that has gone away. ViewRTFData() then gives null
    // although FViewRTFData still holds the old address, and setting null must go on to clear that
    // address.
    if (value == ViewRTFData() && (value || !FViewRTFData)) return;
    // The engine lets go of its present document before the new one is handed over. With a null
    // value this is all that happens apart from the repaint.
    FMemo->RemoveRTFData();
    FViewRTFData = value;
    if (value) {
        FMemo->SetRTFDataOrProps(value, nullptr);
        FMemo->SetDisplayedText(value->Get(wpIsBody, wpraOnAllPages, QString()));
    }
    Invalidate();
}

void TWPCustomRtfEdit::SetWPRTFPropsComponent(TWPRTFProps* value) {
    FWPRTFPropsComponent = value;
    // A null value clears the field only. Detaching the engine from tables that are being removed
    // is the work of Notification().
    if (value) FMemo->SetRTFDataOrProps(nullptr, value);
}

void TWPCustomRtfEdit::Notification(const void* AComponent, int32_t Operation) {
    constexpr int32_t opRemove = 1;
    // The component is compared by address and never followed, since it may already be half
    // destroyed. The tests below are independent of each other, and each one drops a reference the
    // editor or its engine holds.
    if (Operation != opRemove || !AComponent) return;
    if (AComponent == FGraphicPopupMenu.data()) FGraphicPopupMenu = nullptr;
    if (FMemo && AComponent == FMemo->WPTextObjectClasses()) FMemo->SetWPTextObjectClasses(nullptr);
    if (AComponent == FPreview) FPreview = nullptr;
    if (AComponent == FWPRTFPropsComponent) {
        // The engine lets go of the tables; a document made on them goes
        // with them, since it cannot outlive its format tables.
        FMemo->SetRTFDataOrProps(nullptr, nullptr);
        if (FMemo->FForeignRTFEngineProps == FWPRTFPropsComponent)
            FMemo->FForeignRTFEngineProps = nullptr;
        if (FMemo->HasData() && FMemo->RTFData()->RTFProps() == FWPRTFPropsComponent)
            FMemo->RemoveRTFData();
        // Cleared last, because the comparisons above still need the address to recognise the
        // engine's reference and a document built on these tables.
        FWPRTFPropsComponent = nullptr;
    }
}

void TWPCustomRtfEdit::DoInitializeRTFDataObject() {
    // A component that was set takes precedence, and the event handler is then not asked.
    if (FWPRTFPropsComponent) {
        FMemo->SetRTFDataOrProps(nullptr, FWPRTFPropsComponent);
        return;
    }
    if (!OnInitializeRTFDataObject) return;
    // The handler may fill in a document, format tables or both. If both stay null the engine is
    // left as it is.
    TWPRTFDataCollectionBase* doc = nullptr;
    TWPRTFProps* props = nullptr;
    OnInitializeRTFDataObject(this, doc, props);
    if (doc || props) FMemo->SetRTFDataOrProps(doc, props);
}

void TWPCustomRtfEdit::DoInitializedRTFData() {
    if (!FMemo->HasData()) return;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    // The event comes on each call, ahead of the design values. A value the handler sets through
    // this editor on the first call still lands in the design fields, and the load below carries
    // it into the document.
    if (OnInitializedRTFData) OnInitializedRTFData(this, doc, doc->RTFProps());
    if (FIDEValueLoaded) return;
    LoadPropertiesFromDFM();
    doc->OnRequestStyle = OnRequestStyle;
    // The document calls the editor's Do methods and not the events themselves, so their own
    // behaviour applies even without a handler, such as the local file reading in
    // DoRequestHTTPImage(). The lambdas hold a bare this: the editor must exist whenever the
    // document calls them.
    doc->_InternOnRequestHTTPString = [this](TWPRTFDataCollectionBase* s, TWPCustomTextReader* r,
                                             const QString& path, const QString& url,
                                             QByteArray& text, bool& ok) {
        DoRequestHTTPString(s, r, path, url, text, ok);
    };
    doc->_InternOnRequestHTTPImage = [this](TWPRTFDataCollectionBase* s, TWPCustomTextReader* r,
                                            const QString& path, const QString& url,
                                            TWPTextObj* obj, bool& ok) {
        DoRequestHTTPImage(s, r, path, url, obj, ok);
    };
    doc->_InternOnPrepareImageforSaving =
        [this](TWPRTFDataCollectionBase* s, TWPCustomTextWriter* w, TWPTextObj* obj,
               bool& dontSave) { DoPrepareImageforSaving(s, w, obj, dontSave); };
    doc->_InternAfterImageSaving = [this](TWPRTFDataCollectionBase* s, TWPCustomTextWriter* w,
                                          TWPTextObj* obj) { DoAfterImageSaving(s, w, obj); };
    doc->SetWriteObjectMode(FIDEWriteObjectMode);
    // From here on LoadedDocument() yields the document, and the getters and setters below work on
    // it. The flag also keeps a later call from loading the design values again.
    FIDEValueLoaded = true;
}

void TWPCustomRtfEdit::LoadPropertiesFromDFM() {
    if (!FMemo->HasData()) return;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    // The flag is raised for the load alone; DoInitializedRTFData() sets it for good afterwards.
    // Without it LoadedDocument() would give null, and SetHeader() would find its source and
    // target to be the same design object and copy nothing.
    FlagScope loaded(FIDEValueLoaded, true);
    // With the flag up each setter writes into the document.
    SetHeader(FIDETextHeader.get());
    SetRTFVariables(FIDERTFVariables.get());
    SetPrintParameter(FIDEPrintParameter.get());
    // These values go straight to the document and not through the editor's own setters, which
    // would mark each paragraph and ask for a reformat when a value differs.
    doc->SetFormatOptions(FIDEFormatOptions);
    doc->SetFormatOptionsEx(FIDEFormatOptionsEx);
    doc->SetWriteObjectMode(FIDEWriteObjectMode);
    doc->SetFormatOptionsEx2(FIDEFormatOptionsEx2);
    doc->SetAsWebpage(FIDEAsWebpage);
}

// ---------------------------------------------------------------------------
// Design values
// ---------------------------------------------------------------------------

namespace {
// The switch between design time fields and document. A document that exists but has not received
// the design values yet counts as absent, so a value set in that phase goes into the fields and is
// carried over by the load.
TWPRTFDataCollectionBase* LoadedDocument(bool loaded, TWPRTFEnginePaint* memo) {
    return loaded && memo && memo->HasData() ? memo->RTFData() : nullptr;
}
} // namespace

// The object returned changes once the design values have moved into a document, so callers should
// ask again and not keep the pointer.
TTextHeader* TWPCustomRtfEdit::Header() const {
    if (TWPRTFDataCollectionBase* doc = LoadedDocument(FIDEValueLoaded, FMemo.get()))
        return doc->Header();
    return FIDETextHeader.get();
}

void TWPCustomRtfEdit::SetHeader(const TTextHeader* value) {
    TWPRTFDataCollectionBase* doc = LoadedDocument(FIDEValueLoaded, FMemo.get());
    if (doc && doc->Header() != value) doc->Header()->Assign(value);
    // The design copy is written while no document is loaded, and in design mode also beside the
    // document. At run time with a loaded document it keeps its earlier contents.
    if ((!doc || FDesignTime) && FIDETextHeader.get() != value) FIDETextHeader->Assign(value);
}

TWPRTFExtraDataCollection* TWPCustomRtfEdit::RTFVariables() const {
    if (TWPRTFDataCollectionBase* doc = LoadedDocument(FIDEValueLoaded, FMemo.get()))
        return doc->RTFVariables();
    return FIDERTFVariables.get();
}

void TWPCustomRtfEdit::SetRTFVariables(const TWPRTFExtraDataCollection* value) {
    if (!value) return;
    TWPRTFDataCollectionBase* doc = LoadedDocument(FIDEValueLoaded, FMemo.get());
    // One target is written, either the document's collection or the design one. Passing in the
    // target itself is harmless, since the test below skips the copy.
    TWPRTFExtraDataCollection* target = doc ? doc->RTFVariables() : FIDERTFVariables.get();
    if (target && target != value) target->Assign(*value);
}

TWPPrintParameter* TWPCustomRtfEdit::PrintParameter() const {
    if (TWPRTFDataCollectionBase* doc = LoadedDocument(FIDEValueLoaded, FMemo.get()))
        return doc->PrintParameter();
    return FIDEPrintParameter.get();
}

void TWPCustomRtfEdit::SetPrintParameter(const TWPPrintParameter* value) {
    if (!value) return;
    TWPRTFDataCollectionBase* doc = LoadedDocument(FIDEValueLoaded, FMemo.get());
    TWPPrintParameter* target = doc ? doc->PrintParameter() : FIDEPrintParameter.get();
    if (target && target != value) target->Assign(value);
}

// Unlike the header, these setters store the value in the design field every time and pass it on
// if a document is loaded. The getter prefers the document, so a change made there directly is
// seen although the field still has the old value.
#define KESTO_DESIGN_VALUE(Type, Name, Field)                                                      \
    Type TWPCustomRtfEdit::Name() const {                                                          \
        if (TWPRTFDataCollectionBase* doc = LoadedDocument(FIDEValueLoaded, FMemo.get()))          \
            return doc->Name();                                                                    \
        return Field;                                                                              \
    }                                                                                              \
    void TWPCustomRtfEdit::Set##Name(Type value) {                                                 \
        Field = value;                                                                             \
        if (TWPRTFDataCollectionBase* doc = LoadedDocument(FIDEValueLoaded, FMemo.get()))          \
            doc->Set##Name(value);                                                                 \
    }
KESTO_DESIGN_VALUE(TWPObjectWriteRTFModeGlobal, WriteObjectMode, FIDEWriteObjectMode)
#undef KESTO_DESIGN_VALUE

// The format options: a changed value makes every paragraph measure anew.
// Screen resolution or not changes how the document formats at all, so
// that change chooses the reformat mode again.
#define KESTO_FORMAT_VALUE(Type, Name, Field, ScreenResElement)                                    \
    Type TWPCustomRtfEdit::Name() const {                                                          \
        if (TWPRTFDataCollectionBase* doc = LoadedDocument(FIDEValueLoaded, FMemo.get()))          \
            return doc->Name();                                                                    \
        return Field;                                                                              \
    }                                                                                              \
    void TWPCustomRtfEdit::Set##Name(Type value) {                                                 \
        Field = value;                                                                             \
        TWPRTFDataCollectionBase* doc = LoadedDocument(FIDEValueLoaded, FMemo.get());              \
        if (!doc || doc->Name() == value) return;                                                  \
        const Type old = doc->Name();                                                              \
        doc->Set##Name(value);                                                                     \
        for (int i = 0; i < doc->Count(); ++i)                                                     \
            for (TParagraph* p = doc->Items(i)->FirstPar(); p; p = p->globalnext())                \
                p->prop.insert(paprMustInit);                                                      \
        if (ScreenResElement(old, value))                                                          \
            doc->UpdateReformatMode();                                                             \
        else                                                                                       \
            DelayedReformat();                                                                     \
    }
namespace {
// True only if this one option differs. Two sets that both contain it count as unchanged, whatever
// else differs between them.
bool ScreenResChanged(TWPFormatOptions a, TWPFormatOptions b) {
    return a.contains(wpfAlwaysFormatWithScreenRes) != b.contains(wpfAlwaysFormatWithScreenRes);
}
// Fills the macro's last argument for the option types that have no screen resolution element, so
// their changes always take the DelayedReformat() branch.
template <class T> bool NoScreenRes(T, T) {
    return false;
}
} // namespace
// Setting the value the document already has ends before a paragraph is marked. Toggling
// wpfAlwaysFormatWithScreenRes marks the paragraphs of all blocks and calls UpdateReformatMode();
// changing another option marks them too but calls DelayedReformat().
KESTO_FORMAT_VALUE(TWPFormatOptions, FormatOptions, FIDEFormatOptions, ScreenResChanged)
KESTO_FORMAT_VALUE(TWPFormatOptionsEx, FormatOptionsEx, FIDEFormatOptionsEx, NoScreenRes)
KESTO_FORMAT_VALUE(TWPFormatOptionsEx2, FormatOptionsEx2, FIDEFormatOptionsEx2, NoScreenRes)
#undef KESTO_FORMAT_VALUE

TWPWebPageFormat TWPCustomRtfEdit::AsWebpage() const {
    if (TWPRTFDataCollectionBase* doc = LoadedDocument(FIDEValueLoaded, FMemo.get()))
        return doc->AsWebpage();
    return FIDEAsWebpage;
}

void TWPCustomRtfEdit::SetAsWebpage(TWPWebPageFormat value) {
    // Written by hand because it fits neither macro: an unchanged value must not cause a reformat,
    // and a changed one reformats without marking the paragraphs paprMustInit.
    FIDEAsWebpage = value;
    TWPRTFDataCollectionBase* doc = LoadedDocument(FIDEValueLoaded, FMemo.get());
    if (!doc || doc->AsWebpage() == value) return;
    doc->SetAsWebpage(value);
    DelayedReformat();
}

// ---------------------------------------------------------------------------
// The active text
// ---------------------------------------------------------------------------

TWPRTFDataBlock* TWPCustomRtfEdit::GetActiveText() {
    if (!FMemo || !FMemo->HasData()) return nullptr;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    // The cursor's block wins over the displayed one. The two differ in page layouts, where the
    // cursor may stand in a header while the body is displayed.
    TWPRTFDataBlock* block = cur ? cur->RTFData() : nullptr;
    if (!block && FMemo->DisplayedText()) block = FMemo->DisplayedText();
    return block;
}

bool TWPCustomRtfEdit::AllowActiveText(TWPRTFDataBlock* value) {
    TWPRTFDataBlock* active = GetActiveText();
    // Staying in the same block is no move, so the handler is not asked.
    if (value == active) return true;
    // The option sets the starting answer only. The handler receives it and has the last word, so
    // it can permit a block the option refuses or refuse one that is allowed. A null block starts
    // out as allowed.
    bool allowed = !(FMemo->EditOptionsEx().contains(wpDisableEditOfNonBodyDataBlocks) && value &&
                     value->Kind() != wpIsBody);
    if (OnLeaveRTFDataBlock) OnLeaveRTFDataBlock(this, active, value, allowed);
    return allowed;
}

void TWPCustomRtfEdit::SetActiveText(TWPRTFDataBlock* value) {
    if (value == GetActiveText() || !AllowActiveText(value)) return;
    TWPRTFDataBlock* shown = FMemo->DisplayedText();
    const TWPLayoutMode layout = FMemo->LayoutMode();
    const bool pageLayout =
        layout == wplayFullLayout || layout == wpDualPageView || layout == wpThumbNailView;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    // Take a header block as the new value. In a page layout with the body displayed, only the
    // cursor moves into it and the pages stay. In another layout, or when a block other than the
    // body is displayed, the header replaces the displayed text.
    if (!shown || shown->Kind() != wpIsBody || !pageLayout) {
        // The block is shown by itself.
        FMemo->SetDisplayedText(value);
        if (cur) cur->SetRTFData(value);
        Invalidate();
    } else if (cur) {
        // The pages show every block: the cursor moves into it.
        cur->SetRTFData(value);
    }
}

TWPRTFDataBlock* TWPCustomRtfEdit::CursorOnText() {
    return FMemo->CursorOnText();
}

void TWPCustomRtfEdit::SetCursorOnText(TWPRTFDataBlock* value) {
    if (value) FMemo->SetCursorOnText(value);
}

TWPRTFDataBlock* TWPCustomRtfEdit::DisplayedText() const {
    return FMemo->DisplayedText();
}

void TWPCustomRtfEdit::SetDisplayedText(TWPRTFDataBlock* value) {
    // Null is ignored, so the display cannot be emptied this way; SetRTFData() does that by
    // calling the engine directly.
    if (value) FMemo->SetDisplayedText(value);
}

TParagraph* TWPCustomRtfEdit::TopVisiblePar() {
    TParagraph* par = nullptr;
    int32_t pos = 0;
    // The paragraph at the top left corner of the view. If no line is found there, or no document
    // exists, the first paragraph is returned instead.
    if (FMemo->HasData() && GetLineFromXY(0, 0, par, pos) && par) return par;
    return FirstPar();
}

void TWPCustomRtfEdit::SetFont(const TWPFont& value) {
    if (FFont && FFont.get() != &value) FFont->Assign(value);
}

TWPRTFDataBlock* TWPCustomRtfEdit::BodyText() {
    TWPRTFDataBlock* body = FMemo->HasData() ? FMemo->RTFData()->Body() : nullptr;
    // Throws where GetActiveText() would return null, so callers can use the result without a
    // test.
    if (!body) throw kesto::platform::EWPException(QString::fromLatin1(WPMsgNoBodyYet));
    return body;
}

TWPObjectEnv* TWPCustomRtfEdit::TextObjects() {
    TWPRTFDataCollectionBase* doc = GetRTData();
    return doc ? doc->TextObjects() : nullptr;
}

TWPTextFinder* TWPCustomRtfEdit::Finder() {
    TWPRTFDataCursor* cur = TextCursor();
    return cur ? cur->Finder() : nullptr;
}

TWPEnvironmentLink* TWPCustomRtfEdit::Enviroment() {
    TWPRTFDataCollectionBase* doc = GetRTData();
    TWPEnvironmentLink* env = doc && doc->RTFProps() ? doc->RTFProps()->Enviroment() : nullptr;
    // A missing document, missing format tables and a missing environment all end in the same
    // exception. TextObjects() and Finder(), by contrast, return null.
    if (!env) throw kesto::platform::EWPException(QString::fromLatin1(WPMsgNoEnviroment));
    return env;
}

void TWPCustomRtfEdit::SetShowMergeFieldNames(bool value) {
    // Returning early matters because the reformat below covers the whole document.
    if (value == FMemo->_sf) return;
    FMemo->_sf = value;
    // The names take other widths than the texts: everything is measured
    // again.
    ReformatAll(true, true);
}

void TWPCustomRtfEdit::CleanTemporaryCharAttr() {
    if (!FMemo->HasData()) return;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    for (int32_t i = 0; i < doc->Count(); ++i)
        for (TParagraph* p = doc->Items(i)->_FFirstPar(); p; p = p->Next()) {
            // The upper eight bits of each entry are cleared and the lower 24 stay: 0x05001234
            // becomes 0x00001234. Each paragraph is then marked for measuring again, whether or
            // not an entry changed, but no reformat is started here.
            for (uint32_t& a : p->CharAttr)
                a &= 0x00FFFFFFu;
            p->prop.insert(paprMustInit);
        }
}

// ---------------------------------------------------------------------------
// The text as a buffer
// ---------------------------------------------------------------------------

int32_t TWPCustomRtfEdit::GetTextBuf(char* Buffer, int32_t BufSize) {
    TWPRTFDataBlock* text = GetActiveText();
    if (!text || text->Empty()) return 0;
    // A null buffer has no room, so the call merely counts. A negative size is treated as 0.
    const int64_t room = Buffer ? std::max(0, BufSize) : 0;
    int64_t count = 0, written = 0;
    for (TParagraph* p = text->_FFirstPar(); p; p = p->Next()) {
        if (p->IsTable()) continue;
        // The count covers the full text even when the buffer is too small, one extra position for
        // each paragraph end. For paragraphs "ab" and "cde" it is 3 + 4 = 7. With a buffer of 4
        // the bytes "ab", 13 and "c" are written and 7 is still returned.
        count += int64_t(p->CharCount) + 1;
        if (written >= room) continue;
        // Latin-1 gives one byte for a character, and characters outside it cannot be carried
        // over. The minimum below keeps the copy inside the buffer.
        const QByteArray bytes = p->GetSubText(0, p->CharCount, false).toLatin1();
        const int64_t n = std::min<int64_t>(bytes.size(), room - written);
        std::copy_n(bytes.constData(), size_t(n), Buffer + written);
        written += n;
        // The paragraph end only while more than one byte of room remains.
        if (room - written > 1) Buffer[written++] = 13;
    }
    // The sum is kept in 64 bits and capped, so a huge text cannot turn the result negative. It is
    // the length of the text and not the number of bytes written: with a buffer of 7 the example
    // above writes 6 bytes, as the last paragraph end needs one more byte of room.
    return int32_t(std::min<int64_t>(count, INT32_MAX));
}

// ---------------------------------------------------------------------------
// Events the editor forwards
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DoToolBarSelection(void* Sender, int32_t Typ, const QString& str,
                                          int32_t num) {
    if (OnToolBarSelection) OnToolBarSelection(Sender, Typ, str, num);
}

void TWPCustomRtfEdit::DoRequestHTTPString(TWPRTFDataCollectionBase* Sender,
                                           TWPCustomTextReader* Reader, const QString& LoadPath,
                                           const QString& URL, QByteArray& Text, bool& Ok) {
    // Without a handler Text and Ok stay as the caller set them; there is no local file fallback
    // as there is for images.
    if (OnRequestHTTPString) OnRequestHTTPString(Sender, Reader, LoadPath, URL, Text, Ok);
}

void TWPCustomRtfEdit::DoRequestHTTPImage(TWPRTFDataCollectionBase* Sender,
                                          TWPCustomTextReader* Reader, const QString& LoadPath,
                                          const QString& URL, TWPTextObj* TextObject, bool& Ok) {
    // A handler takes over completely: whatever it leaves in Ok stands, and no local file is tried
    // after it.
    if (OnRequestHTTPImage) {
        OnRequestHTTPImage(Sender, Reader, LoadPath, URL, TextObject, Ok);
        return;
    }
    // Without a handler only a regular local file is read, with the
    // document's own limits; a web address needs a handler.
    Ok = false;
    if (!TextObject || IsWebAddress(URL)) return;
    const QString file = WPLocalResourcePath(WPStripCssUrl(URL), LoadPath);
    QByteArray data;
    // An empty file is no picture.
    if (!WPReadLocalResource(file, data) || data.isEmpty()) return;
    // The buffer reads from data without taking it over, so data has to stay alive and unchanged
    // until the object has loaded.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QString suffix = QFileInfo(file).suffix();
    // The loader gets the extension with its dot, ".png" for "a/b.png", while QFileInfo gives it
    // without one. A name without a suffix passes an empty string and no lone dot.
    Ok = TextObject->LoadObjFromStream(suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix,
                                       &buffer, Sender);
}

void TWPCustomRtfEdit::DoPrepareImageforSaving(TWPRTFDataCollectionBase* Sender,
                                               TWPCustomTextWriter* Writer, TWPTextObj* TextObject,
                                               bool& DontSave) {
    if (OnPrepareImageforSaving) OnPrepareImageforSaving(Sender, Writer, TextObject, DontSave);
}

void TWPCustomRtfEdit::DoAfterImageSaving(TWPRTFDataCollectionBase* Sender,
                                          TWPCustomTextWriter* Writer, TWPTextObj* TextObject) {
    if (AfterImageSaving) AfterImageSaving(Sender, Writer, TextObject);
}

void TWPCustomRtfEdit::DoEditFieldFocus(const QString& InspName, bool Enter,
                                        TWPTextObj* FieldObject, bool& Abort) {
    // The public handler is asked first, and the internal one follows only if Abort is not set by
    // then, so a refusal by the application ends the matter.
    if (OnEditFieldFocus) OnEditFieldFocus(this, InspName, Enter, FieldObject, Abort);
    if (!Abort && _InternalOnEditFieldFocus)
        _InternalOnEditFieldFocus(this, InspName, Enter, FieldObject, Abort);
}

// ---------------------------------------------------------------------------
// Picture objects for files
// ---------------------------------------------------------------------------

namespace {

// The upright JPEG of a photo file whose EXIF data says it stands turned;
// empty for any other file.
QByteArray UprightJpegFile(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    // Peeking leaves the read position at the start, so readAll() below still gets the complete
    // file. The size test stands before that read to keep a huge file out of memory, and its cast
    // to 64 bits matters: a limit of 2048 MiB would be 2147483648 bytes, one more than a 32 bit
    // int holds.
    const QByteArray start = file.peek(3);
    // A file larger than any picture the decoder takes is left to the loader.
    if (!LooksLikeJpeg(start) || file.size() > (int64_t(kImageDecodeLimitMiB) << 20))
        return QByteArray();
    return UprightJpegData(file.readAll());
}

} // namespace

std::unique_ptr<TWPObject> CreateImageObjectForFile(TWPCustomRtfEdit* Editor,
                                                    const QString& FileName, bool Link) {
    TWPRTFDataCollectionBase* doc = Editor ? Editor->GetRTData() : nullptr;
    // The object is made for the editor's document, so without one there is nothing to return. The
    // caller owns the result and must expect null, also for an embedded file whose extension has
    // no object class.
    if (!doc) return nullptr;
    const QFileInfo fi(FileName);
    std::unique_ptr<TWPObject> obj = CreateObjectForExtension(doc, fi.suffix());
    // A linked file of a kind nobody knows is shown as a bitmap.
    if (!obj && Link) obj = CreateObjectForExtension(doc, QStringLiteral("BMP"));
    if (!obj) return nullptr;
    // Zero stands for "size not known yet". It lets the check after loading tell whether the
    // loader supplied a size of its own.
    obj->SetWidthTW(0);
    obj->SetHeightTW(0);
    // An exception while loading frees the object (it is owned here) and
    // goes on to the caller.
    if (Link) {
        // The name is stored before the file is looked for, so a link to a file that does not
        // exist still yields an object that remembers its target.
        obj->SetStreamName(FileName);
        if (fi.isFile()) obj->LoadFromFile(FileName);
        // The size is taken from the picture when it is painted.
        obj->SetWidthTW(0);
        // Loading may have set a size, so both values are put back to 0 here.
        obj->SetHeightTW(0);
    } else if (fi.isFile()) {
        // A phone stores a photo as its camera held it and says in the
        // file's EXIF data how to turn it. Nothing after this point reads
        // that (the window, the PDF and every saved file take the pixels as
        // stored), so the picture put in is kept upright from the start.
        const QByteArray upright = UprightJpegFile(FileName);
        // Empty is the normal case, meaning no turned JPEG, and the file is then loaded as it
        // stands.
        if (upright.isEmpty()) {
            obj->LoadFromFile(FileName);
        } else {
            // The turned picture comes from memory and carries no file name, so the object is told
            // the extension before it loads the data.
            obj->SetFileExtension(fi.suffix());
            obj->LoadFromString(upright);
        }
        // Only a missing dimension is taken from the contents. If the loader set a width of 1440
        // and left the height at 0, the width stays and the height alone is filled in.
        if (obj->WidthTW() == 0 || obj->HeightTW() == 0) {
            int32_t w = 0, h = 0;
            obj->GetContentsWH(w, h, false);
            if (obj->WidthTW() == 0) obj->SetWidthTW(w);
            if (obj->HeightTW() == 0) obj->SetHeightTW(h);
        }
    }
    return obj;
}

} // namespace verbora
