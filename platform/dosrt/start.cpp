// The C side of the start-up (crt0.asm, which has set up the coprocessor): the
// heap between the data and the stack, the arguments from the command tail,
// main, and the process end.
#include <stdint.h>
#include <stdlib.h>

#include "platform/dosrt/cmdline.h"
#include "platform/dosrt/dos.h"
#include "platform/dosrt/heap.h"

extern "C" char __bss_end[];
extern "C" uint8_t command_tail[128];  // copied from offset 80h of the PSP by crt0
int main(int argc, char** argv);

namespace {

// Stack at the top of the data segment, below it the heap up to the program's data.
constexpr uintptr_t segment_end = 0x10000;
constexpr uintptr_t stack_reserve = 0x2000;
constexpr int max_arguments = 32;

constinit dosrt::Heap heap;
char argument_text[128];
char* arguments[max_arguments + 2];
char program_name[] = "";

}  // namespace

extern "C" [[noreturn]] void crt_start()
{
    auto heap_start = reinterpret_cast<uintptr_t>(__bss_end);
    uintptr_t heap_end = segment_end - stack_reserve;
    heap.init(reinterpret_cast<void*>(heap_start), heap_end > heap_start ? heap_end - heap_start : 0);

    arguments[0] = program_name;
    int argc = 1 + dosrt::split_command_tail(command_tail, argument_text, arguments, max_arguments);
    arguments[argc] = nullptr;
    exit(main(argc, arguments));
}

extern "C" {

void* malloc(size_t size) { return heap.allocate(size); }

void free(void* block) { heap.release(block); }

void exit(int status)
{
    // Streams hold nothing back; DOS closes the open handles.
    dos::terminate(static_cast<uint8_t>(status));
}

// Destructors of static objects are not run at the end: the streams hold
// nothing back, and DOS takes the memory and handles back.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void* __dso_handle = nullptr;

// Called for a pure virtual function, which a correct program never reaches.
void __cxa_pure_virtual() { dos::terminate(0xFF); }

}  // extern "C"
