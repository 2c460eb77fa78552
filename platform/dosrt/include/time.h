// Calendar time of the DOS runtime: DOS keeps local time only, so time() counts
// the seconds of DOS's date and time since 1 January 1970 as if they were UTC.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef long time_t;
time_t time(time_t* out);

#ifdef __cplusplus
}
#endif
