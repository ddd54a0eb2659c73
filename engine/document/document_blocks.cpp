/*
 * Finds, creates and deletes the text blocks of a document, which are told apart by kind, page
 * range, name and section. The Get methods search first and call Append on a miss, so asking for a
 * block can change the document; the Find methods create nothing. Get also keeps FBody pointing at
 * the body it returned. Transactions tie new blocks to an id, by which commit keeps them or
 * rollback frees them.
 */
#include "engine/document/document_collection.h"

#include <algorithm>

namespace verbora {

namespace {
bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
// Acts as a wildcard in Find only; FindAnyName compares it like an ordinary name.
const QString kAnyName = QStringLiteral("*");
} // namespace

// Returns the first match in list order. For a body the range is ignored, so a body is found
// whatever range is asked for.
TWPRTFDataBlock* TWPRTFDataCollectionBase::Find(TWPPagePropertyKind Kind,
                                                TWPPagePropertyRange Range, const QString& Name,
                                                int32_t UsedForSectionID) {
    for (int i = 0; i < Count(); ++i) {
        TWPRTFDataBlock* b = Items(i);
        if (b->Kind() != Kind) continue;
        if (Kind != wpIsBody && b->Range() != Range) continue;
        if (b->UsedForSectionID() != UsedForSectionID) continue;
        if (Name != kAnyName && !SameName(b->Name(), Name)) continue;
        return b;
    }
    // A search for a last-page footer that finds none also resets the stored height, so this
    // lookup is not free of side effects.
    if (Kind == wpIsFooter && Range == wpraOnLastPage) FLastPageFootHeight = 0;
    return nullptr;
}

// Both lists must match, and the order of the blocks decides, not the order within the lists. Name
// and section play no part, and a body's range counts here, unlike in Find.
TWPRTFDataBlock*
TWPRTFDataCollectionBase::FindAny(std::initializer_list<TWPPagePropertyKind> Kinds,
                                  std::initializer_list<TWPPagePropertyRange> Ranges) const {
    for (int i = 0; i < Count(); ++i) {
        TWPRTFDataBlock* b = Items(i);
        if (std::find(Kinds.begin(), Kinds.end(), b->Kind()) != Kinds.end() &&
            std::find(Ranges.begin(), Ranges.end(), b->Range()) != Ranges.end())
            return b;
    }
    return nullptr;
}

TWPRTFDataBlock* TWPRTFDataCollectionBase::FindAnyName(const QString& aName) const {
    for (int i = 0; i < Count(); ++i)
        if (SameName(Items(i)->Name(), aName)) return Items(i);
    return nullptr;
}

TWPRTFDataBlock* TWPRTFDataCollectionBase::FindItemID(int32_t id) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->id() == id) return Items(i);
    return nullptr;
}

// Looks at kind and range only, so an empty block or one for a single section counts as well.
bool TWPRTFDataCollectionBase::HasSpecialTextForLastPage() const {
    for (int i = 0; i < Count(); ++i) {
        const TWPRTFDataBlock* b = Items(i);
        if ((b->Kind() == wpIsHeader || b->Kind() == wpIsFooter) &&
            (b->Range() == wpraOnLastPage || b->Range() == wpraNotOnFirstAndLastPages ||
             b->Range() == wpraNotOnLastPage))
            return true;
    }
    return false;
}

TWPRTFDataBlock* TWPRTFDataCollectionBase::Get(TWPPagePropertyKind Kind, TWPPagePropertyRange Range,
                                               const QString& Name) {
    return Get(Kind, Range, Name, 0);
}

TWPRTFDataBlock* TWPRTFDataCollectionBase::Get(TWPPagePropertyKind Kind, TWPPagePropertyRange Range,
                                               const QString& Name, int32_t SctionID) {
    TWPRTFDataBlock* b = Find(Kind, Range, Name, SctionID);
    const bool made = !b;
    if (made) b = Append(Kind, Range, Name, SctionID);
    // Done on every call, not just after creation, so FBody follows the unnamed body last asked
    // for. It is set before ReformatAll runs.
    if (Kind == wpIsBody && Range == wpraOnAllPages && Name.isEmpty()) FBody = b;
    if (made) ReformatAll(false);
    return b;
}

