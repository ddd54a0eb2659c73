/*
 * Turns formula text into a tree of nodes and evaluates it as a number, text or truth value, or
 * runs it for its effects. EvalParser builds the tree, whose root is a list of statements; the
 * engine owns it, and nodes compute their value by asking their parameters. Database commands,
 * external functions and variables reach the host through the engine's handlers. An evaluation
 * sets the source, resets the loop count and then marks itself as running, in that order. To
 * evaluate another formula while one runs, Push must come first and Pop afterwards.
 */
#include "engine/merge/eval_engine.h"

#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QCoreApplication>

#include <cmath>

namespace verbora {

namespace {

// The position in this table is the numeric value of the TWPDatabaseCommand, because FindCommand
// casts the index. A new word needs its enum value at the same place; entry 0 stands for no
// command.
const char* const kCommandWords[] = {
    "",
    "Open",
    "BOF",
    "EOF",
    "FindField",
    "Field",
    "IsNullField",
    "First",
    "Prior",
    "Next",
    "Last",
    "SetBookmark",
    "GotoLastBookmark",
    "FindValue",
    "Refresh",
    "Cancel",
    "Close",
    "CanModify",
    "SetFilter",
    "RecordNo",
    "RecordCount",
    "IsLastRecord",
};
// Index of the last word, not the size of the table: the empty entry 0 is not counted, and the
// loops run from 1 to this value inclusive.
constexpr int kCommandCount = 21;

TWPDatabaseCommand FindCommand(const QString& word) {
    for (int i = 1; i <= kCommandCount; ++i)
        if (word.compare(QLatin1String(kCommandWords[i]), Qt::CaseInsensitive) == 0)
            return TWPDatabaseCommand(i);
    return wpdNoCommand;
}

struct OperatorEntry {
    const char* text;
    TWPEvalOpCode op;
    int32_t level;
};

// The first entry that fits the text wins, so longer signs must stand before their own beginnings:
// with "<" ahead of "<=", the text "a<=b" would be read as "<" followed by a stray "=". A lower
// level binds tighter.
const OperatorEntry kOperators[] = {
    {"<>", wpeoNotEqual, 4},  {"!=", wpeoNotEqual, 4}, {"<=", wpeoEqSmaller, 4},
    {">=", wpeoEqLarger, 4},  {"and", wpeoAnd, 5},     {"or", wpeoOr, 6},
    {"xor", wpeoXor, 6},      {":=", wpeoAssign, 7},   {"+=", wpeoAssignAdd, 7},
    {"-=", wpeoAssignSub, 7}, {"+", wpeoAdd, 3},       {"-", wpeoSub, 3},
    {"/", wpeoDiv, 2},        {"%", wpeoMod, 2},       {"*", wpeoMul, 2},
    {"=", wpeoEqual, 4},      {">", wpeoLarger, 4},    {"<", wpeoSmaller, 4},
    {"&", wpeoAnd, 5},        {"|", wpeoOr, 6},
};

bool IsAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool IsDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool IsWordChar(QChar c) {
    return IsAsciiLetter(c) || IsDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('_');
}

// Character 0 is not a blank. Cur() returns it at the end of the text, so loops that skip blanks
// stop there.
bool IsBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// Longer words and string constants are cut to this length in the node, while the reading position
// still moves past the whole of them.
constexpr qsizetype kMaxWord = 4096;

} // namespace

QString DatabaseCommandWord(TWPDatabaseCommand c) {
    if (int(c) < 1 || int(c) > kCommandCount) return QString();
    return QLatin1String(kCommandWords[c]);
}

// ---------------------------------------------------------------------------
// The parser: one pass over the source that builds the tree. Macro bodies
// are parsed in place of their name from their own text.

class EvalParser {
public:
    EvalParser(TWPCustomEvalEngine* engine, const QString& buffer) : E(engine), FBuf(buffer) {}

    TWPCustomEvalEngine* E;
    QString FBuf;
    qsizetype FPos = 0;
    // The first list created, which is the root. Nodes made after it receive it as their
    // grandparent; the root itself has none.
    TWPEvalFunction* FProgram = nullptr;
    // Three separate limits: FDepth counts the parser's current recursion, FMacros the macros open
    // inside each other, FMacroUses the expansions of the whole parse, which are never counted
    // down.
    int32_t FDepth = 0;
    int32_t FMacros = 0;
    int32_t FMacroUses = 0;

    // For wpeoConst and wpeoFunct the node is filled and is an operand. wpeoEnd and wpeoNop end
    // the expression. Other kinds are operators, with op and level set.
    struct Token {
        TWPEvalOpCode kind = wpeoNop;
        TWPEvalOpCode op = wpeoNop;
        int32_t level = 0;
        std::unique_ptr<TWPEvalType> node;
    };

    class DepthGuard {
    public:
        DepthGuard(EvalParser& p, int32_t& counter, int32_t limit, qsizetype pos)
            : FCounter(counter) {
            if (++FCounter > limit) {
                // The destructor does not run for an object whose constructor throws, so the count
                // is taken back here before Fail.
                --FCounter;
                p.Fail(14, pos);
            }
        }
        ~DepthGuard() { --FCounter; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;

    private:
        int32_t& FCounter;
    };

