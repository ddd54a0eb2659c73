// The count of note objects alive: every way an object becomes a note or
// stops being one moves it, so that a layout that finds it at 0 may skip
// looking for notes.
#include "engine/model/note_census.h"

#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace verbora {
namespace {

TEST(NoteCensus, FollowsEveryWayATypeIsSet) {
    const int64_t base = WPNoteObjectsAlive();
    TWPRTFProps props;
    auto par = std::make_unique<TParagraph>(&props, nullptr);
    par->SetText(QStringLiteral("xyz"));
    std::unique_ptr<TWPTextObj> note = std::make_unique<TWPTextObj>();
    std::unique_ptr<TWPTextObj> other;
    std::unique_ptr<TWPTextObj> copy;
    const struct {
        const char* step;
        std::function<void()> apply;
        int64_t alive; // above the count before
    } steps[] = {
        {"a new object", [] {}, 0},
        {"made a note", [&] { note->SetObjType(wpobjFootnote); }, 1},
        {"the same type again", [&] { note->SetObjType(wpobjFootnote); }, 1},
        {"a copy", [&] { copy.reset(note->CreateCopy(nullptr)); }, 2},
        {"another takes the note's values",
         [&] {
             other = std::make_unique<TWPTextObj>();
             other->Assign(note.get());
         },
         3},
        {"the copy made a bookmark", [&] { copy->SetObjType(wpobjBookmark); }, 2},
        {"the text form makes it a note again", [&] { copy->ASetWPSS(QByteArray("Type:11;")); }, 3},
        {"the text form makes it a field", [&] { copy->ASetWPSS(QByteArray("Type:1;")); }, 2},
        {"a note freed", [&] { other.reset(); }, 1},
        {"a note in a paragraph",
         [&] { ASSERT_TRUE(par->Append(wpobjFootnote, QStringLiteral("Fuß"), 0)); }, 2},
        {"the paragraph with its note freed", [&] { par.reset(); }, 1},
        {"the last note freed", [&] { note.reset(); }, 0},
    };
    for (const auto& s : steps) {
        s.apply();
        EXPECT_EQ(WPNoteObjectsAlive() - base, s.alive) << s.step;
    }
}

} // namespace
} // namespace verbora