// Differs from the overloads with a name: any name matches, a body's range must match exactly, and
// creating a block does not call ReformatAll.
TWPRTFDataBlock* TWPRTFDataCollectionBase::Get(TWPPagePropertyKind Kind, TWPPagePropertyRange Range,
                                               int32_t SectionID) {
    TWPRTFDataBlock* found = nullptr;
    for (int i = 0; i < Count() && !found; ++i) {
        TWPRTFDataBlock* b = Items(i);
        if (b->Kind() == Kind && b->Range() == Range && b->UsedForSectionID() == SectionID)
            found = b;
    }
    if (!found) found = Append(Kind, Range, QString(), SectionID);
    if (Kind == wpIsBody && Range == wpraOnAllPages) FBody = found;
    return found;
}

// Adds a block without looking for an equal one; the Get methods do that check. The fields are
// filled before the broadcast, so receivers see the block with its kind, range, name and section.
TWPRTFDataBlock* TWPRTFDataCollectionBase::Append(TWPPagePropertyKind Kind,
                                                  TWPPagePropertyRange Range, const QString& Name,
                                                  int32_t SectionID) {
    auto* b = static_cast<TWPRTFDataBlock*>(AddItem());
    b->FKind = Kind;
    b->FRange = Range;
    b->FName = Name;
    b->FUsedForSectionID = SectionID;
    if (ReportDestination) ReportRTFDataList.push_back(b);
    BroadcastToEngines(WPMSG_BlockChanged, b, nullptr);
    return b;
}

void TWPRTFDataCollectionBase::DeleteText(TWPPagePropertyKind Kind, TWPPagePropertyRange Range,
                                          int32_t UsedForSectionID) {
    for (int i = 0; i < Count(); ++i) {
        TWPRTFDataBlock* b = Items(i);
        if (b->Kind() == Kind && b->Range() == Range && b->UsedForSectionID() == UsedForSectionID) {
            FreeBlock(b);
            // Only the first match is freed, and the loop must end here because the list has
            // changed under the index.
            return;
        }
    }
}

void TWPRTFDataCollectionBase::DeleteTexts(int32_t UsedForSectionID) {
    // Runs backwards so that freeing a block does not shift those still to be visited. The second
    // check of Count covers the case that more than one entry has gone.
    for (int i = Count() - 1; i >= 0; --i)
        if (i < Count() && Items(i)->UsedForSectionID() == UsedForSectionID) FreeBlock(Items(i));
}

void TWPRTFDataCollectionBase::DeleteTexts(TWPPagePropertyKind Kind, int32_t UsedForSectionID) {
    for (int i = Count() - 1; i >= 0; --i)
        if (i < Count() && Items(i)->Kind() == Kind &&
            Items(i)->UsedForSectionID() == UsedForSectionID)
            FreeBlock(Items(i));
}

void TWPRTFDataCollectionBase::DeleteRTFData(TWPRTFDataBlock* RTFData) {
    if (!Verify(RTFData)) return;
    // The cursor must leave the block before it is freed. HideSelection comes first because it
    // needs the block to clear the marks; after SetRTFData(nullptr) it could no longer reach them.
    if (FCursor->RTFData() == RTFData) {
        FCursor->HideSelection();
        FCursor->SetRTFData(nullptr);
    }
    FreeBlock(RTFData);
}

// Only bodies, headers and footers count; text in blocks of other kinds does not make the document
// non-empty.
bool TWPRTFDataCollectionBase::Empty() const {
    for (int i = 0; i < Count(); ++i) {
        const TWPRTFDataBlock* b = Items(i);
        if ((b->Kind() == wpIsBody || b->Kind() == wpIsHeader || b->Kind() == wpIsFooter) &&
            !b->Empty())
            return false;
    }
    return true;
}

