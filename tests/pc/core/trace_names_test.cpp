// The trace's names, one table for the trace, the filter and the breaks: every
// name the trace writes is one the filter takes and, for a write, one a
// break takes at the same port; a name in none of them is refused with the
// nearest that is.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pc/core/settings.h"
#include "pc/core/write_breaks.h"
#include "pc/diagnostics/port_trace.h"
#include "tests/support/machine.h"

namespace {

using pc::PortAccess;

// The register names of one access as the trace wrote them ("seq.map_mask"
// of "seq.map_mask=0F", "crtc.offset" of "crtc.offset->28").
std::string name_of(const std::string& what) {
    const size_t arrow = what.find("->");
    return what.substr(0, arrow != std::string::npos ? arrow : what.find('='));
}

struct Seen {
    std::string name;
    PortAccess::Kind kind;
    uint16_t port;
};

// Every register of every file read and written back with the value it
// held (so the machine runs on as it was), one index past each file's last,
// and each port of its own read and written: the names the trace gave them.
std::vector<Seen> every_register_traced() {
    pc::Machine& m = test::machine();
    namespace vport = pc::vga::port;
    m.record_ports(100000);
    struct IndexedFile {
        uint16_t index_port;
        unsigned count;
    };
    for (const IndexedFile& f : {IndexedFile{vport::seq_index, pc::vga::seq::count},
                                 IndexedFile{vport::gc_index, pc::vga::gc::count},
                                 IndexedFile{vport::crtc_index, pc::vga::crtc::count}}) {
        for (unsigned i = 0; i <= f.count; ++i) {
            m.out8(f.index_port, uint8_t(i));
            const uint8_t v = m.in8(uint16_t(f.index_port + 1));
            m.out8(uint16_t(f.index_port + 1), v);
        }
        (void)m.in8(f.index_port);
    }
    // The attribute controller: an index at 3C0 (with the picture left on),
    // the value read at 3C1 and written back at 3C0.
    constexpr uint8_t picture_on = 0x20;
    for (unsigned i = 0; i <= pc::vga::attr::count; ++i) {
        (void)m.in8(vport::input_status_1);
        m.out8(vport::attribute, uint8_t(i | picture_on));
        const uint8_t v = m.in8(vport::attribute_read);
        m.out8(vport::attribute, v);
    }
    (void)m.in8(vport::attribute);
    const uint8_t misc = m.in8(vport::misc_output_read);
    m.out8(vport::misc_output, misc);
    (void)m.in8(vport::misc_output);
    const uint8_t mask = m.in8(vport::dac_pel_mask);
    m.out8(vport::dac_pel_mask, mask);
    (void)m.in8(vport::dac_read_index);
    m.out8(vport::dac_read_index, 0);
    (void)m.in8(vport::dac_data);
    const uint8_t write_index = m.in8(vport::dac_write_index);
    m.out8(vport::dac_write_index, write_index);
    m.out8(vport::input_status_1, 0);
    (void)m.in8(test::port::pic_command);
    m.out8(test::port::pic_command, test::end_of_interrupt);
    const uint8_t pic_mask = m.in8(pc::Pic::mask_port);
    m.out8(pc::Pic::mask_port, pic_mask);
    (void)m.in8(test::port::keyboard_data);
    m.out8(test::port::keyboard_data, 0);
    const uint8_t port_b = m.in8(test::port::system_control);
    m.out8(test::port::system_control, port_b);
    (void)m.in8(pc::KeyboardController::status_port);
    m.out8(pc::KeyboardController::status_port, 0);
    (void)m.in8(0x80);
    m.out8(0x80, 0);

    std::vector<Seen> seen;
    for (const PortAccess& a : m.port_trace().entries())
        if (a.kind != PortAccess::Kind::call) seen.push_back({name_of(a.what), a.kind, a.port});
    return seen;
}

TEST(TraceNames, EveryNameTheTraceWritesIsOneTheFilterAndABreakTake) {
    const std::vector<Seen> seen = every_register_traced();
    std::set<std::string> names;
    for (const Seen& s : seen) {
        names.insert(s.name);
        EXPECT_EQ(pc::check_setting("KORVEL_TRACE_FILTER", s.name), "") << s.name;
        // Numbered forms are no break's names: a port is given by number,
        // a DAC entry whole.
        const bool numbered = s.name.find("index_") != std::string::npos ||
                              s.name.rfind("port_", 0) == 0 || s.name.rfind("dac[", 0) == 0;
        if (s.kind != PortAccess::Kind::out || numbered) continue;
        std::string error;
        const std::vector<pc::WriteBreak> b = pc::parse_write_breaks(s.name, error);
        ASSERT_EQ(error, "") << s.name;
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].port, s.port) << s.name << ": a break would wait at another port";
    }
    // 5 + 9 + 25 + 21 registers, an unnamed index and the index port of
    // each file, and the 16 names of the ports of their own.
    EXPECT_EQ(names.size(), 60u + 4 + 4 + 16);
    for (const char* name : {"seq.memory_mode", "gc.bit_mask", "crtc.line_compare",
                             "attr.colour_select", "seq.index_05", "gc.index_09", "crtc.index_19",
                             "attr.index_15", "crtc.index", "attr.index", "input_status_0",
                             "dac.state", "pic.in_service", "keyboard.command", "port_0080"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

struct FilterCase {
    const char* value;
    const char* error; // empty: taken
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.value;
}

class TraceFilterNames : public testing::TestWithParam<FilterCase> {};

TEST_P(TraceFilterNames, AreTakenWhenTheyBeginANameTheTraceWritesElseTheNearestIsSaid) {
    EXPECT_EQ(pc::check_setting("KORVEL_TRACE_FILTER", GetParam().value), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceFilterNames,
    testing::Values(
        FilterCase{"crtc.index_1,attr.index_15,seq.index_FF", ""},
        FilterCase{"dac[255].blue,dac[25,dac[,dac[0].g", ""},
        FilterCase{"port_00,port_00A0,pic.in,keyboard.command,input_status_0,c", ""},
        FilterCase{"crtc.bogus", "KORVEL_TRACE_FILTER=\"crtc.bogus\" is not valid: item 1: "
                                 "crtc.bogus begins no name the trace writes (did you mean "
                                 "crtc.offset?)"},
        FilterCase{"crtc,seq.mapmask", "KORVEL_TRACE_FILTER=\"crtc,seq.mapmask\" is not valid: "
                                       "item 2: seq.mapmask begins no name the trace writes "
                                       "(did you mean seq.map_mask?)"},
        FilterCase{"calls", "KORVEL_TRACE_FILTER=\"calls\" is not valid: item 1: calls begins "
                            "no name the trace writes (did you mean call?)"},
        FilterCase{"nonsense", "KORVEL_TRACE_FILTER=\"nonsense\" is not valid: item 1: nonsense "
                               "begins no name the trace writes (did you mean seq.reset?)"},
        FilterCase{"crtc,zzz.foo", "KORVEL_TRACE_FILTER=\"crtc,zzz.foo\" is not valid: item 2: "
                                   "zzz.foo begins no name the trace writes (did you mean "
                                   "call?)"},
        FilterCase{"crtc.start_address_higher",
                   "KORVEL_TRACE_FILTER=\"crtc.start_address_higher\" is not valid: item 1: "
                   "crtc.start_address_higher begins no name the trace writes (did you mean "
                   "crtc.start_address_high?)"},
        // An entry past the DAC's last, or written with a zero the trace
        // never writes; an index the attribute controller cannot select, one
        // the CRTC has a name for.
        FilterCase{"dac[256]",
                   "KORVEL_TRACE_FILTER=\"dac[256]\" is not valid: item 1: dac[256] "
                   "begins no name the trace writes (a DAC entry is dac[0] to dac[255], as the "
                   "trace writes it)"},
        FilterCase{"dac[07]", "KORVEL_TRACE_FILTER=\"dac[07]\" is not valid: item 1: dac[07] "
                              "begins no name the trace writes (a DAC entry is dac[0] to "
                              "dac[255], as the trace writes it)"},
        FilterCase{"attr.index_20", "KORVEL_TRACE_FILTER=\"attr.index_20\" is not valid: item 1: "
                                    "attr.index_20 begins no name the trace writes (did you "
                                    "mean attr.index?)"},
        FilterCase{"crtc.index_00", "KORVEL_TRACE_FILTER=\"crtc.index_00\" is not valid: item 1: "
                                    "crtc.index_00 begins no name the trace writes (did you "
                                    "mean crtc.index?)"}));

struct BreakCase {
    const char* text;
    pc::WriteBreak::Kind kind;
    uint16_t port;
    uint8_t index;
};

// The ports of their own by name, each at the port the trace names it for
// a write; the attribute controller's index apart from its data at one port.
TEST(TraceNames, ABreakTakesEveryWrittenNameAtItsPort) {
    using Kind = pc::WriteBreak::Kind;
    for (const BreakCase& c : {BreakCase{"pic.command", Kind::port, 0x20, 0},
                               BreakCase{"keyboard.command", Kind::port, 0x64, 0},
                               BreakCase{"keyboard.port_b", Kind::port, 0x61, 0},
                               BreakCase{"misc_output", Kind::port, 0x3C2, 0},
                               BreakCase{"seq.index", Kind::port, 0x3C4, 0},
                               BreakCase{"attr.index", Kind::attribute_index, 0x3C0, 0},
                               BreakCase{"attr.mode_control", Kind::register_in_file, 0x3C0, 0x10},
                               BreakCase{"crtc.offset", Kind::register_in_file, 0x3D5, 0x13}}) {
        std::string error;
        const std::vector<pc::WriteBreak> b = pc::parse_write_breaks(c.text, error);
        ASSERT_EQ(error, "") << c.text;
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].kind, c.kind) << c.text;
        EXPECT_EQ(b[0].port, c.port) << c.text;
        if (c.kind == Kind::register_in_file) {
            EXPECT_EQ(b[0].index, c.index) << c.text;
        }
    }
}

TEST(TraceNames, ABreakRefusesANameOnlyReadAndANameThatIsNone) {
    for (const auto& [text, expected] : std::vector<std::pair<const char*, const char*>>{
             {"dac.state", "condition 1: dac.state is only read, and a break stops at a write"},
             {"seq.map_mask,pic.in_service",
              "condition 2: pic.in_service is only read, and a break stops at a write"},
             {"keyboard.comand",
              "condition 1: it names no register or port (did you mean keyboard.command?)"}}) {
        std::string error;
        EXPECT_TRUE(pc::parse_write_breaks(text, error).empty()) << text;
        EXPECT_EQ(error, expected);
    }
}

} // namespace
