// Editing a report template in the source document at its cursor: band
// and group paragraphs, a complete group from a field list, a letter or a
// table turned into a template, deleting, and finding groups.
#include "engine/merge/super_merge.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"

namespace verbora {

using kesto::platform::EWPException;

namespace {

bool IsGroup(const TParagraph* p) {
    return p && p->ParagraphType() == wpIsReportGroup;
}

// The nearest group at or above p.
TParagraph* GroupAtOrAbove(TParagraph* p) {
    for (; p; p = p->ParentPar())
        if (IsGroup(p)) return p;
    return nullptr;
}

TWPParagraphType TypeOfStyle(TWPMrgStyle style) {
    switch (style) {
    case wpmData:
        return wpIsReportDataBand;
    case wpmHeader:
        return wpIsReportHeaderBand;
    case wpmFooter:
        return wpIsReportFooterBand;
    case wpmGroup:
    case wpmSection:
    default:
        return wpIsReportGroup;
    }
}

TParagraph* CursorPar(TWPRTFDataCollectionBase* doc) {
    TWPRTFDataCursor* c = doc ? doc->Cursor() : nullptr;
    return c ? c->active_paragraph : nullptr;
}

} // namespace

// ---------------------------------------------------------------------
// Lookups

QString TWPSuperMerge::GetPathStr(TParagraph* par) const {
    QStringList names;
    for (TParagraph* p = par; p; p = p->ParentPar())
        if (IsGroup(p)) names.prepend(GetParagraphBand(p)->FName);
    return names.join(QLatin1Char('#'));
}

bool TWPSuperMerge::InsideGroup(const QString& GroupAliasName) {
    TParagraph* c = CursorPar(FSource);
    if (!c) return false;
    if (GroupAliasName.isEmpty()) return true;
    for (TParagraph* p = c; p; p = p->ParentPar()) {
        if (!IsBandParagraph(p)) continue;
        if (GetParagraphBand(p)->FAlias.compare(GroupAliasName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TParagraph* TWPSuperMerge::FindGroup(const QString& GroupAliasName) {
    TWPRTFDataBlock* body = FSource ? FSource->Body() : nullptr;
    if (!body) return nullptr;
    for (TParagraph* p = body->_FFirstPar(); p; p = BandWalkNext(p))
        if (IsGroup(p) &&
            GetParagraphBand(p)->FAlias.compare(GroupAliasName, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

TParagraph* TWPSuperMerge::FindGroupFromPath(const QString& GroupAliasPath) {
    TWPRTFDataBlock* body = FSource ? FSource->Body() : nullptr;
    if (!body) return nullptr;
    // The path of each group is its parent's path and its own name: built
    // once per group on the way down, never from the group upward again.
    std::vector<std::pair<TParagraph*, QString>> open;
    for (TParagraph* p = body->_FFirstPar(); p; p = BandWalkNext(p)) {
        if (!IsGroup(p)) continue;
        TParagraph* parent = GroupAtOrAbove(p->ParentPar());
        while (!open.empty() && open.back().first != parent)
            open.pop_back();
        const QString& name = GetParagraphBand(p)->FName;
        QString path = open.empty() ? name : open.back().second + QLatin1Char('#') + name;
        if (path.compare(GroupAliasPath, Qt::CaseInsensitive) == 0) return p;
        open.emplace_back(p, std::move(path));
    }
    return nullptr;
}

TParagraph* TWPSuperMerge::FindBand(TWPMrgStyle Style, TWPMergeShowOptions ShowOpt,
                                    TParagraph* stargrouppar) {
    TParagraph* p = nullptr;
    if (!stargrouppar) {
        TWPRTFDataBlock* body = FSource ? FSource->Body() : nullptr;
        p = body ? body->_FFirstPar() : nullptr;
    } else if (IsGroup(stargrouppar)) {
        p = stargrouppar->ChildPar();
    } else {
        p = stargrouppar;
    }
    const TWPParagraphType type = TypeOfStyle(Style);
    for (; p; p = p->NextPar())
        if (p->ParagraphType() == type && GetParagraphBand(p)->FShowOnPage == ShowOpt) return p;
    return nullptr;
}

} // namespace verbora
