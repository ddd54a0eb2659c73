#pragma once
// The coupling of the spell engine and the thesaurus to the editors: a
// parser that walks an editor's text through its character positions, a
// rule that skips hidden text, live spelling (marks while typing, the
// suggestion menu on a right click, automatic correction after each
// completed word) for every linked editor, and the environment's handler
// for starting a check, a thesaurus lookup or live spelling.
//
// Character marks: bit 25 of the attribute word = checked (or ignored by
// the user), bit 26 = misspelt.
#include "engine/editor/rtf_edit.h"
#include "platform/spell/control_parser.h"
#include "platform/spell/spell_engine.h"
#include "platform/spell/thesaurus.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace verbora {

using kesto::platform::TAddictSpell;
using kesto::platform::TAddictThesaurus;
using kesto::platform::TCheckType;
using kesto::platform::TSpellPopupOptions;

class TWPTAddict;

// An editor watched through its QObject: empty once it is gone. (A
// QPointer of the editor's own type would cast a half-destroyed object
// while its QWidget part announces the destruction.)
class WatchedEditor {
public:
    WatchedEditor(TWPCustomRtfEdit* edit = nullptr) : FObject(edit), FRaw(edit), FEdit(edit) {}
    WatchedEditor& operator=(TWPCustomRtfEdit* edit) {
        FObject = edit;
        FRaw = edit;
        FEdit = edit;
        return *this;
    }
    TWPCustomRtfEdit* get() const { return FObject ? FEdit : nullptr; }
    operator TWPCustomRtfEdit*() const { return get(); }
    TWPCustomRtfEdit* operator->() const { return get(); }
    // The editor it was given, gone or not (for comparing only).
    const QObject* Raw() const { return FRaw; }

private:
    QPointer<QObject> FObject;
    const QObject* FRaw = nullptr;
    TWPCustomRtfEdit* FEdit = nullptr;
};

// The spell pack's parser over an editor's absolute character positions
// (CharCount + 1 per paragraph). Paragraphs with the no-spell-check flag
// are stepped over; hidden characters read as blanks.
class TVerboraControlParser : public kesto::platform::TControlParser2 {
public:
    explicit TVerboraControlParser(TWPCustomRtfEdit* edit = nullptr);
    void Initialize(QWidget* EditControl) override;
    char16_t GetChar() override;
    QString GetLine() override;
    bool MoveNext() override;
    bool MovePrevious() override;
    void SetPosition(int XPos, int YPos, kesto::platform::TPositionType PosType) override;
    void GetPosition(int& XPos, int& YPos) override;
    void SelectWord(int Length) override;
    void ReplaceWord(const QString& Replacement, int State) override;
    void IgnoreWord(int State) override;
    void CenterSelection() override {}
    void GetCursorPosition(int& XPos, int& YPos) override;
    void GetSelectionPosition(int& XPosStart, int& YPosStart, int& XPosEnd, int& YPosEnd) override;
    QRect GetControlScreenPosition() override;
    QRect GetSelectionScreenPosition() override;
    void UndoLast(int State, int UndoAction, int& UndoData) override;
    QWidget* GetControl() override;

    TWPCustomRtfEdit* Edit() const { return FEdit; }
    // Whether the character at the position is hidden text.
    bool AtHiddenChar() const;

private:
    // The paragraph and place of the position; false without a text.
    bool Sync();
    static bool SkipsSpelling(const TParagraph* par);
    TParagraph* NextTextPar(TParagraph* par) const;
    TParagraph* PrevTextPar(TParagraph* par) const;

    WatchedEditor FEdit;
    int FPos = 0;
    int FEnd = 0;
    bool FUsingEnd = false;
    bool FPerformingUndo = false;
    TParagraph* FPar = nullptr;
    int32_t FPosInPar = 0;
};

// Skips hidden text before a word is read.
class TVerboraHiddenTextIgnore : public kesto::platform::TParserIgnoreBase {
public:
    bool NeededBeforeCheck() const override { return true; }
    bool ExecuteIgnore(char16_t CurrentChar, kesto::platform::TControlParser2& Parser) override;
};

// One linked editor: its three replaced events are kept, called on, and
// given back when it is unlinked.
class TWPTAddictInstance {
public:
    explicit TWPTAddictInstance(TWPTAddict* owner);
    virtual ~TWPTAddictInstance();

    TWPCustomRtfEdit* LiveControl() const { return FLiveControl; }
    const QObject* LiveControlRaw() const { return FLiveControl.Raw(); }
    void SetLiveControl(TWPCustomRtfEdit* editor);
    bool LiveSpell() const { return FLiveSpell; }
    void SetLiveSpell(bool value);
    bool LiveCorrect() const { return FLiveCorrect; }
    void SetLiveCorrect(bool value) { FLiveCorrect = value; }
    TSpellPopupOptions LiveMenuOptions() const { return FLiveMenuOptions; }
    void SetLiveMenuOptions(TSpellPopupOptions value) { FLiveMenuOptions = value; }
    TAddictSpell* AddictSpell() const { return FAddictSpell; }
    virtual void SetAddictSpell(TAddictSpell* engine);
    // The editor is going: it is not touched again.
    void SetDestroying() { FDestroying = true; }
    bool MenuShowing() const { return FMenuShowing; }

