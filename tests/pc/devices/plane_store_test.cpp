// The machine's block stores against the single stores they stand for: with
// every Map Mask, with chain-4 on, and across the edges of the VGA window and
// the wrap at one megabyte, both must leave video and conventional memory the
// same.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "pc/devices/vga/plane_store.h"
#include "pc/machine/machine.h"
#include "platform/vga.h"

namespace {

struct State {
    std::array<std::vector<uint8_t>, 4> planes;
    std::vector<uint8_t> memory;
};

State save(pc::Machine& m) {
    State s;
    for (int p = 0; p < 4; ++p)
        s.planes[p].assign(m.vga().plane(p), m.vga().plane(p) + pc::Vga::plane_size);
    s.memory.assign(m.memory(), m.memory() + pc::Machine::memory_size);
    return s;
}

void restore(pc::Machine& m, const State& s) {
    for (int p = 0; p < 4; ++p)
        std::memcpy(m.vga().plane(p), s.planes[p].data(), s.planes[p].size());
    std::memcpy(m.memory(), s.memory.data(), s.memory.size());
}

bool same(const State& a, const State& b) {
    return a.planes == b.planes && a.memory == b.memory;
}

// Runs `block` and `singles` from the same start and compares what they leave.
void expect_same_as_single_stores(const std::function<void(pc::Machine&)>& block,
                                  const std::function<void(pc::Machine&)>& singles,
                                  const std::string& what, bool stores_something = true) {
    pc::Machine& m = pc::Machine::get();
    State start = save(m);
    block(m);
    State by_block = save(m);
    restore(m, start);
    singles(m);
    State by_singles = save(m);
    restore(m, start);
    EXPECT_TRUE(same(by_block, by_singles)) << what;
    if (stores_something) {
        EXPECT_FALSE(same(by_block, start)) << what << ": nothing was stored";
    }
}

struct Range {
    uint32_t linear, count;
};

const Range ranges[] = {
    {0xA0000 + 100, 3000},     // inside the window
    {0xAFFF0, 40},             // out of the window into text memory
    {0x9FFF8, 20},             // into the window from below
    {0xFFFF0, 0x20},           // round the top of the first megabyte
    {0x9FFF0, 0x10000 + 0x40}, // over the whole window
};

const uint8_t sequencer_setups[][2] = {
    // Map Mask, memory mode
    {0x0F, 0x06}, {0x01, 0x06}, {0x08, 0x06}, {0x05, 0x06},
    {0x00, 0x06}, {0x0F, 0x0E}, {0x06, 0x0E},
};

TEST(BlockStores, FillEqualsItsSingleStores) {
    pc::Machine& m = pc::Machine::get();
    for (auto [mask, memory_mode] : sequencer_setups) {
        m.vga().set_sequencer(pc::vga::seq::map_mask, mask);
        m.vga().set_sequencer(pc::vga::seq::memory_mode, memory_mode);
        for (const Range& r : ranges) {
            std::string what = "mask " + std::to_string(mask) + " mode " +
                               std::to_string(memory_mode) + " at " + std::to_string(r.linear);
            expect_same_as_single_stores(
                [&](pc::Machine& mm) { mm.fill8(r.linear, 0x5A, r.count); },
                [&](pc::Machine& mm) {
                    for (uint32_t i = 0; i < r.count; ++i) mm.write8(r.linear + i, 0x5A);
                },
                what, mask != 0 || &r != &ranges[0]);
        }
    }
}

TEST(BlockStores, StridedCopiesEqualTheirSingleStores) {
    pc::Machine& m = pc::Machine::get();
    std::vector<uint8_t> source(4 * 0x10100);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i % 7 == 0 ? 0 : i * 13 + 1);
    for (auto [mask, memory_mode] : sequencer_setups) {
        m.vga().set_sequencer(pc::vga::seq::map_mask, mask);
        m.vga().set_sequencer(pc::vga::seq::memory_mode, memory_mode);
        for (const Range& r : ranges)
            for (bool skip_zero : {false, true}) {
                std::string what = "mask " + std::to_string(mask) + " mode " +
                                   std::to_string(memory_mode) + " at " + std::to_string(r.linear) +
                                   (skip_zero ? " masked" : "");
                expect_same_as_single_stores(
                    [&](pc::Machine& mm) {
                        mm.store_strided(r.linear, source.data() + 1, 4, r.count, skip_zero);
                    },
                    [&](pc::Machine& mm) {
                        for (uint32_t i = 0; i < r.count; ++i) {
                            uint8_t b = source[1 + size_t(i) * 4];
                            if (!skip_zero || b) mm.write8(r.linear + i, b);
                        }
                    },
                    what, mask != 0 || &r != &ranges[0]);
            }
    }
}

