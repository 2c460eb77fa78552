// Console and file streams of the DOS runtime. Streams are unbuffered: every call
// goes to DOS at once, so output of printf and of direct DOS calls keeps its
// order, and nothing is lost when the program ends through DOS directly.
#pragma once

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FILE {
    int handle;          // DOS handle, -1 when the slot is unused
    unsigned char mode;  // FileMode bits (stdio.cpp)
    unsigned char error;
} FILE;

extern FILE __dos_stdin;
extern FILE __dos_stdout;
extern FILE __dos_stderr;

#define stdin (&__dos_stdin)
#define stdout (&__dos_stdout)
#define stderr (&__dos_stderr)

#define EOF (-1)
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#define FOPEN_MAX 8

int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int snprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int vfprintf(FILE* stream, const char* format, va_list args);
int vsnprintf(char* buffer, size_t size, const char* format, va_list args);
int fputs(const char* text, FILE* stream);

FILE* fopen(const char* name, const char* mode);
int fclose(FILE* stream);
size_t fread(void* buffer, size_t size, size_t count, FILE* stream);
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream);
int fseek(FILE* stream, long offset, int whence);
long ftell(FILE* stream);
int fflush(FILE* stream);
int ferror(FILE* stream);
int remove(const char* name);

#ifdef __cplusplus
}
#endif