    // The suggestion menu of the word clicked (posted by the right click).
    void ShowSuggestions(int32_t CPPos, int32_t len, const QString& word);
    // Marks every paragraph from the first anew, then repaints.
    void CheckAgain();
    // Takes both marks off every paragraph, then repaints.
    void ClearMarks();

private:
    void Hook(TWPCustomRtfEdit* editor);
    void Unhook();
    void SpellCheckWord(void* Sender, QString& word, TSpellCheckResult& result,
                        TWPSpellHyphenPositions& hyphen, TParagraph* par, int32_t posinpar);
    void MouseDownWord(TWPCustomRtfEdit* Sender, TMouseButton Button, TShiftState Shift, int32_t X,
                       int32_t Y, TParagraph* par, int32_t posinpar, int32_t CPPos, int32_t len,
                       QString& text, uint32_t& CharAttr, bool& Abort);
    void AfterCompleteWord(TWPCustomRtfEdit* Sender, char16_t& lastchar, bool& ignoreextern);

    TWPTAddict* FOwner;
    WatchedEditor FLiveControl;
    bool FDestroying = false;
    QPointer<TAddictSpell> FAddictSpell;
    TSpellPopupOptions FLiveMenuOptions;
    bool FLiveSpell = true;
    bool FLiveCorrect = true;
    bool FMenuShowing = false;
    TWPSpellCheckWordEvent FOldSpellCheckWord;
    TWPMouseDownRightEvent FOldMouseDownWord;
    std::function<void(TWPCustomRtfEdit*, char16_t&, bool&)> FOldAfterCompleteWord;
};

class TWPTAddict : public QObject {
public:
    static TSpellPopupOptions DefaultMenuOptions();

    explicit TWPTAddict(QObject* AOwner = nullptr);
    ~TWPTAddict() override;

    void AddLiveControl(TWPCustomRtfEdit* LiveControl);
    void RemoveLiveControl(TWPCustomRtfEdit* LiveControl);
    void Check(TWPCustomRtfEdit* Control, TCheckType CheckType);
    void CheckWinControl(QWidget* Control, TCheckType CheckType);
    void Lookup(TWPCustomRtfEdit* Control);
    void LookupWinControl(QWidget* Control);
    // The environment's start hook.
    void DoSpellCheck(TWPCustomRtfEdit* Sender, TWPStartSpellcheckMode Mode);

    TAddictSpell* AddictSpell() const { return FAddictSpell; }
    virtual void SetAddictSpell(TAddictSpell* engine);
    TAddictThesaurus* AddictThesaurus() const { return FAddictThesaurus; }
    virtual void SetAddictThesaurus(TAddictThesaurus* thesaurus);
    bool LiveSpelling() const { return FLiveSpell; }
    virtual void SetLiveSpelling(bool value);
    bool LiveCorrect() const { return FLiveCorrect; }
    virtual void SetLiveCorrect(bool value);
    bool LiveSpellingOptions() const { return FLiveOptions; }
    virtual void SetLiveSpellingOptions(bool value);
    TSpellPopupOptions LiveMenuOptions() const { return FLiveMenuOptions; }
    virtual void SetLiveMenuOptions(TSpellPopupOptions value);

    virtual int IndexOfControl(TWPCustomRtfEdit* Control) const;
    int InstanceCount() const { return int(FInstances.size()); }
    TWPTAddictInstance* Instance(int i) const;
    virtual void ApplyToInstance(TWPTAddictInstance* Instance, bool Recheck);
    virtual void UpdateInstances(bool Recheck);

protected:
    virtual void ConfigurationChanged(TAddictSpell* Sender);
    virtual void CustomIgnore(TAddictSpell* Sender);

private:
    // A linked editor is going: its instance goes without touching it.
    void EditorDestroyed(QObject* editor);

    std::vector<std::unique_ptr<TWPTAddictInstance>> FInstances;
    bool FDeleting = false;
    kesto::platform::TSpellOptions FOldOptions;
    bool FLiveSpell = true;
    bool FLiveCorrect = true;
    bool FLiveOptions = true;
    TSpellPopupOptions FLiveMenuOptions;
    QPointer<TAddictSpell> FAddictSpell;
    QPointer<TAddictThesaurus> FAddictThesaurus;
};

// Both must be given; the parser is the caller's unless the engine's
// FreeParser says otherwise (the engine here never takes it).
void CheckEditorSpelling(TAddictSpell* Spell, TWPCustomRtfEdit* Edit, TCheckType CheckType);
void LookupEditorThesaurus(TAddictThesaurus* Thesaurus, TWPCustomRtfEdit* Edit);
// Every whole-word occurrence of Text (letter case ignored) in every
// paragraph from the first loses the misspelt mark and gets the ignored
// mark set (Ignored) or removed. The editor repaints.
void MarkWordInText(TWPCustomRtfEdit* Edit, const QString& Text, bool Ignored);

// The unit's one coupling component, registered with the editors'
// environment as its spell engine and start hook.
void VerboraSpellCouplingStartup();
void VerboraSpellCouplingShutdown();
TWPTAddict* GlobalSpellCoupling();

} // namespace verbora
