// Small stand-ins for the roles of the machine services, for the analysis logic
// that needs no ports or processor: the DOS console, DOS files, and a machine of
// both with the data segment and the analysis stack.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/machine_services.h"
#include "analysis/run_context.h"

namespace pmconf_test {

// Thrown by dos_exit, so that a test sees the return code the analysis chose.
struct ProgramExit {
    int code;
};

// Thrown right after the file call that crash_after_file_call names (the calls
// that change files: create, write, close, delete, rename): the process died
// there, and the files stay as that call left them.
struct Crashed {};

class FakeConsole : public pmconf::DosConsoleServices {
public:
    std::string printed;  // every dos_print and dos_print_char, and the echoed keys
    std::string keys;     // keys for dos_flush_and_read_key

    void dos_print(const char* text) override { printed += text; }
    void dos_print_char(char c) override { printed += c; }
    uint8_t dos_flush_and_read_key() override;
    void dos_read_line(uint8_t*) override { throw std::logic_error("unexpected dos_read_line"); }
    [[noreturn]] void dos_exit(uint8_t code) override { throw ProgramExit{code}; }
};

// The current directory as a map of names to contents.
class FakeFiles : public pmconf::DosFileServices {
public:
    std::map<std::string, std::string> files;
    bool fail_create = false;
    int short_write = -1;                   // >= 0: bytes that a write stores
    bool rename_replaces = true;            // false: as DOS, no rename onto an existing name
    std::map<std::string, bool> read_only;  // files that DOS may not delete or replace
    int crash_after_file_call = 0;          // >= 1: Crashed right after the file call of that number
    int file_calls = 0;

    pmconf::DosHandle dos_open_read(const char* name) override;
    pmconf::DosHandle dos_create(const char* name) override;
    int dos_read(pmconf::DosHandle h, void* buffer, uint16_t count) override;
    int dos_write(pmconf::DosHandle h, const void* buffer, uint16_t count) override;
    bool dos_close(pmconf::DosHandle h) override;
    int dos_delete(const char* name) override;
    int dos_rename(const char* from, const char* to) override;
    bool dos_device_info(pmconf::DosHandle, uint16_t& info) override { return info = 0, true; }

private:
    void count_file_call();

    struct Open {
        std::string name;
        size_t position;
    };
    std::map<int, Open> open_;
    int next_handle_ = 5;
};

// The console, the files, the data segment and the analysis stack: what the
// record and its checkpoint file need. It serves no other role (a derived
// stand-in may add roles and hand out its own set).
class FakeMachine : public FakeConsole, public FakeFiles, public pmconf::MemoryServices, public pmconf::StackServices {
public:
    FakeMachine();

    uint16_t sp = 0x200;

    // The data segment only as the host sees it: no far accesses.
    uint8_t read_byte(pmconf::FarPointer) override { throw std::logic_error("unexpected read_byte"); }
    void write_byte(pmconf::FarPointer, uint8_t) override { throw std::logic_error("unexpected write_byte"); }
    pmconf::ProgramSegments program_segments() override { return {0x1000, 0x2000, 0x3000}; }
    uint8_t* data_area() override { return data_.data(); }
    size_t data_area_size() override { return data_.size(); }

    uint16_t stack_pointer() override { return sp; }
    void set_stack_pointer(uint16_t v) override { sp = v; }
    void push_word(uint16_t) override { sp = static_cast<uint16_t>(sp - 2); }
    void push_all() override { sp = static_cast<uint16_t>(sp - 16); }
    uint16_t flags_word() override { return 0x0002; }

    // The analysis on this machine, with every setting off.
    pmconf::AnalysisRun& analysis() { return *analysis_; }
    pmconf::AnalysisState& state() { return analysis_->state(); }

private:
    std::vector<uint8_t> data_;
    pmconf::AnalysisSettings settings_{};
    pmconf::BiosChecksum checksum_;
    std::unique_ptr<pmconf::AnalysisRun> analysis_;
};

}  // namespace pmconf_test
