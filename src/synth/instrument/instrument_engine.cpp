#include "synth/instrument/instrument_engine.h"

#include "synth/engine/frame_sums.h"
#include "synth/envelope_nodes.h"
#include "synth/sample_stats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>

namespace ondulo {

namespace {

// The most frames rendered in one go, and so the longest block.
constexpr std::size_t kMaxChunk = 4096;

// A sum that packs to the signed `sample`.
std::uint32_t sumOf(std::int32_t sample, int bytesPerSample) {
    return static_cast<std::uint32_t>(bytesPerSample == 1 ? sample + 1 : sample);
}

bool playable(const PreviewSound& sound, const AudioFormat& format) {
    return sound.plan.sampleRate == format.sampleRate && sound.plan.channels == format.channels &&
           sound.plan.bitsPerSample == format.bitsPerSample;
}

} // namespace

InstrumentEngine::InstrumentEngine()
    : set_(fastest_instruction_set()), envelope_(kMaxChunk), sums_(kMaxChunk), mix_(kMaxChunk),
      packed_(kMaxChunk) {}

InstrumentEngine::~InstrumentEngine() {
    clear();
}

// The window's side.

bool InstrumentEngine::post(const InstrumentEvent& event) {
    return event.type != InstrumentEvent::Type::Sound && events_.push(event);
}

bool InstrumentEngine::postFromOutside(int lane, const InstrumentEvent& event) {
    using Type = InstrumentEvent::Type;
    if (lane < 0 || lane >= kOutsideLanes)
        return false;
    const bool release = event.type == Type::NoteOff || event.type == Type::Stop;
    if (!release && event.type != Type::NoteOn && event.type != Type::Bend)
        return false;
    auto& lost = lost_[static_cast<std::size_t>(lane)];
    // Once a release found no room, every note of the source ends: later releases are
    // covered by it, and a new note waits until it is done.
    if (lost.load(std::memory_order_acquire))
        return release;
    const bool urgent = event.type != Type::Bend;
    if (outside_[static_cast<std::size_t>(lane)].push(event)) {
        if (urgent)
            urgent_.store(true, std::memory_order_release);
        return true;
    }
    if (!release)
        return false;
    lost.store(true, std::memory_order_release);
    urgent_.store(true, std::memory_order_release);
    return true;
}

void InstrumentEngine::settleOutside() {
    for (int lane = 0; lane < kOutsideLanes; ++lane)
        drainLane(lane, [this, lane](const InstrumentEvent& event) { keepWhileIdle(event, lane); });
}

// While no stream plays: a note held waits in the state for the next stream's sound; a
// release takes back the notes it ends, a stop all of its source's, a bend the older bends of
// its channel. Nothing else is kept: what no stream heard is not heard late.
void InstrumentEngine::keepWhileIdle(const InstrumentEvent& event, int lane) {
    using Type = InstrumentEvent::Type;
    if (event.type == Type::NoteOn) {
        // Not before what still waits of its source.
        std::int64_t& last = laneFrame_[static_cast<std::size_t>(lane)];
        last = std::max(last, rendered_);
        wait(event, lane, last);
        return;
    }
    const auto ends = [&event, lane](const Waiting& w) {
        if (w.source != lane)
            return false;
        switch (event.type) {
        case Type::Stop:
            return true;
        case Type::NoteOff:
            return w.event.type == Type::NoteOn && w.event.channel == event.channel &&
                   w.event.key >= event.key && w.event.key <= event.lastKey;
        case Type::Bend:
            return w.event.type == Type::Bend && w.event.channel == event.channel;
        default:
            return false;
        }
    };
    const auto end = state_.waiting.begin() + static_cast<std::ptrdiff_t>(state_.waitingCount);
    state_.waitingCount = static_cast<std::size_t>(
        std::remove_if(state_.waiting.begin(), end, ends) - state_.waiting.begin());
    if (event.type == Type::Bend)
        state_.bend[static_cast<std::size_t>(lane * kChannels + event.channel)] = event.bend;
}

bool InstrumentEngine::publish(std::unique_ptr<const PreviewSound>& sound) {
    if (!sound || !events_.push(InstrumentEvent::soundOf(sound.get())))
        return false;
    static_cast<void>(sound.release());
    return true;
}

void InstrumentEngine::collect() {
    while (const auto sound = retired_.take())
        delete *sound;
}

void InstrumentEngine::clear() {
    collect();
    while (const auto event = events_.take())
        delete event->sound;
    for (std::size_t i = 0; i < heldCount_; ++i)
        delete held_[i].sound;
    heldCount_ = 0;
    logCount_ = 0;
    // What waits from outside, and the sources' bends, outlive the stream: the keys held
    // sound in the next one.
    const std::size_t waitingCount = state_.waitingCount;
    const auto waiting = state_.waiting;
    const auto bend = state_.bend;
    state_ = {};
    state_.waitingCount = waitingCount;
    state_.waiting = waiting;
    state_.bend = bend;
    history_.reset(history_.blockFrames());
    floor_ = rendered_;
    position_.store(0);
    node_.store(0);
    voices_.store(0);
}

// The audio side.

void InstrumentEngine::begin(const AudioFormat& format, bool rewinds) {
    format_ = format;
    rewinds_ = rewinds;
    // Blocks of about a millisecond.
    history_.reset(std::clamp<std::int64_t>(format.sampleRate / 1000, 16, kMaxChunk));
    fadeFrames_ = std::max<std::int64_t>(1, format.sampleRate * kFadeMs / 1000);
    timeline_.reset(format.sampleRate);
    logCount_ = 0;
    // Nothing of an earlier stream can be rewound into.
    floor_ = rendered_;
}

void InstrumentEngine::render(std::uint8_t* out, std::size_t frames) {
    // A device that does not rewind hears what was posted from the frames it asks for now.
    if (!rewinds_)
        takeEvents({}, rendered_);
    while (frames > 0) {
        const std::int64_t blockFrames = history_.blockFrames();
        const std::int64_t intoBlock = rendered_ % blockFrames;
        if (intoBlock == 0) {
            if (!rewinds_) {
                takeEvents({}, rendered_);
            } else if (state_.current != nullptr) {
                // What came from outside and asked for no rewind (bends) is heard from here,
                // or where the next rewind places it.
                for (int lane = 0; lane < kOutsideLanes; ++lane)
                    takeLane(lane, true);
            }
            save();
            retire();
        }
        applyDue();
        std::int64_t until = std::min(static_cast<std::int64_t>(frames), blockFrames - intoBlock);
        if (state_.current != nullptr && state_.waitingCount > 0)
            until = std::min(until, state_.waiting[0].frame - rendered_);
        until = std::min(until, joinLoops());
        const auto n = static_cast<std::size_t>(until);
        renderChunk(out, n);
        out += n * static_cast<std::size_t>(format_.blockAlign());
        frames -= n;
    }
}

bool InstrumentEngine::wantsRewind() const {
    return !events_.empty() || urgent_.load(std::memory_order_acquire);
}

std::int64_t InstrumentEngine::rewind(std::int64_t frames, const StreamClock& clock) {
    const std::int64_t end = rendered_;
    // The first block not yet heard, and not before events were last taken up.
    const std::int64_t back = history_.restore(state_, rendered_, frames, floor_);
    if (back > 0)
        tap_.rewind(rendered_);
    placeAgain();
    takeEvents(clock, end);
    floor_ = rendered_;
    // The state saved for this block is now the one with the events taken up.
    if (history_.blockStart(rendered_))
        save();
    return back;
}

// `clock` tells which frame is heard when, `end` being the frame after the last one rendered
// before a rewind.
void InstrumentEngine::takeEvents(const StreamClock& clock, std::int64_t end) {
    for (std::size_t n = 0; n < kWindowCapacity; ++n) {
        const InstrumentEvent* event = events_.front();
        if (event == nullptr || !apply(*event, kWindow))
            break; // no room for another sound yet: it waits, and what follows it
        events_.pop();
    }
    if (clock.known())
        timeline_.read(clock.atUs, end - clock.unheard);
    // Notes from outside wait for a sound to play: one that opens a stream is heard in it.
    if (state_.current == nullptr)
        return;
    urgent_.store(false, std::memory_order_release);
    for (int lane = 0; lane < kOutsideLanes; ++lane)
        takeLane(lane, false);
}

// `ahead`: while rendering ahead of a rewinding stream, remembered for the next rewind.
void InstrumentEngine::takeLane(int lane, bool ahead) {
    drainLane(lane,
              [this, lane, ahead](const InstrumentEvent& event) { place(event, lane, ahead); });
}

// What `lane` holds, each event to `take`: at most what it holds, so that a source that keeps
// sending is taken up in the next block. A lane that had no room for a release is emptied,
// then ends every note of its source; nothing more comes into it until its flag is down.
template <typename Take> void InstrumentEngine::drainLane(int lane, Take&& take) {
    auto& queue = outside_[static_cast<std::size_t>(lane)];
    for (std::size_t n = 0; n < kLaneCapacity; ++n) {
        const auto event = queue.take();
        if (!event)
            break;
        take(*event);
    }
    auto& lost = lost_[static_cast<std::size_t>(lane)];
    if (!lost.load(std::memory_order_acquire))
        return;
    while (const auto event = queue.take())
        take(*event);
    take(InstrumentEvent::stop());
    lost.store(false, std::memory_order_release);
}

// An event from `lane` waits for the frame heard at its moment, by the stream's smoothed
// clock, within kLatestMs; never before the lane's earlier events.
void InstrumentEngine::place(const InstrumentEvent& event, int lane, bool ahead) {
    std::int64_t frame = rendered_;
    if (event.dueUs != 0)
        if (const auto heard = timeline_.frameAt(event.dueUs))
            frame = std::min(*heard, rendered_ + format_.sampleRate * kLatestMs / 1000);
    std::int64_t& last = laneFrame_[static_cast<std::size_t>(lane)];
    frame = std::max({frame, last, rendered_});
    last = frame;
    if (ahead)
        remember(event, lane, frame);
    wait(event, lane, frame);
}

void InstrumentEngine::remember(const InstrumentEvent& event, int lane, std::int64_t frame) {
    if (logCount_ == kLogSize) {
        // The oldest is forgotten: no rewind may go back before the block it was taken at.
        floor_ = std::max(floor_, log_[logFirst_].takenAt);
        logFirst_ = (logFirst_ + 1) % kLogSize;
        --logCount_;
    }
    log_[(logFirst_ + logCount_++) % kLogSize] = {event, frame, rendered_, lane};
}

// After going back: what was taken up ahead of the block gone back to, which its saved state
// does not have, waits again where it was placed (or at once, if that was earlier), in its
// order. Everything remembered is in the state from here on.
void InstrumentEngine::placeAgain() {
    for (std::size_t k = 0; k < logCount_; ++k) {
        const Taken& taken = log_[(logFirst_ + k) % kLogSize];
        if (taken.takenAt <= rendered_)
            continue;
        const std::int64_t frame = std::max(taken.frame, rendered_);
        std::int64_t& last = laneFrame_[static_cast<std::size_t>(taken.source)];
        last = std::max(last, frame);
        wait(taken.event, taken.source, frame);
    }
    logCount_ = 0;
}

// Keeps `event` until `frame` is rendered. When the list is full, the earliest of all is
// taken up at once: events keep their order, only sooner.
void InstrumentEngine::wait(const InstrumentEvent& event, int source, std::int64_t frame) {
    if (state_.waitingCount == kMaxWaiting) {
        if (frame < state_.waiting[0].frame) {
            apply(event, source);
            return;
        }
        const Waiting first = state_.waiting[0];
        std::copy(state_.waiting.begin() + 1, state_.waiting.end(), state_.waiting.begin());
        --state_.waitingCount;
        apply(first.event, first.source);
    }
    // After those due at the same frame or earlier.
    std::size_t i = state_.waitingCount++;
    for (; i > 0 && state_.waiting[i - 1].frame > frame; --i)
        state_.waiting[i] = state_.waiting[i - 1];
    state_.waiting[i] = {event, frame, source};
}

// Takes up the waiting events due by the next frame, once a sound plays.
void InstrumentEngine::applyDue() {
    if (state_.current == nullptr)
        return;
    std::size_t due = 0;
    while (due < state_.waitingCount && state_.waiting[due].frame <= rendered_) {
        const Waiting& w = state_.waiting[due++];
        apply(w.event, w.source);
    }
    if (due == 0)
        return;
    std::copy(state_.waiting.begin() + static_cast<std::ptrdiff_t>(due),
              state_.waiting.begin() + static_cast<std::ptrdiff_t>(state_.waitingCount),
              state_.waiting.begin());
    state_.waitingCount -= due;
}

bool InstrumentEngine::apply(const InstrumentEvent& event, int source) {
    switch (event.type) {
    case InstrumentEvent::Type::Sound:
        if (heldCount_ == kMaxSounds)
            return false;
        held_[heldCount_++] = {event.sound, rendered_};
        state_.current = event.sound;
        changeVoices(event.sound, -1);
        break;
    case InstrumentEvent::Type::Seek:
        changeVoices(state_.current, event.frame);
        break;
    case InstrumentEvent::Type::NoteOn:
        noteOn(event, source);
        break;
    case InstrumentEvent::Type::NoteOff:
        for (std::size_t i = 0; i < state_.voiceCount; ++i) {
            Voice& voice = state_.voices[i];
            if (!voice.releasing && voice.source == source && voice.channel == event.channel &&
                voice.key >= event.key && voice.key <= event.lastKey)
                release(voice);
        }
        break;
    case InstrumentEvent::Type::Bend:
        state_.bend[static_cast<std::size_t>(source * kChannels + event.channel)] = event.bend;
        break;
    case InstrumentEvent::Type::Loop:
        state_.loop = event.on;
        break;
    case InstrumentEvent::Type::Stop:
        // The window's stop ends everything; a source's, its own notes.
        for (std::size_t i = 0; i < state_.voiceCount; ++i) {
            Voice& voice = state_.voices[i];
            if (!voice.releasing && (source == kWindow || voice.source == source))
                release(voice);
        }
        break;
    }
    return true;
}

void InstrumentEngine::noteOn(const InstrumentEvent& event, int source) {
    if (state_.current == nullptr)
        return;
    // A key pressed again without its release, and the oldest voice past the most, fade out.
    Voice* oldest = nullptr;
    std::size_t sounding = 0;
    for (std::size_t i = 0; i < state_.voiceCount; ++i) {
        Voice& voice = state_.voices[i];
        if (voice.releasing)
            continue;
        if (voice.key == event.key && voice.source == source && voice.channel == event.channel) {
            release(voice);
            continue;
        }
        ++sounding;
        if (oldest == nullptr || voice.age < oldest->age)
            oldest = &voice;
    }
    if (sounding >= kMaxVoices && oldest != nullptr)
        release(*oldest);
    Voice* voice = freeSlot();
    *voice = {};
    voice->sound = state_.current;
    voice->rows = &state_.current->rows(event.semitones);
    voice->key = event.key;
    voice->source = static_cast<std::int8_t>(source);
    voice->channel = event.channel;
    voice->semitones = event.semitones;
    voice->pace = paceOf(*voice);
    voice->age = state_.nextAge++;
    voice->velocity = std::clamp(event.velocity, 0.0f, 1.0f);
    if (exactStarts_)
        voice->gain = 1;
    else
        voice->rampTo(1, fadeFrames_);
}

// Every voice sounding goes on with `sound` (at its own frame) or at frame `seekTo`, the old
// sound or place fading out in a voice of its own while the new one fades in.
void InstrumentEngine::changeVoices(const PreviewSound* sound, std::int64_t seekTo) {
    if (sound == nullptr)
        return;
    const std::size_t count = state_.voiceCount;
    for (std::size_t i = 0; i < count; ++i) {
        if (state_.voices[i].releasing)
            continue;
        Voice* tail = freeSlot();
        // A slot may have been taken from the voices fading out: find this one again.
        Voice& voice = state_.voices[i];
        *tail = voice;
        release(*tail);
        voice.sound = sound;
        voice.rows = &sound->rows(voice.semitones);
        if (seekTo >= 0) {
            voice.position = seekTo;
            voice.clock = static_cast<double>(seekTo + 1);
        }
        voice.gain = 0;
        voice.rampTo(1, fadeFrames_);
    }
}

// Every row's frequency factor for `voice` by its source's bend.
double InstrumentEngine::paceOf(const Voice& voice) const {
    const float bend =
        state_.bend[static_cast<std::size_t>(voice.source * kChannels + voice.channel)];
    return bend == 0 ? 1.0 : std::exp2(static_cast<double>(bend) / 12);
}

// Each looping voice off the sound's own pitch that reaches its join forks: it fades out over
// the sound's last frames while its next pass, from the first frame, fades in. The frames until
// the next join.
std::int64_t InstrumentEngine::joinLoops() {
    std::int64_t next = std::numeric_limits<std::int64_t>::max();
    if (!state_.loop)
        return next;
    const std::size_t count = state_.voiceCount;
    for (std::size_t i = 0; i < count; ++i) {
        const Voice& voice = state_.voices[i];
        if (voice.releasing || voice.sound == nullptr || voice.exact())
            continue;
        const std::int64_t frames = voice.sound->plan.frames;
        const std::int64_t join = std::min(fadeFrames_, frames / 2);
        const std::int64_t start = frames - join;
        if (join < 1 || voice.position > start)
            continue; // too short, or past the join's start: it joins as it is
        if (voice.position < start) {
            next = std::min(next, start - voice.position);
            continue;
        }
        Voice* tail = freeSlot();
        // A slot may have been taken from the voices fading out: find this one again.
        Voice& pass = state_.voices[i];
        *tail = pass;
        tail->releasing = true;
        tail->rampTo(0, join);
        pass.position = 0;
        pass.clock = 1;
        pass.gain = 0;
        pass.rampTo(1, join);
    }
    return next;
}

// A free voice: a new one, or the quietest of those fading out when every slot is taken.
Voice* InstrumentEngine::freeSlot() {
    if (state_.voiceCount < kVoiceSlots)
        return &state_.voices[state_.voiceCount++];
    Voice* quietest = nullptr;
    for (Voice& voice : state_.voices)
        if (voice.releasing && (quietest == nullptr || voice.gain < quietest->gain))
            quietest = &voice;
    return quietest != nullptr ? quietest : &state_.voices[0];
}

void InstrumentEngine::release(Voice& voice) {
    voice.releasing = true;
    voice.rampTo(0, fadeFrames_);
}

void InstrumentEngine::renderChunk(std::uint8_t* out, std::size_t frames) {
    std::fill_n(mix_.begin(), frames, 0.0f);
    // The newest voice sounding is the one whose place the window shows.
    std::size_t lead = state_.voiceCount;
    for (std::size_t i = 0; i < state_.voiceCount; ++i) {
        const Voice& voice = state_.voices[i];
        if (!voice.releasing && (lead == state_.voiceCount || voice.age > state_.voices[lead].age))
            lead = i;
    }
    const bool hasLead = lead < state_.voiceCount;
    const std::int64_t leadFrom = hasLead ? state_.voices[lead].position : -1;
    const std::int64_t leadFrames = hasLead ? state_.voices[lead].sound->plan.frames : 0;
    for (std::size_t i = 0; i < state_.voiceCount; ++i)
        renderVoice(state_.voices[i], frames);
    if (hasLead && state_.voices[lead].sound != nullptr)
        report(state_.voices[lead]);
    // Voices gone (faded out, or at the end of a sound played once) leave their slots.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < state_.voiceCount; ++i) {
        const Voice& voice = state_.voices[i];
        if (voice.sound != nullptr && !(voice.releasing && voice.gain <= 0))
            state_.voices[kept++] = voice;
    }
    state_.voiceCount = kept;
    voices_.store(static_cast<std::int32_t>(kept), std::memory_order_relaxed);

