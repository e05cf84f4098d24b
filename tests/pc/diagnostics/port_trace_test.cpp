// The trace file as a person reads it: the frames and accesses asked for, a
// run of DAC data bytes as one line, and a summary of every frame's writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/diagnostics/port_trace.h"
#include "tests/support/temp_dir.h"

namespace {

using Kind = pc::PortAccess::Kind;

// Three frames of a program's accesses: a flip and a palette entry, a map
// mask and a wait, the low byte of the next flip.
const std::vector<pc::PortAccess> accesses = {
    {Kind::out, 16, 0x3D4, 0x4B0C, 1, 10, 1'000'000, "crtc.start_address_high=4B"},
    {Kind::out, 8, 0x3C8, 0x00, 1, 10, 1'000'000, "dac.write_index=0"},
    {Kind::out, 8, 0x3C9, 0x01, 1, 10, 1'000'000, "dac[0].red=01"},
    {Kind::out, 8, 0x3C9, 0x02, 1, 10, 1'000'000, "dac[0].green=02"},
    {Kind::out, 8, 0x3C9, 0x03, 1, 10, 1'000'000, "dac[0].blue=03"},
    {Kind::call, 0, 0, 0, 1, 10, 1'000'000, "int 10 ax=0013"},
    {Kind::out, 16, 0x3C4, 0x0F02, 2, 20, 2'000'000, "seq.map_mask=0F"},
    {Kind::in, 8, 0x3DA, 0x09, 2, 490, 3'000'000, "input_status_1->09"},
    {Kind::out, 8, 0x3C9, 0x3F, 2, 491, 3'000'000, "dac[1].red=3F"},
    {Kind::out, 16, 0x3D4, 0x000D, 3, 30, 4'000'000, "crtc.start_address_low=00"},
};

struct TraceCase {
    const char* name;
    std::vector<pc::FrameRange> frames;
    std::vector<std::string> filter;
    size_t line_limit;
    std::string expected;
};

const std::string header = "# korvel port trace: frame line time_us access port value register\n";
const std::string frame_1_summary = "# frame 1: 5 writes: crtc.start_address_high 1, dac 3, "
                                    "dac.write_index 1; start address 4Bxx; dac[00..00] written\n";
const std::string frame_2_summary =
    "# frame 2: 2 writes: dac 1, seq.map_mask 1; dac[01..01] written\n";
const std::string frame_3_summary =
    "# frame 3: 1 writes: crtc.start_address_low 1; start address xx00\n";

void PrintTo(const TraceCase& c, std::ostream* os) {
    *os << c.name;
}

class TraceFile : public testing::TestWithParam<TraceCase> {};

TEST_P(TraceFile, HoldsWhatWasAskedForAndSummarisesEachFrame) {
    const TraceCase& c = GetParam();
    test::TempDir dir;
    pc::PortTrace trace;
    std::string error;
    ASSERT_TRUE(trace.write_to(dir.file("t.txt"), error, {c.frames, c.filter, c.line_limit}))
        << error;
    for (const pc::PortAccess& a : accesses) trace.add(a);
    ASSERT_EQ(trace.finish(), "");
    std::ifstream in(dir.file("t.txt"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), header + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceFile,
    testing::Values(
        TraceCase{"Everything",
                  {},
                  {},
                  100,
                  "1 10 1.000 out16 03D4 4B0C crtc.start_address_high=4B\n"
                  "1 10 1.000 out8 03C8 00 dac.write_index=0\n"
                  "1 10 1.000 out8 03C9 01 dac[0].red=01 .. dac[0].blue=03 (3 bytes)\n"
                  "1 10 1.000 call int 10 ax=0013\n" +
                      frame_1_summary +
                      "2 20 2.000 out16 03C4 0F02 seq.map_mask=0F (planes 0-3)\n"
                      "2 490 3.000 in8 03DA 09 input_status_1->09\n"
                      "2 491 3.000 out8 03C9 3F dac[1].red=3F\n" +
                      frame_2_summary + "3 30 4.000 out16 03D4 000D crtc.start_address_low=00\n" +
                      frame_3_summary},
        TraceCase{"Frames",
                  {{2, 2}},
                  {},
                  100,
                  "2 20 2.000 out16 03C4 0F02 seq.map_mask=0F (planes 0-3)\n"
                  "2 490 3.000 in8 03DA 09 input_status_1->09\n"
                  "2 491 3.000 out8 03C9 3F dac[1].red=3F\n" +
                      frame_2_summary},
        // The summaries count every write, the filter or not.
        TraceCase{"Filter",
                  {},
                  {"crtc.start_address", "03C9"},
                  100,
                  "1 10 1.000 out16 03D4 4B0C crtc.start_address_high=4B\n"
                  "1 10 1.000 out8 03C9 01 dac[0].red=01 .. dac[0].blue=03 (3 bytes)\n" +
                      frame_1_summary + "2 491 3.000 out8 03C9 3F dac[1].red=3F\n" +
                      frame_2_summary + "3 30 4.000 out16 03D4 000D crtc.start_address_low=00\n" +
                      frame_3_summary},
        TraceCase{"CallsAndFrames",
                  {{1, 1}, {3, 3}},
                  {"call"},
                  100,
                  "1 10 1.000 call int 10 ax=0013\n" + frame_1_summary + frame_3_summary},
        TraceCase{"LineLimit",
                  {},
                  {},
                  4,
                  "1 10 1.000 out16 03D4 4B0C crtc.start_address_high=4B\n"
                  "1 10 1.000 out8 03C8 00 dac.write_index=0\n"
                  "1 10 1.000 out8 03C9 01 dac[0].red=01 .. dac[0].blue=03 (3 bytes)\n"
                  "1 10 1.000 call int 10 ax=0013\n"
                  "# cut here at frame 1 line 0: the trace's line limit\n"}),
    [](const testing::TestParamInfo<TraceCase>& info) { return std::string(info.param.name); });

// A register's value by its fields, with the inspector's names: a bit by
// name when set, a field of bits by its number in hex, the planes as a set.
struct FieldsCase {
    pc::vga::RegisterFile file;
    unsigned index;
    uint8_t value;
    const char* text;
};

TEST(TraceFields, AreTheInspectorsNamesOfTheBitsSet) {
    using pc::vga::RegisterFile;
    namespace vga = pc::vga;
    for (const FieldsCase& c : {
             FieldsCase{RegisterFile::sequencer, vga::seq::map_mask, 0x0F, "(planes 0-3)"},
             FieldsCase{RegisterFile::sequencer, vga::seq::map_mask, 0x05, "(planes 0,2)"},
             FieldsCase{RegisterFile::sequencer, vga::seq::map_mask, 0x0E, "(planes 1-3)"},
             FieldsCase{RegisterFile::sequencer, vga::seq::map_mask, 0x08, "(planes 3)"},
             FieldsCase{RegisterFile::sequencer, vga::seq::map_mask, 0x00, "(planes none)"},
             FieldsCase{RegisterFile::sequencer, vga::seq::memory_mode, 0x06,
                        "(extended_memory odd_even_off)"},
             FieldsCase{RegisterFile::sequencer, vga::seq::memory_mode, 0x0E,
                        "(extended_memory odd_even_off chain4)"},
             FieldsCase{RegisterFile::graphics, vga::gc::data_rotate, 0x1B,
                        "(rotate_count=3 logical_operation=3)"},
             FieldsCase{RegisterFile::graphics, vga::gc::read_map_select, 0x02, "(plane=2)"},
             FieldsCase{RegisterFile::crtc, vga::crtc::vertical_retrace_end, 0x8E,
                        "(retrace_end=E protect_0_7)"},
             FieldsCase{RegisterFile::crtc, vga::crtc::maximum_scan_line, 0x41,
                        "(scan_lines_less_one=1 line_compare_bit9)"},
             FieldsCase{RegisterFile::crtc, vga::crtc::underline_location, 0x40,
                        "(underline_line=0 doubleword_mode)"},
             FieldsCase{RegisterFile::attribute, vga::attr::colour_plane_enable, 0x1F,
                        "(planes 0-3 video_status_select=1)"},
             FieldsCase{RegisterFile::misc_output, 0, 0xE7,
                        "(colour_io ram_enable clock_select=1 odd_even_page hsync_negative "
                        "vsync_negative)"},
             // One number: its value says it all.
             FieldsCase{RegisterFile::crtc, vga::crtc::offset, 0x28, ""},
             FieldsCase{RegisterFile::graphics, vga::gc::bit_mask, 0xFF, ""},
             FieldsCase{RegisterFile::crtc, vga::crtc::end_vertical_blanking, 0x06, ""},
         }) {
        EXPECT_EQ(pc::register_fields_text(c.file, c.index, c.value), c.text)
            << int(c.file) << " " << c.index << " " << int(c.value);
    }
}

// The fields follow the access on its line, still after the name and value
// a grep looks for; an index chosen, a DAC byte and a port have none.
TEST(TraceFields, FollowARegistersAccessOnItsLine) {
    for (const auto& [a, line] : std::vector<std::pair<pc::PortAccess, const char*>>{
             {{Kind::out, 16, 0x3C4, 0x0F02, 2, 20, 2'000'000, "seq.map_mask=0F"},
              "2 20 2.000 out16 03C4 0F02 seq.map_mask=0F (planes 0-3)"},
             {{Kind::in, 8, 0x3D5, 0x8E, 0, 0, 0, "crtc.vertical_retrace_end->8E"},
              "0 0 0.000 in8 03D5 8E crtc.vertical_retrace_end->8E (retrace_end=E protect_0_7)"},
             {{Kind::out, 8, 0x3C2, 0xE3, 0, 0, 0, "misc_output=E3"},
              "0 0 0.000 out8 03C2 E3 misc_output=E3 (colour_io ram_enable clock_select=0 "
              "odd_even_page hsync_negative vsync_negative)"},
             {{Kind::out, 8, 0x3C0, 0x10, 0, 0, 0, "attr.mode_control=41"},
              "0 0 0.000 out8 03C0 10 attr.mode_control=41 (graphics_mode pixel_width_8)"},
             {{Kind::out, 8, 0x3D4, 0x13, 0, 0, 0, "crtc.index=offset"},
              "0 0 0.000 out8 03D4 13 crtc.index=offset"},
             {{Kind::out, 8, 0x3C8, 0x00, 0, 0, 0, "dac.write_index=0"},
              "0 0 0.000 out8 03C8 00 dac.write_index=0"},
             {{Kind::out, 8, 0x3C9, 0x3F, 0, 0, 0, "dac[0].red=3F"},
              "0 0 0.000 out8 03C9 3F dac[0].red=3F"},
             {{Kind::in, 8, 0x3C2, 0x10, 0, 0, 0, "input_status_0->10"},
              "0 0 0.000 in8 03C2 10 input_status_0->10"},
             {{Kind::out, 16, 0x3C8, 0x0107, 0, 0, 0, "dac.write_index=7 dac[7].red=01"},
              "0 0 0.000 out16 03C8 0107 dac.write_index=7 dac[7].red=01"},
             {{Kind::call, 0, 0, 0, 1, 490, 0, "int 21 ax=2C00 -> cx=0C00 dx=0001"},
              "1 490 0.000 call int 21 ax=2C00 -> cx=0C00 dx=0001"},
         })
        EXPECT_EQ(pc::trace_line(a), line);
}

} // namespace
