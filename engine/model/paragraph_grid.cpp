// Data-bound tables: activating a designed table turns its rows into a
// template list; updating regenerates the rows from the data adapter, one
// set of data rows per record with header and footer rows around them and
// nested groups for detail data, or fills one generated row whose data is
// still missing.
#include "engine/model/block_link.h"
#include "engine/model/document_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/table_values.h"

#include <map>
#include <unordered_set>

namespace verbora {

namespace {

constexpr int32_t kDefaultRowHeight = 200;
constexpr int32_t kSequentialRecordCount = 2147483637;
constexpr char kFieldError[] = "{ERR}";
constexpr int32_t kMessageShading = 10;

QString FirstPart(const QString& name) {
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    return eq < 0 ? name : name.left(eq);
}

QString SecondPart(const QString& name) {
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : name.mid(eq + 1);
}

TWPTextObjTypes AllObjectTypes() {
    TWPTextObjTypes all;
    for (int t = 0; t < WPTextObjTypeCount; ++t)
        all.insert(TWPTextObjType(t));
    return all;
}

bool IsHeaderTemplate(const TParagraph* t) {
    return t->prop.contains(paprIsHeader);
}
bool IsFooterTemplate(const TParagraph* t) {
    return t->prop.contains(paprIsFooter);
}

// One update: the table, the adapter with its group handle and the
// settings every level shares.
struct GridRun {
    TParagraph* Table = nullptr;
    TWPDataSetAbstractAdapter* A = nullptr;
    void* H = nullptr; // the adapter's cursor object
    TWPGridUpdateModes Mode;
    TWPDocumentLink* Doc = nullptr;
    int32_t DefaultHeight = kDefaultRowHeight;
    TParagraph* RowModeRow = nullptr; // the row filled in row mode
    TWPGridUpdateClientRows OwnClient{nullptr};
    // Two-pass update: the master rows of the first pass by row id, and
    // whether the detail level of the second pass runs.
    std::map<QString, std::unique_ptr<TWPGridUpdateClientRows>> Clients;
    bool SecondPass = false;

    void Report(TWPGridUpdateProcessRowState state, const QString& ds, const QString& master,
                TWPGridUpdateClientRows* client) {
        if (Doc) Doc->GridUpdateProcessRow(state, Mode, Table, ds, master, client);
    }

    bool RowMode() const { return RowModeRow != nullptr; }
    bool Has(TWPGridUpdateMode m) const { return Mode.contains(m); }

    // The row height a new row gets; a template's own value becomes the
    // default for the rows that follow.
    void ApplyHeight(TParagraph* tpl, TParagraph* row) {
        int32_t v = 0;
        if (tpl->AGet(WPAT_BoxMaxHeight, v)) DefaultHeight = v;
        row->ASet(WPAT_BoxMaxHeight, DefaultHeight);
    }

    void Place(TParagraph* row, TParagraph* fill, TParagraph*& current) {
        if (current)
            current->SetNextPar(row);
        else
            fill->SetLastChild(row);
        current = row;
    }

    // A header or footer row made from its template.
    void EmitFixed(TParagraph* tpl, int32_t L, bool header, TParagraph* fill,
                   TParagraph*& current) {
        TParagraph* row = tpl->CreateCopy(Table->BlockLink(), AllObjectTypes(), false);
        row->SetName(A->GetRowNameAndKey(H));
        row->ASet(WPAT_GROUPLEVEL, L);
        ApplyHeight(tpl, row);
        row->SetSourceTemplate(tpl);
        A->InitGroupRow(H, row, header, !header);
        Place(row, fill, current);
        TParagraph* tc = tpl->ChildPar();
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar()) {
            TParagraph* bound = tc;
            if (tc) {
                c->SetSourceTemplate(tc);
                tc = tc->NextPar();
            }
            A->InitializeFieldCell(H, c->SourceTemplateIndex(),
                                   header ? TWPAdapterCellStates{wpstIsHeader}
                                          : TWPAdapterCellStates{wpstIsFooter},
                                   c, bound);
        }
        if (L > 0 || Has(header ? wpRepeatMasterHeader : wpRepeatMasterFooter))
            row->prop.erase(header ? paprIsHeader : paprIsFooter);
    }

