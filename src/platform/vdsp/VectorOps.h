#pragma once

// Single-precision vector operations of the engine's block code. Each one is a
// plain loop that GCC turns into vector code (the engine is compiled with the
// dynamic vectoriser cost model); the hot ones are also compiled for AVX2, and
// flags read from the CPU once at start-up choose the form that runs. Loops in
// the engine's own files may also take a 512-bit form (GLM_VEC_WIDE_FORMS
// below); of the operations here only the division does.
// Every operation evaluates exactly the scalar expression its comment gives,
// element by element, so its results equal those of a scalar loop bit for bit,
// in every form.
//
// Pointers that never alias are restrict-qualified. Element-wise operations
// whose output may be one of their inputs (same index, same stride) carry
// ivdep instead: restrict on two equal pointers would be undefined, while an
// element that is read and written in the same iteration is no loop-carried
// dependence.
//
// Lengths are element counts; a stride is a step in elements between used
// elements. Output may alias an input only where stated.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

// A loop that is compiled twice, for the baseline and for AVX2, and run in
// the form the CPU allows: define it as GLM_VEC_LOOP nameLoop(...), and
// GLM_VEC_FORMS(name) after it defines name(...), which runs it. The choice is
// a flag read from the CPU once at start-up rather than load-time resolvers,
// which run before the sanitizers' run-times are ready.
//
// GLM_VEC_WIDE_FORMS(name) also compiles it with 512-bit vectors, for CPUs with
// AVX-512, and GLM_VEC_WIDE_FORMS_OF(name, wideLoop) runs wideLoop instead in
// that form (for loops written with vectors of a fixed width). Only loops whose
// every result is computed on its own may take it, and only where it is
// faster: the lanes of a reduction (a float sum across iterations) follow the
// vector width, so a 16-lane sum would change its results. Integer counts are
// exact in any order.
#define GLM_VEC_LOOP __attribute__((always_inline)) inline
#define GLM_VEC_FORMS(name)                                                                                  \
    template <class... Args> inline decltype(auto) name(Args&&... args)                                      \
    {                                                                                                        \
        return ::vdsp::detail::dispatch<name##Loop>(std::forward<Args>(args)...);                            \
    }
#define GLM_VEC_WIDE_FORMS_OF(name, wideLoop)                                                                \
    template <class... Args> inline decltype(auto) name(Args&&... args)                                      \
    {                                                                                                        \
        return ::vdsp::detail::dispatchWide<name##Loop, wideLoop>(std::forward<Args>(args)...);              \
    }
#define GLM_VEC_WIDE_FORMS(name) GLM_VEC_WIDE_FORMS_OF(name, name##Loop)

#if defined(__x86_64__) && defined(__GNUC__)
#define GLM_VEC_AVX2 1
#endif

