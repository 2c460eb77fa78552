// The peer of the marker search in the DOS benchmark: reads the named file from
// start to end in 16 KB blocks, as pmconf's search does, and does nothing else.
// Ends with status 1 when the file cannot be opened.
#include <stdio.h>
#include <stdlib.h>

namespace {

constexpr size_t block_size = 16384;

}  // namespace

int main(int argc, char** argv)
{
    FILE* f = argc > 1 ? fopen(argv[1], "rb") : nullptr;
    if (f == nullptr) {
        printf("cannot open the file\n");
        return 1;
    }
    void* block = malloc(block_size);
    if (block == nullptr) return 1;
    unsigned long total = 0;
    size_t got;
    while ((got = fread(block, 1, block_size, f)) != 0) total += got;
    fclose(f);
    printf("%lu bytes read\n", total);
    return 0;
}
