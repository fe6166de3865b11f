#include "sndfile_audio_output.h"

#include "sndfile_stream.h"

#include <QAudioSink>
#include <QFile>
#include <QMediaDevices>
#include <algorithm>
#include <stdexcept>

SndfileAudioOutput::SndfileAudioOutput() = default;

SndfileAudioOutput::~SndfileAudioOutput() { close(); }

void SndfileAudioOutput::open(const QString& path) {
    close();
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error(sf_strerror(nullptr));
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        sf_close(file);
        throw std::runtime_error("No sound output device is available");
    }
    file_ = file;
    info_ = info;
    device_ = device;
    format_ = QAudioFormat();
    format_.setSampleRate(info.samplerate);
    format_.setChannelCount(info.channels);
    format_.setSampleFormat(QAudioFormat::Int16);
    startMs_ = 0;
    stoppedMs_ = 0;
}

void SndfileAudioOutput::close() {
    releaseSink();
    if (file_ != nullptr)
        sf_close(file_);
    file_ = nullptr;
    stoppedMs_ = 0;
}

void SndfileAudioOutput::releaseSink() {
    if (sink_)
        sink_->stop();
    sink_.reset();
    stream_.reset();
    paused_ = false;
}

void SndfileAudioOutput::play() {
    if (file_ == nullptr)
        return;
    const std::int64_t from = positionMs() >= lengthMs() ? lengthMs() : positionMs();
    releaseSink();
    startMs_ = from;
    stoppedMs_ = from;
    stream_ = std::make_unique<SndfileStream>(file_, info_.channels, info_.samplerate * from / 1000);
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
    if (!sink_ || positionMs() >= lengthMs())
        return Mode::Stopped;
    return paused_ ? Mode::Paused : Mode::Playing;
}

std::int64_t SndfileAudioOutput::framesToMs(sf_count_t frames) const {
    return info_.samplerate > 0 ? frames * 1000 / info_.samplerate : 0;
}

std::int64_t SndfileAudioOutput::lengthMs() const { return file_ != nullptr ? framesToMs(info_.frames) : 0; }

std::int64_t SndfileAudioOutput::positionMs() const {
    if (!sink_)
        return stoppedMs_;
    // What the sink has played so far, counted from where it started.
    return std::min<std::int64_t>(lengthMs(), startMs_ + sink_->processedUSecs() / 1000);
}
