#include "main_form/after_first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace ondulo {

AfterFirstPaint::AfterFirstPaint(QWidget* window, std::chrono::milliseconds latest,
                                 std::function<void()> work)
    : QObject(window), work_(std::move(work)) {
    window->installEventFilter(this);
    QTimer::singleShot(latest, this, &AfterFirstPaint::run);
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
    // After the paint has been handled and its image flushed, not in the middle of it.
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &AfterFirstPaint::run);
    }
    return false;
}

void AfterFirstPaint::run() {
    if (!work_)
        return;
    const auto work = std::exchange(work_, nullptr);
    parent()->removeEventFilter(this);
    work();
}

} // namespace ondulo
