// The edit-field object, its PDF field definition and the form-field hook
// of the page painter.
#include "engine/layout/edit_control_object.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/object_manager.h"
#include "engine/layout/paint_link.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/document_link.h"
#include "engine/model/gdi_comments.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/par_flags.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/codepage.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <atomic>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

// The frame of a field on screen or paper without an editor ($BBGGRR).
constexpr TColor kFieldFrameColor = 0x0000FF;

constexpr char kFieldPrefix[] = "FIELD";
constexpr char kOptReset[] = "RESET=1";
constexpr char kOptBorder[] = "BORDER=1";
constexpr char kOptMulti[] = "MULTI=1";
constexpr char kOptSize[] = "SIZE=";
constexpr char kOptCodePage[] = "CODEPAGE=";
// Only these two alignments are written; a field with neither option gets no alignment record.
constexpr char kAlignRight[] = "2";
constexpr char kAlignCenter[] = "1";
// Separates the value from the hint inside the one text of the field record.
constexpr char kHintMark[] = "@@HINT@@";
constexpr char kFormCheckBox[] = "FORMCHECKBOX";
constexpr char kFormEditField[] = "FORMEDITFIELD";
constexpr char kFamilyCourier[] = "cour";
constexpr char kFamilyTimes[] = "times";
using kesto::platform::kAnsiCodePage;

// Names every unnamed field of both kinds, also across documents.
std::atomic<int32_t> gFormFieldCounter{0};

// The number of start-ups not yet matched by a shut-down.
int gEditControlUnitStarted = 0;

// The comment writers drop one leading and one trailing double quote; a
// text of our own in quotes comes through whole, even when it begins or
// ends with a quote.
QByteArray Quoted(const QByteArray& text) {
    return '"' + text + '"';
}
QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

// An option has no place on the page, hence the empty rectangle. The options are written ahead of
// the field record they belong to.
void Option(Canvas& canvas, int32_t kind, const QByteArray& text) {
    WriteGdiComment(canvas, kind, QRect(), Quoted(text));
}

// The point size of the canvas font.
int32_t CanvasFontPoints(const Canvas& canvas) {
    // The sign of the font height is dropped before the conversion: a height of -16 at 96 dots per
    // inch gives 16 * 72 / 96 = 12 points.
    return kesto::platform::MulDiv(std::abs(canvas.font().height), 72,
                                   canvas.dpiY() > 0 ? canvas.dpiY() : 96);
}

// Translates the canvas font's switches into the style bits that the in-place editor receives with
// its rectangle.
uint16_t CanvasFontStyle(const kesto::platform::Font& f) {
    uint16_t s = 0;
    if (f.bold) s |= WPSTY_BOLD;
    if (f.italic) s |= WPSTY_ITALIC;
    if (f.underline) s |= WPSTY_UNDERLINE;
    if (f.strikeOut) s |= WPSTY_STRIKEOUT;
    return s;
}

} // namespace

QString PDFFontName(TWPOEditControlPDFFont font) {
    switch (font) {
    case wpecTimes:
        return QStringLiteral("Times");
    case wpecCourier:
        return QStringLiteral("Cour");
    case wpecZapfDingbats:
        return QStringLiteral("ZaDb");
    case wpecHelvetica:
        break;
    }
    // Helvetica ends here, and so does a number outside the enumeration, which a stream could
    // bring in because the property setter only casts.
    return QStringLiteral("Helv");
}

// Each call with a blank name uses up a number, the first giving FIELD1. Call it once for a field
// and keep the result, or the same field ends up with two names.
QString WPFormFieldName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    return QString::fromLatin1(kFieldPrefix) + QString::number(++gFormFieldCounter);
}

// ---------------------------------------------------------------------------

TWPOEditControl::TWPOEditControl(TWPDocumentLink* RTFData) : TWPObject(RTFData) {}

// Defined here and not in the header, where TParagraph is only declared: the unique_ptr needs the
// complete type to delete it.
TWPOEditControl::~TWPOEditControl() = default;

// The description is built once and the same pointer is returned afterwards, so the shut-down
// unregisters exactly what the start-up registered.
const TWPObjectClass* TWPOEditControl::Class() {
    static const TWPObjectClass cls{
        QString::fromLatin1(kEditControlObjectClass),
        [](const QString& ext) {
            return ext.compare(QLatin1String(kEditControlObjectClass), Qt::CaseInsensitive) == 0;
        },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TWPObject> {
            return std::make_unique<TWPOEditControl>(doc);
        }};
    return &cls;
}