    // Callers may pass FPos - 1, which is -1 for an empty text; the position is therefore held at
    // 0 or above.
    [[noreturn]] void Fail(int32_t id, qsizetype pos, const QString& name = QString()) {
        WPRaiseEvalError(E, id, int32_t(std::max<qsizetype>(pos, 0)), name);
    }

    // Levels of the subtrees built so far (a node not listed is a leaf):
    // operations of one level group to the left without the parser
    // recursing, so the depth of the tree is counted, not only the
    // parser's own.
    QHash<const TWPEvalType*, int32_t> FHeights;
    // A missing operand has height 0 and a node without an entry is a leaf of height 1, so
    // SetHeight need not store anything for leaves.
    int32_t Height(const TWPEvalType* n) const { return n ? FHeights.value(n, 1) : 0; }
    void SetHeight(const TWPEvalType* n, int32_t h) {
        if (h > 1) FHeights.insert(n, h);
    }
    // The limit is checked while the unique_ptr still owns the item, so a failure frees it. A
    // fresh list has height 1; adding a leaf makes it 2, and adding another leaf leaves it at 2.
    void AddItem(TWPEvalFunction& list, std::unique_ptr<TWPEvalType> item, qsizetype pos) {
        const int32_t height = std::max(Height(&list), 1 + Height(item.get()));
        if (height > TWPCustomEvalEngine::kMaxTreeDepth) Fail(kEvalErrTooDeep, pos);
        list.AddParam(item.release());
        SetHeight(&list, height);
    }

    bool AtEnd() const { return FPos >= FBuf.size(); }
    QChar Cur() const { return FPos < FBuf.size() ? FBuf[FPos] : QChar(); }
    QChar At(qsizetype k) const { return k < FBuf.size() ? FBuf[k] : QChar(); }

    template <class T> std::unique_ptr<T> NewNode(qsizetype pos) {
        auto n = std::make_unique<T>(FProgram);
        n->FEngine = E;
        n->FPosInSource = int32_t(pos);
        return n;
    }

    // Skips blanks, comments from // to the end of the line, and comments in braces. A brace that
    // is never closed hides the rest of the text. Since // is tested here, two slashes in a row
    // are not read as divisions.
    void SkipEvalBlanks() {
        const qsizetype n = FBuf.size();
        while (FPos < n) {
            if (FBuf[FPos] == QLatin1Char('/') && At(FPos + 1) == QLatin1Char('/')) {
                while (FPos < n && FBuf[FPos] != QLatin1Char('\n') &&
                       FBuf[FPos] != QLatin1Char('\r'))
                    ++FPos;
            } else if (FBuf[FPos] == QLatin1Char('{')) {
                while (FPos < n && FBuf[FPos] != QLatin1Char('}'))
                    ++FPos;
                if (FPos < n) ++FPos;
            } else if (IsBlank(FBuf[FPos])) {
                ++FPos;
            } else {
                break;
            }
        }
    }

    // Parses items up to the end of the list. A statement list holds one inner list per statement;
    // any other list holds expressions separated by commas. For "a:=1;b:=2" the root gets two
    // inner lists, and the first of them consumes the semicolon that ends it.
    std::unique_ptr<TWPEvalFunction> ParseEvalList(const QString& name, bool inBrackets,
                                                   bool isStatementList, qsizetype pos) {
        DepthGuard guard(*this, FDepth, TWPCustomEvalEngine::kMaxParseDepth, pos);
        auto node = NewNode<TWPEvalFunction>(pos);
        node->FName = name;
        // Must be set before any item is parsed, because the nodes of the items take FProgram as
        // their grandparent.
        if (!FProgram) FProgram = node.get();
        while (!AtEnd()) {
            const qsizetype passStart = FPos;
            if (Cur() == QLatin1Char(';')) {
                if (inBrackets && !isStatementList) Fail(14, FPos);
                ++FPos;
                if (!isStatementList) return node;
            }
            // The bracket is left in place for the list that opened it. In "if(a;b)" the inner
            // list of b stops here, and the outer list consumes the bracket further down.
            if (Cur() == QLatin1Char(')')) return node;
            if (AtEnd()) break;
            std::unique_ptr<TWPEvalType> item;
            if (isStatementList)
                item = ParseEvalList(QString(), false, false, FPos);
            else
                item = ParseEvalExpression(7);
            // No item, as when only blanks or comments remain, ends the list without an error.
            if (!item) return node;
            AddItem(*node, std::move(item), passStart);
            while (!AtEnd() && (Cur() == QLatin1Char(',') || IsBlank(Cur())))
                ++FPos;
            if (inBrackets && Cur() == QLatin1Char(')')) {
                ++FPos;
                return node;
            }
            if (inBrackets && AtEnd()) Fail(15, FPos - 1);
            // A pass that consumed nothing would repeat forever. In "a#b" the sign # is no token,
            // so the statement parsed at that place is empty, the position stands still and the
            // parse fails here.
            if (FPos == passStart) Fail(14, FPos - 1);
        }
        if (inBrackets) Fail(15, FPos - 1);
        return node;
    }

