/*
 * Two threads share a ring of 16-bit frames: the reader decodes into it and publishes its progress
 * in readTo_, while the audio side copies out under a fade gain and publishes in keepFrom_ the
 * first frame it may still need. A file frame's place is its number modulo kRingFrames, so neither
 * side keeps a ring index of its own. Pause requests cross in events_ and become fade ramps on the
 * audio side, in rewind() when the device can rewind and in render() otherwise. start() resets the
 * shared positions with the reader joined, so no stream may be playing then.
 */
#include "player/file_source.h"

#include "player/sample_conversion.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace ondulo {

namespace {

// The frames the reader decodes in one go.
constexpr std::int64_t kReadFrames = 4096;

} // namespace

// decoded_ is sized by the file's channels, the ring by the played ones: six channels need 4096 *
// 6 floats but two samples per ring frame. A fade at 44100 Hz takes 220 frames; the minimum of 1
// keeps the divisions by fadeFrames_ valid at very low rates.
FileSource::FileSource(SNDFILE* file, const SF_INFO& info)
    : file_(file), fileChannels_(info.channels),
      fileFrames_(info.frames), format_{info.samplerate, played_channels(info.channels), 16},
      ring_(std::make_unique<std::int16_t[]>(kRingFrames *
                                             static_cast<std::size_t>(format_.channels))),
      decoded_(std::make_unique<float[]>(static_cast<std::size_t>(kReadFrames * info.channels))),
      fadeFrames_(std::max<std::int64_t>(1, info.samplerate * kFadeMs / 1000)) {}

FileSource::~FileSource() {
    halt();
}

void FileSource::start(std::int64_t frame) {
    halt();
    frame = std::clamp<std::int64_t>(frame, 0, fileFrames_);
    sf_seek(file_, frame, SEEK_SET);
    // A pause left over from an earlier run would fade the new start out.
    while (events_.take()) {
    }
    readTo_.store(frame);
    keepFrom_.store(frame);
    // Faded in from silence.
    state_ = {frame, 0, 1, 1.0f / static_cast<float>(fadeFrames_)};
    frame_.store(frame);
    silent_.store(false);
    ended_.store(frame >= fileFrames_);
    // Set before the thread exists, or read() could find it false and return at once.
    reading_.store(true);
    reader_ = std::thread([this] { read(); });
}

void FileSource::halt() {
    reading_.store(false);
    if (reader_.joinable())
        reader_.join();
}

bool FileSource::pause(bool paused) {
    return events_.push(paused);
}

