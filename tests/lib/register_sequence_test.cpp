// The order of the library's register accesses, read from the machine's port
// trace and stated as data: the sequence a real VGA needs. The virtual PC
// forgives many wrong orders (a clock changed without the sequencer held in
// reset, a start address written low byte first, a palette sent before the
// retrace), a real adapter does not; these tables catch them. A failing row
// names its step.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "pc/machine/machine.h"
#include "platform/bios_services.h"
#include <korvel/korvel.h>

namespace {

using pc::Machine;
using pc::PortAccess;

// The same pair serves two checks: expect_steps compares `access` for exact equality, while
// expect_journal treats it as a pattern whose braces are fields.
struct Step {
    const char* name;   // the rule the step stands for
    std::string access; // as the trace names it
};

// The display setting must be in the environment before Machine::get(), because the machine reads
// its settings when it is first used. Recording is switched on here, ahead of the mode set, so
// that the mode set's own accesses are in the trace.
Machine& traced_machine() {
    setenv("KORVEL_DISPLAY", "headless", 1);
    Machine& m = Machine::get();
    m.record_ports();
    return m;
}

// Software interrupts and port accesses share one list, so a table can say that the BIOS call
// comes before the first register write. The "call " prefix tells the two apart.
std::vector<std::string> accesses(const std::vector<PortAccess>& trace) {
    std::vector<std::string> out;
    for (const PortAccess& a : trace)
        out.push_back(a.kind == PortAccess::Kind::call ? "call " + a.what : a.what);
    return out;
}

// The trace from `from` on must begin with `steps`, in order.
void expect_steps(const std::vector<std::string>& trace, size_t from,
                  const std::vector<Step>& steps) {
    // Entries beyond the last step are accepted, so a table may describe just the beginning of a
    // trace. A trace that is too short ends this function but not the calling test, which still
    // reaches its shutdown(). A wrong entry is reported and the comparison goes on.
    for (size_t i = 0; i < steps.size(); ++i) {
        ASSERT_LT(from + i, trace.size()) << "missing step " << i << ": " << steps[i].name;
        EXPECT_EQ(trace[from + i], steps[i].access) << "step " << i << ": " << steps[i].name;
    }
}

// ---------------------------------------------------------------- mode set

struct ModeSequence {
    uint32_t mode;
    std::string misc_output;
    // The record's CRTC settings, in the record's order.
    std::vector<std::string> crtc;
    // Held as the full access text with its "crtc." prefix, unlike the rows of `crtc`, which get
    // theirs in the test. The register counts in words: 0x28 is 40 words, or 80 bytes per row in
    // each plane, which is 320 pixels; 0x2D is 45 words, 90 bytes and 360 pixels.
    std::string offset;
};

// The registers of modes 1 (25 MHz clock) and 3 (28 MHz clock), written out
// from the mode table's columns.
const ModeSequence mode_sequences[] = {
    {1,
     "misc_output=E3",
     {"horizontal_total=5F", "horizontal_display_end=4F", "start_horizontal_blanking=50",
      "end_horizontal_blanking=82", "start_horizontal_retrace=54", "end_horizontal_retrace=80",
      "vertical_total=0D", "overflow=3E", "vertical_retrace_start=EA", "vertical_retrace_end=AC",
      "vertical_display_end=DF", "start_vertical_blanking=E7", "end_vertical_blanking=06",
      "maximum_scan_line=41", "underline_location=00", "mode_control=E3"},
     "crtc.offset=28"},
    {3,
     "misc_output=E7",
     {"horizontal_total=6B", "horizontal_display_end=59", "start_horizontal_blanking=5A",
      "end_horizontal_blanking=8E", "start_horizontal_retrace=5E", "end_horizontal_retrace=8A",
      "vertical_total=0D", "overflow=3E", "vertical_retrace_start=EA", "vertical_retrace_end=8C",
      "vertical_display_end=DF", "start_vertical_blanking=E7", "end_vertical_blanking=06",
      "maximum_scan_line=41", "underline_location=00", "mode_control=E3"},
     "crtc.offset=2D"},
};

class ModeSetSequence : public testing::TestWithParam<ModeSequence> {};

TEST_P(ModeSetSequence, IsTheOneARealAdapterNeeds) {
    const ModeSequence& mode = GetParam();
    Machine& m = traced_machine();
    init_modex(mode.mode);
    // The protection steps are a read, modify and write: mode 13h leaves 8E in vertical retrace
    // end, and clearing bit 7 gives 0E. While that bit is set, a VGA ignores writes to CRTC
    // registers 0 to 7, which include the horizontal timings and vertical total.
    std::vector<Step> steps = {
        {"BIOS mode 13h first", "call int 10 ax=0013"},
        {"unchained: chain-4 and odd/even off", "seq.memory_mode=06"},
        {"sequencer held in reset before the clock changes", "seq.reset=01"},
        {"the dot clock, under the reset", mode.misc_output},
        {"the sequencer running again after the clock", "seq.reset=03"},
        {"CRTC protection: the index of vertical retrace end", "crtc.index=vertical_retrace_end"},
        {"CRTC protection: read back", "crtc.vertical_retrace_end->8E"},
        {"CRTC protection: bit 7 cleared before the CRTC list", "crtc.vertical_retrace_end=0E"},
    };
    // The order within the record matters too. Its vertical retrace end value, AC or 8C, has bit 7
    // set again and so restores the protection; the eight protected registers, horizontal total to
    // overflow, therefore stand ahead of it in the list.
    for (const std::string& r : mode.crtc)
        steps.push_back({"the CRTC list in the record's order", "crtc." + r});
    steps.push_back({"the offset last", mode.offset});
    // The check ends with this access; whatever the palette read-back does next is left open.
    steps.push_back({"then the palette read back from entry 0", "dac.read_index=0"});
    expect_steps(accesses(m.port_trace().entries()), 0, steps);
    shutdown();
}

// The suffix makes the cases read Mode1 and Mode3; two rows with the same mode would give
// duplicate test names.
INSTANTIATE_TEST_SUITE_P(TwoClocks, ModeSetSequence, testing::ValuesIn(mode_sequences),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

// --------------------------------------------------------------- page flip

// Indexes in the trace of the start address writes and the status reads.
struct Flip {
    std::vector<std::string> writes; // everything but the status reads
    std::vector<uint8_t> status;     // the values input status 1 gave, in order
    // Both stay 0 when nothing of their kind was traced, so they mean something only together with
    // `status` and `writes`. For a correct flip the writes are at 0 and 1 and the first status
    // read is at 2.
    size_t first_status = 0, last_write = 0;
    // Points into the trace given to read_flip and is valid only while that trace is left
    // unchanged. It is null for an empty trace, hence the assertion before its use.
    const PortAccess* last = nullptr;
};

// Sorts the trace by port: reads of input status 1 give the timing of the wait, and all other
// entries count as writes, so a stray access of another kind makes the comparison of `writes`
// fail.
Flip read_flip(const std::vector<PortAccess>& trace) {
    Flip f;
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].port == pc::vga::port::input_status_1) {
            if (f.status.empty()) f.first_status = i;
            f.status.push_back(uint8_t(trace[i].value));
        } else {
            f.writes.push_back(trace[i].what);
            f.last_write = i;
        }
    }
    if (!trace.empty()) f.last = &trace.back();
    return f;
}

