// A drop target of the test's own, as a file manager or a sequencer is one: a small window that
// takes what is dropped on it as a copy and prints its text/uri-list, then ends. It ends with
// status 1 when nothing came within the time given (in seconds) as its argument.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class DropTarget : public QWidget {
public:
    DropTarget() {
        setWindowTitle(QStringLiteral("drop-target"));
        setAcceptDrops(true);
        setFixedSize(200, 200);
        move(1040, 300);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        }
    }
    void dropEvent(QDropEvent* event) override {
        const QByteArray uris = event->mimeData()->data(QStringLiteral("text/uri-list"));
        std::fwrite(uris.constData(), 1, static_cast<std::size_t>(uris.size()), stdout);
        std::fflush(stdout);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    DropTarget target;
    target.show();
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;
    QTimer::singleShot(seconds * 1000, &app, [] { QApplication::exit(1); });
    return app.exec();
}
