#include "synth/synthesizer.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <numbers>
#include <thread>

namespace ondulo {

namespace {

// The unit of work a worker claims, and the part of it computed at a time.
constexpr std::int64_t kBlockFrames = 1 << 16;
constexpr std::int64_t kChunkFrames = 1 << 14;

} // namespace

Synthesizer::Synthesizer(const SampleSettings& settings, const SoundPlan& plan,
                         const EnvelopeNodes& nodes, unsigned threads, InstructionSet set)
    : plan_(plan), nodes_(nodes),
      threads_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())),
      set_(set) {
    const double angularStep = 2 * std::numbers::pi / plan.sampleRate;
    for (int i = 0; i < SampleSettings::kRows; ++i) {
        const Harmonic& h = settings.Harmonics[static_cast<std::size_t>(i)];
        // A row out of use, or silent, adds round(sin(...) * 0) = 0 to every frame.
        if (!row_in_use(settings, i) || h.Amplitude == 0)
            continue;
        rows_.push_back({h.Frequency * angularStep, h.Phase * std::numbers::pi / 180, h.Amplitude});
    }
}

void Synthesizer::computeBlock(std::int64_t first, std::int64_t count,
                               std::vector<std::uint8_t>& out, SampleStats& stats) const {
    out.resize(static_cast<std::size_t>(count * plan_.blockAlign()));
    stats = SampleStats{};
    // A block is computed in chunks whose envelope and sums stay in the processor's cache
    // while every row passes over them. Each worker keeps its buffers from block to block.
    thread_local std::vector<double> envelope; // whole numbers, exact as doubles
    thread_local std::vector<std::uint32_t> sums;
    envelope.resize(kChunkFrames);
    sums.resize(kChunkFrames);
    for (std::int64_t done = 0; done < count; done += kChunkFrames) {
        const auto n = static_cast<std::size_t>(std::min(kChunkFrames, count - done));
        const std::int64_t chunk = first + done;
        set_.loops.fillEnvelope(nodes_, plan_.samplesPerNode, chunk, n, envelope.data());
        std::fill_n(sums.begin(), n, 0u);
        // SampleIndex counts frames from 1; below 2^53, so exact as a double.
        const auto firstIndex = static_cast<double>(chunk + 1);
        for (const Row& row : rows_)
            set_.addTerms(row.step, row.phase, static_cast<double>(row.amplitude), firstIndex,
                          envelope.data(), sums.data(), n);
        stats.add(set_.loops.sumStats(sums.data(), n, plan_.bytesPerSample()));
        set_.loops.packSamples(sums.data(), n, plan_.bytesPerSample(), plan_.channels,
                               out.data() + done * plan_.blockAlign());
    }
}

std::int64_t Synthesizer::run(const SampleSink& sink, const NodeProgress& progress,
                              SampleStats* stats) const {
    const std::int64_t perNode = plan_.samplesPerNode;
    const std::int64_t frames = plan_.frames;
    const std::int64_t blocks = (frames + kBlockFrames - 1) / kBlockFrames;
    const std::int64_t window = 2 * static_cast<std::int64_t>(threads_) + 2; // blocks in flight

    // Blocks are claimed in order by the workers and written in order by this thread; a
    // worker runs at most `window` blocks ahead of the writer.
    struct Slot {
        std::vector<std::uint8_t> bytes;
        SampleStats stats;
        bool ready = false;
    };
    std::vector<Slot> slots(
        static_cast<std::size_t>(std::min(window, std::max<std::int64_t>(blocks, 1))));
    const auto slotOf = [&slots](std::int64_t block) -> Slot& {
        return slots[static_cast<std::size_t>(block % static_cast<std::int64_t>(slots.size()))];
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t nextToClaim = 0;
    std::int64_t nextToWrite = 0;
    bool stopping = false;
    std::exception_ptr failure;

    const auto worker = [&] {
        for (;;) {
            std::int64_t block = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    return stopping || nextToClaim >= blocks ||
                           nextToClaim < nextToWrite + static_cast<std::int64_t>(slots.size());
                });
                if (stopping || nextToClaim >= blocks)
                    return;
                block = nextToClaim++;
            }
            const std::int64_t first = block * kBlockFrames;
            Slot& slot = slotOf(block);
            try {
                computeBlock(first, std::min(kBlockFrames, frames - first), slot.bytes, slot.stats);
            } catch (...) {
                std::lock_guard lock(mutex);
                failure = std::current_exception();
                stopping = true;
                changed.notify_all();
                return;
            }
            std::lock_guard lock(mutex);
            slot.ready = true;
            changed.notify_all();
        }
    };

    std::vector<std::thread> workers;
    if (blocks > 0)
        for (unsigned t = 0; t < threads_ && static_cast<std::int64_t>(t) < blocks; ++t)
            workers.emplace_back(worker);

    const auto stopWorkers = [&] {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        for (std::thread& t : workers)
            t.join();
        workers.clear();
    };

    // Each node's progress is reported before the first of its frames is written.
    std::int64_t written = 0;
    int nextNode = 0;
    const auto reportUpTo = [&](std::int64_t frameEnd) {
        while (nextNode < kPictureColumns && std::int64_t{nextNode} * perNode < frameEnd) {
            if (progress)
                progress(nextNode);
            ++nextNode;
        }
    };
    try {
        for (std::int64_t block = 0; block < blocks; ++block) {
            Slot& slot = slotOf(block);
            const std::int64_t count = std::min(kBlockFrames, frames - written);
            reportUpTo(written + count);
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return slot.ready || failure != nullptr; });
                if (failure)
                    std::rethrow_exception(failure);
            }
            sink(slot.bytes.data(), slot.bytes.size());
            if (stats != nullptr)
                stats->add(slot.stats);
            written += count;
            std::lock_guard lock(mutex);
            slot.ready = false;
            ++nextToWrite;
            changed.notify_all();
        }
        reportUpTo(INT64_MAX);
    } catch (...) {
        stopWorkers();
        throw;
    }
    stopWorkers();
    return written;
}

} // namespace ondulo
