/*
 * Runs numbered blocks through worker threads and checks that the consumer receives them in order,
 * that workers stay within a bounded window ahead of it, and that a failure on either side ends
 * the run. The produce callback runs on several threads at once, so what it shares is atomic. The
 * consume callback fills plain vectors, which relies on its calls never overlapping. An exception
 * from either callback must come out of run with its type and text intact, after the workers have
 * stopped.
 */
#include "synth/engine/block_pipeline.h"

#include <QtTest>
#include <atomic>
#include <stdexcept>
#include <thread>

using ondulo::BlockPipeline;

namespace {

// Blocks take uneven times, so that workers finish out of order.
void unevenWork(std::int64_t index) {
    // The number of yields goes 0, 4, 3, 2, 1 for indices 0 to 4 and then repeats.
    for (int k = 0; k < static_cast<int>(index * 7919 % 5); ++k)
        std::this_thread::yield();
}

} // namespace

class TestBlockPipeline : public QObject {
    Q_OBJECT
private slots:
    void inOrderWithinTheWindow_data();
    void inOrderWithinTheWindow();
    void consumerFailureStops();
    void workerFailureStops();
};

void TestBlockPipeline::inOrderWithinTheWindow_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<unsigned>("threads");
    // With no blocks, run must return without calling the consumer, leaving order empty.
    QTest::newRow("none") << qint64(0) << 2u;
    QTest::newRow("one block") << qint64(1) << 3u;
    QTest::newRow("one thread") << qint64(50) << 1u;
    QTest::newRow("fewer blocks than threads") << qint64(2) << 4u;
    QTest::newRow("many blocks, three threads") << qint64(2000) << 3u;
}

void TestBlockPipeline::inOrderWithinTheWindow() {
    QFETCH(qint64, count);
    QFETCH(unsigned, threads);
    // Three threads give a window of 8 blocks.
    const std::int64_t window = 2 * std::int64_t{threads} + 2;
    std::atomic<std::int64_t> consumed{0};
    std::atomic<std::int64_t> farthestAhead{0};
    std::vector<std::int64_t> order;
    BlockPipeline(count, threads)
        .run(
            [&](std::int64_t index, BlockPipeline::Block& block) {
                // consumed only grows, so reading it late can make ahead smaller but never larger,
                // and cannot cause a false failure.
                std::int64_t ahead = index - consumed.load();
                // Keeps the maximum without a lock: a failed exchange reloads seen, and the loop
                // ends once ahead is stored or no longer larger.
                for (std::int64_t seen = farthestAhead.load();
                     ahead > seen && !farthestAhead.compare_exchange_weak(seen, ahead);)
                    ;
                unevenWork(index);
                // The byte repeats every 256 blocks, so samples carries the full index to tell
                // such blocks apart.
                block.bytes.assign(8, static_cast<std::uint8_t>(index));
                block.stats = ondulo::SampleStats{};
                block.stats.samples = index;
            },
            [&](std::int64_t index, const BlockPipeline::Block& block) {
                // A failed comparison leaves only this lambda, so the block is missing from order
                // and the size check below fails too.
                QCOMPARE(block.bytes, std::vector<std::uint8_t>(8, std::uint8_t(index)));
                QCOMPARE(block.stats.samples, index);
                order.push_back(index);
                consumed = index + 1;
            });
    QCOMPARE(std::int64_t(order.size()), count);
    for (std::int64_t k = 0; k < count; ++k)
        QCOMPARE(order[static_cast<std::size_t>(k)], k);
    QVERIFY2(farthestAhead.load() < window, qPrintable(QString::number(farthestAhead.load())));
}

void TestBlockPipeline::consumerFailureStops() {
    std::atomic<std::int64_t> computed{0};
    std::vector<std::int64_t> used;
    try {
        // 100000 blocks are far more than the window, so a low count afterwards shows that the
        // failure stopped the work.
        BlockPipeline(100000, 3).run(
            [&](std::int64_t index, BlockPipeline::Block&) {
                unevenWork(index);
                ++computed;
            },
            [&](std::int64_t index, const BlockPipeline::Block&) {
                if (index == 5)
                    throw std::runtime_error("disk full");
                used.push_back(index);
            });
        QFAIL("no exception");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString(e.what()), QString("disk full"));
    }
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    // Block 5 threw before its push_back.
    QCOMPARE(used, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    // No block was claimed beyond the window, and every worker had ended by the throw.
    const std::int64_t after = computed.load();
    // Blocks 0 to 5 reached the consumer, and the window for three threads adds 2 * 3 + 2 = 8, so
    // at most 14 were computed.
    QVERIFY2(after <= 6 + 8, qPrintable(QString::number(after)));
    // The pause gives a worker that was still running time to raise the count and be noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QCOMPARE(computed.load(), after);
}

void TestBlockPipeline::workerFailureStops() {
    std::vector<std::int64_t> used;
    std::atomic<std::int64_t> computed{0};
    try {
        BlockPipeline(100000, 2).run(
            [&](std::int64_t index, BlockPipeline::Block&) {
                // Thrown on a worker thread, yet it must be caught below as a logic_error, in the
                // thread that called run.
                if (index == 7)
                    throw std::logic_error("a worker failed");
                ++computed;
            },
            [&](std::int64_t index, const BlockPipeline::Block&) { used.push_back(index); });
        QFAIL("no exception");
    } catch (const std::logic_error& e) {
        QCOMPARE(QString(e.what()), QString("a worker failed"));
    }
    // The blocks before the failed one may have been used, in order; none after it.
    QVERIFY(used.size() <= 7);
    // How many blocks were used depends on timing, so only their order and the limit of seven are
    // fixed.
    for (std::size_t k = 0; k < used.size(); ++k)
        QCOMPARE(used[k], std::int64_t(k));
    const std::int64_t after = computed.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QCOMPARE(computed.load(), after);
}

QTEST_GUILESS_MAIN(TestBlockPipeline)
#include "test_block_pipeline.moc"
