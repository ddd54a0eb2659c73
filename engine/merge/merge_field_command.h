#pragma once
// Merge field commands and conditions. The opening object of a field can
// carry extra lines: condition lines ("?Name=value", "?Name#value") decide
// whether the field is filled; command lines ("+", "-", "\") add fixed text
// around the value, set merge switches or load a file the value names.
//
// The merge walk tests condition lines itself. Command lines are carried
// out by DefaultMergeFieldCommand, a handler that fits the field-command
// hook: the walk calls the hook for every field it fills, before
// (AfterInsert false) and after the value is inserted; a true answer counts
// as a change. The hook is empty when the program starts (the editing
// engine's unit clears it) and nothing in the program assigns it, so
// command lines have no effect in the program.
#include <QString>
#include <QStringList>

#include <cstdint>

#include <functional>

namespace verbora {

class TWPRTFDataBlock;
class TWPMMInsertTextContents;
class TWPRTFDataCursor;

using TWPMergeFieldCommandHook =
    std::function<bool(TWPRTFDataBlock* Block, bool AfterInsert, TWPMMInsertTextContents* Contents,
                       TWPRTFDataCursor* Cursor)>;

TWPMergeFieldCommandHook& MergeFieldCommandHook();

// The parser of field texts (name, display text, switches, formula): a
// field editor may split a field's text with it. The merge unit's start-up
// installs the report parser (ParseMergeFieldText) and its shut-down
// clears it; nothing in the program calls it.
using TWPMergeFieldParseHook =
    std::function<uint8_t(bool BlankEndsName, const QString& Text, QString& Name,
                          QStringList* Switches, QString& Formula, QString& Display)>;
TWPMergeFieldParseHook& MergeFieldParseHook();

// One condition line taken apart: false when the line is no condition
// (no "?", no operator, nothing after the operator).
bool ParseMergeConditionLine(const QString& line, QString& Name, QString& Value, bool& IsEqual);

// The value test of one condition; IsEqual is true for "=", false for "#".
bool MergeFieldCondition(const QString& Value, bool IsEqual, TWPMMInsertTextContents* Contents);

// Carries out the command lines of the field in Contents for one of the
// walk's two calls. Always false.
bool DefaultMergeFieldCommand(TWPRTFDataBlock* Block, bool AfterInsert,
                              TWPMMInsertTextContents* Contents, TWPRTFDataCursor* Cursor);

// Whether "\loadimage" and "\loadtext" may open the file the value names.
// The fuzz build switches it off so that random lines open no files.
bool& MergeFieldCommandFileAccess();

} // namespace verbora
