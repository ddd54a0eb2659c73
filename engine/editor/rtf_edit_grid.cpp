// The template of a data-bound grid, built from the columns of a data-set
// adapter: one cell per column named after its field, header cells with the
// column titles, cells the adapter removes or labels; a sub-grid goes into
// the template of its parent grid as a row group. The adapter's groups are
// left again however the build ends.
#include "engine/editor/rtf_edit.h"

#include "engine/document/text_block.h"
#include "engine/model/dataset_adapter.h"
#include "engine/model/paragraph.h"
#include "platform/wp_exception.h"

#include <climits>
#include <exception>
#include <memory>
#include <vector>

namespace verbora {

// The helper of one AddDynamicGrid: it names and fills the cells TableAdd
// makes and passes them on to the caller's own callback.
class TCurrAddDynamicGridProcess {
public:
    TCurrAddDynamicGridProcess(TWPTableAddCellEvent other, TWPDataSetAbstractAdapter* anAdapter)
        : otherTableAddCellCallBack(std::move(other)), adapter(anAdapter) {}

    void TableAddCellEvent(int32_t RowNr, int32_t ColNr, TParagraph* par) {
        const QString name = list.value(ColNr - 1);
        par->SetName(name);
        if (adapter) UpdateFromAdapter(RowNr, ColNr, par, name);
        FPrevCell = par;
        if (otherTableAddCellCallBack) otherTableAddCellCallBack(RowNr, ColNr, par);
    }

    TWPTableAddCellEvent otherTableAddCellCallBack;
    TWPDataSetAbstractAdapter* adapter = nullptr;
    void* data = nullptr;
    QStringList list;

private:
    void UpdateFromAdapter(int32_t RowNr, int32_t ColNr, TParagraph* par, const QString& name) {
        TWPAdapterCellStates State{wpstIsTemplate};
        int32_t Row = RowNr;
        if (RowNr == -2) {
            State.insert(wpstIsFooter);
            Row = 0;
        } else if (RowNr == -1) {
            State.insert(wpstIsHeader);
            Row = 0;
        }
        adapter->TemplateUpdateCell(data, ColNr - 1, par, Row, State);
        if (State.contains(wpstRemoveThisCell)) {
            TParOneParStateSet st = par->State();
            st.insert(wpstParError);
            par->SetState(st);
            return;
        }
        const bool headerOrFooterOrLabel =
            (Row == 0 && (State.contains(wpstIsHeader) || State.contains(wpstIsFooter))) ||
            State.contains(wpstIsLabel);
        if (!headerOrFooterOrLabel) return;
        const int32_t index = adapter->GetColFieldindex(data, name);
        if (State.contains(wpstIsHeader) && Row == 0) {
            if (index >= 0) {
                const TWPAdapterCellStates titleState =
                    par->prop.contains(paprIsCellLabel)
                        ? TWPAdapterCellStates{wpstIsLabel, wpstIsHeader}
                        : TWPAdapterCellStates{wpstIsHeader};
                par->SetText(adapter->GetColFieldTitle(data, index, titleState));
            }
            par->SetSourceTemplateIndex(index);
        } else if (State.contains(wpstIsFooter) && Row == 0) {
            par->SetSourceTemplateIndex(index);
        }
        // A label takes the cell before it in the same row.
        if (State.contains(wpstIsLabel) && FPrevCell && FPrevCell->NextPar() == par) {
            if (index >= 0)
                FPrevCell->SetText(adapter->GetColFieldTitle(data, index, {wpstIsLabel}));
            FPrevCell->SetSourceTemplateIndex(index);
        }
    }

