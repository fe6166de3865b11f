/*
 * Turns MIDI messages and control values into events for the sound engine, and the engine's mono
 * samples into two equal float channels with a faded gain. A sound is made by describe and handed
 * over by take, which restarts the engine when the sample format changes; render reads the samples
 * by that same format. Events wait until the next rendering, so a caller that wants one at a given
 * frame renders up to that frame first. Of the members, describe reads only the host's rate, which
 * lets the LV2 worker call it beside the audio thread.
 */
#include "plugin/plugin_instrument.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ondulo {

PluginInstrument::PluginInstrument(std::int32_t hostRate) : rate_(hostRate), bytes_(kChunk * 2) {
    // A note begins where the sound does, from its envelope's zero: one voice at full velocity
    // then plays the sound's own samples from the first.
    engine_.setExactStarts(true);
    // Two bytes a frame is the widest format rendered, which is what bytes_ is sized for. Starting
    // in it lets render run before the first sound is taken.
    format_ = {hostRate, 1, 16};
    engine_.begin(format_, false);
}

std::unique_ptr<const PreviewSound> PluginInstrument::describe(const SampleSettings& settings,
                                                               const EnvelopeNodes& nodes,
                                                               PlanRefusal* refusal) const {
    // The host's rate and one channel replace the settings' own, since render reads one sample for
    // each host frame. The bit width stays, so take may still meet a new format.
    SampleSettings s = settings;
    s.SampleRate = rate_;
    s.Channels = 1;
    return make_preview_sound(s, nodes, refusal);
}

// The pointer comes by reference because the caller owns the sound until it is taken: the LV2
// plugin offers its pending one at every block while it is not null.
bool PluginInstrument::take(std::unique_ptr<const PreviewSound>& sound) {
    if (!sound)
        return false;
    const AudioFormat format{sound->plan.sampleRate, sound->plan.channels,
                             sound->plan.bitsPerSample};
    if (format != format_) {
        // A sound of other bits: the voices of the last one cannot go on in it.
        engine_.begin(format, false);
        format_ = format;
    }
    return engine_.publish(sound);
}

// Because it may render, this belongs on the thread that calls render.
void PluginInstrument::post(const InstrumentEvent& event) {
    // Events are taken up at the start of each rendering: a full queue is emptied by
    // rendering nothing, and the event goes in then. Nothing is lost, a note-off least of all.
    if (!engine_.post(event)) {
        engine_.render(bytes_.data(), 0);
        engine_.post(event);
    }
}

void PluginInstrument::setLoop(bool on) {
    post(InstrumentEvent::loop(on));
}

void PluginInstrument::setGainDb(float db) {
    gainTarget_ = db == 0 ? 1.0f : std::pow(10.0f, db / 20);
    const float fadeFrames = static_cast<float>(rate_) * InstrumentEngine::kFadeMs / 1000;
    // The step starts from the gain reached so far, so a change in the middle of a fade makes no
    // jump. The maximum keeps the divisor at one frame or more.
    gainStep_ = (gainTarget_ - gain_) / std::max(fadeFrames, 1.0f);
}

// While the channel's pedal is down the note-off is only noted; midi sends it when the pedal comes
// up.
void PluginInstrument::release(int channel, int note) {
    if (sustain_[static_cast<std::size_t>(channel)]) {
        sustained_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(note)] = true;
        return;
    }
    post(InstrumentEvent::noteOff(note).onChannel(channel));
}

void PluginInstrument::midi(const std::uint8_t* message, std::size_t size) {
    if (size < 2)
        return;
    const int status = message[0] & 0xF0;
    const int channel = message[0] & 0x0F;
    // The masks keep both data bytes within 0 to 127, the range the note arrays are indexed by.
    const int a = message[1] & 0x7F;
    const int b = size > 2 ? message[2] & 0x7F : 0;
    const auto c = static_cast<std::size_t>(channel);
    switch (status) {
    case 0x90:
        if (b > 0) {
            // The engine gets both numbers: the key names the note for its note-off, the distance
            // sets its pitch. With a base note of 60, key 67 plays 7 semitones up.
            const int semitones = a - baseNote_;
            if (semitones < PreviewSound::kLowestNote || semitones > PreviewSound::kHighestNote)
                return;
            // A key struck again is held by the finger once more; without this, lifting the pedal
            // would end it while still pressed.
            sustained_[c][static_cast<std::size_t>(a)] = false;
            post(InstrumentEvent::noteOn(a, semitones, static_cast<float>(b) / 127)
                     .onChannel(channel));
            return;
        }
        // By the MIDI standard, a note-on of velocity 0 is a note-off.
        release(channel, a);
        return;
    case 0x80:
        release(channel, a);
        return;
    case 0xB0:
        if (a == 64) {
            sustain_[c] = b >= 64;
            if (!sustain_[c])
                for (int note = 0; note < 128; ++note)
                    if (std::exchange(sustained_[c][static_cast<std::size_t>(note)], false))
                        post(InstrumentEvent::noteOff(note).onChannel(channel));
        } else if (a == 123) { // all notes off
            // Cleared first, so that a later pedal-up sends no second note-off for these notes.
            sustained_[c].fill(false);
            post(InstrumentEvent::notesOff(0, 127).onChannel(channel));
        } else if (a == 120) { // all sound off
            // The stop event names no channel, so the held notes of all channels are forgotten.
            for (auto& notes : sustained_)
                notes.fill(false);
            post(InstrumentEvent::stop());
        }
        return;
    case 0xE0: {
        // Fourteen bits centred on 8192: b = 64, a = 0 is no bend, and both at 0 bend down by the
        // full kBendRange.
        const int bend = (b << 7 | a) - 8192;
        post(
            InstrumentEvent::bent(static_cast<float>(bend) / 8192 * kBendRange).onChannel(channel));
        return;
    }
    default:
        return;
    }
}

void PluginInstrument::render(float* left, float* right, std::uint32_t frames) {
    const bool wide = format_.bitsPerSample == 16;
    while (frames > 0) {
        const std::uint32_t n = std::min(frames, kChunk);
        engine_.render(bytes_.data(), n);
        // 16-bit samples are signed, low byte first: 0x00, 0xC0 is -16384, or -0.5. 8-bit ones are
        // unsigned around 128: 192 is 0.5.
        for (std::uint32_t i = 0; i < n; ++i) {
            // The samples as the file holds them, at full scale 1.
            const float sample = wide ? static_cast<float>(static_cast<std::int16_t>(
                                            bytes_[2 * i] | bytes_[2 * i + 1] << 8)) /
                                            32768
                                      : static_cast<float>(bytes_[i] - 128) / 128;
            if (gain_ != gainTarget_) {
                gain_ += gainStep_;
                // Rounded steps may miss the target by a little; setting it exactly ends the fade.
                if ((gainStep_ > 0 && gain_ >= gainTarget_) ||
                    (gainStep_ < 0 && gain_ <= gainTarget_))
                    gain_ = gainTarget_;
            }
            left[i] = right[i] = gain_ == 1 ? sample : sample * gain_;
        }
        left += n;
        right += n;
        frames -= n;
    }
}

} // namespace ondulo