    std::unique_ptr<TWPEvalType> NewEvalOperation(std::unique_ptr<TWPEvalType> left,
                                                  TWPEvalOpCode op,
                                                  std::unique_ptr<TWPEvalType> right,
                                                  qsizetype pos) {
        // Init sets the flag for each variable line, so that "n=5" defines n instead of comparing
        // it. The first operation built uses the flag up, whatever its operator is.
        if (E->FFirstEqualIsAssign && op == wpeoEqual) op = wpeoAssign;
        E->FFirstEqualIsAssign = false;
        const int32_t height = 1 + std::max(Height(left.get()), Height(right.get()));
        // Checked before the operands are released, so both are still freed by their unique_ptrs
        // when this throws.
        if (height > TWPCustomEvalEngine::kMaxTreeDepth) Fail(kEvalErrTooDeep, pos);
        auto n = NewNode<TWPEvalOperation>(pos);
        n->FLeft = left.release();
        n->FRight = right.release();
        n->FOpCode = op;
        SetHeight(n.get(), height);
        return n;
    }

    // Parses operands and operators that bind tighter than the given level; level 7 takes them
    // all. In "1+2*3" the plus asks for a right side at level 3, which takes the * of level 2,
    // giving 1+(2*3). In "8-3-2" the second minus has level 3, not below 3, so it goes back to the
    // caller and the result is (8-3)-2.
    std::unique_ptr<TWPEvalType> ParseEvalExpression(int32_t level) {
        DepthGuard guard(*this, FDepth, TWPCustomEvalEngine::kMaxParseDepth, FPos);
        SkipEvalBlanks();
        bool negative = false;
        // Each minus flips the sign, so "--3" is 3. A sign followed by = is left alone, because it
        // begins "-=" or "+=".
        while (!AtEnd() && (Cur() == QLatin1Char('-') || Cur() == QLatin1Char('+')) &&
               At(FPos + 1) != QLatin1Char('=')) {
            if (Cur() == QLatin1Char('-')) negative = !negative;
            ++FPos;
            SkipEvalBlanks();
        }
        std::unique_ptr<TWPEvalType> current;
        while (!AtEnd()) {
            SkipEvalBlanks();
            if (AtEnd()) break;
            const QChar c = Cur();
            if (c == QLatin1Char('(')) {
                ++FPos;
                auto list = ParseEvalList(QString(), true, false, FPos);
                list->FNegative = negative;
                negative = false;
                // The operand it replaces is freed: its address may come
                // back for a node of another height.
                FHeights.remove(current.get());
                current = std::move(list);
                continue;
            }
            // Both signs belong to the enclosing list, which needs to see them itself, so they are
            // not consumed.
            if (c == QLatin1Char(';') || c == QLatin1Char(')')) break;
            const qsizetype before = FPos;
            Token t = ReadEvalToken();
            if (t.kind == wpeoEnd || t.kind == wpeoNop) break;
            if (t.kind == wpeoConst || t.kind == wpeoFunct) {
                // Two operands without an operator between them, such as "a b", are an error.
                if (current) Fail(8, before);
                current = std::move(t.node);
                // The sign goes to this operand only: "-2*3" becomes (-2)*3. It is cleared so that
                // the next operand starts positive.
                current->FNegative = negative;
                negative = false;
                continue;
            }
            if (t.level < level || level == 7) {
                // An assignment has level 7, so its right side takes in everything that follows:
                // "a:=b:=1" is read as a:=(b:=1).
                auto right = ParseEvalExpression(t.level);
                current = NewEvalOperation(std::move(current), t.op, std::move(right), before);
            } else {
                // The operator was already read; stepping back lets the calling expression, with
                // its higher level, read it again.
                FPos = before;
                break;
            }
        }
        SkipEvalBlanks();
        return current;
    }

    // The macro line named like the word, parsed from its body.
    std::unique_ptr<TWPEvalType> ExpandMacro(const QString& word, qsizetype wordPos) {
        // The first line with a fitting name and an = wins. The name ends at the first : or =,
        // without spaces and regardless of case; the body starts after the first =. "Total := a+b"
        // thus defines Total with the body " a+b".
        for (const QString& line : E->Macros) {
            qsizetype cut = -1;
            for (qsizetype k = 0; k < line.size(); ++k) {
                if (line[k] == QLatin1Char(':') || line[k] == QLatin1Char('=')) {
                    cut = k;
                    break;
                }
            }
            if (cut < 0) continue;
            QString name = line.left(cut);
            name.remove(QLatin1Char(' '));
            if (name.compare(word, Qt::CaseInsensitive) != 0) continue;
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0) continue;
            // A macro that names itself, directly or through others, would
            // expand without end.
            DepthGuard guard(*this, FMacros, TWPCustomEvalEngine::kMaxMacroExpansions, wordPos);
            // Macros that use others twice would double the tree at each step.
            if (++FMacroUses > TWPCustomEvalEngine::kMaxMacroUses) Fail(14, wordPos);
            const QString savedBuf = FBuf;
            const qsizetype savedPos = FPos;
            // The body is read as if it were the source, so nodes and errors inside it carry
            // positions counted from the start of the body, not from the formula.
            FBuf = line.mid(eq + 1);
            FPos = 0;
            std::unique_ptr<TWPEvalType> body;
            try {
                // The body becomes one list and therefore one operand: with "M=1+2" the formula
                // "M*3" gives (1+2)*3 = 9. Parsing ends at the first semicolon of the body.
                body = ParseEvalList(QString(), false, false, 0);
            } catch (...) {
                FBuf = savedBuf;
                FPos = savedPos;
                throw;
            }
            FBuf = savedBuf;
            FPos = savedPos;
            return body;
        }
        return nullptr;
    }

