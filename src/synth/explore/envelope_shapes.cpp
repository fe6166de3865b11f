/*
 * Makes and alters envelopes as whole per cent levels, one per picture column. Each shape is a
 * curve over the picture's width that a common sampler evaluates, rounds and clamps to 0..100. The
 * random alterations then work on finished levels in place, and the conversion to nodes uses the
 * same level rule as a real picture.
 */
#include "synth/explore/envelope_shapes.h"

#include "synth/explore/explore_random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ondulo {

namespace {

constexpr double kWidth = kPictureColumns;

int level(double value) {
    return std::clamp(static_cast<int>(std::lround(value)), 0, 100);
}

template <typename Shape> EnvelopeLevels sample(Shape shape) {
    EnvelopeLevels levels{};
    // The position runs from 0 to 440/441 and never reaches 1.
    for (int k = 0; k < kPictureColumns; ++k)
        levels[static_cast<std::size_t>(k)] = level(shape(k / kWidth));
    return levels;
}

} // namespace

EnvelopeLevels envelope_levels(const BlackMask& black) {
    EnvelopeLevels levels{};
    for (int k = 0; k < kPictureColumns; ++k)
        levels[static_cast<std::size_t>(k)] = column_level(black, k);
    return levels;
}

EnvelopeNodes envelope_nodes(const EnvelopeLevels& levels, std::int32_t bitsPerSample) {
    EnvelopeNodes nodes;
    for (int k = 0; k < kPictureColumns; ++k)
        nodes.set(k, level_node(levels[static_cast<std::size_t>(k)], bitsPerSample));
    return nodes;
}

EnvelopeLevels attack_decay(double attack, double decay, double peak) {
    return sample([=](double x) {
        // With `attack` 0 this branch is never taken, so nothing divides by zero and column 0
        // starts at the peak.
        if (x < attack)
            return peak * x / attack;
        return peak * std::exp((attack - x) * std::log(3.0) / decay);
    });
}

EnvelopeLevels swell(double top, double peak) {
    return sample([=](double x) {
        // The strict comparison keeps both ends of `top` usable: 0 takes only the falling side, 1
        // only the rising one.
        const double half = x < top ? x / top : (1 - x) / (1 - top);
        return peak * 0.5 * (1 - std::cos(M_PI * half));
    });
}

EnvelopeLevels pulses(int count, double duty, double peak) {
    return sample([=](double x) {
        const double phase = x * count - std::floor(x * count);
        if (phase >= duty)
            return 0.0;
        // About a hundredth of the pulse to rise and to fall: no click at its edges.
        const double edge = std::min(phase, duty - phase) / (0.1 * duty);
        return peak * std::min(edge, 1.0);
    });
}

EnvelopeLevels ramps(int count, double peak, double fall, double curve) {
    return sample([=](double x) {
        const double at = x * count;
        const double phase = at - std::floor(at);
        // With peak 80 and fall 0.5, the third ramp starts from 80 * 0.25 = 20.
        const double top = peak * std::pow(fall, std::min(std::floor(at), count - 1.0));
        // Both branches give `top` at phase 0.02, so the short rise joins the fall without a step.
        return phase < 0.02 ? top * phase / 0.02 : top * std::pow((1 - phase) / 0.98, curve);
    });
}

void roughen(EnvelopeLevels& levels, int depth, ExploreRandom& random) {
    for (int& l : levels)
        if (l > 0)
            l = std::clamp(l + random.whole(-depth, depth), 1, 100);
}

void bend(EnvelopeLevels& levels, double depth, ExploreRandom& random) {
    constexpr int kPoints = 6;
    std::array<double, kPoints> offsets{};
    for (double& o : offsets)
        o = random.between(-depth, depth);
    const double span = (kPictureColumns - 1) / static_cast<double>(kPoints - 1);
    for (int k = 0; k < kPictureColumns; ++k) {
        // The span is 440 / 5 = 88 columns. Column 440 would land on segment 5, which has no
        // right-hand point; held to segment 4 it gets t = 1 and takes the last offset exactly.
        const int i = std::min(static_cast<int>(k / span), kPoints - 2);
        const double t = (k - i * span) / span;
        const double w = 0.5 * (1 - std::cos(M_PI * t));
        const double offset = offsets[static_cast<std::size_t>(i)] * (1 - w) +
                              offsets[static_cast<std::size_t>(i + 1)] * w;
        int& l = levels[static_cast<std::size_t>(k)];
        l = reflect_into(static_cast<int>(std::lround(l + offset)), 0, 100);
    }
}

int reflect_into(int value, int low, int high) {
    // Equal bounds would make the period 0 and the remainder below undefined.
    if (high <= low)
        return low;
    // Wide: a value from a file may lie anywhere an int reaches.
    const std::int64_t period = 2 * (std::int64_t{high} - low);
    // The remainder keeps the sign of the dividend, hence the correction after it. In 0..100 the
    // period is 200: 105 folds to 200 - 105 = 95, and -5 becomes 195, then 5.
    std::int64_t v = (std::int64_t{value} - low) % period;
    if (v < 0)
        v += period;
    return static_cast<int>(low + (v <= high - low ? v : period - v));
}

} // namespace ondulo
