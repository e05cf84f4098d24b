// Fuzz target: arbitrary bytes as trig.dat beside a program, read by
// load_trig_file for a step count that the first two bytes choose.
//
// What the file may rightly cause is a fatal error of a damaged file; any
// other ends the run (fuzz/fatal_error_trap.h). A file that is read is also
// checked entry by entry against the rule the tables follow, worked out
// here on the bytes themselves, and so is which message a refused file gets.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "fuzz/fatal_error_trap.h"
#include "pc/machine/machine.h"
#include "pc/power_on.h"
#include <korvel/korvel.h>

namespace {

constexpr char short_read[] = "Unable to read file.";
constexpr char bad_count[] = "Invalid record count in trig.dat.";

// The step count: with the top bit of the second byte clear, -64 to 64
// (counts below one make empty tables), quick to read; with it set, 0 to
// 2048, the programs' 720 and 1440 among them, each entry a seek and a read.
int32_t steps_of(const uint8_t* data) {
    const uint16_t raw = uint16_t(data[0] | data[1] << 8);
    if (raw & 0x8000) return int32_t((raw & 0x7FFF) % 2049);
    return int32_t(raw % 129) - 64;
}

int input_fd = -1;
std::string program;

bool expected_message(const char* message) {
    return std::strcmp(message, short_read) == 0 || std::strcmp(message, bad_count) == 0;
}

struct Outcome {
    const char* message = nullptr; // the fatal error, or null when read
    std::vector<int32_t> sines, cosines;
};

// The tables the file must give, or the message it must stop with: the
// nearest record with halves going up, at steps of N / steps cut to 16
// fraction bits; record N, when the file ends where it would start, is
// record 0; 30 fraction bits cut to 16 towards minus infinity.
Outcome expected(const uint8_t* file, size_t size, int32_t steps) {
    Outcome o;
    auto le32 = [&](uint64_t at, int64_t& v) {
        if (at + 4 > size) return false;
        const uint32_t u = uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 |
                           uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24;
        v = u < 0x80000000u ? int64_t(u) : int64_t(u) - 0x100000000;
        return true;
    };
    auto to_16 = [](int64_t v) {
        int64_t q = v / 16384;
        if (v % 16384 < 0) --q;
        return int32_t(q);
    };
    int64_t count = 0;
    if (!le32(0, count)) {
        o.message = short_read;
        return o;
    }
    if (count < 1 || count > 32767) {
        o.message = bad_count;
        return o;
    }
    for (int32_t i = 0; i < steps; ++i) {
        const __int128 step16 = __int128(count) * 65536 / steps;
        int64_t k = int64_t((i * step16 + 32768) / 65536);
        if (k == count && size <= uint64_t(4 + 8 * count)) k = 0;
        int64_t sine = 0, cosine = 0;
        if (!le32(4 + 8 * uint64_t(k), sine) || !le32(8 + 8 * uint64_t(k), cosine)) {
            o.message = short_read;
            return o;
        }
        o.sines.push_back(to_16(sine));
        o.cosines.push_back(to_16(cosine));
    }
    return o;
}

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "trig_fuzz: %s\n", what);
    std::abort();
}

} // namespace

bool fuzz::expected_fatal_error(const char* message) {
    return expected_message(message);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("KORVEL_DISPLAY", "headless", 1);
    setenv("KORVEL_TIME", "virtual", 1);
    setenv("KORVEL_MEMORY", "256K", 1);
    fuzz::check_fatal_error_is_trapped("trig_fuzz");
    // The input lives in memory; trig.dat in a directory of the run's own
    // leads to it, and the program's path is a name in that directory.
    input_fd = memfd_create("trig_fuzz_input", 0);
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/trig_fuzz-XXXXXX";
    if (input_fd < 0 || !mkdtemp(dir.data())) {
        std::perror("trig_fuzz: setting up");
        std::exit(1);
    }
    const std::string link = dir + "/trig.dat";
    if (symlink(("/proc/self/fd/" + std::to_string(input_fd)).c_str(), link.c_str()) != 0) {
        std::perror("trig_fuzz: symlink");
        std::exit(1);
    }
    // The directory goes once the link is opened; an open link keeps nothing.
    program = dir + "/program";
    static std::string remove_link = link, remove_dir = dir;
    std::atexit([] {
        unlink(remove_link.c_str());
        rmdir(remove_dir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t steps = steps_of(data);
    const uint8_t* file = data + 2;
    const size_t file_size = size - 2;
    if (ftruncate(input_fd, 0) != 0 || pwrite(input_fd, file, file_size, 0) != ssize_t(file_size))
        std::abort();

    const Outcome want = expected(file, file_size, steps);
    const char* message = nullptr;
    try {
        korvel::load_trig_file(steps, program.c_str());
    } catch (const fuzz::FatalError& e) {
        message = e.message;
    }
    if (!want.message != !message) finding(message ? message : "a file to refuse was read");
    if (message && std::strcmp(message, want.message) != 0) finding(message);
    if (!message) {
        if (steps < 1) {
            if (korvel::sin_table || korvel::cos_table) finding("tables for no steps");
        } else {
            for (int32_t i = 0; i < steps; ++i)
                if (korvel::sin_table[i] != want.sines[size_t(i)] ||
                    korvel::cos_table[i] != want.cosines[size_t(i)])
                    finding("an entry unlike its record");
        }
    }
    // A fatal error skipped the exit sequence's sweep; the tables go here.
    korvel::mem_free_all();
    if (pc::program_machine().heap().in_use() != 0) finding("memory left behind");
    return 0;
}
