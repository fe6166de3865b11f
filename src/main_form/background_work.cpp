/*
 * Runs the work on a second thread while a local event loop keeps the caller's windows alive. The
 * two sides meet in a pair of atomics: the work stores its progress and reads the stop flag, and a
 * timer carries the progress to the box.
 */
#include "main_form/background_work.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

namespace ondulo {

namespace {

constexpr int kSteps = 1000;
constexpr int kPollMs = 50;

} // namespace

void run_with_progress(QWidget* parent, const QString& title, const QString& label,
                       const std::function<void(const WorkProgress&)>& work) {
    // What the thread and the window share; the thread is waited for before it goes.
    struct Shared {
        std::atomic<int> done{0};
        std::atomic<bool> stop{false};
    };
    auto shared = std::make_shared<Shared>();
    std::unique_ptr<QThread> worker(QThread::create([shared, &work] {
        work([&shared](double done) {
            // A report of 0.25 becomes step 250; fractions of a step are cut off.
            shared->done.store(static_cast<int>(done * kSteps));
            return !shared->stop.load();
        });
    }));
    QProgressDialog progress(label, QCoreApplication::translate("ondulo::BackgroundWork", "Отмена"),
                             0, kSteps, parent);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // At the last step the box must neither close nor reset, since the work may still be running.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &progress,
                     [&progress, shared] { progress.setValue(shared->done.load()); });
    // Cancelling does not end the wait: the work learns of it from its next report.
    QObject::connect(&progress, &QProgressDialog::canceled, &progress,
                     [shared] { shared->stop.store(true); });
    // Queued to this thread, so even work that ends before `exec` starts still quits the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    poll.start(kPollMs);
    loop.exec();
    worker->wait();
}

} // namespace ondulo
