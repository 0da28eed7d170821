/*
 * Draws a spectrogram image of a buffer. Each pixel column takes an FFT frame of the
 * channel-averaged audio centred on that column's time. Each row then takes the strongest bin
 * within its logarithmic band and turns that magnitude, in dB relative to a full-scale sine, into
 * a heat colour. Afterwards a Graphics context draws the frequency and time grids, labels, title
 * and a dB colour scale into the margins around the plot.
 */
#include "SpectrogramImage.h"

#include <ToolSupport.h>

#include <juce_dsp/juce_dsp.h>

namespace
{
// The margins hold the frequency labels on the left, the colour scale and its dB labels on the
// right, the title above and the time labels below.
constexpr int leftMargin = 70;
constexpr int rightMargin = 90;
constexpr int topMargin = 36;
constexpr int bottomMargin = 44;

// Black through violet and orange to pale yellow, for 0..1.
juce::Colour heatColour (float level)
{
    static const juce::Colour stops[] = { juce::Colour (0xff000004), juce::Colour (0xff320a5e), juce::Colour (0xff781c6d),
                                          juce::Colour (0xffbc3754), juce::Colour (0xffed6925), juce::Colour (0xfffbb61a),
                                          juce::Colour (0xfffcffa4) };
    // Seven stops give six equal segments: level 0.5 maps to position 3.0, which is exactly the
    // fourth stop.
    const auto position = juce::jlimit (0.0f, 1.0f, level) * (float) (std::size (stops) - 1);
    // The index is capped at the last segment, so level 1.0 (position 6) interpolates segment 5
    // fully and lands on the last stop instead of reading past the array.
    const auto index = std::min ((int) position, (int) std::size (stops) - 2);
    return stops[index].interpolatedWith (stops[index + 1], position - (float) index);
}

juce::String frequencyLabel (float hz)
{
    // 500 gives "500", 1500 gives "1.5k", 2000 gives "2k", and values from 10000 up always have no
    // decimals, e.g. "20k".
    return hz >= 1000.0f ? juce::String (hz / 1000.0f, hz >= 10000.0f || std::fmod (hz, 1000.0f) == 0.0f ? 0 : 1) + "k"
                         : juce::String ((int) hz);
}
} // namespace

