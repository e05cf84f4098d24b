#include <korvel/error.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <korvel/gfx.h>
#include <korvel/memory.h>
#include <korvel/mouse.h>
#include <korvel/trig.h>

namespace korvel {

ExitHook keyboard_exit_hook = nullptr;
ExitHook mouse_exit_hook = nullptr;

namespace {

// Each hook is taken off before it runs, so a second exit sequence in the same
// process (a fatal error after shutdown) removes nothing twice and never asks
// a mouse that is gone to change its speed.
void exit_sequence() {
    if (ExitHook keyboard = keyboard_exit_hook) {
        keyboard_exit_hook = nullptr;
        keyboard();
    }
    if (ExitHook mouse_hook = mouse_exit_hook) {
        mouse_exit_hook = nullptr;
        mouse.set_speed(50, 50);
        mouse_hook();
    }
    mem_free_all();
    // The tables were tracked blocks and are gone now; forgetting them makes a
    // rotation after shutdown stop with the trig message instead of reading
    // freed memory.
    sin_table = nullptr;
    cos_table = nullptr;
    set_text_mode();
}

#ifndef __EMSCRIPTEN__

// The name the program was started by, as a command names itself in its
// messages; without an argv[0], the name of its file.
const char* program_name(char* buffer, size_t size) {
    if (program_invocation_short_name && *program_invocation_short_name)
        return program_invocation_short_name;
    const ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n <= 0) return nullptr;
    buffer[n] = '\0';
    const char* slash = std::strrchr(buffer, '/');
    return slash ? slash + 1 : buffer;
}

// The text screen is standard output, which whoever started the program may
// never see: the window that showed the program is gone, or the output went
// into a file. So the message also goes where a command's errors go, as one
// line under the program's name.
void tell_standard_error(const char* message) {
    char executable[PATH_MAX];
    std::fflush(stdout); // the banner first, where both reach one terminal or log
    if (const char* name = program_name(executable, sizeof executable))
        std::fprintf(stderr, "%s: ", name);
    bool after_break = false;
    for (const char* c = message; *c; ++c) {
        const bool is_break = *c == '\n' || *c == '\r';
        const auto byte = static_cast<unsigned char>(*c);
        if (is_break) {
            if (!after_break) std::fputc(' ', stderr);
        } else if (byte < 0x20 || byte == 0x7F) {
            // A name in the message (a file the program was given) could
            // carry an escape sequence for the terminal: shown, not obeyed,
            // as the machine shows such bytes in its own lines.
            std::fprintf(stderr, "\\x%02X", byte);
        } else {
            std::fputc(*c, stderr);
        }
        after_break = is_break;
    }
    std::fputc('\n', stderr);
}

#endif

} // namespace

void shutdown() {
    exit_sequence();
}

void fatal_error(const char* message) {
    // A message handed on without a check (a getenv that found nothing) must
    // still end the program in one clear line, not in a crash on the way out.
    if (!message) message = "No message given.";
    exit_sequence();
    std::fputs("\nROZARODID run-time error:\n", stdout);
    std::fputs(message, stdout);
    std::fputs("\n", stdout);
#ifndef __EMSCRIPTEN__
    // In the browser the page keeps the text screen in view, and what comes
    // on standard error is the list of the machine's lines below it.
    tell_standard_error(message);
#endif
    std::exit(1);
}

} // namespace korvel
