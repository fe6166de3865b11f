#pragma once

#include "synth/sound_plan.h"
#include "synth/synthesizer.h"

#include <QByteArray>

/// The sample bytes (what follows the header) that Start writes for `s` over `nodes`; empty
/// when the settings make no sound.
inline QByteArray startSamples(const ondulo::SampleSettings& s,
                               const ondulo::EnvelopeNodes& nodes) {
    const auto plan = ondulo::plan_sound(s);
    if (!plan)
        return {};
    QByteArray out;
    ondulo::Synthesizer(s, *plan, nodes).run([&out](const std::uint8_t* d, std::size_t n) {
        out.append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
    });
    return out;
}
