// A virtual X server of our own: Xvfb on a display number it picks itself
// (so that runs side by side never meet), with nothing to do with the
// desktop of whoever runs it, stopped when this goes away. For the window's
// tests and the window benchmarks.
#pragma once
#include <memory>
#include <string>
#include <utility>

namespace harness {

class XServer {
  public:
    // Starts Xvfb with one screen of width x height at 24 bits. Null, with
    // the reason in `why`, when it cannot (for instance not installed).
    // With `resets`, the server resets each time its last client leaves, as
    // an X server does by default (dropping connections made meanwhile).
    static std::unique_ptr<XServer> start(int width, int height, std::string& why,
                                          bool resets = false);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }
    // The server's process, for what measures it.
    int pid() const { return pid_; }

  private:
    XServer(int pid, std::string display) : pid_(pid), display_(std::move(display)) {}
    int pid_;
    std::string display_;
};

// The path of a program on PATH, or empty.
std::string find_on_path(const std::string& name);

} // namespace harness
