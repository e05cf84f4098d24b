// Writes the page's module of what it shares with the machine (web/
// machine_codes.js in the page's folder): the kinds of the events it queues
// for the canvas front end, the mouse driver's button bits for the page's
// buttons, the page's names of the keys the PC takes as Ctrl, Alt and Shift,
// the DAC's 6-bit levels on the 8-bit scale (for the inspector), and the
// names of the machine's settings. Taken from the machine's own
// headers at build time, so that neither side can drift from the other.
//
//   korvel-page-codes codes FILE      the page's module
//   korvel-page-codes scaling FILE    the machine's crisp scale factors, as a
//                                     table the page's unit tests hold its own to
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pc/core/setting_names.h"
#include "pc/devices/vga/dac_colour.h"
#include "pc/firmware/mouse_driver.h"
#include "pc/front_ends/canvas/page_event.h"
#include "pc/front_ends/common/dom_keymap.h"
#include "pc/front_ends/common/sharp_scaler.h"
#include "tools/output_file.h"

namespace {

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string codes() {
    using pc::PageEvent;
    std::ostringstream js;
    js << "// The codes and names the page shares with the machine, written when korvel is\n"
          "// built from the machine's headers (web/host_tools/page_codes.cpp); not to be\n"
          "// edited.\n\n";

    js << "// The kinds of event the page queues for the canvas front end.\n"
          "export const PAGE_EVENT = Object.freeze({\n";
    const std::pair<const char*, PageEvent::Kind> kinds[] = {
        {"keyDown", PageEvent::key_down},         {"keyUp", PageEvent::key_up},
        {"pointerMove", PageEvent::pointer_move}, {"buttonDown", PageEvent::button_down},
        {"buttonUp", PageEvent::button_up},       {"pointerLost", PageEvent::pointer_lost},
        {"focusGained", PageEvent::focus_gained}, {"focusLost", PageEvent::focus_lost},
        {"resized", PageEvent::resized},
    };
    for (auto [name, kind] : kinds) js << "  " << name << ": " << int(kind) << ",\n";
    js << "});\n\n";

    // The page's buttons are numbered as its pointer events number them:
    // 0 the main (left) button, 1 the middle one, 2 the other (right).
    js << "// The mouse driver's button bit for each of the page's button numbers.\n"
          "export const BUTTON_BITS = Object.freeze({ 0: "
       << int(pc::MouseDriver::left_button) << ", 1: " << int(pc::MouseDriver::middle_button)
       << ", 2: " << int(pc::MouseDriver::right_button) << " });\n\n";

    js << "// The page's names of the keys the PC takes as Ctrl, Alt and Shift.\n"
          "export const MODIFIER_CODES = Object.freeze([\n";
    for (const pc::DomKey& k : pc::dom_keys()) {
        using pc::Key;
        const Key modifiers[] = {Key::left_ctrl, Key::right_ctrl, Key::left_alt,
                                 Key::right_alt, Key::left_shift, Key::right_shift};
        if (std::find(std::begin(modifiers), std::end(modifiers), k.key) != std::end(modifiers))
            js << "  " << quoted(k.code) << ",\n";
    }
    js << "]);\n\n";

    js << "// The DAC's 6-bit levels on the 8-bit scale of the page's colours, as the\n"
          "// machine's captures widen them.\n"
          "export const DAC_TO_8_BITS = Object.freeze([";
    for (unsigned v = 0; v < 64; ++v)
        js << (v % 16 ? " " : "\n  ") << int(pc::dac_to_8bit(uint8_t(v))) << ",";
    js << "\n]);\n\n";

    js << "// The machine's settings, each by its own name.\n";
    for (const char* name : pc::machine_setting_names())
        js << "export const " << name << " = " << quoted(name) << ";\n";
    return js.str();
}

std::string scaling() {
    // Picture sizes of the modes and canvas sizes on either side of their
    // multiples, the edges included.
    const uint32_t sources[] = {1, 60, 200, 240, 256, 282, 320, 360, 400, 480, 512};
    const uint32_t targets[] = {1,   199, 200, 201, 239, 240,  241,
                                600, 719, 720, 721, 928, 1237, 3840};
    std::ostringstream json;
    json << "[\n";
    bool first = true;
    for (uint32_t s : sources)
        for (uint32_t t : targets) {
            json << (first ? "" : ",\n") << "  { \"source\": " << s << ", \"target\": " << t
                 << ", \"factor\": " << pc::sharp_factor(s, t) << " }";
            first = false;
        }
    json << "\n]\n";
    return json.str();
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view what = argc == 3 ? argv[1] : "";
    if (what != "codes" && what != "scaling") {
        std::fprintf(stderr, "usage: korvel-page-codes codes|scaling FILE\n");
        return 2;
    }
    const std::string text = what == "codes" ? codes() : scaling();
    // Whole or not at all: a build stopped half way leaves the old file.
    if (int error = output_file::write(argv[2], text.data(), text.size())) {
        std::fprintf(stderr, "korvel-page-codes: cannot write %s: %s\n", argv[2],
                     std::strerror(error));
        return 1;
    }
    return 0;
}
