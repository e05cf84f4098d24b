// korvel-framecheck, run as a user runs it: on the starfield and modes
// programs, with stored frames it wrote itself and then altered here.
#include <gtest/gtest.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include "harness/child_process.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string tool = std::string(KORVEL_TOOLS_DIR) + "/korvel-framecheck";
const std::string starfield = std::string(KORVEL_BIN_DIR) + "/starfield";
const std::string modes = std::string(KORVEL_BIN_DIR) + "/modes";
const std::string clock_at_noon = "12:00:00.00";
// Starfield seeds its generator from the clock after drawing the first
// field, so frames from 3 on depend on the clock; frame 2 does not.
const std::string frames = "2,4-5";
// The same frames as the list in `frames`, which is what the tool is given; change both together.
const std::vector<int> chosen_frames = {2, 4, 5};
// Comparisons must not turn into rewrites in a shell that has it set.
const harness::Environment comparing = {{"KORVEL_UPDATE_GOLDEN", "0"}};

// Frame 4 gives frame_000004.png, and with the suffix ".found.png" it gives
// frame_000004.found.png, the name under which the tool leaves a frame that differs.
std::string frame_file(int frame, const char* suffix = ".png") {
    char name[40];
    std::snprintf(name, sizeof name, "frame_%06d%s", frame, suffix);
    return name;
}

// Our own writer, to store an altered frame: 8-bit indexed, the palette and
// the pixels of `picture`, in seven passes when `interlace` is Adam7.
void write_indexed_png(const std::string& path, const test::PngFile& picture,
                       int interlace = PNG_INTERLACE_NONE) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callbacks given, libpng reports a failure by jumping back here, so this has to
    // come before the first call that writes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        FAIL() << "libpng could not write " << path;
    }
    png_init_io(png, file);
    // Eight bits a pixel make a row exactly `width` bytes, which is what the row pointers below
    // count on.
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_PALETTE, interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (const auto& c : picture.palette) colours.push_back({c[0], c[1], c[2]});
    png_set_PLTE(png, info, colours.data(), int(colours.size()));
    png_write_info(png, info);
    // The rows point into picture.pixels and copy nothing. libpng asks for non-const pointers even
    // for writing, hence the cast.
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < picture.height; ++y)
        rows.push_back(const_cast<png_bytep>(picture.pixels.data() + size_t(y) * picture.width));
    // Every pass of an interlaced picture over the same rows.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Compares decoded pictures, so two files that pack the same pixels differently are equal. An
// unreadable file ends the check before its empty fields are compared. The pixels go through
// EXPECT_TRUE so that a failure names the path and does not print the bytes.
void expect_same_picture(const test::PngFile& expected, const std::string& path) {
    test::PngFile found = test::read_png(path);
    ASSERT_TRUE(found.ok) << path << ": " << found.error;
    EXPECT_EQ(found.width, expected.width) << path;
    EXPECT_EQ(found.height, expected.height) << path;
    EXPECT_EQ(found.palette, expected.palette) << path;
    EXPECT_TRUE(found.pixels == expected.pixels) << path;
}

// A PNG file of the chunks given, each with its length and CRC.
struct Chunk {
    // Exactly four letters; png_of() reads four bytes from here, whatever follows.
    const char* type;
    std::vector<uint8_t> data;
};

// Most significant byte first, as PNG stores its numbers: 320 becomes 00 00 01 40.
void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// The length in front of a chunk counts its data alone, while the CRC covers type and data
// together, so the two are joined in `typed` first. An IHDR has length 13 and a CRC over 17 bytes.
// The chunks are not checked for sense, which lets a test build files that a proper writer would
// refuse.
std::vector<uint8_t> png_of(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Chunk& c : chunks) {
        put_be32(b, uint32_t(c.data.size()));
        std::vector<uint8_t> typed(c.type, c.type + 4);
        typed.insert(typed.end(), c.data.begin(), c.data.end());
        b.insert(b.end(), typed.begin(), typed.end());
        put_be32(b, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
    }
    return b;
}

