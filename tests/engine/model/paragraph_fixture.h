#pragma once
// Shared pieces of the paragraph tests: a text block that owns its tree and
// records what the paragraphs tell it, a document link that records undo
// entries, and helpers to build and check trees (document_dump.h shows them).
#include "engine/model/block_link.h"
#include "engine/model/document_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/rtf_props.h"

#include "document_dump.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

#include <QString>
#include <QStringList>
#include <memory>
#include <set>
#include <vector>

namespace verbora::testing {

struct UndoEntry {
    TWPTextStyle* style;
    TWPUndoType type;
    TWPUndoKind kind;
};

class RecordingDocument : public TWPDocumentLink {
public:
    void UndoBufferSaveTo(TWPTextStyle* aStyle, TWPUndoType Typ, TWPUndoKind Kind, int,
                          bool) override {
        entries.push_back({aStyle, Typ, Kind});
    }
    void MarkAllForReformat() override {}
    void BroadcastToEngines(int) override {}
    std::vector<UndoEntry> entries;
};

struct LeaveEvent {
    TParagraph* par;
    TParagraph* next;
    TWPParagraphLeave how;
};

// A block with its own format tables; it frees its tree when it goes.
class TestBlock : public TWPBlockLink {
public:
    explicit TestBlock(TWPRTFProps* props = nullptr) : FProps(props) {
        if (!FProps) {
            FOwnProps = std::make_unique<TWPRTFProps>();
            FProps = FOwnProps.get();
        }
    }
    ~TestBlock() override {
        TParagraph* first = FFirstPar;
        FFirstPar = nullptr;
        TParagraph::FreeChain(first);
    }
    TWPRTFProps* RTFProps() const override { return FProps; }
    TWPDocumentLink* DocumentLink() const override { return document; }
    bool UndoActive() const override { return undoActive; }
    bool ActivateUNDO() const override { return undoActive; }
    void SetActivateUNDO(bool value) override { undoActive = value; }
    TWPBlockLink* NextBlock() const override { return next; }
    void ParagraphLeaving(TParagraph* par, TParagraph* nextInWalk, TWPParagraphLeave how) override {
        leaving.push_back({par, nextInWalk, how});
    }
    QString ClassNameOf(int32_t nr) const override {
        return nr >= 1 && nr <= classNames.size() ? classNames[nr - 1] : QString();
    }
    int32_t RegisterClassName(const QString& name) override {
        classNames.append(name);
        return int32_t(classNames.size());
    }

    // A new top-level node appended at the end of the block.
    TParagraph* Append(const QString& text = QString()) {
        auto* p = new TParagraph(this);
        if (!text.isEmpty()) p->InsertQuickly(0, text, 0);
        if (!FFirstPar)
            SetFirstPar(p);
        else
            FFirstPar->LastSibling()->SetNextPar(p);
        return p;
    }

    RecordingDocument* document = nullptr;
    bool undoActive = false;
    TWPBlockLink* next = nullptr;
    std::vector<LeaveEvent> leaving;
    QStringList classNames;

private:
    std::unique_ptr<TWPRTFProps> FOwnProps;
    TWPRTFProps* FProps;
};

// Owns a free chain in a test.
struct ChainOwner {
    TParagraph* first = nullptr;
    ~ChainOwner() { TParagraph::FreeChain(first); }
};

// Checks the link invariants of a chain and everything below it; returns
// an empty text when they hold.
inline QString CheckLinks(const TParagraph* first, const TParagraph* parent) {
    const TParagraph* prev = nullptr;
    for (const TParagraph* p = first; p; p = p->NextPar()) {
        if (p->PrevPar() != prev) return QStringLiteral("prev link of %1").arg(p->IDPTR());
        if (p->ParentPar() != parent) return QStringLiteral("parent link of %1").arg(p->IDPTR());
        if (parent && p->BlockLink() != parent->BlockLink())
            return QStringLiteral("block of %1").arg(p->IDPTR());
        if (parent && p->RTFProps() != parent->RTFProps())
            return QStringLiteral("props of %1").arg(p->IDPTR());
        QString sub = CheckLinks(p->ChildPar(), p);
        if (!sub.isEmpty()) return sub;
        sub = CheckLinks(p->TemplatePar(), p);
        if (!sub.isEmpty()) return sub;
        prev = p;
    }
    return QString();
}

// Every node of the walk from `first`, by Next.
inline std::vector<TParagraph*> WalkNext(TParagraph* first) {
    std::vector<TParagraph*> v;
    for (TParagraph* p = first; p && v.size() < 100000; p = p->Next())
        v.push_back(p);
    return v;
}

#define EXPECT_ARRAYS_OK(par) EXPECT_EQ((par)->CheckCharArrays(), QString())

} // namespace verbora::testing
