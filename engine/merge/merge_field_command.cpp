/*
 * Takes apart and carries out the extra lines on a merge field's opening object: conditions are
 * split and tested against the field's value, commands insert fixed text at the caret, set merge
 * options or load a file. ParseMergeConditionLine delivers the value and operator that
 * MergeFieldCondition takes; matching the name is left to the caller. DefaultMergeFieldCommand
 * expects two calls per field, and a single stage test decides in which of them a text goes in.
 * The hooks and the file switch are static objects returned by reference, so an assignment through
 * them holds for later callers.
 */
#include "engine/merge/merge_field_command.h"

#include "engine/document/data_cursor.h"
#include "engine/merge/merge_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/string_list.h"

#include <QFile>

#include <algorithm>

namespace verbora {

TWPMergeFieldCommandHook& MergeFieldCommandHook() {
    static TWPMergeFieldCommandHook hook;
    return hook;
}

TWPMergeFieldParseHook& MergeFieldParseHook() {
    static TWPMergeFieldParseHook hook;
    return hook;
}

bool& MergeFieldCommandFileAccess() {
    static bool allowed = true;
    return allowed;
}

namespace {

// Surrounding quotes removed and doubled quotes inside reduced to one; a
// text without its closing quote stays as it is.
QString Dequote(const QString& s) {
    if (s.size() < 2 || !s.startsWith(QLatin1Char('"')) || !s.endsWith(QLatin1Char('"'))) return s;
    QString inner = s.mid(1, s.size() - 2);
    inner.replace(QLatin1String("\"\""), QLatin1String("\""));
    return inner;
}

// A value that is null counts as empty outright; in the default state the replace mode decides, so
// an object or a stream counts as filled even if it holds nothing.
bool FieldIsEmpty(const TWPMMInsertTextContents* c) {
    switch (c->IsNull()) {
    case wpFieldIsNull:
        return true;
    case wpFieldDefault:
        return c->ReplaceMode() == wpconNoChange ||
               (c->ReplaceMode() == wpconStringValue && c->StringValueBytes().isEmpty()) ||
               (c->ReplaceMode() == wpconWideStringValue && c->WideStringValue().isEmpty());
    default:
        return false;
    }
}

// Replaces the cursor's selection (protection overridden) by the text, with
// the field's attributes, the caret behind it.
void InsertAtCaret(TWPRTFDataCursor* cur, TWPMMInsertTextContents* c, const QString& text) {
    if (!cur) return;
    // The selection goes first because removing it can change the paragraph and position read
    // below.
    if (cur->IsSelected()) cur->ClearSelection(false, true, true);
    TParagraph* p = cur->active_paragraph;
    if (!p) return;
    // The clamp keeps the insert position inside the paragraph if the stored caret lies beyond its
    // text.
    const int32_t i = std::clamp(cur->active_posinpar, 0, p->CharCount);
    p->Insert(i, text, c->MergeAttr()->CharAttr() & 0x00FFFFFFu);
    p->prop.insert(paprMustInit);
    p->prop.insert(paprMustReformat);
    cur->MoveTo(p, i + int32_t(text.size()), false);
}

} // namespace

// The "=" is looked for first, and only without one does "#" count: "?City#Rome" gives the name
// "City", the value "Rome" and IsEqual false. Name and Value are already overwritten when an empty
// value makes the answer false.
bool ParseMergeConditionLine(const QString& line, QString& Name, QString& Value, bool& IsEqual) {
    if (!line.startsWith(QLatin1Char('?'))) return false;
    qsizetype op = line.indexOf(QLatin1Char('='));
    IsEqual = op >= 0;
    if (op < 0) op = line.indexOf(QLatin1Char('#'));
    if (op < 0) return false;
    Name = line.mid(1, op - 1).trimmed();
    Value = line.mid(op + 1).trimmed();
    return !Value.isEmpty();
}

bool MergeFieldCondition(const QString& Value, bool IsEqual, TWPMMInsertTextContents* Contents) {
    if (!Contents) return false;
    if (Value.startsWith(QLatin1Char('"'))) {
        const QString wanted = Dequote(Value);
        // A field that was given no value equals no text, not even "", so "=" fails and "#" holds.
        if (Contents->ReplaceMode() == wpconNoChange) return !IsEqual;
        const bool equal = Contents->StringValue().compare(wanted, Qt::CaseInsensitive) == 0;
        return IsEqual ? equal : !equal;
    }
    const TWPMMInsertTextContentsNull n = Contents->IsNull();
    // The keywords are compared with their case, and a word that is none of the three fails for
    // both operators.
    if (Value == QLatin1String("null")) {
        const bool isNull = n == wpFieldIsUnknown || n == wpFieldIsNull;
        return IsEqual ? isNull : !isNull;
    }
    if (Value == QLatin1String("zero")) return IsEqual ? n == wpFieldIsZero : n != wpFieldIsZero;
    if (Value == QLatin1String("defined"))
        return IsEqual ? n != wpFieldIsUnknown : n == wpFieldIsUnknown;
    return false;
}

bool DefaultMergeFieldCommand(TWPRTFDataBlock* Block, bool AfterInsert,
                              TWPMMInsertTextContents* Contents, TWPRTFDataCursor* Cursor) {
    (void)Block;
    TWPTextObj* opening = Contents ? Contents->StartInspObject() : nullptr;
    const kesto::platform::StringList* extra = opening ? opening->Extra() : nullptr;
    if (!extra || extra->Count() == 0) return false;
    // Emptiness is settled before the first command runs, so commands that change the contents do
    // not shift it; only a quoted "\r" text below resets it for itself and the lines after it.
    bool empty = FieldIsEmpty(Contents);
    // The lines are copied first, so the loop does not depend on the object's list while commands
    // change the document.
    QStringList lines;
    for (int i = 0; i < extra->Count(); ++i)
        lines << extra->Strings(i);
    for (QString line : lines) {
        if (line.isEmpty()) continue;
        bool beforeStage = false;
        // A closing "/" moves the text in front of the value: "+spc/" inserts its blank in the
        // call before the value, "+spc" in the call after it.
        if (line.size() >= 2 && line.endsWith(QLatin1Char('/'))) {
            line.chop(1);
            beforeStage = true;
        }
        const QChar c = line[0];
        if (c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char('\\')) continue;
        const QString rest = line.mid(1);
        if (rest.isEmpty()) continue;
        const QString k = rest.toLower();
        const bool backslash = c == QLatin1Char('\\');
        // Whole words are tested before the one-letter forms; otherwise "\remove" would be read as
        // "\r" with the text "emove", and "\ff" as "\f" with the text "f". The texts are cut from
        // rest, not from the lowered k, to keep their case.
        QString t;
        if (k == QLatin1String("spc")) {
            t = QStringLiteral(" ");
        } else if (k == QLatin1String("ff")) {
            t = QString(QChar(12));
        } else if (k == QLatin1String("tab")) {
            t = QString(QChar(9));
        } else if (k == QLatin1String("nl")) {
            t = QString(QChar(10));
        } else if (k == QLatin1String("cr")) {
            t = QString(QChar(13));
        } else if (backslash && k == QLatin1String("remove")) {
            Contents->Options.insert(mmDeleteThisField);
        } else if (backslash && k == QLatin1String("setattr")) {
            Contents->Options.insert(mmUseFirstLoadedParProps);
        } else if (backslash && k == QLatin1String("keepattr")) {
            Contents->Options.insert(mmIgnoreNewParAttr);
        } else if (backslash && k == QLatin1String("autosetattr")) {
            Contents->Options.insert(mmUseFirstLoadedParProps);
            Contents->Options.insert(mmUseFirstLoadedParPropsAuto);
        } else if (backslash && k == QLatin1String("loadimage")) {
            const QString file = Contents->StringValue();
            // Files are loaded only in the call before the insertion, while the value can still be
            // replaced.
            if (!AfterInsert && MergeFieldCommandFileAccess() && !file.isEmpty() &&
                QFile::exists(file))
                Contents->LoadImageFromFile(file, 0, 0);
        } else if (backslash && k == QLatin1String("loadtext")) {
            const QString file = Contents->StringValue();
            if (!AfterInsert && MergeFieldCommandFileAccess() && !file.isEmpty() &&
                QFile::exists(file))
                Contents->LoadTextFromFile(file);
        } else if (backslash && k.startsWith(QLatin1Char('f'))) {
            beforeStage = false;
            t = rest.mid(1).trimmed();
            if (t.startsWith(QLatin1Char('"'))) t = Dequote(t);
        } else if (c == QLatin1Char('-') && k.startsWith(QLatin1Char('"'))) {
            beforeStage = false;
            t = Dequote(rest.trimmed());
        } else if (backslash && k.startsWith(QLatin1Char('b'))) {
            beforeStage = true;
            t = rest.mid(1).trimmed();
            if (t.startsWith(QLatin1Char('"'))) t = Dequote(t);
        } else if (backslash && k.startsWith(QLatin1Char('r'))) {
            beforeStage = true;
            Contents->SetReplaceMode(wpconNoChange);
            t = rest.mid(1).trimmed();
            if (t.startsWith(QLatin1Char('"'))) {
                t = Dequote(t);
                empty = false;
            }
        }
        // "-" lines apply to an empty field, "+" and "\" lines to a filled one. For a filled
        // field, "\b(" inserts "(" in the first call and "\f)" inserts ")" in the second.
        if (!t.isEmpty() && (c == QLatin1Char('-')) == empty && beforeStage == !AfterInsert)
            InsertAtCaret(Cursor, Contents, t);
    }
    return false;
}

} // namespace verbora
