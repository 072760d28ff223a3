/*
 * Compares each vector operation with a plain scalar loop, bit for bit. A table pairs the two
 * versions of each operation; the main test runs both on the same inputs, in each available
 * instruction set form and for each length from 0 to 300, and compares the complete output
 * buffers. Sentinels behind the used part make a write past the end show up as a difference. The
 * 3x3 filter has a test of its own, because it works on rows and columns and leaves the border
 * alone.
 */
#include "platform/vdsp/VectorOps.h"

#include "support/VectorForms.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Long enough for many full vectors followed by each possible remainder, for 4, 8 or 16 floats at
// a time.
constexpr size_t kMaxLength = 300;
// Sixteen floats fill one 512-bit register, so even a whole vector stored too far lands in checked
// memory.
constexpr size_t kSentinels = 16;
constexpr float kSentinel = -12345.5f;

// Inputs shared by every case: varied signs and magnitudes, values in 0..255
// for the byte conversion.
struct Inputs {
    std::vector<float> x, y, z, bytes;
    Inputs()
    {
        // The inputs are also longer than the longest run, with ordinary values at the end, so
        // elements read beyond n and used by mistake change the result.
        for (size_t i = 0; i < kMaxLength + kSentinels; ++i) {
            // The remainder runs over 0..200, so x lies in -73.1..73.1.
            x.push_back(float(int(i * 37 % 201) - 100) * 0.731f);
            y.push_back(float(int(i * 11 % 97) - 40) * 1.37f + 0.25f);
            z.push_back(float(int(i * 53 % 151)) * 0.113f - 7.0f);
            // The fraction 0.75 separates truncation from rounding: 29.75 must become 29, and the
            // largest value, 255.75, must become 255 and still fit a byte.
            bytes.push_back(float(i * 29 % 256) + 0.75f);
        }
    }
};

// Output of one run: floats, integers and bytes, each with sentinels after the used part.
struct Outputs {
    std::vector<float> f = std::vector<float>(kMaxLength + kSentinels, kSentinel);
    std::vector<int32_t> i = std::vector<int32_t>(kMaxLength + kSentinels, -7);
    // Four bytes for each element, because the byte conversion writes with a stride of 4.
    std::vector<uint8_t> b = std::vector<uint8_t>(4 * kMaxLength + kSentinels, 0xA5);
};

bool sameBits(const Outputs& p, const Outputs& q)
{
    // memcmp compares the bits of the floats, so 0 and -0 count as different and equal NaN
    // patterns as the same, which == would judge the other way round.
    return std::memcmp(p.f.data(), q.f.data(), p.f.size() * sizeof(float)) == 0 && p.i == q.i && p.b == q.b;
}

using Run = std::function<void(const Inputs&, Outputs&, size_t)>;
// One operation in two versions with the same arguments: inputs, outputs and length. Both must
// write the same places of Outputs, as everything in it is compared.
struct Case {
    const char* name;
    Run vector;
    Run scalar;
};

