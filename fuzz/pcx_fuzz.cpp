// Fuzz target: arbitrary bytes, as a file, through pcx_info, load_pcx and
// read_pcx_palette.
//
// A bad file ends a real program through fatal_error. Here the build wraps
// fatal_error at link time (see fuzz/CMakeLists.txt) so that it throws
// instead: the library itself is unchanged, the open file is closed on the way
// out, and the next input starts from a clean state. Only the messages a
// damaged file may cause are accepted; any other is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "pc/machine/machine.h"
#include "pc/power_on.h"
#include <korvel/korvel.h>

namespace {

struct FatalError {
    const char* message;
};

bool damaged_file_message(const char* message) {
    for (const char* m : {"Unable to read file.", "File I/O error.", "File is not valid PCX file.",
                          "Memory exhausted."})
        if (std::strcmp(message, m) == 0) return true;
    return false;
}

int input_fd = -1;
std::string input_name;

void check_bitmap(const Bitmap* b) {
    if (b->width < 0 || (b->width & 1) || b->height < 0) std::abort();
    uint64_t count = uint64_t(b->width) * uint64_t(b->height);
    if ((count == 0) != (b->pixels == nullptr)) std::abort();
    // The first and last byte are the block's ends; ASan checks the block.
    if (count) {
        volatile uint8_t ends = uint8_t(b->pixels[0] ^ b->pixels[count - 1]);
        (void)ends;
    }
}

} // namespace

// The wrapped fatal_error: every reference to it from the library lands here.
// The wrap names the routine by its symbol, which changes with its namespace
// or arguments; the reference to the real one below makes the link fail then,
// instead of the wrap quietly missing and every damaged input ending the
// fuzzer.
extern "C" [[noreturn]] void __real__ZN6korvel11fatal_errorEPKc(const char* message);
[[gnu::used]] void (*const real_fatal_error)(const char*) = __real__ZN6korvel11fatal_errorEPKc;

extern "C" [[noreturn]] void __wrap__ZN6korvel11fatal_errorEPKc(const char* message) {
    if (!damaged_file_message(message)) {
        std::fprintf(stderr, "pcx_fuzz: unexpected fatal error: %s\n", message);
        std::abort();
    }
    throw FatalError{message};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A small heap keeps every iteration cheap: a header may ask for up to
    // four gigabytes, and what the budget allows is allocated and cleared.
    setenv("KORVEL_DISPLAY", "headless", 1);
    setenv("KORVEL_TIME", "virtual", 1);
    setenv("KORVEL_MEMORY", "256K", 1);
    // The input lives in memory, under a name the library can open.
    input_fd = memfd_create("pcx_fuzz_input", 0);
    if (input_fd < 0) {
        std::perror("pcx_fuzz: memfd_create");
        std::exit(1);
    }
    input_name = "/proc/self/fd/" + std::to_string(input_fd);
    init_generic_graphics();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ftruncate(input_fd, 0) != 0 || pwrite(input_fd, data, size, 0) != ssize_t(size))
        std::abort();
    const char* name = input_name.c_str();

    try {
        uint8_t planes = 0;
        gfx.pcx_info(name, &planes);
    } catch (const FatalError&) {
    }
    try {
        if (Bitmap* b = gfx.load_pcx(name)) {
            check_bitmap(b);
            gfx.free_bitmap(b);
        }
    } catch (const FatalError&) {
    }
    try {
        uint8_t palette[768];
        gfx.read_pcx_palette(name, palette);
        for (uint8_t v : palette)
            if (v > 63) std::abort();
    } catch (const FatalError&) {
    }

    // A fatal error skipped the exit sequence's sweep; a bitmap that was
    // freed left nothing behind.
    mem_free_all();
    if (pc::program_machine().heap().in_use() != 0) std::abort();
    return 0;
}
