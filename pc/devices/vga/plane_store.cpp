#include "pc/devices/vga/plane_store.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KORVEL_GATHER_X86 1
#endif

namespace pc {

namespace {

template <bool SkipZero> void gather_row_bytes(uint8_t* to, const uint8_t* from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t b = from[4 * size_t(i)];
        if (!SkipZero || b) to[i] = b;
    }
}

#ifdef KORVEL_GATHER_X86

// Each vector takes the wanted byte of every 32-bit word of its source: the
// low byte when the source starts at a wanted byte, or the high byte when it
// starts three bytes before one. The last vector of a row uses the second
// form, placed to end exactly at the row's last wanted byte, so that no load
// reaches past it; it overlaps the vector before it and stores the same
// bytes again (with SkipZero too, since it merges with what is there).

template <bool High> inline __m128i wanted_bytes_16(const uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return High ? _mm_srli_epi32(v, 24) : _mm_and_si128(v, _mm_set1_epi32(0xFF));
}

// 16 wanted bytes from 64 source bytes.
template <bool High> inline __m128i every_fourth_16(const uint8_t* p) {
    const __m128i a = wanted_bytes_16<High>(p), b = wanted_bytes_16<High>(p + 16);
    const __m128i c = wanted_bytes_16<High>(p + 32), d = wanted_bytes_16<High>(p + 48);
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

// Stores v, or with SkipZero merges it into `old`, what the destination held.
template <bool SkipZero> inline void store_16(uint8_t* to, __m128i v, __m128i old) {
    if (SkipZero) {
        const __m128i zero = _mm_cmpeq_epi8(v, _mm_setzero_si128());
        v = _mm_or_si128(_mm_and_si128(zero, old), _mm_andnot_si128(zero, v));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
}
template <bool SkipZero> inline void store_16(uint8_t* to, __m128i v) {
    store_16<SkipZero>(to, v, SkipZero ? _mm_loadu_si128(reinterpret_cast<__m128i*>(to)) : v);
}

// The 4 wanted bytes of 16 source bytes that start three before the first,
// in the low 32 bits.
inline __m128i every_fourth_4(const uint8_t* p) {
    const __m128i w = wanted_bytes_16<true>(p);
    return _mm_packus_epi16(_mm_packs_epi32(w, w), w);
}

// A row of at least 17 bytes in 16-byte vectors. The destination of the
// last vector is read before the vectors before it are stored: reading bytes
// just stored would wait for the stores to complete.
template <bool SkipZero>
inline void gather_row_16(uint8_t* to, const uint8_t* from, uint32_t count) {
    const uint32_t last = count - 16;
    const __m128i last_bytes = every_fourth_16<true>(from + 4 * last - 3);
    const __m128i last_old =
        SkipZero ? _mm_loadu_si128(reinterpret_cast<__m128i*>(to + last)) : _mm_setzero_si128();
    for (uint32_t i = 0; i < last; i += 16)
        store_16<SkipZero>(to + i, every_fourth_16<false>(from + 4 * i));
    store_16<SkipZero>(to + last, last_bytes, last_old);
}

template <bool SkipZero>
void gather_sse2(uint8_t* to, size_t to_pitch, const uint8_t* from, size_t from_pitch,
                 uint32_t count, uint32_t rows) {
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* row_to = to + r * to_pitch;
        const uint8_t* row_from = from + r * from_pitch;
        if (count >= 17)
            gather_row_16<SkipZero>(row_to, row_from, count);
        else
            gather_row_bytes<SkipZero>(row_to, row_from, count);
    }
}

template <bool High>
__attribute__((target("avx2"))) inline __m256i wanted_bytes_32(const uint8_t* p) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return High ? _mm256_srli_epi32(v, 24) : _mm256_and_si256(v, _mm256_set1_epi32(0xFF));
}

// 32 wanted bytes from 128 source bytes. The packs work within each 128-bit
// half; the permutation puts the eight 4-byte groups back in source order.
template <bool High>
__attribute__((target("avx2"))) inline __m256i every_fourth_32(const uint8_t* p) {
    const __m256i a = wanted_bytes_32<High>(p), b = wanted_bytes_32<High>(p + 32);
    const __m256i c = wanted_bytes_32<High>(p + 64), d = wanted_bytes_32<High>(p + 96);
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

template <bool SkipZero>
__attribute__((target("avx2"))) inline void store_32(uint8_t* to, __m256i v, __m256i old) {
    if (SkipZero) v = _mm256_blendv_epi8(v, old, _mm256_cmpeq_epi8(v, _mm256_setzero_si256()));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v);
}
template <bool SkipZero> __attribute__((target("avx2"))) inline __m256i old_32(const uint8_t* at) {
    return SkipZero ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))
                    : _mm256_setzero_si256();
}

