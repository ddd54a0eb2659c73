/*
 * Walks a plain string in place of an editor and records what the spelling engine does to it. The
 * walk moves Pos with MoveNext; SelectWord then marks the word just passed, and ReplaceWord or
 * IgnoreWord acts on that mark, so SelectWord has to come first. Text, positions and the two logs
 * are public for tests to set up and read. The text counts as one line, so y is 0 throughout.
 */
#pragma once
// A parser over a plain text with a selection, for driving the engine's
// walk without an editor (the editor's own parser is tested with the
// coupling).
#include "platform/spell/control_parser.h"

#include <QString>
#include <QWidget>

namespace kesto::test {

class StringParser : public platform::TControlParser2 {
public:
    explicit StringParser(QString text) : Text(std::move(text)) {}
    QString Text;
    // An End of -1 means no limit: the walk runs to the end of the text.
    int Pos = 0, End = -1, SelStart = 0, SelEnd = 0;
    QStringList Replaced, Ignored;

    void Initialize(QWidget*) override {}
    // Past the end a carriage return is given, so the last word is closed by a character that is
    // no letter.
    char16_t GetChar() override { return Pos < Text.size() ? Text[Pos].unicode() : u'\r'; }
    QString GetLine() override { return Text; }
    bool MoveNext() override {
        if (Pos >= Text.size()) return false;
        ++Pos;
        // Pos has already moved when the limit is found to be passed.
        return End < 0 || Pos <= End;
    }
    bool MovePrevious() override {
        if (Pos <= 0) return false;
        --Pos;
        return true;
    }
    void SetPosition(int x, int, platform::TPositionType t) override {
        // A limit at or behind the text's end is stored as no limit.
        if (t == platform::ptEnd)
            End = x >= Text.size() ? -1 : x;
        else
            Pos = x;
    }
    void GetPosition(int& x, int& y) override { x = Pos, y = 0; }
    // The word lies before Pos: with Pos 8 and len 4 the mark is 4 to 8, and Pos goes back to 4.
    void SelectWord(int len) override {
        SelStart = Pos - len;
        SelEnd = Pos;
        Pos = SelStart;
    }
    void ReplaceWord(const QString& r, int) override {
        Replaced << Text.mid(SelStart, SelEnd - SelStart) + "->" + r;
        Text.replace(SelStart, SelEnd - SelStart, r);
        // The limit moves with the text: a 4-letter word replaced by one of 7 shifts End by 3.
        if (End >= 0) End += int(r.size()) - (SelEnd - SelStart);
        Pos = SelStart + int(r.size());
        SelEnd = SelStart = Pos;
    }
    void IgnoreWord(int state) override {
        Ignored << QString::number(state) + ":" + Text.mid(SelStart, SelEnd - SelStart);
        Pos = SelEnd;
        SelStart = SelEnd;
    }
    void CenterSelection() override {}
    void GetCursorPosition(int& x, int& y) override { x = Pos, y = 0; }
    void GetSelectionPosition(int& s, int& y0, int& e, int& y1) override {
        s = SelStart, e = SelEnd, y0 = y1 = 0;
    }
    QRect GetControlScreenPosition() override { return {}; }
    QRect GetSelectionScreenPosition() override { return {}; }
    void UndoLast(int, int, int&) override {}
    QWidget* GetControl() override { return &Control; }
    QWidget Control;
};

} // namespace kesto::test