    bool IsAlias(const QString& alias) const {
        if (alias.isEmpty()) return false;
        if (alias.compare(E->FDefaultDBAlias, Qt::CaseInsensitive) == 0) return true;
        for (const QString& a : E->DBAliases)
            if (a.trimmed().compare(alias, Qt::CaseInsensitive) == 0) return true;
        return false;
    }

    Token ReadEvalToken() {
        Token t;
        const QChar c = Cur();
        if (IsAsciiLetter(c)) {
            const qsizetype wordPos = FPos;
            // Dots and digits belong to the word, so an alias and its command or field arrive
            // together, as in "DB.Next".
            while (!AtEnd() && IsWordChar(Cur()))
                ++FPos;
            const QString word = FBuf.mid(wordPos, std::min<qsizetype>(FPos - wordPos, kMaxWord));
            SkipEvalBlanks();
            const bool bracket = Cur() == QLatin1Char('(');
            if (!bracket) {
                // Macros come before database words, TRUE, FALSE and variables, and so hide those
                // of the same name. A word followed by a bracket is not looked up as a macro.
                if (auto body = ExpandMacro(word, wordPos)) {
                    t.kind = wpeoFunct;
                    t.node = std::move(body);
                    return t;
                }
            }
            TWPDatabaseCommand command = wpdNoCommand;
            QString fieldName;
            const qsizetype dot = word.indexOf(QLatin1Char('.'));
            if (dot >= 0) {
                const QString alias = word.left(dot).toUpper();
                if (IsAlias(alias)) {
                    const QString part = word.mid(dot + 1).left(50);
                    command = FindCommand(part);
                    // A part that is no command is taken as a field name. Command words win, so a
                    // field called Last cannot be read as alias.Last; that moves to the last
                    // record command instead.
                    if (command == wpdNoCommand && !bracket) {
                        command = wpdField;
                        fieldName = part;
                    }
                }
            }
            if (bracket || command != wpdNoCommand) {
                std::unique_ptr<TWPEvalFunction> node;
                if (bracket) {
                    ++FPos;
                    if (Cur() == QLatin1Char(')')) {
                        ++FPos;
                        node = NewNode<TWPEvalFunction>(FPos - 1);
                        node->FName = word;
                    } else {
                        // These words take statements separated by semicolons, others take
                        // expressions separated by commas. "if(a>1;b:=2;b:=3)" gets three
                        // parameters, each a list of its own.
                        const bool statements =
                            word.compare(QLatin1String("if"), Qt::CaseInsensitive) == 0 ||
                            word.compare(QLatin1String("while"), Qt::CaseInsensitive) == 0 ||
                            word.compare(QLatin1String("for"), Qt::CaseInsensitive) == 0 ||
                            word.compare(QLatin1String("break"), Qt::CaseInsensitive) == 0;
                        node = ParseEvalList(word, true, statements, FPos);
                    }
                } else {
                    node = NewNode<TWPEvalFunction>(wordPos);
                    node->FName = word;
                    if (command == wpdField) {
                        auto p = NewNode<TWPEvalVar>(wordPos);
                        p->FStringValue = fieldName;
                        p->FLastType = wpevString;
                        p->FLocked = true;
                        // The field name becomes the first parameter, a locked string, so a
                        // handler finds it where a bracketed call would have its first argument.
                        AddItem(*node, std::move(p), wordPos);
                    }
                }
                node->FDataBaseCommand = command;
                if (command == wpdNoCommand) {
                    bool external = false;
                    // Names in Functions count only while a handler is set, and then they win over
                    // built-in functions of the same name. Their parameter count is not checked.
                    if (E->OnFunction) {
                        for (const QString& line : E->Functions) {
                            if (line.section(QLatin1Char('='), 0, 0)
                                    .trimmed()
                                    .compare(word, Qt::CaseInsensitive) == 0) {
                                external = true;
                                break;
                            }
                        }
                    }
                    if (external) {
                        node->FExternFunct = true;
                    } else if (const TWPFunctionDef* def = FindEvalFunction(word)) {
                        node->FEvaluate = def->FktPtr;
                        node->FOptions = def->options;
                        // A function may allow several types; the first one in this order is its
                        // initial type. One marked for float and integer starts as float.
                        for (TWPEvalVarType ty :
                             {wpevString, wpevFloat, wpevInteger, wpevBool, wpevDate}) {
                            if (def->typ & EvalTypeBit(ty)) {
                                node->FLastType = ty;
                                break;
                            }
                        }
                        if (node->ParamCount() < def->MinParCount ||
                            node->ParamCount() > def->MaxParCount)
                            Fail(10, wordPos, word);
                    }
                    if (!node->FEvaluate && !node->FExternFunct) Fail(5, wordPos, word);
                }
                t.kind = wpeoFunct;
                t.node = std::move(node);
                return t;
            }
            if (word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
                word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                auto k = NewNode<TWPEvalVar>(wordPos);
                k->FBoolValue = word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
                k->FLastType = wpevBool;
                k->FLocked = true;
                k->SyncValues();
                t.kind = wpeoConst;
                t.node = std::move(k);
                return t;
            }
            // Any other word is taken as a variable. It is not looked up while parsing, so an
            // unknown name raises no error here.
            auto v = NewNode<TWPEvalVar>(wordPos);
            v->FName = word;
            t.kind = wpeoConst;
            t.node = std::move(v);
            return t;
        }
        // Digits are gathered as one whole number and the places after the point are counted:
        // "12.50" gives 1250 with 2 places, then 1250 / 10 / 10 = 12.5. A point alone makes the
        // constant a float, so "5." is not an integer.
        if (IsDigit(c) || c == QLatin1Char('.')) {
            const qsizetype start = FPos;
            long double mantissa = 0;
            int64_t fraction = 0;
            bool point = false;
            while (!AtEnd() && (IsDigit(Cur()) || Cur() == QLatin1Char('.'))) {
                if (Cur() == QLatin1Char('.')) {
                    point = true;
                } else {
                    mantissa = mantissa * 10 + (Cur().unicode() - u'0');
                    if (point) ++fraction;
                }
                ++FPos;
            }
            auto k = NewNode<TWPEvalVar>(start);
            k->FLocked = true;
            if (point) {
                long double v = mantissa;
                // Stopping at zero keeps a long row of zeros after the point from costing one
                // division each.
                for (int64_t i = 0; i < fraction && v != 0; ++i)
                    v /= 10;
                k->FFloatValue = double(v);
                k->FLastType = wpevFloat;
            } else {
                // The sign was read before the number and is not known here, so the digits
                // 2147483648 raise the range error even after a minus.
                if (mantissa > 2147483647.0L) throw EWPEvalRangeError();
                k->FIntValue = int32_t(mantissa);
                k->FLastType = wpevInteger;
            }
            k->SyncValues();
            t.kind = wpeoConst;
            t.node = std::move(k);
            return t;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype start = FPos;
            ++FPos;
            // Only the quote character that opened the text closes it, so "it's" can stand in
            // double quotes. Without a closing quote the text runs to the end of the source.
            qsizetype end = FBuf.indexOf(c, FPos);
            if (end < 0) end = FBuf.size();
            auto k = NewNode<TWPEvalVar>(start);
            k->FStringValue = FBuf.mid(FPos, std::min<qsizetype>(end - FPos, kMaxWord));
            k->FLastType = wpevString;
            k->FLocked = true;
            k->SyncValues();
            FPos = end < FBuf.size() ? end + 1 : end;
            t.kind = wpeoConst;
            t.node = std::move(k);
            return t;
        }
        // The separator is not consumed; the list that asked for the expression moves past it.
        if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
            t.kind = wpeoEnd;
            return t;
        }
        SkipEvalBlanks();
        for (const OperatorEntry& o : kOperators) {
            const QLatin1String text(o.text);
            if (QStringView(FBuf).mid(FPos).startsWith(text, Qt::CaseInsensitive)) {
                FPos += text.size();
                t.kind = o.op;
                t.op = o.op;
                t.level = o.level;
                return t;
            }
        }
        // Nothing fitted and the position has not moved, which is what the progress check in
        // ParseEvalList relies on.
        t.kind = wpeoNop;
        return t;
    }
};

