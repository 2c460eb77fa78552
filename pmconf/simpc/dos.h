// The DOS of the simulated PC: console output, keys, files in one directory,
// the interrupt vectors, the program's exit and DOS's break. Every file call is
// shown to the machine's file observer, which may hang the machine (the fault
// injection, tests). Every call is an INT 21h from the processor's point of
// view; vectors are in the table in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "analysis/machine_services.h"
#include "simpc/board.h"
#include "simpc/dos_files.h"
#include "simpc/key_input.h"
#include "simpc/memory.h"
#include "simpc/processor.h"

namespace simpc {

struct DosSettings {
    FILE* console = stdout;         // console output, in order with the program's stdio
    int key_input = 0;              // file descriptor the keys come from
    std::string directory = ".";    // the current directory
    bool emm_device = false;        // EMMXXXX0 is a device (a memory manager is loaded)
    uint32_t key_ms = 400;          // simulated time the user takes for a key
    DosFileObserver file_observer;  // sees every file call; what it returns, if anything, hangs the machine
};

class Dos final : public pmconf::DosConsoleServices, public pmconf::DosFileServices, public pmconf::DosVectorServices {
public:
    Dos(const DosSettings& settings, Processor& cpu, PhysicalMemory& memory, Clock& clock, Board& board,
        const Keyboard& keyboard);

    // ---- the console ----
    void dos_print(const char* text) override;
    void dos_print_char(char c) override;
    uint8_t dos_flush_and_read_key() override;
    void dos_read_line(uint8_t* buffer) override;
    [[noreturn]] void dos_exit(uint8_t return_code) override;
    // ---- files ----
    pmconf::DosHandle dos_open_read(const char* name) override;
    pmconf::DosHandle dos_create(const char* name) override;
    int dos_read(pmconf::DosHandle h, void* buffer, uint16_t count) override;
    int dos_write(pmconf::DosHandle h, const void* buffer, uint16_t count) override;
    bool dos_close(pmconf::DosHandle h) override;
    int dos_delete(const char* name) override;                  // AH = 41h: 0 or a negated DOS error
    int dos_rename(const char* from, const char* to) override;  // AH = 56h
    bool dos_device_info(pmconf::DosHandle h, uint16_t& info) override;
    // ---- vectors ----
    pmconf::FarPointer dos_get_vector(uint8_t vector) override;
    void dos_set_vector(uint8_t vector, pmconf::FarPointer handler) override;

private:
    // DOS's break: "^C" (unless the terminal has shown it already), a line end, the end.
    [[noreturn]] void dos_break(bool terminal_showed_it = false);
    void observe(DosFileEvent::Call call, std::string name, int result, const void* data = nullptr, uint16_t count = 0,
                 std::string new_name = {});

    DosSettings settings_;
    Processor& cpu_;
    PhysicalMemory& memory_;
    Clock& clock_;
    Board& board_;
    const Keyboard& keyboard_;
    DosFiles files_;
    KeyInput keys_;
};

}  // namespace simpc
