#include "pc/core/exit_sequence.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace pc {

namespace {

struct Sequence {
    std::vector<OpenWriter*> writers;
    int (*check)() = nullptr;
    bool check_skipped = false;
    bool output_lost = false;
    bool ran = false;
    bool hooked = false;
};

// Made once and never destroyed (see the header).
Sequence& sequence() {
    static Sequence* s = new Sequence;
    return *s;
}

// `status` is the process's exit status, or nothing where the C library does
// not tell it to exit handlers.
void at_exit(std::optional<int> status) {
    // Not knowing the status, an exit that lost or left something behind
    // reads as a failure all the same.
    const int given = status.value_or(0);
    const int settled = end_run_now(given);
    if (settled == given) return;
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(settled);
}

void hook() {
    Sequence& s = sequence();
    if (s.hooked) return;
    s.hooked = true;
#if defined(__GLIBC__)
    on_exit([](int status, void*) { at_exit(status); }, nullptr);
#else
    std::atexit([] { at_exit(std::nullopt); });
#endif
}

} // namespace

void track_writer(OpenWriter& writer) {
    hook();
    sequence().writers.push_back(&writer);
}

void forget_writer(OpenWriter& writer) {
    auto& w = sequence().writers;
    w.erase(std::remove(w.begin(), w.end(), &writer), w.end());
}

void set_exit_check(int (*check)()) {
    hook();
    sequence().check = check;
}

void note_lost_output() {
    hook();
    sequence().output_lost = true;
}

void report_lost_output(std::string_view line) {
    std::fflush(stdout);
    std::fprintf(stderr, "korvel: %.*s\n", int(line.size()), line.data());
    std::fflush(stderr);
    note_lost_output();
}

bool output_was_lost() {
    return sequence().output_lost;
}

void skip_exit_check() {
    sequence().check_skipped = true;
}

void reset_exit_sequence() {
    Sequence& s = sequence();
    // The hook in the C library cannot be taken back, and need not be.
    s.writers.clear();
    s.check_skipped = false;
    s.output_lost = false;
    s.ran = false;
}

int end_run_now(int status) {
    Sequence& s = sequence();
    if (s.ran) return status;
    s.ran = true;
    // The latest first; each forgets itself as it closes.
    while (!s.writers.empty()) {
        OpenWriter* w = s.writers.back();
        s.writers.pop_back();
        w->finish_at_exit();
    }
    std::fflush(stdout);
    const int found = s.check && !s.check_skipped ? s.check() : 0;
    std::fflush(stderr);
    if (status != 0) return status;
    if (s.output_lost) return lost_output_status;
    return found;
}

} // namespace pc
