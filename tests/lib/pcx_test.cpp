#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "pc/machine/machine.h"
#include "tests/support/fatal_error.h"
#include "tests/support/frame_watch.h"
#include "tests/support/graphics.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"
#include "tools/pcx_writer.h"
#include <korvel/korvel.h>

namespace {

using Bytes = std::vector<uint8_t>;
using pcx_writer::Header;

// Lets a file be written as header + data + palette. The left side is a copy, so appending to it
// leaves the caller's vector as it was.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A header for the window, with the row length the format stores for it:
// the width rounded up to even, in 16 bits as the header keeps it.
Header window(uint16_t xmin, uint16_t ymin, uint16_t xmax, uint16_t ymax) {
    Header h;
    h.xmin = xmin;
    h.ymin = ymin;
    h.xmax = xmax;
    h.ymax = ymax;
    const uint16_t width = uint16_t(xmax - xmin + 1);
    h.bytes_per_line = uint16_t(width + (width & 1));
    return h;
}

Bytes coded(const Bytes& raw) {
    Bytes out;
    pcx_writer::append_run_length(out, raw.data(), raw.size());
    return out;
}

pcx_writer::Palette ramp_palette() {
    pcx_writer::Palette p{};
    // Neighbouring bytes differ by 7, modulo 256, so a palette read one byte off still shows after
    // the loader has dropped the two low bits. The last entry is 767 * 7 + 3 = 5372, which is 252
    // in a byte and 63 after scaling.
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 7 + 3);
    return p;
}

Bytes palette_block() {
    return pcx_writer::palette_block(ramp_palette());
}

// A small, complete picture file: 4 x 2 pixels, palette behind the marker.
Bytes small_picture(Header h = window(0, 0, 3, 1)) {
    return pcx_writer::header_bytes(h) + Bytes{1, 2, 3, 4, 5, 6, 7, 8} + palette_block();
}

const std::string banner = "\nROZARODID run-time error:\n";

void expect_fatal(const harness::ChildResult& r, const std::string& message) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner + message + "\n");
    EXPECT_EQ(r.err, test::fatal_line(message));
}

// Runs body on a machine of its own, in a child process, as a program would.
harness::ChildResult in_child(const std::function<void()>& body,
                              const harness::Environment& env = {}) {
    return harness::run_in_child(
        [&] {
            test::start_generic_graphics();
            body();
            shutdown();
        },
        env);
}

class PcxTest : public testing::Test {
  protected:
    void TearDown() override {
        if (pc::running_machine()) shutdown();
    }
    test::TempDir dir;
};

// --- picture size and pixels ---------------------------------------------

struct WindowCase {
    const char* name;
    uint16_t xmin, ymin, xmax, ymax;
    // Expected size of the bitmap, with the width already rounded up to even. It can reach 65536,
    // which would not fit the 16-bit type of the corners.
    int32_t width, height;
};

// Googletest finds this by argument lookup and prints the case name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxWindow : public PcxTest, public testing::WithParamInterface<WindowCase> {};

