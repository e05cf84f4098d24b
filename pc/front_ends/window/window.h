// The window front end: an SDL2 window that opens when the program sets a
// graphics mode and closes when it sets text mode. Each composed frame is
// shown once, as it comes, in the 4:3 shape of the display of the time,
// letterboxed and crisply scaled; host keys and the mouse become the virtual
// PC's keyboard and mouse; the close button, SIGINT and SIGTERM press Esc.
//
// SDL runs on the program's own thread like everything else: its events are
// taken at bus accesses (every few milliseconds of host time at most, so
// that port-heavy code is not slowed) and, above all, while the program
// waits for the retrace, which is where a demo spends its time.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/front_ends/common/alt_enter.h"
#include "pc/front_ends/common/host_clock.h"
#include "pc/front_ends/common/leave_by_escape.h"
#include "pc/front_ends/common/leave_requests.h"
#include "pc/front_ends/common/pointer_buttons.h"
#include "pc/front_ends/common/pointer_motion.h"
#include "pc/front_ends/common/shown_frame.h"
#include "pc/front_ends/common/window_geometry.h"
#include "pc/front_ends/window/drawing_path.h"
#include "pc/front_ends/window/window_chords.h"
#include "pc/front_ends/window/window_keys.h"
#include "pc/machine/front_end.h"

struct SDL_Window;
union SDL_Event;

namespace pc {

class VgaPanel;

struct WindowOptions {
    std::string title;
    std::optional<uint32_t> scale; // window size multiple
    bool fullscreen = false;       // desktop fullscreen from the start
    // How frames reach the screen: an accelerated renderer scales on the
    // GPU; without one the CPU scales into the window's own surface (a
    // software OpenGL would cost a whole core). `automatic` asks the host.
    enum class Path { automatic, surface, renderer } path = Path::automatic;
    // Tests: the renderer can make no texture, as one out of video memory.
    bool refuse_textures = false;
    // KORVEL_PANEL: the inspector panel opens with the window.
    bool inspector = false;
};

// What the front ends around the window ask of it besides what every front
// end does; virtual, since the window lives in a module of its own.
class WindowFrontEnd : public FrontEnd {
  public:
    // Who acts on the chords; without one they are keys like any other.
    virtual void on_chord(std::function<void(WindowChord)> act) = 0;
    // Words after the program's name in the title ("recording to ..."), or
    // none when empty.
    virtual void set_title_note(const std::string& note) = 0;
    // The frame whose picture the window shows, as the adapter sent it;
    // none when it shows none.
    virtual const Frame* frame_on_show() const = 0;
    // The inspector panel (Alt+I): whether it is open, and a snapshot for
    // it to show. Closed, nothing watches the machine for it.
    virtual bool inspector_open() const = 0;
    virtual void show_inspection(const VgaSnapshot& snapshot) = 0;
    // The help chord's list, one line each, shown on the picture until the
    // next key, which goes to the list and not to the program.
    virtual void show_help(const std::vector<std::string>& lines) = 0;
};

// The window's jobs, a file each: making and closing the window and
// showing frames (window.cpp, by one of the drawing paths of
// drawing_path.h), host events (window_events.cpp), the program's waits
// (window_wait.cpp); SDL's video and the display connection
// (video_start.h); the renderer probe (renderer_probe.h).
class Window final : public WindowFrontEnd, private AltEnterChord::Actions {
  public:
    using Time = HostTime;

    // Connects to the display the environment names (DISPLAY, WAYLAND_DISPLAY
    // or SDL_VIDEODRIVER). Without one: nullptr, and why in `error`.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window() override;

    void attach(HostPort& host) override;
    void graphics_mode_started() override;
    void text_mode_set() override;
    bool wants_frame(uint32_t number) const override;
    void present(const Frame& frame) override;
    void present_same(const Frame& frame) override;
    void poll() override;
    void wait_until(Time until) override;
    // KORVEL_BREAK: the program is held here, the window taking its events
    // and drawing, until Alt+G (break_hold.cpp).
    void held_at_break(const BreakHit& hit, const VgaSnapshot& moment) override;

