#include "pc/core/setting_names.h"

#include <algorithm>
#include <array>
#include <vector>

namespace pc {

namespace {

// Every setting the machine reads, wherever it is parsed.
constexpr std::array machine_settings = {
    "KORVEL_DISPLAY",        "KORVEL_TIME",          "KORVEL_FRAMES",        "KORVEL_CAPTURE",
    "KORVEL_CAPTURE_FRAMES", "KORVEL_SHOTS",         "KORVEL_RECORD",        "KORVEL_INPUT",
    "KORVEL_RECORD_INPUT",   "KORVEL_CLOCK",         "KORVEL_FPU",           "KORVEL_MOUSE",
    "KORVEL_MEMORY",         "KORVEL_SCALE",         "KORVEL_FULLSCREEN",    "KORVEL_TRACE",
    "KORVEL_INSPECT",        "KORVEL_WINDOW_MODULE", "KORVEL_RECORD_HEIGHT", "KORVEL_RECORD_RATE",
    "KORVEL_RECORD_FORMAT",  "KORVEL_RECORD_ASPECT", "KORVEL_TRACE_FRAMES",  "KORVEL_TRACE_FILTER",
    "KORVEL_TRACE_LINES",    "KORVEL_BREAK",         "KORVEL_PANEL",         "KORVEL_VIDEO_MODULE",
};

// Set by the project's scripts and test harnesses for their own use; a
// program started under them must not stop because of it. Names of the build
// (CMake variables) never reach the environment and are not listed.
constexpr std::array tool_variables = {
    "KORVEL_WEB_DIR",           // the page's tests: the built page
    "KORVEL_NATIVE_BIN_DIR",    // the page's tests: the Linux build's programs
    "KORVEL_CHROMIUM",          // the page's tests: the browser
    "KORVEL_UPDATE_GOLDEN",     // tests that compare with stored results: store anew
    "KORVEL_USER_WEB_DIR",      // the test of a user's page: the built page
    "KORVEL_USER_GOLDEN",       // the test of a user's page: its stored frames
    "KORVEL_WEB_SCREENSHOTS",   // the page's tests: write README's pictures
    "KORVEL_TEST_HIDDEN_CODEC", // the video tests: the codec their preloaded library hides
};

} // namespace

size_t name_distance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool is_known_setting_name(std::string_view name) {
    auto is = [&](const char* known) { return name == known; };
    return std::any_of(machine_settings.begin(), machine_settings.end(), is) ||
           std::any_of(tool_variables.begin(), tool_variables.end(), is);
}

std::string nearest_setting_name(std::string_view name) {
    const char* best = machine_settings.front();
    size_t best_distance = name_distance(name, best);
    for (const char* known : machine_settings) {
        size_t d = name_distance(name, known);
        if (d < best_distance) {
            best = known;
            best_distance = d;
        }
    }
    return best;
}

std::span<const char* const> machine_setting_names() {
    return machine_settings;
}

} // namespace pc
