#pragma once
// TWPObjectEnv: the document's text-object manager. It inserts text objects
// and embedded objects at the cursor or at a given place, finds objects (the
// pair around a position, the partner of a pair, the object with a tag),
// moves them between positions and placements, and reads and sets the
// selected object. Every document owns one.
//   object_manager.cpp         lists, cursor and selection, finding
//   object_manager_change.cpp  moving, resizing, inserting; form check boxes
#include "engine/model/text_obj.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

class TWPRTFDataCollectionBase;
class TWPRTFDataBlock;
class TParagraph;
class TWPObject;

// Engine messages of the manager.
constexpr int32_t WPMSG_ObjectReleased = 1016;

// Texts of the manager.
inline constexpr char WPMsgNotFormCheckbox[] = "Object is not FORMCHECKBOX!";

class TWPObjectEnv {
public:
    explicit TWPObjectEnv(TWPRTFDataCollectionBase* RTFData);
    ~TWPObjectEnv();
    TWPObjectEnv(const TWPObjectEnv&) = delete;
    TWPObjectEnv& operator=(const TWPObjectEnv&) = delete;

    TWPRTFDataCollectionBase* RTFData() const { return FRTFData; }

    // ------------------------------------------------------------------
    // Counting and listing. The lists are snapshots, valid until the text
    // changes; an object referenced twice is listed twice.
    int32_t Count();
    TWPObject* GetObjectList(int32_t Index) const;
    int32_t ObjCount();
    TWPTextObj* GetTextObjectList(int32_t Index) const;

    // ------------------------------------------------------------------
    // Cursor and selection
    TWPTextObj* AtCP() const;
    void SetAtCP(TWPTextObj* obj) { GotoObject(obj); }
    TWPTextObj* SelectedObj() const;
    void SetSelectedObj(TWPTextObj* obj);
    TWPObject* Selected() const;
    void SetSelected(TWPObject* obj);
    bool GotoNext();
    bool GotoPrior();
    bool GotoObject(TWPTextObj* obj);
    bool GotoObject(TWPObject* obj);

    // ------------------------------------------------------------------
    // Finding
    TWPTextObj* LocateInner(TParagraph* Par, int32_t posinpar, TWPTextObjTypes MatchTypes,
                            TParagraph*& StartPar, TParagraph*& EndPar, int32_t& StartPosInPar,
                            int32_t& EndPosInPar);
    TWPTextObj* LocateNext(TWPTextObjTypes MatchTypes, TParagraph*& StartPar, TParagraph*& EndPar,
                           int32_t& StartPosInPar, int32_t& EndPosInPar);
    bool FindSibling(TParagraph*& Par, int32_t& posinpar);
    TWPTextObj* TextObjectGet(int32_t Tag, bool LocateInAlltexts);

    // ------------------------------------------------------------------
    // Changing objects (object_manager_change.cpp)
    void TextObjectBounds(TWPTextObj* textobj, int32_t w, int32_t h);
    bool MoveCharObjectTo(TWPTextObj* textobj, TParagraph* DestPar, int32_t DestPosInPar);
    // Moves a positioned object into DestPar at the point RtfX, RtfY
    // (pixels at the format tables' resolution).
    bool MoveParObjectTo(TWPTextObj* textobj, TParagraph* DestPar, int32_t RTFPageNr, int32_t RtfX,
                         int32_t RtfY, TTextObjWrap NewWrapMode);
    void ChangePositionMode(TWPTextObj* textobj, TTextObjType NewPositionMode,
                            TTextObjWrap NewWrapMode);
    // The text object of the image placed at (x, Y) on formatted page
    // RTFPageNr of the block the editor shows (else the cursor's block).
    TWPTextObj* TextObjectAtXY(int32_t RTFPageNr, int32_t x, int32_t Y);
    void UpdateBounds(TWPObject* obj) { (void)obj; }