    const int bytes = format_.bitsPerSample / 8;
    const auto top = static_cast<float>(bytes == 1 ? 127 : 32767);
    bool clipped = false;
    for (std::size_t f = 0; f < frames; ++f) {
        float sample = std::nearbyint(mix_[f]);
        if (sample > top || sample < -top - 1) {
            clipped = true;
            sample = std::clamp(sample, -top - 1, top);
        }
        packed_[f] = sumOf(static_cast<std::int32_t>(sample), bytes);
    }
    set_.loops.packSamples(packed_.data(), frames, bytes, format_.channels, out);
    tap_.write(out, frames, format_.channels, format_.bitsPerSample, leadFrom, leadFrames,
               state_.loop);
    if (clipped)
        overflow_.store(true, std::memory_order_relaxed);
    rendered_ += static_cast<std::int64_t>(frames);
}

// Adds `frames` frames of `voice` into the mix; a voice that reaches the end of a sound it
// does not loop ends there (its sound set to none).
void InstrumentEngine::renderVoice(Voice& voice, std::size_t frames) {
    const PreviewSound& sound = *voice.sound;
    if (!playable(sound, format_)) {
        voice.sound = nullptr;
        return;
    }
    const int bytes = format_.bitsPerSample / 8;
    const bool loop = state_.loop && sound.plan.frames > 0;
    // A bend glides: a step of frequency each block, the sines going on from where they are.
    const double target = paceOf(voice);
    if (voice.pace != target) {
        const double glide = static_cast<double>(format_.sampleRate) * kGlideMs / 1000;
        voice.pace += (target - voice.pace) * std::min(1.0, static_cast<double>(frames) / glide);
        if (std::abs(target - voice.pace) < 1e-9)
            voice.pace = target;
    }
    const double pace = voice.pace;
    std::size_t done = 0;
    while (done < frames) {
        if (voice.position >= sound.plan.frames) {
            if (!loop) {
                voice.sound = nullptr;
                return;
            }
            // The sines go back by as many frames as the sound: a loop joins as it does
            // unbent, and a voice never bent plays the file again.
            voice.clock -= static_cast<double>(sound.plan.frames);
            voice.position = 0;
        }
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(frames - done), sound.plan.frames - voice.position));
        if (pace == 1 && voice.clock == static_cast<double>(voice.position + 1)) {
            frame_sums(sound.set, sound.nodes, sound.plan.samplesPerNode, *voice.rows,
                       voice.position, count, envelope_.data(), sums_.data());
            voice.clock += static_cast<double>(count);
        } else {
            // Bent: each row's sine goes on from where the voice's clock has it, at the bent
            // pace, so that a bend moves the pitch without a jump.
            std::array<TermRow, SampleSettings::kRows> bent{};
            std::size_t rows = 0;
            for (const TermRow& row : *voice.rows) {
                const double step = row.step * pace;
                if (std::abs(step) < std::numbers::pi && rows < bent.size())
                    bent[rows++] = {
                        step, std::fmod(row.phase + row.step * voice.clock, 2 * std::numbers::pi),
                        row.amplitude};
            }
            frame_sums(sound.set, sound.nodes, sound.plan.samplesPerNode,
                       std::span<const TermRow>(bent.data(), rows), voice.position, 0.0, count,
                       envelope_.data(), sums_.data());
            voice.clock += pace * static_cast<double>(count);
        }
        if (sound.set.loops.sumStats(sums_.data(), count, bytes).wrapped > 0)
            overflow_.store(true, std::memory_order_relaxed);
        float* mix = mix_.data() + done;
        for (std::size_t f = 0; f < count; ++f)
            mix[f] += static_cast<float>(sample_of_sum(sums_[f], bytes)) * voice.velocity *
                      voice.advance();
        voice.position += static_cast<std::int64_t>(count);
        done += count;
        if (voice.releasing && voice.gain <= 0)
            return;
    }
}

