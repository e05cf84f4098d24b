#include "pc/machine/input_recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "pc/core/printable.h"
#include "pc/core/stop.h"

namespace pc {

std::string clock_setting_text(uint32_t hundredths) {
    char text[16];
    // 4530007 gives "12:35:00.07"; a full day, 8640000, wraps to "00:00:00.00".
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", hundredths / 360000 % 24,
                  hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
    return text;
}

InputRecorder::InputRecorder(const std::string& path, uint32_t start_time_of_day) : path_(path) {
    // A file this run makes is its own to take away again: a run refused at
    // start (a disk already full) must not leave an empty recording behind.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
    const bool made = fd_ >= 0;
    if (!made && errno == EEXIST)
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    std::string problem =
        fd_ < 0 ? std::strerror(errno)
                : write_line("# KORVEL_CLOCK=" + clock_setting_text(start_time_of_day));
    if (!problem.empty()) {
        if (made) ::unlink(path.c_str());
        stop_with_setting_error(quoted_setting("KORVEL_RECORD_INPUT", path) +
                                " cannot be written: " + problem);
    }
}

InputRecorder::~InputRecorder() {
    if (fd_ >= 0) ::close(fd_);
}

std::string InputRecorder::record(const ScriptedEvent& e) {
    std::string problem = write_line(format_scripted_event(e));
    if (problem.empty()) return {};
    return "KORVEL_RECORD_INPUT: cannot write " + printable(path_, shown_value_length) + ": " +
           problem;
}

std::string InputRecorder::write_line(const std::string& line) {
    const std::string whole = line + "\n";
    size_t done = 0;
    while (done < whole.size()) {
        ssize_t n = ::write(fd_, whole.data() + done, whole.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, as the calls below may change errno.
            int reason = errno;
            // A file that ran out of room keeps whole lines only.
            off_t end = lseek(fd_, 0, SEEK_END);
            // With 5 bytes of a line written and the file now 105 long, it is cut back to 100.
            // Where seeking fails, end is -1 and nothing is cut.
            if (done > 0 && end >= off_t(done) && ftruncate(fd_, end - off_t(done)) != 0) {
                // The partial line stays; the run stops with the reason anyway.
            }
            return std::strerror(reason);
        }
        done += size_t(n);
    }
    return {};
}

} // namespace pc