// The full status value is compared, so both bits must be set together in the retrace, and 0x00
// means the beam was inside the visible picture.
constexpr uint8_t in_retrace =
    pc::vga::input_status::vertical_retrace | pc::vga::input_status::display_disabled;

// The status reads as the waits see them: each run of reads with the
// retrace bit alike as one entry. Display enable comes and goes every scan
// line in between, which the waits pass over.
std::vector<bool> retrace_runs(const std::vector<uint8_t>& status) {
    std::vector<bool> runs;
    for (uint8_t v : status) {
        bool retrace = v & pc::vga::input_status::vertical_retrace;
        if (runs.empty() || runs.back() != retrace) runs.push_back(retrace);
    }
    return runs;
}

TEST(PageFlip, StartAddressHighThenLowThenTheWaitForTheNextRetraceStart) {
    Machine& m = traced_machine();
    init_modex(1);
    const auto& beam = m.beam();
    ASSERT_FALSE(beam.in_retrace(m.clock().now())) << "the mode set leaves the beam in the picture";
    m.port_trace().clear();
    const uint32_t frame = m.frame_number();
    gfx.show_page(1);
    Flip f = read_flip(m.port_trace().entries());
    // Page 1 of mode 1 starts at 19200 = 0x4B00.
    ASSERT_EQ(f.writes,
              (std::vector<std::string>{"crtc.start_address_high=4B", "crtc.start_address_low=00"}))
        << "start address: high byte, then low byte, nothing else";
    EXPECT_LT(f.last_write, f.first_status) << "both halves written before the wait";
    EXPECT_EQ(retrace_runs(f.status), (std::vector<bool>{false, true}))
        << "outside a retrace: one wait, for the retrace to begin";
    EXPECT_EQ(f.status.back(), in_retrace);
    ASSERT_NE(f.last, nullptr);
    EXPECT_EQ(f.last->frame, frame + 1) << "returns at the next retrace start";
    EXPECT_EQ(f.last->line, beam.timing().retrace_start) << "on the retrace's first line";
    EXPECT_EQ(m.displayed_start(), 0x4B00u);
    shutdown();
}