    TParagraph* FPrevCell = nullptr;
};

TParagraph* TWPCustomRtfEdit::AddDynamicGrid(
    const QString& tablename, TWPDataSetAbstractAdapter* adapter, TParagraph* parent_grid,
    int32_t rowheigth, TWPTableAddOptions Options, const QStringList* fieldlist,
    int32_t RowGroupLevel, TWPTextStyle* StyleForCells, TWPTextStyle* StyleForHeader,
    TWPTextStyle* StyleForFooter, TWPPrepareTemplateRow DoPrepareTemplateRow,
    TWPTableAddCellEvent TableAddCellCallBack) {
    if (!adapter) adapter = FWPDataSetAdapter;
    if (!adapter && !fieldlist)
        throw EWPException(QString::fromLatin1(WPMsgDataSetAdapterRequired));
    if (parent_grid && parent_grid->ParagraphType() != wpIsTable)
        throw EWPException(QString::fromLatin1(WPMsgSubgridNeedsTable));

    TCurrAddDynamicGridProcess process(std::move(TableAddCellCallBack), adapter);
    if (!adapter)
        return BuildDynamicGrid(process, tablename, parent_grid, rowheigth, Options, fieldlist,
                                RowGroupLevel, StyleForCells, StyleForHeader, StyleForFooter,
                                DoPrepareTemplateRow);
    // What was entered is left again however the build ends: the master
    // group, the parent's groups in reverse order, then the group API.
    // Every step runs even when one before it raises; the first failure is
    // passed on.
    process.data = adapter->BeginGroupAPI();
    std::vector<void*> entered;
    void* master = nullptr;
    bool masterEntered = false;
    std::exception_ptr failure;
    TParagraph* result = nullptr;
    try {
        if (parent_grid)
            for (TParagraph* t = parent_grid->TemplatePar(); t; t = t->NextPar())
                if (t->ParagraphType() == wpIsTableRowGroup)
                    entered.push_back(adapter->EnterGroup(process.data, t->Name(), QString()));
        if (adapter->Options().contains(wpadRequireMasterGroup)) {
            master = adapter->EnterGroup(process.data, tablename, QString());
            masterEntered = true;
        }
        result = BuildDynamicGrid(process, tablename, parent_grid, rowheigth, Options, fieldlist,
                                  RowGroupLevel, StyleForCells, StyleForHeader, StyleForFooter,
                                  DoPrepareTemplateRow);
    } catch (...) {
        failure = std::current_exception();
    }
    auto step = [&](auto&& call) {
        try {
            call();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    if (masterEntered) step([&] { adapter->ExitGroup(process.data, master); });
    for (auto it = entered.rbegin(); it != entered.rend(); ++it)
        step([&] { adapter->ExitGroup(process.data, *it); });
    step([&] { adapter->EndGroupAPI(process.data); });
    if (failure) std::rethrow_exception(failure);
    return result;
}

TParagraph* TWPCustomRtfEdit::BuildDynamicGrid(
    TCurrAddDynamicGridProcess& process, const QString& tablename, TParagraph* parent_grid,
    int32_t rowheigth, TWPTableAddOptions Options, const QStringList* fieldlist,
    int32_t RowGroupLevel, TWPTextStyle* StyleForCells, TWPTextStyle* StyleForHeader,
    TWPTextStyle* StyleForFooter, const TWPPrepareTemplateRow& DoPrepareTemplateRow) {
    TWPDataSetAbstractAdapter* adapter = process.adapter;
    Options.erase(wptblAllowNestedTables);
    Options.insert(wptblCreateDynamicGrid);
    if (parent_grid) Options.insert(wptblCreateTableAsFreeParagraph);

    if (fieldlist) {
        process.list = *fieldlist;
    } else {
        const int32_t n = adapter->GetColumnCount(process.data);
        for (int32_t i = 0; i < n; ++i)
            process.list << adapter->GetColFieldname(process.data, i);
    }

    // A grid that is linked nowhere (a sub-grid, or one made without
    // columns) belongs to this call until it is given away, also when an
    // exception ends the call.
    TParagraph* grid = nullptr;
    std::unique_ptr<TParagraph> owned;
    if (!process.list.isEmpty()) {
        TParagraph* widthSource = nullptr;
        if (parent_grid && Options.contains(wptblRowsUseSameWidthPC))
            widthSource = parent_grid->LastChild();
        grid = TableAdd(
            int32_t(process.list.size()), 1, Options, StyleForCells,
            [&process](int32_t r, int32_t c, TParagraph* p) { process.TableAddCellEvent(r, c, p); },
            StyleForHeader, StyleForFooter, widthSource, RowGroupLevel);
        if (Options.contains(wptblCreateTableAsFreeParagraph)) owned.reset(grid);
        if (adapter) adapter->AfterTemplateGridCreation(process.data, tablename, grid);
    } else {
        TWPRTFDataBlock* block = RequireActiveText(true);
        owned = std::make_unique<TParagraph>(block->RTFProps(), block);
        owned->SetParagraphType(wpIsTable);
        grid = owned.get();
        if (adapter) adapter->AfterTemplateGridCreation(process.data, tablename, grid);
        if (!grid || !grid->ChildPar())
            throw EWPException(QString::fromLatin1(WPMsgNoColumnsInDataset));
    }
    if (!grid) return nullptr;

    if (Options.contains(wptblCreateIndentColumn)) process.list.prepend(QString());

    int32_t index = 0;
    for (TParagraph* row = grid->ChildPar(); row; row = row->NextPar(), ++index) {
        row->SetName(tablename);
        if (DoPrepareTemplateRow) DoPrepareTemplateRow(this, grid, index, row);
    }

    TParagraph* result = nullptr;
    if (parent_grid) {
        if (TParagraph* group = parent_grid->MoveChildrenToTemplate(grid, true, RowGroupLevel))
            group->SetName(tablename);
        result = parent_grid; // the emptied grid is freed with `owned`
    } else {
        grid->GridActivate(tablename, rowheigth, INT_MAX);
        if (owned.get() == grid) (void)owned.release(); // the caller's now
        result = grid;
    }
    return result;
}

} // namespace verbora