// Rows of strided copies, as the bitmap routines make them: row r from
// source + r * source pitch to linear + r * pitch. Row lengths around the
// vector widths (16 and 32 bytes) and their remainders; each source holds
// exactly the bytes read, so that a read past them shows under the address
// sanitizer.
TEST(BlockStores, StridedRowsEqualTheirSingleStores) {
    pc::Machine& m = pc::Machine::get();
    m.vga().set_sequencer(pc::vga::seq::memory_mode, 0x06);
    const uint32_t counts[] = {1, 3, 4, 5, 15, 16, 17, 20, 31, 32, 33, 35, 36, 37, 40, 64, 65, 80};
    const uint8_t masks[] = {0x04, 0x0F};
    for (uint8_t mask : masks) {
        m.vga().set_sequencer(pc::vga::seq::map_mask, mask);
        for (uint32_t count : counts)
            for (uint32_t rows : {1u, 3u})
                for (bool skip_zero : {false, true}) {
                    const size_t src_pitch = 4 * size_t(count) + 3;
                    std::vector<uint8_t> source((rows - 1) * src_pitch + 4 * size_t(count - 1) + 1);
                    for (size_t i = 0; i < source.size(); ++i)
                        source[i] = uint8_t(i % 3 == 1 ? 0 : i * 7 + 1);
                    const uint32_t linear = 0xA0000 + 1000 + count, pitch = 90;
                    std::string what = "count " + std::to_string(count) + " rows " +
                                       std::to_string(rows) + " mask " + std::to_string(mask) +
                                       (skip_zero ? " masked" : "");
                    expect_same_as_single_stores(
                        [&](pc::Machine& mm) {
                            mm.store_strided_rows(linear, pitch, source.data(), 4, src_pitch, count,
                                                  rows, skip_zero);
                        },
                        [&](pc::Machine& mm) {
                            for (uint32_t r = 0; r < rows; ++r)
                                for (uint32_t i = 0; i < count; ++i) {
                                    uint8_t b = source[r * src_pitch + 4 * size_t(i)];
                                    if (!skip_zero || b) mm.write8(linear + r * pitch + i, b);
                                }
                        },
                        what);
                }
    }
}

// Rows that leave the window part of the way store what their single stores
// would, inside the window and out of it.
TEST(BlockStores, StridedRowsAcrossTheWindowsEndEqualTheirSingleStores) {
    pc::Machine& m = pc::Machine::get();
    m.vga().set_sequencer(pc::vga::seq::memory_mode, 0x06);
    m.vga().set_sequencer(pc::vga::seq::map_mask, 0x02);
    std::vector<uint8_t> source(64 * 6);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i + 1);
    const uint32_t linear = 0xAFF00;
    expect_same_as_single_stores(
        [&](pc::Machine& mm) {
            mm.store_strided_rows(linear, 100, source.data(), 4, 64, 16, 6, false);
        },
        [&](pc::Machine& mm) {
            for (uint32_t r = 0; r < 6; ++r)
                for (uint32_t i = 0; i < 16; ++i)
                    mm.write8(linear + r * 100 + i, source[r * 64 + 4 * i]);
        },
        "rows from 0xAFF00");
}

// Every form of the gather the host has gives what the plain loop gives.
TEST(Gather, EveryVectorUnitMatchesTheByteLoop) {
    for (pc::VectorUnit unit : {pc::VectorUnit::widest, pc::VectorUnit::sse2})
        for (uint32_t count = 1; count <= 100; ++count)
            for (bool skip_zero : {false, true}) {
                const uint32_t rows = 3;
                const size_t from_pitch = 4 * size_t(count) + 1, to_pitch = count + 5;
                std::vector<uint8_t> from((rows - 1) * from_pitch + 4 * size_t(count - 1) + 1);
                for (size_t i = 0; i < from.size(); ++i) from[i] = uint8_t(i % 5 == 0 ? 0 : i);
                std::vector<uint8_t> expected(rows * to_pitch, 0xEE), got = expected;
                pc::gather_every_fourth(got.data(), to_pitch, from.data(), from_pitch, count, rows,
                                        skip_zero, unit);
                pc::gather_every_fourth(expected.data(), to_pitch, from.data(), from_pitch, count,
                                        rows, skip_zero, pc::VectorUnit::none);
                for (uint32_t r = 0; r < rows; ++r)
                    for (uint32_t i = 0; i < count; ++i) {
                        uint8_t b = from[r * from_pitch + 4 * size_t(i)];
                        ASSERT_EQ(expected[r * to_pitch + i], !skip_zero || b ? b : 0xEE);
                    }
                EXPECT_EQ(got, expected) << "count " << count << (skip_zero ? " masked" : "")
                                         << (unit == pc::VectorUnit::sse2 ? " sse2" : " widest");
            }
}

} // namespace
