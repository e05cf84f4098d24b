#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "harness/child_process.h"
#include "pc/machine/machine.h"
#include "pc/power_on.h"
#include "tests/support/fatal_error.h"
#include "tests/support/file_contents.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/temp_dir.h"
#include <korvel/korvel.h>

namespace {

std::string fatal_output(const std::string& message) {
    return "\nROZARODID run-time error:\n" + message + "\n";
}

void machine_with_coprocessor(bool present) {
    test::start_machine_with([=](pc::Settings& s) { s.fpu = present; });
}

std::vector<int32_t> entries(const int32_t* table, int32_t steps) {
    return std::vector<int32_t>(table, table + steps);
}

// --- the coprocessor build ---------------------------------------------------

struct Entry {
    int index;
    int32_t value;
};

TEST(CoprocessorBuild, GivesTheKnownEntriesAt1440Steps) {
    machine_with_coprocessor(true);
    // No trig.dat is needed, nor looked for.
    init_trig(1440, "/nonexistent/starfield");
    EXPECT_EQ(trig_steps, 1440);
    for (Entry e :
         {Entry{0, 0}, Entry{240, 56755}, Entry{360, 65536}, Entry{720, 0}, Entry{1080, -65536}})
        EXPECT_EQ(sin_table[e.index], e.value) << "sin_table[" << e.index << "]";
    // 480 steps are a third of a turn; the angle in double precision lies a
    // hair short of it, and truncation towards zero keeps -32767.
    for (Entry e : {Entry{0, 65536}, Entry{360, 0}, Entry{480, -32767}, Entry{720, -65536}})
        EXPECT_EQ(cos_table[e.index], e.value) << "cos_table[" << e.index << "]";
}

TEST(CoprocessorBuild, AllocatesTheSineTableFirstAndTheCosineTableSecond) {
    machine_with_coprocessor(true);
    init_trig(720, "prog");
    EXPECT_EQ(trig_steps, 720);
    ASSERT_EQ(mem_list, cos_table);
    EXPECT_EQ((static_cast<MemBlockHeader*>(mem_list) - 1)->next, sin_table);
}

// --- the file build against fixture files ------------------------------------

struct Record {
    uint32_t sine, cosine;
};

// Record k holds k + 1 in its sine and -(k + 1) in its cosine, so every table
// entry names the record it came from.
Record numbered(int32_t k) {
    return {uint32_t(k + 1) << 14, uint32_t(-(k + 1)) << 14};
}

std::vector<Record> numbered_records(int32_t count) {
    std::vector<Record> r;
    for (int32_t k = 0; k < count; ++k) r.push_back(numbered(k));
    return r;
}

void put_le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

std::vector<uint8_t> table_file(uint32_t count, const std::vector<Record>& records) {
    std::vector<uint8_t> bytes;
    put_le32(bytes, count);
    for (const Record& r : records) {
        put_le32(bytes, r.sine);
        put_le32(bytes, r.cosine);
    }
    return bytes;
}

// A directory of the test's own with a program path inside it, so that the
// loader looks for trig.dat there.
class TrigFile : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        dir = scratch.path();
        program = scratch.file("prog");
        file = scratch.file("trig.dat");
    }

    void write(const std::vector<uint8_t>& bytes) const { scratch.write("trig.dat", bytes); }

    test::TempDir scratch;

    // The records each table entry was read from.
    static std::vector<int32_t> records_read(int32_t steps) {
        std::vector<int32_t> k;
        for (int32_t i = 0; i < steps; ++i) {
            EXPECT_EQ(cos_table[i], -sin_table[i]) << "entry " << i << " mixes two records";
            k.push_back(sin_table[i] - 1);
        }
        return k;
    }

    harness::ChildResult load_in_child(int32_t steps) const {
        return harness::run_in_child([&] { load_trig_file(steps, program.c_str()); });
    }

    std::string dir, program, file;
};

