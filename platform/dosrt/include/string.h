// String and memory functions of the DOS runtime.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Declares the C routines for byte blocks and zero-terminated text with C linkage; lengths count
// bytes, and of memcpy and memmove only memmove allows overlapping ranges.
void* memcpy(void* dest, const void* src, size_t n);
void* memmove(void* dest, const void* src, size_t n);
void* memset(void* dest, int c, size_t n);
void* memchr(const void* s, int c, size_t n);
int memcmp(const void* a, const void* b, size_t n);
size_t strlen(const char* s);
size_t strnlen(const char* s, size_t limit);
char* strcpy(char* dest, const char* src);
int strcmp(const char* a, const char* b);
char* strchr(const char* s, int c);

#ifdef __cplusplus
}
#endif
