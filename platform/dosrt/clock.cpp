// time() from DOS's date and time (INT 21h functions 2Ah and 2Ch), counted in
// seconds since 1 January 1970 as if DOS's local time were UTC.
#include <time.h>

#include "platform/dosrt/dos.h"

namespace {

struct DosDate {
    uint16_t year;
    uint8_t month, day;
};

DosDate read_date()
{
    DosRegs r{};
    r.eax = 0x2A00;
    dos_int(0x21, &r);
    return {static_cast<uint16_t>(r.ecx & 0xFFFF), static_cast<uint8_t>((r.edx >> 8) & 0xFF),
            static_cast<uint8_t>(r.edx & 0xFF)};
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long days_from_civil(long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    auto yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

}  // namespace

extern "C" time_t time(time_t* out)
{
    DosDate date = read_date();
    DosRegs r{};
    for (;;) {  // a date read again after the time: midnight between them is seen
        r = DosRegs{};
        r.eax = 0x2C00;
        dos_int(0x21, &r);
        DosDate again = read_date();
        if (again.day == date.day && again.month == date.month && again.year == date.year) break;
        date = again;
    }
    long hours = static_cast<long>((r.ecx >> 8) & 0xFF);
    long minutes = static_cast<long>(r.ecx & 0xFF);
    long seconds = static_cast<long>((r.edx >> 8) & 0xFF);
    time_t now = days_from_civil(date.year, date.month, date.day) * 86400 + hours * 3600 + minutes * 60 + seconds;
    if (out != nullptr) *out = now;
    return now;
}