    void FillCell(TParagraph* c) {
        if (c->AGetDef(WPAT_CELLFlags, 0) & kIndentCellFlag) return;
        if (c->prop.contains(paprColMerge) || c->prop.contains(paprRowMerge)) {
            c->ClearText(false);
        } else if (!A->InitializeFieldCell(H, c->SourceTemplateIndex(), {}, c,
                                           dynamic_cast<TParagraph*>(c->SourceTemplate()))) {
            const int32_t idx = c->SourceTemplateIndex();
            const bool label = c->prop.contains(paprIsCellLabel);
            QString text;
            if (idx < 0)
                text = QLatin1String(kFieldError);
            else if (label)
                text = A->GetColFieldTitle(H, idx, {wpstIsLabel});
            else
                text = A->GetColFieldString(H, idx, {});
            if (Has(wpDontAppendToTemplateText) || c->CharCount == 0 || label)
                c->SetText(text);
            else
                c->Append(text);
        }
        c->prop.insert(paprMustInit);
        c->prop.erase(paprMustReformat);
    }

    // A data row for record n made from its template; in row mode the row
    // being filled takes its place. Returns the row's key.
    QString EmitData(TParagraph* tpl, int32_t L, int32_t n, TParagraph* fill, TParagraph*& current,
                     TWPGridUpdateClientRows* client, const QString& ds, const QString& master) {
        TParagraph* row = RowModeRow;
        if (!row) {
            row = new TParagraph(Table->RTFProps(), Table->BlockLink());
            row->SetParagraphType(wpIsTableRow);
        }
        row->TWPTextStyle::Assign(tpl);
        ApplyHeight(tpl, row);
        // The adapter names the row "name=key"; the key selects the
        // record's details.
        const QString nameAndKey = A->GetRowNameAndKey(H);
        const QString key = SecondPart(nameAndKey);
        row->SetName(nameAndKey);
        row->ASet(WPAT_GROUPLEVEL, L);
        row->ASet(WPAT_ParID, n + 1);
        row->SetSourceTemplateIndex(n);
        row->SetSourceTemplate(tpl);
        A->InitGroupRow(H, row, false, false);
        if (Has(wpInitDataCells) || Has(wpLoadDataCells)) {
            for (TParagraph* tc = tpl->ChildPar(); tc; tc = tc->NextPar()) {
                TParagraph* c = tc->CreateCopy(Table->BlockLink(), AllObjectTypes(), false);
                if (Has(wpDontAppendToTemplateText)) c->ClearText(false);
                c->SetSourceTemplateIndex(tc->SourceTemplateIndex());
                if (!Has(wpDisconnectTemplateCell)) c->SetSourceTemplate(tc);
                row->AppendChild(c);
            }
            row->prop = tpl->prop;
            if (Has(wpLoadDataCells))
                for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
                    FillCell(c);
            else if (Has(wpSimplyAppendRows))
                for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
                    A->InitializeFieldCell(H, c->SourceTemplateIndex(), {}, c,
                                           dynamic_cast<TParagraph*>(c->SourceTemplate()));
            row->prop.erase(paprGridDataRowNeedData);
        } else {
            row->prop = tpl->prop;
            row->prop.insert(paprGridDataRow);
            row->prop.insert(paprGridDataRowNeedData);
            row->ASet(WPAT_BoxMinHeight, DefaultHeight);
        }
        if (!RowMode()) Place(row, fill, current);
        if (client) {
            Report(wpstDataSingleRow, ds, master, client);
        } else {
            OwnClient.FCurrent = row;
            Report(wpstDataSingleRow, FirstPart(row->Name()), SecondPart(row->Name()), &OwnClient);
        }
        return key;
    }

    // The row with one red cell that shows the adapter's closing message.
    void EmitMessage(const QString& message, TParagraph* fill, TParagraph*& current) {
        auto* row = new TParagraph(Table->RTFProps(), Table->BlockLink());
        row->SetParagraphType(wpIsTableRow);
        auto* cell = new TParagraph(Table->RTFProps(), Table->BlockLink());
        cell->prop.insert(paprIsTable);
        cell->InsertQuickly(0, message, 0);
        if (TWPRTFProps* props = Table->RTFProps())
            cell->ASet(WPAT_BGColor, props->AddColor(255, 0, 0));
        cell->ASet(WPAT_ShadingValue, kMessageShading);
        row->AppendChild(cell);
        Place(row, fill, current);
    }