// An 8-bit indexed picture that claims a size in its header and holds the
// pixels of a few rows at most: a small file that a reader trusting the
// header would make a very large picture of.
std::vector<uint8_t> png_claiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> header;
    put_be32(header, width);
    put_be32(header, height);
    // The last five bytes of the 13 in an IHDR: bit depth, colour type, compression, filter and
    // interlace method.
    header.insert(header.end(), {8, PNG_COLOR_TYPE_PALETTE, 0, 0, 0});
    // A picture a million pixels wide needs 1,000,001 bytes for its first row alone, counting the
    // filter byte, so these 64 do not fill even one.
    std::vector<uint8_t> rows(64, 0);
    uLongf packed_size = compressBound(uLong(rows.size()));
    std::vector<uint8_t> packed(packed_size);
    // packed_size goes in as the room available and comes out as the bytes used, so the buffer is
    // cut to it afterwards.
    EXPECT_EQ(compress(packed.data(), &packed_size, rows.data(), uLong(rows.size())), Z_OK);
    packed.resize(packed_size);
    return png_of(
        {{"IHDR", header}, {"PLTE", {0, 0, 0, 255, 255, 255}}, {"IDAT", packed}, {"IEND", {}}});
}

// A picture of one colour, all index 1, with a palette of two.
test::PngFile plain_picture(uint32_t width, uint32_t height) {
    test::PngFile p;
    p.width = width;
    p.height = height;
    p.palette = {{0, 0, 0}, {255, 255, 255}};
    // Widened before the product, so that it is not worked out in 32 bits.
    p.pixels.assign(size_t(width) * height, 1);
    return p;
}

// Gives each test two fresh directories. The tool stores and compares in `golden`; `reference`
// takes frames the program captured without the tool, so what the tool wrote can be checked
// against something it did not make. A test usually calls capture_reference(), then
// store_golden(), then check() once or more.
class FrameCheck : public testing::Test {
  protected:
    test::TempDir golden, reference;

    // The frames of the program run by hand, as the README describes, without
    // the tool: what the tool must store and compare against.
    void capture_reference(const std::string& program, const harness::Environment& settings) {
        harness::Environment env = settings;
        env.push_back({"KORVEL_DISPLAY", "headless"});
        // Six frames reach past 5, the last of chosen_frames; raise this when a later frame is
        // chosen.
        env.push_back({"KORVEL_FRAMES", "6"});
        env.push_back({"KORVEL_CAPTURE", reference.path()});
        harness::ChildResult run =
            harness::run_program(program, {}, env, fs::path(program).parent_path().string());
        // A failed ASSERT leaves only this helper, and the test goes on; reference_frame() then
        // fails on the file that is not there.
        ASSERT_EQ(run.status, 0) << run.err;
    }
    test::PngFile reference_frame(int frame) const {
        // A function that returns a value cannot use ASSERT, so an unreadable frame is recorded as
        // a failure and its picture is returned anyway.
        test::PngFile p = test::read_png(reference.file(frame_file(frame)));
        EXPECT_TRUE(p.ok) << p.error;
        return p;
    }

