/*
 * Answers the DOS get-time call by splitting hundredths since midnight into register fields; other
 * functions leave the registers untouched.
 */
#include "pc/firmware/dos.h"

#include "pc/firmware/board.h"
#include "platform/bios_services.h"

namespace pc {

namespace {
constexpr uint32_t hundredths_per_day = 24u * 60 * 60 * 100;
constexpr int64_t ps_per_hundredth = 10'000'000'000;
} // namespace

uint32_t dos_time_of_day(const Board& m) {
    int64_t elapsed = m.now() / ps_per_hundredth;
    // The remainder wraps past midnight: start 8,639,999 plus one elapsed hundredth gives 0.
    return uint32_t((int64_t(m.start_time_of_day()) + elapsed) % hundredths_per_day);
}

void dos_interrupt(Board& m, RealModeRegs& r) {
    uint8_t ah = uint8_t(r.ax() >> 8);
    if (ah != dos_function::get_time) return;
    uint32_t t = dos_time_of_day(m);
    // For t = 4530215 this gives 12:35:02.15, so CX is 0x0C23 and DX 0x020F.
    uint32_t hundredths = t % 100, seconds = t / 100 % 60, minutes = t / 6000 % 60,
             hours = t / 360000;
    r.set_cx(uint16_t(hours << 8 | minutes));
    r.set_dx(uint16_t(seconds << 8 | hundredths));
    r.set_ax(uint16_t(r.ax() & 0xFF00));
}

} // namespace pc
