#pragma once
// The fixture of the link, bookmark, footnote, contents and search tests:
// a shown editor with paragraphs on a letter page measured with fixed
// metrics, objects written into paragraphs by a short notation, and the
// paragraph's text with its objects shown as "{", "}" and "#".
#include "../document/doc_fixture.h"
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace verbora::testing {

class LinksTest : public ::testing::Test {
protected:
    void Make(const QStringList& pars = {QString()}) {
        edit.reset();
        open.clear();
        closing.clear();
        edit = ShownEditor::Make();
        FillAndFormat(*edit, pars, 12240, 15840, &device);
        cur = edit->Memo()->Cursor();
        cur->MoveTo(Par(0), 0);
    }
    TWPRTFDataBlock* Body() { return edit->Memo()->Body(); }
    TWPRTFDataCollectionBase* Doc() { return edit->GetRTData(); }
    TParagraph* Par(int n) {
        TParagraph* p = Body()->FirstPar();
        while (p && n-- > 0)
            p = p->NextPar();
        return p;
    }
    // Appends text and objects written as "{name" (opening), "}name"
    // (closing, paired with the last opening of that name) and "#name"
    // (single), separated by blanks; text pieces start with '.', and "_"
    // inside a text piece stands for a blank.
    void Build(TParagraph* par, TWPTextObjType type, const QString& spec) {
        for (const QString& piece : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QChar k = piece[0];
            const QString name = piece.mid(1);
            if (k == QLatin1Char('.')) {
                par->Append(QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')));
            } else if (k == QLatin1Char('{')) {
                TWPTextObj* o = par->Append(type, false, name, QString(), 0);
                o->NewTag();
                open[name] = o;
            } else if (k == QLatin1Char('}')) {
                TWPTextObj* o = par->Append(type, true, name, QString(), 0);
                o->SetTag(open[name]->Tag());
                closing[name] = o;
            } else {
                TWPTextObj* o = par->AppendNewObject(type, false, false, 0);
                o->SetName(name);
                open[name] = o;
            }
        }
        par->prop.insert(paprMustInit);
    }
    static QString Shape(TParagraph* p) {
        QString out;
        for (int32_t i = 0; p && i < p->CharCount; ++i) {
            TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
            if (!o)
                out += QChar(p->CharItem[size_t(i)]);
            else
                out += QLatin1Char(o->IsOpening() ? '{' : o->IsClosing() ? '}' : '#');
        }
        return out;
    }
    // Every paragraph of the body, top level, joined by "|".
    QString Shapes() {
        QStringList out;
        for (TParagraph* p = Body()->FirstPar(); p; p = p->NextPar())
            out << Shape(p);
        return out.join(QLatin1Char('|'));
    }
    TWPTextObj* ObjAt(TParagraph* p, int32_t pos) {
        return p && pos >= 0 && pos < p->CharCount && p->IsCharObject(pos) ? p->GetObjectRef(pos)
                                                                           : nullptr;
    }
    QString Selected() { return cur->GetSelTextW(); }

    EditingEngineUnit unit;
    LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    TWPRTFDataCursor* cur = nullptr;
    std::map<QString, TWPTextObj*> open, closing;
};

} // namespace verbora::testing
