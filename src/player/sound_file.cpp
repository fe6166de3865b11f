#include "player/sound_file.h"

#include "qt_path/local_path.h"

#include <QFile>
#include <stdexcept>

namespace ondulo {

namespace {

// "RIFF", "RIFX" or "RF64", then "WAVE", or a Sony Wave64 header.
bool looksLikeWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // let the decoder report why it cannot open it
    const QByteArray head = file.read(12);
    const QByteArray riff = head.left(4);
    return ((riff == "RIFF" || riff == "RIFX" || riff == "RF64") && head.mid(8, 4) == "WAVE") ||
           head.startsWith(QByteArray::fromHex("726966662e91cf11"));
}

} // namespace

SoundFile::SoundFile(const QString& path) {
    if (!looksLikeWav(path))
        throw std::runtime_error("The file is not a WAV sound");
    file_ = sf_open(ondulo::to_local_path(path).c_str(), SFM_READ, &info_);
    if (file_ == nullptr)
        throw std::runtime_error(sf_strerror(nullptr));
    if (info_.channels <= 0 || info_.samplerate <= 0) {
        sf_close(file_);
        throw std::runtime_error("The sound has no channels or no sample rate");
    }
}

SoundFile::~SoundFile() {
    sf_close(file_);
}

} // namespace ondulo