    // Generates one level from the template chain starting at `first`;
    // the result is the last row emitted. `levelKey` is the master key the
    // level was entered with. With sequential groups, a group whose level lies
    // above this one is left in `handedUp` for the level it belongs to.
    TParagraph* Level(int32_t L, TParagraph* first, TParagraph* fill, TParagraph* current,
                      const QString& ds, const QString& levelKey = QString(),
                      TParagraph** handedUp = nullptr) {
        const bool second = SecondPass && L == 1;
        std::vector<TParagraph*> headers, footers, data;
        TParagraph* group = nullptr;
        bool sequential = A->GetNaviMode() == wpadFirstNext;
        if (RowMode()) {
            data.push_back(first);
        } else {
            for (TParagraph* t = first; t; t = t->NextPar()) {
                if (t->ParagraphType() == wpIsTableRowGroup) {
                    group = t;
                    sequential = true;
                    break;
                }
                if (IsHeaderTemplate(t)) {
                    if (!Has(wpSimplyAppendRows)) headers.push_back(t);
                } else if (IsFooterTemplate(t)) {
                    if (!Has(wpSimplyAppendRows)) footers.push_back(t);
                } else {
                    data.push_back(t);
                }
            }
            if (data.empty()) data = headers;
        }
        // Field binding. Also in row mode: a row whose data is loaded later
        // comes from an update that had no reason to bind, and every cell
        // would otherwise show the first field.
        if (Has(wpInitDataCells) || Has(wpLoadDataCells))
            for (TParagraph* t : data)
                for (TParagraph* c = t->ChildPar(); c; c = c->NextPar()) {
                    if (c->Name().isEmpty()) {
                        if (!c->prop.contains(paprIsCellLabel)) c->SetSourceTemplateIndex(-1);
                    } else {
                        c->SetSourceTemplateIndex(A->GetColFieldindex(H, c->Name()));
                    }
                }

        int32_t count;
        if (RowMode())
            count = 1;
        else if (sequential)
            count = A->GetFirstRow(H) ? kSequentialRecordCount : 0;
        else
            count = A->GetRowCount(H);
        int32_t n = 1;
        // In row mode the adapter stands on the row's record already.
        if (!RowMode()) A->SetRowNr(H, n);
        A->PrepareRow(H, n);
        if (!RowMode() && !second)
            for (TParagraph* t : headers)
                EmitFixed(t, L, true, fill, current);
        bool footersDone = false;
        // With sequential groups: a group that is not nested into each
        // record but follows this level's rows, or is handed further up.
        TParagraph* pending = nullptr;
        const bool sequentialGroups = Has(wpAllowSequentialGroups) && !RowMode();
        if (sequentialGroups && group && group->AGetDef(WPAT_GROUPLEVEL, 0) <= L) pending = group;
        // Moves to the next record; false ends the loop.
        auto advance = [&]() -> bool {
            if (RowMode()) return false;
            if (sequential) {
                QString message;
                if (!A->GetNextRow(H, message)) {
                    if (!message.isEmpty()) EmitMessage(message, fill, current);
                    return false;
                }
                ++n;
                A->SetRowNr(H, n);
            } else {
                ++n;
                if (n > count || !A->SetRowNr(H, n)) return false;
            }
            A->PrepareRow(H, n);
            return true;
        };
        while (n <= count) {
            if ((Has(wpTwoPassCompleteScan) || Has(wpLoadDataCells)) && !RowMode() && !sequential)
                A->GetRow(H, n);
            TWPGridUpdateClientRows* client = nullptr;
            QString master;
            if (second) {
                // Each detail record goes under its master's rows; one whose
                // master is unknown is left out.
                master = A->GetMasterID(H);
                auto it = Clients.find(master);
                if (it == Clients.end()) {
                    if (!advance()) break;
                    continue;
                }
                client = it->second.get();
                current = client->FCurrent;
                if (!client->FLast) Report(wpstGroupStart, ds, master, client);
                if (!client->FHasHeader) {
                    client->FHasHeader = true;
                    TParagraph* at = client->FFirst;
                    for (TParagraph* t : headers)
                        EmitFixed(t, L, true, fill, at);
                    current = at;
                }
                Report(wpstDataStart, ds, master, client);
            } else if (n > 1 && L == 0 && Has(wpRepeatMasterHeader)) {
                for (TParagraph* t : headers)
                    EmitFixed(t, L, true, fill, current);
            }
            QString key;
            for (TParagraph* t : data)
                key = EmitData(t, L, n, fill, current, client, ds, master);
            if (client) {
                client->FCurrent = current;
                if (!client->FFooter) {
                    TParagraph* at = current;
                    for (TParagraph* t : footers) {
                        EmitFixed(t, L, false, fill, at);
                        if (!client->FFooter) client->FFooter = at;
                    }
                    client->FLast = at;
                } else if (!client->FLast) {
                    client->FLast = current;
                }
            }
            if (group && !client &&
                (!Has(wpAllowSequentialGroups) || L < group->AGetDef(WPAT_GROUPLEVEL, 0))) {
                if (L == 0 && Has(wpTwoPassCompleteScan) && !RowMode()) {
                    const QString id = A->GetRowID(H);
                    if (!Clients.count(id))
                        Clients[id] = std::make_unique<TWPGridUpdateClientRows>(current);
                } else {
                    TParagraph* up = nullptr;
                    current =
                        Nested(L + 1, group, key, fill, current, sequentialGroups ? &up : nullptr);
                    if (up && !pending) pending = up;
                }
            }
            if (L == 0 && Has(wpRepeatMasterFooter) && !RowMode()) {
                for (TParagraph* t : footers)
                    EmitFixed(t, L, false, fill, current);
                footersDone = true;
            }
            if (!advance()) break;
        }
        if (!RowMode() && !footersDone && !second)
            for (TParagraph* t : footers)
                EmitFixed(t, L, false, fill, current);
        if (L == 0 && group && Has(wpTwoPassCompleteScan) && !RowMode()) SecondPassOf(group, fill);
        // Sequential groups: one of this level follows its rows, generated
        // at this level; the next one it hands on is treated the same way.
        // The walk moves forward through the template chain, so it ends.
        while (pending) {
            const int32_t level = pending->AGetDef(WPAT_GROUPLEVEL, 0);
            if (level < L) {
                if (handedUp) *handedUp = pending;
                break;
            }
            TParagraph* up = nullptr;
            current = Nested(L, pending, levelKey, fill, current, &up);
            pending = up;
        }
        return current;
    }

