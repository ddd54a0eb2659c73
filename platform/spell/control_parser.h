#pragma once
// How the spell checker walks a control's text: one position in the text,
// characters read one at a time, the word before the position selected and
// replaced. A text control of the program implements it over its own
// positions.
#include <QRect>
#include <QString>

class QWidget;

namespace kesto::platform {

enum TPositionType : int { ptCurrent, ptEnd };

class TControlParser2 {
public:
    virtual ~TControlParser2() = default;
    virtual void Initialize(QWidget* EditControl) = 0;
    // The character at the position; a blank stands for what is not text.
    virtual char16_t GetChar() = 0;
    virtual QString GetLine() = 0;
    // False at the end of the text (or of the range to check).
    virtual bool MoveNext() = 0;
    virtual bool MovePrevious() = 0;
    virtual void SetPosition(int XPos, int YPos, TPositionType PosType) = 0;
    virtual void GetPosition(int& XPos, int& YPos) = 0;
    // Selects the Length characters before the position; the position goes
    // to their start.
    virtual void SelectWord(int Length) = 0;
    // Replaces the selection; the position goes behind the new text.
    virtual void ReplaceWord(const QString& Replacement, int State) = 0;
    // State 10: this occurrence; 11 and 12: every occurrence (ignore all,
    // added to the user's list). The position goes behind the selection.
    virtual void IgnoreWord(int State) = 0;
    virtual void CenterSelection() = 0;
    virtual void GetCursorPosition(int& XPos, int& YPos) = 0;
    virtual void GetSelectionPosition(int& XPosStart, int& YPosStart, int& XPosEnd,
                                      int& YPosEnd) = 0;
    virtual QRect GetControlScreenPosition() = 0;
    virtual QRect GetSelectionScreenPosition() = 0;
    virtual void UndoLast(int State, int UndoAction, int& UndoData) = 0;
    // nullptr once the control is gone: the walk ends.
    virtual QWidget* GetControl() = 0;
};

// A rule that lets the checker step over text before it reads a word.
class TParserIgnoreBase {
public:
    virtual ~TParserIgnoreBase() = default;
    virtual bool NeededBeforeCheck() const = 0;
    // True when it moved the parser on over text not to be checked.
    virtual bool ExecuteIgnore(char16_t CurrentChar, TControlParser2& Parser) = 0;
};

} // namespace kesto::platform