// Takes the highest number found behind the prefix and adds one, without filling gaps: with
// "Text1", "text7" and "TextA", the prefix "Text" gives "Text8". Only blocks of the same kind are
// compared.
QString TWPRTFDataCollectionBase::UniqueName(TWPPagePropertyKind Kind,
                                             const QString& PreStr) const {
    int64_t highest = 0;
    for (int i = 0; i < Count(); ++i) {
        const TWPRTFDataBlock* b = Items(i);
        if (b->Kind() != Kind || !b->Name().startsWith(PreStr, Qt::CaseInsensitive)) continue;
        bool ok = false;
        // At most ten characters are read, so the number stays far below the int64_t limit and
        // adding one cannot overflow.
        const int64_t n = b->Name().mid(PreStr.size(), 10).toLongLong(&ok);
        if (ok && n > highest) highest = n;
    }
    return PreStr + QString::number(highest + 1);
}

TParagraph* TWPRTFDataCollectionBase::FirstPar() const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->_FFirstPar()) return Items(i)->_FFirstPar();
    return nullptr;
}

// The first body decides: if it has no paragraph the result is null, and later bodies are not
// tried.
TParagraph* TWPRTFDataCollectionBase::FirstBodyPar() const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Kind() == wpIsBody) return Items(i)->_FFirstPar();
    return nullptr;
}

bool TWPRTFDataCollectionBase::Verify(const TWPRTFDataBlock* RTFDataBlock) const {
    // Compares addresses only, so that a block that is gone can be asked.
    if (!RTFDataBlock) return false;
    for (int i = 0; i < Count(); ++i)
        if (Items(i) == RTFDataBlock) return true;
    return false;
}

bool TWPRTFDataCollectionBase::VerifyPar(const TParagraph* Par) const {
    if (!Par) return false;
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Validate(Par)) return true;
    return false;
}

// Get creates the body if there is none, so the cursor ends up on a block even in a new document.
void TWPRTFDataCollectionBase::SelectBody() {
    BroadcastToEngines(WPMSG_SelectBody, nullptr, nullptr);
    FCursor->SetRTFData(Get(wpIsBody, wpraOnAllPages, QString()));
}

// ---------------------------------------------------------------------
// Transactions

void TWPRTFDataCollectionBase::TransactionStart() {
    FInTransaction = true;
    ++FTransactionID;
}

void TWPRTFDataCollectionBase::TransactionCommit(bool DeleteOldHeaderFooter,
                                                 bool DeleteNewHeaderFooter) {
    if (!FInTransaction) return;
    // The destructor clears the flag on every way out, exceptions included, but only after the
    // loops below have run.
    struct End {
        bool& flag;
        ~End() { flag = false; }
    } end{FInTransaction};
    // Removes unnamed headers and footers from before the transaction; named ones stay.
    // DeleteNewHeaderFooter matters only inside this branch and has no effect alone.
    if (DeleteOldHeaderFooter) {
        for (int i = Count() - 1; i >= 0; --i) {
            if (i >= Count()) continue;
            TWPRTFDataBlock* b = Items(i);
            if ((b->Kind() != wpIsHeader && b->Kind() != wpIsFooter) || !b->Name().isEmpty())
                continue;
            const bool made = b->TransactionID() == FTransactionID;
            if (!made || DeleteNewHeaderFooter) FreeBlock(b);
        }
    }
    // Surviving new blocks get id 0 and count as old from then on, so a later commit may remove
    // them.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->TransactionID() == FTransactionID) Items(i)->SetTransactionID(0);
}

// Frees the blocks made under the current id, whatever their kind. Changes to or deletions of
// older blocks are not undone.
void TWPRTFDataCollectionBase::TransactionRollback() {
    if (!FInTransaction) return;
    struct End {
        bool& flag;
        ~End() { flag = false; }
    } end{FInTransaction};
    for (int i = Count() - 1; i >= 0; --i)
        if (i < Count() && Items(i)->TransactionID() == FTransactionID) FreeBlock(Items(i));
}

} // namespace verbora
