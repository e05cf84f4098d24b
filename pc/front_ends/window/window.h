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
#include "pc/front_ends/common/key_taps.h"
#include "pc/front_ends/common/leave_by_escape.h"
#include "pc/front_ends/common/leave_requests.h"
#include "pc/front_ends/common/pointer_buttons.h"
#include "pc/front_ends/common/pointer_motion.h"
#include "pc/front_ends/common/sharp_scaler.h"
#include "pc/front_ends/common/shown_frame.h"
#include "pc/front_ends/common/window_geometry.h"
#include "pc/front_ends/window/window_host.h"
#include "pc/machine/front_end.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

namespace pc {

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
};

// The window's own chords besides Alt+Enter; none reaches the program.
enum class WindowChord {
    screenshot,          // Alt+F12: the frame as the adapter sends it
    screenshot_as_shown, // Alt+F11: the frame in the 4:3 shape the window gives it
    record,              // Alt+F9: starts or stops an animated GIF of the frames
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
};

class Window final : public WindowFrontEnd {
  public:
    using Time = HostTime;

    // Connects to the display the environment names (DISPLAY, WAYLAND_DISPLAY
    // or SDL_VIDEODRIVER). Without one: nullptr, and why in `error`.
    // The window reaches the machine through `host`, which outlives it.
    static std::unique_ptr<Window> open(const WindowOptions& options, const WindowHost& host,
                                        std::string& error);
    ~Window() override;

    void graphics_mode_started(Machine& m) override;
    void text_mode_set(Machine& m) override;
    bool wants_frame(uint32_t number) const override;
    void present(Machine& m, const Frame& frame) override;
    void present_same(Machine& m, const Frame& frame) override;
    void poll(Machine& m) override;
    void wait_until(Machine& m, Time until) override;

    void on_chord(std::function<void(WindowChord)> act) override { act_ = std::move(act); }
    void set_title_note(const std::string& note) override;
    const Frame* frame_on_show() const override { return shown_.last(); }

    bool is_open() const { return window_ != nullptr; }
    bool uses_renderer() const { return renderer_ != nullptr; }
    // Frames drawn to the screen (unchanged frames are left standing).
    uint32_t frames_shown() const { return frames_shown_; }

  private:
    Window(const WindowOptions& options, const WindowHost& host);
    void tell_buttons(Machine& m, std::optional<uint8_t> buttons);

    bool create(const Frame& first);
    void close(Machine& m);
    bool draw_surface(const Frame& frame);
    bool draw_x11(const Frame& frame);
    bool draw_renderer(const Frame& frame);
    void give_up_renderer(const char* why);
    void take_probe_answer();
    void stop_if_failed(Machine& m);
    void toggle_fullscreen();
    bool take_chord(Key k);
    std::string title() const;
    void pump(Machine& m);
    void handle(Machine& m, const SDL_Event& e);
    void take_motion(Machine& m);
    void run_timers(Machine& m, Time now);
    std::optional<Time> next_deadline() const;
    void leave(Machine& m, int forced_status);

    WindowOptions options_;
    const WindowHost& host_;
    Machine* machine_ = nullptr; // the machine the chord delivers keys to
    bool graphics_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* source_ = nullptr;  // the frame as it is
    SDL_Texture* stage_ = nullptr;   // the frame enlarged by whole factors
    SDL_Surface* staging_ = nullptr; // for window surfaces of other depths
    uint32_t stage_w_ = 0, stage_h_ = 0;
    int connection_ = -1; // the display connection's descriptor, to wait on
    // The answer of the renderer probe running beside the program, to come
    // on this descriptor; -1 once taken.
    int probe_ = -1;
    int probe_go_ = -1; // to let it start, once the first frame is shown
    Time opened_ = host_now();
    std::vector<SDL_Rect> update_rects_;
    // On X11, the CPU's picture goes to the server by requests of our own.
    std::unique_ptr<class X11Picture> x11_;
    std::vector<Drawn> x11_rects_;

    SharpScaler scaler_;
    ShownFrame shown_;
    uint32_t frames_shown_ = 0;
    // Why the window could not be opened: the run ends at the next bus
    // access, outside the retrace that found it out.
    std::optional<std::string> failure_;

    KeyTaps taps_;
    AltEnterChord chord_;
    std::function<void(WindowChord)> act_;
    std::string title_note_;
    PointerMotion motion_;
    std::optional<std::pair<int32_t, int32_t>> pending_motion_;
    PointerButtons buttons_;
    LeaveByEscape leave_;

    uint32_t polls_ = 0;
    Time last_pump_{};
    // Whether the display connection may have brought events that a wait on
    // it would not see: the library reads them in with the replies to what is
    // sent. False only after a look at the connection that found nothing,
    // with nothing sent since.
    bool events_may_wait_unseen_ = true;
};

} // namespace pc
