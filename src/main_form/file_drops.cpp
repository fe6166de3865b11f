#include "main_form/file_drops.h"

#include "qt_path/local_path.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace ondulo {

FileDrops::FileDrops(QWidget* window, Open open)
    : QObject(window), window_(window), open_(std::move(open)) {
    // The window itself takes drops, so that a drag over a control that does not is still
    // offered here.
    window->setAcceptDrops(true);
    qApp->installEventFilter(this);
}

QStringList FileDrops::filesIn(const QMimeData& data) {
    QStringList files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile() && url.host().isEmpty())
            // The path's bytes as the URL encodes them: a name that is no UTF-8 stays its own.
            files << from_local_path(
                QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                    .toStdString());
        else if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window_)
        return false;
    auto* drag = static_cast<QDropEvent*>(event);
    const QStringList files = filesIn(*drag->mimeData());
    if (files.isEmpty())
        return false;
    drag->acceptProposedAction();
    if (type == QEvent::Drop) {
        window_->activateWindow();
        open_(files, drag->modifiers());
    }
    return true;
}

} // namespace ondulo
