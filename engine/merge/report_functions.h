#pragma once
// The evaluator functions of reports: field values and band variables,
// group counters, the attribute sets a group level copies, bookmarks,
// embedded objects, and sums and products over table cells while a
// calculation is painted. They act on the report engine that is the
// evaluator's destination and do nothing for any other.
#include "engine/merge/eval_engine.h"

#include <QString>
#include <QStringList>

namespace verbora {

class TParagraph;
struct TWPExTextObjectPaintCalcEventParams;

// The evaluator's destination object while a "PAINT_CALC" object is
// painted: the parameters of the paint.
class TWPPaintCalcContext : public TWPEvalContextObject {
public:
    explicit TWPPaintCalcContext(TWPExTextObjectPaintCalcEventParams& p) : Params(&p) {}
    TWPExTextObjectPaintCalcEventParams* Params;
};

// Registers the eighteen report functions (merge unit start-up; a later
// registration of a name replaces it).
void RegisterReportEvalFunctions();

// The number in a text as the report functions read it: digits and the
// engine's decimal point (at most 100) are collected, a "(" or "-" before
// the first of them flips the sign; an empty text is 0. False when the
// text holds no number.
bool ReportTextToNumber(const QString& Text, double& Value);

// The number a table cell shows: with field names, the embedded text of
// the first merge field of one of those names (none: no number); else
// the cell's text. Nested paragraphs of the cell count in order.
bool ReportCellNumber(TParagraph* Cell, const QStringList& FieldNames, double& Value);

} // namespace verbora