juce::Image SpectrogramImage::draw (const juce::AudioBuffer<float>& audio, double sampleRate, const Settings& settings)
{
    const auto width = settings.width;
    const auto height = settings.height;
    const auto fftSize = 1 << settings.fftOrder;
    const auto numSamples = audio.getNumSamples();
    const auto numChannels = audio.getNumChannels();
    // The top of the axis is 20 kHz, or Nyquist when that is lower, e.g. 16 kHz at 32 kHz.
    const auto maximumHz = (float) std::min (20000.0, sampleRate * 0.5);
    // Capping the minimum at half the maximum keeps logSpan at least ln 2, so the row mapping
    // never divides by zero or flips.
    const auto minimumHz = std::min (settings.minimumHz, maximumHz * 0.5f);
    const auto logSpan = std::log (maximumHz / minimumHz);

    juce::dsp::FFT fft (settings.fftOrder);
    juce::dsp::WindowingFunction<float> window ((size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, false);
    // Twice fftSize, because the frequency-only transform works in place on a buffer of that size.
    std::vector<float> frame ((size_t) fftSize * 2);

    // A full-scale sine through the Hann window peaks at fftSize / 4.
    const auto referenceMagnitude = (float) fftSize * 0.25f;
    // E.g. 48000 / 16384 ≈ 2.93 Hz per bin at the default order.
    const auto binHz = (float) sampleRate / (float) fftSize;

    // The final true clears the image to black, which fills the margins.
    juce::Image image (juce::Image::RGB, leftMargin + width + rightMargin, topMargin + height + bottomMargin, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int x = 0; x < width; ++x)
    {
        // Column x is centred on the sample at x / width of the buffer. The frame reaches fftSize
        // / 2 either side, and samples outside the buffer stay zero, so the first and last columns
        // see partly empty frames.
        const auto centre = (int) ((double) x / (double) width * numSamples);
        std::fill (frame.begin(), frame.end(), 0.0f);

        for (int i = 0; i < fftSize; ++i)
        {
            const auto index = centre - fftSize / 2 + i;
            if (index < 0 || index >= numSamples)
                continue;

            float sum = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                sum += audio.getSample (c, index);
            frame[(size_t) i] = sum / (float) std::max (1, numChannels);
        }

        window.multiplyWithWindowingTable (frame.data(), (size_t) fftSize);
        // Only non-negative frequencies are needed, so bins 0 to fftSize / 2 hold the magnitudes
        // that are read.
        fft.performFrequencyOnlyForwardTransform (frame.data(), true);

        for (int y = 0; y < height; ++y)
        {
            // Rows cover equal ratios of frequency; take the strongest bin in each.
            const auto lowHz = minimumHz * std::exp (logSpan * (float) (height - 1 - y) / (float) height);
            const auto highHz = minimumHz * std::exp (logSpan * (float) (height - y) / (float) height);
            auto lowBin = (int) std::floor (lowHz / binHz);
            // Low rows can be narrower than one bin, in which case the row reads the single bin
            // that holds its lower edge.
            auto highBin = std::max (lowBin, (int) std::floor (highHz / binHz));
            lowBin = juce::jlimit (0, fftSize / 2, lowBin);
            highBin = juce::jlimit (0, fftSize / 2, highBin);

            float magnitude = 0.0f;
            for (int bin = lowBin; bin <= highBin; ++bin)
                magnitude = std::max (magnitude, frame[(size_t) bin]);

            // Magnitudes at or below the floor gain come back as the floor. The level then runs
            // from 0 at -110 dB to 1 at 0 dB; louder peaks exceed 1 and are clamped by heatColour.
            const auto decibels = juce::Decibels::gainToDecibels (magnitude / referenceMagnitude, settings.floorDecibels);
            const auto level = (decibels - settings.floorDecibels) / -settings.floorDecibels;
            pixels.setPixelColour (leftMargin + x, topMargin + y, heatColour (level));
        }
    }

    // Axes, grid and labels.
    juce::Graphics g (image);
    const auto plot = juce::Rectangle<int> (leftMargin, topMargin, width, height);
    g.setFont (13.0f);

    for (const auto hz : { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f })
    {
        if (hz < minimumHz || hz > maximumHz)
            continue;

        // Same logarithmic mapping as the rows: with 30 Hz to 20 kHz, logSpan ≈ 6.50, so 1 kHz
        // sits ln (33.3) / 6.50 ≈ 0.54 of the height, about 432 px above the bottom.
        const auto y = plot.getBottom() - (int) std::round (std::log (hz / minimumHz) / logSpan * (float) height);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawHorizontalLine (y, (float) plot.getX(), (float) plot.getRight());
        g.setColour (juce::Colours::white);
        g.drawText (frequencyLabel (hz) + " Hz", 0, y - 8, leftMargin - 6, 16, juce::Justification::centredRight);
    }

    const auto seconds = numSamples / sampleRate;
    // Grid lines every second, or every 5 s once the audio is longer than 30 s, to keep labels
    // apart.
    const auto step = seconds > 30.0 ? 5.0 : 1.0;
    for (double t = 0.0; t <= seconds; t += step)
    {
        const auto x = plot.getX() + (int) std::round (t / seconds * width);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawVerticalLine (x, (float) plot.getY(), (float) plot.getBottom());
        g.setColour (juce::Colours::white);
        g.drawText (juce::String ((int) t) + " s", x - 30, plot.getBottom() + 6, 60, 16, juce::Justification::centred);
    }

    g.setColour (juce::Colours::white);
    g.drawRect (plot.expanded (1));
    g.drawText (settings.title, plot.getX(), 8, width, 20, juce::Justification::centredLeft);
    g.drawText ("time", plot.getX(), plot.getBottom() + 24, width, 16, juce::Justification::centred);

    // Colour scale.
    const auto scale = juce::Rectangle<int> (plot.getRight() + 20, plot.getY(), 16, height);
    for (int y = 0; y < scale.getHeight(); ++y)
    {
        // The top of the bar shows full level and the bottom nearly the floor colour, matching the
        // plot.
        g.setColour (heatColour (1.0f - (float) y / (float) scale.getHeight()));
        g.fillRect (scale.getX(), scale.getY() + y, scale.getWidth(), 1);
    }

    g.setColour (juce::Colours::white);
    // One label every 20 dB from 0 down to the floor: with -110 that gives 0 to -100, and -100
    // sits at 100 / 110 of the height, about 727 px down.
    for (int db = 0; db >= (int) settings.floorDecibels; db -= 20)
    {
        const auto y = scale.getY() + (int) ((float) db / settings.floorDecibels * (float) height);
        g.drawText (juce::String (db) + " dB", scale.getRight() + 4, y - 8, 60, 16, juce::Justification::centredLeft);
    }

    return image;
}

bool SpectrogramImage::writePng (const juce::Image& image, const juce::File& file, juce::String& error)
{
    return ToolSupport::writePngFile (image, file, error);
}