// ---------------------------------------------------------------------------
// TWPEvalFunction

TWPEvalFunction::TWPEvalFunction(TWPEvalFunction* GrandParent) : TWPEvalVar(GrandParent) {}

// The list owns its parameters, so deleting the root frees them through all nested lists.
TWPEvalFunction::~TWPEvalFunction() {
    for (TWPEvalType* p : FParams)
        delete p;
}

// Parameters count from 1. An index outside the list yields the shared null variable instead of a
// null pointer, so callers can read a value without a test.
TWPEvalType* TWPEvalFunction::GetParams(int32_t Index) const {
    if (Index < 1 || Index > ParamCount()) return EvalNullVar();
    return FParams[size_t(Index - 1)];
}

void TWPEvalFunction::AddParam(TWPEvalType* Node) {
    if (Node == this) throw EWPEvalError("Illegal Recursion");
    FParams.push_back(Node);
}

// Nodes below the root share the root's object, so setting FObject there reaches the whole
// formula.
void* TWPEvalFunction::ParentObject() const {
    if (FGrandParent) return FGrandParent->FObject;
    return FObject;
}

// Only the root can stand for a variable. Parse names it RESULT, so a local work variable of that
// name, if there is one, supplies the value of the formula in place of its last statement.
TWPEvalType* TWPEvalFunction::ResolveVariable() {
    if (!FIsMainProgram) return this;
    if (FIsGlobal || FName.isEmpty() || !FEngine) return this;
    TWPEvalType* r = TWPEvalVar::ResolveVariable();
    if (r != this) return r;
    if (FLocalWorkVariables) {
        auto it = FLocalWorkVariables->constFind(FName.toUpper());
        if (it != FLocalWorkVariables->constEnd()) {
            it.value()->SyncValues();
            return it.value();
        }
    }
    return this;
}

