// Error numbers of the DOS runtime; errno is set by the file calls of stdio.h.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

extern int errno;

#ifdef __cplusplus
}
#endif

#define ENOENT 2  // file or path not found (DOS errors 2 and 3)
#define EIO 5     // any other DOS failure
#define EBADF 9   // not an open file
#define ENOMEM 12
#define EACCES 13  // access denied (DOS error 5), also a read-only file
#define EINVAL 22
#define EMFILE 24  // no handle left
#define ERANGE 34  // a number beyond the range of its type
