/*
 * Keeps the document's section properties in one list searched by section id, with the header's
 * properties standing in for ids of zero or less. Pages lead to their section through the id
 * stored on the page.
 */
#include "engine/document/document_collection.h"

#include "platform/wp_exception.h"

#include <algorithm>

namespace verbora {

// An unknown positive id gets a new, cleared entry under that id, so a mere lookup can lengthen
// the list.
TWPRTFSectionProps* TWPRTFDataCollectionBase::GetSectionProps(int32_t id) {
    if (id <= 0) return FHeader.get();
    for (const auto& s : FSectionProperties)
        if (s->SectionID() == id) return s.get();
    auto s = std::make_unique<TWPRTFSectionProps>(this, FHeader.get());
    s->Clear();
    s->SetSectionID(id);
    FSectionProperties.push_back(std::move(s));
    return FSectionProperties.back().get();
}

TWPRTFSectionProps* TWPRTFDataCollectionBase::AddSectionProps() {
    auto s = std::make_unique<TWPRTFSectionProps>(this, FHeader.get());
    // A new section follows the defaults until it selects groups of its own.
    s->Clear();
    s->SetSectionID(++FLastSectionID);
    FSectionProperties.push_back(std::move(s));
    return FSectionProperties.back().get();
}

// FLastSectionID is left as it is, so AddSectionProps goes on counting from there.
void TWPRTFDataCollectionBase::ClearSectionProps() {
    for (TParagraph* p = FirstPar(); p; p = p->globalnext()) {
        p->prop.erase(paprNewSection);
        p->SectionID = 0;
    }
    FSectionProperties.clear();
}

void TWPRTFDataCollectionBase::DeleteSectionProps(int32_t id) {
    if (id <= 0) return;
    std::erase_if(FSectionProperties, [id](const auto& s) { return s->SectionID() == id; });
}

// Takes a position in the list, not a section id, and throws when it is out of range.
TWPRTFSectionProps* TWPRTFDataCollectionBase::SectionProperty(int32_t index) const {
    if (index < 0 || index >= SectionPropertyCount())
        throw EWPException(QString::fromLatin1(WPMsgWrongSectionIndex));
    return FSectionProperties[size_t(index)].get();
}

// Unlike GetSectionProps this adds nothing: an id without an entry gives the header's properties.
TWPRTFSectionProps* TWPRTFDataCollectionBase::GetPageProps(int32_t pagenr) {
    TWPRTFDataBlock* body = Find(wpIsBody, wpraOnAllPages, QString(), 0);
    if (!body || pagenr < 0 || pagenr >= body->_PageListCount()) return FHeader.get();
    const int32_t id = body->GetAPage(pagenr)->SectionID();
    if (id <= 0) return FHeader.get();
    for (const auto& s : FSectionProperties)
        if (s->SectionID() == id) return s.get();
    return FHeader.get();
}

bool TWPRTFDataCollectionBase::HasLandscapeSections() const {
    // Landscape counts only where the section selects the page size group.
    return std::any_of(FSectionProperties.begin(), FSectionProperties.end(), [](const auto& s) {
        return s->Select().contains(wpsec_PageSize) && s->Landscape();
    });
}

} // namespace verbora
