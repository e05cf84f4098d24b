// input_seeds DIR: the scripted-input fuzzer's seed corpus: a recording as
// the machine writes one, events by hand with comments and separators, and
// each way an event is refused, so that fuzzing starts from every path of
// the parser.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/core/scripted_input.h"

namespace {

// A short recording, written by the recording's own form.
std::string recording() {
    std::string text = "# KORVEL_CLOCK=12:00:00.00\n";
    pc::ScriptedEvent key;
    key.frame = 3;
    key.scan_code = 0x1E;
    pc::ScriptedEvent mouse;
    mouse.kind = pc::ScriptedEvent::Kind::mouse;
    mouse.frame = 4;
    mouse.dx_eighths = -11;
    mouse.dy_eighths = 4;
    mouse.buttons = 5;
    for (const pc::ScriptedEvent& e : {key, mouse}) text += pc::format_scripted_event(e) + "\n";
    key.frame = 4294967295u;
    key.scan_code = 0x9E;
    return text + pc::format_scripted_event(key) + "\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: input_seeds DIRECTORY\n");
        return 2;
    }
    const std::pair<const char*, std::string> seeds[] = {
        {"recording", recording()},
        {"by_hand", "10:key 1E; 12:key 9E;20:mouse 4 0 # press, release, move\r\n\n"
                    "  7 :\tmouse +1.5 -0.125 7 ;;\n"},
        {"out_of_order", "9:key 01;2:mouse -4 7 2;2:key 1E\n"},
        {"bad_key", "1:key 1E0\n"},
        {"bad_motion", "2:mouse 0.1 0\n2:mouse 1. 0\n"},
        {"bad_buttons", "2:mouse 1 1 8\n"},
        {"too_far", "2:mouse 1048577 0\n"},
        {"no_frame", "key 1E\n0:key 1E\n"},
    };
    for (const auto& [name, text] : seeds) {
        std::string path = std::string(argv[1]) + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (f && std::fclose(f) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "input_seeds: cannot write %s: %s\n", path.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
