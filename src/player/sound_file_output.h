#pragma once

#include "audio/audio_device.h"
#include "player/audio_output.h"

#include <QTimer>
#include <functional>
#include <memory>

namespace ondulo {

class FileSource;
class SoundFile;

/// The production sound output: libsndfile decodes the file (any format it reads: PCM of any
/// width, float, mu-law, A-law, ADPCM; any channel count, more than two mixed to stereo; any
/// rate) on a reader thread, and the sound layer's device plays it, a pause or a stop faded
/// and heard at once.
class SoundFileOutput : public AudioOutput {
public:
    /// Plays through the device `makeDevice` gives (the computer's sound server by default).
    explicit SoundFileOutput(std::function<std::unique_ptr<AudioDevice>()> makeDevice = {});
    ~SoundFileOutput() override;

    void open(const QString& path) override;
    void close() override;
    bool isOpen() const override { return file_ != nullptr; }
    void play() override;
    void pause() override;
    void resume() override;
    void stop() override;
    Mode mode() const override;
    std::int64_t lengthMs() const override;
    std::int64_t positionMs() const override;

    /// The longest a stop's fade takes to be heard before the stream ends, in milliseconds.
    static constexpr int kStopMs = 40;
    /// How soon a server that has not answered yet is asked again, in milliseconds.
    static constexpr int kRetryMs = 30;

private:
    void endStream();
    void openStream();
    std::int64_t msOf(std::int64_t frame) const;

    std::function<std::unique_ptr<AudioDevice>()> makeDevice_;
    std::unique_ptr<AudioDevice> device_;
    std::unique_ptr<SoundFile> file_;
    std::unique_ptr<FileSource> source_;
    QTimer ending_;          ///< ends a stopped stream once its fade is heard
    QTimer retry_;           ///< asks a server that has not answered yet again
    bool streaming_ = false; ///< the device plays the source
    bool paused_ = false;
    std::int64_t stoppedMs_ = 0; ///< the position while no stream plays
};

} // namespace ondulo
