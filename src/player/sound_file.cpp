#include "player/sound_file.h"

#include "fileio/input_file.h"
#include "qt_path/local_path.h"

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace ondulo {

namespace {

// "RIFF", "RIFX" or "RF64", then "WAVE", or a Sony Wave64 header; read from `fd`'s start.
bool looksLikeWav(int fd) {
    char bytes[12] = {};
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
    const QByteArray head(bytes, got > 0 ? static_cast<qsizetype>(got) : 0);
    const QByteArray riff = head.left(4);
    return ((riff == "RIFF" || riff == "RIFX" || riff == "RF64") && head.mid(8, 4) == "WAVE") ||
           head.startsWith(QByteArray::fromHex("726966662e91cf11"));
}

} // namespace

SoundFile::SoundFile(const QString& path) {
    // A pipe or a device is never opened for reading: it could hold the player for ever.
    const int fd = open_input_file(ondulo::to_local_path(path));
    if (fd < 0)
        throw std::runtime_error(std::strerror(errno));
    if (!looksLikeWav(fd)) {
        ::close(fd);
        throw std::runtime_error("The file is not a WAV sound");
    }
    fd_ = fd;
    file_ = sf_open_fd(fd, SFM_READ, &info_, SF_FALSE);
    if (file_ == nullptr) {
        ::close(fd_);
        throw std::runtime_error(sf_strerror(nullptr));
    }
    if (info_.channels <= 0 || info_.samplerate <= 0) {
        sf_close(file_);
        ::close(fd_);
        throw std::runtime_error("The sound has no channels or no sample rate");
    }
}

SoundFile::~SoundFile() {
    sf_close(file_);
    ::close(fd_);
}

} // namespace ondulo