    // Enters `group` and generates its templates as level L.
    TParagraph* Nested(int32_t L, TParagraph* group, const QString& key, TParagraph* fill,
                       TParagraph* current, TParagraph** handedUp) {
        bool entered = false;
        void* g = nullptr;
        try {
            g = A->EnterGroup(H, group->Name(), key);
            entered = true;
            current = Level(L, group->NextPar(), fill, current, group->Name(), key, handedUp);
        } catch (const std::exception& e) {
            if (entered) A->ExitGroup(H, g);
            TParagraph* dest = LastRowOf(fill, current);
            if (!A->HandleException(e, QString::fromUtf8(e.what()), dest)) throw;
            return LastRowOf(fill, current);
        }
        A->ExitGroup(H, g);
        return current;
    }

    // The second pass places every detail record under its master's rows;
    // then each master that got rows is reported as finished.
    void SecondPassOf(TParagraph* group, TParagraph* fill) {
        if (!Clients.empty()) {
            void* g = A->EnterGroup(H, group->Name(), QString());
            SecondPass = true;
            try {
                Level(1, group->NextPar(), fill, nullptr, group->Name());
            } catch (...) {
                SecondPass = false;
                A->ExitGroup(H, g);
                throw;
            }
            SecondPass = false;
            A->ExitGroup(H, g);
        }
        if (Doc) {
            void* g = A->EnterGroup(H, group->Name(), QString());
            for (auto& [id, client] : Clients)
                if (client->FLast) Report(wpstGroupFinalize, group->Name(), id, client.get());
            A->ExitGroup(H, g);
        }
    }

    // After a failed nested level the rows made so far stay; the update
    // goes on after the last of them.
    static TParagraph* LastRowOf(TParagraph* fill, TParagraph* current) {
        if (!current) return fill->LastChild();
        while (current->NextPar())
            current = current->NextPar();
        return current;
    }
};

// Closes the group handle, and the data set when entered, also when an
// exception escapes.
struct GroupScope {
    explicit GroupScope(TWPDataSetAbstractAdapter* a) : A(a) { H = A->BeginGroupAPI(); }
    ~GroupScope() {
        if (Entered) A->ExitGroup(H, Group);
        A->EndGroupAPI(H);
    }
    void Enter(const QString& name) {
        Group = A->EnterGroup(H, name, QString());
        Entered = true;
    }
    TWPDataSetAbstractAdapter* A;
    void* H = nullptr;
    void* Group = nullptr;
    bool Entered = false;
};

} // namespace

