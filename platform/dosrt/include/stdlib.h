// Memory allocation and process end of the DOS runtime.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void* malloc(size_t size);
void free(void* block);
[[noreturn]] void exit(int status);
// The value of a name in the program's DOS environment, null when it is not
// there (or longer than 255 bytes); a later call overwrites the text.
char* getenv(const char* name);

#ifdef __cplusplus
}
#endif

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
