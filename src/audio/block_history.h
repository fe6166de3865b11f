#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondulo {

/// The state an audio source had at the start of each of its last `Blocks` blocks, for a
/// rewind: a source saves its state as each block begins and, asked to go back, restores the
/// one saved at the first block it may replace. Saving copies into memory kept from the start:
/// the audio side may call it.
template <typename State, std::size_t Blocks = 256> class BlockHistory {
public:
    BlockHistory() : saved_(Blocks) {}

    /// Blocks of `frames` frames from now on; what was saved before is forgotten.
    void reset(std::int64_t frames) {
        blockFrames_ = std::max<std::int64_t>(frames, 1);
        for (Saved& saved : saved_)
            saved.frame = -1;
    }
    std::int64_t blockFrames() const { return blockFrames_; }
    /// Whether `frame` begins a block.
    bool blockStart(std::int64_t frame) const { return frame % blockFrames_ == 0; }

    /// Keeps `state` as the one at `frame`, which begins a block.
    void save(std::int64_t frame, const State& state) {
        Saved& saved = slot(frame);
        saved.frame = frame;
        saved.state = state;
    }
    /// The frame a rewind from `end` (the next frame to render) goes back to for at most
    /// `frames` frames, not before `floor`: the start of the first block within them, or `end`
    /// when none has its state kept.
    std::int64_t target(std::int64_t end, std::int64_t frames, std::int64_t floor) const {
        std::int64_t frame = std::max(end - std::max<std::int64_t>(frames, 0), floor);
        frame = (frame + blockFrames_ - 1) / blockFrames_ * blockFrames_;
        return frame < end && slot(frame).frame == frame ? frame : end;
    }
    /// Goes back from `end` for at most `frames` frames, not before `floor`, to the first
    /// block whose state is kept: `state` and `end` become that block's. Returns how many
    /// frames it went back (0: nothing kept within them, nothing changed).
    std::int64_t restore(State& state, std::int64_t& end, std::int64_t frames,
                         std::int64_t floor) const {
        const std::int64_t frame = target(end, frames, floor);
        const std::int64_t back = end - frame;
        if (back > 0) {
            state = at(frame);
            end = frame;
        }
        return back;
    }
    /// The state saved at `frame`, found by `target`.
    const State& at(std::int64_t frame) const { return slot(frame).state; }
    /// The first frame of the oldest block kept, when the next is saved at `frame`.
    std::int64_t oldest(std::int64_t frame) const {
        return frame - blockFrames_ * static_cast<std::int64_t>(Blocks - 1);
    }

private:
    struct Saved {
        std::int64_t frame = -1;
        State state{};
    };
    Saved& slot(std::int64_t frame) {
        return saved_[static_cast<std::size_t>(frame / blockFrames_) % Blocks];
    }
    const Saved& slot(std::int64_t frame) const {
        return saved_[static_cast<std::size_t>(frame / blockFrames_) % Blocks];
    }

    std::vector<Saved> saved_;
    std::int64_t blockFrames_ = 64;
};

} // namespace ondulo
