// Any bytes opened as a sound by the player and decoded to the end (no audio output).
#include "memory_file.h"
#include "player/sndfile_stream.h"
#include "player/sound_file.h"

#include <QByteArray>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MemoryFile file(data, size);
    try {
        const ondulo::SoundFile sound(QString::fromStdString(file.path()));
        ondulo::SndfileStream stream(sound.handle(), sound.info().channels, 0);
        QByteArray buffer(1 << 15, '\0');
        // A decoded sound of any length streams in blocks; the harness stops after 8 MiB.
        for (qint64 total = 0; total < (8 << 20) && !stream.atEnd();) {
            const qint64 n = stream.read(buffer.data(), buffer.size());
            if (n < 0 || n > buffer.size())
                std::abort();
            if (n == 0)
                break;
            total += n;
        }
    } catch (const std::runtime_error&) {
        return 0;
    }
    return 0;
}
