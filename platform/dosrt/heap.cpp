// First-fit heap of the DOS runtime (see heap.h).
#include "platform/dosrt/heap.h"

#include <stdint.h>

namespace dosrt {

// Sets up one free block over the arena. Blocks lie end to end, each starting with its Header and
// a multiple of sizeof(Header) long; the walk in next depends on this.
void Heap::init(void* arena, size_t size)
{
    auto start = reinterpret_cast<uintptr_t>(arena);
    // The mask needs sizeof(Header) to be a power of two.
    uintptr_t aligned = (start + sizeof(Header) - 1) & ~(uintptr_t{sizeof(Header)} - 1);
    size_t lost = aligned - start;
    begin_ = end_ = reinterpret_cast<unsigned char*>(aligned);
    // Leaves begin_ equal to end_, which the walks take as an empty heap.
    if (size < lost + 2 * sizeof(Header)) return;
    size_t usable = (size - lost) & ~(sizeof(Header) - 1);
    end_ = begin_ + usable;
    auto* first = reinterpret_cast<Header*>(begin_);
    first->size = usable;
    first->used = 0;
}

Heap::Header* Heap::next(Header* h) const
{
    auto* n = reinterpret_cast<unsigned char*>(h) + h->size;
    return n < end_ ? reinterpret_cast<Header*>(n) : nullptr;
}

void Heap::merge_free_run(Header* h)
{
    // Absorbs only blocks behind h, never one before it.
    for (Header* n = next(h); n != nullptr && n->used == 0; n = next(h)) h->size += n->size;
}

void* Heap::allocate(size_t size)
{
    if (size == 0) return nullptr;
    size_t granule = sizeof(Header);
    if (size > static_cast<size_t>(end_ - begin_)) return nullptr;  // also keeps the rounding below from overflowing
    // With a 16-byte header, a request for 20 bytes needs 16 + 32 = 48.
    size_t needed = granule + (size + granule - 1) / granule * granule;
    for (Header* h = begin_ < end_ ? reinterpret_cast<Header*>(begin_) : nullptr; h != nullptr; h = next(h)) {
        if (h->used != 0) continue;
        // release cannot reach a free block in front, so such neighbours are joined here.
        merge_free_run(h);
        if (h->size < needed) continue;
        // A rest without room for a header and one granule stays with the block.
        if (h->size - needed >= 2 * granule) {
            auto* rest = reinterpret_cast<Header*>(reinterpret_cast<unsigned char*>(h) + needed);
            rest->size = h->size - needed;
            rest->used = 0;
            h->size = needed;
        }
        h->used = 1;
        return h + 1;
    }
    return nullptr;
}

void Heap::release(void* block)
{
    if (block == nullptr) return;
    // block must come from allocate, whose header lies directly before it.
    Header* h = static_cast<Header*>(block) - 1;
    h->used = 0;
    merge_free_run(h);
}

size_t Heap::largest_free() const
{
    size_t best = 0;
    for (Header* h = begin_ < end_ ? reinterpret_cast<Header*>(begin_) : nullptr; h != nullptr; h = next(h)) {
        if (h->used != 0) continue;
        size_t run = 0;
        // Adds up the run allocate would merge, without changing the heap.
        for (Header* n = h; n != nullptr && n->used == 0; n = next(n)) run += n->size;
        if (run - sizeof(Header) > best) best = run - sizeof(Header);
    }
    return best;
}

}  // namespace dosrt
