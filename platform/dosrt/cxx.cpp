// The C++ pieces of the DOS runtime: new and delete over the heap, and the
// out-of-line part of std::string. Without exceptions, a failed allocation
// ends the program with a message and status 1.
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string>

namespace {

[[noreturn]] void out_of_memory()
{
    fputs("Not enough memory for this program.\n", stderr);
    exit(1);
}

void* allocate(size_t size)
{
    void* block = malloc(size != 0 ? size : 1);
    if (block == nullptr) out_of_memory();
    return block;
}

}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }

namespace std {

void string::reserve(size_t capacity)
{
    if (capacity <= capacity_) return;
    if (capacity > max_size()) out_of_memory();
    size_t grown = capacity_ * 2 > capacity ? capacity_ * 2 : capacity;
    if (grown > max_size()) grown = max_size();
    auto* bigger = static_cast<char*>(allocate(grown + 1));
    memcpy(bigger, text(), size_ + 1);
    release();
    heap_ = bigger;
    capacity_ = grown;
}

string& string::append(const char* more, size_t length)
{
    if (length > max_size() - size_) out_of_memory();
    if (size_ + length > capacity_) {
        // more may lie inside this string: keep it readable until copied
        string copy;
        copy.reserve(size_ + length);
        memcpy(copy.text(), text(), size_);
        memcpy(copy.text() + size_, more, length);
        copy.size_ = size_ + length;
        copy.text()[copy.size_] = '\0';
        swap(copy);
        return *this;
    }
    memmove(text() + size_, more, length);
    size_ += length;
    text()[size_] = '\0';
    return *this;
}

string& string::append(size_t count, char c)
{
    if (count > max_size() - size_) out_of_memory();
    reserve(size_ + count);
    memset(text() + size_, c, count);
    size_ += count;
    text()[size_] = '\0';
    return *this;
}

string& string::erase(size_t position, size_t count)
{
    if (position > size_) position = size_;
    if (count > size_ - position) count = size_ - position;
    memmove(text() + position, text() + position + count, size_ - position - count + 1);
    size_ -= count;
    return *this;
}

void string::swap(string& other) noexcept
{
    // The small buffers are copied; heap texts change owners.
    char small[small_capacity + 1];
    memcpy(small, small_, sizeof small);
    memcpy(small_, other.small_, sizeof small);
    memcpy(other.small_, small, sizeof small);
    char* heap = heap_;
    heap_ = other.heap_;
    other.heap_ = heap;
    size_t n = size_;
    size_ = other.size_;
    other.size_ = n;
    n = capacity_;
    capacity_ = other.capacity_;
    other.capacity_ = n;
}

void string::release() noexcept
{
    free(heap_);
    heap_ = nullptr;
    capacity_ = small_capacity;
}

}  // namespace std
