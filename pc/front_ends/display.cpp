#include "pc/front_ends/display.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/core/exit_sequence.h"
#include "pc/core/host_files.h"
#include "pc/core/stop.h"
#include "pc/diagnostics/vga_snapshot_files.h"
#include "pc/front_ends/capture.h"
#include "pc/front_ends/common/leave_by_escape.h"
#include "pc/front_ends/gif_recorder.h"
#include "pc/front_ends/window_keepsakes.h"
#include "pc/front_ends/window_module.h"
#include "pc/front_ends/window_vga_watch.h"

namespace pc {

namespace {
// The front end without a window: frames go nowhere unless they are captured.
// SIGINT and SIGTERM are requests to leave, as with a window; never polled,
// it takes them at the retrace, where every waiting program comes by.
class Headless final : public FrontEnd {
  public:
    // A KORVEL_BREAK's snapshot goes to `break_dir`.
    explicit Headless(std::string break_dir) : break_dir_(std::move(break_dir)) {
        catch_leave_signals();
    }
    void retrace_started() override {
        if (!leave_signal_waiting() && !leave_.deadline()) return;
        HostTime now = host_now();
        leave_.take_signals(*host(), now);
        leave_.tick(*host(), now);
    }

    // Nothing holds the program: the run ends at the write, with the
    // moment's snapshot in KORVEL_INSPECT's form.
    void held_at_break(const BreakHit& hit, const VgaSnapshot& moment) override {
        std::string problem = write_snapshot_files(break_dir_, moment, "break");
        if (!problem.empty()) stop_run("KORVEL_BREAK: " + problem, lost_output_status);
        stop_run(quoted_setting("KORVEL_BREAK", hit.condition) + ": stopped at " + hit.write +
                     ", frame " + std::to_string(hit.frame) + ", scan line " +
                     std::to_string(hit.line) + "; the VGA then: " + break_dir_ + "/" +
                     snapshot_json_name(moment.frame, "break"),
                 break_status);
    }

  private:
    LeaveByEscape leave_;
    std::string break_dir_;
};

WindowOptions window_options(const Settings& s) {
    WindowOptions o;
    o.title = program_invocation_short_name;
    o.scale = s.scale;
    o.fullscreen = s.fullscreen;
    o.inspector = s.panel;
    return o;
}
} // namespace

Display open_display(const Settings& s) {
    Display d;
    if (s.display != DisplayKind::headless) {
        const bool asked = s.display == DisplayKind::window;
        std::string why;
        bool no_display = false;
        if (auto window = open_window(window_options(s), why, no_display)) {
            d.front_end = with_inspection(
                with_record(with_capture(with_keepsakes(with_inspector(std::move(window)), s,
                                                        program_invocation_short_name),
                                         s),
                            s),
                s);
            d.real_time = true;
            return d;
        }
        // The reason comes escaped: it may quote paths and the environment.
        if (asked) {
            stop_with_setting_error("KORVEL_DISPLAY=window, but no window can be opened: " + why);
        }
        std::fprintf(stderr, "korvel: %s (%s); running headless\n",
                     no_display ? "no display to open a window on" : "no window", why.c_str());
    }
    // Headless, a break writes its snapshot where it stops, into the current
    // directory without KORVEL_INSPECT: checked now like every directory a
    // setting names, so that the moment is not lost at the break.
    if (!s.breaks.empty() && !s.inspect_dir) {
        if (std::string problem = directory_problem("."); !problem.empty())
            stop_with_setting_error("KORVEL_BREAK: the current directory, where its snapshot goes "
                                    "without KORVEL_INSPECT, cannot be written: " +
                                    problem);
    }
    d.front_end = with_inspection(
        with_record(with_capture(std::make_unique<Headless>(s.inspect_dir.value_or(".")), s), s),
        s);
    d.real_time = false;
    d.takes_host_events = false;
    return d;
}

} // namespace pc