// The file holds exactly the pixel data the size asks for and the palette
// right after it: a decoder that read one byte too many would take the marker
// for a pixel and find the data running into it.
TEST_P(PcxWindow, GivesTheSizeAndFillsRowAfterRow) {
    const WindowCase& c = GetParam();
    size_t count = size_t(c.width) * size_t(c.height);
    Bytes raw(count);
    for (size_t i = 0; i < count; ++i) raw[i] = uint8_t((i / 3) * 29);
    std::string path =
        dir.write("w.pcx", pcx_writer::header_bytes(window(c.xmin, c.ymin, c.xmax, c.ymax)) +
                               coded(raw) + palette_block());
    test::start_generic_graphics();
    Bitmap* b = gfx.load_pcx(path.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, c.width);
    EXPECT_EQ(b->height, c.height);
    if (count > 0)
        EXPECT_EQ(Bytes(b->pixels, b->pixels + count), raw);
    else
        EXPECT_EQ(b->pixels, nullptr);
    if (c.height > 0) {
        EXPECT_EQ(b->row_offsets[c.height - 1], (c.height - 1) * c.width);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcxWindow,
    testing::Values(WindowCase{"even", 0, 0, 319, 199, 320, 200},
                    WindowCase{"odd_gets_the_pad_column", 0, 0, 318, 199, 320, 200},
                    WindowCase{"position_not_kept", 10, 20, 12, 21, 4, 2},
                    WindowCase{"one_pixel", 7, 7, 7, 7, 2, 1},
                    // The extent is taken in 16 bits: an inverted window wraps.
                    WindowCase{"inverted_wraps_to_empty", 5, 5, 4, 4, 0, 0},
                    WindowCase{"no_rows", 0, 8, 1, 7, 2, 0},
                    WindowCase{"full_range_wraps_to_no_columns", 0, 0, 65535, 0, 0, 1},
                    // The widest row a header can state (65535 is refused:
                    // its rows of 65536 bytes do not fit the 16-bit field).
                    WindowCase{"widest", 0, 0, 65533, 0, 65534, 1}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST_F(PcxTest, OddWidthKeepsThePadByteInTheLastColumn) {
    pcx_writer::Picture pic;
    pic.width = 319;
    pic.height = 3;
    // Pixel values stay below 200, so 0xEE (238) in the last column can only have come from the
    // pad byte.
    pic.pad = 0xEE;
    for (int i = 0; i < 319 * 3; ++i) pic.pixels.push_back(uint8_t(i % 200));
    std::string path = dir.write("odd.pcx", pcx_writer::encode(pic));
    test::start_generic_graphics();
    Bitmap* b = gfx.load_pcx(path.c_str());
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->width, 320);
    ASSERT_EQ(b->height, 3);
    for (int y = 0; y < 3; ++y) {
        // The two buffers have different row lengths: 320 in the bitmap, 319 in the source
        // picture.
        for (int x = 0; x < 319; ++x) ASSERT_EQ(b->pixels[y * 320 + x], pic.pixels[y * 319 + x]);
        EXPECT_EQ(b->pixels[y * 320 + 319], 0xEE) << "row " << y;
    }
}

// --- run-length decoding -------------------------------------------------

struct RunCase {
    const char* name;
    // The widths in the table are even, so no pad column is added and the expected pixels are
    // exactly width * height bytes.
    uint16_t width, height; // window size
    Bytes data;             // the whole of the file after the header
    Bytes pixels;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxRuns : public PcxTest, public testing::WithParamInterface<RunCase> {};

TEST_P(PcxRuns, DecodeIntoThePixels) {
    const RunCase& c = GetParam();
    std::string path = dir.write(
        "runs.pcx",
        pcx_writer::header_bytes(window(0, 0, uint16_t(c.width - 1), uint16_t(c.height - 1))) +
            c.data + palette_block());
    test::start_generic_graphics();
    Bitmap* b = gfx.load_pcx(path.c_str());
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(size_t(b->width) * size_t(b->height), c.pixels.size());
    EXPECT_EQ(Bytes(b->pixels, b->pixels + c.pixels.size()), c.pixels);
}

Bytes repeat(size_t n, uint8_t v) {
    return Bytes(n, v);
}

// A byte with both top bits set is a run: its low six bits are the count and the next byte is the
// value. 0xC5 0x07 is five sevens, 0xFF the longest run at 63, and 0xC0 a run of none that still
// uses up its value byte. A pixel of 0xC0 or more therefore has to be written as a run of one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PcxRuns,
    testing::Values(
        RunCase{"run_of_five", 8, 1, {0xC5, 0x07, 1, 2, 3}, {7, 7, 7, 7, 7, 1, 2, 3}},
        RunCase{"run_of_none_takes_its_value", 4, 1, {0xC0, 0x55, 1, 2, 3, 4}, {1, 2, 3, 4}},
        RunCase{"literal_below_the_run_mark", 2, 1, {0xBF, 0x00}, {0xBF, 0x00}},
        RunCase{"value_with_top_bits_set", 2, 1, {0xC1, 0xC0, 0xC1, 0xFF}, {0xC0, 0xFF}},
        RunCase{"longest_run", 64, 1, {0xFF, 0x02, 0x09}, repeat(63, 2) + Bytes{9}},
        // Runs are not confined to rows.
        RunCase{"run_across_rows", 2, 2, {0xC3, 0x04, 0x05}, {4, 4, 4, 5}},
        // A last run longer than the space left is cut, and the palette may
        // follow right after it.
        RunCase{"run_past_the_end", 4, 1, {0x01, 0xC5, 0x09}, {1, 9, 9, 9}},
        // Whatever lies between the last needed byte and the palette is never
        // looked at.
        RunCase{"rest_ignored", 2, 1, {0x01, 0x02, 0xC5}, {1, 2}}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// --- files that are not accepted ------------------------------------------

struct RejectCase {
    const char* name;
    uint8_t manufacturer, encoding;
};

void PrintTo(const RejectCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxRejected : public PcxTest, public testing::WithParamInterface<RejectCase> {};

TEST_P(PcxRejected, InfoSaysNoLoadGivesNullPaletteStops) {
    Header h = window(0, 0, 3, 1);
    h.manufacturer = GetParam().manufacturer;
    h.encoding = GetParam().encoding;
    std::string path = dir.write("no.pcx", small_picture(h));

    test::start_generic_graphics();
    // An arbitrary mark that shows whether pcx_info writes through the pointer.
    uint8_t planes = 0x5A;
    EXPECT_EQ(gfx.pcx_info(path.c_str(), &planes), 0);
    EXPECT_EQ(planes, 0x5A) << "nothing is stored for a file that is not accepted";
    EXPECT_EQ(gfx.load_pcx(path.c_str()), nullptr);
    EXPECT_EQ(mem_list, nullptr) << "no bitmap is made for it";

    // Unlike the other two operations, reading the palette ends the program on such a file, so it
    // needs a child process.
    expect_fatal(in_child([&] {
                     uint8_t palette[768];
                     gfx.read_pcx_palette(path.c_str(), palette);
                 }),
                 "File is not valid PCX file.");
}

// A file is accepted with manufacturer 0x0A and encoding 1. The first three rows break one of the
// two at a time, which shows that both are checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, PcxRejected,
    testing::Values(RejectCase{"manufacturer", 0x0B, 1}, RejectCase{"encoding_0", 0x0A, 0},
                    RejectCase{"encoding_2", 0x0A, 2}, RejectCase{"both", 0x00, 0x00}),
    [](const testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

// --- damaged pictures -----------------------------------------------------

// Files that are PCX (pcx_info says so, with the plane count) but not a
// one-plane, 8-bit picture with its palette behind the pixels. Each would
// load as garbage; load_pcx refuses it and leaves nothing allocated, and
// read_pcx_palette stops with the file error, unless the palette itself is
// whole (it does not decode the pixels).
struct DamagedCase {
    const char* name;
    std::function<Bytes()> file;
    bool palette_refused = true;
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes with_header(void (*change)(Header&)) {
    Header h = window(0, 0, 3, 1);
    change(h);
    return small_picture(h);
}

// A 40 x 30 picture as the writer makes it, 5500 bytes or so.
Bytes rings() {
    pcx_writer::Picture pic;
    pic.width = 40;
    pic.height = 30;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) pic.pixels.push_back(uint8_t((x * x + y * y) / 9 % 7 * 37));
    pic.palette = ramp_palette();
    return pcx_writer::encode(pic);
}

Bytes cut(Bytes b, size_t length) {
    b.resize(length);
    return b;
}

class PcxDamaged : public PcxTest, public testing::WithParamInterface<DamagedCase> {};

TEST_P(PcxDamaged, IsPcxButIsRefused) {
    const DamagedCase& c = GetParam();
    const Bytes file = c.file();
    std::string path = dir.write("damaged.pcx", file);
    test::start_generic_graphics();
    uint8_t planes = 0x5A;
    EXPECT_EQ(gfx.pcx_info(path.c_str(), &planes), 1);
    EXPECT_EQ(planes, file[65]);
    EXPECT_EQ(gfx.load_pcx(path.c_str()), nullptr);
    EXPECT_EQ(mem_list, nullptr) << "a bitmap was left behind";
    EXPECT_EQ(test::machine().heap().in_use(), 0u);
    auto r = in_child([&] {
        uint8_t palette[768];
        gfx.read_pcx_palette(path.c_str(), palette);
    });
    if (c.palette_refused)
        expect_fatal(r, "File is not valid PCX file.");
    else
        EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcxDamaged,
    testing::Values(
        DamagedCase{"no_bits_per_pixel",
                    [] { return with_header([](Header& h) { h.bits_per_pixel = 0; }); }},
        DamagedCase{"one_bit", [] { return with_header([](Header& h) { h.bits_per_pixel = 1; }); }},
        DamagedCase{"four_bits",
                    [] { return with_header([](Header& h) { h.bits_per_pixel = 4; }); }},
        DamagedCase{"twenty_four_bits",
                    [] { return with_header([](Header& h) { h.bits_per_pixel = 24; }); }},
        DamagedCase{"no_row_length",
                    [] { return with_header([](Header& h) { h.bytes_per_line = 0; }); }},
        DamagedCase{"rows_longer_than_the_window",
                    [] { return with_header([](Header& h) { h.bytes_per_line = 6; }); }},
        DamagedCase{"rows_shorter_than_the_window",
                    [] { return with_header([](Header& h) { h.bytes_per_line = 2; }); }},
        // An odd row length: the rows are not the ones the decoder cuts.
        DamagedCase{"odd_width_without_its_pad",
                    [] {
                        Header h = window(0, 0, 2, 1);
                        h.bytes_per_line = 3;
                        return pcx_writer::header_bytes(h) + Bytes{1, 2, 3, 4, 5, 6} +
                               palette_block();
                    }},
        // Rows of 65536 bytes cannot be stated in the header's 16 bits.
        DamagedCase{"rows_too_long_to_state",
                    [] {
                        Header h = window(0, 0, 65534, 0);
                        h.bytes_per_line = 65535;
                        return pcx_writer::header_bytes(h) + Bytes(2082, 0xFF) + palette_block();
                    }},
        DamagedCase{"marker_0x0B",
                    [] {
                        Bytes b = small_picture();
                        b[b.size() - 769] = 0x0B;
                        return b;
                    }},
        DamagedCase{"marker_0x00",
                    [] {
                        Bytes b = small_picture();
                        b[b.size() - 769] = 0x00;
                        return b;
                    }},
        DamagedCase{"no_palette",
                    [] {
                        return pcx_writer::header_bytes(window(0, 0, 3, 1)) +
                               Bytes{1, 2, 3, 4, 5, 6, 7, 8};
                    }},
        DamagedCase{"palette_one_byte_short",
                    [] {
                        Bytes b = small_picture();
                        b.pop_back();
                        return b;
                    }},
        // A file too short for a header, a marker and a palette.
        DamagedCase{"header_and_640_bytes", [] { return cut(small_picture(), 768); }},
        DamagedCase{"cut_at_nineteen_twentieths",
                    [] {
                        Bytes b = rings();
                        return cut(b, b.size() * 19 / 20);
                    }},
        // The marker is there, but the pixels it follows are not all there: a
        // header of 4 x 2 with seven bytes of data.
        DamagedCase{"pixels_run_into_the_palette",
                    [] {
                        return pcx_writer::header_bytes(window(0, 0, 3, 1)) +
                               Bytes{1, 2, 3, 4, 5, 6, 7} + palette_block();
                    },
                    false},
        // The same, the last byte a run whose value would be the marker.
        DamagedCase{"a_run_value_in_the_palette",
                    [] {
                        return pcx_writer::header_bytes(window(0, 0, 3, 1)) +
                               Bytes{1, 2, 3, 4, 5, 6, 0xC2} + palette_block();
                    },
                    false}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// What the reader always accepted and a stored picture may rely on: any
// version byte (the palette is known by its marker), and an odd window width
// whose rows carry a pad byte (tested above with its last column).
TEST_F(PcxTest, AnyVersionIsRead) {
    for (uint8_t version : {0, 2, 3, 4, 5, 0x77}) {
        Header h = window(0, 0, 3, 1);
        h.version = version;
        std::string path = dir.write("version.pcx", small_picture(h));
        test::start_generic_graphics();
        Bitmap* b = gfx.load_pcx(path.c_str());
        ASSERT_NE(b, nullptr) << int(version);
        EXPECT_EQ(Bytes(b->pixels, b->pixels + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
        uint8_t palette[768];
        gfx.read_pcx_palette(path.c_str(), palette);
        EXPECT_EQ(palette[5], ramp_palette()[5] >> 2);
    }
}

TEST_F(PcxTest, ThreePlanesPassInfoAndAreRefusedByLoad) {
    for (uint8_t planes : {uint8_t(3), uint8_t(0)}) {
        Header h = window(0, 0, 3, 1);
        h.planes = planes;
        std::string path = dir.write("planes.pcx", small_picture(h));
        test::start_generic_graphics();
        uint8_t got = 0x5A;
        EXPECT_EQ(gfx.pcx_info(path.c_str(), &got), 1);
        EXPECT_EQ(got, planes);
        EXPECT_EQ(gfx.load_pcx(path.c_str()), nullptr) << int(planes) << " planes";
        EXPECT_EQ(mem_list, nullptr);
        // A 256-colour palette belongs to a picture of one plane only.
        expect_fatal(in_child([&] {
                         uint8_t palette[768];
                         gfx.read_pcx_palette(path.c_str(), palette);
                     }),
                     "File is not valid PCX file.");
    }
}

// --- failures that stop the program -----------------------------------------

enum class Op { info, load, palette };

// Results are dropped because the callers expect the operation to end the process.
void run(Op op, const std::string& path) {
    uint8_t planes = 0, palette[768];
    switch (op) {
    case Op::info: gfx.pcx_info(path.c_str(), &planes); break;
    case Op::load: gfx.load_pcx(path.c_str()); break;
    case Op::palette: gfx.read_pcx_palette(path.c_str(), palette); break;
    }
}

TEST_F(PcxTest, MissingFileStopsEveryOperationWithItsFullName) {
    // The long name shows that the message carries the path uncut. Even pcx_info, which returns 0
    // for a foreign file, stops when there is no file at all.
    std::string path = dir.file(std::string(180, 'n') + ".pcx");
    for (Op op : {Op::info, Op::load, Op::palette})
        expect_fatal(in_child([&] { run(op, path); }), "Unable to open file: " + path);
}

struct ShortCase {
    const char* name;
    Bytes file;
    Op op;
    const char* message;
};

void PrintTo(const ShortCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxCutShort : public PcxTest, public testing::WithParamInterface<ShortCase> {};

TEST_P(PcxCutShort, Stops) {
    std::string path = dir.write("short.pcx", GetParam().file);
    expect_fatal(in_child([&] { run(GetParam().op, path); }), GetParam().message);
}

Bytes header_cut(size_t length) {
    Bytes h = pcx_writer::header_bytes(window(0, 0, 3, 3));
    // Also lengthens: beyond the 128 header bytes the file is filled with zeros. The window is 4 x
    // 4, so a full picture would need 16 pixels.
    h.resize(length);
    return h;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcxCutShort,
    testing::Values(
        ShortCase{"empty", {}, Op::info, "Unable to read file."},
        ShortCase{"empty_load", {}, Op::load, "Unable to read file."},
        ShortCase{"empty_palette", {}, Op::palette, "Unable to read file."},
        ShortCase{"before_version", header_cut(1), Op::info, "Unable to read file."},
        ShortCase{"before_encoding", header_cut(2), Op::info, "Unable to read file."},
        ShortCase{"before_plane_count", header_cut(65), Op::info, "Unable to read file."},
        // The rest of the header is read before the file's end is looked at.
        ShortCase{"before_the_row_length", header_cut(67), Op::load, "Unable to read file."},
        ShortCase{"before_the_row_length_palette", header_cut(66), Op::palette,
                  "Unable to read file."},
        // A whole header and no room behind it for the palette.
        ShortCase{"palette_shorter_than_768", header_cut(767), Op::palette,
                  "File is not valid PCX file."}),
    [](const testing::TestParamInfo<ShortCase>& info) { return std::string(info.param.name); });

struct MemoryCase {
    const char* name;
    const char* budget;
    uint16_t xmax, ymax;
};

void PrintTo(const MemoryCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxTooLarge : public PcxTest, public testing::WithParamInterface<MemoryCase> {};

// Data enough for the picture, in runs of 63: the file is whole, the
// picture too large for the heap, and the host never sees the request.
TEST_P(PcxTooLarge, IsMemoryExhausted) {
    const MemoryCase& c = GetParam();
    const uint64_t pixels = (uint64_t(c.xmax) + 1) * (uint64_t(c.ymax) + 1);
    Bytes data;
    for (uint64_t n = 0; n < pixels; n += 63) data.insert(data.end(), {0xFF, 0x11});
    std::string path = dir.write("big.pcx", pcx_writer::header_bytes(window(0, 0, c.xmax, c.ymax)) +
                                                data + palette_block());
    expect_fatal(in_child([&] { run(Op::load, path); }, {{"KORVEL_MEMORY", c.budget}}),
                 "Memory exhausted.");
}

INSTANTIATE_TEST_SUITE_P(Cases, PcxTooLarge,
                         testing::Values(MemoryCase{"over_a_small_budget", "1M", 1999, 1999},
                                         MemoryCase{"over_the_default_budget", "64M", 8191, 8191}),
                         [](const testing::TestParamInfo<MemoryCase>& info) {
                             return std::string(info.param.name);
                         });

// A header that asks for more pixels than its data could hold (two bytes
// store at most 63) is a damaged file: refused before the heap is asked for a
// bitmap of its size, however large the budget.
TEST_F(PcxTest, AHeaderLargerThanItsDataIsRefusedBeforeAnyAllocation) {
    for (auto [xmax, ymax] : {std::pair<uint16_t, uint16_t>{65533, 65534}, {1999, 1999}}) {
        std::string path = dir.write("big.pcx", pcx_writer::header_bytes(window(0, 0, xmax, ymax)) +
                                                    Bytes(100, 0xFF) + palette_block());
        auto r = in_child(
            [&] {
                pc::Machine& m = test::machine();
                const size_t mark = m.journal().entries().size();
                std::printf("%s\n", gfx.load_pcx(path.c_str()) ? "loaded" : "refused");
                const auto& j = m.journal().entries();
                for (size_t i = mark; i < j.size(); ++i)
                    if (j[i].rfind("heap alloc", 0) == 0) std::printf("%s\n", j[i].c_str());
            },
            {{"KORVEL_MEMORY", "4096M"}});
        EXPECT_EQ(r.out, "refused\n") << xmax << " x " << ymax;
        EXPECT_EQ(r.status, 0);
    }
}

// --- the palette ----------------------------------------------------------

TEST_F(PcxTest, PaletteIsTheLast768BytesScaledToSixBits) {
    pcx_writer::Palette p = ramp_palette();
    const uint8_t edges[] = {0, 3, 4, 252, 255};
    std::copy(std::begin(edges), std::end(edges), p.begin());
    Bytes block = pcx_writer::palette_block(p);
    std::string path = dir.write("pal.pcx", pcx_writer::header_bytes(window(0, 0, 3, 1)) +
                                                Bytes{1, 2, 3, 4, 5, 6, 7, 8} + block);
    test::start_generic_graphics();
    uint8_t palette[768];
    gfx.read_pcx_palette(path.c_str(), palette);
    EXPECT_EQ(Bytes(palette, palette + 5), (Bytes{0, 0, 1, 63, 63}));
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(palette[i], p[i] >> 2) << i;
}

// The palette is the file's last 768 bytes, whatever lies before the marker.
TEST_F(PcxTest, ThePaletteIsFoundFromTheEndPastAnyBytesAfterThePixels) {
    std::string path = dir.write("slack.pcx", pcx_writer::header_bytes(window(0, 0, 3, 1)) +
                                                  Bytes{1, 2, 3, 4, 5, 6, 7, 8} + Bytes(300, 0x0C) +
                                                  palette_block());
    test::start_generic_graphics();
    uint8_t palette[768];
    gfx.read_pcx_palette(path.c_str(), palette);
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(palette[i], ramp_palette()[i] >> 2) << i;
    Bitmap* b = gfx.load_pcx(path.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Bytes(b->pixels, b->pixels + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

// --- files and the table --------------------------------------------------

size_t open_descriptors() {
    // The iterator's own descriptor is counted too, so only differences between two calls mean
    // anything.
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                std::filesystem::directory_iterator()));
}

TEST_F(PcxTest, NoFileStaysOpenAfterACall) {
    std::string good = dir.write("good.pcx", small_picture());
    Header three = window(0, 0, 3, 1);
    three.planes = 3;
    std::string planar = dir.write("planar.pcx", small_picture(three));
    Header other = window(0, 0, 3, 1);
    other.manufacturer = 0x0B;
    std::string foreign = dir.write("foreign.pcx", small_picture(other));
    test::start_generic_graphics();
    // Taken after the start of graphics, so that descriptors opened by the start itself belong to
    // the baseline.
    size_t before = open_descriptors();
    uint8_t planes, palette[768];
    // The three files leave load_pcx by different ways: loaded, refused for its planes, and
    // refused for its signature.
    for (const std::string& path : {good, planar, foreign}) {
        gfx.pcx_info(path.c_str(), &planes);
        EXPECT_EQ(open_descriptors(), before) << "pcx_info " << path;
        gfx.load_pcx(path.c_str());
        EXPECT_EQ(open_descriptors(), before) << "load_pcx " << path;
    }
    // Only the good file is used here, since the foreign one would end the test process.
    gfx.read_pcx_palette(good.c_str(), palette);
    EXPECT_EQ(open_descriptors(), before);
}

int info_calls = 0, create_calls = 0, wait_calls = 0;

// A driver may put its own routines in the table; the operations must then
// reach them, not their generic neighbours.
TEST_F(PcxTest, OperationsCallEachOtherThroughTheTable) {
    info_calls = create_calls = wait_calls = 0;
    std::string path = dir.write("good.pcx", small_picture());
    test::start_generic_graphics();
    gfx.pcx_info = [](const char* name, uint8_t* planes) {
        ++info_calls;
        return pcx_info(name, planes);
    };
    gfx.create_bitmap = [](int32_t w, int32_t h) {
        ++create_calls;
        return create_bitmap(w, h);
    };
    gfx.wait_retrace = [] {
        ++wait_calls;
        wait_retrace();
    };
    ASSERT_NE(load_pcx(path.c_str()), nullptr);
    EXPECT_EQ(info_calls, 1);
    EXPECT_EQ(create_calls, 1);
    uint8_t palette[768];
    read_pcx_palette(path.c_str(), palette);
    EXPECT_EQ(info_calls, 2);
    set_palette(palette);
    EXPECT_EQ(wait_calls, 1);
}

// --- the DAC and the retrace ----------------------------------------------

TEST_F(PcxTest, SetPaletteLoadsTheDacAtTheStartOfARetrace) {
    test::start_generic_graphics();
    pc::Machine& m = test::machine();
    std::array<uint8_t, 768> wanted;
    for (size_t i = 0; i < wanted.size(); ++i) wanted[i] = uint8_t((i * 5 + 1) % 64);
    std::array<uint8_t, 768> before = m.vga().dac();
    ASSERT_NE(before, wanted);

    std::vector<std::array<uint8_t, 768>> dac_at_retrace_start;
    uint32_t frame = m.frame_number();
    {
        test::FrameWatch watch(
            m, [&](const pc::Machine&) { dac_at_retrace_start.push_back(m.vga().dac()); });
        set_palette(wanted.data());
    }

    // One retrace started during the call, before any colour was written, and
    // the colours went in at that very moment.
    EXPECT_EQ(m.frame_number(), frame + 1);
    ASSERT_EQ(dac_at_retrace_start.size(), 1u);
    EXPECT_EQ(dac_at_retrace_start[0], before);
    EXPECT_TRUE(m.beam().retrace_starts_at(m.clock().now()));
    EXPECT_EQ(m.vga().dac(), wanted);
    EXPECT_EQ(std::memcmp(current_palette, wanted.data(), 768), 0);
}

TEST_F(PcxTest, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
    test::start_generic_graphics();
    pc::Machine& m = test::machine();
    pc::Picoseconds period = m.beam().timing().frame_period();

    // From the middle of a frame: at the next start.
    m.run_until(m.clock().now() + period / 3);
    ASSERT_FALSE(m.beam().in_retrace(m.clock().now()));
    uint32_t frame = m.frame_number();
    wait_retrace();
    EXPECT_EQ(m.frame_number(), frame + 1);
    pc::Picoseconds start = m.clock().now();
    EXPECT_TRUE(m.beam().retrace_starts_at(start));

    // From inside a retrace: that one is not used.
    wait_retrace();
    EXPECT_EQ(m.frame_number(), frame + 2);
    EXPECT_EQ(m.clock().now(), start + period);
    EXPECT_TRUE(m.beam().retrace_starts_at(m.clock().now()));
}

} // namespace
