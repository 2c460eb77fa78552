// The DOS runtime's heap over a host arena: blocks never overlap, stay inside the
// arena, are reused after release, and requests that cannot fit fail cleanly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/dosrt/heap.h"

namespace {

// Gives each fixture test a fresh Heap over a 4096-byte host array and checks what allocate,
// release and largest_free do with it. SetUp runs init before the test body, so blocks can be
// requested at once. The last test sets up its own heap, over an arena too small for any block.
class HeapTest : public ::testing::Test {
protected:
    void SetUp() override { heap.init(arena + 1, sizeof arena - 1); }  // odd start: init aligns

    bool inside(const void* p, size_t n) const
    {
        auto* b = static_cast<const unsigned char*>(p);
        return b >= arena && b + n <= arena + sizeof arena;
    }

    // The alignment makes arena + 1 odd on every run.
    alignas(16) unsigned char arena[4096];
    dosrt::Heap heap;
};

TEST_F(HeapTest, BlocksAreDisjointAndInsideTheArena)
{
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (size_t n : {1u, 16u, 100u, 7u, 512u, 33u}) {
        auto* p = static_cast<unsigned char*>(heap.allocate(n));
        ASSERT_NE(p, nullptr) << n;
        EXPECT_TRUE(inside(p, n)) << n;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(size_t), 0u);
        // Each block is filled with its size cut to a byte; 512 becomes 0, so all six values
        // differ and an overlap shows.
        std::memset(p, static_cast<int>(n), n);
        blocks.emplace_back(p, n);
    }
    for (auto& [p, n] : blocks) {
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(p[i], static_cast<unsigned char>(n)) << "block of " << n << " overwritten";
    }
}

TEST_F(HeapTest, ReleasedNeighboursMergeForALargerBlock)
{
    void* a = heap.allocate(1000);
    void* b = heap.allocate(1000);
    void* c = heap.allocate(1000);
    ASSERT_NE(c, nullptr);
    // Three blocks of 1000 leave at most 1095 of the 4095 bytes, so 2000 fits only once a and b
    // have become one block, which starts where a did.
    EXPECT_EQ(heap.allocate(2000), nullptr);
    heap.release(a);
    heap.release(b);
    void* big = heap.allocate(2000);
    EXPECT_EQ(big, a);
    heap.release(nullptr);
}

TEST_F(HeapTest, RequestsThatCannotFitFail)
{
    EXPECT_EQ(heap.allocate(0), nullptr);
    EXPECT_EQ(heap.allocate(sizeof arena), nullptr);
    // Sizes so near the top of size_t would wrap to small ones if anything were added to them.
    EXPECT_EQ(heap.allocate(static_cast<size_t>(-1)), nullptr);
    EXPECT_EQ(heap.allocate(static_cast<size_t>(-1) - 3), nullptr);
    size_t largest = heap.largest_free();
    EXPECT_GT(largest, 4000u);
    void* all = heap.allocate(largest);
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(inside(all, largest));
    // The largest free size is granted in full and leaves no room for even one byte.
    EXPECT_EQ(heap.allocate(1), nullptr);
}

TEST(Heap, ArenaTooSmallGivesNothing)
{
    unsigned char tiny[8];
    dosrt::Heap heap;
    heap.init(tiny, sizeof tiny);
    EXPECT_EQ(heap.allocate(1), nullptr);
    EXPECT_EQ(heap.largest_free(), 0u);
}

}  // namespace