void InstrumentEngine::save() {
    history_.save(rendered_, state_);
    // What the saved state has stays until no rewind can go back to it.
    for (std::size_t i = 0; i < heldCount_; ++i) {
        Held& held = held_[i];
        bool used = held.sound == state_.current;
        for (std::size_t v = 0; v < state_.voiceCount && !used; ++v)
            used = state_.voices[v].sound == held.sound;
        if (used)
            held.lastUsed = rendered_;
    }
}

// Gives back the descriptions nothing can sound any more: not the newest, in no voice, and in
// no saved state a rewind may go back to.
void InstrumentEngine::retire() {
    const std::int64_t oldest = std::max(floor_, history_.oldest(rendered_));
    for (std::size_t i = 0; i < heldCount_;) {
        const Held& held = held_[i];
        if (held.sound != state_.current && held.lastUsed < oldest && retired_.push(held.sound)) {
            held_[i] = held_[--heldCount_];
            continue;
        }
        ++i;
    }
}

void InstrumentEngine::report(const Voice& lead) {
    const std::int64_t total = lead.sound->plan.frames;
    position_.store(lead.position, std::memory_order_relaxed);
    node_.store(total > 0 ? static_cast<std::int32_t>(std::min(lead.position, total - 1) *
                                                      kPictureColumns / total)
                          : 0,
                std::memory_order_relaxed);
}

} // namespace ondulo
