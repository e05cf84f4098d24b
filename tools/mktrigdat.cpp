// mktrigdat: writes the sine and cosine table file that programs read on a
// machine without a maths coprocessor.
//
//   mktrigdat OUTPUT [RECORDS]
//
// The file holds the record count N (default 1440), then N records of the sine
// and the cosine of 2 pi k / N, each a little-endian signed 32-bit value with
// 30 fraction bits, the nearest integer to the exact value, and then record N:
// the full turn, record 0 once more. A program reading the file for more
// than twice N steps rounds its last entries up to that record, and the
// readers of korvel 1.0 refuse a file without it.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/command_line.h"

namespace {

constexpr int32_t default_records = 1440;
// The loader refuses larger counts.
constexpr int32_t max_records = 32767;
constexpr long double one = 1073741824.0L; // 1.0 with 30 fraction bits

const command_line::Tool tool{
    "mktrigdat",
    "usage: mktrigdat OUTPUT [RECORDS]  (RECORDS 1.." + std::to_string(max_records) + ", default " +
        std::to_string(default_records) + ")",
    "Writes the sine and cosine table that the programs read from trig.dat beside\n"
    "themselves on a machine without a maths coprocessor: the record count, then\n"
    "RECORDS pairs of the sine and cosine of 2 pi k / RECORDS, little-endian signed\n"
    "32-bit values with 30 fraction bits, and the pair of the full turn (the first\n"
    "again), which a program asking for more than twice RECORDS steps reaches.\n"
    "OUTPUT is replaced only once the whole table is written.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"};

bool parse_records(const char* text, int32_t& records) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > max_records) return false;
    records = static_cast<int32_t>(value);
    return true;
}

struct Record {
    int32_t sine, cosine;
};

// The angle is reduced to a quarter turn with exact integer arithmetic first,
// so the quarter points come out as exactly 0 and +-1.0, and the remaining
// angle, below pi / 2, is evaluated in extended precision.
Record record(int32_t k, int32_t records) {
    const int64_t quarters = int64_t(k) * 4;
    const int64_t quadrant = quarters / records;
    const int64_t remainder = quarters % records;
    const long double theta = 1.5707963267948966192313216916397514L * remainder / records;
    const long double s = std::sin(theta), c = std::cos(theta);
    long double sine = 0, cosine = 0;
    switch (quadrant) {
    case 0: sine = s, cosine = c; break;
    case 1: sine = c, cosine = -s; break;
    case 2: sine = -s, cosine = -c; break;
    default: sine = -c, cosine = s; break;
    }
    return {static_cast<int32_t>(std::llround(sine * one)),
            static_cast<int32_t>(std::llround(cosine * one))};
}

void put_le32(std::vector<unsigned char>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(u >> shift));
}

} // namespace

int main(int argc, char** argv) {
    return command_line::run(tool, argc, argv, [](const std::vector<std::string>& operands) {
        int32_t records = default_records;
        if (operands.empty() || operands.size() > 2 || operands[0].empty() ||
            (operands.size() == 2 && !parse_records(operands[1].c_str(), records)))
            return command_line::refuse(tool);

        std::vector<unsigned char> bytes;
        bytes.reserve(4 + 8 * (size_t(records) + 1));
        put_le32(bytes, records);
        // k = records is the full turn, written as record 0 is.
        for (int32_t k = 0; k <= records; ++k) {
            const Record r = record(k % records, records);
            put_le32(bytes, r.sine);
            put_le32(bytes, r.cosine);
        }
        return command_line::write_output(tool, operands[0], bytes.data(), bytes.size());
    });
}