bool TParagraph::GridActivate(const QString& gridname, int32_t DefaultRowHeight,
                              int32_t MaxDatarowCount) {
    if (FParagraphType != wpIsTable) return false;
    SetName(gridname);
    ASet(WPAT_ROWDefaultHeight, DefaultRowHeight);
    prop.insert(paprGridTable);
    // Rows and cells made from the old list must not keep pointing into it
    // once it is freed.
    if (TemplatePar()) {
        std::unordered_set<const TWPTextStyle*> old;
        for (TParagraph* t = TemplatePar(); t; t = t->FNextPar)
            for (TParagraph* p = t; p && (p == t || t->Contains(p)); p = p->Next())
                old.insert(p);
        for (TParagraph* p = FChildPar; p && Contains(p); p = p->Next())
            if (old.count(p->SourceTemplate())) p->SetSourceTemplate(nullptr);
    }
    SetTemplatePar(nullptr);
    TParagraph* last = nullptr;
    int32_t dataRows = 0;
    for (TParagraph* r = FChildPar; r; r = r->FNextPar) {
        if (r->FParagraphType != wpIsTableRow && r->FParagraphType != wpIsTableRowGroup) continue;
        const bool fixed = r->prop.contains(paprIsHeader) || r->prop.contains(paprIsFooter);
        if (!fixed && dataRows++ >= MaxDatarowCount) continue;
        TParagraph* copy = r->CreateCopyList(true, r, {wpParCopyName, wpParCopyStyles});
        if (last)
            last->SetNextPar(copy);
        else
            SetTemplatePar(copy);
        last = copy;
        r->SetSourceTemplate(copy);
    }
    return true;
}

bool TParagraph::GridUpdate(TWPGridUpdateModes mode, TWPDataSetAbstractAdapter* adapter) {
    TWPDocumentLink* doc = OwnerDocument();
    if (FParagraphType == wpIsTable) {
        if (!prop.contains(paprGridTable))
            throw EWPException(QString::fromLatin1(WPMsgNotDynamicTable));
        const QString dsname = FirstPart(Name());
        if (!adapter && doc)
            doc->GridUpdateGetDataAdapter(dsname, adapter, this, nullptr, nullptr, nullptr, mode);
        if (!adapter) throw EWPException(QString::fromLatin1(WPMsgNeedDataAdapter));
        if (!TemplatePar()) throw EWPException(QString::fromLatin1(WPMsgNoTemplate));
        GroupScope scope(adapter);
        if (adapter->Options().contains(wpadRequireMasterGroup)) scope.Enter(dsname);
        GridRun run;
        run.Table = this;
        run.A = adapter;
        run.H = scope.H;
        run.Mode = mode;
        run.Doc = doc;
        run.DefaultHeight = AGetDefInherited(WPAT_ROWDefaultHeight, kDefaultRowHeight);
        TParagraph* after = nullptr;
        if (mode.contains(wpSimplyAppendRows))
            after = RowLast();
        else
            SetChildPar(nullptr);
        run.Level(0, TemplatePar(), this, after, dsname);
        prop.insert(paprMustInit);
        return false;
    }
    auto* tpl = dynamic_cast<TParagraph*>(SourceTemplate());
    if (FParagraphType != wpIsTableRow || !tpl) return false;
    TParagraph* table = ParentTable();
    TWPGridUpdateModes rowMode = mode;
    rowMode.erase(wpTwoPassCompleteScan);
    if (!adapter && doc)
        doc->GridUpdateGetDataAdapter(table ? FirstPart(table->Name()) : QString(), adapter, table,
                                      FParentPar, this, tpl, rowMode);
    if (!adapter) throw EWPException(QString::fromLatin1(WPMsgAdapterRequired));
    SetChildPar(nullptr);
    GroupScope scope(adapter);
    GridRun run;
    run.Table = table ? table : this;
    run.A = adapter;
    run.H = scope.H;
    run.Mode = rowMode;
    run.Doc = doc;
    run.DefaultHeight = table ? table->AGetDefInherited(WPAT_ROWDefaultHeight, kDefaultRowHeight)
                              : kDefaultRowHeight;
    run.RowModeRow = this;
    adapter->GotoRow(scope.H, Name());
    run.Level(0, tpl, FParentPar, nullptr, FirstPart(Name()));
    prop.erase(paprGridDataRowNeedData);
    return false;
}

} // namespace verbora
