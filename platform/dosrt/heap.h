// First-fit memory blocks over one arena, the heap of the DOS runtime (the space
// between the program's data and its stack). Free of DOS, tested on the host.
#pragma once

#include <stddef.h>

namespace dosrt {

class Heap {
public:
    // The arena must stay valid as long as the heap is used; an arena too small
    // for one block gives a heap from which every allocation fails.
    void init(void* arena, size_t size);
    // Null for a size of 0, and when no free block is large enough.
    void* allocate(size_t size);
    // Null is ignored; neighbouring free blocks are merged.
    void release(void* block);
    // The largest block that allocate could give now.
    size_t largest_free() const;

private:
    struct Header {
        size_t size;  // of the whole block, header included
        size_t used;  // 1 while allocated
    };
    Header* next(Header* h) const;
    void merge_free_run(Header* h);

    unsigned char* begin_ = nullptr;
    unsigned char* end_ = nullptr;
};

}  // namespace dosrt
