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

// The voice's tanhFast for eight values: x − x³/3 near 0, ±1 from 9 on, NaN gives 0.
VORLANE_LANES void tanhLanes (const Floats& x, Floats& out) noexcept
{
    const auto negative = x < 0.0f;
    Floats magnitude, clamped, nine, e, signedLarge, small, saturated, one, minusOne, zero {};
    select (negative, -x, x, magnitude);
    splat (9.0f, nine);
    select (magnitude < nine, magnitude, nine, clamped);
    expSmall (2.0f * clamped, e);
    const auto large = 1.0f - 2.0f / (e + 1.0f);
    select (negative, -large, large, signedLarge);
    small = x - x * x * x * (1.0f / 3.0f);
    splat (1.0f, one);
    splat (-1.0f, minusOne);
    select (negative, minusOne, zero, saturated);
    select (x > 0.0f, one, saturated, saturated);
    select (magnitude < nine, signedLarge, saturated, out);
    select (magnitude < 0.004f, small, out, out);
}

