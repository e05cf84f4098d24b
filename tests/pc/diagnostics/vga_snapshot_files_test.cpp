// KORVEL_INSPECT: the snapshot files of a frame, checked against what the
// program did to the machine, worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "harness/child_process.h"
#include "platform/vga.h"
#include "tests/support/file_contents.h"
#include "tests/support/frame_watch.h"
#include "tests/support/machine.h"
#include "tests/support/png_file.h"
#include "tests/support/real_mode.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unchained_mode.h"

namespace {

using namespace pc::vga;

// A program of the time in 320 x 240: a pixel on page 0 and one on page 1,
// page 1 shown for a frame and then page 0 again, with a few register writes
// in the frame before. Prints the number of that frame, and leaves the
// planes at its retrace start in planes.bin.
void flip_pages(const std::string& dir) {
    test::set_unchained_320x240();
    test::set_dac_entry(5, 63, 0, 21);
    test::put_unchained_pixel(0, 6, 3, 5);
    test::put_unchained_pixel(test::unchained_page_bytes, 1, 2, 5);
    test::wait_for_retrace();
    test::set_start_address(uint16_t(test::unchained_page_bytes));
    test::wait_for_retrace();

    // The frame inspected: its port writes are these.
    for (uint8_t planes : {0x01, 0x0F, 0x05})
        test::write_indexed(port::seq_index, seq::map_mask, planes);
    test::machine().in8(port::input_status_1); // the attribute flip-flop to the index
    test::machine().out8(port::attribute, attr::mode_control | 0x20);
    test::machine().out8(port::attribute, 0x41);
    test::set_start_address(0);
    const uint32_t inspected = test::machine().frame_number() + 1;
    test::FrameWatch watch(test::machine(), [dir, inspected](const pc::Machine& m) {
        if (m.frame_number() != inspected) return;
        std::ofstream out(dir + "/planes.bin", std::ios::binary);
        for (int p = 0; p < 4; ++p)
            out.write(reinterpret_cast<const char*>(test::machine().vga().plane(p)), 0x10000);
    });
    test::wait_for_retrace();
    test::wait_for_retrace();
    std::printf("%u\n", inspected);
    test::set_bios_mode(0x03);
}

struct Inspected {
    harness::ChildResult run;
    uint32_t frame = 0;
    std::string json, next_json;
};

Inspected inspect(const test::TempDir& dir) {
    Inspected i;
    i.run =
        harness::run_in_child([&] { flip_pages(dir.path()); },
                              {{"KORVEL_INSPECT", dir.path()}, {"KORVEL_CAPTURE_FRAMES", "1-100"}});
    i.frame = uint32_t(std::strtoul(i.run.out.c_str(), nullptr, 10));
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06u.json", i.frame);
    i.json = test::read_text(dir.file(name));
    std::snprintf(name, sizeof name, "frame_%06u.json", i.frame + 1);
    i.next_json = test::read_text(dir.file(name));
    return i;
}

// The integer after `"key":` in `json`, from `from` on.
int64_t number_after(const std::string& json, const std::string& key, size_t from = 0) {
    size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos) return -1;
    return std::strtoll(json.c_str() + at + key.size() + 3, nullptr, 10);
}

