// Fuzz target: arbitrary bytes as scripted input, parsed as a setting's
// value and as a file (KORVEL_INPUT=@file, from memory), through the same
// check the machine makes at start.
//
// Beyond sanitizer reports, these are findings (each aborts):
// - a refusal that is not one line of printable text of bounded length, or
//   that keeps events;
// - events that are not in frame order, or that take more memory than one
//   ScriptedEvent each;
// - an event the recording's own form does not read back to the same event;
// - the setting's answer disagreeing with the parser's, or a file and a
//   value of the same text reading differently.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "pc/core/scripted_input.h"
#include "pc/core/settings.h"

namespace {

int input_fd = -1;
std::string input_setting; // "@/proc/self/fd/N"

[[noreturn]] void finding(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "input_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

// One line, every byte printable ASCII, and no longer than `longest`.
void expect_one_printable_line(const std::string& line, size_t longest) {
    if (line.size() > longest) finding("a line too long", line.substr(0, 200));
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            finding("a byte that is not printable in", line);
}

bool same_event(const pc::ScriptedEvent& a, const pc::ScriptedEvent& b) {
    return a.kind == b.kind && a.frame == b.frame &&
           (a.kind == pc::ScriptedEvent::Kind::key
                ? a.scan_code == b.scan_code
                : a.dx_eighths == b.dx_eighths && a.dy_eighths == b.dy_eighths &&
                      a.buttons == b.buttons);
}

void check_parse(const pc::ScriptedInput& in) {
    if (!in.error.empty()) {
        // The place, and the event's text cut to 40 characters of at most
        // four each once escaped.
        expect_one_printable_line(in.error, 200);
        if (!in.events.empty()) finding("a refusal that keeps events", in.error);
        return;
    }
    if (in.events.capacity() != in.events.size()) finding("events kept with room to spare");
    for (size_t i = 0; i < in.events.size(); ++i) {
        const pc::ScriptedEvent& e = in.events[i];
        if (e.frame == 0) finding("an event at frame 0");
        if (i > 0 && in.events[i - 1].frame > e.frame) finding("events out of frame order");
        const std::string line = pc::format_scripted_event(e);
        pc::ScriptedInput back = pc::parse_scripted_input(line, true);
        if (!back.error.empty() || back.events.size() != 1 || !same_event(back.events[0], e))
            finding("an event that does not read back as written", line);
        if (pc::format_scripted_event(back.events[0]) != line)
            finding("an event written two ways", line);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    input_fd = memfd_create("input_fuzz_input", 0);
    if (input_fd < 0) {
        std::perror("input_fuzz: memfd_create");
        std::exit(1);
    }
    input_setting = "@/proc/self/fd/" + std::to_string(input_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // As a setting's value: counted by event. The environment holds no zero
    // byte, and a value starting with '@' names a file, so those go to the
    // parser alone.
    pc::ScriptedInput as_value = pc::parse_scripted_input(text, false);
    check_parse(as_value);
    if (text.find('\0') == std::string::npos && (text.empty() || text[0] != '@')) {
        std::string line = pc::check_setting("KORVEL_INPUT", text);
        if (line.empty() != as_value.error.empty()) finding("the setting and the parser disagree");
    }

    // As a file: counted by line, read through the setting.
    pc::ScriptedInput as_file = pc::parse_scripted_input(text, true);
    check_parse(as_file);
    if (as_file.error.empty() != as_value.error.empty() ||
        as_file.events.size() != as_value.events.size())
        finding("a file and a value of the same text read differently");
    if (ftruncate(input_fd, 0) != 0 || pwrite(input_fd, data, size, 0) != ssize_t(size))
        std::abort();
    std::string line = pc::check_setting("KORVEL_INPUT", input_setting);
    if (line.empty() != as_file.error.empty())
        finding("the file's setting and the parser disagree", line);
    if (!line.empty()) {
        expect_one_printable_line(line, 600);
        const std::string named = "KORVEL_INPUT=" + input_setting + " " + as_file.error;
        if (line.rfind(named + " is not valid", 0) != 0)
            finding("a refusal that does not name the file and the line", line);
    }
    return 0;
}
