// Eight float lanes and the math the kernels do on them, included inside
// each kernel build's own namespace (see PlayerBank.cpp): once for any x86-64
// CPU and once inside an AVX2 target region.

// Eight lanes as GCC/Clang vector types. The helpers take and give vectors
// by reference and are always inlined: a 32-byte vector passed by value to a
// function built without AVX would change the calling convention.
using Floats = float __attribute__ ((vector_size (32)));
using Ints = int32_t __attribute__ ((vector_size (32)));

#define VORLANE_LANES [[gnu::always_inline]] inline

VORLANE_LANES void load (Floats& v, const float* p) noexcept { __builtin_memcpy (&v, p, sizeof (v)); }
VORLANE_LANES void store (float* p, const Floats& v) noexcept { __builtin_memcpy (p, &v, sizeof (v)); }

// mask ? a : b, lane by lane, for masks from a comparison (all bits set or none).
VORLANE_LANES void select (const Ints& mask, const Floats& a, const Floats& b, Floats& out) noexcept
{
    out = (Floats) ((mask & (Ints) a) | (~mask & (Ints) b));
}

VORLANE_LANES void splat (float x, Floats& out) noexcept { out = Floats {} + x; }

// sin(2π·x) for |x| < 2^22 to within 1.2e-7: the whole turns and the half
// turn folded away, then a degree-13 odd polynomial over ±π/2.
VORLANE_LANES void sineOfCycles (const Floats& x, Floats& out) noexcept
{
    Floats half, sign, t, folded;
    splat (0.5f, half);
    select (x < 0.0f, -half, half, sign);
    t = x - __builtin_convertvector (__builtin_convertvector (x + sign, Ints), Floats);  // −0.5..0.5
    select (t > 0.25f, 0.5f - t, t, folded);
    select (folded < -0.25f, -0.5f - folded, folded, folded);
    const auto a = folded * 6.28318530717958648f;
    const auto a2 = a * a;
    auto p = Floats {} + 1.6059043836821615e-10f;   // 1/13!
    p = p * a2 - 2.5052108385441720e-8f;             // 1/11!
    p = p * a2 + 2.7557319223985893e-6f;             // 1/9!
    p = p * a2 - 1.9841269841269841e-4f;             // 1/7!
    p = p * a2 + 8.3333333333333333e-3f;             // 1/5!
    p = p * a2 - 1.6666666666666667e-1f;             // 1/3!
    out = a + a * a2 * p;
}

// The pan gains (sin((1 − p)·π/2), sin(p·π/2)) of positions p, limited to 0..1.
VORLANE_LANES void panGains (const Floats& position, Floats& left, Floats& right) noexcept
{
    Floats one, zero {}, pan;
    splat (1.0f, one);
    select (position > 0.0f, position, zero, pan);
    select (pan < 1.0f, pan, one, pan);
    sineOfCycles ((1.0f - pan) * 0.25f, left);
    sineOfCycles (pan * 0.25f, right);
}

// e^x for 0 ≤ x ≤ 18 to within two units in the last place: a degree-6
// polynomial around the nearest power of two, without a library call.
VORLANE_LANES void expSmall (const Floats& x, Floats& out) noexcept
{
    const auto scaled = x * 1.44269504f + 0.5f;
    auto n = __builtin_convertvector (__builtin_convertvector (scaled, Ints), Floats);  // floor, as scaled ≥ 0
    const auto r = (x - n * 0.693359375f) + n * 2.12194440e-4f;
    auto p = Floats {} + 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const auto y = p * r * r + r + 1.0f;

    // 2^n by building the floats' exponents directly.
    const auto powerOfTwo = (Floats) ((__builtin_convertvector (n, Ints) + 127) << 23);
    out = y * powerOfTwo;
}

// tanh of eight values to within about 1e-7 of each value: below 0.3 the
// series to x^11 (the exponential form would lose the last digits to the
// cancellation in 1 − 2/(e^2x + 1)), ±1 from 9 on, NaN gives 0.
VORLANE_LANES void tanhLanes (const Floats& x, Floats& out) noexcept
{
    const auto negative = x < 0.0f;
    Floats magnitude, clamped, nine, e, signedLarge, saturated, one, minusOne, zero {};
    select (negative, -x, x, magnitude);
    splat (9.0f, nine);
    select (magnitude < nine, magnitude, nine, clamped);
    expSmall (2.0f * clamped, e);
    const auto large = 1.0f - 2.0f / (e + 1.0f);
    select (negative, -large, large, signedLarge);

    const auto x2 = x * x;
    auto p = Floats {} + (-1382.0f / 155925.0f);
    p = p * x2 + 62.0f / 2835.0f;
    p = p * x2 - 17.0f / 315.0f;
    p = p * x2 + 2.0f / 15.0f;
    p = p * x2 - 1.0f / 3.0f;
    const auto small = x + x * x2 * p;

    splat (1.0f, one);
    splat (-1.0f, minusOne);
    select (negative, minusOne, zero, saturated);
    select (x > 0.0f, one, saturated, saturated);
    select (magnitude < nine, signedLarge, saturated, out);
    select (magnitude < 0.3f, small, out, out);
}

// Eight doubles and their masks, for state that must keep double precision.
using Doubles = double __attribute__ ((vector_size (64)));
using Longs = int64_t __attribute__ ((vector_size (64)));

VORLANE_LANES void selectDoubles (const Ints& mask, const Doubles& a, const Doubles& b, Doubles& out) noexcept
{
    const auto wide = __builtin_convertvector (mask, Longs);
    out = (Doubles) ((wide & (Longs) a) | (~wide & (Longs) b));
}

// 0..1, and NaN to 0, lane by lane.
VORLANE_LANES void clampUnit (const Floats& x, Floats& out) noexcept
{
    Floats one, zero {};
    splat (1.0f, one);
    select (x < 1.0f, x, one, out);
    select (x > 0.0f, out, zero, out);
}

// lo..hi, and NaN to lo.
VORLANE_LANES void clampBetween (const Floats& x, float lo, float hi, Floats& out) noexcept
{
    Floats low, high;
    splat (lo, low);
    splat (hi, high);
    select (x < hi, x, high, out);
    select (x > lo, out, low, out);
}

VORLANE_LANES bool anyLane (const Ints& mask) noexcept
{
    uint64_t words[4];
    __builtin_memcpy (words, &mask, sizeof (words));
    return (words[0] | words[1] | words[2] | words[3]) != 0;
}

// 2^x for |x| ≤ 126 to within two units in the last place: the nearest
// integer into the exponent, and e^(f·ln 2) for the rest, |f| ≤ 0.5.
VORLANE_LANES void exp2Lanes (const Floats& x, Floats& out) noexcept
{
    Floats clamped;
    clampBetween (x, -126.0f, 126.0f, clamped);
    const auto shifted = clamped + 0.5f;
    auto n = __builtin_convertvector (__builtin_convertvector (shifted, Ints), Floats);
    Floats below;
    select (n > shifted, n - 1.0f, n, below);  // truncation rounds negatives up
    n = below;
    const auto r = (clamped - n) * 0.693147180559945f;
    auto p = Floats {} + 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const auto y = p * r * r + r + 1.0f;
    const auto powerOfTwo = (Floats) ((__builtin_convertvector (n, Ints) + 127) << 23);
    out = y * powerOfTwo;
}
