// A tiny program on the process's simulated PC for the terminal tests: a line,
// then keys, each answered on the console.
#include <cstdio>

#include "analysis/machine_services.h"

int main()
{
    pmconf::DosConsoleServices& m = *pmconf::machine().console;
    m.dos_print("line>");
    uint8_t line[2 + 10] = {10};
    m.dos_read_line(line);
    char text[64];
    std::snprintf(text, sizeof text, "[%.*s]\r\nkey1>", line[1], reinterpret_cast<char*>(line + 2));
    m.dos_print(text);
    uint8_t k = m.dos_flush_and_read_key();
    std::snprintf(text, sizeof text, "[%02X]\r\nkey2>", k);
    m.dos_print(text);
    k = m.dos_flush_and_read_key();
    std::snprintf(text, sizeof text, "[%02X]\r\n", k);
    m.dos_print(text);
    m.dos_exit(0);
}
