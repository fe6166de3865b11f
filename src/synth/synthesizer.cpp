#include "synth/synthesizer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <numbers>
#include <thread>

namespace ondulo {

namespace {

constexpr std::int64_t kBlockFrames = 1 << 14;

} // namespace

Synthesizer::Synthesizer(const SampleSettings& settings, const SoundPlan& plan,
                         const EnvelopeNodes& nodes, unsigned threads, TermKernel kernel)
    : plan_(plan), nodes_(nodes),
      threads_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())),
      kernel_(kernel) {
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
    const auto n = static_cast<std::size_t>(count);
    // Each worker keeps its buffers from block to block: no allocation, no fresh pages.
    thread_local std::vector<double> index;
    thread_local std::vector<double> envelope; // whole numbers, exact as doubles
    thread_local std::vector<std::uint32_t> sums;
    index.resize(n);
    envelope.resize(n);
    sums.assign(n, 0);
    // The envelope node by node, as interpolate_envelope() gives it. Between two nodes of the
    // picture (0..32767) the interpolated value is not negative, and there adding and taking
    // away 2^52 rounds it to the nearest integer, halves to even, exactly as std::nearbyint
    // does, without a call.
    const std::int64_t perNode = plan_.samplesPerNode;
    const auto per = static_cast<double>(perNode);
    int node = static_cast<int>(first / perNode);
    std::int64_t j = first % perNode;
    for (std::size_t f = 0; f < n;) {
        const auto previous = static_cast<double>(nodes_[node - 1]);
        const auto rise = static_cast<double>(nodes_[node] - nodes_[node - 1]);
        const std::size_t end = std::min(n, f + static_cast<std::size_t>(perNode - j));
        if (nodes_[node - 1] >= 0 && nodes_[node] >= 0) {
            // A node has fewer than 2^31 frames (a WAV file holds fewer than 2^32 bytes): a
            // 32-bit position converts to double in vectors.
            const auto j0 = static_cast<std::int32_t>(j);
            const auto count = static_cast<std::int32_t>(end - f);
            double* out = envelope.data() + f;
            for (std::int32_t k = 0; k < count; ++k) {
                const double exact = previous + rise * (static_cast<double>(j0 + k) / per);
                out[k] = (exact + 0x1p52) - 0x1p52;
            }
            f = end;
            j += count;
        } else {
            for (; f < end; ++f, ++j)
                envelope[f] = static_cast<double>(
                    interpolate_envelope(nodes_[node - 1], nodes_[node], j, perNode));
        }
        j = 0;
        ++node;
    }
    for (std::size_t f = 0; f < n; ++f)
        index[f] = static_cast<double>(first + static_cast<std::int64_t>(f) + 1);
    for (const Row& row : rows_)
        kernel_(row.step, row.phase, static_cast<double>(row.amplitude), index.data(),
                envelope.data(), sums.data(), n);

    const int bytes = plan_.bytesPerSample();
    // The range a sum may take before the file's width wraps it: 16-bit samples are signed,
    // 8-bit ones are stored as sum + 127 in 0..255.
    const std::int32_t low = bytes == 1 ? -127 : -32768;
    const std::int32_t high = bytes == 1 ? 128 : 32767;
    std::int64_t wrapped = 0;
    std::int64_t peak = 0;
    for (std::size_t f = 0; f < n; ++f) {
        const auto sum = static_cast<std::int32_t>(sums[f]);
        wrapped += (sum < low || sum > high) ? 1 : 0;
        peak = std::max<std::int64_t>(peak, sum < 0 ? -std::int64_t{sum} : sum);
    }
    stats = SampleStats{static_cast<std::int64_t>(n), wrapped, peak};
    out.resize(n * static_cast<std::size_t>(plan_.blockAlign()));
    std::uint8_t* p = out.data();
    if (std::endian::native == std::endian::little && bytes == 2 && plan_.channels == 2) {
        // The common case: each frame one little-endian value twice.
        for (std::size_t f = 0; f < n; ++f) {
            const std::uint32_t value = sums[f] & 0xFFFF;
            const std::uint32_t frame = value | value << 16;
            std::memcpy(p + 4 * f, &frame, 4);
        }
        return;
    }
    for (std::size_t f = 0; f < n; ++f) {
        const auto value =
            static_cast<std::uint16_t>(bytes == 1 ? (sums[f] + 127) & 0xFF : sums[f] & 0xFFFF);
        for (int c = 0; c < plan_.channels; ++c) {
            *p++ = static_cast<std::uint8_t>(value);
            if (bytes == 2)
                *p++ = static_cast<std::uint8_t>(value >> 8);
        }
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
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<std::uint8_t>> slots(
        static_cast<std::size_t>(std::min(window, std::max<std::int64_t>(blocks, 1))));
    std::vector<char> ready(slots.size(), 0);
    std::vector<SampleStats> slotStats(slots.size());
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
            auto& slot =
                slots[static_cast<std::size_t>(block % static_cast<std::int64_t>(slots.size()))];
            try {
                computeBlock(first, std::min(kBlockFrames, frames - first), slot,
                             slotStats[static_cast<std::size_t>(
                                 block % static_cast<std::int64_t>(slots.size()))]);
            } catch (...) {
                std::lock_guard lock(mutex);
                failure = std::current_exception();
                stopping = true;
                changed.notify_all();
                return;
            }
            std::lock_guard lock(mutex);
            ready[static_cast<std::size_t>(block % static_cast<std::int64_t>(slots.size()))] = 1;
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
            const auto at =
                static_cast<std::size_t>(block % static_cast<std::int64_t>(slots.size()));
            const std::int64_t count = std::min(kBlockFrames, frames - written);
            reportUpTo(written + count);
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return ready[at] != 0 || failure != nullptr; });
                if (failure)
                    std::rethrow_exception(failure);
            }
            sink(slots[at].data(), slots[at].size());
            if (stats != nullptr)
                stats->add(slotStats[at]);
            written += count;
            std::lock_guard lock(mutex);
            ready[at] = 0;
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
