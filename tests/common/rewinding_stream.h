#pragma once

#include "audio/audio_source.h"

#include <QByteArray>
#include <QtTest>
#include <algorithm>
#include <vector>

// A device as the sound server is one: it keeps `bufferMs` written ahead of what it plays, in
// requests of 5 ms, and when woken lets the source rewind what it has not played (after a
// margin) and writes it again, telling it which frame is heard when. `heard` is what it
// played.
class RewindingStream {
public:
    RewindingStream(ondulo::AudioSource& source, const ondulo::AudioFormat& format,
                    bool rewinds = true, int bufferMs = 50)
        : source_(source), format_(format), rewinds_(rewinds),
          ahead_(format.sampleRate * bufferMs / 1000) {
        source.begin(format, rewinds);
    }
    /// Plays `ms` milliseconds, asking for frames as the server would.
    void play(int ms) {
        const std::int64_t until = played_ + std::int64_t{format_.sampleRate} * ms / 1000;
        const std::int64_t request = format_.sampleRate / 200;
        while (played_ < until) {
            // The server asks for requests until its buffer is full again.
            while (written() - played_ < ahead_)
                append(static_cast<std::size_t>(request));
            played_ = std::min(until, played_ + request);
        }
    }
    /// What the window's `wake` makes the audio side do.
    void wake() {
        if (!rewinds_ || !source_.wantsRewind())
            return;
        const std::int64_t margin = format_.sampleRate * 4 / 1000;
        const std::int64_t back =
            source_.rewind(std::max<std::int64_t>(written() - played_ - margin, 0),
                           {nowUs(), written() - played_});
        QVERIFY(back <= written() - played_ - margin || back == 0);
        bytes_.resize(static_cast<qsizetype>((written() - back) * format_.blockAlign()));
        append(static_cast<std::size_t>(back));
    }
    /// What was played, and the frames written past it.
    QByteArray heard() const { return bytes_.left(played_ * format_.blockAlign()); }
    QByteArray all() const { return bytes_; }
    std::int64_t played() const { return played_; }
    /// The stream's own time: the moment frame `played()` is heard, in microseconds.
    std::int64_t nowUs() const { return kStartUs + played_ * 1'000'000 / format_.sampleRate; }
    static constexpr std::int64_t kStartUs = 1'000'000;

private:
    std::int64_t written() const { return bytes_.size() / format_.blockAlign(); }
    void append(std::size_t frames) {
        // In pieces of uneven size, as a server asks.
        for (std::size_t k = 0; frames > 0; ++k) {
            const std::size_t n = std::min<std::size_t>(frames, 37 + (k * 911) % 700);
            std::vector<std::uint8_t> piece(n * static_cast<std::size_t>(format_.blockAlign()));
            source_.render(piece.data(), n);
            bytes_.append(reinterpret_cast<const char*>(piece.data()),
                          static_cast<qsizetype>(piece.size()));
            frames -= n;
        }
    }

    ondulo::AudioSource& source_;
    ondulo::AudioFormat format_;
    bool rewinds_;
    std::int64_t ahead_;
    std::int64_t played_ = 0;
    QByteArray bytes_;
};
