#pragma once

#include <QIODevice>
#include <sndfile.h>

/// Decodes a sound file opened with libsndfile into 16-bit samples on demand, so that a sound
/// of any length plays in constant memory.
class SndfileStream : public QIODevice {
    Q_OBJECT
public:
    /// Reads `file` (not owned) from frame `startFrame` on.
    SndfileStream(SNDFILE* file, int channels, sf_count_t startFrame, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    bool atEnd() const override { return finished_; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    SNDFILE* file_;
    int frameBytes_;
    bool finished_ = false;
};
