#pragma once
// A document with a body of plain paragraphs (and optionally a table), the
// cursor in the body and an engine that records the messages it hears.
#include "doc_fixture.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <QString>
#include <initializer_list>

namespace verbora::testing {

class CursorFixture : public DocumentFixture {
public:
    CursorFixture() {
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        doc.SetRTFEngine(&engine, true);
        cur = doc.Cursor();
    }
    // The engine goes before the document does.
    ~CursorFixture() { doc.SetRTFEngine(&engine, false); }

    TParagraph* AddPar(const QString& text) {
        TParagraph* p = body->_FFirstPar() ? body->AppendNewPar(true) : body->FirstPar();
        p->SetText(text);
        return p;
    }
    void AddPars(std::initializer_list<const char*> texts) {
        for (const char* t : texts)
            AddPar(QString::fromUtf8(t));
    }
    // A table after `after` with rows x cols cells named "rc".
    TParagraph* AddTable(TParagraph* after, int rows, int cols) {
        TParagraph* table = TParagraph::CreateTable(after);
        for (int r = 0; r < rows; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            for (int c = 0; c < cols; ++c)
                row->AppendNewCell(true)->SetText(QStringLiteral("%1%2").arg(r).arg(c));
        }
        return table;
    }
    static TParagraph* Cell(TParagraph* table, int r, int c) {
        TParagraph* row = table->ChildPar();
        for (int i = 0; i < r && row; ++i)
            row = row->NextPar();
        TParagraph* cell = row ? row->ChildPar() : nullptr;
        for (int i = 0; i < c && cell; ++i)
            cell = cell->NextPar();
        return cell;
    }
    // Puts an object character at `at` and an object of that type in it.
    static TWPTextObj* AddObject(TParagraph* p, int32_t at, char16_t objChar, TWPTextObjType type,
                                 int32_t tag = 0) {
        p->InsertQuickly(at, QString(QChar(objChar)), 0);
        auto* obj = new TWPTextObj();
        obj->SetObjType(type);
        obj->SetTag(tag);
        p->SetObjectRef(at, obj);
        return obj;
    }
    TParagraph* Par(int i) const {
        TParagraph* p = body->_FFirstPar();
        for (int k = 0; k < i && p; ++k)
            p = p->NextPar();
        return p;
    }
    void Enter() {
        cur->SetRTFData(body);
        cur->MoveTo(body->FirstPar(), 0, false);
        engine.Messages.clear();
    }

    RecordingEngine engine;
    TWPRTFDataBlock* body = nullptr;
    TWPRTFDataCursor* cur = nullptr;
};

} // namespace verbora::testing
