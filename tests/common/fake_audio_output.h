#pragma once

#include "player/audio_output.h"

#include <QStringList>
#include <algorithm>

/// A sound output with a clock the test moves by hand. Nothing is read from files: `length`
/// is what any open sound lasts, and a non-empty `failure` makes the next opens fail.
class FakeAudioOutput : public ondulo::AudioOutput {
public:
    std::int64_t length = 1000;
    QString failure;
    QStringList calls;

    /// Lets `ms` milliseconds of wall time pass.
    void advance(std::int64_t ms) {
        if (open_ && mode_ == Mode::Playing)
            position_ = std::min(length, position_ + ms);
    }

    void open(const QString& path) override {
        calls << "open " + path;
        close();
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        open_ = true;
        position_ = 0;
    }
    void close() override {
        if (open_)
            calls << "close";
        open_ = false;
        mode_ = Mode::Stopped;
    }
    bool isOpen() const override { return open_; }
    void play() override {
        calls << "play";
        mode_ = Mode::Playing;
    }
    void pause() override {
        calls << "pause";
        mode_ = Mode::Paused;
    }
    void resume() override {
        calls << "resume";
        mode_ = Mode::Playing;
    }
    void stop() override {
        calls << "stop";
        mode_ = Mode::Stopped;
    }
    Mode mode() const override { return position_ >= length ? Mode::Stopped : mode_; }
    std::int64_t lengthMs() const override { return open_ ? length : 0; }
    std::int64_t positionMs() const override { return open_ ? position_ : 0; }

private:
    bool open_ = false;
    Mode mode_ = Mode::Stopped;
    std::int64_t position_ = 0;
};
