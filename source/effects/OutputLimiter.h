#pragma once

namespace dovik
{
// The last stage of the chain: non-finite samples become 0, magnitudes above
// 0.98 bend softly toward 1.2. Memoryless, so it has no tail.
class OutputLimiter
{
public:
    static float limit (float sample) noexcept;

    // Limits both channels of a block in place.
    static void process (float* left, float* right, int numSamples) noexcept;
};
} // namespace dovik
