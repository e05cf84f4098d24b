// The inspector panel: a second window beside the picture, drawn with Dear
// ImGui on an SDL renderer of its own, showing a snapshot of the VGA as the
// page's inspector does: the four planes with the pages marked and the
// displayed and drawn page named, the DAC's 256 colours, and the rows of
// vga_panel_rows (the moment, the timing, the pages, every register by its
// fields, changes and a break's write marked, the last frame's port writes
// with their scan lines). It draws when it is given a snapshot and when its
// own events come; it watches nothing itself.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/diagnostics/vga_watch.h"
#include "pc/front_ends/common/vga_panel_rows.h"
#include "pc/machine/front_end.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct ImGuiContext;
union SDL_Event;

namespace pc {

class VgaPanel {
  public:
    // Opens the panel's window, or null with why not; drawn on the GPU when
    // `on_gpu` (the picture's window found one), else by SDL's software
    // renderer (a software OpenGL would cost a core).
    static std::unique_ptr<VgaPanel> open(const std::string& title, bool on_gpu,
                                          std::string& error);
    ~VgaPanel();
    VgaPanel(const VgaPanel&) = delete;
    VgaPanel& operator=(const VgaPanel&) = delete;

    // Whether `e` is the panel's (its window's); it takes it, and a close
    // request closes the panel (closed() then says so).
    bool takes(const SDL_Event& e);
    bool closed() const { return closed_; }

    // A snapshot to show, the one shown before becoming the one changes are
    // marked against; `hit` the break the program is held at.
    void show(const VgaSnapshot& snapshot, const BreakHit* hit);
    bool has_snapshot() const { return now_.has_value(); }
    // Draws the panel now.
    void draw();
    // Panel draws so far (for the benchmark).
    uint64_t draws() const { return draws_; }

  private:
    VgaPanel() = default;
    void update_planes();
    void draw_planes();
    void draw_dac();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    ImGuiContext* context_ = nullptr;
    uint32_t window_id_ = 0;
    bool closed_ = false;
    std::array<SDL_Texture*, 4> planes_{};
    uint32_t plane_width_ = 0, plane_height_ = 0;
    std::optional<VgaSnapshot> now_;
    std::vector<InspectorSection> view_;
    uint64_t draws_ = 0;
};

} // namespace pc