    // Runs the tool with the usual arguments and puts `extra` behind them.
    // TheClockReachesTheProgram relies on that order: its second --clock has to win over the one
    // given here.
    harness::ChildResult check(const std::vector<std::string>& extra = {},
                               const harness::Environment& env = comparing,
                               const std::string& program = starfield) {
        std::vector<std::string> args = {"--program", program,       "--frames", frames,
                                         "--golden",  golden.path(), "--clock",  clock_at_noon};
        args.insert(args.end(), extra.begin(), extra.end());
        return harness::run_program(tool, args, env);
    }
    void store_golden() {
        // `comparing` still sets KORVEL_UPDATE_GOLDEN to 0 here, so this also relies on --update
        // counting for more than the variable.
        harness::ChildResult run = check({"--update"});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    // The comparing run, ended should it take longer than any run here may.
    harness::ChildResult check_in_time(const harness::Environment& env = comparing) {
        // Started and finished in two steps, so that a tool waiting for ever, as on a FIFO without
        // a writer, fails the test and does not hang it.
        harness::Started child =
            harness::start_program(tool,
                                   {"--program", starfield, "--frames", frames, "--golden",
                                    golden.path(), "--clock", clock_at_noon},
                                   env);
        bool timed_out = false;
        harness::ChildResult run = harness::finish(child, 60, &timed_out);
        EXPECT_FALSE(timed_out) << "korvel-framecheck still ran after a minute";
        return run;
    }
};

// The stored names are compared as a full list: frame 3 lies between the chosen ones and must not
// be stored, and no other file may be left in the directory.
TEST_F(FrameCheck, UpdateStoresTheChosenFramesAndAMatchingRunPasses) {
    capture_reference(starfield, {{"KORVEL_CLOCK", clock_at_noon}});
    store_golden();
    std::vector<std::string> stored;
    for (const auto& entry : fs::directory_iterator(golden.path()))
        stored.push_back(entry.path().filename().string());
    // A directory is listed in no particular order.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{frame_file(2), frame_file(4), frame_file(5)}));
    for (int f : chosen_frames) expect_same_picture(reference_frame(f), golden.file(frame_file(f)));

    harness::ChildResult run = check();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

// Each row alters one stored frame; the run must stop at that frame with the
// exact line, and leave the frame as found beside it.
struct Alteration {
    const char* rule;
    int frame;
    void (*alter)(test::PngFile& golden);
    // The report after "frame N: ", from the untouched frame as run.
    std::string (*report)(const test::PngFile& as_run);
};

// googletest finds this by the argument's type and prints the rule as the parameter, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const Alteration& a, std::ostream* os) {
    *os << a.rule;
}

// The report in the first row has 37 and 11 written out in its text; change them together.
constexpr uint32_t near_x = 37, near_y = 11;

// Flipping bits with ^ is certain to change an index, and flipping them again gives the stored
// value back: if the program drew 5, the stored index is 5 ^ 0x81 = 132, and the report reads
// "index 132 expected, 5 found". In each report the stored side is the expected one.
const Alteration alterations[] = {
    {"a pixel near the top left", 4,
     [](test::PngFile& g) { g.pixels[near_y * g.width + near_x] ^= 0x81; },
     [](const test::PngFile& r) {
         uint8_t found = r.at(near_x, near_y);
         return "first difference at x 37, y 11: index " + std::to_string(found ^ 0x81) +
                " expected, " + std::to_string(found) + " found";
     }},
    {"the last pixel of the last frame", 5, [](test::PngFile& g) { g.pixels.back() ^= 0x10; },
     [](const test::PngFile& r) {
         uint8_t found = r.at(319, 239);
         return "first difference at x 319, y 239: index " + std::to_string(found ^ 0x10) +
                " expected, " + std::to_string(found) + " found";
     }},
    {"a palette entry", 2,
     [](test::PngFile& g) {
         // Needs a stored palette of at least 201 entries, and a program whose entry 200 is not
         // 1,2,3 already.
         g.palette[200] = {1, 2, 3};
     },
     [](const test::PngFile& r) {
         const auto& c = r.palette[200];
         return "palette entry 200: 1,2,3 expected, " + std::to_string(c[0]) + "," +
                std::to_string(c[1]) + "," + std::to_string(c[2]) + " found";
     }},
    {"a row fewer", 2, [](test::PngFile& g) { g.pixels.resize(size_t(g.width) * --g.height); },
     [](const test::PngFile&) { return std::string("size 320 x 239 expected, 320 x 240 found"); }},
};

class AlteredFrame : public FrameCheck, public testing::WithParamInterface<Alteration> {};

// The altered frame is decoded, changed and written again by our own writer. The frames before it
// still match, so for frame 5 the tool has to get past 2 and 4 first.
TEST_P(AlteredFrame, FailsWithTheFirstDifferenceAndWritesTheFrameFound) {
    const Alteration& a = GetParam();
    capture_reference(starfield, {{"KORVEL_CLOCK", clock_at_noon}});
    store_golden();
    test::PngFile altered = test::read_png(golden.file(frame_file(a.frame)));
    ASSERT_TRUE(altered.ok) << altered.error;
    a.alter(altered);
    write_indexed_png(golden.file(frame_file(a.frame)), altered);

    harness::ChildResult run = check();
    EXPECT_EQ(run.status, 1);
    // The whole of standard error is compared, so a second line, such as a report on a later
    // frame, fails the test too.
    EXPECT_EQ(run.err, "korvel-framecheck: frame " + std::to_string(a.frame) + ": " +
                           a.report(reference_frame(a.frame)) + "; found frame in " +
                           golden.file(frame_file(a.frame, ".found.png")) + "\n");
    expect_same_picture(reference_frame(a.frame), golden.file(frame_file(a.frame, ".found.png")));
    // Neither the frames that matched before the difference nor those after it may leave a found
    // file.
    for (int f : chosen_frames) {
        if (f == a.frame) continue;
        EXPECT_FALSE(fs::exists(golden.file(frame_file(f, ".found.png")))) << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, AlteredFrame, testing::ValuesIn(alterations));

// Interlacing changes how a file stores the pixels, not the picture.
TEST_F(FrameCheck, InterlacedStoredFramesWithTheSamePixelsMatch) {
    // No reference is needed here: the tool's own frames are stored again with the same pixels,
    // and only their order in the file changes.
    store_golden();
    for (int f : chosen_frames) {
        test::PngFile stored = test::read_png(golden.file(frame_file(f)));
        ASSERT_TRUE(stored.ok) << stored.error;
        write_indexed_png(golden.file(frame_file(f)), stored, PNG_INTERLACE_ADAM7);
    }
    harness::ChildResult run = check();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

// Stored frames that are no picture of a frame, each refused in one line
// naming the file, with status 1, at once and without a large allocation.
struct BadStoredFrame {
    const char* rule;
    // Puts the bad frame at `path`.
    void (*make)(const std::string& path);
    // The report after "frame 2: ", from the path.
    std::string (*report)(const std::string& path);
};

void PrintTo(const BadStoredFrame& b, std::ostream* os) {
    *os << b.rule;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// The limit holds for each side by itself, which is why the rows try 1025 x 1 and 1 x 1025 as well
// as sizes that are large both ways.
std::string too_large(const std::string& path, const char* size) {
    return path + " is " + size + " pixels, more than a VGA frame can be (1024 x 1024)";
}

// The rows that only claim a size expect the size message, not a read error, so the tool must
// judge the header before it reads pixels: 1000000 x 1000000 would take 10^12 bytes at one byte a
// pixel. Rows of 1024 and 1025 stand on either side of the limit.
const BadStoredFrame bad_stored_frames[] = {
    {"a million pixels square in a small file",
     [](const std::string& p) { write_bytes(p, png_claiming(1000000, 1000000)); },
     [](const std::string& p) { return too_large(p, "1000000 x 1000000"); }},
    {"sixty thousand pixels square",
     [](const std::string& p) { write_bytes(p, png_claiming(60000, 60000)); },
     [](const std::string& p) { return too_large(p, "60000 x 60000"); }},
    {"the largest width PNG allows",
     [](const std::string& p) { write_bytes(p, png_claiming(0x7FFFFFFF, 1)); },
     [](const std::string& p) { return too_large(p, "2147483647 x 1"); }},
    {"a column wider than a frame can be",
     [](const std::string& p) { write_indexed_png(p, plain_picture(1025, 1)); },
     [](const std::string& p) { return too_large(p, "1025 x 1"); }},
    {"a row taller than a frame can be",
     [](const std::string& p) { write_indexed_png(p, plain_picture(1, 1025)); },
     [](const std::string& p) { return too_large(p, "1 x 1025"); }},
    {"the largest frame, read whole and compared",
     [](const std::string& p) { write_indexed_png(p, plain_picture(1024, 1024)); },
     [](const std::string& p) {
         // 1024 x 1024 is still allowed, so this file is read and fails only in the comparison.
         // That is why a found frame is written here, unlike in the other rows.
         return "size 1024 x 1024 expected, 320 x 240 found; found frame in " +
                fs::path(p).replace_filename(frame_file(2, ".found.png")).string();
     }},
    {"a FIFO, which nobody writes",
     [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0) << std::strerror(errno); },
     [](const std::string& p) { return p + " is not a regular file"; }},
    {"a directory", [](const std::string& p) { fs::create_directory(p); },
     [](const std::string& p) { return p + " is not a regular file"; }},
    {"no PNG at all",
     [](const std::string& p) {
         // Ten bytes, more than the eight of a PNG signature, so the file fails for what it holds
         // and not for being short.
         write_bytes(p, {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
     },
     [](const std::string& p) { return p + " is not a readable PNG file: Not a PNG file"; }},
    {"a picture cut short in its pixels",
     [](const std::string& p) {
         write_indexed_png(p, plain_picture(320, 240));
         // The closing IEND chunk takes 12 bytes and the CRC before it 4, so cutting 20 also
         // removes the last 4 bytes of the compressed pixels. A cut of 12 or less would leave the
         // pixels whole.
         fs::resize_file(p, fs::file_size(p) - 20);
     },
     [](const std::string& p) { return p + " is not a readable PNG file: Read Error"; }},
    {"a picture of two bits a pixel",
     [](const std::string& p) {
         std::vector<uint8_t> header;
         put_be32(header, 320);
         put_be32(header, 240);
         header.insert(header.end(), {2, PNG_COLOR_TYPE_PALETTE, 0, 0, 0});
         // The IDAT is empty and there is no IEND, so the expected message can only come from a
         // tool that looks at the format before it reads pixels.
         write_bytes(p, png_of({{"IHDR", header}, {"PLTE", {0, 0, 0}}, {"IDAT", {}}}));
     },
     [](const std::string& p) { return p + " is not an 8-bit indexed PNG file"; }},
};

class BadStored : public FrameCheck, public testing::WithParamInterface<BadStoredFrame> {};

// Nothing is stored for frames 4 and 5. Frame 2 is the first one chosen, so its report must come
// before any word about the missing ones, and it must be the only line.
TEST_P(BadStored, IsRefusedInOneLine) {
    const BadStoredFrame& b = GetParam();
    const std::string path = golden.file(frame_file(2));
    b.make(path);
    harness::ChildResult run = check_in_time();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "korvel-framecheck: frame 2: " + b.report(path) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Rows, BadStored, testing::ValuesIn(bad_stored_frames));

// A temporary directory for the captures that cannot be made is said in one
// line, with status 1, before the program runs.
class BadTemporaryDirectory : public FrameCheck, public testing::WithParamInterface<const char*> {};

// "FILE" stands for a path that is known only once the fixture has made its directory; it becomes
// a regular file there. The other row names a path that does not exist, and both must give the
// same message.
TEST_P(BadTemporaryDirectory, IsRefusedInOneLine) {
    std::string tmpdir = GetParam();
    if (tmpdir == "FILE") {
        tmpdir = golden.file("a-file");
        write_bytes(tmpdir, {'x'});
    }
    harness::Environment env = comparing;
    // Added to a copy, since `comparing` is shared by the other tests.
    env.push_back({"TMPDIR", tmpdir});
    harness::ChildResult run = check_in_time(env);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "korvel-framecheck: cannot make a temporary directory: TMPDIR=\"" + tmpdir +
                           "\" is no directory to make it in\n");
}

INSTANTIATE_TEST_SUITE_P(Rows, BadTemporaryDirectory,
                         testing::Values("/nonexistent/korvel", "FILE"));

// Goes through a full round: a changed frame fails, an update through the variable alone repairs
// it, and the next comparison passes.
TEST_F(FrameCheck, UpdateFromTheEnvironmentRewritesAnAlteredFrame) {
    capture_reference(starfield, {{"KORVEL_CLOCK", clock_at_noon}});
    store_golden();
    test::PngFile altered = reference_frame(4);
    altered.pixels[0] ^= 1;
    write_indexed_png(golden.file(frame_file(4)), altered);
    // This failing run also leaves frame_000004.found.png behind, which the update below is
    // expected to remove.
    ASSERT_EQ(check().status, 1);

    harness::ChildResult update = check({}, {{"KORVEL_UPDATE_GOLDEN", "1"}});
    ASSERT_EQ(update.status, 0) << update.err;
    expect_same_picture(reference_frame(4), golden.file(frame_file(4)));
    EXPECT_FALSE(fs::exists(golden.file(frame_file(4, ".found.png"))));
    EXPECT_EQ(check().status, 0);
}

TEST_F(FrameCheck, TheClockReachesTheProgram) {
    // Stored at noon, run a hundredth later: the field drawn before seeding
    // still matches, the first frame after it does not.
    capture_reference(starfield, {{"KORVEL_CLOCK", "12:00:00.01"}});
    store_golden();
    // The golden frames were stored at noon; the later --clock replaces the noon that check()
    // passes, so the run has the same clock as the reference.
    harness::ChildResult run = check({"--clock", "12:00:00.01"});
    EXPECT_EQ(run.status, 1);
    // Where the first difference lies depends on the field drawn, so the text is checked only up
    // to the x.
    EXPECT_NE(run.err.find("korvel-framecheck: frame 4: first difference at x "), std::string::npos)
        << run.err;
    expect_same_picture(reference_frame(4), golden.file(frame_file(4, ".found.png")));
}

TEST_F(FrameCheck, TheInputReachesTheProgram) {
    // Space pressed at frame 3 moves modes on from mode 0 (320 x 200) to mode
    // 1 (320 x 240), shown from frame 5.
    const std::string space = "3:key 39;4:key B9";
    capture_reference(modes, {{"KORVEL_INPUT", space}});
    harness::ChildResult update = check({"--input", space, "--update"}, comparing, modes);
    ASSERT_EQ(update.status, 0) << update.err;
    for (int f : chosen_frames) expect_same_picture(reference_frame(f), golden.file(frame_file(f)));
    // If the key had no effect, the runs with and without it would look alike and the comparison
    // below would prove nothing.
    ASSERT_NE(reference_frame(2).height, reference_frame(5).height) << "the key changed nothing";

    // Without the key the program stays in mode 0. Frames 2 and 4 still match, and frame 5 has 200
    // rows where 240 are stored.
    harness::ChildResult without = check({}, comparing, modes);
    EXPECT_EQ(without.status, 1);
    EXPECT_EQ(without.err.find("korvel-framecheck: frame 5: size 320 x 240 expected, 320 x 200 "
                               "found"),
              0u)
        << without.err;
}

TEST_F(FrameCheck, AMissingStoredFrameIsNamedWithHowToWriteIt) {
    store_golden();
    // Only the last frame is removed, so the tool compares 2 and 4 and then has to name 5.
    fs::remove(golden.file(frame_file(5)));
    harness::ChildResult run = check();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("frame 5: no stored frame " + golden.file(frame_file(5))),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("run with --update (or KORVEL_UPDATE_GOLDEN=1)"), std::string::npos)
        << run.err;
}

// One row of the table: status_line is what follows the program's path in the first line, and
// program_says is a piece of text that must turn up anywhere in standard error.
struct FailedRun {
    const char* rule;
    std::string program;
    harness::Environment env;
    std::string status_line, program_says;
};

void PrintTo(const FailedRun& f, std::ostream* os) {
    *os << f.rule;
}

class ProgramFails : public FrameCheck, public testing::WithParamInterface<FailedRun> {};

TEST_P(ProgramFails, IsReportedWithItsStatusAndStandardError) {
    const FailedRun& f = GetParam();
    // Stored with a working starfield first, so that the failure comes from the program's run and
    // not from missing frames.
    store_golden();
    harness::Environment env = comparing;
    env.insert(env.end(), f.env.begin(), f.env.end());
    harness::ChildResult run = check({}, env, f.program);
    EXPECT_EQ(run.status, 1);
    // Found at 0 means the report is the very first line; the program's own message may follow it.
    EXPECT_EQ(run.err.find("korvel-framecheck: " + f.program + " " + f.status_line + "\n"), 0u)
        << run.err;
    EXPECT_NE(run.err.find(f.program_says), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgramFails,
                         testing::Values(FailedRun{"a bad machine setting",
                                                   starfield,
                                                   {{"KORVEL_MEMORY", "lots"}},
                                                   "exited with status 2",
                                                   "KORVEL_MEMORY=\"lots\" is not valid"},
                                         FailedRun{"a program that is not there",
                                                   std::string(KORVEL_BIN_DIR) + "/no-such-program",
                                                   {},
                                                   "exited with status 127",
                                                   "No such file or directory"}));

// One row of the table. `says` is matched as a part of standard error, so a row that ends at the
// colon leaves the reason open.
struct UsageCase {
    const char* rule;
    std::vector<std::string> args;
    harness::Environment env;
    std::string says;
};

void PrintTo(const UsageCase& u, std::ostream* os) {
    *os << u.rule;
}

// Does not build on FrameCheck, as no frames are captured or stored for these cases.
class Usage : public testing::TestWithParam<UsageCase> {};

// Status 2 sets a wrong command line apart from a failed comparison, which gives 1.
TEST_P(Usage, StopsWithStatusTwoBeforeRunning) {
    const UsageCase& u = GetParam();
    test::TempDir golden;
    std::vector<std::string> args = u.args;
    // The rows are built before the temporary directory exists, so they write GOLDEN in its place.
    for (std::string& a : args)
        if (a == "GOLDEN") a = golden.path();
    harness::ChildResult run = harness::run_program(tool, args, u.env);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(u.says), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(golden.path())) << "nothing written";
}

// Two limits meet here. Frame numbers end at 999999, and 1-999999999 must be refused for that and
// not for its count. A run holds 10000 frames: 1-10001 is one too many, and 1-6000 with 7001-12000
// makes 6000 + 5000 = 11000, though each range alone would fit.
INSTANTIATE_TEST_SUITE_P(
    Rows, Usage,
    testing::Values(
        UsageCase{"frame 0",
                  {"--program", starfield, "--frames", "0", "--golden", "GOLDEN"},
                  {},
                  "--frames 0:"},
        UsageCase{"a falling range",
                  {"--program", starfield, "--frames", "1,5-3", "--golden", "GOLDEN"},
                  {},
                  "--frames 1,5-3:"},
        UsageCase{"an empty item",
                  {"--program", starfield, "--frames", "1,,2", "--golden", "GOLDEN"},
                  {},
                  "--frames 1,,2:"},
        UsageCase{"no stored frames named",
                  {"--program", starfield, "--frames", "1"},
                  {},
                  "--golden is missing"},
        UsageCase{"an option without its value",
                  {"--program", starfield, "--frames"},
                  {},
                  "--frames needs a value"},
        UsageCase{"an unknown option",
                  {"--program", starfield, "--frames", "1", "--golden", "GOLDEN", "--fast"},
                  {},
                  "unknown argument --fast"},
        UsageCase{"a frame past the six digits of the stored names",
                  {"--program", starfield, "--frames", "1000000", "--golden", "GOLDEN"},
                  {},
                  "--frames 1000000: frames run from 1 to 999999\n"},
        UsageCase{"a range to the largest number the list takes",
                  {"--program", starfield, "--frames", "1-999999999", "--golden", "GOLDEN"},
                  {},
                  "--frames 1-999999999: frames run from 1 to 999999\n"},
        UsageCase{"a range of more frames than a run holds",
                  {"--program", starfield, "--frames", "1-10001", "--golden", "GOLDEN"},
                  {},
                  "--frames 1-10001: more than 10000 frames\n"},
        UsageCase{"ranges that add up to more",
                  {"--program", starfield, "--frames", "1-6000,7001-12000,3", "--golden", "GOLDEN"},
                  {},
                  "--frames 1-6000,7001-12000,3: more than 10000 frames\n"},
        UsageCase{"an update switch that is neither 0 nor 1",
                  {"--program", starfield, "--frames", "1", "--golden", "GOLDEN"},
                  {{"KORVEL_UPDATE_GOLDEN", "yes"}},
                  "KORVEL_UPDATE_GOLDEN must be 0 or 1"}));

// Both options must work without the otherwise required --program, --frames and --golden, and end
// with status 0.
TEST(FrameCheckInfo, HelpAndVersion) {
    harness::ChildResult help = harness::run_program(tool, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.find("usage: korvel-framecheck --program PATH"), 0u) << help.out;
    EXPECT_NE(help.out.find("KORVEL_UPDATE_GOLDEN=1"), std::string::npos);
    harness::ChildResult version = harness::run_program(tool, {"--version"});
    EXPECT_EQ(version.status, 0);
    // KORVEL_VERSION has to be a string literal, as it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(version.out, "korvel-framecheck " KORVEL_VERSION "\n");
}

} // namespace
