#pragma once
// The live blocks of a storage that packs the blocks used longest ago when
// they hold too much: a list through the blocks' own `prev` and `next`,
// used longest ago first, and the bytes the blocks hold together. The page
// line records and the character positions each keep one.
#include <cstddef>

namespace verbora {

template <class Block> class TWPLiveBlockList {
public:
    // Which end of the list a block joins: the newest (made, unpacked or
    // used now) or the oldest (first in line for packing).
    enum class End { Newest, Oldest };

    Block* Oldest() const { return FOldest; }
    Block* Newest() const { return FNewest; }
    size_t Bytes() const { return FBytes; }

    // Takes in a block of `bytes` at `end`.
    void Link(Block* h, size_t bytes, End end = End::Newest) {
        Join(h, end);
        FBytes += bytes;
    }
    // Lets go of a block of `bytes`.
    void Unlink(Block* h, size_t bytes) {
        Leave(h);
        FBytes -= bytes;
    }
    // Moves a block of the list to `end`.
    void MoveTo(Block* h, End end) {
        Leave(h);
        Join(h, end);
    }
    // A block of the list gave back `bytes`.
    void Shrunk(size_t bytes) { FBytes -= bytes; }

    // Packs the blocks used longest ago by `pack(block)`, which takes the
    // block out of the list, while the list holds more than `budget`; the
    // newest stays. A block `pack` left in (out of memory for its code)
    // ends the run.
    template <class Pack> void PackDownTo(size_t budget, Pack pack) {
        while (FBytes > budget && FOldest && FOldest != FNewest) {
            Block* oldest = FOldest;
            pack(oldest);
            if (FOldest == oldest) break;
        }
    }

private:
    // Joins at the newest end through `prev` inward and `next` outward, at
    // the oldest end the other way round (`end` is known where this is
    // inlined, and only one branch is left).
    void Join(Block* h, End end) {
        const bool newest = end == End::Newest;
        Block*& edge = newest ? FNewest : FOldest;
        Block* Block::*inward = newest ? &Block::prev : &Block::next;
        Block* Block::*outward = newest ? &Block::next : &Block::prev;
        h->*inward = edge;
        h->*outward = nullptr;
        if (edge)
            edge->*outward = h;
        else
            (newest ? FOldest : FNewest) = h;
        edge = h;
    }
    void Leave(Block* h) {
        if (h->prev)
            h->prev->next = h->next;
        else
            FOldest = h->next;
        if (h->next)
            h->next->prev = h->prev;
        else
            FNewest = h->prev;
    }

    Block* FOldest = nullptr;
    Block* FNewest = nullptr;
    size_t FBytes = 0;
};

} // namespace verbora
