// The keyboard bytes and mouse reports a program was given from the host,
// written as KORVEL_INPUT events (`FRAME:key XX`, `FRAME:mouse DX DY
// [BUTTONS]`), so that a session at a window or a page can be replayed
// headless, frame for frame.
//
// Host input arrives while the program waits; the program can first see it
// once it runs again, so events are stamped with the machine's frame number
// at that moment, as a scripted event taken at the start of that frame is
// seen at the same point.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class InputLog {
  public:
    // A byte the keyboard sent to the controller.
    void key_byte(uint8_t scan_code);
    // Mouse motion in mickeys. Scripted motion is whole pixels of the
    // emulated screen, so what is left of a pixel is kept for the next.
    void motion(int32_t dx_mickeys, int32_t dy_mickeys);
    // The driver was told the buttons are now `buttons`.
    void buttons(uint8_t buttons);

    // The program runs again at frame `frame`: what came since the last
    // stamp is given that frame. Returns the lines it made, one event each.
    std::string stamp(uint32_t frame);

    // The first line of a log: the DOS time the machine started at, so that
    // a replay sees the same clock.
    static std::string header(uint32_t start_hundredths);

  private:
    struct Pending {
        enum class Kind { key, motion, buttons } kind;
        int32_t a = 0, b = 0; // key: the byte; motion: dx, dy mickeys; buttons: the bits
    };
    std::vector<Pending> pending_;
    int32_t left_x_ = 0, left_y_ = 0; // mickeys short of a whole pixel
};

} // namespace pc
