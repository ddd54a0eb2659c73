#pragma once
// TWPOEditControl, the edit-field object: an embedded object that stands in
// the text like an image and represents a text-entry field. In the editor
// it shows and edits its value through an in-place editor that lives on a
// private paragraph; painted for the PDF engine it writes the field's
// definition as comment records, which the engine turns into an
// interactive text field. The same unit installs the hook through which the
// page painter turns the "FORMCHECKBOX" and "FORMEDITFIELD" text objects
// into PDF check boxes and text fields.
#include "engine/model/paragraph_obj.h"
#include "engine/model/wp_object.h"
#include "platform/enum_set.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TParagraph;
class TWPTextObj;
class TVerboraInplaceEditorAbstractBase;
struct TWPObjectClass;

inline constexpr char kEditControlObjectClass[] = "TWPOEditControl";

enum TWPOEditControlOnePDF : int {
    wpecAutosizeFont,
    wpecAlignRight,
    wpecAlignCenter,
    wpecDrawBorder,
    // Further options of a field the PDF export draws itself.
    wpecDrawButton,
    wpecMultiLine,
    wpecSignatureRect,
    wpecIsCombobox,
};
using TWPOEditControlPDF = kesto::platform::EnumSet<TWPOEditControlOnePDF>;

enum TWPOEditControlPDFFont : int {
    wpecHelvetica,
    wpecTimes,
    wpecCourier,
    wpecZapfDingbats,
};
// The names the PDF engine knows the four fonts by.
QString PDFFontName(TWPOEditControlPDFFont font);

class TWPOEditControl : public TWPObject {
public:
    explicit TWPOEditControl(TWPDocumentLink* RTFData);
    // Frees the private paragraph with its editor.
    ~TWPOEditControl() override;

    QString ClassName() const override { return QString::fromLatin1(kEditControlObjectClass); }
    static const TWPObjectClass* Class();

    // Published properties.
    const QStringList& Text() const { return FText; }
    // Copies the lines; an empty list clears the value.
    void SetText(const QStringList& value) { FText = value; }
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& value) { FHint = value; }
    bool Multiline() const { return FMultiline; }
    void SetMultiline(bool value) { FMultiline = value; }
    int32_t FontSize() const { return FFontSize; }
    // A size above 0 switches the automatic font size of the PDF field off.
    void SetFontSize(int32_t value);
    TWPOEditControlPDFFont PDFFont() const { return FPDFFont; }
    void SetPDFFont(TWPOEditControlPDFFont value) { FPDFFont = value; }
    TWPOEditControlPDF PDFOptions() const { return FPDFOptions; }
    void SetPDFOptions(TWPOEditControlPDF value) { FPDFOptions = value; }

    // The editor of the private paragraph, made (and the paragraph with it)
    // as needed; an empty class answers the present editor. nullptr when
    // no editor class has that identifier.
    TVerboraInplaceEditorAbstractBase* InplaceEditor(const QString& InplaceClass) override;
    // Gives the editor's window control the focus; always false.
    bool Edit() override;
    // The click goes to the editor; a change repaints every engine.
    bool HandleClickEvent(int32_t x, int32_t y, TWPTextObj* parent_txtobj) override;
    TWPObjectStates GetState() const override;
    bool CanSaveAsRTF(TWPTextObj* Ref, bool& AllowBinary) override {
        (void)Ref, (void)AllowBinary;
        return false;
    }
    bool SelectEditMode(void* ParentWindow, int32_t X, int32_t Y, int32_t W, int32_t H,
                        void*& EditControl) override {
        (void)ParentWindow, (void)X, (void)Y, (void)W, (void)H;
        EditControl = nullptr;
        return false;
    }
    bool CloseEditMode(bool DontSave, void*& EditControl) override {
        (void)DontSave, (void)EditControl;
        return false;
    }
    // The editor paints itself; painted for the PDF engine without one,
    // the field's definition is written; else a frame marks the field.
    void Paint(kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas,
               TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode) override;
    void Assign(const TWPObject* Source) override;
    // The stream carries the editor's class and state too: a file that
    // keeps the object but not the text object's class (RTF) reads back
    // the check box it held, not a bare field.
    void WriteProperties(QIODevice* stream) const override;
    bool ReadProperties(QIODevice* stream) override;

    // The private paragraph; nullptr until an editor was asked for.
    TParagraph* LocalParagraph() const { return FLocalParagraph.get(); }
    // The place handed to the editor at the last paint.
    TWPPopupParagraphObjRect InplaceEditorRect;

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<TWPOEditControl>(RTFData);
    }
    std::vector<std::pair<const char*, QString*>> MoreTextProperties() override;
    // Text, Multiline, FontSize, PDFFont and PDFOptions in the stream.
    std::vector<TWPObjectProperty> MoreProperties() override;

private:
    // The field's definition as comment records for the PDF engine.
    void WritePDFField(kesto::platform::Canvas& canvas, const QRect& r);

    QStringList FText;
    QString FHint;
    bool FMultiline = false;
    int32_t FFontSize = 0;
    TWPOEditControlPDFFont FPDFFont = wpecHelvetica;
    TWPOEditControlPDF FPDFOptions{wpecAutosizeFont};
    std::unique_ptr<TParagraph> FLocalParagraph;
    // The editor's class and its state (Base64 of its XML) while the
    // stream is written or read.
    mutable QString FStreamEditorClass;
    mutable QString FStreamEditorProps;
};

// The page painter's hook for form fields that are text objects, while it
// paints for the PDF engine: "FORMCHECKBOX" becomes a check box,
// "FORMEDITFIELD" a text field; Handled tells the painter to draw nothing
// more of it.
void PaintFormFieldPDF(kesto::platform::Canvas* Canvas, TWPTextObj* Obj, const QRect& R,
                       bool& Handled);

// The name of a field: the given name trimmed, or "FIELD" followed by the
// next value of the counter that both kinds of fields share.
QString WPFormFieldName(const QString& name);

// Registers the object class and installs the form-field hook; the
// shut-down takes both back. Counted, as the layout's start-up is.
void VerboraEditControlStartup();
void VerboraEditControlShutdown();

} // namespace verbora