// Computes the value into this node's own fields. A database command comes first, then an external
// function, then a built-in one; only a plain list evaluates its parameters here. The getters call
// this before they read a field.
void TWPEvalFunction::Calculate(TWPEvalVarType Requested) {
    FExpectedType = Requested;
    if (FDataBaseCommand != wpdNoCommand && FEngine) {
        const qsizetype dot = FName.indexOf(QLatin1Char('.'));
        const QString alias = dot >= 0 ? FName.left(dot).toUpper() : QString();
        FEngine->DoDBCommand(alias, FDataBaseCommand, this);
        SyncValues();
        return;
    }
    if (FExternFunct && FEngine) {
        FEngine->DoFunction(this);
        SyncValues();
        return;
    }
    if (FEvaluate) {
        FEvaluate(this);
        SyncValues();
        return;
    }
    // Each run starts without the local variables of the run before. The table holds plain
    // pointers, so clearing it deletes no variable.
    if (FLocalWorkVariables) FLocalWorkVariables->clear();
    const size_t count = FParams.size();
    for (size_t k = 0; k < count; ++k) {
        TWPEvalType* p = FParams[k];
        if (p == this) throw EWPEvalError("Internal Error");
        // Only the last item gives the list its value; the items before it
        // run for what they do ("s:='ab', n:=n+1" asked for as a number).
        // They are read as text, the form every value has, so an earlier
        // text is never converted into the number asked of the list.
        const TWPEvalVarType want = k + 1 < count ? wpevString : Requested;
        switch (want) {
        case wpevFloat:
            SetFloatValue(p->GetFloatValue());
            break;
        case wpevInteger:
            SetIntValue(p->GetIntValue());
            break;
        case wpevBool:
            SetBoolValue(p->GetBoolValue());
            break;
        case wpevDate:
            SetFloatValue(p->GetDateValue());
            break;
        case wpevString:
        case wpevUndef:
            SetStringValue(p->GetStringValue());
            break;
        }
    }
}

double TWPEvalFunction::GetFloatValue() {
    Calculate(wpevFloat);
    const double v = ResolveVariable()->FFloatValue;
    // The sign is applied to the returned copy only. The stored value stays unsigned, so reading
    // twice does not flip it back.
    return FNegative ? -v : v;
}

QString TWPEvalFunction::GetStringValue() {
    Calculate(wpevString);
    TWPEvalType* r = ResolveVariable();
    // The type is known only after Calculate. A date is written in the German short format, and a
    // minus sign in front of the list has no effect on it.
    if (r->FLastType == wpevDate)
        return kesto::platform::FormatDateTime(
            kesto::platform::GermanFormatSettings().ShortDateFormat, r->FFloatValue);
    return FNegative ? QLatin1Char('-') + r->FStringValue : r->FStringValue;
}

int32_t TWPEvalFunction::GetIntValue() {
    Calculate(wpevInteger);
    const int32_t v = ResolveVariable()->FIntValue;
    // Negating through unsigned arithmetic avoids signed overflow for -2147483648, which comes
    // back unchanged.
    return FNegative ? int32_t(0u - uint32_t(v)) : v;
}

bool TWPEvalFunction::GetBoolValue() {
    Calculate(wpevBool);
    const bool v = ResolveVariable()->FBoolValue;
    // For a truth value the minus sign means "not".
    return FNegative ? !v : v;
}

double TWPEvalFunction::GetDateValue() {
    Calculate(wpevDate);
    return ResolveVariable()->FFloatValue;
}

// A built-in function answers from its definition or last call, and an unnamed list passes the
// question to its last item. External functions and the named root report wpevUndef.
TWPEvalVarType TWPEvalFunction::GetLastType() {
    if (FEvaluate) return FLastType;
    switch (FDataBaseCommand) {
    case wpdNoCommand:
        if (FName.isEmpty() && !FParams.empty()) return FParams.back()->GetLastType();
        return wpevUndef;
    case wpdField: {
        if (!FEngine) return wpevUndef;
        const qsizetype dot = FName.indexOf(QLatin1Char('.'));
        // The type of a field is known only after reading it, so asking for the type calls the
        // database handler.
        FEngine->DoDBCommand(dot >= 0 ? FName.left(dot).toUpper() : QString(), wpdField, this);
        return FLastType;
    }
    case wpdRecordNo:
    case wpdRecordCount:
        return wpevInteger;
    case wpdRefresh:
    case wpdCancel:
    case wpdClose:
    case wpdSetFilter:
        return wpevUndef;
    default:
        return wpevBool;
    }
}

