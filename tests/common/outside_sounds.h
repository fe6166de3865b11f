#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

// Sounds made outside Ondulo, as 16-bit samples of one channel, `seconds` long at `rate`, for
// fitting: the kinds the synthesis can carry only in part.
//   pluck    three harmonic partials under one decay, a 5 ms attack
//   instant  the same, loud from the first frame
//   apart    two partials decaying at different rates
//   vibrato  a tone whose pitch swings by 2 % six times a second
//   bell     inharmonic partials (ratios 1, 2.76, 5.40, 8.93), each decaying on its own
//   noise    white noise
//   pink     noise falling 3 dB an octave (Kellet's filter of white noise)
//   brown    noise falling 6 dB an octave (white noise summed, with a slow leak)
//   sweep    a tone gliding from 200 Hz to 2 kHz under a decay
//   voice    a vowel-like buzz whose pitch glides from 120 to 180 Hz, under breath noise
//   shutter  two clicks of noise, 2 ms and 5 ms long, 80 ms apart
inline std::vector<double> outside_sound(const std::string& kind, int rate, double seconds = 1) {
    const auto frames = static_cast<std::size_t>(rate * seconds);
    std::vector<double> x(frames);
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0, 6000);
    const double tau = 2 * std::numbers::pi;
    double phase = 0;
    double b0 = 0, b1 = 0, b2 = 0, walk = 0; // the filters' states
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double attack = kind == "instant" ? 1 : std::min(t / 0.005, 1.0);
        const auto partial = [t, tau](double f, double a) { return a * std::sin(tau * f * t); };
        double v = 0;
        if (kind == "noise") {
            v = gauss(random);
        } else if (kind == "pink") {
            const double w = gauss(random);
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            v = 0.6 * (b0 + b1 + b2 + w * 0.1848);
        } else if (kind == "brown") {
            walk = 0.999 * walk + gauss(random) * 0.04;
            v = 2 * walk;
        } else if (kind == "sweep") {
            phase += tau * 200 * std::pow(10.0, t) / rate;
            v = attack * 14000 * std::sin(phase) * std::exp(-t / 0.8);
        } else if (kind == "voice") {
            phase += tau * (120 + 60 * t) / rate;
            double buzz = 0;
            for (int h = 1; h <= 12; ++h)
                buzz += std::sin(h * phase) / h;
            v = attack * (5000 * buzz + 0.3 * gauss(random)) * std::sin(std::numbers::pi * t);
        } else if (kind == "shutter") {
            const bool click = (t >= 0.05 && t < 0.052) || (t >= 0.13 && t < 0.135);
            v = click ? 3 * gauss(random) : 0;
        } else if (kind == "apart") {
            v = attack * (partial(220, 12000) * std::exp(-t / 0.6) +
                          partial(660, 9000) * std::exp(-t / 0.06));
        } else if (kind == "vibrato") {
            phase += tau * 440 * (1 + 0.02 * std::sin(tau * 6 * t)) / rate;
            v = attack * 14000 * std::sin(phase) * std::exp(-t / 0.8);
        } else if (kind == "bell") {
            v = attack * (partial(500, 9000) * std::exp(-t / 0.8) +
                          partial(500 * 2.76, 6000) * std::exp(-t / 0.4) +
                          partial(500 * 5.40, 4000) * std::exp(-t / 0.2) +
                          partial(500 * 8.93, 3000) * std::exp(-t / 0.1));
        } else {
            v = attack * std::exp(-t / 0.25) *
                (partial(220, 16000) + partial(440, 8000) + partial(660, 4000));
        }
        x[i] = std::clamp(std::round(v), -32768.0, 32767.0);
    }
    return x;
}