void TWPOEditControl::SetFontSize(int32_t value) {
    // Only a real size ends the automatic one; setting 0 does not bring the option back.
    if (value > 0) FPDFOptions.erase(wpecAutosizeFont);
    FFontSize = value;
}

// The last two are not lasting properties but transfer buffers: filled just before writing, used
// up just after reading and empty in between.
std::vector<std::pair<const char*, QString*>> TWPOEditControl::MoreTextProperties() {
    return {{"Hint", &FHint},
            {"EditorClass", &FStreamEditorClass},
            {"EditorProps", &FStreamEditorProps}};
}

// The editor's class and state are put into the transfer buffers before the base class writes the
// stream, and cleared afterwards. The method is const, which is why the buffers are mutable.
void TWPOEditControl::WriteProperties(QIODevice* stream) const {
    const TVerboraInplaceEditorAbstractBase* editor =
        FLocalParagraph ? FLocalParagraph->InplaceEditor() : nullptr;
    FStreamEditorClass = editor ? editor->InplaceClass() : QString();
    // Base64 turns the XML into plain ASCII without line breaks or quotes, so it can travel as an
    // ordinary text property.
    FStreamEditorProps =
        editor ? QString::fromLatin1(editor->GetPropsAsXML().toBase64()) : QString();
    TWPObject::WriteProperties(stream);
    FStreamEditorClass.clear();
    FStreamEditorProps.clear();
}

bool TWPOEditControl::ReadProperties(QIODevice* stream) {
    // Cleared first, so that a stream without these entries cannot pick up an editor from earlier
    // values.
    FStreamEditorClass.clear();
    FStreamEditorProps.clear();
    const bool ok = TWPObject::ReadProperties(stream);
    // Copied out before the buffers are cleared; the editor is made only after the base class has
    // read everything.
    const QString cls = FStreamEditorClass;
    const QByteArray props = QByteArray::fromBase64(FStreamEditorProps.toLatin1());
    FStreamEditorClass.clear();
    FStreamEditorProps.clear();
    if (!cls.isEmpty())
        if (TVerboraInplaceEditorAbstractBase* editor = InplaceEditor(cls))
            if (!props.isEmpty()) editor->SetPropsAsXML(props);
    // Reports the base class's reading alone: an editor class that is not registered leaves the
    // object without an editor but does not fail the load.
    return ok;
}

// The getters and setters capture this object, so the list must not be used after the object is
// gone.
std::vector<TWPObjectProperty> TWPOEditControl::MoreProperties() {
    using K = TWPObjectPropertyKind;
    TWPObjectProperty text;
    text.Name = "Text";
    text.Kind = K::Strings;
    text.GetStrings = [this] { return FText; };
    text.SetStrings = [this](const QStringList& v) { SetText(v); };
    // Where an entry ends with a test, the test is true once the value differs from its initial
    // one. PDFOptions has no such test, and its setter keeps only the low four bits, which match
    // the four names listed.
    return {
        text,
        {"Multiline",
         K::Boolean,
         [this] { return int64_t(FMultiline); },
         [this](int64_t v) { FMultiline = v != 0; },
         {},
         [this] { return FMultiline; }},
        {"FontSize",
         K::Integer,
         [this] { return int64_t(FFontSize); },
         [this](int64_t v) { SetFontSize(int32_t(v)); },
         {},
         [this] { return FFontSize != 0; }},
        {"PDFFont",
         K::Enumeration,
         [this] { return int64_t(FPDFFont); },
         [this](int64_t v) { FPDFFont = TWPOEditControlPDFFont(v); },
         {"wpecHelvetica", "wpecTimes", "wpecCourier", "wpecZapfDingbats"},
         [this] { return FPDFFont != wpecHelvetica; }},
        // Written after FontSize, whose setter may take wpecAutosizeFont
        // out, so the set read back is the one written.
        {"PDFOptions",
         K::Set,
         [this] { return int64_t(FPDFOptions.bits()); },
         [this](int64_t v) { FPDFOptions = TWPOEditControlPDF::fromBits(uint64_t(v) & 0xF); },
         {"wpecAutosizeFont", "wpecAlignRight", "wpecAlignCenter", "wpecDrawBorder"}},
    };
}