// Runs the node for its effect, without converting a result. A plain list executes all its items
// in order.
void TWPEvalFunction::Execute() {
    if (FDataBaseCommand != wpdNoCommand && FEngine && FEngine->OnDBCommand) {
        const qsizetype dot = FName.indexOf(QLatin1Char('.'));
        FEngine->DoDBCommand(dot >= 0 ? FName.left(dot).toUpper() : QString(), FDataBaseCommand,
                             this);
    } else if (FExternFunct && FEngine && FEngine->OnFunction) {
        FEngine->DoFunction(this);
    } else if (FEvaluate) {
        FEvaluate(this);
    } else {
        for (TWPEvalType* p : FParams)
            p->Execute();
    }
}

// ---------------------------------------------------------------------------
// TWPCustomEvalEngine

TWPCustomEvalEngine::TWPCustomEvalEngine() : FResultVar(std::make_unique<TWPEvalVar>(nullptr)) {}

TWPCustomEvalEngine::~TWPCustomEvalEngine() {
    delete FFormulaStart;
    // Trees put aside by Push and never fetched back belong to the stack records and are freed
    // here.
    for (TWPDataStack& d : FDataStack)
        delete d.FFormulaStart;
}

std::unique_ptr<TWPEvalType> TWPCustomEvalEngine::Parse(const QString& Buffer) {
    EvalParser p(this, Buffer);
    std::unique_ptr<TWPEvalFunction> root = p.ParseEvalList(QStringLiteral("MAIN"), false, true, 0);
    // The root was opened without a bracket, so a closing one left over here has no partner.
    if (!p.AtEnd() && p.Cur() == QLatin1Char(')')) p.Fail(16, p.FPos);
    root->FName = QStringLiteral("RESULT");
    root->FIsMainProgram = true;
    root->FLocalWorkVariables = std::make_unique<QHash<QString, TWPEvalType*>>();
    root->FLocalLoopStack = std::make_unique<std::vector<bool*>>();
    return root;
}

// Counts an evaluation of the engine's current tree while it runs.
struct EvalRunScope {
    // The count falls again in the destructor, so a formula that throws does not leave the engine
    // marked as running, which would block SetSource from then on.
    explicit EvalRunScope(TWPCustomEvalEngine& e) : E(e) { ++E.FActiveRuns; }
    ~EvalRunScope() { --E.FActiveRuns; }
    EvalRunScope(const EvalRunScope&) = delete;
    EvalRunScope& operator=(const EvalRunScope&) = delete;
    TWPCustomEvalEngine& E;
};

void TWPCustomEvalEngine::SetSource(const QString& x) {
    // The running evaluation still uses the nodes of the current tree, so it must not be deleted
    // under it. Push puts that tree aside first.
    if (FActiveRuns > 0) throw EWPEvalError(kMsgEvalRunning);
    FBreakBool = false;
    delete FFormulaStart;
    // Cleared before parsing: if Parse throws, the engine is left without a tree and not with a
    // pointer to the deleted one.
    FFormulaStart = nullptr;
    FSource = x;
    if (!x.isEmpty()) FFormulaStart = Parse(x).release();
}

TWPEvalVar* TWPCustomEvalEngine::Execute(const QString& Formula) {
    FBreakBool = false;
    FResultObject = nullptr;
    SetSource(Formula);
    // Must come before EvalRunScope, since StartRun resets the loop count only while no run is
    // active.
    StartRun();
    EvalRunScope run(*this);
    if (FFormulaStart)
        FResultVar->SetValue(FFormulaStart);
    else
        FResultVar->FLastType = wpevUndef;
    // The variable belongs to the engine and is overwritten by the next Execute, so a caller that
    // needs the value longer must copy it.
    return FResultVar.get();
}

double TWPCustomEvalEngine::EvaluateAsFloat(const QString& Formula) {
    FBreakBool = false;
    SetSource(Formula);
    StartRun();
    EvalRunScope run(*this);
    return FFormulaStart ? FFormulaStart->GetFloatValue() : 0;
}

QString TWPCustomEvalEngine::EvaluateAsString(const QString& Formula) {
    FBreakBool = false;
    SetSource(Formula);
    StartRun();
    EvalRunScope run(*this);
    return FFormulaStart ? FFormulaStart->GetStringValue() : QString();
}

// Default answers for an empty formula only. A formula that fails throws instead.
bool TWPCustomEvalEngine::EvaluateAsBool(const QString& Formula, bool Default) {
    FBreakBool = false;
    SetSource(Formula);
    StartRun();
    EvalRunScope run(*this);
    return FFormulaStart ? FFormulaStart->GetBoolValue() : Default;
}

void TWPCustomEvalEngine::RunStatements(const QString& Statements) {
    FBreakBool = false;
    SetSource(Statements);
    StartRun();
    EvalRunScope run(*this);
    if (FFormulaStart) FFormulaStart->Execute();
}

void TWPCustomEvalEngine::SetVariables(const QStringList& x) {
    FVariables = x;
    Init();
}

