#pragma once

#include <QIODevice>
#include <sndfile.h>
#include <vector>

namespace ondulo {

/// Decodes a sound file opened with libsndfile into 16-bit samples on demand, so that a sound
/// of any length plays in constant memory. Every sample format comes out at its true level:
/// floating-point samples are scaled from -1..1 to the 16-bit range like integer ones. A sound
/// of more than two channels plays in stereo: its first two channels are left and right, and
/// the others sound in both, each channel with an equal share so that nothing clips.
class SndfileStream : public QIODevice {
    Q_OBJECT
public:
    /// Reads `file` (not owned), which has `channels` channels, from frame `startFrame` on.
    SndfileStream(SNDFILE* file, int channels, sf_count_t startFrame, QObject* parent = nullptr);

    /// The channels the stream delivers for a file of `fileChannels`: one or two.
    static int outputChannels(int fileChannels) { return fileChannels < 2 ? fileChannels : 2; }

    bool isSequential() const override { return true; }
    bool atEnd() const override { return finished_; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    SNDFILE* file_;
    int fileChannels_;
    int outChannels_;
    bool finished_ = false;
    std::vector<float> decoded_;
};

} // namespace ondulo
