// A tiny stand-in for the machine services, for the analysis logic that needs
// only the data segment, the console and files: no ports, no processor.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine_services.h"

namespace pmconf_test {

// Thrown by dos_exit, so that a test sees the return code the analysis chose.
struct ProgramExit {
    int code;
};

// Thrown right after the file call that crash_after_file_call names (the calls
// that change files: create, write, close, delete, rename): the process died
// there, and the files stay as that call left them.
struct Crashed {};

class FakeMachine : public pmconf::MachineServices {
public:
    FakeMachine();
    ~FakeMachine();

    std::string printed;                         // every dos_print and dos_print_char
    std::map<std::string, std::string> files;    // the current directory
    std::string keys;                            // keys for dos_flush_and_read_key
    bool fail_create = false;
    int short_write = -1;                        // >= 0: bytes that a write stores
    bool rename_replaces = true;                 // false: as DOS, no rename onto an existing name
    std::map<std::string, bool> read_only;       // files that DOS may not delete or replace
    int crash_after_file_call = 0;               // >= 1: Crashed right after the file call of that number
    int file_calls = 0;
    uint16_t sp = 0x200;

    uint8_t port_in(uint16_t) override { return unexpected("port_in"), 0; }
    void port_out(uint16_t, uint8_t) override { unexpected("port_out"); }
    void io_delay(unsigned) override {}
    uint8_t read_byte(pmconf::FarPointer) override { return unexpected("read_byte"), 0; }
    void write_byte(pmconf::FarPointer, uint8_t) override { unexpected("write_byte"); }
    pmconf::ProgramSegments program_segments() override { return {0x1000, 0x2000, 0x3000}; }
    uint8_t* data_area() override { return data_.data(); }
    size_t data_area_size() override { return data_.size(); }
    void disable_interrupts() override {}
    void enable_interrupts() override {}
    bool interrupts_enabled() override { return false; }
    uint16_t store_msw() override { return 0; }
    void load_msw(uint16_t) override { unexpected("load_msw"); }
    void store_idtr(uint8_t*) override { unexpected("store_idtr"); }
    void load_gdtr(const uint8_t*) override { unexpected("load_gdtr"); }
    void load_idtr(const uint8_t*) override { unexpected("load_idtr"); }
    uint32_t read_cr0() override { return unexpected("read_cr0"), 0; }
    void write_cr0(uint32_t) override { unexpected("write_cr0"); }
    void far_jump(uint16_t) override { unexpected("far_jump"); }
    void load_segment(pmconf::SegmentRegister, uint16_t) override {}
    void clear_direction_flag() override {}
    uint16_t stack_pointer() override { return sp; }
    void set_stack_pointer(uint16_t v) override { sp = v; }
    void push_word(uint16_t) override { sp = static_cast<uint16_t>(sp - 2); }
    void push_all() override { sp = static_cast<uint16_t>(sp - 16); }
    uint16_t flags_word() override { return 0x0002; }
    bool push_sp_stores_decremented() override { return false; }
    pmconf::FarPointer continuation_address(pmconf::Continuation) override { return {0, 0}; }
    void breakpoint_and_resume(pmconf::Continuation) override { unexpected("breakpoint_and_resume"); }
    bool bios_watchdog_disable() override { return false; }
    pmconf::ClockTime bios_read_clock() override { return {0, 0, 0}; }
    void dos_print(const char* text) override { printed += text; }
    void dos_print_char(char c) override { printed += c; }
    uint8_t dos_flush_and_read_key() override;
    void dos_read_line(uint8_t*) override { unexpected("dos_read_line"); }
    pmconf::DosHandle dos_open_read(const char* name) override;
    pmconf::DosHandle dos_create(const char* name) override;
    int dos_read(pmconf::DosHandle h, void* buffer, uint16_t count) override;
    int dos_write(pmconf::DosHandle h, const void* buffer, uint16_t count) override;
    bool dos_close(pmconf::DosHandle h) override;
    int dos_delete(const char* name) override;
    int dos_rename(const char* from, const char* to) override;
    bool dos_device_info(pmconf::DosHandle, uint16_t& info) override { return info = 0, true; }
    pmconf::FarPointer dos_get_vector(uint8_t) override { return {0, 0}; }
    void dos_set_vector(uint8_t, pmconf::FarPointer) override { unexpected("dos_set_vector"); }
    [[noreturn]] void dos_exit(uint8_t code) override { throw ProgramExit{code}; }
    uint16_t ems_allocate_page() override { return unexpected("ems"), 0; }
    uint8_t ems_vcpi_check() override { return unexpected("ems"), 0; }
    void ems_release(uint16_t) override { unexpected("ems"); }
    pmconf::FarPointer tick_handler_address(uint16_t*, pmconf::FarPointer*) override
    {
        return unexpected("tick_handler_address"), pmconf::FarPointer{0, 0};
    }

private:
    void count_file_call();
    static void unexpected(const char* what) { throw std::logic_error(std::string("unexpected ") + what); }

    struct Open {
        std::string name;
        size_t position;
    };
    std::vector<uint8_t> data_;
    std::map<int, Open> open_;
    int next_handle_ = 5;
};

}  // namespace pmconf_test
