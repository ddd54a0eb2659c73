// The RTF reader's pictures, engine objects and shapes: the picture and
// shape destinations, the words that describe a picture, an object or a
// shape while it is read, and the image object made when a picture group
// ends, placed as its shape or its own words say. Linked pictures load
// through the document.
#include "engine/formats/rtf_reader.h"

#include "engine/document/document_collection.h"
#include "engine/document/wp_object_factory.h"
#include "engine/model/drawing_utils.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_object_kinds.h"
#include "engine/model/wrap_distance.h"

#include <cstdlib>

namespace verbora {

namespace {

constexpr char kWaterMarkShape[] = "PowerPlusWaterMarkObj";
constexpr char kHorzLineName[] = "TWPOHorzLine";

// The value of a switch of a linked picture: the digits right after it.
bool SwitchValue(const QString& text, const char* sw, int32_t& value) {
    const int at = text.indexOf(QLatin1String(sw));
    if (at < 0) return false;
    int i = at + int(qstrlen(sw));
    int64_t v = 0;
    while (i < text.size() && text[i].isDigit() && v < 100000000)
        v = v * 10 + text[i++].digitValue();
    value = int32_t(v);
    return true;
}

const char* ExtensionOf(TWPRTFPictType t) {
    switch (t) {
    case wpreadPictBMPFile:
    case wpreadPictDBitmap:
    case wpreadPictWBitmap:
        return "BMP";
    case wpreadPictEMF:
    case wpreadPictPMMetafile:
        return "EMF";
    case wpreadPictPNG:
        return "PNG";
    case wpreadPictJPEG:
        return "JPG";
    case wpreadPictMAC:
        return "PICT";
    case wpreadPictWMetafile:
        return "WMF";
    default:
        return nullptr;
    }
}

void AddMode(TWPTextObj* obj, TWPTextObjMode m) {
    TWPTextObjModes modes = obj->Mode();
    modes.insert(m);
    obj->SetMode(modes);
}

// Anchors an object to the page or to its paragraph (never both).
void Anchor(TWPTextObj* obj, TWPTextObjMode m) {
    TWPTextObjModes modes = obj->Mode();
    modes.erase(wpobjRelativeToPage);
    modes.erase(wpobjRelativeToParagraph);
    modes.insert(m);
    obj->SetMode(modes);
}

} // namespace

void TWPRTFReader::ResetObjectState() {
    FPicture = std::make_unique<TWPReadPictData>(FRTFProps);
    FPictureName.clear();
    FPictureSource.clear();
    FIgnoreNextPict = FLastPictWasUnknown = false;
    FShape = TWPShapeProps{};
    fShapeParam.clear();
    fShapeType = 0;
    fShapewzName.clear();
    FShapeDescription.clear();
    FShapeImage = FEngineImage = nullptr;
    wpobjdata.clear();
    FWaitForInsertPoint = FIgnoreNextField = false;
    FLastOldInsertPoint = FNewTxtObj = FCurrentStringToObject = nullptr;
    FCurrFieldName.clear();
    FCurrFieldText.clear();
    FCurrFieldFormat.clear();
    FCurrFieldMaxLen = 0;
    ResetObjectParams();
    FWPTextObjOpenTag = FWPTextObjCloseTag = 0;
    FTextObjList.clear();
}

void TWPRTFReader::ForgetObjectsOf(TParagraph* par) {
    auto gone = [par](TWPTextObj*& o) {
        if (o && o->ParentPar() == par) o = nullptr;
    };
    gone(FLastOldInsertPoint);
    gone(FNewTxtObj);
    gone(FCurrentStringToObject);
    gone(FShapeImage);
    gone(FEngineImage);
    for (auto it = FTextObjList.begin(); it != FTextObjList.end();) {
        std::erase_if(*it, [par](TWPTextObj* o) { return o->ParentPar() == par; });
        it = it->empty() ? FTextObjList.erase(it) : std::next(it);
    }
}

bool TWPRTFReader::AttachEmbedded(TWPTextObj* txt, std::unique_ptr<TWPObject> obj) {
    if (!txt || !obj) return false;
    txt->SetObjRef(obj.get());
    if (!obj->OwnedBy() && FRTFProps) FRTFProps->AddReferencedObject(obj.get());
    if (!obj->OwnedBy()) {
        txt->SetObjRef(nullptr);
        return false;
    }
    obj.release();
    return true;
}

// ---- flags and shapes ----------------------------------------------------------

void TWPRTFReader::ApplyObjectFlags(int32_t FrameFlags, int32_t ModeFlags, TWPTextObj* obj) {
    if (!obj) return;
    TWPTextObjFrames frame = obj->Frame();
    static constexpr TWPTextObjFrame kFrames[] = {wpframeFine, wpframe1pt, wpframe2pt,
                                                  wpframeShadow};
    for (int i = 0; i < 4; ++i)
        if (FrameFlags & (1 << i)) frame.insert(kFrames[i]);
    obj->SetFrame(frame);
    static constexpr TWPTextObjMode kModes[] = {
        wpobjObjectUnderText,   wpobjPositionAtRight,
        wpobjPositionAtCenter,  wpobjPositionInMargin,
        wpobjLockedPos,         wpobjSizingDisabled,
        wpobjSizingAspectRatio, wpobjReadSourceFromEmbeddedText};
    TWPTextObjModes modes = obj->Mode();
    for (int i = 0; i < 8; ++i)
        if (ModeFlags & (1 << i)) modes.insert(kModes[i]);
    obj->SetMode(modes);
}

void TWPRTFReader::ResetShape() {
    FShape = TWPShapeProps{};
    FShape.shpbxmethod = 2;
    FShape.shpbymethod = 2;
    FShape.shpbxmode = 2;
    FShape.shpbypara = true;
    fShapeParam.clear();
    fShapewzName.clear();
    FShapeDescription.clear();
    FShapeImage = nullptr;
    FShapePropertyName.clear();
    fShapeType = 0;
    FShape.reading = true;
}

// Of the shape properties a picture's description and name are kept
// ("wzDescription", "wzName": how word processors store what a picture
// shows, in the shape or in the picture's own "picprop" group); the name
// is the shape's name too. They describe the picture being read, or the
// one its shape made before them. So are the distances the shape keeps
// from the text on each side ("dxWrapDistLeft" ... in EMU): they go with
// the shape's picture, made before them or after.
void TWPRTFReader::AddShapeProperty() {
    // Also called when a name ends: a value comes with text.
    const QString value = FCurrentString.trimmed();
    if (value.isEmpty()) return;
    FCurrentString.clear();
    const bool description =
        FShapePropertyName.compare(QLatin1String("wzDescription"), Qt::CaseInsensitive) == 0;
    const bool name = FShapePropertyName.compare(QLatin1String("wzName"), Qt::CaseInsensitive) == 0;
    TWPWrapSide side = TWPWrapSide::Left;
    const bool distance = WPWrapDistanceSide(FShapePropertyName, side);
    FShapePropertyName.clear();
    if (distance) {
        if (FShapeImage && !FPicture->pReading) {
            WPSetWrapDistance(FShapeImage, side, value);
            return;
        }
        // One entry a side: a shape that names a side again replaces it.
        const QString key = QLatin1String(WPWrapDistanceName(side)) + QLatin1Char('=');
        fShapeParam.removeIf([&key](const QString& pair) { return pair.startsWith(key); });
        fShapeParam.append(key + value);
        return;
    }
    if (!description && !name) return;
    if (description) {
        FShapeDescription = value;
    } else {
        fShapewzName = value;
        FShape.shpName = value;
    }
    if (FShapeImage && !FPicture->pReading) DescribePicture(FShapeImage);
}

// The distances the shape gives before its picture go with the picture;
// other properties of the shape, were any kept, with its object.
void TWPRTFReader::KeepShapeDistances(TWPTextObj* txt) {
    for (const QString& pair : fShapeParam) {
        const int eq = pair.indexOf(QLatin1Char('='));
        TWPWrapSide side = TWPWrapSide::Left;
        if (WPWrapDistanceSide(pair.left(eq), side))
            WPSetWrapDistance(txt, side, pair.mid(eq + 1));
        else if (txt->ObjRef())
            txt->ObjRef()->SetShapeParamValue(pair.left(eq), pair.mid(eq + 1));
    }
}

// The description becomes the picture's text (what it is called where
// it stands, read aloud for it), the name its object's name where it has
// none of its own.
void TWPRTFReader::DescribePicture(TWPTextObj* txt) {
    if (!FShapeDescription.isEmpty()) txt->SetName(FShapeDescription);
    TWPObject* obj = txt->ObjRef();
    if (!fShapewzName.isEmpty() && obj && obj->objname().isEmpty()) obj->Setobjname(fShapewzName);
    FShapeDescription.clear();
    fShapewzName.clear();
}

namespace {

// Whether the shape's vertical words anchor it to its paragraph, as the
// vertical part below decides.
bool ParagraphAnchored(const TWPShapeProps& s) {
    if (s.shpbyignore) return s.shpbymethod == 2 || s.shpbymethod == 3;
    return s.shpbypara;
}

} // namespace

void TWPRTFReader::ApplyShapePosition(TWPTextObj* obj) {
    if (!obj) return;
    const TWPShapeProps& s = FShape;
    int32_t x = std::min(s.shpleft, s.shpright);
    if (s.shpbxignore) {
        if (s.shpbxmethod == 0) {
            x += FLayout.margl;
        } else if (s.shpbxmethod == 2) {
            x += FLayout.margl;
            AddMode(obj, wpobjPosHRelativeToPChar);
        }
    } else if (s.shpbxmode == 1) {
        x += s.dx;
    } else if (s.shpbxmode == 2 && !ParagraphAnchored(s)) {
        // From the margin (or column): on the page that is the left margin
        // further; an object that moves with its paragraph is placed from
        // the start of its lines, which already stand at the margin.
        x += FLayout.margl;
    }
    obj->SetRelX(x);
    if (s.shpfblwtxt == 1) AddMode(obj, wpobjObjectUnderText);
    int32_t y = std::min(s.shptop, s.shpbottom);
    if (s.shpbyignore) {
        if (s.shpbymethod == 0 || s.shpbymethod == 1) {
            Anchor(obj, wpobjRelativeToPage);
            y += s.dy;
        } else if (s.shpbymethod == 2 || s.shpbymethod == 3) {
            Anchor(obj, wpobjRelativeToParagraph);
        }
    } else if (s.shpbypara) {
        Anchor(obj, wpobjRelativeToParagraph);
    } else if (s.shpbypage || !s.shpbychar) {
        Anchor(obj, wpobjRelativeToPage);
        y += s.dy;
        if (s.shpbymode == 2) {
            y += FLayout.margt;
            if (FLoadInHeaderFooter) y -= FLayout.marg_header;
        }
    } else {
        TWPTextObjModes m = obj->Mode();
        m.erase(wpobjRelativeToPage);
        m.erase(wpobjRelativeToParagraph);
        obj->SetMode(m);
    }
    obj->SetRelY(y);
    switch (s.shpwr) {
    case 1:
        obj->SetWrap(wpwrUseWholeLine);
        break;
    case 2:
    case 4:
    case 5:
        obj->SetWrap(s.shpwrk == 0   ? wpwrBoth
                     : s.shpwrk == 1 ? wpwrLeft
                     : s.shpwrk == 2 ? wpwrRight
                                     : wpwrAutomatic);
        break;
    default:
        obj->SetWrap(wpwrNone);
        break;
    }
    if (s.WPPosmode == 1) AddMode(obj, wpobjPositionInMargin);
    if (s.WPPosmode == 2) AddMode(obj, wpobjPositionAtCenter);
    if (s.WPPosmode == 3) AddMode(obj, wpobjPositionAtRight);
    if (s.wpExtra & 1) AddMode(obj, wpobjDisableAutoSize);
    ApplyObjectFlags(FFieldFrameParam, FFieldModeParam, obj);
    const int64_t w = std::llabs(int64_t(s.shpright) - s.shpleft);
    const int64_t h = std::llabs(int64_t(s.shpbottom) - s.shptop);
    if (w > 0 && h > 0 && obj->Width() == 0 && obj->Height() == 0) {
        obj->SetWidth(int32_t(std::min<int64_t>(w, INT32_MAX)));
        obj->SetHeight(int32_t(std::min<int64_t>(h, INT32_MAX)));
    }
    FShape.shpbxmethod = 2;
    FShape.shpbymethod = 2;
    FShape.shpbxmode = 2;
    FShape.shpbymode = 0;
    FShape.shpbypara = true;
}

// ---- destinations -----------------------------------------------------------------

void TWPRTFReader::StartPicture(int32_t ActionID) {
    auto start = [this] {
        FPicture->Clear();
        FPicture->pReading = true;
        SetDest(rdsPicture);
        FStack->FIgnoreNextImg = false;
    };
    switch (ActionID) {
    case rtfaPict:
        if (FShape.shpName.left(21).compare(QLatin1String(kWaterMarkShape), Qt::CaseInsensitive) ==
            0) {
            start();
            FPicture->wpDrawAsBitmap = true;
        } else if (Dest() != rdsSkip && Dest() != rdsShprslt) {
            // A shape's picture is its "pib" property; a picture in another
            // one (the fill of a picture frame, which word processors write
            // with the same picture again) is no picture of the text.
            const bool otherProperty =
                Dest() == rdsShpSV &&
                FShapePropertyName.compare(QLatin1String("pib"), Qt::CaseInsensitive) != 0;
            if (otherProperty || FStack->FIgnoreNextImg || LoadOpt(loIgnoreGraphics))
                SetDest(rdsSkip);
            else
                start();
        }
        break;
    case rtfaNonshppict: // nonshppict: the alternative of a picture that was not understood
        if (FLastPictWasUnknown) {
            FLastPictWasUnknown = false;
            SetDest(rdsNorm);
        } else {
            SetDest(rdsSkip);
        }
        break;
    case rtfaVerbora: // verbora: the engine's own object
        if (LoadOpt(loIgnoreVerboraObjects)) {
            SetDest(rdsSkip);
            break;
        }
        FPicture->Clear();
        FPicture->pReading = true;
        FPicture->pType = wpreadVerbora;
        SetDest(rdsPicture);
        FPictureName.clear();
        FPictureSource.clear();
        break;
    // A picture or shape inside a group that is passed over belongs to
    // what is passed over (a page style's header in another program's
    // table of page styles): it stays skipped, text and picture alike.
    case rtfaShppict:
        if (Dest() == rdsSkip) break;
        SetDest(rdsNorm);
        FLastPictWasUnknown = false;
        ResetShape();
        FShape.shpbypara = false;
        FShape.shpbychar = true;
        break;
    case rtfaShpinst:
        if (Dest() == rdsSkip) break;
        if (Dest() != rdsShpinst) {
            SetDest(rdsShpinst);
            ResetShape();
        }
        break;
    case rtfaShprslt:
        SetDest(rdsShprslt);
        FStack->FIgnoreNextImg = true;
        break;
    case rtfaShptxt:
        SetDest(rdsShpText);
        break;
    case rtfaSn:
    case rtfaSv:
    case rtfaSp:
        SetDest(ActionID == rtfaSn ? rdsShpSN : ActionID == rtfaSv ? rdsShpSV : rdsShpSP);
        FCurrentString.clear();
        break;
    case rtfaWpextradata:
        if (Dest() == rdsPicture && FPicture->pReading) {
            if (FPicture->wpextradata)
                FPicture->wpextradata->Clear();
            else
                FPicture->wpextradata = std::make_unique<TWPMemoryStream>();
            SetDest(rdswpextradata);
        } else {
            SetDest(rdsSkip);
        }
        break;
    case rtfaWpobjdata:
        wpobjdata.clear();
        SetDest(rdswpobjdata);
        break;
    default:
        SetDest(rdsSkip);
        break;
    }
}

std::unique_ptr<TWPObject> TWPRTFReader::InsertPicture() {
    if (FStack->FIgnoreNextImg || LoadOpt(loIgnoreGraphics)) return nullptr;
    TWPReadPictData& d = *FPicture;
    if (d.pType == wpreadVerbora) {
        int32_t tag = d.pTag, w = d.w, h = d.h;
        QString name = FPictureSource;
        std::unique_ptr<TWPObject> obj =
            ReadObjectStream(RTFDataCollection(), &d.pData, tag, name, w, h);
        bool allowBinary = true;
        FIgnoreNextPict = obj && obj->CanSaveAsRTF(nullptr, allowBinary);
        return obj;
    }
    if (FIgnoreNextPict) {
        FIgnoreNextPict = false;
        return nullptr;
    }
    const char* ext = ExtensionOf(d.pType);
    if (!ext) return nullptr;
    std::unique_ptr<TWPObject> obj =
        CreateObjectForExtension(RTFDataCollection(), QLatin1String(ext));
    if (!obj) return nullptr;
    obj->SetCreatedForClassName(QLatin1String(ext));
    obj->SetFileExtension(QLatin1String(ext));
    const bool read = obj->ReadRTFData(this, FPicture.get());
    if (obj->ContentsRefused() && !Clipboard()) {
        const QString text = QString::fromLatin1(WPMsgPictureRefused);
        Problems().Add(text);
        RTFDataCollection()->StatusMsg(kStatusRTFReaderRepair, text);
    }
    if (!read) return nullptr;
    return obj;
}

void TWPRTFReader::EndPicture() {
    TWPReadPictData& d = *FPicture;
    if (!OptNoImages()) {
        if (!d.HasBinData && d.pData.size() > 0) {
            HexDecodeStream(d.pData);
            d.pData.seek(0);
        }
        // The standard copy of a picture the engine's own data made
        // before it is skipped; its shape still describes that picture.
        const bool copy = FIgnoreNextPict && d.pType != wpreadVerbora;
        std::unique_ptr<TWPObject> obj = InsertPicture();
        if (!obj) {
            FLastPictWasUnknown = true;
            if (copy && FShape.reading && FEngineImage) {
                FShapeImage = FEngineImage;
                KeepShapeDistances(FEngineImage);
            }
        } else {
            FLastPictWasUnknown = false;
            PrepareParagraph();
            TWPTextObj* txt =
                AppendTextObject(wpobjImage, FPictureName, false, false, FPictureSource);
            FPictureName.clear();
            FPictureSource.clear();
            if (!txt) {
                // No paragraph takes it: the object goes with obj.
            } else if (ApplyTempSaveTextObjHelper(*txt, obj.get())) {
                obj.reset();
            } else if (auto* dummy = dynamic_cast<TWPODummyObject*>(obj.get())) {
                if (dummy->ComponentName().compare(QLatin1String(kHorzLineName),
                                                   Qt::CaseInsensitive) == 0) {
                    txt->SetObjType(wpobjHorizontalLine);
                } else {
                    txt->SetWidth(dummy->WidthTW());
                    txt->SetHeight(dummy->HeightTW());
                }
                obj.reset();
            } else {
                const QString stream = obj->StreamName();
                const int32_t w = obj->WidthTW(), h = obj->HeightTW();
                TWPObject* raw = obj.get();
                if (AttachEmbedded(txt, std::move(obj))) {
                    if (!stream.isEmpty()) {
                        RTFDataCollection()->RequestHTTPImage(this, FLoadPath, stream, txt);
                        txt->SetSource(stream);
                    }
                    TWPObject* now = txt->ObjRef() ? txt->ObjRef() : raw;
                    txt->SetWidth(now->WidthTW() ? now->WidthTW() : w);
                    txt->SetHeight(now->HeightTW() ? now->HeightTW() : h);
                    // The engine's object data tells the size the picture is
                    // shown at when it differs from its object's own.
                    if (d.pType == wpreadVerbora && d.pGoalWidth > 0 && d.pGoalHeight > 0) {
                        txt->SetWidth(d.pGoalWidth);
                        txt->SetHeight(d.pGoalHeight);
                    }
                    AddProcessedImage(txt);
                    DescribePicture(txt);
                    FEngineImage = d.pType == wpreadVerbora ? txt : nullptr;
                    if (FShape.reading) {
                        FShapeImage = txt;
                        // The picture fills its shape: the shape's size is
                        // what other programs lay out. A frame's picture
                        // gives no size of its own, and some writers give
                        // a scale over the picture's pixels where the shown
                        // size is meant ("picwgoal" with "picscalex").
                        const int64_t sw = std::llabs(int64_t(FShape.shpright) - FShape.shpleft);
                        const int64_t sh = std::llabs(int64_t(FShape.shpbottom) - FShape.shptop);
                        if (d.pType != wpreadVerbora && sw > 0 && sh > 0) {
                            txt->SetWidth(int32_t(std::min<int64_t>(sw, INT32_MAX)));
                            txt->SetHeight(int32_t(std::min<int64_t>(sh, INT32_MAX)));
                        }
                        ApplyShapePosition(txt);
                        if (txt->Wrap() != wpwrNone && txt->Wrap() != wpwrUseWholeLine)
                            for (TWPWrapSide side : {TWPWrapSide::Left, TWPWrapSide::Right})
                                WPSetWrapDistance(txt, side,
                                                  QString::number(WPShapeWrapDistanceDefaultEmu));
                        KeepShapeDistances(txt);
                    } else {
                        if (d.wpFloatMode != 0) {
                            Anchor(txt, d.wpFloatMode == 2 ? wpobjRelativeToPage
                                                           : wpobjRelativeToParagraph);
                            txt->SetRelX(d.wpFloatX);
                            txt->SetRelY(d.wpFloatY);
                            if (d.wpWrapMode >= 0 && d.wpWrapMode < 5)
                                txt->SetWrap(TTextObjWrap(d.wpWrapMode));
                        }
                        if (d.wpModeMode != 0) {
                            // The mode and frame words carry the sets' own bits,
                            // as the writer writes them.
                            txt->SetMode(TWPTextObjModes::fromBits(
                                uint32_t(d.wpModeMode) & ((1u << WPTextObjModeCount) - 1)));
                            if (txt->Mode().contains(wpobjCreateAutoName) && txt->ObjRef())
                                txt->ObjRef()->MakeUniqueName();
                        }
                        if (d.wpFrameMode != 0)
                            txt->SetFrame(
                                TWPTextObjFrames::fromBits(uint32_t(d.wpFrameMode) & 0x1Fu));
                    }
                }
            }
        }
    }
    // What described a picture that made no object describes no other.
    FShapeDescription.clear();
    fShapewzName.clear();
    FPicture->Clear();
    FPicture->pReading = false;
    FShape.reading = false;
}

QString TWPRTFReader::LinkedFileName(const QString& FileName) {
    QString name = FileName;
    name.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return name;
}

void TWPRTFReader::LoadLinkedImage(TWPTextObj* obj, const QString& FileName,
                                   const QString& Switches) {
    if (!obj) return;
    const QString name = LinkedFileName(FileName);
    obj->SetSource(name);
    int32_t v = 0, width = 0, height = 0;
    if (SwitchValue(Switches, "\\w", width)) obj->SetWidth(width);
    if (SwitchValue(Switches, "\\h", height)) obj->SetHeight(height);
    int32_t pm = 0;
    if (SwitchValue(Switches, "\\pm", pm) && (pm == 1 || pm == 2)) {
        Anchor(obj, pm == 2 ? wpobjRelativeToPage : wpobjRelativeToParagraph);
        if (SwitchValue(Switches, "\\px", v)) obj->SetRelX(v);
        if (SwitchValue(Switches, "\\py", v)) obj->SetRelY(v);
        if (SwitchValue(Switches, "\\pw", v) && v >= 1 && v <= 5) obj->SetWrap(TTextObjWrap(v));
    }
    RTFDataCollection()->RequestHTTPImage(this, FLoadPath, name, obj);
    // Loading sizes the object to its picture; the switches win.
    if (width) obj->SetWidth(width);
    if (height) obj->SetHeight(height);
    if (TWPObject* o = obj->ObjRef()) {
        int32_t w = 0, h = 0;
        if (obj->Width() == 0 || obj->Height() == 0) o->GetContentsWH(w, h, false);
        if (obj->Width() == 0) obj->SetWidth(w);
        if (obj->Height() == 0) obj->SetHeight(h);
        o->SetStreamName(name);
    }
}

// ---- picture, object and shape words -------------------------------------------

bool TWPRTFReader::ObjectCommand(int32_t id, int32_t v) {
    TWPReadPictData& p = *FPicture;
    const bool reading = p.pReading;
    switch (id) {
    case rtfaEmfblip:
        if (reading) p.pType = TWPRTFPictType(v);
        return true;
    case rtfaWmetafile:
        if (reading) {
            p.pType = wpreadPictWMetafile;
            p.mMetafile = v;
        }
        return true;
    case rtfaPmmetafile:
        if (reading) {
            p.pType = wpreadPictPMMetafile;
            p.pMetafile = v;
        }
        return true;
    case rtfaDibitmap:
    case rtfaWbitmap:
        if (reading && v == 0) p.pType = id == rtfaDibitmap ? wpreadPictDBitmap : wpreadPictWBitmap;
        return true;
    case rtfaPicbmp:
        if (reading) p.MetaHasBMP = true;
        return true;
    case rtfaWbmbitspixel:
        if (reading) p.bPixels = v;
        return true;
    case rtfaWbmplanes:
        if (reading) p.WPlanes = v;
        return true;
    case rtfaWbmwidthbytes:
        if (reading) p.WWidthBytes = v;
        return true;
    case rtfaPicw:
    case rtfaPich:
        if (reading) {
            p.HasWH = true;
            (id == rtfaPicw ? p.w : p.h) = v;
        }
        return true;
    case rtfaPicwgoal:
        if (reading) p.pGoalWidth = v;
        return true;
    case rtfaPichgoal:
        if (reading) p.pGoalHeight = v;
        return true;
    case rtfaPicscalex:
        if (reading) p.pScaleWidth = v;
        return true;
    case rtfaPicscaley:
        if (reading) p.pScaleHeight = v;
        return true;
    case rtfaPicscaled:
    case rtfaDefshp:
    case rtfaShpbxignore:
    case rtfaShpbyignore:
        return true;
    case rtfaPiccropl:
        if (reading) p.pCropL = v;
        return true;
    case rtfaPiccropr:
        if (reading) p.pCropR = v;
        return true;
    case rtfaPiccropt:
        if (reading) p.pCropT = v;
        return true;
    case rtfaPiccropb:
        if (reading) p.pCropB = v;
        return true;
    case rtfaBliptag:
        if (reading) p.pTag = v;
        return true;
    case rtfaBlipupi:
        if (reading) p.pUnits = v;
        return true;
    case rtfaPpar:
        if (reading) p.wpFloatMode = v;
        return true;
    case rtfaRelx: // relx: files of engine versions below 5 counted from the page
        if (reading && FWrittenByVerboraVersion < 5)
            p.wpFloatX =
                int32_t(std::clamp<int64_t>(int64_t(v) + FLayout.margl, INT32_MIN, INT32_MAX));
        return true;
    case rtfaWprelx:
        if (reading) p.wpFloatX = v;
        return true;
    case rtfaRely:
        if (reading) p.wpFloatY = v;
        return true;
    case rtfaPicwrap:
        if (reading) p.wpWrapMode = v;
        return true;
    case rtfaWpomode:
        if (reading) p.wpModeMode = v;
        return true;
    case rtfaWpoframe:
        if (reading) p.wpFrameMode = v;
        FShape.wpFrameMode = v;
        return true;
    case rtfaShprotation:
        p.fRotation = v;
        return true;
    case rtfaWpfopen:
        FWPTextObjOpenTag = v;
        FWPTextObjCloseTag = 0;
        return true;
    case rtfaWpfclose:
        FWPTextObjOpenTag = 0;
        FWPTextObjCloseTag = v;
        return true;
    case rtfaWpiparam:
        FFieldIParam = v;
        return true;
    case rtfaWpframeparam:
        FFieldFrameParam = v;
        FShape.wpFrameMode = v;
        return true;
    case rtfaWpmodeparam:
        FFieldModeParam = v;
        return true;
    case rtfaWprender:
        FObjectRenderMode = v;
        return true;
    case rtfaShpleft:
        FShape.shpleft = v;
        return true;
    case rtfaShptop:
        FShape.shptop = v;
        return true;
    case rtfaShpright:
        FShape.shpright = v;
        return true;
    case rtfaShpbottom:
        FShape.shpbottom = v;
        return true;
    case rtfaShpfhdr:
        FShape.shpfhdr = v;
        return true;
    case rtfaShpwr:
        FShape.shpwr = v;
        return true;
    case rtfaShpwrk:
        FShape.shpwrk = v;
        return true;
    case rtfaShpfblwtxt:
        FShape.shpfblwtxt = v;
        return true;
    case rtfaShpbypage:
        FShape.shpbypage = true;
        FShape.shpbypara = false;
        FShape.shpbymethod = 1;
        return true;
    case rtfaShpbypara:
        FShape.shpbypara = true;
        return true;
    case rtfaShpbxpage: // shpbxpage, shpbxpara, shpbxcolumn: not in files of versions 5 to 5.2
        if (!(FWrittenByVerboraVersion >= 5 && FWrittenByVerboraVersion <= 5.2)) {
            FShape.shpbxmode = v;
            FShape.shpbxmethod = v;
        }
        return true;
    case rtfaPosrelh:
        FShape.shpbxmethod = v;
        return true;
    case rtfaPosrelv:
        FShape.shpbymethod = v;
        return true;
    case rtfaShpbxmargin:
        if (v == 2) {
            FShape.shpbxmethod = FShape.shpbxmode = 2;
            FShape.shpbypara = false;
        }
        return true;
    case rtfaShpbymargin:
        if (v == 2) {
            FShape.shpbymethod = FShape.shpbymode = 2;
            FShape.shpbypara = false;
            FShape.shpbypage = true;
        }
        return true;
    case rtfaWpshppos:
        FShape.WPPosmode = v;
        return true;
    case rtfaWpshpflg:
        FShape.wpExtra |= v;
        return true;
    case rtfaShp:
        FStack->ShapeGroup = true;
        return true;
    default:
        return false;
    }
}

} // namespace verbora
