#pragma once

#include <QString>
#include <sndfile.h>

namespace ondulo {

/// An open WAV file, decoded by libsndfile: any WAV it reads (PCM of any width, float,
/// mu-law, A-law, ADPCM; any channel count and rate). Files that are not WAV are refused before
/// any decoder sees them.
class SoundFile {
public:
    /// Opens `path`. Throws std::runtime_error with a readable text.
    explicit SoundFile(const QString& path);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    SNDFILE* handle() const { return file_; }
    const SF_INFO& info() const { return info_; }

private:
    int fd_ = -1; ///< what the decoder reads, closed after it
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
};

} // namespace ondulo
