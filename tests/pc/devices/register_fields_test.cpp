// The registers' bit fields the page's inspector decodes with: a slip in the
// table (two fields claiming one bit, a field of no bits, a name twice)
// would show a VGA programmer a register that no adapter has.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pc/devices/vga/register_fields.h"
#include "platform/vga.h"

namespace {

using pc::vga::RegisterField;
using pc::vga::RegisterFile;

struct File {
    const char* name;
    RegisterFile file;
    unsigned count;
};

TEST(RegisterFields, EveryRegisterOfEveryFileHasFieldsThatShareNoBit) {
    namespace vga = pc::vga;
    for (const File& f : {File{"misc_output", RegisterFile::misc_output, 1},
                          File{"sequencer", RegisterFile::sequencer, vga::seq::count},
                          File{"graphics", RegisterFile::graphics, vga::gc::count},
                          File{"crtc", RegisterFile::crtc, vga::crtc::count},
                          File{"attribute", RegisterFile::attribute, vga::attr::count}}) {
        for (unsigned index = 0; index < f.count; ++index) {
            SCOPED_TRACE(std::string(f.name) + " register " + std::to_string(index));
            auto fields = pc::vga::register_fields(f.file, index);
            EXPECT_FALSE(fields.empty());
            unsigned claimed = 0;
            std::set<std::string> names;
            for (const RegisterField& field : fields) {
                EXPECT_NE(field.mask, 0) << field.name;
                EXPECT_EQ(claimed & field.mask, 0u)
                    << field.name << " claims a bit of another field";
                claimed |= field.mask;
                EXPECT_TRUE(names.insert(field.name).second) << field.name << " twice";
            }
        }
        EXPECT_TRUE(pc::vga::register_fields(f.file, f.count).empty())
            << f.name << " has a register too many";
    }
}

TEST(RegisterFields, TheJsonListsEachFileRegisterByRegister) {
    const std::string json = pc::vga::register_fields_json();
    EXPECT_EQ(json.rfind("{\"misc_output\":[[{\"name\":\"colour_io\",\"mask\":1}", 0), 0u)
        << json.substr(0, 80);
    EXPECT_NE(json.find("{\"name\":\"chain4\",\"mask\":8}"), std::string::npos);
    EXPECT_NE(json.find("{\"name\":\"double_scan\",\"mask\":128}"), std::string::npos);
    EXPECT_EQ(json.back(), '}');
}

} // namespace
