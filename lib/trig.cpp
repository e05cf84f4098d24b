#include <korvel/trig.h>

#include <cmath>
#include <cstdio>

#include "lib/data_file.h"
#include "lib/fresh_state.h"
#include "lib/trig_tables.h"
#include <korvel/error.h>
#include <korvel/memory.h>
#include <korvel/path.h>

namespace korvel {

int32_t* sin_table = nullptr;
int32_t* cos_table = nullptr;
int32_t trig_steps = 0;

namespace {

// The tables the library built last, and their entries.
const int32_t* built_sin_table = nullptr;
const int32_t* built_cos_table = nullptr;
int32_t built_steps = 0;

// A table file holds 1 to 32767 records, so that the count as a 16.16 value
// fits in 32 bits. Any other count means a damaged or foreign file, which
// cannot be resampled.
constexpr int32_t max_file_records = 32767;

// Where record 0 starts: behind the count.
constexpr int first_record_at = 4;

constexpr char invalid_count_message[] = "Invalid record count in trig.dat.";

// The longest path the host opens; a longer one is "File name too long.".
constexpr size_t file_name_size = 4096;

// A step count below 1 makes empty tables rather than a negative size.
uint64_t table_bytes(int32_t steps) {
    return steps > 0 ? uint64_t(steps) * 4 : 0;
}

void allocate_tables(int32_t steps) {
    sin_table = static_cast<int32_t*>(mem_alloc(table_bytes(steps)));
    cos_table = static_cast<int32_t*>(mem_alloc(table_bytes(steps)));
    built_sin_table = sin_table;
    built_cos_table = cos_table;
    built_steps = steps;
}

void compute_trig_tables(int32_t steps) {
    allocate_tables(steps);
    if (steps < 1) return;
    const double step = 6.283185307179586 / steps;
    for (int32_t i = 0; i < steps; ++i) {
        // The angle is formed afresh for every entry: an accumulated sum would
        // drift by a rounding error per step.
        const double x = i * step;
        sin_table[i] = static_cast<int32_t>(std::sin(x) * 65536.0);
        cos_table[i] = static_cast<int32_t>(std::cos(x) * 65536.0);
    }
}

// One little-endian 32-bit value; false when fewer than four bytes arrive.
bool read_le32(std::FILE* file, int32_t& value) {
    unsigned char b[4];
    if (std::fread(b, 1, sizeof b, file) != sizeof b) return false;
    value = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                 uint32_t(b[3]) << 24);
    return true;
}

[[noreturn]] void fail(std::FILE* file, const char* message) {
    std::fclose(file);
    fatal_error(message);
}

// Whether nothing more is to be read at the file position: the record that
// starts there is not in the file at all. A read error is not the end, so the
// read that follows reports it.
bool at_end(std::FILE* file) {
    const int c = std::fgetc(file);
    if (c == EOF) return std::feof(file) != 0;
    std::ungetc(c, file);
    return false;
}

// 30 fraction bits to the tables' 16; the shift rounds towards minus infinity.
int32_t to_table_value(int32_t file_value) {
    return file_value >> 14;
}

} // namespace

int32_t trig_table_steps() {
    const bool built = sin_table && sin_table == built_sin_table && cos_table == built_cos_table;
    return built ? built_steps : trig_steps;
}

void init_trig(int32_t steps, const char* program_path) {
    trig_steps = steps;
    if (has_coprocessor())
        compute_trig_tables(steps);
    else
        load_trig_file(steps, program_path);
}

void load_trig_file(int32_t steps, const char* program_path) {
    // Checked before anything is allocated: the file is found by the program's
    // path, and a program that passed none gets told so rather than crashing.
    if (!program_path) fatal_error("Program path not given for trig.dat.");
    allocate_tables(steps);

    char file_name[file_name_size];
    path_join(program_path, "trig.dat", file_name, sizeof file_name);
    std::FILE* file = data_file::open_for_reading(file_name);
    if (!file) {
        static constexpr char prefix[] = "Unable to open file: ";
        char message[sizeof prefix + file_name_size];
        std::snprintf(message, sizeof message, "%s%s", prefix, file_name);
        fatal_error(message);
    }

    int32_t records = 0;
    if (!read_le32(file, records)) fail(file, "Unable to read file.");
    if (records < 1 || records > max_file_records) fail(file, invalid_count_message);

    // 16.16 file records per table entry. Formed in 64 bits, so the product
    // and the running sum are exact for every count and step.
    const int64_t step16 = steps > 0 ? int64_t(records) * 65536 / steps : 0;
    int64_t acc = 0;
    for (int32_t i = 0; i < steps; ++i) {
        const int64_t k = (acc + 0x8000) >> 16; // nearest record, halves going up
        // Every entry seeks, even when k repeats: the file position after a
        // read is never relied on.
        if (std::fseek(file, long(8 * k + first_record_at), SEEK_SET) != 0)
            fail(file, "File I/O error.");
        // Halves going up take the last entries, within half a record of the
        // full turn, to record N, when there are fewer than half as many
        // records as steps. A file that holds it is read as it stands; one
        // that ends where it would start (as every file mktrigdat wrote
        // before 1.1 does) gets record 0, the same angle a turn earlier.
        if (k == records && at_end(file) && std::fseek(file, long(first_record_at), SEEK_SET) != 0)
            fail(file, "File I/O error.");
        int32_t sine = 0, cosine = 0;
        if (!read_le32(file, sine)) fail(file, "Unable to read file.");
        sin_table[i] = to_table_value(sine);
        if (!read_le32(file, cosine)) fail(file, "Unable to read file.");
        cos_table[i] = to_table_value(cosine);
        acc += step16;
    }
    std::fclose(file);
}

void fresh::reset_trig() {
    built_sin_table = nullptr;
    built_cos_table = nullptr;
    built_steps = 0;
}

} // namespace korvel