TEST(PageFlip, CalledInARetraceLetsItPassAndReturnsAtTheStartOfTheNext) {
    Machine& m = traced_machine();
    init_modex(1);
    // Into the retrace without a status read, so that the first read is the
    // routine's own and sees the retrace.
    m.run_until(m.beam().next_edge_after(m.clock().now()) + 1'000'000);
    ASSERT_TRUE(m.beam().in_retrace(m.clock().now()));
    const uint32_t frame = m.frame_number();
    m.port_trace().clear();
    gfx.show_page(1);
    Flip f = read_flip(m.port_trace().entries());
    EXPECT_EQ(retrace_runs(f.status), (std::vector<bool>{true, false, true}))
        << "a retrace under way is let pass: wait for its end, then for the next start";
    EXPECT_EQ(f.status.back(), in_retrace);
    ASSERT_NE(f.last, nullptr);
    EXPECT_EQ(f.last->frame, frame + 1);
    EXPECT_EQ(f.last->line, m.beam().timing().retrace_start);
    shutdown();
}

// ----------------------------------------------------------- palette load

TEST(PaletteLoad, IndexThenTheWaitThenAll768BytesAtTheRetraceStart) {
    Machine& m = traced_machine();
    init_modex(1);
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t((i * 7 + i / 3) & 0x3F);
    m.port_trace().clear();
    const uint32_t frame = m.frame_number();
    gfx.set_palette(palette);
    const auto& trace = m.port_trace().entries();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0].what, "dac.write_index=0") << "the write index before the wait";
    size_t i = 1;
    std::vector<uint8_t> status;
    while (i < trace.size() && trace[i].port == pc::vga::port::input_status_1)
        status.push_back(uint8_t(trace[i++].value));
    EXPECT_EQ(retrace_runs(status), (std::vector<bool>{false, true}))
        << "then the wait for the next retrace start";
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), in_retrace);
    ASSERT_EQ(trace.size(), i + 768) << "then the 768 data bytes and nothing else";
    static const char* component[] = {"red", "green", "blue"};
    for (int k = 0; k < 768; ++k) {
        const PortAccess& a = trace[i + size_t(k)];
        ASSERT_EQ(a.what, pc::format("dac[%d].%s=%02X", k / 3, component[k % 3], palette[k]))
            << "data byte " << k << " in order";
        ASSERT_EQ(a.frame, frame + 1) << "data byte " << k << " sent in the retrace";
        ASSERT_EQ(a.line, m.beam().timing().retrace_start)
            << "data byte " << k << " sent right at the retrace start";
    }
    shutdown();
}

