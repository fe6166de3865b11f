/*
 * Passes the player's commands to one AudioOutput and keeps only the file name itself; length(),
 * pauseToggle() and stop() throw when no sound is open, while play() does nothing and position()
 * gives 0.
 */
#include "player/player.h"

namespace ondulo {

Player::Player(std::unique_ptr<AudioOutput> output) : output_(std::move(output)) {}

void Player::requireOpen() const {
    if (!output_->isOpen())
        throw PlayerError("No MCI device open");
}

void Player::open() {
    try {
        output_->open(fileName_);
    } catch (const std::exception& error) {
        // Closed before rethrowing, so a failed open leaves no sound behind and the error keeps
        // its text.
        output_->close();
        throw PlayerError(error.what());
    }
}

void Player::play() {
    if (output_->isOpen())
        output_->play();
}

std::int64_t Player::length() const {
    requireOpen();
    return output_->lengthMs();
}

std::int64_t Player::position() const {
    return output_->isOpen() ? output_->positionMs() : 0;
}

void Player::pauseToggle() {
    requireOpen();
    if (output_->mode() == AudioOutput::Mode::Playing)
        output_->pause();
    else if (output_->mode() == AudioOutput::Mode::Paused)
        output_->resume();
}

void Player::stop() {
    requireOpen();
    output_->stop();
}

void Player::close() {
    output_->close();
}

} // namespace ondulo
