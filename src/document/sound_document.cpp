#include "document/sound_document.h"

#include "picture/canvas.h"

namespace ondulo {

EnvelopeNodes SoundDocument::nodes() const {
    return picture_ != nullptr ? extract_envelope(picture_->blackMask(), settings.BitsPerSample)
                               : EnvelopeNodes{};
}

void SoundDocument::edited() {
    if (scheduled_)
        return;
    scheduled_ = true;
    // After the handlers of this turn have done all they do: one announcement for them all.
    QMetaObject::invokeMethod(this, &SoundDocument::announce, Qt::QueuedConnection);
}

void SoundDocument::strokeBegan(int column) {
    stroke_ = true;
    strokeColumn_ = column;
    edited();
}

void SoundDocument::announce() {
    scheduled_ = false;
    const std::uint64_t now = digest();
    if (now == announced_)
        return;
    announced_ = now;
    const bool stroke = stroke_;
    stroke_ = false;
    emit changed(stroke, strokeColumn_);
}

std::uint64_t SoundDocument::digest() const {
    // The picture's key changes with every write to its pixels; the settings are hashed.
    std::uint64_t hash =
        picture_ != nullptr ? static_cast<std::uint64_t>(picture_->image().cacheKey()) : 0;
    const auto mix = [&hash](std::int32_t v) {
        hash = (hash ^ static_cast<std::uint32_t>(v)) * 0x100000001B3ull;
    };
    const SampleSettings& s = settings;
    for (const std::int32_t v :
         {s.SampleRate, s.HarmonicCount, s.Duration, s.Channels, s.BitsPerSample})
        mix(v);
    for (const Harmonic& h : s.Harmonics)
        for (const std::int32_t v : {h.Frequency, h.Amplitude, h.Phase, h.Enabled})
            mix(v);
    return hash;
}

} // namespace ondulo