// Evaluates each line as a formula while FAddGlobalVariables is set. This replaces the engine's
// source and tree, so a formula set earlier must be set again afterwards.
void TWPCustomEvalEngine::Init() {
    FGlobalVariables.clear();
    FRememberListNames.clear();
    FAddGlobalVariables = true;
    for (const QString& line : FVariables) {
        // Set again for each line, because the first operation of the line before has cleared it.
        FFirstEqualIsAssign = true;
        try {
            EvaluateAsString(line);
        } catch (const std::exception&) {
            // a line that fails defines nothing
        }
    }
    FAddGlobalVariables = false;
    FFirstEqualIsAssign = false;
}

// Hands the current tree to the stack and leaves the engine empty with no active run, so a handler
// can evaluate another formula. With 100 loop passes saved and 40 made by that formula, the outer
// run continues at 140 after Pop.
void TWPCustomEvalEngine::Push() {
    FDataStack.push_back({FSource, FFormulaStart, FActiveRuns, FLoopPasses});
    FSource.clear();
    FFormulaStart = nullptr;
    FActiveRuns = 0;
}

void TWPCustomEvalEngine::Pop() {
    if (FDataStack.empty()) throw EWPEvalError("No record on stack!");
    // The tree on top may not be deleted while its own evaluation is still going on.
    if (FActiveRuns > 0) throw EWPEvalError(kMsgEvalRunning);
    delete FFormulaStart;
    FSource = FDataStack.back().FSource;
    FFormulaStart = FDataStack.back().FFormulaStart;
    FActiveRuns = FDataStack.back().FActiveRuns;
    // The passes of the evaluations in between count for the run that
    // goes on: a loop whose yield handler evaluates (after Push) still
    // reaches its bound.
    FLoopPasses += FDataStack.back().FLoopPasses;
    FDataStack.pop_back();
}

// After a dot only the second part counts: "X.Next" is reserved whether or not X is a known alias,
// and so is a word ending in its first dot. Names in Functions count here even without a handler.
bool TWPCustomEvalEngine::IsReservedWord(const QString& Com) const {
    const qsizetype dot = Com.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString part = Com.mid(dot + 1).left(256);
        if (part.isEmpty() || FindCommand(part) != wpdNoCommand) return true;
    }
    if (FindEvalFunction(Com)) return true;
    for (const QString& line : Functions)
        if (line.section(QLatin1Char('='), 0, 0).trimmed().compare(Com, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Fills empty lists with sample lines. The variable lines are evaluated at once, and their //
// parts are skipped as comments by the parser.
void TWPCustomEvalEngine::Loaded() {
    if (FVariables.isEmpty())
        SetVariables({QStringLiteral("// Global variables, one in each line:"),
                      QStringLiteral("var_name:=0  // initvalue: \"\" for string, 0 for integer, "
                                     "0.0 for float")});
    if (Functions.isEmpty()) Functions = {QStringLiteral("funct_name=description of function")};
}

// The name must already be in upper case, since the key is compared as it stands. The engine keeps
// ownership of the variable.
TWPEvalVar* TWPCustomEvalEngine::FindGlobal(const QString& UpperName) const {
    auto it = FGlobalVariables.find(UpperName);
    return it == FGlobalVariables.end() ? nullptr : it->second.get();
}

void TWPCustomEvalEngine::DoDBCommand(const QString& DBAlias, TWPDatabaseCommand Command,
                                      TWPEvalFunction* aFunction) {
    if (OnDBCommand) {
        TWPEvalFunction* f = aFunction;
        OnDBCommand(this, DBAlias, Command, f);
    } else {
        // Without a handler a command yields false, so a loop that runs while a command returns
        // true ends at once.
        aFunction->SetBoolValue(false);
    }
}

void TWPCustomEvalEngine::DoReadVariable(TWPEvalType*& aVariable) {
    // The internal handler runs first, so the public one sees what it left in aVariable and can
    // still change it.
    if (_InternOnReadVariable) _InternOnReadVariable(this, aVariable);
    if (OnReadVariable) OnReadVariable(this, aVariable);
}

void TWPCustomEvalEngine::DoWriteVariable(TWPEvalType*& aVariable) {
    if (OnWriteVariable) OnWriteVariable(this, aVariable);
}

void TWPCustomEvalEngine::DoFunction(TWPEvalFunction* aFunction) {
    if (OnFunction) OnFunction(this, aFunction);
}

void TWPCustomEvalEngine::CountLoopPass(TWPEvalFunction* loop) {
    // The count covers all loops of a run together, nested ones included. With a limit of 3, the
    // fourth pass raises the error.
    if (++FLoopPasses > MaxLoopPasses) loop->Error(kEvalErrTooManyPasses);
}

void TWPCustomEvalEngine::StartRun() {
    if (FActiveRuns == 0) FLoopPasses = 0;
}

// Only one of the three ways is used. The last one lets Qt handle pending events but keeps mouse
// and keyboard input waiting, so the user cannot start another action in the middle of a loop.
void TWPCustomEvalEngine::DoYield() {
    if (OnProcessMessages)
        OnProcessMessages(this);
    else if (FInternOnYield)
        FInternOnYield(this);
    else if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace verbora