// A source of another object class passes on only what the base class copies.
void TWPOEditControl::Assign(const TWPObject* Source) {
    TWPObject::Assign(Source);
    if (const auto* src = dynamic_cast<const TWPOEditControl*>(Source)) {
        FText = src->FText;
        FHint = src->FHint;
        FMultiline = src->FMultiline;
        FFontSize = src->FFontSize;
        FPDFFont = src->FPDFFont;
        FPDFOptions = src->FPDFOptions;
        // The editor is the field's look and state (a check box's mark):
        // a copy without it would be painted and exported as a bare field.
        TVerboraInplaceEditorAbstractBase* theirs =
            src->FLocalParagraph ? src->FLocalParagraph->InplaceEditor() : nullptr;
        // The comparison keeps an editor from being assigned to itself when source and target are
        // the same object. A source without an editor leaves one already present here untouched.
        if (theirs && theirs != (FLocalParagraph ? FLocalParagraph->InplaceEditor() : nullptr))
            if (TVerboraInplaceEditorAbstractBase* mine = InplaceEditor(theirs->InplaceClass()))
                mine->Assign(theirs);
    }
}

// Makes the private paragraph on first use, then returns its editor if the class fits or replaces
// it by a new one. The paragraph holds the editor; callers must not delete it, nor keep the
// pointer over a call that asks for another class.
TVerboraInplaceEditorAbstractBase* TWPOEditControl::InplaceEditor(const QString& InplaceClass) {
    TWPDocumentLink* doc = ParentDataCollection();
    if (!FLocalParagraph)
        FLocalParagraph =
            std::make_unique<TParagraph>(doc ? doc->DocumentRTFProps() : nullptr, nullptr);
    TParagraph* par = FLocalParagraph.get();
    // Set ahead of the lookup and taken back below if no editor can be made.
    par->ASetAdd(WPAT_ParFlags, kParFlagInplaceEditor);
    if (TVerboraInplaceEditorAbstractBase* existing = par->InplaceEditor()) {
        if (InplaceClass.isEmpty() || existing->InplaceClass() == InplaceClass) return existing;
        // Taken out of the paragraph before it is deleted, so that the paragraph never lists a
        // freed object.
        par->ParagraphObjDel(existing);
        delete existing;
    }
    // Stored before the new editor is initialised from the paragraph, which by then already names
    // its class.
    par->ASetStringProp(WPAT_ParInplace, InplaceClass);
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    const TVerboraInplaceEditorAbstractBaseClass* cls =
        env ? env->FindParEditor(InplaceClass) : nullptr;
    std::unique_ptr<TVerboraInplaceEditorAbstractBase> editor;
    if (cls && cls->Create) editor = cls->Create(WPPAROBJ_INPLACEDITOR);
    // A missing environment, an unknown class and a creator that returns nothing all end here.
    if (!editor) {
        par->ASetDel(WPAT_ParFlags, kParFlagInplaceEditor);
        return nullptr;
    }
    editor->InitializeFromPar(par);
    editor->mode.insert(wpinplaceDontCreatePopups);
    editor->mode.insert(wpinplaceDontAutoActivate);
    // Ownership leaves the unique_ptr only when the editor is fully set up and about to join the
    // paragraph.
    TVerboraInplaceEditorAbstractBase* result = editor.release();
    par->ParagraphObjAdd(result);
    return result;
}

bool TWPOEditControl::Edit() {
    if (TVerboraInplaceEditorAbstractBase* editor = InplaceEditor(QString())) {
        editor->NeedEditor(true);
        editor->SetFocus(true);
    }
    return false;
}

bool TWPOEditControl::HandleClickEvent(int32_t x, int32_t y, TWPTextObj* parent_txtobj) {
    // The editor is looked up directly and not through InplaceEditor, so a click never creates a
    // paragraph or an editor as a side effect.
    TVerboraInplaceEditorAbstractBase* editor =
        FLocalParagraph ? FLocalParagraph->InplaceEditor() : nullptr;
    if (!editor) return false;
    const bool changed = editor->HandleClick(x, y, parent_txtobj);
    if (changed)
        if (TWPDocumentLink* doc = ParentDataCollection())
            doc->BroadcastToEngines(WPBROADCAST_REPAINT);
    return changed;
}