    void on_chord(std::function<void(WindowChord)> act) override { act_ = std::move(act); }
    void set_title_note(const std::string& note) override;
    // Under the help, the program's frame, not the list drawn over it. Out
    // of line: the window's own code lives in the module alone.
    const Frame* frame_on_show() const override;
    bool inspector_open() const override { return panel_ != nullptr; }
    void show_inspection(const VgaSnapshot& snapshot) override;
    void show_help(const std::vector<std::string>& lines) override;

    bool is_open() const { return window_ != nullptr; }
    bool uses_renderer() const { return path_ && path_->on_gpu(); }
    // Frames drawn to the screen (unchanged frames are left standing).
    uint32_t frames_shown() const { return frames_shown_; }

  private:
    explicit Window(const WindowOptions& options);

    // window.cpp
    bool create(uint32_t picture_height, bool titled = true);
    void open_ahead();
    void close();
    void choose_path();
    void take_probe_answer();
    void stop_if_failed();
    void toggle_fullscreen() override;
    bool chord(Key k) override;
    std::string title() const;
    void grow_for(const Frame& frame);
    // The help over `frame`, drawn anew when the frame or the window's size
    // changed; and the help gone, the frame under it shown again.
    void draw_help(const Frame& frame);
    void hide_help();
    // The frame on show drawn again whole, a picture the window lost; no
    // frame more shown.
    void redraw();
    // A key event the help takes: the key that hides it, and its release.
    bool help_takes(const SDL_Event& e);

    // vga_panel_chords.cpp: the chords of a break and of the inspector
    // panel, true when `k` is one.
    bool inspector_chord(Key k);
    void toggle_panel();
    // An event of the panel's window, taken by it.
    bool panel_takes(const SDL_Event& e);

    // window_events.cpp
    void pump();
    void handle(const SDL_Event& e);
    void take_motion();
    void tell_buttons(std::optional<uint8_t> buttons);
    void leave(int forced_status);
    void run_timers(Time now);
    std::optional<Time> next_deadline() const;

    WindowOptions options_;
    bool graphics_ = false;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<DrawingPath> path_;
    int connection_ = -1; // the display connection's descriptor, to wait on
    // The answer of the renderer probe running beside the program, to come
    // on this descriptor; -1 once taken.
    int probe_ = -1;
    int probe_go_ = -1; // to let it start, once the first frame is shown
    Time opened_ = host_now();
    // The window was opened while the program made its first frame, at the
    // size of a picture of up to opened_ahead_rows rows (open_ahead).
    static constexpr uint32_t opened_ahead_rows = 240;
    bool opened_ahead_ = false;

    ShownFrame shown_;
    uint32_t frames_shown_ = 0;
    bool redrawing_ = false; // drawing the frame on show again, not a new one
    // The rows of the picture on show, and the window's size as we last
    // asked for it: another size, not fullscreen, is the user's.
    uint32_t shown_height_ = 0;
    Size asked_size_{};
    bool resized_by_user_ = false;
    // Why the window could not be opened: the run ends at the next bus
    // access, outside the retrace that found it out.
    std::optional<std::string> failure_;

    WindowKeys keys_{*this};
    std::function<void(WindowChord)> act_;
    std::string title_note_;
    PointerMotion motion_;
    std::optional<std::pair<int32_t, int32_t>> pending_motion_;
    PointerButtons buttons_;
    LeaveByEscape leave_;

    // Held at a KORVEL_BREAK until Alt+G.
    bool held_ = false;
    // The inspector panel's window, while open; what it shows of a break.
    std::unique_ptr<VgaPanel> panel_;
    std::optional<BreakHit> held_hit_;

    // The help chord's list while it is on the picture, the frame it is
    // drawn over and at what size; the key that hid it, until it comes up.
    std::vector<std::string> help_;
    Frame help_under_;
    Rect help_box_{};
    int help_key_ = -1;

    uint32_t polls_ = 0;
    Time last_pump_{};
    // Whether the display connection may have brought events that a wait on
    // it would not see: the library reads them in with the replies to what is
    // sent. False only after a look at the connection that found nothing,
    // with nothing sent since.
    bool events_may_wait_unseen_ = true;
};

} // namespace pc
