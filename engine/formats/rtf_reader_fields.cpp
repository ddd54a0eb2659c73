// The RTF reader's fields and footnotes: a "field" group collects its
// instruction in a builder; the result start and the field end turn the
// instruction's first word into the engine's text objects (merge fields,
// hyperlinks, references, page and date fields, form fields, the table of
// contents, linked pictures and the engine's own objects). Old-style insert
// points are merge fields written without a result, whose next character
// makes the opening object.
#include "engine/formats/rtf_reader.h"

#include "engine/document/object_manager.h"

#include "engine/model/attr_codes.h"
#include "engine/model/note_census.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_obj_params.h"

namespace verbora {

namespace {

constexpr char kTocName[] = "__TOC__";
// Source of a check box read from a FORMCHECKBOX field.
constexpr char16_t kCheckBoxSource = 0x00E0;
// The state "ffres" gives for "use the default state".
constexpr int32_t kFormFieldUseDefault = 25;
constexpr int32_t kSuperscriptBit = 16;

bool Is(const QString& word, const char* name) {
    return word == QLatin1String(name);
}

QString Dequoted(QString s) {
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        return s.mid(1, s.size() - 2);
    return s;
}

// The target of a HYPERLINK instruction: its second parameter, or the one
// after a switch, whose letter gives the object's number (kLinkSwitchBase + letter).
QString HyperlinkTarget(TWPStringBuilderReadRTF* b, int32_t& number) {
    number = 0;
    b->GetFirstWord();
    QString target = b->GetSecondParam();
    if (target.size() == 2 && target[0] == QLatin1Char('\\')) {
        number = kLinkSwitchBase + target[1].unicode();
        target = b->GetSecondParam();
    }
    return target;
}

// A TOC instruction's switches without the first "\h", trimmed.
QString WithoutFirstH(QString rest) {
    const int h = rest.indexOf(QLatin1String("\\h"));
    if (h >= 0) rest.remove(h, 2);
    return rest.trimmed();
}

} // namespace

void TWPRTFReader::ResetObjectParams() {
    FFieldFrameParam = FFieldModeParam = FFieldIParam = 0;
    FObjectRenderMode = 0;
}

// The frame and mode words written before a field belong to the opening
// half of a pair; the object reference goes to both halves at the end.
void TWPRTFReader::FlagsToOpening(TWPTextObj* obj) {
    if (!obj) return;
    ApplyObjectFlags(FFieldFrameParam, FFieldModeParam, obj);
    FFieldFrameParam = FFieldModeParam = 0;
}

// The opening half of a form field keeps the most characters it takes.
void TWPRTFReader::FormFieldMaxLengthTo(TWPTextObj* obj) {
    if (obj && FCurrFieldMaxLen > 0)
        obj->SetExtraProp(QLatin1String(WPFormFieldMaxLength), QString::number(FCurrFieldMaxLen));
    FCurrFieldMaxLen = 0;
}

// A field made in one step takes what was written before it, and the next
// field starts without it.
void TWPRTFReader::FlagsToSingle(TWPTextObj* obj) {
    if (obj && FFieldIParam != 0) obj->SetIParam(FFieldIParam);
    ApplyObjectFlags(FFieldFrameParam, FFieldModeParam, obj);
    ResetObjectParams();
}

// ---- the field group --------------------------------------------------------

void TWPRTFReader::StartField(int32_t value) {
    TWPStringBuilderReadRTF* outer = FStack->LastStringBuilder();
    if (value == 2 && FStack->InField && outer) {
        outer->FFieldType = wpNewFormField;
        return;
    }
    FCurrFieldName.clear();
    FCurrFieldMaxLen = 0;
    FCurrFieldResult = FCurrFieldDefault = -1;
    SetDest(rdsField);
    FCurrentString.clear();
    FCurrentStringToObject = nullptr;
    if (FStack->FFieldINST)
        FStack->FFieldINST->Clear(OptCodePage());
    else
        FStack->FFieldINST = std::make_unique<TWPStringBuilderReadRTF>(300, OptCodePage());
    FStack->FFieldINST->FFieldType = value == 2 ? wpNewFormField : wpNewField;
    FStack->FFieldINST->SetTag(0);
    FStack->FFieldINST->FOpeningName.clear();
    FStack->FFieldINST->FLocked = false;
    FStack->FFieldINST->FPicturesBeforeResult = -1;
    FStack->FFieldINST->FPictureMadeBefore = false;
    FStack->InField = true;
}

void TWPRTFReader::StartFieldInstruction() {
    TWPStringBuilderReadRTF* b = FStack->LastStringBuilder();
    if (Dest() == rdsField && b) {
        SetDest(rdsFieldStringBuilder);
        FStringBuilder = b;
        FStack->FFieldINSTAssigned = true;
    } else {
        SetDest(rdsSkip);
    }
}

void TWPRTFReader::EndFieldInstruction() {
    TWPStringBuilderReadRTF* own = FStack->FFieldINST.get();
    TWPStringBuilderReadRTF* outer =
        FStack->FPrevious ? FStack->FPrevious->LastStringBuilder() : nullptr;
    TWPStringBuilderReadRTF* b = own ? own : FStringBuilder;
    if (!b) return;
    const QString word = b->GetFirstWord();
    const bool merge = word.toUpper() == QLatin1String("MERGEFIELD");
    if (merge && (own || outer)) {
        FWaitForInsertPoint = true;
        return;
    }
    if (own) {
        PrepareParagraph();
        AppendTextObject(wpobjTextObject, word, false, false, b->GetRest());
        return;
    }
    if (FOptReadDAD4Fields) {
        const QString whole = b->GetString();
        PrepareParagraph();
        TWPTextObj* open = AppendTextObject(wpobjMergeField, word, false, true, whole);
        AppendWideString(whole);
        TWPTextObj* close = AppendTextObject(wpobjMergeField, QString(), true, true, QString());
        if (open && close) close->SetTag(open->NewTag());
    }
}

void TWPRTFReader::StartFieldResult() {
    FWaitForInsertPoint = false;
    TWPStringBuilderReadRTF* b = FStack->LastStringBuilder();
    if (Dest() != rdsField || !b) {
        SetDest(rdsNorm);
        return;
    }
    const QString first = b->GetFirstWord();
    const QString w = first.toUpper();
    auto toString = [this] { SetDest(rdsAnyString); };
    auto documentText = [this] { SetDest(rdsNorm); };
    auto opening = [&](const QString& name, const QString& source) -> TWPTextObj* {
        PrepareParagraph();
        TWPTextObj* o = AppendTextObject(wpobjMergeField, name, false, true, source);
        if (o) b->SetTag(o->NewTag());
        FlagsToOpening(o);
        return o;
    };
    if (Is(w, "PAGE") || Is(w, "NEXTPAGE") || Is(w, "PRIORPAGE") || Is(w, "PARNUM") ||
        Is(w, "NUMPAGES") || Is(w, "DATE") || Is(w, "TIME") || Is(w, "SYMBOL")) {
        toString();
    } else if (Is(w, "PAGEREF")) {
        FCurrentString.clear();
        toString();
    } else if (Is(w, "HYPERLINK")) {
        PrepareParagraph();
        int32_t number = 0;
        const QString target = HyperlinkTarget(b, number);
        if (TWPTextObj* o = AppendTextObject(wpobjHyperlink, QString(), false, true, target)) {
            if (number) o->SetCParam(number);
            if (!FCurrFieldName.isEmpty()) o->SetName(FCurrFieldName);
            b->SetTag(o->NewTag());
            b->FOpeningName = o->Name();
            FlagsToOpening(o);
        }
        documentText();
    } else if (FOptHiEditFields && FWrittenByGenerator.isEmpty()) {
        if (!OptNoMergeFields()) {
            b->GetFirstWord();
            const QString rest = b->GetRest();
            if (TWPTextObj* o = opening(b->GetString(), rest)) o->SetParams(FCurrentString);
        }
        FCurrentString.clear();
        documentText();
    } else if (Is(w, "MERGEFIELD")) {
        if (!OptNoMergeFields()) {
            const QString name = b->GetNext();
            const QString rest = b->GetRest();
            if (TWPTextObj* o = opening(name, rest)) {
                if (b->FFieldType == wpNewFormField) {
                    TWPTextObjModes m = o->Mode();
                    m.insert(wpobjWithinEditable);
                    o->SetMode(m);
                    FormFieldMaxLengthTo(o);
                }
                o->SetParams(FCurrentString);
            }
        }
        FCurrentString.clear();
        documentText();
    } else if (Is(w, "FORMTEXT")) {
        if (!OptNoMergeFields()) {
            const QString name = b->GetNext();
            const QString rest = b->GetRest();
            if (TWPTextObj* o = opening(name, rest)) {
                TWPTextObjModes m = o->Mode();
                m.insert(wpobjWithinEditable);
                o->SetMode(m);
                o->SetParams(FCurrentString);
                if (!FCurrFieldName.isEmpty()) o->SetName(FCurrFieldName);
                if (!FCurrFieldText.isEmpty()) o->SetParams(FCurrFieldText);
                FormFieldMaxLengthTo(o);
            }
            b->FFieldType = wpNewFormField;
        }
        FCurrFieldName.clear();
        FCurrFieldText.clear();
        FCurrFieldFormat.clear();
        FCurrFieldMaxLen = 0;
        FCurrentString.clear();
        documentText();
    } else if (Is(w, "TOC")) {
        // The writer puts "\h" before the source it keeps; taking it out
        // here as at the field end keeps a saved and loaded table of
        // contents from gathering one more "\h" each time.
        opening(QLatin1String(kTocName), WithoutFirstH(b->GetRest()));
        documentText();
    } else if (Is(w, "INCLUDEPICTURE")) {
        // The result shows the linked picture as it was: a picture there is
        // read as any picture and is the field's picture, which the field's
        // end gives the link; only a result without one makes the field
        // load the file. After the engine's own object data, which made the
        // picture, the result's picture is its standard copy and skipped.
        b->FPicturesBeforeResult = ProcessedImageCount();
        b->FPictureMadeBefore = FIgnoreNextPict;
        FCurrentString.clear();
        toString();
    } else {
        PrepareParagraph();
        // A value given apart (a check box's state) is the field's own; the
        // result is only what it showed (its mark) and is passed over.
        const QString given = b->FParamsGiven ? FCurrentString : QString();
        FCurrentString.clear();
        FCurrentStringToObject = AppendTextObject(wpobjTextObject, w, false, false, b->GetRest());
        if (b->FParamsGiven) {
            FCurrentString = given;
            SetDest(rdsSkip);
        } else {
            toString();
        }
    }
}

// A form check box is checked as the file says, else as its default; its
// name and default go back into the file on saving.
void TWPRTFReader::ApplyCheckBoxState(TWPTextObj* box) {
    if (box && box->IsFORMCHECKBOX()) {
        const int32_t state = FCurrFieldResult >= 0 && FCurrFieldResult != kFormFieldUseDefault
                                  ? FCurrFieldResult
                                  : FCurrFieldDefault;
        if (state >= 0) box->SetParams(state ? QStringLiteral("true") : QStringLiteral("false"));
        if (!FCurrFieldName.isEmpty())
            box->SetExtraProp(QLatin1String(WPCheckBoxNameProp), FCurrFieldName);
        if (FCurrFieldDefault >= 0)
            box->SetExtraProp(QLatin1String(WPCheckBoxDefaultProp),
                              QString::number(FCurrFieldDefault ? 1 : 0));
    }
    FCurrFieldName.clear();
    FCurrFieldResult = FCurrFieldDefault = -1;
}

void TWPRTFReader::EndField() {
    FWaitForInsertPoint = false;
    if (TWPTextObj* target = FCurrentStringToObject) {
        target->SetParams(FCurrentString);
        if (target->IsFORMCHECKBOX()) ApplyCheckBoxState(target);
        if (target->IParam() == 0) target->SetIParam(FFieldIParam);
        ApplyObjectFlags(FFieldFrameParam, FFieldModeParam, target);
        ResetObjectParams();
        FCurrentStringToObject = nullptr;
        FCurrentString.clear();
        return;
    }
    TWPStringBuilderReadRTF* b = FStack->FFieldINST.get();
    const bool noMerge = OptNoMergeFields();
    if (FOptHiEditFields && FWrittenByGenerator.isEmpty() && b && b->Tag() != 0) {
        PrepareParagraph();
        if (TWPTextObj* o = AppendTextObject(wpobjMergeField, QString(), true, true, QString()))
            o->SetTag(b->Tag());
        return;
    }
    if (!b) return;
    const QString first = b->GetFirstWord();
    const QString w = first.toUpper();
    TWPTextObj* made = nullptr;
    TWPTextObj* partner = nullptr;
    if (Is(w, "PAGE") || Is(w, "NEXTPAGE") || Is(w, "PRIORPAGE") || Is(w, "PARNUM") ||
        Is(w, "NUMPAGES") || Is(w, "DATE") || Is(w, "TIME")) {
        PrepareParagraph();
        TWPTextObj* o = AppendTextObject(wpobjTextObject, first, false, false, b->GetRest());
        if (o) o->SetParams(FCurrentString);
        // A locked date keeps the result it was saved with: a letter
        // dated in March shows March, not the day it is opened.
        if (o && b->FLocked && (Is(w, "DATE") || Is(w, "TIME"))) {
            TWPTextObjModes m = o->Mode();
            m.insert(wpobjLockEmbeddedText);
            o->SetMode(m);
        }
        FCurrentString.clear();
        FlagsToSingle(o);
        return;
    }
    if (Is(w, "SYMBOL")) {
        PrepareParagraph();
        FlagsToSingle(AppendTextObject(wpobjTextObject, QLatin1String(WPSymbolObjectName), false,
                                       false, b->GetRest()));
        // The field's symbol starts a sequence of its own: a skin tone or
        // joiner after it joins it, whatever sequence was ended before.
        FEmojiJoin = TWPEmojiJoinState{};
        FCurrentString.clear();
        return;
    }
    if (Is(w, "FORMCHECKBOX")) {
        PrepareParagraph();
        TWPTextObj* box = AppendTextObject(wpobjTextObject, QLatin1String(WPFieldFORMCHECKBOX),
                                           false, false, QString(QChar(kCheckBoxSource)));
        ApplyCheckBoxState(box);
        return;
    }
    if (Is(w, "HYPERLINK")) {
        if (b->Tag() != 0) {
            PrepareParagraph();
            int32_t number = 0;
            const QString target = HyperlinkTarget(b, number);
            // Both halves of a link carry its name.
            made = AppendTextObject(wpobjHyperlink,
                                    FCurrentExString.isEmpty() ? b->FOpeningName : FCurrentExString,
                                    true, true, target);
            if (made) {
                if (number) made->SetCParam(number);
                made->SetTag(b->Tag());
            }
        }
    } else if (Is(w, "TOC")) {
        const QString rest = WithoutFirstH(b->GetRest());
        if (b->Tag() != 0 && !noMerge) {
            PrepareParagraph();
            made = AppendTextObject(wpobjMergeField, QLatin1String(kTocName), true, true, rest);
            if (made) made->SetTag(b->Tag());
        }
    } else if (Is(w, "PAGEREF")) {
        QString rest = b->GetRest();
        const int cut = rest.indexOf(QLatin1Char('\\'));
        if (cut >= 0) rest.truncate(cut);
        PrepareParagraph();
        made = AppendTextObject(wpobjReference, Dequoted(rest.trimmed()), false, false,
                                FCurrentString);
        FCurrentString.clear();
    } else if (Is(w, "MERGEFIELD") || Is(w, "FORMTEXT")) {
        if (FIgnoreNextField) {
            FIgnoreNextField = false;
        } else {
            const QString name = b->GetNext().trimmed();
            const QString rest = b->GetRest();
            if (b->Tag() == 0 && !noMerge) {
                PrepareParagraph();
                partner = AppendTextObject(wpobjMergeField, name, false, true, rest);
                if (partner) b->SetTag(partner->NewTag());
                // Both halves of a form field lie within an editable area.
                if (partner && b->FFieldType == wpNewFormField) {
                    TWPTextObjModes m = partner->Mode();
                    m.insert(wpobjWithinEditable);
                    partner->SetMode(m);
                    FormFieldMaxLengthTo(partner);
                }
            }
            TParagraph* p = FCurrentParagraph;
            if (FLastOldInsertPoint && p && p->CharCount > 0 &&
                !p->IsCharObject(p->CharCount - 1)) {
                const QString open = FLastOldInsertPoint->Params();
                const char16_t last = p->CharItem[size_t(p->CharCount - 1)];
                if ((open == QStringLiteral("\u00AB") && last == 0x00BB) ||
                    (open == QLatin1String("<") && last == u'>') ||
                    (open == QLatin1String("[") && last == u']'))
                    p->DeleteChar(p->CharCount - 1);
            }
            // A result that ended the row ("cell", "row") leaves the table
            // paragraph current: the closing half goes into a paragraph
            // after the table, and the table counts as closed so that what
            // follows is not read into a new row.
            bool afterTable = false;
            if (p && p->IsTable()) {
                TWPCustomTextReader::NewParagraph(100);
                FLastWasSTDPar = false;
                CurrentTableStack()->FInsideTable = false;
                afterTable = true;
            }
            if (!noMerge) {
                if (!afterTable) PrepareParagraph();
                made = AppendTextObject(wpobjMergeField, name, true, true, rest);
                if (made) {
                    if (b->FFieldType == wpNewFormField) {
                        TWPTextObjModes m = made->Mode();
                        m.insert(wpobjWithinEditable);
                        made->SetMode(m);
                    }
                    made->SetTag(b->Tag());
                }
            }
        }
    } else if (Is(w, "VERBORAOBJ")) {
        PrepareParagraph();
        if (FWPTextObjCloseTag != 0) {
            auto it = FTextObjList.find(FWPTextObjCloseTag);
            if (it != FTextObjList.end() && !it->empty()) {
                TWPTextObj* found = it->back();
                it->pop_back();
                if (it->empty()) FTextObjList.erase(it);
                made = AppendTextObject(wpobjCustom, found->Name(), true, true, QString());
                if (made) {
                    TWPTextObjModes m = found->Mode();
                    m.insert(wpobjUsedPairwise);
                    m.insert(wpobjIsOpening);
                    m.erase(wpobjIsClosing);
                    found->SetMode(m);
                    if (TParagraph* fp = found->ParentPar()) {
                        const int32_t at = found->ParentPosInPar();
                        if (at >= 0 && at < fp->CharCount) fp->CharItem[size_t(at)] = 2;
                    }
                    made->SetTag(found->NewTag());
                    made->SetObjType(found->ObjType());
                    made->SetName(found->Name());
                    partner = found;
                }
            }
        } else {
            made = AppendTextObject(wpobjCustom, QString(), false, false, QString());
            if (made) {
                made->ASetWPSS(b->GetRest().toUtf8());
                if (FWPTextObjOpenTag != 0) FTextObjList[FWPTextObjOpenTag].push_back(made);
            }
        }
        FWPTextObjOpenTag = FWPTextObjCloseTag = 0;
    } else if (Is(w, "INCLUDEPICTURE")) {
        if (FIgnoreNextPict || b->FPictureMadeBefore) {
            FIgnoreNextPict = false;
            return;
        }
        const QString name = b->GetNext().trimmed();
        const QString rest = b->GetRest();
        const int32_t before = b->FPicturesBeforeResult;
        if (before >= 0 && ProcessedImageCount() > before) {
            made = ProcessedImageObj(before);
            if (made) made->SetSource(LinkedFileName(name));
        } else {
            PrepareParagraph();
            made = AppendTextObject(wpobjImage, name, false, false, QString());
            if (made) {
                LoadLinkedImage(made, name, rest);
                AddProcessedImage(made);
                if (before >= 0) made->SetParams(FCurrentString);
            }
        }
        if (before >= 0) FCurrentString.clear();
        FPictureName.clear();
        FPictureSource.clear();
    } else {
        PrepareParagraph();
        made = AppendTextObject(wpobjTextObject, w, false, false, QString());
        if (made) made->ASetWPSS(b->GetRest().toUtf8());
    }
    if (made && FFieldIParam != 0) {
        made->SetIParam(FFieldIParam);
        if (partner) partner->SetIParam(FFieldIParam);
    }
    ApplyObjectFlags(FFieldFrameParam, FFieldModeParam, made);
    ResetObjectParams();
}

// ---- old-style insert points ---------------------------------------------------

void TWPRTFReader::OldStyleInsertPoint(int32_t c, bool& consumed) {
    consumed = false;
    TWPStringBuilderReadRTF* b = FStack->LastStringBuilder();
    if (b && b->Tag() == 0) {
        b->GetFirstWord();
        const QString name = b->GetRest().trimmed();
        if (FLastOldInsertPoint &&
            FLastOldInsertPoint->Name().compare(Dequoted(name), Qt::CaseInsensitive) == 0) {
            TWPTextObjModes m = FLastOldInsertPoint->Mode();
            m.insert(wpobjWithinEditable);
            FLastOldInsertPoint->SetMode(m);
            FLastOldInsertPoint = nullptr;
            FIgnoreNextField = true;
        } else {
            FIgnoreNextField = false;
            if (!OptNoMergeFields()) {
                PrepareParagraph();
                if (TWPTextObj* o =
                        AppendTextObject(wpobjMergeField, name, false, true, QString())) {
                    FNewTxtObj = o;
                    b->SetTag(o->NewTag());
                    o->SetParams(QString(QChar(char16_t(c))));
                    FLastOldInsertPoint = o;
                    consumed = true;
                }
            }
        }
    }
    FWaitForInsertPoint = false;
}

// ---- footnotes --------------------------------------------------------------------

// The footnote takes the character before it as its reference mark. A
// superscript mark is the one this engine's writer puts before the group:
// it moves into the object, so that reading and writing again does not add
// a mark each time; for a footnote without a mark it writes a blank, which
// goes as well. Any other character is the text's own and stays.
void TWPRTFReader::EndFootnote() {
    TParagraph* p = FCurrentParagraph;
    if (!p) {
        FCurrentString.clear();
        FFootnoteSizeGiven = false;
        FFootnoteTextAttr = -1;
        FFootnoteNumberAttr = -1;
        FFootnoteIndentGiven = false;
        FFootnoteSpaceGiven = false;
        return;
    }
    auto raised = [this](uint32_t attr) {
        TWPStoredCharAttrInterface a(FRTFProps);
        a.SetCharAttr(attr & 0x00FFFFFFu);
        int32_t on = 0;
        return a.GetIntValue(WPAT_CharStyleON, on) && (on & kSuperscriptBit) != 0;
    };
    const int32_t n = p->CharCount;
    char16_t mark = 0;
    bool superscript = false;
    if (n > 0 && !p->IsCharObject(n - 1)) {
        mark = p->CharItem[size_t(n - 1)];
        superscript = raised(p->CharAttr[size_t(n - 1)]);
    }
    if (mark >= 32 && superscript) p->DeleteChar(n - 1);
    // The number in the note's own text is raised or level with the text
    // as it stands there ("{\super\chftn}" after "plain", or "chftn" in
    // the group of a raised mark; "chftn" after "plain" is level).
    const bool numberLevel = FFootnoteNumberAttr >= 0 && !raised(uint32_t(FFootnoteNumberAttr));
    // The note stands in the text in the format around its group, not in
    // that of its own text ("plain" and the note's style there); the note
    // raises its number itself.
    const uint32_t inNote = CurrentCharAttr();
    // A note whose group states a size ("fs") keeps the size its text
    // begins in. In another program's file a note that states none is in
    // the size the style of its text gives it ("footnote text"), and
    // without one in RTF's plain size, as "plain" sets it and as those
    // programs draw it, whatever the size of the text around its mark.
    // Only this engine's own notes can be without a size of their own: its
    // writer states one when a note has it, and the layout gives the
    // others their share of the text around the mark.
    int32_t noteSize = 0;
    if (FFootnoteSizeGiven && FFootnoteTextAttr >= 0) {
        TWPStoredCharAttrInterface a(FRTFProps);
        a.SetCharAttr(uint32_t(FFootnoteTextAttr) & 0x00FFFFFFu);
        if (!a.GetIntValue(WPAT_CharFontSize, noteSize)) noteSize = 0;
    } else if (FWrittenByVerboraVersion <= 0 && !LoadOpt(loIgnoreFontSize) &&
               !OptIgnoreFontSize()) {
        noteSize = FFootnoteTextAttr >= 0 && FFootnoteStyleSize > 0
                       ? FFootnoteStyleSize
                       : int32_t(kRTFPlainFontSize * 100.0f);
    }
    // Indents the note's group states for its paragraph (a hanging indent
    // that a tab after the number reaches) go with it too.
    const bool indents = FFootnoteIndentGiven && FFootnoteTextAttr >= 0 &&
                         (FFootnoteIndentLeft != 0 || FFootnoteIndentFirst != 0);
    // So does the space its group states before and after its paragraphs.
    const bool spacing = FFootnoteSpaceGiven && FFootnoteTextAttr >= 0 &&
                         (FFootnoteSpaceBefore > 0 || FFootnoteSpaceAfter > 0);
    FFootnoteSizeGiven = false;
    FFootnoteTextAttr = -1;
    FFootnoteNumberAttr = -1;
    FFootnoteIndentGiven = false;
    FFootnoteSpaceGiven = false;
    // The format around the group is that of the group it stands in: the
    // note's own group holds the format of its text by now (a group opened
    // within the note's text takes it as the one to return to).
    CharRec().SetCharAttr(FStack->FPrevious ? FStack->FPrevious->CharAttr : FStack->CharAttr);
    CharRec().UndefineStyle(afsSuper, false);
    CharRec().UndefineStyle(afsSub, false);
    ApplyCharAttr();
    // A note that begins the paragraph of a pending section break starts
    // the section with it.
    if ((FIsNewSection || FRestartPageNr) && PlainPar(p)) MarkNewSection(p);
    TWPTextObj* o = AppendTextObject(wpobjFootnote, QString(), false, false, FCurrentString);
    CharRec().SetCharAttr(inNote);
    ApplyCharAttr();
    if (o) {
        // A note without a mark of its own shows the automatic number, which
        // the writer writes as "\chftn" and which reads back as "#": read it
        // in that form at once, so that it reads back as it was read.
        o->SetParams(mark > 32 ? QString(QChar(mark)) : QStringLiteral("#"));
        // The words written before the note's mark are the note's own; the
        // next field starts without them.
        FlagsToSingle(o);
        if (FFootnoteIsEndnote || FEndnotesOnly || FFootnotesAtEnd) o->SetIParam(WPNoteIsEndnote);
        if (noteSize > 0 || indents || spacing) o->MakeStyle(true);
        if (numberLevel) WPSetNoteNumberRaised(o, false);
        if (TWPTextStyle* own = o->Style()) {
            if (noteSize > 0) own->ASet(WPAT_CharFontSize, noteSize);
            if (indents) {
                own->ASet(WPAT_IndentLeft, FFootnoteIndentLeft);
                own->ASet(WPAT_IndentFirst, FFootnoteIndentFirst);
            }
            if (spacing) {
                if (FFootnoteSpaceBefore > 0) own->ASet(WPAT_SpaceBefore, FFootnoteSpaceBefore);
                if (FFootnoteSpaceAfter > 0) own->ASet(WPAT_SpaceAfter, FFootnoteSpaceAfter);
            }
        }
    }
    FFootnoteIsEndnote = false;
    FCurrentString.clear();
}

} // namespace verbora
