// An editor's settings as UTF-8 XML without indentation: caption, value,
// checked state, number, group, mode and the GUI properties.
#include "engine/layout/inplace_editors.h"

#include "engine/xml/xml_tree.h"

namespace verbora {

namespace {

// Turns an inplace editor's state into a small XML tree under one props element and reads such a
// tree back into an editor. Writing and reading share the tag and attribute names below, and the
// mode set travels as a bit mask through ModeBits and ModesOf. Elements the reader does not handle
// itself go to LoadExtraProp, the counterpart of the SaveExtraProps call that ends the writing.
// Reading changes just what the text mentions, so a partial document works as an update.
constexpr char kTagProps[] = "props";
constexpr char kTagCaption[] = "Caption";
constexpr char TagText[] = "Text";
constexpr char kTagChecked[] = "Checked";
constexpr char kTagNumber[] = "Number";
constexpr char kTagGroup[] = "Group";
constexpr char kTagMode[] = "Mode";
constexpr char kTagGui[] = "gui";
constexpr char kTagP[] = "p";
constexpr char kParValue[] = "Value";
constexpr char ParId[] = "id";
constexpr char kParIVal[] = "ival";
constexpr char kParSVal[] = "sval";

// The mode bits as stored: 1 no popups, 2 no auto activation, 4 no auto
// deactivation.
int32_t ModeBits(TVerboraInplaceEditorAbstractBaseModes m) {
    return (m.contains(wpinplaceDontCreatePopups) ? 1 : 0) |
           (m.contains(wpinplaceDontAutoActivate) ? 2 : 0) |
           (m.contains(wpinplaceDontAutodeactivate) ? 4 : 0);
}

// Inverse of ModeBits: 5 gives wpinplaceDontCreatePopups and wpinplaceDontAutodeactivate. Bits
// above 4 are dropped, so a new mode needs its bit in both functions.
TVerboraInplaceEditorAbstractBaseModes ModesOf(int32_t bits) {
    TVerboraInplaceEditorAbstractBaseModes m;
    if (bits & 1) m.insert(wpinplaceDontCreatePopups);
    if (bits & 2) m.insert(wpinplaceDontAutoActivate);
    if (bits & 4) m.insert(wpinplaceDontAutodeactivate);
    return m;
}

} // namespace

QByteArray TVerboraBaseWinControlInplaceEditor::GetPropsAsXML() const {
    TWPXMLTree tree;
    tree.SetUTF8(true);
    tree.Encoding = QStringLiteral("UTF-8");
    tree.WriteIndented = false;
    TWPXMLOneLevel* props = tree.Tree()->AppendTag(kTagProps);
    props->AppendTag(kTagCaption)->SetContentW(FCaption);
    props->AppendTag(TagText)->SetContentW(FText);
    // Written only when set; a missing element stands for unchecked.
    if (GetChecked()) props->AppendTag(kTagChecked)->AddParamI(QString::fromLatin1(kParValue), 1);
    props->AppendTag(kTagNumber)->AddParamI(QString::fromLatin1(kParValue), number);
    props->AppendTag(kTagGroup)->AddParamI(QString::fromLatin1(kParValue), group);
    props->AppendTag(kTagMode)->AddParamI(QString::fromLatin1(kParValue), ModeBits(mode));
    // Appended even when there are no properties, because an empty gui element is what makes the
    // reader clear its old list.
    TWPXMLOneLevel* gui = props->AppendTag(kTagGui);
    for (int32_t i = 0; i < GUIPropCount(); ++i) {
        const TVerboraInplaceEditorProperty* p = GUIPropAt(i);
        TWPXMLOneLevel* e = gui->AppendTag(kTagP);
        // The id is written even if both values are left out below; the reader then restores the
        // entry with 0 and an empty string.
        e->AddParamI(QString::fromLatin1(ParId), p->id);
        // Stored values are unsigned; the text form keeps their signed
        // reading, as the documents carry them.
        if (p->IValue != 0) e->AddParamI(QString::fromLatin1(kParIVal), int32_t(p->IValue));
        if (!p->SValue.isEmpty()) e->AddParam(QString::fromLatin1(kParSVal), p->SValue);
    }
    // Must come before AsString, or the extra elements would miss the output.
    SaveExtraProps(props);
    return tree.AsString();
}

void TVerboraBaseWinControlInplaceEditor::SetPropsAsXML(const QByteArray& value) {
    TWPXMLTree tree;
    tree.LoadFromString(value);
    TWPXMLOneLevel* props = tree.Tree()->FindRecursive(kTagProps);
    // Without a props element the editor keeps its whole state.
    if (!props) return;
    const QString valueName = QString::fromLatin1(kParValue);
    for (int i = 0; i < props->Count(); ++i) {
        TWPXMLOneLevel* e = props->Items(i);
        if (!e || e->IsText()) continue;
        if (e->NameEqual("gui")) {
            // The stored list replaces the present one rather than merging with it.
            ClearGUIProps();
            for (int k = 0; k < e->Count(); ++k) {
                TWPXMLOneLevel* p = e->Items(k);
                if (!p || p->IsText()) continue;
                const int id = p->ParamValueDef(QString::fromLatin1(ParId), 0);
                // Also skips entries without an id, which read as 0.
                if (id <= 0) continue;
                const QString s = p->ParamValueDef(QString::fromLatin1(kParSVal), QString());
                const int iv = p->ParamValueDef(QString::fromLatin1(kParIVal), 0);
                TVerboraInplaceEditorProperty& prop = FindOrAddProp(id);
                // Undoes the signed form: 4294967295 is stored as -1 and comes back as 4294967295.
                // When an id occurs twice, the later entry overwrites both values.
                prop.IValue = uint32_t(iv);
                prop.SValue = s;
            }
        } else if (e->NameEqual("caption")) {
            AssignCaption(e->ContentW());
        } else if (e->NameEqual("text")) {
            AssignValueText(e->ContentW());
        } else if (e->NameEqual("number")) {
            number = e->ParamValueDef(valueName, 0);
        } else if (e->NameEqual("group")) {
            group = e->ParamValueDef(valueName, 0);
        } else if (e->NameEqual("mode")) {
            // Replaces the whole set; a mode element without Value clears it.
            mode = ModesOf(e->ParamValueDef(valueName, 0));
        } else {
            // Checked arrives here too, as no branch above takes it.
            LoadExtraProp(e);
        }
    }
}

} // namespace verbora
