#include "sndfile_stream.h"

SndfileStream::SndfileStream(SNDFILE* file, int channels, sf_count_t startFrame, QObject* parent)
    : QIODevice(parent), file_(file), frameBytes_(2 * channels) {
    sf_seek(file_, startFrame, SEEK_SET);
    open(QIODevice::ReadOnly);
}

qint64 SndfileStream::bytesAvailable() const {
    return (finished_ ? 0 : 1 << 16) + QIODevice::bytesAvailable();
}

qint64 SndfileStream::readData(char* data, qint64 maxSize) {
    const sf_count_t frames = maxSize / frameBytes_;
    if (frames <= 0 || finished_)
        return 0;
    const sf_count_t got = sf_readf_short(file_, reinterpret_cast<short*>(data), frames);
    if (got < frames)
        finished_ = true;
    return got * frameBytes_;
}
