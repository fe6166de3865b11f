#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;
class TPreviewForm;

namespace ondulo {

/// The live preview's keys, the same in the main window and in «Прослушивание», whichever has
/// the focus: both windows would otherwise claim F5 and Esc (a tool window's owner keeps its
/// shortcuts while the tool window is active), and neither would act.
/// - F5 starts and stops the preview.
/// - Esc stops the preview while it sounds, in either window; when it is silent, Esc closes
///   «Прослушивание» there and is the main window's cancel key (its exit) there.
/// - The note keys play the preview once its window is shown, unless a text edit has the
///   focus, where they are letters.
class PreviewKeys : public QObject {
    Q_OBJECT
public:
    /// Watches `window` and `preview`; `exit` is the main window's cancel.
    PreviewKeys(QWidget* window, TPreviewForm* preview, std::function<void()> exit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Action { None, Toggle, Stop, Close, Exit, Note, Swallow };
    Action actionFor(const QObject* watched, const QKeyEvent& key) const;

    QWidget* window_;
    TPreviewForm* preview_;
    std::function<void()> exit_;
};

} // namespace ondulo
