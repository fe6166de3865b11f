/*
 * Computes numbered blocks on several threads while the calling thread consumes them strictly in
 * order. Blocks live in a ring of slots: a worker claims the next number, fills its slot and marks
 * it ready; the caller waits for it, uses it and releases the slot to the block one window later.
 * One mutex guards the bookkeeping, while block contents are touched outside it. A failure on
 * either side stops further claims and is rethrown once the workers are joined.
 */
#include "synth/engine/block_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace ondulo {

namespace {

/// The state the workers and the caller share, under one lock.
class Shared {
public:
    Shared(std::int64_t count, std::size_t window) : count_(count), slots_(window) {}

    // Takes no lock: between claim and markReady the slot belongs to one worker, between
    // awaitReady and release to the caller.
    BlockPipeline::Block& slotOf(std::int64_t block) {
        return slots_[static_cast<std::size_t>(block % static_cast<std::int64_t>(slots_.size()))]
            .block;
    }

    /// The next block to compute, or nothing once every block is taken or the run stops.
    std::optional<std::int64_t> claim() {
        std::unique_lock lock(mutex_);
        // A worker sleeps here while the caller is a full window behind; without this bound it
        // would overwrite a block not yet consumed.
        changed_.wait(lock, [&] { return stopping_ || claimed_ >= count_ || claimed_ < free_; });
        if (stopping_ || claimed_ >= count_)
            return std::nullopt;
        return claimed_++;
    }

    void markReady(std::int64_t block) {
        std::lock_guard lock(mutex_);
        slots_[slotIndex(block)].ready = true;
        changed_.notify_all();
    }

    /// Waits until `block` is ready; throws a worker's failure instead.
    void awaitReady(std::int64_t block) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slots_[slotIndex(block)].ready || failure_ != nullptr; });
        if (failure_)
            std::rethrow_exception(failure_);
    }

    /// `block` was used: its slot takes the block a window later.
    void release(std::int64_t block) {
        std::lock_guard lock(mutex_);
        // Cleared before the slot is reopened, or the caller would take the old block for the one
        // a window later.
        slots_[slotIndex(block)].ready = false;
        // Relies on releases coming in block order. With a window of 10, releasing block 0 sets
        // this to 11, so block 10 may use slot 0.
        free_ = block + 1 + static_cast<std::int64_t>(slots_.size());
        changed_.notify_all();
    }

    void fail(std::exception_ptr failure) {
        std::lock_guard lock(mutex_);
        if (!failure_)
            failure_ = std::move(failure);
        stopping_ = true;
        changed_.notify_all();
    }

    void stop() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }

private:
    struct Slot {
        BlockPipeline::Block block;
        bool ready = false;
    };
    std::size_t slotIndex(std::int64_t block) const {
        return static_cast<std::size_t>(block % static_cast<std::int64_t>(slots_.size()));
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::int64_t count_;
    std::vector<Slot> slots_;
    std::int64_t claimed_ = 0;                                     ///< blocks taken so far
    // slots_ must stay declared above this, since its size is read here.
    std::int64_t free_ = static_cast<std::int64_t>(slots_.size()); ///< first block with no slot
    bool stopping_ = false;
    std::exception_ptr failure_;
};

} // namespace

BlockPipeline::BlockPipeline(std::int64_t count, unsigned threads)
    : count_(count), threads_(std::max(1u, threads)) {}

void BlockPipeline::run(const Compute& compute, const Consume& consume) const {
    if (count_ <= 0)
        return;
    // Four threads get ten slots, or fewer when there are fewer blocks.
    const auto window = std::min<std::int64_t>(2 * std::int64_t{threads_} + 2, count_);
    Shared shared(count_, static_cast<std::size_t>(window));

    const auto worker = [&] {
        while (const auto block = shared.claim()) {
            try {
                compute(*block, shared.slotOf(*block));
            } catch (...) {
                shared.fail(std::current_exception());
                return;
            }
            shared.markReady(*block);
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads_ && std::int64_t{t} < count_; ++t)
        workers.emplace_back(worker);
    const auto joinAll = [&] {
        // After a failed consume, workers asleep in claim would never wake without this, and the
        // joins would hang.
        shared.stop();
        for (std::thread& t : workers)
            t.join();
    };

    try {
        for (std::int64_t block = 0; block < count_; ++block) {
            shared.awaitReady(block);
            consume(block, shared.slotOf(block));
            shared.release(block);
        }
    } catch (...) {
        joinAll();
        throw;
    }
    joinAll();
}

} // namespace ondulo
