// The platform operations as a program calls them: through <korvel/korvel.h>
// and nothing of the library's own (its private fast path is tested with the
// routines that use it). Each is checked at the machine: its memory and
// planes, its DAC and registers, its DPMI host, its heap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/machine/machine.h"
#include "platform/bios_data_area.h"
#include "platform/bios_services.h"
#include "platform/pic.h"
#include "platform/scan_codes.h"
#include "platform/vga.h"
#include <korvel/korvel.h>

namespace {

namespace vga_port = pc::vga::port;

using pc::Machine;
namespace p = korvel::platform;

// Initialized once for the file, outside any test. The memory tests pass a linear address as the
// offset into it, so offset 0x20000 here is byte 0x20000 of the machine's memory.
const uint16_t conventional = p::conventional_selector();
constexpr uint32_t ram = 0x20000; // plain conventional memory, nothing of DOS's there

// Reads the machine's memory array directly rather than through peek8, so a store is checked
// without trusting the library's own reads. The mask carries a range past one megabyte back to 0:
// four bytes from 0xFFFFE are 0xFFFFE, 0xFFFFF, 0 and 1.
std::vector<uint8_t> memory_at(uint32_t linear, size_t n) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(Machine::get().memory()[(linear + i) & 0xFFFFF]);
    return out;
}

// --------------------------------------------------------------- memory

