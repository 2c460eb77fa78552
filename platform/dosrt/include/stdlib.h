// Memory allocation, process end, number reads and the environment of the DOS
// runtime.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void* malloc(size_t size);
void free(void* block);
[[noreturn]] void exit(int status);
// The value of a name in the program's DOS environment, null when it is not
// there (or longer than 255 bytes); each text stays as given for the whole run.
char* getenv(const char* name);

// Decimal numbers only (no inf, nan or hexadecimal); correctly rounded.
float strtof(const char* text, char** end);
// Base 10 or, with base 0, the C prefixes (0x, 0); ERANGE and the limit beyond it.
long long strtoll(const char* text, char** end, int base);
int atoi(const char* text);

#ifdef __cplusplus
}
#endif

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
