/*
 * Both stops flush standard output, print one line on standard error and call skip_exit_check
 * before leaving; stop_run goes through std::exit and its handlers, stop_run_now through
 * end_run_now and _exit.
 */
#include "pc/core/stop.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "pc/core/exit_sequence.h"

#include "pc/core/printable.h"

namespace pc {

std::string quoted_setting(std::string_view name, std::string_view value) {
    return std::string(name) + "=\"" + printable(value, shown_value_length) + "\"";
}

std::string setting_error_text(std::string_view line) {
    return "korvel: " + std::string(line);
}

void stop_with_setting_error(std::string_view line) {
    stop_run(line, setting_error_status);
}

void stop_run(std::string_view line, int status) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", setting_error_text(line).c_str());
    std::fflush(stderr);
    skip_exit_check();
    std::exit(status);
}

void stop_run_now(std::string_view line, int status) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", setting_error_text(line).c_str());
    std::fflush(stderr);
    skip_exit_check();
    // _exit flushes no stdio buffers, hence the fflush of every stream; the status that leaves is
    // end_run_now's result.
    const int settled = end_run_now(status);
    std::fflush(nullptr);
    _exit(settled);
}

} // namespace pc
