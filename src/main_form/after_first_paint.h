#pragma once

#include <QObject>
#include <chrono>
#include <functional>

class QWidget;

namespace ondulo {

/// Runs work that the window's first image does not need once that image is on the screen:
/// in the turn of the event loop after the window's first paint, or after `latest` when the
/// window has not painted by then (it may never be shown). Once; it goes with the window.
class AfterFirstPaint : public QObject {
    Q_OBJECT
public:
    AfterFirstPaint(QWidget* window, std::chrono::milliseconds latest, std::function<void()> work);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run();

    std::function<void()> work_;
};

} // namespace ondulo
