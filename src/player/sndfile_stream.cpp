/*
 * Serves as the device an audio sink pulls from: the constructor seeks once, and each readData()
 * then decodes the next frames from where the file handle stands. Nothing else may move that
 * handle while the stream is in use.
 */
#include "player/sndfile_stream.h"

#include <algorithm>
#include <cmath>

namespace ondulo {

namespace {

constexpr sf_count_t kMaxFramesPerRead = 4096;

qint16 toSample(float value) {
    return static_cast<qint16>(std::clamp(std::lrint(value * 32768.0f), -32768L, 32767L));
}

} // namespace

SndfileStream::SndfileStream(SNDFILE* file, int channels, sf_count_t startFrame, QObject* parent)
    : QIODevice(parent), file_(file), fileChannels_(channels),
      outChannels_(outputChannels(channels)) {
    sf_seek(file_, startFrame, SEEK_SET);
    open(QIODevice::ReadOnly);
}

qint64 SndfileStream::bytesAvailable() const {
    return (finished_ ? 0 : 1 << 16) + QIODevice::bytesAvailable();
}

qint64 SndfileStream::readData(char* data, qint64 maxSize) {
    const qint64 frameBytes = 2 * outChannels_;
    // Only whole frames are delivered: a stereo request for 10 bytes yields 2 frames, 8 bytes.
    const sf_count_t frames = std::min<sf_count_t>(maxSize / frameBytes, kMaxFramesPerRead);
    if (frames <= 0 || finished_)
        return 0;
    decoded_.resize(static_cast<std::size_t>(frames * fileChannels_));
    // Floats come normalised to -1..1 whatever the file holds, so every format scales alike.
    const sf_count_t got = sf_readf_float(file_, decoded_.data(), frames);
    // A short read marks the end, but the frames it did bring are still converted and returned.
    if (got < frames)
        finished_ = true;
    auto* out = reinterpret_cast<qint16*>(data);
    const float share = fileChannels_ > 2 ? 1.0f / static_cast<float>(fileChannels_ - 1) : 1.0f;
    for (sf_count_t f = 0; f < got; ++f) {
        const float* in = decoded_.data() + f * fileChannels_;
        if (fileChannels_ <= 2) {
            for (int c = 0; c < fileChannels_; ++c)
                *out++ = toSample(in[c]);
            continue;
        }
        float common = 0;
        for (int c = 2; c < fileChannels_; ++c)
            common += in[c];
        *out++ = toSample((in[0] + common) * share);
        *out++ = toSample((in[1] + common) * share);
    }
    return got * frameBytes;
}

} // namespace ondulo
