#pragma once

#include "audio/audio_source.h"
#include "audio/block_history.h"
#include "synth/instrument/spsc_queue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <sndfile.h>
#include <thread>

namespace ondulo {

/// A sound file as a stream plays it: a reader thread of its own decodes it (libsndfile) into
/// a ring of 16-bit frames ahead of the audio side, which only copies from the ring. Pause and
/// resume are posted by the window and faded on the audio side where they are taken up; the
/// source keeps its state at every block, so that a device with a long buffer can rewind and
/// have a pause heard at once. The ring keeps what a rewind may go back to.
class FileSource : public AudioSource {
public:
    static constexpr int kFadeMs = 5;
    /// The frames the ring holds: seconds ahead at the usual rates.
    static constexpr std::size_t kRingFrames = std::size_t{1} << 18;

    /// Plays `file` (not owned, open while the source plays it), of `info`.
    FileSource(SNDFILE* file, const SF_INFO& info);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    /// The stream's format: the file's rate, one or two channels of 16 bits.
    AudioFormat format() const { return format_; }

    // The window's side.

    /// Reads from frame `frame` on, playing (not paused). Only while no stream plays it.
    void start(std::int64_t frame);
    /// Stops reading. Only while no stream plays it.
    void halt();
    /// Fades out and holds (`paused`), or fades in and goes on.
    bool pause(bool paused);
    /// The file's frame the audio side renders next, and whether it is paused there (faded
    /// out) or has rendered the file's last frame.
    std::int64_t frame() const { return frame_.load(std::memory_order_relaxed); }
    bool silent() const { return silent_.load(std::memory_order_relaxed); }
    bool ended() const { return ended_.load(std::memory_order_relaxed); }
    /// The frames decoded ahead of the audio side.
    std::int64_t buffered() const { return readTo_.load() - frame(); }
    /// How often the reader fell behind the audio side (a gap was heard).
    std::int64_t starved() const { return starved_.load(std::memory_order_relaxed); }

    // The audio side.

    void begin(const AudioFormat& format, bool rewinds) override;
    void render(std::uint8_t* out, std::size_t frames) override;
    bool wantsRewind() const override { return !events_.empty(); }
    std::int64_t rewind(std::int64_t frames, const StreamClock& clock) override;

private:
    struct State {
        std::int64_t frame = 0; ///< the file's next frame
        float gain = 0;
        float target = 1;
        float step = 0;
    };
    void read();
    void takeEvents();
    void renderBlock(std::int16_t* out, std::size_t frames);

    SNDFILE* file_;
    int fileChannels_;
    std::int64_t fileFrames_;
    AudioFormat format_;
    std::unique_ptr<std::int16_t[]> ring_;
    std::unique_ptr<float[]> decoded_; ///< the reader's
    std::thread reader_;
    std::atomic<bool> reading_{false};
    std::atomic<std::int64_t> readTo_{0};   ///< the reader has decoded the frames before this
    std::atomic<std::int64_t> keepFrom_{0}; ///< the audio side may still read from here on

    // The audio side's own.
    std::int64_t fadeFrames_;
    SpscQueue<bool, 64> events_; ///< pause (true) or go on
    bool rewinds_ = false;
    std::int64_t rendered_ = 0; ///< frames rendered since the source began
    std::int64_t floor_ = 0;
    State state_;
    BlockHistory<State> history_;

    std::atomic<std::int64_t> frame_{0};
    std::atomic<bool> silent_{false};
    std::atomic<bool> ended_{false};
    std::atomic<std::int64_t> starved_{0};
};

} // namespace ondulo