// out is a copy of x first, so the in-place forms run on their own output.
const std::vector<Case>& cases()
{
    // Built on the first call and shared by all later ones.
    static const std::vector<Case> table = {
        { "scale", [](auto& in, auto& o, size_t n) { vdsp::scale(in.x.data(), 1.7f, o.f.data(), n); },
            [](auto& in, auto& o, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    o.f[k] = in.x[k] * 1.7f;
            } },
        { "scale in place",
            [](auto& in, auto& o, size_t n) {
                // Source and destination are the same buffer here, so it is filled first. The
                // scalar version reads the untouched x, and a vector form that read elements it
                // had already overwritten would differ.
                std::copy(in.x.begin(), in.x.begin() + n, o.f.begin());
                vdsp::scale(o.f.data(), -0.3f, o.f.data(), n);
            },
            [](auto& in, auto& o, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    o.f[k] = in.x[k] * -0.3f;
            } },
        { "scaleAdd",
            [](auto& in, auto& o, size_t n) {
                // The results must agree in every bit. A fused multiply-add rounds once where a
                // separate multiplication and addition round twice, so the vector forms and the
                // loop have to round alike.
                vdsp::scaleAdd(in.x.data(), 0.6f, in.y.data(), o.f.data(), n);
            },
            [](auto& in, auto& o, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    o.f[k] = in.x[k] * 0.6f + in.y[k];
            } },
        { "scaleAdd into its addend",
            [](auto& in, auto& o, size_t n) {
                // The destination is also the addend, so y is copied there first and then
                // overwritten by the sum.
                std::copy(in.y.begin(), in.y.begin() + n, o.f.begin());
                vdsp::scaleAdd(in.x.data(), 0.6f, o.f.data(), o.f.data(), n);
            },
            [](auto& in, auto& o, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    o.f[k] = in.x[k] * 0.6f + in.y[k];
            } },
        { "scaleAddScalar",
            [](auto& in, auto& o, size_t n) {
                vdsp::scaleAddScalar(in.x.data(), 116.0f, -16.0f, o.f.data(), n);
            },
            [](auto& in, auto& o, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    o.f[k] = in.x[k] * 116.0f + -16.0f;
            } },
        { "addScalar",
            [](auto& in, auto& o, size_t n) { vdsp::addScalar(in.x.data(), 3.25f, o.f.data(), n); },
            [](auto& in, auto& o, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    o.f[k] = in.x[k] + 3.25f;
            } },
        { "divideScalar",
            [](auto& in, auto& o, size_t n) { vdsp::divideScalar(in.x.data(), 0.000950456f, o.f.data(), n); },
            [](auto& in, auto& o, size_t n) {
                // A true division; multiplying by the reciprocal is faster but can differ in the
                // last bit.
                for (size_t k = 0; k < n; ++k)
                    o.f[k] = in.x[k] / 0.000950456f;
            } },
        { "subtractScale",
            [](auto& in, auto& o, size_t n) {
                vdsp::subtractScale(in.x.data(), in.y.data(), 500.0f, o.f.data(), n);
            },
            [](auto& in, auto& o, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    o.f[k] = (in.x[k] - in.y[k]) * 500.0f;
            } },
        { "subtract",
            [](auto& in, auto& o, size_t n) { vdsp::subtract(in.x.data(), in.y.data(), o.f.data(), n); },
            [](auto& in, auto& o, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    o.f[k] = in.x[k] - in.y[k];
            } },
        { "multiply",
            [](auto& in, auto& o, size_t n) { vdsp::multiply(in.x.data(), in.y.data(), o.f.data(), n); },
            [](auto& in, auto& o, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    o.f[k] = in.x[k] * in.y[k];
            } },
        { "multiplyAdd",
            [](auto& in, auto& o, size_t n) {
                vdsp::multiplyAdd(in.x.data(), in.y.data(), in.z.data(), o.f.data(), n);
            },
            [](auto& in, auto& o, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    o.f[k] = in.x[k] * in.y[k] + in.z[k];
            } },
        { "add", [](auto& in, auto& o, size_t n) { vdsp::add(in.x.data(), in.y.data(), o.f.data(), n); },
            [](auto& in, auto& o, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    o.f[k] = in.x[k] + in.y[k];
            } },
        { "clip in place",
            [](auto& in, auto& o, size_t n) {
                std::copy(in.x.begin(), in.x.begin() + n, o.f.begin());
                vdsp::clip(o.f.data(), -20.0f, 30.0f, o.f.data(), n);
            },
            [](auto& in, auto& o, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    o.f[k] = std::min(std::max(in.x[k], -20.0f), 30.0f);
            } },
        { "truncToInt32", [](auto& in, auto& o, size_t n) { vdsp::truncToInt32(in.x.data(), o.i.data(), n); },
            [](auto& in, auto& o, size_t n) {
                // The cast cuts towards zero, also for negative values: x[1] is (37 - 100) * 0.731
                // = -46.05 and gives -46, where rounding down would give -47.
                for (size_t k = 0; k < n; ++k)
                    o.i[k] = int32_t(in.x[k]);
            } },
        { "truncToUInt8 stride 4",
            [](auto& in, auto& o, size_t n) { vdsp::truncToUInt8(in.bytes.data(), o.b.data() + 1, 4, n); },
            [](auto& in, auto& o, size_t n) {
                // Writes the bytes 1, 5, 9 and so on, one channel of four. The three between keep
                // 0xA5, so a form that touched the other channels would be noticed.
                for (size_t k = 0; k < n; ++k)
                    o.b[4 * k + 1] = uint8_t(int(in.bytes[k]));
            } },
        { "dot", [](auto& in, auto& o, size_t n) { o.f[0] = vdsp::dot(in.x.data(), 1, in.y.data(), n); },
            [](auto& in, auto& o, size_t n) {
                // Adds in ascending order. Float addition depends on the order, so vdsp::dot has
                // to arrive at the same rounding as this loop, not merely at a close value.
                float s = 0.0f;
                for (size_t k = 0; k < n; ++k)
                    s += in.x[k] * in.y[k];
                o.f[0] = s;
            } },
        { "dot with stride 3",
            [](auto& in, auto& o, size_t n) { o.f[0] = vdsp::dot(in.x.data(), 3, in.y.data(), n / 3); },
            [](auto& in, auto& o, size_t n) {
                float s = 0.0f;
                // Takes every third element of x but consecutive ones of y. Dividing n by 3 keeps
                // the highest index at 297 for n = 300; lengths below 3 give an empty sum, 0.
                for (size_t k = 0; k < n / 3; ++k)
                    s += in.x[3 * k] * in.y[k];
                o.f[0] = s;
            } },
    };
    return table;
}

