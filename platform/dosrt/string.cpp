// String and memory functions of the DOS runtime. The compiler also calls
// memcpy, memmove, memset and memcmp on its own for copies of records.
#include <stdint.h>
#include <string.h>

extern "C" {

// Plain loops for C's memory and string functions, which share no state and do not call each
// other. Those given a length touch no memory when it is 0, while the others rely on the closing
// zero to stop them. Comparisons for order use unsigned bytes, so 80h sorts above 7Fh. Only memchr
// looks at four bytes at a time.
void* memcpy(void* dest, const void* src, size_t n)
{
    auto* d = static_cast<unsigned char*>(dest);
    auto* s = static_cast<const unsigned char*>(src);
    while (n-- != 0) *d++ = *s++;
    return dest;
}

void* memmove(void* dest, const void* src, size_t n)
{
    auto* d = static_cast<unsigned char*>(dest);
    auto* s = static_cast<const unsigned char*>(src);
    // With dest above src the copy runs from the last byte down; going upwards, an overlapping
    // move would overwrite source bytes before they are read.
    if (d < s) {
        while (n-- != 0) *d++ = *s++;
    } else {
        while (n != 0) {
            --n;
            d[n] = s[n];
        }
    }
    return dest;
}

void* memset(void* dest, int c, size_t n)
{
    auto* d = static_cast<unsigned char*>(dest);
    while (n-- != 0) *d++ = static_cast<unsigned char>(c);
    return dest;
}

void* memchr(const void* s, int c, size_t n)
{
    auto* p = static_cast<const unsigned char*>(s);
    const auto wanted = static_cast<unsigned char>(c);
    // Single bytes up to an address divisible by 4, so that the word loads below are aligned.
    while (n != 0 && (reinterpret_cast<uintptr_t>(p) & 3) != 0) {
        if (*p == wanted) return const_cast<unsigned char*>(p);
        ++p;
        --n;
    }
    // Four bytes at a time: a byte of w is zero where the text holds c.
    const uint32_t ones = 0x01010101u;
    const uint32_t highs = 0x80808080u;
    const uint32_t pattern = ones * wanted;
    while (n >= 4) {
        uint32_t w;
        __builtin_memcpy(&w, p, sizeof w);  // inlined: an aligned load
        w ^= pattern;
        // Taking 1 from a zero byte sets its top bit, and ~w drops bytes whose top bit was set
        // before: searching 41h, a C1h becomes 80h and does not stop the loop. The test only tells
        // that the word holds a match; the byte loop below finds the first one, and also covers
        // the last bytes short of a word.
        if (((w - ones) & ~w & highs) != 0) break;
        p += 4;
        n -= 4;
    }
    for (; n != 0; ++p, --n) {
        if (*p == wanted) return const_cast<unsigned char*>(p);
    }
    return nullptr;
}

int memcmp(const void* a, const void* b, size_t n)
{
    auto* p = static_cast<const unsigned char*>(a);
    auto* q = static_cast<const unsigned char*>(b);
    for (; n != 0; --n, ++p, ++q) {
        if (*p != *q) return *p < *q ? -1 : 1;
    }
    return 0;
}

size_t strlen(const char* s)
{
    size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

size_t strnlen(const char* s, size_t limit)
{
    size_t n = 0;
    while (n < limit && s[n] != '\0') ++n;
    return n;
}

char* strcpy(char* dest, const char* src)
{
    char* d = dest;
    while ((*d++ = *src++) != '\0') {
    }
    return dest;
}

int strcmp(const char* a, const char* b)
{
    auto* p = reinterpret_cast<const unsigned char*>(a);
    auto* q = reinterpret_cast<const unsigned char*>(b);
    while (*p != '\0' && *p == *q) {
        ++p;
        ++q;
    }
    return *p == *q ? 0 : (*p < *q ? -1 : 1);
}

char* strchr(const char* s, int c)
{
    char wanted = static_cast<char>(c);
    for (;; ++s) {
        // Compared before the end is tested, so a search for 0 returns the closing zero itself.
        if (*s == wanted) return const_cast<char*>(s);
        if (*s == '\0') return nullptr;
    }
}

}  // extern "C"
