/*
 * Plays a sound by letting a QAudioSink pull samples from a SndfileStream, which decodes from the
 * open SoundFile. Each play() builds a new stream and sink from the current position, and stopping
 * discards both. While a sink exists the position is computed from its progress; otherwise
 * stoppedMs_ holds it.
 */
#include "player/sndfile_audio_output.h"

#include "player/sndfile_stream.h"
#include "player/sound_file.h"

#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>
#include <stdexcept>

namespace ondulo {

SndfileAudioOutput::SndfileAudioOutput() = default;

SndfileAudioOutput::~SndfileAudioOutput() {
    close();
}

void SndfileAudioOutput::open(const QString& path) {
    close();
    // Kept in a local until a device is found, so a throw on the way leaves file_ null and the
    // output closed.
    auto file = std::make_unique<SoundFile>(path);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        throw std::runtime_error("No sound output device is available");
    file_ = std::move(file);
    device_ = device;
    format_ = QAudioFormat();
    format_.setSampleRate(file_->info().samplerate);
    format_.setChannelCount(SndfileStream::outputChannels(file_->info().channels));
    format_.setSampleFormat(QAudioFormat::Int16);
    startMs_ = 0;
    stoppedMs_ = 0;
}

void SndfileAudioOutput::close() {
    releaseSink();
    file_.reset();
    stoppedMs_ = 0;
}

void SndfileAudioOutput::releaseSink() {
    // The sink goes before the stream it pulls from, and close() frees the file only after both.
    if (sink_)
        sink_->stop();
    sink_.reset();
    stream_.reset();
    paused_ = false;
}

void SndfileAudioOutput::play() {
    if (file_ == nullptr)
        return;
    // Read before releaseSink(), since positionMs() needs the running sink. 1500 ms at 44100 Hz
    // becomes start frame 66150.
    const std::int64_t from = positionMs() >= lengthMs() ? lengthMs() : positionMs();
    releaseSink();
    startMs_ = from;
    stoppedMs_ = from;
    const SF_INFO& info = file_->info();
    stream_ = std::make_unique<SndfileStream>(file_->handle(), info.channels,
                                              info.samplerate * from / 1000);
    sink_ = std::make_unique<QAudioSink>(device_, format_);
    sink_->start(stream_.get());
}

void SndfileAudioOutput::pause() {
    if (sink_ && !paused_) {
        sink_->suspend();
        paused_ = true;
    }
}

void SndfileAudioOutput::resume() {
    if (sink_ && paused_) {
        sink_->resume();
        paused_ = false;
    }
}

void SndfileAudioOutput::stop() {
    stoppedMs_ = positionMs();
    releaseSink();
}

AudioOutput::Mode SndfileAudioOutput::mode() const {
    // A sink that has played to the end still exists, so the position decides as well.
    if (!sink_ || positionMs() >= lengthMs())
        return Mode::Stopped;
    return paused_ ? Mode::Paused : Mode::Playing;
}

std::int64_t SndfileAudioOutput::lengthMs() const {
    return file_ != nullptr ? file_->info().frames * 1000 / file_->info().samplerate : 0;
}

std::int64_t SndfileAudioOutput::positionMs() const {
    if (!sink_)
        return stoppedMs_;
    // What the sink has played so far, counted from where it started.
    return std::min<std::int64_t>(lengthMs(), startMs_ + sink_->processedUSecs() / 1000);
}

} // namespace ondulo