TWPObjectStates TWPOEditControl::GetState() const {
    TWPObjectStates s{wpobjAdjustToTextHeight};
    if (FLocalParagraph) s.insert(wpobjIsInplaceEditor);
    return s;
}

void TWPOEditControl::Paint(Canvas* toCanvas, const QRect& BoundCanvas, TWPTextObj* ParentTxtObj,
                            TWPTextObjectPaintModes PaintMode) {
    if (!toCanvas) return;
    TVerboraInplaceEditorAbstractBase* editor =
        FLocalParagraph ? FLocalParagraph->InplaceEditor() : nullptr;
    TWPRTFEngineBasis* engine = PaintingMemo();
    // Comes ahead of the PDF test: with an editor and a painting engine no field definition is
    // written here, even for a PDF. Without an engine the editor is passed over and the field is
    // treated as a bare one.
    if (editor && engine) {
        // True means that the editor has already drawn itself; only otherwise does it get a
        // rectangle to paint into.
        if (!editor->CanPaintVirtually(engine, toCanvas, 0, 0, BoundCanvas, FLocalParagraph.get(),
                                       -1)) {
            // A reference to the member, so the place stays known after the paint. It is reset
            // first, so no baseline from an earlier paint remains when there is no parent text
            // object.
            TWPPopupParagraphObjRect& r = InplaceEditorRect;
            r = TWPPopupParagraphObjRect();
            r.X = BoundCanvas.x();
            r.Y = BoundCanvas.y();
            r.W = BoundCanvas.width();
            r.H = BoundCanvas.height();
            r.scRect = BoundCanvas;
            // BoundCanvas is already in canvas units, so nothing is scaled.
            r.scXMult = r.scYMult = 1.0;
            if (ParentTxtObj)
                if (TParagraph* par = ParentTxtObj->ParentPar()) {
                    const int32_t pos = par->PositionOfObject(ParentTxtObj);
                    // The position is negative when the object is not found, and CharPos may be
                    // shorter than the text; in both cases the baseline keeps its default.
                    if (pos >= 0 && size_t(pos) < par->CharPos.size())
                        r.Base = par->CharPos[size_t(pos)].BASE;
                }
            r.Mode = 1;
            const kesto::platform::Font& f = toCanvas->font();
            r.CanvasFontHeight = f.height;
            r.CanvasFontName = f.name;
            r.CanvasFontStyle = CanvasFontStyle(f);
            editor->Paint(engine, toCanvas, r);
        }
        return;
    }
    if (PaintMode.contains(wpPaintObjDestIsPDF)) {
        WritePDFField(*toCanvas, BoundCanvas);
        return;
    }
    // Screen or paper: the field's place is framed.
    const Pen old = toCanvas->pen();
    toCanvas->setPen(Pen{ColorToQColor(kFieldFrameColor), 0, PenStyle::Solid});
    toCanvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
    toCanvas->rectangle(BoundCanvas);
    // The earlier pen comes back with its width and style but in black, so later drawing does not
    // take over the red of the frame.
    Pen black = old;
    black.color = Qt::black;
    toCanvas->setPen(black);
}

// Writes the options first and then the field record, which carries the rectangle, name, value and
// hint. Helvetica, left alignment and automatic size are expressed by writing no record for them.
void TWPOEditControl::WritePDFField(Canvas& canvas, const QRect& r) {
    const QString name = WPFormFieldName(objname());
    Option(canvas, gcFieldProperty, kOptReset);
    if (FPDFFont != wpecHelvetica) Option(canvas, gcFieldFont, PDFFontName(FPDFFont).toLatin1());
    // If both alignments are set, right wins.
    if (FPDFOptions.contains(wpecAlignRight))
        Option(canvas, gcFieldAlignment, kAlignRight);
    else if (FPDFOptions.contains(wpecAlignCenter))
        Option(canvas, gcFieldAlignment, kAlignCenter);
    if (FPDFOptions.contains(wpecDrawBorder)) Option(canvas, gcFieldProperty, kOptBorder);
    if (FMultiline) Option(canvas, gcFieldProperty, kOptMulti);
    if (!FPDFOptions.contains(wpecAutosizeFont)) {
        // Without a size: five sixths of the box height in points.
        const int32_t size =
            FFontSize < 1 ? kesto::platform::MulDiv(HeightTW() / 20, 5, 6) : FFontSize;
        Option(canvas, gcFieldProperty, QByteArray(kOptSize) + QByteArray::number(size));
    }
    // The name stands between @ and =, then every line ends with CR LF, the last one included.
    // Name City, line Rome and hint Where give @City=Rome, CR LF, then @@HINT@@Where.
    QString text = u'@' + name + u'=';
    for (const QString& line : FText)
        text += line + QStringLiteral("\r\n");
    if (!FHint.isEmpty()) text += QLatin1String(kHintMark) + FHint;
    // UTF-8, so that names and values outside cp1252 reach the PDF whole.
    WriteGdiCommentW(canvas, gcField, r, Quoted(text));
}

