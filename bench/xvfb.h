// A virtual X server of our own for the window benchmarks: Xvfb on a display
// number it picks itself, stopped when this goes away.
#pragma once
#include <string>
#include <sys/types.h>

namespace bench {

class VirtualDisplay {
  public:
    // Starts the server with a screen of width x height; see ready() and
    // problem().
    explicit VirtualDisplay(int width = 1280, int height = 1024);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    // The value of DISPLAY for programs that should use it, e.g. ":99".
    const std::string& display() const { return display_; }
    // The server's own CPU time so far, in seconds (0 when it is not known).
    double cpu_seconds() const;

  private:
    pid_t pid_ = -1;
    std::string display_;
    std::string problem_;
};

} // namespace bench
