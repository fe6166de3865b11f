#pragma once

// The renderer run as a user runs it, and its sound files read back by libsndfile.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <sndfile.h>
#include <vector>

struct Run {
    int code;
    QByteArray out;
    QByteArray err;
};

inline Run render(const QStringList& args) {
    QProcess process;
    process.start(ONDULO_RENDER, args);
    // An analysis of a few seconds takes a second or two, but some forty under the address
    // sanitiser, beside the other tests.
    process.waitForFinished(180000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

/// A sound file read back with libsndfile: its header's facts and its samples as 16 bits.
struct Decoded {
    int major = 0;
    int rate = 0;
    int channels = 0;
    qint64 frames = 0;
    std::vector<short> samples;
};

inline Decoded decode(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    Decoded d{info.format & SF_FORMAT_TYPEMASK, info.samplerate, info.channels, 0, {}};
    // To the end, whatever the header says: an MP3 without a frame count (one written into a
    // pipe) has its length only estimated.
    std::vector<short> block(static_cast<std::size_t>(4096 * info.channels));
    for (sf_count_t n; (n = sf_readf_short(file, block.data(), 4096)) > 0; d.frames += n)
        d.samples.insert(d.samples.end(), block.begin(), block.begin() + n * info.channels);
    sf_close(file);
    return d;
}
