#pragma once

#include "synth/sample_stats.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace ondulo {

/// Computes numbered blocks on worker threads and hands them to the calling thread in order,
/// in constant memory.
///
/// The protocol, for blocks 0 .. count − 1:
/// - *claim*: a worker takes the lowest block not yet taken, but never more than the window
///   (twice the workers, plus two) ahead of the block the caller waits for;
/// - *compute*: it fills that block's slot, without a lock;
/// - *mark ready*: it tells the caller, and claims again;
/// - *write in order*: the caller waits for block k to be ready, passes it on, frees its slot
///   for block k + window, and goes on with k + 1;
/// - *stop*: an exception from a worker or from the caller's use of a block stops every worker
///   (no block is claimed after it) and reaches the caller of `run`, which joins the workers
///   before it returns or throws.
class BlockPipeline {
public:
    /// What a block's computation leaves: its samples, as the file's bytes or as 32-bit
    /// values, and what their sums did.
    struct Block {
        std::vector<std::uint8_t> bytes;
        std::vector<std::int32_t> wide;
        SampleStats stats;
    };
    /// Fills block `index`; runs on a worker thread, for different blocks at once.
    using Compute = std::function<void(std::int64_t index, Block& block)>;
    /// Uses block `index`; runs on the calling thread, for each block in order.
    using Consume = std::function<void(std::int64_t index, const Block& block)>;

    /// A pipeline of `count` blocks over `threads` workers (at least one).
    BlockPipeline(std::int64_t count, unsigned threads);

    /// Runs the protocol above. Throws the first exception of a worker or of `consume`.
    void run(const Compute& compute, const Consume& consume) const;

private:
    std::int64_t count_;
    unsigned threads_;
};

} // namespace ondulo
