#include "player/sound_file_output.h"

#include "audio/pulse_device.h"
#include "player/file_source.h"
#include "player/sound_file.h"

#include <algorithm>
#include <stdexcept>

namespace ondulo {

SoundFileOutput::SoundFileOutput(std::function<std::unique_ptr<AudioDevice>()> makeDevice)
    : makeDevice_(makeDevice ? std::move(makeDevice)
                             : [] { return std::make_unique<PulseDevice>(); }) {
    ending_.setSingleShot(true);
    ending_.setInterval(kStopMs);
    QObject::connect(&ending_, &QTimer::timeout, [this] { endStream(); });
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    QObject::connect(&retry_, &QTimer::timeout, [this] { openStream(); });
}

SoundFileOutput::~SoundFileOutput() {
    close();
}

void SoundFileOutput::open(const QString& path) {
    close();
    file_ = std::make_unique<SoundFile>(path);
    source_ = std::make_unique<FileSource>(file_->handle(), file_->info());
    stoppedMs_ = 0;
}

void SoundFileOutput::close() {
    ending_.stop();
    endStream();
    source_.reset();
    file_.reset();
    stoppedMs_ = 0;
}

// The stream ends and the reader stops; the file stays open.
void SoundFileOutput::endStream() {
    retry_.stop();
    if (device_)
        device_->close();
    if (source_)
        source_->halt();
    streaming_ = false;
    paused_ = false;
}

void SoundFileOutput::play() {
    if (file_ == nullptr)
        return;
    const std::int64_t from = std::min(positionMs(), lengthMs());
    ending_.stop();
    endStream();
    stoppedMs_ = from;
    source_->start(file_->info().samplerate * from / 1000);
    if (!device_)
        device_ = makeDevice_();
    openStream();
}

// A refusal of the output is not reported: the sound stays stopped where it was. A server
// that has not answered yet is asked again, without waiting, until it does.
void SoundFileOutput::openStream() {
    if (source_ == nullptr)
        return;
    std::string error;
    streaming_ = device_->open(source_->format(), *source_, error);
    if (streaming_)
        device_->wake();
    else if (device_->waiting())
        retry_.start();
}

void SoundFileOutput::pause() {
    if (streaming_ && !paused_ && !ending_.isActive() && source_->pause(true)) {
        device_->wake();
        paused_ = true;
    }
}

void SoundFileOutput::resume() {
    if (streaming_ && paused_ && source_->pause(false)) {
        device_->wake();
        paused_ = false;
    }
}

void SoundFileOutput::stop() {
    if (!streaming_ || ending_.isActive())
        return;
    // Faded out where it is heard; the stream ends once the fade has played.
    if (!paused_ && source_->pause(true))
        device_->wake();
    stoppedMs_ = positionMs();
    ending_.start();
}

AudioOutput::Mode SoundFileOutput::mode() const {
    if (!streaming_ || ending_.isActive() || positionMs() >= lengthMs())
        return Mode::Stopped;
    return paused_ ? Mode::Paused : Mode::Playing;
}

std::int64_t SoundFileOutput::lengthMs() const {
    return file_ != nullptr ? msOf(file_->info().frames) : 0;
}

std::int64_t SoundFileOutput::msOf(std::int64_t frame) const {
    return frame * 1000 / file_->info().samplerate;
}

std::int64_t SoundFileOutput::positionMs() const {
    if (!streaming_ || ending_.isActive())
        return stoppedMs_;
    // What is heard now was rendered the device's latency ago; held where a pause faded out.
    const std::int64_t frame = source_->frame();
    if (source_->ended())
        return lengthMs();
    if (paused_ && source_->silent())
        return msOf(frame);
    const auto latency =
        static_cast<std::int64_t>(device_->latencyMs() * file_->info().samplerate / 1000);
    return std::clamp<std::int64_t>(msOf(std::max<std::int64_t>(frame - latency, 0)), stoppedMs_,
                                    lengthMs());
}

} // namespace ondulo
