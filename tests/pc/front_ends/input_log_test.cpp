// The record of a session's host input, written as scripted input for a
// headless replay.
#include <gtest/gtest.h>

#include "pc/core/settings.h"
#include "pc/front_ends/common/input_log.h"

namespace {

TEST(InputLog, EventsTakeTheFrameTheProgramRunsInAndReadBackAsScriptedInput) {
    pc::InputLog log;
    log.key_byte(0xE0);
    log.key_byte(0x48);
    EXPECT_EQ(log.stamp(12), "12:key E0\n12:key 48\n");
    EXPECT_EQ(log.stamp(13), "") << "nothing came since";
    // Motions together are one; a part of a pixel (8 mickeys) waits for
    // the next motion, in either direction.
    log.motion(5, -3);
    log.motion(6, -14);
    log.buttons(0x01 | 0x04); // left and middle: scripted input knows no middle
    log.motion(5, 1);
    const std::string lines = log.stamp(20);
    EXPECT_EQ(lines, "20:mouse 1 -2\n20:mouse 0 0 1\n20:mouse 1 0\n");
    std::string script = "12:key E0;" + lines;
    for (char& c : script)
        if (c == '\n') c = ';';
    EXPECT_EQ(pc::check_setting("KORVEL_INPUT", script), "");
}

TEST(InputLog, TheHeaderNamesTheClockTheMachineStartedAt) {
    EXPECT_EQ(pc::InputLog::header(0), "# KORVEL_CLOCK=00:00:00.00\n");
    EXPECT_EQ(pc::InputLog::header(((23 * 60 + 59) * 60 + 58) * 100 + 50),
              "# KORVEL_CLOCK=23:59:58.50\n");
}

} // namespace