// --------------------------------------------------------- map-mask writes

// The outputs a routine makes, in order, with their width: a 16-bit write
// selects the register again, a data-port byte relies on the selection made
// once before.
std::vector<std::string> map_masks(const std::vector<PortAccess>& trace) {
    // Reads and interrupt calls are left out. The width is kept because a 16-bit output carries
    // index and data together, whereas the 8-bit form shows up as two kinds of entry, seq.index
    // and the mask.
    std::vector<std::string> out;
    for (const PortAccess& a : trace)
        if (a.kind == PortAccess::Kind::out)
            out.push_back((a.width == 16 ? "out16 " : "out8 ") + a.what);
    return out;
}

struct MaskCase {
    const char* routine;
    // Lambdas without captures convert to this plain function pointer. The bitmap is passed to all
    // rows, though just the two put_bitmap rows draw it.
    void (*draw)(Bitmap*);
    std::vector<std::string> writes;
};

const MaskCase mask_cases[] = {
    {"put_pixel_plane_2", [](Bitmap*) { gfx.put_pixel(6, 3, 9); }, {"out16 seq.map_mask=04"}},
    {"hline_within_one_group", [](Bitmap*) { gfx.hline(5, 6, 3, 9); }, {"out16 seq.map_mask=06"}},
    {"hline_two_edges_no_middle",
     [](Bitmap*) { gfx.hline(2, 5, 3, 9); },
     {"out16 seq.map_mask=0C", "out16 seq.map_mask=03"}},
    {"hline_edges_then_middle",
     [](Bitmap*) { gfx.hline(3, 20, 3, 9); },
     {"out16 seq.map_mask=08", "out16 seq.map_mask=01", "out16 seq.map_mask=0F"}},
    {"hline_either_order",
     [](Bitmap*) { gfx.hline(20, 3, 3, 9); },
     {"out16 seq.map_mask=08", "out16 seq.map_mask=01", "out16 seq.map_mask=0F"}},
    {"vline_once", [](Bitmap*) { gfx.vline(7, 2, 40, 9); }, {"out16 seq.map_mask=08"}},
    {"clear_page_once", [](Bitmap*) { gfx.clear_page(9); }, {"out16 seq.map_mask=0F"}},
    {"fill_box_per_row",
     [](Bitmap*) { gfx.fill_box(1, 1, 2, 2, 9); },
     {"out16 seq.map_mask=06", "out16 seq.map_mask=06"}},
    {"put_bitmap_select_once_then_four_planes",
     [](Bitmap* b) { gfx.put_bitmap(b, 2, 1); },
     {"out8 seq.index=map_mask", "out8 seq.map_mask=04", "out8 seq.map_mask=08",
      "out8 seq.map_mask=01", "out8 seq.map_mask=02"}},
    {"put_bitmap_masked_likewise",
     [](Bitmap* b) { gfx.put_bitmap_masked(b, 7, 1); },
     {"out8 seq.index=map_mask", "out8 seq.map_mask=08", "out8 seq.map_mask=01",
      "out8 seq.map_mask=02", "out8 seq.map_mask=04"}},
    {"get_pixel_reads_through_read_map_select",
     [](Bitmap*) { (void)gfx.get_pixel(5, 1); },
     {"out16 gc.read_map_select=01"}},
    // Clipped calls write what their part on the screen needs, and a call
    // wholly off it writes nothing.
    {"hline_clipped_at_the_left",
     [](Bitmap*) { gfx.hline(-1, 5, 3, 9); },
     {"out16 seq.map_mask=0F", "out16 seq.map_mask=03"}},
    {"put_bitmap_clipped_at_the_left_starts_at_plane_0",
     [](Bitmap* b) { gfx.put_bitmap(b, -3, 1); },
     {"out8 seq.index=map_mask", "out8 seq.map_mask=01", "out8 seq.map_mask=02",
      "out8 seq.map_mask=04", "out8 seq.map_mask=08"}},
    {"put_pixel_off_the_screen", [](Bitmap*) { gfx.put_pixel(320, 0, 9); }, {}},
    {"get_pixel_off_the_screen", [](Bitmap*) { (void)gfx.get_pixel(0, 240); }, {}},
    {"fill_box_off_the_screen", [](Bitmap*) { gfx.fill_box(-10, 0, 10, 5, 9); }, {}},
    {"put_bitmap_off_the_screen", [](Bitmap* b) { gfx.put_bitmap(b, 0, -3); }, {}},
};