namespace vdsp {

namespace detail {

#ifdef GLM_VEC_AVX2
// Whether the AVX2 forms run. It is false until the initialisers of the
// including file have run, so an earlier caller gets the baseline form and the
// same results. Tests switch it to check every form.
inline bool useAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);

// Whether the 512-bit forms run where a loop has one (the others keep their
// AVX2 form); set only with useAvx2, and false as early as useAvx2 is.
inline bool useAvx512 = (__builtin_cpu_init(),
    __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")
        && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq"));

// Loop compiled for AVX2.
template <auto Loop, class... Args> __attribute__((target("avx2"))) decltype(auto) avx2(Args&&... args)
{
    return Loop(std::forward<Args>(args)...);
}

// Loop compiled for AVX-512 with 512-bit vectors (GCC prefers 256-bit ones otherwise).
template <auto Loop, class... Args>
__attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=512"))) decltype(auto)
avx512(Args&&... args)
{
    return Loop(std::forward<Args>(args)...);
}
#endif

template <auto Loop, class... Args> inline decltype(auto) dispatch(Args&&... args)
{
#ifdef GLM_VEC_AVX2
    if (useAvx2)
        return avx2<Loop>(std::forward<Args>(args)...);
#endif
    return Loop(std::forward<Args>(args)...);
}

template <auto Loop, auto WideLoop, class... Args> inline decltype(auto) dispatchWide(Args&&... args)
{
#ifdef GLM_VEC_AVX2
    if (useAvx512)
        return avx512<WideLoop>(std::forward<Args>(args)...);
#endif
    return dispatch<Loop>(std::forward<Args>(args)...);
}

} // namespace detail

// out[i] = in[i] * s. out may be in.
namespace detail {
GLM_VEC_LOOP void scaleLoop(const float* in, float s, float* out, size_t n)
{
#pragma GCC ivdep
    for (size_t i = 0; i < n; ++i)
        out[i] = in[i] * s;
}
} // namespace detail
inline void scale(const float* in, float s, float* out, size_t n)
{
    detail::dispatch<detail::scaleLoop>(in, s, out, n);
}

// out[i] = in[i] * s + add[i]. out may be in or add.
namespace detail {
GLM_VEC_LOOP void scaleAddLoop(const float* in, float s, const float* add, float* out, size_t n)
{
#pragma GCC ivdep
    for (size_t i = 0; i < n; ++i)
        out[i] = in[i] * s + add[i];
}
} // namespace detail
inline void scaleAdd(const float* in, float s, const float* add, float* out, size_t n)
{
    detail::dispatch<detail::scaleAddLoop>(in, s, add, out, n);
}

// out[i] = in[i] * s + c. out may be in.
namespace detail {
GLM_VEC_LOOP void scaleAddScalarLoop(const float* in, float s, float c, float* out, size_t n)
{
#pragma GCC ivdep
    for (size_t i = 0; i < n; ++i)
        out[i] = in[i] * s + c;
}
} // namespace detail
inline void scaleAddScalar(const float* in, float s, float c, float* out, size_t n)
{
    detail::dispatch<detail::scaleAddScalarLoop>(in, s, c, out, n);
}

// out[i] = in[i] + c. out may be in.
namespace detail {
GLM_VEC_LOOP void addScalarLoop(const float* in, float c, float* out, size_t n)
{
#pragma GCC ivdep
    for (size_t i = 0; i < n; ++i)
        out[i] = in[i] + c;
}
} // namespace detail
inline void addScalar(const float* in, float c, float* out, size_t n)
{
    detail::dispatch<detail::addScalarLoop>(in, c, out, n);
}

// out[i] = in[i] / s. out may be in. Divisions are slow at every width, so this one
// also takes the 512-bit form: the noise reduction divides each plane's rows as it reads them.
namespace detail {
GLM_VEC_LOOP void divideScalarLoop(const float* in, float s, float* out, size_t n)
{
#pragma GCC ivdep
    for (size_t i = 0; i < n; ++i)
        out[i] = in[i] / s;
}
} // namespace detail
inline void divideScalar(const float* in, float s, float* out, size_t n)
{
    detail::dispatchWide<detail::divideScalarLoop, detail::divideScalarLoop>(in, s, out, n);
}

// out[i] = (x[i] - y[i]) * s. out may be x or y.
inline void subtractScale(const float* x, const float* y, float s, float* out, size_t n)
{
#pragma GCC ivdep
    for (size_t i = 0; i < n; ++i)
        out[i] = (x[i] - y[i]) * s;
}

// out[i] = x[i] - y[i]. out may be x or y.
namespace detail {
GLM_VEC_LOOP void subtractLoop(const float* x, const float* y, float* out, size_t n)
{
#pragma GCC ivdep
    for (size_t i = 0; i < n; ++i)
        out[i] = x[i] - y[i];
}
} // namespace detail
inline void subtract(const float* x, const float* y, float* out, size_t n)
{
    detail::dispatch<detail::subtractLoop>(x, y, out, n);
}

// out[i] = x[i] * y[i]. out may be x or y.
namespace detail {
GLM_VEC_LOOP void multiplyLoop(const float* x, const float* y, float* out, size_t n)
{
#pragma GCC ivdep
    for (size_t i = 0; i < n; ++i)
        out[i] = x[i] * y[i];
}
} // namespace detail
inline void multiply(const float* x, const float* y, float* out, size_t n)
{
    detail::dispatch<detail::multiplyLoop>(x, y, out, n);
}

// out[i] = x[i] * y[i] + z[i]. out may be any input.
namespace detail {
GLM_VEC_LOOP void multiplyAddLoop(const float* x, const float* y, const float* z, float* out, size_t n)
{
#pragma GCC ivdep
    for (size_t i = 0; i < n; ++i)
        out[i] = x[i] * y[i] + z[i];
}
} // namespace detail
inline void multiplyAdd(const float* x, const float* y, const float* z, float* out, size_t n)
{
    detail::dispatch<detail::multiplyAddLoop>(x, y, z, out, n);
}

// out[i] = x[i] + y[i]. out may be x or y.
namespace detail {
GLM_VEC_LOOP void addLoop(const float* x, const float* y, float* out, size_t n)
{
#pragma GCC ivdep
    for (size_t i = 0; i < n; ++i)
        out[i] = x[i] + y[i];
}
} // namespace detail
inline void add(const float* x, const float* y, float* out, size_t n)
{
    detail::dispatch<detail::addLoop>(x, y, out, n);
}

// out[i] = in[i] clamped to lo..hi (a NaN stays NaN). out may be in.
namespace detail {
GLM_VEC_LOOP void clipLoop(const float* in, float lo, float hi, float* out, size_t n)
{
#pragma GCC ivdep
    for (size_t i = 0; i < n; ++i) {
        const float v = in[i];
        out[i] = v < lo ? lo : (v > hi ? hi : v);
    }
}
} // namespace detail
inline void clip(const float* in, float lo, float hi, float* out, size_t n)
{
    detail::dispatch<detail::clipLoop>(in, lo, hi, out, n);
}

// out[i] = in[i] truncated toward zero. Values must fit in 32 bits.
namespace detail {
GLM_VEC_LOOP void truncToInt32Loop(const float* __restrict in, int32_t* __restrict out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = int32_t(in[i]);
}
} // namespace detail
inline void truncToInt32(const float* __restrict in, int32_t* __restrict out, size_t n)
{
    detail::dispatch<detail::truncToInt32Loop>(in, out, n);
}

// out[i * outStride] = in[i] truncated toward zero to a byte; values must lie in 0..255.
// With an out stride of 4 this writes one channel of interleaved RGBA pixels.
inline void truncToUInt8(const float* __restrict in, uint8_t* __restrict out, ptrdiff_t outStride, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[ptrdiff_t(i) * outStride] = uint8_t(int32_t(in[i]));
}

// Sum of x[i * xStride] * y[i], added in order of i.
inline float dot(const float* __restrict x, ptrdiff_t xStride, const float* __restrict y, size_t n)
{
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i)
        sum += x[ptrdiff_t(i) * xStride] * y[i];
    return sum;
}

// 3x3 filter of a rows x cols plane: out(x, y) = sum over the neighbourhood of
// in(x + i - 1, y + j - 1) * k[j * 3 + i], added row by row, left to right, for
// every pixel with a full neighbourhood. The outermost rows and columns of out
// are not written. out must not be in.
inline void filter3x3(
    const float* __restrict in, size_t rows, size_t cols, const float* k, float* __restrict out)
{
    if (rows < 3 || cols < 3)
        return;
    for (size_t y = 1; y + 1 < rows; ++y) {
        const float* up = in + (y - 1) * cols;
        const float* mid = in + y * cols;
        const float* down = in + (y + 1) * cols;
        float* o = out + y * cols;
        for (size_t x = 1; x + 1 < cols; ++x) {
            float s = up[x - 1] * k[0];
            s += up[x] * k[1];
            s += up[x + 1] * k[2];
            s += mid[x - 1] * k[3];
            s += mid[x] * k[4];
            s += mid[x + 1] * k[5];
            s += down[x - 1] * k[6];
            s += down[x] * k[7];
            s += down[x + 1] * k[8];
            o[x] = s;
        }
    }
}

} // namespace vdsp