// In the baseline form and, where the CPU has them, the AVX2 and 512-bit forms.
TEST(VectorOps, EveryOperationMatchesItsScalarLoopForEveryLength)
{
    const std::vector<fixtures::Form> forms = fixtures::vectorForms();
    const Inputs in;
    for (const fixtures::Form f : forms) {
        // Lives for the whole round, so all cases run under it and it is destroyed before the next
        // form is taken.
        const fixtures::VectorForm form(f);
        for (const Case& c : cases()) {
            for (size_t n = 0; n <= kMaxLength; ++n) {
                // Fresh buffers for each length, so everything beyond the written part is equal on
                // both sides unless one version wrote there.
                Outputs got, want;
                c.vector(in, got, n);
                c.scalar(in, want, n);
                // Stops at the first difference, which names the operation, the length and the
                // form.
                ASSERT_TRUE(sameBits(got, want)) << c.name << " at length " << n << fixtures::formName(f);
            }
        }
    }
}

TEST(VectorOps, Filter3x3WeighsTheNeighbourhoodAndLeavesTheBorder)
{
    const float k[9] = { 0.1f, 0.1f, 0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 0.1f, 0.1f };
    // Sizes of 1 and 2 have no inner pixels at all, 3 has exactly one row or column of them, and 5
    // and 7 have several.
    for (size_t rows : { 1, 2, 3, 5 }) {
        for (size_t cols : { 1, 2, 3, 7 }) {
            std::vector<float> in(rows * cols), out(rows * cols + kSentinels, kSentinel);
            // Irregular values, so a neighbour taken from the wrong place changes the sum.
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = float(i * i % 13);
            vdsp::filter3x3(in.data(), rows, cols, k, out.data());
            for (size_t y = 0; y < rows; ++y) {
                for (size_t x = 0; x < cols; ++x) {
                    // Border pixels are expected to keep the sentinel: the filter must neither
                    // compute nor clear them.
                    float want = kSentinel;
                    // True only where all eight neighbours exist. For 3 rows and 7 columns that
                    // leaves y = 1 and x = 1 to 5, five pixels. It also keeps the unsigned index
                    // below from wrapping under zero.
                    if (y > 0 && x > 0 && y + 1 < rows && x + 1 < cols) {
                        want = 0.0f;
                        for (int j = 0; j < 3; ++j)
                            for (int i = 0; i < 3; ++i)
                                want += in[(y + j - 1) * cols + x + i - 1] * k[j * 3 + i];
                    }
                    // An exact comparison, so the filter must add its nine products with the same
                    // rounding as this loop, row by row from the upper left.
                    EXPECT_EQ(out[y * cols + x], want) << rows << "x" << cols << " at " << x << "," << y;
                }
            }
            // Nothing may be written behind the last row.
            for (size_t s = rows * cols; s < out.size(); ++s)
                EXPECT_EQ(out[s], kSentinel);
        }
    }
}

} // namespace
