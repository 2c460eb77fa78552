// Exercises the runtime's file, memory and output calls on real DOS and prints
// one line per result, for the DOSBox tests to compare.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/dosrt/dos.h"

namespace {

void report(const char* what, bool ok) { printf("%-24s %s\n", what, ok ? "ok" : "FAILED"); }

}  // namespace

int main()
{
    FILE* f = fopen("NOPE.TXT", "rb");
    report("open missing", f == nullptr && errno == ENOENT);
    f = fopen("NODIR\\X.TXT", "rb");
    report("open missing path", f == nullptr && errno == ENOENT);
    f = fopen("SUBDIR", "r+b");
    report("open a folder for update", f == nullptr && errno == EACCES);

    f = fopen("TEXT.TXT", "w");
    report("create text", f != nullptr && fputs("a\nb\n", f) == 0 && fclose(f) == 0);
    f = fopen("TEXT.TXT", "a");
    report("append text", f != nullptr && fprintf(f, "%s\n", "c") == 2 && fclose(f) == 0);
    f = fopen("NEW.TXT", "a");
    report("append creates", f != nullptr && fputs("n\n", f) == 0 && fclose(f) == 0);

    unsigned char block[300];
    for (int i = 0; i < 300; ++i) block[i] = static_cast<unsigned char>(i);
    f = fopen("DATA.BIN", "w+b");
    bool ok = f != nullptr && fwrite(block, 1, 300, f) == 300;
    ok = ok && fseek(f, 10, SEEK_SET) == 0 && ftell(f) == 10;
    unsigned char five[5] = {};
    ok = ok && fread(five, 1, 5, f) == 5 && five[0] == 10 && five[4] == 14 && ftell(f) == 15;
    ok = ok && fseek(f, 0, SEEK_END) == 0 && ftell(f) == 300;
    ok = ok && fread(five, 1, 5, f) == 0;
    ok = ok && fseek(f, 2, SEEK_SET) == 0 && fwrite("\n\n", 1, 2, f) == 2 && fclose(f) == 0;
    report("binary update", ok);
    report("remove", remove("DATA.BIN") == 0);
    report("remove missing", remove("DATA.BIN") == -1 && errno == ENOENT);
    // DOS renames onto no existing name: the checkpoint's replace deletes first.
    report("rename onto a file", dos::rename("NEW.TXT", "TEXT.TXT") == -static_cast<int>(dos::Error::access_denied));
    report("rename", dos::rename("NEW.TXT", "RENAMED.TXT") == 0 && dos::remove("RENAMED.TXT") == 0);
    report("remove a folder", dos::remove("SUBDIR") < 0);

    void* big = malloc(60000);
    void* small = malloc(1000);
    report("malloc", big == nullptr && small != nullptr);
    free(small);
    report("malloc after free", malloc(1000) == small);

    // memchr at every alignment and length, the byte wanted at every place,
    // twice (the first is found) or not at all, with look-alikes around it.
    unsigned char text[40];
    bool found_all = true;
    for (size_t start = 0; start < 4; ++start) {
        for (size_t length = 0; start + length <= 32; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                memset(text, 0x41 ^ 0x80, sizeof text);  // differs from 41h only in bit 7
                text[start + length] = 0x41;             // just past the end: never found
                if (at < length) {
                    text[start + at] = 0x41;
                    if (at + 1 < length) text[start + at + 1] = 0x41;
                }
                void* hit = memchr(text + start, 0x41, length);
                found_all = found_all && hit == (at < length ? text + start + at : nullptr);
            }
        }
    }
    report("memchr", found_all);

    printf("[%8lx][%-5d][%04X][%s]\n", 0x12abcdUL, -3, 0xbeefu, "end");
    return 0;
}
