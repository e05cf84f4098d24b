#include "pc/front_ends/window_module.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

#include "pc/core/stop.h"
#include "pc/front_ends/common/machine_input.h"
#include "pc/front_ends/window/window_module_abi.h"
#include "pc/machine/machine.h"

namespace pc {

namespace {

const char module_name[] = "libkorvel-window.so";

std::string real_program_dir() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    char resolved[PATH_MAX];
    if (!realpath(path, resolved)) return {};
    std::string p = resolved;
    return p.substr(0, p.rfind('/'));
}

std::vector<std::string> module_candidates() {
    std::vector<std::string> c;
    if (const char* v = std::getenv("KORVEL_WINDOW_MODULE"); v && *v) return {v};
    if (std::string dir = real_program_dir(); !dir.empty()) {
        c.push_back(dir + "/" + module_name);
        // The build's programs in bin/, its tests in tests/: the module in lib/.
        c.push_back(dir + "/../lib/" + module_name);
#ifdef KORVEL_MODULE_FROM_PROGRAMS
        c.push_back(dir + "/" KORVEL_MODULE_FROM_PROGRAMS "/" + module_name);
#endif
    }
#ifdef KORVEL_INSTALLED_MODULE_DIR
    c.push_back(KORVEL_INSTALLED_MODULE_DIR "/" + std::string(module_name));
#endif
#ifdef KORVEL_BUILD_MODULE_DIR
    c.push_back(KORVEL_BUILD_MODULE_DIR "/" + std::string(module_name));
#endif
    return c;
}

// The entry of the first module that loads; loaded once, kept for the life
// of the process (SDL's exit handler lives in it).
WindowModuleEntry load_module(std::string& error) {
    static WindowModuleEntry entry = nullptr;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string why;
        for (const std::string& path : module_candidates()) {
            if (access(path.c_str(), F_OK) != 0) continue;
            void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                why = dlerror();
                continue;
            }
            entry = reinterpret_cast<WindowModuleEntry>(dlsym(module, window_module_entry));
            if (entry) break;
            why = path + ": no " + window_module_entry;
        }
        if (!entry) failure = why.empty() ? std::string("no ") + module_name + " found" : why;
    }
    if (!entry) error = failure;
    return entry;
}

const WindowHost host{
    [](Machine& m, Key k, bool down) { deliver_key(&m, k, down); },
    [](Machine& m, Key k) { return m.keyboard().is_down(k); },
    [](Machine& m, int32_t dx, int32_t dy) { tell_mouse_motion(m, dx, dy); },
    [](Machine& m, uint8_t buttons) { tell_mouse_buttons(m, buttons); },
    [](Machine& m, const std::string& line) {
        m.audit_at_exit = false;
        stop_with_setting_error(line);
    },
    [](const std::string& line) { stop_run_now(line, display_lost_status); },
};

} // namespace

const WindowHost& machine_window_host() {
    return host;
}

std::unique_ptr<WindowFrontEnd> open_window(const WindowOptions& options, std::string& error) {
    WindowModuleEntry entry = load_module(error);
    if (!entry) return nullptr;
    return std::unique_ptr<WindowFrontEnd>(entry(window_module_abi, &options, &host, &error));
}

} // namespace pc

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEL_LEAK_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KORVEL_LEAK_CHECKER)
// SDL starts D-Bus with its video, and D-Bus keeps its memory until the
// process ends, on purpose; the leak checker is told so.
// Visible whatever the machine's visibility: the sanitizer's run-time library
// looks them up by name.
extern "C" [[gnu::visibility("default")]] const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
extern "C" [[gnu::visibility("default")]] const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