class MapMask : public testing::TestWithParam<MaskCase> {};

TEST_P(MapMask, EachRoutineWritesItsMasksOnceEachInOrder) {
    Machine& m = traced_machine();
    init_modex(1);
    gfx.set_draw_page(1);
    // Nine columns are enough for all four planes to receive some, so no plane pass is without
    // pixels. Creating and filling the bitmap comes before the trace is cleared, which leaves the
    // drawing routine's accesses alone in it.
    Bitmap* b = gfx.create_bitmap(9, 3);
    for (int i = 0; i < 27; ++i) b->pixels[i] = uint8_t(i % 5);
    m.port_trace().clear();
    GetParam().draw(b);
    EXPECT_EQ(map_masks(m.port_trace().entries()), GetParam().writes);
    gfx.free_bitmap(b);
    shutdown();
}

INSTANTIATE_TEST_SUITE_P(PlanarRoutines, MapMask, testing::ValuesIn(mask_cases),
                         [](const auto& info) { return std::string(info.param.routine); });

// ------------------------------------------- installs, removals and the exit

// A journal step with named hex fields: "{name}" matches a run of hex digits
// the first time and must be the same digits wherever it comes again, so
// that "the vector given back is the one read" is part of the data.
class Bindings {
  public:
    // Walks pattern and entry side by side and must use up both completely. New fields go into a
    // copy that replaces the stored values only on success, so a failed match binds nothing.
    bool matches(const std::string& pattern, const std::string& entry) {
        std::map<std::string, std::string> tentative = values_;
        size_t p = 0, e = 0;
        while (p < pattern.size()) {
            if (pattern[p] == '{') {
                size_t close = pattern.find('}', p);
                std::string name = pattern.substr(p + 1, close - p - 1);
                size_t end = e;
                // The run is greedy, so a field in a pattern must be followed by something that is
                // not a hex digit, such as ":" or "+", or by the end.
                while (end < entry.size() && std::isxdigit(static_cast<unsigned char>(entry[end])))
                    ++end;
                if (end == e) return false;
                std::string digits = entry.substr(e, end - e);
                // emplace keeps a value that is already there, so `at` then refers to the earlier
                // digits. They are compared as text: 0A and A would differ. The nameless field
                // "{}" skips the comparison and accepts different digits each time.
                auto [at, fresh] = tentative.emplace(name, digits);
                if (!name.empty() && !fresh && at->second != digits) return false;
                p = close + 1;
                e = end;
            } else {
                if (e >= entry.size() || entry[e] != pattern[p]) return false;
                ++p;
                ++e;
            }
        }
        if (e != entry.size()) return false;
        values_ = std::move(tentative);
        // Nameless fields were stored under the empty name along with the others; removing it
        // keeps them from carrying over to the next entry.
        values_.erase("");
        return true;
    }

  private:
    std::map<std::string, std::string> values_;
};

// Entries that begin with "mouse event" are dropped, so the step tables need not account for them.
std::vector<std::string> service_calls(const std::vector<std::string>& journal) {
    std::vector<std::string> out;
    for (const std::string& e : journal)
        if (e.rfind("mouse event", 0) != 0) out.push_back(e);
    return out;
}

// Stricter than expect_steps: the journal must end with the last step. The first mismatch stops
// the check, since later steps may reuse fields that the failed one would have bound.
void expect_journal(const std::vector<std::string>& journal, const std::vector<Step>& steps,
                    Bindings& b) {
    for (size_t i = 0; i < steps.size(); ++i) {
        ASSERT_LT(i, journal.size()) << "missing step " << i << ": " << steps[i].name;
        ASSERT_TRUE(b.matches(steps[i].access, journal[i]))
            << "step " << i << ": " << steps[i].name << "\n  expected " << steps[i].access
            << "\n  got      " << journal[i];
    }
    EXPECT_EQ(journal.size(), steps.size()) << "nothing after the last step";
}