    // ------------------------------------------------------------------
    // Inserting (object_manager_change.cpp)
    TWPTextObj* InsertClass(const QString& ClassName, int32_t w, int32_t h, TWPTextObjPairMode Mode,
                            TParagraph* Par = nullptr, int32_t posinpar = 0);
    TWPTextObj* InsertNewObject(TWPTextObjType ObjType);
    TWPTextObj* InsertNewObject(TWPTextObjType ObjType, const QString& ParamSource);
    TWPTextObj* InsertNewObject(TWPTextObjType ObjType, bool HasClosing, bool IsClosing);
    // Inserts an embedded object at the cursor; the manager takes it over
    // (it is freed when it does not end up in the text). A selected image
    // is replaced, keeping its place, wrap, frame and width.
    TWPTextObj* Insert(std::unique_ptr<TWPObject> data, int32_t w, int32_t h,
                       const QString& objname = QString(), const QString& StreamName = QString());
    // A picture: an object of the class registered for "BMP" shows it.
    TWPTextObj* Insert(const QImage& data, int32_t w, int32_t h, const QString& objname = QString(),
                       const QString& StreamName = QString());
    // A field object: a text field named FieldName with FieldMask as source.
    TWPTextObj* InsertField(const QString& FieldName, const QString& FieldMask, int32_t w,
                            int32_t h);
    TWPTextObj* InsertCopy(const QImage& data, int32_t w, int32_t h,
                           const QString& objname = QString(),
                           const QString& StreamName = QString());
    TWPTextObj* InsertMovableImage(std::unique_ptr<TWPObject> wpobj);
    // A picture from the network: an object of the class registered for the
    // URL's extension. Threaded, it is marked as not loaded yet; otherwise
    // its data comes through the installed network service now.
    TWPTextObj* InsertFromHTTP(const QString& url, bool threaded);
    // An embedded object for a picture; w and h in twips, 0 takes the
    // picture's size at screen resolution. Nothing without a class.
    std::unique_ptr<TWPObject> NewWPObjectFromData(const QImage& data, int32_t& w, int32_t& h);
    // An embedded object for a picture; raises EWPIOClassError when no
    // picture class is registered.
    std::unique_ptr<TWPObject> MakeEmbeddableObject(const QImage& data);

    TTextObjWrap DefaultWrapMode() const { return FDefaultWrapMode; }
    void SetDefaultWrapMode(TTextObjWrap v) { FDefaultWrapMode = v; }
    TTextObjType DefaultPositionMode() const { return FDefaultPositionMode; }
    void SetDefaultPositionMode(TTextObjType v) { FDefaultPositionMode = v; }
    int32_t DefaultRelX() const { return FDefaultRelX; }
    void SetDefaultRelX(int32_t v) { FDefaultRelX = v; }
    int32_t DefaultRelY() const { return FDefaultRelY; }
    void SetDefaultRelY(int32_t v) { FDefaultRelY = v; }

private:
    bool UndoActive() const;
    void MarkModified();
    // Inserts an object character with the document's default attributes
    // at the cursor; the position, or -1 when there is no cursor paragraph.
    int32_t InsertAtCursor(TWPTextObj* obj, char16_t code);
    // A new single object at the caret; its position in `at`, nullptr when
    // it could not be placed.
    TWPTextObj* NewSingleAtCursor(int32_t& at);
    void AfterInsert(TParagraph* par);

    bool FCopyGraphic = false;
    TWPRTFDataCollectionBase* FRTFData = nullptr;
    TTextObjWrap FDefaultWrapMode = wpwrAutomatic;
    int32_t FDefaultRelX = 0;
    int32_t FDefaultRelY = 0;
    TTextObjType FDefaultPositionMode = wpotChar;
    std::vector<TWPTextObj*> FTxtObjLst;
    std::vector<TWPObject*> FObjLst;
};

// Form check boxes: the state is kept in the object's parameters.
bool GetFormCheckboxState(const TWPTextObj* obj, bool NoException = false);
void SetFormCheckboxState(TWPTextObj* obj, bool State);
// The extra properties of a check box read from a file of another
// program: its name and its default state ("1" or "0"), which go back into
// the files written and name its field in a PDF.
inline constexpr char WPCheckBoxNameProp[] = "FormFieldName";
inline constexpr char WPCheckBoxDefaultProp[] = "FormFieldDefault";

} // namespace verbora