TEST(PlatformMemory, BytesAndWordsGoWhereTheirOffsetSaysLowestByteFirst) {
    p::poke8(conventional, ram, 0xA5);
    EXPECT_EQ(memory_at(ram, 1), std::vector<uint8_t>{0xA5});
    EXPECT_EQ(p::peek8(conventional, ram), 0xA5);
    // An odd address on purpose: the word must go in unaligned and leave the 0xA5 just below it
    // alone.
    p::poke32(conventional, ram + 1, 0x11223344);
    EXPECT_EQ(memory_at(ram, 5), (std::vector<uint8_t>{0xA5, 0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(p::peek32(conventional, ram + 1), 0x11223344u);
    // A read that straddles both stores: bytes A5 44 33 22, lowest first, make 0x223344A5.
    EXPECT_EQ(p::peek32(conventional, ram), 0x223344A5u);
    // Offsets wrap at one megabyte, byte by byte.
    p::poke32(conventional, 0xFFFFE, 0xDDCCBBAA);
    // AA and BB fill the last two bytes below one megabyte, CC and DD land at addresses 0 and 1.
    EXPECT_EQ(memory_at(0xFFFFE, 4), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_EQ(p::peek32(conventional, 0xFFFFE), 0xDDCCBBAAu);
    // 0x120000 wraps to 0x20000, which still holds the byte of the first store.
    EXPECT_EQ(p::peek8(conventional, 0x100000 + ram), 0xA5);
}

// Each check reads one byte past its fill and expects 0 there, so the fills need addresses nothing
// has written before. That is why they sit 0x100 apart; keep new ones clear of the others.
TEST(PlatformMemory, FillsStoreTheirCountOfBytesAndWords) {
    // Seven is not a multiple of four, so a fill that works in words has to finish with single
    // bytes and stop short of the eighth.
    p::fill8(conventional, ram, 0x5A, 7);
    EXPECT_EQ(memory_at(ram, 8),
              (std::vector<uint8_t>{0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0}));
    // A word of four different bytes, and of one byte four times.
    p::fill32(conventional, ram + 0x100, 0x01020304, 3);
    EXPECT_EQ(memory_at(ram + 0x100, 13),
              (std::vector<uint8_t>{4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 0}));
    // The count is in words, not bytes: 2 stores eight bytes.
    p::fill32(conventional, ram + 0x200, 0x77777777, 2);
    EXPECT_EQ(memory_at(ram + 0x200, 9),
              (std::vector<uint8_t>{0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0}));
    p::fill8(conventional, ram + 0x300, 0x99, 0);
    EXPECT_EQ(memory_at(ram + 0x300, 1), std::vector<uint8_t>{0}) << "a count of 0 stores nothing";
}

// What a strided copy of `rows` rows stores, byte by byte from its
// definition: row r, byte i is source byte r * src_pitch + i * step.
std::vector<uint8_t> strided(const std::vector<uint8_t>& before, const uint8_t* src, size_t step,
                             size_t src_pitch, uint32_t pitch, uint32_t count, uint32_t rows,
                             bool skip_zero) {
    // Starting from the earlier contents keeps the gaps between rows, and any zeros passed over,
    // as they were.
    std::vector<uint8_t> out = before;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t i = 0; i < count; ++i) {
            // With a step of 3 and a source pitch of 17, row 1, byte 2 is source byte 17 + 6 = 23.
            // The largest index the test below reaches is 34 + 12 = 46, inside its 64 bytes.
            uint8_t b = src[r * src_pitch + i * step];
            // Only the source is strided; the bytes of a row are stored side by side. A zero
            // passed over still uses up its position, so later bytes do not move down.
            if (!skip_zero || b) out[r * pitch + i] = b;
        }
    return out;
}

TEST(PlatformMemory, StridedCopiesTakeEveryStepthByteAndTheNonzeroFormsPassOverZeros) {
    std::vector<uint8_t> src(64);
    // The nonzero values all differ, so a byte taken from the wrong place shows. The zeros fall at
    // a different position in each row: source bytes 0, 20 and 40 are bytes 0, 1 and 2 of rows 0,
    // 1 and 2.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i % 5 == 0 ? 0 : 0x40 + i);
    constexpr uint32_t pitch = 16, count = 5, rows = 3;
    constexpr size_t step = 3, src_pitch = 17;
    struct Form {
        const char* name;
        bool rows, skip_zero;
    };
    for (Form f :
         {Form{"copy_strided", false, false}, Form{"copy_strided_nonzero", false, true},
          Form{"copy_strided_rows", true, false}, Form{"copy_strided_rows_nonzero", true, true}}) {
        const uint32_t at = ram + 0x1000;
        // The background is laid afresh for each form. 0xEE occurs nowhere in the source, so a
        // zero that was stored (0) can be told from one that was passed over (0xEE).
        p::fill8(conventional, at, 0xEE, pitch * rows);
        const std::vector<uint8_t> before = memory_at(at, pitch * rows);
        if (!f.rows && !f.skip_zero) p::copy_strided(conventional, at, src.data(), step, count);
        if (!f.rows && f.skip_zero)
            p::copy_strided_nonzero(conventional, at, src.data(), step, count);
        if (f.rows && !f.skip_zero)
            p::copy_strided_rows(conventional, at, pitch, src.data(), step, src_pitch, count, rows);
        if (f.rows && f.skip_zero)
            p::copy_strided_rows_nonzero(conventional, at, pitch, src.data(), step, src_pitch,
                                         count, rows);
        // The single-row forms are compared over all three rows as well, with one row expected, so
        // a store beyond the first row fails the check.
        EXPECT_EQ(memory_at(at, pitch * rows), strided(before, src.data(), step, src_pitch, pitch,
                                                       count, f.rows ? rows : 1, f.skip_zero))
            << f.name;
    }
}

// In the VGA window each store goes to the planes the Map Mask selects.
TEST(PlatformMemory, InTheVgaWindowStoresReachThePlanesTheMapMaskSelects) {
    p::RealModeRegs r{};
    // AH 0 sets a video mode and AL 13h names the 256-colour one. This has to come before the
    // sequencer writes, since a mode set programs those registers itself.
    r.eax = 0x0013;
    p::real_mode_interrupt(pc::service::video, r);
    p::out16(vga_port::seq_index, 0x0604); // chain-4 off: each plane on its own
    const pc::Vga& vga = Machine::get().vga();
    // A 16-bit write to an index port carries the index in its low byte and the value in its high
    // byte: register 2 gets 5, binary 0101, which is planes 0 and 2.
    p::out16(vga_port::seq_index, 0x0502); // planes 0 and 2
    p::poke8(conventional, 0xA0010, 0x21);
    p::poke32(conventional, 0xA0020, 0x44332211);
    p::fill8(conventional, 0xA0030, 0x66, 3);
    // A step of 2 picks 1, 2, 3, 4 and leaves out the zeros between them, so the nonzero form has
    // nothing to pass over and all four bytes are expected.
    const uint8_t src[] = {1, 0, 2, 0, 3, 0, 4, 0};
    p::copy_strided_nonzero(conventional, 0xA0040, src, 2, 4);
    for (int plane = 0; plane < 4; ++plane) {
        const uint8_t* mem = vga.plane(plane);
        const bool on = plane == 0 || plane == 2;
        // A plane outside the mask must still hold 0, so a store that ignored the mask would show
        // in planes 1 and 3.
        auto want = [on](uint8_t v) { return on ? v : uint8_t(0); };
        EXPECT_EQ(mem[0x10], want(0x21)) << "plane " << plane;
        EXPECT_EQ((std::vector<uint8_t>{mem[0x20], mem[0x21], mem[0x22], mem[0x23]}),
                  (std::vector<uint8_t>{want(0x11), want(0x22), want(0x33), want(0x44)}))
            << "plane " << plane;
        EXPECT_EQ((std::vector<uint8_t>{mem[0x30], mem[0x31], mem[0x32], mem[0x33]}),
                  (std::vector<uint8_t>{want(0x66), want(0x66), want(0x66), 0}))
            << "plane " << plane;
        EXPECT_EQ((std::vector<uint8_t>{mem[0x40], mem[0x41], mem[0x42], mem[0x43]}),
                  (std::vector<uint8_t>{want(1), want(2), want(3), want(4)}))
            << "plane " << plane;
    }
    // Reading back goes through the Read Map Select.
    p::out16(vga_port::gc_index, 0x0204);
    // The write above put 2 in graphics register 4, so this reads plane 2, one of the planes
    // stored to. The next selects plane 1, which the mask kept out, and the same address gives 0.
    EXPECT_EQ(p::peek8(conventional, 0xA0010), 0x21);
    p::out16(vga_port::gc_index, 0x0104);
    EXPECT_EQ(p::peek8(conventional, 0xA0010), 0x00);
    // Back to text mode 3, so that the unchained planes and the narrowed mask are not left for
    // whatever runs next.
    r.eax = 0x0003;
    p::real_mode_interrupt(pc::service::video, r);
}

// ----------------------------------------------------------------- ports

TEST(PlatformPorts, WritesAndReadsReachTheRegisters) {
    Machine& m = Machine::get();
    // The DAC by single writes and by a block, read back both ways.
    p::out8(vga_port::dac_write_index, 7);
    // Three data writes, red, green and blue, complete an entry, and the index then moves on by
    // itself. That is why the block below needs no index of its own.
    p::out8(vga_port::dac_data, 10);
    p::out8(vga_port::dac_data, 20);
    p::out8(vga_port::dac_data, 30);
    const uint8_t block[] = {1, 2, 3, 4, 5, 6};
    p::out_block8(vga_port::dac_data, block, 6); // entries 8 and 9
    const auto& dac = m.vga().dac();
    // Three bytes an entry: entry 7 begins at 7 * 3 = 21, and entries 7 to 9 end just before 30.
    EXPECT_EQ((std::vector<uint8_t>(dac.begin() + 21, dac.begin() + 30)),
              (std::vector<uint8_t>{10, 20, 30, 1, 2, 3, 4, 5, 6}));
    p::out8(vga_port::dac_read_index, 7);
    EXPECT_EQ(p::in8(vga_port::dac_data), 10);
    uint8_t read[5] = {};
    // The single read above took the first component of entry 7, so the block starts mid-entry: 20
    // and 30 finish entry 7, then 1, 2, 3 are entry 8.
    p::in_block8(vga_port::dac_data, read, 5);
    EXPECT_EQ((std::vector<uint8_t>(read, read + 5)), (std::vector<uint8_t>{20, 30, 1, 2, 3}));
    // An index and its value as one 16-bit write, and a block of them.
    p::out16(vga_port::seq_index, 0x0902);
    EXPECT_EQ(m.vga().sequencer(2), 0x09);
    const uint16_t pairs[] = {0x0302, 0x0A04};
    // The count is of 16-bit writes, not bytes, and both go to the same port: register 2 gets 3,
    // then register 4 gets 0x0A.
    p::out_block16(vga_port::seq_index, pairs, 2);
    EXPECT_EQ(m.vga().sequencer(2), 0x03);
    EXPECT_EQ(m.vga().sequencer(4), 0x0A);
    // The index alone, then the data port.
    p::out8(vga_port::seq_index, 0x02);
    p::out8(vga_port::seq_data, 0x0C);
    EXPECT_EQ(m.vga().sequencer(2), 0x0C);
    // No new index is needed: the one written before still selects register 2 for the read.
    EXPECT_EQ(p::in8(vga_port::seq_data), 0x0C);
}

// ---------------------------------------------------------- real mode

TEST(PlatformRealMode, AnInterruptGivesItsRegistersBack) {
    // Fixes the time the DOS service reports, so the registers can be compared with known numbers.
    // It must be set before the interrupt is made.
    setenv("KORVEL_CLOCK", "13:45:07.89", 1);
    p::RealModeRegs r{};
    // AH 2Ch is the DOS call for the time: hour in CH, minute in CL, second in DH, hundredths in
    // DL. 13:45:07.89 therefore comes back as CX 0x0D2D and DX 0x0759.
    r.eax = 0x2C00;
    r.ebp = 0x12345678; // not the service's: left as it was
    p::real_mode_interrupt(0x21, r);
    EXPECT_EQ(r.ecx >> 8 & 0xFF, 13u);
    EXPECT_EQ(r.ecx & 0xFF, 45u);
    EXPECT_EQ(r.edx >> 8 & 0xFF, 7u);
    EXPECT_EQ(r.edx & 0xFF, 89u);
    EXPECT_EQ(r.ebp, 0x12345678u);
    // An interrupt nobody answers gives every register back as it was.
    p::RealModeRegs before{};
    before.eax = 0x1234;
    before.ebx = 0x5678;
    before.esi = 0x9ABC;
    before.es = 0x0F0F;
    p::RealModeRegs after = before;
    p::real_mode_interrupt(0x7F, after);
    // The whole structure is compared, so the registers left at zero are covered along with the
    // four that were set.
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
}

// ---------------------------------------------------------------- DPMI

int routine_runs = 0;
// It only counts and does not read port 0x60. The key byte therefore stays there for the BIOS
// handler that the test jumps to afterwards.
void a_routine() {
    ++routine_runs;
}

TEST(PlatformDpmi, VectorsHoldWhatIsSetAndJumpsReachTheirRoutine) {
    Machine& m = Machine::get();
    // Both original vectors are taken before anything is changed: they are compared with the
    // host's, the keyboard's is jumped to, and both are put back at the end.
    const p::FarPtr bios = p::get_protected_vector(pc::pic::keyboard_vector),
                    timer = p::get_protected_vector(pc::service::timer_tick);
    EXPECT_EQ(bios.selector, m.dpmi().vector(pc::pic::keyboard_vector).selector);
    EXPECT_EQ(bios.offset, m.dpmi().vector(pc::pic::keyboard_vector).offset);
    // The offset comes first in a FarPtr, then the selector.
    const p::FarPtr mine{p::code_offset(a_routine), p::code_selector()};
    ASSERT_TRUE(p::set_protected_vector(pc::service::timer_tick, mine));
    EXPECT_EQ(m.dpmi().vector(pc::service::timer_tick).selector, mine.selector);
    EXPECT_EQ(m.dpmi().vector(pc::service::timer_tick).offset, mine.offset);
    EXPECT_EQ(p::get_protected_vector(pc::service::timer_tick), mine);
    EXPECT_EQ(p::code_offset(a_routine), mine.offset) << "one routine, one address";
    p::jump_to(mine);
    EXPECT_EQ(routine_runs, 1);
    // A jump to the keyboard's previous owner, as a routine chains: the BIOS
    // handler takes the byte waiting at port 0x60 into its buffer.
    ASSERT_TRUE(p::set_protected_vector(pc::pic::keyboard_vector, mine));
    m.keyboard_controller().feed(pc::code_of(pc::Key::a)); // A pressed
    m.touch(); // delivered through the vector: a_routine
    EXPECT_EQ(routine_runs, 2);
    auto word = [&](uint32_t at) { return m.memory()[at] | m.memory()[at + 1] << 8; };
    // The tail is later expected at head + 2, one two-byte entry on, which holds only if the
    // buffer was empty at this point.
    const int head = word(pc::bios_data::buffer_head);
    p::jump_to(bios);
    EXPECT_EQ(word(pc::bios_data::buffer_tail), head + 2) << "one key in the BIOS buffer";
    // The head is an offset from the BIOS data area's base, not an address. An entry is the
    // character followed by its scan code.
    EXPECT_EQ(m.memory()[pc::bios_data::base + head], 'a');
    EXPECT_EQ(m.memory()[pc::bios_data::base + head + 1], 0x1E) << "its scan code";
    ASSERT_TRUE(p::set_protected_vector(pc::pic::keyboard_vector, bios));
    ASSERT_TRUE(p::set_protected_vector(pc::service::timer_tick, timer));
}

int32_t a_variable[16];

TEST(PlatformDpmi, LocksCoverTheLinearRangesTheyNameAndAreRefusedWhenTheHostRefuses) {
    Machine& m = Machine::get();
    const uint32_t base = p::segment_base(p::interrupt_data_selector());
    EXPECT_EQ(base, p::program_base_address());
    EXPECT_EQ(p::segment_base(p::code_selector()), p::program_base_address());
    EXPECT_EQ(p::segment_base(0x7777), 0u) << "an unknown selector";
    // The host keeps locks by linear address, so the variable's offset in the program is added to
    // the segment's base before asking.
    const uint32_t linear = base + p::program_offset(a_variable);
    ASSERT_TRUE(p::lock_region(a_variable, sizeof a_variable));
    EXPECT_TRUE(m.dpmi().is_locked(linear, sizeof a_variable));
    ASSERT_TRUE(p::unlock_region(a_variable, sizeof a_variable));
    EXPECT_FALSE(m.dpmi().is_locked(linear, sizeof a_variable));
    ASSERT_TRUE(p::lock_linear_region(0x30000, 0x100));
    EXPECT_TRUE(m.dpmi().is_locked(0x30000, 0x100));
    // One byte more than was locked: the answer is yes only when the whole range is covered.
    EXPECT_FALSE(m.dpmi().is_locked(0x30000, 0x101));
    ASSERT_TRUE(p::unlock_linear_region(0x30000, 0x100));
    EXPECT_FALSE(m.dpmi().is_locked(0x30000, 0x100));
    // Code from one routine to another, in either order.
    const void* from = p::code_address(a_routine);
    // Serves only as an end address, 64 bytes on, and is never called.
    const void* to = static_cast<const char*>(from) + 64;
    ASSERT_TRUE(p::lock_code(from, to));
    EXPECT_TRUE(
        m.dpmi().is_locked(p::segment_base(p::code_selector()) + p::program_offset(from), 64));
    ASSERT_TRUE(p::unlock_code(from, to));
    EXPECT_FALSE(p::lock_code(to, from)) << "an end before the start is refused";
    // From here the host turns locks down, and each way of asking must pass the refusal on. The
    // flag is cleared again below.
    m.dpmi().fail_locks = true;
    EXPECT_FALSE(p::lock_region(a_variable, sizeof a_variable));
    EXPECT_FALSE(p::lock_linear_region(0x30000, 0x100));
    EXPECT_FALSE(p::lock_code(from, to));
    m.dpmi().fail_locks = false;
    // An empty list shows two things: each lock granted above was released, and the refused ones
    // left nothing behind.
    EXPECT_TRUE(m.dpmi().locked().empty());
}

std::vector<p::RealModeRegs> callback_calls;
p::RealModeRegs callback_regs;
// Keeps a copy of the registers at each call, since the structure behind the pointer is used again
// by the next one.
void a_callback(p::RealModeRegs* r) {
    callback_calls.push_back(*r);
}

TEST(PlatformDpmi, ACallbackIsCalledWithTheRegistersOfItsCallerUntilItIsFreed) {
    Machine& m = Machine::get();
    p::RealPtr at{};
    ASSERT_TRUE(p::allocate_real_mode_callback(a_callback, &callback_regs, at));
    EXPECT_EQ(m.dpmi().callbacks_in_use(), 1);
    // The machine's own register type, not the library's. The byte comparisons below rely on the
    // two having the same layout.
    pc::RealModeRegs caller{};
    caller.eax = 0x11;
    caller.ebx = 0x22;
    caller.edi = 0x33;
    caller.es = 0x44;
    m.far_call({at.segment, at.offset}, caller);
    ASSERT_EQ(callback_calls.size(), 1u);
    EXPECT_EQ(0, std::memcmp(&callback_calls[0], &caller, sizeof caller))
        << "every register of the caller";
    EXPECT_EQ(0, std::memcmp(&callback_regs, &caller, sizeof caller)) << "in the structure given";
    // A second callback is another address with a routine of its own.
    p::RealPtr other{};
    ASSERT_TRUE(p::allocate_real_mode_callback(a_callback, &callback_regs, other));
    EXPECT_FALSE(other == at);
    ASSERT_TRUE(p::free_real_mode_callback(at));
    EXPECT_FALSE(p::free_real_mode_callback(at)) << "freed already";
    // The count must stay at 1 here. The call to the other address then raises it to 2, showing
    // that freeing one callback leaves the other working.
    m.far_call({at.segment, at.offset}, caller);
    EXPECT_EQ(callback_calls.size(), 1u) << "a freed callback calls nothing";
    m.far_call({other.segment, other.offset}, caller);
    EXPECT_EQ(callback_calls.size(), 2u);
    ASSERT_TRUE(p::free_real_mode_callback(other));
    EXPECT_EQ(m.dpmi().callbacks_in_use(), 0);
    // When the host has none to give, the address is left as it was.
    m.dpmi().fail_callbacks = true;
    // Recognizable values, so that any write to the address by the refused call would show.
    p::RealPtr untouched{0x1111, 0x2222};
    EXPECT_FALSE(p::allocate_real_mode_callback(a_callback, &callback_regs, untouched));
    EXPECT_EQ(untouched.segment, 0x1111);
    EXPECT_EQ(untouched.offset, 0x2222);
}

// ------------------------------------------------------------------ heap

TEST(PlatformHeap, BlocksComeFromTheBudgetAndGoBackToIt) {
    // A budget of 4096 bytes, set before the first allocation. 3000 fits, 2000 more would make
    // 5000 and is refused, and 4000 fits once the 3000 are back.
    setenv("KORVEL_MEMORY", "4K", 1);
    Machine& m = Machine::get();
    void* a = p::heap_allocate(3000);
    ASSERT_NE(a, nullptr);
    std::memset(a, 0xAB, 3000); // all of it is the program's
    EXPECT_EQ(p::heap_allocate(2000), nullptr) << "beyond the budget";
    p::heap_release(a);
    void* b = p::heap_allocate(4000);
    EXPECT_NE(b, nullptr) << "the whole budget again once the block is back";
    p::heap_release(b);
    // Releasing a null pointer is allowed and does nothing that the test has to undo.
    p::heap_release(nullptr);
    // The low 32 bits of this size are all zero, so a size cut to 32 bits would look like a
    // request for 0 bytes instead of being refused.
    EXPECT_EQ(p::heap_allocate(uint64_t(1) << 40), nullptr);
    (void)m;
}

} // namespace
