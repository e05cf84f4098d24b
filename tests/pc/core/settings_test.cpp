#include <gtest/gtest.h>

#include "pc/machine/machine.h"
#include "pc/core/settings.h"
#include "tests/support/child_process.h"

namespace {

struct Case {
    const char* name;
    const char* value;
    bool good;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name << "=" << c.value; }

class SettingForms : public testing::TestWithParam<Case> {};

TEST_P(SettingForms, AreAcceptedOrRefusedWithTheAcceptedForm) {
    const Case& c = GetParam();
    std::string error = pc::check_setting(c.name, c.value);
    if (c.good) {
        EXPECT_EQ(error, "") << c.name << "=" << c.value;
    } else {
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_NE(error.find("expected"), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingForms,
    testing::Values(Case{"KORVEL_DISPLAY", "headless", true}, Case{"KORVEL_DISPLAY", "tv", false},
                    Case{"KORVEL_TIME", "virtual", true}, Case{"KORVEL_TIME", "fast", false},
                    Case{"KORVEL_FRAMES", "300", true}, Case{"KORVEL_FRAMES", "0", false},
                    Case{"KORVEL_FRAMES", "-4", false}, Case{"KORVEL_FRAMES", "99999999999", false},
                    Case{"KORVEL_CAPTURE_FRAMES", "1-20,50", true},
                    Case{"KORVEL_CAPTURE_FRAMES", "20-1", false},
                    Case{"KORVEL_CAPTURE_FRAMES", "1,,2", false},
                    Case{"KORVEL_INPUT", "3:key 1E; 4:key 9E;10:mouse 5 -3 1", true},
                    Case{"KORVEL_INPUT", "3:key 1E0", false}, Case{"KORVEL_INPUT", "key 1E", false},
                    Case{"KORVEL_INPUT", "2:mouse 5", false},
                    Case{"KORVEL_INPUT", "2:mouse 1 1 4", false},
                    Case{"KORVEL_CLOCK", "13:45:07.25", true},
                    Case{"KORVEL_CLOCK", "24:00:00.00", false},
                    Case{"KORVEL_CLOCK", "1:45:07.25", false}, Case{"KORVEL_FPU", "0", true},
                    Case{"KORVEL_FPU", "yes", false}, Case{"KORVEL_MOUSE", "2", false},
                    Case{"KORVEL_MEMORY", "640K", true}, Case{"KORVEL_MEMORY", "64M", true},
                    Case{"KORVEL_MEMORY", "123456", true}, Case{"KORVEL_MEMORY", "0", false},
                    Case{"KORVEL_MEMORY", "12G", false}, Case{"KORVEL_MEMORY", "99999M", false},
                    Case{"KORVEL_SCALE", "3", true}, Case{"KORVEL_SCALE", "0", false},
                    Case{"KORVEL_FULLSCREEN", "1", true},
                    Case{"KORVEL_TRACE", "/tmp/ports.txt", true},
                    Case{"KORVEL_TRACE", "ports.txt", true}, Case{"KORVEL_TRACE", "", false},
                    Case{"KORVEL_TRACE", "/no/such/directory/ports.txt", false},
                    Case{"KORVEL_TRACE", "/tmp", false}, Case{"KORVEL_TRACE", "/tmp/", false}),
    [](const testing::TestParamInfo<Case>& info) {
        return std::string(info.param.name + 7) + "_" + std::to_string(info.index);
    });

TEST(Settings, ABadValueStopsTheMachineWithOneLineAndStatusTwo) {
    auto r = test::run_in_child([] { pc::Machine::get(); }, {{"KORVEL_TIME", "sometimes"}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "korvel: KORVEL_TIME=\"sometimes\" is not valid: expected real or virtual\n");
    EXPECT_EQ(r.out, "");
}

TEST(Settings, AnUnwritableTraceStopsTheMachineWithOneLineAndStatusTwo) {
    auto r = test::run_in_child([] { pc::Machine::get(); },
                                {{"KORVEL_TRACE", "/no/such/directory/ports.txt"}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "korvel: KORVEL_TRACE=\"/no/such/directory/ports.txt\" is not valid: "
                     "expected a file path whose directory exists and is writable\n");
}

TEST(Settings, ScriptedInputIsKeptInFrameOrder) {
    setenv("KORVEL_INPUT", "9:key 01; 2:mouse -4 7 2; 2:key 1E", 1);
    pc::Settings s = pc::settings_from_environment();
    ASSERT_EQ(s.input.size(), 3u);
    EXPECT_EQ(s.input[0].frame, 2u);
    EXPECT_EQ(s.input[0].kind, pc::ScriptedEvent::Kind::mouse);
    EXPECT_EQ(s.input[0].dx, -4);
    EXPECT_EQ(s.input[0].dy, 7);
    EXPECT_EQ(s.input[0].buttons, 2);
    EXPECT_EQ(s.input[1].scan_code, 0x1E);
    EXPECT_EQ(s.input[2].frame, 9u);
}

TEST(Settings, CaptureFramesSelectListedFramesOnly) {
    setenv("KORVEL_CAPTURE_FRAMES", "1-3,7", 1);
    pc::Settings s = pc::settings_from_environment();
    std::vector<uint32_t> taken;
    for (uint32_t f = 1; f <= 9; ++f)
        if (s.captures(f)) taken.push_back(f);
    EXPECT_EQ(taken, (std::vector<uint32_t>{1, 2, 3, 7}));
}

} // namespace
