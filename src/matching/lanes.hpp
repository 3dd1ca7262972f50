// A few values side by side in one processor register: a lane each. SSE2
// where there is SSE2 (four single-precision lanes), one lane elsewhere.
// The operations are the plain IEEE ones either way, so the kernels built
// on them compute the same numbers whatever the width.
#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define QUORL_GRID_SSE2 1
#endif

namespace quorl::lanes {

template <class T>
struct Plain {
    static constexpr int kWidth = 1;
    using V = T;
    static V load(const T* p) { return *p; }
    // The values at base[at[0]], base[at[1]], ... side by side.
    static V gather(const T* base, const std::uint8_t* at) { return base[at[0]]; }
    static void store(T* p, V v) { *p = v; }
    static V set(T x) { return x; }
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
    static V max(V a, V b) { return a < b ? b : a; }
    static V min(V a, V b) { return b < a ? b : a; }
    static T smallest(V v) { return v; }
    // Bit k set where lane k of a is at most b's.
    static int at_most(V a, V b) { return a <= b ? 1 : 0; }
    // Bit k set where lane k of a equals b's.
    static int equal(V a, V b) { return a == b ? 1 : 0; }
};

#ifdef QUORL_GRID_SSE2
struct Floats {
    static constexpr int kWidth = 4;
    using V = __m128;
    static V load(const float* p) { return _mm_load_ps(p); }
    static V gather(const float* base, const std::uint8_t* at) {
        return _mm_setr_ps(base[at[0]], base[at[1]], base[at[2]], base[at[3]]);
    }
    static void store(float* p, V v) { _mm_store_ps(p, v); }
    static V set(float x) { return _mm_set1_ps(x); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V max(V a, V b) { return _mm_max_ps(a, b); }
    static V min(V a, V b) { return _mm_min_ps(a, b); }
    static int at_most(V a, V b) { return _mm_movemask_ps(_mm_cmple_ps(a, b)); }
    static int equal(V a, V b) { return _mm_movemask_ps(_mm_cmpeq_ps(a, b)); }
    static float smallest(V v) {
        v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
        v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_cvtss_f32(v);
    }
};
using Channels = Floats;
#else
using Channels = Plain<float>;
#endif

// Lists of candidates are padded to this many entries: a multiple of the
// width, and of the two double-precision lanes of the Euclidean kernel.
inline constexpr int kListPadding = 4;
static_assert(kListPadding % Channels::kWidth == 0);
constexpr int padded(int count) { return (count + kListPadding - 1) / kListPadding * kListPadding; }

}  // namespace quorl::lanes
