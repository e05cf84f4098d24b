// The registers' bit fields the page's inspector decodes with: a slip in the
// table (two fields claiming one bit, a field of no bits, a name twice)
// would show a VGA programmer a register that no adapter has.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pc/devices/vga/register_fields.h"
#include "platform/vga.h"

namespace {

using pc::vga::RegisterField;
using pc::vga::RegisterFile;

struct File {
    const char* name;
    RegisterFile file;
    // How many registers the file has, so valid indexes run from 0 to count - 1.
    unsigned count;
};

// Walks every index of the five files and keeps a running union of the masks seen in one register,
// which makes an overlap show at the second field that claims a bit.
TEST(RegisterFields, EveryRegisterOfEveryFileHasFieldsThatShareNoBit) {
    namespace vga = pc::vga;
    for (const File& f : {File{"misc_output", RegisterFile::misc_output, 1},
                          File{"sequencer", RegisterFile::sequencer, vga::seq::count},
                          File{"graphics", RegisterFile::graphics, vga::gc::count},
                          File{"crtc", RegisterFile::crtc, vga::crtc::count},
                          File{"attribute", RegisterFile::attribute, vga::attr::count}}) {
        for (unsigned index = 0; index < f.count; ++index) {
            // Names the file and index in a failure, which the field's name alone would not tell.
            SCOPED_TRACE(std::string(f.name) + " register " + std::to_string(index));
            auto fields = pc::vga::register_fields(f.file, index);
            // Without this an index missing from the table would pass, as the loop over its fields
            // would have nothing to check.
            EXPECT_FALSE(fields.empty());
            unsigned claimed = 0;
            std::set<std::string> names;
            for (const RegisterField& field : fields) {
                // The overlap check below cannot catch a mask of 0, since 0 shares no bit with
                // anything.
                EXPECT_NE(field.mask, 0) << field.name;
                // With 0x01 and 0x04 already claimed, a field of 0x0C would give 0x04 here and
                // fail.
                EXPECT_EQ(claimed & field.mask, 0u)
                    << field.name << " claims a bit of another field";
                claimed |= field.mask;
                // insert() gives false in second when the set already holds the name.
                EXPECT_TRUE(names.insert(field.name).second) << field.name << " twice";
            }
        }
        // The index just past the end must give no fields, which ties the length of the table to
        // the count in the platform header.
        EXPECT_TRUE(pc::vga::register_fields(f.file, f.count).empty())
            << f.name << " has a register too many";
    }
}

// A few registers whose bits mean many things, field by field, written out
// here from the adapter's documentation rather than from the tables: a bit
// given to the wrong field, or a field at the wrong bit, shows.
struct Documented {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    RegisterFile file;
    unsigned index;
    // Name and mask of each field, the mask in its place in the register and not shifted down:
    // write_mode is 0x03, line_clock_halved 0x04.
    std::vector<std::pair<std::string, unsigned>> fields; // from bit 0 up
};

void PrintTo(const Documented& d, std::ostream* os) {
    *os << d.name;
}

class DocumentedFields : public testing::TestWithParam<Documented> {};

// Compares whole lists, so a missing field, an extra one or a change of order fails as much as a
// wrong mask. Bits that no field claims are pinned too: the clocking mode's masks add up to 0x3D,
// which leaves bits 1, 6 and 7 without a field.
TEST_P(DocumentedFields, AreTheBitsTheAdapterGivesThem) {
    const Documented& d = GetParam();
    std::vector<std::pair<std::string, unsigned>> got;
    for (const RegisterField& f : pc::vga::register_fields(d.file, d.index))
        got.emplace_back(f.name, f.mask);
    EXPECT_EQ(got, d.fields);
}

// These registers mix single flags with fields of several bits, such as the five-bit start_line at
// 0x1F beside cursor_off at 0x20, where a boundary one bit out would change both masks.
INSTANTIATE_TEST_SUITE_P(
    Registers, DocumentedFields,
    testing::Values(
        Documented{"SequencerClockingMode",
                   RegisterFile::sequencer,
                   0x01,
                   {{"eight_dot_characters", 0x01},
                    {"shift_load_2", 0x04},
                    {"dot_clock_halved", 0x08},
                    {"shift_load_4", 0x10},
                    {"screen_off", 0x20}}},
        Documented{"GraphicsMode",
                   RegisterFile::graphics,
                   0x05,
                   {{"write_mode", 0x03},
                    {"read_mode", 0x08},
                    {"host_odd_even", 0x10},
                    {"shift_interleave", 0x20},
                    {"shift_256", 0x40}}},
        Documented{"CrtcEndHorizontalRetrace",
                   RegisterFile::crtc,
                   0x05,
                   {{"end", 0x1F}, {"skew", 0x60}, {"blanking_end_bit5", 0x80}}},
        Documented{"CrtcCursorStart",
                   RegisterFile::crtc,
                   0x0A,
                   {{"start_line", 0x1F}, {"cursor_off", 0x20}}},
        Documented{"CrtcVerticalRetraceEnd",
                   RegisterFile::crtc,
                   0x11,
                   {{"retrace_end", 0x0F},
                    {"clear_vertical_interrupt", 0x10},
                    {"disable_vertical_interrupt", 0x20},
                    {"refresh_bandwidth", 0x40},
                    {"protect_0_7", 0x80}}},
        Documented{"CrtcUnderlineLocation",
                   RegisterFile::crtc,
                   0x14,
                   {{"underline_line", 0x1F}, {"count_by_4", 0x20}, {"doubleword_mode", 0x40}}},
        Documented{"CrtcModeControl",
                   RegisterFile::crtc,
                   0x17,
                   {{"row_scan_as_address_13", 0x01},
                    {"row_scan_as_address_14", 0x02},
                    {"line_clock_halved", 0x04},
                    {"count_by_2", 0x08},
                    {"address_wrap", 0x20},
                    {"byte_mode", 0x40},
                    {"sync_enable", 0x80}}},
        Documented{"AttributeModeControl",
                   RegisterFile::attribute,
                   0x10,
                   {{"graphics_mode", 0x01},
                    {"monochrome", 0x02},
                    {"line_graphics", 0x04},
                    {"blinking", 0x08},
                    {"panning_stops_at_compare", 0x20},
                    {"pixel_width_8", 0x40},
                    {"palette_bits_5_4", 0x80}}}),
    [](const testing::TestParamInfo<Documented>& i) { return std::string(i.param.name); });

TEST(RegisterFields, TheJsonListsEachFileRegisterByRegister) {
    const std::string json = pc::vga::register_fields_json();
    // rfind() with position 0 can match at the very start alone, so 0 means that the text begins
    // this way. The first bracket opens the file's list of registers, the second the list of
    // fields of register 0.
    EXPECT_EQ(json.rfind("{\"misc_output\":[[{\"name\":\"colour_io\",\"mask\":1}", 0), 0u)
        << json.substr(0, 80);
    // Masks are written in decimal: 8 is bit 3 and, below, 128 is bit 7. These two may stand
    // anywhere in the text.
    EXPECT_NE(json.find("{\"name\":\"chain4\",\"mask\":8}"), std::string::npos);
    EXPECT_NE(json.find("{\"name\":\"double_scan\",\"mask\":128}"), std::string::npos);
    EXPECT_EQ(json.back(), '}');
}

} // namespace
