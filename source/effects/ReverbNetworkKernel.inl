// The reverb network's kernel, included twice by ReverbNetwork.cpp: once for
// any x86-64 CPU and once inside an AVX2 target region. Every lane does what
// the plain formulas do for one line, operation for operation, so that both
// builds agree with each other and with a line-by-line network.
// VORLANE_KERNEL_NAMESPACE and VORLANE_KERNEL_FUNCTION choose the build.

namespace
{
namespace VORLANE_KERNEL_NAMESPACE
{
#include "../engine/LaneMath.inl"

VORLANE_LANES void selectWide (const Longs& mask, const Doubles& a, const Doubles& b, Doubles& out) noexcept
{
    out = (Doubles) ((mask & (Longs) a) | (~mask & (Longs) b));
}

// values[offsets[l]] in each lane l (AVX2 has a gather instruction for
// this, no faster here than eight loads).
VORLANE_LANES void gatherLanes (const float* values, const Ints& offsets, Floats& out) noexcept
{
    for (int l = 0; l < 8; ++l)
        out[l] = values[offsets[l]];
}

// floor of values below 2^31 in magnitude, exactly.
VORLANE_LANES void floorLanes (const Floats& x, Floats& out) noexcept
{
    const auto truncated = __builtin_convertvector (__builtin_convertvector (x, Ints), Floats);
    select (truncated > x, truncated - 1.0f, truncated, out);
}

// The chain's parabolic sine (fastSine), lane by lane.
VORLANE_LANES void parabolicSine (const Floats& phase, Floats& out) noexcept
{
    Floats whole, x, magnitude, y, yMagnitude;
    floorLanes (phase, whole);
    x = 2.0f * (phase - whole) - 1.0f;
    select (x < 0.0f, -x, x, magnitude);
    y = 4.0f * x * (1.0f - magnitude);
    select (y < 0.0f, -y, y, yMagnitude);
    out = y + 0.225f * (y * yMagnitude - y);
}

// The chain's rational saturator (saturate), lane by lane; NaN goes to −4
// first, as there.
VORLANE_LANES void saturateLanes (const Floats& u, Floats& out) noexcept
{
    Floats four, v;
    splat (4.0f, four);
    select (u < 4.0f, u, four, v);
    select (u > -4.0f, v, -four, v);
    const auto v2 = v * v;
    out = v * (v2 + 27.0f) / (9.0f * v2 + 27.0f);
}
} // namespace VORLANE_KERNEL_NAMESPACE
} // namespace

dovik::Stereo dovik::ReverbNetworkKernel::VORLANE_KERNEL_FUNCTION (ReverbNetwork& network,
                                                                   const ReverbNetwork::Step& s) noexcept
{
    using namespace VORLANE_KERNEL_NAMESPACE;
    constexpr auto lanes = ReverbNetwork::maxLines;

    const Floats laneIndex { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f };
    const Ints active = __builtin_convertvector (laneIndex, Ints) < s.lines;

    // Line lengths in samples, each at its place in the modulation's cycle.
    Floats seconds;
    load (seconds, ReverbNetwork::baseSeconds.data());
    seconds = seconds * s.lengthScale;
    Floats modulation {};
    if (s.modulated)
    {
        parabolicSine (0.117f * laneIndex + s.phase, modulation);
        modulation = modulation * s.modulationDepth;
    }
    const auto distance = __builtin_convertvector (seconds, Doubles) * network.sampleRate
                          + __builtin_convertvector (modulation, Doubles);

    // Each line's read position, limited as a delay line limits it.
    const auto size = (double) network.size;
    Doubles one, longest, d, position;
    one = Doubles {} + 1.0;
    longest = Doubles {} + (size - 2.0);
    selectWide (distance < longest, distance, longest, d);
    selectWide (distance > 1.0, d, one, d);
    position = (double) network.writeIndex - d;
    selectWide (position < 0.0, position + size, position, position);
    selectWide (position >= size, position - size, position, position);
    selectWide ((position < 0.0) | (position >= size), Doubles {}, position, position);

    auto index = __builtin_convertvector (position, Ints);
    index -= (index >= network.size) & network.size;
    const auto offset = position - __builtin_convertvector (index, Doubles);
    Doubles fraction;
    selectWide (offset > 1.0, one, offset, fraction);
    selectWide (fraction < 0.0, Doubles {}, fraction, fraction);

    // Each line's two neighbouring samples, from its own lane of the frames.
    const Ints lane = __builtin_convertvector (laneIndex, Ints);
    auto next = index + 1;
    next &= next < network.size;
    const auto* frames = network.frames.data();
    Floats a, b, damped;
    gatherLanes (frames, index * lanes + lane, a);
    gatherLanes (frames, next * lanes + lane, b);
    const auto tap = a + (b - a) * __builtin_convertvector (fraction, Floats);

    // The active lines' damping; the others keep theirs.
    load (damped, network.dampingState.data());
    select (active, damped + s.damping * (tap - damped), damped, damped);
    store (network.dampingState.data(), damped);

    Floats v;
    select (active, damped, Floats {}, v);

    // Sums in line order, as a line-by-line loop adds them.
    Floats left, right;
    load (left, ReverbNetwork::leftSigns.data());
    load (right, ReverbNetwork::rightSigns.data());
    left = left * v;
    right = right * v;
    float sum = 0.0f, outLeft = 0.0f, outRight = 0.0f;
    for (int l = 0; l < lanes; ++l)
    {
        sum += v[l];
        outLeft += left[l];
        outRight += right[l];
    }

    // A Householder-style mix: each line feeds back its own damped output
    // minus twice the mean of all active lines, through the saturator.
    const auto meanTwice = 2.0f * sum / (float) s.lines;
    const Floats sideSigns { 0.08f, -0.08f, 0.08f, -0.08f, 0.08f, -0.08f, 0.08f, -0.08f };
    Floats fed, written;
    saturateLanes ((v - meanTwice) * s.feedbackGain + s.midFeed + sideSigns * s.side, fed);
    select (active, fed, Floats {}, written);

    const auto at = network.writeIndex < network.size ? network.writeIndex : 0;
    store (network.frames.data() + (size_t) at * lanes, written);
    network.writeIndex = at + 1 < network.size ? at + 1 : 0;

    return { outLeft, outRight };
}