// ---------------------------------------------------------------------------

void PaintFormFieldPDF(Canvas* Canvas, TWPTextObj* Obj, const QRect& R, bool& Handled) {
    // Cleared first, so each early return leaves the object to the page painter.
    Handled = false;
    if (!Canvas || !Obj || Obj->ObjType() != wpobjTextObject) return;
    const bool checkbox = Obj->Name() == QLatin1String(kFormCheckBox);
    const bool editfield = Obj->Name() == QLatin1String(kFormEditField);
    if (!checkbox && !editfield) return;
    const QString own = checkbox ? Obj->GetExtraProp(QLatin1String(WPCheckBoxNameProp)) : QString();
    // A check box's own name is used as it is. The object's source name is asked only when that is
    // missing, so the shared counter does not move for named boxes.
    const QString name = own.isEmpty() ? WPFormFieldName(Obj->Source()) : own;
    if (checkbox) {
        QRect r = R;
        if (r.height() > r.width()) {
            // A tall rectangle is cut to a square centred in its height: 10 wide and 16 high with
            // its top at 100 becomes 10 by 10 at 103. A wide one is left alone.
            r.moveTop(r.top() + (r.height() - r.width()) / 2);
            r.setHeight(r.width());
        }
        // The page shows "t" as checked too: one rule for both.
        const bool on = GetFormCheckboxState(Obj, true);
        const QString text = name + (on ? QStringLiteral("=1") : QStringLiteral("=0"));
        // The check box record is written in cp1252, unlike the text field's, which goes out
        // through the wide writer.
        WriteGdiComment(*Canvas, gcCheckBox, r, Quoted(kesto::platform::ToCp1252(text)));
    } else {
        const QString font = Canvas->font().name;
        const QString lower = font.toLower();
        Option(*Canvas, gcFieldProperty, kOptReset);
        WriteGdiComment(*Canvas, gcFieldFontName, QRect(), Quoted(kesto::platform::ToCp1252(font)));
        // The exact font name has been written above; a family is added only when the lower-case
        // name points to one of these two.
        if (lower.contains(QLatin1String("courier")))
            Option(*Canvas, gcFieldFont, kFamilyCourier);
        else if (lower.contains(QLatin1String("times")) || lower.contains(QLatin1String("serif")))
            Option(*Canvas, gcFieldFont, kFamilyTimes);
        // The size comes from the canvas font here, as a text object has no size setting of its
        // own like the edit control's.
        Option(*Canvas, gcFieldProperty,
               QByteArray(kOptSize) + QByteArray::number(CanvasFontPoints(*Canvas)));
        Option(*Canvas, gcFieldProperty,
               QByteArray(kOptCodePage) + QByteArray::number(kAnsiCodePage));
        WriteGdiCommentW(*Canvas, gcField, R, Quoted(u'@' + name + u'=' + Obj->Params()));
    }
    Handled = true;
}

// Only the first call registers. The hook is installed even when there is no environment to take
// the object class.
void VerboraEditControlStartup() {
    if (gEditControlUnitStarted++ > 0) return;
    if (TVerboraBasicEnviroment* env = GlobalVerboraEnvironment())
        env->RegisterWPObject({TWPOEditControl::Class()});
    WPPDFFormFieldProc() = &PaintFormFieldPDF;
}

void VerboraEditControlShutdown() {
    // A surplus shut-down is stopped by the first test before the count can fall below zero. After
    // two start-ups the first shut-down only lowers the count to 1, and the second takes
    // everything back.
    if (gEditControlUnitStarted <= 0 || --gEditControlUnitStarted > 0) return;
    WPPDFFormFieldProc() = nullptr;
    if (TVerboraBasicEnviroment* env = GlobalVerboraEnvironment())
        env->UnRegisterWPObject({TWPOEditControl::Class()});
}

} // namespace verbora
