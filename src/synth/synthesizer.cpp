/*
 * Cuts the sound into blocks, which BlockPipeline has computed by workers and handed back in
 * order. run and runWide differ only in the packing they ask for and the buffer they pass to the
 * sink; runBlocks does the rest. Within a block, computeBlock works chunk by chunk: it forms the
 * frame sums, measures them, then packs them into the block's output. Workers share only the plan,
 * nodes, rows and loops, which these const methods leave unchanged.
 */
#include "synth/synthesizer.h"

#include "synth/engine/block_pipeline.h"
#include "synth/engine/frame_sums.h"

#include <algorithm>
#include <thread>

namespace ondulo {

namespace {

// The unit of work a worker claims, and the part of it computed at a time.
constexpr std::int64_t kBlockFrames = 1 << 16;
// A full block is 65536 / 16384 = 4 chunks.
constexpr std::int64_t kChunkFrames = 1 << 14;

} // namespace

// hardware_concurrency may return 0 when the count is unknown, hence the minimum of one thread.
Synthesizer::Synthesizer(const SampleSettings& settings, const SoundPlan& plan,
                         const EnvelopeNodes& nodes, unsigned threads, InstructionSet set)
    : plan_(plan), nodes_(nodes), rows_(term_rows(settings, plan.sampleRate)),
      threads_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())),
      set_(set) {}

void Synthesizer::computeBlock(std::int64_t first, std::int64_t count, Packing packing,
                               BlockPipeline::Block& out) const {
    const auto samples = static_cast<std::size_t>(count * plan_.channels);
    if (packing == Packing::Bytes)
        out.bytes.resize(samples * static_cast<std::size_t>(plan_.bytesPerSample()));
    else
        out.wide.resize(samples);
    SampleStats& stats = out.stats;
    // Chunks are accumulated with add, so anything left in the block from earlier use would be
    // counted again.
    stats = SampleStats{};
    // A block is computed in chunks whose envelope and sums stay in the processor's cache
    // while every row passes over them. Each worker keeps its buffers from block to block.
    thread_local std::vector<double> envelope; // whole numbers, exact as doubles
    thread_local std::vector<std::uint32_t> sums;
    envelope.resize(kChunkFrames);
    sums.resize(kChunkFrames);
    for (std::int64_t done = 0; done < count; done += kChunkFrames) {
        // The last chunk of a block may be shorter; the buffers keep their full size and only n
        // entries are used.
        const auto n = static_cast<std::size_t>(std::min(kChunkFrames, count - done));
        frame_sums(set_, nodes_, plan_.samplesPerNode, rows_, first + done, n, envelope.data(),
                   sums.data());
        // Measured on the full sums, because packing keeps only the sample's width and a wrap
        // could no longer be seen.
        stats.add(set_.loops.sumStats(sums.data(), n, plan_.bytesPerSample()));
        if (packing == Packing::Bytes)
            set_.loops.packSamples(sums.data(), n, plan_.bytesPerSample(), plan_.channels,
                                   out.bytes.data() + done * plan_.blockAlign());
        else
            set_.loops.packWide(sums.data(), n, plan_.bytesPerSample(), plan_.channels,
                                out.wide.data() + done * plan_.channels);
    }
}

std::int64_t Synthesizer::run(const SampleSink& sink, const NodeProgress& progress,
                              SampleStats* stats) const {
    return runBlocks(
        Packing::Bytes,
        [&sink](const BlockPipeline::Block& block) {
            sink(block.bytes.data(), block.bytes.size());
        },
        progress, stats);
}

std::int64_t Synthesizer::runWide(const WideSampleSink& sink, const NodeProgress& progress,
                                  SampleStats* stats) const {
    return runBlocks(
        Packing::Wide,
        [&sink](const BlockPipeline::Block& block) { sink(block.wide.data(), block.wide.size()); },
        progress, stats);
}

std::int64_t Synthesizer::runBlocks(Packing packing,
                                    const std::function<void(const BlockPipeline::Block&)>& sink,
                                    const NodeProgress& progress, SampleStats* stats) const {
    const std::int64_t frames = plan_.frames;
    const auto framesOf = [frames](std::int64_t block) {
        // The last block takes what is left: of 100000 frames, block 1 gets 34464.
        return std::min(kBlockFrames, frames - block * kBlockFrames);
    };
    // Each node's progress is reported before the first of its frames is written.
    int nextNode = 0;
    const auto reportUpTo = [&](std::int64_t frameEnd) {
        // Node k starts at frame k * samplesPerNode. With 1000 frames per node, a first block
        // ending at 65536 reports nodes 0 to 65.
        for (; nextNode < kPictureColumns && nextNode * plan_.samplesPerNode < frameEnd; ++nextNode)
            if (progress)
                progress(nextNode);
    };

    std::int64_t written = 0;
    // Rounds up so that a partial block counts: 100000 frames make 2 blocks, 0 frames make none.
    const BlockPipeline pipeline((frames + kBlockFrames - 1) / kBlockFrames, threads_);
    pipeline.run(
        [&](std::int64_t block, BlockPipeline::Block& out) {
            computeBlock(block * kBlockFrames, framesOf(block), packing, out);
        },
        [&](std::int64_t block, const BlockPipeline::Block& done) {
            // Blocks arrive here in order on the calling thread, so nextNode and written need no
            // lock.
            reportUpTo(written + framesOf(block));
            sink(done);
            // Adds to the caller's totals without clearing them first.
            if (stats != nullptr)
                stats->add(done.stats);
            written += framesOf(block);
        });
    // A sound without frames has no blocks, so this is where its nodes are reported.
    reportUpTo(INT64_MAX);
    return written;
}

} // namespace ondulo
