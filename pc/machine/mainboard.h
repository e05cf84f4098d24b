// The board: conventional memory, the VGA on it, and the ports, each routed
// to the device plugged in there. Memory and the VGA's ports are the hot
// path of every drawing routine, so they are inline and the VGA's ports are
// looked at first; every other port goes through the one device interface
// (devices/port_device.h) to whatever was plugged in at it.
//
// It only routes: when an access happens (interrupts, the trace) is the
// machine's business.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "pc/devices/port_device.h"
#include "pc/devices/vga/vga.h"
#include "platform/vga.h"

namespace pc {

class Mainboard {
  public:
    static constexpr uint32_t memory_size = 1u << 20;
    static constexpr uint32_t vga_window = vga::window::graphics;
    // The ports a device can be plugged in at: the ten bits the PC decodes
    // for its devices. A port above is answered by nothing.
    static constexpr uint32_t port_space = 0x400;

    Mainboard();
    Mainboard(const Mainboard&) = delete;
    Mainboard& operator=(const Mainboard&) = delete;

    // Plugs `device` in at `count` ports from `first`, over whatever was
    // there; by the device's own port range in the second form.
    void plug(PortDevice& device, uint16_t first, uint16_t count);
    template <typename Device> void plug(Device& device) {
        plug(device, Device::first_port, Device::port_count);
    }

    Vga& vga() { return vga_; }
    const Vga& vga() const { return vga_; }
    uint8_t* memory() { return memory_.get(); }
    bool has_memory() const { return memory_ != nullptr; }

    // Whether `port` is one of the VGA's.
    [[gnu::always_inline]] static bool vga_port(uint16_t port) {
        return unsigned(port) - Vga::first_port < Vga::port_count;
    }

    // One byte to or from a port: the device plugged in there, 0xFF (the
    // bus floating high) where there is none.
    [[gnu::always_inline]] void write_port(uint16_t port, uint8_t v) {
        if (vga_port(port))
            vga_.out8(port, v);
        else if (PortDevice* d = device_at(port))
            d->out8(port, v);
    }
    uint8_t read_port(uint16_t port) {
        PortDevice* d = device_at(port);
        return d ? d->in8(port) : 0xFF;
    }

    // Conventional memory by linear address. Every address is wrapped into
    // the first megabyte; the VGA window goes to the planes.
    [[gnu::always_inline]] uint8_t read8(uint32_t linear) const {
        linear &= memory_size - 1;
        if (linear - vga_window < vga::window::graphics_size)
            return vga_.read8(linear - vga_window);
        return memory_[linear];
    }
    [[gnu::always_inline]] void write8(uint32_t linear, uint8_t v) {
        linear &= memory_size - 1;
        if (linear - vga_window < vga::window::graphics_size)
            vga_.write8(linear - vga_window, v);
        else
            memory_[linear] = v;
    }
    // Block forms of write8: each does exactly what its run of byte stores
    // from `linear` upward would, across the window's edges and the wrap at
    // one megabyte, but inside the window as one block.
    [[gnu::always_inline]] void fill8(uint32_t linear, uint8_t v, uint64_t count) {
        linear &= memory_size - 1;
        if (in_window(linear, count)) {
            vga_.fill(linear - vga_window, v, uint32_t(count));
            return;
        }
        fill8_split(linear, v, count);
    }
    // `count` bytes from every `step`th byte of src for each of `rows` rows:
    // row r from src + r * src_pitch to linear + r * pitch. With skip_zero,
    // source bytes of 0 are passed over.
    [[gnu::always_inline]] void store_strided_rows(uint32_t linear, uint32_t pitch,
                                                   const uint8_t* src, size_t step,
                                                   size_t src_pitch, uint32_t count, uint32_t rows,
                                                   bool skip_zero) {
        linear &= memory_size - 1;
        if (rows > 0 && in_window(linear, uint64_t(rows - 1) * pitch + count)) {
            vga_.store_strided(linear - vga_window, pitch, src, step, src_pitch, count, rows,
                               skip_zero);
            return;
        }
        store_strided_rows_split(linear, pitch, src, step, src_pitch, count, rows, skip_zero);
    }

  private:
    [[gnu::always_inline]] static bool in_window(uint32_t linear, uint64_t count) {
        return linear - vga_window < vga::window::graphics_size &&
               count <= vga_window + vga::window::graphics_size - linear;
    }
    PortDevice* device_at(uint16_t port) const {
        return port < port_space ? devices_[port] : nullptr;
    }
    void fill8_split(uint32_t linear, uint8_t v, uint64_t count);
    void store_strided_rows_split(uint32_t linear, uint32_t pitch, const uint8_t* src, size_t step,
                                  size_t src_pitch, uint32_t count, uint32_t rows, bool skip_zero);

    Vga vga_;
    std::array<PortDevice*, port_space> devices_{};
    // Conventional memory. Fresh pages from calloc are zero without being
    // written, so only the pages a program touches take host memory.
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], Free> memory_{static_cast<uint8_t*>(std::calloc(memory_size, 1))};
};

} // namespace pc
