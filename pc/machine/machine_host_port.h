// The machine's side of the host port: what a front end does to the machine,
// done to this one.
#pragma once
#include "pc/machine/host_port.h"

namespace pc {

class Machine;

class MachineHostPort final : public HostPort {
  public:
    explicit MachineHostPort(Machine& machine) : m_(machine) {}

    void key(Key k, bool down) override;
    bool key_is_down(Key k) const override;
    void pointer_motion(int32_t dx, int32_t dy) override;
    void pointer_buttons(uint8_t buttons) override;
    void stop(const std::string& line) override;
    [[noreturn]] void display_lost(const std::string& line) override;
    Picoseconds time() const override;
    uint32_t frame_number() const override;
    uint32_t start_time_of_day() const override;
    const CrtcTiming& timing() override;
    void host_stood_still(std::chrono::steady_clock::duration gap) override;
    void set_pace(double machine_per_host) override;
    void console_write(std::string_view text) override;
    TextScreen text_screen() override;
    std::unique_ptr<VgaWatch> inspect() override;

  private:
    Machine& m_;
};

} // namespace pc
