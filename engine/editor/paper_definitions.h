#pragma once
// TWPPaperDefinitionCollection: the paper sizes an editor offers. The list
// is filled from the printer when printing comes; until then it is empty
// and belongs to its owner.
#include <QString>

#include <cstdint>
#include <vector>

namespace verbora {

struct TWPPaperDefinition {
    QString Name;
    int32_t Width = 0, Height = 0; // twips
};

class TWPPaperDefinitionCollection {
public:
    explicit TWPPaperDefinitionCollection(void* Owner = nullptr) : FOwner(Owner) {}
    void* Owner() const { return FOwner; }
    int Count() const { return int(FItems.size()); }
    const std::vector<TWPPaperDefinition>& Items() const { return FItems; }
    void Add(const TWPPaperDefinition& item) { FItems.push_back(item); }
    void Clear() { FItems.clear(); }

private:
    void* FOwner;
    std::vector<TWPPaperDefinition> FItems;
};

} // namespace verbora