// The last 1 to 4 bytes of a row of at least 5, from one 16-byte load ending
// at the row's last wanted byte, as one 32-bit store at the row's end.
template <bool SkipZero>
inline void gather_last_4(uint8_t* to, const uint8_t* from, uint32_t count, uint32_t old) {
    const __m128i four = every_fourth_4(from + 4 * (count - 4) - 3);
    uint32_t v = uint32_t(_mm_cvtsi128_si32(four));
    if (SkipZero) {
        // A byte of 0 takes the old byte.
        uint32_t nonzero = (((v & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | v) & 0x80808080u;
        uint32_t keep = (nonzero >> 7) * 0xFFu;
        v = (v & keep) | (old & ~keep);
    }
    std::memcpy(to + count - 4, &v, 4);
}

// Rows of at least 33 bytes in 32-byte vectors. A row whose length is 1 to 4
// bytes past a multiple of 32 ends with one 32-bit store (the bitmap
// routines' 35-byte rows in mode 1); any other ends with a vector placed at
// its end. The shape is the same for every row, so it is chosen once.
template <bool SkipZero, bool ShortTail>
__attribute__((target("avx2"))) void gather_rows_32(uint8_t* to, size_t to_pitch,
                                                    const uint8_t* from, size_t from_pitch,
                                                    uint32_t count, uint32_t rows) {
    const uint32_t whole = ShortTail ? count / 32 * 32 : count - 32;
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* row_to = to + r * to_pitch;
        const uint8_t* row_from = from + r * from_pitch;
        if (ShortTail) {
            uint32_t old = 0;
            if (SkipZero) std::memcpy(&old, row_to + count - 4, 4);
            for (uint32_t i = 0; i < whole; i += 32)
                store_32<SkipZero>(row_to + i, every_fourth_32<false>(row_from + 4 * i),
                                   old_32<SkipZero>(row_to + i));
            gather_last_4<SkipZero>(row_to, row_from, count, old);
        } else {
            const __m256i last_bytes = every_fourth_32<true>(row_from + 4 * whole - 3);
            const __m256i last_old = old_32<SkipZero>(row_to + whole);
            for (uint32_t i = 0; i < whole; i += 32)
                store_32<SkipZero>(row_to + i, every_fourth_32<false>(row_from + 4 * i),
                                   old_32<SkipZero>(row_to + i));
            store_32<SkipZero>(row_to + whole, last_bytes, last_old);
        }
    }
}

template <bool SkipZero>
__attribute__((target("avx2"))) void gather_avx2(uint8_t* to, size_t to_pitch, const uint8_t* from,
                                                 size_t from_pitch, uint32_t count, uint32_t rows) {
    if (count < 33) {
        gather_sse2<SkipZero>(to, to_pitch, from, from_pitch, count, rows);
    } else if (count % 32 != 0 && count % 32 <= 4) {
        gather_rows_32<SkipZero, true>(to, to_pitch, from, from_pitch, count, rows);
    } else {
        gather_rows_32<SkipZero, false>(to, to_pitch, from, from_pitch, count, rows);
    }
}

using GatherRoutine = void (*)(uint8_t*, size_t, const uint8_t*, size_t, uint32_t, uint32_t);

struct GatherRoutines {
    GatherRoutine plain, skip_zero;
};

constexpr GatherRoutines sse2_gather = {gather_sse2<false>, gather_sse2<true>};

GatherRoutines best_gather() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return {gather_avx2<false>, gather_avx2<true>};
    return sse2_gather;
}

#endif

} // namespace

void gather_every_fourth(uint8_t* to, size_t to_pitch, const uint8_t* from, size_t from_pitch,
                         uint32_t count, uint32_t rows, bool skip_zero, VectorUnit unit) {
#ifdef KORVEL_GATHER_X86
    static const GatherRoutines widest = best_gather();
    if (unit != VectorUnit::none) {
        const GatherRoutines& use = unit == VectorUnit::widest ? widest : sse2_gather;
        (skip_zero ? use.skip_zero : use.plain)(to, to_pitch, from, from_pitch, count, rows);
        return;
    }
#else
    (void)unit;
#endif
    for (size_t r = 0; r < rows; ++r) {
        if (skip_zero)
            gather_row_bytes<true>(to + r * to_pitch, from + r * from_pitch, count);
        else
            gather_row_bytes<false>(to + r * to_pitch, from + r * from_pitch, count);
    }
}

} // namespace pc