// The reader's thread: decodes ahead of the audio side while the ring has room, and sleeps a
// few milliseconds when it has none (the audio side never wakes it: that would be a system
// call).
void FileSource::read() {
    const auto channels = static_cast<std::size_t>(format_.channels);
    while (reading_.load()) {
        const std::int64_t from = readTo_.load();
        // The reader may not overwrite frames from keepFrom_ on: with keepFrom_ at 100000 and
        // readTo_ at 360000, 2144 of the 262144 places are free.
        const std::int64_t room = keepFrom_.load(std::memory_order_acquire) +
                                  static_cast<std::int64_t>(kRingFrames) - from;
        const std::int64_t want = std::min({kReadFrames, room, fileFrames_ - from});
        // True for a full ring and also at the file's end, where the thread idles on until halt().
        if (want <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const sf_count_t got = sf_readf_float(file_, decoded_.get(), want);
        if (got <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Into the ring at the frames' place, in two parts where it wraps.
        for (sf_count_t done = 0; done < got;) {
            // From frame 261000, 4096 frames split into 1144 up to the ring's end and 2952 from
            // its start.
            const auto at = static_cast<std::size_t>(from + done) % kRingFrames;
            const auto n =
                std::min<std::size_t>(static_cast<std::size_t>(got - done), kRingFrames - at);
            to_played_samples(decoded_.get() + done * fileChannels_, fileChannels_, n,
                              ring_.get() + at * channels);
            done += static_cast<sf_count_t>(n);
        }
        // Published only after the samples are in place, since renderBlock() copies everything
        // before readTo_ unchecked.
        readTo_.store(from + got);
    }
}

void FileSource::begin(const AudioFormat&, bool rewinds) {
    rewinds_ = rewinds;
    history_.reset(std::clamp<std::int64_t>(format_.sampleRate / 1000, 16, 4096));
    floor_ = rendered_;
}

void FileSource::render(std::uint8_t* out, std::size_t frames) {
    // With a rewinding device the events stay queued, so that wantsRewind() reports them and
    // rewind() takes them up.
    if (!rewinds_)
        takeEvents();
    auto* samples = reinterpret_cast<std::int16_t*>(out);
    const auto channels = static_cast<std::size_t>(format_.channels);
    while (frames > 0) {
        const std::int64_t blockFrames = history_.blockFrames();
        // Rendering is cut at block boundaries so that each block's starting state is saved: with
        // blocks of 44 and 100 frames rendered, the next piece is at most 32.
        const std::int64_t into = rendered_ % blockFrames;
        if (into == 0) {
            history_.save(rendered_, state_);
            // What a rewind may still go back to stays in the ring.
            const std::int64_t earliest =
                history_.target(rendered_, rendered_ - history_.oldest(rendered_), floor_);
            // Rendered frames and file frames drift apart, as silence advances only rendered_; the
            // file frame to keep therefore comes from the saved state.
            keepFrom_.store(earliest < rendered_ ? history_.at(earliest).frame : state_.frame,
                            std::memory_order_release);
        }
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(frames), blockFrames - into));
        renderBlock(samples, n);
        samples += n * channels;
        frames -= n;
        rendered_ += static_cast<std::int64_t>(n);
    }
    frame_.store(state_.frame, std::memory_order_relaxed);
    silent_.store(state_.gain == 0 && state_.target == 0, std::memory_order_relaxed);
    ended_.store(state_.frame >= fileFrames_, std::memory_order_relaxed);
}

std::int64_t FileSource::rewind(std::int64_t frames, const StreamClock&) {
    const std::int64_t back = history_.restore(state_, rendered_, frames, floor_);
    // Taken after the restore, so the fade starts from the gain at the earlier point and is not
    // overwritten by it.
    takeEvents();
    floor_ = rendered_;
    // A state saved here before would still hold the old fade target.
    if (history_.blockStart(rendered_))
        history_.save(rendered_, state_);
    return back;
}

void FileSource::takeEvents() {
    while (const auto paused = events_.take()) {
        state_.target = *paused ? 0.0f : 1.0f;
        // The ramp starts at the current gain, so a resume in mid-fade makes no jump; of several
        // queued events the last one decides.
        state_.step = (state_.target - state_.gain) / static_cast<float>(fadeFrames_);
    }
}

// `frames` frames from the ring at the file's frame, on the fade's ramp; silence once the
// file has ended, while faded out, or where the reader has not got to yet (then the file
// waits: a gap, not a skip).
void FileSource::renderBlock(std::int16_t* out, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(format_.channels);
    const std::int64_t available = readTo_.load(std::memory_order_acquire) - state_.frame;
    for (std::size_t f = 0; f < frames; ++f) {
        const bool held = state_.gain == 0 && state_.target == 0;
        if (held || state_.frame >= fileFrames_) {
            std::memset(out + f * channels, 0, (frames - f) * channels * sizeof(std::int16_t));
            return;
        }
        if (static_cast<std::int64_t>(f) >= available) {
            starved_.fetch_add(1, std::memory_order_relaxed);
            std::memset(out + f * channels, 0, (frames - f) * channels * sizeof(std::int16_t));
            return;
        }
        if (state_.gain != state_.target) {
            state_.gain += state_.step;
            // Landing exactly on the target matters: the held test and the plain copy below
            // compare the gain with 0 and 1.
            if ((state_.step > 0 && state_.gain >= state_.target) ||
                (state_.step < 0 && state_.gain <= state_.target))
                state_.gain = state_.target;
        }
        const std::int16_t* in =
            ring_.get() + static_cast<std::size_t>(state_.frame) % kRingFrames * channels;
        for (std::size_t c = 0; c < channels; ++c)
            out[f * channels + c] =
                state_.gain == 1 ? in[c]
                                 : static_cast<std::int16_t>(std::lrint(in[c] * state_.gain));
        ++state_.frame;
    }
}

} // namespace ondulo
