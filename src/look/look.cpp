#include "look/look.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

// The resource is compiled into a static library: it must be registered before first use,
// and from outside any namespace.
static void registerResources() {
    Q_INIT_RESOURCE(ondulo);
}

namespace ondulo::look {

QFont font() {
    QFont font(QStringLiteral("PT Sans"));
    font.setPixelSize(11);
    return font;
}

QFont startFont() {
    QFont start = font();
    start.setPixelSize(16);
    start.setBold(true);
    return start;
}

QIcon icon() {
    // Decoded once, as PNG by name: a reader left to guess the format would load every image
    // plugin to ask it. The application holds it, and every window without one of its own
    // shows it.
    if (QGuiApplication::windowIcon().isNull()) {
        registerResources();
        QImageReader reader(QStringLiteral(":/ondulo.png"), "png");
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(reader.read())));
    }
    return QGuiApplication::windowIcon();
}

void apply(QWidget* window) {
    window->setFont(font());
    window->setWindowIcon(icon());
}

void centreOnScreen(QWidget* window) {
    if (window->screen() != nullptr)
        window->move(window->screen()->availableGeometry().center() - window->rect().center());
}

} // namespace ondulo::look
