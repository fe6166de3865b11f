#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ondulo {

/// Reports how far work has come, 0 to 1; returns false once the user asked to stop.
using WorkProgress = std::function<bool(double done)>;

/// Runs `work` on a thread of its own while the window stays responsive: a progress box
/// titled `title`, saying `label`, shows when the work lasts beyond a moment, with «Отмена»,
/// modal to `parent`'s window. Returns once the work has ended (asked to stop or not).
void run_with_progress(QWidget* parent, const QString& title, const QString& label,
                       const std::function<void(const WorkProgress&)>& work);

} // namespace ondulo
