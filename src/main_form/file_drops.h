#pragma once

#include <QObject>
#include <QStringList>
#include <Qt>
#include <functional>

class QMimeData;
class QWidget;

namespace ondulo {

/// Opens the files of a drag released anywhere on a window, whatever control lies under the
/// pointer: a drag from a file manager carries the files' links (and often their paths as
/// text), and an edit or a text box would otherwise take them as typed text. Drags without
/// local files (plain text from another program) go to the control as before.
class FileDrops : public QObject {
    Q_OBJECT
public:
    using Open = std::function<void(const QStringList&, Qt::KeyboardModifiers)>;

    /// Watches every control of `window`, which owns this; `open` receives the dropped files
    /// and the keys held as they were dropped.
    FileDrops(QWidget* window, Open open);

    /// The local files among dragged data.
    static QStringList filesIn(const QMimeData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    Open open_;
};

} // namespace ondulo
