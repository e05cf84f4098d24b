/*
 * Gathers keyboard and mouse input and writes it as script lines. key_byte(), motion() and
 * buttons() queue events in order of arrival; stamp() then gives all that wait the same frame
 * number and empties the queue. Pixel remainders outlive the queue, in left_x_ and left_y_.
 */
#include "pc/front_ends/common/input_log.h"

#include <cstdio>

#include "pc/firmware/mouse_driver.h"

namespace pc {

namespace {
// The buttons a scripted mouse event can name: left and right.
constexpr uint8_t scripted_buttons = MouseDriver::left_button | MouseDriver::right_button;
} // namespace

void InputLog::key_byte(uint8_t scan_code) {
    pending_.push_back({Pending::Kind::key, scan_code, 0});
}

void InputLog::motion(int32_t dx, int32_t dy) {
    // Motions that reach the program together are one event.
    if (!pending_.empty() && pending_.back().kind == Pending::Kind::motion) {
        // Only the newest entry grows, so a key or button between two motions keeps its place.
        pending_.back().a += dx;
        pending_.back().b += dy;
        return;
    }
    pending_.push_back({Pending::Kind::motion, dx, dy});
}

void InputLog::buttons(uint8_t buttons) {
    pending_.push_back({Pending::Kind::buttons, int32_t(buttons & scripted_buttons), 0});
}

std::string InputLog::stamp(uint32_t frame) {
    std::string lines;
    char line[64];
    for (const Pending& p : pending_) {
        switch (p.kind) {
        case Pending::Kind::key:
            std::snprintf(line, sizeof line, "%u:key %02X\n", unsigned(frame), unsigned(p.a));
            break;
        case Pending::Kind::motion: {
            // Whole pixels towards zero; the rest waits for the next motion.
            int32_t x = left_x_ + p.a, y = left_y_ + p.b;
            // Were there 8 mickeys to a pixel, 13 would give 1 pixel and leave 5, and -13 would
            // give -1 and leave -5.
            int32_t px = x / MouseDriver::mickeys_per_pixel,
                    py = y / MouseDriver::mickeys_per_pixel;
            left_x_ = x - px * MouseDriver::mickeys_per_pixel;
            left_y_ = y - py * MouseDriver::mickeys_per_pixel;
            // Too small a motion writes no line, but its remainder is already kept.
            if (px == 0 && py == 0) continue;
            std::snprintf(line, sizeof line, "%u:mouse %d %d\n", unsigned(frame), int(px), int(py));
            break;
        }
        case Pending::Kind::buttons:
            std::snprintf(line, sizeof line, "%u:mouse 0 0 %d\n", unsigned(frame), int(p.a));
            break;
        }
        lines += line;
    }
    pending_.clear();
    return lines;
}

std::string InputLog::header(uint32_t start_hundredths) {
    char line[64];
    unsigned h = start_hundredths;
    // 1234567 hundredths give 03:25:45.67; the hours wrap at 24.
    std::snprintf(line, sizeof line, "# KORVEL_CLOCK=%02u:%02u:%02u.%02u\n", h / 360000 % 24,
                  h / 6000 % 60, h / 100 % 60, h % 100);
    return line;
}

} // namespace pc
