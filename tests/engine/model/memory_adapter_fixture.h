#pragma once
// A small real data-set adapter that holds its records in memory: named
// data sets with field names, titles, records and master-detail ids; a
// stack of entered groups; counts of the group API calls and a record of
// the groups entered and left. Shared by the tests of data-bound tables
// and of grid templates made by the editor.
#include "engine/model/dataset_adapter.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace verbora::testing {

// One data set: field names and titles, records, and per record its id and
// the id of its master record.
struct MemorySet {
    QStringList fields;
    QStringList titles;
    std::vector<QStringList> records;
    QStringList ids;
    QStringList masters;
};

class MemoryAdapter : public TWPDataSetAbstractAdapter {
public:
    MemoryAdapter() { SetNaviMode(wpadRecordNumber); }
    TWPDataSetAdapterOptions Options() override { return {wpadRequireMasterGroup}; }
    bool HandleException(const std::exception&, const QString& message, TParagraph*&) override {
        handledMessages << message;
        return handles;
    }

    void* BeginGroupAPI() override {
        ++begun;
        return this;
    }
    void EndGroupAPI(void* api) override {
        if (api == this) ++ended;
    }
    // The group object is the level pushed for the group; nullptr for an
    // unknown data set, which pushes nothing.
    void* EnterGroup(void*, const QString& name, const QString& key) override {
        calls << QStringLiteral("enter %1 %2").arg(name, key);
        auto it = sets.find(name);
        if (it == sets.end()) return nullptr;
        auto level = std::make_unique<Level>(Level{&it->second, {}, 0});
        for (int i = 0; i < int(it->second.records.size()); ++i)
            if (key.isEmpty() || it->second.masters.value(i) == key) level->rows.push_back(i);
        if (name == failingSet) throw std::runtime_error("detail data unavailable");
        stack.push_back(std::move(level));
        return stack.back().get();
    }
    void ExitGroup(void*, void* group) override {
        calls << QStringLiteral("exit");
        if (group && !stack.empty() && stack.back().get() == group) stack.pop_back();
    }
    int32_t GetRowCount(void*) override { return stack.empty() ? 0 : int32_t(Top().rows.size()); }
    bool GetRow(void* api, int32_t nr) override { return SetRowNr(api, nr); }
    bool GetFirstRow(void*) override {
        if (stack.empty()) return false;
        Top().cur = 0;
        return !Top().rows.empty();
    }
    bool GetNextRow(void*, QString& message) override {
        if (stack.empty()) return false;
        if (++Top().cur < int(Top().rows.size())) return true;
        message = endMessage;
        return false;
    }
    bool SetRowNr(void*, int32_t nr) override {
        if (stack.empty() || nr < 1 || nr > int32_t(Top().rows.size())) return false;
        Top().cur = nr - 1;
        return true;
    }
    bool GotoRow(void* api, const QString& rowName) override {
        // A row of its own: the data set its name starts with.
        if (stack.empty()) EnterGroup(api, rowName.section('=', 0, 0), QString());
        const QString id = rowName.section('=', 1);
        for (auto& l : stack)
            for (int i = 0; i < int(l->rows.size()); ++i)
                if (l->set->ids.value(l->rows[size_t(i)]) == id) {
                    l->cur = i;
                    return true;
                }
        return false;
    }
    QString GetRowNameAndKey(void* api) override {
        return stack.empty() ? QString() : SetName() + QLatin1Char('=') + GetRowID(api);
    }
    QString GetRowID(void*) override {
        return Valid() ? Top().set->ids.value(Record()) : QString();
    }
    QString GetMasterID(void*) override {
        return Valid() ? Top().set->masters.value(Record()) : QString();
    }
    int32_t GetColFieldindex(void*, const QString& name) override {
        return stack.empty() ? -1 : int32_t(Top().set->fields.indexOf(name));
    }
    QString GetColFieldname(void*, int32_t index) override {
        return stack.empty() ? QString() : Top().set->fields.value(index);
    }
    QString GetColFieldTitle(void*, int32_t index, TWPAdapterCellStates) override {
        return stack.empty() ? QString() : Top().set->titles.value(index);
    }
    QString GetColFieldString(void*, int32_t index, TWPAdapterCellStates) override {
        if (!Valid()) return QString();
        return Top().set->records[size_t(Record())].value(index);
    }

    std::map<QString, MemorySet> sets;
    bool handles = false;
    QString endMessage;
    QString failingSet;
    QStringList calls;
    QStringList handledMessages;
    int begun = 0, ended = 0;

protected:
    struct Level {
        MemorySet* set;
        std::vector<int> rows;
        int cur;
    };
    Level& Top() { return *stack.back(); }
    bool Valid() { return !stack.empty() && Top().cur >= 0 && Top().cur < int(Top().rows.size()); }
    int Record() { return Top().rows[size_t(Top().cur)]; }
    QString SetName() {
        for (auto& [name, set] : sets)
            if (&set == Top().set) return name;
        return QString();
    }
    std::vector<std::unique_ptr<Level>> stack;
};

} // namespace verbora::testing