// A handler on the driver before the library's. The driver's reset, which
// the library's detection is, turns its calls off and keeps its address:
// what the library is given back by function 0x14, and gives back at the
// exit, is that address with a mask of 0.
constexpr uint16_t previous_mask = 0x000A, previous_segment = 0x1234, previous_offset = 0x5678;

void register_previous_mouse_handler() {
    pc::RealModeRegs r{};
    r.set_ax(0x000C);
    r.set_cx(previous_mask);
    r.set_dx(previous_offset);
    r.es = previous_segment;
    Machine::get().real_mode_interrupt(pc::service::mouse, r);
}

TEST(InstallAndExit, KeyboardAndMouseGoInAndComeOutInTheirOrder) {
    Machine& m = traced_machine();
    register_previous_mouse_handler();
    m.journal().clear();

    keyboard_init();
    init_modex(1);
    mouse_init();
    std::vector<Step> install = {
        {"keyboard: its extent locked before anything else", "dpmi 0600 {kb}+{kb_length}"},
        {"keyboard: the previous owner of vector 9 read",
         "dpmi 0204 bl=09 -> {old9}:{old9_offset}"},
        {"keyboard: then vector 9 set to the routine", "dpmi 0205 bl=09 {}:{}"},
        {"graphics mode", "int 10 ax=0013"},
        {"mouse: driver detected by its reset", "int 33 ax=0000 bx=0000 cx=0000 dx=0000 es=0000"},
    };
    for (int lock = 0; lock < 11; ++lock)
        install.push_back({"mouse: the event path's data and code locked", "dpmi 0600 {}+{}"});
    install.push_back({"mouse: a far-return callback for the handler",
                       "dpmi 0303 {}:{} -> {callback}:{callback_offset}"});
    install.push_back({"mouse: the callback registered for all five events",
                       "int 33 ax=0014 bx=0000 cx=001F dx={callback_offset} es={callback}"});
    install.push_back({"mouse: position 0, 0", "int 33 ax=0004 bx=0000 cx=0000 dx=0000 es=0000"});
    Bindings b;
    expect_journal(service_calls(m.journal().entries()), install, b);

    Bitmap* first = gfx.create_bitmap(3, 2);
    Bitmap* second = gfx.create_bitmap(5, 4);
    ASSERT_TRUE(first && second);
    std::vector<std::string> allocations;
    for (const std::string& e : m.journal().entries())
        if (e.rfind("heap alloc ", 0) == 0) allocations.push_back(e.substr(11));
    m.journal().clear();

    shutdown();
    std::vector<Step> exit = {
        {"exit: keyboard first, the same extent unlocked", "dpmi 0601 {kb}+{kb_length}"},
        {"exit: vector 9 back to its previous owner", "dpmi 0205 bl=09 {old9}:{old9_offset}"},
        {"exit: mouse sensitivity back to 50, 50",
         "int 33 ax=001A bx=0032 cx=0032 dx=0050 es=0000"},
        {"exit: the handler the driver had after its reset given back, its calls off",
         pc::format("int 33 ax=000C bx=0000 cx=0000 dx=%04X es=%04X", previous_offset,
                    previous_segment)},
        {"exit: the callback freed", "dpmi 0304 {callback}:{callback_offset}"},
    };
    for (auto a = allocations.rbegin(); a != allocations.rend(); ++a)
        exit.push_back({"exit: every tracked block freed, newest first", "heap free " + *a});
    exit.push_back({"exit: text mode last", "int 10 ax=0003"});
    expect_journal(service_calls(m.journal().entries()), exit, b);
    // The driver as the machine started, for the audit: the earlier handler
    // was this test's own.
    pc::RealModeRegs none{};
    none.set_ax(0x000C);
    m.real_mode_interrupt(pc::service::mouse, none);
}

} // namespace