TEST_F(TrigFile, InitTrigWithoutCoprocessorReadsTheFileBesideTheProgram) {
    machine_with_coprocessor(false);
    write(table_file(8, numbered_records(8)));
    init_trig(8, program.c_str());
    EXPECT_EQ(trig_steps, 8);
    // As many records as steps: entry i is record i.
    EXPECT_EQ(records_read(8), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(TrigFile, TwiceAsManyRecordsAsStepsReadsEveryOtherRecord) {
    write(table_file(16, numbered_records(16)));
    load_trig_file(8, program.c_str());
    EXPECT_EQ(records_read(8), (std::vector<int32_t>{0, 2, 4, 6, 8, 10, 12, 14}));
}

TEST_F(TrigFile, FewerRecordsThanStepsGoToTheNearestRecordWithHalvesUp) {
    // 360 records for 1440 steps: a quarter record per entry, and the last
    // two entries round up to record 360, one past a full turn.
    write(table_file(360, numbered_records(361)));
    load_trig_file(1440, program.c_str());
    const std::vector<int32_t> k = records_read(1440);
    EXPECT_EQ(std::vector<int32_t>(k.begin(), k.begin() + 10),
              (std::vector<int32_t>{0, 0, 1, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(k[1437], 359);
    EXPECT_EQ(k[1438], 360);
    EXPECT_EQ(k[1439], 360);
}

TEST_F(TrigFile, AFileEndingBeforeTheRecordAfterTheLastGivesRecordZeroThere) {
    // As mktrigdat wrote files before 1.1: the records of a turn and no more.
    write(table_file(360, numbered_records(360)));
    load_trig_file(1440, program.c_str());
    const std::vector<int32_t> k = records_read(1440);
    EXPECT_EQ(k[1437], 359);
    EXPECT_EQ(k[1438], 0);
    EXPECT_EQ(k[1439], 0);
}

TEST_F(TrigFile, ValuesLoseFourteenFractionBitsByAnArithmeticShift) {
    write(
        table_file(3, {{0x40000000, 0xC0000000}, {0xC0000000, 0xFFFFFFFF}, {0xFFFFFFFF, 0x3FFF}}));
    load_trig_file(3, program.c_str());
    EXPECT_EQ(entries(sin_table, 3), (std::vector<int32_t>{65536, -65536, -1}));
    EXPECT_EQ(entries(cos_table, 3), (std::vector<int32_t>{-65536, -1, 0}));
}

TEST_F(TrigFile, TheLargestCountIsAccepted) {
    // 32767 records read for 2 steps: entry 1 rounds to record 16384.
    write(table_file(32767, numbered_records(16385)));
    load_trig_file(2, program.c_str());
    EXPECT_EQ(records_read(2), (std::vector<int32_t>{0, 16384}));
}

TEST_F(TrigFile, NoStepsMakeEmptyTablesInBothBuilds) {
    machine_with_coprocessor(true);
    write(table_file(8, {}));
    load_trig_file(0, program.c_str());
    EXPECT_EQ(sin_table, nullptr);
    EXPECT_EQ(cos_table, nullptr);
    init_trig(0, program.c_str());
    EXPECT_EQ(trig_steps, 0);
    EXPECT_EQ(sin_table, nullptr);
    EXPECT_EQ(cos_table, nullptr);
}

struct BadFile {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
};

void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.what;
}

class BadTrigFile : public TrigFile, public testing::WithParamInterface<BadFile> {};

TEST_P(BadTrigFile, StopsWithItsMessage) {
    write(GetParam().bytes);
    auto r = load_in_child(1440);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, fatal_output(GetParam().message));
    EXPECT_EQ(r.err, test::fatal_line(GetParam().message));
}

const char* const short_read = "Unable to read file.";
const char* const bad_count = "Invalid record count in trig.dat.";

INSTANTIATE_TEST_SUITE_P(
    Table, BadTrigFile,
    testing::Values(BadFile{"empty", {}, short_read},
                    BadFile{"a partial count", {0x01, 0x00, 0x00}, short_read},
                    BadFile{"a count without records", table_file(1, {}), short_read},
                    BadFile{"a record without its cosine",
                            [] {
                                auto b = table_file(1, {});
                                put_le32(b, 0x40000000);
                                return b;
                            }(),
                            short_read},
                    // Only a file that ends where the record after the last
                    // would start gets record 0 for it.
                    BadFile{"the record after the last without its cosine",
                            [] {
                                auto b = table_file(360, numbered_records(360));
                                put_le32(b, 0);
                                return b;
                            }(),
                            short_read},
                    BadFile{"a zero count", table_file(0, numbered_records(4)), bad_count},
                    BadFile{"a negative count", table_file(uint32_t(-360), numbered_records(4)),
                            bad_count},
                    BadFile{"the most negative count", table_file(0x80000000, {}), bad_count},
                    BadFile{"one more than the largest count", table_file(32768, {}), bad_count},
                    BadFile{"the largest 32-bit count", table_file(0x7FFFFFFF, {}), bad_count}),
    [](const testing::TestParamInfo<BadFile>& info) {
        return "case_" + std::to_string(info.index);
    });

TEST_F(TrigFile, AMissingFileIsNamedWithTheWholePathTried) {
    auto r = load_in_child(1440);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, fatal_output("Unable to open file: " + dir + "/trig.dat"));
    EXPECT_EQ(r.err, test::fatal_line("Unable to open file: " + dir + "/trig.dat"));
}

// A pipe, even one that holds a whole table, is no file to seek in: it is
// refused as a file that cannot be opened.
TEST_F(TrigFile, APipeIsAFileThatCannotBeOpened) {
    auto r = harness::run_in_child([&] {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<uint8_t> bytes = table_file(8, numbered_records(8));
        if (::write(fds[1], bytes.data(), bytes.size()) != ssize_t(bytes.size())) return;
        std::string target = "/proc/self/fd/" + std::to_string(fds[0]);
        if (symlink(target.c_str(), file.c_str()) != 0) return;
        load_trig_file(8, program.c_str());
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, fatal_output("Unable to open file: " + file));
    EXPECT_EQ(r.err, test::fatal_line("Unable to open file: " + file));
}

// --- the file the build writes -----------------------------------------------

// What an entry of each build must hold, worked out apart from the library:
// the sines in extended precision, the rest in exact integers.
namespace expected {

constexpr long double pi = 3.14159265358979323846264338327950288L;

// Truncation towards zero of a value that is never within reach of an
// integer at these angles, done on the integer part rather than by a cast.
int32_t truncated(long double v) {
    const long double whole = v < 0 ? std::ceil(v) : std::floor(v);
    return int32_t(whole);
}

// The coprocessor build evaluates sin and cos at the double-precision angle
// i * (2 pi / steps), both factors rounded to double; that angle, not the
// exact fraction of a turn, decides entries such as cos_table[480] of 1440.
long double build_angle(int32_t i, int32_t steps) {
    const double step = double(2 * pi) / steps;
    return static_cast<double>(static_cast<long double>(i) * step);
}

struct Tables {
    std::vector<int32_t> sines, cosines;
};

Tables coprocessor(int32_t steps) {
    Tables t;
    for (int32_t i = 0; i < steps; ++i) {
        const long double x = build_angle(i, steps);
        t.sines.push_back(truncated(std::sin(x) * 65536));
        t.cosines.push_back(truncated(std::cos(x) * 65536));
    }
    return t;
}

// A record of a table file holds the nearest integer to the value times 2^30.
int64_t file_value(long double v) {
    return int64_t(std::floor(v * 1073741824.0L + 0.5L));
}

// 30 fraction bits become 16 by a division that rounds towards minus infinity.
int32_t sixteen_bits(int64_t value) {
    int64_t q = value / 16384;
    if (value % 16384 < 0) --q;
    return int32_t(q);
}

// The record read for entry i: i steps of the resampling step, itself N / steps
// cut to 16 fraction bits, then the nearest record with halves going up.
int32_t record_for(int32_t i, int32_t records, int32_t steps) {
    const __int128 step16 = (__int128(records) * 65536) / steps;
    return int32_t((i * step16 + 32768) / 65536);
}

std::vector<int32_t> records_for(int32_t records, int32_t steps) {
    std::vector<int32_t> k;
    for (int32_t i = 0; i < steps; ++i) k.push_back(record_for(i, records, steps));
    return k;
}

// The built trig.dat holds 1440 records of the sine and cosine of 2 pi k / 1440.
constexpr int32_t built_records = 1440;

// A file of mktrigdat's read for `steps`: each entry the nearest 30-bit value
// at the angle of its record, the record after the last a full turn.
Tables from_tool_file(int32_t records, int32_t steps) {
    Tables t;
    for (int32_t i = 0; i < steps; ++i) {
        const long double angle = 2 * pi * record_for(i, records, steps) / records;
        t.sines.push_back(sixteen_bits(file_value(std::sin(angle))));
        t.cosines.push_back(sixteen_bits(file_value(std::cos(angle))));
    }
    return t;
}

Tables from_built_file(int32_t steps) {
    return from_tool_file(built_records, steps);
}

} // namespace expected

// The first entry that differs, named; the whole table compared.
void expect_tables(const expected::Tables& want, int32_t steps) {
    int shown = 0;
    for (int32_t i = 0; i < steps && shown < 5; ++i) {
        if (sin_table[i] != want.sines[i] || cos_table[i] != want.cosines[i]) {
            ADD_FAILURE() << "entry " << i << ": sin " << sin_table[i] << " (want " << want.sines[i]
                          << "), cos " << cos_table[i] << " (want " << want.cosines[i] << ")";
            ++shown;
        }
    }
}

// The counts the programs use, a single step, counts that divide no turn
// evenly, and the largest count a file may hold.
class CoprocessorTables : public testing::TestWithParam<int32_t> {};

TEST_P(CoprocessorTables, HoldTheTruncatedValuesAtTheDoubleAngleInEveryEntry) {
    const int32_t steps = GetParam();
    machine_with_coprocessor(true);
    init_trig(steps, "unused");
    expect_tables(expected::coprocessor(steps), steps);
}

INSTANTIATE_TEST_SUITE_P(Steps, CoprocessorTables, testing::Values(1, 3, 7, 720, 1440, 32767));

// The file build against the trig.dat the build writes, exact in every entry:
// each value is the file's nearest 30-bit value shifted down, so it sits at or
// one unit below the coprocessor build's truncation, never further.
class BuiltTrigFile : public testing::TestWithParam<int32_t> {};

TEST_P(BuiltTrigFile, HoldsTheShiftedNearestRecordInEveryEntry) {
    const int32_t steps = GetParam();
    load_trig_file(steps, KORVEL_BIN_DIR "/starfield");
    expect_tables(expected::from_built_file(steps), steps);
}

// 7, 1439 and 1441 steps do not divide the file's 1440 records evenly.
INSTANTIATE_TEST_SUITE_P(Steps, BuiltTrigFile, testing::Values(1, 7, 720, 1439, 1440, 1441));

TEST(BuiltTrigFileAndCoprocessor, AgreeAtTheQuarterTurns) {
    machine_with_coprocessor(true);
    init_trig(1440, "unused");
    const std::vector<int32_t> sines = entries(sin_table, 1440), cosines = entries(cos_table, 1440);
    load_trig_file(1440, KORVEL_BIN_DIR "/starfield");
    for (int32_t i = 0; i < 1440; i += 360) {
        EXPECT_EQ(sin_table[i], sines[i]) << i;
        EXPECT_EQ(cos_table[i], cosines[i]) << i;
    }
}

// Which record each entry reads, for numbered fixture files: a few entries by
// hand, the rest by the exact integer rule.
struct Resampling {
    const char* rule;
    int32_t records, steps;
    std::vector<std::pair<int32_t, int32_t>> entry_record;
};

void PrintTo(const Resampling& c, std::ostream* os) {
    *os << c.rule;
}

class Resampled : public TrigFile, public testing::WithParamInterface<Resampling> {};

TEST_P(Resampled, ReadsTheRecordOfItsRule) {
    const Resampling& c = GetParam();
    // One record beyond the count: halves going up may reach it.
    write(table_file(uint32_t(c.records), numbered_records(c.records + 1)));
    load_trig_file(c.steps, program.c_str());
    const std::vector<int32_t> k = records_read(c.steps);
    for (auto [entry, record] : c.entry_record) EXPECT_EQ(k[entry], record) << "entry " << entry;
    EXPECT_EQ(k, expected::records_for(c.records, c.steps));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Resampled,
    testing::Values(
        Resampling{"one step reads the first record only", 32767, 1, {{0, 0}}},
        Resampling{
            "half a record per step goes up to the record after the last", 1, 2, {{0, 0}, {1, 1}}},
        Resampling{"the step is cut to 16 fraction bits: the half turn of 32767 records in 720 "
                   "steps reads 16383, not the 16384 of the exact half",
                   32767,
                   720,
                   {{1, 46}, {360, 16383}, {719, 32721}}},
        Resampling{"the cut step loses a record at the half turn of 1440 steps too",
                   32767,
                   1440,
                   {{720, 16383}, {1439, 32744}}},
        Resampling{
            "a count that seven steps do not divide", 1440, 7, {{1, 206}, {2, 411}, {6, 1234}}},
        Resampling{"one step fewer than records falls a record behind at the half turn",
                   1440,
                   1439,
                   {{720, 720}, {1438, 1439}}},
        Resampling{
            "seven records stretched over 1440 steps", 7, 1440, {{719, 3}, {720, 3}, {1439, 7}}}),
    [](const testing::TestParamInfo<Resampling>& info) {
        return "case_" + std::to_string(info.index);
    });

// --- files the 1.0 reader took, and the ones it refused -----------------------

namespace original {

// The 1.0 file build, worked out on the file's bytes: the step in signed
// 32-bit arithmetic as it was (N x 65536 fits for every count it took), the
// running sum likewise, a record per entry read at 8k + 4, and nothing where
// it stopped with a fatal error.
std::optional<expected::Tables> read(const std::vector<uint8_t>& file, int32_t steps) {
    auto le32 = [&](size_t at, int64_t& v) {
        if (at + 4 > file.size()) return false;
        const uint32_t u = uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 |
                           uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24;
        v = u < 0x80000000u ? int64_t(u) : int64_t(u) - 0x100000000;
        return true;
    };
    int64_t count = 0;
    if (!le32(0, count) || count < 1 || count > 32767) return std::nullopt;
    const int32_t step16 = int32_t(count) * 65536 / steps;
    int32_t acc = 0;
    expected::Tables t;
    for (int32_t i = 0; i < steps; ++i) {
        const int32_t k = (acc + 0x8000) / 65536; // acc is never negative
        int64_t sine = 0, cosine = 0;
        if (!le32(4 + 8 * size_t(k), sine) || !le32(8 + 8 * size_t(k), cosine)) return std::nullopt;
        t.sines.push_back(expected::sixteen_bits(sine));
        t.cosines.push_back(expected::sixteen_bits(cosine));
        acc += step16;
    }
    return t;
}

} // namespace original

// Records of arbitrary values, the same for every run, so that every entry
// tells which record and which half it came from, and negative values show
// how the fraction bits are cut.
std::vector<Record> arbitrary_records(int32_t count) {
    std::mt19937 generator(uint32_t(count) * 2654435761u);
    std::vector<Record> r;
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t sine = generator();
        r.push_back({sine, uint32_t(generator())});
    }
    return r;
}

using CountAndSteps = std::tuple<int32_t, int32_t>;

class OriginalReader : public TrigFile, public testing::WithParamInterface<CountAndSteps> {
  protected:
    void expect_read_as(const std::vector<uint8_t>& file, const expected::Tables& want) {
        write(file);
        const int32_t steps = std::get<1>(GetParam());
        load_trig_file(steps, program.c_str());
        expect_tables(want, steps);
    }
};

// With the record after the last in the file, every resampling the reader
// can do, reaching that record or not, reads as it did in 1.0.
TEST_P(OriginalReader, ReadsAFileWithTheRecordAfterTheLastAsBefore) {
    const auto [count, steps] = GetParam();
    const std::vector<uint8_t> file = table_file(uint32_t(count), arbitrary_records(count + 1));
    const std::optional<expected::Tables> before = original::read(file, steps);
    ASSERT_TRUE(before) << "1.0 read this file";
    expect_read_as(file, *before);
}

// Without it: as in 1.0 when the resampling stays below it, and otherwise as
// the file with record 0 once more behind the last, which 1.0 did read.
TEST_P(OriginalReader, ReadsAFileOfOneTurnAsBeforeOrAsIfRecordZeroFollowedIt) {
    const auto [count, steps] = GetParam();
    const std::vector<Record> records = arbitrary_records(count);
    const std::vector<uint8_t> file = table_file(uint32_t(count), records);
    const std::optional<expected::Tables> before = original::read(file, steps);
    // 1.0 refused exactly the files whose resampling reaches record N.
    const int32_t last = expected::record_for(steps - 1, count, steps);
    ASSERT_EQ(bool(before), last < count);
    if (before) {
        expect_read_as(file, *before);
    } else {
        std::vector<Record> closed = records;
        closed.push_back(records[0]);
        const std::optional<expected::Tables> with_zero =
            original::read(table_file(uint32_t(count), closed), steps);
        ASSERT_TRUE(with_zero);
        expect_read_as(file, *with_zero);
    }
}

// Counts from one record to the largest against the programs' steps, a single
// step, and steps that divide no count evenly.
INSTANTIATE_TEST_SUITE_P(Counts, OriginalReader,
                         testing::Combine(testing::Values(1, 2, 7, 100, 360, 719, 720, 1440, 32767),
                                          testing::Values(1, 2, 7, 720, 1439, 1440, 1441)),
                         [](const testing::TestParamInfo<CountAndSteps>& info) {
                             return std::to_string(std::get<0>(info.param)) + "_records_" +
                                    std::to_string(std::get<1>(info.param)) + "_steps";
                         });

// --- mktrigdat ----------------------------------------------------------------

const std::string mktrigdat = KORVEL_TOOLS_DIR "/korvel-mktrigdat";

int32_t le32_at(const std::vector<uint8_t>& b, size_t offset) {
    return int32_t(uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 |
                   uint32_t(b[offset + 2]) << 16 | uint32_t(b[offset + 3]) << 24);
}

class Mktrigdat : public TrigFile {
  protected:
    std::vector<uint8_t> run_and_read(const std::vector<std::string>& extra) {
        std::vector<std::string> args{file};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = harness::run_program(mktrigdat, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return test::read_bytes(file);
    }
};

TEST_F(Mktrigdat, Writes1440RecordsOfTheNearestValuesByDefault) {
    const std::vector<uint8_t> b = run_and_read({});
    // The records of a turn and the record after the last, the full turn.
    ASSERT_EQ(b.size(), 4u + 8u * 1441);
    EXPECT_EQ(le32_at(b, 0), 1440);
    auto sine = [&](int k) { return le32_at(b, 4 + 8 * size_t(k)); };
    auto cosine = [&](int k) { return le32_at(b, 8 + 8 * size_t(k)); };
    // Quarter turns and 30 degrees are exact; 45 degrees is 759250124.994...,
    // which only rounding to nearest brings to ...125.
    EXPECT_EQ(sine(0), 0);
    EXPECT_EQ(cosine(0), 0x40000000);
    EXPECT_EQ(sine(120), 0x20000000);
    EXPECT_EQ(sine(180), 759250125);
    EXPECT_EQ(cosine(180), 759250125);
    EXPECT_EQ(cosine(240), 0x20000000);
    EXPECT_EQ(sine(360), 0x40000000);
    EXPECT_EQ(cosine(360), 0);
    EXPECT_EQ(sine(720), 0);
    EXPECT_EQ(cosine(720), -0x40000000);
    EXPECT_EQ(sine(1080), -0x40000000);
    EXPECT_EQ(cosine(1080), 0);
    EXPECT_EQ(sine(1440), 0);
    EXPECT_EQ(cosine(1440), 0x40000000);
    // The build ran the tool with its defaults.
    EXPECT_EQ(test::read_bytes(KORVEL_BIN_DIR "/trig.dat"), b);
}

TEST_F(Mktrigdat, WritesTheRecordCountItIsGiven) {
    const std::vector<uint8_t> b = run_and_read({"6"});
    ASSERT_EQ(b.size(), 4u + 8u * 7);
    EXPECT_EQ(le32_at(b, 0), 6);
    // Sixths of a turn: sin 60 degrees is 929887696.69... with 30 fraction
    // bits; the seventh record is the full turn.
    const std::vector<std::pair<int32_t, int32_t>> expected{
        {0, 0x40000000},  {929887697, 0x20000000},   {929887697, -0x20000000},
        {0, -0x40000000}, {-929887697, -0x20000000}, {-929887697, 0x20000000},
        {0, 0x40000000}};
    std::vector<std::pair<int32_t, int32_t>> records;
    for (size_t at = 4; at < b.size(); at += 8)
        records.push_back({le32_at(b, at), le32_at(b, at + 4)});
    EXPECT_EQ(records, expected);
}

// Every count the tool writes reads for the steps of both programs: those
// with fewer than half as many records as steps reach the record after the
// last, which the tool writes.
class MktrigdatFile : public Mktrigdat, public testing::WithParamInterface<CountAndSteps> {};

TEST_P(MktrigdatFile, ReadsForTheStepsOfBothProgramsInEveryEntry) {
    const auto [records, steps] = GetParam();
    run_and_read({std::to_string(records)});
    load_trig_file(steps, program.c_str());
    expect_tables(expected::from_tool_file(records, steps), steps);
}

INSTANTIATE_TEST_SUITE_P(Counts, MktrigdatFile,
                         testing::Combine(testing::Values(1, 2, 100, 360, 720, 1440, 32767),
                                          testing::Values(720, 1440)),
                         [](const testing::TestParamInfo<CountAndSteps>& info) {
                             return std::to_string(std::get<0>(info.param)) + "_records_" +
                                    std::to_string(std::get<1>(info.param)) + "_steps";
                         });

class MktrigdatBadArguments : public TrigFile,
                              public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(MktrigdatBadArguments, GetTheUsageLineAndStatusTwo) {
    std::vector<std::string> args = GetParam();
    for (std::string& a : args)
        if (a == "FILE") a = file;
    auto r = harness::run_program(mktrigdat, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("usage: mktrigdat OUTPUT [RECORDS]", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Table, MktrigdatBadArguments,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{""},
                                         std::vector<std::string>{"FILE", "0"},
                                         std::vector<std::string>{"FILE", "-1440"},
                                         std::vector<std::string>{"FILE", "32768"},
                                         std::vector<std::string>{"FILE", "99999999999999999999"},
                                         std::vector<std::string>{"FILE", "1440x"},
                                         std::vector<std::string>{"FILE", ""},
                                         std::vector<std::string>{"FILE", "1440", "more"}));

TEST_F(Mktrigdat, AnOutputThatCannotBeCreatedGetsAMessageAndStatusOne) {
    const std::string output = dir + "/missing/trig.dat";
    auto r = harness::run_program(mktrigdat, {output});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write " + output), std::string::npos) << r.err;
}

TEST_F(Mktrigdat, AnOutputThatFillsUpGetsAMessageAndStatusOne) {
    auto r = harness::run_program(mktrigdat, {"/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write /dev/full"), std::string::npos) << r.err;
}

} // namespace