TEST(InspectFiles, TheSnapshotOfAFrameHoldsTheRegistersAndTheirMeaning) {
    test::TempDir dir;
    Inspected i = inspect(dir);
    ASSERT_EQ(i.run.status, 0) << i.run.err;
    ASSERT_GT(i.frame, 2u);
    ASSERT_FALSE(i.json.empty());

    // Worked out from the registers set_unchained_320x240 programs.
    const struct {
        const char* what;
        const char* text;
    } expected[] = {
        {"the beam at the retrace start", "\"beam_line\":490,\"in_retrace\":true"},
        {"25 MHz clock, colour addresses, negative syncs",
         "\"misc_output\":{\"value\":227,\"clock_select\":0,\"colour_io\":true,"
         "\"hsync_negative\":true,\"vsync_negative\":true}"},
        {"the last map mask written, unchained", "\"map_mask\":5,\"chain4\":false"},
        {"the CRTC decoded",
         "\"decoded\":{\"dot_clock_hz\":25175000,\"character_width\":8,\"dots_per_line\":800,"
         "\"display_clocks\":80,\"total_lines\":527,\"display_lines\":480,\"retrace_start\":490,"
         "\"retrace_end\":492,\"double_scan\":false,\"lines_per_row\":2,\"address_step\":1,"
         "\"row_pitch\":80,\"start_address\":0}"},
        {"the offset register", "\"offset\":40"},
        // 25.175 MHz / 800 dots; / 527 lines; 800 x 527 / 25.175 MHz.
        {"the timing",
         "\"timing\":{\"line_rate_hz\":31468.750,\"refresh_hz\":59.713,"
         "\"frame_period_ps\":16746772591,\"visible_width\":320,\"visible_height\":240,"
         "\"colour256\":true}"},
        {"page 0 shown again, page 1 the one shown before",
         "\"pages\":{\"latched_start\":0,\"page_bytes\":19200,\"count\":3,\"displayed\":0,"
         "\"drawn\":1}"},
        {"planes as pictures 80 bytes wide", "\"planes\":{\"row_bytes\":80,\"rows\":820}"},
        // The default palette's first colours, then the one loaded.
        {"DAC entry 5", "\"dac\":[[0,0,0],[0,0,42],[0,42,0],[0,42,42],[42,0,0],[63,0,21],"},
        {"the attribute mode control written through the flip-flop",
         "{\"port\":960,\"port_name\":\"attribute\",\"register\":16,\"register_name\":"
         "\"mode_control\",\"count\":2,\"last_value\":65}"},
        {"three Map Mask selections",
         "{\"port\":964,\"port_name\":\"seq_index\",\"register\":2,\"register_name\":\"map_mask\","
         "\"count\":3,\"last_value\":2}"},
        {"three Map Mask values",
         "{\"port\":965,\"port_name\":\"seq_data\",\"register\":2,\"register_name\":\"map_mask\","
         "\"count\":3,\"last_value\":5}"},
        {"the start address, low byte last",
         "{\"port\":981,\"port_name\":\"crtc_data\",\"register\":13,\"register_name\":"
         "\"start_address_low\",\"count\":1,\"last_value\":0}]"},
        {"the last write of the frame last in the log",
         "\"register_name\":\"start_address_low\",\"value\":0}]}}"},
    };
    for (const auto& e : expected)
        EXPECT_NE(i.json.find(e.text), std::string::npos) << e.what << ": " << e.text << "\n"
                                                          << i.json;

    const size_t writes = i.json.find("\"port_writes\":");
    EXPECT_EQ(number_after(i.json, "frame", writes), int64_t(i.frame) - 1);
    EXPECT_EQ(number_after(i.json, "writes", writes), 12); // 3 x 2 + 2 + 2 x 2
    EXPECT_EQ(number_after(i.json, "frame"), int64_t(i.frame));
    // One frame later, one frame period later (to the picosecond rounding of
    // the line times), with nothing written in between.
    const int64_t period = number_after(i.next_json, "time_ps") - number_after(i.json, "time_ps");
    EXPECT_GE(period, 16746772591);
    EXPECT_LE(period, 16746772592);
    const size_t next_writes = i.next_json.find("\"port_writes\":");
    EXPECT_EQ(number_after(i.next_json, "writes", next_writes), 0);
}

TEST(InspectFiles, ThePlanePicturesAreThePlanesThroughTheDac) {
    test::TempDir dir;
    Inspected i = inspect(dir);
    ASSERT_EQ(i.run.status, 0) << i.run.err;
    const std::string planes = test::read_text(dir.file("planes.bin"));
    ASSERT_EQ(planes.size(), 4u * 0x10000);
    for (int p = 0; p < 4; ++p) {
        char name[40];
        std::snprintf(name, sizeof name, "frame_%06u_plane%d.png", i.frame, p);
        test::PngFile png = test::read_png(dir.file(name));
        ASSERT_TRUE(png.ok) << name << ": " << png.error;
        EXPECT_EQ(png.width, 80u);
        EXPECT_EQ(png.height, 820u);
        EXPECT_EQ(png.colour_type, 3);
        EXPECT_FALSE(png.has_phys);
        ASSERT_EQ(png.palette.size(), 256u);
        EXPECT_EQ(png.palette[5], (std::array<uint8_t, 3>{255, 0, 85}));
        ASSERT_EQ(png.pixels.size(), 80u * 820u);
        EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.begin() + 0x10000,
                               planes.begin() + p * 0x10000,
                               [](uint8_t a, char b) { return a == uint8_t(b); }))
            << "plane " << p;
        EXPECT_TRUE(std::all_of(png.pixels.begin() + 0x10000, png.pixels.end(),
                                [](uint8_t v) { return v == 0; }));
    }
    // The two pixels where the layout puts them: (6, 3) of page 0 in plane 2,
    // (1, 2) of page 1 in plane 1.
    auto plane_png = [&](int p) {
        char name[40];
        std::snprintf(name, sizeof name, "frame_%06u_plane%d.png", i.frame, p);
        return test::read_png(dir.file(name));
    };
    EXPECT_EQ(plane_png(2).at(1, 3), 5);
    EXPECT_EQ(plane_png(1).at(0, 240 + 2), 5);
    // Nothing half-written is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
            << entry.path();
}

} // namespace
