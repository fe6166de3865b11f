#pragma once

#include "player/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <memory>
#include <sndfile.h>

class QAudioSink;

namespace ondulo {

class SndfileStream;
class SoundFile;

/// The production sound output: libsndfile decodes the file (any format it reads: PCM of any
/// width, float, mu-law, A-law, ADPCM; any channel count, more than two mixed to stereo; any
/// rate) and Qt's audio sink plays it through the system's sound server.
class SndfileAudioOutput : public AudioOutput {
public:
    SndfileAudioOutput();
    ~SndfileAudioOutput() override;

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

private:
    void releaseSink();

    std::unique_ptr<SoundFile> file_;
    QAudioDevice device_;
    QAudioFormat format_;
    std::unique_ptr<SndfileStream> stream_;
    std::unique_ptr<QAudioSink> sink_;
    std::int64_t startMs_ = 0;   ///< where the running sink began
    std::int64_t stoppedMs_ = 0; ///< the position while no sink runs
    bool paused_ = false;
};

} // namespace ondulo
